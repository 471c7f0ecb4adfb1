// The one-step methods of the integrator: classic Runge-Kutta, Runge-Kutta-Fehlberg 4(5) with its
// error ratio, and implicit Euler (predictor, then the model's corrector). Each starts from the
// committed state and leaves the reached time, state and derivative in t, y and dy.
#include <algorithm>
#include <cmath>

#include "base/DoublePair.h"
#include "base/MessageLog.h"
#include "solver/core/Integrator.h"

namespace {

// out = base + Σ c_j · k_j over the whole state.
template <std::size_t N>
void combine(DoubleArray& out, const DoubleArray& base, const double (&c)[N], const DoubleArray* const (&k)[N])
{
    const std::int64_t n = out.count();
    double* o = out.data();
    const double* b = base.data();
    for (std::int64_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < N; ++j)
            sum += c[j] * (*k[j])[i];
        o[i] = b[i] + sum;
    }
}

void copyInto(const DoubleArray& from, DoubleArray& to) { std::copy_n(from.data(), from.count(), to.data()); }

void scaleInto(DoubleArray& out, const DoubleArray& in, double h)
{
    const std::int64_t n = out.count();
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = h * in[i];
}

// k = h · d, then out = base + c · k (scaleInto and combine<1>) in one pass over the state: each value takes the
// same operations as there.
void scaleAndCombine(DoubleArray& k, const DoubleArray& d, double h, DoubleArray& out, const DoubleArray& base,
                     double c)
{
    const std::int64_t n = out.count();
    if (k.count() != n) {
        scaleInto(k, d, h);
        combine<1>(out, base, {c}, {&k});
        return;
    }
    double* kk = k.data();
    const double* dd = d.data();
    double* o = out.data();
    const double* b = base.data();
    // Two values side by side, each lane with the operations of one value alone.
    using Mekvora::DoublePair;
    const DoublePair hh = Mekvora::SplatPair(h), cc = Mekvora::SplatPair(c), zero{0.0, 0.0};
    std::int64_t i = 0;
    for (; i + 1 < n; i += 2) {
        const DoublePair kv = hh * Mekvora::LoadPair(dd + i);
        const DoublePair ov = Mekvora::LoadPair(b + i) + (zero + cc * kv);
        Mekvora::StorePair(kk + i, kv);
        Mekvora::StorePair(o + i, ov);
    }
    for (; i < n; ++i) {
        const double ki = h * dd[i];
        kk[i] = ki;
        double sum = 0;
        sum += c * ki;
        o[i] = b[i] + sum;
    }
}

}  // namespace

bool Integrator::Evaluate()
{
    return callbacks.setState(t, y, true) && ProjectState() && callbacks.computeDerivatives(t, y, dy);
}

bool Integrator::StepRK4(double h)
{
    DoubleArray& k1 = stages[1];
    DoubleArray& k2 = stages[2];
    DoubleArray& k3 = stages[3];
    DoubleArray& k4 = stages[4];
    t = t0 + h / 2;
    scaleAndCombine(k1, dy0, h, y, y0, 0.5);
    if (!Evaluate())
        return false;
    t = t0 + h / 2;
    scaleAndCombine(k2, dy, h, y, y0, 0.5);
    if (!Evaluate())
        return false;
    t = t0 + h;
    scaleAndCombine(k3, dy, h, y, y0, 1.0);
    if (!Evaluate())
        return false;
    t = t0 + h;
    if (k4.count() != n) {
        scaleInto(k4, dy, h);
        for (std::int32_t i = 0; i < n; ++i)
            y[i] = y0[i] + (k1[i] + 2 * (k2[i] + k3[i]) + k4[i]) / 6;
        return Evaluate();
    }
    // k4 and the step's state in one pass, through the arrays' values.
    const double *a = k1.data(), *b = k2.data(), *c = k3.data(), *d = dy.data(), *base = y0.data();
    double* e = k4.data();
    double* out = y.data();
    for (std::int32_t i = 0; i < n; ++i) {
        const double last = h * d[i];
        e[i] = last;
        out[i] = base[i] + (a[i] + 2 * (b[i] + c[i]) + last) / 6;
    }
    return Evaluate();
}

