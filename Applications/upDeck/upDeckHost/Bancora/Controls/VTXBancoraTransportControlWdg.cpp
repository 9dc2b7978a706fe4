/*
 * Drives playback and recording from the transport buttons, pedals and remote calls, and reflects
 * the player's and recorder's reports back into buttons, time labels and signals. Every user
 * command ends in ProcessValueChange. It checks the session and export state, sends player or
 * recorder parameter changes through the host controller, and updates m_playState (0 stopped, 1
 * paused, 2 playing) and m_recording at once. SetPlaybackParameter and SetRecordParameter then
 * apply the engine's reports, which also set button states and start or stop the timers. The
 * timers repeat held forward and rewind steps, blink the paused play button, end a long pause
 * during a recording, and blink the disk space warning that CheckDiskSpaceWarning raises.
 */
#include "VTXBancoraTransportControlWdg.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPainter>
#include <QStyleOption>
#include <QTime>

#include <algorithm>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHoldButton.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "VTXPluginParameter.h"
#include "VTXRecordingResources.h"
#include "VTXSlider.h"
#include "VTXTimeText.h"
#include "ui_transportControlWdg.h"

namespace Veltrix {

namespace {

// Command ids of ProcessValueChange.
enum : int { kStopId = 0, kPlayId = 1, kRewindId = 2, kForwardId = 3, kRecordId = 5, kStopRecordingId = 6 };
// Player parameters.
constexpr int kPlayState = 0;
constexpr int kTrackDuration = 1;
constexpr int kPosition = 2;
constexpr int kRemainingTime = 3;
// Player positions are seconds over 2^53 - 1, the recorder's time over 2^53.
constexpr double kPositionScale = 9007199254740991.0;
constexpr double kRecordTimeScale = 9007199254740992.0;
// Each single forward or rewind step moves 5 seconds; a held button multiplies this by StepFactor.
constexpr double kStepSeconds = 5.0;
constexpr int kHoldMs = 500;
constexpr int kBlinkMs = 500;
// A held button waits 500 ms for its first repeat, then repeats every 200 ms until it is released.
constexpr int kFirstTickMs = 500;
constexpr int kTickMs = 200;
constexpr int kPauseWatchdogMs = 30000;
constexpr int kStepBackDelayMs = 100;
// Disk time above this many seconds is shown as text instead of as a time.
constexpr long kOverADay = 86400;
// Below this many seconds of disk time, recording is stopped automatically.
constexpr long kAutoStopSeconds = 300;
constexpr char kBoxTitle[] = "Notavi KALX";
constexpr char kImages[] = ":/Bancora/Bitmaps/Bancora/";

QString Tr(const char* text)
{
    return CVTXBancoraTransportControlWdg::tr(text);
}

QString TimeText(double seconds)
{
    return QString::fromStdString(FormatDurationHMS(seconds));
}

// Unchecked and checked images of one button under kImages, for example REC_RED_0.svg and
// REC_RED_1.svg.
QString ButtonStyle(const char* image)
{
    return QStringLiteral("QPushButton{ image: url(%1%2_0.svg)}QPushButton:checked{ image: url(%1%2_1.svg)}")
        .arg(kImages, image);
}

// Appended only while the button is disabled, so a disabled button shows its _0dis image.
QString DisabledStyle(const char* image)
{
    return QStringLiteral("QPushButton:disabled{ image: url(%1%2_0dis.svg)}").arg(kImages, image);
}

// 0, 1 or 2 for a state report; -1 for anything else, which is ignored.
int StateOf(double normalized)
{
    // Casting to float before comparing lets a mapped value with a tiny rounding error still meet
    // 0, 1 or 2 exactly.
    const float state = static_cast<float>(NormalizedToValue(normalized, kCurveList, 0.0, 2.0));
    if (state == 0.0f)
        return 0;
    if (state == 1.0f)
        return 1;
    if (state == 2.0f)
        return 2;
    return -1;
}

double StateValue(int state)
{
    return ValueToNormalized(state, kCurveList, 0.0, 2.0);
}

// Step factor of a held forward or rewind button after `ticks` ticks.
int StepFactor(int ticks)
{
    // Worked example: the first repeat (after 500 ms) has ticks 0 and steps 5 s. Ticks 5 arrives
    // at 1.5 s and steps 20 s, and ticks 10 at 2.5 s steps 60 s. From ticks 20, at 4.5 s, each
    // step is 600 s.
    if (ticks < 5)
        return 1;
    if (ticks < 10)
        return 4;
    if (ticks < 20)
        return 12;
    return 120;
}

}  // namespace

CVTXBancoraTransportControlWdg::CVTXBancoraTransportControlWdg(boost::shared_ptr<IVTXController> hostController,
                                                               QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      ui(new Ui::transportControlWdg),
      m_hostController(std::move(hostController)),
      m_signalMapper(new QSignalMapper(this))
{
    // Registered so sLogDescription can travel through queued connections of SendLog.
    qRegisterMetaType<sLogDescription>("sLogDescription");
    InitRecordingControlsResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_MouseTracking);
    ui->pushButtonRemainingTime->setText(QStringLiteral("-"));

    // The timers are children of the widget and run only when the slots below start them. Forward
    // and rewind change their interval between the first tick and later ones.
    auto makeTimer = [this](const char* name, int ms) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(ms);
        return timer;
    };
    m_blinkTimer = makeTimer("blinkTimer", kBlinkMs);
    m_forwardTimer = makeTimer("forwardTimer", kFirstTickMs);
    m_rewindTimer = makeTimer("rewindTimer", kFirstTickMs);
    m_pauseWatchdog = makeTimer("pauseWatchdogTimer", kPauseWatchdogMs);
    m_diskWarningBlinkTimer = makeTimer("diskWarningBlinkTimer", kBlinkMs);

