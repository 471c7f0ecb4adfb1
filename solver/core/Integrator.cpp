// The run loop of the integrator: preparation, stepping to the next stop, output decisions, switch
// functions and event localisation. The one-step methods live in IntegratorSteps.cpp.
#include "solver/core/Integrator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "base/MessageLog.h"

namespace {

void copyInto(const DoubleArray& from, DoubleArray& to) { std::copy_n(from.data(), from.count(), to.data()); }

}  // namespace

Integrator::Integrator(std::int32_t count, const std::vector<std::int32_t>& kinds, double toleranceFactor,
                       double eventTolerance)
    : switchCount(count), switchToleranceFactor(toleranceFactor), eventTimeTolerance(eventTolerance)
{
    const auto size = static_cast<std::size_t>(std::max(count, 0));
    switchKinds.assign(size, -1);
    std::copy_n(kinds.begin(), std::min(kinds.size(), size), switchKinds.begin());
    switchValues.assign(count, 0);
    switchValid.assign(size, 0);
    switchSigns.assign(size, 0);
    referenceValues.assign(count, 0);
    previousReferences.assign(count, 0);
    referenceSet.assign(size, 0);
    directionKnown.assign(size, 0);
    directions.assign(size, 0);
    previousSigns.assign(size, 0);
    previousSignSet.assign(size, 0);
    previousTargets.assign(count, 0);
    switchEnabled.assign(size, 0);
    targets.assign(count, 0);
    fired.assign(size, 0);
    firedCopy.assign(size, 0);
    committedValues.assign(count, 0);
    committedValid.assign(size, 0);
    olderValues.assign(count, 0);
    olderValid.assign(size, 0);
    extremumTimes.assign(size, std::numeric_limits<double>::quiet_NaN());
    extremumPlaced.assign(size, 0);
    turnedFrom.assign(size, 0);
    recentTimes.assign(kRecentStates, 0);
    recentValues.assign(size * kRecentStates, std::numeric_limits<double>::quiet_NaN());
    switchTolerances.assign(count, toleranceFactor);
}

std::int32_t Integrator::HistoryDepth(std::int32_t m)
{
    switch (m) {
    case ImplicitEuler: return 1;
    case Gear: return 2;
    case Park:
    case ParkAuto: return 3;
    default: return 0;
    }
}

void Integrator::Configure(std::int32_t m, double step, double minStep, double maxStep, double absTol, double relTol,
                           std::int32_t halvings)
{
    method = m;
    standardStep = step;
    minimumStep = minStep;
    maximumStep = maxStep;
    absoluteTolerance = absTol;
    relativeTolerance = relTol;
    startHalvings = halvings;
    currentStep = lastStep = step;
    if (HistoryDepth(m) > 1) {
        startLevel = 0;
        // The smallest start step stays at or above 1e-8: no step of a double is halved more than 2100 times
        // before it reaches that, so a larger count goes no further.
        startHalvings = std::min(halvings, 2100);
        while (startHalvings > 0 && step / std::ldexp(1.0, startHalvings) < 1e-8)
            --startHalvings;
    }
}

bool Integrator::QueryLayout()
{
    if (!callbacks.queryLayout)
        return false;
    std::int32_t count = 0;
    if (!callbacks.queryLayout(count, atomCount, atomKinds, atomOrientationCounts, atomElasticCounts, additionalCount))
        return false;
    n = count;
    for (DoubleArray* a : {&y, &dy, &y0, &dy0, &errorVector, &projectedError, &savedPrediction, &remainderBase,
                           &remainderValues, &remainderLastValues, &remainderLastRates, &remainderScratch})
        a->assign(n, 0);
    for (auto& s : stages)
        s.assign(n, 0);
    return true;
}

bool Integrator::ProjectState() { return !callbacks.projectState || callbacks.projectState(*this, velocityIterations); }

bool Integrator::CheckLimits() { return !callbacks.checkLimits || callbacks.checkLimits(); }

bool Integrator::AcceptStep(bool result) { return !callbacks.acceptStep || callbacks.acceptStep(result); }

void Integrator::NotifyStep(bool committed)
{
    if (callbacks.notifyStep)
        callbacks.notifyStep(committed);
}

bool Integrator::OutputFrame(bool record)
{
    std::uint8_t stop = 0;
    if (callbacks.outputFrame)
        callbacks.outputFrame(record, stop);
    return stop != 0;
}

// The preparation sequence after the layout is known (at the start and after events).
bool Integrator::PrepareAfterLayout()
{
    return ProjectState() && RefreshSwitchTargets() && CheckLimits() && callbacks.computeDerivatives &&
           callbacks.computeDerivatives(t, y, dy) && EvaluateSwitches();
}

void Integrator::StartImplicitEuler()
{
    atomOffsets.assign(static_cast<std::size_t>(std::max(atomCount, 0)), 0);
    std::int32_t offset = 0;
    for (std::int32_t a = 0; a < atomCount; ++a) {
        atomOffsets[static_cast<std::size_t>(a)] = offset;
        const auto i = static_cast<std::size_t>(a);
        offset += atomOrientationCounts[i] + 2 * atomElasticCounts[i] + 9;
    }
    additionalOffset = offset;
    remainderOffset = offset + additionalCount;
    remainderCount = n - remainderOffset;
}

void Integrator::StartMultistep()
{
    StartImplicitEuler();
    IntegratorHistory::Layout layout;
    layout.kinds = atomKinds;
    layout.orientationCounts = atomOrientationCounts;
    layout.elasticCounts = atomElasticCounts;
    layout.offsets = atomOffsets;
    layout.additionalCount = additionalCount;
    layout.remainderCount = remainderCount;
    layout.additionalOffset = additionalOffset;
    layout.remainderOffset = remainderOffset;
    history.Init(n, startHalvings, t, standardStep, timeTolerance, method, layout);
    const std::int32_t depth = HistoryDepth(method);
    startLevelEndTimes.assign(static_cast<std::size_t>(startHalvings + 1), 0.0);
    for (std::int32_t i = 0; i <= startHalvings; ++i)
        startLevelEndTimes[static_cast<std::size_t>(i)] = depth * standardStep / std::ldexp(1.0, i) + t;
}

