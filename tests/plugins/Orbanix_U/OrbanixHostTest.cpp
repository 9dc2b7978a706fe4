// The mixer bundle as the engine loads it, driven through the plug-in test
// host: its classes and parameters, routing, volumes and solo on plain and
// automatic outputs, and the meter values it reports, with the messages and
// state that govern them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "OrbanixTestSupport.h"
#include "PlayingRecording/VTXAMGainIndicatorsCfg.h"
#include "VTXDictionary.h"

namespace {

using namespace orbanixtest;
using Veltrix::CVTXAMGainIndicatorsCfg;

// Frames per host block. At kRate 48000 one block is 10 ms, and kBlocks blocks make the 9600-frame
// fixture, 0.2 s. Block numbers in the expected meter maps below count these blocks from 0.
constexpr int kBlock = 480;
constexpr int kBlocks = 20;
// Address that Config gives to the messages the mixer is expected to take. The case that names
// "Other" in its place is expected to change nothing.
const std::string kAddress = "<dict></dict>";

// Channel k: a sine of its own frequency, louder with k.
float Input(std::int64_t i, int k)
{
    // Amplitude is 0.05·(k+1) and frequency is 110 + 57·k Hz. Channel 0 is 0.05 at 110 Hz and
    // channel 7 is 0.4 at 509 Hz, so each meter value and each tone tells the channels apart.
    return 0.05f * float(k + 1) * std::sin(2.0f * float(M_PI) * (110.0f + 57.0f * float(k)) * float(i) / kRate);
}

// Seventeen significant digits let a double survive the trip through text, so a value such as
// 1.0/3.0 reaches the host unchanged and lands exactly on a routing step. Forty chars hold any
// such result with its sign and exponent.
std::string Normalized(double v)
{
    char t[40];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// Builds one --param value of the form "0:<id>:<normalized>". For example, Param(16, 1.0/3.0)
// gives "0:16:0.33333333333333331".
std::string Param(int id, double normalized) { return "0:" + std::to_string(id) + ":" + Normalized(normalized); }

// The plain mix of an output as the mixer adds it: channel by channel in
// order, each scaled by its gain.
float PlainMix(std::int64_t i, const std::vector<float>& gains)
{
    // The sum starts at 0 and adds terms in channel order because the tests compare with
    // ASSERT_EQ, and float addition depends on order. Zero gains are skipped except for channel 0,
    // so channel 0's term is always the first one added.
    float mix = 0.0f;
    for (int k = 0; k < 8; ++k)
        if (gains[std::size_t(k)] != 0.0f || k == 0)
            mix += gains[std::size_t(k)] * Input(i, k);
    return mix;
}

class OrbanixHost : public ::testing::Test {
protected:
    // Every test starts from the same 8-channel, 9600-frame input file. A failed write stops the
    // test before the host runs.
    void SetUp() override { ASSERT_TRUE(WriteWav(in, 8, std::int64_t(kBlock) * kBlocks, Input)); }

    // Runs the host on the fixture with 8 output channels. With keepOut false no --out is passed,
    // for tests that look only at reported points and state. EXPECT_EQ stands in for ASSERT_EQ
    // because gtest's fatal assertions only compile in functions returning void.
    HostRun Run(std::vector<std::string> extra, bool keepOut = true)
    {
        std::vector<std::string> args = {"--in", in, "--block", std::to_string(kBlock), "--out-channels", "8"};
        if (keepOut)
            args.insert(args.end(), {"--out", out});
        args.insert(args.end(), extra.begin(), extra.end());
        HostRun run(args);
        EXPECT_EQ(run.code, 0) << run.stderrText;
        return run;
    }

    // Blocks with output points, and the ids each carried.
    static std::map<int, std::set<int>> Sent(const HostRun& run)
    {
        // Keeps only which ids were sent in which block, not their values. Blocks without points
        // do not appear, so an empty map means nothing was reported.
        std::map<int, std::set<int>> sent;
        for (const auto& block : run.Outputs())
            for (const auto& point : block.second)
                sent[block.first].insert(point.first);
        return sent;
    }
    // Expected shape of Sent: each listed block carries ids first to first+count-1. For example,
    // Every({4, 9}, 28, 2) gives {4: {28, 29}, 9: {28, 29}}.
    static std::map<int, std::set<int>> Every(std::vector<int> blocks, int first, int count)
    {
        std::map<int, std::set<int>> sent;
        for (int b : blocks)
            for (int id = first; id < first + count; ++id)
                sent[b].insert(id);
        return sent;
    }

    // Declared before in and out, which are initialised from it in declaration order. Moving it
    // below them would call file() on an object not yet constructed.
    TempDir dir;
    const std::string in = dir.file("in.wav");
    const std::string out = dir.file("out.wav");
};

TEST_F(OrbanixHost, ClassesAndParameters)
{
    // --list needs no input file, so this test builds its own run instead of going through Run.
    HostRun run({"--list"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    const auto classes = run.All("class");
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0]["name"].toString(), "Orbanix U");
    EXPECT_EQ(classes[0]["cid"].toString(), "32196FC2EAC86E46A5FFA5D6C911EA31");  // {C26F1932-C8EA-466E-A5FF-A5D6C911EA31}
    EXPECT_EQ(classes[0]["version"].toString(), "1.2.2");
    EXPECT_EQ(classes[0]["subCategories"].toString(), "Fx");
    EXPECT_EQ(classes[1]["name"].toString(), "Orbanix UController");
    EXPECT_EQ(classes[1]["category"].toString(), "Component Controller Class");

    const auto buses = run.All("bus");
    ASSERT_EQ(buses.size(), 2u);
    for (const auto& bus : buses)
        EXPECT_EQ(bus["channels"].toInt(), 8);
    EXPECT_EQ(buses[0]["name"].toString(), "Audio In");
    EXPECT_EQ(buses[1]["name"].toString(), "Audio Out");

    // One row per run of consecutive ids; the six rows cover ids 0 to 40, hence 41 parameters.
    // Steps follow from each range: 780 steps over -60..18 dB is 0.1 dB each, 1500 over 3..18 dB
    // is 0.01 dB each, and 3 routing steps give outputs 0 to 3.
    const struct Kind {
        int first, count;
        const char* title;
        const char* units;
        int steps, unit, flags;
        double min, max, defaultPlain;
    } kinds[] = {
        {0, 8, "Output Volume", "dB", 780, 6, 1, -60, 18, 0},
        {8, 8, "Solo", "", 1, 6, 1, 0, 1, 0},
        {16, 8, "Routing", "Out1", 3, 6, 1, 0, 3, 0},
        {24, 4, "AutoMix", "", 1, 6, 1, 0, 1, 0},
        {28, 12, "Level Meter #0", " ", 200000, 5, 2, 0, 20, 0},
        {40, 1, "Headroom", "dB", 1500, 6, 1, 3, 18, 12},
    };
    const auto parameters = run.All("parameter");
    ASSERT_EQ(parameters.size(), 41u);
    std::set<int> units;
    for (const auto& u : run.All("unit"))
        units.insert(u["id"].toInt());
    for (const Kind& kind : kinds)
        for (int id = kind.first; id < kind.first + kind.count; ++id) {
            SCOPED_TRACE(id);
            // Indexing by id requires the list to come in id order; the id check on the next line
            // catches any gap or reordering.
            const QJsonObject& p = parameters[std::size_t(id)];
            EXPECT_EQ(p["id"].toInt(), id);
            EXPECT_EQ(p["title"].toString(), kind.title);
            EXPECT_EQ(p["units"].toString(), kind.units);
            EXPECT_EQ(p["stepCount"].toInt(), kind.steps);
            EXPECT_EQ(p["unitId"].toInt(), kind.unit);
            // Each unit that a parameter names must also appear among the listed units.
            EXPECT_EQ(units.count(kind.unit), 1u);
            EXPECT_EQ(p["flags"].toInt(), kind.flags);
            EXPECT_DOUBLE_EQ(p["min"].toDouble(), kind.min);
            EXPECT_DOUBLE_EQ(p["max"].toDouble(), kind.max);
            EXPECT_DOUBLE_EQ(p["defaultPlain"].toDouble(), kind.defaultPlain);
        }
}

TEST_F(OrbanixHost, DefaultsSumEveryChannelIntoTheFirstOutput)
{
    // Default volumes are 0 dB, a gain of 1, and default routing is 0, so all eight channels land
    // on output 0.
    const HostRun run = Run({});
    const Wav w = ReadWav(out);
    ASSERT_EQ(w.Frames(), kBlock * kBlocks);
    const std::vector<float> unity(8, 1.0f);
    for (std::int64_t i = 0; i < w.Frames(); ++i)
        ASSERT_EQ(w.At(i, 0), PlainMix(i, unity)) << "frame " << i;
    // Only the sox cross-check needs sox; the sample comparison above has already run when this
    // skips.
    if (std::string(KALX_SOX).empty())
        GTEST_SKIP() << "sox is not installed";
    // sox numbers channels from 1, so channel 1 here is output 0; the seven others must be exactly
    // silent.
    EXPECT_GT(SoxMaxLevel(KALX_SOX, out, 1), 0.5);
    for (int c = 2; c <= 8; ++c)
        EXPECT_EQ(SoxMaxLevel(KALX_SOX, out, c), 0.0) << "channel " << c;
}

TEST_F(OrbanixHost, VolumeAtTheBottomMutesAndAtTheTopGivesPlus18Decibels)
{
    // Id 0 at 0 puts channel 0 at -60 dB, which is expected to mute it outright. Id 1 at 1 puts
    // channel 1 at +18 dB, a gain of 10^0.9 ≈ 7.94. The tolerance allows for the mixer reaching
    // that gain by another float path.
    Run({"--param", Param(0, 0.0), "--param", Param(1, 1.0)});
    const Wav w = ReadWav(out);
    const float top = static_cast<float>(std::pow(10.0, 0.9));
    for (std::int64_t i = 0; i < w.Frames(); ++i) {
        float expected = 0.0f;
        for (int k = 1; k < 8; ++k)
            expected += (k == 1 ? top : 1.0f) * Input(i, k);
        ASSERT_NEAR(w.At(i, 0), expected, 1e-6f) << "frame " << i;
    }
}

TEST_F(OrbanixHost, SoloSilencesItsOwnOutputOnlyButEveryOtherMeter)
{
    // Id 8 solos channel 0. Routing 1/3 is plain value 1 on the 0..3 range, which moves channels 4
    // to 7 to output 1, where the solo must not act.
    std::vector<std::string> args = {"--param", Param(8, 1.0)};
    for (int k = 4; k < 8; ++k)
        args.insert(args.end(), {"--param", Param(16 + k, 1.0 / 3.0)});
    const HostRun run = Run(args);
    const Wav w = ReadWav(out);
    for (std::int64_t i = 0; i < w.Frames(); ++i) {
        // Output 0 keeps only the soloed channel, at its default unity gain.
        ASSERT_EQ(w.At(i, 0), Input(i, 0)) << "frame " << i;
        float second = 0.0f;
        for (int k = 4; k < 8; ++k)
            second += Input(i, k);
        ASSERT_EQ(w.At(i, 1), second) << "frame " << i;
    }
    const auto outputs = run.Outputs();
    ASSERT_EQ(outputs.count(4), 1u);
    float peak = 0.0f;
    // Block 4, frames 1920 to 2399, is the first block with meter points. The expected value is
    // the peak over that block alone.
    for (std::int64_t i = 4 * kBlock; i < 5 * kBlock; ++i)
        peak = std::max(peak, std::fabs(Input(i, 0)));
    EXPECT_EQ(outputs.at(4).at(28), double(peak));
    // Meters 29 to 35 read zero while the solo is on, including those of channels 4 to 7, which
    // still sound on output 1.
    for (int id = 29; id < 36; ++id)
        EXPECT_EQ(outputs.at(4).at(id), 0.0) << id;
}

TEST_F(OrbanixHost, AnAutomixOutputIgnoresVolumesAndASoloBypassesIt)
{
    // Id 24 switches output 0 to the automatic mix. Every Run overwrites out, so each result is
    // read before the next run.
    Run({"--param", Param(24, 1.0)});
    const Wav automix = ReadWav(out);
    // Volumes leave the automatic mix as it is.
    Run({"--param", Param(24, 1.0), "--param", Param(0, 0.0), "--param", Param(3, 1.0)});
    const Wav withVolumes = ReadWav(out);
    // Muting channel 0 and raising channel 3 to +18 dB must leave every sample identical.
    ASSERT_EQ(automix.samples, withVolumes.samples);
    // One block late, and not the plain sum.
    const std::vector<float> unity(8, 1.0f);
    // The first 35 frames come out silent. After them, more than half of the frames must differ
    // from the plain unity sum, so output 0 is not that sum.
    for (std::int64_t i = 0; i < 35; ++i)
        ASSERT_EQ(automix.At(i, 0), 0.0f);
    std::int64_t differ = 0;
    for (std::int64_t i = 35; i < automix.Frames(); ++i)
        differ += automix.At(i, 0) != PlainMix(i, unity);
    EXPECT_GT(differ, automix.Frames() / 2);

    // A solo replaces it by the soloed channel at its volume, undelayed.
    Run({"--param", Param(24, 1.0), "--param", Param(10, 1.0), "--param", Param(2, 0.5)});
    const Wav solo = ReadWav(out);
    // Id 10 solos channel 2, and id 2 at 0.5 sets its volume to -60 + 0.5·78 = -21 dB, a gain of
    // about 0.0891. The check starts at frame 0.
    const float gain = static_cast<float>(std::pow(10.0, -21.0 / 20.0));
    for (std::int64_t i = 0; i < solo.Frames(); ++i)
        ASSERT_NEAR(solo.At(i, 0), gain * Input(i, 2), 1e-7f) << "frame " << i;
}

TEST_F(OrbanixHost, NewInstanceSendsEightMetersEveryFiftiethOfASecond)
{
    const HostRun run = Run({});
    // With the default rate, count and switch, meters 28 to 35 go out at blocks 4, 9, 14 and 19:
    // every fifth 480-frame block, 2400 frames apart.
    EXPECT_EQ(Sent(run), Every({4, 9, 14, 19}, 28, 8));
    const auto outputs = run.Outputs();
    for (int k = 0; k < 8; ++k) {
        float peak = 0.0f;
        for (std::int64_t i = 19 * kBlock; i < 20 * kBlock; ++i)
            peak = std::max(peak, std::fabs(Input(i, k)));
        // Each meter reads its own channel's peak over the reporting block, widened from float to
        // double without change.
        EXPECT_EQ(outputs.at(19).at(28 + k), double(peak)) << k;
    }
    CVTXAMGainIndicatorsCfg state;
    // The saved state is the indicator settings' dictionary text, and LoadFromString returning 0
    // means it parsed. It must hold the defaults behind the timing above: rate 1, eight
    // indicators, sending on.
    ASSERT_EQ(state.getDictionary()->LoadFromString(run.State()), 0) << run.State();
    EXPECT_EQ(state.updateRate, 1.0);
    EXPECT_EQ(state.num2Indicate, 8);
    EXPECT_TRUE(bool(state.allowSending));
}

TEST_F(OrbanixHost, MessagesAndStateThatChangeNothing)
{
    // The reference state comes from a run that processes no audio, so any change that a message
    // or restored state makes below shows up as a difference.
    const std::string defaults = HostRun({"--list"}).State();
    ASSERT_FALSE(defaults.empty());
    // Data that would switch sending off if the mixer took it.
    const std::string off = "<dict><key>AllowSending</key><false /></dict>";
    // Each case fails on one detail. The first three are messages: command 512 where accepted
    // cases use 256 or 2048, an address other than kAddress, and data with no known key. The last
    // three are restored states: the defaults, a dict with no known key, and text that is not a
    // plist.
    const std::vector<std::vector<std::string>> cases = {
        {"--config", Config(1, 512, kAddress, off)},
        {"--config", Config(1, 256, "Other", off)},
        {"--config", Config(1, 256, kAddress, "<dict><key>Unknown</key><true /></dict>")},
        {"--state", defaults},
        {"--state", "<dict><key>Unknown</key><integer>3</integer></dict>"},
        {"--state", "not a plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[1]);
        // No output file is written; only points and state are compared.
        const HostRun run = Run(c, false);
        EXPECT_EQ(Sent(run), Every({4, 9, 14, 19}, 28, 8));
        EXPECT_EQ(run.State(), defaults);
    }
}

TEST_F(OrbanixHost, MessagesSetTheRateTheCountAndTheSwitch)
{
    // Each case pairs host arguments with the exact blocks and ids expected. Rate 1 sends every
    // fifth block and rate 5 every block. In the second case the points at 2, 5 and 8 come at rate
    // 2, and those at 13 and 18 come after the message at block 10. Twelve indicators are ids 28
    // to 39.
    const struct {
        std::vector<std::string> args;
        std::map<int, std::set<int>> sent;
    } cases[] = {
        // Off: the four named indicators drop to zero once.
        {{"--config", Config(2, 256, kAddress,
                             "<dict><key>AllowSending</key><false /><key>Num2Indicate</key><integer>4</integer></dict>")},
         Every({2}, 28, 4)},
        // Twice as often with three; then -1 keeps three and the rate falls back to 1.
        {{"--config", Config(0, 2048, kAddress,
                             "<dict><key>Update Rate</key><real>2</real><key>Num2Indicate</key><integer>3</integer>"
                             "<key>AllowSending</key><true /></dict>"),
          "--config", Config(10, 256, kAddress,
                             "<dict><key>Num2Indicate</key><integer>-1</integer><key>AllowSending</key><true /></dict>")},
         Every({2, 5, 8, 13, 18}, 28, 3)},
        // A count above seven from a message is ignored.
        {{"--config", Config(0, 256, kAddress,
                             "<dict><key>Num2Indicate</key><integer>9</integer><key>AllowSending</key><true /></dict>")},
         Every({4, 9, 14, 19}, 28, 8)},
        // Rate 0: never due.
        {{"--config", Config(0, 256, kAddress,
                             "<dict><key>Update Rate</key><real>0</real><key>AllowSending</key><true /></dict>")},
         {}},
        // Restored state may name all twelve; five times as often is every block.
        {{"--state", "<dict><key>Update Rate</key><real>5</real><key>Num2Indicate</key><integer>12</integer>"
                     "<key>AllowSending</key><true /></dict>"},
         Every({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 28, 12)},
    };
    for (const auto& c : cases) {
        // c.args[1] is the message or state text, which identifies the failing case.
        SCOPED_TRACE(c.args[1]);
        const HostRun run = Run(c.args, false);
        EXPECT_EQ(Sent(run), c.sent);
        // The switch-off sends zeros; meters without a channel always read 0.
        for (const auto& block : run.Outputs())
            for (const auto& point : block.second) {
                // The switch-off case is the only one that expects a single block, so size 1 picks
                // it out. Ids 36 and up are the meters beyond the eight input channels.
                if (c.sent.size() == 1 || point.first >= 36) {
                    EXPECT_EQ(point.second, 0.0) << point.first;
                }
            }
    }
}

TEST_F(OrbanixHost, MeterValuesNeverExceedFullScale)
{
    // A separate input with channel 0 at full scale, alternating +1 and -1 every frame, and the
    // other channels silent.
    const std::string loud = dir.file("loud.wav");
    ASSERT_TRUE(WriteWav(loud, 8, std::int64_t(kBlock) * kBlocks,
                         [](std::int64_t i, int k) { return k == 0 ? (i % 2 ? 1.0f : -1.0f) : 0.0f; }));
    // Volume id 0 at the top adds +18 dB, about 7.94 times, yet meter 28 must read exactly 1.0 and
    // no point may exceed it. No output file is requested.
    HostRun run({"--in", loud, "--block", std::to_string(kBlock), "--param", Param(0, 1.0)});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    const auto outputs = run.Outputs();
    // Twenty blocks at the default rate give four reporting blocks.
    ASSERT_EQ(outputs.size(), 4u);
    for (const auto& block : outputs) {
        EXPECT_EQ(block.second.at(28), 1.0);
        for (const auto& point : block.second)
            EXPECT_LE(point.second, 1.0);
    }
}

}  // namespace
