#pragma once

#include <string>
#include <vector>

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

class CVTXAudioMarkersCfg;

// One court: its code and its full name.
class CVTXCourtDescCfg : public CVTXRecord<CVTXCourtDescCfg> {
public:
    CVTXCourtDescCfg();
    CVTXCourtDescCfg(const CVTXCourtDescCfg&) = delete;
    CVTXCourtDescCfg& operator=(const CVTXCourtDescCfg& o);
    void mergeMembers(const CVTXCourtDescCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXCourtDescCfg& o) const;
    bool operator!=(const CVTXCourtDescCfg& o) const { return !(*this == o); }

    std::string abbreviation;
    std::string fullName;
};

// The court list ("CourtsList.plist").
class CVTXCourtsDescriptionsCfg : public CVTXRecord<CVTXCourtsDescriptionsCfg> {
public:
    CVTXCourtsDescriptionsCfg();
    CVTXCourtsDescriptionsCfg(const CVTXCourtsDescriptionsCfg&) = delete;
    CVTXCourtsDescriptionsCfg& operator=(const CVTXCourtsDescriptionsCfg& o);
    // By position: entries beyond the other list's length stay.
    void mergeMembers(const CVTXCourtsDescriptionsCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The very same entry objects, in order.
    bool operator==(const CVTXCourtsDescriptionsCfg& o) const;
    bool operator!=(const CVTXCourtsDescriptionsCfg& o) const { return !(*this == o); }

    // Replaces the list by the built-in court table, unassigned entry first.
    void SetStandardCourts();
    // Puts the unassigned entry in front unless an entry with both its texts exists.
    void EnsureUnassignedCourt();
    // Reads the list from the court list file at start-up. A missing file is
    // created with the built-in list. A file that cannot be read is never
    // overwritten in place: it is renamed aside before the built-in list is
    // written, or left as it is when that fails, and standard error says so.
    // Ends with EnsureUnassignedCourt. 0 when the file was read.
    int LoadCourtsListFile(const std::string& path);

    boost::shared_ptr<CVTXCourtDescCfg> GetCourt(std::size_t index) const;

    VTXObjectList courts;  // CVTXCourtDescCfg
};

// Rows of the built-in court table (row 0 says that no court is assigned).
struct CVTXBuiltInCourt {
    const char* code;
    const char* name;
};
const std::vector<CVTXBuiltInCourt>& BuiltInCourts();

// One recording set-up: a name and a channel count.
class CVTXSetupDescCfg : public CVTXRecord<CVTXSetupDescCfg> {
public:
    CVTXSetupDescCfg();
    CVTXSetupDescCfg(const CVTXSetupDescCfg&) = delete;
    CVTXSetupDescCfg& operator=(const CVTXSetupDescCfg& o);
    void mergeMembers(const CVTXSetupDescCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXSetupDescCfg& o) const;
    bool operator!=(const CVTXSetupDescCfg& o) const { return !(*this == o); }

    std::string name;
    VTXLong channelsNumber;
};

// The two recording set-ups.
class CVTXTwoSetupsDescCfg : public CVTXRecord<CVTXTwoSetupsDescCfg> {
public:
    CVTXTwoSetupsDescCfg();
    CVTXTwoSetupsDescCfg(const CVTXTwoSetupsDescCfg&) = delete;
    CVTXTwoSetupsDescCfg& operator=(const CVTXTwoSetupsDescCfg& o);
    void mergeMembers(const CVTXTwoSetupsDescCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXTwoSetupsDescCfg& o) const;
    bool operator!=(const CVTXTwoSetupsDescCfg& o) const { return !(*this == o); }

    // "Normal" with 4 channels and "Multitrack Defense" with 6.
    void SetStandardSetups();

    CVTXSetupDescCfg& Setup1() const;
    CVTXSetupDescCfg& Setup2() const;

    CVTXSerializablePtr setup1;  // CVTXSetupDescCfg
    CVTXSerializablePtr setup2;  // CVTXSetupDescCfg
};

// On/off switches and the rate of the three session macros.
class CVTXSessionMacrosSetupCfg : public CVTXRecord<CVTXSessionMacrosSetupCfg> {
public:
    CVTXSessionMacrosSetupCfg();
    CVTXSessionMacrosSetupCfg(const CVTXSessionMacrosSetupCfg&) = delete;
    CVTXSessionMacrosSetupCfg& operator=(const CVTXSessionMacrosSetupCfg& o);
    void mergeMembers(const CVTXSessionMacrosSetupCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXSessionMacrosSetupCfg& o) const;
    bool operator!=(const CVTXSessionMacrosSetupCfg& o) const { return !(*this == o); }

    boost::logic::tribool etrEnabled;
    boost::logic::tribool etrValue;
    boost::logic::tribool dumEnabled;
    boost::logic::tribool dumValue;
    boost::logic::tribool swtnEnabled;
    boost::logic::tribool swtnValue;
    boost::logic::tribool swtnModulation;
    double swtnRate;
};

// Properties of one court session (the court-case keys are Czech).
class CVTXSessionPropertiesCfg : public CVTXRecord<CVTXSessionPropertiesCfg> {
public:
    CVTXSessionPropertiesCfg();
    // Copies the members and shares the other record's macros child; declares
    // no attributes, so the copy only hands the values on and is never written.
    CVTXSessionPropertiesCfg(const CVTXSessionPropertiesCfg& o);
    CVTXSessionPropertiesCfg& operator=(const CVTXSessionPropertiesCfg& o);
    void mergeMembers(const CVTXSessionPropertiesCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The macros child is compared as the very same object.
    bool operator==(const CVTXSessionPropertiesCfg& o) const;
    bool operator!=(const CVTXSessionPropertiesCfg& o) const { return !(*this == o); }

    CVTXSessionMacrosSetupCfg& MacrosSetup() const;

    std::string sessionName;
    std::string author;
    std::string date;
    std::string time;
    std::string idSoudu;
    std::string cisloSenatu;
    std::string rejstrik;
    std::string bezneCisVeci;
    std::string rok;
    std::string upresneni;
    std::string jednaciSin;
    double delkaJednani;  // recorded length in seconds; 0.0 in a new record
    std::string transcriptionUserName;
    std::vector<std::string> transcriptionProjectIDs;
    boost::logic::tribool transcriptionEnabled;
    CVTXSerializablePtr macrosSetup;  // CVTXSessionMacrosSetupCfg
};

// The description file beside an export (".ntSingleFile", ".ntMMono").
class CVTXExportedSessionDesc : public CVTXRecord<CVTXExportedSessionDesc> {
public:
    CVTXExportedSessionDesc();
    CVTXExportedSessionDesc(const CVTXExportedSessionDesc&) = delete;
    CVTXExportedSessionDesc& operator=(const CVTXExportedSessionDesc& o);
    void mergeMembers(const CVTXExportedSessionDesc& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The two children are compared as the very same objects.
    bool operator==(const CVTXExportedSessionDesc& o) const;
    bool operator!=(const CVTXExportedSessionDesc& o) const { return !(*this == o); }

    CVTXAudioMarkersCfg& Markers() const;
    CVTXSessionPropertiesCfg& SessionProperties() const;

    std::vector<std::string> files;
    std::vector<VTXLong> filesChannels;
    CVTXSerializablePtr markers;            // CVTXAudioMarkersCfg
    CVTXSerializablePtr sessionProperties;  // CVTXSessionPropertiesCfg
};

}  // namespace Veltrix
