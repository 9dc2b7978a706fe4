/*
 * Three configuration records are defined here: a program, a bank's info, and a bank that holds
 * numbered programs. Each registers its fields under text names in a dictionary and follows one
 * life cycle. The constructor clears every field to an unset value and makes any missing child
 * records, then declares the attributes. Assignment copies field by field, merging goes through
 * MergeMember and MergeChild, and equality matches tribools through TriboolMatches. setDefaults
 * fills in working values, and the bank reaches each program through its number map, where
 * GetProgram looks one up.
 */
#include "VTXProgramCfg.h"

#include "VTXAccountCfg.h"
#include "VTXChainCfg.h"
#include "VTXChildRecords.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXMIDICfg.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

// Program setDefaults writes these two strings into idDataFormat and storedBy, so a defaulted
// program carries them and one only reset to unset has empty strings there.
const char* const kVTXProgramDataFormat = "VTX Program Data 1.0";
const char* const kVTXProgramStoredBy = "upDeck-100-Win";

using boost::logic::tribool;

// ------------------------------------------------------------------ program

CVTXProgramCfg::CVTXProgramCfg()
{
    // Reset runs first so every child record exists before the attributes that point at the child
    // members are declared.
    resetToUnset();
    declareAttributes();
}

// The child accessors return references, so each child is assigned object to object: this record
// keeps its own child instances and only their contents are copied, never the shared pointers.
CVTXProgramCfg& CVTXProgramCfg::operator=(const CVTXProgramCfg& o)
{
    if (this == &o)
        return *this;
    programName = o.programName;
    idDataFormat = o.idDataFormat;
    storedBy = o.storedBy;
    programTempo = o.programTempo;
    programLocked = o.programLocked;
    ChainConfigs() = o.ChainConfigs();
    ChainContents() = o.ChainContents();
    ApplicationId() = o.ApplicationId();
    MIDIRoutes() = o.MIDIRoutes();
    Properties() = o.Properties();
    return *this;
}

// Unlike assignment, children are merged through their pointers with MergeChild, while plain
// fields go through MergeMember.
void CVTXProgramCfg::mergeMembers(const CVTXProgramCfg& o)
{
    MergeMember(programName, o.programName);
    MergeMember(idDataFormat, o.idDataFormat);
    MergeMember(storedBy, o.storedBy);
    MergeMember(programTempo, o.programTempo);
    MergeMember(programLocked, o.programLocked);
    MergeChild(chainConfigs, o.chainConfigs);
    MergeChild(chainContents, o.chainContents);
    MergeChild(applicationId, o.applicationId);
    MergeChild(midiRoutes, o.midiRoutes);
    MergeChild(properties, o.properties);
}

// Plain fields become empty or unset: tempo gets kVTXUnsetLong and locked becomes indeterminate. A
// child is created only when its pointer is empty, so an existing child keeps its contents here.
void CVTXProgramCfg::resetToUnset()
{
    programName.clear();
    idDataFormat.clear();
    storedBy.clear();
    programTempo = kVTXUnsetLong;
    programLocked = boost::logic::indeterminate;
    if (!midiRoutes)
        midiRoutes.reset(new CVTXMIDIRoutesCfg());
    if (!chainConfigs)
        chainConfigs.reset(new CVTXChainsCfg());
    if (!chainContents)
        chainContents.reset(new CVTXChainContentsCfg());
    if (!applicationId)
        applicationId.reset(new CVTXApplicationIdCfg());
    if (!properties)
        properties.reset(new CVTXSessionPropertiesCfg());
}

// Each attribute stores the address of its member under the given name; child attributes also
// carry that child type's create function.
void CVTXProgramCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Program Name", &programName));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Chain Configs", &chainConfigs, &CVTXChainsCfg::create));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Chain Contents", &chainContents, &CVTXChainContentsCfg::create));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Application Id", &applicationId, &CVTXApplicationIdCfg::create));
    d.AddAttribute(new CVTXAttribute<std::string>("ID Data Format", &idDataFormat));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("MIDI Routes", &midiRoutes, &CVTXMIDIRoutesCfg::create));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Program Tempo", &programTempo));
    d.AddAttribute(new CVTXAttribute<tribool>("Program Locked", &programLocked));
    d.AddAttribute(new CVTXAttribute<std::string>("Stored By", &storedBy));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Properties", &properties, &CVTXSessionPropertiesCfg::create));
}

