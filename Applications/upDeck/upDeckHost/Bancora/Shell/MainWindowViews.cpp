// Window views, language and the preferences lock.

#include "VTXBancoraMainWnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLayout>
#include <QMoveEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>

#include <boost/make_shared.hpp>

#include "VTXBancoraAppLoginDlg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXLogMachine.h"
#include "VTXMessageBox.h"
#include "VTXPasswordCheck.h"
#include "VTXPluginParameter.h"
#include "VTXPrefsDlg.h"
#include "VTXSystemHelpers.h"
#include "VTXUtf8.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

// Looks strings up under the main window class's translation context, so they share that class's
// translations.
QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

// Reads a boolean from the application's default QSettings; a missing key counts as false.
bool Setting(const char* key) { return QSettings().value(QLatin1String(key), false).toBool(); }

// Touches the flag only when it differs, because changing a window flag hides the window; that is
// why callers call show() afterwards.
void SetOnTop(QWidget* window, bool onTop)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

// A machine-wide digest that opens the preferences whatever password is set;
// none unless an administrator put one there.
std::string MasterPasswordRecord()
{
    std::u16string value;
    // A failed read returns an empty string, and CheckPassword never compares an empty record.
    if (ReadRegistryString(u"Software\\Veltrona\\Notavi KALX", u"PreferencesMasterPassword", value))
        return utf8util::WideToUtf8(value);
    return std::string();
}

}  // namespace

void CVTXBancoraMainWnd::ChangeGuiArea(int) {}

void CVTXBancoraMainWnd::ShowFullScreen() {}

void CVTXBancoraMainWnd::AdjustResolution(int) {}

// The channel row is hidden before resizing so that its height is released. The on-top setting for
// the chosen view is then applied, and the menu action, the minimize button and its tooltip are
// synced. The separate mini window always follows the mini-view on-top setting.
void CVTXBancoraMainWnd::SwitchBetweenViews(bool mini)
{
    m_miniView = mini;
    if (m_channelRowWidget)
        m_channelRowWidget->setVisible(!mini);
    updateWindowSize();
    SetOnTop(this, mini ? Setting("MiniViewAlwaysOnTop") : Setting("FullViewAlwaysOnTop"));
    // Brings the window back after SetOnTop may have changed its flags.
    show();
    m_ui->actionMini_View->setChecked(mini);
    m_ui->buttonMinimize->setChecked(mini);
    m_ui->buttonMinimize->setToolTip(mini ? Tr("Switch to normal window") : Tr("Switch to small window"));
    if (m_miniWindow)
        SetOnTop(m_miniWindow.get(), Setting("MiniViewAlwaysOnTop"));
}

void CVTXBancoraMainWnd::SwitchLanguageToCS() { m_language = QLocale::Czech; }

void CVTXBancoraMainWnd::SwitchLanguageToEN() { m_language = QLocale::English; }

void CVTXBancoraMainWnd::ActivateLayouts()
{
    // Inner layouts first: each one's minimum becomes its widget's minimum only when it is activated.
    for (QWidget* w : {static_cast<QWidget*>(m_transport.get()), m_channelRowWidget.get(), m_ui->widget,
                       m_ui->centralwidget, static_cast<QWidget*>(this)})
        if (w && w->layout())
            w->layout()->activate();
}

// The layouts are activated first, or minimumSizeHint would still reflect the previously shown
// widgets. For example, a hint of 520 against a smaller kMainWindowHeight fixes the height at 520.
void CVTXBancoraMainWnd::FitWindowHeight()
{
    ActivateLayouts();
    // The controls a view shows win over the usual height; a hidden panel gives its room back.
    setFixedHeight(std::max(kMainWindowHeight, minimumSizeHint().height()));
}

// The height is always refitted, but the width depends on the view. In mini view, or with no open
// session, the width is a fixed 410 pixels and m_sized is cleared so the next full view measures
// again. In a full view with a session, the width is measured once and kept by m_sized until such
// a reset.
void CVTXBancoraMainWnd::updateWindowSize()
{
    // Handles pending layout, show and hide events, but no user input, so the geometry read below
    // reflects the visibility changes the caller just made.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FitWindowHeight();
    // Lifts any earlier fixed width so that the new width can be smaller or larger.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    if (m_miniView || !m_sessionOpen) {
        setFixedWidth(410);
        m_sized = false;
        return;
    }
    if (m_sized || !m_transport)
        return;
    const bool rowHidden = !m_channelRowWidget || m_channelRowWidget->isHidden();
    // With no channel strips shown, the window is just wide enough for the transport. For example,
    // a transport at x 12 that is 400 wide gives 12 + 400 + 3 = 415.
    if (rowHidden) {
        setFixedWidth(m_transport->geometry().left() + m_transport->width() + 3);
        m_ui->leftLayout->setAlignment(Qt::AlignLeft);
        m_ui->mainLayout->setAlignment(Qt::AlignLeft);
        m_ui->leftLayout->update();
        m_ui->mainLayout->update();
        m_ui->widget->update();
        return;
    }
    // Keeps the frame no wider than the transport, and left-aligns both layouts so extra width is
    // not spread between them.
    m_ui->frame->setMaximumWidth(m_transport->width());
    m_ui->leftLayout->setAlignment(Qt::AlignLeft);
    m_ui->mainLayout->setAlignment(Qt::AlignLeft);
    m_ui->leftLayout->update();
    m_ui->mainLayout->update();
    m_ui->widget->update();
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    ActivateLayouts();
    // The transport and the shown strips side by side, from the layout: the widgets' own
    // geometry still has the last view's width until the window system applies the new one.
    const int width = std::max(m_transport->width(), minimumSizeHint().width());
    // The height stays as FitWindowHeight set it; only the width is derived here.
    setFixedSize(width, height());
    m_sized = true;
}

