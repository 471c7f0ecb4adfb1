// The mechanics of a deformable soil as numbers: the constants of a soil property file, the laws that
// turn them into pressure and shear stress, the strength record, and the tables the soil points
// interpolate so that no point needs an exponential, a power or a root per step.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "solver/interpolation/Table1D.h"
#include "solver/interpolation/Table2D.h"

namespace Mekvora::Soil {

// Density, internal friction angle and cohesion of a soil.
struct SoilStrength {
    double density = 0.0;        // rho, kg/m³
    double frictionAngle = 0.0;  // phi, rad
    double cohesion = 0.0;       // c, Pa

    void Set(double rho, double phi, double c)
    {
        density = rho;
        frictionAngle = phi;
        cohesion = c;
    }
};

// c + p tan(phi), Pa.
double soilShearStrength(const SoilStrength& strength, double p);
// Ultimate bearing pressure at depth d from the three bearing-capacity factors.
double bearingCapacityFromFactors(const SoilStrength& strength, double d, double nGamma, double nQ, double nC);
// The same with the factors of a load inclined by delta in closed form; meant for |tan delta| < sin phi.
double bearingCapacityClosedForm(const SoilStrength& strength, double d, double delta);

// The constants of a soil property file (SI values; phi0 in degrees as read, radians once the template
// has verified it).
struct SoilMechanicalParameters {
    int typeShear = 0;  // 0 exponential law, 1 "Wong"
    double rho = 0.0;
    double kBc = 0.0;    // k_c, N/m^(n+1)
    double kBphi = 0.0;  // k_phi, N/m^(n+2)
    double mu = 0.0;     // sinkage exponent n
    double k0 = 0.0;     // unloading stiffness at zero sinkage, Pa/m
    double k1 = 0.0;     // its growth with the greatest sinkage, Pa/m²
    double K = 0.0;      // shear deformation modulus of the exponential law, m
    double k_lim = 0.0;  // K_r of the "Wong" law
    double j_max = 0.0;  // K_w of the "Wong" law, m
    double ct = 0.0;     // lower bound of the elastic shear stiffness, Pa/m
    double c0 = 0.0;     // cohesion, Pa
    double phi0 = 0.0;   // internal friction angle
    double bn = 0.0;     // normal damping, N s/m
    double bt = 0.0;     // tangential damping, N s/m
};

// The derived tables, in the order a soil copies them.
struct SoilTables {
    Table1D loadingCurve;            // sinkage -> pressure on first loading
    Table1D unloadingStiffness;      // residual sinkage -> k_u
    Table1D reloadLimit;             // residual sinkage -> pressure where unloading began
    Table1D shearStiffness;          // pressure -> elastic shear stiffness
    Table2D shearCurve;              // (pressure, shear displacement) -> shear stress on first loading
    Table2D envelopeCurve;           // (pressure, plastic shear displacement) -> stress where reloading meets the curve
    double transitionSinkage = 0.0;  // z*: below it the first-loading curve is a straight line
    // k0 and k1 of the unloading stiffness k0 + k1 z_m after a greatest sinkage z_m (z* and below: that of z*).
    double unloadingStiffnessAtZero = 0.0;
    double unloadingStiffnessGrowth = 0.0;
    Table1D elasticShearLimit;          // pressure -> j_e
    UniformTable2D bearingFactorGamma;  // (phi, delta) -> N_gamma
    UniformTable2D bearingFactorQ;      // (phi, delta) -> N_q
    UniformTable2D bearingFactorC;      // (phi, delta) -> N_c

    // The stiffness of unloading from a greatest sinkage: what a point on the loading curve gives back when the
    // load turns, so that its residual sinkage is that of its depth however many steps took it there.
    double UnloadingStiffnessAfter(double greatestSinkage) const
    {
        const double z = greatestSinkage > transitionSinkage ? greatestSinkage : transitionSinkage;
        return unloadingStiffnessAtZero + unloadingStiffnessGrowth * z;
    }
    void clear();
};

// One "name = value" line of a property file into the record; false for anything else.
bool ParseSoilPropertyLine(std::string_view line, SoilMechanicalParameters& parameters);
// A whole property file from a stream. On failure `parameters` is untouched and failedLine is the
// 1-based line that ended the read (0 when the opening tag is missing).
bool ReadSoilPropertyStream(std::istream& in, SoilMechanicalParameters& parameters, int& failedLine);

// (k_c / b + k_phi) |z|^n sgn(z), with a dead zone of 1e-8 on the sign.
double BekkerPressure(double z, double kPhi, double kC, double n, double b);
// The "Wong" shear stress at displacement j.
double WongShearStress(double j, double kR, double kW, double tauMax);
// The shear stress of the law the parameters select, and its slope in j minus offset.
double ShearStress(const SoilMechanicalParameters& parameters, const SoilStrength& strength, double j, double sigma);
double ShearSlope(const SoilMechanicalParameters& parameters, const SoilStrength& strength, double j, double sigma,
                  double offset);

// The first value that would make the tables divide by zero (a zero K of the exponential law, a zero
// k_lim or j_max of the "Wong" law, an unloading stiffness k0 + k1 z that reaches 0 on the sinkage
// range), by its file key; empty when there is none.
std::string_view InvalidSoilParameter(const SoilMechanicalParameters& parameters);

// The first value whose sign the laws cannot take, by its file key, with its value and the rule in words: every
// value a finite number; the density, the frictional modulus, the sinkage exponent, the modulus 2 k_c + k_phi of
// the pressure-sinkage law (b = 0.5 m), the shear moduli, the cohesion, the lower bound of the shear stiffness and
// the two damping coefficients not negative; the friction angle from 0 to 90 degrees (as in the file).
struct SoilParameterFault {
    std::string_view key;
    double value = 0;
    std::string_view rule;
};
std::optional<SoilParameterFault> SoilParameterSignFault(const SoilMechanicalParameters& parameters);

// z*: Newton's method on BekkerPressure(z) = (k0 + k1 z) z from z = 0.01; 0.01 when it does not converge.
double TransitionSinkage(const SoilMechanicalParameters& parameters);
// Every table from the parameters (phi0 in radians); false when a "Wong" bisection did not converge
// (the rest of the shear stiffness and elastic limit then stay 0; the other tables are built).
bool BuildSoilTables(const SoilMechanicalParameters& parameters, const SoilStrength& strength, SoilTables& tables);

}  // namespace Mekvora::Soil
