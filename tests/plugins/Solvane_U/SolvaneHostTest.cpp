// The player plug-in driven through the plug-in test host, as the engine
// drives it: a known WAV played with its fade-in, a multi-mono set of MP3
// tones, a tempo change, offline rendering to a stop point, the track
// message and its answer, and the values reported while stopped.
//
// The host runs its blocks at a multiple of real time so the player's reader
// thread keeps its usual pace; a block for which nothing was read yet is left
// untouched (the host fills its buffers with 7.0 to tell), so the checks look
// at the blocks the player wrote, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "SolvaneTestSupport.h"
#include "VTXDictionary.h"

namespace {

using namespace solvanetest;

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr float kFill = 7.0f;
const std::string kTrackAddress = "<dict><dict><key>Track</key></dict></dict>";

std::vector<std::string> Args(std::initializer_list<std::string> list) { return std::vector<std::string>(list); }

void Append(std::vector<std::string>& args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
}

// Common options: 48 kHz, 8 output channels written, buffers filled with 7.0.
std::vector<std::string> PlayArgs(const std::string& out, int blocks, double pace = 8)
{
    return Args({"--rate", "48000", "--block", "512", "--blocks", std::to_string(blocks), "--channels", "8",
                 "--out-channels", "8", "--out", out, "--out-fill", "7", "--pace", std::to_string(pace)});
}

class SolvaneHost : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(SolvaneHost, PlaysAWavWithItsFadeInThenTheExactSamples)
{
    // Two seconds of stereo: a different tone on each side.
    const std::string wav = dir.file("known.wav");
    const std::int64_t frames = 2 * kRate;
    ASSERT_TRUE(WriteWav(wav, kRate, 2, frames, [](std::int64_t i, int c) {
        return 0.5 * std::sin(2 * M_PI * (c ? 660.0 : 440.0) * double(i) / kRate);
    }));
    const WavContent in = ReadWav(wav);
    const std::string out = dir.file("out.wav");

    std::vector<std::string> args = PlayArgs(out, 400);
    Append(args, {"--state", StateWithPath(wav),
                  // The tempo stage changes the samples even at speed 100: leave it out.
                  "--config", "0:2048:Temp_Dis_ST:" + Marker("", 1.0),
                  "--config", "0:2048:" + kTrackAddress + ":<dict><key>Path</key><string>" + wav + "</string></dict>",
                  "--param", "2:0:1.0"});
    const HostRun run(args);
    ASSERT_EQ(run.code, 0) << run.stderrText;

    // The track message is answered with the file's channels.
    const std::vector<QJsonObject> answers = run.All("config");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["address"].toString().toStdString(), kTrackAddress);
    EXPECT_EQ(answers[0]["command"].toInt(), 256);
    CVTXAudioTrackCfg answered;
    ASSERT_EQ(answered.getDictionary()->LoadFromString(answers[0]["data"].toString().toStdString()), 0);
    EXPECT_EQ(answered.channels, 2);
    EXPECT_EQ(answered.path, wav);

    const WrittenStream w = Written(ReadWav(out), kBlock, 2, kFill);
    EXPECT_EQ(w.untouchedChannelsTouched, 0) << "channels 2 to 7 must stay silent";
    EXPECT_EQ(w.fillsLeft, 0);
    // Every frame of the file, then the rest of its last block as silence.
    ASSERT_EQ(w.blocks.size(), std::size_t((frames + kBlock - 1) / kBlock));
    for (std::size_t b = 1; b < w.blocks.size(); ++b)
        ASSERT_GT(w.blocks[b], w.blocks[b - 1]);
    std::int64_t mismatches = 0;
    for (int c = 0; c < 2; ++c)
        for (std::int64_t k = 0; k < std::int64_t(w.channels[0].size()); ++k) {
            const float source = k < frames ? in.At(k, c) : 0.0f;
            const float expected = k < CVTXAudioPlayerLite::kFadeLength
                                       ? static_cast<float>(double(source) * FadeGain(int(k)))
                                       : source;
            if (w.channels[std::size_t(c)][std::size_t(k)] != expected && ++mismatches < 5)
                ADD_FAILURE() << "channel " << c << " frame " << k << ": " << w.channels[std::size_t(c)][std::size_t(k)]
                              << " instead of " << expected;
        }
    EXPECT_EQ(mismatches, 0);

