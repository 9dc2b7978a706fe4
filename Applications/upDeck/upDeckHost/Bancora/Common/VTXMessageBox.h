#pragma once

// The one way every program of the system shows a modal box, asks a modal
// dialog or shows a "please wait" notice.
//
//   if (ShowModalBox(this, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
//       QMessageBox::Yes) ...
//   if (ExecDialog(dialog) == QDialog::Accepted) ...      // instead of dialog.exec()
//
// Who answers, in this order:
//   1. a responder set with SetBoxResponder (tests; see tests/support/GuiFixtures.h);
//   2. with KALX_NONINTERACTIVE=1 in the environment: nobody. Title and text go
//      to standard error and the answer that changes nothing is taken
//      (AnswerChangingNothing), a dialog is rejected unseen;
//   3. the person, in a QMessageBox, when a QApplication exists;
//   4. otherwise standard error, as in 2.
// A box asked for from a thread other than the GUI thread is shown on the GUI
// thread while the caller waits.
// InstallMessageBoxes(), once after the QApplication is made, routes the boxes
// of the core library (the platform message-box layer) through here as well.
// Texts are shown as plain text unless the caller passes another format: they
// may hold outside text (file names, server messages).

#include <QDialog>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

namespace Veltrix {

struct sBoxRequest {
    enum class Kind { Box, Notice, Dialog };
    Kind kind = Kind::Box;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;  // Box only
    QDialog* dialog = nullptr;                                     // Dialog only
};

// Answers a request: a QMessageBox::StandardButton for a box, a QDialog result
// for a dialog (it may fill in and accept the dialog itself), ignored for a
// notice. Called on the thread that asked.
using BoxResponder = std::function<int(const sBoxRequest&)>;
// An empty responder removes it.
void SetBoxResponder(BoxResponder responder);

// True when KALX_NONINTERACTIVE is set to anything but "" or "0".
bool IsNonInteractive();

// Of the offered buttons the one that changes nothing: Cancel, No, Abort,
// Close, Ignore, ... Ok; NoButton when none is offered.
QMessageBox::StandardButton AnswerChangingNothing(QMessageBox::StandardButtons buttons);

QMessageBox::StandardButton ShowModalBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                         const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                         Qt::TextFormat format = Qt::PlainText);

// A box the caller built itself (own button texts, window flags): answered
// like ShowModalBox from its icon, title, text and standard buttons.
QMessageBox::StandardButton ExecMessageBox(QMessageBox& box);

// True while a box that asks the person (its buttons hold Yes or No) waits for
// its answer: alerts wait for that answer instead of opening over it.
bool QuestionOpen();
// Runs `work` on the event loop of `context`'s thread at its next turn, or, while
// a question is open, once it has been answered (looked at every 200 ms).
// Nothing runs when `context` is gone by then.
void AfterOpenQuestions(QObject* context, std::function<void()> work);

// dialog.exec() with the same answering order; the title printed or recorded
// is the dialog's window title.
int ExecDialog(QDialog& dialog);

// The program is ending with nobody to answer (a termination signal): every
// open dialog and box is closed as its Cancel or Escape closes it (a box then
// answers NoButton, never No), open menus close, and from now on every box
// prints and answers NoButton and every dialog is rejected unseen.
void CloseBoxesForTheEnd();
// Boxes wait for a person again (a test's next case).
void ReopenBoxesAfterTheEnd();

// A box without buttons, application-modal, shown and raised while it lives:
// for waits that end by themselves. Pending events are processed once after
// it is shown so that it appears before the wait starts.
class CVTXWaitNotice {
public:
    CVTXWaitNotice(QWidget* parent, const QString& title, const QString& text);
    ~CVTXWaitNotice();
    CVTXWaitNotice(const CVTXWaitNotice&) = delete;
    CVTXWaitNotice& operator=(const CVTXWaitNotice&) = delete;

private:
    std::unique_ptr<QMessageBox> m_box;
};

// Sends the platform layer's boxes (core library code) through ShowModalBox.
void InstallMessageBoxes();

}  // namespace Veltrix
