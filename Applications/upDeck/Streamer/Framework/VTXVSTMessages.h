#pragma once

// The message sender every own processor owns: a component base used only as
// a connection point for sending the system's messages to the host in
// "DataMessage" form. The processor connects it to its own peer when the
// first message arrives; before that nothing is delivered.

#include "VTXComponentBase.h"
#include "VTXMessage.h"

namespace Veltrix {

class CVTXVSTMessages final : public CVTXComponentBase {
public:
    // The message's one-line text, without a terminating zero, as the binary
    // attribute "Attribute" of a new "DataMessage" to the peer. Answers the
    // send's result; kResultFalse when no message object was given by the
    // host, the message cannot be written, or there is no peer.
    vst3::tresult SendMessage(const IVTXMessagePtr& message);
};

}  // namespace Veltrix
