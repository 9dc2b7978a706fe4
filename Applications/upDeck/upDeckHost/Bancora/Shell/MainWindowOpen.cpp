// Opening audio files, exports and dropped files.

#include "VTXBancoraMainWnd.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXMessageBox.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

// Translates in the main window's context, so these strings share that class's translation
// entries.
QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

const char kCloseForNewText[] = "Session is opened. Are you sure to close it and open the new one?";
// Messages from another instance carry this tag followed by a file path; sizeof includes the
// terminating null, hence the minus one where the path is cut out.
const char kExternalDnD[] = "externalDnD";

// An empty path is rejected without asking the classifier. The kinds it yields are handled as: 0
// audio file, 1 DSS/DS2 import, 2 session main file, 3 export.
bool Openable(const QString& path, int* kind = nullptr)
{
    return !path.isEmpty() && ClassifyOpenableFile(path.toStdString(), kind);
}

// A missing key reads as false, so by default the close-and-open question is asked.
bool AvoidDndConfirmDialog() { return QSettings().value(QStringLiteral("AvoidDndConfirmDialog"), false).toBool(); }

// The one local file of a drag, or empty when it carries anything else.
QString SingleDraggedFile(const QMimeData* data)
{
    // Drags with several URLs are refused; for a non-local URL toLocalFile gives an empty string,
    // which Openable then rejects.
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return QString();
    return data->urls().first().toLocalFile();
}

// "<folder>/<complete base name>.ntMarks" of an audio file.
QString MarkerFileOf(const QFileInfo& audio)
{
    // Only the last suffix is dropped: /rec/day1/take.part.wav gives /rec/day1/take.part.ntMarks.
    return QDir::toNativeSeparators(audio.absolutePath() + "/" + audio.completeBaseName() + ".ntMarks");
}

// Sessions are opened by name inside the folder that holds the session folder; empty at the top.
QString SessionRootOf(const QFileInfo& mainFile)
{
    // For example /data/sessions/Case12/Case12.ntJednani gives /data/sessions, and the session is
    // then opened by the name Case12.
    QDir root = mainFile.absoluteDir();
    return root.cdUp() ? root.absolutePath() : QString();
}

bool HasSuffix(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Replaces the description's markers with `markers` and writes it back.
bool RewriteExportMarkers(const QString& path, const CVTXAudioMarkersCfg& markers)
{
    CVTXExportedSessionDesc description;
    description.setDefaults();
    // A non-zero load result returns before saving, so a file that cannot be read is never
    // overwritten with a defaults-only description.
    if (description.getDictionary()->LoadFromFile(path.toStdString()) != 0)
        return false;
    description.Markers() = markers;
    return description.getDictionary()->SaveToFile(path.toStdString()) == 0;
}

}  // namespace

QString CVTXBancoraMainWnd::WorkingFolder() { return QString::fromStdString(GetWorkingDirectory(Host())); }

void CVTXBancoraMainWnd::ShowOpenImportDialog()
{
    const QString start = WorkingFolder();
    // The first filter entry offers all three suffixes; the second offers multichannel exports
    // alone.
    const QString filter = Tr("Sessions and exports") + " (" + "*" + ".ntJednani" + " " + "*" + ".ntMMono" + " " + "*" +
                           ".ntSingleFile" + ")" + ";;" + Tr("Multichannel export") + " (" + "*" + ".ntMMono" + ")";
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), Tr("Open/Import..."), start, filter);
    if (path.isEmpty())
        return;
    int kind = -1;
    // Only kinds 2 and 3 are acted on here; an audio or DSS/DS2 file picked in this dialog is
    // ignored without a message.
    if (!Openable(path, &kind))
        return;
    if (kind == 2) {
        const QFileInfo file(path);
        OpenSession(file.completeBaseName(), SessionRootOf(file));
    } else if (kind == 3) {
        OpenSessionFromExport(path);
    }
}

void CVTXBancoraMainWnd::ShowOpenSomeAudioFileDialog()
{
    const QString start = WorkingFolder();
    const QString path =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), Tr("Open audio file..."), start,
                                     Tr("All supported audio Files") + "(*.mp3 *.wav *.w64 *.aiff *.flac *.ogg)");
    if (!path.isEmpty())
        OpenSessionFromAudioFile(path);
}

void CVTXBancoraMainWnd::HandleTestFnc1() { ShowOpenSomeAudioFileDialog(); }

