/*
 * A small Qt dialog in which a left-button drag inside a white inner square drives a
 * DeviceControl's mouse position. A press sets mouse mode at the pressed spot and posts button 0
 * down. Moves post pointer deltas scaled to device motion units, and a release posts all buttons
 * up and leaves mouse mode; window activation switches controller mode. The device's worker sends
 * positions back through PostPosition, which moves the redraw onto the GUI thread. Closing tells
 * the owner and drops the pointer, after which the handlers no longer call into it.
 */
#include "VTXPositioningWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <array>

#include "VTXPositionDevice.h"

namespace Veltrix {

namespace {

// About 200 x 200 dialog units.
constexpr int kWindowSize = 300;
// The device measures mouse motion in units of which 200 span the field.
constexpr double kMotionUnits = 200.0;

// Keeps a press near the edge within the -0.5 ... 0.5 field.
float Clamped(double v) { return static_cast<float>(std::max(-0.5, std::min(0.5, v))); }

}  // namespace

CVTXPositioningWindow* CVTXPositioningWindow::Open(DeviceControl* owner)
{
    // Null when the application is not a QApplication, or there is none.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto* window = new CVTXPositioningWindow(owner);
    window->show();
    return window;
}

CVTXPositioningWindow::CVTXPositioningWindow(DeviceControl* owner)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint),
      m_owner(owner)
{
    // Qt deletes the widget once a close is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Mouse XY Positioning");
    m_positionLabel = new QLabel("Position", this);
    m_xLabel = new QLabel("x:", this);
    m_yLabel = new QLabel("y:", this);
    m_xEdit = new QLineEdit(QString::number(m_reference.x(), 'g', 5), this);
    m_yEdit = new QLineEdit(QString::number(m_reference.y(), 'g', 5), this);
    // Each edit accepts at most four characters.
    m_xEdit->setMaxLength(4);
    m_yEdit->setMaxLength(4);
    m_setButton = new QPushButton("Set", this);
    QObject::connect(m_setButton, &QPushButton::clicked, this, [this] { SetReference(); });
    resize(kWindowSize, kWindowSize);
    PlaceControls();
}

QRectF CVTXPositioningWindow::Field() const
{
    const double w = width(), h = height();
    // At the default 300 x 300, s = min(280, 200) = 200 and the field is (20, 40, 200, 200); 100
    // px on the right stay free for the controls.
    const double s = std::min(h - 20, w - 100);
    return QRectF((w - 100) / 2 - s / 2 + 20, (h - 20) / 2 - s / 2, s, s);
}

QRectF CVTXPositioningWindow::InnerBox() const
{
    const QRectF f = Field();
    // The middle half of the field: (70, 90, 100, 100) at the default size.
    return QRectF(f.left() + f.width() / 4, f.top() + f.height() / 4, f.width() / 2, f.height() / 2);
}

QPointF CVTXPositioningWindow::ToBox(const QPointF& p) const
{
    const QRectF box = InnerBox();
    // Maps -0.5 ... 0.5 onto the inner box; at the default size, (0, 0) lands at (120, 140).
    return QPointF(box.left() + box.width() * (p.x() + 0.5), box.top() + box.height() * (p.y() + 0.5));
}

void CVTXPositioningWindow::PlaceControls()
{
    const int w = width();
    // Placed relative to the right edge, so the controls follow a resize.
    m_positionLabel->setGeometry(w - 75, 20, 60, 20);
    m_xLabel->setGeometry(w - 75, 40, 10, 20);
    m_yLabel->setGeometry(w - 75, 70, 10, 20);
    m_xEdit->setGeometry(w - 60, 40, 40, 20);
    m_yEdit->setGeometry(w - 60, 70, 40, 20);
    m_setButton->setGeometry(w - 60, 100, 40, 20);
}

void CVTXPositioningWindow::PostPosition(float x, float y)
{
    // Called from the device's worker thread; the queued call updates the window on its own
    // thread.
    QMetaObject::invokeMethod(
        this,
        [this, x, y] {
            m_position = QPointF(x, y);
            update();
        },
        Qt::QueuedConnection);
}

