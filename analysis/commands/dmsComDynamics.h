// The dynamics commands: they integrate the equations of motion over a time interval with one of
// seven methods. A command checks and carries the run settings, hands them to the run driver and to
// the system command "comDynamics", opens the results-history entry, times the run and reports the
// elapsed time; the integration itself is the run driver's.
#pragma once

#include <array>
#include <cstdint>

#include "model/commands/dmsCommand.h"
#include "model/core/Semantic.h"
#include "solver/core/DynamicsRunParameters.h"

class dmsComDynamics : public dmsCommand {
public:
    static constexpr std::int32_t kKindCode = 302;

    explicit dmsComDynamics(int methodCode);
    ~dmsComDynamics() override;

    bool IsTimeIntegration() const override { return true; }
    // Percent of the interval run so far, truncated.
    int Progress() const override;
    bool Execute() override;
    // Runs the command over one standard step, keeping its interval.
    bool ExecuteOneStep();
    // Reads the run fields shown in the time machine (its length, output step and initial step) back into the
    // command; a field the frame does not answer stays as it was.
    void TakeTimeMachineFields();

    DynamicsRunParameters params;
};

// The integration method index of a dynamics command (0-6), negative for any other command.
int DynamicsMethodIndex(const dmsCommand& command);

// The user variants (one per method); each checks its positional parameters by its family.
class dmsComDynamicsVariant : public dmsComDynamics {
public:
    // The parameter checks: A interval and step; B also the splitting degree; C with the minimum and
    // maximum steps and the two errors; D with all of them.
    enum class Family { A, B, C, D };

    // The variant of a method code 5402 to 5408; null for any other code.
    static dmsComDynamicsVariant* Create(int methodCode);

    bool Verify() override;
    bool Update() override { return Verify(); }

    Family family() const { return family_; }

    // The resolved parameter objects (positional, then stepOut, minTimeOut, outBeforeEvent,
    // outAfterEvent), not owned; filled by Verify.
    std::array<dmsPassport*, 11> resolved{};

protected:
    dmsComDynamicsVariant(int methodCode, std::int32_t methodIndex, Family family, int positional);

private:
    Family family_;
    int positional_;
};

// "constRK4": classic Runge-Kutta with constant step.
class dmsComDynamics_CRK4 : public dmsComDynamicsVariant, public Mekvora::Semantic<dmsComDynamics_CRK4> {
public:
    dmsComDynamics_CRK4();
};
// "autoRKF5": Runge-Kutta-Fehlberg with step control.
class dmsComDynamics_ARKF5 : public dmsComDynamicsVariant, public Mekvora::Semantic<dmsComDynamics_ARKF5> {
public:
    dmsComDynamics_ARKF5();
};
// "explicitEULER".
class dmsComDynamics_EULER : public dmsComDynamicsVariant, public Mekvora::Semantic<dmsComDynamics_EULER> {
public:
    dmsComDynamics_EULER();
};
// "implicitEULER".
class dmsComDynamics_IEULER_CONST : public dmsComDynamicsVariant,
                                    public Mekvora::Semantic<dmsComDynamics_IEULER_CONST> {
public:
    dmsComDynamics_IEULER_CONST();
};
// "constGear".
class dmsComDynamics_Gear_CONST : public dmsComDynamicsVariant, public Mekvora::Semantic<dmsComDynamics_Gear_CONST> {
public:
    dmsComDynamics_Gear_CONST();
};
// "constPARK".
class dmsComDynamics_Park3_CONST : public dmsComDynamicsVariant, public Mekvora::Semantic<dmsComDynamics_Park3_CONST> {
public:
    dmsComDynamics_Park3_CONST();
};
// "autoPARK".
class dmsComDynamics_Park3_AUTO : public dmsComDynamicsVariant, public Mekvora::Semantic<dmsComDynamics_Park3_AUTO> {
public:
    dmsComDynamics_Park3_AUTO();
};

// The system dynamics command "comDynamics" of a model.
class dmsComDynamicsSys : public dmsComDynamics {
public:
    dmsComDynamicsSys();
    // Takes the active dynamics settings command's settings, then publishes the run fields.
    bool Fixation() override;
};

// A dynamics command the program builds on request (method code PROGRAMM).
class dmsComDynamicsProgramm : public dmsComDynamics {
public:
    dmsComDynamicsProgramm();
};
