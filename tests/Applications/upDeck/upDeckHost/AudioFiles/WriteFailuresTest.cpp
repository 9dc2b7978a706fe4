// A file being written: its failures keep their cause from the system, it can
// be pushed to the disk, and it tells when its path no longer leads to it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "AudioFileTestSupport.h"
#include "TempDir.h"
#include "VTXSndFileEngine.h"

using namespace Veltrix;
using namespace kalxtest;

namespace {

// Builds the configuration of a two-channel, signed 16-bit PCM W64 file at 48000 Hz on `path`;
// every engine in these tests writes or reads this one format.
boost::shared_ptr<CVTXAudioTrackCfg> W64(const std::string& path)
{
    return MakeTrack(path, "W64 (SoundFoundry WAVE 64)", "Signed 16 bit PCM", 2, 48000);
}

TEST(SndFileEngineFailures, OpenAndWriteKeepTheSystemsCause)
{
    TempDir dir;
    // The folder "gone" is never created, so the open with 3, as every writer here uses, fails
    // with 1 and the engine keeps the system's ENOENT.
    CVTXSndFileEngine missing(W64(dir.file("gone/S.w64")), 48000.0, 512);
    EXPECT_EQ(missing.Open(3, 0, false), 1);
    EXPECT_EQ(missing.GetSystemError(), ENOENT);

    // A write beyond the process's file-size limit, in a child of its own.
    const std::string path = dir.file("S.w64");
    // The limit and the ignored signal are set only in the forked child, so the test process keeps
    // its own file-size limit.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        // 100 writes of 512 stereo frames at 2 bytes a sample come to 100 × 512 × 2 × 2 = 204800
        // bytes, well past this 64 KiB limit.
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        CVTXSndFileEngine engine(W64(path), 48000.0, 512);
        // Status 100 means the open failed and 101 that no write failed; any other status is the
        // errno of the first failing write.
        if (engine.Open(3, 0, false) != 0)
            _exit(100);
        CVTXAudioBus<float> bus(0, 48000.0);
        MakeBus(bus, 2, 512);
        for (int i = 0; i < 100; ++i)
            if (engine.Write(bus) != 0)
                _exit(engine.GetSystemError());
        _exit(101);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
}

TEST(SndFileEngineFailures, SyncOnlyWhatIsOpenForWriting)
{
    TempDir dir;
    const std::string path = dir.file("S.w64");
    CVTXSndFileEngine writer(W64(path), 48000.0, 512);
    // Sync gives 1 before Open, after Close and on a reader opened with 1; only a file open for
    // writing gives 0.
    EXPECT_EQ(writer.Sync(), 1);
    ASSERT_EQ(writer.Open(3, 0, false), 0);
    CVTXAudioBus<float> bus(0, 48000.0);
    MakeBus(bus, 2, 512);
    ASSERT_EQ(writer.Write(bus), 0);
    EXPECT_EQ(writer.Sync(), 0);
    writer.Close();
    EXPECT_EQ(writer.Sync(), 1);

    CVTXSndFileEngine reader(W64(path), 48000.0, 512);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    EXPECT_EQ(reader.Sync(), 1);
}

TEST(SndFileEngineFailures, TellsWhenItsPathNoLongerLeadsToIt)
{
    struct Case {
        const char* name;
        void (*change)(const std::string& folder, const std::string& path);
        bool reachable;
    };
    // Each case changes the folder or the file after the open; only the untouched case may stay
    // reachable.
    const Case cases[] = {
        {"untouched", [](const std::string&, const std::string&) {}, true},
        {"folder removed", [](const std::string& folder, const std::string&) { std::filesystem::remove_all(folder); },
         false},
        {"file renamed", [](const std::string&, const std::string& path) { std::rename(path.c_str(), (path + "x").c_str()); },
         false},
        {"another file in its place",
         [](const std::string&, const std::string& path) {
             // The file is replaced at the same path, so the path now leads to another file, which
             // counts as unreachable.
             std::remove(path.c_str());
             std::FILE* f = std::fopen(path.c_str(), "w");
             std::fclose(f);
         },
         false},
    };
    for (const Case& c : cases) {
        // Each case gets a new temporary folder, so one case's removal or rename cannot affect the
        // next.
        TempDir dir;
        const std::string folder = dir.file("Audio");
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/S.w64";
        CVTXSndFileEngine engine(W64(path), 48000.0, 512);
        ASSERT_EQ(engine.Open(3, 0, false), 0) << c.name;
        c.change(folder, path);
        EXPECT_EQ(engine.IsReachable(), c.reachable) << c.name;
    }
}

}  // namespace
