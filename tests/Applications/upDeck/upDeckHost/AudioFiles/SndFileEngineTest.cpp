/*
 * Exercises CVTXSndFileEngine against real files made through libsndfile and the test-support
 * helpers. It covers info-only, read, write and read-write opens, block reads with zero padding,
 * seeking by time and block writes. It also covers rate and block-size changes, config merging,
 * and clipping of float samples in integer files. A track record from MakeTrack is shared with the
 * engine, which fills it on open and updates it on writes; the tests read those fields back. Most
 * calls return 0 on success and 1 when refused, while Read gives kVTXReadBlock or kVTXReadEnd when
 * it succeeds.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "AudioFileTestSupport.h"
#include "TempDir.h"
#include "VTXSndFileEngine.h"

using namespace Veltrix;
using namespace kalxtest;

TEST(SndFileEngine, InfoOnlyDescribesTheFileAndStaysClosed)
{
    struct Case {
        int format, rate, channels;
        const char* name;
        const char* formatText;
        const char* subFormatText;
        // Expected bit rate is bit depth times rate times channels, e.g. 16·44100·2 = 1411200.
        VTXLong bitDepth, bitRate;
    };
    const Case cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, "take.wav", "WAV (Microsoft)", "Signed 16 bit PCM", 16, 1411200},
        {SF_FORMAT_W64 | SF_FORMAT_PCM_24, 48000, 1, "mono.w64", "W64 (SoundFoundry WAVE 64)", "Signed 24 bit PCM", 24,
         1152000},
        {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 3, "f.wav", "WAV (Microsoft)", "32 bit float", 32, 768000},
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 22050, 1, "s8.aiff", "AIFF (Apple/SGI)", "Signed 8 bit PCM", 8, 176400},
        // Described with the names libsndfile gives, which may differ from the engine's own table.
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, "x.flac", "FLAC (Free Lossless Audio Codec)",
         "Signed 16 bit PCM", 16, 1411200},
        {SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, "u.wav", "WAV (Microsoft)", "U-Law", 16, 128000},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(WritePatternFileInChild(path, c.format, c.rate, c.channels, 1000));
        auto track = MakeTrack(path);
        // Stale values the info-only open must overwrite: four volumes and a zero loop end.
        track->channelsVolume = {0.5, 0.5, 0.5, 0.5};
        track->loopEnd = 0.0;
        CVTXSndFileEngine engine(track, 48000.0, 512);
        // A true third argument fills the record from the file and leaves the engine closed, so
        // the Read below fails with 1.
        ASSERT_EQ(engine.Open(1, 0, true), 0);
        EXPECT_FALSE(engine.IsOpen());
        CVTXAudioBus<float> bus(0, 48000.0);
        MakeBus(bus, c.channels, 512);
        EXPECT_EQ(engine.Read(bus), 1);

        EXPECT_EQ(track->format, c.formatText);
        EXPECT_EQ(track->subFormat, c.subFormatText);
        EXPECT_EQ(track->bitDepth, c.bitDepth);
        EXPECT_EQ(track->bitRate, c.bitRate);
        EXPECT_EQ(track->sampleRate, c.rate);
        EXPECT_EQ(track->channels, c.channels);
        EXPECT_EQ(track->samples, 1000);
        // The expected duration is divided in float before widening to double, to match the
        // engine's value exactly.
        EXPECT_DOUBLE_EQ(track->duration, static_cast<double>(1000.0f / static_cast<float>(c.rate)));
        EXPECT_DOUBLE_EQ(track->loopEnd, track->duration);
        // The volumes become one 1.0 per file channel, whatever was there before.
        EXPECT_EQ(track->channelsVolume, std::vector<double>(static_cast<size_t>(c.channels), 1.0));
        EXPECT_EQ(track->fileSize, static_cast<VTXLong>(FileText(path).size()));
        // The file name is expected without its extension.
        EXPECT_EQ(track->fileName, std::string(c.name).substr(0, std::string(c.name).rfind('.')));
        EXPECT_EQ(track->isPathValid, true);
    }
}

TEST(SndFileEngine, OpenRefusesWhatItCannotDo)
{
    TempDir dir;
    struct Case {
        int mode, variant;
    };
    // Modes 4, 0 and -1 are refused, as are modes 1 to 3 with a variant other than 0. No refused
    // open may create the file.
    const Case refused[] = {{4, 0}, {0, 0}, {-1, 0}, {2, 1}, {1, 1}, {3, -1}};
    for (const Case& c : refused) {
        const std::string path = dir.file("never.wav");
        CVTXSndFileEngine engine(MakeTrack(path), 44100.0, 512);
        EXPECT_EQ(engine.Open(c.mode, c.variant, false), 1) << c.mode << "/" << c.variant;
        EXPECT_FALSE(engine.IsOpen());
        EXPECT_FALSE(FileExists(path)) << c.mode << "/" << c.variant;
    }

    // Reading a file that does not exist fails.
    CVTXSndFileEngine missing(MakeTrack(dir.file("missing.wav")), 44100.0, 512);
    EXPECT_EQ(missing.Open(1, 0, false), 1);

    // An engine given no track record cannot open.
    CVTXSndFileEngine nothing(boost::shared_ptr<CVTXAudioTrackCfg>(), 44100.0, 512);
    EXPECT_EQ(nothing.Open(1, 0, false), 1);

    // A second open leaves the open file as it was.
    const std::string path = dir.file("open.wav");
    ASSERT_TRUE(WritePatternFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 600));
    auto track = MakeTrack(path);
    CVTXSndFileEngine engine(track, 44100.0, 512);
    ASSERT_EQ(engine.Open(1, 0, false), 0);
    track->path = dir.file("other.wav");
    // Neither a read nor a write open is accepted while a file is open, and the new path is not
    // created.
    EXPECT_EQ(engine.Open(1, 0, false), 1);
    EXPECT_EQ(engine.Open(2, 0, false), 1);
    EXPECT_FALSE(FileExists(dir.file("other.wav")));
    track->path = path;
    CVTXAudioBus<float> bus(0, 44100.0);
    MakeBus(bus, 2, 512);
    EXPECT_EQ(engine.Read(bus), kVTXReadBlock);
    // The first file is still open and reads from its start.
    EXPECT_EQ(bus.GetChannel(1).GetData()[3], Pattern(3, 1));
}

TEST(SndFileEngine, ReadsBlocksAndPadsTheLastOne)
{
    TempDir dir;
    const std::string path = dir.file("thousand.wav");
    ASSERT_TRUE(WritePatternFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1000));
    auto track = MakeTrack(path);
    CVTXSndFileEngine engine(track, 44100.0, 512);
    ASSERT_EQ(engine.Open(1, 0, false), 0);
    EXPECT_TRUE(engine.IsOpen());
    EXPECT_EQ(engine.GetBufferFrames(), 512);

    CVTXAudioBus<float> bus(0, 44100.0);
    MakeBus(bus, 2, 512);
    bus.GetChannelPointers();
    // Filling with 9.0 makes the zero padding of the short block visible.
    for (size_t c = 0; c < 2; ++c)
        std::fill(bus.GetChannel(c).GetData(), bus.GetChannel(c).GetData() + 512, 9.0f);

    struct Step {
        int result;
        VTXLong frames;
        std::int64_t firstFrame;
    };
    // 1000 frames: a full block, then 488 frames, then the end. The end step breaks out before any
    // fields are checked.
    const Step steps[] = {{kVTXReadBlock, 512, 0}, {kVTXReadBlock, 488, 512}, {kVTXReadEnd, 488, 0}};
    for (const Step& s : steps) {
        ASSERT_EQ(engine.Read(bus), s.result);
        if (s.result != kVTXReadBlock)
            break;
        EXPECT_EQ(bus.GetValidFrames(), s.frames);
        for (size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(bus.GetChannel(c).GetValidFrames(), s.frames);
            // The valid count is set on the bus, on each channel and in the channel table alike.
            EXPECT_EQ(bus.GetChannelTable().validFrames[c], s.frames);
            const float* d = bus.GetChannel(c).GetData();
            for (VTXLong k = 0; k < s.frames; ++k)
                ASSERT_EQ(d[k], Pattern(s.firstFrame + k, static_cast<int>(c))) << k;
            for (VTXLong k = s.frames; k < 512; ++k)
                ASSERT_EQ(d[k], 0.0f) << k;
        }
    }
    EXPECT_EQ(engine.GetPosition(), 1000);
    EXPECT_EQ(engine.GetRemaining(), 0);

    // Rewind starts over.
    EXPECT_EQ(engine.Rewind(), 0);
    EXPECT_EQ(engine.Read(bus), kVTXReadBlock);
    EXPECT_EQ(bus.GetChannel(0).GetData()[0], Pattern(0, 0));

    // A bus with more channels than the file: the extra ones are counted too.
    CVTXAudioBus<float> wide(0, 44100.0);
    MakeBus(wide, 3, 512);
    engine.SeekToEnd();
    // Seeking to the end makes the wide bus read the end, and seeking to the start makes it read a
    // block again.
    EXPECT_EQ(engine.Read(wide), kVTXReadEnd);
    engine.SeekToStart();
    EXPECT_EQ(engine.Read(wide), kVTXReadBlock);
    // The third channel, beyond the file's two, still reports a full block as valid.
    EXPECT_EQ(wide.GetChannel(2).GetValidFrames(), 512);
    EXPECT_EQ(wide.GetChannel(1).GetData()[511], Pattern(511, 1));

    // Reading needs mode 1 and a bus with channels.
    CVTXAudioBus<float> empty(0, 44100.0);
    // A bus with no channels is refused with 1.
    EXPECT_EQ(engine.Read(empty), 1);
}

TEST(SndFileEngine, SeeksByTime)
{
    TempDir dir;
    const std::string path = dir.file("long.wav");
    ASSERT_TRUE(WritePatternFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 48000 * 4));
    auto track = MakeTrack(path);
    CVTXSndFileEngine engine(track, 48000.0, 512);
    ASSERT_EQ(engine.Open(1, 0, false), 0);

    // 2.5 s at 48000 Hz is frame 120000, leaving 192000 − 120000 = 72000 frames, or 1.5 s.
    EXPECT_DOUBLE_EQ(engine.SeekTo(2.5f), 2.5);
    EXPECT_EQ(engine.GetPosition(), 120000);
    EXPECT_EQ(engine.GetRemaining(), 192000 - 120000);
    EXPECT_DOUBLE_EQ(engine.GetPositionTime(), 2.5);
    EXPECT_DOUBLE_EQ(engine.GetRemainingTime(), 1.5);
    CVTXAudioBus<float> bus(0, 48000.0);
    MakeBus(bus, 1, 512);
    ASSERT_EQ(engine.Read(bus), kVTXReadBlock);
    // Reading resumes at the sought frame.
    EXPECT_EQ(bus.GetChannel(0).GetData()[0], Pattern(120000, 0));

    // A failed seek reports libsndfile's -1 and keeps the position.
    EXPECT_DOUBLE_EQ(engine.SeekTo(10.0f), -1.0 / 48000.0);
    EXPECT_DOUBLE_EQ(engine.SeekTo(-1.0f), -1.0 / 48000.0);
    // A NaN time fails the same way.
    EXPECT_DOUBLE_EQ(engine.SeekTo(std::nanf("")), -1.0 / 48000.0);
    // 120000 plus the 512 frames read after the successful seek.
    EXPECT_EQ(engine.GetPosition(), 120512);

    engine.SeekToEnd();
    EXPECT_EQ(engine.GetPosition(), 192000);
    EXPECT_DOUBLE_EQ(engine.GetRemainingTime(), 0.0);
    // At the end, Read reports the end rather than a block.
    EXPECT_EQ(engine.Read(bus), kVTXReadEnd);
    engine.SeekToStart();
    EXPECT_EQ(engine.GetRemaining(), 192000);
    EXPECT_EQ(engine.Read(bus), kVTXReadBlock);
    EXPECT_EQ(bus.GetChannel(0).GetData()[7], Pattern(7, 0));
}

TEST(SndFileEngine, WritesBlockByBlockAndKeepsTheRecordCurrent)
{
    TempDir dir;
    const std::string path = dir.file("rec.w64");
    auto track = MakeTrack(path, "W64 (SoundFoundry WAVE 64)", "Signed 16 bit PCM", 8, 48000);
    CVTXSndFileEngine engine(track, 48000.0, 512);
    ASSERT_EQ(engine.Open(2, 0, false), 0);
    // A new file starts with no samples in the record, and its bit rate is set at open:
    // 16·8·48000.
    EXPECT_EQ(track->samples, 0);
    EXPECT_EQ(track->bitRate, 16 * 8 * 48000);

    CVTXAudioBus<float> bus(0, 48000.0);
    MakeBus(bus, 8, 512);
    std::int64_t frame = 0;
    // Includes a partial block of 100 frames and an empty one, 2148 frames in all.
    const VTXLong blocks[] = {512, 512, 512, 100, 0, 512};
    for (VTXLong n : blocks) {
        bus.SetValidFrames(n);
        for (int c = 0; c < 8; ++c)
            for (VTXLong k = 0; k < n; ++k)
                bus.GetChannel(static_cast<size_t>(c)).GetData()[k] = Pattern(frame + k, c);
        ASSERT_EQ(engine.Write(bus), 0);
        frame += n;
    }
    // The record is current after the writes, before Close.
    EXPECT_EQ(track->samples, frame);
    EXPECT_NEAR(track->duration, static_cast<double>(frame) / 48000.0, 1e-9);
    EXPECT_EQ(engine.GetFrameCount(), frame);
    EXPECT_EQ(engine.Close(), 0);

    const FileContent back = ReadWholeFile(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.info.format, SF_FORMAT_W64 | SF_FORMAT_PCM_16);
    ASSERT_EQ(back.info.frames, frame);
    for (std::int64_t f = 0; f < frame; ++f)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(back.samples[static_cast<size_t>(f * 8 + c)], Pattern(f, c)) << f << "/" << c;

    // And through the engine itself.
    auto again = MakeTrack(path);
    CVTXSndFileEngine reader(again, 48000.0, 512);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    // Reopened for reading, the engine reports the names the file was written with.
    EXPECT_EQ(again->format, "W64 (SoundFoundry WAVE 64)");
    EXPECT_EQ(again->subFormat, "Signed 16 bit PCM");
    EXPECT_EQ(again->samples, frame);
    std::int64_t at = 0;
    while (reader.Read(bus) == kVTXReadBlock) {
        for (VTXLong k = 0; k < bus.GetValidFrames(); ++k)
            ASSERT_EQ(bus.GetChannel(5).GetData()[k], Pattern(at + k, 5));
        at += bus.GetValidFrames();
    }
    // Reading through the engine returns every written frame.
    EXPECT_EQ(at, frame);
}

TEST(SndFileEngine, WriteRefusals)
{
    TempDir dir;
    const std::string path = dir.file("w.wav");
    auto track = MakeTrack(path);
    track->channels = 2;
    CVTXSndFileEngine closed(track, 44100.0, 512);
    CVTXAudioBus<float> stereo(0, 44100.0), mono(0, 44100.0), big(0, 44100.0), none(0, 44100.0);
    MakeBus(stereo, 2, 512);
    MakeBus(mono, 1, 512);
    // 1024 frames, more than the engine's 512-frame block.
    MakeBus(big, 2, 1024);
    EXPECT_EQ(closed.Write(stereo), 1);

    CVTXSndFileEngine engine(track, 44100.0, 512);
    ASSERT_EQ(engine.Open(2, 0, false), 0);
    EXPECT_EQ(engine.Write(none), 1);
    EXPECT_EQ(engine.Write(mono), 1);   // fewer channels than the file
    EXPECT_EQ(engine.Write(big), 1);    // more than a block
    EXPECT_EQ(engine.Read(stereo), 1);  // reading needs mode 1
    EXPECT_EQ(engine.Write(stereo), 0);
    // The one accepted write adds a full block of 512 frames to the record.
    EXPECT_EQ(track->samples, 512);
    engine.Close();

    CVTXSndFileEngine reader(MakeTrack(path), 44100.0, 512);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    // An engine opened for reading refuses to write.
    EXPECT_EQ(reader.Write(stereo), 1);
}

TEST(SndFileEngine, ReadWriteModeOnAnExistingFile)
{
    TempDir dir;
    // An empty file of another rate is made anew at the record's rate.
    const std::string empty = dir.file("empty.wav");
    // A zero-frame file at 22050 Hz.
    ASSERT_TRUE(WritePatternFile(empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 0));
    auto track = MakeTrack(empty);
    track->sampleRate = 48000;
    CVTXSndFileEngine engine(track, 48000.0, 512);
    // Mode 3 opens for reading and writing.
    ASSERT_EQ(engine.Open(3, 0, false), 0);
    EXPECT_EQ(track->sampleRate, 48000);
    engine.Close();
    // After Close the file on disk is at the record's 48000 Hz.
    EXPECT_EQ(ReadWholeFile(empty).info.samplerate, 48000);

    // A file with frames keeps its own rate, and the record learns it.
    const std::string full = dir.file("full.wav");
    ASSERT_TRUE(WritePatternFile(full, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 300));
    auto other = MakeTrack(full);
    other->sampleRate = 48000;
    CVTXSndFileEngine rw(other, 22050.0, 512);
    ASSERT_EQ(rw.Open(3, 0, false), 0);
    EXPECT_EQ(other->sampleRate, 22050);
    // The record takes the file's rate and its 300 frames.
    EXPECT_EQ(other->samples, 300);
    // Writes after SeekToEnd append, and the earlier frames stay, as checked below.
    rw.SeekToEnd();
    CVTXAudioBus<float> bus(0, 22050.0);
    MakeBus(bus, 2, 512);
    bus.SetValidFrames(10);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 10; ++k)
            bus.GetChannel(static_cast<size_t>(c)).GetData()[k] = Pattern(300 + k, c);
    EXPECT_EQ(rw.Write(bus), 0);
    EXPECT_EQ(other->samples, 310);
    rw.Close();
    const FileContent back = ReadWholeFile(full);
    ASSERT_EQ(back.info.frames, 310);
    EXPECT_EQ(back.info.samplerate, 22050);
    // Frame 305, channel 1, is one of the appended frames, and frame 5, channel 0, is an original.
    EXPECT_EQ(back.samples[2 * 305 + 1], Pattern(305, 1));
    EXPECT_EQ(back.samples[2 * 5], Pattern(5, 0));
}

TEST(SndFileEngine, RateAndBlockSizeChangeOnlyWhileOpen)
{
    TempDir dir;
    const std::string path = dir.file("r.wav");
    ASSERT_TRUE(WritePatternFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 5000));
    CVTXSndFileEngine engine(MakeTrack(path), 44100.0, 512);
    // Before Open both setters are refused, and the values read back stay as constructed.
    EXPECT_EQ(engine.SetSampleRate(48000.0, false), 1);
    EXPECT_EQ(engine.SetBlockSize(256), 1);
    EXPECT_DOUBLE_EQ(engine.GetSampleRate(), 44100.0);
    EXPECT_EQ(engine.GetBlockSize(), 512);

    ASSERT_EQ(engine.Open(1, 0, false), 0);
    // At the file's own rate the engine uses no converters and reports 0 file frames per block.
    EXPECT_EQ(engine.GetFileFramesPerBlock(), 0);
    EXPECT_EQ(engine.SetSampleRate(48000.0, false), 0);
    // At 48000 Hz a block draws a nonzero count of file frames.
    EXPECT_GT(engine.GetFileFramesPerBlock(), 0);
    EXPECT_EQ(engine.SetBlockSize(256), 0);
    EXPECT_EQ(engine.GetBlockSize(), 256);
    EXPECT_DOUBLE_EQ(engine.GetSampleRate(), 48000.0);

    // Back to the file's rate: no converters, and reading goes on in whole blocks.
    EXPECT_EQ(engine.SetSampleRate(44100.0, false), 0);
    EXPECT_EQ(engine.GetFileFramesPerBlock(), 0);
    engine.SeekToStart();
    CVTXAudioBus<float> bus(0, 44100.0);
    MakeBus(bus, 1, 512);
    ASSERT_EQ(engine.Read(bus), kVTXReadBlock);
    // Read fills the new block size of 256, starting from frame 0 as Pattern(255) confirms.
    EXPECT_EQ(bus.GetValidFrames(), 256);
    EXPECT_EQ(bus.GetChannel(0).GetData()[255], Pattern(255, 0));

    // A rate no converter can serve: refused, and nothing is read until a good one.
    EXPECT_EQ(engine.SetSampleRate(0.0, false), 1);
    // While the rate is refused, Read fails with 1 and does not advance.
    EXPECT_EQ(engine.Read(bus), 1);
    EXPECT_EQ(engine.SetSampleRate(44100.0, false), 0);
    EXPECT_EQ(engine.Read(bus), kVTXReadBlock);
    // Reading resumes at frame 256, where the earlier read stopped.
    EXPECT_EQ(bus.GetChannel(0).GetData()[0], Pattern(256, 0));

    CVTXSndFileEngine unset(MakeTrack(path), 0.0, 512);
    // An engine made with rate 0 cannot open.
    EXPECT_EQ(unset.Open(1, 0, false), 1);
    EXPECT_FALSE(unset.IsOpen());
}

TEST(SndFileEngine, TagsAndMerging)
{
    TempDir dir;
    auto track = MakeTrack(dir.file("t.wav"));
    CVTXSndFileEngine engine(track, 44100.0, 512);
    // Both tag calls are refused on an engine that was never opened.
    EXPECT_EQ(engine.WriteTags(), 1);
    EXPECT_EQ(engine.ReadTags(), 1);
    // The engine hands back the very record it was given.
    EXPECT_EQ(engine.GetConfig(), track);

    boost::shared_ptr<CVTXAudioTrackCfg> update(new CVTXAudioTrackCfg());
    update->title = "Hearing";
    EXPECT_EQ(engine.MergeConfig(update), 0);
    EXPECT_EQ(track->title, "Hearing");
    // The update's title is taken over, while the record keeps its own path.
    EXPECT_EQ(track->path, dir.file("t.wav"));
    // A config of another kind, a marker, is refused.
    EXPECT_EQ(engine.MergeConfig(CVTXSerializablePtr(new CVTXAudioMarkerCfg())), 1);
}

namespace {

// Writes `samples` block by block into a new mono file of the given kind,
// gathered when asked.
void WriteMono(const std::string& path, const char* format, const char* subFormat, bool gathered,
               const std::vector<float>& samples)
{
    CVTXSndFileEngine engine(MakeTrack(path, format, subFormat, 1, 48000), 48000.0, 512);
    ASSERT_EQ(engine.Open(2, 0, false), 0);
    if (gathered) {
        ASSERT_EQ(engine.SetWriteGathering(1500), 0);
    }
    CVTXAudioBus<float> bus(0, 48000.0);
    for (std::size_t at = 0; at < samples.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, samples.size() - at);
        // Each block's bus is sized to that block's frame count, so the last block is short.
        MakeBus(bus, 1, static_cast<int>(n));
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, bus.GetChannel(0).GetData());
        ASSERT_EQ(engine.Write(bus), 0);
    }
    ASSERT_EQ(engine.Close(), 0);
}

// The file's samples as libsndfile reads them into 32-bit integers.
std::vector<int> ReadInts(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<int> out(static_cast<std::size_t>(info.frames * info.channels));
    // sf_read_int scales every format to the full 32-bit range, so a 16-bit value v reads as
    // v·65536 and a 24-bit one as v·256. The vector is cut to what was read.
    out.resize(static_cast<std::size_t>(sf_read_int(file, out.data(), static_cast<sf_count_t>(out.size()))));
    sf_close(file);
    return out;
}

}  // namespace

// Integer samples cannot hold more than full scale: a louder sample is written
// as full scale of its own sign, never wrapped around to the other one (32-bit
// PCM through libsndfile wrapped even +1.0 itself), and a NaN as silence.
// Float files keep what they are given.
TEST(SndFileEngine, IntegerFilesClipAtFullScale)
{
    TempDir dir;
    const std::vector<float> given = {1.0f, -1.0f, 1.5f, -1.5f, 0.5f, std::nanf(""), 40000.0f, -0.25f};
    const int max = 2147483647, min = -2147483647 - 1;
    // Full scale for 16-bit (32767) and 24-bit (8388607·256) after sf_read_int's scaling.
    const int top16 = 32767 * 65536, top24 = 2147483392;
    struct Case {
        const char* format;
        const char* subFormat;
        bool gathered;
        std::vector<int> expected;
    };
    // Per given sample: ±1.0 and anything louder go to full scale of the same sign, 0.5 to 2^30,
    // NaN to 0 and −0.25 to −2^29. Negative full scale is symmetric for 16 and 24 bits and the int
    // minimum for 32 bits.
    const Case cases[] = {
        {"W64 (SoundFoundry WAVE 64)", "Signed 32 bit PCM", false, {max, min, max, min, 1073741824, 0, max, -536870912}},
        {"WAV (Microsoft)", "Signed 32 bit PCM", true, {max, min, max, min, 1073741824, 0, max, -536870912}},
        {"W64 (SoundFoundry WAVE 64)", "Signed 24 bit PCM", false,
         {top24, -top24, top24, -top24, 1073741824, 0, top24, -536870912}},
        {"W64 (SoundFoundry WAVE 64)", "Signed 16 bit PCM", false,
         {top16, -top16, top16, -top16, 16384 * 65536, 0, top16, -8192 * 65536}},
        {"W64 (SoundFoundry WAVE 64)", "Signed 16 bit PCM", true,
         {top16, -top16, top16, -top16, 16384 * 65536, 0, top16, -8192 * 65536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + ", " + c.subFormat + (c.gathered ? ", gathered" : ""));
        // The same path is rewritten for each case.
        const std::string path = dir.file("clip.snd");
        WriteMono(path, c.format, c.subFormat, c.gathered, given);
        const std::vector<int> back = ReadInts(path);
        ASSERT_EQ(back.size(), given.size());
        for (std::size_t i = 0; i < given.size(); ++i)
            EXPECT_EQ(back[i], c.expected[i]) << "sample " << i << " given " << given[i];
    }

    // 32-bit files gathered (converted by the engine) hold the very values
    // that libsndfile's clipping conversion gives to blocks written at once.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> level(-1.2f, 1.2f);
    std::vector<float> samples(4096);
    for (float& x : samples)
        x = level(random);
    // Edge values placed first: full scale, the floats just inside it, half and one and a half of
    // the 32-bit step, a tiny value, negative zero and NaN.
    const float edges[] = {1.0f, -1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f), 0.5f / 2147483648.0f,
                           1.5f / 2147483648.0f, -0.5f / 2147483648.0f, 1.0e-30f, -0.0f, std::nanf("")};
    std::copy(std::begin(edges), std::end(edges), samples.begin());
    // The same samples are written once block by block directly and once gathered, for a
    // sample-by-sample comparison.
    WriteMono(dir.file("plain.w64"), "W64 (SoundFoundry WAVE 64)", "Signed 32 bit PCM", false, samples);
    WriteMono(dir.file("gathered.w64"), "W64 (SoundFoundry WAVE 64)", "Signed 32 bit PCM", true, samples);
    const std::vector<int> plain = ReadInts(dir.file("plain.w64"));
    const std::vector<int> gathered = ReadInts(dir.file("gathered.w64"));
    ASSERT_EQ(plain.size(), samples.size());
    ASSERT_EQ(gathered.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(gathered[i], plain[i]) << "sample " << i << " given " << samples[i];

    // A float file keeps a louder sample.
    const std::string path = dir.file("float.w64");
    WriteMono(path, "W64 (SoundFoundry WAVE 64)", "32 bit float", false, given);
    const FileContent back = ReadWholeFile(path);
    ASSERT_TRUE(back.ok);
    ASSERT_EQ(back.info.frames, 8);
    // In the float file 1.5 and 40000 come back unclipped.
    EXPECT_EQ(back.samples[2], 1.5f);
    EXPECT_EQ(back.samples[6], 40000.0f);
}
