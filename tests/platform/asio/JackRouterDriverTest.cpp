/*
 * Tests the JACK routing driver against real JACK servers running a dummy backend under unique
 * names. The cases cover failing fast without a server, reporting the server's rate and period,
 * one port per channel, periods delivered through the host callbacks, a reset request when the
 * server goes away, and ending a stopped server so a held call returns. Fixture tests get a fresh
 * server from SetUp; TestHost receives the callbacks, and the test thread waits on its atomic
 * counters.
 */
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "HostCallbacks.h"
#include "JackRouterDriver.h"
#include "JackTestServer.h"
#include "WaitUntil.h"

using namespace Veltrix;

namespace {

// Two inputs and two outputs on the named server; the held-call test copies and extends these
// settings.
CVTXJackRouterDriver::Settings On(const std::string& server)
{
    CVTXJackRouterDriver::Settings s;
    s.serverName = server;
    s.inputs = 2;
    s.outputs = 2;
    return s;
}

TEST(JackRouterDriver, WithoutAServerInitFailsAtOnce)
{
    const std::string name = UniqueJackServerName("none");
    // Timed so that init with no server must fail within five seconds instead of waiting for one.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(VTXJackServerAnswers(name));
    CVTXJackRouterDriver d(On(name));
    EXPECT_FALSE(d.init(nullptr));
    char text[124];
    d.getErrorMessage(text);
    EXPECT_STREQ(text, "JACK server not running");
    long a = 0, b = 0, c = 0, g = 0;
    // After a failed init, calls that need the server answer not-present.
    EXPECT_EQ(d.getBufferSize(&a, &b, &c, &g), ASE_NotPresent);
    EXPECT_EQ(d.start(), ASE_NotPresent);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

class JackRouterOnServer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << "jackd -d dummy did not come up";
    }
    JackTestServer m_server{UniqueJackServerName("router")};
};

TEST_F(JackRouterOnServer, ReportsTheServersRateAndPeriod)
{
    EXPECT_TRUE(VTXJackServerAnswers(m_server.Name()));
    CVTXJackRouterDriver d(On(m_server.Name()));
    ASSERT_TRUE(d.init(nullptr));
    long in = 0, out = 0, mn = 0, mx = 0, pref = 0, gran = -1;
    d.getChannels(&in, &out);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 2);
    ASSERT_EQ(d.getBufferSize(&mn, &mx, &pref, &gran), ASE_OK);
    // Buffer size follows the server's period: minimum, maximum and preferred all equal 512, with
    // granularity reported as 0.
    EXPECT_EQ(mn, 512);
    EXPECT_EQ(mx, 512);
    EXPECT_EQ(pref, 512);
    EXPECT_EQ(gran, 0);
    ASIOSampleRate rate = 0;
    ASSERT_EQ(d.getSampleRate(&rate), ASE_OK);
    EXPECT_EQ(rate, 48000.0);
    // Only the server's own rate is accepted, and setting it is answered with success; another
    // rate answers no clock.
    EXPECT_EQ(d.canSampleRate(48000.0), ASE_OK);
    EXPECT_EQ(d.canSampleRate(44100.0), ASE_NoClock);
    EXPECT_EQ(d.setSampleRate(44100.0), ASE_NoClock);
    EXPECT_EQ(d.setSampleRate(48000.0), ASE_OK);
}

