/*
 * Tests the input-string dialog: its form, how OK refuses a name, what Cancel leaves behind, and
 * how it behaves when a dialog function answers it. OK refuses empty text, and, when a valid file
 * path is required, any character from the forbidden list. Each refusal appears as a message box,
 * which a box responder records instead of showing. The accent-folding table is checked on its own
 * at the end.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GuiFixtures.h"
#include "VTXInputStringDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// The exact warning a refused character must bring, compared character for character, so it keeps
// the dialog's own wording.
const QString kForbiddenText = QString::fromUtf8(
    "Entered name can't contain any of the folowing characters: \\ / : * ? \" < > |");

// The dialog plus its widgets found by object name. The lookups can use dlg because members
// initialise in declaration order. The title and error string set here reappear below as the title
// and text of the refusal boxes.
struct Dialog {
    CVTXInputStringDlg dlg;
    QLineEdit* edit = dlg.findChild<QLineEdit*>("lineEditInputText");
    QPushButton* ok = dlg.findChild<QPushButton*>("okButton");
    QPushButton* cancel = dlg.findChild<QPushButton*>("cancelButton");
    Dialog()
    {
        dlg.setWindowTitle("New account");
        dlg.SetErrorString("Enter the account name.");
    }
};

}  // namespace

TEST(InputStringDlg, Form)
{
    Dialog d;
    // Stops the test here if a widget name no longer matches, since every later line dereferences
    // these pointers.
    ASSERT_TRUE(d.edit && d.ok && d.cancel);
    EXPECT_EQ(d.dlg.objectName(), "inputStringDlg");
    EXPECT_EQ(d.dlg.size(), QSize(300, 83));
    EXPECT_EQ(d.ok->text(), "OK");
    EXPECT_EQ(d.cancel->text(), "Cancel");
    EXPECT_FALSE(d.dlg.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // Focus only reaches the edit once the dialog is shown and its events have run, so the check
    // follows processEvents.
    d.dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), d.edit);
}

TEST(InputStringDlg, OkRefusesWhatIsNotAName)
{
    // Empty text is always refused with a Critical box carrying the error string. Forbidden
    // characters are refused with a Warning and kForbiddenText only when a valid path is required,
    // so "a/b" passes without that rule and fails with it. Letters outside ASCII and a semicolon
    // pass.
    struct Case {
        const char* text;
        bool mustBeValidPath;
        bool accepted;
        QMessageBox::Icon icon;  // of the refusal
    } cases[] = {
        {"", false, false, QMessageBox::Critical},
        {"", true, false, QMessageBox::Critical},
        {"a/b", false, true, QMessageBox::NoIcon},
        {"Case 12", true, true, QMessageBox::NoIcon},
        {"Case: 12", true, false, QMessageBox::Warning},
        {"a/b", true, false, QMessageBox::Warning},
        {"a\\b", true, false, QMessageBox::Warning},
        {"why?", true, false, QMessageBox::Warning},
        {"*", true, false, QMessageBox::Warning},
        {"<x>", true, false, QMessageBox::Warning},
        {"a|b", true, false, QMessageBox::Warning},
        {"\"quoted\"", true, false, QMessageBox::Warning},
        {"Novák; Černý", true, true, QMessageBox::NoIcon},
    };
    for (const auto& c : cases) {
        // A fresh responder and dialog per row, so each row sees only the boxes it caused.
        CBoxResponder boxes;
        Dialog d;
        d.dlg.SetMustBeValidFilePath(c.mustBeValidPath);
        d.dlg.show();
        d.edit->setText(QString::fromUtf8(c.text));
        QTest::mouseClick(d.ok, Qt::LeftButton);
        EXPECT_EQ(d.dlg.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected) << c.text;
        // A refused dialog stays open for another try; an accepted one closes.
        EXPECT_EQ(d.dlg.isVisible(), !c.accepted) << c.text;
        const auto shown = boxes.Shown();
        if (c.accepted) {
            EXPECT_TRUE(shown.empty()) << c.text;
            EXPECT_EQ(d.dlg.GetInputString(), QString::fromUtf8(c.text));
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].icon, c.icon) << c.text;
        EXPECT_EQ(shown[0].title, "New account");
        EXPECT_EQ(shown[0].buttons, QMessageBox::Ok);
        // Which of the two texts is expected follows from the icon: Critical means empty input,
        // anything else a forbidden character.
        EXPECT_EQ(shown[0].text, c.icon == QMessageBox::Critical ? QString("Enter the account name.") : kForbiddenText)
            << c.text;
    }
}

TEST(InputStringDlg, CancelReturnsEmptyText)
{
    CBoxResponder boxes;
    Dialog d;
    d.dlg.show();
    d.edit->setText("Sal 3");
    QTest::mouseClick(d.cancel, Qt::LeftButton);
    EXPECT_EQ(d.dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(d.dlg.GetInputString().isEmpty());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(InputStringDlg, AnsweredThroughTheDialogFunction)
{
    CBoxResponder boxes;
    // The script plays the user inside the modal run. First a name with a colon, whose warning the
    // same responder answers, then a valid name. The dialog's result after the second accept is
    // what ExecDialog returns.
    boxes.AnswerDialog([](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>("lineEditInputText");
        edit->setText("Case: 7");
        dialog.accept();  // refused: the warning is answered by the script too
        edit->setText("Case 7");
        dialog.accept();
        return dialog.result();
    });
    Dialog d;
    d.dlg.SetMustBeValidFilePath(true);
    EXPECT_EQ(ExecDialog(d.dlg), QDialog::Accepted);
    EXPECT_EQ(d.dlg.GetInputString(), "Case 7");
    const auto shown = boxes.Shown();
    // Two requests in order: the warning from the refused accept, then the dialog itself with its
    // answer.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, kForbiddenText);
    EXPECT_EQ(shown[1].kind, sBoxRequest::Kind::Dialog);
    EXPECT_EQ(shown[1].title, "New account");
    EXPECT_EQ(shown[1].answer, QDialog::Accepted);
}

TEST(AccentFolding, FixedTable)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Æsop Straße", "AEsop Strase"},
        {"Œuvre", "OEuvre"},
        {"Novák", "Novák"},
        {"Černý", "Černý"},
        // Czech letters with háček, ring or acute, and Polish letters, pass (but for Í).
        {"čďěňřšťůž ČĎĚŇŘŠŤŮŽ áéíóúý ÁÉÓÚÝ", "čďěňřšťůž ČĎĚŇŘŠŤŮŽ áéíóúý ÁÉÓÚÝ"},
        {"ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ", "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"},
        {"Í í Ì ì", "I í Ì i"},
        {"Ð ð", "D o"},
        {"¥ µ", "Y u"},
        // The ends of the table: its first and last characters.
        {"Œœÿ", "OEoey"},
        {"ÀÂÃÄÅ àâãäå ÈÊË èêë ÎÏ îï", "AAAAA aaaaa EEE eee II ii"},
        {"Ç ç Ñ ñ ÒÔÕÖØ òôõöø ÙÛÜ ùûü Ÿ æ", "C c N n OOOOO ooooo UUU uuu Y ae"},
        {"Sal 1: 12/2024 – \xF0\x9F\x8E\x99", "Sal 1: 12/2024 – \xF0\x9F\x8E\x99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldAccents(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
