/*
 * Implements CVTXSlider, a fader that is also a level meter. The value 0..1 places a handle along
 * the widget. It is set from the pointer, the wheel or setNormalizedValue, and input emits
 * normalizedValueChanged through EmitWhenChanged, which compares against the last value emitted.
 * The meter level and its peak are pushed in through setLevelMeterValue. The decay timer lowers
 * the level while metering is off, and the peak timer clears a peak once lower levels arrive. A
 * background strip of two frames provides the look; without one, the meter is filled with two
 * colours and the handle is drawn as a rounded rectangle, with a caption laid out clear of the
 * handle.
 */
#include "VTXSlider.h"
#include "VTXNormalized.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Gives up a size that was fixed (minimum = maximum); other limits, e.g. from a form, stay.
void ReleaseFixedSize(QWidget& w)
{
    if (w.minimumSize() != w.maximumSize())
        return;
    w.setMinimumSize(0, 0);
    w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The level decays every 50 ms, and a peak is checked for clearing every 750 ms.
constexpr int kDecayIntervalMs = 50;
constexpr int kPeakIntervalMs = 750;
// Fall rate of the decay, which ComputeDecayStep turns into a normalised step per tick.
constexpr double kDecayDbPerSecond = 53.333333333333336;

}  // namespace

CVTXSlider::CVTXSlider(QWidget* parent) : QWidget(parent), m_decayTimer(this), m_peakTimer(this)
{
    // WheelFocus lets the widget take keyboard focus by tab, click or wheel, so key events reach
    // the zoom signal.
    setFocusPolicy(Qt::WheelFocus);
    m_decayTimer.setInterval(kDecayIntervalMs);
    m_peakTimer.setInterval(kPeakIntervalMs);
    connect(&m_decayTimer, &QTimer::timeout, this, &CVTXSlider::decrease);
    connect(&m_peakTimer, &QTimer::timeout, this, &CVTXSlider::erasePeak);
    // The decay step needs the default dB range from the start.
    ComputeDecayStep();
}

CVTXSlider::~CVTXSlider()
{
    m_peakTimer.stop();
    m_decayTimer.stop();
}

void CVTXSlider::ComputeDecayStep()
{
    // The step per tick is one interval's fall in dB as a share of the whole dB span. A 60 dB span
    // with 50 ms ticks gives 0.05 × 53.33 / 60 ≈ 0.044 per tick, so a full meter empties in about
    // 1.1 s. With a zero span, the whole level goes in one tick.
    const double span = std::fabs(m_maxdB) + std::fabs(m_mindB);
    m_decayStep = span > 0.0 ? (m_decayTimer.interval() / 1000.0) * kDecayDbPerSecond / span : 1.0;
}

QSize CVTXSlider::sizeHint() const
{
    if (m_backGroundMultiBitmap.isNull())
        return QSize(45, 125);
    // A strip taller than it is wide holds its two frames side by side, so one frame is half as
    // wide. Otherwise the frames are stacked and one frame is half as high.
    if (m_backGroundMultiBitmap.height() > m_backGroundMultiBitmap.width())
        return QSize(m_backGroundMultiBitmap.width() / 2, m_backGroundMultiBitmap.height());
    return QSize(m_backGroundMultiBitmap.width(), m_backGroundMultiBitmap.height() / 2);
}

// ------------------------------------------------------------------ setters

void CVTXSlider::setNormalizedValue(double value)
{
    // Repaints even when the value is unchanged and emits nothing. m_lastEmittedValue is left as
    // it was.
    m_normalizedValue = ClampNormalized(value);
    PlaceHandle();
    update();
}

// The meter's visible state: the split row in a strip frame, the split row of the plain fill, the
// peak row, and whether the level is empty or full. Comparing two of these shows whether a level
// change moves any pixel.
std::tuple<int, int, int, bool, bool> CVTXSlider::MeterPicture() const
{
    const bool verticalStrip = !m_backGroundMultiBitmap.isNull() && m_orientation == Qt::Vertical;
    // Without a strip the frame height is 0, so only the plain fill row can change.
    const int frameH = verticalStrip ? m_backGroundMultiBitmap.height() : m_backGroundMultiBitmap.height() / 2;
    const double level = ClampNormalized(m_levelMeterValue);
    return {static_cast<int>((1.0 - level) * frameH), static_cast<int>((1.0 - level) * height()),
            static_cast<int>((1.0 - ClampNormalized(m_peak)) * frameH), level == 0.0, level == 1.0};
}

