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
//     for itself (default 60 s at 512 frames) and, beside it on the same
//     server for the same time, a bare pass-through client of its own. Reports
//     the xruns the server announced, the cycles each client missed or ended
//     late by its own clock, the clients the server named as not finished in
//     time, and the engine's own load figure. It only reports: the exit code
//     says nothing about xruns.
#include <QCoreApplication>

#include <jack/jack.h>

#include <signal.h>
#include <dirent.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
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
#include "BenchProcess.h"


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
    DummyServer(std::string name, long frames, std::string log)
        : m_name(std::move(name)), m_frames(frames), m_log(std::move(log))
    {
    }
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
        // The server's own messages name the clients that were late.
        m_pid = SpawnProgram({"jackd", "-n", m_name, "-d", "dummy", "-r", "48000", "-p", std::to_string(m_frames)}, m_log);
        if (m_pid == 0)
            return false;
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
    std::string m_log;
    pid_t m_pid = 0;
};

// A client that only copies its inputs to its outputs, as the least any
// client does, with the same ports and connections as the engine's driver.
// Besides the xruns the server announces, it counts the cycles it missed
// (its frame time jumped) and those its callback finished after the cycle's
// deadline.
class BareClient {
public:
    ~BareClient()
    {
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
        }
    }
    bool Open(const std::string& server, int inputs, int outputs)
    {
        jack_status_t status{};
        m_client = jack_client_open("kalx-bare", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                    &status, server.c_str());
        if (!m_client)
            return false;
        for (int i = 0; i < inputs; ++i)
            m_inputs.push_back(jack_port_register(m_client, ("in_" + std::to_string(i + 1)).c_str(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        for (int i = 0; i < outputs; ++i)
            m_outputs.push_back(jack_port_register(m_client, ("out_" + std::to_string(i + 1)).c_str(),
                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        jack_set_process_callback(m_client, &BareClient::Process, this);
        jack_set_xrun_callback(m_client, &BareClient::Xrun, this);
        if (jack_activate(m_client) != 0)
            return false;
        const char** capture = jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsOutput);
        const char** playback = jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        for (std::size_t i = 0; capture && capture[i] && i < m_inputs.size(); ++i)
            jack_connect(m_client, capture[i], jack_port_name(m_inputs[i]));
        for (std::size_t i = 0; playback && playback[i] && i < m_outputs.size(); ++i)
            jack_connect(m_client, jack_port_name(m_outputs[i]), playback[i]);
        if (capture)
            jack_free(capture);
        if (playback)
            jack_free(playback);
        return true;
    }
    long Xruns() const { return m_xruns.load(); }
    long Missed() const { return m_missed.load(); }
    long Late() const { return m_late.load(); }
    long Cycles() const { return m_cycles.load(); }
    long Thread() const { return m_tid.load(); }

private:
    static int Process(jack_nframes_t frames, void* self)
    {
        auto* b = static_cast<BareClient*>(self);
        if (b->m_tid.load(std::memory_order_relaxed) == 0)
            b->m_tid.store(long(syscall(SYS_gettid)));
        jack_nframes_t now = 0;
        jack_time_t start = 0, next = 0;
        float period = 0;
        jack_get_cycle_times(b->m_client, &now, &start, &next, &period);
        if (b->m_cycles.load(std::memory_order_relaxed) > 0 && now != b->m_lastFrame + frames)
            b->m_missed.fetch_add(long((now - b->m_lastFrame) / std::max<jack_nframes_t>(frames, 1)) - 1);
        b->m_lastFrame = now;
        const std::size_t shared = std::min(b->m_inputs.size(), b->m_outputs.size());
        for (std::size_t i = 0; i < b->m_outputs.size(); ++i) {
            auto* out = static_cast<float*>(jack_port_get_buffer(b->m_outputs[i], frames));
            if (i < shared)
                std::memcpy(out, jack_port_get_buffer(b->m_inputs[i], frames), frames * sizeof(float));
            else
                std::memset(out, 0, frames * sizeof(float));
        }
        if (jack_get_time() > next)
            b->m_late.fetch_add(1);
        b->m_cycles.fetch_add(1);
        return 0;
    }
    static int Xrun(void* self)
    {
        static_cast<BareClient*>(self)->m_xruns.fetch_add(1);
        return 0;
    }

    jack_client_t* m_client = nullptr;
    std::vector<jack_port_t*> m_inputs, m_outputs;
    jack_nframes_t m_lastFrame = 0;
    std::atomic<long> m_xruns{0}, m_missed{0}, m_late{0}, m_cycles{0}, m_tid{0};
};

// What the kernel counts for one thread of this process.
struct ThreadStats {
    long minorFaults = 0, majorFaults = 0, voluntary = 0, involuntary = 0;
    bool realTime = false;
};

ThreadStats ReadThreadStats(long tid)
{
    ThreadStats t;
    const std::string dir = "/proc/self/task/" + std::to_string(tid);
    std::ifstream stat(dir + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which ends with the last ')': state is field 3.
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::vector<std::string> f;
        for (std::string x; fields >> x;)
            f.push_back(x);
        // Field n of the file is f[n - 3].
        if (f.size() > 38) {
            t.minorFaults = std::atol(f[10 - 3].c_str());
            t.majorFaults = std::atol(f[12 - 3].c_str());
            const long policy = std::atol(f[41 - 3].c_str());
            t.realTime = policy == 1 || policy == 2;
        }
    }
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            t.voluntary = std::atol(line.c_str() + 24);
        else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            t.involuntary = std::atol(line.c_str() + 27);
    }
    return t;
}

// The threads of this process that run with a real-time policy: the clients' callback threads.
std::map<long, ThreadStats> RealTimeThreads()
{
    std::map<long, ThreadStats> out;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        const long tid = std::atol(e->d_name);
        if (tid <= 0)
            continue;
        const ThreadStats t = ReadThreadStats(tid);
        if (t.realTime)
            out[tid] = t;
    }
    closedir(d);
    return out;
}

// How often the server's messages name `client` as not finished in time.
long NamedLate(const std::string& log, const std::string& client)
{
    std::ifstream in(log);
    long count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("client = " + client + " ") != std::string::npos && line.find("not finished") != std::string::npos)
            ++count;
    return count;
}

