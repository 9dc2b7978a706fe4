#pragma once

// A client of a test's JACK server that writes a sine (1 kHz unless given)
// into one output port, by the frame time of each cycle, so a reader can tell
// which frame it got.

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <string>

// The rate JackTestServer runs at.
constexpr double kJackTestRate = 48000.0;
constexpr float kJackTestSineAmplitude = 0.5f;

// The sample the source writes at an absolute frame time.
inline float JackTestSine(jack_nframes_t frame, double frequency = 1000.0)
{
    constexpr double kPi = 3.14159265358979323846;
    return kJackTestSineAmplitude *
           static_cast<float>(std::sin(2.0 * kPi * frequency * std::fmod(frame, kJackTestRate) / kJackTestRate));
}

// A client of that server only; never starts one.
inline jack_client_t* OpenJackTestClient(const char* name, const std::string& server)
{
    jack_status_t status{};
    return jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                            server.c_str());
}

class JackSineSource {
public:
    // A whole number of hertz: each second of frames starts the sine anew.
    explicit JackSineSource(const std::string& server, double frequency = 1000.0)
        : m_client(OpenJackTestClient("kalx-sine", server)), m_frequency(frequency)
    {
        if (!m_client)
            return;
        m_port = jack_port_register(m_client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &JackSineSource::Process, this);
        jack_on_shutdown(m_client, &JackSineSource::Shutdown, this);
    }
    ~JackSineSource()
    {
        if (m_client)
            jack_client_close(m_client);
    }
    JackSineSource(const JackSineSource&) = delete;
    JackSineSource& operator=(const JackSineSource&) = delete;

    bool Activate() { return m_client && m_port && jack_activate(m_client) == 0; }
    void Deactivate()
    {
        if (m_client)
            jack_deactivate(m_client);
    }
    // Ports connect between active clients only.
    bool ConnectTo(const std::string& port) { return jack_connect(m_client, PortName(), port.c_str()) == 0; }
    jack_client_t* Client() const { return m_client; }
    // The server went away under the source.
    bool ServerGone() const { return m_serverGone.load(); }
    const char* PortName() const { return jack_port_name(m_port); }

private:
    static int Process(jack_nframes_t frames, void* self)
    {
        auto* s = static_cast<JackSineSource*>(self);
        const jack_nframes_t start = jack_last_frame_time(s->m_client);
        auto* out = static_cast<float*>(jack_port_get_buffer(s->m_port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
            out[i] = JackTestSine(start + i, s->m_frequency);
        return 0;
    }

    static void Shutdown(void* self) { static_cast<JackSineSource*>(self)->m_serverGone = true; }

    jack_client_t* m_client;
    double m_frequency;
    jack_port_t* m_port = nullptr;
    std::atomic<bool> m_serverGone{false};
};
