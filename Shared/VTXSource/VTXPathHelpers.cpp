/*
 * Provides path and file helpers for UTF-8 narrow and UTF-16 wide strings. A single template
 * serves both widths for each splitting operation, and the separator is picked from the path
 * itself. File checks, copying and folder creation go through POSIX stat and fopen and
 * std::filesystem. The special-folder functions take the folder names from Platform and either
 * append the sub path as given or join it as path components.
 */
#include "VTXPathHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "VTXFileUtils.h"
#include "VTXPlatformFolders.h"
#include "VTXPlatformProcess.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

// Turns every backslash into "/", so sub paths written with "\" work on this file system.
std::u16string Slashed(std::u16string path)
{
    for (auto& c : path)
        if (c == u'\\')
            c = u'/';
    return path;
}

// The sub path is appended with no separator added. For example, "/home/u/Documents" plus
// "\Veltrix\Playlists" gives "/home/u/Documents/Veltrix/Playlists". An empty base gives an empty
// result rather than a path at the root.
std::u16string Appended(const std::string& base, const std::u16string& subPath)
{
    if (base.empty())
        return std::u16string();
    return utf8util::AnsiToWide(base) + Slashed(subPath);
}

// Joins one component the way the shell's path append does: exactly one
// separator between, nothing added for an empty component.
std::u16string JoinComponent(std::u16string base, const std::u16string& component)
{
    // For example, "/a//" joined with "\b" gives "/a/b": the component becomes "/b" and loses its
    // leading "/", and the base is trimmed to "/a" and given one "/". A base of "/" stays "/",
    // giving "/b". A component made only of slashes returns the base untouched.
    std::u16string c = Slashed(component);
    std::size_t start = c.find_first_not_of(u'/');
    if (start == std::u16string::npos)
        return base;
    while (base.size() > 1 && base.back() == u'/')
        base.pop_back();
    if (base != u"/")
        base.push_back(u'/');
    return base + c.substr(start);
}

// An empty base gives an empty result. Otherwise the first component and then the sub path are
// joined in turn.
std::u16string Joined(const std::string& base, const std::u16string& first, const std::u16string& subPath)
{
    if (base.empty())
        return std::u16string();
    return JoinComponent(JoinComponent(utf8util::AnsiToWide(base), first), subPath);
}

}  // namespace

namespace {

// A single "/" anywhere wins, so the mixed path "a\b/c" is split at "/" only.
template <class S>
typename S::value_type ChooseSeparator(const S& path)
{
    using C = typename S::value_type;
    return path.find(C('/')) != S::npos ? C('/') : C('\\');
}

template <class S>
S ExtensionOf(const S& path)
{
    const auto dot = path.rfind(typename S::value_type('.'));
    return dot == S::npos ? S() : path.substr(dot + 1);
}

template <class S>
S WithoutExtension(const S& path)
{
    const auto dot = path.rfind(typename S::value_type('.'));
    return dot == S::npos ? path : path.substr(0, dot);
}

// A dot counts only when it lies after the last separator. For example, "/a/b.tar.gz" gives
// "b.tar", and "dir.v1/file" gives "file".
template <class S>
S BaseNameOf(const S& path)
{
    const auto sep = path.rfind(ChooseSeparator(path));
    const auto dot = path.rfind(typename S::value_type('.'));
    const std::size_t start = sep == S::npos ? 0 : sep + 1;
    if (dot != S::npos && (sep == S::npos || dot > sep))
        return path.substr(start, dot - start);
    return path.substr(start);
}

template <class S>
S DirectoryOf(const S& path)
{
    // The result keeps its trailing separator: "/a/b.txt" gives "/a/".
    const auto sep = path.rfind(ChooseSeparator(path));
    return sep == S::npos ? S() : path.substr(0, sep + 1);
}

template <class S>
S FirstComponentOf(const S& path, typename S::value_type sep)
{
    const auto pos = path.find(sep);
    return pos == S::npos ? path : path.substr(0, pos);
}

template <class S>
void DropTrailingSeparator(S& path)
{
    if (!path.empty() && (path.back() == typename S::value_type('\\') || path.back() == typename S::value_type('/')))
        path.pop_back();
}

void CheckUtf8(const std::string& text)
{
    // Valid text returns without conversion; the conversion call is made only to raise the
    // library's error.
    if (!utf8util::IsValidUtf8(text))
        utf8util::Utf8ToWide(text);  // throws the conversion error
}

}  // namespace

