// Session commands.

#include "VTXBancoraMainWnd.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSettings>

#include <boost/make_shared.hpp>

#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraNewSessionDlg.h"
#include "VTXBancoraOpenSessionDlg2.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStartDlg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXBeeyTranscriptionTextWindow.h"
#include "VTXCourtCfg.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXLauncher.h"
#include "VTXLogMachine.h"
#include "VTXMessageBox.h"
#include "VTXPluginParameter.h"
#include "VTXPrefsDlg.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

// Looks texts up in the main window's translation context, so the strings of these free helpers
// share that class's translations.
QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

// Shows a modal information box titled with the owner's window title. It sits over the active
// window when there is one, so it appears above an open dialog rather than behind it.
void InformationBox(QWidget* owner, const QString& text, QMessageBox::StandardButtons buttons, int* answer = nullptr)
{
    const int result = ShowModalBox(QApplication::activeWindow() ? QApplication::activeWindow() : owner,
                                    QMessageBox::Information, owner->windowTitle(), text, buttons);
    // With no answer pointer the pressed button is simply dropped, as the plain notices further
    // down do.
    if (answer)
        *answer = result;
}

}  // namespace

// ------------------------------------------------------------------ helpers

boost::shared_ptr<CVTXHostController> CVTXBancoraMainWnd::Host()
{
    // Null when there is no controller or when it is not a CVTXHostController; the callers here
    // pass the result on without checking it themselves.
    return boost::dynamic_pointer_cast<CVTXHostController>(GetController());
}

// Log lines of the window's own actions carry the translated event name, the room name and up to
// two detail texts. Kind 0 sets them apart from the engine and error messages, which this code
// logs with kind -1.
void CVTXBancoraMainWnd::WriteLog(const char* name, const std::string& level1, const std::string& level2)
{
    sLogDescription entry(Tr(name).toStdString(), m_roomName, std::string(), level1, level2);
    entry.kind = 0;
    m_logMachine->insertLog(entry);
}

// Only an exact match with the normalized form of 2.0 (range 0.0 to 2.0) counts as running; any
// other state read from the module is taken as not running.
bool CVTXBancoraMainWnd::IsModuleRunning(const std::string& address)
{
    return ReadModuleState(address) == ValueToNormalized(2.0, 3, 0.0, 2.0);
}

// The seconds come from the transport's recorded-time signal (connected at start), so without a
// transport there is no value to trust and 0.0 is returned.
double CVTXBancoraMainWnd::RecordedSeconds() const { return m_transport ? m_recordedSeconds : 0.0; }

// Drops one character at a time and appends "..." until the text's pixel width is below the
// field's width. For example, a 140 px name in a 100 px field loses characters from its end until
// "copy..." measures under 100 px. Without a transport or field the name comes back unchanged.
QString CVTXBancoraMainWnd::ElideSessionName(const QString& name)
{
    QLineEdit* field = m_transport ? m_transport->GetSessionNameField() : nullptr;
    if (!field)
        return name;
    const QFontMetrics metrics(field->font());
    QString copy = name;
    QString result = name;
    // An empty copy leaves nothing to remove, so the loop ends there.
    while (!copy.isEmpty() && metrics.boundingRect(result).width() >= field->width()) {
        copy.chop(1);
        result = copy + QStringLiteral("...");
    }
    return result;
}

// The field shows the elided text while the tooltip keeps the whole name, so a long name can still
// be read in full.
void CVTXBancoraMainWnd::ShowSessionName(const QString& name)
{
    if (QLineEdit* field = m_transport ? m_transport->GetSessionNameField() : nullptr) {
        field->setText(ElideSessionName(name));
        field->setToolTip(name);
    }
}

// The tooltip falls back to the field's label once no session name is shown.
void CVTXBancoraMainWnd::ClearSessionName()
{
    if (QLineEdit* field = m_transport ? m_transport->GetSessionNameField() : nullptr) {
        field->setText(QString());
        field->setToolTip(Tr("Session Name"));
    }
}

