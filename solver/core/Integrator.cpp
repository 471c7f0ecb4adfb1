// The run loop of the integrator: preparation, stepping to the next stop, output decisions, switch
// functions and event localisation. The one-step methods live in IntegratorSteps.cpp.
#include "solver/core/Integrator.h"

#include <algorithm>
#include <cmath>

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
        // The smallest start step stays at or above 1e-8.
        for (std::int32_t i = 0; i < halvings && startHalvings > 0 && step / std::ldexp(1.0, startHalvings) < 1e-8; ++i)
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
    // The multistep methods copy the committed state atom by atom, on the threads that predict those atoms next.
    if (method == Gear || method == Park || method == ParkAuto) {
        history.CopyCommitted(y, dy, y0, dy0);
    } else {
        copyInto(y, y0);
        copyInto(dy, dy0);
    }
    if (method == Gear || method == Park)
        return history.Store(t, y, startLevel, currentStep);
    if (method == ParkAuto) {
        double step = currentStep;
        const bool ok = history.StoreAuto(t, y, startLevel, currentStep, step);
        return ok;
    }
    return true;
}

bool Integrator::Integrate()
{
    if (method < ConstRK4 || method > ParkAuto) {
        logUtf8Message("E: Метод интегрирования с номером @1 не поддерживается");
        addMessageIntArg(method);
        return false;
    }
    if (!callbacks.setState || !callbacks.computeDerivatives)
        return false;
    currentStep = standardStep;
    stepMode = RegularStep;
    projectedControl = false;
    parkProjectedControl = false;
    parkFailedStep = 0;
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
                callbacks.setState(t0, y0, false);
                return false;
            }
            if (stepMode == NoStep)
                break;  // an event at the committed state, or the end
            if (!CheckLimits()) {
                callbacks.setState(t0, y0, false);
                return false;
            }
            lastStep = t - t0;
            if (!CommitStep()) {
                callbacks.setState(t0, y0, false);
                return false;
            }
            TrackExtrema();
            NotifyStep(true);
            const bool cutByEvent = eventFound && lastStep <= currentStep - timeTolerance;
            if (!ReadCommittedSwitches(eventFound)) {
                callbacks.setState(t0, y0, false);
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
            bool modelKept = true;
            bool stop = false;
            if (callbacks.handleEvents && !callbacks.handleEvents(fired, modelKept, stop))
                return false;
            if (!modelKept) {
                if (!QueryLayout())
                    return false;
                if (method == ImplicitEuler)
                    StartImplicitEuler();
                else if (HistoryDepth(method) > 1)
                    StartMultistep();  // the past points of another layout cannot be used
            }
            if (!PrepareAfterLayout() || !CommitStep())
                return false;
            TrackExtrema();
            const bool restored = modelKept && timePointsOnly;
            if (restored)
                RestoreUnfiredTracking(kept);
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
    double h = currentStep;
    if (stepMode == NoStep || stepMode == ShortenedStep) {
        // Back onto the output grid origin + k·h; a remainder within the time tolerance is merged. The multistep
        // methods step on the grid of their past points instead, which a restart after a change of the model
        // (and the adaptive method's step changes) move off the output grid: they go back onto the history's next
        // point, where it takes the state again. A state committed anywhere else is not stored, and the steps
        // after it would all start from the point before the event, or find no past points at all.
        stepMode = RealignStep;
        const double r = HistoryDepth(method) > 1 ? history.NextTime() - t0 : h - std::fmod(t0 - outputOrigin, h);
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
    const std::uint64_t messages = messageCount();
    bool stepped = Step(stepMode != RegularStep, h);
    if (!stepped && RestartAfterFailedStep()) {
        // The failed step's messages go with it; the steps of the start-up go on from the committed state.
        truncateMessages(messages);
        stepMode = RegularStep;
        h = cutAtStop(currentStep);
        stepped = Step(true, h);
    } else if (!stepped && method == ImplicitEuler && StepInParts(h)) {
        truncateMessages(messages);
        stepped = true;
    }
    if (!stepped || !EvaluateSwitches())
        return false;
    endReached = t >= endTime - timeTolerance / 2;
    DetectSwitchEvents(eventFound, needsLocalisation);
    if (eventFound && needsLocalisation) {
        stepMode = ShortenedStep;
        if (!LocateEvent())
            return false;
        // The event lies before the end of the full step: the end is reached only if it is there.
        endReached = t >= endTime - timeTolerance / 2;
    }
    return true;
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
        const std::uint64_t messages = messageCount();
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
            truncateMessages(messages);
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
    case Gear: ok = StepGear(h); break;
    case Park: ok = StepPark3(h); break;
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
            switchTolerances[i] = (std::fabs(target) + 1) * switchToleranceFactor;
        }
    }
    return true;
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
        if (!switchValid[k])
            continue;
        const double value = switchValues[i];
        const double tolerance = switchTolerances[i];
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

bool Integrator::LocateEvent()
{
    double lower = t0;
    double upper = t;
    firedCopy = fired;
    while (upper - lower > eventTimeTolerance) {
        const double mid = (lower + upper) / 2;
        if (!Step(true, mid - t0) || !EvaluateSwitches())
            return false;
        bool found = false;
        bool needs = false;
        DetectSwitchEvents(found, needs);
        if (!found) {
            lower = mid;
        } else {
            firedCopy = fired;
            upper = mid;
        }
    }
    fired = firedCopy;
    return Step(true, upper - t0) && EvaluateSwitches();
}
