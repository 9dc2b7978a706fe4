// The new-session dialog typed into as the clerk does: the composed name,
// the refusals, and the record it hands over.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "SessionsTestSupport.h"
#include "VTXBancoraNewSessionDlg.h"
#include "VTXConfigAddress.h"
#include "VTXEnvironment.h"
#include "VTXSignalsTranscriptionCfg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;

namespace {

// Widget type defaults to QLineEdit. A missing widget fails the test by its object name and gives
// null.
template <class W = QLineEdit>
W* Child(QDialog& dialog, const char* name)
{
    W* widget = dialog.findChild<W*>(name);
    EXPECT_TRUE(widget) << name;
    return widget;
}

// The default values are the case typed in TypedCaseBecomesTheSessionName; the blank in "a b"
// shows how blanks become underscores.
struct Typed {
    std::string senate = "12", reg = "T", number = "345", year = "2023", optional = "a b";
};

class NewSessionDlgTest : public ManagerTest {
protected:
    NewSessionDlgTest()
    {
        // "K/S" holds a slash so that a court can be checked as a single path component in the
        // name.
        boost::shared_ptr<CVTXCourtsDescriptionsCfg> courts(new CVTXCourtsDescriptionsCfg());
        for (const char* abbreviation : {"KSBR", "MSPH", "K/S"}) {
            boost::shared_ptr<CVTXCourtDescCfg> court(new CVTXCourtDescCfg());
            court->abbreviation = abbreviation;
            court->fullName = std::string("Court ") + abbreviation;
            courts->courts.push_back(court);
        }
        app->Preferences().courtsDescriptions = courts;
        // Defaults come first so they cannot overwrite the room set next.
        state->setDefaults();
        state->roomName = "103";
    }

    std::unique_ptr<CVTXBancoraNewSessionDlg> Make()
    {
        auto dialog = std::make_unique<CVTXBancoraNewSessionDlg>(gui.Controller(), state);
        // A fixed clock of 09:07:31 on 2024-03-05 gives the date "2024-03-05" and the time
        // "09-07"; the seconds never reach the name.
        dialog->SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 31)); });
        return dialog;
    }

    static void Type(CVTXBancoraNewSessionDlg& dialog, const Typed& t)
    {
        for (auto [name, text] : {std::pair{"lineEdit_cisloSenatu", t.senate}, {"lineEdit_rejstrik", t.reg},
                                  {"lineEdit_beznecisloveci", t.number}, {"lineEdit_rok", t.year},
                                  {"lineEdit_upresneni", t.optional}}) {
            QLineEdit* edit = Child(dialog, name);
            edit->clear();
            // Key events exist for ASCII only.
            const QString typed = QString::fromUtf8(text.c_str());
            // For ASCII text the Latin-1 bytes equal the UTF-8 bytes and keys are clicked.
            // "Müller" has UTF-8 bytes that differ from its Latin-1 form, so it is inserted
            // directly.
            if (typed.toLatin1() == text.c_str())
                QTest::keyClicks(edit, typed);
            else
                edit->insert(typed);
        }
    }

    // Shared with each dialog; the constructor and individual cases change it before Make().
    boost::shared_ptr<CVTXBancoraStateCfg> state{new CVTXBancoraStateCfg()};
    // Records each message box shown and answers it, so a modal box never blocks the test.
    GuiTest::CBoxResponder boxes;
};

