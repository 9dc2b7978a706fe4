// The driver's buffer callback with the stepped server-less driver: what the
// outputs carry with and without a program, the conversions both ways, the
// JackRouter gains and signal test, the load measurement, the thread set-up,
// the driver's requests and what the callback may not do.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <thread>

#include "AllocationCounter.h"
#include "FakeAsioHost.h"
#include "ProgramRig.h"
#include "StderrCapture.h"
#include "AudioIO/VTXAsioInterface.h"
#include "VTXAudioDeviceCfg.h"
#include "AudioIO/VTXAudioThread.h"
#include "Engine/VTXDSPCrossPoint.h"

using namespace Veltrix;

namespace {

using Journal = std::vector<std::string>;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "upDeckEngineTests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

std::string Number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// The GUI side of the audio interface: its parameters and events as lines.
class GuiSide : public CVTXModule {
public:
    explicit GuiSide(TestConnection& side) : CVTXModule(side.GetController(), kAsioInterfaceAddress, side.GetName()) {}
    ~GuiSide() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    int OnParameterChange(const std::string&, int index, double value) override
    {
        parameters.push_back(std::to_string(index) + "=" + Number(value));
        return 0;
    }
    void ProcessMessage(IVTXMessagePtr message) override
    {
        const auto* event = dynamic_cast<const CVTXEvent*>(message.get());
        if (!event || event->GetEventType() != EventType::AudioInterfaceEvent)
            return;
        std::string line = event->GetEventID();
        if (const auto* number = dynamic_cast<const CVTXDataEvent<VTXLong>*>(event))
            line += " " + std::to_string(number->GetData());
        if (event->GetSenderID() == kAsioThreadSender)
            line += " from " + event->GetSenderID();
        events.push_back(line);
    }
    Journal parameters, events;
};

class ProgramOwner : public IVTXAsioInterfaceOwner {
public:
    boost::shared_ptr<CVTXProgram> GetCurrentProgram() override { return program; }
    boost::shared_ptr<CVTXProgram> program;
};

// The callback thread is left as it is in these tests.
SVTXAudioThreadSetup NoPreparation() { return SVTXAudioThreadSetup(); }

class BufferSwitchTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override { m_saved = CVTXAsioDriverRegistry::Entries(); }
    void TearDown() override
    {
        module.reset();
        CVTXAsioDriverRegistry::SetEntries(m_saved);
    }

    // The module with one installed driver, loaded and not started.
    CVTXAsioInterface& Load(const DriverScript& script, const std::string& name = "Stepped")
    {
        module.reset();
        CVTXAsioDriverRegistry::SetEntries({{name, Scripted(script)}});
        cfg.reset(new CVTXASIOCfg());
        cfg->setDefaults();
        cfg->currentDriverName = name;
        module = std::make_unique<CVTXAsioInterface>(&owner, rig.Controller(), cfg, kAsioInterfaceAddress,
                                                     kEngineConnection);
        module->SetThreadPreparation(&NoPreparation);
        module->InitDriver(name);
        EXPECT_TRUE(module->IsLoaded());
        Parameters();
        gui.events.clear();
        return *module;
    }
    void Start()
    {
        ASSERT_EQ(module->StartDriver(), 0);
        Parameters();
    }

    static ScriptedDriver& Driver() { return *ScriptedDriver::Last(); }
    template <typename T>
    static T* InputHalf(long channel, long half)
    {
        return static_cast<T*>(Driver().BufferHalf(true, channel, half));
    }
    template <typename T>
    static T* OutputHalf(long channel, long half)
    {
        return static_cast<T*>(Driver().BufferHalf(false, channel, half));
    }
    static long Frames() { return Driver().CreatedBufferFrames(); }

    // Input channel c of buffer b carries (b + 1) / 10 + c / 100 + frame / 10000.
    static float InputValue(int buffer, long channel, long frame)
    {
        return static_cast<float>(buffer + 1) / 10.0f + static_cast<float>(channel) / 100.0f +
               static_cast<float>(frame) / 10000.0f;
    }
    // Fills the float input halves that the next step reads; returns that half.
    static long FeedFloat(int buffer, long inputs)
    {
        const long half = Driver().NextHalf();
        for (long c = 0; c < inputs; ++c)
            for (long k = 0; k < Frames(); ++k)
                InputHalf<float>(c, half)[k] = InputValue(buffer, c, k);
        return half;
    }

