// Application start, configuration replies and engine messages.

#include "VTXBancoraMainWnd.h"

#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <boost/make_shared.hpp>

#include "VTXAccountCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTrackScrollWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXChainCfg.h"
#include "VTXExportLevelsDlg.h"
#include "VTXDictionary.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "Engine/VTXEngineSettings.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXFreeDiskSpaceChecker.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXJinglesPlayer.h"
#include "VTXLogMachine.h"
#include "VTXMessageBox.h"
#include "VTXNetworkCfg.h"
#include "VTXPrefsDlg.h"
#include "VTXProgramCfg.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

// ---------------------------------------------------------- application start

int CVTXBancoraMainWnd::OnModuleAttached(CVTXSerializablePtr config)
{
    // m_appConfig is null when the record is not an application configuration, so each later use
    // checks it first.
    SetConfigRecord(config);
    m_config = config;
    m_appConfig = boost::dynamic_pointer_cast<CVTXApplicationCfg>(config);

    // The master settings as the preferences hold them; a missing or unreadable
    // text is replaced in the engine by the first-start defaults, and the window
    // configures itself from that same record.
    auto local = boost::make_shared<CVTXBancoraStateCfg>();
    local->setDefaults();
    std::string stateText;
    // The master settings are stored in the preferences as text bytes.
    if (m_appConfig && m_appConfig->preferences && m_appConfig->Preferences().applicationState) {
        const auto& bytes = m_appConfig->Preferences().ApplicationState().state;
        stateText.assign(bytes.begin(), bytes.end());
    }
    CVTXBancoraStateCfg probe;
    probe.setDefaults();
    bool defaultsSent = false;
    // The probe starts from the defaults and is used only when its text loads (0 means success).
    // Empty or unreadable text, with a controller present, puts the first-start defaults into the
    // engine. Without a controller the plain defaults stay local only.
    if (!stateText.empty() && probe.getDictionary()->LoadFromString(stateText) == 0) {
        *local = probe;
    } else if (GetController()) {
        std::string defaults;
        local = CVTXBancoraSessionManager::InitDefaultStateCfg(defaults);
        // A record of our own: the controller hands out the engine's, which the engine thread owns.
        auto record = boost::make_shared<CVTXStateCfg>();
        record->state.assign(defaults.begin(), defaults.end());
        SendConfigMessage(kGUIConnection, m_senderName, kApplicationStateAddress, CmdUpdate, record);
        defaultsSent = true;
    }
    // The engine's current record, unless it has not yet seen the defaults just sent.
    boost::shared_ptr<CVTXBancoraStateCfg> current = defaultsSent ? nullptr : GetBancoraStateCfg(Host());
    if (!current)
        current = local;
    // Signals, log and browser path are configured from the local record.
    const CVTXBancoraStateCfg& start = *local;

    // Sound signals and the no-signal check. The window holds the program's file path; the sounds lie beside it.
    m_jingles->SetSignalsSetup(start.AudioSignals());
    // The sounds are loaded from a Sounds folder in the program's directory.
    m_jingles->LoadSounds(QFileInfo(m_applicationPath).absolutePath() + QStringLiteral("/Sounds/"));
    m_noSignalTimer.start();

    // Court log.
    m_roomName = GetRoomName();
    m_logMachine->SetRoomName(m_roomName);
    m_logMachine->SetLogFolderAndLevel(start.logsFolderPath, static_cast<int>(start.logLevel));
    DecideOldLogsDeletion(static_cast<int>(start.logAutoDeleteMonths));

    if (m_prefsDlg && m_prefsDlg->networkPage)
        m_prefsDlg->networkPage->SetBrowserPath(QString::fromStdString(start.chromeBrowserPath));
    if (m_prefsDlg && m_prefsDlg->audioPage)
        m_prefsDlg->audioPage->SetJinglesList(m_jingles->GetSoundNames());

    // Foot pedals: built-in models missing from the stored list are added.
    if (m_appConfig && m_appConfig->preferences && m_appConfig->Preferences().usb) {
        CVTXUSBCfg& stored = m_appConfig->Preferences().USB();
        CVTXUSBCfg builtIn;
        builtIn.setDefaults();
        for (const auto& model : builtIn.supported) {
            auto pedal = boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(model);
            if (!pedal)
                continue;
            bool present = false;
            for (const auto& known : stored.supported)
                if (auto k = boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(known); k && k->name == pedal->name)
                    present = true;
            if (!present)
                stored.supported.push_back(model);
        }
    }

    // Widgets and the disk checker take the engine's record when it is there.
    ApplyStartSettings(*current);
    ApplyDiskCheckerSettings(current);
    ApplyFxMapping(QString::fromStdString(ReadUserProfilesFolderSetting()));

    if (bool(current->forceListenHotKeys))
        RegisterHotKeys();
    UpdateViewSettingsCheckBoxes();
    m_ui->actionOpen->setEnabled(true);

    // Safe to reach more than once: the connections are made on the first run only.
    MakeStartConnections();

    // The session of the program that is current in the preferences is reopened by name from the
    // default folder.
    if (m_appConfig && m_appConfig->preferences && m_appConfig->Preferences().currentProgram) {
        const std::string name = m_appConfig->Preferences().CurrentProgram().programName;
        if (!name.empty())
            OpenSession(QString::fromStdString(name), QString());
    }

    // The widgets the listeners feed, again: opening may have replaced none, but the links cost nothing.
    if (m_playerListener)
        LinkListenersAndWidgets();
    if (m_prefsDlg && m_appConfig && m_appConfig->preferences)
        m_prefsDlg->ApplyConfig(m_appConfig->preferences);
    if (m_transport)
        m_transport->Update();
    if (m_scroll)
        m_scroll->UpdateSpeedFromEngine();
    // With JackRouter the recording controls are disabled at start as well, like after creating or
    // opening a session.
    if (m_appConfig && m_appConfig->preferences && m_appConfig->Preferences().asioHost &&
        m_appConfig->Preferences().ASIOHost().currentDriverName == "JackRouter" && m_transport)
        m_transport->onEnableRecordingControls(false, true);

    SetConnectionButtonVisibility();
    // Read again, since opening a session may have changed the room name.
    m_roomName = GetRoomName();

    // Logging the start, the disk checks and keeping the PC awake happen once only, even if the
    // module is attached again.
    if (!m_applicationStarted) {
        m_applicationStarted = true;
        WriteLog("Application Start", m_roomName);
        if (m_diskChecker) {
            // A first check 10 ms later, the periodic checks from now on, and a separate startup
            // check after 500 ms.
            QTimer::singleShot(10, m_diskChecker.get(), &CVTXFreeDiskSpaceChecker::checkDiskSpace);
            m_diskChecker->Start();
        }
        QTimer::singleShot(500, this, &CVTXBancoraMainWnd::StartupDiskSpaceCheck);
        if (bool(current->keepPCAwake))
            StartKeepAwake();
    }
    // Always reports success.
    return 0;
}

