/*
 * Declares the button's properties, the normalizedValueChanged signal and the slots through which
 * other controls can drive the button. The getters return the members directly. setOverlayBitmap,
 * setDefaultNormalizedValue and setDisableValueChange only store their argument and do not
 * repaint, so their effect shows at the next paint or press.
 */
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

// Bitmap button carrying a normalised value: 0/1 as a switch (checkable), 1
// while held as a momentary button, with an overlay that can be lit apart.
class CVTXButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QPixmap backGroundBitmap READ backGroundBitmap WRITE setBackGroundBitmap)
    Q_PROPERTY(QPixmap overlayBitmap READ overlayBitmap WRITE setOverlayBitmap)
    Q_PROPERTY(double normalizedValue READ normalizedValue WRITE setNormalizedValue)
    Q_PROPERTY(double defaultNormalizedValue READ defaultNormalizedValue WRITE setDefaultNormalizedValue)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool triState READ triState WRITE setTriState)
    Q_PROPERTY(bool autoOverlayActivation READ autoOverlayActivation WRITE setAutoOverlayActivation)
    Q_PROPERTY(bool disableValueChange READ disableValueChange WRITE setDisableValueChange)

public:
    explicit CVTXButton(QWidget* parent = nullptr);

    QPixmap backGroundBitmap() const { return m_backGroundBitmap; }
    void setBackGroundBitmap(const QPixmap& pixmap);
    QPixmap overlayBitmap() const { return m_overlayBitmap; }
    // Stored without a repaint or resize; the overlay is drawn at 0,0 using half of its own
    // height, so it should match the background frame size.
    void setOverlayBitmap(const QPixmap& pixmap) { m_overlayBitmap = pixmap; }
    double normalizedValue() const { return m_normalizedValue; }
    double defaultNormalizedValue() const { return m_defaultNormalizedValue; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool triState() const { return m_triState; }
    void setTriState(bool on);
    bool autoOverlayActivation() const { return m_autoOverlayActivation; }
    void setAutoOverlayActivation(bool on);
    bool disableValueChange() const { return m_disableValueChange; }

    bool isActive() const { return m_active; }
    // Sets the checked state and then updates the normalised value to match, for code that changes
    // the state without a click.
    void setCheckedValue(bool checked);

    QSize sizeHint() const override;

signals:
    void normalizedValueChanged(double value);

public slots:
    // A public slot, so it can also be connected to other signals; it returns at once on a button
    // that is not checkable.
    void checkValue();
    void setNormalizedValue(double value);
    void setDefaultNormalizedValue(double value) { m_defaultNormalizedValue = value; }
    void setActive(bool active);
    // While this is on, a left press reports 0 and the press is not passed on.
    void setDisableValueChange(bool on) { m_disableValueChange = on; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Selects the lower overlay frame. A press toggles it when autoOverlayActivation is on, and
    // setActive sets it directly.
    bool m_active = false;
    QPixmap m_backGroundBitmap;
    QPixmap m_overlayBitmap;
    // 0 or 1 on a checkable button. On a momentary button it is 1 while held and 0 when released,
    // unless setNormalizedValue gave it a fraction.
    double m_normalizedValue = 0.0;
    double m_defaultNormalizedValue = 0.0;
    QColor m_color{Qt::green};
    bool m_triState = false;
    bool m_autoOverlayActivation = false;
    bool m_disableValueChange = false;
};