namespace {

// Creating or opening a session stops the driver, loads the session's program
// and starts the driver again. Until the stream of that start is confirmed a
// press of record can be lost on its way to the session's recorder: the
// window shows the check and offers no recording meanwhile.
void AwaitStreamOfNewSession(const boost::shared_ptr<CVTXApplicationCfg>& app, CVTXPrefsDlg* prefs,
                             CVTXBancoraTransportControlWdg* transport, const std::function<void()>& checking)
{
    // Only the JackRouter driver needs the wait; every record on the way to the driver name is
    // checked first because any of them may be absent.
    const bool jack = app && app->preferences && app->Preferences().asioHost &&
                      app->Preferences().ASIOHost().currentDriverName == "JackRouter";
    if (!jack || !transport || !prefs || !prefs->audioPage)
        return;
    // The audio page is told to expect the restart before the caller's checking style is shown and
    // the recording controls are disabled.
    prefs->audioPage->ExpectDriverRestart();
    checking();
    transport->onEnableRecordingControls(false, true);
}

}  // namespace

// Each input strip takes the mode and then re-reads its values from the engine. Save, Save As and
// Export follow the mode, while inserting markers stays enabled even in a read-only session.
void CVTXBancoraMainWnd::SetSessionReadOnly(bool readOnly)
{
    for (auto& entry : m_inputStrips)
        if (entry.second) {
            entry.second->SetReadOnlySession(readOnly);
            entry.second->UpdateFromEngine();
        }
    if (m_masterStrip)
        m_masterStrip->SetReadOnlySession(readOnly);
    m_ui->actionSave->setEnabled(!readOnly);
    m_ui->actionSaveAs->setEnabled(!readOnly);
    m_ui->actionExport->setEnabled(!readOnly);
    m_ui->actionInsert_marker->setEnabled(true);
    if (m_markers)
        m_markers->SetReadOnlyMode(readOnly, m_markerEditing);
    // Recording is offered only when the session can be written.
    SetRecorderMode(!readOnly);
    // A recording after a read-only session shows the red recording time again.
    if (m_miniWindow)
        m_miniWindow->SetPlayMode(readOnly);
}

// True means the command was queued and the caller must return at once. Each public command passes
// itself with its own arguments, so it runs again from the top once the manager is idle.
bool CVTXBancoraMainWnd::DeferWhileSessionWaits(std::function<void()> command)
{
    if (!m_sessionManager || !m_sessionManager->IsBusy())
        return false;
    m_sessionManager->RunWhenIdle(std::move(command));
    return true;
}

// Unlike the busy check above, this applies only while a close waits for the exporters; `then`
// then runs after that close instead of now.
bool CVTXBancoraMainWnd::AfterRunningClose(std::function<void()> then)
{
    if (!m_sessionManager || !m_sessionManager->IsWaiting())
        return false;
    m_sessionManager->ContinueAfterWait(std::move(then));
    return true;
}

// Creating and opening close the open session first; false when it stays open
// (the clerk refused a question), there is no manager, or the close waits for
// the exporters: then `retry` runs when it has ended.
bool CVTXBancoraMainWnd::CloseForNextSession(std::function<void()> retry)
{
    // The close can stop at a question the clerk refuses, which leaves the session open.
    if (m_sessionOpen)
        OnCloseSessionAction();
    // A close that waits for the exporters takes over the retry, so the caller must not go on now.
    if (AfterRunningClose(std::move(retry)))
        return false;
    // For example, if the clerk answers No to the recording question, m_sessionOpen stays true,
    // false is returned and the caller gives up without any retry.
    return !m_sessionOpen && m_sessionManager;
}

// ------------------------------------------------------------------ create

void CVTXBancoraMainWnd::ShowNewSessionDialog()
{
    // No new session while offline processing runs.
    if (m_offlineProcessing)
        return;
    CVTXBancoraNewSessionDlg dialog(Host(), m_prefsDlg ? m_prefsDlg->MasterRecord() : nullptr, this);
    // Creation runs from the dialog's signal, while the dialog's exec is still on the stack.
    connect(&dialog, &CVTXBancoraNewSessionDlg::SessionNameSelectedNew, this,
            &CVTXBancoraMainWnd::NewSessionWithCfg);
    ExecDialog(dialog);
}