bool Integrator::CommitStep()
{
    t0 = t;
    stepInterpolation = false;
    // The multistep methods copy the committed state atom by atom, on the threads that predict those atoms next.
    if (method == Gear || method == Park || method == ParkAuto) {
        // Away from a return to the output grid, with the state that the history stores below, in the same loop.
        if (ReturningToTheGrid())
            history.CopyCommitted(y, dy, y0, dy0);
        else
            history.CopyCommittedAndStored(t, y, dy, y0, dy0);
    } else {
        copyInto(y, y0);
        copyInto(dy, dy0);
    }
    if (method == Gear || method == Park) {
        if (ReturningToTheGrid()) {
            // On the way back to the output grid after a rebuilt model: the history starts again at the grid.
            if (t < gridRestartTime - timeTolerance)
                return true;
            gridRestartTime = std::numeric_limits<double>::quiet_NaN();
            StartMultistep();
        }
        return history.Store(t, y, startLevel, currentStep);
    }
    if (method == ParkAuto) {
        double step = currentStep;
        const bool ok = history.StoreAuto(t, y, startLevel, currentStep, step);
        return ok;
    }
    return true;
}

void Integrator::ResetToCommitted()
{
    // The integrator's time goes back with the model: a run after the failed one starts where the model stands.
    t = t0;
    callbacks.setState(t0, y0, false);
}

bool Integrator::Integrate()
{
    if (method < ConstRK4 || method > ParkAuto) {
        logUtf8Message("E: Метод интегрирования с номером @1 не поддерживается", {std::to_string(method)});
        return false;
    }
    if (!callbacks.setState || !callbacks.computeDerivatives)
        return false;
    currentStep = standardStep;
    stepMode = RegularStep;
    // The switch values of an earlier run do not show how they go on in this one.
    committedTime = std::numeric_limits<double>::quiet_NaN();
    projectedControl = false;
    parkProjectedControl = false;
    parkFailedStep = 0;
    gridRestartTime = std::numeric_limits<double>::quiet_NaN();
    stepTaken = false;
    if (!QueryLayout() || !PrepareAfterLayout())
        return false;
    outputOrigin = t;
    if (method == ImplicitEuler)
        StartImplicitEuler();
    else if (HistoryDepth(method) > 1)
        StartMultistep();

    if (!CommitStep())
        return false;
    NotifyStep(true);
    endTime = t + runDuration;
    if (OutputFrame(outputEnabled && outputEveryN != 0))
        return true;
    double lastOutputTime = t;
    NotifyStep(false);
    std::int32_t counter = 0;

    bool stoppedByEvent = false;
    bool endReached = false;
    while (!stoppedByEvent && !endReached) {
        bool eventFound = false;
        for (;;) {
            if (!AdvanceToNextStop(eventFound, endReached)) {
                ResetToCommitted();
                return false;
            }
            if (stepMode == NoStep)
                break;  // an event at the committed state, or the end
            if (!CheckLimits()) {
                ResetToCommitted();
                return false;
            }
            lastStep = t - t0;
            if (!CommitStep()) {
                ResetToCommitted();
                return false;
            }
            stepTaken = true;
            TrackExtrema();
            NotifyStep(true);
            const bool cutByEvent = eventFound && lastStep <= currentStep - timeTolerance;
            if (!ReadCommittedSwitches(eventFound)) {
                ResetToCommitted();
                return false;
            }
            bool due = false;
            // A step cut short by an event is not counted.
            if (!cutByEvent) {
                ++counter;
                due = counter >= outputEveryN && t > lastOutputTime + minimumOutputInterval - timeTolerance / 2;
            }
            if (OutputFrame(due && !endReached))
                return true;
            if (due && !endReached) {
                counter = 0;
                lastOutputTime = t;
            }
            if (eventFound || endReached)
                break;
            NotifyStep(false);
        }
        if (!eventFound)
            continue;

        if (OutputFrame(outputEnabled && outputBeforeEvent && lastOutputTime != t))
            return true;
        for (bool handle = true; handle;) {
            // A time point (a sampled filter's sample) is not a change of the model: what the objects that
            // fire there leave (the filter's new sample) belongs to the committed state, and the other
            // switches are watched against what they had before it.
            bool timePointsOnly = true;
            for (std::int32_t i = 0; i < switchCount; ++i)
                if (fired[static_cast<std::size_t>(i)] && switchKinds[static_cast<std::size_t>(i)] != 0)
                    timePointsOnly = false;
            const SwitchTracking kept = timePointsOnly ? KeepTracking() : SwitchTracking();
            const std::vector<std::int32_t> signsAtFiring = switchSigns;
            bool modelKept = true;
            bool stop = false;
            if (callbacks.handleEvents && !callbacks.handleEvents(fired, modelKept, stop))
                return false;
            if (!modelKept) {
                if (!QueryLayout())
                    return false;
                if (method == ImplicitEuler)
                    StartImplicitEuler();
                else if (HistoryDepth(method) > 1) {
                    StartMultistep();  // the past points of another layout cannot be used
                    RestartOnTheGrid();
                }
            }
            if (!PrepareAfterLayout() || !CommitStep())
                return false;
            // The switch values before the events do not show how they go on after them, unless the events only
            // met time points and left the model as it was: then they go on as if no event had been (the record of
            // recent values among them, which an extremum of a value sampled at short intervals needs).
            const bool restored = modelKept && timePointsOnly;
            if (!restored)
                committedTime = std::numeric_limits<double>::quiet_NaN();
            TrackExtrema();
            if (restored)
                RestoreUnfiredTracking(kept);
            CountFiredCrossingsInBand(signsAtFiring);
            NotifyStep(true);
            if (OutputFrame(outputEnabled && outputAfterEvent))
                return true;
            stoppedByEvent = stop;
            // The switches that crossed at the time point fire at it, before the state moves on.
            handle = false;
            if (restored && !stop) {
                bool needs = false;
                DetectSwitchEvents(handle, needs);
            }
            if (!handle)
                NotifyStep(false);
        }
    }
    OutputFrame(outputEnabled && outputEveryN != 0 && !(stoppedByEvent && outputAfterEvent));
    return true;
}