TEST_F(JackRouterOnServer, PortsNamedAfterTheChannelsCarryAudio)
{
    TestHost host;
    CVTXJackRouterDriver d(On(m_server.Name()));
    ASSERT_TRUE(d.init(nullptr));
    auto infos = AllChannels(2, 2);
    // Buffers must match the server's period: 256 is refused, 512 accepted.
    EXPECT_EQ(d.createBuffers(infos.data(), 4, 256, &host.callbacks), ASE_InvalidMode);
    ASSERT_EQ(d.createBuffers(infos.data(), 4, 512, &host.callbacks), ASE_OK);

    const std::string ports = JackPortList(m_server.Name());
    for (const char* p : {"Notavi KALX:in_1", "Notavi KALX:in_2", "Notavi KALX:out_1", "Notavi KALX:out_2"})
        EXPECT_NE(ports.find(p), std::string::npos) << p << " in\n" << ports;
    EXPECT_EQ(d.PortName(true, 0), "Notavi KALX:in_1");

    ASIOChannelInfo info;
    info.isInput = ASIOFalse;
    info.channel = 1;
    ASSERT_EQ(d.getChannelInfo(&info), ASE_OK);
    // Channel info names the port without the client prefix; output channel 1 is the second output
    // port.
    EXPECT_STREQ(info.name, "out_2");
    EXPECT_EQ(info.type, ASIOSTFloat32LSB);
    EXPECT_TRUE(info.isActive);

    // The host writes 0.25 on output 1 and reads input 1; a loop cable joins them.
    std::atomic<float> heard{0.0f};
    std::atomic<int> stopInside{ASE_OK};
    // Runs on the callback thread each period; periods counts finished periods, so the stop is
    // tried during the fourth period.
    host.inPeriod = [&](long index) {
        heard = static_cast<float*>(infos[0].buffers[index])[0];
        auto* out = static_cast<float*>(infos[2].buffers[index]);
        for (int i = 0; i < 512; ++i)
            out[i] = 0.25f;
        if (host.periods.load() == 3)
            stopInside = static_cast<int>(d.stop());
    };
    ASSERT_EQ(d.start(), ASE_OK);
    ASSERT_TRUE(kalxtest::WaitUntil([&] { return host.periods.load() > 5; }));
    // Stop from inside a period is refused with invalid mode, and the stream keeps going past five
    // periods.
    EXPECT_EQ(stopInside.load(), ASE_InvalidMode);

    // Started with the physical ports connected in order.
    const std::string connections = JackPortList(m_server.Name(), true);
    // In the connection listing each port is followed by its connections on indented lines:
    // capture 1 feeds input 1 and output 2 feeds playback 2.
    EXPECT_NE(connections.find("system:capture_1\n   Notavi KALX:in_1"), std::string::npos) << connections;
    EXPECT_NE(connections.find("Notavi KALX:out_2\n   system:playback_2"), std::string::npos) << connections;

    jack_status_t status{};
    // Opened with JackNoStartServer so it joins the test server by name and never starts one.
    jack_client_t* cable = jack_client_open("loop", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                            &status, m_server.Name().c_str());
    ASSERT_NE(cable, nullptr);
    ASSERT_EQ(jack_connect(cable, "Notavi KALX:out_1", "Notavi KALX:in_1"), 0);
    EXPECT_TRUE(kalxtest::WaitUntil([&] { return heard.load() == 0.25f; }));
    jack_client_close(cable);

    long inLatency = 0, outLatency = 0;
    EXPECT_EQ(d.getLatencies(&inLatency, &outLatency), ASE_OK);
    EXPECT_GE(inLatency, 512);
    EXPECT_GE(outLatency, 512);

    ASSERT_EQ(d.stop(), ASE_OK);
    const int after = host.periods.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // No period arrives after stop returns: the count is unchanged 50 ms later.
    EXPECT_EQ(host.periods.load(), after);

    ASSERT_EQ(d.disposeBuffers(), ASE_OK);
    // Disposing the buffers removes the driver's ports from the server.
    EXPECT_EQ(JackPortList(m_server.Name()).find("Notavi KALX"), std::string::npos);
}

