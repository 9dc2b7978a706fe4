#include "LogRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "VTXDictionary.h"
#include "VTXPlistFile.h"

using namespace Veltrix;

namespace {

// The translated warning texts, looked up once per pass rather than per entry.
struct sWarningTexts {
    QString oldSessionDialog = QCoreApplication::translate("NotaviLogReader", "Old session dialog");
    QString hddSpace = QCoreApplication::translate("NotaviLogReader", "HDD Space");
};

int Classify(const QString& name, const sWarningTexts& texts)
{
    int severity = LogNormal;
    if (name == QLatin1String("Control connection - Lost") ||
        name == QLatin1String("Control connection - Reconnecting") ||
        name.contains(QLatin1String("Jack stream"), Qt::CaseInsensitive))
        severity |= LogError;
    if (name.contains(texts.oldSessionDialog, Qt::CaseInsensitive) || name.contains(texts.hddSpace, Qt::CaseInsensitive))
        severity |= LogWarning;
    return severity;
}

struct sListedFile {
    QString name;
    std::string path;
    qint64 modifiedMs = 0;
    int check = kPlistFileReadable;
};

}  // namespace

int ClassifyLogName(const QString& name) { return Classify(name, sWarningTexts()); }

void ClassifyLogSeverity(LogRecordMap& records)
{
    const sWarningTexts texts;
    for (auto& [key, record] : records)
        record.severity = Classify(QString::fromStdString(record.entry->logName), texts);
}

bool LoadLogFolder(const QString& folder, LogRecordMap& out, std::vector<sRefusedLogFile>* refused)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return false;
    // The folder's files as its listing gives them (no hidden ones, no
    // folders, no links that lead nowhere or to a folder, nothing but files
    // and links), with one stat each, taken beside the folder's handle.
    // Newest first, equal times by name, as the folder listing sorts by time;
    // sorted here without turning every compared time into local time (that
    // reads the zone file each time).
    const std::string base = QFile::encodeName(dir.absolutePath()).toStdString();
    std::vector<sListedFile> listed;
    if (DIR* d = ::opendir(base.c_str())) {
        const int fd = ::dirfd(d);
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            bool link = e->d_type == DT_LNK;
            struct stat st;
            if (e->d_type == DT_UNKNOWN) {
                if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                link = S_ISLNK(st.st_mode);
                if (!link && !S_ISREG(st.st_mode))
                    continue;
            } else if (e->d_type != DT_REG && !link) {
                continue;
            }
            if (::fstatat(fd, e->d_name, &st, 0) != 0 || S_ISDIR(st.st_mode) || (!link && !S_ISREG(st.st_mode)))
                continue;
            sListedFile entry;
            entry.name = QFile::decodeName(e->d_name);
            entry.path = base + (base == "/" ? "" : "/") + e->d_name;
            if (!S_ISREG(st.st_mode))
                entry.check = kPlistFileNotRegular;
            else if (st.st_size > kMaxPlistFileBytes)
                entry.check = kPlistFileTooLarge;
            else
                entry.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
            listed.push_back(std::move(entry));
        }
        ::closedir(d);
    }
    std::sort(listed.begin(), listed.end(), [](const sListedFile& a, const sListedFile& b) {
        if (a.modifiedMs != b.modifiedMs)
            return a.modifiedMs > b.modifiedMs;
        return a.name.compare(b.name) < 0;
    });

    // Every entry is made before the first file is parsed: made between the
    // parses, each one grew the heap by a page at a time and made the
    // allocator merge all of the parser's freed blocks first.
    std::vector<std::shared_ptr<CVTXLogDescription>> entries(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (listed[i].check == kPlistFileReadable)
            entries[i] = std::make_shared<CVTXLogDescription>(2);
    LogRecordMap loaded;
    int key = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const sListedFile& file = listed[i];
        if (!entries[i]) {
            if (refused)
                refused->push_back({file.name, file.check});
            continue;
        }
        if (entries[i]->getDictionary()->LoadFromFile(file.path) != 0) {
            entries[i].reset();
            continue;
        }
        loaded[key++].entry = std::move(entries[i]);
    }
    ClassifyLogSeverity(loaded);
    out.swap(loaded);
    return true;
}
