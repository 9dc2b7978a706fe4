// What other VST3 hosts rely on, checked through the plug-in test host: the
// host's calls in the order the interfaces want them, exceptions answered as
// error codes, every own plug-in at unusual rates and with its parameters in
// units it lists.

#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_LT(setup, latency);
    EXPECT_LT(latency, active);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "latency"), 1);
    // Both main buses are declared active by default: switched on first.
    EXPECT_LT(IndexOf(calls, "activateBus 0 0 0 1"), active);
    EXPECT_LT(IndexOf(calls, "activateBus 0 1 0 1"), active);
    // A context in every block, at the set-up's rate, its position running on.
    EXPECT_LT(IndexOf(calls, "blocks 5 noContext 0 wrongRate 0 wrongPosition 0"), calls.size())
        << calls.back();

    const QJsonObject setupLine = run.First("setup");
    EXPECT_EQ(setupLine["contextRequirements"].toInt(-1), 0);
    EXPECT_EQ(setupLine["latency"].toInt(-1), 0);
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
