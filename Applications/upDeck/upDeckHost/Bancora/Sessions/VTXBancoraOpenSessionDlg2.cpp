/*
 * Lists sessions for opening. StartScan copies the switch states into members and runs
 * ProbeAndFillSessions on a QtConcurrent worker, which fills m_sessions and m_exported. When the
 * worker finishes, WatcherFinished calls Refill on the GUI thread to rebuild the table with search
 * and filter applied. In shared-folder mode only plain sessions are scanned. In the other mode,
 * exported sessions, the folder tree, search and cache switches are added as well. The dialog's
 * size, column widths, sort order and splitter are kept in user QSettings. A close that arrives
 * during a scan is put off until the scan has been cancelled and has ended.
 */
#include "VTXBancoraOpenSessionDlg2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QSettings>
#include <QTime>
#include <QTimer>
#include <QtConcurrent>

#include <mutex>

#include "VTXMessageBox.h"
#include "VTXSessionDialogHelpers.h"
#include "ui_dialogOpenSession2.h"

namespace Veltrix {

namespace {

// Table column order. kColumns is the count of columns and is used as a loop bound.
enum Column { kName, kCreated, kAuthor, kLength, kColumns };

QString Tr(const char* text) { return QCoreApplication::translate("dialogOpenSession2", text); }
// Passes the size explicitly, so the whole std::string is converted, including any embedded null
// characters.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.c_str(), int(text.size())); }
// All dialog settings use the organization and application name of the running program.
QSettings UserSettings() { return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()); }

// The last folder picked in the tree, shared by every instance of the dialog in the process.
// Access always goes through this mutex.
std::mutex g_rememberedLock;
QString g_rememberedFolder;

void Remember(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_rememberedLock);
    g_rememberedFolder = folder;
}

// An empty result means the session reads. AddRow and RefuseDamagedRow rely on that.
QString ProblemText(int problem)
{
    switch (problem) {
    case kSessionFileEmpty:
        return Tr("The session file is empty.");
    case kSessionFileCutShort:
        return Tr("The session file is cut short.");
    case kSessionFileNotASession:
        return Tr("The session file is not a session file (damaged or overwritten).");
    case kSessionFileRejectedValues:
        return Tr("The session file holds values that cannot be read.");
    case kSessionFileNotRegular:
        return Tr("The session file is not a regular file.");
    case kSessionFileTooLarge:
        return Tr("The session file is too large to be a session file.");
    case kSessionFileUnreadable:
        return Tr("The session file cannot be read.");
    default:
        return QString();
    }
}

// Two saved sizes, one for each layout: with or without the folder tree.
const char kSizeKey[] = "OpenSessionDlgSize";
const char kSubfoldersSizeKey[] = "OpenSessionDlgInclSubdirsSize";

}  // namespace

QVariant CustomizedFileSystemModel::data(const QModelIndex& index, int role) const
{
    // Only the highlighted folder gets the bold font. Every other role comes from the base model.
    if (role == Qt::FontRole && highlighted.isValid() && index == highlighted) {
        QFont bold;
        bold.setWeight(75);
        return bold;
    }
    return QFileSystemModel::data(index, role);
}

QString CVTXBancoraOpenSessionDlg2::RememberedFolder()
{
    std::lock_guard<std::mutex> lock(g_rememberedLock);
    return g_rememberedFolder;
}

