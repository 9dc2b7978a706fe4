/*
 * Defines three configuration records for the plug-in host: a scan folder, a found plug-in, and
 * the host record that holds lists of both. Each constructor puts every member in its unset state
 * and then registers each member's address with the record's dictionary under a fixed name.
 * Merging passes plain members through MergeMember, while the host record replaces a whole list
 * only when the other record's list is non-empty. Unset values are an indeterminate tribool, an
 * empty string or kVTXUnsetLong.
 */
#include "VTXVSTHostCfg.h"

#include "VTXDictionary.h"

namespace Veltrix {

using boost::logic::tribool;

// ---- CVTXVSTPathCfg ----

CVTXVSTPathCfg::CVTXVSTPathCfg()
{
    // resetToUnset runs first, so the members already hold defined values when their addresses are
    // registered.
    resetToUnset();
    declareAttributes();
}

CVTXVSTPathCfg& CVTXVSTPathCfg::operator=(const CVTXVSTPathCfg& o)
{
    // Only the data members are copied; the dictionary, with its member addresses, stays this
    // object's own.
    isDefaultPath = o.isDefaultPath;
    vstPath = o.vstPath;
    return *this;
}

void CVTXVSTPathCfg::mergeMembers(const CVTXVSTPathCfg& o)
{
    MergeMember(isDefaultPath, o.isDefaultPath);
    MergeMember(vstPath, o.vstPath);
}

void CVTXVSTPathCfg::resetToUnset()
{
    isDefaultPath = boost::logic::indeterminate;
    vstPath.clear();
}

void CVTXVSTPathCfg::declareAttributes()
{
    // These strings are the names the members are registered under; renaming one changes how that
    // member is found in the dictionary.
    m_dictionary->AddAttribute(new CVTXAttribute<tribool>("Is Default Path", &isDefaultPath));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("VST Path", &vstPath));
}

void CVTXVSTPathCfg::setDefaults()
{
    // Unlike resetToUnset, the default-path flag becomes a definite false.
    isDefaultPath = false;
    vstPath.clear();
}

bool CVTXVSTPathCfg::operator==(const CVTXVSTPathCfg& o) const
{
    return vstPath == o.vstPath && TriboolMatches(isDefaultPath, o.isDefaultPath);
}

// ---- CVTXVSTModuleListItemCfg ----

CVTXVSTModuleListItemCfg::CVTXVSTModuleListItemCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXVSTModuleListItemCfg& CVTXVSTModuleListItemCfg::operator=(const CVTXVSTModuleListItemCfg& o)
{
    vendor = o.vendor;
    effectId = o.effectId;
    vstVersion = o.vstVersion;
    modulePath = o.modulePath;
    effectName = o.effectName;
    date = o.date;
    size = o.size;
    vendorVersion = o.vendorVersion;
    category = o.category;
    return *this;
}

void CVTXVSTModuleListItemCfg::mergeMembers(const CVTXVSTModuleListItemCfg& o)
{
    MergeMember(vendor, o.vendor);
    MergeMember(effectId, o.effectId);
    MergeMember(vstVersion, o.vstVersion);
    MergeMember(modulePath, o.modulePath);
    MergeMember(effectName, o.effectName);
    MergeMember(date, o.date);
    MergeMember(size, o.size);
    MergeMember(vendorVersion, o.vendorVersion);
    MergeMember(category, o.category);
}

void CVTXVSTModuleListItemCfg::resetToUnset()
{
    // size is the only member that is not a string, so it gets the integer unset marker instead.
    for (std::string* s : {&vendor, &effectId, &vstVersion, &modulePath, &effectName, &date, &vendorVersion, &category})
        s->clear();
    size = kVTXUnsetLong;
}

void CVTXVSTModuleListItemCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Vendor", &vendor));
    d.AddAttribute(new CVTXAttribute<std::string>("Effect Id", &effectId));
    d.AddAttribute(new CVTXAttribute<std::string>("VST Version", &vstVersion));
    d.AddAttribute(new CVTXAttribute<std::string>("Module Path", &modulePath));
    d.AddAttribute(new CVTXAttribute<std::string>("Effect Name", &effectName));
    d.AddAttribute(new CVTXAttribute<std::string>("Date", &date));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Size", &size));
    d.AddAttribute(new CVTXAttribute<std::string>("Vendor Version", &vendorVersion));
    d.AddAttribute(new CVTXAttribute<std::string>("Category", &category));
}

void CVTXVSTModuleListItemCfg::setDefaults()
{
    // This record has no defaults beyond the unset state.
    resetToUnset();
}

bool CVTXVSTModuleListItemCfg::operator==(const CVTXVSTModuleListItemCfg& o) const
{
    return vendor == o.vendor && effectId == o.effectId && vstVersion == o.vstVersion &&
           modulePath == o.modulePath && effectName == o.effectName && date == o.date && size == o.size &&
           vendorVersion == o.vendorVersion && category == o.category;
}

// ---- CVTXVSTHostCfg ----

namespace {

VTXObjectList CopyEntries(const VTXObjectList& src, VTXCreator creator)
{
    VTXObjectList out;
    out.reserve(src.size());
    for (const CVTXSerializablePtr& entry : src)
        out.push_back(CloneChild(entry, creator));
    return out;
}

}  // namespace

CVTXVSTHostCfg::CVTXVSTHostCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXVSTHostCfg& CVTXVSTHostCfg::operator=(const CVTXVSTHostCfg& o)
{
    // Self-assignment returns early, so the lists are not rebuilt from themselves.
    if (this == &o)
        return *this;
    autoVSTScanEnabled = o.autoVSTScanEnabled;
    vstPaths = CopyEntries(o.vstPaths, &CVTXVSTPathCfg::create);
    vstListItems = CopyEntries(o.vstListItems, &CVTXVSTModuleListItemCfg::create);
    return *this;
}

void CVTXVSTHostCfg::mergeMembers(const CVTXVSTHostCfg& o)
{
    MergeMember(autoVSTScanEnabled, o.autoVSTScanEnabled);
    // An empty list in the other record leaves this one's list as it is; a non-empty list replaces
    // it entirely, with no entry-by-entry merge.
    if (!o.vstPaths.empty())
        vstPaths = CopyEntries(o.vstPaths, &CVTXVSTPathCfg::create);
    if (!o.vstListItems.empty())
        vstListItems = CopyEntries(o.vstListItems, &CVTXVSTModuleListItemCfg::create);
}

void CVTXVSTHostCfg::resetToUnset()
{
    autoVSTScanEnabled = boost::logic::indeterminate;
    vstPaths.clear();
    vstListItems.clear();
}

void CVTXVSTHostCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<tribool>("Auto VST Scan Enabled", &autoVSTScanEnabled));
    d.AddAttribute(new CVTXAttribute<VTXObjectList>("VST Paths", &vstPaths, &CVTXVSTPathCfg::create));
    d.AddAttribute(
        new CVTXAttribute<VTXObjectList>("VST List Items", &vstListItems, &CVTXVSTModuleListItemCfg::create));
}

void CVTXVSTHostCfg::setDefaults()
{
    vstPaths.clear();
    vstListItems.clear();
    // Defaults clear both lists and turn automatic scanning on, where resetToUnset leaves the flag
    // indeterminate.
    autoVSTScanEnabled = true;
}

bool CVTXVSTHostCfg::operator==(const CVTXVSTHostCfg& o) const
{
    return TriboolMatches(autoVSTScanEnabled, o.autoVSTScanEnabled) && vstPaths == o.vstPaths &&
           vstListItems == o.vstListItems;
}

}  // namespace Veltrix
