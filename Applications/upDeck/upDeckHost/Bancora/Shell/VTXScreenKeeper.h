#pragma once

// Keeps the program's windows and dialogs whole on their screen. A window
// that shows, or grows, past the edge of its screen's available area is moved
// back inside, never shrunk; a window that fits stays where it is, so on a
// screen large enough nothing moves. The window system's own resizes (a
// window manager's, the clerk's dragging) are its business and left alone.

#include <QObject>
#include <QPoint>

class QRect;
class QWidget;

namespace Veltrix {

class CVTXScreenKeeper : public QObject {
    Q_OBJECT
public:
    explicit CVTXScreenKeeper(QObject* parent = nullptr);

    // One keeper for the whole application; a second call does nothing.
    static void Install();

    // The shift that brings `frame` inside `area`; its left and top edges win
    // when it is the larger.
    static QPoint Shift(const QRect& frame, const QRect& area);

    // The available area of the screen `window` belongs to: the screen that
    // holds its frame's centre, else the one it overlaps most, else its own.
    static QRect AvailableArea(const QWidget& window);

    // Moves `window` inside that area when its frame leaves it; true when moved.
    static bool Keep(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace Veltrix
