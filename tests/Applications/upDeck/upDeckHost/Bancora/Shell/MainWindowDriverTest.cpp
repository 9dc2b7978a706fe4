// The main window's audio driver control with a recorded scheduler and a fake
// JACK process layer: what is sent when, and the stream indicator.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include <boost/make_shared.hpp>

#include "GuiFixtures.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXPrefsDlg.h"
#include "AudioIO/VTXJackServerControl.h"
#include "JackTestServer.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Counts the server starts; a dead one (a start command that starts nothing)
// never answers.
class FakeLayer : public IVTXJackProcessLayer {
public:
    explicit FakeLayer(int* starts, bool dead = false) : m_starts(starts), m_dead(dead) {}
    bool ForeignServerRunning() override { return false; }
    bool StartServer() override
    {
        ++*m_starts;
        return true;
    }
    bool ServerRunning() override { return !m_dead && *m_starts > 0; }
    bool RaisePriority() override { return !m_dead; }
    void StopServer() override {}

private:
    int* m_starts;
    bool m_dead;
};

// A layer holding a server process of its own, alive or ended, started a while ago.
class HeldLayer : public FakeLayer {
public:
    HeldLayer(int* starts, bool alive, int startedMsAgo)
        : FakeLayer(starts), m_alive(alive),
          m_startedAt(std::chrono::steady_clock::now() - std::chrono::milliseconds(startedMsAgo))
    {
    }
    bool HoldsServerProcess() override { return true; }
    bool ServerProcessAlive() override { return m_alive; }
    std::chrono::steady_clock::time_point ServerStartedAt() override { return m_startedAt; }

private:
    bool m_alive;
    std::chrono::steady_clock::time_point m_startedAt;
};

// A server process of the program's own that a take's end may end.
class EndableLayer : public FakeLayer {
public:
    explicit EndableLayer(int* starts) : FakeLayer(starts) {}
    bool HoldsServerProcess() override { return true; }
    bool ServerProcessAlive() override { return ends == 0; }
    // Just started: a restart gives it the answer time before replacing it.
    std::chrono::steady_clock::time_point ServerStartedAt() override { return m_startedAt; }
    bool EndSilentServer() override
    {
        ++ends;
        return true;
    }
    void RefuseStarts() override { refused = true; }
    std::atomic<int> ends{0};
    std::atomic<bool> refused{false};

private:
    std::chrono::steady_clock::time_point m_startedAt = std::chrono::steady_clock::now();
};

class NoWaitClock : public IVTXClock {
public:
    void Sleep(int) override {}
};

// The worker's answers come back through watchers the window holds until they have landed.
bool AnswersLanded(const CVTXBancoraMainWnd& window)
{
    return window.findChildren<QFutureWatcherBase*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

struct DriverWindow {
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    CVTXBancoraMainWnd window{nullptr, Qt::WindowFlags(), gui.Controller(), kWholeConfigAddress, kGUIConnection,
                              QStringLiteral("/opt/kalx/NotaviKALX")};
    std::vector<std::pair<int, std::function<void()>>> calls;
    bool serverRunning = true;
    int serverStarts = 0;

    DriverWindow()
    {
        app->setDefaults();
        engine.config = app;
        window.SetDriverScheduler([this](int ms, std::function<void()> call) { calls.emplace_back(ms, call); });
        window.SetJackServerProbe([this] { return serverRunning; });
        window.SetJackServerControl(std::make_shared<CVTXJackServerControl>(std::make_unique<FakeLayer>(&serverStarts),
                                                                            std::make_shared<NoWaitClock>()));
    }
    void SetDriver(const std::string& name, bool running)
    {
        app->Preferences().ASIOHost().currentDriverName = name;
        app->Preferences().ASIOHost().running = running;
    }
    // The window built and configured as at a start (the machine kept awake
    // by nothing): 0 when both steps succeed.
    int Start()
    {
        CVTXBancoraStateCfg state;
        state.setDefaults();
        state.keepPCAwake = false;
        StoreBancoraState(state, app->Preferences().ApplicationState());
        const int setup = window.SetupModules(app);
        return setup != 0 ? setup : window.ApplyConfig(app);
    }
    // Started on the JACK router with its driver stopped: the audio page whose
    // stream check looks for the server; null when the start failed.
    CVTXAudioPrefsDlg* StartWithJackCheck()
    {
        SetDriver("JackRouter", false);
        if (Start() != 0)
            return nullptr;
        CVTXAudioPrefsDlg* page = window.GetPreferencesDialog()->audioPage;
        if (!page)
            return nullptr;
        auto driver = boost::make_shared<CVTXASIOCfg>();
        driver->setDefaults();
        driver->currentDriverName = "JackRouter";
        page->ApplyConfig(driver);
        return page;
    }
    // A restart as the timer runs it: the server is looked after on the
    // worker, the driver's calls are scheduled once that is done.
    void Restart()
    {
        const std::size_t before = calls.size();
        window.RestartASIODriverIfJack();
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls.size() > before; }, 10000)) << "the restart did not finish";
    }
    std::vector<int> Delays() const
    {
        std::vector<int> out;
        for (const auto& c : calls)
            out.push_back(c.first);
        return out;
    }
    // Runs the scheduled calls in time order; the driver events they sent.
    std::vector<std::string> RunAll()
    {
        auto pending = calls;
        calls.clear();
        std::stable_sort(pending.begin(), pending.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        engine.Clear();
        for (auto& c : pending)
            c.second();
        std::vector<std::string> events;
        for (const auto& m : engine.Messages())
            if (m.eventType == EventType::AudioInterfaceEvent) {
                EXPECT_EQ(m.address, kASIOHostAddress);
                EXPECT_EQ(m.sender, "Main Window");
                EXPECT_EQ(m.connection, kGUIConnection);
                events.push_back(m.eventID);
            }
        return events;
    }
};

}  // namespace

