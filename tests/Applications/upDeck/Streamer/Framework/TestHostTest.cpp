// A framework plug-in driven end to end through the plug-in test host: a
// configuration message and its answer, a state through 512-byte reads,
// parameter points at given blocks, and the audio they act on.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "TempDir.h"

namespace {

using fwtest::BundlePath;
using fwtest::HostRun;

const std::string kPlugin = BundlePath("KalxFw_Carvelle_U");

TEST(PluginTestHost, ConfigurationMessageAndItsAnswer)
{
    // The --config value is split on colons: the first field is the block it is sent at, and the
    // last two are the address and the plist data that the engine echoes back.
    const HostRun run({"--plugin", kPlugin, "--config",
                       "0:2048:Echo:<dict><key>Name</key><string>Sal 3</string></dict>"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    EXPECT_TRUE(run.badLines.empty());

    // First returns the first record of the given kind from the host's output; a result of 0 means
    // the send was accepted.
    const QJsonObject sent = run.First("sent");
    EXPECT_EQ(sent["result"].toInt(), 0);

    // The answer as it crossed: every byte of the text, no terminator.
    const std::string answer =
        "<dict><key>Message Type</key><integer>262144</integer><key>Address</key><string>Echo</string>"
        "<key>Command</key><integer>256</integer><key>Sender ID</key><string>FwTest</string>"
        "<key>Connection ID</key><string>Engine Connection</string>"
        "<key>Data</key><dict><key>Name</key><string>Sal 3</string></dict></dict>";
    const QJsonObject message = run.First("message");
    EXPECT_EQ(message["id"].toString(), "DataMessage");
    // The byte count must equal the length of the answer text exactly, so even one extra byte
    // would fail this check.
    EXPECT_EQ(message["bytes"].toInt(), int(answer.size()));
    EXPECT_FALSE(message["trailingZero"].toBool());
    EXPECT_EQ(message["type"].toInt(), 262144);
    EXPECT_EQ(message["text"].toString().toStdString(), answer);

    // And as the engine side gets it: an event for the host controller.
    const QJsonObject config = run.First("config");
    // The same answer also reaches the engine side as an event carrying the connection, the
    // address, the command and the data unchanged.
    EXPECT_EQ(config["eventType"].toString(), "FxModuleEvent");
    EXPECT_EQ(config["eventID"].toString(), "FxConfigMessageSent");
    EXPECT_EQ(config["connection"].toString(), "Engine Connection");
    EXPECT_EQ(config["address"].toString(), "Echo");
    EXPECT_EQ(config["command"].toInt(), 256);
    EXPECT_EQ(config["data"].toString(), "<dict><key>Name</key><string>Sal 3</string></dict>");
}

TEST(PluginTestHost, StateInAndOut)
{
    std::string text = "<dict><key>Name</key><string>";
    const std::string tail = "</string><key>Count</key><integer>7</integer><key>Notes</key><string>x</string></dict>";
    // The name is padded with 'k' until the whole text is exactly 1500 bytes, so the state needs
    // three 512-byte reads: 512 + 512 + 476.
    while (text.size() + tail.size() < 1500)
        text += 'k';
    text += tail;

    const HostRun run({"--plugin", kPlugin, "--state", text});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    const QJsonObject set = run.First("setState");
    EXPECT_EQ(set["bytes"].toInt(), 1500);
    EXPECT_EQ(set["component"].toInt(), 0);
    EXPECT_EQ(set["controller"].toInt(), 0);
    const QJsonObject state = run.First("state");
    EXPECT_EQ(state["result"].toInt(), 0);
    // Reading the state back must give the same 1500 bytes, so a lost or repeated chunk in either
    // direction would show up here.
    EXPECT_EQ(state["text"].toString().toStdString(), text);
}

// Reads a whole file with libsndfile into interleaved floats of frames times channels, and returns
// an empty vector if the file cannot be opened.
std::vector<float> ReadWav(const std::string& path, SF_INFO& info)
{
    info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return {};
    std::vector<float> samples(std::size_t(info.frames * info.channels));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
}

TEST(PluginTestHost, ParameterPointsActOnTheirBlock)
{
    TempDir dir;
    const std::string in = dir.file("in.wav"), out = dir.file("out.wav");
    // That is 1124 frames: four full blocks of 256 and a fifth block of 100.
    constexpr int kFrames = 4 * 256 + 100;  // a short last block
    {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<float> samples(2 * kFrames);
        for (int i = 0; i < kFrames; ++i) {
            // Constant channel values, 0.25 on the left and -0.5 on the right, let each output
            // sample show the gain directly.
            samples[2 * i] = 0.25f;
            samples[2 * i + 1] = -0.5f;
        }
        sf_writef_float(f, samples.data(), kFrames);
        sf_close(f);
    }
    // Gain (normalised 0.5 = x1) to 0.25 = x0.5 in block 2, to 1.0 = x2 in block 4.
    const HostRun run({"--plugin", kPlugin, "--in", in, "--out", out, "--block", "256", "--param", "2:1:0.25",
                       "--param", "4:1:0.9:10", "--param", "4:1:1.0:200"});
    ASSERT_EQ(run.code, 0) << run.stderrText;

    SF_INFO info;
    const std::vector<float> samples = ReadWav(out, info);
    // The output keeps every input frame, including the short last block.
    ASSERT_EQ(info.frames, kFrames);
    ASSERT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 48000);
    struct Expect {
        int frame;
        float left, right;
    };
    // These frames sit on both sides of each block boundary: x0.5 turns 0.25 into 0.125, and x2
    // turns it into 0.5 and -0.5 into -1.0.
    const Expect expected[] = {{0, 0.25f, -0.5f},   {511, 0.25f, -0.5f}, {512, 0.125f, -0.25f},
                               {1023, 0.125f, -0.25f}, {1024, 0.5f, -1.0f}, {kFrames - 1, 0.5f, -1.0f}};
    for (const Expect& e : expected) {
        EXPECT_FLOAT_EQ(samples[std::size_t(2 * e.frame)], e.left) << e.frame;
        EXPECT_FLOAT_EQ(samples[std::size_t(2 * e.frame + 1)], e.right) << e.frame;
    }

    // The engine echoes each gain it was given as an output value.
    const std::vector<QJsonObject> outputs = run.All("output");
    // Three points give only two echoes, one for each block with a change, and the block 4 echo
    // reports the last point's 1.0.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0]["block"].toInt(), 2);
    EXPECT_EQ(outputs[0]["id"].toInt(), 3);
    EXPECT_EQ(outputs[0]["offset"].toInt(), 0);
    EXPECT_EQ(outputs[0]["value"].toDouble(), 0.25);
    EXPECT_EQ(outputs[1]["block"].toInt(), 4);
    EXPECT_EQ(outputs[1]["value"].toDouble(), 1.0);
}

TEST(PluginTestHost, ParametersAsTheEngineDescribesThem)
{
    const HostRun run({"--plugin", kPlugin, "--list"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    const std::vector<QJsonObject> parameters = run.All("parameter");
    // The engine must describe exactly five parameters, in id order, with the ranges and defaults
    // listed below.
    ASSERT_EQ(parameters.size(), 5u);
    struct Expect {
        int id;
        double min, max, defaultPlain;
    };
    const Expect expected[] = {{0, 0, 2, 0}, {1, 0, 2, 1}, {2, -60, 0, -60}, {3, 0, 1, 0}, {4, 0, 9007199254740992.0, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(parameters[i]["id"].toInt(), expected[i].id);
        EXPECT_EQ(parameters[i]["min"].toDouble(), expected[i].min) << i;
        EXPECT_EQ(parameters[i]["max"].toDouble(), expected[i].max) << i;
        EXPECT_EQ(parameters[i]["defaultPlain"].toDouble(), expected[i].defaultPlain) << i;
    }
    // Alongside the parameters the listing reports two units.
    EXPECT_EQ(run.All("unit").size(), 2u);
}

TEST(PluginTestHost, QtEventsAndSettingsReachThePlugin)
{
    TempDir settings;
    std::filesystem::create_directories(settings.file("Veltrona"));
    // The settings folder holds an ini file with a TestValue entry, which the Setting request must
    // read back.
    std::ofstream(settings.file("Veltrona/Registry.ini")) << "[General]\nTestValue=from the folder\n";
    const std::string ask = "0:256:Setting:<dict><key>Name</key><string>TestValue</string></dict>";
    const std::string later = "0:256:Later:<dict><key>Name</key><string>late</string></dict>";
    // Keeps only the engine-side config events sent to the given address, in the order they were
    // printed.
    auto answers = [](const HostRun& run, const char* address) {
        std::vector<QJsonObject> found;
        for (const QJsonObject& c : run.All("config"))
            if (c["address"].toString() == address)
                found.push_back(c);
        return found;
    };

    // The answer of a timer comes only while the host processes events.
    const HostRun quick({"--plugin", kPlugin, "--settings-dir", settings.path(), "--config", ask, "--config", later});
    ASSERT_EQ(quick.code, 0) << quick.stderrText;
    const std::vector<QJsonObject> setting = answers(quick, "Setting");
    ASSERT_EQ(setting.size(), 1u);
    EXPECT_TRUE(setting[0]["data"].toString().contains("<key>Name</key><string>from the folder</string>"))
        << setting[0]["data"].toString().toStdString();
    EXPECT_TRUE(answers(quick, "Later").empty());

    // --linger keeps the host running and processing events after its work, long enough for the
    // Later answer to come.
    const HostRun lingering({"--plugin", kPlugin, "--config", later, "--linger", "400"});
    ASSERT_EQ(lingering.code, 0) << lingering.stderrText;
    EXPECT_EQ(answers(lingering, "Later").size(), 1u);

    // 60 blocks of 10 ms at real time: the answer comes between blocks.
    const HostRun paced({"--plugin", kPlugin, "--blocks", "60", "--rate", "51200", "--pace", "1", "--config", later});
    ASSERT_EQ(paced.code, 0) << paced.stderrText;
    const std::vector<QJsonObject> pacedAnswers = answers(paced, "Later");
    ASSERT_EQ(pacedAnswers.size(), 1u);
    // An answer after block 5 and before block 60 came while blocks were still being processed,
    // not after they ended.
    EXPECT_GT(pacedAnswers[0]["block"].toInt(), 5);
    EXPECT_LT(pacedAnswers[0]["block"].toInt(), 60);
}

TEST(PluginTestHost, RefusesWhatItCannotRun)
{
    // A plug-in or class that cannot be loaded gives exit code 2; a malformed --param, an unclosed
    // dictionary in --config, or a missing --plugin gives exit code 1.
    EXPECT_EQ(HostRun({"--plugin", BundlePath("NoSuchPlugin")}).code, 2);
    EXPECT_EQ(HostRun({"--plugin", kPlugin, "--class", "Nobody"}).code, 2);
    EXPECT_EQ(HostRun({"--plugin", kPlugin, "--param", "x"}).code, 1);
    EXPECT_EQ(HostRun({"--plugin", kPlugin, "--config", "0:256:Echo:<dict"}).code, 1);
    EXPECT_EQ(HostRun({"--list"}).code, 1);
}

}  // namespace