CVTXBancoraOpenSessionDlg2::CVTXBancoraOpenSessionDlg2(CVTXHostControllerPtr host,
                                                       std::shared_ptr<CVTXBancoraSessionManager> manager,
                                                       QWidget* parent, bool sharedFolderMode, int days,
                                                       Qt::WindowFlags flags)
    : QDialog(parent, flags),
      m_ui(new Ui::dialogOpenSession2),
      m_host(std::move(host)),
      m_manager(std::move(manager)),
      m_sharedFolderMode(sharedFolderMode),
      m_days(days)
{
    Ui::dialogOpenSession2& ui = *m_ui;
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // These widgets start hidden. Further down, the non-shared branch shows the ones its mode
    // uses.
    for (QWidget* w : {static_cast<QWidget*>(ui.groupBox_search), static_cast<QWidget*>(ui.groupBox_advancedCache),
                       static_cast<QWidget*>(ui.label_updating), static_cast<QWidget*>(ui.pushButton_cancelScan),
                       static_cast<QWidget*>(ui.checkBox_includeSubdirs), static_cast<QWidget*>(ui.treeView)})
        w->hide();
    ui.groupBox_Filter->show();
    // The two type filters exist only outside shared-folder mode. In shared mode AddRows ignores
    // their state.
    ui.checkBoxExported->setVisible(!m_sharedFolderMode);
    ui.checkBoxNormal->setVisible(!m_sharedFolderMode);
    SetLabelText(false);
    if (!m_sharedFolderMode) {
        ui.checkBoxExported->setStyleSheet(QString("QCheckBox {background-color:") + "rgba(255, 255, 0, 100);" + "};");
        ui.checkBoxExported->setChecked(true);
        ui.checkBoxNormal->setChecked(true);
    }
    QSettings settings = UserSettings();
    ui.checkBoxTimeFilter->setChecked(settings.value("OpenSessionDlgTimeFilterEnabled", false).toBool());
    ui.checkBoxTimeFilter->setText(Tr("Show only sessions newer then %1 days").arg(m_days));

    QTableWidget& table = *ui.tableWidget;
    table.setColumnCount(kColumns);
    table.setHorizontalHeaderLabels({Tr("Session name"), Tr("Created"), Tr("Author"), Tr("Length")});
    // Initial widths. showEvent replaces them with saved widths when any have been stored.
    for (const auto& [column, width] : {std::pair<int, int>{kName, 335}, {kCreated, 80}, {kAuthor, 80}, {kLength, 105}})
        table.setColumnWidth(column, width);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.horizontalHeader()->setMinimumHeight(20);
    table.horizontalHeader()->setStyleSheet(kSessionTableHeaderStyle);
    table.horizontalHeader()->setStretchLastSection(true);
    table.verticalHeader()->hide();
    table.setSortingEnabled(true);
    table.sortByColumn(kName, Qt::AscendingOrder);
    connect(&table, &QTableWidget::itemSelectionChanged, this, &CVTXBancoraOpenSessionDlg2::OnTableSelectionChanged);
    connect(&table, &QTableWidget::cellDoubleClicked, this, &CVTXBancoraOpenSessionDlg2::OnTableDoubleCliked);
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &CVTXBancoraOpenSessionDlg2::WatcherFinished);
    connect(ui.pushButton_openOther, &QPushButton::clicked, this, &CVTXBancoraOpenSessionDlg2::openFromOtherLocation);
    connect(ui.checkBoxNormal, &QCheckBox::stateChanged, this, &CVTXBancoraOpenSessionDlg2::FilterStateChanged);
    connect(ui.checkBoxExported, &QCheckBox::stateChanged, this, &CVTXBancoraOpenSessionDlg2::FilterStateChanged);
    connect(ui.checkBoxTimeFilter, &QCheckBox::stateChanged, this,
            &CVTXBancoraOpenSessionDlg2::TimeFilterStateChanged);

    m_currentFolder = Utf8(GetWorkingDirectory(m_host));
    if (!m_sharedFolderMode) {
        // The folder tree and the subfolder switch appear only when the EnableSessionsInSubdirs
        // setting is on.
        if (settings.value("EnableSessionsInSubdirs", false).toBool()) {
            ui.checkBox_includeSubdirs->show();
            m_includeSubfolders = settings.value("IncludeSessionsInSubdirs", false).toBool();
            ui.checkBox_includeSubdirs->setChecked(m_includeSubfolders);
            connect(ui.checkBox_includeSubdirs, &QCheckBox::clicked, this,
                    &CVTXBancoraOpenSessionDlg2::OnIncludeSubdirsChanged);
            connect(ui.pushButton_cancelScan, &QPushButton::clicked, this,
                    &CVTXBancoraOpenSessionDlg2::OnCancelScanButton);
            // The remembered folder is reused only while subfolders are included. Otherwise the
            // scan starts in the working directory.
            if (m_includeSubfolders && !RememberedFolder().isEmpty())
                m_currentFolder = RememberedFolder();
            m_model = new CustomizedFileSystemModel(this);
            m_model->setResolveSymlinks(false);
            m_model->setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
            m_model->setOption(QFileSystemModel::DontWatchForChanges);
            m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
            ui.treeView->setModel(m_model);
            // The tree is rooted at the starting folder, and only its name column stays visible.
            ui.treeView->setRootIndex(m_model->setRootPath(m_currentFolder));
            for (int c = 1; c < m_model->columnCount(); ++c)
                ui.treeView->hideColumn(c);
            const QModelIndex current = m_model->index(QDir::cleanPath(m_currentFolder));
            if (current.isValid()) {
                // Marks the starting folder in bold and makes it current.
                m_model->highlighted = current;
                ui.treeView->setCurrentIndex(current);
            }
            // Each folder picked afterwards becomes the scan folder through onCurrentChanged.
            connect(ui.treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    &CVTXBancoraOpenSessionDlg2::onCurrentChanged);
            ui.treeView->setVisible(m_includeSubfolders);
        } else {
            ui.checkBox_includeSubdirs->hide();
            ui.checkBox_includeSubdirs->setChecked(false);
            m_includeSubfolders = false;
            ui.pushButton_cancelScan->setEnabled(false);
        }
        // Initial 1:4 split between tree and table. showEvent restores a saved split.
        ui.splitter->setSizes({1000, 4000});
        ui.groupBox_search->show();
        connect(ui.pushButton_searchCancel, &QPushButton::clicked, this, &CVTXBancoraOpenSessionDlg2::onSearchClean);
        connect(ui.pushButton_searchSearch, &QPushButton::clicked, this, &CVTXBancoraOpenSessionDlg2::onSearchSearch);
        connect(ui.lineEdit_search, &QLineEdit::textChanged, this,
                &CVTXBancoraOpenSessionDlg2::onSearchLineEditChanged);
        connect(ui.lineEdit_search, &QLineEdit::returnPressed, this,
                &CVTXBancoraOpenSessionDlg2::onSearchLineEditReturnPressed);
        // Stays off until the search text has at least two characters.
        ui.pushButton_searchSearch->setEnabled(false);
        connect(ui.checkBox_doNotSearchForNewWithEachChange, &QCheckBox::stateChanged, this,
                &CVTXBancoraOpenSessionDlg2::onDoNotLookForNewSessions);
        connect(ui.checkBox_dontSearchPrimary, &QCheckBox::stateChanged, this,
                &CVTXBancoraOpenSessionDlg2::onDoNotLookForPrimarySessions);
        connect(ui.pushButton_searchNowForCurrentFolder, &QPushButton::clicked, this,
                &CVTXBancoraOpenSessionDlg2::onLookNowButton);
        const bool dontLook = settings.value("OpenSessionDlgDontLookForNewSessions", false).toBool();
        ui.checkBox_doNotSearchForNewWithEachChange->setChecked(dontLook);
        // "Look now" is offered only while automatic searching for new sessions is switched off.
        ui.pushButton_searchNowForCurrentFolder->setEnabled(dontLook);
        m_doNotLookForPrimary = settings.value("OpenSessionDlgDontLookForPrimaryRecordings", false).toBool();
        ui.checkBox_dontSearchPrimary->setChecked(m_doNotLookForPrimary);
    }
    ui.okButton->setEnabled(false);
    connect(ui.okButton, &QPushButton::clicked, this, &CVTXBancoraOpenSessionDlg2::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CVTXBancoraOpenSessionDlg2::reject);
    // The first scan starts here, before the dialog is shown.
    StartScan();
}