bool Integrator::StepRKF5(double h)
{
    DoubleArray& k1 = stages[1];
    DoubleArray& k2 = stages[2];
    DoubleArray& k3 = stages[3];
    DoubleArray& k4 = stages[4];
    DoubleArray& k5 = stages[5];
    DoubleArray& k6 = stages[6];
    scaleInto(k1, dy0, h);

    t = t0 + 0.25 * h;
    combine<1>(y, y0, {0.25}, {&k1});
    if (!Evaluate())
        return false;
    scaleInto(k2, dy, h);

    t = t0 + 0.375 * h;
    combine<2>(y, y0, {0.09375, 0.28125}, {&k1, &k2});
    if (!Evaluate())
        return false;
    scaleInto(k3, dy, h);

    t = t0 + 0.923076923076923 * h;
    combine<3>(y, y0, {0.87938097405553, -3.27719617660446, 3.32089212562585}, {&k1, &k2, &k3});
    if (!Evaluate())
        return false;
    scaleInto(k4, dy, h);

    t = t0 + h;
    combine<4>(y, y0, {2.03240740740741, -8.0, 7.17348927875244, -0.205896686159844}, {&k1, &k2, &k3, &k4});
    if (!Evaluate())
        return false;
    scaleInto(k5, dy, h);

    t = t0 + 0.5 * h;
    combine<5>(y, y0, {-0.296296296296296, 2.0, -1.38167641325536, 0.452972709551657, -0.275},
               {&k1, &k2, &k3, &k4, &k5});
    if (!Evaluate())
        return false;
    scaleInto(k6, dy, h);

    t = t0 + h;
    combine<4>(y, y0, {0.115740740740741, 0.548927875243665, 0.535331384015595, -0.2}, {&k1, &k3, &k4, &k5});
    if (!Evaluate())
        return false;

    // The error of the fourth-order result against the fifth-order one, relative to the scale.
    double largest = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        errorVector[i] = 0.00277777777777778 * k1[i] - 0.0299415204678363 * k3[i] - 0.0291998936735779 * k4[i] +
                         0.02 * k5[i] + 0.0363636363636364 * k6[i];
        stages[0][i] = std::fabs(y[i]) * relativeTolerance + absoluteTolerance;
        largest = std::fmax(largest, std::fabs(errorVector[i] / stages[0][i]));
    }
    errorRatio = largest / h;
    return true;
}

bool Integrator::StepImplicitEuler(double h)
{
    t = t0 + h;
    // Predictor: positions and elastic coordinates move with the committed derivative, velocities
    // start where they were.
    for (std::int32_t a = 0; a < atomCount; ++a) {
        const auto k = static_cast<std::size_t>(a);
        const std::int32_t m = atomOrientationCounts[k];
        const std::int32_t g = atomElasticCounts[k];
        std::int32_t i = atomOffsets[k];
        for (const std::int32_t end = i + 3 + m; i < end; ++i)
            y[i] = y0[i] + h * dy0[i];
        for (const std::int32_t end = i + 6; i < end; ++i)
            y[i] = y0[i];
        for (const std::int32_t end = i + g; i < end; ++i)
            y[i] = y0[i] + h * dy0[i];
        for (const std::int32_t end = i + g; i < end; ++i)
            y[i] = y0[i];
    }
    for (std::int32_t i = additionalOffset; i < n; ++i) {
        y[i] = y0[i] + h * dy0[i];
        dy[i] = dy0[i];
    }
    // The integral variables: y = y0 + h·f(y).
    PrepareRemainder(h);
    dy.fill(0);
    shownOrder = 0;
    const bool ok = callbacks.setState(t, y, true) && callbacks.correctImplicit &&
                    callbacks.correctImplicit(h, dy, 1.0, 1.0, correctorIterations, correctorMeasures) &&
                    callbacks.computeDerivatives(t, y, dy);
    remainderActive = false;
    return ok;
}

