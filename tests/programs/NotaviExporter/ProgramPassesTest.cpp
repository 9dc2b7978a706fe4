#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "GuiFixtures.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

struct sPass {
    int number;
    long long atMs;
    std::string title;
    std::string driver;
};

std::vector<sPass> Passes(const std::string& output)
{
    std::vector<sPass> passes;
    const std::regex line("pass (\\d+) at (\\d+) title (\\S+) driver (\\S+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        passes.push_back({std::stoi((*it)[1]), std::stoll((*it)[2]), (*it)[3], (*it)[4]});
    return passes;
}

class ExporterProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings.SetEnv("QT_QPA_PLATFORM", "offscreen");
        m_settings.SetEnv("KALX_NONINTERACTIVE", "1");
    }
    CSettingsSandbox m_settings;
};

// A restart request ends the pass; the next one has a new window and, after
// the wait, a new engine with the offline driver loaded.
TEST_F(ExporterProgram, RestartBuildsApplicationWindowAndEngineAgain)
{
    const std::string task = m_settings.Root() + "/Jednani.exportCfg";
    std::ofstream(task) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>Project Path</key><string>/rooms/Jednani/Jednani.ntJednani</string>"
                           "</dict></plist>\n";
    std::string output;
    int code = -1;
    ASSERT_TRUE(RunAndCapture(KALX_EXPORTER_PASSES, {task}, 60000, output, &code));
    EXPECT_EQ(code, 0) << output;
    const auto passes = Passes(output);
    ASSERT_EQ(passes.size(), 2u) << output;
    for (const auto& pass : passes) {
        EXPECT_EQ(pass.title, "NotaviExporter");
        EXPECT_EQ(pass.driver, "Dummy");
    }
    EXPECT_GE(passes[0].atMs, 2000);
    EXPECT_GE(passes[1].atMs - passes[0].atMs, 2000);
}

// Burn-only mode: one pass and no engine.
TEST_F(ExporterProgram, BurnOnlyRunsOnePassWithoutAnEngine)
{
    std::string output;
    int code = -1;
    ASSERT_TRUE(RunAndCapture(KALX_EXPORTER_PASSES,
                              {"burnOnly", "<dict><key>SessionName</key><string>Jednani</string></dict>"}, 60000,
                              output, &code));
    EXPECT_EQ(code, 0) << output;
    const auto passes = Passes(output);
    ASSERT_EQ(passes.size(), 1u) << output;
    EXPECT_EQ(passes[0].driver, "-");
}

}  // namespace