// An absolute path to an existing file is opened as it is; any other text is taken as an export
// name, so "Case7" becomes <working folder>/Case7/Case7.ntMMono.
void CVTXBancoraMainWnd::OpenExportSession(QString text)
{
    const QFileInfo file(text);
    if (file.isAbsolute() && file.isFile()) {
        OpenSessionFromExport(text);
        return;
    }
    const QString working = WorkingFolder();
    OpenSessionFromExport(QDir::toNativeSeparators(working + "/" + text + "/" + text + ".ntMMono"));
}

// Called last on each successful open, after SessionOpened has been emitted.
void CVTXBancoraMainWnd::EnterReadOnlySession(const QString& sourcePath)
{
    m_readOnlySession = true;
    SetSessionReadOnly(true);
    m_sessionManager->SetSourcePath(sourcePath.toStdString());
    m_sessionManager->SetMainOutputRouting(m_isJack);
}

void CVTXBancoraMainWnd::ShowOpenedSessionName()
{
    const QString name = m_sessionManager ? m_sessionManager->GetSessionName() : QString();
    // If the field is not a QLineEdit, nothing is shown. The full name goes into the tooltip
    // because the text may be elided.
    if (auto* field = qobject_cast<QLineEdit*>(GetSessionNameField())) {
        field->setText(ElideSessionName(name));
        field->setToolTip(name);
    }
}

void CVTXBancoraMainWnd::OpenSessionFromAudioFile(QString path)
{
    // The retry captures the path by value and is handed to both helpers; returning here leaves
    // all session state untouched.
    auto again = [this, path] { OpenSessionFromAudioFile(path); };
    if (DeferWhileSessionWaits(again) || !CloseForNextSession(again))
        return;
    // Set before the open starts. Each failure below resets it: the file check does so directly,
    // and the later failures do so through giveUp.
    m_readOnlySession = true;
    const QFileInfo file(path);
    if (!file.isFile() || !m_sessionManager) {
        ReportError((Tr("Cannot open selected file: ") + path).toStdString());
        m_readOnlySession = false;
        return;
    }

    CVTXExportedSessionDesc description;
    description.setDefaults();
    description.SessionProperties().sessionName = file.completeBaseName().toStdString();
    description.files = {path.toStdString()};
    // The single file is always described as having two channels.
    description.filesChannels = {2};
    const QString markerFile = MarkerFileOf(file);
    CVTXAudioMarkersCfg markers;
    markers.setDefaults();
    // The markers count as read when the load returns 0, or when some markers were filled in even
    // though the load reported an error. Editing is then allowed only if the marker file itself is
    // writable.
    const bool markersRead =
        markers.getDictionary()->LoadFromFile(markerFile.toStdString()) == 0 || !markers.markers.empty();
    if (markersRead) {
        description.Markers() = markers;
        m_markerFilePath = markerFile;
        m_markerEditing = IsPathWritable(markerFile.toStdString());
    }

    // Undoes the marker and read-only state. It is copied into the completion callback, so it is
    // still usable when the open finishes later.
    auto giveUp = [this] {
        m_markerFilePath.clear();
        m_markerEditing = false;
        m_readOnlySession = false;
        SetSessionReadOnly(false);
    };
    std::string text;
    // The description is passed as text with 1 as the second argument, while exports pass a file
    // path and 0.
    if (description.getDictionary()->SaveToString(text) != 0) {
        giveUp();
        return;
    }
    // The player's track may come later: the rest follows the opening.
    m_sessionManager->OpenAudioFile(text, 1, [this, giveUp, markersRead, markerFile, path, file](int result) {
        OpenedAudioFile(result, giveUp, markersRead, markerFile, path, file);
    });
}

void CVTXBancoraMainWnd::OpenedAudioFile(int result, const std::function<void()>& giveUp, bool markersRead,
                                         const QString& markerFile, const QString& path, const QFileInfo& file)
{
    // Each open error reported by the session manager goes on its own line under the main message.
    if (result != 0) {
        QString message = Tr("Cannot open selected file!");
        for (const QString& error : m_sessionManager->GetOpenErrors())
            message += "\n" + error;
        ReportError(message.toStdString());
        giveUp();
        return;
    }

    // Without a marker file yet, the first marker change creates it where it may.
    if (!markersRead && IsPathWritable(file.absolutePath().toStdString())) {
        m_markerFilePath = markerFile;
        m_markerEditing = true;
    }
    ShowOpenedSessionName();
    m_sessionOpen = true;
    m_sized = false;
    emit SessionOpened(true);
    InsertLog(sLogDescription(Tr("Audio File Opened").toStdString(), m_roomName, std::string(), path.toStdString()));

    const boost::shared_ptr<CVTXAudioTrackCfg> track = m_sessionManager->GetTrackCfg();
    // For a mono track with more than one input strip, the strip stored under key 1 is hidden.
    if (track && !track->path.empty() && track->channels == 1 && m_inputStrips.size() > 1) {
        const auto strip = m_inputStrips.find(1);
        if (strip != m_inputStrips.end() && strip->second)
            strip->second->hide();
    }

    // The audio source path is given native separators; the export path is passed unchanged.
    EnterReadOnlySession(QDir::toNativeSeparators(path));
}

