#pragma once

// The program from a fresh profile under Xvfb, driven from inside by
// tests/tools/KalxMainRoad.cpp: the fixture that starts the road and reads
// its facts, and the readers of what a run leaves (the recording, the court
// log, the processes left).

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>

#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
#include "ShellTestSupport.h"

namespace Veltrix {
namespace RoadRun {

namespace fs = std::filesystem;
using GuiTest::CSettingsSandbox;
inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Tool(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string out;
    RunAndCapture(program, arguments, 20000, out);
    return out;
}

// Length in seconds of a sound file as sndfile-info reads it; NaN when unreadable.
inline double W64Seconds(const std::string& path)
{
    const std::string info = Tool("sndfile-info", {path});
    std::smatch frames, rate;
    if (!std::regex_search(info, frames, std::regex(R"(Frames\s*:\s*([0-9]+))")) ||
        !std::regex_search(info, rate, std::regex(R"(Sample Rate\s*:\s*([0-9]+))")))
        return std::nan("");
    return std::stod(frames[1]) / std::stod(rate[1]);
}

inline double Mp3Seconds(const std::string& path)
{
    const std::string out = Tool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                             "default=noprint_wrappers=1:nokey=1", path});
    try {
        return std::stod(out);
    } catch (...) {
        return std::nan("");
    }
}

// Court log entry names in order of time (the files are named "<stamp> - <name>.<ext>").
inline std::vector<std::string> CourtLog(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string file = entry.path().stem().string();
            const auto dash = file.find(" - ");
            if (dash != std::string::npos)
                entries.emplace_back(file.substr(0, dash), file.substr(dash + 3));
        }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.second);
    return names;
}

// Running processes (not zombies) this test started, directly or not, whose
// command line holds `tag`.
inline std::set<pid_t> ProcessesWith(const std::string& tag)
{
    std::set<pid_t> out;
    for (const auto& p : kalxtest::OwnProcessesWith(tag))
        out.insert(p.pid);
    return out;
}

inline std::vector<std::string> FilesUnder(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> out;
    std::error_code ec;
    if (fs::exists(folder))
        for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it)
            if (it->is_regular_file() && it->path().extension() == extension)
                out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Milliseconds since the machine's boot: the clock the road tells its moments by.
inline qint64 BootMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Two shell loops that keep two cores busy while they live.
class CBusyLoops {
public:
    explicit CBusyLoops(const QString& cores)
    {
        for (auto& loop : m_loops)
            loop.start("taskset", {"-c", cores, "sh", "-c", "while :; do :; done"});
    }
    ~CBusyLoops()
    {
        for (auto& loop : m_loops) {
            loop.kill();
            loop.waitForFinished(5000);
        }
    }

private:
    QProcess m_loops[2];
};

// The first two cores this test may run on, as taskset names them.
inline QString TwoCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QStringList cores;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 2; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cores << QString::number(cpu);
    return cores.join(',');
}

// A run of the road under Xvfb with a sine on inputs 1 and 8 of the named server.
class FirstStart : public testing::Test {
protected:
    void SetUp() override
    {
        xvfbRun = QStandardPaths::findExecutable("xvfb-run");
        if (!JackdInstalled() || xvfbRun.isEmpty())
            GTEST_SKIP() << "jackd or xvfb-run is missing";
        ShellTest::PrepareProgramUnderX(settings);
        // The main road checks the program for leaks; here the check at exit could
        // meet the threads of a JACK server going at the same moment.
        settings.SetEnv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    }
    void TearDown() override
    {
        // Programs the closing started (hashing, exports) end before the sandbox goes.
        QElapsedTimer tail;
        tail.start();
        while (!ProcessesWith(settings.Root()).empty() && tail.elapsed() < 20000)
            usleep(50000);
    }

