// Sensors whose value transforms other values: an expression of the model language over other objects
// (or a plain stand-in for one variable), a linear second-order transfer element driven by an input
// sensor, and a function of several arguments applied to a list of sensors.
#pragma once

#include <functional>
#include <vector>

#include "model/core/DependencySets.h"
#include "model/values/ModelValues.h"
#include "model/variables/IntegralVariable.h"
#include "model/variables/dmsSensor.h"

class dmsFunction;

// An expression sensor (method 115): parameter 0 is the expression's argument list, or the one object
// the sensor stands for. The expression part answers this sensor as its owner.
class dmsSensorExpression : public dmsSensor, public vdExpression {
public:
    static constexpr int kMethodCode = 115;
    dmsSensorExpression();
    using dmsSensor::UpdateLevel;

    dmsPassport* Owner() const override { return const_cast<dmsSensorExpression*>(this); }
    bool Update() override { return Verify(); }
    // Binds the source, computes the value and unit once and takes the level of what it reads; false
    // when the units of the expression cannot be deduced or no source is given.
    bool Verify() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    std::string GetValueText() const override;
    std::string GetRefText() const override;
    DependencySets CollectDependencies() override;
    bool IsExpression() const { return isExpression_; }
    // The object a plain stand-in reads (null for an expression, or before the first check).
    dmsPassport* StandIn() const { return isExpression_ ? nullptr : source_; }

private:
    dmsPassport* source_ = nullptr;
    std::string referenceText_;
    bool isExpression_ = false;
    std::function<void()> compute_;
};

// "converter": T2² Y'' + T1 Y' + Y = S2² X'' + S1 X' + X, the output Y of a linear element of order 0,
// 1 or 2 (by which of T2 and T1 are zero) driven by the input sensor X. Y and Y' are integrated with
// the run; the element starts at rest at the input's value.
class dmsConverter : public dmsSensor, public Mekvora::BaseVariable::IntegralVariable {
public:
    static constexpr int kMethodCode = 103;
    dmsConverter();

    bool Update() override { return Verify(); }
    // (20,7)-(20,10) for a coefficient without the dimension of time, (20,11)-(20,14) for a negative
    // one (tested T2, T1, S2, S1), (20,15)/(20,16) when the input has not the derivatives S2 and S1 ask.
    bool Verify() override;
    bool Fixation() override;
    void Compute() override;
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    void RecomputeUpdateLevel() override;
    DependencySets CollectDependencies() override;

    int DerivativeCount() const override { return order_; }
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    bool ComputeDerivative(double* derivatives) override;

    int Order() const { return order_; }

private:
    // The right-hand side X + S1 X' + S2² X'' with as many derivatives as the input has.
    bool RightHandSide(double& out);

    dmsSensor* input_ = nullptr;
    double s2Squared_ = 0.0;
    double s1_ = 0.0;
    double t2Squared_ = 0.0;
    double t1_ = 0.0;
    int order_ = 0;
};

// "processor": a function of n arguments applied to the first n sensors of a list; sensors beyond the
// n-th are ignored.
class dmsProcessor : public dmsSensor {
public:
    static constexpr int kMethodCode = 3802;
    dmsProcessor();

    bool Update() override { return Verify(); }
    // (16,13) for a list of other objects, (20,2) for fewer sensors than arguments, (20,3) for a sensor
    // without the dimension of its argument.
    bool Verify() override;
    void Compute() override;
    void RecomputeUpdateLevel() override;
    DependencySets CollectDependencies() override;

private:
    dmsFunction* function_ = nullptr;
    std::vector<dmsBaseVariable*> sensors_;
    std::vector<double> arguments_;
};

// Adds the classes to the table of sensor classes and their descriptors to the dictionary's build.
void InstallExpressionSensorKinds();
