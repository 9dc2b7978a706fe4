#pragma once

#include <algorithm>
#include <cmath>

// A control's value held to 0..1; NaN counts as 0.
inline double ClampNormalized(double v)
{
    if (std::isnan(v))
        return 0.0;
    return std::min(1.0, std::max(0.0, v));
}
