#pragma once

// Which files the plist layer reads at all.

#include <cstdint>
#include <string>

namespace Veltrix {

// Largest plist file that is read. The biggest files the system writes are
// session main files, tens of kilobytes plus about half a kilobyte per marker
// (a few megabytes for a very long hearing); anything past this is no record.
constexpr std::int64_t kMaxPlistFileBytes = 64 * 1024 * 1024;

enum : int { kPlistFileReadable = 0, kPlistFileMissing = 1, kPlistFileNotRegular = 2, kPlistFileTooLarge = 3 };

// Whether the file at `path` (links followed) is one the plist layer reads:
// a regular file of at most kMaxPlistFileBytes. Loading refuses the others.
int CheckPlistFile(const std::string& path);

}  // namespace Veltrix
