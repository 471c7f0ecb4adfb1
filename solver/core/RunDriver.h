// RunDriver: the run machinery of one fixed model, owned by the object store while the model is fixed.
// It holds the run settings and the prepared solver model: the atoms (groups of bodies integrated as
// one), the ground atom, the parts of all bodies in atoms and the equation objects; it owns the
// mechanism solver and the integrator and runs a dynamic calculation through the integrator's
// callbacks. The solver sees only this prepared data and the Part/VDCBase interfaces; everything that
// needs the model objects themselves (building the solver model, the calculation state, result
// frames, the stop request) is asked of the RunModel installed beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/CalcSettings.h"
#include "solver/core/DynamicsRunParameters.h"

class Atom;
class AtomFlex;
class DoubleArray;
class AtomRigid;
class FrequencyModel;
struct ModeShapeRecord;
class CKernel;
class Integrator;
class Part;
class VDCBase;
struct RunDriver;
class EquilibriumSolver;
class ConsistencySolver;
class StateCondition;
class SystemStateLayout;
namespace Mekvora::InternalVariable {
class InternalVariableObject;
}

// The model side of a run. The model layer implements it; the run driver calls it in the order of a
// calculation. The base answers as a model with nothing to prepare.
class RunModel {
public:
    virtual ~RunModel() = default;
    // Builds the solver model into the driver (atoms, parts, equation objects, the mechanism solver);
    // the result of the mechanism solver's initialisation.
    virtual bool Prepare(RunDriver& driver) = 0;
    // Takes the solver model apart again; the lists of the driver are empty afterwards.
    virtual void Release(RunDriver& driver) = 0;
    // The precondition of every evaluation: a calculation runs and the bodies' masses are current.
    virtual bool CanEvaluate() = 0;
    // The switch kinds of the model's switch objects, one per switch, in list order.
    virtual void SwitchKinds(std::vector<std::int32_t>& kinds) { kinds.clear(); }
    // The calculation flag of the project manager, set around the integration.
    virtual void SetCalculating(bool /*on*/) {}
    // The global model time := t, and a new time in the calculation state.
    virtual void SetTime(double /*t*/) {}
    // New positions, then new velocities in the calculation state.
    virtual void StateChanged() {}
    // The attachment frames of every joint, force element and motion of the model.
    virtual void UpdateAttachmentPoints(RunDriver& driver);
    // The sensors updated at every output point, the result frame (when record), the run status and
    // the interface's messages; stop := true ends the run.
    virtual void OutputFrame(bool /*record*/, std::uint8_t& /*stop*/) {}
    // Whether the model's structure changed so that the solver model must be built again.
    virtual bool RebuildRequested() { return false; }
    // The user's stop request, reset as it is read.
    virtual bool StopRequested() { return false; }
    // The run-timing window is told that a run starts and ends.
    virtual void RunStarted(Integrator& /*integrator*/) {}
    virtual void RunEnded() {}

    // Values the integrator integrates beside the atoms (the model's integral variables), laid out one
    // after another from first on; answers their count.
    virtual std::int32_t LayoutExtraState(std::int32_t /*first*/) { return 0; }
    // The state's entries at the values' offsets into the values.
    virtual void SetExtraState(const double* /*state*/) {}
    // The values into the state at their offsets, then their derivatives; false when any of them failed
    // (every one is still asked).
    virtual bool ExtraDerivatives(double* /*state*/, double* /*derivatives*/) { return true; }
    // After the start and after every accepted step: called with true before the step's output and
    // with false after it; objects that keep a state across steps take the accepted state as theirs.
    virtual void StepNotified(bool /*beforeOutput*/) {}

