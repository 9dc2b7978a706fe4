/*
 * Lists the core library's record classes by name, each paired with the function that makes one,
 * so code can walk every class without naming each itself. The list is built once, on the first
 * call to AllRecordClasses, and every later call hands back that same vector by const reference;
 * callers only read it and never own or change it. The headers included here must declare every
 * class the table names, since the table takes the address of each one's create.
 */
#pragma once

// Every record class of the core library, by name, with its creator.

#include <vector>

#include "VTXSerializableClass.h"
#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"
#include "PlayingRecording/VTXAMGainIndicatorsCfg.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioRecorderCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PlayingRecording/VTXPlaylistCfg.h"
#include "VTXAccountCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXCourtCfg.h"
#include "VTXFXkeyMappingCfg.h"
#include "VTXMIDICfg.h"
#include "VTXNetworkCfg.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "VTXVSTHostCfg.h"

namespace Veltrix {

// One row of the table: a class's name, held as a pointer to a string literal that lives as long
// as the program, and its creator.
struct SRecordClass {
    const char* name;
    // The address of the class's own create; the row keeps no other link to the class, so the name
    // and this pointer must be kept in step by hand.
    VTXCreator create;
};

// Being inline in a header, the function has one static local for the whole program rather than
// one per source file that includes it, and C++ builds that local exactly once even when the first
// calls come from several threads at the same moment.
inline const std::vector<SRecordClass>& AllRecordClasses()
{
    // The rows follow the names' alphabetical order through CVTXVSTPathCfg; the last five come
    // after that run, so a search by name has to scan every row rather than bisect. Adding a
    // record class means adding a row here and, when it is declared in a header not yet included,
    // that header above.
    static const std::vector<SRecordClass> classes = {
        {"CVTXAMGainIndicatorsCfg", &CVTXAMGainIndicatorsCfg::create},
        {"CVTXASIOCfg", &CVTXASIOCfg::create},
        {"CVTXApplicationAccountCfg", &CVTXApplicationAccountCfg::create},
        {"CVTXApplicationAccountsCfg", &CVTXApplicationAccountsCfg::create},
        {"CVTXApplicationCfg", &CVTXApplicationCfg::create},
        {"CVTXApplicationIdCfg", &CVTXApplicationIdCfg::create},
        {"CVTXAudioExporterCfg", &CVTXAudioExporterCfg::create},
        {"CVTXAudioHashedFileProgramInfo", &CVTXAudioHashedFileProgramInfo::create},
        {"CVTXAudioMarkerCfg", &CVTXAudioMarkerCfg::create},
        {"CVTXAudioMarkersCfg", &CVTXAudioMarkersCfg::create},
        {"CVTXAudioParameterCfg", &CVTXAudioParameterCfg::create},
        {"CVTXAudioPlayerCfg", &CVTXAudioPlayerCfg::create},
        {"CVTXAudioPlayerLiteCfg", &CVTXAudioPlayerLiteCfg::create},
        {"CVTXAudioPlayerPreferencesCfg", &CVTXAudioPlayerPreferencesCfg::create},
        {"CVTXAudioPlayerStateCfg", &CVTXAudioPlayerStateCfg::create},
        {"CVTXAudioPropertiesCfg", &CVTXAudioPropertiesCfg::create},
        {"CVTXAudioRecorderCfg", &CVTXAudioRecorderCfg::create},
        {"CVTXAudioRecorderLiteCfg", &CVTXAudioRecorderLiteCfg::create},
        {"CVTXAudioRecorderPreferencesCfg", &CVTXAudioRecorderPreferencesCfg::create},
        {"CVTXAudioRecorderStateCfg", &CVTXAudioRecorderStateCfg::create},
        {"CVTXAudioSignalsSetupCfg", &CVTXAudioSignalsSetupCfg::create},
        {"CVTXAudioStreamerCfg", &CVTXAudioStreamerCfg::create},
        {"CVTXAudioStreamerCommunicationMsg", &CVTXAudioStreamerCommunicationMsg::create},
        {"CVTXAudioTrackCfg", &CVTXAudioTrackCfg::create},
        {"CVTXBancoraBrunProcessFileCfg", &CVTXBancoraBrunProcessFileCfg::create},
        {"CVTXBancoraExportFileCfg", &CVTXBancoraExportFileCfg::create},
        {"CVTXBancoraStateCfg", &CVTXBancoraStateCfg::create},
        {"CVTXBankInfoCfg", &CVTXBankInfoCfg::create},
        {"CVTXCachedSessionCfg", &CVTXCachedSessionCfg::create},
        {"CVTXChainCfg", &CVTXChainCfg::create},
        {"CVTXChainContentCfg", &CVTXChainContentCfg::create},
        {"CVTXChainContentsCfg", &CVTXChainContentsCfg::create},
        {"CVTXChainsCfg", &CVTXChainsCfg::create},
        {"CVTXColorCfg", &CVTXColorCfg::create},
        {"CVTXCourtDescCfg", &CVTXCourtDescCfg::create},
        {"CVTXCourtsDescriptionsCfg", &CVTXCourtsDescriptionsCfg::create},
        {"CVTXEffectModuleCfg", &CVTXEffectModuleCfg::create},
        {"CVTXExportedSessionDesc", &CVTXExportedSessionDesc::create},
        {"CVTXExtendedPlaylistInfosCfg", &CVTXExtendedPlaylistInfosCfg::create},
        {"CVTXGeneralAppCfg", &CVTXGeneralAppCfg::create},
        {"CVTXMIDICfg", &CVTXMIDICfg::create},
        {"CVTXMIDIControlRouteCfg", &CVTXMIDIControlRouteCfg::create},
        {"CVTXMIDIControlRoutesCfg", &CVTXMIDIControlRoutesCfg::create},
        {"CVTXMIDIDeviceCfg", &CVTXMIDIDeviceCfg::create},
        {"CVTXMIDIDevicesCfg", &CVTXMIDIDevicesCfg::create},
        {"CVTXMIDINoteRouteCfg", &CVTXMIDINoteRouteCfg::create},
        {"CVTXMIDINoteRoutesCfg", &CVTXMIDINoteRoutesCfg::create},
        {"CVTXMIDIRoutesCfg", &CVTXMIDIRoutesCfg::create},
        {"CVTXNetworkCfg", &CVTXNetworkCfg::create},
        {"CVTXOfflineProcessorCfg", &CVTXOfflineProcessorCfg::create},
        {"CVTXPlaylistCfg", &CVTXPlaylistCfg::create},
        {"CVTXPlaylistInfoCfg", &CVTXPlaylistInfoCfg::create},
        {"CVTXPlaylistInfoExtendedCfg", &CVTXPlaylistInfoExtendedCfg::create},
        {"CVTXPlaylistManagerCfg", &CVTXPlaylistManagerCfg::create},
        {"CVTXPreferencesCfg", &CVTXPreferencesCfg::create},
        {"CVTXProgramBankCfg", &CVTXProgramBankCfg::create},
        {"CVTXProgramCfg", &CVTXProgramCfg::create},
        {"CVTXSessionMacrosSetupCfg", &CVTXSessionMacrosSetupCfg::create},
        {"CVTXSessionPropertiesCfg", &CVTXSessionPropertiesCfg::create},
        {"CVTXSetupDescCfg", &CVTXSetupDescCfg::create},
        {"CVTXStateCfg", &CVTXStateCfg::create},
        {"CVTXTrackingToolCfg", &CVTXTrackingToolCfg::create},
        {"CVTXTracksCfg", &CVTXTracksCfg::create},
        {"CVTXTwoSetupsDescCfg", &CVTXTwoSetupsDescCfg::create},
        {"CVTXUSBCfg", &CVTXUSBCfg::create},
        {"CVTXUSBPedalCfg", &CVTXUSBPedalCfg::create},
        {"CVTXVSTHostCfg", &CVTXVSTHostCfg::create},
        {"CVTXVSTModuleListItemCfg", &CVTXVSTModuleListItemCfg::create},
        {"CVTXVSTPathCfg", &CVTXVSTPathCfg::create},
        {"CVTXFXkeyMapCfg", &CVTXFXkeyMapCfg::create},
        {"CVTXFXkeyMappingCfg", &CVTXFXkeyMappingCfg::create},
        {"CVTXSessionHistoryCfg", &CVTXSessionHistoryCfg::create},
        {"CVTXBancoraHistoryFileCfg", &CVTXBancoraHistoryFileCfg::create},
        {"CVTXCachedSessionsDBCfg", &CVTXCachedSessionsDBCfg::create}
    };
    // Returned by reference, so no call copies the rows; the reference stays valid until statics
    // are destroyed at program exit.
    return classes;
}

}  // namespace Veltrix
