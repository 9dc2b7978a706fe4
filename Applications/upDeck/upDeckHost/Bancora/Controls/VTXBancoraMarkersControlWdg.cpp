/*
 * Shows a track's markers in a three-column table (number, track time, name) and keeps that table,
 * a private copy of the track and the player module in step. A track given to RefreshMarkerTable
 * is copied and laid out row by row in key order. Local edits change the copy and keep keys at
 * 0..n-1; these edits are inserts from the edit dialog, renames in a cell and deletes. Each then
 * goes through ChangesDone, which sends a copy of the whole track to the player or, in read-only
 * mode, reports the change and redraws. Seeking sends a marker's time to the player as a
 * normalized position, while SetTPParameter and SetTRParameter feed back the times that new
 * markers take as "now". Every rebuild republishes the rows as "time - name" strings, and
 * m_tableReady must be false while items are set so that UpdateMarker ignores those changes.
 */
#include "VTXBancoraMarkersControlWdg.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMenu>
#include <QSettings>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/make_shared.hpp>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXButton.h"
#include "VTXConfigAddress.h"
#include "VTXDictationNames.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "VTXRecordingResources.h"
#include "VTXModule.h"
#include "VTXPluginParameter.h"
#include "VTXTimeText.h"
#include "ui_markersControlWdg.h"

namespace Veltrix {

namespace {

// Config address of the track record, used both to send the updated track and to query it from the
// player.
constexpr char kTrackAddress[] = "<dict><dict><key>Track</key></dict></dict>";
// The control panel's placeholder for a marker it wants named after its key.
constexpr char kPanelPlaceholder[] = "__From__CP__qrTy";
// QSettings key for whether the next and previous buttons insert dictation markers instead of
// stepping; read in the constructor and again in LoadSwapMarkersSetting.
constexpr char kSwapSetting[] = "SwapMarkersJumpToDictationsInsert";
// Content ids handed to MakeEffectModuleAddress to address the player and the markers exporter.
constexpr long long kPlayerContent = 1;
constexpr long long kExporterContent = 2;
// Parameter indices as SetTPParameter (player) and SetTRParameter (recorder) receive them;
// kPlayerPosition is also the index ActivateMarker sends.
constexpr int kPlayerDuration = 1;
constexpr int kPlayerPosition = 2;
constexpr int kRecorderState = 0;
constexpr int kRecorderTime = 1;
// Times travel as seconds over 2^53 - 1.
constexpr double kTimeScale = 9007199254740991.0;
// Ids mapped to the three buttons in the signal mapper; only kNextId and kPreviousId lead to a
// step in ProcessValueChange.
constexpr int kInsertId = 0;
constexpr int kNextId = 1;
constexpr int kPreviousId = 2;
// Delay in milliseconds before AddMarker scrolls to the marker it inserted.
constexpr int kScrollDelayMs = 100;

// A null marker counts as unlocked.
bool IsLocked(const boost::shared_ptr<CVTXAudioMarkerCfg>& marker)
{
    return marker && marker->locked == true;
}

// Marker times are stored in milliseconds and FormatDurationHMS takes seconds, so 90500 ms is
// formatted as 90.5 s.
QString TimeText(double milliseconds)
{
    return QString::fromStdString(FormatDurationHMS(milliseconds / 1000.0));
}

}  // namespace

// ------------------------------------------------------------------ table

CVTXTableView::CVTXTableView(QWidget* parent) : QTableWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Cells enter editing only by the edit key, so a double click stays free to activate a marker.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(true);
    // Columns 0, 1 and 2 are number, track time and name; the widget addresses items by these
    // indices throughout.
    setColumnCount(3);
    setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0);"));
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(true);
}

void CVTXTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler runs first, so a double click on a row still emits itemDoubleClicked.
    QTableWidget::mouseDoubleClickEvent(event);
    const int last = rowCount() - 1;
    // The click counts as empty space when the table has no rows or lands below the bottom edge of
    // the last row's first cell.
    const bool belowLastRow = last < 0 || event->pos().y() > visualRect(model()->index(last, 0)).bottom();
    if (!belowLastRow)
        return;
    // Walks up the parent chain to the owning markers widget, which opens the edit dialog for a
    // new marker.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* markers = qobject_cast<CVTXBancoraMarkersControlWdg*>(w)) {
            markers->ShowMarkerEditDialog();
            return;
        }
    }
}

// ----------------------------------------------------------------- widget

