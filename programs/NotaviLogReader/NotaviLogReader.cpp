/*
 * Main window of the log reader. It loads a log folder on a worker thread into m_records and shows
 * it in a sortable table. The first cell of each row carries that row's record key, so filtering
 * and detail windows can find the record after any re-sort. Rows are filtered by severity, log
 * type and an optional search text. The window also queries two devices, KALX and BR, at
 * /devicestatus over HTTP. Each device has its own network manager, timeout timer and list of
 * pending replies. A reply enables that device's status button, and a reply requested by the
 * status button is shown as a JSON tree and can be saved.
 */
#include "NotaviLogReader.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtConcurrent/QtConcurrent>

#include "JSONViewDlg.h"
#include "LogViewDlg.h"
#include "VTXIPValidator.h"
#include "VTXPlistFile.h"
#include "VTXLauncher.h"
#include "VTXMessageBox.h"
#include "ui_NotaviLogReader.h"

using namespace Veltrix;

namespace {

// Styles for the BR status button: red means no answer yet or the address was edited, green means
// error-code 0, and orange means any other or missing code.
const char* const kBRRed = "QPushButton{background-color: rgb(255, 0, 0);}";
const char* const kBRGreen = "QPushButton{ background-color: rgb(0, 255, 0); }";
const char* const kBROrange = "QPushButton{background-color: rgb(255, 204, 0);}";

// QSettings keys for the window size and for an array of column widths.
const char* const kSizeKey = "LogReaderDlgSize";
const char* const kWidthsKey = "LogReaderDlgColsWidths";
constexpr int kStoredColumns = 6;

// Row backgrounds are half transparent for errors and warnings, and fully transparent for normal
// rows.
const QColor kErrorColour(255, 0, 0, 150);
const QColor kWarningColour(255, 85, 0, 150);
const QColor kNormalColour(255, 255, 255, 0);

// A cell that keeps its text and background itself: it sorts by its text as
// the plain item does (text order, letter case counted) without taking the
// texts out of variants at each comparison, and a row is built without a list
// of variants per cell. Values set later still go through the plain item, so
// that the table hears of them.
class CLogCell : public QTableWidgetItem {
public:
    // A distinct item type lets operator< recognise another CLogCell.
    static constexpr int kType = QTableWidgetItem::UserType + 1;
    CLogCell(const QString& text, const QBrush& background)
        : QTableWidgetItem(kType), m_text(text), m_background(background)
    {
    }
    QTableWidgetItem* clone() const override { return new CLogCell(*this); }
    QVariant data(int role) const override
    {
        // Display and edit roles both answer from the stored text.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_text;
        if (role == Qt::BackgroundRole)
            return m_background;
        // Other roles, such as the record key in column 0, use the base item's storage.
        return QTableWidgetItem::data(role);
    }
    void setData(int role, const QVariant& value) override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            m_text = value.toString();
        else if (role == Qt::BackgroundRole)
            m_background = value.value<QBrush>();
        QTableWidgetItem::setData(role, value);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        // When compared with a plain item, the cell falls back to the base comparison.
        if (other.type() != kType)
            return QTableWidgetItem::operator<(other);
        // QString's < compares UTF-16 code units, so "Zebra" sorts before "apple".
        return m_text < static_cast<const CLogCell&>(other).m_text;
    }

private:
    QString m_text;
    QBrush m_background;
};

}  // namespace

// Turns Return or Enter on a table into EnterPressed with the current row and column. The event is
// passed on, not consumed, so the table still handles the key.
bool KeyPressEater::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* table = qobject_cast<QTableWidget*>(object);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (table && (key == Qt::Key_Return || key == Qt::Key_Enter))
            emit EnterPressed(table->currentRow(), table->currentColumn());
    }
    return QObject::eventFilter(object, event);
}

