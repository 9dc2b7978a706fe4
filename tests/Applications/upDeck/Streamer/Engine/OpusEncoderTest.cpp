// The Ogg Opus encoder, checked with independent readers of the stream
// (opus-tools and ffprobe) where the stream itself is the result.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <regex>

#include "StreamerTestSupport.h"
#include "TempDir.h"
#include "VTXOpusEncoder.h"

using namespace Veltrix;
using namespace streamertest;

namespace {

using BusPtr = boost::shared_ptr<CVTXAudioBus<float>>;

// A status of -1 means popen failed. Otherwise it holds pclose's wait status, which is 0 only when
// the tool exited with 0.
struct ToolResult {
    int status = -1;
    std::string output;
};

ToolResult RunTool(const std::string& command)
{
    ToolResult result;
    // Stderr is merged into the pipe, so failure messages print alongside each failed expectation.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}

// Each tool path is a C string, and a tool counts as present when the string is non-empty.
bool HaveTools() { return *KALX_OPUSINFO && *KALX_OPUSDEC && *KALX_FFPROBE; }

// Deterministic white noise in -0.5..0.5.
class Noise {
public:
    // A linear congruential step. The top 24 bits (>> 8) divided by 2^24 give [0, 1), and
    // subtracting 0.5 moves that to [-0.5, 0.5).
    float Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / 16777216.0f - 0.5f;
    }

private:
    // A fixed seed, so every Noise yields the same sequence and every encode gets identical input.
    std::uint32_t m_state = 12345;
};

BusPtr MakeBus(double rate, int channels, int frames)
{
    BusPtr bus(new CVTXAudioBus<float>(0, rate));
    bus->SetChannels(channels, frames, frames);
    return bus;
}

void FillNoise(const BusPtr& bus, Noise& noise)
{
    // Fills channel by channel, each with consecutive values from the shared generator.
    for (std::size_t c = 0; c < bus->GetChannelCount(); ++c)
        for (VTXLong i = 0; i < bus->GetFrames(); ++i)
            bus->GetChannel(c).GetData()[i] = noise.Next();
}

// Collects every page the encoder hands out.
struct PageCollector {
    std::string bytes;
    int pages = 0;
    bool allOk = true;
    // The lambda captures this, so the collector must outlive every use of the sink. allOk stays
    // false once any page reports failure or an empty length. bytes is the concatenated Ogg
    // stream.
    CVTXOpusEncoder::PageSink Sink()
    {
        return [this](bool ok, const unsigned char* page, std::int32_t length) {
            allOk = allOk && ok && length > 0;
            bytes.append(reinterpret_cast<const char*>(page), static_cast<std::size_t>(length));
            ++pages;
        };
    }
};

// Feeds `seconds` of noise in 512-frame buses and ends the stream.
std::string EncodeNoise(CVTXOpusEncoder& encoder, double rate, int busChannels, double seconds)
{
    PageCollector collector;
    Noise noise;
    // Rounds to whole 512-frame blocks. 10 s at 48000 gives 937.5, rounded to 938 blocks (480256
    // frames). At 44100 it gives 861.33, rounded to 861 blocks (440832 frames, about 9.996 s).
    const int blocks = static_cast<int>(std::lround(seconds * rate / 512.0));
    BusPtr bus = MakeBus(rate, busChannels, 512);
    for (int b = 0; b < blocks; ++b) {
        FillNoise(bus, noise);
        encoder.Encode(bus, collector.Sink());
    }
    // Drain ends the stream and Flush hands out the pages still held. This order is used after
    // every encode in these tests.
    encoder.Drain();
    encoder.Flush(collector.Sink());
    EXPECT_TRUE(collector.allOk);
    return collector.bytes;
}

std::string WriteStream(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.file(name);
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // tool opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Returns the first capture group as a number, or -1 when nothing matches. A -1 fails the
// comparisons it feeds.
double Capture(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern)))
        return -1;
    return std::stod(m[1].str());
}

