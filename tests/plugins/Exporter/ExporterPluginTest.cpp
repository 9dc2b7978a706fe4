// The exporter bundle as the hosts load it, driven through the plug-in test
// host: its face, the job and end-of-export messages, its state, and a disk
// that fills up during an offline export.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ExportedSymbols.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PluginHostProcess.h"
#include "TempDir.h"
#include "VTXAudioExporter.h"
#include "VTXDictionary.h"

using namespace Veltrix;

namespace {

PluginHostProcess Host(const TempDir& dir, std::vector<std::string> args, const std::string& name = "host")
{
    return PluginHostProcess(KALX_PLUGIN_HOST, KALX_EXPORTER_PLUGIN, dir, std::move(args), name);
}

std::string JobText(const std::vector<std::string>& paths, bool live, int channels = 2)
{
    CVTXAudioExporterCfg job;
    job.setDefaults();
    job.outputFilePaths = paths;
    job.liveMode = live;
    job.channelsNumber = channels;
    job.exportQualityIndex = 0;
    std::string text;
    job.getDictionary()->SaveToString(text);
    return text;
}

}  // namespace

TEST(ExporterPlugin, FaceAsTheHostSeesIt)
{
    EXPECT_EQ(ExportedSymbols(KALX_NM, KALX_EXPORTER_PLUGIN),
              (std::set<std::string>{"ExitDll", "GetPluginFactory", "InitDll", "ModuleEntry", "ModuleExit"}));

    TempDir dir;
    PluginHostProcess host = Host(dir, {"--list"});
    ASSERT_EQ(host.Run(), 0) << host.Stderr();
    const auto factory = host.Lines("factory");
    ASSERT_EQ(factory.size(), 1u);
    EXPECT_EQ(factory[0]["vendor"].toString(), "Veltrona");
    EXPECT_EQ(factory[0]["flags"].toInt(), 16);
    const auto classes = host.Lines("class");
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0]["name"].toString(), "Exporter");
    EXPECT_EQ(classes[0]["cid"].toString(), "69B6B595CCE0E845B04C30449E1FE904");
    EXPECT_EQ(classes[0]["category"].toString(), "Audio Module Class");
    EXPECT_EQ(classes[0]["subCategories"].toString(), "Fx");
    EXPECT_EQ(classes[0]["version"].toString(), "4.0.4");
    EXPECT_EQ(classes[0]["sdkVersion"].toString(), "VST 3.0.2");
    EXPECT_EQ(classes[1]["name"].toString(), "ExporterController");
    EXPECT_EQ(classes[1]["cid"].toString(), "45E7B84B44AF604FB537B93AD0954CAF");

    struct Row {
        const char* title;
        const char* units;
        int steps;
        int flags;  // 1 automatable, 2 read-only
    };
    const std::vector<Row> rows = {{"Processing", "Off", 1, 1},
                                   {"Finish Done", "", 1, 1},
                                   {"Meta Processing Done", "", 1, 2},
                                   {"Cancel Processing", "", 1, 1},
                                   {"Writing Error", "No Error", 4, 2}};
    const auto parameters = host.Lines("parameter");
    ASSERT_EQ(parameters.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parameters[i]["id"].toInt(), int(i));
        EXPECT_EQ(parameters[i]["title"].toString().toStdString(), rows[i].title);
        EXPECT_EQ(parameters[i]["units"].toString().toStdString(), rows[i].units);
        EXPECT_EQ(parameters[i]["stepCount"].toInt(), rows[i].steps);
        EXPECT_EQ(parameters[i]["flags"].toInt(), rows[i].flags);
    }
}

TEST(ExporterPlugin, JobQueryAndFinishMessagesAreAnswered)
{
    TempDir dir;
    const std::string job = JobText({dir.file("a.wav"), dir.file("a.wav")}, true);
    PluginHostProcess host =
        Host(dir, {"--blocks", "4", "--config", "0:256:<dict></dict>:" + job, "--config", "0:512:<dict></dict>",
                   "--param", "1:0:1", "--config",
                   "3:256:FinishExpFiles:<dict><key>Year</key><integer>1970</integer></dict>", "--config",
                   "3:256:FinishExpFiles:<dict><key>Foreign</key><string>x</string></dict>", "--config",
                   "3:256:Something:<dict></dict>", "--config", "3:512:<dict></dict>"});
    ASSERT_EQ(host.Run(), 0) << host.Stderr();
    std::vector<std::string> jobs, finishes;
    for (const QJsonObject& c : host.Lines("config")) {
        EXPECT_EQ(c["command"].toInt(), 256);
        if (c["address"].toString() == "<dict></dict>")
            jobs.push_back(c["data"].toString().toStdString());
        else if (c["address"].toString() == "FinishExpFiles")
            finishes.push_back(c["data"].toString().toStdString());
        else
            ADD_FAILURE() << c["address"].toString().toStdString();
    }
    // The whole job for the job and for each query; the repeated path unique
    // once the files were opened.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0], job);
    EXPECT_EQ(jobs[1], job);
    EXPECT_NE(jobs[2].find(dir.file("a_1.wav")), std::string::npos) << jobs[2];
    // A finish is answered with its "Year"; one that does not load with the default.
    EXPECT_EQ(finishes, (std::vector<std::string>{"<dict><key>Year</key><integer>1970</integer></dict>",
                                                 "<dict><key>Year</key><integer>2011</integer></dict>"}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("a_0.wav")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("a_1.wav")));
}

