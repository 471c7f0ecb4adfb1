// ModelRun: the model side of the run driver. It turns the fixed model of one object store into a
// solver model — rigid atoms for the groups of rigidly joined bodies, the ground atom, the equation
// objects of the joints, motions, force elements and loads — and serves the run: the calculation
// state, the model time, result frames and the stop request.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "mechanics/sensors/RunSolverState.h"
#include "model/variables/IntegralVariable.h"
#include "model/variables/SolverStateView.h"
#include "solver/core/RunDriver.h"
#include "mechanics/joints/dmsRigidLink.h"

class dmsObjectStore;
class dmsPassport;

// The bodies that the solver moves as one rigid atom.
struct BodyGroup {
    // Appends the body; the group becomes the ground group when the body is the model's ground.
    void AddBody(dmsPassport* body, const dmsPassport* modelGround);

    bool ground = false;
    std::vector<dmsPassport*> bodies;
};

// A pair that joins bodies rigidly for atom building: 0 an active rigid joint, 1 an active frozen
// constraint joint, 2 a rigid state condition handed in by the condition solving.
struct RigidConnection {
    dmsPassport* object = nullptr;
    int kind = 0;
};

class ModelRun : public RunModel {
public:
    explicit ModelRun(dmsObjectStore& store) : store_(store) {}

    bool Prepare(RunDriver& driver) override;
    void Release(RunDriver& driver) override;
    bool CanEvaluate() override;
    void SetCalculating(bool on) override;
    void SetTime(double t) override;
    void StateChanged() override;
    // Every constraint joint, force element and motion of the model, in that order, also those the
    // run does not solve (their frames stay current for sensors and drawing).
    void UpdateAttachmentPoints(RunDriver& driver) override;
    void OutputFrame(bool record, std::uint8_t& stop) override;
    bool RebuildRequested() override;
    bool StopRequested() override;
    // Publishes the run's solver-state view for the solver-state sensors until the run ends.
    void RunStarted(Integrator& integrator) override;
    void RunEnded() override;
    std::int32_t LayoutExtraState(std::int32_t first) override;
    void SetExtraState(const double* state) override;
    bool ExtraDerivatives(double* state, double* derivatives) override;
    // A committed step commits the tracked angles of the geared joints; trial states leave them.
    void StepNotified(bool beforeOutput) override;

    // The building blocks of a preparation, in their order.
    void CollectRigidConnections(const std::vector<dmsPassport*>& extraConditions);
    void BuildBodyGroups(std::vector<BodyGroup>& groups);
    void MergeBodyGroups(std::vector<BodyGroup>& groups);
    void CollectAtoms(RunDriver& driver, const std::vector<BodyGroup>& groups);
    void CollectEquationObjects(RunDriver& driver);
    // The masses that vary and the masses the equation objects carry make their atoms' masses vary.
    static void MarkVaryingMasses(RunDriver& driver);
    // The equation objects' blocks register with their parts and the objects bind to their atoms.
    static void BindBlocks(RunDriver& driver);

    const std::vector<RigidConnection>& RigidConnections() const { return connections_; }
    const IntegralBlock& Integrals() const { return integrals_; }
    const RunSolverState& SolverState() const { return solverState_; }

    // ---- condition solving (ModelRunConditions.cpp) ----
    bool PrepareConditionModel(RunDriver& driver, const std::vector<StateCondition*>& rigid,
                               const std::vector<StateCondition*>& constraints) override;
    bool ModelNeedsLevel(RunDriver& driver, bool positionLevel) override;
    void EvaluateInternalVariables(RunDriver& driver) override;
    void SynchronizeInternalVariables(RunDriver& driver) override;
    // The equation objects of a condition model: the active, not frozen constraint joints, the active
    // ideal motions, then the conditions' own (unless within one rigid atom); all in constraint form.
    void CollectConditionEquations(RunDriver& driver, const std::vector<StateCondition*>& constraints);

private:
    void BuildRigidAtoms(RunDriver& driver, const std::vector<BodyGroup>& groups);
    // Appends the object's equation object unless all its bodies lie in one rigid atom (or, for
    // loads, always); false when the object is not an equation object.
    bool Take(RunDriver& driver, dmsPassport* object, bool skipTest, std::vector<class VDCBase*>* switched);

    // The solver-state view's pointers to the driver's current solvers and its counts.
    void RefreshSolverState(RunDriver& driver);

    dmsObjectStore& store_;
    // The driver this model side last prepared.
    RunDriver* driver_ = nullptr;
    std::vector<RigidConnection> connections_;
    // The welds of the groups that hold node bodies, made at every preparation.
    std::vector<std::unique_ptr<class dmsRigidLink>> rigidLinks_;
    IntegralBlock integrals_;
    std::vector<dmsPassport*> internalVariables_;
    // The same objects as internal variable objects, told of every step.
    std::vector<Mekvora::InternalVariable::InternalVariableObject*> notifiedVariables_;
    RunSolverState solverState_;
    std::unique_ptr<ScopedSolverState> published_;

