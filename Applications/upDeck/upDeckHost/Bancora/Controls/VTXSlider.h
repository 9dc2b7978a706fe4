/*
 * A Qt fader widget that keeps its whole state in plain members. Each member is published as a Qt
 * property, so a form or style sheet can set bitmaps, colours, orientation, the dB range and
 * tooltip behaviour by name. Pointer, wheel and key input arrive through the overridden event
 * handlers, and private helpers such as ValueFromPointer, EmitWhenChanged and SetToDefault sit
 * between those handlers and the normalizedValueChanged signal. The meter side is fed through the
 * setLevelMeterValue slot and paced by two timers held as members. Handle and caption geometry are
 * kept in members that resizing and painting work from.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <tuple>

// Only a pointer to a label is held (m_valueLabel), so a forward declaration is enough here.
class QLabel;

// The own fader: a normalised value 0..1 moved by drag, click, double-click
// and wheel, with a level meter (decay and peak hold) behind the handle.
class CVTXSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap backGroundMultiBitmap READ backGroundMultiBitmap WRITE setBackGroundMultiBitmap)
    Q_PROPERTY(QPixmap handleBitmap READ handleBitmap WRITE setHandleBitmap)
    Q_PROPERTY(double normalizedValue READ normalizedValue WRITE setNormalizedValue)
    Q_PROPERTY(double defaultNormalizedValue READ defaultNormalizedValue WRITE setDefaultNormalizedValue)
    Q_PROPERTY(double levelMeterValue READ levelMeterValue WRITE setLevelMeterValue)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor offColor READ offColor WRITE setOffColor)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(bool freeClick READ freeClick WRITE setFreeClick)
    Q_PROPERTY(bool enableValueTooltip READ enableValueTooltip WRITE setEnableValueTooltip)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString valueTooltipText READ valueTooltipText WRITE setValueTooltipText)
    Q_PROPERTY(int maxValueTooltipChars READ maxValueTooltipChars WRITE setMaxValueTooltipChars)
    Q_PROPERTY(double maxdB READ maxdB WRITE setMaxdB)
    Q_PROPERTY(double mindB READ mindB WRITE setMindB)
    Q_PROPERTY(bool enableMetering READ enableMetering WRITE setEnableMetering)
    Q_PROPERTY(bool disableValueChange READ disableValueChange WRITE setDisableValueChange)
    Q_PROPERTY(double zoomIncrement READ zoomIncrement WRITE setZoomIncrement)

public:
    explicit CVTXSlider(QWidget* parent = nullptr);
    ~CVTXSlider() override;

    // Virtual, like setNormalizedValue, so a subclass can take over how the background picture and
    // the value are applied.
    virtual void setBackGroundMultiBitmap(const QPixmap& pixmap);
    virtual QPixmap backGroundMultiBitmap() const { return m_backGroundMultiBitmap; }

    QPixmap handleBitmap() const { return m_handleBitmap; }
    void setHandleBitmap(const QPixmap& pixmap);
    double normalizedValue() const { return m_normalizedValue; }
    double defaultNormalizedValue() const { return m_defaultNormalizedValue; }
    double levelMeterValue() const { return m_levelMeterValue; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor offColor() const { return m_offColor; }
    void setOffColor(const QColor& color);
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    bool freeClick() const { return m_freeClick; }
    // Stores the flag only, with no repaint or signal; the setting shows from the next press on.
    void setFreeClick(bool on) { m_freeClick = on; }
    bool enableValueTooltip() const { return m_enableValueTooltip; }
    void setEnableValueTooltip(bool on);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QString valueTooltipText() const { return m_valueTooltipText; }
    void setValueTooltipText(const QString& text);
    int maxValueTooltipChars() const { return m_maxValueTooltipChars; }
    // Stores the count only; nothing is redrawn or cut at the moment of the call.
    void setMaxValueTooltipChars(int chars) { m_maxValueTooltipChars = chars; }
    double maxdB() const { return m_maxdB; }
    void setMaxdB(double dB);
    double mindB() const { return m_mindB; }
    void setMindB(double dB);
    bool enableMetering() const { return m_enableMetering; }
    bool disableValueChange() const { return m_disableValueChange; }
    double zoomIncrement() const { return m_zoomIncrement; }
    // Like the other inline setters it stores the value as given, so a zero or negative increment
    // is kept.
    void setZoomIncrement(double increment) { m_zoomIncrement = increment; }

    bool isMouseDown() const { return m_mouseDown; }
    // The peak-hold level the meter shows.
    double peak() const { return m_peak; }
    // Returns a copy of the stored rectangle; changing the copy does not move the handle,
    // setHandleRect does.
    QRect handleRect() const { return m_handleRect; }
    // A drawn handle of another size than the default 10 x 10.
    void setHandleRect(const QRect& rect);
    // Where the caption is drawn, as seen on the screen; empty without a caption.
    QRect captionRect() const;
    // The caption's font: the widget's, smaller where the handle leaves too little room.
    QFont captionFont() const;

    QSize sizeHint() const override;

    // Draws a dotted line through the centre, where an owner's default value lies.
    bool centreLine = false;

signals:
    void normalizedValueChanged(double value);
    void mouseDown(bool down);
    void zoomLevelChanged(int level);

public slots:
    virtual void setNormalizedValue(double value);
    void setLevelMeterValue(double level);
    // Only stores the value; the current value stays where it is and no signal is emitted.
    void setDefaultNormalizedValue(double value) { m_defaultNormalizedValue = value; }
    void decrease();
    void setEnableMetering(bool on);
    // Only stores the flag, with no repaint or signal.
    void setDisableValueChange(bool on) { m_disableValueChange = on; }
    void erasePeak();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceHandle();
    QRect PlaceCaption(QFont& font, QRect* drawIn) const;
    void ValueFromPointer(const QPoint& pos);
    void EmitWhenChanged();
    void SetToDefault();
    void PlaceValueLabel();
    int ZoomLevel(Qt::KeyboardModifiers modifiers) const;
    void ComputeDecayStep();
    // Everything of the meter that shows: the rows where level and peak
    // split the picture, and whether the level is empty or full.
    std::tuple<int, int, int, bool, bool> MeterPicture() const;

    double m_lastEmittedValue = 0.0;
    double m_peak = 0.0;
    // The handle starts as 10 x 10 at the origin, and m_handleWidth and m_handleHeight start at
    // the same 10, so the default handle agrees in both places.
    QRect m_handleRect{0, 0, 10, 10};
    int m_handleWidth = 10;
    int m_handleHeight = 10;
    double m_wheelStep = 0.1;
    QLabel* m_valueLabel = nullptr;
    // Both timers are members, not objects created with new, so they stop and are destroyed with
    // the widget and need no deleting.
    QTimer m_decayTimer;
    QTimer m_peakTimer;
    double m_decayStep = 0.0;
    bool m_peakRaised = false;
    double m_zoomIncrement = 1.0;
    QPixmap m_backGroundMultiBitmap;
    QPixmap m_handleBitmap;
    double m_levelMeterValue = 0.0;
    double m_normalizedValue = 0.0;
    double m_defaultNormalizedValue = 0.0;
    // Default colours: full green for the lit part and a dark green, (0, 70, 0), for the unlit
    // part.
    QColor m_color{Qt::green};
    QColor m_offColor{0, 70, 0};
    bool m_freeClick = true;
    QString m_text;
    Qt::Orientation m_orientation = Qt::Horizontal;
    bool m_mouseDown = false;
    bool m_enableValueTooltip = false;
    QString m_valueTooltipText;
    int m_maxValueTooltipChars = 0;
    // The default meter range runs from -60 dB to +18 dB, a span of 78 dB.
    double m_maxdB = 18.0;
    double m_mindB = -60.0;
    bool m_enableMetering = false;
    bool m_disableValueChange = false;
};