// The decay and peak timers run only while there is a level to lower or a
// peak to clear: a meter at rest wakes nobody. Levels arrive at every drain;
// one that moves no pixel asks for no paint.
void CVTXSlider::setLevelMeterValue(double level)
{
    const auto before = MeterPicture();
    m_levelMeterValue = level;
    // A level at or above the peak becomes the new peak and marks it as raised, which keeps
    // erasePeak from clearing it.
    if (level >= m_peak) {
        m_peak = level;
        m_peakRaised = true;
    } else {
        m_peakRaised = false;
    }
    if (m_peak > 0.0 && !m_peakTimer.isActive())
        m_peakTimer.start();
    // While metering is enabled, the level stays as fed and no decay runs.
    if (!m_enableMetering && m_levelMeterValue > 0.0 && !m_decayTimer.isActive())
        m_decayTimer.start();
    if (MeterPicture() != before)
        update();
}

void CVTXSlider::decrease()
{
    if (m_levelMeterValue > 0.0) {
        const auto before = MeterPicture();
        // For example, a level of 0.03 with a step of 0.044 goes straight to 0 rather than below
        // it.
        m_levelMeterValue = m_levelMeterValue < m_decayStep ? 0.0 : m_levelMeterValue - m_decayStep;
        if (MeterPicture() != before)
            update();
    }
    // The timer stops once the level is empty, and setLevelMeterValue starts it again.
    if (m_levelMeterValue <= 0.0)
        m_decayTimer.stop();
}

void CVTXSlider::erasePeak()
{
    // While the latest level still reached the peak, the peak is kept. Once a lower level has
    // arrived, the next tick clears the peak and stops the timer.
    if (m_peakRaised && m_peak > 0.0)
        return;
    if (m_peak != 0.0) {
        m_peak = 0.0;
        update();
    }
    m_peakTimer.stop();
}

void CVTXSlider::setEnableMetering(bool on)
{
    m_enableMetering = on;
    // Turning metering on stops the decay. Turning it off restarts the decay for a non-zero level
    // and drops the peak without repainting here.
    if (on) {
        m_decayTimer.stop();
    } else {
        if (m_levelMeterValue > 0.0)
            m_decayTimer.start();
        m_peak = 0.0;
        ComputeDecayStep();
    }
}

void CVTXSlider::setEnableValueTooltip(bool on)
{
    m_enableValueTooltip = on;
    // The label is a separate tooltip window owned by the slider. It is created when the option is
    // turned on and deleted when it is turned off.
    if (on && !m_valueLabel) {
        m_valueLabel = new QLabel(this, Qt::ToolTip);
        m_valueLabel->setFrameStyle(QFrame::Panel);
    } else if (!on && m_valueLabel) {
        delete m_valueLabel;
        m_valueLabel = nullptr;
    }
    update();
}

void CVTXSlider::setValueTooltipText(const QString& text)
{
    // Without a label the text is neither stored nor shown.
    if (!m_valueLabel)
        return;
    m_valueTooltipText = text;
    QString shown = text;
    // Padding to a fixed width keeps the label from changing size as the digits change; with a
    // width of 6, "-3.5" gains two trailing spaces.
    if (m_maxValueTooltipChars != 0 && shown.size() < m_maxValueTooltipChars)
        shown = shown.leftJustified(m_maxValueTooltipChars, QLatin1Char(' '));
    m_valueLabel->setText(shown);
    m_valueLabel->adjustSize();
    update();
}

void CVTXSlider::setHandleBitmap(const QPixmap& pixmap)
{
    m_handleBitmap = pixmap;
    if (pixmap.isNull()) {
        // Without a bitmap the handle falls back to 10×10 at the origin until PlaceHandle moves
        // it.
        m_handleWidth = 10;
        m_handleHeight = 10;
        m_handleRect = QRect(0, 0, 10, 10);
    } else {
        m_handleWidth = pixmap.width();
        m_handleHeight = pixmap.height();
        // A vertical handle starts at the bottom, which is value 0.
        const int y = m_orientation == Qt::Vertical ? height() - pixmap.height() : 0;
        m_handleRect = QRect(m_handleRect.x(), y, m_handleWidth, m_handleHeight);
    }
    update();
}

void CVTXSlider::setHandleRect(const QRect& rect)
{
    m_handleRect = rect;
    m_handleWidth = rect.width();
    m_handleHeight = rect.height();
    // Moves the new rect to the position of the current value.
    PlaceHandle();
    update();
}

