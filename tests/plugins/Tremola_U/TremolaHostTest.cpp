// The equaliser as the engine loads it, driven through the plug-in test host
// at 48 kHz: its classes and published parameters, the response of the whole
// chain for tones on each of the eight channels, one band of one channel, and
// "Bypass".

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PluginHostRun.h"

using namespace kalxtest;

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 8;
// One test frequency per channel.
constexpr double kTones[kChannels] = {20, 300, 1000, 1500, 3000, 5000, 12000, 20000};
// Measured from 0.25 s on over 0.5 s: whole periods of every tone.
constexpr std::int64_t kSkip = kRate / 4, kMeasure = kRate / 2;

PluginHostRun HostRun(const std::vector<std::string>& args)
{
    return PluginHostRun(KALX_TREMOLA_PLUGIN, args);
}

class TremolaHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        tones = dir.file("tones.wav");
        ASSERT_TRUE(WriteFloatWav(tones, kRate, kChannels, kSkip + kMeasure, [](std::int64_t i, int c) {
            return float(0.1 * std::sin(2 * M_PI * kTones[c] * double(i) / kRate));
        }));
        input = ReadFloatWav(tones);
    }

    // The tones through the plug-in with these points at block 0.
    Wav Through(const std::vector<std::pair<int, double>>& points, const std::string& name)
    {
        std::vector<std::string> texts;
        for (const auto& [id, value] : points)
            texts.push_back("0:" + std::to_string(id) + ":" + std::to_string(value));
        return RunPluginThrough(KALX_TREMOLA_PLUGIN, tones, dir.file(name), texts);
    }

    double GainDb(const Wav& out, int channel) const
    {
        const std::vector<float> x = input.Channel(channel, kSkip), y = out.Channel(channel, kSkip);
        return 20 * std::log10(Rms(y.data(), y.size()) / Rms(x.data(), x.size()));
    }

    TempDir dir;
    std::string tones;
    Wav input;
};

