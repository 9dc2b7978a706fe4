/*
 * Runs a device node as a server of type 2 on a free port and checks it with fake peers and an
 * in-process application device. Peers join by reading the node's two identification requests,
 * then identify with a type, and the node keeps one registry entry per connection. It answers
 * parameter requests from FixedTarget, passes values to it, sends messages to each peer of a type
 * and disconnects silent supervised peers. Further tests run the device as a client answering
 * alive checks, and check how SetDestination fills the destination parameter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceTestHelpers.h"
#include "FakeDeviceNode.h"
#include "NetworkTestHelpers.h"
#include "VTDAppDevice.h"
#include "VTDNetworkDevice.h"

using namespace Veltrona;
using namespace Veltrona::test;

namespace {

// Gives 0.25 for every parameter and records what is set.
class FixedTarget : public IVTDDspParameterTarget {
public:
    void SetParameter(std::uint32_t parameter, float value, int) override
    {
        // The node calls this from its own thread while the test reads set, so both sides lock the
        // mutex.
        std::lock_guard<std::mutex> lock(mutex);
        set.emplace_back(parameter, value);
    }
    float GetParameter(std::uint32_t) override { return 0.25f; }

    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, float>> set;
};

std::string FloatBytes(float value)
{
    std::string out(4, '\0');
    // The float's bytes in host order, compared against what the node sends for 0.25.
    std::memcpy(&out[0], &value, 4);
    return out;
}

std::string IdentityBytes(int type, int a, int b, int c, int d)
{
    // A type byte followed by four bytes, the shape of an identification payload.
    return std::string{char(type), char(a), char(b), char(c), char(d)};
}

// A server node (type 2) on a free port of this process, and peers that reach it.
class ServerNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.SetDspParameterTarget(&target);
        // Port 0 lets the server take a free port, which is read back after the start.
        server.SetDestination("127.0.0.1", 0);
        server.GetNetwork().SetLimits(QuickLimits());
        // The second argument is the node's type, 2 here.
        ASSERT_EQ(server.Init(nullptr, 2), 0);
        server.StartNetwork();
        ASSERT_TRUE(server.GetNetwork().IsServerRunning());
        port = server.GetNetwork().GetPort();
    }

    // A peer past the handshake: it has read the node's two identification requests.
    void Join(FakeDeviceClient& peer)
    {
        ASSERT_TRUE(peer.Connect(port));
        std::string request;
        ASSERT_TRUE(peer.Read(request));
        // The first request carries the node's card line; the second carries its address as plain
        // text.
        EXPECT_EQ(request, WireText({10000}, 1, 9, CardLine("127.0.0.1")));
        ASSERT_TRUE(peer.Read(request));
        EXPECT_EQ(request, WireText({10006}, 1, 8, "127.0.0.1"));
    }

    std::vector<VTDPeerEntry> PeersAt(std::uint16_t peerPort) const
    {
        std::vector<VTDPeerEntry> out;
        for (const VTDPeerEntry& e : server.GetPeers())
            if (e.port == peerPort)
                out.push_back(e);
        return out;
    }

    FixedTarget target;
    CVTDNetworkDevice server;
    std::uint16_t port = 0;
};

}  // namespace

TEST_F(ServerNode, RegistersEachConnectionOnceAndAnswersParameterRequests)
{
    FakeDeviceClient main;
    Join(main);
    // The address in the identification is the peer's word; the node keeps the connection's.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(main.Send(WireText({2, 10006}, 3, 8, IdentityBytes(1, 10, 0, 0, 7))));
    ASSERT_TRUE(Eventually([&]() { return PeersAt(main.LocalPort()).size() == 1; }));

    FakeDeviceClient config;
    Join(config);
    ASSERT_TRUE(config.Send(WireText({2, 10000}, 3, 9, CardLine("10.9.9.9", 5))));
    std::string answer;
    ASSERT_TRUE(config.Send(WireText({2, 968}, 1, 6)));
    ASSERT_TRUE(config.Read(answer));
    // The answer has command 2, the peer's type 5 as the first address word, and the target's 0.25
    // as payload; for 969 it carries no payload.
    EXPECT_EQ(answer, WireText({5, 968}, 2, 6, FloatBytes(0.25f)));
    ASSERT_TRUE(config.Send(WireText({2, 969}, 1, 6)));
    ASSERT_TRUE(config.Read(answer));
    EXPECT_EQ(answer, WireText({5, 969}, 2, 6));

    const std::vector<VTDPeerEntry> peers = server.GetPeers();
    ASSERT_EQ(peers.size(), 2u);
    EXPECT_EQ(peers[0].type, 1);
    EXPECT_EQ(peers[0].address, "127.0.0.1");
    EXPECT_EQ(peers[0].port, main.LocalPort());
    EXPECT_EQ(peers[1].type, 5);
    EXPECT_EQ(peers[1].address, "127.0.0.1");
    // Both identified peers are under supervision.
    EXPECT_EQ(server.GetSupervision().size(), 2u);

    // Values: short payloads and parameters past the limit never reach the target.
    ASSERT_TRUE(config.Send(WireText({2, 12}, 2, 6, std::string(3, '\x01'))));
    ASSERT_TRUE(config.Send(WireText({2, 969}, 2, 6, FloatBytes(1.0f))));
    ASSERT_TRUE(config.Send(WireText({2, 968}, 2, 6, FloatBytes(0.5f))));
    ASSERT_TRUE(Eventually([&]() {
        std::lock_guard<std::mutex> lock(target.mutex);
        return !target.set.empty();
    }));
    std::lock_guard<std::mutex> lock(target.mutex);
    ASSERT_EQ(target.set.size(), 1u);
    EXPECT_EQ(target.set[0], std::make_pair(968u, 0.5f));
}

TEST_F(ServerNode, RefusesIdentitiesAConnectionCannotHave)
{
    FakeDeviceClient peer;
    Join(peer);
    const std::string refused[] = {
        WireText({2, 10006}, 3, 8, IdentityBytes(7, 10, 0, 0, 7)),    // no such type
        WireText({2, 10006}, 3, 8, IdentityBytes(0, 10, 0, 0, 7)),    // no such type
        WireText({2, 10006}, 3, 8, std::string(4, '\x05')),           // short
        WireText({2, 10000}, 3, 9, CardLine("10.0.0.7")),             // no type at all
        WireText({2, 10000}, 3, 9, "<dict>"),                          // does not load
        WireText({2, 10000}, 3, 9, ""),                                // empty
    };
    for (const std::string& frame : refused)
        ASSERT_TRUE(peer.Send(frame));
    // Type 5 is accepted.
    ASSERT_TRUE(peer.Send(WireText({2, 10006}, 3, 8, IdentityBytes(5, 1, 2, 3, 4))));
    // One identity per connection: a second type is refused.
    ASSERT_TRUE(peer.Send(WireText({2, 10006}, 3, 8, IdentityBytes(4, 1, 2, 3, 4))));
    // The answer to a request comes after everything above has been handled.
    std::string answer;
    ASSERT_TRUE(peer.Send(WireText({2, 1}, 1, 6)));
    ASSERT_TRUE(peer.Read(answer));
    // Only the type 5 identity stands.
    const std::vector<VTDPeerEntry> peers = server.GetPeers();
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].type, 5);
}

TEST_F(ServerNode, SendsToEveryPeerOfATypeAndExpiresSilentOnes)
{
    FakeDeviceClient first, second, watched;
    for (FakeDeviceClient* peer : {&first, &second}) {
        Join(*peer);
        ASSERT_TRUE(peer->Send(WireText({2, 10006}, 3, 8, IdentityBytes(2, 127, 0, 0, 1))));
    }
    ASSERT_TRUE(Eventually([&]() { return server.GetPeers().size() == 2; }));
    const std::string wire = WireText({2, 4, 20043}, 2, 6, IntBytes(1));
    // A first address word of 2 sends to each type-2 peer; the call returns 0 when such peers
    // exist.
    EXPECT_EQ(server.SendToAddress(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{2, 4, 20043}, 2, 6,
                                                                std::vector<std::uint8_t>{1, 0, 0, 0})),
              0);
    for (FakeDeviceClient* peer : {&first, &second}) {
        std::string got;
        ASSERT_TRUE(peer->Read(got));
        EXPECT_EQ(got, wire);
    }
    // No peer of the type: nothing to send to.
    EXPECT_EQ(server.SendToAddress(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{6, 20043}, 2, 6,
                                                                std::vector<std::uint8_t>{1, 0, 0, 0})),
              1);
    VTDConnectionInfo elsewhere;
    elsewhere.address = "127.0.0.1";
    elsewhere.port = 1;
    // SendToPeer returns true here even though no peer uses port 1.
    EXPECT_TRUE(server.SendToPeer(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{2, 20043}, 2, 6,
                                                               std::vector<std::uint8_t>{}),
                                  elsewhere));

    // A supervised peer that sends no alive messages is disconnected on the tenth tick.
    Join(watched);
    ASSERT_TRUE(watched.Send(WireText({2, 10006}, 3, 8, IdentityBytes(6, 127, 0, 0, 1))));
    ASSERT_TRUE(Eventually([&]() { return server.GetSupervision().size() == 1; }));
    // After nine ticks the entry remains; the close sent on the tenth tick carries code 1000.
    for (int tick = 0; tick < 9; ++tick)
        server.ExpireSilentPeers();
    EXPECT_EQ(server.GetSupervision().size(), 1u);
    server.ExpireSilentPeers();
    EXPECT_TRUE(server.GetSupervision().empty());
    EXPECT_EQ(watched.WaitForClose(), 1000);
    // Its disconnection removes it from the registry.
    EXPECT_TRUE(Eventually([&]() { return PeersAt(watched.LocalPort()).empty(); }));
    // The two type-2 peers stay registered.
    EXPECT_EQ(server.GetPeers().size(), 2u);
}

TEST_F(ServerNode, AnApplicationDeviceInTheSameProcessIdentifiesAndIsReached)
{
    CallLog calls;
    CVTDAppDevice app;
    app.SetMessageCallback(calls.Callback());
    app.SetDestination("127.0.0.1", port);
    // Start connects the application device to the server's port.
    ASSERT_EQ(app.Start(), 0);
    // Each device hears its own transport: the node registers the application as type 1.
    ASSERT_TRUE(Eventually([&]() {
        const std::vector<VTDPeerEntry> peers = server.GetPeers();
        return peers.size() == 1 && peers[0].type == 1;
    }));
    EXPECT_EQ(app.GetNetwork().GetNodeAddress(), "127.0.0.1");
    EXPECT_EQ(server.SendToAddress(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{1, 20000}, 2, 6,
                                                                std::vector<std::uint8_t>{1, 0, 0, 0})),
              0);
    ASSERT_TRUE(calls.WaitFor(2));
    // The first callback is parameter 10001 with payload {1}. The node's message follows under its
    // last address word, 20000.
    EXPECT_EQ(calls.All()[0], CallLog::Call(10001, {1}));
    EXPECT_EQ(calls.All()[1], CallLog::Call(20000, {1, 0, 0, 0}));
}

TEST(VTDNetworkDevice, ABaseClientAnswersAliveChecks)
{
    FakeDeviceNode node;
    CVTDNetworkDevice device;
    device.GetNetwork().SetLimits(QuickLimits());
    device.SetDestination("127.0.0.1", node.Port());
    ASSERT_EQ(device.Init(nullptr, 1), 0);
    device.StartNetwork();
    // The client sends two frames on connect before the node sends an alive check.
    ASSERT_TRUE(node.WaitFor([&]() { return node.Frames().size() >= 2; }));
    node.SendText(WireText({1, 10007}, 14, 0, IntBytes(0)));
    ASSERT_TRUE(node.WaitFor([&]() { return node.Frames().size() >= 3; }));
    // The reply to alive check {1, 10007} repeats command, type and payload, with 2 as the first
    // address word.
    EXPECT_EQ(node.Frames()[2].data, WireText({2, 10007}, 14, 0, IntBytes(0)));
}

TEST(VTDNetworkDevice, DestinationParameterNamesTheServer)
{
    CVTDNetworkDevice device;
    ASSERT_EQ(device.Init(nullptr, 1), 0);
    // A fresh node aims at the default address, without naming the server's type.
    auto value = [&]() {
        auto* holder =
            dynamic_cast<CVTDConfigurationCfg*>(device.GetHostComponent()->FindParameter(10002)->objectValue.get());
        return holder ? holder->value : std::string("none");
    };
    EXPECT_EQ(value(), CardLine("127.0.0.1"));
    device.SetDestination("10.1.2.3", -1);
    // A port of -1 adds ID 2 to the card and selects port 5379.
    EXPECT_EQ(value(), CardLine("10.1.2.3", 2));
    EXPECT_EQ(device.GetPort(), 5379);
    device.SetDestination("10.1.2.3", 6000);
    EXPECT_EQ(device.GetPort(), 6000);
    // SetDestination changes parameter 10002 in place, so the host component still holds three
    // parameters.
    EXPECT_EQ(device.GetHostComponent()->parameters.size(), 3u);
}
