#pragma once

// The end of a process: the work on Qt's global thread pool finishes and its
// threads go, then the process waits for its other threads to have ended.
// In the sanitizer builds a program linking this also waits at exit, after
// the libraries' global objects have gone, for the threads those ended, so
// that the leak check at exit meets the main thread alone. For programs, not
// for libraries loaded at run time.

#include <string>
#include <vector>

namespace Veltrix {

// The process's threads other than the calling one, as "name (id)", but for
// those that a library ends only in its own destructors at exit and that
// cannot be told to end before.
std::vector<std::string> OtherThreads();

// False under ThreadSanitizer: its runtime starts a thread and a symbolizer
// process of its own while the program runs, and they cannot be told from
// the program's.
bool OwnThreadsCounted();

// Waits for the work queued on the global thread pool and ends its threads,
// ends the thread that starts children for other threads, then waits at most timeoutMs for the threads of OtherThreads to have ended.
// Those still there; none when OwnThreadsCounted is false.
std::vector<std::string> EndSharedThreads(int timeoutMs);

// The last step of a program's main, after its application object has gone:
// EndSharedThreads, the threads still there named on standard error. Gives
// back `code`.
int EndProgram(int code);

}  // namespace Veltrix