    // The machine-wide values an installation sets: the JACK server and the
    // unit's address, loopback where no unit answers (a court whose unit is off).
    void Machine(const std::string& server, const std::string& startCommand)
    {
        settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nJackServerName=" + server +
                                      "\nJackStartCommand=" + startCommand + "\nKALXUnitAddress=127.0.0.1\n");
    }

    // A JACK server that the program starts itself, with the dummy backend.
    std::string OwnServer(const char* kind)
    {
        const std::string server = UniqueJackServerName(kind);
        Machine(server, "jackd --no-realtime -t 5000 -n " + server + " -d dummy -r 48000 -p 512");
        return server;
    }
    // The first start's settings with the unit link off and no disk space question.
    ::testing::AssertionResult StoreFirstStartPreferences()
    {
        CVTXPreferencesCfg preferences;
        preferences.setDefaults();
        preferences.ASIOHost().currentDriverName = "JackRouter";
        preferences.HWNetwork().serverEnabled = false;
        std::string text;
        auto state = CVTXBancoraSessionManager::InitDefaultStateCfg(text);
        state->diskSpaceWarningEnable = false;
        // The court log's second level: the recording's start and stop.
        state->logLevel = 2;
        if (StoreBancoraState(*state, preferences.ApplicationState()) != 0)
            return ::testing::AssertionFailure() << "the state did not store";
        const std::string profile = settings.Home() + "/.local/share/Veltrona/Notavi KALX";
        fs::create_directories(profile);
        if (preferences.getDictionary()->SaveToFile(profile + "/Preferences.plist") != 0)
            return ::testing::AssertionFailure() << "Preferences.plist was not written";
        return ::testing::AssertionSuccess();
    }

    // Runs the road; `onLine` sees each "road: " fact as it comes and the road's process id.
    // `onTick` runs every 200 ms meanwhile.
    void Run(const std::string& server, const QStringList& roadArguments,
             const std::function<void(const std::string&, pid_t)>& onLine = {},
             const std::function<void()>& onTick = {})
    {
        const QString picture = QString(KALX_TEST_OUTPUT_DIR "/%1.png").arg(QString::fromStdString(runName));
        const QStringList command = roadPrefix + QStringList{xvfbRun, "-a", "-s", "-screen 0 " + screen + "x24",
                                                             KALX_MAIN_ROAD, picture,
                                                             QString::fromStdString(settings.MachineRegistryFile())} +
                                    roadArguments;
        QProcess road;
        road.start(command.front(), command.mid(1));
        ASSERT_TRUE(road.waitForStarted(10000));
        // The tone from a process of its own, one per server: the program may
        // take its server away, and a client that outlived its server can
        // leave libjack's locks held in the process that had it.
        std::unique_ptr<QProcess> tone;
        std::string toneOut;
        pid_t pid = 0;
        std::string pending;
        QElapsedTimer running;
        running.start();
        while (!road.waitForFinished(200) && running.elapsed() < runLimitMs) {
            // The program may start the server itself: the sound joins once it
            // answers, and again when the program has replaced it.
            // This loop runs no event loop: the tone's output and end are looked for here.
            if (tone) {
                tone->waitForReadyRead(0);
                toneOut += tone->readAllStandardOutput().toStdString();
                if (tone->state() == QProcess::NotRunning || tone->waitForFinished(0))
                    tone.reset();
            }
            if (!tone) {
                tone = std::make_unique<QProcess>();
                // libjack's complaints while the server is away, as a client in this process made them.
                tone->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                tone->start(KALX_TONE_SOURCE, {QString::fromStdString(server), "Notavi KALX:in_1", "Notavi KALX:in_8"});
            }
            fed = fed || toneOut.find("connected ") != std::string::npos;
            programPorts = programPorts || toneOut.find("present ") != std::string::npos;
            pending += road.readAllStandardOutput().toStdString();
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string line = pending.substr(0, end);
                out += line + "\n";
                if (line.rfind("road: ", 0) != 0)
                    continue;
                const std::string fact = line.substr(6);
                facts.insert(fact);
                if (fact.rfind("pid ", 0) == 0)
                    pid = std::stoi(fact.substr(4));
                if (fact.rfind("session name ", 0) == 0)
                    name = fact.substr(13);
                if (fact.rfind("display ", 0) == 0)
                    std::istringstream(fact.substr(8)) >> display >> xauthority;
                if (onLine)
                    onLine(fact, pid);
            }
            if (onTick)
                onTick();
        }
        if (road.state() != QProcess::NotRunning) {
            // The program first, so that xvfb-run still takes its X server down.
            if (pid > 0)
                kill(pid, SIGKILL);
            if (!road.waitForFinished(5000))
                road.kill();
            road.waitForFinished(5000);
        }
        // Before the tone leaves its server: a stopped server would hold it.
        if (roadEnded)
            roadEnded();
        if (tone) {
            tone->terminate();
            if (!tone->waitForFinished(5000))
                tone->kill();
            tone->waitForFinished(5000);
        }
        tone.reset();
        out += road.readAllStandardOutput().toStdString();
        for (std::istringstream lines(out); lines;) {
            std::string line;
            std::getline(lines, line);
            if (line.rfind("road: ", 0) == 0)
                facts.insert(line.substr(6));
        }
        const std::string err = road.readAllStandardError().toStdString();
        trace = out + err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
        // The whole run beside the picture, for a failure's reader.
        std::ofstream(KALX_TEST_OUTPUT_DIR "/" + runName + ".log") << out << err;
        normalExit = road.exitStatus() == QProcess::NormalExit;
        exitCode = road.exitCode();
        for (const std::string& fact : facts)
            if (fact.rfind("gl driver ", 0) == 0)
                ADD_FAILURE() << "the program mapped a GL driver: " << fact.substr(10);
    }
    double Fact(const std::string& prefix) const
    {
        for (const std::string& f : facts)
            if (f.rfind(prefix, 0) == 0)
                return std::stod(f.substr(prefix.size()));
        return std::nan("");
    }
    std::string SessionFolder() const
    {
        for (const std::string& w64 : FilesUnder(settings.Home(), ".w64"))
            if (fs::path(w64).stem() == name)
                return fs::path(w64).parent_path().parent_path().string();
        return std::string();
    }
    std::string LogFolder() const { return settings.Documents() + "/Veltrona/Notavi KALX/Logs"; }
    // A click by the X server on the road's display, as the clerk's mouse makes it.
    void ClickAt(std::pair<int, int> at) const
    {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display));
        environment.insert("XAUTHORITY", QString::fromStdString(xauthority));
        xdotool.setProcessEnvironment(environment);
        xdotool.start("xdotool", {"mousemove", QString::number(at.first), QString::number(at.second), "click", "1"});
        xdotool.waitForFinished(5000);
    }
    // A log name as the program writes it, through its Czech translation.
    static std::string Shown(const char* context, const char* text)
    {
        static QTranslator czech;
        static const bool loaded = czech.load("NotaviKALX_cs", QString(KALX_PROGRAM_DIR) + "/translations");
        const QString translated = loaded ? czech.translate(context, text) : QString();
        return (translated.isEmpty() ? QString::fromUtf8(text) : translated).toStdString();
    }

    // Every hash record in the session folder against sha256sum of its file.
    struct sRecords {
        int records = 0;
        int equal = 0;
        std::string detail;
    };
    // True when the record's text holds sha256sum of the file; else `detail` tells.
    static bool RecordHolds(const std::string& record, const std::string& file, std::string& detail)
    {
        std::string sum = Tool("sha256sum", {file});
        sum = sum.substr(0, sum.find(' '));
        const bool equal = sum.size() == 64 && record.find("<string>" + sum + "</string>") != std::string::npos;
        if (!equal)
            detail += "\n" + file + " " + sum + (record.empty() ? " has no record" : " differs from its record");
        return equal;
    }

    // Every hash record in the session folder (a plist naming SHA-256) against
    // sha256sum of the file beside it of the same name.
    sRecords Records() const
    {
        sRecords out;
        const std::string folder = SessionFolder();
        for (const std::string& record : FilesUnder(folder, ".xml")) {
            const std::string text = ReadText(record);
            if (text.find("SHA-256") == std::string::npos)
                continue;
            ++out.records;
            // The sound file of the same name beside it (an export's description may share the name).
            std::string audio;
            for (const char* extension : {".w64", ".mp3", ".wav", ".ogg", ".opus"})
                if (fs::exists(fs::path(record).replace_extension(extension)))
                    audio = fs::path(record).replace_extension(extension).string();
            if (audio.empty())
                out.detail += "\n" + record + " has no file";
            else
                out.equal += RecordHolds(text, audio, out.detail);
        }
        if (folder.empty())
            out.detail = "no session folder";
        return out;
    }

    QString xvfbRun;
    // What the program leaves running (its server after a hard kill, the
    // hashing it started) comes to this test, not to init.
    kalxtest::AdoptOrphans adopt;
    // The Xvfb screen the road runs on, without a window manager: the program places its own windows.
    QString screen = QStringLiteral("1280x1024");
    // How long the road may run before it is ended.
    qint64 runLimitMs = 180000;
    // Words the road's command starts with (e.g. taskset and its cores).
    QStringList roadPrefix;
    // The run's picture and log in the build tree are named after it.
    std::string runName = "FirstStart";
    // Runs once the road has ended, before the tone leaves the server.
    std::function<void()> roadEnded;
    CSettingsSandbox settings;
    bool fed = false;
    // The program's input ports were seen on the server.
    bool programPorts = false;
    bool normalExit = false;
    int exitCode = -1;
    std::set<std::string> facts;
    std::string name;
    // The road's X display, as it says it.
    std::string display, xauthority;
    std::string out;
    std::string trace;
};

}  // namespace RoadRun
}  // namespace Veltrix