    // ---- events: the switch functions of the model's watched objects ----
    // Per switch, in the order of SwitchKinds: whether it is enabled, and its target.
    virtual bool SwitchTargets(std::vector<std::uint8_t>& /*enabled*/, DoubleArray& /*targets*/) { return true; }
    // Per switch: whether it has a value at the current state, and the value.
    virtual bool SwitchValues(std::vector<std::uint8_t>& /*valid*/, DoubleArray& /*values*/) { return true; }
    // Fires every object with a fired switch, in list order; false fails the run.
    virtual bool FireSwitches(const std::vector<std::uint8_t>& /*fired*/) { return true; }
    // A stop asked for by a reform while the events were handled; reading clears it.
    virtual bool TakeReformStop() { return false; }
    // The solver model was prepared again for a rebuild request; the request is served.
    virtual void RebuildServed() {}
    // The model time after the events were handled, given the integrator's time: a reform may have
    // moved the time on, and the run goes on from there.
    virtual double TimeAfterEvents(double integratorTime) { return integratorTime; }
    // Whether the events of the last FireSwitches performed any reform.
    virtual bool EventsPerformedReforms() { return false; }
    // ---- static equilibrium and force-and-acceleration runs ----
    // Builds the equilibrium's solver model into the driver: the atoms, the equation objects of
    // CollectEquilibriumEquations, the mechanism solver over them and the model's internal-variable
    // objects (into driver.internalVariables); the mechanism solver's initialisation. The base has no
    // model to build and refuses.
    virtual bool PrepareEquilibrium(RunDriver& /*driver*/, const std::vector<VDCBase*>& /*extra*/) { return false; }
    // The active, not frozen constraint joints, the rigid links and the active motions in constraint
    // form, then the extra objects, then the force elements as they are; objects within one rigid
    // atom are left out.
    virtual void CollectEquilibriumEquations(RunDriver& /*driver*/, const std::vector<VDCBase*>& /*extra*/) {}
    // The current vector value of every sensor marked to be evaluated at every step.
    virtual void RefreshFlaggedSensors() {}
    // Outside a dynamic run, the solver-state sensors read the solver that has just worked, before it goes.
    virtual void RefreshSolverStateSensors() {}
    // ---- frequency analyses (normal modes, vibration response) ----
    // Builds the solver model of a frequency analysis: the atoms, the equation objects with the joints
    // and motions in constraint form, and a mechanism solver over them; false when it failed. The base
    // has no model to build.
    virtual bool PrepareFrequency(RunDriver& /*driver*/) { return false; }

    // ---- condition solving ----
    // Builds the condition model into the driver: atoms with the rigid conditions' bodies joined, the
    // constraint joints, ideal motions and the given conditions' equations in constraint form, and
    // the driver's consistency solver; the result of its initialisation.
    virtual bool PrepareConditionModel(RunDriver& /*driver*/, const std::vector<StateCondition*>& /*rigid*/,
                                       const std::vector<StateCondition*>& /*constraints*/)
    {
        return false;
    }
    // Whether an active prescribed motion of the prepared condition model works at that level (those
    // whose bodies lie in one atom are reported and left out), or, at position level, a user joint is
    // among the equation objects.
    virtual bool ModelNeedsLevel(RunDriver& /*driver*/, bool /*positionLevel*/) { return false; }
    // After the solver moved the atoms: the calculation state, the attachment frames and the values
    // of the internal variables follow the new state.
    virtual void EvaluateInternalVariables(RunDriver& /*driver*/) {}
    // Objects that track a state across steps take the solved state as their reference.
    virtual void SynchronizeInternalVariables(RunDriver& /*driver*/) {}
};

struct RunDriver {
    RunDriver();
    ~RunDriver();
    RunDriver(const RunDriver&) = delete;
    RunDriver& operator=(const RunDriver&) = delete;

    // Takes a rigid atom made by the preparation: the ground atom is kept apart, any other is listed
    // with its index set to its position in the list.
    AtomRigid& AdoptRigidAtom(std::unique_ptr<AtomRigid> atom);
    // Frees the solver model and the solvers before the record itself is freed.
    void Clear();