    Journal Parameters()
    {
        rig.sides.gui.controller()->ProcessQueues();
        Journal j;
        j.swap(gui.parameters);
        return j;
    }

    programtest::ProgramRig rig{4, 2, 4};
    GuiSide gui{rig.sides.gui};
    ProgramOwner owner;
    boost::shared_ptr<CVTXASIOCfg> cfg;
    std::unique_ptr<CVTXAsioInterface> module;

private:
    std::vector<CVTXAsioDriverRegistry::Entry> m_saved;
};

// Without a program each output carries the input of the same number from the
// buffer before, outputs without an input are silent; the first buffer after a
// load works on zeroed inputs. Both entry points of the driver behave alike.
TEST_F(BufferSwitchTest, WithoutAProgramOutputsCarryThePreviousBuffersInputs)
{
    struct Case {
        long inputs, outputs;
        bool plainBufferSwitch;  // the callback without time information
    };
    for (const Case& c : {Case{2, 4, false}, Case{4, 2, false}, Case{2, 4, true}}) {
        SCOPED_TRACE(std::to_string(c.inputs) + " in, " + std::to_string(c.outputs) + " out" +
                     (c.plainBufferSwitch ? ", plain callback" : ""));
        DriverScript script;
        script.inputs = c.inputs;
        script.outputs = c.outputs;
        script.bufferSize = 8;
        Load(script);
        Start();
        long half = 0;
        for (int buffer = 0; buffer < 4; ++buffer) {
            if (c.plainBufferSwitch) {
                half = buffer % 2;
                for (long ch = 0; ch < c.inputs; ++ch)
                    for (long k = 0; k < Frames(); ++k)
                        InputHalf<float>(ch, half)[k] = InputValue(buffer, ch, k);
                Driver().Callbacks()->bufferSwitch(half, ASIOTrue);
            } else {
                half = FeedFloat(buffer, c.inputs);
                ASSERT_TRUE(Driver().Step());
            }
            for (long ch = 0; ch < c.outputs; ++ch)
                for (long k = 0; k < Frames(); ++k) {
                    const float expected = (buffer == 0 || ch >= c.inputs) ? 0.0f : InputValue(buffer - 1, ch, k);
                    ASSERT_EQ(OutputHalf<float>(ch, half)[k], expected) << "buffer " << buffer << " output " << ch;
                }
        }
        EXPECT_TRUE(module->IsAlive());
    }
}

