#pragma once

// What the session dialogs share: the "Created" cell of their tables, the
// look of the tables' header, and centring on the main window.

#include <QApplication>
#include <QDateTime>
#include <QTableWidgetItem>
#include <QWidget>

namespace Veltrix {

// Shown day first, ordered by the ISO time it keeps under role 257, so
// sorting the column is chronological.
class CreatedTableWidgetItem : public QTableWidgetItem {
public:
    static constexpr int kIsoRole = Qt::UserRole + 1;

    CreatedTableWidgetItem(const QDateTime& created, int type = Type)
        : QTableWidgetItem(created.toString("dd.MM.yyyy hh:mm"), type)
    {
        setData(kIsoRole, created.toString(Qt::ISODate));
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        return data(kIsoRole).toString() < other.data(kIsoRole).toString();
    }
};

// The look of the session tables' header.
inline constexpr char kSessionTableHeaderStyle[] =
    "QWidget{background-color: black;}"
    "QHeaderView::section {background-color: black; color: rgb(220,220,220); font-weight: regular;}";

// Moves the dialog's centre onto the active window's centre, when there is one.
inline void CentreOnActiveWindow(QWidget& dialog)
{
    if (QWidget* active = QApplication::activeWindow(); active && active != &dialog)
        dialog.move(dialog.pos() + active->geometry().center() - dialog.geometry().center());
}

}  // namespace Veltrix
