#pragma once

// The wire form of messages between the engine and the system's own VST3
// plug-ins: a VST3 message "DataMessage" whose binary attribute "Attribute"
// holds the one-line plist text of a message, without a terminating zero.
// Host and plug-ins read it the same way.

#include <string>

namespace Veltrix {

inline constexpr char kDataMessageID[] = "DataMessage";
inline constexpr char kDataMessageAttribute[] = "Attribute";

// The "Message Type" of a one-line message text: the decimal integer (optional
// sign) that directly follows the first "Message Type" key as
// "</key><integer>" and runs up to the next "<". The text comes from another
// library, so anything else (another element, a blank, no digits, a number
// out of range, a text cut short) is refused with false.
bool ReadMessageTypeFromText(const std::string& text, int& messageType);

}  // namespace Veltrix
