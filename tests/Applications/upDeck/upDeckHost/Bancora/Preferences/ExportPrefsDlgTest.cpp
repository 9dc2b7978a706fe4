// The export page: as a preferences tab on the master record, and as the
// export-time dialog with its time range.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "GuiFixtures.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXExportLevelsDlg.h"
#include "VTXExportPrefsDlg.h"
#include "ui_ExportPrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Each Make builds a fresh page on the shared master record and loads it, so every case starts
// from whatever the record holds at that point.
class ExportPrefsDlgTest : public testing::Test {
protected:
    ExportPrefsDlgTest()
    {
        master->setDefaults();
        master->localFolderPath = "/export/local";
        master->remoteFolderPath = "/export/remote";
    }
    Ui::ExportPrefsDlg& Form() { return *page->Form(); }
    void Make()
    {
        page = std::make_unique<CVTXExportPrefsDlg>(nullptr, Qt::WindowFlags(), master);
        page->LoadSettings();
    }

    CSettingsSandbox settings;
    CBoxResponder boxes;
    boost::shared_ptr<CVTXBancoraStateCfg> master = boost::make_shared<CVTXBancoraStateCfg>();
    std::unique_ptr<CVTXExportPrefsDlg> page;
};

// Tab OK stores ".mp3" and stereo submix on even though ".wav" and off were stored, and the format
// combo stays hidden. The "avoid" checkbox is the inverse of stereoSubmixInsertID3tags, both when
// saving and when reloading.
TEST_F(ExportPrefsDlgTest, TabOkStoresMp3StereoAndTheInvertedTagSwitch)
{
    master->exportAudioFormat = ".wav";
    master->exportStereoSubmix = false;
    master->stereoSubmixInsertID3tags = true;
    Make();
    EXPECT_FALSE(Form().checkBoxAvoidID3tags->isChecked());
    EXPECT_TRUE(Form().comboBoxAudioFormat->isHidden());
    page->accept();
    EXPECT_EQ(master->exportAudioFormat, ".mp3");
    EXPECT_TRUE(bool(master->exportStereoSubmix == true));
    EXPECT_TRUE(bool(master->stereoSubmixInsertID3tags == true));

    Form().checkBoxAvoidID3tags->setChecked(true);
    page->accept();
    EXPECT_TRUE(bool(master->stereoSubmixInsertID3tags == false));
    EXPECT_TRUE(bool(master->exportStereoSubmix == true));
    page->LoadSettings();
    EXPECT_TRUE(Form().checkBoxAvoidID3tags->isChecked());
}

TEST_F(ExportPrefsDlgTest, BurnDriveIsEmptyForShowDialogAndForADriveThatIsGone)
{
    // Registers an extra burn drive in the sandbox registry, so the combo has one entry that
    // exists.
    settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nExtraBurnDrives=stdio:/tmp/disc.iso\n");
    struct Case {
        const char* stored;
        const char* shown;
        const char* saved;
    } const cases[] = {
        {"", "Show Dialog", ""},
        {"/dev/sr9", "Show Dialog", ""},
        {"stdio:/tmp/disc.iso", "stdio:/tmp/disc.iso", "stdio:/tmp/disc.iso"},
    };
    // An empty or unknown stored drive shows "Show Dialog" and is saved back as empty; a listed
    // drive round-trips unchanged. With image creation on, the combo is enabled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        master->stereoSubmixBurnDrive = c.stored;
        master->stereoSubmixCreateISO = true;
        Make();
        EXPECT_EQ(Form().comboBox_BurnDrive->currentText(), c.shown);
        EXPECT_TRUE(Form().comboBox_BurnDrive->isEnabled());
        page->accept();
        EXPECT_EQ(master->stereoSubmixBurnDrive, c.saved);
    }
    // Without an image nothing can be burnt.
    Form().checkBoxCreateIso->setChecked(false);
    EXPECT_FALSE(Form().checkBoxBurn->isEnabled());
    EXPECT_FALSE(Form().comboBox_BurnDrive->isEnabled());
}