    // Reports: playing, the duration, the position per block written, peaks
    // of the file's two channels only, and the stop at the end of the file.
    const auto transport = run.Outputs(kSolvaneTransport);
    ASSERT_EQ(transport.size(), 2u);
    EXPECT_EQ(transport[0], std::make_pair(2, 1.0));
    EXPECT_EQ(transport[1].second, 0.0);
    EXPECT_GT(transport[1].first, w.blocks.back());
    const auto duration = run.Outputs(kSolvaneDuration);
    ASSERT_FALSE(duration.empty());
    EXPECT_DOUBLE_EQ(duration.back().second, 2.0 / kMax);

    const auto elapsed = run.Outputs(kSolvaneElapsedTime);
    std::vector<double> whilePlaying;
    for (const auto& e : elapsed)
        if (e.first >= w.blocks.front() && e.first <= w.blocks.back())
            whilePlaying.push_back(e.second * kMax);
    ASSERT_EQ(whilePlaying.size(), w.blocks.size());
    for (std::size_t i = 0; i < whilePlaying.size(); ++i)
        EXPECT_NEAR(whilePlaying[i], double(i + 1) * kBlock / kRate, 1e-9);
    // After the end: position 0, the whole duration remaining.
    EXPECT_EQ(elapsed.back().second, 0.0);
    EXPECT_DOUBLE_EQ(run.Outputs(kSolvaneRemainingTime).back().second, 2.0 / kMax);

    EXPECT_EQ(run.Outputs(kSolvaneFirstLevelMeter).size(), w.blocks.size());
    EXPECT_EQ(run.Outputs(kSolvaneFirstLevelMeter + 1).size(), w.blocks.size());
    for (int id = kSolvaneFirstLevelMeter + 2; id < kSolvaneFirstLevelMeter + 8; ++id)
        EXPECT_TRUE(run.Outputs(id).empty()) << id;
    // The peak is taken before the fade: the block's largest input sample.
    const auto peaks = run.Outputs(kSolvaneFirstLevelMeter);
    const std::size_t late = w.blocks.size() / 2;
    float peak = 0;
    for (int k = 0; k < kBlock; ++k)
        peak = std::max(peak, std::fabs(in.At(std::int64_t(late) * kBlock + k, 0)));
    EXPECT_FLOAT_EQ(float(peaks[late].second), peak);
}

TEST_F(SolvaneHost, MultiMonoSetPlaysEachToneOnItsChannel)
{
    if (std::string(KALX_SOX).empty() || std::string(KALX_LAME).empty())
        GTEST_SKIP() << "sox or lame is not installed";
    const double tones[] = {300, 500, 700};
    const double lengths[] = {3.0, 3.0, 1.5};
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        const std::string wav = dir.file("tone" + std::to_string(i) + ".wav");
        files.push_back(dir.file("0" + std::to_string(i + 1) + " channel.mp3"));
        ASSERT_TRUE(kalxtest::MakeToneWav(KALX_SOX, wav, kRate, 1, lengths[i], tones[i]));
        ASSERT_TRUE(kalxtest::MakeMp3(KALX_LAME, wav, files.back(), "-b 64 -m m"));
    }
    const std::string out = dir.file("out.wav");
    std::vector<std::string> args = PlayArgs(out, 500, 4);
    Append(args, {"--state", MultiMonoState(files), "--config", "0:2048:Temp_Dis_ST:" + Marker("", 1.0), "--param",
                  "1:0:1.0", "--config", "0:512:" + kTrackAddress});
    const HostRun run(args);
    ASSERT_EQ(run.code, 0) << run.stderrText;

    CVTXAudioTrackCfg answered;
    ASSERT_EQ(run.All("config").size(), 1u);
    ASSERT_EQ(answered.getDictionary()->LoadFromString(run.All("config")[0]["data"].toString().toStdString()), 0);
    EXPECT_EQ(answered.channels, 3);

    const WrittenStream w = Written(ReadWav(out), kBlock, 3, kFill);
    EXPECT_EQ(w.untouchedChannelsTouched, 0) << "channels 3 to 7 must stay silent";
    EXPECT_EQ(w.fillsLeft, 0);
    // The longest file sets the length: three seconds and the coder's frames.
    ASSERT_GE(w.channels[0].size(), std::size_t(3.0 * kRate));
    ASSERT_LE(w.channels[0].size(), std::size_t(3.0 * kRate) + 4 * 1152);
    // Well into the fade's end, the tones side by side.
    for (int c = 0; c < 3; ++c) {
        const std::vector<float>& ch = w.channels[std::size_t(c)];
        const std::vector<float> early(ch.begin() + kRate, ch.begin() + kRate + 16384);
        EXPECT_NEAR(kalxtest::PeakFrequency(early, kRate), tones[c], tones[c] * 0.01) << c;
    }
    // The short file's channel is silent after its end, the others go on.
    const std::size_t from = std::size_t(1.8 * kRate), to = std::size_t(2.8 * kRate);
    EXPECT_EQ(kalxtest::Rms(w.channels[2].data() + from, to - from), 0.0);
    EXPECT_GT(kalxtest::Rms(w.channels[0].data() + from, to - from), 0.3);
    EXPECT_GT(kalxtest::Rms(w.channels[1].data() + from, to - from), 0.3);
}

