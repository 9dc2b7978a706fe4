/*
 * Implements CVTXKnob's value mapping, input and drawing. Angles are in radians, measured
 * anticlockwise from the positive x axis with y pointing up, and the value sweeps rangeAngle
 * starting at startAngle. Mouse input goes through Drag: in Linear mode it turns pointer travel
 * into a value, and in Circular mode it turns the pointer's angle into a value through AngleValue.
 * Drag and the wheel emit normalizedValueChanged only when the value differs from the last one
 * emitted, while setNormalizedValue repaints but never emits. A press that starts a drag emits
 * beginEdit, and every release emits endEdit.
 */
#include "VTXKnob.h"
#include "VTXNormalized.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Wrap adds or subtracts only a single turn.
constexpr double kTwoPi = 6.283185307179586;
// Pixels of linear travel for a full 0..1 sweep.
constexpr double kDragPixels = 200.0;

// Into 0..2π by adding or subtracting 2π once.
double Wrap(double a)
{
    if (a < 0.0)
        return a + kTwoPi;
    if (a > kTwoPi)
        return a - kTwoPi;
    return a;
}

}  // namespace

CVTXKnob::CVTXKnob(QWidget* parent) : QWidget(parent)
{
    ComputeDerived();
    // Size used when there is no bitmap.
    resize(41, 41);
}

void CVTXKnob::ComputeDerived()
{
    // A zero range would divide by zero, so the inverse is 0 in that case.
    m_inverseRange = m_rangeAngle != 0.0 ? 1.0 / m_rangeAngle : 0.0;
    m_valueOffset = -m_startAngle * m_inverseRange;
    // Half of the circle the range does not cover. For example, a range of 4.0 leaves about 2.28
    // uncovered, which is 1.14 on each side; a pointer in that gap snaps to the nearer end.
    m_deadZoneHalf = (6.2831855f - static_cast<float>(std::fabs(m_rangeAngle))) / 2.0f;
}

QSize CVTXKnob::sizeHint() const
{
    return m_backGroundBitmap.isNull() ? QSize(41, 41) : m_backGroundBitmap.size();
}