// The check runs at most about once a week. A date 10 days old is due and is replaced by today;
// one 3 days old is not. An unreadable or missing date counts as due. The date is stored even when
// months is 0, but deletion only starts for a nonzero months value.
void CVTXBancoraMainWnd::DecideOldLogsDeletion(int months)
{
    QSettings settings;
    const QString stored = settings.value(QStringLiteral("LastOldLogsCheckDate"), QString()).toString();
    const QDate last = QDate::fromString(stored, Qt::ISODate);
    const QDate today = QDate::currentDate();
    // A date in the future is not due: the clock may have been wrong once.
    const bool due = stored.isEmpty() || !last.isValid() || last.daysTo(today) > 7;
    if (due)
        settings.setValue(QStringLiteral("LastOldLogsCheckDate"), today.toString(Qt::ISODate));
    if (months != 0 && due)
        m_logMachine->StartOldLogsDeletion(months, true);
}

// The master settings the start runs with, applied to the window and the widgets.
void CVTXBancoraMainWnd::ApplyStartSettings(const CVTXBancoraStateCfg& s)
{
    // The no-signal thresholds are set on every input strip, visible or not.
    ApplyIndicationSettings(s);
    m_authorNameCustomization = bool(s.enableAuthorNameCustomization);
    for (auto& entry : m_inputStrips)
        if (entry.second)
            entry.second->SetNoSignalThresholds(bool(s.noSignalWarningEnable),
                                                static_cast<int>(s.noSignalWarningThresholdSecs),
                                                s.noSignalWarningThresholdLevel);
    ApplyTransportSettings(s);
}

