// The classic Pacejka formulas of the PAC89 and PAC94 property files, and how they meet the contact frame.
// Each channel is y = D sin(C atan(B x - E (B x - atan(B x)))) + Sv with x = input + Sh and B = BCD / (C D);
// the load Fz is in kN, slip angle and camber in degrees, longitudinal slip in percent, and the results are
// in N and N m. The formulas take the slip angle positive when the wheel slides sideways to +y and the
// longitudinal slip positive when the wheel turns faster than it rolls; their lateral force then has the sign
// of the slip angle and the aligning moment the opposite one (for the usual coefficients).
#pragma once

#include <array>
#include <cstdint>

namespace Mekvora::Tire::Pacejka {

// One channel of the formula at the current load.
struct Channel {
    double C = 0, D = 0, BCD = 0, E = 0, Sh = 0, Sv = 0;

    // The channel's value at the input (before the shift Sh); Sv alone when C D is 0.
    double operator()(double input) const;
};

// The channels of the PAC89 file: Fz in kN, gamma in degrees.
Channel pac89Lateral(const std::array<double, 14>& a, double fz, double gamma);
Channel pac89Longitudinal(const std::array<double, 11>& b, double fz);
Channel pac89Aligning(const std::array<double, 18>& c, double fz, double gamma);

// The channels of the PAC94 file. The curvature factor E of both depends on the sign of the shifted input,
// so it is given the input too (kappa in percent, alpha in degrees).
Channel pac94Longitudinal(const std::array<double, 14>& b, double fz, double kappa);
Channel pac94Lateral(const std::array<double, 18>& a, double fz, double alpha, double gamma);
// The aligning moment of PAC94 (alpha and gamma in degrees): C = c0, D = Fz (c1 Fz + c2)(1 - c18 gamma²),
// BCD = (c3 Fz² + c4 Fz)(1 - c6 |gamma|) exp(-c5 Fz), Sh = c11 Fz + c12 + c13 gamma,
// E = (c7 Fz² + c8 Fz + c9)(1 - (c19 gamma + c20) sgn(alpha + Sh)) / (1 - c10 |gamma|),
// Sv = c14 Fz + c15 + (c16 Fz² + c17 Fz) gamma.
Channel pac94Aligning(const std::array<double, 21>& c, double fz, double alpha, double gamma);

// Which forces and moments a property file's USE_MODE asks for. Modes 11 to 14 are 1 to 4 with the relaxation
// lengths, which the models replace by the steady state.
struct UseMode {
    bool longitudinal = false;  // Fx and the rolling resistance My
    bool lateral = false;       // Fy and Mz
    bool combined = false;      // Fx and Fy together on the friction ellipse
    bool relaxation = false;
};
UseMode useModeChannels(std::int64_t mode);

// The formulas' inputs from the motion of the wheel over the road in the contact frame: u the rolling speed
// (wheel centre relative to the road along x), v the lateral speed along y, slip the longitudinal slip speed
// u - Re wy, camber in radians.
struct FormulaInputs {
    double kappa = 0;  // percent
    double alpha = 0;  // degrees
    double gamma = 0;  // degrees
};
FormulaInputs formulaInputs(double u, double v, double slip, double camber);

// The formulas' Fx, Fy and Mz in the contact frame, for the rolling speed u: the forces oppose the slip
// velocity and the aligning moment turns the wheel towards its velocity, forwards and backwards alike.
struct ContactForces {
    double fx = 0, fy = 0, mz = 0;
};
ContactForces toContactFrame(double fx, double fy, double mz, double u);

// (fx, fy) scaled together onto the ellipse of half axes dx and dy when they lie outside it; unchanged inside
// or when an axis is not positive.
void onFrictionEllipse(double& fx, double& fy, double dx, double dy);

// The rolling speed below which the slip ratio and the slip angle take this speed instead, m/s.
constexpr double kMinimumRollingSpeed = 0.01;

}  // namespace Mekvora::Tire::Pacejka
