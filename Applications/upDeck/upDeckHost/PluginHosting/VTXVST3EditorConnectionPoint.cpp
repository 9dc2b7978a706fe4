/*
 * Host side of a VST3 connection. Every message goes to the connected peer first, so the peer gets
 * all of them, including ones the sink ignores. After that, data messages that carry a
 * configuration message are turned into engine events for the sink. Exceptions from the peer or
 * from parsing become result codes.
 */
#include "VTXVST3EditorConnectionPoint.h"

#include <cstring>

#include <boost/make_shared.hpp>

#include "VTXDataMessage.h"
#include "VTXEventTypes.h"

namespace Veltrix {

using namespace vst3;

CVTXVST3EditorConnectionPoint::CVTXVST3EditorConnectionPoint(EventSink sink, std::string moduleName,
                                                             std::string moduleID)
    : CVTXVST3Object<IConnectionPoint>(100), m_sink(std::move(sink)), m_moduleName(std::move(moduleName)),
      m_moduleID(std::move(moduleID))
{
}

tresult CVTXVST3EditorConnectionPoint::connect(IConnectionPoint* other)
{
    // Only the pointer is stored and no reference is added or released, so the peer must
    // disconnect before it goes away.
    m_peer = other;
    return kResultOk;
}

tresult CVTXVST3EditorConnectionPoint::disconnect(IConnectionPoint*)
{
    m_peer = nullptr;
    return kResultOk;
}

tresult CVTXVST3EditorConnectionPoint::notify(IMessage* message)
{
    // The peer is plug-in code; whatever it throws stays here.
    if (m_peer && message)
        NoThrow(kInternalError, [&] { return m_peer->notify(message); });
    if (!m_sink || !message)
        return kResultOk;

    const char* id = message->getMessageID();
    if (!id || std::strcmp(id, kDataMessageID) != 0)
        return kResultOk;
    IAttributeList* attributes = message->getAttributes();
    const void* data = nullptr;
    uint32 size = 0;
    if (!attributes || attributes->getBinary(kDataMessageAttribute, data, size) != kResultOk)
        return kResultOk;
    // A data attribute that is present but empty is the one case answered with kResultFalse.
    if (!data || size == 0)
        return kResultFalse;

    // Called by plug-in code: nothing may be thrown back into it.
    try {
        // Copying exactly size bytes keeps embedded zero bytes and needs no terminator in the
        // attribute.
        const std::string text(static_cast<const char*>(data), size);
        int type = 0;
        if (!ReadMessageTypeFromText(text, type) || type != MessageTypeConfig)
            return kResultOk;
        auto config = boost::make_shared<CVTXConfigMessage>();
        config->DeserializeFromString(text);
        IVTXMessagePtr event = boost::make_shared<CVTXMessageEvent>(
            kEngineConnection, m_moduleID, m_moduleName, EventType::FxModuleEvent, EventID::FxConfigMessageSent, config);
        m_sink(event);
    } catch (...) {
        return kInternalError;
    }
    return kResultOk;
}

}  // namespace Veltrix
