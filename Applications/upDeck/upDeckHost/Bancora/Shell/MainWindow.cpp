// The main window's construction, shutdown, form behaviour, module setup and wiring.

#include "VTXBancoraMainWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopWidget>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <QSettings>
#include <QTextDocument>
#include <QVBoxLayout>

#include <boost/make_shared.hpp>

#include <iterator>

#include "VTXApplicationCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXExportLevelsDlg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTrackScrollWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXBeeyTranscriptionTextWindow.h"
#include "VTXChainCfg.h"
#include "VTXDiagnostics.h"
#include "VTXFreeDiskSpaceChecker.h"
#include "VTXGeneralPrefsDlg.h"
#include "VTXGUIListeners.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXJinglesPlayer.h"
#include "VTXLogMachine.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "VTXPluginParameter.h"
#include "VTXPrefsDlg.h"
#include "VTXProgramCfg.h"
#include "VTXQtApplicationBancora.h"
#include "VTXShellMain.h"
#include "VTXSlider.h"
#include "VTXUSBPrefsDlg.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

// Looks the text up under the class name as translation context, the same context a tr() call
// inside a Q_OBJECT class of that name uses, so these free-standing strings find the class's
// entries.
QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

// A widget or dialog the window holds by a shared pointer while a Qt parent may
// own it too: whichever goes first deletes it, the other then does nothing.
template <class T, class... Args>
boost::shared_ptr<T> MakeQObject(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    // A QPointer becomes null as soon as the object is deleted, here when a Qt parent deletes it
    // first. The deleter below then deletes a null pointer, which does nothing.
    QPointer<QObject> guard(object);
    // The deleter ignores the raw pointer it is handed and deletes through its own copy of the
    // guard. The object is deleted once, by whichever of the last shared_ptr and the Qt parent
    // goes first.
    return boost::shared_ptr<T>(object, [guard](T*) { delete guard.data(); });
}

// The value a recorder or player reports while it runs: state 2 on a linear 0..2 parameter.
double RunningState() { return ValueToNormalized(2.0, 3, 0.0, 2.0); }

}  // namespace

// Builds the form, wires the menu actions, timers and converter process, and leaves every
// session-bound action disabled. The widgets, dialogs and listeners that talk to the controller
// are made later by SetupModules, not here.
CVTXBancoraMainWnd::CVTXBancoraMainWnd(QWidget* parent, Qt::WindowFlags flags,
                                       boost::shared_ptr<CVTXHostController> controller, const std::string& address,
                                       const std::string& connectionName, const QString& applicationPath)
    : QMainWindow(parent, flags),
      CVTXModule(controller, address, connectionName),
      m_ui(new Ui::bancoraMainWnd),
      m_logMachine(new CVTXLogMachine(std::string(), 0)),
      m_jingles(new CVTXJinglesPlayer)
{
    InitShellResources();
    m_ui->setupUi(this);
    // BuildMasterSection passes this language to the master strip when it builds it.
    m_language = QLocale::English;
    setAcceptDrops(true);

    appendDiagnosticLine("mainWnd created");

    // Seven key codes and, below, seven numbers, listed in the same order.
    m_hotKeyCodes = {0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A};
    m_hotKeyNumbers = {1, 2, 3, 4, 5, 6, 7};
    AddEventType(EventType::ApplicationEvent);
    m_applicationPath = applicationPath;
    // closeEvent reads m_sessionOpen to decide whether to ask before exit and whether to close the
    // session on the way out. A true m_offlineProcessing skips both session steps there.
    m_sessionOpen = false;
    m_closing = false;
    m_offlineProcessing = false;
    // SendDriverEvent puts this name as the sender of every event it sends.
    m_senderName = kMainWindowSender;

    m_ui->actionExport_Levels_Dialog->setVisible(false);
    ConnectFormActions();

    setWindowTitle(QStringLiteral("Notavi KALX"));

    // 300000 ms is five minutes. The timer runs from construction whether or not a session is
    // open, so SaveSession also gets timeouts while no session is open.
    m_autosaveTimer.setInterval(300000);
    m_autosaveTimer.start();
    connect(&m_autosaveTimer, &QTimer::timeout, this, &CVTXBancoraMainWnd::SaveSession);

    // qOverload picks the int overload of AdjustResolution, the one that takes the screen index
    // that resized(int) passes.
    connect(QApplication::desktop(), &QDesktopWidget::resized, this,
            qOverload<int>(&CVTXBancoraMainWnd::AdjustResolution));
    connect(&m_converter, &QProcess::readyReadStandardOutput, this,
            &CVTXBancoraMainWnd::on_process_readyReadStandardOutput);
    connect(&m_converter, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &CVTXBancoraMainWnd::on_process_finished);
    connect(&m_converter, &QProcess::errorOccurred, this, &CVTXBancoraMainWnd::OnConverterError);
    // Set to two seconds but not started here, so CheckNoSignalAllarm runs only after something
    // starts this timer.
    m_noSignalTimer.setInterval(2000);
    connect(&m_noSignalTimer, &QTimer::timeout, this, &CVTXBancoraMainWnd::CheckNoSignalAllarm);

    // "Exit" closes with the usual window shortcut; the form gives it none.
    const QString exitText = QCoreApplication::translate("bancoraMainWnd", "Exit");
    // Compares against the text translated in the "bancoraMainWnd" context that the form's
    // generated code uses, so the match holds in any language. Only the first match gets the
    // shortcut.
    for (QAction* action : m_ui->menuFile->actions()) {
        if (action->text() == exitText) {
            action->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
            break;
        }
    }
    m_ui->actionAccounts->setVisible(false);
    GuardMenuShortcuts();

    // Runs after setupUi so that rect() already has the form's size, which the centring in
    // PlaceWindow depends on.
    PlaceWindow();
    // The dialog is created hidden. ShowInitDialog shows it, and HandleCommandLineFiles deletes
    // it.
    CreateInitDialog();

    // The yellow "Checking..." look is the starting state of the audio stream button, although the
    // button itself is hidden a few lines below.
    m_ui->jackButton->setStyleSheet(QStringLiteral("QPushButton{background-color: rgb(255, 204, 0); border-radius: 3px;}"));
    m_ui->jackButton->setText(Tr("Checking..."));
    m_ui->jackButton->setToolTip(Tr("Checking audio stream"));

    setConnButtonStyle(false);
    updateBeeyIndication();
    DrawBRIndication(BackupRecorderState());

    // Every action that needs an open session starts disabled here, together with the Transport
    // and Edit menus below.
    for (QAction* action : {m_ui->actionClose, m_ui->actionSave, m_ui->actionProperties, m_ui->actionExport,
                            m_ui->actionTo_Local_Folder, m_ui->actionExport_Levels_Dialog, m_ui->actionSaveAs})
        action->setEnabled(false);
    m_ui->menuTransport->setEnabled(false);
    m_ui->menuEdit->setEnabled(false);

    m_ui->beeyButton->hide();
    m_ui->jackButton->hide();

    // With the fallback off, Qt does not close the top-level windows by itself when the desktop
    // session ends. commitData, connected next, handles that request instead.
    QGuiApplication::setFallbackSessionManagementEnabled(false);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CVTXBancoraMainWnd::commitData);

    // Qt::NoFocus keeps these status and view buttons from ever taking keyboard focus, so key
    // presses are never delivered to them.
    for (QPushButton* button : {m_ui->jackButton, m_ui->connectionButton, m_ui->brButton, m_ui->beeyButton,
                                m_ui->buttonMinimize, m_ui->buttonMicromize})
        button->setFocusPolicy(Qt::NoFocus);
    m_ui->beeyButton->setText(QStringLiteral("Beey"));

    // Translated here and kept in a member, because the destructor writes it to the log as its
    // closing entry.
    m_closingText = Tr("Application Closed");
    setFixedHeight(kMainWindowHeight);
}