NotaviLogReader::NotaviLogReader(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::NotaviLogReaderClass>()), m_keyPressEater(new KeyPressEater(this))
{
    ui->setupUi(this);
    ui->label_loading->hide();

    // Set before the loop, so StatusButton and the other shared code can tell the two devices
    // apart.
    m_br.isBR = true;
    for (sDevice* device : {&m_kalx, &m_br}) {
        device->manager = new QNetworkAccessManager(this);
        device->timer.setInterval(kResponseTimeoutMs);
        // Single-shot: each request gets one timeout, and SendRequest restarts it.
        device->timer.setSingleShot(true);
    }

    connect(ui->actionExit, &QAction::triggered, this, &NotaviLogReader::onExitAction);
    connect(ui->actionAbout, &QAction::triggered, this, &NotaviLogReader::onAbout);
    connect(ui->actionRefresh_logs, &QAction::triggered, this, &NotaviLogReader::onRefreshLogs);
    connect(ui->toolButton_logsFolder, &QToolButton::clicked, this, &NotaviLogReader::onLogFolderAction);
    // The load result is taken on the GUI thread when the worker finishes.
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &NotaviLogReader::WatcherFinished);
    connect(ui->lineEdit_kalxip, &QLineEdit::textEdited, this, &NotaviLogReader::onKALXIPAction);
    connect(ui->lineEdit_brip, &QLineEdit::textEdited, this, &NotaviLogReader::onBRIPAction);
    connect(ui->pushButton_KALXupd, &QPushButton::clicked, this, &NotaviLogReader::onKALXupdate);
    connect(ui->pushButton_BRupd, &QPushButton::clicked, this, &NotaviLogReader::onBRupdate);
    connect(ui->pushButton_KALXstatus, &QPushButton::clicked, this, &NotaviLogReader::onKALXstatus);
    connect(ui->pushButton_BRstatus, &QPushButton::clicked, this, &NotaviLogReader::onBRstatus);
    // Separate managers and timers let each slot know which device it belongs to, without
    // inspecting the reply.
    connect(m_kalx.manager, &QNetworkAccessManager::finished, this, &NotaviLogReader::managerFinished);
    connect(m_br.manager, &QNetworkAccessManager::finished, this, &NotaviLogReader::managerFinishedBR);
    connect(&m_kalx.timer, &QTimer::timeout, this, &NotaviLogReader::responseTimeOut);
    connect(&m_br.timer, &QTimer::timeout, this, &NotaviLogReader::responseBRTimeOut);
    for (QCheckBox* box : {ui->checkBox_normal, ui->checkBox_warning, ui->checkBox_error, ui->checkBox_internal,
                           ui->checkBox_user})
        connect(box, &QCheckBox::stateChanged, this, &NotaviLogReader::SeverityCheckboxesAction);
    connect(ui->pushButton_clear, &QPushButton::clicked, this, &NotaviLogReader::onSearchClean);
    connect(ui->pushButton_search, &QPushButton::clicked, this, &NotaviLogReader::onSearchSearch);
    connect(ui->lineEdit_search, &QLineEdit::textEdited, this, &NotaviLogReader::onSearchLineEditChanged);
    connect(ui->tableWidget, &QTableWidget::itemSelectionChanged, this, &NotaviLogReader::OnTableSelectionChanged);
    connect(ui->tableWidget, &QTableWidget::cellDoubleClicked, this, &NotaviLogReader::OnTableDoubleCliked);
    // Enter in the table opens the same detail window as a double-click.
    connect(m_keyPressEater, &KeyPressEater::EnterPressed, this, &NotaviLogReader::OnTableDoubleCliked);

    // One validator, owned by the window, serves both address fields.
    auto* validator = new CVTXIPValidator(this);
    ui->lineEdit_kalxip->setValidator(validator);
    ui->lineEdit_brip->setValidator(validator);
    // The folder field cannot be typed into; it changes only through the folder dialog or the
    // start parameters.
    ui->lineEdit_logsFolder->setEnabled(false);

    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(kStoredColumns);
    table->setHorizontalHeaderLabels({tr("Log Time"), tr("Log name"), tr("Level 1"), tr("Level 2"), tr("Room"),
                                      tr("App version")});
    const int widths[kStoredColumns] = {120, 200, 200, 200, 60, 95};
    for (int c = 0; c < kStoredColumns; ++c)
        table->setColumnWidth(c, widths[c]);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setMinimumHeight(20);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    // The initial order is by log time, newest first, applied before sorting is switched on.
    table->sortByColumn(0, Qt::DescendingOrder);
    table->setSortingEnabled(true);
    table->installEventFilter(m_keyPressEater);

    // Search needs at least two characters. The status buttons stay off until their device
    // answers.
    ui->pushButton_search->setEnabled(false);
    ui->pushButton_KALXstatus->setEnabled(false);
    ui->pushButton_BRstatus->setEnabled(false);
    SetBRStyle(kBRRed);
}

NotaviLogReader::~NotaviLogReader()
{
    // The worker touches nothing of the window, but must not outlive it.
    m_watcher.waitForFinished();
}

