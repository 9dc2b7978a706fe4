// Record presses in a loop on the real program, by hand (tests/tools/record-presses.sh
// runs it with every core kept busy): the program under Xvfb on a JACK server of
// the test's own with a sine on inputs 1 and 8, one session, the record and
// stop buttons held again and again. After each stop the session's W64 must
// read back, have grown by what the recorder counted, and that by no more than
// from the record press to the stop shown and no less than from the recording
// shown to the stop press, counted in the JACK server's frames (a starved
// dummy server runs slower than the wall clock; the server runs real-time, as
// the program starts it, where the machine allows). Skipped unless KALX_RECORD_PRESSES gives the number
// of presses (KALX_RECORD_SECONDS the length of each recording, 2 s by default).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "GuiFixtures.h"
#include "JackSineSource.h"
#include "JackTestServer.h"
#include "ShellTestSupport.h"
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
    ShellTest::PrepareProgramUnderX(settings);
    const std::string sessions = settings.Root() + "/work/sessions";
    fs::create_directories(sessions);

    // Real-time, as the program's own start command runs it on a court PC: the
    // busy loops then take the processor from the window, not from the audio.
    JackTestServer server(UniqueJackServerName("presses"), true);
    ASSERT_TRUE(server.Start());
    std::printf("JACK server real-time: %s\n", server.SchedulesRealtime() ? "yes" : "no (refused by the machine)");
    ShellTest::UseTestJackServer(settings, server.Name());
    // Each start sets a marker: the job message that reaches the exporters while they record.
    ASSERT_TRUE(ShellTest::StoreClerkPreferences(settings, sessions, settings.Root() + "/work/logs"));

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

    // Each stop as it comes: the W64 read back, its growth against the recorder's count and the press's bounds.
    const std::regex pressLine(
        R"(road: press ([0-9]+) recorded ([0-9]+) elapsed (-?[0-9.]+) times (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) )"
        R"(frames (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) (-?[0-9]+) rate ([0-9]+) xruns ([0-9]+) period ([0-9]+) file (.*))");
    // The recorder reports recording before its first block, and counts whole blocks.
    constexpr double kBoundSlack = 0.1;
    // What the recorder counted is in the file to the frame; sndfile-info and the report's rounding aside.
    constexpr double kCountSlack = 0.005;
    std::string pending, trace;
    double lastSeconds = 0, worstCount = 0, worstOutside = 0, worstWindow = 0, widest = 0, totalRecorded = 0;
    double worstLag = 0, totalMissed = 0;
    int stops = 0, unreadable = 0, notAsCounted = 0, outside = 0;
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
            const double counted = std::stod(m[3]);
            // When the window executed record (a), showed recording (b), executed stop (c), showed stopped (d):
            // on the wall clock, and in the server's frames, the clock the recording runs on.
            const double a = std::stod(m[4]) / 1000.0, b = std::stod(m[5]) / 1000.0, c = std::stod(m[6]) / 1000.0,
                         d = std::stod(m[7]) / 1000.0;
            const double rate = std::stod(m[12]);
            const auto frames = [&m, rate](int i) { return rate > 0 ? std::stod(m[i]) / rate : -1.0; };
            const double fa = frames(8), fb = frames(9), fc = frames(10), fd = frames(11);
            const bool timed = fa >= 0 && fb >= fa && fc >= fb && fd >= fc;
            // A cycle the program's client missed (an xrun of the server) is a period the recorder never got.
            const double missed = rate > 0 ? std::stod(m[13]) * std::stod(m[14]) / rate : 0.0;
            const double lower = fc - fb - missed, upper = fd - fa;
            const sInfo info = SndfileInfo(m[15]);
            if (info.frames < 0 || info.rate <= 0) {
                ++unreadable;
                std::printf("press %s: W64 unreadable\n", m[1].str().c_str());
                continue;
            }
            const double now = info.frames / info.rate;
            const double grown = now - lastSeconds;
            lastSeconds = now;
            totalRecorded += recorded;
            const double countOff = grown - counted;
            worstCount = std::max(worstCount, std::fabs(countOff));
            if (std::fabs(countOff) > kCountSlack)
                ++notAsCounted;
            // A time not taken, or out of order, leaves the press outside.
            const double beyond = !timed ? 1e9 : std::max({0.0, lower - grown, grown - upper});
            worstOutside = std::max(worstOutside, beyond);
            if (beyond > kBoundSlack)
                ++outside;
            widest = std::max(widest, upper - lower);
            worstWindow = std::max(worstWindow, std::fabs(grown - recorded));
            // How far the server's clock fell behind the wall clock over the press.
            const double lag = (d - a) - upper;
            worstLag = std::max(worstLag, lag);
            totalMissed += missed;
            std::printf("press %s: W64 grew %.3f s, recorder counted %.3f s (%+.4f), bounds %.3f..%.3f s%s "
                        "(xruns %.3f s, wall %.3f..%.3f s, shown %.3f s after record, %.3f s after stop), road "
                        "counted %.3f s (%+.3f), length %.3f s\n",
                        m[1].str().c_str(), grown, counted, countOff, lower, upper,
                        beyond > kBoundSlack ? " OUTSIDE" : "", missed, c - b, d - a, b - a, d - c, recorded,
                        grown - recorded, now);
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
    std::printf("presses %d of %d, program exit %d (%s), W64 unreadable %d, not as the recorder counted %d "
                "(worst %.4f s), outside the press's bounds %d (worst %.3f s beyond, widest bounds %.3f s), "
                "worst against the road's own count %.3f s, server clock behind the wall by up to %.3f s in a "
                "press, xruns %.1f s, road counted %.1f s, W64 %.1f s\n",
                stops, presses, road.exitCode(), road.exitStatus() == QProcess::NormalExit ? "normal" : "crash",
                unreadable, notAsCounted, worstCount, outside, worstOutside, widest, worstWindow, worstLag,
                totalMissed, totalRecorded, lastSeconds);
    EXPECT_EQ(road.exitStatus(), QProcess::NormalExit) << trace << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    EXPECT_EQ(road.exitCode(), 0) << trace;
    EXPECT_EQ(stops, presses);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(notAsCounted, 0);
    EXPECT_EQ(outside, 0);
}
