/*
 * Tests two job records: the export job, which holds its own settings record plus a project path,
 * three positions and a render flag, and the burn job, which holds a drive, a session name, a file
 * list and logging fields. Each test builds records, writes them with LineForm or FileForm, reads
 * them back, and checks the exact text. The password digest never reaches the export job's file or
 * one-line form, while the flag for password protection does. Merging takes only the members the
 * source has set; copying takes every member. Either call returns 1 for a record of another type
 * and leaves the target unchanged.
 */
#include <gtest/gtest.h>

#include "RecordForms.h"
#include "RecordTestHelpers.h"
#include "StderrCapture.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXColorCfg.h"

using namespace Veltrix;

namespace {

// Used only to search the written output for its presence; its content plays no other part.
const char kDigest[] = "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8";

// Builds the expected one-line form of defaulted settings, so the export job's expected text can
// embed it instead of spelling out every settings key.
std::string DefaultSettingsLine()
{
    CVTXBancoraStateCfg settings;
    settings.setDefaults();
    return LineForm(settings);
}

}  // namespace

TEST(BancoraExportFileCfg, DefaultJob)
{
    // A job that was never given defaults still writes its nested settings with three empty child
    // dictionaries, because those children always exist as objects.
    CVTXBancoraExportFileCfg job;
    EXPECT_EQ(LineForm(job), "<dict><key>Notavi State</key><dict><key>Courts Descriptions</key><dict /><key>Audio "
                             "Signals</key><dict /><key>Beey Transcription</key><dict /></dict></dict>");
    job.setDefaults();
    // No "Project Path" while it is empty; the reals and the flag as 0 and false.
    EXPECT_EQ(LineForm(job), "<dict><key>Notavi State</key>" + DefaultSettingsLine() +
                                 "<key>Track Length</key><real>0</real><key>Export Start Pos</key><real>0</real>"
                                 "<key>Export End Pos</key><real>0</real><key>Force Render</key><false /></dict>");
}

TEST(BancoraExportFileCfg, WrittenAndReadBackWithoutThePassword)
{
    CVTXBancoraStateCfg current;
    current.setDefaults();
    current.password = kDigest;
    current.usePasswordProtection = true;
    current.roomName = "Sál 3";
    current.localFolderPath = "/srv/export/Sál 3/7/T";

    CVTXBancoraExportFileCfg job;
    job.setDefaults();
    // Settings() gives the job's own nested record, and this assignment fills it from current.
    job.Settings() = current;
    job.projectPath = "/home/clerk/Jednani/S1/S1.ntJednani";
    job.trackLength = 3600.5;
    job.exportStartPos = 12.3;
    job.exportEndPos = 3600.5;
    job.forceRender = true;

    test::ScratchDir dir;
    const std::string path = dir.File("S1.exportCfg");
    // SaveToFile returns 0 on success; the bytes are then searched for the digest and the key.
    ASSERT_EQ(job.getDictionary()->SaveToFile(path), 0);
    const std::string file = test::ReadFileBytes(path);
    EXPECT_EQ(file.find(kDigest), std::string::npos);
    EXPECT_EQ(file.find("<key>Password</key>"), std::string::npos);
    EXPECT_EQ(job.Settings().password, kDigest);  // the preferences' copy is left alone

    // Read as the exporter program does: a new job loaded from the file.
    CVTXBancoraExportFileCfg back;
    // This reads into a fresh job without setDefaults, so only what the file holds comes back.
    ASSERT_EQ(back.getDictionary()->LoadFromFile(path), 0);
    EXPECT_EQ(back.projectPath, job.projectPath);
    EXPECT_EQ(back.trackLength, 3600.5);
    EXPECT_EQ(back.exportStartPos, 12.3);
    EXPECT_EQ(back.exportEndPos, 3600.5);
    EXPECT_TRUE(back.forceRender == true);
    EXPECT_EQ(back.Settings().roomName, "Sál 3");
    EXPECT_EQ(back.Settings().localFolderPath, "/srv/export/Sál 3/7/T");
    EXPECT_TRUE(back.Settings().usePasswordProtection == true);
    // The password reads back empty while usePasswordProtection stays true, so the flag and the
    // digest travel separately.
    EXPECT_EQ(back.Settings().password, "");
    // With the source's digest cleared, every other settings member must match what was read back.
    current.password.clear();
    EXPECT_EQ(LineForm(back.Settings()), LineForm(current));
    // Written again: the same file.
    EXPECT_EQ(FileForm(back), file);

    // The one-line form drops the digest too.
    EXPECT_EQ(LineForm(job).find(kDigest), std::string::npos);
}

