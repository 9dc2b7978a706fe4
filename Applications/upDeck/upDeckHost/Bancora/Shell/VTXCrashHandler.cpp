/*
 * Writes a crash report from inside a fatal-signal handler. The handler may use only system calls
 * and the local formatters, because the C library and the allocator may be in a broken state.
 * InstallCrashHandler computes every path ahead of time into fixed static buffers and warms up the
 * unwinder. It also gives the thread an alternate signal stack, and only then registers
 * OnFatalSignal. The handler appends a line to the diagnostics file, writes a dump named by UTC
 * time with the signal, address and backtrace, then restores the default action and raises the
 * signal again. An empty buffer makes the handler skip that output.
 */
#include "VTXCrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "VTXDiagnostics.h"

namespace Veltrix {

namespace {

// Everything the handler needs is prepared here: it may only call
// async-signal-safe functions.
char g_diagnosticsPath[1024];
// Every Append into the dump path below passes 512 as the size, so the built path holds at most
// 511 characters and is cut there.
char g_dumpFolder[512];
char g_programBase[256];
// 256 KiB for the alternate signal stack.
constexpr std::size_t kSignalStackBytes = 256 * 1024;

// Copies until the text ends or only the terminator fits, and always terminates at `at`. Needs at
// < size on entry.
void Append(char* buffer, std::size_t size, std::size_t& at, const char* text)
{
    while (*text && at + 1 < size)
        buffer[at++] = *text++;
    buffer[at] = '\0';
}

// Digits are collected in reverse into tmp, padded with zeros to `digits` (at most 31), then
// copied back in order. Digits above 9 are lowercase letters. Examples: 7 with digits 2 gives
// "07"; 255 in base 16 gives "ff".
void AppendNumber(char* buffer, std::size_t size, std::size_t& at, unsigned long long value, int digits,
                  int base = 10)
{
    char tmp[32];
    int n = 0;
    do {
        const int d = static_cast<int>(value % base);
        tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while ((value || n < digits) && n < 31);
    while (n > 0 && at + 1 < size)
        buffer[at++] = tmp[--n];
    buffer[at] = '\0';
}

// Civil date from days since 1970-01-01 (proleptic Gregorian), without the C library.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d)
{
    // Shifts the day count so that years begin on 1 March and the leap day falls last. Worked
    // example: z = 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10. That yields day 1, month
    // 1 and year 369 + 1600 + 1, which is 1970-01-01.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Repeats write() for partial writes, and gives up on an error or a zero-length write.
void WriteAll(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    // Empty when installation found no diagnostics path or the path did not fit.
    if (g_diagnosticsPath[0]) {
        const int fd = ::open(g_diagnosticsPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            static const char line[] = "APP - making minidump\n";
            WriteAll(fd, line, sizeof(line) - 1);
            ::close(fd);
        }
    }
    if (g_dumpFolder[0]) {
        const long long now = static_cast<long long>(::time(nullptr));
        // Floor division keeps secs within 0..86399 even before 1970. Example: 90061 gives day 1
        // and secs 3661, which is 1970-01-02 at 01:01:01.
        const long long days = now >= 0 ? now / 86400 : (now - 86399) / 86400;
        const long long secs = now - days * 86400;
        int year;
        unsigned month, day;
        CivilFromDays(days, year, month, day);
        char path[1024];
        std::size_t at = 0;
        Append(path, 512, at, g_dumpFolder);
        Append(path, 512, at, "/CrashDump_");
        Append(path, 512, at, g_programBase);
        Append(path, 512, at, "_");
        // Year padded to 4 digits, month and day to 2, giving YYYYMMDD; the time of day follows as
        // HHMMSS.
        AppendNumber(path, 512, at, static_cast<unsigned long long>(year), 4);
        AppendNumber(path, 512, at, month, 2);
        AppendNumber(path, 512, at, day, 2);
        Append(path, 512, at, "_");
        AppendNumber(path, 512, at, static_cast<unsigned long long>(secs / 3600), 2);
        AppendNumber(path, 512, at, static_cast<unsigned long long>(secs / 60 % 60), 2);
        AppendNumber(path, 512, at, static_cast<unsigned long long>(secs % 60), 2);
        Append(path, 512, at, ".dmp");
        // O_TRUNC: a second crash within the same second overwrites the earlier dump.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            char text[256];
            std::size_t n = 0;
            Append(text, sizeof(text), n, "signal ");
            AppendNumber(text, sizeof(text), n, static_cast<unsigned long long>(signal), 1);
            Append(text, sizeof(text), n, "\naddress 0x");
            // The faulting address comes from siginfo in unpadded hex; without info it prints 0.
            AppendNumber(text, sizeof(text), n,
                         reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 1, 16);
            Append(text, sizeof(text), n, "\nbacktrace:\n");
            WriteAll(fd, text, n);
            void* frames[64];
            // Up to 64 frames. backtrace_symbols_fd writes straight to the file descriptor instead
            // of returning allocated strings.
            const int count = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
    }
    // The disposition is set back to default before raising, so the raise ends the process with
    // the signal's usual action instead of entering this handler again.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void CopyTo(char* target, std::size_t size, const std::string& text)
{
    // Text that does not fit with its terminator leaves an empty buffer rather than a cut path.
    // Example: a diagnostics path of 1024 characters disables the diagnostics line.
    if (text.size() >= size) {
        target[0] = '\0';
        return;
    }
    std::memcpy(target, text.c_str(), text.size() + 1);
}

}  // namespace

void InstallCrashHandler(const char* programPath)
{
    const std::string diagnostics = GetDiagnosticsFilePath();
    CopyTo(g_diagnosticsPath, sizeof(g_diagnosticsPath), diagnostics);
    const std::size_t slash = diagnostics.rfind('/');
    // Dumps go next to the diagnostics file; a path without '/' leaves the folder empty and
    // disables dumps.
    CopyTo(g_dumpFolder, sizeof(g_dumpFolder), slash == std::string::npos ? std::string() : diagnostics.substr(0, slash));
    std::string base = programPath ? programPath : "";
    // Keeps what follows the last '/', then drops the extension unless the dot leads the name.
    // Example: "/usr/bin/tool.exe" gives "tool", and ".tool" stays whole.
    base = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    CopyTo(g_programBase, sizeof(g_programBase), base);

    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* warm[1];
    ::backtrace(warm, 1);

    // A stack overflow leaves no room on the thread's own stack for the
    // handler: it runs on a stack of its own. One already set (a sanitizer's)
    // is kept when it is large enough.
    stack_t current;
    // A new stack is mapped when none can be read, the current one is disabled, or it is smaller
    // than 256 KiB.
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) || current.ss_size < kSignalStackBytes) {
        void* memory = ::mmap(nullptr, kSignalStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            stack_t stack;
            std::memset(&stack, 0, sizeof(stack));
            stack.ss_sp = memory;
            stack.ss_size = kSignalStackBytes;
            // If registration fails, the mapping is released and the handler runs on the ordinary
            // stack.
            if (::sigaltstack(&stack, nullptr) != 0)
                ::munmap(memory, kSignalStackBytes);
        }
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO supplies the faulting address, SA_RESETHAND lets the handler run only once per
    // signal, and SA_ONSTACK uses the alternate stack.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(signal, &action, nullptr);
}

}  // namespace Veltrix
