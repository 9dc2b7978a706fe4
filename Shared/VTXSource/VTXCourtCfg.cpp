/*
 * Serialisable records for court descriptions, the court list, recording set-ups, session macros,
 * session properties and the description written beside an export. Every record follows one
 * pattern: the constructor calls resetToUnset, which clears values and creates any missing child
 * records, and then declareAttributes, which binds dictionary keys to member fields. setDefaults
 * gives concrete values, operator= copies values, mergeMembers folds in another record through
 * MergeMember and MergeChild, and operator== compares. The court list also loads its file at
 * start-up, falls back to a built-in table and makes sure the unassigned court is present.
 */
#include "VTXCourtCfg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXChildRecords.h"
#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

// ------------------------------------------------------------------- court

CVTXCourtDescCfg::CVTXCourtDescCfg()
{
    // resetToUnset runs first, so the fields hold their unset values before declareAttributes
    // binds them to keys.
    resetToUnset();
    declareAttributes();
}

// Only the two texts are assigned; the dictionary and its attribute bindings stay those of this
// record.
CVTXCourtDescCfg& CVTXCourtDescCfg::operator=(const CVTXCourtDescCfg& o)
{
    abbreviation = o.abbreviation;
    fullName = o.fullName;
    return *this;
}

void CVTXCourtDescCfg::mergeMembers(const CVTXCourtDescCfg& o)
{
    MergeMember(abbreviation, o.abbreviation);
    MergeMember(fullName, o.fullName);
}

void CVTXCourtDescCfg::resetToUnset()
{
    abbreviation.clear();
    fullName.clear();
}

void CVTXCourtDescCfg::declareAttributes()
{
    // The key texts are what the dictionary reads and writes, so renaming them stops existing
    // court list files from filling these fields.
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Abbreviation", &abbreviation));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Full Name", &fullName));
}

// The defaults of a court are the unset values: both texts empty.
void CVTXCourtDescCfg::setDefaults() { resetToUnset(); }

bool CVTXCourtDescCfg::operator==(const CVTXCourtDescCfg& o) const
{
    return abbreviation == o.abbreviation && fullName == o.fullName;
}

// -------------------------------------------------------------- court list

const std::vector<CVTXBuiltInCourt>& BuiltInCourts()
{
    // A function-local static, built once on first use. Row 0 must stay the unassigned entry,
    // because EnsureUnassignedCourt takes it from front() and SetStandardCourts puts it first by
    // keeping this order.
    static const std::vector<CVTXBuiltInCourt> courts = {
        {"NEPR", "Nepřiřazený soud"},
        {"NSCR", "Nejvyšší soud České republiky"},
        {"NSSB", "Nejvyšší správní soud"},
        {"VSPH", "Vrchní soud v Praze"},
        {"VSOL", "Vrchní soud v Olomouci"},
        {"MSPH", "Městský soud v Praze"},
        {"KSPH", "Krajský soud v Praze"},
        {"KSCB", "Krajský soud v Českých Budějovicích"},
        {"KSPL", "Krajský soud v Plzni"},
        {"KSUL", "Krajský soud v Ústí nad Labem"},
        {"KSHK", "Krajský soud v Hradci Králové"},
        {"KSBR", "Krajský soud v Brně"},
        {"KSOS", "Krajský soud v Ostravě"},
        {"MSBR", "Městský soud v Brně"},
        {"OSOL", "Okresní soud v Olomouci"},
        {"OSJI", "Okresní soud v Jihlavě"},
        {"OSZL", "Okresní soud ve Zlíně"},
        {"OSPU", "Okresní soud v Pardubicích"},
        {"OSLI", "Okresní soud v Liberci"},
        {"OSKV", "Okresní soud v Karlových Varech"},
    };
    return courts;
}

