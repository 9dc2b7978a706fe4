// Unit link, backup recorder, transcription service and microphone test indications.

#include "VTXBancoraMainWnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QTextDocument>
#include <QThread>

#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTrackScrollWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXBeeyTranscriptionTextWindow.h"
#include "VTXDiagnostics.h"
#include "VTXGUIListeners.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXJinglesPlayer.h"
#include "VTXLogMachine.h"
#include "VTXMessageBox.h"
#include "VTXMicTest.h"
#include "VTXNetworkCfg.h"
#include "VTXPrefsDlg.h"
#include "VTXProgramCfg.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

// Same translation context as the export commands, so both files share one set of translations.
QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

// Red, green and amber fill the unit link, backup recorder and transcription buttons below.
const char kRedStyle[] = "QPushButton{background-color: rgb(255, 0, 0); border-radius: 3px;}";
const char kGreenStyle[] = "QPushButton{background-color: rgb(0, 255, 0); border-radius: 3px;}";
const char kAmberStyle[] = "QPushButton{background-color: rgb(255, 204, 0); border-radius: 3px;}";
// Set on an alert closed by a recovery or the end: one not yet open stays unopened.
const char kAlertClosed[] = "kalxAlertClosed";

// Asks the network page for follow-up work a little later, unless the page is gone by then.
void LaterOnPage(QObject* context, CVTXHWNetworkPrefsDlg* page, int ms, void (CVTXHWNetworkPrefsDlg::*work)())
{
    // A null page schedules nothing. The QPointer skips the call if the page is deleted before the
    // timer fires, and the timer is tied to the context object.
    if (!page)
        return;
    QPointer<CVTXHWNetworkPrefsDlg> guarded(page);
    QTimer::singleShot(ms, context, [guarded, work] {
        if (guarded)
            (guarded.data()->*work)();
    });
}

