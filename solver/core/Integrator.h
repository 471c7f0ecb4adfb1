// Integrator: advances a prepared mechanism in time. It owns flat arrays of doubles (the state, its
// derivative, the switch functions), runs the chosen one-step method, controls the step, lands on
// output and time-point instants, detects and localises events, and hands every state it reaches to
// the model through the callbacks the run driver installs. It knows nothing of bodies or joints.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "base/DoubleArray.h"
#include "solver/core/IntegratorHistory.h"

class Integrator;

// The model side of a run. queryLayout, setState and computeDerivatives are required; an empty
// callback among the others does nothing and succeeds (acceptStep accepts, outputFrame never stops).
struct IntegratorCallbacks {
    // out n, out atom count, per-atom kinds, orientation counts and elastic counts (resized by the
    // callee), out additional-variable count.
    std::function<bool(std::int32_t& n, std::int32_t& atomCount, std::vector<std::int32_t>& kinds,
                       std::vector<std::int32_t>& orientationCounts, std::vector<std::int32_t>& elasticCounts,
                       std::int32_t& additionalCount)>
        queryLayout;
    // trial true: a trial state of a step; false: a reset to the committed state after a failure.
    std::function<bool(double t, const DoubleArray& y, bool trial)> setState;
    // Writes the model's current state into y (after any projection), then the derivative into dy.
    std::function<bool(double t, DoubleArray& y, DoubleArray& dy)> computeDerivatives;
    std::function<bool(Integrator& integrator, std::int32_t& velocityIterations)> projectState;
    std::function<bool(double h, DoubleArray& dyEstimate, double positionWeight, double velocityWeight,
                       std::int32_t& iterations, double measures[3])>
        correctImplicit;
    // Takes out of a step's error estimate (state layout) the components that the projection of the
    // reached state removes, which are no error of the method; empty: the estimate stays as it is.
    std::function<bool(DoubleArray& error)> projectError;
    // The integral variables (the state after the atoms' and the additional variables): remainderRates writes
    // their current values into y and their rates at the model's current state into dy; setRemainder gives
    // the model the values of y. Both empty: an implicit step leaves them at their prediction.
    std::function<bool(DoubleArray& y, DoubleArray& dy)> remainderRates;
    std::function<void(const DoubleArray& y)> setRemainder;
    std::function<bool(std::vector<std::uint8_t>& enabled, DoubleArray& targets)> querySwitchTargets;
    std::function<bool(std::vector<std::uint8_t>& valid, DoubleArray& values)> evaluateSwitches;
    std::function<bool(const std::vector<std::uint8_t>& fired, bool& modelKept, bool& stop)> handleEvents;
    // Records when record is true; a set stop byte ends the run at once (a successful end).
    std::function<void(bool record, std::uint8_t& stop)> outputFrame;
    std::function<void(bool beforeOutput)> notifyStep;
    std::function<bool(bool result)> acceptStep;
    std::function<bool()> checkLimits;
    // Told when the adaptive method took a step of exactly the minimum step that its error control
    // refuses (the accuracy is not reached; the run driver warns the user), with that step's ratio.
    std::function<void(double t, double errorRatio)> minimumStepTaken;
    // Whether the model's poses can be taken back by a position solve (it has constraints): only then can a
    // Gear or Park corrector fold its loops (see CorrectionOfTheMotion). Empty: taken as true.
    std::function<bool()> posesConstrained;
};

class Integrator {
public:
    // Method indices.
    enum : std::int32_t {
        ConstRK4 = 0,
        AutoRKF5 = 1,
        ExplicitEuler = 2,
        ImplicitEuler = 3,
        Gear = 4,
        Park = 5,
        ParkAuto = 6,
    };
    // Step modes.
    enum : std::int32_t { RegularStep = 0, NoStep = 1, ShortenedStep = 2, RealignStep = 3 };

    Integrator(std::int32_t switchCount, const std::vector<std::int32_t>& switchKinds, double switchToleranceFactor,
               double eventTimeTolerance);

