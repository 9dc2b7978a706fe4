/*
 * Holds the mixer's gain-report settings. The constructor leaves every member unset, setDefaults
 * gives 1.0 reports per second, 0 and false, and operator!= decides whether a received record
 * counts as new.
 */
#include "PlayingRecording/VTXAMGainIndicatorsCfg.h"

#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

CVTXAMGainIndicatorsCfg::CVTXAMGainIndicatorsCfg()
{
    // Unset values are in place before the dictionary binds to the members' addresses; in a
    // constructor these virtual calls run this class's own versions.
    resetToUnset();
    declareAttributes();
}

CVTXAMGainIndicatorsCfg& CVTXAMGainIndicatorsCfg::operator=(const CVTXAMGainIndicatorsCfg& o)
{
    updateRate = o.updateRate;
    num2Indicate = o.num2Indicate;
    allowSending = o.allowSending;
    return *this;
}

void CVTXAMGainIndicatorsCfg::mergeMembers(const CVTXAMGainIndicatorsCfg& o)
{
    MergeMember(updateRate, o.updateRate);
    MergeMember(num2Indicate, o.num2Indicate);
    MergeMember(allowSending, o.allowSending);
}

void CVTXAMGainIndicatorsCfg::resetToUnset()
{
    updateRate = kVTXUnsetDouble;
    num2Indicate = kVTXUnsetLong;
    allowSending = boost::logic::indeterminate;
}

void CVTXAMGainIndicatorsCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<double>("Update Rate", &updateRate));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Num2Indicate", &num2Indicate));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("AllowSending", &allowSending));
}

void CVTXAMGainIndicatorsCfg::setDefaults()
{
    updateRate = 1.0;
    num2Indicate = 0;
    allowSending = false;
}

bool CVTXAMGainIndicatorsCfg::operator!=(const CVTXAMGainIndicatorsCfg& o) const
{
    // The doubles compare exactly. For example, 1.0 against 1.0 with num2Indicate 0 against 4
    // differs, while allowSending true against unset does not.
    return updateRate != o.updateRate || num2Indicate != o.num2Indicate || !TriboolMatches(allowSending, o.allowSending);
}

}  // namespace Veltrix
