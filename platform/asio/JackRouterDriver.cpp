/*
 * Routes audio through a JACK server: init opens a client without ever starting a server and
 * installs the process, buffer size, xrun and shutdown callbacks; the base's createBuffers then
 * leads to OnBuffersCreated, which registers one port per buffer in buffer order, and start
 * activates the client. Each JACK period, Process copies input ports into the current half, calls
 * the host, copies the output half into the output ports and flips the half. Every call that can
 * block on the server runs through Watched, which keeps a CHeldCallWatch beside it. Once the
 * server shuts down, m_serverGone makes deactivation and port removal skip the server.
 */
#include "JackRouterDriver.h"

#include <jack/jack.h>

#include <pthread.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace Veltrix {

namespace {

// JackNoStartServer keeps a missing server from being started, and JackServerName makes libjack
// use the given name; the status is dropped, so a failure shows only as a null client.
jack_client_t* OpenClient(const std::string& clientName, const std::string& serverName)
{
    // Always named: without a name libjack would take one from the environment.
    const std::string& name = serverName.empty() ? std::string(kDefaultJackServerName) : serverName;
    jack_status_t status{};
    return jack_client_open(clientName.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                            &status, name.c_str());
}

// Watches one call to the server from a thread of its own. A stopped server
// holds the call in a read for as long as it is stopped; once the call has
// waited kJackHeldCallMs the server is asked, as a new client would, and one
// that answers nobody is ended (killing it closes the socket, and the call
// returns). A server that answers is only slow: the call is waited for.
class CHeldCallWatch {
public:
    // With no endServer callback no thread is started and the watch does nothing; the thread is
    // created with every signal blocked so it inherits that mask, and the caller's mask is then
    // restored.
    CHeldCallWatch(const std::string& serverName, const std::function<bool()>& endServer)
    {
        if (!endServer)
            return;
        // Signals are for the program's own threads.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        m_thread = std::thread([this, serverName, endServer] { Watch(serverName, endServer); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    // m_returned is set under the mutex so the wait in Watch sees it, and m_cancel also stops a
    // question to the server that is running, which polls it every 5 ms; join then waits for Watch
    // to end.
    ~CHeldCallWatch()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_returned = true;
        }
        m_cancel = true;
        m_changed.notify_all();
        m_thread.join();
    }
    CHeldCallWatch(const CHeldCallWatch&) = delete;
    CHeldCallWatch& operator=(const CHeldCallWatch&) = delete;

private:
    // Each round waits kJackHeldCallMs for the call to return; on time-out the server is asked
    // with the rest of the kJackQuestionLimitMs budget, an answer starts another round, and
    // silence ends the server unless the call returned while the question ran.
    void Watch(const std::string& serverName, const std::function<bool()>& endServer)
    {
        while (true) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_changed.wait_for(lock, std::chrono::milliseconds(kJackHeldCallMs), [this] { return m_returned; }))
                    return;
            }
            if (VTXJackServerAnswers(serverName, kJackQuestionLimitMs - kJackHeldCallMs, &m_cancel))
                continue;
            if (!m_cancel.load())
                endServer();
            return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_returned = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;  // last: started once the rest is built
};

}  // namespace

// The watch lives exactly as long as the call: its destructor runs after call() returns and stops
// the watching thread, and the call's result is passed through.
template <typename Call>
auto CVTXJackRouterDriver::Watched(Call call) -> decltype(call())
{
    CHeldCallWatch watch(m_settings.serverName, m_settings.endSilentServer);
    return call();
}

CVTXJackRouterDriver::CVTXJackRouterDriver() : CVTXJackRouterDriver(Settings()) {}

CVTXJackRouterDriver::CVTXJackRouterDriver(Settings settings)
    : CVTXAsioDriverBase(kJackRouterDriverName, 1), m_settings(std::move(settings))
{
}

