/*
 * Checks how a log entry object writes itself as a property list, reads one back, merges and
 * copies, pinning the exact text of each form. The helpers build a fully filled entry and the full
 * file text it should give, so the golden tests compare whole documents. FileForm gives the
 * indented file of a record and LineForm the one-line form. The constructor argument fixes the
 * entry's level, which decides whether the Level 2 text is written and read.
 */
#include <gtest/gtest.h>

#include <regex>

#include "HashAndLogConfigs/VTXLogDescription.h"
#include "RecordForms.h"
#include "TestEnv.h"

using namespace Veltrix;

namespace {

// Wraps the given dictionary lines in the plist header and closing tag, giving the whole file form
// the writer is expected to produce.
std::string PlistFile(const std::string& dictLines) { return PlistHead() + dictLines + "</plist>\n"; }

// Sets every text member, so the written form shows which keys a level writes; level2 defaults to
// empty so callers can check that an empty Level 2 text is left out.
void FillEveryText(CVTXLogDescription& e, const std::string& level2 = "")
{
    e.logName = "Recording started";
    e.logTime = "2024-03-05-14-07-09";
    e.roomName = "Room 12";
    e.level1Text = "S1";
    e.level2Text = level2;
    e.appVersion = "1.0.0";
}

// internal is spliced in as it stands as the Internal App Log value, e.g. "<false />"; level2Lines
// goes between Level 1 and App Version, where the writer puts that key, and may be empty.
std::string EntryFile(const char* internal, const std::string& level2Lines)
{
    return PlistFile(
        "    <dict>\n"
        "        <key>Log Name</key>\n"
        "        <string>Recording started</string>\n"
        "        <key>Log Time</key>\n"
        "        <string>2024-03-05-14-07-09</string>\n"
        "        <key>Internal App Log</key>\n"
        "        " + std::string(internal) + "\n"
        "        <key>Room Name</key>\n"
        "        <string>Room 12</string>\n"
        "        <key>Level 1</key>\n"
        "        <string>S1</string>\n" +
        level2Lines +
        "        <key>App Version</key>\n"
        "        <string>1.0.0</string>\n"
        "    </dict>\n");
}

TEST(CourtLogEntry, GoldenFilesOfEachLevel)
{
    const std::string level2Lines = "        <key>Level 2</key>\n        <string>4 channels</string>\n";
    struct Case {
        VTXLong constructedWith;
        VTXLong level;
        std::string level2Text;
        std::string expected;
    } cases[] = {
        {1, 1, "4 channels", EntryFile("<false />", "")},  // a level-1 entry never writes level 2
        {0, 1, "", EntryFile("<false />", "")},
        {3, 1, "", EntryFile("<false />", "")},
        {-7, 1, "", EntryFile("<false />", "")},
        {-1, 1, "", EntryFile("<true />", "")},
        {2, 2, "4 channels", EntryFile("<false />", level2Lines)},
        {2, 2, "", EntryFile("<false />", "")},
    };
    // Every constructor argument other than 2 gives level 1, and of those only -1 also marks the
    // entry as an internal app log; e.g. 0, 3 and -7 all come out as level 1 with <false />.
    for (const auto& c : cases) {
        CVTXLogDescription e(c.constructedWith);
        EXPECT_EQ(e.GetLevel(), c.level) << c.constructedWith;
        FillEveryText(e, c.level2Text);
        // Level 2 is written only when the level is 2 and the text is non-empty, as the last two
        // cases show.
        EXPECT_EQ(FileForm(e), c.expected) << c.constructedWith;
    }
}

TEST(CourtLogEntry, WrittenFormsOfEmptyAndResetEntries)
{
    CVTXLogDescription empty(1);
    // A fresh entry writes no empty texts, only the flag it was constructed with.
    EXPECT_EQ(LineForm(empty), "<dict><key>Internal App Log</key><false /></dict>");
    empty.setDefaults();
    EXPECT_EQ(LineForm(empty), "<dict><key>Internal App Log</key><false /></dict>");
    // resetToUnset clears the flag too, so no key is written at all.
    empty.resetToUnset();
    EXPECT_EQ(LineForm(empty), "<dict />");

    CVTXLogDescription filled(2);
    FillEveryText(filled, "detail");
    filled.resetToUnset();
    // The room name survives the reset, while every other text and the flag are no longer written.
    EXPECT_EQ(LineForm(filled), "<dict><key>Room Name</key><string>Room 12</string></dict>");

    // The export result marker: level 0, only the log name.
    CVTXLogDescription marker(0);
    marker.logName = "Export finished";
    EXPECT_EQ(LineForm(marker),
              "<dict><key>Log Name</key><string>Export finished</string><key>Internal App Log</key><false /></dict>");
}

TEST(CourtLogEntry, TheLevelDecidesWhetherLevelTwoIsRead)
{
    const std::string text =
        "<dict><key>Log Name</key><string>Device lost</string><key>Level 1</key><string>KALX</string>"
        "<key>Level 2</key><string>timeout</string><key>Internal App Log</key><true /></dict>";
    CVTXLogDescription level1(1);
    // Both entries read the same text; LoadFromString returns 0 when it succeeds.
    ASSERT_EQ(level1.getDictionary()->LoadFromString(text), 0);
    EXPECT_EQ(level1.logName, "Device lost");
    // A level-1 entry skips the Level 2 key on reading, just as it leaves it out on writing.
    EXPECT_TRUE(level1.level2Text.empty());
    EXPECT_TRUE(bool(level1.internalAppLog));

    CVTXLogDescription level2(2);
    ASSERT_EQ(level2.getDictionary()->LoadFromString(text), 0);
    EXPECT_EQ(level2.level2Text, "timeout");
}

TEST(CourtLogEntry, MergeAndCopyTakeFiveTexts)
{
    CVTXLogDescription target(2);
    FillEveryText(target, "detail");

    CVTXLogDescription nameOnly(1);
    nameOnly.logName = "Recording stopped";
    nameOnly.roomName = "Room 99";
    nameOnly.internalAppLog = true;
    // Here mergeFrom takes the source's set log name and keeps the target's time and Level 2 text,
    // which the source leaves empty; the source's room name and internal flag are not taken.
    ASSERT_EQ(target.mergeFrom(&nameOnly), 0);
    EXPECT_EQ(target.logName, "Recording stopped");
    EXPECT_EQ(target.logTime, "2024-03-05-14-07-09");
    EXPECT_EQ(target.roomName, "Room 12");
    EXPECT_FALSE(bool(target.internalAppLog));
    EXPECT_EQ(target.level2Text, "detail");

    CVTXLogDescription fresh(1);
    // copyFrom overwrites the texts with the fresh entry's empty ones and its false flag, but
    // keeps the target's room name and its level.
    ASSERT_EQ(target.copyFrom(&fresh), 0);
    EXPECT_EQ(LineForm(target),
              "<dict><key>Internal App Log</key><false /><key>Room Name</key><string>Room 12</string></dict>");
    EXPECT_EQ(target.GetLevel(), 2);
    target.level2Text = "again";
    // The level kept from construction still lets Level 2 be written.
    EXPECT_NE(LineForm(target).find("<key>Level 2</key><string>again</string>"), std::string::npos);

    CVTXLogDescription assigned(1);
    // Assignment likewise does not carry the room name over.
    assigned = nameOnly;
    EXPECT_EQ(assigned.logName, "Recording stopped");
    EXPECT_TRUE(assigned.roomName.empty());
}

TEST(CourtLogEntry, RequestStampsTheTimeOnlyWhenNoneIsGiven)
{
    // The stamped time must fall between two clock readings; the fixed-width year-to-second fields
    // make plain string comparison follow time order, e.g. 2024-03-05-14-07-09 sorts before
    // 2024-03-05-14-07-10.
    const std::string before = CurrentLogTime();
    sLogDescription stamped("Recording started", "Room 12", "", "S1", "4 channels");
    const std::string after = CurrentLogTime();
    EXPECT_TRUE(std::regex_match(stamped.logTime, std::regex("\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}")))
        << stamped.logTime;
    EXPECT_LE(before, stamped.logTime);
    EXPECT_LE(stamped.logTime, after);
    EXPECT_EQ(stamped.logName, "Recording started");
    EXPECT_EQ(stamped.roomName, "Room 12");
    EXPECT_EQ(stamped.level1Text, "S1");
    EXPECT_EQ(stamped.level2Text, "4 channels");
    EXPECT_EQ(stamped.kind, 0);

    // A non-empty time argument is stored as given, whatever its format.
    sLogDescription given("Import failed", "", "05.03.2024 14:07");
    EXPECT_EQ(given.logTime, "05.03.2024 14:07");
    EXPECT_TRUE(given.roomName.empty());
}

}  // namespace
