/*
 * Holds five configuration records that each follow one pattern: the constructor first calls
 * resetToUnset and then declareAttributes, which binds key names to member addresses in the base's
 * m_dictionary. setDefaults fills in starting values, mergeMembers folds another record in member
 * by member, and operator== compares the members. The foot pedal records work as a pair.
 * CVTXUSBCfg::setDefaults builds one CVTXUSBPedalCfg for each row of a built-in table and stores
 * that row's button map twice, so a later merge can tell a map the user changed from the model's
 * own.
 */
#include "VTXNetworkCfg.h"

#include "VTXDictionary.h"

namespace Veltrix {

using boost::logic::tribool;

// ---- CVTXNetworkCfg ----

CVTXNetworkCfg::CVTXNetworkCfg()
{
    // The attributes keep pointers into this object, so reads and writes through m_dictionary
    // change these members in place.
    resetToUnset();
    declareAttributes();
}

// Only the three bound members are assigned; the dictionary and its attribute pointers stay this
// object's own.
CVTXNetworkCfg& CVTXNetworkCfg::operator=(const CVTXNetworkCfg& o)
{
    serverEnabled = o.serverEnabled;
    serverIPAddress = o.serverIPAddress;
    serverPort = o.serverPort;
    return *this;
}

void CVTXNetworkCfg::mergeMembers(const CVTXNetworkCfg& o)
{
    MergeMember(serverEnabled, o.serverEnabled);
    MergeMember(serverIPAddress, o.serverIPAddress);
    MergeMember(serverPort, o.serverPort);
}

void CVTXNetworkCfg::resetToUnset()
{
    // Indeterminate stands for "not given", and operator== lets it match either value.
    serverEnabled = boost::logic::indeterminate;
    serverIPAddress.clear();
    serverPort = kVTXUnsetLong;
}

void CVTXNetworkCfg::declareAttributes()
{
    // The quoted strings are the key names under which the members are written and read.
    m_dictionary->AddAttribute(new CVTXAttribute<tribool>("Server Enabled", &serverEnabled));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Server IP Address", &serverIPAddress));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Server Port", &serverPort));
}

void CVTXNetworkCfg::setDefaults()
{
    // A new endpoint points at the local machine, port 5001, with the server switched off.
    serverEnabled = false;
    serverIPAddress = "127.0.0.1";
    serverPort = 5001;
}

bool CVTXNetworkCfg::operator==(const CVTXNetworkCfg& o) const
{
    return serverIPAddress == o.serverIPAddress && serverPort == o.serverPort &&
           TriboolMatches(serverEnabled, o.serverEnabled);
}

// ---- CVTXTrackingToolCfg ----

CVTXTrackingToolCfg::CVTXTrackingToolCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXTrackingToolCfg& CVTXTrackingToolCfg::operator=(const CVTXTrackingToolCfg& o)
{
    mode = o.mode;
    namedMaps = o.namedMaps;
    return *this;
}

void CVTXTrackingToolCfg::mergeMembers(const CVTXTrackingToolCfg& o)
{
    MergeMember(mode, o.mode);
    MergeMember(namedMaps, o.namedMaps);
}

void CVTXTrackingToolCfg::resetToUnset()
{
    mode = kVTXUnsetLong;
    namedMaps.clear();
}

void CVTXTrackingToolCfg::declareAttributes() {}

// Nothing is set here, so the members keep the unset values that resetToUnset gave them.
void CVTXTrackingToolCfg::setDefaults() {}

bool CVTXTrackingToolCfg::operator==(const CVTXTrackingToolCfg& o) const
{
    return mode == o.mode && namedMaps == o.namedMaps;
}

// ---- CVTXOfflineProcessorCfg ----

CVTXOfflineProcessorCfg::CVTXOfflineProcessorCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXOfflineProcessorCfg& CVTXOfflineProcessorCfg::operator=(const CVTXOfflineProcessorCfg& o)
{
    sourceFilePath = o.sourceFilePath;
    sampleRate = o.sampleRate;
    bufferSize = o.bufferSize;
    isProcessing = o.isProcessing;
    return *this;
}

