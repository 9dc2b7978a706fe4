#pragma once

#include <string>

#include "VTXTypes.h"

namespace Veltrix {

// Fixed configuration addresses. Some words differ from the keys of the records
// they name ("Courts Description", "TwoModes Description", "CP Properties"), and
// "Program" stands for the preferences' "Current Program".
inline constexpr char kPreferencesAddress[] = "<dict><key>Preferences</key></dict>";
inline constexpr char kProgramBankAddress[] = "<dict><key>Program Bank</key></dict>";
inline constexpr char kGeneralPreferencesAddress[] = "<dict><key>General Preferences</key></dict>";
inline constexpr char kASIOHostAddress[] = "<dict><key>ASIO Host Configuration</key></dict>";
inline constexpr char kMIDIInterfaceAddress[] = "<dict><key>MIDI Interface Configuration</key></dict>";
inline constexpr char kVSTHostAddress[] = "<dict><key>VST Host Configuration</key></dict>";
inline constexpr char kNetworkAddress[] = "<dict><key>Network Configuration</key></dict>";
inline constexpr char kHWNetworkAddress[] = "<dict><key>HW Network Configuration</key></dict>";
inline constexpr char kTrackingToolAddress[] = "<dict><key>Tracking Tool Configuration</key></dict>";
inline constexpr char kUSBAddress[] = "<dict><key>USB Configuration</key></dict>";
inline constexpr char kApplicationStateAddress[] = "<dict><key>Application Specific State</key></dict>";
inline constexpr char kCourtsDescriptionAddress[] = "<dict><key>Courts Description</key></dict>";
inline constexpr char kTwoModesDescriptionAddress[] = "<dict><key>TwoModes Description</key></dict>";
inline constexpr char kCurrentProgramAddress[] = "<dict><key>Current Program</key></dict>";
inline constexpr char kProgramPropertiesAddress[] = "<dict><key>CP Properties</key></dict>";
inline constexpr char kMIDIRoutesAddress[] = "<dict><key>Program</key><dict><key>MIDI Routes</key></dict></dict>";
inline constexpr char kMIDIControlRoutesAddress[] =
    "<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Control Routes</key></dict></dict></dict>";
inline constexpr char kMIDINoteRoutesAddress[] =
    "<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Note Routes</key></dict></dict></dict>";
inline constexpr char kChainConfigsAddress[] = "<dict><key>Program</key><dict><key>Chain Configs</key></dict></dict>";
inline constexpr char kChainContentsAddress[] =
    "<dict><key>Program</key><dict><key>Chain Contents</key></dict></dict>";
// A module address that names no record of the application configuration: the
// record is found only through the module registered under it.
inline constexpr char kOfflineProcessorAddress[] = "<dict><key>Offline Processor</key></dict>";

// Configuration addresses of numbered members of the current program. The
// address words ("Config", "Content", "Effect", "Parameter", "Route") are not the
// keys under which a program file stores the same members.
std::string MakeChainConfigAddress(VTXLong chain);
std::string MakeChainContentAddress(VTXLong content);
std::string MakeEffectModuleAddress(VTXLong content, VTXLong effect);
std::string MakeEffectParameterAddress(VTXLong content, VTXLong effect, VTXLong parameter);
std::string MakeMIDIControlRouteAddress(VTXLong route);
std::string MakeMIDINoteRouteAddress(VTXLong route);
// Name of the built-in routing matrix in an effect module's "Name".
std::string MakeCrossPointName(VTXLong inputs, VTXLong outputs);

// True only for the exact text the matching builder makes. The numbers hold what
// the scan read even when the result is false.
bool ParseChainConfigAddress(const std::string& address, VTXLong& chain);
bool ParseChainContentAddress(const std::string& address, VTXLong& content);
bool ParseEffectModuleAddress(const std::string& address, VTXLong& content, VTXLong& effect);
bool ParseEffectParameterAddress(const std::string& address, VTXLong& content, VTXLong& effect, VTXLong& parameter);
bool ParseMIDIControlRouteAddress(const std::string& address, VTXLong& route);
bool ParseMIDINoteRouteAddress(const std::string& address, VTXLong& route);

// printf of a template whose conversions are all "%d" with an optional zero flag
// and width ("%d", "%03d"), with up to three numbers.
std::string FormatNumberTemplate(const char* form, VTXLong a, VTXLong b = 0, VTXLong c = 0);
// sscanf of the same kind of template: literal characters must match, a blank
// matches any run of white space, each "%Nd" reads a signed number of at most N
// characters. Stops at the first mismatch; returns how many numbers were read.
int ScanNumberTemplate(const std::string& text, const char* form, VTXLong* numbers, int maxNumbers);

}  // namespace Veltrix
