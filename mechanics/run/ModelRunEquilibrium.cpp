// The model side of the static equilibrium: its solver model holds the joints, motions and rigid links
// as constraints whatever the run settings say, beside the force elements, so that the equilibrium
// solver sees the mechanism's own freedom.
#include "base/CalcSettings.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/run/ModelRun.h"
#include "mechanics/sensors/SolverStateSensors.h"
#include "model/core/CalcStamps.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/variables/dmsSensor.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/InternalVariable.h"
#include "solver/equations/VDCBase.h"

namespace {

bool IsActiveJoint(const dmsPassport* object)
{
    const auto* joint = dynamic_cast<const dmsJoint*>(object);
    return !joint || joint->IsActive();
}

bool IsOnByHook(const dmsPassport* object) { return !Bodies().IsSwitchedOn || Bodies().IsSwitchedOn(object); }

bool IsFrozenJoint(const dmsPassport* object)
{
    const auto* constraint = dynamic_cast<const dmsJointConstraint*>(object);
    return constraint && constraint->IsFrozen();
}

void MarkLevel(int level)
{
    if (auto* stamps = CurrentCalcStamps())
        stamps->MarkLevelChanged(level);
}

}  // namespace

void ModelRun::CollectEquilibriumEquations(RunDriver& driver, const std::vector<VDCBase*>& extra)
{
    const dmsModelLists& lists = store_.modelLists;
    std::vector<VDCBase*> constraints;
    for (dmsPassport* joint : lists.jointConstraints)
        if (IsActiveJoint(joint) && !IsFrozenJoint(joint))
            Take(driver, joint, true, &constraints);
    // The rigid links that hold the nodes of flexible bodies.
    for (const auto& link : rigidLinks_)
        Take(driver, link.get(), true, &constraints);
    for (dmsPassport* motion : lists.motions)
        if (IsOnByHook(motion))
            Take(driver, motion, true, &constraints);
    for (VDCBase* object : extra) {
        if (object && !(object->BodyCount() >= 2 && object->IsWithinOneRigidAtom()))
            driver.equationObjects.push_back(object);
    }
    for (dmsPassport* force : lists.forces)
        Take(driver, force, true, nullptr);
    for (dmsPassport* load : lists.forceLoads)
        Take(driver, load, false, nullptr);
    for (VDCBase* object : constraints)
        object->UseConstraintForm();
}

bool ModelRun::PrepareEquilibrium(RunDriver& driver, const std::vector<VDCBase*>& extra)
{
    ForgetResolvedLists();
    driver.settings = calcSettings();
    CollectRigidConnections({});
    std::vector<BodyGroup> groups;
    BuildBodyGroups(groups);
    CollectAtoms(driver, groups);
    driver.CollectEquilibriumEquations(extra);
    MarkVaryingMasses(driver);
    BindBlocks(driver);
    NumericalForceJacobianForAll() = driver.settings.flagNumCalcForceJac_ALL;

    driver.kernel = std::make_unique<CKernel>(driver.settings);
    CKernel& kernel = *driver.kernel;
    kernel.SetAtoms(driver.atoms, driver.groundAtom.get());
    kernel.SetParts(driver.parts);
    kernel.SetGravity(dynamic_cast<const GravityField*>(store_.modelLists.gravity));
    kernel.SetEquations(driver.equationObjects);

    // The objects that keep a state across steps, in model-list order: the snapshot keeps those that
    // hold a buffer.
    internalVariables_.clear();
    notifiedVariables_.clear();
    driver.internalVariables.clear();
    for (dmsPassport* object : store_.objectList.ToVector())
        if (auto* variable = dynamic_cast<Mekvora::InternalVariable::InternalVariableObject*>(object)) {
            internalVariables_.push_back(object);
            notifiedVariables_.push_back(variable);
            driver.internalVariables.push_back(variable);
        }

    SolverStateMarks& marks = CurrentStateMarks();
    marks.newPositionState = [] { MarkLevel(2); };
    marks.newVelocityState = [] { MarkLevel(3); };
    marks.accelerationsSolved = [] {
        MarkLevel(4);
        MarkLevel(5);
    };
    const bool ready = kernel.Init();
    driver_ = &driver;
    RefreshSolverState(driver);
    return ready;
}

void ModelRun::RefreshFlaggedSensors()
{
    ::RefreshMarkedSensors(store_.modelLists.sensors);
    RefreshSolverStateSensors();
}

void ModelRun::RefreshSolverStateSensors()
{
    // Outside a dynamic run (the static equilibrium, the conditions, the forces of a state) the solver-state sensors
    // take the solver that has just worked while it is there: the frame recorded after it is released shows its counts
    // and errors, not nothing or what the last run left.
    if (published_ || !driver_ || !store_.runDriver)
        return;
    RefreshSolverState(*driver_);
    const ScopedSolverState shown(&solverState_);
    for (dmsPassport* object : store_.modelLists.sensors)
        if (auto* sensor = dynamic_cast<SolverStateSensor*>(object))
            sensor->Refresh();
}
