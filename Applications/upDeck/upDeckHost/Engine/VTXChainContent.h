#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "VTXConfigAddress.h"
#include "VTXAudioPlugIn.h"
#include "VTXModule.h"
#include "VTXRtSnapshot.h"

namespace Veltrix {

class CVTXChainContentCfg;
class CVTXChainContentsCfg;

// One plug-in slot group of the current program ("Content %03d"): owns the
// plug-ins of its effect entries, runs them in effect order in place on a
// chain's working bus and copies the result, scaled, into the destination bus.
//
// Threads: configuration (ApplyConfig, SetAudioProperties, SetChannelMapping,
// Start, Stop) runs on a configuring thread, processing on the audio thread.
// The audio thread walks an immutable list of the plug-ins that configuration
// replaces as a whole between two blocks; a plug-in leaves that list before
// its lifecycle calls (audio properties, channel mapping, release), so none
// of them overlaps its processing. The content itself must be released only
// when no block can still run it (its owner hands it over between blocks).
class CVTXChainContent : public CVTXModule, public IVTXProcessingUnit {
public:
    CVTXChainContent(boost::shared_ptr<IVTXController> controller, const std::string& name,
                     const std::string& connectionName);
    ~CVTXChainContent() override;

    int Initialize(CVTXSerializablePtr config) override;
    // Keeps, replaces, adds and drops plug-ins so that they match the record.
    int ApplyConfig(CVTXSerializablePtr config) override;
    void OnDriverPropsChanged(CVTXSerializablePtr properties) override;

    int Start() override;
    int Stop() override;
    int SetAudioProperties(CVTXAudioPropertiesCfg properties) override;
    void SetChannelMapping(std::vector<VTXLong> inputChannels, std::vector<VTXLong> outputChannels) override;

    // Audio thread; allocate nothing. `gains` has one entry per destination
    // channel (a missing one is 1.0). A stopped content leaves both buses alone.
    void ProcessSideChains(CVTXAudioBus<float>* working, CVTXAudioBus<float>* destination,
                           const VTXSideChainMap& sideChains, const std::vector<float>& gains);
    void Process(CVTXAudioBus<float>* working, CVTXAudioBus<float>* destination, const std::vector<float>& gains);
    void EditorIdle();
    // Configuring thread: the plug-ins' records take the parameter values
    // that reached the plug-ins on other threads.
    void SyncPlugInRecords();

    VTXLong GetContentNumber() const { return m_contentNumber; }
    bool IsRunning() const { return m_running.load(); }
    // Configuring thread only.
    const std::map<VTXLong, VTXAudioPlugInPtr>& GetPlugIns() const { return m_plugIns; }
    const std::vector<VTXLong>& GetInputMapping() const { return m_inputMapping; }
    const std::vector<VTXLong>& GetOutputMapping() const { return m_outputMapping; }

private:
    struct SSlot {
        VTXAudioPlugInPtr plugIn;
        bool crossPoint = false;  // takes the side-chain buses
        bool withheld = false;    // in a lifecycle call: skipped, its audio passes unchanged
    };
    using SlotList = std::vector<SSlot>;

    // Hands the audio thread the plug-ins as they are now; with `withhold`,
    // every plug-in but the built-in cross-points is skipped until the next call.
    void PublishSlots(bool withhold);
    bool HasFilePlugIns() const;
    template <class Call>
    void CallEveryPlugIn(Call call);

    boost::shared_ptr<CVTXChainContentCfg> m_record;
    VTXLong m_contentNumber = -1;
    std::atomic<bool> m_running{false};
    std::map<VTXLong, VTXAudioPlugInPtr> m_plugIns;
    std::vector<VTXLong> m_inputMapping;
    std::vector<VTXLong> m_outputMapping;
    CVTXRtSnapshot<SlotList> m_slots;
};

using VTXChainContentPtr = boost::shared_ptr<CVTXChainContent>;

// The program's chain contents by content id, made to match the "Chain
// Contents" record. Chains look their content up here; the audio thread never
// touches this map.
class CVTXChainContents : public CVTXModule {
public:
    static constexpr const char* kAddress = kChainContentsAddress;

    CVTXChainContents(boost::shared_ptr<IVTXController> controller, const std::string& name,
                      const std::string& connectionName);
    ~CVTXChainContents() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    // Command 1024: a new content under the largest id plus one.
    int OnAddConfigText(const std::string& text) override;
    int OnAddConfig(CVTXSerializablePtr record) override;

    VTXChainContentPtr GetChainContent(VTXLong id) const;
    const std::map<VTXLong, VTXChainContentPtr>& GetChainContents() const { return m_contents; }

private:
    int AddContent(const boost::shared_ptr<CVTXChainContentCfg>& content);

    boost::shared_ptr<CVTXChainContentsCfg> m_record;
    std::map<VTXLong, VTXChainContentPtr> m_contents;
};

}  // namespace Veltrix