TEST_F(TremolaHost, ListsItsClassesAndParameters)
{
    const PluginHostRun run = HostRun({"--list"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    ExpectOwnLibraryClasses(run, "Tremola U", "ECC4415456E1484D89F308B409B7143C", "76C73BE443B6C346AD0EE84D6B7E6505",
                            "3.1.0");
    const auto parameters = run.All("parameter");
    ASSERT_EQ(parameters.size(), 33u);
    const char* bands[] = {"Low", "Low-Mid", "High-Mid", "High"};
    for (int id = 0; id < 33; ++id) {
        const QJsonObject& p = parameters[std::size_t(id)];
        SCOPED_TRACE(id);
        EXPECT_EQ(p["id"].toInt(), id);
        EXPECT_EQ(p["unitId"].toInt(), 0);
        if (id == 0) {
            EXPECT_EQ(p["title"].toString(), "Bypass");
            EXPECT_EQ(p["units"].toString(), "Off");
            EXPECT_EQ(p["stepCount"].toInt(), 1);
            EXPECT_EQ(p["default"].toDouble(), 0.0);
            EXPECT_EQ(p["flags"].toInt(), 0x10000 | 1);
        } else {
            EXPECT_EQ(p["title"].toString(), bands[(id - 1) / 8]);
            EXPECT_EQ(p["units"].toString(), "dB");
            EXPECT_EQ(p["stepCount"].toInt(), 300);
            EXPECT_EQ(p["default"].toDouble(), 0.5);
            EXPECT_EQ(p["flags"].toInt(), 1);
            EXPECT_EQ(p["min"].toDouble(), -15.0);
            EXPECT_EQ(p["max"].toDouble(), 15.0);
        }
    }
}

TEST_F(TremolaHost, ResponseOfTheWholeChainAt48kHz)
{
    struct Row {
        const char* setting;
        int firstId;  // 0: every band at `value`
        double value;
        double dB[kChannels];
    };
    const Row rows[] = {
        {"all bands 0 dB", -1, 0.5, {-0.03, -0.03, -0.03, -0.03, -0.03, -0.03, -0.03, -0.03}},
        {"Low +15 dB", 1, 1.0, {14.80, 11.64, 4.91, 2.93, 0.92, 0.32, 0.01, -0.03}},
        {"Low-Mid +15 dB", 9, 1.0, {-0.01, 3.10, 13.80, 16.12, 8.25, 4.12, 0.64, 0.01}},
        {"High-Mid +15 dB", 17, 1.0, {-0.03, 0.37, 3.34, 5.99, 13.69, 14.39, 3.80, 0.34}},
        {"High +15 dB", 25, 1.0, {-0.03, 0.20, 2.03, 3.65, 7.59, 10.63, 14.03, 14.75}},
        {"all bands -15 dB", 0, 0.0, {-14.89, -15.47, -24.26, -28.89, -30.64, -29.66, -18.65, -15.25}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        std::vector<std::pair<int, double>> points;
        for (int id = 1; id <= 32; ++id)
            if (row.firstId == 0 || (id >= row.firstId && id < row.firstId + 8))
                points.emplace_back(id, row.value);
        const Wav out = Through(points, "out" + std::to_string(n++) + ".wav");
        ASSERT_EQ(out.Frames(), input.Frames());
        for (int c = 0; c < kChannels; ++c)
            EXPECT_NEAR(GainDb(out, c), row.dB[c], 0.05) << kTones[c] << " Hz";
        if (row.firstId < 0) {
            // The four inverting bands together keep the polarity.
            for (int c = 0; c < kChannels; ++c) {
                const std::vector<float> x = input.Channel(c, kSkip), y = out.Channel(c, kSkip);
                double xy = 0, xx = 0;
                for (std::size_t i = 0; i < x.size(); ++i) {
                    xy += double(x[i]) * y[i];
                    xx += double(x[i]) * x[i];
                }
                EXPECT_GT(xy / xx, 0.9) << kTones[c] << " Hz";
            }
        }
    }
}

TEST_F(TremolaHost, OneBandOfOneChannelChangesOnlyThatChannel)
{
    const Wav flat = Through({}, "flat.wav");
    const Wav lowBoost = Through({{1, 1.0}, {2, 1.0}, {3, 1.0}}, "low.wav");
    // "Low" of channel 3 at +15 dB.
    const Wav one = Through({{3, 1.0}}, "one.wav");
    ASSERT_EQ(one.Frames(), flat.Frames());
    for (int c = 0; c < kChannels; ++c)
        EXPECT_EQ(one.Channel(c), (c == 2 ? lowBoost : flat).Channel(c)) << "channel " << c + 1;
    EXPECT_NEAR(GainDb(one, 2), 4.91, 0.05);
}

// The switch decides the block it comes with: with every band of every channel
// at +15 dB, a bypassed block is the input bit for bit, a filtered one is not.
TEST_F(TremolaHost, BypassCopiesBitExactFromTheBlockOfTheChange)
{
    std::vector<std::string> boosted;
    for (int id = 1; id <= 32; ++id)
        boosted.insert(boosted.end(), {"--param", "0:" + std::to_string(id) + ":1"});
    auto run = [&](std::vector<std::string> args, const std::string& name) {
        const std::string out = dir.file(name);
        args.insert(args.end(), {"--in", tones, "--out", out, "--out-channels", "8"});
        args.insert(args.end(), boosted.begin(), boosted.end());
        const PluginHostRun r = HostRun(args);
        EXPECT_EQ(r.code, 0) << r.stderrText;
        return ReadFloatWav(out);
    };
    constexpr int kBlock = 512;
    // On at block 10, off at block 20: blocks 10 to 19 are copies.
    const Wav points = run({"--param", "10:0:1", "--param", "20:0:0"}, "points.wav");
    ASSERT_EQ(points.Frames(), input.Frames());
    for (int b = 0; b < 30; ++b)
        EXPECT_EQ(SameBits(points, input, b * kBlock, (b + 1) * kBlock), b >= 10 && b <= 19) << "block " << b;

    // A saved state with the switch on: bypassed from block 0; off at block 3.
    const Wav loaded = run({"--state", "<dict><key>Bypass</key><integer>1</integer></dict>", "--param", "3:0:0"},
                           "loaded.wav");
    ASSERT_EQ(loaded.Frames(), input.Frames());
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(SameBits(loaded, input, b * kBlock, (b + 1) * kBlock), b < 3) << "block " << b;
}

}  // namespace