// Connects each menu action and the two view buttons to its handler. It also hides the entries
// that are not offered: Save, Recent Sessions and the two transcription window actions.
void CVTXBancoraMainWnd::ConnectFormActions()
{
    Ui::bancoraMainWnd* ui = m_ui.get();
    connect(ui->actionExport_Levels_Dialog, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowExportLevelsDialog);
    connect(ui->actionNew, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowNewSessionDialog);
    connect(ui->actionOpen, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowOpenSessionDialog);
    connect(ui->actionOpen_Other, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowOpenImportDialog);
    connect(ui->actionExtAudioFile, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowOpenSomeAudioFileDialog);
    connect(ui->actionDSS_DS2_File, &QAction::triggered, this, &CVTXBancoraMainWnd::ONShowImportDSSDialog);
    connect(ui->actionProperties, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowPropertiesDialog);
    connect(ui->actionAbout, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowAboutDialog);
    connect(ui->actionClose, &QAction::triggered, this, &CVTXBancoraMainWnd::OnCloseSessionAction);
    connect(ui->actionSave, &QAction::triggered, this, &CVTXBancoraMainWnd::SaveSession);
    connect(ui->actionSaveAs, &QAction::triggered, this, &CVTXBancoraMainWnd::SaveAs);
    connect(ui->actionExport, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowExportDialog);
    connect(ui->actionTo_Local_Folder, &QAction::triggered, this, &CVTXBancoraMainWnd::TransferToLocalFolder);
    connect(ui->actionCheck_for_Update, &QAction::triggered, this, &CVTXBancoraMainWnd::OpenVideosLink);
    // triggered(bool) passes the action's checked state to SwitchBetweenViews as the view to
    // switch to. The button below passes the checked flag of its clicked(bool) signal in the same
    // way.
    connect(ui->actionMini_View, &QAction::triggered, this, qOverload<bool>(&CVTXBancoraMainWnd::SwitchBetweenViews));
    connect(ui->actionBancora_Manual, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowManual);
    connect(ui->buttonMinimize, &QPushButton::clicked, this, qOverload<bool>(&CVTXBancoraMainWnd::SwitchBetweenViews));
    connect(ui->buttonMicromize, &QPushButton::clicked, this, &CVTXBancoraMainWnd::SwitchToMicroView);
    connect(ui->actionMicro_View, &QAction::triggered, this, &CVTXBancoraMainWnd::SwitchToMicroView);
    // Tooltips are turned on for the recent sessions menu, but the menu's entry itself is hidden
    // on the next line.
    ui->menuRecent_Sessions->setToolTipsVisible(true);
    ui->menuRecent_Sessions->menuAction()->setVisible(false);
    ui->actionSave->setVisible(false);
    connect(ui->actionAccounts, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowAccountsDialog);
    connect(ui->actionDelete_old_sessions_dialog, &QAction::triggered, this,
            &CVTXBancoraMainWnd::OnAskForDeleteOldSessionsDlg);
    // All four view settings share one handler, so OnViewSettingsActionChanged runs whichever of
    // them changes.
    for (QAction* action : {ui->actionShow_Quick_Start_Dialog_at_Startup, ui->actionShow_in_Mini_View_after_Startup,
                            ui->actionMini_View_is_Always_On_Top, ui->actionFull_View_is_Always_On_Top})
        connect(action, &QAction::triggered, this, &CVTXBancoraMainWnd::OnViewSettingsActionChanged);
    connect(ui->actionShow_Beey_transcription_window, &QAction::triggered, this,
            &CVTXBancoraMainWnd::OnShowBeeyTranscriptionWindow);
    connect(ui->actionBeey_Window_is_Always_On_Top, &QAction::triggered, this,
            &CVTXBancoraMainWnd::OnBeeyWindowAlwaysOnTopChanged);
    ui->actionShow_Beey_transcription_window->setVisible(false);
    ui->actionBeey_Window_is_Always_On_Top->setVisible(false);
    connect(ui->beeyButton, &QPushButton::clicked, this, &CVTXBancoraMainWnd::OnShowBeeyTranscriptionWindow);
    connect(ui->actionShow_logs_in_external_application, &QAction::triggered, this,
            &CVTXBancoraMainWnd::ShowLogsInExternalApp);
    connect(ui->actionPreferences, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowPreferencesDialog);
    // The window's own NoSessionOpen goes to the same message slot that the widgets' signals reach
    // in ConnectWidgets.
    connect(this, &CVTXBancoraMainWnd::NoSessionOpen, this, &CVTXBancoraMainWnd::ShowNoSessionMessage);
}

// Moves the window to the position saved by the destructor when it still lies on the screen, and
// otherwise centres it. For example, on a 1920x1080 screen at the origin the centre is (959, 539).
// A window with rect() 1000 wide, whose centre x is 499, gets x = 460.
void CVTXBancoraMainWnd::PlaceWindow()
{
    // screen() can be null before the window has been shown, so the primary screen is used
    // instead. If that is missing too, the empty rect contains no point and the centred position
    // is used.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    const QPoint centred = screenRect.center() - rect().center();
    QSettings settings;
    QPoint position = settings.value(QStringLiteral("MainWndPos"), centred).toPoint();
    // Only the saved top-left point is tested. A position is kept as long as that corner lies on
    // the screen, wherever the rest of the window falls.
    if (!screenRect.contains(position))
        position = centred;
    move(position);
}

