#include "LogRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
    // Newest first, equal times by name, as the folder listing sorts by time;
    // sorted here on one stat per file, without turning every compared time
    // into local time (that reads the zone file each time).
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<sListedFile> listed;
    listed.reserve(static_cast<std::size_t>(files.size()));
    for (const QFileInfo& file : files) {
        sListedFile entry;
        entry.name = file.fileName();
        entry.path = file.absoluteFilePath().toStdString();
        struct stat st;
        if (::stat(entry.path.c_str(), &st) != 0)
            entry.check = kPlistFileMissing;
        else if (!S_ISREG(st.st_mode))
            entry.check = kPlistFileNotRegular;
        else if (st.st_size > kMaxPlistFileBytes)
            entry.check = kPlistFileTooLarge;
        else
            entry.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        listed.push_back(std::move(entry));
    }
    std::sort(listed.begin(), listed.end(), [](const sListedFile& a, const sListedFile& b) {
        if (a.modifiedMs != b.modifiedMs)
            return a.modifiedMs > b.modifiedMs;
        return a.name.compare(b.name) < 0;
    });

    LogRecordMap loaded;
    int key = 0;
    for (const sListedFile& file : listed) {
        if (file.check == kPlistFileNotRegular || file.check == kPlistFileTooLarge) {
            if (refused)
                refused->push_back({file.name, file.check});
            continue;
        }
        auto entry = std::make_shared<CVTXLogDescription>(2);
        if (entry->getDictionary()->LoadFromFile(file.path) != 0)
            continue;
        loaded[key++].entry = std::move(entry);
    }
    ClassifyLogSeverity(loaded);
    out.swap(loaded);
    return true;
}