void CVTXOfflineProcessorCfg::mergeMembers(const CVTXOfflineProcessorCfg& o)
{
    MergeMember(sourceFilePath, o.sourceFilePath);
    MergeMember(sampleRate, o.sampleRate);
    MergeMember(bufferSize, o.bufferSize);
    MergeMember(isProcessing, o.isProcessing);
}

void CVTXOfflineProcessorCfg::resetToUnset()
{
    sourceFilePath.clear();
    // Every member is unset here, including the tribool, which becomes indeterminate rather than
    // false.
    sampleRate = kVTXUnsetDouble;
    bufferSize = kVTXUnsetLong;
    isProcessing = boost::logic::indeterminate;
}

void CVTXOfflineProcessorCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Source File Path", &sourceFilePath));
    m_dictionary->AddAttribute(new CVTXAttribute<double>("Sample Rate", &sampleRate));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Buffer Size", &bufferSize));
    m_dictionary->AddAttribute(new CVTXAttribute<tribool>("Is Processing", &isProcessing));
}

void CVTXOfflineProcessorCfg::setDefaults()
{
    sourceFilePath.clear();
    // The defaults have no source file, a 44100 Hz rate, a 512 buffer and processing off.
    sampleRate = 44100.0;
    bufferSize = 512;
    isProcessing = false;
}

bool CVTXOfflineProcessorCfg::operator==(const CVTXOfflineProcessorCfg& o) const
{
    return sourceFilePath == o.sourceFilePath && sampleRate == o.sampleRate && bufferSize == o.bufferSize &&
           TriboolMatches(isProcessing, o.isProcessing);
}

// ---- CVTXUSBPedalCfg ----

CVTXUSBPedalCfg::CVTXUSBPedalCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXUSBPedalCfg& CVTXUSBPedalCfg::operator=(const CVTXUSBPedalCfg& o)
{
    // operator== compares name, ids and mapping, so an equal source copies nothing; defaultMapping
    // is never copied on either path.
    if (*this == o)
        return *this;
    mapping = o.mapping;
    vendorId = o.vendorId;
    productId = o.productId;
    name = o.name;
    return *this;
}

void CVTXUSBPedalCfg::mergeMembers(const CVTXUSBPedalCfg& o)
{
    MergeMember(vendorId, o.vendorId);
    MergeMember(productId, o.productId);
    MergeMember(name, o.name);
    // A map that equals the model's built-in map carries no choice of the user.
    if (o.mapping != defaultMapping)
        mapping = o.mapping;
}

void CVTXUSBPedalCfg::resetToUnset()
{
    vendorId = kVTXUnsetLong;
    productId = kVTXUnsetLong;
    name.clear();
    mapping.clear();
    // With defaultMapping cleared, mergeMembers takes any incoming map except an empty one. For
    // example, {1:0} differs from {} and replaces the current map, while {} equals {} and is
    // ignored.
    defaultMapping.clear();
}

void CVTXUSBPedalCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("VID", &vendorId));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("PID", &productId));
    m_dictionary->AddAttribute(new CVTXAttribute<std::map<VTXLong, VTXLong>>("Mapping", &mapping));
}

// Mapping and defaultMapping stay empty here; only CVTXUSBCfg::setDefaults gives pedals their
// built-in maps.
void CVTXUSBPedalCfg::setDefaults()
{
    vendorId = 0;
    productId = 0;
    name = "Default";
}

bool CVTXUSBPedalCfg::operator==(const CVTXUSBPedalCfg& o) const
{
    return name == o.name && vendorId == o.vendorId && productId == o.productId && mapping == o.mapping;
}

// ---- CVTXUSBCfg ----

