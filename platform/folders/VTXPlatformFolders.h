#pragma once

#include <string>

namespace Veltrix {
namespace Platform {

// Folders as UTF-8 byte paths without a trailing separator; empty when the
// system cannot name them (no HOME and no password entry). Nothing is created.

// $HOME when it is absolute, else the home folder of the password database.
std::string HomeFolder();
// A folder of the user's user-dirs.dirs ("XDG_DOCUMENTS_DIR" and the like),
// else HOME joined with the fallback name.
std::string UserDirectory(const std::string& xdgKey, const std::string& fallbackName);
std::string DocumentsFolder();
std::string MusicFolder();
std::string PublicShareFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHomeFolder();
// $XDG_CACHE_HOME, else ~/.cache.
std::string CacheHomeFolder();
// Shared, machine-wide program data.
std::string SystemDataFolder();

}  // namespace Platform
}  // namespace Veltrix
