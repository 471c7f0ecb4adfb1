#include "contact/force/ContactCoefficients.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "solver/nlsolver/NLEqSolver.h"

namespace Mekvora::Contact::Model {

DerivedCoefficient StiffnessFromForce(double deltaU, double FU, double nU)
{
    // A zero characteristic deformation would make the stiffness infinite and every force NaN.
    if (!(deltaU > 0.0))
        return DerivedCoefficient::Refused(26, 133, "deltaU");
    return DerivedCoefficient::Ok(FU / std::pow(deltaU, nU));
}

DerivedCoefficient DampingFromForce(double diff_deltaD, double deltaD, double FD, double nDV, double nDP)
{
    if (!(diff_deltaD > 0.0))
        return DerivedCoefficient::Refused(26, 133, "diff_deltaD");
    if (!(deltaD > 0.0))
        return DerivedCoefficient::Refused(26, 133, "deltaD");
    return DerivedCoefficient::Ok(FD / (std::pow(diff_deltaD, nDV) * std::pow(deltaD, nDP)));
}

DerivedCoefficient RubberLikeStiffness(double h, double deltaU, double FU)
{
    if (!(deltaU > 0.0 && deltaU < h - 1e-8))
        return DerivedCoefficient::Refused(38, 69);
    return DerivedCoefficient::Ok((1.0 - deltaU / h) * FU / deltaU);
}

namespace {
double KelvinVoigtFormula(double stiffness, double mass, double restitution)
{
    const double l = std::log(1.0 / restitution);
    return 2.0 * l * std::sqrt(stiffness * mass / (l * l + std::numbers::pi * std::numbers::pi));
}
}  // namespace

DerivedCoefficient KelvinVoigtDampingFromRestitution(double stiffness, double mass, double restitution)
{
    if (!(restitution >= kMinimumRestitution && restitution <= 1.0))
        return DerivedCoefficient::Refused(38, 64);
    return DerivedCoefficient::Ok(KelvinVoigtFormula(stiffness, mass, restitution));
}

DerivedCoefficient CoulombStaticFriction(double mu, double vStick, double vSlide, double k_r)
{
    if (vSlide < vStick - 1e-8)
        return DerivedCoefficient::Refused(30, 0);
    if (k_r < 1.0 - 1e-8)
        return DerivedCoefficient::Refused(30, 1);
    return DerivedCoefficient::Ok(k_r * mu);
}

DampCalculator<kExtendedHertz>::DampCalculator(const ExtendedHertz::Data& record, bool clip)
    : working(record), clip(clip)
{
}

DampCalculator<kExtendedHertz>::~DampCalculator() = default;

std::function<double(double)> DampCalculator<kExtendedHertz>::make_residual_function(double mass, double restitution)
{
    return [this, mass, restitution](double c) {
        working.damping = c;
        const double omega = std::sqrt(working.stiffness / mass);
        const double tau = (std::numbers::pi / 1000.0) / omega;
        if (!std::isfinite(tau) || !(tau > 0.0))
            throw std::domain_error("no impact to simulate");

        // State derivative of x' = v, v' = -F(x, v)/m; nothing acts once the bodies are apart.
        auto derivative = [&](double x, double v, double& dx, double& dv) {
            if (x < 0.0) {
                dx = 0.0;
                dv = 0.0;
                return;
            }
            double f = ExtendedHertz::Force(working, x, v);
            if (!std::isfinite(f))
                throw std::domain_error("the law has no value");
            if (clip && f < 0.0)
                f = 0.0;
            dx = v;
            dv = -f / mass;
        };

        double x = 0.0;
        double v = 1.0;
        // Until separation: a fixed window would cut a soft contact mid-impact.
        for (long k = 0; k < kMaximumSteps; ++k) {
            double k1x, k1v, k2x, k2v, k3x, k3v, k4x, k4v;
            derivative(x, v, k1x, k1v);
            derivative(x + 0.5 * tau * k1x, v + 0.5 * tau * k1v, k2x, k2v);
            derivative(x + 0.5 * tau * k2x, v + 0.5 * tau * k2v, k3x, k3v);
            derivative(x + tau * k3x, v + tau * k3v, k4x, k4v);
            const double previous = v;
            x += tau / 6.0 * (k1x + 2.0 * k2x + 2.0 * k3x + k4x);
            v += tau / 6.0 * (k1v + 2.0 * k2v + 2.0 * k3v + k4v);
            if (x < 0.0 || v == previous)
                break;
        }
        return std::abs(v) - restitution;
    };
}

namespace {

// The damping where the residual falls through zero, for a law whose Newton iteration from the Kelvin-Voigt start
// does not reach it (a viscous part that grows with a power of the deformation wants a damping some 1e4 times that
// start at a low restitution). More damping rebounds more slowly, so r falls with c: the root is bracketed by
// decades from the start and halved until r is within the Newton solve's tolerance. None when the residual cannot
// be evaluated or no bracket is found.
std::optional<double> BracketedDamping(const std::function<double(double)>& residual, double start)
{
    constexpr double kTolerance = 1e-4;
    constexpr int kDecades = 40, kHalvings = 200;
    try {
        double low = 0.0, high = start > 0.0 && std::isfinite(start) ? start : 1.0;
        double r = residual(high);
        for (int i = 0; r > 0.0 && i < kDecades; ++i) {
            low = high;
            high *= 10.0;
            r = residual(high);
        }
        if (r > 0.0)
            return std::nullopt;
        if (std::abs(r) <= kTolerance)
            return high;
        if (low == 0.0)
            for (int i = 0; i < kDecades && residual(low = high / 10.0) < 0.0; ++i)
                high = low;
        for (int i = 0; i < kHalvings; ++i) {
            const double middle = low > 0.0 ? std::sqrt(low * high) : 0.5 * high;
            const double value = residual(middle);
            if (std::abs(value) <= kTolerance)
                return middle;
            (value > 0.0 ? low : high) = middle;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

DerivedCoefficient DampCalculator<kExtendedHertz>::Calculate(double mass, double restitution)
{
    if (!(mass > 0.0) || !(working.stiffness > 0.0) || !(restitution > 0.0) || !(restitution <= 1.0))
        return DerivedCoefficient::Refused(30, 4);
    const std::function<double(double)> residual = make_residual_function(mass, restitution);
    solver.reset(NLSolver::CreateNLEqSolver(2, residual, {}, 1e-4));
    solver->lower = 0.0;
    solver->upper = std::numeric_limits<double>::infinity();
    const double start = KelvinVoigtFormula(working.stiffness, mass, restitution);
    std::optional<double> root = solver->SolveFrom(start);
    if (!root)
        root = BracketedDamping(residual, start);
    if (!root)
        return DerivedCoefficient::Refused(30, 4);
    working.damping = *root;
    return DerivedCoefficient::Ok(*root);
}

}  // namespace Mekvora::Contact::Model
