#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

class DeviceControl;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Veltrix {

// "Mouse XY Positioning": a field whose inner square shows the position and the
// reference point. Pressing in the inner square takes the position there and
// dragging moves it (the pointer stands in for the system mouse); "Set" takes
// the reference point from the two boxes. Lives on the GUI thread.
class CVTXPositioningWindow : public QWidget {
public:
    // Shown at once; null without a GUI application.
    static CVTXPositioningWindow* Open(DeviceControl* owner);

    // From any thread: shows the position (-0.5 ... 0.5) at the next repaint.
    void PostPosition(float x, float y);
    // The device is going: no more calls to it.
    void Detach() { m_owner = nullptr; }

    QRectF Field() const;
    QRectF InnerBox() const;
    QPointF DisplayedPosition() const { return m_position; }
    QPointF DisplayedReference() const { return m_reference; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit CVTXPositioningWindow(DeviceControl* owner);
    void PlaceControls();
    void SetReference();
    QPointF ToBox(const QPointF& position) const;

    DeviceControl* m_owner;
    QLabel* m_positionLabel;
    QLabel* m_xLabel;
    QLabel* m_yLabel;
    QLineEdit* m_xEdit;
    QLineEdit* m_yEdit;
    QPushButton* m_setButton;
    QPointF m_position;
    QPointF m_reference;
    bool m_grabbed = false;
    QPointF m_lastPointer;
};

}  // namespace Veltrix
