#pragma once

// A modal dialog that asks for one line of text, and the accent folding of
// names that end up in file or folder names.
//
//   CVTXInputStringDlg dlg(this);
//   dlg.setWindowTitle(title);
//   dlg.SetErrorString(tr("Enter a name."));     // shown when OK finds it empty
//   dlg.SetMustBeValidFilePath(true);             // refuse \ / : * ? " < > |
//   if (ExecDialog(dlg) == QDialog::Accepted) use(dlg.GetInputString());
//
// Cancel empties the text. foldAccents turns a fixed set of accented Latin
// letters into plain ones and leaves every other character as it is.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class inputStringDlg;
}

namespace Veltrix {

class CVTXInputStringDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVTXInputStringDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXInputStringDlg() override;

    static bool IsValidFileName(const QString& text);

public slots:
    void accept() override;
    void reject() override;
    void SetMustBeValidFilePath(bool mustBeValid);
    QString GetInputString();
    void SetErrorString(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::inputStringDlg> m_ui;
    QString m_errorString;
    bool m_mustBeValidFilePath = false;
};

QString foldAccents(const QString& text);

}  // namespace Veltrix
