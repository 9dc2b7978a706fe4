/*
 * Reads the integer "Message Type" out of a one-line plist message text, refusing any text without
 * a well-formed, in-range decimal directly after the first such key.
 */
#include "VTXDataMessage.h"

#include <climits>

namespace Veltrix {

bool ReadMessageTypeFromText(const std::string& text, int& messageType)
{
    static const std::string kKey = "Message Type";
    static const std::string kBetween = "</key><integer>";

    const std::size_t at = text.find(kKey);
    if (at == std::string::npos)
        return false;
    std::size_t pos = at + kKey.size();
    if (text.compare(pos, kBetween.size(), kBetween) != 0)
        return false;
    pos += kBetween.size();

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    long long value = 0;
    std::size_t digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
        value = value * 10 + (text[pos] - '0');
        // The bound INT_MAX + 1 keeps INT_MIN reachable: for "-2147483648" the magnitude
        // 2147483648 passes here and the sign brings it into range, while any larger magnitude
        // stops at once, so value never overflows.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (digits == 0 || pos >= text.size() || text[pos] != '<')
        return false;
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    messageType = static_cast<int>(value);
    return true;
}

}  // namespace Veltrix
