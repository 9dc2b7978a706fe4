// The dialogs that pick, show and prune sessions: quick start, session
// properties, deleting old sessions and opening a session.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "FileAge.h"
#include "SessionsTestSupport.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraOpenSessionDlg2.h"
#include "VTXBancoraStartDlg.h"
#include "VTXDeleteOldSessionsDlg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Opens the application's own settings store by organization and application name. A fresh object
// on each call reads whatever the dialogs have written so far.
QSettings UserSettings() { return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()); }

// Looks a widget up by object name. A missing widget fails the test with that name and yields
// nullptr.
template <class T>
T* Child(QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class DialogTest : public ManagerTest {};

// ------------------------------------------------------------ quick start

TEST_F(DialogTest, QuickStartEmitsTheChoiceAndRemembersTheBox)
{
    // Each case ticks the box one way, then clicks a button or closes the window. Create and open
    // each emit their own signal once, closing emits neither, and every path hides the dialog.
    struct Case {
        const char* button;
        bool keepShowing;
        int creates, opens;
    } cases[] = {{"pushButtonCreate", true, 1, 0}, {"pushButtonOpen", false, 0, 1}, {nullptr, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "closed");
        // The dialog gets its own preferences record, filled with defaults, and with it the box
        // starts checked.
        boost::shared_ptr<CVTXGeneralAppCfg> preferences(new CVTXGeneralAppCfg());
        preferences->setDefaults();
        auto* dialog = new CVTXBancoraStartDlg(nullptr, preferences);
        QSignalSpy creates(dialog, &CVTXBancoraStartDlg::createNewSession);
        QSignalSpy opens(dialog, &CVTXBancoraStartDlg::openExistingSession);
        EXPECT_FALSE(Child<QPushButton>(*dialog, "pushButtonCreate")->icon().isNull());
        EXPECT_FALSE(Child<QPushButton>(*dialog, "pushButtonOpen")->icon().isNull());
        EXPECT_TRUE(Child<QPushButton>(*dialog, "pushButtonSelectWorkingDir")->isHidden());
        auto* box = Child<QCheckBox>(*dialog, "checkBoxShowOnStartup");
        EXPECT_TRUE(box->isChecked());
        dialog->show();
        box->setChecked(c.keepShowing);
        if (c.button)
            QTest::mouseClick(Child<QPushButton>(*dialog, c.button), Qt::LeftButton);
        else
            dialog->close();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(creates.count(), c.creates);
        EXPECT_EQ(opens.count(), c.opens);
        delete dialog;
        // Once the dialog is deleted, the box's last state is read back from the settings under
        // the quick start key.
        EXPECT_EQ(UserSettings().value(kQuickStartDialogEnabled).toBool(), c.keepShowing);
    }
}

TEST_F(DialogTest, PropertiesShowTheRecordAndOnlyTheRowsItFills)
{
    // The cases run in order on one dialog, so the third must show again the rows that the second
    // hid.
    struct Case {
        const char* what;
        std::string court;
        bool transcription;
        std::vector<std::string> ids;
        QString enabled, ids_text;
    } cases[] = {
        {"court and transcription", "CS-1", true, {"a", "b"}, "Yes", "a, b"},
        {"no court, no transcription", "", false, {"a"}, "No", "TextLabel"},
        {"one project", "CS-1", true, {"p"}, "Yes", "p"},
    };
    CVTXBancoraSessionPropertiesDlg dialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boost::shared_ptr<CVTXSessionPropertiesCfg> p(new CVTXSessionPropertiesCfg());
        p->setDefaults();
        p->sessionName = "12_T_345_2024";
        p->idSoudu = c.court;
        p->cisloSenatu = "12";
        p->author = "Jana Nováková";
        p->date = "2024-03-05";
        p->time = "09-07";
        p->transcriptionEnabled = c.transcription;
        p->transcriptionUserName = "clerk@court";
        p->transcriptionProjectIDs = c.ids;
        // A fresh dialog for the hidden rows: a row hidden once comes back.
        if (!c.transcription)
            dialog.SetProperties(p);
        // Project IDs are joined with ", ". With transcription off their label keeps its untouched
        // text, which is why that expected text is never checked.
        dialog.SetProperties(p);
        EXPECT_EQ(Child<QLabel>(dialog, "labelSessionName")->text(), "12_T_345_2024");
        EXPECT_EQ(Child<QLabel>(dialog, "label_Author")->text(), "Jana Nováková");
        // Date and time are joined with ", " exactly as stored, not reformatted.
        EXPECT_EQ(Child<QLabel>(dialog, "label_Created")->text(), "2024-03-05, 09-07");
        // The court rows hide exactly when the court id is empty.
        EXPECT_EQ(Child<QLabel>(dialog, "labelIdentSoudu")->isHidden(), c.court.empty());
        EXPECT_EQ(Child<QLabel>(dialog, "label_IDsoudu")->isHidden(), c.court.empty());
        EXPECT_EQ(Child<QLabel>(dialog, "label_BT_enabled_value")->text(), c.enabled);
        for (const char* row : {"label_BT_user", "label_BT_user_value", "label_BT_ids", "label_BT_ids_value"})
            EXPECT_EQ(Child<QLabel>(dialog, row)->isHidden(), !c.transcription) << row;
        if (c.transcription)
            EXPECT_EQ(Child<QLabel>(dialog, "label_BT_ids_value")->text(), c.ids_text);
    }
}

