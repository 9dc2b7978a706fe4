// Disk time and old sessions, the sound signals and the function-key mapping.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <filesystem>

#include "ShellTestSupport.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXFXkeyMappingCfg.h"
#include "VTXFreeDiskSpaceChecker.h"
#include "VTXJinglesPlayer.h"
#include "VTXProgramCfg.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

// Tests for free disk time, old-session deletion, sound signals and function-key mapping, which
// drive the disk checker, the sound player, the key-map holder and the main window through the
// shared shell test fixtures. The disk checker works out a recording byte rate from channel
// counts, sample rate and export settings. It divides a probed free-byte count by that rate and
// signals only when the seconds change. The window combines that measurement with a warning
// threshold and the delete-sessions dialog. The sound player and key-map tests swap in play
// functions, files and folders so their results can be checked without real sound output or
// keyboard input.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Builds a default state with only the two settings that change the byte rate in these tests:
// whether a submix is exported and the MP3 quality index.
boost::shared_ptr<CVTXBancoraStateCfg> State(bool submix, int mp3Index)
{
    auto state = boost::make_shared<CVTXBancoraStateCfg>();
    state->setDefaults();
    state->export4TSubmix = submix;
    state->exportQualityIndexMP3 = mp3Index;
    return state;
}

}  // namespace

// ------------------------------------------------------------------ disk time

TEST(FreeDiskSpace, RatesFollowTheRecordedChannels)
{
    // One rate case: the two setup channel counts, the open session's channel count (0 means no
    // session), the export settings and the expected total bytes per second.
    struct Case {
        int first, second, session;
        bool submix;
        int mp3Index;
        int bytesPerSecond;
    };
    // At 48 kHz, 4 channels give 384000, which is 96000 bytes per channel per second. With no
    // session the larger count is used, so 6 gives 576000; session 8 gives 768000. The MP3 share
    // is 8000, 16000 or 32000 for indexes 0, 2 and 5, and five times that with the submix.
    const Case cases[] = {
        {4, 4, 0, false, 2, 384000 + 16000},
        {4, 4, 0, true, 2, 384000 + 5 * 16000},
        {4, 4, 0, true, 9, 384000 + 5 * 16000},  // unknown quality counts as 128 kbit/s
        {4, 6, 0, false, 0, 576000 + 8000},      // no session: the larger setup
        {4, 6, 8, false, 5, 768000 + 32000},     // the open session's channels
    };
    for (const Case& c : cases) {
        // A fresh checker for each case, so no count or setting carries over from the previous
        // case.
        CVTXFreeDiskSpaceChecker checker;
        checker.SetChannelCounts(c.first, c.second);
        checker.SetSessionChannelCount(c.session);
        checker.SetSampleRate(48000.0);
        checker.SetSettings(State(c.submix, c.mp3Index));
        EXPECT_EQ(checker.GetDiskState().bytesPerSecond, c.bytesPerSecond) << c.first << "/" << c.session;
    }
}

TEST(FreeDiskSpace, MeasuresTheExpandedFolderOrItsNearestParentAndReportsChanges)
{
    GuiTest::CSettingsSandbox settings;
    TempDir root;
    // MeasuredFolder expands the environment placeholder and, since "Sessions/Sal 1" does not
    // exist, walks up to the nearest existing folder, here the root itself.
    settings.SetEnv("KALXSESSIONSROOT", root.path());
    EXPECT_EQ(CVTXFreeDiskSpaceChecker::MeasuredFolder("%KALXSESSIONSROOT%/Sessions/Sal 1"),
              QString::fromStdString(root.path()));

    CVTXFreeDiskSpaceChecker checker;
    checker.SetChannelCounts(4, 4);
    checker.SetSettings(State(false, 2));
    QString measured;
    // The 4/4 setup without submix at index 2 records 400000 bytes per second, so this probe
    // result means exactly 7500 seconds left.
    std::int64_t freeBytes = 400000LL * 7500;
    checker.SetFreeSpaceProbe([&](const QString& folder) {
        measured = folder;
        return freeBytes;
    });
    // The spy counts FreeDiskSpaceSecs emissions; each carries the seconds left as its first
    // argument.
    QSignalSpy reports(&checker, &CVTXFreeDiskSpaceChecker::FreeDiskSpaceSecs);
    checker.checkDiskSpace();
    EXPECT_EQ(reports.count(), 0) << "no folder, no measure";

    checker.SetWatchedFolder(root.path() + "/Sessions");
    // Two checks with the same free space give one report: the signal fires only when the number
    // of seconds changes.
    checker.checkDiskSpace();
    checker.checkDiskSpace();
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports[0][0].toLongLong(), 7500);
    EXPECT_EQ(measured, QString::fromStdString(root.path()));
    // A probe result of -1 is treated as unreadable: no signal, and the last known 7500 seconds
    // are kept.
    freeBytes = -1;  // unreadable: nothing changes
    checker.checkDiskSpace();
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(checker.GetDiskState().lastSeconds, 7500);

    // The real file system of a folder that exists.
    checker.SetFreeSpaceProbe(nullptr);
    // With the probe cleared the checker measures the real drive, so only a non-negative result
    // can be asserted.
    checker.checkDiskSpace();
    EXPECT_GE(checker.GetDiskState().lastSeconds, 0);
}

