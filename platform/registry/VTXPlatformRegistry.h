#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Veltrix {
namespace Platform {

// Registry values kept in INI files read through QSettings. Key paths keep the
// registry's names ("Software\Veltrona\Notavi KALX"); key and value names
// compare without regard to case, as in the registry. Value kinds in the file:
//   text      Name=some text            (quote it when it holds a comma)
//   number    Name=dword:0000002a       (up to eight hexadecimal digits)
//   bytes     Name=@ByteArray(...)      (as QSettings writes them)
// Stores:
//   Machine   system scope, read only: /etc/xdg/Veltrona/Registry.ini
//   User      user scope: $XDG_CONFIG_HOME/Veltrona/Registry.ini
//   Volatile  $XDG_RUNTIME_DIR/Veltrona/Registry.ini, gone after a restart;
//             read before User for the current user's values.
enum class RegistryStore { Machine, User, Volatile };
enum class RegistryRoot { LocalMachine, CurrentUser };
enum class RegistryValueKind { Missing, Text, Number32, Binary, Other };

struct RegistryValue {
    RegistryValueKind kind = RegistryValueKind::Missing;
    std::u16string text;
    std::uint32_t number = 0;
    std::vector<unsigned char> bytes;
};

RegistryValue ReadRegistryStoreValue(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name);
// Writes into the volatile store; false when there is none or writing failed.
bool WriteVolatileRegistryBinary(const std::u16string& keyPath, const std::u16string& name,
                                 const std::vector<unsigned char>& bytes);

// Points a store at another file (tests); an empty path restores the default.
void SetRegistryStoreFile(RegistryStore store, const std::string& path);

}  // namespace Platform
}  // namespace Veltrix
