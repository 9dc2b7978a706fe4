/*
 * Turns SIGTERM, SIGINT and SIGHUP into one call on the event loop: the handler writes the
 * signal's number as one byte into a socket pair, and a notifier on the read end passes it to the
 * callback. A shared flag marks the end as begun, set by the first signal, by
 * BeginIgnoringTerminationSignals or by the destructor; once it is set, the handler only prints a
 * notice on standard error.
 */
#include "VTXTerminationSignals.h"

#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Veltrix {

namespace {

// The handler only writes the signal's number to a socket the event loop
// watches, or, once the end has begun, a line saying it was ignored.
int g_signalSocket[2] = {-1, -1};
volatile sig_atomic_t g_endBegun = 0;

void WriteIgnored(int sig)
{
    static const char kHead[] = "Signal ";
    static const char kTail[] = " ignored: the program is ending.\n";
    // Only write is used, as it is async-signal-safe. Signal 15 prints "15"; signal 2 gives number
    // {'0','2'} and prints from its second character, "2".
    char number[2] = {char('0' + (sig / 10) % 10), char('0' + sig % 10)};
    const bool twoDigits = sig >= 10;
    (void)!write(STDERR_FILENO, kHead, sizeof(kHead) - 1);
    (void)!write(STDERR_FILENO, twoDigits ? number : number + 1, twoDigits ? 2 : 1);
    (void)!write(STDERR_FILENO, kTail, sizeof(kTail) - 1);
}

extern "C" void OnTerminationSignal(int sig)
{
    // errno is restored so the interrupted code never sees it changed by write.
    const int saved = errno;
    if (g_endBegun || g_signalSocket[1] < 0) {
        WriteIgnored(sig);
    } else {
        // Set before the write, so a second signal arriving right after is already ignored.
        g_endBegun = 1;
        const unsigned char number = static_cast<unsigned char>(sig);
        (void)!write(g_signalSocket[1], &number, 1);
    }
    errno = saved;
}

}  // namespace

CVTXTerminationSignals::CVTXTerminationSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal))
{
    // A new instance starts with the end not begun.
    g_endBegun = 0;
    // If the pair can't be made, neither the notifier nor the handlers are installed.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalSocket) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_signalSocket[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char number = 0;
        int received = 0;
        // The socket is non-blocking, so the loop stops once drained; with several bytes queued,
        // the last one counts.
        while (read(g_signalSocket[0], &number, 1) == 1)
            received = number;
        // m_handled keeps onSignal to a single call.
        if (received != 0 && !m_handled) {
            m_handled = true;
            m_onSignal(received);
        }
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

CVTXTerminationSignals::~CVTXTerminationSignals()
{
    // The flag is set first and the write end marked -1 before closing, so a handler running now
    // or later prints its notice instead of writing to a closed descriptor.
    g_endBegun = 1;
    if (!m_notifier)
        return;
    // The notifier goes before the descriptor it watches.
    m_notifier.reset();
    const int readEnd = g_signalSocket[0];
    const int writeEnd = g_signalSocket[1];
    g_signalSocket[1] = -1;
    g_signalSocket[0] = -1;
    close(writeEnd);
    close(readEnd);
}

void BeginIgnoringTerminationSignals() { g_endBegun = 1; }

bool TerminationSignalsIgnored() { return g_endBegun != 0; }

}  // namespace Veltrix
