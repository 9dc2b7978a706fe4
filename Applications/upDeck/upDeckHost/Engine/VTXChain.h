#pragma once

// One strip of the program's mixing structure: an input, group or output
// chain with its buses, its bound chain content and its per-channel gains.
//
// Threads. The configuring thread (the one that created the chain) owns the
// chain record, the buses as last made and the side-chain sources. The
// processing thread never reads those: it works on a processing state
// (SVTXChainRun) that the configuring thread builds from them and the chains
// container hands over at a block boundary. Parameter changes may arrive on any
// thread; they are written into the chain's parameter mirror without locks or
// allocation, and each side folds them into what it owns: the configuring
// thread into the record, the processing thread into its processing state at
// the start of a block.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/logic/tribool.hpp>
#include <boost/shared_ptr.hpp>

#include "VTXChainBuses.h"
#include "VTXAudioPlugIn.h"
#include "VTXModule.h"

namespace Veltrix {

class CVTXAudioPropertiesCfg;
class CVTXChainCfg;
class CVTXChainContent;
class CVTXChains;
class CVTXChain;
struct SVTXChainPlan;

enum class VTXChainKind { Input, Group, Output };

// The latest value of every chain parameter with the order in which the values
// were written. Written by whichever thread delivers parameter changes, read by
// the configuring and the processing thread, each with its own list of what it
// has seen; nothing blocks and nothing allocates.
class CVTXChainParameterMirror {
public:
    static constexpr int kSlots = 101;  // parameter indexes 0..100
    struct Change {
        std::uint64_t order;
        int index;
        double value;
    };
    using Seen = std::array<std::uint64_t, kSlots>;
    using Changes = std::array<Change, kSlots>;

    CVTXChainParameterMirror();
    void Write(int index, double value);
    std::uint64_t Written() const { return m_written.load(std::memory_order_acquire); }
    // The values written since `seen`, oldest first; updates `seen`.
    int Collect(Seen& seen, Changes& out) const;

private:
    std::array<std::atomic<double>, kSlots> m_values;
    std::array<std::atomic<std::uint64_t>, kSlots> m_orders;
    std::atomic<std::uint64_t> m_next{0};
    std::atomic<std::uint64_t> m_written{0};
};

// What the processing thread works on for one chain during the blocks of one
// plan. The value members carry the chain record's names, so that one rule
// changes either.
struct SVTXChainRun {
    boost::shared_ptr<CVTXChain> chain;
    VTXChainKind kind = VTXChainKind::Input;
    IVTXController* controller = nullptr;

    VTXLong contentID = 0;
    boost::logic::tribool solo = false;
    boost::logic::tribool mute = false;
    boost::logic::tribool link = false;
    boost::logic::tribool metersEnabled = false;
    std::vector<VTXLong> inputChannelsSetup;
    std::vector<VTXLong> outputChannelsSetup;
    std::vector<float> inputLevels;
    std::vector<float> outputLevels;
    std::vector<boost::logic::tribool> channelsMute;

    std::vector<float> inputGains;   // input and group chains
    std::vector<float> outputGains;  // output chains
    std::vector<float> unityGains;   // group chains: 1.0 per input set-up entry
    std::vector<VTXLong> busChannels;  // 0, 1, ... per input set-up entry
    std::vector<float> noGains;
    bool levelsMatchSetup = true;

    bool audioReady = false;
    VTXAudioBusPtr inputBus;
    VTXAudioBusPtr outputBus;
    VTXSideChainMap sideChains;

    // The content as bound when the plan was made; `content` follows
    // parameter 0 among the contents the plan holds.
    boost::shared_ptr<CVTXChainContent> boundContent;
    CVTXChainContent* content = nullptr;

    std::vector<float> meters;
    std::vector<sParameterChange> levelReports;

    CVTXChainParameterMirror::Seen seen{};
    std::uint64_t mirrorWritten = 0;
};

class CVTXChain : public CVTXModule, public IVTXChainBuses {
public:
    CVTXChain(boost::shared_ptr<IVTXController> controller, const std::string& name, const std::string& connectionName,
              VTXChainKind kind);
    ~CVTXChain() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    void OnDriverPropsChanged(CVTXSerializablePtr properties) override;
    // Parameter changes that came on other threads reach the record first.
    void ProcessMessage(IVTXMessagePtr message) override;
    CVTXSerializablePtr GetConfig() override;