    // Both recording buttons are built with kHoldMs and added to the generated layouts. Their
    // clicked signals reach RecPlayKicked and RecStopKicked.
    m_recordButton = new mQPushButton(this, kHoldMs);
    m_recordButton->setObjectName(QStringLiteral("recordButton"));
    m_recordButton->setStyleSheet(ButtonStyle("REC_RED"));
    m_recordButton->setFixedSize(96, 48);
    ui->horizontalLayout_7->addWidget(m_recordButton);
    m_stopRecordingButton = new mQPushButton(this, kHoldMs);
    m_stopRecordingButton->setObjectName(QStringLiteral("stopRecordingButton"));
    m_stopRecordingButton->setStyleSheet(ButtonStyle("STOP_RED"));
    m_stopRecordingButton->setFixedSize(96, 48);
    ui->horizontalLayout_8->addWidget(m_stopRecordingButton);

    // Stop and play react to clicks. Rewind and forward map both press and release, so
    // ProcessValueChange sees each edge and reads isDown() to tell them apart.
    m_signalMapper->setMapping(ui->stopSvg_d, kStopId);
    m_signalMapper->setMapping(ui->playSvg_d, kPlayId);
    m_signalMapper->setMapping(ui->rewindSvg, kRewindId);
    m_signalMapper->setMapping(ui->forwardSvg, kForwardId);
    auto map = qOverload<>(&QSignalMapper::map);
    connect(ui->stopSvg_d, &QPushButton::clicked, m_signalMapper, map);
    connect(ui->playSvg_d, &QPushButton::clicked, m_signalMapper, map);
    for (QPushButton* held : {ui->rewindSvg, ui->forwardSvg}) {
        connect(held, &QPushButton::pressed, m_signalMapper, map);
        connect(held, &QPushButton::released, m_signalMapper, map);
    }
    connect(m_signalMapper, &QSignalMapper::mappedInt, this,
            qOverload<int>(&CVTXBancoraTransportControlWdg::ProcessValueChange));

    connect(m_recordButton, &QPushButton::clicked, this, &CVTXBancoraTransportControlWdg::RecPlayKicked);
    connect(m_stopRecordingButton, &QPushButton::clicked, this, &CVTXBancoraTransportControlWdg::RecStopKicked);
    connect(m_blinkTimer, &QTimer::timeout, this, &CVTXBancoraTransportControlWdg::Blink);
    connect(m_forwardTimer, &QTimer::timeout, this, &CVTXBancoraTransportControlWdg::FastForward);
    connect(m_rewindTimer, &QTimer::timeout, this, &CVTXBancoraTransportControlWdg::FastBackward);
    connect(m_pauseWatchdog, &QTimer::timeout, this, &CVTXBancoraTransportControlWdg::CheckPlayPauseState);
    connect(m_diskWarningBlinkTimer, &QTimer::timeout, this, &CVTXBancoraTransportControlWdg::WarningBlinkr);

    for (CVTXSlider* slider : {ui->customSlider1, ui->customSlider2}) {
        // Lying down, the two faders share one row with the button and the mini view keeps its height.
        slider->setOrientation(Qt::Horizontal);
        slider->setHandleRect(QRect(0, 0, 23, slider->handleRect().height()));
        slider->setMaxValueTooltipChars(5);
        slider->setValueTooltipText(QStringLiteral("    "));
        // Both faders start at 0.8, labelled 80 % to match.
        slider->setValueTooltipText(QStringLiteral("80 %"));
        slider->setNormalizedValue(0.8);
    }
    connect(ui->customSlider1, &CVTXSlider::normalizedValueChanged, this,
            &CVTXBancoraTransportControlWdg::CustomSlider1ValueChanged);
    connect(ui->customSlider2, &CVTXSlider::normalizedValueChanged, this,
            &CVTXBancoraTransportControlWdg::CustomSlider2ValueChanged);
    connect(ui->customBtn1, &QPushButton::pressed, this, &CVTXBancoraTransportControlWdg::CustomButton1Pressed);
    connect(ui->customBtn1, &QPushButton::released, this, &CVTXBancoraTransportControlWdg::CustomButton1Released);
    connect(ui->pushButtonWeb, &QPushButton::pressed, this, &CVTXBancoraTransportControlWdg::OpenKALXUrlPressed);
    connect(ui->pushButtonRemainingTime, &QPushButton::pressed, this,
            &CVTXBancoraTransportControlWdg::onRemainingTimeBtn);
    ui->pushButtonRemainingTime->installEventFilter(this);

    // Recording stays disabled until onEnableRecordingControls turns it on.
    m_recordButton->setEnabled(false);
    m_stopRecordingButton->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_recordButton, m_stopRecordingButton, ui->stopSvg_d,
                                                      ui->playSvg_d, ui->rewindSvg, ui->forwardSvg, ui->customBtn1,
                                                      ui->pushButtonWeb})
        w->setFocusPolicy(Qt::NoFocus);

    UpdateToolTips();
    // Starts in the closed-session state, with times zeroed and the transport buttons disabled.
    SessionOpen(false);
}

CVTXBancoraTransportControlWdg::~CVTXBancoraTransportControlWdg()
{
    delete ui;
}

QLineEdit* CVTXBancoraTransportControlWdg::GetSessionNameField() const
{
    return ui->sessionName;
}

boost::shared_ptr<CVTXHostController> CVTXBancoraTransportControlWdg::HostImpl() const
{
    // Empty when the controller is not a CVTXHostController; the session-manager helpers receive
    // it as it is.
    return boost::dynamic_pointer_cast<CVTXHostController>(m_hostController);
}

void CVTXBancoraTransportControlWdg::enterEvent(QEvent* event)
{
    emit GuiAreaChanged(1);
    QWidget::enterEvent(event);
}

