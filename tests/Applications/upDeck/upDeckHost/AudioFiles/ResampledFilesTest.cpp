/*
 * Runs CVTXSndFileEngine over WAV files whose rate differs from the engine's, both reading and
 * writing. It compares the frames produced with what one CVTXOverSampling conversion of the whole
 * signal gives. TestSignal builds a two-channel float signal and WriteFloatFile stores it through
 * libsndfile. ConvertWhole produces the reference, including the tail flushed out by zeros.
 * Comparisons are exact, so the engine's block handling may not change a single sample.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <vector>

#include "AudioFileTestSupport.h"
#include "TempDir.h"
#include "VTXSndFileEngine.h"

using namespace Veltrix;
using namespace kalxtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channel 0 a sine, channel 1 the pattern: 32-bit float files hold both exactly.
std::vector<std::vector<float>> TestSignal(int rate, int frames)
{
    std::vector<std::vector<float>> ch(2, std::vector<float>(static_cast<size_t>(frames)));
    for (int i = 0; i < frames; ++i) {
        // A 1 kHz sine at 0.7 peak, timed against the file's own rate.
        ch[0][static_cast<size_t>(i)] = static_cast<float>(0.7 * std::sin(2.0 * kPi * 1000.0 * i / rate));
        ch[1][static_cast<size_t>(i)] = Pattern(i, 1);
    }
    return ch;
}

bool WriteFloatFile(const std::string& path, int rate, const std::vector<std::vector<float>>& ch)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> data;
    // libsndfile takes frames interleaved: channel 0, then channel 1, for each frame.
    for (size_t i = 0; i < ch[0].size(); ++i) {
        data.push_back(ch[0][i]);
        data.push_back(ch[1][i]);
    }
    // A short write counts as failure, just as a failed open does.
    const bool ok = sf_writef_float(f, data.data(), static_cast<sf_count_t>(ch[0].size())) ==
                    static_cast<sf_count_t>(ch[0].size());
    sf_close(f);
    return ok;
}

// What one converter makes of the whole signal, followed by the zeros that let
// the filter give out its last samples.
std::vector<float> ConvertWhole(int from, int to, const std::vector<float>& in)
{
    CVTXOverSampling<float> src(from, to);
    // Room for the inputs, the four flush samples and slack, scaled by L/M.
    std::vector<float> out(static_cast<size_t>((in.size() + 8) * static_cast<size_t>(src.GetL()) / src.GetM() + 8));
    int n = src.Process(in.data(), static_cast<int>(in.size()), out.data());
    const float zeros[4] = {};
    // The flush outputs are appended right after the signal's outputs.
    n += src.Process(zeros, 4, out.data() + n);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

// Reading through converters loses nothing: the blocks joined equal one
// conversion of the whole file, tail included, for ratios where a block's last
// input brings more outputs than the block takes.
TEST(ResampledFiles, ReadingDeliversEveryConvertedFrame)
{
    // Non-integer and integer ratios, both up and down.
    const std::pair<int, int> rates[] = {{44100, 48000}, {16000, 48000}, {48000, 44100}, {22050, 44100}};
    TempDir dir;
    for (const auto& r : rates) {
        SCOPED_TRACE(std::to_string(r.first) + " -> " + std::to_string(r.second));
        const std::string path = dir.file("in" + std::to_string(r.first) + ".wav");
        // 10007 frames, so the file does not end on a block boundary at any of these ratios.
        const auto signal = TestSignal(r.first, 10007);
        ASSERT_TRUE(WriteFloatFile(path, r.first, signal));

        auto track = MakeTrack(path);
        CVTXSndFileEngine engine(track, r.second, 512);
        // Mode 1 opens for reading.
        ASSERT_EQ(engine.Open(1, 0, false), 0);
        // The engine's file buffer must hold a block's worth of file frames plus at least 64 more.
        EXPECT_LE(engine.GetFileFramesPerBlock() + 64, engine.GetBufferFrames());

        CVTXAudioBus<float> bus(0, r.second);
        bus.SetChannels(2, 512, 512);
        std::vector<std::vector<float>> got(2);
        int result;
        int shortBlocks = 0;
        while ((result = engine.Read(bus)) == kVTXReadBlock) {
            const VTXLong n = bus.GetValidFrames();
            // Only the final block may be short, and the test requires exactly one.
            if (n < 512)
                ++shortBlocks;
            for (size_t c = 0; c < 2; ++c) {
                const float* d = bus.GetChannel(c).GetData();
                got[c].insert(got[c].end(), d, d + n);
                // Frames past the valid count must be zero.
                for (VTXLong k = n; k < 512; ++k)
                    ASSERT_EQ(d[k], 0.0f);
            }
        }
        EXPECT_EQ(result, kVTXReadEnd);
        EXPECT_EQ(shortBlocks, 1);
        // Position counts file frames, so after the end it equals the file's 10007 frames.
        EXPECT_EQ(engine.GetPosition(), 10007);
        for (size_t c = 0; c < 2; ++c) {
            const std::vector<float> expected = ConvertWhole(r.first, r.second, signal[c]);
            ASSERT_EQ(got[c].size(), expected.size()) << "channel " << c;
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(got[c][i], expected[i]) << "channel " << c << " frame " << i;
        }
        // A further read past the end still reports the end.
        EXPECT_EQ(engine.Read(bus), kVTXReadEnd);
    }
}

TEST(ResampledFiles, FirstBlockAfterRewindIsEmpty)
{
    TempDir dir;
    const std::string path = dir.file("r.wav");
    ASSERT_TRUE(WriteFloatFile(path, 44100, TestSignal(44100, 3000)));
    CVTXSndFileEngine engine(MakeTrack(path), 48000.0, 512);
    ASSERT_EQ(engine.Open(1, 0, false), 0);
    CVTXAudioBus<float> bus(0, 48000.0);
    bus.SetChannels(2, 512, 512);
    ASSERT_EQ(engine.Read(bus), kVTXReadBlock);
    ASSERT_EQ(engine.Read(bus), kVTXReadBlock);

    EXPECT_EQ(engine.Rewind(), 0);
    // Right after Rewind the engine reports 0 file frames per block, and the next read yields a
    // zero-filled block with no valid frames.
    EXPECT_EQ(engine.GetFileFramesPerBlock(), 0);
    ASSERT_EQ(engine.Read(bus), kVTXReadBlock);
    EXPECT_EQ(bus.GetValidFrames(), 0);
    EXPECT_EQ(bus.GetChannel(0).GetData()[0], 0.0f);
    EXPECT_EQ(bus.GetChannel(1).GetData()[511], 0.0f);
    ASSERT_EQ(engine.Read(bus), kVTXReadBlock);
    EXPECT_EQ(bus.GetValidFrames(), 512);
    // A full 512-frame block at 48000 Hz draws about 512·147/160 ≈ 470 file frames, so the
    // position passes 400.
    EXPECT_GT(engine.GetPosition(), 400);
}

// Writing through converters: the file holds one conversion of everything the
// engine gave, tail included, and the record counts the file's frames.
TEST(ResampledFiles, WritingConvertsToTheFileRate)
{
    TempDir dir;
    const std::string path = dir.file("out.wav");
    // The record asks for a 44100 Hz 32-bit float WAV, while the engine runs at 48000.
    auto track = MakeTrack(path, "WAV (Microsoft)", "32 bit float", 2, 44100);
    CVTXSndFileEngine engine(track, 48000.0, 512);
    // Mode 2 opens for writing.
    ASSERT_EQ(engine.Open(2, 0, false), 0);
    ASSERT_EQ(engine.SetSampleRate(48000.0, true), 0);

    // Twenty full blocks and a 300-frame tail.
    const auto signal = TestSignal(48000, 512 * 20 + 300);
    CVTXAudioBus<float> bus(0, 48000.0);
    bus.SetChannels(2, 512, 512);
    size_t at = 0;
    while (at < signal[0].size()) {
        const size_t n = std::min<size_t>(512, signal[0].size() - at);
        bus.SetValidFrames(static_cast<VTXLong>(n));
        for (size_t c = 0; c < 2; ++c)
            std::copy_n(signal[c].begin() + static_cast<long>(at), n, bus.GetChannel(c).GetData());
        ASSERT_EQ(engine.Write(bus), 0);
        at += n;
    }
    // Once closed, the file must also hold the converted tail, since the comparison below includes
    // it.
    EXPECT_EQ(engine.Close(), 0);

    const FileContent back = ReadWholeFile(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.info.samplerate, 44100);
    // The record's samples and duration count file frames at 44100 Hz, not engine frames.
    EXPECT_EQ(track->samples, back.info.frames);
    EXPECT_NEAR(track->duration, static_cast<double>(back.info.frames) / 44100.0, 1e-9);
    for (size_t c = 0; c < 2; ++c) {
        const std::vector<float> expected = ConvertWhole(48000, 44100, signal[c]);
        ASSERT_EQ(static_cast<size_t>(back.info.frames), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(back.samples[i * 2 + c], expected[i]) << "channel " << c << " frame " << i;
    }
}