// This does not go through resetToUnset. It sets tempo 120, unlocked, an empty name and the two
// format constants, then asks every child for its own defaults.
void CVTXProgramCfg::setDefaults()
{
    programTempo = 120;
    programLocked = false;
    storedBy = kVTXProgramStoredBy;
    idDataFormat = kVTXProgramDataFormat;
    programName.clear();
    MIDIRoutes().setDefaults();
    ChainConfigs().setDefaults();
    ChainContents().setDefaults();
    ApplicationId().setDefaults();
    Properties().setDefaults();
}

// ApplicationId is compared as not unequal, and a locked value is compared with TriboolMatches, so
// indeterminate values are handled by that helper.
bool CVTXProgramCfg::operator==(const CVTXProgramCfg& o) const
{
    return MIDIRoutes() == o.MIDIRoutes() && programName == o.programName && ChainConfigs() == o.ChainConfigs() &&
           ChainContents() == o.ChainContents() && !(ApplicationId() != o.ApplicationId()) &&
           idDataFormat == o.idDataFormat && programTempo == o.programTempo && storedBy == o.storedBy &&
           TriboolMatches(programLocked, o.programLocked) && properties == o.properties;
}

// These accessors are const yet hand out mutable references to the children held behind the
// pointers.
CVTXChainsCfg& CVTXProgramCfg::ChainConfigs() const { return ChildAs<CVTXChainsCfg>(chainConfigs); }
CVTXChainContentsCfg& CVTXProgramCfg::ChainContents() const { return ChildAs<CVTXChainContentsCfg>(chainContents); }
CVTXApplicationIdCfg& CVTXProgramCfg::ApplicationId() const { return ChildAs<CVTXApplicationIdCfg>(applicationId); }
CVTXMIDIRoutesCfg& CVTXProgramCfg::MIDIRoutes() const { return ChildAs<CVTXMIDIRoutesCfg>(midiRoutes); }
CVTXSessionPropertiesCfg& CVTXProgramCfg::Properties() const { return ChildAs<CVTXSessionPropertiesCfg>(properties); }

// ---------------------------------------------------------------- bank info

CVTXBankInfoCfg::CVTXBankInfoCfg()
{
    resetToUnset();
    declareAttributes();
}

// Self-assignment returns at once. The application id is copied into this record's own child, and
// every other field is copied directly.
CVTXBankInfoCfg& CVTXBankInfoCfg::operator=(const CVTXBankInfoCfg& o)
{
    if (this == &o)
        return *this;
    artists = o.artists;
    author = o.author;
    bankName = o.bankName;
    capacity = o.capacity;
    created = o.created;
    genreDetail = o.genreDetail;
    genreID = o.genreID;
    genreName = o.genreName;
    ApplicationId() = o.ApplicationId();
    idDataFormat = o.idDataFormat;
    notes = o.notes;
    locked = o.locked;
    required = o.required;
    type = o.type;
    return *this;
}

// Every plain field is merged with MergeMember, and the application id child with MergeChild.
void CVTXBankInfoCfg::mergeMembers(const CVTXBankInfoCfg& o)
{
    MergeMember(artists, o.artists);
    MergeMember(author, o.author);
    MergeMember(bankName, o.bankName);
    MergeMember(capacity, o.capacity);
    MergeMember(created, o.created);
    MergeMember(genreDetail, o.genreDetail);
    MergeMember(genreID, o.genreID);
    MergeMember(genreName, o.genreName);
    MergeChild(applicationId, o.applicationId);
    MergeMember(idDataFormat, o.idDataFormat);
    MergeMember(notes, o.notes);
    MergeMember(locked, o.locked);
    MergeMember(required, o.required);
    MergeMember(type, o.type);
}

// Numeric fields capacity, genreID and type become kVTXUnsetLong, text fields become empty, and
// locked becomes indeterminate.
void CVTXBankInfoCfg::resetToUnset()
{
    artists.clear();
    author.clear();
    bankName.clear();
    capacity = kVTXUnsetLong;
    created.clear();
    genreDetail.clear();
    genreID = kVTXUnsetLong;
    genreName.clear();
    if (!applicationId)
        applicationId.reset(new CVTXApplicationIdCfg());
    idDataFormat.clear();
    notes.clear();
    locked = boost::logic::indeterminate;
    required.clear();
    type = kVTXUnsetLong;
}

void CVTXBankInfoCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Artists", &artists));
    d.AddAttribute(new CVTXAttribute<std::string>("Author", &author));
    d.AddAttribute(new CVTXAttribute<std::string>("Bank Name", &bankName));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Capacity", &capacity));
    d.AddAttribute(new CVTXAttribute<std::string>("Created", &created));
    d.AddAttribute(new CVTXAttribute<std::string>("Genre Detail", &genreDetail));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Genre ID", &genreID));
    d.AddAttribute(new CVTXAttribute<std::string>("Genre Name", &genreName));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Application Id", &applicationId, &CVTXApplicationIdCfg::create));
    d.AddAttribute(new CVTXAttribute<std::string>("ID Data Format", &idDataFormat));
    d.AddAttribute(new CVTXAttribute<std::string>("Notes", &notes));
    d.AddAttribute(new CVTXAttribute<tribool>("Locked", &locked));
    d.AddAttribute(new CVTXAttribute<std::string>("Required", &required));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Type", &type));
}

// Defaults here leave every own field of the bank info unset; only the application id child
// receives defaults.
void CVTXBankInfoCfg::setDefaults()
{
    resetToUnset();
    ApplicationId().setDefaults();
}

bool CVTXBankInfoCfg::operator==(const CVTXBankInfoCfg& o) const
{
    return artists == o.artists && author == o.author && bankName == o.bankName && capacity == o.capacity &&
           created == o.created && genreDetail == o.genreDetail && genreID == o.genreID &&
           genreName == o.genreName && !(ApplicationId() != o.ApplicationId()) && idDataFormat == o.idDataFormat &&
           notes == o.notes && TriboolMatches(locked, o.locked) && required == o.required && type == o.type;
}

CVTXApplicationIdCfg& CVTXBankInfoCfg::ApplicationId() const { return ChildAs<CVTXApplicationIdCfg>(applicationId); }

// --------------------------------------------------------------------- bank

CVTXProgramBankCfg::CVTXProgramBankCfg()
{
    resetToUnset();
    declareAttributes();
}

// Bank info is copied into this bank's own child, and the numbered programs are copied with
// AssignNumbered.
CVTXProgramBankCfg& CVTXProgramBankCfg::operator=(const CVTXProgramBankCfg& o)
{
    if (this == &o)
        return *this;
    BankInfo() = o.BankInfo();
    AssignNumbered<CVTXProgramCfg>(programs, o.programs);
    return *this;
}

// Bank info merges as a child, and programs merge by number through MergeNumbered.
void CVTXProgramBankCfg::mergeMembers(const CVTXProgramBankCfg& o)
{
    MergeChild(bankInfo, o.bankInfo);
    MergeNumbered<CVTXProgramCfg>(programs, o.programs);
}

// All programs are dropped, and the bank info child is created only when it is missing.
void CVTXProgramBankCfg::resetToUnset()
{
    programs.clear();
    if (!bankInfo)
        bankInfo.reset(new CVTXBankInfoCfg());
}

// "Program" is a number-to-object map whose entries are built with the program create function.
void CVTXProgramBankCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Bank Info", &bankInfo, &CVTXBankInfoCfg::create));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLongToObjectMap>("Program", &programs, &CVTXProgramCfg::create));
}

// Every program already in the map is set to its defaults; no programs are added.
void CVTXProgramBankCfg::setDefaults()
{
    BankInfo().setDefaults();
    DefaultEachChild(programs);
}

// Banks are equal when their bank info and their numbered program maps compare equal.
bool CVTXProgramBankCfg::operator==(const CVTXProgramBankCfg& o) const
{
    return BankInfo() == o.BankInfo() && NumberedEqual<CVTXProgramCfg>(programs, o.programs, false);
}

CVTXBankInfoCfg& CVTXProgramBankCfg::BankInfo() const { return ChildAs<CVTXBankInfoCfg>(bankInfo); }

// Gives an empty pointer when no entry has that number. For example, with programs 1 and 3, asking
// for 2 returns empty. An entry that is not a CVTXProgramCfg also casts to empty.
boost::shared_ptr<CVTXProgramCfg> CVTXProgramBankCfg::GetProgram(VTXLong number) const
{
    auto it = programs.find(number);
    if (it == programs.end())
        return boost::shared_ptr<CVTXProgramCfg>();
    return boost::dynamic_pointer_cast<CVTXProgramCfg>(it->second);
}

}  // namespace Veltrix
