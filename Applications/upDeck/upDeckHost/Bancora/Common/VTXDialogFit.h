#pragma once

// Sizes of dialogs taken from their laid-out contents on this platform, in
// the language installed, so that no control is squashed and every dialog
// fits the smallest screen the court rooms use.

#include <QSize>

class QWidget;

namespace Veltrix {

// The smallest screen a dialog must fit on, title bar and frame included.
QSize SmallestScreen();
// The room a window's contents have on that screen, its title bar and frame taken off.
QSize WindowRoom();

// The height `widget`'s contents need at its least width, wrapped texts counted.
int NeededHeight(const QWidget* widget);

// Lays the group boxes of `page`'s top vertical layout side by side, two
// adjacent ones at a time and the narrowest pair first, until the page's
// contents are no taller than `height` or nothing more can be paired
// without a row wider than `width`. Returns whether anything was moved.
bool FoldGroupsToHeight(QWidget* page, int height, int width);

// Gives the window the size its layout asks for, never below what its
// contents need and, where they allow, within the room of WindowRoom();
// `fixed` fixes it at that size.
void FitToContents(QWidget* window, bool fixed);

}  // namespace Veltrix
