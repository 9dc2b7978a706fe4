#pragma once

// The crash report of the main program: on a fatal signal one line goes to the
// diagnostics file and a dump file "CrashDump_<program>_YYYYMMDD_HHMMSS.dmp"
// (UTC) with the signal, the faulting address and a backtrace goes to the
// Documents folder; then the signal's default action ends the process.

namespace Veltrix {

// Fixes the paths and installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE
// and SIGABRT. The handler runs on an alternate signal stack of the calling
// thread, so that a stack overflow there leaves its dump too.
void InstallCrashHandler(const char* programPath);

}  // namespace Veltrix
