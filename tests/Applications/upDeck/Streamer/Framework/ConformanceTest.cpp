// What other VST3 hosts rely on, checked through the plug-in test host: the
// host's calls in the order the interfaces want them, exceptions answered as
// error codes, every own plug-in at unusual rates and with its parameters in
// units it lists.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "TempDir.h"

namespace {

using fwtest::BundlePath;
using fwtest::HostRun;

const std::string kPlugin = BundlePath("KalxFw_Carvelle_U");
constexpr int kResultTrue = 0;
constexpr int kInternalError = 4;

std::vector<std::string> OwnPlugins()
{
    std::vector<std::string> paths;
    std::stringstream list(KALX_OWN_PLUGINS);
    for (std::string path; std::getline(list, path, '|');)
        if (!path.empty())
            paths.push_back(path);
    return paths;
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A run of the test host with the plug-in's call log on.
struct RecordedRun {
    explicit RecordedRun(const std::vector<std::string>& args)
    {
        const std::string log = dir.file("calls.txt");
        setenv("KALX_FW_CALL_LOG", log.c_str(), 1);
        run = std::make_unique<HostRun>(args);
        unsetenv("KALX_FW_CALL_LOG");
        calls = Lines(log);
    }

    TempDir dir;
    std::unique_ptr<HostRun> run;
    std::vector<std::string> calls;
};

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return i;
    return lines.size();
}

TEST(Conformance, TheTestHostCallsAsTheInterfacesWant)
{
    const RecordedRun recorded({"--plugin", kPlugin, "--blocks", "5", "--block", "256", "--rate", "44100"});
    const HostRun& run = *recorded.run;
    const std::vector<std::string>& calls = recorded.calls;
    ASSERT_EQ(run.code, 0) << run.stderrText;

    // The host application answers for the interfaces the host uses.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "initialize " + std::to_string(kResultTrue));

    const std::size_t setup = IndexOf(calls, "setupProcessing 44100");
    const std::size_t latency = IndexOf(calls, "latency");
    const std::size_t active = IndexOf(calls, "setActive 1");
    ASSERT_LT(active, calls.size());
    EXPECT_LT(setup, active);
    // The latency right after the activation.
    EXPECT_EQ(latency, active + 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "latency"), 1);
    // Both main buses are declared active by default: switched on first.
    EXPECT_LT(IndexOf(calls, "activateBus 0 0 0 1"), active);
    EXPECT_LT(IndexOf(calls, "activateBus 0 1 0 1"), active);
    // A context in every block, at the set-up's rate, its position running on.
    EXPECT_LT(IndexOf(calls, "blocks 5 noContext 0 wrongRate 0 wrongPosition 0"), calls.size())
        << calls.back();

    const QJsonObject setupLine = run.First("setup");
    EXPECT_EQ(setupLine["contextRequirements"].toInt(-1), 0);
    EXPECT_EQ(run.First("activate")["latency"].toInt(-1), 0);
    // Every output channel written, no queue out of order.
    EXPECT_LT(IndexOf(calls, "unwritten 0 unsorted 0"), calls.size());
}

