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
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QVBoxLayout>

#include <boost/make_shared.hpp>

#include "VTXApplicationCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraExportDlg.h"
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
#include "VTXUSBPrefsDlg.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

// The value a recorder or player reports while it runs: state 2 on a linear 0..2 parameter.
double RunningState() { return ValueToNormalized(2.0, 3, 0.0, 2.0); }

}  // namespace

CVTXBancoraMainWnd::CVTXBancoraMainWnd(QWidget* parent, Qt::WindowFlags flags,
                                       boost::shared_ptr<CVTXHostController> controller, const std::string& address,
                                       const std::string& connectionName, const QString& applicationPath)
    : QMainWindow(parent, flags),
      CVTXModule(controller, address, connectionName),
      m_ui(new Ui::bancoraMainWnd),
      m_logMachine(new CVTXLogMachine(std::string(), 0)),
      m_jingles(new CVTXJinglesPlayer)
{
    m_ui->setupUi(this);
    m_language = QLocale::English;
    setAcceptDrops(true);

    appendDiagnosticLine("mainWnd created");

    m_hotKeyCodes = {0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A};
    m_hotKeyNumbers = {1, 2, 3, 4, 5, 6, 7};
    AddEventType(EventType::ApplicationEvent);
    m_applicationPath = applicationPath;
    m_sessionOpen = false;
    m_closing = false;
    m_offlineProcessing = false;
    m_senderName = kMainWindowSender;

    m_ui->actionExport_Levels_Dialog->setVisible(false);
    ConnectFormActions();

    setWindowTitle(QStringLiteral("Notavi KALX"));

    m_autosaveTimer.setInterval(300000);
    m_autosaveTimer.start();
    connect(&m_autosaveTimer, &QTimer::timeout, this, &CVTXBancoraMainWnd::SaveSession);

    connect(QApplication::desktop(), &QDesktopWidget::resized, this,
            qOverload<int>(&CVTXBancoraMainWnd::AdjustResolution));
    connect(&m_converter, &QProcess::readyReadStandardOutput, this,
            &CVTXBancoraMainWnd::on_process_readyReadStandardOutput);
    connect(&m_converter, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &CVTXBancoraMainWnd::on_process_finished);
    m_noSignalTimer.setInterval(2000);
    connect(&m_noSignalTimer, &QTimer::timeout, this, &CVTXBancoraMainWnd::CheckNoSignalAllarm);

    // "Exit" closes with the usual window shortcut; the form gives it none.
    const QString exitText = QCoreApplication::translate("bancoraMainWnd", "Exit");
    for (QAction* action : m_ui->menuFile->actions()) {
        if (action->text() == exitText) {
            action->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
            break;
        }
    }
    m_ui->actionAccounts->setVisible(false);

    PlaceWindow();
    CreateInitDialog();

    m_ui->jackButton->setStyleSheet(QStringLiteral("QPushButton{background-color: rgb(255, 204, 0); border-radius: 3px;}"));
    m_ui->jackButton->setText(Tr("Checking..."));
    m_ui->jackButton->setToolTip(Tr("Checking audio stream"));

    setConnButtonStyle(false);
    updateBeeyIndication();
    DrawBRIndication(BackupRecorderState());

    for (QAction* action : {m_ui->actionClose, m_ui->actionSave, m_ui->actionProperties, m_ui->actionExport,
                            m_ui->actionTo_Local_Folder, m_ui->actionExport_Levels_Dialog, m_ui->actionSaveAs})
        action->setEnabled(false);
    m_ui->menuTransport->setEnabled(false);
    m_ui->menuEdit->setEnabled(false);

    m_ui->beeyButton->hide();
    m_ui->jackButton->hide();

    QGuiApplication::setFallbackSessionManagementEnabled(false);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CVTXBancoraMainWnd::commitData);

    for (QPushButton* button : {m_ui->jackButton, m_ui->connectionButton, m_ui->brButton, m_ui->beeyButton,
                                m_ui->buttonMinimize, m_ui->buttonMicromize})
        button->setFocusPolicy(Qt::NoFocus);
    m_ui->beeyButton->setText(QStringLiteral("Beey"));

    m_closingText = Tr("Application Closed");
    setFixedHeight(kMainWindowHeight);
}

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
    connect(ui->actionMini_View, &QAction::triggered, this, qOverload<bool>(&CVTXBancoraMainWnd::SwitchBetweenViews));
    connect(ui->actionBancora_Manual, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowManual);
    connect(ui->buttonMinimize, &QPushButton::clicked, this, qOverload<bool>(&CVTXBancoraMainWnd::SwitchBetweenViews));
    connect(ui->buttonMicromize, &QPushButton::clicked, this, &CVTXBancoraMainWnd::SwitchToMicroView);
    connect(ui->actionMicro_View, &QAction::triggered, this, &CVTXBancoraMainWnd::SwitchToMicroView);
    ui->menuRecent_Sessions->setToolTipsVisible(true);
    ui->menuRecent_Sessions->menuAction()->setVisible(false);
    ui->actionSave->setVisible(false);
    connect(ui->actionAccounts, &QAction::triggered, this, &CVTXBancoraMainWnd::ShowAccountsDialog);
    connect(ui->actionDelete_old_sessions_dialog, &QAction::triggered, this,
            &CVTXBancoraMainWnd::OnAskForDeleteOldSessionsDlg);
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
    connect(this, &CVTXBancoraMainWnd::NoSessionOpen, this, &CVTXBancoraMainWnd::ShowNoSessionMessage);
}

