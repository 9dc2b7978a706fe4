/*
 * The exporter's main window, which runs one of two modes. In export mode, InitExport opens the
 * task's session through CVTXExporterSessionManager, plans the phases and checks the recording and
 * the exporter plug-ins. StartRender then has the exporters write to render files beside the
 * exports while the offline processor plays the recording through the program. The listeners
 * report to OnRenderFinished; once every running exporter has reported, it checks the render
 * files, renames them over the exports and starts the transfer. A single-shot watch fails a render
 * that does not end in time, and OnExportProcessFinished writes the result marker and the HTML
 * report and closes the session. In burn-only mode, a worker thread builds and burns a disc image
 * and reports through queued signals, and any close waits for it.
 */
#include "NotaviExporter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>

#include <boost/make_shared.hpp>

#include "ExporterListeners.h"
#include "ExporterSessionManager.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXConfigAddress.h"
#include "VTXChainCfg.h"
#include "VTXDiscImage.h"
#include "VTXEnvironment.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXMessageBox.h"
#include "VTXNetworkCfg.h"
#include "VTXPluginParameter.h"
#include "VTXSndFileEngine.h"
#include "ui_NotaviExporter.h"

using namespace Veltrix;

namespace {

// The QSettings key that keeps the auto-close checkbox between runs; it defaults to checked.
const char kAutoCloseKey[] = "BurnDialogAutoClose";

// Positions travel as normalised values over this range.
constexpr double kPositionScale = 9007199254740991.0;
constexpr int kEngineBufferFrames = 8192;
constexpr int kAutoCloseDelayMs = 1000;
// A render may be this slow (seconds of the recording per second) and take
// this long besides (start delay, opening, finishing the files) before it
// counts as hung.
constexpr double kMinimumRenderPace = 1.0;
constexpr int kRenderAllowanceMs = 60000;
constexpr int kBurnStartDelayMs = 100;
// Offline processor: parameter 0 runs the render, 6 prepares the buffers,
// 7 and 8 bound the run (seconds of the recording; an end of 0: its end).
constexpr int kProcessorRun = 0;
constexpr int kProcessorPrepareBuffers = 6;
constexpr int kProcessorRenderFrom = 7;
constexpr int kProcessorRenderTo = 8;

// Exporter parameters the window sends when it gives a render up.
constexpr int kExporterRunning = 0;
constexpr int kExporterCancel = 3;
constexpr int kStereoExporter = 3;
constexpr int kFourTrackExporter = 2;

// Burn phases; 5 ends the job.
constexpr int kIsoPhase = 3;
constexpr int kBurnPhase = 4;

// Clamping first means a negative position goes out as 0, and nothing beyond the range reaches
// ValueToNormalized.
double Normalized(double position)
{
    return ValueToNormalized(std::clamp(position, 0.0, kPositionScale), 0, 0.0, kPositionScale);
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), int(text.size())); }


QString ExportingUser()
{
    // USERNAME wins over USER and the first non-empty value is used; only when both are empty is
    // the platform's user name asked for.
    for (const char* name : {"USERNAME", "USER"}) {
        const QString value = QString::fromLocal8Bit(qgetenv(name));
        if (!value.isEmpty())
            return value;
    }
    return FromUtf8(GetUserNameUtf8());
}

// Opened the way the offline processor opens the recording.
bool IsReadableAudioFile(const QString& path)
{
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    track->setDefaults();
    track->path = Utf8(path);
    CVTXSndFileEngine file(track, 48000.0, kEngineBufferFrames);
    if (file.Open(1, 0, false) != 0)
        return false;
    // Readable means the open succeeds and the file has at least one channel and one frame.
    const bool readable = track->channels > 0 && file.GetFrameCount() > 0;
    file.Close();
    return readable;
}

// A session's main file is named after the folder that holds it; the session
// manager opens the session of that name, so nothing else may be taken for it.
bool NamesASessionMainFile(const QString& path)
{
    const QFileInfo file(path);
    // "/s/A1/A1.ses" names its session and "/s/A1/notes.ses" does not; completeBaseName keeps
    // inner dots, so "A1.v2.ses" compares "A1.v2".
    return file.isFile() && file.isReadable() && file.completeBaseName() == file.absoluteDir().dirName();
}

// The program's plug-in at that chain content was loaded by the engine.
bool IsExporterLoaded(const boost::shared_ptr<CVTXHostController>& controller, int chainContent)
{
    const CVTXSerializablePtr config = controller->GetConfig(MakeEffectModuleAddress(chainContent, 0));
    if (!config)
        return false;
    const auto record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(config);
    // A config of another type counts as loaded; only an effect record whose `loaded` equals false
    // does not.
    return !record || !bool(record->loaded == false);
}

QSettings ExporterSettings()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Veltrona"), QStringLiteral("Notavi Exporter"));
}

}  // namespace

NotaviExporter::NotaviExporter(QWidget* parent)
    : QMainWindow(parent),
      // Keeps nothing until the export task or burn job names a folder and a level.
      m_log(std::string(), 0),
      m_ui(new Ui::NotaviExporter)
{
    m_ui->setupUi(this);
    m_senderName = "Qt Notavi ExporterWindow";
    m_creatorThread = std::this_thread::get_id();
    // Once started, the timer drains the controller's queues every 50 ms, which is how messages
    // posted from other threads reach this window.
    m_idleTimer.setInterval(50);
    connect(&m_idleTimer, &QTimer::timeout, this, &NotaviExporter::idle);
    m_renderWatch.setSingleShot(true);
    // The single-shot watch is armed by StartRenderWatch and stopped when the render is decided;
    // its timeout message gives the bound in whole seconds.
    connect(&m_renderWatch, &QTimer::timeout, this, [this] {
        FailRender({tr("The render did not end within %1 s.").arg(m_renderWatch.interval() / 1000)});
    });
    connect(m_ui->pushButtonClose, &QPushButton::clicked, this, &QWidget::close);
    m_ui->checkBox_autoclose->setChecked(ExporterSettings().value(kAutoCloseKey, true).toBool());
}

