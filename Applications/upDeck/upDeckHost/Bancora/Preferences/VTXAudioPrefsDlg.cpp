/*
 * Dialog for the audio driver, its output channels and the six sound-signal rows, which also
 * watches the health of the Jack driver. Initialize takes the stored driver config as m_current
 * and copies it into m_working, and ApplyConfig fills the widgets from it and from the preferences
 * master record. accept writes the widgets back, pushes the output channels into a chain config
 * and asks for a driver reset, while forceReject restores the stored driver. While Jack is the
 * stored driver, a timer counts ticks with no signal reported by OnParameterChange and now and
 * then looks for the Jack process, reporting trouble through SomethingWithJack.
 */
#include "VTXAudioPrefsDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <boost/make_shared.hpp>

#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXPrefsMaster.h"
#include "VTXProcessUtils.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "ui_AudioPrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::EventType;
using namespace Veltrix::EventID;

namespace {

// The driver name that puts the dialog into Jack mode and starts the check timer.
const char kJackDriverName[] = "JackRouter";
const char kJackLogName[] = "KALX - Jack stream restart";

// The six sound-signal rows: combo, slider, and their keys in "Audio Signals".
struct SignalRow {
    QComboBox* combo;
    QSlider* slider;
    // file and volume point into the master record's signal setup, so a row is valid only while
    // that setup and the UI both live.
    std::string* file;
    VTXLong* volume;
};

// Used both to load (ApplyConfig) and to store (accept), so a row added here is read and saved
// alike.
std::vector<SignalRow> SignalRows(Ui::AudioPrefsDlg& ui, CVTXAudioSignalsSetupCfg& s)
{
    return {
        {ui.comboBox_CallWitness, ui.horizontalSlider_CallWitnessVolume, &s.witnessOff, &s.volumeWitnessOff},
        {ui.comboBox_DictActivation, ui.horizontalSlider_DictActivationVolume, &s.dictOn, &s.volumeDictOn},
        {ui.comboBox_DictDeactivation, ui.horizontalSlider_DictDeactivationVolume, &s.dictOff, &s.volumeDictOff},
        {ui.comboBox_KALXError, ui.horizontalSlider_KALXErrorVolume, &s.errorKALX, &s.volumeErrorKALX},
        {ui.comboBox_NoSignal, ui.horizontalSlider_NoSignalVolume, &s.errorNoSignal, &s.volumeErrorNoSignal},
        {ui.comboBox_BRProblems, ui.horizontalSlider_BRProblems, &s.errorBRProblems, &s.volumeErrorBRProblems},
    };
}

}  // namespace

CVTXAudioPrefsDlg::CVTXAudioPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<IVTXController> controller,
                                     const std::string& address, const std::string& connectionName)
    : QDialog(parent, flags),
      CVTXModule(std::move(controller), address, connectionName),
      m_ui(std::make_unique<Ui::AudioPrefsDlg>()),
      m_processCheck([](const std::string& name, std::function<void(EVTXProcessLook)> answer) {
          // The default check answers synchronously, inside the call.
          answer(LookUpProcess(name));
      })
{
    m_ui->setupUi(this);
    AddEventType(AudioInterfaceEvent);
    // Created before any config, so forceReject and OnDriverInitFail always have an object to use.
    m_working = boost::make_shared<CVTXASIOCfg>();
    m_master = PrefsMasterRecord(parent);
    m_ui->label_9->hide();
    m_ui->firstInputCombo->hide();
    m_checkTimer = new QTimer(this);
    connect(m_ui->controlPanelButton, &QPushButton::clicked, this, &CVTXAudioPrefsDlg::OpenControlPanel);
    // textActivated fires only on a user's choice, so the filling done in code by ApplyConfig and
    // OnDriverInitFail sends no DriverInit.
    connect(m_ui->audioDeviceCombo, &QComboBox::textActivated, this,
            &CVTXAudioPrefsDlg::ChangeAudioDriver);
    connect(m_ui->firstInputCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CVTXAudioPrefsDlg::ChangeFirstChannel);
    connect(m_ui->mainOutputCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CVTXAudioPrefsDlg::ChangeMainOutputChannels);
    connect(m_ui->duplicatedOutputCombo, QOverload<int>::of(&QComboBox::activated), this,
            &CVTXAudioPrefsDlg::ChangeDuplicatedOutputChannels);
    connect(m_checkTimer, &QTimer::timeout, this, &CVTXAudioPrefsDlg::OnTimerJackCheck);
    // Each tick counts towards the thresholds, so a threshold's time is that many intervals;
    // SetCheckPeriod changes the interval.
    m_checkTimer->setInterval(1000);
}