void CVTXBancoraMainWnd::CreateInitDialog()
{
    // CustomizeWindowHint with only WindowTitleHint gives the dialog a title bar without the
    // system buttons, so the user cannot close it.
    m_initDialog = new QDialog(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(m_initDialog);
    auto* label = new QLabel(Tr("Initializing Notavi KALX application..."), m_initDialog);
    label->setObjectName(QStringLiteral("initLabel"));
    layout->addWidget(label, 0, Qt::AlignHCenter);
    // Sizes the dialog to fit its label before it is first shown.
    m_initDialog->adjustSize();
}

CVTXBancoraMainWnd::~CVTXBancoraMainWnd()
{
    // The steps run in order: stop the clock, release the hot keys, log the closing text, stop
    // autosave, save the position, stop the background job, then shut down the widgets and
    // listeners.
    appendDiagnosticLine("mainWnd destr");
    // A restart under way on the worker gives up at once.
    m_jackClock->Stop();
    UnregisterHotKeys();
    sLogDescription closing(m_closingText.toStdString(), m_roomName);
    m_logMachine->insertLog(closing);
    m_autosaveTimer.stop();
    // Writes the key that PlaceWindow reads at the next start.
    QSettings().setValue(QStringLiteral("MainWndPos"), pos());
    if (m_sessionManager)
        m_sessionManager->StopBackgroundJob();
    // The saved execution state of the desktop is given back by the keep-awake owner when it goes.
    // Widgets and listeners go before the module part unregisters from the controller.
    Shutdown();
}

// LinkListenersAndWidgets passes m_miniWindow to the input and output chain listeners during
// SetupModules.
void CVTXBancoraMainWnd::SetMiniWindow(boost::shared_ptr<CVTXBancoraMainWndMini> mini) { m_miniWindow = std::move(mini); }

void CVTXBancoraMainWnd::ShowInitDialog()
{
    // Returns without doing anything after HandleCommandLineFiles has deleted the dialog.
    if (!m_initDialog)
        return;
    m_initDialog->show();
    m_initDialog->raise();
}

// Each part is checked for null, so a call made before SetupModules sets only the flags and the
// recorder mode, and skips the parts not yet built.
void CVTXBancoraMainWnd::EnterRecorderMode()
{
    m_recorderFeatures = true;
    SetRecorderMode(true);
    if (m_sessionManager)
        m_sessionManager->SetCacheInWorkingFolder(true);
    if (m_prefsDlg && m_prefsDlg->networkPage)
        m_prefsDlg->networkPage->SessionOpened(true);
    if (m_markers)
        m_markers->UpdateNavigationTooltips(true);
}

// Starts the cache worker when the check date is missing, cannot be parsed, or lies more than
// seven days back. For example, a check 8 days ago gives daysTo 8 > 7, so the worker runs, while 7
// days ago does not. A stored date in the future gives a negative count, so no check runs until 8
// days after that date.
void CVTXBancoraMainWnd::DecideCacheCheck()
{
    QSettings settings;
    const QString stored = settings.value(QStringLiteral("LastCachesCheckDate"), QString()).toString();
    const QDate last = QDate::fromString(stored, Qt::ISODate);
    const QDate today = QDate::currentDate();
    if (stored.isEmpty() || !last.isValid() || last.daysTo(today) > 7) {
        // Today's date is stored before the worker starts, so a worker that fails still counts as
        // a check for the next seven days.
        settings.setValue(QStringLiteral("LastCachesCheckDate"), today.toString(Qt::ISODate));
        // The caller has to make sure m_sessionManager is set; HandleCommandLineFiles checks it
        // first.
        m_sessionManager->StartCacheWorker();
    }
}

// Ends the startup phase: removes the init dialog, may start the cache check, then either shows
// the start dialog or opens the first file given.
void CVTXBancoraMainWnd::HandleCommandLineFiles(const QStringList& files)
{
    if (m_initDialog) {
        m_initDialog->hide();
        // The dialog is deleted directly and the pointer cleared, so ShowInitDialog and any later
        // call here skip it.
        delete m_initDialog;
        m_initDialog = nullptr;
    }
    if (m_sessionManager)
        DecideCacheCheck();
    if (files.isEmpty())
        ShowStartDialog();
    // The driver reset is sent in both cases, after the start dialog call and before any file
    // opens.
    SendDriverEvent(EventID::DriverReset);
    if (!files.isEmpty()) {
        // Only the first file is taken; any others are ignored. It goes through the same path as a
        // dropped file, 200 ms later, from the event loop.
        m_pendingDroppedFile = files.first();
        QTimer::singleShot(200, this, &CVTXBancoraMainWnd::HandleOpenDnDFiles);
    }
}

void CVTXBancoraMainWnd::SendDriverEvent(const char* eventID)
{
    // Addresses the event from m_senderName to the host's audio interface address. With no
    // controller, nothing is sent.
    if (GetController())
        GetController()->SendMessage(boost::make_shared<CVTXEvent>(kGUIConnection, m_senderName, kASIOHostAddress,
                                                                   EventType::AudioInterfaceEvent, eventID),
                                     std::vector<std::string>());
}

double CVTXBancoraMainWnd::ReadModuleState(const std::string& address)
{
    // Starts at -1 and comes back as -1 when there is no controller or when the call leaves the
    // value unwritten. closeEvent compares the result with RunningState() for exact equality.
    double value = -1.0;
    if (GetController())
        GetController()->GetModuleParameter(address, 0, &value);
    return value;
}

bool CVTXBancoraMainWnd::AskBeforeExit(const QString& text)
{
    // The box is parented to whatever window is active, so it shows over an open dialog as well.
    // Only a Yes answer returns true.
    return ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, windowTitle(), text,
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Closes the window without questions in response to a signal, then calls ended once the close is
// done. A 50 ms timer polls until no dialog's nested event loop is left and the close went
// through.
void CVTXBancoraMainWnd::EndOnSignal(std::function<void()> ended)
{
    appendDiagnosticLine("ending on a signal");
    m_closeWithoutQuestions = true;
    BeginProgramEnd();
    CloseBoxesForTheEnd();
    // The timer is parented to the window, so it goes with the window if the window is destroyed
    // first.
    auto* wait = new QTimer(this);
    bool closeAsked = false;
    // closeAsked is the lambda's own copy, captured by value in a mutable lambda, so close() is
    // called at most once however many ticks pass. The timer stops and ended runs only once
    // m_closeAccepted is set or QuitsAfterClose() is false.
    connect(wait, &QTimer::timeout, this, [this, wait, closeAsked, ended = std::move(ended)]() mutable {
        // A dialog's caller goes on after its answer: the window closes only
        // once every such loop has returned, so none is destroyed under one.
        if (QThread::currentThread()->loopLevel() != 1)
            return;
        if (!closeAsked) {
            closeAsked = true;
            // A quit already under way (its question answered) finishes by itself.
            if (!m_closeAccepted && !QuitsAfterClose())
                close();
        }
        if (m_closeAccepted || !QuitsAfterClose()) {
            wait->stop();
            wait->deleteLater();
            ended();
        }
    });
    wait->start(50);
}

// The close path runs in three stages: ask one question, run the exit steps, then close the
// session. A session command that is still waiting makes it ignore the event and run again later.
// The flags below carry what an earlier pass has already done: m_quitAfterClose marks the exit
// steps as done, and m_exitAnswered marks the question as answered.
void CVTXBancoraMainWnd::closeEvent(QCloseEvent* event)
{
    // The window goes only after a session command that waits has ended
    // (its rest is queued first), and asks again then.
    auto closeAfterTheWait = [this, event] {
        // Ignoring the event keeps the window open. The continuation is registered only once
        // however many closes arrive. It calls close() from the event loop through a zero timer,
        // not from inside the session manager's callback.
        event->ignore();
        if (!m_closeQueued) {
            m_closeQueued = true;
            m_sessionManager->ContinueAfterWait([this] {
                m_closeQueued = false;
                QTimer::singleShot(0, this, &QWidget::close);
            });
        }
    };
    if (m_sessionManager && m_sessionManager->IsWaiting()) {
        // Without questions (a signal) it goes without asking afterwards too.
        m_quitAfterClose = m_quitAfterClose || m_closeWithoutQuestions;
        closeAfterTheWait();
        return;
    }
    // Each flag is read once and then reset, so it affects only this pass.
    const bool closedBefore = m_quitAfterClose;
    m_quitAfterClose = false;
    const double running = RunningState();
    // These are the same effect addresses that CreateGuiListeners gives the recorder listener (0,
    // 1) and the player listener (1, 0).
    const bool recording = ReadModuleState(MakeEffectModuleAddress(0, 1)) == running;
    const bool playing = ReadModuleState(MakeEffectModuleAddress(1, 0)) == running;
    const bool answered = m_exitAnswered;
    m_exitAnswered = false;
    // Without questions every answer is yes: the recording is stopped and kept.
    bool asked = m_closeWithoutQuestions || answered;
    bool yes = true;
    // At most one question is asked, in order of priority: recording, then playback, then an open
    // session. For example, while recording with a session open, only the recording question
    // appears.
    if (m_closeWithoutQuestions || closedBefore || answered)
        ;
    else if (recording) {
        asked = true;
        yes = AskBeforeExit(Tr("Recording in progress. Are you sure to exit the application?"));
    } else if (playing) {
        asked = true;
        yes = AskBeforeExit(Tr("Playback in progress. Are you sure to exit the application?"));
    } else if (m_sessionOpen) {
        asked = true;
        yes = AskBeforeExit(Tr("Session is opened. Are you sure to exit the application?"));
    }
    // A termination signal that came while the question was open answers it.
    if (m_closeWithoutQuestions)
        yes = true;
    if (!yes) {
        event->ignore();
        return;
    }
    // Runs only after the exit has been confirmed, or when no question was needed.
    BeginProgramEnd();
    // The recording ends while the driver still runs, before it is prepared
    // for the exit; the window closes after that, without asking again.
    if (!closedBefore && m_sessionOpen && !m_offlineProcessing && EndRecordingThen([] {})) {
        if (m_sessionManager && m_sessionManager->IsWaiting()) {
            m_exitAnswered = true;
            closeAfterTheWait();
            return;
        }
    }
    // The exit steps run once: close the transcription window, mark the exit as closing when a
    // question was asked, prepare the driver for the exit, and send 0 to the offline processor's
    // "Export Dialog" parameter.
    if (!closedBefore) {
        if (m_transcriptionWindow)
            m_transcriptionWindow->close();
        if (asked)
            m_closing = true;
        SendDriverEvent(EventID::DriverPrepareToExit);
        if (GetController())
            GetController()->SendParameterChange(
                sParameterChange(kOfflineProcessorAddress, kGUIConnection, "Export Dialog", 0, 0.0));
    }
    bool closedHere = false;
    // Sessions held for offline processing are not closed here. An open session is closed, and if
    // its exporters keep the manager waiting, m_quitAfterClose makes the next pass skip both the
    // question and the exit steps.
    if (m_sessionOpen && !m_offlineProcessing) {
        OnCloseSessionAction();
        closedHere = true;
        // The exporters finish their files: the window closes after them,
        // without asking again.
        if (m_sessionManager && m_sessionManager->IsWaiting()) {
            m_quitAfterClose = true;
            closeAfterTheWait();
            return;
        }
    }
    // The idle timer stops only when this pass or an earlier one closed the session.
    if (closedHere || closedBefore)
        if (auto* app = qobject_cast<CVTXQtApplicationBancora*>(QCoreApplication::instance()))
            app->StopIdleTimer();
    // EndOnSignal polls this flag to know when the close went through.
    m_closeAccepted = true;
    event->accept();
}

// When interaction is allowed, the end of the desktop session is cancelled and that is logged.
// Otherwise it cannot be cancelled, and the failure is logged with its reason.
void CVTXBancoraMainWnd::commitData(QSessionManager& manager)
{
    if (manager.allowsInteraction()) {
        sLogDescription request(Tr("Windows Restart Blocked").toStdString(), m_roomName);
        m_logMachine->insertLog(request);
        manager.cancel();
    } else {
        sLogDescription request(Tr("Windows Restart Blocked Failed").toStdString(), m_roomName, std::string(),
                                std::string(), Tr("Interaction not allowed.").toStdString());
        m_logMachine->insertLog(request);
    }
}

void CVTXBancoraMainWnd::showEvent(QShowEvent* event)
{
    // The micro view action is unchecked every time the full window is shown.
    m_ui->actionMicro_View->setChecked(false);
    QMainWindow::showEvent(event);
}

QWidget* CVTXBancoraMainWnd::GetSessionNameField() const
{
    // Null until SetupModules has created the transport widget.
    return m_transport ? static_cast<QWidget*>(m_transport->GetSessionNameField()) : nullptr;
}

// ------------------------------------------------------------------ court log

void CVTXBancoraMainWnd::InsertLog(sLogDescription request) { m_logMachine->insertLog(request); }

// QStringList::value returns an empty string for a missing index, so an empty list gives two empty
// texts. The name fills the first field; the two fields after it stay empty.
void CVTXBancoraMainWnd::InsertLogByStrings(QString name, QStringList texts)
{
    // A third text has no place in an entry and is dropped with any further ones.
    sLogDescription request(name.toStdString(), std::string(), std::string(), texts.value(0).toStdString(),
                            texts.value(1).toStdString());
    request.kind = -1;
    m_logMachine->insertLog(request);
}

void CVTXBancoraMainWnd::InsertLogByBRStrings(QString name, QStringList texts)
{
    // Identical to InsertLogByStrings apart from the "BR - " prefix on the name.
    InsertLogByStrings(QStringLiteral("BR - ") + name, texts);
}

// Maps a connection code to a word and a detail text. For example, code 3 logs the fixed prefix
// plus "Reconnecting", with "Ping OK" as detail.
void CVTXBancoraMainWnd::InsertLogByHWNtwCode(int code)
{
    static const struct {
        const char* word;
        const char* level1;
    } kCodes[] = {{"Lost", "After alive timeout"}, {"Connected", ""}, {"Reconnected", ""},
                  {"Reconnecting", "Ping OK"}, {"Reconnecting", "Ping FALSE"}};
    // Codes outside 0..4, negative ones included, log the bare prefix with an empty detail instead
    // of reading past the table.
    const bool known = code >= 0 && code < static_cast<int>(std::size(kCodes));
    sLogDescription request(std::string("KALX - Control connection - ") + (known ? kCodes[code].word : ""),
                            std::string(), std::string(), known ? kCodes[code].level1 : "");
    request.kind = -1;
    m_logMachine->insertLog(request);
}

// ------------------------------------------------------------- module setup

int CVTXBancoraMainWnd::SetupModules(CVTXSerializablePtr config)
{
    // The config is stored twice: once in the module part and once in m_config.
    SetConfigRecord(config);
    m_config = config;
    m_ui->beeyButton->hide();
    m_ui->connectionButton->hide();
    m_ui->brButton->hide();
    setConnButtonStyle(false);
    // The result is 0 when both a config and a controller are present and 1 otherwise. The setup
    // below runs in both cases.
    const int result = config && GetController() ? 0 : 1;

    // Null when the config is not an application config. The preferences then get an empty record,
    // and InitializeGuiListeners returns at once.
    m_appConfig = boost::dynamic_pointer_cast<CVTXApplicationCfg>(config);
    const boost::shared_ptr<IVTXController> controller = GetController();

    // The preferences dialog has to exist before CreateWidgets and ConnectWidgets, which read its
    // USB, network and audio pages.
    m_prefsDlg = MakeQObject<CVTXPrefsDlg>(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                            Qt::WindowCloseButtonHint,
                                                  controller, kPreferencesAddress, kGUIConnection);
    m_prefsDlg->Initialize(m_appConfig ? m_appConfig->preferences : CVTXSerializablePtr());
    // activeWindow() can be null here, which leaves the dialog without a parent. The shared
    // pointer is then its only owner.
    m_exportDlg = MakeQObject<CVTXBancoraExportDlg>(controller, QApplication::activeWindow(),
                                                           Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    CreateWidgets();
    ConnectWidgets();

    // Made after CreateWidgets because it takes m_transport as its owner object.
    m_sessionManager = boost::make_shared<CVTXBancoraSessionManager>(
        boost::dynamic_pointer_cast<CVTXHostController>(controller));
    m_sessionManager->SetOwnerObject(m_transport.get());
    m_sessionManager->SetSourcePath(m_applicationPath.toStdString());
    connect(m_transport.get(), &CVTXBancoraTransportControlWdg::TrackDurationChanged, m_sessionManager.get(),
            &CVTXBancoraSessionManager::SetRecordingLength);
    // Direct: the job is built while the closing session is still loaded.
    connect(m_sessionManager.get(), &CVTXBancoraSessionManager::LiveExportFilesFinished, this,
            &CVTXBancoraMainWnd::OnLiveExportFilesFinished, Qt::DirectConnection);
    // Markers and notes are on disk within about a second of a change, not
    // only at the periodic save: the first change starts the wait and later
    // ones ride along, so a burst of changes is one save.
    m_changeSaveTimer.setSingleShot(true);
    m_changeSaveTimer.setInterval(1000);
    connect(&m_changeSaveTimer, &QTimer::timeout, this, &CVTXBancoraMainWnd::SaveSession);
    // Bound to the timer's life: the manager, which goes after it, clears
    // the notes when it closes the session on its way out.
    connect(m_markers.get(), &CVTXBancoraMarkersControlWdg::MarkerListChanged, &m_changeSaveTimer,
            [this] { ScheduleChangeSave(); });
    // Notes() may be null. Only marker changes then schedule the quick save.
    if (QTextDocument* notes = m_sessionManager->Notes())
        connect(notes, &QTextDocument::contentsChanged, &m_changeSaveTimer, [this] { ScheduleChangeSave(); });

    m_diskChecker = boost::make_shared<CVTXFreeDiskSpaceChecker>();
    connect(m_diskChecker.get(), &CVTXFreeDiskSpaceChecker::FreeDiskSpaceSecs, m_transport.get(),
            &CVTXBancoraTransportControlWdg::CheckDiskSpaceWarning);
    CVTXHWNetworkPrefsDlg* network = m_prefsDlg->networkPage;
    // Both the network page and the transport widget trigger the same jingle slot.
    if (network)
        connect(network, &CVTXHWNetworkPrefsDlg::VyvolaniActivated, m_jingles.get(), &CVTXJinglesPlayer::onVyvolani);
    connect(m_transport.get(), &CVTXBancoraTransportControlWdg::VyvolaniActivated, m_jingles.get(),
            &CVTXJinglesPlayer::onVyvolani);
    if (network)
        connect(network, &CVTXHWNetworkPrefsDlg::InformAboutUnaccessibleBR, this,
                &CVTXBancoraMainWnd::OnUnaccessibleBRInfo, Qt::QueuedConnection);
    // Sessions live in the working folder: another folder ends the open one, without an export.
    if (CVTXGeneralPrefsDlg* general = m_prefsDlg->generalPage)
        connect(general, &CVTXGeneralPrefsDlg::WorkingFolderChanged, this,
                qOverload<>(&CVTXBancoraMainWnd::CloseSession));

    // Has to run after CreateWidgets, since the state listener takes m_transport.
    CreateGuiListeners();
    // Parented to the window, so Qt deletes it with the window.
    m_transcriptionWindow = new CVTXBeeyTranscriptionTextWindow(this);
    CheckAndSetBeeyWindowOnTopStatus();

    // Emptied before BuildChannelRow fills it again, channel by channel.
    m_inputStrips.clear();
    // Runs after CreateGuiListeners; any listener without a matching config is left uninitialised.
    InitializeGuiListeners();
    BuildChannelRow();
    PlaceScrollWidget();
    BuildMasterSection();
    // Has to exist before LinkListenersAndWidgets, which gives its track controls to the second fx
    // listener.
    m_exportLevelsDlg = MakeQObject<CVTXExportLevelsDlg>(controller, QApplication::activeWindow(),
                                                         Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(this, &CVTXBancoraMainWnd::SessionOpened, m_exportLevelsDlg.get(), &CVTXExportLevelsDlg::SessionOpened);
    LinkListenersAndWidgets();

    // The window size is updated 200 ms later, once the event loop has laid out the widgets added
    // above.
    QTimer::singleShot(200, this, &CVTXBancoraMainWnd::updateWindowSize);
    // The start view comes from the MiniViewAfterStartup setting and is the full view when the
    // setting is missing.
    SwitchBetweenViews(QSettings().value(QStringLiteral("MiniViewAfterStartup"), false).toBool());
    m_ui->frame->setMaximumWidth(m_transport->width());
    return result;
}

// Creates the transport, markers and scroll widgets. It routes the USB pedal to the transport and
// places the markers inside the transport widget. The scroll widget is placed later, by
// PlaceScrollWidget.
void CVTXBancoraMainWnd::CreateWidgets()
{
    const boost::shared_ptr<IVTXController> controller = GetController();
    m_transport = MakeQObject<CVTXBancoraTransportControlWdg>(controller);
    if (CVTXUSBPrefsDlg* usb = m_prefsDlg->usbPage) {
        connect(usb, qOverload<>(&CVTXUSBPrefsDlg::signal_playpause), m_transport.get(),
                qOverload<>(&CVTXBancoraTransportControlWdg::PedalPlayPause));
        connect(usb, qOverload<int>(&CVTXUSBPrefsDlg::signal_playpause), m_transport.get(),
                qOverload<int>(&CVTXBancoraTransportControlWdg::PedalPlayPause));
        connect(usb, &CVTXUSBPrefsDlg::signal_forward, m_transport.get(),
                &CVTXBancoraTransportControlWdg::ClickOnForwardButton);
        connect(usb, &CVTXUSBPrefsDlg::signal_rewind, m_transport.get(),
                &CVTXBancoraTransportControlWdg::ClickOnRewindButton);
        // Passes the address of m_fxMapping, a member of this window, to the USB page.
        usb->SetFXKeyMapping(&m_fxMapping);
    }
    m_ui->leftLayout->addWidget(m_transport.get());
    m_ui->mainLayout->setAlignment(Qt::AlignTop);
    m_ui->leftLayout->setAlignment(Qt::AlignLeft);

    m_markers = MakeQObject<CVTXBancoraMarkersControlWdg>(controller);
    // The markers widget goes into the transport widget's layout found by object name. If no
    // layout has that name, the widget is added to no layout.
    if (auto* markersLayout = m_transport->findChild<QLayout*>(QStringLiteral("markersLayout")))
        markersLayout->addWidget(m_markers.get());
    m_markers->update();

    m_scroll = MakeQObject<CVTXBancoraTrackScrollWdg>(controller);
}

// Connects the widgets and preference pages to each other and to the window. Without the network
// page, the remote control links at the end are skipped.
void CVTXBancoraMainWnd::ConnectWidgets()
{
    CVTXBancoraTransportControlWdg* transport = m_transport.get();
    CVTXBancoraMarkersControlWdg* markers = m_markers.get();
    CVTXBancoraTrackScrollWdg* scroll = m_scroll.get();
    Ui::bancoraMainWnd* ui = m_ui.get();
    CVTXHWNetworkPrefsDlg* network = m_prefsDlg->networkPage;
    CVTXAudioPrefsDlg* audio = m_prefsDlg->audioPage;
    // A queued slot runs later from the event loop, not inside the call that emits the signal.
    const auto queued = Qt::QueuedConnection;
    if (audio)
        audio->SetProcessCheck([this](const std::string&, std::function<void(EVTXProcessLook)> answer) {
            AskJackServerState(std::move(answer));
        });

    connect(ui->actionInsert_marker, &QAction::triggered, markers, &CVTXBancoraMarkersControlWdg::ShowMarkerEditDialog);
    connect(transport, &CVTXBancoraTransportControlWdg::IsExporting, this, &CVTXBancoraMainWnd::ShowExportInProgressMessage);
    connect(markers, &CVTXBancoraMarkersControlWdg::IsExporting, this, &CVTXBancoraMainWnd::ShowExportInProgressMessage);
    connect(scroll, &CVTXBancoraTrackScrollWdg::IsExporting, this, &CVTXBancoraMainWnd::ShowExportInProgressMessage);
    connect(transport, &CVTXBancoraTransportControlWdg::NoSessionOpen, this, &CVTXBancoraMainWnd::ShowNoSessionMessage);
    connect(markers, &CVTXBancoraMarkersControlWdg::NoSessionOpen, this, &CVTXBancoraMainWnd::ShowNoSessionMessage);
    connect(scroll, &CVTXBancoraTrackScrollWdg::NoSessionOpen, this, &CVTXBancoraMainWnd::ShowNoSessionMessage);
    connect(markers, &CVTXBancoraMarkersControlWdg::MarkersUpdatedInExportedSession, this,
            &CVTXBancoraMainWnd::OnUpdateMarkersForExportedSession, queued);

    // Connections on the same object and signal are called in the order they were made. The three
    // widgets therefore see SessionOpened before SetSessionOpened runs, and the network page,
    // connected last, sees it after them.
    connect(this, &CVTXBancoraMainWnd::SessionOpened, transport, &CVTXBancoraTransportControlWdg::SessionOpen);
    connect(this, &CVTXBancoraMainWnd::SessionOpened, markers, &CVTXBancoraMarkersControlWdg::SessionOpen);
    connect(this, &CVTXBancoraMainWnd::SessionOpened, scroll, &CVTXBancoraTrackScrollWdg::SessionOpen);
    connect(this, &CVTXBancoraMainWnd::SessionOpened, this, &CVTXBancoraMainWnd::SetSessionOpened);

    connect(ui->actionStop, &QAction::triggered, transport, &CVTXBancoraTransportControlWdg::ClickOnStopButton);
    connect(ui->actionPlay, &QAction::triggered, transport, &CVTXBancoraTransportControlWdg::ClickOnPlayButton);
    connect(ui->actionRewind, &QAction::triggered, transport, &CVTXBancoraTransportControlWdg::ClickOnRewindButton0);
    connect(ui->actionForward, &QAction::triggered, transport, &CVTXBancoraTransportControlWdg::ClickOnForwardButton0);
    connect(ui->actionPrevious_Marker, &QAction::triggered, markers, &CVTXBancoraMarkersControlWdg::ClickOnPreviousButton);
    connect(ui->actionNext_Marker, &QAction::triggered, markers, &CVTXBancoraMarkersControlWdg::ClickOnNextButton);
    if (network)
        connect(ui->actionForce_Reconnect, &QAction::triggered, network, &CVTXHWNetworkPrefsDlg::ForceReconnect);
    connect(ui->actionTestFnc1, &QAction::triggered, this, &CVTXBancoraMainWnd::HandleTestFnc1);
    // Both actions stay connected and only their menu entries are hidden.
    ui->actionForce_Reconnect->setVisible(false);
    ui->actionTestFnc1->setVisible(false);

    if (network) {
        connect(network, &CVTXHWNetworkPrefsDlg::ConnectionStateChanged, this,
                &CVTXBancoraMainWnd::OnConnectionStateChanged, queued);
        connect(network, &CVTXHWNetworkPrefsDlg::BRStateChanged, this, &CVTXBancoraMainWnd::OnBRStateChanged, queued);
        connect(network, &CVTXHWNetworkPrefsDlg::SendLogCode, this, &CVTXBancoraMainWnd::InsertLogByHWNtwCode, queued);
        connect(network, &CVTXHWNetworkPrefsDlg::SendBRLogCodeAndQstring, this,
                &CVTXBancoraMainWnd::InsertLogByBRStrings, queued);
        connect(network, &CVTXHWNetworkPrefsDlg::SendMicTestEvent, this, &CVTXBancoraMainWnd::OnMicTestEvent, queued);
        // Log signals use direct connections, so each entry is written during the emitting call.
        connect(network, &CVTXHWNetworkPrefsDlg::SendLogStrings, this, &CVTXBancoraMainWnd::InsertLogByStrings);
    }
    if (audio) {
        connect(audio, &CVTXAudioPrefsDlg::SomethingWithJack, this, &CVTXBancoraMainWnd::OnSomethingWithJack, queued);
        connect(audio, &CVTXAudioPrefsDlg::ASIOinitialized, this, &CVTXBancoraMainWnd::OnAsioInitiated, queued);
        connect(audio, &CVTXAudioPrefsDlg::ItIsJack, this, &CVTXBancoraMainWnd::onIsJack, queued);
        connect(audio, &CVTXAudioPrefsDlg::SendLog, this, &CVTXBancoraMainWnd::InsertLog);
    }
    connect(transport, &CVTXBancoraTransportControlWdg::SendLog, this, &CVTXBancoraMainWnd::InsertLog);

    // The slow and fast images light as the speed leaves normal.
    connect(scroll, &CVTXBancoraTrackScrollWdg::SpeedSliderValueChanged, transport,
            &CVTXBancoraTransportControlWdg::OnSpeedSliderValueChange);
    connect(transport, &CVTXBancoraTransportControlWdg::GuiAreaChanged, this, &CVTXBancoraMainWnd::ChangeGuiArea);
    connect(markers, &CVTXBancoraMarkersControlWdg::GuiAreaChanged, this, &CVTXBancoraMainWnd::ChangeGuiArea);
    connect(scroll, &CVTXBancoraTrackScrollWdg::GuiAreaChanged, this, &CVTXBancoraMainWnd::ChangeGuiArea);
    connect(transport, &CVTXBancoraTransportControlWdg::TrackDurationChanged, markers,
            &CVTXBancoraMarkersControlWdg::SetTrackDuration);
    connect(markers, &CVTXBancoraMarkersControlWdg::TrackTimeSet, transport, &CVTXBancoraTransportControlWdg::SetTime);
    connect(transport, &CVTXBancoraTransportControlWdg::OpenURLbuttonPressed, this, &CVTXBancoraMainWnd::OnOpenKALXurl);
    connect(transport, &CVTXBancoraTransportControlWdg::AutoMarkInsert, markers,
            qOverload<const QString&, double, bool>(&CVTXBancoraMarkersControlWdg::AddMarker));
    connect(transport, &CVTXBancoraTransportControlWdg::AskForDeleteSessionsDlg, this,
            &CVTXBancoraMainWnd::OnAskForDeleteOldSessionsDlg);

    // Every link below goes both ways between the transport or markers widget and the network
    // page. Without that page, none of them is made.
    if (!network)
        return;
    // State flows out from the transport widget to the network page: playback, recording, times
    // and the custom controls.
    connect(transport, &CVTXBancoraTransportControlWdg::PlaybackStateChanged, network, &CVTXHWNetworkPrefsDlg::setPlaybackStateChanged);
    connect(transport, &CVTXBancoraTransportControlWdg::PlaybackControlActivated, network, &CVTXHWNetworkPrefsDlg::setPlaybackControlActivated);
    connect(transport, &CVTXBancoraTransportControlWdg::RecordStateChanged, network, &CVTXHWNetworkPrefsDlg::setRecordStateChanged);
    connect(transport, &CVTXBancoraTransportControlWdg::RecordControlActivated, network, &CVTXHWNetworkPrefsDlg::setRecordControlActivated);
    connect(transport, &CVTXBancoraTransportControlWdg::TrackTimeSet, network, &CVTXHWNetworkPrefsDlg::setPlaybackTime);
    connect(transport, &CVTXBancoraTransportControlWdg::TrackTimeValueChanged, network, &CVTXHWNetworkPrefsDlg::setPlaybackTimeValue);
    connect(transport, &CVTXBancoraTransportControlWdg::TrackRecTimeSet, network, &CVTXHWNetworkPrefsDlg::setRecordTime);
    connect(transport, &CVTXBancoraTransportControlWdg::TrackRecTimeValueChanged, network, &CVTXHWNetworkPrefsDlg::setRecordTimeValue);
    connect(transport, &CVTXBancoraTransportControlWdg::CustomButtonStateChanged, network, &CVTXHWNetworkPrefsDlg::SetCustomButtonValue);
    connect(transport, &CVTXBancoraTransportControlWdg::CustomFaderValueChanged, network, &CVTXHWNetworkPrefsDlg::SetCustomSliderValue);
    // Commands flow back in the other direction: remote button presses act as clicks on the
    // transport and markers widgets.
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnRecPlayButton, transport, &CVTXBancoraTransportControlWdg::ClickOnRecPlayButton);
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnRecStopButton, transport, &CVTXBancoraTransportControlWdg::ClickOnRecStopButton);
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnStopButton, transport, &CVTXBancoraTransportControlWdg::ClickOnStopButton);
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnPlayButton, transport, &CVTXBancoraTransportControlWdg::ClickOnPlayButton);
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnForwardButton, transport, &CVTXBancoraTransportControlWdg::ClickOnForwardButton);
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnRewindButton, transport, &CVTXBancoraTransportControlWdg::ClickOnRewindButton);
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnNextNotavi, markers, &CVTXBancoraMarkersControlWdg::ClickOnNextButton);
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnPrevNotavi, markers, &CVTXBancoraMarkersControlWdg::ClickOnPreviousButton);
    connect(network, &CVTXHWNetworkPrefsDlg::ClickedOnAddNotavi, markers,
            qOverload<const QString&, double, bool>(&CVTXBancoraMarkersControlWdg::AddMarker));
    connect(network, &CVTXHWNetworkPrefsDlg::CustomButtonValueChanged, transport, &CVTXBancoraTransportControlWdg::SetCustomButtonsVal);
    connect(network, &CVTXHWNetworkPrefsDlg::CustomSliderValueChanged, transport, &CVTXBancoraTransportControlWdg::SetCustomSliderVal);
    connect(network, &CVTXHWNetworkPrefsDlg::DictateMacroStateChanged, this, &CVTXBancoraMainWnd::OnDictateMacroChanged);
    connect(markers, &CVTXBancoraMarkersControlWdg::InsertDictationMacroThruMainWnd, this, &CVTXBancoraMainWnd::OnDictateMacroChanged);
    connect(this, &CVTXBancoraMainWnd::SessionOpened, network, &CVTXHWNetworkPrefsDlg::SessionOpened);
}

