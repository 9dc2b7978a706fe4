// The general page inside the preferences dialog on a fake engine: the two
// updates of its OK, the court list, the room name, the channel sets, the
// password and the folders it writes.

#include <QComboBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <regex>

#include <boost/make_shared.hpp>

#include "Engine/VTXEngineSettings.h"
#include "GuiFixtures.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXEventTypes.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXMessage.h"
#include "VTXExportPrefsDlg.h"
#include "VTXGeneralPrefsDlg.h"
#include "VTXPasswordCheck.h"
#include "VTXViewPrefsDlg.h"
#include "VTXPrefsDlg.h"
#include "ui_ExportPrefsDlg.h"
#include "ui_GeneralPrefsDlg.h"
#include "ui_ViewPrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

class GeneralPrefsDlgTest : public testing::Test {
protected:
    // Defaults plus a non-default audio directory go into the config before the engine takes it,
    // so every dialog built by Make starts from the same preferences.
    GeneralPrefsDlgTest()
    {
        app->setDefaults();
        app->Preferences().GeneralPreferences().audioDirectory = "/rec/%un%";
        engine.config = app;
    }
    void TearDown() override
    {
        // The dialog goes first, then any tasks on Qt's global pool are awaited, so none of them
        // runs after the fixture's sandbox and fakes are destroyed.
        dialog.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    // Each call replaces the previous dialog, so a loop can rebuild the page per case; Initialize
    // must return 0 before ApplyConfig loads the current preferences.
    CVTXGeneralPrefsDlg& Make()
    {
        dialog = std::make_unique<CVTXPrefsDlg>(nullptr, Qt::WindowFlags(), gui.Controller(), kPreferencesAddress,
                                                kGUIConnection);
        EXPECT_EQ(dialog->Initialize(app->preferences), 0);
        dialog->ApplyConfig(app->preferences);
        return *dialog->generalPage;
    }
    // Make reads what is stored here; after Make, a stored state reaches the pages only through an
    // engine update, as the last test does.
    void StoreState(const CVTXBancoraStateCfg& state)
    {
        StoreBancoraState(state, app->Preferences().ApplicationState());
    }
    // Keeps only updates sent to the preferences or application-state address, in send order;
    // other commands and addresses are dropped.
    std::vector<sSentMessage> Updates() const
    {
        std::vector<sSentMessage> out;
        for (const auto& m : engine.Messages())
            if (m.command == CmdUpdate &&
                (m.address == kPreferencesAddress || m.address == kApplicationStateAddress))
                out.push_back(m);
        return out;
    }

    CSettingsSandbox settings;
    CBoxResponder boxes;
    CGuiSide gui;
    // Built from gui, so gui must stay declared above it; members are destroyed in reverse order.
    CFakeEngine engine{gui};
    boost::shared_ptr<CVTXApplicationCfg> app = boost::make_shared<CVTXApplicationCfg>();
    std::unique_ptr<CVTXPrefsDlg> dialog;
};

TEST_F(GeneralPrefsDlgTest, OkSendsTheWorkingFolderAndTheWholeMasterRecord)
{
    auto& page = Make();
    auto& f = *page.Form();
    // Counts WorkingFolderChanged; it must stay at 0 while the working directory is untouched.
    QSignalSpy closes(&page, &CVTXGeneralPrefsDlg::WorkingFolderChanged);
    f.checkBoxHashMainFile->setChecked(true);
    f.checkBox_keepAwake->setChecked(false);
    f.spinBox_logsAutodelete->setValue(11);
    // An edit of another page must reach the engine in the same record.
    dialog->networkPage->SetResetMacrosChecked(true);
    // Clears earlier traffic so Updates sees only what accept sends.
    engine.Clear();

    dialog->accept();
    const auto sent = Updates();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].address, kPreferencesAddress);
    EXPECT_EQ(sent[0].connection, kGUIConnection);
    for (const char* key : {"Audio Directory", "State"})
        EXPECT_NE(sent[0].text.find(key), std::string::npos) << key;
    // Every other member unset: the update changes nothing else.
    EXPECT_EQ(sent[0].text.find("Knob Mode"), std::string::npos);
    // The courts descriptions travel as an empty dict.
    EXPECT_NE(sent[0].text.find("<key>Courts Descriptions</key><dict />"), std::string::npos);
    EXPECT_EQ(sent[1].address, kApplicationStateAddress);
    EXPECT_EQ(closes.count(), 0);

    const auto message = boost::dynamic_pointer_cast<CVTXConfigMessage>(sent[1].message);
    ASSERT_TRUE(message);
    const auto sentState = boost::dynamic_pointer_cast<CVTXStateCfg>(message->GetConfig());
    ASSERT_TRUE(sentState);
    // One line; the hash switch and then the keep-awake switch share one key.
    const std::string text(sentState->state.begin(), sentState->state.end());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Captures the value after each "Keep Hash For Main File" key; two matches are expected, true
    // from the hash switch and then false from keep-awake.
    const std::regex shared("<key>Keep Hash For Main File</key>\\s*<(true|false)");
    std::vector<std::string> switches;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), shared); it != std::sregex_iterator(); ++it)
        switches.push_back((*it)[1]);
    EXPECT_EQ(switches, (std::vector<std::string>{"true", "false"})) << text;
    // Reading the record must map the two occurrences by order, the first to keepHashForMainFile
    // and the second to keepPCAwake, as the next checks show.
    const auto master = ReadBancoraState(*sentState);
    EXPECT_TRUE(bool(master->keepHashForMainFile == true));
    EXPECT_TRUE(bool(master->keepPCAwake == false));
    EXPECT_EQ(master->logAutoDeleteMonths, 11);
    EXPECT_TRUE(bool(master->resetMacrosOnFirstConnect == true));

    // Reloads the page, then changes only the working directory, so the second accept must raise
    // the signal exactly once.
    dialog->ApplyConfig(app->preferences);
    f.lineEditWorkingDirectory->setText("/elsewhere");
    dialog->accept();
    EXPECT_EQ(closes.count(), 1);
}

