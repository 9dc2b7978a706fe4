/*
 * Looks up the effective user's login name with the reentrant getpwuid_r. The buffer is sized from
 * sysconf, or 16384 bytes when no limit is reported. A failed lookup or a missing entry gives an
 * empty string.
 */
#include "VTXPlatformUsers.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace Veltrix {
namespace Platform {

std::string LoginName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_name)
        return std::string();
    return result->pw_name;
}

}  // namespace Platform
}  // namespace Veltrix