namespace {

// Each call makes a fresh entry, so lists filled from the table never share entry objects.
boost::shared_ptr<CVTXCourtDescCfg> NewCourt(const std::string& code, const std::string& name)
{
    boost::shared_ptr<CVTXCourtDescCfg> court(new CVTXCourtDescCfg());
    court->setDefaults();
    court->abbreviation = code;
    court->fullName = name;
    return court;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing. Any failure
    // other than ENOENT, such as a denied permission, also counts as existing, so a path that
    // cannot be checked is treated as taken and is never written over.
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// A free name beside `path` for keeping an unreadable file; empty when none.
std::string AsideName(const std::string& path)
{
    // Candidates are "<path>.bad", then "<path>.bad.1" to "<path>.bad.999". With "x.bad" and
    // "x.bad.1" present the result is "x.bad.2"; when all 1000 names are taken the result is
    // empty.
    const std::string base = path + ".bad";
    if (!PathExists(base))
        return base;
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = base + "." + std::to_string(n);
        if (!PathExists(candidate))
            return candidate;
    }
    return std::string();
}

}  // namespace

CVTXCourtsDescriptionsCfg::CVTXCourtsDescriptionsCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXCourtsDescriptionsCfg& CVTXCourtsDescriptionsCfg::operator=(const CVTXCourtsDescriptionsCfg& o)
{
    // The self check is needed because otherwise the rebuild below would read and replace the same
    // list.
    if (this == &o)
        return *this;
    // New entries are built instead of copying pointers, so the two lists never share entry
    // objects; entries that are not court records are dropped. Swapping only after the loop leaves
    // this list untouched until the copy is complete.
    VTXObjectList rebuilt;
    for (const auto& e : o.courts) {
        const CVTXCourtDescCfg* src = dynamic_cast<const CVTXCourtDescCfg*>(e.get());
        if (!src)
            continue;
        boost::shared_ptr<CVTXCourtDescCfg> court(new CVTXCourtDescCfg());
        court->abbreviation = src->abbreviation;
        court->fullName = src->fullName;
        rebuilt.push_back(court);
    }
    courts.swap(rebuilt);
    return *this;
}

void CVTXCourtsDescriptionsCfg::mergeMembers(const CVTXCourtsDescriptionsCfg& o)
{
    // Works by position. With two entries here and three in o, entries 0 and 1 are merged from o's
    // first two and a copy of o's third is appended. An entry of o that is not a court record is
    // skipped but still uses up its position.
    const std::size_t n = o.courts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const CVTXCourtDescCfg* src = dynamic_cast<const CVTXCourtDescCfg*>(o.courts[i].get());
        if (!src)
            continue;
        if (i < courts.size() && courts[i])
            courts[i]->mergeFrom(src);
        else
            courts.push_back(NewCourt(src->abbreviation, src->fullName));
    }
}

// The unset state and the defaults are both an empty list; the built-in table comes in only
// through SetStandardCourts.
void CVTXCourtsDescriptionsCfg::resetToUnset() { courts.clear(); }

void CVTXCourtsDescriptionsCfg::declareAttributes()
{
    // The factory lets the dictionary create court records for the list entries it reads.
    m_dictionary->AddAttribute(new CVTXAttribute<VTXObjectList>("Courts", &courts, &CVTXCourtDescCfg::create));
}

void CVTXCourtsDescriptionsCfg::setDefaults() { courts.clear(); }

bool CVTXCourtsDescriptionsCfg::operator==(const CVTXCourtsDescriptionsCfg& o) const
{
    // Because identity is compared, a list rebuilt by operator= compares unequal to its source
    // unless both are empty.
    return SameObjects(courts, o.courts);
}

void CVTXCourtsDescriptionsCfg::SetStandardCourts()
{
    // The table order is kept, so the unassigned row ends up first.
    courts.clear();
    for (const CVTXBuiltInCourt& row : BuiltInCourts())
        courts.push_back(NewCourt(row.code, row.name));
}