TEST_F(GeneralPrefsDlgTest, CourtListShowsAbbreviationsAndStoresOnlyLongItems)
{
    struct Case {
        const char* what;
        bool standard;        // built-in list, unassigned court first
        std::string courtID;  // stored before
        // Expected combo index after loading.
        int current;
        // Expected stored courtID; empty means the first four characters of the selected item's
        // text.
        std::string saved;
    } const cases[] = {
        {"no ID: first court", true, "", 0, ""},
        {"stored ID found", false, "OSB", 1, "OSB "},
        {"unknown ID: first item", false, "ZZZ", 0, "KSPH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& courts = app->Preferences().CourtsDescriptions();
        // The courts list lives in the shared app config, so each case clears it before filling it
        // again.
        courts.courts.clear();
        if (c.standard) {
            courts.SetStandardCourts();
        } else {
            // For "OSB" the selected item reads "OSB - Okresni soud Brno", whose first four
            // characters give "OSB " with the trailing space. An unknown ID selects item 0, which
            // gives "KSPH".
            for (const auto& [abbr, name] : {std::pair{"KSPH", "Krajsky soud Praha"}, {"OSB", "Okresni soud Brno"}}) {
                auto court = boost::make_shared<CVTXCourtDescCfg>();
                court->abbreviation = abbr;
                court->fullName = name;
                courts.courts.push_back(court);
            }
        }
        CVTXBancoraStateCfg state;
        state.setDefaults();
        state.courtID = c.courtID;
        StoreState(state);
        // Make builds a new dialog per case, so each case reads its own stored state.
        auto& f = *Make().Form();
        auto* combo = f.comboBox_courtsList;
        const auto first = courts.GetCourt(0);
        EXPECT_EQ(combo->itemText(0).toStdString(), first->abbreviation + " - " + first->fullName);
        // A separator follows the unassigned court only.
        EXPECT_EQ(combo->itemData(1, Qt::AccessibleDescriptionRole).toString() == "separator", c.standard);
        EXPECT_EQ(combo->currentIndex(), c.current);
        dialog->accept();
        // For the standard list the expected ID is taken from the page's own item text, so the
        // test does not depend on that list's content.
        const std::string expected = c.saved.empty() ? combo->currentText().left(4).toStdString() : c.saved;
        EXPECT_EQ(dialog->MasterRecord()->courtID, expected);
    }
}

TEST_F(GeneralPrefsDlgTest, ShortCourtItemKeepsTheStoredId)
{
    auto& courts = app->Preferences().CourtsDescriptions();
    courts.courts.clear();
    auto court = boost::make_shared<CVTXCourtDescCfg>();
    court->abbreviation = "A";
    court->fullName = "";
    // Exactly four characters, yet "OLD" survives: only items longer than four characters replace
    // the stored ID.
    courts.courts.push_back(court);  // item text "A - ": four characters
    CVTXBancoraStateCfg state;
    state.setDefaults();
    state.courtID = "OLD";
    StoreState(state);
    Make();
    dialog->accept();
    EXPECT_EQ(dialog->MasterRecord()->courtID, "OLD");
}

TEST_F(GeneralPrefsDlgTest, RoomNameRefusesPathCharactersAndLongNames)
{
    auto& f = *Make().Form();
    // The page's line edit carries its own validator; the cases check its limits of 20 characters
    // and no path characters.
    const auto* validator = f.lineEditRoomName->validator();
    struct Case {
        QString text;
        bool ok;
    } const cases[] = {
        {"Room 12", true},           {QString(20, 'a'), true}, {QString(21, 'a'), false}, {"", true},
        {"Sál č. 3", false},         {"a\\b", false},          {"a/b", false},            {"a:b", false},
        {"a*b", false},              {"a?b", false},           {"a\"b", false},           {"a<b", false},
        {"a>b", false},              {"a|b", false},           {"Síň 4", true},
    };
    for (const auto& c : cases) {
        // validate may modify its text and cursor, so a copy and a position are passed.
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos) == QValidator::Acceptable, c.ok) << c.text.toStdString();
    }
}