NotaviExporter::~NotaviExporter()
{
    ExporterSettings().setValue(kAutoCloseKey, m_ui->checkBox_autoclose->isChecked());
    m_idleTimer.stop();
    // Closing the session unloads the program, so the exporters are done with their files before
    // any left-over render files are removed below.
    if (m_sessionManager) {
        m_sessionManager->CloseSession();
        m_sessionManager.reset();
    }
    RemoveRenderFiles();
    // The listeners hold the dialog and this window: they go first.
    m_exporterListener.reset();
    m_fourTrackListener.reset();
    m_trackPlayerListener.reset();
    m_offlineProcessorListener.reset();
    delete m_exportDialog;
    m_exportDialog = nullptr;
}

std::string NotaviExporter::GetName() { return kGUIConnection; }

void NotaviExporter::DeliverMessage(boost::shared_ptr<IVTXMessage> message)
{
    if (!m_guiController)
        return;
    // On the thread that made the window, the message is handled at once; from any other thread it
    // is queued until idle() processes it. Without a controller it is dropped.
    if (std::this_thread::get_id() == m_creatorThread)
        m_guiController->DispatchMessage(message);
    else
        m_guiController->PostMessage(message);
}

void NotaviExporter::DeliverParameterChange(const sParameterChange& change)
{
    if (m_guiController)
        m_guiController->DispatchParameterChange(change);
}

int NotaviExporter::Connect(const std::string& applicationPath, CVTXSerializablePtr)
{
    // Connect must run before AddConnection and InitExport, which use the controller and the
    // export dialog made here; the listeners made below hold both.
    m_guiController = boost::make_shared<CVTXHostController>(this, kGUIController, 0, false);
    m_applicationPath = applicationPath;

    m_exportDialog = new CVTXBancoraExportDlg(m_guiController, this);
    m_exportDialog->hide();
    m_ui->centralWidget->layout()->addWidget(m_exportDialog);
    connect(m_exportDialog, &CVTXBancoraExportDlg::exportCanceled, this, &NotaviExporter::exportCanceled);
    connect(m_exportDialog, &CVTXBancoraExportDlg::closeTheApp, this, &QWidget::close);
    // Queued, so the exit happens after the dialog's own handler has returned.
    connect(m_exportDialog, &CVTXBancoraExportDlg::restartTheExport, this, &NotaviExporter::OnRestartExport,
            Qt::QueuedConnection);
    connect(m_exportDialog, &CVTXBancoraExportDlg::exportProcessFinished, this,
            &NotaviExporter::OnExportProcessFinished);

    m_offlineProcessorListener = boost::make_shared<CVTXexporterGUIOfflineProcessorListener>(
        m_guiController, kOfflineProcessorAddress, kGUIConnection, m_exportDialog, this);
    // Chain content 1 is the track player, 3 the stereo exporter and 2 the four-track exporter;
    // all of them listen on the GUI connection.
    m_trackPlayerListener =
        boost::make_shared<CVTXexporterGUITPListener>(m_guiController, MakeEffectModuleAddress(1, 0), kGUIConnection);
    m_exporterListener = boost::make_shared<CVTXexporterGUIExporterFxListener>(
        m_guiController, MakeEffectModuleAddress(kStereoExporter, 0), kGUIConnection, this, kStereoExporter);
    // The four-track files are checked after the render too: their close is waited for.
    m_fourTrackListener = boost::make_shared<CVTXexporterGUIExporterFxListener>(
        m_guiController, MakeEffectModuleAddress(kFourTrackExporter, 0), kGUIConnection, this, kFourTrackExporter);

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    m_ui->startupWidget->setVisible(true);
    return 0;
}

void NotaviExporter::AddConnection(IVTXConnection* peer)
{
    if (m_guiController)
        m_guiController->AddConnection(peer);
}

boost::shared_ptr<IVTXController> NotaviExporter::GetController() { return m_guiController; }

CVTXSerializablePtr NotaviExporter::GetApplicationConfig() { return m_exportTask; }

void NotaviExporter::exportCanceled() { WriteLog(tr("Offline Exporter Cancelled")); }

void NotaviExporter::idle()
{
    if (m_guiController)
        m_guiController->ProcessQueues();
}

void NotaviExporter::OnExportPhaseStarted(int phase)
{
    if (m_exportDialog)
        m_exportDialog->OnExportPhaseStarted(phase);
}

void NotaviExporter::OnExportPhaseFinished(int phase, bool success, QStringList errors)
{
    if (m_exportDialog)
        m_exportDialog->OnExportPhaseFinished(phase, success, errors);
}

bool NotaviExporter::ProcessAfterRenderStuff()
{
    // Argument 1 starts the transfer phase; the false result matters to no caller here, which all
    // reach this through single-shot timers.
    if (m_sessionManager)
        m_sessionManager->StartExportTransfer(1);
    return false;
}

void NotaviExporter::InsertLog(sLogDescription description) { m_log.insertLog(description); }

// Ends app.exec() with the restart code, which RunNotaviExporter answers with a new pass.
void NotaviExporter::OnRestartExport() { QCoreApplication::exit(kExporterRestartCode); }