bool Integrator::AdvanceToNextStop(bool& eventFound, bool& endReached)
{
    eventFound = false;
    endReached = t0 >= endTime - timeTolerance / 2;
    bool needsLocalisation = false;
    DetectSwitchEvents(eventFound, needsLocalisation);
    if (endReached || eventFound) {
        stepMode = NoStep;
        return true;
    }
    TakeFirstSigns();
    if (switchCount > 0) {
        // A second pass at the same committed state follows an event, which may have changed the values.
        olderTime = std::numeric_limits<double>::quiet_NaN();
        RememberCommitted(t0 != committedTime && !std::isnan(committedTime));
        if (t0 != committedTime) {
            copyInto(committedValues, olderValues);
            olderValid = committedValid;
            olderTime = committedTime;
        }
        copyInto(switchValues, committedValues);
        committedValid = switchValid;
        committedTime = t0;
    }
    double h = currentStep;
    if (stepMode == NoStep || stepMode == ShortenedStep) {
        // Back onto the output grid origin + k·h; a remainder within the time tolerance is merged. The multistep
        // methods step on the grid of their past points instead, which a restart after a change of the model
        // (and the adaptive method's step changes) move off the output grid: they go back onto the history's next
        // point, where it takes the state again. A state committed anywhere else is not stored, and the steps
        // after it would all start from the point before the event, or find no past points at all.
        stepMode = RealignStep;
        const bool onHistory = HistoryDepth(method) > 1 && !ReturningToTheGrid();
        const double r = onHistory ? history.NextTime() - t0 : h - std::fmod(t0 - outputOrigin, h);
        h = r > timeTolerance ? r : h + r;
    } else if (stepMode == RealignStep) {
        stepMode = RegularStep;
    }
    double stopTime = endTime;
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const double e = targets[i];
        if (switchKinds[static_cast<std::size_t>(i)] == 0 && e > t0 + timeTolerance / 2 && e < stopTime)
            stopTime = e;
    }
    // A step that would pass the next stop ends there.
    const auto cutAtStop = [&](double step) {
        if (!(stopTime < t0 + step))
            return step;
        stepMode = ShortenedStep;
        return stopTime - t0;
    };
    h = cutAtStop(h);
    // The adaptive methods take their shortened and realigning steps as they are, without step control: such a
    // step is no longer than one the control has accepted. Not so before the run's first step, whose length is the
    // standard step as set: cut to the end of a run shorter than it (a step longer than the run is accepted), or
    // to a time point, it would be the whole run in one step whatever its error. It is taken under control
    // instead, at most as long as the cut step.
    if (stepMode != RegularStep && !stepTaken && (method == AutoRKF5 || method == ParkAuto) &&
        h >= std::max(minimumStep, 1e-8)) {
        if (method == AutoRKF5) {
            currentStep = h;
        } else if (h < currentStep) {
            history.RestartAt(h, startLevelEndTimes, currentStep);
            startLevel = startHalvings;
        }
        stepMode = RegularStep;
    }
    const std::uint64_t messages = messageMark();
    const bool fixedStep = stepMode != RegularStep;
    bool stepped = Step(fixedStep, h);
    // What the start-up below changes, kept for the step to be taken again at its own size.
    struct KeptStep {
        IntegratorHistory history;
        double t, currentStep;
        std::int32_t startLevel, stepMode;
        std::vector<double> startLevelEndTimes;
        DoubleArray y0, dy0;
        double gridRestartTime;
    };
    std::optional<KeptStep> kept;
    if (!stepped && (method == Gear || method == Park))
        kept = KeptStep{history, t0, currentStep, startLevel, stepMode, startLevelEndTimes, y0, dy0, gridRestartTime};
    if (!stepped && RestartAfterFailedStep()) {
        // The failed step's messages go with it; the steps of the start-up go on from the committed state, or,
        // where that lies off the output grid (an event instant), the steps back to the grid, the first of them
        // onto the grid of their own step.
        dropMessagesSince(messages);
        stepMode = RegularStep;
        double restartStep = currentStep;
        if (ReturningToTheGrid()) {
            const double r = currentStep - std::fmod(t0 - outputOrigin, currentStep);
            restartStep = r > timeTolerance ? r : currentStep + r;
        }
        restartStep = cutAtStop(restartStep);
        stepped = Step(true, restartStep);
        // Where the start-up fails too (a stiff contact met within the step, whose force derivatives the corrector
        // took before it touched; in the smaller steps its damping force may jump at the touch, where a step has no
        // solution), the step is taken again at its own size, the corrector taking the derivatives at every iterate.
        if (!stepped && kept) {
            dropMessagesSince(messages);
            history = kept->history;
            t = t0 = kept->t;
            currentStep = kept->currentStep;
            startLevel = kept->startLevel;
            stepMode = kept->stepMode;
            startLevelEndTimes = kept->startLevelEndTimes;
            gridRestartTime = kept->gridRestartTime;
            copyInto(kept->y0, y0);
            copyInto(kept->dy0, dy0);
            retryingFailedStep = true;
            stepped = Step(fixedStep, h);
            retryingFailedStep = false;
        }
    } else if (!stepped && method == ImplicitEuler && StepInParts(h)) {
        dropMessagesSince(messages);
        stepped = true;
    }
    if (!stepped || !EvaluateSwitches())
        return false;
    endReached = t >= endTime - timeTolerance / 2;
    DetectSwitchEvents(eventFound, needsLocalisation);
    if (!LookForPassedExtrema(eventFound, needsLocalisation))
        return false;
    if (eventFound && needsLocalisation) {
        stepMode = ShortenedStep;
        if (!LocateEvent())
            return false;
        // The event lies before the end of the full step: the end is reached only if it is there.
        endReached = t >= endTime - timeTolerance / 2;
    }
    return true;
}

// Gear and Park with constant step restart their history where a rebuilt model leaves the state. Started there, off
// the output grid, every later step and frame would lie off it, a constant offset from where the other methods put
// them: instead the state goes on by implicit Euler steps of the smallest start step, the first of them back onto
// that step's grid, to the next point of the output grid, where the start-up begins again.
void Integrator::RestartOnTheGrid()
{
    gridRestartTime = std::numeric_limits<double>::quiet_NaN();
    if (method != Gear && method != Park)
        return;
    const double r = std::fmod(t - outputOrigin, standardStep);
    if (!(r > timeTolerance && standardStep - r > timeTolerance))
        return;
    gridRestartTime = t + (standardStep - r);
    currentStep = standardStep / std::ldexp(1.0, startHalvings);
    startLevel = startHalvings;
}

