/*
 * Checks that a plist path is vetted before any of it is read. CheckPlistFile sorts each path into
 * readable, missing, not regular or too large. LoadFromFile must return 0 only for readable paths,
 * must return 1 for every other kind, and must finish quickly either way. On a successful load the
 * test also checks that the saved field came back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "VTXDictionary.h"
#include "VTXPlistFile.h"

using namespace Veltrix;

namespace {

// Creates or empties the file and sets its length with ftruncate, so a multi-gigabyte size needs
// no data written; a failed open or ftruncate marks the test failed and returns from this helper
// only.
void SparseFile(const std::string& path, std::int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

}  // namespace

// Anything that is not a regular file of a record's size is refused before a
// byte of it is read: a device or a huge file would otherwise be read whole.
TEST(PlistFileLimit, OnlyRegularFilesOfARecordsSizeAreRead)
{
    TempDir dir;
    CVTXAudioTrackCfg written;
    written.setDefaults();
    written.path = "a.w64";
    ASSERT_EQ(written.getDictionary()->SaveToFile(dir.file("record.xml")), 0);

    // zero.xml links to a device and must count as not regular, while link.xml links to the record
    // and must count as readable, so the check judges the file a link leads to.
    ASSERT_EQ(::symlink("/dev/zero", dir.file("zero.xml").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.xml").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.xml").c_str(), 0755), 0);
    // huge.xml is 2 GiB (2 << 30 bytes); over.xml is the smallest size the cases require to be
    // refused, one byte above kMaxPlistFileBytes.
    SparseFile(dir.file("huge.xml"), std::int64_t(2) << 30);
    SparseFile(dir.file("over.xml"), kMaxPlistFileBytes + 1);
    ASSERT_EQ(::symlink(dir.file("record.xml").c_str(), dir.file("link.xml").c_str()), 0);

    // check is the expected CheckPlistFile status and load the expected LoadFromFile result.
    struct Case {
        const char* name;
        int check;
        int load;
    } cases[] = {
        {"record.xml", kPlistFileReadable, 0},
        {"link.xml", kPlistFileReadable, 0},
        {"zero.xml", kPlistFileNotRegular, 1},
        {"fifo.xml", kPlistFileNotRegular, 1},
        {"folder.xml", kPlistFileNotRegular, 1},
        {"huge.xml", kPlistFileTooLarge, 1},
        {"over.xml", kPlistFileTooLarge, 1},
        {"missing.xml", kPlistFileMissing, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPlistFile(dir.file(c.name)), c.check) << c.name;
        CVTXAudioTrackCfg track;
        track.setDefaults();
        StderrCapture err;
        // The two-second bound fails a loader that opens the FIFO, which blocks with no writer, or
        // reads /dev/zero, which never ends.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(track.getDictionary()->LoadFromFile(dir.file(c.name)), c.load) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
        // Only a successful load must bring back the saved path; refused loads leave the field
        // unchecked.
        if (c.load == 0)
            EXPECT_EQ(track.path, "a.w64") << c.name;
    }
}