TEST(MainWindowDriver, RestartSequenceByDriverNameAndState)
{
    struct Case {
        const char* driver;
        bool running;
        bool session;
        std::vector<int> delays;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"JackRouter", true, false, {10, 1000, 5000, 8010}, {"DriverStop", "DriverReset", "DriverStart"}},
        {"JackRouter", false, true, {10, 1000, 5000, 8010}, {"DriverStop", "DriverReset", "DriverStart"}},
        {"JackRouter", false, false, {10, 1000, 3010}, {"DriverStop", "DriverReset"}},
        {"jackrouter", true, true, {2000}, {}},
    };
    for (const Case& c : cases) {
        DriverWindow d;
        d.SetDriver(c.driver, c.running);
        d.window.SetSessionOpened(c.session);
        d.window.RestartASIODriverIfJack();
        EXPECT_TRUE(d.window.IsJackRestartGuarded());
        // Before the restart has acted, a second call is the loss it mends.
        d.window.RestartASIODriverIfJack();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.calls.empty(); }, 10000));
        // The server answers: its stream is given time to come back first.
        EXPECT_EQ(d.Delays(), std::vector<int>{4000});
        EXPECT_TRUE(d.RunAll().empty());
        EXPECT_EQ(d.Delays(), c.delays) << c.driver << c.running << c.session;
        EXPECT_EQ(d.RunAll(), c.events) << c.driver << c.running << c.session;
        EXPECT_FALSE(d.window.IsJackRestartGuarded());
        EXPECT_TRUE(d.calls.empty()) << c.driver << c.running << c.session;
        EXPECT_EQ(d.serverStarts, 0);
    }
}

// The scheduled calls on a clock of their own, each at its time, and the
// driver events they send, with their times. A loss's alert is left out: it
// would wait for a person.
struct Timeline {
    DriverWindow& d;
    int now = 0;
    std::multimap<int, std::function<void()>> due;
    std::vector<std::pair<int, std::string>> events;

    void Take()
    {
        // A restart's server step lands on the GUI thread before its calls are scheduled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return AnswersLanded(d.window); }, 10000));
        for (auto& c : d.calls)
            if (c.first != 100)
                due.emplace(now + c.first, c.second);
        d.calls.clear();
        for (const auto& m : d.engine.Messages())
            if (m.eventType == EventType::AudioInterfaceEvent)
                events.emplace_back(now, m.eventID);
        d.engine.Clear();
    }
    void RunUntil(int until)
    {
        Take();
        while (!due.empty() && due.begin()->first <= until) {
            now = due.begin()->first;
            auto call = due.begin()->second;
            due.erase(due.begin());
            call();
            Take();
        }
        now = until;
    }
};

