/*
 * Checks how CVTXSndFileEngine names and moves files. The tests cover the path helpers that split
 * a path, Rename on a closed or open file, the move Close makes when the track record's path
 * changed while recording, and Delete. Each test builds a record with MakeTrack inside a TempDir,
 * then checks both the files on disk and the path and fileName the engine writes back into the
 * record. Where a wanted name is taken, the engine picks a free name with a bracketed number and
 * returns kVTXRenamedElsewhere. Where it cannot act, it returns 1 and leaves file and record as
 * they were.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include "AudioFileTestSupport.h"
#include "TempDir.h"
#include "VTXPathHelpers.h"
#include "VTXSndFileEngine.h"

using namespace Veltrix;
using namespace kalxtest;

TEST(AudioFileNames, PathPieces)
{
    struct Case {
        const char* path;
        const char* base;
        const char* dir;
        const char* ext;
    };
    // The directory part keeps its trailing separator, and either slash counts, as the mixed case
    // shows. The base name drops only the last extension, so take.2.wav gives take.2. A dot in a
    // folder name, as in /rec.d/noext, is not taken as an extension.
    const Case cases[] = {
        {"C:\\rec\\a.w64", "a", "C:\\rec\\", "w64"},
        {"/rec/day 1/take.2.wav", "take.2", "/rec/day 1/", "wav"},
        {"/rec/noext", "noext", "/rec/", ""},
        {"/rec.d/noext", "noext", "/rec.d/", ""},
        {"plain.wav", "plain", "", "wav"},
        {"/mixed\\sep/x.wav", "x", "/mixed\\sep/", "wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileBaseName(c.path), c.base) << c.path;
        EXPECT_EQ(GetDirectoryPart(c.path), c.dir) << c.path;
        EXPECT_EQ(AudioFileExtension(c.path), c.ext) << c.path;
    }
}

TEST(AudioFileNames, RenameKeepsFolderAndExtension)
{
    TempDir dir;
    struct Case {
        const char* from;
        const char* name;
        const char* to;
    };
    // A file with no extension still gets the dot, giving b. for noext. Renaming to the current
    // name succeeds and leaves the one file in place.
    const Case cases[] = {
        {"a.w64", "b", "b.w64"},
        {"noext", "b", "b."},
        {"same.wav", "same", "same.wav"},
    };
    for (const Case& c : cases) {
        const std::string from = dir.file(c.from);
        WriteText(from, c.from);
        // A fresh engine is made for each case, and it renames the closed file found at
        // track->path.
        auto track = MakeTrack(from);
        CVTXSndFileEngine engine(track, 44100.0, 512);
        EXPECT_EQ(engine.Rename(c.name), 0) << c.from;
        EXPECT_EQ(track->path, dir.file(c.to));
        EXPECT_EQ(track->fileName, c.name);
        EXPECT_EQ(FileText(dir.file(c.to)), c.from);
        // Only when the name changed must the old file be gone; for same.wav the old path is the
        // new one.
        if (std::string(c.from) != c.to) {
            EXPECT_FALSE(FileExists(from));
        }
    }
}

// Both b.w64 and b (1).w64 exist, so the engine counts up to the first free name, b (2).w64, moves
// the file there and reports kVTXRenamedElsewhere. Neither existing file is touched.
TEST(AudioFileNames, RenameNeverReplacesAnotherFile)
{
    TempDir dir;
    WriteText(dir.file("b.w64"), "earlier recording");
    WriteText(dir.file("b (1).w64"), "another one");
    WriteText(dir.file("a.w64"), "new");
    auto track = MakeTrack(dir.file("a.w64"));
    CVTXSndFileEngine engine(track, 44100.0, 512);

    EXPECT_EQ(engine.Rename("b"), kVTXRenamedElsewhere);
    EXPECT_EQ(track->path, dir.file("b (2).w64"));
    EXPECT_EQ(track->fileName, "b (2)");
    EXPECT_EQ(FileText(dir.file("b (2).w64")), "new");
    EXPECT_EQ(FileText(dir.file("b.w64")), "earlier recording");
    EXPECT_EQ(FileText(dir.file("b (1).w64")), "another one");
}

TEST(AudioFileNames, RenameRefusesNamesThatAreNoFileName)
{
    TempDir dir;
    WriteText(dir.file("a.wav"), "x");
    auto track = MakeTrack(dir.file("a.wav"));
    CVTXSndFileEngine engine(track, 44100.0, 512);
    // Empty and dot names, names holding either separator, and a name with an embedded NUL byte
    // each return 1. The path stays unchanged, and fileName stays empty as MakeTrack left it.
    const std::string bad[] = {"", ".", "..", "../up", "sub/b", "sub\\b", std::string("a\0b", 3)};
    for (const std::string& name : bad) {
        EXPECT_EQ(engine.Rename(name), 1) << name;
        EXPECT_EQ(track->path, dir.file("a.wav"));
        EXPECT_EQ(track->fileName, "");
    }
    EXPECT_TRUE(FileExists(dir.file("a.wav")));

    // A file that is not there cannot be renamed.
    auto gone = MakeTrack(dir.file("gone.wav"));
    CVTXSndFileEngine missing(gone, 44100.0, 512);
    EXPECT_EQ(missing.Rename("b"), 1);
    EXPECT_EQ(gone->path, dir.file("gone.wav"));
}

namespace {

// Opens a new stereo WAV for writing and writes one block into it.
void StartRecording(CVTXSndFileEngine& engine)
{
    ASSERT_EQ(engine.Open(2, 0, false), 0);
    CVTXAudioBus<float> bus(0, 44100.0);
    bus.SetChannels(2, 512, 512);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 512; ++k)
            bus.GetChannel(static_cast<size_t>(c)).GetData()[k] = Pattern(k, c);
    ASSERT_EQ(engine.Write(bus), 0);
}

// The file must hold exactly StartRecording's 512 frames. Index 2 × 100 + 1 in the interleaved
// stereo data is frame 100 of channel 1.
bool HoldsTheRecording(const std::string& path)
{
    const FileContent c = ReadWholeFile(path);
    return c.ok && c.info.frames == 512 && c.samples[2 * 100 + 1] == Pattern(100, 1);
}

}  // namespace

TEST(AudioFileNames, CloseMovesTheFileToAChangedPath)
{
    TempDir dir;
    auto track = MakeTrack(dir.file("first.wav"));
    CVTXSndFileEngine engine(track, 44100.0, 512);
    StartRecording(engine);
    // Changing the record's path while the file is open is what makes Close move the file;
    // GetOpenedPath then follows the move.
    track->path = dir.file("second.wav");
    EXPECT_EQ(engine.Close(), 0);
    EXPECT_FALSE(FileExists(dir.file("first.wav")));
    EXPECT_TRUE(HoldsTheRecording(dir.file("second.wav")));
    EXPECT_EQ(engine.GetOpenedPath(), dir.file("second.wav"));

    // Closing again, or the destructor, moves nothing.
    track->path = dir.file("third.wav");
    EXPECT_EQ(engine.Close(), 0);
    EXPECT_FALSE(FileExists(dir.file("third.wav")));
}

// Close must not overwrite hearing.wav. It moves the recording to hearing (1).wav, returns
// kVTXRenamedElsewhere, and writes that path and name into the record, which outlives the engine's
// scope.
TEST(AudioFileNames, CloseNeverReplacesAnEarlierRecording)
{
    TempDir dir;
    WriteText(dir.file("hearing.wav"), "earlier recording");
    auto track = MakeTrack(dir.file("new.wav"));
    {
        CVTXSndFileEngine engine(track, 44100.0, 512);
        StartRecording(engine);
        track->path = dir.file("hearing.wav");
        EXPECT_EQ(engine.Close(), kVTXRenamedElsewhere);
        EXPECT_EQ(engine.GetOpenedPath(), dir.file("hearing (1).wav"));
    }
    EXPECT_EQ(FileText(dir.file("hearing.wav")), "earlier recording");
    EXPECT_EQ(track->path, dir.file("hearing (1).wav"));
    EXPECT_EQ(track->fileName, "hearing (1)");
    EXPECT_TRUE(HoldsTheRecording(dir.file("hearing (1).wav")));

    // A path that cannot be reached: the file stays, and the record says where.
    auto lost = MakeTrack(dir.file("stay.wav"));
    CVTXSndFileEngine engine(lost, 44100.0, 512);
    StartRecording(engine);
    lost->path = dir.file("no such folder/x.wav");
    // A failed move returns 1, and the record's path is set back to where the file actually
    // stayed.
    EXPECT_EQ(engine.Close(), 1);
    EXPECT_EQ(lost->path, dir.file("stay.wav"));
    EXPECT_TRUE(HoldsTheRecording(dir.file("stay.wav")));
}

TEST(AudioFileNames, RenameWhileWritingThenClose)
{
    TempDir dir;
    auto track = MakeTrack(dir.file("a.wav"));
    CVTXSndFileEngine engine(track, 44100.0, 512);
    StartRecording(engine);
    // Renaming while writing moves the open file at once, as GetOpenedPath shows. Close then has
    // nothing further to move, and a.wav is gone.
    EXPECT_EQ(engine.Rename("b"), 0);
    EXPECT_EQ(engine.GetOpenedPath(), dir.file("b.wav"));
    EXPECT_EQ(engine.Close(), 0);
    EXPECT_TRUE(HoldsTheRecording(dir.file("b.wav")));
    EXPECT_FALSE(FileExists(dir.file("a.wav")));
}

TEST(AudioFileNames, DeleteRemovesTheFileThatWasWritten)
{
    TempDir dir;
    {
        auto track = MakeTrack(dir.file("abandoned.wav"));
        CVTXSndFileEngine engine(track, 44100.0, 512);
        StartRecording(engine);
        // Delete closes the open file and removes it. A second Delete finds nothing and returns 1.
        EXPECT_EQ(engine.Delete(), 0);
        EXPECT_FALSE(engine.IsOpen());
        EXPECT_FALSE(FileExists(dir.file("abandoned.wav")));
        EXPECT_EQ(engine.Delete(), 1);
    }
    {
        // The record was pointed at another recording meanwhile: that one stays.
        WriteText(dir.file("keep.wav"), "earlier recording");
        auto track = MakeTrack(dir.file("temp.wav"));
        CVTXSndFileEngine engine(track, 44100.0, 512);
        StartRecording(engine);
        // Delete goes by the file the engine opened, not the record's current path, so the earlier
        // keep.wav survives.
        track->path = dir.file("keep.wav");
        EXPECT_EQ(engine.Delete(), 0);
        EXPECT_FALSE(FileExists(dir.file("temp.wav")));
        EXPECT_EQ(FileText(dir.file("keep.wav")), "earlier recording");
    }
    {
        // Closed: the file at "Path".
        WriteText(dir.file("closed.wav"), "x");
        CVTXSndFileEngine engine(MakeTrack(dir.file("closed.wav")), 44100.0, 512);
        EXPECT_EQ(engine.Delete(), 0);
        EXPECT_FALSE(FileExists(dir.file("closed.wav")));
    }
}
