// The host's connection point: what a plug-in sends becomes an event for the
// engine when it is a configuration message in "DataMessage" form.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VTXDataMessage.h"
#include "VTXEventTypes.h"
#include "PluginHosting/VTXVST3EditorConnectionPoint.h"
#include "PluginHosting/VTXVST3HostObjects.h"

using namespace Veltrix;
using namespace vst3;

namespace {

// Stands for the controller's connection point, which sees each message
// first; it reads the attribute as a controller would.
class PeerPoint : public CVTXVST3Object<IConnectionPoint> {
public:
    // Connect and disconnect accept any peer; only notify is observed.
    tresult connect(IConnectionPoint*) override { return kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    // Counts each call and copies the data-message attribute when one is present. It then answers
    // kResultFalse, and the tests still expect the point under test to forward configuration
    // messages after that.
    tresult notify(IMessage* message) override
    {
        ++seen;
        const void* data = nullptr;
        uint32 size = 0;
        if (message->getAttributes() &&
            message->getAttributes()->getBinary(kDataMessageAttribute, data, size) == kResultOk)
            read = std::string(static_cast<const char*>(data), size);
        return kResultFalse;  // not looked at
    }

    int seen = 0;
    std::string read;
};

// Serializes a configuration message with a Set command; its fields reappear on the carried
// message checked in EventNamesThePlugInModule. EXPECT only records a failure, so the text is
// returned either way.
std::string ConfigText()
{
    CVTXConfigMessage config(kEngineConnection, "Player", "<dict><dict><key>Track</key></dict></dict>", "",
                             CmdSet, std::string("<dict><key>Channels</key><integer>2</integer></dict>"));
    std::string text;
    EXPECT_EQ(config.SerializeToString(text), 0);
    return text;
}

// A serialized plain event: valid data-message text that is not a configuration message, so it
// must not be forwarded.
std::string EventText()
{
    CVTXEvent event(kEngineConnection, "Player", "x", EventType::FxModuleEvent, EventID::FxConfigMessageSent);
    std::string text;
    EXPECT_EQ(event.SerializeToString(text), 0);
    return text;
}

// With a null attribute, the list gets no data entry. Otherwise the text is stored with its exact
// size and no terminator.
IPtr<IMessage> Message(const char* id, const std::string* attribute)
{
    auto message = IPtr<IMessage>::adopt(new CVTXVST3Message);
    message->setMessageID(id);
    if (attribute)
        message->getAttributes()->setBinary(kDataMessageAttribute, attribute->data(), uint32(attribute->size()));
    return message;
}

struct NotifyCase {
    const char* name;
    const char* id;
    std::string attribute;
    // Separates a missing attribute from a present but empty one, which the point answers
    // differently: kResultOk versus kResultFalse.
    bool withAttribute;
    tresult result;
    bool reachesEngine;
};

TEST(VST3EditorConnectionPoint, OnlyConfigurationMessagesReachTheEngine)
{
    const std::string config = ConfigText();
    const NotifyCase cases[] = {
        {"configuration message", kDataMessageID, config, true, kResultOk, true},
        {"event", kDataMessageID, EventText(), true, kResultOk, false},
        {"other message id", "TextMessage", config, true, kResultOk, false},
        {"no message id", nullptr, config, true, kResultOk, false},
        {"no attribute", kDataMessageID, "", false, kResultOk, false},
        {"empty attribute", kDataMessageID, "", true, kResultFalse, false},
        {"no message type", kDataMessageID, "<dict><key>Address</key><string>a</string></dict>", true, kResultOk,
         false},
        {"blank before the type", kDataMessageID,
         "<dict><key>Message Type</key> <integer>262144</integer></dict>", true, kResultOk, false},
        {"not XML at all", kDataMessageID, "Message Type", true, kResultOk, false},
    };
    // A fresh point and peer for each case, so the counts below cover that case alone.
    for (const NotifyCase& c : cases) {
        std::vector<IVTXMessagePtr> events;
        CVTXVST3EditorConnectionPoint point([&](const IVTXMessagePtr& e) { events.push_back(e); },
                                            "<dict><key>Program</key></dict>", "module-7");
        PeerPoint peer;
        ASSERT_EQ(point.connect(&peer), kResultOk);
        IPtr<IMessage> message = Message(c.id, c.withAttribute ? &c.attribute : nullptr);
        EXPECT_EQ(point.notify(message.get()), c.result) << c.name;
        // The peer is notified exactly once in every case, including a null id, a missing or empty
        // attribute, and text that is not XML.
        EXPECT_EQ(peer.seen, 1) << c.name;
        EXPECT_EQ(events.size(), c.reachesEngine ? 1u : 0u) << c.name;
    }
}

TEST(VST3EditorConnectionPoint, EventNamesThePlugInModule)
{
    std::vector<IVTXMessagePtr> events;
    CVTXVST3EditorConnectionPoint point([&](const IVTXMessagePtr& e) { events.push_back(e); }, "slot address",
                                        "module-7");
    PeerPoint peer;
    point.connect(&peer);
    const std::string text = ConfigText();
    IPtr<IMessage> message = Message(kDataMessageID, &text);
    ASSERT_EQ(point.notify(message.get()), kResultOk);

    // The controller read the bytes first; the host still finds them.
    EXPECT_EQ(peer.read, text);
    // One event, built from the point's constructor arguments: the module id becomes the sender
    // and "slot address" the address, while the configuration message travels inside it.
    ASSERT_EQ(events.size(), 1u);
    auto* event = dynamic_cast<CVTXMessageEvent*>(events[0].get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventType(), EventType::FxModuleEvent);
    EXPECT_EQ(event->GetEventID(), EventID::FxConfigMessageSent);
    EXPECT_EQ(event->GetConnectionID(), kEngineConnection);
    EXPECT_EQ(event->GetSenderID(), "module-7");
    EXPECT_EQ(event->GetAddress(), "slot address");
    // The carried message keeps its own sender "Player" and its own address, not the module's.
    auto* carried = dynamic_cast<CVTXConfigMessage*>(event->GetCarriedMessage().get());
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->GetAddress(), "<dict><dict><key>Track</key></dict></dict>");
    EXPECT_EQ(carried->GetCommand(), CmdSet);
    EXPECT_EQ(carried->GetSenderID(), "Player");
    EXPECT_EQ(carried->GetConfigText(), "<dict><key>Channels</key><integer>2</integer></dict>");
}

TEST(VST3EditorConnectionPoint, PeerAndCount)
{
    // Its owner makes and deletes it.
    auto point = std::make_unique<CVTXVST3EditorConnectionPoint>(nullptr, "m", "id");
    // Plug-ins' releases never bring it down.
    EXPECT_EQ(point->RefCount(), 100u);
    // addRef and release still move the count, starting from 100.
    EXPECT_EQ(point->addRef(), 101u);
    EXPECT_EQ(point->release(), 100u);

    PeerPoint peer, other;
    ASSERT_EQ(point->connect(&peer), kResultOk);
    EXPECT_EQ(point->Peer(), &peer);
    // Forgets the peer whatever it is given.
    EXPECT_EQ(point->disconnect(&other), kResultOk);
    EXPECT_EQ(point->Peer(), nullptr);

    // Without anyone to hand events to, messages are ignored.
    const std::string text = ConfigText();
    IPtr<IMessage> message = Message(kDataMessageID, &text);
    // After disconnect, notify answers kResultOk both for a real message and for nullptr; this
    // point was made with a null callback.
    EXPECT_EQ(point->notify(message.get()), kResultOk);
    EXPECT_EQ(point->notify(nullptr), kResultOk);
}

}  // namespace