CVTXBancoraMarkersControlWdg::CVTXBancoraMarkersControlWdg(boost::shared_ptr<IVTXController> controller,
                                                           QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      ui(new Ui::markersControlWdg),
      m_controller(std::move(controller)),
      m_signalMapper(new QSignalMapper(this))
{
    InitRecordingControlsResources();
    ui->setupUi(this);
    m_table = new CVTXTableView(this);
    ui->verticalLayout->addWidget(m_table);
    m_table->setObjectName(QStringLiteral("MarkersTable"));
    setMouseTracking(true);

    connect(ui->insertSvg, &QPushButton::clicked, this, &CVTXBancoraMarkersControlWdg::ShowMarkerEditDialog);
    // A double click on a row seeks the player to that marker; itemChanged saves edited names.
    connect(m_table, &QTableWidget::itemDoubleClicked, this,
            qOverload<QTableWidgetItem*>(&CVTXBancoraMarkersControlWdg::ActivateMarker));
    connect(m_table, &QTableWidget::itemChanged, this, &CVTXBancoraMarkersControlWdg::UpdateMarker);
    connect(m_table, &QWidget::customContextMenuRequested, this, &CVTXBancoraMarkersControlWdg::HandleContextMenu);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CVTXBancoraMarkersControlWdg::HandleHeaderClick);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &CVTXBancoraMarkersControlWdg::HandleSelectionChange);
    // The mapper lets ProcessValueChange find the button behind an id and read its normalized
    // value.
    m_signalMapper->setMapping(ui->insertSvg, kInsertId);
    m_signalMapper->setMapping(ui->nextSvg, kNextId);
    m_signalMapper->setMapping(ui->previousSvg, kPreviousId);
    connect(ui->previousSvg, &QPushButton::clicked, this, &CVTXBancoraMarkersControlWdg::previousMarker);
    connect(ui->nextSvg, &QPushButton::clicked, this, &CVTXBancoraMarkersControlWdg::nextMarker);
    connect(m_signalMapper, &QSignalMapper::mappedInt, this,
            qOverload<int>(&CVTXBancoraMarkersControlWdg::ProcessValueChange));
    // The filter catches the table's resizes for FitWholeRows and its Delete key.
    m_table->installEventFilter(this);

    // The number column is narrower than the style's smallest section.
    m_table->horizontalHeader()->setMinimumSectionSize(25);
    m_table->setColumnWidth(0, 25);
    m_table->setColumnWidth(1, 75);
    m_table->setColumnWidth(2, 170);
    m_table->setHorizontalHeaderLabels({tr("#"), tr("Track Time"), tr("Marker Name")});
    // Starts sorted by the number column, that is by key, which after SortMarkersByTime is time
    // order.
    m_table->sortByColumn(0, Qt::AscendingOrder);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->horizontalHeader()->setStyleSheet(QStringLiteral("QWidget{background-color: black;}"));
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section {background-color: black; color: rgb(220,220,220); border-width: 0px;}"));
    // The track time's header stands whole in every language; the names take
    // what is left, so the list needs no scroll bar across.
    QHeaderView* header = m_table->horizontalHeader();
    header->ensurePolished();
    // Width of the translated time header plus the header margin on both sides and 2 pixels; e.g.
    // text of 80 px with a 4 px margin gives 90, which wins over the 75 px floor.
    const int timeHeader = header->fontMetrics().horizontalAdvance(m_table->horizontalHeaderItem(1)->text()) +
                           2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    m_table->setColumnWidth(1, qMax(75, timeHeader));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->setStyleSheet(QStringLiteral("selection-background-color: rgb(251,199,41); selection-color: rgb(0,0,0)"));

    // Parented to the active window rather than to this widget; its MarkerAdded feeds the
    // two-argument AddMarker.
    m_dialog = new CVTXBancoraMarkerEditDlg(QApplication::activeWindow());
    connect(m_dialog.data(), &CVTXBancoraMarkerEditDlg::MarkerAdded, this,
            qOverload<const QString&, double>(&CVTXBancoraMarkersControlWdg::AddMarker));

    // The buttons never take focus, so clicking them leaves keyboard focus, which keyPressEvent
    // checks, on the table.
    for (QPushButton* b : {ui->insertSvg, ui->nextSvg, ui->previousSvg}) {
        b->show();
        b->setFocusPolicy(Qt::NoFocus);
    }
    // Moves the table to the top of the layout and puts a fixed-height spacer under it;
    // FitWholeRows sets that spacer to the room left below the last whole row.
    ui->verticalLayout->insertWidget(0, m_table);
    m_rowsRest = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    ui->verticalLayout->insertItem(1, m_rowsRest);
    ui->verticalLayout->setContentsMargins(4, 4, 4, 4);

    // The swap flag starts from the stored setting, false when none is stored.
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    m_swapMarkers = settings.value(kSwapSetting, false).toBool();
}

CVTXBancoraMarkersControlWdg::~CVTXBancoraMarkersControlWdg()
{
    // The dialog may belong to another window; whoever goes first takes it.
    delete m_dialog.data();
    delete ui;
}

double CVTXBancoraMarkersControlWdg::CurrentTrackTime() const
{
    // Seconds: the recorder's time while its state is 2, the top of the 0..2 range SetTRParameter
    // maps it to, otherwise the player's position.
    return m_recordState == 2.0f ? m_recordedTime : m_playPosition;
}

bool CVTXBancoraMarkersControlWdg::NameEditable(const boost::shared_ptr<CVTXAudioMarkerCfg>& marker) const
{
    // A name cell is editable only for an unlocked marker while editing is not refused.
    return !IsLocked(marker) && !EditingRefused();
}

