#include "LogRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "VTXDictionary.h"
#include "VTXPlistFile.h"

using namespace Veltrix;

int ClassifyLogName(const QString& name)
{
    int severity = LogNormal;
    if (name == QLatin1String("Control connection - Lost") ||
        name == QLatin1String("Control connection - Reconnecting") ||
        name.contains(QLatin1String("Jack stream"), Qt::CaseInsensitive))
        severity |= LogError;
    if (name.contains(QCoreApplication::translate("NotaviLogReader", "Old session dialog"), Qt::CaseInsensitive) ||
        name.contains(QCoreApplication::translate("NotaviLogReader", "HDD Space"), Qt::CaseInsensitive))
        severity |= LogWarning;
    return severity;
}

void ClassifyLogSeverity(LogRecordMap& records)
{
    for (auto& [key, record] : records)
        record.severity = ClassifyLogName(QString::fromStdString(record.entry->logName));
}

bool LoadLogFolder(const QString& folder, LogRecordMap& out, std::vector<sRefusedLogFile>* refused)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return false;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
    LogRecordMap loaded;
    int key = 0;
    for (const QFileInfo& file : files) {
        const int check = CheckPlistFile(file.absoluteFilePath().toStdString());
        if (check == kPlistFileNotRegular || check == kPlistFileTooLarge) {
            if (refused)
                refused->push_back({file.fileName(), check});
            continue;
        }
        auto entry = std::make_shared<CVTXLogDescription>(2);
        if (entry->getDictionary()->LoadFromFile(file.absoluteFilePath().toStdString()) != 0)
            continue;
        loaded[key++].entry = std::move(entry);
    }
    ClassifyLogSeverity(loaded);
    out.swap(loaded);
    return true;
}
