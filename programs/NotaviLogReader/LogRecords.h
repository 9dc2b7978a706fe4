#pragma once

// The court log as the log reader holds it: one entry per log file that
// loaded, keyed by its position among those files (newest first), each with
// its severity.

#include <QString>

#include <map>
#include <memory>
#include <vector>

#include "HashAndLogConfigs/VTXLogDescription.h"

enum eLogSeverity { LogNormal = 0, LogError = 1, LogWarning = 2 };

struct sLogRecord {
    std::shared_ptr<const Veltrix::CVTXLogDescription> entry;
    int severity = LogNormal;
};

using LogRecordMap = std::map<int, sLogRecord>;

// The severity bits of one log name.
int ClassifyLogName(const QString& logName);
// Sets the severity of every entry.
void ClassifyLogSeverity(LogRecordMap& records);

// A file of the log folder that was not read at all: its name and the plist
// layer's reason (kPlistFileNotRegular or kPlistFileTooLarge).
struct sRefusedLogFile {
    QString name;
    int reason = 0;
};

// Reads every visible file of `folder`, newest first, as a level-2 court log
// entry; files that are no log entry are skipped, and those that are no
// regular file or too large to be one are listed in `refused`. False, with
// `out` left alone, when the folder does not exist.
bool LoadLogFolder(const QString& folder, LogRecordMap& out, std::vector<sRefusedLogFile>* refused = nullptr);
