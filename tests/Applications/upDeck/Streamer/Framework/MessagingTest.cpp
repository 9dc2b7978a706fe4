// Messages between the host and an own plug-in: the processor's receiver
// ("DataMessage" with the message text in "Attribute") and the message sender
// that answers through the processor's peer.

#include <gtest/gtest.h>

#include <string>

#include <boost/make_shared.hpp>

#include "FrameworkTestHost.h"
#include "FwTestPlugin.h"
#include "VTXMessage.h"
#include "PluginHosting/VTXVST3HostObjects.h"

using namespace Veltrix;
using namespace vst3;
using namespace fwtest;
using kalxfw::CVTXFwTestProcessor;

namespace {

// Serializes a configuration message for address with the given command and data, sent on the GUI
// connection under the sender id "KalxPluginHost". A non-zero result from SerializeToString is
// recorded as a test failure, but the text is still returned.
std::string ConfigText(const std::string& address, int command, const std::string& data)
{
    CVTXConfigMessage message(kGUIConnection, "KalxPluginHost", address, "", command, data);
    std::string text;
    EXPECT_EQ(message.SerializeToString(text), 0);
    return text;
}

// Builds a host-side message with the given id. adopt takes the creation reference without adding
// one. The text goes in as binary under kDataMessageAttribute only when attribute is non-null, so
// a missing attribute stays distinct from an empty one.
IPtr<IMessage> Message(const char* id, const std::string* attribute)
{
    auto message = IPtr<IMessage>::adopt(new CVTXVST3Message);
    message->setMessageID(id);
    if (attribute)
        message->getAttributes()->setBinary(kDataMessageAttribute, attribute->data(), uint32(attribute->size()));
    return message;
}

// Each test gets a processor for the Streamer library, initialized with the shared VST3 host
// object and connected to a RecordingPoint that stores what the processor sends back. TearDown
// disconnects before it terminates, the reverse of SetUp.
class PluginMessaging : public testing::Test {
protected:
    void SetUp() override
    {
        processor = IPtr<CVTXFwTestProcessor>::adopt(new CVTXFwTestProcessor(kVTXStreamerLibrary));
        ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
        ASSERT_EQ(processor->connect(&host), kResultOk);
    }
    void TearDown() override
    {
        processor->disconnect(&host);
        processor->terminate();
    }

