/*
 * Describes audio processing chains as plist-backed records: a parameter belongs to an effect
 * module, numbered effect modules and an application id child make up a chain content, a chain
 * carries channel routing, levels, names, colours and mute flags, and two collections hold chains
 * and chain contents keyed by number. Every record follows the same lifecycle: the constructor
 * sets members to their unset values and then binds each plist key to its member, setDefaults
 * fills in usable values, mergeMembers overlays another record, and operator= copies it. Child
 * lists and maps go through AssignList, AssignNumbered and MergeNumbered instead of plain
 * assignment, and equality compares tribools with TriboolMatches.
 */
#include "VTXChainCfg.h"

#include "VTXAccountCfg.h"
#include "VTXChildRecords.h"
#include "VTXColorCfg.h"
#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

namespace {

using boost::logic::tribool;

// Looks up a numbered child and returns an empty pointer in two cases: the number is absent, or
// the stored object is not a T, since dynamic_pointer_cast then yields null. For example, with
// entries 1 and 3 present, asking for 2 returns empty.
template <class T>
boost::shared_ptr<T> NumberedChild(const VTXLongToObjectMap& map, VTXLong number)
{
    auto it = map.find(number);
    if (it == map.end())
        return boost::shared_ptr<T>();
    return boost::dynamic_pointer_cast<T>(it->second);
}

// Same length; a position differs only where both flags are set and differ.
bool MuteFlagsMatch(const std::vector<tribool>& a, const std::vector<tribool>& b)
{
    // Different lengths never match, even when every extra flag is indeterminate; for example,
    // three flags against four fails before any flag is looked at.
    if (a.size() != b.size())
        return false;
    // A single position where both flags are set but differ decides the result as false.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!TriboolMatches(a[i], b[i]))
            return false;
    return true;
}

}  // namespace

// --------------------------------------------------------------- parameter

CVTXAudioParameterCfg::CVTXAudioParameterCfg()
{
    // Members get their unset values first, then declareAttributes binds each plist key to a
    // member by address.
    resetToUnset();
    declareAttributes();
}

// No self-assignment guard is needed here because every member is a plain value, so copying onto
// itself changes nothing.
CVTXAudioParameterCfg& CVTXAudioParameterCfg::operator=(const CVTXAudioParameterCfg& o)
{
    defaultValue = o.defaultValue;
    value = o.value;
    minValue = o.minValue;
    maxValue = o.maxValue;
    step = o.step;
    shortName = o.shortName;
    units = o.units;
    name = o.name;
    controlType = o.controlType;
    curve = o.curve;
    group = o.group;
    readOnly = o.readOnly;
    return *this;
}

void CVTXAudioParameterCfg::mergeMembers(const CVTXAudioParameterCfg& o)
{
    // Each member goes through MergeMember in turn; this record has no child objects, so no list
    // rule applies.
    MergeMember(defaultValue, o.defaultValue);
    MergeMember(value, o.value);
    MergeMember(minValue, o.minValue);
    MergeMember(maxValue, o.maxValue);
    MergeMember(step, o.step);
    MergeMember(shortName, o.shortName);
    MergeMember(units, o.units);
    MergeMember(name, o.name);
    MergeMember(controlType, o.controlType);
    MergeMember(curve, o.curve);
    MergeMember(group, o.group);
    MergeMember(readOnly, o.readOnly);
}

void CVTXAudioParameterCfg::resetToUnset()
{
    // The chained assignment gives all five doubles the same unset sentinel, and the three longs
    // below share kVTXUnsetLong in the same way.
    defaultValue = value = minValue = maxValue = step = kVTXUnsetDouble;
    shortName.clear();
    units.clear();
    name.clear();
    controlType = curve = group = kVTXUnsetLong;
    // An indeterminate tribool stands for unset, and TriboolMatches treats it as matching either
    // value.
    readOnly = boost::logic::indeterminate;
}

