#pragma once

// Where the player keeps the last play position of a file opened outside a
// court session: one small file per opened file under the user data folder.

#include <string>

namespace Veltrix {

// The folder of the last-position files of the files in `folder`.
std::string GetLastPositionFilePath(const std::string& folder);
// The last-position file of one opened file (UTF-8 paths).
std::string LastPositionFileOf(const std::string& openedFile);

}  // namespace Veltrix
