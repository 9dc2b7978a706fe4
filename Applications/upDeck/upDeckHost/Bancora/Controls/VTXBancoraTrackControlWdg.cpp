/*
 * Turns one channel strip's user actions into parameter changes for the session program, and
 * mirrors the program's values back into the strip. The constructor builds the form and deletes
 * the controls that the strip's kind does not use, leaving their pointers null, and later code
 * checks for null before touching them. Outgoing values pass through SendLevelParameter,
 * SendSoloParameter and SendAutomixParameter to SendParameter and the host. Incoming values arrive
 * through the setter slots and through UpdateFromEngine, which also runs once at construction.
 * Input levels feed the waveform column and a no-signal lamp whose timer depends on the metering
 * state set by EnableMeteringRec, and the file-local helpers convert between the fader's 0..1
 * range, decibels and the meter scale.
 */
#include "VTXBancoraTrackControlWdg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QStyleOption>

#include <cmath>

#include "VTXBancoraTrackEditDlg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "VTXRecordingResources.h"
#include "VTXSlider.h"
#include "WaveformWidget.h"
#include "ui_trackControlWidget.h"

namespace Veltrix {

namespace {

// Volume per channel at the channel index, solo at channel + 8, routing at
// channel + 16, automix at 24; the master's output levels on chain 4.
constexpr long long kMixerContent = 1;
// Input and master strips address the effect module at 1/2. Group strips read their level at the
// channel index and their routing at channel + 16 from the module at 2/1.
constexpr long long kMixerEffect = 2;
constexpr long long kGroupContent = 2;
constexpr long long kGroupEffect = 1;
constexpr int kSoloOffset = 8;
constexpr int kRoutingOffset = 16;
constexpr int kAutomixIndex = 24;
constexpr long long kMasterChain = 4;
constexpr long long kInputChain = 1;
// The master's fader gain is written to four consecutive chain parameters, 51 to 54.
constexpr int kFirstOutputLevel = 51;
constexpr int kOutputLevels = 4;
constexpr int kEditButtonId = 0;
constexpr int kSoloButtonId = 2;
constexpr int kGuiArea = 2;
// The fader spans -60 dB at 0 to +18 dB at 1, so 0 dB sits at 60/78 ≈ 0.769 of its travel.
constexpr double kMinDb = -60.0;
constexpr double kRangeDb = 78.0;
constexpr double kZeroDb = 60.0 / 78.0;

double DecibelOf(double normalized)
{
    // Example: 0.5 gives -60 + 39 = -21 dB.
    return kMinDb + kRangeDb * normalized;
}

double NormalizedOf(double dB)
{
    // Clamps to -60..+18 dB first. For example, -6 dB gives 54 / 78 ≈ 0.692, and a silent level's
    // -infinity becomes -60 and so 0.
    return (std::min(18.0, std::max(kMinDb, dB)) - kMinDb) / kRangeDb;
}

// One decimal, never "-0.0".
QString DecibelText(double dB)
{
    double shown = std::round(dB * 10.0) / 10.0;
    // A value such as -0.04 rounds to -0.0, which compares equal to 0.0. The assignment replaces
    // it with a positive zero, so the text reads "0.0 dB".
    if (shown == 0.0)
        shown = 0.0;
    return QString::asprintf("%.1f dB", shown);
}

// A linear level as the meters show it: 0 for silence, 1 at +3 dB. The dB
// figure of silence is 0.
void MeterOf(double level, float& dB, double& meter)
{
    // The level is scaled by 1.41 before conversion, so a level of 1.0 becomes 1.41, about +3 dB.
    const float x = static_cast<float>(level) * 1.41f;
    // Written as a negated comparison so that zero, negative and NaN levels all take this branch.
    if (!(x > 0.0f)) {
        dB = 0.0f;
        meter = 0.0;
        return;
    }
    dB = 20.0f * std::log10(x);
    // Maps -60 dB to 0 and +3 dB to 1. A level of 0.1 gives about -17.0 dB and a meter of 0.68.
    // The result can fall outside 0..1, so callers clamp it.
    meter = (static_cast<double>(dB) + 60.0) / 63.0;
}

}  // namespace

CVTXBancoraTrackControlWdg::CVTXBancoraTrackControlWdg(boost::shared_ptr<IVTXController> host, int channelIndex,
                                                       int stripKind, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      ui(new Ui::trackControlWidget),
      m_channelIndex(channelIndex),
      m_host(std::move(host)),
      m_stripKind(stripKind)
{
    InitRecordingControlsResources();
    ui->setupUi(this);
    // The mapper turns a value change of either button into ProcessValueChange with id 0 or 2,
    // which only reports a missing session.
    m_signalMapper.setMapping(ui->editButton, kEditButtonId);
    m_signalMapper.setMapping(ui->soloButton, kSoloButtonId);
    for (CVTXButton* b : {ui->editButton, ui->soloButton})
        connect(b, &CVTXButton::normalizedValueChanged, &m_signalMapper, qOverload<>(&QSignalMapper::map));
    connect(&m_signalMapper, &QSignalMapper::mappedInt, this,
            qOverload<int>(&CVTXBancoraTrackControlWdg::ProcessValueChange));
    connect(ui->editButton, &CVTXButton::clicked, this, &CVTXBancoraTrackControlWdg::ShowTrackEditDialog);
    connect(ui->levelSlider, &CVTXSlider::normalizedValueChanged, this,
            &CVTXBancoraTrackControlWdg::SendLevelParameter);

    // The waveform shows this channel's input column at the top of the strip. It is deleted again
    // below for every kind but Input.
    m_waveform = new WaveformWidget(this, channelIndex);
    ui->verticalLayout->insertWidget(0, m_waveform, 0, Qt::AlignHCenter);

    // Deletes a widget and nulls the pointer that the form or the strip keeps, so later code sees
    // null rather than a dangling pointer.
    auto remove = [](auto*& widget) {
        delete widget;
        widget = nullptr;
    };
    // Input strips keep solo and the lamp, master strips keep automix, and every other kind keeps
    // only the routing box, which gets the choices S1 to S4.
    if (m_stripKind == Input) {
        connect(ui->soloSvg, &QPushButton::clicked, this, &CVTXBancoraTrackControlWdg::SendSoloParameter);
        remove(ui->routingBox);
        remove(ui->amButton);
    } else if (m_stripKind == Master) {
        connect(ui->amButton, &QPushButton::clicked, this, &CVTXBancoraTrackControlWdg::SendAutomixParameter);
        remove(ui->soloSvg);
        remove(ui->routingBox);
        remove(m_waveform);
        remove(ui->alertSvg);
    } else {
        remove(ui->editButton);
        remove(ui->soloButton);
        remove(ui->amButton);
        ui->routingBox->addItems({tr("S1"), tr("S2"), tr("S3"), tr("S4")});
        remove(m_waveform);
        remove(ui->soloSvg);
        remove(ui->editSvg);
        remove(ui->alertSvg);
        repaint();
    }

    // This colour is used until UpdateFromEngine finds a colour record for the channel.
    m_colour = QColor::fromHsvF(0.33, 0.75, 0.61, 1.0);
    ui->levelSlider->setMaxValueTooltipChars(9);
    setStyleSheet(QStringLiteral("QWidget#trackControlWidget { background-color: rgba(0,0,0,0.6); border-radius: "
                                 "2px; border: 0px solid rgb(120,120,120);}"));
    if (ui->editSvg)
        connect(ui->editSvg, &QPushButton::clicked, this, &CVTXBancoraTrackControlWdg::ShowTrackEditDialog);
    // The null checks matter because strips that are neither input nor master have already deleted
    // the edit and solo buttons. The visible controls are the svg buttons.
    for (QWidget* w : {static_cast<QWidget*>(ui->muteButton), static_cast<QWidget*>(ui->editButton),
                       static_cast<QWidget*>(ui->soloButton), static_cast<QWidget*>(ui->muteSvg)})
        if (w)
            w->hide();

    // The default value, which SessionOpen(false) restores, is 0 dB. Input and group faders also
    // start there.
    ui->levelSlider->setDefaultNormalizedValue(kZeroDb);
    if (m_stripKind == Input || m_stripKind == Group)
        ui->levelSlider->setNormalizedValue(kZeroDb);
    if (m_stripKind == Input)
        m_solo = false;
    m_faderMeterValue = 0.0;
    m_columnMeterValue = 0.0;
    // Keeps the handle's width but fixes its height at 23 pixels.
    ui->levelSlider->setHandleRect(QRect(0, 0, ui->levelSlider->handleRect().width(), 23));

    // Pulls the current name, colour and values so that a new strip matches the engine.
    UpdateFromEngine();
    setMouseTracking(true);
}

CVTXBancoraTrackControlWdg::~CVTXBancoraTrackControlWdg()
{
    delete ui;
}

int CVTXBancoraTrackControlWdg::GetRoutingIndex() const
{
    // Returns -1 when the kind has no routing box.
    return ui->routingBox ? ui->routingBox->currentIndex() : -1;
}

double CVTXBancoraTrackControlWdg::GetLevelNormalized() const
{
    return ui->levelSlider ? ui->levelSlider->normalizedValue() : 0.0;
}

void CVTXBancoraTrackControlWdg::SendParameter(const std::string& module, int index, double value)
{
    // Without a host the change is dropped. The sender is m_name, a fixed label.
    if (m_host)
        m_host->SendParameterChange(sParameterChange(module, kGUIConnection, m_name, index, value));
}

void CVTXBancoraTrackControlWdg::ShowLevel(const QString& text)
{
    ui->levelSlider->setValueTooltipText(text);
    ui->levelSlider->setToolTip(tr("Adjust Channel Volume: ") + text);
}

// ------------------------------------------------------------ user actions

void CVTXBancoraTrackControlWdg::ShowTrackEditDialog()
{
    // The dialog needs a session; without one the strip only reports that none is open.
    if (!m_sessionOpen) {
        emit NoSessionOpen();
        return;
    }
    // A dialog with no parent, created on the stack and destroyed on return. Its own accept sends
    // any changes.
    CVTXBancoraTrackEditDlg dialog(m_host, m_channelIndex, m_stripKind, nullptr);
    // In player-only mode the input routing choice is locked; the combo box is found by its object
    // name.
    if (m_playerOnly)
        if (auto* input = dialog.findChild<QComboBox*>(QStringLiteral("comboBox_InputRouting")))
            input->setEnabled(false);
    ExecDialog(dialog);
}

void CVTXBancoraTrackControlWdg::SendLevelParameter(double value)
{
    const double dB = DecibelOf(value);
    const QString text = DecibelText(dB);
    // After SetExportLevelValues the fader only displays values: nothing reaches the engine and no
    // signal is emitted.
    if (m_exportMode) {
        ShowLevel(text);
        return;
    }
    if (!m_sessionOpen) {
        emit NoSessionOpen();
        return;
    }
    // Input strips send the fader's 0..1 value unchanged as the mixer's channel volume.
    if (m_stripKind == Input) {
        SendParameter(MakeEffectModuleAddress(kMixerContent, kMixerEffect), m_channelIndex, value);
    } else if (m_stripKind == Master) {
        // The master converts to linear gain: the 0 dB position (≈0.769) gives 1.0, and the bottom
        // of the fader gives 10^-3 = 0.001.
        const float gain = std::pow(10.0f, static_cast<float>(dB) / 20.0f);
        for (int i = 0; i < kOutputLevels; ++i)
            SendParameter(MakeChainConfigAddress(kMasterChain), kFirstOutputLevel + i, gain);
        emit MasterLevelValueChanged(value);
    }
    // Reached by every kind, including group strips, which sent nothing above; MasterGainSet is
    // emitted for all of them.
    ShowLevel(text);
    emit MasterGainSet(text);
}

void CVTXBancoraTrackControlWdg::SendMuteParameter(bool) {}

void CVTXBancoraTrackControlWdg::SendSoloParameter(bool isSolo)
{
    if (!m_sessionOpen) {
        emit NoSessionOpen();
        return;
    }
    // Only input strips have a solo.
    if (m_stripKind != Input)
        return;
    m_solo = isSolo;
    // Solo for channel c is mixer parameter c + 8, sent as 1 or 0.
    SendParameter(MakeEffectModuleAddress(kMixerContent, kMixerEffect), m_channelIndex + kSoloOffset,
                  isSolo ? 1.0 : 0.0);
}

void CVTXBancoraTrackControlWdg::SendAutomixParameter(bool isAutomix)
{
    if (!m_sessionOpen) {
        emit NoSessionOpen();
        return;
    }
    // Automix is a single mixer parameter, index 24, and only the master strip sends it.
    if (m_stripKind == Master)
        SendParameter(MakeEffectModuleAddress(kMixerContent, kMixerEffect), kAutomixIndex, isAutomix ? 1.0 : 0.0);
}

void CVTXBancoraTrackControlWdg::SendRoutingParameter(int) {}

void CVTXBancoraTrackControlWdg::ProcessValueChange(int controlId)
{
    // -1 marks a missing value; the two-argument overload ignores the value anyway.
    ProcessValueChange(controlId, -1.0);
}

void CVTXBancoraTrackControlWdg::ProcessValueChange(int, double)
{
    // Button value changes send nothing; they only report a missing session.
    if (!m_sessionOpen)
        emit NoSessionOpen();
}

// ------------------------------------------------------- values from outside

void CVTXBancoraTrackControlWdg::SetLevelMeterValue(double level)
{
    // Meter values are ignored until EnableMetering(true) is called.
    if (!m_meteringEnabled)
        return;
    float dB = 0.0f;
    double meter = 0.0;
    MeterOf(level, dB, meter);
    // The meter is clamped to 0..1. A level of 2.0 gives about +9 dB and a meter of 1.095, which
    // is shown as 1.
    meter = std::min(1.0, std::max(0.0, meter));
    m_faderMeterValue = meter;
    ui->levelSlider->setLevelMeterValue(meter);
    emit MasterLevelMeterValueChanged(meter);
    // The tool tip is updated only when it changes. Silence shows "0.0 dB" because MeterOf reports
    // 0 dB for it.
    const QString tip = DecibelText(dB);
    if (ui->levelSlider->toolTip() != tip)
        ui->levelSlider->setToolTip(tip);
}

void CVTXBancoraTrackControlWdg::SetMuteValue(double, bool) {}

void CVTXBancoraTrackControlWdg::SetSoloValue(double value, bool)
{
    // Any nonzero value counts as solo; the apply flag is not read.
    m_solo = value != 0.0;
    if (m_stripKind == Input && ui->soloSvg)
        ui->soloSvg->setChecked(m_solo);
}

void CVTXBancoraTrackControlWdg::SetAutomixValue(double value)
{
    // Values above 0.5 switch automix on.
    if (m_stripKind == Master && ui->amButton)
        ui->amButton->setChecked(value > 0.5);
}

void CVTXBancoraTrackControlWdg::SetRoutingValue(double value)
{
    if (m_stripKind == Group && ui->routingBox)
        ui->routingBox->setCurrentIndex(static_cast<int>(3.0 * value));
}

void CVTXBancoraTrackControlWdg::SessionOpen(bool _sessionOpen)
{
    m_sessionOpen = _sessionOpen;
    // With no session, the fader and buttons refuse user changes and the fader returns to its 0 dB
    // default.
    ui->levelSlider->setDisableValueChange(!_sessionOpen);
    for (CVTXButton* b : {ui->editButton, ui->soloButton})
        if (b)
            b->setDisableValueChange(!_sessionOpen);
    if (!_sessionOpen)
        ui->levelSlider->setNormalizedValue(ui->levelSlider->defaultNormalizedValue());
    if (ui->alertSvg) {
        if (!_sessionOpen)
            ui->alertSvg->setChecked(false);
        // A lamp, not a button.
        ui->alertSvg->setEnabled(false);
    }
}

void CVTXBancoraTrackControlWdg::EnableMetering(bool isEnabled)
{
    m_meteringEnabled = isEnabled;
    ui->levelSlider->setEnableMetering(isEnabled);
}

void CVTXBancoraTrackControlWdg::EnableMeteringRec(int _state)
{
    // The timer restarts only on a change into state 2 while detection is on; repeated calls with
    // state 2 leave it running.
    if (_state == 2 && _state != m_meteringState && m_noSignalDetection)
        m_noSignalTimer.restart();
    m_meteringState = _state;
    // Every call rewinds the waveform and clears its current strip, even when the state is
    // unchanged. State 1 also freezes the waveform.
    if (m_waveform) {
        m_waveform->frozen = _state == 1;
        m_waveform->writePosition = 0;
        m_waveform->currentStrip.fill(0);
        m_waveform->update();
    }
}

void CVTXBancoraTrackControlWdg::SetSliderValue(double value, bool sendToPlugIn)
{
    // An engine value does not move the fader while the user holds it, but the value is still sent
    // when sendToPlugIn is set.
    if (!ui->levelSlider->isMouseDown())
        ui->levelSlider->setNormalizedValue(value);
    if (sendToPlugIn)
        SendLevelParameter(value);
}

void CVTXBancoraTrackControlWdg::ChangeLanguage(int _language)
{
    m_language = _language;
}

void CVTXBancoraTrackControlWdg::SetInputMeterLevel(double _value)
{
    // Player-only strips ignore input levels entirely.
    if (m_playerOnly)
        return;
    // State 0 stops the feed. The column is zeroed, and the waveform gets a single zero on the
    // first such call rather than on every one.
    if (m_meteringState == 0) {
        if (m_columnMeterValue > 0.0) {
            m_columnMeterValue = 0.0;
            if (m_waveform)
                m_waveform->AddLevel(0.0f);
        }
        return;
    }
    // Uses the same 1.41 scaling as MeterOf, so the linear threshold from SetNoSignalThresholds is
    // compared on the meter's scale.
    const float x = static_cast<float>(_value) * 1.41f;
    const float threshold = static_cast<float>(m_noSignalThreshold);
    if ((m_meteringState == 1 || m_meteringState == 2) && m_noSignalDetection) {
        // The first quiet sample starts the timer. A later quiet sample, once more than
        // m_noSignalSeconds × 1000 ms have passed (10 seconds gives 10000 ms), lights the lamp and
        // restarts the timer, so the lamp is set again each period. A sample exactly at the
        // threshold changes nothing.
        if (x < threshold) {
            if (!m_belowThreshold) {
                m_belowThreshold = true;
                m_noSignalTimer.start();
            } else if (m_noSignalTimer.elapsed() > m_noSignalSeconds * 1000LL) {
                SetNoSignalIndicator(true);
                m_noSignalTimer.restart();
            }
        } else if (x > threshold) {
            // Any louder sample ends the quiet run and turns the lamp off.
            m_belowThreshold = false;
            SetNoSignalIndicator(false);
        }
    }
    float dB = 0.0f;
    double meter = 0.0;
    MeterOf(_value, dB, meter);
    // Floored at 0 but not capped at 1.
    m_columnMeterValue = std::max(0.0, meter);
    // Levels arrive many times a second; the column is redrawn on every eighth.
    if (m_tooltipCounter % 8 == 0) {
        if (m_waveform) {
            // Each tool tip change is an event through the widget; a steady level changes nothing.
            const QString tip = DecibelText(dB);
            if (m_waveform->toolTip() != tip)
                m_waveform->setToolTip(tip);
            m_waveform->AddLevel(static_cast<float>(m_columnMeterValue));
        }
        // Starting from 0, the first call draws. After a reset to 1, the counter climbs to 8 over
        // the next seven calls, so the 9th, 17th and later calls draw.
        m_tooltipCounter = 1;
    } else {
        ++m_tooltipCounter;
    }
}

void CVTXBancoraTrackControlWdg::SetNoSignalIndicator(bool _on)
{
    // Strips without a lamp (master and other non-input kinds) keep no alarm state either.
    if (!ui->alertSvg)
        return;
    m_noSignalAlarm = _on;
    if (ui->alertSvg->isChecked() != _on)
        ui->alertSvg->setChecked(_on);
}

void CVTXBancoraTrackControlWdg::SetNoSignalThresholds(bool _enableIt, int _timeS, double _lvldB)
{
    m_noSignalDetection = _enableIt;
    m_noSignalSeconds = _timeS;
    // Converts dB to linear amplitude: -40 dB gives 10^-2 = 0.01.
    m_noSignalThreshold = std::pow(10.0f, static_cast<float>(_lvldB) * 0.05f);
    // Disabling also clears a pending alarm and the lamp.
    if (!_enableIt) {
        m_noSignalAlarm = false;
        if (ui->alertSvg)
            ui->alertSvg->setChecked(false);
    }
    // The lamp shows only while detection is on and the strip is not player-only.
    if (ui->alertSvg)
        ui->alertSvg->setVisible(_enableIt && !m_playerOnly);
}

void CVTXBancoraTrackControlWdg::SetSessionFolder(std::string& _sessionFolder)
{
    // Only strips with a waveform have a cache to read.
    if (!m_waveform)
        return;
    m_sessionFolder = _sessionFolder;
    QString folder = QString::fromStdString(_sessionFolder);
    // An empty folder stays empty; any other folder gets a trailing slash.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_waveform->cacheFolder = folder;
    // A hidden strip (mini or micro view) reads the cache when it is first shown.
    m_waveform->cachePending = true;
    if (isVisible())
        m_waveform->LoadCache();
}

void CVTXBancoraTrackControlWdg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_waveform && m_waveform->cachePending)
        m_waveform->LoadCache();
}