// Waits for a running scan, because the worker writes members of this object.
CVTXBancoraOpenSessionDlg2::~CVTXBancoraOpenSessionDlg2() { StopScan(); }

void CVTXBancoraOpenSessionDlg2::StopScan()
{
    if (!ScanRunning())
        return;
    // Raises the cancel flag, waits for the worker, then clears the flag so the next scan is not
    // cancelled at once.
    m_manager->SetScanCancelled(true);
    m_watcher.waitForFinished();
    m_manager->SetScanCancelled(false);
}

// ------------------------------------------------------------------ scans

void CVTXBancoraOpenSessionDlg2::StartScan()
{
    // A request made while a scan runs is dropped, not queued, so a switch changed mid-scan takes
    // effect on the next scan.
    if (ScanRunning() || !m_manager)
        return;
    // The switch states are copied here, on the GUI thread, so the worker never reads widgets.
    m_timeFilter = m_ui->checkBoxTimeFilter->isChecked();
    m_cacheOnly = m_ui->checkBox_doNotSearchForNewWithEachChange->isChecked();
    DisableThisDlgDuringScan(true);
    SetLabelText(false);
    m_ui->label_updating->show();
    if (!m_sharedFolderMode)
        m_ui->pushButton_cancelScan->show();
    // The engine's records are read here, on the GUI thread, not by the scan.
    const QString folder = m_currentFolder.isEmpty() ? Utf8(GetWorkingDirectory(m_host)) : m_currentFolder;
    m_manager->GetCacheDbFilePath();
    // Captures the folder by value so the worker has its own copy.
    m_watcher.setFuture(QtConcurrent::run([this, folder] { ProbeAndFillSessions(folder); }));
}