// Tool tips have no text format of their own: outside text that looks like markup is escaped.
QString PlainToolTip(const QString& text)
{
    // Text that Qt does not guess to be rich is returned unchanged. Otherwise it is escaped and
    // wrapped in a pre-wrap paragraph, so spaces and line breaks stay as written.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace

// ------------------------------------------------------------------ helpers

void CVTXBancoraMainWnd::ApplyIndicationSettings(const CVTXBancoraStateCfg& settings)
{
    // The alert and marker handlers below read these copies, not the settings object.
    m_connectionLostWarnings = bool(settings.connectionLostWarningsEnabled);
    m_noSignalWarning = bool(settings.noSignalWarningEnable);
    m_noSignalDialog = bool(settings.noSignalWarningDialogEnable);
    m_autoDictateMarks = bool(settings.autoInsertDictateMarks);
    m_autoMicTest = bool(settings.autoMicTestAndLogs);
}

// Builds a log request with the room name, an empty third field, the two level texts and the kind,
// and hands it to the log machine.
void CVTXBancoraMainWnd::QueueLog(const QString& name, const QString& level1, const QString& level2, int kind)
{
    sLogDescription request(name.toStdString(), m_roomName, std::string(), level1.toStdString(),
                            level2.toStdString());
    request.kind = kind;
    m_logMachine->insertLog(request);
}

// Any icon value other than Warning, Critical or Question gives Information. With a parent, the
// box stays on top and gets a 50×50 icon; without one, it is a fixed-size top-level dialog. The
// caller owns the box, and RunAlert deletes it.
QMessageBox* CVTXBancoraMainWnd::CreateAlertBox(int icon, const QString& title, const QString& text, int buttons,
                                                QWidget* parent)
{
    QMessageBox::Icon kind = QMessageBox::Information;
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    if (icon == QMessageBox::Warning) {
        kind = QMessageBox::Warning;
        pixmap = QStyle::SP_MessageBoxWarning;
    } else if (icon == QMessageBox::Critical) {
        kind = QMessageBox::Critical;
        pixmap = QStyle::SP_MessageBoxCritical;
    } else if (icon == QMessageBox::Question) {
        kind = QMessageBox::Question;
        pixmap = QStyle::SP_MessageBoxQuestion;
    }
    const auto standardButtons = QMessageBox::StandardButtons(buttons);
    QMessageBox* box = nullptr;
    if (parent) {
        box = new QMessageBox(kind, title, text, standardButtons, parent);
        box->setIconPixmap(box->style()->standardIcon(pixmap).pixmap(50, 50));
        box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    } else {
        box = new QMessageBox(kind, title, text, standardButtons, nullptr,
                              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    }
    // Unit, recorder and service texts are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

// A box not yet shown only gets the mark; a shown box also has its OK button clicked, which ends
// its exec. A box without an OK button only gets the mark.
void CVTXBancoraMainWnd::CloseAlertBox(QMessageBox* box)
{
    if (!box)
        return;
    // One still waiting for a question's answer never opens.
    box->setProperty(kAlertClosed, true);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->animateClick(10);
}

// The main window is used when it is visible or there is no mini window; otherwise alerts open
// over the mini window.
QWidget* CVTXBancoraMainWnd::AlertParent()
{
    if (isVisible() || !m_miniWindow)
        return this;
    return m_miniWindow.get();
}

// The box is stored in pointer first, so CloseAlertBox can reach it while it waits or while it is
// shown. The deferred call captures showing and pointer by reference; callers pass members of this
// window.
void CVTXBancoraMainWnd::RunAlert(QMessageBox* box, bool& showing, QMessageBox*& pointer)
{
    pointer = box;
    if (m_programEnding || box->property(kAlertClosed).toBool()) {
        delete box;
        pointer = nullptr;
        showing = false;
        return;
    }
    // A question the clerk is answering keeps its input: the alert waits for the answer.
    if (QuestionOpen()) {
        AfterOpenQuestions(this, [this, box, &showing, &pointer] { RunAlert(box, showing, pointer); });
        return;
    }
    // After exec returns, the box is deleted and the pointer cleared, so a later CloseAlertBox
    // sees null and does nothing.
    box->raise();
    ExecMessageBox(*box);
    delete box;
    pointer = nullptr;
    showing = false;
}

// A false condition clears showing, so the next event may try again. The jingle starts before the
// box opens.
void CVTXBancoraMainWnd::ShowModalAlert(bool condition, const QString& text, void (CVTXJinglesPlayer::*jingle)(),
                                        bool& showing, QMessageBox*& pointer)
{
    if (!condition || m_programEnding) {
        showing = false;
        return;
    }
    QMessageBox* box =
        CreateAlertBox(QMessageBox::Critical, QStringLiteral("Notavi KALX"), text, QMessageBox::Ok, AlertParent());
    (m_jingles.get()->*jingle)();
    showing = true;
    RunAlert(box, showing, pointer);
}

// ------------------------------------------------------------------ unit link

void CVTXBancoraMainWnd::SetConnectionButtonVisibility()
{
    // Nothing changes until the network settings are reachable. The backup recorder button needs
    // both the link and the backup checks on. The window height is refitted because the visible
    // buttons change it.
    if (!m_appConfig)
        return;
    const auto prefs = boost::dynamic_pointer_cast<CVTXPreferencesCfg>(m_appConfig->preferences);
    const auto network = prefs ? boost::dynamic_pointer_cast<CVTXNetworkCfg>(prefs->hwNetwork)
                               : boost::shared_ptr<CVTXNetworkCfg>();
    if (!network)
        return;
    const bool linkOn = bool(network->serverEnabled);
    CVTXHWNetworkPrefsDlg* page = m_prefsDlg ? m_prefsDlg->networkPage : nullptr;
    const bool brChecks = page && page->GetBackupCheckSettings().checksEnabled;
    m_ui->connectionButton->setVisible(linkOn);
    m_ui->brButton->setVisible(linkOn && brChecks);
    if (m_miniWindow) {
        m_miniWindow->ConnectionButton()->setVisible(linkOn);
        m_miniWindow->BrButton()->setVisible(linkOn && brChecks);
    }
    if (m_transport)
        m_transport->SetKALXControlsVisible(linkOn);
    FitWindowHeight();
}

// The mini window gets the style and tip, but its text is not set here; it gets the state through
// SetConnectionState.
void CVTXBancoraMainWnd::setConnButtonStyle(bool connected)
{
    const QString style = QLatin1String(connected ? kGreenStyle : kRedStyle);
    const QString tip = connected ? Tr("PC connected to KALX") : Tr("No connection to KALX! Click the button to reconnect.");
    m_ui->connectionButton->setStyleSheet(style);
    m_ui->connectionButton->setText(connected ? QStringLiteral("CONN") : QStringLiteral("DISC"));
    m_ui->connectionButton->setToolTip(tip);
    if (m_miniWindow) {
        m_miniWindow->ConnectionButton()->setStyleSheet(style);
        m_miniWindow->ConnectionButton()->setToolTip(tip);
        m_miniWindow->SetConnectionState(connected);
    }
}

// A lost link opens its alert after 100 ms, and m_connAlertShowing blocks further starts while it
// is pending or open. isSingleShot doubles as a marker that the timer is set up, so the timeout is
// connected once; a second connect would show two alerts per timeout.
void CVTXBancoraMainWnd::OnConnectionStateChanged(bool connected)
{
    CVTXHWNetworkPrefsDlg* page = m_prefsDlg ? m_prefsDlg->networkPage : nullptr;
    if (!connected) {
        if (!m_connAlertShowing) {
            m_connAlertShowing = true;
            if (!m_connAlertTimer.isSingleShot()) {
                m_connAlertTimer.setSingleShot(true);
                m_connAlertTimer.setInterval(100);
                connect(&m_connAlertTimer, &QTimer::timeout, this, &CVTXBancoraMainWnd::ShowConnectionAllert);
            }
            m_connAlertTimer.start();
        }
        setConnButtonStyle(false);
        return;
    }
    // On reconnect, an open alert is closed, and a pending one is stopped before it opens.
    if (m_connAlertShowing) {
        if (m_connAlertBox) {
            CloseAlertBox(m_connAlertBox);
        } else if (m_connAlertTimer.isActive()) {
            // The link came back before the alert opened: no alert about a link that is up.
            m_connAlertTimer.stop();
            m_connAlertShowing = false;
        }
    }
    setConnButtonStyle(true);
    // After 500 ms the page is asked for hardware parameters, the session state and the time info,
    // in that order of scheduling.
    LaterOnPage(this, page, 500, &CVTXHWNetworkPrefsDlg::AskForRequiredHWParams);
    LaterOnPage(this, page, 500,
                m_sessionOpen ? &CVTXHWNetworkPrefsDlg::SessionWasOpened : &CVTXHWNetworkPrefsDlg::SessionWasClosed);
    LaterOnPage(this, page, 500, &CVTXHWNetworkPrefsDlg::SendSystemTimeInfo);
    if (!page)
        return;
    // If the selected ASIO driver has the name checked below, one more message follows after 2000
    // ms.
    const auto driver = GetController()
                            ? boost::dynamic_pointer_cast<CVTXASIOCfg>(GetController()->GetConfig(kASIOHostAddress))
                            : boost::shared_ptr<CVTXASIOCfg>();
    if (driver && driver->currentDriverName == "JackRouter")
        LaterOnPage(this, page, 2000, &CVTXHWNetworkPrefsDlg::SendJackShouldBeReadyToKALX);
}

// The reconnect request reaches the network page 500 ms later, and only if it still exists.
void CVTXBancoraMainWnd::OnConnectionButtonAction()
{
    LaterOnPage(this, m_prefsDlg ? m_prefsDlg->networkPage : nullptr, 500, &CVTXHWNetworkPrefsDlg::SetForceReconnectOnTimer);
}

void CVTXBancoraMainWnd::OnOpenKALXurl()
{
    LaterOnPage(this, m_prefsDlg ? m_prefsDlg->networkPage : nullptr, 100, &CVTXHWNetworkPrefsDlg::OpenKALXurl);
}

// The jingle follows every change. A marker and the macro state follow only with auto marks on and
// a session open. Any nonzero state is named Started, but only 1 switches the transcription macro
// on.
void CVTXBancoraMainWnd::OnDictateMacroChanged(int state)
{
    const QString name = state != 0 ? QApplication::tr("Dictate Started") : QApplication::tr("Dictate Stopped");
    m_jingles->onDictationMacroChange(state);
    if (!m_autoDictateMarks || !m_sessionOpen)
        return;
    if (m_markers)
        m_markers->AddMarker(name, 0.0, false);
    if (m_prefsDlg && m_prefsDlg->networkPage)
        m_prefsDlg->networkPage->SetTranscriptionMacroToState(state == 1);
}

// Shown only while connection-lost warnings are enabled.
void CVTXBancoraMainWnd::ShowConnectionAllert()
{
    ShowModalAlert(m_connectionLostWarnings,
                   Tr("Control connection to KALX lost! Check your connection to KALX."),
                   &CVTXJinglesPlayer::onError_KALX, m_connAlertShowing, m_connAlertBox);
}

// Uses the same setting as the link alert but its own flag and box, so both alerts can be pending
// at once.
void CVTXBancoraMainWnd::ShowJackAllert()
{
    ShowModalAlert(m_connectionLostWarnings, Tr("Audio Stream connection lost! Check your connection to KALX."),
                   &CVTXJinglesPlayer::onError_KALX, m_streamAlertShowing, m_streamAlertBox);
}

// Acts only while an open session records through a stream with the warning and its dialog on. It
// walks the first m_watchedTrackCount strips in map order, and null entries still count. For
// example, with 3 watched and strip 2's timer stopped, an open alert is closed, the alarm rearmed,
// and the check ends.
void CVTXBancoraMainWnd::CheckNoSignalAllarm()
{
    if (!m_sessionOpen || !m_isJack || m_watchedTrackCount == 0 || !m_streamAlertArmed || !m_transport ||
        !m_transport->IsRecording() || !m_noSignalDialog || !m_noSignalWarning)
        return;
    int walked = 0;
    for (const auto& entry : m_inputStrips) {
        if (walked++ >= m_watchedTrackCount)
            break;
        if (entry.second && !entry.second->IsNoSignalTimerRunning()) {
            if (m_noSignalShowing && m_noSignalBox) {
                CloseAlertBox(m_noSignalBox);
            }
            m_noSignalRearmed = true;
            return;
        }
    }
    // The showing flag is set before the 100 ms delay, so repeated checks queue no second alert;
    // it fires again only after a rearm.
    if (!m_noSignalShowing && m_noSignalRearmed) {
        m_noSignalShowing = true;
        m_noSignalRearmed = false;
        QTimer::singleShot(100, this, &CVTXBancoraMainWnd::ShowNoSignalAller);
    }
}

void CVTXBancoraMainWnd::ShowNoSignalAller()
{
    // Always true here, because CheckNoSignalAllarm already checked the settings.
    ShowModalAlert(true, Tr("No signal in all tracks problem detected! Please check KALX status."),
                   &CVTXJinglesPlayer::onError_NoSignal, m_noSignalShowing, m_noSignalBox);
}

// ---------------------------------------------------------- backup recorder

void CVTXBancoraMainWnd::OnBRStateChanged()
{
    // The comparison uses the last values before ApplyBRState updates them. Recordings are forced
    // only on a change to a reachable, error-free recorder that is not recording while a session
    // is open.
    CVTXHWNetworkPrefsDlg* page = m_prefsDlg ? m_prefsDlg->networkPage : nullptr;
    if (!page)
        return;
    const BackupRecorderState state = page->GetBackupRecorderState();
    if ((state.errorCode != m_lastBRError || state.reachable != m_lastBRAvailable) && state.errorCode == 0 &&
        state.reachable && m_sessionOpen && !state.recording) {
        LaterOnPage(this, page, 500, &CVTXHWNetworkPrefsDlg::CheckAndForceBRrecordings);
    }
    ApplyBRState(state);
}

// The last values are stored first, so ApplyBRState redraws only on a change. Unreachable gives
// red N/A. Error 0 gives green REC or STOP. Any other code gives amber "E<code>": code 1 gets the
// folder-not-available tip, every other code the folder-full tip. For example, 2 gives "E2".
void CVTXBancoraMainWnd::DrawBRIndication(const BackupRecorderState& state)
{
    m_lastBRError = state.errorCode;
    m_lastBRRecording = state.recording;
    m_lastBRAvailable = state.reachable;
    QString value;
    QString shortText;
    QString tip;
    QString style = QLatin1String(kGreenStyle);
    if (!state.reachable) {
        value = shortText = QStringLiteral("N/A");
        tip = Tr("Backup recorder is not available!");
        style = QLatin1String(kRedStyle);
    } else if (state.errorCode == 0) {
        value = state.recording ? Tr("REC") : Tr("STOP");
        shortText = state.recording ? QStringLiteral(">") : QStringLiteral("||");
        tip = state.recording ? Tr("BR state: recording") : Tr("BR state: stopped");
    } else {
        value = shortText = QStringLiteral("E%1").arg(state.errorCode);
        tip = state.errorCode == 1 ? Tr("BR reports error: E1 - target folder not available.")
                                   : Tr("BR reports error: E%1 - target folder is full.").arg(state.errorCode);
        style = QLatin1String(kAmberStyle);
    }
    m_ui->brButton->setText(Tr("BR") + QLatin1Char('\n') + value);
    m_ui->brButton->setToolTip(tip);
    m_ui->brButton->setStyleSheet(style);
    if (m_miniWindow) {
        m_miniWindow->BrButton()->setStyleSheet(style);
        m_miniWindow->BrButton()->setToolTip(tip);
        m_miniWindow->BrButton()->setText(shortText);
    }
}

// m_brShownCode holds the code whose alert was last handled: -1 for unreachable, 0 for recovered.
// A value below -1 stops all alerts, and a repeated code does nothing. For an error, the tooltip
// just set by DrawBRIndication becomes the box text, so the redraw must come first.
void CVTXBancoraMainWnd::ApplyBRState(const BackupRecorderState& state)
{
    if (state.errorCode != m_lastBRError || state.recording != m_lastBRRecording ||
        state.reachable != m_lastBRAvailable)
        DrawBRIndication(state);
    if (m_brShownCode < -1 || m_brShownCode == state.errorCode)
        return;
    if (state.errorCode == 0) {
        if (m_brBoxShowing) {
            CloseAlertBox(m_brBox);
            m_brBoxShowing = false;
        }
        InsertLogByBRStrings(Tr("Backup recorder OK"), QStringList());
        m_brShownCode = 0;
        return;
    }
    const QString tip = m_ui->brButton->toolTip();
    const QString text = Tr("Backup recorder is available but it is in error state.");
    InsertLogByBRStrings(text, QStringList{tip});
    m_brBoxTexts = QStringList{text, tip};
    m_brPendingCode = state.errorCode;
    QTimer::singleShot(100, this, &CVTXBancoraMainWnd::OnBRErrorInfo);
}

// The pending code is marked as shown before the box opens, so identical reports during the alert
// open no second one.
void CVTXBancoraMainWnd::OnBRErrorInfo()
{
    if (m_brBoxShowing || m_brPendingCode == m_brShownCode)
        return;
    m_brBoxShowing = true;
    QMessageBox* box = CreateAlertBox(QMessageBox::Critical, m_brBoxTexts.value(0), m_brBoxTexts.value(1),
                                      QMessageBox::Ok, this);
    m_brShownCode = m_brPendingCode;
    m_jingles->onError_BRProblems();
    RunAlert(box, m_brBoxShowing, m_brBox);
}

// -1 marks the unreachable alert as shown; a later error 0 in ApplyBRState logs the recovery and
// closes the box.
void CVTXBancoraMainWnd::OnUnaccessibleBRInfo(QStringList titleAndMessage)
{
    if (m_brBoxShowing || m_brShownCode == -1)
        return;
    m_brBoxShowing = true;
    QMessageBox* box = CreateAlertBox(QMessageBox::Critical, titleAndMessage.value(0), titleAndMessage.value(1),
                                      QMessageBox::Ok, this);
    m_brShownCode = -1;
    m_jingles->onError_BRProblems();
    RunAlert(box, m_brBoxShowing, m_brBox);
}

// The first switch on saves each action's enabled state, and repeated switches on keep that saved
// state. Switching off restores the states by index from the same list, defaulting to enabled,
// then forgets them. Switching off with nothing saved enables every action.
void CVTXBancoraMainWnd::SetOfflineProcessingMode(bool on)
{
    m_offlineProcessing = on;
    if (m_transport)
        m_transport->SetIsExporting(on);
    if (m_scroll)
        m_scroll->SetIsExporting(on);
    if (m_markers)
        m_markers->SetIsExporting(on);
    Ui::bancoraMainWnd* ui = m_ui.get();
    const std::vector<QAction*> actions{ui->actionNew, ui->actionOpen, ui->actionClose, ui->actionSave,
                                        ui->actionExport, ui->actionTo_Local_Folder, ui->actionRecord,
                                        ui->actionStop, ui->actionPlay, ui->actionPause, ui->actionRewind,
                                        ui->actionForward, ui->actionPrevious_Marker, ui->actionNext_Marker,
                                        ui->actionPreferences};
    // Coming back, each action is as it was: "Save" or "Close" without a session stay off.
    if (on && !m_offlineActionsSaved) {
        m_offlineActionStates.clear();
        for (QAction* action : actions)
            m_offlineActionStates.append(action->isEnabled());
        m_offlineActionsSaved = true;
    }
    for (std::size_t i = 0; i < actions.size(); ++i)
        actions[i]->setEnabled(on ? false : (m_offlineActionsSaved ? m_offlineActionStates.value(int(i), true) : true));
    if (!on)
        m_offlineActionsSaved = false;
    if (m_outputChainListener)
        m_outputChainListener->SetBusy(on);
}

// ---------------------------------------------------- transcription service

void CVTXBancoraMainWnd::OnShowBeeyTranscriptionWindow()
{
    // Each call flips the window between shown and hidden.
    if (!m_transcriptionWindow)
        return;
    m_transcriptionWindow->setVisible(!m_transcriptionWindow->isVisible());
}

// The choice is stored in QSettings and is applied to the window only when it differs from the
// stored value.
void CVTXBancoraMainWnd::OnBeeyWindowAlwaysOnTopChanged()
{
    const bool on = m_ui->actionBeey_Window_is_Always_On_Top->isChecked();
    QSettings settings;
    const bool before = settings.value(QStringLiteral("BeeyWindowAlwaysOnTop"), false).toBool();
    settings.setValue(QStringLiteral("BeeyWindowAlwaysOnTop"), on);
    if (on != before)
        CheckAndSetBeeyWindowOnTopStatus();
}

// Changing a window flag hides a visible top-level widget in Qt, so a window that was visible is
// shown again.
void CVTXBancoraMainWnd::CheckAndSetBeeyWindowOnTopStatus()
{
    if (!m_transcriptionWindow)
        return;
    const bool visible = m_transcriptionWindow->isVisible();
    const bool onTop = QSettings().value(QStringLiteral("BeeyWindowAlwaysOnTop"), false).toBool();
    m_transcriptionWindow->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        m_transcriptionWindow->show();
}

// Only an armed alert opens. It is disarmed before showing, so further reconnect reports open
// nothing until index 2 reports 0. A stored close code is added on a second line.
void CVTXBancoraMainWnd::ShowBeeyReconnectingSocket()
{
    appendDiagnosticLine("ShowBeeyReconnectingSocket start");
    if (!m_beeyReconnectArmed)
        return;
    m_beeyReconnectShowing = true;
    QString text = Tr("Upload socket to Beey is reconnecting...");
    if (!m_beeyCloseCode.isEmpty())
        text += QLatin1Char('\n') + m_beeyCloseCode;
    QMessageBox* box =
        CreateAlertBox(QMessageBox::Critical, QStringLiteral("Notavi KALX"), text, QMessageBox::Ok, AlertParent());
    m_beeyReconnectArmed = false;
    RunAlert(box, m_beeyReconnectShowing, m_beeyReconnectBox);
    appendDiagnosticLine("ShowBeeyReconnectingSocket end");
}

// The three transcription controls follow the current program's transcription flag. Any code other
// than 1 clears the window's project status. Otherwise entries from index 2 on are project ids;
// for example, [address, port, id1, id2] stores {id1, id2}.
void CVTXBancoraMainWnd::updateUI2BeeyProjectStatus(CVTXAudioStreamerCommunicationMsg& message)
{
    boost::shared_ptr<CVTXSessionPropertiesCfg> properties;
    if (GetController()) {
        const auto program = boost::dynamic_pointer_cast<CVTXProgramCfg>(
            GetController()->GetConfig("<dict><key>Current Program</key></dict>"));
        if (program)
            properties = boost::dynamic_pointer_cast<CVTXSessionPropertiesCfg>(program->properties);
    }
    const bool enabled = properties && bool(properties->transcriptionEnabled);
    m_ui->actionBeey_Window_is_Always_On_Top->setVisible(enabled);
    m_ui->actionShow_Beey_transcription_window->setVisible(enabled);
    m_ui->beeyButton->setVisible(enabled);
    if (message.iCode1 != 1) {
        if (m_transcriptionWindow)
            m_transcriptionWindow->UpdateProjectStatus({}, std::string(), std::string());
        return;
    }
    std::vector<std::string> projects;
    for (std::size_t i = 2; i < message.messages.size(); ++i)
        projects.push_back(message.messages[i]);
    if (properties)
        properties->transcriptionProjectIDs = projects;
    if (m_transcriptionWindow) {
        // The streaming plug-in sends the service's address, then its port, then the project ids.
        const std::string address = message.messages.size() > 0 ? message.messages[0] : std::string();
        const std::string port = message.messages.size() > 1 ? message.messages[1] : std::string();
        m_transcriptionWindow->UpdateProjectStatus(projects, address, port);
        if (!enabled && m_transcriptionWindow->isVisible())
            m_transcriptionWindow->hide();
    }
}

// The problem goes to the diagnostics and to the log machine with kind -1.
void CVTXBancoraMainWnd::LogTranscriptionProblem(const QString& logName, const QString& text)
{
    appendDiagnosticLine(text.toStdString());
    QueueLog(logName, text, QString(), -1);
}

// Empty input gives empty text; {"a", "b"} gives a newline, the heading, a newline and "a; b".
QString CVTXBancoraMainWnd::BuildServerMessagesText(const QStringList& texts)
{
    if (texts.isEmpty())
        return QString();
    return QLatin1Char('\n') + Tr("Server messages:") + QLatin1Char('\n') + texts.join(QStringLiteral("; "));
}

// Codes 100 to 104 are handled, and any other code returns without a log. Code 100 adds only the
// first message. For code 104, the messages after the first form the close code; for example,
// {"p1", "1006", "x"} gives "close code 1006 x ". A report with a single message keeps the close
// code from before.
void CVTXBancoraMainWnd::IndicateBeeyProblem(CVTXAudioStreamerCommunicationMsg& message)
{
    QStringList messages;
    for (const std::string& text : message.messages)
        messages.append(QString::fromStdString(text));
    const QString code = QString::number(message.iCode2);
    QString logName;
    QString text;
    switch (message.iCode1) {
    case 100:
        logName = QStringLiteral("Beey problem - can not create project");
        text = Tr("Beey problem - can not create project with response code ") + code + QLatin1Char('.');
        if (!messages.isEmpty())
            text += QLatin1Char('\n') + messages.first();
        break;
    case 101:
        logName = QStringLiteral("Beey problem - can not connect to project");
        text = Tr("Beey problem - can not connect to project with response code ") + code + QLatin1Char('.') +
               BuildServerMessagesText(messages);
        break;
    case 102:
        logName = QStringLiteral("Beey problem - can not share the project to user");
        text = Tr("Beey problem - can not share the project to user with response code ") + code +
               QLatin1Char('.') + BuildServerMessagesText(messages);
        break;
    case 103:
        logName = QStringLiteral("Beey problem - can not enque project for transcription");
        text = Tr("Beey problem - can not enque project for transcription with code ") + code + QLatin1Char('.') +
               BuildServerMessagesText(messages);
        break;
    case 104:
        logName = QStringLiteral("Beey problem - reconnecting upload ws");
        text = Tr("Beey problem - reconnecting upload ws for project ") + messages.value(0) + QLatin1Char('.');
        if (messages.size() > 1) {
            m_beeyCloseCode = QStringLiteral("close code ");
            for (int i = 1; i < messages.size(); ++i)
                m_beeyCloseCode += messages[i] + QLatin1Char(' ');
            text += QLatin1Char('\n') + m_beeyCloseCode;
        }
        break;
    default:
        return;
    }
    // Kept for the button's tooltip in updateBeeyIndication.
    m_beeyLastProblem = text;
    LogTranscriptionProblem(logName, text);
    // Code 104 goes through the single reconnect alert. The other codes open a non-modal box
    // deleted on close, so several can be open at once.
    if (message.iCode1 == 104) {
        if (!m_beeyReconnectShowing)
            QTimer::singleShot(20, this, &CVTXBancoraMainWnd::ShowBeeyReconnectingSocket);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok,
                                QApplication::activeWindow(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("beeyProblemBox"));
    box->show();
}

// Code 113 is logged under a name made from the SHA-1 of its text, so identical texts get the same
// log name. Every message is passed on to the window.
void CVTXBancoraMainWnd::BeeyMessageReceived(CVTXAudioStreamerCommunicationMsg& message)
{
    if (message.iCode1 == 113) {
        const QString text = message.messages.empty() ? QString() : QString::fromStdString(message.messages[0]);
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
        QueueLog(QStringLiteral("BeeyGeneralLog") + digest, text, QString(), -1);
    }
    if (m_transcriptionWindow)
        m_transcriptionWindow->ProcessMessage(message);
}

// For indices 1, 2 and 3, a value of 0 means up. Index 2 coming up rearms the reconnect alert and
// closes it. The button is repainted 100 ms later.
void CVTXBancoraMainWnd::processBeeySetParameterFromListener(std::uint32_t index, double value)
{
    if (m_transcriptionWindow)
        m_transcriptionWindow->SetStatusIndication(index, value);
    if (index == 1) {
        m_beeyConnected = value == 0;
    } else if (index == 3) {
        m_beeyTextUp = value == 0;
    } else if (index == 2) {
        m_beeyUploadUp = value == 0;
        if (value == 0) {
            m_beeyReconnectArmed = true;
            CloseAlertBox(m_beeyReconnectBox);
        }
    }
    QTimer::singleShot(100, this, &CVTXBancoraMainWnd::updateBeeyIndication);
}

// State 0 (red) means not connected, 1 (amber) connected with text or upload down, and 2 (green)
// all up. State 1 shows a fixed tip; states 0 and 2 show the last problem text, escaped when
// needed.
void CVTXBancoraMainWnd::updateBeeyIndication()
{
    int state = 0;
    if (m_beeyConnected)
        state = m_beeyTextUp && m_beeyUploadUp ? 2 : 1;
    static const char* const styles[] = {kRedStyle, kAmberStyle, kGreenStyle};
    m_ui->beeyButton->setStyleSheet(QLatin1String(styles[state]));
    m_ui->beeyButton->setToolTip(state == 1 ? Tr("Reconnecting beey sockets") : PlainToolTip(m_beeyLastProblem));
    appendDiagnosticLine("updateBeeyIndication " + std::to_string(state));
}

// ------------------------------------------------------------- microphone test

void CVTXBancoraMainWnd::OnMicTestEvent(int kind, QString details, QString verdict)
{
    // With a session open and automatic tests on, kind 1 names the marker after the verdict and
    // every other kind uses "Mic Test Started"; the marker and the log share that name. Otherwise
    // only a log is written, and any nonzero kind counts as finished.
    if (m_sessionOpen && m_autoMicTest) {
        const QString name = kind == 1 ? verdict : Tr("Mic Test Started");
        if (m_markers)
            m_markers->AddMarker(name, 0.0, true);
        QueueLog(name, details);
        return;
    }
    const QString name = (kind != 0 ? Tr("Mic Test Finished") : Tr("Mic Test Started")) + Tr("Externally");
    QueueLog(name, details);
}

// Passes the call on to the namespace-level function of the same name.
void CVTXBancoraMainWnd::LoadMicTestNoErrorNames(QStringList& names, const QString& folder)
{
    Veltrix::LoadMicTestNoErrorNames(names, folder);
}

}  // namespace Veltrix
