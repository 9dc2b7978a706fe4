#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include <boost/logic/tribool.hpp>
#include <boost/shared_ptr.hpp>

namespace Veltrix {

// Records and messages always carry 32-bit integers, whatever width `long` has here.
using VTXLong = std::int32_t;

constexpr VTXLong kVTXUnsetLong = std::numeric_limits<VTXLong>::min();
constexpr float kVTXUnsetFloat = std::numeric_limits<float>::infinity();
constexpr double kVTXUnsetDouble = std::numeric_limits<double>::infinity();

inline bool IsUnset(VTXLong v) { return v == kVTXUnsetLong; }
// Only +infinity is the unset marker: NaN and -infinity are values.
inline bool IsUnset(float v) { return v == kVTXUnsetFloat; }
inline bool IsUnset(double v) { return v == kVTXUnsetDouble; }
inline bool IsUnset(const std::string& v) { return v.empty(); }
inline bool IsUnset(const boost::logic::tribool& v) { return boost::logic::indeterminate(v); }

}  // namespace Veltrix
