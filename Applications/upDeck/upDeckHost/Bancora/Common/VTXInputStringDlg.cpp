/*
 * Implements a modal dialog for one line of text, plus accent folding of text. accept keeps the
 * dialog open, with a message box, while the text is empty or, when SetMustBeValidFilePath is on,
 * holds a forbidden file-name character. reject empties the text, so GetInputString reads empty
 * after a cancel. foldAccents looks up each character in a table that is built once.
 */
#include "VTXInputStringDlg.h"

#include <QCoreApplication>
#include <QHash>

#include "VTXMessageBox.h"
#include "ui_inputStringDlg.h"

namespace Veltrix {

CVTXInputStringDlg::CVTXInputStringDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags & ~Qt::WindowContextHelpButtonHint), m_ui(std::make_unique<Ui::inputStringDlg>())
{
    m_ui->setupUi(this);
    // The context help button is taken out of the flags given to the base class and taken out
    // again after setupUi.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

CVTXInputStringDlg::~CVTXInputStringDlg() = default;

// Nine characters are refused. Empty text passes, and "a:b" fails.
bool CVTXInputStringDlg::IsValidFileName(const QString& text)
{
    static const QString kForbidden = QStringLiteral("?\\/:*<>|\"");
    for (QChar c : kForbidden) {
        if (text.contains(c, Qt::CaseSensitive))
            return false;
    }
    return true;
}

void CVTXInputStringDlg::accept()
{
    // The empty check runs first and shows m_errorString, which stays empty until SetErrorString
    // is called.
    if (m_ui->lineEditInputText->text().isEmpty()) {
        ShowModalBox(this, QMessageBox::Critical, windowTitle(), m_errorString, QMessageBox::Ok);
        // Returning without calling QDialog::accept leaves the dialog open for another try.
        return;
    }
    if (m_mustBeValidFilePath && !IsValidFileName(m_ui->lineEditInputText->text())) {
        ShowModalBox(this, QMessageBox::Warning, windowTitle(),
                     QCoreApplication::translate(
                         "CVTXInputStringDlg",
                         "Entered name can't contain any of the folowing characters: \\ / : * ? \" < > |"),
                     QMessageBox::Ok);
        return;
    }
    QDialog::accept();
}

void CVTXInputStringDlg::reject()
{
    // The text is cleared so that a caller reading GetInputString after a cancel gets an empty
    // string.
    m_ui->lineEditInputText->clear();
    QDialog::reject();
}

void CVTXInputStringDlg::SetMustBeValidFilePath(bool mustBeValid) { m_mustBeValidFilePath = mustBeValid; }

QString CVTXInputStringDlg::GetInputString() { return m_ui->lineEditInputText->text(); }

void CVTXInputStringDlg::SetErrorString(const QString& text) { m_errorString = text; }

void CVTXInputStringDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus is set after the base handler runs, so typing goes straight into the field.
    m_ui->lineEditInputText->setFocus();
}

namespace {

// The 53 characters that are folded, and what each becomes.
const QHash<QChar, QString>& FoldingTable()
{
    // The static lambda runs once, on first use, and C++ makes that initialisation thread-safe.
    static const QHash<QChar, QString> table = [] {
        struct Entry {
            char16_t character;
            const char* replacement;
        };
        static const Entry kEntries[] = {
            {u'\u0152', "OE"}, {u'\u0153', "oe"}, {u'\u0178', "Y"}, {u'\u00A5', "Y"}, {u'\u00B5', "u"},
            {u'\u00C0', "A"},  {u'\u00C2', "A"},  {u'\u00C3', "A"}, {u'\u00C4', "A"}, {u'\u00C5', "A"},
            {u'\u00C6', "AE"}, {u'\u00C7', "C"},  {u'\u00C8', "E"}, {u'\u00CA', "E"}, {u'\u00CB', "E"},
            {u'\u00CD', "I"},  {u'\u00CE', "I"},  {u'\u00CF', "I"}, {u'\u00D0', "D"}, {u'\u00D1', "N"},
            {u'\u00D2', "O"},  {u'\u00D4', "O"},  {u'\u00D5', "O"}, {u'\u00D6', "O"}, {u'\u00D8', "O"},
            {u'\u00D9', "U"},  {u'\u00DB', "U"},  {u'\u00DC', "U"}, {u'\u00DF', "s"}, {u'\u00E0', "a"},
            {u'\u00E2', "a"},  {u'\u00E3', "a"},  {u'\u00E4', "a"}, {u'\u00E5', "a"}, {u'\u00E6', "ae"},
            {u'\u00E7', "c"},  {u'\u00E8', "e"},  {u'\u00EA', "e"}, {u'\u00EB', "e"}, {u'\u00EC', "i"},
            {u'\u00EE', "i"},  {u'\u00EF', "i"},  {u'\u00F0', "o"}, {u'\u00F1', "n"}, {u'\u00F2', "o"},
            {u'\u00F4', "o"},  {u'\u00F5', "o"},  {u'\u00F6', "o"}, {u'\u00F8', "o"}, {u'\u00F9', "u"},
            {u'\u00FB', "u"},  {u'\u00FC', "u"},  {u'\u00FF', "y"},
        };
        // The assertion ties the entry count to the 53 given in the comment above.
        static_assert(sizeof kEntries / sizeof kEntries[0] == 53, "the folding table has 53 characters");
        QHash<QChar, QString> t;
        for (const Entry& e : kEntries)
            t.insert(QChar(e.character), QString::fromLatin1(e.replacement));
        return t;
    }();
    return table;
}

}  // namespace

// Each QChar is replaced by its table entry or copied as it is. Some entries give two letters, so
// the result can be longer than the input, and the reserve is only a lower bound.
QString foldAccents(const QString& text)
{
    const QHash<QChar, QString>& table = FoldingTable();
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const auto it = table.constFind(c);
        if (it == table.constEnd())
            result.append(c);
        else
            result.append(it.value());
    }
    return result;
}

}  // namespace Veltrix
