// The engine's buffer callback on a JACK server with the dummy backend: a
// test client feeds a 1 kHz sine into the engine's first input, another reads
// its first output.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "ControllerHarness.h"
#include "JackRouterDriver.h"
#include "JackSineSource.h"
#include "JackTestServer.h"
#include "AudioIO/VTXAsioInterface.h"
#include "VTXAudioDeviceCfg.h"

using namespace Veltrix;

namespace {

constexpr double kRate = kJackTestRate;
constexpr jack_nframes_t kPeriod = 512;

// Keeps every cycle's frame time and samples in memory made beforehand.
class Recorder {
public:
    Recorder(const std::string& server, std::size_t cycles)
        : m_client(OpenJackTestClient("kalx-probe", server)), m_times(cycles), m_samples(cycles * kPeriod)
    {
        if (!m_client)
            return;
        m_port = jack_port_register(m_client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &Recorder::Process, this);
        jack_set_xrun_callback(m_client, &Recorder::Xrun, this);
    }
    ~Recorder()
    {
        if (m_client)
            jack_client_close(m_client);
    }
    bool Activate() { return m_client && m_port && jack_activate(m_client) == 0; }
    void Deactivate() { jack_deactivate(m_client); }
    const char* PortName() const { return jack_port_name(m_port); }
    std::size_t Cycles() const { return m_count.load(); }
    jack_nframes_t Time(std::size_t cycle) const { return m_times[cycle]; }
    const float* Samples(std::size_t cycle) const { return &m_samples[cycle * kPeriod]; }
    // Whether the server reported a client late (an xrun) near this cycle.
    // The report reaches this client's notification thread after the cycle,
    // on a loaded machine a good deal after it.
    bool NearXrun(std::size_t cycle) const
    {
        const std::size_t n = std::min(m_xrunCount.load(), m_xruns.size());
        for (std::size_t i = 0; i < n; ++i) {
            const long long d = static_cast<long long>(m_xruns[i]) - static_cast<long long>(m_times[cycle]);
            if (d >= -4LL * kPeriod && d <= 48LL * kPeriod)
                return true;
        }
        return false;
    }
    // Xruns beyond the room kept for them leave their periods unexcused.
    bool XrunsAllKept() const { return m_xrunCount.load() <= m_xruns.size(); }
    std::size_t Xruns() const { return m_xrunCount.load(); }

private:
    static int Process(jack_nframes_t frames, void* self)
    {
        auto* r = static_cast<Recorder*>(self);
        const std::size_t n = r->m_count.load(std::memory_order_relaxed);
        if (frames != kPeriod || n >= r->m_times.size())
            return 0;
        r->m_times[n] = jack_last_frame_time(r->m_client);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(r->m_port, frames));
        std::copy(in, in + frames, &r->m_samples[n * kPeriod]);
        r->m_count.store(n + 1, std::memory_order_release);
        return 0;
    }

    static int Xrun(void* self)
    {
        auto* r = static_cast<Recorder*>(self);
        const std::size_t n = r->m_xrunCount.fetch_add(1);
        if (n < r->m_xruns.size())
            r->m_xruns[n] = jack_frame_time(r->m_client);
        return 0;
    }