void CVTXBancoraOpenSessionDlg2::ProbeAndFillSessions(const QString& folder)
{
    // Runs on the worker thread. -1 means no age limit; otherwise only sessions newer than m_days
    // days are asked for.
    const int days = m_timeFilter ? m_days : -1;
    if (m_sharedFolderMode) {
        m_sessions = m_manager->ScanSessions(folder, 0, days);
    } else {
        int flags = 0;
        // The cache and look-now flags are passed only when subfolders are scanned.
        if (m_includeSubfolders) {
            flags = ScanSubfolders;
            if (m_cacheOnly)
                flags |= ScanCacheOnly;
            if (m_lookNow)
                flags |= ScanIgnoreCacheOnly;
        }
        m_exported = m_manager->ListExportedSessions(folder, flags, days);
        // With subfolders and the "don't look for primary" switch on, only exported sessions are
        // listed.
        if (m_includeSubfolders && m_doNotLookForPrimary)
            m_sessions.clear();
        else
            m_sessions = m_manager->ScanSessions(folder, flags, days);
    }
    // A press of "look now" forces the cache to be ignored for exactly one scan.
    m_lookNow = false;
}

void CVTXBancoraOpenSessionDlg2::WatcherFinished()
{
    // Runs on the GUI thread after the worker has ended, so the result vectors can be read without
    // locking.
    Refill();
    m_ui->label_updating->hide();
    m_ui->pushButton_cancelScan->hide();
    DisableThisDlgDuringScan(false);
    // The first row is selected and OK is enabled only when the table has rows.
    const bool rows = m_ui->tableWidget->rowCount() > 0;
    if (rows)
        m_ui->tableWidget->selectRow(0);
    m_ui->okButton->setEnabled(rows);
}

void CVTXBancoraOpenSessionDlg2::DisableThisDlgDuringScan(bool disable)
{
    const Ui::dialogOpenSession2& ui = *m_ui;
    // The cancel button is disabled too, so a close request during a scan goes through closeEvent,
    // which cancels the scan first.
    for (QWidget* w : {static_cast<QWidget*>(ui.okButton), static_cast<QWidget*>(ui.cancelButton),
                       static_cast<QWidget*>(ui.groupBox_Filter), static_cast<QWidget*>(ui.groupBox_advancedCache),
                       static_cast<QWidget*>(ui.groupBox_search), static_cast<QWidget*>(ui.widget),
                       static_cast<QWidget*>(ui.pushButton_openOther)})
        w->setEnabled(!disable);
}

