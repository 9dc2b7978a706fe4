/*
 * Routes every modal box, dialog and wait notice through one answering chain: the end-of-program
 * flag, then a test responder, then a stderr fallback when no person can answer. Only after those
 * comes a real Qt box, moved to the GUI thread when asked for elsewhere. The responder sits behind
 * a mutex, while the open-question count and end flag are atomics any thread may read.
 * CQuestionCount keeps the count right on every return path, so QuestionOpen and
 * AfterOpenQuestions can hold work back while the person decides.
 */
#include "VTXMessageBox.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "VTXPlatformMessageBox.h"

namespace Veltrix {

namespace {

std::mutex g_responderMutex;
BoxResponder g_responder;

// Returns a copy, so the responder runs without the mutex held and may itself set a new responder
// or ask another box.
BoxResponder CurrentResponder()
{
    std::lock_guard<std::mutex> lock(g_responderMutex);
    return g_responder;
}

std::atomic<int> g_questionsOpen{0};
std::atomic<bool> g_closedForTheEnd{false};

// Counts a box that asks while it waits for its answer.
class CQuestionCount {
public:
    // Only boxes offering Yes or No count as questions; Ok or Ok|Cancel boxes do not. The count
    // covers the box's whole call, whoever answers it.
    explicit CQuestionCount(QMessageBox::StandardButtons buttons)
        : m_counted(buttons.testFlag(QMessageBox::Yes) || buttons.testFlag(QMessageBox::No))
    {
        if (m_counted)
            ++g_questionsOpen;
    }
    ~CQuestionCount()
    {
        if (m_counted)
            --g_questionsOpen;
    }
    CQuestionCount(const CQuestionCount&) = delete;
    CQuestionCount& operator=(const CQuestionCount&) = delete;

private:
    const bool m_counted;
};

const char* IconWord(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Question:
        return "Question";
    case QMessageBox::Warning:
        return "Warning";
    case QMessageBox::Critical:
        return "Error";
    default:
        // NoIcon and Information both print as Information.
        return "Information";
    }
}

void PrintToStderr(const char* word, const QString& title, const QString& text)
{
    const QByteArray line = QStringLiteral("[%1] %2: %3\n").arg(QLatin1String(word), title, text).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// A person can answer only when a GUI application runs and nobody asked us not to wait for one.
bool PersonCanAnswer() { return !IsNonInteractive() && qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Once the end has closed the boxes, nobody answers: told on standard error, closed unanswered.
bool ClosedUnanswered(const char* word, const QString& title, const QString& text)
{
    if (!g_closedForTheEnd)
        return false;
    PrintToStderr(word, title, text + QStringLiteral(" (closed: the program is ending)"));
    return true;
}

QMessageBox::StandardButton RunBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                   Qt::TextFormat format)
{
    // exec() returns the clicked standard button's value, which the cast turns back into the enum.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(format);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// The platform layer's boxes, as the core library asks for them.
class CVTXQtPlatformBox : public Platform::IVTXMessageBoxBackend {
public:
    Platform::MessageBoxAnswer Show(void* owner, const std::string& caption, const std::string& text,
                                    Platform::MessageBoxIcon icon, Platform::MessageBoxButtons buttons) override
    {
        // Platform icons other than Warning and Critical show as Information; button sets other
        // than YesNo and OkCancel become a lone Ok.
        QMessageBox::Icon qtIcon = QMessageBox::Information;
        if (icon == Platform::MessageBoxIcon::Warning)
            qtIcon = QMessageBox::Warning;
        else if (icon == Platform::MessageBoxIcon::Critical)
            qtIcon = QMessageBox::Critical;
        QMessageBox::StandardButtons qtButtons = QMessageBox::Ok;
        if (buttons == Platform::MessageBoxButtons::YesNo)
            qtButtons = QMessageBox::Yes | QMessageBox::No;
        else if (buttons == Platform::MessageBoxButtons::OkCancel)
            qtButtons = QMessageBox::Ok | QMessageBox::Cancel;
        switch (ShowModalBox(static_cast<QWidget*>(owner), qtIcon, QString::fromStdString(caption),
                             QString::fromStdString(text), qtButtons)) {
        case QMessageBox::Ok:
            return Platform::MessageBoxAnswer::Ok;
        case QMessageBox::Yes:
            return Platform::MessageBoxAnswer::Yes;
        case QMessageBox::No:
            return Platform::MessageBoxAnswer::No;
        case QMessageBox::Cancel:
            return Platform::MessageBoxAnswer::Cancel;
        default:
            // Anything else, such as NoButton from a box closed for the end, becomes None.
            return Platform::MessageBoxAnswer::None;
        }
    }
};

}  // namespace

void SetBoxResponder(BoxResponder responder)
{
    std::lock_guard<std::mutex> lock(g_responderMutex);
    g_responder = std::move(responder);
}

bool IsNonInteractive()
{
    const char* v = std::getenv("KALX_NONINTERACTIVE");
    // "1" or "yes" turn it on; unset, "" or "0" leave boxes interactive.
    return v && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

QMessageBox::StandardButton AnswerChangingNothing(QMessageBox::StandardButtons buttons)
{
    // Save before Discard: of the two, writing keeps the clerk's work.
    static const QMessageBox::StandardButton kOrder[] = {
        QMessageBox::Cancel, QMessageBox::No,   QMessageBox::NoToAll, QMessageBox::Abort,
        QMessageBox::Close,  QMessageBox::Ignore, QMessageBox::Ok,    QMessageBox::Yes,
        QMessageBox::Save,   QMessageBox::Discard};
    // The first offered button in kOrder wins: Yes|No gives No, Ok|Cancel gives Cancel,
    // Save|Discard gives Save.
    for (QMessageBox::StandardButton b : kOrder) {
        if (buttons.testFlag(b))
            return b;
    }
    // Buttons outside kOrder (Apply, Retry, Help, ...) fall back to the lowest offered bit.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(bit)))
            return static_cast<QMessageBox::StandardButton>(bit);
    }
    return QMessageBox::NoButton;
}

QMessageBox::StandardButton ShowModalBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton, Qt::TextFormat format)
{
    // Made first so every return below undoes it in its destructor.
    const CQuestionCount question(buttons);
    if (ClosedUnanswered(IconWord(icon), title, text))
        return QMessageBox::NoButton;
    if (BoxResponder responder = CurrentResponder()) {
        sBoxRequest request;
        request.kind = sBoxRequest::Kind::Box;
        request.icon = icon;
        request.title = title;
        request.text = text;
        request.buttons = buttons;
        return static_cast<QMessageBox::StandardButton>(responder(request));
    }
    if (!PersonCanAnswer()) {
        PrintToStderr(IconWord(icon), title, text);
        return AnswerChangingNothing(buttons);
    }
    // Another thread: the lambda runs on the application object's thread while this one blocks, so
    // answer, captured by reference, is still alive when written. The box gets no parent there.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] { answer = RunBox(nullptr, icon, title, text, buttons, defaultButton, format); },
            Qt::BlockingQueuedConnection);
        return answer;
    }
    return RunBox(parent, icon, title, text, buttons, defaultButton, format);
}