void CVTXBancoraMainWnd::SwitchToMicroView() { emit ShowMiniView(true); }

// In mini view the whole view switch is replayed, which also reapplies the mini window's flag. In
// full view, each window gets its own setting and is shown again after a possible flag change.
void CVTXBancoraMainWnd::OnMiniAlwaysOnTopChanged(int)
{
    if (m_miniView) {
        SwitchBetweenViews(true);
        return;
    }
    if (m_miniWindow)
        SetOnTop(m_miniWindow.get(), Setting("MiniViewAlwaysOnTop"));
    SetOnTop(this, Setting("FullViewAlwaysOnTop"));
    show();
}

// Stores all four menu toggles. The two on-top values are read before writing, so windows are
// re-flagged only when one of them actually changed.
void CVTXBancoraMainWnd::OnViewSettingsActionChanged()
{
    QSettings settings;
    const bool miniBefore = settings.value(QStringLiteral("MiniViewAlwaysOnTop"), false).toBool();
    const bool fullBefore = settings.value(QStringLiteral("FullViewAlwaysOnTop"), false).toBool();
    const bool mini = m_ui->actionMini_View_is_Always_On_Top->isChecked();
    const bool full = m_ui->actionFull_View_is_Always_On_Top->isChecked();
    settings.setValue(QStringLiteral("QuickStartDialogEnabled"),
                      m_ui->actionShow_Quick_Start_Dialog_at_Startup->isChecked());
    settings.setValue(QStringLiteral("MiniViewAfterStartup"), m_ui->actionShow_in_Mini_View_after_Startup->isChecked());
    settings.setValue(QStringLiteral("MiniViewAlwaysOnTop"), mini);
    settings.setValue(QStringLiteral("FullViewAlwaysOnTop"), full);
    if (mini != miniBefore || full != fullBefore)
        OnMiniAlwaysOnTopChanged(0);
}

// Loads the menu check states from settings, the reverse of OnViewSettingsActionChanged. Only the
// quick-start dialog defaults to on; every other key defaults to off when absent.
void CVTXBancoraMainWnd::UpdateViewSettingsCheckBoxes()
{
    QSettings settings;
    m_ui->actionShow_Quick_Start_Dialog_at_Startup->setChecked(
        settings.value(QStringLiteral("QuickStartDialogEnabled"), true).toBool());
    m_ui->actionShow_in_Mini_View_after_Startup->setChecked(Setting("MiniViewAfterStartup"));
    m_ui->actionMini_View_is_Always_On_Top->setChecked(Setting("MiniViewAlwaysOnTop"));
    m_ui->actionFull_View_is_Always_On_Top->setChecked(Setting("FullViewAlwaysOnTop"));
    m_ui->actionBeey_Window_is_Always_On_Top->setChecked(Setting("BeeyWindowAlwaysOnTop"));
}

// m_recordingAllowed is updated on every call, but the UI is reworked only when the mode changes.
// An m_recorderMode of -1 means the mode was never applied, so the first call always goes through;
// for example, -1 with on false sets 0 and hides Record.
void CVTXBancoraMainWnd::SetRecorderMode(bool on)
{
    m_recordingAllowed = on;
    if (m_recorderMode != -1 && (m_recorderMode == 1) == on)
        return;
    m_recorderMode = on ? 1 : 0;
    // New stays visible outside recorder mode when m_recorderFeatures is set.
    m_ui->actionNew->setVisible(on || m_recorderFeatures);
    for (const auto& entry : m_inputStrips)
        if (entry.second)
            entry.second->SetPlayerOnly(!on);
    m_ui->actionRecord->setVisible(on);
    if (m_transport)
        m_transport->SetRecorderMode(on);
    // Leaving recorder mode switches the mini window into play mode.
    if (!on && m_miniWindow)
        m_miniWindow->SetPlayMode(true);
    // Shown or hidden controls change the minimum height, so the height is refitted.
    FitWindowHeight();
}

