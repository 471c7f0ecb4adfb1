// The reference through which a model object takes a characteristic from a parameter that may be a
// function, a scalar or a sensor: a spring's force over deformation, a friction coefficient. The
// owner states the units it expects; the source checks its provider once, when the owner is
// verified, and then evaluates it without further checks.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Unit.h"

class dmsPassport;
class dmsFunction;
class dmsFuncExpression;
class dmsScalar;
class dmsSensor;
class dmsBaseVariable;

class ValueSource {
public:
    // owner is named in messages; valueUnit is what a scalar or sensor must measure, and the
    // signature (a value unit and one unit per argument the owner supplies) what a function must
    // return and accept.
    ValueSource(dmsPassport* owner, const Unit& valueUnit, const Unit& signatureValueUnit,
                std::vector<Unit> argumentUnits);

    // Takes a function, else a scalar, else a sensor; a number or an expression written in the slot
    // counts as a scalar when it does not change during a run and as a sensor when it does. Any other
    // object (or none) changes nothing.
    void Assign(dmsPassport* object);
    // Checks the provider against the expected units: (26,120) wrong dimension, (26,122) too many
    // function arguments, (26,121) an argument of another dimension. A source without provider
    // fails with no message of its own.
    bool Verify() const;

    bool Value(double& out, double x1 = 0, double x2 = 0, double x3 = 0, double x4 = 0, double x5 = 0) const;
    // First and second derivatives by argument i of a function; 0 and true for a scalar or sensor.
    bool Derivative(double& out, unsigned i, double x1 = 0, double x2 = 0, double x3 = 0, double x4 = 0,
                    double x5 = 0) const;
    bool SecondDerivative(double& out, unsigned i, double x1 = 0, double x2 = 0, double x3 = 0, double x4 = 0,
                          double x5 = 0) const;
    // A function takes as many values from args as it has arguments (at most five).
    bool ValueAt(double& out, const std::vector<double>& args) const;
    // A function evaluated with the first count values (0 to 5).
    bool ValueWithArgs(double& out, int count, const double* args) const;

    // 0 to 3 for a function; 3 for a scalar or sensor.
    int SmoothnessOrder() const;
    // The function's argument count; 0 for a scalar or sensor.
    int ArgumentCount() const;
    dmsPassport* Object() const;
    // The function provider when it is an expression function; null otherwise.
    dmsFuncExpression* AsFunctionExpression() const;
    // 1020 function, 1021 scalar, 1015 sensor; 0 before the first assignment.
    std::int32_t Kind() const { return kind_; }

private:
    // A function, a value read as a scalar (index 1) or a value read as a sensor (index 2).
    std::variant<dmsFunction*, dmsBaseVariable*, dmsBaseVariable*> provider_{static_cast<dmsFunction*>(nullptr)};
    std::int32_t kind_ = 0;
    dmsPassport* owner_ = nullptr;
    Unit valueUnit_;
    Unit signatureValueUnit_;
    std::vector<Unit> argumentUnits_;
};

// True when unitText gives no unit or the variable has its dimension; otherwise logs (5,103)
// naming the variable, the owner, the expected and the actual unit.
bool checkParamDimension(const dmsPassport* owner, dmsBaseVariable* parameter, std::string_view unitText);

// logError(group, code) with two texts and two counts as its arguments, in that order.
void logErrorArgs2Counts(int group, int code, std::string_view text1, std::string_view text2, std::uint64_t count1,
                         std::uint64_t count2);