// The free-space checker turns free bytes into recording time: it needs both
// setups' channel counts, the master settings, the rate and the sessions folder.
void CVTXBancoraMainWnd::ApplyDiskCheckerSettings(const boost::shared_ptr<CVTXBancoraStateCfg>& state)
{
    if (!m_diskChecker)
        return;
    // Fixed channel counts are used when there is no controller, no record or no setup.
    const auto setups = GetController() ? boost::dynamic_pointer_cast<CVTXTwoSetupsDescCfg>(
                                              GetController()->GetConfig(kTwoModesDescriptionAddress))
                                        : boost::shared_ptr<CVTXTwoSetupsDescCfg>();
    const int first = setups && setups->setup1 ? static_cast<int>(setups->Setup1().channelsNumber) : 4;
    const int second = setups && setups->setup2 ? static_cast<int>(setups->Setup2().channelsNumber) : 6;
    m_diskChecker->SetChannelCounts(first, second);
    // Without a state record the checker keeps its last settings.
    if (state)
        m_diskChecker->SetSettings(state);
    if (m_appConfig && m_appConfig->preferences && m_appConfig->Preferences().asioHost &&
        m_appConfig->Preferences().ASIOHost().properties())
        m_diskChecker->SetSampleRate(m_appConfig->Preferences().ASIOHost().properties()->sampleRate);
    if (m_sessionManager)
        m_diskChecker->SetWatchedFolder(GetWorkingDirectory(Host()));
}

void CVTXBancoraMainWnd::ApplyTransportSettings(const CVTXBancoraStateCfg& s)
{
    // The player's start offset is always enabled; only its length comes from the settings.
    if (!m_transport)
        return;
    m_transport->SetExport4TSubmix(bool(s.export4TSubmix));
    m_transport->SetDiskSpaceWarningThr(static_cast<int>(s.diskSpaceWarningThresholdSecs));
    m_transport->EnableDiskSpaceWarning(bool(s.diskSpaceWarningEnable));
    m_transport->EnableAutoStopRecording(bool(s.autoStopRecordings));
    m_transport->SetAutomarkInsertEnabled(bool(s.autoInsertMarks));
    m_transport->SetPlayerStartOffset(static_cast<int>(s.playerStartOffsetSec));
    m_transport->SetPlayerStartOffsetEnabled(true);
    m_transport->SetPlayerBackOnPauseSec(static_cast<int>(s.playerPauseBackSec));
}