TEST_F(GeneralPrefsDlgTest, ChannelSetsSwitchWithoutLosingEditsAndKeepMoreNamesThanColours)
{
    CVTXBancoraStateCfg state;
    state.setDefaults();
    // Three names but one colour: only item 0 gets a background, and the others have none.
    state.defaultChannelNames = {"Judge", "Clerk", "Witness"};
    state.defaultChannelColors.clear();
    auto red = boost::make_shared<CVTXColorCfg>();
    red->setDefaults();
    red->hue = 0.0;
    red->saturation = 1.0;
    red->brightness = 1.0;
    red->alpha = 1.0;
    state.defaultChannelColors.push_back(red);
    state.defaultGroupChannelNames = {"Mix"};
    StoreState(state);
    auto& page = Make();
    auto& f = *page.Form();
    auto* list = f.listWidget;
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->background().color().toRgb(), QColor(Qt::red));
    EXPECT_EQ(list->item(2)->background().style(), Qt::NoBrush);
    EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsEditable);
    // Rename stays disabled until a row is selected.
    EXPECT_FALSE(f.pushButtonRenameChannelName->isEnabled());

    // Rename, add and remove go through the name dialog and the buttons.
    list->setCurrentRow(1);
    EXPECT_TRUE(f.pushButtonRenameChannelName->isEnabled());
    // AnswerDialog answers the next dialog opened, so it is queued before the click that opens it.
    boxes.AnswerDialog([](QDialog& d) {
        d.findChild<QLineEdit*>()->setText("Prosecutor");
        d.accept();
        return d.result();
    });
    // Row 1 "Clerk" becomes "Prosecutor"; then "Defence" is added at the end, giving Judge,
    // Prosecutor, Witness, Defence.
    f.pushButtonRenameChannelName->click();
    boxes.AnswerDialog([](QDialog& d) {
        d.findChild<QLineEdit*>()->setText("Defence");
        d.accept();
        return d.result();
    });
    f.pushButtonAddChannelName->click();
    ASSERT_EQ(list->count(), 4);
    EXPECT_TRUE(list->item(3)->flags() & Qt::ItemIsEditable);
    list->setCurrentRow(2);
    // Removes "Witness"; moving row 2 to the front then gives Defence, Judge, Prosecutor.
    f.pushButtonRemoveChannelName->click();
    // Drag: the last item moved to the front.
    list->insertItem(0, list->takeItem(2));
    // A colour for the name that had none; a cancelled colour dialog changes nothing.
    list->setCurrentRow(2);
    boxes.AnswerDialog([](QDialog& d) {
        auto& colours = static_cast<QColorDialog&>(d);
        colours.setCurrentColor(Qt::blue);
        colours.accept();
        return colours.result();
    });
    f.pushButtonChangeColor->click();
    // Row 1 is "Judge"; its rejected green dialog must leave it red.
    list->setCurrentRow(1);
    boxes.AnswerDialog([](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(Qt::green);
        return int(QDialog::Rejected);
    });
    f.pushButtonChangeColor->click();
    EXPECT_EQ(list->item(1)->background().color().toRgb(), QColor(Qt::red));

    // The export button shows the group names, and the input list is kept while hidden.
    f.radioButton_export->click();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Mix");
    f.radioButton_export->click();  // the set already shown: nothing changes
    EXPECT_EQ(list->count(), 1);
    f.radioButton_input->click();
    dialog->accept();
    const auto& m = *dialog->MasterRecord();
    // The order here is the order after the drag, so the list order is what gets stored.
    EXPECT_EQ(m.defaultChannelNames, (std::vector<std::string>{"Defence", "Judge", "Prosecutor"}));
    EXPECT_EQ(m.defaultGroupChannelNames, (std::vector<std::string>{"Mix"}));
    // One colour per name, index-aligned: Judge keeps red (hue 0) and Prosecutor is blue, whose
    // 240° hue is 2/3 of the circle.
    ASSERT_EQ(m.defaultChannelColors.size(), 3u);
    const auto judge = boost::dynamic_pointer_cast<CVTXColorCfg>(m.defaultChannelColors[1]);
    EXPECT_DOUBLE_EQ(judge->saturation, 1.0);
    EXPECT_DOUBLE_EQ(judge->hue, 0.0);
    const auto prosecutor = boost::dynamic_pointer_cast<CVTXColorCfg>(m.defaultChannelColors[2]);
    EXPECT_NEAR(prosecutor->hue, 2.0 / 3.0, 1e-3);
    EXPECT_DOUBLE_EQ(prosecutor->saturation, 1.0);
}

