/*
 * Connects the position and speed sliders to the track player. Slider changes pass through a
 * signal mapper into ProcessValueChange, which turns them into parameter changes sent through the
 * host controller. SetTPParameter applies the player's reports back onto the sliders. A seek goes
 * out only when the track duration is known and the slider is neither held from outside nor under
 * the mouse, and each seek briefly suspends incoming position updates. SessionOpen and
 * SetIsExporting gate all user input: with no session open, or during an export, the sliders snap
 * back to start and centre.
 */
#include "VTXBancoraTrackScrollWdg.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXPluginParameter.h"
#include "VTXSlider.h"
#include "VTXTimeText.h"
#include "ui_trackScrollWdg.h"

namespace Veltrix {

namespace {

// The track player and its parameters.
constexpr VTXLong kPlayerContent = 1;
constexpr VTXLong kPlayerEffect = 0;
constexpr int kPlayState = 0;
constexpr int kTrackDuration = 1;
constexpr int kPosition = 2;
constexpr int kSpeed = 4;
// Positions and durations are seconds over 2^53 - 1.
constexpr double kTimeScale = 9007199254740991.0;
constexpr int kPositionSliderId = 0;
constexpr int kSpeedSliderId = 1;
// Player reports of the moment of a seek would pull the handle back.
constexpr int kSeekSettleMs = 100;
constexpr int kHandleWidth = 20;

// Every message to the player goes to this one effect module address, built fresh on each call.
std::string PlayerAddress()
{
    return MakeEffectModuleAddress(kPlayerContent, kPlayerEffect);
}

}  // namespace

CVTXBancoraTrackScrollWdg::CVTXBancoraTrackScrollWdg(boost::shared_ptr<IVTXController> hostController,
                                                     QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(new Ui::trackScrollWdg), m_hostController(std::move(hostController))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_MouseTracking);
    // Both sliders feed one mapper, so ProcessValueChange(int) receives 0 for the position slider
    // and 1 for the speed slider, and then reads the value from the slider itself.
    m_signalMapper.setMapping(ui->sliderTransport, kPositionSliderId);
    m_signalMapper.setMapping(ui->sliderSpeed, kSpeedSliderId);
    for (CVTXSlider* slider : {ui->sliderTransport, ui->sliderSpeed})
        connect(slider, &CVTXSlider::normalizedValueChanged, &m_signalMapper, qOverload<>(&QSignalMapper::map));
    connect(&m_signalMapper, &QSignalMapper::mappedInt, this, qOverload<int>(&CVTXBancoraTrackScrollWdg::ProcessValueChange));

    ui->sliderSpeed->setMaxValueTooltipChars(6);
    // The blocked-input path in ProcessValueChange also returns the speed slider to 0.5.
    ui->sliderSpeed->setDefaultNormalizedValue(0.5);
    ui->sliderSpeed->centreLine = true;
    for (CVTXSlider* slider : {ui->sliderTransport, ui->sliderSpeed}) {
        slider->setHandleRect(QRect(0, 0, kHandleWidth, slider->handleRect().height()));
        slider->setColor(QColor(238, 238, 238, 255));
    }
}

CVTXBancoraTrackScrollWdg::~CVTXBancoraTrackScrollWdg()
{
    delete ui;
}

CVTXSlider* CVTXBancoraTrackScrollWdg::GetSlider(bool speed) const
{
    return speed ? ui->sliderSpeed : ui->sliderTransport;
}

void CVTXBancoraTrackScrollWdg::enterEvent(QEvent* event)
{
    emit GuiAreaChanged(4);
    QWidget::enterEvent(event);
}

void CVTXBancoraTrackScrollWdg::SendToPlayer(int index, double value)
{
    if (m_hostController)
        m_hostController->SendParameterChange(sParameterChange(PlayerAddress(), kGUIConnection, m_moduleName, index, value));
}

QString CVTXBancoraTrackScrollWdg::SpeedText(double normalized) const
{
    // The normalized value is mapped onto 50..150 and rounded to a whole percent before the sign
    // is appended.
    const double percent = NormalizedToValue(normalized, kCurveInteger, 50.0, 150.0);
    return QString::number(static_cast<long long>(std::lround(percent))) + QStringLiteral(" %");
}

void CVTXBancoraTrackScrollWdg::ShowSpeed(double value)
{
    const QString text = SpeedText(value);
    ui->sliderSpeed->setValueTooltipText(text);
    ui->sliderSpeed->setToolTip(QCoreApplication::translate("CVTXBancoraTrackScrollWdg", "Set Track Speed: ") + text);
}

void CVTXBancoraTrackScrollWdg::ProcessValueChange(int controlId)
{
    // -1 means "read the slider"; any other value overrides the slider's own value.
    ProcessValueChange(controlId, -1.0);
}