// Also used by Refresh. A load starts only for a non-empty folder, and StartLoad reads the folder
// from the field that was just set. Device updates run from the event loop 100 and 200 ms later,
// so the two requests are staggered.
void NotaviLogReader::SetStartParameters(const QString& logFolder, const QString& kalxAddress,
                                         const QString& brAddress)
{
    m_logFolder = logFolder;
    m_kalx.address = kalxAddress;
    m_br.address = brAddress;
    if (!logFolder.isEmpty()) {
        ui->lineEdit_logsFolder->setText(logFolder);
        StartLoad();
    }
    if (!kalxAddress.isEmpty()) {
        ui->lineEdit_kalxip->setText(kalxAddress);
        QTimer::singleShot(100, this, &NotaviLogReader::onKALXupdate);
    }
    if (!brAddress.isEmpty()) {
        ui->lineEdit_brip->setText(brAddress);
        QTimer::singleShot(200, this, &NotaviLogReader::onBRupdate);
    }
}

// ------------------------------------------------------------------ window

void NotaviLogReader::onExitAction() { close(); }

void NotaviLogReader::showEvent(QShowEvent* event)
{
    QSettings settings;
    const QSize size = settings.value(kSizeKey, QSize(0, 0)).toSize();
    if (size.width() > 0 && size.height() > 0)
        resize(size);
    // Restores only as many widths as were stored and the table has columns; a stored width of 0
    // is skipped.
    const int stored = settings.beginReadArray(kWidthsKey);
    for (int c = 0; c < stored && c < ui->tableWidget->columnCount(); ++c) {
        settings.setArrayIndex(c);
        const int width = settings.value("width", 0).toInt();
        if (width > 0)
            ui->tableWidget->setColumnWidth(c, width);
    }
    settings.endArray();
    // Centres the window on the primary screen's available area after it may have been resized.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QMainWindow::showEvent(event);
}

