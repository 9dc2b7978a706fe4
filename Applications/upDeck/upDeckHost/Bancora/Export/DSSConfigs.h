#pragma once

#include <string>
#include <vector>

#include "VTXSerializableClass.h"

namespace Veltrix {

// What is known of one dictation file (DSS or DS2): the converter prints it
// for "analyze", the import dialog shows it, and a conversion takes the
// exported-session description from it. Unset members are not written.
class CVTXDSSFileDescConfig : public CVTXRecord<CVTXDSSFileDescConfig> {
public:
    CVTXDSSFileDescConfig();
    CVTXDSSFileDescConfig(const CVTXDSSFileDescConfig&) = delete;
    // Every member, set or not.
    CVTXDSSFileDescConfig& operator=(const CVTXDSSFileDescConfig& o);
    // Takes what the other record has set; marks replace ours as a whole.
    void mergeMembers(const CVTXDSSFileDescConfig& o);

    // Leaves the marks as they are.
    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string fileName;
    boost::logic::tribool isEncrypted;
    VTXLong duration;  // milliseconds
    VTXLong numChannels;
    VTXLong sampleRate;
    VTXLong bitsPerSample;
    std::string licenseID;  // "Olympus", "Philips", "Grundig" or "Unknown"
    std::string authorID;
    std::string createdDateTime;  // "yyyy-mm-dd hh:mm:ss"
    std::string lastAccDateTime;
    std::string lastWrtDateTime;
    std::string recStartedDateTime;
    std::string recFinishedDateTime;
    std::vector<double> marksTimeSeconds;  // seconds, in the file's order
    std::string notes;
};

}  // namespace Veltrix
