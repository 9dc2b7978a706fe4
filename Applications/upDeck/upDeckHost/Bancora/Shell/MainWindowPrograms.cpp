// Dictation import and outside programs.

#include "VTXBancoraMainWnd.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>

#include "DSSConfigs.h"
#include "DSSDialog.h"
#include "VTXBancoraSessionManager.h"
#include "VTXDictionary.h"
#include "VTXGeneralPrefsDlg.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXLauncher.h"
#include "VTXLogMachine.h"
#include "VTXMessageBox.h"
#include "VTXPlatformRegistry.h"
#include "VTXPrefsDlg.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

// Upper bound for the synchronous analysis run, which blocks the UI thread while it waits.
constexpr int kAnalysisTimeoutMs = 30000;

// The converter is looked up beside this program's own executable.
QString Converter() { return ProgramBesideSelf(QStringLiteral("Valtrane")); }

}  // namespace

void CVTXBancoraMainWnd::ONShowImportDSSDialog()
{
    // The dialog is shown 100 ms later from the event loop, not inside the caller.
    QTimer::singleShot(100, this, &CVTXBancoraMainWnd::ShowImportDSSDialog);
}

void CVTXBancoraMainWnd::ShowImportDSSDialog()
{
    const QString start = WorkingFolder();
    // A pending dropped file is used first and cleared, so a later call falls back to the file
    // dialog.
    QString file = m_pendingDroppedFile;
    m_pendingDroppedFile.clear();
    if (file.isEmpty())
        file = QFileDialog::getOpenFileName(QApplication::activeWindow(), Tr("Open DSS/DS2 audio file..."), start,
                                            Tr("DSS/DS2 File") + "(*.dss *.ds2)");
    if (file.isEmpty())
        return;

    QProcess analysis;
    analysis.setProgram(Converter());
    analysis.setArguments({QStringLiteral("analyze"), file});
    analysis.start(QIODevice::ReadWrite);
    // If the converter could not start, waitForFinished returns false but the state is NotRunning,
    // so nothing is killed and the empty output is reported as "Unknown error". A run that times
    // out is killed, and any partial output it wrote is still parsed.
    if (!analysis.waitForFinished(kAnalysisTimeoutMs) && analysis.state() != QProcess::NotRunning) {
        analysis.kill();
        analysis.waitForFinished(1000);
    }
    const QString output = QString::fromUtf8(analysis.readAllStandardOutput());

    CVTXDSSFileDescConfig description;
    description.setDefaults();
    // When the output cannot be parsed, the raw output itself is logged and shown as the error
    // text.
    if (output.isEmpty() || description.getDictionary()->LoadFromString(output.toStdString()) != 0) {
        const QString error = output.isEmpty() ? Tr("Unknown error") : output;
        InsertLog(sLogDescription(Tr("Import DSS/DS2 file failed").toStdString(), m_roomName, std::string(),
                                  file.toStdString(), error.toStdString()));
        ReportError((Tr("Importing DSS/DS2 file failed with error:") + "\n" + error).toStdString());
        return;
    }

    DSSDialog dialog(this);
    dialog.setObjectName(QStringLiteral("DSSDlg"));
    dialog.SetFileDescription(description);
    dialog.SetTargetName(start);
    dialog.SetSourceFilePath(file);
    // StartConversion drives m_converter; the converter's progress and finish signals are relayed
    // back into the dialog through ValtraneProgress and ValtraneFinished.
    connect(&dialog, &DSSDialog::StartConversion, this, &CVTXBancoraMainWnd::StartDSSConversion);
    connect(this, &CVTXBancoraMainWnd::ValtraneProgress, &dialog, &DSSDialog::setProgress);
    connect(this, &CVTXBancoraMainWnd::ValtraneFinished, &dialog, &DSSDialog::setResult);
    // The clerk's choice on the general preferences page: convert without asking.
    dialog.SetAutoStart(QSettings().value(kAutoStartDSSImportKey, false).toBool());
    // The dialog lives on the stack, so the pointer is valid only while ExecDialog runs and is
    // cleared straight afterwards.
    m_dssDialog = &dialog;
    const int result = ExecDialog(dialog);
    m_dssDialog = nullptr;
    // A named log request is written whether or not the dialog was accepted.
    if (!dialog.GetLogRequest().logName.empty())
        InsertLog(dialog.GetLogRequest());
    if (result != QDialog::Accepted)
        return;
    QString path = dialog.GetResultPath();
    OnOpenConvertedDSSResult(path);
}