// Chain listeners take chain ids: 0 input, 1 group, 2 mix group, 4 output. Effect listeners take a
// (content, effect) pair. InitializeGuiListeners uses the same ids, and closeEvent reads the
// recorder (0, 1) and the player (1, 0).
void CVTXBancoraMainWnd::CreateGuiListeners()
{
    const boost::shared_ptr<IVTXController> c = GetController();
    const std::string conn = kGUIConnection;
    m_groupChainListener = boost::make_shared<CVTXGUIGroupChainListener>(c, MakeChainConfigAddress(1), conn);
    m_mixGroupChainListener = boost::make_shared<CVTXGUIMixGroupChainListener>(c, MakeChainConfigAddress(2), conn);
    m_playerListener = boost::make_shared<CVTXGUITPListener>(c, MakeEffectModuleAddress(1, 0), conn);
    m_recorderListener = boost::make_shared<CVTXGUITRListener>(c, MakeEffectModuleAddress(0, 1), conn);
    m_streamerListener = boost::make_shared<CVTXGUIStreamerListener>(c, MakeEffectModuleAddress(2, 3), conn);
    m_outputChainListener = boost::make_shared<CVTXGUIOutputChainListener>(c, MakeChainConfigAddress(4), conn);
    m_fxListenerA = boost::make_shared<CVTXGUIFxListener>(c, MakeEffectModuleAddress(1, 2), conn);
    m_fxListenerB = boost::make_shared<CVTXGUIFxListener>(c, MakeEffectModuleAddress(2, 1), conn);
    m_inputChainListener = boost::make_shared<CVTXGUIInputChainListener>(c, MakeChainConfigAddress(0), conn);
    m_offlineListener = boost::make_shared<CVTXGUIOfflineProcessorListener>(c, kOfflineProcessorAddress, conn);
    m_exporterListener = boost::make_shared<CVTXGUIExporterFxListener>(c, MakeEffectModuleAddress(3, 0), conn);
    m_multiMonoExporterListener =
        boost::make_shared<CVTXGUIExporterFxListener>(c, MakeEffectModuleAddress(2, 0), conn);
    // Both exporter listeners share one class, and only the one at (2, 0) is marked multi-mono.
    m_multiMonoExporterListener->SetMultiMono(true);
    m_multiMonoExporterListener->SetMainWindow(this);
    m_stateListener = boost::make_shared<CVTXGUIApplicationStateListener>(c, kApplicationStateAddress, conn);
    m_stateListener->SetTransportControl(m_transport);
    m_offlineListener->SetMainWindow(this);
    m_exporterListener->SetMainWindow(this);
    m_recorderListener->SetMainWindow(this);
    m_streamerListener->SetMainWindow(this);
}