void Integrator::PrepareRemainder(double factor)
{
    remainderActive = remainderCount > 0 && callbacks.remainderRates && callbacks.setRemainder;
    if (!remainderActive)
        return;
    // The prediction (y, ẏ) meets the method's formula with its own derivative: base = y − factor·ẏ, so
    // that the corrected value is y = base + factor·f with the rate f at the reached state.
    for (std::int32_t i = remainderOffset; i < n; ++i)
        remainderBase[i] = y[i] - factor * dy[i];
    remainderFactor = factor;
    remainderIteration = 0;
}

bool Integrator::CorrectRemainder(double& measure)
{
    measure = 0;
    if (!remainderActive)
        return true;
    copyInto(y, remainderValues);
    if (!callbacks.remainderRates(remainderValues, remainderScratch))
        return false;
    for (std::int32_t i = remainderOffset; i < n; ++i) {
        const double value = remainderValues[i];
        const double rate = remainderScratch[i];
        // A variable that its owner set while the state was evaluated (a tire's patch state reset to 0 as the
        // wheel leaves the road) holds that value: the formula would pull it back towards where the step started
        // and the owner set it again, so that the iteration never closed.
        if (value != y[i]) {
            remainderLastValues[i] = value;
            remainderLastRates[i] = rate;
            y[i] = value;
            continue;
        }
        // A rate that falls as its variable grows (a lag, a relaxation) may be stiff: the Newton step on its
        // secant keeps the iteration from diverging where the plain substitution would (factor·|slope| > 1).
        double slope = 0;
        if (remainderIteration > 0) {
            const double dv = value - remainderLastValues[i];
            if (dv != 0) {
                const double s = (rate - remainderLastRates[i]) / dv;
                if (std::isfinite(s) && s < 0)
                    slope = s;
            }
        }
        remainderLastValues[i] = value;
        remainderLastRates[i] = rate;
        const double residual = value - remainderBase[i] - remainderFactor * rate;
        const double next = value - residual / (1 - remainderFactor * slope);
        y[i] = next;
        const double scale = 1e-3 * (std::fabs(value) * relativeTolerance + absoluteTolerance);
        measure = std::fmax(measure, std::fabs(next - value) / scale);
    }
    ++remainderIteration;
    callbacks.setRemainder(y);
    return true;
}

// Steps 4 to 8 of a multistep step: prediction from the history, the model's corrector with weight
// beta, and for Park with automatic step the error of the prediction.
bool Integrator::StepMultistep(double h, double beta)
{
    if (!history.LocatePastPoints())
        return false;
    const double a = h + t0 - history.NewestTime();
    if (!history.PredictState(a, history.NewestTime(), t, y, dy))
        return false;
    // The integral variables are predicted with the rest and corrected beside the atoms by the same formula.
    if (remainderCount > 0 && !history.PredictSegment(a, y, dy))
        return false;
    PrepareRemainder(beta * a);
    const bool estimate = method == ParkAuto;
    const bool watched = (method == Gear || method == Park) && FoldingWatched();
    if (estimate || watched)
        copyInto(y, savedPrediction);
    if (watched) {
        if (savedPredictedRates.count() != n)
            savedPredictedRates.assign(n, 0);
        copyInto(dy, savedPredictedRates);
    }
    const bool ok = callbacks.setState(t, y, true) && callbacks.correctImplicit &&
                    callbacks.correctImplicit(a, dy, beta, beta, correctorIterations, correctorMeasures) &&
                    callbacks.computeDerivatives(t, y, dy);
    remainderActive = false;
    if (!ok)
        return false;
    if (estimate) {
        errorRatio = projectedParkRatio = ParkErrorRatio();
        if ((errorRatio > 1 || parkProjectedControl) && callbacks.projectError) {
            double largest = 0;
            for (std::int32_t i = 0; i < n; ++i)
                projectedError[i] = y[i] - savedPrediction[i];
            if (callbacks.projectError(projectedError)) {
                for (std::int32_t i = 0; i < n; ++i)
                    largest =
                        std::fmax(largest, std::fmax(0.0, std::fabs(projectedError[i]) - ParkVelocityAllowance(i)) /
                                               (0.5 * std::fabs(y[i] + savedPrediction[i]) * relativeTolerance +
                                                absoluteTolerance));
                projectedParkRatio = largest;
            }
        }
    }
    return true;
}

