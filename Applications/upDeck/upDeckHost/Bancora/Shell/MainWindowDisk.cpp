// Disk space and old sessions.

#include "VTXBancoraMainWnd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTime>

#include <boost/make_shared.hpp>

#include "VTXBancoraSessionManager.h"
#include "VTXDeleteOldSessionsDlg.h"
#include "VTXDiagnostics.h"
#include "VTXFreeDiskSpaceChecker.h"
#include "VTXLogMachine.h"
#include "VTXMessageBox.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

// Warns at startup when the sessions drive holds less recording time than its threshold, and
// offers a dialog, also opened by hand, for deleting old session folders. ShowDeleteOldSessionsDlg
// scans the working folder through the session manager, leaves out the open session, and passes
// the checker's disk figures and the remaining sessions to the dialog. Each selected name then
// goes through RemoveSession under an abortable progress dialog. The outcome is logged, and any
// names that could not be deleted are shown in a warning box.
QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

// Only a plain name of a session folder directly below the sessions folder.
bool IsSessionChildName(const QString& name)
{
    // Rejects ".", "..", empty names and names with either slash, so a path like "a/../b" can
    // never reach outside the sessions folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// True when the session is gone afterwards; one that vanished since the scan
// counts as deleted.
bool RemoveSession(const QString& folder, const QString& name)
{
    if (!IsSessionChildName(name))
        return false;
    const QString path = QDir(folder).filePath(name);
    const auto gone = [&path] {
        const QFileInfo now(path);
        // QFileInfo::exists follows links, so a dangling link reports not existing; the isSymLink
        // check keeps such a leftover from counting as deleted.
        return !now.exists() && !now.isSymLink();
    };
    if (gone())
        return true;
    // Only a folder holding a file named after itself plus this suffix counts as a session: for
    // "S1" that is "S1/S1.ntJednani". Without that file nothing is removed, and the result only
    // says whether the entry has vanished meanwhile.
    if (!QFileInfo(QDir(path).filePath(name + QStringLiteral(".ntJednani"))).isFile())
        return gone();
    // A link is taken away by itself; what it points to stays.
    const QFileInfo child(path);
    if (child.isSymLink())
        QFile::remove(path);
    else if (child.isDir())
        QDir(path).removeRecursively();
    return gone();
}

}  // namespace

CVTXFreeDiskSpaceChecker* CVTXBancoraMainWnd::GetDiskChecker()
{
    // Created on first use and kept for the window's lifetime, so both the startup check and the
    // dialog read the same checker.
    if (!m_diskChecker)
        m_diskChecker = boost::make_shared<CVTXFreeDiskSpaceChecker>();
    return m_diskChecker.get();
}

bool CVTXBancoraMainWnd::DeleteSessionFolder(const QString& folder, const QString& name)
{
    return RemoveSession(folder, name);
}

void CVTXBancoraMainWnd::StartupDiskSpaceCheck()
{
    const sDiskState state = GetDiskChecker()->GetDiskState();
    // A drive not measured yet is no reason to offer deleting anything.
    if (state.lastSeconds < 0) {
        appendDiagnosticLine("startup disk check: the sessions drive is not measured");
        return;
    }
    if (!state.warningEnabled || state.lastSeconds >= state.warningThresholdSecs)
        return;
    // Worked example: 5400 seconds gives "H" = 1 and "mm" = 30, so the text is "1 h 30 m left.".
    const QTime left = QTime(0, 0).addSecs(state.lastSeconds);
    const QString text = Tr("%1 h %2 m left.").arg(left.toString(QStringLiteral("H")), left.toString(QStringLiteral("mm")));
    QueueLog(Tr("Delete old sessions - dialog on startup"), text);
    ShowDeleteOldSessionsDlg();
}

void CVTXBancoraMainWnd::OnAskForDeleteOldSessionsDlg()
{
    QueueLog(Tr("Delete old sessions - dialog opened manually"));
    ShowDeleteOldSessionsDlg();
}

void CVTXBancoraMainWnd::ShowDeleteOldSessionsDlg()
{
    const auto host = boost::dynamic_pointer_cast<CVTXHostController>(GetController());
    const QString folder = QString::fromStdString(GetWorkingDirectory(host));
    std::vector<ScannedSessionInfo> sessions;
    if (m_sessionManager) {
        sessions = m_sessionManager->ScanSessions(folder, ScanFolderSizes, -1);
        const std::string open = m_sessionManager->GetSessionName().toStdString();
        // Dropping the open session from the list keeps it from being offered for deletion while
        // it is in use.
        if (m_sessionOpen && !open.empty())
            sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                          [&open](const ScannedSessionInfo& s) { return s.Name == open; }),
                           sessions.end());
    }
    const sDiskState state = GetDiskChecker()->GetDiskState();
    DiskSpaceSummary summary;
    summary.freeSeconds = state.lastSeconds;
    summary.targetSeconds = state.targetSpaceSecs;
    summary.thresholdSeconds = state.warningThresholdSecs;
    summary.warningOn = state.warningEnabled;
    summary.bytesPerSecond = state.bytesPerSecond;

    CVTXDeleteOldSessionsDlg dialog(this, "DeleteOldDlg");
    dialog.SetDiskSpaceInfo(summary);
    dialog.FillTable(sessions);
    const int result = ExecDialog(dialog);
    const QStringList selected = dialog.GetSelectedSessions();
    if (result != QDialog::Accepted) {
        QueueLog(Tr("Delete old sessions dialog rejected"));
        return;
    }
    if (selected.isEmpty())
        return;

    QProgressDialog progress(Tr("Deleting sessions..."), Tr("Abort"), 0, selected.size(), this);
    progress.setWindowModality(Qt::WindowModal);
    QString toDelete = Tr("To Delete: ");
    QStringList failed;
    for (int i = 0; i < selected.size(); ++i) {
        // With window modality, setValue lets the Abort button be handled. Names after a cancel
        // are neither deleted nor recorded in the "To Delete" or "Failed for" log texts.
        progress.setValue(i);
        if (progress.wasCanceled())
            break;
        toDelete += selected[i] + QStringLiteral("; ");
        if (!DeleteSessionFolder(folder, selected[i]))
            failed.append(selected[i]);
    }
    // Reaching the maximum closes the progress dialog, even after an abort.
    progress.setValue(selected.size());

    QString outcome = Tr("All success");
    if (!failed.isEmpty()) {
        outcome = Tr("Failed for: ");
        for (const QString& name : failed)
            outcome += name + QLatin1Char(';');
    }
    QueueLog(Tr("Delete old sessions dialog accepted"), toDelete, outcome);
    if (!failed.isEmpty()) {
        QString text = Tr("Unable to delete some of the sessions:");
        for (const QString& name : failed)
            text += QLatin1Char('\n') + name;
        text += QLatin1Char('.');
        // Each failed name gets its own line in the warning box.
        ShowModalBox(QApplication::activeWindow(), QMessageBox::Warning, windowTitle(), text);
    }
}

}  // namespace Veltrix
