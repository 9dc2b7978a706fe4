#pragma once

#include <string>

#include "VTXPlistEncoding.h"
#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// One folder that the plug-in host scans.
class CVTXVSTPathCfg : public CVTXRecord<CVTXVSTPathCfg> {
public:
    CVTXVSTPathCfg();
    CVTXVSTPathCfg(const CVTXVSTPathCfg&) = delete;
    CVTXVSTPathCfg& operator=(const CVTXVSTPathCfg& o);
    void mergeMembers(const CVTXVSTPathCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Paths compare with case; an unset flag matches either value.
    bool operator==(const CVTXVSTPathCfg& o) const;
    bool operator!=(const CVTXVSTPathCfg& o) const { return !(*this == o); }

    boost::logic::tribool isDefaultPath;
    std::string vstPath;
};

// One plug-in that a scan found.
class CVTXVSTModuleListItemCfg : public CVTXRecord<CVTXVSTModuleListItemCfg> {
public:
    CVTXVSTModuleListItemCfg();
    CVTXVSTModuleListItemCfg(const CVTXVSTModuleListItemCfg&) = delete;
    CVTXVSTModuleListItemCfg& operator=(const CVTXVSTModuleListItemCfg& o);
    void mergeMembers(const CVTXVSTModuleListItemCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXVSTModuleListItemCfg& o) const;
    bool operator!=(const CVTXVSTModuleListItemCfg& o) const { return !(*this == o); }

    std::string vendor;
    std::string effectId;
    std::string vstVersion;
    std::string modulePath;
    std::string effectName;
    std::string date;  // UTC creation time, "%d-%02d-%02d, %02d:%02d:%02d"
    VTXLong size;      // low 32 bits of the file size
    std::string vendorVersion;
    std::string category;
};

// The plug-in host's configuration: folders to scan and what the last scan found.
class CVTXVSTHostCfg : public CVTXRecord<CVTXVSTHostCfg> {
public:
    CVTXVSTHostCfg();
    CVTXVSTHostCfg(const CVTXVSTHostCfg&) = delete;
    // Rebuilds both lists from new copies; two records never share an entry.
    CVTXVSTHostCfg& operator=(const CVTXVSTHostCfg& o);
    void mergeMembers(const CVTXVSTHostCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The entries are compared as objects (the very same records), not by content.
    bool operator==(const CVTXVSTHostCfg& o) const;
    bool operator!=(const CVTXVSTHostCfg& o) const { return !(*this == o); }

    boost::logic::tribool autoVSTScanEnabled;
    VTXObjectList vstPaths;
    VTXObjectList vstListItems;
};

}  // namespace Veltrix
