/*
 * Runs the import dialog for one dictation file. The owner fills it through SetFileDescription,
 * SetTargetFolder, SetSourceFilePath and SetAutoStart, then calls exec. OnStartConversion checks
 * the password, name and folder, offers an earlier import, and emits StartConversion with the
 * converter's arguments. While the conversion runs the dialog is disabled, and the owner reports
 * back through setProgress and setResult. setResult then accepts with m_resultPath as the file to
 * open, rejects, or re-enables the dialog for a retry, and m_converting and m_resultShown together
 * let it handle one result per conversion.
 */
#include "DSSDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "DSSConfigs.h"
#include "VTXFileUtils.h"
#include "VTXLastPosition.h"
#include "VTXMessageBox.h"
#include "ui_DSSDialog.h"
#include "VTXDialogFit.h"

namespace Veltrix {

// Appended to the converter arguments for an encrypted file; the password itself is not in the
// list and is read from the dialog through GetPassword.
const char kPasswordFromStdin[] = "passwordFromStdin";

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("DSSDialog", text); }

// The message boxes of this dialog are fixed-size dialogs.
const Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

}  // namespace

DSSDialog::DSSDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), m_ui(new Ui::DSSDialog)
{
    m_ui->setupUi(this);
    // Drops the title bar's context-help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_ui->pushButton_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->pushButton_OK, &QPushButton::clicked, this, &DSSDialog::OnStartConversion);
    connect(m_ui->toolButton, &QToolButton::clicked, this, &DSSDialog::ShowSelectDirDlg);
    // The validator matches the whole text: one or more characters, none of them a path separator,
    // a dot or one of : * ? " < > |, so a name such as memo.1 cannot be typed.
    m_ui->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("^[^\\\\/:*?\"<>|.]{1,}"), m_ui->lineEdit));
    m_ui->checkBox_storeDesc->setChecked(true);
}

DSSDialog::~DSSDialog() = default;

void DSSDialog::SetFileDescription(const CVTXDSSFileDescConfig& description)
{
    // An unset tribool converts to false, so a description that does not know its encryption hides
    // the password fields.
    m_encrypted = static_cast<bool>(description.isEncrypted);
    m_ui->label_password->setVisible(m_encrypted);
    m_ui->lineEdit_passwd->setVisible(m_encrypted);
    m_ui->label_passwdNote->setVisible(m_encrypted);

    // completeBaseName drops only the last suffix: memo.dss gives memo.
    m_ui->lineEdit->setText(QFileInfo(QString::fromStdString(description.fileName)).completeBaseName());

    // Duration is in milliseconds and sample rate in Hz, both shown with up to six significant
    // digits: 12345 ms and 16000 Hz read as 12.345 s and 16 kHz.
    QString properties = Tr("%1 s, %2 kHz, %3 bits")
                             .arg(description.duration * 0.001, 0, 'g', 6)
                             .arg(description.sampleRate / 1000.0, 0, 'g', 6)
                             .arg(description.bitsPerSample);
    if (description.marksTimeSeconds.empty())
        properties += Tr(", No Marks in the file");
    else
        properties += ", " + Tr("File contains %1 marks").arg(description.marksTimeSeconds.size());
    m_ui->label_props->setText(properties);
    // Resized after the texts change, since hidden password rows and a longer properties line
    // change the size the dialog needs.
    FitToContents(this, true);
}

void DSSDialog::SetTargetFolder(const QString& folder) { m_ui->lineEdit_2->setText(folder); }

void DSSDialog::SetSourceFilePath(const QString& path) { m_sourcePath = path; }

void DSSDialog::SetAutoStart(bool autoStart) { m_autoStart = autoStart; }

QString DSSDialog::GetPassword() const { return m_ui->lineEdit_passwd->text(); }

void DSSDialog::setProgress(int percents) { m_ui->progressBar->setValue(percents); }

