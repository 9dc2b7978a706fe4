// Export and transfer commands and the About box.

#include "VTXBancoraMainWnd.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

#include <boost/make_shared.hpp>

#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraAboutDlg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXConfigAddress.h"
#include "VTXExportLevelsDlg.h"
#include "VTXExportPrefsDlg.h"
#include "VTXLogMachine.h"
#include "VTXMessageBox.h"
#include "VTXPluginParameter.h"
#include "VTXPrefsDlg.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

// Translations are looked up in the main window's context, so they match the QT_TRANSLATE_NOOP
// entries in the tables below.
QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

// ShowExportDialog and ShowExportingMessage both use this text, so both boxes read the same.
const char kExportInProgressText[] = "Export in progress, please wait.";

// An error value from the engine paired with its untranslated text; the text is translated by Tr
// only when the box is shown.
struct ErrorText {
    double code;
    const char* text;
};

// Codes compare as exact doubles, in the order of the table; the last entry is the fallback.
const ErrorText kExportErrors[] = {
    {2.0, QT_TRANSLATE_NOOP("CVTXBancoraMainWnd", "An error occurred during the export, disc has been disconnected!")},
    {1.0, QT_TRANSLATE_NOOP("CVTXBancoraMainWnd", "An error occurred during the export, disc is full!")},
    // The engine cannot tell why a write failed: no guess at a cause.
    {3.0, QT_TRANSLATE_NOOP("CVTXBancoraMainWnd", "An error occurred during the export, cannot write to an export file!")},
    {-1.0, QT_TRANSLATE_NOOP("CVTXBancoraMainWnd", "An unspecified error occurred during the export!")},
};
// This table has no entry for 3.0, so a recording write failure gets the unspecified text.
const ErrorText kRecordingErrors[] = {
    {2.0,
     QT_TRANSLATE_NOOP("CVTXBancoraMainWnd", "An error occurred during the recording, disc has been disconnected!")},
    {1.0, QT_TRANSLATE_NOOP("CVTXBancoraMainWnd", "An error occurred during the recording, disc is full!")},
    {-1.0, QT_TRANSLATE_NOOP("CVTXBancoraMainWnd", "An unspecified error occurred during the recording!")},
};

// Returns the text of the first entry whose code equals the value, or else the last entry's text.
// For example, 3.0 gives the write-failure text from kExportErrors but the unspecified text from
// kRecordingErrors. N must be at least 1.
template <std::size_t N>
const char* ErrorTextFor(const ErrorText (&table)[N], double code)
{
    // The loop stops before the last entry, so the fallback's -1.0 code is never compared; a value
    // of -1.0 still ends on the fallback.
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (table[i].code == code)
            return table[i].text;
    return table[N - 1].text;
}

}  // namespace

// Saves the session, then refuses while recording, while an offline export runs or when there is
// no audio. Otherwise it stops the driver, runs the export dialog and, on accept, closes the
// session with an export description. Nothing happens without an open session and a session
// manager.
void CVTXBancoraMainWnd::ShowExportDialog()
{
    if (!m_sessionOpen || m_offlineProcessing || !m_sessionManager)
        return;
    // A read-only session is not saved before the export.
    if (!m_readOnlySession)
        m_sessionManager->SaveSession();
    QWidget* parent = QApplication::activeWindow();
    // The module state is compared for exact equality with the normalized value; any other value
    // lets the export go on.
    if (ReadModuleState(MakeEffectModuleAddress(0, 1)) == ValueToNormalized(2.0, 3, 0.0, 2.0)) {
        ShowModalBox(parent, QMessageBox::Information, windowTitle(),
                     Tr("Recording in progress, cannot start export."));
        return;
    }
    // m_sessionMessageShowing is shared with ShowExportingMessage, so a repeated request while the
    // box is up adds no second box.
    if (ReadModuleState(kOfflineProcessorAddress) == ValueToNormalized(1.0, 3, 0.0, 1.0)) {
        if (!m_sessionMessageShowing) {
            m_sessionMessageShowing = true;
            ShowModalBox(parent, QMessageBox::Information, windowTitle(), Tr(kExportInProgressText));
            m_sessionMessageShowing = false;
        }
        return;
    }
    if (IsAudioFileEmpty(m_sessionManager->GetSessionAudioFilePath().toStdString())) {
        ShowModalBox(parent, QMessageBox::Information, windowTitle(),
                     Tr("There is no audio to export, the session audio file is empty."));
        return;
    }

    // From here on, the cancel path and the accept path both reset the audio page's flag.
    CVTXAudioPrefsDlg* audioPage = m_prefsDlg ? m_prefsDlg->audioPage : nullptr;
    if (audioPage)
        audioPage->SetExportDialogOpened(true);
    // The driver stays stopped while the dialog is open; a cancel starts it again.
    SendDriverEvent(EventID::DriverStop);

    // If no state is stored, a default one is built, so the dialog always has settings to show.
    boost::shared_ptr<CVTXBancoraStateCfg> state = GetBancoraStateCfg(Host());
    if (!state) {
        state = boost::make_shared<CVTXBancoraStateCfg>();
        state->setDefaults();
    }
    // Without a transport the recorded length is 0, and the end is then clamped to 0.
    const double recorded = m_transport ? m_transport->GetRecordTime() : 0.0;
    CVTXExportPrefsDlg dialog(this, Qt::WindowFlags(), state);
    dialog.LoadSettings();
    dialog.ConfigureForLiveExport(true, recorded);
    // The levels dialog can be opened from inside the export dialog; the connection ends when the
    // local dialog is destroyed.
    connect(&dialog, &CVTXExportPrefsDlg::ShowExportLevelsDlg, this, &CVTXBancoraMainWnd::ShowExportLevelsDialog);
    if (ExecDialog(dialog) != QDialog::Accepted) {
        SendDriverEvent(EventID::DriverStart);
        if (audioPage)
            audioPage->SetExportDialogOpened(false);
        return;
    }

    // The flag is read and then cleared, so the next export does not render again for an old level
    // change.
    bool levelsChanged = false;
    if (m_exportLevelsDlg) {
        levelsChanged = m_exportLevelsDlg->LevelsChanged();
        m_exportLevelsDlg->ClearLevelsChanged();
    }
    SaveSession();
    // The description takes a copy of the stored settings with the password cleared.
    auto description = boost::make_shared<CVTXBancoraExportFileCfg>();
    description->setDefaults();
    description->Settings() = *state;
    description->Settings().password.clear();
    // The sliders count tenths of a second: at their ends they mean the
    // beginning and the end of the whole recording.
    double start = 0.0, end = recorded;
    dialog.GetLiveTimeRange(start, end);
    // Example: recorded 12.37 gives floor(123.7) / 10 = 12.3, so an end at 12.3 or above becomes
    // 12.37 and the last part of a tenth is kept.
    if (end >= std::floor(recorded * 10.0) / 10.0 || end > recorded)
        end = recorded;
    // Start is clamped to [0, end]; a start of 15 with an end of 12.37 becomes 12.37, which gives
    // an empty range.
    start = std::max(0.0, std::min(start, end));
    description->trackLength = recorded;
    description->exportStartPos = start;
    description->exportEndPos = end;
    // A new render is forced when either the export settings or the levels changed.
    description->forceRender = dialog.SettingsChanged() || levelsChanged;
    // m_sessionOpen is read after this call to see whether the session stayed open.
    CloseSession(description);
    // The clerk kept the session open (playback question): it records again.
    // A close that waits for the exporters is no refusal.
    if (m_sessionOpen && !(m_sessionManager && m_sessionManager->IsWaiting()))
        SendDriverEvent(EventID::DriverStart);
    if (audioPage)
        audioPage->SetExportDialogOpened(false);
}

