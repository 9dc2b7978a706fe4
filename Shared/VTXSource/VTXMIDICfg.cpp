/*
 * Defines the MIDI configuration records: single devices and their numbered lists, the interface
 * settings that own an input list and an output list, and control and note routes grouped under a
 * routes record. Every record follows one cycle: the constructor first resets each member to its
 * unset marker and then registers the members under names in its dictionary. Numbered lists live
 * in a VTXLongToObjectMap and are copied by cloning, merged entry by entry and compared through
 * the helpers in the anonymous namespace. The two container records create their child lists on
 * the first reset and keep them through assignment, so after construction or assignment both
 * children are present for the typed accessors.
 */
#include "VTXMIDICfg.h"

#include "VTXDictionary.h"

namespace Veltrix {

namespace {

using boost::logic::tribool;

// Numbered lists merge by number: a known number merges, a new one is copied in.
template <class Entry>
void MergeNumbered(VTXLongToObjectMap& dst, const VTXLongToObjectMap& src)
{
    // Example: dst {1: A} and src {1: B, 2: C} give dst {1: A merged with B, 2: a clone of C};
    // null entries of src are skipped and leave dst as it was.
    for (const auto& entry : src) {
        if (!entry.second)
            continue;
        auto own = dst.find(entry.first);
        // A null object held in dst under a known number counts as absent and is replaced by a
        // clone instead of being merged into.
        if (own != dst.end() && own->second)
            own->second->mergeFrom(entry.second.get());
        else
            dst[entry.first] = CloneChild(entry.second, &Entry::create);
    }
}

// Numbered lists never share their entries.
template <class Entry>
void AssignNumbered(VTXLongToObjectMap& dst, const VTXLongToObjectMap& src)
{
    // The early return is needed: clearing dst first would empty the very map being copied from.
    if (&dst == &src)
        return;
    // Entries that hold null in src are dropped, so the copy can hold fewer numbers than the
    // source.
    dst.clear();
    for (const auto& entry : src)
        if (entry.second)
            dst[entry.first] = CloneChild(entry.second, &Entry::create);
}

// Every entry of `a` has an equal entry under the same number in `b`.
template <class Entry>
bool NumberedContained(const VTXLongToObjectMap& a, const VTXLongToObjectMap& b)
{
    // Only a's numbers are walked, so an empty a is contained in every b; callers that need
    // equality must also compare sizes.
    for (const auto& entry : a) {
        const auto other = b.find(entry.first);
        if (other == b.end())
            return false;
        // The same pointer, including null under the same number on both sides, counts as equal
        // without a cast.
        if (entry.second == other->second)
            continue;
        const auto* x = dynamic_cast<const Entry*>(entry.second.get());
        const auto* y = dynamic_cast<const Entry*>(other->second.get());
        // A null on one side only, or an object of another class, makes the lists unequal;
        // otherwise the entries' own operator!= decides.
        if (!x || !y || *x != *y)
            return false;
    }
    return true;
}

// Gives defaults only to entries already present; it neither adds nor removes numbers and skips
// null entries.
void SetDefaultsOfEach(const VTXLongToObjectMap& entries)
{
    for (const auto& entry : entries)
        if (entry.second)
            entry.second->setDefaults();
}

// Creates a child only where none is held, so an existing child keeps its contents; the
// resetToUnset methods of the container records rely on this.
void EnsureChild(CVTXSerializablePtr& child, VTXCreator creator)
{
    if (!child)
        child.reset(creator());
}

// Copies into the own child; the owner keeps holding one even when the source has none.
void AssignOwnChild(CVTXSerializablePtr& dst, const CVTXSerializablePtr& src, VTXCreator creator)
{
    AssignChild(dst, src, creator);
    EnsureChild(dst, creator);
}

// Two nulls or the same object are equal; a null on one side only, or a child that is not of class
// Child, makes the records unequal.
template <class Child>
bool ChildrenEqual(const CVTXSerializablePtr& a, const CVTXSerializablePtr& b)
{
    if (a == b)
        return true;
    const auto* x = dynamic_cast<const Child*>(a.get());
    const auto* y = dynamic_cast<const Child*>(b.get());
    return x && y && *x == *y;
}

}  // namespace

// ---- CVTXMIDIDeviceCfg ----

CVTXMIDIDeviceCfg::CVTXMIDIDeviceCfg()
{
    // Without this reset deviceTempo would start uninitialized, since the class gives it no
    // initializer.
    resetToUnset();
    declareAttributes();
}

// Copies only the three data members, so the dictionary keeps pointing at this object's own
// fields; a self-assignment copies each member onto itself and changes nothing.
CVTXMIDIDeviceCfg& CVTXMIDIDeviceCfg::operator=(const CVTXMIDIDeviceCfg& o)
{
    deviceName = o.deviceName;
    enabled = o.enabled;
    deviceTempo = o.deviceTempo;
    return *this;
}

void CVTXMIDIDeviceCfg::mergeMembers(const CVTXMIDIDeviceCfg& o)
{
    MergeMember(deviceName, o.deviceName);
    MergeMember(enabled, o.enabled);
    MergeMember(deviceTempo, o.deviceTempo);
}

void CVTXMIDIDeviceCfg::resetToUnset()
{
    // An empty name, an indeterminate tribool and kVTXUnsetDouble are the unset markers here.
    deviceName.clear();
    enabled = boost::logic::indeterminate;
    deviceTempo = kVTXUnsetDouble;
}

void CVTXMIDIDeviceCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Device Name", &deviceName));
    m_dictionary->AddAttribute(new CVTXAttribute<tribool>("Enabled", &enabled));
    m_dictionary->AddAttribute(new CVTXAttribute<double>("Device Tempo", &deviceTempo));
}