// A restart runs on the JACK router with a session open: the driver stopped
// at 10 ms, reset at 1 s, started at 5 s, the guard over at 8.01 s. Stream
// reports come meanwhile. Once the stream is reported good, nothing decided
// before stops it again; a loss reported while the restart has the driver
// stopped is the loss it mends; a loss after its start, or after the stream
// came back, is restarted.
TEST(MainWindowDriver, AStreamThatIsBackIsNotTornDownAgain)
{
    using Events = std::vector<std::pair<int, std::string>>;
    const Events restart = {{10, "DriverStop"}, {1000, "DriverReset"}, {5000, "DriverStart"}};
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> reports;  // time, good
        Events events;
        bool guardedAt9s;
    };
    const std::vector<Case> cases = {
        {"back before the stop: nothing is stopped; a later loss restarts", {{5, true}, {3000, false}},
         {{5030, "DriverStop"}, {6020, "DriverReset"}, {10020, "DriverStart"}}, true},
        {"back after the stop: the restart goes on to its start", {{500, true}}, restart, false},
        {"lost while stopped, its call after the start, never back", {{3000, false}}, restart, false},
        {"lost after the start", {{5500, false}},
         {{10, "DriverStop"}, {1000, "DriverReset"}, {5000, "DriverStart"}, {8040, "DriverStop"},
          {9030, "DriverReset"}, {13030, "DriverStart"}},
         true},
        {"lost after the start, back before its call", {{5500, false}, {6000, true}}, restart, false},
        {"lost, back, lost again after the restart", {{5500, false}, {6000, true}, {9000, false}},
         {{10, "DriverStop"}, {1000, "DriverReset"}, {5000, "DriverStart"}, {11030, "DriverStop"},
          {12020, "DriverReset"}, {16020, "DriverStart"}},
         false},
    };
    for (const Case& c : cases) {
        DriverWindow d;
        // A server that does not answer is replaced: the driver's steps follow at once.
        d.serverRunning = false;
        d.SetDriver("JackRouter", false);
        d.window.SetSessionOpened(true);
        d.Restart();
        Timeline line{d};
        for (const auto& [at, good] : c.reports) {
            line.RunUntil(at);
            d.window.OnSomethingWithJack(good, 1);
        }
        line.RunUntil(9000);
        const bool guarded = d.window.IsJackRestartGuarded();
        line.RunUntil(60000);
        EXPECT_EQ(line.events, c.events) << c.what;
        EXPECT_EQ(guarded, c.guardedAt9s) << c.what;
        EXPECT_FALSE(d.window.IsJackRestartGuarded()) << c.what;
    }
}

// A restart that finds the server answering, at once or after a silence
// (stopped, then continued), keeps it and its clients: it waits for the
// stream's good report before it touches the driver, and leaves it when the
// report comes.
TEST(MainWindowDriver, AServerThatAnswersIsGivenTimeForTheStreamToComeBack)
{
    for (const bool silentFirst : {false, true})
    for (const bool back : {true, false}) {
        SCOPED_TRACE(silentFirst ? "answers after a silence" : "answers at once");
        DriverWindow d;
        d.SetDriver("JackRouter", true);
        d.window.SetJackServerControl(std::make_shared<CVTXJackServerControl>(
            std::make_shared<HeldLayer>(&d.serverStarts, true, 0), std::make_shared<NoWaitClock>()));
        std::atomic<int> asked{0};
        d.window.SetJackServerProbe([&] { return ++asked > (silentFirst ? 1 : 0); });
        d.Restart();
        EXPECT_EQ(d.Delays(), std::vector<int>{4000}) << back;
        Timeline line{d};
        if (back) {
            line.RunUntil(1500);
            d.window.OnSomethingWithJack(true, 0);
            EXPECT_FALSE(d.window.IsJackRestartGuarded()) << "the restart is over once the stream is back";
        }
        line.RunUntil(60000);
        const std::vector<std::pair<int, std::string>> expected = {
            {4010, "DriverStop"}, {5000, "DriverReset"}, {9000, "DriverStart"}};
        EXPECT_EQ(line.events, back ? decltype(expected){} : expected) << back;
        EXPECT_FALSE(d.window.IsJackRestartGuarded());
        EXPECT_EQ(d.serverStarts, 0) << "the server was replaced";
    }
}

