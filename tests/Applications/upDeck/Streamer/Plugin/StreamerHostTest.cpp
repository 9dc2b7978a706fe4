// The Streamer bundle loaded by the plug-in test host: what a host sees of
// its classes, buses and parameters, and a short run with the main
// program's messages in which the API token never crosses to the host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostRun.h"
#include "StreamerPluginTestSupport.h"
#include "TempDir.h"

namespace {

using fwtest::HostRun;
using streamerplugintest::SettingsFolder;

const std::string kPlugin = KALX_STREAMER_PLUGIN;

TEST(StreamerBundle, WhatAHostSees)
{
    // --list only describes the bundle and processes no audio.
    const HostRun run({"--plugin", kPlugin, "--settings-dir", SettingsFolder(), "--list"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    EXPECT_TRUE(run.badLines.empty());

    EXPECT_EQ(run.First("factory")["vendor"].toString(), "Veltrona");
    // The two classes are the component and its controller, and the controller class the component
    // names has the second class's cid.
    EXPECT_EQ(run.First("factory")["classes"].toInt(), 2);
    const std::vector<QJsonObject> classes = run.All("class");
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0]["name"].toString(), "Streamer");
    EXPECT_EQ(classes[0]["category"].toString(), "Audio Module Class");
    EXPECT_EQ(classes[0]["subCategories"].toString(), "Fx");
    EXPECT_EQ(classes[0]["version"].toString(), "1.1.4");
    EXPECT_EQ(classes[0]["cid"].toString().toUpper(), "C9B6B595CCC0E845BC4C30449E1CE904");
    EXPECT_EQ(classes[1]["name"].toString(), "StreamerController");
    EXPECT_EQ(classes[1]["category"].toString(), "Component Controller Class");
    EXPECT_EQ(run.First("controllerClass")["cid"].toString(), classes[1]["cid"].toString());

    const std::vector<QJsonObject> buses = run.All("bus");
    ASSERT_EQ(buses.size(), 2u);
    const char* names[] = {"Audio In", "Audio Out"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(buses[i]["name"].toString(), names[i]);
        // Each bus has 64 channels, and its arrangement has all 64 bits set.
        EXPECT_EQ(buses[i]["channels"].toInt(), 64);
        EXPECT_EQ(buses[i]["arrangement"].toString(), "0xFFFFFFFFFFFFFFFF");
    }
    // The bundle declares no unit at all, so every parameter falls to the root.
    EXPECT_TRUE(run.All("unit").empty());

    struct Expect {
        int id;
        const char* title;
        const char* units;
        int stepCount;
        int flags;  // 1 can automate, 2 read-only
        double max;
    };
    // Only Streaming can be automated, with two steps over 0..2; the four status parameters are
    // read-only, with one step over 0..1.
    const Expect expected[] = {
        {0, "Streaming", "Stopped", 2, 1, 2},
        {1, "Connection status", "OK", 1, 2, 1},
        {2, "Upload Stream Status", "OK", 1, 2, 1},
        {3, "Text Stream status", "OK", 1, 2, 1},
        {4, "New data indicator", "-", 1, 2, 1},
    };
    const std::vector<QJsonObject> parameters = run.All("parameter");
    ASSERT_EQ(parameters.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Expect& e = expected[i];
        SCOPED_TRACE(e.title);
        const QJsonObject& p = parameters[i];
        EXPECT_EQ(p["id"].toInt(), e.id);
        EXPECT_EQ(p["title"].toString(), e.title);
        EXPECT_EQ(p["shortTitle"].toString(), e.title);
        EXPECT_EQ(p["units"].toString(), e.units);
        EXPECT_EQ(p["stepCount"].toInt(), e.stepCount);
        EXPECT_EQ(p["flags"].toInt(), e.flags);
        // The table's unit 1 is not declared: the root unit.
        EXPECT_EQ(p["unitId"].toInt(), 0);
        // Every parameter starts at 0 and has a minimum of 0.
        EXPECT_EQ(p["default"].toDouble(), 0.0);
        EXPECT_EQ(p["min"].toDouble(), 0.0);
        EXPECT_EQ(p["max"].toDouble(), e.max);
    }
}

TEST(StreamerBundle, ARunWithTheProgramsMessages)
{
    // The token is put in the state so the checks below can prove it never comes back out.
    const std::string token = "tok-host-61c2";
    const std::string state = "<dict><key>ServerAddress</key><string>stt.example.org</string>"
                              "<key>ServerPort</key><string>8443</string>"
                              "<key>BeeyAPItoken</key><string>" + token + "</string>"
                              "<key>SessionName</key><string>A</string>"
                              "<key>Enabled</key><false/>"
                              "<key>BeeyProjectsIds</key><array><string>41</string></array></dict>";
    TempDir dir;
    // The blocks 1 and 9 messages use "<dict></dict>" as their address, and the block 9 one has no
    // data. Block 9 comes after the 8 blocks of audio, so it is delivered during the linger;
    // --state-out saves the final state.
    const HostRun run({"--plugin", kPlugin, "--settings-dir", SettingsFolder(), "--state", state, "--blocks", "8",
                       "--channels", "2", "--rate", "44100", "--config",
                       "1:2048:<dict></dict>:<dict><key>SessionName</key><string>B</string></dict>", "--config",
                       "2:512:StrmBeeyProjStatusUpd", "--config", "3:512:WhatIsNew", "--config",
                       "9:512:<dict></dict>", "--state-out", dir.file("state.txt"), "--linger", "50"});
    ASSERT_EQ(run.code, 0) << run.stderrText;
    EXPECT_TRUE(run.badLines.empty());

    for (const QJsonObject& sent : run.All("sent"))
        EXPECT_EQ(sent["result"].toInt(), 0);
    // Two configuration answers and the project status, nothing for the empty news.
    const std::vector<QJsonObject> messages = run.All("message");
    // The WhatIsNew at block 3 finds nothing new and produces no message.
    ASSERT_EQ(messages.size(), 3u);
    // The second message carries GUI Connection as its connection ID.
    EXPECT_TRUE(messages[1]["text"].toString().contains("<key>Connection ID</key><string>GUI Connection</string>"));
    for (const QJsonObject& m : messages) {
        // Neither the token nor its key name may appear in any message text.
        EXPECT_FALSE(m["text"].toString().contains(QString::fromStdString(token)));
        EXPECT_FALSE(m["text"].toString().contains("BeeyAPItoken"));
    }
    const std::vector<QJsonObject> answers = run.All("config");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0]["address"].toString(), "<dict></dict>");
    EXPECT_EQ(answers[0]["block"].toInt(), 1);
    EXPECT_TRUE(answers[0]["data"].toString().contains("<key>SessionName</key><string>B</string>"));
    EXPECT_EQ(answers[1]["address"].toString(), "StrmBeeyProjStatusUpd");
    // The status answer lists the server and the port from the state, together with its one
    // project id, 41.
    EXPECT_TRUE(answers[1]["data"].toString().contains(
        "<array><string>stt.example.org</string><string>8443</string><string>41</string></array>"));
    EXPECT_EQ(answers[2]["address"].toString(), "<dict></dict>");
    EXPECT_EQ(answers[2]["block"].toInt(), 9);

    // The saved state takes the session name B set at block 1, and drops both the token and its
    // key.
    const std::string saved = run.First("state")["text"].toString().toStdString();
    EXPECT_NE(saved.find("<key>SessionName</key><string>B</string>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(token), std::string::npos) << saved;
    EXPECT_EQ(saved.find("BeeyAPItoken"), std::string::npos) << saved;
}

}  // namespace