void CVTXCourtsDescriptionsCfg::EnsureUnassignedCourt()
{
    // front() needs a non-empty table; the built-in table always has rows.
    const CVTXBuiltInCourt& row = BuiltInCourts().front();
    for (const auto& e : courts) {
        const CVTXCourtDescCfg* court = dynamic_cast<const CVTXCourtDescCfg*>(e.get());
        // Both texts must match. An entry with the unassigned code but another name does not
        // count, so the built-in entry is inserted in front of it and the code appears twice.
        if (court && court->abbreviation == row.code && court->fullName == row.name)
            return;
    }
    courts.insert(courts.begin(), NewCourt(row.code, row.name));
}

int CVTXCourtsDescriptionsCfg::LoadCourtsListFile(const std::string& path)
{
    // 1 means the file could not be read; the court list is then the built-in table in every
    // branch below.
    int result = 0;
    if (m_dictionary->LoadFromFile(path) != 0) {
        result = 1;
        SetStandardCourts();
        // PathExists reports true for errors other than ENOENT as well, so such a path takes the
        // branch that never writes over it.
        if (!PathExists(path)) {
            m_dictionary->SaveToFile(path);
        } else {
            // The administrator's list is kept, whatever made it unreadable.
            const std::string aside = AsideName(path);
            // Writing the built-in list happens only after the rename succeeded, so the unreadable
            // file is always kept under another name first.
            if (!aside.empty() && std::rename(path.c_str(), aside.c_str()) == 0) {
                m_dictionary->SaveToFile(path);
                std::fprintf(stderr, "\nThe court list %s could not be read; it is kept as %s and the built-in court "
                                     "list is used.\n",
                             path.c_str(), aside.c_str());
            } else {
                // With no free aside name or a failed rename, nothing is written to the path and
                // only this message is printed.
                std::fprintf(stderr, "\nThe court list %s could not be read; it is left as it is and the built-in "
                                     "court list is used.\n",
                             path.c_str());
            }
        }
    }
    // Runs after a successful read too, so a list read without the unassigned entry gains it in
    // memory; it is not written back to the file here.
    EnsureUnassignedCourt();
    return result;
}

boost::shared_ptr<CVTXCourtDescCfg> CVTXCourtsDescriptionsCfg::GetCourt(std::size_t index) const
{
    // An out-of-range index gives an empty pointer, and so does an entry that is not a court
    // record, through the cast below.
    if (index >= courts.size())
        return boost::shared_ptr<CVTXCourtDescCfg>();
    return boost::dynamic_pointer_cast<CVTXCourtDescCfg>(courts[index]);
}

// ------------------------------------------------------------------- setup

CVTXSetupDescCfg::CVTXSetupDescCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXSetupDescCfg& CVTXSetupDescCfg::operator=(const CVTXSetupDescCfg& o)
{
    // Both fields are plain values, so self-assignment is harmless here without a check.
    name = o.name;
    channelsNumber = o.channelsNumber;
    return *this;
}

void CVTXSetupDescCfg::mergeMembers(const CVTXSetupDescCfg& o)
{
    MergeMember(name, o.name);
    MergeMember(channelsNumber, o.channelsNumber);
}

void CVTXSetupDescCfg::resetToUnset()
{
    name.clear();
    // The channel count is unset through its sentinel, while setDefaults gives 4.
    channelsNumber = kVTXUnsetLong;
}

void CVTXSetupDescCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Channels Number", &channelsNumber));
}

void CVTXSetupDescCfg::setDefaults()
{
    name.clear();
    channelsNumber = 4;
}

bool CVTXSetupDescCfg::operator==(const CVTXSetupDescCfg& o) const
{
    return channelsNumber == o.channelsNumber && name == o.name;
}

// -------------------------------------------------------------- two setups

CVTXTwoSetupsDescCfg::CVTXTwoSetupsDescCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXTwoSetupsDescCfg& CVTXTwoSetupsDescCfg::operator=(const CVTXTwoSetupsDescCfg& o)
{
    // Values are copied into this record's existing children through their operator=, so setup1
    // and setup2 keep their own objects and are never shared with o.
    if (this != &o) {
        Setup1() = o.Setup1();
        Setup2() = o.Setup2();
    }
    return *this;
}