// ------------------------------------------------------------------ table

void CVTXBancoraOpenSessionDlg2::Refill()
{
    // Plain sessions are added first, then exported ones outside shared mode.
    ClearList();
    FillInSessions();
    if (!m_sharedFolderMode)
        FillInSessionsMM();
}

void CVTXBancoraOpenSessionDlg2::ClearList()
{
    QTableWidget& table = *m_ui->tableWidget;
    // Sorting is off while rows are removed and back on afterwards, which sorts again by the
    // current header.
    table.setSortingEnabled(false);
    table.clearContents();
    for (int row = table.rowCount() - 1; row >= 0; --row)
        table.removeRow(row);
    table.setSortingEnabled(true);
}

bool CVTXBancoraOpenSessionDlg2::Matches(const ScannedSessionInfo& entry, const QString& created) const
{
    // With no active search, every row is shown.
    if (!m_searchActive)
        return true;
    // Name, author and created text are each checked, case-insensitively, against the raw search
    // text and against its underscore form.
    for (const QString& text : {Utf8(entry.Name), Utf8(entry.Author), created})
        if (text.contains(m_searchText, Qt::CaseInsensitive) ||
            text.contains(m_underscoreSearchText, Qt::CaseInsensitive))
            return true;
    return false;
}

void CVTXBancoraOpenSessionDlg2::AddRow(const ScannedSessionInfo& entry, int type)
{
    QTableWidget& table = *m_ui->tableWidget;
    const int row = table.rowCount();
    table.insertRow(row);
    // Native separators are used only for plain-session paths. Exported paths keep their form.
    const QString path = type == kSessionRow ? QDir::toNativeSeparators(Utf8(entry.Path)) : Utf8(entry.Path);
    // The row type is stored as the item type, which EmitChosen uses later to pick the signal.
    auto* name = new QTableWidgetItem(Utf8(entry.Name), type);
    name->setToolTip(path);
    name->setData(kPathRole, path);
    auto* created = new CreatedTableWidgetItem(entry.Created, type);
    const QString problem = ProblemText(entry.Problem);
    // The problem text is stored on the name cell, and RefuseDamagedRow reads it back from there.
    name->setData(kProblemRole, problem);
    // A session that does not read shows why where its author would be.
    auto* author = new QTableWidgetItem(problem.isEmpty() ? Utf8(entry.Author) : problem, type);
    const QString length =
        entry.Length > 0 ? QTime(0, 0).addSecs(qint64(entry.Length) % 86400).toString(Qt::ISODate) : QString();
    auto* lengthItem = new QTableWidgetItem(length, type);
    const QList<QTableWidgetItem*> cells = {name, created, author, lengthItem};
    for (int c = 0; c < kColumns; ++c) {
        cells[c]->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Damaged rows get a red tint and the reason in every tooltip. Exported rows get a yellow
        // tint.
        if (!problem.isEmpty()) {
            cells[c]->setBackground(QColor(255, 0, 0, 60));
            cells[c]->setToolTip(problem + QLatin1Char('\n') + path);
        } else if (type == kExportedRow) {
            cells[c]->setBackground(QColor(255, 255, 0, 100));
        }
        table.setItem(row, c, cells[c]);
    }
    // A search hides rows without removing them.
    table.setRowHidden(row, !Matches(entry, created->text()));
}