void CVTXBancoraTransportControlWdg::paintEvent(QPaintEvent*)
{
    // Style-sheet backgrounds apply to a plain QWidget subclass only this way.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// ------------------------------------------------------------------ sending

void CVTXBancoraTransportControlWdg::SendToModule(const std::string& address, int index, double value)
{
    if (m_hostController)
        m_hostController->SendParameterChange(sParameterChange(address, kGUIConnection, m_moduleName, index, value));
}

void CVTXBancoraTransportControlWdg::SendToPlayer(int index, double value)
{
    // Player address (1, 0); SendRecordingStateToPlayer addresses the same module.
    SendToModule(MakeEffectModuleAddress(1, 0), index, value);
}

void CVTXBancoraTransportControlWdg::SetRecording(bool on)
{
    // Remembered so that the recorder's stop report and the disk check switch the modules off only
    // when they were last switched on here.
    m_switchedOn = on;
    const double onOff = on ? 1.0 : 0.0;
    const double state = StateValue(on ? 2 : 0);
    SendToModule(MakeEffectModuleAddress(0, 1), 0, state);
    SendToModule(MakeEffectModuleAddress(3, 0), 0, onOff);
    if (m_export4TSubmix)
        SendToModule(MakeEffectModuleAddress(2, 0), 0, onOff);
    SendToModule(MakeEffectModuleAddress(2, 3), 0, static_cast<int>(state));
    if (m_autoMarkers) {
        const QString name = Tr(on ? "Recording Started" : "Recording Stopped") + QLatin1Char(' ') +
                             QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        // The marker time is the last reported recording time in milliseconds; for example, 75.5 s
        // gives 75500.
        emit AutoMarkInsert(name, m_recordTime * 1000.0, true);
    }
}

void CVTXBancoraTransportControlWdg::SendRecordingStateToPlayer(bool recording)
{
    if (m_hostController) {
        // The state travels as a marker config named "1" with time 1 (recording) or 0. It is
        // wrapped in a config-sent event addressed to the player module.
        boost::shared_ptr<CVTXAudioMarkerCfg> marker(new CVTXAudioMarkerCfg());
        marker->name = "1";
        marker->time = recording ? 1.0 : 0.0;
        IVTXMessagePtr config(new CVTXConfigMessage("", "", "Temp_Dis_ST", "", CmdUpdate, marker));
        IVTXMessagePtr event(new CVTXMessageEvent(kGUIConnection, m_moduleName, MakeEffectModuleAddress(1, 0),
                                                  EventType::FxModuleEvent, EventID::FxConfigMessageSent, config));
        m_hostController->SendMessage(event, std::vector<std::string>());
    }
    // The first linked widget is usable only while a session is open and no recording runs.
    if (m_firstLinked)
        m_firstLinked->setEnabled(m_sessionOpen && !recording);
}

void CVTXBancoraTransportControlWdg::SendDriverStart()
{
    // Meant for the audio page of the preferences, which leaves a running
    // driver alone: the driver runs before a session can record.
    if (!m_hostController)
        return;
    IVTXMessagePtr event(new CVTXEvent(kEngineConnection, m_moduleName, kASIOHostAddress,
                                       EventType::AudioInterfaceEvent, EventID::DriverStart));
    m_hostController->SendMessage(event, std::vector<std::string>());
}

void CVTXBancoraTransportControlWdg::StartPlayback()
{
    // Playback sends the chain config switch with false, and pause and stop send it with true.
    // m_playState is set at once, without waiting for the player's report.
    CVTXBancoraSessionManager::SendChainConfigSwitch(HostImpl(), false);
    SendToPlayer(kPlayState, StateValue(2));
    m_playState = 2;
}

void CVTXBancoraTransportControlWdg::PausePlayback(bool stepBack)
{
    emit MeteringEnabled(false);
    CVTXBancoraSessionManager::SendChainConfigSwitch(HostImpl(), true);
    SendToPlayer(kPlayState, StateValue(1));
    m_playState = 1;
    // The step back waits 100 ms, so it follows the pause command that was just sent.
    if (stepBack)
        QTimer::singleShot(kStepBackDelayMs, this, &CVTXBancoraTransportControlWdg::SendDesiredOnPauseBackTimeMove);
}

void CVTXBancoraTransportControlWdg::StopPlayback()
{
    emit MeteringEnabled(false);
    CVTXBancoraSessionManager::SendChainConfigSwitch(HostImpl(), true);
    SendToPlayer(kPlayState, StateValue(0));
    SendToPlayer(kPosition, 0.0);
    m_playState = 0;
}

void CVTXBancoraTransportControlWdg::SendDesiredOnPauseBackTimeMove()
{
    const int back = m_stepBackAfterPause;
    if (back <= 0 || m_position <= 0.0)
        return;
    // Example: paused at 12 s with a 3 s step back sends 9 s; paused at 2 s it sends 0.
    const double position = m_position * kPositionScale > back ? m_position - back / kPositionScale : 0.0;
    SendToPlayer(kPosition, position);
}

void CVTXBancoraTransportControlWdg::ApplyPlayerStartOffset()
{
    // Applies only in recorder mode, with the offset enabled and non-zero.
    if (!m_recorderMode || !m_playerStartOffsetEnabled || m_playerStartOffset == 0)
        return;
    // Jumps m_playerStartOffset seconds before the end of the known duration, clamped at 0. With
    // 600 s and an offset of 10, playback starts at 590 s.
    m_position = std::max(0.0, m_trackDuration - m_playerStartOffset / kPositionScale);
    SendToPlayer(kPosition, m_position);
}

// ----------------------------------------------------------------- commands

void CVTXBancoraTransportControlWdg::ProcessValueChange(int controlId)
{
    ProcessValueChange(controlId, -1.0);
}

void CVTXBancoraTransportControlWdg::ProcessValueChange(int controlId, double normValue)
{
    // Every command is dropped without an open session or during an export, with its own signal
    // for each case.
    if (!m_sessionOpen) {
        emit NoSessionOpen();
        return;
    }
    if (m_exporting) {
        emit IsExporting();
        return;
    }
    // Recording commands are ignored outside recorder mode.
    if (!m_recorderMode && (controlId == kRecordId || controlId == kStopRecordingId))
        return;

    // Clicks count as 1. Rewind and forward take 1 while their button is down and 0 once it is
    // released. An explicit normValue other than -1 overrides both.
    double value = 0.0;
    if (controlId == kStopId || controlId == kPlayId || controlId == kRecordId || controlId == kStopRecordingId)
        value = 1.0;
    else if (controlId == kRewindId)
        value = ui->rewindSvg->isDown() ? 1.0 : 0.0;
    else if (controlId == kForwardId)
        value = ui->forwardSvg->isDown() ? 1.0 : 0.0;
    if (normValue != -1.0)
        value = normValue;

    switch (controlId) {
    case kStopId:
        // Only value 1 acts. Stop also ends any held forward or rewind.
        if (value != 1.0)
            break;
        ui->playSvg_d->setEnabled(true);
        StopPlayback();
        ui->playSvg_d->setChecked(false);
        StopFastForward();
        StopFastBackward();
        break;
    case kPlayId:
        if (value != 1.0)
            break;
        StopFastForward();
        StopFastBackward();
        // Decided on the locally set m_playState. Stopped during a recording loads paused; stopped
        // otherwise plays from the start offset; paused resumes; playing pauses with the step
        // back.
        if (m_recording == 1 && m_playState == 0) {
            // Loaded paused near the live end of the recording.
            PausePlayback(false);
            ApplyPlayerStartOffset();
        } else if (m_playState == 0) {
            ApplyPlayerStartOffset();
            StartPlayback();
        } else if (m_playState == 1) {
            StartPlayback();
        } else {
            PausePlayback(true);
        }
        break;
    case kRewindId:
        StopFastForward();
        if (value == 1.0)
            Rewind();
        else
            StopFastBackward();
        break;
    case kForwardId:
        StopFastBackward();
        if (value == 1.0)
            Forward();
        else
            StopFastForward();
        break;
    case kRecordId:
        if (value != 1.0)
            break;
        // The button is disabled and checked before the duplicate check, so a second press during
        // a recording leaves it pressed but starts nothing.
        m_recordButton->setEnabled(false);
        m_recordButton->setChecked(true);
        if (m_recording == 1)
            break;
        emit MeteringRecEnableState(2);
        m_recordButton->setChecked(true);
        // Order: the driver start goes out first, then the recording modules are switched, then
        // the player is told, and m_recording is set last.
        SendDriverStart();
        SetRecording(true);
        SendRecordingStateToPlayer(true);
        m_recording = 1;
        break;
    case kStopRecordingId:
        // Stopping acts only while m_recording is 1.
        if (value != 1.0 || m_recording != 1)
            break;
        m_recordButton->setChecked(false);
        m_recordButton->setEnabled(true);
        emit MeteringRecEnableState(1);
        SetRecording(false);
        m_recording = 0;
        SendRecordingStateToPlayer(false);
        break;
    default:
        break;
    }
}

void CVTXBancoraTransportControlWdg::Rewind()
{
    // Stopped during a recording, the player is paused first. Stopped without a recording, it
    // still steps. When paused or playing at position 0, or before any position report, nothing
    // happens.
    if (m_playState == 0) {
        if (m_recording == 1)
            PausePlayback(false);
    } else if (m_position <= 0.0) {
        return;
    }
    // Example: at 12 s the step sends 7 s; at 3 s it sends 0. The timer keeps repeating while the
    // button is held.
    const double position = m_position * kPositionScale > kStepSeconds ? m_position - kStepSeconds / kPositionScale
                                                                          : 0.0;
    m_rewindTimer->start();
    SendToPlayer(kPosition, position);
}

void CVTXBancoraTransportControlWdg::Forward()
{
    m_forwardTimer->start();
    // A position not reported yet counts as the start of the track.
    const double from = std::max(m_position, 0.0);
    // When stopped, the position goes out before the pause.
    if (m_playState == 0) {
        double position = from + kStepSeconds / kPositionScale;
        if (m_trackDuration >= 0.0)
            position = std::min(m_trackDuration, position);
        SendToPlayer(kPosition, position);
        if (m_recording == 1)
            PausePlayback(false);
        return;
    }
    float position = static_cast<float>(from + kStepSeconds / kPositionScale);
    // While paused or playing, the step is also clamped to the known duration.
    if (m_trackDuration >= 0.0 && !(position < static_cast<float>(m_trackDuration)))
        position = static_cast<float>(m_trackDuration);
    SendToPlayer(kPosition, position);
}

void CVTXBancoraTransportControlWdg::FastForward()
{
    // The first repeat switches the timer from the 500 ms delay to 200 ms, and StopFastForward
    // restores the delay.
    m_forwardTimer->setInterval(kTickMs);
    double position = std::max(m_position, 0.0) + kStepSeconds * StepFactor(m_forwardTicks) / kPositionScale;
    // Holding past the end stays at the end.
    if (m_trackDuration >= 0.0 && position >= m_trackDuration)
        position = m_trackDuration;
    SendToPlayer(kPosition, position);
    // The growing tick count enlarges the step through StepFactor.
    ++m_forwardTicks;
}

void CVTXBancoraTransportControlWdg::FastBackward()
{
    m_rewindTimer->setInterval(kTickMs);
    // A position at or below 0 sends nothing and does not advance the tick count.
    if (m_position <= 0.0)
        return;
    const double step = kStepSeconds * StepFactor(m_rewindTicks);
    SendToPlayer(kPosition, m_position * kPositionScale > step ? m_position - step / kPositionScale : 0.0);
    ++m_rewindTicks;
}

void CVTXBancoraTransportControlWdg::StopFastForward()
{
    // Resets both interval and tick count, so the next hold again starts with the 500 ms delay and
    // 5 s steps.
    m_forwardTimer->stop();
    m_forwardTimer->setInterval(kFirstTickMs);
    m_forwardTicks = 0;
}

void CVTXBancoraTransportControlWdg::StopFastBackward()
{
    m_rewindTimer->stop();
    m_rewindTimer->setInterval(kFirstTickMs);
    m_rewindTicks = 0;
}

void CVTXBancoraTransportControlWdg::ForceStop()
{
    if (!m_sessionOpen)
        return;
    // A running recording is stopped before playback.
    if (m_recording == 1)
        ProcessValueChange(kStopRecordingId, 1.0);
    ProcessValueChange(kStopId, 1.0);
    ProcessValueChange(kStopId, 1.0);
}

void CVTXBancoraTransportControlWdg::StopRecording()
{
    if (m_recording == 1)
        ProcessValueChange(kStopRecordingId, 1.0);
}

void CVTXBancoraTransportControlWdg::EndPendingStop()
{
    // The stop is logged, and the logged state cleared, only when IsStopPending reports a pending
    // stop.
    if (!IsStopPending())
        return;
    m_lastLoggedRecording = 0;
    Log("Recording stopped");
}

void CVTXBancoraTransportControlWdg::ClickOnRecPlayButton()
{
    // Remote record clicks are honoured only while the recording controls are enabled.
    if (m_recordingControlsEnabled)
        ProcessValueChange(kRecordId, 1.0);
}

void CVTXBancoraTransportControlWdg::ClickOnRecStopButton()
{
    // Remote stop-recording clicks also need recorder mode.
    if (m_recordingControlsEnabled && m_recorderMode)
        ProcessValueChange(kStopRecordingId, 1.0);
}

void CVTXBancoraTransportControlWdg::ClickOnStopButton()
{
    ProcessValueChange(kStopId, 1.0);
}

void CVTXBancoraTransportControlWdg::ClickOnPlayButton()
{
    ProcessValueChange(kPlayId, 1.0);
}

void CVTXBancoraTransportControlWdg::PedalPlayPause()
{
    ProcessValueChange(kPlayId, 1.0);
}

// A pedal press toggles only when it disagrees with playing. Pressed while paused, it plays;
// pressed while playing, nothing changes; released while playing, it pauses.
void CVTXBancoraTransportControlWdg::PedalPlayPause(int pressed)
{
    // Held pedal plays, a released one pauses.
    if ((pressed == 1) != (m_playState == 2))
        ProcessValueChange(kPlayId, 1.0);
}

void CVTXBancoraTransportControlWdg::ClickOnForwardButton(int down)
{
    // The down state is set first, because ProcessValueChange reads isDown() when given -1.
    ui->forwardSvg->setDown(down != 0);
    ProcessValueChange(kForwardId, -1.0);
}

void CVTXBancoraTransportControlWdg::ClickOnRewindButton(int down)
{
    ui->rewindSvg->setDown(down != 0);
    ProcessValueChange(kRewindId, -1.0);
}

void CVTXBancoraTransportControlWdg::ClickOnForwardButtonI(bool down)
{
    ClickOnForwardButton(down ? 1 : 0);
}

void CVTXBancoraTransportControlWdg::ClickOnRewindButtonI(bool down)
{
    ClickOnRewindButton(down ? 1 : 0);
}

void CVTXBancoraTransportControlWdg::ClickOnForwardButton0()
{
    // animateClick presses and releases 100 ms apart, before the 500 ms first repeat, so it makes
    // exactly one step.
    ui->forwardSvg->animateClick(100);
}

void CVTXBancoraTransportControlWdg::ClickOnRewindButton0()
{
    ui->rewindSvg->animateClick(100);
}

void CVTXBancoraTransportControlWdg::RecPlayKicked(bool)
{
    ProcessValueChange(kRecordId, 1.0);
}

void CVTXBancoraTransportControlWdg::RecStopKicked(bool)
{
    ProcessValueChange(kStopRecordingId, 1.0);
}

void CVTXBancoraTransportControlWdg::SetPlayerBackOnPauseSec(int seconds)
{
    // Negative values are ignored and keep the previous step back.
    if (seconds >= 0)
        m_stepBackAfterPause = seconds;
}

// ------------------------------------------------------------ public setup

void CVTXBancoraTransportControlWdg::SetLinkedWidgets(QWidget* first, QWidget* second)
{
    m_firstLinked = first;
    m_secondLinked = second;
}

void CVTXBancoraTransportControlWdg::SetKALXControlsVisible(bool visible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->customSlider1, ui->customSlider2, ui->customPar1Label,
                                                      ui->customPar2Label, ui->customBtn1, ui->pushButtonWeb})
        w->setVisible(visible);
    // Without the unit the empty panel would still take its height from the times and buttons.
    ui->wdg_sliderButton->setVisible(visible);
}

