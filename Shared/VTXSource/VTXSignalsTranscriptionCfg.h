#pragma once

#include <string>

#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// Host name that a fresh installation offers for the speech-to-text service.
// A reserved name that resolves nowhere: nothing (the API token included) is
// sent anywhere until an administrator enters the real host.
extern const char* const kTranscriptionDefaultServerAddress;

// Sound file and volume of each of the six sound signals of the main window.
// A sound is the name under which the signal player lists its sounds folder;
// "-" names no sound.
class CVTXAudioSignalsSetupCfg : public CVTXRecord<CVTXAudioSignalsSetupCfg> {
public:
    CVTXAudioSignalsSetupCfg();
    CVTXAudioSignalsSetupCfg(const CVTXAudioSignalsSetupCfg&) = delete;
    CVTXAudioSignalsSetupCfg& operator=(const CVTXAudioSignalsSetupCfg& o);
    void mergeMembers(const CVTXAudioSignalsSetupCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string dictOn;
    std::string dictOff;
    std::string witnessOff;
    std::string errorKALX;
    std::string errorNoSignal;
    std::string errorBRProblems;
    // Volumes in dB.
    VTXLong volumeDictOn;
    VTXLong volumeDictOff;
    VTXLong volumeWitnessOff;
    VTXLong volumeErrorKALX;
    VTXLong volumeErrorNoSignal;
    VTXLong volumeErrorBRProblems;
};

// The link to the speech-to-text service.
class BeeyAutomaticTranscriptionSetupCfg : public CVTXRecord<BeeyAutomaticTranscriptionSetupCfg> {
public:
    BeeyAutomaticTranscriptionSetupCfg();
    BeeyAutomaticTranscriptionSetupCfg(const BeeyAutomaticTranscriptionSetupCfg&) = delete;
    BeeyAutomaticTranscriptionSetupCfg& operator=(const BeeyAutomaticTranscriptionSetupCfg& o);
    void mergeMembers(const BeeyAutomaticTranscriptionSetupCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string serverAddress;
    std::string serverPort;  // decimal text, stored as a string
    boost::logic::tribool globalEnabled;
    boost::logic::tribool newSessionEnabledDefault;
};

}  // namespace Veltrix