void NotaviLogReader::closeEvent(QCloseEvent* event)
{
    // While a load runs, the close is ignored and nothing is saved.
    if (m_watcher.isRunning()) {
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue(kSizeKey, size());
    settings.beginWriteArray(kWidthsKey);
    // Saves at most kStoredColumns widths, the count showEvent reads back.
    for (int c = 0; c < ui->tableWidget->columnCount() && c < kStoredColumns; ++c) {
        settings.setArrayIndex(c);
        settings.setValue("width", ui->tableWidget->columnWidth(c));
    }
    settings.endArray();
    event->accept();
}

void NotaviLogReader::onAbout()
{
    QMessageBox box(QMessageBox::Information, tr("About application ") + QStringLiteral("Notavi LogReader"),
                    QStringLiteral("<html><head/><body><p>") + tr("Version: ") + QStringLiteral("1.0.2") +
                        QStringLiteral("</p><p>") + tr("This sw uses free software under LGPL v3:") +
                        QStringLiteral("</p><p>Qt UI Framework<br/>https://www.qt.io</p></body></html>"),
                    QMessageBox::Close | QMessageBox::Open, this);
    box.setTextFormat(Qt::RichText);
    // When the box ends with this button, the licence file beside the program is opened as a local
    // URL.
    box.button(QMessageBox::Open)->setText(tr("Show LGPL v.3 License"));
    if (ExecDialog(box) == QMessageBox::Open)
        OpenUrl(QUrl::fromLocalFile(ProgramBesideSelf(QStringLiteral("LGPL v 3.html"))));
}

// ------------------------------------------------------------ log loading

void NotaviLogReader::StartLoad()
{
    // A second load requested while one runs is dropped, not queued.
    if (m_watcher.isRunning())
        return;
    // Read here, on the GUI thread; the worker sees only its own copy.
    const QString folder = ui->lineEdit_logsFolder->text();
    // The worker fills a fresh map. records stays null when the folder is empty or missing, which
    // WatcherFinished takes as keep the current records.
    m_watcher.setFuture(QtConcurrent::run([folder]() -> sLoadResult {
        sLoadResult result;
        auto loaded = std::make_shared<LogRecordMap>();
        if (LoadLogFolder(folder, *loaded, &result.refused))
            result.records = std::move(loaded);
        return result;
    }));
    ui->label_loading->show();
    // Disabling the whole window blocks input until WatcherFinished re-enables it.
    setEnabled(false);
}

void NotaviLogReader::onLogFolderAction()
{
    QFileDialog dialog(this, tr("Select Logs Directory"), ui->lineEdit_logsFolder->text());
    dialog.setFileMode(QFileDialog::Directory);
    // Keeps a chosen link path as it was chosen, not its target.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString folder = dialog.selectedFiles().first();
    if (folder.isEmpty())
        return;
    ui->lineEdit_logsFolder->setText(QDir::toNativeSeparators(folder));
    StartLoad();
}

void NotaviLogReader::WatcherFinished()
{
    const sLoadResult loaded = m_watcher.result();
    // On a failed load the old records stay, their severities are worked out again, and the table
    // is rebuilt either way.
    if (loaded.records)
        m_records.swap(*loaded.records);
    else
        ClassifyLogSeverity(m_records);
    FillInTable();
    ui->label_loading->hide();
    setEnabled(true);
    // Refused files are reported only after the window is enabled again.
    if (!loaded.refused.empty())
        ReportRefusedFiles(loaded.refused);
}

void NotaviLogReader::ReportRefusedFiles(const std::vector<sRefusedLogFile>& refused)
{
    QStringList lines;
    for (const sRefusedLogFile& file : refused)
        lines << file.name + QStringLiteral(": ") +
                     (file.reason == kPlistFileTooLarge ? tr("too large to be a log entry")
                                                        : tr("not a regular file"));
    ShowModalBox(this, QMessageBox::Warning, tr("Some log files were not read"),
                 tr("These files of the log folder were not read:") + QLatin1Char('\n') + lines.join(QLatin1Char('\n')),
                 QMessageBox::Ok);
}

void NotaviLogReader::FillInTable()
{
    QTableWidget* table = ui->tableWidget;
    // Filled whole, then painted once.
    table->setUpdatesEnabled(false);
    // With sorting on, each setItem could move rows while they are being filled.
    table->setSortingEnabled(false);
    table->clearContents();
    // Dropping to zero rows first removes every old row before the new count is set.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(m_records.size()));
    // Shared by the cells: a brush made from a colour per cell is an allocation each.
    const QBrush errorBrush(kErrorColour), warningBrush(kWarningColour), normalBrush(kNormalColour);
    // A column's text often repeats the row above (the room, the version):
    // shared with it rather than converted again.
    QString lastCell[kStoredColumns];
    // Pointers to the previous row's strings: a field equal to the one above reuses the shared
    // QString, so 500 rows of one room convert that room once.
    const std::string* lastText[kStoredColumns] = {};
    // No change signal per cell: the sort below lays the view out once.
    QSignalBlocker quiet(table->model());
    int row = 0;
    for (const auto& [key, record] : m_records) {
        const auto& e = *record.entry;
        const QBrush& background = record.severity == LogError     ? errorBrush
                                   : record.severity == LogWarning ? warningBrush
                                                                   : normalBrush;
        const std::string* fields[kStoredColumns] = {&e.logTime,    &e.logName,  &e.level1Text,
                                                     &e.level2Text, &e.roomName, &e.appVersion};
        for (int c = 0; c < kStoredColumns; ++c) {
            if (!lastText[c] || *lastText[c] != *fields[c]) {
                lastCell[c] = QString::fromStdString(*fields[c]);
                lastText[c] = fields[c];
            }
            auto* item = new CLogCell(lastCell[c], background);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // The record key is stored only in column 0, where filtering and double-click read it
            // after any re-sort.
            if (c == 0)
                item->setData(kKeyRole, key);
            // The table takes ownership of the cell.
            table->setItem(row, c, item);
        }
        ++row;
    }
    quiet.unblock();
    // Switching sorting back on sorts the rows by the current sort column.
    table->setSortingEnabled(true);
    table->setUpdatesEnabled(true);
}

void NotaviLogReader::OnTableSelectionChanged() {}

void NotaviLogReader::SeverityCheckboxesAction(int)
{
    const bool normal = ui->checkBox_normal->isChecked();
    const bool warning = ui->checkBox_warning->isChecked();
    const bool error = ui->checkBox_error->isChecked();
    const bool internal = ui->checkBox_internal->isChecked();
    const bool user = ui->checkBox_user->isChecked();
    QTableWidget* table = ui->tableWidget;
    // Rows are walked by position, so sorting is off until the loop ends.
    table->setSortingEnabled(false);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* keyItem = table->item(row, 0);
        // A row without a key cell looks up -1, which no record has because keys start at 0, so
        // that row stays visible.
        const auto found = m_records.find(keyItem ? keyItem->data(kKeyRole).toInt() : -1);
        if (found == m_records.end()) {
            table->setRowHidden(row, false);
            continue;
        }
        const int severity = found->second.severity;
        const auto internalLog = found->second.entry->internalAppLog;
        // Normal needs a severity of exactly 0. A row with both bits, 3, passes when either the
        // warning or the error box is ticked.
        const bool severityPasses = (severity == LogNormal && normal) || ((severity & LogWarning) && warning) ||
                                    ((severity & LogError) && error);
        // A row whose internalAppLog compares equal to neither true nor false passes neither test
        // and stays hidden.
        const bool typePasses = (internal && bool(internalLog == true)) || (user && bool(internalLog == false));
        bool show = severityPasses && typePasses;
        if (show && m_searchActive) {
            show = false;
            // Search is case-insensitive and covers the name, time and both level texts; room and
            // version are not searched.
            for (int column : {1, 0, 2, 3}) {
                const QTableWidgetItem* item = table->item(row, column);
                if (item && item->text().contains(m_searchText, Qt::CaseInsensitive)) {
                    show = true;
                    break;
                }
            }
        }
        table->setRowHidden(row, !show);
    }
    table->setSortingEnabled(true);
}

