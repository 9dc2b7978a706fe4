/*
 * Declares the knob's designer properties, its edit signals and the state kept between press, move
 * and release. The drag state (base value, step, buttons at press, last angle value) is reset at
 * each press and read by every move. m_lastEmittedValue is shared by dragging and the wheel, so a
 * change is emitted once whichever input made it.
 */
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// Rotary control with a normalised value 0..1: a linear drag, pointing at an
// angle, or the wheel.
class CVTXKnob : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap backGroundBitmap READ backGroundBitmap WRITE setBackGroundBitmap)
    Q_PROPERTY(QPixmap handleBitmap READ handleBitmap WRITE setHandleBitmap)
    Q_PROPERTY(double normalizedValue READ normalizedValue WRITE setNormalizedValue)
    Q_PROPERTY(double defaultNormalizedValue READ defaultNormalizedValue WRITE setDefaultNormalizedValue)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool enableBacklight READ enableBacklight WRITE setEnableBacklight)
    Q_PROPERTY(double startAngle READ startAngle WRITE setStartAngle)
    Q_PROPERTY(double rangeAngle READ rangeAngle WRITE setRangeAngle)
    Q_PROPERTY(int inset READ inset WRITE setInset)
    Q_PROPERTY(KnobMode knobMode READ knobMode WRITE setKnobMode)

public:
    // Linear maps pointer travel to the value; Circular maps the pointer's angle around the centre
    // to the value.
    enum KnobMode { Linear, Circular };
    Q_ENUM(KnobMode)

    explicit CVTXKnob(QWidget* parent = nullptr);

    // Virtual, so a subclass's override is the one the backGroundBitmap property calls.
    virtual void setBackGroundBitmap(const QPixmap& pixmap);
    QPixmap backGroundBitmap() const { return m_backGroundBitmap; }
    QPixmap handleBitmap() const { return m_handleBitmap; }
    void setHandleBitmap(const QPixmap& pixmap);
    double normalizedValue() const { return m_normalizedValue; }
    double defaultNormalizedValue() const { return m_defaultNormalizedValue; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool enableBacklight() const { return m_enableBacklight; }
    void setEnableBacklight(bool on);
    double startAngle() const { return m_startAngle; }
    void setStartAngle(double angle);
    double rangeAngle() const { return m_rangeAngle; }
    void setRangeAngle(double angle);
    int inset() const { return m_inset; }
    void setInset(int inset);
    KnobMode knobMode() const { return m_knobMode; }
    // Takes effect at the next press; there is no repaint because the drawing does not depend on
    // the mode.
    void setKnobMode(KnobMode mode) { m_knobMode = mode; }

    // Where the handle's centre is drawn for the current value.
    QPoint handleCentre() const;

    QSize sizeHint() const override;

signals:
    // Emitted only for mouse and wheel input; setNormalizedValue stays silent.
    void normalizedValueChanged(double value);
    // Emitted after the press has applied its first value; a Control-click reset does not emit it.
    void beginEdit();
    void endEdit();

public slots:
    void setNormalizedValue(double value);
    void setDefaultNormalizedValue(double value) { m_defaultNormalizedValue = value; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ComputeDerived();
    double Radius() const;
    double AngleValue(const QPoint& pos) const;
    void Drag(const QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

    double m_inverseRange = 0.0;
    double m_valueOffset = 0.0;
    double m_deadZoneHalf = 0.0;
    double m_radius = 0.0;
    // Pixels per full sweep in the current linear drag: 200, or 200 × m_shiftFactor with Shift.
    double m_dragSensitivity = 200.0;
    double m_dragBaseValue = 0.0;
    QPoint m_lastPointer{-1, -1};
    QPoint m_pressPosition;
    // The button mask at the last rate change, compared in Drag to notice a button pressed or
    // released during the drag.
    int m_buttonsAtPress = 0;
    // Value change per pixel of linear travel, equal to 1 / m_dragSensitivity.
    double m_dragStep = 0.005;
    // The last accepted circular value, used as the reference for detecting a jump across the dead
    // zone.
    double m_lastAngleValue = 0.0;
    // The last value emitted, so repeated events with the same value emit nothing.
    double m_lastEmittedValue = 0.0;
    // Wheel change per notch, before the Shift factor.
    double m_wheelStep = 0.1;
    // Diameter in pixels of the drawn dot when there is no handle bitmap.
    int m_handleSize = 7;
    double m_shiftFactor = 2.0;
    QPixmap m_backGroundBitmap;
    QPixmap m_handleBitmap;
    double m_normalizedValue = 0.0;
    double m_defaultNormalizedValue = 0.0;
    QColor m_color{Qt::green};
    bool m_enableBacklight = false;
    // In radians, anticlockwise from the positive x axis.
    double m_startAngle = 3.9269908169872414;
    // Radians swept from value 0 to value 1; a negative value turns clockwise.
    double m_rangeAngle = -4.71238898038469;
    // The handle's distance in from the edge when there is no handle bitmap.
    int m_inset = 5;
    KnobMode m_knobMode = Linear;
};
