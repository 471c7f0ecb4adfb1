// Angles between construction objects: between two vectors ("angleVV") and between a vector and a
// plane ("angleVP"). Without an axis the angle is unsigned; with the axisDirection key it is signed about
// that axis, and when both objects sit on bodies the sensor offers its two time derivatives and can be
// written as one equation on its bodies.
#pragma once

#include <functional>
#include <optional>

#include "base/Vector3.h"
#include "model/variables/dmsSensor.h"

class dmsBody;
class dmsVector;
class dmsPlane;
struct DependencySets;

class AngleSensor : public dmsSensor {
public:
    bool Update() override { return Verify(); }
    bool Verify() override;
    bool Fixation() override;
    void ReleaseFixation() override
    {
        fixed_ = false;
        dmsSensor::ReleaseFixation();
    }
    void Compute() override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override;

    bool IsSigned() const { return signed_; }
    bool IsEquationSubject() const override { return DerivativeCount() > 0; }
    int DerivativeCount() const override { return signed_ && ReferenceBody() && MeasuredBodyNow() ? 2 : 0; }
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    int BodyCount() const override { return 2; }
    // 0: the body of the reference direction, any other index: the body of the measured direction.
    dmsPassport* MeasuredBody(int index) const override;
    // Twelve doubles: the rates of the reference body (v, w), then of the measured body.
    bool FillJacobian(double* rows) override;
    bool FillAccelerationTerm(double& out) override;

protected:
    AngleSensor(int methodCode);

    // Reads the parameters into the members below; false when one is missing.
    virtual bool ReadParameters() = 0;
    // The reference direction r and the measured direction m, brought up to date first; after Fixation
    // a direction on a body turns with that body.
    bool Directions(Vector3& r, Vector3& m);
    // The angle from the current directions (rules of the class); none when it has no value.
    virtual std::optional<double> Angle(const Vector3& r, const Vector3& m) const = 0;
    // The direction whose rotation the derivatives measure (r × m for two vectors, m × N for a plane).
    virtual Vector3 Normal(const Vector3& r, const Vector3& m) const = 0;

    bool AxisDirection(Vector3& a) const;
    // The signed sensors refuse an axis lying in the plane of the two directions.
    bool ConfigurationHolds(const Vector3& r, const Vector3& m, const Vector3& a) const;
    std::optional<double> Evaluate();
    // The relative rotation rate and acceleration of the measured body, in the reference body's axes.
    void RelativeRates(Vector3& omega, Vector3& omegaDot) const;
    // The direction of the measured turn for the Jacobian row; false when it cannot be had.
    bool TurnDirection(Vector3& c);
    // The bodies of the two directions: those taken at Fixation while fixed, else those the directions
    // are fixed on now (a body deleted since the check has left its geometry, and must not be reached).
    dmsBody* ReferenceBody() const;
    dmsBody* MeasuredBodyNow() const;

    dmsPassport* reference_ = nullptr;
    dmsPassport* measured_ = nullptr;
    dmsVector* axis_ = nullptr;
    dmsBody* referenceBody_ = nullptr;
    dmsBody* measuredBody_ = nullptr;
    bool signed_ = false;
    bool fixed_ = false;
    Vector3 referenceLocal_;  // the reference direction in its body's axes, taken at Fixation
    Vector3 measuredLocal_;   // the measured direction in its body's axes, taken at Fixation
};

class dmsAngleVV : public AngleSensor {
public:
    static constexpr int kMethodCode = 3806;
    dmsAngleVV();

protected:
    bool ReadParameters() override;
    std::optional<double> Angle(const Vector3& r, const Vector3& m) const override;
    Vector3 Normal(const Vector3& r, const Vector3& m) const override;
};

class dmsAngleVP : public AngleSensor {
public:
    static constexpr int kMethodCode = 3807;
    dmsAngleVP();

protected:
    bool ReadParameters() override;
    std::optional<double> Angle(const Vector3& r, const Vector3& m) const override;
    Vector3 Normal(const Vector3& r, const Vector3& m) const override;
};

// Adds the descriptors and makers of the angle sensors.
void InstallAngleSensorKinds();