// ------------------------------------------------------- delete old sessions

// An unreadable session comes from the scan with empty name and path.
ScannedSessionInfo Scanned(const std::string& name, const QString& created, qint64 bytes)
{
    ScannedSessionInfo s;
    s.Name = name;
    s.Path = name.empty() ? std::string() : "/w/" + name + "/" + name + ".ntJednani";
    s.Author = "Clerk";
    s.ExportResult = "Offline Export Finished";
    // Parsed as an ISO date-time; the delete dialog orders its rows by this value.
    s.Created = QDateTime::fromString(created, Qt::ISODate);
    s.SizeOrKind = bytes;
    return s;
}

// One MB as 2^20 bytes, the unit of both the size column and the label.
constexpr qint64 kMB = 1048576;

// Sets the disk summary and then fills the table, so the pre-ticked rows and the label can be read
// right after construction. Table, Label and Column read the widgets back.
struct DeleteDialog {
    explicit DeleteDialog(const DiskSpaceSummary& summary, const std::vector<ScannedSessionInfo>& sessions)
    {
        dialog.SetDiskSpaceInfo(summary);
        dialog.FillTable(sessions);
    }
    QTableWidget& Table() { return *Child<QTableWidget>(dialog, "tableWidget"); }
    QString Label() { return Child<QLabel>(dialog, "label_MB_Time")->text(); }
    // Text of one column's cell in every row, top to bottom.
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> out;
        for (int r = 0; r < Table().rowCount(); ++r)
            out.push_back(Table().item(r, column)->text().toStdString());
        return out;
    }
    CVTXDeleteOldSessionsDlg dialog;
};