void DSSDialog::ShowSelectDirDlg()
{
    QFileDialog chooser(this, Tr("Select Target Directory"), QDir::toNativeSeparators(m_ui->lineEdit_2->text()));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setOption(QFileDialog::DontResolveSymlinks);
    // A cancelled chooser, or one with nothing selected, leaves the folder field as it was.
    if (ExecDialog(chooser) == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
        m_ui->lineEdit_2->setText(QDir::toNativeSeparators(chooser.selectedFiles().first()));
}

void DSSDialog::OnStartConversion()
{
    QWidget* owner = QApplication::activeWindow();
    // Each check below reports through a modal box on the active window and stops the start.
    auto box = [&](QMessageBox::Icon icon, const char* text) {
        QMessageBox message(icon, windowTitle(), Tr(text), QMessageBox::Ok, owner, kBoxFlags);
        ExecMessageBox(message);
    };
    // The checks run in this order, and only the first one to fail is reported.
    if (m_encrypted && m_ui->lineEdit_passwd->text().isEmpty()) {
        box(QMessageBox::Warning, "The file is encrypted. You should set the password...");
        return;
    }
    const QString name = m_ui->lineEdit->text();
    const QString folder = m_ui->lineEdit_2->text();
    if (name.isEmpty()) {
        box(QMessageBox::Critical, "Invalid name!");
        return;
    }
    // A relative path is refused, since it would resolve against the working folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        box(QMessageBox::Critical, "Invalid folder path!");
        return;
    }
    // An existing folder passes; otherwise the whole path is created, missing parents included.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        box(QMessageBox::Critical, "Can not create target folder!");
        return;
    }

    const QString base = QDir(folder).filePath(name);
    const QString target = base + ".wav";
    const QString description = base + ".ntSingleFile";
    // The offer needs both the WAV file and its description; with only one of them the file is
    // converted again.
    if (QFileInfo::exists(target) && QFileInfo::exists(description)) {
        QMessageBox question(QMessageBox::Question, windowTitle(),
                             Tr("This file has already been imported. Do you want to open existing imported file "
                                "or reconvert it?"),
                             QMessageBox::Yes | QMessageBox::No, owner, kBoxFlags);
        question.button(QMessageBox::Yes)->setText(Tr("Open Existing"));
        question.button(QMessageBox::No)->setText(Tr("Reconvert"));
        question.setDefaultButton(QMessageBox::Yes);
        if (ExecMessageBox(question) == QMessageBox::Yes) {
            MakeLogRequest("Import DSS/DS2 - existing file opened");
            m_resultPath = description;
            accept();
            return;
        }
    }

    // A reconverted dictation starts from its beginning again, whether the
    // earlier import was opened through its description or as the WAV file.
    for (const QString& opened : {description, target})
        QFile::remove(QString::fromStdString(LastPositionFileOf(opened.toStdString())));

    // Reset before the emit, so the result of this conversion is handled once.
    m_resultShown = false;
    m_converting = true;
    SetConverting(true);
    m_targetPath = target;
    // Arguments: source, target, then the password marker if encrypted, then noDescFile if no
    // description is wanted.
    QStringList list{m_sourcePath, target};
    if (m_encrypted)
        list << kPasswordFromStdin;
    if (m_ui->checkBox_storeDesc->isChecked()) {
        m_resultPath = ReplaceFileSuffix(target, ".ntSingleFile");
    } else {
        list << "noDescFile";
        m_resultPath = target;
    }
    emit StartConversion(list);
}

void DSSDialog::setResult(int code, QString& text)
{
    // The exit code that follows a failure line may come after the clerk
    // already chose Retry: no conversion is running then.
    if (m_resultShown || !m_converting)
        return;
    // Set before any box opens, so a second report that arrives while the box is shown is ignored.
    m_resultShown = true;
    m_converting = false;
    QWidget* owner = QApplication::activeWindow();
    if (code == 0) {
        MakeLogRequest("Import DSS/DS2 file succeeded");
        // A description that could not be written leaves the WAV file to open.
        if (!QFileInfo(m_resultPath).isFile())
            m_resultPath = m_targetPath;
        // In auto-start mode a success closes the dialog without a box.
        if (!m_autoStart) {
            QMessageBox info(QMessageBox::Information, windowTitle(), Tr("Import process succeeded."),
                             QMessageBox::Ok, owner, kBoxFlags);
            ExecMessageBox(info);
        }
        accept();
        return;
    }
    // Any other end before a result, a crash included, is a failure the
    // clerk may retry.
    const QString error = code == -1 || !text.isEmpty() ? text : QString("Code: %1").arg(code);
    MakeLogRequest("Import DSS/DS2 file failed", error);
    QMessageBox failure(QMessageBox::Warning, windowTitle(), Tr("Importing DSS/DS2 file failed with error:") + "\n" + error,
                        QMessageBox::Retry | QMessageBox::Cancel, owner, kBoxFlags);
    if (ExecMessageBox(failure) == QMessageBox::Retry) {
        // m_converting stays false until OK is pressed again, so a late exit code for the failed
        // run is ignored.
        SetConverting(false);
        m_resultShown = false;
    } else {
        reject();
    }
}

int DSSDialog::exec()
{
    // Fired from inside the event loop of exec, 200 ms in, so the dialog is on screen before the
    // conversion starts.
    if (m_autoStart)
        QTimer::singleShot(200, this, &DSSDialog::OnStartConversion);
    return QDialog::exec();
}

void DSSDialog::SetConverting(bool converting)
{
    // Disabling the dialog also disables Cancel and the fields while converting.
    setEnabled(!converting);
    m_ui->pushButton_OK->setEnabled(!converting);
}

void DSSDialog::MakeLogRequest(const char* logName, const QString& error)
{
    // Only the latest request is kept; each call replaces m_logRequest with the translated name,
    // the source path and the error.
    m_logRequest = sLogDescription(Tr(logName).toUtf8().toStdString(), std::string(), std::string(),
                                   m_sourcePath.toUtf8().toStdString(), error.toUtf8().toStdString());
}

}  // namespace Veltrix