TEST_F(JackRouterOnServer, AServerThatGoesAwayAsksTheHostForAReset)
{
    TestHost host;
    {
        CVTXJackRouterDriver d(On(m_server.Name()));
        ASSERT_TRUE(d.init(nullptr));
        auto infos = AllChannels(2, 2);
        ASSERT_EQ(d.createBuffers(infos.data(), 4, 512, &host.callbacks), ASE_OK);
        ASSERT_EQ(d.start(), ASE_OK);
        ASSERT_TRUE(kalxtest::WaitUntil([&] { return host.periods.load() > 2; }));
        // With the server gone, the driver asks the host for a reset through the message callback;
        // stop still succeeds and a new start answers not-present.
        m_server.Stop();
        EXPECT_TRUE(kalxtest::WaitUntil([&] { return host.resetRequests.load() >= 1; }));
        EXPECT_EQ(d.stop(), ASE_OK);
        EXPECT_EQ(d.start(), ASE_NotPresent);
    }  // closing the client of a server that is gone does not hang
}

// A stopped server holds every call that talks to it. Each call is watched:
// held for a second, the server is asked as a new client would ask it, and one
// that answers nobody is ended through the settings' hook, so the call
// returns. A server that answers is never ended.
TEST_F(JackRouterOnServer, ACallHeldByAStoppedServerEndsItAndReturns)
{
    // Each case makes one call that a frozen server would hold, either with the driver running or
    // already stopped.
    struct Case {
        const char* what;
        bool stoppedFirst;  // the driver is stopped before the server is
        std::function<void(CVTXJackRouterDriver&, const CVTXJackRouterDriver::Settings&)> call;
    };
    const std::vector<Case> cases = {
        {"stop", false, [](CVTXJackRouterDriver& d, const CVTXJackRouterDriver::Settings&) { EXPECT_EQ(d.stop(), ASE_OK); }},
        {"a new client", true,
         [](CVTXJackRouterDriver&, const CVTXJackRouterDriver::Settings& settings) {
             CVTXJackRouterDriver other(settings);
             EXPECT_FALSE(other.init(nullptr));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JackTestServer server(UniqueJackServerName("held"));
        ASSERT_TRUE(server.Start());
        std::atomic<int> ended{0};
        CVTXJackRouterDriver::Settings settings = On(server.Name());
        // The hook counts its calls and kills the server, returning whether the kill succeeded.
        settings.endSilentServer = [&] {
            ++ended;
            return kill(server.Pid(), SIGKILL) == 0;
        };
        TestHost host;
        CVTXJackRouterDriver d(settings);
        ASSERT_TRUE(d.init(nullptr));
        auto infos = AllChannels(2, 2);
        ASSERT_EQ(d.createBuffers(infos.data(), 4, 512, &host.callbacks), ASE_OK);
        ASSERT_EQ(d.start(), ASE_OK);
        ASSERT_TRUE(kalxtest::WaitUntil([&] { return host.periods.load() > 2; }));
        if (c.stoppedFirst)
            ASSERT_EQ(d.stop(), ASE_OK);
        // Calls to a server that answers are left alone.
        EXPECT_EQ(ended.load(), 0);

        // SIGSTOP freezes the server process without ending it, so calls to it are held rather
        // than refused.
        ASSERT_EQ(kill(server.Pid(), SIGSTOP), 0);
        c.call(d, settings);
        // The call returned, and the hook ran exactly once.
        EXPECT_EQ(ended.load(), 1);
        // A killed server stays listed until one of its name comes and goes.
        server.Stop();
        EXPECT_TRUE(server.Start());
    }  // closing the client of the ended server does not hang either
}

TEST_F(JackRouterOnServer, TheQuestionIsCutShortWhenAskedTo)
{
    ASSERT_EQ(kill(m_server.Pid(), SIGSTOP), 0);
    std::atomic<bool> cancel{true};
    const auto start = std::chrono::steady_clock::now();
    // With the cancel flag already set, the check returns false long before its timeout; after
    // SIGCONT and clearing the flag, the same server answers.
    EXPECT_FALSE(VTXJackServerAnswers(m_server.Name(), 60000, &cancel));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    kill(m_server.Pid(), SIGCONT);
    cancel = false;
    EXPECT_TRUE(VTXJackServerAnswers(m_server.Name(), 60000, &cancel));
}

}  // namespace