// Buffers go first so the ports are unregistered while the client is still open; stop then
// deactivates before the client is closed.
CVTXJackRouterDriver::~CVTXJackRouterDriver()
{
    if (HasBuffers())
        disposeBuffers();
    if (m_client) {
        stop();
        Watched([this] { return jack_client_close(m_client); });
    }
}

// A second init on an open client succeeds without opening another one.
ASIOBool CVTXJackRouterDriver::init(void*)
{
    if (m_client)
        return ASIOTrue;
    m_client = Watched([this] { return OpenClient(m_settings.clientName, m_settings.serverName); });
    if (!m_client) {
        SetError("JACK server not running");
        return ASIOFalse;
    }
    jack_set_process_callback(m_client, &CVTXJackRouterDriver::Process, this);
    jack_set_buffer_size_callback(m_client, &CVTXJackRouterDriver::BufferSizeChanged, this);
    jack_set_xrun_callback(m_client, &CVTXJackRouterDriver::Xrun, this);
    jack_on_shutdown(m_client, &CVTXJackRouterDriver::Shutdown, this);
    return ASIOTrue;
}

// Refuses to start without a client or after the server shut down, and needs created buffers,
// since only they register the ports.
ASIOError CVTXJackRouterDriver::start()
{
    if (!m_client || m_serverGone.load())
        return ASE_NotPresent;
    if (!HasBuffers())
        return ASE_InvalidMode;
    if (m_active.load())
        return ASE_OK;
    return Watched([this] {
        if (jack_activate(m_client) != 0)
            return ASE_HWMalfunction;
        // The active flag is set once activation succeeds; connecting the physical ports does not
        // report failures.
        m_active = true;
        if (m_settings.connectPhysicalPorts)
            ConnectPhysicalPorts();
        return ASE_OK;
    });
}

ASIOError CVTXJackRouterDriver::stop()
{
    if (!m_client)
        return ASE_NotPresent;
    if (!m_active.load())
        return ASE_OK;
    // Deactivating from the process thread would wait for itself.
    if (OnCallbackThread())
        return ASE_InvalidMode;
    // After the server shut down there is nothing to deactivate, yet the driver still counts as
    // stopped.
    if (!m_serverGone.load())
        Watched([this] { return jack_deactivate(m_client); });
    m_active = false;
    return ASE_OK;
}

// The client thread id is only compared while active, so before start and after stop this answers
// false.
bool CVTXJackRouterDriver::OnCallbackThread() const
{
    return m_client && m_active.load() && pthread_equal(jack_client_thread_id(m_client), pthread_self());
}

ASIOError CVTXJackRouterDriver::getLatencies(long* inputLatency, long* outputLatency)
{
    if (!m_client)
        return ASE_NotPresent;
    // Adds the period to the largest latency of the driver's ports; with a period of 256 and a
    // largest capture maximum of 64 the input latency is 320, and with no ports both latencies
    // equal the period.
    const long period = static_cast<long>(jack_get_buffer_size(m_client));
    jack_nframes_t capture = 0, playback = 0;
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
        jack_latency_range_t range{};
        if (m_buffers[i].input) {
            jack_port_get_latency_range(m_ports[i], JackCaptureLatency, &range);
            capture = std::max(capture, range.max);
        } else {
            jack_port_get_latency_range(m_ports[i], JackPlaybackLatency, &range);
            playback = std::max(playback, range.max);
        }
    }
    *inputLatency = period + static_cast<long>(capture);
    *outputLatency = period + static_cast<long>(playback);
    return ASE_OK;
}

// The server sets the period, so minimum, maximum and preferred are all that one size and
// granularity is 0.
ASIOError CVTXJackRouterDriver::getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity)
{
    if (!m_client)
        return ASE_NotPresent;
    *minSize = *maxSize = *preferredSize = static_cast<long>(jack_get_buffer_size(m_client));
    *granularity = 0;
    return ASE_OK;
}