// Playback length that opusinfo reports, in seconds.
double OpusinfoSeconds(const std::string& report)
{
    std::smatch m;
    if (!std::regex_search(report, m, std::regex(R"(Playback length: (\d+)m:([0-9.]+)s)")))
        return -1;
    // For example, "Playback length: 0m:10.005s" gives 0 × 60 + 10.005 = 10.005.
    return std::stod(m[1].str()) * 60 + std::stod(m[2].str());
}

// Decoded with opusdec at 48000 Hz: per channel the RMS, and the frame count.
struct Decoded {
    int channels = 0;
    sf_count_t frames = 0;
    std::vector<double> rms;
};

Decoded DecodeWithOpusdec(const std::string& opusPath, const std::string& wavPath)
{
    Decoded d;
    // Decoding at a fixed 48000 Hz makes the frame count independent of the input rate, so a 10 s
    // stream decodes to about 480000 frames at either rate.
    const ToolResult r =
        RunTool(std::string(KALX_OPUSDEC) + " --quiet --rate 48000 '" + opusPath + "' '" + wavPath + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    SF_INFO info{};
    SNDFILE* file = sf_open(wavPath.c_str(), SFM_READ, &info);
    if (!file)
        return d;
    d.channels = info.channels;
    d.frames = info.frames;
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    d.rms.assign(static_cast<std::size_t>(info.channels), 0.0);
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            d.rms[c] += double(samples[i * info.channels + c]) * samples[i * info.channels + c];
    for (double& v : d.rms)
        v = std::sqrt(v / std::max<sf_count_t>(1, info.frames));
    return d;
}

TEST(OpusEncoder, TenSecondsOfFourChannelNoiseMakeAStreamOthersRead)
{
    if (!HaveTools())
        GTEST_SKIP() << "opus-tools or ffprobe missing";
    TempDir dir;
    // The streaming engine's settings, at the rate the host gives; 44100 Hz
    // input must still play 10 s (the encoder resamples).
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        CVTXOpusEncoder encoder;
        // Init takes channels, frame duration in ms, bit rate and sample rate, and returns 0 on
        // success. 256000 is the 256 kbit/s that opusinfo must report.
        ASSERT_EQ(encoder.Init(4, 20, 256000, rate), 0);
        const std::string path =
            WriteStream(dir, "noise" + std::to_string(rate) + ".opus", EncodeNoise(encoder, rate, 4, 10.0));

        const ToolResult info = RunTool(std::string(KALX_OPUSINFO) + " '" + path + "'");
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_NE(info.output.find("Channels: 4"), std::string::npos) << info.output;
        EXPECT_EQ(Capture(info.output, R"(Channel Mapping Family: (\d+))"), 1) << info.output;
        EXPECT_EQ(Capture(info.output, R"(Original sample rate: (\d+) Hz)"), rate) << info.output;
        // The 0.05 s tolerance also covers the 440832 frames (about 9.996 s) fed at 44100 Hz.
        EXPECT_NEAR(OpusinfoSeconds(info.output), 10.0, 0.05) << info.output;
        // Hard constant bit rate: the average is the rate asked for.
        EXPECT_NEAR(Capture(info.output, R"(w/o overhead: ([0-9.]+) kbit/s)"), 256.0, 2.0) << info.output;
        EXPECT_NE(info.output.find("(hard-CBR)"), std::string::npos) << info.output;
        EXPECT_EQ(info.output.find("WARNING"), std::string::npos) << info.output;

        const ToolResult probe = RunTool(std::string(KALX_FFPROBE) +
                                         " -v error -show_entries stream=codec_name,channels:format=duration"
                                         " -of default=noprint_wrappers=1 '" + path + "'");
        EXPECT_EQ(probe.status, 0) << probe.output;
        EXPECT_NE(probe.output.find("codec_name=opus"), std::string::npos) << probe.output;
        EXPECT_NE(probe.output.find("channels=4"), std::string::npos) << probe.output;
        EXPECT_NEAR(Capture(probe.output, R"(duration=([0-9.]+))"), 10.0, 0.05) << probe.output;

        // Both rates decode into the same file, which the second pass overwrites.
        const Decoded decoded = DecodeWithOpusdec(path, dir.file("noise.wav"));
        EXPECT_EQ(decoded.channels, 4);
        // 480000 is 10 s × 48000. The 960 tolerance is one 20 ms frame at 48000 Hz.
        EXPECT_NEAR(double(decoded.frames), 480000.0, 960.0);
        for (double rms : decoded.rms)
            EXPECT_GT(rms, 0.1);
    }
}

