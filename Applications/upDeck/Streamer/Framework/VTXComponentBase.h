#pragma once

// Base classes of the two halves of a plug-in, in our own words: the common
// component base (host context and connection point), and the audio effect
// (audio component and audio processor with its buses). The plug-ins'
// processors derive from CVTXAudioEffect.

#include <atomic>
#include <string>
#include <vector>

#include "Vst3Component.h"
#include "Vst3Host.h"
#include "Vst3Processor.h"
#include "Vst3Uid.h"

namespace Veltrix {

// Host context and one peer connection point. Reference counted; deletes
// itself with its last reference.
class CVTXComponentBase : public vst3::IPluginBase, public vst3::IConnectionPoint {
public:
    CVTXComponentBase() = default;
    CVTXComponentBase(const CVTXComponentBase&) = delete;
    CVTXComponentBase& operator=(const CVTXComponentBase&) = delete;

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override;
    vst3::uint32 release() override;

    // Keeps the context; kResultFalse when one is kept already.
    vst3::tresult initialize(vst3::FUnknown* context) override;
    // Lets go of the context and the peer.
    vst3::tresult terminate() override;

    // One peer, held with a reference.
    vst3::tresult connect(vst3::IConnectionPoint* other) override;
    vst3::tresult disconnect(vst3::IConnectionPoint* other) override;
    // The base understands no message: kResultFalse.
    vst3::tresult notify(vst3::IMessage* message) override;

    vst3::FUnknown* GetHostContext() const { return m_hostContext.get(); }
    vst3::IConnectionPoint* GetPeer() const { return m_peer.get(); }
    bool IsConnected() const { return static_cast<bool>(m_peer); }

    // A new message object from the host; null without a host that makes one.
    vst3::IPtr<vst3::IMessage> AllocateMessage() const;
    // To the peer's notify; kResultFalse without a peer.
    vst3::tresult SendMessageToPeer(vst3::IMessage* message) const;

protected:
    virtual ~CVTXComponentBase() = default;

private:
    std::atomic<vst3::uint32> m_refs{1};
    vst3::IPtr<vst3::FUnknown> m_hostContext;
    vst3::IPtr<vst3::IConnectionPoint> m_peer;
};

// Audio component and processor: audio buses only, 32-bit samples, the
// controller's class id and the process setup.
class CVTXAudioEffect : public CVTXComponentBase,
                        public vst3::IComponent,
                        public vst3::IAudioProcessor,
                        public vst3::IProcessContextRequirements {
public:
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override { return CVTXComponentBase::addRef(); }
    vst3::uint32 release() override { return CVTXComponentBase::release(); }

    vst3::tresult initialize(vst3::FUnknown* context) override { return CVTXComponentBase::initialize(context); }
    // Also removes the buses; the next initialize adds them again.
    vst3::tresult terminate() override;

    vst3::tresult getControllerClassId(vst3::TUID classId) override;
    vst3::tresult setIoMode(vst3::IoMode) override { return vst3::kNotImplemented; }
    vst3::int32 getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                             vst3::BusInfo& bus) override;
    vst3::tresult getRoutingInfo(vst3::RoutingInfo&, vst3::RoutingInfo&) override { return vst3::kNotImplemented; }
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                              vst3::TBool state) override;
    vst3::tresult setActive(vst3::TBool) override { return vst3::kResultOk; }
    vst3::tresult setState(vst3::IBStream*) override { return vst3::kNotImplemented; }
    vst3::tresult getState(vst3::IBStream*) override { return vst3::kNotImplemented; }

    // Takes arrangements for exactly the buses there are.
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                     vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
    vst3::tresult getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                    vst3::SpeakerArrangement& arr) override;
    // 32-bit float only.
    vst3::tresult canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
    vst3::uint32 getLatencySamples() override { return 0; }
    // Stores a setup it can process; kResultFalse for any other.
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult setProcessing(vst3::TBool) override { return vst3::kResultOk; }
    vst3::uint32 getTailSamples() override { return 0; }
    // No own plug-in reads the process context (rates come with the set-up,
    // positions from the engines' own counts), so none of it is needed.
    vst3::uint32 getProcessContextRequirements() override { return 0; }

    // The controller class a host creates for this processor.
    void SetControllerClass(const vst3::Uid& cid);
    const vst3::ProcessSetup& GetProcessSetup() const { return m_processSetup; }

protected:
    struct Bus {
        std::string name;
        vst3::SpeakerArrangement arrangement;
        vst3::BusType type;
        vst3::uint32 flags;
        bool active;
    };

    // Audio buses, active by default.
    void AddAudioInput(const std::string& name, vst3::SpeakerArrangement arrangement,
                       vst3::BusType type = vst3::kMain);
    void AddAudioOutput(const std::string& name, vst3::SpeakerArrangement arrangement,
                        vst3::BusType type = vst3::kMain);
    const std::vector<Bus>& Buses(vst3::BusDirection dir) const { return dir == vst3::kInput ? m_inputs : m_outputs; }
    // Every audio bus gone, for a processor that replaces its buses.
    void RemoveAudioBuses()
    {
        m_inputs.clear();
        m_outputs.clear();
    }

    vst3::ProcessSetup m_processSetup;

private:
    Bus* FindBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index);

    std::vector<Bus> m_inputs;
    std::vector<Bus> m_outputs;
    vst3::Uid m_controllerClass;
    bool m_hasControllerClass = false;
};

}  // namespace Veltrix