void CVTXAudioParameterCfg::declareAttributes()
{
    // Each attribute holds the member's address, so a read or write through the dictionary goes
    // straight into these fields; the quoted strings are the plist keys.
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<double>("Default Value", &defaultValue));
    d.AddAttribute(new CVTXAttribute<double>("Value", &value));
    d.AddAttribute(new CVTXAttribute<double>("Min Value", &minValue));
    d.AddAttribute(new CVTXAttribute<double>("Max Value", &maxValue));
    d.AddAttribute(new CVTXAttribute<double>("Step", &step));
    d.AddAttribute(new CVTXAttribute<std::string>("Short Name", &shortName));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Units", &units));
    d.AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Control Type", &controlType));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Curve", &curve));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Group", &group));
    d.AddAttribute(new CVTXAttribute<tribool>("Read Only", &readOnly));
}

// A parameter's values come from its plug-in; there are no defaults to give.
void CVTXAudioParameterCfg::setDefaults() {}

// Numbers, strings and the units list must be exactly equal, but readOnly goes through
// TriboolMatches, so an unset flag does not make two parameters differ.
bool CVTXAudioParameterCfg::operator==(const CVTXAudioParameterCfg& o) const
{
    return defaultValue == o.defaultValue && value == o.value && minValue == o.minValue && maxValue == o.maxValue &&
           step == o.step && shortName == o.shortName && units == o.units && name == o.name &&
           controlType == o.controlType && curve == o.curve && group == o.group && TriboolMatches(readOnly, o.readOnly);
}

// ------------------------------------------------------------ effect module

CVTXEffectModuleCfg::CVTXEffectModuleCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXEffectModuleCfg& CVTXEffectModuleCfg::operator=(const CVTXEffectModuleCfg& o)
{
    // Returns early on self-assignment so that the parameter list is never reassigned from itself.
    if (this == &o)
        return *this;
    name = o.name;
    editorWindowOpen = o.editorWindowOpen;
    bypass = o.bypass;
    // The parameter list is copied through AssignList typed as CVTXAudioParameterCfg instead of by
    // copying the vector of pointers.
    AssignList<CVTXAudioParameterCfg>(parameters, o.parameters);
    state = o.state;
    processing = o.processing;
    solo = o.solo;
    lastProgramNo = o.lastProgramNo;
    lastProgramName = o.lastProgramName;
    identifier = o.identifier;
    windowPositionX = o.windowPositionX;
    windowPositionY = o.windowPositionY;
    windowPositionWidth = o.windowPositionWidth;
    windowPositionHeight = o.windowPositionHeight;
    loaded = o.loaded;
    inputSideChainIDs = o.inputSideChainIDs;
    sideChainIDs = o.sideChainIDs;
    factoryPresets = o.factoryPresets;
    hasEditor = o.hasEditor;
    filePath = o.filePath;
    vendor = o.vendor;
    sdkVersion = o.sdkVersion;
    vendorVersion = o.vendorVersion;
    category = o.category;
    return *this;
}

void CVTXEffectModuleCfg::mergeMembers(const CVTXEffectModuleCfg& o)
{
    MergeMember(name, o.name);
    MergeMember(editorWindowOpen, o.editorWindowOpen);
    MergeMember(bypass, o.bypass);
    // An empty incoming list leaves this module's parameters alone. A non-empty one replaces the
    // whole list instead of merging element by element, so three incoming parameters over five
    // existing ones leave three.
    if (!o.parameters.empty())
        AssignList<CVTXAudioParameterCfg>(parameters, o.parameters);
    MergeMember(state, o.state);
    MergeMember(processing, o.processing);
    MergeMember(solo, o.solo);
    MergeMember(lastProgramNo, o.lastProgramNo);
    MergeMember(lastProgramName, o.lastProgramName);
    MergeMember(identifier, o.identifier);
    MergeMember(windowPositionX, o.windowPositionX);
    MergeMember(windowPositionY, o.windowPositionY);
    MergeMember(windowPositionWidth, o.windowPositionWidth);
    MergeMember(windowPositionHeight, o.windowPositionHeight);
    MergeMember(loaded, o.loaded);
    MergeMember(inputSideChainIDs, o.inputSideChainIDs);
    MergeMember(sideChainIDs, o.sideChainIDs);
    MergeMember(factoryPresets, o.factoryPresets);
    MergeMember(hasEditor, o.hasEditor);
    MergeMember(filePath, o.filePath);
    MergeMember(vendor, o.vendor);
    MergeMember(sdkVersion, o.sdkVersion);
    MergeMember(vendorVersion, o.vendorVersion);
    MergeMember(category, o.category);
}