TEST(OpusEncoder, ChannelsTheBusLacksAreSilent)
{
    if (!HaveTools())
        GTEST_SKIP() << "opus-tools or ffprobe missing";
    TempDir dir;
    CVTXOpusEncoder encoder;
    // The encoder has four channels but the bus only two. The noise must land in channels 0 and 1,
    // while 2 and 3 decode near silent.
    ASSERT_EQ(encoder.Init(4, 20, 256000, 48000), 0);
    const std::string path = WriteStream(dir, "two.opus", EncodeNoise(encoder, 48000, 2, 3.0));
    const Decoded decoded = DecodeWithOpusdec(path, dir.file("two.wav"));
    ASSERT_EQ(decoded.channels, 4);
    EXPECT_GT(decoded.rms[0], 0.1);
    EXPECT_GT(decoded.rms[1], 0.1);
    EXPECT_LT(decoded.rms[2], 0.001);
    EXPECT_LT(decoded.rms[3], 0.001);
}

TEST(OpusEncoder, FramesAreWrittenOnlyWhenComplete)
{
    CVTXOpusEncoder encoder;
    ASSERT_EQ(encoder.Init(4, 20, 256000, 48000), 0);
    // 20 ms at 48000 Hz is 960 frames.
    EXPECT_EQ(encoder.GetFrameSize(), 960u);
    PageCollector collector;
    BusPtr bus = MakeBus(48000, 4, 512);
    // 512 of 960 frames: nothing reaches the encoder, so not even the headers come out.
    encoder.Encode(bus, collector.Sink());
    EXPECT_EQ(collector.pages, 0);
    encoder.Flush(collector.Sink());
    EXPECT_EQ(collector.pages, 0);
    // 1024 frames: one frame is written and the stream's header pages follow.
    encoder.Encode(bus, collector.Sink());
    EXPECT_EQ(collector.pages, 2);
    // An Ogg stream starts with the "OggS" capture pattern, and an Ogg Opus stream's first page
    // carries the "OpusHead" header.
    EXPECT_EQ(collector.bytes.compare(0, 4, "OggS"), 0);
    EXPECT_NE(collector.bytes.find("OpusHead"), std::string::npos);
}

TEST(OpusEncoder, FrameDurations)
{
    struct Case {
        std::uint16_t ms;
        std::int32_t rate;
        std::uint32_t frameSize;
    };
    // frameSize is rate × ms / 1000, so 60 ms at 44100 gives 2646. Both 25 ms and 0 ms fall back
    // to 960, the 20 ms size.
    for (const Case c : {Case{5, 48000, 240}, Case{10, 48000, 480}, Case{20, 48000, 960}, Case{40, 48000, 1920},
                         Case{60, 48000, 2880}, Case{25, 48000, 960}, Case{0, 48000, 960}, Case{20, 44100, 882},
                         Case{60, 44100, 2646}}) {
        CVTXOpusEncoder encoder;
        ASSERT_EQ(encoder.Init(4, c.ms, 256000, c.rate), 0) << c.ms;
        EXPECT_EQ(encoder.GetFrameSize(), c.frameSize) << c.ms << " ms at " << c.rate;
    }
}

