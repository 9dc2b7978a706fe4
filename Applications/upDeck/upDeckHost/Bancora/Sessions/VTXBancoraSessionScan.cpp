// Listing the sessions and the exported sessions of a folder, with the cache
// files that spare parsing every session's main file again.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <thread>

#include "HashAndLogConfigs/VTXLogDescription.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraSessionText.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXPlistFile.h"
#include "VTXFileUtils.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"

namespace Veltrix {

namespace {

using sessiontext::FromStd;
using sessiontext::ToStd;

// One lock per cache file: scans and the pruning job read, change and
// replace a cache file under it.
std::mutex& CacheFileLock(const std::string& path)
{
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> lock(guard);
    auto& slot = locks[path];
    if (!slot)
        slot.reset(new std::mutex());
    return *slot;
}

bool WriteWhole(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text.data(), text.size());
    return ::close(fd) == 0 && written;
}

// Written whole to "<path>TMP", then renamed over the cache file, so that a
// reader never meets half a file. Not synced: a cache lost or damaged by a
// power cut fails to load and is built again by the next scan.
void SaveCacheFile(CVTXCachedSessionsDBCfg& cache, const std::string& path)
{
    if (path.empty())
        return;
    const std::string temporary = path + "TMP";
    std::string text;
    if (cache.getDictionary()->SaveToFileText(text) != 0 || !WriteWhole(temporary, text) ||
        std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
}

// A missing file is the usual first start, not an error worth a report.
bool LoadCacheFile(CVTXCachedSessionsDBCfg& cache, const std::string& path)
{
    if (path.empty() || !QFileInfo(FromStd(path)).isFile())
        return false;
    if (cache.getDictionary()->LoadFromFile(path) == 0)
        return true;
    cache.sessions.clear();
    return false;
}

// Digits at the places a pattern ("dddd-dd-dd") names, the rest as written.
bool MatchesDigitPattern(const std::string& text, const char* pattern)
{
    std::size_t i = 0;
    for (; pattern[i]; ++i)
        if (i >= text.size() || (pattern[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i]))
            return false;
    return i == text.size();
}

int DigitsAt(const std::string& text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

QDateTime CreatedOf(const CVTXSessionPropertiesCfg& properties)
{
    // The written forms are read directly: Qt's text parsers read the time zone anew each time.
    const QDate date = MatchesDigitPattern(properties.date, "dddd-dd-dd")
                           ? QDate(DigitsAt(properties.date, 0, 4), DigitsAt(properties.date, 5, 2),
                                   DigitsAt(properties.date, 8, 2))
                           : QDate::fromString(FromStd(properties.date), Qt::ISODate);
    if (!date.isValid())
        return QDateTime();
    const QTime time = MatchesDigitPattern(properties.time, "dd-dd")
                           ? QTime(DigitsAt(properties.time, 0, 2), DigitsAt(properties.time, 3, 2))
                           : QTime::fromString(FromStd(properties.time), "hh-mm");
    return QDateTime(date, time, Qt::LocalTime);
}

std::string IsoText(const QDateTime& when)
{
    return when.isValid() ? ToStd(when.toString("yyyy-MM-ddTHH:mm:ss")) : std::string();
}

// The listed folder, held open: paths below it are looked up from it, which
// spares the kernel walking the whole path for each of a session's files.
class CListedFolder {
public:
    explicit CListedFolder(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_prefix(folder + "/")
    {
    }
    ~CListedFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CListedFolder(const CListedFolder&) = delete;
    CListedFolder& operator=(const CListedFolder&) = delete;

    // The folder for *at(2) calls and the path's name from there.
    int Fd(const QString& path) const { return IsBelow(path) ? m_fd : AT_FDCWD; }
    QByteArray Name(const QString& path) const
    {
        return QFile::encodeName(IsBelow(path) ? path.mid(m_prefix.size()) : path);
    }

    // stat(2) of the path (links followed) when it is of `type` (0: any), with
    // its time in whole seconds: a Qt date would read the zone file again.
    bool Holds(const QString& path, mode_t type, std::time_t* modified = nullptr) const
    {
        return StatAt(Fd(path), Name(path), type, modified);
    }

    // The session test of a listed folder (its name), with the main file's time.
    bool HoldsSession(const QString& name, std::time_t& mainModified) const
    {
        const int fd = m_fd >= 0 ? m_fd : AT_FDCWD;
        const QByteArray folder = QFile::encodeName(m_fd >= 0 ? name : m_prefix + name);
        const QByteArray main = QFile::encodeName(name) + ".ntJednani";
        return StatAt(fd, folder + "/Audio", S_IFDIR) && StatAt(fd, folder + "/Export", S_IFDIR) &&
               StatAt(fd, folder + "/" + main, S_IFREG, &mainModified);
    }

private:
    bool IsBelow(const QString& path) const { return m_fd >= 0 && path.startsWith(m_prefix); }
    static bool StatAt(int fd, const QByteArray& name, mode_t type, std::time_t* modified = nullptr)
    {
        struct stat st;
        if (::fstatat(fd, name.constData(), &st, 0) != 0 || (type != 0 && (st.st_mode & S_IFMT) != type))
            return false;
        if (modified)
            *modified = st.st_mtime;
        return true;
    }

    const int m_fd;
    const QString m_prefix;
};

// The record's time is the file's when it reads as the same local time; the
// slower comparison with its tolerance is left for the others.
bool CachedTimeMatches(const CVTXCachedSessionCfg& record, std::time_t modified)
{
    return record.lastModTime == FormatIsoLocalDateTime(modified) || IsCachedSessionCurrent(record, modified);
}

// "yyyy-MM-ddTHH:mm:ss" as written by IsoText, read as local time; any other
// text is read as before.
QDateTime FromIsoText(const std::string& text)
{
    static const char kPattern[] = "dddd-dd-ddTdd:dd:dd";
    bool plain = text.size() == sizeof kPattern - 1;
    for (std::size_t i = 0; plain && i < text.size(); ++i)
        plain = kPattern[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kPattern[i];
    auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    if (plain) {
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, Qt::LocalTime);
    }
    return QDateTime::fromString(FromStd(text), "yyyy-MM-ddTHH:mm:ss");
}

void FillFromProperties(ScannedSessionInfo& entry, const CVTXSessionPropertiesCfg& properties)
{
    entry.Author = properties.author;
    entry.Created = CreatedOf(properties);
    entry.Length = properties.delkaJednani;
}

void StoreCacheRecord(CVTXCachedSessionsDBCfg& cache, const std::string& key, const ScannedSessionInfo& entry,
                      std::time_t modified, bool hasStereoExport)
{
    boost::shared_ptr<CVTXCachedSessionCfg> record(new CVTXCachedSessionCfg());
    record->setDefaults();
    record->name = entry.Name;
    record->author = entry.Author;
    record->createdDateTime = IsoText(entry.Created);
    record->length = entry.Length;
    record->lastModTime = FormatIsoLocalDateTime(modified);
    record->hasStereoExport = hasStereoExport;
    cache.sessions[key] = record;
}

// `look` for every item, on this thread and, for a longer list, on a few
// helpers beside it; returns when all are done.
template <class Item, class Look>
void LookAtAll(std::vector<Item>& items, const Look& look)
{
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < items.size();)
            look(items[i]);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers = items.size() < 16 ? 0 : std::min(3u, cores - 1);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers, the same result
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace

int ClassifySessionFileProblem(const QString& path)
{
    switch (CheckPlistFile(ToStd(path))) {
    case kPlistFileNotRegular:
        return kSessionFileNotRegular;
    case kPlistFileTooLarge:
        return kSessionFileTooLarge;
    case kPlistFileMissing:
        return kSessionFileUnreadable;
    default:
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kSessionFileUnreadable;
    const QByteArray text = file.readAll();
    if (text.trimmed().isEmpty())
        return kSessionFileEmpty;
    if (!text.trimmed().startsWith("<?xml") && !text.contains("<plist"))
        return kSessionFileNotASession;
    if (!text.contains("</plist>"))
        return kSessionFileCutShort;
    return kSessionFileRejectedValues;
}

bool CheckExportedSessionFolder(const QString& folder, const QString& name, bool& hasSingleFile)
{
    hasSingleFile = false;
    if (!QFileInfo(folder).isDir())
        return false;
    hasSingleFile = QFileInfo::exists(folder + "/" + name + ".ntSingleFile");
    return QFileInfo::exists(folder + "/" + name + ".ntMMono");
}

std::string CVTXBancoraSessionManager::GetCacheDbFilePath() const
{
    // The engine's records are asked for on the GUI thread only; the scans and
    // the pruning on pool threads use what it found last.
    std::string work;
    if (m_cacheInWorkingFolder) {
        std::lock_guard<std::mutex> lock(m_scanWorkFolderLock);
        if (QThread::currentThread() == thread())
            m_scanWorkFolder = GetWorkingDirectory(m_host);
        work = m_scanWorkFolder;
    }
    if (!work.empty()) {
        const std::string folder = work + "/" + kSessionCacheFolderName;
        MakeFolderPath(folder);
        return folder + "/" + kSessionCacheFileName;
    }
    const std::string user = GetUserDataFolder(true);
    return user.empty() ? std::string() : user + "/" + kSessionCacheFileName;
}

std::string CVTXBancoraSessionManager::GetExportedCacheDbFilePath() const
{
    const std::string user = GetUserDataFolder(true);
    return user.empty() ? std::string() : user + "/" + kExportedSessionCacheFileName;
}

bool CVTXBancoraSessionManager::ScanCancelled() { return m_scanCancelled; }

std::vector<ScannedSessionInfo> CVTXBancoraSessionManager::ScanFolder(const QString& folder, int flags, int days,
                                                                     bool exported)
{
    std::vector<ScannedSessionInfo> result;
    if (ScanCancelled())
        return result;
    const QDir root(folder);
    if (folder.isEmpty() || !root.exists() || root.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                           QDir::System))
        return result;

    const std::string cachePath = exported ? GetExportedCacheDbFilePath() : GetCacheDbFilePath();
    std::lock_guard<std::mutex> cacheLock(CacheFileLock(cachePath));
    CVTXCachedSessionsDBCfg cache;
    const bool cacheRead = LoadCacheFile(cache, cachePath);
    // A missing or damaged cache file is written anew; a read one only when a
    // record changed.
    bool cacheChanged = !cacheRead;
    const bool cacheOnly =
        (flags & ScanSubfolders) && (flags & ScanCacheOnly) && !(flags & ScanIgnoreCacheOnly) && cacheRead;
    const QDate cutOff = QDate::currentDate().addDays(-days);
    auto recentDate = [&](const QDate& date) { return days == -1 || !(date < cutOff); };
    const QString suffix = exported ? ".ntMMono" : ".ntJednani";

    // Candidate path to "recent", with the main file's time where the listing
    // already looked at the file.
    struct sCandidate {
        bool recent = true;
        bool dated = false;
        std::time_t modified = 0;
        bool sessionUnchecked = false;  // a listed folder not yet tested
    };
    std::map<QString, sCandidate> candidates;
    const QString rootPath = root.absolutePath();
    const CListedFolder listed(rootPath);
    if ((flags & ScanSubfolders) && cacheOnly) {
        // A prefix with the separator: "Sessions" must not take "Sessions2".
        const std::string prefix = ToStd(QDir::toNativeSeparators(rootPath) + "/");
        for (const auto& c : cache.sessions) {
            if (c.first.compare(0, prefix.size(), prefix) != 0)
                continue;
            const auto record = boost::dynamic_pointer_cast<CVTXCachedSessionCfg>(c.second);
            std::time_t modified;
            const bool dated = record && ParseIsoDateTime(record->lastModTime, modified);
            candidates.emplace(FromStd(c.first),
                               sCandidate{days == -1 || (dated && recentDate(QDateTime::fromSecsSinceEpoch(modified).date()))});
        }
    } else if (flags & ScanSubfolders) {
        // Symbolic links are neither listed nor followed.
        QDirIterator walk(rootPath, QStringList{"*" + suffix},
                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            if (ScanCancelled())
                return result;
            const QString path = walk.next();
            const QFileInfo info = walk.fileInfo();
            const bool recent = recentDate(info.lastModified().date());
            if (exported || IsValidSessionFolder(info.absolutePath(), info.completeBaseName()))
                candidates.emplace(path, sCandidate{recent});
        }
    } else {
        QDir::SortFlags sort = days == -1 ? QDir::NoSort : QDir::Time;
        const QFileInfoList folders = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, sort);
        for (const QFileInfo& sub : folders) {
            if (ScanCancelled())
                return result;
            if (days != -1 && !recentDate(sub.lastModified().date()))
                break;
            // The whole folder name: a session name may hold a dot.
            const QString name = sub.fileName();
            const QString path = rootPath + "/" + name;
            bool singleFile = false;
            if (exported) {
                if (CheckExportedSessionFolder(path, name, singleFile))
                    candidates.emplace(path + "/" + name + suffix, sCandidate{});
                continue;
            }
            // The listing found a folder; whether it is a session is tested
            // below, with the rest of the work on each one.
            sCandidate found;
            found.sessionUnchecked = true;
            candidates.emplace(path + "/" + name + suffix, found);
        }
    }

    // Each session is looked at on its own (on helper threads beside this one:
    // reading and parsing the main files is most of a first scan); the cache
    // is only read meanwhile and changed afterwards, in the list's order.
    struct sLooked {
        const QString* path;
        sCandidate candidate;
        ScannedSessionInfo entry;
        bool store = false;
        bool hasStereo = false;
        bool session = true;
        bool done = false;
    };
    std::vector<sLooked> looked;
    looked.reserve(candidates.size());
    for (const auto& candidate : candidates)
        if (candidate.second.recent || exported)
            looked.push_back(sLooked{&candidate.first, candidate.second, {}});

    // A cancel stops the pool's work at once; the list below asks as before.
    auto look = [&](sLooked& item) {
        if (m_scanCancelled)
            return;
        const QString& path = *item.path;
        const QFileInfo info(path);
        std::time_t& modified = item.candidate.modified;
        // Its two subfolders and its main file make a listed folder a session;
        // the main file's time is kept for the cache.
        if (item.candidate.sessionUnchecked) {
            if (!listed.HoldsSession(info.completeBaseName(), modified)) {
                item.session = false;
                item.done = true;
                return;
            }
            item.candidate.dated = true;
        }
        const std::string key = ToStd(QDir::toNativeSeparators(path));
        ScannedSessionInfo& entry = item.entry;
        bool read = false;
        const bool dated = item.candidate.dated || listed.Holds(path, 0, &modified);

        const auto found = cache.sessions.find(key);
        const auto record = found == cache.sessions.end()
                                ? boost::shared_ptr<CVTXCachedSessionCfg>()
                                : boost::dynamic_pointer_cast<CVTXCachedSessionCfg>(found->second);
        if (record && (cacheOnly || (dated && CachedTimeMatches(*record, modified)))) {
            entry.Name = record->name;
            entry.Author = record->author;
            entry.Created = FromIsoText(record->createdDateTime);
            entry.Length = record->length;
            entry.Path = key;
            if (exported)
                entry.SizeOrKind = record->hasStereoExport == true ? 3 : 1;
            read = true;
        } else if (exported) {
            item.hasStereo = QFileInfo(ReplaceFileSuffix(path, ".ntSingleFile")).isFile();
            CVTXExportedSessionDesc description;
            description.setDefaults();
            if (description.getDictionary()->LoadFromFile(ToStd(path)) == 0) {
                const CVTXSessionPropertiesCfg& properties = description.SessionProperties();
                entry.Name = properties.sessionName;
                FillFromProperties(entry, properties);
                entry.Path = key;
                entry.SizeOrKind = item.hasStereo ? 3 : 1;
                item.store = read = true;
            }
        } else {
            CVTXSessionPropertiesCfg properties;
            if (ReadSessionProperties(listed.Fd(path), listed.Name(path).toStdString(), ToStd(path), properties)) {
                entry.Name = ToStd(info.completeBaseName());
                entry.Path = key;
                FillFromProperties(entry, properties);
                item.store = read = true;
            }
        }

        if (!read) {
            // Listed with its reason: a session that does not read is no blank row.
            entry.Name = ToStd(info.completeBaseName());
            entry.Path = key;
            entry.Problem = ClassifySessionFileProblem(path);
        }
        if (read && !exported) {
            const QString sessionFolder = info.absolutePath();
            if (flags & ScanFolderSizes)
                entry.SizeOrKind = qint64(GetDirectorySize(sessionFolder));
            const QString marker = sessionFolder + "/" + info.completeBaseName() + ".exportResult";
            if (listed.Holds(marker, S_IFREG)) {
                CVTXLogDescription log(1);
                log.setDefaults();
                if (log.getDictionary()->LoadFromFile(ToStd(marker)) == 0)
                    entry.ExportResult = log.logName;
            }
        }
        item.done = true;
    };
    LookAtAll(looked, look);

    for (const sLooked& item : looked) {
        if (ScanCancelled() || !item.done)
            return result;
        if (!item.session)
            continue;
        if (item.store) {
            StoreCacheRecord(cache, item.entry.Path, item.entry, item.candidate.modified, item.hasStereo);
            cacheChanged = true;
        }
        if (item.candidate.recent)
            result.push_back(item.entry);
    }
    if (cacheChanged)
        SaveCacheFile(cache, cachePath);
    return result;
}

std::vector<ScannedSessionInfo> CVTXBancoraSessionManager::ScanSessions(const QString& folder, int flags, int days)
{
    return ScanFolder(folder, flags, days, false);
}

std::vector<ScannedSessionInfo> CVTXBancoraSessionManager::ListExportedSessions(const QString& folder, int flags,
                                                                               int days)
{
    return ScanFolder(folder, flags, days, true);
}

void CVTXBancoraSessionManager::PruneSessionCaches()
{
    auto prune = [this](const std::string& path) {
        if (path.empty())
            return;
        std::lock_guard<std::mutex> lock(CacheFileLock(path));
        CVTXCachedSessionsDBCfg cache;
        if (!LoadCacheFile(cache, path))
            return;
        std::vector<std::string> gone;
        for (const auto& c : cache.sessions) {
            if (m_stopBackgroundJob)
                break;
            if (!PathExists(c.first))
                gone.push_back(c.first);
        }
        for (const auto& key : gone)
            cache.sessions.erase(key);
        SaveCacheFile(cache, path);
    };
    prune(GetCacheDbFilePath());
    if (!m_cacheInWorkingFolder)
        prune(GetExportedCacheDbFilePath());
}

void CVTXBancoraSessionManager::StartCacheWorker()
{
    // A job still running works on this object too: it must end before the
    // watcher forgets it.
    m_cacheWorker.waitForFinished();
    GetCacheDbFilePath();
    m_cacheWorker.setFuture(QtConcurrent::run([this] { PruneSessionCaches(); }));
}

void CVTXBancoraSessionManager::StopBackgroundJob()
{
    // Without a running job the flag stays as it is: a later job must prune.
    if (!m_cacheWorker.isRunning())
        return;
    m_stopBackgroundJob = true;
    m_cacheWorker.waitForFinished();
}

}  // namespace Veltrix