void CVTXBancoraOpenSessionDlg2::AddRows(const std::vector<ScannedSessionInfo>& entries, int type, bool shown)
{
    // Outside shared mode, an unchecked type filter skips the whole list.
    if (!m_sharedFolderMode && !shown)
        return;
    // Sorting is off so that the row AddRow inserts stays at index rowCount and each setItem lands
    // in that row.
    m_ui->tableWidget->setSortingEnabled(false);
    for (const auto& entry : entries)
        AddRow(entry, type);
    m_ui->tableWidget->setSortingEnabled(true);
    // Dates and clerks' names are read whole; widths the clerk chose stay.
    QTableWidget& table = *m_ui->tableWidget;
    // Runs only until showEvent has restored saved widths. Date and author columns can only widen.
    if (!m_widthsRestored)
        for (int column : {kCreated, kAuthor}) {
            const int initial = table.columnWidth(column);
            table.resizeColumnToContents(column);
            if (table.columnWidth(column) < initial)
                table.setColumnWidth(column, initial);
        }
    // Names shorter than their column leave it the room they do not need, so the length stays in view.
    if (!m_widthsRestored) {
        // The name column can only narrow.
        const int initial = table.columnWidth(kName);
        table.resizeColumnToContents(kName);
        if (table.columnWidth(kName) > initial)
            table.setColumnWidth(kName, initial);
    }
}

void CVTXBancoraOpenSessionDlg2::FillInSessions()
{
    AddRows(m_sessions, kSessionRow, m_ui->checkBoxNormal->isChecked());
}

void CVTXBancoraOpenSessionDlg2::FillInSessionsMM()
{
    AddRows(m_exported, kExportedRow, m_ui->checkBoxExported->isChecked());
}

void CVTXBancoraOpenSessionDlg2::UpdateTableItems(int) { UpdateTableItems(); }
void CVTXBancoraOpenSessionDlg2::UpdateTableItems() { Refill(); }
void CVTXBancoraOpenSessionDlg2::FilterStateChanged(int) { Refill(); }

// ------------------------------------------------------------- choosing

void CVTXBancoraOpenSessionDlg2::EmitChosen(const QString& path, int type)
{
    // An empty path emits nothing. An unknown row type also emits nothing.
    if (path.isEmpty())
        return;
    if (type == kSessionRow)
        emit SessionNameSelected(path);
    else if (type == kExportedRow)
        emit SessionExpMMNameSelected(path);
}

void CVTXBancoraOpenSessionDlg2::OnTableDoubleCliked(int row, int)
{
    // The path and type come from the name cell, which AddRow filled.
    const QTableWidgetItem* item = m_ui->tableWidget->item(row, kName);
    if (!item)
        return;
    if (RefuseDamagedRow(*item))
        return;
    const QString path = item->data(kPathRole).toString();
    // Both values are read before close, and the signal is sent after it.
    const int type = item->type();
    close();
    EmitChosen(path, type);
}

bool CVTXBancoraOpenSessionDlg2::RefuseDamagedRow(const QTableWidgetItem& item)
{
    const QString problem = item.data(kProblemRole).toString();
    if (problem.isEmpty())
        return false;
    ShowModalBox(this, QMessageBox::Warning, windowTitle(),
                 Tr("The session %1 cannot be opened.").arg(item.text()) + QLatin1Char('\n') + problem + QLatin1Char('\n') +
                     item.data(kPathRole).toString());
    return true;
}

void CVTXBancoraOpenSessionDlg2::accept()
{
    // With no current row, or a damaged one, OK does nothing and the dialog stays open.
    const int row = m_ui->tableWidget->currentRow();
    const QTableWidgetItem* item = row >= 0 ? m_ui->tableWidget->item(row, kName) : nullptr;
    if (!item || RefuseDamagedRow(*item))
        return;
    QString text = item->data(kPathRole).toString();
    // When a row has no stored path, its name is used instead.
    if (text.isEmpty())
        text = item->text();
    EmitChosen(text, item->type());
    SaveLayout();
    QDialog::accept();
}

void CVTXBancoraOpenSessionDlg2::reject()
{
    // During a scan, reject goes through closeEvent, which cancels the scan and closes later.
    if (ScanRunning()) {
        close();
        return;
    }
    SaveLayout();
    QDialog::reject();
}

void CVTXBancoraOpenSessionDlg2::openFromOtherLocation()
{
    // The dialog ends as accepted, even though no session was picked.
    emit ShowGeneralOpenImportDialog();
    SaveLayout();
    QDialog::accept();
}