    virtual void SetAudioProperties(const CVTXAudioPropertiesCfg& properties);
    virtual void SetChannelMuteParameter(int index, double value);
    virtual void UpdateChannelState();
    virtual void AddSideChainSource(VTXLong chainId, VTXAudioBusPtr bus);
    virtual void Reserved() {}
    virtual void ClearSideChainSources();
    // One block on the processing thread.
    virtual void Process(SVTXChainRun& run) = 0;

    VTXChainKind GetKind() const { return m_kind; }
    boost::shared_ptr<CVTXChainCfg> GetChainRecord() const { return m_record; }
    boost::shared_ptr<CVTXChainContent> GetContent() const { return m_content; }
    const std::vector<float>& GetInputGains() const { return m_inputGains; }
    const std::vector<float>& GetOutputGains() const { return m_outputGains; }
    VTXAudioBusPtr GetInputBus() const override { return m_inputBus; }
    VTXAudioBusPtr GetOutputBus() const override { return m_outputBus; }
    bool IsAudioReady() const { return m_audioReady; }
    const VTXSideChainMap& GetSideChainSources() const { return m_sideChains; }

    // Configuring thread: the chains container that publishes this chain's
    // processing state (none for a chain on its own).
    void SetOwner(CVTXChains* owner) { m_owner = owner; }
    // Configuring thread: folds parameter changes made on other threads into the record.
    void SyncRecord();
    // Configuring thread: a processing state from the synced record.
    std::unique_ptr<SVTXChainRun> MakeRun(const boost::shared_ptr<CVTXChain>& self);
    // Processing thread: folds new parameter changes into the processing state.
    void UpdateRun(SVTXChainRun& run, const SVTXChainPlan& plan) const;

    bool OnConfigThread() const { return std::this_thread::get_id() == m_configThread; }

protected:
    // Level reports of the kind (83 + channel for input, 99 + channel for output chains).
    void SendLevelReports(SVTXChainRun& run) const;

private:
    void RebindContent();
    void HandOverChannelMapping();

    boost::shared_ptr<CVTXChainCfg> m_record;
    std::vector<float> m_inputGains;
    std::vector<float> m_outputGains;
    boost::shared_ptr<CVTXChainContent> m_content;
    bool m_audioReady = false;
    VTXAudioBusPtr m_inputBus;
    VTXAudioBusPtr m_outputBus;
    VTXSideChainMap m_sideChains;

    VTXChainKind m_kind;
    std::thread::id m_configThread;
    CVTXChains* m_owner = nullptr;
    CVTXChainParameterMirror m_mirror;
    CVTXChainParameterMirror::Seen m_recordSeen{};
    bool m_reportedMismatch = false;
};

class CVTXInputChain : public CVTXChain {
public:
    CVTXInputChain(boost::shared_ptr<IVTXController> controller, const std::string& name,
                   const std::string& connectionName);
    ~CVTXInputChain() override;
    void ReadInput(SVTXChainRun& run, const CVTXAudioBus<float>& engineInput) const;
    void Process(SVTXChainRun& run) override;
};

class CVTXGroupChain : public CVTXChain {
public:
    CVTXGroupChain(boost::shared_ptr<IVTXController> controller, const std::string& name,
                   const std::string& connectionName);
    ~CVTXGroupChain() override;
    void Process(SVTXChainRun& run) override;
};

class CVTXOutputChain : public CVTXChain {
public:
    CVTXOutputChain(boost::shared_ptr<IVTXController> controller, const std::string& name,
                    const std::string& connectionName);
    ~CVTXOutputChain() override;
    void AddSideChainSource(VTXLong, VTXAudioBusPtr) override {}
    void ClearSideChainSources() override {}
    void Process(SVTXChainRun& run) override;
    void WriteOutput(SVTXChainRun& run, CVTXAudioBus<float>& engineOutput) const;
};

}  // namespace Veltrix
