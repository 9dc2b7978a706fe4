// The program from a fresh profile (nothing stored for the user) under Xvfb,
// driven from inside by tests/tools/KalxMainRoad.cpp: a short recording that
// is closed and exited, and one that a signal ends (SIGTERM: closed as Exit
// closes; SIGKILL: the program's own JACK server goes with it, and the
// markers set before it are in the session's main file).

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTranslator>

#include <sndfile.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "GuiFixtures.h"
#include "JackTestServer.h"
#include "OwnProcesses.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXDictionary.h"
#include "VTXNetworkCfg.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"
#include "FirstStartFixture.h"
#include "ShellTestSupport.h"
#include "ToneAnalysis.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
using namespace Veltrix::RoadRun;

namespace {

// Create, record a few seconds, close, exit: the first-start settings reach
// the window, so the court log is written and the four-track export is armed.
TEST_F(FirstStart, FreshProfileLogsTheHearingAndArmsTheFourTrackExport)
{
    JackTestServer server(UniqueJackServerName("fresh"));
    ASSERT_TRUE(server.Start());
    Machine(server.Name(), "true");
    ASSERT_FALSE(fs::exists(settings.Home() + "/.local/share/Veltrona/Notavi KALX/Preferences.plist"));

    Run(server.Name(), {"3000"});
    EXPECT_TRUE(fed) << trace;
    EXPECT_TRUE(normalExit) << trace;
    EXPECT_EQ(exitCode, 0) << trace;
    EXPECT_TRUE(facts.count("session open after close 0")) << trace;
    const std::string folder = SessionFolder();
    ASSERT_FALSE(folder.empty()) << trace;

    const std::vector<std::string> log = CourtLog(LogFolder());
    ASSERT_FALSE(log.empty()) << "no court log in " << LogFolder();
    const char* window = "CVTXBancoraMainWnd";
    // Entries of one second share their stamp: their order within it is not known.
    for (const std::string& step : {Shown(window, "Application Start"), Shown(window, "New Session Created"),
                                    Shown(window, "Close Session"), Shown(window, "Application Closed")})
        EXPECT_NE(std::find(log.begin(), log.end(), step), log.end()) << step;

    const double recorded = W64Seconds(folder + "/Audio/" + name + ".w64");
    // About three seconds; a loaded machine reacts to the stop hold later.
    EXPECT_GE(recorded, 2.0);
    EXPECT_LE(recorded, 10.0);
    // The transport armed the four-track export the first start switched on:
    // the four track files and the stereo submix are written.
    EXPECT_TRUE(facts.count("four-track export 1")) << trace;
    const std::vector<std::string> exports = FilesUnder(folder, ".mp3");
    std::vector<std::string> tracks;
    std::string submix;
    for (const std::string& file : exports) {
        // The tracks are numbered ("01 Soud.mp3"); the submix is named after the session.
        if (std::regex_match(fs::path(file).filename().string(), std::regex("[0-9]{2} .*")))
            tracks.push_back(file);
        else
            submix = file;
    }
    // Each file holds the whole recording, not only its header.
    EXPECT_EQ(tracks.size(), 4u) << folder;
    for (const std::string& track : tracks)
        EXPECT_NEAR(Mp3Seconds(track), recorded, 0.2) << track;
    ASSERT_FALSE(submix.empty()) << folder;
    EXPECT_NEAR(Mp3Seconds(submix), recorded, 0.2) << submix;
}

// A signal while recording. SIGTERM: closed as Exit closes, without a
// question: the recording whole, the session saved, the log written, the
// program's JACK server stopped. SIGKILL: the server is told to end all the same
// and ends in its own time.
class SignalWhileRecording : public FirstStart {
protected:
    // `roadMode` "signal", or "marker": the road inserts a marker first and
    // the signal comes `recordingMs` after it.
    void Record(int sig, const char* roadMode = "signal", const char* recordingMs = "3000")
    {
        server = OwnServer("signal");
        ASSERT_TRUE(StoreFirstStartPreferences());

        Run(server, {recordingMs, roadMode}, [&](const std::string& fact, pid_t pid) {
            if (sig != 0 && fact.rfind("recording for ", 0) == 0 && pid > 0) {
                kill(pid, sig);
                signalled = true;
            }
        });
        ASSERT_TRUE(signalled || sig == 0) << trace;
        // The program ends its server before it exits. Killed, it cannot: the
        // kernel tells the server to end (its death signal), and the server
        // then ends in its own time, which is long when the killed program was
        // its client in the middle of a cycle. What the program controls is
        // that the server was told: it has left its wait for signals.
        const auto waitingForSignals = [this] {
            for (pid_t pid : ProcessesWith("-n " + server)) {
                const std::string call = kalxtest::ReadProcText("/proc/" + std::to_string(pid) + "/syscall");
                if (call.rfind(std::to_string(SYS_rt_sigtimedwait) + " ", 0) == 0)
                    return true;
            }
            return false;
        };
        // The server's own bound: its time for clients (-t) and a margin.
        constexpr qint64 kServerClientTimeoutMs = 5000;
        QElapsedTimer gone;
        gone.start();
        const auto done = [&] { return sig == SIGKILL ? !waitingForSignals() : ProcessesWith("-n " + server).empty(); };
        while (!done() && gone.elapsed() < kServerClientTimeoutMs + 5000)
            usleep(20000);
        if (sig == SIGKILL)
            EXPECT_FALSE(waitingForSignals()) << "the program's JACK server was not told to end";
        else
            EXPECT_TRUE(ProcessesWith("-n " + server).empty()) << "the program's JACK server is left";
        while (!ProcessesWith("-n " + server).empty() && gone.elapsed() < kServerClientTimeoutMs + 5000)
            usleep(20000);
        if (!ProcessesWith("-n " + server).empty())
            std::printf("the server was still ending %lld ms after the program went\n", (long long)gone.elapsed());
        for (pid_t left : ProcessesWith("-n " + server))
            kill(left, SIGKILL);
    }
    // The evidence of the take: the W64's hash record, written by the hasher
    // the close started, tells the digest of the W64 as it is in the end; the
    // court log holds the take's start and its one stop.
    void ExpectEvidenceWhole()
    {
        const std::string folder = SessionFolder();
        ASSERT_FALSE(folder.empty()) << trace;
        const std::string w64 = folder + "/Audio/" + name + ".w64";
        QElapsedTimer hashing;
        hashing.start();
        while (!ProcessesWith(w64).empty() && hashing.elapsed() < 90000)
            usleep(50000);
        EXPECT_GT(W64Seconds(w64), 1.0) << trace;
        QFile audio(QString::fromStdString(w64));
        ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
        QCryptographicHash digest(QCryptographicHash::Sha256);
        ASSERT_TRUE(digest.addData(&audio));
        const std::string hex = digest.result().toHex().toStdString();
        const std::string record = ReadText(folder + "/Audio/" + name + ".xml");
        EXPECT_NE(record.find("<string>" + hex + "</string>"), std::string::npos)
            << "the W64's digest " << hex << " in its record:\n" << record << "\n" << trace;
        const std::vector<std::string> log = CourtLog(LogFolder());
        const char* transport = "Veltrix::CVTXBancoraTransportControlWdg";
        EXPECT_EQ(std::count(log.begin(), log.end(), Shown(transport, "Recording started")), 1) << trace;
        EXPECT_EQ(std::count(log.begin(), log.end(), Shown(transport, "Recording stopped")), 1) << trace;
    }
    std::string server;
    bool signalled = false;
};

TEST_F(SignalWhileRecording, TermClosesAsExitDoes)
{
    Record(SIGTERM);
    EXPECT_TRUE(normalExit) << trace;
    EXPECT_EQ(exitCode, 0) << trace;
    EXPECT_TRUE(facts.count("entry returned 0")) << trace;
    const std::string folder = SessionFolder();
    ASSERT_FALSE(folder.empty()) << trace;
    const double shown = Fact("recorded seconds ");
    EXPECT_GT(shown, 2.0) << trace;
    EXPECT_NEAR(W64Seconds(folder + "/Audio/" + name + ".w64"), shown, 0.1);
    EXPECT_TRUE(fs::exists(folder + "/" + name + ".ntJednani"));
    const std::vector<std::string> log = CourtLog(LogFolder());
    const char* window = "CVTXBancoraMainWnd";
    for (const std::string& step : {Shown(window, "Close Session"), Shown(window, "Application Closed")})
        EXPECT_NE(std::find(log.begin(), log.end(), step), log.end()) << step;
    ExpectEvidenceWhole();
}

// After a take the clerk opens the session's dialogs by the shortcuts the
// menus show, the focus on the session's name, on the smallest screen the
// court rooms use: the export dialog in both views, every page of the
// preferences, the open, marker and new-session dialogs and the About box
// each come, lie wholly on the screen, grown too, and leave a picture in the
// build tree.
TEST_F(SignalWhileRecording, DialogsComeByTheirShortcutsWholeOnTheScreenAndLeavePictures)
{
    screen = QStringLiteral("1366x768");
    Record(0, "dialogs", "1500");
    EXPECT_TRUE(normalExit) << trace;
    EXPECT_EQ(exitCode, 0) << trace;
    for (const char* fact :
         {"dialog ExportPrefsDlg pictures 2", "dialog PrefsDlg pictures 7", "dialog dialogOpenSession2 pictures 1",
          "dialog markerEditDlg pictures 1", "dialog dialogNewSession pictures 1", "dialog aboutDlg pictures 1"})
        EXPECT_TRUE(facts.count(fact)) << fact << "\n" << trace;
    for (const char* picture : {"ExportPrefsDlg", "ExportPrefsDlgAdvanced", "PrefsDlg0", "PrefsDlg6",
                                "dialogOpenSession2", "markerEditDlg", "dialogNewSession", "aboutDlg"})
        EXPECT_FALSE(QImage(QString(KALX_TEST_OUTPUT_DIR "/MainRoadDialog%1.png").arg(picture)).isNull()) << picture;

    // "frame <name> <view> <x> <y> <w> <h> area <x> <y> <w> <h>": each window's frame inside its screen's area.
    std::set<std::string> seen;
    for (const std::string& fact : facts) {
        std::istringstream words(fact);
        std::string frame, window, view, area;
        int x, y, w, h, ax, ay, aw, ah;
        if (!(words >> frame >> window >> view >> x >> y >> w >> h >> area >> ax >> ay >> aw >> ah) ||
            frame != "frame" || area != "area")
            continue;
        seen.insert(window + " " + view);
        EXPECT_EQ(QRect(ax, ay, aw, ah), QRect(0, 0, 1366, 768)) << fact;
        EXPECT_TRUE(QRect(ax, ay, aw, ah).contains(QRect(x, y, w, h))) << fact;
    }
    std::vector<std::string> expected = {"bancoraMainWnd shown",      "startDlg shown",
                                         "ExportPrefsDlg shown",      "ExportPrefsDlg advanced",
                                         "dialogOpenSession2 shown",  "markerEditDlg shown",
                                         "dialogNewSession shown",    "aboutDlg shown",
                                         "PrefsDlg shown"};
    for (int page = 0; page < 7; ++page)
        expected.push_back("PrefsDlg page" + std::to_string(page));
    for (const std::string& view : expected)
        EXPECT_TRUE(seen.count(view)) << view << "\n" << trace;
}

// The other ways a clerk ends a recording: the stop button and a close at
// once, a close while recording, Exit while recording.
class EndingWhileRecording : public SignalWhileRecording, public testing::WithParamInterface<const char*> {};

TEST_P(EndingWhileRecording, LeavesTheRecordingHashedAfterItsLastWrite)
{
    Record(0, GetParam(), "2500");
    EXPECT_TRUE(normalExit) << trace;
    EXPECT_EQ(exitCode, 0) << trace;
    EXPECT_TRUE(facts.count("entry returned 0")) << trace;
    ExpectEvidenceWhole();
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingWhileRecording, testing::Values("stop-close", "close", "quit"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// Killed 5 s after the clerk's marker (6 s after the automatic one that the
// start of the recording set): both are in the main file on disk.
TEST_F(SignalWhileRecording, KillTakesTheJackServerAlongAndLeavesTheMarkersOnDisk)
{
    Record(SIGKILL, "marker", "5400");
    // The road runs under xvfb-run, which ends normally with the killed program's code.
    EXPECT_FALSE(normalExit && exitCode == 0) << trace;
    EXPECT_FALSE(facts.count("entry returned 0")) << trace;
    ASSERT_TRUE(facts.count("marker set Clerk marker")) << trace;
    const std::string folder = SessionFolder();
    ASSERT_FALSE(folder.empty()) << trace;
    const std::vector<std::string> names = ShellTest::MarkersInMainFile(folder + "/" + name + ".ntJednani");
    std::string listed;
    for (const std::string& n : names)
        listed += "\n  " + n;
    const std::string started = Shown("Veltrix::CVTXBancoraTransportControlWdg", "Recording Started") + " ";
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(started, 0) == 0; }),
              1)
        << started << " in:" << listed;
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Clerk marker")), 1) << listed;
}

