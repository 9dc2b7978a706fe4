#include "VTXVST2EditorTimer.h"

#include <QThread>
#include <QTimer>

#include "Engine/VTXAudioPlugIn.h"

namespace Veltrix {

CVTXVST2EditorTimer::CVTXVST2EditorTimer(IVTXAudioPlugIn& plugIn, int intervalMs)
    : m_plugIn(plugIn), m_interval(intervalMs)
{
}

CVTXVST2EditorTimer::~CVTXVST2EditorTimer() { Stop(); }

bool CVTXVST2EditorTimer::IsRunning() const { return m_timer != nullptr; }

bool CVTXVST2EditorTimer::Start()
{
    if (m_timer)
        return true;
    QTimer* timer = new QTimer();
    timer->setInterval(m_interval);
    QObject::connect(timer, &QTimer::timeout, [this] { m_plugIn.EditorIdle(); });
    timer->start();
    // A thread without an event loop cannot run timers.
    if (!timer->isActive()) {
        delete timer;
        return false;
    }
    m_timer = timer;
    return true;
}

bool CVTXVST2EditorTimer::Stop()
{
    if (!m_timer)
        return false;
    QTimer* timer = m_timer;
    m_timer = nullptr;
    if (timer->thread() == QThread::currentThread()) {
        delete timer;
    } else {
        // A timer is stopped and freed only on its own thread; no idle call
        // may reach the plug-in after this.
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
        timer->deleteLater();
    }
    return true;
}

bool CVTXVST2EditorTimer::SetInterval(int intervalMs)
{
    if (intervalMs == m_interval)
        return false;
    const bool wasRunning = Stop();
    m_interval = intervalMs;
    if (!wasRunning)
        return true;
    return Start();
}

}  // namespace Veltrix
