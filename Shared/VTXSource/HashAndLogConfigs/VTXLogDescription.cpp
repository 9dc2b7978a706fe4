/*
 * Builds court log entries: sLogDescription carries a request and stamps a missing time from
 * CurrentLogTime, while CVTXLogDescription is the serializable entry whose dictionary keys are
 * bound to its members. Its level is fixed in the constructor's initializer list before
 * declareAttributes runs, because that call decides whether "Level 2" is declared. copyFrom goes
 * through operator=, and mergeFrom applies MergeMember to the same five fields.
 */
#include "HashAndLogConfigs/VTXLogDescription.h"

#include <ctime>

#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

std::string CurrentLogTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills a tm owned by this call, so concurrent callers do not share the static
    // buffer that std::localtime uses.
    localtime_r(&now, &local);
    char text[64];
    // The format always gives 19 characters, for example "2024-03-05-14-07-09", well inside the
    // 64-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &local);
    return text;
}

sLogDescription::sLogDescription(const std::string& logName_, const std::string& roomName_,
                                 const std::string& logTime_, const std::string& level1Text_,
                                 const std::string& level2Text_)
    : logName(logName_),
      logTime(logTime_.empty() ? CurrentLogTime() : logTime_),
      roomName(roomName_),
      level1Text(level1Text_),
      level2Text(level2Text_),
      kind(0)
{
}

// Examples: 2 stays 2, while 0, 3 and -1 all become 1.
CVTXLogDescription::CVTXLogDescription(VTXLong level) : m_level(level == 1 || level == 2 ? level : 1)
{
    resetToUnset();
    // This is set after resetToUnset has left it indeterminate, so every constructed entry has it
    // true (level -1) or false (any other level).
    internalAppLog = (level == -1);
    declareAttributes();
}

CVTXLogDescription& CVTXLogDescription::operator=(const CVTXLogDescription& o)
{
    logName = o.logName;
    logTime = o.logTime;
    level1Text = o.level1Text;
    level2Text = o.level2Text;
    appVersion = o.appVersion;
    return *this;
}

void CVTXLogDescription::resetToUnset()
{
    logName.clear();
    logTime.clear();
    level1Text.clear();
    level2Text.clear();
    appVersion.clear();
    internalAppLog = boost::logic::indeterminate;
}

void CVTXLogDescription::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Log Name", &logName));
    d.AddAttribute(new CVTXAttribute<std::string>("Log Time", &logTime));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Internal App Log", &internalAppLog));
    d.AddAttribute(new CVTXAttribute<std::string>("Room Name", &roomName));
    d.AddAttribute(new CVTXAttribute<std::string>("Level 1", &level1Text));
    if (m_level == 2)
        d.AddAttribute(new CVTXAttribute<std::string>("Level 2", &level2Text));
    d.AddAttribute(new CVTXAttribute<std::string>("App Version", &appVersion));
}

void CVTXLogDescription::setDefaults() {}

int CVTXLogDescription::mergeFrom(const CVTXSerializableClass* other)
{
    const auto* o = dynamic_cast<const CVTXLogDescription*>(other);
    // A null pointer or a record of another class fails the cast and returns 1; 0 means the fields
    // were merged.
    if (!o)
        return 1;
    MergeMember(logName, o->logName);
    MergeMember(logTime, o->logTime);
    MergeMember(level1Text, o->level1Text);
    MergeMember(level2Text, o->level2Text);
    MergeMember(appVersion, o->appVersion);
    return 0;
}

int CVTXLogDescription::copyFrom(const CVTXSerializableClass* other)
{
    const auto* o = dynamic_cast<const CVTXLogDescription*>(other);
    if (!o)
        return 1;
    *this = *o;
    return 0;
}

}  // namespace Veltrix
