/*
 * Implements the court recorder settings record: many keyed members plus three child records
 * (session macros, audio signals, transcription), and the two functions that load it from and
 * store it into the byte buffer of a CVTXStateCfg. Construction registers the password key, resets
 * every member to unset, makes sure the three children exist and then binds each key to its
 * member. Defaults build the default channel and group names with one new colour record each and
 * fill the export and downmix level tables. Assignment and merging copy colour lists as new colour
 * records instead of sharing the other record's colours.
 */
#include "VTXBancoraStateCfg.h"

#include <QCoreApplication>
#include <QString>

#include "VTXApplicationCfg.h"
#include "VTXChildRecords.h"
#include "VTXColorCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"
#include "VTXSignalsTranscriptionCfg.h"

namespace Veltrix {

using boost::logic::tribool;

// Declared outside the anonymous namespace and used both for registration and for the attribute,
// so the key registered as secret and the key the password is stored under are the same text.
const char* const kBancoraPasswordKey = "Password";

namespace {

const char kKeepHashKey[] = "Keep Hash For Main File";

// The function-local static runs RegisterSecretKey at most once however often this is called; the
// comma expression turns the call into a bool the static can hold.
bool RegisterPasswordKey()
{
    static const bool done = (RegisterSecretKey(kBancoraPasswordKey), true);
    return done;
}

// Settings texts may be echoed in error lines before any record is made.
[[maybe_unused]] const bool kPasswordKeyRegistered = RegisterPasswordKey();

// The user-interface translation of a default name.
std::string Translated(const char* text)
{
    // Looked up in the "QApplication" context; when no translation is installed Qt returns the
    // English text unchanged.
    return QCoreApplication::translate("QApplication", text).toStdString();
}

// 0 dB on the linear scale from -60 dB to +18 dB.
float ZeroDecibelLevel() { return static_cast<float>((0.0 - (-60.0)) / (18.0 - (-60.0))); }

void AppendDefaultColor(VTXObjectList& colors)
{
    // Each default colour is its own record with its own defaults, so no two list entries share a
    // colour.
    boost::shared_ptr<CVTXColorCfg> color(new CVTXColorCfg());
    color->setDefaults();
    colors.push_back(color);
}

// New colour records holding copies of the other list's colours.
void CopyColors(VTXObjectList& dst, const VTXObjectList& src)
{
    // Copying a list onto itself returns at once.
    if (&dst == &src)
        return;
    // The copies are built apart and swapped in at the end, so dst is replaced only after every
    // copy has been made.
    VTXObjectList out;
    out.reserve(src.size());
    for (const CVTXSerializablePtr& c : src) {
        boost::shared_ptr<CVTXColorCfg> color(new CVTXColorCfg());
        // A null source entry becomes a new colour record without copied values, so both lists
        // keep the same length.
        if (c)
            color->copyFrom(c.get());
        out.push_back(color);
    }
    dst.swap(out);
}

template <class T>
void EnsureChild(CVTXSerializablePtr& child)
{
    // Creates the child only when it is missing, so resetToUnset keeps existing children and
    // whatever they hold.
    if (!child)
        child.reset(new T());
}

}  // namespace

CVTXBancoraStateCfg::CVTXBancoraStateCfg()
{
    // Called here as well, so a settings record built during another file's static initialisation,
    // before this file's constant has run, still finds the key registered.
    RegisterPasswordKey();
    // Members get their unset values and the children are created before the attributes bind to
    // them.
    resetToUnset();
    declareAttributes();
}

CVTXBancoraStateCfg& CVTXBancoraStateCfg::operator=(const CVTXBancoraStateCfg& o)
{
    // Self-assignment returns at once, skipping the long run of member copies.
    if (this == &o)
        return *this;
    mainOutputChannels = o.mainOutputChannels;
    remoteFolderPath = o.remoteFolderPath;
    localFolderPath = o.localFolderPath;
    exportStereoSubmix = o.exportStereoSubmix;
    exportAudioFormat = o.exportAudioFormat;
    exportSampleRate = o.exportSampleRate;
    exportBitRate = o.exportBitRate;
    exportQualityIndexMP3 = o.exportQualityIndexMP3;
    exportQualityIndexOGG = o.exportQualityIndexOGG;
    stereoSubmixToLocal = o.stereoSubmixToLocal;
    stereoSubmixToRemote = o.stereoSubmixToRemote;
    stereoSubmixBurnIt = o.stereoSubmixBurnIt;
    stereoSubmixCreateISO = o.stereoSubmixCreateISO;
    stereoSubmixBurnDrive = o.stereoSubmixBurnDrive;
    stereoSubmixMakeHash = o.stereoSubmixMakeHash;
    stereoSubmixCopyMarkers = o.stereoSubmixCopyMarkers;
    stereoSubmixInsertID3tags = o.stereoSubmixInsertID3tags;
    autoExportOnClose = o.autoExportOnClose;
    export4TSubmix = o.export4TSubmix;
    submix4TToLocal = o.submix4TToLocal;
    submix4TToRemote = o.submix4TToRemote;
    submix4TMakeHash = o.submix4TMakeHash;
    submix4TCopyMarkers = o.submix4TCopyMarkers;
    exportLevels = o.exportLevels;
    exportRoutes = o.exportRoutes;
    downmixLevels = o.downmixLevels;
    downmixPans = o.downmixPans;
    downmixAMs = o.downmixAMs;
    userName = o.userName;
    // The password is copied along with the rest; only the export job's writer blanks it, and only
    // in its own copy.
    password = o.password;
    usePasswordProtection = o.usePasswordProtection;
    resetMacrosOnFirstConnect = o.resetMacrosOnFirstConnect;
    logLevel = o.logLevel;
    logsFolderPath = o.logsFolderPath;
    logAutoDeleteMonths = o.logAutoDeleteMonths;
    importFolder = o.importFolder;
    chromeBrowserPath = o.chromeBrowserPath;
    roomName = o.roomName;
    courtID = o.courtID;
    keepHashForMainFile = o.keepHashForMainFile;
    keepPCAwake = o.keepPCAwake;
    defaultChannelNames = o.defaultChannelNames;
    // Colours are copied as new records, so changing a colour in this record leaves the other
    // record's colour unchanged.
    CopyColors(defaultChannelColors, o.defaultChannelColors);
    defaultGroupChannelNames = o.defaultGroupChannelNames;
    CopyColors(defaultGroupChannelColors, o.defaultGroupChannelColors);
    diskSpaceWarningEnable = o.diskSpaceWarningEnable;
    diskSpaceWarningThresholdSecs = o.diskSpaceWarningThresholdSecs;
    diskSpaceTargetSpaceSecs = o.diskSpaceTargetSpaceSecs;
    connectionLostWarningsEnabled = o.connectionLostWarningsEnabled;
    autoStopRecordings = o.autoStopRecordings;
    backupCheckit = o.backupCheckit;
    backupDiskCheck = o.backupDiskCheck;
    backupCertCheck = o.backupCertCheck;
    backupDiskSpaceThr = o.backupDiskSpaceThr;
    backupCertsMonths = o.backupCertsMonths;
    noSignalWarningEnable = o.noSignalWarningEnable;
    noSignalWarningDialogEnable = o.noSignalWarningDialogEnable;
    noSignalWarningThresholdSecs = o.noSignalWarningThresholdSecs;
    noSignalWarningThresholdLevel = o.noSignalWarningThresholdLevel;
    playerStartOffsetSec = o.playerStartOffsetSec;
    forceListenHotKeys = o.forceListenHotKeys;
    playerPauseBackSec = o.playerPauseBackSec;
    autoInsertMarks = o.autoInsertMarks;
    autoInsertDictateMarks = o.autoInsertDictateMarks;
    openSessionDlgDaysFilter = o.openSessionDlgDaysFilter;
    enableAuthorNameCustomization = o.enableAuthorNameCustomization;
    autoMicTestAndLogs = o.autoMicTestAndLogs;
    micTestUseTxtFileWithMobileMikesDefinition = o.micTestUseTxtFileWithMobileMikesDefinition;
    showPlayDictateParts = o.showPlayDictateParts;
    // The three children are assigned into this record's own child records, so the two settings
    // records never share a child.
    SessionMacros() = o.SessionMacros();
    AudioSignals() = o.AudioSignals();
    Transcription() = o.Transcription();
    return *this;
}

void CVTXBancoraStateCfg::mergeMembers(const CVTXBancoraStateCfg& o)
{
    MergeMember(mainOutputChannels, o.mainOutputChannels);
    MergeMember(remoteFolderPath, o.remoteFolderPath);
    MergeMember(localFolderPath, o.localFolderPath);
    MergeMember(exportStereoSubmix, o.exportStereoSubmix);
    MergeMember(exportAudioFormat, o.exportAudioFormat);
    MergeMember(exportSampleRate, o.exportSampleRate);
    MergeMember(exportBitRate, o.exportBitRate);
    MergeMember(exportQualityIndexMP3, o.exportQualityIndexMP3);
    MergeMember(exportQualityIndexOGG, o.exportQualityIndexOGG);
    MergeMember(stereoSubmixToLocal, o.stereoSubmixToLocal);
    MergeMember(stereoSubmixToRemote, o.stereoSubmixToRemote);
    MergeMember(stereoSubmixBurnIt, o.stereoSubmixBurnIt);
    MergeMember(stereoSubmixCreateISO, o.stereoSubmixCreateISO);
    MergeMember(stereoSubmixBurnDrive, o.stereoSubmixBurnDrive);
    MergeMember(stereoSubmixMakeHash, o.stereoSubmixMakeHash);
    MergeMember(stereoSubmixCopyMarkers, o.stereoSubmixCopyMarkers);
    MergeMember(stereoSubmixInsertID3tags, o.stereoSubmixInsertID3tags);
    MergeMember(autoExportOnClose, o.autoExportOnClose);
    MergeMember(export4TSubmix, o.export4TSubmix);
    MergeMember(submix4TToLocal, o.submix4TToLocal);
    MergeMember(submix4TToRemote, o.submix4TToRemote);
    MergeMember(submix4TMakeHash, o.submix4TMakeHash);
    MergeMember(submix4TCopyMarkers, o.submix4TCopyMarkers);
    MergeMember(exportLevels, o.exportLevels);
    MergeMember(exportRoutes, o.exportRoutes);
    MergeMember(downmixLevels, o.downmixLevels);
    MergeMember(downmixPans, o.downmixPans);
    MergeMember(downmixAMs, o.downmixAMs);
    MergeMember(userName, o.userName);
    MergeMember(password, o.password);
    MergeMember(usePasswordProtection, o.usePasswordProtection);
    MergeMember(resetMacrosOnFirstConnect, o.resetMacrosOnFirstConnect);
    MergeMember(logLevel, o.logLevel);
    MergeMember(logsFolderPath, o.logsFolderPath);
    MergeMember(logAutoDeleteMonths, o.logAutoDeleteMonths);
    MergeMember(importFolder, o.importFolder);
    MergeMember(chromeBrowserPath, o.chromeBrowserPath);
    MergeMember(roomName, o.roomName);
    MergeMember(courtID, o.courtID);
    MergeMember(keepHashForMainFile, o.keepHashForMainFile);
    MergeMember(keepPCAwake, o.keepPCAwake);
    MergeMember(defaultChannelNames, o.defaultChannelNames);
    // An empty colour list in the other record leaves this list as it was; a non-empty one
    // replaces the whole list with new copies.
    if (!o.defaultChannelColors.empty())
        CopyColors(defaultChannelColors, o.defaultChannelColors);
    MergeMember(defaultGroupChannelNames, o.defaultGroupChannelNames);
    if (!o.defaultGroupChannelColors.empty())
        CopyColors(defaultGroupChannelColors, o.defaultGroupChannelColors);
    MergeMember(diskSpaceWarningEnable, o.diskSpaceWarningEnable);
    MergeMember(diskSpaceWarningThresholdSecs, o.diskSpaceWarningThresholdSecs);
    MergeMember(diskSpaceTargetSpaceSecs, o.diskSpaceTargetSpaceSecs);
    MergeMember(connectionLostWarningsEnabled, o.connectionLostWarningsEnabled);
    MergeMember(autoStopRecordings, o.autoStopRecordings);
    MergeMember(backupCheckit, o.backupCheckit);
    MergeMember(backupDiskCheck, o.backupDiskCheck);
    MergeMember(backupCertCheck, o.backupCertCheck);
    MergeMember(backupDiskSpaceThr, o.backupDiskSpaceThr);
    MergeMember(backupCertsMonths, o.backupCertsMonths);
    MergeMember(noSignalWarningEnable, o.noSignalWarningEnable);
    MergeMember(noSignalWarningDialogEnable, o.noSignalWarningDialogEnable);
    MergeMember(noSignalWarningThresholdSecs, o.noSignalWarningThresholdSecs);
    MergeMember(noSignalWarningThresholdLevel, o.noSignalWarningThresholdLevel);
    MergeMember(playerStartOffsetSec, o.playerStartOffsetSec);
    MergeMember(forceListenHotKeys, o.forceListenHotKeys);
    MergeMember(playerPauseBackSec, o.playerPauseBackSec);
    MergeMember(autoInsertMarks, o.autoInsertMarks);
    MergeMember(autoInsertDictateMarks, o.autoInsertDictateMarks);
    MergeMember(openSessionDlgDaysFilter, o.openSessionDlgDaysFilter);
    MergeMember(enableAuthorNameCustomization, o.enableAuthorNameCustomization);
    MergeMember(autoMicTestAndLogs, o.autoMicTestAndLogs);
    MergeMember(micTestUseTxtFileWithMobileMikesDefinition, o.micTestUseTxtFileWithMobileMikesDefinition);
    MergeMember(showPlayDictateParts, o.showPlayDictateParts);
    // Children are merged record into record through MergeChild, while assignment copies them with
    // their own assignment.
    MergeChild(courtsDescriptions, o.courtsDescriptions);
    MergeChild(audioSignals, o.audioSignals);
    MergeChild(beeyTranscription, o.beeyTranscription);
}

void CVTXBancoraStateCfg::resetToUnset()
{
    // Members are reset by type through these lists; a member added to the class but left out of
    // them keeps its old value on reset.
    for (std::string* s : {&remoteFolderPath, &localFolderPath, &exportAudioFormat, &stereoSubmixBurnDrive, &userName,
                           &password, &logsFolderPath, &importFolder, &chromeBrowserPath, &roomName, &courtID})
        s->clear();
    for (VTXLong* v : {&exportSampleRate, &exportBitRate, &exportQualityIndexMP3, &exportQualityIndexOGG, &logLevel,
                       &logAutoDeleteMonths, &diskSpaceWarningThresholdSecs, &diskSpaceTargetSpaceSecs,
                       &backupDiskSpaceThr, &backupCertsMonths, &noSignalWarningThresholdSecs, &playerStartOffsetSec,
                       &playerPauseBackSec, &openSessionDlgDaysFilter})
        *v = kVTXUnsetLong;
    for (tribool* t : {&exportStereoSubmix,
                       &stereoSubmixToLocal,
                       &stereoSubmixToRemote,
                       &stereoSubmixBurnIt,
                       &stereoSubmixCreateISO,
                       &stereoSubmixMakeHash,
                       &stereoSubmixCopyMarkers,
                       &stereoSubmixInsertID3tags,
                       &autoExportOnClose,
                       &export4TSubmix,
                       &submix4TToLocal,
                       &submix4TToRemote,
                       &submix4TMakeHash,
                       &submix4TCopyMarkers,
                       &usePasswordProtection,
                       &resetMacrosOnFirstConnect,
                       &keepHashForMainFile,
                       &keepPCAwake,
                       &diskSpaceWarningEnable,
                       &connectionLostWarningsEnabled,
                       &autoStopRecordings,
                       &backupCheckit,
                       &backupDiskCheck,
                       &backupCertCheck,
                       &noSignalWarningEnable,
                       &noSignalWarningDialogEnable,
                       &forceListenHotKeys,
                       &autoInsertMarks,
                       &autoInsertDictateMarks,
                       &enableAuthorNameCustomization,
                       &autoMicTestAndLogs,
                       &micTestUseTxtFileWithMobileMikesDefinition,
                       &showPlayDictateParts})
        *t = boost::logic::indeterminate;
    // This is the only double member, so it takes the double unset marker rather than the long
    // one.
    noSignalWarningThresholdLevel = kVTXUnsetDouble;
    mainOutputChannels.clear();
    exportLevels.clear();
    exportRoutes.clear();
    downmixLevels.clear();
    downmixPans.clear();
    downmixAMs.clear();
    defaultChannelNames.clear();
    defaultChannelColors.clear();
    defaultGroupChannelNames.clear();
    defaultGroupChannelColors.clear();
    // Children are only created when missing; an existing child is not reset itself.
    EnsureChild<CVTXSessionMacrosSetupCfg>(courtsDescriptions);
    EnsureChild<CVTXAudioSignalsSetupCfg>(audioSignals);
    EnsureChild<BeeyAutomaticTranscriptionSetupCfg>(beeyTranscription);
}

void CVTXBancoraStateCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    // Small helpers for the common attribute types; the other types are added directly with their
    // own template argument.
    auto flag = [&d](const char* key, tribool* member) { d.AddAttribute(new CVTXAttribute<tribool>(key, member)); };
    auto number = [&d](const char* key, VTXLong* member) { d.AddAttribute(new CVTXAttribute<VTXLong>(key, member)); };
    auto text = [&d](const char* key, std::string* member) {
        d.AddAttribute(new CVTXAttribute<std::string>(key, member));
    };
    auto reals = [&d](const char* key, std::vector<float>* member) {
        d.AddAttribute(new CVTXAttribute<std::vector<float>>(key, member));
    };
    auto colors = [&d](const char* key, VTXObjectList* member) {
        d.AddAttribute(new CVTXAttribute<VTXObjectList>(key, member, &CVTXColorCfg::create));
    };

    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Main Output Channels", &mainOutputChannels));
    text("Remote Folder Path", &remoteFolderPath);
    text("Local Folder Path", &localFolderPath);
    flag("Export Stereo Submix", &exportStereoSubmix);
    text("Export Audio Format", &exportAudioFormat);
    number("Export Sample Rate", &exportSampleRate);
    number("Export Bit Rate", &exportBitRate);
    number("Export Quality Index MP3", &exportQualityIndexMP3);
    number("Export Quality Index OGG", &exportQualityIndexOGG);
    flag("Stereo Submix To Local", &stereoSubmixToLocal);
    flag("Stereo Submix To Remote", &stereoSubmixToRemote);
    flag("Stereo Submix BurnIt", &stereoSubmixBurnIt);
    flag("Stereo Submix Create ISO", &stereoSubmixCreateISO);
    text("Stereo Submix Burn Drive", &stereoSubmixBurnDrive);
    flag("Stereo Submix Make Hash", &stereoSubmixMakeHash);
    flag("Stereo Submix Copy Markers", &stereoSubmixCopyMarkers);
    flag("Stereo Submix Insert ID3tags", &stereoSubmixInsertID3tags);
    flag("Auto Export On Close", &autoExportOnClose);
    flag("Export 4T Submix", &export4TSubmix);
    flag("4T Submix To Local", &submix4TToLocal);
    flag("4T Submix To Remote", &submix4TToRemote);
    flag("4T Submix Make Hash", &submix4TMakeHash);
    flag("4T Submix Copy Markers", &submix4TCopyMarkers);
    reals("Export Levels", &exportLevels);
    reals("Export Routes", &exportRoutes);
    reals("Downmix Levels", &downmixLevels);
    reals("Downmix Pans", &downmixPans);
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Downmix AMs", &downmixAMs));
    text("User Name", &userName);
    // Using the shared constant keeps the password entry under the key that was registered as
    // secret.
    text(kBancoraPasswordKey, &password);
    flag("Use Password Protection", &usePasswordProtection);
    flag("ResetMacrosOnFirstConnect", &resetMacrosOnFirstConnect);
    number("Log Level", &logLevel);
    text("Logs Folder Path", &logsFolderPath);
    number("Log Auto Delete Months", &logAutoDeleteMonths);
    text("Import Folder", &importFolder);
    text("Chrome Browser Path", &chromeBrowserPath);
    text("Room Name", &roomName);
    text("Court ID", &courtID);
    // One key for two flags: stored settings rely on the order of the two entries.
    flag(kKeepHashKey, &keepHashForMainFile);
    flag(kKeepHashKey, &keepPCAwake);
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Default Channel Names", &defaultChannelNames));
    // The colour creator lets reading make a CVTXColorCfg for each entry of the list.
    colors("Default Channel Colors", &defaultChannelColors);
    d.AddAttribute(
        new CVTXAttribute<std::vector<std::string>>("Default Group Channel Names", &defaultGroupChannelNames));
    colors("Default Group Channel Colors", &defaultGroupChannelColors);
    flag("Disk Space Warning Enable", &diskSpaceWarningEnable);
    number("Disk Space Warning Threshold Secs", &diskSpaceWarningThresholdSecs);
    number("Disk Space Target Space Secs", &diskSpaceTargetSpaceSecs);
    flag("Connection Lost Warnings Enabled", &connectionLostWarningsEnabled);
    flag("AutoStopRecordings", &autoStopRecordings);
    flag("BackupCheckit", &backupCheckit);
    flag("BackupDiskCheck", &backupDiskCheck);
    flag("BackupCertCheck", &backupCertCheck);
    number("BackupDiskSpaceThr", &backupDiskSpaceThr);
    number("BackupCertsMonths", &backupCertsMonths);
    flag("No Signal Warning Enable", &noSignalWarningEnable);
    flag("No Signal Warning Dialog Enable", &noSignalWarningDialogEnable);
    number("No Signal Warning Threshold Secs", &noSignalWarningThresholdSecs);
    // Stored as a double, unlike the other thresholds; its default is -35.0.
    d.AddAttribute(new CVTXAttribute<double>("No Signal Warning Threshold Level", &noSignalWarningThresholdLevel));
    number("Player start offset sec", &playerStartOffsetSec);
    flag("ForceListenHotKeys", &forceListenHotKeys);
    number("Player pause back sec", &playerPauseBackSec);
    flag("Auto Insert Marks", &autoInsertMarks);
    flag("Auto Insert Dictate Marks", &autoInsertDictateMarks);
    number("Open Session Dlg Days Filter", &openSessionDlgDaysFilter);
    flag("Enable Author Name Customization", &enableAuthorNameCustomization);
    flag("Auto MicTest and Logs", &autoMicTestAndLogs);
    flag("MicTest Use Txt File With Mobile Mikes Definition", &micTestUseTxtFileWithMobileMikesDefinition);
    flag("Show Play Dictate Parts", &showPlayDictateParts);
    // Each child attribute carries its class's creator, so reading a dict builds a record of the
    // right class for it.
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Courts Descriptions", &courtsDescriptions,
                                                          &CVTXSessionMacrosSetupCfg::create));
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Audio Signals", &audioSignals, &CVTXAudioSignalsSetupCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Beey Transcription", &beeyTranscription,
                                                          &BeeyAutomaticTranscriptionSetupCfg::create));
}