void CVTXBancoraTransportControlWdg::SetRecorderMode(bool on)
{
    // Recorder mode shows the recording buttons and times, hides the remaining-playback label, and
    // enables the player start offset.
    m_recorderMode = on;
    for (QWidget* w : std::initializer_list<QWidget*>{m_recordButton, m_stopRecordingButton, ui->labelTime,
                                                      ui->timeLeftLabel, ui->pushButtonRemainingTime, ui->trcw1})
        w->setVisible(on);
    ui->labelRemaining->setVisible(!on);
    m_playerStartOffsetEnabled = on;
}

void CVTXBancoraTransportControlWdg::onEnableRecordingControls(bool enable, bool both)
{
    m_recordingControlsEnabled = enable;
    // With both false, only the record button changes; the stop button keeps its state.
    if (both)
        m_stopRecordingButton->setEnabled(enable);
    m_recordButton->setEnabled(enable);
    // The disabled image joins the style sheet only while the controls are disabled.
    m_recordButton->setStyleSheet(ButtonStyle("REC_RED") + (enable ? QString() : DisabledStyle("REC_RED")));
    if (both)
        m_stopRecordingButton->setStyleSheet(ButtonStyle("STOP_RED") +
                                             (enable ? QString() : DisabledStyle("STOP_RED")));
}