void CVTXMIDIDeviceCfg::setDefaults()
{
    // The device name is left as it is: defaults give enabled true and a tempo of 120.0 but never
    // make up a name.
    enabled = true;
    deviceTempo = 120.0;
}

bool CVTXMIDIDeviceCfg::operator==(const CVTXMIDIDeviceCfg& o) const
{
    // The tribool goes through TriboolMatches because == on boost tribools yields a tribool, not a
    // plain bool.
    return deviceName == o.deviceName && deviceTempo == o.deviceTempo && TriboolMatches(enabled, o.enabled);
}

// ---- CVTXMIDIDevicesCfg ----

CVTXMIDIDevicesCfg::CVTXMIDIDevicesCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXMIDIDevicesCfg& CVTXMIDIDevicesCfg::operator=(const CVTXMIDIDevicesCfg& o)
{
    // Replaces the whole list with clones of o's devices; devices that this list held and o lacks
    // are dropped.
    AssignNumbered<CVTXMIDIDeviceCfg>(devices, o.devices);
    return *this;
}

void CVTXMIDIDevicesCfg::mergeMembers(const CVTXMIDIDevicesCfg& o)
{
    // Unlike assignment, devices only this list holds are kept, and devices present on both sides
    // are merged in place.
    MergeNumbered<CVTXMIDIDeviceCfg>(devices, o.devices);
}

void CVTXMIDIDevicesCfg::resetToUnset()
{
    devices.clear();
}

void CVTXMIDIDevicesCfg::declareAttributes()
{
    // The attribute gets the device factory so that it can make CVTXMIDIDeviceCfg objects for the
    // numbered entries.
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXLongToObjectMap>("Device", &devices, &CVTXMIDIDeviceCfg::create));
}

void CVTXMIDIDevicesCfg::setDefaults()
{
    // Defaults go to each device already listed; an empty list stays empty.
    SetDefaultsOfEach(devices);
}

bool CVTXMIDIDevicesCfg::operator==(const CVTXMIDIDevicesCfg& o) const
{
    // There is no size check here: a list with no devices equals any other list, so {} == {0: X}
    // is true while {0: X} == {} is false.
    return NumberedContained<CVTXMIDIDeviceCfg>(devices, o.devices);
}

// ---- CVTXMIDICfg ----

CVTXMIDICfg::CVTXMIDICfg()
{
    resetToUnset();
    declareAttributes();
}

