/*
 * Defines the records of the session history file and the cached session database, deep copies of
 * their maps, ISO date text in both directions, the rule that trims the history, and a per-user
 * private folder with load and save helpers for these files. Each file record holds a string-keyed
 * map of child records made through the entry class's create function. copyFrom rebuilds that map
 * with cloned entries, so two files never share an entry. Loading parses into a scratch clone
 * first, so a file that fails to load leaves the live record as it was.
 */
#include "VTXSessionHistoryCfg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "VTXDictionary.h"
#include "VTXPathHelpers.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

// A deep copy of every entry: two maps never share an entry.
void CopyEntries(VTXStringToObjectMap& dst, const VTXStringToObjectMap& src, VTXCreator creator)
{
    // Self-copy must return early, because clearing dst would also empty src.
    if (&dst == &src)
        return;
    dst.clear();
    // Null entries are skipped, so the copy can hold fewer keys than src.
    for (const auto& entry : src)
        if (entry.second)
            dst[entry.first] = CloneChild(entry.second, creator);
}

// Null when p is empty or holds another class, so callers must check the result.
const CVTXSessionHistoryCfg* HistoryEntry(const CVTXSerializablePtr& p)
{
    return dynamic_cast<const CVTXSessionHistoryCfg*>(p.get());
}

// Reads exactly count decimal digits at pos and advances past them. For example, "0123" with count
// 4 gives 123. At the end of the text or on a non-digit it fails, leaving pos on the offending
// character.
bool ReadDigits(const std::string& text, std::size_t& pos, int count, int& out)
{
    out = 0;
    for (int i = 0; i < count; ++i, ++pos) {
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            return false;
        out = out * 10 + (text[pos] - '0');
    }
    return true;
}

// Consumes the single character c at pos, or fails without moving pos.
bool Expect(const std::string& text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// One level of the user data folder: created private, or accepted only when it
// already is a private folder of this user.
bool MakePrivateFolder(const std::string& path)
{
    // EEXIST is tolerated so an existing path is checked instead. lstat does not follow links, so
    // a symbolic link here is refused rather than taken as the folder.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A folder that group or others can reach is narrowed to 0700; if that fails, it is refused.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

// The cache home itself may be missing on a fresh account.
bool EnsureBaseFolder(const std::string& path)
{
    // An existing path succeeds only if it is a folder. Otherwise missing parents are created
    // first, from the top down, and each new level gets 0700. slash > 0 stops the recursion at the
    // root.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !EnsureBaseFolder(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

// ---- CVTXSessionHistoryCfg ----

CVTXSessionHistoryCfg::CVTXSessionHistoryCfg() { declareAttributes(); }

void CVTXSessionHistoryCfg::declareAttributes()
{
    // The key strings are what the dictionary reads and writes, so changing one changes the file
    // format.
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    d.AddAttribute(new CVTXAttribute<std::string>("File Path", &filePath));
    d.AddAttribute(new CVTXAttribute<std::string>("Processed part description", &processedPartDescription));
    d.AddAttribute(new CVTXAttribute<std::string>("Last closed datetime", &lastClosedDatetime));
}

int CVTXSessionHistoryCfg::copyFrom(const CVTXSerializableClass* other)
{
    const auto* o = dynamic_cast<const CVTXSessionHistoryCfg*>(other);
    if (!o)
        return 1;
    // Only the members are copied; the dictionary stays, and its attributes keep pointing at this
    // record's own members.
    if (o != this) {
        name = o->name;
        filePath = o->filePath;
        processedPartDescription = o->processedPartDescription;
        lastClosedDatetime = o->lastClosedDatetime;
    }
    return 0;
}

// ---- CVTXBancoraHistoryFileCfg ----

CVTXBancoraHistoryFileCfg::CVTXBancoraHistoryFileCfg() { declareAttributes(); }

void CVTXBancoraHistoryFileCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXStringToObjectMap>("Sessions", &sessions, &CVTXSessionHistoryCfg::create));
}

int CVTXBancoraHistoryFileCfg::copyFrom(const CVTXSerializableClass* other)
{
    const auto* o = dynamic_cast<const CVTXBancoraHistoryFileCfg*>(other);
    if (!o)
        return 1;
    // Each entry is cloned through the entry creator, so editing this file's entries never changes
    // o's.
    CopyEntries(sessions, o->sessions, &CVTXSessionHistoryCfg::create);
    return 0;
}

// ---- CVTXCachedSessionCfg ----

CVTXCachedSessionCfg::CVTXCachedSessionCfg()
{
    // resetToUnset runs first, so a new entry starts fully unset: empty strings, the unset length
    // and an indeterminate tribool.
    resetToUnset();
    declareAttributes();
}

CVTXCachedSessionCfg& CVTXCachedSessionCfg::operator=(const CVTXCachedSessionCfg& o)
{
    name = o.name;
    author = o.author;
    createdDateTime = o.createdDateTime;
    length = o.length;
    lastModTime = o.lastModTime;
    hasStereoExport = o.hasStereoExport;
    return *this;
}

// Only members set in o override. An empty string, unset length or indeterminate tribool in o
// keeps this record's value.
void CVTXCachedSessionCfg::mergeMembers(const CVTXCachedSessionCfg& o)
{
    MergeMember(name, o.name);
    MergeMember(author, o.author);
    MergeMember(createdDateTime, o.createdDateTime);
    MergeMember(length, o.length);
    MergeMember(lastModTime, o.lastModTime);
    MergeMember(hasStereoExport, o.hasStereoExport);
}

void CVTXCachedSessionCfg::resetToUnset()
{
    name.clear();
    author.clear();
    createdDateTime.clear();
    length = kVTXUnsetDouble;
    lastModTime.clear();
    hasStereoExport = boost::logic::indeterminate;
}

void CVTXCachedSessionCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    d.AddAttribute(new CVTXAttribute<std::string>("Author", &author));
    d.AddAttribute(new CVTXAttribute<std::string>("CreatedDateTime", &createdDateTime));
    d.AddAttribute(new CVTXAttribute<double>("Length", &length));
    d.AddAttribute(new CVTXAttribute<std::string>("LastModTime", &lastModTime));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("HasStereoExport", &hasStereoExport));
}

