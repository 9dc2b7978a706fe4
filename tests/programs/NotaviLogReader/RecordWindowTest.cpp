/*
 * Tests the log reader's record windows and its JSON viewer on real widgets. The RecordWindow
 * fixture writes two entries, one of them marked internal, loads the folder into the window's
 * table and requires two rows. Each double click or Enter on a row opens one more record window,
 * whose labels, checkbox and severity text must match the entry and stay unchanged after a reload.
 * The JSON test checks that the tree model gives keys and values in two columns, expands nested
 * objects and has no rows for text that does not parse.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QTreeView>

#include "JSONViewDlg.h"
#include "JsonTreeModel.h"
#include "LogReaderTestSupport.h"
#include "LogViewDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
using namespace LogReaderTest;

namespace {

// Returns "<missing>" for an absent label, so the comparison fails with a readable value instead
// of dereferencing null.
QString Field(const QDialog& window, const char* name)
{
    const auto* label = window.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<missing>");
}

class RecordWindow : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Its log time 14:03:09 is later than the other entry's 10:00:00, which puts it in row 0
        // and the internal entry in row 1.
        WriteEntry(logs.file("both"),
                   {"Jack stream Místo na disku", "2024-05-01-14-03-09", false, "first level", "", "Room 7", "4.1.0"},
                   20);
        // The third field marks it internal; "x" and "y" are the two level texts, and "y" is
        // checked in its window later.
        WriteEntry(logs.file("internal"), {"Started", "2024-05-01-10-00-00", true, "x", "y"}, 10);
        Load(*window, logs.path());
        ASSERT_EQ(table->rowCount(), 2);
    }
};

TEST_F(RecordWindow, DoubleClickAndEnterOpenOneWindowEachThatKeepsItsValues)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Row 0 is the newest by log time.
    const QRect cell = table->visualItemRect(table->item(0, 1));
    // An item view takes a double click only after the press of the first click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(window->RecordWindows().size(), 1u);

    // The table needs focus and a current cell for the key press to act on that row; Enter on
    // column 2 of the same row still opens a second window.
    table->setFocus();
    table->setCurrentCell(0, 2);
    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_EQ(window->RecordWindows().size(), 2u);

    for (const auto& record : window->RecordWindows()) {
        const LogViewDlg& w = *record;
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.windowTitle(), "Podrobnosti logu: 2024-05-01-14-03-09");
        EXPECT_EQ(Field(w, "label_TimeView"), "2024-05-01-14-03-09");
        EXPECT_EQ(Field(w, "label_NameView"), "Jack stream Místo na disku");
        EXPECT_EQ(Field(w, "label_l1View"), "first level");
        EXPECT_EQ(Field(w, "label_l2View"), "");
        EXPECT_EQ(Field(w, "label_roomView"), "Room 7");
        EXPECT_EQ(Field(w, "label_versionView"), "4.1.0");
        const auto* internal = w.findChild<QCheckBox*>("checkBox_internal");
        // The internal flag is shown read-only: disabled, and unchecked for this entry.
        EXPECT_FALSE(internal->isEnabled());
        EXPECT_FALSE(internal->isChecked());
        // Both bits: "Warning" in the window, though the row has no colour.
        const auto* level = w.findChild<QLabel*>("label_level");
        EXPECT_EQ(level->text(), "Varování");
        EXPECT_EQ(level->palette().color(QPalette::Inactive, level->backgroundRole()), QColor(255, 85, 0, 150));
    }

    // A reload with changed files leaves the open windows as they were.
    WriteEntry(logs.file("both"), {"Renamed", "2024-05-01-14-03-09"}, 20);
    // The window is disabled while it reloads, so waiting until it is enabled again waits for the
    // reload to finish.
    window->onRefreshLogs();
    ASSERT_TRUE(WaitFor([&] { return window->isEnabled(); }));
    EXPECT_EQ(table->item(0, 1)->text(), "Renamed");
    EXPECT_EQ(Field(*window->RecordWindows()[0], "label_NameView"), "Jack stream Místo na disku");

    // Rows without an entry open nothing.
    window->OnTableDoubleCliked(-1, 0);
    window->OnTableDoubleCliked(2, 0);
    EXPECT_EQ(window->RecordWindows().size(), 2u);
}

TEST_F(RecordWindow, InternalEntryIsCheckedAndSeverityTextsFollowTheBits)
{
    // Row 1 holds the internal entry, the older of the two.
    window->OnTableDoubleCliked(1, 0);
    ASSERT_EQ(window->RecordWindows().size(), 1u);
    const LogViewDlg& w = *window->RecordWindows()[0];
    EXPECT_TRUE(w.findChild<QCheckBox*>("checkBox_internal")->isChecked());
    EXPECT_EQ(Field(w, "label_l2View"), "y");

    // When both bits are set, the warning text and colour win over the error ones; the normal
    // level has a fully transparent background (alpha 0).
    const struct {
        int severity;
        const char* text;
        QColor colour;
    } cases[] = {{LogNormal, "Normální", QColor(255, 255, 255, 0)},
                 {LogError, "Chyba", QColor(255, 0, 0, 150)},
                 {LogWarning, "Varování", QColor(255, 85, 0, 150)},
                 {LogError | LogWarning, "Varování", QColor(255, 85, 0, 150)}};
    // One description serves every case; only the severity handed to the view changes.
    CVTXLogDescription entry(2);
    for (const auto& c : cases) {
        LogViewDlg view(entry, c.severity);
        const auto* level = view.findChild<QLabel*>("label_level");
        EXPECT_EQ(level->text(), c.text);
        // Checked in every palette group, so the colour is the same whether the window is active,
        // inactive or disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(level->palette().color(group, level->backgroundRole()), c.colour) << c.text;
        EXPECT_FALSE(view.windowFlags() & Qt::WindowContextHelpButtonHint);
    }
}

TEST(JsonWindow, ShowsKeysAndValuesAsAnExpandedTree)
{
    SetUpApplication();
    // Two top-level keys; the nested object holds an array and a boolean, so the tree has three
    // levels.
    JSONViewDlg dialog(R"({"error-code":0,"recording-state":{"channels":[1,"two"],"on":true}})");
    const auto* view = dialog.findChild<QTreeView*>("treeView");
    const QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), "error-code");
    EXPECT_EQ(model->index(0, 1).data().toString(), "0");
    const QModelIndex state = model->index(1, 0);
    EXPECT_EQ(state.data().toString(), "recording-state");
    EXPECT_TRUE(view->isExpanded(state));
    ASSERT_EQ(model->rowCount(state), 2);
    const QModelIndex channels = model->index(0, 0, state);
    EXPECT_EQ(channels.data().toString(), "channels");
    EXPECT_EQ(model->parent(channels), state);
    // Array elements are rows keyed by their index: row 1 under "channels" has the value "two".
    EXPECT_EQ(model->index(1, 1, channels).data().toString(), "two");
    EXPECT_EQ(model->index(1, 1, state).data().toString(), "true");
    // Column 0 must be at least wide enough for the key "recording-state".
    EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance("recording-state"));

    // Plain text, empty input and cut-off JSON each give an empty model, not a partial tree.
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray(), QByteArray("{\"a\":")}) {
        JSONViewDlg empty(bad);
        EXPECT_EQ(empty.findChild<QTreeView*>("treeView")->model()->rowCount(), 0) << bad.constData();
    }
    JsonTreeModel array;
    // A top-level array is accepted as well; its keys are the indices, and JSON null shows as
    // "null".
    EXPECT_TRUE(array.loadJson("[3, null]"));
    EXPECT_EQ(array.index(0, 0).data().toString(), "0");
    EXPECT_EQ(array.index(1, 1).data().toString(), "null");
}

}  // namespace