void NotaviExporter::OnRenderFinished(bool success, int errorCode, int exporter)
{
    // The first decision wins: later reports from the watch or from a second exporter change
    // nothing.
    if (m_renderDecided)
        return;
    QStringList errors;
    if (success) {
        // A success report is ignored unless a render was expected, and each report only removes
        // its exporter from the running set. With the submix on the set is {2, 3}: the stereo
        // report leaves {2} and returns, and only the four-track report goes on to the check.
        if (!m_renderExpected)
            return;
        m_exportersRunning.erase(exporter);
        if (!m_exportersRunning.empty())
            return;
        m_renderDecided = true;
        m_renderWatch.stop();
        // The check below may take this back. VerifyRenderedFiles, with rendering set, measures
        // the render files and returns true when one fails, and InstallRenderedFiles runs only
        // when none did. Either failure removes the render files and fails phase 0 and phase 5,
        // which ends the job.
        m_renderSucceeded = true;
        // The exporter's report alone does not prove the files: a render that
        // stopped early reports just the same.
        if ((m_sessionManager && m_sessionManager->VerifyRenderedFiles(m_exportTask, errors, true)) ||
            !InstallRenderedFiles(errors)) {
            m_renderSucceeded = false;
            RemoveRenderFiles();
            OnExportPhaseFinished(0, false, errors);
            OnExportPhaseFinished(5, false, errors);
            return;
        }
        // After a successful install, the transfer starts kTransferDelayMs later.
        OnExportPhaseFinished(0, true, errors);
        QTimer::singleShot(kTransferDelayMs, this, &NotaviExporter::ProcessAfterRenderStuff);
        return;
    }
    m_renderDecided = true;
    m_renderWatch.stop();
    m_renderSucceeded = false;
    // A failure report carries only its error code, shown as a number.
    errors << QString::number(errorCode);
    OnExportPhaseFinished(0, false, errors);
    OnExportPhaseFinished(5, false, errors);
}

void NotaviExporter::FailRender(const QStringList& errors)
{
    // Ignored once the render is decided or the export has ended.
    if (m_renderDecided || m_exportEnded)
        return;
    m_renderDecided = true;
    m_renderWatch.stop();
    m_renderSucceeded = false;
    if (m_guiController) {
        // Whatever still runs stops, and half-written exports go.
        auto parameter = [this](const std::string& address, int index, double value) {
            m_guiController->SendParameterChange(
                sParameterChange(address, kGUIConnection, m_senderName, index, value));
        };
        // The processor's run is cleared first. Then each exporter, four-track before stereo, is
        // stopped and cancelled, both of them even when only stereo ran.
        parameter(kOfflineProcessorAddress, kProcessorRun, 0.0);
        for (int exporter : {kFourTrackExporter, kStereoExporter}) {
            parameter(MakeEffectModuleAddress(exporter, 0), kExporterRunning, 0.0);
            parameter(MakeEffectModuleAddress(exporter, 0), kExporterCancel, 1.0);
        }
    }
    show();
    // Phase 0 is marked started before it fails, since a failure can come before StartRender ever
    // started it.
    if (m_exportDialog)
        m_exportDialog->OnExportPhaseStarted(0);
    OnExportPhaseFinished(0, false, errors);
    OnExportPhaseFinished(5, false, errors);
}

double NotaviExporter::RecordingSeconds(const QString& path)
{
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    track->setDefaults();
    track->path = Utf8(path);
    CVTXSndFileEngine file(track, 48000.0, kEngineBufferFrames);
    // Returns -1 when the file cannot be opened or reports no positive rate. Otherwise it is
    // frames over the file's own rate: 172,800,000 frames at 48000 Hz give 3600 s.
    if (file.Open(1, 0, false) != 0)
        return -1.0;
    const double rate = double(track->sampleRate);
    const double seconds = rate > 0.0 ? double(file.GetFrameCount()) / rate : -1.0;
    file.Close();
    return seconds;
}

bool NotaviExporter::InstallRenderedFiles(QStringList& errors)
{
    std::vector<std::string> installed;
    // Without a session manager the list is empty and nothing is installed, which counts as
    // success.
    if (m_sessionManager)
        installed = m_sessionManager->RenderedExportPaths(m_exportTask);
    auto refuse = [&](const std::string& path) {
        errors << tr("Cannot put the rendered file in place:") + " " + QDir::toNativeSeparators(FromUtf8(path));
        return false;
    };
    // Every file is looked at first, so that a refusal leaves all exports as they were.
    for (const std::string& path : installed) {
        // lstat does not follow links, so a render file that is a symbolic link or any other
        // non-regular file is refused, and so is an export path that is a directory.
        struct stat rendered {}, place {};
        if (::lstat(CVTXExporterSessionManager::RenderPath(path).c_str(), &rendered) != 0 ||
            !S_ISREG(rendered.st_mode) || (::lstat(path.c_str(), &place) == 0 && S_ISDIR(place.st_mode)))
            return refuse(path);
    }
    // One rename each: an export is either the old file or the new one.
    for (const std::string& path : installed)
        if (::rename(CVTXExporterSessionManager::RenderPath(path).c_str(), path.c_str()) != 0)
            return refuse(path);
    return true;
}