// Returns null when midiInputs is empty or holds a record of another class; after construction it
// holds one made by CVTXMIDIDevicesCfg::create.
CVTXMIDIDevicesCfg* CVTXMIDICfg::inputs() const
{
    return dynamic_cast<CVTXMIDIDevicesCfg*>(midiInputs.get());
}

// Same rule as inputs(), applied to midiOutputs.
CVTXMIDIDevicesCfg* CVTXMIDICfg::outputs() const
{
    return dynamic_cast<CVTXMIDIDevicesCfg*>(midiOutputs.get());
}

CVTXMIDICfg& CVTXMIDICfg::operator=(const CVTXMIDICfg& o)
{
    // The self check keeps AssignOwnChild from assigning each child onto itself.
    if (this == &o)
        return *this;
    tempo = o.tempo;
    midiInputsEnabled = o.midiInputsEnabled;
    midiOutputsEnabled = o.midiOutputsEnabled;
    synchronizationOn = o.synchronizationOn;
    learnOn = o.learnOn;
    running = o.running;
    syncDeviceName = o.syncDeviceName;
    // After these calls both children exist even if o lacked one, which keeps the rule that this
    // record holds both lists.
    AssignOwnChild(midiInputs, o.midiInputs, &CVTXMIDIDevicesCfg::create);
    AssignOwnChild(midiOutputs, o.midiOutputs, &CVTXMIDIDevicesCfg::create);
    return *this;
}

void CVTXMIDICfg::mergeMembers(const CVTXMIDICfg& o)
{
    MergeMember(tempo, o.tempo);
    MergeMember(midiInputsEnabled, o.midiInputsEnabled);
    MergeMember(midiOutputsEnabled, o.midiOutputsEnabled);
    MergeMember(synchronizationOn, o.synchronizationOn);
    MergeMember(learnOn, o.learnOn);
    MergeMember(running, o.running);
    // "Sync Device Name" follows the devices found on this machine, not a merge.
    MergeChild(midiInputs, o.midiInputs);
    MergeChild(midiOutputs, o.midiOutputs);
}

void CVTXMIDICfg::resetToUnset()
{
    tempo = kVTXUnsetDouble;
    midiInputsEnabled = boost::logic::indeterminate;
    midiOutputsEnabled = boost::logic::indeterminate;
    synchronizationOn = boost::logic::indeterminate;
    learnOn = boost::logic::indeterminate;
    running = boost::logic::indeterminate;
    // In the constructor these calls create both lists; on later resets they find the lists
    // present and do nothing, so the devices survive.
    EnsureChild(midiInputs, &CVTXMIDIDevicesCfg::create);
    EnsureChild(midiOutputs, &CVTXMIDIDevicesCfg::create);
}

void CVTXMIDICfg::declareAttributes()
{
    auto& d = *m_dictionary;
    // running is the only member given no attribute here, so the dictionary has no name for it.
    d.AddAttribute(new CVTXAttribute<double>("Tempo", &tempo));
    d.AddAttribute(new CVTXAttribute<tribool>("Midi Inputs Enabled", &midiInputsEnabled));
    d.AddAttribute(new CVTXAttribute<tribool>("Midi Outputs Enabled", &midiOutputsEnabled));
    d.AddAttribute(new CVTXAttribute<tribool>("Synchronization On", &synchronizationOn));
    d.AddAttribute(new CVTXAttribute<tribool>("Learn On", &learnOn));
    d.AddAttribute(new CVTXAttribute<std::string>("Sync Device Name", &syncDeviceName));
    // Each child attribute carries the devices-list factory, the same class that inputs() and
    // outputs() cast to.
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("MIDI Inputs", &midiInputs, &CVTXMIDIDevicesCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("MIDI Outputs", &midiOutputs, &CVTXMIDIDevicesCfg::create));
}

void CVTXMIDICfg::setDefaults()
{
    // All switches default to false and the tempo to 120.0; syncDeviceName keeps its value.
    midiInputsEnabled = false;
    midiOutputsEnabled = false;
    synchronizationOn = false;
    learnOn = false;
    running = false;
    tempo = 120.0;
    // The lists pass defaults on to the devices they already hold, without adding any.
    if (midiInputs)
        midiInputs->setDefaults();
    if (midiOutputs)
        midiOutputs->setDefaults();
}