// ------------------------------------------------------------- remote panel

void CVTXBancoraTransportControlWdg::SetCustomButtonsVal(int index, double value)
{
    // Only index 0 maps to a button; a value above 0.5 shows it pressed.
    if (index == 0)
        ui->customBtn1->setDown(value > 0.5);
}

void CVTXBancoraTransportControlWdg::ShowCustomSliderValue(int index, double value)
{
    // Index 1 picks the first fader and any other index the second, which is why
    // SetCustomSliderVal filters to 1 and 2.
    CVTXSlider* slider = index == 1 ? ui->customSlider1 : ui->customSlider2;
    slider->setNormalizedValue(value);
    // Example: 0.8 shows "80 %"; the value is truncated, not rounded.
    slider->setValueTooltipText(QString::number(static_cast<int>(value * 100)) + QStringLiteral(" %"));
}

void CVTXBancoraTransportControlWdg::SetCustomSliderVal(int index, double value)
{
    if (index == 1 || index == 2)
        ShowCustomSliderValue(index, value);
}

void CVTXBancoraTransportControlWdg::CustomButton1Pressed()
{
    emit CustomButtonStateChanged(0, 1.0);
    emit VyvolaniActivated();
}

void CVTXBancoraTransportControlWdg::CustomButton1Released()
{
    emit CustomButtonStateChanged(0, 0.0);
}