// The server's own process alive but silent (stopped): the window's thread
// goes on while the restart waits out the answer time since the server was
// last heard of, then the server is replaced before the driver is touched.
TEST(MainWindowDriver, AHungServerIsReplacedAfterTheAnswerTimeWithoutHoldingTheWindow)
{
    DriverWindow d;
    d.SetDriver("JackRouter", true);
    // Started 18.5 s ago and never heard of since: 1.5 s of the answer time are left.
    d.window.SetJackServerControl(std::make_shared<CVTXJackServerControl>(
        std::make_shared<HeldLayer>(&d.serverStarts, true, kJackAnswerLimitMs - 1500),
        std::make_shared<NoWaitClock>()));
    const std::thread::id gui = std::this_thread::get_id();
    std::atomic<bool> askedOnGui{false};
    d.window.SetJackServerProbe([&] {
        askedOnGui = askedOnGui || std::this_thread::get_id() == gui;
        // What a question to a stopped server gives at its limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return false;
    });
    QElapsedTimer clock;
    clock.start();
    d.window.RestartASIODriverIfJack();
    EXPECT_LT(clock.elapsed(), 100) << "the restart waited on the GUI thread";
    qint64 longestTurn = 0, last = clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            longestTurn = std::max(longestTurn, clock.elapsed() - last);
            last = clock.elapsed();
            return !d.calls.empty();
        },
        10000));
    EXPECT_GE(clock.elapsed(), 1000) << "replaced before the answer time was over";
    EXPECT_LT(longestTurn, 500);
    EXPECT_FALSE(askedOnGui.load());
    EXPECT_EQ(d.serverStarts, 1);
    EXPECT_EQ(d.RunAll(), std::vector<std::string>({"DriverStop", "DriverReset", "DriverStart"}));
}

TEST(MainWindowDriver, GuardIsClearedWithoutADriverRecord)
{
    DriverWindow d;
    d.app->Preferences().asioHost.reset();
    d.window.RestartASIODriverIfJack();
    EXPECT_EQ(d.Delays(), std::vector<int>({2000}));
    EXPECT_TRUE(d.RunAll().empty());
    EXPECT_FALSE(d.window.IsJackRestartGuarded());
}

TEST(MainWindowDriver, MissingServerIsStartedBeforeTheDriver)
{
    DriverWindow d;
    d.serverRunning = false;
    d.SetDriver("JackRouter", true);
    d.Restart();
    EXPECT_EQ(d.serverStarts, 1);
    EXPECT_EQ(d.RunAll(), std::vector<std::string>({"DriverStop", "DriverReset", "DriverStart"}));
}

// A server that will not start: after the second failure in a row the restart
// guard holds longer, doubling up to a minute; a good stream resets it.
TEST(MainWindowDriver, AServerThatWillNotStartIsTriedLessOftenUntilTheStreamIsBack)
{
    DriverWindow d;
    int starts = 0;
    d.serverRunning = false;
    d.window.SetJackServerControl(
        std::make_shared<CVTXJackServerControl>(std::make_unique<FakeLayer>(&starts, true), std::make_shared<NoWaitClock>()));
    d.SetDriver("JackRouter", false);
    // The guard's hold of one restart; its calls are run, which ends the hold.
    auto restart = [&] {
        d.calls.clear();
        d.Restart();
        const int hold = d.Delays().empty() ? -1 : d.Delays().back();
        d.RunAll();
        EXPECT_FALSE(d.window.IsJackRestartGuarded());
        return hold;
    };
    std::vector<int> holds;
    for (int i = 0; i < 7; ++i)
        holds.push_back(restart());
    EXPECT_EQ(holds, std::vector<int>({3010, 10000, 20000, 40000, 60000, 60000, 60000}));
    EXPECT_EQ(starts, 14) << "each restart starts the server and retries once";

    d.window.OnSomethingWithJack(true, 0);
    EXPECT_EQ(restart(), 3010);
    d.SetDriver("JackRouter", true);
    EXPECT_EQ(restart(), 10000);
}

