/*
 * Converts a device message to and from its wire form. The form is four raw header bytes (version,
 * number of address words, command, value type), then each address word as four lowercase hex
 * digits, then each payload byte as two. GetWireBytes builds this form only after Writable has
 * checked that every word fits four digits and the word count fits one byte, and Serialize copies
 * it into a C buffer. Deserialize parses into locals and assigns the members only once the whole
 * text has passed every check, so a rejected text changes nothing.
 */
#include "VTDMessage.h"

#include <cstdlib>
#include <cstring>

namespace Veltrona {

namespace {

// The only version Deserialize accepts; a text whose first byte differs is ignored.
constexpr std::uint8_t kWireVersion = 2;
// Indexed by a nibble 0..15 and lowercase only, while HexValue reads both cases.
constexpr char kHexDigits[] = "0123456789abcdef";

// Gives 0..15 for a hex digit in either case, or -1 for any other character, which makes ReadHex
// reject the whole field.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of `digits` hex characters, or -1 when one is not a hex digit.
long ReadHex(const char* text, int digits)
{
    long value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexValue(text[i]);
        if (d < 0)
            return -1;
        // Most significant digit first: "00ab" goes 0, 0, 10, then 10*16+11 = 171.
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

VTDMessage::VTDMessage(std::vector<std::uint32_t> address, std::uint8_t command, std::uint8_t valueType,
                       std::vector<std::uint8_t> payload)
    : m_address(std::move(address)), m_command(command), m_valueType(valueType), m_payload(std::move(payload))
{
}

bool VTDMessage::Writable() const
{
    // The count is written into a single header byte, so more than 255 words could not be stated.
    if (m_address.size() > kMaxAddressWords)
        return false;
    for (std::uint32_t word : m_address)
        if (word > kMaxAddressWord)
            return false;
    return true;
}

std::vector<std::uint8_t> VTDMessage::GetWireBytes() const
{
    if (!Writable())
        return {};
    std::vector<std::uint8_t> out;
    // Four header bytes, four digits per word and two per payload byte: address {0x12, 0xab} with
    // payload {0x5f} needs 4 + 8 + 2 = 14 bytes.
    out.reserve(4 + 4 * m_address.size() + 2 * m_payload.size());
    out.push_back(m_version);
    out.push_back(static_cast<std::uint8_t>(m_address.size()));
    out.push_back(m_command);
    out.push_back(m_valueType);
    // Shifts of 12, 8, 4 and 0 take the nibbles from the top down, so word 0x12 is written "0012".
    for (std::uint32_t word : m_address)
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(static_cast<std::uint8_t>(kHexDigits[(word >> shift) & 0xF]));
    for (std::uint8_t byte : m_payload) {
        out.push_back(static_cast<std::uint8_t>(kHexDigits[byte >> 4]));
        out.push_back(static_cast<std::uint8_t>(kHexDigits[byte & 0xF]));
    }
    return out;
}

std::uint8_t* VTDMessage::Serialize(std::uint64_t& length) const
{
    length = 0;
    const std::vector<std::uint8_t> bytes = GetWireBytes();
    if (bytes.empty())
        return nullptr;
    // Allocated with calloc so the caller releases it with free; a failed allocation returns null
    // with length left at 0.
    auto* buffer = static_cast<std::uint8_t*>(std::calloc(bytes.size(), 1));
    if (!buffer)
        return nullptr;
    std::memcpy(buffer, bytes.data(), bytes.size());
    length = bytes.size();
    return buffer;
}

void VTDMessage::Deserialize(const char* text, std::uint64_t length)
{
    // Everything is checked before the message changes: a bad text is dropped
    // like a foreign version.
    if (!text || length < 4 || static_cast<std::uint8_t>(text[0]) != kWireVersion)
        return;
    // The second header byte is a raw count 0..255, not hex digits.
    const std::uint64_t words = static_cast<std::uint8_t>(text[1]);
    // All address digits must be present before any is read: two words need at least 4 + 8 = 12
    // bytes.
    if (length < 4 + 4 * words)
        return;
    std::vector<std::uint32_t> address;
    address.reserve(words);
    for (std::uint64_t i = 0; i < words; ++i) {
        const long word = ReadHex(text + 4 + 4 * i, 4);
        if (word < 0)
            return;
        address.push_back(static_cast<std::uint32_t>(word));
    }
    // A trailing odd character is ignored.
    const std::uint64_t payloadBytes = (length - 4 - 4 * words) / 2;
    std::vector<std::uint8_t> payload;
    payload.reserve(payloadBytes);
    // Payload digits begin right after the last address word.
    const char* digits = text + 4 + 4 * words;
    for (std::uint64_t k = 0; k < payloadBytes; ++k) {
        const long byte = ReadHex(digits + 2 * k, 2);
        if (byte < 0)
            return;
        payload.push_back(static_cast<std::uint8_t>(byte));
    }
    // Set from the constant because only that version got this far.
    m_version = kWireVersion;
    m_address = std::move(address);
    m_command = static_cast<std::uint8_t>(text[2]);
    m_valueType = static_cast<std::uint8_t>(text[3]);
    m_payload = std::move(payload);
}

}  // namespace Veltrona