void CVTXTwoSetupsDescCfg::mergeMembers(const CVTXTwoSetupsDescCfg& o)
{
    MergeChild(setup1, o.setup1);
    MergeChild(setup2, o.setup2);
}

void CVTXTwoSetupsDescCfg::resetToUnset()
{
    // Children are created only when missing: an existing child and its values are kept, so this
    // does not reset the set-ups.
    if (!setup1)
        setup1.reset(new CVTXSetupDescCfg());
    if (!setup2)
        setup2.reset(new CVTXSetupDescCfg());
}

void CVTXTwoSetupsDescCfg::declareAttributes()
{
    // The factory lets the dictionary create set-up records when it reads these keys.
    m_dictionary->AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Setup1", &setup1, &CVTXSetupDescCfg::create));
    m_dictionary->AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Setup2", &setup2, &CVTXSetupDescCfg::create));
}

void CVTXTwoSetupsDescCfg::setDefaults()
{
    Setup1().setDefaults();
    Setup2().setDefaults();
}

bool CVTXTwoSetupsDescCfg::operator==(const CVTXTwoSetupsDescCfg& o) const
{
    // Compares the set-ups' values, unlike the session records in this file, which compare their
    // children as objects.
    return Setup1() == o.Setup1() && Setup2() == o.Setup2();
}

void CVTXTwoSetupsDescCfg::SetStandardSetups()
{
    // Resets both set-ups first, so nothing else a set-up holds survives; then both fields of each
    // are overwritten.
    setDefaults();
    Setup1().name = "Normal";
    Setup1().channelsNumber = 4;
    Setup2().name = "Multitrack Defense";
    Setup2().channelsNumber = 6;
}

// Returns a non-const reference from a const method, which lets operator= and operator== reach o's
// children.
CVTXSetupDescCfg& CVTXTwoSetupsDescCfg::Setup1() const { return ChildAs<CVTXSetupDescCfg>(setup1); }
CVTXSetupDescCfg& CVTXTwoSetupsDescCfg::Setup2() const { return ChildAs<CVTXSetupDescCfg>(setup2); }

// ------------------------------------------------------------------ macros

CVTXSessionMacrosSetupCfg::CVTXSessionMacrosSetupCfg()
{
    resetToUnset();
    declareAttributes();
}

// Always copies all eight values: comparing equal lets an unset switch match a
// set one, so skipping "equal" records would lose set switches.
CVTXSessionMacrosSetupCfg& CVTXSessionMacrosSetupCfg::operator=(const CVTXSessionMacrosSetupCfg& o)
{
    etrEnabled = o.etrEnabled;
    etrValue = o.etrValue;
    dumEnabled = o.dumEnabled;
    dumValue = o.dumValue;
    swtnEnabled = o.swtnEnabled;
    swtnValue = o.swtnValue;
    swtnModulation = o.swtnModulation;
    swtnRate = o.swtnRate;
    return *this;
}

void CVTXSessionMacrosSetupCfg::mergeMembers(const CVTXSessionMacrosSetupCfg& o)
{
    MergeMember(etrEnabled, o.etrEnabled);
    MergeMember(etrValue, o.etrValue);
    MergeMember(dumEnabled, o.dumEnabled);
    MergeMember(dumValue, o.dumValue);
    MergeMember(swtnEnabled, o.swtnEnabled);
    MergeMember(swtnValue, o.swtnValue);
    MergeMember(swtnModulation, o.swtnModulation);
    MergeMember(swtnRate, o.swtnRate);
}

