/*
 * Holds one colour as alpha, brightness, hue and saturation doubles, each registered by name in
 * the record's dictionary so it can be read and written as an attribute. A new record starts with
 * every component unset. setDefaults fills all four with fixed values, and operator= copies only
 * the four components.
 */
#include "VTXColorCfg.h"

#include "VTXDictionary.h"

namespace Veltrix {

CVTXColorCfg::CVTXColorCfg()
{
    // The fields are put in the unset state before their addresses are registered, so a freshly
    // built colour carries no values.
    resetToUnset();
    declareAttributes();
}

CVTXColorCfg& CVTXColorCfg::operator=(const CVTXColorCfg& o)
{
    alpha = o.alpha;
    brightness = o.brightness;
    hue = o.hue;
    saturation = o.saturation;
    return *this;
}

void CVTXColorCfg::mergeMembers(const CVTXColorCfg& o)
{
    MergeMember(alpha, o.alpha);
    MergeMember(brightness, o.brightness);
    MergeMember(hue, o.hue);
    MergeMember(saturation, o.saturation);
}

void CVTXColorCfg::resetToUnset()
{
    alpha = kVTXUnsetDouble;
    brightness = kVTXUnsetDouble;
    hue = kVTXUnsetDouble;
    saturation = kVTXUnsetDouble;
}

void CVTXColorCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<double>("Alpha", &alpha));
    m_dictionary->AddAttribute(new CVTXAttribute<double>("Brightness", &brightness));
    m_dictionary->AddAttribute(new CVTXAttribute<double>("Hue", &hue));
    m_dictionary->AddAttribute(new CVTXAttribute<double>("Saturation", &saturation));
}

void CVTXColorCfg::setDefaults()
{
    alpha = 1.0;
    brightness = 0.61;
    hue = 0.33;
    saturation = 0.75;
}

bool CVTXColorCfg::operator==(const CVTXColorCfg& o) const
{
    return alpha == o.alpha && brightness == o.brightness && hue == o.hue && saturation == o.saturation;
}

}  // namespace Veltrix
