/*
 * Tests the marker list widget and its edit dialog against a fake engine that records what the
 * widget sends. The Markers fixture builds a parent window, opens a session, loads a three-marker
 * track and clears the engine, so each test sees only traffic from its own actions. Edits normally
 * go out as a whole track record to the player at kPlayer, with keys renumbered in time order, and
 * the table waits for the player's refresh. In a read-only exported session with editing rights,
 * the widget instead applies changes locally and announces them. Seeks go out as parameter 2, in
 * seconds divided by kTimeScale.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "GuiFixtures.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXModule.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Player time parameters are seconds divided by this value. LastSeek multiplies back by it and by
// 1000, so a 10 s seek sent as 10 / kTimeScale reads as 10000 ms.
constexpr double kTimeScale = 9007199254740991.0;
constexpr char kTrackAddress[] = "<dict><dict><key>Track</key></dict></dict>";
// Every update, query and seek from the widget is expected at this module address.
const std::string kPlayer = MakeEffectModuleAddress(1, 0);

// One marker as a test lists it: its key in the track's marker map, its display name, its time in
// milliseconds (3725000 shows as 01:02:05) and its locked flag.
struct sMarker {
    long long key;
    const char* name;
    double time;
    bool locked;
};

boost::shared_ptr<CVTXAudioTrackCfg> Track(const std::vector<sMarker>& markers)
{
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    for (const sMarker& m : markers) {
        auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
        marker->name = m.name;
        marker->time = m.time;
        marker->locked = m.locked;
        track->Markers().markers[m.key] = marker;
    }
    return track;
}

// "key:name@time" in key order, "!" after a locked marker.
std::string Summary(const CVTXAudioMarkersCfg& markers)
{
    std::ostringstream out;
    // Fifteen digits keep times such as 3725500 whole; the default six would print 3.7255e+06.
    out.precision(15);
    // tellp is non-zero only after the first entry, so separators go between entries and never
    // before the first.
    for (const auto& entry : markers.markers) {
        auto m = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second);
        out << (out.tellp() > 0 ? " " : "") << entry.first << ":" << m->name << "@" << m->time
            << (m->locked == true ? "!" : "");
    }
    return out.str();
}

// The track record carried by a message the widget sent to the player.
boost::shared_ptr<CVTXAudioTrackCfg> SentTrack(const sSentMessage& sent)
{
    EXPECT_EQ(sent.connection, kGUIConnection);
    EXPECT_EQ(sent.sender, "Markers Control Widget");
    EXPECT_EQ(sent.address, kPlayer);
    EXPECT_EQ(sent.eventType, EventType::FxModuleEvent);
    EXPECT_EQ(sent.eventID, EventID::FxConfigMessageSent);
    auto event = boost::dynamic_pointer_cast<CVTXMessageEvent>(sent.message);
    auto config = event ? boost::dynamic_pointer_cast<CVTXConfigMessage>(event->GetCarriedMessage()) : nullptr;
    if (!config) {
        ADD_FAILURE() << "no configuration message carried";
        return nullptr;
    }
    EXPECT_EQ(config->GetAddress(), kTrackAddress);
    EXPECT_EQ(config->GetCommand(), CmdUpdate);
    // Updates carry empty connection and sender IDs; a track query fills both in, as
    // AsksThePlayerForItsTrack checks.
    EXPECT_EQ(config->GetConnectionID(), "");
    EXPECT_EQ(config->GetSenderID(), "");
    return boost::dynamic_pointer_cast<CVTXAudioTrackCfg>(config->GetConfig());
}

// The marker list of an open session showing a track of three markers.
struct Markers {
    // The default track has keys 0 to 2 at 5 s, 10 s and 1:02:05. Passing open as false starts
    // without a session.
    explicit Markers(const std::vector<sMarker>& markers = {{0, "a", 5000, false},
                                                            {1, "b", 10000, false},
                                                            {2, "c", 3725000, false}},
                     bool open = true)
    {
        // The delete confirmation box takes this window's title, as DeleteAsksAndRenumbers checks.
        parent.setWindowTitle("Notavi KALX");
        parent.resize(400, 500);
        (new QVBoxLayout(&parent))->addWidget(&widget);
        if (open)
            widget.SessionOpen(true);
        widget.RefreshMarkerTable(Track(markers));
        // Clearing after the refresh drops the setup traffic, so Messages and Parameters hold only
        // what the test itself caused.
        engine.Clear();
    }
    QTableWidget* table() { return widget.GetTable(); }
    // The last track update as a Summary string, or a marker string when nothing was sent or the
    // message carried no track.
    std::string LastSent()
    {
        const auto sent = engine.Messages();
        if (sent.empty())
            return "(nothing)";
        auto track = SentTrack(sent.back());
        return track ? Summary(track->Markers()) : "(no track)";
    }
    // The activated marker's seek, or -1 when none was sent.
    double LastSeek()
    {
        const auto sent = engine.Parameters();
        if (sent.empty())
            return -1.0;
        EXPECT_EQ(sent.back().address, kPlayer);
        EXPECT_EQ(sent.back().index, 2);
        EXPECT_EQ(sent.back().sender, "Markers Control Widget");
        EXPECT_EQ(sent.back().connection, kGUIConnection);
        return sent.back().value * kTimeScale * 1000.0;
    }
    // Shows and activates the parent so that a key click reaches the table through focus, which
    // PressDelete relies on.
    void Focus()
    {
        parent.show();
        QApplication::setActiveWindow(&parent);
        table()->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(table()->hasFocus());
    }
    // The texts of the context menu's entries ("-" for a separator, "(off)" after a disabled one), or
    // "(no menu)".
    QStringList ContextMenu()
    {
        QStringList texts{"(no menu)"};
        // The zero timer runs when events are next processed. That is inside the menu's own loop
        // if HandleContextMenu blocks while showing it; otherwise it runs at processEvents, finds
        // no popup and leaves the placeholder. Closing the menu lets a blocking call return.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            texts.clear();
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? "-" : a->text() + (a->isEnabled() ? "" : "(off)"));
            menu->close();
        });
        widget.HandleContextMenu(QPoint(2, 2));
        QApplication::processEvents();
        return texts;
    }
    void PressDelete() { QTest::keyClick(table(), Qt::Key_Delete); }

    // Members are built in declaration order: the settings sandbox first, then the engine on the
    // GUI side, then the parent before the widget placed in it.
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    CBoxResponder boxes;
    QWidget parent;
    // Declared after parent, the widget is destroyed first and leaves its parent's children, so
    // the parent never deletes it a second time.
    CVTXBancoraMarkersControlWdg widget{gui.Controller(), &parent};
};

// As the window system delivers a double click.
void DoubleClick(QWidget* w, QPoint pos)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, pos);
}

// Stands in for the main window: the module that hands out exporter records.
class ExporterSource : public CVTXModule, public IVTXMarkersExporterSource {
public:
    explicit ExporterSource(boost::shared_ptr<IVTXController> c) : CVTXModule(std::move(c), kWholeConfigAddress, kGUIConnection) {}
    ~ExporterSource() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    // Returns the same record on every call, so the test can compare the sent configuration with
    // it by pointer.
    CVTXSerializablePtr CreateMarkersExporterCfg() override { return record; }
    CVTXSerializablePtr record = boost::make_shared<CVTXAudioMarkersCfg>();
};

}  // namespace

TEST(MarkersControlWdg, FormAsDesigned)
{
    Markers m;
    EXPECT_EQ(m.widget.objectName(), "markersControlWdg");
    EXPECT_EQ(m.table()->objectName(), "MarkersTable");
    // The number and name columns have fixed widths. The time column only has a floor, 75 or its
    // header text's width, whichever is larger, so it may grow with the font.
    const int widths[] = {25, 75, 170};
    const char* headers[] = {"#", "Track Time", "Marker Name"};
    for (int c = 0; c < 3; ++c) {
        // The track time's column is at least as wide as its header.
        if (c == 1)
            EXPECT_GE(m.table()->columnWidth(c),
                      qMax(widths[c], m.table()->horizontalHeader()->fontMetrics().horizontalAdvance(headers[c])));
        else
            EXPECT_EQ(m.table()->columnWidth(c), widths[c]);
        EXPECT_EQ(m.table()->horizontalHeaderItem(c)->text(), headers[c]);
    }
    EXPECT_EQ(m.table()->editTriggers(), QAbstractItemView::EditKeyPressed);
    EXPECT_EQ(m.table()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(m.table()->selectionMode(), QAbstractItemView::SingleSelection);
    for (const char* name : {"insertSvg", "previousSvg", "nextSvg"}) {
        auto* b = m.widget.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->minimumSize(), QSize(96, 48));
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    // Zoom 1.5 scales the 96x48 button size to a 144x72 maximum.
    m.widget.setZoomFactor(1.5f);
    EXPECT_EQ(m.widget.findChild<QPushButton*>("nextSvg")->maximumSize(), QSize(144, 72));
}

TEST(MarkersControlWdg, RefreshShowsRowsAndAnnouncesTheList)
{
    Markers m(std::vector<sMarker>{});
    QSignalSpy list(&m.widget, &CVTXBancoraMarkersControlWdg::MarkerListChanged);
    // Keys with gaps keep their key in the items; rows never go past the end.
    m.widget.RefreshMarkerTable(Track({{3, "Recording Started", 3725000, true}, {7, "witness", 61000, false}}));

    ASSERT_EQ(m.table()->rowCount(), 2);
    // The number column shows the key plus one (key 3 as 4), while the time and name items keep
    // the raw key under UserRole.
    EXPECT_EQ(m.table()->item(0, 0)->data(Qt::DisplayRole).toInt(), 4);
    EXPECT_EQ(m.table()->item(0, 1)->text(), "01:02:05");
    EXPECT_EQ(m.table()->item(0, 1)->toolTip(), "01:02:05");
    EXPECT_EQ(m.table()->item(0, 2)->text(), "Recording Started");
    EXPECT_EQ(m.table()->item(0, 1)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(m.table()->item(1, 2)->data(Qt::UserRole).toInt(), 7);
    // A locked marker's name is read-only, and the time column is never editable.
    EXPECT_FALSE(m.table()->item(0, 2)->flags() & Qt::ItemIsEditable) << "locked";
    EXPECT_TRUE(m.table()->item(1, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(m.table()->item(1, 1)->flags() & Qt::ItemIsEditable);
    ASSERT_EQ(list.count(), 1);
    // Each refresh makes one list announcement, with entries formatted as time, dash, name.
    EXPECT_EQ(list.last().at(0).toStringList(), QStringList({"01:02:05 - Recording Started", "00:01:01 - witness"}));
    EXPECT_TRUE(m.engine.Messages().empty()) << "no exporter without the main window";

    // With the main window's module the exporter gets a fresh record.
    ExporterSource source(m.gui.Controller());
    m.gui.Drain();
    m.widget.RefreshMarkerTable(Track({{0, "a", 1000, false}}));
    const auto sent = m.engine.Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, MakeEffectModuleAddress(2, 0));
    EXPECT_EQ(sent[0].eventID, EventID::FxConfigMessageSent);
    auto event = boost::dynamic_pointer_cast<CVTXMessageEvent>(sent[0].message);
    ASSERT_TRUE(event);
    auto config = boost::dynamic_pointer_cast<CVTXConfigMessage>(event->GetCarriedMessage());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->GetAddress(), kWholeConfigAddress);
    EXPECT_EQ(config->GetCommand(), CmdUpdate);
    EXPECT_EQ(config->GetConfig(), source.record);
}

TEST(MarkersControlWdg, InsertSendsTheTrackKeyedByTime)
{
    struct Case {
        std::vector<sMarker> before;
        const char* name;
        double time;
        bool locked;
        const char* sent;
    };
    // Each insert sends the whole track sorted by time and rekeyed from 0. In the second case late
    // (key 0) and early (key 1) become early 0, mid 1 and late 2, each keeping its locked flag.
    const Case cases[] = {
        // Equal times keep their previous order: the new marker goes after "a".
        {{{0, "a", 5000, false}, {1, "b", 10000, false}}, "c", 5000, false, "0:a@5000 1:c@5000 2:b@10000"},
        {{{0, "late", 9000, false}, {1, "early", 1000, true}}, "mid", 5000, true,
         "0:early@1000! 1:mid@5000! 2:late@9000"},
        // The control panel's placeholder is named after the new key.
        {{}, "__From__CP__qrTy", 2000, false, "0:Panel #0@2000"},
        {{{0, "a", 1, false}, {1, "b", 2, false}, {2, "c", 3, false}, {3, "d", 4, false}, {4, "e", 5, false}},
         "__From__CP__qrTy", 6, false, "0:a@1 1:b@2 2:c@3 3:d@4 4:e@5 5:Panel #5@6"},
    };
    for (const Case& c : cases) {
        Markers m(c.before);
        m.widget.AddMarker(QString::fromUtf8(c.name), c.time, c.locked);
        // In the last case, five markers at 1 to 5 ms put the new one at key 5, so the placeholder
        // is named Panel #5.
        EXPECT_EQ(m.LastSent(), c.sent) << c.name;
        EXPECT_EQ(m.table()->rowCount(), static_cast<int>(c.before.size())) << "the table waits for the player";
    }

    // Without a track there is nothing to insert into.
    Markers none;
    // The fixture only lends its controller and engine. This widget never gets a
    // RefreshMarkerTable, so GetMarkers stays empty.
    CVTXBancoraMarkersControlWdg fresh(none.gui.Controller());
    fresh.AddMarker("x", 1000);
    EXPECT_TRUE(none.engine.Messages().empty());
    EXPECT_FALSE(fresh.GetMarkers());
}

TEST(MarkersControlWdg, TimeZeroTakesTheCurrentTime)
{
    Markers m(std::vector<sMarker>{});
    // Play time arrives as parameter 2. The 12 s value sets it; 12.05 s differs by less than 0.1
    // s, so 12 s is kept and a marker at time 0 gets 12000 ms.
    m.widget.SetTPParameter(2, 12.0 / kTimeScale);
    m.widget.SetTPParameter(2, 12.05 / kTimeScale);  // within 0.1 s: kept as it was
    m.widget.AddMarker("played", 0);
    EXPECT_EQ(m.LastSent(), "0:played@12000");

    // While recording, the recorded time counts.
    m.widget.SetTRParameter(1, 30.0 / kTimeScale);
    m.widget.SetTRParameter(0, 1.0);
    m.widget.AddMarker("recorded", 0);
    EXPECT_EQ(m.LastSent(), "0:played@12000 1:recorded@30000");
    m.widget.SetTRParameter(0, 0.0);
    m.widget.AddMarker("stopped", 0);
    EXPECT_EQ(m.LastSent(), "0:played@12000 1:stopped@12000 2:recorded@30000");
}

TEST(MarkersControlWdg, DoubleClickSeeksToTheMarker)
{
    Markers m;
    m.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.parent));
    QSignalSpy timeSet(&m.widget, &CVTXBancoraMarkersControlWdg::TrackTimeSet);
    // Row 1 is marker b at 10 s. Double-clicking its name cell seeks there, announces 00:00:10 and
    // leaves the edit dialog closed.
    const QRect cell = m.table()->visualItemRect(m.table()->item(1, 2));
    DoubleClick(m.table()->viewport(), cell.center());

    ASSERT_DOUBLE_EQ(m.LastSeek(), 10000.0);
    EXPECT_DOUBLE_EQ(m.engine.Parameters().back().value, 10.0 / 9007199254740991.0);
    ASSERT_EQ(timeSet.count(), 1);
    EXPECT_EQ(timeSet.last().at(0).toString(), "00:00:10");
    EXPECT_FALSE(m.widget.GetEditDialog()->isVisible());

    // Below the last row: a new marker.
    const QPoint below(cell.center().x(), m.table()->visualItemRect(m.table()->item(2, 0)).bottom() + 5);
    DoubleClick(m.table()->viewport(), below);
    EXPECT_TRUE(m.widget.GetEditDialog()->isVisible());
    m.widget.GetEditDialog()->reject();

    // With the session closed, the same double click only emits NoSessionOpen.
    m.widget.SessionOpen(false);
    QSignalSpy noSession(&m.widget, &CVTXBancoraMarkersControlWdg::NoSessionOpen);
    DoubleClick(m.table()->viewport(), below);
    EXPECT_EQ(noSession.count(), 1);
    EXPECT_FALSE(m.widget.GetEditDialog()->isVisible());
}

TEST(MarkersControlWdg, SteppingStaysWithinTheTable)
{
    struct Case {
        const char* steps;  // n next, p previous
        std::vector<double> seeks;
    };
    // With no current row, next seeks the first marker and previous sends nothing. A step past
    // either end re-seeks the end row, as the nnnn and np cases show.
    const Case cases[] = {
        {"n", {5000}},
        {"nnnn", {5000, 10000, 3725000, 3725000}},
        {"np", {5000, 5000}},
        {"p", {}},
        {"nnp", {5000, 10000, 5000}},
    };
    for (const Case& c : cases) {
        Markers m;
        std::vector<double> seeks;
        for (const char* s = c.steps; *s; ++s) {
            // A seek is recorded only when the step added a parameter, so steps that send nothing
            // leave no entry.
            const std::size_t before = m.engine.Parameters().size();
            if (*s == 'n')
                m.widget.ClickOnNextButton();
            else
                m.widget.ClickOnPreviousButton();
            if (m.engine.Parameters().size() > before)
                seeks.push_back(m.LastSeek());
        }
        EXPECT_EQ(seeks, c.seeks) << c.steps;
    }

    // Commands from elsewhere report a missing session or a running export;
    // the widget's own buttons still step while exporting.
    Markers m;
    QSignalSpy noSession(&m.widget, &CVTXBancoraMarkersControlWdg::NoSessionOpen);
    QSignalSpy exporting(&m.widget, &CVTXBancoraMarkersControlWdg::IsExporting);
    // While exporting, ClickOnNextButton emits IsExporting and sends no seek, but nextMarker still
    // steps to 5000 ms.
    m.widget.SetIsExporting(true);
    m.widget.ClickOnNextButton();
    EXPECT_EQ(exporting.count(), 1);
    EXPECT_TRUE(m.engine.Parameters().empty());
    m.widget.nextMarker();
    EXPECT_EQ(m.LastSeek(), 5000.0);
    // Once the session is closed, ClickOnPreviousButton reports NoSessionOpen.
    m.widget.SessionOpen(false);
    m.widget.ClickOnPreviousButton();
    EXPECT_EQ(noSession.count(), 1);
}

TEST(MarkersControlWdg, ListEntriesOfOtherWindowsFindTheirRow)
{
    Markers m;
    QSignalSpy selected(&m.widget, &CVTXBancoraMarkersControlWdg::MarkerSelected);
    // An entry is matched to its row by its "time - name" text. Selecting it moves the current row
    // and echoes the text in MarkerSelected, without seeking.
    QListWidgetItem entry("00:00:10 - b");
    m.widget.SelectMarker(&entry);
    EXPECT_EQ(m.table()->currentRow(), 1);
    ASSERT_GE(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).toString(), "00:00:10 - b");
    EXPECT_TRUE(m.engine.Parameters().empty());

    QListWidgetItem other("01:02:05 - c");
    // Activating also seeks, here to c at 3725000 ms. A null item is ignored, so the total stays
    // at one seek.
    m.widget.ActivateMarker(&other);
    EXPECT_EQ(m.table()->currentRow(), 2);
    EXPECT_EQ(m.LastSeek(), 3725000.0);
    m.widget.ActivateMarker(static_cast<QListWidgetItem*>(nullptr));
    EXPECT_EQ(m.engine.Parameters().size(), 1u);
}

TEST(MarkersControlWdg, SwappedButtonsInsertDictationMarks)
{
    CSettingsSandbox settings;
    // The sandbox keeps this setting from leaking into other tests. With it set, previous emits
    // the dictation macro with 1 and next with 0 instead of stepping.
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue("SwapMarkersJumpToDictationsInsert", true);
    CGuiSide gui;
    CVTXBancoraMarkersControlWdg widget(gui.Controller());
    QSignalSpy macro(&widget, &CVTXBancoraMarkersControlWdg::InsertDictationMacroThruMainWnd);
    widget.previousMarker();
    widget.nextMarker();
    ASSERT_EQ(macro.count(), 2);
    EXPECT_EQ(macro.at(0).at(0).toInt(), 1);
    EXPECT_EQ(macro.at(1).at(0).toInt(), 0);

    auto* next = widget.findChild<QPushButton*>("nextSvg");
    // The tooltips follow the flag passed here, and passing false makes next step again.
    widget.UpdateNavigationTooltips(true);
    EXPECT_EQ(next->toolTip(), "Insert Dictation End Marker");
    EXPECT_EQ(widget.findChild<QPushButton*>("previousSvg")->toolTip(), "Insert Dictation Start Marker");
    widget.UpdateNavigationTooltips(false);
    EXPECT_EQ(next->toolTip(), "Move to Next Marker");
    widget.nextMarker();
    EXPECT_EQ(macro.count(), 2) << "without the recorder features the buttons step";
}

TEST(MarkersControlWdg, DeleteAsksAndRenumbers)
{
    Markers m;
    m.table()->selectRow(1);
    // Answering No sends nothing. The box asks about the selected marker by name, as a Yes/No
    // question under the parent window's title.
    m.boxes.Answer(QMessageBox::No);
    m.widget.HandleDeleteMarkerAction();
    ASSERT_EQ(m.boxes.Shown().size(), 1u);
    EXPECT_EQ(m.boxes.Shown()[0].text, "Are you sure to remove Marker \"b\" ?");
    EXPECT_EQ(m.boxes.Shown()[0].title, "Notavi KALX");
    EXPECT_EQ(m.boxes.Shown()[0].icon, QMessageBox::Question);
    EXPECT_EQ(m.boxes.Shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(m.engine.Messages().empty());

    // Answering Yes sends the remaining two markers rekeyed, with c moving from key 2 to key 1,
    // and leaves the current row on the last row.
    m.boxes.Answer(QMessageBox::Yes);
    m.widget.HandleDeleteMarkerAction();
    EXPECT_EQ(m.LastSent(), "0:a@5000 1:c@3725000");
    EXPECT_EQ(m.table()->currentRow(), m.table()->rowCount() - 1);

    // The only marker: the player gets an empty marker record.
    Markers one({{0, "only", 1000, false}});
    one.table()->selectRow(0);
    one.boxes.Answer(QMessageBox::Yes);
    one.widget.HandleDeleteMarkerAction();
    const auto sent = one.engine.Messages();
    ASSERT_EQ(sent.size(), 1u);
    auto track = SentTrack(sent[0]);
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->Markers().markers.empty());
    // The serialized text still holds the Markers key, so the empty map is sent rather than left
    // out.
    EXPECT_NE(sent[0].text.find("<key>Markers</key>"), std::string::npos);
}

TEST(MarkersControlWdg, LockedMarkerCannotBeEditedOrDeleted)
{
    Markers m({{0, "Recording Started 10:00", 1000, true}, {1, "free", 2000, false}});
    m.Focus();
    // For a locked marker the menu offers only inserting, and the Delete key neither asks nor
    // sends.
    m.table()->selectRow(0);
    EXPECT_EQ(m.ContextMenu(), QStringList({"Insert Marker", "-"}));
    m.PressDelete();
    EXPECT_TRUE(m.boxes.Shown().empty());
    EXPECT_TRUE(m.engine.Messages().empty());

    m.table()->selectRow(1);
    EXPECT_EQ(m.ContextMenu(), QStringList({"Insert Marker", "-", "Edit Marker Name", "Delete Marker", "-",
                                            "Set as dictation start", "Set as dictation end"}));
    // Deleting the free row leaves only the locked marker, which the summary shows with its !
    // mark.
    m.boxes.Answer(QMessageBox::Yes);
    m.PressDelete();
    EXPECT_EQ(m.boxes.Shown().size(), 1u);
    EXPECT_EQ(m.LastSent(), "0:Recording Started 10:00@1000!");

    // Without a current row only inserting is offered.
    Markers empty(std::vector<sMarker>{});
    EXPECT_EQ(empty.ContextMenu(), QStringList({"Insert Marker", "-", "Edit Marker Name(off)", "Delete Marker(off)",
                                                "-", "Set as dictation start(off)", "Set as dictation end(off)"}));
}

TEST(MarkersControlWdg, RenamingSendsTheNewName)
{
    Markers m;
    // Editing a name cell sends the renamed track at once.
    m.table()->item(1, 2)->setText("witness");
    EXPECT_EQ(m.LastSent(), "0:a@5000 1:witness@10000 2:c@3725000");

    m.table()->selectRow(0);
    // The dictation actions rename the selected marker to fixed names, and each sends the whole
    // track.
    m.widget.HandleSetMarkerAsDictStart();
    EXPECT_EQ(m.LastSent(), "0:Dictate Started@5000 1:witness@10000 2:c@3725000");
    m.widget.HandleSetMarkerAsDictEnd();
    EXPECT_EQ(m.LastSent(), "0:Dictate Stopped@5000 1:witness@10000 2:c@3725000");

    m.engine.Clear();
    // ClearMarkers empties both the table and the record locally and sends nothing.
    m.widget.ClearMarkers();
    EXPECT_EQ(m.table()->rowCount(), 0);
    EXPECT_TRUE(m.widget.GetMarkers()->markers.empty());
    EXPECT_TRUE(m.engine.Messages().empty());
}

TEST(MarkersControlWdg, ReadOnlySessionWithoutRightsChangesNothing)
{
    Markers m;
    QSignalSpy updated(&m.widget, &CVTXBancoraMarkersControlWdg::MarkersUpdatedInExportedSession);
    m.widget.SetReadOnlyMode(true);
    m.Focus();
    m.table()->selectRow(0);

    EXPECT_EQ(m.ContextMenu(), QStringList({"(no menu)"}));
    EXPECT_FALSE(m.widget.findChild<QPushButton*>("insertSvg")->isEnabled());
    m.PressDelete();
    EXPECT_TRUE(m.boxes.Shown().empty());
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(m.table()->item(row, 2)->flags() & Qt::ItemIsEditable) << row;
    // A programmatic rename and an AddMarker call still change neither the record nor the engine,
    // and no update is announced.
    m.table()->item(0, 2)->setText("changed anyway");
    m.widget.AddMarker("new", 1000);
    QApplication::processEvents();

    EXPECT_EQ(Summary(*m.widget.GetMarkers()), "0:a@5000 1:b@10000 2:c@3725000");
    EXPECT_EQ(updated.count(), 0);
    EXPECT_TRUE(m.engine.Messages().empty());

    // Rights given back later make the names editable again.
    m.widget.SetReadOnlyMode(false, false);
    EXPECT_TRUE(m.table()->item(1, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(m.widget.findChild<QPushButton*>("insertSvg")->isEnabled());
}

TEST(MarkersControlWdg, ReadOnlySessionWithRightsKeepsChangesHere)
{
    Markers m;
    QSignalSpy updated(&m.widget, &CVTXBancoraMarkersControlWdg::MarkersUpdatedInExportedSession);
    // With editing rights the insert button stays enabled, and changes stay in this widget: each
    // one emits MarkersUpdatedInExportedSession instead of reaching the player.
    m.widget.SetReadOnlyMode(true, true);
    EXPECT_TRUE(m.widget.findChild<QPushButton*>("insertSvg")->isEnabled());

    // The new marker at 7 s sorts between a (5 s) and b (10 s), so the rebuilt table shows it in
    // row 1.
    m.widget.AddMarker("new", 7000);
    EXPECT_EQ(updated.count(), 1);
    ASSERT_EQ(m.table()->rowCount(), 4) << "rebuilt at once";
    EXPECT_EQ(m.table()->item(1, 2)->text(), "new");

    m.table()->item(1, 2)->setText("renamed");
    EXPECT_EQ(updated.count(), 2);
    // Processing events afterwards checks that no queued rebuild brings back the old name.
    QApplication::processEvents();
    EXPECT_EQ(m.table()->item(1, 2)->text(), "renamed");

    m.table()->selectRow(0);
    m.boxes.Answer(QMessageBox::Yes);
    // Deleting row 0 drops a and rekeys the rest, so renamed becomes key 0 at 7000 ms.
    m.widget.HandleDeleteMarkerAction();
    EXPECT_EQ(updated.count(), 3);
    EXPECT_EQ(Summary(*m.widget.GetMarkers()), "0:renamed@7000 1:b@10000 2:c@3725000");
    EXPECT_EQ(m.table()->rowCount(), 3);
    EXPECT_TRUE(m.engine.Messages().empty());
    EXPECT_TRUE(m.engine.Parameters().empty());
}

TEST(MarkersControlWdg, AsksThePlayerForItsTrack)
{
    Markers m;
    // A track query goes to the player with the widget's connection and sender IDs filled in,
    // unlike updates.
    m.widget.RequestPlayerTrack();
    const auto sent = m.engine.Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, kPlayer);
    auto event = boost::dynamic_pointer_cast<CVTXMessageEvent>(sent[0].message);
    ASSERT_TRUE(event);
    const auto& query = event->GetCarriedMessage();
    EXPECT_EQ(query->GetAddress(), kTrackAddress);
    EXPECT_EQ(query->GetCommand(), CmdQuery);
    EXPECT_EQ(query->GetConnectionID(), kGUIConnection);
    EXPECT_EQ(query->GetSenderID(), "Markers Control Widget");
}

// ------------------------------------------------------------ edit dialog

TEST(MarkerEditDlg, OpensCentredWithTheCurrentTime)
{
    // The dialog should open centred on the active window, here 900x700 at (100, 100).
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine(gui);
    QWidget window;
    window.setGeometry(100, 100, 900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    CVTXBancoraMarkersControlWdg widget(gui.Controller());
    widget.RefreshMarkerTable(Track({}));
    widget.SessionOpen(true);
    widget.SetTrackDuration(4000.0);
    // A play position of 3725.5 s shows as 1:02:05 in the time field, and the accepted marker
    // lands at 3725500 ms. Opening the dialog also clears the leftover name text.
    widget.SetTPParameter(2, 3725.5 / kTimeScale);

    CVTXBancoraMarkerEditDlg* dialog = widget.GetEditDialog();
    auto* name = dialog->findChild<QLineEdit*>("lineEditMarkerName");
    auto* time = dialog->findChild<QTimeEdit*>("timeEditPosition");
    name->setText("left over");
    widget.ShowMarkerEditDialog();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->objectName(), "markerEditDlg");
    EXPECT_EQ(dialog->windowTitle(), "New Marker");
    EXPECT_EQ(dialog->pos() + dialog->rect().center(), window.geometry().center());
    EXPECT_EQ(dialog->focusWidget(), name);
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(time->text(), "1:02:05");

    // Accepted, the marker goes to the player through the list.
    name->setText("objection");
    // OK closes the dialog, and the widget then sends the track with the new marker added.
    QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    const auto sent = engine.Messages();
    ASSERT_EQ(sent.size(), 1u);
    auto track = SentTrack(sent[0]);
    ASSERT_TRUE(track);
    EXPECT_EQ(Summary(track->Markers()), "0:objection@3725500");
}

TEST(MarkerEditDlg, TimeMustLieWithinTheTrack)
{
    struct Case {
        double trackDuration, playDuration;
        bool readOnly, allowed;
        int position;  // milliseconds
        bool accepted;
    };
    // Positions are in ms and durations in s. A 10 s track accepts 10000 and rejects 10001, so the
    // end is inclusive, and a zero-length track accepts only 0. A read-only session that allows
    // editing is bounded by the 5 s play duration instead; without that permission, 6000 passes
    // against the 100 s track.
    const Case cases[] = {
        {10.0, 0.0, false, false, 10000, true},
        {10.0, 0.0, false, false, 10001, false},
        {0.0, 0.0, false, false, 0, true},
        {0.0, 0.0, false, false, 1000, false},
        // An exported session opened for editing is held to the player's track.
        {100.0, 5.0, true, true, 6000, false},
        {100.0, 5.0, true, true, 5000, true},
        {100.0, 5.0, true, false, 6000, true},
    };
    for (const Case& c : cases) {
        CBoxResponder boxes;
        CVTXBancoraMarkerEditDlg dialog;
        QSignalSpy added(&dialog, &CVTXBancoraMarkerEditDlg::MarkerAdded);
        dialog.SetTrackDuration(c.trackDuration);
        dialog.SetPlayTrackDuration(c.playDuration);
        dialog.SetReadOnlyAndAllowedEditing(c.readOnly, c.allowed);
        // The time field keeps the milliseconds of the position it was given.
        dialog.SetCurrentTrackPosition(c.position / 1000.0);
        dialog.findChild<QTimeEdit*>("timeEditPosition")->setTime(QTime(0, 0).addMSecs(c.position));
        dialog.show();
        // accept validates the time. An out-of-range time shows one information box and keeps the
        // dialog open. An accepted one emits MarkerAdded with the time in ms as its second
        // argument and closes the dialog.
        dialog.accept();
        EXPECT_EQ(added.count(), c.accepted ? 1 : 0) << c.position;
        EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.position;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(added.last().at(1).toDouble(), c.position);
            EXPECT_TRUE(boxes.Shown().empty());
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text,
                      "Time you have entered exceeds the track length, please enter a correct time.");
            EXPECT_EQ(boxes.Shown()[0].title, "New Marker");
            EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Information);
        }
    }
}

TEST(MarkerEditDlg, DictationButtonsFillTheName)
{
    CVTXBancoraMarkerEditDlg dialog;
    auto* name = dialog.findChild<QLineEdit*>("lineEditMarkerName");
    name->setText("something");
    // Each dictation button replaces whatever name was typed.
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton_start"), Qt::LeftButton);
    EXPECT_EQ(name->text(), "Dictate Started");
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton_end"), Qt::LeftButton);
    EXPECT_EQ(name->text(), "Dictate Stopped");
}