TEST(MainWindowDriver, StreamReportsDriveTheIndicatorAndTheRestart)
{
    DriverWindow d;
    d.SetDriver("JackRouter", true);
    QPushButton* button = d.window.Form()->jackButton;

    d.window.OnSomethingWithJack(false, 1);
    EXPECT_EQ(button->text(), QStringLiteral("Restarting..."));
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("rgb(255, 0, 0)")));
    // The restart after 2020 ms and the alert after 100 ms; a second loss
    // schedules its restart (after 20 ms) but no second alert.
    d.window.OnSomethingWithJack(false, 0);
    EXPECT_EQ(d.Delays(), std::vector<int>({2020, 100, 20}));

    d.calls.clear();
    d.window.OnSomethingWithJack(true, 0);
    EXPECT_EQ(button->text(), QStringLiteral("Stream OK"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Audio stream is OK"));
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("rgb(0, 255, 0)")));
    EXPECT_TRUE(d.calls.empty());

    // Shown only on the JACK router with a session open.
    d.window.onIsJack(true);
    EXPECT_TRUE(button->isHidden());
    d.window.SetSessionOpened(true);
    EXPECT_FALSE(button->isHidden());
    d.window.SetSessionOpened(false);
    EXPECT_TRUE(button->isHidden());
}

// On the JACK router nothing may record until the stream is confirmed, and a
// lost stream takes the record buttons away until it is back.
TEST(MainWindowDriver, RecordButtonsFollowTheStream)
{
    CBoxResponder boxes;
    DriverWindow d;
    d.SetDriver("JackRouter", true);
    ASSERT_EQ(d.Start(), 0);
    auto* record = d.window.GetTransportControl()->findChild<QPushButton*>("recordButton");
    auto* stop = d.window.GetTransportControl()->findChild<QPushButton*>("stopRecordingButton");
    ASSERT_TRUE(record && stop);
    EXPECT_FALSE(record->isEnabled());

    d.window.OnSomethingWithJack(true, 0);
    EXPECT_TRUE(record->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    // A lost stream takes recording away; a recording that runs can still be stopped.
    d.window.OnSomethingWithJack(false, 0);
    EXPECT_FALSE(record->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    d.window.OnSomethingWithJack(true, 0);
    EXPECT_TRUE(record->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
}

// Whether the server runs is asked of the server under its configured name:
// another account's process called "jackd" is not our server.
TEST(MainWindowDriver, ServerIsKnownByItsAnswerNotByAProcessName)
{
    if (!JackdInstalled())
        GTEST_SKIP() << "jackd is missing";
    DriverWindow d;
    d.window.SetJackServerProbe({});
    d.SetDriver("JackRouter", true);
    const std::string name = UniqueJackServerName("named");
    d.settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nJackServerName=" + name + "\n");

    // A process named "jackd" of the account "nobody" (sleep under that name).
    // In a folder that account may enter (the sandbox's own are the owner's only).
    char made[] = "/tmp/kalx-other-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    chmod(folder.c_str(), 0755);
    const std::string fake = folder + "/jackd";
    std::filesystem::copy_file("/bin/sleep", fake);
    const pid_t other = fork();
    if (other == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        execl(fake.c_str(), "jackd", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(other, 0);
    usleep(100000);
    ASSERT_TRUE(ProcessAlive(other));

    d.Restart();
    EXPECT_EQ(d.serverStarts, 1) << "the restart starts our server";
    d.RunAll();

    // A server that answers under the name is left as it is.
    JackTestServer server(name);
    ASSERT_TRUE(server.Start());
    d.Restart();
    EXPECT_EQ(d.serverStarts, 1);

    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    std::filesystem::remove_all(folder);
}

// The stream check looks for the server on a worker thread: the window goes on
// while the probe hangs, and the answer comes back on the GUI thread.
TEST(MainWindowDriver, StreamCheckLooksForTheServerOffTheGuiThread)
{
    CBoxResponder boxes;
    DriverWindow d;
    CVTXAudioPrefsDlg* page = d.StartWithJackCheck();
    ASSERT_TRUE(page);

    const std::thread::id gui = std::this_thread::get_id();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> probes{0};
    std::atomic<bool> probedOnGui{false};
    d.window.SetJackServerProbe([&, released] {
        probedOnGui = std::this_thread::get_id() == gui;
        ++probes;
        released.wait();
        return false;
    });
    std::vector<std::pair<bool, int>> jack;
    std::vector<bool> answeredOnGui;
    QObject::connect(page, &CVTXAudioPrefsDlg::SomethingWithJack, [&](bool present, int kind) {
        jack.emplace_back(present, kind);
        answeredOnGui.push_back(std::this_thread::get_id() == gui);
    });

    for (int i = 0; i < 6; ++i)
        page->OnTimerJackCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return probes.load() == 1; }, 5000));
    EXPECT_FALSE(probedOnGui.load());
    QTest::qWait(50);
    EXPECT_TRUE(jack.empty()) << "the answer is still out";
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !jack.empty(); }, 5000));
    EXPECT_EQ(jack, (std::vector<std::pair<bool, int>>{{false, 0}}));
    EXPECT_EQ(answeredOnGui, std::vector<bool>{true});
}

