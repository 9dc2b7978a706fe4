// Disc images: CreateIsoImage of a set of export-sized files beside a direct
// xorriso -as mkisofs run on the same files; the ratio is ours over theirs, so
// it shows what our layer adds to the tool's own time. Best of three.
// Usage: discimage_bench [files, default 5] [megabytes each, default 100] [folder]
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QStringList>

#include "BenchTiming.h"
#include "VTXDiscImage.h"
#include "BenchFolder.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;
namespace {

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
    BenchFolder folder(argc > 3 ? argv[3] : nullptr, "kalx-iso-bench");
    if (!folder.ok())
        return 1;
    QStringList files;
    std::vector<std::string> grafts;
    std::vector<char> block(1 << 20, 'a');
    for (int i = 0; i < count; ++i) {
        const std::string name = "0" + std::to_string(i + 1) + " channel.mp3";
        std::ofstream out(folder.file(name), std::ios::binary);
        for (std::size_t m = 0; m < megabytes; ++m)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        files << QString::fromStdString(folder.file(name));
        grafts.push_back("/" + name + "=" + folder.file(name));
    }
    std::string ignored;
    for (const QString& f : files)
        RunAndCapture("cat", {f.toStdString()}, 600000, ignored);  // into the page cache

    std::vector<std::string> args = {"-as", "mkisofs", "-quiet", "-iso-level", "3", "-J", "-joliet-long", "-R",
                                     "-V", "Bench", "-o", folder.file("theirs.iso"), "-graft-points"};
    args.insert(args.end(), grafts.begin(), grafts.end());
    // Best of three rounds, taken in turns, so that neither side pays for the other.
    double ours = 1e300, theirs = 1e300;
    bool ok = true;
    int code = 0;
    for (int round = 0; round < 3; ++round) {
        QStringList errors;
        auto start = Clock::now();
        ok = CreateIsoImage(files, QString::fromStdString(folder.file("ours.iso")), "Bench", errors) && ok;
        ours = std::min(ours, Seconds(start));
        std::filesystem::remove(folder.file("theirs.iso"));
        start = Clock::now();
        int roundCode = -1;
        RunAndCaptureErrors("/usr/bin/xorriso", args, 600000, ignored, &roundCode);
        theirs = std::min(theirs, Seconds(start));
        code |= roundCode;
    }

    const double total = double(count) * double(megabytes);
    std::printf("CreateIsoImage       %4d x %5zu MB  %8.3f s  %8.1f MB/s%s\n", count, megabytes, ours, total / ours,
                ok ? "" : "  (failed)");
    std::printf("xorriso -as mkisofs  %4d x %5zu MB  %8.3f s  %8.1f MB/s%s\n", count, megabytes, theirs,
                total / theirs, code == 0 ? "" : "  (failed)");
    std::printf("ratio (ours / direct time)   %6.2f\n", ours / theirs);
    return ok && code == 0 ? 0 : 1;
}
