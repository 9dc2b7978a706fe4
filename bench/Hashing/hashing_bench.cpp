// Hash records of recordings: HashAudioFile on one recording-sized file, in
// MB/s, and the Hasher program (a process of its own, as the main program
// starts it) on the same file, beside sha256sum reading it; the ratios are
// ours over theirs (throughput).
// The file is read once first, so both come from the page cache; best of three.
// Usage: hashing_bench [megabytes, default 512] [folder, default a temporary one]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QString>

#include "BenchTiming.h"
#include "VTXAudioHashing.h"
#include "BenchFolder.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;
namespace {

bool WriteFile(const std::string& path, std::size_t megabytes)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    unsigned state = 12345;
    for (char& c : block)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    for (std::size_t i = 0; i < megabytes && out; ++i) {
        block[i % block.size()] ^= 1;  // no two megabytes alike
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    BenchFolder folder(argc > 2 ? argv[2] : nullptr, "kalx-hash-bench");
    if (!folder.ok())
        return 1;
    const std::string audio = folder.file("bench.w64");
    if (!WriteFile(audio, megabytes)) {
        std::fprintf(stderr, "cannot write %s\n", audio.c_str());
        return 1;
    }
    std::string ignored;
    RunAndCapture("cat", {audio}, 600000, ignored);  // into the page cache

    // Best of three rounds, taken in turns, so that neither side pays for the other.
    double ours = 1e300, theirs = 1e300, program = 1e300;
    bool ok = true;
#ifdef KALX_HASHER
    const std::string hasher = KALX_HASHER;
#else
    const std::string hasher;
#endif
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        ok = HashAudioFile(QString::fromStdString(audio), QString(), std::string()) && ok;
        ours = std::min(ours, Seconds(start));
        start = Clock::now();
        std::string out;
        RunAndCapture("sha256sum", {audio}, 600000, out);
        theirs = std::min(theirs, Seconds(start));
        if (!hasher.empty()) {
            // Exit code 1: the record was written.
            start = Clock::now();
            std::string nothing;
            int code = -1;
            RunAndCapture(hasher, {audio, folder.file("by-hasher.xml")}, 600000, nothing, &code);
            program = std::min(program, Seconds(start));
            ok = code == 1 && ok;
        }
    }

    std::printf("HashAudioFile  %6zu MB  %8.3f s  %8.1f MB/s%s\n", megabytes, ours, megabytes / ours,
                ok ? "" : "  (failed)");
    if (!hasher.empty())
        std::printf("Hasher program %6zu MB  %8.3f s  %8.1f MB/s\n", megabytes, program, megabytes / program);
    std::printf("sha256sum      %6zu MB  %8.3f s  %8.1f MB/s\n", megabytes, theirs, megabytes / theirs);
    std::printf("ratio (ours / sha256sum throughput)   %6.2f\n", theirs / ours);
    if (!hasher.empty())
        std::printf("ratio (Hasher / sha256sum throughput) %6.2f\n", theirs / program);
    return ok ? 0 : 1;
}
