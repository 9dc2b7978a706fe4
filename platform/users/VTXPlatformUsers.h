#pragma once

#include <string>

namespace Veltrix {
namespace Platform {

// Login name of the effective user from the password database; empty when it
// has no entry.
std::string LoginName();

}  // namespace Platform
}  // namespace Veltrix
