#pragma once

// The fixed vocabulary of messages: types, commands, routing names, event types
// and event IDs. Every side compares these texts exactly (case-sensitive), and
// the plug-ins and other programs carry the same texts.

namespace Veltrix {

// Message type field of every message class.
enum VTXMessageType : int {
    MessageTypeMessage = 0x20000,
    MessageTypeConfig = 0x40000,
    MessageTypeEvent = 0x80000,
};

// Command field; compared as a whole value.
enum VTXCommand : int {
    CmdDefault = 128,   // no configuration meaning
    CmdSet = 256,       // replace the addressed record
    CmdQuery = 512,     // ask for the addressed record
    CmdRequest = 1024,  // take the carried data in as a new member
    CmdUpdate = 2048,   // update the addressed record
    CmdDelete = 4096,   // empty collections / remove a member
    CmdReset = 8192,    // back to defaults
};

// Routing names.
inline constexpr char kEngineConnection[] = "Engine Connection";
inline constexpr char kGUIConnection[] = "GUI Connection";
inline constexpr char kEngineController[] = "Engine Controller";
inline constexpr char kGUIController[] = "GUI Controller";
inline constexpr char kBroadcastAddress[] = "Broadcast";
// Address of the whole application configuration.
inline constexpr char kWholeConfigAddress[] = "<dict></dict>";

// Event types. The names are the texts themselves, so a typo shows in review.
namespace EventType {
inline constexpr char GeneralEvent[] = "GeneralEvent";
inline constexpr char PlugInHostEvent[] = "PlugInHostEvent";
inline constexpr char AudioInterfaceEvent[] = "AudioInterfaceEvent";
inline constexpr char MIDIInterfaceEvent[] = "MIDIInterfaceEvent";
inline constexpr char ProgramEvent[] = "ProgramEvent";
inline constexpr char ProgramManagerEvent[] = "ProgramManagerEvent";
inline constexpr char ChainEvent[] = "ChainEvent";
inline constexpr char NetworkingEvent[] = "NetworkingEvent";
inline constexpr char FxModuleEvent[] = "FxModuleEvent";
inline constexpr char ApplicationEvent[] = "ApplicationEvent";
inline constexpr char ChainContentEvent[] = "ChainContentEvent";
inline constexpr char TrackingToolEvent[] = "TrackingToolEvent";
inline constexpr char OfflineProcessorEventType[] = "OfflineProcessorEventType";
}  // namespace EventType

// Event IDs, grouped by their event type. The comment says which data event
// the ID travels in, since the receiver reads the Data by that kind.
namespace EventID {
// GeneralEvent
inline constexpr char ModuleUpdate[] = "ModuleUpdate";                            // text
inline constexpr char ModuleStoreParameters[] = "ModuleStoreParameters";          // none
inline constexpr char ApplicationLoginRequest[] = "ApplicationLoginRequest";      // record
inline constexpr char ApplicationLoginResponse[] = "ApplicationLoginResponse";    // record
inline constexpr char ApplicationAccountCreated[] = "ApplicationAccountCreated";  // record
inline constexpr char ApplicationAccountRemoved[] = "ApplicationAccountRemoved";  // record
// PlugInHostEvent
inline constexpr char PlugInScanStart[] = "PlugInScanStart";            // none
inline constexpr char PlugInScanCancel[] = "PlugInScanCancel";          // none
inline constexpr char PlugInScanStarted[] = "PlugInScanStarted";        // none
inline constexpr char PlugInScanFinished[] = "PlugInScanFinished";      // none
inline constexpr char PlugInScanPathsStart[] = "PlugInScanPathsStart";  // text
inline constexpr char PlugInFound[] = "PlugInFound";                    // text
inline constexpr char PlugInLoaded[] = "PlugInLoaded";                  // text
inline constexpr char PlugInPathAdd[] = "PlugInPathAdd";                // text
// AudioInterfaceEvent
inline constexpr char DriverReset[] = "DriverReset";                  // none
inline constexpr char DriverResync[] = "DriverResync";                // integer
inline constexpr char DriverControlPanel[] = "DriverControlPanel";    // none
inline constexpr char DriverPropsChanged[] = "DriverPropsChanged";    // record
inline constexpr char DriverStop[] = "DriverStop";                    // none
inline constexpr char DriverStart[] = "DriverStart";                  // none
inline constexpr char DriverPause[] = "DriverPause";                  // none
inline constexpr char DriverInit[] = "DriverInit";                    // text
inline constexpr char DriverInitFail[] = "DriverInitFail";            // text
inline constexpr char DriverCheckIfReady[] = "DriverCheckIfReady";    // text
inline constexpr char DriverPrepareToExit[] = "DriverPrepareToExit";  // none
// MIDIInterfaceEvent
inline constexpr char MIDIStop[] = "MIDIStop";    // none
inline constexpr char MIDIStart[] = "MIDIStart";  // none
// ProgramEvent
inline constexpr char ProgramSave[] = "ProgramSave";  // text
inline constexpr char ProgramOpen[] = "ProgramOpen";  // text
// ProgramManagerEvent
inline constexpr char ProgramBankLoad[] = "ProgramBankLoad";                // text
inline constexpr char ProgramBankSave[] = "ProgramBankSave";                // text
inline constexpr char ProgramBankLoadProgram[] = "ProgramBankLoadProgram";  // integer
// ChainEvent
inline constexpr char ChainBusRearranged[] = "ChainBusRearranged";  // none
// NetworkingEvent
inline constexpr char NtwConnectedToServer[] = "NtwConnectedToServer";    // text
inline constexpr char NtwDisconnected[] = "NtwDisconnected";              // text
inline constexpr char NtwClientConnected[] = "NtwClientConnected";        // text
inline constexpr char NtwClientDisconnected[] = "NtwClientDisconnected";  // text
inline constexpr char NtwNumClients[] = "NtwNumClients";                  // no module handler
// FxModuleEvent
inline constexpr char FxEditorAttach[] = "FxEditorAttach";            // pair
inline constexpr char FxEditorAttached[] = "FxEditorAttached";        // pair
inline constexpr char FxEditorClose[] = "FxEditorClose";              // none
inline constexpr char FxConfigMessageSent[] = "FxConfigMessageSent";  // message
inline constexpr char FxEditorResized[] = "FxEditorResized";          // pair
// ApplicationEvent ("ErrorMEssage" is spelt so on every side)
inline constexpr char InfoMessage[] = "InfoMessage";    // text
inline constexpr char ErrorMEssage[] = "ErrorMEssage";  // text
inline constexpr char ActionMessage[] = "ActionMessage";
// TrackingToolEvent
inline constexpr char OpenEAWindow[] = "OpenEAWindow";  // none
}  // namespace EventID

}  // namespace Veltrix