void CVTXEffectModuleCfg::resetToUnset()
{
    name.clear();
    // All six tribools become indeterminate in one chained assignment.
    editorWindowOpen = bypass = processing = solo = loaded = hasEditor = boost::logic::indeterminate;
    parameters.clear();
    state.clear();
    lastProgramNo = kVTXUnsetLong;
    lastProgramName.clear();
    identifier.clear();
    windowPositionX = windowPositionY = windowPositionWidth = windowPositionHeight = kVTXUnsetLong;
    inputSideChainIDs.clear();
    sideChainIDs.clear();
    factoryPresets.clear();
    filePath.clear();
    vendor.clear();
    sdkVersion.clear();
    vendorVersion.clear();
    category.clear();
}

void CVTXEffectModuleCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    d.AddAttribute(new CVTXAttribute<tribool>("Editor Window Open", &editorWindowOpen));
    d.AddAttribute(new CVTXAttribute<tribool>("Bypass", &bypass));
    // The create factory builds a CVTXAudioParameterCfg for each element when the list is read
    // from plist.
    d.AddAttribute(new CVTXAttribute<VTXObjectList>("Parameters", &parameters, &CVTXAudioParameterCfg::create));
    // The plug-in state is kept as raw bytes.
    d.AddAttribute(new CVTXAttribute<std::vector<char>>("State", &state));
    d.AddAttribute(new CVTXAttribute<tribool>("Processing", &processing));
    d.AddAttribute(new CVTXAttribute<tribool>("Solo", &solo));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Last Program No.", &lastProgramNo));
    d.AddAttribute(new CVTXAttribute<std::string>("Last Program Name", &lastProgramName));
    d.AddAttribute(new CVTXAttribute<std::string>("Identifier", &identifier));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Window Position X", &windowPositionX));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Window Position Y", &windowPositionY));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Window Position Width", &windowPositionWidth));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Window Position Height", &windowPositionHeight));
    d.AddAttribute(new CVTXAttribute<tribool>("Loaded", &loaded));
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Input Side Chain IDs", &inputSideChainIDs));
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Side Chain IDs", &sideChainIDs));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Factory Presets", &factoryPresets));
    d.AddAttribute(new CVTXAttribute<tribool>("Has Editor", &hasEditor));
    d.AddAttribute(new CVTXAttribute<std::string>("File Path", &filePath));
    d.AddAttribute(new CVTXAttribute<std::string>("Vendor", &vendor));
    d.AddAttribute(new CVTXAttribute<std::string>("SDK Version", &sdkVersion));
    d.AddAttribute(new CVTXAttribute<std::string>("Vendor Version", &vendorVersion));
    d.AddAttribute(new CVTXAttribute<std::string>("Category", &category));
}

// After this, the strings and vectors are empty, the editor is open and available, the other flags
// are false, the program number is 0, and the window sits at 0,0 with a size of 100 by 100.
void CVTXEffectModuleCfg::setDefaults()
{
    name.clear();
    lastProgramName.clear();
    identifier.clear();
    filePath.clear();
    vendor.clear();
    sdkVersion.clear();
    vendorVersion.clear();
    category.clear();
    editorWindowOpen = true;
    bypass = false;
    processing = false;
    solo = false;
    loaded = false;
    hasEditor = true;
    lastProgramNo = 0;
    windowPositionX = 0;
    windowPositionY = 0;
    windowPositionWidth = 100;
    windowPositionHeight = 100;
    // Existing parameters are kept and each one is defaulted in place; for a parameter that
    // defaulting is a no-op, because its setDefaults is empty.
    DefaultEachChild(parameters);
    state.clear();
    inputSideChainIDs.clear();
    sideChainIDs.clear();
    factoryPresets.clear();
}

