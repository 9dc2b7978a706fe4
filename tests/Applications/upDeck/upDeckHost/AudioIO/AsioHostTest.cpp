/*
 * Drives the ASIO driver host through a fake host and scripted drivers taken from the process-wide
 * driver registry. The fixture saves the registry before each test and restores it after the host
 * is destroyed; Install replaces the entries and only then makes the host, which reads them. The
 * host writes what it sends as lines in a journal ("timer off", "config 256", "param 0 = 1"), and
 * TakeJournal drains them. Step runs one period of the most recently made scripted driver. The
 * tests cover loading and its failures, rates, names, start and stop, and requests made from the
 * callback or from other threads, which wait for a later PerformDeferredRequests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "FakeAsioHost.h"
#include "AudioIO/VTXSampleFormats.h"

using namespace Veltrix;

namespace {

using Journal = std::vector<std::string>;

class AsioHostTest : public testing::Test {
protected:
    // The registry is static and shared by the process, so saving it here lets each test install
    // its own drivers without leaking them into the next.
    void SetUp() override { m_saved = CVTXAsioDriverRegistry::Entries(); }
    void TearDown() override
    {
        // The host is destroyed first, so its own teardown runs while the drivers it was made with
        // are still installed.
        host.reset();
        CVTXAsioDriverRegistry::SetEntries(m_saved);
    }

    // Installs the drivers, then makes the host, which reads them.
    void Install(std::vector<std::pair<std::string, DriverScript>> drivers)
    {
        std::vector<CVTXAsioDriverRegistry::Entry> entries;
        for (auto& d : drivers)
            entries.push_back({d.first, Scripted(d.second)});
        CVTXAsioDriverRegistry::SetEntries(entries);
        host = std::make_unique<FakeAsioHost>();
    }

    // Loads the named driver and drops the journal, so the test sees only what happens after the
    // load.
    FakeAsioHost& Loaded(const std::string& name = "Stepped")
    {
        EXPECT_EQ(host->LoadDriver(Wide(name)), 0);
        host->TakeJournal();
        return *host;
    }

    // Each char becomes one char16_t, which widens correctly only for ASCII names, as all names
    // here are.
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    // False when no scripted driver exists or when its step ran no period, for example after a
    // stop.
    static bool Step() { return ScriptedDriver::Last() && ScriptedDriver::Last()->Step(); }

    std::unique_ptr<FakeAsioHost> host;

private:
    std::vector<CVTXAsioDriverRegistry::Entry> m_saved;
};

TEST_F(AsioHostTest, LoadFillsTheConfigurationAndAnnouncesIt)
{
    DriverScript s;
    s.inputs = 2;
    s.outputs = 3;
    Install({{"Stepped", s}});
    ASSERT_EQ(host->LoadDriver(u"Stepped"), 0);

    EXPECT_TRUE(host->IsLoaded());
    EXPECT_FALSE(host->IsRunning());
    EXPECT_FALSE(host->IsJackRouterMode());
    EXPECT_EQ(host->driverName, "Stepped");
    EXPECT_EQ(host->CurrentDriverName(), "Stepped");
    EXPECT_EQ(host->sampleRate, 48000.0);
    // The default script gives a buffer of 4 frames, with latencies equal to it.
    EXPECT_EQ(host->bufferSize, 4);
    EXPECT_EQ(host->inputLatency, 4);
    EXPECT_EQ(host->outputLatency, 4);
    EXPECT_EQ(host->sampleFormat, "32 bit float LSB");
    EXPECT_EQ(host->inputs, (std::map<VTXLong, std::string>{{0, "in_1"}, {1, "in_2"}}));
    EXPECT_EQ(host->outputs, (std::map<VTXLong, std::string>{{0, "out_1"}, {1, "out_2"}, {2, "out_3"}}));
    EXPECT_EQ(host->GetInputChannelCount(), 2);
    EXPECT_EQ(host->GetOutputChannelCount(), 3);
    EXPECT_EQ(host->GetPreferredBufferSize(), 4);
    EXPECT_EQ(host->GetSampleRate(), 48000.0);
    EXPECT_EQ(host->GetChannelSampleType(true), ASIOSTFloat32LSB);

    // Nothing was loaded before, so the implicit stop fails (9) and sends nothing.
    EXPECT_EQ(host->TakeJournal(), (Journal{"timer off", "attach 0 0 0", "attach 2 3 4", "DriverPropsChanged", "config 256"}));

    const SVTXAsioDriverState& st = host->DriverState();
    // Five entries: the 2 inputs come first, then the 3 outputs, so entry 1 is input 1 and entry 4
    // is output 2.
    ASSERT_EQ(st.bufferInfos.size(), 5u);
    EXPECT_TRUE(st.bufferInfos[1].isInput);
    EXPECT_EQ(st.bufferInfos[1].channelNum, 1);
    EXPECT_FALSE(st.bufferInfos[2].isInput);
    EXPECT_EQ(st.bufferInfos[4].channelNum, 2);
    ASSERT_NE(host->FloatOutputs(), nullptr);
    // The float output buffers start silent.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host->FloatOutputs()[2][i], 0.0f);
}

TEST_F(AsioHostTest, JackRouterModeFollowsTheLoadedName)
{
    Install({{"JackRouter", DriverScript()}, {"Stepped", DriverScript()}});
    ASSERT_EQ(host->LoadDriver(u"JackRouter"), 0);
    EXPECT_TRUE(host->IsJackRouterMode());
    ASSERT_EQ(host->LoadDriver(u"Stepped"), 0);
    EXPECT_FALSE(host->IsJackRouterMode());
}

TEST_F(AsioHostTest, LoadingWhileAnotherIsLoadedStopsItFirst)
{
    Install({{"Stepped", DriverScript()}, {"Other", DriverScript()}});
    Loaded();
    ASSERT_EQ(host->LoadDriver(u"Other"), 0);
    // The stop of the loaded driver sends its "Running=0", "config 256" and "param 0 = 0" before
    // the new load, unlike the first load, which has nothing to stop.
    EXPECT_EQ(host->TakeJournal(), (Journal{"timer off", "Running=0", "config 256", "param 0 = 0", "attach 0 0 0",
                                            "attach 2 2 4", "DriverPropsChanged", "config 256"}));
    EXPECT_EQ(host->driverName, "Other");
}

TEST_F(AsioHostTest, ANameThatIsNotInstalledLeavesNothingLoaded)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    // The implicit stop already unloaded "Stepped", so a failed load leaves nothing loaded,
    // although the configured name is still "Stepped".
    EXPECT_EQ(host->LoadDriver(u"Missing"), kAsioDriverFailedToLoad);
    EXPECT_EQ(host->driverName, "Stepped");
    EXPECT_FALSE(host->IsLoaded());
    EXPECT_EQ(host->GetInputChannelCount(), 0);
    EXPECT_EQ(host->TakeJournal(), (Journal{"timer off", "Running=0", "config 256", "param 0 = 0", "attach 0 0 0"}));
    // Starting with nothing loaded gives NotReady.
    EXPECT_EQ(host->StartDriver(), kAsioDriverNotReady);
}

TEST_F(AsioHostTest, EachFailingOpenStepHasItsCode)
{
    DriverScript fine;
    // Each script makes exactly one open step fail; LoadDriver reports the same FailedToLoad for
    // all of them, while OpenDriver reports the step's own code.
    const struct {
        const char* what;
        DriverScript script;
        int code;
    } cases[] = {
        {"init", [] { DriverScript s; s.failInit = true; return s; }(), kAsioDriverFailedToInitialize},
        {"channels", [] { DriverScript s; s.failChannels = true; return s; }(), kAsioDriverFailedToLoadStaticData},
        {"buffer size", [] { DriverScript s; s.failBufferSize = true; return s; }(), kAsioDriverFailedToLoadStaticData},
        {"no rate", [] { DriverScript s; s.rejectAllRates = true; return s; }(), kAsioDriverFailedToLoadStaticData},
        {"buffers", [] { DriverScript s; s.failCreateBuffers = true; return s; }(), kAsioDriverFailedToCreateBuffers},
        {"channel info", [] { DriverScript s; s.failChannelInfo = true; return s; }(), kAsioDriverFailedToCreateBuffers},
    };
    for (const auto& c : cases) {
        Install({{"Broken", c.script}});
        // Set beforehand to show that a failed load never overwrites the configured name.
        host->driverName = "before";
        EXPECT_EQ(host->LoadDriver(u"Broken"), kAsioDriverFailedToLoad) << c.what;
        EXPECT_EQ(host->driverName, "before") << c.what;
        EXPECT_FALSE(host->IsLoaded()) << c.what;
        // The name stays in the driver information, so a direct open tells the step.
        EXPECT_EQ(host->OpenDriver(), c.code) << c.what;
        // Destroyed so that the next case's Install makes a host that reads that case's registry.
        host.reset();
    }
}

TEST_F(AsioHostTest, ADriverThatRejectsItsOwnRateRunsAt44100)
{
    DriverScript s;
    s.rejectOwnRate = true;
    Install({{"Stepped", s}});
    ASSERT_EQ(host->LoadDriver(u"Stepped"), 0);
    // When the driver refuses its own rate, the host falls back to 44100 and the stored state and
    // getter agree.
    EXPECT_EQ(host->sampleRate, 44100.0);
    EXPECT_EQ(host->DriverState().sampleRate, 44100.0);
    EXPECT_EQ(host->GetSampleRate(), 44100.0);
}

TEST_F(AsioHostTest, LoadWindowCoversAboutOneSecond)
{
    // The window is the number of periods in about one second, truncated: 44100 / 512 = 86.13
    // gives 86 and 48000 / 512 = 93.75 gives 93; a period of 96000 frames at 48000 Hz lasts 2 s,
    // so the window is 1. The threshold is window × size / rate, for example 1 × 96000 / 48000 =
    // 2.0 s.
    const struct {
        double rate;
        long size;
        int window;
        double threshold;
    } cases[] = {
        {44100.0, 512, 86, 86.0 * 512 / 44100},
        {48000.0, 96000, 1, 2.0},
        {48000.0, 512, 93, 93.0 * 512 / 48000},
    };
    for (const auto& c : cases) {
        DriverScript s;
        s.rate = c.rate;
        s.bufferSize = c.size;
        Install({{"Stepped", s}});
        ASSERT_EQ(host->LoadDriver(u"Stepped"), 0);
        EXPECT_EQ(host->DriverState().loadWindow, c.window) << c.rate << "/" << c.size;
        EXPECT_DOUBLE_EQ(host->DriverState().loadThreshold, c.threshold) << c.rate << "/" << c.size;
        host.reset();
    }
    // 86 periods of 512 frames at 44100 Hz last about 0.99845 s, the figure the CPU load is
    // divided by.
    EXPECT_NEAR(86.0 * 512 / 44100, 0.99845, 1e-5);
}

TEST_F(AsioHostTest, ChannelAndDriverNames)
{
    DriverScript s;
    // Output 1 is inactive, so its channel name is "Not active".
    s.inactiveOutput = 1;
    Install({{"Stepped", s}, {"Second", DriverScript()}});
    char16_t buf[64];
    // Before any load every channel name gives NotReady.
    EXPECT_EQ(host->GetChannelName(0, true, buf), kAsioDriverNotReady);
    Loaded();
    EXPECT_EQ(host->outputs[1], "Not active");

    const struct {
        long index;
        bool input;
        int result;
        std::u16string name;
    } cases[] = {
        {0, true, 0, u"in_1"},   {1, true, 0, u"in_2"},  {2, true, kAsioDriverInvalidArgument, u""},
        {0, false, 0, u"out_1"}, {1, false, 0, u"Not active"}, {2, false, kAsioDriverInvalidArgument, u""},
        {-1, true, kAsioDriverInvalidArgument, u""},
    };
    for (const auto& c : cases) {
        // Cleared before each call, so a successful call is checked only on the name it wrote
        // itself.
        std::memset(buf, 0, sizeof buf);
        EXPECT_EQ(host->GetChannelName(c.index, c.input, buf), c.result) << c.index << c.input;
        if (c.result == 0) {
            EXPECT_EQ(std::u16string(buf), c.name);
        }
    }
    EXPECT_EQ(host->GetChannelName(0, true, nullptr), kAsioDriverInvalidArgument);

    EXPECT_EQ(host->GetDriverCount(), 2);
    char16_t name[32];
    EXPECT_EQ(host->GetDriverName(1, name, 32), 0);
    EXPECT_EQ(std::u16string(name), u"Second");
    // A buffer of 4 holds three characters and the terminator, so the name is cut to "Sec" and the
    // call still succeeds.
    EXPECT_EQ(host->GetDriverName(1, name, 4), 0);
    EXPECT_EQ(std::u16string(name), u"Sec");
    // Index 2 of two installed drivers and a null buffer are both rejected.
    EXPECT_EQ(host->GetDriverName(2, name, 32), kAsioDriverInvalidArgument);
    EXPECT_EQ(host->GetDriverName(0, nullptr, 32), kAsioDriverInvalidArgument);
}

TEST_F(AsioHostTest, StartAndStopSendRunningAndParameterZero)
{
    Install({{"Stepped", DriverScript()}});
    // With nothing loaded, the stop returns FailedToStop and only turns the timer off.
    EXPECT_EQ(host->StopDriver(), kAsioDriverFailedToStop);  // nothing loaded: nothing sent
    EXPECT_EQ(host->TakeJournal(), (Journal{"timer off"}));

    Loaded();
    ASSERT_EQ(host->StartDriver(), 0);
    EXPECT_TRUE(host->IsRunning());
    // The thread-preparation flag is consumed: it is true once after a start, then false.
    EXPECT_TRUE(host->TakeThreadPreparation());
    EXPECT_FALSE(host->TakeThreadPreparation());
    EXPECT_EQ(host->running, 1);
    EXPECT_EQ(host->TakeJournal(), (Journal{"timer off", "Running=0", "timer on", "Running=1", "config 256", "param 0 = 1"}));

    // Already running: processing is enabled again and nothing is sent.
    EXPECT_EQ(host->StartDriver(), 0);
    EXPECT_TRUE(host->TakeJournal().empty());

    // One period of processing, counted in periods.
    ASSERT_TRUE(Step());
    EXPECT_EQ(host->periods, 1);
    // Values written into the float buffers, to show that the stop clears them.
    host->FloatInputs()[0][0] = 0.5f;
    host->FloatOutputs()[1][3] = -0.5f;

    ASSERT_EQ(host->StopDriver(), 0);
    EXPECT_FALSE(host->IsRunning());
    EXPECT_EQ(host->running, 0);
    EXPECT_EQ(host->TakeJournal(), (Journal{"timer off", "Running=0", "config 256", "param 0 = 0"}));
    EXPECT_EQ(host->FloatInputs()[0][0], 0.0f);
    EXPECT_EQ(host->FloatOutputs()[1][3], 0.0f);
    // A stopped driver runs no more periods.
    EXPECT_FALSE(Step());
}

TEST_F(AsioHostTest, StartReloadsWhenTheAudioPropertiesChangedAndStillProcesses)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    // Makes the start see changed audio properties, so it reloads the driver first.
    host->propsDiffer = true;
    ASSERT_EQ(host->StartDriver(), 0);
    const Journal j = host->TakeJournal();
    EXPECT_NE(std::find(j.begin(), j.end(), "DriverPropsChanged"), j.end());
    // The last line is "param 0 = 1", so the reload's "param 0 = 0" came before it and processing
    // ends enabled.
    EXPECT_EQ(j.back(), "param 0 = 1");
    // The reload's stop must not leave processing disabled.
    EXPECT_TRUE(host->IsProcessEnabled());
    ASSERT_TRUE(Step());
    EXPECT_EQ(host->periods, 1);
}

TEST_F(AsioHostTest, AFailedReloadAtStartIsReported)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    host->propsDiffer = true;
    // A name that is not installed makes the reload at start fail; the error text names the
    // configured driver.
    host->driverName = "Gone";
    EXPECT_EQ(host->StartDriver(), kAsioDriverNotReady);
    const Journal j = host->TakeJournal();
    EXPECT_NE(std::find(j.begin(), j.end(), "ErrorMEssage Can't initialize the Gone  driver!"), j.end());
}

TEST_F(AsioHostTest, ConvertersFollowTheFirstChannelsSampleType)
{
    DriverScript s;
    // Signed 16-bit samples with one input and one output, so the converters use the first
    // channel's type.
    s.type = ASIOSTInt16LSB;
    s.inputs = 1;
    s.outputs = 1;
    Install({{"Stepped", s}});
    Loaded();
    EXPECT_EQ(host->sampleFormat, "16 bit LSB");
    ASSERT_EQ(host->StartDriver(), 0);

    // The callback converts input to float, passes it through and converts back.
    host->inCallback = [](FakeAsioHost& h, long index) {
        const SVTXAsioDriverState& st = h.DriverState();
        h.ConvertInput(st.bufferInfos[0].buffers[index], h.FloatInputs()[0]);
        std::memcpy(h.FloatOutputs()[0], h.FloatInputs()[0], 4 * sizeof(float));
        h.ConvertOutput(h.FloatOutputs()[0], st.bufferInfos[1].buffers[index]);
    };
    ScriptedDriver* d = ScriptedDriver::Last();
    // The half of the double buffer the next Step uses: input is written there before the step,
    // and output is read from the same half after it.
    const long half = d->NextHalf();
    const std::int16_t in[4] = {-32768, 16384, 32767, 0};
    std::memcpy(d->BufferHalf(true, 0, half), in, sizeof in);
    ASSERT_TRUE(Step());
    std::int16_t out[4];
    std::memcpy(out, d->BufferHalf(false, 0, half), sizeof out);
    EXPECT_EQ(out[0], -32656);  // clipped at -0.996552
    EXPECT_EQ(out[1], 16384);
    // Full-scale positive also comes back reduced, to 32655, while 16384 and 0 go through the
    // round trip unchanged.
    EXPECT_EQ(out[2], 32655);
    EXPECT_EQ(out[3], 0);
}

TEST_F(AsioHostTest, UnknownSampleTypeHasTheUnknownName)
{
    DriverScript s;
    // A sample type that the host has no name for.
    s.type = 31;
    Install({{"Stepped", s}});
    Loaded();
    EXPECT_EQ(host->sampleFormat, "Unknown Format");
    EXPECT_EQ(host->GetSampleTypeName(), "Unknown Format");
}

TEST_F(AsioHostTest, SampleRatesAndTheControlPanel)
{
    DriverScript s;
    // 12345 is offered by the driver but does not appear in the supported list below.
    s.otherRates = {44100.0, 96000.0, 12345.0};
    Install({{"Stepped", s}});
    // Before a load, rate queries and the control panel give NotReady and the CPU load is 0.
    EXPECT_EQ(host->CanSampleRate(48000, false), kAsioDriverNotReady);
    EXPECT_EQ(host->OpenControlPanel(), kAsioDriverNotReady);
    EXPECT_EQ(host->GetCPULoad(), 0);
    Loaded();

    std::vector<VTXLong> rates = {1};
    // The vector is appended to, not replaced: the 1 already in it stays at the front.
    host->GetSupportedSampleRates(rates);
    EXPECT_EQ(rates, (std::vector<VTXLong>{1, 44100, 48000, 96000}));

    EXPECT_EQ(host->CanSampleRate(96000, false), 0);
    EXPECT_EQ(host->CanSampleRate(22050, false), kAsioDriverCannotHandleSampleRate);
    // With the second argument true the driver's own result, ASE_NoClock, comes back instead of
    // the host's code.
    EXPECT_EQ(host->CanSampleRate(22050, true), ASE_NoClock);
    EXPECT_EQ(host->OpenControlPanel(), kAsioDriverFailedToOpenControlPanel);

    // A refused rate sends nothing and changes nothing.
    EXPECT_EQ(host->SetSampleRate(22050.0), kAsioDriverCannotHandleSampleRate);
    EXPECT_TRUE(host->TakeJournal().empty());
    ASSERT_EQ(host->SetSampleRate(96000.0), 0);
    EXPECT_EQ(host->DriverState().sampleRate, 96000.0);
    // The window is taken for the new rate; the reload that follows reads the
    // driver's own rate again.
    const Journal j = host->TakeJournal();
    EXPECT_NE(std::find(j.begin(), j.end(), "DriverPropsChanged"), j.end());
    EXPECT_EQ(host->sampleRate, 48000.0);
}

TEST_F(AsioHostTest, CpuLoadIsAShareOfTheWindowsRealTime)
{
    DriverScript s;
    // This rate and size give a window of 86 periods, about 0.99845 s.
    s.rate = 44100.0;
    s.bufferSize = 512;
    Install({{"Stepped", s}});
    Loaded();
    host->m_load = 0.043;
    EXPECT_EQ(host->GetCPULoad(), 4);  // 0.043 / 0.99846 * 100, truncated
}

TEST_F(AsioHostTest, DriverListAndItsTexts)
{
    Install({{"A", DriverScript()}, {"B", DriverScript()}});
    // Without the flag the list is read without sending anything; with it, "config 256" goes out.
    host->UpdateDriverList(false);
    EXPECT_EQ(host->driverNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(host->TakeJournal().empty());
    host->UpdateDriverList(true);
    EXPECT_EQ(host->TakeJournal(), (Journal{"config 256"}));
    host->driverName = "A";
    // The failure text names the configured driver.
    EXPECT_EQ(host->ReloadFailureText(), "Can't initialize the A  driver!");

    // A new host with an empty registry: the list empties, the configured name becomes "No ASIO
    // Driver Installed!" and an error message is sent.
    Install({});
    host->driverName = "JackRouter";
    host->UpdateDriverList(false);
    EXPECT_TRUE(host->driverNames.empty());
    EXPECT_EQ(host->driverName, "No ASIO Driver Installed!");
    EXPECT_EQ(host->TakeJournal(), (Journal{"ErrorMEssage No ASIO Driver Installed!"}));
    EXPECT_EQ(host->ReloadFailureText(), "No ASIO Driver Installed!");
}

TEST_F(AsioHostTest, ErrorDescriptions)
{
    // Codes without a text, here 8 and 25, give an empty string.
    const std::pair<int, const char*> texts[] = {
        {9, "ASIO Driver failed to Stop"},
        {14, "Unexpected ASIO Driver failure"},
        {19, "ASIO Driver canot handle the Sample Rate"},
        {20, "ASIO Driver failed to load"},
        {24, "ASIO Driver failed to open the Control Panel"},
        {8, ""},
        {25, ""},
    };
    for (const auto& t : texts)
        EXPECT_EQ(GetAsioErrorDescription(t.first), t.second) << t.first;
}

// --- the first load at start -------------------------------------------------

struct StartCase {
    const char* what;
    std::string configured;
    std::vector<std::string> fallback;
    // Failed initialisations of "JackRouter" before it succeeds.
    int jackFailures;  // -1: no "JackRouter" installed
    bool installOthers;
    // The clock's waits in the order asked for.
    std::vector<int> waits;
    std::string currentName;
    std::string configuredAfter;
    std::string param5;
    bool loaded;
};

TEST_F(AsioHostTest, FirstLoadAtStart)
{
    // Each failed JackRouter init waits 200 ms and the success waits 4000 ms, so 2 failures give
    // {200, 200, 4000}; after 1000 failures the attempts stop at ten waits, the name reads "Unable
    // to init JackRouter", no fallback is tried although "Other" is listed, and only this case
    // sends "param 5 = 0". Any other configured name that fails is replaced by the first entry of
    // the list that loads.
    const StartCase cases[] = {
        {"JackRouter loads", "JackRouter", {}, 0, true, {4000}, "JackRouter", "JackRouter", "param 5 = 1", true},
        {"JackRouter on the third attempt", "JackRouter", {}, 2, true, {200, 200, 4000}, "JackRouter", "JackRouter",
         "param 5 = 1", true},
        {"JackRouter never", "JackRouter", {"Other"}, 1000, true, std::vector<int>(10, 200),
         "Unable to init JackRouter", "JackRouter", "param 5 = 0", false},
        {"other driver loads", "Other", {}, -1, true, {}, "Other", "Other", "param 5 = 1", true},
        {"fallback through the list", "Missing", {"Broken", "Other"}, -1, true, {}, "Other", "Other", "param 5 = 1",
         true},
        {"nothing loads", "Missing", {"Broken"}, -1, true, {}, "No ASIO Driver ready!", "No ASIO Driver ready!",
         "param 5 = 1", false},
        {"nothing installed", "JackRouter", {}, -1, false, {}, "JackRouter", "JackRouter", "param 5 = 1", false},
    };
    for (const StartCase& c : cases) {
        std::vector<std::pair<std::string, DriverScript>> drivers;
        // "JackRouter" is installed only when its failure count is not -1.
        if (c.jackFailures >= 0) {
            DriverScript jack;
            jack.failFirstInits = c.jackFailures;
            drivers.push_back({"JackRouter", jack});
        }
        if (c.installOthers) {
            DriverScript broken;
            broken.failInit = true;
            drivers.push_back({"Broken", broken});
            drivers.push_back({"Other", DriverScript()});
        }
        Install(drivers);
        // The start-up load reads both the configured name and the fallback list, so they are set
        // first.
        host->driverName = c.configured;
        host->driverNames = c.fallback;
        // The fake clock records the waits instead of sleeping.
        FakeClock clock;
        host->LoadDriverAtStart(clock);
        EXPECT_EQ(clock.waits, c.waits) << c.what;
        EXPECT_EQ(host->CurrentDriverName(), c.currentName) << c.what;
        EXPECT_EQ(host->driverName, c.configuredAfter) << c.what;
        // The last journal line is always the one for parameter 5.
        EXPECT_EQ(host->journal.back(), c.param5) << c.what;
        EXPECT_EQ(host->IsLoaded(), c.loaded) << c.what;
        if (c.loaded) {
            EXPECT_EQ(host->sampleFormat, "32 bit float LSB") << c.what;
            EXPECT_EQ(host->supportedRates, (std::vector<VTXLong>{44100, 48000})) << c.what;
        }
        host.reset();
    }
}

// --- requests from the audio thread and other threads --------------------------

TEST_F(AsioHostTest, StopAskedInsideTheCallbackIsCarriedOutLater)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    ASSERT_EQ(host->StartDriver(), 0);
    host->TakeJournal();
    int result = -1;
    // Inside the callback, StopDriver returns 0 but only disables processing; the stop itself is
    // queued.
    host->inCallback = [&](FakeAsioHost& h, long) { result = h.StopDriver(); };
    ASSERT_TRUE(Step());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(host->TakeJournal().empty());  // nothing stopped inside the callback
    EXPECT_TRUE(host->IsRunning());
    EXPECT_FALSE(host->IsProcessEnabled());

    host->inCallback = nullptr;
    ASSERT_TRUE(Step());
    // Still one period: the second step ran with processing already off.
    EXPECT_EQ(host->periods, 1);  // processing is off at once

    // Returns how many queued requests it carried out, here the one stop.
    EXPECT_EQ(host->PerformDeferredRequests(), 1);
    EXPECT_FALSE(host->IsRunning());
    EXPECT_EQ(host->TakeJournal(), (Journal{"timer off", "Running=0", "config 256", "param 0 = 0"}));
    EXPECT_EQ(host->PerformDeferredRequests(), 0);
}

TEST_F(AsioHostTest, ResetAndRateChangeAskedInsideTheCallback)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    // Set so that the reset reloads this same driver.
    host->driverName = "Stepped";
    ASSERT_EQ(host->StartDriver(), 0);
    host->TakeJournal();
    host->inCallback = [](FakeAsioHost& h, long) {
        h.ResetDriver();
        h.SetSampleRate(44100.0);
        EXPECT_EQ(h.PerformDeferredRequests(), 0);  // not inside the callback
    };
    ASSERT_TRUE(Step());
    host->inCallback = nullptr;
    EXPECT_TRUE(host->TakeJournal().empty());

    // Two requests were queued: the reset and the rate change.
    EXPECT_EQ(host->PerformDeferredRequests(), 2);
    // Reset: reload and start again; the rate change: reload, not started.
    const Journal j = host->TakeJournal();
    EXPECT_EQ(std::count(j.begin(), j.end(), "DriverPropsChanged"), 2);
    EXPECT_EQ(std::count(j.begin(), j.end(), "param 0 = 1"), 1);
    EXPECT_FALSE(host->IsRunning());
    EXPECT_EQ(host->DriverState().sampleRate, 44100.0);
}

TEST_F(AsioHostTest, RequestsFromAnotherThreadWaitForTheCreatingThread)
{
    Install({{"Stepped", DriverScript()}, {"Other", DriverScript()}});
    Loaded();
    ASSERT_EQ(host->StartDriver(), 0);
    host->TakeJournal();
    // On another thread, each call that would change the driver is queued instead, and the queue
    // is not run there.
    std::thread other([&] {
        EXPECT_EQ(host->StartDriver(), 0);  // running: only processing enabled
        EXPECT_EQ(host->StopDriver(), 0);
        EXPECT_EQ(host->LoadDriver(u"Other"), 0);
        EXPECT_EQ(host->UnloadDriver(), 0);
        EXPECT_EQ(host->PerformDeferredRequests(), 0);
    });
    other.join();
    EXPECT_TRUE(host->TakeJournal().empty());
    EXPECT_TRUE(host->IsLoaded());

    // Three requests: the stop, the load and the unload; the start while running only enabled
    // processing and queued nothing.
    EXPECT_EQ(host->PerformDeferredRequests(), 3);
    EXPECT_FALSE(host->IsRunning());
    EXPECT_FALSE(host->IsLoaded());
    EXPECT_EQ(host->driverName, "Other");
}

TEST_F(AsioHostTest, StopWaitsForTheCallbackInProgress)
{
    Install({{"Stepped", DriverScript()}});
    Loaded();
    ASSERT_EQ(host->StartDriver(), 0);
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    host->inCallback = [&](FakeAsioHost&, long) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    };
    // The step runs on its own thread; the loop waits until the callback is inside, then the stop
    // must not return before the callback has finished.
    std::thread audio([] { Step(); });
    while (!inside.load())
        std::this_thread::yield();
    EXPECT_EQ(host->StopDriver(), 0);
    EXPECT_TRUE(finished.load());
    audio.join();
}

}  // namespace
