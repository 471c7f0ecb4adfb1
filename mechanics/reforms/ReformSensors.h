// Reforms that act on sensors while the model runs: switching an alpha-beta filter on and off, giving a
// variable sensor a new value from an expression, and opening and closing the recording interval of the
// sensor arrays that accumulate a process.
#pragma once

#include "mechanics/reforms/ReformSwitches.h"
#include "model/core/Semantic.h"

class dmsAlphaBetaFilter;
class dmsSensorVar;
class dmsSensor;

// "alphaBetaOn" / "alphaBetaOff": the sensor must be an alpha-beta filter ((22,5) otherwise); Perform
// switches it on at the current model time or off.
class dmsAlphaBetaSwitch : public dmsReform {
public:
    dmsAlphaBetaSwitch(int method, bool on);
    bool Verify() override;
    bool Perform() override;

private:
    dmsAlphaBetaFilter* filter_ = nullptr;
    bool on_;
};

// "updateSensor": the variable sensor (slot 0) takes the value of the expression sensor (slot 1); the
// construction objects that use the variable are rebuilt in model order.
class dmsUpdateSensor : public dmsReform, public Mekvora::Semantic<dmsUpdateSensor> {
public:
    dmsUpdateSensor();
    // (22,6) no variable sensor, (22,14) a variable another object defines already, (22,7) units of
    // different dimensions; then the variable counts as set by a reform.
    bool Verify() override;
    bool Perform() override;
    void ReleaseFixation() override;

private:
    // Rebuilds the construction objects that use the variable, directly or through others.
    bool RebuildDependentGeometry();
    // Whether the two sensors of the last check are still those of the parameters (none deleted).
    bool StillBound();

    dmsSensorVar* variable_ = nullptr;
    dmsSensor* expression_ = nullptr;
};

// The arrays that accumulate a process between "startProcess" and "finishProcess". Their classes live
// above this library and register what the two reforms do with them by method code.
struct ProcessArrayActions {
    void (*start)(dmsPassport& array) = nullptr;
    // Null for an array that "finishProcess" does not accept.
    bool (*finish)(dmsPassport& array) = nullptr;
};
void RegisterProcessArray(int methodCode, ProcessArrayActions actions);
// The registered actions of the method, or null.
const ProcessArrayActions* FindProcessArray(int methodCode);

// "startProcess" / "finishProcess": every element must be a registered process array (for finishing:
// one that can finish), else (22,5). Perform acts on each in list order and answers true.
class dmsProcessReform : public dmsListReform {
public:
    dmsProcessReform(int method, bool start);
    bool Perform() override;

protected:
    bool Accept(dmsPassport* element) override;

private:
    bool start_;
};

void InstallSensorReforms();