// Gives each listener its part of the preferences. Any piece that is missing, or of another type,
// is skipped without an error, so the listener stays uninitialised.
void CVTXBancoraMainWnd::InitializeGuiListeners()
{
    if (!m_appConfig)
        return;
    const auto preferences = boost::dynamic_pointer_cast<CVTXPreferencesCfg>(m_appConfig->preferences);
    if (!preferences)
        return;
    if (m_offlineListener)
        m_offlineListener->Initialize(preferences->offlineProcessor);
    if (const auto program = boost::dynamic_pointer_cast<CVTXProgramCfg>(preferences->currentProgram)) {
        const auto chains = boost::dynamic_pointer_cast<CVTXChainsCfg>(program->chainConfigs);
        // The lambda captures chains by reference and is used only within this block, while chains
        // is still alive.
        const auto initChain = [&chains](CVTXGUIListener* listener, VTXLong id) {
            if (!listener || !chains)
                return;
            if (const auto chain = chains->GetChain(id))
                listener->Initialize(chain);
        };
        initChain(m_groupChainListener.get(), 1);
        initChain(m_mixGroupChainListener.get(), 2);
        initChain(m_inputChainListener.get(), 0);
        initChain(m_outputChainListener.get(), 4);
        const auto contents = boost::dynamic_pointer_cast<CVTXChainContentsCfg>(program->chainContents);
        const auto initEffect = [&contents](CVTXGUIListener* listener, VTXLong content, VTXLong effect) {
            if (!listener || !contents)
                return;
            if (const auto slot = contents->GetContent(content))
                if (const auto module = slot->GetEffect(effect))
                    listener->Initialize(module);
        };
        // Each pair matches the address given in CreateGuiListeners. For example, (0, 1) reads
        // effect 1 of content 0, the recorder's address.
        initEffect(m_recorderListener.get(), 0, 1);
        initEffect(m_playerListener.get(), 1, 0);
        initEffect(m_fxListenerA.get(), 1, 2);
        initEffect(m_fxListenerB.get(), 2, 1);
        initEffect(m_streamerListener.get(), 2, 3);
        initEffect(m_exporterListener.get(), 3, 0);
        initEffect(m_multiMonoExporterListener.get(), 2, 0);
    }
    if (m_stateListener)
        m_stateListener->Initialize(preferences->applicationState);
}