void CVTXBancoraMainWnd::NewSessionWithCfg(CVTXSessionPropertiesCfg properties)
{
    // The properties are captured by value, so a deferred or retried run creates the same session.
    auto again = [this, properties] { NewSessionWithCfg(properties); };
    if (DeferWhileSessionWaits(again) || !CloseForNextSession(again))
        return;
    // The manager's error count before the attempt tells afterwards whether the manager already
    // told the clerk about the failure.
    const int reported = m_sessionManager->ReportedErrorCount();
    if (m_sessionManager->CreateSession(properties) != 0) {
        const std::string text = "Cannot create session: " + properties.sessionName;
        // The manager has told the clerk why already: one box is enough.
        if (m_sessionManager->ReportedErrorCount() == reported) {
            ReportError(text);
        } else {
            // The failure is still logged, with kind -1 like the engine's messages, but without a
            // second box.
            sLogDescription entry("OnErrorMessage", std::string(), std::string(), text);
            entry.kind = -1;
            m_logMachine->insertLog(entry);
        }
        emit SessionOpened(false);
        return;
    }
    emit SessionOpened(true);
    // Runs only after SessionOpened(true), so the recording controls are disabled after any
    // reaction to that signal.
    AwaitStreamOfNewSession(m_appConfig, m_prefsDlg.get(), m_transport.get(), [this] { setStreamButtonStartupStyle(); });
    const QString name = QString::fromStdString(properties.sessionName);
    ShowSessionName(name);

    const CVTXSessionMacrosSetupCfg& macros = properties.MacrosSetup();
    std::string description;
    // With both macros on, the description becomes "Disable unused mikes. Multitrack recordings";
    // with only the second one it has no leading space.
    if (bool(macros.dumEnabled && macros.dumValue))
        description = "Disable unused mikes.";
    if (bool(macros.etrEnabled && macros.etrValue))
        description += std::string(description.empty() ? "" : " ") + "Multitrack recordings";
    WriteLog("New Session Created", properties.sessionName, description);

    // These flags must be set before SaveSession, which saves only an open session that is not
    // read-only.
    m_sessionOpen = true;
    m_readOnlySession = false;
    SetSessionReadOnly(false);
    m_sessionManager->SetMainOutputRouting(m_isJack);
    SaveSession();
    if (m_prefsDlg && m_prefsDlg->networkPage) {
        m_prefsDlg->networkPage->SetMacrosAfterSessionCreationOrOpen(false);
        // The URL opens 100 ms later from the event loop, not inside creation.
        if (m_autoMicTest)
            QTimer::singleShot(100, m_prefsDlg->networkPage, &CVTXHWNetworkPrefsDlg::OpenKALXurl);
    }
}

// -------------------------------------------------------------------- open

void CVTXBancoraMainWnd::ShowOpenSessionDialog()
{
    if (m_offlineProcessing || !m_sessionManager)
        return;
    const auto state = GetBancoraStateCfg(Host());
    // Without a state record the dialog gets a days filter of 0.
    const int days = state ? static_cast<int>(state->openSessionDlgDaysFilter) : 0;
    // The dialog keeps the manager by a standard pointer; the window's own keeps it alive.
    std::shared_ptr<CVTXBancoraSessionManager> manager(m_sessionManager.get(),
                                                       [keep = m_sessionManager](CVTXBancoraSessionManager*) {});
    // Each dialog choice is routed to a window slot and runs from within the dialog's exec.
    // qOverload picks the two-argument OpenSession (name and folder).
    CVTXBancoraOpenSessionDlg2 dialog(Host(), manager, this, m_recorderFeatures, days);
    connect(&dialog, &CVTXBancoraOpenSessionDlg2::SessionNameSelected, this,
            &CVTXBancoraMainWnd::OpenSessionFromOpenDlg2);
    connect(&dialog, &CVTXBancoraOpenSessionDlg2::SessionExpMMNameSelected, this,
            &CVTXBancoraMainWnd::OpenExportSession);
    connect(&dialog, &CVTXBancoraOpenSessionDlg2::OpenFromOtherLocationReq, this,
            qOverload<QString, QString>(&CVTXBancoraMainWnd::OpenSession));
    connect(&dialog, &CVTXBancoraOpenSessionDlg2::ShowGeneralOpenImportDialog, this,
            &CVTXBancoraMainWnd::ShowOpenImportDialog);
    connect(&dialog, &CVTXBancoraOpenSessionDlg2::SendLogStrings, this, &CVTXBancoraMainWnd::InsertLogByStrings);
    ExecDialog(dialog);
}