void CVTXBancoraTransportControlWdg::CustomButton1Clicked(bool checked)
{
    if (checked)
        CustomButton1Pressed();
    else
        CustomButton1Released();
}

void CVTXBancoraTransportControlWdg::CustomSlider1ValueChanged(double value)
{
    ShowCustomSliderValue(1, value);
    emit CustomFaderValueChanged(1, value);
}

void CVTXBancoraTransportControlWdg::CustomSlider2ValueChanged(double value)
{
    ShowCustomSliderValue(2, value);
    emit CustomFaderValueChanged(2, value);
}

void CVTXBancoraTransportControlWdg::OnSpeedSliderValueChange(double value)
{
    // Each image is enabled only when the speed is clearly off centre, below 0.49 or above 0.51.
    // The band around 0.5 leaves both disabled.
    ui->obrKorytnacka->setEnabled(value < 0.49);
    ui->obrNufak->setEnabled(value > 0.51);
}

// ----------------------------------------------------------------- feedback

void CVTXBancoraTransportControlWdg::Log(const char* text)
{
    emit SendLog(sLogDescription(Tr(text).toUtf8().toStdString()));
}

void CVTXBancoraTransportControlWdg::SetRecordParameter(int index, double value)
{
    // Without an open session, every report only zeroes the recording time display.
    if (!m_sessionOpen) {
        ui->labelTime->setText(QStringLiteral("00:00:00"));
        emit TrackRecTimeSet(QStringLiteral("00:00:00"));
        emit TrackRecTimeValueChanged(0.0);
        return;
    }
    // Index 1 is the recording's length. It is kept raw in m_trackDuration and as seconds in
    // m_recordTime, so 60 / 2^53 becomes 60 s.
    if (index == 1) {
        m_trackDuration = value;
        m_recordTime = value * kRecordTimeScale;
        ui->labelTime->setText(TimeText(m_recordTime));
        emit TrackRecTimeSet(TimeText(m_recordTime));
        emit TrackRecTimeValueChanged(m_recordTime);
        emit TrackDurationChanged(m_recordTime);
        return;
    }
    if (index != 0)
        return;
    // Recorder states: 2 recording, 1 paused, 0 stopped; other values are ignored.
    switch (StateOf(value)) {
    case 2:
        m_recordButton->setEnabled(false);
        m_recordButton->setChecked(true);
        if (m_recordingControlsEnabled)
            m_stopRecordingButton->setEnabled(true);
        m_stopRecordingButton->setChecked(false);
        emit RecordControlActivated(5);
        emit RecordStateChanged(2.0);
        // A playback pause that is already running when recording starts arms the watchdog.
        if (m_playState == 1)
            m_pauseWatchdog->start();
        // Logged once per change of m_recording against the last logged value.
        if (m_recording != m_lastLoggedRecording) {
            m_lastLoggedRecording = m_recording;
            Log("Recording started");
        }
        break;
    // A paused recording re-enables both buttons when the controls allow it.
    case 1:
        if (m_recordingControlsEnabled) {
            m_stopRecordingButton->setEnabled(true);
            m_recordButton->setEnabled(true);
        }
        m_recordButton->setChecked(false);
        emit RecordStateChanged(1.0);
        break;
    case 0:
        emit MeteringRecEnableState(1);
        m_stopRecordingButton->setEnabled(false);
        m_stopRecordingButton->setChecked(true);
        if (m_recordingControlsEnabled)
            m_recordButton->setEnabled(true);
        m_recordButton->setChecked(false);
        if (m_recording != 0) {
            // The recorder stopped by itself (write error, full disk): the
            // exporters and the streamer must not run on without it.
            if (m_switchedOn)
                SetRecording(false);
            SendRecordingStateToPlayer(false);
        }
        // m_recording is cleared before the log check, so the stop is logged whenever a start was
        // logged before.
        m_recording = 0;
        emit RecordControlActivated(6);
        emit RecordStateChanged(0.0);
        m_pauseWatchdog->stop();
        if (m_recording != m_lastLoggedRecording) {
            m_lastLoggedRecording = m_recording;
            Log("Recording stopped");
        }
        break;
    default:
        break;
    }
}

