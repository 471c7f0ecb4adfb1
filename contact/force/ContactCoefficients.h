// Law coefficients derived from characteristic forces, deformations and velocities, or from a coefficient of
// restitution: the numeric side of the contact templates, which call these when they verify and report the
// refusal as their (group, code) message.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "contact/force/InteractionLaws.h"

namespace Mekvora::NLSolver {
class NLEqSolver;
}

namespace Mekvora::Contact::Model {

// A derived value, or the message that refuses it. parameter names the characteristic value at fault where the
// message takes one ("deltaU", "diff_deltaD", "deltaD"), else null.
struct DerivedCoefficient {
    std::optional<double> value;
    int group = 0;
    int code = 0;
    const char* parameter = nullptr;

    static DerivedCoefficient Ok(double v) { return {v, 0, 0, nullptr}; }
    static DerivedCoefficient Refused(int group, int code, const char* parameter = nullptr)
    {
        return {std::nullopt, group, code, parameter};
    }
};

// Lowest coefficient of restitution accepted by the Kelvin-Voigt form.
inline constexpr double kMinimumRestitution = 1e-4;

// k = FU / deltaU^nU. A deltaU that is not above zero is refused with (26,133).
DerivedCoefficient StiffnessFromForce(double deltaU, double FU, double nU);
// c = FD / (diff_deltaD^nDV · deltaD^nDP). A characteristic rate or deformation not above zero: (26,133).
DerivedCoefficient DampingFromForce(double diff_deltaD, double deltaD, double FD, double nDV, double nDP);
// Rubber-like stiffness (1 − deltaU/h) · FU / deltaU, so that the law gives FU at deltaU; (38,69) unless
// 0 < deltaU < h − 1e-8.
DerivedCoefficient RubberLikeStiffness(double h, double deltaU, double FU);
// Kelvin-Voigt damping 2 L sqrt(k m / (L² + π²)), L = ln(1/e); (38,64) unless e lies in [1e-4, 1].
DerivedCoefficient KelvinVoigtDampingFromRestitution(double stiffness, double mass, double restitution);
// Coulomb static coefficient k_r · mu; (30,0) when vSlide < vStick − 1e-8, then (30,1) when k_r < 1 − 1e-8.
DerivedCoefficient CoulombStaticFriction(double mu, double vStick, double vSlide, double k_r);

// Finds the damping of a law for which a single impact at 1 m/s rebounds at e m/s. Instantiated for the
// extended Hertz law only.
template <int NormalKind>
class DampCalculator;

template <>
class DampCalculator<kExtendedHertz> {
public:
    // record: stiffness and exponents of the law; clip: the no-sticking clip of the normal force.
    DampCalculator(const ExtendedHertz::Data& record, bool clip);
    ~DampCalculator();

    // r(c) = |rebound speed| − e for an impact at 1 m/s on the given mass, integrated with classical Runge-Kutta
    // at a step of π/1000 of the law's linear period until the bodies separate or the speed stops changing,
    // at most kMaximumSteps steps. Throws when the law cannot be evaluated.
    std::function<double(double)> make_residual_function(double mass, double restitution);
    // The damping, or (30,4) when the root solve fails or the inputs leave no impact to simulate.
    DerivedCoefficient Calculate(double mass, double restitution);

    static constexpr long kMaximumSteps = 1000000;

    ExtendedHertz::Data working;
    bool clip;

private:
    std::unique_ptr<NLSolver::NLEqSolver> solver;
};

}  // namespace Mekvora::Contact::Model