    // What every evaluation walks, resolved from the model lists once instead of cast per object per evaluation:
    // the classic bodies (whose varying mass is brought up to date), the equation objects of the joint
    // constraints, forces and motions (whose attachment points follow a solved state) and the sensors (those
    // refreshed at every step are refreshed at each output frame). Each is taken again
    // when a list it came from changed its storage or length, and dropped at every preparation and release.
    // The sources sit in place (at most three lists feed one): their check runs at every evaluation.
    template <class T>
    struct ResolvedList {
        std::vector<T*> objects;
        std::array<std::pair<const void*, std::size_t>, 3> sources{};
        bool known = false;
    };
    ResolvedList<class dmsBody> classicBodies_;
    ResolvedList<class VDCBase> attachmentObjects_;
    ResolvedList<class dmsSensor> sensors_;
    const std::vector<dmsBody*>& ClassicBodies();
    const std::vector<VDCBase*>& AttachmentObjects();
    // Those of the attachment objects whose global attachment frames their parts do not keep: a block
    // that its rigid part lists is placed with the part (Part::UpdateGlobalFrame), the blocks of node bodies
    // and of objects outside the solve are not. Taken again with the attachment objects and whenever the
    // parts' lists of blocks are made again.
    const std::vector<VDCBase*>& UnkeptAttachmentObjects();
    std::vector<VDCBase*> unkeptAttachmentObjects_;
    bool unkeptAttachmentObjectsKnown_ = false;
    const std::vector<dmsSensor*>& Sensors();
    // Those of the classic bodies whose mass varies, in their order: a fixed model's bodies keep the answer
    // their fixation gave, so the list is taken with the classic bodies while the store stays fixed.
    const std::vector<dmsBody*>& VariableMassBodies();
    std::vector<dmsBody*> variableMassBodies_;
    bool variableMassBodiesKnown_ = false;
    [[gnu::noinline]] const std::vector<dmsBody*>& ResolveClassicBodies();
    [[gnu::noinline]] const std::vector<VDCBase*>& ResolveAttachmentObjects();
    [[gnu::noinline]] const std::vector<dmsSensor*>& ResolveSensors();
    [[gnu::noinline]] const std::vector<VDCBase*>& ResolveUnkeptAttachmentObjects(const std::vector<VDCBase*>& all);
    void ForgetResolvedLists();

public:
    // ---- events: the watched objects of the model object list (ModelRunEvents.cpp) ----
    // Collects the watched objects in list order, clears their crossed flags and answers their
    // channels' modes; a stop left over from before the run is dropped.
    void SwitchKinds(std::vector<std::int32_t>& kinds) override;
    bool SwitchTargets(std::vector<std::uint8_t>& enabled, DoubleArray& targets) override;
    bool SwitchValues(std::vector<std::uint8_t>& valid, DoubleArray& values) override;
    // Sets the crossed flags of each object from the fired switches and fires the objects with any
    // set, in list order, stopping at the first failure.
    bool FireSwitches(const std::vector<std::uint8_t>& fired) override;
    bool TakeReformStop() override;
    void RebuildServed() override;
    // The global model time when a reform moved it while the events fired, else the integrator's.
    double TimeAfterEvents(double integratorTime) override;
    // Whether they performed a reform that can change the motion (dmsReform::ChangesMotion): a colour, a
    // visibility or an event switched does not count.
    bool EventsPerformedReforms() override;

private:
    std::vector<class Transformer*> watched_;
    // The model time as the events began to fire, to tell a time moved by a reform.
    double timeBeforeEvents_ = 0.0;
    std::uint64_t reformsBeforeEvents_ = 0;

public:
    // ---- static equilibrium and force-and-acceleration runs (ModelRunEquilibrium.cpp) ----
    bool PrepareEquilibrium(RunDriver& driver, const std::vector<VDCBase*>& extra) override;
    void CollectEquilibriumEquations(RunDriver& driver, const std::vector<VDCBase*>& extra) override;
    void RefreshFlaggedSensors() override;
    void RefreshSolverStateSensors() override;

    // ---- frequency analyses (ModelRunFrequency.cpp) ----
    // The preparation of a dynamic run, then the joints and motions in constraint form and a mechanism
    // solver over them (for the reactions of the geometric stiffness).
    bool PrepareFrequency(RunDriver& driver) override;
};

// The model side for a new run driver of the store.
std::unique_ptr<RunModel> MakeModelRun(dmsObjectStore& store);
// Installs MakeModelRun as the run drivers' model maker (before any model is fixed), the on/off hook of
// force elements, and the reports of joints and force elements that a restored frame switched.
void InstallRunPreparation();