bool CVTXMIDICfg::operator==(const CVTXMIDICfg& o) const
{
    // The device lists compare one way, so a record with empty lists equals one whose lists hold
    // devices when all other members match.
    return tempo == o.tempo && syncDeviceName == o.syncDeviceName &&
           TriboolMatches(midiInputsEnabled, o.midiInputsEnabled) &&
           TriboolMatches(midiOutputsEnabled, o.midiOutputsEnabled) &&
           TriboolMatches(synchronizationOn, o.synchronizationOn) && TriboolMatches(learnOn, o.learnOn) &&
           TriboolMatches(running, o.running) && ChildrenEqual<CVTXMIDIDevicesCfg>(midiInputs, o.midiInputs) &&
           ChildrenEqual<CVTXMIDIDevicesCfg>(midiOutputs, o.midiOutputs);
}

// ---- CVTXMIDIControlRouteCfg ----

CVTXMIDIControlRouteCfg::CVTXMIDIControlRouteCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXMIDIControlRouteCfg& CVTXMIDIControlRouteCfg::operator=(const CVTXMIDIControlRouteCfg& o)
{
    enabled = o.enabled;
    controlMax = o.controlMax;
    controlMin = o.controlMin;
    controlledParameter = o.controlledParameter;
    controllerNumber = o.controllerNumber;
    inputDevice = o.inputDevice;
    receiveChannel = o.receiveChannel;
    targetAddress = o.targetAddress;
    return *this;
}

void CVTXMIDIControlRouteCfg::mergeMembers(const CVTXMIDIControlRouteCfg& o)
{
    MergeMember(enabled, o.enabled);
    MergeMember(controlMax, o.controlMax);
    MergeMember(controlMin, o.controlMin);
    MergeMember(controlledParameter, o.controlledParameter);
    MergeMember(controllerNumber, o.controllerNumber);
    MergeMember(inputDevice, o.inputDevice);
    MergeMember(receiveChannel, o.receiveChannel);
    MergeMember(targetAddress, o.targetAddress);
}

void CVTXMIDIControlRouteCfg::resetToUnset()
{
    // Every member, targetAddress included, returns to its unset marker, so nothing of a previous
    // route survives a reset.
    enabled = boost::logic::indeterminate;
    controlMax = kVTXUnsetLong;
    controlMin = kVTXUnsetLong;
    controlledParameter = kVTXUnsetLong;
    controllerNumber = kVTXUnsetLong;
    inputDevice = kVTXUnsetLong;
    receiveChannel = kVTXUnsetLong;
    targetAddress.clear();
}

void CVTXMIDIControlRouteCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<tribool>("Enabled", &enabled));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Control Max", &controlMax));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Control Min", &controlMin));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Controlled Parameter", &controlledParameter));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Controller Number", &controllerNumber));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Input Device", &inputDevice));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Receive Channel", &receiveChannel));
    d.AddAttribute(new CVTXAttribute<std::string>("Target Address", &targetAddress));
}

void CVTXMIDIControlRouteCfg::setDefaults()
{
    // With these defaults a route listens to every device and every channel (-1 each), spans
    // controller values 0 to 127 for controller number 7 and parameter 0, and has no target
    // address.
    targetAddress.clear();
    enabled = true;
    inputDevice = -1;
    receiveChannel = -1;
    controlMax = 127;
    controlMin = 0;
    controlledParameter = 0;
    controllerNumber = 7;
}

bool CVTXMIDIControlRouteCfg::operator==(const CVTXMIDIControlRouteCfg& o) const
{
    // All eight members take part; a change in any one of them makes the routes unequal.
    return targetAddress == o.targetAddress && TriboolMatches(enabled, o.enabled) && controlMax == o.controlMax &&
           controlMin == o.controlMin && controlledParameter == o.controlledParameter &&
           controllerNumber == o.controllerNumber && inputDevice == o.inputDevice &&
           receiveChannel == o.receiveChannel;
}