    jack_client_t* m_client;
    jack_port_t* m_port = nullptr;
    std::vector<jack_nframes_t> m_times;
    std::vector<float> m_samples;
    std::atomic<std::size_t> m_count{0};
    std::vector<jack_nframes_t> m_xruns = std::vector<jack_nframes_t>(4096);
    std::atomic<std::size_t> m_xrunCount{0};
};

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "upDeckEngineTests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// The sine comes back on output 1 exactly one period later, raised by 2.818
// and lowered by 0.3548616, and every period of 10 s of audio (at least 5 s
// on a heavily loaded machine) is there once: a dropped or repeated period would shift the phase by 512
// frames, which is not a whole number of the sine's periods.
TEST(BufferSwitchOnJack, ASineComesBackOnePeriodLaterAtUnityGain)
{
    EnsureApplication();
    JackTestServer server(UniqueJackServerName("loop"));
    ASSERT_TRUE(server.Start());
    const auto saved = CVTXAsioDriverRegistry::Entries();
    CVTXJackRouterDriver::Settings settings;
    settings.serverName = server.Name();
    settings.connectPhysicalPorts = false;
    CVTXAsioDriverRegistry::SetEntries(
        {{kJackRouterDriverName, [settings] { return std::unique_ptr<IVTXAsioDriver>(new CVTXJackRouterDriver(settings)); }}});

    TwoSides sides;
    TestModule gui(sides.gui, kAsioInterfaceAddress);  // takes what the engine sends to the GUI side
    boost::shared_ptr<CVTXASIOCfg> cfg(new CVTXASIOCfg());
    cfg->setDefaults();
    cfg->currentDriverName = kJackRouterDriverName;
    auto module = std::make_unique<CVTXAsioInterface>(nullptr, sides.engine.GetController(), cfg,
                                                      kAsioInterfaceAddress, kEngineConnection);
    module->InitDriver(kJackRouterDriverName);
    ASSERT_TRUE(module->IsLoaded());
    ASSERT_TRUE(module->IsJackRouterMode());
    ASSERT_EQ(module->DriverState().preferredSize, static_cast<long>(kPeriod));

    // At least 14 s, and on a loaded machine on until 10 s of periods away
    // from server gaps and xruns have come (at most 45 s). A machine that
    // leaves fewer still must give 5 s.
    constexpr double kSeconds = 14.0, kMostSeconds = 45.0;
    const auto wanted = static_cast<std::size_t>(kSeconds * kRate / kPeriod);
    const auto most = static_cast<std::size_t>(kMostSeconds * kRate / kPeriod);
    const auto enough = static_cast<std::size_t>(10.0 * kRate / kPeriod);
    const auto needed = static_cast<std::size_t>(5.0 * kRate / kPeriod);
    JackSineSource source(server.Name());
    Recorder recorder(server.Name(), most + 200);
    ASSERT_TRUE(source.Activate());
    ASSERT_TRUE(recorder.Activate());
    ASSERT_EQ(module->StartDriver(), 0);
    // Ports connect between active clients only.
    ASSERT_EQ(jack_connect(source.Client(), source.PortName(), "Notavi KALX:in_1"), 0);
    ASSERT_EQ(jack_connect(source.Client(), "Notavi KALX:out_1", recorder.PortName()), 0);

    // A period is compared when the server ran the cycle right after the one
    // before it and reported no client late around it.
    const auto comparable = [&recorder](std::size_t c) {
        return recorder.Time(c) == recorder.Time(c - 1) + kPeriod && !recorder.NearXrun(c);
    };
    // The GUI thread meanwhile: its timer drains the engine controller.
    const std::size_t begin = recorder.Cycles();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (auto check = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() < deadline;) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::size_t now = recorder.Cycles();
        if (now >= begin + most)
            break;
        if (now < begin + wanted || std::chrono::steady_clock::now() < check)
            continue;
        check = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        // The last half second's xruns may not have been reported yet.
        std::size_t usable = 0;
        for (std::size_t c = begin + 1; c + 48 < now; ++c)
            usable += comparable(c) ? 1 : 0;
        if (usable >= enough + 100)
            break;
    }
    EXPECT_TRUE(module->IsAlive());
    // Only periods that the running engine produced.
    const std::size_t cycles = recorder.Cycles();
    recorder.Deactivate();
    EXPECT_EQ(module->StopDriver(), 0);

    // From the first period that carries anything to the end.
    std::size_t first = begin;
    while (first < cycles) {
        const float* s = recorder.Samples(first);
        if (std::any_of(s, s + kPeriod, [](float v) { return std::fabs(v) > 1e-3f; }))
            break;
        ++first;
    }
    // A loaded machine can make the server itself skip a cycle (its frame time
    // jumps, for every client alike); the period after such a gap has no
    // neighbour to be compared with and is left out. So are the periods around
    // an xrun the server reports: a client woken too late is the machine's
    // doing, not the engine's.
    double product = 0.0, power = 0.0;
    std::size_t mismatches = 0, compared = 0, serverGaps = 0, nearXruns = 0;
    for (std::size_t c = first + 1; c < cycles; ++c) {
        if (!comparable(c)) {
            ++(recorder.Time(c) != recorder.Time(c - 1) + kPeriod ? serverGaps : nearXruns);
            continue;
        }
        ++compared;
        const float* s = recorder.Samples(c);
        for (jack_nframes_t i = 0; i < kPeriod; ++i) {
            const float sent = JackTestSine(recorder.Time(c) + i - kPeriod);
            const float expected = (sent * kJackRouterInputGain) * kJackRouterOutputGain;
            if (std::fabs(s[i] - expected) > 1e-6f && mismatches++ < 5)
                ADD_FAILURE() << "period " << c - first << " frame " << i << ": " << s[i] << " instead of " << expected;
            product += static_cast<double>(s[i]) * sent;
            power += static_cast<double>(sent) * sent;
        }
    }
    std::printf("periods compared: %zu, cycles the server skipped: %zu, periods near xruns: %zu (%zu xruns)\n",
                compared, serverGaps, nearXruns, recorder.Xruns());
    EXPECT_TRUE(recorder.XrunsAllKept()) << recorder.Xruns() << " xruns";
    EXPECT_GE(compared, needed)
        << "periods compared: " << compared << ", cycles the server skipped: " << serverGaps
        << ", periods near xruns: " << nearXruns << " (" << recorder.Xruns() << " xruns)";
    EXPECT_EQ(mismatches, 0u);
    EXPECT_NEAR(product / power, 0.99999, 1e-5);

    module.reset();
    CVTXAsioDriverRegistry::SetEntries(saved);
}

}  // namespace
