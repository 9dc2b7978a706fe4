// Copies of a session's files: after a hearing the exports are hashed, copied
// into the local and remote archives, put on a disc image and burnt; the
// clerk's manual transfer; and a session saved under a new name.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"
#include "VTXAudioHashing.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraSessionText.h"
#include "VTXBancoraStateCfg.h"
#include "VTXDiscImage.h"
#include "VTXDictionary.h"
#include "VTXFileUtils.h"
#include "VTXCourtCfg.h"
#include "VTXMessageBox.h"
#include "VTXProgramCfg.h"

namespace Veltrix {

namespace {

using sessiontext::FromStd;
using sessiontext::ToStd;
using sessiontext::Tr;

// A tribool counts as set only when it is true, so both false and indeterminate switches read as
// off.
bool On(boost::logic::tribool value) { return bool(value == true); }

// The title of the message boxes shown by the transfers. Warn below uses a translated title of its
// own instead.
const char kProductTitle[] = "Notavi KALX";

// The chooser lives in a function-local static, so it is created on first use and shared by every
// manager in the process; SetFolderChooser writes into it.
FolderChooser& Chooser()
{
    static FolderChooser chooser;
    return chooser;
}

// An installed chooser always wins. Without one, an empty string (meaning no folder) comes back
// when the run is non-interactive or the application is not a QApplication, since no dialog can be
// shown then.
QString ChooseFolder(const QString& caption, const QString& start)
{
    if (Chooser())
        return Chooser()(caption, start);
    if (IsNonInteractive() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QString();
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

// One file into `target`: written beside it under a temporary name (synced
// once, its size checked against the source's), only then renamed over it;
// the folder is synced after the rename.
bool CopyOneFile(const QString& source, const QString& target)
{
    // A missing source or a folder fails here, before anything is written next to the target.
    const QFileInfo from(source);
    if (!from.isFile())
        return false;
    // For a target /a/b/x.w64 the temporary is /a/b/.x.w64.copying, in the same folder, so the
    // final rename never leaves that folder.
    const QString temporary = QFileInfo(target).absolutePath() + "/." + QFileInfo(target).fileName() + ".copying";
    // Removes a leftover from an earlier failed copy so the new data is not mixed with it.
    QFile::remove(temporary);
    const std::string temporaryPath = QFile::encodeName(temporary).toStdString();
    if (!CopyFileData(QFile::encodeName(source).toStdString(), temporaryPath, true))
        return false;
    // The size comparison catches a short copy. On either failure the temporary is removed, so the
    // target keeps what it had, or stays absent.
    if (QFileInfo(temporary).size() != from.size() ||
        !RenameDurably(temporaryPath, QFile::encodeName(target).toStdString())) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// The hash record sits beside its file with the suffix replaced, e.g. Export/s1.mp3 gives
// Export/s1.xml.
QString HashRecordOf(const QString& file) { return ReplaceFileSuffix(file, ".xml"); }

}  // namespace

// Replaces the process-wide chooser. An empty function sends ChooseFolder back to its dialog.
void CVTXBancoraSessionManager::SetFolderChooser(FolderChooser chooser) { Chooser() = std::move(chooser); }

// Returns a copy taken under the lock, because CopyFilesToFolder replaces the list from transport
// worker threads.
QStringList CVTXBancoraSessionManager::FailedCopyTargets() const
{
    std::lock_guard<std::mutex> lock(m_copyFailuresLock);
    return m_copyFailures;
}

// Starts one pool task per file, so all copies run in parallel. Only wait == 1 blocks and records
// the failed targets; any other value returns true at once and leaves the previous failure list as
// it was. A folder that is not a directory gives false before anything starts.
bool CVTXBancoraSessionManager::CopyFilesToFolder(const QStringList& files, const QString& folder, int wait)
{
    if (!QFileInfo(folder).isDir())
        return false;
    std::vector<std::pair<QString, QFuture<bool>>> copies;
    for (const QString& file : files) {
        const QString source = QFileInfo(file).absoluteFilePath();
        // The target keeps the file's own name, so two listed files with the same name go to the
        // same target.
        const QString target = QDir::toNativeSeparators(QDir(folder).absoluteFilePath(QFileInfo(file).fileName()));
        // A file already where it belongs is its own archive copy.
        if (QFileInfo(source).isFile() && QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
            continue;
        // Source and target are captured by value because the task outlives this loop iteration.
        copies.emplace_back(target, QtConcurrent::run([source, target] { return CopyOneFile(source, target); }));
    }
    // When not waiting, the results are never looked at. Dropping the futures with the vector does
    // not cancel QtConcurrent::run tasks.
    if (wait != 1)
        return true;
    bool result = true;
    QStringList failed;
    for (auto& copy : copies) {
        // result() blocks until that copy ends. Every copy is waited for, even after a failure, so
        // the failure list is complete.
        if (!copy.second.result()) {
            result = false;
            failed << copy.first;
        }
    }
    // The list is replaced whole, only after all copies ended, so a later waiting call overwrites
    // it.
    std::lock_guard<std::mutex> lock(m_copyFailuresLock);
    m_copyFailures = failed;
    return result;
}

// Snapshots everything the worker needs on the calling thread, then runs TransportWorker on the
// pool. The int argument is not used.
void CVTXBancoraSessionManager::StartExportTransfer(int)
{
    // Shared so the job lives as long as the pool task, whatever happens to the session.
    auto job = std::make_shared<TransportDescription>();
    job->state = GetBancoraStateCfg(m_host);
    job->sessionName = m_sessionName;
    job->stereoExportFile = m_stereoExportFile;
    job->multiMonoExportFiles = m_multiMonoExportFiles;
    // Without an export folder, the stereo export file's folder is used.
    job->exportFolder = m_exportDir ? m_exportDir->absolutePath()
                                    : QFileInfo(FromStd(m_stereoExportFile)).absolutePath();
    // The descriptions and the hash records' session part read the engine's
    // records, which only this thread may ask for: done now, before the job.
    BuildHashProgramInfo()->getDictionary()->SaveToString(job->hashProgramInfo);
    // Without a state the job still runs, and the worker only reports the final phase.
    if (job->state) {
        const QString stereo = FromStd(m_stereoExportFile);
        // Descriptions are written when a stereo export exists and either its single-file
        // description is missing, or 4T submix is on and the multi-mono description is missing.
        if (!stereo.isEmpty() &&
            (!QFileInfo::exists(ReplaceFileSuffix(stereo, ".ntSingleFile")) ||
             (On(job->state->export4TSubmix) && !QFileInfo::exists(ReplaceFileSuffix(stereo, ".ntMMono")))))
            WriteExportDescriptions();
        // Either copy switch asks for the report beside the copies.
        QString report;
        // The report path is kept only when writing returned 0. Otherwise reportPath stays empty
        // and the worker lists no report.
        if ((On(job->state->stereoSubmixCopyMarkers) || On(job->state->submix4TCopyMarkers)) &&
            WriteSessionReport(report) == 0)
            job->reportPath = report;
    }
    // Finished futures are pruned so the list does not grow with every export. Running ones are
    // kept.
    m_transferJobs.erase(std::remove_if(m_transferJobs.begin(), m_transferJobs.end(),
                                        [](const QFuture<bool>& f) { return f.isFinished(); }),
                         m_transferJobs.end());
    // Captures this because the worker emits the manager's signals from the pool thread.
    m_transferJobs.push_back(QtConcurrent::run([this, job] { return TransportWorker(job); }));
}

// Works in numbered phases: 1 hash, 2 copy, 3 disc image, 4 burn. Each emits a started/finished
// pair, and 5 only finishes, with true, however the earlier phases ended.
bool CVTXBancoraSessionManager::TransportWorker(std::shared_ptr<TransportDescription> job)
{
    if (!job || !job->state) {
        emit ExportPhaseFinished(5, true, QStringList());
        return true;
    }
    const CVTXBancoraStateCfg& s = *job->state;
    const QString name = job->sessionName;
    // The job holds all it works on: the session may be closed meanwhile.
    const QString exportFolder = job->exportFolder.isEmpty() ? QFileInfo(FromStd(job->stereoExportFile)).absolutePath()
                                                             : job->exportFolder;
    // For export folder /w/s1/Export and name s1 this is /w/s1/Export/s1-burniso.iso, the same
    // path TransferExports builds for method 2.
    const QString imagePath = exportFolder + "/" + name + "-burniso.iso";
    // These become HashFiles' wait argument: 1 when a later copy or burn of that group follows,
    // because the hash records are in the copied lists.
    const bool stereoWait = On(s.stereoSubmixToLocal) || On(s.stereoSubmixToRemote) || On(s.stereoSubmixBurnIt);
    const bool monoWait = On(s.export4TSubmix) && (On(s.submix4TToLocal) || On(s.submix4TToRemote));

    emit ExportPhaseStarted(1);
    {
        bool hashed = true;
        if (On(s.stereoSubmixMakeHash) && !job->stereoExportFile.empty())
            hashed = HashFiles({job->stereoExportFile}, stereoWait ? 1 : 0, job->hashProgramInfo) && hashed;
        if (On(s.submix4TMakeHash))
            hashed = HashFiles(job->multiMonoExportFiles, monoWait ? 1 : 0, job->hashProgramInfo) && hashed;
        emit ExportPhaseFinished(1, hashed, QStringList());
    }

    // Listed files that are missing fail their copy: an archive without its
    // recording must not look complete. Descriptions and the report are
    // listed only when they were written.
    QStringList stereoList;
    const QString stereo = FromStd(job->stereoExportFile);
    if (!stereo.isEmpty()) {
        stereoList << stereo;
        if (QFileInfo::exists(ReplaceFileSuffix(stereo, ".ntSingleFile")))
            stereoList << ReplaceFileSuffix(stereo, ".ntSingleFile");
        // The hash record is listed whenever hashing is on, so a record that was not produced
        // fails its copy.
        if (On(s.stereoSubmixMakeHash))
            stereoList << HashRecordOf(stereo);
        if (!job->reportPath.isEmpty() && On(s.stereoSubmixCopyMarkers))
            stereoList << job->reportPath;
    }

    emit ExportPhaseStarted(2);
    const QString room = FromStd(s.roomName);
    QStringList errors;
    bool transferred = true;
    // Creates <expanded root>/<session name>. A failed creation adds the message with the path,
    // marks the phase failed and skips the copy. A failed copy adds the message followed by each
    // failed target.
    auto copyTo = [&](const std::string& root, const QStringList& list, const char* createText, const char* copyText) {
        // Only the configured folder is a template; the session name is a name.
        const QString base = ExpandPathPlaceholders(FromStd(root), room);
        // An empty expansion makes the error show the raw configured root.
        const QString expanded = base.isEmpty() ? QString() : base + "/" + name;
        if (expanded.isEmpty() || !MakeFolderPath(ToStd(expanded))) {
            errors << Tr(createText) + QDir::toNativeSeparators(expanded.isEmpty() ? FromStd(root) : expanded);
            transferred = false;
            return;
        }
        // Waiting (1) is what makes FailedCopyTargets right after it hold this copy's failures.
        if (!CopyFilesToFolder(list, expanded, 1)) {
            errors << Tr(copyText);
            errors << FailedCopyTargets();
            transferred = false;
        }
    };
    // Local and remote are tried independently, so one failing does not stop the other.
    if (!stereo.isEmpty()) {
        if (!s.localFolderPath.empty() && On(s.stereoSubmixToLocal))
            copyTo(s.localFolderPath, stereoList, "Can't create local folder subfolder for stereo export files - ",
                   "Can't copy stereo export files to local folder - ");
        if (!s.remoteFolderPath.empty() && On(s.stereoSubmixToRemote))
            copyTo(s.remoteFolderPath, stereoList, "Can't create remote folder subfolder for stereo export files - ",
                   "Can't copy stereo export files to remote folder - ");
    }
    if (On(s.export4TSubmix) && !job->multiMonoExportFiles.empty()) {
        QStringList monoList;
        for (const auto& file : job->multiMonoExportFiles) {
            monoList << FromStd(file);
            if (On(s.submix4TMakeHash))
                monoList << HashRecordOf(FromStd(file));
        }
        // The multi-mono description is named after the stereo file, so it is only found when a
        // stereo export exists.
        if (!stereo.isEmpty() && QFileInfo::exists(ReplaceFileSuffix(stereo, ".ntMMono")))
            monoList << ReplaceFileSuffix(stereo, ".ntMMono");
        if (!job->reportPath.isEmpty() && On(s.submix4TCopyMarkers))
            monoList << job->reportPath;
        if (!s.localFolderPath.empty() && On(s.submix4TToLocal))
            copyTo(s.localFolderPath, monoList, "Can't create local folder subfolder for mono export files - ",
                   "Can't copy mono export files to local folder - ");
        if (!s.remoteFolderPath.empty() && On(s.submix4TToRemote))
            copyTo(s.remoteFolderPath, monoList, "Can't create remote folder subfolder for mono export files - ",
                   "Can't copy mono export files to remote folder - ");
    }
    emit ExportPhaseFinished(2, transferred, errors);

    // The image is built from the stereo list only, and burning only follows a successfully built
    // image.
    if (!stereoList.isEmpty() && On(s.stereoSubmixCreateISO)) {
        emit ExportPhaseStarted(3);
        QStringList imageErrors;
        const bool built = CreateIsoImage(stereoList, imagePath, name, imageErrors);
        emit ExportPhaseFinished(3, built, imageErrors);
        if (built && On(s.stereoSubmixBurnIt)) {
            emit ExportPhaseStarted(4);
            QStringList burnErrors;
            const bool burnt = BurnIsoImage(imagePath, FromStd(s.stereoSubmixBurnDrive), burnErrors);
            emit ExportPhaseFinished(4, burnt, burnErrors);
        }
    }
    emit ExportPhaseFinished(5, true, QStringList());
    return true;
}

// Method 0 copies to the local folder and 2 builds a disc image; other values return false. Every
// path returns false, and outcomes are told later by message boxes once the pool task ends.
bool CVTXBancoraSessionManager::TransferExports(int method)
{
    if (method != 0 && method != 2)
        return false;
    const auto state = GetBancoraStateCfg(m_host);
    // The file the stereo exporter actually wrote, whatever format the
    // preferences name now.
    const QString stereo = FromStd(m_stereoExportFile);
    // The stereo file must exist now; otherwise the clerk gets an information box.
    if (!state || stereo.isEmpty() || !QFileInfo(stereo).isFile()) {
        ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, kProductTitle,
                     Tr("There is nothing to transfer."), QMessageBox::Ok);
        return false;
    }
    QStringList list{stereo};
    // The report and hash record are added only when they exist, unlike the automatic job, where a
    // missing listed file fails its copy.
    const QString report = GetSessionReportPath();
    if (!report.isEmpty() && QFileInfo::exists(report) && On(state->stereoSubmixCopyMarkers))
        list << report;
    if (On(state->stereoSubmixMakeHash) && QFileInfo::exists(HashRecordOf(stereo)))
        list << HashRecordOf(stereo);

    if (method == 2) {
        // Where the automatic job puts it, and the clerk is told where that is.
        const QString image = (m_exportDir ? m_exportDir->absolutePath() : QFileInfo(stereo).absolutePath()) + "/" +
                              m_sessionName + "-burniso.iso";
        const QString title = m_sessionName;
        // Parented to the manager. The finished slot has this as context, so it runs on the
        // manager's thread, reads the result, then frees the watcher with deleteLater.
        auto* watcher = new QFutureWatcher<QStringList>(this);
        connect(watcher, &QFutureWatcher<QStringList>::finished, this, [watcher, image] {
            const QStringList errors = watcher->result();
            watcher->deleteLater();
            if (errors.isEmpty())
                ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, kProductTitle,
                             Tr("The disc image is ready: ") + QDir::toNativeSeparators(image), QMessageBox::Ok);
            else
                ShowModalBox(QApplication::activeWindow(), QMessageBox::Warning, kProductTitle,
                             (QStringList{Tr("Cannot create the disc image: ") + QDir::toNativeSeparators(image)} +
                              errors).join("\n"),
                             QMessageBox::Ok);
        });
        watcher->setFuture(QtConcurrent::run([list, image, title] {
            QStringList errors;
            // A failure without error text gets a generic entry, so the slot shows the warning,
            // not the success box.
            if (!CreateIsoImage(list, image, title, errors) && errors.isEmpty())
                errors << Tr("Creating ISO File");
            return errors;
        }));
        return false;
    }
    // The configured local folder is used first. When it is empty the clerk is asked, and
    // cancelling ends the transfer.
    QString target = FromStd(state->localFolderPath);
    if (target.isEmpty()) {
        target = ChooseFolder(Tr("Target directory not set. Please choose it:"), QDir::homePath());
        if (target.isEmpty())
            return false;
    }
    if (!QFileInfo(target).isDir()) {
        ShowModalBox(QApplication::activeWindow(), QMessageBox::Information, kProductTitle,
                     Tr("Target folder is not accessible. Operation aborted."), QMessageBox::Ok);
        return false;
    }
    // The copies go to <target>/<session name>, e.g. D:/arch/s1 for target D:/arch and session s1.
    const QString destination = QDir::toNativeSeparators(target + "/" + m_sessionName);
    if (!MakeFolderPath(ToStd(destination))) {
        ShowModalBox(QApplication::activeWindow(), QMessageBox::Warning, kProductTitle,
                     Tr("Can't create local folder subfolder for stereo export files - ") + destination,
                     QMessageBox::Ok);
        return false;
    }
    // Copied on the pool; every failed copy is told, as the automatic job does.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [watcher] {
        const QStringList failed = watcher->result();
        watcher->deleteLater();
        if (!failed.isEmpty())
            ShowModalBox(QApplication::activeWindow(), QMessageBox::Warning, kProductTitle,
                         (QStringList{Tr("Can't copy stereo export files to local folder - ")} + failed).join("\n"),
                         QMessageBox::Ok);
    });
    // Copies one file after another in a single task, unlike CopyFilesToFolder. A file already at
    // its destination is skipped, and each failed target is collected for the box.
    watcher->setFuture(QtConcurrent::run([list, destination] {
        QStringList failed;
        for (const QString& file : list) {
            const QString source = QFileInfo(file).absoluteFilePath();
            const QString copy = QDir::toNativeSeparators(QDir(destination).absoluteFilePath(QFileInfo(file).fileName()));
            if (QFileInfo(source).canonicalFilePath() == QFileInfo(copy).canonicalFilePath())
                continue;
            if (!CopyOneFile(source, copy))
                failed << copy;
        }
        return failed;
    }));
    return false;
}

// ----------------------------------------------------------------- save as

namespace {

// Both title and text go through the manager's translation context.
void Warn(const char* title, const char* text)
{
    ShowModalBox(QApplication::activeWindow(), QMessageBox::Warning, Tr(title), Tr(text), QMessageBox::Ok);
}

// The hash record at `from` for the file `fileName`, saved at `to`; false
// when it does not load or cannot be written.
bool RewriteHashRecord(const QString& from, const QString& to, const std::string& fileName,
                       const CVTXSessionPropertiesCfg* court)
{
    CVTXAudioHashedFileInfo record;
    record.setDefaults();
    if (record.getDictionary()->LoadFromFile(ToStd(from)) != 0)
        return false;
    // The record gets the new file name. With properties given, its session fields are replaced by
    // theirs.
    record.fileName = fileName;
    if (court) {
        CVTXAudioHashedFileProgramInfo& info = record.SessionInfo();
        info.senateNumber = court->cisloSenatu;
        info.caseRegister = court->rejstrik;
        info.caseYear = court->rok;
        info.caseNumber = court->bezneCisVeci;
        info.courtRoom = court->jednaciSin;
    }
    // Only a save returning 0 counts as success.
    return record.getDictionary()->SaveToFile(ToStd(to)) == 0;
}

}  // namespace

// Refusals and failures return 1. When the exporters are still busy it returns kCommandPending and
// done receives the copy's result later; otherwise the copy's result comes back directly. In each
// case done gets the same value.
int CVTXBancoraSessionManager::SaveSessionAs(const CVTXSessionPropertiesCfg& properties,
                                             std::function<void(int)> done)
{
    // Captures done by reference; it is only called before this method returns.
    auto told = [&done](int result) {
        if (done)
            done(result);
        return result;
    };
    if (IsWaiting())
        return told(1);
    const QString work = FromStd(GetWorkingDirectory(m_host));
    if (work.isEmpty())
        return told(1);
    const QString oldName = m_sessionName;
    const QString newName = FromStd(properties.sessionName);
    // Existing subfolder names are compared case-sensitively.
    if (QDir(work).entryList(QDir::Dirs | QDir::NoDotAndDotDot).contains(newName, Qt::CaseSensitive)) {
        Warn("Solution with this name already exists.",
             "Solution with this name already exists. Please retry with different name.");
        return told(1);
    }
    const QString newFolder = work + "/" + newName;
    // The name becomes one folder of the working folder, never a path.
    const bool oneName = !newName.isEmpty() && !newName.contains('/') && newName != "." && newName != "..";
    // Each mkdir runs, even after an earlier one failed, as long as the name is valid. A folder
    // left by an earlier attempt makes mkdir fail.
    bool made = oneName && QDir(work).mkdir(newName);
    made = oneName && QDir(newFolder).mkdir("Audio") && made;
    made = oneName && QDir(newFolder).mkdir("Export") && made;
    if (!made) {
        Warn("Can not make the directory.", "Can not create the target directory.");
        return told(1);
    }

    // A copy of the current program under the new name. It gets a properties object of its own
    // before the given properties are assigned.
    boost::shared_ptr<CVTXProgramCfg> program(new CVTXProgramCfg());
    program->setDefaults();
    if (const auto current = GetCurrentProgramCfg(m_host))
        program->copyFrom(current.get());
    program->programName = properties.sessionName;
    program->properties.reset(new CVTXSessionPropertiesCfg());
    program->Properties() = properties;

    // The session's own folder, wherever it was opened from.
    const QString oldFolder = m_sessionDir ? m_sessionDir->absolutePath() : work + "/" + oldName;
    // Saving first puts the current state on disk, and closing releases the session before its
    // files are copied.
    SaveSession();
    CloseSession();
    // The exports are copied only once the exporters have finished them.
    if (IsWaiting()) {
        // Everything is captured by value because the continuation runs after this method has
        // returned.
        ContinueAfterWait([this, properties, work, oldName, oldFolder, program, done] {
            const int result = CopySessionAs(properties, work, oldName, oldFolder, program);
            if (done)
                done(result);
        });
        return kCommandPending;
    }
    return told(CopySessionAs(properties, work, oldName, oldFolder, program));
}

// Copies the page, the recording, .dat files and mp3 exports with their records, rewrites the
// descriptions and saves the program. Only the page and recording copies and the program save
// decide the result: 1 with a warning, else 0.
int CVTXBancoraSessionManager::CopySessionAs(const CVTXSessionPropertiesCfg& properties, const QString& work,
                                             const QString& oldName, const QString& oldFolder,
                                             const boost::shared_ptr<CVTXProgramCfg>& program)
{
    const QString newName = FromStd(properties.sessionName);
    const QString newFolder = work + "/" + newName;

    bool copied = true;
    // A missing source is skipped and is not a failure.
    auto copyChecked = [&copied](const QString& from, const QString& to) {
        if (QFileInfo::exists(from) && !CopyOneFile(from, to))
            copied = false;
    };
    copyChecked(oldFolder + "/" + oldName + ".html", newFolder + "/" + newName + ".html");
    const QString newRecording = newFolder + "/Audio/" + newName + ".w64";
    copyChecked(oldFolder + "/Audio/" + oldName + ".w64", newRecording);
    // The source's record may still be in the making (its hasher was only
    // started by the close): the copy gets a record of its own, hashed from
    // the copy itself. The lock of the records keeps a later close's hashing
    // of the new session from writing at the same time.
    const auto state = GetBancoraStateCfg(m_host);
    // The copy is hashed when the old recording had a record, or when the state asks to keep a
    // hash for the main file.
    if (QFileInfo(newRecording).isFile() &&
        (QFileInfo::exists(oldFolder + "/Audio/" + oldName + ".xml") || (state && bool(state->keepHashForMainFile)))) {
        std::string info;
        HashProgramInfoOf(&properties)->getDictionary()->SaveToString(info);
        const QString newRecord = newFolder + "/Audio/" + newName + ".xml";
        // m_saveAsHash holds this run; a later save-as replaces it.
        m_saveAsHash = QtConcurrent::run([newRecording, newRecord, info] {
            return HashAudioFile(newRecording, newRecord, info);
        });
    }
    for (const QFileInfo& file : QDir(oldFolder + "/Audio").entryInfoList(QDir::Files))
        if (file.suffix() == "dat")
            CopyOneFile(file.absoluteFilePath(), newFolder + "/Audio/" + file.fileName());
    // The suffix is compared case-insensitively. With old name s1 and new name s2, Export/s1.mp3
    // becomes Export/s2.mp3 and its s1.xml is rewritten as s2.xml with file name s2.mp3. Other mp3
    // files keep their names, and their records are copied unchanged.
    for (const QFileInfo& file : QDir(oldFolder + "/Export").entryInfoList(QDir::Files)) {
        if (file.suffix().compare("mp3", Qt::CaseInsensitive) != 0)
            continue;
        // completeBaseName keeps inner dots, so s1.part.mp3 gives s1.part and is not renamed.
        const bool renamed = file.completeBaseName() == oldName;
        const QString name = renamed ? newName + "." + file.suffix() : file.fileName();
        CopyOneFile(file.absoluteFilePath(), newFolder + "/Export/" + name);
        const QString record = ReplaceFileSuffix(file.absoluteFilePath(), ".xml");
        if (!QFileInfo(record).isFile())
            continue;
        const QString newRecord = ReplaceFileSuffix(newFolder + "/Export/" + name, ".xml");
        if (renamed)
            RewriteHashRecord(record, newRecord, ToStd(name), &properties);
        else
            CopyOneFile(record, newRecord);
    }
    const QString oldSingle = oldFolder + "/Export/" + oldName + ".ntSingleFile";
    const QString oldMultiMono = oldFolder + "/Export/" + oldName + ".ntMMono";
    CVTXExportedSessionDesc single;
    single.setDefaults();
    // The single-file description needs at least one listed file. Its list becomes one name: the
    // new name plus the first file's suffix, e.g. s1.wav becomes s2.wav.
    if (QFileInfo(oldSingle).isFile() && single.getDictionary()->LoadFromFile(ToStd(oldSingle)) == 0 &&
        !single.files.empty()) {
        single.SessionProperties() = properties;
        single.files = {ToStd(newName + "." + QFileInfo(FromStd(single.files.front())).suffix())};
        single.getDictionary()->SaveToFile(ToStd(newFolder + "/Export/" + newName + ".ntSingleFile"));
    }
    CVTXExportedSessionDesc multiMono;
    multiMono.setDefaults();
    // The multi-mono description only gets the new properties; its file list is saved as loaded.
    if (QFileInfo(oldMultiMono).isFile() && multiMono.getDictionary()->LoadFromFile(ToStd(oldMultiMono)) == 0) {
        multiMono.SessionProperties() = properties;
        multiMono.getDictionary()->SaveToFile(ToStd(newFolder + "/Export/" + newName + ".ntMMono"));
    }
    const bool saved = program->getDictionary()->SaveToFile(ToStd(newFolder + "/" + newName + ".ntJednani")) == 0;
    if (!saved || !copied) {
        Warn("Something is wrong!", "Some of the files cannot be copied.");
        return 1;
    }
    return 0;
}

}  // namespace Veltrix
