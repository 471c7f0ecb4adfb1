// The position trace "posTrace": moves chosen state conditions from their current values to new ones
// in N equal steps and solves the model at every step through an internal condition-change command,
// so that the results history holds a quasi-static sequence of positions; another command may run at
// every point.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "model/commands/dmsCommand.h"
#include "model/core/Semantic.h"

class dmsComPosTrace : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 301;

    explicit dmsComPosTrace(int methodCode);
    ~dmsComPosTrace() override;

    // Records the starting position, then moves and solves point by point.
    bool Execute() override;
    bool CanBeNested() const override { return true; }

    // The step of every condition with a value: (final value − current value) / N, or increment / N.
    bool ComputeSteps();
    // Every condition on; those with a value get start := current, target := current + step.
    void AdvanceTargets();

    std::uint64_t pointCount = 0;
    // Run at every point (not owned; may be null).
    dmsCommand* pointCommand = nullptr;
    std::unique_ptr<dmsComCondChangeProgramm> internalCommand;
    std::unordered_map<dmsCondition*, double> steps;
    bool lastPointOnly = false;
};

class dmsComPosTraceUser : public dmsComPosTrace, public Mekvora::Semantic<dmsComPosTraceUser> {
public:
    dmsComPosTraceUser();

    bool Update() override { return Verify(); }
    bool Verify() override;

    // The conditions of the items in list order, and the item of each.
    std::vector<dmsCondition*> conditions;
    std::map<dmsCondition*, dmsCE_Condition*> itemOf;
};
