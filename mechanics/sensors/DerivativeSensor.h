// The exact time derivative of another sensor that offers analytic derivatives. It takes its source's
// first derivative as its value and forwards the equation operations to the source one level higher,
// so that a motion or a condition can hold a velocity or an acceleration of the source.
#pragma once

#include "model/variables/dmsSensor.h"

class dmsDerivative : public dmsSensor {
public:
    static constexpr int kMethodCode = 3814;
    dmsDerivative();

    bool Update() override { return Verify(); }
    bool Verify() override;
    // The parameter is not handed to the dependency graph.
    bool UpdateDependencies() override { return true; }
    void Compute() override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override;

    bool IsEquationSubject() const override { return source_ && source_->IsEquationSubject(); }
    int DerivativeCount() const override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& /*out*/) override { return false; }
    int BodyCount() const override { return source_ ? source_->BodyCount() : 0; }
    dmsPassport* MeasuredBody(int index) const override;
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    bool FillJacobian(double* rows) override;
    bool FillAccelerationTerm(double& out) override;

    dmsSensor* Source() const { return source_; }

private:
    dmsSensor* source_ = nullptr;
};

// Adds the descriptor and the maker of the derivative sensor.
void InstallDerivativeSensorKind();
