/*
 * Tests starting and stopping a real JACK server through CVTXJackServerControl, then loading the
 * "JackRouter" ASIO driver in a FakeAsioHost against that server. Each test makes a unique server
 * name and installs it for the driver, and the fixture saves and restores the driver registry
 * entries around every test. RunJackRouter is the shared path: load at start, check the format and
 * the ports on the server, start, wait for periods, stop, and check that no period follows. The
 * cases are an own server replaced on a second start, a server already running that is used and
 * left running, and a start command that never brings up a server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "FakeAsioHost.h"
#include "JackRouterDriver.h"
#include "JackTestServer.h"
#include "WaitUntil.h"
#include "AudioIO/VTXJackServerControl.h"

using namespace Veltrix;

namespace {

using Journal = std::vector<std::string>;

// The test's JACK servers go by a name of their own, given to jackd and to
// "JackRouter".
class JackLifecycle : public testing::Test {
protected:
    // Saves the registry entries before UseServerName changes them, so TearDown can put them back
    // and the installed driver does not carry over into later tests.
    void SetUp() override { m_saved = CVTXAsioDriverRegistry::Entries(); }
    void TearDown() override { CVTXAsioDriverRegistry::SetEntries(m_saved); }
    void UseServerName(const std::string& name) { InstallJackRouterDriver(name); }

    static std::vector<std::string> DummyServer(const std::string& name)
    {
        // A dummy backend at 48000 Hz with 512-frame periods and no realtime; RunJackRouter later
        // expects exactly these figures as the host's sampleRate and bufferSize.
        return {"jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "512"};
    }

    // Loads "JackRouter" as at start, runs it briefly and stops it.
    static void RunJackRouter(const std::string& server)
    {
        FakeAsioHost host;
        host.driverName = "JackRouter";
        host.UpdateDriverList(false);
        EXPECT_EQ(host.driverNames, (std::vector<std::string>{"JackRouter", "Dummy"}));
        FakeClock clock;
        host.LoadDriverAtStart(clock);
        // A successful load shows a single 4000 ms wait on the fake clock; when no server answers,
        // the third test instead sees ten 200 ms retries.
        EXPECT_EQ(clock.waits, (std::vector<int>{4000}));
        // A last journal entry of "param 5 = 1" marks a successful load, while the failing load in
        // the third test ends with "param 5 = 0".
        ASSERT_EQ(host.journal.back(), "param 5 = 1");
        ASSERT_TRUE(host.IsLoaded());
        EXPECT_TRUE(host.IsJackRouterMode());
        EXPECT_EQ(host.sampleRate, 48000.0);
        EXPECT_EQ(host.bufferSize, 512);
        EXPECT_EQ(host.sampleFormat, "32 bit float LSB");
        EXPECT_EQ(host.supportedRates, (std::vector<VTXLong>{48000}));
        // ASSERT rather than EXPECT, because the next lines index inputs[0] and outputs[7].
        ASSERT_EQ(host.inputs.size(), 8u);
        ASSERT_EQ(host.outputs.size(), 8u);
        EXPECT_EQ(host.inputs[0], "in_1");
        EXPECT_EQ(host.outputs[7], "out_8");

        // Each port is searched with a trailing newline, so in_1 cannot match a longer name that
        // only starts with it.
        const std::string ports = JackPortList(server);
        for (int i = 1; i <= 8; ++i) {
            EXPECT_NE(ports.find("Notavi KALX:in_" + std::to_string(i) + "\n"), std::string::npos) << ports;
            EXPECT_NE(ports.find("Notavi KALX:out_" + std::to_string(i) + "\n"), std::string::npos) << ports;
        }

        // Empties the journal so the next check sees only what StartDriver logs.
        host.TakeJournal();
        ASSERT_EQ(host.StartDriver(), 0);
        EXPECT_EQ(host.TakeJournal(),
                  (Journal{"timer off", "Running=0", "timer on", "Running=1", "config 256", "param 0 = 1"}));
        // More than three periods show that the server is really driving the host's callback.
        EXPECT_TRUE(kalxtest::WaitUntil([&] { return host.periods.load() > 3; }));
        ASSERT_EQ(host.StopDriver(), 0);
        EXPECT_EQ(host.TakeJournal(), (Journal{"timer off", "Running=0", "config 256", "param 0 = 0"}));
        // The count is read after the stop and again 50 ms later; equal counts mean no callback
        // ran after StopDriver.
        const int after = host.periods.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(host.periods.load(), after);
    }

private:
    std::vector<CVTXAsioDriverRegistry::Entry> m_saved;
};

TEST_F(JackLifecycle, TheEngineStartsItsServerAndStopsItByItsId)
{
    const std::string name = UniqueJackServerName("engine");
    UseServerName(name);
    auto layer = std::make_unique<CVTXJackProcessLayer>(DummyServer(name), name);
    CVTXJackProcessLayer* started = layer.get();
    CVTXJackServerControl control(std::move(layer), std::make_shared<CVTXSystemClock>());

    ASSERT_TRUE(control.StartJackServer());
    // Read through the raw pointer kept before the layer was moved into control, which still owns
    // it.
    const pid_t first = started->ServerPid();
    EXPECT_TRUE(ProcessAlive(first));
    // Started again: the own server is stopped first and replaced.
    ASSERT_TRUE(control.StartJackServer());
    const pid_t second = started->ServerPid();
    EXPECT_NE(second, first);
    EXPECT_FALSE(ProcessAlive(first));
    EXPECT_TRUE(ProcessAlive(second));

    RunJackRouter(name);
    // The host is gone, and with it the driver's ports.
    EXPECT_EQ(JackPortList(name).find("Notavi KALX"), std::string::npos);

    // After the kill the layer's pid is reset to 0, and nothing answers under the name any more.
    EXPECT_TRUE(control.KillJackServer());
    EXPECT_FALSE(ProcessAlive(second));
    EXPECT_EQ(started->ServerPid(), 0);
    EXPECT_FALSE(VTXJackServerAnswers(name));
}

TEST_F(JackLifecycle, AServerStartedBeforeIsUsedAndKeepsRunning)
{
    // This server is started outside the control, so the control finds it running and treats it as
    // not its own.
    JackTestServer foreign(UniqueJackServerName("foreign"));
    ASSERT_TRUE(foreign.Start());
    UseServerName(foreign.Name());
    {
        auto layer = std::make_unique<CVTXJackProcessLayer>(DummyServer(foreign.Name()), foreign.Name());
        CVTXJackProcessLayer* own = layer.get();
        CVTXJackServerControl control(std::move(layer), std::make_shared<CVTXSystemClock>());
        EXPECT_TRUE(control.StartJackServer());
        EXPECT_EQ(own->ServerPid(), 0);  // nothing of its own was started

        RunJackRouter(foreign.Name());
        EXPECT_TRUE(control.KillJackServer());
    }
    EXPECT_TRUE(ProcessAlive(foreign.Pid()));
    EXPECT_TRUE(VTXJackServerAnswers(foreign.Name()));
}

TEST_F(JackLifecycle, AServerThatNeverComesUpEndsWithoutHanging)
{
    const std::string name = UniqueJackServerName("never");
    UseServerName(name);
    const auto begin = std::chrono::steady_clock::now();

    // A start command that runs but never brings up a server.
    auto layer = std::make_unique<CVTXJackProcessLayer>(std::vector<std::string>{"sleep", "30"}, name);
    CVTXJackProcessLayer* own = layer.get();
    auto clock = std::make_shared<FakeClock>();
    CVTXJackServerControl control(std::move(layer), clock);
    EXPECT_FALSE(control.StartJackServer());
    // A start command whose process lives is waited for up to 20 s after the start, no longer.
    int waited = 0;
    // The waits go to a fake clock, so their sum measures the timeout without sleeping; 20000 to
    // 25000 ms shows the wait is capped.
    for (int ms : clock->waits)
        waited += ms;
    EXPECT_GE(waited, 20000);
    EXPECT_LT(waited, 25000);
    const pid_t child = own->ServerPid();
    // Giving up does not end the start command's process; only KillJackServer below does.
    EXPECT_TRUE(ProcessAlive(child));

    {
        FakeAsioHost host;
        host.driverName = "JackRouter";
        host.UpdateDriverList(false);
        FakeClock retries;
        host.LoadDriverAtStart(retries);
        EXPECT_EQ(retries.waits, std::vector<int>(10, 200));
        // On failure the host reports an "Unable to init" name, but driverName keeps "JackRouter".
        EXPECT_EQ(host.CurrentDriverName(), "Unable to init JackRouter");
        EXPECT_EQ(host.driverName, "JackRouter");
        EXPECT_EQ(host.journal.back(), "param 5 = 0");
        EXPECT_FALSE(host.IsLoaded());
        EXPECT_EQ(host.StartDriver(), kAsioDriverNotReady);
    }

    control.KillJackServer();
    EXPECT_FALSE(ProcessAlive(child));
    // All long waits went to fake clocks, so the real elapsed time stays under the 20 s the start
    // would otherwise take.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
}

}  // namespace