void CVTXBancoraTrackScrollWdg::ProcessValueChange(int controlId, double normValue)
{
    // Input is refused while no session is open or an export runs. The matching signal is emitted,
    // and both sliders go back to the start and the middle, undoing the drag.
    if (!m_sessionOpen || m_exporting) {
        if (!m_sessionOpen)
            emit NoSessionOpen();
        else
            emit IsExporting();
        ui->sliderTransport->setNormalizedValue(0.0);
        ui->sliderSpeed->setNormalizedValue(0.5);
        return;
    }
    if (controlId == kSpeedSliderId) {
        const double c = normValue != -1.0 ? normValue : ui->sliderSpeed->normalizedValue();
        const QString text = SpeedText(c);
        ShowSpeed(c);
        SendToPlayer(kSpeed, c);
        emit SpeedSliderValueChanged(c);
        emit TrackSpeedSet(text);
        return;
    }
    if (controlId != kPositionSliderId)
        return;
    CVTXSlider* slider = ui->sliderTransport;
    const double c = normValue != -1.0 ? normValue : slider->normalizedValue();
    // A duration of -1 (unknown) or 0 leaves nothing to seek in. A hold set by SetTrackSliderDown
    // also blocks seeking.
    if (!(m_trackDuration > 0.0) || m_sliderHeld)
        return;
    // Worked example: a 400 s track is reported as 400 / kTimeScale. At c = 0.25, p is 100 /
    // kTimeScale, and p * kTimeScale gives the 100 seconds formatted for the tooltip.
    const double p = m_trackDuration * c;
    const QString text = QString::fromStdString(FormatDurationHMS(p * kTimeScale));
    slider->setValueTooltipText(text);
    slider->setToolTip(QCoreApplication::translate("CVTXBancoraTrackScrollWdg", "Set Track Position: ") + text);
    // While the mouse is still down, only the tooltip follows the drag; the seek goes out on a
    // change made with the button up.
    if (slider->isMouseDown())
        return;
    emit TransportSliderValueChanged(slider->normalizedValue());
    // The time text is pushed only while the player is stopped (0) or paused (1).
    if (m_playState == 0.0 || m_playState == 1.0)
        emit TrackTimeSet(text);
    // Position reports arriving in the next 100 ms are kept off the slider, so the handle does not
    // jump back before the player has moved.
    m_sliderUpdatingSuspended = true;
    QTimer::singleShot(kSeekSettleMs, this, &CVTXBancoraTrackScrollWdg::EnableSliderUpdating);
    SendToPlayer(kPosition, p);
}

void CVTXBancoraTrackScrollWdg::SetTPParameter(std::string connectionId, int index, double value)
{
    switch (index) {
    case kPlayState:
        // The report arrives normalized and is mapped to 0, 1 or 2; a stop returns the handle to
        // the start.
        m_playState = NormalizedToValue(value, kCurveList, 0.0, 2.0);
        if (m_playState == 0.0) {
            ui->sliderTransport->setNormalizedValue(0.0);
            emit TransportSliderValueChanged(0.0);
        }
        break;
    case kTrackDuration:
        m_trackDuration = value;
        break;
    case kPosition: {
        // Positions from the GUI connection are ignored while playing. Every position is ignored
        // until a duration above zero is known, which also keeps the division below from using -1
        // or 0.
        if (connectionId == kGUIConnection && m_playState != 0.0 && m_playState != 1.0)
            break;
        if (!(m_trackDuration > 0.0))
            break;
        const double r = value / m_trackDuration;
        // The default follows the reported position, so a reset to the default, as in
        // SessionOpen(false), lands on the last reported point. Example: 100 / kTimeScale over 400
        // / kTimeScale gives r = 0.25.
        ui->sliderTransport->setDefaultNormalizedValue(r);
        // The handle itself moves only when nothing is dragging, holding or seeking it.
        if (!ui->sliderTransport->isMouseDown() && !m_sliderHeld && !m_sliderUpdatingSuspended) {
            ui->sliderTransport->setNormalizedValue(r);
            emit TransportSliderValueChanged(r);
        }
        break;
    }
    case kSpeed: {
        const QString text = SpeedText(value);
        ui->sliderSpeed->setToolTip(QCoreApplication::translate("CVTXBancoraTrackScrollWdg", "Set Track Speed: ") + text);
        ui->sliderSpeed->setNormalizedValue(value);
        emit SpeedSliderValueChanged(value);
        emit TrackSpeedSet(text);
        break;
    }
    default:
        break;
    }
}

void CVTXBancoraTrackScrollWdg::SetTRParameter(int index, double value)
{
    // Only index 1, the track duration, is taken from this source; every other index is dropped.
    if (index == 1)
        m_trackDuration = value;
}

void CVTXBancoraTrackScrollWdg::SessionOpen(bool open)
{
    // Opening a session resets the duration to unknown, so no seek is sent until the player
    // reports the new track's length.
    if (open != m_sessionOpen) {
        if (open) {
            m_trackDuration = -1.0;
            ui->sliderTransport->setValueTooltipText(QStringLiteral("00:00:00"));
        }
        m_sessionOpen = open;
    }
    // Runs on every call: a closed session locks both sliders and returns them to their defaults,
    // and an open one unlocks them.
    for (CVTXSlider* slider : {ui->sliderTransport, ui->sliderSpeed}) {
        slider->setDisableValueChange(!open);
        if (!open)
            slider->setNormalizedValue(slider->defaultNormalizedValue());
    }
}

void CVTXBancoraTrackScrollWdg::SetIsExporting(bool exporting)
{
    m_exporting = exporting;
}

void CVTXBancoraTrackScrollWdg::DisableSpeedParameter(bool disabled)
{
    ui->sliderSpeed->setVisible(!disabled);
}

void CVTXBancoraTrackScrollWdg::EnableSliderUpdating()
{
    m_sliderUpdatingSuspended = false;
}

void CVTXBancoraTrackScrollWdg::SetTrackSliderDown(bool down)
{
    m_sliderHeld = down;
}

void CVTXBancoraTrackScrollWdg::UpdateSpeedFromEngine()
{
    if (!m_hostController)
        return;
    double value = 0.0;
    // A non-zero result from GetModuleParameter leaves the slider and the texts as they are.
    if (m_hostController->GetModuleParameter(PlayerAddress(), kSpeed, &value) != 0)
        return;
    ui->sliderSpeed->setNormalizedValue(value);
    ShowSpeed(value);
    emit SpeedSliderValueChanged(value);
    emit TrackSpeedSet(SpeedText(value));
}

}  // namespace Veltrix