boost::shared_ptr<CVTXAudioMarkersCfg> CVTXBancoraMarkersControlWdg::GetMarkers() const
{
    // Null when there is no track or its markers are not a CVTXAudioMarkersCfg.
    if (!m_track)
        return boost::shared_ptr<CVTXAudioMarkersCfg>();
    return boost::dynamic_pointer_cast<CVTXAudioMarkersCfg>(m_track->markers);
}

// ---------------------------------------------------------------- inserting

void CVTXBancoraMarkersControlWdg::AddMarker(const QString& name, double time)
{
    // Dialog entry point: markers inserted from the dialog are never locked.
    AddMarker(name, time, false);
}

void CVTXBancoraMarkersControlWdg::AddMarker(const QString& name, double time, bool locked)
{
    // Nothing is inserted while editing is refused or without a track and a controller.
    if (EditingRefused() || !m_track || !m_controller)
        return;
    auto& markers = m_track->Markers().markers;
    // The new key is one past the highest, e.g. keys 0..2 give 3, and an empty map starts at 0;
    // SortMarkersByTime renumbers afterwards.
    const long long key = markers.empty() ? 0 : markers.rbegin()->first + 1;
    auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
    // A time of 0 means now: CurrentTrackTime in seconds times 1000, e.g. 12.5 s becomes 12500 ms.
    marker->time = time != 0.0 ? time : 1000.0 * CurrentTrackTime();
    // The panel placeholder becomes "Panel #" and the key before sorting, e.g. "Panel #3"; after
    // sorting, the marker's key can differ from that number.
    marker->name = name == QLatin1String(kPanelPlaceholder) ? "Panel #" + std::to_string(key) : name.toStdString();
    marker->locked = locked;
    markers[key] = marker;
    SortMarkersByTime();

    // Sorting replaced every marker with a copy under a new key, so the new marker is found again
    // by value; the first equal marker gives the key kept for scrolling.
    for (const auto& entry : markers) {
        auto m = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second);
        if (m && *m == *marker) {
            m_latestMarkerRow = static_cast<int>(entry.first);
            break;
        }
    }
    ChangesDone();
    QTimer::singleShot(kScrollDelayMs, this, &CVTXBancoraMarkersControlWdg::scrollToLatestMarker);
}

// Keys 0..n-1 in time order; equal times keep their key order.
void CVTXBancoraMarkersControlWdg::SortMarkersByTime()
{
    auto& markers = m_track->Markers().markers;
    VTXLongToObjectMap rest;
    // Moves every entry into rest, leaving the map empty to be refilled in time order.
    rest.swap(markers);
    std::vector<double> times;
    for (const auto& entry : rest)
        if (auto m = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second))
            times.push_back(m->time);
    // For each sorted time the loop below takes the first remaining marker with that time in key
    // order, so equal times keep their key order; e.g. 0:5000, 1:2000, 2:5000 become 0:2000,
    // 1:5000 (old 0), 2:5000 (old 2).
    std::stable_sort(times.begin(), times.end());
    long long next = 0;
    for (double t : times) {
        for (auto it = rest.begin(); it != rest.end(); ++it) {
            auto m = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(it->second);
            if (!m || m->time != t)
                continue;
            // Each marker is stored as a fresh copy, so a record held elsewhere keeps its old key
            // and values.
            auto copy = boost::make_shared<CVTXAudioMarkerCfg>();
            *copy = *m;
            markers[next++] = copy;
            // The loop breaks right after erasing, so the invalidated iterator is never advanced.
            rest.erase(it);
            break;
        }
    }
}

void CVTXBancoraMarkersControlWdg::RenumberMarkers()
{
    auto& markers = m_track->Markers().markers;
    VTXLongToObjectMap renumbered;
    long long next = 0;
    // Keys become 0..n-1 in their current order, e.g. 0, 2, 3 after a delete become 0, 1, 2.
    for (const auto& entry : markers)
        renumbered[next++] = entry.second;
    markers.swap(renumbered);
}

// After a local change: an exported session keeps its markers here until the
// main window writes them back; otherwise the player gets the whole track.
void CVTXBancoraMarkersControlWdg::ChangesDone()
{
    if (m_readOnly) {
        emit MarkersUpdatedInExportedSession();
        RefreshMarkerTable(m_track);
    } else {
        SendTrackToPlayer();
    }
}

void CVTXBancoraMarkersControlWdg::SendToSlot(IVTXMessagePtr configMessage, long long content)
{
    // The config message travels in a module event addressed to the module for the given content
    // at index 0, sent from this widget's sender id.
    auto event = boost::make_shared<CVTXMessageEvent>(kGUIConnection, m_senderId, MakeEffectModuleAddress(content, 0),
                                                      EventType::FxModuleEvent, EventID::FxConfigMessageSent,
                                                      configMessage);
    m_controller->SendMessage(event, std::vector<std::string>());
}