TEST_F(DialogTest, DeleteDialogListsOldestFirstAndPreTicksTheNeededSpace)
{
    // Given out of order, they are listed by creation time: A, B, C, D. B and C differ only in
    // seconds, which the shown date drops. D is one byte short of a MB and shows as 0.
    const std::vector<ScannedSessionInfo> sessions = {
        Scanned("C", "2024-03-05T10:00:30", 1000 * kMB), Scanned("A", "2024-01-02T08:00:00", 1000 * kMB),
        Scanned("B", "2024-03-05T10:00:10", 1000 * kMB), Scanned("D", "2024-04-01T08:00:00", kMB - 1)};
    struct Case {
        const char* what;
        // Rows are ticked oldest first until the ticked size covers the second value. 100 is
        // passed by A's 1000 MB alone, 1500 needs A and B, and 100000 is never reached, so all
        // four are ticked. With the fourth value false, or the first at 200 against 100, nothing
        // is ticked.
        DiskSpaceSummary summary;
        std::vector<std::string> ticked;
        // The label holds the ticked size in MB and that size divided by the byte rate in the last
        // value, as truncated hours and minutes. 1000 MB at 1 MB/s is 1000 s, shown as 16 min.
        // 3000 MB at 10000 bytes/s is 314572.8 s, shown as 87 h 22 min. A rate of 0 shows 0 h 00
        // min.
        QString label;
    } cases[] = {
        // need 100 s x 1 MB/s = 100 MB: the first row alone is over it.
        {"a little short", {0, 100, 50, true, kMB}, {"A"}, "1000 MB (appr. 0 h 16 min of recordings)."},
        {"limit reached after two", {0, 1500, 50, true, kMB}, {"A", "B"}, "2000 MB (appr. 0 h 33 min of recordings)."},
        {"never over the limit", {0, 100000, 50, true, kMB}, {"A", "B", "C", "D"},
         "3000 MB (appr. 0 h 50 min of recordings)."},
        {"warning off", {0, 100000, 50, false, kMB}, {}, "0 MB (appr. 0 h 00 min of recordings)."},
        {"enough free", {200, 100, 50, true, kMB}, {}, "0 MB (appr. 0 h 00 min of recordings)."},
        {"over a day", {0, 10000000, 50, true, 10000}, {"A", "B", "C", "D"},
         "3000 MB (appr. 87 h 22 min of recordings)."},
        {"no byte rate", {0, 100, 50, true, 0}, {"A"}, "1000 MB (appr. 0 h 00 min of recordings)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteDialog d(c.summary, sessions);
        EXPECT_EQ(d.Column(0), (std::vector<std::string>{"A", "B", "C", "D"}));
        EXPECT_EQ(d.Column(2)[1], "05.03.2024 10:00");
        EXPECT_EQ(d.Column(3), (std::vector<std::string>{"1000", "1000", "1000", "0"}));
        QStringList expected;
        for (const auto& t : c.ticked)
            expected << QString::fromStdString(t);
        EXPECT_EQ(d.dialog.GetSelectedSessions(), expected);
        EXPECT_EQ(d.Label(), c.label);
    }

    DeleteDialog d({0, 0, 0, false, 176000}, {Scanned("A", "2024-01-02T08:00:00", 3000 * kMB)});
    // The click handler is called by hand after the tick and recounts: 3000 MB at 176000 bytes/s
    // is about 17873 s, shown as 4 h 57 min.
    d.Table().item(0, 5)->setCheckState(Qt::Checked);
    d.dialog.tableItemClicked(d.Table().item(0, 5));
    EXPECT_EQ(d.Label(), "3000 MB (appr. 4 h 57 min of recordings).");
    d.Table().item(0, 5)->setCheckState(Qt::Unchecked);
    // After unticking, a click on column 0 leaves the label as it was.
    d.dialog.tableItemClicked(d.Table().item(0, 0));
    EXPECT_EQ(d.Label(), "3000 MB (appr. 4 h 57 min of recordings).") << "only the check boxes count";
}

TEST_F(DialogTest, DeleteDialogAsksBeforeEndingAndSkipsUnreadableSessions)
{
    // The nameless row is the oldest, so it sits first in the table.
    const std::vector<ScannedSessionInfo> sessions = {Scanned("", "2024-01-01T08:00:00", 10 * kMB),
                                                      Scanned("A", "2024-01-02T08:00:00", 10 * kMB)};
    struct Case {
        const char* what;
        bool tick;
        QMessageBox::StandardButton answer;
        int result;
        QString question;
    } cases[] = {
        {"nothing ticked, yes", false, QMessageBox::Yes, QDialog::Accepted,
         "No session selected to be deleted. Would you like to continue?"},
        {"nothing ticked, no", false, QMessageBox::No, -1,
         "No session selected to be deleted. Would you like to continue?"},
        {"ticked, yes", true, QMessageBox::Yes, QDialog::Accepted, "Do you really want to delete selected sessions?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The disk is short: the unreadable oldest row would be ticked first.
        DeleteDialog d({0, 1, 0, true, kMB}, sessions);
        // That row's check box is not user-checkable. Even a tick set in code keeps it out of the
        // selection.
        EXPECT_FALSE(d.Table().item(0, 5)->flags() & Qt::ItemIsUserCheckable);
        d.Table().item(0, 5)->setCheckState(Qt::Checked);  // even forced, it is not chosen
        d.Table().item(1, 5)->setCheckState(c.tick ? Qt::Checked : Qt::Unchecked);
        // Answers the next message box with the case's button and records each box shown.
        GuiTest::CBoxResponder boxes;
        boxes.Answer(c.answer);
        // -1 marks "no result yet", so after a No answer the result shows the dialog was neither
        // accepted nor rejected.
        d.dialog.setResult(-1);
        d.dialog.show();
        // OK asks exactly one question, worded by whether anything is ticked. Yes accepts and
        // hides the dialog; No leaves it open with its result untouched.
        QTest::mouseClick(Child<QPushButton>(d.dialog, "okButton"), Qt::LeftButton);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Question);
        EXPECT_EQ(boxes.Shown()[0].title, "Dialog");
        EXPECT_EQ(boxes.Shown()[0].text, c.question);
        EXPECT_EQ(d.dialog.result(), c.result);
        EXPECT_EQ(d.dialog.isVisible(), c.result != QDialog::Accepted);
        EXPECT_EQ(d.dialog.GetSelectedSessions(), c.tick ? QStringList{"A"} : QStringList{});
    }
}

// ------------------------------------------------------------ open session

// A manager whose scans can be held until they are cancelled, and counted.
class HeldScanManager : public TestManager {
public:
    using TestManager::TestManager;
    // The test sets and reads these while a scan may be running, hence atomics. hold keeps every
    // scan waiting; polls counts how often a scan asked.
    std::atomic<bool> hold{false};
    std::atomic<int> polls{0};

protected:
    // Counts the poll. While hold is on, it then waits in 1 ms steps until the base class marks
    // the scan cancelled. It returns that flag, so a held scan ends only by being cancelled.
    bool ScanCancelled() override
    {
        ++polls;
        while (hold && !m_scanCancelled)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_scanCancelled;
    }
};

class OpenDialogTest : public DialogTest {
protected:
    // Three sessions with different authors and dates, plus one export, are written into the room
    // folder before the manager is made.
    void SetUp() override
    {
        fs::create_directories(Room());
        MakeSession(Room(), "12_T_345_2024", "Clerk A", true, "2024-03-05", "09-30");
        MakeSession(Room(), "Old", "Clerk B", true, "2023-12-24", "10-00");
        MakeSession(Room(), "Newer", "Clerk C", true, "2024-11-02", "08-15");
        MakeExport(Room(), "E", true);
        manager = std::make_shared<HeldScanManager>(gui.Controller());
    }

    // Builds the dialog over the shared manager with the given day limit and returns once its
    // first scan has ended.
    std::unique_ptr<CVTXBancoraOpenSessionDlg2> Open(int days = 30)
    {
        auto dialog = std::make_unique<CVTXBancoraOpenSessionDlg2>(gui.Controller(), manager, nullptr, false, days);
        WaitIdle(*dialog);
        return dialog;
    }

    // Pumps events until the updating label hides, for at most 20 s. The expectation reports a
    // scan that never ended.
    static void WaitIdle(QDialog& dialog)
    {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!Child<QLabel>(dialog, "label_updating")->isHidden() && Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(Child<QLabel>(dialog, "label_updating")->isHidden()) << "the scan did not end";
    }

    // Texts of one column for visible rows only, so rows that a filter hides are missing from the
    // result.
    static std::vector<std::string> Rows(QDialog& dialog, int column = 0)
    {
        std::vector<std::string> out;
        QTableWidget& table = *Child<QTableWidget>(dialog, "tableWidget");
        for (int r = 0; r < table.rowCount(); ++r)
            if (!table.isRowHidden(r))
                out.push_back(table.item(r, column)->text().toStdString());
        return out;
    }

    std::shared_ptr<HeldScanManager> manager;
};

TEST_F(OpenDialogTest, ListsSessionsAndExportsAndNamesTheChosenFile)
{
    auto dialog = Open();
    QTableWidget& table = *Child<QTableWidget>(*dialog, "tableWidget");
    QStringList headers;
    for (int c = 0; c < table.columnCount(); ++c)
        headers << table.horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Session name", "Created", "Author", "Length"}));
    // The export is listed as "Session E", after the three sessions.
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"12_T_345_2024", "Newer", "Old", "Session E"}));
    EXPECT_EQ(Rows(*dialog, 3)[0], "01:00:00");
    EXPECT_TRUE(Child<QPushButton>(*dialog, "okButton")->isEnabled());

    struct Case {
        int row;
        int type;
        std::string path;
    } cases[] = {{0, 1000, Room() + "/12_T_345_2024/12_T_345_2024.ntJednani"}, {3, 1001, Room() + "/E/E.ntMMono"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        QSignalSpy sessions(dialog.get(), &CVTXBancoraOpenSessionDlg2::SessionNameSelected);
        QSignalSpy exports(dialog.get(), &CVTXBancoraOpenSessionDlg2::SessionExpMMNameSelected);
        for (int col = 0; col < 4; ++col) {
            // Type 1000 marks the session row and 1001 the export row. Every cell of the export
            // row, and only there, has the translucent yellow background.
            EXPECT_EQ(table.item(c.row, col)->type(), c.type);
            EXPECT_EQ(table.item(c.row, col)->background().color() == QColor(255, 255, 0, 100), c.type == 1001);
        }
        dialog->show();
        // A double click on any cell hides the dialog and fires exactly one of the two signals. It
        // carries the main file's path: the .ntJednani for a session, the .ntMMono for the export.
        emit table.cellDoubleClicked(c.row, 1);
        EXPECT_FALSE(dialog->isVisible());
        QSignalSpy& fired = c.type == 1000 ? sessions : exports;
        ASSERT_EQ(fired.count(), 1);
        EXPECT_EQ(fired[0][0].toString().toStdString(), c.path);
        EXPECT_EQ(sessions.count() + exports.count(), 1);
    }
}