void CVTXBancoraTrackControlWdg::SetPlayerOnly(bool _playOnly)
{
    // Player-only mode hides the lamp. The flag also stops SetInputMeterLevel and locks routing in
    // the edit dialog.
    if (ui->alertSvg)
        ui->alertSvg->setVisible(!_playOnly && m_noSignalDetection);
    m_playerOnly = _playOnly;
}

void CVTXBancoraTrackControlWdg::SetReadOnlySession(bool _readOnly)
{
    // Read-only sessions hide editing, the lamp and the waveform. The mode itself is not stored,
    // so a later SetPlayerOnly or SetNoSignalThresholds can show the lamp again.
    if (ui->editSvg)
        ui->editSvg->setVisible(!_readOnly);
    if (ui->alertSvg)
        ui->alertSvg->setVisible(!_readOnly && m_noSignalDetection);
    if (m_waveform)
        m_waveform->setVisible(!_readOnly);
}

// ------------------------------------------------------------------ others

void CVTXBancoraTrackControlWdg::RestartNoSignalTimer()
{
    // Clears the alarm flag but leaves the lamp as it is.
    m_noSignalAlarm = false;
    m_noSignalTimer.restart();
}

void CVTXBancoraTrackControlWdg::SetExportLevelValues(const QString& name, const QColor& colour, const float& level,
                                                      const int& routing)
{
    ui->levelSlider->setText(name);
    ui->levelSlider->setColor(colour);
    ui->levelSlider->setNormalizedValue(level);
    ShowLevel(DecibelText(DecibelOf(level)));
    if (ui->routingBox)
        ui->routingBox->setCurrentIndex(routing);
    // From here on, SendLevelParameter only updates the shown text.
    m_exportMode = true;
}