// Builds a hidden row with one strip per input channel and adds it to the left layout. The master
// section, built next, goes at its end.
void CVTXBancoraMainWnd::BuildChannelRow()
{
    m_channelRow = new QHBoxLayout;
    m_channelRowWidget = MakeQObject<QWidget>();
    m_channelRowWidget->hide();
    m_channelRowWidget->setLayout(m_channelRow);
    m_channelRow->setContentsMargins(0, 0, 0, 0);
    m_channelRowWidget->setContentsMargins(0, 0, 0, 0);
    // Adding each box to m_channelRow, which already belongs to the row widget, reparents the
    // strip to that widget.
    for (int channel = 0; channel < kInputStripCount; ++channel) {
        auto strip = MakeQObject<CVTXBancoraTrackControlWdg>(GetController(), channel, 1);
        strip->setObjectName(QStringLiteral("inputStrip%1").arg(channel));
        auto* box = new QVBoxLayout;
        box->addStretch();
        box->addWidget(strip.get());
        m_channelRow->addLayout(box);
        m_inputStrips[channel] = strip;
        CVTXBancoraTrackControlWdg* s = strip.get();
        connect(s, &CVTXBancoraTrackControlWdg::GuiAreaChanged, this, &CVTXBancoraMainWnd::ChangeGuiArea);
        connect(this, &CVTXBancoraMainWnd::SessionOpened, s, &CVTXBancoraTrackControlWdg::SessionOpen);
        connect(s, &CVTXBancoraTrackControlWdg::NoSessionOpen, this, &CVTXBancoraMainWnd::ShowNoSessionMessage);
        connect(m_transport.get(), &CVTXBancoraTransportControlWdg::MeteringEnabled, s,
                &CVTXBancoraTrackControlWdg::EnableMetering);
        connect(m_transport.get(), &CVTXBancoraTransportControlWdg::MeteringRecEnableState, s,
                &CVTXBancoraTrackControlWdg::EnableMeteringRec);
        s->setFixedWidth(kStripWidth);
        if (auto* level = s->findChild<QWidget*>(QStringLiteral("levelSlider")))
            level->setFixedHeight(kLevelSliderHeight);
        // After the show and hide, the strip is explicitly hidden, so showing the row further down
        // does not show it.
        s->show();
        s->hide();
    }
    // Shown only once it has a parent: shown before, it flashes up as a window of its own.
    m_ui->leftLayout->addWidget(m_channelRowWidget.get());
    m_channelRowWidget->show();
    m_ui->leftLayout->setAlignment(Qt::AlignTop);
    m_ui->leftLayout->update();
    m_ui->mainLayout->update();
    // The markers widget stays disabled until a session opens.
    m_markers->update();
    m_markers->setEnabled(false);
}

