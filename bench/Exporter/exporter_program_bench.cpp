// The exporter program rendering a generated session offline (one stereo and
// four mono MP3s at 128 kbit/s, 48 kHz), as multiples of real time, beside
// lame making the same five files from the same audio. The session is made by
// the sessions code; the program runs whole, start-up pauses included.
//
//   exporter_program_bench [minutes, 60] [work folder]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include <boost/make_shared.hpp>

#include "BenchFolder.h"
#include "BenchProcess.h"
#include "BenchTiming.h"
#include "ExporterSessionManager.h"
#include "NotaviExporter.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;
using namespace Veltrix::benchrig;

namespace {

const char kSession[] = "Bench Hearing";

// The session manager making a new two-channel session folder and its main file.
class CBenchSessionManager : public CVTXExporterSessionManager {
public:
    using CVTXExporterSessionManager::CVTXExporterSessionManager;
    // The main file's path, or empty.
    std::string MakeSession(const std::string& working)
    {
        SetWorkingFolder(QString::fromStdString(working));
        m_sessionName = QString::fromUtf8(kSession);
        m_channelCount = 2;
        if (CreateSessionFolders(false) != 0)
            return {};
        CVTXSessionPropertiesCfg properties;
        properties.setDefaults();
        properties.sessionName = kSession;
        properties.transcriptionEnabled = false;
        const std::string main = working + "/" + kSession + "/" + kSession + ".ntJednani";
        return BuildSessionProgram(properties)->getDictionary()->SaveToFile(main) == 0 ? main : std::string();
    }
};

struct sRun {
    double wall = -1;
    double cpu = 0;
};

// Runs the programs one after the other; wall and processor time of all.
sRun RunAll(const std::vector<std::vector<std::string>>& commands, const std::string& output)
{
    sRun run;
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    for (const auto& command : commands)
        if (RunProgram(command, output) != 0)
            return run;
    run.wall = Seconds(start);
    run.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return run;
}

int CountMp3(const std::string& folder)
{
    int count = 0;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(folder, ec))
        count += f.path().extension() == ".mp3";
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
    BenchFolder folder(argc > 2 ? argv[2] : nullptr, "exporter-program-bench");
    if (!folder.ok() || minutes <= 0) {
        std::fprintf(stderr, "usage: exporter_program_bench [minutes] [work folder]\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's settings and its answers stay out of the user's.
    setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
    setenv("KALX_NONINTERACTIVE", "1", 1);
    const double seconds = minutes * 60.0;

    const std::string working = folder.file("sessions");
    std::filesystem::create_directories(working);
    std::string main;
    {
        QApplication app(argc, argv);
        NotaviExporter window;
        window.Connect(KALX_NOTAVI_EXPORTER, CVTXSerializablePtr());
        CBenchSessionManager manager(window.GUIController());
        main = manager.MakeSession(working);
    }
    if (main.empty()) {
        std::fprintf(stderr, "the session could not be made\n");
        return 1;
    }
    const std::string session = working + "/" + kSession;
    const std::string recording = session + "/Audio/" + kSession + ".w64";
    const std::string length = std::to_string(seconds);
    // Two tones, one a channel, with a slow swell; 24 bit as the recorder writes.
    if (RunProgram({"sox", "-D", "-n", "-r", "48000", "-c", "2", "-b", "24", "-t", "w64", recording, "synth", length,
                    "sine", "220", "sine", "330", "tremolo", "0.3", "60", "vol", "0.3"}) != 0) {
        std::fprintf(stderr, "sox could not make the recording\n");
        return 1;
    }

    auto task = boost::make_shared<CVTXBancoraExportFileCfg>();
    task->setDefaults();
    task->projectPath = main;
    task->trackLength = seconds;
    task->exportStartPos = 0.0;
    task->exportEndPos = seconds;
    task->forceRender = true;
    CVTXBancoraStateCfg& state = task->Settings();
    state.exportSampleRate = 1;  // 48000 Hz
    state.exportQualityIndexMP3 = 2;
    state.export4TSubmix = true;
    state.logsFolderPath = folder.file("logs");
    const std::string taskFile = session + "/task.exportCfg";
    if (task->getDictionary()->SaveToFile(taskFile) != 0)
        return 1;

    std::printf("%.0f min session, 2 channels, 48000 Hz; one stereo and four mono MP3s at 128 kbit/s\n", minutes);
    const sRun ours = RunAll({{KALX_NOTAVI_EXPORTER, taskFile}}, folder.file("exporter.log"));
    const int files = CountMp3(session + "/Export");
    if (ours.wall < 0 || files != 5) {
        std::fprintf(stderr, "the exporter failed (%d MP3s; see %s)\n", files, folder.file("exporter.log").c_str());
        return 1;
    }
    std::printf("%-24s %8.1f s  %7.1fx real time  processor %8.1f s\n", "NotaviExporter", ours.wall,
                seconds / ours.wall, ours.cpu);

    if (!Installed("lame")) {
        std::printf("lame is not installed\n");
        return 0;
    }
    // The same audio as WAV for lame, and each channel alone for the mono files (not timed).
    const std::string wav = folder.file("stereo.wav");
    const std::string mono[] = {folder.file("mono-1.wav"), folder.file("mono-2.wav")};
    if (RunProgram({"sox", "-D", recording, wav}) != 0 ||
        RunProgram({"sox", "-D", recording, mono[0], "remix", "1"}) != 0 ||
        RunProgram({"sox", "-D", recording, mono[1], "remix", "2"}) != 0)
        return 1;
    std::vector<std::vector<std::string>> lame = {
        {"lame", "--silent", "--cbr", "-b", "128", "--nores", "-m", "s", wav, folder.file("lame.mp3")}};
    for (int i = 0; i < 4; ++i)
        lame.push_back({"lame", "--silent", "--cbr", "-b", "128", "--nores", "-m", "m", mono[i % 2],
                        folder.file("lame-" + std::to_string(i + 1) + ".mp3")});
    const sRun theirs = RunAll(lame, "/dev/null");
    if (theirs.wall < 0) {
        std::fprintf(stderr, "lame failed\n");
        return 1;
    }
    std::printf("%-24s %8.1f s  %7.1fx real time  processor %8.1f s\n", "lame, the same five files", theirs.wall,
                seconds / theirs.wall, theirs.cpu);
    std::printf("ratio (lame time / exporter time) %.2f\n", theirs.wall / ours.wall);
    return 0;
}