// The test host as the plug-in sees it: the component's state bytes go to
// the component, then the same bytes to the controller's setComponentState;
// a restart the controller asks for makes the host go inactive and active
// again and read the latency anew; points reach the plug-in in offset order
// however they were given; every output channel comes back written.
TEST(Conformance, TheTestHostFollowsThePlugInsRequests)
{
    const std::string state = "<dict><key>Name</key><string>restart</string><key>Count</key><integer>77</integer></dict>";
    const RecordedRun recorded({"--plugin", kPlugin, "--state", state, "--blocks", "3", "--block", "512", "--param",
                                "1:1:0.5:300", "--param", "1:1:0.25:100", "--param", "1:1:0.75:200"});
    const HostRun& run = *recorded.run;
    const std::vector<std::string>& calls = recorded.calls;
    ASSERT_EQ(run.code, 0) << run.stderrText;

    std::size_t component = calls.size(), controller = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (component == calls.size() && calls[i].rfind("setState ", 0) == 0)
            component = i;
        if (controller == calls.size() && calls[i].rfind("setComponentState ", 0) == 0)
            controller = i;
    }
    ASSERT_LT(component, calls.size());
    ASSERT_LT(controller, calls.size());
    EXPECT_LT(component, controller);
    // Same size, same hash: the component's bytes.
    EXPECT_EQ(calls[component].substr(9), calls[controller].substr(18));
    EXPECT_EQ(calls[component].substr(9, calls[component].find(' ', 9) - 9), std::to_string(state.size()));
    EXPECT_LT(IndexOf(calls, "restartComponent 8 0"), calls.size());
    const std::vector<QJsonObject> restarts = run.All("restartComponent");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0]["flags"].toInt(), 8);

    // Activated twice, each time asked for the latency right after.
    std::size_t activations = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == "setActive 1") {
            ++activations;
            ASSERT_LT(i + 1, calls.size());
            EXPECT_EQ(calls[i + 1], "latency");
        }
    EXPECT_EQ(activations, 2u);
    const std::vector<QJsonObject> activated = run.All("activate");
    ASSERT_EQ(activated.size(), 2u);
    EXPECT_EQ(activated[1]["why"].toString(), "restart");
    EXPECT_EQ(activated[1]["latency"].toInt(), 77);

    EXPECT_EQ(std::count(calls.begin(), calls.end(), "unwritten 0 unsorted 0"),
              std::ptrdiff_t(activations));
}

