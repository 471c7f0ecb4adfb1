// The condition-change commands: they bring the model into a state that satisfies a set of state
// conditions (the run driver solves them) and may record the resulting state in the results history.
// "condChange" is the user's form; the program makes its own form when it prepares a calculation (the
// model's initial conditions) and inside every position trace.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "model/core/Semantic.h"

class dmsCondition;
class dmsCE_Condition;
struct RunDriver;

class dmsComCondChange : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 309;

    explicit dmsComCondChange(int methodCode);

    // Solves the conditions (they are off again after a success), records the state as a frame when
    // outputAfter is set and there are conditions, and tells the windows that the model state changed.
    bool Execute() override;

    // The conditions to satisfy in order (a condition named twice stands twice), not owned.
    std::vector<dmsCondition*> conditions;
    // The element that first named each condition, not owned.
    std::map<dmsCondition*, dmsCE_Condition*> elementOf;
    bool outputBefore = true;
    bool outputAfter = true;
};

// "condChange": the conditions of a list of condition elements, with the output flags.
class dmsComCondChangeUser : public dmsComCondChange, public Mekvora::Semantic<dmsComCondChangeUser> {
public:
    dmsComCondChangeUser();

    bool Update() override { return Verify(); }
    bool Verify() override;
    // Prepares the targets, then solves.
    bool Execute() override;
    // Switches every condition on; a condition whose element carries a value gets start := its current
    // value and target := the value (a final value) or the current value + the value (an increment).
    bool PrepareTargets();
};

// The program's form (method code 11): its conditions are given by whoever made it.
class dmsComCondChangeProgramm : public dmsComCondChange {
public:
    dmsComCondChangeProgramm();
};

// Makes the program's condition-change command of the calculation being prepared and gives it to the
// run driver, which owns it: its conditions are the model's conditions that are on.
dmsComCondChangeProgramm* createInitialConditionCommand(RunDriver& driver);
// Solves the model's initial conditions through the run driver's program command (made first when
// there is none); true when the model has none.
bool SolveInitialConditions(RunDriver& driver);
