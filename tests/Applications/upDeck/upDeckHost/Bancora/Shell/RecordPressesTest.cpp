// Record presses in a loop on the real program (tests/tools/record-presses.sh
// runs it by hand with every core kept busy): the program under Xvfb on a JACK server of
// the test's own with a sine on inputs 1 and 8, one session, the record and
// stop buttons held again and again. After each stop the session's W64 must
// read back, have grown by what the recorder counted, and that by no more than
// from the record press to the stop shown and no less than from the recording
// shown to the stop press, counted in the JACK server's frames (a starved
// dummy server runs slower than the wall clock; the server runs real-time, as
// the program starts it, where the machine allows). By hand: skipped unless KALX_RECORD_PRESSES gives the number
// of presses (KALX_RECORD_SECONDS the length of each recording, 2 s by default).
// Every run: twenty short takes, after which each export (the tracks and the
// stereo file) holds what the W64 holds, no gap added between the takes.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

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

bool PressToolsMissing()
{
    return !JackdInstalled() || QStandardPaths::findExecutable("xvfb-run").isEmpty() ||
           QStandardPaths::findExecutable("sndfile-info").isEmpty();
}

// The presses in one session of the program, each checked as it comes; the
// W64 of the session, its last stop on disk, once the program has closed the
// session and ended (empty when no press came). With `fourTracks` the program
// also exports one file per channel while it records.
std::string RunRecordPresses(CSettingsSandbox& settings, int presses, double recordSeconds, bool fourTracks = false)
{
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    ShellTest::PrepareProgramUnderX(settings);
    const std::string sessions = settings.Root() + "/work/sessions";
    fs::create_directories(sessions);

    // Real-time, as the program's own start command runs it on a court PC: the
    // busy loops then take the processor from the window, not from the audio.
    JackTestServer server(UniqueJackServerName("presses"), true);
    if (!server.Start()) {
        ADD_FAILURE() << "the JACK server did not start";
        return std::string();
    }
    std::printf("JACK server real-time: %s\n", server.SchedulesRealtime() ? "yes" : "no (refused by the machine)");
    ShellTest::UseTestJackServer(settings, server.Name());
    // Each start sets a marker: the job message that reaches the exporters while they record.
    EXPECT_TRUE(ShellTest::StoreClerkPreferences(settings, sessions, settings.Root() + "/work/logs",
                                                 [fourTracks](CVTXBancoraStateCfg& state) {
                                                     if (fourTracks)
                                                         state.export4TSubmix = true;
                                                 }));

    settings.SetEnv("KALX_ROAD_ACK", settings.Root());
    QProcess road;
    road.start(xvfbRun, {"-a", "-s", "-screen 0 1280x1024x24", KALX_MAIN_ROAD, settings.Root().c_str() + QString("/road.png"),
                         QString::fromStdString(settings.MachineRegistryFile()),
                         QString::number(static_cast<int>(recordSeconds * 1000)), QString::number(presses)});
    if (!road.waitForStarted(10000)) {
        ADD_FAILURE() << "the road did not start";
        return std::string();
    }
    JackSineSource sine(server.Name());
    EXPECT_TRUE(sine.Activate());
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
    std::string pending, trace, w64;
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
            w64 = m[15];
            const sInfo info = SndfileInfo(w64);
            // The next press begins once the file has been read as this one left it.
            std::ofstream(settings.Root() + "/press-" + m[1].str());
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
    const std::string errTail = err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
    EXPECT_EQ(road.exitStatus(), QProcess::NormalExit) << trace << errTail;
    // Under xvfb-run a program that aborted ends with 134: its own words say why.
    EXPECT_EQ(road.exitCode(), 0) << trace << errTail;
    EXPECT_EQ(stops, presses);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(notAsCounted, 0);
    EXPECT_EQ(outside, 0);
    return w64;
}

double Number(const std::string& text)
{
    return text.empty() ? -1.0 : std::atof(text.c_str());
}

// The length in seconds ffprobe gives a file; -1 when it gives none.
double ProbedSeconds(const std::string& path)
{
    std::string out;
    RunAndCapture("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, 30000, out);
    return Number(out);
}

using Spans = std::vector<std::pair<double, double>>;

// Where ffmpeg's silencedetect hears silence (below -40 dB, 10 ms at least)
// in a file, or in one channel of it.
Spans Silences(const std::string& path, int channel = -1)
{
    std::string filter = "silencedetect=n=-40dB:d=0.01";
    if (channel >= 0)
        filter = "pan=mono|c0=c" + std::to_string(channel) + "," + filter;
    std::string errors;
    RunAndCaptureErrors("ffmpeg", {"-nostdin", "-hide_banner", "-i", path, "-af", filter, "-f", "null", "-"}, 60000,
                        errors);
    Spans spans;
    const std::regex start(R"(silence_start: (-?[0-9.e+-]+))"), end(R"(silence_end: (-?[0-9.e+-]+))");
    for (std::sregex_iterator it(errors.begin(), errors.end(), start), stop; it != stop; ++it)
        spans.emplace_back(std::atof((*it)[1].str().c_str()), -1.0);
    std::size_t i = 0;
    for (std::sregex_iterator it(errors.begin(), errors.end(), end), stop; it != stop && i < spans.size(); ++it, ++i)
        spans[i].second = std::atof((*it)[1].str().c_str());
    // A silence lasting to the end has no end line.
    for (auto& span : spans)
        if (span.second < 0)
            span.second = 1e9;
    return spans;
}

std::string Describe(const Spans& spans)
{
    std::string text;
    for (std::size_t i = 0; i < spans.size() && i < 8; ++i)
        text += " " + std::to_string(spans[i].first) + ".." + std::to_string(spans[i].second);
    return text + (spans.size() > 8 ? " ..." : "");
}

}  // namespace