// Adds the scroll widget, then moves its speed and position sliders into the transport widget's
// layouts found by name. A slider whose layout is missing stays in the scroll widget.
void CVTXBancoraMainWnd::PlaceScrollWidget()
{
    m_ui->verticalLayout->addWidget(m_scroll.get());
    QWidget* speed = m_scroll->GetSlider(true);
    QWidget* position = m_scroll->GetSlider(false);
    if (auto* layout = m_transport->findChild<QLayout*>(QStringLiteral("speedSliderLayout")))
        layout->addWidget(speed);
    if (auto* layout = m_transport->findChild<QLayout*>(QStringLiteral("TrackPositionLayout")))
        layout->addWidget(position);
    for (QWidget* slider : {speed, position}) {
        slider->setVisible(true);
        // Both sliders are visible but start disabled, with no session open yet.
        slider->setEnabled(false);
    }
    m_transport->SetLinkedWidgets(speed, position);
}

// Builds the master strip, which uses the output chain id 4, and wraps it in a black section
// appended to the channel row.
void CVTXBancoraMainWnd::BuildMasterSection()
{
    m_masterStrip = MakeQObject<CVTXBancoraTrackControlWdg>(GetController(), 0, 4);
    m_masterStrip->setObjectName(QStringLiteral("masterStrip"));
    m_masterStrip->ChangeLanguage(m_language);
    // Shown once to lay it out while it has no parent yet: off the screen, or it
    // flashes up as a window of its own.
    m_masterStrip->setAttribute(Qt::WA_DontShowOnScreen);
    m_masterStrip->show();
    m_masterStrip->setFixedWidth(kStripWidth);
    if (auto* level = m_masterStrip->findChild<QWidget*>(QStringLiteral("levelSlider")))
        level->setFixedHeight(kLevelSliderHeight);
    m_masterStrip->hide();
    // The attribute is cleared so that later shows appear on screen.
    m_masterStrip->setAttribute(Qt::WA_DontShowOnScreen, false);
    auto* box = new QVBoxLayout;
    box->setContentsMargins(10, 0, 0, 0);
    box->addStretch();
    box->addWidget(m_masterStrip.get());
    m_masterSection = MakeQObject<QWidget>();
    // The style sheet selects this widget by its object name, so the name and the selector must
    // stay the same.
    m_masterSection->setObjectName(QStringLiteral("chobot"));
    m_masterSection->setLayout(box);
    m_masterSection->setStyleSheet(QStringLiteral(
        "QWidget#chobot{ background - color: black; border: 0px solid grey; border - radius: 4px;}"));
    m_masterSection->setContentsMargins(0, 0, 0, 0);
    m_channelRow->addWidget(m_masterSection.get());
    // Starts hidden, like the input strips.
    m_masterSection->hide();
    m_ui->leftLayout->addStretch();
    m_ui->leftLayout->setAlignment(Qt::AlignBottom);
    m_ui->leftLayout->update();
}

