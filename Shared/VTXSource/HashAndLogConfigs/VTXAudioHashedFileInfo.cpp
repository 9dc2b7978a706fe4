/*
 * Two serializable records: the program info of a hashed audio file, with seven strings and two
 * tribools, and the file info itself, with file and hash fields plus one owned program-info child.
 * Each constructor first resets its fields to unset. It then registers every field with
 * m_dictionary under a display name, binding each attribute to the member's address. Assignment,
 * merging and copying go field by field, and the child goes through AssignChild or MergeChild.
 */
#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"

#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

CVTXAudioHashedFileProgramInfo::CVTXAudioHashedFileProgramInfo()
{
    // Reset comes before the attributes are declared, so every bound member starts out unset.
    resetToUnset();
    declareAttributes();
}

CVTXAudioHashedFileProgramInfo& CVTXAudioHashedFileProgramInfo::operator=(const CVTXAudioHashedFileProgramInfo& o)
{
    // Only values are copied. The dictionary and its attributes stay bound to this object's own
    // members.
    userDomain = o.userDomain;
    courtId = o.courtId;
    senateNumber = o.senateNumber;
    caseRegister = o.caseRegister;
    caseNumber = o.caseNumber;
    caseYear = o.caseYear;
    courtRoom = o.courtRoom;
    multiTrackRecording = o.multiTrackRecording;
    smallHearing = o.smallHearing;
    return *this;
}

void CVTXAudioHashedFileProgramInfo::mergeMembers(const CVTXAudioHashedFileProgramInfo& o)
{
    // Each field goes through MergeMember, as in CVTXAudioHashedFileInfo::mergeFrom.
    MergeMember(userDomain, o.userDomain);
    MergeMember(courtId, o.courtId);
    MergeMember(senateNumber, o.senateNumber);
    MergeMember(caseRegister, o.caseRegister);
    MergeMember(caseNumber, o.caseNumber);
    MergeMember(caseYear, o.caseYear);
    MergeMember(courtRoom, o.courtRoom);
    MergeMember(multiTrackRecording, o.multiTrackRecording);
    MergeMember(smallHearing, o.smallHearing);
}

void CVTXAudioHashedFileProgramInfo::resetToUnset()
{
    userDomain.clear();
    courtId.clear();
    senateNumber.clear();
    caseRegister.clear();
    caseNumber.clear();
    caseYear.clear();
    courtRoom.clear();
    // The indeterminate state stands for unset, as the cleared strings do.
    multiTrackRecording = boost::logic::indeterminate;
    smallHearing = boost::logic::indeterminate;
}

void CVTXAudioHashedFileProgramInfo::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("User domain", &userDomain));
    d.AddAttribute(new CVTXAttribute<std::string>("Identifikace soudu", &courtId));
    d.AddAttribute(new CVTXAttribute<std::string>("Cislo senatu", &senateNumber));
    d.AddAttribute(new CVTXAttribute<std::string>("Rejstrik", &caseRegister));
    d.AddAttribute(new CVTXAttribute<std::string>("Bezne cislo veci", &caseNumber));
    d.AddAttribute(new CVTXAttribute<std::string>("Rok", &caseYear));
    d.AddAttribute(new CVTXAttribute<std::string>("Jednaci sin", &courtRoom));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Vicestopy zaznam", &multiTrackRecording));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Male jednani", &smallHearing));
}

// This type has no defaults to set.
void CVTXAudioHashedFileProgramInfo::setDefaults() {}

CVTXAudioHashedFileInfo::CVTXAudioHashedFileInfo()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioHashedFileInfo& CVTXAudioHashedFileInfo::operator=(const CVTXAudioHashedFileInfo& o)
{
    if (this == &o)
        return *this;
    fileName = o.fileName;
    fileDate = o.fileDate;
    fileTime = o.fileTime;
    hashDate = o.hashDate;
    hashTime = o.hashTime;
    hashValue = o.hashValue;
    hashAlgorithm = o.hashAlgorithm;
    // AssignChild receives create as its factory for building the child of the copy.
    AssignChild(sessionInfo, o.sessionInfo, &CVTXAudioHashedFileProgramInfo::create);
    return *this;
}

void CVTXAudioHashedFileInfo::resetToUnset()
{
    fileName.clear();
    fileDate.clear();
    fileTime.clear();
    hashDate.clear();
    hashTime.clear();
    hashValue.clear();
    hashAlgorithm.clear();
    // An existing child is kept as it is and not reset; a new one is created only when there is
    // none.
    if (!sessionInfo)
        sessionInfo.reset(new CVTXAudioHashedFileProgramInfo());
}

void CVTXAudioHashedFileInfo::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("File Name", &fileName));
    d.AddAttribute(new CVTXAttribute<std::string>("File Date", &fileDate));
    d.AddAttribute(new CVTXAttribute<std::string>("File Time", &fileTime));
    d.AddAttribute(new CVTXAttribute<std::string>("Hash Date", &hashDate));
    d.AddAttribute(new CVTXAttribute<std::string>("Hash Time", &hashTime));
    d.AddAttribute(new CVTXAttribute<std::string>("Hash Value", &hashValue));
    d.AddAttribute(new CVTXAttribute<std::string>("Hash Algorithm Name", &hashAlgorithm));
    // The factory lets the attribute build a program-info child when one is needed.
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Session Info", &sessionInfo,
                                                          &CVTXAudioHashedFileProgramInfo::create));
}

void CVTXAudioHashedFileInfo::setDefaults()
{
    // Without a child there is nothing to set.
    if (sessionInfo)
        sessionInfo->setDefaults();
}

int CVTXAudioHashedFileInfo::mergeFrom(const CVTXSerializableClass* other)
{
    // A null pointer or another type fails the cast, and 1 is returned. Merging an object into
    // itself changes nothing and returns 0.
    const auto* o = dynamic_cast<const CVTXAudioHashedFileInfo*>(other);
    if (!o)
        return 1;
    if (o == this)
        return 0;
    MergeMember(fileName, o->fileName);
    MergeMember(fileDate, o->fileDate);
    MergeMember(fileTime, o->fileTime);
    MergeMember(hashDate, o->hashDate);
    MergeMember(hashTime, o->hashTime);
    MergeMember(hashValue, o->hashValue);
    MergeMember(hashAlgorithm, o->hashAlgorithm);
    MergeChild(sessionInfo, o->sessionInfo);
    return 0;
}

int CVTXAudioHashedFileInfo::copyFrom(const CVTXSerializableClass* other)
{
    // Same return values as mergeFrom: 1 when other is not this type, 0 after the assignment.
    const auto* o = dynamic_cast<const CVTXAudioHashedFileInfo*>(other);
    if (!o)
        return 1;
    *this = *o;
    return 0;
}

CVTXAudioHashedFileProgramInfo& CVTXAudioHashedFileInfo::SessionInfo() const
{
    // The static_cast assumes that sessionInfo points to a program info; the constructor's
    // resetToUnset creates one.
    return static_cast<CVTXAudioHashedFileProgramInfo&>(*sessionInfo);
}

}  // namespace Veltrix