void CVTXCachedSessionCfg::setDefaults()
{
    // Only the two non-string members get defaults; the strings keep what they held.
    hasStereoExport = false;
    length = 0.0;
}

// ---- CVTXCachedSessionsDBCfg ----

CVTXCachedSessionsDBCfg::CVTXCachedSessionsDBCfg() { declareAttributes(); }

void CVTXCachedSessionsDBCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXStringToObjectMap>("Sessions", &sessions, &CVTXCachedSessionCfg::create));
}

int CVTXCachedSessionsDBCfg::copyFrom(const CVTXSerializableClass* other)
{
    const auto* o = dynamic_cast<const CVTXCachedSessionsDBCfg*>(other);
    if (!o)
        return 1;
    CopyEntries(sessions, o->sessions, &CVTXCachedSessionCfg::create);
    return 0;
}

// ---- dates ----

std::string FormatIsoLocalDateTime(std::time_t when)
{
    std::tm local{};
    // Local time without a zone marker, which ParseIsoDateTime reads back through mktime. tm_mon 0
    // prints as month 01.
    localtime_r(&when, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Accepts YYYY-MM-DDTHH:MM:SS, optionally followed by a fraction and then by Z, and nothing else.
bool ParseIsoDateTime(const std::string& text, std::time_t& out)
{
    std::size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!ReadDigits(text, pos, 4, year) || !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, month) ||
        !Expect(text, pos, '-') || !ReadDigits(text, pos, 2, day) || !Expect(text, pos, 'T') ||
        !ReadDigits(text, pos, 2, hour) || !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, minute) ||
        !Expect(text, pos, ':') || !ReadDigits(text, pos, 2, second))
        return false;
    // Fields are range-checked one by one only. Second 60 passes, and day 31 passes for any month;
    // mktime or timegm then normalises it, so the 31st of a 30-day month becomes the 1st of the
    // next.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    // Fractional seconds are skipped, but a dot must be followed by at least one digit.
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t digits = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        if (pos == digits)
            return false;
    }
    bool utc = false;
    // Z selects UTC through timegm; without it the text is local time. Any other suffix, such as a
    // numeric offset, fails below.
    if (pos < text.size() && text[pos] == 'Z') {
        utc = true;
        ++pos;
    }
    if (pos != text.size())
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    out = utc ? timegm(&tm) : std::mktime(&tm);
    // -1 is the error value of both conversions, so that result is reported as failure.
    return out != static_cast<std::time_t>(-1);
}