// Lines of the server's messages that tell of xruns without naming a client.
long ServerXrunLines(const std::string& log)
{
    std::ifstream in(log);
    long count = 0;
    for (std::string line; std::getline(in, line);)
        if ((line.find("xrun") != std::string::npos || line.find("XRun") != std::string::npos ||
             line.find("late") != std::string::npos) &&
            line.find("client = ") == std::string::npos)
            ++count;
    return count;
}

int Xruns(int seconds, long frames)
{
    char logTemplate[] = "/tmp/kalx-jackd-XXXXXX";
    const int logFd = mkstemp(logTemplate);
    if (logFd < 0) {
        std::perror("mkstemp");
        return 1;
    }
    close(logFd);
    const std::string log = logTemplate;
    struct RemoveLog {
        std::string path;
        ~RemoveLog() { std::remove(path.c_str()); }
    } removeLog{log};
    DummyServer server("kalx-bench-" + std::to_string(getpid()), frames, log);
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
    BareClient bare;
    if (!bare.Open(server.Name(), kInputs, kOutputs)) {
        std::fprintf(stderr, "the bare client did not start\n");
        return 1;
    }
    const long engineXrunsBefore = g_jack->XrunCount();
    // The callback threads' counts from a settled start on.
    for (int i = 0; i < 100 && bare.Thread() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::map<long, ThreadStats> threadsBefore = RealTimeThreads();
    // The GUI thread meanwhile: the module's timer drains the engine controller.
    // The engine's load as its own measurement gives it, unrounded.
    const double threshold = e.module->DriverState().loadThreshold;
    const auto percent = [&] { return threshold > 0.0 ? 100.0 * e.module->GetLoad() / threshold : 0.0; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    double highest = 0.0;
    auto guiController = e.gui.GetController();
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        // The GUI's own share, as its timer takes it: the level reports. Left
        // waiting, they overflow the ring and the callback allocates.
        guiController->ProcessQueues();
        highest = std::max(highest, percent());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const long xruns = g_jack->XrunCount() - engineXrunsBefore;
    const long bareXruns = bare.Xruns();
    const std::map<long, ThreadStats> threadsAfter = RealTimeThreads();
    const double load = percent();
    const bool alive = e.module->IsAlive() || highest > 0.0;
    const bool overload = e.module->HasOverload();
    e.module->StopDriver();
    std::printf("JACK dummy backend, %ld frames at %.0f Hz, %d s, engine and bare pass-through client side by side:\n",
                frames, kRate, seconds);
    std::printf("  xruns announced to the engine %ld, to the bare client %ld\n", xruns, bareXruns);
    std::printf("  named by the server as not finished in time: engine %ld, bare client %ld; other xrun lines %ld\n",
                NamedLate(log, "Notavi KALX"), NamedLate(log, "kalx-bare"), ServerXrunLines(log));
    std::printf("  bare client: %ld cycles, %ld missed, %ld ended after the deadline\n", bare.Cycles(), bare.Missed(),
                bare.Late());
    // Page faults and waits in the callback threads: a lock or a first touch
    // shows as more than the bare client's.
    for (const auto& [tid, after] : threadsAfter) {
        auto before = threadsBefore.find(tid);
        if (before == threadsBefore.end())
            continue;
        std::printf("  callback thread %-12s page faults %ld minor %ld major, context switches %ld waiting %ld preempted\n",
                    tid == bare.Thread() ? "bare client" : "engine", after.minorFaults - before->second.minorFaults,
                    after.majorFaults - before->second.majorFaults, after.voluntary - before->second.voluntary,
                    after.involuntary - before->second.involuntary);
    }
    std::printf("  engine load %.4f %% (highest %.4f %%) of the real time per processor%s%s\n", load, highest,
                overload ? ", overload seen" : "", alive ? "" : ", no callbacks seen");
    return 0;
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
