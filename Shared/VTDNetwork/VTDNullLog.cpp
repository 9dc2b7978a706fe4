/*
 * Log sink for the device network that discards every line.
 */
#include "VTDNullLog.h"

namespace Veltrona {

void NullLogV(int, const char*, va_list) {}

}  // namespace Veltrona