    // One dynamic run with the current run settings; false when the preparation or the integration
    // failed. The solver model is released at the end whatever the result.
    bool RunDynamics();
    // The dynamic run's settings of a (new) kernel: the reactions it sums, where its position corrections stop.
    void ConfigureRunKernel();
    // Builds the solver model through the run model; false (nothing logged here) when it failed.
    bool Prepare();
    // Takes the solver model apart.
    void Release();
    // Creates the integrator for the model's current switch kinds when there is none.
    void CreateIntegrator();
    // The event band and time tolerance of the current calculation settings, given to the integrator kept from an
    // earlier run too.
    void ApplyEventSettings();
    void DeleteIntegrator();
    bool CanEvaluate();
    // 0 when positions and velocities were brought onto the constraints, 1 otherwise (reported).
    int SolveState(std::int32_t& positionCount, std::int32_t& velocityCount);
    // The first solver that exists and its kind (1 the consistency solver of the conditions, 2 the
    // equilibrium solver, each working on a mechanism solver of its own, 3 the mechanism solver; 0 and null
    // when none), for the solver-state sensors.
    std::pair<const void*, int> ActiveSolver() const
    {
        if (consistencySolver)
            return {consistencySolver.get(), 1};
        if (equilibriumSolver)
            return {equilibriumSolver.get(), 2};
        return kernel ? std::pair<const void*, int>{kernel.get(), 3} : std::pair<const void*, int>{nullptr, 0};
    }
    // The run's mechanism solver and integrator, null when there is none.
    CKernel* Kernel() const { return kernel.get(); }
    Integrator* GetIntegrator() const { return integrator_.get(); }

    bool prepared = true;
    // Iteration counts of the last condition solve or equilibrium, read by the solver-state sensors.
    std::int32_t positionIterationCount = 0;
    std::int32_t velocityIterationCount = 0;
    // Copied from the dynamics command before every run.
    DynamicsRunParameters runSettings;
    // The model time the next dynamic run starts from, when the model was put at another time than the one the
    // integrator stands at (a results frame restored); taken and cleared by that run.
    std::optional<double> startTime;
    // A results frame put the model back at its time t: the next dynamic run goes on from t, whatever time the
    // integrator stands at (one made since the model was fixed again stands at 0 s). Only the way back to a frame
    // sets it: a driver made anew for another run of a series starts where its integrator does.
    void ContinueFromFrame(double t) { startTime = t; }
    // The model time the last dynamic run left the model at (its command records it).
    std::optional<double> modelTimeLeft;
    // The calculation settings the solvers are made from (the model copies the current ones in).
    CalcSettings settings;
    // The atoms of the current solver model in run order: flexible atoms (owned by their bodies)
    // first, then the rigid atoms made by the preparation.
    std::vector<Atom*> atoms;
    std::vector<Part*> parts;
    std::unique_ptr<AtomRigid> groundAtom;
    std::vector<VDCBase*> equationObjects;
    // The mechanism solver of the prepared model.
    std::unique_ptr<CKernel> kernel;
    // The model side; without one nothing can be prepared.
    std::unique_ptr<RunModel> model;
    // Set by the last derivative evaluation; output points after a failed one record nothing.
    bool derivativesValid = false;

private:
    void InstallCallbacks();
    // Whether the per-atom loops of the state callbacks run on the team: enough atoms, all rigid (the kernel's
    // flag where the atoms are its own).
    bool AtomsShareOut() const;
    void ReleaseRigidAtoms();

    std::vector<std::unique_ptr<AtomRigid>> rigidAtoms_;
    std::unique_ptr<Integrator> integrator_;
    // The switch kinds the integrator was made for.
    std::vector<std::int32_t> integratorSwitchKinds_;
    // The time the deleted integrator stood at, for the one made next.
    std::optional<double> timeOfDeletedIntegrator_;
    // The message count at the last output point (or the start of the run).
    std::uint64_t messageMark_ = 0;
    // Whether this run warned that a step was taken at the minimum step whatever its error: once per run, however
    // many such steps follow (with both errors 0 every step is one).
    bool minimumStepWarned_ = false;
    // Whether the events were handled since the last output point, and whether the frame recorded after them still
    // shows the state as it is (nothing set, projected, corrected or handled since). An event at the run's last
    // instant is followed by the run's final frame at that very state: recorded again, it would repeat the frame
    // after the event.
    bool eventsHandledSinceOutput_ = false;
    bool afterEventFrameStands_ = false;

