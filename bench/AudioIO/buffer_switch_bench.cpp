// The driver's buffer callback as the engine runs it: the audio interface
// module with the current program of 8 inputs and 4 chains (two input chains
// of four channels with cross-points into a group, the group's cross-point
// into an output chain), in JackRouter mode (gains and signal test included).
//
//   buffer_switch_bench [blocks]
//     Steps a server-less driver from a thread of its own at 64, 256 and 512
//     frames (48000 Hz) and reports each callback's time as a share of its
//     period and the heap allocations that the callback makes (exit 2 when
//     there are any). Every tenth block a fader moves on the GUI side.
//   buffer_switch_bench xruns [seconds] [frames]
//     Runs the engine on a JACK server with the dummy backend that it starts
//     for itself (default 60 s at 512 frames) and reports the xruns that the
//     server announced and the engine's own load figure (exit 2 on xruns).
#include <QCoreApplication>

#include <jack/jack.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "EngineBenchRig.h"
#include "AsioDriver.h"
#include "JackRouterDriver.h"
#include "VTXApplicationCfg.h"
#include "AudioIO/VTXAsioInterface.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXHostController.h"
#include "Engine/VTXProgram.h"
#include "VTXProgramCfg.h"
#include "PluginHosting/VTXVSTHost.h"
#include "AllocationCounter.h"

extern char** environ;

using namespace Veltrix;
using namespace Veltrix::benchrig;