// ---- the session manager's rules ----

void AddSessionHistoryEntry(CVTXBancoraHistoryFileCfg& history, const CVTXSessionHistoryCfg& entry,
                            const std::string& closedAt)
{
    history.sessions.erase(entry.filePath);
    // The history keeps its own copy, keyed by file path, so a session appears once. Only the copy
    // gets closedAt; entry is not changed.
    CVTXSerializablePtr copy(CVTXSessionHistoryCfg::create());
    copy->copyFrom(&entry);
    static_cast<CVTXSessionHistoryCfg&>(*copy).lastClosedDatetime = closedAt;
    history.sessions[entry.filePath] = copy;

    // Trimming starts only when the map is above the limit.
    if (static_cast<int>(history.sessions.size()) <= kMaxSessionHistoryEntries)
        return;
    // Oldest first; equal times in key order. The new entry stays whatever its time.
    std::vector<std::pair<std::string, std::string>> byTime;
    for (const auto& e : history.sessions) {
        if (e.first == entry.filePath)
            continue;
        const CVTXSessionHistoryCfg* h = HistoryEntry(e.second);
        byTime.emplace_back(h ? h->lastClosedDatetime : std::string(), e.first);
    }
    // Pairs sort by time text, then by key. Fixed-width ISO text sorts in time order. An entry of
    // another class gets an empty time and is removed first.
    std::sort(byTime.begin(), byTime.end());
    for (const auto& old : byTime) {
        if (static_cast<int>(history.sessions.size()) <= kMaxSessionHistoryEntries)
            break;
        // Oldest entries go until the count is back at the limit; one entry over means only the
        // single oldest is removed.
        history.sessions.erase(old.second);
    }
}

bool IsCachedSessionCurrent(const CVTXCachedSessionCfg& entry, std::time_t fileModificationTime)
{
    std::time_t stored;
    // A stored time that does not parse counts as not current.
    if (!ParseIsoDateTime(entry.lastModTime, stored))
        return false;
    const double difference = std::difftime(stored, fileModificationTime);
    // Current within the tolerance in either direction. With a tolerance of 2, stored 10 against
    // file 12 gives -2 and is current; against 13 it gives -3 and is not.
    return difference <= kSessionCacheToleranceSeconds && difference >= -kSessionCacheToleranceSeconds;
}

// ---- the private folder and its files ----

std::string PrepareUserDataFolder()
{
    std::string folder;
    // Any exception from the lookup or the conversion gives an empty result, which callers take as
    // failure.
    try {
        folder = utf8util::WideToUtf8(GetUserCachePath());
    } catch (...) {
        return std::string();
    }
    if (folder.empty() || !EnsureBaseFolder(folder))
        return std::string();
    // Each level is created private, or checked to be this user's private folder, before going
    // deeper. The first failure gives an empty string.
    for (const char* level : {"Veltrona", "Notavi KALX"}) {
        folder += '/';
        folder += level;
        if (!MakePrivateFolder(folder))
            return std::string();
    }
    return folder;
}

int LoadPrivateRecordFile(CVTXSerializableClass& record, const std::string& path)
{
    struct stat st;
    // Only an existing regular file is read; lstat makes a symbolic link at path fail.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 1;
    // Parsing goes into a fresh clone so a bad file changes nothing. A class whose Clone returns
    // null cannot be loaded this way.
    boost::shared_ptr<CVTXSerializableClass> scratch(record.Clone());
    if (!scratch || scratch->getDictionary()->LoadFromFile(path) != 0)
        return 1;
    return record.copyFrom(scratch.get()) == 0 ? 0 : 1;
}

int SavePrivateRecordFile(CVTXSerializableClass& record, const std::string& path)
{
    struct stat st;
    // A missing file is allowed and is created by the save. An existing path that is not a regular
    // file, such as a link or folder, is refused.
    if (path.empty() || (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
        return 1;
    if (record.getDictionary()->SaveToFile(path) != 0)
        return 1;
    // The file is set to owner read and write after SaveToFile. A failed chmod still gives 1,
    // although the contents were written.
    return ::chmod(path.c_str(), 0600) == 0 ? 0 : 1;
}

}  // namespace Veltrix