void CVTXBancoraStateCfg::setDefaults()
{
    // Output channels 0 and 1 are the default main outputs.
    mainOutputChannels = {0, 1};

    exportAudioFormat.clear();
    localFolderPath.clear();
    remoteFolderPath.clear();

    // Export defaults: 48000 Hz and 16 bits, quality index 2 for both MP3 and OGG.
    exportSampleRate = 48000;
    exportBitRate = 16;
    exportQualityIndexMP3 = 2;
    exportQualityIndexOGG = 2;
    stereoSubmixToLocal = true;
    stereoSubmixToRemote = false;
    stereoSubmixBurnIt = false;
    stereoSubmixCreateISO = false;
    stereoSubmixMakeHash = true;
    stereoSubmixCopyMarkers = true;
    stereoSubmixInsertID3tags = false;
    autoExportOnClose = false;
    export4TSubmix = false;
    submix4TToLocal = true;
    submix4TToRemote = false;
    submix4TMakeHash = false;
    submix4TCopyMarkers = false;

    stereoSubmixBurnDrive.clear();
    // The password digest starts empty, so the defaults hold no secret.
    password.clear();
    userName.clear();
    usePasswordProtection = false;
    resetMacrosOnFirstConnect = true;
    logLevel = 0;
    logsFolderPath.clear();
    importFolder.clear();
    logAutoDeleteMonths = 6;
    keepHashForMainFile = true;
    keepPCAwake = false;
    autoInsertMarks = true;
    autoInsertDictateMarks = true;
    enableAuthorNameCustomization = false;
    autoMicTestAndLogs = false;
    micTestUseTxtFileWithMobileMikesDefinition = false;
    showPlayDictateParts = false;
    roomName.clear();
    courtID.clear();

    diskSpaceWarningEnable = true;
    // Disk-space thresholds are in seconds: a warning below 3600 and a target of 18000.
    diskSpaceWarningThresholdSecs = 3600;
    diskSpaceTargetSpaceSecs = 18000;
    backupCheckit = false;
    backupDiskCheck = false;
    backupCertCheck = false;
    backupDiskSpaceThr = 10;
    backupCertsMonths = 1;
    connectionLostWarningsEnabled = true;
    autoStopRecordings = true;
    playerStartOffsetSec = 0;
    playerPauseBackSec = 0;
    openSessionDlgDaysFilter = 30;
    forceListenHotKeys = false;
    noSignalWarningEnable = false;
    noSignalWarningDialogEnable = false;
    noSignalWarningThresholdLevel = -35.0;
    noSignalWarningThresholdSecs = 20;

    defaultChannelNames.clear();
    // All four lists are emptied first, so calling setDefaults again rebuilds them instead of
    // making them longer.
    defaultChannelColors.clear();
    defaultGroupChannelNames.clear();
    defaultGroupChannelColors.clear();
    // Appends 8 names, "Channel 1" to "Channel 8" with the word translated, each with its own
    // default colour.
    for (int n = 1; n <= 8; ++n) {
        defaultChannelNames.push_back(Translated("Channel") + " " + std::to_string(n));
        AppendDefaultColor(defaultChannelColors);
    }
    // Only the word is translated; " 2" and " 3" are added after it.
    const std::string defense = Translated("Defense");
    const std::string firstSix[] = {Translated("Court"), Translated("Rostrum"), Translated("Indicment"),
                                    defense,             defense + " 2",        defense + " 3"};
    // The first six entries are replaced by the fixed names, which needs at least six entries; the
    // loop above makes eight, so "Channel 7" and "Channel 8" remain.
    for (std::size_t i = 0; i < 6; ++i)
        defaultChannelNames[i] = firstSix[i];
    // A ninth name and a ninth colour are added together, so names and colours stay paired index
    // by index at 9 entries each.
    defaultChannelNames.push_back(Translated("Output to room"));
    AppendDefaultColor(defaultChannelColors);
    // Four group names, each added with its own default colour, so the two group lists stay paired
    // at 4 entries.
    for (const char* group : {"Judge", "Speaker place", "Indictment", "Defence"}) {
        AppendDefaultColor(defaultGroupChannelColors);
        defaultGroupChannelNames.push_back(Translated(group));
    }

    // (0 − (−60)) / (18 − (−60)) = 60 / 78 ≈ 0.769, the point for 0 dB on a −60 to +18 dB scale.
    const float zeroDecibel = ZeroDecibelLevel();
    exportLevels.clear();
    exportRoutes.clear();
    // Every export level starts at 0 dB; routes repeat (i % 4) / 3, that is 0, 0.333, 0.667, 1 for
    // i = 0 to 3 and again for 4 to 7.
    for (int i = 0; i < 8; ++i) {
        exportLevels.push_back(zeroDecibel);
        exportRoutes.push_back(static_cast<float>((i % 4) / 3.0));
    }
    // Entries 4 and 5 become 1, so the routes read 0, 0.333, 0.667, 1, 1, 1, 0.667, 1.
    exportRoutes[4] = 1.0f;
    exportRoutes[5] = 1.0f;

    downmixAMs.clear();
    downmixLevels.clear();
    downmixPans.clear();
    // Four downmix groups at 0 dB, with AM 0 and pans 0.2, 0.4, 0.6 and 0.8.
    for (int g = 0; g < 4; ++g) {
        downmixAMs.push_back(0);
        downmixLevels.push_back(zeroDecibel);
        downmixPans.push_back(static_cast<float>(0.2 * g + 0.2));
    }

    // The children get their defaults last; resetToUnset has already made sure all three exist.
    SessionMacros().setDefaults();
    AudioSignals().setDefaults();
    Transcription().setDefaults();
}

