#pragma once

// SIGTERM, SIGINT and SIGHUP (a shutdown, a logout, a service manager) close
// the program as Exit does. Once its end has begun, by the first of them or by
// the window (Exit answered, the window closed), further ones are taken and
// ignored with a line on standard error, so that the take's files, their hash
// records and the court log are finished: only SIGKILL ends it at once.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace Veltrix {

class CVTXTerminationSignals {
public:
    // Installs the handlers; `onSignal` runs on the event loop for the first
    // signal only, and not at all when the end had begun before it came.
    explicit CVTXTerminationSignals(std::function<void(int)> onSignal);
    // The handlers stay installed: the program is ending, and a signal until
    // its exit is still ignored.
    ~CVTXTerminationSignals();
    CVTXTerminationSignals(const CVTXTerminationSignals&) = delete;
    CVTXTerminationSignals& operator=(const CVTXTerminationSignals&) = delete;
    // True once `onSignal` has run.
    bool Handled() const { return m_handled; }

private:
    std::function<void(int)> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_handled = false;
};

// The end has begun: from now on every termination signal is ignored.
void BeginIgnoringTerminationSignals();
bool TerminationSignalsIgnored();

}  // namespace Veltrix
