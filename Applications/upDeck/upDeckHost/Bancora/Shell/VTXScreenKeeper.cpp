/*
 * Installs one application-wide event filter that reacts to the Show and Resize events the program
 * itself causes for visible top-level windows, dialogs and tools that are not minimized, maximized
 * or full screen. For such a window, Keep finds the screen through AvailableArea, computes a shift
 * per axis with Shift and moves the window by that shift. A Show gets an immediate Keep plus a
 * queued one; a Resize gets only the queued one, which first checks again that the window still
 * exists and still qualifies.
 */
#include "VTXScreenKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace Veltrix {

namespace {

// Windows a clerk reads and answers; menus, tool tips and the splash place
// themselves.
bool IsKept(const QWidget& widget)
{
    if (!widget.isWindow() || !widget.isVisible())
        return false;
    switch (widget.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        break;
    default:
        return false;
    }
    // Maximized and full-screen windows are placed by the window system.
    return !(widget.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

}  // namespace

CVTXScreenKeeper::CVTXScreenKeeper(QObject* parent) : QObject(parent) {}

void CVTXScreenKeeper::Install()
{
    // A keeper already among qApp's direct children means it is installed.
    if (!qApp || qApp->findChild<CVTXScreenKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // qApp owns the keeper as its parent.
    qApp->installEventFilter(new CVTXScreenKeeper(qApp));
}

QPoint CVTXScreenKeeper::Shift(const QRect& frame, const QRect& area)
{
    // Right and bottom are inclusive. With area 0..1023 and frame 100..1100, the end is 77 past,
    // so the shift is -77. With frame 0..1199 the shift would be -176, which puts the start below
    // 0, so it becomes 0 and the left edge stays.
    const auto along = [](int start, int end, int areaStart, int areaEnd) {
        int shift = 0;
        if (end > areaEnd)
            shift = areaEnd - end;
        if (start + shift < areaStart)
            shift = areaStart - start;
        return shift;
    };
    return QPoint(along(frame.left(), frame.right(), area.left(), area.right()),
                  along(frame.top(), frame.bottom(), area.top(), area.bottom()));
}

QRect CVTXScreenKeeper::AvailableArea(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    // Null when the centre lies on no screen.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) {
        int most = 0;
        // Picks the largest overlap; a tie keeps the earlier screen, and overlapping no screen
        // leaves it null.
        for (QScreen* candidate : QGuiApplication::screens()) {
            const QRect common = candidate->availableGeometry().intersected(frame);
            if (common.width() * common.height() > most) {
                most = common.width() * common.height();
                screen = candidate;
            }
        }
    }
    if (!screen)
        screen = window.screen();
    // An empty rectangle makes Keep leave the window alone.
    return screen ? screen->availableGeometry() : QRect();
}

bool CVTXScreenKeeper::Keep(QWidget& window)
{
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return false;
    const QPoint shift = Shift(window.frameGeometry(), area);
    if (shift.isNull())
        return false;
    // A window's position is its frame's.
    window.move(window.pos() + shift);
    return true;
}

bool CVTXScreenKeeper::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only non-spontaneous events, which Qt sends for the program's own show() and resize() calls.
    if ((type == QEvent::Show || type == QEvent::Resize) && !event->spontaneous() && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (IsKept(*widget)) {
            // Before the window is mapped, so that it appears in its place.
            if (type == QEvent::Show)
                Keep(*widget);
            // Once a resize has run its course (the layouts' included) and a
            // shown window's frame is known.
            QPointer<QWidget> later(widget);
            QMetaObject::invokeMethod(
                this,
                [later] {
                    // The window may have been deleted, hidden or maximized in the meantime.
                    if (later && IsKept(*later))
                        Keep(*later);
                },
                Qt::QueuedConnection);
        }
    }
    // The event is never swallowed.
    return QObject::eventFilter(watched, event);
}

}  // namespace Veltrix