// An absolute path must name an existing file. The session name is the file name without its
// extensions, and the folder is the parent of the file's directory. For example,
// /srv/rec/Case7/Case7.cfg opens "Case7" in /srv/rec; at the root cdUp fails and the folder is
// empty. Any other text is taken as a session name in the default folder.
void CVTXBancoraMainWnd::OpenSessionFromOpenDlg2(QString text)
{
    const QFileInfo file(text);
    if (file.isAbsolute()) {
        if (!file.isFile())
            return;
        QDir parent = file.absoluteDir();
        const QString folder = parent.cdUp() ? parent.absolutePath() : QString();
        OpenSession(file.completeBaseName(), folder);
        return;
    }
    OpenSession(text, QString());
}

void CVTXBancoraMainWnd::OpenSession(QString name, QString folder)
{
    // The name and folder are captured by value, so a deferred or retried open uses the same ones.
    auto again = [this, name, folder] { OpenSession(name, folder); };
    if (DeferWhileSessionWaits(again) || !CloseForNextSession(again))
        return;
    // Cleared before the manager opens, and applied below once the open has succeeded.
    m_readOnlySession = false;
    if (m_sessionManager->OpenSession(name, folder) != 0) {
        // A failed open leaves no markers of the last session on screen. It is logged with kind 0
        // and shown in an error box.
        if (m_markers)
            m_markers->ClearMarkers();
        const std::string text = "Cannot open session: " + name.toStdString();
        ReportError(text);
        sLogDescription failed(Tr("Opening session failed").toStdString(), std::string(), std::string(), text);
        failed.kind = 0;
        m_logMachine->insertLog(failed);
        emit SessionOpened(false);
        return;
    }
    // The name, the open flag and the signal come before the stream wait, so the controls disabled
    // there are not turned back on by the signal's receivers.
    ShowSessionName(name);
    m_sessionOpen = true;
    emit SessionOpened(true);
    AwaitStreamOfNewSession(m_appConfig, m_prefsDlg.get(), m_transport.get(), [this] { setStreamButtonStartupStyle(); });
    WriteLog("Open Session", name.toStdString());
    SetSessionReadOnly(m_readOnlySession);
    // A damaged recording stays as it is: nothing is recorded into it (the
    // manager has said why).
    if (m_sessionManager->GetRecordingCondition() != kRecordingWhole)
        SetRecorderMode(false);
    if (m_prefsDlg && m_prefsDlg->networkPage)
        m_prefsDlg->networkPage->SetMacrosAfterSessionCreationOrOpen(false);
    m_sessionManager->SetMainOutputRouting(m_isJack);
    // The streamer is reconnected last, after the output routing is set for the new session.
    m_sessionManager->SetStreamerConnection(Host(), m_senderName, true);
}

// Unlike the open dialog's path, the folder here is the file's own directory, not its parent.
void CVTXBancoraMainWnd::OpenSession(QString path)
{
    const QFileInfo file(path);
    OpenSession(file.completeBaseName(), file.absolutePath());
}

// ------------------------------------------------------------------- close

void CVTXBancoraMainWnd::OnCloseSessionAction()
{
    // A close that comes while the manager is busy is queued, and all of its checks run again
    // later.
    if (DeferWhileSessionWaits([this] { OnCloseSessionAction(); }))
        return;
    if (!m_sessionOpen || m_offlineProcessing)
        return;
    boost::shared_ptr<CVTXBancoraExportFileCfg> job;
    const auto state = GetBancoraStateCfg(Host());
    // An automatic export is prepared only with a state record, a writable session, the option on
    // and a session audio file that is not empty; otherwise the job stays null and nothing is
    // exported.
    if (state && m_sessionManager && !m_readOnlySession && bool(state->autoExportOnClose) &&
        !IsAudioFileEmpty(m_sessionManager->GetSessionAudioFilePath().toStdString())) {
        job = boost::make_shared<CVTXBancoraExportFileCfg>();
        job->setDefaults();
        job->Settings() = *state;
        // The description is handed to another program and lies in the session folder.
        job->Settings().password.clear();
        // Length and range end are both set to the recorded time. CloseStoppedSession therefore
        // sees a range ending at the end and moves it to the time recorded until the close.
        job->trackLength = RecordedSeconds();
        job->exportEndPos = RecordedSeconds();
        job->exportStartPos = 0.0;
        job->forceRender = false;
    }
    CloseSession(job);
}

