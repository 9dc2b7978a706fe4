#pragma once

#include <string>
#include <vector>

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

class BeeyAutomaticTranscriptionSetupCfg;
class CVTXAudioSignalsSetupCfg;
class CVTXSessionMacrosSetupCfg;
class CVTXStateCfg;

// Key of the preferences password digest; its values are masked wherever plist
// text is echoed.
extern const char* const kBancoraPasswordKey;

// The court recorder's master settings. Stored as its one-line plist text in
// the bytes of the "Application Specific State" record.
class CVTXBancoraStateCfg : public CVTXRecord<CVTXBancoraStateCfg> {
public:
    CVTXBancoraStateCfg();
    CVTXBancoraStateCfg(const CVTXBancoraStateCfg&) = delete;
    // Colours are rebuilt as new records; the children are assigned into this
    // record's own children.
    CVTXBancoraStateCfg& operator=(const CVTXBancoraStateCfg& o);
    void mergeMembers(const CVTXBancoraStateCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    // "Export Stereo Submix" and "Chrome Browser Path" are left as they are.
    void setDefaults() override;

    // The macros that a new session starts from (key "Courts Descriptions").
    CVTXSessionMacrosSetupCfg& SessionMacros() const;
    CVTXAudioSignalsSetupCfg& AudioSignals() const;
    BeeyAutomaticTranscriptionSetupCfg& Transcription() const;

    // Export and transfer. Folder paths are templates ("%un%", "%js%", court
    // placeholders, %NAME%), expanded when an export job is made.
    std::vector<VTXLong> mainOutputChannels;  // zero-based
    std::string remoteFolderPath;
    std::string localFolderPath;
    boost::logic::tribool exportStereoSubmix;
    std::string exportAudioFormat;  // ".wav" or ".mp3"
    VTXLong exportSampleRate;
    VTXLong exportBitRate;
    VTXLong exportQualityIndexMP3;
    VTXLong exportQualityIndexOGG;
    boost::logic::tribool stereoSubmixToLocal;
    boost::logic::tribool stereoSubmixToRemote;
    boost::logic::tribool stereoSubmixBurnIt;
    boost::logic::tribool stereoSubmixCreateISO;
    std::string stereoSubmixBurnDrive;
    boost::logic::tribool stereoSubmixMakeHash;
    boost::logic::tribool stereoSubmixCopyMarkers;
    boost::logic::tribool stereoSubmixInsertID3tags;
    boost::logic::tribool autoExportOnClose;
    boost::logic::tribool export4TSubmix;
    boost::logic::tribool submix4TToLocal;
    boost::logic::tribool submix4TToRemote;
    boost::logic::tribool submix4TMakeHash;
    boost::logic::tribool submix4TCopyMarkers;
    // Levels on the linear -60..+18 dB scale, routes as route / 3, pans 0..1.
    std::vector<float> exportLevels;
    std::vector<float> exportRoutes;
    std::vector<float> downmixLevels;
    std::vector<float> downmixPans;
    std::vector<VTXLong> downmixAMs;

    // User, password digest, court log, folders.
    std::string userName;
    std::string password;  // lower-case hex SHA-256 digest, never the password
    boost::logic::tribool usePasswordProtection;
    boost::logic::tribool resetMacrosOnFirstConnect;
    VTXLong logLevel;
    std::string logsFolderPath;
    VTXLong logAutoDeleteMonths;
    std::string importFolder;
    std::string chromeBrowserPath;
    std::string roomName;  // free text; sanitised wherever it becomes a path component
    std::string courtID;   // code of this recorder's court in the court list
    // Both are stored under "Keep Hash For Main File", in this order.
    boost::logic::tribool keepHashForMainFile;
    boost::logic::tribool keepPCAwake;

    // Predefined channel and group names and colours.
    std::vector<std::string> defaultChannelNames;
    VTXObjectList defaultChannelColors;  // CVTXColorCfg
    std::vector<std::string> defaultGroupChannelNames;
    VTXObjectList defaultGroupChannelColors;  // CVTXColorCfg

    // Warnings, backup recorder, player.
    boost::logic::tribool diskSpaceWarningEnable;
    VTXLong diskSpaceWarningThresholdSecs;
    VTXLong diskSpaceTargetSpaceSecs;
    boost::logic::tribool connectionLostWarningsEnabled;
    boost::logic::tribool autoStopRecordings;
    boost::logic::tribool backupCheckit;
    boost::logic::tribool backupDiskCheck;
    boost::logic::tribool backupCertCheck;
    VTXLong backupDiskSpaceThr;
    VTXLong backupCertsMonths;
    boost::logic::tribool noSignalWarningEnable;
    boost::logic::tribool noSignalWarningDialogEnable;
    VTXLong noSignalWarningThresholdSecs;
    double noSignalWarningThresholdLevel;  // dB
    VTXLong playerStartOffsetSec;
    boost::logic::tribool forceListenHotKeys;
    VTXLong playerPauseBackSec;
    boost::logic::tribool autoInsertMarks;
    boost::logic::tribool autoInsertDictateMarks;
    VTXLong openSessionDlgDaysFilter;
    boost::logic::tribool enableAuthorNameCustomization;
    boost::logic::tribool autoMicTestAndLogs;
    boost::logic::tribool micTestUseTxtFileWithMobileMikesDefinition;
    boost::logic::tribool showPlayDictateParts;

    CVTXSerializablePtr courtsDescriptions;  // CVTXSessionMacrosSetupCfg
    CVTXSerializablePtr audioSignals;        // CVTXAudioSignalsSetupCfg
    CVTXSerializablePtr beeyTranscription;   // BeeyAutomaticTranscriptionSetupCfg
};

// What every reader does: a new record with defaults, then the stored text.
boost::shared_ptr<CVTXBancoraStateCfg> ReadBancoraState(const CVTXStateCfg& state);
// The record's one-line text as the state's bytes, without a terminating zero.
int StoreBancoraState(const CVTXBancoraStateCfg& settings, CVTXStateCfg& state);

}  // namespace Veltrix
