#include "VTXHoldButton.h"

#include <QMouseEvent>

namespace Veltrix {

mQPushButton::mQPushButton(QWidget* parent, int holdTimeMs)
    : QPushButton(parent), m_timer(new QTimer(this)), m_holdTimeMs(holdTimeMs)
{
    setCheckable(true);
    m_timer->setObjectName(QStringLiteral("holdTimer"));
    m_timer->setInterval(holdTimeMs);
    connect(m_timer, &QTimer::timeout, this, &mQPushButton::DelayedCheck);
}

void mQPushButton::mousePressEvent(QMouseEvent* event)
{
    // The ordinary press handling is never run: it would emit clicked on release.
    if (event->button() != Qt::LeftButton || isChecked()) {
        event->ignore();
        return;
    }
    if (!hitButton(event->pos())) {
        m_timer->stop();
        event->ignore();
        return;
    }
    // Drawn down at once (repaint does not wait), so the clerk sees the hold has begun.
    setDown(true);
    repaint();
    event->accept();
    m_timer->start();
}

void mQPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    setDown(false);
    m_timer->stop();
    event->ignore();
}

void mQPushButton::DelayedCheck()
{
    if (isDown())
        click();
    m_timer->stop();
}

}  // namespace Veltrix