TEST(FreeDiskSpace, StartupWarnsOnlyBelowTheThreshold)
{
    // The threshold is 3 h = 10800 s. 125 minutes is 7500 s, which is below it and logs "2 h 05
    // m"; 190 minutes is 11400 s, which is above it and stays silent.
    for (int minutesLeft : {125, 190}) {
        CWindowFixture f;
        CVTXFreeDiskSpaceChecker* checker = f.window.GetDiskChecker();
        auto state = State(false, 2);
        state->diskSpaceWarningEnable = true;
        state->diskSpaceWarningThresholdSecs = 3 * 3600;
        checker->SetChannelCounts(4, 4);
        checker->SetSettings(state);
        checker->SetWatchedFolder(f.logs.path());
        // The rate is read back from the checker so that the probe returns exactly minutesLeft ×
        // 60 seconds of recording.
        const std::int64_t rate = checker->GetDiskState().bytesPerSecond;
        checker->SetFreeSpaceProbe([=](const QString&) { return rate * minutesLeft * 60; });
        checker->checkDiskSpace();
        // The startup check judges the measurement already taken by checkDiskSpace above; it does
        // not probe by itself here.
        f.window.StartupDiskSpaceCheck();
        if (minutesLeft == 190) {
            EXPECT_TRUE(f.Logs().isEmpty());
            EXPECT_TRUE(f.boxes.Shown().empty());
            continue;
        }
        EXPECT_TRUE(f.Logs().contains(QStringLiteral("Delete old sessions - dialog on startup|2 h 05 m left.|")));
        ASSERT_EQ(f.boxes.Shown().size(), 1u);
        EXPECT_EQ(f.boxes.Shown()[0].kind, sBoxRequest::Kind::Dialog);
        // Below the threshold the delete-old-sessions dialog is offered; with no answer set for
        // it, the log records it as rejected.
        EXPECT_TRUE(f.LogNames().contains(QStringLiteral("Delete old sessions dialog rejected")));
    }
}

// The window's start with a sessions drive that cannot be measured: nothing
// is known, so no deletion is offered and no warning shown; a measurement
// below the threshold afterwards still warns.
TEST(FreeDiskSpace, ADriveNotMeasuredAtTheStartOffersNothingAndWarnsOfNothing)
{
    CWindowFixture f;
    f.app->Preferences().GeneralPreferences().audioDirectory = f.logs.path();
    f.Setup();
    // Counts probe calls. It is atomic so reading it here is well defined even if the probe is
    // called away from the test thread.
    std::atomic<int> asked{0};
    std::int64_t freeBytes = -1;
    // The probe starts out returning -1, so every measurement during the window's start is
    // unreadable.
    f.window.GetDiskChecker()->SetFreeSpaceProbe([&](const QString&) {
        ++asked;
        return freeBytes;
    });
    f.SetState([](CVTXBancoraStateCfg& state) {
        state.diskSpaceWarningEnable = true;
        state.diskSpaceWarningThresholdSecs = 3 * 3600;
        state.keepPCAwake = false;
    });
    ASSERT_EQ(f.window.ApplyConfig(f.app), 0);
    // The start's disk check runs later than ApplyConfig returns, so the test waits up to 10 s for
    // its diagnostic line.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.DiagnosticLines().join('\n').contains("the sessions drive is not measured"); }, 10000))
        << "the start's disk check did not run";
    EXPECT_GT(asked.load(), 0);
    EXPECT_EQ(f.window.GetDiskChecker()->GetDiskState().lastSeconds, -1);
    // The streamed message reads the first box's title; it is evaluated only when the list is not
    // empty, that is when the check fails.
    EXPECT_TRUE(f.boxes.Shown().empty()) << f.boxes.Shown().front().title.toStdString();
    for (const QString& name : f.LogNames())
        EXPECT_FALSE(name.startsWith("Delete old sessions")) << name.toStdString();
    auto* remaining = f.window.GetTransportControl()->findChild<QPushButton*>("pushButtonRemainingTime");
    ASSERT_TRUE(remaining);
    // With no measured seconds the remaining-time button shows "-" instead of a duration.
    EXPECT_EQ(remaining->text(), QStringLiteral("-"));

    // Ten minutes of recording at the current rate: 600 × bytesPerSecond, so the next check yields
    // exactly 600 seconds.
    freeBytes = std::int64_t(f.window.GetDiskChecker()->GetDiskState().bytesPerSecond) * 600;
    f.window.GetDiskChecker()->checkDiskSpace();
    EXPECT_EQ(f.window.GetDiskChecker()->GetDiskState().lastSeconds, 600);
    EXPECT_NE(remaining->text(), QStringLiteral("-"));
}