// The program's own JACK server taken away while its boxes are real and nobody
// answers them: killed at the start dialog, killed with the session open,
// then stopped (SIGSTOP) with the session open. The program replaces each by
// itself, its window keeps answering clicks, and once the clerk presses OK on
// what is left a recording has the tone.
class ServerLoss : public FirstStart {
protected:
    // The program's own servers, alive (a stopped one counts), newest last.
    std::vector<pid_t> OwnServers(const std::string& server) const
    {
        std::vector<pid_t> out;
        for (const auto& p : kalxtest::OwnProcesses())
            if (p.state != 'Z' && p.name == "jackd" && p.commandLine.find("-n " + server) != std::string::npos)
                out.push_back(p.pid);
        return out;
    }
    std::pair<int, int> target{-1, -1};
};

TEST_F(ServerLoss, ReplacedByItselfWhileTheBoxesAreUpAndTheWindowKeepsAnswering)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is missing";
    const std::string server = OwnServer("loss");
    ASSERT_TRUE(StoreFirstStartPreferences());
    // Every box waits for a person.
    settings.SetEnv("KALX_NONINTERACTIVE", "0");

    QElapsedTimer clock;
    clock.start();
    int phase = 0;
    pid_t taken = 0;               // the server taken away last
    pid_t startServer = 0;         // the server at the start dialog
    qint64 takenAt = -1;
    std::vector<qint64> replacedAfter;  // per loss: ms until another own server ran
    qint64 streamBackAfter = -1;   // the kill with the session open: ms until "stream ok 2"
    qint64 lastClick = -1, slowestAnswer = 0;
    int clicks = 0, answered = 0, boxesBeforeReplacement = 0;
    std::string longestWait;
    const auto takeAway = [&](pid_t pid, int sig) {
        const auto own = OwnServers(server);
        if (pid <= 0 || std::find(own.begin(), own.end(), pid) == own.end()) {
            ADD_FAILURE() << "server " << pid << " is not the program's own";
            return;
        }
        kill(pid, sig);
        taken = pid;
        takenAt = clock.elapsed();
    };
    const auto pidAfter = [](const std::string& fact, const std::string& word) {
        const auto at = fact.find(word);
        return at == std::string::npos ? pid_t(0) : pid_t(std::atoi(fact.c_str() + at + word.size()));
    };
    Run(
        server, {"3000", "server-loss"},
        [&](const std::string& fact, pid_t) {
            if (fact.rfind("target ", 0) == 0) {
                std::istringstream words(fact.substr(7));
                words >> target.first >> target.second;
            } else if (fact == "pressed" && lastClick >= 0) {
                slowestAnswer = std::max(slowestAnswer, clock.elapsed() - lastClick);
                lastClick = -1;
                ++answered;
            } else if (fact.rfind("box ", 0) == 0 && replacedAfter.size() < std::size_t(phase)) {
                ++boxesBeforeReplacement;
            } else if (phase == 0 && fact.rfind("start dialog, server ", 0) == 0) {
                startServer = pidAfter(fact, "server ");
            } else if (phase == 1 && fact.rfind("stream ok 1 ", 0) == 0) {
                takeAway(pidAfter(fact, "server "), SIGKILL);
                phase = 2;
            } else if (phase == 2 && fact.rfind("stream ok 2 ", 0) == 0) {
                streamBackAfter = clock.elapsed() - takenAt;
                takeAway(pidAfter(fact, "server "), SIGSTOP);
                phase = 3;
            } else if (phase == 3 && fact.rfind("stream ok 3 ", 0) == 0) {
                longestWait = fact.substr(fact.find("longest wait ") + 13);
                phase = 4;
            }
        },
        [&] {
            // Killed once the program's client has its ports on it, not while
            // the client opens: an open cut by the server's loss can leave
            // libjack's lock held in the program for ever (see README).
            if (phase == 0 && startServer > 0 && programPorts) {
                takeAway(startServer, SIGKILL);
                phase = 1;
            }
            if (phase >= 1 && replacedAfter.size() < std::size_t(std::min(phase, 3))) {
                const auto own = OwnServers(server);
                if (std::find(own.begin(), own.end(), taken) == own.end() && !own.empty())
                    replacedAfter.push_back(clock.elapsed() - takenAt);
            }
            // While the server is stopped: a click every second, each answered in time.
            if (phase == 3 && target.first >= 0 && !display.empty()) {
                if (lastClick >= 0 && clock.elapsed() - lastClick > 5000) {
                    slowestAnswer = std::max(slowestAnswer, clock.elapsed() - lastClick);
                    lastClick = -1;
                }
                if (lastClick < 0 && clock.elapsed() - takenAt > clicks * 1000) {
                    ClickAt(target);
                    lastClick = clock.elapsed();
                    ++clicks;
                }
            }
        });
    // A stopped server must never outlive the test.
    for (pid_t left : OwnServers(server)) {
        kill(left, SIGKILL);
        kill(left, SIGCONT);
    }

    std::printf("replaced after %lld, %lld and %lld ms; stream back %lld ms after the kill; longest wait of the "
                "window while stopped %s ms; %d clicks, %d answered, slowest %lld ms\n",
                replacedAfter.size() > 0 ? (long long)replacedAfter[0] : -1LL,
                replacedAfter.size() > 1 ? (long long)replacedAfter[1] : -1LL,
                replacedAfter.size() > 2 ? (long long)replacedAfter[2] : -1LL, (long long)streamBackAfter,
                longestWait.c_str(), clicks, answered, (long long)slowestAnswer);
    ASSERT_EQ(replacedAfter.size(), 3u) << "phase " << phase << "\n" << trace;
    EXPECT_LE(replacedAfter[0], 15000) << "killed at the start dialog";
    EXPECT_LE(replacedAfter[1], 15000) << "killed with the session open";
    EXPECT_LE(streamBackAfter, 30000) << trace;
    EXPECT_LE(replacedAfter[2], 35000) << "stopped with the session open";
    EXPECT_GT(boxesBeforeReplacement, 0) << "no box was up while the server was replaced\n" << trace;
    ASSERT_EQ(phase, 4) << trace;
    EXPECT_LE(std::stoll(longestWait), 5000) << "the window's thread was held";
    EXPECT_GT(clicks, 0);
    EXPECT_EQ(answered, clicks) << "slowest answer " << slowestAnswer << " ms";
    EXPECT_LE(slowestAnswer, 5000);

    // The recording made afterwards has the tone on the first input.
    EXPECT_TRUE(normalExit && exitCode == 0) << trace;
    const std::string folder = SessionFolder();
    ASSERT_FALSE(folder.empty()) << trace;
    const std::string w64 = folder + "/Audio/" + name + ".w64";
    SF_INFO info{};
    SNDFILE* file = sf_open(w64.c_str(), SFM_READ, &info);
    ASSERT_TRUE(file) << w64;
    std::vector<float> frames(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> first;
    for (std::size_t i = 0; i < frames.size(); i += std::size_t(info.channels))
        first.push_back(frames[i]);
    ASSERT_GT(first.size(), std::size_t(info.samplerate)) << trace;
    const std::size_t settled = std::size_t(info.samplerate / 2);
    EXPECT_NEAR(kalxtest::PeakFrequency(first.data() + settled, first.size() - settled, info.samplerate), 1000.0, 5.0);
    EXPECT_GT(kalxtest::Rms(first.data() + settled, first.size() - settled), 0.1);
}

}  // namespace
