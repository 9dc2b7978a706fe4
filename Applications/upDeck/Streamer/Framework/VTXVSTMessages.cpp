/*
 * Builds a host message in steps: allocate it, name it DataMessage, attach the serialised text as
 * binary, then send it to the peer; the first step that fails ends with kResultFalse.
 */
#include "VTXVSTMessages.h"

#include "VTXDataMessage.h"

namespace Veltrix {

using namespace vst3;

tresult CVTXVSTMessages::SendMessage(const IVTXMessagePtr& message)
{
    IPtr<IMessage> out = AllocateMessage();
    if (!out || !message)
        return kResultFalse;
    out->setMessageID(kDataMessageID);
    std::string text;
    if (message->SerializeToString(text) != 0)
        return kResultFalse;
    IAttributeList* attributes = out->getAttributes();
    if (!attributes ||
        attributes->setBinary(kDataMessageAttribute, text.data(), static_cast<uint32>(text.size())) != kResultOk)
        return kResultFalse;
    return SendMessageToPeer(out.get());
}

}  // namespace Veltrix
