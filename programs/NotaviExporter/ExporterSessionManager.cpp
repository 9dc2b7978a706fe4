/*
 * Decides whether an export task's session must be rendered and names the files a render writes.
 * CheckRenderedFile opens an MP3 export with CVTXMp3File and compares the duration left in its
 * track config with the expected length. VerifyRenderedFiles runs that check on the stereo
 * exporter's first output and, with the four-track submix on, on each four-track output, adding
 * one failure line per file. GetExportPhases turns the verdict into the skip count for the base
 * class's phase plan. RenderPath gives the sibling file a render writes before it is checked and
 * moved into place.
 */
#include "ExporterSessionManager.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "VTXMp3File.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXEventTypes.h"

namespace Veltrix {

namespace {

constexpr double kDurationToleranceSeconds = CVTXExporterSessionManager::kDurationToleranceSeconds;

// Only Passed lets an export stand; Reason turns each other result into the text of a failure
// line.
enum class FileCheck { Passed, WrongDuration, Unreadable, Missing };

struct sFileCheck {
    FileCheck result = FileCheck::Missing;
    QString measurement;
};

// Only MP3 exports are measured; a WAV or any other file counts as missing.
sFileCheck CheckRenderedFile(const std::string& path, double expectedSeconds)
{
    sFileCheck check;
    const QString file = QString::fromStdString(path);
    const QString suffix = file.mid(file.lastIndexOf('.') + 1);
    // With no dot, lastIndexOf gives -1 and the suffix would be the whole path, hence the explicit
    // test: "out.MP3" passes case-insensitively, while "out" and "out.wav" return Missing.
    if (path.empty() || file.lastIndexOf('.') < 0 || suffix.compare(QLatin1String("mp3"), Qt::CaseInsensitive) != 0)
        return check;
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    track->path = path;
    CVTXMp3File reader(track, 44100.0, 1024);
    if (reader.Open(1, 0, true) != 0) {
        const QFileInfo info(file);
        // A failed open is told apart by the file system: an existing non-directory is Unreadable,
        // anything else Missing.
        check.result = info.exists() && !info.isDir() ? FileCheck::Unreadable : FileCheck::Missing;
        return check;
    }
    const double real = track->duration;
    check.measurement = QStringLiteral("%1 real vs %2 estimated").arg(real, 0, 'g', 6).arg(expectedSeconds, 0, 'g', 6);
    // Both bounds are strict: with 60 s expected and the 6 s tolerance, 54 < real < 66 passes and
    // exactly 66 fails.
    if (expectedSeconds - kDurationToleranceSeconds < real && real < expectedSeconds + kDurationToleranceSeconds) {
        check.result = FileCheck::Passed;
    } else {
        check.result = FileCheck::WrongDuration;
        // Only a wrong duration adds the track's sample count, rate, channels and bit rate to the
        // measurement.
        check.measurement += QStringLiteral("; %1, %2, %3, %4")
                                 .arg(track->samples)
                                 .arg(track->sampleRate)
                                 .arg(track->channels)
                                 .arg(track->bitRate);
    }
    reader.Close();
    return check;
}

QString Reason(const sFileCheck& check, const QString& durationLead)
{
    switch (check.result) {
    case FileCheck::WrongDuration:
        return durationLead + check.measurement;
    case FileCheck::Unreadable:
        return QStringLiteral("Exists but can not read it");
    default:
        return QStringLiteral("Does not exist");
    }
}

}  // namespace

CVTXExporterSessionManager::CVTXExporterSessionManager(CVTXHostControllerPtr host)
    : CVTXBancoraSessionManager(std::move(host))
{
}

CVTXExporterSessionManager::~CVTXExporterSessionManager()
{
    // The base class's own close runs when it is destroyed: with no engine to
    // talk to and no pause it changes nothing here.
    m_host.reset();
    m_closePauseMs = 0;
    m_sessionOpen = false;
    m_audioFile = true;
}

int CVTXExporterSessionManager::CreateSessionFolders(bool checkOnly, const QString& name, const QString&)
{
    // Returns 1 without a host or a working folder; an empty name falls back to the open session's
    // name.
    if (!m_host || m_exporterWorkingFolder.isEmpty())
        return 1;
    return MakeSessionFolders(checkOnly, name.isEmpty() ? m_sessionName : name, m_exporterWorkingFolder);
}

void CVTXExporterSessionManager::StopAudioDriver() { SendDriverEvent(EventID::DriverStop); }

void CVTXExporterSessionManager::CloseSession()
{
    m_sessionDir.reset();
    // The plug-ins finish their files before the program goes.
    UnloadSessionProgram();
    m_sessionOpen = false;
    m_audioFile = false;
    m_sessionName.clear();
    m_currentFilePath.clear();
}


std::map<int, QString> CVTXExporterSessionManager::GetExportPhases(
    const boost::shared_ptr<CVTXBancoraExportFileCfg>& task, bool& rendered, QStringList& failures)
{
    if (!task)
        return {};
    const bool renderNeeded = VerifyRenderedFiles(task, failures);
    // A `rendered` that comes in clear stays clear, so a forced render keeps its phase; the check
    // still runs to fill `failures`. One that comes in set stays set only when no file failed,
    // giving a skip of 1 instead of 0.
    if (rendered)
        rendered = !renderNeeded;
    int skip = rendered ? 1 : 0;
    auto state = boost::make_shared<CVTXBancoraStateCfg>();
    *state = task->Settings();
    return CVTXBancoraSessionManager::GetExportPhases(state, skip);
}

double CVTXExporterSessionManager::RenderedSeconds(const CVTXBancoraExportFileCfg& task)
{
    // Non-finite values and a negative start count as 0. With length 3600, start 60 and end 1800
    // the result is 1740; with end 4000 or end 30 it is 3540; a start past the length gives 0.
    const double length = std::isfinite(task.trackLength) ? task.trackLength : 0.0;
    const double start = std::isfinite(task.exportStartPos) ? std::max(task.exportStartPos, 0.0) : 0.0;
    // The same range the render takes: an end outside the recording, or one
    // not after the start, renders to the recording's end.
    const bool ranged = length > task.exportEndPos && task.exportEndPos > start;
    return std::max((ranged ? task.exportEndPos : length) - start, 0.0);
}

std::string CVTXExporterSessionManager::RenderPath(const std::string& exportPath)
{
    // Only '/' separates: "/x/out.mp3" gives "/x/.render-out.mp3" and "out.mp3" gives
    // ".render-out.mp3".
    const auto slash = exportPath.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return exportPath.substr(0, name) + ".render-" + exportPath.substr(name);
}

std::vector<std::string> CVTXExporterSessionManager::RenderedExportPaths(
    const boost::shared_ptr<CVTXBancoraExportFileCfg>& task)
{
    std::vector<std::string> paths;
    std::vector<char> unused;
    // Stereo paths come first; four-track paths follow only when the submix is on, so a null task
    // yields just the stereo paths.
    for (const int kind : {3, 2}) {
        if (kind == 2 && !(task && task->Settings().export4TSubmix == true))
            continue;
        if (const auto cfg = CreateExporterCfg(kind, unused, false))
            for (const std::string& path : cfg->outputFilePaths)
                if (!path.empty())
                    paths.push_back(path);
    }
    return paths;
}

bool CVTXExporterSessionManager::VerifyRenderedFiles(const boost::shared_ptr<CVTXBancoraExportFileCfg>& task,
                                                     QStringList& failures, bool rendering)
{
    // A null task always asks for a render.
    if (!task)
        return true;
    auto measured = [rendering](const std::string& path) {
        return rendering && !path.empty() ? RenderPath(path) : path;
    };
    // The files hold the rendered range, not the whole recording.
    const double expected = RenderedSeconds(*task);
    std::vector<char> unused;
    const auto stereoCfg = CreateExporterCfg(3, unused, false);
    // Only the stereo exporter's first output is checked; with no config, the empty path checks as
    // Missing and forces a render.
    const std::string stereoPath =
        stereoCfg && !stereoCfg->outputFilePaths.empty() ? stereoCfg->outputFilePaths.front() : std::string();
    const sFileCheck stereo = CheckRenderedFile(measured(stereoPath), expected);
    bool renderNeeded = stereo.result != FileCheck::Passed;
    if (renderNeeded)
        failures << QStringLiteral("Stereo file: ") + QString::fromStdString(stereoPath) + " " +
                        Reason(stereo, QStringLiteral("Wrong duration: "));

    if (task->Settings().export4TSubmix == true) {
        const auto monoCfg = CreateExporterCfg(2, unused, false);
        const std::vector<std::string> paths = monoCfg ? monoCfg->outputFilePaths : std::vector<std::string>();
        // The loop does not stop at the first failure, so each failing four-track file gets its
        // own line.
        for (const std::string& path : paths) {
            const sFileCheck mono = CheckRenderedFile(measured(path), expected);
            if (mono.result == FileCheck::Passed)
                continue;
            renderNeeded = true;
            failures << QStringLiteral("Mono file: ") + QString::fromStdString(path) + " " +
                            Reason(mono, QStringLiteral("Wrong duration"));
        }
    }
    return renderNeeded;
}

}  // namespace Veltrix
