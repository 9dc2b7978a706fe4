/*
 * Tests of HashAudioFile, which writes a record with the audio's file name, a SHA-256 digest and
 * optional session information, beside the audio or at a given path, and returns false when it
 * writes nothing. The Recording fixture makes a temporary folder with a small audio file and the
 * paths of its record and lock file. The tests cover replacing an old record, refusing unreadable
 * information, digests checked against sha256sum, failing on unreadable audio, waiting on or
 * taking over a lock, the wait limit, and waiting for a recorder that still holds the audio.
 */
#include <gtest/gtest.h>


#include <QCryptographicHash>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"
#include "FileAge.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "VTXAudioHashing.h"
#include "VTXDictionary.h"
#include "VTXFileUtils.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Binary mode and truncation leave the file holding exactly the given bytes.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Members are initialized in declaration order, so dir must come first: the three paths are built
// inside it.
struct Recording {
    TempDir dir;
    std::string audio = dir.file("x.w64");
    std::string record = dir.file("x.xml");
    std::string lock = dir.file("x.xml.lock");
    Recording() { Write(audio, "recorded hearing"); }

    // An empty record path puts the record beside the audio with the extension replaced, x.xml for
    // x.w64.
    bool Hash(const std::string& information = std::string()) { return HashAudioFile(Q(audio), "", information); }
    bool Load(CVTXAudioHashedFileInfo& r) const { return r.getDictionary()->LoadFromFile(record) == 0; }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // Sorted so comparisons do not depend on the order of directory iteration.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The old record's digest; each new hash must write a different one.
const char* kDigest = "7a0c8b3bfbb6e8e1a2d3d0a1b8ee7d4f0a8b4bf6ef02f8c8dc9c2a64b8d8ed0e";

}  // namespace

TEST(AudioHashing, RecordBesideTheAudioOrWhereTheCallerSays)
{
    Recording r;
    ASSERT_TRUE(r.Hash());
    CVTXAudioHashedFileInfo record;
    ASSERT_TRUE(r.Load(record));
    EXPECT_EQ(record.fileName, "x.w64");
    EXPECT_EQ(record.hashAlgorithm, "SHA-256");
    EXPECT_EQ(record.hashValue.size(), 64u);
    // No lock file is left behind after a successful hash.
    EXPECT_EQ(r.Files(), (std::vector<std::string>{"x.w64", "x.xml"}));

    const std::string elsewhere = r.dir.file("other folder");
    fs::create_directory(elsewhere);
    // An explicit record path is used as given, dots in the name included, and the digest matches
    // the first one.
    ASSERT_TRUE(HashAudioFile(Q(r.audio), Q(elsewhere + "/a.b.xml"), ""));
    CVTXAudioHashedFileInfo other;
    ASSERT_EQ(other.getDictionary()->LoadFromFile(elsewhere + "/a.b.xml"), 0);
    EXPECT_EQ(other.hashValue, record.hashValue);
}

TEST(AudioHashing, AnExistingRecordIsReplacedNotMerged)
{
    Recording r;
    CVTXAudioHashedFileInfo old;
    old.fileName = "old.w64";
    old.hashValue = kDigest;
    old.SessionInfo().courtRoom = "Room 1";
    ASSERT_EQ(old.getDictionary()->SaveToFile(r.record), 0);

    const struct {
        std::string what, information, courtRoom;
    } cases[] = {
        {"no information", "", ""},
        {"information", "<dict><key>Jednaci sin</key><string>Síň \"7\" a b</string></dict>", "Síň \"7\" a b"},
    };
    // Catches what is written to stderr while the information texts are read.
    StderrCapture plistComplaints;
    for (const auto& c : cases) {
        ASSERT_TRUE(r.Hash(c.information)) << c.what;
        CVTXAudioHashedFileInfo record;
        ASSERT_TRUE(r.Load(record)) << c.what;
        EXPECT_EQ(record.fileName, "x.w64") << c.what;
        EXPECT_NE(record.hashValue, kDigest) << c.what;
        // With no information, the old Room 1 does not survive: the record is written anew.
        EXPECT_EQ(record.SessionInfo().courtRoom, c.courtRoom) << c.what;
    }

    // A record of empty texts counts no key but is whole; keys of no record are left out.
    for (const char* whole : {"<dict><key>Jednaci sin</key><string></string></dict>",
                              "<dict><key>Other</key><string>x</string></dict>"}) {
        EXPECT_TRUE(RecordingInformationReadable(whole)) << whole;
        EXPECT_TRUE(r.Hash(whole)) << whole;
    }

    // Information that does not read as the record writes nothing: the
    // earlier record stays whole.
    std::ifstream before(r.record, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    // Malformed XML, bytes that are not XML, and a root that is not a dict are each refused and
    // leave the earlier record's bytes untouched.
    for (const char* information :
         {"<dict><key>Jednaci sin</key><string>x</dict>", "\x01garbage\xff", "<string>x</string>"}) {
        EXPECT_FALSE(RecordingInformationReadable(information)) << information;
        EXPECT_FALSE(r.Hash(information)) << information;
        std::ifstream after(r.record, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), kept)
            << information;
    }
}