bool CVTXEffectModuleCfg::operator==(const CVTXEffectModuleCfg& o) const
{
    // Tribools use TriboolMatches, parameters use SameObjects, and the plug-in state bytes must be
    // identical.
    return name == o.name && TriboolMatches(editorWindowOpen, o.editorWindowOpen) && TriboolMatches(bypass, o.bypass) &&
           SameObjects(parameters, o.parameters) && state == o.state && TriboolMatches(processing, o.processing) &&
           TriboolMatches(solo, o.solo) && lastProgramNo == o.lastProgramNo && lastProgramName == o.lastProgramName &&
           identifier == o.identifier && windowPositionX == o.windowPositionX &&
           windowPositionY == o.windowPositionY && windowPositionWidth == o.windowPositionWidth &&
           windowPositionHeight == o.windowPositionHeight && TriboolMatches(loaded, o.loaded) &&
           inputSideChainIDs == o.inputSideChainIDs && sideChainIDs == o.sideChainIDs &&
           factoryPresets == o.factoryPresets && TriboolMatches(hasEditor, o.hasEditor) && filePath == o.filePath &&
           vendor == o.vendor && sdkVersion == o.sdkVersion && vendorVersion == o.vendorVersion &&
           category == o.category;
}

// Out-of-range indices give an empty pointer, so with three parameters, index 3 returns empty; so
// does an element that is not a CVTXAudioParameterCfg.
boost::shared_ptr<CVTXAudioParameterCfg> CVTXEffectModuleCfg::GetParameter(std::size_t index) const
{
    if (index >= parameters.size())
        return boost::shared_ptr<CVTXAudioParameterCfg>();
    return boost::dynamic_pointer_cast<CVTXAudioParameterCfg>(parameters[index]);
}

// ------------------------------------------------------------ chain content

CVTXChainContentCfg::CVTXChainContentCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXChainContentCfg& CVTXChainContentCfg::operator=(const CVTXChainContentCfg& o)
{
    if (this == &o)
        return *this;
    name = o.name;
    // Assigning through the reference copies the source child's contents into this record's own
    // child object, so the pointer is never shared; this relies on both children existing, which
    // resetToUnset guarantees.
    ApplicationId() = o.ApplicationId();
    AssignNumbered<CVTXEffectModuleCfg>(effectModules, o.effectModules);
    return *this;
}

void CVTXChainContentCfg::mergeMembers(const CVTXChainContentCfg& o)
{
    MergeMember(name, o.name);
    // The application id is merged as a child object, and the effect modules are merged by number.
    MergeChild(applicationId, o.applicationId);
    MergeNumbered<CVTXEffectModuleCfg>(effectModules, o.effectModules);
}

void CVTXChainContentCfg::resetToUnset()
{
    // An application id that already exists is kept rather than replaced, so ApplicationId()
    // always has an object to return. Its own contents are not reset here.
    name.clear();
    effectModules.clear();
    if (!applicationId)
        applicationId.reset(new CVTXApplicationIdCfg());
}

void CVTXChainContentCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    // The create factory builds the child when "Application Id" is read; "Effect Module" entries
    // are numbered and each becomes a CVTXEffectModuleCfg.
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Application Id", &applicationId, &CVTXApplicationIdCfg::create));
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXLongToObjectMap>("Effect Module", &effectModules, &CVTXEffectModuleCfg::create));
}

void CVTXChainContentCfg::setDefaults()
{
    // Existing effect modules keep their numbers and are each defaulted, and the application id
    // child is defaulted too.
    DefaultEachChild(effectModules);
    ApplicationId().setDefaults();
}

bool CVTXChainContentCfg::operator==(const CVTXChainContentCfg& o) const
{
    // The application id is compared through its operator!=, and the effect modules through
    // NumberedEqual with the flag false.
    return name == o.name && !(ApplicationId() != o.ApplicationId()) &&
           NumberedEqual<CVTXEffectModuleCfg>(effectModules, o.effectModules, false);
}

// Returns a reference to the child, which resetToUnset ensures exists.
CVTXApplicationIdCfg& CVTXChainContentCfg::ApplicationId() const { return ChildAs<CVTXApplicationIdCfg>(applicationId); }

// Returns an empty pointer when no effect module has this number.
boost::shared_ptr<CVTXEffectModuleCfg> CVTXChainContentCfg::GetEffect(VTXLong number) const
{
    return NumberedChild<CVTXEffectModuleCfg>(effectModules, number);
}

// -------------------------------------------------------------------- chain