TEST_F(GeneralPrefsDlgTest, PasswordNeedsConfirmationAndCancelDropsIt)
{
    auto& page = Make();
    // Queues the answer for the password dialog, then enables the group and clicks Set; the
    // dialog's two fields must hide their input.
    const auto enter = [&](const QString& first, const QString& second) {
        boxes.AnswerDialog([=](QDialog& d) {
            auto* a = d.findChild<QLineEdit*>("newPassword");
            auto* b = d.findChild<QLineEdit*>("confirmPassword");
            EXPECT_EQ(a->echoMode(), QLineEdit::Password);
            EXPECT_EQ(b->echoMode(), QLineEdit::Password);
            a->setText(first);
            b->setText(second);
            d.accept();
            return d.result();
        });
        page.Form()->groupBox_Password->setChecked(true);
        page.Form()->pushButtonSetPassword->click();
    };
    const std::string before = dialog->MasterRecord()->password;
    // Queued for the mismatch warning that follows the dialog.
    boxes.Answer(QMessageBox::Ok);
    enter("secret", "secreT");
    EXPECT_FALSE(page.PasswordPending());
    // Shown records dialogs as well as message boxes.
    ASSERT_EQ(boxes.Shown().size(), 2u);  // the dialog, then the mismatch warning
    EXPECT_EQ(boxes.Shown()[1].title.toStdString(), "Set New Password");

    enter("secret", "secret");
    EXPECT_TRUE(page.PasswordPending());
    // Cancel drops the pending password; the later OK on the same dialog must leave the stored one
    // unchanged.
    dialog->reject();
    EXPECT_FALSE(page.PasswordPending());
    dialog->accept();
    EXPECT_EQ(dialog->MasterRecord()->password, before);

    enter("secret", "secret");
    dialog->accept();
    // The stored value verifies against the password but does not contain it as plain text.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("secret"), dialog->MasterRecord()->password));
    EXPECT_EQ(dialog->MasterRecord()->password.find("secret"), std::string::npos);
}

TEST_F(GeneralPrefsDlgTest, OkCreatesTheImportFolderAndWritesTheProfileFolder)
{
    auto& f = *Make().Form();
    // Nested below the sandbox root, so accept must create the missing parent folders too.
    const QString import = QString::fromStdString(settings.Root()) + "/imports/court/a";
    f.lineEditImportDir->setText(import);
    f.lineEditProfilesDirectory->setText("/profiles/%un%");
    dialog->accept();
    EXPECT_TRUE(QDir(import).exists());
    EXPECT_EQ(ReadUserProfilesFolderSetting(), "/profiles/%un%");
    // A successful OK shows no message box.
    EXPECT_EQ(boxes.Shown().size(), 0u);

    // The settings folder is a file: a warning names the file and the rest is sent.
    const QString veltrona = QString::fromStdString(settings.SystemSettingsFolder()) + "/Veltrona";
    QDir(veltrona).removeRecursively();
    QFile(veltrona).open(QIODevice::WriteOnly);
    boxes.Answer(QMessageBox::Ok);
    engine.Clear();
    dialog->ApplyConfig(app->preferences);
    dialog->accept();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].text.contains("UserProfilesFolder.ini"));
    // The failed write only warns; both updates are still sent.
    EXPECT_EQ(Updates().size(), 2u);
}

