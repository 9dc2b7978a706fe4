#pragma once

// "JackRouter": a client of a running JACK server. Each channel is one port
// of the client, named like the channel; the JACK process callback is the
// driver's period.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "AsioDriver.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace Veltrix {

// The name of the JACK server that nobody named otherwise.
constexpr const char* kDefaultJackServerName = "default";

class CVTXJackRouterDriver : public CVTXAsioDriverBase {
public:
    struct Settings {
        std::string clientName = "Notavi KALX";
        std::string serverName;  // empty: "default"
        long inputs = 8;
        long outputs = 8;
        bool connectPhysicalPorts = true;  // on start, in order, as far as there are ports
        // Called on a watch thread when a call to the server has waited
        // longer than kJackHeldCallMs and the server answers no new client
        // either: ends the server when it is the program's own (true then),
        // so that the held call returns. Empty: the call waits.
        std::function<bool()> endSilentServer;
    };

    CVTXJackRouterDriver();
    explicit CVTXJackRouterDriver(Settings settings);
    ~CVTXJackRouterDriver() override;

    // Connects to the server; never starts one.
    ASIOBool init(void* sysRef) override;
    ASIOError start() override;
    // Returns after the last process callback; refused on the process thread.
    ASIOError stop() override;
    ASIOError getLatencies(long* inputLatency, long* outputLatency) override;
    ASIOError getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity) override;
    // Only the server's own rate.
    ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getSampleRate(ASIOSampleRate* sampleRate) override;
    ASIOError setSampleRate(ASIOSampleRate sampleRate) override;

    // Full name of the client's port for a channel ("client:in_1"); empty without buffers.
    std::string PortName(bool input, long channel) const;
    long XrunCount() const { return m_xruns.load(); }

protected:
    long InputCount() const override { return m_settings.inputs; }
    long OutputCount() const override { return m_settings.outputs; }
    ASIOSampleType SampleType() const override { return ASIOSTFloat32LSB; }
    ASIOSampleRate CurrentRate() const override;
    ASIOError AcceptBufferSize(long bufferSize) const override;
    ASIOError OnBuffersCreated() override;
    void OnBuffersDisposing() override;
    bool OnCallbackThread() const override;

private:
    static int Process(unsigned int nframes, void* self);
    static int BufferSizeChanged(unsigned int nframes, void* self);
    static int Xrun(void* self);
    static void Shutdown(void* self);
    void UnregisterPorts();
    void ConnectPhysicalPorts();
    // Runs a call that talks to the server under a watch (see Settings).
    template <typename Call>
    auto Watched(Call call) -> decltype(call());

    Settings m_settings;
    jack_client_t* m_client = nullptr;
    std::vector<jack_port_t*> m_ports;  // one per created buffer, same order
    std::atomic<bool> m_portsReady{false};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_serverGone{false};
    std::atomic<long> m_xruns{0};
    long m_index = 0;
};

// How long a question to a server is waited for at most.
constexpr int kJackQuestionLimitMs = 4000;
// How long a driver call to the server may take before the server is asked
// whether it answers at all; the question then gets the rest of the limit.
constexpr int kJackHeldCallMs = 1000;

// True when a JACK server of that name (empty: "default") accepts a client
// within `limitMs`. The question is asked by a child process (jack_lsp), never
// by a client of this process, and the child is killed when the time is up:
// a stopped server holds a client's open call for as long as it is stopped.
// A set `cancel` ends the question early (false).
bool VTXJackServerAnswers(const std::string& serverName, int limitMs = kJackQuestionLimitMs,
                          const std::atomic<bool>* cancel = nullptr);

}  // namespace Veltrix
