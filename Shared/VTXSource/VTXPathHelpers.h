#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Veltrix {

// Files and paths. Narrow paths are UTF-8; a path or mode that is not valid
// UTF-8 throws utf8util::utf8_conversion_error. The splitting functions take
// "/" as the separator when the path holds one, else "\".

// Null when the file cannot be opened.
std::FILE* OpenFileUtf8(const std::string& path, const std::string& mode);
// True when a file (not a folder) can be opened for reading.
bool FileExists(const std::string& path);
// Size in bytes; the position is set back to the start. 0 for a null handle.
std::int64_t GetFileSize(std::FILE* file);

// The text after the last "." (even when separators follow it); empty without one.
std::string GetFileExtension(const std::string& path);
std::u16string GetFileExtensionW(const std::u16string& path);
bool HasFileExtension(const std::string& path);
bool HasFileExtensionW(const std::u16string& path);
// The text before the last "."; the whole text without one.
std::string RemoveFileExtension(const std::string& path);
std::u16string RemoveFileExtensionW(const std::u16string& path);
// File name without folder and extension.
std::string GetFileBaseName(const std::string& path);
std::u16string GetFileBaseNameW(const std::u16string& path);
// Folder part including its last separator; empty without a separator.
std::string GetDirectoryPart(const std::string& path);
std::u16string GetDirectoryPartW(const std::u16string& path);
// The path up to and including the separator before its last two components.
std::u16string GetParentOfFolderW(const std::u16string& path);
// The text before the first separator; the whole text without one. The wide
// form looks for "\" only.
std::string GetFirstPathComponent(const std::string& path);
std::u16string GetFirstPathComponentW(const std::u16string& path);
// Drops one trailing "\" or "/".
void RemoveTrailingSeparator(std::string& path);
void RemoveTrailingSeparatorW(std::u16string& path);
std::string ToForwardSlashes(const std::string& path);
// `out` becomes the text with every "\" doubled; a null or empty text leaves
// `out` as it was.
void EscapeBackslashes(const char16_t* text, std::u16string& out);

// -1 when the path already is a folder; 3 when it is not and `create` is
// false; otherwise 0 when it was created with all missing parents, or the
// system's error number (ENOTDIR when a file of that name is in the way).
int EnsureDirectory(const std::u16string& path, bool create);

// Copies the files, in order, into the folder, each under its own file name;
// with numbering the name is preceded by start + index + 10 ("010_", ...,
// "099_", "100_"). 1 when all were copied; -1 at the first file that cannot be
// read or written completely (that target is removed, earlier copies stay).
int CopyFilesToFolder(const std::vector<std::string>& sourcePaths, const std::string& destinationFolder,
                      int startNumber, bool numbering);

// Opens the file or address with the desktop's preferred application. True
// when that was started.
bool OpenWithShell(const std::string& path);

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
