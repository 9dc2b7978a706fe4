/*
 * Drives the network endpoint as a WebSocket client against a fake device node in the same
 * process. A RecordLog checks the events it reports: connection, messages, errors and one stop per
 * client run. StartAt sets limits, callback and port before StartClient, and ClientFixture calls
 * it in SetUp so each fixture test begins connecting at once. The tests cover sending and
 * receiving, orderly stop with flush, and restarts. They also cover nodes that stall or break the
 * protocol, size and backlog limits, and concurrent sends during restarts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "FakeDeviceNode.h"
#include "NetworkTestHelpers.h"
#include "StderrCapture.h"
#include "VTXNetwork.h"

using namespace Veltrona;
using namespace Veltrona::test;
using namespace std::chrono_literals;

namespace {

// A client endpoint aimed at the node, started.
void StartAt(CVTXNetwork& endpoint, RecordLog& log, std::uint16_t port)
{
    // The callback is set before StartClient so the first events are not missed.
    endpoint.SetLimits(QuickLimits());
    endpoint.SetEventCallback(log.Callback());
    endpoint.SetPort(port);
    endpoint.StartClient();
}

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort()
{
    boost::asio::io_context ioc;
    // Binding port 0 picks a free port; the acceptor closes on return, leaving that port with no
    // listener.
    boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// A node and a client endpoint started against it.
class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override { StartAt(endpoint, log, node.Port()); }

    FakeDeviceNode node;
    RecordLog log;
    // Declared last, the endpoint is destroyed before the log it reports to and the node it talks
    // to.
    CVTXNetwork endpoint;
};

VTXTCPMessage Outgoing(const std::string& data)
{
    VTXTCPMessage record;
    record.data = data;
    return record;
}

}  // namespace

TEST(VTXNetworkClient, NewEndpointDefaults)
{
    CVTXNetwork endpoint;
    EXPECT_EQ(endpoint.GetAddress(), "127.0.0.1");
    EXPECT_EQ(endpoint.GetPort(), 32638);
    EXPECT_EQ(endpoint.GetNodeAddress(), "");
    EXPECT_EQ(endpoint.GetName(), "");
    EXPECT_EQ(endpoint.GetConnectionCount(), 0u);

    // Nothing runs: a record goes nowhere and nothing is reported; another port is only stored.
    RecordLog log;
    endpoint.SetEventCallback(log.Callback());
    endpoint.Send(Outgoing("x"));
    endpoint.SetPort(4000);
    EXPECT_EQ(endpoint.GetPort(), 4000);
    EXPECT_FALSE(endpoint.IsClientConnected());
    EXPECT_TRUE(log.All().empty());
}

TEST_F(ClientFixture, TalksToTheNodeAndStopsWhenItCloses)
{

    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));
    EXPECT_EQ(node.Targets(), std::vector<std::string>{"/"});
    EXPECT_EQ(node.Hosts(), std::vector<std::string>{"127.0.0.1"});
    const VTXTCPMessage connected = log.OfType(VTXTCPMessage::Connected).at(0);
    EXPECT_EQ(connected.port, 1234);
    EXPECT_EQ(connected.data, "127.0.0.1");
    EXPECT_EQ(connected.address, "127.0.0.1");
    EXPECT_TRUE(endpoint.IsClientConnected());

    endpoint.Send(Outgoing(std::string("\x02\x02\x0e\x06", 4) + "0002271700000000"));
    endpoint.Send(Outgoing("second"));
    ASSERT_TRUE(node.WaitFor([&]() { return node.Frames().size() >= 2; }));
    const auto frames = node.Frames();
    EXPECT_EQ(frames[0].data, std::string("\x02\x02\x0e\x06", 4) + "0002271700000000");
    EXPECT_EQ(frames[1].data, "second");
    // Both records went out as text frames.
    EXPECT_TRUE(frames[0].text);
    EXPECT_TRUE(frames[1].text);

    node.SendText("from the node");
    // A binary frame is delivered as a Message event, just like text.
    node.SendBinary("binary is read like text");
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Message, 2));
    const auto messages = log.OfType(VTXTCPMessage::Message);
    EXPECT_EQ(messages[0].data, "from the node");
    EXPECT_EQ(messages[0].port, 1234);
    EXPECT_EQ(messages[1].data, "binary is read like text");

    StderrCapture errors;
    // A normal close from the node ends the run with one ClientStopped and no Disconnected; the 50
    // ms pause gives any duplicate stop time to show up.
    node.CloseAll(1000);
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::ClientStopped));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.OfType(VTXTCPMessage::ClientStopped).size(), 1u);
    EXPECT_TRUE(log.OfType(VTXTCPMessage::Disconnected).empty());
    const VTXTCPMessage stopped = log.OfType(VTXTCPMessage::ClientStopped).at(0);
    EXPECT_EQ(stopped.data, "127.0.0.1");
    EXPECT_EQ(stopped.address, "127.0.0.1");
    EXPECT_EQ(stopped.port, 1234);
    EXPECT_FALSE(endpoint.IsClientConnected());
}

TEST(VTXNetworkClient, NoNodeGivesErrorLinesAndOneStop)
{
    RecordLog log;
    CVTXNetwork endpoint;
    StderrCapture errors;
    StartAt(endpoint, log, ClosedPort());
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::ClientStopped));
    endpoint.StopClient();
    const std::string text = errors.Take();
    // A failed connect writes at least two lines to stderr and still ends with a single stop that
    // carries the address.
    EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_TRUE(log.OfType(VTXTCPMessage::Connected).empty());
    ASSERT_EQ(log.OfType(VTXTCPMessage::ClientStopped).size(), 1u);
    EXPECT_EQ(log.OfType(VTXTCPMessage::ClientStopped)[0].data, "127.0.0.1");
}

TEST_F(ClientFixture, StopFlushesQueuedRecordsAndClosesNormally)
{
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));
    for (int i = 0; i < 3; ++i)
        endpoint.Send(Outgoing("last " + std::to_string(i)));
    // StopClient writes the three queued records before its close frame, which carries code 1000.
    endpoint.StopClient();
    ASSERT_TRUE(node.WaitFor([&]() { return !node.CloseCodesReceived().empty(); }));
    EXPECT_EQ(node.CloseCodesReceived(), std::vector<int>{1000});
    ASSERT_EQ(node.Frames().size(), 3u);
    EXPECT_EQ(node.Frames()[2].data, "last 2");
    EXPECT_EQ(log.OfType(VTXTCPMessage::ClientStopped).size(), 1u);

    // A new start is a new client and a new handshake.
    endpoint.StartClient();
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected, 2));
    EXPECT_TRUE(node.WaitFor([&]() { return node.Handshakes() == 2; }));
    // The same address while connected changes nothing (a restart reports the
    // stop before it returns); SetAddressAndRestart always restarts.
    endpoint.SetAddress("127.0.0.1");
    EXPECT_EQ(log.OfType(VTXTCPMessage::ClientStopped).size(), 1u);
    endpoint.SetAddressAndRestart("127.0.0.1");
    EXPECT_EQ(log.OfType(VTXTCPMessage::ClientStopped).size(), 2u);
    // The restart leads to a third Connected event and a third handshake.
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected, 3));
    EXPECT_TRUE(node.WaitFor([&]() { return node.Handshakes() == 3; }));
}

// Neither a node that never answers the upgrade nor one that stops reading
// (and so never answers the close) holds a stop beyond the flush limit.
TEST(VTXNetworkClient, SilentNodeDoesNotHoldTheStop)
{
    // false leaves the node at the TCP accept without an upgrade; true completes the upgrade, then
    // stops the node's reads once one frame is queued.
    for (bool handshake : {false, true}) {
        FakeDeviceNode::Options options;
        options.completeHandshake = handshake;
        FakeDeviceNode node(options);
        RecordLog log;
        CVTXNetwork endpoint;
        StartAt(endpoint, log, node.Port());
        if (handshake) {
            ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));
            node.StopReading();
            endpoint.Send(Outgoing("one"));
            ASSERT_TRUE(node.WaitFor([&]() { return node.Frames().size() == 1; }));
        } else {
            ASSERT_TRUE(node.WaitFor([&]() { return node.TcpAccepts() == 1; }));
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(endpoint.StopClient(), 0);
        // The stop returns 0 within two seconds in both cases and still reports exactly one stop.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "handshake " << handshake;
        EXPECT_EQ(log.OfType(VTXTCPMessage::ClientStopped).size(), 1u);
    }
}

TEST_F(ClientFixture, MessagesUpToTheLimitArriveWhole)
{
    StderrCapture errors;
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));

    const std::string large(60 * 1024, 'a');
    // 60 KiB arrives whole; the 65 KiB message that follows ends the link with an error line and
    // no second Message.
    node.SendText(large);
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Message));
    EXPECT_EQ(log.OfType(VTXTCPMessage::Message)[0].data, large);

    node.SendText(std::string(65 * 1024, 'b'));
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::ClientStopped));
    EXPECT_EQ(log.OfType(VTXTCPMessage::Message).size(), 1u);
    EXPECT_FALSE(errors.Take().empty());
}

TEST(VTXNetworkClient, BrokenFramesEndTheLink)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // The bytes ff fe are not valid UTF-8, so this text frame breaks the protocol.
    for (const Case& c : {Case{"invalid UTF-8 in a text frame", std::string("\x02\x01\xff\xfe", 4)}}) {
        FakeDeviceNode node;
        RecordLog log;
        CVTXNetwork endpoint;
        StderrCapture errors;
        StartAt(endpoint, log, node.Port());
        ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));
        node.SendText(c.text);
        ASSERT_TRUE(log.WaitFor(VTXTCPMessage::ClientStopped)) << c.name;
        EXPECT_TRUE(log.OfType(VTXTCPMessage::Message).empty()) << c.name;
        // A protocol failure is also reported as such.
        ASSERT_EQ(log.OfType(VTXTCPMessage::Error).size(), 1u) << c.name;
        // The Error event carries this fixed text.
        EXPECT_EQ(log.OfType(VTXTCPMessage::Error)[0].data, "Unknow network message recieved");
    }
}

TEST(VTXNetworkClient, PeerThatStopsReadingLosesTheLink)
{
    FakeDeviceNode::Options options;
    // A small receive buffer on a node that stops reading makes the client's writes back up
    // quickly.
    options.smallReceiveBuffer = true;
    FakeDeviceNode node(options);
    RecordLog log;
    CVTXNetwork endpoint;
    StderrCapture errors;
    StartAt(endpoint, log, node.Port());
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));
    node.StopReading();
    const std::string record(8 * 1024, 'q');
    // Up to 3000 records of 8 KiB are sent, stopping early once a stop appears; the link must then
    // end within 10 s.
    for (int i = 0; i < 3000 && log.OfType(VTXTCPMessage::ClientStopped).empty(); ++i)
        endpoint.Send(Outgoing(record));
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::ClientStopped, 1, 10s));
    EXPECT_FALSE(endpoint.IsClientConnected());
}

// Run under ThreadSanitizer too: senders on two threads while the owner
// stops and restarts the client.
TEST_F(ClientFixture, StressSendWhileRestarting)
{
    // Senders may outrun the writes and lose the link by the queue bound; that is allowed here.
    StderrCapture errors;
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));

    // Two threads send in a loop while the owner stops and starts the client eight times, 10 ms
    // apart.
    std::atomic<bool> running{true};
    auto sender = [&]() {
        while (running.load())
            endpoint.Send(Outgoing("x"));
    };
    std::thread a(sender), b(sender);
    for (int round = 0; round < 8; ++round) {
        endpoint.StopClient();
        endpoint.StartClient();
        std::this_thread::sleep_for(10ms);
    }
    running = false;
    a.join();
    b.join();
    endpoint.StopClient();
    // At least one stop per round is expected, so eight is the floor.
    EXPECT_GE(log.OfType(VTXTCPMessage::ClientStopped).size(), 8u);
}
