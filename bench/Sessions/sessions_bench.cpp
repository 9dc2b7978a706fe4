// Session lists and export hashes:
//  - ScanSessions of generated sessions with an empty cache (cold) and with a
//    filled one (warm), beside `find` walking the same tree and
//    `xmllint --noout` parsing every main file once;
//  - HashMultiMonoExport of four mono files of a given length, beside
//    `sha256sum` hashing the same four files;
//  - CopyFilesToFolder archiving an export set (one large stereo file and its
//    small companions), beside `cp` copying the same files, and beside `cp`
//    followed by `sync` of the copies (the archive copy is synced).
// Each figure is the best of three; ratios are ours over theirs (time).
// Usage: sessions_bench [sessions, default 2000] [minutes per file, default 60] [folder]
//                       [archived megabytes, default 2048]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "BenchFolder.h"
#include "BenchProcess.h"
#include "BenchTiming.h"
#include "VTXBancoraSessionManager.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"

using namespace Veltrix;
namespace fs = std::filesystem;

namespace {

class BenchManager : public CVTXBancoraSessionManager {
public:
    BenchManager() : CVTXBancoraSessionManager(CVTXHostControllerPtr()) {}
    void SetMultiMonoFiles(const std::vector<std::string>& files) { m_multiMonoExportFiles = files; }
};

// One main file text, written into every generated session.
std::string MainFileText()
{
    CVTXProgramCfg program;
    program.setDefaults();
    program.Properties().author = "Clerk";
    program.Properties().date = "2024-03-05";
    program.Properties().time = "09-30";
    program.Properties().delkaJednani = 3600.0;
    std::string text;
    program.getDictionary()->SaveToString(text);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + text + "\n</plist>\n";
}

// Varied bytes, e.g. a mono 48 kHz 24-bit recording's worth.
bool WriteVariedBytes(const std::string& path, std::uint64_t bytes, unsigned seed)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    unsigned state = seed;
    for (char& c : block)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    for (std::uint64_t written = 0; written < bytes && out; written += block.size()) {
        block[(written >> 20) % block.size()] ^= 1;
        out.write(block.data(), std::streamsize(std::min<std::uint64_t>(block.size(), bytes - written)));
    }
    return bool(out);
}

