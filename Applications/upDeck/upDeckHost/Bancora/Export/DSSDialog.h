#pragma once

// The import of a dictation file as a session of its own: the file's
// properties, the target folder and name, the password of an encrypted file
// and the description check box; the conversion itself runs in the converter
// that the main window starts on StartConversion.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

#include "HashAndLogConfigs/VTXLogDescription.h"

namespace Ui {
class DSSDialog;
}

namespace Veltrix {

class CVTXDSSFileDescConfig;

// The word that stands in the converter's list where the password would be:
// the converter then reads the password as one line from its standard input.
extern const char kPasswordFromStdin[];

class DSSDialog : public QDialog {
    Q_OBJECT
public:
    explicit DSSDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~DSSDialog() override;

    void SetFileDescription(const CVTXDSSFileDescConfig& description);
    void SetTargetFolder(const QString& folder);
    // The same as SetTargetFolder.
    void SetTargetName(const QString& folder) { SetTargetFolder(folder); }
    void SetSourceFilePath(const QString& path);
    void SetAutoStart(bool autoStart);
    bool IsAutoStart() const { return m_autoStart; }

    // What the converter gets on its standard input when the list holds
    // kPasswordFromStdin; never put on a command line.
    QString GetPassword() const;
    // Read by the main window after exec: the court log request and the file to open.
    const sLogDescription& GetLogRequest() const { return m_logRequest; }
    QString GetResultPath() const { return m_resultPath; }

    Ui::DSSDialog* Form() const { return m_ui.get(); }

signals:
    void StartConversion(QStringList& list);

public slots:
    void setProgress(int percents);
    void setResult(int code, QString& text);
    void OnStartConversion();
    void ShowSelectDirDlg();
    int exec() override;

private:
    void SetConverting(bool converting);
    void MakeLogRequest(const char* logName, const QString& error = QString());

    std::unique_ptr<Ui::DSSDialog> m_ui;
    QString m_sourcePath;
    bool m_resultShown = false;
    bool m_converting = false;
    bool m_encrypted = false;
    bool m_autoStart = false;
    sLogDescription m_logRequest;
    QString m_resultPath;
    QString m_targetPath;
};

}  // namespace Veltrix
