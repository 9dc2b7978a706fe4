#pragma once

#include "VTXSerializableClass.h"

namespace Veltrix {

// What the automatic mixer reports of its channel gains, and how often.
class CVTXAMGainIndicatorsCfg : public CVTXRecord<CVTXAMGainIndicatorsCfg> {
public:
    CVTXAMGainIndicatorsCfg();
    CVTXAMGainIndicatorsCfg(const CVTXAMGainIndicatorsCfg&) = delete;
    CVTXAMGainIndicatorsCfg& operator=(const CVTXAMGainIndicatorsCfg& o);
    void mergeMembers(const CVTXAMGainIndicatorsCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The mixer takes a received record only when it differs; an unset
    // "AllowSending" on either side is no difference.
    bool operator!=(const CVTXAMGainIndicatorsCfg& o) const;
    bool operator==(const CVTXAMGainIndicatorsCfg& o) const { return !(*this != o); }

    double updateRate;  // reports per second
    VTXLong num2Indicate;
    boost::logic::tribool allowSending;
};

}  // namespace Veltrix
