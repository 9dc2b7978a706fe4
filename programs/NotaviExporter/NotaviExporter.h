#pragma once

// The exporter program's only window and the GUI side of the link to the
// program's own engine: it owns the GUI controller, the export progress
// dialog, the three listeners that follow an offline render and the session
// manager.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "HashAndLogConfigs/VTXLogDescription.h"
#include "VTXBancoraExportDlg.h"
#include "VTXConnection.h"
#include "VTXLogMachine.h"

namespace Ui {
class NotaviExporter;
}

namespace Veltrix {
class CVTXBancoraBrunProcessFileCfg;
class CVTXBancoraExportFileCfg;
class CVTXExporterSessionManager;
class CVTXHostController;
class CVTXexporterGUIExporterFxListener;
class CVTXexporterGUIOfflineProcessorListener;
class CVTXexporterGUITPListener;
}  // namespace Veltrix

// The event-loop result with which the window asks for a new pass of the
// whole program: application, window and engine.
inline constexpr int kExporterRestartCode = 12584975;

class NotaviExporter : public QMainWindow, public Veltrix::IVTXConnection {
    Q_OBJECT

public:
    explicit NotaviExporter(QWidget* parent = nullptr);
    ~NotaviExporter() override;

    // ---- connection side
    std::string GetName() override;
    void DeliverMessage(boost::shared_ptr<Veltrix::IVTXMessage> message) override;
    void DeliverParameterChange(const Veltrix::sParameterChange& change) override;
    // Creates the GUI controller, the export dialog and the listeners. 0.
    int Connect(const std::string& applicationPath, Veltrix::CVTXSerializablePtr config) override;
    void AddConnection(Veltrix::IVTXConnection* peer) override;
    boost::shared_ptr<Veltrix::IVTXController> GetController() override;
    Veltrix::CVTXSerializablePtr GetApplicationConfig() override;

    void StartIdleTimer() { m_idleTimer.start(); }
    bool IsIdleTimerActive() const { return m_idleTimer.isActive(); }
    void SetExportTask(boost::shared_ptr<Veltrix::CVTXBancoraExportFileCfg> task) { m_exportTask = std::move(task); }
    void SetBurnJob(boost::shared_ptr<Veltrix::CVTXBancoraBrunProcessFileCfg> job) { m_burnJob = std::move(job); }

    // ---- what the listeners use
    const boost::shared_ptr<Veltrix::CVTXHostController>& GUIController() const { return m_guiController; }
    Veltrix::CVTXBancoraExportDlg* ExportDialog() const { return m_exportDialog; }
    const std::string& SenderName() const { return m_senderName; }
    bool IsRenderExpected() const { return m_renderExpected; }
    void SetRenderExpected(bool expected) { m_renderExpected = expected; }
    bool RenderSucceeded() const { return m_renderSucceeded; }
    // An exporter's verdict on the render (3 stereo, 2 four-track). Phase 0
    // ends once every running exporter has finished its files, or at the
    // first failure, which with phase 5 ends the whole export.
    void OnRenderFinished(bool success, int errorCode, int exporter = 3);
    // The exporters (chain contents) the render runs: all of them have to
    // finish their files before the files are checked.
    void SetRunningExporters(std::set<int> exporters) { m_exportersRunning = std::move(exporters); }
    // Ends phase 0 and the export as failed with these reasons, once; a
    // running render is stopped and its partial files deleted.
    void FailRender(const QStringList& errors);

    // Delay between a successful render and the transfer.
    static constexpr int kTransferDelayMs = 1000;

    // ---- export mode
    // False when the session could not be opened or has no recording: then
    // the export has already ended as failed.
    bool InitExport(boost::shared_ptr<Veltrix::CVTXBancoraExportFileCfg> task);
    // False when the session has no recording.
    bool SendOfflineProcessorConfig();
    void StartRender();
    bool WriteExportReport();
    // "<folder>/<complete base name>.exportResult" beside the session's main file.
    static QString ResultMarkerPath(const QString& projectPath);
    // The folder of the session the export opened; marker and report go only
    // there, and nowhere when no session was opened.
    const QString& SessionFolder() const { return m_sessionFolder; }
    void SetSessionFolder(const QString& folder) { m_sessionFolder = folder; }
    // Length of an audio file in seconds as the render reads it; -1 when it
    // cannot be read.
    static double RecordingSeconds(const QString& path);
    // The render's files take the place of the exports only after they passed
    // the check; false (with the reasons) when one could not be moved.
    bool InstallRenderedFiles(QStringList& errors);
    // Deletes what a render left beside the exports.
    void RemoveRenderFiles();
    bool IsRenderSkipped() const { return m_renderSkipped; }
    Veltrix::CVTXExporterSessionManager* SessionManager() const { return m_sessionManager.get(); }
    // The process's exit code: 1 after an export or burn that ended as failed.
    int ExitCode() const { return m_failedEnd ? 1 : 0; }
    // Delay between the plan and the render start (tests shorten it).
    void SetRenderStartDelay(int milliseconds) { m_renderStartDelayMs = milliseconds; }
    // Longest time from the plan to the render's verdict: a fixed allowance
    // and the rendered length at the slowest pace a render may take.
    static int RenderBoundMs(double renderedSeconds);
    // Replaces RenderBoundMs for this window (tests).
    void SetRenderBoundMs(int milliseconds) { m_renderBoundOverrideMs = milliseconds; }
    // Starts the bound of the render that is about to start.
    void StartRenderWatch();
    bool IsRenderWatchActive() const { return m_renderWatch.isActive(); }

