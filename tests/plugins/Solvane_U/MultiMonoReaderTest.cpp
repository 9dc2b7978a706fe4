// A set of mono MP3 files read as one file of several channels: each tone on
// its channel, a short file going silent while the others go on, the set's
// description taken from its first file, and the operations on the set.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "SolvaneTestSupport.h"
#include "VTXMultiMonoMP3File.h"

namespace {

using namespace Veltrix;
using kalxtest::PeakFrequency;

// Rate shared by the fixtures, the readers and the buses.
constexpr int kRate = 48000;

class MultiMonoReader : public ::testing::Test {
protected:
    // Makes the three mono MP3s once for the whole suite: 300 Hz and 500 Hz for two seconds, and
    // 700 Hz for one second, so c.mp3 ends first. Each tone is made as a WAV by sox and encoded by
    // lame at 64 kbit/s mono. Any failure records a reason, and every test then skips in SetUp.
    static void SetUpTestSuite()
    {
        s_dir.reset(new TempDir);
        if (std::string(KALX_SOX).empty() || std::string(KALX_LAME).empty()) {
            s_missing = "sox or lame is not installed";
            return;
        }
        const struct {
            const char* name;
            double hz;
            double seconds;
        } tones[] = {{"a.mp3", 300, 2.0}, {"b.mp3", 500, 2.0}, {"c.mp3", 700, 1.0}};
        for (const auto& t : tones) {
            const std::string wav = s_dir->file(std::string(t.name) + ".wav");
            if (!kalxtest::MakeToneWav(KALX_SOX, wav, kRate, 1, t.seconds, t.hz) ||
                !kalxtest::MakeMp3(KALX_LAME, wav, s_dir->file(t.name), "-b 64 -m m")) {
                s_missing = "the fixtures could not be made";
                return;
            }
        }
    }
    // Drops the directory after the last test.
    static void TearDownTestSuite() { s_dir.reset(); }
    void SetUp() override
    {
        if (!s_missing.empty())
            GTEST_SKIP() << s_missing;
    }

    // A track configuration naming the files in channel order. The names need not exist, which the
    // refusal cases rely on.
    static boost::shared_ptr<CVTXAudioTrackCfg> Set(const std::vector<std::string>& names)
    {
        auto track = boost::make_shared<CVTXAudioTrackCfg>();
        for (const std::string& n : names)
            track->multiMonoFiles.push_back(s_dir->file(n));
        return track;
    }

