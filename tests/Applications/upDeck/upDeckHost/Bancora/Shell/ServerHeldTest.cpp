// The program's own JACK server stopped (SIGSTOP) two seconds before the
// clerk closes the session, quits, closes the window, signals the program,
// opens the preferences or opens a closed session, every box a real one:
// each act finishes in seconds, the window's thread is never held in a read
// for long, a take's files are whole and hashed, nothing starts a server once
// the end has begun and nothing of the program is left. The whole list of
// acts on two cores beside two busy loops runs by hand:
//   BancoraShellTests --gtest_also_run_disabled_tests --gtest_filter='Matrix/ServerHeldByHand.*'

#include <gtest/gtest.h>

#include <QProcess>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "FirstStartFixture.h"
#include "ShellTestSupport.h"

using namespace Veltrix;
using namespace Veltrix::RoadRun;

namespace {

// When a process started, in BootMs; -1 when it is gone.
qint64 StartedMs(pid_t pid)
{
    const std::string stat = kalxtest::ReadProcText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // The state is field 3; the start time field 22, in clock ticks.
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            return std::stoll(field) * 1000 / sysconf(_SC_CLK_TCK);
    return -1;
}

// Samples the program's main thread and the program's own servers from a
// thread of its own, every 50 ms whatever the test's loop is doing: the
// longest stretch the window's thread stayed in a read (system call 0 on
// x86_64) once counting began, when the program's process went, and each
// own server with its start.
class CProgramWatch {
public:
    explicit CProgramWatch(std::string serverTag) : m_serverTag(std::move(serverTag)), m_thread([this] { Loop(); })
    {
    }
    ~CProgramWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    void Watch(pid_t pid) { m_pid = pid; }
    void CountFrom(qint64 bootMs)
    {
        if (m_countFrom < 0)
            m_countFrom = bootMs;
    }
    qint64 LongestRead() const { return m_longestRead; }
    qint64 LongestReadAt() const { return m_longestReadAt; }
    qint64 GoneAt() const { return m_goneAt; }
    std::map<pid_t, qint64> Servers() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_servers;
    }

private:
    void Loop()
    {
        qint64 readSince = -1;
        for (int tick = 0; !m_stop; ++tick) {
            const pid_t pid = m_pid;
            const qint64 now = BootMs();
            if (pid > 0 && m_goneAt < 0) {
                const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
                kalxtest::sOwnProcess self;
                if (!kalxtest::ReadOwnProcess(pid, self) || self.state == 'Z') {
                    m_goneAt = now;
                } else {
                    const bool inRead = kalxtest::ReadProcText(task + "/syscall").rfind("0 ", 0) == 0;
                    if (inRead && m_countFrom >= 0 && now >= m_countFrom) {
                        if (readSince < 0)
                            readSince = now;
                        if (now - readSince > m_longestRead) {
                            m_longestRead = now - readSince;
                            m_longestReadAt = readSince;
                        }
                    } else {
                        readSince = -1;
                    }
                }
            }
            if (tick % 2 == 0)
                for (const kalxtest::sOwnProcess& p : kalxtest::OwnProcesses())
                    if (p.name == "jackd" && p.commandLine.find(m_serverTag) != std::string::npos) {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        if (!m_servers.count(p.pid))
                            m_servers[p.pid] = StartedMs(p.pid);
                    }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    const std::string m_serverTag;
    std::atomic<bool> m_stop{false};
    std::atomic<pid_t> m_pid{0};
    std::atomic<qint64> m_countFrom{-1};
    std::atomic<qint64> m_longestRead{0};
    std::atomic<qint64> m_longestReadAt{-1};
    std::atomic<qint64> m_goneAt{-1};
    mutable std::mutex m_mutex;
    std::map<pid_t, qint64> m_servers;
    std::thread m_thread;
};

bool Ends(const std::string& act)
{
    return act.rfind("quit", 0) == 0 || act.rfind("wmclose", 0) == 0 || act.rfind("signal", 0) == 0;
}

bool WithTake(const std::string& act)
{
    return act.size() > 5 && act.compare(act.size() - 5, 5, "-take") == 0;
}

// The act without its take: "close" for "close-take".
std::string Base(const std::string& act) { return WithTake(act) ? act.substr(0, act.size() - 5) : act; }

// The number after `word` in a fact; -1 without it.
qint64 After(const std::string& fact, const std::string& word)
{
    const auto at = fact.find(word);
    return at == std::string::npos ? -1 : std::atoll(fact.c_str() + at + word.size());
}

class ServerHeld : public FirstStart {
protected:
    struct sAct {
        std::string name;
        qint64 at = -1;           // BootMs, as the road did it
        qint64 stoppedAt = -1;    // when its server was stopped
        qint64 done = -1;         // ms after the act: closed, or the server replaced
    };
    // What a take left, read at one moment: each hash record against the file's sha256sum.
    struct sEvidence {
        bool w64Hashed = false;
        int mp3s = 0;
        int mp3sHashed = 0;
        int mp3sDecoded = 0;
        std::string detail;
    };

    void SetUp() override
    {
        FirstStart::SetUp();
        if (IsSkipped())
            return;
        runName = "ServerHeld";
        // Every box waits for a person.
        settings.SetEnv("KALX_NONINTERACTIVE", "0");
        ack = settings.Root() + "/ack";
        fs::create_directories(ack);
        settings.SetEnv("KALX_ROAD_ACK", ack);
    }

    // The program's own servers (a stopped one counts, a zombie too).
    std::vector<kalxtest::sOwnProcess> OwnServers(bool zombies = false) const
    {
        std::vector<kalxtest::sOwnProcess> out;
        for (const auto& p : kalxtest::OwnProcesses())
            if ((zombies || p.state != 'Z') && p.name == "jackd" &&
                p.commandLine.find("-n " + server) != std::string::npos)
                out.push_back(p);
        return out;
    }

    // Runs the road through `acts` ("close+signal-take"): each "hold" is
    // answered by stopping that server; with `busy` the program and its
    // servers share two cores with two busy loops; `killAfterMs` after a
    // signal the program is killed and the take's records are read at once.
    void RunHeld(const std::string& acts, bool busy, qint64 killAfterMs = -1)
    {
        server = OwnServer("held");
        ASSERT_TRUE(StoreFirstStartPreferences());
        if (clickQuestions)
            settings.SetEnv("KALX_ROAD_CLICK_QUESTIONS", "1");
        CProgramWatch watch("-n " + server);
        std::unique_ptr<CBusyLoops> loops;
        if (busy) {
            const QString cores = TwoCores();
            roadPrefix = QStringList{"taskset", "-c", cores};
            loops = std::make_unique<CBusyLoops>(cores);
        }
        pid_t program = 0;
        roadEnded = [&] {
            loops.reset();
            // The program is gone by now; the watch, which looks every 50 ms
            // but shares loaded cores, may not have seen it yet.
            const qint64 ended = BootMs();
            while (watch.GoneAt() < 0 && BootMs() - ended < 30000)
                usleep(10000);
            goneAt = watch.GoneAt();
            // The program's end reaped its servers, a stopped one included.
            while (!OwnServers(true).empty() && BootMs() - ended < 2000)
                usleep(20000);
            for (const auto& left : OwnServers(true))
                serversLeft.push_back(std::to_string(left.pid) + " " + left.state);
            // A stopped server must never outlive the test.
            for (const auto& left : OwnServers()) {
                kill(left.pid, SIGKILL);
                kill(left.pid, SIGCONT);
            }
        };
        Run(
            server, {"3000", QString::fromStdString("held:" + acts)},
            [&](const std::string& fact, pid_t pid) {
                program = pid;
                if (fact.rfind("pid ", 0) == 0)
                    watch.Watch(pid);
                if (fact.rfind("hold ", 0) == 0) {
                    const int n = int(After(fact, "hold "));
                    const pid_t held = pid_t(After(fact, "server "));
                    const auto own = OwnServers();
                    if (std::none_of(own.begin(), own.end(), [held](const auto& p) { return p.pid == held; }))
                        ADD_FAILURE() << "server " << held << " is not the program's own\n" << fact;
                    else if (stopServer)
                        kill(held, SIGSTOP);
                    stops.push_back(BootMs());
                    watch.CountFrom(stops.front());
                    std::ofstream(ack + "/hold-" + std::to_string(n)) << held;
                } else if (fact.rfind("acting ", 0) == 0) {
                    sAct act;
                    act.name = fact.substr(7, fact.find(" at ") - 7);
                    act.at = After(fact, " at ");
                    act.stoppedAt = stops.empty() ? -1 : stops.back();
                    done.push_back(act);
                } else if (!done.empty() && (fact.rfind("closed after ", 0) == 0 ||
                                             fact.rfind("server replaced ", 0) == 0)) {
                    done.back().done = After(fact, " after ");
                    if (fact.rfind("closed after ", 0) == 0)
                        closedAt = BootMs();
                } else if (fact.rfind("box ", 0) == 0) {
                    boxes.push_back(fact.substr(4));
                    if (!done.empty())
                        boxTimes.push_back(std::to_string(BootMs() - done.back().at) + " " + fact.substr(4));
                } else if (fact.rfind("modal ", 0) == 0) {
                    modalAt = BootMs();
                    modals.push_back(fact.substr(6));
                } else if (fact.rfind("stream lost ", 0) == 0) {
                    streamLost = After(fact, "stream lost ");
                } else if (fact.rfind("answered yes ", 0) == 0) {
                    boxes.erase(std::remove(boxes.begin(), boxes.end(), fact.substr(13)), boxes.end());
                } else if (fact.rfind("question ", 0) == 0) {
                    std::istringstream words(fact.substr(9));
                    words >> question.first >> question.second;
                    std::string text;
                    std::getline(words >> std::ws, text);
                    boxes.erase(std::remove(boxes.begin(), boxes.end(), text), boxes.end());
                    questionAt = BootMs();
                }
            },
            [&] {
                // A close's records, once the hashing it started has ended; then the next act.
                if (closedAt >= 0 && (!HasherRunning() || BootMs() - closedAt > 60000)) {
                    closeRecords.push_back(Records());
                    closedAt = -1;
                    std::ofstream(ack + "/closed-" + std::to_string(done.size())) << "read";
                }
                // A termination signal a second after the question or the act's modal window opened.
                const qint64 openedAt = std::max(questionAt, modalAt);
                if (signalOver != 0 && signalAt < 0 && openedAt >= 0 && BootMs() - openedAt >= 1000 &&
                    program > 0) {
                    kill(program, signalOver);
                    signalAt = BootMs();
                    signalFileTime = fs::file_time_type::clock::now();
                    std::printf("signal %d %lld ms after the window opened\n", signalOver,
                                (long long)(signalAt - openedAt));
                }
                // The clerk's click on Yes where the question stands, some time after it opened.
                if (signalOver == 0 && questionAt >= 0 && BootMs() - questionAt >= clickAfterMs) {
                    if (!done.empty())
                        clicks.push_back(std::to_string(questionAt - done.back().at) + " " +
                                         std::to_string(BootMs() - done.back().at));
                    questionAt = -1;
                    ClickAt(question);
                    std::printf("clicked at %d %d\n", question.first, question.second);
                }
                if (done.empty() || program <= 0 || killedAt >= 0 || watch.GoneAt() >= 0)
                    return;
                const sAct& last = done.back();
                if (secondSignal != 0 && !secondSent && last.name.rfind("signal", 0) == 0 &&
                    BootMs() >= last.at + 1000) {
                    secondSent = true;
                    kill(program, secondSignal);
                    std::printf("second signal %d %lld ms after the first\n", secondSignal,
                                (long long)(BootMs() - last.at));
                }
                if (killAfterMs >= 0 && last.name.rfind("signal", 0) == 0 && BootMs() >= last.at + killAfterMs) {
                    kill(program, SIGKILL);
                    killedAt = BootMs();
                    atKill = Evidence();
                    judgedAt = BootMs();
                    return;
                }
                // A run that hangs is cut short: the figures tell the fault.
                if (last.done < 0 && BootMs() > last.at + 60000) {
                    kill(program, SIGKILL);
                    killedAt = BootMs();
                }
            });
        roadEnded = {};
        // A program that ended before the kill: its records are read at the kill's moment all the same.
        if (killAfterMs >= 0 && judgedAt < 0 && !done.empty() && done.back().name.rfind("signal", 0) == 0) {
            while (BootMs() < done.back().at + killAfterMs)
                usleep(20000);
            atKill = Evidence();
            judgedAt = BootMs();
        }
        longestRead = watch.LongestRead();
        longestReadAt = watch.LongestReadAt();
        servers = watch.Servers();
        // JACK keeps eight servers in its list and frees the entry of a killed
        // one only when its name starts again: started and ended once here,
        // so later tests in the same /dev/shm can still start servers.
        if (JackTestServer reclaim(server); !reclaim.Start())
            std::printf("the name %s did not start again\n", server.c_str());
    }

    // The take's hash records against sha256sum of their files, as they are now.
    sEvidence Evidence() const
    {
        sEvidence out;
        const std::string folder = SessionFolder();
        if (folder.empty()) {
            out.detail = "no session folder";
            return out;
        }
        const auto hashed = [&out](const std::string& file) {
            const std::string record = ReadText(fs::path(file).replace_extension(".xml").string());
            return RecordHolds(record, file, out.detail);
        };
        out.w64Hashed = hashed(folder + "/Audio/" + name + ".w64");
        for (const std::string& mp3 : FilesUnder(folder, ".mp3")) {
            ++out.mp3s;
            out.mp3sHashed += hashed(mp3);
            std::string errors;
            int code = -1;
            const bool ended = RunAndCaptureErrors("ffmpeg", {"-v", "error", "-i", mp3, "-f", "null", "-"}, 60000,
                                                   errors, &code);
            if (ended && code == 0 && errors.empty())
                ++out.mp3sDecoded;
            else
                out.detail += "\n" + mp3 + " does not decode: " + errors;
        }
        return out;
    }

    bool HasherRunning() const
    {
        for (const auto& p : kalxtest::OwnProcesses())
            if (p.state != 'Z' && p.name == "Hasher")
                return true;
        return false;
    }

    // The take's end as the court log tells it.
    int StopsLogged() const
    {
        const std::vector<std::string> log = CourtLog(LogFolder());
        return int(std::count(log.begin(), log.end(), std::string(u8"Nahrávání zastaveno")));
    }

    // Everything of the program is gone once what its end started (hashing, exports) has finished.
    std::vector<std::string> LeftBehind() const
    {
        QElapsedTimer tail;
        tail.start();
        for (;;) {
            std::vector<std::string> left;
            for (const auto& p : kalxtest::OwnProcesses())
                if (p.state != 'Z')
                    left.push_back(std::to_string(p.pid) + " " + p.commandLine);
            if (left.empty() || tail.elapsed() > 60000)
                return left;
            usleep(100000);
        }
    }

    // Judges the run: every act in its time, the window's thread free, the
    // evidence of a take whole, nothing started or left after the end.
    // Prints the figures of each act.
    void ExpectHeldActsFinish(bool killed = false)
    {
        ASSERT_FALSE(done.empty()) << trace;
        // A signal over the last act's question or window ends the program there.
        const auto ends = [this](const sAct& act) { return Ends(act.name) || (signalOver != 0 && &act == &done.back()); };
        std::string figures;
        for (std::size_t i = 0; i < done.size(); ++i) {
            const sAct& act = done[i];
            const qint64 stoppedBefore = act.stoppedAt >= 0 ? act.at - act.stoppedAt : -1;
            figures += "\n  " + act.name + ": stopped " + std::to_string(stoppedBefore) + " ms before";
            EXPECT_GE(stoppedBefore, 1000) << act.name;
            EXPECT_LE(stoppedBefore, 3000) << act.name;
            if (Base(act.name) == "close") {
                figures += ", closed after " + std::to_string(act.done) + " ms";
                EXPECT_GE(act.done, 0) << "the close never ended\n" << trace;
                EXPECT_LE(act.done, 15000) << trace;
            } else if (act.name == "prefs" || act.name == "open") {
                const qint64 replaced = act.done < 0 ? -1 : act.at + act.done - act.stoppedAt;
                figures += ", replaced " + std::to_string(replaced) + " ms after the stop";
                EXPECT_GE(replaced, 0) << "the stopped server was never replaced\n" << trace;
                EXPECT_LE(replaced, 35000) << trace;
            } else if (ends(act) && !killed) {
                const qint64 exit = goneAt >= 0 ? goneAt - act.at : -1;
                figures += ", ended after " + std::to_string(exit) + " ms, status " +
                           (normalExit ? std::to_string(exitCode) : std::string("crashed"));
                EXPECT_GE(exit, 0) << trace;
                EXPECT_LE(exit, 15000) << trace;
                EXPECT_TRUE(normalExit) << trace;
                EXPECT_EQ(exitCode, 0) << trace;
                EXPECT_TRUE(facts.count("entry returned 0")) << trace;
            }
            // Once the end has begun no server starts.
            if (ends(act))
                for (const auto& [pid, started] : servers) {
                    EXPECT_LT(started, act.at) << "server " << pid << " started " << started - act.at
                                               << " ms after the end began";
                    if (started >= act.at)
                        figures += ", server " + std::to_string(pid) + " started after the end";
                }
        }
        // Each close is in the court log, and the end's close and the program's end once each.
        const std::vector<std::string> log = CourtLog(LogFolder());
        const auto closes =
            std::count_if(done.begin(), done.end(), [](const sAct& a) { return Base(a.name) == "close"; });
        const bool ended = std::any_of(done.begin(), done.end(), ends);
        if (ended && !killed) {
            EXPECT_EQ(std::count(log.begin(), log.end(), Shown("CVTXBancoraMainWnd", "Close Session")), closes + 1)
                << testing::PrintToString(log);
            EXPECT_EQ(std::count(log.begin(), log.end(), Shown("CVTXBancoraMainWnd", "Application Closed")), 1)
                << testing::PrintToString(log);
        } else {
            EXPECT_GE(std::count(log.begin(), log.end(), Shown("CVTXBancoraMainWnd", "Close Session")), closes)
                << testing::PrintToString(log);
        }
        // Every record a close left equals its file (a session closed without a take included).
        EXPECT_EQ(std::ptrdiff_t(closeRecords.size()), closes);
        for (std::size_t i = 0; i < closeRecords.size(); ++i) {
            figures += "\n  close " + std::to_string(i + 1) + ": records equal to their files " +
                       std::to_string(closeRecords[i].equal) + " of " + std::to_string(closeRecords[i].records);
            EXPECT_GT(closeRecords[i].records, 0) << closeRecords[i].detail;
            EXPECT_EQ(closeRecords[i].equal, closeRecords[i].records) << closeRecords[i].detail;
        }
        figures += "\n  window's thread in a read at most " + std::to_string(longestRead) + " ms (from " +
                   std::to_string(longestReadAt >= 0 && !done.empty() ? longestReadAt - done.front().at : 0) +
                   " ms after the first act)";
        EXPECT_LE(longestRead, 5000) << "the window's thread was held in a read";
        if (!serversLeft.empty())
            figures += "\n  servers left: " + testing::PrintToString(serversLeft);
        // A program killed outright does not reap.
        if (!killed)
            EXPECT_TRUE(serversLeft.empty()) << "servers left: " << testing::PrintToString(serversLeft);
        const bool take = std::any_of(done.begin(), done.end(), [](const sAct& a) { return WithTake(a.name); });
        if (take && !killed) {
            // The hashing the end started has finished.
            const std::vector<std::string> left = LeftBehind();
            EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
            const sEvidence evidence = Evidence();
            figures += "\n  W64 hashed " + std::to_string(evidence.w64Hashed) + ", MP3s hashed " +
                       std::to_string(evidence.mp3sHashed) + " of " + std::to_string(evidence.mp3s) +
                       ", decoded " + std::to_string(evidence.mp3sDecoded) + ", stops logged " +
                       std::to_string(StopsLogged());
            EXPECT_TRUE(evidence.w64Hashed) << evidence.detail;
            EXPECT_GT(evidence.mp3s, 0);
            EXPECT_EQ(evidence.mp3sHashed, evidence.mp3s) << evidence.detail;
            EXPECT_EQ(evidence.mp3sDecoded, evidence.mp3s) << evidence.detail;
            const sRecords records = Records();
            figures += ", records equal to their files " + std::to_string(records.equal) + " of " +
                       std::to_string(records.records);
            EXPECT_EQ(records.equal, records.records) << records.detail;
            EXPECT_EQ(StopsLogged(), 1) << testing::PrintToString(CourtLog(LogFolder()));
        } else if (!killed) {
            const std::vector<std::string> left = LeftBehind();
            EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
        }
        if (!boxes.empty())
            figures += "\n  boxes left up: " + testing::PrintToString(boxes);
        // Where the clerk's click met the question: what came meanwhile, ms after the act.
        if (streamLost >= 0)
            figures += "\n  stream lost " + std::to_string(streamLost) + " ms after the act";
        for (const std::string& click : clicks)
            figures += "\n  question opened, clicked (ms after the act): " + click;
        for (const std::string& box : boxTimes)
            figures += "\n  box at " + box;
        std::printf("%s%s\n", ::testing::UnitTest::GetInstance()->current_test_info()->name(), figures.c_str());
        std::fflush(stdout);
    }

    // After a signal over a question or a dialog: the session's main file was
    // saved after it, and its report lists the session's markers in Czech.
    void ExpectSessionSavedAfterTheSignal()
    {
        ASSERT_GE(signalAt, 0) << "no question or window came to signal over\n" << trace;
        const std::string folder = SessionFolder();
        ASSERT_FALSE(folder.empty()) << trace;
        const std::string mainFile = folder + "/" + name + ".ntJednani";
        std::error_code error;
        EXPECT_GE(fs::last_write_time(mainFile, error), signalFileTime) << "the main file was not saved after the signal";
        const std::vector<std::string> markers = ShellTest::MarkersInMainFile(mainFile);
        EXPECT_FALSE(markers.empty()) << mainFile;
        const std::string report = ReadText(folder + "/" + name + ".html");
        const std::string heading = Shown("CVTXBancoraSessionManager", "Markers");
        EXPECT_NE(heading, "Markers") << "no Czech heading to look for";
        EXPECT_NE(report.find(heading), std::string::npos) << report;
        int listed = 0;
        for (const std::string& marker : markers) {
            const bool inReport = report.find(QString::fromStdString(marker).toHtmlEscaped().toStdString()) !=
                                  std::string::npos;
            listed += inReport;
            EXPECT_TRUE(inReport) << marker << " is not in the report:\n" << report;
        }
        const auto savedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
            fs::last_write_time(mainFile, error) - signalFileTime);
        std::printf("main file saved %lld ms after the signal; the report lists %d of %zu markers under \"%s\"\n",
                    (long long)savedAfter.count(), listed, markers.size(), heading.c_str());
    }

    // How a run goes: the server stopped before each act or left running; a
    // second termination signal a second after a "signal" act; questions
    // answered by a click where they stand, that long after they opened.
    bool stopServer = true;
    int secondSignal = 0;
    // A termination signal a second after the last act's question or modal window opened.
    int signalOver = 0;
    bool clickQuestions = false;
    qint64 clickAfterMs = 4000;

    std::string server;
    std::string ack;
    std::pair<int, int> question{-1, -1};
    qint64 questionAt = -1, closedAt = -1, modalAt = -1, signalAt = -1;
    fs::file_time_type signalFileTime;
    std::vector<std::string> modals;
    bool secondSent = false;
    qint64 streamLost = -1;
    std::vector<std::string> clicks, boxTimes;
    // The session's records as each close left them.
    std::vector<sRecords> closeRecords;
    std::vector<qint64> stops;
    std::vector<sAct> done;
    // The boxes that came and were not the act's question.
    std::vector<std::string> boxes;
    std::map<pid_t, qint64> servers;
    std::vector<std::string> serversLeft;
    qint64 goneAt = -1, longestRead = 0, longestReadAt = -1, killedAt = -1, judgedAt = -1;
    sEvidence atKill;
};

// A close with no take while the server is stopped; then, in the session
// opened again with a new server, a take that a SIGTERM ends while that server
// is stopped too.
TEST_F(ServerHeld, CloseAndTermFinishInSecondsAndTheTakeIsHashed)
{
    RunHeld("close+signal-take", false);
    ExpectHeldActsFinish();
    EXPECT_EQ(done.size(), 2u) << trace;
}

// The server left running: a new session closed without a take has every
// record equal to its file; then, in the session opened again, a take ended by
// SIGTERM and a second SIGTERM a second later, which the end ignores.
TEST_F(ServerHeld, ASessionClosedWithoutATakeIsHashedWholeAndASecondSignalWaitsForTheEnd)
{
    stopServer = false;
    secondSignal = SIGTERM;
    RunHeld("close+signal-take", false);
    ExpectHeldActsFinish();
    EXPECT_EQ(done.size(), 2u) << trace;
    EXPECT_TRUE(secondSent) << trace;
    EXPECT_NE(ReadText(KALX_TEST_OUTPUT_DIR "/" + runName + ".log").find("Signal 15 ignored: the program is ending."),
              std::string::npos);
}

// The same second signal while the program's own server is stopped.
TEST_F(ServerHeld, ASecondSignalWaitsForTheEndWithTheServerStopped)
{
    secondSignal = SIGTERM;
    RunHeld("signal-take", false);
    ExpectHeldActsFinish();
    EXPECT_EQ(done.size(), 1u) << trace;
    EXPECT_TRUE(secondSent) << trace;
}

// A termination signal a second after the question or the window the last
// act opened, the server running: the end closes the session whole, as Exit
// answered Yes does. The recording's quit question, the open session's quit
// question after a stopped take, and the marker dialog during a take.
struct sSignalCase {
    const char* name;
    const char* acts;
    const char* modal;  // the window the act opens, or null for a question
};

void PrintTo(const sSignalCase& signal, std::ostream* out) { *out << signal.acts; }

class ServerHeldSignal : public ServerHeld, public testing::WithParamInterface<sSignalCase> {};

TEST_P(ServerHeldSignal, ClosesTheSessionWholeAndExits)
{
    stopServer = false;
    clickQuestions = GetParam().modal == nullptr;
    signalOver = SIGTERM;
    RunHeld(GetParam().acts, false);
    ExpectHeldActsFinish();
    ExpectSessionSavedAfterTheSignal();
    if (GetParam().modal) {
        ASSERT_FALSE(modals.empty()) << trace;
        EXPECT_EQ(modals.front().rfind(GetParam().modal, 0), 0u) << modals.front();
    }
}

INSTANTIATE_TEST_SUITE_P(SignalOver, ServerHeldSignal,
                         testing::Values(sSignalCase{"RecordingQuestion", "quit-take", nullptr},
                                         sSignalCase{"SessionOpenQuestion", "stop-take+quit", nullptr},
                                         sSignalCase{"MarkerDialog", "marker-take", "markerEditDlg"}),
                         [](const testing::TestParamInfo<sSignalCase>& info) { return info.param.name; });

struct sHeldCase {
    const char* acts;
    qint64 killAfterMs;
    // The server left running; a second signal a second after the first;
    // questions answered by a click where they stand, 4 s after they opened;
    // instead, this signal a second after the last act's question or window opened.
    bool running = false;
    int second = 0;
    bool click = false;
    int over = 0;
};

void PrintTo(const sHeldCase& held, std::ostream* out)
{
    *out << held.acts;
    if (held.killAfterMs >= 0)
        *out << ", killed " << held.killAfterMs << " ms after the signal";
    if (held.running)
        *out << ", server running";
    if (held.second)
        *out << ", second signal " << held.second;
    if (held.click && !held.over)
        *out << ", Yes clicked 4 s after the question";
    if (held.over)
        *out << ", signal " << held.over << " a second after the question or window";
}

class ServerHeldByHand : public ServerHeld, public testing::WithParamInterface<sHeldCase> {};

// The acts one by one on two cores shared with two busy loops.
TEST_P(ServerHeldByHand, DISABLED_ActFinishesInSeconds)
{
    stopServer = !GetParam().running;
    secondSignal = GetParam().second;
    clickQuestions = GetParam().click;
    signalOver = GetParam().over;
    RunHeld(GetParam().acts, true, GetParam().killAfterMs);
    if (secondSignal != 0) {
        EXPECT_TRUE(secondSent) << trace;
    }
    ASSERT_FALSE(done.empty()) << trace;
    if (GetParam().killAfterMs < 0) {
        ExpectHeldActsFinish();
        if (signalOver != 0 && std::string(GetParam().acts).find("take") != std::string::npos)
            ExpectSessionSavedAfterTheSignal();
        std::printf("modal windows: %s\n", testing::PrintToString(modals).c_str());
        return;
    }
    // Killed 8 s after the SIGTERM (unless it had ended): the take's records were on disk already.
    ExpectHeldActsFinish(killedAt >= 0);
    std::printf("%s %lld ms after the signal; W64 hashed %d, MP3s hashed %d of %d then\n",
                killedAt >= 0 ? "killed" : "ended before the kill, records read", (long long)(judgedAt - done.back().at),
                atKill.w64Hashed, atKill.mp3sHashed, atKill.mp3s);
    EXPECT_GE(judgedAt, 0);
    EXPECT_TRUE(atKill.w64Hashed) << atKill.detail;
    EXPECT_GT(atKill.mp3s, 0);
    EXPECT_EQ(atKill.mp3sHashed, atKill.mp3s) << atKill.detail;
}

INSTANTIATE_TEST_SUITE_P(Matrix, ServerHeldByHand,
                         testing::Values(sHeldCase{"close", -1}, sHeldCase{"quit", -1}, sHeldCase{"quit-take", -1},
                                         sHeldCase{"wmclose", -1}, sHeldCase{"wmclose-take", -1},
                                         sHeldCase{"signal", -1}, sHeldCase{"signal-take", -1},
                                         sHeldCase{"prefs", -1}, sHeldCase{"open", -1},
                                         sHeldCase{"signal-take", 8000}, sHeldCase{"close", -1, true},
                                         sHeldCase{"close+close", -1, true},
                                         sHeldCase{"stop-take+close", -1, true},
                                         sHeldCase{"signal-take", -1, true, SIGTERM},
                                         sHeldCase{"signal-take", -1, false, SIGTERM},
                                         sHeldCase{"signal-take", -1, true, SIGINT},
                                         sHeldCase{"signal-take", -1, false, SIGINT},
                                         sHeldCase{"signal-take", -1, true, SIGHUP},
                                         sHeldCase{"signal-take", -1, false, SIGHUP},
                                         sHeldCase{"quit-take", -1, false, 0, true},
                                         sHeldCase{"close-take", -1, false, 0, true},
                                         sHeldCase{"quit-take", -1, true, 0, true, SIGTERM},
                                         sHeldCase{"stop-take+close+play+quit", -1, true, 0, true, SIGTERM},
                                         sHeldCase{"stop-take+quit", -1, true, 0, true, SIGTERM},
                                         sHeldCase{"wmclose-take", -1, true, 0, true, SIGHUP},
                                         sHeldCase{"quit-take", -1, false, 0, true, SIGTERM},
                                         sHeldCase{"marker-take", -1, true, 0, false, SIGTERM},
                                         sHeldCase{"flag-take", -1, true, 0, false, SIGTERM},
                                         sHeldCase{"menu:actionOpen-take", -1, true, 0, false, SIGTERM},
                                         sHeldCase{"menu:actionProperties-take", -1, true, 0, false, SIGTERM},
                                         sHeldCase{"menu:actionAbout-take", -1, true, 0, false, SIGTERM},
                                         sHeldCase{"menu:actionDelete_old_sessions_dialog-take", -1, true, 0, false,
                                                   SIGTERM},
                                         sHeldCase{"menu:actionOpen_Other-take", -1, true, 0, false, SIGTERM},
                                         sHeldCase{"menu:actionPreferences-take", -1, true, 0, false, SIGTERM},
                                         sHeldCase{"menu:actionExport-take", -1, true, 0, false, SIGTERM}),
                         [](const testing::TestParamInfo<sHeldCase>& info) {
                             std::string name = info.param.acts;
                             for (const char drop : {'-', '+', ':', '_'})
                                 name.erase(std::remove(name.begin(), name.end(), drop), name.end());
                             if (info.param.running)
                                 name += "Running";
                             if (info.param.second)
                                 name += "Second" + std::to_string(info.param.second);
                             if (info.param.click && !info.param.over)
                                 name += "Clicked";
                             if (info.param.over)
                                 name += "Over" + std::to_string(info.param.over);
                             return name + (info.param.killAfterMs >= 0 ? "kill" : "");
                         });

}  // namespace