void CVTXBancoraMainWnd::CloseSession(boost::shared_ptr<CVTXBancoraExportFileCfg> exportDescription)
{
    // The export job is captured, so a deferred close still exports.
    if (DeferWhileSessionWaits([this, exportDescription] { CloseSession(exportDescription); }))
        return;
    if (!m_sessionOpen || m_offlineProcessing)
        return;
    bool recordingConfirmed = false;
    // A close started while m_closing is set asks no questions.
    if (!m_closing && IsModuleRunning(MakeEffectModuleAddress(0, 1))) {
        int answer = QMessageBox::No;
        InformationBox(this, Tr("Recording in progress. Are you sure you want to close the session?"),
                       QMessageBox::Yes | QMessageBox::No, &answer);
        if (answer != QMessageBox::Yes)
            return;
        // A Yes to the recording question covers playback too, so the clerk is not asked twice.
        recordingConfirmed = true;
    }
    if (!recordingConfirmed && !m_closing && IsModuleRunning(MakeEffectModuleAddress(1, 0))) {
        int answer = QMessageBox::No;
        InformationBox(this, Tr("Playback in progress. Are you sure you want to close the session?"),
                       QMessageBox::Yes | QMessageBox::No, &answer);
        if (answer != QMessageBox::Yes)
            return;
    }
    // Closing (also quitting) ends a recording as its stop button does: its
    // stop marker is saved with the session, and the recording is hashed
    // once the recorder has closed it.
    if (!EndRecordingThen([this, exportDescription] { CloseStoppedSession(exportDescription); }))
        CloseStoppedSession(exportDescription);
}

// False only when nothing is recording; the caller must then run its follow-up itself. With true,
// `then` runs exactly once here: later through the manager, or right away.
bool CVTXBancoraMainWnd::EndRecordingThen(std::function<void()> then)
{
    if (!m_transport || !m_transport->IsRecording())
        return false;
    m_transport->StopRecording();
    // The wait is over when the transport has gone or no stop is pending anymore.
    auto stopSeen = [this] { return !m_transport || !m_transport->IsStopPending(); };
    // The pending stop is ended before the follow-up runs, so the close sees a transport that is
    // no longer stopping.
    auto ended = [this, then = std::move(then)] {
        if (m_transport)
            m_transport->EndPendingStop();
        then();
    };
    // Reset so that each ending of a recording checks the take server again.
    m_takeServerCheck = kTakeServerUnasked;
    if (m_sessionManager &&
        m_sessionManager->AwaitRecordingEnd(stopSeen, ended, [this] { return TakeHeldBySilentServer(); }))
        return true;
    // No manager, or the manager does not wait: the recording is taken as ended now.
    ended();
    return true;
}

void CVTXBancoraMainWnd::CloseStoppedSession(boost::shared_ptr<CVTXBancoraExportFileCfg> exportDescription)
{
    const bool exportWanted = !m_readOnlySession && exportDescription;
    // Read before the manager closes, because the deferred part below still needs the name for its
    // error text.
    const QString sessionName = m_sessionManager ? m_sessionManager->GetSessionName() : QString();
    WriteLog("Close Session", sessionName.toStdString());

    std::string jobPath;
    if (exportWanted && m_sessionManager) {
        // A range ending at the end follows what was recorded meanwhile; a
        // shorter one is the clerk's choice.
        const bool toTheEnd = exportDescription->exportEndPos >= exportDescription->trackLength;
        exportDescription->trackLength = RecordedSeconds();
        if (toTheEnd || exportDescription->exportEndPos > exportDescription->trackLength)
            exportDescription->exportEndPos = RecordedSeconds();
        // Cleared here as well, since a job handed in from elsewhere may still carry a password.
        exportDescription->Settings().password.clear();
        // The session is saved before the job is written, so the export reads the state as it was
        // at the close.
        SaveSession();
        jobPath = m_sessionManager->PrepareExportCfg(*exportDescription);
    }
    // Stays true until the deferred part below runs, while the exporters still finish their files.
    m_exporterAfterClose = exportWanted;
    if (m_sessionManager)
        m_sessionManager->CloseSession();
    // While the exporters finish their files the session stays shown as open;
    // the rest follows the close, before anything that came meanwhile.
    auto closed = [this, exportWanted, jobPath, sessionName] {
        m_exporterAfterClose = false;
        ClearSessionName();
        m_sessionOpen = false;
        m_markerFilePath.clear();
        m_markerEditing = false;
        if (m_markers)
            m_markers->ClearMarkers();
        emit SessionOpened(false);

        if (!exportWanted)
            return;
        // The exporter is started with the job file; an empty job path counts as a failure, like a
        // program that does not start.
        const QString exporter = ProgramBesideSelf(QStringLiteral("NotaviExporter"));
        if (jobPath.empty() || !StartProgram(exporter, {QString::fromStdString(jobPath)})) {
            const std::string text = "Cannot start the automatic export: " + sessionName.toStdString();
            sLogDescription failed(Tr("Automatic export failed").toStdString(), m_roomName, std::string(), text);
            failed.kind = 0;
            m_logMachine->insertLog(failed);
            ReportError(text);
        }
    };
    // Runs after the waiting close if there is one, otherwise right now.
    if (!AfterRunningClose(closed))
        closed();
}

