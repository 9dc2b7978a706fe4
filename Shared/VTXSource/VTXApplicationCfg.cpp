/*
 * Implements the application configuration tree: an opaque state block, the general preferences,
 * the preferences document with its thirteen sections, and the root record that pairs the
 * preferences with the program bank. The composite records create each missing child in
 * resetToUnset through EnsureChild, and the constructor runs that before declareAttributes, so
 * every accessor built on ChildAs has an object to return once construction finishes. operator=,
 * setDefaults and equality work section by section through those typed accessors. mergeMembers
 * instead passes the raw child pointers to MergeChild. The leaf records copy, merge and compare
 * their fields one at a time.
 */
#include "VTXApplicationCfg.h"

#include "VTXAudioDeviceCfg.h"
#include "VTXChildRecords.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXMIDICfg.h"
#include "VTXNetworkCfg.h"
#include "VTXProgramCfg.h"
#include "VTXRecordHelpers.h"
#include "VTXVSTHostCfg.h"

namespace Veltrix {

using boost::logic::tribool;

// -------------------------------------------------------------------- state

CVTXStateCfg::CVTXStateCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXStateCfg& CVTXStateCfg::operator=(const CVTXStateCfg& o)
{
    state = o.state;
    return *this;
}

void CVTXStateCfg::mergeMembers(const CVTXStateCfg& o) { MergeMember(state, o.state); }

void CVTXStateCfg::resetToUnset() { state.clear(); }

void CVTXStateCfg::declareAttributes()
{
    // The bytes are kept as a std::vector<char> under the key "State"; an empty vector is both the
    // unset and the default value.
    m_dictionary->AddAttribute(new CVTXAttribute<std::vector<char>>("State", &state));
}

void CVTXStateCfg::setDefaults() { state.clear(); }

bool CVTXStateCfg::operator==(const CVTXStateCfg& o) const { return state == o.state; }

// ------------------------------------------------------ general preferences

CVTXGeneralAppCfg::CVTXGeneralAppCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXGeneralAppCfg& CVTXGeneralAppCfg::operator=(const CVTXGeneralAppCfg& o)
{
    startProcessing = o.startProcessing;
    reopenLastProgram = o.reopenLastProgram;
    knobMode = o.knobMode;
    currentProgram = o.currentProgram;
    programBanksDirectory = o.programBanksDirectory;
    lastProgramBankPath = o.lastProgramBankPath;
    audioDirectory = o.audioDirectory;
    return *this;
}

void CVTXGeneralAppCfg::mergeMembers(const CVTXGeneralAppCfg& o)
{
    MergeMember(startProcessing, o.startProcessing);
    MergeMember(reopenLastProgram, o.reopenLastProgram);
    MergeMember(knobMode, o.knobMode);
    MergeMember(currentProgram, o.currentProgram);
    MergeMember(programBanksDirectory, o.programBanksDirectory);
    MergeMember(lastProgramBankPath, o.lastProgramBankPath);
    MergeMember(audioDirectory, o.audioDirectory);
}

void CVTXGeneralAppCfg::resetToUnset()
{
    // In the unset state the tribools are indeterminate, the numbers are kVTXUnsetLong and the
    // paths are empty.
    startProcessing = reopenLastProgram = boost::logic::indeterminate;
    knobMode = currentProgram = kVTXUnsetLong;
    programBanksDirectory.clear();
    lastProgramBankPath.clear();
    audioDirectory.clear();
}

void CVTXGeneralAppCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<VTXLong>("Knob Mode", &knobMode));
    d.AddAttribute(new CVTXAttribute<tribool>("Start Processing", &startProcessing));
    d.AddAttribute(new CVTXAttribute<tribool>("Reopen Last Program", &reopenLastProgram));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Current Program", &currentProgram));
    d.AddAttribute(new CVTXAttribute<std::string>("Last Program Bank Path", &lastProgramBankPath));
    d.AddAttribute(new CVTXAttribute<std::string>("Program Banks Directory", &programBanksDirectory));
    d.AddAttribute(new CVTXAttribute<std::string>("Audio Directory", &audioDirectory));
}

void CVTXGeneralAppCfg::setDefaults()
{
    // Only knobMode and the two flags get defaults. currentProgram and the three paths keep their
    // values, so after resetToUnset followed by setDefaults, currentProgram is still kVTXUnsetLong
    // and the paths are still empty.
    knobMode = 0;
    reopenLastProgram = true;
    startProcessing = false;
}

bool CVTXGeneralAppCfg::operator==(const CVTXGeneralAppCfg& o) const
{
    // The tribools are compared with TriboolMatches rather than ==. With boost, == on tribools
    // returns indeterminate when either side is indeterminate, and that value would turn into
    // false inside this && chain.
    return programBanksDirectory == o.programBanksDirectory && lastProgramBankPath == o.lastProgramBankPath &&
           audioDirectory == o.audioDirectory && knobMode == o.knobMode && currentProgram == o.currentProgram &&
           TriboolMatches(startProcessing, o.startProcessing) && TriboolMatches(reopenLastProgram, o.reopenLastProgram);
}

