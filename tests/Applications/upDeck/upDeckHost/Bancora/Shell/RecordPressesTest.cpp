// Record presses in a loop on the real program, by hand (tests/tools/record-presses.sh
// runs it with every core kept busy): the program under Xvfb on a JACK server of
// the test's own with a sine on inputs 1 and 8, one session, the record and
// stop buttons held again and again. After each stop the session's W64 must
// read back and have grown by the time recorded. Skipped unless
// KALX_RECORD_PRESSES gives the number of presses (KALX_RECORD_SECONDS the
// length of each recording, 2 s by default).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "GuiFixtures.h"
#include "JackSineSource.h"
#include "JackTestServer.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXNetworkCfg.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

namespace fs = std::filesystem;

// Frames and rate of a sound file as sndfile-info reads it; -1 frames when it cannot.
struct sInfo {
    double frames = -1;
    double rate = 0;
};

sInfo SndfileInfo(const std::string& path)
{
    std::string out;
    RunAndCapture("sndfile-info", {path}, 30000, out);
    sInfo info;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(Frames\s*:\s*([0-9]+))")))
        info.frames = std::stod(m[1]);
    if (std::regex_search(out, m, std::regex(R"(Sample Rate\s*:\s*([0-9]+))")))
        info.rate = std::stod(m[1]);
    return info;
}

}  // namespace

TEST(RecordPresses, ByHandUnderLoad)
{
    const char* count = std::getenv("KALX_RECORD_PRESSES");
    if (!count || std::atoi(count) <= 0)
        GTEST_SKIP() << "by hand only: KALX_RECORD_PRESSES=<presses>";
    const int presses = std::atoi(count);
    const char* seconds = std::getenv("KALX_RECORD_SECONDS");
    const double recordSeconds = seconds ? std::atof(seconds) : 2.0;
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (!JackdInstalled() || xvfbRun.isEmpty() || QStandardPaths::findExecutable("sndfile-info").isEmpty())
        GTEST_SKIP() << "jackd, xvfb-run or sndfile-info is missing";

    CSettingsSandbox settings;
    const std::string suppressions = settings.Root() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libqoffscreen.so\nleak:libqxcb.so\nleak:libdbus-1.so\n";
    settings.SetEnv("LSAN_OPTIONS", "suppressions=" + suppressions);
    settings.SetEnv("QT_QPA_PLATFORM", "xcb");
    fs::permissions(settings.Root() + "/run", fs::perms::owner_all);
    const std::string sessions = settings.Root() + "/work/sessions";
    fs::create_directories(sessions);

    JackTestServer server(UniqueJackServerName("presses"));
    ASSERT_TRUE(server.Start());
    settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nJackServerName=" + server.Name() +
                                  "\nJackStartCommand=true\n");
    {
        CVTXPreferencesCfg preferences;
        preferences.setDefaults();
        preferences.ASIOHost().currentDriverName = "JackRouter";
        preferences.GeneralPreferences().audioDirectory = sessions;
        preferences.HWNetwork().serverEnabled = false;
        CVTXBancoraStateCfg state;
        state.setDefaults();
        state.roomName = "103";
        state.logsFolderPath = settings.Root() + "/work/logs";
        state.logAutoDeleteMonths = 0;
        // Each start sets a marker: the job message that reaches the exporters while they record.
        state.autoInsertMarks = true;
        state.autoExportOnClose = false;
        state.keepPCAwake = false;
        ASSERT_EQ(StoreBancoraState(state, preferences.ApplicationState()), 0);
        const std::string profile = settings.Home() + "/.local/share/Veltrona/Notavi KALX";
        fs::create_directories(profile);
        ASSERT_EQ(preferences.getDictionary()->SaveToFile(profile + "/Preferences.plist"), 0);
    }

    QProcess road;
    road.start(xvfbRun, {"-a", "-s", "-screen 0 1280x1024x24", KALX_MAIN_ROAD, settings.Root().c_str() + QString("/road.png"),
                         QString::fromStdString(settings.MachineRegistryFile()),
                         QString::number(static_cast<int>(recordSeconds * 1000)), QString::number(presses)});
    ASSERT_TRUE(road.waitForStarted(10000));
    JackSineSource sine(server.Name());
    ASSERT_TRUE(sine.Activate());
    const auto feed = [&sine] {
        jack_port_t* out = jack_port_by_name(sine.Client(), sine.PortName());
        for (const char* port : {"Notavi KALX:in_1", "Notavi KALX:in_8"})
            if (jack_port_by_name(sine.Client(), port) && !jack_port_connected_to(out, port))
                sine.ConnectTo(port);
    };

    // Each stop as it comes: the W64 read back, its growth against the time recorded.
    const std::regex pressLine(R"(road: press ([0-9]+) recorded ([0-9]+) file (.*))");
    std::string pending, trace;
    double lastSeconds = 0, worst = 0, totalRecorded = 0;
    int stops = 0, unreadable = 0, offByMoreThanHalf = 0;
    const auto take = [&] {
        pending += road.readAllStandardOutput().toStdString();
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            trace += line + "\n";
            std::smatch m;
            if (!std::regex_match(line, m, pressLine))
                continue;
            ++stops;
            const double recorded = std::stod(m[2]) / 1000.0;
            const sInfo info = SndfileInfo(m[3]);
            if (info.frames < 0 || info.rate <= 0) {
                ++unreadable;
                std::printf("press %s: W64 unreadable\n", m[1].str().c_str());
                continue;
            }
            const double now = info.frames / info.rate;
            const double grown = now - lastSeconds;
            lastSeconds = now;
            totalRecorded += recorded;
            const double off = grown - recorded;
            worst = std::max(worst, std::fabs(off));
            if (std::fabs(off) > 0.5)
                ++offByMoreThanHalf;
            std::printf("press %s: recorded %.3f s, W64 grew %.3f s (%+.3f), length %.3f s\n", m[1].str().c_str(),
                        recorded, grown, off, now);
            std::fflush(stdout);
        }
    };
    QElapsedTimer running;
    running.start();
    const qint64 limit = qint64(presses) * qint64(recordSeconds * 1000 + 8000) + 180000;
    while (!road.waitForFinished(200) && running.elapsed() < limit) {
        feed();
        take();
    }
    if (road.state() != QProcess::NotRunning) {
        road.kill();
        road.waitForFinished(5000);
    }
    take();
    sine.Deactivate();
    const std::string err = road.readAllStandardError().toStdString();
    std::printf("presses %d of %d, program exit %d (%s), W64 unreadable %d, growth off by more than 0.5 s %d, "
                "worst %.3f s, recorded %.1f s, W64 %.1f s\n",
                stops, presses, road.exitCode(), road.exitStatus() == QProcess::NormalExit ? "normal" : "crash",
                unreadable, offByMoreThanHalf, worst, totalRecorded, lastSeconds);
    EXPECT_EQ(road.exitStatus(), QProcess::NormalExit) << trace << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    EXPECT_EQ(road.exitCode(), 0) << trace;
    EXPECT_EQ(stops, presses);
    EXPECT_EQ(unreadable, 0);
    EXPECT_LE(worst, 1.0);
}