void CVTXBancoraMainWnd::OpenSessionFromExport(QString path)
{
    auto again = [this, path] { OpenSessionFromExport(path); };
    if (DeferWhileSessionWaits(again) || !CloseForNextSession(again))
        return;
    m_readOnlySession = true;
    // A missing session manager is treated as a failed open with result 1, so it takes the same
    // reset and report path.
    if (!m_sessionManager) {
        OpenedExport(1, path);
        return;
    }
    m_sessionManager->OpenAudioFile(path.toStdString(), 0, [this, path](int result) { OpenedExport(result, path); });
}

void CVTXBancoraMainWnd::OpenedExport(int result, const QString& path)
{
    // Unlike the audio-file path, a failed export also clears the marker widget and emits
    // SessionOpened(false).
    if (result != 0) {
        if (m_markers)
            m_markers->ClearMarkers();
        QString message = Tr("Cannot open exported session: ") + path;
        if (m_sessionManager)
            for (const QString& error : m_sessionManager->GetOpenErrors())
                message += "\n" + error;
        ReportError(message.toStdString());
        m_markerFilePath.clear();
        m_markerEditing = false;
        m_readOnlySession = false;
        emit SessionOpened(false);
        return;
    }
    ShowOpenedSessionName();
    m_sessionOpen = true;
    m_sized = false;
    // The export description itself becomes the marker target, so later marker edits are written
    // back into it by OnUpdateMarkersForExportedSession.
    m_markerFilePath = path;
    m_markerEditing = IsPathWritable(path.toStdString());
    emit SessionOpened(true);
    InsertLog(
        sLogDescription(Tr("Exported Session Opened").toStdString(), m_roomName, std::string(), path.toStdString()));
    EnterReadOnlySession(path);
}

void CVTXBancoraMainWnd::ReportMarkerWriteFailure(const QString& path)
{
    ReportError((Tr("Markers could not be saved to the file: ") + QDir::toNativeSeparators(path)).toStdString());
}

// A failed write is reported: the clerk must never believe the markers were saved.
void CVTXBancoraMainWnd::OnUpdateMarkersForExportedSession()
{
    // There are two targets. A .ntMarks file is written directly. Any other path is taken as an
    // export description whose markers are replaced, followed by its HTML page and its twin
    // export.
    if (!m_markers || m_markerFilePath.isEmpty())
        return;
    const QString path = m_markerFilePath;
    const boost::shared_ptr<CVTXAudioMarkersCfg> current = m_markers->GetMarkers();
    if (HasSuffix(path, ".ntMarks")) {
        CVTXAudioMarkersCfg markers;
        markers.setDefaults();
        // With no current markers, the defaults are saved, so the .ntMarks file is emptied rather
        // than left as it was.
        if (current)
            markers = *current;
        if (markers.getDictionary()->SaveToFile(QDir::toNativeSeparators(path).toStdString()) != 0)
            ReportMarkerWriteFailure(path);
        return;
    }
    // For a description, missing markers mean nothing is written at all.
    if (!current)
        return;

    if (RewriteExportMarkers(path, *current)) {
        const QFileInfo description(path);
        const QFileInfo html(description.absolutePath() + "/" + description.completeBaseName() + ".html");
        // Only an existing page is rewritten.
        if (html.exists() && (html.isDir() || !html.isWritable()))
            ReportMarkerWriteFailure(html.filePath());
        else if (m_sessionManager)
            m_sessionManager->WriteMarkersHtml(html.filePath(), *current);
    } else {
        ReportMarkerWriteFailure(path);
    }

    // The twin swaps the suffix: /x/Case.ntMMono gives /x/Case.ntSingleFile, and any other path
    // gives /x/Case.ntMMono. It is rewritten only if it exists, even when the main rewrite failed,
    // and each failure is reported on its own.
    const QFileInfo file(path);
    const bool multiMono = HasSuffix(path, ".ntMMono") && file.isFile();
    const QString twin =
        file.absolutePath() + "/" + file.completeBaseName() + (multiMono ? ".ntSingleFile" : ".ntMMono");
    if (QFileInfo(twin).isFile() && !RewriteExportMarkers(twin, *current))
        ReportMarkerWriteFailure(twin);
}