TEST(OldSessions, OnlyPlainChildSessionFoldersAreDeleted)
{
    TempDir root;
    const QString folder = QString::fromStdString(root.path());
    QDir dir(folder);
    for (const char* name : {"a", "nomain", "elsewhere"})
        ASSERT_TRUE(dir.mkpath(QLatin1String(name)));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("a/b")));
    Touch(folder + "/a/a.ntJednani");
    Touch(folder + "/a/audio.wav");
    Touch(folder + "/a/b/b.ntJednani");
    Touch(folder + "/elsewhere/linked.ntJednani");
    Touch(folder + "/elsewhere/keep.wav");
    // "linked" is a symbolic link to "elsewhere", whose files must survive deleting the link.
    ASSERT_TRUE(QFile::link(folder + "/elsewhere", folder + "/linked"));
    // A main file directly in the sessions folder; no case may delete it along with the folder
    // itself.
    Touch(folder + "/a.ntJednani");  // a main file in the sessions folder itself

    struct Case {
        const char* name;
        bool deleted;
    };
    // The names "", ".", ".." and "a/.." resolve to the sessions folder or its parent. "a/b" is
    // not a direct child, and "nomain" has no .ntJednani file, so all of these are refused. A
    // missing folder counts as already deleted. "a" and the link are removed.
    const Case cases[] = {
        {"", false}, {".", false}, {"..", false}, {"a/..", false}, {"a/b", false}, {"nomain", false},
        {"missing", true}, {"a", true}, {"linked", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVTXBancoraMainWnd::DeleteSessionFolder(folder, QString::fromUtf8(c.name)), c.deleted) << c.name;
    EXPECT_FALSE(QFileInfo::exists(folder + "/a"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/nomain"));
    // The link itself is gone, while the target folder and its files stay.
    EXPECT_FALSE(QFileInfo(folder + "/linked").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(folder + "/elsewhere/keep.wav")) << "a link is never followed";
    EXPECT_TRUE(QFileInfo::exists(folder + "/a.ntJednani"));
}

TEST(OldSessions, AcceptedDeletionIsLogged)
{
    CWindowFixture f;
    TempDir sessions;
    const QString folder = QString::fromStdString(sessions.path());
    f.app->Preferences().GeneralPreferences().audioDirectory = sessions.path();
    f.Setup();
    // Each session is a child folder holding Audio and Export folders and a main .ntJednani file
    // named after the session.
    for (const char* name : {"a", "b", "c"}) {
        const QString session = folder + "/" + name;
        ASSERT_TRUE(QDir().mkpath(session + "/Audio") && QDir().mkpath(session + "/Export"));
        CVTXProgramCfg program;
        program.setDefaults();
        ASSERT_EQ(program.getDictionary()->SaveToFile((session + "/" + name + ".ntJednani").toStdString()), 0);
    }
    // The dialog lists one row per session, with the name in column 0 and the delete check box in
    // column 5; all are ticked except "c".
    f.boxes.AnswerDialog([](QDialog& d) {
        auto* table = d.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        EXPECT_EQ(table->rowCount(), 3);
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString name = table->item(row, 0)->text();
            table->item(row, 5)->setCheckState(name == QLatin1String("c") ? Qt::Unchecked : Qt::Checked);
        }
        return int(QDialog::Accepted);
    });
    f.window.OnAskForDeleteOldSessionsDlg();
    const QStringList logs = f.Logs();
    EXPECT_TRUE(logs.contains(QStringLiteral("Delete old sessions - dialog opened manually||"))) << logs.join(',').toStdString();
    // The log line names the ticked sessions in order, each followed by "; ", and ends with the
    // overall outcome.
    EXPECT_TRUE(logs.contains(QStringLiteral("Delete old sessions dialog accepted|To Delete: a; b; |All success")))
        << logs.join(',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/a"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/b"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/c/c.ntJednani"));

    // A session removed by someone else while the dialog was open counts as deleted.
    const QString d = folder + "/d";
    ASSERT_TRUE(QDir().mkpath(d + "/Audio") && QDir().mkpath(d + "/Export"));
    {
        CVTXProgramCfg program;
        program.setDefaults();
        ASSERT_EQ(program.getDictionary()->SaveToFile((d + "/d.ntJednani").toStdString()), 0);
    }
    f.boxes.Clear();
    // This answer removes "d" itself before accepting, as another process would while the dialog
    // is open.
    f.boxes.AnswerDialog([&](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        EXPECT_EQ(table->rowCount(), 2);
        for (int row = 0; row < table->rowCount(); ++row)
            table->item(row, 5)->setCheckState(table->item(row, 0)->text() == QLatin1String("d") ? Qt::Checked
                                                                                                : Qt::Unchecked);
        EXPECT_TRUE(QDir(d).removeRecursively());
        return int(QDialog::Accepted);
    });
    f.window.OnAskForDeleteOldSessionsDlg();
    EXPECT_TRUE(f.Logs().contains(QStringLiteral("Delete old sessions dialog accepted|To Delete: d; |All success")))
        << f.Logs().join(',').toStdString();
    // The single shown box is the dialog; a session that vanished on its own raises no warning.
    EXPECT_EQ(f.boxes.Shown().size(), 1u) << "no warning box";

    // A session that lost its main file while the dialog was open is not deleted, and told.
    f.boxes.Clear();
    // Only "c" is left from the first round, so there is one row.
    f.boxes.AnswerDialog([&](QDialog& d) {
        auto* table = d.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        EXPECT_EQ(table->rowCount(), 1);
        table->item(0, 5)->setCheckState(Qt::Checked);
        // Without its main file "c" no longer qualifies as a session, so the delete that follows
        // is refused.
        EXPECT_TRUE(QFile::remove(folder + "/c/c.ntJednani"));
        return int(QDialog::Accepted);
    });
    f.window.OnAskForDeleteOldSessionsDlg();
    EXPECT_TRUE(f.Logs().contains(QStringLiteral("Delete old sessions dialog accepted|To Delete: c; |Failed for: c;")));
    EXPECT_TRUE(QFileInfo::exists(folder + "/c/Audio"));
    const auto shown = f.boxes.Shown();
    // The dialog plus one warning box listing the sessions that could not be deleted.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].icon, QMessageBox::Warning);
    EXPECT_EQ(shown[1].text, QStringLiteral("Unable to delete some of the sessions:\nc."));
}

// ------------------------------------------------------------------ jingles

TEST(Jingles, LoadsWavNamesAndPlaysTheLastRequestAtItsVolume)
{
    TempDir sounds;
    const QString folder = QString::fromStdString(sounds.path());
    // Of these entries, only "beep" and "ding" are loaded; the text file, the folder named dir.wav
    // and beep.WAV.wav are not counted.
    for (const char* name : {"beep.wav", "beep.WAV.wav", "ding.wav", "notes.txt"})
        Touch(folder + "/" + name);
    QDir(folder).mkdir(QStringLiteral("dir.wav"));

    CVTXJinglesPlayer player;
    EXPECT_EQ(player.LoadSounds(folder), 2);
    EXPECT_EQ(player.GetSoundNames(), (QStringList{QStringLiteral("beep"), QStringLiteral("ding")}));

    std::vector<std::pair<QString, int>> played;
    // Replaces real playback so each played file name and volume can be recorded.
    player.SetPlayFunction([&](const QUrl& url, int volume) { played.emplace_back(url.fileName(), volume); });
    // A request plays 10 ms later.
    const auto afterRequests = [] { return GuiTest::WaitPastTimer(30); };
    CVTXAudioSignalsSetupCfg setup;
    setup.setDefaults();
    // With default settings every signal's sound is "-", which plays nothing.
    player.onError_KALX();  // default sound "-": silence
    QTest::qWait(30);
    EXPECT_TRUE(played.empty());

    setup.dictOn = "beep";
    setup.dictOff = "ding";
    setup.errorKALX = "beep";
    setup.errorNoSignal = "ding";
    setup.volumeErrorNoSignal = 6;
    player.SetSignalsSetup(setup);
    player.onError_KALX();
    // A second request inside the 10 ms delay replaces the first, so only the no-signal sound
    // plays, at its 6 dB volume.
    player.onError_NoSignal();  // within 10 ms: only this one plays
    ASSERT_TRUE(afterRequests());
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], std::make_pair(QStringLiteral("ding.wav"), 199));

    played.clear();
    // State 1 twice then 2: the repeated 1 plays nothing, so two sounds play, the dictation-on
    // sound and then the off sound.
    for (int state : {1, 1, 2}) {
        player.onDictationMacroChange(state);
        ASSERT_TRUE(afterRequests());
    }
    ASSERT_EQ(played.size(), 2u);
    // 50 is the value VolumeForDb(-6) gives below.
    EXPECT_EQ(played[0], std::make_pair(QStringLiteral("beep.wav"), 50));
    EXPECT_EQ(played[1].first, QStringLiteral("ding.wav"));

    // The three points fit 100 × 10^(dB/20) rounded down: +6 dB gives about 199.5, so 199, and -6
    // dB gives about 50.1, so 50.
    EXPECT_EQ(CVTXJinglesPlayer::VolumeForDb(0), 100);
    EXPECT_EQ(CVTXJinglesPlayer::VolumeForDb(-6), 50);
    EXPECT_EQ(CVTXJinglesPlayer::VolumeForDb(6), 199);
}

