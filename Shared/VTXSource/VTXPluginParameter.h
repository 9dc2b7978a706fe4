#pragma once

// Stands alone (standard library only): plug-ins that carry no core library
// compile this pair of files on their own.

#include <cstdint>
#include <string>
#include <vector>

namespace Veltrix {

// Curve kinds of a parameter. Any value not named here is linear.
enum VTXCurveKind : std::int32_t {
    kCurveLinear = 0,
    kCurveInteger = 1,      // linear, plain values rounded half away from zero
    kCurveList = 3,         // linear; readers round the plain value
    kCurveLogarithmic = 4,  // equal steps are equal ratios
    kCurveZeroAtMinimum = 5,
    kCurveSquare = 6,
};

// Plain value of a normalised one. The normalised value is not limited, so
// values outside 0..1 extend the curve; NaN counts as 0.
double NormalizedToValue(double normalized, std::int32_t curve, double minimum, double maximum);
// Normalised value of a plain one: always within 0..1, never NaN.
double ValueToNormalized(double value, std::int32_t curve, double minimum, double maximum);

// One parameter of an audio processor with its current value, held both plain
// and normalised. Conversions and setters allocate nothing (audio thread).
class CVTXPluginParameter {
public:
    CVTXPluginParameter(std::int32_t id, const std::string& name, const std::vector<std::string>& valueNames,
                        double minimum, double maximum, double step, double defaultValue, std::int32_t curve,
                        bool readOnly, std::int32_t group, bool flag);
    // A single label in place of the list of value names.
    CVTXPluginParameter(std::int32_t id, const std::string& name, const std::string& valueName, double minimum,
                        double maximum, double step, double defaultValue, std::int32_t curve, bool readOnly,
                        std::int32_t group, bool flag);
    CVTXPluginParameter(const CVTXPluginParameter&) = default;
    CVTXPluginParameter& operator=(const CVTXPluginParameter&) = default;
    // Copies under a new id; a list parameter's plain value is rounded on the
    // way, its normalised values are kept as they were.
    CVTXPluginParameter(std::int32_t newId, const CVTXPluginParameter& other);
    CVTXPluginParameter(std::int32_t newId, const std::string& namePrefix, const CVTXPluginParameter& other);

    double ToNormalized(double plain) const;
    double ToValue(double normalized) const;
    // Stores the plain value as given (no limiting) and its normalised form.
    void SetValue(double plain);
    // Stores the normalised value, limited to 0..1, and its plain form.
    void SetNormalized(double normalized);

    std::int32_t id;
    double normalizedValue;
    double defaultValue;
    double normalizedDefault;
    double value;
    double minimum;
    double maximum;
    double step;  // resolution given by the creator; the conversions do not use it
    std::vector<std::string> valueNames;
    std::string name;
    std::int32_t curve;
    bool readOnly;
    std::int32_t group;
    bool flag;
};

}  // namespace Veltrix