// A corrector that cannot converge in a step of the standard size (the step into a stiff contact whose damping
// force jumps at the first touch: its iterates alternate between the free fall below the surface and a state
// above it) may in the smaller steps of a start-up, whose steps then double back to the standard step.
bool Integrator::RestartAfterFailedStep()
{
    if (method != Gear && method != Park)
        return false;
    const double smallest = standardStep / std::ldexp(1.0, startHalvings);
    if (!(currentStep > smallest * (1 + 1e-9)))
        return false;
    t = t0;
    copyInto(y0, y);
    copyInto(dy0, dy);
    StartMultistep();
    // Started at a state off the output grid (the step that failed was the first after an event), every later
    // step and frame would lie off the grid: the start-up begins again at the grid's next point, as after a
    // rebuilt model.
    RestartOnTheGrid();
    return CommitStep();
}

bool Integrator::StepInParts(double h)
{
    constexpr int kMostParts = 64;
    const double start = t0;
    keptY0 = y0;
    keptDy0 = dy0;
    bool done = false;
    for (int parts = 2; parts <= kMostParts && !done; parts *= 2) {
        const std::uint64_t messages = messageMark();
        done = true;
        for (int i = 0; i < parts && done; ++i) {
            // The last part ends exactly at the end of the whole step.
            const double end = i + 1 == parts ? start + h : start + h * (i + 1) / parts;
            done = Step(true, end - t0);
            if (done && i + 1 < parts) {
                t0 = t;
                copyInto(y, y0);
                copyInto(dy, dy0);
            }
        }
        t0 = start;
        copyInto(keptY0, y0);
        copyInto(keptDy0, dy0);
        if (!done && parts < kMostParts)
            dropMessagesSince(messages);
    }
    return done;
}

bool Integrator::Step(bool fixed, double h)
{
    bool ok = false;
    switch (method) {
    case ConstRK4: ok = StepRK4(h); break;
    case AutoRKF5: ok = fixed ? StepRKF5(h) : StepControlledRKF5(); break;
    case ExplicitEuler: {
        t = t0 + h;
        double* yv = y.data();
        const double* y0v = y0.data();
        const double* dy0v = dy0.data();
        for (std::int32_t i = 0; i < n; ++i)
            yv[i] = y0v[i] + h * dy0v[i];
        ok = Evaluate();
        break;
    }
    case ImplicitEuler: ok = StepImplicitEuler(h); break;
    case Gear: ok = ReturningToTheGrid() ? StepImplicitEuler(h) : StepGear(h); break;
    case Park: ok = ReturningToTheGrid() ? StepImplicitEuler(h) : StepPark3(h); break;
    case ParkAuto: ok = fixed ? StepPark3(h) : StepPark3Auto(); break;
    default: return false;
    }
    return ok && AcceptStep(true);
}

// The error ratio of the last RKF5 step with the estimate projected as projectError does; false when
// the projection fails.
bool Integrator::ProjectedErrorRatio(double& ratio)
{
    std::copy_n(errorVector.data(), n, projectedError.data());
    if (!callbacks.projectError(projectedError))
        return false;
    double largest = 0;
    for (std::int32_t i = 0; i < n; ++i)
        largest = std::fmax(largest, std::fabs(projectedError[i] / stages[0][i]));
    ratio = largest / (t - t0);
    return true;
}

// The estimate of a fourth-order step falls sixteenfold when the step halves. Near a singular position
// of the constraints it may not fall at all: the rounding of the state moves the directions in which
// the constraints hold only weakly by amounts that grow without bound as the position nears, and no
// step reduces that. Those directions are removed by the projection of every reached state, so when
// the ratio of a halved step has not fallen below a quarter of the rejected one and the projected
// estimate is the smaller by four, the steps are judged on the projected estimate until the plain one
// passes again.
bool Integrator::StepControlledRKF5()
{
    double rejected = -1;
    for (;;) {
        if (StepRKF5(currentStep) && AcceptStep(true)) {
            const double plain = errorRatio;
            if (plain < 4) {
                projectedControl = false;
            } else if (callbacks.projectError && (projectedControl || (rejected >= 0 && plain > rejected / 4))) {
                // A projection that fails leaves the plain estimate in charge.
                double projected = 0;
                if (ProjectedErrorRatio(projected) && projected <= plain / 4) {
                    if (!projectedControl)
                        ++projectedControlEntries;
                    projectedControl = true;
                    errorRatio = projected;
                }
            }
            if (errorRatio < 4) {
                if (errorRatio < 0.2)
                    currentStep *= 2;
                else if (errorRatio > 1)
                    currentStep = std::max(currentStep / 2, minimumStep);
                currentStep = std::min(currentStep, maximumStep);
                return true;
            }
            rejected = plain;
        } else {
            rejected = -1;
        }
        if (currentStep < 2 * minimumStep) {
            if (!StepRKF5(minimumStep))
                return false;
            currentStep = minimumStep;
            // The minimum step stands whatever its error. A step across a jump of the derivative (a contact
            // closing) is refused at every length, so the halving ends here, and the minimum step may then end
            // before the jump and meet the accuracy: only a minimum step the control would refuse is reported as
            // taken without it, with its own ratio.
            if (!(errorRatio < 4))
                NoteMinimumStepTaken();
            return true;
        }
        currentStep /= 2;
    }
}

bool Integrator::RefreshSwitchTargets()
{
    copyInto(targets, previousTargets);
    if (callbacks.querySwitchTargets && !callbacks.querySwitchTargets(switchEnabled, targets))
        return false;
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const double target = targets[i];
        const double previous = previousTargets[i];
        if (target != previous || std::isnan(target) || std::isnan(previous)) {
            previousSignSet[static_cast<std::size_t>(i)] = 0;
            // The band widens with the size of the target on both sides of zero.
            switchTolerances[i] = SwitchBand(target);
        }
    }
    return true;
}

void Integrator::SetSwitchToleranceFactor(double factor)
{
    if (switchToleranceFactor == factor)
        return;
    switchToleranceFactor = factor;
    for (std::int32_t i = 0; i < switchCount; ++i)
        switchTolerances[i] = SwitchBand(targets[i]);
}

bool Integrator::EvaluateSwitches()
{
    if (callbacks.evaluateSwitches && !callbacks.evaluateSwitches(switchValid, switchValues))
        return false;
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        switchSigns[k] = 0;
        if (!switchValid[k])
            continue;
        if (switchValues[i] > targets[i] + switchTolerances[i])
            switchSigns[k] = 1;
        else if (switchValues[i] < targets[i] - switchTolerances[i])
            switchSigns[k] = -1;
    }
    return true;
}

