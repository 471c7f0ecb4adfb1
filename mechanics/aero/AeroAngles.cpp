#include "mechanics/aero/AeroAngles.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/Rotation.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kSmall = 1e-8;

double LengthOrZero(const Vector3& v)
{
    const double l = length(v);
    return std::fabs(l) < kSmall ? 0.0 : l;
}

}  // namespace

double AngleOfAttack(const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3 p = (a * dot(c, c) - c * dot(a, c)) * -1.0;
    if (LengthOrZero(p) <= geomZeroTolerance())
        return 0.0;
    return signedAngle(p, b, c);
}

double SideslipAngle(const Vector3& a, const Vector3& b)
{
    const Vector3 p = (a * dot(b, b) - b * dot(a, b)) * -1.0;
    const double along = -dot(a, b);
    const int sign = along - kSmall > 0 ? 1 : (along < -kSmall ? -1 : 0);
    if (LengthOrZero(p) <= geomZeroTolerance())
        return sign == 1 ? kHalfPi : -kHalfPi;
    double u = angleBetween(p, a * -1.0);
    if (u > kHalfPi)
        u = 2 * kHalfPi - u;
    return sign == -1 ? -u : u;
}