// The screen index is a position in the application's screen list, or -1 if the window's screen is
// not in it. Moves within one screen do nothing. A change of screen reruns updateWindowSize 200 ms
// later rather than inside the move event.
void CVTXBancoraMainWnd::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    const int screen = QGuiApplication::screens().indexOf(this->screen());
    if (screen != m_screenNumber) {
        m_screenNumber = screen;
        QTimer::singleShot(200, this, &CVTXBancoraMainWnd::updateWindowSize);
    }
}

// ------------------------------------------------------------ preferences lock

void CVTXBancoraMainWnd::ShowPreferencesDialog()
{
    // Preferences are refused without any message during offline processing.
    if (m_offlineProcessing)
        return;
    // Both module states are compared with this one normalized value. Recording is checked before
    // playback, so at most one refusal is shown.
    const double running = ValueToNormalized(2.0, 3, 0.0, 2.0);
    const char* refusal = nullptr;
    if (ReadModuleState(MakeEffectModuleAddress(0, 1)) == running)
        refusal = "Recording in progress, cannot open Preferences.";
    else if (ReadModuleState(MakeEffectModuleAddress(1, 0)) == running)
        refusal = "Playback in progress, cannot open Preferences.";
    if (refusal) {
        ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, windowTitle(), Tr(refusal));
        return;
    }
    // Refusals come before the password prompt, so a refused open never asks for the password.
    if (!CheckPassword())
        return;
    // Logged only once the password check has passed. The existing dialog object is shown again,
    // not recreated.
    QueueLog(Tr("Preferences Opened"));
    if (m_prefsDlg)
        m_prefsDlg->show();
}

// Builds a new login dialog on each call, replacing the previous one, and runs it modally. The
// controller passed in is null when GetController's object is not a CVTXHostController.
void CVTXBancoraMainWnd::ShowAccountsDialog()
{
    m_accountsDlg = boost::make_shared<CVTXBancoraAppLoginDlg>(
        this, Qt::WindowFlags(), boost::dynamic_pointer_cast<CVTXHostController>(GetController()), m_accounts);
    ExecDialog(*m_accountsDlg);
}

// Returns true without prompting when there is no host controller or state config, no stored
// password, or protection is off. Otherwise it prompts until the password matches (true), or until
// the prompt or the warning box is cancelled (false).
bool CVTXBancoraMainWnd::CheckPassword(int)
{
    const auto host = boost::dynamic_pointer_cast<CVTXHostController>(GetController());
    const auto settings = host ? GetBancoraStateCfg(host) : boost::shared_ptr<CVTXBancoraStateCfg>();
    if (!settings || settings->password.empty() || !bool(settings->usePasswordProtection))
        return true;
    // The machine record is read once per check, before the prompt loop.
    const std::string master = MasterPasswordRecord();
    for (;;) {
        QInputDialog dialog(this);
        dialog.setObjectName(QStringLiteral("passwordDialog"));
        dialog.setWindowTitle(Tr("Preferences Are Locked"));
        dialog.setLabelText(Tr("Please Enter Your Password:"));
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setTextValue(QString());
        // After wrong guesses the dialog stays disabled for the delay; the GUI thread goes on meanwhile.
        if (const qint64 wait = m_passwordLockout.remainingTime(); wait > 0) {
            dialog.setEnabled(false);
            // The dialog is the timer's context object, so the timer is dropped if the dialog is
            // destroyed before it fires.
            QTimer::singleShot(static_cast<int>(wait), &dialog, [&dialog] { dialog.setEnabled(true); });
        }
        if (ExecDialog(dialog) != QDialog::Accepted)
            return false;
        const QString text = dialog.textValue();
        // An empty entry prompts again without counting as a failure.
        if (text.isEmpty())
            continue;
        // Either the configured password or a non-empty machine record unlocks, and a success
        // clears the failure streak.
        if (PasswordMatches(text, settings->password) || (!master.empty() && PasswordMatches(text, master))) {
            m_passwordFailures = 0;
            return true;
        }
        QueueLog(Tr("Preferences Fail to Open"), Tr("Invalid Password"));
        // Each wrong guess in a row waits longer.
        m_passwordLockout.setRemainingTime(PasswordFailureDelayMs(++m_passwordFailures));
        // Retry loops back to a new prompt, which starts disabled for whatever lockout time
        // remains.
        if (ShowModalBox(this, QMessageBox::Warning, Tr("Invalid Password"), Tr("Entered password is not valid!"),
                         QMessageBox::Retry | QMessageBox::Cancel) == QMessageBox::Cancel)
            return false;
    }
}

}  // namespace Veltrix
