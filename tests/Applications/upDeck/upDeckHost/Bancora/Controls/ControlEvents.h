/*
 * Builds mouse and wheel events and delivers them at once through QApplication::sendEvent, so the
 * widget's handler has run when each helper returns. Press reports the pressed button as both the
 * changed and the held button. Release reports the released button, plus whatever stays held.
 */
#pragma once

// Mouse and wheel events with the buttons and keys a test names, sent as the
// window system would deliver them.

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace ControlEvents {

inline void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

inline void Press(QWidget* w, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton)
{
    Mouse(w, QEvent::MouseButtonPress, pos, button, button, modifiers);
}

inline void MoveHeld(QWidget* w, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A move names no changed button but reports the left button held, as a drag with the left
    // button down is reported.
    Mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton, modifiers);
}

inline void Release(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                    Qt::MouseButtons stillHeld = Qt::NoButton)
{
    Mouse(w, QEvent::MouseButtonRelease, pos, button, stillHeld);
}

inline void Wheel(QWidget* w, int angleDelta, Qt::KeyboardModifiers modifiers)
{
    const QPoint pos = w->rect().center();
    // Only a vertical angle delta with an empty pixel delta, sent at the widget's centre; 120 is
    // one wheel notch.
    QWheelEvent event(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

}  // namespace ControlEvents