void CVTXBancoraMarkersControlWdg::SendTrackToPlayer()
{
    if (!m_controller || !m_track)
        return;
    // The engine reads the record on its own thread: it gets a copy, so that
    // later edits here never change what it is reading.
    auto copy = boost::make_shared<CVTXAudioTrackCfg>();
    *copy = *m_track;
    SendToSlot(boost::make_shared<CVTXConfigMessage>("", "", kTrackAddress, "", CmdUpdate, CVTXSerializablePtr(copy)),
               kPlayerContent);
}

void CVTXBancoraMarkersControlWdg::RequestPlayerTrack()
{
    if (!m_controller)
        return;
    // The query, unlike the update, carries this widget's connection and sender id.
    SendToSlot(boost::make_shared<CVTXConfigMessage>(kGUIConnection, m_senderId, kTrackAddress, "", CmdQuery,
                                                     std::string()),
               kPlayerContent);
}

// ----------------------------------------------------------------- the table

void CVTXBancoraMarkersControlWdg::RefreshMarkerTable(boost::shared_ptr<CVTXAudioTrackCfg> track)
{
    // Off while the table is rebuilt, so the itemChanged signals raised while items are set are
    // ignored by UpdateMarker.
    m_tableReady = false;
    // A track other than the one held is copied, so later edits here never reach the caller's
    // record; the same pointer or null is taken as is.
    if (track && track != m_track) {
        auto copy = boost::make_shared<CVTXAudioTrackCfg>();
        *copy = *track;
        m_track = copy;
    } else {
        m_track = track;
    }
    m_table->clearContents();
    // Rows are removed from the bottom up until none remain.
    for (int row = m_table->rowCount() - 1; row >= 0; --row)
        m_table->removeRow(row);
    // Sorting is off while filling so rows stay where they are inserted; turning it on afterwards
    // sorts by the current sort column.
    m_table->setSortingEnabled(false);

    if (m_track) {
        // Rows by position in key order, so that keys with gaps never place a
        // row beyond the end; each row keeps its key in its items.
        int row = 0;
        for (const auto& entry : m_track->Markers().markers) {
            auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second);
            if (!marker)
                continue;
            const int key = static_cast<int>(entry.first);
            m_table->insertRow(row);
            auto* number = new QTableWidgetItem;
            // The number column shows key + 1 as an integer, so it sorts numerically.
            number->setData(Qt::DisplayRole, key + 1);
            number->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            auto* time = new QTableWidgetItem(TimeText(marker->time));
            time->setToolTip(time->text());
            // Time and name items both keep the key, which seeking, renaming and deleting read
            // wherever sorting has moved the row.
            time->setData(Qt::UserRole, key);
            time->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            auto* name = new QTableWidgetItem(QString::fromStdString(marker->name));
            name->setToolTip(name->text());
            name->setData(Qt::UserRole, key);
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (NameEditable(marker))
                flags |= Qt::ItemIsEditable;
            name->setFlags(flags);
            m_table->setItem(row, 0, number);
            m_table->setItem(row, 1, time);
            m_table->setItem(row, 2, name);
            m_table->resizeRowToContents(row);
            ++row;
        }
    }
    m_table->setSortingEnabled(true);
    // Zero makes FitWholeRows measure the tallest row of the new contents again.
    m_naturalRow = 0;
    FitWholeRows();
    m_tableReady = true;
    // Republishes the list and the selection for the new rows.
    HandleHeaderClick(-1);

    if (!m_controller)
        return;
    // When the module at the whole-config address offers a markers exporter, its fresh config goes
    // to the exporter content after every rebuild.
    auto* source = dynamic_cast<IVTXMarkersExporterSource*>(m_controller->FindModule(kWholeConfigAddress));
    if (!source)
        return;
    if (CVTXSerializablePtr exporter = source->CreateMarkersExporterCfg())
        SendToSlot(boost::make_shared<CVTXConfigMessage>("", "", kWholeConfigAddress, "", CmdUpdate, exporter),
                   kExporterContent);
}

void CVTXBancoraMarkersControlWdg::ClearMarkers()
{
    // Empties both the track's markers and the table, without sending anything to the player or
    // republishing the list.
    if (m_track)
        m_track->Markers().markers.clear();
    m_table->clearContents();
    for (int row = m_table->rowCount() - 1; row >= 0; --row)
        m_table->removeRow(row);
}

QTableWidgetItem* CVTXBancoraMarkersControlWdg::SelectedItem(int column) const
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    // With single row selection a whole row is exactly three items; any other count, including
    // none, gives null.
    if (selected.size() != 3)
        return nullptr;
    for (QTableWidgetItem* item : selected)
        if (item->column() == column)
            return item;
    return nullptr;
}

QString CVTXBancoraMarkersControlWdg::ListText(int row) const
{
    // This "time - name" text is what MarkerListChanged publishes and what SelectRowByListText
    // matches; missing items give an empty string.
    QTableWidgetItem* time = m_table->item(row, 1);
    QTableWidgetItem* name = m_table->item(row, 2);
    if (!time || !name)
        return QString();
    return time->text() + QStringLiteral(" - ") + name->text();
}

