// The model side of condition solving: the condition model is built from the same blocks as a run's
// solver model, but holds only the constraint joints, the ideal motions and the conditions' own
// equations, all in constraint form, and is driven by the consistency solver.
#include <memory>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/joints/GearedJoints.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/motions/dmsMotion.h"
#include "mechanics/run/ModelRun.h"
#include "mechanics/sensors/JointSensors.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/ConsistencySolver.h"
#include "solver/core/StateCondition.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/VDCBase.h"

namespace {

// The user joint whose equations always ask for a position solve.
constexpr int kUserJointMethod = 2451;

void MarkPositionsAndVelocities()
{
    if (auto* stamps = CurrentCalcStamps()) {
        stamps->MarkLevelChanged(2);
        stamps->MarkLevelChanged(3);
    }
}

bool JointTaken(const dmsPassport* object)
{
    const auto* joint = dynamic_cast<const dmsJointConstraint*>(object);
    return joint && joint->IsActive() && !joint->IsFrozen();
}

bool Within(VDCBase& equations) { return equations.BodyCount() >= 2 && equations.IsWithinOneRigidAtom(); }

}  // namespace

void ModelRun::CollectConditionEquations(RunDriver& driver, const std::vector<StateCondition*>& constraints)
{
    const dmsModelLists& lists = store_.modelLists;
    for (const auto& link : rigidLinks_)
        Take(driver, link.get(), true, nullptr);
    for (dmsPassport* joint : lists.jointConstraints)
        if (JointTaken(joint))
            Take(driver, joint, true, nullptr);
    for (dmsPassport* object : lists.motions) {
        auto* motion = dynamic_cast<dmsMotion*>(object);
        if (motion && motion->MethodCode() == dmsMethod::IDEAL && motion->IsEnabled())
            Take(driver, motion, true, nullptr);
    }
    for (StateCondition* condition : constraints) {
        VDCBase* equations = condition ? condition->ConditionEquations() : nullptr;
        if (equations && !Within(*equations))
            driver.equationObjects.push_back(equations);
    }
    for (VDCBase* object : driver.equationObjects)
        object->UseConstraintForm();
}

bool ModelRun::PrepareConditionModel(RunDriver& driver, const std::vector<StateCondition*>& rigid,
                                     const std::vector<StateCondition*>& constraints)
{
    ForgetResolvedLists();
    driver.settings = calcSettings();
    std::vector<dmsPassport*> joined;
    for (StateCondition* condition : rigid)
        if (auto* object = dynamic_cast<dmsPassport*>(condition))
            joined.push_back(object);
    CollectRigidConnections(joined);
    std::vector<BodyGroup> groups;
    BuildBodyGroups(groups);
    CollectAtoms(driver, groups);
    // Conditions are solved without modal motion: every flexible atom not frozen yet is frozen until the
    // condition model is released.
    driver.UnfreezeConditionAtoms();
    for (Atom* atom : driver.atoms)
        if (atom->kind == Atom::Flexible)
            if (auto* flexible = static_cast<AtomFlex*>(atom); !flexible->frozen) {
                flexible->frozen = 1;
                driver.conditionFrozenAtoms.push_back(flexible);
            }
    CollectConditionEquations(driver, constraints);
    BindBlocks(driver);

    driver.consistencySolver = std::make_unique<ConsistencySolver>(driver.settings);
    ConsistencySolver& solver = *driver.consistencySolver;
    solver.SetAtoms(driver.atoms, driver.groundAtom.get());
    solver.SetEquations(driver.equationObjects);
    // The sensors the conditions read follow every move of the solver.
    solver.stateChanged = [] { MarkPositionsAndVelocities(); };

    internalVariables_.clear();
    notifiedVariables_.clear();
    driver.internalVariableObjects.clear();
    for (dmsPassport* object : store_.objectList.ToVector())
        if (auto* variable = dynamic_cast<Mekvora::InternalVariable::InternalVariableObject*>(object)) {
            internalVariables_.push_back(object);
            notifiedVariables_.push_back(variable);
            driver.internalVariableObjects.push_back(variable);
        }
    driver.conditionSnapshot = std::make_unique<SystemStateLayout>(driver.atoms, driver.internalVariableObjects);
    driver.conditionSnapshot->stateChanged = [] { MarkPositionsAndVelocities(); };
    driver_ = &driver;
    return solver.Init();
}

bool ModelRun::ModelNeedsLevel(RunDriver& driver, bool positionLevel)
{
    bool needed = false;
    for (dmsPassport* object : store_.modelLists.motions) {
        auto* motion = dynamic_cast<dmsMotion*>(object);
        if (!motion || !motion->IsEnabled())
            continue;
        if (!(positionLevel ? motion->UsesPositionLevel() : motion->UsesVelocityLevel()))
            continue;
        if (Within(*motion)) {
            logErrorArg(2, 9, FullDottedName(motion));
            continue;
        }
        needed = true;
    }
    if (positionLevel)
        for (VDCBase* object : driver.equationObjects)
            if (auto* joint = dynamic_cast<dmsPassport*>(object); joint && joint->MethodCode() == kUserJointMethod)
                needed = true;
    return needed;
}

void ModelRun::EvaluateInternalVariables(RunDriver& driver)
{
    MarkPositionsAndVelocities();
    UpdateAttachmentPoints(driver);
}

void ModelRun::SynchronizeInternalVariables(RunDriver& /*driver*/)
{
    // Tracked joint angles take the solved angle as the one later steps continue from, and so do the shaft
    // angles of the geared joints (from the evaluation at the solved pose).
    for (dmsPassport* object : internalVariables_)
        if (auto* angle = dynamic_cast<dmsAngleAxis*>(object)) {
            angle->Refresh();
            angle->Synchronize();
        } else if (auto* geared = dynamic_cast<dmsGearedJoint*>(object)) {
            geared->StepNotification(false);
        }
}
