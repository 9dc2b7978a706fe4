/*
 * Resolves the user's folders by the XDG base-directory and user-dirs rules: an absolute
 * environment variable wins, else a name under the home folder. HomeFolder prefers an absolute
 * $HOME and falls back to the password database. Every other folder except the system one is built
 * on it, so an empty home leaves those empty too. User directories come from user-dirs.dirs in the
 * config home, which itself depends on XDG_CONFIG_HOME or the home folder.
 */
#include "VTXPlatformFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace Veltrix {
namespace Platform {

namespace {

std::string EnvAbsolute(const char* name)
{
    const char* v = std::getenv(name);
    // The base-directory rules ignore relative values.
    if (!v || v[0] != '/')
        return std::string();
    return v;
}

// The loop stops at one character, so "/home/u//" becomes "/home/u" while "/" stays "/".
std::string TrimTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An empty base stays empty, so a missing home never turns into a relative path such as ".config".
// A root base gives "/name" rather than "//name".
std::string Join(const std::string& base, const std::string& name)
{
    if (base.empty())
        return std::string();
    if (base == "/")
        return "/" + name;
    return base + "/" + name;
}

std::string ConfigHomeFolder()
{
    std::string v = EnvAbsolute("XDG_CONFIG_HOME");
    if (!v.empty())
        return TrimTrailingSlashes(v);
    return Join(HomeFolder(), ".config");
}

// Value of `key` in user-dirs.dirs: KEY="$HOME/name" or KEY="/absolute".
std::string ReadUserDirsEntry(const std::string& key)
{
    const std::string config = ConfigHomeFolder();
    if (config.empty())
        return std::string();
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        // Lines that are blank after leading spaces or tabs, or that start with '#', are skipped.
        std::size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] == '#')
            continue;
        // The key must be followed directly by '=' and then '"'. So "XDG_MUSIC_DIRX=" and a spaced
        // "KEY =" are both ignored.
        if (line.compare(p, key.size(), key) != 0)
            continue;
        p += key.size();
        if (p >= line.size() || line[p] != '=')
            continue;
        ++p;
        if (p >= line.size() || line[p] != '"')
            continue;
        ++p;
        std::string value;
        bool closed = false;
        // Inside the quotes a backslash takes the next character literally. A line without a
        // closing quote is dropped.
        for (; p < line.size(); ++p) {
            char c = line[p];
            if (c == '\\' && p + 1 < line.size()) {
                value.push_back(line[++p]);
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value.push_back(c);
            }
        }
        if (!closed)
            continue;
        // "$HOME" counts only as a whole prefix. With home "/home/u", "$HOME/Music" gives
        // "/home/u/Music" and "$HOME" alone gives "/home/u". "$HOMEX" falls to the absolute check
        // and is dropped, as is any other relative value.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            const std::string home = HomeFolder();
            if (home.empty())
                continue;
            value = TrimTrailingSlashes(home + value.substr(5));
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        found = TrimTrailingSlashes(value);  // the last valid line wins, as when the file is sourced
    }
    return found;
}

}  // namespace

std::string HomeFolder()
{
    std::string home = EnvAbsolute("HOME");
    if (!home.empty())
        return TrimTrailingSlashes(home);
    // sysconf returns -1 when it reports no limit; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A failed lookup, a missing entry or a relative home directory all give an empty result.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_dir ||
        result->pw_dir[0] != '/')
        return std::string();
    return TrimTrailingSlashes(result->pw_dir);
}

std::string UserDirectory(const std::string& xdgKey, const std::string& fallbackName)
{
    // Example: with no XDG_MUSIC_DIR entry and HOME=/home/u, MusicFolder gives "/home/u/Music".
    std::string dir = ReadUserDirsEntry(xdgKey);
    if (!dir.empty())
        return dir;
    return Join(HomeFolder(), fallbackName);
}

std::string DocumentsFolder() { return UserDirectory("XDG_DOCUMENTS_DIR", "Documents"); }
std::string MusicFolder() { return UserDirectory("XDG_MUSIC_DIR", "Music"); }
std::string PublicShareFolder() { return UserDirectory("XDG_PUBLICSHARE_DIR", "Public"); }

std::string DataHomeFolder()
{
    std::string v = EnvAbsolute("XDG_DATA_HOME");
    if (!v.empty())
        return TrimTrailingSlashes(v);
    return Join(HomeFolder(), ".local/share");
}

std::string CacheHomeFolder()
{
    std::string v = EnvAbsolute("XDG_CACHE_HOME");
    if (!v.empty())
        return TrimTrailingSlashes(v);
    return Join(HomeFolder(), ".cache");
}

// A fixed path that ignores the environment and the home folder.
std::string SystemDataFolder() { return "/usr/local/share"; }

}  // namespace Platform
}  // namespace Veltrix