void NotaviExporter::RemoveRenderFiles()
{
    // Walks the exports StartRender recorded, not the session's current paths.
    for (const std::string& path : m_renderedExports) {
        const std::string rendered = CVTXExporterSessionManager::RenderPath(path);
        struct stat info {};
        // Only files: whatever else has the name is not the render's.
        if (::lstat(rendered.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(rendered.c_str());
    }
}

void NotaviExporter::StartRenderWatch()
{
    const double seconds = m_exportTask ? CVTXExporterSessionManager::RenderedSeconds(*m_exportTask) : 0.0;
    // A positive m_renderBoundOverrideMs replaces the computed bound.
    m_renderWatch.start(m_renderBoundOverrideMs > 0 ? m_renderBoundOverrideMs : RenderBoundMs(seconds));
}

int NotaviExporter::RenderBoundMs(double renderedSeconds)
{
    const double seconds = std::isfinite(renderedSeconds) ? std::max(renderedSeconds, 0.0) : 0.0;
    // At a pace of 1.0, a 3600 s render gets 60000 + 3,600,000 = 3,660,000 ms; a negative or
    // non-finite length gets the 60000 ms allowance alone.
    const double ms = kRenderAllowanceMs + seconds * 1000.0 / kMinimumRenderPace;
    // Capped at INT_MAX, which a range of more than about 2,147,400 s would exceed.
    return int(std::min(ms, double(std::numeric_limits<int>::max())));
}

void NotaviExporter::WriteLog(const QString& name, const std::string& detail)
{
    // Each entry carries the room and subject set by InitExport or InitBurnOnly; both are empty
    // before either runs.
    sLogDescription entry(name.toUtf8().toStdString(), m_roomName, std::string(), m_logSubject, detail);
    m_log.insertLog(entry);
}

// ------------------------------------------------------------- export mode

bool NotaviExporter::InitExport(boost::shared_ptr<CVTXBancoraExportFileCfg> task)
{
    // Without a task or a controller nothing is set up and the result is false.
    m_exportTask = std::move(task);
    if (!m_exportTask || !m_guiController)
        return false;
    const CVTXBancoraStateCfg& state = m_exportTask->Settings();

    // Only when the controller holds an ASIO config: its rate and buffer are set to the render's
    // before it is sent back as an update.
    if (auto asio = boost::dynamic_pointer_cast<CVTXASIOCfg>(m_guiController->GetConfig(kASIOHostAddress))) {
        if (CVTXAudioPropertiesCfg* properties = asio->properties()) {
            properties->sampleRate = ExportSampleRate(*m_exportTask);
            properties->bufferSize = kEngineBufferFrames;
        }
        m_guiController->SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, m_senderName,
                                                                           kASIOHostAddress, "", CmdUpdate, asio));
    }

    m_roomName = state.roomName;
    m_log.SetRoomName(m_roomName);
    // Without a logs folder, the log keeps the empty folder and level 0 from the constructor.
    if (!state.logsFolderPath.empty())
        m_log.SetLogFolderAndLevel(state.logsFolderPath, int(state.logLevel));
    const QString projectPath = FromUtf8(m_exportTask->projectPath);
    m_logSubject = Utf8(QDir::toNativeSeparators(projectPath));

    if (auto app = boost::dynamic_pointer_cast<CVTXStateCfg>(m_guiController->GetConfig(kApplicationStateAddress))) {
        std::string text;
        // The task's settings are serialised into the application state config, so the engine side
        // works with the same settings as the task.
        m_exportTask->Settings().getDictionary()->SaveToString(text);
        app->state.assign(text.begin(), text.end());
        m_guiController->SendMessage(boost::make_shared<CVTXConfigMessage>(
            kGUIConnection, m_senderName, kApplicationStateAddress, "", CmdUpdate, app));
    }

    m_sessionManager = std::make_unique<CVTXExporterSessionManager>(m_guiController);
    m_sessionManager->SetWorkingFolder(QStringLiteral("SessionManager"));
    WriteLog(tr("Offline Exporter Started"));

    // Queued, so phase reports from the session manager are handled in the event loop after the
    // call that raised them.
    connect(m_sessionManager.get(), &CVTXBancoraSessionManager::ExportPhaseStarted, this,
            &NotaviExporter::OnExportPhaseStarted, Qt::QueuedConnection);
    connect(m_sessionManager.get(), &CVTXBancoraSessionManager::ExportPhaseFinished, this,
            &NotaviExporter::OnExportPhaseFinished, Qt::QueuedConnection);

    // A session counts as opened only when the path names a main file, opening returns 0 and the
    // opened main file resolves to the same canonical path; otherwise it is closed again.
    bool opened = NamesASessionMainFile(projectPath) && m_sessionManager->OpenSessionFile(projectPath) == 0;
    if (opened && QFileInfo(m_sessionManager->GetSessionMainFilePath()).canonicalFilePath() !=
                      QFileInfo(projectPath).canonicalFilePath()) {
        m_sessionManager->CloseSession();
        opened = false;
    }
    // Marker and report go into this folder only.
    m_sessionFolder = opened ? QFileInfo(m_sessionManager->GetSessionMainFilePath()).absolutePath() : QString();
    // Opening started the driver; the offline processor runs the program only
    // while no driver does.
    m_sessionManager->StopAudioDriver();
    const QString sessionName =
        opened ? m_sessionManager->GetSessionName() : QFileInfo(projectPath).completeBaseName();
    m_exportDialog->SetSessionName(sessionName);
    if (opened)
        m_exportDialog->SetExportedFileName(m_sessionManager->GetExportFolderPath());

    // When not forced, `rendered` goes in set and comes out set when the exports already pass.
    // When forced, it goes in clear and stays clear, so the render phase stays in the plan.
    const bool forced = bool(m_exportTask->forceRender == true);
    bool rendered = !forced;
    QStringList failures;  // what the check found is not shown anywhere
    m_phaseNames = m_sessionManager->GetExportPhases(m_exportTask, rendered, failures);
    // A session that did not open, or an empty plan, still gets phase 0, so the failures below
    // have a render phase to report on.
    if (!opened || m_phaseNames.empty())
        m_phaseNames[0] = QCoreApplication::translate("CVTXBancoraSessionManager", "Audio Rendering");
    // The render is skipped only for an opened, unforced session whose plan left out phase 0.
    m_renderSkipped = opened && rendered && !forced && !m_phaseNames.count(0);
    std::map<int, std::string> names;
    for (const auto& entry : m_phaseNames)
        names[entry.first] = Utf8(entry.second);
    m_exportDialog->SetExportPhases(names);
    m_exportDialog->show();
    m_ui->startupWidget->hide();
    adjustSize();
    setFixedSize(size());

    // A session that cannot be opened or has nothing to render ends the
    // export as failed, so that the main program learns of it.
    auto fail = [this](const QString& reason) {
        FailRender({reason});
        return false;
    };
    if (!opened)
        return fail(tr("Could not open the session:") + " " + QDir::toNativeSeparators(projectPath));

    if (m_renderSkipped) {
        m_exportDialog->SetRenderSkipped();
        // With the render skipped, the transfer starts after kTransferDelayMs and the render watch
        // is never armed.
        QTimer::singleShot(kTransferDelayMs, this, &NotaviExporter::ProcessAfterRenderStuff);
        show();
        return true;
    }
    if (!SendOfflineProcessorConfig())
        return fail(tr("The session has no audio file:") + " " + QDir::toNativeSeparators(projectPath));
    // A render of a recording nobody can read, or without the plug-in that
    // writes the files, would never report back.
    const QString audioFile = m_sessionManager->GetSessionAudioFilePath();
    if (!IsReadableAudioFile(audioFile))
        return fail(tr("Cannot read the session's recording:") + " " + QDir::toNativeSeparators(audioFile));
    // A recording that is not the one the task describes (grown, replaced)
    // would only give exports the check after the render refuses.
    const double recorded = RecordingSeconds(audioFile);
    const double described = m_exportTask->trackLength;
    // Written as a negated comparison so that a NaN on either side fails too. With a task of
    // 3605.9 s a 3600 s recording passes; with 3606 s it fails.
    if (!(std::fabs(recorded - described) < CVTXExporterSessionManager::kDurationToleranceSeconds))
        return fail(tr("The session's recording lasts %1 s, the task describes %2 s:")
                        .arg(recorded, 0, 'f', 3)
                        .arg(described, 0, 'f', 3) +
                    " " + QDir::toNativeSeparators(audioFile));
    // A negative start counts as 0, and a start at or after the recording's end fails.
    const double start = std::max(double(m_exportTask->exportStartPos), 0.0);
    if (!(start < recorded))
        return fail(tr("The export starts at %1 s, at or past the recording's end at %2 s.")
                        .arg(start, 0, 'f', 3)
                        .arg(recorded, 0, 'f', 3));
    // The four-track exporter must be loaded only when the submix is on.
    if (!IsExporterLoaded(m_guiController, kStereoExporter) || (state.export4TSubmix == true && !IsExporterLoaded(m_guiController, kFourTrackExporter)))
        return fail(tr("Cannot load the exporter plug-in."));
    // The watch starts before the start delay, so the delay counts against the allowance.
    StartRenderWatch();
    QTimer::singleShot(m_renderStartDelayMs, this, &NotaviExporter::StartIt);
    return true;
}

