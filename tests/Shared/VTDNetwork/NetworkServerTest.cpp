/*
 * Tests the server side of CVTXNetwork by connecting FakeDeviceClient peers over loopback and
 * checking three things: the records a RecordLog collects, the connection count, and captured
 * standard output and error. ServerFixture sets limits and the event callback, then starts a
 * server on an OS-chosen port before each test and stops it afterwards. Standard output is
 * captured from SetUp until Output() first reads it, and that first call ends the capture, so
 * later prints are not in it. The tests that use TEST rather than TEST_F build their own endpoints
 * to cover a busy port, the bind address, two endpoints in one process, and the accept filter with
 * its connection hook.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// A server endpoint on 127.0.0.1 and a free port.
class ServerFixture : public ::testing::Test {
protected:
    // Limits and callback are set before StartServer so they apply from the first accept. Capture
    // starts before the start call so the "Server is running" line is included. Port 0 lets the OS
    // pick, and GetPort then reports the real port, which must not be 0.
    void SetUp() override
    {
        endpoint.SetLimits(QuickLimits());
        endpoint.SetEventCallback(log.Callback());
        endpoint.SetPort(0);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(endpoint.StartServer(), 0);
        port = endpoint.GetPort();
        ASSERT_NE(port, 0);
    }
    // TearDown also runs after the first test has already called StopServer itself, so a second
    // stop on a stopped endpoint has to be harmless.
    void TearDown() override
    {
        endpoint.StopServer();
        // The failure lines of the test went into the capture too.
        if (HasFailure())
            std::printf("%s", Output().c_str());
        // Called unconditionally so the capture is always ended here, because googletest allows
        // only one open stdout capture at a time.
        Output();
    }
    // Standard output since the start (taken once).
    std::string Output()
    {
        // GetCapturedStdout ends the capture and can be read only once per capture, so the text is
        // kept for later calls.
        if (!m_outputTaken) {
            m_outputTaken = true;
            m_output = ::testing::internal::GetCapturedStdout();
        }
        return m_output;
    }

    // Declared before endpoint, so it is destroyed after it and outlives the callback the endpoint
    // holds.
    RecordLog log;
    CVTXNetwork endpoint;
    std::uint16_t port = 0;

private:
    bool m_outputTaken = false;
    std::string m_output;
};

// Builds a send record aimed at one connection. The server matches address and port against a
// peer's own address and local port, as the tests use it.
VTXTCPMessage To(const std::string& address, int port, const std::string& data)
{
    VTXTCPMessage record;
    record.targetAddress = address;
    record.targetPort = port;
    record.data = data;
    return record;
}

// Counts entries in /proc/self/fd, which include ".", ".." and the directory's own descriptor. The
// result is therefore only meaningful compared with another call. Without /proc it returns 0,
// which makes such comparisons pass trivially.
std::size_t OpenDescriptors()
{
    std::size_t n = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++n;
        ::closedir(dir);
    }
    return n;
}

}  // namespace

TEST_F(ServerFixture, AcceptsPeersInOrderAndNamesItself)
{
    std::vector<std::unique_ptr<FakeDeviceClient>> peers;
    std::vector<int> ports;
    for (int i = 0; i < 3; ++i) {
        peers.emplace_back(new FakeDeviceClient());
        ASSERT_TRUE(peers.back()->Connect(port));
        ports.push_back(peers.back()->LocalPort());
        // Every upgrade response from this server is expected to carry exactly this Server header.
        EXPECT_EQ(peers.back()->ServerHeader(), "Boost.Beast/306 websocket-server-async");
    }
    // Each Connect completes before the next begins, so the Connected records are compared by
    // index against the peers in connect order.
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected, 3));
    EXPECT_EQ(endpoint.GetConnectionCount(), 3u);
    const auto connected = log.OfType(VTXTCPMessage::Connected);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(connected[i].address, "127.0.0.1");
        EXPECT_EQ(connected[i].port, peers[i]->LocalPort());
    }

    // A message becomes one record naming its peer.
    ASSERT_TRUE(peers[1]->Send("hello"));
    // Only peer 1 sent anything, so the first Message record must be its message and carry its
    // local port.
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Message));
    EXPECT_EQ(log.OfType(VTXTCPMessage::Message)[0].data, "hello");
    EXPECT_EQ(log.OfType(VTXTCPMessage::Message)[0].port, peers[1]->LocalPort());

    // Ids 0, 1, 2 in order of acceptance, seen as each peer leaves.
    StderrCapture errors;
    for (auto& peer : peers)
        peer->Close();
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Disconnected, 3));
    EXPECT_EQ(endpoint.GetConnectionCount(), 0u);
    const std::string status = errors.Take();
    for (int id = 0; id < 3; ++id)
        EXPECT_NE(status.find("Error occurred on VTXTCP: "), std::string::npos);
    for (int id = 0; id < 3; ++id)
        EXPECT_NE(status.find("ConnectionID: " + std::to_string(id)), std::string::npos) << status;

    // Stopping before Output() puts the shutdown lines into the capture; after Output() they would
    // go to the real stdout.
    endpoint.StopServer();
    const std::string out = Output();
    EXPECT_NE(out.find("Server is running: 127.0.0.1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("new client: 127.0.0.1:" + std::to_string(ports[0]) + "\n"), std::string::npos);
    EXPECT_NE(out.find("Looping through active TCP connections:\n"), std::string::npos);
    EXPECT_NE(out.find("\tactive client: 127.0.0.1:" + std::to_string(ports[0]) + "\n"),
              std::string::npos);
    // These three lines must appear consecutively, which pins the order of the log lines after an
    // accept.
    EXPECT_NE(out.find("Starting async reading\nTotal connections: 3\nWaiting for a new connection\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Process message from: 127.0.0.1\n"), std::string::npos);
}

TEST_F(ServerFixture, TargetedRecordReachesOnlyItsConnection)
{
    FakeDeviceClient first, second;
    ASSERT_TRUE(first.Connect(port));
    ASSERT_TRUE(second.Connect(port));
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected, 2));

    endpoint.Send(To("127.0.0.1", second.LocalPort(), "for the second"));
    // No connection has local port 1, so this record must reach neither peer.
    endpoint.Send(To("127.0.0.1", 1, "for nobody"));
    std::string text;
    ASSERT_TRUE(second.Read(text));
    EXPECT_EQ(text, "for the second");
    // A 200 ms read with nothing arriving shows the first peer got nothing. The second short read
    // shows the stray record did not reach the second peer either.
    EXPECT_FALSE(first.Read(text, 200ms));
    EXPECT_FALSE(second.Read(text, 100ms));
}

TEST_F(ServerFixture, DisconnectClientClosesNormally)
{
    FakeDeviceClient peer, other;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(other.Connect(port));
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected, 2));

    const int peerPort = peer.LocalPort();
    // The peer is chosen by its local port and address, and the call returns 0 on success.
    EXPECT_EQ(endpoint.DisconnectClient(peerPort, "127.0.0.1", 0), 0);
    // 1000 is the WebSocket close code for a normal closure.
    EXPECT_EQ(peer.WaitForClose(), 1000);
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Disconnected));
    EXPECT_EQ(log.OfType(VTXTCPMessage::Disconnected)[0].port, peerPort);
    // Only the peer that was chosen leaves; the other stays counted.
    EXPECT_EQ(endpoint.GetConnectionCount(), 1u);
}

// Peers that close, vanish or never finish the upgrade leave the list; the
// file descriptors they used are given back.
TEST_F(ServerFixture, ChurnLeavesOnlyLiveConnections)
{
    // Standard error is swallowed for the whole test, which produces 1000 departure reports.
    StderrCapture errors;
    FakeDeviceClient stays;
    ASSERT_TRUE(stays.Connect(port));
    // The baseline is taken only after the server counts the staying peer, so its socket is
    // already in the descriptor count.
    ASSERT_TRUE(Eventually([&]() { return endpoint.GetConnectionCount() == 1; }));
    const std::size_t descriptorsBefore = OpenDescriptors();

    // Five rounds of 200 peers make 1000 churned connections. Odd indices call Close and even ones
    // call Drop. Each round's vector is destroyed when the round ends.
    for (int round = 0; round < 5; ++round) {
        std::vector<std::unique_ptr<FakeDeviceClient>> peers;
        for (int i = 0; i < 200; ++i) {
            peers.emplace_back(new FakeDeviceClient());
            ASSERT_TRUE(peers.back()->Connect(port)) << round << "/" << i;
        }
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (i % 2)
                peers[i]->Close();
            else
                peers[i]->Drop();
        }
    }
    EXPECT_TRUE(Eventually([&]() { return endpoint.GetConnectionCount() == 1; })) << endpoint.GetConnectionCount();
    // A TCP peer that never sends the upgrade is dropped after the handshake limit.
    {
        boost::asio::io_context ioc;
        boost::asio::ip::tcp::socket raw(ioc);
        // A bare TCP socket that never sends the upgrade. It is counted while pending (2), and the
        // server must drop it after the 500 ms handshake limit from QuickLimits, while this block
        // still holds the socket open.
        raw.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        ASSERT_TRUE(Eventually([&]() { return endpoint.GetConnectionCount() == 2; }));
        EXPECT_TRUE(Eventually([&]() { return endpoint.GetConnectionCount() == 1; }));
    }
    EXPECT_TRUE(Eventually([&]() { return endpoint.GetConnectionCount() == 1; }));
    // Descriptors must fall back to at most the baseline once every churned peer and the bare
    // socket are released.
    EXPECT_TRUE(Eventually([&]() { return OpenDescriptors() <= descriptorsBefore; }))
        << OpenDescriptors() << " open, " << descriptorsBefore << " before";
    // 1001 is the staying peer plus the 1000 churned ones. The bare socket never upgraded, so it
    // adds no Connected record and, as the next check expects, no Disconnected one.
    EXPECT_EQ(log.OfType(VTXTCPMessage::Connected).size(), 1001u);
    EXPECT_TRUE(Eventually([&]() { return log.OfType(VTXTCPMessage::Disconnected).size() == 1000u; }));

    // The one that stayed is still served.
    endpoint.Send(To("127.0.0.1", stays.LocalPort(), "still here"));
    std::string text;
    ASSERT_TRUE(stays.Read(text));
    EXPECT_EQ(text, "still here");
}

// A peer that upgrades but never reads must eventually be disconnected while the server keeps
// writing to it.
TEST_F(ServerFixture, PeerThatStopsReadingLosesItsConnection)
{
    StderrCapture errors;
    // Upgrades and then reads nothing more.
    FakeDeviceClient peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));
    // Records of 16 KiB fill the unread buffers quickly.
    const std::string record(16 * 1024, 'z');
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Sending stops once a Disconnected record appears; the 10 s deadline bounds the loop if none
    // does.
    while (log.OfType(VTXTCPMessage::Disconnected).empty() && std::chrono::steady_clock::now() < deadline)
        endpoint.Send(To("127.0.0.1", peer.LocalPort(), record));
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Disconnected, 1, 10s));
    EXPECT_EQ(endpoint.GetConnectionCount(), 0u);
}

TEST(VTXNetworkServer, BusyPortAndBindAddress)
{
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor taken(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    CVTXNetwork endpoint;
    endpoint.SetPort(taken.local_endpoint().port());
    const auto start = std::chrono::steady_clock::now();
    // A failed bind returns 1 and must do so within 2 s, leaving the server not running.
    EXPECT_EQ(endpoint.StartServer(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(endpoint.IsServerRunning());

    // The configured address is the one listened on.
    CVTXNetwork local;
    // No address is set here, so this uses the endpoint's default bind address.
    local.SetPort(0);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(local.StartServer(), 0);
    ::testing::internal::GetCapturedStdout();
    boost::asio::ip::tcp::socket probe(ioc);
    boost::system::error_code ec;
    probe.connect({boost::asio::ip::make_address("127.0.0.2"), local.GetPort()}, ec);
    EXPECT_TRUE(ec) << "reached through another loopback address";
    local.StopServer();
}

// Two endpoints in one process, a server and its client: each sees its own events only.
TEST(VTXNetworkServer, TwoEndpointsKeepTheirEventsApart)
{
    RecordLog serverLog, clientLog;
    CVTXNetwork server, client;
    server.SetLimits(QuickLimits());
    client.SetLimits(QuickLimits());
    server.SetEventCallback(serverLog.Callback());
    client.SetEventCallback(clientLog.Callback());
    server.SetPort(0);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(server.StartServer(), 0);
    client.SetPort(server.GetPort());
    client.StartClient();
    ASSERT_TRUE(clientLog.WaitFor(VTXTCPMessage::Connected));
    ASSERT_TRUE(serverLog.WaitFor(VTXTCPMessage::Connected));

    VTXTCPMessage hello;
    hello.data = "from the client";
    client.Send(hello);
    ASSERT_TRUE(serverLog.WaitFor(VTXTCPMessage::Message));
    // The server names the client by the address and port from its Connected record.
    const VTXTCPMessage peer = serverLog.OfType(VTXTCPMessage::Connected)[0];
    server.Send(To(peer.address, peer.port, "from the server"));
    ASSERT_TRUE(clientLog.WaitFor(VTXTCPMessage::Message));
    EXPECT_EQ(clientLog.OfType(VTXTCPMessage::Message)[0].data, "from the server");
    EXPECT_EQ(serverLog.OfType(VTXTCPMessage::Message)[0].data, "from the client");

    // Stopping the client should give the server a Disconnected record and give the client one
    // ClientStopped record and no Disconnected.
    client.StopClient();
    ASSERT_TRUE(serverLog.WaitFor(VTXTCPMessage::Disconnected));
    server.StopServer();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(clientLog.OfType(VTXTCPMessage::Disconnected).empty());
    EXPECT_TRUE(serverLog.OfType(VTXTCPMessage::ClientStopped).empty());
    EXPECT_EQ(clientLog.OfType(VTXTCPMessage::ClientStopped).size(), 1u);
}

// A peer the accept filter refuses gets no record and uses up no id; the hook
// sees every peer taken.
TEST(VTXNetworkServer, AcceptFilterAndConnectionHook)
{
    RecordLog log;
    CVTXNetwork endpoint;
    endpoint.SetLimits(QuickLimits());
    endpoint.SetEventCallback(log.Callback());
    std::atomic<int> offered{0}, hooked{0};
    // The filter returns 0 for the first offer and 1 after. Because the first peer is refused and
    // the second taken, 0 refuses and nonzero accepts.
    endpoint.SetAcceptFilter([&](std::string* address, std::string*) {
        EXPECT_EQ(*address, "127.0.0.1");
        return offered++ == 0 ? 0 : 1;
    });
    endpoint.SetConnectionHook([&](std::string*) { ++hooked; });
    endpoint.SetPort(0);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(endpoint.StartServer(), 0);

    FakeDeviceClient refused, taken;
    // The refused peer's Connect is bounded at 2000 ms and must fail.
    EXPECT_FALSE(refused.Connect(endpoint.GetPort(), 2000ms));
    ASSERT_TRUE(taken.Connect(endpoint.GetPort()));
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Connected));
    EXPECT_EQ(log.OfType(VTXTCPMessage::Connected).size(), 1u);
    EXPECT_EQ(hooked.load(), 1);
    EXPECT_EQ(endpoint.GetConnectionCount(), 1u);

    StderrCapture errors;
    taken.Close();
    ASSERT_TRUE(log.WaitFor(VTXTCPMessage::Disconnected));
    endpoint.StopServer();
    ::testing::internal::GetCapturedStdout();
    // The accepted peer got id 0, so the refused one used up no id.
    EXPECT_NE(errors.Take().find("ConnectionID: 0"), std::string::npos);
}
