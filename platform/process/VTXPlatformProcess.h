#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Veltrix {
namespace Platform {

// Starts argv[0] (looked up in PATH) with the arguments as they are; no shell
// ever sees them. With `wait` the result is the program's exit status, else 0
// once it runs; -1 when it could not be started.
using ProcessRunner = std::function<int(const std::vector<std::string>& argv, bool wait)>;

int RunProgram(const std::vector<std::string>& argv, bool wait);
// Replaces how programs are started (tests); an empty runner restores the real one.
void SetProcessRunner(ProcessRunner runner);

// Asks the service manager for an orderly power-off: programs and services are
// stopped properly. True when the request was accepted.
bool RequestPowerOff();
// Opens a file or address with the desktop's preferred application.
bool OpenWithDesktop(const std::string& pathOrAddress);

}  // namespace Platform
}  // namespace Veltrix