namespace {

bool stepAllowed(const Integrator& in, double h)
{
    if (h > 2 * in.timeTolerance + in.currentStep)
        return false;
    return in.startLevel == 0 ||
           in.t0 + h <= 2 * in.timeTolerance + in.startLevelEndTimes[static_cast<std::size_t>(in.startLevel - 1)];
}

bool inStartPhase(const Integrator& in)
{
    return in.t0 < in.startLevelEndTimes[static_cast<std::size_t>(in.startHalvings)] - in.timeTolerance;
}

}  // namespace

// A step of Gear or Park with constant step: the start-up's implicit Euler steps, then the method's own, each
// refused where its corrector folded the loops (see CorrectionOfTheMotion).
bool Integrator::StepConstantMultistep(double h, double beta)
{
    if (!stepAllowed(*this, h))
        return false;
    const bool watched = FoldingWatched();
    if (inStartPhase(*this)) {
        if (!watched)
            return StepImplicitEuler(h);
        // The prediction of the implicit Euler step, as it makes it: poses and elastic coordinates on with the
        // committed rates, velocities where they were.
        if (savedPrediction.count() != n)
            savedPrediction.assign(n, 0);
        if (savedPredictedRates.count() != n)
            savedPredictedRates.assign(n, 0);
        copyInto(y0, savedPrediction);
        copyInto(dy0, savedPredictedRates);
        for (std::int32_t k = 0; k < atomCount; ++k) {
            const auto atom = static_cast<std::size_t>(k);
            const std::int32_t m = atomOrientationCounts[atom];
            const std::int32_t g = atomElasticCounts[atom];
            const std::int32_t o = atomOffsets[atom];
            for (std::int32_t i = o; i < o + 3 + m; ++i)
                savedPrediction[i] = y0[i] + h * dy0[i];
            for (std::int32_t i = o + 9 + m; i < o + 9 + m + g; ++i)
                savedPrediction[i] = y0[i] + h * dy0[i];
        }
        if (!StepImplicitEuler(h))
            return false;
        if (CorrectionOfTheMotion(h))
            return true;
    } else {
        if (!StepMultistep(h, beta))
            return false;
        if (!watched || CorrectionOfTheMotion(beta * (h + t0 - history.NewestTime())))
            return true;
    }
    // Reported as a failed corrector is; the message goes with the step where the start-up takes it again.
    logError(6, 26);
    return false;
}

bool Integrator::StepGear(double h)
{
    shownOrder = 2;
    return StepConstantMultistep(h, 0.6666666666666666);
}

// The corrector moves every pose by β·a times the change it makes to the pose's rate (a the step from the
// newest past point), so that the state it leaves meets the method's relation, and the projection of that
// state onto the joints takes out no more than their drift. Where the joints' rows pass through dependence
// (the links of a four-bar chain in line) the corrector may find a state the joints hold only to first order:
// velocities of an instantaneous folding of the loops, which the velocity solve lets through there, with
// poses turned off the joints by β·a times them, which the position solve takes back. The velocities then
// carry a jump the poses did not make: a chain of 40 four-bars at 0.01 s gave one coupler a turning rate of
// 5.2 rad/s, which the next prediction turned 0.05 rad off its joints, where no position solve closes the
// loops. Such a step is no step of the motion and is refused, as one whose corrector fails: its correction
// is larger than the change its prediction made over the step, and the poses took less than a tenth of the
// change β·a times the change of their rates makes. A step in order corrects by a small part of its
// prediction's change (a fifth at most on that chain), and where its correction is large (a stiff contact
// met within the step) the poses take it with their rates. A mechanism at rest (a block held by friction)
// predicts no change, and corrects by the rounding of its velocities alone: a correction within 1e-8 of the
// state's size is taken as it is. An implicit Euler step of the start-up is judged alike, its weight 1 and its
// prediction its own (poses on with the committed rates, velocities kept): its corrector, stalled above its
// tolerance at such a position, is taken by the mechanism solver, and a folding kept there goes on in the steps
// after it.
// Without constraints the poses take the corrector's change whole (no position solve takes it back), and no step
// can fold: the check and the copies it reads are left out (a pile of a thousand free spheres, 25 us a step).
bool Integrator::FoldingWatched() const { return !callbacks.posesConstrained || callbacks.posesConstrained(); }