void CVTXBancoraOpenSessionDlg2::OnTableSelectionChanged()
{
    // OK depends only on a current row existing. Damaged rows are refused when OK is pressed.
    m_ui->okButton->setEnabled(m_ui->tableWidget->currentRow() >= 0);
}

// ----------------------------------------------------------- switches

void CVTXBancoraOpenSessionDlg2::TimeFilterStateChanged(int)
{
    // The switch is saved at once, and the rescan reads it through StartScan.
    UserSettings().setValue("OpenSessionDlgTimeFilterEnabled", m_ui->checkBoxTimeFilter->isChecked());
    StartScan();
}

void CVTXBancoraOpenSessionDlg2::OnIncludeSubdirsChanged(bool checked)
{
    UserSettings().setValue("IncludeSessionsInSubdirs", checked);
    m_includeSubfolders = checked;
    m_ui->treeView->setVisible(checked);
    m_ui->groupBox_advancedCache->setVisible(checked);
    // Switches to the size saved for the new layout, when one exists.
    const QSize size = UserSettings().value(checked ? kSubfoldersSizeKey : kSizeKey).toSize();
    if (size.isValid() && !size.isEmpty())
        resize(size);
    StartScan();
}

void CVTXBancoraOpenSessionDlg2::onCurrentChanged(const QModelIndex& current, const QModelIndex&)
{
    // Without a model there is no tree to follow.
    if (!m_model)
        return;
    m_model->highlighted = current;
    m_currentFolder = m_model->filePath(current);
    // The folder is remembered for the next dialog, and the list is scanned again for it.
    Remember(m_currentFolder);
    StartScan();
}

void CVTXBancoraOpenSessionDlg2::onSearchLineEditChanged(const QString& text)
{
    // Matches the two-character minimum of onSearchSearch.
    m_ui->pushButton_searchSearch->setEnabled(text.size() > 1);
}

void CVTXBancoraOpenSessionDlg2::onSearchLineEditReturnPressed() { m_ui->pushButton_searchSearch->setFocus(); }

void CVTXBancoraOpenSessionDlg2::onSearchClean()
{
    m_searchActive = false;
    m_ui->lineEdit_search->clear();
    m_ui->pushButton_searchSearch->setEnabled(false);
    Refill();
}

void CVTXBancoraOpenSessionDlg2::onSearchSearch()
{
    const QString line = m_ui->lineEdit_search->text();
    if (line.size() < 2)
        return;
    m_searchText = line;
    // "12 C/345" is also searched as "12_C_345", the form in which session names join their parts.
    m_underscoreSearchText = QString(line).replace(' ', '_').replace('/', '_');
    m_searchActive = true;
    Refill();
}

void CVTXBancoraOpenSessionDlg2::onDoNotLookForNewSessions(int)
{
    const bool checked = m_ui->checkBox_doNotSearchForNewWithEachChange->isChecked();
    // Saved now. m_cacheOnly picks it up on the next StartScan.
    UserSettings().setValue("OpenSessionDlgDontLookForNewSessions", checked);
    m_ui->pushButton_searchNowForCurrentFolder->setEnabled(checked);
}

void CVTXBancoraOpenSessionDlg2::onDoNotLookForPrimarySessions(int)
{
    // Read by the next scan. The current list stays as it is.
    m_doNotLookForPrimary = m_ui->checkBox_dontSearchPrimary->isChecked();
    UserSettings().setValue("OpenSessionDlgDontLookForPrimaryRecordings", m_doNotLookForPrimary);
}

void CVTXBancoraOpenSessionDlg2::onLookNowButton(bool)
{
    // Read and cleared by ProbeAndFillSessions.
    m_lookNow = true;
    StartScan();
}

// ------------------------------------------------------- cancel, close

void CVTXBancoraOpenSessionDlg2::SetLabelText(bool cancelling)
{
    m_ui->label_updating->setText(cancelling ? Tr("Cancelling scan...") : Tr("Updating list..."));
}

void CVTXBancoraOpenSessionDlg2::SetLabelText() { SetLabelText(false); }