void CVTXKnob::setBackGroundBitmap(const QPixmap& pixmap)
{
    m_backGroundBitmap = pixmap;
    if (pixmap.isNull()) {
        // A fixed size left by an earlier bitmap is released first, because resize cannot go past
        // the minimum and maximum sizes.
        if (minimumSize() == maximumSize()) {
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        resize(41, 41);
    } else {
        // A bitmap pins the widget to the bitmap's size.
        setFixedSize(pixmap.size());
        setGeometry(QRect(pos(), pixmap.size()));
    }
    update();
}

void CVTXKnob::setHandleBitmap(const QPixmap& pixmap)
{
    m_handleBitmap = pixmap;
    update();
}

void CVTXKnob::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void CVTXKnob::setEnableBacklight(bool on)
{
    m_enableBacklight = on;
    update();
}

void CVTXKnob::setStartAngle(double angle)
{
    m_startAngle = angle;
    ComputeDerived();
    update();
}

void CVTXKnob::setRangeAngle(double angle)
{
    m_rangeAngle = angle;
    ComputeDerived();
    update();
}

void CVTXKnob::setInset(int inset)
{
    m_inset = inset;
    update();
}

void CVTXKnob::setNormalizedValue(double value)
{
    const double x = ClampNormalized(value);
    // An equal value skips the repaint; no signal is emitted in either case.
    if (x == m_normalizedValue)
        return;
    m_normalizedValue = x;
    update();
}

double CVTXKnob::Radius() const
{
    // The radius comes from the bitmap's width when there is one, otherwise from the widget's
    // width.
    return m_backGroundBitmap.isNull() ? width() / 2.0 : m_backGroundBitmap.width() / 2.0;
}

double CVTXKnob::AngleValue(const QPoint& pos) const
{
    const double radius = Radius();
    // The pointer's angle, with y flipped so that it grows anticlockwise. With a radius of 20, the
    // point (40,20) gives 0 and (20,0) gives π/2.
    double a = std::atan2(radius - pos.y(), pos.x() - radius);
    if (a < 0.0)
        a += kTwoPi;
    // The angle relative to the start of the range.
    const double theta = a - m_startAngle;
    const double r = m_rangeAngle;
    // A zero range has no arc to map, so every position gives 0.
    if (r == 0.0)
        return 0.0;
    // Moves an angle by one turn when it lies past the range plus half the dead zone, so that
    // positions on each side of the gap count towards the nearer end.
    auto unwrap = [this, r](double b) {
        if (b > std::fabs(r) + m_deadZoneHalf)
            return b - kTwoPi;
        if (b < -m_deadZoneHalf)
            return b + kTwoPi;
        return b;
    };
    // For a clockwise range, the angle is shifted by |r| so that the covered arc runs from 0 to
    // |r| again. The value is then counted from the far end as 1 + b/r: b = |r| at the start gives
    // 0, and b = 0 gives 1.
    if (r < 0.0) {
        const double b = theta + std::fabs(r);
        const double e = Wrap(b);
        // Past the middle of the gap the pointer lies beside the end, which gives 1. Just past |r|
        // it lies beside the start, which gives 0.
        if (e > std::fabs(r) + m_deadZoneHalf)
            return 1.0;
        if (e > std::fabs(r))
            return 0.0;
        return ClampNormalized(1.0 + unwrap(b) / r);
    }
    // Just past r the pointer lies beside the end, which gives 1. Past the middle of the gap it
    // lies beside the start, which gives 0.
    const double e = Wrap(theta);
    if (e > r + m_deadZoneHalf)
        return 0.0;
    if (e > r)
        return 1.0;
    return ClampNormalized(unwrap(theta) / r);
}

void CVTXKnob::mousePressEvent(QMouseEvent* event)
{
    // A Control-click resets to the default and emits it without starting a drag, so no beginEdit
    // is sent; the release still sends endEdit.
    if (event->modifiers() & Qt::ControlModifier) {
        m_normalizedValue = ClampNormalized(m_defaultNormalizedValue);
        m_lastEmittedValue = m_normalizedValue;
        emit normalizedValueChanged(m_normalizedValue);
        update();
        return;
    }
    // The value at the press is the base that pointer travel is added to.
    m_lastAngleValue = m_lastEmittedValue;
    m_dragBaseValue = m_normalizedValue;
    m_dragSensitivity = kDragPixels;
    m_pressPosition = event->pos();
    m_lastPointer = QPoint(-1, -1);
    m_dragStep = 0.005;
    m_buttonsAtPress = static_cast<int>(event->buttons());
    // Only a left-button linear drag uses Shift for finer control. The factor of 2 makes a full
    // sweep 400 pixels, a step of 0.0025 per pixel.
    if (m_knobMode == Linear && event->button() == Qt::LeftButton) {
        if (event->modifiers() & Qt::ShiftModifier)
            m_dragSensitivity = kDragPixels * m_shiftFactor;
        m_lastPointer = event->pos();
        m_dragStep = 1.0 / m_dragSensitivity;
    } else {
        // Circular mode, or a linear press with another button, takes the pointer's angle as the
        // reference for detecting jumps.
        m_lastAngleValue = AngleValue(event->pos());
    }
    // Applied at once, so in circular mode the knob jumps to the pressed point; in linear mode d
    // is 0 and the value stays at the base.
    Drag(event->pos(), event->buttons(), event->modifiers());
    emit beginEdit();
}

void CVTXKnob::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    Drag(event->pos(), event->buttons(), event->modifiers());
}