bool NotaviExporter::SendOfflineProcessorConfig()
{
    if (!m_sessionManager || !m_guiController)
        return false;
    auto job = boost::make_shared<CVTXOfflineProcessorCfg>();
    job->sourceFilePath = Utf8(m_sessionManager->GetSessionAudioFilePath());
    // An empty audio path sends nothing and reports false.
    if (job->sourceFilePath.empty())
        return false;
    m_guiController->SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, m_senderName,
                                                                       kOfflineProcessorAddress, "", CmdUpdate, job));
    // Parameter 6 set to 1 prepares the processor's buffers ahead of StartRender, which sends the
    // source config again.
    m_guiController->SendParameterChange(
        sParameterChange(kOfflineProcessorAddress, kGUIConnection, m_senderName, kProcessorPrepareBuffers, 1.0));
    return true;
}

void NotaviExporter::StartIt()
{
    // The render is started before the window is shown.
    StartRender();
    show();
}

void NotaviExporter::StartRender()
{
    // Returning here leaves the already armed watch to fail the render.
    if (!m_sessionManager || !m_guiController || !m_exportTask)
        return;
    const std::string trackPlayer = MakeEffectModuleAddress(1, 0);
    const std::string fourTrack = MakeEffectModuleAddress(2, 0);
    const std::string stereo = MakeEffectModuleAddress(3, 0);
    const std::string recorder = MakeEffectModuleAddress(0, 1);
    auto parameter = [this](const std::string& address, int index, double value) {
        m_guiController->SendParameterChange(sParameterChange(address, kGUIConnection, m_senderName, index, value));
    };

    const auto state = GetBancoraStateCfg(m_guiController);
    // The exporters write beside the exports; the exports are replaced only
    // once the new files have passed the check.
    m_renderedExports.clear();
    if (state) {
        // Both exporters are configured whatever the submix setting. Each output path is recorded
        // in m_renderedExports and swapped for its render path before the whole config goes out,
        // so the plug-ins never write over an export.
        for (const auto& [kind, address] : {std::make_pair(2, fourTrack), std::make_pair(3, stereo)}) {
            std::vector<char> unused;
            const auto cfg = m_sessionManager->CreateExporterCfg(kind, unused, false);
            for (std::string& path : cfg->outputFilePaths) {
                m_renderedExports.push_back(path);
                path = CVTXExporterSessionManager::RenderPath(path);
            }
            SendToPlugIn(m_guiController, m_senderName, address, kWholeConfigAddress, CVTXSerializablePtr(cfg),
                         CmdUpdate);
        }
    }
    // Removes render files left by an earlier run before the exporters write new ones.
    RemoveRenderFiles();

    auto job = boost::make_shared<CVTXOfflineProcessorCfg>();
    job->sourceFilePath = Utf8(m_sessionManager->GetSessionAudioFilePath());
    // With no audio path the exporters are configured but nothing runs, and the watch ends it.
    if (job->sourceFilePath.empty())
        return;
    m_guiController->SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, m_senderName,
                                                                       kOfflineProcessorAddress, "", CmdUpdate, job));

    const CVTXBancoraExportFileCfg& task = *m_exportTask;
    // An end outside the recording, or not after the start, renders to the
    // recording's end; the player stops at its end only otherwise.
    const bool ranged = task.trackLength > task.exportEndPos && task.exportEndPos > std::max(double(task.exportStartPos), 0.0);
    // With length 3600, start 60 and end 1800, the end goes out as Normalized(1800); with end 0 or
    // 4000 it goes out as 0.
    const double endValue = ranged ? Normalized(task.exportEndPos) : 0.0;
    // Gives the dialog the fraction of the recording this run covers; see ProgressDivisor.
    m_exportDialog->SetProgressDivisor(ProgressDivisor(task.exportStartPos, task.exportEndPos, task.trackLength));
    // Parameter 2 of the track player takes the normalised start.
    parameter(trackPlayer, 2, Normalized(task.exportStartPos));

    auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
    marker->name = "1";
    marker->time = endValue;
    // The end travels as a marker named "1" in the player's offline render message.
    SendToPlugIn(m_guiController, m_senderName, trackPlayer, "OFFLINE_RENDER_MSG", marker, CmdUpdate);

    // The running set names exactly the exporters switched on below, so OnRenderFinished waits for
    // each of them.
    if (state && state->export4TSubmix == true)
        SetRunningExporters({kFourTrackExporter, kStereoExporter});
    else
        SetRunningExporters({kStereoExporter});

    parameter(recorder, 0, 0.0);
    // The player plays the recording through the program: a stopped player
    // would end the render at its first block.
    parameter(trackPlayer, 0, 1.0);
    parameter(stereo, 0, 1.0);
    if (state && state->export4TSubmix == true)
        parameter(fourTrack, 0, 1.0);
    // The engine ends the run at the asked end itself; the player's stop reaches
    // it only through this side, blocks later.
    parameter(kOfflineProcessorAddress, kProcessorRenderFrom, std::max(task.exportStartPos, 0.0));
    // An unranged run sends 0, which the processor takes as the recording's end.
    parameter(kOfflineProcessorAddress, kProcessorRenderTo, ranged ? task.exportEndPos : 0.0);
    // Run is set last, after every setting it depends on has been sent.
    parameter(kOfflineProcessorAddress, kProcessorRun, 1.0);
    m_exportDialog->OnExportPhaseStarted(0);
}