void CVTXSlider::setBackGroundMultiBitmap(const QPixmap& pixmap)
{
    m_backGroundMultiBitmap = pixmap;
    if (pixmap.isNull()) {
        // A fixed size from an earlier strip is released so that the resize can take effect.
        ReleaseFixedSize(*this);
        resize(m_orientation == Qt::Vertical ? QSize(45, 125) : QSize(125, 45));
    } else {
        QSize frame;
        // The strip's shape sets the orientation, replacing any earlier setOrientation.
        if (pixmap.height() > pixmap.width()) {
            m_orientation = Qt::Vertical;
            frame = QSize(pixmap.width() / 2, pixmap.height());
        } else {
            m_orientation = Qt::Horizontal;
            frame = QSize(pixmap.width(), pixmap.height() / 2);
        }
        setFixedSize(frame);
        setGeometry(QRect(pos(), frame));
    }
    ComputeDecayStep();
    update();
}

void CVTXSlider::setOrientation(Qt::Orientation orientation)
{
    m_orientation = orientation;
    // With a strip, the orientation only changes the drawing. Without one, the handle is moved to
    // the bottom for vertical and to the left edge for horizontal.
    if (m_backGroundMultiBitmap.isNull()) {
        ReleaseFixedSize(*this);
        if (orientation == Qt::Vertical)
            m_handleRect.moveTo(0, height() - m_handleHeight / 2);
        else
            m_handleRect.moveTo(0, 0);
    }
    update();
}

void CVTXSlider::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void CVTXSlider::setOffColor(const QColor& color)
{
    m_offColor = color;
    update();
}

void CVTXSlider::setText(const QString& text)
{
    m_text = text;
    update();
}

void CVTXSlider::setMaxdB(double dB)
{
    m_maxdB = dB;
    update();
}

void CVTXSlider::setMindB(double dB)
{
    m_mindB = dB;
    update();
}

// ---------------------------------------------------------------- geometry

void CVTXSlider::PlaceHandle()
{
    if (m_orientation == Qt::Vertical) {
        // The track is the height minus the handle, so the handle stays inside. A height of 125
        // (bottom row 124) and a 20-px handle give a span of 104, and a value of 0.25 puts the
        // handle's top at 78.
        const int span = std::max(0, rect().bottom() - m_handleHeight);
        const int y = std::min(span, std::max(0, static_cast<int>((1.0 - m_normalizedValue) * span)));
        m_handleRect = QRect(m_handleRect.x(), y, m_handleWidth, m_handleHeight);
    } else {
        // Horizontally, value 0 is at the left edge.
        const int span = std::max(0, rect().right() - m_handleWidth);
        const int x = std::min(span, std::max(0, static_cast<int>(span * m_normalizedValue)));
        m_handleRect = QRect(x, m_handleRect.y(), m_handleWidth, m_handleHeight);
    }
}

QRect CVTXSlider::captionRect() const
{
    // Runs the layout with a scratch font, which gives the rect and font that paintEvent uses.
    QFont font;
    return PlaceCaption(font, nullptr);
}

QFont CVTXSlider::captionFont() const
{
    QFont font;
    PlaceCaption(font, nullptr);
    return font;
}

namespace {
constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextDontClip;
constexpr qreal kSmallestCaptionPoints = 6.0;
// Room kept between the caption and the fader's ends.
constexpr int kCaptionMargin = 3;
}  // namespace

