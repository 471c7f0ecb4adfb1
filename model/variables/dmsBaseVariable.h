// The numeric variable of the model: a unit and a value read through the value interface that the
// evaluator, force elements and commands share with sensors.
#pragma once

#include <cstdint>
#include <string>

#include "base/Unit.h"
#include "model/core/ParameterVariation.h"
#include "model/core/dmsPassport.h"
#include "model/values/dmsImage.h"

// Variables are drawable (sensors draw their points and vectors), so they derive from dmsImage. The
// base keeps no unit or value of its own: a scalar is measured and valued as its definition, and every
// other kind derives from dmsStoredVariable, which keeps them.
class dmsBaseVariable : public dmsImage, public VariableValue {
public:
    using dmsImage::dmsImage;

    // The unit the value is measured in; a new variable is dimensionless.
    virtual Unit VariableUnit() const { return Unit{}; }
    // Sets the unit of a kind that keeps one; a kind measured as something else ignores it.
    virtual void SetVariableUnit(const Unit& /*unit*/) {}
    // Writes the value and answers whether there is one.
    virtual bool Value(double& out)
    {
        out = 0.0;
        return true;
    }
    bool CurrentValue(double& out) override { return Value(out); }
    // True when the six exponents of the variable's unit equal those of expected.
    virtual bool MatchUnit(const Unit& expected) { return VariableUnit().exponents == expected.exponents; }
    bool HasDimension(const Unit& expected) { return MatchUnit(expected); }
    bool CarriedUnit(ModelUnit& out) const override
    {
        out = VariableUnit();
        return true;
    }
    // The value in the current unit system followed by its unit text ("1.5[mm]"); false, text untouched,
    // when there is no value.
    bool ValueText(std::string& text);
};

// A variable with a unit and a value of its own: numbers, expressions, sensors, references and the
// computed scalars.
class dmsStoredVariable : public dmsBaseVariable {
public:
    using dmsBaseVariable::dmsBaseVariable;

    Unit VariableUnit() const override { return unit_; }
    void SetVariableUnit(const Unit& unit) override { unit_ = unit; }
    bool Value(double& out) override
    {
        out = value_;
        return true;
    }

protected:
    Unit unit_;
    double value_ = 0.0;
};

// The variable an object stands for: the object itself, or the target of a reference.
dmsBaseVariable* AsVariable(dmsPassport* object);

// The number of integration steps over which an object's sensor values are averaged: the value of its
// "valueAveraging" parameter, else of "valueAveragingSys"; without a value 0 for the first, 3 for the
// second. False, count untouched, when the value has a unit, cannot be had or is negative.
bool AveragingSteps(dmsPassport* object, int& count);