// Uses transfer method 0, as the overload without arguments does.
void CVTXBancoraMainWnd::TransferToLocalFolder() { TransferMethod(0); }

// Passes the method number to the session manager; without one nothing happens.
void CVTXBancoraMainWnd::TransferMethod(int method)
{
    if (m_sessionManager)
        m_sessionManager->TransferExports(method);
}

void CVTXBancoraMainWnd::TransferMethod() { TransferMethod(0); }

// The box opens 100 ms later from the event loop, not inside the caller.
void CVTXBancoraMainWnd::ShowExportInProgressMessage()
{
    QTimer::singleShot(100, this, &CVTXBancoraMainWnd::ShowExportingMessage);
}

// The guard flag keeps one box at a time; it is shared with ShowExportDialog.
void CVTXBancoraMainWnd::ShowExportingMessage()
{
    if (m_sessionMessageShowing)
        return;
    m_sessionMessageShowing = true;
    ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, windowTitle(), Tr(kExportInProgressText));
    m_sessionMessageShowing = false;
}

// The strips are refreshed before showing. In mini view the stay-on-top flag is added here and
// never removed.
void CVTXBancoraMainWnd::ShowExportLevelsDialog()
{
    if (!m_sessionOpen || !m_exportLevelsDlg)
        return;
    m_exportLevelsDlg->UpdateAllStrips();
    if (m_ui->actionMini_View->isChecked())
        m_exportLevelsDlg->setWindowFlags(m_exportLevelsDlg->windowFlags() | Qt::WindowStaysOnTopHint);
    ExecDialog(*m_exportLevelsDlg);
}

// Closes the window after a transfer only if a close was asked for while it was still running.
void CVTXBancoraMainWnd::onTransferFinished()
{
    if (m_closeAfterTransfer)
        close();
}

// While m_exporterAfterClose is set, this finish is not reported as a finished export.
void CVTXBancoraMainWnd::OnLiveExportFilesFinished()
{
    if (!m_exporterAfterClose)
        OnLiveExportFinished();
}

// Logs the success under the room name and then starts the transfer with method 0.
void CVTXBancoraMainWnd::OnLiveExportFinished()
{
    InsertLog(sLogDescription(Tr("Export Successfully Finished").toStdString(), m_roomName));
    if (m_sessionManager)
        m_sessionManager->StartExportTransfer(0);
}

// The first argument is ignored; only the value chooses the text.
void CVTXBancoraMainWnd::ShowLiveExportError(int, double value)
{
    // Reports that come while the box is up belong to the same run of errors.
    if (m_exportErrorShowing)
        return;
    m_exportErrorShowing = true;
    ShowModalBox(QApplication::activeWindow(), QMessageBox::Critical, windowTitle(),
                 Tr(ErrorTextFor(kExportErrors, value)));
    m_exportErrorShowing = false;
}

// The same table as the live export: an offline render that cannot write must not end unseen.
void CVTXBancoraMainWnd::ShowOfflineExportError(int code, double value) { ShowLiveExportError(code, value); }

// Unlike the export error box this one has no guard, so each report opens its own modal box.
void CVTXBancoraMainWnd::ShowRecordingError(int, double value)
{
    ShowModalBox(QApplication::activeWindow(), QMessageBox::Critical, windowTitle(),
                 Tr(ErrorTextFor(kRecordingErrors, value)));
}

// Modal About box built with the application path.
void CVTXBancoraMainWnd::ShowAboutDialog()
{
    CVTXBancoraAboutDlg dialog(this, m_applicationPath, Qt::WindowFlags());
    ExecDialog(dialog);
}

}  // namespace Veltrix
