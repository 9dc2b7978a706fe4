#pragma once

// The session manager as the exporter program needs it: closing leaves the
// session's files, the history and the driver alone, and the folders are
// looked for only in the folder that holds the opened session.

#include <QStringList>

#include <map>
#include <string>
#include <vector>

#include "VTXBancoraSessionManager.h"

namespace Veltrix {

class CVTXExporterSessionManager : public CVTXBancoraSessionManager {
    Q_OBJECT
public:
    // Exports (and a recording, against its task) may differ this much from
    // the length expected.
    static constexpr double kDurationToleranceSeconds = 6.0;

    explicit CVTXExporterSessionManager(CVTXHostControllerPtr host);
    ~CVTXExporterSessionManager() override;

    // The folder that holds the session folder (set when a session is opened).
    void SetWorkingFolder(const QString& folder) { m_exporterWorkingFolder = folder; }
    QString WorkingFolder() const { return m_exporterWorkingFolder; }
    // Waits before the program is unloaded (1000 ms).
    void SetClosePause(int milliseconds) { m_closePauseMs = milliseconds; }

    // `root` is not used: the working folder is.
    int CreateSessionFolders(bool checkOnly, const QString& name = QString(),
                             const QString& root = QString()) override;
    // The offline render needs the driver stopped: while it runs, only its
    // clock would hand the engine its parameter changes.
    void StopAudioDriver();
    // Unloads the session program after the pause; writes nothing.
    void CloseSession() override;

    // The phase plan of an export task: "Audio Rendering" only when the
    // exports already there fail the check or `rendered` comes in clear.
    // `rendered` goes out set when the render can be left out.
    std::map<int, QString> GetExportPhases(const boost::shared_ptr<CVTXBancoraExportFileCfg>& task, bool& rendered,
                                           QStringList& failures);
    // True when the session has to be rendered: its stereo MP3 (and with the
    // four-track export on, every mono MP3) is missing, unreadable or not as
    // long as the recording. One line per failed file goes into `failures`.
    // Seconds of the recording the task renders: from its start to its end, or
    // to the recording's end when the end is not inside the recording.
    static double RenderedSeconds(const CVTXBancoraExportFileCfg& task);
    // With `rendering` set the files measured are the render's own files
    // beside the exports (RenderPath); the lines still name the exports.
    bool VerifyRenderedFiles(const boost::shared_ptr<CVTXBancoraExportFileCfg>& task, QStringList& failures,
                             bool rendering = false);

    // Where a render writes an export until its files have passed the check:
    // a hidden file beside it, with the export's extension.
    static std::string RenderPath(const std::string& exportPath);
    // The export files a render of the task writes: the stereo exporter's,
    // and the four-track exporter's when that export is on.
    std::vector<std::string> RenderedExportPaths(const boost::shared_ptr<CVTXBancoraExportFileCfg>& task);
};

}  // namespace Veltrix
