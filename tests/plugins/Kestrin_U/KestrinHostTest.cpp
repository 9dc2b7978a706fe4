// The compressor as the engine loads it, driven through the plug-in test
// host: its classes and published parameters, "Bypass" and "Active" leaving
// the samples exactly as they came, and a fresh instance at full level from
// its first block.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PluginHostRun.h"

using namespace kalxtest;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kChannels = 8;

PluginHostRun HostRun(const std::vector<std::string>& args)
{
    return PluginHostRun(KALX_KESTRIN_PLUGIN, args);
}

class KestrinHost : public ::testing::Test {
protected:
    // 40 blocks of a 1 kHz tone at the given amplitude on every channel.
    std::string Tone(double amplitude, const std::string& name)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(WriteFloatWav(path, kRate, kChannels, 40 * kBlock, [amplitude](std::int64_t i, int c) {
            return float(amplitude * std::sin(2 * M_PI * 1000 * double(i) / kRate + c));
        }));
        return path;
    }
    Wav Through(const std::string& in, const std::vector<std::string>& points, const std::string& name)
    {
        return RunPluginThrough(KALX_KESTRIN_PLUGIN, in, dir.file(name), points);
    }

    TempDir dir;
};

TEST_F(KestrinHost, ListsItsClassesAndParameters)
{
    const PluginHostRun run = HostRun({"--list"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    ExpectOwnLibraryClasses(run, "Kestrin U", "28C80C4D8633E849953D7744D864B0F8", "F6E17EDA0AF9E14DAAEDF6D2D12BB09D",
                            "3.2.0");
    const struct {
        const char *title, *units;
        int steps;
        double normalizedDefault, tolerance;
    } want[] = {
        {"Bypass", "Off", 1, 0, 0},
        {"Active", "Off", 1, 1, 0},
        {"Threshold", "dB", 400, 0.85, 1e-15},
        {"Ratio", "-", 190, 4.0 / 19, 1e-15},
        {"Attack", "ms", 1998, (4.0 - double(0.2f)) / (200.0 - double(0.2f)), 1e-15},
        {"Release", "ms", 19800, 1.0 / 11, 1e-15},
        {"Makeup", "dB", 200, 0.5, 0},
        {"Knee", "Soft", 1, 0, 0},
    };
    const auto parameters = run.All("parameter");
    ASSERT_EQ(parameters.size(), 8u);
    for (int id = 0; id < 8; ++id) {
        const QJsonObject& p = parameters[std::size_t(id)];
        SCOPED_TRACE(want[id].title);
        EXPECT_EQ(p["id"].toInt(), id);
        EXPECT_EQ(p["title"].toString().toStdString(), want[id].title);
        EXPECT_EQ(p["units"].toString().toStdString(), want[id].units);
        EXPECT_EQ(p["stepCount"].toInt(), want[id].steps);
        EXPECT_NEAR(p["default"].toDouble(), want[id].normalizedDefault, want[id].tolerance);
        EXPECT_EQ(p["flags"].toInt(), id == 0 ? 0x10000 | 1 : 1);
        EXPECT_EQ(p["unitId"].toInt(), 0);
    }
    EXPECT_NEAR(parameters[4]["default"].toDouble(), 0.0190, 1e-4);
}

TEST_F(KestrinHost, BypassAndInactiveLeaveTheSamplesExactlyAsTheyCame)
{
    // Loud enough to be compressed whenever the compressor works.
    const std::string loud = Tone(0.9, "loud.wav");
    const Wav input = ReadFloatWav(loud);

    const Wav bypassed = Through(loud, {"10:0:1"}, "bypassed.wav");
    for (int b = 0; b < 40; ++b)
        EXPECT_EQ(SameBits(bypassed, input, b * kBlock, (b + 1) * kBlock), b >= 10) << "block " << b;

    // A saved state with the switch on bypasses from block 0; off at block 3.
    const std::string loadedPath = dir.file("loaded.wav");
    const PluginHostRun run = HostRun({"--in", loud, "--out", loadedPath, "--out-channels", "8", "--state",
                                       "<dict><key>Bypass</key><integer>1</integer></dict>", "--param", "3:0:0"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    const Wav loaded = ReadFloatWav(loadedPath);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(SameBits(loaded, input, b * kBlock, (b + 1) * kBlock), b < 3) << "block " << b;

    // "Active" off: no gain, no makeup, exactly the input.
    const Wav inactive = Through(loud, {"0:1:0", "0:6:1"}, "inactive.wav");
    EXPECT_TRUE(SameBits(inactive, input, 0, input.Frames()));
}

TEST_F(KestrinHost, AFreshInstanceIsAtFullLevelFromItsFirstBlock)
{
    // -20 dB, below the default threshold: every block at the input's level.
    const std::string quiet = Tone(0.1, "quiet.wav");
    const Wav input = ReadFloatWav(quiet);
    const Wav out = Through(quiet, {}, "out.wav");
    ASSERT_EQ(out.Frames(), input.Frames());
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < kChannels; ++c) {
            const std::vector<float> x = input.Channel(c, b * kBlock, (b + 1) * kBlock);
            const std::vector<float> y = out.Channel(c, b * kBlock, (b + 1) * kBlock);
            EXPECT_NEAR(20 * std::log10(Rms(y.data(), y.size()) / Rms(x.data(), x.size())), 0.0, 0.05)
                << "block " << b << " channel " << c;
        }
}

}  // namespace