// A program replaces the copy: outputs that it does not write are silent.
TEST_F(BufferSwitchTest, WithAProgramOutputsAreExactlyWhatItWrites)
{
    // Inputs 1 and 2 through an input chain and a group onto outputs 3 and 4,
    // the second at half level.
    const std::string crossPoint = "Crosspoint 2 x 2";
    rig.AddContent(0, {{crossPoint, 1.0}});
    rig.AddContent(1, {{crossPoint, 2.0}});
    rig.AddContent(2);
    rig.AddChain(0, "Input", 0, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(1, "Group", 1, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(2, "Output", 2, {0, 1}, {2, 3}, {}, {1.0f, 0.5f});
    ASSERT_EQ(rig.Build(), 0);
    owner.program = boost::shared_ptr<CVTXProgram>(rig.program.get(), [](CVTXProgram*) {});

    DriverScript script;
    script.inputs = 2;
    script.outputs = 4;
    Load(script);
    module->ApplyConfig(cfg);
    ASSERT_EQ(module->Program(), owner.program);
    Start();
    rig.Controller()->ProcessQueues();  // the audio thread sees the program's modules

    for (int buffer = 0; buffer < 3; ++buffer) {
        const long half = FeedFloat(buffer, 2);
        ASSERT_TRUE(Driver().Step());
        for (long k = 0; k < Frames(); ++k) {
            const float in1 = buffer == 0 ? 0.0f : InputValue(buffer - 1, 0, k);
            const float in2 = buffer == 0 ? 0.0f : InputValue(buffer - 1, 1, k);
            EXPECT_EQ(OutputHalf<float>(0, half)[k], 0.0f) << "buffer " << buffer;
            EXPECT_EQ(OutputHalf<float>(1, half)[k], 0.0f) << "buffer " << buffer;
            EXPECT_FLOAT_EQ(OutputHalf<float>(2, half)[k], in1) << "buffer " << buffer;
            EXPECT_FLOAT_EQ(OutputHalf<float>(3, half)[k], 0.5f * in2) << "buffer " << buffer;
        }
    }

    // Without the program again the copy comes back.
    owner.program.reset();
    module->ApplyConfig(cfg);
    FeedFloat(7, 2);
    ASSERT_TRUE(Driver().Step());
    const long half = Driver().NextHalf();
    FeedFloat(8, 2);
    ASSERT_TRUE(Driver().Step());
    EXPECT_EQ(OutputHalf<float>(0, half)[1], InputValue(7, 0, 1));
    EXPECT_EQ(OutputHalf<float>(2, half)[1], 0.0f);
}

// A driver half in, the same value out a buffer later, for the driver's
// sample type; the way out clips to +-0.996552.
TEST_F(BufferSwitchTest, ConvertsBothWaysForTheDriversSampleType)
{
    using Bytes = std::vector<unsigned char>;
    struct Case {
        const char* what;
        ASIOSampleType type;
        Bytes in, out;
    };
    const Case cases[] = {
        {"16-bit 0.5", ASIOSTInt16LSB, {0x00, 0x40}, {0x00, 0x40}},
        {"16-bit full scale clipped", ASIOSTInt16LSB, {0xFF, 0x7F}, {0x8F, 0x7F}},
        {"16-bit negative full scale clipped", ASIOSTInt16LSB, {0x00, 0x80}, {0x70, 0x80}},
        {"16-bit big-endian", ASIOSTInt16MSB, {0x40, 0x00}, {0x40, 0x00}},
        {"24-bit", ASIOSTInt24LSB, {0x00, 0x00, 0x40}, {0x00, 0x00, 0x40}},
        {"24-bit full scale clipped", ASIOSTInt24LSB, {0xFF, 0xFF, 0x7F}, {0x04, 0x8F, 0x7F}},
        {"32-bit", ASIOSTInt32LSB, {0x00, 0x00, 0x00, 0x40}, {0x00, 0x00, 0x00, 0x40}},
        {"32-bit big-endian", ASIOSTInt32MSB, {0x40, 0x00, 0x00, 0x00}, {0x40, 0x00, 0x00, 0x00}},
        {"24 in 32 bits", ASIOSTInt32LSB24, {0x00, 0x00, 0x40, 0x00}, {0x00, 0x00, 0x40, 0x00}},
        {"float 0.25", ASIOSTFloat32LSB, {0x00, 0x00, 0x80, 0x3E}, {0x00, 0x00, 0x80, 0x3E}},
        {"float 2.0 clipped", ASIOSTFloat32LSB, {0x00, 0x00, 0x00, 0x40}, {0x08, 0x1E, 0x7F, 0x3F}},
        {"float big-endian", ASIOSTFloat32MSB, {0x3E, 0x80, 0x00, 0x00}, {0x3E, 0x80, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverScript script;
        script.inputs = 1;
        script.outputs = 1;
        script.type = c.type;
        Load(script);
        Start();
        const std::size_t width = c.in.size();
        const long first = Driver().NextHalf();
        for (long k = 0; k < Frames(); ++k)
            std::memcpy(InputHalf<unsigned char>(0, first) + k * width, c.in.data(), width);
        ASSERT_TRUE(Driver().Step());
        const long second = Driver().NextHalf();
        ASSERT_TRUE(Driver().Step());
        for (long k = 0; k < Frames(); ++k)
            EXPECT_EQ(Bytes(OutputHalf<unsigned char>(0, second) + k * width,
                            OutputHalf<unsigned char>(0, second) + (k + 1) * width),
                      c.out)
                << "frame " << k;
    }
}

// "JackRouter" raises the input by 2.818 before anything reads it and lowers
// the output by 0.3548616 before it is converted: about unity through, and
// the clip applies after the output gain.
TEST_F(BufferSwitchTest, JackRouterGainsOnTheWayInAndOut)
{
    struct Case {
        float in;
        float internal;  // the float input block a buffer later
        float out;
    };
    for (const Case& c : {Case{0.25f, 0.25f * 2.818f, (0.25f * 2.818f) * 0.3548616f},
                          Case{-0.5f, -0.5f * 2.818f, (-0.5f * 2.818f) * 0.3548616f},
                          Case{1.0f, 2.818f, 0.996552f}}) {
        SCOPED_TRACE(c.in);
        DriverScript script;
        script.inputs = 2;
        script.outputs = 2;
        Load(script, kJackRouterDriverName);
        ASSERT_TRUE(module->IsJackRouterMode());
        Start();
        long half = Driver().NextHalf();
        for (long k = 0; k < Frames(); ++k)
            InputHalf<float>(0, half)[k] = c.in;
        ASSERT_TRUE(Driver().Step());
        EXPECT_EQ(module->FloatInputs()[0][0], c.internal);
        half = Driver().NextHalf();
        ASSERT_TRUE(Driver().Step());
        EXPECT_EQ(OutputHalf<float>(0, half)[0], c.out);
        EXPECT_NEAR(OutputHalf<float>(0, half)[Frames() - 1], std::min(c.in, 0.996552f), 1e-6);
        EXPECT_EQ(OutputHalf<float>(1, half)[0], 0.0f);
    }
}

// In JackRouter mode input 8 is tested every 48000 frames (the 94th buffer of
// 512): signal is a magnitude above 0.000001 after the input gain.
TEST_F(BufferSwitchTest, SignalTestOfInputEight)
{
    enum class Set { Block, Half };
    struct Case {
        const char* what;
        long inputs;
        const char* driver;
        Set where;
        float value;
        const char* report;  // null: nothing sent
    };
    const Case cases[] = {
        {"exactly the threshold", 8, kJackRouterDriverName, Set::Block, 0.000001f, "4=0"},
        {"silence", 8, kJackRouterDriverName, Set::Block, 0.0f, "4=0"},
        {"negative signal", 8, kJackRouterDriverName, Set::Block, -0.0000015f, "4=1"},
        {"below the threshold before the gain", 8, kJackRouterDriverName, Set::Half, 0.0000005f, "4=1"},
        {"seven inputs", 7, kJackRouterDriverName, Set::Block, 0.5f, nullptr},
        {"another driver", 8, "Stepped", Set::Block, 0.5f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverScript script;
        script.inputs = c.inputs;
        script.outputs = 2;
        script.bufferSize = 512;
        Load(script, c.driver);
        Start();
        for (int round = 0; round < 2; ++round) {
            for (int buffer = 1; buffer < 93; ++buffer)
                ASSERT_TRUE(Driver().Step());
            if (c.where == Set::Half)
                for (long half = 0; half < 2; ++half)
                    std::fill(InputHalf<float>(7, half), InputHalf<float>(7, half) + Frames(), c.value);
            ASSERT_TRUE(Driver().Step());  // the 93rd: converts what the 94th tests
            EXPECT_TRUE(Parameters().empty());
            if (c.where == Set::Block && c.inputs >= 8)
                std::fill(module->FloatInputs()[7], module->FloatInputs()[7] + Frames(), c.value);
            ASSERT_TRUE(Driver().Step());
            EXPECT_EQ(Parameters(), c.report ? Journal{c.report} : Journal{}) << "round " << round;
            if (c.where == Set::Half)
                for (long half = 0; half < 2; ++half)
                    std::fill(InputHalf<float>(7, half), InputHalf<float>(7, half) + Frames(), 0.0f);
        }
    }
}

// The load: the callbacks' time of a window per processor, in seconds; its
// share of the real time that the window covers is the CPU load in percent.
TEST_F(BufferSwitchTest, LoadOfAWindowOfCallbacks)
{
    struct Case {
        std::int64_t nanoseconds;  // each callback
        int processors;
        double load;
        int percent;
        bool overload;
    };
    const Case cases[] = {
        {1000000, 2, 0.043, 4, false},
        {1000000, 1, 0.086, 8, false},
        {11610000, 1, 0.99846, 100, true},  // 86 x 11.61 ms = 0.99846 s: just above the real time
        {23000000, 2, 0.989, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nanoseconds) + " ns on " + std::to_string(c.processors));
        DriverScript script;
        script.rate = 44100.0;
        script.bufferSize = 512;
        Load(script);
        EXPECT_EQ(module->DriverState().loadWindow, 86);
        EXPECT_NEAR(module->DriverState().loadThreshold, 0.99846, 1e-5);
        module->SetProcessorCount(c.processors);
        for (int i = 0; i < 85; ++i)
            module->CountCallbackTime(c.nanoseconds);
        EXPECT_EQ(module->GetLoad(), 0.0);  // the window is not full yet
        module->CountCallbackTime(c.nanoseconds);
        EXPECT_NEAR(module->GetLoad(), c.load, 1e-9);
        EXPECT_EQ(module->GetCPULoad(), c.percent);
        EXPECT_EQ(module->HasOverload(), c.overload);
        // Nothing clears an overload; a start restarts the measurement.
        for (int i = 0; i < 86; ++i)
            module->CountCallbackTime(1000);
        EXPECT_EQ(module->HasOverload(), c.overload);
        Start();
        EXPECT_EQ(module->GetLoad(), 0.0);
    }
}

TEST_F(BufferSwitchTest, RunningCallbacksMeasureThemselves)
{
    DriverScript script;
    script.rate = 44100.0;
    script.bufferSize = 512;
    Load(script);
    module->SetProcessorCount(1);
    Start();
    for (int i = 0; i < 85; ++i)
        ASSERT_TRUE(Driver().Step());
    EXPECT_EQ(module->GetLoad(), 0.0);
    ASSERT_TRUE(Driver().Step());
    EXPECT_GT(module->GetLoad(), 0.0);
    EXPECT_LT(module->GetLoad(), module->DriverState().loadThreshold);
    EXPECT_FALSE(module->HasOverload());
}

std::atomic<int> g_preparations{0};
std::thread::id g_preparedOn;

SVTXAudioThreadSetup RefusedPreparation()
{
    ++g_preparations;
    g_preparedOn = std::this_thread::get_id();
    SVTXAudioThreadSetup setup;
    setup.pinned = true;
    setup.error = EPERM;
    return setup;
}

// The first callback of each start on the driver's thread prepares it; a
// refusal is tolerated and reported once, on the GUI thread. A driver stepped
// on the creating (GUI) thread leaves that thread as it is.
TEST_F(BufferSwitchTest, TheFirstCallbackAfterEachStartPreparesItsThread)
{
    DriverScript script;
    Load(script);
    module->SetThreadPreparation(&RefusedPreparation);
    g_preparations = 0;
    Start();
    ASSERT_TRUE(Driver().Step());
    EXPECT_EQ(g_preparations.load(), 0);

    std::thread::id worker;
    std::thread([&] {
        worker = std::this_thread::get_id();
        for (int i = 0; i < 3; ++i)
            Driver().Step();
    }).join();
    EXPECT_EQ(g_preparations.load(), 1);
    EXPECT_EQ(g_preparedOn, worker);
    EXPECT_TRUE(module->IsAlive());  // refused, and processed all the same

    StderrCapture err;
    module->Idle();
    module->Idle();
    EXPECT_EQ(err.Take(), "The audio thread runs without real-time set-up: " + std::string(std::strerror(EPERM)) + "\n");

    module->StopDriver();
    Start();
    std::thread([&] { Driver().Step(); }).join();
    EXPECT_EQ(g_preparations.load(), 2);
    StderrCapture again;
    module->Idle();
    EXPECT_EQ(again.Take(), "");
}

int Policy(pthread_t thread, int* priority = nullptr)
{
    int policy = -1;
    sched_param param{};
    pthread_getschedparam(thread, &policy, &param);
    if (priority)
        *priority = param.sched_priority;
    return policy;
}

// The real set-up, on threads of their own: real-time and on one processor,
// or a refusal that leaves the thread as it was.
TEST(AudioThreadSetup, PinsAndRaisesOrReportsTheRefusal)
{
    std::thread([] {
        const SVTXAudioThreadSetup setup = VTXPrepareAudioThread();
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof set, &set), 0);
        if (setup.pinned) {
            EXPECT_EQ(CPU_COUNT(&set), 1);
        }
        const int policy = Policy(pthread_self());
        if (setup.raised) {
            EXPECT_EQ(policy, SCHED_FIFO);
        } else {
            EXPECT_EQ(policy, SCHED_OTHER);
            EXPECT_NE(setup.error, 0);
        }
        if (setup.pinned && setup.raised) {
            EXPECT_EQ(setup.error, 0);
        }
    }).join();

    // A thread that runs real-time already keeps its own priority.
    std::thread([] {
        sched_param param{};
        param.sched_priority = 5;
        if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0)
            return;  // no real-time rights here
        const SVTXAudioThreadSetup setup = VTXPrepareAudioThread();
        int priority = 0;
        EXPECT_TRUE(setup.raised);
        EXPECT_EQ(Policy(pthread_self(), &priority), SCHED_RR);
        EXPECT_EQ(priority, 5);
    }).join();
}

// The driver's messages: what the host supports, its version, and requests.
TEST_F(BufferSwitchTest, AnswersTheDriversMessages)
{
    Load(DriverScript());
    const ASIOCallbacks callbacks = *Driver().Callbacks();
    struct Case {
        long selector, value, answer;
    };
    const Case cases[] = {
        {kAsioSelectorSupported, kAsioEngineVersion, 1},    {kAsioSelectorSupported, kAsioResetRequest, 1},
        {kAsioSelectorSupported, kAsioBufferSizeChange, 0}, {kAsioSelectorSupported, kAsioResyncRequest, 1},
        {kAsioSelectorSupported, kAsioLatenciesChanged, 1}, {kAsioSelectorSupported, kAsioSupportsTimeInfo, 1},
        {kAsioSelectorSupported, kAsioSupportsTimeCode, 1}, {kAsioSelectorSupported, kAsioMMCCommand, 0},
        {kAsioSelectorSupported, kAsioSupportsInputMonitor, 1}, {kAsioSelectorSupported, 11, 0},
        {kAsioEngineVersion, 0, 2},                         {kAsioBufferSizeChange, 0, 0},
        {kAsioLatenciesChanged, 0, 1},                      {kAsioSupportsTimeInfo, 0, 1},
        {kAsioSupportsTimeCode, 0, 0},                      {42, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(callbacks.asioMessage(c.selector, c.value, nullptr, nullptr), c.answer)
            << "selector " << c.selector << " value " << c.value;
    EXPECT_TRUE(gui.events.empty());

    // Without the module nothing is supported.
    module.reset();
    EXPECT_EQ(callbacks.asioMessage(kAsioSelectorSupported, kAsioEngineVersion, nullptr, nullptr), 0);
    EXPECT_EQ(callbacks.asioMessage(kAsioEngineVersion, 0, nullptr, nullptr), 0);
    EXPECT_EQ(callbacks.asioMessage(kAsioResetRequest, 0, nullptr, nullptr), 0);
}

// Requests made on the driver's threads while it runs are handled while it
// runs: the GUI thread's timer sends them, one event per request, and the
// reset reloads and restarts the driver.
TEST_F(BufferSwitchTest, DriverRequestsFromItsThreadsAreHandledWhileItRuns)
{
    const DriverScript script;
    Load(script);
    Start();
    std::thread([] {
        Driver().Notify(kAsioResyncRequest);
        Driver().Step();
        Driver().Notify(kAsioResyncRequest);
        Driver().Notify(kAsioResetRequest);
    }).join();
    EXPECT_TRUE(gui.events.empty());
    EXPECT_TRUE(module->IsRunning());

    module->Idle();
    EXPECT_EQ(gui.events, (Journal{"DriverResync 0", "DriverResync 1", "DriverReset from ASIO Thread",
                                   "DriverPropsChanged"}));
    EXPECT_TRUE(module->IsRunning());
    EXPECT_EQ(*script.made, 2);  // loaded again
    EXPECT_EQ(Parameters(), (Journal{"0=0", "0=1"}));
    gui.events.clear();
    module->Idle();
    EXPECT_TRUE(gui.events.empty());

    // A request from inside the callback waits for the timer too.
    module->SetThreadPreparation(&NoPreparation);
    bool asked = false;
    std::thread([&] {
        asked = Driver().Callbacks()->asioMessage(kAsioResetRequest, 0, nullptr, nullptr) == 1;
    }).join();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(gui.events.empty());
    module->Idle();
    EXPECT_EQ(gui.events.front(), "DriverReset from ASIO Thread");
}

// While the driver runs the GUI thread's timer delivers the engine's queued
// messages; parameter changes stay for the callback.
TEST_F(BufferSwitchTest, WhileRunningTheTimerDeliversMessagesAndTheCallbackParameters)
{
    Load(DriverScript());
    TestModule listener(rig.sides.engine, "listener");
    rig.Controller()->ProcessQueues();
    Start();
    std::thread([&] {
        rig.Controller()->SendMessage(boost::make_shared<CVTXEvent>(
            kEngineConnection, "worker", "listener", EventType::GeneralEvent, EventID::ModuleStoreParameters));
        rig.Controller()->PostParameterChange(sParameterChange("listener", kGUIConnection, "gui", 3, 0.5));
    }).join();
    EXPECT_TRUE(listener.received.empty());

    module->Idle();
    EXPECT_EQ(listener.received.size(), 1u);
    EXPECT_EQ(listener.parameterCount.load(), 0);
    std::thread([] { Driver().Step(); }).join();
    EXPECT_EQ(listener.parameterCount.load(), 1);

    // Stopped, the timer takes both.
    module->StopDriver();
    rig.Controller()->PostParameterChange(sParameterChange("listener", kGUIConnection, "gui", 3, 0.25));
    module->Idle();
    EXPECT_EQ(listener.parameterCount.load(), 2);
}

// A stop asked for off the GUI thread disables processing at once: a
// callback before the stop itself neither converts nor processes.
TEST_F(BufferSwitchTest, NothingIsProcessedOnceAStopIsAsked)
{
    DriverScript script;
    script.inputs = 1;
    script.outputs = 1;
    Load(script);
    Start();
    FeedFloat(0, 1);
    ASSERT_TRUE(Driver().Step());
    module->Idle();
    module->CheckDriverStatus();  // clears the alive flag
    ASSERT_FALSE(module->IsAlive());
    std::thread([&] { module->StopDriver(); }).join();
    EXPECT_TRUE(module->IsRunning());
    FeedFloat(1, 1);
    ASSERT_TRUE(Driver().Step());
    EXPECT_FALSE(module->IsAlive());
    EXPECT_EQ(module->FloatInputs()[0][0], InputValue(0, 0, 0));  // not converted
    module->Idle();
    EXPECT_FALSE(module->IsRunning());
}

// The callback with a program, the signal test and parameter changes on the
// way allocates nothing on the driver's thread.
TEST_F(BufferSwitchTest, TheCallbackAllocatesNothing)
{
    const std::string crossPoint = "Crosspoint 2 x 2";
    rig.AddContent(0, {{crossPoint, 1.0}});
    rig.AddContent(1, {{crossPoint, 2.0}});
    rig.AddContent(2);
    rig.AddChain(0, "Input", 0, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(1, "Group", 1, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(2, "Output", 2, {0, 1}, {0, 1}, {}, {1.0f, 1.0f});
    ASSERT_EQ(rig.Build(), 0);
    owner.program = boost::shared_ptr<CVTXProgram>(rig.program.get(), [](CVTXProgram*) {});

    DriverScript script;
    script.inputs = 8;
    script.outputs = 2;
    script.bufferSize = 512;
    Load(script, kJackRouterDriverName);
    module->ApplyConfig(cfg);
    Start();
    rig.Controller()->ProcessQueues();
    // Fader moves from the GUI side, made before they are counted.
    std::vector<sParameterChange> moves;
    for (int i = 0; i < 20; ++i)
        moves.emplace_back(MakeChainConfigAddress(0), kGUIConnection, "gui", 35, 0.5 + 0.01 * i);
    long allocations = -1;
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            Driver().Step();
        AllocationScope scope;
        for (int i = 0; i < 200; ++i) {
            if (i % 10 == 0)
                rig.sides.gui.controller()->SendParameterChange(moves[static_cast<size_t>(i / 10)]);
            Driver().Step();
        }
        allocations = scope.Count();
    }).join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(Parameters(), (Journal{"4=0", "4=0"}));  // the signal test ran twice: 200 buffers
}

}  // namespace