TEST_F(ExportPrefsDlgTest, SettingsChangedOnlyForWhatNeedsANewRender)
{
    struct Case {
        const char* what;
        bool fourTBefore;
        std::function<void(Ui::ExportPrefsDlg&)> edit;
        bool changed;
    } const cases[] = {
        {"nothing", false, [](Ui::ExportPrefsDlg&) {}, false},
        {"4T on", false, [](Ui::ExportPrefsDlg& f) { f.groupBox_4T->setChecked(true); }, true},
        {"4T off", true, [](Ui::ExportPrefsDlg& f) { f.groupBox_4T->setChecked(false); }, false},
        {"quality", false, [](Ui::ExportPrefsDlg& f) { f.comboBoxRates->setCurrentIndex(5); }, true},
        {"sample rate", false, [](Ui::ExportPrefsDlg& f) { f.comboBoxSampleRate->setCurrentIndex(1); }, true},
        {"hash only", false, [](Ui::ExportPrefsDlg& f) { f.checkBoxMakeHash->setChecked(false); }, false},
    };
    // A fresh page reports no change. After OK, only turning 4T on, the MP3 quality or the sample
    // rate counts as a change; turning 4T off or the hash box alone does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        master->export4TSubmix = c.fourTBefore;
        master->exportQualityIndexMP3 = 2;
        master->exportSampleRate = 0;
        Make();
        EXPECT_FALSE(page->SettingsChanged());
        c.edit(Form());
        page->accept();
        EXPECT_EQ(page->SettingsChanged(), c.changed);
    }
}

TEST_F(ExportPrefsDlgTest, CancelRestoresTheFoldersLoadedLast)
{
    Make();
    // A folder picked with "..." is shown, and Cancel forgets it.
    const QString picked = QString::fromStdString(settings.Root()) + "/remote";
    // Created under the sandbox root so the path the dialog selects is a real directory.
    ASSERT_TRUE(QDir().mkpath(picked));
    // The file chooser is answered by selecting the path and accepting, so the "..." button puts
    // it into the network field.
    boxes.AnswerDialog([picked](QDialog& d) {
        auto& chooser = static_cast<QFileDialog&>(d);
        chooser.selectFile(picked);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(Form().toolButtonSelectNetworkDirectory, Qt::LeftButton);
    EXPECT_EQ(Form().lineEdit_Network->text(), picked);
    page->forceReject();
    EXPECT_EQ(Form().lineEdit_Network->text(), "/export/remote");

    Form().lineEdit_Local->setText("/picked/local");
    Form().lineEdit_Network->setText("/picked/remote");
    // OK writes the edits to the record, but forceReject then restores both the fields and the
    // record to the folders loaded last.
    page->accept();
    EXPECT_EQ(master->localFolderPath, "/picked/local");
    page->forceReject();
    EXPECT_EQ(master->localFolderPath, "/export/local");
    EXPECT_EQ(master->remoteFolderPath, "/export/remote");
    EXPECT_EQ(Form().lineEdit_Local->text(), "/export/local");

    // What the engine sent last is what Cancel goes back to.
    auto sent = boost::make_shared<CVTXBancoraStateCfg>();
    sent->setDefaults();
    sent->localFolderPath = "/engine/local";
    auto state = boost::make_shared<CVTXStateCfg>();
    StoreBancoraState(*sent, *state);
    // The engine's state becomes the new restore point, so a later accept followed by a reject
    // goes back to "/engine/local".
    page->UpdateFromApplicationState(state);
    Form().lineEdit_Local->setText("/picked/again");
    page->accept();
    page->forceReject();
    EXPECT_EQ(master->localFolderPath, "/engine/local");
    EXPECT_EQ(Form().lineEdit_Local->text(), "/engine/local");
}

TEST_F(ExportPrefsDlgTest, DefaultLevelsReachTheMasterRecordOnlyThroughOk)
{
    master->exportLevels.clear();
    master->downmixAMs.clear();
    Make();
    // The levels dialog is answered by accepting it. Its results land in the page's own
    // LevelsRecord (8 levels) and reach the master record, with 4 AMs, only when the page's OK
    // runs.
    boxes.AnswerDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Export Levels Settings Dialog");
        static_cast<CVTXExportLevelsDlg&>(d).accept();
        return int(QDialog::Accepted);
    });
    page->ShowDefaultExportLevelsDlg();
    EXPECT_TRUE(master->exportLevels.empty());
    EXPECT_EQ(page->LevelsRecord().exportLevels.size(), 8u);
    page->accept();
    EXPECT_EQ(master->exportLevels.size(), 8u);
    EXPECT_EQ(master->downmixAMs.size(), 4u);
}