void CVTXSessionMacrosSetupCfg::resetToUnset()
{
    // indeterminate marks a switch as unset and the sentinel marks an unset rate; merging and
    // comparison tell these from set values.
    etrEnabled = etrValue = dumEnabled = dumValue = boost::logic::indeterminate;
    swtnEnabled = swtnValue = swtnModulation = boost::logic::indeterminate;
    swtnRate = kVTXUnsetDouble;
}

void CVTXSessionMacrosSetupCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("ETR Enabled", &etrEnabled));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("ETR Value", &etrValue));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("DUM Enabled", &dumEnabled));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("DUM Value", &dumValue));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("SWTN Enabled", &swtnEnabled));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("SWTN Value", &swtnValue));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("SWTN Modulation", &swtnModulation));
    d.AddAttribute(new CVTXAttribute<double>("SWTN Rate", &swtnRate));
}

// The macros have no defaults of their own; the master settings supply them.
void CVTXSessionMacrosSetupCfg::setDefaults() {}

bool CVTXSessionMacrosSetupCfg::operator==(const CVTXSessionMacrosSetupCfg& o) const
{
    // The switches use TriboolMatches, but the rate is compared exactly, so an unset rate equals
    // only another unset rate.
    return TriboolMatches(etrEnabled, o.etrEnabled) && TriboolMatches(etrValue, o.etrValue) &&
           TriboolMatches(dumEnabled, o.dumEnabled) && TriboolMatches(dumValue, o.dumValue) &&
           TriboolMatches(swtnEnabled, o.swtnEnabled) && TriboolMatches(swtnValue, o.swtnValue) &&
           TriboolMatches(swtnModulation, o.swtnModulation) && swtnRate == o.swtnRate;
}

// ------------------------------------------------------- session properties

CVTXSessionPropertiesCfg::CVTXSessionPropertiesCfg() : delkaJednani(0.0)
{
    resetToUnset();
    declareAttributes();
}

// Copying the shared pointer means that changes made through either record's MacrosSetup() show in
// both.
CVTXSessionPropertiesCfg::CVTXSessionPropertiesCfg(const CVTXSessionPropertiesCfg& o)
    : CVTXRecord<CVTXSessionPropertiesCfg>(o),
      sessionName(o.sessionName),
      author(o.author),
      date(o.date),
      time(o.time),
      idSoudu(o.idSoudu),
      cisloSenatu(o.cisloSenatu),
      rejstrik(o.rejstrik),
      bezneCisVeci(o.bezneCisVeci),
      rok(o.rok),
      upresneni(o.upresneni),
      jednaciSin(o.jednaciSin),
      delkaJednani(o.delkaJednani),
      transcriptionUserName(o.transcriptionUserName),
      transcriptionProjectIDs(o.transcriptionProjectIDs),
      transcriptionEnabled(o.transcriptionEnabled),
      macrosSetup(o.macrosSetup)
{
}

CVTXSessionPropertiesCfg& CVTXSessionPropertiesCfg::operator=(const CVTXSessionPropertiesCfg& o)
{
    if (this == &o)
        return *this;
    sessionName = o.sessionName;
    author = o.author;
    date = o.date;
    time = o.time;
    idSoudu = o.idSoudu;
    cisloSenatu = o.cisloSenatu;
    rejstrik = o.rejstrik;
    bezneCisVeci = o.bezneCisVeci;
    rok = o.rok;
    upresneni = o.upresneni;
    jednaciSin = o.jednaciSin;
    delkaJednani = o.delkaJednani;
    transcriptionUserName = o.transcriptionUserName;
    transcriptionProjectIDs = o.transcriptionProjectIDs;
    transcriptionEnabled = o.transcriptionEnabled;
    // Unlike the copy constructor, this copies the macros' values into this record's own child
    // instead of sharing o's child.
    MacrosSetup() = o.MacrosSetup();
    return *this;
}

