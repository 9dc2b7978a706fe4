#include <gtest/gtest.h>

#include <QSettings>

#include <cstdlib>
#include <filesystem>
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
    // The task's session does not exist: the last pass ends as a failed export.
    EXPECT_EQ(code, 1) << output;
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

namespace {

// The real program on a virtual X display in burn-only mode, closed by a
// window manager's close request once its window has settled.
TEST(ExporterProgramUnderX, ShowsTheBurnWindowAndKeepsItsSetting)
{
    if (!*KALX_XVFB_RUN || !*KALX_WINDOW_DRIVER)
        GTEST_SKIP() << "xvfb-run or the X window driver is missing";
    CSettingsSandbox settings;
    settings.SetEnv("QT_QPA_PLATFORM", "xcb");
    // A failed job closes its own window after a second when nobody is there to read it;
    // here the driver must find the window still open after its settle time.
    settings.SetEnv("KALX_NONINTERACTIVE", "0");
    // The system's D-Bus library keeps a buffer to the end; a sanitized build would call that a leak.
    const std::string suppressions = settings.Root() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    settings.SetEnv("LSAN_OPTIONS", "suppressions=" + suppressions);
    // KALX_SCREENSHOT_DIR keeps the picture of the window.
    const char* keep = std::getenv("KALX_SCREENSHOT_DIR");
    const std::string shot = (keep && *keep ? std::string(keep) : settings.Root()) + "/NotaviExporter.ppm";

    std::string output;
    int code = -1;
    ASSERT_TRUE(RunAndCapture(KALX_XVFB_RUN,
                              {"-a", "-s", "-screen 0 1280x1024x24", KALX_WINDOW_DRIVER, shot, "1500",
                               KALX_NOTAVI_EXPORTER, "burnOnly",
                               "<dict><key>SessionName</key><string>Jednani</string></dict>"},
                              90000, output, &code));
    // A job without files ends as failed.
    ASSERT_EQ(code, 1) << output;
    // Fitted to the job's phases, never below the form's own size.
    std::smatch size;
    ASSERT_TRUE(std::regex_search(output, size, std::regex("size (\\d+)x(\\d+)"))) << output;
    EXPECT_GE(std::stoi(size[1]), 350) << output;
    EXPECT_GE(std::stoi(size[2]), 152) << output;
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
    const QString file = QString::fromStdString(settings.UserSettingsFolder() + "/Veltrona/Notavi Exporter.conf");
    EXPECT_TRUE(QSettings(file, QSettings::IniFormat).value("BurnDialogAutoClose").toBool());
}

}  // namespace