CVTXSessionMacrosSetupCfg& CVTXBancoraStateCfg::SessionMacros() const
{
    // ChildAs turns the generic child pointer into the macros record class.
    return ChildAs<CVTXSessionMacrosSetupCfg>(courtsDescriptions);
}

CVTXAudioSignalsSetupCfg& CVTXBancoraStateCfg::AudioSignals() const
{
    return ChildAs<CVTXAudioSignalsSetupCfg>(audioSignals);
}

BeeyAutomaticTranscriptionSetupCfg& CVTXBancoraStateCfg::Transcription() const
{
    return ChildAs<BeeyAutomaticTranscriptionSetupCfg>(beeyTranscription);
}

boost::shared_ptr<CVTXBancoraStateCfg> ReadBancoraState(const CVTXStateCfg& state)
{
    // A fresh record with its defaults set; the stored text is loaded over these defaults.
    boost::shared_ptr<CVTXBancoraStateCfg> settings(new CVTXBancoraStateCfg());
    settings->setDefaults();
    // No bytes yet (a fresh installation): the defaults are the settings.
    if (!state.state.empty())
        settings->getDictionary()->LoadFromString(std::string(state.state.begin(), state.state.end()));
    // The caller gets its own record, with defaults only when the state holds no bytes.
    return settings;
}

int StoreBancoraState(const CVTXBancoraStateCfg& settings, CVTXStateCfg& state)
{
    std::string text;
    // When saving fails, 1 is returned and the state's bytes stay as they were.
    if (settings.getDictionary()->SaveToString(text) != 0)
        return 1;
    // The text is stored as raw bytes, one per char, which is the form ReadBancoraState reads
    // back.
    state.state.assign(text.begin(), text.end());
    return 0;
}

}  // namespace Veltrix