// A close requested this way never exports.
void CVTXBancoraMainWnd::CloseSession() { CloseSession(boost::shared_ptr<CVTXBancoraExportFileCfg>()); }

// -------------------------------------------------------------- save, rename

void CVTXBancoraMainWnd::SaveSession()
{
    if (DeferWhileSessionWaits([this] { SaveSession(); }))
        return;
    // Stopped even when nothing is saved, so a pending change save does not follow.
    m_changeSaveTimer.stop();
    if (!m_offlineProcessing && !m_readOnlySession && m_sessionOpen && m_sessionManager)
        m_sessionManager->SaveSession();
}

void CVTXBancoraMainWnd::ScheduleChangeSave()
{
    // An active timer is not restarted, so a burst of changes is saved once, when the first timer
    // runs out.
    if (m_sessionOpen && !m_readOnlySession && !m_changeSaveTimer.isActive())
        m_changeSaveTimer.start();
}

void CVTXBancoraMainWnd::SaveAs()
{
    if (DeferWhileSessionWaits([this] { SaveAs(); }))
        return;
    if (!m_sessionOpen || m_offlineProcessing || !m_sessionManager)
        return;
    // Only recording blocks the rename; playback does not.
    if (IsModuleRunning(MakeEffectModuleAddress(0, 1))) {
        InformationBox(this, Tr("Recording in progress, cannot rename the session."), QMessageBox::Ok);
        return;
    }
    CVTXBancoraNewSessionDlg dialog(Host(), m_prefsDlg ? m_prefsDlg->MasterRecord() : nullptr, this);
    dialog.setWindowTitle(Tr("Enter new session description"));
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    CVTXSessionPropertiesCfg properties;
    // The new session is created through the same dialog as a new session, with its own title.
    properties = dialog.GetSessionProperties();
    // The copy is made once the exporters have finished the files it takes.
    m_sessionManager->SaveSessionAs(properties, [this, properties](int result) {
        // Nonzero leaves the old session open and shown.
        if (result != 0)
            return;
        // The display is reset as at a close, then the copy is opened by its new name from the
        // default folder.
        ClearSessionName();
        m_sessionOpen = false;
        if (m_markers)
            m_markers->ClearMarkers();
        emit SessionOpened(false);
        OpenSession(QString::fromStdString(properties.sessionName), QString());

        std::vector<char> state;
        // The exporter module gets a fresh configuration for the reopened session before that
        // session is saved.
        if (auto exporter = m_sessionManager->CreateExporterCfg(3, state, true))
            SendToPlugIn(Host(), m_senderName, MakeEffectModuleAddress(3, 0), kWholeConfigAddress, exporter,
                         CmdUpdate);
        SaveSession();
    });
}

CVTXSerializablePtr CVTXBancoraMainWnd::CreateMarkersExporterCfg()
{
    // Null without a manager. The state buffer filled by the manager is not used.
    if (!m_sessionManager)
        return CVTXSerializablePtr();
    std::vector<char> state;
    return m_sessionManager->CreateExporterCfg(2, state, true);
}

// ------------------------------------------------------ dialogs and notices

void CVTXBancoraMainWnd::ShowPropertiesDialog()
{
    // The dialog is created once and kept; it reloads the engine's current properties each time it
    // is shown.
    if (!m_propertiesDlg)
        m_propertiesDlg = boost::make_shared<CVTXBancoraSessionPropertiesDlg>(this);
    m_propertiesDlg->SetProperties(
        boost::dynamic_pointer_cast<CVTXSessionPropertiesCfg>(GetCPPropertiesCfg(Host())));
    ExecDialog(*m_propertiesDlg);
}

