/*
 * Converts colours between hue, saturation and value and RGB channels. Both directions split the
 * hue circle into six sectors of 60 degrees. They share one threshold below which a colour counts
 * as grey.
 */
#include "core/hsv.h"

#include <algorithm>
#include <cmath>

namespace CX
{

namespace
{
const double grey_saturation = 1e-6;
}

void HSV_to_RGB(double hue, double saturation, double value, double* red, double* green, double* blue)
{
    if (saturation < grey_saturation) {
        *red = *green = *blue = value;
        return;
    }
    double h = hue - std::floor(hue / 360) * 360;
    // Rounding can leave exactly 360 for a tiny negative hue: that is red, as 0 is.
    if (!(h >= 0 && h < 360))
        h = 0;
    const double x = h / 60;
    const int sector = std::min(static_cast<int>(std::floor(x)), 5);
    const double f = x - sector;
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    // One row per sector: 120 degrees at saturation 0.5 and value 1 gives sector 2, f 0 and {0.5,
    // 1, 0.5}.
    const double rgb[6][3] = {{value, t, p}, {q, value, p}, {p, value, t}, {p, q, value}, {t, p, value}, {value, p, q}};
    *red = rgb[sector][0];
    *green = rgb[sector][1];
    *blue = rgb[sector][2];
}

void RGB_to_HSV(double red, double green, double blue, double* hue, double* saturation, double* value)
{
    const double largest = std::max({red, green, blue});
    const double smallest = std::min({red, green, blue});
    *value = largest;
    *hue = 0;
    *saturation = largest < grey_saturation ? 0 : (largest - smallest) / largest;
    // Greys stop here, since d may be 0 below.
    if (*saturation < grey_saturation)
        return;
    const double d = largest - smallest;
    double h = 0;
    // On a tie the later channel wins, and both formulas agree: (1, 1, 0) gives 1 either way, 60
    // degrees.
    if (red == largest)
        h = (green - blue) / d;
    if (green == largest)
        h = 2 + (blue - red) / d;
    if (blue == largest)
        h = 4 + (red - green) / d;
    h *= 60;
    *hue = h < 0 ? h + 360 : h;
}

} // namespace CX