void Integrator::DetectSwitchEvents(bool& found, bool& needsLocalisation)
{
    found = needsLocalisation = false;
    std::fill(fired.begin(), fired.end(), 0);
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!switchEnabled[k])
            continue;
        const bool valid = switchValid[k] != 0;
        const std::int32_t sign = switchSigns[k];
        const std::int32_t previous = previousSigns[k];
        const bool known = previousSignSet[k] != 0;
        const double value = switchValues[i];
        const double reference = referenceValues[i];
        const double tolerance = switchTolerances[i];
        const std::int32_t direction = directions[k];
        const bool directionSet = directionKnown[k] != 0;
        bool fires = false;
        bool localised = true;
        switch (switchKinds[k]) {
        case 0:
        case 1:
            fires = valid && (!known ? sign == 0 : previous != 0 && sign != previous);
            localised = switchKinds[k] == 1;
            break;
        case 2:
        case 3:
            fires = valid && (!known ? sign == 1 : sign == 1 && previous != 1);
            localised = switchKinds[k] == 2;
            break;
        case 4: fires = valid && known && previous == -1 && sign == 1; break;
        case 5: fires = valid && known && previous == 1 && sign == -1; break;
        case 6: fires = valid && known && previous != 0 && sign != 0 && sign != previous; break;
        case 7: fires = directionSet && direction == 1 && value <= reference - tolerance; break;
        case 8: fires = directionSet && direction == -1 && value >= reference + tolerance; break;
        case 9: {
            const std::int32_t c = std::fabs(value - reference) < tolerance ? 0 : (value > reference ? 1 : -1);
            fires = directionSet && direction != 0 && c != 0 && c != direction;
            break;
        }
        default: break;
        }
        if (fires) {
            fired[k] = 1;
            found = true;
            needsLocalisation = needsLocalisation || localised;
        }
    }
}

void Integrator::TrackExtrema()
{
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (extremumPlaced[k]) {
            // The state lies at the extremum the switch fired for: the direction is taken again from the
            // value there once the value has left its band, the other way as a rule.
            extremumPlaced[k] = 0;
            if (switchValid[k]) {
                previousReferences[i] = referenceValues[i] = switchValues[i];
                turnedFrom[k] = directions[k];
                directions[k] = 0;
                previousSigns[k] = 0;
            }
            continue;
        }
        if (!switchValid[k])
            continue;
        const double value = switchValues[i];
        const double tolerance = switchTolerances[i];
        if (turnedFrom[k] != 0) {
            if ((value - previousReferences[i]) * turnedFrom[k] > 0) {
                previousReferences[i] = referenceValues[i] = value;
            } else if (std::fabs(previousReferences[i] - value) > tolerance) {
                referenceValues[i] = value;
                directions[k] = -turnedFrom[k];
                turnedFrom[k] = 0;
            }
            continue;
        }
        if (!referenceSet[k]) {
            referenceSet[k] = 1;
            referenceValues[i] = value;
        } else if (!directionKnown[k]) {
            directionKnown[k] = 1;
            previousReferences[i] = referenceValues[i];
            referenceValues[i] = value;
            const double change = value - previousReferences[i];
            directions[k] = std::fabs(change) < tolerance ? 0 : (change > 0 ? 1 : -1);
        } else if (directions[k] != 0) {
            if (std::fabs(referenceValues[i] - value) > tolerance) {
                previousReferences[i] = referenceValues[i];
                referenceValues[i] = value;
                directions[k] = value > previousReferences[i] ? 1 : -1;
            } else if (directions[k] == 1) {
                referenceValues[i] = std::max(referenceValues[i], value);
            } else {
                referenceValues[i] = std::min(referenceValues[i], value);
            }
        } else if (std::fabs(previousReferences[i] - value) > tolerance) {
            referenceValues[i] = value;
            directions[k] = value > previousReferences[i] ? 1 : -1;
        }
        const std::int32_t kind = switchKinds[k];
        if (kind >= 0 && kind <= 3) {
            previousSigns[k] = switchSigns[k];
            previousSignSet[k] = 1;
        } else if (kind >= 4 && kind <= 6) {
            if (switchSigns[k] != 0) {
                previousSigns[k] = switchSigns[k];
                previousSignSet[k] = 1;
            }
        } else if (kind >= 7 && kind <= 9) {
            previousSigns[k] = 0;
        }
    }
}

void Integrator::TakeFirstSigns()
{
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t kind = switchKinds[k];
        if (previousSignSet[k] || !switchEnabled[k] || !switchValid[k] || kind < 0 || kind > 6)
            continue;
        // As TrackExtrema takes the sign of a committed state: the upward and downward kinds only off the band.
        if (kind >= 4 && switchSigns[k] == 0)
            continue;
        previousSigns[k] = switchSigns[k];
        previousSignSet[k] = 1;
    }
}

bool Integrator::ReadCommittedSwitches(bool& found)
{
    if (switchCount == 0)
        return true;
    if (!EvaluateSwitches())
        return false;
    // The switches the step found keep their flags (none are set when it found none).
    const std::vector<std::uint8_t> before = fired;
    bool crossed = false, needs = false;
    DetectSwitchEvents(crossed, needs);
    for (std::size_t k = 0; k < fired.size(); ++k)
        fired[k] = fired[k] || before[k];
    found = found || crossed;
    return true;
}

Integrator::SwitchTracking Integrator::KeepTracking() const
{
    return {referenceValues, previousReferences, referenceSet, directionKnown,
            previousSignSet, directions,         previousSigns};
}

void Integrator::RestoreUnfiredTracking(const SwitchTracking& kept)
{
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t kind = switchKinds[k];
        // A switch not watched yet takes the values after the events as its first, as it would anyway.
        const bool watched = kind >= 7 && kind <= 9 ? kept.referenceSet[k] != 0 : kept.previousSignSet[k] != 0;
        if (fired[k] || !watched || !(targets[i] == previousTargets[i]))
            continue;
        referenceValues[i] = kept.references[i];
        previousReferences[i] = kept.previousReferences[i];
        referenceSet[k] = kept.referenceSet[k];
        directionKnown[k] = kept.directionKnown[k];
        directions[k] = kept.directions[k];
        previousSigns[k] = kept.previousSigns[k];
        previousSignSet[k] = kept.previousSignSet[k];
    }
}

