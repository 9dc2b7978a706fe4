#pragma once

// The host's connection point towards a plug-in: the plug-in's processor is
// connected to it, and what the processor sends arrives here. Configuration
// messages in "DataMessage" form are handed on as events for the engine.

#include <functional>
#include <string>

#include "Vst3Host.h"
#include "VTXMessage.h"
#include "VTXVST3Object.h"

namespace Veltrix {

class CVTXVST3EditorConnectionPoint final : public CVTXVST3Object<vst3::IConnectionPoint> {
public:
    // Receives each event made from a plug-in's configuration message (the
    // engine passes it to its host controller).
    using EventSink = std::function<void(const IVTXMessagePtr& event)>;

    // Created and deleted by its owner; the count of 100 keeps the
    // plug-ins' releases from deleting it.
    CVTXVST3EditorConnectionPoint(EventSink sink, std::string moduleName, std::string moduleID);

    // Keeps other without a reference.
    vst3::tresult connect(vst3::IConnectionPoint* other) override;
    vst3::tresult disconnect(vst3::IConnectionPoint* other) override;
    // The peer sees the message first. A "DataMessage" holding a
    // configuration message (type 0x40000) becomes a message event
    // "FxModuleEvent"/"FxConfigMessageSent" from "Engine Connection", sent by
    // the module ID, addressed to the module name, carrying the message.
    // Everything else is ignored with 0; an empty attribute answers
    // kResultFalse.
    vst3::tresult notify(vst3::IMessage* message) override;

    vst3::IConnectionPoint* Peer() const { return m_peer; }

private:
    EventSink m_sink;
    std::string m_moduleName;
    std::string m_moduleID;
    vst3::IConnectionPoint* m_peer = nullptr;
};

}  // namespace Veltrix