// The caption is centred on the fader unless the handle would cover it; then it
// is centred in the longer stretch the handle leaves free, wrapped and in a
// smaller font where that stretch is too short for it, so the name stays whole.
QRect CVTXSlider::PlaceCaption(QFont& font, QRect* drawIn) const
{
    font = this->font();
    // An empty caption gives an empty rect and the widget's font.
    if (m_text.isEmpty())
        return QRect();
    const bool vertical = m_orientation == Qt::Vertical;
    const int length = vertical ? height() : width();
    const int across = vertical ? width() : height();
    const int handleFrom = vertical ? m_handleRect.top() : m_handleRect.left();
    // The +1 makes handleTo one past the handle's last pixel.
    const int handleTo = (vertical ? m_handleRect.bottom() : m_handleRect.right()) + 1;
    // Along the fader: where the text is laid out, and the part of it the text takes.
    int spanFrom = 0;
    int span = length;
    // The size of the text on one line in the widget's font.
    QSize need(QFontMetrics(font).horizontalAdvance(m_text), QFontMetrics(font).height());
    const int centred = (length - need.width()) / 2;
    // The caption moves when even one line is too long for the fader minus its margins, or when
    // the centred text would overlap the handle.
    if (need.width() > length - 2 * kCaptionMargin ||
        (centred < handleTo && centred + need.width() > handleFrom)) {
        // The longer free stretch is used, and the one before the handle on a tie. A length of 125
        // with the handle at 60..79 leaves 60 before and 45 after, so the text goes in 3..57.
        const bool before = handleFrom >= length - handleTo;
        spanFrom = before ? kCaptionMargin : handleTo + kCaptionMargin;
        span = std::max(0, (before ? handleFrom : length - handleTo) - 2 * kCaptionMargin);
        // Shrinks the font by half a point until the wrapped text fits both the stretch and the
        // fader's width. At 6 points it stops and the text is drawn unclipped even if it does not
        // fit.
        for (;;) {
            need = QFontMetrics(font).boundingRect(QRect(0, 0, span, across), kCaptionFlags, m_text).size();
            if ((need.width() <= span && need.height() <= across) || font.pointSizeF() <= kSmallestCaptionPoints)
                break;
            font.setPointSizeF(std::max(kSmallestCaptionPoints, font.pointSizeF() - 0.5));
        }
    }
    const int from = spanFrom + (span - need.width()) / 2;
    const int side = (across - need.height()) / 2;
    // For a vertical fader the draw rect is in rotated coordinates, where x runs up from the
    // bottom, which is why its start is height − spanFrom − span.
    if (drawIn)
        *drawIn = vertical ? QRect(height() - spanFrom - span, 0, span, across) : QRect(spanFrom, 0, span, across);
    // The returned rect is in widget coordinates, so a vertical caption has its width and height
    // swapped.
    if (vertical)
        return QRect(side, from, need.height(), need.width());
    return QRect(from, side, need.width(), need.height());
}

void CVTXSlider::ValueFromPointer(const QPoint& pos)
{
    if (m_orientation == Qt::Vertical) {
        const int span = std::max(0, rect().bottom() - m_handleHeight);
        // The handle is centred on the pointer and then clamped to the track, and the value comes
        // from the clamped position. With a 20-px handle on a 104-px track, a pointer at y 40 puts
        // the top at 30 and the value at 1 − 30/104 ≈ 0.71.
        const int y = std::min(span, std::max(0, static_cast<int>(pos.y() - 0.5 * m_handleHeight)));
        m_handleRect = QRect(m_handleRect.x(), y, m_handleWidth, m_handleHeight);
        // A track with no room gives a value of 0 instead of dividing by zero.
        m_normalizedValue = span > 0 ? ClampNormalized(1.0 - static_cast<double>(y) / span) : 0.0;
    } else {
        const int span = std::max(0, rect().right() - m_handleWidth);
        const int x = std::min(span, std::max(0, static_cast<int>(pos.x() - 0.5 * m_handleWidth)));
        m_handleRect = QRect(x, m_handleRect.y(), m_handleWidth, m_handleHeight);
        m_normalizedValue = span > 0 ? ClampNormalized(static_cast<double>(x) / span) : 0.0;
    }
}

void CVTXSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the handle at the current value after a size change.
    PlaceHandle();
}

void CVTXSlider::EmitWhenChanged()
{
    if (m_normalizedValue == m_lastEmittedValue)
        return;
    m_lastEmittedValue = m_normalizedValue;
    emit normalizedValueChanged(m_normalizedValue);
    update();
}

// Unlike EmitWhenChanged, this always emits, even when the value is already the default.
void CVTXSlider::SetToDefault()
{
    m_normalizedValue = ClampNormalized(m_defaultNormalizedValue);
    PlaceHandle();
    m_lastEmittedValue = m_normalizedValue;
    emit normalizedValueChanged(m_normalizedValue);
    update();
}

void CVTXSlider::PlaceValueLabel()
{
    if (!m_valueLabel)
        return;
    // The label is a top-level tooltip window, so it is positioned in screen coordinates.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QSize label = m_valueLabel->sizeHint();
    QPoint at;
    if (m_orientation == Qt::Vertical) {
        at.setX(origin.x() + (width() - label.width()) / 2);
        at.setY(origin.y() + m_handleRect.bottom());
        // The label goes below the handle, or above it when it would run past the bottom.
        // Horizontally it goes right of the handle, or left of it at the far edge.
        if (at.y() + label.height() >= origin.y() + height())
            at.setY(origin.y() + m_handleRect.top() - label.height());
    } else {
        at.setX(origin.x() + m_handleRect.right());
        at.setY(origin.y() + (height() - label.height()) / 2);
        if (at.x() + label.width() >= origin.x() + width())
            at.setX(origin.x() + m_handleRect.left() - label.width());
    }
    m_valueLabel->move(at);
}

