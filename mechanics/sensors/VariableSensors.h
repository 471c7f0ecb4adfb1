// Variable sensors and the small equations that define them: a variable with an initial value whose
// value one other object supplies ("var"), a differential equation dY/dt = F that makes it an integral
// ("diff"), and an update Y := V that makes it follow another sensor ("currentValue"). Root sensors and
// reforms may drive a variable too.
#pragma once

#include "model/core/DependencySets.h"
#include "model/variables/dmsSensor.h"

class dmsSensorVarIntegral;

// "var": a sensor whose value a source object supplies; without one it keeps its last value.
class dmsSensorVar : public dmsSensor {
public:
    static constexpr int kMethodCode = 114;
    dmsSensorVar();

    // Both read the initial value (parameter 0) and its unit.
    bool Update() override { return Verify(); }
    bool Verify() override;
    // (20,36) when nothing defines the variable, then the base's fixation.
    bool Fixation() override;
    void Compute() override;
    DependencySets CollectDependencies() override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;

    // The object that supplies the value (none: the variable keeps the value set last); the variable's
    // level and dependencies follow it, and the levels of its users are recomputed.
    void SetSource(dmsSensor* source);
    dmsSensor* Source() const { return source_; }
    // A reform sets the value from now on.
    void SetReformDriven(int value);
    int ReformDriven() const { return reformDriven_; }
    // The value and its validity count as computed; an integrator source restarts from the value.
    void SetValue(double x, bool valid);
    double InitialValue() const { return initialValue_; }
    // Recomputes the update levels of every object that uses the variable, directly or through others,
    // in model-list order.
    void PropagateUpdateLevel();

private:
    dmsSensor* source_ = nullptr;
    double initialValue_ = 0.0;
    int reformDriven_ = 0;
};

// The variable sensor of a slot, or null.
dmsSensorVar* VariableSensorOf(dmsPassport* object);

// "diff": dY/dt = F with Y the variable (parameter 0) and F the derivative sensor (parameter 1); an
// internal integrator, a child of this object, becomes the variable's source.
class dmsSensorDiff : public dmsSensor {
public:
    static constexpr int kMethodCode = 3831;
    dmsSensorDiff();
    ~dmsSensorDiff() override;

    // The dependency set becomes {F}; then (20,44) when parameter 0 is no variable, (20,35) when the
    // variable has another source, (20,37) when F is not measured in the variable's unit per time.
    bool UpdateDependencies() override;
    // Makes the integrator on first use and makes it the variable's source.
    bool Update() override;
    bool Verify() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    DependencySets CollectDependencies() override;
    int DerivativeCount() const override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;

    dmsSensorVarIntegral* Integrator() const { return integrator_; }

private:
    bool Check();

    dmsSensorVar* variable_ = nullptr;
    dmsSensor* derivative_ = nullptr;
    dmsSensorVarIntegral* integrator_ = nullptr;
};

// "currentValue": Y := V with Y the variable (parameter 0) and V the value sensor (parameter 1).
class dmsCurrentValue : public dmsSensor {
public:
    static constexpr int kMethodCode = 112;
    dmsCurrentValue();
    ~dmsCurrentValue() override;

    // The dependency set becomes {V}; then the check and, when it passes, the variable's source as in
    // Verify.
    bool UpdateDependencies() override;
    bool Update() override { return Verify(); }
    // (20,44) when parameter 0 is no variable, (20,35) when it has another source or is driven by a
    // reform, (20,48) when V is of another dimension; then this object becomes the variable's source.
    bool Verify() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    DependencySets CollectDependencies() override;
    int DerivativeCount() const override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;

private:
    bool Check();

    dmsSensorVar* variable_ = nullptr;
    dmsSensor* valueSensor_ = nullptr;
};

// Adds the classes to the table of sensor classes and their descriptors to the dictionary's build.
void InstallVariableSensorKinds();