TEST_F(NewSessionDlgTest, TypedCaseBecomesTheSessionName)
{
    auto dialog = Make();
    QSignalSpy spy(dialog.get(), &CVTXBancoraNewSessionDlg::SessionNameSelectedNew);
    Type(*dialog, {});
    QTest::mouseClick(Child<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const auto& p = dialog->GetSessionProperties();
    // Traced from the defaults: 12, T, 345, 2023, room 103, then 2024-03-05 and 09-07, then "a b"
    // as "a_b", all joined by underscores.
    EXPECT_EQ(p.sessionName, "12_T_345_2023_103_2024-03-05_09-07_a_b");
    EXPECT_EQ(p.upresneni, "a_b");
    EXPECT_EQ(p.rok, "2023");
    EXPECT_EQ(p.jednaciSin, "103");
    EXPECT_EQ(p.date, "2024-03-05");
    EXPECT_EQ(p.time, "09-07");
    EXPECT_EQ(p.idSoudu, "KSBR");
    EXPECT_EQ(p.author, GetUserNameUtf8());
    EXPECT_FALSE(bool(p.transcriptionEnabled));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(NewSessionDlgTest, NameRules)
{
    struct Case {
        const char* what;
        Typed typed;
        std::string room;
        bool codeSetsRegister;
        std::string name, optional;
        int warnings;
        // Empty unless a case sets it; "K/S" tests the slash in a court ID.
        std::string court = "";  // the court ID of the preferences
    } cases[] = {
        {"INS typed: the court leads", {"12", "INS", "345", "2023", ""}, "103", false,
         "KSBR_12_INS_345_2023_103_2024-03-05_09-07", "", 0},
        {"INS set by code: no court", {"12", "T", "345", "2023", ""}, "103", true,
         "12_INS_345_2023_103_2024-03-05_09-07", "", 0},
        {"plus before the year", {"12", "T", "345", "+2023", ""}, "103", false, "12_T_345_2023_103_2024-03-05_09-07",
         "", 0},
        {"accented text folded once", {"12", "T", "345", "2023", "M\xc3\xbcller"}, "103", false,
         "12_T_345_2023_103_2024-03-05_09-07_Muller", "Muller", 1},
        {"trailing blank", {"12", "T", "345", "2023", "ab "}, "103", false, "12_T_345_2023_103_2024-03-05_09-07_ab",
         "ab_", 0},
        {"no room", {"12", "T", "345", "2023", "x"}, "", false, "12_T_345_2023_2024-03-05_09-07_x", "x", 0},
        {"room as one path component", {"12", "T", "345", "2023", ""}, "A/B", false,
         "12_T_345_2023_A_B_2024-03-05_09-07", "", 0},
        {"court as one path component", {"12", "INS", "345", "2023", ""}, "103", false,
         "K_S_12_INS_345_2023_103_2024-03-05_09-07", "", 0, "K/S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        state->roomName = c.room;
        state->courtID = c.court;
        auto dialog = Make();
        Type(*dialog, c.typed);
        // setText after typing puts "INS" in the field without keystrokes; that name gets no court
        // prefix and the court label stays hidden.
        if (c.codeSetsRegister)
            Child(*dialog, "lineEdit_rejstrik")->setText("INS");
        // The court label shows only when "INS" was typed, not when code put it there.
        EXPECT_EQ(Child<QLabel>(*dialog, "label_idSouduValue")->isVisibleTo(dialog.get()), c.typed.reg == "INS");
        // accept() is called directly, skipping the OK button.
        dialog->accept();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->GetSessionProperties().sessionName, c.name);
        EXPECT_EQ(dialog->GetSessionProperties().upresneni, c.optional);
        // Asserting the count first keeps the index below in range. "Müller" gives exactly one
        // warning, and a trailing blank gives none, though it leaves "ab_".
        ASSERT_EQ(int(boxes.Shown().size()), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(boxes.Shown()[0].text, "Some special characters have been replaced...");
        }
    }
}

TEST_F(NewSessionDlgTest, BadFieldsAreMarkedAndTheDialogStays)
{
    auto dialog = Make();
    QSignalSpy spy(dialog.get(), &CVTXBancoraNewSessionDlg::SessionNameSelectedNew);
    // The empty register and the year 1700 are the two bad fields; the other three stay grey.
    Type(*dialog, {"12", "", "345", "1700", ""});
    dialog->accept();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Some entries are not set correctly! Those are marked with red border...");
    for (auto [name, border] : {std::pair{"lineEdit_rejstrik", "red"}, {"lineEdit_rok", "red"},
                                {"lineEdit_cisloSenatu", "grey"}, {"lineEdit_beznecisloveci", "grey"},
                                {"lineEdit_upresneni", "grey"}})
        EXPECT_EQ(Child(*dialog, name)->styleSheet(), QString("QLineEdit { border: 2px solid %1}").arg(border)) << name;
    // A refused value stays in its field for correction.
    EXPECT_EQ(Child(*dialog, "lineEdit_rok")->text(), "1700");
}

TEST_F(NewSessionDlgTest, TranscriptionWithoutIdentification)
{
    // Both flags are needed for the transcription group to show and start checked.
    state->Transcription().globalEnabled = true;
    state->Transcription().newSessionEnabledDefault = true;
    auto dialog = Make();
    EXPECT_TRUE(Child<QGroupBox>(*dialog, "groupBox_beeySettings")->isVisibleTo(dialog.get()));
    EXPECT_TRUE(Child<QCheckBox>(*dialog, "checkBox_beey_enableTranscription")->isChecked());
    Child(*dialog, "lineEdit_beeyUserIdentification")->clear();
    QSignalSpy spy(dialog.get(), &CVTXBancoraNewSessionDlg::SessionNameSelectedNew);
    Type(*dialog, {});
    // Shown so that isVisible() can tell whether accept() closed it.
    dialog->show();
    // The answer is set before accept(), because the question box comes up during accept().
    boxes.Answer(QMessageBox::No);
    dialog->accept();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Transcription user identification is not set. Do you really want to continue?");

    // The same dialog accepted again with Yes now emits once and closes.
    boxes.Answer(QMessageBox::Yes);
    dialog->accept();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(bool(dialog->GetSessionProperties().transcriptionEnabled));
}

}  // namespace
