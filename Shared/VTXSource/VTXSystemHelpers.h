#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VTXTypes.h"

namespace Veltrix {

// Registry values (a read-only machine store and the current user's store; see
// VTXPlatformRegistry.h for where they live). Key paths and value names keep
// the registry's spelling; the 64-bit-view flag has no meaning here. Out
// values are meaningful only after true.

// True only when the value is a 32-bit number.
bool ReadRegistryDword(const std::u16string& keyPath, const std::u16string& valueName, std::uint32_t& value,
                       bool view64 = false);
// True only when the value is a text that fits 520 bytes with its terminating
// zero; the text ends at its first zero.
bool ReadRegistryString(const std::u16string& keyPath, const std::u16string& valueName, std::u16string& value,
                        bool view64 = false);
bool ReadRegistryStringHKCU(const std::u16string& keyPath, const std::u16string& valueName, std::u16string& value,
                            bool view64 = false);
// The raw bytes of a current-user value of any kind (a text as UTF-16 with its
// zero, a number as four little-endian bytes). `size` holds the buffer's size
// and becomes the value's; false when the buffer is too small.
bool ReadRegistryValue(const std::u16string& keyPath, const std::u16string& valueName, void* buffer,
                       std::uint32_t& size, bool view64 = false);
// Stores bytes under the current user, in a store that does not survive a restart.
bool WriteRegistryBinary(const std::u16string& keyPath, const std::u16string& valueName, const void* data,
                         std::uint32_t length, bool view64 = false);

// Message boxes. Icon kind: 0 information, 1 warning, 2 error, other values
// information. Button kind: 1 Yes and No, 2 OK and Cancel, other values OK.
// Result: 1 OK, 2 Yes, 3 No, 4 Cancel, 0 anything else.
int ShowMessageBox(void* owner, const std::string& caption, const std::string& text, int iconKind, int buttonKind);
// An OK box with each line followed by "\n".
void ShowMessageBoxLines(void* owner, const std::string& caption, const std::vector<std::string>& lines,
                         int iconKind);
// The icon value of the message-box back end for an icon kind.
int MessageBoxIconFlags(int iconKind);

// Asks the system for an orderly power-off. 1 when it was started, 0 otherwise.
int ShutdownComputer();

// Every byte of a scrambled table file is combined with this key by exclusive-or.
constexpr unsigned char kVTXScrambledTableKey = 0xA5;

// Reads a scrambled table file: N, the grid sizes A, B, C, the layout kind and
// 2*T tables of N floats (T = A*B*C+1 for kind 0, A*B for kind 1, 0 otherwise;
// the grid sizes are stored for kinds 0 and 1 only). False, with the outs
// untouched, when the file cannot be read, a size is not a finite whole number
// in range or the file's length does not match its sizes.
bool ReadScrambledTables(const std::string& path, VTXLong& tableLength, VTXLong gridSizes[3],
                         std::vector<std::vector<float>>& tables);

// The largest element; the first one when count is 1 or less (0 for null).
VTXLong MaxOfInts(const VTXLong* values, VTXLong count);
// A*B*C + 1, without overflow.
std::int64_t GridTableCount(VTXLong a, VTXLong b, VTXLong c);

}  // namespace Veltrix