    // Number of past points a method uses.
    static std::int32_t HistoryDepth(std::int32_t method);

    void Configure(std::int32_t method, double standardStep, double minimumStep, double maximumStep,
                   double absoluteTolerance, double relativeTolerance, std::int32_t startHalvings);
    // One whole run: to the end time, to a stop from outputFrame or handleEvents, or to a failure.
    bool Integrate();
    // One step from the committed state (t0, y0, dy0) by the method index.
    bool Step(bool fixed, double h);

    bool QueryLayout();
    bool RefreshSwitchTargets();
    // A new band factor: every switch's band widened anew from its current target, as RefreshSwitchTargets sets it
    // when a target changes; the signs already known stay, so that a value that has not moved does not cross
    // anything. Nothing changes for the factor already held.
    void SetSwitchToleranceFactor(double factor);
    bool EvaluateSwitches();
    void DetectSwitchEvents(bool& found, bool& needsLocalisation);
    void TrackExtrema();
    // Places the event found in the step from the committed state to t: a switch that crossed its band at
    // the first state where it does (bisection on the firing test, to the event time tolerance), an
    // extremum at the extremum itself (see LocateExtremum); the earliest of them is the event state, and the
    // switches that fire there keep their flags.
    bool LocateEvent();
    // Takes the reached state as the committed one and, for the multistep methods, stores it in the
    // history; false when the history cannot advance (a missing past point).
    bool CommitStep();
    // After a failed step or a reached state that fails the limits: the model and the time back at the committed
    // state (its messages kept).
    void ResetToCommitted();
    bool AdvanceToNextStop(bool& eventFound, bool& endReached);

    bool StepRK4(double h);
    bool StepRKF5(double h);
    bool StepImplicitEuler(double h);
    // Gear's second-order backward difference and Park's third-order method with constant step, and
    // Park's method with automatic step; each starts with implicit Euler steps at the smallest step.
    bool StepGear(double h);
    bool StepPark3(double h);
    bool StepPark3Auto();
    double ParkErrorRatio() const;
    // The part of the Park error estimate of entry i of the state that its prediction carries whatever the
    // step's own error.
    double ParkVelocityAllowance(std::int32_t i) const;
    // The ratio a step of Park with automatic step is judged on: the plain one, or the projected one
    // where the plain one is rounding (see there).
    double JudgeParkStep(double h);
    // A step taken whatever its error (at the minimum step): counted and reported, so the run goes on, but
    // not silently.
    void NoteMinimumStepTaken();
    // One iteration on the integral variables of an implicit step, beside the atoms' corrector: at the
    // model's current state their rates f give the method's relation y = base + factor·f, solved by a
    // Newton step on the secant of each rate in its own variable. measure is the largest change against
    // the tolerances (below 1: converged); outside an implicit step it does nothing.
    bool CorrectRemainder(double& measure);
    double ImplicitEulerErrorRatio(double h) const;
    // Whether a Gear step's correction from its prediction (savedPrediction, savedPredictedRates) is one of the
    // motion: false where it jumped the velocities by far more than the poses followed (see there). betaA is
    // the corrector's weight times the step from the newest past point.
    bool CorrectionOfTheMotion(double betaA) const;
    bool FoldingWatched() const;
    // A step of Gear or Park with constant step (β the corrector's weight), its start-up steps included; a
    // step whose correction is not one of the motion fails with the corrector's message.
    bool StepConstantMultistep(double h, double beta);

    IntegratorCallbacks callbacks;

    // Written by projectState, read by sensors.
    std::int32_t positionIterations = 0;
    std::int32_t velocityIterations = 0;
    // 0 after an implicit Euler step.
    std::uint32_t shownOrder = 0;
    // Outputs of correctImplicit: iterations, then the largest relative correction, the largest
    // relative residual, and the residual with the correction taken into account.
    std::int32_t correctorIterations = 0;
    double correctorMeasures[3] = {0, 0, 0};