// The least time of at least three rounds; short runs (the scans and their
// peers take tens of milliseconds, where a single wake-up of another process
// shows) get up to nine rounds within about two seconds.
template <class F>
double Best(F&& run)
{
    double best = 1e300;
    const auto begin = Clock::now();
    for (int round = 0; round < 9 && (round < 3 || Seconds(begin) < 2.0); ++round) {
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int minutes = argc > 2 ? std::atoi(argv[2]) : 60;
    BenchFolder folder(argc > 3 ? argv[3] : nullptr, "kalx-sessions-bench");
    const int archived = argc > 4 ? std::atoi(argv[4]) : 2048;
    if (!folder.ok() || sessions <= 0 || minutes <= 0 || archived <= 0)
        return 1;
    // The caches go to the bench folder, never to the user's own.
    setenv("XDG_CACHE_HOME", folder.file("cache").c_str(), 1);
    QCoreApplication app(argc, argv);

    const std::string work = folder.file("Sessions");
    const std::string text = MainFileText();
    std::vector<std::string> mainFiles;
    for (int i = 0; i < sessions; ++i) {
        const std::string name = "Session " + std::to_string(i);
        fs::create_directories(work + "/" + name + "/Audio");
        fs::create_directories(work + "/" + name + "/Export");
        mainFiles.push_back(work + "/" + name + "/" + name + ".ntJednani");
        std::ofstream(mainFiles.back(), std::ios::binary) << text;
    }

    BenchManager manager;
    manager.SetCacheInWorkingFolder(false);
    const QString root = QString::fromStdString(work);
    std::size_t listed = 0;
    const double cold = Best([&] {
        fs::remove(manager.GetCacheDbFilePath());
        listed = manager.ScanSessions(root, 0, -1).size();
    });
    const double warm = Best([&] { manager.ScanSessions(root, 0, -1); });
    const bool haveFind = Installed("find"), haveXmllint = Installed("xmllint");
    const double find = haveFind ? Best([&] { benchrig::RunProgram({"find", work, "-name", "*.ntJednani"}); }) : 0;
    std::vector<std::string> lint = {"xmllint", "--noout"};
    lint.insert(lint.end(), mainFiles.begin(), mainFiles.end());
    const double parse = haveXmllint ? Best([&] { benchrig::RunProgram(lint); }) : 0;

    std::printf("ScanSessions cold   %6d sessions (%zu listed)  %8.3f s\n", sessions, listed, cold);
    std::printf("ScanSessions warm   %6d sessions               %8.3f s\n", sessions, warm);
    if (haveFind)
        std::printf("find walk                                       %8.3f s   warm / find     %6.2f\n", find,
                    warm / find);
    if (haveXmllint)
        std::printf("xmllint --noout                                 %8.3f s   cold / xmllint  %6.2f\n", parse,
                    cold / parse);

    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(folder.file("0" + std::to_string(i + 1) + " Channel.wav"));
        if (!WriteVariedBytes(files.back(), std::uint64_t(minutes) * 60 * 48000 * 3, 12345u + unsigned(i))) {
            std::fprintf(stderr, "cannot write %s\n", files.back().c_str());
            return 1;
        }
        benchrig::RunProgram({"cat", files.back()});  // into the page cache
    }
    manager.SetMultiMonoFiles(files);
    bool ok = true;
    const double ours = Best([&] { ok = manager.HashMultiMonoExport(1, std::string()) && ok; });
    std::vector<std::string> sha = {"sha256sum"};
    sha.insert(sha.end(), files.begin(), files.end());
    const bool haveSha = Installed("sha256sum");
    const double theirs = haveSha ? Best([&] { benchrig::RunProgram(sha); }) : 0;
    const double megabytes = 4.0 * minutes * 60 * 48000 * 3 / (1 << 20);
    std::printf("HashMultiMonoExport 4 x %d min  %8.0f MB  %8.3f s%s\n", minutes, megabytes, ours,
                ok ? "" : "  (failed)");
    if (haveSha)
        std::printf("sha256sum           4 files               %8.3f s   ours / sha256sum %6.2f\n", theirs,
                    ours / theirs);
    for (const auto& file : files)
        fs::remove(file);

    // The export set: the stereo file, its description and hash record, the report.
    const std::string exports = folder.file("Export");
    fs::create_directories(exports);
    const std::vector<std::string> set = {exports + "/N.mp3", exports + "/N.ntSingleFile", exports + "/N.xml",
                                          exports + "/N.html"};
    bool copied = WriteVariedBytes(set[0], std::uint64_t(archived) << 20, 777u);
    for (std::size_t i = 1; i < set.size(); ++i)
        copied = WriteVariedBytes(set[i], 4096, 778u + unsigned(i)) && copied;
    benchrig::RunProgram({"cat", set[0]});
    QStringList list;
    for (const auto& file : set)
        list << QString::fromStdString(file);
    const std::string archive = folder.file("Archive"), plain = folder.file("Plain");
    const double archiving = Best([&] {
        fs::remove_all(archive);
        fs::create_directories(archive);
        copied = manager.CopyFilesToFolder(list, QString::fromStdString(archive), 1) && copied;
    });
    std::vector<std::string> cp = {"cp"};
    cp.insert(cp.end(), set.begin(), set.end());
    cp.push_back(plain);
    const double copying = Best([&] {
        fs::remove_all(plain);
        fs::create_directories(plain);
        benchrig::RunProgram(cp);
    });
    // The archive copy is on the disk when it is reported: the peer is cp
    // followed by sync of the copies.
    std::vector<std::string> sync = {"sync"};
    for (const auto& file : set)
        sync.push_back(plain + "/" + fs::path(file).filename().string());
    const double copyingSynced = Best([&] {
        fs::remove_all(plain);
        fs::create_directories(plain);
        benchrig::RunProgram(cp);
        benchrig::RunProgram(sync);
    });
    std::printf("CopyFilesToFolder   %d MB export set     %8.3f s%s\n", archived, archiving,
                copied ? "" : "  (failed)");
    std::printf("cp                  the same files         %8.3f s   ours / cp       %6.2f\n", copying,
                archiving / copying);
    std::printf("cp, then sync       the same files         %8.3f s   ours / cp+sync  %6.2f\n", copyingSynced,
                archiving / copyingSynced);
    return ok && copied && listed == std::size_t(sessions) ? 0 : 1;
}