void Integrator::CountFiredCrossingsInBand(const std::vector<std::int32_t>& signsAtFiring)
{
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t kind = switchKinds[k];
        if (!fired[k] || (kind != 0 && kind != 1) || !switchValid[k] || !(targets[i] == previousTargets[i]))
            continue;
        if (signsAtFiring[k] != 0 && switchSigns[k] == signsAtFiring[k])
            previousSigns[k] = 0;
    }
}

namespace {

bool isExtremumKind(std::int32_t kind) { return kind >= 7 && kind <= 9; }

}  // namespace

bool Integrator::BisectCrossing(double upper, double& at)
{
    double lower = t0;
    firedCopy = fired;
    while (upper - lower > eventTimeTolerance) {
        const double mid = (lower + upper) / 2;
        if (!Step(true, mid - t0) || !EvaluateSwitches())
            return false;
        bool found = false;
        bool needs = false;
        DetectSwitchEvents(found, needs);
        // An extremum is decided at the ends of the steps and placed by its own search.
        found = false;
        for (std::int32_t i = 0; i < switchCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (isExtremumKind(switchKinds[k]))
                fired[k] = 0;
            found = found || fired[k] != 0;
        }
        if (!found) {
            lower = mid;
        } else {
            firedCopy = fired;
            upper = mid;
        }
    }
    fired = firedCopy;
    at = upper;
    return true;
}

void Integrator::BeginStepInterpolation(double end)
{
    stepInterpolation = false;
    if ((method != Gear && method != Park && method != ParkAuto) || shownOrder < 2)
        return;
    const std::int32_t order = history.Order();
    const double spacing = history.Step();
    const double newest = history.NewestTime();
    if (order < 2 || order > 3 || !(spacing > 0) || !(end > newest + timeTolerance))
        return;
    // The nodes: the step's end, then the past points newest first.
    interpolationNodes = order + 1;
    interpolationStates.assign(static_cast<std::int64_t>(interpolationNodes) * n, 0);
    interpolationTimes[0] = end;
    std::copy_n(y.data(), n, interpolationStates.data());
    for (std::int32_t j = 1; j < interpolationNodes; ++j) {
        const double time = newest - (j - 1) * spacing;
        if (!history.StoredState(time, interpolationPoint))
            return;
        interpolationTimes[j] = time;
        std::copy_n(interpolationPoint.data(), n, interpolationStates.data() + static_cast<std::int64_t>(j) * n);
    }
    stepInterpolation = true;
}

bool Integrator::InterpolatedTrial(double s)
{
    double weights[4] = {0, 0, 0, 0};
    for (std::int32_t j = 0; j < interpolationNodes; ++j) {
        double w = 1;
        for (std::int32_t m = 0; m < interpolationNodes; ++m)
            if (m != j)
                w *= (s - interpolationTimes[m]) / (interpolationTimes[j] - interpolationTimes[m]);
        weights[j] = w;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        double v = 0;
        for (std::int32_t j = 0; j < interpolationNodes; ++j)
            v += weights[j] * interpolationStates[static_cast<std::int64_t>(j) * n + i];
        y[i] = v;
    }
    // Unit quaternions stay unit quaternions.
    for (std::size_t a = 0; a < atomOffsets.size() && a < atomKinds.size(); ++a) {
        if (atomKinds[a] != 0 || atomOrientationCounts[a] != 4)
            continue;
        double* q = y.data() + atomOffsets[a] + 3;
        const double norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        if (norm > 0)
            for (int c = 0; c < 4; ++c)
                q[c] /= norm;
    }
    t = s;
    dy.fill(0);
    return callbacks.setState(t, y, true) && ProjectState() && callbacks.computeDerivatives(t, y, dy);
}

bool Integrator::TrialValue(std::int32_t k, double sense, double s, double& value)
{
    if (!(s > t0)) {
        value = committedValid[static_cast<std::size_t>(k)] ? sense * committedValues[k] : -HUGE_VAL;
        return true;
    }
    if (!(stepInterpolation ? InterpolatedTrial(s) : Step(true, s - t0)) || !EvaluateSwitches())
        return false;
    value = switchValid[static_cast<std::size_t>(k)] ? sense * switchValues[k] : -HUGE_VAL;
    return true;
}

