#pragma once

#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// A colour as four components; the element of the colour lists of other records.
class CVTXColorCfg : public CVTXRecord<CVTXColorCfg> {
public:
    CVTXColorCfg();
    CVTXColorCfg(const CVTXColorCfg&) = delete;
    CVTXColorCfg& operator=(const CVTXColorCfg& o);
    void mergeMembers(const CVTXColorCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Compared as doubles: a NaN component never equals anything.
    bool operator==(const CVTXColorCfg& o) const;
    bool operator!=(const CVTXColorCfg& o) const { return !(*this == o); }

    double alpha;
    double brightness;
    double hue;
    double saturation;
};

}  // namespace Veltrix