namespace {

constexpr double kRate = 48000.0;
constexpr int kInputs = 8;
constexpr int kOutputs = 8;
constexpr double kPi = 3.14159265358979323846;

// Takes what the engine sends to the audio interface's GUI side.
class GuiListener : public CVTXModule {
public:
    explicit GuiListener(Side& side) : CVTXModule(side.GetController(), kAsioInterfaceAddress, side.GetName()) {}
    ~GuiListener() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    int OnParameterChange(const std::string&, int, double) override { return 0; }
    void ProcessMessage(IVTXMessagePtr) override {}
};

// The engine's two sides, the plug-in host, the program and the audio
// interface module on whichever driver is installed as "JackRouter".
class Engine : public IVTXAsioInterfaceOwner {
public:
    explicit Engine(long frames)
    {
        gui.AddConnection(&engine);
        engine.AddConnection(&gui);
        app.reset(new CVTXApplicationCfg());
        app->setDefaults();
        app->Preferences().VSTHost().autoVSTScanEnabled = false;
        CVTXAudioPropertiesCfg& props = *app->Preferences().ASIOHost().properties();
        props.sampleRate = kRate;
        props.bufferSize = static_cast<VTXLong>(frames);
        props.outputChannels.clear();
        for (VTXLong c = 0; c < kOutputs; ++c)
            props.outputChannels[c] = "out_" + std::to_string(c + 1);
        engine.config = app;

        CVTXProgramCfg& record = app->Preferences().CurrentProgram();
        AddContent(record, 0, MakeCrossPointName(4, 2), 2.0);
        AddContent(record, 1, MakeCrossPointName(4, 2), 2.0);
        AddContent(record, 2, MakeCrossPointName(2, 2), 3.0);
        AddContent(record, 3, std::string(), 0.0);
        AddChain(record, 0, "Input", 0, {0, 1, 2, 3}, {0, 1}, {1.0f, 1.0f, 1.0f, 1.0f}, {});
        AddChain(record, 1, "Input", 1, {4, 5, 6, 7}, {0, 1}, {1.0f, 1.0f, 1.0f, 1.0f}, {});
        AddChain(record, 2, "Group", 2, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
        AddChain(record, 3, "Output", 3, {0, 1}, {0, 1}, {}, {1.0f, 1.0f});

        host = std::make_unique<CVTXVSTHost>(engine.GetController(), CVTXVSTHost::kAddress, kEngineConnection);
        host->Initialize(app->Preferences().vstHost);
        program = boost::make_shared<CVTXProgram>(engine.GetController(), kCurrentProgramAddress, kEngineConnection);
        built = program->Initialize(app->Preferences().currentProgram) == 0;
        program->ApplyConfig(app->Preferences().currentProgram);

        asioCfg.reset(new CVTXASIOCfg());
        asioCfg->setDefaults();
        asioCfg->currentDriverName = kJackRouterDriverName;
        module = std::make_unique<CVTXAsioInterface>(this, engine.GetController(), asioCfg, kAsioInterfaceAddress,
                                                     kEngineConnection);
        module->InitDriver(kJackRouterDriverName);
        module->ApplyConfig(asioCfg);
        engine.GetController()->ProcessQueues();  // the audio thread sees the new modules
    }
    ~Engine() override
    {
        module.reset();
        program.reset();
        host.reset();
    }
    boost::shared_ptr<CVTXProgram> GetCurrentProgram() override { return program; }

    Side gui{kGUIConnection, kGUIController};
    Side engine{kEngineConnection, kEngineController};
    GuiListener listener{gui};
    boost::shared_ptr<CVTXApplicationCfg> app;
    std::unique_ptr<CVTXVSTHost> host;
    boost::shared_ptr<CVTXProgram> program;
    boost::shared_ptr<CVTXASIOCfg> asioCfg;
    std::unique_ptr<CVTXAsioInterface> module;
    bool built = false;
};

CVTXNullAsioDriver* g_stepped = nullptr;
CVTXJackRouterDriver* g_jack = nullptr;

int CallbackCost(int blocks)
{
    long totalAllocations = 0;
    std::printf("callback: %d inputs, %d outputs, 4 chains (2 input, 1 group, 1 output) with cross-points, "
                "JackRouter mode, %.0f Hz, %d blocks per size\n",
                kInputs, kOutputs, kRate, blocks);
    std::printf("%6s %10s %10s %8s %10s %8s %10s %8s %10s %6s\n", "frames", "period ns", "median ns", "%", "p99 ns",
                "%", "worst ns", "%", "alloc/blk", "load%");
    for (long frames : {64L, 256L, 512L}) {
        CVTXNullAsioDriver::Settings settings;
        settings.inputs = kInputs;
        settings.outputs = kOutputs;
        settings.sampleRate = kRate;
        settings.bufferSize = frames;
        settings.manualClock = true;
        CVTXAsioDriverRegistry::SetEntries({{kJackRouterDriverName, [settings] {
                                                 auto* d = new CVTXNullAsioDriver(settings);
                                                 g_stepped = d;
                                                 return std::unique_ptr<IVTXAsioDriver>(d);
                                             }}});
        Engine e(frames);
        if (!e.built || !e.module->IsLoaded() || !g_stepped) {
            std::fprintf(stderr, "engine not ready at %ld frames\n", frames);
            return 1;
        }
        e.module->StartDriver();
        for (long half = 0; half < 2; ++half)
            for (long c = 0; c < kInputs; ++c) {
                auto* in = static_cast<float*>(g_stepped->BufferHalf(true, c, half));
                for (long k = 0; k < frames; ++k)
                    in[k] = static_cast<float>(0.1 * std::sin(2.0 * kPi * 100.0 * (c + 1) * (k + half * frames) / kRate));
            }
        std::vector<sParameterChange> moves;
        for (int i = 0; i < 8; ++i)
            moves.emplace_back(MakeChainConfigAddress(i % 2), kGUIConnection, "bench", 35 + i % 4, 0.5 + 0.0625 * i);

        std::vector<double> nanoseconds;
        nanoseconds.reserve(static_cast<size_t>(blocks));
        long allocations = 0;
        std::thread driver([&] {
            auto guiController = e.gui.GetController();
            for (int b = 0; b < blocks; ++b) {
                if (b % 10 == 0)
                    guiController->SendParameterChange(moves[static_cast<size_t>(b / 10) % moves.size()]);
                benchalloc::t_allocations = 0;
                benchalloc::t_counting = true;
                const auto start = std::chrono::steady_clock::now();
                g_stepped->Step();
                const auto end = std::chrono::steady_clock::now();
                benchalloc::t_counting = false;
                allocations += benchalloc::t_allocations;
                nanoseconds.push_back(std::chrono::duration<double, std::nano>(end - start).count());
                guiController->ProcessQueues();  // the GUI's share: the level reports
            }
        });
        driver.join();
        const int load = e.module->GetCPULoad();
        e.module->StopDriver();

        const double period = 1e9 * static_cast<double>(frames) / kRate;
        const double median = Percentile(nanoseconds, 0.5);
        const double p99 = Percentile(nanoseconds, 0.99);
        const double worst = Percentile(nanoseconds, 1.0);
        std::printf("%6ld %10.0f %10.0f %8.4f %10.0f %8.4f %10.0f %8.4f %10.3f %6d\n", frames, period, median,
                    100.0 * median / period, p99, 100.0 * p99 / period, worst, 100.0 * worst / period,
                    static_cast<double>(allocations) / blocks, load);
        totalAllocations += allocations;
        g_stepped = nullptr;
    }
    return totalAllocations == 0 ? 0 : 2;
}

// A JACK server with the dummy backend under a name of our own, stopped by pid.
class DummyServer {
public:
    DummyServer(std::string name, long frames) : m_name(std::move(name)), m_frames(frames) {}
    ~DummyServer()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 300 && waitpid(m_pid, nullptr, WNOHANG) != m_pid; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, WNOHANG);
    }
    bool Start()
    {
        // The probes below fail until the server is up; libjack would say so each time.
        jack_set_error_function([](const char*) {});
        std::vector<std::string> args = {"jackd", "-n", m_name, "-d", "dummy", "-r", "48000", "-p",
                                         std::to_string(m_frames)};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&m_pid, "jackd", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            m_pid = 0;
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            if (VTXJackServerAnswers(m_name))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    long m_frames;
    pid_t m_pid = 0;
};

int Xruns(int seconds, long frames)
{
    DummyServer server("kalx-bench-" + std::to_string(getpid()), frames);
    if (!server.Start()) {
        std::fprintf(stderr, "jackd -d dummy did not start\n");
        return 1;
    }
    CVTXJackRouterDriver::Settings settings;
    settings.serverName = server.Name();
    CVTXAsioDriverRegistry::SetEntries({{kJackRouterDriverName, [settings] {
                                             auto* d = new CVTXJackRouterDriver(settings);
                                             g_jack = d;
                                             return std::unique_ptr<IVTXAsioDriver>(d);
                                         }}});
    Engine e(frames);
    if (!e.built || !e.module->IsLoaded() || !g_jack) {
        std::fprintf(stderr, "engine not ready on the JACK server\n");
        return 1;
    }
    if (e.module->StartDriver() != 0) {
        std::fprintf(stderr, "the driver did not start\n");
        return 1;
    }
    // The GUI thread meanwhile: the module's timer drains the engine controller.
    // The engine's load as its own measurement gives it, unrounded.
    const double threshold = e.module->DriverState().loadThreshold;
    const auto percent = [&] { return threshold > 0.0 ? 100.0 * e.module->GetLoad() / threshold : 0.0; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    double highest = 0.0;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        highest = std::max(highest, percent());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const long xruns = g_jack->XrunCount();
    const double load = percent();
    const bool alive = e.module->IsAlive() || highest > 0.0;
    const bool overload = e.module->HasOverload();
    e.module->StopDriver();
    std::printf("JACK dummy backend, %ld frames at %.0f Hz, %d s: %ld xruns; engine load %.4f %% "
                "(highest %.4f %%) of the real time per processor%s%s\n",
                frames, kRate, seconds, xruns, load, highest, overload ? ", overload seen" : "",
                alive ? "" : ", no callbacks seen");
    return xruns == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the module's timers
    if (argc > 1 && std::strcmp(argv[1], "xruns") == 0) {
        const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
        const long frames = argc > 3 ? std::max(16L, std::atol(argv[3])) : 512L;
        return Xruns(seconds, frames);
    }
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    return CallbackCost(blocks);
}
