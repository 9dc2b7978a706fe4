/*
 * Tests the log reader's table of log entries: which files in a folder are loaded, and how rows
 * are keyed, ordered, coloured and sorted. It also covers how the severity, type and text filters
 * hide rows, how reloads and a missing folder behave, and how the window size and column widths
 * are kept in QSettings. WriteEntry writes each entry and sets its file age. Load starts a load
 * the way the program starts and waits until the window is enabled again. Rows are found by the
 * log name in column 1, and keys come from column 0's data.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QtConcurrent/QtConcurrent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "LogReaderTestSupport.h"
#include "VTXLauncher.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
using namespace LogReaderTest;

namespace {

// Row backgrounds with alpha 150: red for error names, orange for warning names. A name with
// neither or both gets fully transparent white.
const QColor kRed(255, 0, 0, 150);
const QColor kOrange(255, 85, 0, 150);
const QColor kClear(255, 255, 255, 0);

class LogTable : public WindowTest {
protected:
    // Looks up a child by object name and records a non-fatal failure when it is absent, so the
    // caller can still get null.
    template <class T>
    T* Child(const char* name)
    {
        T* child = window->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    std::string Log(const std::string& name) const { return logs.file(name); }
    // Row of the entry with this log name, -1 when none.
    int RowOf(const std::string& name) const
    {
        // Linear scan from the top: when names repeat, the topmost matching row is returned.
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 1) && table->item(row, 1)->text() == QString::fromStdString(name))
                return row;
        return -1;
    }
    // Reads column 1 of every row that is not hidden. The set drops both duplicates and row order.
    std::set<std::string> VisibleNames() const
    {
        std::set<std::string> names;
        for (int row = 0; row < table->rowCount(); ++row)
            if (!table->isRowHidden(row))
                names.insert(table->item(row, 1)->text().toStdString());
        return names;
    }
    std::string SettingsFile() const { return settings.UserSettingsFolder() + "/Veltrona/Notavi LogReader.conf"; }
};

TEST_F(LogTable, ListsLogFilesNewestFirstColouredBySeverity)
{
    // Ages 40, 30, 20 and 10 s make d the newest file and a the oldest, and the time strings run
    // the same way.
    WriteEntry(Log("a.plist"), {"Control connection - Lost", "2024-05-01-10-00-00"}, 40);
    WriteEntry(Log("b.plist"), {"KALX - jack STREAM restart", "2024-05-01-11-00-00"}, 30);
    WriteEntry(Log("c.plist"), {"Upozornění: Místo na disku dochází", "2024-05-01-12-00-00"}, 20);
    WriteEntry(Log("d.plist"), {"KALX - Control connection - Lost", "2024-05-01-13-00-00"}, 10);
    // Not listed: a text file, a plist without log keys, a subfolder, a hidden file.
    std::ofstream(Log("notes.txt")) << "not a log\n";
    std::ofstream(Log("other.plist")) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Other</key>"
                                         "<string>x</string></dict></plist>\n";
    std::filesystem::create_directories(Log("sub"));
    WriteEntry(Log("sub/e.plist"), {"In a subfolder", "2024-05-01-14-00-00"}, 5);
    WriteEntry(Log(".hidden.plist"), {"Hidden", "2024-05-01-15-00-00"}, 5);

    Load(*window, logs.path());

    ASSERT_EQ(table->rowCount(), 4);
    // Keys count loaded entries, newest file first; rows are in time order, newest first.
    const struct {
        const char* name;
        int key;
        QColor colour;
    } expected[] = {{"KALX - Control connection - Lost", 0, kClear},
                    {"Upozornění: Místo na disku dochází", 1, kOrange},
                    {"KALX - jack STREAM restart", 2, kRed},
                    {"Control connection - Lost", 3, kRed}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table->item(row, 1)->text().toStdString(), expected[row].name);
        EXPECT_EQ(table->item(row, 0)->data(NotaviLogReader::kKeyRole).toInt(), expected[row].key);
        for (int column = 0; column < 6; ++column) {
            EXPECT_EQ(table->item(row, column)->background().color(), expected[row].colour) << column;
            EXPECT_FALSE(table->item(row, column)->flags() & Qt::ItemIsEditable);
        }
    }
    EXPECT_EQ(table->item(0, 5)->text(), "4.0.0");
    // The header texts come from the Czech translation set up on the application.
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Čas");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Level 1 text");
}

// The header sorts by a column's text with letter case counted ("Z" before
// "a"), as a plain table cell does; a cell changed afterwards sorts by its new
// text.
TEST_F(LogTable, HeaderSortsByTextAndFollowsAChangedCell)
{
    // The time strings make beta the newest and Alpha the oldest, so the rows load as beta, alpha,
    // Alpha.
    WriteEntry(Log("a.plist"), {"beta", "2024-05-01-12-00-00"}, 40);
    WriteEntry(Log("b.plist"), {"Alpha", "2024-05-01-10-00-00"}, 30);
    WriteEntry(Log("c.plist"), {"alpha", "2024-05-01-11-00-00"}, 20);
    Load(*window, logs.path());
    ASSERT_EQ(table->rowCount(), 3);
    auto names = [this] {
        std::vector<std::string> out;
        for (int row = 0; row < table->rowCount(); ++row)
            out.push_back(table->item(row, 1)->text().toStdString());
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"beta", "alpha", "Alpha"})) << "time, newest first";
    // The comparison counts letter case, and capitals come first, so Alpha precedes alpha.
    table->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(names(), (Names{"Alpha", "alpha", "beta"}));
    table->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(names(), (Names{"beta", "alpha", "Alpha"}));
    // The cells keep their values themselves; the table still hears of changes.
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    table->item(RowOf("beta"), 1)->setText("Zeta");
    EXPECT_EQ(changed.count(), 1);
    table->item(RowOf("Zeta"), 2)->setBackground(QColor(0, 0, 255));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(table->item(RowOf("Zeta"), 2)->background().color(), QColor(0, 0, 255));
    EXPECT_EQ(table->model()->data(table->model()->index(RowOf("Zeta"), 1)).toString(), "Zeta");
    // After the rename, ascending order puts Zeta between Alpha and alpha, because Z precedes a in
    // case-sensitive order.
    table->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(names(), (Names{"Alpha", "Zeta", "alpha"}));
    // Column 0 holds the time strings, so sorting it ascending gives the oldest-first order: Alpha
    // at 10:00, alpha at 11:00, Zeta at 12:00.
    table->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(names(), (Names{"Alpha", "alpha", "Zeta"}));
}

// Entries written within the same millisecond keep an order: by file name.
TEST_F(LogTable, EntriesOfTheSameTimeAreKeyedByFileName)
{
    // The three files share one write time an hour back, and new.plist is written now with age 0.
    // Keys go by write time, newest first, then by file name, so new.plist gets 0 and a, b, c
    // follow.
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"b.plist", "c.plist", "a.plist"}) {
        WriteEntry(Log(name), {name, "2024-05-01-10-00-00"}, 0);
        std::filesystem::last_write_time(Log(name), when);
    }
    WriteEntry(Log("new.plist"), {"new.plist", "2024-05-01-11-00-00"}, 0);
    Load(*window, logs.path());
    ASSERT_EQ(table->rowCount(), 4);
    std::map<std::string, int> keys;
    for (int row = 0; row < 4; ++row)
        keys[table->item(row, 1)->text().toStdString()] = table->item(row, 0)->data(NotaviLogReader::kKeyRole).toInt();
    EXPECT_EQ(keys, (std::map<std::string, int>{{"new.plist", 0}, {"a.plist", 1}, {"b.plist", 2}, {"c.plist", 3}}));
}

// A device behind a log file name and a huge file are not read: the load
// ends with the entries that are there and names the two files.
TEST_F(LogTable, FilesThatAreNoLogEntryAreReportedAndTheLoadGoesOn)
{
    WriteEntry(Log("a.xml"), {"Control connection - Lost", "2024-05-01-10-00-00"}, 40);
    // The link to /dev/zero has a log file name but is no regular file. The file below seeks to
    // 2^31 - 1 and writes one byte, giving exactly 2^31 bytes without writing the rest.
    ASSERT_EQ(::symlink("/dev/zero", Log("zero.xml").c_str()), 0);
    {
        std::ofstream huge(Log("huge.xml"), std::ios::binary);
        huge.seekp((std::int64_t(2) << 30) - 1);
        huge.put('\0');
    }
    const auto start = std::chrono::steady_clock::now();
    Load(*window, logs.path());
    // The load must finish in under 5 s, so neither the endless link nor the 2 GiB file is read
    // through.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "Control connection - Lost");
    // One warning box, under a Czech heading, lists each skipped file with its reason.
    ASSERT_TRUE(WaitFor([&] { return boxes.Shown().size() == 1; }));
    const auto box = boxes.Shown()[0];
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, QString::fromUtf8("Některé soubory záznamů nebyly načteny"));
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("Tyto soubory ve složce záznamů nebyly načteny:\n"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8("zero.xml: není běžný soubor"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8("huge.xml: příliš velký na záznam"))) << box.text.toStdString();
}

// What the folder listing counts as a log file: files and links to files; not
// hidden files, folders, links to folders or links that lead nowhere (none of
// those reported either).
TEST_F(LogTable, ListingTakesFilesAndLinksToFilesOnly)
{
    // Every name ends in .xml, so only the kind of file, not the suffix, decides what is listed.
    WriteEntry(Log("plain.xml"), {"Plain", "2024-05-01-10-00-00"}, 40);
    WriteEntry(Log(".hidden.xml"), {"Hidden", "2024-05-01-10-00-01"}, 30);
    const std::string outside = settings.UserSettingsFolder() + "/outside.xml";
    WriteEntry(outside, {"Linked", "2024-05-01-10-00-02"}, 20);
    ASSERT_EQ(::symlink(outside.c_str(), Log("linked.xml").c_str()), 0);
    ASSERT_EQ(::mkdir(Log("folder.xml").c_str(), 0755), 0);
    // The entry inside folder.xml shows that the listing does not go into subfolders.
    WriteEntry(Log("folder.xml") + "/inside.xml", {"Inside", "2024-05-01-10-00-03"}, 10);
    ASSERT_EQ(::symlink(Log("folder.xml").c_str(), Log("to-folder.xml").c_str()), 0);
    ASSERT_EQ(::symlink(Log("gone.xml").c_str(), Log("dangling.xml").c_str()), 0);
    Load(*window, logs.path());

    EXPECT_EQ(VisibleNames(), (std::set<std::string>{"Plain", "Linked"}));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(LogTable, FolderWithCzechLettersIsShownAndLoaded)
{
    // The folder name holds an en dash and Czech letters. The path must survive the round trip
    // through QString, both in the line edit and when the files are read.
    const std::string folder = Log("Logy – místnost č. 3");
    std::filesystem::create_directories(folder);
    WriteEntry(folder + "/záznam.plist", {"Nahrávání zahájeno", "2024-05-01-10-00-00"}, 10);
    Load(*window, folder);
    EXPECT_EQ(Child<QLineEdit>("lineEdit_logsFolder")->text().toStdString(), folder);
    EXPECT_EQ(VisibleNames(), (std::set<std::string>{"Nahrávání zahájeno"}));
}

TEST(LogSeverity, NamesGiveErrorAndWarningBits)
{
    SetUpApplication();  // the Czech translation decides the warning names
    // Error names: the two control-connection names, matched only exactly, or jack stream anywhere
    // in any case. Warning names: the Czech disk phrase in any case, or the old-session dialog
    // text. One name can carry both bits. A trailing space, a prefix, or a missing space breaks a
    // match.
    const std::map<QString, int> cases = {
        {"Control connection - Lost", LogError},
        {"Control connection - Reconnecting", LogError},
        {"control connection - lost", LogNormal},
        {"KALX - Control connection - Lost", LogNormal},
        {"Control connection - Lost ", LogNormal},
        {"KALX - Jack stream restart", LogError},
        {"JACK STREAM", LogError},
        {"Jackstream", LogNormal},
        {"Dialog mazání starých jednání otevřen", LogWarning},
        {"MÍSTO NA DISKU", LogWarning},
        {"HDD Space", LogNormal},
        {"Jack stream - Místo na disku", LogError | LogWarning},
        {"", LogNormal},
    };
    for (const auto& [name, severity] : cases)
        EXPECT_EQ(ClassifyLogName(name), severity) << name.toStdString();
}

TEST_F(LogTable, SeverityAndTypeBoxesFilterRows)
{
    WriteEntry(Log("n"), {"Normal user", "2024-01-01-00-00-01", false}, 50);
    WriteEntry(Log("w"), {"Místo na disku internal", "2024-01-01-00-00-02", true}, 40);
    WriteEntry(Log("e"), {"Control connection - Lost", "2024-01-01-00-00-03", false}, 30);
    WriteEntry(Log("b"), {"Jack stream Místo na disku", "2024-01-01-00-00-04", false}, 20);
    Load(*window, logs.path());
    ASSERT_EQ(table->rowCount(), 4);
    // Both bits: no colour in the table.
    EXPECT_EQ(table->item(RowOf("Jack stream Místo na disku"), 0)->background().color(), kClear);
    // Before the first filter pass every row shows.
    EXPECT_EQ(VisibleNames().size(), 4u);

    const std::set<std::string> all = {"Normal user", "Místo na disku internal", "Control connection - Lost",
                                       "Jack stream Místo na disku"};
    // A row shows when one of its severity bits has a checked box and its type box is checked. The
    // entry with both bits shows under Warning alone and under Error alone. Normal covers only
    // entries with no bit.
    const struct {
        const char* what;
        bool normal, warning, error, internal, user;
        std::set<std::string> visible;
    } cases[] = {
        {"all boxes", true, true, true, true, true, all},
        {"only Normal", true, false, false, true, true, {"Normal user"}},
        {"only Warning", false, true, false, true, true, {"Místo na disku internal", "Jack stream Místo na disku"}},
        {"only Error", false, false, true, true, true, {"Control connection - Lost", "Jack stream Místo na disku"}},
        {"no severity", false, false, false, true, true, {}},
        {"only Internal", true, true, true, true, false, {"Místo na disku internal"}},
        {"only User",
         true,
         true,
         true,
         false,
         true,
         {"Normal user", "Control connection - Lost", "Jack stream Místo na disku"}},
        {"no type", true, true, true, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A box that does not change gives no pass: the last change runs it with every box set.
        Child<QCheckBox>("checkBox_normal")->setChecked(!c.normal);
        Child<QCheckBox>("checkBox_warning")->setChecked(c.warning);
        Child<QCheckBox>("checkBox_error")->setChecked(c.error);
        Child<QCheckBox>("checkBox_internal")->setChecked(c.internal);
        Child<QCheckBox>("checkBox_user")->setChecked(c.user);
        Child<QCheckBox>("checkBox_normal")->setChecked(c.normal);
        EXPECT_EQ(VisibleNames(), c.visible);
    }
}

TEST_F(LogTable, SearchNeedsTwoCharactersAndLooksAtNameTimeAndLevels)
{
    // The letters ab appear with mixed case in level 1, room, version, level 2 and the name. Only
    // matches in the name and levels count, with case ignored, so Second (room) and Third
    // (version) stay hidden.
    WriteEntry(Log("1"), {"First", "2024-01-01-00-00-01", false, "xxABxx"}, 50);
    WriteEntry(Log("2"), {"Second", "2024-01-01-00-00-02", false, "", "", "ab"}, 40);
    WriteEntry(Log("3"), {"Third", "2024-01-01-00-00-03", false, "", "", "", "ab"}, 30);
    WriteEntry(Log("4"), {"Fourth", "2024-01-01-00-00-04", false, "", "level two Ab"}, 20);
    WriteEntry(Log("5"), {"Fifth aB", "2024-01-01-00-00-05", false}, 10);
    Load(*window, logs.path());
    auto* field = Child<QLineEdit>("lineEdit_search");
    auto* search = Child<QPushButton>("pushButton_search");

    EXPECT_FALSE(search->isEnabled());
    QTest::keyClicks(field, "a");
    EXPECT_FALSE(search->isEnabled());
    window->onSearchSearch();  // one character: no search
    EXPECT_EQ(VisibleNames().size(), 5u);

    QTest::keyClicks(field, "b");
    EXPECT_TRUE(search->isEnabled());
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(VisibleNames(), (std::set<std::string>{"First", "Fourth", "Fifth aB"}));

    // The search stays on while the filter boxes change.
    Child<QCheckBox>("checkBox_user")->setChecked(false);
    Child<QCheckBox>("checkBox_user")->setChecked(true);
    EXPECT_EQ(VisibleNames().size(), 3u);

    QTest::mouseClick(Child<QPushButton>("pushButton_clear"), Qt::LeftButton);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(VisibleNames().size(), 5u);
    window->onSearchSearch();  // empty field: nothing
    EXPECT_EQ(VisibleNames().size(), 5u);
}

TEST_F(LogTable, ReloadShowsEveryRowUntilTheNextFilterPassAndAMissingFolderKeepsTheRows)
{
    WriteEntry(Log("n"), {"Normal", "2024-01-01-00-00-01"}, 20);
    WriteEntry(Log("w"), {"Místo na disku", "2024-01-01-00-00-02"}, 10);
    Load(*window, logs.path());
    Child<QCheckBox>("checkBox_warning")->setChecked(false);
    EXPECT_EQ(VisibleNames(), (std::set<std::string>{"Normal"}));

    // A reload shows both rows although the warning box is still unchecked. The next box change
    // runs a filter pass that applies every box again.
    window->onRefreshLogs();
    ASSERT_TRUE(WaitFor([&] { return window->isEnabled(); }));
    EXPECT_EQ(VisibleNames().size(), 2u);
    Child<QCheckBox>("checkBox_error")->setChecked(false);
    EXPECT_EQ(VisibleNames(), (std::set<std::string>{"Normal"}));

    // With the folder removed, a reload keeps the two rows and the records from before. The first
    // record is the newer warning entry, age 10 against 20.
    std::filesystem::remove_all(logs.path());
    window->onRefreshLogs();
    ASSERT_TRUE(WaitFor([&] { return window->isEnabled(); }));
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(window->Records().size(), 2u);
    EXPECT_EQ(window->Records().at(0).severity, LogWarning);
}

// The cells go in without a change signal each: the shown view must still
// follow every reload, to more rows and to fewer.
TEST_F(LogTable, ShownTableFollowsReloadsToMoreAndFewerRows)
{
    // The window is shown, so visualRect and indexAt use real geometry. The counts 3, 7 and 2
    // first grow the table and then shrink it.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (int count : {3, 7, 2}) {
        SCOPED_TRACE(count);
        std::filesystem::remove_all(logs.path());
        std::filesystem::create_directories(logs.path());
        for (int i = 0; i < count; ++i)
            WriteEntry(Log("e" + std::to_string(i)), {"Name " + std::to_string(count) + "-" + std::to_string(i),
                                                       "2024-01-01-00-00-0" + std::to_string(i)},
                       10 + i);
        Load(*window, logs.path());
        ASSERT_EQ(table->rowCount(), count);
        EXPECT_EQ(table->verticalHeader()->count(), count);
        for (int row = 0; row < count; ++row) {
            const QModelIndex index = table->model()->index(row, 1);
            const QRect cell = table->visualRect(index);
            ASSERT_TRUE(cell.isValid()) << row;
            EXPECT_EQ(table->indexAt(cell.center()), index) << row;
            // Rows follow the time strings, newest first. Entry i ends in second i, so with count
            // 3, row 0 shows Name 3-2 and row 2 shows Name 3-0.
            EXPECT_EQ(index.data().toString(), QString("Name %1-%2").arg(count).arg(count - 1 - row));
        }
    }
}

TEST_F(LogTable, ClosingIsRefusedWhileLoadingAndStoresSizeAndWidthsAfterwards)
{
    WriteEntry(Log("n"), {"Normal", "2024-01-01-00-00-01"}, 10);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Hold the load in the thread pool's queue.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With the only pool thread held by a task waiting on the semaphore, the load queued by
    // SetStartParameters cannot start until release is called.
    pool->setMaxThreadCount(1);
    QSemaphore release;
    QtConcurrent::run([&release] { release.acquire(); });
    window->SetStartParameters(QString::fromStdString(logs.path()), QString(), QString());
    EXPECT_TRUE(window->IsLoading());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(window->findChild<QLabel*>("label_loading")->isVisible());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));

    release.release();
    // The old thread count is restored after the release, so later tests get the usual pool size.
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(WaitFor([&] { return window->isEnabled(); }));
    EXPECT_FALSE(window->findChild<QLabel*>("label_loading")->isVisible());
    EXPECT_EQ(table->rowCount(), 1);
    table->setColumnWidth(2, 321);
    window->resize(1100, 333);
    // The accepted close writes the size and all six column widths to the sandbox's INI settings
    // file.
    EXPECT_TRUE(window->close());

    QSettings stored(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
    EXPECT_EQ(stored.value("LogReaderDlgSize").toSize(), QSize(1100, 333));
    const int count = stored.beginReadArray("LogReaderDlgColsWidths");
    ASSERT_EQ(count, 6);
    stored.setArrayIndex(2);
    EXPECT_EQ(stored.value("width").toInt(), 321);
    stored.endArray();
}

TEST_F(LogTable, ShowingAppliesStoredSizeAndWidthsAboveZero)
{
    {
        QSettings stored;
        stored.setValue("LogReaderDlgSize", QSize(1000, 400));
        stored.beginWriteArray("LogReaderDlgColsWidths");
        stored.setArrayIndex(0);
        stored.setValue("width", 150);
        stored.setArrayIndex(1);
        stored.setValue("width", 0);
        stored.endArray();
    }
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(1000, 400));
    EXPECT_EQ(table->columnWidth(0), 150);
    // A stored width of 0 is ignored, so column 1 keeps its default of 200. Columns 2 and 4 had no
    // stored width and keep 200 and 60.
    EXPECT_EQ(table->columnWidth(1), 200);
    EXPECT_EQ(table->columnWidth(2), 200);
    EXPECT_EQ(table->columnWidth(4), 60);
}

TEST_F(LogTable, StartWithoutArgumentsLoadsNothingAndLeavesStatusButtonsOff)
{
    // Empty folder and addresses: no load starts, the folder field stays disabled, and both status
    // buttons stay off, the br one red.
    window->SetStartParameters(QString(), QString(), QString());
    EXPECT_FALSE(window->IsLoading());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(Child<QPushButton>("pushButton_KALXstatus")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("pushButton_BRstatus")->isEnabled());
    EXPECT_EQ(Child<QPushButton>("pushButton_BRstatus")->styleSheet(),
              "QPushButton{background-color: rgb(255, 0, 0);}");
    EXPECT_FALSE(Child<QLineEdit>("lineEdit_logsFolder")->isEnabled());
    EXPECT_EQ(window->windowTitle(), "Prohlížeč logů Notavi KALX");
}

TEST_F(LogTable, FolderPickedInTheDialogIsLoaded)
{
    WriteEntry(Log("n"), {"Picked", "2024-01-01-00-00-01"}, 10);
    // The folder dialog is answered by selecting the logs folder. The second call has no queued
    // answer.
    boxes.AnswerDialog([this](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Vyberte adresář s logy");
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(logs.path()));
        return int(QDialog::Accepted);
    });
    window->onLogFolderAction();
    ASSERT_TRUE(WaitFor([&] { return window->isEnabled() && !window->IsLoading(); }));
    EXPECT_EQ(Child<QLineEdit>("lineEdit_logsFolder")->text().toStdString(), logs.path());
    EXPECT_EQ(VisibleNames(), (std::set<std::string>{"Picked"}));

    window->onLogFolderAction();  // no answer: cancelled, nothing changes
    EXPECT_FALSE(window->IsLoading());
    EXPECT_EQ(table->rowCount(), 1);
}

TEST_F(LogTable, AboutBoxOpensTheLicenceBesideTheProgram)
{
    CUrlOpenerRecorder opened;
    std::vector<QString> texts;
    // Builds an answer that notes the box's title, Open-button text and body, then returns the
    // given button.
    const auto answer = [&texts](QMessageBox::StandardButton button) {
        return [&texts, button](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            texts.push_back(box.windowTitle() + "|" + box.button(QMessageBox::Open)->text() + "|" + box.text());
            return int(button);
        };
    };
    boxes.AnswerDialog(answer(QMessageBox::Close));
    boxes.AnswerDialog(answer(QMessageBox::Open));
    window->onAbout();
    // Close opens nothing. Open on the second box sends the licence file beside the program to the
    // recorded opener.
    EXPECT_TRUE(opened.Opened().empty());
    window->onAbout();
    ASSERT_EQ(opened.Opened().size(), 1u);
    EXPECT_EQ(opened.Opened()[0], QUrl::fromLocalFile(ProgramBesideSelf("LGPL v 3.html")));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].startsWith("O aplikaci Notavi LogReader|Zobrazit LGPL v.3|")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("<p>Verze: 1.0.2</p>")) << texts[0].toStdString();
}

}  // namespace
