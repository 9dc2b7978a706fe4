// Disc images: CreateIsoImage of a set of export-sized files beside a direct
// xorriso -as mkisofs run on the same files; the ratio is ours over theirs, so
// it shows what our layer adds to the tool's own time.
// Usage: discimage_bench [files, default 5] [megabytes each, default 100] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QStringList>

#include "VTXDiscImage.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
    namespace fs = std::filesystem;
    std::string folder = argc > 3 ? argv[3] : std::string();
    bool own = false;
    if (folder.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "kalx-iso-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            return 1;
        folder = tmpl;
        own = true;
    }
    QStringList files;
    std::vector<std::string> grafts;
    std::vector<char> block(1 << 20, 'a');
    for (int i = 0; i < count; ++i) {
        const std::string name = "0" + std::to_string(i + 1) + " channel.mp3";
        std::ofstream out(folder + "/" + name, std::ios::binary);
        for (std::size_t m = 0; m < megabytes; ++m)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        files << QString::fromStdString(folder + "/" + name);
        grafts.push_back("/" + name + "=" + folder + "/" + name);
    }
    std::string ignored;
    for (const QString& f : files)
        RunAndCapture("cat", {f.toStdString()}, 600000, ignored);  // into the page cache

    QStringList errors;
    auto start = Clock::now();
    const bool ok = CreateIsoImage(files, QString::fromStdString(folder + "/ours.iso"), "Bench", errors);
    const double ours = Seconds(start);

    std::vector<std::string> args = {"-as", "mkisofs", "-quiet", "-iso-level", "3", "-J", "-joliet-long", "-R",
                                     "-V", "Bench", "-o", folder + "/theirs.iso", "-graft-points"};
    args.insert(args.end(), grafts.begin(), grafts.end());
    start = Clock::now();
    int code = -1;
    RunAndCaptureErrors("/usr/bin/xorriso", args, 600000, ignored, &code);
    const double theirs = Seconds(start);

    const double total = double(count) * double(megabytes);
    std::printf("CreateIsoImage       %4d x %5zu MB  %8.3f s  %8.1f MB/s%s\n", count, megabytes, ours, total / ours,
                ok ? "" : "  (failed)");
    std::printf("xorriso -as mkisofs  %4d x %5zu MB  %8.3f s  %8.1f MB/s%s\n", count, megabytes, theirs,
                total / theirs, code == 0 ? "" : "  (failed)");
    std::printf("ratio (ours / direct time)   %6.2f\n", ours / theirs);
    if (own)
        fs::remove_all(folder);
    return ok && code == 0 ? 0 : 1;
}