CVTXAudioPrefsDlg::~CVTXAudioPrefsDlg() { Shutdown(); }

void CVTXAudioPrefsDlg::SetCheckPeriod(int milliseconds) { m_checkTimer->setInterval(milliseconds); }

bool CVTXAudioPrefsDlg::IsCheckRunning() const { return m_checkTimer->isActive(); }

// Returns 0 when there is both a config and a controller, otherwise 1. A config that is not a
// CVTXASIOCfg leaves m_current null and m_working unchanged.
int CVTXAudioPrefsDlg::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_current = boost::dynamic_pointer_cast<CVTXASIOCfg>(config);
    if (m_current)
        *m_working = *m_current;
    return config && GetController() ? 0 : 1;
}

int CVTXAudioPrefsDlg::ApplyConfig(CVTXSerializablePtr config)
{
    // The result of Initialize is ignored; the widgets are filled whatever it returns.
    Initialize(config);
    m_ui->audioDeviceCombo->clear();

    auto& signalsSetup = m_master->AudioSignals();
    const auto rows = SignalRows(*m_ui, signalsSetup);
    for (const auto& row : rows)
        row.slider->setValue(static_cast<int>(*row.volume));
    FillSignalCombos();
    // The combos are set after FillSignalCombos, which resets each to "-". A non-editable combo
    // keeps "-" when the stored file is not among m_signalNames, and accept would then store "-".
    for (const auto& row : rows)
        row.combo->setCurrentText(QString::fromStdString(*row.file));

    const std::string driver = m_current ? m_current->currentDriverName : std::string();
    if (m_current && !m_current->driverNames.empty()) {
        for (const auto& name : m_current->driverNames) {
            m_ui->audioDeviceCombo->addItem(QString::fromStdString(name));
            // Selects the stored driver; if no name matches, the first item added stays current.
            if (name == driver)
                m_ui->audioDeviceCombo->setCurrentIndex(m_ui->audioDeviceCombo->count() - 1);
        }
    } else {
        m_ui->audioDeviceCombo->addItem(QString::fromStdString(driver));
    }

    const CVTXAudioPropertiesCfg* props = m_current ? m_current->properties() : nullptr;
    if (props) {
        m_ui->inChannelsLabel->setText(QString::number(props->inputChannels.size()));
        m_ui->outChannelsLabel->setText(QString::number(props->outputChannels.size()));
        m_ui->bufferSizeLabel->setText(QString::number(props->bufferSize) + " " + tr("Samples"));
        // 'g' with 17 digits prints whole rates plainly, e.g. 48000 becomes "48000 Hz".
        m_ui->sampleRateLabel->setText(QString::number(props->sampleRate, 'g', 17) + " Hz");
    }
    FillOutputChannelCombos();

    // Jack mode follows the stored driver, not the combo's current text; the check timer runs only
    // in that mode.
    m_jackInUse = driver == kJackDriverName;
    UpdateUIAfterAudioDriverChange(QString::fromStdString(driver));
    if (m_jackInUse)
        m_checkTimer->start();
    else
        m_checkTimer->stop();
    emit ItIsJack(m_jackInUse);
    m_noSignalCounter = 0;
    return 0;
}

