// Condition solving of the run driver: the condition model (atoms and constraint-form equation objects
// only) is prepared, the position level is solved in stages, then the velocity level, and the model
// is released again; reforms of the conditions run before and after.
#include <algorithm>
#include <string>

#include "base/MessageLog.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/core/ConsistencySolver.h"
#include "solver/core/RunDriver.h"
#include "solver/core/StateCondition.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/VDCBase.h"

namespace {

using Conditions = std::vector<StateCondition*>;

// The active conditions of the list that apply at the level.
Conditions AtLevel(const Conditions& list, bool positionLevel)
{
    // Activity is asked anew on each call, so a reform that ran earlier can still take a condition
    // out. One that applies at both levels appears in both lists. Entries are dereferenced
    // unchecked; SolveConditions has dropped the nulls.
    Conditions out;
    for (StateCondition* c : list)
        if (c->ConditionActive() && (positionLevel ? c->AtPositionLevel() : c->AtVelocityLevel()))
            out.push_back(c);
    return out;
}

// The conditions whose equations do not lie within one rigid atom of the prepared model; the others
// are reported with (2,9) and left out.
Conditions OutsideOneAtom(const Conditions& list)
{
    Conditions out;
    for (StateCondition* c : list) {
        VDCBase* equations = c->ConditionEquations();
        // Meaningful only against the atoms prepared at the moment of the call, so the rigid
        // conditions of the level must already have joined their bodies. A condition without
        // equations, or with fewer than two bodies, passes through to the solver.
        if (equations && equations->BodyCount() >= 2 && equations->IsWithinOneRigidAtom()) {
            logErrorArg(2, 9, c->ConditionName());
            continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

// Sorts the conditions into four groups, keeping list order within each, and runs them around one
// constraint solve. Each failure after the first preparation releases the condition model and
// returns early, so the conditions are then still active.
bool RunDriver::SolveConditions(const std::vector<StateCondition*>& conditions)
{
    Conditions before, rigid, constraints, after;
    for (StateCondition* c : conditions) {
        if (!c)
            continue;
        switch (c->ConditionKind()) {
        case StateCondition::Before: before.push_back(c); break;
        case StateCondition::Rigid: rigid.push_back(c); break;
        case StateCondition::Constraint: constraints.push_back(c); break;
        case StateCondition::After: after.push_back(c); break;
        }
    }
    DeleteIntegrator();
    if (consistencySolver)
        ReleaseConditionModel();
    // Prepared without any condition first, so that the Before reforms and the level checks of
    // SolveConditionConstraints find a solver model.
    if (!PrepareConditionModel({}, {})) {
        ReleaseConditionModel();
        return false;
    }
    for (StateCondition* c : before)
        if (c->ConditionActive() && !c->PerformReform()) {
            ReleaseConditionModel();
            return false;
        }
    // A reform may have changed the model's structure. The request is marked served only once the
    // rebuild succeeded.
    if (model && model->RebuildRequested()) {
        if (!RebuildConditionModel()) {
            ReleaseConditionModel();
            return false;
        }
        model->RebuildServed();
    }
    if (!SolveConditionConstraints(rigid, constraints)) {
        ReleaseConditionModel();
        return false;
    }
    for (StateCondition* c : after)
        if (c->ConditionActive() && !c->PerformReform()) {
            ReleaseConditionModel();
            return false;
        }
    // Reached on success only; it covers the whole list, including conditions that were inactive
    // or applied at neither level.
    for (StateCondition* c : conditions)
        if (c)
            c->SetConditionActive(false);
    if (model)
        model->UpdateAttachmentPoints(*this);
    // The sensors are refreshed after the state values and before the release, because the release
    // destroys the consistency solver they read.
    EvaluateInternalVariables();
    if (model)
        model->RefreshSolverStateSensors();
    ReleaseConditionModel();
    return true;
}

// Expects a prepared condition model on entry and leaves one prepared on success, which the After
// reforms then work on.
bool RunDriver::SolveConditionConstraints(const std::vector<StateCondition*>& rigid,
                                          const std::vector<StateCondition*>& constraints)
{
    const Conditions positionRigid = AtLevel(rigid, true);
    // Joining bodies changes the atoms, so the model is built again before the constraint
    // conditions are tested for lying within one atom.
    if (!positionRigid.empty()) {
        ReleaseConditionModel();
        if (!PrepareConditionModel(positionRigid, {}))
            return false;
    }
    const Conditions positionConstraints = OutsideOneAtom(AtLevel(constraints, true));
    const bool positionNeeded = model && model->ModelNeedsLevel(*this, true);
    // Without constraint conditions the solve still runs when the model itself needs it, for
    // instance for an active prescribed motion.
    if (!positionConstraints.empty() || positionNeeded) {
        ReleaseConditionModel();
        if (!PrepareConditionModel(positionRigid, positionConstraints))
            return false;
        logError(2, 99);
        if (!SolveConditionPositions(positionConstraints, positionIterationCount)) {
            logError(2, 6);
            ReleaseConditionModel();
            return false;
        }
        logError(2, 12);
        // Drops the position conditions from the model, so bodies joined for the position level do
        // not stay joined at the velocity level unless a velocity condition asks for it.
        if (!RebuildConditionModel())
            return false;
    }

    const Conditions velocityRigid = AtLevel(rigid, false);
    if (!velocityRigid.empty()) {
        ReleaseConditionModel();
        if (!PrepareConditionModel(velocityRigid, {}))
            return false;
    }
    const Conditions velocityConstraints = OutsideOneAtom(AtLevel(constraints, false));
    const bool velocityNeeded = model && model->ModelNeedsLevel(*this, false);
    if (velocityConstraints.empty() && !velocityNeeded)
        return true;
    // A velocity condition holds its target: the one a command gave it is the one to reach (the staged
    // position solve is what copies targets into the reached values otherwise).
    for (StateCondition* c : velocityConstraints)
        c->SetReachedValue(c->TargetValue());
    ReleaseConditionModel();
    if (!PrepareConditionModel(velocityRigid, velocityConstraints))
        return false;
    logError(2, 100);
    int iterations = 0;
    const bool solved = consistencySolver->SolveVelocities(iterations);
    // Stored before the result is checked, so the count of a failed solve can be read too.
    velocityIterationCount = iterations;
    if (!solved) {
        logError(2, 7);
        ReleaseConditionModel();
        return false;
    }
    EvaluateInternalVariables();
    logError(2, 13);
    return RebuildConditionModel();
}

bool RunDriver::SolveConditionPositions(const std::vector<StateCondition*>& constraints, std::int32_t& counter)
{
    // The snapshot of the whole condition model: each failed stage run starts again from it.
    if (!conditionSnapshot)
        return false;
    conditionSnapshot->Capture();
    // The stages overwrite the targets, so the given ones are kept here for later attempts and for
    // putting back after the last failure.
    std::vector<double> given, start;
    for (StateCondition* c : constraints)
        given.push_back(c->TargetValue());
    constexpr int kStageCounts[] = {1, 4, 16, 64};
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int n = kStageCounts[attempt];
        start.clear();
        for (StateCondition* c : constraints)
            start.push_back(c->StartValue());
        bool failed = false;
        for (int i = 1; i <= n && !failed; ++i) {
            // Stage i covers i/n of the way: from 2 to 10 with n = 4 the targets are 4, 6, 8 and
            // 10. With n = 1 the only stage goes straight to the given target.
            for (std::size_t k = 0; k < constraints.size(); ++k)
                constraints[k]->SetTargetValue(start[k] + i * (given[k] - start[k]) / n);
            int iterations = 0;
            failed = !consistencySolver->SolvePositions(iterations);
            counter = iterations;
            if (failed)
                break;
            // Only a converged stage gets here, so the reached value never takes the target of a
            // failed one.
            for (StateCondition* c : constraints)
                c->SetReachedValue(c->TargetValue());
            // Values are evaluated at the solved state first, then that state becomes the
            // reference from which the next stage is tracked.
            EvaluateInternalVariables();
            SynchronizeInternalVariables();
            if (i == n)
                return true;
        }
        conditionSnapshot->Restore();
        // The restore brings back the snapshot's state; the values that depend on it have to be
        // computed again before the next attempt reads its start values.
        EvaluateInternalVariables();
        // Reports retries 1 to 3 of 3; after the 64-stage attempt no retry follows, and the caller
        // logs the failure.
        if (attempt < 3) {
            logErrorArgs2(2, 11, std::to_string(attempt + 1), "3");
        }
    }
    // The conditions keep the targets they were given.
    for (std::size_t k = 0; k < constraints.size(); ++k)
        constraints[k]->SetTargetValue(given[k]);
    return false;
}

bool RunDriver::PrepareConditionModel(const std::vector<StateCondition*>& rigid,
                                      const std::vector<StateCondition*>& constraints)
{
    if (!model) {
        logError(2, 97);
        prepared = false;
        return false;
    }
    prepared = model->PrepareConditionModel(*this, rigid, constraints);
    return prepared;
}

void RunDriver::UnfreezeConditionAtoms()
{
    for (AtomFlex* atom : conditionFrozenAtoms)
        atom->frozen = 0;
    conditionFrozenAtoms.clear();
}

void RunDriver::ReleaseConditionModel()
{
    // The snapshot spans the atoms and the internal-variable objects, so it goes first, and
    // Release takes the atoms apart last.
    conditionSnapshot.reset();
    internalVariableObjects.clear();
    consistencySolver.reset();
    Release();
}

bool RunDriver::RebuildConditionModel()
{
    ReleaseConditionModel();
    return PrepareConditionModel({}, {});
}

void RunDriver::EvaluateInternalVariables()
{
    if (model)
        model->EvaluateInternalVariables(*this);
}

void RunDriver::SynchronizeInternalVariables()
{
    if (model)
        model->SynchronizeInternalVariables(*this);
}