double NotaviExporter::ExportSampleRate(const CVTXBancoraExportFileCfg& task)
{
    // Any non-zero exportSampleRate means 48000 Hz, and 0 means 44100 Hz.
    return task.Settings().exportSampleRate != 0 ? 48000.0 : 44100.0;
}

double NotaviExporter::ProgressDivisor(double start, double end, double length)
{
    start = std::max(start, 0.0);
    // An end outside the recording, an empty range, a non-positive length or any NaN gives 1.
    // Start 60, end 1800 and length 3600 give 1740 / 3600 ≈ 0.483; the lower clamp keeps the
    // result above 0.
    if (!(length > end) || !(end > start) || !(length > 0.0))
        return 1.0;
    return std::clamp((end - start) / length, std::numeric_limits<double>::min(), 1.0);
}

QString NotaviExporter::ResultMarkerPath(const QString& projectPath)
{
    const QFileInfo file(projectPath);
    // "/s/A1/A1.ses" gives "/s/A1/A1.exportResult" in native separators.
    return QDir::toNativeSeparators(file.path() + "/" + file.completeBaseName() + ".exportResult");
}

void NotaviExporter::OnExportProcessFinished(bool success)
{
    // Runs once per window; later calls, and calls before Connect has made the dialog, do nothing.
    if (m_exportEnded || !m_exportDialog)
        return;
    m_exportEnded = true;
    m_failedEnd = !success;
    m_renderWatch.stop();
    const QString name = success ? tr("Offline Export Finished") : tr("Offline Export Failed");
    WriteLog(name, m_exportDialog->BuildPhasesLogText());

    // A task whose session could not be opened names no folder of ours:
    // nothing is written beside its path.
    if (m_exportTask && !m_sessionFolder.isEmpty()) {
        // The session scan shows "Log Name"; the transfer and burn summary goes beside it.
        CVTXLogDescription marker(0);
        marker.logName = Utf8(name);
        marker.level1Text = m_exportDialog->BuildTransferBurnSummary();
        marker.internalAppLog = false;
        // The marker goes into the opened session's folder and is named after the task's project
        // file; the report follows into the same folder.
        const QString markerName = QFileInfo(FromUtf8(m_exportTask->projectPath)).completeBaseName() + ".exportResult";
        marker.getDictionary()->SaveToFile(Utf8(QDir::toNativeSeparators(m_sessionFolder + "/" + markerName)));
        WriteExportReport();
    }

    // This comes after the marker and the report, since WriteExportReport still asks the session
    // manager for the session's name.
    m_idleTimer.stop();
    if (m_sessionManager) {
        m_sessionManager->CloseSession();
        m_sessionManager.reset();
    }
    // The exporters have closed their files with the program.
    RemoveRenderFiles();
    // A failure in a non-interactive run closes the window after a second; otherwise the window
    // stays for the user.
    if (!success && IsNonInteractive())
        QTimer::singleShot(kAutoCloseDelayMs, this, &QWidget::close);
}

