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
// is there and not yet fed, saying "connected <port>" on standard output. Ends
// when the server is not there or goes, and on SIGTERM, without closing its
// client: the process's end is the close.

#include <jack/jack.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "JackSineSource.h"

namespace {

void Terminated(int) { _exit(0); }

void Say(const char* what, const std::string& port)
{
    std::printf("%s %s\n", what, port.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: KalxToneSource <server> <port> [<port> ...]\n");
        return 2;
    }
    signal(SIGTERM, Terminated);
    const std::vector<std::string> targets(argv + 2, argv + argc);

    // One open per process: an open that fails may already have left the
    // library's lock held (see above); the test starts another process. The
    // source is never destroyed: its destructor would close the client.
    auto* sine = new JackSineSource(argv[1]);
    if (!sine->Client())
        _exit(3);
    if (!sine->Activate())
        _exit(1);
    jack_port_t* own = jack_port_by_name(sine->Client(), sine->PortName());
    std::vector<bool> present(targets.size(), false);
    while (!sine->ServerGone()) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (!jack_port_by_name(sine->Client(), targets[i].c_str()))
                continue;
            if (!present[i]) {
                present[i] = true;
                Say("present", targets[i]);
            }
            if (!jack_port_connected_to(own, targets[i].c_str()) && sine->ConnectTo(targets[i]))
                Say("connected", targets[i]);
        }
        usleep(200000);
    }
    _exit(0);
}