bool Integrator::CorrectionOfTheMotion(double betaA) const
{
    // Largest magnitudes by comparison, not std::fmax (a library call each): the check runs over the whole state
    // at every step, on the calling thread. A NaN is passed over, as std::fmax passes it over.
    const auto keepLarger = [](double& largestSoFar, double value) {
        if (value > largestSoFar)
            largestSoFar = value;
    };
    double correction = 0, predicted = 0, largest = 0, poses = 0, rates = 0;
    for (std::int32_t k = 0; k < atomCount; ++k) {
        const auto atom = static_cast<std::size_t>(k);
        const std::int32_t m = atomOrientationCounts[atom];
        const std::int32_t g = atomElasticCounts[atom];
        const std::int32_t o = atomOffsets[atom];
        for (std::int32_t i = o; i < o + 9 + m + 2 * g; ++i) {
            keepLarger(correction, std::fabs(y[i] - savedPrediction[i]));
            keepLarger(predicted, std::fabs(savedPrediction[i] - y0[i]));
            keepLarger(largest, std::fabs(y[i]));
        }
        // The poses' rates: the velocities for the position, the derivatives of the orientation parameters.
        for (std::int32_t j = 0; j < 3 + m; ++j) {
            const std::int32_t i = o + j;
            const double rate =
                j < 3 ? y[o + 3 + m + j] - savedPrediction[o + 3 + m + j] : dy[i] - savedPredictedRates[i];
            keepLarger(poses, std::fabs(y[i] - savedPrediction[i]));
            keepLarger(rates, betaA * std::fabs(rate));
        }
    }
    return !(correction > predicted && correction > 1e-8 * (1 + largest) && rates > 10 * poses);
}

bool Integrator::StepPark3(double h)
{
    shownOrder = 3;
    if (method == Park)
        return StepConstantMultistep(h, 0.6);
    if (!stepAllowed(*this, h))
        return false;
    if (inStartPhase(*this))
        return StepImplicitEuler(h);
    return StepMultistep(h, 0.6);
}

// The Park steps at the smallest start step that predict from the start-up's first-order points (see
// StepPark3Auto) see those points' drift in their predicted velocities: the points fall behind the motion by
// h²·a/2 a step, for the start step h and the acceleration a, and the velocities predicted from them lie off
// by h·a/2 and more (3/4·h·a at the first Park step of a free fall), whatever the motion's own error. A free
// fall at a tolerance of 1e-8 missed by 49 tolerances there, and every start-up ended in Park steps taken at the
// minimum step whatever their error, each reported. On those steps alone h·|a| is taken out of the difference
// of each atom's six velocities.
double Integrator::ParkVelocityAllowance(std::int32_t i) const
{
    if (parkStartUpStep <= 0 || i >= additionalOffset || atomOffsets.empty())
        return 0;
    const auto next = std::upper_bound(atomOffsets.begin(), atomOffsets.end(), i);
    const auto atom = static_cast<std::size_t>(next - atomOffsets.begin() - 1);
    const std::int32_t j = i - atomOffsets[atom] - 3 - atomOrientationCounts[atom];
    if (j < 0 || j >= 6)
        return 0;
    return parkStartUpStep * std::fabs(dy[i]);
}