void CVTXBancoraMarkersControlWdg::HandleHeaderClick(int)
{
    // Collected in the table's visual order, so after a header click the list follows the new
    // sort.
    QStringList list;
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (m_table->item(row, 1) && m_table->item(row, 2))
            list << ListText(row);
    emit MarkerListChanged(list);
    HandleSelectionChange();
}

void CVTXBancoraMarkersControlWdg::HandleSelectionChange()
{
    // Emits only when a whole row is selected.
    if (QTableWidgetItem* item = SelectedItem(1))
        emit MarkerSelected(ListText(item->row()));
}

void CVTXBancoraMarkersControlWdg::SelectRowByListText(const QString& text, bool activate)
{
    // When two rows share time and name, the first one wins.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (ListText(row) != text)
            continue;
        m_table->selectRow(row);
        if (activate)
            ActivateMarker(m_table->item(row, 1));
        return;
    }
}

// Entry points for lists showing the published strings: activation selects and seeks, selection
// only selects.
void CVTXBancoraMarkersControlWdg::ActivateMarker(QListWidgetItem* item)
{
    if (item)
        SelectRowByListText(item->text(), true);
}

void CVTXBancoraMarkersControlWdg::SelectMarker(QListWidgetItem* item)
{
    if (item)
        SelectRowByListText(item->text(), false);
}

void CVTXBancoraMarkersControlWdg::scrollToLatestMarker()
{
    // Nothing happens when no item stands at that row.
    if (QTableWidgetItem* item = m_table->item(m_latestMarkerRow, 0))
        m_table->scrollToItem(item);
}

// ------------------------------------------------------- seeking and stepping

void CVTXBancoraMarkersControlWdg::ActivateMarker(QTableWidgetItem* item)
{
    if (!item || !m_track)
        return;
    // The key is read from the time column of the item's row, so a double click on any column
    // seeks.
    QTableWidgetItem* keyItem = m_table->item(item->row(), 1);
    if (!keyItem)
        return;
    // The key becomes the current marker even when the lookup below finds nothing.
    m_currentMarkerId = keyItem->data(Qt::UserRole).toInt();
    auto marker = m_track->Markers().GetMarker(m_currentMarkerId);
    if (!marker || !m_controller)
        return;
    // Position goes out normalized: milliseconds to seconds, then divided by kTimeScale, e.g.
    // 90000 ms is sent as 90 / kTimeScale.
    m_controller->SendParameterChange(sParameterChange(MakeEffectModuleAddress(kPlayerContent, 0), kGUIConnection,
                                                       m_senderId, kPlayerPosition,
                                                       marker->time / 1000.0 / kTimeScale));
    emit TrackTimeSet(TimeText(marker->time));
}

void CVTXBancoraMarkersControlWdg::StepNext()
{
    // With no current item the step goes to the first row, otherwise to the row after the current
    // one; it seeks only if a whole row ends up selected.
    m_table->selectRow(m_table->currentItem() ? m_table->currentRow() + 1 : 0);
    if (QTableWidgetItem* item = SelectedItem(1))
        ActivateMarker(item);
}

void CVTXBancoraMarkersControlWdg::StepPrevious()
{
    const int row = m_table->currentRow();
    // No current row means nothing to step back from.
    if (row == -1)
        return;
    m_table->selectRow(row - 1);
    if (QTableWidgetItem* item = SelectedItem(1))
        ActivateMarker(item);
}

void CVTXBancoraMarkersControlWdg::ProcessValueChange(int controlId)
{
    ProcessValueChange(controlId, -1.0);
}

void CVTXBancoraMarkersControlWdg::ProcessValueChange(int controlId, double value)
{
    // Steps are refused, with a signal, while no session is open or an export runs.
    if (!m_sessionOpen) {
        emit NoSessionOpen();
        return;
    }
    if (m_exporting) {
        emit IsExporting();
        return;
    }
    // -1 means no value was given: it is read from the button mapped to the id, and 0 is used when
    // that mapping is not a CVTXButton.
    if (value == -1.0) {
        auto* button = qobject_cast<CVTXButton*>(m_signalMapper->mapping(controlId));
        value = button ? button->normalizedValue() : 0.0;
    }
    // Only a value of exactly 1.0 acts; any other, such as the 0 for a missing button, does
    // nothing.
    if (value != 1.0)
        return;
    if (controlId == kNextId)
        StepNext();
    else if (controlId == kPreviousId)
        StepPrevious();
}

// Calls from outside skip the button read by passing 1.0.
void CVTXBancoraMarkersControlWdg::ClickOnNextButton()
{
    ProcessValueChange(kNextId, 1.0);
}

void CVTXBancoraMarkersControlWdg::ClickOnPreviousButton()
{
    ProcessValueChange(kPreviousId, 1.0);
}

void CVTXBancoraMarkersControlWdg::nextMarker()
{
    // With navigation on and the swap setting set, the button asks the main window for a dictation
    // macro instead of stepping; SetNavigationTooltips labels the buttons the same way.
    if (m_navigation && m_swapMarkers)
        emit InsertDictationMacroThruMainWnd(0);
    else
        StepNext();
}