bool Integrator::LocateExtremum(std::int32_t i, double end, double endValue, bool endValid, double& at, double& best)
{
    const auto k = static_cast<std::size_t>(i);
    // The value is searched for its largest sense · value: a maximum passed while it rose, a minimum
    // passed while it fell.
    const double sense = directions[k] > 0 ? 1.0 : -1.0;
    const double earliest = t0 + std::min(eventTimeTolerance, end - t0) / 2;
    at = end;
    best = endValid ? sense * endValue : -HUGE_VAL;
    if (!(end - t0 > eventTimeTolerance))
        return true;
    // A coarse look at four equal parts of the step: the first part over which the value turns back holds
    // the first extremum (a step may pass two), with the look before it as the bracket's other end.
    constexpr int kParts = 4;
    double times[kParts + 1];
    double values[kParts + 1];
    times[0] = t0;
    values[0] = committedValid[k] ? sense * committedValues[i] : -HUGE_VAL;
    times[kParts] = end;
    values[kParts] = endValid ? sense * endValue : -HUGE_VAL;
    int turn = 0;
    for (int j = 1; j <= kParts && turn == 0; ++j) {
        if (j < kParts) {
            times[j] = t0 + (end - t0) * j / kParts;
            if (!TrialValue(i, sense, times[j], values[j]))
                return false;
        }
        if (values[j] < values[j - 1])
            turn = j;
    }
    // No turn seen: the value may still turn within the last part, or only at the step's end.
    const bool turned = turn != 0;
    if (!turned)
        turn = kParts;
    double a = times[turned ? std::max(turn - 2, 0) : kParts - 1];
    double b = times[turn];
    // Brent's search for the largest value on [a, b] from its inner point x: parabolas through the best
    // three points, golden-section steps where a parabola is not trusted.
    constexpr double kGolden = 0.3819660112501051;
    double x = 0;
    double fx = 0;
    if (turned && turn >= 2) {
        x = times[turn - 1];
        fx = values[turn - 1];
    } else {
        x = a + kGolden * (b - a);
        if (!TrialValue(i, sense, x, fx))
            return false;
    }
    double w = x, v = x, fw = fx, fv = fx;
    double d = 0, e = 0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        const double middle = (a + b) / 2;
        const double tol1 = std::max(eventTimeTolerance / 2, 4 * std::numeric_limits<double>::epsilon() * std::fabs(x));
        const double tol2 = 2 * tol1;
        if (std::fabs(x - middle) <= tol2 - (b - a) / 2)
            break;
        bool golden = true;
        if (std::fabs(e) > tol1) {
            // The parabola through (x, fx), (w, fw), (v, fv) for the largest value.
            const double r = (x - w) * (fv - fx);
            double q = (x - v) * (fw - fx);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            q = std::fabs(q);
            const double previous = e;
            e = d;
            if (std::fabs(p) < std::fabs(q * previous / 2) && p > q * (a - x) && p < q * (b - x)) {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2)
                    d = middle >= x ? tol1 : -tol1;
                golden = false;
            }
        }
        if (golden) {
            e = x >= middle ? a - x : b - x;
            d = kGolden * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : x + (d >= 0 ? tol1 : -tol1);
        double fu = 0;
        if (!TrialValue(i, sense, u, fu))
            return false;
        if (fu >= fx) {
            (u >= x ? a : b) = x;
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            (u < x ? a : b) = u;
            if (fu >= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu >= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    at = std::min(std::max(x, earliest), end);
    best = fx;
    return true;
}

void Integrator::RememberCommitted(bool continued)
{
    constexpr auto kRecent = static_cast<std::size_t>(kRecentStates);
    if (!continued)
        recentCount = 0;
    if (recentCount == kRecentStates) {
        // Full: the state whose neighbours lie closest together for their age goes, so that the record
        // thins out with age (about evenly on a logarithmic scale) and reaches back farther the shorter the
        // steps are. The oldest state and the newest ones stay.
        constexpr std::size_t kNewest = 8;
        std::size_t drop = 1;
        double closest = HUGE_VAL;
        for (std::size_t j = 1; j + kNewest < kRecent; ++j) {
            const double gap = (recentTimes[j + 1] - recentTimes[j - 1]) / (t0 - recentTimes[j - 1]);
            if (gap < closest) {
                closest = gap;
                drop = j;
            }
        }
        const auto remove = [drop](double* v) { std::copy(v + drop + 1, v + kRecent, v + drop); };
        remove(recentTimes.data());
        for (std::size_t k = 0; k < switchValid.size(); ++k)
            remove(recentValues.data() + k * kRecent);
        --recentCount;
    }
    const auto last = static_cast<std::size_t>(recentCount++);
    recentTimes[last] = t0;
    for (std::size_t k = 0; k < switchValid.size(); ++k)
        recentValues[k * kRecent + last] =
            switchValid[k] ? switchValues[static_cast<std::int32_t>(k)] : std::numeric_limits<double>::quiet_NaN();
}

bool Integrator::SteadyExtremum(std::int32_t i, double sense, double end, double endValue) const
{
    // At least four committed values besides the step's end: three points always lie on a parabola.
    constexpr std::int32_t kLeast = 4;
    // The largest distance of a value from the parabola, against the parabola's change over the values' span.
    constexpr double kFit = 1e-3;
    const double h = end - t0;
    if (!(h > 0))
        return false;
    const double* values = recentValues.data() + static_cast<std::size_t>(i) * kRecentStates;
    std::int32_t oldest = recentCount;
    while (oldest > 0 && !std::isnan(values[oldest - 1]))
        --oldest;
    // The widest span first, then narrower ones, where the values farther back have curved another way.
    for (std::int32_t from = oldest; recentCount - from >= kLeast; ++from) {
        // value - endValue in the sense sought against s = (time - end) / h: u = a + b s + c s^2 in least
        // squares, the step's end (s = 0, u = 0) among the points.
        double s1 = 0, s2 = 0, s3 = 0, s4 = 0, u0 = 0, u1 = 0, u2 = 0;
        const double count = recentCount - from + 1;
        for (std::int32_t j = from; j < recentCount; ++j) {
            const double s = (recentTimes[static_cast<std::size_t>(j)] - end) / h;
            const double u = sense * (values[j] - endValue);
            s1 += s;
            s2 += s * s;
            s3 += s * s * s;
            s4 += s * s * s * s;
            u0 += u;
            u1 += u * s;
            u2 += u * s * s;
        }
        const auto det3 = [](double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                             double a32, double a33) {
            return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
        };
        const double det = det3(count, s1, s2, s1, s2, s3, s2, s3, s4);
        if (!(det > 0))
            continue;
        const double a = det3(u0, s1, s2, u1, s2, s3, u2, s3, s4) / det;
        const double b = det3(count, u0, s2, s1, u1, s3, s2, u2, s4) / det;
        const double c = det3(count, s1, u0, s1, s2, u1, s2, s3, u2) / det;
        if (!(c < 0))
            continue;
        const double span = (end - recentTimes[static_cast<std::size_t>(from)]) / h;
        double worst = std::fabs(a);
        for (std::int32_t j = from; j < recentCount; ++j) {
            const double s = (recentTimes[static_cast<std::size_t>(j)] - end) / h;
            worst = std::fmax(worst, std::fabs(sense * (values[j] - endValue) - (a + (b + c * s) * s)));
        }
        if (!(worst <= kFit * -c * span * span))
            continue;
        // The values came into the vertex by the band at least: a smooth extremum leaves it as it came, and a
        // value that only wiggles within the band never came so far.
        const double peak = a - b * b / (4 * c);
        if (peak - sense * (values[from] - endValue) >= switchTolerances[i])
            return true;
    }
    return false;
}

bool Integrator::LookForPassedExtrema(bool& found, bool& needsLocalisation)
{
    if (switchCount == 0)
        return true;
    std::fill(extremumTimes.begin(), extremumTimes.end(), std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(olderTime) || !(t > t0) || !(t0 > olderTime))
        return true;
    const double end = t;
    bool looked = false;
    DoubleArray endValues;
    std::vector<std::uint8_t> endValid, endFired;
    const bool foundAtEnd = found, needsAtEnd = needsLocalisation;
    // What the sensors may read of the step's end, which the trial steps of the look overwrite.
    struct Counts {
        std::int32_t positionIterations, velocityIterations, correctorIterations;
        std::uint32_t shownOrder;
        double errorRatio;
    } counts{};
    double measures[3] = {0, 0, 0};
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::int32_t kind = switchKinds[k];
        const std::int32_t direction = directions[k];
        const bool watched = kind == 7 ? direction == 1 : kind == 8 ? direction == -1 : kind == 9 && direction != 0;
        if (!watched || !switchEnabled[k] || fired[k] || !directionKnown[k] || !switchValid[k] || !committedValid[k] ||
            !olderValid[k])
            continue;
        const double sense = direction > 0 ? 1.0 : -1.0;
        const double value = looked ? endValues[i] : switchValues[i];
        const double first = (committedValues[i] - olderValues[i]) * sense / (t0 - olderTime);
        const double second = (value - committedValues[i]) * sense / (end - t0);
        const double curvature = (second - first) / (end - olderTime);
        if (!(curvature < 0))
            continue;
        // The vertex of the parabola within the step, and the value at the step's end come back from it by a
        // good part of the band (not where the values only scatter within it).
        const double vertex = (olderTime + t0) / 2 - first / (2 * curvature);
        const bool comesBack =
            vertex > t0 && vertex < end && -curvature * (end - vertex) * (end - vertex) >= switchTolerances[i] / 4;
        // A step that comes back by less (short steps come back from an extremum by less than the band, and
        // the step where the value leaves it lies past the extremum) passed one when the recent values lie on
        // one parabola turning within the step.
        // (The vertex of the last three values: the wider fit's lies off the extremum by its quartic term.)
        const bool turnsInStep = vertex > t0 - 4 * eventTimeTolerance && vertex < end;
        bool steady = false;
        if (!comesBack) {
            steady = turnsInStep && SteadyExtremum(i, sense, end, value);
            if (!steady)
                continue;
        }
        if (!looked) {
            looked = true;
            BeginStepInterpolation(end);
            endValues = switchValues;
            endValid = switchValid;
            endFired = fired;
            savedEndY = y;
            savedEndDy = dy;
            counts = {positionIterations, velocityIterations, correctorIterations, shownOrder, errorRatio};
            std::copy_n(correctorMeasures, 3, measures);
        }
        double at = end;
        double best = 0;
        // A trial step that fails (a step the method took only in parts) ends the look: the step stands as it
        // was reached, and its extrema are found by the firing test as ever.
        const std::uint64_t messages = messageMark();
        if (!LocateExtremum(i, end, endValues[i], true, at, best)) {
            dropMessagesSince(messages);
            std::fill(extremumTimes.begin(), extremumTimes.end(), std::numeric_limits<double>::quiet_NaN());
            fired = endFired;
            found = foundAtEnd;
            needsLocalisation = needsAtEnd;
            break;
        }
        // An extremum at the step's end is the next step's to find.
        const bool leftBand = best - sense * endValues[i] >= switchTolerances[i];
        steady = steady || (!leftBand && SteadyExtremum(i, sense, end, endValues[i]));
        // The trial states of a multistep method at a part of its step may lie off its steps (its velocities
        // by more than the band): where they put the extremum at the step's end but the committed values turn
        // within it, the extremum is at their vertex.
        if (steady && !(at < end - 2 * eventTimeTolerance) && vertex < end - 2 * eventTimeTolerance)
            at = std::max(vertex, t0 + eventTimeTolerance / 2);
        if (at < end - 2 * eventTimeTolerance && (leftBand || steady)) {
            extremumTimes[k] = at;
            fired[k] = 1;
            found = needsLocalisation = true;
        }
    }
    if (!looked)
        return true;
    t = end;
    y = savedEndY;
    dy = savedEndDy;
    switchValues = endValues;
    switchValid = endValid;
    // No event placed by the look: the step goes on from its end as it was reached (the event's own steps
    // follow otherwise).
    if (std::any_of(extremumTimes.begin(), extremumTimes.end(), [](double x) { return !std::isnan(x); }))
        return true;
    if (!callbacks.setState(t, y, true) || !callbacks.computeDerivatives(t, y, dy))
        return false;
    positionIterations = counts.positionIterations;
    velocityIterations = counts.velocityIterations;
    correctorIterations = counts.correctorIterations;
    shownOrder = counts.shownOrder;
    errorRatio = counts.errorRatio;
    std::copy_n(measures, 3, correctorMeasures);
    return true;
}

bool Integrator::LocateEvent()
{
    const double end = t;
    BeginStepInterpolation(end);
    // What the step found at its end: the extrema are searched for one by one, each trial overwrites it.
    const DoubleArray endValues = switchValues;
    const std::vector<std::uint8_t> endValid = switchValid;
    const std::vector<std::uint8_t> endFired = fired;
    std::fill(extremumPlaced.begin(), extremumPlaced.end(), 0);
    double first = end;
    bool extrema = false;
    bool others = false;
    for (std::int32_t i = 0; i < switchCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!endFired[k])
            continue;
        if (!isExtremumKind(switchKinds[k])) {
            others = true;
            continue;
        }
        extrema = true;
        fired[k] = 0;
        double best = 0;
        if (std::isnan(extremumTimes[k]) &&
            !LocateExtremum(i, end, endValues[i], endValid[k] != 0, extremumTimes[k], best))
            return false;
        first = std::min(first, extremumTimes[k]);
    }
    double at = end;
    if (!extrema) {
        if (!BisectCrossing(end, at))
            return false;
    } else {
        // The other switches are placed by the bisection when they fire by the first extremum already.
        bool crossed = false;
        if (others) {
            if (!Step(true, first - t0) || !EvaluateSwitches())
                return false;
            bool needs = false;
            DetectSwitchEvents(crossed, needs);
            crossed = false;
            for (std::size_t k = 0; k < fired.size(); ++k) {
                if (isExtremumKind(switchKinds[k]))
                    fired[k] = 0;
                crossed = crossed || fired[k] != 0;
            }
        }
        if (crossed) {
            if (!BisectCrossing(first, at))
                return false;
        } else {
            std::fill(fired.begin(), fired.end(), 0);
            at = first;
        }
        // The extrema within the event time tolerance of the event state fire with it; the later ones are
        // found again by the steps after it.
        for (std::size_t k = 0; k < fired.size(); ++k) {
            if (endFired[k] && isExtremumKind(switchKinds[k]) && extremumTimes[k] <= at + eventTimeTolerance) {
                fired[k] = 1;
                extremumPlaced[k] = 1;
            }
        }
    }
    return Step(true, at - t0) && EvaluateSwitches();
}