// A session whose main file does not read is a row with its reason, not a
// blank one; choosing it says why instead of doing nothing.
TEST_F(OpenDialogTest, SessionsThatDoNotReadAreListedWithTheirReason)
{
    const std::string main = ReadBytes(Room() + "/Old/Old.ntJednani");
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    } cases[] = {
        {"Cut", main.substr(0, main.size() * 6 / 10), "The session file is cut short."},
        {"Random", "\x13\x9c\xf0 random bytes \x01\x02\xff\xfe", "The session file is not a session file (damaged or overwritten)."},
        {"Empty", "", "The session file is empty."},
        {"Rejected", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Chain Contents</key><true/></dict></plist>",
         "The session file holds values that cannot be read."},
    };
    for (const auto& c : cases) {
        // MakeSession lays out a normal folder first; then only its main file is overwritten with
        // the damaged content.
        MakeSession(Room(), c.name);
        WriteFile(Room() + "/" + c.name + "/" + c.name + ".ntJednani", c.content);
    }
    // The responder is created before the dialog, so every box the dialog shows is answered and
    // recorded.
    GuiTest::CBoxResponder boxes;
    auto dialog = Open();
    QTableWidget& table = *Child<QTableWidget>(*dialog, "tableWidget");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int row = -1;
        // Finds the row whose first cell holds the session name. Its reason stands in the third
        // column, and the tooltip adds the file path on a second line.
        for (int r = 0; r < table.rowCount(); ++r)
            if (table.item(r, 0) && table.item(r, 0)->text() == c.name)
                row = r;
        ASSERT_GE(row, 0);
        EXPECT_EQ(table.item(row, 2)->text().toStdString(), c.reason);
        EXPECT_EQ(table.item(row, 0)->toolTip().toStdString(),
                  std::string(c.reason) + "\n" + Room() + "/" + c.name + "/" + c.name + ".ntJednani");

        QSignalSpy sessions(dialog.get(), &CVTXBancoraOpenSessionDlg2::SessionNameSelected);
        dialog->show();
        boxes.Clear();
        table.selectRow(row);
        // OK and the double click each show one warning with name, reason and path. Neither emits
        // a signal or closes the dialog, hence the two boxes.
        Child<QPushButton>(*dialog, "okButton")->click();
        emit table.cellDoubleClicked(row, 1);
        EXPECT_EQ(sessions.count(), 0);
        EXPECT_TRUE(dialog->isVisible());
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 2u);
        for (const auto& box : shown) {
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_EQ(box.text.toStdString(), std::string("The session ") + c.name + " cannot be opened.\n" + c.reason +
                                                  "\n" + Room() + "/" + c.name + "/" + c.name + ".ntJednani");
        }
    }
    // The sessions that read are listed as before.
    int readable = 0;
    // Counts rows with no text under kProblemRole: the three readable sessions and the export.
    for (int r = 0; r < table.rowCount(); ++r)
        readable += table.item(r, 0)->data(CVTXBancoraOpenSessionDlg2::kProblemRole).toString().isEmpty();
    EXPECT_EQ(readable, 4);
    dialog->hide();
}