void CVTXBancoraMarkersControlWdg::previousMarker()
{
    if (m_navigation && m_swapMarkers)
        emit InsertDictationMacroThruMainWnd(1);
    else
        StepPrevious();
}

// ------------------------------------------------------ renaming and deleting

void CVTXBancoraMarkersControlWdg::UpdateMarker(QTableWidgetItem* item)
{
    // m_tableReady blocks the changes RefreshMarkerTable and SetReadOnlyMode raise while they set
    // items or flags.
    if (!m_tableReady || !item || !m_track || EditingRefused())
        return;
    // The key stored in the item finds the marker in the held track copy.
    auto marker = m_track->Markers().GetMarker(item->data(Qt::UserRole).toInt());
    if (!marker)
        return;
    marker->name = item->text().toStdString();
    // Outside read-only mode the player gets the whole changed track.
    if (!m_readOnly) {
        SendTrackToPlayer();
        return;
    }
    emit MarkersUpdatedInExportedSession();
    // Rebuilt after the item has finished reporting its change: the rebuild
    // deletes it.
    QTimer::singleShot(0, this, [this] { RefreshMarkerTable(m_track); });
}

void CVTXBancoraMarkersControlWdg::RenameSelected(const QString& name)
{
    // Setting the text raises itemChanged, and UpdateMarker then stores the new name.
    if (QTableWidgetItem* item = SelectedItem(2))
        item->setText(name);
}

void CVTXBancoraMarkersControlWdg::HandleSetMarkerAsDictStart()
{
    RenameSelected(DictateStartedName());
}

void CVTXBancoraMarkersControlWdg::HandleSetMarkerAsDictEnd()
{
    RenameSelected(DictateStoppedName());
}

void CVTXBancoraMarkersControlWdg::HandleEditMarkerNameAction()
{
    // Opens the cell editor directly, since the table's edit triggers otherwise allow only the
    // edit key.
    if (QTableWidgetItem* item = SelectedItem(2))
        m_table->editItem(item);
}

bool CVTXBancoraMarkersControlWdg::DeleteSelectedMarker(bool byKey)
{
    // Returns true when it stops because editing is refused, the marker is locked on a key press,
    // or the user answers No; false when no whole row is selected, the key is unknown, or the
    // marker was deleted. keyPressEvent accepts Delete only on true.
    if (EditingRefused())
        return true;
    QTableWidgetItem* keyItem = SelectedItem(1);
    if (!keyItem || !m_track)
        return false;
    const long long key = keyItem->data(Qt::UserRole).toInt();
    auto marker = m_track->Markers().GetMarker(key);
    if (!marker)
        return false;
    // Locked markers are kept only on the Delete key; the context menu leaves out its delete entry
    // for them instead.
    if (byKey && IsLocked(marker))
        return true;
    const QString title = parentWidget() ? parentWidget()->windowTitle() : QString();
    const QString text = tr("Are you sure to remove Marker ") + QLatin1Char('"') +
                         QString::fromStdString(marker->name) + QLatin1Char('"') + QStringLiteral(" ?");
    // Any answer other than No deletes.
    if (ShowModalBox(QApplication::activeWindow(), QMessageBox::Question, title, text,
                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::No)
        return true;
    // Erasing, then renumbering, keeps keys at 0..n-1 before the change goes out.
    m_track->Markers().markers.erase(key);
    RenumberMarkers();
    ChangesDone();
    // Selects the last row of the table as it stands after ChangesDone.
    m_table->selectRow(m_table->rowCount() - 1);
    return false;
}

void CVTXBancoraMarkersControlWdg::HandleDeleteMarkerAction()
{
    DeleteSelectedMarker(false);
}

void CVTXBancoraMarkersControlWdg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && m_table->hasFocus() && DeleteSelectedMarker(true)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// At rest the list shows whole rows only: all rows take the tallest row's
// height (or the room, when less), and the table leaves the rest of its room
// under the last whole row empty.
void CVTXBancoraMarkersControlWdg::FitWholeRows()
{
    // Measured once per rebuild: the tallest row after fitting each to its contents, but at least
    // the default height set in the constructor.
    if (m_naturalRow <= 0) {
        m_naturalRow = m_table->verticalHeader()->defaultSectionSize();
        for (int r = 0; r < m_table->rowCount(); ++r) {
            m_table->resizeRowToContents(r);
            m_naturalRow = qMax(m_naturalRow, m_table->rowHeight(r));
        }
    }
    // The room of the table and the rest under it, as the layout was given it
    // (the layout holds its rectangle before it places the two).
    const QMargins margins = ui->verticalLayout->contentsMargins();
    // Height the layout has for the table and the spacer together, with its margins taken off.
    const int total = ui->verticalLayout->geometry().height() - margins.top() - margins.bottom();
    // The header and both frame edges are no room for rows.
    const int chrome = m_table->horizontalHeader()->height() + 2 * m_table->frameWidth();
    // Room counts from the table's least height when the layout gives less.
    const int room = qMax(total, m_table->minimumSizeHint().height()) - chrome;
    if (total <= 0 || room <= 0)
        return;
    // Rows take their natural height, or the whole room when that is smaller, and rest is what is
    // left under the last whole row; e.g. a room of 130 and rows of 40 give 3 rows and a rest of
    // 10.
    int row = room >= m_naturalRow ? m_naturalRow : room;
    int rest = room % row;
    // The table never goes below its own least height for the rest: the rows grow into it instead.
    if (total - rest < m_table->minimumSizeHint().height()) {
        // Rows then stretch to share the room among the same count: 130 / (130 / 40) = 130 / 3 =
        // 43 px each, with no rest.
        row = room / (room / row);
        rest = 0;
    }
    // Only rows at another height are set.
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->rowHeight(r) != row)
            m_table->setRowHeight(r, row);
    // The spacer and the layout change only when the rest differs, so the resize the relayout
    // sends back here ends the cycle once the rest is stable.
    if (rest != m_rowsRest->sizeHint().height()) {
        m_rowsRest->changeSize(0, rest, QSizePolicy::Minimum, QSizePolicy::Fixed);
        ui->verticalLayout->invalidate();
    }
}