QMessageBox::StandardButton ExecMessageBox(QMessageBox& box)
{
    const CQuestionCount question(box.standardButtons());
    if (ClosedUnanswered(IconWord(box.icon()), box.windowTitle(), box.text()))
        return QMessageBox::NoButton;
    if (BoxResponder responder = CurrentResponder()) {
        sBoxRequest request;
        request.kind = sBoxRequest::Kind::Box;
        request.icon = box.icon();
        request.title = box.windowTitle();
        request.text = box.text();
        request.buttons = box.standardButtons();
        return static_cast<QMessageBox::StandardButton>(responder(request));
    }
    if (!PersonCanAnswer()) {
        PrintToStderr(IconWord(box.icon()), box.windowTitle(), box.text());
        return AnswerChangingNothing(box.standardButtons());
    }
    // Runs on the calling thread; unlike ShowModalBox it does not move to the GUI thread.
    // standardButton gives NoButton for a custom button or a box closed without a click.
    box.exec();
    return box.standardButton(box.clickedButton());
}

bool QuestionOpen() { return g_questionsOpen.load() > 0; }

void AfterOpenQuestions(QObject* context, std::function<void()> work)
{
    // Context-bound timers do not fire once context is destroyed. While a question is open the
    // check repeats 200 ms later, re-entering through a fresh zero-delay turn, with work moved
    // along each time.
    QTimer::singleShot(0, context, [context, work = std::move(work)]() mutable {
        if (!QuestionOpen()) {
            work();
            return;
        }
        QTimer::singleShot(200, context, [context, work = std::move(work)]() mutable {
            AfterOpenQuestions(context, std::move(work));
        });
    });
}

int ExecDialog(QDialog& dialog)
{
    // Dialogs are not counted as questions; only boxes with Yes or No are.
    if (ClosedUnanswered("Dialog", dialog.windowTitle(), QStringLiteral("not opened")))
        return QDialog::Rejected;
    if (BoxResponder responder = CurrentResponder()) {
        sBoxRequest request;
        request.kind = sBoxRequest::Kind::Dialog;
        request.title = dialog.windowTitle();
        request.dialog = &dialog;
        return responder(request);
    }
    if (!PersonCanAnswer()) {
        PrintToStderr("Dialog", dialog.windowTitle(), QStringLiteral("closed unanswered"));
        return QDialog::Rejected;
    }
    return dialog.exec();
}

void CloseBoxesForTheEnd()
{
    // Set first, so any box opened while the rest closes is already answered unseen.
    g_closedForTheEnd = true;
    // Without a QApplication there are no widgets to close.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Closes menus and other popups top down; a popup that refuses to close ends the loop, which
    // would otherwise spin on it forever.
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    // Each dialog's own loop returns once the loops above it have.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
}

void ReopenBoxesAfterTheEnd() { g_closedForTheEnd = false; }

CVTXWaitNotice::CVTXWaitNotice(QWidget* parent, const QString& title, const QString& text)
{
    // Notices need no answer: the responder's result is dropped and m_box stays empty, so the
    // destructor does nothing.
    if (BoxResponder responder = CurrentResponder()) {
        sBoxRequest request;
        request.kind = sBoxRequest::Kind::Notice;
        request.icon = QMessageBox::Information;
        request.title = title;
        request.text = text;
        responder(request);
        return;
    }
    if (!PersonCanAnswer()) {
        PrintToStderr("Wait", title, text);
        return;
    }
    // NoButton leaves the box without buttons; application-modal blocks input to other windows
    // while the wait runs.
    m_box = std::make_unique<QMessageBox>(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    m_box->setTextFormat(Qt::PlainText);
    m_box->setWindowModality(Qt::ApplicationModal);
    m_box->show();
    m_box->raise();
    QCoreApplication::processEvents();
}

CVTXWaitNotice::~CVTXWaitNotice()
{
    // Hidden here; the unique_ptr then deletes the box.
    if (m_box)
        m_box->hide();
}

void InstallMessageBoxes() { Platform::SetMessageBoxBackend(std::make_shared<CVTXQtPlatformBox>()); }

}  // namespace Veltrix