// ---- CVTXMIDINoteRouteCfg ----

CVTXMIDINoteRouteCfg::CVTXMIDINoteRouteCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXMIDINoteRouteCfg& CVTXMIDINoteRouteCfg::operator=(const CVTXMIDINoteRouteCfg& o)
{
    // Each method of this record lists the members by hand, so adding a member means adding it
    // here, in mergeMembers, resetToUnset, declareAttributes, setDefaults and operator==.
    enabled = o.enabled;
    allowAfterTouch = o.allowAfterTouch;
    allowControlChange = o.allowControlChange;
    allowPitchBend = o.allowPitchBend;
    allowProgramChange = o.allowProgramChange;
    allowSustain = o.allowSustain;
    allowSystemMessages = o.allowSystemMessages;
    hiNoteLimit = o.hiNoteLimit;
    lowNoteLimit = o.lowNoteLimit;
    hiVelocityLimit = o.hiVelocityLimit;
    lowVelocityLimit = o.lowVelocityLimit;
    inputDevice = o.inputDevice;
    noteTranspose = o.noteTranspose;
    veloTransform = o.veloTransform;
    programChange = o.programChange;
    receiveChannel = o.receiveChannel;
    sendChannel = o.sendChannel;
    return *this;
}

void CVTXMIDINoteRouteCfg::mergeMembers(const CVTXMIDINoteRouteCfg& o)
{
    MergeMember(enabled, o.enabled);
    MergeMember(allowAfterTouch, o.allowAfterTouch);
    MergeMember(allowControlChange, o.allowControlChange);
    MergeMember(allowPitchBend, o.allowPitchBend);
    MergeMember(allowProgramChange, o.allowProgramChange);
    MergeMember(allowSustain, o.allowSustain);
    MergeMember(allowSystemMessages, o.allowSystemMessages);
    MergeMember(hiNoteLimit, o.hiNoteLimit);
    MergeMember(lowNoteLimit, o.lowNoteLimit);
    MergeMember(hiVelocityLimit, o.hiVelocityLimit);
    MergeMember(lowVelocityLimit, o.lowVelocityLimit);
    MergeMember(inputDevice, o.inputDevice);
    MergeMember(noteTranspose, o.noteTranspose);
    MergeMember(veloTransform, o.veloTransform);
    MergeMember(programChange, o.programChange);
    MergeMember(receiveChannel, o.receiveChannel);
    MergeMember(sendChannel, o.sendChannel);
}

void CVTXMIDINoteRouteCfg::resetToUnset()
{
    // The pointer lists cover all seven tribools and all ten numbers; a member left out of them
    // would keep whatever value it had across a reset.
    for (tribool* t : {&enabled, &allowAfterTouch, &allowControlChange, &allowPitchBend, &allowProgramChange,
                       &allowSustain, &allowSystemMessages})
        *t = boost::logic::indeterminate;
    for (VTXLong* v : {&hiNoteLimit, &lowNoteLimit, &hiVelocityLimit, &lowVelocityLimit, &inputDevice,
                       &noteTranspose, &veloTransform, &programChange, &receiveChannel, &sendChannel})
        *v = kVTXUnsetLong;
}

void CVTXMIDINoteRouteCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<tribool>("Enabled", &enabled));
    d.AddAttribute(new CVTXAttribute<tribool>("Allow AfterTouch", &allowAfterTouch));
    d.AddAttribute(new CVTXAttribute<tribool>("Allow Control Change", &allowControlChange));
    d.AddAttribute(new CVTXAttribute<tribool>("Allow Pitch Bend", &allowPitchBend));
    d.AddAttribute(new CVTXAttribute<tribool>("Allow Program Change", &allowProgramChange));
    d.AddAttribute(new CVTXAttribute<tribool>("Allow Sustain", &allowSustain));
    d.AddAttribute(new CVTXAttribute<tribool>("Allow System Messages", &allowSystemMessages));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Hi Note Limit", &hiNoteLimit));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Low Note Limit", &lowNoteLimit));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Hi Velocity Limit", &hiVelocityLimit));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Low Velocity Limit", &lowVelocityLimit));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Input Device", &inputDevice));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Note Transpose", &noteTranspose));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Velo Transform", &veloTransform));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Program Change", &programChange));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Receive Channel", &receiveChannel));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Send Channel", &sendChannel));
}

