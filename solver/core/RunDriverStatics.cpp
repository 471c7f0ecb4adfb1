// The run driver's short calculations: the forces and accelerations of the current state, and the
// static equilibrium with its own solver model (joints, rigid links and motions as constraints).
#include <string>

#include "base/MessageLog.h"
#include "solver/core/CKernel.h"
#include "solver/core/EquilibriumSolver.h"
#include "solver/core/RunDriver.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/InternalVariable.h"
#include "solver/equations/VDCBase.h"

namespace {

// The calculation flag is the frame's while it executes a command; a run started without a frame
// (the batch form, a test) sets it around its own solve and clears it again.
class CalculatingScope {
public:
    explicit CalculatingScope(RunModel& model) : model_(model) { model_.SetCalculating(true); }
    ~CalculatingScope() { model_.SetCalculating(false); }
    CalculatingScope(const CalculatingScope&) = delete;
    CalculatingScope& operator=(const CalculatingScope&) = delete;

private:
    RunModel& model_;
};

// The force elements that keep a state of their own evaluate the rest reached once more, outside the iteration: one
// whose law holds a rest only within a limit (a friction contact within its static friction) refuses one past it.
// The rest is kept only when none refuses it: those that held their part before one refused hold nothing.
bool RestHeld(const CKernel& kernel)
{
    RestCheckScope checking;
    for (VDCBase* o : kernel.ForceObjects())
        if (dynamic_cast<Mekvora::InternalVariable::InternalVariableObject*>(o) && !o->ComputeForces()) {
            std::string name;
            o->ObjectName(name);
            logErrorArg(19, 51, name);
            return false;
        }
    checking.Kept();
    return true;
}

}  // namespace

bool RunDriver::RunForceAndAcceleration()
{
    logError(2, 105);
    if (kernel)
        Release();
    if (!Prepare())
        return false;
    CalculatingScope calculating(*model);
    std::int32_t positionCount = 0, velocityCount = 0;
    const int result = SolveState(positionCount, velocityCount);
    model->RefreshFlaggedSensors();
    Release();
    return result == 0;
}

bool RunDriver::SolveEquilibrium()
{
    logError(2, 107);
    DeleteIntegrator();
    if (equilibriumSolver)
        ReleaseEquilibriumModel();
    else if (kernel)
        Release();  // a model left by a failed preparation would be built on twice
    if (!PrepareEquilibriumModel({})) {
        ReleaseEquilibriumModel();
        return false;
    }
    CalculatingScope calculating(*model);
    stateLayout->Capture();
    if (!equilibriumSolver->Solve(positionIterationCount, velocityIterationCount) || !RestHeld(*kernel)) {
        stateLayout->Restore();
        ReleaseEquilibriumModel();
        logError(2, 104);
        return false;
    }
    // The pose reached is the last one the solver made consistent, accelerations and reactions included:
    // its forces stay readable by the sensors and the frame recorded after the model is released.
    kernel->MarkAccelerationsSolved();
    model->UpdateAttachmentPoints(*this);
    model->RefreshFlaggedSensors();
    ReleaseEquilibriumModel();
    return true;
}

bool RunDriver::PrepareEquilibriumModel(const std::vector<VDCBase*>& extra)
{
    if (!model) {
        logError(2, 97);
        prepared = false;
        return false;
    }
    internalVariables.clear();
    if (!model->PrepareEquilibrium(*this, extra) || !kernel) {
        prepared = false;
        return false;
    }
    equilibriumSolver = std::make_unique<EquilibriumSolver>(*kernel, atoms);
    stateLayout = std::make_unique<SystemStateLayout>(atoms, internalVariables);
    RunModel* side = model.get();
    stateLayout->stateChanged = [side] { side->StateChanged(); };
    // The joints' continuous angles follow the poses the iteration accepts, so that a joint turned further
    // than an evaluation may jump keeps its angle; a second attempt from the start takes them back.
    equilibriumSolver->poseAccepted = [this] {
        EvaluateInternalVariables();
        SynchronizeInternalVariables();
    };
    SystemStateLayout* layout = stateLayout.get();
    equilibriumSolver->startRestored = [layout] { layout->RestoreBuffers(); };
    prepared = true;
    return true;
}

void RunDriver::CollectEquilibriumEquations(const std::vector<VDCBase*>& extra)
{
    if (model)
        model->CollectEquilibriumEquations(*this, extra);
}

void RunDriver::ReleaseEquilibriumModel()
{
    // The solver and the snapshot refer to the mechanism solver and the atoms: they go first.
    equilibriumSolver.reset();
    if (stateLayout)
        stateLayout->Clear();
    stateLayout.reset();
    Release();
    internalVariables.clear();
}
