// The slip and damping formulas that several tire models share.
#pragma once

#include <cstdint>

#include "base/Vector3.h"

namespace Mekvora::Tire {

struct CalcData;

// -1 at or below -b, 1 at or above b (each within 1e-8), v (3 - (v/b)²) / (2b) between: a sign whose slope
// is continuous at the band's ends.
inline double smoothSign(double v, double b)
{
    if (v - 1e-8 <= -b)
        return -1.0;
    if (v < b - 1e-8)
        return v * (3.0 - (v / b) * (v / b)) / (2.0 * b);
    return 1.0;
}

// The factor on the normal force for the normal velocity v of the contact (positive separating) with the
// loss coefficients c1 and c2; never below 0.
inline double normalDampingFactor(double v, double c1, double c2)
{
    const double d = 1.0 - (1.0 + c2 * 39.0 * 0.0024 * v * v) * (c1 * 0.064) * smoothSign(v, 0.05);
    return d - 1e-8 > 0 ? d : 0.0;
}

// The normal velocity (positive separating) at the point p of the wheel's material relative to the road's:
// the velocity of each body's reference point carried to p by its angular velocity, the wheel the body at
// wheelIndex, the road body 0, along the road normal of the data.
double contactNormalSpeed(const CalcData& data, const Vector3& p);

// atan((dv . y) / (dv . x)) for the velocity dv of the wheel point relative to the road point and the contact
// frame's rolling and lateral axes; 0 when the rolling speed is within 1e-8.
double slipAngle(const Vector3& dv, const Vector3& x, const Vector3& y);

// The effective rolling radius from the profile radius rho, the free radius r0, the lateral shift of the
// contact, the loaded radius and the camber.
double effectiveRollingRadius(double rho, double r0, double lateralShift, double loadedRadius, double camber);

// (u - Re wy) / (Re wy) for the rolling speed u = dv . x and the wheel's spin wy = omega . y; a wheel whose
// spin is within 1e-4 rad/s of zero gives 1, or -1 when it moves backwards faster than 1e-4 m/s.
double longitudinalSlip(const Vector3& dv, const Vector3& omega, const Vector3& x, const Vector3& y,
                        double effectiveRadius);

// The template-index bits of a Pacejka parameter set from its property file's use mode.
std::uint32_t PacejkaIndexBits(std::int64_t useMode);

}  // namespace Mekvora::Tire