TEST(ExporterPlugin, UnreadableJobChangesNothingAndGetsNoAnswer)
{
    TempDir dir;
    PluginHostProcess host = Host(dir, {"--blocks", "2", "--config", "0:256:<dict></dict>:<dict><key>Foreign</key>"
                                                                    "<string>x</string></dict>",
                                        "--config", "0:2048:<dict></dict>:<dict></dict>"});
    ASSERT_EQ(host.Run(), 0) << host.Stderr();
    EXPECT_TRUE(host.Lines("config").empty());
}

TEST(ExporterPlugin, StateAfterInitializeHoldsOnlyTheDefaults)
{
    TempDir dir;
    PluginHostProcess host = Host(dir, {"--blocks", "0"});
    ASSERT_EQ(host.Run(), 0) << host.Stderr();
    const auto state = host.Lines("state");
    ASSERT_EQ(state.size(), 1u);
    CVTXAudioExporterCfg defaults;
    defaults.setDefaults();
    std::string text;
    defaults.getDictionary()->SaveToString(text);
    EXPECT_EQ(state[0]["text"].toString().toStdString(), text);
}

TEST(ExporterPlugin, OfflineFinishReportsDoneOnce)
{
    TempDir dir;
    const std::string job = JobText({dir.file("s.wav")}, false);
    PluginHostProcess host = Host(dir, {"--blocks", "100", "--block", "512", "--rate", "44100", "--config",
                                        "0:256:<dict></dict>:" + job, "--param", "1:0:1", "--param", "99:1:1"});
    ASSERT_EQ(host.Run(), 0) << host.Stderr();
    EXPECT_EQ(host.Outputs(kExporterMetaProcessingDoneId), (std::vector<std::pair<int, double>>{{99, 1.0}}));
    EXPECT_TRUE(host.Outputs(kExporterWritingErrorId).empty());
}

TEST(ExporterPlugin, FullDiskEndsAnOfflineExportAsDiscFull)
{
    // A small tmpfs of a private mount namespace, mounted for the host alone.
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "no private mount namespaces here";
    TempDir dir;
    std::filesystem::create_directory(dir.file("disk"));
    const std::string job = JobText({dir.file("disk/s.wav")}, false);
    PluginHostProcess host = Host(dir, {"--blocks", "400", "--block", "512", "--rate", "44100", "--config",
                                        "0:256:<dict></dict>:" + job, "--param", "1:0:1"});
    const std::string command = "unshare -m sh -c " +
                                PluginHostProcess::Quote("mount -t tmpfs -o size=100k tmpfs " +
                                                         PluginHostProcess::Quote(dir.file("disk")) + " && " +
                                                         host.Command());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto errors = host.Outputs(kExporterWritingErrorId);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].second, double(kExportDiscFull));
    // The files of the failed export are gone (inside the namespace's disk).
    EXPECT_FALSE(std::filesystem::exists(dir.file("disk/s.wav")));
}

TEST(ExporterPlugin, LiveFileThatFailsCostsTheOtherFilesNothing)
{
    // Three mono files at real-time pace; the second one's file goes after 3 s,
    // and the export runs on for longer than its 5-second pool.
    TempDir dir;
    const std::string input = dir.file("in.wav");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 3 -b 16 " + PluginHostProcess::Quote(input) +
                           " synth 10 sine 440 sine 660 sine 880 2>/dev/null")
                              .c_str()),
              0);
    const std::vector<std::string> files = {dir.file("a.wav"), dir.file("b.wav"), dir.file("c.wav")};
    const std::string job = JobText(files, true, 1);
    PluginHostProcess host = Host(dir, {"--in", input, "--block", "512", "--pace", "1", "--config",
                                        "0:256:<dict></dict>:" + job, "--param", "0:0:1", "--linger", "500"});
    ASSERT_TRUE(host.Start());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(std::filesystem::remove(files[1]));
    ASSERT_EQ(host.Wait(), 0) << host.Stderr();

    auto framesOf = [](const std::string& path) {
        std::string out;
        FILE* p = popen(("soxi -s " + PluginHostProcess::Quote(path) + " 2>&1").c_str(), "r");
        char buf[128];
        std::size_t n;
        while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        if (p)
            pclose(p);
        return std::atol(out.c_str());
    };
    const long frames = framesOf(input);
    ASSERT_EQ(frames, 10 * 44100);
    EXPECT_EQ(framesOf(files[0]), frames);
    EXPECT_EQ(framesOf(files[2]), frames);
    // One report for the failing file, not one per block.
    const auto errors = host.Outputs(kExporterWritingErrorId);
    ASSERT_EQ(errors.size(), 1u) << host.Stderr();
    EXPECT_EQ(errors[0].second, double(kExportUnspecifiedError));
}