bool NotaviExporter::WriteExportReport()
{
    if (!m_exportTask || !m_exportDialog || m_sessionFolder.isEmpty())
        return false;
    const QString projectPath = FromUtf8(m_exportTask->projectPath);
    // The open session's name, or the project file's base name when there is none.
    QString sessionName = m_sessionManager ? m_sessionManager->GetSessionName() : QString();
    if (sessionName.isEmpty())
        sessionName = QFileInfo(projectPath).completeBaseName();
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Shadows tr, so these labels are looked up in the "QApplication" translation context.
    auto tr = [](const char* text) { return QCoreApplication::translate("QApplication", text); };

    const QString tableStart = R"(<table border="1" cellpadding="2" cellspacing="2" width="50%">)";
    const QString firstLabel = R"(<tr><td bgcolor ="#cccccc">)";
    const QString otherLabel = R"(<tr><td bgcolor="#cccccc">)";
    const QString tableEnd = "</table></p><br>";
    QString info = "<h3>" + tr("Session info") + "</h3><p>" + tableStart;
    info += firstLabel + tr("Name") + "</td><td>" + sessionName.toHtmlEscaped() + "</td></tr>";
    info += otherLabel + tr("Export time") + "</td><td>" + time + "</td></tr>";
    info += otherLabel + tr("Exported by") + "</td><td>" + ExportingUser().toHtmlEscaped() + "</td></tr>";
    info += tableEnd + "<br>";

    QString phases = "<h3>" + tr("Export phases info") + "</h3><p>" + tableStart;
    phases += firstLabel + tr("Export phase") + R"(</td><td bgcolor ="#cccccc">)" + tr("Result") + "</td></tr>";
    for (const auto& entry : m_exportDialog->GetPhases()) {
        const ExportPhaseState& phase = entry.second;
        // A phase shows OK only when it finished and succeeded. Otherwise it shows its escaped
        // errors, one per line, in red, so an unfinished phase without errors gets an empty red
        // cell.
        const bool ok = phase.finished && phase.success;
        const QString colour = ok ? R"(<font color="black">)" : R"(<font color="red">)";
        QString result = ok ? QStringLiteral("OK") : QString();
        for (int i = 0; !ok && i < phase.errors.size(); ++i)
            result += phase.errors[i].toHtmlEscaped() + "\n";
        phases += "<tr><td>" + colour + FromUtf8(phase.name).toHtmlEscaped() + "</font></td><td>" + colour + result +
                  "</font></td></tr>";
    }
    phases += tableEnd;

    // The HTML passes through a QTextDocument, so the file holds the document's own output for it
    // rather than these strings.
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertHtml(info);
    cursor.insertHtml(phases);
    // Export.html is replaced on every run; the result is whether the written bytes were flushed.
    QFile file(m_sessionFolder + "/Export.html");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(document.toHtml("UTF-8").toUtf8());
    return file.flush();
}

// ---------------------------------------------------------- burn-only mode

QString NotaviExporter::BurnFolderPrefix() { return QStringLiteral("NotaviKALX-burn-"); }

void NotaviExporter::InitBurnOnly(boost::shared_ptr<CVTXBancoraBrunProcessFileCfg> job)
{
    m_burnJob = std::move(job);
    // Without a job the window stays as built and nothing runs.
    if (!m_burnJob)
        return;
    // Queued, because BurnProcess emits these from a worker thread and the handlers must run on
    // the window's thread.
    connect(this, &NotaviExporter::BurntPhaseStarted, this, &NotaviExporter::OnBurnPhaseStarted,
            Qt::QueuedConnection);
    connect(this, &NotaviExporter::BurnPhaseFinished, this, &NotaviExporter::OnBurnPhaseFinished,
            Qt::QueuedConnection);
    connect(m_ui->pushButtonShowErrors, &QPushButton::clicked, this, &NotaviExporter::ShowBurningErrorDlg);

    m_phaseNames[kIsoPhase] = tr("Creating ISO File");
    m_phaseNames[kBurnPhase] = tr("Burning Execution");
    // Each named phase gets an empty state unless it already has one.
    for (const auto& entry : m_phaseNames) {
        if (m_burnPhases.count(entry.first))
            continue;
        ExportPhaseState state;
        state.name = Utf8(entry.second);
        m_burnPhases[entry.first] = state;
    }
    UpdateBurnPhasesView();

    const QString sessionName = FromUtf8(m_burnJob->sessionName);
    m_ui->label_Name->setText(sessionName);
    m_logSubject = m_burnJob->sessionName;
    m_ui->pushButtonShowErrors->hide();
    m_ui->pushButtonClose->setText(tr("Cancel"));
    adjustSize();
    setFixedSize(size());

    m_roomName = m_burnJob->logRoom;
    m_log.SetRoomName(m_roomName);
    if (!m_burnJob->logFolder.empty())
        m_log.SetLogFolderAndLevel(m_burnJob->logFolder, int(m_burnJob->logLevel));
    WriteLog(tr("Burning Process Started"));
    // The burn starts 100 ms later, from the event loop.
    QTimer::singleShot(kBurnStartDelayMs, this, &NotaviExporter::StartBurnProcess);
}

void NotaviExporter::StartBurnProcess()
{
    // StopDiscTools(false) runs before each burn; closeEvent calls it with true to stop a burn
    // that is running.
    StopDiscTools(false);
    // Set before the worker starts, so any close from here on waits for it.
    m_burnRunning = true;
    QtConcurrent::run([this] {
        BurnProcess(this);
        // The window may go only now: the worker used it to the end.
        m_burnRunning = false;
        // The close is queued back to the window's thread and happens only if one was asked for
        // while the worker ran.
        QMetaObject::invokeMethod(this, [this] {
            if (m_closeAfterBurn)
                close();
        }, Qt::QueuedConnection);
    });
}

