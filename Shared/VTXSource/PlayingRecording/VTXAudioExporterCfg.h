#pragma once

#include <string>
#include <vector>

#include "VTXSerializableClass.h"

namespace Veltrix {

class CVTXAudioMarkersCfg;

// The job of the exporter plug-in: the files to write, the texts and markers of
// the export, the quality, the channel count and whether it runs live. Its two
// integers are unset at 0x7fffffff and "LiveMode" is unset at true; those
// values are still written.
class CVTXAudioExporterCfg : public CVTXRecord<CVTXAudioExporterCfg> {
public:
    static constexpr VTXLong kUnsetValue = 0x7fffffff;

    CVTXAudioExporterCfg();
    CVTXAudioExporterCfg(const CVTXAudioExporterCfg&) = delete;
    CVTXAudioExporterCfg& operator=(const CVTXAudioExporterCfg& o);
    void mergeMembers(const CVTXAudioExporterCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The markers child; it exists from construction on.
    CVTXAudioMarkersCfg& Markers() const;

    std::vector<std::string> outputFilePaths;
    CVTXSerializablePtr markers;  // CVTXAudioMarkersCfg
    std::string name;
    std::string author;
    std::string category;
    std::string creationDate;
    std::string notes;
    VTXLong exportQualityIndex;
    VTXLong channelsNumber;
    boost::logic::tribool liveMode;
};

}  // namespace Veltrix