namespace {

EVTXProcessLook AskedState(CVTXBancoraMainWnd& window)
{
    std::vector<EVTXProcessLook> answers;
    window.AskJackServerState([&](EVTXProcessLook look) { answers.push_back(look); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 5000));
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? EVTXProcessLook::Running : answers.front();
}

}  // namespace

// The stream check's question, answered from the program's own server process
// where it has one, else from the server's answer and the process list.
TEST(MainWindowDriver, ServerStateTellsRunningNotRunningAndCouldNotLook)
{
    using L = EVTXProcessLook;
    struct Case {
        const char* what;
        int own;  // 0 none, 1 alive, 2 ended
        int startedMsAgo;
        bool answers;
        L processList;
        L expected;
        bool probed;
    } const cases[] = {
        {"no own process, answers", 0, 0, true, L::NotRunning, L::Running, true},
        {"no own process, silent, none listed", 0, 0, false, L::NotRunning, L::NotRunning, true},
        {"no own process, silent, another jackd listed", 0, 0, false, L::Running, L::NotRunning, true},
        {"no own process, silent, list unreadable", 0, 0, false, L::CouldNotLook, L::CouldNotLook, true},
        {"own process ended", 2, 1000, true, L::Running, L::NotRunning, false},
        {"own process answers", 1, 60000, true, L::CouldNotLook, L::Running, true},
        {"own process silent since its start 1 s ago", 1, 1000, false, L::Running, L::CouldNotLook, true},
        {"own process silent for 25 s since its start", 1, 25000, false, L::CouldNotLook, L::NotRunning, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverWindow d;
        if (c.own)
            d.window.SetJackServerControl(std::make_shared<CVTXJackServerControl>(
                std::make_shared<HeldLayer>(&d.serverStarts, c.own == 1, c.startedMsAgo),
                std::make_shared<NoWaitClock>()));
        std::atomic<int> probes{0};
        d.window.SetJackServerProbe([&] {
            ++probes;
            return c.answers;
        });
        d.window.SetProcessLookup([&](const std::string& name) {
            EXPECT_EQ(name, "jackd");
            return c.processList;
        });
        EXPECT_EQ(AskedState(d.window), c.expected);
        EXPECT_EQ(probes.load() > 0, c.probed);
    }
}

// An own server that answered once and then keeps silent under load is not
// taken for gone before the answer time has passed since its last answer.
TEST(MainWindowDriver, AnOwnServerThatAnsweredIsGivenTheAnswerTimeAgain)
{
    DriverWindow d;
    d.window.SetJackServerControl(std::make_shared<CVTXJackServerControl>(
        std::make_shared<HeldLayer>(&d.serverStarts, true, 3600 * 1000), std::make_shared<NoWaitClock>()));
    bool answers = true;
    d.window.SetJackServerProbe([&] { return answers; });
    EXPECT_EQ(AskedState(d.window), EVTXProcessLook::Running);
    answers = false;
    EXPECT_EQ(AskedState(d.window), EVTXProcessLook::CouldNotLook);
}

// The stream check through the window when the process list cannot be read:
// no log entry, no restart, no box.
TEST(MainWindowDriver, AProcessListThatCannotBeReadChangesNothing)
{
    CBoxResponder boxes;
    DriverWindow d;
    CVTXAudioPrefsDlg* page = d.StartWithJackCheck();
    ASSERT_TRUE(page);
    d.window.SetSessionOpened(true);
    page->SetSessionOpened(true);
    std::atomic<int> probes{0};
    d.window.SetJackServerProbe([&] {
        ++probes;
        return false;
    });
    d.window.SetProcessLookup([](const std::string&) { return EVTXProcessLook::CouldNotLook; });
    std::vector<std::string> logs;
    QObject::connect(page, &CVTXAudioPrefsDlg::SendLog, [&](const sLogDescription& e) { logs.push_back(e.level1Text); });
    int reports = 0;
    QObject::connect(page, &CVTXAudioPrefsDlg::SomethingWithJack, [&](bool, int) { ++reports; });
    d.calls.clear();

    for (int round = 1; round <= 3; ++round) {
        for (int i = 0; i < 6; ++i)
            page->OnTimerJackCheck();
        ASSERT_TRUE(QTest::qWaitFor([&] { return probes.load() == round; }, 5000));
        // Until its answer has landed the page asks no more.
        ASSERT_TRUE(QTest::qWaitFor([&] { return AnswersLanded(d.window); }, 10000));
    }
    EXPECT_TRUE(logs.empty()) << logs.front();
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(d.calls.empty()) << "a restart or an alert was scheduled";
    EXPECT_FALSE(d.window.IsJackRestartGuarded());
    EXPECT_EQ(d.serverStarts, 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

// A take's end with the stream silent: the server is asked once, off the GUI
// thread; one that answers nobody is ended and the wait may give up, one that
// answers is left alone, and a stream heard a moment ago is not asked about.
TEST(MainWindowDriver, ATakesEndEndsOnlyASilentServer)
{
    struct Case {
        const char* what;
        bool heardJustNow, answers, jack;
        int asked, ends;
    };
    const std::vector<Case> cases = {
        {"silent", false, false, true, 1, 1},
        {"answers", false, true, true, 1, 0},
        {"heard a moment ago", true, false, true, 0, 0},
        {"another driver", false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverWindow d;
        auto layer = std::make_shared<EndableLayer>(&d.serverStarts);
        d.window.SetJackServerControl(std::make_shared<CVTXJackServerControl>(layer, std::make_shared<NoWaitClock>()));
        const std::thread::id gui = std::this_thread::get_id();
        std::atomic<int> asked{0};
        std::atomic<bool> askedOnGui{false};
        d.window.SetJackServerProbe([&] {
            ++asked;
            askedOnGui = askedOnGui || std::this_thread::get_id() == gui;
            return c.answers;
        });
        d.window.onIsJack(c.jack);
        if (c.heardJustNow)
            d.window.OnSomethingWithJack(true, 0);
        bool givenUp = false;
        (void)QTest::qWaitFor([&] { return (givenUp = d.window.TakeHeldBySilentServer()); }, c.ends ? 10000 : 500);
        // An answer on its way lands first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return AnswersLanded(d.window); }, 10000));
        EXPECT_EQ(givenUp, c.ends > 0);
        EXPECT_EQ(asked.load(), c.asked);
        EXPECT_EQ(layer->ends.load(), c.ends);
        EXPECT_FALSE(askedOnGui.load());
        EXPECT_EQ(d.serverStarts, 0);
    }
}

// Once the program's end has begun nothing starts a server or restarts the
// driver: neither what a restart had scheduled, nor a loss reported then.
TEST(MainWindowDriver, OnceTheEndHasBegunNothingRestarts)
{
    DriverWindow d;
    auto layer = std::make_shared<EndableLayer>(&d.serverStarts);
    d.window.SetJackServerControl(std::make_shared<CVTXJackServerControl>(layer, std::make_shared<NoWaitClock>()));
    d.SetDriver("JackRouter", true);
    std::atomic<int> asked{0};
    d.window.SetJackServerProbe([&] {
        ++asked;
        return false;
    });
    d.window.RestartASIODriverIfJack();  // the silent server is waited for on the worker
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.load() > 0; }, 10000));
    EXPECT_TRUE(d.window.close());
    EXPECT_TRUE(layer->refused.load());
    // The worker's wait ends with the end; what it would schedule is not.
    QTest::qWait(500);
    EXPECT_EQ(d.RunAll(), std::vector<std::string>{});
    d.window.OnSomethingWithJack(false, 0);
    EXPECT_TRUE(d.calls.empty());
    EXPECT_EQ(d.serverStarts, 0);
}
