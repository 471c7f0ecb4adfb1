#include "tire/tire/PacejkaFormulas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Mekvora::Tire::Pacejka {

namespace {

constexpr double kDegree = 180.0 / std::numbers::pi;

double sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// sin(2 atan(Fz / a)): the load dependence of the cornering stiffness; 0 for a = 0.
double stiffnessShape(double fz, double a) { return a == 0 ? 0.0 : std::sin(2 * std::atan(fz / a)); }

}  // namespace

double Channel::operator()(double input) const
{
    const double cd = C * D;
    if (cd == 0)
        return Sv;
    const double b = BCD / cd;
    const double bx = b * (input + Sh);
    return D * std::sin(C * std::atan(bx - E * (bx - std::atan(bx)))) + Sv;
}

Channel pac89Lateral(const std::array<double, 14>& a, double fz, double gamma)
{
    Channel ch;
    ch.C = a[0];
    ch.D = a[1] * fz * fz + a[2] * fz;
    ch.BCD = a[3] * stiffnessShape(fz, a[4]) * (1 - a[5] * std::abs(gamma));
    ch.E = a[6] * fz + a[7];
    ch.Sh = a[8] * gamma + a[9] * fz + a[10];
    ch.Sv = a[11] * fz * gamma + a[12] * fz + a[13];
    return ch;
}

Channel pac89Longitudinal(const std::array<double, 11>& b, double fz)
{
    Channel ch;
    ch.C = b[0];
    ch.D = b[1] * fz * fz + b[2] * fz;
    ch.BCD = (b[3] * fz * fz + b[4] * fz) * std::exp(-b[5] * fz);
    ch.E = b[6] * fz * fz + b[7] * fz + b[8];
    ch.Sh = b[9] * fz + b[10];
    ch.Sv = 0;
    return ch;
}

Channel pac89Aligning(const std::array<double, 18>& c, double fz, double gamma)
{
    const double g = std::abs(gamma);
    Channel ch;
    ch.C = c[0];
    ch.D = c[1] * fz * fz + c[2] * fz;
    ch.BCD = (c[3] * fz * fz + c[4] * fz) * (1 - c[6] * g) * std::exp(-c[5] * fz);
    ch.E = (c[7] * fz * fz + c[8] * fz + c[9]) * (1 - c[10] * g);
    ch.Sh = c[11] * gamma + c[12] * fz + c[13];
    ch.Sv = (c[14] * fz * fz + c[15] * fz) * gamma + c[16] * fz + c[17];
    return ch;
}

Channel pac94Longitudinal(const std::array<double, 14>& b, double fz, double kappa)
{
    Channel ch;
    ch.C = b[0];
    ch.D = fz * (b[1] * fz + b[2]);
    ch.BCD = (b[3] * fz * fz + b[4] * fz) * std::exp(-b[5] * fz);
    ch.Sh = b[9] * fz + b[10];
    ch.Sv = b[11] * fz + b[12];
    ch.E = (b[6] * fz * fz + b[7] * fz + b[8]) * (1 - b[13] * sign(kappa + ch.Sh));
    return ch;
}

Channel pac94Lateral(const std::array<double, 18>& a, double fz, double alpha, double gamma)
{
    Channel ch;
    ch.C = a[0];
    ch.D = fz * (a[1] * fz + a[2]) * (1 - a[15] * gamma * gamma);
    ch.BCD = a[3] * stiffnessShape(fz, a[4]) * (1 - a[5] * std::abs(gamma));
    ch.Sh = a[8] * fz + a[9] + a[10] * gamma;
    ch.Sv = a[11] * fz + a[12] + (a[13] * fz + a[14]) * gamma * fz;
    ch.E = (a[6] * fz + a[7]) * (1 - (a[16] * gamma + a[17]) * sign(alpha + ch.Sh));
    return ch;
}

Channel pac94Aligning(const std::array<double, 21>& c, double fz, double alpha, double gamma)
{
    const double g = std::abs(gamma);
    Channel ch;
    ch.C = c[0];
    ch.D = fz * (c[1] * fz + c[2]) * (1 - c[18] * gamma * gamma);
    ch.BCD = (c[3] * fz * fz + c[4] * fz) * (1 - c[6] * g) * std::exp(-c[5] * fz);
    ch.Sh = c[11] * fz + c[12] + c[13] * gamma;
    ch.E = (c[7] * fz * fz + c[8] * fz + c[9]) * (1 - (c[19] * gamma + c[20]) * sign(alpha + ch.Sh)) / (1 - c[10] * g);
    ch.Sv = c[14] * fz + c[15] + (c[16] * fz * fz + c[17] * fz) * gamma;
    return ch;
}

UseMode useModeChannels(std::int64_t mode)
{
    UseMode m;
    m.relaxation = mode >= 11 && mode <= 14;
    switch (m.relaxation ? mode - 10 : mode) {
    case 1: m.longitudinal = true; break;
    case 2: m.lateral = true; break;
    case 3: m.longitudinal = m.lateral = true; break;
    case 4: m.longitudinal = m.lateral = m.combined = true; break;
    default: break;
    }
    return m;
}

FormulaInputs formulaInputs(double u, double v, double slip, double camber)
{
    FormulaInputs in;
    // Below the smallest rolling speed both slips divide by it: a standing wheel pushed sideways meets a side
    // force that grows with the push, where atan2(v, 0) gave it the full +-90 degrees at any sideways speed.
    const double rolling = std::max(std::abs(u), kMinimumRollingSpeed);
    in.kappa = -100.0 * slip / rolling;
    in.alpha = std::atan2(v, rolling) * kDegree;
    in.gamma = camber * kDegree;
    return in;
}

ContactForces toContactFrame(double fx, double fy, double mz, double u) { return {fx, -fy, u < 0 ? mz : -mz}; }

void onFrictionEllipse(double& fx, double& fy, double dx, double dy)
{
    if (!(dx > 0) || !(dy > 0))
        return;
    const double rx = fx / dx, ry = fy / dy;
    const double r2 = rx * rx + ry * ry;
    if (r2 <= 1)
        return;
    const double s = 1 / std::sqrt(r2);
    fx *= s;
    fy *= s;
}

}  // namespace Mekvora::Tire::Pacejka