// ------------------------------------------------------------------ FX keys

TEST(FxMapping, AppliesAValidMapFromTheExpandedFolderAndRefusesABadOne)
{
    CWindowFixture f;
    TempDir profiles;
    // The map folder is given as the %KALXPROFILES% placeholder, which ApplyFxMapping expands
    // through this environment variable.
    f.settings.SetEnv("KALXPROFILES", profiles.path());
    const std::string mapFile = profiles.path() + "/FxMapping.plist";

    // Writes the default map with F5 freed and F2 assigned to play, then applies the case's extra
    // edit to the F2 entry.
    auto write = [&](const std::function<void(CVTXFXkeyMapCfg&)>& edit) {
        CVTXFXkeyMappingCfg mapping;
        mapping.setDefaults();
        // F2 plays instead of F5.
        for (auto& entry : mapping.keys) {
            auto key = boost::dynamic_pointer_cast<CVTXFXkeyMapCfg>(entry.second);
            if (key->keyName == "F5")
                key->assignedKeyAction = FXActionNone;
            if (key->keyName == "F2") {
                key->assignedKeyAction = FXActionPlay;
                edit(*key);
            }
        }
        ASSERT_EQ(mapping.getDictionary()->SaveToFile(mapFile), 0);
    };

    struct Bad {
        const char* what;
        std::function<void(CVTXFXkeyMapCfg&)> edit;
    };
    // Each edit makes the map invalid in one way: an unknown key name, a key code of 124, or an
    // action value of 8.
    const Bad bad[] = {
        {"F13", [](CVTXFXkeyMapCfg& k) { k.keyName = "F13"; }},
        {"code 124", [](CVTXFXkeyMapCfg& k) { k.keyCode = 124; }},
        {"action 8", [](CVTXFXkeyMapCfg& k) { k.assignedKeyAction = 8; }},
    };
    for (const Bad& b : bad) {
        write(b.edit);
        EXPECT_FALSE(f.window.ApplyFxMapping(QStringLiteral("%KALXPROFILES%"))) << b.what;
        // A refused map leaves the previous shortcuts in place, so play stays on F5.
        EXPECT_EQ(f.window.Form()->actionPlay->shortcut(), QKeySequence(QStringLiteral("F5"))) << b.what;
    }

    write([](CVTXFXkeyMapCfg&) {});
    EXPECT_TRUE(f.window.ApplyFxMapping(QStringLiteral("%KALXPROFILES%")));
    EXPECT_EQ(f.window.Form()->actionPlay->shortcut(), QKeySequence(QStringLiteral("F2")));
    // Keys not edited keep their default assignment, so stop stays on F6.
    EXPECT_EQ(f.window.Form()->actionStop->shortcut(), QKeySequence(QStringLiteral("F6")));

    // Before the transport control exists a hot key does nothing.
    f.window.HandleHotKey(113);
    // The short wait lets any queued handling of the hot key run; the test only needs it to have
    // no effect.
    QTest::qWait(20);
}