ASIOSampleRate CVTXJackRouterDriver::CurrentRate() const
{
    return m_client ? static_cast<ASIOSampleRate>(jack_get_sample_rate(m_client)) : 0.0;
}

ASIOError CVTXJackRouterDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    if (!m_client)
        return ASE_NotPresent;
    // Only the server's current rate is accepted, compared exactly: with the server at 48000,
    // asking for 44100 answers ASE_NoClock.
    return sampleRate == CurrentRate() ? ASE_OK : ASE_NoClock;
}

ASIOError CVTXJackRouterDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    if (!m_client)
        return ASE_NotPresent;
    *sampleRate = CurrentRate();
    return ASE_OK;
}

// The rate is never changed; setting succeeds only for the rate already running.
ASIOError CVTXJackRouterDriver::setSampleRate(ASIOSampleRate sampleRate) { return canSampleRate(sampleRate); }

ASIOError CVTXJackRouterDriver::AcceptBufferSize(long bufferSize) const
{
    if (!m_client)
        return ASE_NotPresent;
    // Buffers must match the server's period exactly, else createBuffers fails before allocating.
    return bufferSize == static_cast<long>(jack_get_buffer_size(m_client)) ? ASE_OK : ASE_InvalidMode;
}

// Ports are pushed in m_buffers order, so port i belongs to buffer i everywhere else in this file;
// on a failed registration the ports made so far are unregistered.
ASIOError CVTXJackRouterDriver::OnBuffersCreated()
{
    m_ports.clear();
    const bool registered = Watched([this] {
        for (const Buffer& b : m_buffers) {
            const std::string name = ChannelName(b.input, b.channel);
            jack_port_t* port = jack_port_register(m_client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                   b.input ? JackPortIsInput : JackPortIsOutput, 0);
            if (!port)
                return false;
            m_ports.push_back(port);
        }
        return true;
    });
    if (!registered) {
        UnregisterPorts();
        return ASE_HWMalfunction;
    }
    // Restarts at half 0, and m_portsReady is set last so Process sees the ports only once all
    // exist.
    m_index = 0;
    m_portsReady = true;
    return ASE_OK;
}

void CVTXJackRouterDriver::OnBuffersDisposing() { UnregisterPorts(); }

// The flag is cleared before unregistering, so a later Process call returns without touching the
// ports.
void CVTXJackRouterDriver::UnregisterPorts()
{
    m_portsReady = false;
    if (!m_serverGone.load() && !m_ports.empty())
        Watched([this] {
            for (jack_port_t* port : m_ports)
                jack_port_unregister(m_client, port);
            return 0;
        });
    m_ports.clear();
}

// Finds the port of a channel by its buffer index; an empty string when the channel has no port.
std::string CVTXJackRouterDriver::PortName(bool input, long channel) const
{
    for (std::size_t i = 0; i < m_ports.size(); ++i)
        if (m_buffers[i].input == input && m_buffers[i].channel == channel)
            return jack_port_name(m_ports[i]);
    return std::string();
}

// Pairs the driver's inputs in order with physical capture ports and its outputs with physical
// playback ports: with 8 inputs and 2 capture ports only the first two inputs are connected.
void CVTXJackRouterDriver::ConnectPhysicalPorts()
{
    // Physical capture ports are outputs of the server's side, playback ports inputs.
    const char** capture = jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsOutput);
    const char** playback = jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    std::size_t nextCapture = 0, nextPlayback = 0;
    for (std::size_t i = 0; i < m_ports.size(); ++i) {
        const char* own = jack_port_name(m_ports[i]);
        if (m_buffers[i].input) {
            if (capture && capture[nextCapture])
                jack_connect(m_client, capture[nextCapture++], own);
        } else {
            if (playback && playback[nextPlayback])
                jack_connect(m_client, own, playback[nextPlayback++]);
        }
    }
    if (capture)
        jack_free(capture);
    if (playback)
        jack_free(playback);
}