void CVTXKnob::Drag(const QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (m_knobMode == Linear) {
        // Moving right or up raises the value, because d adds horizontal travel and subtracts
        // vertical travel. For example, 30 px right and 20 px up gives d = 50, which at 200 px per
        // sweep adds 0.25.
        const double d = (pos.x() - m_pressPosition.x()) - (pos.y() - m_pressPosition.y());
        // When the held buttons change during a drag, the base is shifted by (old − new step)·d so
        // the value at the current point is kept and only further travel uses the new rate. For
        // example, with d = 100 and the step going from 0.005 to 0.0025, the base rises by 0.25
        // and the value stays 0.5 above the old base.
        if (static_cast<int>(buttons) != m_buttonsAtPress) {
            m_dragSensitivity = kDragPixels;
            if (modifiers & Qt::ShiftModifier)
                m_dragSensitivity *= m_shiftFactor;
            const double newStep = 1.0 / m_dragSensitivity;
            m_dragBaseValue += (m_dragStep - newStep) * d;
            m_dragStep = newStep;
            m_buttonsAtPress = static_cast<int>(buttons);
        }
        m_normalizedValue = ClampNormalized(d * m_dragStep + m_dragBaseValue);
    } else {
        const double v = AngleValue(pos);
        // A jump of more than half the range between two moves means the pointer crossed the dead
        // zone. The value holds at the end it left from, and the reference angle is not updated,
        // so the pointer must come back before the knob follows it again.
        if (m_lastAngleValue - v > 0.5) {
            m_normalizedValue = 1.0;
        } else if (v - m_lastAngleValue > 0.5) {
            m_normalizedValue = 0.0;
        } else {
            m_normalizedValue = v;
            m_lastAngleValue = v;
        }
    }
    // The same value arriving again emits nothing and does not repaint.
    if (m_normalizedValue != m_lastEmittedValue) {
        m_lastEmittedValue = m_normalizedValue;
        emit normalizedValueChanged(m_normalizedValue);
        update();
    }
}

void CVTXKnob::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    emit endEdit();
}

void CVTXKnob::wheelEvent(QWheelEvent* event)
{
    // Each 120 units of angleDelta is one step; a smaller delta gives 0 steps.
    const int steps = event->angleDelta().y() / 120;
    // 0.1 per step, or 0.01 with Shift.
    double delta = m_wheelStep * steps;
    if (event->modifiers() & Qt::ShiftModifier)
        delta *= 0.1;
    m_normalizedValue = ClampNormalized(m_normalizedValue + delta);
    if (m_normalizedValue != m_lastEmittedValue) {
        m_lastEmittedValue = m_normalizedValue;
        emit normalizedValueChanged(m_normalizedValue);
        update();
    }
    QWidget::wheelEvent(event);
}

QPoint CVTXKnob::handleCentre() const
{
    const double radius = Radius();
    // The handle's distance in from the rim. Without a handle bitmap it is the inset; with one it
    // is half the bitmap's width plus 2.5, which keeps the bitmap inside the circle. A 10-px
    // handle gives 7.
    const int rim = m_handleBitmap.isNull() ? m_inset : static_cast<int>(m_handleBitmap.width() * 0.5 + 2.5);
    const float angle = static_cast<float>(m_startAngle + m_normalizedValue * m_rangeAngle);
    // Adding 0.5 before the int cast rounds positive coordinates to the nearest pixel. y is
    // subtracted because screen y grows downward.
    const int x = static_cast<int>(std::cos(angle) * (radius - rim) + radius + 0.5);
    const int y = static_cast<int>(radius - std::sin(angle) * (radius - rim) + 0.5);
    return QPoint(x, y);
}

void CVTXKnob::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_radius = Radius();
    if (m_backGroundBitmap.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(Qt::darkGray));
        painter.drawEllipse(rect());
    } else {
        painter.drawPixmap(0, 0, m_backGroundBitmap);
    }
    const QPoint c = handleCentre();
    if (m_handleBitmap.isNull()) {
        // Without a handle bitmap, a dot m_handleSize pixels wide is drawn, shading from the
        // colour at its centre to black 7 pixels out.
        QRadialGradient gradient(c, 7);
        gradient.setColorAt(0.0, m_color);
        gradient.setColorAt(1.0, Qt::black);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QRectF(c.x() - m_handleSize / 2.0, c.y() - m_handleSize / 2.0, m_handleSize, m_handleSize));
    } else {
        painter.drawPixmap(c.x() - m_handleBitmap.width() / 2, c.y() - m_handleBitmap.height() / 2, m_handleBitmap);
    }
}