TEST(FxMapping, SwitchingTheMapFileOnAndOff)
{
    // Bit flags for which of the two map files exist: the active one, the ".disabled" one, or
    // both.
    enum Files { None = 0, Active = 1, Disabled = 2 };
    struct Case {
        const char* what;
        int filesBefore;
        bool loaded;  // a valid active map was loaded first; then the files are set as given
        bool template_;
        bool on;
        bool result;
        int filesAfter;
        bool enabledAfter;
    };
    const Case cases[] = {
        {"off: the map moves aside", Active, true, true, false, true, Disabled, false},
        {"off: only the switched-off file", Disabled, true, true, false, false, Disabled, true},
        {"off: already off", Active, false, true, false, true, Active, false},
        {"on: the switched-off file moves back", Disabled, false, false, true, true, Active, true},
        {"on: a new map from the template", None, false, true, true, true, Active, true},
        {"on: no template", None, false, false, true, false, None, false},
        {"on: no copy over an unloaded map", Active, false, true, true, false, Active, false},
        {"on: already on", Active, true, false, true, true, Active, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString folder = QString::fromStdString(dir.path());
        const QString active = folder + QStringLiteral("/FxMapping.plist");
        const QString disabled = active + QStringLiteral(".disabled");
        const QString templates = folder + QStringLiteral("/program");
        ASSERT_TRUE(QDir().mkpath(templates));
        CVTXFXkeyMappingCfg mapping;
        mapping.setDefaults();
        if (c.template_)
            ASSERT_EQ(mapping.getDictionary()->SaveToFile((templates + "/FxMappingTemplate.plist").toStdString()), 0);
        // The active map is always written first, so Load can succeed when the case wants a loaded
        // holder.
        ASSERT_EQ(mapping.getDictionary()->SaveToFile(active.toStdString()), 0);

        FxMappingHolder holder;
        holder.SetTemplateFolder(templates);
        if (c.loaded) {
            ASSERT_TRUE(holder.Load(folder)) << c.what;
        } else {
            // For an unloaded holder the file is removed so Load fails, then it is written back so
            // the file layout below starts from the same point.
            QFile::remove(active);
            EXPECT_FALSE(holder.Load(folder)) << c.what;
            ASSERT_EQ(mapping.getDictionary()->SaveToFile(active.toStdString()), 0);
        }
        // The files are then set to the case's starting layout, independent of whether the load
        // succeeded.
        if (!(c.filesBefore & Active))
            QFile::remove(active);
        if (c.filesBefore & Disabled)
            Touch(disabled);

        // SetEnabled's result and the files left afterwards are checked against the table, along
        // with the holder's own enabled flag.
        EXPECT_EQ(holder.SetEnabled(c.on), c.result) << c.what;
        EXPECT_EQ(QFileInfo::exists(active), bool(c.filesAfter & Active)) << c.what;
        EXPECT_EQ(QFileInfo::exists(disabled), bool(c.filesAfter & Disabled)) << c.what;
        EXPECT_EQ(holder.IsEnabled(), c.enabledAfter) << c.what;
    }
}

TEST(ProgramFiles, SoundsTemplateAndMicListLieBesideTheProgram)
{
    // KALX_MAIN_PROGRAM is the built program's path; the sound folder, the key-map template and
    // the microphone list are expected next to it.
    const QString folder = QFileInfo(QStringLiteral(KALX_MAIN_PROGRAM)).absolutePath();
    CVTXJinglesPlayer player;
    EXPECT_EQ(player.LoadSounds(folder + QStringLiteral("/Sounds")), 4);
    // A size of 0 means the file exists and is empty.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/MicTestNoErr.txt")).size(), 0);
    CVTXFXkeyMappingCfg mapping;
    // The shipped template must load, and it must also pass the same validity check that
    // ApplyFxMapping applies to user maps.
    ASSERT_EQ(LoadFXkeyMapping((folder + QStringLiteral("/FxMappingTemplate.plist")).toStdString(), mapping),
              FXkeyMappingLoad::Loaded);
    EXPECT_TRUE(IsValidFXkeyMapping(mapping));
}