// Made on the first run only: a repeated configuration would call every slot twice.
void CVTXBancoraMainWnd::MakeStartConnections()
{
    // Set before connecting, so a call arriving during the connections makes no second set.
    if (m_startConnectionsMade)
        return;
    m_startConnectionsMade = true;
    if (m_masterStrip) {
        connect(m_masterStrip.get(), &CVTXBancoraTrackControlWdg::GuiAreaChanged, this,
                &CVTXBancoraMainWnd::ChangeGuiArea);
        connect(this, &CVTXBancoraMainWnd::SessionOpened, m_masterStrip.get(),
                &CVTXBancoraTrackControlWdg::SessionOpen);
        connect(m_masterStrip.get(), &CVTXBancoraTrackControlWdg::NoSessionOpen, this,
                &CVTXBancoraMainWnd::ShowNoSessionMessage);
    }
    if (m_transport) {
        auto* transport = m_transport.get();
        if (m_masterStrip)
            connect(transport, &CVTXBancoraTransportControlWdg::MeteringEnabled, m_masterStrip.get(),
                    &CVTXBancoraTrackControlWdg::EnableMetering);
        if (m_scroll)
            connect(m_scroll.get(), &CVTXBancoraTrackScrollWdg::TrackTimeSet, transport,
                    &CVTXBancoraTransportControlWdg::SetTime);
        // The transport's time signals also drive its own time displays.
        connect(transport, &CVTXBancoraTransportControlWdg::TrackTimeSet, transport,
                &CVTXBancoraTransportControlWdg::SetTime);
        connect(transport, &CVTXBancoraTransportControlWdg::TrackRecTimeSet, transport,
                &CVTXBancoraTransportControlWdg::SetRecTime);
        if (m_miniWindow) {
            CVTXBancoraMainWndMini* mini = m_miniWindow.get();
            connect(transport, &CVTXBancoraTransportControlWdg::TrackRecTimeSet, mini,
                    &CVTXBancoraMainWndMini::SetRecTime);
            connect(transport, &CVTXBancoraTransportControlWdg::TrackTimeSet, mini,
                    &CVTXBancoraMainWndMini::SetPlayTime);
            connect(transport, &CVTXBancoraTransportControlWdg::TrackRemainingTimeSet, mini,
                    &CVTXBancoraMainWndMini::SetRemainingTime);
        }
        // The recorded time that closing hands to the automatic export.
        connect(transport, &CVTXBancoraTransportControlWdg::TrackRecTimeValueChanged, this,
                [this](double seconds) { m_recordedSeconds = seconds; });
    }
}

// --------------------------------------------------------- configuration replies

void CVTXBancoraMainWnd::OnConfigReply(const std::string& address)
{
    // Dispatches on the address of the configuration that changed. Addresses with no branch here
    // are ignored.
    VTXLong chain = 0;
    if (address == kPreferencesAddress) {
        if (m_transport)
            m_transport->Update();
        SetConnectionButtonVisibility();
        OnMiniAlwaysOnTopChanged(0);
        CheckAndSetBeeyWindowOnTopStatus();
        UpdateViewSettingsCheckBoxes();
        if (m_sessionManager && m_diskChecker)
            m_diskChecker->SetWatchedFolder(GetWorkingDirectory(Host()));
    } else if (ParseChainConfigAddress(address, chain)) {
        // Chain 1 belongs to the input strips; any other chain number updates the master strip.
        if (chain == 1) {
            for (auto& entry : m_inputStrips)
                if (entry.second)
                    entry.second->UpdateFromEngine();
        } else if (m_masterStrip) {
            m_masterStrip->UpdateFromEngine();
        }
    } else if (address == kASIOHostAddress) {
        // Only a driver or audio property change stops the transport; a reply with the same values
        // leaves it running.
        auto asio = boost::dynamic_pointer_cast<CVTXASIOCfg>(GetController()->GetConfig(kASIOHostAddress));
        if (!asio)
            return;
        CVTXAudioPropertiesCfg properties;
        if (asio->properties())
            properties = *asio->properties();
        if (asio->currentDriverName != m_lastDriverName || properties != m_lastAudioProperties) {
            m_lastDriverName = asio->currentDriverName;
            m_lastAudioProperties = properties;
            if (m_transport)
                m_transport->ForceStop();
        }
        // The disk checker follows the sample rate on every reply that carries properties.
        if (m_diskChecker && asio->properties())
            m_diskChecker->SetSampleRate(asio->properties()->sampleRate);
    } else if (address == kCurrentProgramAddress) {
        ApplyCurrentProgram();
    } else if (address == kApplicationStateAddress) {
        ApplyStateAnnouncement();
    }
}