TEST(RecordPresses, ByHandUnderLoad)
{
    const char* count = std::getenv("KALX_RECORD_PRESSES");
    if (!count || std::atoi(count) <= 0)
        GTEST_SKIP() << "by hand only: KALX_RECORD_PRESSES=<presses>";
    const char* seconds = std::getenv("KALX_RECORD_SECONDS");
    if (PressToolsMissing())
        GTEST_SKIP() << "jackd, xvfb-run or sndfile-info is missing";
    CSettingsSandbox settings;
    RunRecordPresses(settings, std::atoi(count), seconds ? std::atof(seconds) : 2.0);
}

// Twenty takes of about a second, each start and stop setting a marker (a job
// message to both exporters while they write). After the close every export
// lasts as long as the W64, and a track is silent only where its channel of
// the W64 is: stopping and recording again adds nothing to any export.
TEST(RecordPresses, ShortTakesAddNothingToTheExports)
{
    if (PressToolsMissing() || QStandardPaths::findExecutable("ffmpeg").isEmpty() ||
        QStandardPaths::findExecutable("ffprobe").isEmpty())
        GTEST_SKIP() << "jackd, xvfb-run, sndfile-info, ffmpeg or ffprobe is missing";
    CSettingsSandbox settings;
    const std::string w64 = RunRecordPresses(settings, 20, 1.0, true);
    ASSERT_FALSE(w64.empty());
    const sInfo recording = SndfileInfo(w64);
    ASSERT_GT(recording.rate, 0);
    const double seconds = recording.frames / recording.rate;
    // The tone: 1000 Hz at half scale on inputs 1 and 8, 20 takes of at least 0.4 s each.
    EXPECT_GT(seconds, 8.0);

    // "<session>.mp3" in stereo beside one file per channel, in channel order.
    const fs::path exports = fs::path(w64).parent_path().parent_path() / "Export";
    std::vector<std::string> tracks;
    std::string stereo;
    for (const auto& entry : fs::directory_iterator(exports)) {
        if (entry.path().extension() != ".mp3")
            continue;
        const std::string name = entry.path().filename().string();
        if (entry.path().stem() == fs::path(w64).stem())
            stereo = entry.path().string();
        else
            tracks.push_back(entry.path().string());
    }
    std::sort(tracks.begin(), tracks.end(), [](const std::string& a, const std::string& b) {
        // "01 …" to "08 …", then "dummy1" on.
        const bool da = fs::path(a).filename().string().rfind("dummy", 0) == 0;
        const bool db = fs::path(b).filename().string().rfind("dummy", 0) == 0;
        return da != db ? db : a < b;
    });
    ASSERT_FALSE(stereo.empty()) << exports;
    ASSERT_GE(tracks.size(), 4u) << exports;

    // Within 0.1 s: one stream's encoder delay and padding, and the rounding of the last block.
    std::vector<std::string> all = tracks;
    all.push_back(stereo);
    for (const std::string& path : all) {
        const double probed = ProbedSeconds(path);
        std::printf("%s: %.3f s, W64 %.3f s (%+.3f)\n", fs::path(path).filename().c_str(), probed, seconds,
                    probed - seconds);
        EXPECT_NEAR(probed, seconds, 0.1) << path;
    }

    // Track k carries channel k of the recording.
    std::string channelsText;
    RunAndCapture("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=channels", "-of",
                              "csv=p=0", w64},
                  30000, channelsText);
    const int channels = static_cast<int>(Number(channelsText));
    ASSERT_GE(channels, 1) << channelsText;
    for (std::size_t k = 0; k < tracks.size() && static_cast<int>(k) < channels; ++k) {
        const Spans heard = Silences(tracks[k]);
        const Spans recorded = Silences(w64, static_cast<int>(k));
        int added = 0;
        double addedSeconds = 0;
        for (const auto& gap : heard) {
            // A gap the recording has too overlaps one of its silences (allowing for the
            // MP3's frame and the detector's window at either side).
            const bool there = std::any_of(recorded.begin(), recorded.end(), [&](const std::pair<double, double>& r) {
                return gap.first < r.second + 0.05 && r.first < gap.second + 0.05;
            });
            if (!there) {
                ++added;
                addedSeconds += std::min(gap.second, seconds) - gap.first;
            }
        }
        std::printf("%s: %zu silences, W64 channel %zu: %zu; %d not in the W64 (%.3f s)\n",
                    fs::path(tracks[k]).filename().c_str(), heard.size(), k + 1, recorded.size(), added,
                    addedSeconds);
        EXPECT_EQ(added, 0) << tracks[k] << " silences:" << Describe(heard) << "; W64 channel " << k + 1
                            << " silences:" << Describe(recorded);
    }
}