// Delete pressed in the table itself (a cell editor gets its own keys): the
// table would take it for its keyboard search, here it deletes.
bool CVTXBancoraMarkersControlWdg::eventFilter(QObject* watched, QEvent* event)
{
    // Now, and again once the layout has placed the table and the rest under it.
    if (watched == m_table && event->type() == QEvent::Resize) {
        FitWholeRows();
        QTimer::singleShot(0, this, &CVTXBancoraMarkersControlWdg::FitWholeRows);
    }
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The key is always consumed here, whatever DeleteSelectedMarker returns.
        DeleteSelectedMarker(true);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CVTXBancoraMarkersControlWdg::HandleContextMenu(const QPoint& pos)
{
    if (EditingRefused())
        return;
    bool locked = false;
    // The lock is checked only while the table has focus; otherwise the full menu shows.
    if (m_table->hasFocus() && m_track)
        if (QTableWidgetItem* keyItem = SelectedItem(1))
            locked = IsLocked(m_track->Markers().GetMarker(keyItem->data(Qt::UserRole).toInt()));

    // The actions belong to this menu on the stack and are deleted with it once exec returns.
    QMenu menu;
    QAction* insert = new QAction(tr("Insert Marker"), &menu);
    insert->setShortcut(QKeySequence(tr("F9")));
    QAction* edit = new QAction(tr("Edit Marker Name"), &menu);
    edit->setShortcut(QKeySequence(tr("F2")));
    QAction* remove = new QAction(tr("Delete Marker"), &menu);
    remove->setShortcut(QKeySequence(tr("Del")));
    QAction* dictStart = new QAction(tr("Set as dictation start"), &menu);
    QAction* dictEnd = new QAction(tr("Set as dictation end"), &menu);
    // Without a current item only Insert Marker stays enabled.
    if (!m_table->currentItem())
        for (QAction* a : {edit, remove, dictStart, dictEnd})
            a->setEnabled(false);
    connect(insert, &QAction::triggered, this, &CVTXBancoraMarkersControlWdg::ShowMarkerEditDialog);
    connect(edit, &QAction::triggered, this, &CVTXBancoraMarkersControlWdg::HandleEditMarkerNameAction);
    connect(remove, &QAction::triggered, this, &CVTXBancoraMarkersControlWdg::HandleDeleteMarkerAction);
    connect(dictStart, &QAction::triggered, this, &CVTXBancoraMarkersControlWdg::HandleSetMarkerAsDictStart);
    connect(dictEnd, &QAction::triggered, this, &CVTXBancoraMarkersControlWdg::HandleSetMarkerAsDictEnd);
    menu.addAction(insert);
    menu.addSeparator();
    // A locked marker gets only the insert entry.
    if (!locked) {
        menu.addAction(edit);
        menu.addAction(remove);
        menu.addSeparator();
        menu.addAction(dictStart);
        menu.addAction(dictEnd);
    }
    // The requested position is in the table viewport's coordinates.
    menu.exec(m_table->viewport()->mapToGlobal(pos));
}

// ------------------------------------------------------------- edit dialog

void CVTXBancoraMarkersControlWdg::ShowMarkerEditDialog()
{
    // Without an open session the dialog is refused with a signal.
    if (!m_sessionOpen) {
        emit NoSessionOpen();
        return;
    }
    if (!m_dialog)
        return;
    // The dialog gets the current time in seconds and the names already in the table, and starts
    // with an empty name.
    m_dialog->SetCurrentTrackPosition(CurrentTrackTime());
    m_dialog->ClearMarkerName();
    QStringList names;
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (QTableWidgetItem* name = m_table->item(row, 2))
            names << name->text();
    m_dialog->SetExistingMarkerNames(names);
    m_dialog->setWindowFlags(m_dialog->windowFlags() | Qt::WindowStaysOnTopHint);
    // Shown modeless: this returns at once, and AddMarker runs when the dialog reports a marker.
    m_dialog->show();
}

// ------------------------------------------------------- state from outside

void CVTXBancoraMarkersControlWdg::SetTPParameter(int index, double value)
{
    if (index == kPlayerDuration) {
        // Duration and position arrive normalized over kTimeScale and become seconds.
        if (m_dialog)
            m_dialog->SetPlayTrackDuration(value * kTimeScale);
    } else if (index == kPlayerPosition) {
        const double seconds = value * kTimeScale;
        // The position is replaced only when it moves by more than a tenth of a second; e.g. 10.00
        // to 10.05 s is ignored, 10.00 to 10.2 s is taken.
        if (std::fabs(static_cast<float>(seconds - m_playPosition)) > 0.1f)
            m_playPosition = seconds;
    }
}

void CVTXBancoraMarkersControlWdg::SetTRParameter(int index, double value)
{
    if (index == kRecorderTime)
        m_recordedTime = value * kTimeScale;
    else if (index == kRecorderState)
        m_recordState = static_cast<float>(NormalizedToValue(value, kCurveList, 0.0, 2.0));
}

void CVTXBancoraMarkersControlWdg::SetTrackDuration(double seconds)
{
    m_trackDuration = seconds;
    // The dialog receives the same duration.
    if (m_dialog)
        m_dialog->SetTrackDuration(seconds);
}

void CVTXBancoraMarkersControlWdg::SessionOpen(bool open)
{
    m_sessionOpen = open;
    // Closing a session resets every time source, so a later insert starts from 0.
    if (!open) {
        m_playPosition = 0.0;
        m_recordState = 0.0f;
        m_recordedTime = 0.0;
    }
    for (QPushButton* b : {ui->insertSvg, ui->nextSvg, ui->previousSvg})
        b->setEnabled(open);
}

void CVTXBancoraMarkersControlWdg::SetIsExporting(bool exporting)
{
    m_exporting = exporting;
}

void CVTXBancoraMarkersControlWdg::SetReadOnlyMode(bool readOnly)
{
    SetReadOnlyMode(readOnly, false);
}

void CVTXBancoraMarkersControlWdg::SetReadOnlyMode(bool readOnly, bool allowed)
{
    m_readOnly = readOnly;
    m_editingAllowed = allowed;
    // Insert stays available in read-only mode only when editing is allowed.
    ui->insertSvg->setEnabled(!readOnly || allowed);
    if (m_dialog)
        m_dialog->SetReadOnlyAndAllowedEditing(readOnly, allowed);
    // The rows already shown follow the new rights.
    m_tableReady = false;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem* name = m_table->item(row, 2);
        if (!name || !m_track)
            continue;
        // The editable flag is cleared, then set again from the marker's lock and the new rights.
        Qt::ItemFlags flags = name->flags() & ~Qt::ItemIsEditable;
        if (NameEditable(m_track->Markers().GetMarker(name->data(Qt::UserRole).toInt())))
            flags |= Qt::ItemIsEditable;
        name->setFlags(flags);
    }
    m_tableReady = true;
}

