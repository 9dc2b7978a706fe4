/*
 * Converts audio-processor parameter values between plain units and a 0..1 normalised scale along
 * linear, integer, square or logarithmic curves, and keeps a parameter's plain and normalised
 * values paired. The free functions do the curve maths. CVTXPluginParameter's constructors and
 * setters call them so that each stored plain value has its normalised form beside it.
 */
#include "VTXPluginParameter.h"

#include <cmath>
#include <limits>

namespace Veltrix {

namespace {

// Truncation toward zero through a 32-bit integer; values beyond its range
// are held at its ends instead of being undefined.
double TruncateToInt32(double v)
{
    // A NaN cast to an integer is undefined, so it maps to 0 before any comparison.
    if (std::isnan(v))
        return 0.0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<double>(static_cast<std::int32_t>(v));
}

// Example: 2.5 becomes 3.0 and -2.5 becomes -3.0; results past the 32-bit range are held at its
// ends.
double RoundHalfAwayFromZero(double v) { return TruncateToInt32(v > 0 ? v + 0.5 : v - 0.5); }

// Normalised results stay within 0..1; NaN (an undefined formula) gives 0.
double LimitNormalized(double x)
{
    // Written as !(x >= 0) so that NaN, which fails every comparison, also lands here.
    if (!(x >= 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

// The logarithm is defined only for positive bounds; other bounds fall back to
// the straight line so no NaN comes out.
bool IsLogarithmic(std::int32_t curve, double minimum, double maximum)
{
    return curve == kCurveLogarithmic && minimum > 0.0 && maximum > 0.0;
}

}  // namespace

double NormalizedToValue(double normalized, std::int32_t curve, double minimum, double maximum)
{
    const double n = std::isnan(normalized) ? 0.0 : normalized;
    if (IsLogarithmic(curve, minimum, maximum)) {
        // Returns the bound itself rather than an exp(log) result that may not give it back
        // exactly.
        if (n == 1.0)
            return maximum;
        // Interpolates the logarithms: with bounds 20 and 20000, n 0.5 gives about 632.5, the
        // geometric mean.
        return std::exp((std::log(maximum) - std::log(minimum)) * n + std::log(minimum));
    }
    if (curve == kCurveSquare)
        return n * n * (maximum - minimum) + minimum;
    const double v = (maximum - minimum) * n + minimum;
    return curve == kCurveInteger ? RoundHalfAwayFromZero(v) : v;
}

double ValueToNormalized(double value, std::int32_t curve, double minimum, double maximum)
{
    if (IsLogarithmic(curve, minimum, maximum)) {
        // Equal bounds would make the divisor below zero.
        if (minimum == maximum)
            return 0.0;
        return LimitNormalized((std::log(value) - std::log(minimum)) / (std::log(maximum) - std::log(minimum)));
    }
    if (curve == kCurveSquare) {
        if (maximum - minimum == 0.0)
            return 0.0;
        // Inverse of n*n: value 25 in 0..100 gives sqrt(0.25) = 0.5; a value below the minimum
        // gives NaN here, which LimitNormalized turns into 0.
        return LimitNormalized(std::sqrt((value - minimum) / (maximum - minimum)));
    }
    double v = value;
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    if (maximum - minimum == 0.0)
        return 0.0;
    double x = (v - minimum) / (maximum - minimum);
    if (curve == kCurveInteger)
        x = (NormalizedToValue(x, kCurveInteger, minimum, maximum) - minimum) / (maximum - minimum);
    return LimitNormalized(x);
}

CVTXPluginParameter::CVTXPluginParameter(std::int32_t id_, const std::string& name_,
                                         const std::vector<std::string>& valueNames_, double minimum_,
                                         double maximum_, double step_, double defaultValue_, std::int32_t curve_,
                                         bool readOnly_, std::int32_t group_, bool flag_)
    : id(id_), defaultValue(defaultValue_), value(defaultValue_), minimum(minimum_), maximum(maximum_), step(step_),
      valueNames(valueNames_), name(name_), curve(curve_), readOnly(readOnly_), group(group_), flag(flag_)
{
    // Runs in the body, after the initialisers, because ToNormalized reads curve, minimum and
    // maximum.
    normalizedDefault = normalizedValue = ToNormalized(defaultValue);
}

CVTXPluginParameter::CVTXPluginParameter(std::int32_t id_, const std::string& name_, const std::string& valueName,
                                         double minimum_, double maximum_, double step_, double defaultValue_,
                                         std::int32_t curve_, bool readOnly_, std::int32_t group_, bool flag_)
    : CVTXPluginParameter(id_, name_, std::vector<std::string>{valueName}, minimum_, maximum_, step_, defaultValue_,
                          curve_, readOnly_, group_, flag_)
{
}

CVTXPluginParameter::CVTXPluginParameter(std::int32_t newId, const CVTXPluginParameter& other)
    : CVTXPluginParameter(other)
{
    id = newId;
    // Adds 0.5 and truncates toward zero: 2.5 becomes 3, but -2.5 becomes -2.
    if (curve == kCurveList)
        value = TruncateToInt32(value + 0.5);
}

CVTXPluginParameter::CVTXPluginParameter(std::int32_t newId, const std::string& namePrefix,
                                         const CVTXPluginParameter& other)
    : CVTXPluginParameter(newId, other)
{
    name = namePrefix + other.name;
}

double CVTXPluginParameter::ToNormalized(double plain) const { return ValueToNormalized(plain, curve, minimum, maximum); }

double CVTXPluginParameter::ToValue(double normalized) const
{
    return NormalizedToValue(normalized, curve, minimum, maximum);
}

void CVTXPluginParameter::SetValue(double plain)
{
    value = plain;
    normalizedValue = ToNormalized(plain);
}

void CVTXPluginParameter::SetNormalized(double normalized)
{
    normalizedValue = LimitNormalized(normalized);
    value = ToValue(normalizedValue);
    // On this curve, a normalised value whose plain form lands exactly on the minimum is stored as
    // 0.
    if (curve == kCurveZeroAtMinimum && value == minimum)
        normalizedValue = 0.0;
}

}  // namespace Veltrix