TEST_F(ExportPrefsDlgTest, ReducedExportFormCoversTheWholeRecording)
{
    Make();
    // The end of 123.47 s is cut to tenths, 123.4, while the label shows whole seconds, 00:02:03.
    // The reduced form hides the 4T and levels groups, and OK there shows no box and accepts.
    page->ConfigureForLiveExport(true, 123.47);
    double start = -1, end = -1;
    page->GetLiveTimeRange(start, end);
    EXPECT_DOUBLE_EQ(start, 0.0);
    EXPECT_DOUBLE_EQ(end, 123.4);
    EXPECT_EQ(Form().label_endTime->text(), "00:02:03");
    EXPECT_FALSE(Form().pushButton_advanced->isHidden());
    EXPECT_TRUE(Form().groupBox_4T->isHidden());
    EXPECT_TRUE(Form().groupBox_Levels->isHidden());
    page->accept();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(page->result(), QDialog::Accepted);
}

TEST_F(ExportPrefsDlgTest, FullExportFormMarksAndChecksTheTimeRange)
{
    Make();
    page->ConfigureForLiveExport(true, 202.0);
    // "Advanced" marks the 4T group with " *" and red text, shows the time sliders and hides
    // itself.
    QTest::mouseClick(Form().pushButton_advanced, Qt::LeftButton);
    EXPECT_EQ(Form().groupBox_4T->title(), "4 Tracks Export *");
    EXPECT_EQ(Form().groupBox_4T->styleSheet(),
              "QGroupBox#groupBox_4T::title { color: rgb(255, 150, 150); };");
    EXPECT_EQ(Form().label_5->styleSheet(), "QLabel{ color: rgb(255, 150, 150); };");
    EXPECT_FALSE(Form().checkBox_ForceRender->isHidden());
    EXPECT_FALSE(Form().horizontalSliderStart->isHidden());
    EXPECT_TRUE(Form().pushButton_advanced->isHidden());

    // The sliders drag each other along.
    Form().horizontalSliderEnd->setValue(100);
    Form().horizontalSliderStart->setValue(150);
    EXPECT_EQ(Form().horizontalSliderEnd->value(), 150);
    EXPECT_EQ(Form().label_startTime->text(), "00:00:15");
    Form().horizontalSliderEnd->setValue(40);
    EXPECT_EQ(Form().horizontalSliderStart->value(), 40);
    EXPECT_EQ(Form().label_endTime->text(), "00:00:04");

    // Exactly 2.0 s is a range at every start position; 1.9 s never is.
    int refusedShort = 0, refusedExact = 0;
    // Start is reset to 0 first so setting end is not dragged by the previous start. With 202.0 s
    // (2020 units), the last case ends at 1999+20 = 2019, inside the range. 19 units (1.9 s) are
    // refused at every start and 20 are accepted at every start.
    for (int start = 0; start < 2000; ++start) {
        boxes.Clear();
        Form().horizontalSliderStart->setValue(0);
        Form().horizontalSliderEnd->setValue(start + 19);
        Form().horizontalSliderStart->setValue(start);
        page->accept();
        refusedShort += int(boxes.Shown().size());
        boxes.Clear();
        Form().horizontalSliderEnd->setValue(start + 20);
        page->accept();
        refusedExact += int(boxes.Shown().size());
    }
    EXPECT_EQ(refusedShort, 2000);
    EXPECT_EQ(refusedExact, 0);

    boxes.Clear();
    Form().horizontalSliderEnd->setValue(Form().horizontalSliderStart->value() + 5);
    // A refused OK shows the range box and leaves the result as set beforehand, here Rejected.
    page->setResult(QDialog::Rejected);
    page->accept();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, "Invalid Time Range");
    EXPECT_EQ(boxes.Shown()[0].text, "Selected time range is invalid. Please select at least 2 s range.");
    EXPECT_EQ(page->result(), QDialog::Rejected);
}

}  // namespace