// Rebuilds the window for the current program from the channel count of its chain: chain 1 for a
// read-only session, chain 0 otherwise.
void CVTXBancoraMainWnd::ApplyCurrentProgram()
{
    m_ui->actionOpen->setEnabled(true);
    InitializeGuiListeners();
    const auto chainRecord = boost::dynamic_pointer_cast<CVTXChainCfg>(
        GetController()->GetConfig(MakeChainConfigAddress(m_readOnlySession ? 1 : 0)));
    const int count = chainRecord ? static_cast<int>(chainRecord->inputChannelsSetup.size()) : 0;
    std::string folder =
        m_sessionManager ? QDir::toNativeSeparators(m_sessionManager->GetExistingSessionFolderPath()).toStdString()
                         : std::string();
    if (m_masterStrip)
        m_masterStrip->setVisible(count > 0);
    if (m_masterSection)
        m_masterSection->setVisible(count > 0);
    m_visibleChannels = count;
    SetWatchedTrackCount(count);
    if (m_diskChecker)
        m_diskChecker->SetSessionChannelCount(count);
    // Strips keyed below the channel count are shown. With 4 channels, strips 0 to 3 show and 4
    // and above are hidden; each strip also restarts its no-signal timer and takes the session
    // folder.
    for (auto& entry : m_inputStrips) {
        if (!entry.second)
            continue;
        entry.second->setVisible(entry.first < count);
        entry.second->RestartNoSignalTimer();
        entry.second->SetSessionFolder(folder);
        entry.second->UpdateFromEngine();
    }
    // The window is resized 200 ms later, after the visibility changes have taken effect.
    QTimer::singleShot(200, this, &CVTXBancoraMainWnd::updateWindowSize);
    if (m_exportLevelsDlg)
        for (const auto& [channel, strip] : m_exportLevelsDlg->GetTrackControls())
            if (strip) {
                strip->UpdateFromEngine();
                strip->setVisible(channel < count);
            }
    if (m_masterStrip)
        m_masterStrip->UpdateFromEngine();
    if (m_markers)
        m_markers->RequestPlayerTrack();
    if (m_scroll)
        m_scroll->UpdateSpeedFromEngine();
}

void CVTXBancoraMainWnd::ApplyStateAnnouncement()
{
    const auto state = GetBancoraStateCfg(Host());
    CVTXBancoraStateCfg defaults;
    defaults.setDefaults();
    // Without a record the defaults apply, but the disk checker below keeps its settings.
    const CVTXBancoraStateCfg& s = state ? *state : defaults;
    m_roomName = s.roomName;
    m_logMachine->SetRoomName(m_roomName);
    ApplyTransportSettings(s);
    ApplyIndicationSettings(s);
    if (m_prefsDlg && m_prefsDlg->networkPage)
        m_prefsDlg->networkPage->SetBrowserPath(QString::fromStdString(s.chromeBrowserPath));
    if (m_diskChecker && state)
        m_diskChecker->SetSettings(state);
    m_logMachine->SetLogFolderAndLevel(s.logsFolderPath, static_cast<int>(s.logLevel));
    m_jingles->SetSignalsSetup(s.AudioSignals());
    // Hot keys follow the setting both ways; the register and unregister calls track their own
    // state, so repeated announcements do no harm.
    if (bool(s.forceListenHotKeys))
        RegisterHotKeys();
    else
        UnregisterHotKeys();
    m_authorNameCustomization = bool(s.enableAuthorNameCustomization);
    if (m_markers)
        m_markers->LoadSwapMarkersSetting();
}

// ------------------------------------------------------------ engine messages