CVTXChainCfg::CVTXChainCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXChainCfg& CVTXChainCfg::operator=(const CVTXChainCfg& o)
{
    // Returns early on self-assignment before the colour list is reassigned.
    if (this == &o)
        return *this;
    chainName = o.chainName;
    chainType = o.chainType;
    contentID = o.contentID;
    solo = o.solo;
    mute = o.mute;
    link = o.link;
    metersEnabled = o.metersEnabled;
    pan = o.pan;
    inputChannelsSetup = o.inputChannelsSetup;
    outputChannelsSetup = o.outputChannelsSetup;
    inputLevels = o.inputLevels;
    outputLevels = o.outputLevels;
    channelNames = o.channelNames;
    // Channel colours are copied through AssignList as CVTXColorCfg records, while names, levels
    // and mute flags are copied as plain vectors.
    AssignList<CVTXColorCfg>(channelColors, o.channelColors);
    channelsMute = o.channelsMute;
    return *this;
}

void CVTXChainCfg::mergeMembers(const CVTXChainCfg& o)
{
    MergeMember(chainName, o.chainName);
    MergeMember(chainType, o.chainType);
    MergeMember(contentID, o.contentID);
    MergeMember(solo, o.solo);
    MergeMember(mute, o.mute);
    MergeMember(link, o.link);
    MergeMember(metersEnabled, o.metersEnabled);
    MergeMember(pan, o.pan);
    MergeMember(inputChannelsSetup, o.inputChannelsSetup);
    MergeMember(outputChannelsSetup, o.outputChannelsSetup);
    MergeMember(inputLevels, o.inputLevels);
    MergeMember(outputLevels, o.outputLevels);
    MergeMember(channelNames, o.channelNames);
    // Same rule as for effect parameters: an empty incoming colour list changes nothing, and a
    // non-empty one replaces the whole list.
    if (!o.channelColors.empty())
        AssignList<CVTXColorCfg>(channelColors, o.channelColors);
    MergeMember(channelsMute, o.channelsMute);
}

void CVTXChainCfg::resetToUnset()
{
    // chainName and chainType are not touched here or in setDefaults, so they keep whatever they
    // held before.
    contentID = kVTXUnsetLong;
    solo = mute = link = metersEnabled = boost::logic::indeterminate;
    pan = kVTXUnsetDouble;
    inputChannelsSetup.clear();
    outputChannelsSetup.clear();
    inputLevels.clear();
    outputLevels.clear();
    channelNames.clear();
    channelColors.clear();
    channelsMute.clear();
}

void CVTXChainCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Chain Name", &chainName));
    d.AddAttribute(new CVTXAttribute<std::string>("Chain Type", &chainType));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Content ID", &contentID));
    d.AddAttribute(new CVTXAttribute<tribool>("Solo", &solo));
    d.AddAttribute(new CVTXAttribute<tribool>("Mute", &mute));
    d.AddAttribute(new CVTXAttribute<tribool>("Link", &link));
    d.AddAttribute(new CVTXAttribute<tribool>("Meters Enabled", &metersEnabled));
    d.AddAttribute(new CVTXAttribute<double>("Pan", &pan));
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Input Channels Setup", &inputChannelsSetup));
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Output Channels Setup", &outputChannelsSetup));
    d.AddAttribute(new CVTXAttribute<std::vector<float>>("Input Levels", &inputLevels));
    d.AddAttribute(new CVTXAttribute<std::vector<float>>("Output Levels", &outputLevels));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Channel Names", &channelNames));
    d.AddAttribute(new CVTXAttribute<VTXObjectList>("Channel Colors", &channelColors, &CVTXColorCfg::create));
    d.AddAttribute(new CVTXAttribute<std::vector<tribool>>("Channels Mute", &channelsMute));
}

void CVTXChainCfg::setDefaults()
{
    // A default chain has content 0, is neither soloed, muted nor linked, shows its meters and has
    // a pan of 0.0.
    contentID = 0;
    solo = false;
    mute = false;
    link = false;
    metersEnabled = true;
    pan = 0.0;
    inputChannelsSetup.clear();
    outputChannelsSetup.clear();
    inputLevels.clear();
    outputLevels.clear();
    channelNames.clear();
    channelsMute.clear();
    // The colour records are kept and each one is defaulted in place, while the other per-channel
    // vectors are emptied.
    DefaultEachChild(channelColors);
}

