// The system commands that run short calculations through the run driver instead of integrating in
// time: the forces and accelerations of the current state, the static equilibrium, and the starting
// line, which makes the current state the new start of the calculation by fixing the model anew.
#pragma once

#include <cstdint>

#include "model/commands/dmsCommand.h"

// "comForceAndAccelerate".
class dmsComForceAndAcc : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 308;
    dmsComForceAndAcc();
    bool Execute() override;
};

// "comStaticEquilibrium".
class dmsComEquilibrium : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 307;
    dmsComEquilibrium();
    // Times the equilibrium, records one result frame when it succeeded and reports the time also
    // when it failed.
    bool Execute() override;
    // How far the largest generalised force fell from its value at the start of the iteration, in
    // percent; 0 without an equilibrium solver or before the iteration, 100 once it grew past it.
    int Progress() const override;
};

// "comStartingLine".
class dmsComStartingLine : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 303;
    dmsComStartingLine();
    // False, with nothing changed or logged, when the user keeps the results.
    bool Execute() override;
};

// The percent of dmsComEquilibrium::Progress from the largest force at the start (initial) and now.
int EquilibriumProgress(double initial, double current);
