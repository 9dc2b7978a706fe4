/*
 * Implements CVTXButton's value handling and drawing. The background pixmap is a strip of two
 * equal frames stacked one above the other: the upper frame is drawn at rest, the lower one when a
 * checkable button is checked or a momentary button is held down. Checkable buttons take their
 * value from the checked state through checkValue, which is connected to clicked. Momentary
 * buttons set the value to 1 on a left press and back to 0 on release, emitting
 * normalizedValueChanged each time. The overlay, also two stacked frames, is drawn only on
 * momentary buttons, and the active flag picks its frame.
 */
#include "VTXButton.h"
#include "VTXNormalized.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Registers the VTXControls resource collection so that the ":/bitmaps/" path loaded by the
// constructor resolves.
static void InitControlsResources()
{
    Q_INIT_RESOURCE(VTXControls);
}

CVTXButton::CVTXButton(QWidget* parent) : QAbstractButton(parent)
{
    // Registration has to come before the load below; otherwise the ":/" path finds nothing, the
    // background stays null and paintEvent draws nothing.
    InitControlsResources();
    m_backGroundBitmap.load(QStringLiteral(":/bitmaps/button.png"));
    // QAbstractButton has already toggled the checked state when clicked fires, so each click on a
    // checkable button passes the new state into the value.
    connect(this, &QAbstractButton::clicked, this, &CVTXButton::checkValue);
}

QSize CVTXButton::sizeHint() const
{
    // Half the pixmap's height, because the pixmap holds two frames; for example, a 40×60 strip
    // hints 40×30.
    return QSize(m_backGroundBitmap.width(), m_backGroundBitmap.height() / 2);
}

void CVTXButton::setBackGroundBitmap(const QPixmap& pixmap)
{
    m_backGroundBitmap = pixmap;
    // The widget is pinned to one frame so the bitmap is never scaled, and setGeometry applies
    // that size at the current position at once.
    const QSize frame(pixmap.width(), pixmap.height() / 2);
    setFixedSize(frame);
    setGeometry(QRect(pos(), frame));
    update();
}

void CVTXButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void CVTXButton::setTriState(bool on)
{
    m_triState = on;
    // A tri-state button is made momentary, so it follows the press and release value path.
    if (on)
        setCheckable(false);
    update();
}

void CVTXButton::setAutoOverlayActivation(bool on)
{
    m_autoOverlayActivation = on;
    update();
}

void CVTXButton::setActive(bool active)
{
    m_active = active;
    update();
}

void CVTXButton::checkValue()
{
    // A momentary button's value comes from the mouse handlers, not from the checked state.
    if (!isCheckable())
        return;
    const double value = isChecked() ? 1.0 : 0.0;
    // Nothing is emitted when the state already matches the value.
    if (value == m_normalizedValue)
        return;
    m_normalizedValue = value;
    update();
    emit normalizedValueChanged(value);
}

void CVTXButton::setCheckedValue(bool checked)
{
    setChecked(checked);
    // setChecked does not emit clicked, so the value is brought in line here by hand.
    checkValue();
}

void CVTXButton::setNormalizedValue(double value)
{
    const double x = ClampNormalized(value);
    const double old = m_normalizedValue;
    // A checkable button turns any non-zero value into checked: 0.3 checks it and leaves the value
    // at 1. When the rounded value differs from the one asked for, the rounded value is emitted,
    // so listeners do not keep 0.3.
    if (isCheckable()) {
        m_normalizedValue = x;
        setChecked(x != 0.0);
        m_normalizedValue = isChecked() ? 1.0 : 0.0;
        if (m_normalizedValue != x) {
            update();
            emit normalizedValueChanged(m_normalizedValue);
        }
        if (x != old)
            update();
    } else if (x != m_normalizedValue) {
        m_normalizedValue = x;
        update();
    }
}

void CVTXButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // With value changes disabled, a left press only reports 0 and returns before the base
    // handler, so the button neither goes down nor emits clicked.
    if (m_disableValueChange) {
        m_normalizedValue = 0.0;
        update();
        emit normalizedValueChanged(0.0);
        return;
    }
    if (!isCheckable()) {
        // With auto activation, each press of a momentary button switches the overlay frame.
        if (m_autoOverlayActivation)
            m_active = !m_active;
        m_normalizedValue = 1.0;
        update();
        emit normalizedValueChanged(1.0);
    }
    // The base handler sets the down state and prepares clicked for the release.
    QAbstractButton::mousePressEvent(event);
}

void CVTXButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // On release, a momentary button drops its value back to 0 before the base handler emits
    // clicked.
    if (!isCheckable()) {
        m_normalizedValue = 0.0;
        update();
        emit normalizedValueChanged(0.0);
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CVTXButton::paintEvent(QPaintEvent*)
{
    if (m_backGroundBitmap.isNull())
        return;
    QPainter painter(this);
    const int w = m_backGroundBitmap.width();
    const int h = m_backGroundBitmap.height() / 2;
    // A checkable button shows its checked state, a momentary one its pressed state.
    const bool lower = isCheckable() ? isChecked() : isDown();
    painter.drawPixmap(0, 0, m_backGroundBitmap, 0, lower ? h : 0, w, h);
    if (!isCheckable() && !m_overlayBitmap.isNull()) {
        const int ow = m_overlayBitmap.width();
        const int oh = m_overlayBitmap.height() / 2;
        painter.drawPixmap(0, 0, m_overlayBitmap, 0, m_active ? oh : 0, ow, oh);
    }
}