double Integrator::ParkErrorRatio() const
{
    double largest = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double d = std::fabs(y[i] - savedPrediction[i]);
        const double scale = 0.5 * std::fabs(y[i] + savedPrediction[i]) * relativeTolerance + absoluteTolerance;
        double r = d / scale;
        // The search for the atom only where the entry would raise the largest.
        if (r > largest)
            r = std::fmax(0.0, d - ParkVelocityAllowance(i)) / scale;
        largest = std::fmax(largest, r);
        if (largest > 12)
            return largest;
    }
    return largest;
}

// The error of an implicit Euler step: half the difference between it and the explicit Euler step from
// the same point, h²·y''/2 to leading order, in the measure of ParkErrorRatio.
double Integrator::ImplicitEulerErrorRatio(double h) const
{
    double largest = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const double explicitStep = y0[i] + h * dy0[i];
        const double r = 0.5 * std::fabs(y[i] - explicitStep) /
                         (0.5 * std::fabs(y[i] + explicitStep) * relativeTolerance + absoluteTolerance);
        largest = std::fmax(largest, r);
    }
    return largest;
}

// The plain estimate compares the result with a prediction whose velocities are the Park derivative of
// the predicted poses: its velocity terms are the poses' change over the step divided by 0.6·h. Near a
// singular position of the joints the poses and velocities of the bodies the joints hold only weakly
// there scatter by the rounding of the constraint solves, in directions the projection of every reached
// state removes, and that scatter divided by the step grows as the step falls: the step came down to the
// minimum step and stayed there, some 40,000 steps a passage. When a step no longer than the last failing
// one fails with no less than half its ratio (the method's own error falls by four or more as the step
// halves) and the projected estimate is smaller by four, the steps are judged on the projected estimate,
// at steps no longer than the first of those failing ones (or the smallest start step), until the plain
// estimate passes again at half that step or more.
double Integrator::JudgeParkStep(double h)
{
    const double plain = errorRatio;
    if (parkProjectedControl) {
        if (plain <= 1 && h >= 0.5 * parkCapStep * (1 - 1e-9)) {
            parkProjectedControl = false;
            parkFailedStep = 0;
            return plain;
        }
        return projectedParkRatio;
    }
    if (plain <= 1) {
        parkFailedStep = 0;
        return plain;
    }
    // At the smallest step a restart takes, the step that failed is met again.
    const bool floor = h <= std::max(minimumStep, 1e-8) * (1 + 1e-9);
    const bool smaller = parkFailedStep > 0 && (h < parkFailedStep * (1 - 1e-9) || (floor && h <= parkFailedStep));
    if (smaller && plain > parkFailedRatio / 2 && projectedParkRatio <= plain / 4) {
        parkProjectedControl = true;
        parkCapStep = std::max(parkChainStep, standardStep / std::ldexp(1.0, startHalvings)) * (1 + 1e-9);
        ++parkProjectedControlEntries;
        return projectedParkRatio;
    }
    if (parkFailedStep <= 0)
        parkChainStep = h;
    if (parkFailedStep <= 0 || smaller) {
        parkFailedStep = h;
        parkFailedRatio = plain;
    }
    return plain;
}