std::FILE* OpenFileUtf8(const std::string& path, const std::string& mode)
{
    CheckUtf8(path);
    CheckUtf8(mode);
    return std::fopen(path.c_str(), mode.c_str());
}

bool FileExists(const std::string& path)
{
    // The file is opened rather than stat'ed, so an unreadable file counts as absent.
    std::FILE* f = OpenFileUtf8(path, "r");
    if (!f)
        return false;
    struct stat st {};
    // Folders open for reading here, but they are no files.
    const bool isFile = fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
    std::fclose(f);
    return isFile;
}

std::int64_t GetFileSize(std::FILE* file)
{
    if (!file)
        return 0;
    // When seeking to the end fails, 0 is returned and the position is left where it was.
    if (fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ftello(file);
    // The position is set back to the start even when ftello reported an error.
    fseeko(file, 0, SEEK_SET);
    return size < 0 ? 0 : static_cast<std::int64_t>(size);
}

std::string GetFileExtension(const std::string& path) { return ExtensionOf(path); }
std::u16string GetFileExtensionW(const std::u16string& path) { return ExtensionOf(path); }
bool HasFileExtension(const std::string& path) { return !ExtensionOf(path).empty(); }
bool HasFileExtensionW(const std::u16string& path) { return !ExtensionOf(path).empty(); }
std::string RemoveFileExtension(const std::string& path) { return WithoutExtension(path); }
std::u16string RemoveFileExtensionW(const std::u16string& path) { return WithoutExtension(path); }
std::string GetFileBaseName(const std::string& path) { return BaseNameOf(path); }
std::u16string GetFileBaseNameW(const std::u16string& path) { return BaseNameOf(path); }
std::string GetDirectoryPart(const std::string& path) { return DirectoryOf(path); }
std::u16string GetDirectoryPartW(const std::u16string& path) { return DirectoryOf(path); }

// The result depends on a trailing separator. "/x/y/z" gives "/x/", while "/x/y/" gives "/x/y/". A
// path with only one separator, such as "/x", gives empty.
std::u16string GetParentOfFolderW(const std::u16string& path)
{
    if (path.find(u'/') == std::u16string::npos && path.find(u'\\') == std::u16string::npos)
        return std::u16string();
    const char16_t sep = ChooseSeparator(path);
    const std::u16string shortened = path.substr(0, path.rfind(sep));
    const auto pos = shortened.rfind(sep);
    return pos == std::u16string::npos ? std::u16string() : path.substr(0, pos + 1);
}

std::string GetFirstPathComponent(const std::string& path) { return FirstComponentOf(path, ChooseSeparator(path)); }
std::u16string GetFirstPathComponentW(const std::u16string& path) { return FirstComponentOf(path, u'\\'); }
void RemoveTrailingSeparator(std::string& path) { DropTrailingSeparator(path); }
void RemoveTrailingSeparatorW(std::u16string& path) { DropTrailingSeparator(path); }

std::string ToForwardSlashes(const std::string& path)
{
    std::string out = path;
    for (auto& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

void EscapeBackslashes(const char16_t* text, std::u16string& out)
{
    if (!text || !*text)
        return;
    // The escaped text is built aside and then moved into out, so out changes only when the text
    // is non-empty.
    std::u16string escaped;
    for (const char16_t* p = text; *p; ++p) {
        escaped.push_back(*p);
        if (*p == u'\\')
            escaped.push_back(u'\\');
    }
    out = std::move(escaped);
}

int EnsureDirectory(const std::u16string& path, bool create)
{
    const std::string p = utf8util::WideToUtf8(path);
    struct stat st {};
    // An existing folder returns -1 before create is looked at, so it also does so when create is
    // false.
    if (!p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return -1;
    if (!create)
        return 3;
    // When create is true, an empty path returns ENOENT without touching the file system.
    if (p.empty())
        return ENOENT;
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec)
        return ec.value();
    // create_directories reports no error when the last name exists as a file.
    if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return EEXIST;
    return 0;
}

namespace {

// The prefix is the number start + index + 10, zero-padded below 100. With start 0, index 0 gives
// "010_", index 89 gives "099_" and index 90 gives "100_". The "%.20g" format prints the whole
// number without a fraction.
std::string NumberPrefix(int startNumber, std::size_t index)
{
    const double k = static_cast<double>(startNumber) + static_cast<double>(index) + 10.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.20g", k);
    return std::string(k < 100 ? "0" : "") + text + "_";
}

// Compares device and inode, so one file reached by two spellings or by a hard link counts as the
// same. If either stat fails, as for a target that does not exist yet, the answer is false.
bool SameFile(const std::string& aPath, const std::string& bPath)
{
    struct stat sa {}, sb {};
    return stat(aPath.c_str(), &sa) == 0 && stat(bPath.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool CopyOne(const std::string& source, const std::string& target)
{
    CheckUtf8(source);
    // Truncating the target would destroy a source that is the very same file.
    if (SameFile(source, target))
        return false;
    return CopyFileData(source, target, true);
}

}  // namespace

int CopyFilesToFolder(const std::vector<std::string>& sourcePaths, const std::string& destinationFolder,
                      int startNumber, bool numbering)
{
    CheckUtf8(destinationFolder);
    // Copying stops at the first failure and returns -1, leaving earlier copies in place. An empty
    // list returns 1.
    for (std::size_t i = 0; i < sourcePaths.size(); ++i) {
        const std::string& source = sourcePaths[i];
        const auto sep = source.rfind(ChooseSeparator(source));
        // The name is taken after the last separator the source uses, so "C:\in\a.wav" gives
        // "a.wav".
        const std::string name = sep == std::string::npos ? source : source.substr(sep + 1);
        // "/" is the only separator of this file system.
        const std::string target = destinationFolder + "/" + (numbering ? NumberPrefix(startNumber, i) : "") + name;
        if (!CopyOne(source, target))
            return -1;
    }
    return 1;
}

bool OpenWithShell(const std::string& path)
{
    CheckUtf8(path);
    // Only the UTF-8 check comes before handing the path to the desktop.
    return Platform::OpenWithDesktop(path);
}

std::u16string GetDocumentsPath(const std::u16string& subPath)
{
    // The sub path is appended raw, so callers supply its leading separator.
    return Appended(Platform::DocumentsFolder(), subPath);
}

std::u16string GetMusicPath(const std::u16string& subPath) { return Appended(Platform::MusicFolder(), subPath); }

std::u16string GetCommonDocumentsPath(const std::u16string& subPath)
{
    return Appended(Platform::PublicShareFolder(), subPath);
}

std::u16string GetLocalAppDataPath(const std::u16string& subPath)
{
    // Each part is joined as a component, so a sub path with or without a leading separator gives
    // the same result.
    return Joined(Platform::DataHomeFolder(), u"Veltrix", subPath);
}

std::u16string GetCommonFilesPath(const std::u16string& subPath)
{
    return Joined(Platform::SystemDataFolder(), u"Veltrix", subPath);
}

std::u16string GetLocalAppDataMakerPath(const std::u16string& subPath)
{
    return Joined(Platform::DataHomeFolder(), u"Veltrona", subPath);
}

std::u16string GetCommonFilesMakerPath(const std::u16string& subPath)
{
    return Joined(Platform::SystemDataFolder(), u"Veltrona", subPath);
}

std::u16string GetMusicLibraryPath()
{
    // The library path is two fixed components under the music folder, joined like the others.
    return Joined(Platform::MusicFolder(), u"iTunes", u"iTunes Music Library.xml");
}

std::u16string GetUserCachePath(const std::u16string& subPath)
{
    // Unlike the data paths, no product folder is inserted between the cache home and the sub
    // path.
    const std::string base = Platform::CacheHomeFolder();
    if (base.empty())
        return std::u16string();
    return JoinComponent(utf8util::AnsiToWide(base), subPath);
}

}  // namespace Veltrix