void CVTXBancoraOpenSessionDlg2::OnCancelScanButton()
{
    m_ui->pushButton_cancelScan->hide();
    SetLabelText(true);
    // The delay gives the event loop time to show the new label before StopScan blocks the GUI
    // thread.
    QTimer::singleShot(100, this, &CVTXBancoraOpenSessionDlg2::DoCancelScan);
}

void CVTXBancoraOpenSessionDlg2::DoCancelScan() { StopScan(); }

void CVTXBancoraOpenSessionDlg2::DoCancelScanAndClose()
{
    StopScan();
    // Clears the remembered folder, so the next dialog starts from the working directory.
    Remember(QString());
    close();
}

void CVTXBancoraOpenSessionDlg2::closeEvent(QCloseEvent* event)
{
    if (ScanRunning()) {
        // The scan goes first: the dialog must not end under it.
        event->ignore();
        // m_closing keeps repeated close requests from queueing more than one cancel.
        if (m_closing)
            return;
        m_closing = true;
        m_ui->pushButton_cancelScan->hide();
        SetLabelText(true);
        QTimer::singleShot(100, this, [this] {
            m_closing = false;
            DoCancelScanAndClose();
        });
        return;
    }
    // The layout is saved only when no scan is running.
    SaveLayout();
    QDialog::closeEvent(event);
}

void CVTXBancoraOpenSessionDlg2::SaveLayout()
{
    QSettings settings = UserSettings();
    // The size goes under the key of the current layout.
    settings.setValue(m_includeSubfolders ? kSubfoldersSizeKey : kSizeKey, size());
    settings.beginWriteArray("OpenSessionDlgColsWidths");
    for (int c = 0; c < kColumns; ++c) {
        settings.setArrayIndex(c);
        settings.setValue("width", m_ui->tableWidget->columnWidth(c));
    }
    settings.endArray();
    settings.setValue("OpenSessionSortBy", m_ui->tableWidget->horizontalHeader()->sortIndicatorSection());
    settings.setValue("OpenSessionSortOrder", int(m_ui->tableWidget->horizontalHeader()->sortIndicatorOrder()));
    if (!m_sharedFolderMode)
        settings.setValue("OpenSessionDlgSplitterParts", m_ui->splitter->saveState());
}

void CVTXBancoraOpenSessionDlg2::showEvent(QShowEvent* event)
{
    QSettings settings = UserSettings();
    const QSize size = settings.value(m_includeSubfolders ? kSubfoldersSizeKey : kSizeKey).toSize();
    if (m_includeSubfolders)
        m_ui->groupBox_advancedCache->show();
    // The switch is read again from settings on every show.
    const bool dontLook = settings.value("OpenSessionDlgDontLookForNewSessions", false).toBool();
    m_ui->checkBox_doNotSearchForNewWithEachChange->setChecked(dontLook);
    m_ui->pushButton_searchNowForCurrentFolder->setEnabled(dontLook);
    if (size.isValid() && !size.isEmpty())
        resize(size);
    const int widths = settings.beginReadArray("OpenSessionDlgColsWidths");
    for (int c = 0; c < widths && c < kColumns; ++c) {
        settings.setArrayIndex(c);
        const int width = settings.value("width").toInt();
        // Only positive saved widths are applied. Setting m_widthsRestored stops AddRows from
        // sizing columns itself.
        if (width > 0) {
            m_ui->tableWidget->setColumnWidth(c, width);
            m_widthsRestored = true;
        }
    }
    settings.endArray();
    // Defaults to column 0, ascending, when nothing has been saved.
    m_ui->tableWidget->sortByColumn(settings.value("OpenSessionSortBy", 0).toInt(),
                                    Qt::SortOrder(settings.value("OpenSessionSortOrder", 0).toInt()));
    if (!m_sharedFolderMode)
        m_ui->splitter->restoreState(settings.value("OpenSessionDlgSplitterParts").toByteArray());
    CentreOnActiveWindow(*this);
    QDialog::showEvent(event);
}

}  // namespace Veltrix
