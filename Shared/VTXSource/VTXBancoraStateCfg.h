#pragma once

#include <string>

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

class CVTXSessionMacrosSetupCfg;
class CVTXStateCfg;

// The court recorder's master settings. Stored as its one-line plist text in
// the bytes of the "Application Specific State" record.
class CVTXBancoraStateCfg : public CVTXRecord<CVTXBancoraStateCfg> {
public:
    CVTXBancoraStateCfg();
    CVTXBancoraStateCfg(const CVTXBancoraStateCfg&) = delete;
    CVTXBancoraStateCfg& operator=(const CVTXBancoraStateCfg& o);
    void mergeMembers(const CVTXBancoraStateCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The macros that a new session starts from (key "Courts Descriptions").
    CVTXSessionMacrosSetupCfg& SessionMacros() const;

    std::string courtID;                   // code of this recorder's court in the court list
    VTXObjectList defaultChannelColors;       // CVTXColorCfg
    VTXObjectList defaultGroupChannelColors;  // CVTXColorCfg
    CVTXSerializablePtr courtsDescriptions;    // CVTXSessionMacrosSetupCfg
};

// What every reader does: a new record with defaults, then the stored text.
boost::shared_ptr<CVTXBancoraStateCfg> ReadBancoraState(const CVTXStateCfg& state);
// The record's one-line text as the state's bytes, without a terminating zero.
int StoreBancoraState(const CVTXBancoraStateCfg& settings, CVTXStateCfg& state);

}  // namespace Veltrix