TEST(Conformance, ExceptionsInThePlugInAreAnsweredAsErrors)
{
    // Each throws inside the plug-in's own code; the host goes on to the end.
    const HostRun run({"--plugin", kPlugin, "--state", "<dict><key>Name</key><string>throw</string></dict>",
                       "--blocks", "3", "--param", "1:5:0.5", "--config", "2:256:Throw"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    EXPECT_EQ(run.First("setState")["component"].toInt(), kInternalError);
    const std::vector<QJsonObject> failed = run.All("process");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["block"].toInt(), 1);
    EXPECT_EQ(failed[0]["result"].toInt(), kInternalError);
    EXPECT_EQ(run.First("sent")["result"].toInt(), kInternalError);
    EXPECT_EQ(run.First("state")["result"].toInt(), 0);

    // A set-up that throws is an error too, and nothing is processed.
    const HostRun setup({"--plugin", kPlugin, "--blocks", "2", "--rate", "11111"});
    ASSERT_EQ(setup.code, 0) << setup.stderrText;
    EXPECT_EQ(setup.First("setup")["result"].toInt(), kInternalError);
    EXPECT_TRUE(setup.All("process").empty());
}

TEST(Conformance, EveryOwnPlugInRunsOrRefusesAtAnyRate)
{
    const std::vector<std::string> plugins = OwnPlugins();
    ASSERT_FALSE(plugins.empty());
    for (const std::string& plugin : plugins) {
        for (const char* rate : {"8000", "44100", "192000", "384000", "1234567"}) {
            SCOPED_TRACE(plugin + " at " + rate);
            const HostRun run({"--plugin", plugin, "--blocks", "1", "--block", "512", "--rate", rate});
            ASSERT_EQ(run.code, 0) << run.stderrText;
            const int result = run.First("setup")["result"].toInt(-1);
            EXPECT_TRUE(result == 0 || result == 1) << result;
            // Accepted: the block is processed without an error.
            EXPECT_TRUE(run.All("process").empty());
            EXPECT_EQ(run.All("state").size(), 1u);
        }
    }
}

// 32-bit float WAV helpers for the runs below.
bool WriteTones(const std::string& path, int channels, int frames)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> x(std::size_t(frames) * std::size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            x[std::size_t(i) * std::size_t(channels) + std::size_t(c)] =
                float(0.3 * std::sin(2 * M_PI * (200.0 + 150.0 * c) * i / 48000.0));
    const bool ok = sf_writef_float(f, x.data(), frames) == frames;
    sf_close(f);
    return ok;
}

std::vector<float> ReadSamples(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<float> x(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_float(f, x.data(), info.frames);
    sf_close(f);
    return x;
}

// Whatever the host leaves in the output buffers never comes back: a plug-in
// writes each output channel, or it is silenced. With tones in, the output
// does not depend on what the buffers held before: the recorder, streamer
// and exporter pass the tones on, the effects process them, the player at
// rest gives silence. The second run also starts with a state that is no state of
// the plug-in: both halves refuse it and it changes nothing, so the state at
// the end is that of the first run.
TEST(Conformance, EveryOwnPlugInWritesItsOutputsAndRefusesAStateItCannotRead)
{
    TempDir dir;
    const std::string tones = dir.file("tones.wav");
    ASSERT_TRUE(WriteTones(tones, 8, 3 * 512));
    for (const std::string& plugin : OwnPlugins()) {
        SCOPED_TRACE(plugin);
        const bool player = plugin.find("Solvane_U") != std::string::npos;
        const std::string plain = dir.file("plain.wav"), filled = dir.file("filled.wav");
        const HostRun first({"--plugin", plugin, "--in", tones, "--rate", "48000", "--out", plain, "--out-channels",
                             "8"});
        ASSERT_EQ(first.code, 0) << first.stderrText;
        const HostRun second({"--plugin", plugin, "--in", tones, "--rate", "48000", "--out-fill", "0.25", "--out",
                              filled, "--out-channels", "8", "--state", "garbage"});
        ASSERT_EQ(second.code, 0) << second.stderrText;

        const std::vector<float> a = ReadSamples(plain), b = ReadSamples(filled);
        ASSERT_EQ(a.size(), 3u * 512u * 8u);
        EXPECT_EQ(a, b);
        const auto silent = std::count(b.begin(), b.end(), 0.0f);
        if (player)
            EXPECT_EQ(silent, std::ptrdiff_t(b.size()));
        else
            EXPECT_LT(silent, std::ptrdiff_t(b.size()));

        const QJsonObject set = second.First("setState");
        EXPECT_EQ(set["component"].toInt(), 1);
        EXPECT_EQ(set["controller"].toInt(), 1);
        EXPECT_EQ(second.First("state")["text"], first.First("state")["text"]);
        EXPECT_FALSE(first.First("state")["text"].toString().isEmpty());
    }
}

// The equaliser and the compressor keep their bypass switch (parameter 0) in
// the component's state: a new instance loaded from it has the switch on in
// its processor (its state) and in its controller (the parameter's value).
TEST(Conformance, TheEffectsKeepTheirBypassInTheirState)
{
    int effects = 0;
    for (const std::string& plugin : OwnPlugins()) {
        if (plugin.find("Tremola_U") == std::string::npos && plugin.find("Kestrin_U") == std::string::npos)
            continue;
        ++effects;
        SCOPED_TRACE(plugin);
        TempDir dir;
        for (const char* bypass : {"1", "0"}) {
            SCOPED_TRACE(bypass);
            const std::string state = dir.file("state.txt");
            const HostRun saved({"--plugin", plugin, "--blocks", "1", "--param", std::string("0:0:") + bypass,
                                 "--state-out", state});
            ASSERT_EQ(saved.code, 0) << saved.stderrText;
            const QString text = saved.First("state")["text"].toString();
            EXPECT_TRUE(text.contains("Bypass")) << text.toStdString();

            const HostRun loaded({"--plugin", plugin, "--state-file", state, "--list"});
            ASSERT_EQ(loaded.code, 0) << loaded.stderrText;
            EXPECT_EQ(loaded.First("setState")["component"].toInt(), 0);
            EXPECT_EQ(loaded.First("setState")["controller"].toInt(), 0);
            EXPECT_EQ(loaded.First("state")["text"].toString(), text);
            bool found = false;
            for (const QJsonObject& p : loaded.All("parameter"))
                if (p["id"].toInt() == 0) {
                    found = true;
                    EXPECT_EQ(p["value"].toDouble(), std::atof(bypass));
                }
            EXPECT_TRUE(found);
        }
        // A switch that is neither 0 nor 1 is refused by both halves and changes nothing.
        for (const char* bypass : {"2", "-1"}) {
            SCOPED_TRACE(bypass);
            const HostRun loaded({"--plugin", plugin, "--list", "--state",
                                  std::string("<dict><key>Bypass</key><integer>") + bypass + "</integer></dict>"});
            ASSERT_EQ(loaded.code, 0) << loaded.stderrText;
            EXPECT_EQ(loaded.First("setState")["component"].toInt(), 1);
            EXPECT_EQ(loaded.First("setState")["controller"].toInt(), 1);
            for (const QJsonObject& p : loaded.All("parameter"))
                if (p["id"].toInt() == 0)
                    EXPECT_EQ(p["value"].toDouble(), 0.0);
        }
    }
    EXPECT_EQ(effects, 2);
}

// A saved state from outside that does not read is named on standard error in
// a short line, never echoed whole: a megabyte of garbage with control bytes
// gives one short line per refusing half.
TEST(Conformance, ARefusedStateIsNamedShortlyOnStandardError)
{
    TempDir dir;
    const std::string garbage = dir.file("garbage.state");
    {
        std::string text = "<dict><key>";
        unsigned seed = 12345;
        while (text.size() < (1u << 20)) {
            seed = seed * 1103515245u + 12345u;
            text += char(1 + (seed >> 16) % 255);
        }
        std::ofstream(garbage, std::ios::binary) << text;
    }
    for (const std::string& plugin : OwnPlugins()) {
        SCOPED_TRACE(plugin);
        const HostRun run({"--plugin", plugin, "--state-file", garbage});
        ASSERT_EQ(run.code, 0) << run.stderrText.substr(0, 2000);
        const QJsonObject set = run.First("setState");
        const int refusals = (set["component"].toInt() == 1) + (set["controller"].toInt() == 1);
        EXPECT_EQ(refusals, 2);
        EXPECT_LT(run.stderrText.size(), std::size_t(refusals) * 1024u) << run.stderrText.substr(0, 2000);
        std::istringstream lines(run.stderrText);
        int named = 0;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LT(line.size(), 1024u);
            for (unsigned char c : line)
                EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
            if (line.find("Error when deserializing from the String: \"<dict><key>") == 0) {
                ++named;
                EXPECT_NE(line.find("(1048576 bytes)"), std::string::npos) << line;
            }
        }
        EXPECT_EQ(named, refusals) << run.stderrText;
    }
}

// Going inactive and active again does not change what a plug-in saves: six
// cycles of set-up, activation, blocks and deactivation give the same state.
TEST(Conformance, ActivationCyclesLeaveTheStateAsItWas)
{
    TempDir dir;
    const std::string tones = dir.file("tones.wav");
    ASSERT_TRUE(WriteTones(tones, 8, 2 * 512));
    for (const std::string& plugin : OwnPlugins()) {
        SCOPED_TRACE(plugin);
        const HostRun run({"--plugin", plugin, "--in", tones, "--rate", "48000", "--cycles", "6"});
        ASSERT_EQ(run.code, 0) << run.stderrText;
        EXPECT_EQ(run.All("activate").size(), 6u);
        const std::vector<QJsonObject> states = run.All("state");
        ASSERT_EQ(states.size(), 6u);
        for (std::size_t i = 1; i < states.size(); ++i)
            EXPECT_EQ(states[i]["text"].toString().toStdString(), states[0]["text"].toString().toStdString())
                << "after cycle " << i + 1;
    }
}

TEST(Conformance, EveryParameterOfAnOwnPlugInIsInAListedUnit)
{
    for (const std::string& plugin : OwnPlugins()) {
        SCOPED_TRACE(plugin);
        const HostRun run({"--plugin", plugin, "--list"});
        ASSERT_EQ(run.code, 0) << run.stderrText;
        std::set<int> units = {0};
        for (const QJsonObject& unit : run.All("unit")) {
            units.insert(unit["id"].toInt());
            EXPECT_EQ(unit["parent"].toInt(), 0);
        }
        const std::vector<QJsonObject> parameters = run.All("parameter");
        EXPECT_FALSE(parameters.empty());
        for (const QJsonObject& p : parameters)
            EXPECT_EQ(units.count(p["unitId"].toInt()), 1u) << p["title"].toString().toStdString();
    }
}

}  // namespace
