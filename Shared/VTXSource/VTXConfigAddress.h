#pragma once

#include <string>

#include "VTXTypes.h"

namespace Veltrix {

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
