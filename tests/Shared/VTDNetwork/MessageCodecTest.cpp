/*
 * Checks the message codec against hand-written wire text. It covers exact serialization of known
 * messages, parsing in either hex case, round trips, and the rules for bad input and unwritable
 * messages. Wire and Parse wrap GetWireBytes and Deserialize so that messages compare as strings.
 * Parse ignores Deserialize's result, so a failed parse shows up as a default message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "VTDMessage.h"

using namespace Veltrona;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

std::string Wire(const VTDMessage& m)
{
    const std::vector<std::uint8_t> bytes = m.GetWireBytes();
    return std::string(bytes.begin(), bytes.end());
}

VTDMessage Parse(const std::string& text)
{
    VTDMessage m;
    m.Deserialize(text.data(), text.size());
    return m;
}

}  // namespace

TEST(VTDMessageCodec, KnownMessagesSerializeExactly)
{
    const VTDMessage alive({2, 10007}, 14, 6, {0, 0, 0, 0});
    // 10007 is 0x2717, written as four lowercase hex digits after the four raw header bytes.
    EXPECT_EQ(Wire(alive), std::string("\x02\x02\x0e\x06", 4) + "0002" + "2717" + "00000000");

    const VTDMessage session({2, 4, 20043}, 2, 6, {1, 0, 0, 0});
    // length starts at 99 so the check shows that Serialize overwrites it.
    std::uint64_t length = 99;
    std::uint8_t* buffer = session.Serialize(length);
    ASSERT_NE(buffer, nullptr);
    // 24 = 4 header bytes + 3 words × 4 hex digits + 4 payload bytes × 2; 20043 is 0x4e4b.
    EXPECT_EQ(length, 24u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length),
              std::string("\x02\x03\x02\x06", 4) + "000200044e4b01000000");
    // The caller owns the buffer and releases it with free.
    std::free(buffer);

    // Padding of words and bytes; an empty message is its four header bytes.
    EXPECT_EQ(Wire(VTDMessage({0, 15, 65535}, 1, 0, {5, 255})), std::string("\x02\x03\x01\x00", 4) + "0000000fffff05ff");
    EXPECT_EQ(Wire(VTDMessage({}, 3, 9, {})), std::string("\x02\x00\x03\x09", 4));
}

TEST(VTDMessageCodec, ParsesEitherCaseAndRoundTrips)
{
    // Upper- and lowercase hex both parse to 20043.
    for (const char* word : {"4E4B", "4e4b"}) {
        const VTDMessage m = Parse(std::string("\x02\x01\x02\x06", 4) + word + "01000000");
        ASSERT_EQ(m.GetAddressSize(), 1u) << word;
        EXPECT_EQ(m.GetAddress()[0], 20043u);
        EXPECT_EQ(m.GetPayload(), (std::vector<std::uint8_t>{1, 0, 0, 0}));
    }

    VTDMessage original({2, 4, 20065}, 2, 8, Bytes("{\"0\":{\"peak\":-3}}"));
    original.SetExtraAddress({7, 8});
    original.SetExtraValue1(11);
    original.SetExtraValue2(12);
    // Version, address, command, value type and payload all survive the round trip.
    const VTDMessage copy = Parse(Wire(original));
    EXPECT_EQ(copy.GetVersion(), 2);
    EXPECT_EQ(copy.GetAddress(), original.GetAddress());
    EXPECT_EQ(copy.GetCommand(), 2);
    EXPECT_EQ(copy.GetValueType(), 8);
    EXPECT_EQ(copy.GetPayload(), original.GetPayload());
    // What never travels.
    EXPECT_TRUE(copy.GetExtraAddress().empty());
    EXPECT_EQ(copy.GetExtraValue1(), 0);
    EXPECT_EQ(copy.GetExtraValue2(), 0);
}

TEST(VTDMessageCodec, OddTrailingCharacterIsIgnored)
{
    // Eight hex digits make the four payload bytes; the ninth has no partner and is dropped.
    const VTDMessage m = Parse(std::string("\x02\x02\x02\x06", 4) + "00020004" + "01020304" + "f");
    EXPECT_EQ(m.GetAddress(), (std::vector<std::uint32_t>{2, 4}));
    EXPECT_EQ(m.GetPayload(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// Every bad text leaves the message as it was: a fresh one stays without an
// address and is dropped by its reader. Runs under AddressSanitizer, so a
// read past the given length fails the test.
TEST(VTDMessageCodec, GarbageIsDroppedWithoutOverRead)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // The digit-two case has the character '2' where the byte 2 belongs, and the 255-word case
    // supplies only one word. -001 is four characters but not four hex digits.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"wrong version", std::string("\x01\x01\x02\x06", 4) + "4e4b"},
        {"digit two as version", std::string("2\x01\x02\x06", 4) + "4e4b"},
        {"shorter than the header", std::string("\x02\x01\x02", 3)},
        {"shorter than its words", std::string("\x02\x02\x02\x06", 4) + "00020"},
        {"count claims 255 words", std::string("\x02\xff\x02\x06", 4) + "0002"},
        {"non-hex word", std::string("\x02\x01\x02\x06", 4) + "4g4b"},
        {"sign in a word", std::string("\x02\x01\x02\x06", 4) + "-001"},
        {"non-hex payload", std::string("\x02\x01\x02\x06", 4) + "4e4b" + "0x"},
        {"blank in payload", std::string("\x02\x01\x02\x06", 4) + "4e4b" + " 1"},
    };
    for (const Case& c : cases) {
        // A heap copy of exactly the given length, so that AddressSanitizer sees any over-read.
        std::vector<char> heap(c.text.begin(), c.text.end());
        VTDMessage m;
        // The empty case passes a null pointer with length 0, so that path is exercised too.
        m.Deserialize(heap.empty() ? nullptr : heap.data(), heap.size());
        EXPECT_EQ(m.GetAddressSize(), 0u) << c.name;
        EXPECT_EQ(m.GetCommand(), 0) << c.name;
        EXPECT_EQ(m.GetPayloadSize(), 0u) << c.name;
    }

    // A message already filled keeps what it had.
    VTDMessage filled({1, 10007}, 14, 0, {0});
    const std::string bad = std::string("\x02\x01\x02\x06", 4) + "zzzz";
    filled.Deserialize(bad.data(), bad.size());
    EXPECT_EQ(filled.GetAddress(), (std::vector<std::uint32_t>{1, 10007}));
    EXPECT_EQ(filled.GetCommand(), 14);
}

TEST(VTDMessageCodec, UnwritableMessagesGiveNoBuffer)
{
    std::vector<std::uint32_t> tooMany(256, 1);
    std::vector<std::uint32_t> mostAllowed(255, 1);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> address;
        bool writable;
    };
    // 0x10000 needs five hex digits and 256 words overflow the count byte, so both are refused;
    // 255 words and 0xFFFF are the largest accepted.
    for (const Case& c : std::vector<Case>{{"word above 0xFFFF", {2, 0x10000}, false},
                                           {"256 words", tooMany, false},
                                           {"255 words", mostAllowed, true},
                                           {"0xFFFF", {0xFFFF}, true}}) {
        const VTDMessage m(c.address, 2, 6, {1});
        std::uint64_t length = 77;
        std::uint8_t* buffer = m.Serialize(length);
        if (c.writable) {
            EXPECT_NE(buffer, nullptr) << c.name;
            // With payload {1}, 255 words give 4 + 1020 + 2 = 1026 bytes.
            EXPECT_EQ(length, 4 + 4 * c.address.size() + 2) << c.name;
        } else {
            EXPECT_EQ(buffer, nullptr) << c.name;
            // length was 77 before the call, so 0 shows that Serialize reset it on failure.
            EXPECT_EQ(length, 0u) << c.name;
            EXPECT_TRUE(m.GetWireBytes().empty()) << c.name;
        }
        std::free(buffer);
    }
}
