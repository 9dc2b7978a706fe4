#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Veltrix {

// Special folders, as wide (UTF-16) paths; nothing is created. Back-slashes in
// the sub path become "/". The result is empty when the system cannot name the
// folder (no home folder), never a path at the root of the file system.

// The user's documents (XDG_DOCUMENTS_DIR), then the sub path appended as given:
// callers begin it with a separator ("\Veltrix\Playlists").
std::u16string GetDocumentsPath(const std::u16string& subPath = std::u16string());
// The user's music (XDG_MUSIC_DIR), then the sub path appended as given.
std::u16string GetMusicPath(const std::u16string& subPath = std::u16string());
// The public share folder (XDG_PUBLICSHARE_DIR), then the sub path appended as given.
std::u16string GetCommonDocumentsPath(const std::u16string& subPath = std::u16string());
// The user's data home, "Veltrix", then the sub path, each joined as a component.
std::u16string GetLocalAppDataPath(const std::u16string& subPath = std::u16string());
// The machine's shared data folder, "Veltrix", then the sub path.
std::u16string GetCommonFilesPath(const std::u16string& subPath = std::u16string());
// As above under the maker's folder "Veltrona".
std::u16string GetLocalAppDataMakerPath(const std::u16string& subPath = std::u16string());
std::u16string GetCommonFilesMakerPath(const std::u16string& subPath = std::u16string());
// The music library file in the user's music folder.
std::u16string GetMusicLibraryPath();
// The user's cache home (XDG_CACHE_HOME), then the sub path joined as a component:
// the per-user data that other systems keep in the temporary folder.
std::u16string GetUserCachePath(const std::u16string& subPath = std::u16string());

}  // namespace Veltrix
