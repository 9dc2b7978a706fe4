#include "VTXPathHelpers.h"

#include "VTXPlatformFolders.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

std::u16string Slashed(std::u16string path)
{
    for (auto& c : path)
        if (c == u'\\')
            c = u'/';
    return path;
}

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

std::u16string Joined(const std::string& base, const std::u16string& first, const std::u16string& subPath)
{
    if (base.empty())
        return std::u16string();
    return JoinComponent(JoinComponent(utf8util::AnsiToWide(base), first), subPath);
}

}  // namespace

std::u16string GetDocumentsPath(const std::u16string& subPath)
{
    return Appended(Platform::DocumentsFolder(), subPath);
}

std::u16string GetMusicPath(const std::u16string& subPath) { return Appended(Platform::MusicFolder(), subPath); }

std::u16string GetCommonDocumentsPath(const std::u16string& subPath)
{
    return Appended(Platform::PublicShareFolder(), subPath);
}

std::u16string GetLocalAppDataPath(const std::u16string& subPath)
{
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
    return Joined(Platform::MusicFolder(), u"iTunes", u"iTunes Music Library.xml");
}

std::u16string GetUserCachePath(const std::u16string& subPath)
{
    const std::string base = Platform::CacheHomeFolder();
    if (base.empty())
        return std::u16string();
    return JoinComponent(utf8util::AnsiToWide(base), subPath);
}

}  // namespace Veltrix
