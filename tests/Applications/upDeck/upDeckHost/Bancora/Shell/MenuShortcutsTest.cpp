// Every shortcut a menu of the main window shows does what its entry does,
// on the window with a session open, wherever the clerk left the focus. Under
// X11 text fields claim Ctrl+letters of their own (Ctrl+E: to the line's end),
// so the test runs there, under Xvfb.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "ShellTestSupport.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

// The entries of `menu` and its submenus that show a shortcut.
void CollectShortcuts(QMenu* menu, QList<QAction*>& out)
{
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        if (action->menu())
            CollectShortcuts(action->menu(), out);
        else if (!action->shortcut().isEmpty())
            out << action;
    }
}

// Presses `keys` as the keyboard does: to the widget that has the focus.
void Press(QWidget& window, const QKeySequence& keys)
{
    const int combined = keys[0];
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
}

}  // namespace

TEST(MenuShortcuts, EveryShortcutAMenuShowsWorksWithASessionOpen)
{
    if (RerunUnderX("MenuShortcuts.EveryShortcutAMenuShowsWorksWithASessionOpen"))
        return;
    CWindowFixture f;
    f.Setup();
    CVTXBancoraMainWnd& w = f.window;
    w.SetSessionOpened(true);
    w.show();
    // Without a window manager (Xvfb) the window is made active by hand.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);

    QList<QAction*> shortcuts;
    for (QAction* entry : w.menuBar()->actions())
        if (entry->menu() && entry->isVisible())
            CollectShortcuts(entry->menu(), shortcuts);
    ASSERT_GE(shortcuts.size(), 10);
    // What the entries do is tested elsewhere; here only that the key reaches them.
    for (QAction* action : shortcuts)
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);

    // The focus where the window puts it, then on every control the clerk can click into.
    QList<QWidget*> places = {nullptr};
    for (QWidget* widget : w.findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus))
            places << widget;
    QStringList faults;
    for (QWidget* place : places) {
        if (place)
            place->setFocus(Qt::MouseFocusReason);
        const QString where =
            place ? (place->objectName().isEmpty() ? QString::fromLatin1(place->metaObject()->className())
                                                   : place->objectName())
                  : QStringLiteral("the window's own focus");
        for (QAction* action : shortcuts) {
            if (!action->isEnabled())
                continue;
            QSignalSpy triggered(action, &QAction::triggered);
            Press(w, action->shortcut());
            if (triggered.count() != 1)
                faults << QStringLiteral("%1 (%2) with the focus on %3: triggered %4 times")
                              .arg(action->text(), action->shortcut().toString(), where)
                              .arg(triggered.count());
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
    w.SetSessionOpened(false);
}
