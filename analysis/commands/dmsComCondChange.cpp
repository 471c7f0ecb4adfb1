// The condition-change commands and the program's initial-condition command.
#include "analysis/commands/dmsComCondChange.h"

#include <memory>

#include "base/MessageLog.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/conditions/ConditionElements.h"
#include "mechanics/conditions/dmsCondition.h"
#include "mechanics/motions/dmsMotion.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/core/RunDriver.h"
#include "solver/core/StateCondition.h"

namespace {

// Window message: the state of the model changed.
constexpr int kModelStateChanged = 6034;

// A flag key that is given and does not hold "no:".
bool FlagOn(const dmsPassport& command, int key)
{
    const std::optional<int> flag = ConditionFlag(command, key);
    return flag && *flag != dmsFlag::flagNO;
}

// A prescribed motion that is on and works at position or velocity level: the model's start must then be
// solved for it even when no condition asks for anything.
bool MotionNeedsStartSolve()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    for (dmsPassport* object : store->modelLists.motions)
        if (const auto* motion = dynamic_cast<const dmsMotion*>(object);
            motion && motion->IsEnabled() && (motion->UsesPositionLevel() || motion->UsesVelocityLevel()))
            return true;
    return false;
}

}  // namespace

dmsComCondChange::dmsComCondChange(int methodCode) : dmsCommand(methodCode, kKindCode) {}

bool dmsComCondChange::Execute()
{
    RunServices& services = CurrentRunServices();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->runDriver) {
        logError(2, 97);
        Frame().Broadcast(kModelStateChanged, 0, nullptr);
        return false;
    }
    const bool history = services.HasResultsHistory();
    // A history that refuses the entry (and has told the user why) refuses the change: nothing of it could
    // be recorded.
    if (history && !services.BeginCommandRecord(this)) {
        Frame().Broadcast(kModelStateChanged, 0, nullptr);
        return false;
    }
    std::vector<StateCondition*> list;
    for (dmsCondition* condition : conditions)
        list.push_back(condition);
    bool result = store->runDriver->SolveConditions(list);
    // A failed solve leaves the history's entry open, as the run driver left the model. A frame the history
    // could not write fails the change, as it fails a dynamic run.
    if (result && history) {
        const bool framed = !(outputAfter && !conditions.empty()) || services.RecordFrame();
        result = services.EndCommandRecord() && framed;
    }
    Frame().Broadcast(kModelStateChanged, 0, nullptr);
    return result;
}

// ---- "condChange" ----

dmsComCondChangeUser::dmsComCondChangeUser() : dmsComCondChange(dmsMethod::CONDITION_CHANGE) {}

bool dmsComCondChangeUser::Verify()
{
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, 0, elements);
    elementOf.clear();
    conditions.clear();
    for (dmsPassport* object : elements) {
        auto* element = object ? dynamic_cast<dmsCE_Condition*>(object->GetResolvedTarget()) : nullptr;
        dmsCondition* condition = element ? element->Condition() : nullptr;
        if (!condition)
            continue;
        elementOf.emplace(condition, element);
        conditions.push_back(condition);
    }
    outputBefore = FlagOn(*this, dmsKey::keyOutBeforeCommand);
    outputAfter = FlagOn(*this, dmsKey::keyOutAfterCommand);
    return true;
}

bool dmsComCondChangeUser::PrepareTargets()
{
    for (dmsCondition* condition : conditions) {
        condition->SetActive(true);
        auto found = elementOf.find(condition);
        auto* element = found != elementOf.end() ? dynamic_cast<dmsCE_ConditionConstraint*>(found->second) : nullptr;
        auto* constraint = dynamic_cast<dmsConditionConstraint*>(condition);
        if (!element || !constraint)
            continue;
        double value = 0, current = 0;
        if (!element->ValueOf(value) || !constraint->CurrentConditionValue(current)) {
            logErrorArgs2(37, 85, FullDottedName(this), FullDottedName(condition));
            return false;
        }
        constraint->SetStartValue(current);
        constraint->SetTargetValue(element->IsFinalValue() ? value : current + value);
    }
    return true;
}

bool dmsComCondChangeUser::Execute()
{
    if (!PrepareTargets())
        return false;
    return dmsComCondChange::Execute();
}

// ---- the program's form ----

dmsComCondChangeProgramm::dmsComCondChangeProgramm() : dmsComCondChange(dmsMethod::PROGRAMM) {}

dmsComCondChangeProgramm* createInitialConditionCommand(RunDriver& driver)
{
    auto command = std::make_shared<dmsComCondChangeProgramm>();
    if (dmsObjectStore* store = dmsObjectStore::Current())
        for (dmsPassport* object : store->modelLists.conditions)
            if (auto* condition = dynamic_cast<dmsCondition*>(object); condition && condition->IsActive())
                command->conditions.push_back(condition);
    dmsComCondChangeProgramm* made = command.get();
    driver.initialConditionCommand = std::move(command);
    return made;
}

bool SolveInitialConditions(RunDriver& driver)
{
    auto* command = static_cast<dmsComCondChangeProgramm*>(driver.initialConditionCommand.get());
    if (!command)
        command = createInitialConditionCommand(driver);
    if (command->conditions.empty())
        return !MotionNeedsStartSolve() || driver.SolveConditions({});
    return command->Execute();
}
