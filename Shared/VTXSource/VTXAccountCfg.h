#pragma once

#include <string>

#include "VTXPlistEncoding.h"
#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// One settings account, identified by its name.
class CVTXApplicationAccountCfg : public CVTXRecord<CVTXApplicationAccountCfg> {
public:
    CVTXApplicationAccountCfg();
    CVTXApplicationAccountCfg(const CVTXApplicationAccountCfg&) = delete;
    CVTXApplicationAccountCfg& operator=(const CVTXApplicationAccountCfg& o);
    void mergeMembers(const CVTXApplicationAccountCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXApplicationAccountCfg& o) const;
    bool operator!=(const CVTXApplicationAccountCfg& o) const { return !(*this == o); }

    std::string accountName;
};

// The settings accounts and the account in use. Always holds its current account.
class CVTXApplicationAccountsCfg : public CVTXRecord<CVTXApplicationAccountsCfg> {
public:
    CVTXApplicationAccountsCfg();
    CVTXApplicationAccountsCfg(const CVTXApplicationAccountsCfg&) = delete;
    // Takes new copies of the other's accounts; never shares them.
    CVTXApplicationAccountsCfg& operator=(const CVTXApplicationAccountsCfg& o);
    void mergeMembers(const CVTXApplicationAccountsCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The accounts are compared as objects (the very same records), not by name.
    bool operator==(const CVTXApplicationAccountsCfg& o) const;
    bool operator!=(const CVTXApplicationAccountsCfg& o) const { return !(*this == o); }

    // Name of the current account; empty when there is none.
    std::string currentAccountName() const;

    VTXObjectList accounts;
    CVTXSerializablePtr currentAccount;
};

// Identity of the application that made a program, a bank or a chain content.
class CVTXApplicationIdCfg : public CVTXRecord<CVTXApplicationIdCfg> {
public:
    CVTXApplicationIdCfg();
    CVTXApplicationIdCfg(const CVTXApplicationIdCfg&) = delete;
    CVTXApplicationIdCfg& operator=(const CVTXApplicationIdCfg& o);
    void mergeMembers(const CVTXApplicationIdCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXApplicationIdCfg& o) const;
    bool operator!=(const CVTXApplicationIdCfg& o) const { return !(*this == o); }

    std::string name;
    std::string version;
    std::string platform;
    std::string variant;
};

}  // namespace Veltrix