void CVTXBancoraMainWnd::OnProcessEventsRequest(CVTXSerializablePtr request)
{
    // The engine's request carries the settings accounts the accounts dialog lists.
    if (const auto accounts = boost::dynamic_pointer_cast<CVTXApplicationAccountsCfg>(request))
        SetAccounts(accounts);
    QEventLoop loop(this);
    loop.processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Engine messages are logged with kind -1 and shown once the engine's operation has ended.
void CVTXBancoraMainWnd::OnInfoMessage(const std::string& text)
{
    sLogDescription entry("OnInfoMessage", std::string(), std::string(), text);
    entry.kind = -1;
    m_logMachine->insertLog(entry);
    ShowEngineMessageBox(QMessageBox::Information, text);
}

void CVTXBancoraMainWnd::OnErrorMessage(const std::string& text)
{
    sLogDescription entry("OnErrorMessage", std::string(), std::string(), text);
    entry.kind = -1;
    m_logMachine->insertLog(entry);
    ShowEngineMessageBox(QMessageBox::Critical, text);
}

// Unlike engine messages, the window's own errors are shown at once, over the active window.
void CVTXBancoraMainWnd::ReportError(const std::string& text)
{
    sLogDescription entry("OnErrorMessage", std::string(), std::string(), text);
    entry.kind = -1;
    m_logMachine->insertLog(entry);
    ShowModalBox(QApplication::activeWindow() ? QApplication::activeWindow() : this, QMessageBox::Critical,
                 windowTitle(), QString::fromStdString(text), QMessageBox::Ok);
}

// The box opens once the sender's work has run to its end: an engine message
// comes from inside the engine's own operation (a driver that failed to load),
// which must not stay half done for as long as the box waits for the clerk.
// Nor does it open over a question the clerk is answering: it waits for the answer.
void CVTXBancoraMainWnd::ShowEngineMessageBox(int icon, const std::string& text)
{
    // Deferred until any open question has been answered; the text and icon are captured by value.
    AfterOpenQuestions(this, [this, icon, text] {
        ShowModalBox(QApplication::activeWindow() ? QApplication::activeWindow() : this,
                     static_cast<QMessageBox::Icon>(icon), windowTitle(), QString::fromStdString(text),
                     QMessageBox::Ok);
    });
}

std::string CVTXBancoraMainWnd::GetRoomName() { return Veltrix::GetRoomName(Host()); }

// With no open session the clerk gets the notice instead. Otherwise the lock flag is set on the
// current program in the window's application record, when that record exists.
void CVTXBancoraMainWnd::Lock(bool on)
{
    if (!m_sessionOpen) {
        emit NoSessionOpen();
        return;
    }
    if (m_appConfig && m_appConfig->preferences && m_appConfig->Preferences().currentProgram)
        m_appConfig->Preferences().CurrentProgram().programLocked = on;
}

// Only the notice; the value passed in is not used.
void CVTXBancoraMainWnd::Lock(double)
{
    if (!m_sessionOpen)
        emit NoSessionOpen();
}

void CVTXBancoraMainWnd::MonitorStateChanged(double, bool) {}

void CVTXBancoraMainWnd::MonitorStateChanged(double) {}

void CVTXBancoraMainWnd::ChangeLanguage(int language) { m_language = language; }

// System-wide hot keys exist only where the desktop grants key grabs (X11);
// elsewhere the registration fails and the window's own shortcuts stay.
bool CVTXBancoraMainWnd::RegisterHotKeys()
{
    // The flag is set before grabbing, so a failed grab is not tried again until the keys are
    // unregistered. A second call returns false.
    if (m_hotKeysRegistered)
        return false;
    m_hotKeysRegistered = true;
    return GrabHotKeys();
}

bool CVTXBancoraMainWnd::UnregisterHotKeys()
{
    // The keys are released only if they were registered; the call always reports success.
    if (m_hotKeysRegistered)
        ReleaseHotKeys();
    m_hotKeysRegistered = false;
    return true;
}

}  // namespace Veltrix