bool NotaviExporter::BurnProcess(NotaviExporter* window)
{
    // Runs on the worker thread and reaches the window only through signals, which the queued
    // connections carry back to its thread.
    emit window->BurntPhaseStarted(kIsoPhase);
    // A folder of this run's own, which nobody else can read or fill: the
    // image of a hearing is neither shown nor swapped before it is burnt.
    const QString pattern = QDir(QDir::tempPath()).absolutePath() + "/" + BurnFolderPrefix() + "XXXXXX";
    QByteArray folderBytes = QFile::encodeName(pattern);
    // mkdtemp fills in the X's and creates the folder with mode 0700. If the temp folder is
    // missing or creation fails, both the ISO phase and the job's end fail.
    if (!QDir(QDir::tempPath()).exists() || !mkdtemp(folderBytes.data())) {
        const QString failedFolder = tr("Could not create target temp folder:") + " " + pattern;
        emit window->BurnPhaseFinished(kIsoPhase, false, {failedFolder});
        emit window->BurnPhaseFinished(kExportProcessEndId, false, {failedFolder});
        return false;
    }
    const QString folder = QFile::decodeName(folderBytes);
    struct RemoveFolder {
        QString path;
        // The guard removes the folder, with the image, on every return once the folder exists.
        ~RemoveFolder() { QDir(path).removeRecursively(); }
    } removeFolder{folder};

    const CVTXBancoraBrunProcessFileCfg& job = *window->m_burnJob;
    QStringList files;
    for (const std::string& file : job.filesToBurn)
        files << FromUtf8(file);
    // The name comes from outside: one safe component, so the image stays in the burn folder.
    std::string name = SanitizePathComponent(job.sessionName);
    // A name that sanitises to nothing becomes "session".
    if (name.empty())
        name = "session";
    const QString image = folder + QDir::separator() + FromUtf8(name) + "-burniso.iso";
    QStringList errors;
    bool built = CreateIsoImage(files, image, FromUtf8(job.sessionName), errors);
    // The image is made readable by its owner only; a failed chmod fails the phase as if the image
    // had not been built.
    if (built && ::chmod(QFile::encodeName(image).constData(), 0600) != 0) {
        errors << tr("Could not create ISO file in temp folder!");
        built = false;
    }
    emit window->BurnPhaseFinished(kIsoPhase, built, errors);
    // A failed image also fails the burn phase, and the job ends with one more line saying so.
    if (!built) {
        emit window->BurnPhaseFinished(kBurnPhase, false, errors);
        errors << tr("Could not create ISO file in temp folder!");
        emit window->BurnPhaseFinished(kExportProcessEndId, false, errors);
        return false;
    }

    emit window->BurntPhaseStarted(kBurnPhase);
    QStringList burnErrors;
    const bool burnt = BurnIsoImage(image, FromUtf8(job.driveLetter), burnErrors);
    emit window->BurnPhaseFinished(kBurnPhase, burnt, burnErrors);
    emit window->BurnPhaseFinished(kExportProcessEndId, burnt, burnErrors);
    // Returns true once burning was tried; whether it worked travels only in the signals.
    return true;
}

void NotaviExporter::OnBurnPhaseStarted(int phase)
{
    auto it = m_burnPhases.find(phase);
    // A phase this window did not name is ignored.
    if (it == m_burnPhases.end())
        return;
    it->second.started = true;
    UpdateBurnPhasesView();
}

void NotaviExporter::OnBurnPhaseFinished(int phase, bool success, QStringList errors)
{
    auto it = m_burnPhases.find(phase);
    if (it != m_burnPhases.end()) {
        it->second.finished = true;
        it->second.success = success;
        it->second.errors = errors;
        UpdateBurnPhasesView();
    }
    // Only the job's end, kExportProcessEndId, goes on to change the button, the log and the
    // close.
    if (phase != kExportProcessEndId)
        return;
    m_ui->pushButtonClose->setText(tr("Close"));
    m_failedEnd = !success;
    if (!success) {
        std::string text;
        for (const QString& error : errors)
            text += Utf8(error) + "\n";
        // The errors button appears only when there is text to show.
        if (!text.empty()) {
            m_burnErrorText = text;
            m_ui->pushButtonShowErrors->show();
        }
        WriteLog(tr("Burning Failed"), m_burnErrorText);
    } else {
        WriteLog(tr("Burning Succeeded"));
    }
    // A success closes the window only with auto-close checked, and a failure only in
    // non-interactive runs.
    if ((success && m_ui->checkBox_autoclose->isChecked()) || (!success && IsNonInteractive()))
        QTimer::singleShot(kAutoCloseDelayMs, this, &QWidget::close);
}

void NotaviExporter::UpdateBurnPhasesView()
{
    // Nothing is drawn before phases exist.
    if (m_phaseNames.empty() || m_burnPhases.empty())
        return;
    m_ui->textEditPhases->setHtml(FromUtf8(CVTXBancoraExportDlg::PhasesHtml(m_burnPhases)));
}

void NotaviExporter::ShowBurningErrorDlg()
{
    ShowModalBox(this, QMessageBox::Information, QStringLiteral("Notavi Exporter"), FromUtf8(m_burnErrorText),
                 QMessageBox::Ok);
}

void NotaviExporter::closeEvent(QCloseEvent* event)
{
    // The worker uses this window until it returns: stop its tool and close afterwards.
    if (m_burnRunning) {
        // The worker's queued callback calls close again once it returns, and with m_burnRunning
        // then false the close goes through.
        m_closeAfterBurn = true;
        StopDiscTools(true);
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
