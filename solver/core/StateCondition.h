// StateCondition: what the run driver's condition solving asks of a state condition. The model's
// conditions implement it; the solver sees only this face (its kind, its on/off switch, its levels,
// its equation object and its staged target) and never a model class.
#pragma once

#include <string>
#include <vector>

class Part;
class VDCBase;

class StateCondition {
public:
    // Before: performs its reform before the solve; Rigid: holds bodies together; Constraint: adds
    // equations of its own; After: performs its reform after the solve.
    enum Kind { Before, Rigid, Constraint, After };

    virtual ~StateCondition() = default;

    virtual Kind ConditionKind() const = 0;
    virtual bool ConditionActive() const = 0;
    virtual void SetConditionActive(bool on) = 0;
    // The level bytes: whether the condition applies at position level, at velocity level.
    virtual bool AtPositionLevel() const = 0;
    virtual bool AtVelocityLevel() const = 0;
    // The full dotted name, for the solve's messages.
    virtual std::string ConditionName() const = 0;

    // ---- constraint conditions ----
    // The equation object; null for the other kinds.
    virtual VDCBase* ConditionEquations() { return nullptr; }
    // The value the staged solve starts from, the target the equations hold and the value reached.
    virtual double StartValue() const { return 0.0; }
    virtual double TargetValue() const { return 0.0; }
    virtual void SetTargetValue(double /*target*/) {}
    virtual void SetReachedValue(double /*reached*/) {}

    // ---- reform conditions ----
    // Performs the condition's reform; false when it failed.
    virtual bool PerformReform() { return true; }
};