void CVTXMIDINoteRouteCfg::setDefaults()
{
    // enabled is the only switch that defaults to true; the loop below sets the other six to
    // false.
    enabled = true;
    // -1 is written for the device, both channels and the program change; the limits open the full
    // 0 to 127 range for notes and velocities, and transpose and velocity transform start at 0.
    inputDevice = -1;
    receiveChannel = -1;
    sendChannel = -1;
    programChange = -1;
    for (tribool* t : {&allowAfterTouch, &allowControlChange, &allowPitchBend, &allowProgramChange, &allowSustain,
                       &allowSystemMessages})
        *t = false;
    hiNoteLimit = 127;
    hiVelocityLimit = 127;
    lowNoteLimit = 0;
    lowVelocityLimit = 0;
    noteTranspose = 0;
    veloTransform = 0;
}

bool CVTXMIDINoteRouteCfg::operator==(const CVTXMIDINoteRouteCfg& o) const
{
    // Compares all seventeen members, the seven tribools through TriboolMatches.
    return TriboolMatches(enabled, o.enabled) && TriboolMatches(allowAfterTouch, o.allowAfterTouch) &&
           TriboolMatches(allowControlChange, o.allowControlChange) &&
           TriboolMatches(allowPitchBend, o.allowPitchBend) &&
           TriboolMatches(allowProgramChange, o.allowProgramChange) && TriboolMatches(allowSustain, o.allowSustain) &&
           TriboolMatches(allowSystemMessages, o.allowSystemMessages) && hiNoteLimit == o.hiNoteLimit &&
           lowNoteLimit == o.lowNoteLimit && hiVelocityLimit == o.hiVelocityLimit &&
           lowVelocityLimit == o.lowVelocityLimit && inputDevice == o.inputDevice &&
           noteTranspose == o.noteTranspose && veloTransform == o.veloTransform && programChange == o.programChange &&
           receiveChannel == o.receiveChannel && sendChannel == o.sendChannel;
}

// ---- CVTXMIDIControlRoutesCfg ----

CVTXMIDIControlRoutesCfg::CVTXMIDIControlRoutesCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXMIDIControlRoutesCfg& CVTXMIDIControlRoutesCfg::operator=(const CVTXMIDIControlRoutesCfg& o)
{
    AssignNumbered<CVTXMIDIControlRouteCfg>(routes, o.routes);
    return *this;
}

void CVTXMIDIControlRoutesCfg::mergeMembers(const CVTXMIDIControlRoutesCfg& o)
{
    MergeNumbered<CVTXMIDIControlRouteCfg>(routes, o.routes);
}

void CVTXMIDIControlRoutesCfg::resetToUnset()
{
    routes.clear();
}

void CVTXMIDIControlRoutesCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXLongToObjectMap>("Route", &routes, &CVTXMIDIControlRouteCfg::create));
}

void CVTXMIDIControlRoutesCfg::setDefaults()
{
    // Defaults clear the list, so a defaulted route list holds no routes, whereas a device list
    // keeps its devices and defaults each one.
    routes.clear();
}

bool CVTXMIDIControlRoutesCfg::operator==(const CVTXMIDIControlRoutesCfg& o) const
{
    // Equal sizes plus containment make this symmetric: map keys are unique, so when each of this
    // list's numbers is found in o and the sizes match, both hold the same numbers. For example,
    // {1: R} against {1: R, 2: S} fails on size.
    return routes.size() == o.routes.size() && NumberedContained<CVTXMIDIControlRouteCfg>(routes, o.routes);
}

// ---- CVTXMIDINoteRoutesCfg ----

