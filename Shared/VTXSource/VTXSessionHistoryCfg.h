#pragma once

#include <ctime>
#include <string>

#include "VTXPlistEncoding.h"
#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// Files of the session manager in the user data folder.
inline constexpr char kSessionHistoryFileName[] = "history.xml";
inline constexpr char kSessionCacheFileName[] = "cacheDB.xml";
inline constexpr char kExportedSessionCacheFileName[] = "cacheDBexported.xml";
// Folder of the working folder that may hold "cacheDB.xml" instead.
inline constexpr char kSessionCacheFolderName[] = "cacheDB";

// The history never holds more entries than this.
constexpr int kMaxSessionHistoryEntries = 15;
// A cache entry stands for its session while the file's modification time is
// at most this many seconds away from the stored one.
constexpr int kSessionCacheToleranceSeconds = 2;

// One recently closed session.
class CVTXSessionHistoryCfg : public CVTXSerializableClass {
public:
    CVTXSessionHistoryCfg();
    CVTXSessionHistoryCfg(const CVTXSessionHistoryCfg&) = delete;
    CVTXSessionHistoryCfg& operator=(const CVTXSessionHistoryCfg&) = delete;
    static CVTXSerializableClass* create() { return new CVTXSessionHistoryCfg(); }
    CVTXSerializableClass* Clone() const override { return new CVTXSessionHistoryCfg(); }

    void resetToUnset() override {}
    void declareAttributes() override;
    void setDefaults() override {}
    int mergeFrom(const CVTXSerializableClass*) override { return 0; }
    int copyFrom(const CVTXSerializableClass* other) override;

    std::string name;
    std::string filePath;
    std::string processedPartDescription;
    std::string lastClosedDatetime;
};

// "history.xml": history entries by the path of the session's main file.
class CVTXBancoraHistoryFileCfg : public CVTXSerializableClass {
public:
    CVTXBancoraHistoryFileCfg();
    CVTXBancoraHistoryFileCfg(const CVTXBancoraHistoryFileCfg&) = delete;
    CVTXBancoraHistoryFileCfg& operator=(const CVTXBancoraHistoryFileCfg&) = delete;
    static CVTXSerializableClass* create() { return new CVTXBancoraHistoryFileCfg(); }
    CVTXSerializableClass* Clone() const override { return new CVTXBancoraHistoryFileCfg(); }

    void resetToUnset() override { sessions.clear(); }
    void declareAttributes() override;
    void setDefaults() override { sessions.clear(); }
    int mergeFrom(const CVTXSerializableClass*) override { return 0; }
    int copyFrom(const CVTXSerializableClass* other) override;

    VTXStringToObjectMap sessions;
};

// One scanned session, so that the open-session dialog need not read it again.
class CVTXCachedSessionCfg : public CVTXRecord<CVTXCachedSessionCfg> {
public:
    CVTXCachedSessionCfg();
    CVTXCachedSessionCfg(const CVTXCachedSessionCfg&) = delete;
    CVTXCachedSessionCfg& operator=(const CVTXCachedSessionCfg& o);
    void mergeMembers(const CVTXCachedSessionCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string name;
    std::string author;
    std::string createdDateTime;
    double length;
    std::string lastModTime;
    boost::logic::tribool hasStereoExport;
};

// "cacheDB.xml" and "cacheDBexported.xml": cached sessions by file path.
class CVTXCachedSessionsDBCfg : public CVTXSerializableClass {
public:
    CVTXCachedSessionsDBCfg();
    CVTXCachedSessionsDBCfg(const CVTXCachedSessionsDBCfg&) = delete;
    CVTXCachedSessionsDBCfg& operator=(const CVTXCachedSessionsDBCfg&) = delete;
    static CVTXSerializableClass* create() { return new CVTXCachedSessionsDBCfg(); }
    CVTXSerializableClass* Clone() const override { return new CVTXCachedSessionsDBCfg(); }

    void resetToUnset() override { sessions.clear(); }
    void declareAttributes() override;
    void setDefaults() override { sessions.clear(); }
    int mergeFrom(const CVTXSerializableClass*) override { return 0; }
    int copyFrom(const CVTXSerializableClass* other) override;

    VTXStringToObjectMap sessions;
};

// "yyyy-MM-ddTHH:mm:ss" in local time.
std::string FormatIsoLocalDateTime(std::time_t when);
// Reads that form (local time; a fraction of seconds is skipped, a final "Z"
// means UTC). False when the text is not of that form.
bool ParseIsoDateTime(const std::string& text, std::time_t& out);

// Adds the entry of a closed session: an entry under the same "File Path" goes,
// a copy stamped with `closedAt` as "Last closed datetime" is inserted under its
// path, then the oldest entries are dropped until at most 15 remain. The entry
// just added is never the one dropped, also when others were closed in the same
// second.
void AddSessionHistoryEntry(CVTXBancoraHistoryFileCfg& history, const CVTXSessionHistoryCfg& entry,
                            const std::string& closedAt);

// True when the cached entry may be used instead of reading the session.
bool IsCachedSessionCurrent(const CVTXCachedSessionCfg& entry, std::time_t fileModificationTime);

// The user data folder (the per-user cache folder, organisation, application),
// created with mode 0700 where missing. Empty when it cannot be made private:
// a level that is a symbolic link, not a folder, or owned by another user.
std::string PrepareUserDataFolder();

// Reads a file of the user data folder into the record. A missing or unreadable
// file, or a symbolic link, leaves the record as it was and gives 1.
int LoadPrivateRecordFile(CVTXSerializableClass& record, const std::string& path);
// Writes the record readable by the user only (mode 0600). 0 when written.
int SavePrivateRecordFile(CVTXSerializableClass& record, const std::string& path);

}  // namespace Veltrix