    std::int32_t n = 0;
    std::int32_t switchCount = 0;
    std::int32_t atomCount = 0;
    std::int32_t additionalCount = 0;
    std::int32_t remainderCount = 0;

    bool outputEnabled = true;
    std::int32_t outputEveryN = 1;
    bool outputBeforeEvent = true;
    bool outputAfterEvent = true;
    double minimumOutputInterval = 0;

    double t = 0;
    DoubleArray y, dy;

    DoubleArray switchValues;
    std::vector<std::uint8_t> switchValid;
    std::vector<std::int32_t> switchSigns;

    double t0 = 0;
    DoubleArray y0, dy0;

    DoubleArray referenceValues, previousReferences;
    std::vector<std::uint8_t> referenceSet, directionKnown;
    std::vector<std::int32_t> directions;
    std::vector<std::int32_t> previousSigns;
    std::vector<std::uint8_t> previousSignSet;

    // The switch values at the committed state the step starts from (read before it) and at the one before
    // that, with their times (NaN: none, as at the start and after an event).
    DoubleArray committedValues, olderValues;
    std::vector<std::uint8_t> committedValid, olderValid;
    double committedTime = std::numeric_limits<double>::quiet_NaN();
    double olderTime = std::numeric_limits<double>::quiet_NaN();
    // Per switch: the time of an extremum the step passed that LookForPassedExtrema found (NaN: none).
    std::vector<double> extremumTimes;
    DoubleArray savedEndY, savedEndDy;
    // The switch values at committed states since the start or the last event that did more than meet time
    // points, oldest first and thinning out with age, with their times (NaN where a value was not valid): the
    // fit that tells an extremum passed within the band from values that only scatter in it. recentValues
    // holds kRecentStates entries per switch.
    static constexpr std::int32_t kRecentStates = 32;
    std::vector<double> recentTimes, recentValues;
    std::int32_t recentCount = 0;
    // Set by LocateEvent for the extrema the event state is placed at: TrackExtrema turns their direction
    // there, so the same extremum does not fire again once the value leaves the band after it.
    std::vector<std::uint8_t> extremumPlaced;
    // Per switch: the direction the value had before the extremum it last fired at, until it has gone the
    // other way by the band (0: none). A value that still goes that way past the event state (the trial
    // steps' extremum lies off the committed motion's by the method's error) moves the reference along and
    // does not make a second extremum of the same one.
    std::vector<std::int32_t> turnedFrom;

    DoubleArray previousTargets;
    std::vector<std::int32_t> switchKinds;
    std::vector<std::uint8_t> switchEnabled;
    DoubleArray targets;
    std::vector<std::uint8_t> fired, firedCopy;

    double switchToleranceFactor = 0;
    DoubleArray switchTolerances;
    // The band of a switch about its target.
    double SwitchBand(double target) const { return (std::fabs(target) + 1) * switchToleranceFactor; }
    double eventTimeTolerance = 0;
    double timeTolerance = 1e-9;

    std::int32_t method = ConstRK4;
    double runDuration = 1.0;
    double outputOrigin = 0;
    double endTime = 1;
    double standardStep = 0.01;
    double currentStep = 0.01;
    std::int32_t stepMode = RegularStep;
    // A step of the multistep methods whose corrector failed at its own size and again in the start-up taken
    // instead is taken once more at its own size, its corrector taking the force derivatives again at every
    // iterate: set while it runs.
    bool retryingFailedStep = false;
    double lastStep = 0.01;
    // Whether the run has committed a step (the adaptive methods' step control has judged one).
    bool stepTaken = false;

    DoubleArray stages[7];

    double minimumStep = 1e-6;
    double maximumStep = 0.1;
    double absoluteTolerance = 1e-6;
    double relativeTolerance = 1e-6;
    DoubleArray errorVector;
    double errorRatio = 0;
    // Steps of exactly the minimum step taken though their error is refused, over the integrator's life; for Park
    // with automatic step also the steps that miss the tolerance where the minimum step leaves no halving.
    std::int64_t minimumStepFallbacks = 0;
    // RKF5 judges its steps on the projected estimate (see StepControlledRKF5), and how often it
    // started to, over the integrator's life.
    bool projectedControl = false;
    std::int64_t projectedControlEntries = 0;
    DoubleArray projectedError;

