// A 1 kHz tone (JackSineSource's) into the given ports of a test's JACK
// server, from a process of its own. libjack ends a client's notification
// thread at once when the client is closed or its open fails; caught while it
// handles another client's coming or going, the thread leaves a lock of the
// library held, and the next client opened or closed in that process waits
// for ever. A test that takes servers away starts one of these per server.
//
//   KalxToneSource <server> <port> [<port> ...]
//
// Says "present <port>" once a port is there, and feeds each port whenever it
// is there and not yet fed, saying "connected <port>" on standard output. Ends when the server is not there or goes, and
// on SIGTERM, without closing its client: the process's end is the close.

#include <jack/jack.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "JackSineSource.h"

namespace {

std::atomic<bool> g_serverGone{false};
jack_port_t* g_port = nullptr;

int Process(jack_nframes_t frames, void* client)
{
    const jack_nframes_t start = jack_last_frame_time(static_cast<jack_client_t*>(client));
    auto* out = static_cast<float*>(jack_port_get_buffer(g_port, frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
        out[i] = JackTestSine(start + i);
    return 0;
}

void ServerGone(void*) { g_serverGone = true; }

void Terminated(int) { _exit(0); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: KalxToneSource <server> <port> [<port> ...]\n");
        return 2;
    }
    signal(SIGTERM, Terminated);
    const std::string server = argv[1];
    const std::vector<std::string> targets(argv + 2, argv + argc);

    // One open per process: an open that fails may already have left the
    // library's lock held (see above); the test starts another process.
    jack_client_t* client = OpenJackTestClient("kalx-sine", server);
    if (!client)
        _exit(3);
    g_port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, Process, client);
    jack_on_shutdown(client, ServerGone, nullptr);
    if (!g_port || jack_activate(client) != 0)
        _exit(1);
    const std::string own = jack_port_name(g_port);
    std::vector<bool> present(targets.size(), false);
    while (!g_serverGone.load()) {
        for (const std::string& target : targets) {
            jack_port_t* port = jack_port_by_name(client, target.c_str());
            if (port && !present[&target - targets.data()]) {
                present[&target - targets.data()] = true;
                std::printf("present %s\n", target.c_str());
                std::fflush(stdout);
            }
            if (port && !jack_port_connected_to(g_port, target.c_str()) &&
                jack_connect(client, own.c_str(), target.c_str()) == 0) {
                std::printf("connected %s\n", target.c_str());
                std::fflush(stdout);
            }
        }
        usleep(200000);
    }
    _exit(0);
}
