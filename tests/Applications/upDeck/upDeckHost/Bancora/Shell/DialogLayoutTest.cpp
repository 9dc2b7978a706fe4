// What a clerk sees of every dialog and every preferences page, in each of the
// program's languages: every shown control whole, none lying over another,
// every text whole, no form placeholder, and each dialog - also grown to its
// advanced view, on each page - lying wholly on a 1366x768 screen. The real
// forms, style sheet and translations, under Xvfb without a window manager as
// on the clerk's desktop, the windows kept on the screen as the application
// object keeps them. The Czech pictures go into the build tree.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <memory>

#include "LayoutAudit.h"
#include "ShellTestSupport.h"
#include "TempDir.h"
#include "VTXBancoraSessionManager.h"
#include "DSSConfigs.h"
#include "DSSDialog.h"
#include "VTXBancoraAboutDlg.h"
#include "VTXBancoraAppLoginDlg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraNewSessionDlg.h"
#include "VTXBancoraOpenSessionDlg2.h"
#include "VTXBancoraStartDlg.h"
#include "VTXBancoraTrackEditDlg.h"
#include "VTXBeeyTranscriptionTextWindow.h"
#include "VTXDelayedStartDlg.h"
#include "VTXDeleteOldSessionsDlg.h"
#include "VTXExportLevelsDlg.h"
#include "VTXExportPrefsDlg.h"
#include "VTXInputStringDlg.h"
#include "VTXPrefsDlg.h"
#include "VTXProgramCfg.h"
#include "VTXScreenKeeper.h"
#include "VTXShellMain.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

namespace fs = std::filesystem;