    RecordingPoint host;
    IPtr<CVTXFwTestProcessor> processor;
};

// One row of the receive table. withAttribute separates a missing attribute from an empty string,
// result is what notify must return, and reachesHandler says whether the engine's message count
// rises by exactly one.
struct ReceiveCase {
    const char* name;
    const char* id;
    bool withAttribute;
    std::string attribute;
    tresult result;
    bool reachesHandler;
};

TEST_F(PluginMessaging, OnlyConfigurationMessagesReachTheHandler)
{
    const std::string echo = ConfigText("Echo", CmdUpdate, "<dict><key>Name</key><string>abc</string></dict>");
    std::string event;
    CVTXEvent(kEngineConnection, "x", "y", EventType::FxModuleEvent, EventID::FxConfigMessageSent)
        .SerializeToString(event);
    std::string plain;
    CVTXMessage(kEngineConnection, "x", "Echo").SerializeToString(plain);
    // A copy of the echo text with one space inserted before its first <integer>, so a blank sits
    // between that key and its integer; the table expects this text to be refused.
    std::string blank = echo;
    blank.insert(blank.find("<integer>"), " ");

    // The base answers kResultFalse for what it does not understand.
    const ReceiveCase cases[] = {
        {"configuration message", kDataMessageID, true, echo, kResultOk, true},
        {"event", kDataMessageID, true, event, kResultOk, false},
        {"plain message", kDataMessageID, true, plain, kResultFalse, false},
        {"other id", "TextMessage", true, echo, kResultFalse, false},
        {"no id", nullptr, true, echo, kResultFalse, false},
        {"no attribute", kDataMessageID, false, "", kResultFalse, false},
        {"empty attribute", kDataMessageID, true, "", kResultFalse, false},
        {"blank between key and integer", kDataMessageID, true, blank, kResultFalse, false},
        {"no message type", kDataMessageID, true, "<dict><key>Address</key><string>Echo</string></dict>", kResultFalse,
         false},
        // The type reads, the rest does not parse: the handler gets the defaults.
        {"not XML", kDataMessageID, true, "Message Type</key><integer>262144<", kResultFalse, true},
    };
    // Stderr is captured and discarded around the loop, so whatever the refused cases print stays
    // out of the test output; nothing checks its content.
    testing::internal::CaptureStderr();
    for (const ReceiveCase& c : cases) {
        // The count is read before each case, so a case is judged only by its own effect. The
        // not-XML row is the one case where the handler runs although notify answers kResultFalse.
        const int before = processor->Engine()->messages;
        IPtr<IMessage> message = Message(c.id, c.withAttribute ? &c.attribute : nullptr);
        EXPECT_EQ(processor->notify(message.get()), c.result) << c.name;
        EXPECT_EQ(processor->Engine()->messages - before, c.reachesHandler ? 1 : 0) << c.name;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(processor->notify(nullptr), kInvalidArgument);
}

TEST_F(PluginMessaging, HandlerGetsTheMessageAndTheAnswerCarriesNoTerminator)
{
    const std::string text = ConfigText("Echo", CmdUpdate, "<dict><key>Name</key><string>abc</string></dict>");
    IPtr<IMessage> message = Message(kDataMessageID, &text);
    ASSERT_EQ(processor->notify(message.get()), kResultOk);

    EXPECT_EQ(processor->Engine()->lastAddress, "Echo");
    EXPECT_EQ(processor->Engine()->lastCommand, CmdUpdate);
    EXPECT_EQ(processor->Engine()->lastText, "<dict><key>Name</key><string>abc</string></dict>");

    // The answer goes back through the connected peer as exactly one DataMessage. It carries the
    // engine side's Sender ID and Connection ID, and the exact string comparison fails if a
    // trailing null byte is sent with it.
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].id, "DataMessage");
    EXPECT_EQ(host.received[0].bytes,
              "<dict><key>Message Type</key><integer>262144</integer><key>Address</key><string>Echo</string>"
              "<key>Command</key><integer>256</integer><key>Sender ID</key><string>FwTest</string>"
              "<key>Connection ID</key><string>Engine Connection</string>"
              "<key>Data</key><dict><key>Name</key><string>abc</string></dict></dict>");
}

TEST_F(PluginMessaging, TextThatDoesNotParseLeavesTheDefaults)
{
    // The text stops right after the Address key, so the message type can be read but no address
    // value follows.
    const std::string text = "<dict><key>Message Type</key><integer>262144</integer><key>Address</key>";
    IPtr<IMessage> message = Message(kDataMessageID, &text);
    testing::internal::CaptureStderr();
    // The handler knows no empty address.
    EXPECT_EQ(processor->notify(message.get()), kResultFalse);
    testing::internal::GetCapturedStderr();
    // The handler still runs once, with an empty address and the command left at CmdSet; nothing
    // reaches the host.
    EXPECT_EQ(processor->Engine()->messages, 1);
    EXPECT_EQ(processor->Engine()->lastAddress, "");
    EXPECT_EQ(processor->Engine()->lastCommand, CmdSet);
    EXPECT_TRUE(host.received.empty());
}

