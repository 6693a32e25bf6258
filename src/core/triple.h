// A plain 3-vector of doubles with its sums, products and length: the positions and forces of the
// force-field records and the geometry of hydrogen placement.
#pragma once

#include <cmath>

namespace CX
{

struct Triple {
    double x = 0, y = 0, z = 0;

    Triple& operator+=(const Triple& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Triple& operator-=(const Triple& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    double squared_length() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(squared_length()); }
};

inline Triple operator+(Triple a, const Triple& b) { return a += b; }
inline Triple operator-(Triple a, const Triple& b) { return a -= b; }
inline Triple operator-(const Triple& a) { return {-a.x, -a.y, -a.z}; }
inline Triple operator*(double f, const Triple& a) { return {f * a.x, f * a.y, f * a.z}; }
inline double dot(const Triple& a, const Triple& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Triple cross(const Triple& a, const Triple& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace CX