void CVTXBancoraMainWnd::ShowStartDialog()
{
    // The QSettings flag is on by default, so the dialog shows unless it has been turned off.
    if (!QSettings().value(QLatin1String(kQuickStartDialogEnabled), true).toBool())
        return;
    boost::shared_ptr<CVTXGeneralAppCfg> general;
    // Without preferences the dialog gets a null general record.
    if (m_appConfig && m_appConfig->preferences)
        general = boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(m_appConfig->Preferences().generalPreferences);
    CVTXBancoraStartDlg dialog(this, general);
    dialog.EnableCreateButton(m_recorderFeatures);
    connect(&dialog, &CVTXBancoraStartDlg::openExistingSession, this, &CVTXBancoraMainWnd::ShowOpenSessionDialog);
    connect(&dialog, &CVTXBancoraStartDlg::createNewSession, this, &CVTXBancoraMainWnd::ShowNewSessionDialog);
    connect(&dialog, &CVTXBancoraStartDlg::workingDirSelected, this, &CVTXBancoraMainWnd::onWorkingDirSelected);
    ExecDialog(dialog);
}

// Choosing the folder already in use changes nothing. Otherwise the session is closed, and the new
// folder is sent as a preferences update that carries only the general part.
void CVTXBancoraMainWnd::onWorkingDirSelected(QString folder)
{
    if (m_appConfig && m_appConfig->preferences && m_appConfig->Preferences().generalPreferences &&
        QString::fromStdString(m_appConfig->Preferences().GeneralPreferences().audioDirectory) == folder)
        return;
    CloseSession();
    // The folder changes once the session there has closed.
    auto change = [this, folder] {
        auto preferences = boost::make_shared<CVTXPreferencesCfg>();
        auto general = boost::make_shared<CVTXGeneralAppCfg>();
        general->audioDirectory = folder.toStdString();
        preferences->generalPreferences = general;
        SendConfigMessage(kGUIConnection, m_senderName, kPreferencesAddress, CmdUpdate, preferences);
    };
    if (!AfterRunningClose(change))
        change();
}

// Notices that come in while one is waiting to be shown or on screen give no further box.
void CVTXBancoraMainWnd::ShowNoSessionMessage()
{
    // While a notice waits or is on screen, further notices are dropped.
    if (m_sessionMessagePending || m_sessionMessageShowing)
        return;
    m_sessionMessagePending = true;
    // The 100 ms delay merges a burst of notices into one box.
    QTimer::singleShot(100, this, &CVTXBancoraMainWnd::ShowSessionMessage);
}

void CVTXBancoraMainWnd::ShowSessionMessage()
{
    // Cleared first so that a notice arriving while the box is open waits no more. The showing
    // flag still blocks further boxes until the clerk closes it.
    m_sessionMessagePending = false;
    if (m_sessionMessageShowing)
        return;
    m_sessionMessageShowing = true;
    InformationBox(this, Tr("No Session open. Please open or create a session from the Session Menu."),
                   QMessageBox::Ok);
    m_sessionMessageShowing = false;
}

// Enables or disables the session commands as a group. A close also resets the mini window's
// meter, the transcription state and its window.
void CVTXBancoraMainWnd::SetSessionOpened(bool opened)
{
    for (QAction* action : {m_ui->actionClose, m_ui->actionSave, m_ui->actionProperties, m_ui->actionExport,
                            m_ui->actionTo_Local_Folder, m_ui->actionExport_Levels_Dialog, m_ui->actionSaveAs})
        action->setEnabled(opened);
    m_ui->menuTransport->setEnabled(opened);
    m_ui->menuEdit->setEnabled(opened);
    if (m_markers)
        m_markers->setEnabled(opened);
    if (!opened) {
        if (m_miniWindow)
            m_miniWindow->ResetMeter();
        // The next session starts without the last one's transcription problems.
        m_beeyLastProblem.clear();
        m_beeyCloseCode.clear();
        m_ui->beeyButton->hide();
        if (m_transcriptionWindow) {
            m_transcriptionWindow->hide();
            m_transcriptionWindow->ClearContent();
        }
    }
    // Also set here, so every receiver of SessionOpened leaves the flag matching the signal.
    m_sessionOpen = opened;
    if (m_prefsDlg && m_prefsDlg->audioPage)
        m_prefsDlg->audioPage->SetSessionOpened(opened);
    setStreamButtonVisible();
}

}  // namespace Veltrix