// Always returns 0 to the server; nothing runs until OnBuffersCreated has finished.
int CVTXJackRouterDriver::Process(unsigned int nframes, void* self)
{
    auto* d = static_cast<CVTXJackRouterDriver*>(self);
    if (!d->m_portsReady.load(std::memory_order_acquire))
        return 0;
    const std::size_t bytes = nframes * sizeof(float);
    // A period of another length than the created buffers would overrun the halves, so the outputs
    // are only silenced.
    if (static_cast<long>(nframes) != d->m_bufferFrames) {
        // The buffer size changed under us: silence until the host has reset.
        for (std::size_t i = 0; i < d->m_ports.size(); ++i)
            if (!d->m_buffers[i].input)
                std::memset(jack_port_get_buffer(d->m_ports[i], nframes), 0, bytes);
        return 0;
    }
    // Reading the half once keeps the copy in, the host call and the copy out on the same half.
    const long index = d->m_index;
    for (std::size_t i = 0; i < d->m_ports.size(); ++i)
        if (d->m_buffers[i].input)
            std::memcpy(d->m_buffers[i].halves[index], jack_port_get_buffer(d->m_ports[i], nframes), bytes);
    d->RunBufferSwitch(index);
    for (std::size_t i = 0; i < d->m_ports.size(); ++i)
        if (!d->m_buffers[i].input)
            std::memcpy(jack_port_get_buffer(d->m_ports[i], nframes), d->m_buffers[i].halves[index], bytes);
    // Flips between halves 0 and 1 for the next period.
    d->m_index = index ^ 1;
    return 0;
}

// Asks the host for a reset only when ports exist and the new size differs from the buffers
// created.
int CVTXJackRouterDriver::BufferSizeChanged(unsigned int nframes, void* self)
{
    auto* d = static_cast<CVTXJackRouterDriver*>(self);
    if (d->m_portsReady.load() && static_cast<long>(nframes) != d->m_bufferFrames)
        d->NotifyHost(kAsioResetRequest);
    return 0;
}

int CVTXJackRouterDriver::Xrun(void* self)
{
    static_cast<CVTXJackRouterDriver*>(self)->m_xruns.fetch_add(1);
    return 0;
}

// The flag is set before the host is told, so the host's reset already finds server calls skipped.
void CVTXJackRouterDriver::Shutdown(void* self)
{
    auto* d = static_cast<CVTXJackRouterDriver*>(self);
    d->m_serverGone = true;
    d->NotifyHost(kAsioResetRequest);
}

// Returns true only when jack_lsp for that server exits with status 0 within limitMs; a failed
// spawn, a nonzero exit, the deadline or the cancel flag all give false.
bool VTXJackServerAnswers(const std::string& serverName, int limitMs, const std::atomic<bool>* cancel)
{
    // Asked by a process of its own: a client opened in this process after its
    // server went away makes libjack free the clients the process still
    // holds (the driver's among them), and a question held by a stopped
    // server is simply killed when its time is up.
    const std::string name = serverName.empty() ? std::string(kDefaultJackServerName) : serverName;
    std::vector<std::string> environment;
    // Any inherited JACK_NO_START_SERVER entry (21 bytes up to the equals sign) is replaced by one
    // set to 1, so the question never starts a server.
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, "JACK_NO_START_SERVER=", 21) != 0)
            environment.emplace_back(*entry);
    environment.emplace_back("JACK_NO_START_SERVER=1");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "jack_lsp", option = "-s", server = name;
    char* argv[] = {program.data(), option.data(), server.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    // A negative limit is clamped to 0, so the child gets one poll before it is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, limitMs));
    int status = 0;
    while (true) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // An interrupted wait is retried; any other wait error gives false.
        if (ended < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline || (cancel && cancel->load())) {
            kill(pid, SIGKILL);
            // The killed child is reaped so it does not linger as a zombie.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace Veltrix