void NotaviLogReader::onSearchLineEditChanged(const QString& text)
{
    ui->pushButton_search->setEnabled(text.size() > 1);
}

void NotaviLogReader::onSearchSearch()
{
    const QString text = ui->lineEdit_search->text();
    // Empty or one-character text is ignored. The search text stays active until it is cleared.
    if (text.size() <= 1)
        return;
    m_searchText = text;
    m_searchActive = true;
    SeverityCheckboxesAction(0);
}

void NotaviLogReader::onSearchClean()
{
    m_searchActive = false;
    ui->lineEdit_search->clear();
    SeverityCheckboxesAction(0);
}

void NotaviLogReader::onRefreshLogs()
{
    // Reloads the folder and queries both devices again from what the fields show now.
    SetStartParameters(ui->lineEdit_logsFolder->text(), ui->lineEdit_kalxip->text(), ui->lineEdit_brip->text());
}

void NotaviLogReader::OnTableDoubleCliked(int row, int)
{
    QTableWidget* table = ui->tableWidget;
    int key = -1;
    // The clicked column is ignored: the key always comes from column 0 of the row.
    if (row >= 0 && row < table->rowCount())
        if (const QTableWidgetItem* item = table->item(row, 0))
            key = item->data(kKeyRole).toInt();
    const auto found = m_records.find(key);
    if (found == m_records.end())
        return;
    // Each call opens another non-modal window holding its own copy of the entry.
    auto window = std::make_shared<LogViewDlg>(*found->second.entry, found->second.severity, this);
    window->setWindowTitle(tr("Log details: ") + QString::fromStdString(found->second.entry->logTime));
    m_recordWindows.push_back(window);
    window->show();
}

// ---------------------------------------------------------- device status

QPushButton* NotaviLogReader::StatusButton(const sDevice& device) const
{
    return device.isBR ? ui->pushButton_BRstatus : ui->pushButton_KALXstatus;
}

void NotaviLogReader::SetBRStyle(const char* style) { ui->pushButton_BRstatus->setStyleSheet(QLatin1String(style)); }

void NotaviLogReader::SendRequest(sDevice& device)
{
    // Restarting the timer and clearing replied marks a new request. A reply to an earlier request
    // can still count for it.
    device.timer.start(kResponseTimeoutMs);
    device.replied = false;
    // The one shared request object is reused for every device and call.
    m_request.setUrl(QUrl(QStringLiteral("http://") + device.address + QStringLiteral("/devicestatus"),
                          QUrl::TolerantMode));
    // QPointer entries turn null when their reply is deleted, and ReplyFinished prunes them.
    device.pending.emplace_back(device.manager->get(m_request));
}

void NotaviLogReader::Update(sDevice& device)
{
    const QLineEdit* field = device.isBR ? ui->lineEdit_brip : ui->lineEdit_kalxip;
    // An empty address field does nothing; the button state and the BR colour stay as they were.
    if (field->text().isEmpty())
        return;
    StatusButton(device)->setEnabled(false);
    if (device.isBR)
        SetBRStyle(kBRRed);
    device.address = field->text();
    SendRequest(device);
}

void NotaviLogReader::AskStatus(sDevice& device)
{
    SendRequest(device);
    // Set after sending, which is still in time, because replies arrive only through the event
    // loop.
    device.showReply = true;
}