TEST(OpusEncoder, RefusedSettingsLeaveNoEncoder)
{
    struct Case {
        std::uint16_t channels;
        std::int32_t rate;
    };
    // Zero channels, a zero rate and 300 channels are each refused with 1. Every later call must
    // then produce no pages.
    for (const Case c : {Case{0, 48000}, Case{4, 0}, Case{300, 48000}}) {
        CVTXOpusEncoder encoder;
        EXPECT_EQ(encoder.Init(c.channels, 20, 256000, c.rate), 1) << c.channels << " " << c.rate;
        EXPECT_FALSE(encoder.HasEncoder());
        PageCollector collector;
        encoder.Encode(MakeBus(48000, 4, 4096), collector.Sink());
        encoder.EncodeSilence(collector.Sink());
        encoder.Flush(collector.Sink());
        encoder.Drain();
        EXPECT_EQ(collector.pages, 0);
    }
}

TEST(OpusEncoder, SilenceIsTwoSecondsAndDropsWaitingSamples)
{
    if (!HaveTools())
        GTEST_SKIP() << "opus-tools or ffprobe missing";
    TempDir dir;
    // With samplesWaiting, 512 frames (fewer than the 960 of one frame) wait unencoded before the
    // silence.
    auto silenceStream = [](bool samplesWaiting) {
        CVTXOpusEncoder encoder;
        EXPECT_EQ(encoder.Init(4, 20, 256000, 48000), 0);
        PageCollector collector;
        if (samplesWaiting)
            encoder.Encode(MakeBus(48000, 4, 512), collector.Sink());
        encoder.EncodeSilence(collector.Sink());
        // More than two pages means the silence alone produced audio pages beyond the headers.
        EXPECT_GT(collector.pages, 2);
        encoder.Drain();
        encoder.Flush(collector.Sink());
        return collector.bytes;
    };
    const ToolResult alone =
        RunTool(std::string(KALX_OPUSINFO) + " '" + WriteStream(dir, "s1.opus", silenceStream(false)) + "'");
    const ToolResult afterSamples =
        RunTool(std::string(KALX_OPUSINFO) + " '" + WriteStream(dir, "s2.opus", silenceStream(true)) + "'");
    ASSERT_EQ(alone.status, 0) << alone.output;
    ASSERT_EQ(afterSamples.status, 0) << afterSamples.output;
    const double seconds = OpusinfoSeconds(alone.output);
    EXPECT_GE(seconds, 2.0) << alone.output;
    EXPECT_LT(seconds, 2.1) << alone.output;
    // Equal lengths show the 512 waiting frames were dropped rather than encoded ahead of the
    // silence.
    EXPECT_EQ(OpusinfoSeconds(afterSamples.output), seconds) << afterSamples.output;
}

TEST(OpusEncoder, DrainEndsTheStreamOnlyAfterOutput)
{
    CVTXOpusEncoder encoder;
    ASSERT_EQ(encoder.Init(4, 20, 256000, 48000), 0);
    PageCollector collector;
    // Nothing written yet: nothing to end.
    encoder.Drain();
    encoder.Flush(collector.Sink());
    EXPECT_EQ(collector.pages, 0);

    // Audio after a drain starts a second stream behind the first (the library
    // itself cannot take samples after a drain).
    std::string stream = EncodeNoise(encoder, 48000, 4, 1.0);
    stream += EncodeNoise(encoder, 48000, 4, 1.0);
    // The tool check comes after encoding, so the drain-and-restart path still runs where the
    // tools are missing.
    if (!HaveTools())
        GTEST_SKIP() << "opus-tools or ffprobe missing";
    TempDir dir;
    const ToolResult info = RunTool(std::string(KALX_OPUSINFO) + " '" + WriteStream(dir, "chain.opus", stream) + "'");
    EXPECT_EQ(info.status, 0) << info.output;
    // opusinfo reports the second chained stream as a new logical stream.
    EXPECT_NE(info.output.find("New logical stream (#2"), std::string::npos) << info.output;
    EXPECT_EQ(info.output.find("WARNING"), std::string::npos) << info.output;
}

}  // namespace