TEST_F(OpenDialogTest, SearchKindAndAgeFilters)
{
    auto dialog = Open();
    dialog->show();
    auto* line = Child<QLineEdit>(*dialog, "lineEdit_search");
    auto* search = Child<QPushButton>(*dialog, "pushButton_searchSearch");
    // The scan count before filtering, used to show that the kind filter does not scan again.
    const int polls = manager->polls;

    // A single character keeps the search button disabled, and calling the slot directly still
    // changes nothing.
    line->setText("1");
    EXPECT_FALSE(search->isEnabled());
    dialog->onSearchSearch();
    EXPECT_EQ(Rows(*dialog).size(), 4u) << "one character does not search";
    // A query with a space and a slash still finds the name written with underscores.
    line->setText("12 T/345");
    EXPECT_TRUE(search->isEnabled());
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(Rows(*dialog), std::vector<std::string>{"12_T_345_2024"});
    // Matching ignores case and also covers the author.
    line->setText("clerk b");
    dialog->onSearchSearch();
    EXPECT_EQ(Rows(*dialog), std::vector<std::string>{"Old"}) << "the author is searched too";
    QTest::mouseClick(Child<QPushButton>(*dialog, "pushButton_searchCancel"), Qt::LeftButton);
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_EQ(Rows(*dialog).size(), 4u);

    // With normal sessions unchecked, only the export stays visible.
    Child<QCheckBox>(*dialog, "checkBoxNormal")->setChecked(false);
    EXPECT_EQ(Rows(*dialog), std::vector<std::string>{"Session E"});
    EXPECT_EQ(manager->polls, polls) << "the kind filter does not scan again";
    Child<QCheckBox>(*dialog, "checkBoxNormal")->setChecked(true);

    // "Created" sorts by time, not by the day-first text.
    Child<QTableWidget>(*dialog, "tableWidget")->sortByColumn(1, Qt::AscendingOrder);
    // Old (2023-12-24), then 12_T_345_2024 (2024-03-05), Session E, and Newer (2024-11-02) last.
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Old", "12_T_345_2024", "Session E", "Newer"}));

    // Old's folder is aged 31 days, past the 30 passed to Open.
    ASSERT_TRUE(SetFileAge(Room() + "/Old", 31 * 86400));
    auto* timeFilter = Child<QCheckBox>(*dialog, "checkBoxTimeFilter");
    EXPECT_EQ(timeFilter->text(), "Show only sessions newer then 30 days");
    // Turning the time filter on starts a new scan, hence WaitIdle. The choice is also saved in
    // the user settings.
    timeFilter->setChecked(true);
    WaitIdle(*dialog);
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"12_T_345_2024", "Session E", "Newer"}));
    EXPECT_TRUE(UserSettings().value("OpenSessionDlgTimeFilterEnabled").toBool());
}