CVTXMIDINoteRoutesCfg::CVTXMIDINoteRoutesCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXMIDINoteRoutesCfg& CVTXMIDINoteRoutesCfg::operator=(const CVTXMIDINoteRoutesCfg& o)
{
    AssignNumbered<CVTXMIDINoteRouteCfg>(routes, o.routes);
    return *this;
}

void CVTXMIDINoteRoutesCfg::mergeMembers(const CVTXMIDINoteRoutesCfg& o)
{
    MergeNumbered<CVTXMIDINoteRouteCfg>(routes, o.routes);
}

void CVTXMIDINoteRoutesCfg::resetToUnset()
{
    routes.clear();
}

void CVTXMIDINoteRoutesCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLongToObjectMap>("Route", &routes, &CVTXMIDINoteRouteCfg::create));
}

void CVTXMIDINoteRoutesCfg::setDefaults()
{
    routes.clear();
}

bool CVTXMIDINoteRoutesCfg::operator==(const CVTXMIDINoteRoutesCfg& o) const
{
    // Same size-plus-containment rule as the control routes, so the comparison is symmetric.
    return routes.size() == o.routes.size() && NumberedContained<CVTXMIDINoteRouteCfg>(routes, o.routes);
}

// ---- CVTXMIDIRoutesCfg ----

CVTXMIDIRoutesCfg::CVTXMIDIRoutesCfg()
{
    resetToUnset();
    declareAttributes();
}

// Null when controlRoutes is empty or not a CVTXMIDIControlRoutesCfg; notes() follows the same
// rule for noteRoutes.
CVTXMIDIControlRoutesCfg* CVTXMIDIRoutesCfg::control() const
{
    return dynamic_cast<CVTXMIDIControlRoutesCfg*>(controlRoutes.get());
}

CVTXMIDINoteRoutesCfg* CVTXMIDIRoutesCfg::notes() const
{
    return dynamic_cast<CVTXMIDINoteRoutesCfg*>(noteRoutes.get());
}

CVTXMIDIRoutesCfg& CVTXMIDIRoutesCfg::operator=(const CVTXMIDIRoutesCfg& o)
{
    // The self check keeps AssignOwnChild from assigning each child onto itself.
    if (this == &o)
        return *this;
    // Each child exists afterwards even when o lacks it, so control() and notes() keep finding
    // both lists.
    AssignOwnChild(controlRoutes, o.controlRoutes, &CVTXMIDIControlRoutesCfg::create);
    AssignOwnChild(noteRoutes, o.noteRoutes, &CVTXMIDINoteRoutesCfg::create);
    return *this;
}

void CVTXMIDIRoutesCfg::mergeMembers(const CVTXMIDIRoutesCfg& o)
{
    MergeChild(controlRoutes, o.controlRoutes);
    MergeChild(noteRoutes, o.noteRoutes);
}

void CVTXMIDIRoutesCfg::resetToUnset()
{
    // Existing route lists are kept with their routes; only a missing list is created, which
    // happens in the constructor.
    EnsureChild(controlRoutes, &CVTXMIDIControlRoutesCfg::create);
    EnsureChild(noteRoutes, &CVTXMIDINoteRoutesCfg::create);
}

void CVTXMIDIRoutesCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Control Routes", &controlRoutes,
                                                                      &CVTXMIDIControlRoutesCfg::create));
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Note Routes", &noteRoutes, &CVTXMIDINoteRoutesCfg::create));
}

void CVTXMIDIRoutesCfg::setDefaults()
{
    // Both lists clear their routes on setDefaults, so this empties the program's routes while
    // keeping the two list records.
    if (controlRoutes)
        controlRoutes->setDefaults();
    if (noteRoutes)
        noteRoutes->setDefaults();
}

bool CVTXMIDIRoutesCfg::operator==(const CVTXMIDIRoutesCfg& o) const
{
    // Both route lists use the size-checked comparison, so this equality is symmetric, unlike the
    // device lists compared in CVTXMIDICfg.
    return ChildrenEqual<CVTXMIDIControlRoutesCfg>(controlRoutes, o.controlRoutes) &&
           ChildrenEqual<CVTXMIDINoteRoutesCfg>(noteRoutes, o.noteRoutes);
}

}  // namespace Veltrix
