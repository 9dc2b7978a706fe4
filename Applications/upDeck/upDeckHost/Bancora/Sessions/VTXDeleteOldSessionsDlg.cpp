/*
 * Shows the scanned sessions in a six-column table, lets the clerk tick sessions for deletion and
 * reports how much recording time the ticks would free. SetDiskSpaceInfo must come before
 * FillTable. FillTable fills the rows, sorts them by creation time and, when the disk is short,
 * pre-ticks the oldest readable sessions. Each click on a tick box, and the end of FillTable,
 * recounts the ticked megabytes into the summary label. accept asks for confirmation before
 * closing, and GetSelectedSessions then yields the ticked names.
 */
#include "VTXDeleteOldSessionsDlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>

#include "VTXSessionDialogHelpers.h"
#include "VTXMessageBox.h"
#include "ui_CVTXDeleteOldSessionsDlg.h"

namespace Veltrix {

namespace {

// kColumns closes the enum, so it gives the column count, 6.
enum Column { kName, kAuthor, kCreated, kSize, kExportResult, kDeleteIt, kColumns };
// Sizes are kept in whole mebibytes, bytes divided by 2^20.
constexpr qint64 kMegabyte = 1048576;

QString Tr(const char* text) { return QCoreApplication::translate("CVTXDeleteOldSessionsDlg", text); }
QString Utf8(const std::string& text) { return QString::fromUtf8(text.c_str(), int(text.size())); }

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // With no flags the cell is neither selectable, editable nor enabled, so only a Delete it tick
    // box reacts to the user.
    item->setFlags(Qt::NoItemFlags);
    return item;
}

}  // namespace

CVTXDeleteOldSessionsDlg::CVTXDeleteOldSessionsDlg(QWidget* parent, const char*, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(new Ui::CVTXDeleteOldSessionsDlg)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QTableWidget& table = *m_ui->tableWidget;
    table.setColumnCount(kColumns);
    const QStringList headers = {Tr("Session name"), Tr("Author"), Tr("Created"),
                                 Tr("Size"),         Tr("Export Result"), Tr("Delete it")};
    table.setHorizontalHeaderLabels(headers);
    table.horizontalHeader()->setMinimumHeight(20);
    table.horizontalHeader()->setStyleSheet(kSessionTableHeaderStyle);
    table.verticalHeader()->hide();
    const QFontMetrics metrics(font());
    for (int c = 0; c < kColumns; ++c) {
        // Each column starts 1.3 times as wide as its header text, and Author 1.8 times that
        // again; a 60-pixel header gives 78, and an Author header of 60 gives 140.
        const double width = metrics.horizontalAdvance(headers[c]) * 1.3;
        table.setColumnWidth(c, int(c == kAuthor ? width * 1.8 : width));
    }
    connect(&table, &QTableWidget::itemClicked, this, &CVTXDeleteOldSessionsDlg::tableItemClicked);
}

CVTXDeleteOldSessionsDlg::~CVTXDeleteOldSessionsDlg() = default;

void CVTXDeleteOldSessionsDlg::SetDiskSpaceInfo(const DiskSpaceSummary& summary) { m_summary = summary; }