// The start-up takes first-order steps, whose error grows with the square of the step: each is judged on
// its own estimate, and one that misses the tolerance starts the start-up again from the committed point
// with a step that the estimate says will meet it. At the minimum step the step is taken whatever its
// error, as the adaptive Runge-Kutta method does. A step whose corrector fails, or a Park step that
// misses, restarts once at the smaller of the smallest start step and half the step that failed (a
// restart at the same step meets the same failure again).
// The first Park steps after the start-up predict from its first-order points: their positions lie off
// the motion by h²·x''/2 more at every step, a drift whose Park derivative is a velocity h·x''/2 off the
// velocities the start-up kept. The corrector takes that out again, but the estimate of those steps sees
// it, and it falls only in proportion to the step: on a mass on a spring at a tolerance of 1e-6 every
// first Park step missed by tens of tolerances even at the minimum step, and the run went through
// start-up after start-up at the minimum step for tens of thousands of steps. At the smallest start step
// those steps are taken whatever their estimate, as the start steps are, for as long as the history holds
// a point of the start-up: at 1e-7 Park steps after the fourth still missed there, and the run took 22,600
// steps at the minimum step.
// A later Park step at the smallest start step that misses by more than ten is taken whatever its error too: a
// restart would take the same start-up at the same step, whose drift the Park steps after it meet again. A body
// thrown in gravity at a tolerance of 1e-10 (minimum step 1e-6 s) met 4.6e-9 m/s of that drift at the eighth
// Park step, 15 tolerances, and went through start-up after start-up, 9.6 million steps in 10 s, its centre
// 1.5e-5 m off the parabola for the first-order start steps. A step that misses by less, at a step the minimum
// step leaves no halving, is taken as before, and reported as well: the run does not meet its tolerance there.
bool Integrator::StepPark3Auto()
{
    const double smallestStart = standardStep / std::ldexp(1.0, startHalvings);
    const double lowestStart = std::max(minimumStep, 1e-8);
    bool restarted = false;
    for (;;) {
        const double h = currentStep;
        shownOrder = 3;
        const bool blocked = startLevel != 0 &&
                             t0 + h > 2 * timeTolerance + startLevelEndTimes[static_cast<std::size_t>(startLevel - 1)];
        if (!blocked && inStartPhase(*this)) {
            if (StepImplicitEuler(h)) {
                errorRatio = ImplicitEulerErrorRatio(h);
                if (errorRatio <= 1)
                    return true;
                if (h <= lowestStart * (1 + 1e-9)) {
                    NoteMinimumStepTaken();
                    return true;
                }
                // h·2^-j with 4^j ≥ 2·ratio, at least one halving.
                double next = h / 2;
                for (double r = errorRatio / 2; r > 1 && next > lowestStart; r /= 4)
                    next /= 2;
                history.RestartAt(std::max(next, lowestStart), startLevelEndTimes, currentStep);
                startLevel = startHalvings;
                continue;
            }
        } else if (!blocked) {
            // The Park steps after the start-up follow its first-order points while the history holds any of
            // them (the first 2k + 1 steps), and a restart at the same step would only take the same start-up
            // again.
            const double startEnd = startLevelEndTimes[static_cast<std::size_t>(startHalvings)];
            const bool afterLowestStart =
                h <= lowestStart * (1 + 1e-9) && t0 < startEnd + 2 * history.Order() * h + timeTolerance;
            parkStartUpStep = afterLowestStart ? h : 0;
            const bool stepped = StepMultistep(h, 0.6);
            parkStartUpStep = 0;
            if (stepped) {
                errorRatio = JudgeParkStep(h);
                // A doubling there would keep every other point of the start-up in the history and end the
                // allowance for its drift while they are still used.
                if (afterLowestStart && errorRatio <= 10)
                    return true;
                if (errorRatio <= 10) {
                    if (errorRatio < 0.125)
                        history.RequestDouble(h,
                                              parkProjectedControl ? std::min(maximumStep, parkCapStep) : maximumStep);
                    else if (errorRatio > 1 && minimumStep < h / 2)
                        history.RequestHalve(h, minimumStep);
                    else if (errorRatio > 1)
                        // The step misses the tolerance and the minimum step leaves no halving.
                        NoteMinimumStepTaken();
                    return true;
                }
                // A restart would take the same start-up at the same step and meet the same step again.
                if (afterLowestStart || h <= lowestStart * (1 + 1e-9)) {
                    NoteMinimumStepTaken();
                    return true;
                }
            }
        }
        if (restarted)
            return false;
        history.RestartAt(std::max(std::min(smallestStart, h / 2), lowestStart), startLevelEndTimes, currentStep);
        startLevel = startHalvings;
        errorRatio = 0.5;
        restarted = true;
    }
}

void Integrator::NoteMinimumStepTaken()
{
    ++minimumStepFallbacks;
    if (callbacks.minimumStepTaken)
        callbacks.minimumStepTaken(t, errorRatio);
}