void CVTXPositioningWindow::SetReference()
{
    // Text that does not parse gives 0.
    m_reference = QPointF(m_xEdit->text().toFloat(), m_yEdit->text().toFloat());
    if (m_owner)
        m_owner->SetReferencePoint(static_cast<float>(m_reference.x()), static_cast<float>(m_reference.y()));
    update();
}

void CVTXPositioningWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(Field(), QColor(0x80, 0x80, 0x80));
    painter.fillRect(InnerBox(), Qt::white);
    // The colour value 0xFF0000 of the original drawing, read as blue-green-red.
    painter.setPen(QPen(QColor(0x00, 0x00, 0xFF), 1));
    const QPointF at = ToBox(m_position);
    const QPointF reference = ToBox(m_reference);
    // Draws a 10-px cross at the position, a line to the reference and a 3-px circle around the
    // reference.
    painter.drawLine(at - QPointF(5, 0), at + QPointF(5, 0));
    painter.drawLine(at - QPointF(0, 5), at + QPointF(0, 5));
    painter.drawLine(at, reference);
    painter.drawEllipse(reference, 3, 3);
}

void CVTXPositioningWindow::resizeEvent(QResizeEvent*)
{
    PlaceControls();
    update();
}

void CVTXPositioningWindow::mousePressEvent(QMouseEvent* event)
{
    const QRectF box = InnerBox();
    if (event->button() != Qt::LeftButton || !box.contains(event->localPos()) || !m_owner)
        return;
    m_grabbed = true;
    m_lastPointer = event->localPos();
    // A press at (95, 115) in the default box gives x = 25 / 100 - 0.5 = -0.25, and y likewise
    // -0.25.
    const float x = Clamped((event->localPos().x() - box.left()) / box.width() - 0.5);
    const float y = Clamped((event->localPos().y() - box.top()) / box.height() - 0.5);
    // The mode is set before the press is queued, and the worker applies control changes before
    // readings, so mouse mode is on when the press arrives.
    m_owner->SetPositionMode(1, true, x, y);
    std::array<bool, 8> buttons{};
    buttons[0] = true;
    m_owner->PostMouseState(0, 0, buttons);
}

void CVTXPositioningWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_grabbed || !m_owner)
        return;
    const QRectF box = InnerBox();
    // Uses deltas since the last event. 50 px across a 100-px box become 100 units, which the
    // tracker divides by 200 to move 0.5: half the field, the same distance as the pointer.
    const QPointF delta = event->localPos() - m_lastPointer;
    m_lastPointer = event->localPos();
    std::array<bool, 8> buttons{};
    buttons[0] = true;
    // Scaled so that the marker follows the pointer across the inner square.
    m_owner->PostMouseState(static_cast<float>(delta.x() / box.width() * kMotionUnits),
                            static_cast<float>(delta.y() / box.height() * kMotionUnits), buttons);
}

void CVTXPositioningWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_grabbed)
        return;
    m_grabbed = false;
    if (!m_owner)
        return;
    // All buttons up ends the tracker's hold; mouse mode is turned off after that.
    m_owner->PostMouseState(0, 0, std::array<bool, 8>{});
    m_owner->SetPositionMode(1, false, 0, 0);
}

void CVTXPositioningWindow::changeEvent(QEvent* event)
{
    // Controller mode follows whether this window is active.
    if (event->type() == QEvent::ActivationChange && m_owner)
        m_owner->SetPositionMode(2, isActiveWindow(), 0, 0);
    QWidget::changeEvent(event);
}

void CVTXPositioningWindow::closeEvent(QCloseEvent* event)
{
    if (m_owner)
        m_owner->WindowClosed();
    // With the owner cleared, the remaining handlers do nothing.
    m_owner = nullptr;
    event->accept();
}

}  // namespace Veltrix
