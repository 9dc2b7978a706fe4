/*
 * Tests the engine-side module that hosts the audio driver, as seen from a GUI side connected
 * through a pair of controllers. Two recorders on the GUI side, one at the module's address and
 * one for application events, write what the engine sends as lines into shared journals, and
 * Messages and Parameters drain them. The module is built by Make with a fresh configuration, a
 * fake clock and a server control over a fake JACK layer that logs each start and stop with a note
 * of the listed driver count and of whether a driver exists. Scripted drivers come from the
 * registry, which is saved and restored around each test. A second fixture runs the module as the
 * engine builds it, against a real JACK server with the dummy backend, named in a machine settings
 * file.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

#include <poll.h>

#include "ControllerHarness.h"
#include "FakeAsioHost.h"
#include "JackRouterDriver.h"
#include "JackTestServer.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "AudioIO/VTXAsioInterface.h"
#include "VTXAudioDeviceCfg.h"
#include "AudioIO/VTXJackServerControl.h"
#include "VTXPlatformRegistry.h"

using namespace Veltrix;

namespace {

using Journal = std::vector<std::string>;

// Default stream formatting, so 1.0 prints as "1" and 0.5 as "0.5", as the expected parameter
// lines show.
std::string Number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// An indeterminate tribool prints as "?", so an unset running flag can be told from false.
std::string Flag(boost::logic::tribool t) { return boost::logic::indeterminate(t) ? "?" : (t ? "1" : "0"); }

// The timers need an application object.
void EnsureApplication()
{
    // Static because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "upDeckEngineTests";
    static char* argv[] = {name, nullptr};
    // Made once and never deleted; every test in the process shares it.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A listener of the GUI side: writes what the engine side sends to it as lines.
class GuiRecorder : public CVTXModule {
public:
    GuiRecorder(TestConnection& side, const std::string& address, Journal& messages, Journal& parameters,
                bool applicationEventsOnly = false)
        : CVTXModule(side.GetController(), address, side.GetName()),
          m_messages(messages),
          m_parameters(parameters),
          m_applicationEventsOnly(applicationEventsOnly)
    {
    }
    ~GuiRecorder() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    // Recorded as "index=value", for example "0=1".
    int OnParameterChange(const std::string&, int index, double value) override
    {
        m_parameters.push_back(std::to_string(index) + "=" + Number(value));
        return 0;
    }
    void ProcessMessage(IVTXMessagePtr message) override
    {
        // Only what comes from the engine connection is recorded.
        if (message->GetConnectionID() != kEngineConnection)
            return;
        const auto* event = dynamic_cast<const CVTXEvent*>(message.get());
        // The application recorder keeps only application events.
        if (m_applicationEventsOnly && (!event || event->GetEventType() != EventType::ApplicationEvent))
            return;
        // Configuration messages become "config <command>", plus the running flag when the record
        // is an ASIO configuration, for example "config 256 Running=0".
        if (auto* config = dynamic_cast<CVTXConfigMessage*>(message.get())) {
            const auto* cfg = dynamic_cast<const CVTXASIOCfg*>(config->GetConfig().get());
            m_messages.push_back("config " + std::to_string(config->GetCommand()) +
                                 (cfg ? " Running=" + Flag(cfg->running) : std::string()));
            return;
        }
        // Messages that are neither configurations nor events, and module updates, are not
        // recorded.
        if (!event || event->GetEventID() == EventID::ModuleUpdate)
            return;
        std::string line = event->GetEventID();
        // Text or number data is appended, as in "DriverResync 0" or an error text.
        if (const auto* text = dynamic_cast<const CVTXDataEvent<std::string>*>(event))
            line += " " + text->GetData();
        if (const auto* number = dynamic_cast<const CVTXDataEvent<VTXLong>*>(event))
            line += " " + std::to_string(number->GetData());
        // Only events from the audio-thread sender are tagged, as in "DriverReset from ASIO
        // Thread".
        if (event->GetSenderID() == kAsioThreadSender)
            line += " from " + event->GetSenderID();
        m_messages.push_back(line);
    }

private:
    Journal& m_messages;
    Journal& m_parameters;
    bool m_applicationEventsOnly;
};

// A JACK server that comes up at the first check, or never.
class FakeJackLayer : public IVTXJackProcessLayer {
public:
    FakeJackLayer(std::shared_ptr<Journal> journal, bool comesUp, std::function<std::string()> note)
        : m_journal(std::move(journal)), m_up(comesUp), m_note(std::move(note))
    {
    }
    // Never a foreign server, so the control always starts its own.
    bool ForeignServerRunning() override { return false; }
    // The start always succeeds; whether the server then counts as running, and whether the
    // priority can be raised, is decided only by `comesUp`.
    bool StartServer() override
    {
        m_journal->push_back("start" + m_note());
        return true;
    }
    bool ServerRunning() override { return m_up; }
    bool RaisePriority() override { return m_up; }
    void StopServer() override { m_journal->push_back("stop" + m_note()); }

private:
    std::shared_ptr<Journal> m_journal;
    bool m_up;
    std::function<std::string()> m_note;
};

class FakeOwner : public IVTXAsioInterfaceOwner {
public:
    boost::shared_ptr<CVTXProgram> GetCurrentProgram() override { return program; }
    boost::shared_ptr<CVTXProgram> program;
};

// A program pointer that is never used as one: only its identity counts.
boost::shared_ptr<CVTXProgram> SomeProgram(const boost::shared_ptr<int>& holder)
{
    // Aliasing constructor: shares ownership with `holder` and is never dereferenced, so
    // holder.use_count() shows whether the module still keeps it.
    return boost::shared_ptr<CVTXProgram>(holder, reinterpret_cast<CVTXProgram*>(holder.get()));
}

class AsioInterfaceTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override { m_saved = CVTXAsioDriverRegistry::Entries(); }
    void TearDown() override
    {
        // The module is destroyed before the registry is restored, so it still has its drivers
        // while it unloads.
        module.reset();
        CVTXAsioDriverRegistry::SetEntries(m_saved);
    }

    // Only installs the drivers; the module is made separately by Make, which reads them during
    // Initialize.
    static void Install(const std::vector<std::pair<std::string, DriverScript>>& drivers)
    {
        std::vector<CVTXAsioDriverRegistry::Entry> entries;
        for (const auto& d : drivers)
            entries.push_back({d.first, Scripted(d.second)});
        CVTXAsioDriverRegistry::SetEntries(entries);
    }

    // The module on the engine side with a fresh configuration that names `driver`.
    CVTXAsioInterface& Make(const std::string& driver, IVTXAsioInterfaceOwner* owner = nullptr,
                            bool withController = true)
    {
        // The previous module is destroyed before the new one is made.
        module.reset();
        cfg.reset(new CVTXASIOCfg());
        cfg->setDefaults();
        cfg->currentDriverName = driver;
        module = std::make_unique<CVTXAsioInterface>(
            owner, withController ? sides.engine.GetController() : boost::shared_ptr<IVTXController>(), cfg,
            kAsioInterfaceAddress, kEngineConnection);
        // The module and its server control share one fake clock, so every wait lands in
        // clock->waits.
        module->SetClock(clock);
        // Appended to each server start or stop line, for example "stop (1 listed)" or " (0
        // listed, a driver loaded)", to show what existed at that moment.
        auto note = [this] {
            return " (" + std::to_string(cfg->driverNames.size()) + " listed" +
                   (ScriptedDriver::Last() ? ", a driver loaded)" : ")");
        };
        module->SetJackServerControl(std::make_unique<CVTXJackServerControl>(
            std::make_unique<FakeJackLayer>(jack, jackComesUp, note), clock));
        return *module;
    }

    // Made and initialised, then loaded once more by "DriverInit", so that the
    // stored audio properties equal the configured ones; what was sent so far
    // is dropped.
    CVTXAsioInterface& Loaded(const std::string& driver = "Stepped")
    {
        Make(driver);
        module->Initialize(cfg);
        module->OnDriverInit(driver);
        Forget();
        return *module;
    }

    void Forget()
    {
        // Results dropped: both calls only drain their journals.
        Messages();
        Parameters();
        clock->waits.clear();
        jack->clear();
    }

    Journal Messages()
    {
        Journal j;
        j.swap(m_messages);
        return j;
    }
    Journal Parameters()
    {
        // The GUI side's queues are processed first, so parameter notifications from the engine
        // reach the recorder.
        sides.gui.controller()->ProcessQueues();
        Journal j;
        j.swap(m_parameters);
        return j;
    }

    // An event from the GUI side to the module.
    void SendEvent(const char* eventID)
    {
        // The event goes out through the GUI side's controller to the module's address.
        sides.gui.controller()->SendMessage(boost::make_shared<CVTXEvent>(
            kGUIConnection, gui.GetModuleID(), kAsioInterfaceAddress, EventType::AudioInterfaceEvent, eventID));
    }
    void SendTextEvent(const char* eventID, const std::string& text)
    {
        sides.gui.controller()->SendMessage(boost::make_shared<CVTXDataEvent<std::string>>(
            kGUIConnection, gui.GetModuleID(), kAsioInterfaceAddress, EventType::AudioInterfaceEvent, eventID, text));
    }

    static bool Step() { return ScriptedDriver::Last() && ScriptedDriver::Last()->Step(); }
    CVTXAudioPropertiesCfg& Props() { return *cfg->properties(); }

    TwoSides sides;
    Journal m_messages, m_parameters;
    // Both recorders write into the same journals, so lines from the two keep their order.
    GuiRecorder gui{sides.gui, kAsioInterfaceAddress, m_messages, m_parameters};
    // The main window's side, where application events arrive.
    GuiRecorder app{sides.gui, kWholeConfigAddress, m_messages, m_parameters, true};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<Journal> jack = std::make_shared<Journal>();
    bool jackComesUp = true;
    boost::shared_ptr<CVTXASIOCfg> cfg;
    std::unique_ptr<CVTXAsioInterface> module;

private:
    std::vector<CVTXAsioDriverRegistry::Entry> m_saved;
};

TEST_F(AsioInterfaceTest, InitializeStartsTheServerThenListsAndLoads)
{
    DriverScript s;
    s.inputs = 2;
    s.outputs = 1;
    Install({{"JackRouter", s}, {"Other", DriverScript()}});
    Make("JackRouter");
    // The Idle timer already runs right after construction, before Initialize.
    EXPECT_TRUE(module->IsIdleTimerActive());
    EXPECT_EQ(module->Initialize(cfg), 0);

    // The server is stopped and started before the driver list is read, so both notes say "0
    // listed".
    EXPECT_EQ(*jack, (Journal{"stop (0 listed)", "start (0 listed)"}));
    // The server's start, then the settling time of "JackRouter".
    EXPECT_EQ(clock->waits, (std::vector<int>{200, 400, 1900, 4000}));
    EXPECT_EQ(cfg->driverNames, (std::vector<std::string>{"JackRouter", "Other"}));
    EXPECT_EQ(cfg->currentDriverName, "JackRouter");
    EXPECT_EQ(module->CurrentDriverName(), "JackRouter");
    EXPECT_TRUE(module->IsLoaded());
    EXPECT_FALSE(module->IsRunning());
    EXPECT_TRUE(module->IsJackRouterMode());
    EXPECT_EQ(Props().sampleRate, 48000.0);
    EXPECT_EQ(Props().bufferSize, 4);
    EXPECT_EQ(Props().sampleFormat, "32 bit float LSB");
    EXPECT_EQ(Props().supportedSampleRates, (std::vector<VTXLong>{44100, 48000}));
    EXPECT_EQ(Props().inputChannels, (std::map<VTXLong, std::string>{{0, "in_1"}, {1, "in_2"}}));
    EXPECT_EQ(Props().outputChannels, (std::map<VTXLong, std::string>{{0, "out_1"}}));
    EXPECT_EQ(Messages(), (Journal{"DriverPropsChanged", "config 256 Running=0"}));
    // Parameter 5 is reported as 1 after a successful first load.
    EXPECT_EQ(Parameters(), (Journal{"5=1"}));
    EXPECT_FALSE(module->IsStatusTimerActive());

    // The load's announcement went out before the list of rates was filled.
    ASSERT_TRUE(module->StoredAudioProperties());
    EXPECT_TRUE(module->StoredAudioProperties()->supportedSampleRates.empty());
}

TEST_F(AsioInterfaceTest, FirstLoadTextsAndResults)
{
    struct Case {
        const char* what;
        std::vector<std::string> installed;  // "Broken" fails to initialise
        int jackRouterFailures;
        bool serverComesUp;
        std::string configured;
        std::size_t waits;
        std::string currentName;
        std::string configuredAfter;
        Journal messages;
        Journal parameters;
        bool loaded;
    };
    const Journal loadMessages = {"DriverPropsChanged", "config 256 Running=0"};
    const Case cases[] = {
        // Why the server is missing is told first.
        {"server never comes up, nor JackRouter", {"JackRouter", "Other"}, 1000, false, "JackRouter",
         1 + 21 + 2 + 21 + 10, "Unable to init JackRouter", "JackRouter",
         {"ErrorMEssage The JACK server did not start."}, {"5=0"}, false},
        {"JackRouter on the third attempt", {"JackRouter"}, 2, true, "JackRouter", 3 + 2 + 1, "JackRouter",
         "JackRouter", loadMessages, {"5=1"}, true},
        {"nothing installed", {}, 0, true, "JackRouter", 3, "No ASIO Driver Installed!", "No ASIO Driver Installed!",
         {"ErrorMEssage No ASIO Driver Installed!"}, {"5=1"}, false},
        {"configured name missing", {"Broken", "Other"}, 0, true, "Missing", 3, "Other", "Other", loadMessages,
         {"5=1"}, true},
        {"nothing loads", {"Broken"}, 0, true, "Missing", 3, "No ASIO Driver ready!", "No ASIO Driver ready!", {},
         {"5=1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, DriverScript>> drivers;
        for (const std::string& name : c.installed) {
            DriverScript s;
            // "Broken" fails its initialisation and every other name loads.
            s.failInit = name == "Broken";
            if (name == "JackRouter")
                s.failFirstInits = c.jackRouterFailures;
            drivers.push_back({name, s});
        }
        Install(drivers);
        // Must be set before Make, which builds the layer from it.
        jackComesUp = c.serverComesUp;
        Make(c.configured);
        Forget();
        // Captures standard error, so the texts sent to the user can be compared there too.
        StderrCapture err;
        EXPECT_EQ(module->Initialize(cfg), 0);
        // Error texts for the user also go to standard error.
        EXPECT_EQ(err.Take(), c.installed.empty()  ? "No ASIO Driver Installed!"
                              : !c.serverComesUp ? "The JACK server did not start."
                                                 : "");
        EXPECT_EQ(clock->waits.size(), c.waits);
        EXPECT_EQ(module->CurrentDriverName(), c.currentName);
        EXPECT_EQ(cfg->currentDriverName, c.configuredAfter);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Parameters(), c.parameters);
        EXPECT_EQ(module->IsLoaded(), c.loaded);
        module.reset();
    }
}

TEST_F(AsioInterfaceTest, WithoutConfigurationOrController)
{
    Install({{"Stepped", DriverScript()}});
    Make("Stepped");
    // A null configuration: Initialize still returns 0, but no server is started and nothing is
    // loaded, and a parameter change then returns 1.
    EXPECT_EQ(module->Initialize(CVTXSerializablePtr()), 0);
    EXPECT_EQ(module->OnParameterChange(kGUIConnection, 0, 1.0), 1);
    EXPECT_TRUE(jack->empty());
    EXPECT_FALSE(module->IsLoaded());

    // Without a controller there is no server and no load, only the name.
    Make("Stepped", nullptr, false);
    jack->clear();
    EXPECT_EQ(module->Initialize(cfg), 0);
    EXPECT_TRUE(jack->empty());
    EXPECT_FALSE(module->IsLoaded());
    EXPECT_EQ(module->CurrentDriverName(), "Stepped");
    // Index 3 belongs to no setting, yet returns 0 here.
    EXPECT_EQ(module->OnParameterChange(kGUIConnection, 3, 1.0), 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Parameters().empty());
}

TEST_F(AsioInterfaceTest, Parameters)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        bool runningBefore;
        int index;
        double value;
        bool runningAfter;
        Journal messages;
        Journal parameters;
        double rateAfter;
        VTXLong sizeAfter;
    };
    // The implicit stop before every load sends "Running" 0, even when stopped.
    const Case cases[] = {
        {"0 with 0.5 starts", false, 0, 0.5, true, {"config 256 Running=1"}, {"0=1"}, 48000.0, 4},
        {"0 with 0 stops", true, 0, 0.0, false, {"config 256 Running=0"}, {"0=0"}, 48000.0, 4},
        {"2 equal to the buffer size", true, 2, 4.0, true, {}, {}, 48000.0, 4},
        {"2 another size reloads and starts again", true, 2, 8.0, true,
         {"config 256 Running=0", "DriverPropsChanged", "config 256 Running=0", "config 256 Running=1"},
         {"0=0", "0=1"}, 48000.0, 4},
        {"2 that is no frame count", false, 2, nan, false, {}, {}, 48000.0, 4},
        {"2 beyond an integer", false, 2, 1e12, false, {}, {}, 48000.0, 4},
        {"1 equal to the rate", false, 1, 48000.0, false, {}, {}, 48000.0, 4},
        // The reload reads the driver's own rate again.
        {"1 another rate reloads, not started", true, 1, 44100.0, false,
         {"config 256 Running=0", "DriverPropsChanged", "config 256 Running=0"}, {"0=0"}, 48000.0, 4},
        {"1 a rate the driver refuses is kept", false, 1, 96000.0, false, {}, {}, 96000.0, 4},
        {"3 belongs to nobody", false, 3, 1.0, false, {}, {}, 48000.0, 4},
    };
    Install({{"Stepped", DriverScript()}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly loaded module, so no case sees what an earlier one did.
        Loaded();
        if (c.runningBefore) {
            ASSERT_EQ(module->StartDriver(), 0);
            Forget();
        }
        // Index 0 starts for 0.5 and stops for 0, 1 is the rate and 2 the buffer size; a value
        // equal to the current one, NaN or one past an integer's range changes nothing.
        EXPECT_EQ(module->OnParameterChange(kGUIConnection, c.index, c.value), 0);
        EXPECT_EQ(module->IsRunning(), c.runningAfter);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Parameters(), c.parameters);
        EXPECT_EQ(Props().sampleRate, c.rateAfter);
        EXPECT_EQ(Props().bufferSize, c.sizeAfter);
        // Only index 0 also sets the configuration's running flag.
        if (c.index == 0) {
            EXPECT_EQ(Flag(cfg->running), c.runningAfter ? "1" : "0");
        }
    }
}

// Parameter messages wait in the engine controller's queue: while no driver
// runs the Idle timer drains it, while one runs the buffer callback does, and
// what the callback hands over is carried out by the next Idle.
TEST_F(AsioInterfaceTest, ParameterMessagesFromTheGuiSide)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    // The notification waits in the engine controller's queue until the next Idle.
    gui.NotifyParameterChange(0, 0.5);
    EXPECT_FALSE(module->IsRunning());
    module->Idle();
    EXPECT_TRUE(module->IsRunning());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=1"}));
    EXPECT_EQ(Parameters(), (Journal{"0=1"}));

    gui.NotifyParameterChange(0, 0.0);
    // With the driver running this Idle leaves the stop for the callback; the alive flag is
    // cleared until the next period.
    module->Idle();
    EXPECT_TRUE(module->IsRunning());
    EXPECT_FALSE(module->IsAlive());
    ASSERT_TRUE(Step());
    EXPECT_TRUE(module->IsAlive());
    EXPECT_TRUE(module->IsRunning());
    EXPECT_TRUE(Messages().empty());

    // The stop the callback took over is carried out by this Idle.
    module->Idle();
    EXPECT_FALSE(module->IsRunning());
    EXPECT_EQ(Flag(cfg->running), "0");
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0"}));
    EXPECT_EQ(Parameters(), (Journal{"0=0"}));
    EXPECT_FALSE(Step());
}

// With nothing queued and no driver running the drain slows down, so that an
// idle program does not wake every 2 ms; the first thing queued brings the
// 2 ms pace back. A running driver keeps the slow pace (what is queued wakes
// the drain), its stop brings the 2 ms pace back.
TEST_F(AsioInterfaceTest, IdleSlowsDownOnlyWhileNothingMoves)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    // The drain runs every 2 ms right after the load.
    EXPECT_EQ(module->IdleTimerInterval(), 2);
    auto quietIdles = [this](int n) {
        for (int i = 0; i < n; ++i)
            module->Idle();
    };
    // Fifty quiet drains are not enough to slow down; after 250 the interval is 50 ms.
    quietIdles(50);
    EXPECT_EQ(module->IdleTimerInterval(), 2) << "slowed down at once";
    quietIdles(200);
    EXPECT_EQ(module->IdleTimerInterval(), 50);
    EXPECT_TRUE(module->IsIdleTimerActive());

    // A message sent on another thread waits in the queue: the next Idle
    // delivers it and speeds up.
    std::thread([this] { SendEvent("NothingToDo"); }).join();
    module->Idle();
    EXPECT_EQ(module->IdleTimerInterval(), 2);
    Forget();

    // A running driver keeps the slow pace however busy the queues are.
    gui.NotifyParameterChange(0, 0.5);
    module->Idle();
    ASSERT_TRUE(module->IsRunning());
    EXPECT_EQ(module->IdleTimerInterval(), 50);
    std::thread([this] { SendEvent("NothingToDo"); }).join();
    module->Idle();
    EXPECT_EQ(module->IdleTimerInterval(), 50);

    // Stopped again: 2 ms, slow once quiet.
    gui.NotifyParameterChange(0, 0.0);
    module->Idle();
    ASSERT_TRUE(Step());
    module->Idle();
    ASSERT_FALSE(module->IsRunning());
    EXPECT_EQ(module->IdleTimerInterval(), 2);
    quietIdles(200);
    EXPECT_EQ(module->IdleTimerInterval(), 50);
}

// While the driver runs its callback hands work over once a period at most:
// the drain keeps the slow pace and is woken at once by what the driver's
// thread queues for it. After a stop the 2 ms drain is back.
TEST_F(AsioInterfaceTest, WhileRunningWhatTheDriverQueuesWakesTheDrain)
{
    DriverScript script;
    script.bufferSize = 512;  // 10.67 ms at 48 kHz
    Install({{"Stepped", script}});
    Loaded();
    EXPECT_EQ(module->IdleTimerInterval(), 2);
    // The engine controller's descriptor becomes readable when work is queued; poll with a zero
    // timeout checks it without blocking.
    const int fd = sides.engine.controller()->WorkQueuedDescriptor();
    ASSERT_GE(fd, 0);
    const auto woken = [fd] {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    struct Case {
        const char* what;
        bool stopQueued;  // by the GUI side, for the callback
        std::function<void()> onDriverThread;
        bool runningAfter;
        Journal messages;
    };
    const std::vector<Case> cases = {
        {"a resync request of the driver", false, [] { ScriptedDriver::Last()->Notify(kAsioResyncRequest); }, true,
         {"DriverResync 0"}},
        {"a stop event sent on the driver's thread", false,
         [this] {
             sides.engine.controller()->SendMessage(boost::make_shared<CVTXEvent>(
                 kGUIConnection, "driver thread", kAsioInterfaceAddress, EventType::AudioInterfaceEvent,
                 EventID::DriverStop));
         },
         false, {"config 256 Running=0"}},
        {"a stop that the callback took from the queue", true, [] { ASSERT_TRUE(Step()); }, false,
         {"config 256 Running=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An event from the GUI side reaches the module at once, so the driver runs right after
        // the send.
        SendEvent(EventID::DriverStart);
        ASSERT_TRUE(module->IsRunning());
        EXPECT_EQ(module->IdleTimerInterval(), 50);
        module->Idle();
        module->Idle();
        EXPECT_EQ(module->IdleTimerInterval(), 50);
        EXPECT_TRUE(module->IsIdleTimerActive());
        if (c.stopQueued)
            gui.NotifyParameterChange(0, 0.0);
        Forget();
        // Nothing is queued yet, so the descriptor is not readable.
        EXPECT_FALSE(woken());

        // Runs on a thread of its own, as the driver's thread would.
        std::thread(c.onDriverThread).join();
        EXPECT_TRUE(woken()) << "nothing woke the drain";
        EXPECT_TRUE(Messages().empty()) << "carried out before the drain";
        // The wake-up is ready at once; the timer is not due yet.
        QCoreApplication::processEvents();
        EXPECT_FALSE(woken());
        EXPECT_EQ(module->IsRunning(), c.runningAfter);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(module->IdleTimerInterval(), c.runningAfter ? 50 : 2);
        EXPECT_TRUE(module->IsIdleTimerActive());
        // A driver still running is stopped, so the next case starts stopped, and the stop brings
        // the 2 ms drain back.
        if (c.runningAfter)
            SendEvent(EventID::DriverStop);
        EXPECT_EQ(module->IdleTimerInterval(), 2);
        Forget();
    }
}

TEST_F(AsioInterfaceTest, StatusTimerRunsWithTheDriverAndTogglesAlive)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    EXPECT_FALSE(module->IsStatusTimerActive());
    SendEvent(EventID::DriverStart);
    EXPECT_TRUE(module->IsStatusTimerActive());
    ASSERT_TRUE(Step());
    EXPECT_TRUE(module->IsAlive());
    // The status check clears the alive flag, and a second check with no period in between sets it
    // again.
    module->CheckDriverStatus();
    EXPECT_FALSE(module->IsAlive());
    module->CheckDriverStatus();
    EXPECT_TRUE(module->IsAlive());
    SendEvent(EventID::DriverStop);
    EXPECT_FALSE(module->IsStatusTimerActive());
    EXPECT_TRUE(module->IsIdleTimerActive());
}

TEST_F(AsioInterfaceTest, PauseStopsAndResumes)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    SendEvent(EventID::DriverPause);  // stopped and not paused: nothing
    EXPECT_FALSE(module->IsRunning());
    EXPECT_FALSE(module->IsPaused());
    EXPECT_TRUE(Messages().empty());

    SendEvent(EventID::DriverStart);
    EXPECT_TRUE(module->IsRunning());
    Forget();
    // A pause while running stops and marks the module paused; the next pause starts it again.
    SendEvent(EventID::DriverPause);
    EXPECT_FALSE(module->IsRunning());
    EXPECT_TRUE(module->IsPaused());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0"}));
    SendEvent(EventID::DriverPause);
    EXPECT_TRUE(module->IsRunning());
    EXPECT_FALSE(module->IsPaused());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=1"}));
    EXPECT_EQ(Parameters(), (Journal{"0=0", "0=1"}));
}

TEST_F(AsioInterfaceTest, AnnouncedAudioPropertiesAreKeptOnlyWhileStopped)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    ASSERT_TRUE(module->StoredAudioProperties());
    // After Loaded the stored properties equal the configured ones.
    EXPECT_TRUE(*module->StoredAudioProperties() == Props());

    // An offline run announces its own layout to every module.
    auto offline = boost::make_shared<CVTXAudioPropertiesCfg>();
    offline->setDefaults();
    offline->inputChannels = {{0, "Offline Processor Channel 0"}};
    auto announce = [&] {
        sides.gui.controller()->SendMessage(boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(
            kGUIConnection, gui.GetModuleID(), kBroadcastAddress, EventType::AudioInterfaceEvent,
            EventID::DriverPropsChanged, offline));
    };
    SendEvent(EventID::DriverStart);
    announce();
    // While running, an announced layout is ignored.
    EXPECT_TRUE(*module->StoredAudioProperties() == Props());
    SendEvent(EventID::DriverStop);
    announce();
    EXPECT_TRUE(*module->StoredAudioProperties() == *offline);
    // The stored properties are a copy of the announcement, not the same object.
    EXPECT_NE(module->StoredAudioProperties().get(), offline.get());
    Forget();

    // The next start loads the driver again; the one after does not.
    SendEvent(EventID::DriverStart);
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0", "DriverPropsChanged", "config 256 Running=0",
                                   "config 256 Running=1"}));
    EXPECT_TRUE(*module->StoredAudioProperties() == Props());
    SendEvent(EventID::DriverStop);
    SendEvent(EventID::DriverStart);
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0", "config 256 Running=1"}));
}

TEST_F(AsioInterfaceTest, InitResetAndExit)
{
    Install({{"Stepped", DriverScript()}, {"Other", DriverScript()}});
    Loaded();
    // "DriverInit" with a name loads that driver, leaves it stopped and stores the name in the
    // configuration.
    SendTextEvent(EventID::DriverInit, "Other");
    EXPECT_TRUE(module->IsLoaded());
    EXPECT_FALSE(module->IsRunning());
    EXPECT_EQ(cfg->currentDriverName, "Other");
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0", "DriverPropsChanged", "config 256 Running=0"}));

    // The report names the configured driver, not the one asked for.
    StderrCapture err;
    SendTextEvent(EventID::DriverInit, "Missing");
    err.Take();
    EXPECT_FALSE(module->IsLoaded());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0", "ErrorMEssage Can't initialize the Other  driver!"}));

    SendEvent(EventID::DriverReset);
    EXPECT_TRUE(module->IsLoaded());
    EXPECT_EQ(module->CurrentDriverName(), "Other");
    SendEvent(EventID::DriverStart);
    ASSERT_TRUE(module->IsRunning());
    Forget();
    SendEvent(EventID::DriverReset);  // running before: running after
    EXPECT_TRUE(module->IsRunning());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0", "DriverPropsChanged", "config 256 Running=0",
                                   "config 256 Running=1"}));

    // Preparing to exit stops and unloads the driver and stops both timers.
    SendEvent(EventID::DriverPrepareToExit);
    EXPECT_FALSE(module->IsRunning());
    EXPECT_FALSE(module->IsLoaded());
    EXPECT_FALSE(module->IsIdleTimerActive());
    EXPECT_FALSE(module->IsStatusTimerActive());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0"}));

    // Without installed drivers a reset does nothing.
    cfg->currentDriverName = "No ASIO Driver Installed!";
    SendEvent(EventID::DriverReset);
    EXPECT_FALSE(module->IsLoaded());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(AsioInterfaceTest, ApplyConfigTakesTheProgramAndReloadsOnANewName)
{
    Install({{"Stepped", DriverScript()}, {"Other", DriverScript()}});
    FakeOwner owner;
    auto first = boost::make_shared<int>(1);
    owner.program = SomeProgram(first);
    Make("Stepped", &owner);
    module->Initialize(cfg);
    Forget();

    // ApplyConfig takes the owner's current program every time; the same driver name causes no
    // reload.
    EXPECT_EQ(module->ApplyConfig(cfg), 0);
    EXPECT_EQ(module->Program(), owner.program);
    EXPECT_TRUE(Messages().empty());  // same name: no reload

    // A new record from the GUI side names another driver.
    auto second = boost::make_shared<int>(2);
    owner.program = SomeProgram(second);
    boost::shared_ptr<CVTXASIOCfg> wanted(new CVTXASIOCfg());
    *wanted = *cfg;
    wanted->currentDriverName = "Other";
    // A set command from the GUI side is carried out at once, as the expected lines right after
    // the send show.
    sides.gui.controller()->SendMessage(boost::make_shared<CVTXConfigMessage>(
        kGUIConnection, gui.GetModuleID(), kAsioInterfaceAddress, std::string(), CmdSet, wanted));
    EXPECT_EQ(module->Program(), owner.program);
    EXPECT_EQ(first.use_count(), 1);  // the previous program is released
    EXPECT_EQ(module->CurrentDriverName(), "Other");
    EXPECT_TRUE(module->IsLoaded());
    EXPECT_FALSE(module->IsRunning());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0", "DriverPropsChanged", "config 256 Running=0",
                                   "config 256 Running=0"}));

    // The shared configuration now names a driver that is not installed.
    cfg->currentDriverName = "Missing";
    StderrCapture err;
    EXPECT_EQ(module->ApplyConfig(cfg), 0);
    err.Take();
    EXPECT_FALSE(module->IsLoaded());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0", "ErrorMEssage Can't initialize the Missing  driver!"}));
}

TEST_F(AsioInterfaceTest, RequestsOfTheDriver)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    SendEvent(EventID::DriverStart);
    Forget();
    ScriptedDriver* driver = ScriptedDriver::Last();
    // Each resync request is sent with a count that goes up by one, starting at 0.
    driver->Notify(kAsioResyncRequest);
    driver->Notify(kAsioResyncRequest);
    driver->Notify(kAsioBufferSizeChange);  // not supported: never asked for
    EXPECT_EQ(Messages(), (Journal{"DriverResync 0", "DriverResync 1"}));

    // On this thread the reset reaches the module at once: reloaded and started again.
    driver->Notify(kAsioResetRequest);
    EXPECT_EQ(Messages(), (Journal{"DriverReset from ASIO Thread", "config 256 Running=0", "DriverPropsChanged",
                                   "config 256 Running=0", "config 256 Running=1"}));
    EXPECT_TRUE(module->IsRunning());
    ScriptedDriver::Last()->Notify(kAsioResyncRequest);  // counted from the start again
    EXPECT_EQ(Messages(), (Journal{"DriverResync 0"}));
}

TEST_F(AsioInterfaceTest, DestructionUnloadsTheDriverBeforeStoppingTheServer)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    SendEvent(EventID::DriverStart);
    Forget();
    // The note lacks ", a driver loaded", so no scripted driver existed any more when the server
    // was stopped.
    module.reset();
    EXPECT_EQ(*jack, (Journal{"stop (1 listed)"}));
    EXPECT_EQ(ScriptedDriver::Last(), nullptr);
    EXPECT_TRUE(Messages().empty());
}

// --- on a JACK server with the dummy backend ------------------------------------

// The module as the engine makes it: the server named by the machine settings,
// the system clock.
class AsioInterfaceOnJack : public AsioInterfaceTest {
protected:
    void TearDown() override
    {
        AsioInterfaceTest::TearDown();
        // The machine store is pointed away from the file, so later tests do not read these
        // settings.
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, "");
    }

    void MachineSettings(const std::string& values)
    {
        const std::string path = dir.file("machine.ini");
        // The settings are read through the machine registry store, from a section in an ini file.
        std::ofstream(path) << "[Software\\Veltrona\\Notavi KALX]\n" << values;
        Platform::SetRegistryStoreFile(Platform::RegistryStore::Machine, path);
    }

    // No fake clock and no fake server control here: the module uses the server control it builds
    // itself from the machine settings.
    void MakeAsTheEngineDoes()
    {
        cfg.reset(new CVTXASIOCfg());
        cfg->setDefaults();
        cfg->currentDriverName = "JackRouter";
        module = std::make_unique<CVTXAsioInterface>(nullptr, sides.engine.GetController(), cfg,
                                                     kAsioInterfaceAddress, kEngineConnection);
    }

    pid_t OwnServerPid() const
    {
        // A reference dynamic_cast throws std::bad_cast if the layer is of another type.
        return dynamic_cast<CVTXJackProcessLayer&>(module->JackServerControl()->Layer()).ServerPid();
    }

    // The GUI's event loop after start-up: the Idle timer drains the engine
    // controller, which also shows the registered modules to the audio thread.
    static void RunEventLoop(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Lets the Qt timers run until the condition holds.
    static bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000)
    {
        // Returns false once the deadline has passed and the condition still does not hold.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void ExpectJackRouterLoaded(const std::string& server)
    {
        EXPECT_TRUE(module->IsLoaded());
        EXPECT_EQ(module->CurrentDriverName(), "JackRouter");
        EXPECT_EQ(cfg->driverNames, (std::vector<std::string>{"JackRouter", "Dummy"}));
        EXPECT_EQ(Props().sampleRate, 48000.0);
        EXPECT_EQ(Props().bufferSize, 512);
        EXPECT_EQ(Props().supportedSampleRates, (std::vector<VTXLong>{48000}));
        EXPECT_EQ(Props().inputChannels.size(), 8u);
        EXPECT_EQ(Props().outputChannels.size(), 8u);
        const std::string ports = JackPortList(server);
        for (int i = 1; i <= 8; ++i) {
            // The trailing newline keeps a name from matching a longer port name that begins with
            // it.
            EXPECT_NE(ports.find("Notavi KALX:in_" + std::to_string(i) + "\n"), std::string::npos) << ports;
            EXPECT_NE(ports.find("Notavi KALX:out_" + std::to_string(i) + "\n"), std::string::npos) << ports;
        }
        EXPECT_EQ(Messages(), (Journal{"DriverPropsChanged", "config 256 Running=0"}));
        EXPECT_EQ(Parameters(), (Journal{"5=1"}));
    }

    TempDir dir;
};

TEST_F(AsioInterfaceOnJack, TheEngineStartsItsServerAndStopsOnlyThat)
{
    const std::string name = UniqueJackServerName("module");
    // The dummy backend runs at 48000 Hz with 512 frames, the properties ExpectJackRouterLoaded
    // expects.
    MachineSettings("JackServerName=" + name + "\nJackStartCommand=jackd --no-realtime -t 5000 -n " + name +
                    " -d dummy -r 48000 -p 512\n");
    MakeAsTheEngineDoes();
    ASSERT_EQ(module->Initialize(cfg), 0);
    const pid_t server = OwnServerPid();
    ASSERT_TRUE(ProcessAlive(server));
    ExpectJackRouterLoaded(name);
    RunEventLoop(20);

    // The first start loads the driver again: the rates were listed after the
    // load had announced its properties.
    SendEvent(EventID::DriverStart);
    ASSERT_TRUE(module->IsRunning());
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0", "DriverPropsChanged", "config 256 Running=0",
                                   "config 256 Running=1"}));
    EXPECT_EQ(Parameters(), (Journal{"0=0", "0=1"}));
    EXPECT_TRUE(WaitFor([&] { return module->IsAlive(); }));

    // JACK's thread hands the parameter over; the Idle timer stops the driver.
    gui.NotifyParameterChange(0, 0.0);
    EXPECT_TRUE(WaitFor([&] { return !module->IsRunning(); }));
    EXPECT_EQ(Messages(), (Journal{"config 256 Running=0"}));
    EXPECT_EQ(Parameters(), (Journal{"0=0"}));
    EXPECT_EQ(Flag(cfg->running), "0");

    // Destroying the module stops the server it started itself.
    module.reset();
    EXPECT_FALSE(ProcessAlive(server));
    EXPECT_FALSE(VTXJackServerAnswers(name));
}

TEST_F(AsioInterfaceOnJack, AServerStartedBeforeIsUsedAndLeftRunning)
{
    JackTestServer foreign(UniqueJackServerName("foreign-module"));
    ASSERT_TRUE(foreign.Start());
    MachineSettings("JackServerName=" + foreign.Name() + "\n");
    MakeAsTheEngineDoes();
    ASSERT_EQ(module->Initialize(cfg), 0);
    // Pid 0: the module started no server of its own.
    EXPECT_EQ(OwnServerPid(), 0);
    ExpectJackRouterLoaded(foreign.Name());
    SendEvent(EventID::DriverStart);
    EXPECT_TRUE(WaitFor([&] { return module->IsAlive(); }));
    SendEvent(EventID::DriverStop);
    EXPECT_FALSE(module->IsRunning());

    // A server the module did not start keeps running after the module is gone.
    module.reset();
    EXPECT_TRUE(ProcessAlive(foreign.Pid()));
    EXPECT_TRUE(VTXJackServerAnswers(foreign.Name()));
}

}  // namespace
