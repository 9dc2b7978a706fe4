/*
 * Runs the built log reader twice under a virtual X server on a folder of plist entries, with a
 * text file, a subfolder and a hidden entry beside them. The first run must exit with 0, leave a
 * screenshot of over 1000 bytes and save its window size and six column widths in its INI
 * settings. The test then stores a new size in that file, and the second run must report that size
 * back in its output.
 */
#include <gtest/gtest.h>

#include <QSettings>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "LogReaderTestSupport.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
using namespace LogReaderTest;

namespace {

struct sRun {
    // Starts at -1 so a run that never reports a code cannot pass as exit 0.
    int code = -1;
    std::string output;
};

// The real program on a virtual X display, closed by a window manager's
// close request once its window has settled.
sRun RunUnderX(const std::vector<std::string>& arguments, const std::string& screenshot)
{
    std::vector<std::string> args = {"-a", "-s", "-screen 0 1280x1024x24", KALX_WINDOW_DRIVER, screenshot, "1500",
                                     KALX_LOG_READER};
    args.insert(args.end(), arguments.begin(), arguments.end());
    sRun run;
    EXPECT_TRUE(RunAndCapture(KALX_XVFB_RUN, args, 90000, run.output, &run.code));
    return run;
}

// Returns "WxH" from the first "size WxH" in the output, e.g. "size 1100x500" gives "1100x500";
// with no match it is empty, and std::stoi throws on that.
std::string WindowSize(const std::string& output)
{
    std::smatch m;
    return std::regex_search(output, m, std::regex("size (\\d+x\\d+)")) ? m[1].str() : std::string();
}

TEST(LogReaderProgram, ListsTheLogUnderXAndKeepsItsWindowSettings)
{
    if (!*KALX_XVFB_RUN || !*KALX_WINDOW_DRIVER)
        GTEST_SKIP() << "xvfb-run or the X window driver is missing";
    CSettingsSandbox settings;  // HOME and XDG folders of the program too
    settings.SetEnv("QT_QPA_PLATFORM", "xcb");
    // The system's D-Bus library keeps a buffer to the end; a sanitized build would call that a leak.
    const std::string suppressions = settings.Root() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    settings.SetEnv("LSAN_OPTIONS", "suppressions=" + suppressions);
    TempDir logs;
    WriteEntry(logs.file("1.plist"), {"Control connection - Lost", "2024-05-01-09-00-00"}, 30);
    WriteEntry(logs.file("2.plist"), {"KALX - jack STREAM restart", "2024-05-01-10-00-00", true}, 20);
    WriteEntry(logs.file("3.plist"), {"Místo na disku - zbývá 10 GB", "2024-05-01-11-00-00"}, 10);
    std::ofstream(logs.file("readme.txt")) << "text\n";
    std::filesystem::create_directories(logs.file("sub"));
    WriteEntry(logs.file(".hidden.plist"), {"Hidden", "2024-05-01-12-00-00"}, 5);

    // KALX_SCREENSHOT_DIR keeps the picture of the window.
    const char* keep = std::getenv("KALX_SCREENSHOT_DIR");
    TempDir shots;
    // An empty or unset variable sends the picture to the temporary folder instead.
    const std::string shot = (keep && *keep ? std::string(keep) : shots.path()) + "/NotaviLogReader.ppm";

    const sRun first = RunUnderX({logs.path()}, shot);
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_TRUE(std::filesystem::file_size(shot) > 1000u);
    const QString file = QString::fromStdString(settings.UserSettingsFolder() + "/Veltrona/Notavi LogReader.conf");
    {
        QSettings stored(file, QSettings::IniFormat);
        // std::stoi stops at the 'x', so "1280x960" gives width 1280, and the text after the 'x'
        // gives height 960.
        EXPECT_EQ(stored.value("LogReaderDlgSize").toSize(),
                  QSize(std::stoi(WindowSize(first.output)), std::stoi(WindowSize(first.output).substr(
                                                                 WindowSize(first.output).find('x') + 1))));
        EXPECT_EQ(stored.value("LogReaderDlgColsWidths/size").toInt(), 6);
        // Set inside the block so the QSettings object is destroyed and the value written out
        // before the second run reads the file.
        stored.setValue("LogReaderDlgSize", QSize(1100, 500));
    }

    const sRun second = RunUnderX({logs.path()}, std::string());
    ASSERT_EQ(second.code, 0) << second.output;
    EXPECT_EQ(WindowSize(second.output), "1100x500");
}

}  // namespace