    std::int32_t startHalvings = 0;
    // Gear and Park with constant step whose model was rebuilt, or whose start-up began again after a failed step,
    // at an instant off the output grid: the start-up begins again at this point of the grid, reached by implicit Euler
    // steps on the grid of the smallest start step; NaN otherwise.
    double gridRestartTime = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> startLevelEndTimes;
    std::int32_t startLevel = 0;
    DoubleArray savedPrediction;
    // The rates of a Gear step's prediction (dy as predicted), beside its state in savedPrediction.
    DoubleArray savedPredictedRates;
    // Park with automatic step: the error ratio with the estimate projected as projectError does (only
    // where the plain one fails or is not in charge), whether the steps are judged on it, the last failing
    // step and its plain ratio, the first step of that run of failures, the longest step while the
    // projected estimate is in charge, and how often it took charge, over the integrator's life.
    double projectedParkRatio = 0;
    // The step of the start-up whose first-order points the Park step predicts from at the smallest start step,
    // 0 for any other step.
    double parkStartUpStep = 0;
    bool parkProjectedControl = false;
    double parkFailedStep = 0, parkFailedRatio = 0, parkChainStep = 0, parkCapStep = 0;
    std::int64_t parkProjectedControlEntries = 0;
    // The relation of the integral variables within an implicit step (see CorrectRemainder).
    DoubleArray remainderBase, remainderValues, remainderLastValues, remainderLastRates, remainderScratch;
    double remainderFactor = 0;
    std::int32_t remainderIteration = 0;
    bool remainderActive = false;
    IntegratorHistory history;
    // The committed state kept while a failed implicit Euler step is taken again in parts.
    DoubleArray keptY0, keptDy0;