void CVTXAudioPrefsDlg::FillSignalCombos()
{
    for (QComboBox* combo : {m_ui->comboBox_CallWitness, m_ui->comboBox_DictActivation, m_ui->comboBox_DictDeactivation,
                             m_ui->comboBox_KALXError, m_ui->comboBox_NoSignal, m_ui->comboBox_BRProblems}) {
        combo->setEditable(false);
        // Signals are blocked so that clearing and filling fire no slots, and the earlier blocked
        // state is restored afterwards.
        const bool blocked = combo->blockSignals(true);
        combo->clear();
        combo->addItem("-");
        // Item 0 "-" means no sound and item 1 is the separator, so the names start at index 2.
        combo->insertSeparator(1);
        combo->addItems(m_signalNames);
        combo->setCurrentIndex(0);
        combo->blockSignals(blocked);
    }
}

void CVTXAudioPrefsDlg::FillOutputChannelCombos()
{
    m_ui->mainOutputCombo->clear();
    m_ui->duplicatedOutputCombo->clear();
    m_ui->firstInputCombo->clear();
    m_mainOutputValues.clear();
    m_duplicateOutputValues.clear();

    const CVTXAudioPropertiesCfg* props = m_current ? m_current->properties() : nullptr;
    if (props) {
        for (const auto& [n, name] : props->outputChannels) {
            // Text and value are one-based: output channel 0 named "Out L" shows "1 - Out L" and
            // stores "1". The value lists follow combo order, so an index maps to its channel
            // number.
            const QString text = QString("%1 - %2").arg(n + 1).arg(QString::fromStdString(name));
            m_ui->mainOutputCombo->insertItem(static_cast<int>(n), text);
            m_ui->duplicatedOutputCombo->insertItem(static_cast<int>(n), text);
            m_mainOutputValues.append(QString::number(n + 1));
            m_duplicateOutputValues.append(QString::number(n + 1));
        }
    }
    const auto& channels = m_master->mainOutputChannels;
    if (!channels.empty()) {
        const VTXLong count = props ? static_cast<VTXLong>(props->outputChannels.size()) : 0;
        // A stored channel beyond the driver's count falls back to the first item. A missing or
        // too large duplicate falls back to the second item when there are two or more, else to
        // the first.
        m_ui->mainOutputCombo->setCurrentIndex(channels[0] < count ? static_cast<int>(channels[0]) : 0);
        if (channels.size() > 1 && channels[1] < count)
            m_ui->duplicatedOutputCombo->setCurrentIndex(static_cast<int>(channels[1]));
        else
            m_ui->duplicatedOutputCombo->setCurrentIndex(count > 1 ? 1 : 0);
    }
    // Writes the shown choices back, so the fallback replaces an out-of-range stored channel in
    // the master record.
    ChangeMainOutputChannels(m_ui->mainOutputCombo->currentIndex());
    ChangeDuplicatedOutputChannels(m_ui->duplicatedOutputCombo->currentIndex());
}

void CVTXAudioPrefsDlg::ChangeMainOutputChannels(int index)
{
    // An empty combo passes -1.
    if (index < 0 || index >= m_mainOutputValues.size())
        return;
    // Back to zero-based: choosing "3" stores 2.
    const int c = m_mainOutputValues[index].toInt();
    if (c > 0 && !m_master->mainOutputChannels.empty())
        m_master->mainOutputChannels[0] = c - 1;
}

void CVTXAudioPrefsDlg::ChangeDuplicatedOutputChannels(int index)
{
    if (index < 0 || index >= m_duplicateOutputValues.size())
        return;
    const int c = m_duplicateOutputValues[index].toInt();
    if (c <= 0)
        return;
    auto& channels = m_master->mainOutputChannels;
    // Appends a duplicate entry when fewer than two exist.
    if (channels.size() >= 2)
        channels[1] = c - 1;
    else
        channels.push_back(c - 1);
}

void CVTXAudioPrefsDlg::UpdateUIAfterAudioDriverChange(const QString& name)
{
    const bool jack = name == kJackDriverName;
    // In Jack mode the control panel and the duplicate output are hidden, and the single output
    // label is renamed.
    m_ui->controlPanelButton->setVisible(!jack);
    m_ui->label_7->setVisible(!jack);
    m_ui->duplicatedOutputCombo->setVisible(!jack);
    if (jack) {
        m_ui->label_3->setText(tr("Output to Court Room"));
    } else {
        m_ui->label_3->setText(tr("Main Output channel"));
        m_ui->label_7->setText(tr("Duplicate Output channel"));
    }
}

