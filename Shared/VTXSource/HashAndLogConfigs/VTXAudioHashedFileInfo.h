#pragma once

#include <string>

#include "VTXSerializableClass.h"

namespace Veltrix {

// The court session a hashed recording belongs to (the "Session Info" of a
// hash record). The court case keys are Czech words without diacritics.
class CVTXAudioHashedFileProgramInfo : public CVTXRecord<CVTXAudioHashedFileProgramInfo> {
public:
    CVTXAudioHashedFileProgramInfo();
    CVTXAudioHashedFileProgramInfo(const CVTXAudioHashedFileProgramInfo&) = delete;
    CVTXAudioHashedFileProgramInfo& operator=(const CVTXAudioHashedFileProgramInfo& o);
    void mergeMembers(const CVTXAudioHashedFileProgramInfo& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string userDomain;    // "User domain"
    std::string courtId;       // "Identifikace soudu"
    std::string senateNumber;  // "Cislo senatu"
    std::string caseRegister;  // "Rejstrik"
    std::string caseNumber;    // "Bezne cislo veci"
    std::string caseYear;      // "Rok"
    std::string courtRoom;     // "Jednaci sin"
    boost::logic::tribool multiTrackRecording;  // "Vicestopy zaznam"
    boost::logic::tribool smallHearing;         // "Male jednani"
};

// The hash record of one audio file: name and modification time, the digest
// with the time it was taken, and the session part. Never a child record.
class CVTXAudioHashedFileInfo : public CVTXSerializableClass {
public:
    CVTXAudioHashedFileInfo();
    CVTXAudioHashedFileInfo(const CVTXAudioHashedFileInfo&) = delete;
    CVTXAudioHashedFileInfo& operator=(const CVTXAudioHashedFileInfo& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;
    int mergeFrom(const CVTXSerializableClass* other) override;
    int copyFrom(const CVTXSerializableClass* other) override;

    // The session part; it exists from construction on.
    CVTXAudioHashedFileProgramInfo& SessionInfo() const;

    std::string fileName;       // name with extension, no folder
    std::string fileDate;       // "2024-03-05", local time
    std::string fileTime;       // "14:07:09", local time
    std::string hashDate;
    std::string hashTime;
    std::string hashValue;      // lower-case hexadecimal digits
    std::string hashAlgorithm;  // "SHA-256"
    CVTXSerializablePtr sessionInfo;  // CVTXAudioHashedFileProgramInfo
};

}  // namespace Veltrix