void CVTXDeleteOldSessionsDlg::FillTable(const std::vector<ScannedSessionInfo>& sessions)
{
    QTableWidget& table = *m_ui->tableWidget;
    // clearContents alone keeps the rows; setting the row count to 0 removes them, so every fill
    // starts empty.
    table.clearContents();
    table.setRowCount(0);
    // Sorting stays off while rows are added; with it on, a row could move as its cells are set,
    // and the next setItem at the same index would land in another row.
    table.setSortingEnabled(false);
    for (const auto& s : sessions) {
        const int row = table.rowCount();
        table.insertRow(row);
        table.setRowHeight(row, 20);
        table.setItem(row, kName, Cell(Utf8(s.Name)));
        table.setItem(row, kAuthor, Cell(Utf8(s.Author)));
        auto* created = new CreatedTableWidgetItem(s.Created);
        created->setFlags(Qt::NoItemFlags);
        table.setItem(row, kCreated, created);
        auto* size = Cell(QString());
        // The size is stored as a number under the display role, so the column sorts by size and
        // TickedMegabytes can read it back with toLongLong. The integer division drops the rest:
        // 3,000,000 bytes show as 2.
        size->setData(Qt::DisplayRole, s.SizeOrKind / kMegabyte);
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table.setItem(row, kSize, size);
        table.setItem(row, kExportResult, Cell(Utf8(s.ExportResult)));
        auto* deleteIt = Cell(QString());
        // A session that could not be read is not offered for deleting.
        if (!s.Name.empty() && !s.Path.empty() && s.Problem == kSessionFileRead) {
            deleteIt->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            deleteIt->setCheckState(Qt::Unchecked);
        }
        table.setItem(row, kDeleteIt, deleteIt);
    }
    table.resizeColumnToContents(kName);
    // The measured header widths may fall short of a clerk's name, a date or a size.
    for (int c = 0; c < kColumns; ++c) {
        const int measured = table.columnWidth(c);
        // Every column other than Name is widened to its contents but never narrowed below the
        // width it got from its header.
        table.resizeColumnToContents(c);
        if (c != kName && table.columnWidth(c) < measured)
            table.setColumnWidth(c, measured);
    }
    table.resizeRowsToContents();
    table.setSortingEnabled(true);
    // After this sort the rows run oldest first, which the pre-ticking loop below relies on.
    table.sortByColumn(kCreated, Qt::AscendingOrder);
    adjustSize();

    // Nothing is ticked for a drive whose free space is unknown.
    const qint64 need = m_summary.freeSeconds < 0 ? 0 : m_summary.targetSeconds - m_summary.freeSeconds;
    if (need > 0 && m_summary.warningOn) {
        // With 3600 s short at 100000 bytes per second, the limit is 343 MB. Rows of 200 and 150
        // MB are both ticked (sum 200, then 350) before the loop stops, so the last tick can go
        // past the limit.
        const qint64 limit = m_summary.bytesPerSecond * need / kMegabyte;
        qint64 sum = 0;
        for (int row = 0; row < table.rowCount() && sum <= limit; ++row) {
            QTableWidgetItem* deleteIt = table.item(row, kDeleteIt);
            // Rows without a tick box, the sessions that were not read, are skipped and add
            // nothing to the sum.
            if (!(deleteIt->flags() & Qt::ItemIsUserCheckable))
                continue;
            deleteIt->setCheckState(Qt::Checked);
            sum += table.item(row, kSize)->data(Qt::DisplayRole).toLongLong();
        }
    }
    // The label shows the total for the pre-ticked rows at once.
    updateValuesFromSelectedSessions();
}

QStringList CVTXDeleteOldSessionsDlg::GetSelectedSessions() const
{
    QStringList names;
    const QTableWidget& table = *m_ui->tableWidget;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* deleteIt = table.item(row, kDeleteIt);
        // A row is returned only if it has a tick box, is ticked and has a non-empty name; it is
        // returned by its displayed name.
        if ((deleteIt->flags() & Qt::ItemIsUserCheckable) && deleteIt->checkState() == Qt::Checked &&
            !table.item(row, kName)->text().isEmpty())
            names << table.item(row, kName)->text();
    }
    return names;
}

qint64 CVTXDeleteOldSessionsDlg::TickedMegabytes() const
{
    qint64 sum = 0;
    const QTableWidget& table = *m_ui->tableWidget;
    for (int row = 0; row < table.rowCount(); ++row)
        if (table.item(row, kDeleteIt)->checkState() == Qt::Checked)
            sum += table.item(row, kSize)->data(Qt::DisplayRole).toLongLong();
    return sum;
}

void CVTXDeleteOldSessionsDlg::updateValuesFromSelectedSessions()
{
    const qint64 megabytes = TickedMegabytes();
    // Without a known rate the time cannot be told; nothing is divided by it.
    const qint64 seconds = m_summary.bytesPerSecond > 0 ? megabytes * kMegabyte / m_summary.bytesPerSecond : 0;
    m_ui->label_MB_Time->setText(QString::number(megabytes) + " MB (" +
                                 Tr("appr. %1 h %2 min of recordings).")
                                     .arg(seconds / 3600)
                                     .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0')));
}

void CVTXDeleteOldSessionsDlg::tableItemClicked(QTableWidgetItem* item)
{
    // Clicks on name, size or other plain cells leave the total alone.
    if (item && (item->flags() & Qt::ItemIsUserCheckable))
        updateValuesFromSelectedSessions();
}

void CVTXDeleteOldSessionsDlg::accept()
{
    // An empty choice still gets a question, so closing without deleting anything is confirmed
    // too.
    const QString text = GetSelectedSessions().isEmpty()
                             ? Tr("No session selected to be deleted. Would you like to continue?")
                             : Tr("Do you really want to delete selected sessions?");
    // Answering No keeps the dialog open with the ticks as they were.
    if (ShowModalBox(QApplication::activeWindow(), QMessageBox::Question, windowTitle(), text,
                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        QDialog::accept();
}

void CVTXDeleteOldSessionsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QMargins margins = layout()->contentsMargins();
    // The width is the sum of the column widths plus the layout's side margins and 20 pixels.
    int width = margins.left() + margins.right() + 20;
    for (int c = 0; c < kColumns; ++c)
        width += m_ui->tableWidget->columnWidth(c);
    // adjustSize sets the height; the width is then replaced while the top-left corner stays where
    // it was.
    adjustSize();
    setGeometry(QRect(geometry().topLeft(), QSize(width, height())));
}

}  // namespace Veltrix