// Without a controller nothing is sent and no error is given.
void CVTXAudioPrefsDlg::SendDriverEvent(const char* eventID, const std::string& data)
{
    if (!GetController())
        return;
    GetController()->SendMessage(boost::make_shared<CVTXDataEvent<std::string>>(
        GetConnectionName(), GetModuleID(), GetName(), AudioInterfaceEvent, eventID, data));
}

void CVTXAudioPrefsDlg::ChangeAudioDriver(const QString& name)
{
    if (name.isEmpty())
        return;
    // The driver is switched at once, before accept, while m_working and m_jackInUse stay on the
    // stored driver; forceReject sends that stored driver back.
    SendDriverEvent(DriverInit, name.toStdString());
    UpdateUIAfterAudioDriverChange(name);
}

void CVTXAudioPrefsDlg::OpenControlPanel()
{
    if (GetController())
        GetController()->SendMessage(boost::make_shared<CVTXEvent>(GetConnectionName(), GetModuleID(), GetName(),
                                                                   AudioInterfaceEvent, DriverControlPanel));
}

// Commits in this order: the stored driver config, the signal rows into the master record, the
// output channels into the chain, and then a driver reset. QDialog::accept comes last, so the
// dialog closes only after the messages are sent.
void CVTXAudioPrefsDlg::accept()
{
    if (m_current)
        *m_current = *m_working;
    auto& signalsSetup = m_master->AudioSignals();
    for (const auto& row : SignalRows(*m_ui, signalsSetup)) {
        *row.volume = row.slider->value();
        *row.file = row.combo->currentText().toStdString();
    }
    if (GetController()) {
        // Only the chain's output channels change before it is sent back as an update; without a
        // controller or such a chain, nothing is sent.
        const std::string chainAddress = MakeChainConfigAddress(4);
        const auto chain = boost::dynamic_pointer_cast<CVTXChainCfg>(GetController()->GetConfig(chainAddress));
        if (chain) {
            chain->outputChannelsSetup = m_master->mainOutputChannels;
            SendConfigMessage(GetConnectionName(), GetModuleID(), chainAddress, CmdUpdate, chain);
        }
    }
    SendDriverEvent(DriverReset, std::string());
    QDialog::accept();
}

// Unlike accept, it does not close the dialog. It discards the edits and returns the driver to the
// stored one, if a name is stored, before the reset.
void CVTXAudioPrefsDlg::forceReject()
{
    if (m_current)
        *m_working = *m_current;
    if (!m_working->currentDriverName.empty())
        SendDriverEvent(DriverInit, m_working->currentDriverName);
    SendDriverEvent(DriverReset, std::string());
}

int CVTXAudioPrefsDlg::OnParameterChange(const std::string&, int index, double value)
{
    switch (index) {
    case 0:
        // A restart counts as finished only when a stop is seen after ExpectDriverRestart and the
        // driver then runs again; running reports that come before any stop leave the wait in
        // place.
        m_driverRunning = value > 0.5;
        if (!m_driverRunning)
            m_sawDriverStop = true;
        else if (m_sawDriverStop)
            m_awaitingRestart = false;
        break;
    case 4:
        // A signal from before the session's restart says nothing of its program.
        if (value > 0.5)
            m_lastSignalAt = std::chrono::steady_clock::now();
        // During the restart wait, signals neither reset the no-signal counter nor count as the
        // first signal. The (true, 0) report is sent once and again only after m_signalReported is
        // cleared by a restart, a no-signal report or a process finding.
        if (value > 0.5 && !m_awaitingRestart) {
            m_noSignalCounter = 0;
            if (!m_signalReported) {
                m_signalReported = true;
                emit SomethingWithJack(true, 0);
            }
        }
        break;
    case 5:
        // Forwarded as is; it does not touch the Jack counters.
        emit ASIOinitialized(value > 0.5);
        break;
    default:
        break;
    }
    return 3;
}

