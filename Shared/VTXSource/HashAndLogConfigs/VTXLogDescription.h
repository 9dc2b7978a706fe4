#pragma once

#include <string>

#include "VTXSerializableClass.h"

namespace Veltrix {

// A request for one court log entry, handed on by value.
struct sLogDescription {
    // An empty log time becomes the current local time ("yyyy-MM-dd-hh-mm-ss");
    // a given one is kept as it is. Note the order: room before time.
    sLogDescription(const std::string& logName = std::string(), const std::string& roomName = std::string(),
                    const std::string& logTime = std::string(), const std::string& level1Text = std::string(),
                    const std::string& level2Text = std::string());

    std::string logName;
    std::string logTime;
    std::string roomName;  // empty: the court log writer fills in its own
    std::string level1Text;
    std::string level2Text;  // kept only in entries of level 2
    VTXLong kind;            // 0 ordinary, -1 internal entry of the application
};

// The current local time as "yyyy-MM-dd-hh-mm-ss".
std::string CurrentLogTime();

// One court log entry as it is written to its file. The level (1 or 2) is
// fixed at construction and decides whether the key "Level 2" exists.
class CVTXLogDescription : public CVTXSerializableClass {
public:
    // Levels other than 1 and 2 give a level-1 entry; -1 also marks it internal.
    explicit CVTXLogDescription(VTXLong level);
    CVTXLogDescription(const CVTXLogDescription&) = delete;
    // Copies the log name, log time, both level texts and the version only.
    CVTXLogDescription& operator=(const CVTXLogDescription& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;
    int mergeFrom(const CVTXSerializableClass* other) override;
    int copyFrom(const CVTXSerializableClass* other) override;

    VTXLong GetLevel() const { return m_level; }

    std::string logName;
    std::string logTime;
    std::string roomName;
    std::string level1Text;
    std::string level2Text;
    std::string appVersion;
    boost::logic::tribool internalAppLog;

private:
    VTXLong m_level;
};

}  // namespace Veltrix