// Hands the widgets, dialogs and session manager to the listeners. It checks nothing for null, so
// every listener, widget and dialog has to be built first, as SetupModules does.
void CVTXBancoraMainWnd::LinkListenersAndWidgets()
{
    m_playerListener->SetMarkersControl(m_markers);
    m_playerListener->SetScrollWidget(m_scroll);
    m_playerListener->SetTransportControl(m_transport);
    m_playerListener->SetSessionManager(m_sessionManager);
    m_recorderListener->SetTransportControl(m_transport);
    m_recorderListener->SetMarkersControl(m_markers);
    m_recorderListener->SetScrollWidget(m_scroll);
    m_inputChainListener->SetTrackControls(m_inputStrips);
    m_inputChainListener->SetMiniWindow(m_miniWindow);
    m_groupChainListener->SetTrackControls(m_inputStrips);
    m_stateListener->SetTrackControls(m_inputStrips);
    m_outputChainListener->SetMasterStrip(m_masterStrip);
    m_outputChainListener->SetMiniWindow(m_miniWindow);
    m_offlineListener->SetExportDialog(m_exportDlg);
    m_exporterListener->SetExportDialog(m_exportDlg);
    m_fxListenerA->SetTrackControls(m_inputStrips);
    m_fxListenerA->SetMasterStrip(m_masterStrip);
    // This fx listener gets the export levels dialog's strips, not the input strips the first one
    // receives.
    m_fxListenerB->SetTrackControls(m_exportLevelsDlg->GetTrackControls());
}

}  // namespace Veltrix