// ------------------------------------------------------------------- input

void CVTXSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // mouseDown is emitted before the reset check, so every left press reports it.
    emit mouseDown(true);
    m_mouseDown = true;
    // A Control-click, or any left press while value changes are disabled, resets to the default
    // without showing the label.
    if ((event->modifiers() & Qt::ControlModifier) || m_disableValueChange) {
        SetToDefault();
        return;
    }
    // Without free click the press leaves the value alone, and the first move jumps the handle
    // under the pointer.
    if (m_freeClick)
        ValueFromPointer(event->pos());
    if (m_valueLabel) {
        PlaceValueLabel();
        m_valueLabel->show();
    }
    EmitWhenChanged();
}

void CVTXSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_disableValueChange || !(event->buttons() & Qt::LeftButton))
        return;
    PlaceValueLabel();
    ValueFromPointer(event->pos());
    EmitWhenChanged();
}

void CVTXSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // Returns while the left button is still held, which means another button was released.
    if (event->buttons() & Qt::LeftButton)
        return;
    emit mouseDown(false);
    if (m_valueLabel)
        m_valueLabel->close();
    m_mouseDown = false;
    // The release always emits the final value, even when it is unchanged, so each gesture ends
    // with a value.
    m_lastEmittedValue = m_normalizedValue;
    emit normalizedValueChanged(m_normalizedValue);
    QWidget::mouseReleaseEvent(event);
}

void CVTXSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_disableValueChange)
        return;
    SetToDefault();
}

int CVTXSlider::ZoomLevel(Qt::KeyboardModifiers modifiers) const
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    // The zoom level is the divisor applied to the wheel step: 100, 10 and 1000 match the
    // Shift+Alt, Shift and Alt factors in wheelEvent. Otherwise it is 1 / m_zoomIncrement, so 0.5
    // gives 2 and 0 gives 0.
    if (shift && alt)
        return 100;
    if (shift)
        return 10;
    if (alt)
        return 1000;
    return m_zoomIncrement != 0.0 ? static_cast<int>(1.0 / m_zoomIncrement) : 0;
}

void CVTXSlider::wheelEvent(QWheelEvent* event)
{
    // One notch is 120 units of angleDelta; a smaller delta gives 0 steps.
    const int steps = event->angleDelta().y() / 120;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    double delta;
    if (shift && alt)
        delta = steps * 0.01 * m_wheelStep;
    else if (shift)
        delta = steps * 0.1 * m_wheelStep;
    else if (alt)
        delta = steps * 0.001 * m_wheelStep;
    else
        delta = steps * m_wheelStep * m_zoomIncrement;
    // The zoom level is reported on every wheel event, even when the value does not move.
    emit zoomLevelChanged(ZoomLevel(modifiers));
    m_normalizedValue = ClampNormalized(m_normalizedValue + delta);
    // The value is compared with the last emitted one, so a value that setNormalizedValue moved
    // silently is still placed and emitted here.
    if (m_normalizedValue != m_lastEmittedValue) {
        PlaceHandle();
        EmitWhenChanged();
    }
    QWidget::wheelEvent(event);
}

void CVTXSlider::keyPressEvent(QKeyEvent* event)
{
    // Modifier keys alone change the zoom level, so both key presses and releases report it.
    emit zoomLevelChanged(ZoomLevel(event->modifiers()));
    QWidget::keyPressEvent(event);
}

void CVTXSlider::keyReleaseEvent(QKeyEvent* event)
{
    emit zoomLevelChanged(ZoomLevel(event->modifiers()));
    QWidget::keyReleaseEvent(event);
}

// ---------------------------------------------------------------- painting

void CVTXSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // Draws the style sheet background, which a plain QWidget subclass does not paint by itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const bool strip = !m_backGroundMultiBitmap.isNull();
    const bool verticalStrip = strip && m_orientation == Qt::Vertical;
    const int frameW = verticalStrip ? m_backGroundMultiBitmap.width() / 2 : m_backGroundMultiBitmap.width();
    const int frameH = verticalStrip ? m_backGroundMultiBitmap.height() : m_backGroundMultiBitmap.height() / 2;
    // The first frame is drawn as the unlit fader.
    if (strip)
        painter.drawPixmap(0, 0, m_backGroundMultiBitmap, 0, 0, frameW, frameH);

    const double level = ClampNormalized(m_levelMeterValue);
    // Without a strip, the meter is filled from the bottom in the colour and the rest in the off
    // colour. Level 0.4 on a 125-px widget gives a top of 75, so rows 75..124 are lit.
    if (!strip) {
        painter.setRenderHint(QPainter::Antialiasing);
        const int top = static_cast<int>((1.0 - level) * height());
        painter.fillRect(QRect(0, top, width(), height() - top), m_color);
        painter.fillRect(QRect(0, 0, width(), top), m_offColor);
    } else if (verticalStrip) {
        const int split = static_cast<int>((1.0 - level) * frameH);
        if (level != 1.0)
            painter.drawPixmap(0, 0, m_backGroundMultiBitmap, 0, 0, frameW, split);
        if (level != 0.0)
            painter.drawPixmap(0, split, m_backGroundMultiBitmap, frameW, split, frameW, frameH - split);
        const int peakY = static_cast<int>((1.0 - ClampNormalized(m_peak)) * frameH);
        painter.drawPixmap(0, peakY, m_backGroundMultiBitmap, frameW, peakY, frameW, 1);
    }

    if (!m_text.isEmpty()) {
        painter.save();
        QFont font;
        QRect drawIn;
        // Uses the same layout as captionRect and captionFont.
        PlaceCaption(font, &drawIn);
        painter.setFont(font);
        if (m_orientation == Qt::Vertical) {
            painter.translate(0, height());
            painter.rotate(-90);
        }
        painter.drawText(drawIn, kCaptionFlags, m_text);
        painter.restore();
        // Over a light level the caption is drawn dark, so it reads whatever the channel's colour.
        if (!strip && level > 0.0 && qGray(m_color.rgb()) > 150) {
            painter.save();
            // Clipped to the lit rows, so only the part of the caption over the level turns black.
            painter.setClipRect(QRect(0, static_cast<int>((1.0 - level) * height()), width(), height()));
            painter.setFont(font);
            painter.setPen(Qt::black);
            if (m_orientation == Qt::Vertical) {
                painter.translate(0, height());
                painter.rotate(-90);
            }
            painter.drawText(drawIn, kCaptionFlags, m_text);
            painter.restore();
        }
    }

    if (!m_handleBitmap.isNull()) {
        QPoint at = m_handleRect.topLeft();
        // The bitmap is centred across the fader; its position along the fader comes from
        // m_handleRect.
        if (m_orientation == Qt::Vertical)
            at.rx() += static_cast<int>((width() - m_handleBitmap.width()) * 0.5 + 0.5);
        else
            at.ry() += static_cast<int>((height() - m_handleBitmap.height()) * 0.5 + 0.5);
        painter.drawPixmap(at, m_handleBitmap);
    } else {
        // The drawn handle spans the fader's full width across, is inset 2 px on every side, and
        // has a grip line in the colour, or in black when disabled.
        QRect handle = m_handleRect;
        if (m_orientation == Qt::Vertical) {
            handle.setLeft(0);
            handle.setWidth(width());
        } else {
            handle.setTop(0);
            handle.setHeight(height());
        }
        handle.adjust(2, 2, -2, -2);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(handle, 3, 3);
        painter.fillPath(path, QColor(85, 85, 85));
        painter.strokePath(path, QPen(QColor(119, 119, 119), 3));
        painter.setPen(QPen(isEnabled() ? m_color : QColor(Qt::black), 3));
        const QPointF c = QRectF(handle).center();
        if (m_orientation == Qt::Vertical) {
            const double inset = 0.15 * handle.width();
            painter.drawLine(QPointF(handle.left() + inset, c.y()), QPointF(handle.right() - inset, c.y()));
        } else {
            const double inset = 0.15 * handle.height();
            painter.drawLine(QPointF(c.x(), handle.top() + inset), QPointF(c.x(), handle.bottom() - inset));
        }
    }

    // When centreLine is set, a dotted line in the colour marks the middle of the fader.
    if (centreLine) {
        painter.setPen(QPen(m_color, 1, Qt::DotLine));
        const QPointF c = QRectF(rect()).center();
        if (m_orientation == Qt::Vertical)
            painter.drawLine(QPointF(0, c.y()), QPointF(width(), c.y()));
        else
            painter.drawLine(QPointF(c.x(), 0), QPointF(c.x(), height()));
    }
}