void CVTXBancoraMainWnd::PlaceWindow()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    const QPoint centred = screenRect.center() - rect().center();
    QSettings settings;
    QPoint position = settings.value(QStringLiteral("MainWndPos"), centred).toPoint();
    if (!screenRect.contains(position))
        position = centred;
    move(position);
}

void CVTXBancoraMainWnd::CreateInitDialog()
{
    m_initDialog = new QDialog(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(m_initDialog);
    auto* label = new QLabel(Tr("Initializing Notavi KALX application..."), m_initDialog);
    label->setObjectName(QStringLiteral("initLabel"));
    layout->addWidget(label, 0, Qt::AlignHCenter);
    m_initDialog->adjustSize();
}

CVTXBancoraMainWnd::~CVTXBancoraMainWnd()
{
    appendDiagnosticLine("mainWnd destr");
    UnregisterHotKeys();
    sLogDescription closing(m_closingText.toStdString(), m_roomName);
    m_logMachine->insertLog(closing);
    m_autosaveTimer.stop();
    QSettings().setValue(QStringLiteral("MainWndPos"), pos());
    if (m_sessionManager)
        m_sessionManager->StopBackgroundJob();
    // The saved execution state of the desktop is given back by the keep-awake owner when it goes.
    // Widgets and listeners go before the module part unregisters from the controller.
    Shutdown();
}

void CVTXBancoraMainWnd::SetMiniWindow(boost::shared_ptr<CVTXBancoraMainWndMini> mini) { m_miniWindow = std::move(mini); }

void CVTXBancoraMainWnd::ShowInitDialog()
{
    if (!m_initDialog)
        return;
    m_initDialog->show();
    m_initDialog->raise();
}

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

void CVTXBancoraMainWnd::DecideCacheCheck()
{
    QSettings settings;
    const QString stored = settings.value(QStringLiteral("LastCachesCheckDate"), QString()).toString();
    const QDate last = QDate::fromString(stored, Qt::ISODate);
    const QDate today = QDate::currentDate();
    if (stored.isEmpty() || !last.isValid() || last.daysTo(today) > 7) {
        settings.setValue(QStringLiteral("LastCachesCheckDate"), today.toString(Qt::ISODate));
        m_sessionManager->StartCacheWorker();
    }
}

void CVTXBancoraMainWnd::HandleCommandLineFiles(const QStringList& files)
{
    if (m_initDialog) {
        m_initDialog->hide();
        delete m_initDialog;
        m_initDialog = nullptr;
    }
    if (m_sessionManager)
        DecideCacheCheck();
    if (files.isEmpty())
        ShowStartDialog();
    SendDriverEvent(EventID::DriverReset);
    if (!files.isEmpty()) {
        m_pendingDroppedFile = files.first();
        QTimer::singleShot(200, this, &CVTXBancoraMainWnd::HandleOpenDnDFiles);
    }
}

void CVTXBancoraMainWnd::SendDriverEvent(const char* eventID)
{
    if (GetController())
        GetController()->SendMessage(boost::make_shared<CVTXEvent>(kGUIConnection, m_senderName, kASIOHostAddress,
                                                                   EventType::AudioInterfaceEvent, eventID),
                                     std::vector<std::string>());
}

double CVTXBancoraMainWnd::ReadModuleState(const std::string& address)
{
    double value = -1.0;
    if (GetController())
        GetController()->GetModuleParameter(address, 0, &value);
    return value;
}

bool CVTXBancoraMainWnd::AskBeforeExit(const QString& text)
{
    return ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, windowTitle(), text,
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CVTXBancoraMainWnd::closeEvent(QCloseEvent* event)
{
    const double running = RunningState();
    const bool recording = ReadModuleState(MakeEffectModuleAddress(0, 1)) == running;
    const bool playing = ReadModuleState(MakeEffectModuleAddress(1, 0)) == running;
    bool asked = false;
    bool yes = true;
    if (recording) {
        asked = true;
        yes = AskBeforeExit(Tr("Recording in progress. Are you sure to exit the application?"));
    } else if (playing) {
        asked = true;
        yes = AskBeforeExit(Tr("Playback in progress. Are you sure to exit the application?"));
    } else if (m_sessionOpen) {
        asked = true;
        yes = AskBeforeExit(Tr("Session is opened. Are you sure to exit the application?"));
    }
    if (!yes) {
        event->ignore();
        return;
    }
    if (m_transcriptionWindow)
        m_transcriptionWindow->close();
    if (asked)
        m_closing = true;
    SendDriverEvent(EventID::DriverPrepareToExit);
    if (GetController())
        GetController()->SendParameterChange(
            sParameterChange(kOfflineProcessorAddress, kGUIConnection, "Export Dialog", 0, 0.0));
    if (m_sessionOpen && !m_offlineProcessing) {
        OnCloseSessionAction();
        if (auto* app = qobject_cast<CVTXQtApplicationBancora*>(QCoreApplication::instance()))
            app->StopIdleTimer();
    }
    event->accept();
}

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
    m_ui->actionMicro_View->setChecked(false);
    QMainWindow::showEvent(event);
}

QWidget* CVTXBancoraMainWnd::GetSessionNameField() const
{
    return m_transport ? static_cast<QWidget*>(m_transport->GetSessionNameField()) : nullptr;
}

// ------------------------------------------------------------------ court log

void CVTXBancoraMainWnd::InsertLog(sLogDescription request) { m_logMachine->insertLog(request); }

void CVTXBancoraMainWnd::InsertLogByStrings(QString name, QStringList texts)
{
    sLogDescription request(name.toStdString(), m_roomName, std::string(), texts.value(0).toStdString(),
                            texts.value(1).toStdString());
    request.kind = -1;
    m_logMachine->insertLog(request);
}

void CVTXBancoraMainWnd::InsertLogByBRStrings(QString name, QStringList texts)
{
    InsertLogByStrings(QStringLiteral("BR - ") + name, texts);
}

void CVTXBancoraMainWnd::InsertLogByHWNtwCode(int code) {}

// ------------------------------------------------------------- module setup

int CVTXBancoraMainWnd::SetupModules(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_config = config;
    return config && GetController() ? 0 : 1;
}

void CVTXBancoraMainWnd::InitializeGuiListeners() {}

}  // namespace Veltrix
