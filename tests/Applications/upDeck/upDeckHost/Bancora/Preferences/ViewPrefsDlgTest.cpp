// The view page on its own master record: what it shows of the record and
// writes back, the language file, the start-up switches and the browser path.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "GuiFixtures.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXViewPrefsDlg.h"
#include "ui_ViewPrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// The page reads and writes the shared master record directly, with no engine. A QMessageBox
// responder records any box the page raises.
class ViewPrefsDlgTest : public testing::Test {
protected:
    ViewPrefsDlgTest() { master->setDefaults(); }
    Ui::ViewPrefsDlg& Form() { return *page.Form(); }
    // The helper writes a one-line shell script under the sandbox root and gives the owner read
    // and write, plus execute when asked. It returns the full path.
    QString WriteFile(const char* name, bool executable)
    {
        const QString path = QString::fromStdString(settings.Root()) + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    CSettingsSandbox settings;
    CBoxResponder boxes;
    boost::shared_ptr<CVTXBancoraStateCfg> master = boost::make_shared<CVTXBancoraStateCfg>();
    CVTXViewPrefsDlg page{nullptr, Qt::WindowFlags(), master};
};

TEST_F(ViewPrefsDlgTest, ShowsAndStoresTheRecordInTheWidgetsUnits)
{
    struct Case {
        const char* what;
        long long thr, targ;  // stored seconds
        double level;
        long long signalSecs;
        int shownThr, shownTarg, shownLevel;
        const char* shownTime;
        long long savedThr, savedTarg, savedSignalSecs;
    } const cases[] = {
        {"whole hours", 2 * 3600, 5 * 3600, -35.0, 10, 2, 5, -35, "00:10", 7200, 18000, 10},
        {"target below threshold", 6 * 3600, 3600, -35.0, 10, 6, 6, -35, "00:10", 21600, 21600, 10},
        {"part hours truncated", 5400, 9000, -20.7, 75, 1, 2, -20, "01:15", 3600, 7200, 75},
        {"bounded to the fields", 3600, 3600, -75.0, 900, 1, 1, -60, "10:00", 3600, 3600, 600},
        {"level above 0 dB", 3600, 3600, 6.0, 0, 1, 1, 0, "00:00", 3600, 3600, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        master->diskSpaceWarningThresholdSecs = c.thr;
        master->diskSpaceTargetSpaceSecs = c.targ;
        master->noSignalWarningThresholdLevel = c.level;
        master->noSignalWarningThresholdSecs = c.signalSecs;
        page.LoadSettings();
        EXPECT_EQ(Form().spinBox_diskSpaceThr->value(), c.shownThr);
        EXPECT_EQ(Form().spinBox_diskSpaceTarg->value(), c.shownTarg);
        EXPECT_EQ(Form().missSignalLevel->value(), c.shownLevel);
        EXPECT_EQ(Form().missSignalTime->text(), c.shownTime);
        page.accept();
        EXPECT_EQ(master->diskSpaceWarningThresholdSecs, c.savedThr);
        EXPECT_EQ(master->diskSpaceTargetSpaceSecs, c.savedTarg);
        // The level is saved back as the whole number shown, not as the stored fraction.
        EXPECT_EQ(master->noSignalWarningThresholdLevel, double(c.shownLevel));
        EXPECT_EQ(master->noSignalWarningThresholdSecs, c.savedSignalSecs);
    }
    // Lowering the target under the threshold, or raising the threshold over it, holds them together.
    Form().spinBox_diskSpaceThr->setValue(4);
    Form().spinBox_diskSpaceTarg->setValue(2);
    EXPECT_EQ(Form().spinBox_diskSpaceTarg->value(), 4);
    Form().spinBox_diskSpaceThr->setValue(9);
    EXPECT_EQ(Form().spinBox_diskSpaceTarg->value(), 9);
}

TEST_F(ViewPrefsDlgTest, LanguageNumberLivesInItsOwnFileBesideTheProfilesSetting)
{
    const QString file = CVTXViewPrefsDlg::LanguageSettingsFile();
    EXPECT_TRUE(file.startsWith(QString::fromStdString(settings.SystemSettingsFolder()))) << file.toStdString();
    EXPECT_TRUE(file.endsWith("Veltrona/Notavi KALX/LanguageSettings.ini")) << file.toStdString();
    struct Case {
        int stored;  // 0: no file
        QString shown;
        int saved;
    } const cases[] = {{0, "English", 31}, {28, "Czech", 28}, {90, "Polish", 90}, {55, "Polish", 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.stored) {
            QSettings ini(file, QSettings::IniFormat);
            ini.setValue("Language", c.stored);
        }
        page.LoadSettings();
        EXPECT_EQ(Form().comboBox_language->currentText(), c.shown);
        page.accept();
        EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("Language").toInt(), c.saved);
    }
    // Loading asks nothing; the clerk's own change is told to need a restart.
    EXPECT_TRUE(boxes.Shown().empty());
    Form().comboBox_language->setCurrentIndex(1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, "Language settings changed");
}

TEST_F(ViewPrefsDlgTest, StartupSwitchesComeFromTheUserSettingsAtEveryShow)
{
    page.show();
    // With fresh user settings, quick start is on and full screen is off.
    EXPECT_TRUE(Form().quickStartCheckBox->isChecked());
    EXPECT_FALSE(Form().fullScreenStartCheckBox->isChecked());
    Form().quickStartCheckBox->setChecked(false);
    Form().checkBoxFullViewAlwaysOnTop->setChecked(true);
    page.accept();
    const QSettings user;
    EXPECT_FALSE(user.value("QuickStartDialogEnabled").toBool());
    EXPECT_TRUE(user.value("FullViewAlwaysOnTop").toBool());
    // MiniViewAlwaysOnTop is written as false by OK even though it was never touched, so the
    // default of true is not what comes back.
    EXPECT_FALSE(user.value("MiniViewAlwaysOnTop", true).toBool());
    // This change is never saved, so the next show reloads the user settings and drops it.
    Form().quickStartCheckBox->setChecked(true);
    page.show();
    EXPECT_FALSE(Form().quickStartCheckBox->isChecked());
    EXPECT_TRUE(Form().checkBoxFullViewAlwaysOnTop->isChecked());
}

TEST_F(ViewPrefsDlgTest, BrowserMustBeAnExecutableFile)
{
    const QString program = WriteFile("browser", true);
    const QString plain = WriteFile("notes.txt", false);
    struct Case {
        const char* what;
        QString path;
        bool warned;
    } const cases[] = {
        {"empty", "", true},
        {"folder", QString::fromStdString(settings.Root()), true},
        {"missing", QString::fromStdString(settings.Root()) + "/gone", true},
        {"not executable", plain, true},
        {"program", program, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        master->chromeBrowserPath = c.path.toStdString();
        page.LoadSettings();
        EXPECT_EQ(Form().label_notFound->isHidden(), !c.warned);
        EXPECT_EQ(Form().label_notFound->text(), "Browser binary not found!!");
    }

    // The chooser takes a program and refuses a file that is not one.
    const auto choose = [&](const QString& file) {
        // The stub answers the file dialog by selecting the given file and accepting, so
        // ShowSelectDirDlg acts as if the user picked that file.
        boxes.AnswerDialog([file](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(file);
            return int(QDialog::Accepted);
        });
        page.ShowSelectDirDlg();
    };
    Form().lineEdit->clear();
    choose(plain);
    // A non-executable pick is refused: the field stays empty and the warning stays shown.
    EXPECT_EQ(Form().lineEdit->text(), "");
    EXPECT_FALSE(Form().label_notFound->isHidden());
    choose(program);
    EXPECT_EQ(Form().lineEdit->text(), program);
    EXPECT_TRUE(Form().label_notFound->isHidden());
    page.accept();
    EXPECT_EQ(master->chromeBrowserPath, program.toStdString());
}

TEST_F(ViewPrefsDlgTest, ApplicationStateUpdatesOnlyBrowserAndDays)
{
    page.LoadSettings();
    auto changed = boost::make_shared<CVTXBancoraStateCfg>();
    changed->setDefaults();
    changed->chromeBrowserPath = "/opt/web/browser";
    changed->openSessionDlgDaysFilter = 42;
    changed->diskSpaceWarningThresholdSecs = 20 * 3600;
    changed->diskSpaceTargetSpaceSecs = 30 * 3600;
    auto state = boost::make_shared<CVTXStateCfg>();
    StoreBancoraState(*changed, *state);
    const int shownThr = Form().spinBox_diskSpaceThr->value();

    // A null state changes nothing on the page.
    page.UpdateFromApplicationState(CVTXSerializablePtr());
    EXPECT_NE(Form().lineEdit->text(), "/opt/web/browser");
    page.UpdateFromApplicationState(state);
    EXPECT_EQ(Form().lineEdit->text(), "/opt/web/browser");
    EXPECT_EQ(Form().spinBox_days->value(), 42);
    // Only the browser path and the days filter reach the widgets. The disk threshold field keeps
    // its value while the master record takes the new 20-hour value.
    EXPECT_EQ(Form().spinBox_diskSpaceThr->value(), shownThr);
    EXPECT_EQ(master->diskSpaceWarningThresholdSecs, 20 * 3600);
}

}  // namespace