// -------------------------------------------------------------- preferences

CVTXPreferencesCfg::CVTXPreferencesCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXPreferencesCfg& CVTXPreferencesCfg::operator=(const CVTXPreferencesCfg& o)
{
    // Returns early on self-assignment, so no section is assigned onto itself.
    if (this == &o)
        return *this;
    // Each section is copied through its accessor into the child object this record already holds,
    // using that child's own operator=. The pointers are never shared, and both records must hold
    // every child, which resetToUnset ensures at construction.
    GeneralPreferences() = o.GeneralPreferences();
    ASIOHost() = o.ASIOHost();
    MIDIInterface() = o.MIDIInterface();
    VSTHost() = o.VSTHost();
    CurrentProgram() = o.CurrentProgram();
    Network() = o.Network();
    USB() = o.USB();
    HWNetwork() = o.HWNetwork();
    OfflineProcessor() = o.OfflineProcessor();
    TrackingTool() = o.TrackingTool();
    CourtsDescriptions() = o.CourtsDescriptions();
    TwoSetups() = o.TwoSetups();
    ApplicationState() = o.ApplicationState();
    return *this;
}

void CVTXPreferencesCfg::mergeMembers(const CVTXPreferencesCfg& o)
{
    // Unlike operator=, merging passes the raw child pointers to MergeChild and does not go
    // through the typed accessors.
    MergeChild(generalPreferences, o.generalPreferences);
    MergeChild(asioHost, o.asioHost);
    MergeChild(midiInterface, o.midiInterface);
    MergeChild(vstHost, o.vstHost);
    MergeChild(currentProgram, o.currentProgram);
    MergeChild(network, o.network);
    MergeChild(usb, o.usb);
    MergeChild(hwNetwork, o.hwNetwork);
    MergeChild(offlineProcessor, o.offlineProcessor);
    MergeChild(trackingTool, o.trackingTool);
    MergeChild(courtsDescriptions, o.courtsDescriptions);
    MergeChild(twoSetups, o.twoSetups);
    MergeChild(applicationState, o.applicationState);
}

namespace {

// Allocates a T only when the pointer is empty; an existing child is kept with its contents.
template <class T>
void EnsureChild(CVTXSerializablePtr& child)
{
    if (!child)
        child.reset(new T());
}

}  // namespace

void CVTXPreferencesCfg::resetToUnset()
{
    // Because EnsureChild keeps existing children, calling resetToUnset on a record that is
    // already built fills in missing sections but does not clear the values in the existing ones.
    EnsureChild<CVTXGeneralAppCfg>(generalPreferences);
    EnsureChild<CVTXASIOCfg>(asioHost);
    EnsureChild<CVTXMIDICfg>(midiInterface);
    EnsureChild<CVTXVSTHostCfg>(vstHost);
    EnsureChild<CVTXProgramCfg>(currentProgram);
    EnsureChild<CVTXNetworkCfg>(network);
    EnsureChild<CVTXUSBCfg>(usb);
    // hwNetwork uses the same record type as network, but it is a separate object registered under
    // its own key.
    EnsureChild<CVTXNetworkCfg>(hwNetwork);
    EnsureChild<CVTXOfflineProcessorCfg>(offlineProcessor);
    EnsureChild<CVTXTrackingToolCfg>(trackingTool);
    EnsureChild<CVTXCourtsDescriptionsCfg>(courtsDescriptions);
    EnsureChild<CVTXTwoSetupsDescCfg>(twoSetups);
    EnsureChild<CVTXStateCfg>(applicationState);
}

void CVTXPreferencesCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    // offlineProcessor is the only section with no attribute here, although it is created,
    // assigned, merged, defaulted and compared like the others.
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("General Preferences", &generalPreferences,
                                                          &CVTXGeneralAppCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("ASIO Host Configuration", &asioHost, &CVTXASIOCfg::create));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("MIDI Interface Configuration", &midiInterface, &CVTXMIDICfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("VST Host Configuration", &vstHost, &CVTXVSTHostCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Current Program", &currentProgram, &CVTXProgramCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Network Configuration", &network, &CVTXNetworkCfg::create));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("HW Network Configuration", &hwNetwork, &CVTXNetworkCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("USB Configuration", &usb, &CVTXUSBCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Tracking Tool Configuration", &trackingTool,
                                                          &CVTXTrackingToolCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Application Specific State", &applicationState,
                                                          &CVTXStateCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Courts Descriptions", &courtsDescriptions,
                                                          &CVTXCourtsDescriptionsCfg::create));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("TwoStatesDescription", &twoSetups, &CVTXTwoSetupsDescCfg::create));
}

void CVTXPreferencesCfg::setDefaults()
{
    // Each of the thirteen sections, offlineProcessor included, gets its own defaults.
    GeneralPreferences().setDefaults();
    ASIOHost().setDefaults();
    MIDIInterface().setDefaults();
    VSTHost().setDefaults();
    CurrentProgram().setDefaults();
    Network().setDefaults();
    HWNetwork().setDefaults();
    USB().setDefaults();
    TrackingTool().setDefaults();
    OfflineProcessor().setDefaults();
    ApplicationState().setDefaults();
    CourtsDescriptions().setDefaults();
    TwoSetups().setDefaults();
}

