/*
 * Declares the application configuration tree. CVTXApplicationCfg is the root and holds the
 * preferences document and the program bank. The preferences document holds thirteen section
 * records, among them the general preferences and the opaque state block declared here. Each
 * section is stored in a CVTXSerializablePtr member, which is what the attributes registered in
 * declareAttributes point to, and is reached through a const accessor that returns a reference of
 * its concrete type. The section types are only forward declared, so code that uses an accessor's
 * result must include the matching header.
 */
#pragma once

#include <string>
#include <vector>

#include "VTXSerializableClass.h"

namespace Veltrix {

// These forward declarations let the accessors return references to incomplete types without this
// header including every section header.
class CVTXASIOCfg;
class CVTXCourtsDescriptionsCfg;
class CVTXMIDICfg;
class CVTXNetworkCfg;
class CVTXOfflineProcessorCfg;
class CVTXProgramBankCfg;
class CVTXProgramCfg;
class CVTXTrackingToolCfg;
class CVTXTwoSetupsDescCfg;
class CVTXUSBCfg;
class CVTXVSTHostCfg;

// An opaque block of bytes; under "Application Specific State" it holds the
// one-line text of the court recorder's master settings.
class CVTXStateCfg : public CVTXRecord<CVTXStateCfg> {
public:
    CVTXStateCfg();
    // Copy construction is deleted; copies are made with operator=, which assigns into a record
    // that already exists.
    CVTXStateCfg(const CVTXStateCfg&) = delete;
    CVTXStateCfg& operator=(const CVTXStateCfg& o);
    void mergeMembers(const CVTXStateCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXStateCfg& o) const;
    bool operator!=(const CVTXStateCfg& o) const { return !(*this == o); }

    // An empty vector is both the unset and the default value.
    std::vector<char> state;
};

// General engine and folder preferences.
class CVTXGeneralAppCfg : public CVTXRecord<CVTXGeneralAppCfg> {
public:
    CVTXGeneralAppCfg();
    CVTXGeneralAppCfg(const CVTXGeneralAppCfg&) = delete;
    CVTXGeneralAppCfg& operator=(const CVTXGeneralAppCfg& o);
    void mergeMembers(const CVTXGeneralAppCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXGeneralAppCfg& o) const;
    bool operator!=(const CVTXGeneralAppCfg& o) const { return !(*this == o); }

    // Indeterminate means unset; the defaults are false for startProcessing and true for
    // reopenLastProgram.
    boost::logic::tribool startProcessing;
    boost::logic::tribool reopenLastProgram;
    // knobMode defaults to 0. currentProgram has no default and stays kVTXUnsetLong until it is
    // set or loaded.
    VTXLong knobMode;
    VTXLong currentProgram;
    std::string programBanksDirectory;
    std::string lastProgramBankPath;
    std::string audioDirectory;  // path template with "%un%" and "%js%"
};

// The preferences document, "Preferences.plist". Always holds all its sections.
class CVTXPreferencesCfg : public CVTXRecord<CVTXPreferencesCfg> {
public:
    CVTXPreferencesCfg();
    CVTXPreferencesCfg(const CVTXPreferencesCfg&) = delete;
    CVTXPreferencesCfg& operator=(const CVTXPreferencesCfg& o);
    void mergeMembers(const CVTXPreferencesCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Compares each section with its concrete type's operator==, through the accessors.
    bool operator==(const CVTXPreferencesCfg& o) const;
    bool operator!=(const CVTXPreferencesCfg& o) const { return !(*this == o); }

    // These are const but return mutable references, so the sections of a const preferences object
    // can still be changed.
    CVTXGeneralAppCfg& GeneralPreferences() const;
    CVTXASIOCfg& ASIOHost() const;
    CVTXMIDICfg& MIDIInterface() const;
    CVTXVSTHostCfg& VSTHost() const;
    CVTXProgramCfg& CurrentProgram() const;
    CVTXNetworkCfg& Network() const;
    CVTXUSBCfg& USB() const;
    CVTXNetworkCfg& HWNetwork() const;
    CVTXOfflineProcessorCfg& OfflineProcessor() const;
    CVTXTrackingToolCfg& TrackingTool() const;
    CVTXCourtsDescriptionsCfg& CourtsDescriptions() const;
    CVTXTwoSetupsDescCfg& TwoSetups() const;
    CVTXStateCfg& ApplicationState() const;

    CVTXSerializablePtr generalPreferences;  // CVTXGeneralAppCfg
    CVTXSerializablePtr asioHost;            // CVTXASIOCfg
    CVTXSerializablePtr midiInterface;       // CVTXMIDICfg
    CVTXSerializablePtr vstHost;             // CVTXVSTHostCfg
    CVTXSerializablePtr currentProgram;      // CVTXProgramCfg
    CVTXSerializablePtr network;             // CVTXNetworkCfg
    CVTXSerializablePtr usb;                 // CVTXUSBCfg
    CVTXSerializablePtr hwNetwork;           // CVTXNetworkCfg: the link to the KALX unit
    CVTXSerializablePtr offlineProcessor;    // CVTXOfflineProcessorCfg: held, never written
    CVTXSerializablePtr trackingTool;        // CVTXTrackingToolCfg
    CVTXSerializablePtr courtsDescriptions;  // CVTXCourtsDescriptionsCfg
    CVTXSerializablePtr twoSetups;           // CVTXTwoSetupsDescCfg
    CVTXSerializablePtr applicationState;    // CVTXStateCfg
};

// Root of the application configuration: the preferences and the program bank.
class CVTXApplicationCfg : public CVTXRecord<CVTXApplicationCfg> {
public:
    CVTXApplicationCfg();
    CVTXApplicationCfg(const CVTXApplicationCfg&) = delete;
    CVTXApplicationCfg& operator=(const CVTXApplicationCfg& o);
    void mergeMembers(const CVTXApplicationCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXApplicationCfg& o) const;
    bool operator!=(const CVTXApplicationCfg& o) const { return !(*this == o); }

    // Both are const and return mutable references to the children created in resetToUnset.
    CVTXPreferencesCfg& Preferences() const;
    CVTXProgramBankCfg& ProgramBank() const;

    CVTXSerializablePtr preferences;  // CVTXPreferencesCfg
    CVTXSerializablePtr programBank;  // CVTXProgramBankCfg
};

}  // namespace Veltrix