void NotaviLogReader::onKALXupdate() { Update(m_kalx); }
void NotaviLogReader::onBRupdate() { Update(m_br); }
void NotaviLogReader::onKALXstatus() { AskStatus(m_kalx); }
void NotaviLogReader::onBRstatus() { AskStatus(m_br); }

// The status button stays off until Update gets an answer from the edited address.
void NotaviLogReader::onKALXIPAction() { ui->pushButton_KALXstatus->setEnabled(false); }

void NotaviLogReader::onBRIPAction()
{
    ui->pushButton_BRstatus->setEnabled(false);
    SetBRStyle(kBRRed);
}

void NotaviLogReader::managerFinished(QNetworkReply* reply) { ReplyFinished(m_kalx, reply); }
void NotaviLogReader::managerFinishedBR(QNetworkReply* reply) { ReplyFinished(m_br, reply); }

void NotaviLogReader::ReplyFinished(sDevice& device, QNetworkReply* reply)
{
    // Deferred deletion keeps the reply readable for the rest of this call.
    reply->deleteLater();
    auto& pending = device.pending;
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [reply](const QPointer<QNetworkReply>& p) { return !p || p == reply; }),
                  pending.end());
    // A reply for an address that has been replaced since is dropped.
    const QString url = reply->url().toString();
    if (!url.contains(device.address))
        return;
    const QByteArray body = reply->readAll();
    // An empty body, as from an aborted or failed request, changes nothing; the timer, if still
    // running, decides the outcome.
    if (body.isEmpty())
        return;
    if (!url.contains(QLatin1String("/devicestatus")))
        return;
    device.replied = true;
    // Stops the timeout before the modal dialog, so the dialog's wait cannot time the request out.
    device.timer.stop();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (device.isBR) {
        bool converted = false;
        // Going through QVariant accepts a number or a numeric string. A missing key does not
        // convert, which gives orange.
        const int code = document.object().value(QLatin1String("error-code")).toVariant().toInt(&converted);
        SetBRStyle(converted && code == 0 ? kBRGreen : kBROrange);
    }
    StatusButton(device)->setEnabled(true);
    if (!device.showReply)
        return;
    // Cleared before the dialog, so one status request shows at most one dialog.
    device.showReply = false;
    // The reply's arrival time names the file, not the time of saving.
    const QDateTime now = QDateTime::currentDateTime();
    JSONViewDlg dialog(body, this);
    if (ExecDialog(dialog) == QDialog::Accepted)
        SaveDeviceStatusJson(document, now, device.isBR);
}

void NotaviLogReader::responseTimeOut() { TimeOut(m_kalx); }
void NotaviLogReader::responseBRTimeOut() { TimeOut(m_br); }

void NotaviLogReader::TimeOut(sDevice& device)
{
    // A reply already arrived, so only the timer is stopped.
    if (device.replied) {
        device.timer.stop();
        return;
    }
    // Aborted replies finish without a body, so a late answer changes nothing.
    const auto pending = device.pending;
    for (const QPointer<QNetworkReply>& reply : pending)
        if (reply)
            reply->abort();
    device.showReply = false;
    StatusButton(device)->setEnabled(false);
    if (device.isBR)
        SetBRStyle(kBRRed);
}

bool NotaviLogReader::SaveDeviceStatusJson(const QJsonDocument& document, const QDateTime& time, bool isBR)
{
    // The first download folder, used only as the dialog's starting path.
    const QString folder = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).value(0);
    // For example, "KALX device status - " followed by the time in yyyy-MM-dd-hh-mm-ss form and
    // ".json".
    const QString name = QLatin1String(isBR ? "BR" : "KALX") + QStringLiteral(" device status - ") +
                         time.toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral(".json");
    QFileDialog dialog(this, tr("Save the device status json"), folder + QLatin1Char('/') + name,
                       QStringLiteral("json (*.json)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    // A reply that is no JSON gives no bytes; the file the user chose is then left as it was.
    const QByteArray json = document.isNull() ? QByteArray() : document.toJson(QJsonDocument::Indented);
    // QSaveFile replaces the chosen file only on commit, so a failed write leaves the old file
    // intact.
    QSaveFile file(path);
    // Empty bytes stop the chain before open, and a short write stops it before commit.
    const bool written = !json.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(json) == json.size() &&
                         file.commit();
    // The error box also appears for a reply that was no JSON.
    if (!written)
        ShowModalBox(this, QMessageBox::Critical, tr("Error when saving the json file"),
                     tr("There was an error writing the file"), QMessageBox::Ok);
    return written;
}