bool CVTXChainCfg::operator==(const CVTXChainCfg& o) const
{
    // channelsMute goes through MuteFlagsMatch, so the lists must be the same length but an unset
    // flag matches either value; pan and the level vectors must be exactly equal.
    return chainName == o.chainName && chainType == o.chainType && contentID == o.contentID &&
           TriboolMatches(solo, o.solo) && TriboolMatches(mute, o.mute) && TriboolMatches(link, o.link) &&
           TriboolMatches(metersEnabled, o.metersEnabled) && pan == o.pan &&
           inputChannelsSetup == o.inputChannelsSetup && outputChannelsSetup == o.outputChannelsSetup &&
           inputLevels == o.inputLevels && outputLevels == o.outputLevels && channelNames == o.channelNames &&
           SameObjects(channelColors, o.channelColors) && MuteFlagsMatch(channelsMute, o.channelsMute);
}

// ------------------------------------------------------------------- chains

CVTXChainsCfg::CVTXChainsCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXChainsCfg& CVTXChainsCfg::operator=(const CVTXChainsCfg& o)
{
    // The whole numbered map of chains is replaced through AssignNumbered.
    AssignNumbered<CVTXChainCfg>(chains, o.chains);
    return *this;
}

// Merging happens per number through MergeNumbered on the chain map.
void CVTXChainsCfg::mergeMembers(const CVTXChainsCfg& o) { MergeNumbered<CVTXChainCfg>(chains, o.chains); }

// Reset and setDefaults both empty the map, so a defaulted collection holds no chains.
void CVTXChainsCfg::resetToUnset() { chains.clear(); }

void CVTXChainsCfg::declareAttributes()
{
    // Each numbered "Chain Config" entry read from plist becomes a CVTXChainCfg through its create
    // factory.
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLongToObjectMap>("Chain Config", &chains, &CVTXChainCfg::create));
}

void CVTXChainsCfg::setDefaults() { chains.clear(); }

bool CVTXChainsCfg::operator==(const CVTXChainsCfg& o) const
{
    // Both collections are equal only when NumberedEqual, with the flag false, finds their chain
    // maps equal.
    return NumberedEqual<CVTXChainCfg>(chains, o.chains, false);
}

// Returns an empty pointer when the number is absent or its entry is not a CVTXChainCfg.
boost::shared_ptr<CVTXChainCfg> CVTXChainsCfg::GetChain(VTXLong number) const
{
    return NumberedChild<CVTXChainCfg>(chains, number);
}

// ----------------------------------------------------------- chain contents

CVTXChainContentsCfg::CVTXChainContentsCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXChainContentsCfg& CVTXChainContentsCfg::operator=(const CVTXChainContentsCfg& o)
{
    // The whole numbered map of chain contents is replaced through AssignNumbered.
    AssignNumbered<CVTXChainContentCfg>(contents, o.contents);
    return *this;
}

void CVTXChainContentsCfg::mergeMembers(const CVTXChainContentsCfg& o)
{
    MergeNumbered<CVTXChainContentCfg>(contents, o.contents);
}

// Like the chain collection, a reset or defaulted content collection holds no entries.
void CVTXChainContentsCfg::resetToUnset() { contents.clear(); }

void CVTXChainContentsCfg::declareAttributes()
{
    // Each numbered "Chain Content" entry becomes a CVTXChainContentCfg through its create
    // factory.
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXLongToObjectMap>("Chain Content", &contents, &CVTXChainContentCfg::create));
}

void CVTXChainContentsCfg::setDefaults() { contents.clear(); }

bool CVTXChainContentsCfg::operator==(const CVTXChainContentsCfg& o) const
{
    return NumberedEqual<CVTXChainContentCfg>(contents, o.contents, false);
}

// Returns an empty pointer when no content has this number or the entry is of another type.
boost::shared_ptr<CVTXChainContentCfg> CVTXChainContentsCfg::GetContent(VTXLong number) const
{
    return NumberedChild<CVTXChainContentCfg>(contents, number);
}

}  // namespace Veltrix