void CVTXBancoraTransportControlWdg::SetPlaybackParameter(std::string connectionId, int index, double value)
{
    switch (index) {
    case kPlayState: {
        const int state = StateOf(value);
        const auto host = HostImpl();
        // Stopped: chain switch on, effects bypassed, gain indicators off, blink stopped, and play
        // re-enabled while a session is open.
        if (state == 0) {
            CVTXBancoraSessionManager::SendChainConfigSwitch(host, true);
            CVTXBancoraSessionManager::SetEffectBypass(host, true);
            CVTXBancoraSessionManager::SendGainIndicatorsCfg(host, m_moduleName, MakeEffectModuleAddress(1, 2), false,
                                                             -1);
            emit MeteringEnabled(false);
            m_blinkTimer->stop();
            ui->stopSvg_d->setEnabled(false);
            ui->stopSvg_d->setChecked(true);
            if (m_sessionOpen)
                ui->playSvg_d->setEnabled(true);
            {
                // The blocker keeps the unchecking from emitting the play button's signals.
                const QSignalBlocker blocker(ui->playSvg_d);
                ui->playSvg_d->setChecked(false);
            }
            // The time labels reset only when a duration is known.
            if (m_trackDuration != -1.0) {
                ui->labelTime_play->setText(QStringLiteral("00:00:00"));
                emit TrackTimeSet(QStringLiteral("00:00:00"));
                emit TrackTimeValueChanged(0.0);
            }
            m_playState = 0;
            emit PlaybackControlActivated(0);
            emit PlaybackStateChanged(0.0);
            m_pauseWatchdog->stop();
            UpdateToolTips();
        } else if (state == 1) {
            CVTXBancoraSessionManager::SendChainConfigSwitch(host, true);
            CVTXBancoraSessionManager::SetEffectBypass(host, true);
            emit MeteringEnabled(false);
            m_blinkTimer->start();
            ui->stopSvg_d->setEnabled(true);
            ui->stopSvg_d->setChecked(false);
            emit PlaybackStateChanged(1.0);
            if (m_recording == 1)
                m_pauseWatchdog->start();
            UpdateToolTips();
        } else if (state == 2) {
            m_blinkTimer->stop();
            ui->playSvg_d->setChecked(true);
            ui->stopSvg_d->setChecked(false);
            ui->stopSvg_d->setEnabled(true);
            emit PlaybackControlActivated(1);
            emit PlaybackStateChanged(2.0);
            CVTXBancoraSessionManager::SetEffectBypass(host, false);
            CVTXBancoraSessionManager::SendGainIndicatorsCfg(host, m_moduleName, MakeEffectModuleAddress(1, 2), true,
                                                             -1);
            // Only reports of other than GUI origin send the chain switch with false, run
            // UpdateChainSwitch and enable metering.
            if (connectionId != kGUIConnection) {
                CVTXBancoraSessionManager::SendChainConfigSwitch(host, false);
                UpdateChainSwitch();
                emit MeteringEnabled(true);
            }
            m_pauseWatchdog->stop();
            UpdateToolTips();
        }
        break;
    }
    case kTrackDuration:
        m_trackDuration = value;
        break;
    case kPosition: {
        // Positions from the GUI connection are skipped; only other origins update m_position.
        if (connectionId == kGUIConnection)
            break;
        m_position = value;
        const double seconds = value * kPositionScale;
        // Only times above 0.2 s are remembered for GetLastNonZeroPosition.
        if (seconds > 0.2)
            m_lastNonZeroPlayTime = seconds;
        // While stopped, a report of 0 doesn't refresh the display, except once after a session
        // opens (m_forceTimeRefresh).
        if (m_playState != 0 || seconds > 0.0 || m_forceTimeRefresh) {
            m_forceTimeRefresh = false;
            emit TrackTimeSet(TimeText(seconds));
            emit TrackTimeValueChanged(seconds);
        }
        break;
    }
    case kRemainingTime: {
        const QString text = TimeText(value * kPositionScale);
        // The label shows the remaining time with a leading minus; the signal carries it without.
        ui->labelRemaining->setText(QLatin1Char('-') + text);
        emit TrackRemainingTimeSet(text);
        break;
    }
    default:
        break;
    }
}

void CVTXBancoraTransportControlWdg::UpdateToolTips()
{
    m_recordButton->setToolTip(Tr("Hold to Start Recording"));
    m_stopRecordingButton->setToolTip(Tr("Hold to Stop Recording"));
    ui->playSvg_d->setToolTip(m_playState == 2 ? Tr("Pause Playback") : Tr("Start Playback"));
    ui->stopSvg_d->setToolTip(Tr("Stop Playback"));
    ui->forwardSvg->setToolTip(Tr("Fast Forward"));
    ui->rewindSvg->setToolTip(Tr("Fast Rewind"));
}

void CVTXBancoraTransportControlWdg::Update()
{
    // Update acts only during recording or playback, and UpdateChainSwitch sends only while
    // stopped, so a switch goes out only when recording with playback stopped.
    if (m_recording != 0 || m_playState == 2)
        UpdateChainSwitch();
}

void CVTXBancoraTransportControlWdg::UpdateChainSwitch()
{
    if (m_playState == 0)
        CVTXBancoraSessionManager::SendChainConfigSwitch(HostImpl(), true);
}

void CVTXBancoraTransportControlWdg::Blink()
{
    // Toggles the play button's check on each tick while paused; other states leave it alone.
    if (m_playState == 1)
        ui->playSvg_d->setChecked(!ui->playSvg_d->isChecked());
}

void CVTXBancoraTransportControlWdg::CheckPlayPauseState()
{
    // Paused playback must not hold the output muted for the rest of a recording.
    if (m_recording == 1 && m_playState == 1)
        StopPlayback();
    // The watchdog is one-shot: it stops after firing, whatever it found.
    m_pauseWatchdog->stop();
}