TEST_F(SolvaneHost, FasterPlaybackKeepsThePitch)
{
    const std::string wav = dir.file("sine.wav");
    const double seconds = 10.0;
    ASSERT_TRUE(WriteWav(wav, kRate, 2, std::int64_t(seconds * kRate),
                         [](std::int64_t i, int) { return 0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / kRate); }));
    const std::string out = dir.file("out.wav");
    std::vector<std::string> args = PlayArgs(out, 1000);
    // Speed 150 %: normalised (150 - 50) / 100.
    Append(args, {"--state", StateWithPath(wav), "--param", "0:4:1.0", "--param", "1:0:1.0"});
    const HostRun run(args);
    ASSERT_EQ(run.code, 0) << run.stderrText;

    const WrittenStream w = Written(ReadWav(out), kBlock, 2, kFill);
    const double played = double(w.channels[0].size()) / kRate;
    EXPECT_NEAR(played, seconds / 1.5, 0.15);
    const std::vector<float>& left = w.channels[0];
    const std::vector<float> middle(left.begin() + 2 * kRate, left.begin() + 2 * kRate + 65536);
    EXPECT_NEAR(kalxtest::PeakFrequency(middle, kRate), 1000.0, 10.0);

    // Each block written moves the position by 1.5 blocks of the file.
    const auto elapsed = run.Outputs(kSolvaneElapsedTime);
    std::vector<double> positions;
    for (const auto& e : elapsed)
        if (e.first >= w.blocks.front() && e.first <= w.blocks.back())
            positions.push_back(e.second * kMax);
    ASSERT_GT(positions.size(), 100u);
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_NEAR(positions[i] - positions[i - 1], 1.5 * kBlock / kRate, 1e-6);
    EXPECT_NEAR(positions.back(), seconds, 0.15);
    EXPECT_EQ(run.Outputs(kSolvaneTransport).back().second, 0.0);
}

TEST_F(SolvaneHost, OfflineRenderStopsAtItsStopPoint)
{
    const std::string wav = dir.file("noise.wav");
    const std::int64_t frames = 6 * kRate;
    ASSERT_TRUE(WriteWav(wav, kRate, 2, frames,
                         [](std::int64_t i, int c) { return double(((i * 7 + c * 31) % 126) - 63) / 128.0; }));
    const WavContent in = ReadWav(wav);
    const std::string out = dir.file("out.wav");
    const double stopAt = 3.0;
    std::vector<std::string> args = PlayArgs(out, 700);
    // A speed change does not apply while rendering offline.
    Append(args, {"--state", StateWithPath(wav), "--config", "0:2048:OFFLINE_RENDER_MSG:" + Marker("1", stopAt / kMax),
                  "--param", "0:4:1.0", "--param", "1:0:1.0"});
    const HostRun run(args);
    ASSERT_EQ(run.code, 0) << run.stderrText;

    const WrittenStream w = Written(ReadWav(out), kBlock, 2, kFill);
    // The first block whose end reaches three seconds is the last.
    const std::size_t blocks = std::size_t(std::ceil(stopAt * kRate / kBlock));
    ASSERT_EQ(w.blocks.size(), blocks);
    // No fade and no tempo stage: the file as it is.
    for (int c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < w.channels[0].size(); ++k)
            ASSERT_EQ(w.channels[std::size_t(c)][k], in.At(std::int64_t(k), c)) << c << " " << k;
    // No meters while rendering.
    EXPECT_TRUE(run.Outputs(kSolvaneFirstLevelMeter).empty());
    const auto transport = run.Outputs(kSolvaneTransport);
    ASSERT_EQ(transport.size(), 2u);
    EXPECT_EQ(transport[1].first, w.blocks.back());
    EXPECT_EQ(transport[1].second, 0.0);
}