    // Share of the recording a render covers, in (0, 1]: 1 for an empty,
    // reversed or unbounded range.
    static double ProgressDivisor(double start, double end, double length);
    // The render's rate the task asks for: 48000 Hz, or 44100 Hz for 0.
    static double ExportSampleRate(const Veltrix::CVTXBancoraExportFileCfg& task);

    // ---- burn-only mode
    void InitBurnOnly(boost::shared_ptr<Veltrix::CVTXBancoraBrunProcessFileCfg> job);
    // Worker thread: builds the image and burns it; true when the image was built.
    static bool BurnProcess(NotaviExporter* window);
    // Each job builds its image in a new private folder "<temp>/<prefix>XXXXXX",
    // removed again when the job ends.
    static QString BurnFolderPrefix();
    const std::map<int, Veltrix::ExportPhaseState>& BurnPhases() const { return m_burnPhases; }
    const std::string& BurnErrorText() const { return m_burnErrorText; }
    void UpdateBurnPhasesView();

signals:
    void BurntPhaseStarted(int phase);
    void BurnPhaseFinished(int phase, bool success, QStringList errors);

public slots:
    void exportCanceled();
    void idle();
    void OnExportPhaseStarted(int phase);
    virtual void OnExportPhaseFinished(int phase, bool success, QStringList errors);
    virtual bool ProcessAfterRenderStuff();
    void InsertLog(Veltrix::sLogDescription description);
    void OnRestartExport();
    void StartIt();
    void OnExportProcessFinished(bool success);
    void StartBurnProcess();
    void OnBurnPhaseStarted(int phase);
    void OnBurnPhaseFinished(int phase, bool success, QStringList errors);
    void ShowBurningErrorDlg();

protected:
    void closeEvent(QCloseEvent* event) override;

    // An entry of this window in the court log.
    void WriteLog(const QString& name, const std::string& detail = std::string());

private:
    boost::shared_ptr<Veltrix::CVTXHostController> m_guiController;
    QTimer m_idleTimer;
    std::string m_applicationPath;
    std::string m_senderName;
    std::thread::id m_creatorThread;
    boost::shared_ptr<Veltrix::CVTXBancoraExportFileCfg> m_exportTask;
    boost::shared_ptr<Veltrix::CVTXBancoraBrunProcessFileCfg> m_burnJob;
    std::unique_ptr<Veltrix::CVTXExporterSessionManager> m_sessionManager;
    Veltrix::CVTXBancoraExportDlg* m_exportDialog = nullptr;
    boost::shared_ptr<Veltrix::CVTXexporterGUIOfflineProcessorListener> m_offlineProcessorListener;
    boost::shared_ptr<Veltrix::CVTXexporterGUITPListener> m_trackPlayerListener;
    boost::shared_ptr<Veltrix::CVTXexporterGUIExporterFxListener> m_exporterListener;
    boost::shared_ptr<Veltrix::CVTXexporterGUIExporterFxListener> m_fourTrackListener;
    bool m_renderExpected = false;
    bool m_renderSucceeded = false;
    bool m_renderSkipped = false;
    bool m_renderDecided = false;
    std::set<int> m_exportersRunning{3};  // exporters whose files are not finished yet
    QTimer m_renderWatch;
    int m_renderBoundOverrideMs = 0;
    Veltrix::CVTXLogMachine m_log;
    std::string m_logSubject;
    std::string m_roomName;
    std::map<int, QString> m_phaseNames;
    std::map<int, Veltrix::ExportPhaseState> m_burnPhases;
    std::string m_burnErrorText;
    std::atomic<bool> m_burnRunning{false};
    bool m_closeAfterBurn = false;
    bool m_failedEnd = false;
    bool m_exportEnded = false;
    int m_renderStartDelayMs = 2000;
    QString m_sessionFolder;
    // Every export path the render's exporters were given (their render files lie beside them).
    std::vector<std::string> m_renderedExports;
    std::unique_ptr<Ui::NotaviExporter> m_ui;
};