void CVTXBancoraMainWnd::StartDSSConversion(QStringList& arguments)
{
    // Any running conversion is killed before a new one starts, so only one converter runs at a
    // time.
    if (m_converter.state() != QProcess::NotRunning) {
        m_converter.kill();
        m_converter.waitForFinished(1000);
    }
    m_converter.setProgram(Converter());
    m_converter.setArguments(QStringList{QStringLiteral("convert")} + arguments);
    m_converter.start(QIODevice::ReadWrite);
    // The password never goes on a command line, where other users could read it.
    if (arguments.contains(QLatin1String(kPasswordFromStdin))) {
        // The password comes from the dialog if it is a DSSDialog, and is empty otherwise. It is
        // written only if the converter starts within 5 s, and closing the write channel lets the
        // converter see the end of its input.
        auto* dialog = qobject_cast<DSSDialog*>(m_dssDialog);
        const QString password = dialog ? dialog->GetPassword() : QString();
        if (m_converter.waitForStarted(5000)) {
            m_converter.write((password + "\n").toUtf8());
            m_converter.closeWriteChannel();
        }
    }
}

void CVTXBancoraMainWnd::on_process_readyReadStandardOutput()
{
    // Compiled once. "Progress: 42" emits 42; a value outside 0–100, or no digits at all, emits
    // nothing.
    static const QRegularExpression progress(QStringLiteral("Progress:\\s*(\\d+)"));
    m_converter.setReadChannel(QProcess::StandardOutput);
    // Once the converter has ended, a last line without its line end counts as well.
    while (m_converter.canReadLine() ||
           (m_converter.state() == QProcess::NotRunning && m_converter.bytesAvailable() > 0)) {
        const QString line = QString::fromUtf8(m_converter.readLine()).trimmed();
        if (line.contains(QLatin1String("Progress:"))) {
            const QRegularExpressionMatch match = progress.match(line);
            bool ok = false;
            const int percent = match.hasMatch() ? match.captured(1).toInt(&ok) : -1;
            if (ok && percent >= 0 && percent <= 100)
                emit ValtraneProgress(percent);
        } else if (line.contains(QLatin1String("ERROR!"))) {
            QString text = line;
            // An error line ends the dialog's wait with -1 and the line as its message.
            emit ValtraneFinished(-1, text);
        }
    }
}

void CVTXBancoraMainWnd::on_process_finished(int exitCode, QProcess::ExitStatus)
{
    // Remaining output is drained first, so the last progress or error lines arrive before the
    // final result. The exit status is ignored, and only the exit code is passed on.
    on_process_readyReadStandardOutput();
    QString empty;
    emit ValtraneFinished(exitCode, empty);
}

// A converter that never started sends no exit code: without this the import
// dialog would wait for a result forever.
void CVTXBancoraMainWnd::OnConverterError(QProcess::ProcessError error)
{
    // Only FailedToStart is handled here; any other process error is ignored.
    if (error != QProcess::FailedToStart)
        return;
    QString text = Tr("Cannot start the program: ") + m_converter.program();
    emit ValtraneFinished(-1, text);
}

void CVTXBancoraMainWnd::OnOpenConvertedDSSResult(QString& path)
{
    const QFileInfo file(path);
    // Only an existing file with the exact, case-sensitive suffix ntSingleFile opens as an export;
    // anything else is opened as an audio file.
    if (file.isFile() && file.suffix() == QLatin1String("ntSingleFile"))
        OpenSessionFromExport(path);
    else
        OpenSessionFromAudioFile(path);
}

void CVTXBancoraMainWnd::ShowLogsInExternalApp()
{
    const QString folder = QString::fromStdString(m_logMachine->GetLogFolder());
    QString unit, backup;
    // Without the preferences network page, the unit and backup addresses are passed as empty
    // arguments, keeping the order folder, unit, backup.
    if (m_prefsDlg && m_prefsDlg->networkPage) {
        unit = m_prefsDlg->networkPage->GetUnitAddress();
        backup = m_prefsDlg->networkPage->GetBackupRecorderAddress();
    }
    const QString program = ProgramBesideSelf(QStringLiteral("NotaviLogReader"));
    if (!StartProgram(program, {folder, unit, backup}))
        ReportError((Tr("Cannot start the program: ") + program).toStdString());
}

void CVTXBancoraMainWnd::ShowManual()
{
    // A translation may name a manual in its own language.
    OpenUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + Tr("/Tribunex Manual en.pdf")));
}

void CVTXBancoraMainWnd::OpenVideosLink()
{
    // The value is read from the machine-wide registry root. Nothing happens if it is missing, not
    // text, or empty.
    const Platform::RegistryValue link = Platform::ReadRegistryStoreValue(
        Platform::RegistryRoot::LocalMachine, u"Software\\Veltrona\\Notavi KALX", u"VideosLink");
    if (link.kind != Platform::RegistryValueKind::Text || link.text.empty())
        return;
    // Tolerant mode lets a slightly malformed stored link still be opened.
    OpenUrl(QUrl(QString::fromStdU16String(link.text), QUrl::TolerantMode));
}

}  // namespace Veltrix
