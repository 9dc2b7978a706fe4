#pragma once

#include <QPushButton>
#include <QTimer>

namespace Veltrix {

// A checkable button that becomes checked only after it has been held for the
// hold time: a short press, or a brush of the mouse, changes nothing. Once
// checked it ignores presses until it is unchecked from outside.
class mQPushButton : public QPushButton {
    Q_OBJECT

public:
    mQPushButton(QWidget* parent, int holdTimeMs);

    int HoldTime() const { return m_holdTimeMs; }

public slots:
    void DelayedCheck();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTimer* m_timer;
    int m_holdTimeMs;
};

}  // namespace Veltrix