    // Events: the integrator's switch callbacks read and fire the model's watched objects.
    void InstallSwitchCallbacks();

public:
    // ---- static equilibrium and force-and-acceleration runs (RunDriverStatics.cpp) ----
    // Forces, accelerations and reactions of the mechanism in its current state; false when the
    // preparation or the state solve failed. The solver model is released at the end.
    bool RunForceAndAcceleration();
    // Moves the mechanism into static equilibrium; on failure the state before the solve is put back
    // and (2,104) is logged. The equilibrium model is released at the end.
    bool SolveEquilibrium();
    // Builds the equilibrium model (with the extra equation objects), the equilibrium solver and the
    // state snapshot; prepared := the solver's initialisation.
    bool PrepareEquilibriumModel(const std::vector<VDCBase*>& extra);
    void CollectEquilibriumEquations(const std::vector<VDCBase*>& extra);
    void ReleaseEquilibriumModel();

    // The equilibrium solver while an equilibrium model is prepared.
    std::unique_ptr<EquilibriumSolver> equilibriumSolver;
    // The state saved before a solution attempt, over the atoms and the internal-variable objects.
    std::unique_ptr<SystemStateLayout> stateLayout;
    std::vector<Mekvora::InternalVariable::InternalVariableObject*> internalVariables;

public:
    // ---- frequency analyses (RunDriverFrequency.cpp) ----
    // The current values of the analysis' sensors, in order; false when one cannot be computed.
    using SensorProbe = std::function<bool(std::vector<double>& values)>;
    bool RunNormalModes(bool damped);
    // Excitation frequencies in Hz; results gains one list of absolute sensor values per frequency.
    bool RunFrequencyAnalysis(bool damped, const std::vector<double>& frequenciesHz, const SensorProbe& sensors,
                              std::vector<std::vector<double>>& results);
    // Puts the atoms into response i (from 1) at phase φ and scale s, positions and velocities (at the
    // response's circular frequency) on top of their current state, then reads the sensors; false when there
    // is no shape i.
    bool ApplyShapeAndMeasure(std::size_t i, double phase, double scale, const SensorProbe& sensors,
                              std::vector<double>& values);
    bool RebuildFrequencyModel();
    void ClearFrequencyResults();
    bool PrepareFrequencyModel();
    void ReleaseFrequencyModel();

    std::unique_ptr<FrequencyModel> frequencyModel;
    // Per kept mode or excitation: ω (rad/s), f (Hz), undamped natural f (Hz), damping ratio.
    std::vector<double> circularFrequencies, frequencies, naturalFrequencies, dampingRatios;
    // One record per kept mode and atom, mode-major.
    std::vector<ModeShapeRecord> realShapes, imaginaryShapes;
    // ---- condition solving (RunDriverConditions.cpp) ----
public:
    // Puts the model into the state the conditions require: reforms before, rigid and constraint
    // conditions at position then velocity level, reforms after; every condition is off afterwards.
    bool SolveConditions(const std::vector<StateCondition*>& conditions);
    bool SolveConditionConstraints(const std::vector<StateCondition*>& rigid,
                                   const std::vector<StateCondition*>& constraints);
    // The position solve in 1, 4, 16, then 64 stages from the start values to the given targets.
    bool SolveConditionPositions(const std::vector<StateCondition*>& constraints, std::int32_t& counter);
    bool PrepareConditionModel(const std::vector<StateCondition*>& rigid,
                               const std::vector<StateCondition*>& constraints);
    void ReleaseConditionModel();
    // Release, then prepare with no conditions.
    bool RebuildConditionModel();
    void EvaluateInternalVariables();
    void SynchronizeInternalVariables();

    // The consistency solver of the condition model; null outside condition solving.
    std::unique_ptr<ConsistencySolver> consistencySolver;
    // The objects of the condition model that keep a state across steps, and the snapshot of the
    // condition model's state (atoms and those objects' buffers) that failed stage runs go back to.
    std::vector<Mekvora::InternalVariable::InternalVariableObject*> internalVariableObjects;
    std::unique_ptr<SystemStateLayout> conditionSnapshot;
    // The flexible atoms the condition model froze (conditions are solved without modal motion); they
    // are set free again when the solver model is released.
    std::vector<AtomFlex*> conditionFrozenAtoms;
    // Sets every atom of conditionFrozenAtoms free again and empties the list.
    void UnfreezeConditionAtoms();
    // The program's condition-change command made when a calculation is prepared, owned here (the
    // driver cannot name its class; the deleter comes with it).
    std::shared_ptr<void> initialConditionCommand;
};