TEST_F(PluginMessaging, SenderConnectsWithTheFirstMessage)
{
    CVTXVSTMessages* sender = processor->GetMessageSender();
    ASSERT_NE(sender, nullptr);
    // A fresh sender has no peer, even though SetUp has already connected the processor to host.
    EXPECT_FALSE(sender->IsConnected());
    // Nothing is delivered before a message has arrived.
    IVTXMessagePtr early = boost::make_shared<CVTXConfigMessage>(kEngineConnection, "FwTest", "Early", "", CmdSet,
                                                                 std::string("<dict />"));
    EXPECT_EQ(sender->SendMessage(early), kResultFalse);
    EXPECT_TRUE(host.received.empty());

    // Any message connects it, also one that is not for the handler.
    IPtr<IMessage> other = Message("TextMessage", nullptr);
    processor->notify(other.get());
    EXPECT_TRUE(sender->IsConnected());
    // The peer it takes is the processor's connection partner, the RecordingPoint from SetUp.
    EXPECT_EQ(sender->GetPeer(), &host);
    // host.answer sets what the RecordingPoint returns, and the sender passes that result through.
    // The refused send is still recorded, which is why two messages count as received; the early
    // send before connecting is not among them.
    host.answer = kResultFalse;
    EXPECT_EQ(sender->SendMessage(early), kResultFalse);  // the peer's answer
    host.answer = kResultOk;
    EXPECT_EQ(sender->SendMessage(early), kResultOk);
    EXPECT_EQ(host.received.size(), 2u);
}

TEST(PluginMessagingLifecycle, BeforeInitializeMessagesGoToTheBase)
{
    // Never initialized, so there is neither engine nor sender, and notify falls back to the base
    // class.
    auto processor = IPtr<CVTXFwTestProcessor>::adopt(new CVTXFwTestProcessor(kVTXStreamerLibrary));
    const std::string text = ConfigText("Echo", CmdUpdate, "<dict />");
    IPtr<IMessage> message = Message(kDataMessageID, &text);
    EXPECT_EQ(processor->notify(message.get()), kResultFalse);
    EXPECT_EQ(processor->Engine(), nullptr);
    EXPECT_EQ(processor->GetMessageSender(), nullptr);
}

TEST(PluginMessagingLifecycle, WithoutAHostThatMakesMessagesNoAnswerGoesOut)
{
    RecordingPoint host;  // outlives the processor, whose sender holds it
    auto processor = IPtr<CVTXFwTestProcessor>::adopt(new CVTXFwTestProcessor(kVTXStreamerLibrary));
    // initialize accepts a null host context and still creates an engine, as the message count
    // further down shows.
    ASSERT_EQ(processor->initialize(nullptr), kResultOk);
    processor->connect(&host);
    const std::string text = ConfigText("Echo", CmdUpdate, "<dict />");
    IPtr<IMessage> message = Message(kDataMessageID, &text);
    // The handler answers with the sender's result: no message object, false.
    EXPECT_EQ(processor->notify(message.get()), kResultFalse);
    EXPECT_EQ(processor->Engine()->messages, 1);
    EXPECT_TRUE(host.received.empty());
    processor->disconnect(&host);
    processor->terminate();
}

TEST(PluginMessagingLifecycle, NewInitializeReplacesEngineAndSender)
{
    RecordingPoint host;
    auto processor = IPtr<CVTXFwTestProcessor>::adopt(new CVTXFwTestProcessor(kVTXStreamerLibrary));
    ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
    // A second initialize without terminate is the base's failure, answered as is.
    EXPECT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultFalse);
    processor->connect(&host);
    const std::string text = ConfigText("Echo", CmdUpdate, "<dict />");
    IPtr<IMessage> message = Message(kDataMessageID, &text);
    ASSERT_EQ(processor->notify(message.get()), kResultOk);
    // Confirms that the first notify connected this sender, so finding the sender unconnected
    // after the second initialize shows it was replaced.
    ASSERT_TRUE(processor->GetMessageSender()->IsConnected());

    ASSERT_EQ(processor->terminate(), kResultOk);
    // The engine stays through terminate (the streaming plug-in's pattern).
    ASSERT_NE(processor->Engine(), nullptr);
    EXPECT_EQ(processor->Engine()->messages, 1);

    // Re-initializing after terminate builds a new engine and a new, unconnected sender. The count
    // restarts at 0 and IsConnected is false, although the processor is still connected to host.
    ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
    EXPECT_EQ(processor->Engine()->messages, 0);
    ASSERT_NE(processor->GetMessageSender(), nullptr);
    EXPECT_FALSE(processor->GetMessageSender()->IsConnected());
    processor->terminate();
}

}  // namespace