// The style sheet is read from the Qt resources, so InitShellResources must run first, as it does
// in the test; a failed open ends only this helper.
void LoadStyleSheet()
{
    QFile file(QStringLiteral(":/Bancora/Styles/bancora.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

// Shows `dialog` as the program shows it, audits it and, for the pictures'
// language, keeps a picture of it under `picture`.
class CAudit {
public:
    // Only the pointer to the language is kept, and the fault list by reference; both must outlive
    // the audit, which the string literals and the test's local list do.
    CAudit(const char* language, QStringList& faults) : m_language(language), m_faults(faults) {}

    void operator()(QWidget& dialog, const QString& what, const QString& picture = QString())
    {
        // A dialog that is already shown is not shown again, so a preferences page or the grown
        // export view is audited as it stands.
        if (!dialog.isVisible())
            dialog.show();
        LayoutAudit::Settle(dialog);
        // Each fault is prefixed with the language and the description, e.g. "[en, marker] ", so
        // the same fault in two languages stays distinct.
        const QString where = QStringLiteral("[%1, %2] ").arg(QLatin1String(m_language), what);
        for (const QString& fault : LayoutAudit::AuditLayout(&dialog))
            m_faults << where + fault;
        for (const QString& fault : LayoutAudit::ScreenFaults(&dialog))
            m_faults << where + fault;
        // Pictures are kept only for Czech and only when a name is given, so the English and
        // Polish runs never overwrite them; "Marker" gives Dialog Marker.png in the test output
        // folder.
        if (!picture.isEmpty() && QLatin1String(m_language) == QLatin1String("cs")) {
            const QString path = QStringLiteral(KALX_TEST_OUTPUT_DIR "/Dialog%1.png").arg(picture);
            EXPECT_TRUE(dialog.grab().toImage().save(path)) << path.toStdString();
        }
    }

private:
    const char* m_language;
    QStringList& m_faults;
};

// A session folder as the recorder leaves one: its recording and its main
// file with the clerk, the date and the length.
void MakeSession(const std::string& room, const std::string& name)
{
    const std::string folder = room + "/" + name;
    fs::create_directories(folder + "/Audio");
    fs::create_directories(folder + "/Export");
    CVTXProgramCfg program;
    program.setDefaults();
    CVTXSessionPropertiesCfg& p = program.Properties();
    p.author = u8"Mgr. Kateřina Nováková";
    p.date = "2023-12-15";
    p.time = "09-30";
    p.delkaJednani = 5400.0;
    ASSERT_EQ(program.getDictionary()->SaveToFile(folder + "/" + name + ".ntJednani"), 0);
    // The recording is a 100-byte placeholder; only the folder layout and the main file are needed
    // for listing.
    std::ofstream(folder + "/Audio/" + name + ".w64") << std::string(100, 'x');
}

}  // namespace

TEST(DialogLayout, EveryDialogAndPageShowsWholeInEveryLanguage)
{
    // When RerunUnderX returns true, this run ends here; the audits below run only when it returns
    // false.
    if (RerunUnderX("DialogLayout.EveryDialogAndPageShowsWholeInEveryLanguage", "1366x768"))
        return;
    InitShellResources();
    // The screen keeper is installed and the style sheet loaded before any window is built, so
    // every dialog is created and laid out under both.
    CVTXScreenKeeper::Install();
    LoadStyleSheet();
    QStringList faults;
    // Each language gets its own translation and a fresh window fixture, so the forms are built
    // anew with that language's texts; a translation that fails to load is recorded but the audits
    // still run.
    for (const char* language : {"cs", "en", "pl"}) {
        LayoutAudit::CLanguage translation(language, QStringLiteral(KALX_PROGRAM_DIR "/translations"));
        EXPECT_TRUE(translation.Loaded()) << language;
        CAudit audit(language, faults);
        CWindowFixture f;
        f.Setup();
        CVTXBancoraMainWnd& w = f.window;
        auto host = boost::dynamic_pointer_cast<CVTXHostController>(f.gui.Controller());

        // Every page of the preferences, in the dialog's one fixed size.
        CVTXPrefsDlg* prefs = w.GetPreferencesDialog();
        ASSERT_NE(prefs, nullptr);
        auto* tabs = prefs->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        ASSERT_NE(tabs, nullptr);
        prefs->show();
        // The dialog stays shown while each tab is made current and audited, and the pictures are
        // named Preferences0, Preferences1 and so on by tab index.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            audit(*prefs, QStringLiteral("Preferences, page %1 \"%2\"").arg(i).arg(tabs->tabText(i)),
                  QStringLiteral("Preferences%1").arg(i));
        }
        prefs->hide();

        // The export settings at export time, simple and grown to the advanced view.
        {
            auto state = boost::make_shared<CVTXBancoraStateCfg>();
            state->setDefaults();
            CVTXExportPrefsDlg dialog(&w, Qt::WindowFlags(), state);
            dialog.LoadSettings();
            // 5400 s is a 90-minute session given to the export settings.
            dialog.ConfigureForLiveExport(true, 5400.0);
            audit(dialog, QStringLiteral("export, simple"), QStringLiteral("ExportSimple"));
            auto* advanced = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_advanced"));
            ASSERT_NE(advanced, nullptr);
            // The click grows the same dialog, and the second audit checks that the grown size
            // still lies wholly on the screen.
            advanced->click();
            audit(dialog, QStringLiteral("export, advanced"), QStringLiteral("ExportAdvanced"));
        }
        // The progress and levels dialogs are audited only when the window provides them;
        // otherwise they are skipped without a fault.
        if (CVTXBancoraExportDlg* progress = w.GetExportDialog()) {
            // Three phases fill the list so that its rows are part of what is audited.
            progress->SetExportPhases({{0, "Audio render"}, {1, "Transfer"}, {2, "Burning"}});
            progress->SetSessionName(QStringLiteral("12_T_345_2023_103_0001"));
            audit(*progress, QStringLiteral("export progress"), QStringLiteral("ExportProgress"));
            progress->hide();
        }
        if (CVTXExportLevelsDlg* levels = w.GetExportLevelsDialog()) {
            audit(*levels, QStringLiteral("export levels"), QStringLiteral("ExportLevels"));
            levels->hide();
        }

        {
            CVTXBancoraMarkerEditDlg dialog(&w);
            dialog.SetTrackDuration(3600.0);
            dialog.SetCurrentTrackPosition(754.2);
            audit(dialog, QStringLiteral("marker"), QStringLiteral("Marker"));
        }
        {
            CVTXBancoraTrackEditDlg dialog(f.gui.Controller(), 0, 1);
            audit(dialog, QStringLiteral("track"), QStringLiteral("Track"));
        }
        {
            auto state = boost::make_shared<CVTXBancoraStateCfg>();
            state->setDefaults();
            CVTXBancoraNewSessionDlg dialog(host, state, &w);
            audit(dialog, QStringLiteral("new session"), QStringLiteral("NewSession"));
        }
        {
            auto general = boost::make_shared<CVTXGeneralAppCfg>();
            general->setDefaults();
            CVTXBancoraStartDlg dialog(&w, general);
            dialog.EnableCreateButton(true);
            audit(dialog, QStringLiteral("start"), QStringLiteral("Start"));
        }
        {
            CVTXBancoraSessionPropertiesDlg dialog(&w);
            auto properties = boost::make_shared<CVTXSessionPropertiesCfg>();
            properties->setDefaults();
            properties->sessionName = "12_T_345_2023_103_0001";
            properties->author = "Mgr. Kateřina Nováková";
            properties->date = "2023-12-15";
            properties->time = "09-30";
            properties->delkaJednani = 5400.0;
            dialog.SetProperties(properties);
            audit(dialog, QStringLiteral("session properties"), QStringLiteral("Properties"));
        }

        // The open and delete dialogs over a few sessions of a court room.
        {
            // Each language gets its own temporary folder; the room folder is built as work/Sal 3
            // while the state's room name is set to Sal 3.
            TempDir work;
            const std::string room = work.path() + "/Sal 3";
            f.app->Preferences().GeneralPreferences().audioDirectory = work.path() + "/%js%";
            f.SetState([](CVTXBancoraStateCfg& s) { s.roomName = "Sal 3"; });
            std::vector<ScannedSessionInfo> scanned;
            for (const char* name : {"12_T_345_2023_103_0001", "3_C_17_2024_103_0002", "Obhajoba 2024"}) {
                MakeSession(room, name);
                ScannedSessionInfo info;
                info.Name = name;
                info.Author = u8"Mgr. Kateřina Nováková";
                info.Path = room + "/" + name + "/" + name + ".ntJednani";
                info.Created = QDateTime(QDate(2023, 12, 15), QTime(9, 30));
                // 1536 MiB is 1,610,612,736 bytes, and the length is 5400 s.
                info.SizeOrKind = 1536LL * 1024 * 1024;
                info.Length = 5400.0;
                scanned.push_back(info);
            }
            auto manager = std::make_shared<CVTXBancoraSessionManager>(host);
            CVTXBancoraOpenSessionDlg2 open(host, manager, &w, false, 0);
            open.show();
            auto* updating = open.findChild<QLabel*>(QStringLiteral("label_updating"));
            QElapsedTimer waited;
            waited.start();
            // The wait ends when the updating label hides or after 20 s; if the label is not found
            // there is no wait at all, and each pass processes events for at most 5 ms.
            while (updating && !updating->isHidden() && waited.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            auto* table = open.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
            // The check allows more rows than the three sessions made, but not fewer.
            EXPECT_TRUE(table && table->rowCount() >= 3) << "the sessions were not listed";
            audit(open, QStringLiteral("open session"), QStringLiteral("OpenSession"));
            open.hide();

            CVTXDeleteOldSessionsDlg remove(&w, "DeleteOldDlg");
            DiskSpaceSummary summary;
            // Free time is 3600 s, below the 5400 s threshold, with the warning on; at 200000
            // bytes per second, 3600 s stands for 720,000,000 bytes.
            summary.freeSeconds = 3600;
            summary.targetSeconds = 7200;
            summary.thresholdSeconds = 5400;
            summary.warningOn = true;
            summary.bytesPerSecond = 200000;
            remove.SetDiskSpaceInfo(summary);
            remove.FillTable(scanned);
            audit(remove, QStringLiteral("delete old sessions"), QStringLiteral("DeleteOld"));
        }

        {
            // As the program shows it: the file read first, here an encrypted
            // one, whose password row and note show.
            DSSDialog dialog(&w);
            // The paths are only texts for the dialog; nothing is created on disk.
            dialog.SetSourceFilePath(QStringLiteral("/home/clerk/Diktaty/DS400001.DS2"));
            dialog.SetTargetFolder(QStringLiteral("/home/clerk/Diktaty"));
            CVTXDSSFileDescConfig description;
            description.setDefaults();
            description.fileName = "DS400001.DS2";
            description.isEncrypted = true;
            description.duration = 754000;
            description.sampleRate = 16000;
            description.bitsPerSample = 16;
            dialog.SetFileDescription(description);
            audit(dialog, QStringLiteral("dictation import"), QStringLiteral("DictationImport"));
        }
        {
            CVTXBeeyTranscriptionTextWindow window(&w, Qt::Window);
            audit(window, QStringLiteral("transcription"), QStringLiteral("Transcription"));
        }
        {
            CVTXBancoraAboutDlg dialog(&w, QStringLiteral("/opt/kalx/NotaviKALX"), Qt::WindowFlags());
            audit(dialog, QStringLiteral("about"), QStringLiteral("About"));
        }
        {
            CVTXDelayedStartDlg dialog(&w, Qt::WindowFlags(), 5, QString(), "Start");
            // No picture name is given, so no picture is kept even in the Czech run.
            audit(dialog, QStringLiteral("delayed start"));
        }
        {
            CVTXInputStringDlg dialog(&w);
            audit(dialog, QStringLiteral("input"));
        }
        // The main window is hidden before the fixture for this language is destroyed.
        w.hide();
    }
    // Identical lines, with the same language, description and fault, are reported only once.
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}
