// Reading the message type from a message text that comes from another library.

#include <gtest/gtest.h>

#include <string>

#include "VTXDataMessage.h"
#include "VTXMessage.h"

using namespace Veltrix;

namespace {

// One input text, whether reading should succeed, and the type expected when it does.
struct TypeCase {
    const char* name;
    std::string text;
    bool ok;
    int type;
};

TEST(DataMessageType, ReadsTheIntegerRightBehindTheKey)
{
    // The cases pin the reader down. The integer element must follow the key directly, with no
    // whitespace. One sign is optional and digits must run up to the closing tag. The value must
    // fit an int, so 2147483648 fails while -2147483648 succeeds. Only the first key counts.
    const TypeCase cases[] = {
        {"config", "<dict><key>Message Type</key><integer>262144</integer><key>Address</key></dict>", true, 262144},
        {"event", "<dict><key>Message Type</key><integer>524288</integer></dict>", true, 524288},
        {"plus sign", "<dict><key>Message Type</key><integer>+131072</integer></dict>", true, 131072},
        {"negative", "<dict><key>Message Type</key><integer>-5</integer></dict>", true, -5},
        {"first occurrence counts",
         "<dict><key>Message Type</key><integer>7</integer><key>Message Type</key><integer>8</integer></dict>", true, 7},
        {"blank before the integer", "<dict><key>Message Type</key> <integer>262144</integer></dict>", false, 0},
        {"other element", "<dict><key>Message Type</key><string>262144</string></dict>", false, 0},
        {"no digits", "<dict><key>Message Type</key><integer></integer></dict>", false, 0},
        {"sign only", "<dict><key>Message Type</key><integer>-</integer></dict>", false, 0},
        {"digits then text", "<dict><key>Message Type</key><integer>12x</integer></dict>", false, 0},
        {"cut after digits", "<dict><key>Message Type</key><integer>262144", false, 0},
        {"cut inside the tags", "<dict><key>Message Type</key><inte", false, 0},
        {"key at the very end", "<key>Message Type", false, 0},
        {"no key", "<dict><key>Address</key><string>x</string></dict>", false, 0},
        {"too large", "<dict><key>Message Type</key><integer>99999999999999999999</integer></dict>", false, 0},
        {"just above int", "<dict><key>Message Type</key><integer>2147483648</integer></dict>", false, 0},
        {"int minimum", "<dict><key>Message Type</key><integer>-2147483648</integer></dict>", true, -2147483647 - 1},
        {"empty", "", false, 0},
    };
    for (const TypeCase& c : cases) {
        // The sentinel 12345 shows that a failed read leaves the output untouched.
        int type = 12345;
        EXPECT_EQ(ReadMessageTypeFromText(c.text, type), c.ok) << c.name;
        EXPECT_EQ(type, c.ok ? c.type : 12345) << c.name;
    }
}

// Each message kind is serialized for real, and the reader must find the matching type constant in
// its text.
TEST(DataMessageType, ReadsWhatTheMessagesWrite)
{
    CVTXConfigMessage config(kGUIConnection, "sender", "<dict><key>Track</key></dict>", "", CmdUpdate,
                             std::string("<dict><key>A</key><integer>1</integer></dict>"));
    CVTXEvent event(kEngineConnection, "sender", "x", EventType::FxModuleEvent, EventID::FxConfigMessageSent);
    CVTXMessage plain(kEngineConnection, "sender", "x");
    IVTXMessage* messages[] = {&config, &event, &plain};
    const int types[] = {MessageTypeConfig, MessageTypeEvent, MessageTypeMessage};
    // The bound 3 matches the length of both messages and types.
    for (int i = 0; i < 3; ++i) {
        std::string text;
        ASSERT_EQ(messages[i]->SerializeToString(text), 0);
        int type = 0;
        EXPECT_TRUE(ReadMessageTypeFromText(text, type)) << text;
        EXPECT_EQ(type, types[i]) << text;
    }
}

}  // namespace