void CVTXBancoraTransportControlWdg::SessionOpen(bool open)
{
    // Only a change from closed to open asks for a forced time refresh; a repeated open clears the
    // request.
    if (open && !m_sessionOpen) {
        m_forceTimeRefresh = true;
        m_sessionOpen = true;
        ui->forwardSvg->setEnabled(true);
        ui->rewindSvg->setEnabled(true);
    } else {
        m_forceTimeRefresh = false;
        m_sessionOpen = open;
        if (open) {
            ui->forwardSvg->setEnabled(true);
            ui->rewindSvg->setEnabled(true);
        } else {
            // Closing resets the play and record state locally, without sending anything to the
            // engine.
            m_recording = 0;
            m_playState = 0;
            m_blinkTimer->stop();
            m_trackDuration = -1.0;
            const QString zero = QStringLiteral("00:00:00");
            ui->labelTime->setText(zero);
            emit TrackDurationChanged(0.0);
            emit TrackTimeSet(zero);
            emit TrackTimeValueChanged(0.0);
            emit TrackRecTimeSet(zero);
            emit TrackRecTimeValueChanged(0.0);
            for (QWidget* w : std::initializer_list<QWidget*>{m_recordButton, m_stopRecordingButton, ui->playSvg_d,
                                                              ui->stopSvg_d, ui->forwardSvg, ui->rewindSvg})
                w->setEnabled(false);
            m_lastNonZeroPlayTime = 0.0;
            ui->obrKorytnacka->setEnabled(false);
            ui->obrNufak->setEnabled(false);
            ui->labelRemaining->clear();
            emit TrackRemainingTimeSet(QString());
        }
    }
    // The linked widgets follow the session state; null entries are skipped.
    for (QWidget* linked : {m_firstLinked.data(), m_secondLinked.data()})
        if (linked)
            linked->setEnabled(m_sessionOpen);
}

double CVTXBancoraTransportControlWdg::GetLastNonZeroPosition(double& trackDuration) const
{
    // Returns the last time above 0.2 s, in seconds, and passes the duration in seconds out
    // through trackDuration.
    trackDuration = m_trackDuration * kPositionScale;
    return m_lastNonZeroPlayTime;
}

void CVTXBancoraTransportControlWdg::SetTime(QString text)
{
    ui->labelTime_play->setText(text);
}

void CVTXBancoraTransportControlWdg::SetRecTime(QString text)
{
    ui->labelTime->setText(text);
}

void CVTXBancoraTransportControlWdg::SetRemainingTime(QString text)
{
    ui->pushButtonRemainingTime->setText(text);
}

// --------------------------------------------------------------- disk space

void CVTXBancoraTransportControlWdg::WarningBlinkr()
{
    // m_settingWarningColour is true only around this setStyleSheet call, which lets eventFilter
    // tell the blink's StyleChange apart. Each tick alternates between red and transparent.
    m_settingWarningColour = true;
    ui->pushButtonRemainingTime->setStyleSheet(m_diskWarningPhase
                                                   ? QStringLiteral("background-color: rgba(255, 0, 0, 255);")
                                                   : QStringLiteral("background-color: rgba(0, 0, 0, 0);"));
    m_settingWarningColour = false;
    m_diskWarningPhase = !m_diskWarningPhase;
}

bool CVTXBancoraTransportControlWdg::eventFilter(QObject* watched, QEvent* event)
{
    // The blink changes only the button's background, not its size: a repaint
    // will do, without laying the whole window out twice a second.
    if (m_settingWarningColour && watched == ui->pushButtonRemainingTime && event->type() == QEvent::StyleChange) {
        ui->pushButtonRemainingTime->update();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CVTXBancoraTransportControlWdg::CheckDiskSpaceWarning(long secondsLeft)
{
    // Example: 90000 s shows "Over 24 hours", while 3600 s is formatted as a time.
    const QString text = secondsLeft > kOverADay ? Tr("Over 24 hours") : TimeText(secondsLeft);
    ui->pushButtonRemainingTime->setText(text);
    emit RemainingTimeSet(text);

    // Only the very first report counts as the start check; the flag is cleared before anything
    // else.
    const bool firstCheck = m_firstDiskCheck;
    m_firstDiskCheck = false;
    // The warning toggles when the threshold is crossed. Falling below starts the blink and logs
    // once; rising back stops it and clears the background.
    const bool below = secondsLeft < m_diskSpaceThreshold;
    if (!below) {
        if (m_diskWarningActive) {
            m_diskWarningActive = false;
            m_diskWarningBlinkTimer->stop();
            ui->pushButtonRemainingTime->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0);"));
        }
    } else if (!m_diskWarningActive) {
        m_diskWarningBlinkTimer->start();
        m_diskWarningActive = true;
        Log("Disk space warning blinker activated");
        // At start the clerk has not begun anything yet: only the blinking.
        if (m_diskWarningEnabled && !firstCheck &&
            ShowModalBox(this, QMessageBox::Critical, QString::fromLatin1(kBoxTitle),
                         Tr("Disk space threshold reached. Do you want to open Delete old sessions dialog?"),
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            emit AskForDeleteSessionsDlg();
    }

    // Checked on every report: a question must not cost the recording its last minutes.
    if (m_diskWarningEnabled && m_autoStopEnabled && m_recording == 1 && m_switchedOn &&
        secondsLeft < kAutoStopSeconds) {
        // m_recording stays 1 here. The stop report in SetRecordParameter clears it, and since
        // m_switchedOn is now false, that report does not switch the modules off again.
        SetRecording(false);
        Log("Disk space - recordings automatically stopped");
        ShowModalBox(this, QMessageBox::Critical, QString::fromLatin1(kBoxTitle),
                     Tr("Less than 5 minutes left. Recording has been automatically stopped!"));
    }
}

}  // namespace Veltrix