TEST_F(SolvaneHost, WhatTheHostSeesWhileStopped)
{
    const std::string wav = dir.file("short.wav");
    ASSERT_TRUE(WriteWav(wav, kRate, 2, kRate, [](std::int64_t, int) { return 0.25; }));
    struct Case {
        const char* what;
        std::vector<std::string> params;
    };
    const Case cases[] = {
        {"no parameter change", {}},
        // Plain 0.8: neither stop, pause nor play.
        {"a transport value of 0.4", {"--param", "3:0:0.4"}},
        // Only the last point counts: a stop while stopped says nothing.
        {"play then stop in one block", {"--param", "3:0:1.0:0", "--param", "3:0:0.0:100"}},
        {"pause while stopped", {"--param", "3:0:0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.file("out.wav");
        std::vector<std::string> args = PlayArgs(out, 20, 4);
        Append(args, {"--state", StateWithPath(wav)});
        Append(args, c.params);
        const HostRun run(args);
        ASSERT_EQ(run.code, 0) << run.stderrText;
        // What set-up and the state reported goes out with the first block.
        for (const QJsonObject& o : run.All("output"))
            EXPECT_EQ(o["block"].toInt(), 0) << "id " << o["id"].toInt();
        const WrittenStream w = Written(ReadWav(out), kBlock, 8, kFill);
        EXPECT_TRUE(w.blocks.empty());
    }
}

TEST_F(SolvaneHost, RatesAboveWhatTheTempoStageTakesAreRefused)
{
    const struct {
        const char* rate;
        int result;
    } cases[] = {{"192000", 0}, {"192001", 1}, {"384000", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const HostRun run({"--blocks", "1", "--rate", c.rate});
        ASSERT_EQ(run.code, 0) << run.stderrText;
        ASSERT_EQ(run.All("setup").size(), 1u);
        EXPECT_EQ(run.All("setup")[0]["result"].toInt(), c.result);
        // Refused or not, the host goes on to the state.
        EXPECT_EQ(run.All("state").size(), 1u);
    }
}

TEST_F(SolvaneHost, TrackMessagesAndTheirAnswers)
{
    const std::string wav = dir.file("mono.wav");
    ASSERT_TRUE(WriteWav(wav, kRate, 1, kRate / 2, [](std::int64_t, int) { return 0.1; }));
    const std::string markers = "<key>Markers</key><dict><key>Marker 007</key><dict><key>Name</key>"
                                "<string>Svědek</string><key>Time</key><real>1.5</real></dict></dict>";
    struct Case {
        const char* what;
        std::string config;
        int answers;
        int channels;
        std::string path;
        std::size_t markerCount;
    };
    const Case cases[] = {
        {"a file that opens", "0:2048:" + kTrackAddress + ":<dict><key>Path</key><string>" + wav + "</string>" +
                                  markers + "</dict>",
         1, 1, wav, 1},
        {"set as well as update", "0:256:" + kTrackAddress + ":<dict><key>Path</key><string>" + wav + "</string></dict>",
         1, 1, wav, 0},
        {"a file that does not open",
         "0:2048:" + kTrackAddress + ":<dict><key>Path</key><string>" + dir.file("none.wav") + "</string></dict>", 1, 0,
         "", 0},
        {"a question", "0:512:" + kTrackAddress, 1, 1, wav, 2},
        {"nothing the record knows", "0:2048:" + kTrackAddress + ":<dict><key>Unknown</key><string>x</string></dict>", 0,
         0, "", 0},
        {"another address", "0:2048:<dict></dict>:<dict><key>Path</key><string>x</string></dict>", 0, 0, "", 0},
    };
    // The state's track holds two markers; a track message replaces them.
    const std::string state = "<dict><key>Audio Track</key><dict><key>Path</key><string>" + wav +
                              "</string><key>Markers</key><dict>"
                              "<key>Marker 000</key><dict><key>Name</key><string>a</string></dict>"
                              "<key>Marker 001</key><dict><key>Name</key><string>b</string></dict></dict></dict></dict>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run(Args({"--state", state, "--config", c.config}));
        ASSERT_EQ(run.code, 0) << run.stderrText;
        const std::vector<QJsonObject> answers = run.All("config");
        ASSERT_EQ(int(answers.size()), c.answers);
        if (!c.answers)
            continue;
        CVTXAudioTrackCfg answered;
        ASSERT_EQ(answered.getDictionary()->LoadFromString(answers[0]["data"].toString().toStdString()), 0);
        EXPECT_EQ(answered.channels, c.channels);
        EXPECT_EQ(answered.path, c.path);
        EXPECT_EQ(answered.Markers().markers.size(), c.markerCount);
        // The answer as it crossed: no sender, no connection, command 256.
        const QJsonObject message = run.All("message")[0];
        EXPECT_FALSE(message["trailingZero"].toBool());
        EXPECT_EQ(answers[0]["sender"].toString(), "");
        EXPECT_EQ(answers[0]["command"].toInt(), 256);
    }
}

TEST_F(SolvaneHost, StatesItKeeps)
{
    // Straight after initialize: the player record at its defaults.
    CVTXAudioPlayerLiteCfg defaults;
    defaults.setDefaults();
    std::string expected;
    ASSERT_EQ(defaults.getDictionary()->SaveToString(expected), 0);
    const HostRun fresh(Args({}));
    ASSERT_EQ(fresh.code, 0) << fresh.stderrText;
    ASSERT_EQ(fresh.All("state").size(), 1u);
    EXPECT_EQ(fresh.All("state")[0]["text"].toString().toStdString(), expected);

    // An empty dict names nothing the player reads: both halves refuse it and
    // the state stays as it was.
    const HostRun empty(Args({"--state", "<dict></dict>"}));
    ASSERT_EQ(empty.code, 0) << empty.stderrText;
    EXPECT_EQ(empty.All("setState")[0]["component"].toInt(), 1);
    EXPECT_EQ(empty.All("setState")[0]["controller"].toInt(), 1);
    EXPECT_EQ(empty.All("state")[0]["text"].toString().toStdString(), expected);
    // A state of the player: both halves take it.
    const HostRun given(Args({"--state", StateWithPath("/nowhere/x.wav")}));
    EXPECT_EQ(given.All("setState")[0]["controller"].toInt(), 0);
    EXPECT_EQ(given.All("setState")[0]["component"].toInt(), 0);
}

TEST_F(SolvaneHost, ParametersAsTheHostReadsThem)
{
    const HostRun run(Args({"--list"}));
    ASSERT_EQ(run.code, 0) << run.stderrText;
    struct Expected {
        int id;
        const char* title;
        const char* units;
        int stepCount;
        int unitId;
        int flags;
        double min, max, defaultPlain;
    };
    const Expected table[] = {
        {0, "Transport", "Stopped", 2, 1, 1, 0, 2, 0},
        {1, "Duration", "s", 0, 2, 2, 0, kMax, 0},
        {2, "Elapsed Time", "s", 0, 2, 1, 0, kMax, 0},
        {3, "Remaining Time", "s", 0, 2, 1, 0, kMax, 0},
        // The table's unit 4 is not declared: the root unit.
        {4, "Speed", "%", 100, 0, 1, 50, 150, 100},
        {5, "Level Meter #0", "dB", 2400, 3, 2, -120, 120, -120},
        {12, "Level Meter #0", "dB", 2400, 3, 2, -120, 120, -120},
    };
    const std::vector<QJsonObject> parameters = run.All("parameter");
    ASSERT_EQ(parameters.size(), 13u);
    for (const Expected& e : table) {
        SCOPED_TRACE(e.id);
        const QJsonObject p = parameters[std::size_t(e.id)];
        EXPECT_EQ(p["id"].toInt(), e.id);
        EXPECT_EQ(p["title"].toString().toStdString(), e.title);
        EXPECT_EQ(p["units"].toString().toStdString(), e.units);
        EXPECT_EQ(p["stepCount"].toInt(), e.stepCount);
        EXPECT_EQ(p["unitId"].toInt(), e.unitId);
        EXPECT_EQ(p["flags"].toInt(), e.flags);
        EXPECT_EQ(p["min"].toDouble(), e.min);
        EXPECT_EQ(p["max"].toDouble(), e.max);
        EXPECT_EQ(p["defaultPlain"].toDouble(), e.defaultPlain);
    }
    const std::vector<QJsonObject> units = run.All("unit");
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1]["name"].toString(), "Loop");
    const std::vector<QJsonObject> buses = run.All("bus");
    ASSERT_EQ(buses.size(), 1u);
    EXPECT_EQ(buses[0]["direction"].toString(), "output");
    EXPECT_EQ(buses[0]["name"].toString(), "Main Audio Out");
    EXPECT_EQ(buses[0]["channels"].toInt(), 8);
}

}  // namespace
