#include "tire/tire/TireFormulas.h"

#include <cmath>

#include "tire/tire/TireForce.h"

namespace Mekvora::Tire {

double contactNormalSpeed(const CalcData& d, const Vector3& p)
{
    const std::uint64_t w = d.wheelIndex;
    const Vector3 wheel = *d.bodyVelocities[w] + cross(*d.bodyAngularVelocities[w], p - d.bodyFrames[w]->origin);
    const Vector3 road = *d.bodyVelocities[0] + cross(*d.bodyAngularVelocities[0], p - d.bodyFrames[0]->origin);
    return dot(wheel - road, d.roadNormal);
}

double slipAngle(const Vector3& dv, const Vector3& x, const Vector3& y)
{
    const double u = dot(dv, x);
    if (std::abs(u) <= 1e-8)
        return 0.0;
    return std::atan(dot(dv, y) / u);
}

double effectiveRollingRadius(double rho, double r0, double lateralShift, double loadedRadius, double camber)
{
    const double f = std::abs(lateralShift * std::cos(camber));
    const double g = std::sqrt(rho * rho - f * f);
    const double b = std::abs(lateralShift * std::sin(camber) - loadedRadius / std::cos(camber));
    const double a = r0 - (rho - g);
    return 3.0 * a * b / (2.0 * b + a);
}

double longitudinalSlip(const Vector3& dv, const Vector3& omega, const Vector3& x, const Vector3& y,
                        double effectiveRadius)
{
    const double wy = dot(omega, y);
    const double u = dot(dv, x);
    if (std::abs(wy) <= 1e-4)
        return u < -1e-4 ? -1.0 : 1.0;
    const double rolling = effectiveRadius * wy;
    return (u - rolling) / rolling;
}

std::uint32_t PacejkaIndexBits(std::int64_t useMode)
{
    switch (useMode) {
    case 2: return 4;
    case 3: return 2;
    case 4: return 6;
    case 11: return 8;
    case 12: return 12;
    case 13: return 10;
    case 14: return 14;
    default: return 0;
    }
}

}  // namespace Mekvora::Tire