namespace {

struct SBuiltInPedal {
    const char* name;
    VTXLong vendorId;
    VTXLong productId;
    // For example, the row with 1, 0, 2 maps button bit 1 to forward, bit 2 to play/pause and bit
    // 4 to rewind.
    VTXLong actionOfBit1, actionOfBit2, actionOfBit4;  // 0 play/pause, 1 forward, 2 rewind
};

// The row order becomes the order of supported. mergeMembers pairs pedals by index, so reordering
// or inserting rows changes which stored pedal merges into which.
const SBuiltInPedal kBuiltInPedals[] = {
    {"Phillips_LFH_2330", 0x0911, 0x091A, 1, 0, 2},
    {"Phillips_LFH_2320", 0x0911, 0x1844, 1, 0, 2},
    {"Phillips_LFH_6220", 0x0911, 0x184C, 2, 1, 0},
    {"Olympus", 0x07B4, 0x0218, 2, 1, 0},
    {"Olympus RS31H", 0x07B4, 0x025F, 1, 0, 2},
    {"Infinity USB2", 0x05F3, 0x00FF, 2, 0, 1},
};

}  // namespace

CVTXUSBCfg::CVTXUSBCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXUSBCfg& CVTXUSBCfg::operator=(const CVTXUSBCfg& o)
{
    if (*this == o)
        return *this;
    supported = o.supported;
    enabled = o.enabled;
    playModeHold = o.playModeHold;
    return *this;
}

void CVTXUSBCfg::mergeMembers(const CVTXUSBCfg& o)
{
    MergeMember(enabled, o.enabled);
    MergeMember(playModeHold, o.playModeHold);
    // Pedals merge by position, and only when both lists have the same length.
    if (supported.size() != o.supported.size())
        return;
    // A null pedal on this side is skipped, and the other side's pedal at the same index is passed
    // as a raw pointer.
    for (std::size_t i = 0; i < supported.size(); ++i)
        if (supported[i])
            supported[i]->mergeFrom(o.supported[i].get());
}

void CVTXUSBCfg::resetToUnset()
{
    supported.clear();
    enabled = boost::logic::indeterminate;
    playModeHold = boost::logic::indeterminate;
}

void CVTXUSBCfg::declareAttributes()
{
    // When the list is read, CVTXUSBPedalCfg::create makes each pedal object.
    m_dictionary->AddAttribute(new CVTXAttribute<VTXObjectList>("Supported", &supported, &CVTXUSBPedalCfg::create));
    m_dictionary->AddAttribute(new CVTXAttribute<tribool>("Enabled", &enabled));
    m_dictionary->AddAttribute(new CVTXAttribute<tribool>("PlayModeHold", &playModeHold));
}

void CVTXUSBCfg::setDefaults()
{
    supported.clear();
    enabled = false;
    playModeHold = false;
    for (const SBuiltInPedal& model : kBuiltInPedals) {
        // Each pedal is constructed unset and then gets the model's name, ids and map.
        boost::shared_ptr<CVTXUSBPedalCfg> pedal(new CVTXUSBPedalCfg());
        pedal->name = model.name;
        pedal->vendorId = model.vendorId;
        pedal->productId = model.productId;
        // The map keys are the button bit masks 1, 2 and 4, and the values are the actions from
        // the table row.
        pedal->mapping = {{1, model.actionOfBit1}, {2, model.actionOfBit2}, {4, model.actionOfBit4}};
        // Keeping a copy of the built-in map is what lets mergeMembers ignore an incoming map that
        // only repeats it.
        pedal->defaultMapping = pedal->mapping;
        supported.push_back(pedal);
    }
}

bool CVTXUSBCfg::operator==(const CVTXUSBCfg& o) const
{
    // The switches use TriboolSame, unlike the TriboolMatches used by the other records.
    return supported == o.supported && TriboolSame(enabled, o.enabled) && TriboolSame(playModeHold, o.playModeHold);
}

}  // namespace Veltrix
