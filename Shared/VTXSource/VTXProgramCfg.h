#pragma once

#include <string>

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

class CVTXApplicationIdCfg;
class CVTXChainContentsCfg;
class CVTXChainsCfg;
class CVTXMIDIRoutesCfg;
class CVTXSessionPropertiesCfg;

// Identifier of the program data format that every program written here carries.
extern const char* const kVTXProgramDataFormat;
// "Stored By" of a program with defaults.
extern const char* const kVTXProgramStoredBy;

// A whole processing set-up: chains, plug-in slots, MIDI routes and the
// properties of the court session; a session's main file holds one.
class CVTXProgramCfg : public CVTXRecord<CVTXProgramCfg> {
public:
    CVTXProgramCfg();
    CVTXProgramCfg(const CVTXProgramCfg&) = delete;
    CVTXProgramCfg& operator=(const CVTXProgramCfg& o);
    void mergeMembers(const CVTXProgramCfg& o);

    // Keeps the five children with their contents.
    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The session properties are compared as the very same object, so two
    // programs that each own their properties never compare equal.
    bool operator==(const CVTXProgramCfg& o) const;
    bool operator!=(const CVTXProgramCfg& o) const { return !(*this == o); }

    CVTXChainsCfg& ChainConfigs() const;
    CVTXChainContentsCfg& ChainContents() const;
    CVTXApplicationIdCfg& ApplicationId() const;
    CVTXMIDIRoutesCfg& MIDIRoutes() const;
    CVTXSessionPropertiesCfg& Properties() const;

    std::string programName;
    CVTXSerializablePtr chainConfigs;   // CVTXChainsCfg
    CVTXSerializablePtr chainContents;  // CVTXChainContentsCfg
    CVTXSerializablePtr applicationId;  // CVTXApplicationIdCfg
    std::string idDataFormat;
    CVTXSerializablePtr midiRoutes;  // CVTXMIDIRoutesCfg
    VTXLong programTempo;
    boost::logic::tribool programLocked;
    std::string storedBy;
    CVTXSerializablePtr properties;  // CVTXSessionPropertiesCfg
};

// Descriptive header of a program bank.
class CVTXBankInfoCfg : public CVTXRecord<CVTXBankInfoCfg> {
public:
    CVTXBankInfoCfg();
    CVTXBankInfoCfg(const CVTXBankInfoCfg&) = delete;
    CVTXBankInfoCfg& operator=(const CVTXBankInfoCfg& o);
    void mergeMembers(const CVTXBankInfoCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXBankInfoCfg& o) const;
    bool operator!=(const CVTXBankInfoCfg& o) const { return !(*this == o); }

    CVTXApplicationIdCfg& ApplicationId() const;

    std::string artists;
    std::string author;
    std::string bankName;
    VTXLong capacity;
    std::string created;
    std::string genreDetail;
    VTXLong genreID;
    std::string genreName;
    CVTXSerializablePtr applicationId;  // CVTXApplicationIdCfg
    std::string idDataFormat;
    std::string notes;
    boost::logic::tribool locked;
    std::string required;
    VTXLong type;
};

// Numbered programs with a header ("Program 000", ...).
class CVTXProgramBankCfg : public CVTXRecord<CVTXProgramBankCfg> {
public:
    CVTXProgramBankCfg();
    CVTXProgramBankCfg(const CVTXProgramBankCfg&) = delete;
    CVTXProgramBankCfg& operator=(const CVTXProgramBankCfg& o);
    void mergeMembers(const CVTXProgramBankCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Asymmetric: programs that only `o` holds are not looked at.
    bool operator==(const CVTXProgramBankCfg& o) const;
    bool operator!=(const CVTXProgramBankCfg& o) const { return !(*this == o); }

    CVTXBankInfoCfg& BankInfo() const;
    boost::shared_ptr<CVTXProgramCfg> GetProgram(VTXLong number) const;

    CVTXSerializablePtr bankInfo;  // CVTXBankInfoCfg
    VTXLongToObjectMap programs;   // number -> CVTXProgramCfg
};

}  // namespace Veltrix
