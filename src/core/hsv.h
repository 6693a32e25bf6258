// Conversions between HSV and RGB colours, with which the colours of atoms and bonds are
// lightened or saturated. Channels and value share one scale (0 to 1 or 0 to 255 alike);
// the hue is in degrees, the saturation from 0 to 1.
#pragma once

namespace CX
{

// Any hue is taken modulo 360 degrees; a saturation below 1e-6 gives grey.
void HSV_to_RGB(double hue, double saturation, double value, double* red, double* green, double* blue);

// The hue lies from 0 up to 360 degrees; greys and black have hue 0.
void RGB_to_HSV(double red, double green, double blue, double* hue, double* saturation, double* value);

} // namespace CX
