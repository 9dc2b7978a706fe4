/*
 * Sizes dialogs to their laid-out contents and makes them fit one fixed screen size. NeededHeight
 * measures a widget at its least width. FoldGroupsToHeight shortens a page by merging adjacent
 * group boxes of its vertical layout into horizontal rows tagged "groupRow", one pair per pass,
 * and calls Refresh after each merge so that the next measurement sees the new layout.
 * FitToContents then gives a window its hinted size, capped by WindowRoom but never below what its
 * contents need.
 */
#include "VTXDialogFit.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace Veltrix {

QSize SmallestScreen() { return QSize(1366, 768); }

// With the 1366x768 screen this leaves 1350x720 for the contents.
QSize WindowRoom()
{
    // A title bar and the frame of a common window manager.
    return SmallestScreen() - QSize(16, 48);
}

int NeededHeight(const QWidget* widget)
{
    // heightForWidth answers -1 when the widget has no height-for-width layout, so the max then
    // falls back to the minimum height.
    const QSize least = widget->minimumSizeHint();
    return std::max(least.height(), widget->heightForWidth(least.width()));
}

namespace {

// A shown group box, or a row of them made by an earlier fold.
bool Foldable(QLayoutItem* item)
{
    // An empty item, such as a hidden widget, is never folded.
    if (item->isEmpty())
        return false;
    if (auto* box = qobject_cast<QGroupBox*>(item->widget()))
        return !box->isHidden();
    // Only rows tagged by FoldGroupsToHeight count, so other horizontal layouts stay as they are.
    auto* row = qobject_cast<QHBoxLayout*>(item->layout());
    return row && row->property("groupRow").toBool();
}

void Refresh(QWidget* page)
{
    // Each layout from the page up to its window is invalidated and activated, so NeededHeight
    // reads sizes that already include the last fold.
    for (QWidget* w = page; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->layout()) {
            w->layout()->invalidate();
            w->layout()->activate();
        }
        w->updateGeometry();
    }
}

}  // namespace

bool FoldGroupsToHeight(QWidget* page, int height, int width)
{
    // Returns false without folding when the page is null or its top layout is not vertical.
    auto* column = page ? qobject_cast<QVBoxLayout*>(page->layout()) : nullptr;
    if (!column)
        return false;
    bool folded = false;
    // Each pass merges one pair, so the item count drops by one per pass and the loop ends.
    while (NeededHeight(page) > height) {
        // The two neighbouring shown items (hidden ones between them aside) that make the narrowest row.
        int first = -1, second = -1, narrowest = INT_MAX;
        int previous = -1;
        for (int i = 0; i < column->count(); ++i) {
            QLayoutItem* item = column->itemAt(i);
            // Empty items are passed over without breaking adjacency, but any other unfoldable
            // item does break it.
            if (item->isEmpty())
                continue;
            if (!Foldable(item)) {
                previous = -1;
                continue;
            }
            if (previous >= 0) {
                // With boxes of least width 300 and 250 and a spacing of 6, the row is 556 and is
                // only chosen when `width` is at least 556.
                const int row = column->itemAt(previous)->minimumSize().width() + column->spacing() +
                                item->minimumSize().width();
                if (row < narrowest && row <= width) {
                    narrowest = row;
                    first = previous;
                    second = i;
                }
            }
            previous = i;
        }
        // When no pair fits within `width`, folding stops even though the page may still be too
        // tall.
        if (first < 0)
            break;
        // The later index is taken first, so `first` still points at the left item.
        QLayoutItem* right = column->takeAt(second);
        QLayoutItem* left = column->takeAt(first);
        // A row taken out is the layout itself.
        QHBoxLayout* row = qobject_cast<QHBoxLayout*>(left->layout());
        // The new row is tagged so that Foldable accepts it in later passes.
        if (!row) {
            row = new QHBoxLayout;
            row->setProperty("groupRow", true);
            row->addItem(left);
        }
        // A right-hand row gives up its items to the left row, and its emptied layout is deleted.
        if (auto* other = qobject_cast<QHBoxLayout*>(right->layout())) {
            while (QLayoutItem* inner = other->takeAt(0))
                row->addItem(inner);
            delete other;
        } else {
            row->addItem(right);
        }
        // Inserting at `first` keeps the row where the left item was.
        column->insertLayout(first, row);
        Refresh(page);
        folded = true;
    }
    return folded;
}

void FitToContents(QWidget* window, bool fixed)
{
    // Activating the layout first makes the size hints current.
    if (QLayout* layout = window->layout())
        layout->activate();
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    // The hint is capped by WindowRoom, but `least` wins over the cap, so contents are never
    // squashed.
    const QSize size = window->sizeHint().boundedTo(WindowRoom()).expandedTo(least);
    if (fixed) {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->setFixedSize(size);
    } else {
        window->resize(size);
    }
}

}  // namespace Veltrix