void CVTXAudioPrefsDlg::OnModuleUpdate(const std::string& address)
{
    if (address != kApplicationStateAddress || !GetController())
        return;
    // Only the application state address refreshes the master record; other updates are ignored.
    LoadMasterFromState(*m_master, GetController()->GetConfig(kApplicationStateAddress));
}

void CVTXAudioPrefsDlg::OnDriverInitFail(const std::string&)
{
    m_ui->audioDeviceCombo->clear();
    // After a chosen driver fails to start, the stored driver list is shown again with the stored
    // driver selected.
    for (const auto& name : m_working->driverNames) {
        m_ui->audioDeviceCombo->addItem(QString::fromStdString(name));
        if (name == m_working->currentDriverName)
            m_ui->audioDeviceCombo->setCurrentIndex(m_ui->audioDeviceCombo->count() - 1);
    }
}

void CVTXAudioPrefsDlg::Log(const char* text)
{
    sLogDescription entry(kJackLogName, std::string(), std::string(), text);
    entry.kind = 0;
    emit SendLog(entry);
}

// Arms the restart wait: signals leave the counters alone until OnParameterChange sees the driver
// stop and run again, or until OnTimerJackCheck gives up after more than m_noSignalThreshold
// ticks.
void CVTXAudioPrefsDlg::ExpectDriverRestart()
{
    m_signalReported = false;
    m_noSignalCounter = 0;
    m_awaitingRestart = true;
    m_sawDriverStop = false;
    m_restartWaitTicks = 0;
}

void CVTXAudioPrefsDlg::OnTimerJackCheck()
{
    if (m_awaitingRestart && ++m_restartWaitTicks > m_noSignalThreshold)
        m_awaitingRestart = false;
    if (m_driverRunning) {
        // The counter is compared before it is incremented. With m_noSignalThreshold at 3, the
        // ticks at counts 0, 1 and 2 return, and the fourth tick without a signal logs, emits
        // (false, 1) and starts counting again.
        if (m_noSignalCounter++ < m_noSignalThreshold)
            return;
        m_noSignalCounter = 0;
        m_signalReported = false;
        Log("No signal from KALX detected");
        emit SomethingWithJack(false, 1);
        return;
    }
    if (!m_jackInUse)
        return;
    // The process is looked for only on every (m_processThreshold + 1)-th tick in which the driver
    // is not running.
    if (m_processCounter++ < m_processThreshold)
        return;
    m_processCounter = 0;
    // One lookup at a time: a slow answer is not asked for again meanwhile.
    if (m_processCheckPending)
        return;
    m_processCheckPending = true;
    // The guard drops an answer that arrives after the dialog is gone.
    QPointer<CVTXAudioPrefsDlg> self(this);
    m_processCheck("jackd", [self](EVTXProcessLook look) {
        if (self)
            self->OnProcessChecked(look);
    });
}

void CVTXAudioPrefsDlg::OnProcessChecked(EVTXProcessLook look)
{
    // Cleared first, so the next lookup is allowed whatever this answer says.
    m_processCheckPending = false;
    // The driver may have started, or another one been chosen, while the
    // answer was on its way. A look that saw nothing is no news either way.
    if (m_driverRunning || !m_jackInUse || look == EVTXProcessLook::CouldNotLook)
        return;
    // A NotRunning finding is always reported. A process seen running while the driver is not is
    // reported only while m_sessionOpen is set and neither m_preferencesOpen nor
    // m_exportDialogOpen is.
    if (look == EVTXProcessLook::NotRunning) {
        m_signalReported = false;
        Log("Process was not running");
        emit SomethingWithJack(false, 0);
    } else if (m_sessionOpen && !m_preferencesOpen && !m_exportDialogOpen) {
        m_signalReported = false;
        Log("ASIO should be started but was not");
        emit SomethingWithJack(false, 1);
    }
}