void CVTXSessionPropertiesCfg::mergeMembers(const CVTXSessionPropertiesCfg& o)
{
    MergeMember(sessionName, o.sessionName);
    MergeMember(author, o.author);
    MergeMember(date, o.date);
    MergeMember(time, o.time);
    MergeMember(idSoudu, o.idSoudu);
    MergeMember(cisloSenatu, o.cisloSenatu);
    MergeMember(rejstrik, o.rejstrik);
    MergeMember(bezneCisVeci, o.bezneCisVeci);
    MergeMember(rok, o.rok);
    MergeMember(upresneni, o.upresneni);
    MergeMember(jednaciSin, o.jednaciSin);
    // 0.0 is what every new record holds: an update that does not know the
    // recorded length must not wipe it.
    if (o.delkaJednani != 0.0)
        MergeMember(delkaJednani, o.delkaJednani);
    MergeMember(transcriptionUserName, o.transcriptionUserName);
    MergeMember(transcriptionProjectIDs, o.transcriptionProjectIDs);
    MergeMember(transcriptionEnabled, o.transcriptionEnabled);
    // The macros child is merged as a record of its own instead of being replaced.
    MergeChild(macrosSetup, o.macrosSetup);
}

void CVTXSessionPropertiesCfg::resetToUnset()
{
    sessionName.clear();
    author.clear();
    date.clear();
    time.clear();
    idSoudu.clear();
    cisloSenatu.clear();
    rejstrik.clear();
    bezneCisVeci.clear();
    rok.clear();
    upresneni.clear();
    jednaciSin.clear();
    // "DelkaJednani" is left as it is: a new record holds 0.0.
    transcriptionUserName.clear();
    transcriptionProjectIDs.clear();
    // Unset is indeterminate here, while setDefaults gives false.
    transcriptionEnabled = boost::logic::indeterminate;
    // An existing macros child is kept, so a reset leaves the macro values as they were.
    if (!macrosSetup)
        macrosSetup.reset(new CVTXSessionMacrosSetupCfg());
}

void CVTXSessionPropertiesCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("SessionName", &sessionName));
    d.AddAttribute(new CVTXAttribute<std::string>("Author", &author));
    d.AddAttribute(new CVTXAttribute<std::string>("Date", &date));
    d.AddAttribute(new CVTXAttribute<std::string>("Time", &time));
    d.AddAttribute(new CVTXAttribute<std::string>("IdSoudu", &idSoudu));
    d.AddAttribute(new CVTXAttribute<std::string>("CisloSenatu", &cisloSenatu));
    d.AddAttribute(new CVTXAttribute<std::string>("Rejstrik", &rejstrik));
    d.AddAttribute(new CVTXAttribute<std::string>("BezneCisVeci", &bezneCisVeci));
    d.AddAttribute(new CVTXAttribute<std::string>("Rok", &rok));
    d.AddAttribute(new CVTXAttribute<std::string>("Upresneni", &upresneni));
    d.AddAttribute(new CVTXAttribute<std::string>("JednaciSin", &jednaciSin));
    // The length is written and read under this key like the other fields; the worked value 0.0
    // stands for a length not yet known.
    d.AddAttribute(new CVTXAttribute<double>("DelkaJednani", &delkaJednani));
    d.AddAttribute(new CVTXAttribute<std::string>("TranscriptionUserName", &transcriptionUserName));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("TranscriptionProjectIDs", &transcriptionProjectIDs));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("TranscriptionEnabled", &transcriptionEnabled));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("MacrosSetup", &macrosSetup, &CVTXSessionMacrosSetupCfg::create));
}

// Unlike resetToUnset, this also sets the length to 0.0 and turns transcription off, and it sets
// the macros to their defaults in place.
void CVTXSessionPropertiesCfg::setDefaults()
{
    sessionName.clear();
    author.clear();
    date.clear();
    time.clear();
    idSoudu.clear();
    cisloSenatu.clear();
    rejstrik.clear();
    bezneCisVeci.clear();
    rok.clear();
    upresneni.clear();
    jednaciSin.clear();
    transcriptionUserName.clear();
    transcriptionProjectIDs.clear();
    transcriptionEnabled = false;
    delkaJednani = 0.0;
    MacrosSetup().setDefaults();
}