void CVTXBancoraMainWnd::HandleOpenDnDFiles()
{
    // A waiting close or open takes this call after it finishes; the pending path is left in place
    // until then.
    if (DeferWhileSessionWaits([this] { HandleOpenDnDFiles(); }))
        return;
    if (m_pendingDroppedFile.isEmpty())
        return;
    // The pending path is cleared before anything opens, so a second timer firing finds nothing
    // and returns.
    const QString path = m_pendingDroppedFile;
    m_pendingDroppedFile.clear();
    int kind = -1;
    if (!Openable(path, &kind))
        return;
    // Any answer other than Yes drops the file, because the pending path was already cleared.
    if (m_sessionOpen && !AvoidDndConfirmDialog() &&
        ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, windowTitle(), Tr(kCloseForNewText),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    switch (kind) {
    case 0:
        OpenSessionFromAudioFile(path);
        break;
    case 1:
        // ShowImportDSSDialog reads and clears this pending path. If the close is still running,
        // the dialog is scheduled after it. If the session is still open after that, this returns
        // with the path left pending.
        m_pendingDroppedFile = path;
        // The import needs no session manager, only the open session gone.
        if (m_sessionOpen)
            if (m_sessionOpen)
            OnCloseSessionAction();
        if (AfterRunningClose([this] { QTimer::singleShot(100, this, &CVTXBancoraMainWnd::ShowImportDSSDialog); }))
            return;
        if (m_sessionOpen)
            return;
        QTimer::singleShot(100, this, &CVTXBancoraMainWnd::ShowImportDSSDialog);
        break;
    case 2: {
        // The session is opened by name within the parent of its folder, as in the open dialog.
        const QFileInfo file(path);
        if (file.isFile())
            OpenSession(file.completeBaseName(), SessionRootOf(file));
        break;
    }
    case 3:
        OpenSessionFromExport(path);
        break;
    default:
        break;
    }
}

void CVTXBancoraMainWnd::HandleMessageFromOtherInstance(const QString& message)
{
    // A file handed over while a close or an open waits is taken after it.
    if (DeferWhileSessionWaits([this, message] { HandleMessageFromOtherInstance(message); }))
        return;
    // For example "externalDnD/tmp/a.wav" gives the path "/tmp/a.wav", because mid skips the 11
    // characters of the tag.
    if (!message.contains(QLatin1String(kExternalDnD)))
        return;
    const QString path = message.mid(int(sizeof(kExternalDnD)) - 1);
    if (!Openable(path))
        return;
    if (m_sessionOpen) {
        if (!AvoidDndConfirmDialog()) {
            // The box stays on top so it is seen even while another application's window is in
            // front.
            QMessageBox box(QMessageBox::Information, windowTitle(), Tr(kCloseForNewText),
                            QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow(),
                            Qt::Dialog | Qt::WindowStaysOnTopHint);
            if (ExecMessageBox(box) != QMessageBox::Yes)
                return;
        }
        OnCloseSessionAction();
        // A close that waits for the exporters takes the file after it.
        if (AfterRunningClose([this, path] {
                m_pendingDroppedFile = path;
                QTimer::singleShot(200, this, &CVTXBancoraMainWnd::HandleOpenDnDFiles);
            }))
            return;
        if (m_sessionOpen)
            return;
    }
    // The file is opened 200 ms later through HandleOpenDnDFiles, which runs its own checks again.
    m_pendingDroppedFile = path;
    QTimer::singleShot(200, this, &CVTXBancoraMainWnd::HandleOpenDnDFiles);
}

void CVTXBancoraMainWnd::dragEnterEvent(QDragEnterEvent* event)
{
    // Only a drag of exactly one local, openable file is accepted; anything else gets the base
    // class handling.
    const QString file = QDir::toNativeSeparators(SingleDraggedFile(event->mimeData()));
    if (Openable(file)) {
        event->acceptProposedAction();
        return;
    }
    QMainWindow::dragEnterEvent(event);
}

void CVTXBancoraMainWnd::dropEvent(QDropEvent* event)
{
    const QString file = SingleDraggedFile(event->mimeData());
    if (!Openable(file)) {
        QMainWindow::dropEvent(event);
        return;
    }
    // The open is deferred so this drop event returns first. If several drops land before the
    // timer fires, only the last path is kept.
    m_pendingDroppedFile = file;
    QTimer::singleShot(200, this, &CVTXBancoraMainWnd::HandleOpenDnDFiles);
    event->acceptProposedAction();
}

}  // namespace Veltrix