// The file is read in pieces of 1 MiB: sizes around and across that piece
// give sha256sum's digest.
TEST(AudioHashing, DigestIsSha256sumsAtEverySizeAroundTheReadPiece)
{
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    TempDir dir;
    // A fixed seed and a linear congruential step give the same pseudo-random bytes on every run;
    // bits 16 to 23 of each state become one byte.
    unsigned state = 7;
    std::string bytes(3 * kMiB + 17, '\0');
    for (char& c : bytes)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    // Sizes 0 and 1, one below, at and one above a piece, and the whole buffer of three pieces
    // plus 17 bytes.
    for (const std::size_t size : {std::size_t(0), std::size_t(1), kMiB - 1, kMiB, kMiB + 1, bytes.size()}) {
        const std::string audio = dir.file("a.w64");
        Write(audio, bytes.substr(0, size));
        ASSERT_TRUE(HashAudioFile(Q(audio), "", "")) << size;
        CVTXAudioHashedFileInfo record;
        ASSERT_EQ(record.getDictionary()->LoadFromFile(dir.file("a.xml")), 0);
        std::string out;
        ASSERT_TRUE(RunAndCapture("sha256sum", {audio}, 10000, out));
        // sha256sum prints the hex digest first, so its first 64 characters are compared.
        EXPECT_EQ(record.hashValue, out.substr(0, 64)) << size;
    }
}

TEST(AudioHashing, NothingIsMadeForAudioThatCannotBeRead)
{
    Recording r;
    EXPECT_FALSE(HashAudioFile(Q(r.dir.file("none.w64")), "", ""));
    fs::create_directory(r.dir.file("folder.w64"));
    EXPECT_FALSE(HashAudioFile(Q(r.dir.file("folder.w64")), "", ""));
    EXPECT_FALSE(HashAudioFile("", "", ""));
    // No folder for the record: no lock can be made either.
    EXPECT_FALSE(HashAudioFile(Q(r.audio), Q(r.dir.file("no/x.xml")), ""));
    // No record or lock was left by any of the failed calls.
    EXPECT_EQ(r.Files(), (std::vector<std::string>{"folder.w64", "x.w64"}));
}

TEST(AudioHashing, StaleLocksAreTakenOverFreshOnesWaitedFor)
{
    Recording r;
    // Left by a writer that died three minutes ago.
    Write(r.lock, "1");
    ASSERT_TRUE(SetFileAge(r.lock, 180));
    auto begin = Clock::now();
    ASSERT_TRUE(r.Hash());
    // A lock aged 180 seconds is taken over at once, well under a second, and removed afterwards.
    EXPECT_LT(SecondsSince(begin), 1.0);
    EXPECT_FALSE(fs::exists(r.lock));

    // Its owner finishes three seconds later.
    Write(r.lock, "1");
    std::thread owner([&] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        fs::remove(r.lock);
    });
    begin = Clock::now();
    const bool written = r.Hash();
    const double waited = SecondsSince(begin);
    owner.join();
    EXPECT_TRUE(written);
    // The hash waited for the owner to remove its lock, then went on within 5.5 seconds.
    EXPECT_GE(waited, 3.0);
    EXPECT_LT(waited, 5.5);
    EXPECT_FALSE(fs::exists(r.lock));

    // A lock that turns stale while we wait is noticed at the twelfth check.
    Write(r.lock, "1");
    ASSERT_TRUE(SetFileAge(r.lock, 115));
    begin = Clock::now();
    EXPECT_TRUE(r.Hash());
    EXPECT_GE(SecondsSince(begin), 11.0);
    EXPECT_LT(SecondsSince(begin), 14.5);
    // The taken-over lock is gone and only audio and record remain.
    EXPECT_EQ(r.Files(), (std::vector<std::string>{"x.w64", "x.xml"}));
}

TEST(AudioHashing, TheWaitForALockHasALimit)
{
    Recording r;
    Write(r.lock, "1");
    // The limit is a process-wide setting; it is put back to 0 right after the call so it does not
    // carry into later tests.
    SetHashLockWaitLimitSeconds(2);
    const auto begin = Clock::now();
    EXPECT_FALSE(r.Hash());
    SetHashLockWaitLimitSeconds(0);
    EXPECT_GE(SecondsSince(begin), 2.0);
    EXPECT_LT(SecondsSince(begin), 4.0);
    // The other writer's lock stays; no record was made.
    EXPECT_EQ(r.Files(), (std::vector<std::string>{"x.w64", "x.xml.lock"}));
}

// A recording is hashed as its writer left it: the hash waits while the
// recorder holds the file, and takes the bytes it wrote last.
TEST(AudioHashing, TheDigestWaitsForTheWriterToCloseTheFile)
{
    Recording r;
    // A hold gives a handle of 0 or more while the recorder has the file; releasing it sets the
    // handle to -1.
    int hold = HoldWrittenFile(r.audio);
    ASSERT_GE(hold, 0);
    EXPECT_FALSE(WrittenFileFree(r.audio));
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(r.audio, std::ios::binary | std::ios::app) << " and its last block";
        ReleaseWrittenFile(hold);
    });
    const auto start = Clock::now();
    ASSERT_TRUE(r.Hash());
    // The hash waited for the release, about 300 ms, and its digest covers the appended block.
    EXPECT_GE(SecondsSince(start), 0.25);
    writer.join();
    EXPECT_TRUE(WrittenFileFree(r.audio));
    EXPECT_EQ(hold, -1);

    CVTXAudioHashedFileInfo record;
    ASSERT_TRUE(r.Load(record));
    EXPECT_EQ(record.hashValue,
              QCryptographicHash::hash("recorded hearing and its last block", QCryptographicHash::Sha256)
                  .toHex()
                  .toStdString());
    // A missing file is nothing to wait for; a second hold of a held file is refused.
    EXPECT_TRUE(WrittenFileFree(r.dir.file("none.w64")));
    int first = HoldWrittenFile(r.audio);
    int second = HoldWrittenFile(r.audio);
    EXPECT_GE(first, 0);
    EXPECT_EQ(second, -1);
    ReleaseWrittenFile(first);
}