// The profile folder is read only at start: one picked with "..." is written
// at once and stays written when the dialog is cancelled; "No" picks nothing.
TEST_F(GeneralPrefsDlgTest, PickedProfileFolderIsWrittenEvenWhenCancelled)
{
    auto& f = *Make().Form();
    const QString picked = QString::fromStdString(settings.Root()) + "/profiles";
    ASSERT_TRUE(QDir().mkpath(picked));
    // Answers the question box; on Yes also answers the file dialog by selecting the picked
    // folder.
    const auto pick = [&](QMessageBox::StandardButton answer) {
        boxes.Answer(answer);
        if (answer == QMessageBox::Yes)
            boxes.AnswerDialog([picked](QDialog& d) {
                EXPECT_EQ(d.windowTitle(), "Open Directory");
                static_cast<QFileDialog&>(d).selectFile(picked);
                return int(QDialog::Accepted);
            });
        f.toolButtonSelectProfilesDirectory->click();
    };
    pick(QMessageBox::No);
    EXPECT_EQ(ReadUserProfilesFolderSetting(), "");
    // Only the question box appeared; the file dialog was never opened.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    boxes.Clear();

    pick(QMessageBox::Yes);
    // The question box comes first, then the file dialog.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].title, "Profile Folder Change");
    EXPECT_EQ(f.lineEditProfilesDirectory->text(), picked);
    EXPECT_EQ(ReadUserProfilesFolderSetting(), picked.toStdString());
    dialog->reject();
    EXPECT_EQ(ReadUserProfilesFolderSetting(), picked.toStdString());
    EXPECT_EQ(f.lineEditProfilesDirectory->text(), picked);
}

TEST_F(GeneralPrefsDlgTest, OkCarriesTheEditsOfTheViewAndExportPages)
{
    auto& page = Make();
    // Edits on the view and export pages must reach the engine in the record the general page's OK
    // sends.
    page.ViewPage()->Form()->spinBox_days->setValue(17);
    page.ViewPage()->Form()->checkBox_autoStop->setChecked(true);
    page.ExportPage()->Form()->lineEdit_Network->setText("/archive/court");
    page.ExportPage()->Form()->checkBoxAvoidID3tags->setChecked(true);
    // The levels record is changed directly, with no widget.
    page.ExportPage()->LevelsRecord().downmixPans = {0.1f, 0.2f, 0.3f, 0.4f};
    engine.Clear();
    dialog->accept();

    const auto sent = Updates();
    ASSERT_EQ(sent.size(), 2u);
    const auto message = boost::dynamic_pointer_cast<CVTXConfigMessage>(sent[1].message);
    ASSERT_TRUE(message);
    const auto master = ReadBancoraState(*boost::dynamic_pointer_cast<CVTXStateCfg>(message->GetConfig()));
    EXPECT_EQ(master->openSessionDlgDaysFilter, 17);
    EXPECT_TRUE(bool(master->autoStopRecordings == true));
    EXPECT_EQ(master->remoteFolderPath, "/archive/court");
    // The checked "avoid" box is stored as its inverse.
    EXPECT_TRUE(bool(master->stereoSubmixInsertID3tags == false));
    EXPECT_EQ(master->downmixPans, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // The untouched export format arrives as ".mp3".
    EXPECT_EQ(master->exportAudioFormat, ".mp3");
}

TEST_F(GeneralPrefsDlgTest, ApplicationStateUpdateReachesTheOtherPagesOnly)
{
    auto& page = Make();
    const QString roomBefore = page.Form()->lineEditRoomName->text();
    auto changed = boost::make_shared<CVTXBancoraStateCfg>();
    changed->setDefaults();
    changed->chromeBrowserPath = "/usr/local/web";
    changed->remoteFolderPath = "/from/engine";
    changed->roomName = "Sal 9";
    StoreState(*changed);
    // A module update with other text must not reload the view page.
    engine.SendModuleUpdate("<dict><key>Preferences</key></dict>");
    EXPECT_NE(page.ViewPage()->Form()->lineEdit->text(), "/usr/local/web");

    // An update on the application-state address reloads the view page from the stored state, but
    // the general page keeps its room name.
    engine.SendModuleUpdate(kApplicationStateAddress);
    EXPECT_EQ(page.ViewPage()->Form()->lineEdit->text(), "/usr/local/web");
    EXPECT_EQ(page.Form()->lineEditRoomName->text(), roomBefore);
    // The export page restores the engine's folder on Cancel.
    page.ExportPage()->forceReject();
    EXPECT_EQ(page.ExportPage()->Form()->lineEdit_Network->text(), "/from/engine");
}

}  // namespace
