// The MP3 reader on files made by lame (CBR with its Info frame, VBR with a
// Xing frame, no header at all), a layer II stream made by ffmpeg, and files
// put together by hand: ID3v2 and "AiD" headers in front, a VBRI frame, a
// false sync, truncated and damaged streams.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "TempDir.h"
#include "ToneAnalysis.h"
#include "VTXMp3File.h"

namespace {

using namespace Veltrix;
using kalxtest::MakeMp3;
using kalxtest::MakeToneWav;
using kalxtest::PeakFrequency;
using kalxtest::RunQuietly;
using kalxtest::ShellQuote;

// Rate of every fixture and of the reader in most tests, so no resampling takes place there.
constexpr int kRate = 48000;
constexpr double kSeconds = 2.0;

// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the low `bytes` bytes of v, most significant first: BigEndian(258, 2) gives bytes 1 then
// 2.
std::string BigEndian(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Fixtures shared by every test: made once with sox, lame and ffmpeg.
class Mp3Fixtures : public ::testing::Test {
protected:
    // Runs once for the suite; if a tool is absent or any step fails, s_missing is set and SetUp
    // skips every test.
    static void SetUpTestSuite()
    {
        s_dir.reset(new TempDir);
        if (std::string(KALX_SOX).empty() || std::string(KALX_LAME).empty()) {
            s_missing = "sox or lame is not installed";
            return;
        }
        const std::string sox = KALX_SOX, lame = KALX_LAME;
        // The && chain stops at the first failure. The stereo file has 500 Hz on the left and 700
        // Hz on the right. steps.wav is one second of 500 Hz followed by one second of 900 Hz.
        // notag.mp3 uses lame's -t, which writes no Info frame.
        bool ok = MakeToneWav(sox, File("mono.wav"), kRate, 1, kSeconds, 500) &&
                  RunQuietly(sox + " -D -n -r 48000 -c 2 -b 16 " + ShellQuote(File("stereo.wav")) +
                             " synth 2 sine 500 sine 700 vol 0.5") &&
                  MakeToneWav(sox, File("low.wav"), kRate, 1, 1.0, 500) &&
                  MakeToneWav(sox, File("high.wav"), kRate, 1, 1.0, 900) &&
                  RunQuietly(sox + " " + ShellQuote(File("low.wav")) + " " + ShellQuote(File("high.wav")) + " " +
                             ShellQuote(File("steps.wav"))) &&
                  MakeMp3(lame, File("mono.wav"), File("cbr.mp3"), "-b 64 -m m") &&
                  MakeMp3(lame, File("mono.wav"), File("vbr.mp3"), "-V 4 -m m") &&
                  MakeMp3(lame, File("mono.wav"), File("notag.mp3"), "-t -b 64 -m m") &&
                  MakeMp3(lame, File("stereo.wav"), File("stereo.mp3"), "-b 128 -m s") &&
                  MakeMp3(lame, File("steps.wav"), File("steps.mp3"), "-b 64 -m m") &&
                  MakeMp3(lame, File("steps.wav"), File("steps-vbr.mp3"), "-V 4 -m m");
        if (!ok) {
            s_missing = "the fixtures could not be made";
            return;
        }
        // Layer II is optional; the cases that need it are skipped when ffmpeg is absent or fails.
        if (!std::string(KALX_FFMPEG).empty())
            s_haveLayer2 = RunQuietly(std::string(KALX_FFMPEG) + " -y -i " + ShellQuote(File("mono.wav")) +
                                      " -c:a mp2fixed -b:a 128k -f mp2 " + ShellQuote(File("layer2.mp3")));

        const std::string cbr = ReadBytes(File("cbr.mp3"));
        const std::string notag = ReadBytes(File("notag.mp3"));
        // Two ID3v2 tags of 10 bytes each: only the first is skipped.
        const std::string tag = std::string("ID3\x03\x00\x00\x00\x00\x00\x0a", 10) + std::string(10, '\0');
        WriteBytes(File("two-tags.mp3"), tag + tag + cbr);
        // An "AiD" header of 16 bytes.
        WriteBytes(File("aid.mp3"), std::string("AiD\x01\x10\x00", 6) + std::string(10, '\0') + cbr);
        // Built on the headerless stream, so the VBRI frame is the only table in front of its
        // frames.
        WriteBytes(File("vbri.mp3"), VbriFrame(notag, 10) + notag);
        // The entry count with only the top bit set reads as negative, and no entries are written
        // after it.
        WriteBytes(File("vbri-negative.mp3"), VbriFrame(notag, 0x8000) + notag);
        if (s_haveLayer2) {
            // A layer III header with a forbidden bit rate ahead of the layer II stream. The
            // stream must hold no byte run that reads as a layer III header; undithered input
            // and the fixed-point encoder keep its bytes the same on every machine.
            WriteBytes(File("false-sync.mp3"), std::string("\xFF\xFB\xF0\x00", 4) + ReadBytes(File("layer2.mp3")));
        }
        // Half the CBR file, cut in the middle of a frame.
        WriteBytes(File("truncated.mp3"), cbr.substr(0, cbr.size() / 2));
        std::string damaged = cbr;
        // Overwrites bytes 4000 to 5999 with a pattern, stopping early if the file is shorter.
        for (std::size_t i = 4000; i < 6000 && i < damaged.size(); ++i)
            damaged[i] = static_cast<char>((i * 7919) & 0xFF);
        WriteBytes(File("damaged.mp3"), damaged);
        // 5000 bytes of one repeated value, holding no frame.
        WriteBytes(File("garbage.mp3"), std::string(5000, '\x55'));
        WriteBytes(File("empty.mp3"), "");
        // A 10-byte ID3 header followed by only 100 bytes, the tag that runs past the end in the
        // refusal cases.
        WriteBytes(File("tag-only.mp3"), std::string("ID3\x03\x00\x00\x00\x00\x7f\x7f", 10) + std::string(100, '\0'));
        // MPEG data under a .wav name.
        WriteBytes(File("mp3-named.wav"), cbr);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        if (!s_missing.empty())
            GTEST_SKIP() << s_missing;
    }

    // A frame of the stream's own header holding a VBRI table that describes
    // the frames behind it (64 kbit/s, mono, 48 kHz: 192 bytes per frame).
    static std::string VbriFrame(const std::string& stream, std::uint32_t entryCount)
    {
        // Assumes fixed 192-byte frames: 16320 bytes give 85 frames.
        const std::uint32_t frames = static_cast<std::uint32_t>(stream.size() / 192);
        // Entries are written only when the low 15 bits are non-zero, so 0x8000 puts a count in
        // the header but no table behind it.
        const std::uint32_t entries = entryCount & 0x7FFF ? entryCount : 0;
        std::string f = stream.substr(0, 4) + std::string(32, '\0') + "VBRI";
        f += BigEndian(1, 2) + BigEndian(0, 2) + BigEndian(75, 2);
        // Total byte size and frame count of the stream behind the frame.
        f += BigEndian(static_cast<std::uint32_t>(stream.size()), 4) + BigEndian(frames, 4);
        f += BigEndian(entryCount, 2) + BigEndian(1, 2) + BigEndian(2, 2) + BigEndian(frames / 10, 2);
        // Each entry gives a tenth of the stream's bytes, matching frames / 10 frames per entry.
        for (std::uint32_t i = 0; i < entries; ++i)
            f += BigEndian(static_cast<std::uint32_t>(stream.size() / 10), 2);
        // Padded to exactly one 192-byte frame.
        f.resize(192, '\0');
        return f;
    }

    static std::string File(const std::string& name) { return s_dir->file(name); }

    // Only the path is set; Open fills in the rest of the record.
    static boost::shared_ptr<CVTXAudioTrackCfg> Track(const std::string& name)
    {
        auto track = boost::make_shared<CVTXAudioTrackCfg>();
        track->path = File(name);
        return track;
    }

    // Every block until the reader answers something else, one channel per vector.
    static std::vector<std::vector<float>> ReadAll(CVTXMp3File& reader, int channels, int& lastResult,
                                                    int blockLength = 512)
    {
        // The bus runs at the reader's rate, and only the valid frames of each block are kept, so
        // a short last block counts exactly.
        CVTXAudioBus<float> bus(0, reader.GetSampleRate());
        bus.SetChannels(channels, blockLength, blockLength);
        std::vector<std::vector<float>> out(static_cast<std::size_t>(channels));
        // The guard ends a reader that never stops after 100000 blocks instead of hanging;
        // lastResult tells the caller why the loop ended.
        for (int guard = 0; guard < 100000; ++guard) {
            lastResult = reader.Read(bus);
            if (lastResult != kVTXReadBlock)
                break;
            for (int c = 0; c < channels; ++c) {
                const float* data = bus.GetChannel(static_cast<std::size_t>(c)).GetData();
                out[static_cast<std::size_t>(c)].insert(out[static_cast<std::size_t>(c)].end(), data,
                                                        data + bus.GetValidFrames());
            }
        }
        return out;
    }

    static std::unique_ptr<TempDir> s_dir;
    static std::string s_missing;
    static bool s_haveLayer2;
};

std::unique_ptr<TempDir> Mp3Fixtures::s_dir;
std::string Mp3Fixtures::s_missing;
bool Mp3Fixtures::s_haveLayer2 = false;

using Mp3FileOpen = Mp3Fixtures;
using Mp3FileRead = Mp3Fixtures;
using Mp3FileSeek = Mp3Fixtures;

std::int64_t FileSizeOf(const std::string& path)
{
    struct stat st;
    // -1 when stat fails.
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(Mp3FileOpen, DescribesEachKindOfFile)
{
    struct Case {
        const char* file;
        int kind;
        int table;
        const char* format;
        const char* subFormat;  // empty: "VBR " and the record's bit rate
        int channels;
        std::int64_t firstFrame;
    };
    const Case cases[] = {
        {"cbr.mp3", CVTXMp3File::kInputLayer3, CVTXMp3File::kSeekTableNone, "MP3 (MPEG Layer 3)", "CBR 64 Kbps", 1, 0},
        {"vbr.mp3", CVTXMp3File::kInputLayer3, CVTXMp3File::kSeekTableXing, "MP3 (MPEG Layer 3)", "", 1, 0},
        {"notag.mp3", CVTXMp3File::kInputLayer3, CVTXMp3File::kSeekTableNone, "MP3 (MPEG Layer 3)", "CBR 64 Kbps", 1,
         0},
        {"stereo.mp3", CVTXMp3File::kInputLayer3, CVTXMp3File::kSeekTableNone, "MP3 (MPEG Layer 3)", "CBR 128 Kbps",
         2, 0},
        {"two-tags.mp3", CVTXMp3File::kInputLayer3, CVTXMp3File::kSeekTableNone, "MP3 (MPEG Layer 3)", "CBR 64 Kbps",
         1, 40},
        {"aid.mp3", CVTXMp3File::kInputLayer3, CVTXMp3File::kSeekTableNone, "MP3 (MPEG Layer 3)", "CBR 64 Kbps", 1, 16},
        {"vbri.mp3", CVTXMp3File::kInputLayer3, CVTXMp3File::kSeekTableVbri, "MP3 (MPEG Layer 3)", "", 1, 0},
        // A table of -32768 entries cannot be: the file is measured by its size.
        {"vbri-negative.mp3", CVTXMp3File::kInputLayer3, CVTXMp3File::kSeekTableNone, "MP3 (MPEG Layer 3)",
         "CBR 64 Kbps", 1, 0},
        {"layer2.mp3", CVTXMp3File::kInputLayer2, CVTXMp3File::kSeekTableNone, "MP2 (MPEG Layer 2)", "CBR 128 Kbps", 1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (std::string(c.file) == "layer2.mp3" && !s_haveLayer2)
            continue;
        auto track = Track(c.file);
        CVTXMp3File reader(track, kRate, 512);
        // Mode 1, variant 0, and false for a full open rather than one for information only.
        ASSERT_EQ(reader.Open(1, 0, false), 0);
        EXPECT_EQ(reader.GetInputKind(), c.kind);
        EXPECT_EQ(reader.GetSeekTableKind(), c.table);
        // Two 20-byte ID3 tags put the first frame at 40, the AiD header at 16.
        EXPECT_EQ(reader.GetFirstFramePosition(), c.firstFrame);
        EXPECT_EQ(track->format, c.format);
        if (*c.subFormat)
            EXPECT_EQ(track->subFormat, c.subFormat);
        else
            EXPECT_EQ(track->subFormat, "VBR " + std::to_string(track->bitRate) + " Kbps");
        EXPECT_EQ(track->channels, c.channels);
        EXPECT_EQ(track->sampleRate, kRate);
        EXPECT_EQ(track->bitDepth, 16);
        EXPECT_EQ(track->fileSize, FileSizeOf(File(c.file)));
        // The name without its four-character extension: "cbr.mp3" gives "cbr".
        EXPECT_EQ(track->fileName, std::string(c.file).substr(0, std::string(c.file).size() - 4));
        EXPECT_TRUE(track->isPathValid);
        // The duration is computed in float precision, so the comparison repeats that arithmetic
        // exactly.
        EXPECT_EQ(track->duration, double(float(track->samples) / float(kRate)));
        // Two seconds of audio plus the encoder's delay and a frame or two.
        EXPECT_GE(track->duration, kSeconds);
        // 4 * 1152 / 48000 allows 0.096 s beyond the two seconds.
        EXPECT_LE(track->duration, kSeconds + 4 * 1152.0 / kRate);
        EXPECT_EQ(track->channelsVolume.size(), static_cast<std::size_t>(c.channels));
    }
}

TEST_F(Mp3FileOpen, TablesGiveTheCountAndTheAverageRate)
{
    // VBRI: the 85 frames of 1152 samples behind it, 16320 bytes.
    auto vbri = Track("vbri.mp3");
    CVTXMp3File reader(vbri, kRate, 512);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    const std::uint32_t frames = 16320 / 192;
    EXPECT_EQ(vbri->samples, VTXLong(frames * 1152));
    const float seconds = float(frames) * 1152.0f / float(kRate);
    // 85 frames of 1152 samples make 97920 samples, 2.04 s; 16320 / 2.04 is 8000 bytes/s, / 1024 *
    // 8 gives 62.5, truncated to 62.
    EXPECT_EQ(vbri->bitRate, VTXLong(16320.0f / seconds / 1024.0f * 8.0f));

    // Xing: lame's own frame count.
    auto vbr = Track("vbr.mp3");
    CVTXMp3File xing(vbr, kRate, 512);
    ASSERT_EQ(xing.Open(1, 0, false), 0);
    // A count taken from whole frames.
    EXPECT_EQ(vbr->samples % 1152, 0);
    EXPECT_GT(vbr->bitRate, 16);
    EXPECT_LT(vbr->bitRate, 128);
}

TEST_F(Mp3FileOpen, RefusesWhatItCannotRead)
{
    struct Case {
        const char* what;
        const char* file;
        int mode;
        int variant;
    };
    // Modes 2 and 3 and variant 1 are refused as well as unreadable input.
    const Case cases[] = {
        {"a file that does not exist", "missing.mp3", 1, 0},
        {"writing", "cbr.mp3", 2, 0},
        {"reading and writing", "cbr.mp3", 3, 0},
        {"another reading variant", "cbr.mp3", 1, 1},
        {"a name that is not MPEG", "mp3-named.wav", 1, 0},
        {"no frame anywhere", "garbage.mp3", 1, 0},
        {"an empty file", "empty.mp3", 1, 0},
        {"a tag that runs past the end", "tag-only.mp3", 1, 0},
        // The false header fixes layer III: the layer II frames behind it do not count.
        {"a false sync ahead of layer II", "false-sync.mp3", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.file) == "false-sync.mp3" && !s_haveLayer2)
            continue;
        CVTXMp3File reader(Track(c.file), kRate, 512);
        EXPECT_EQ(reader.Open(c.mode, c.variant, false), 1);
        CVTXAudioBus<float> bus(0, kRate);
        bus.SetChannels(2, 512, 512);
        // After a failed open, Read also answers 1.
        EXPECT_EQ(reader.Read(bus), 1);
    }
}

TEST_F(Mp3FileRead, DecodesTheToneBlockByBlock)
{
    struct Case {
        const char* file;
        int channels;
        double hz[2];
    };
    const Case cases[] = {
        {"cbr.mp3", 1, {500, 0}},
        {"vbr.mp3", 1, {500, 0}},
        {"notag.mp3", 1, {500, 0}},
        {"stereo.mp3", 2, {500, 700}},
        {"two-tags.mp3", 1, {500, 0}},
        {"vbri.mp3", 1, {500, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CVTXMp3File reader(Track(c.file), kRate, 512);
        ASSERT_EQ(reader.Open(1, 0, false), 0);
        // At the file's own rate no input frames are needed ahead of a block.
        EXPECT_TRUE(reader.GetInputFramesNeeded() == 0);
        int last = 0;
        const auto out = ReadAll(reader, c.channels, last);
        EXPECT_EQ(last, kVTXReadEnd);
        // The tone, the encoder's delay and padding: whole frames of 1152.
        const std::size_t frames = out[0].size();
        // At least the 96000 tone frames, and at most three extra frames of 1152 for delay and
        // padding.
        EXPECT_GE(frames, std::size_t(kSeconds * kRate));
        EXPECT_LE(frames, std::size_t(kSeconds * kRate) + 3 * 1152);
        for (int ch = 0; ch < c.channels; ++ch) {
            // Frames 24000 to 72000, from 0.5 s to 1.5 s, away from the encoder's delay and the
            // ends.
            const std::vector<float> middle(out[std::size_t(ch)].begin() + 24000, out[std::size_t(ch)].begin() + 72000);
            EXPECT_NEAR(PeakFrequency(middle, kRate), c.hz[ch], c.hz[ch] * 0.01);
            // The RMS of a sine peaking at 0.5 is 0.5 / sqrt(2), about 0.354.
            EXPECT_NEAR(kalxtest::Rms(middle.data(), middle.size()), 0.5 / std::sqrt(2.0), 0.05);
        }
        // After the last block the position is exactly the frames handed out, over the rate.
        EXPECT_EQ(reader.GetPositionTime(), double(frames) / kRate);
    }
}

TEST_F(Mp3FileRead, ResamplesToTheEngineRate)
{
    auto track = Track("stereo.mp3");
    // The engine runs at 44100 while the file is at 48000, so the reader must convert.
    CVTXMp3File reader(track, 44100, 512);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    // One converter per channel; room for what one block needs and 64 more.
    EXPECT_GT(reader.GetInputFramesNeeded(), 512);
    EXPECT_EQ(reader.GetBufferFrames(), reader.GetInputFramesNeeded() + 64);

    CVTXAudioBus<float> bus(0, 44100);
    bus.SetChannels(2, 512, 512);
    std::vector<float> left, right;
    while (reader.Read(bus) == kVTXReadBlock) {
        // Every full block holds all 512 frames.
        ASSERT_EQ(bus.GetValidFrames(), 512);
        left.insert(left.end(), bus.GetChannel(0).GetData(), bus.GetChannel(0).GetData() + 512);
        right.insert(right.end(), bus.GetChannel(1).GetData(), bus.GetChannel(1).GetData() + 512);
    }
    EXPECT_NEAR(double(left.size()), kSeconds * 44100, 4 * 1152);
    // From 0.5 s to 1.5 s at 44100.
    const std::vector<float> l(left.begin() + 22050, left.begin() + 66150);
    const std::vector<float> r(right.begin() + 22050, right.begin() + 66150);
    EXPECT_NEAR(PeakFrequency(l, 44100), 500, 5);
    EXPECT_NEAR(PeakFrequency(r, 44100), 700, 7);
}

TEST_F(Mp3FileRead, InformationOnlyOpenGivesNoBlocks)
{
    auto track = Track("cbr.mp3");
    CVTXMp3File reader(track, kRate, 512);
    // True opens for information only: the track record and stream are filled and open, but Read
    // and SetBlockSize answer 1.
    ASSERT_EQ(reader.Open(1, 0, true), 0);
    EXPECT_EQ(track->format, "MP3 (MPEG Layer 3)");
    EXPECT_TRUE(reader.IsStreamOpen());
    CVTXAudioBus<float> bus(0, kRate);
    bus.SetChannels(1, 512, 512);
    EXPECT_EQ(reader.Read(bus), 1);
    EXPECT_EQ(reader.SetBlockSize(256), 1);
    reader.Close();
    EXPECT_FALSE(reader.IsStreamOpen());
}

TEST_F(Mp3FileRead, BrokenStreamsEndWithoutHarm)
{
    for (const char* file : {"truncated.mp3", "damaged.mp3"}) {
        SCOPED_TRACE(file);
        CVTXMp3File reader(Track(file), kRate, 512);
        // Damage does not stop Open; the reader decodes what it can until the stream ends.
        ASSERT_EQ(reader.Open(1, 0, false), 0);
        int last = 0;
        const auto out = ReadAll(reader, 1, last);
        EXPECT_EQ(last, kVTXReadEnd);
        EXPECT_GT(out[0].size(), 0u);
        // Never more than a whole file's worth of frames.
        EXPECT_LE(out[0].size(), std::size_t(kSeconds * kRate) + 3 * 1152);
        // Once ended it stays ended.
        CVTXAudioBus<float> bus(0, kRate);
        bus.SetChannels(1, 512, 512);
        EXPECT_EQ(reader.Read(bus), kVTXReadEnd);
    }
}

TEST_F(Mp3FileRead, RewindCloseAndBlockLength)
{
    CVTXMp3File reader(Track("cbr.mp3"), kRate, 512);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    int last = 0;
    const std::size_t first = ReadAll(reader, 1, last)[0].size();

    // Rewinding keeps the reader open and replays the same number of frames.
    EXPECT_EQ(reader.Rewind(), 0);
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetPosition(), 0);
    EXPECT_EQ(ReadAll(reader, 1, last)[0].size(), first);

    reader.Close();
    CVTXAudioBus<float> bus(0, kRate);
    bus.SetChannels(1, 1024, 1024);
    // A closed reader answers 1.
    EXPECT_EQ(reader.Read(bus), 1);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    // The block size can change once open; the next block then has 1024 frames.
    EXPECT_EQ(reader.SetBlockSize(1024), 0);
    EXPECT_EQ(reader.Read(bus), kVTXReadBlock);
    EXPECT_EQ(bus.GetValidFrames(), 1024);
    EXPECT_EQ(reader.Open(1, 0, false), 0);  // already open: nothing happens
    // The open that did nothing kept the position after the one 1024-frame block.
    EXPECT_EQ(reader.GetPosition(), 1024);

    // The reader refuses writing with 3 and both tag calls with 1.
    EXPECT_EQ(reader.Write(bus), 3);
    EXPECT_EQ(reader.WriteTags(), 1);
    EXPECT_EQ(reader.ReadTags(), 1);
}

TEST_F(Mp3FileSeek, LandsWhereTheToneChanges)
{
    // 500 Hz for the first second, 900 Hz for the second.
    for (const char* file : {"steps.mp3", "steps-vbr.mp3"}) {
        SCOPED_TRACE(file);
        CVTXMp3File reader(Track(file), kRate, 512);
        ASSERT_EQ(reader.Open(1, 0, false), 0);
        const std::int64_t count = reader.GetSampleCount();
        struct Step {
            float seconds;
            double hz;
        };
        // Seeks alternate forward and back across the change of tone at one second.
        for (const Step step : {Step{1.25f, 900}, Step{0.25f, 500}, Step{1.1f, 900}, Step{0.0f, 500}}) {
            SCOPED_TRACE(step.seconds);
            // SeekTo gives the time of the whole sample reached: 1.1f * 48000 in float rounds to
            // 52800, and 52800 / 48000 = 1.1.
            EXPECT_EQ(reader.SeekTo(step.seconds), double(std::int64_t(float(kRate) * step.seconds)) / kRate);
            EXPECT_EQ(reader.GetRemaining(), count - std::int64_t(float(kRate) * step.seconds));
            CVTXAudioBus<float> bus(0, kRate);
            bus.SetChannels(1, 512, 512);
            std::vector<float> got;
            // Reads at least 32768 frames, about 0.68 s.
            while (got.size() < 32768 && reader.Read(bus) == kVTXReadBlock)
                got.insert(got.end(), bus.GetChannel(0).GetData(), bus.GetChannel(0).GetData() + bus.GetValidFrames());
            ASSERT_GE(got.size(), 32768u);
            // The decoder keeps what it had read before the jump (up to 1024
            // bytes, a quarter of a second here) and plays that first.
            const std::vector<float> tail(got.begin() + 16384, got.end());
            EXPECT_NEAR(PeakFrequency(tail, kRate), step.hz, step.hz * 0.01);
        }
    }
}

TEST_F(Mp3FileSeek, StartAndEnd)
{
    CVTXMp3File reader(Track("two-tags.mp3"), kRate, 512);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    int last = 0;
    const std::size_t whole = ReadAll(reader, 1, last)[0].size();

    // From byte 0 the decoder passes over both tags by itself.
    reader.SeekToStart();
    EXPECT_EQ(reader.GetPosition(), 0);
    EXPECT_EQ(reader.GetRemaining(), std::int64_t(reader.GetSampleCount()));
    const std::size_t again = ReadAll(reader, 1, last)[0].size();
    EXPECT_NEAR(double(again), double(whole), 1152);

    reader.SeekToEnd();
    // At the end nothing is left, and the next read reports the end.
    EXPECT_EQ(reader.GetRemainingTime(), 0.0);
    CVTXAudioBus<float> bus(0, kRate);
    bus.SetChannels(1, 512, 512);
    EXPECT_EQ(reader.Read(bus), kVTXReadEnd);

    // Past the end nothing more comes.
    reader.SeekTo(60.0f);
    EXPECT_EQ(reader.Read(bus), kVTXReadEnd);
}

}  // namespace
