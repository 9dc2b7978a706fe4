/*
 * Queues court log entries from any thread and writes each as its own XML file in the log folder,
 * once a second on the owning thread. insertLog appends under m_mutex. onTimer swaps the queue out
 * under the lock, writes without it and puts failures back ahead of newer requests. Old-log
 * deletion runs DeleteOldLogs on the thread pool and reports back through insertLog, so the
 * destructor waits for it before its last flush.
 */
#include "VTXLogMachine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "VTXDiagnostics.h"
#include "VTXDictionary.h"
#include "VTXEnvironment.h"
#include "VTXMessageBox.h"
#include "VTXTimeText.h"

namespace Veltrix {

namespace {

constexpr int kWriteIntervalMs = 1000;
constexpr int kReservedEntries = 100;
// The 19 characters of kStampFormat's text; a file counts as a log only if its name starts with
// them in that format.
constexpr int kStampLength = 19;
const QString kStampFormat = QStringLiteral("yyyy-MM-dd-hh-mm-ss");
// Room for " (NNN).xml" within the 255 bytes of a file name.
constexpr std::size_t kMaxNameBytes = 200;

// Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut never splits a letter: with
// maxBytes 200 and a two-byte letter at bytes 199-200, end becomes 199.
std::string CutAtCharacter(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// Claims a file name that no entry has yet: the name, then "name (1)", ...
std::string ClaimFreePath(const std::string& folder, const std::string& name)
{
    for (int n = 0; n < 10000; ++n) {
        const std::string path =
            folder + "/" + name + (n == 0 ? std::string() : " (" + std::to_string(n) + ")") + ".xml";
        // O_EXCL checks and creates in one step, so two writers never get the same name; any error
        // but EEXIST, or 10000 taken names, gives an empty path.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

}  // namespace

CVTXLogMachine::CVTXLogMachine(const std::string& folderTemplate, int logLevel) : QObject(nullptr)
{
    m_pending.reserve(kReservedEntries);
    m_batch.reserve(kReservedEntries);
    SetLogFolderAndLevel(folderTemplate, logLevel);
    connect(&m_writeTimer, &QTimer::timeout, this, &CVTXLogMachine::onTimer);
    connect(&m_deletionWatcher, &QFutureWatcher<void>::finished, this, &CVTXLogMachine::WatcherFinished);
    m_writeTimer.setInterval(kWriteIntervalMs);
    m_writeTimer.start();
}

CVTXLogMachine::~CVTXLogMachine()
{
    // The worker reads this object's members, so it must end before they go.
    if (m_deletionWatcher.isRunning()) {
        CVTXWaitNotice notice(
            nullptr,
            QCoreApplication::translate("CVTXLogMachine", "Notavi KALX - Wait till the app closes"),
            QCoreApplication::translate("CVTXLogMachine", "Please wait till the app finishes deleting old logs"));
        m_deletionWatcher.waitForFinished();
    }
    m_writeTimer.stop();
    // Last flush with the timer stopped; it also writes a report that a finished deletion queued.
    onTimer();
}

void CVTXLogMachine::SetLogFolderAndLevel(const std::string& folderTemplate, int logLevel)
{
    // Copies under the lock, then releases it so expansion and mkpath do not hold up insertLog on
    // other threads.
    std::string room;
    std::string current;
    {
        QMutexLocker lock(&m_mutex);
        room = m_roomName;
        current = m_logFolder;
    }
    // The names are one path component each: a room or user name cannot move the log.
    const PlaceholderList placeholders{{"%un%", SanitizePathComponent(GetEnvironmentVariableUtf8("username"))},
                                       {"%js%", SanitizePathComponent(room)}};
    std::string folder = ReplacePlaceholders(placeholders, folderTemplate);
    try {
        folder = ExpandEnvironmentVariables(folder);
    } catch (const std::exception&) {
        // Not UTF-8: the names stay unexpanded.
    }
    if (!folder.empty() && folder != current)
        QDir().mkpath(QString::fromStdString(folder));
    QMutexLocker lock(&m_mutex);
    m_logFolder = folder;
    m_logLevel = logLevel;
}

void CVTXLogMachine::SetRoomName(const std::string& roomName)
{
    QMutexLocker lock(&m_mutex);
    m_roomName = roomName;
}

std::string CVTXLogMachine::GetLogFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_logFolder;
}

void CVTXLogMachine::insertLog(sLogDescription& request)
{
    QMutexLocker lock(&m_mutex);
    // kind -1 marks an internal entry (the deletion report): it is kept even at level 0 and
    // stamped with level -1.
    const bool internal = request.kind == -1;
    if (m_logLevel == 0 && !internal)
        return;
    auto entry = std::make_shared<CVTXLogDescription>(internal ? -1 : m_logLevel);
    entry->logName = request.logName;
    entry->logTime = request.logTime;
    entry->roomName = request.roomName.empty() ? m_roomName : request.roomName;
    entry->level1Text = request.level1Text;
    entry->level2Text = request.level2Text;
    entry->appVersion = kCourtLogAppVersion;
    m_pending.append(std::move(entry));
}

void CVTXLogMachine::onTimer()
{
    std::string folder;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending.isEmpty())
            return;
        // Swapping hands over the queue at once, so other threads wait only for the swap, never
        // for the disk; m_batch is used only here.
        m_batch.clear();
        m_batch.swap(m_pending);
        m_pending.reserve(kReservedEntries);
        folder = m_logFolder;
    }
    // Without a folder nothing is written yet: the entries wait for one.
    const bool folderReady = !folder.empty() && QDir().mkpath(QString::fromStdString(folder));
    QList<EntryPtr> failed;
    // Most recent request first.
    while (!m_batch.isEmpty()) {
        EntryPtr entry = m_batch.takeLast();
        // prepend undoes the reverse walk, so failed keeps the order of arrival.
        if (!folderReady || !WriteEntry(*entry, folder))
            failed.prepend(std::move(entry));
    }
    // One fully written batch rearms the one-time diagnostic.
    if (failed.isEmpty()) {
        m_failureReported = false;
        return;
    }
    if (!m_failureReported && !folder.empty()) {
        m_failureReported = true;
        appendDiagnosticLine("Court log - cannot write to \"" + folder + "\"; " + std::to_string(failed.size()) +
                             " entries kept for a later try");
    }
    // Failures go back ahead of entries queued meanwhile: A and B failed with C queued gives A, B,
    // C.
    QMutexLocker lock(&m_mutex);
    failed.append(m_pending);
    m_pending.swap(failed);
}

bool CVTXLogMachine::WriteEntry(const CVTXLogDescription& entry, const std::string& folder)
{
    std::string name;
    if (entry.logTime.empty() && entry.logName.empty())
        name = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
    else
        name = entry.logTime + " - " + entry.logName;
    // The name may come from outside (translations, unit and service texts):
    // only a safe file name, and never one that leaves the folder.
    name = CutAtCharacter(SanitizePathComponent(name), kMaxNameBytes);
    const std::string path = ClaimFreePath(folder, name);
    if (path.empty())
        return false;
    // Removes the file ClaimFreePath made, so no empty entry stays and a retry can claim the name
    // again.
    if (entry.getDictionary()->SaveToFile(path) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

void CVTXLogMachine::StartOldLogsDeletion(int months, bool enabled)
{
    m_deletionAgeMonths = months;
    // One deletion at a time; the age is stored first, atomically, since the worker reads it
    // without the lock.
    if (months == 0 || !enabled || m_deletionWatcher.isRunning())
        return;
    m_deletionWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this] { DeleteOldLogs(); }));
}

void CVTXLogMachine::DeleteOldLogs()
{
    std::string folder;
    std::string room;
    {
        QMutexLocker lock(&m_mutex);
        folder = m_logFolder;
        room = m_roomName;
    }
    const QDir dir(QString::fromStdString(folder));
    if (folder.empty() || !dir.exists())
        return;
    // With months 6, a file last modified more than six months before today is old; one modified
    // on the cut-off day is kept.
    const QDate cutOff = QDate::currentDate().addMonths(-m_deletionAgeMonths);
    int candidates = 0;
    int removed = 0;
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // Only names starting with a valid stamp are candidates; other XML files in the folder
        // stay.
        if (file.lastModified().date() >= cutOff || name.size() < kStampLength ||
            !QDateTime::fromString(name.left(kStampLength), kStampFormat).isValid())
            continue;
        ++candidates;
        if (QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    if (candidates == 0)
        return;
    sLogDescription request("Logs Auto Deleted", room, std::string(),
                            std::to_string(removed) + " from " + std::to_string(candidates));
    // Internal, so it is written even at level 0; insertLog takes the lock itself, so the pool
    // thread may call it.
    request.kind = -1;
    insertLog(request);
}

void CVTXLogMachine::WatcherFinished() {}

}  // namespace Veltrix
