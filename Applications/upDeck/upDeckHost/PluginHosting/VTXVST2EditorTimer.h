#pragma once

// Drives the idle calls of an open VST2 editor: a timer on the thread that
// starts it (the GUI thread, where the editor lives) calls the plug-in's
// EditorIdle at every interval.

#include <memory>

class QTimer;

namespace Veltrix {

class IVTXAudioPlugIn;

class CVTXVST2EditorTimer {
public:
    static constexpr int kDefaultIntervalMs = 100;

    explicit CVTXVST2EditorTimer(IVTXAudioPlugIn& plugIn, int intervalMs = kDefaultIntervalMs);
    ~CVTXVST2EditorTimer();
    CVTXVST2EditorTimer(const CVTXVST2EditorTimer&) = delete;
    CVTXVST2EditorTimer& operator=(const CVTXVST2EditorTimer&) = delete;

    // True when the timer runs afterwards (also when it already ran); false
    // when the calling thread cannot run timers.
    bool Start();
    // False when it was not running.
    bool Stop();
    // False when the interval is the same. A running timer starts again with
    // the new interval and reports as Start does; a stopped one reports true.
    bool SetInterval(int intervalMs);

    bool IsRunning() const;
    int Interval() const { return m_interval; }

private:
    IVTXAudioPlugIn& m_plugIn;
    int m_interval;
    // Made by Start on the calling thread, so that its events arrive there.
    QTimer* m_timer = nullptr;
};

}  // namespace Veltrix