    // Per atom: kind, orientation count, elastic count (from queryLayout) and offset in the state.
    std::vector<std::int32_t> atomKinds, atomOrientationCounts, atomElasticCounts, atomOffsets;
    std::int32_t additionalOffset = 0;
    std::int32_t remainderOffset = 0;

private:
    // What TrackExtrema keeps per switch between committed states.
    struct SwitchTracking {
        DoubleArray references, previousReferences;
        std::vector<std::uint8_t> referenceSet, directionKnown, previousSignSet;
        std::vector<std::int32_t> directions, previousSigns;
    };
    bool Evaluate();
    bool PrepareAfterLayout();
    // The bisection of LocateEvent on the firing test of the switches other than extrema, from the committed
    // state to upper (where they fire); at leaves the first time they fire, within the event time tolerance.
    bool BisectCrossing(double upper, double& at);
    // The value of switch k in the trial step from the committed state to s, with the sense of the extremum
    // sought (+1 a maximum, -1 a minimum); an invalid value counts as the farthest from the extremum.
    bool TrialValue(std::int32_t k, double sense, double s, double& value);
    // The values between the ends of a multistep step, for the search of its extrema: the method's interpolant,
    // the polynomial through the step's end (the state in y at end) and the past points it was taken from, in
    // place of trial steps, which at a part of the step predict the velocities by the past points alone and
    // drift across it from the step's own values. Not taken for a start-up step (no past points).
    void BeginStepInterpolation(double end);
    // The interpolated state at s evaluated as a step's state (setState, projectState, computeDerivatives).
    bool InterpolatedTrial(double s);
    bool stepInterpolation = false;
    std::int32_t interpolationNodes = 0;
    double interpolationTimes[4] = {0, 0, 0, 0};
    DoubleArray interpolationStates, interpolationPoint;
    // The time of the extremum that switch k passed in the step from the committed state to end, where its
    // value was endValue: a coarse look at the step brackets its first extremum, a parabolic search with
    // golden-section steps narrows it to the event time tolerance. An extremum at or before the committed
    // state is placed at its start.
    // best is the largest sense · value found (sense as in TrialValue).
    bool LocateExtremum(std::int32_t k, double end, double endValue, bool endValid, double& at, double& best);
    // A step that ends within the band of an extremum watched may still have passed it: where the
    // parabola through the last two committed values and the step's end has its vertex within the step
    // and comes back from it by a good part of the band, or where the recent values show a steady
    // extremum there (SteadyExtremum), the extremum is searched for, and when the step's end lies the band
    // beyond it or the extremum is steady, the switch fires there (found and needs localisation are set).
    // The step's end state is taken back after the search.
    bool LookForPassedExtrema(bool& found, bool& needsLocalisation);
    // Whether the values of switch k at the recent committed states and endValue at the step's end (to end)
    // lie on one parabola turning with the sense of the extremum sought (as in TrialValue), to a thousandth of
    // its change over them, and came into its vertex by the band at least: an extremum that the value leaves
    // as it came, though the step's end has not come back from it by the band yet. Values that scatter or
    // wiggle within the band lie on no such parabola.
    bool SteadyExtremum(std::int32_t k, double sense, double end, double endValue) const;
    // Keeps the switch values of the committed state the next step starts from; continued false starts the
    // record again (at the start, after an event, at a second pass from the same state).
    void RememberCommitted(bool continued);
    // The switches read again at the committed state once the step was notified (sensors that take
    // their sample of the accepted step show it only now); the switches that cross there are added to
    // the fired ones and set found. False when the values cannot be read.
    bool ReadCommittedSwitches(bool& found);
    // The committed state a step starts from did not fire the switches whose sign is not known yet (at the
    // start of a run nothing was committed before it): their sign there becomes the one the step's end is
    // compared with, so that a crossing within the first step fires as within any other.
    void TakeFirstSigns();
    SwitchTracking KeepTracking() const;
    // After events that only met time points and left the model as it was: the switches that did not fire
    // and kept their targets are watched on against what they had before the events.
    void RestoreUnfiredTracking(const SwitchTracking& kept);
    // After events: a crossing switch (kinds 0 and 1) that fired at a state past its band (the bisection stops at
    // the event time tolerance, which at the value's speed may be wider than the band) and whose value is still
    // there after the events, with its target unchanged, counts that state as inside the band. A reform that
    // reverses the value (a bounce) sends it back through the band at once, which is the same crossing and must
    // not fire again; a later crossing, after the value has left the band, fires as ever.
    void CountFiredCrossingsInBand(const std::vector<std::int32_t>& signsAtFiring);
    void StartImplicitEuler();
    void StartMultistep();
    // Gear and Park with constant step after a rebuilt model or a failed step left the state off the output grid:
    // implicit Euler steps of the smallest start step lead on to the grid's next point, where the start-up begins
    // again.
    void RestartOnTheGrid();
    // Whether such steps are under way (gridRestartTime is set).
    bool ReturningToTheGrid() const { return !std::isnan(gridRestartTime); }
    // Gear and Park with constant step after a step that failed at more than the smallest start step: the
    // history starts again at the committed state, whose start-up steps follow; false when it cannot help.
    bool RestartAfterFailedStep();
    // Implicit Euler after a step of h that failed: the same step in 2, 4, ... 64 equal parts from the committed
    // state, until one division succeeds; the committed state stays as it was. False when none does.
    bool StepInParts(double h);
    bool StepMultistep(double h, double beta);
    // Opens the relation y = base + factor·f of the integral variables, base from the prediction in y, dy.
    void PrepareRemainder(double factor);
    bool OutputFrame(bool record);
    void NotifyStep(bool committed);
    bool AcceptStep(bool result);
    bool CheckLimits();
    bool ProjectState();
    bool StepControlledRKF5();
    bool ProjectedErrorRatio(double& ratio);
};