bool CVTXSessionPropertiesCfg::operator==(const CVTXSessionPropertiesCfg& o) const
{
    // The length is compared as an exact double, and the transcription switch with TriboolMatches,
    // so an unset switch can match a set one.
    return sessionName == o.sessionName && author == o.author && date == o.date && time == o.time &&
           idSoudu == o.idSoudu && cisloSenatu == o.cisloSenatu && rejstrik == o.rejstrik &&
           bezneCisVeci == o.bezneCisVeci && rok == o.rok && upresneni == o.upresneni && jednaciSin == o.jednaciSin &&
           transcriptionUserName == o.transcriptionUserName && delkaJednani == o.delkaJednani &&
           TriboolMatches(transcriptionEnabled, o.transcriptionEnabled) &&
           transcriptionProjectIDs == o.transcriptionProjectIDs && macrosSetup == o.macrosSetup;
}

CVTXSessionMacrosSetupCfg& CVTXSessionPropertiesCfg::MacrosSetup() const
{
    // Returns a non-const reference from a const method, so operator= can read o's child.
    return ChildAs<CVTXSessionMacrosSetupCfg>(macrosSetup);
}

// ----------------------------------------------------- exported session

CVTXExportedSessionDesc::CVTXExportedSessionDesc()
{
    resetToUnset();
    declareAttributes();
}

CVTXExportedSessionDesc& CVTXExportedSessionDesc::operator=(const CVTXExportedSessionDesc& o)
{
    if (this == &o)
        return *this;
    // Files and their channel counts are copied as separate vectors; nothing here keeps them the
    // same length.
    files = o.files;
    filesChannels = o.filesChannels;
    // Children are copied by value into the existing child objects, so this record never comes to
    // share o's children.
    SessionProperties() = o.SessionProperties();
    Markers() = o.Markers();
    return *this;
}

void CVTXExportedSessionDesc::mergeMembers(const CVTXExportedSessionDesc& o)
{
    MergeMember(files, o.files);
    MergeMember(filesChannels, o.filesChannels);
    // Both children are merged as records, after the two vectors are taken through MergeMember.
    MergeChild(markers, o.markers);
    MergeChild(sessionProperties, o.sessionProperties);
}

void CVTXExportedSessionDesc::resetToUnset()
{
    files.clear();
    filesChannels.clear();
    // Children are created only when missing, so resetting the export description leaves existing
    // markers and properties as they are.
    if (!markers)
        markers.reset(new CVTXAudioMarkersCfg());
    if (!sessionProperties)
        sessionProperties.reset(new CVTXSessionPropertiesCfg());
}

void CVTXExportedSessionDesc::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Files", &files));
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Files Channels", &filesChannels));
    // The factories let the dictionary create the child records when it reads these keys.
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Markers", &markers, &CVTXAudioMarkersCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Session Properties", &sessionProperties,
                                                          &CVTXSessionPropertiesCfg::create));
}

void CVTXExportedSessionDesc::setDefaults()
{
    files.clear();
    filesChannels.clear();
    // The defaults are applied inside the existing children, so whoever holds them sees the reset
    // values.
    Markers().setDefaults();
    SessionProperties().setDefaults();
}

bool CVTXExportedSessionDesc::operator==(const CVTXExportedSessionDesc& o) const
{
    return files == o.files && filesChannels == o.filesChannels && sessionProperties == o.sessionProperties &&
           markers == o.markers;
}

CVTXAudioMarkersCfg& CVTXExportedSessionDesc::Markers() const { return ChildAs<CVTXAudioMarkersCfg>(markers); }

CVTXSessionPropertiesCfg& CVTXExportedSessionDesc::SessionProperties() const
{
    return ChildAs<CVTXSessionPropertiesCfg>(sessionProperties);
}

}  // namespace Veltrix