void CVTXBancoraTrackControlWdg::ShowLevelFromEngine(double value)
{
    // Shows an engine value without sending it back.
    ui->levelSlider->setNormalizedValue(value);
    ShowLevel(DecibelText(DecibelOf(value)));
}

void CVTXBancoraTrackControlWdg::UpdateFromEngine()
{
    if (!m_host)
        return;
    // The master reads chain 4; every other kind reads chain 1.
    const long long chain = m_stripKind == Master ? kMasterChain : kInputChain;
    if (auto cfg = boost::dynamic_pointer_cast<CVTXChainCfg>(m_host->GetConfig(MakeChainConfigAddress(chain)))) {
        const auto ch = static_cast<std::size_t>(m_channelIndex);
        // Out-of-range indexes leave the name, colour and level as they were.
        if (m_channelIndex >= 0 && ch < cfg->channelNames.size()) {
            const QString name = QString::fromStdString(cfg->channelNames[ch]);
            ui->levelSlider->setText(name);
            if (m_stripKind == Master)
                emit MasterChannelNameChanged(name);
        }
        if (m_channelIndex >= 0 && ch < cfg->channelColors.size()) {
            // Entries that are not colour records are skipped, so the previous colour stays.
            if (auto c = boost::dynamic_pointer_cast<CVTXColorCfg>(cfg->channelColors[ch])) {
                m_colour = QColor::fromHsvF(c->hue, c->saturation, c->brightness, c->alpha);
                if (m_waveform) {
                    m_waveform->color = m_colour;
                    m_waveform->update();
                }
            }
        }
        ui->levelSlider->setColor(m_colour);
        if (m_stripKind == Master && m_channelIndex >= 0 && ch < cfg->outputLevels.size()) {
            // The master chain stores linear levels. A level of 0.5 gives about -6.0 dB and a
            // fader value of 53.98 / 78 ≈ 0.692. A level of 0 gives -infinity, which NormalizedOf
            // clamps to 0.
            const float dB = 20.0f * std::log10(cfg->outputLevels[ch]);
            const QString text = DecibelText(dB);
            const double value = NormalizedOf(dB);
            ShowLevel(text);
            ui->levelSlider->setNormalizedValue(value);
            emit MasterLevelValueChanged(value);
            emit MasterGainSet(text);
        }
    }
    double value = 0.0;
    if (m_stripKind == Input) {
        const std::string mixer = MakeEffectModuleAddress(kMixerContent, kMixerEffect);
        // Only a return of 0 is taken as a read value; on anything else the control keeps its
        // state. Channel c's volume is parameter c and its solo is c + 8.
        if (m_host->GetModuleParameter(mixer, m_channelIndex, &value) == 0)
            ShowLevelFromEngine(value);
        if (m_host->GetModuleParameter(mixer, m_channelIndex + kSoloOffset, &value) == 0) {
            m_solo = value > 0.5;
            if (ui->soloSvg)
                ui->soloSvg->setChecked(m_solo);
        }
    } else if (m_stripKind == Master) {
        if (m_host->GetModuleParameter(MakeEffectModuleAddress(kMixerContent, kMixerEffect), kAutomixIndex,
                                       &value) == 0 &&
            ui->amButton)
            ui->amButton->setChecked(value > 0.5);
    } else if (m_stripKind == Group) {
        // Group strips read the group module: the level at the channel index and the routing at
        // channel + 16.
        const std::string group = MakeEffectModuleAddress(kGroupContent, kGroupEffect);
        if (m_host->GetModuleParameter(group, m_channelIndex, &value) == 0)
            ShowLevelFromEngine(value);
        if (m_host->GetModuleParameter(group, m_channelIndex + kRoutingOffset, &value) == 0 && ui->routingBox)
            ui->routingBox->setCurrentIndex(static_cast<int>(3.0 * value));
    }
}

void CVTXBancoraTrackControlWdg::enterEvent(QEvent* event)
{
    // Reports area 2 before the base class handles the event.
    emit GuiAreaChanged(kGuiArea);
    QWidget::enterEvent(event);
}

// Draws the strip's style-sheet background, which a plain QWidget subclass skips.
void CVTXBancoraTrackControlWdg::paintEvent(QPaintEvent*)
{
    // initFrom copies the widget's state, palette and rect, so the style draws this widget's
    // style-sheet rule.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace Veltrix