    static std::unique_ptr<TempDir> s_dir;
    static std::string s_missing;
};

std::unique_ptr<TempDir> MultiMonoReader::s_dir;
std::string MultiMonoReader::s_missing;

TEST_F(MultiMonoReader, EachFileOnItsChannelShortOnesGoSilent)
{
    auto track = Set({"a.mp3", "b.mp3", "c.mp3"});
    CVTXMultiMonoMP3File reader(track, kRate, 512);
    // Open returns 0 on success and fills in the track: three files give three channels.
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    EXPECT_EQ(track->channels, 3);
    // Format keys of the first file; the longest file's duration.
    const CVTXAudioTrackCfg& first = *reader.GetReaders()[0]->GetConfig();
    EXPECT_EQ(track->format, "MP3 (MPEG Layer 3)");
    EXPECT_EQ(track->subFormat, first.subFormat);
    EXPECT_EQ(track->sampleRate, kRate);
    EXPECT_EQ(track->samples, first.samples);
    // Duration is the longest file's, the first file's two seconds, which is more than c.mp3's one
    // second.
    EXPECT_EQ(track->duration, std::max(first.duration, reader.GetReaders()[2]->GetConfig()->duration));
    EXPECT_GT(track->duration, reader.GetReaders()[2]->GetConfig()->duration);

    // Eight target channels holding 7.0: those past the set keep it.
    CVTXAudioBus<float> bus(0, kRate);
    // Eight channels of 512 frames, pre-filled with 7.0 so that untouched channels can be told
    // from silence.
    bus.SetChannels(8, 512, 512);
    for (std::size_t c = 0; c < 8; ++c)
        std::fill_n(bus.GetChannel(c).GetData(), 512, 7.0f);
    std::vector<std::vector<float>> got(3);
    int result = 0;
    int blocks = 0;
    while ((result = reader.Read(bus)) == kVTXReadBlock) {
        ++blocks;
        for (std::size_t c = 0; c < 8; ++c)
            ASSERT_EQ(bus.GetChannel(c).GetValidFrames(), bus.GetValidFrames());
        for (std::size_t c = 0; c < 3; ++c)
            got[c].insert(got[c].end(), bus.GetChannel(c).GetData(), bus.GetChannel(c).GetData() + 512);
        for (std::size_t c = 3; c < 8; ++c)
            ASSERT_EQ(bus.GetChannel(c).GetData()[100], 7.0f);
    }
    EXPECT_EQ(result, kVTXReadEnd);
    // At least two seconds, 96000 frames, come from the longest file.
    EXPECT_GE(got[0].size(), std::size_t(2 * kRate));
    const double hz[] = {300, 500, 700};
    for (std::size_t c = 0; c < 3; ++c) {
        // Takes 32768 frames starting at frame 4800, 0.1 s in. Each channel must peak within 1% of
        // its tone: 3, 5 or 7 Hz.
        const std::vector<float> early(got[c].begin() + 4800, got[c].begin() + 4800 + 32768);
        EXPECT_NEAR(PeakFrequency(early, kRate), hz[c], hz[c] * 0.01) << c;
    }
    // 1.2 s to 1.9 s is frames 57600 to 91200. There the one-second file has ended and must be
    // exactly silent, while the two-second files still play.
    const std::size_t from = std::size_t(1.2 * kRate), to = std::size_t(1.9 * kRate);
    EXPECT_EQ(kalxtest::Rms(got[2].data() + from, to - from), 0.0);
    EXPECT_GT(kalxtest::Rms(got[1].data() + from, to - from), 0.3);
}

TEST_F(MultiMonoReader, EightFilesFillEightChannels)
{
    // Two files repeated four times each fill all eight channels.
    auto track = Set({"a.mp3", "b.mp3", "a.mp3", "b.mp3", "a.mp3", "b.mp3", "a.mp3", "b.mp3"});
    CVTXMultiMonoMP3File reader(track, kRate, 1024);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    EXPECT_EQ(track->channels, 8);
    CVTXAudioBus<float> bus(0, kRate);
    bus.SetChannels(8, 1024, 1024);
    std::vector<std::vector<float>> got(8);
    // Forty calls of 1024 frames make 40960 frames, about 0.85 s, all inside the two-second files,
    // so every call must be a full block.
    for (int b = 0; b < 40; ++b) {
        ASSERT_EQ(reader.Read(bus), kVTXReadBlock);
        for (std::size_t c = 0; c < 8; ++c)
            got[c].insert(got[c].end(), bus.GetChannel(c).GetData(), bus.GetChannel(c).GetData() + 1024);
    }
    for (std::size_t c = 0; c < 8; ++c) {
        // Skips the first 4096 frames. Even channels read the 300 Hz file and odd ones the 500 Hz
        // file.
        const std::vector<float> part(got[c].begin() + 4096, got[c].end());
        EXPECT_NEAR(PeakFrequency(part, kRate), c % 2 ? 500 : 300, 5) << c;
    }
}

TEST_F(MultiMonoReader, OpeningTheSet)
{
    // Opening twice leaves the readers where they are.
    auto track = Set({"a.mp3", "b.mp3"});
    CVTXMultiMonoMP3File reader(track, kRate, 512);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    CVTXAudioBus<float> bus(0, kRate);
    bus.SetChannels(2, 512, 512);
    ASSERT_EQ(reader.Read(bus), kVTXReadBlock);
    // A second Open on an open set succeeds without rewinding: the first reader stays 512 frames
    // in.
    EXPECT_EQ(reader.Open(1, 0, false), 0);
    EXPECT_EQ(reader.GetReaders()[0]->GetPosition(), 512);

    struct Case {
        const char* what;
        std::vector<std::string> files;
    };
    const Case refused[] = {
        {"one file that does not open", {"a.mp3", "missing.mp3"}},
        {"no file at all", {}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        CVTXMultiMonoMP3File set(Set(c.files), kRate, 512);
        // Open returns 1, and the set then reads nothing.
        EXPECT_EQ(set.Open(1, 0, false), 1);
        EXPECT_EQ(set.Read(bus), kVTXReadNoRoom);
    }

    // Closed, or a target without channels: nothing is read.
    reader.Close();
    // After Close, Read gives kVTXReadNoRoom until the set is opened again.
    EXPECT_EQ(reader.Read(bus), kVTXReadNoRoom);
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    CVTXAudioBus<float> none(0, kRate);
    // A bus with no channels set up also gets kVTXReadNoRoom.
    EXPECT_EQ(reader.Read(none), kVTXReadNoRoom);
    // Write and Delete both return 3 on this read set.
    EXPECT_EQ(reader.Write(bus), 3);
    EXPECT_EQ(reader.Delete(), 3);
}

TEST_F(MultiMonoReader, BlockLengthAndPosition)
{
    auto track = Set({"a.mp3", "c.mp3"});
    CVTXMultiMonoMP3File reader(track, kRate, 512);
    // Returns 1 here, and 0 once the set is open.
    EXPECT_EQ(reader.SetBlockSize(1024), 1);  // not open
    ASSERT_EQ(reader.Open(1, 0, false), 0);
    EXPECT_EQ(reader.SetBlockSize(1024), 0);
    for (const auto& bus : reader.GetChannelBuses())
        EXPECT_EQ(bus->GetFrames(), 1024);
    // A smaller size is accepted, but the channel buses keep their 1024 frames.
    EXPECT_EQ(reader.SetBlockSize(256), 0);
    for (const auto& bus : reader.GetChannelBuses())
        EXPECT_EQ(bus->GetFrames(), 1024);  // never smaller

    // Seeking moves every file; the longest remaining time and the first position count.
    EXPECT_DOUBLE_EQ(reader.SeekTo(0.5f), 0.5);
    EXPECT_DOUBLE_EQ(reader.GetPositionTime(), 0.5);
    // Half a second in, a.mp3 has about 1.5 s left and c.mp3 about 0.5 s. The set reports the
    // first reader's figure, which is the larger one.
    EXPECT_DOUBLE_EQ(reader.GetRemainingTime(), reader.GetReaders()[0]->GetRemainingTime());
    EXPECT_GT(reader.GetRemainingTime(), reader.GetReaders()[1]->GetRemainingTime());
    reader.SeekToStart();
    // SeekToStart brings the position back to exactly 0.
    EXPECT_EQ(reader.GetPositionTime(), 0.0);
}

}  // namespace