bool CVTXPreferencesCfg::operator==(const CVTXPreferencesCfg& o) const
{
    // Equal only when every one of the thirteen sections is equal under its own operator==.
    return GeneralPreferences() == o.GeneralPreferences() && ASIOHost() == o.ASIOHost() &&
           MIDIInterface() == o.MIDIInterface() && VSTHost() == o.VSTHost() &&
           CurrentProgram() == o.CurrentProgram() && Network() == o.Network() && USB() == o.USB() &&
           HWNetwork() == o.HWNetwork() && OfflineProcessor() == o.OfflineProcessor() &&
           TrackingTool() == o.TrackingTool() && CourtsDescriptions() == o.CourtsDescriptions() &&
           TwoSetups() == o.TwoSetups() && ApplicationState() == o.ApplicationState();
}

CVTXGeneralAppCfg& CVTXPreferencesCfg::GeneralPreferences() const
{
    // ChildAs returns the stored child as a reference of the concrete type. The accessors are
    // const but return references that can be changed.
    return ChildAs<CVTXGeneralAppCfg>(generalPreferences);
}
CVTXASIOCfg& CVTXPreferencesCfg::ASIOHost() const { return ChildAs<CVTXASIOCfg>(asioHost); }
CVTXMIDICfg& CVTXPreferencesCfg::MIDIInterface() const { return ChildAs<CVTXMIDICfg>(midiInterface); }
CVTXVSTHostCfg& CVTXPreferencesCfg::VSTHost() const { return ChildAs<CVTXVSTHostCfg>(vstHost); }
CVTXProgramCfg& CVTXPreferencesCfg::CurrentProgram() const { return ChildAs<CVTXProgramCfg>(currentProgram); }
CVTXNetworkCfg& CVTXPreferencesCfg::Network() const { return ChildAs<CVTXNetworkCfg>(network); }
CVTXUSBCfg& CVTXPreferencesCfg::USB() const { return ChildAs<CVTXUSBCfg>(usb); }
CVTXNetworkCfg& CVTXPreferencesCfg::HWNetwork() const { return ChildAs<CVTXNetworkCfg>(hwNetwork); }
CVTXOfflineProcessorCfg& CVTXPreferencesCfg::OfflineProcessor() const
{
    return ChildAs<CVTXOfflineProcessorCfg>(offlineProcessor);
}
CVTXTrackingToolCfg& CVTXPreferencesCfg::TrackingTool() const { return ChildAs<CVTXTrackingToolCfg>(trackingTool); }
CVTXCourtsDescriptionsCfg& CVTXPreferencesCfg::CourtsDescriptions() const
{
    return ChildAs<CVTXCourtsDescriptionsCfg>(courtsDescriptions);
}
CVTXTwoSetupsDescCfg& CVTXPreferencesCfg::TwoSetups() const { return ChildAs<CVTXTwoSetupsDescCfg>(twoSetups); }
CVTXStateCfg& CVTXPreferencesCfg::ApplicationState() const { return ChildAs<CVTXStateCfg>(applicationState); }

// -------------------------------------------------------------- application

CVTXApplicationCfg::CVTXApplicationCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXApplicationCfg& CVTXApplicationCfg::operator=(const CVTXApplicationCfg& o)
{
    // On self-assignment, nothing is assigned.
    if (this != &o) {
        Preferences() = o.Preferences();
        ProgramBank() = o.ProgramBank();
    }
    return *this;
}

void CVTXApplicationCfg::mergeMembers(const CVTXApplicationCfg& o)
{
    MergeChild(preferences, o.preferences);
    MergeChild(programBank, o.programBank);
}

void CVTXApplicationCfg::resetToUnset()
{
    // Creates the preferences and the program bank if either is missing; a child that already
    // exists keeps its values.
    EnsureChild<CVTXPreferencesCfg>(preferences);
    EnsureChild<CVTXProgramBankCfg>(programBank);
}

void CVTXApplicationCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Preferences", &preferences, &CVTXPreferencesCfg::create));
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Program Bank", &programBank, &CVTXProgramBankCfg::create));
}

void CVTXApplicationCfg::setDefaults()
{
    Preferences().setDefaults();
    ProgramBank().setDefaults();
}

bool CVTXApplicationCfg::operator==(const CVTXApplicationCfg& o) const
{
    return Preferences() == o.Preferences() && ProgramBank() == o.ProgramBank();
}

CVTXPreferencesCfg& CVTXApplicationCfg::Preferences() const { return ChildAs<CVTXPreferencesCfg>(preferences); }
CVTXProgramBankCfg& CVTXApplicationCfg::ProgramBank() const { return ChildAs<CVTXProgramBankCfg>(programBank); }

}  // namespace Veltrix