TEST(BancoraExportFileCfg, MergeAndCopy)
{
    CVTXBancoraExportFileCfg job;
    job.setDefaults();
    job.Settings().roomName = "Sál 1";

    CVTXBancoraExportFileCfg update;
    update.projectPath = "/s/S2.ntJednani";
    update.exportEndPos = 60.0;
    update.Settings().roomName = "Sál 2";
    // The update sets only projectPath, exportEndPos and the room name, so the merge takes the
    // first two and keeps the job's defaults for the rest.
    ASSERT_EQ(job.mergeFrom(&update), 0);
    EXPECT_EQ(job.projectPath, "/s/S2.ntJednani");
    EXPECT_EQ(job.exportEndPos, 60.0);
    EXPECT_EQ(job.trackLength, 0.0);
    EXPECT_TRUE(job.forceRender == false);
    EXPECT_EQ(job.Settings().roomName, "Sál 1");  // the settings are not merged

    // A copy holds a separate deep copy of the settings.
    CVTXBancoraExportFileCfg copy;
    // This keeps the copy's own settings pointer so the test can show that copyFrom fills that
    // child in place instead of replacing it.
    auto own = copy.settings;
    ASSERT_EQ(copy.copyFrom(&job), 0);
    EXPECT_EQ(copy.settings, own);
    EXPECT_EQ(LineForm(copy), LineForm(job));
    job.Settings().roomName = "Sál 9";
    // Changes made to the job after copying must not reach the copy, whose hue stays at the colour
    // default of 0.33.
    static_cast<CVTXColorCfg&>(*job.Settings().defaultChannelColors[0]).hue = 0.9;
    EXPECT_EQ(copy.Settings().roomName, "Sál 1");
    EXPECT_EQ(static_cast<CVTXColorCfg&>(*copy.Settings().defaultChannelColors[0]).hue, 0.33);

    const std::string before = LineForm(copy);
    // Copying a record onto itself returns 0 and changes nothing.
    EXPECT_EQ(copy.copyFrom(&copy), 0);
    EXPECT_EQ(LineForm(copy), before);
    CVTXBancoraBrunProcessFileCfg other;
    // A burn job, an export job's own settings record, or any other type is refused with 1, and
    // the copy is left as it was.
    EXPECT_EQ(copy.copyFrom(&other), 1);
    EXPECT_EQ(copy.mergeFrom(&other), 1);
    EXPECT_EQ(copy.copyFrom(&copy.Settings()), 1);
    EXPECT_EQ(LineForm(copy), before);
}

TEST(BancoraBurnJobCfg, StringFormAndReading)
{
    CVTXBancoraBrunProcessFileCfg job;
    // A fresh burn job has nothing set, so it writes an empty dictionary.
    EXPECT_EQ(LineForm(job), "<dict />");
    job.setDefaults();
    // No files: no "FilesToBurn" key.
    EXPECT_EQ(LineForm(job), "<dict><key>Flags</key><integer>0</integer><key>LogLevel</key><integer>2</integer></dict>");

    job.driveLetter = "/dev/sr0";
    job.sessionName = "Jednání 7";
    // File names are written as given, including non-ASCII characters, in a string array.
    job.filesToBurn = {"/srv/export/S7/S7.mp3", "/srv/export/S7/S7 – markers.txt"};
    job.logRoom = "Sál 3";
    job.logFolder = "/var/log/kalx";
    job.logLevel = 1;
    const std::string text = LineForm(job);
    EXPECT_EQ(text, "<dict><key>DriveLetter</key><string>/dev/sr0</string><key>SessionName</key><string>Jednání 7"
                    "</string><key>Flags</key><integer>0</integer><key>FilesToBurn</key><array><string>"
                    "/srv/export/S7/S7.mp3</string><string>/srv/export/S7/S7 – markers.txt</string></array>"
                    "<key>LogRoom</key><string>Sál 3</string><key>LogFolder</key><string>/var/log/kalx</string>"
                    "<key>LogLevel</key><integer>1</integer></dict>");

    // Read as the exporter program does: defaults first, then the text.
    CVTXBancoraBrunProcessFileCfg back;
    // Defaults come first so that keys missing from the text keep their defaults, as the partial
    // case shows with logLevel staying 2.
    back.setDefaults();
    ASSERT_EQ(LoadLine(back, text), 0);
    EXPECT_EQ(LineForm(back), text);

    CVTXBancoraBrunProcessFileCfg partial;
    partial.setDefaults();
    ASSERT_EQ(LoadLine(partial, "<dict><key>SessionName</key><string>S8</string></dict>"), 0);
    EXPECT_EQ(partial.sessionName, "S8");
    EXPECT_EQ(partial.logLevel, 2);

    // Only unknown keys: failure, and the defaults stay.
    CVTXBancoraBrunProcessFileCfg unknown;
    unknown.setDefaults();
    StderrCapture err;
    // The read returns 1 when the text holds no known key.
    EXPECT_EQ(LoadLine(unknown, "<dict><key>Drive</key><string>E:</string></dict>"), 1);
    EXPECT_EQ(LineForm(unknown), "<dict><key>Flags</key><integer>0</integer><key>LogLevel</key><integer>2</integer>"
                                 "</dict>");
}

TEST(BancoraBurnJobCfg, MergeAndCopy)
{
    CVTXBancoraBrunProcessFileCfg job;
    job.setDefaults();
    job.filesToBurn = {"/a.mp3", "/b.mp3"};

    CVTXBancoraBrunProcessFileCfg update;
    update.logRoom = "Sál 2";
    update.logLevel = 0;
    ASSERT_EQ(job.mergeFrom(&update), 0);
    // The update's file list is empty, so the job keeps its two files.
    EXPECT_EQ(job.filesToBurn, (std::vector<std::string>{"/a.mp3", "/b.mp3"}));
    EXPECT_EQ(job.logRoom, "Sál 2");
    EXPECT_EQ(job.logLevel, 0);
    // flags is unset in the update, so the default 0 stays.
    EXPECT_EQ(job.flags, 0);

    update.filesToBurn = {"/c.mp3"};
    ASSERT_EQ(job.mergeFrom(&update), 0);
    // A non-empty list replaces the whole list, so two files become one.
    EXPECT_EQ(job.filesToBurn, std::vector<std::string>{"/c.mp3"});

    CVTXBancoraBrunProcessFileCfg copy;
    ASSERT_EQ(copy.copyFrom(&update), 0);
    EXPECT_EQ(LineForm(copy), LineForm(update));
    CVTXBancoraExportFileCfg other;
    // Records of the other job type are refused in both directions with 1.
    EXPECT_EQ(copy.mergeFrom(&other), 1);
    EXPECT_EQ(copy.copyFrom(&other), 1);
    EXPECT_EQ(LineForm(copy), LineForm(update));
}
