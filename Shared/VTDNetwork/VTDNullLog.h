#pragma once

#include <cstdarg>

namespace Veltrona {

// Where the device network's log lines go: nowhere. The transport writes its
// own lines to standard output and error.
void NullLogV(int level, const char* format, va_list arguments);

}  // namespace Veltrona