void CVTXBancoraMarkersControlWdg::ChangeLanguage(int) {}

void CVTXBancoraMarkersControlWdg::SetNavigationTooltips()
{
    // Same condition as in nextMarker and previousMarker, so the tooltips match what the buttons
    // do.
    if (m_navigation && m_swapMarkers) {
        ui->previousSvg->setToolTip(tr("Insert Dictation Start Marker"));
        ui->nextSvg->setToolTip(tr("Insert Dictation End Marker"));
    } else {
        ui->previousSvg->setToolTip(tr("Move to Previous Marker"));
        ui->nextSvg->setToolTip(tr("Move to Next Marker"));
    }
}

void CVTXBancoraMarkersControlWdg::UpdateNavigationTooltips(bool navigation)
{
    m_navigation = navigation;
    SetNavigationTooltips();
}

void CVTXBancoraMarkersControlWdg::LoadSwapMarkersSetting()
{
    // With navigation off the stored setting is not read again.
    if (!m_navigation)
        return;
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    m_swapMarkers = settings.value(kSwapSetting, false).toBool();
    SetNavigationTooltips();
}

void CVTXBancoraMarkersControlWdg::setZoomFactor()
{
    setZoomFactor(1.0f);
}

void CVTXBancoraMarkersControlWdg::setZoomFactor(float factor)
{
    // An unchanged factor does nothing, so the no-argument call does nothing while the factor is
    // already 1.
    if (factor == m_zoomFactor)
        return;
    m_zoomFactor = factor;
    // The buttons get a fixed 96 by 48 size scaled by the factor, e.g. 1.5 gives 144 by 72.
    const QSize size(static_cast<int>(std::lround(96 * factor)), static_cast<int>(std::lround(48 * factor)));
    for (QPushButton* b : {ui->insertSvg, ui->nextSvg, ui->previousSvg}) {
        b->setMinimumSize(size);
        b->setMaximumSize(size);
    }
    adjustSize();
}

void CVTXBancoraMarkersControlWdg::enterEvent(QEvent* event)
{
    emit GuiAreaChanged(3);
    QWidget::enterEvent(event);
}

void CVTXBancoraMarkersControlWdg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

}  // namespace Veltrix