TEST_F(OpenDialogTest, ClosingDuringAScanCancelsItFirstAndClosingStoresTheLayout)
{
    // Holds the scan so it is still running when the dialog is closed.
    manager->hold = true;
    auto* dialog = new CVTXBancoraOpenSessionDlg2(gui.Controller(), manager, nullptr, false, 30);
    dialog->show();
    const auto begin = Clock::now();
    // The first close is refused while the scan runs: the dialog stays visible and says it is
    // cancelling. It hides by itself once the held scan sees the cancel; the loop waits up to 10 s
    // for that.
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Child<QLabel>(*dialog, "label_updating")->text(), "Cancelling scan...");
    while (dialog->isVisible() && Clock::now() - begin < std::chrono::seconds(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(dialog->isVisible());
    // At least 100 ms must pass between the close request and the hiding.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(100));
    manager->hold = false;
    delete dialog;

    auto idle = Open();
    idle->show();
    Child<QTableWidget>(*idle, "tableWidget")->sortByColumn(2, Qt::DescendingOrder);
    Child<QTableWidget>(*idle, "tableWidget")->setColumnWidth(0, 222);
    // Closing an idle dialog stores the sort column and order, the size, the splitter, and one
    // width for each of the four columns.
    idle->close();
    EXPECT_FALSE(idle->isVisible());
    QSettings settings = UserSettings();
    EXPECT_EQ(settings.value("OpenSessionSortBy").toInt(), 2);
    EXPECT_EQ(settings.value("OpenSessionSortOrder").toInt(), int(Qt::DescendingOrder));
    EXPECT_TRUE(settings.value("OpenSessionDlgSize").toSize().isValid());
    EXPECT_TRUE(settings.contains("OpenSessionDlgSplitterParts"));
    ASSERT_EQ(settings.beginReadArray("OpenSessionDlgColsWidths"), 4);
    settings.setArrayIndex(0);
    EXPECT_EQ(settings.value("width").toInt(), 222);
    settings.endArray();
}

}  // namespace
