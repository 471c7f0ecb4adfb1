// Translational kinematic sensors: projected distances, velocities and accelerations of points carried
// by bodies, and the magnitudes of a point's velocity and acceleration. The two-body forms can also be
// written as one equation on their bodies (their analytic time derivatives and Jacobian rows).
#pragma once

#include <functional>

#include "base/Vector3.h"
#include "mechanics/sensors/AverageVariableSize.h"
#include "model/variables/dmsSensor.h"

class BasePoint;
class dmsBody;
class dmsVector;
struct DependencySets;

// Shared reading of parameters and body motion.
class KinematicSensor : public dmsSensor {
public:
    // A body's motion in global axes: origin o, axes R (a local point p lies at o + R p), origin
    // velocity v, angular velocity w, origin acceleration a, angular acceleration e.
    struct Motion {
        Vector3 o;
        Matrix3 R = Matrix3::identity();
        Vector3 v, w, a, e;
        Vector3 Velocity(const Vector3& r) const { return v + cross(w, r); }
        Vector3 Acceleration(const Vector3& r) const { return a + cross(e, r) + cross(w, cross(w, r)); }
    };
    static Motion MotionOf(const dmsBody* body);

protected:
    KinematicSensor(int methodCode, int parameterCount, int lengthExponent, int timeExponent);
    // Radians per second to the power of timeExponent.
    void SetAngularUnit(int timeExponent);

    dmsBody* BodyParam(int index) const;
    BasePoint* PointParam(int index) const;
    dmsVector* VectorParam(int index) const;
    // The flag in a key slot; an absent key counts as absent.
    bool FlagGiven(int index, int& flag) const;
    // The "fixed" rule of fixingVector: absent or lockVector:.
    bool LockFlag(int index) const;
    // The point's current global position (brought up to date first); false when it cannot be had.
    static bool PointPosition(BasePoint* point, Vector3& out);
    // The point's current position in the body's axes.
    static Vector3 LocalPoint(const dmsBody* body, BasePoint* point);
    // A measured frame at the point with the identity axes; false when its position cannot be had.
    static bool PointFrame(BasePoint* point, SensorFrame& frame);
    // The body the point is fixed to, or null.
    static dmsBody* BodyOfPoint(BasePoint* point);
    // (20,18) for this sensor.
    bool PointNotOnBody() const;
    // Level := max(base, the object's level).
    static int LevelWith(int base, const dmsPassport* object);

    // The two bodies of a relative measure and the direction it is taken along: the first body, the vector and
    // the second body in the first three slots, the fixing flag in its own.
    struct BodyPair {
        dmsBody* first = nullptr;
        dmsBody* second = nullptr;
        dmsVector* vector = nullptr;
        bool fixed = true;

        bool Resolved() const { return first && second && vector; }
        dmsPassport* Body(int index) const;
        // The update level: base, or the vector's when the direction follows it.
        int Level(int base) const;
    };
    BodyPair BodyPairParams(int flagIndex) const;

    // A point of the second body of a pair, measured along the pair's direction relative to the first body: fixed
    // in the second body's axes (p) at fixation, the direction e brought up to date by the refresher from then on.
    struct RelativePoint {
        BodyPair pair;
        BasePoint* point = nullptr;
        std::function<bool()> refresher;
        Vector3 e, eCarrier, p;

        bool Refresh() const { return refresher && refresher(); }
        // The point's velocity relative to the first body's frame (w) and its rate (wRate).
        void RelativeVelocity(Vector3& w, Vector3& wRate) const;
        // Twelve doubles: the point's row along e for the first body, then the second; false before fixation or
        // when the direction is not locked.
        bool FillJacobian(double* rows) const;
        // The first body's frame (its assembly placement or its current frame) for index 0, the point's otherwise.
        bool Frame(int index, bool assembly, SensorFrame& frame) const;
    };
    // Reads the pair (flag in slot 4) and the point of slot 3; what was fixed stays.
    void ReadRelativePoint(RelativePoint& m) const;
    // Fixes the point to the second body and sets up the direction, turned with the carrier when locked; false when
    // an object is missing.
    static bool FixRelativePoint(RelativePoint& m, std::function<dmsBody*()> carrier);
};

// A kinematic sensor whose value can be averaged over the last n accepted integration steps
// ("valueAveraging"): the run integrates the instantaneous value, and once the window holds two samples
// the sensor gives the mean over its span.
class AveragedKinematicSensor : public KinematicSensor, public Mekvora::BaseVariable::AverageVariableSize {
public:
    // The mean when there is one, the instantaneous value otherwise.
    void Compute() final;
    // The integral's derivative: the instantaneous value.
    bool ComputeDerivative(double* derivatives) override;
    void ReleaseFixation() override;

protected:
    AveragedKinematicSensor(int methodCode, int parameterCount, int lengthExponent, int timeExponent);
    // Reads the averaging count of the key slot and sets the window up; false on a bad count.
    bool AveragingSetUp(int keyIndex);
    // The instantaneous value and whether it is valid; false when there is none.
    virtual bool InstantValue(double& out, bool& valid) = 0;
};

class dmsBodyDisplacement : public KinematicSensor {
public:
    static constexpr int kMethodCode = 3809;
    dmsBodyDisplacement();

    bool Update() override { return Verify(); }
    bool Verify() override;
    bool Fixation() override;
    void Compute() override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override;

    // A motion may bind to the sensor as soon as its objects are resolved (at reading); its rows are
    // written from the fixed state on.
    bool IsEquationSubject() const override { return fixed_ && first_ && second_ && vector_; }
    int DerivativeCount() const override { return fixed_ ? 2 : 0; }
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    int BodyCount() const override { return 2; }
    dmsPassport* MeasuredBody(int index) const override;
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    // Twelve doubles: d s/d(v, w) of the first body, then of the second.
    bool FillJacobian(double* rows) override;
    // The part of d²s/dt² that does not depend on the bodies' accelerations.
    bool FillAccelerationTerm(double& out) override;

private:
    bool Refresh();
    // (Q_B - Q_A)·e from the objects' current positions and components; valid when they can be had.
    void DesignValue();

    dmsBody* first_ = nullptr;
    dmsBody* second_ = nullptr;
    BasePoint* firstPoint_ = nullptr;
    BasePoint* secondPoint_ = nullptr;
    dmsVector* vector_ = nullptr;
    bool fixed_ = true;
    std::function<bool()> refresher_;
    Vector3 e_, eFirst_, pFirst_, pSecond_, positionFirst_, positionSecond_;
};

class dmsTransVelocity : public KinematicSensor {
public:
    static constexpr int kMethodCode = 3810;
    dmsTransVelocity();

    bool Update() override { return Verify(); }
    bool Verify() override;
    bool Fixation() override;
    void Compute() override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override;

    // A motion may bind to the sensor as soon as its objects are resolved (at reading); its rows are
    // written from the fixed state on.
    bool IsEquationSubject() const override { return m_.pair.fixed && m_.pair.Resolved(); }
    int DerivativeCount() const override { return m_.pair.fixed ? 1 : 0; }
    bool FirstDerivative(double& out) override;
    int BodyCount() const override { return 2; }
    dmsPassport* MeasuredBody(int index) const override { return m_.pair.Body(index); }
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    // Twelve doubles: d u/d(v, w) of the first body, then of the second (the displacement's row along
    // this sensor's direction).
    bool FillJacobian(double* rows) override;
    // The part of du/dt that does not depend on the bodies' accelerations, the direction's turning
    // included.
    bool FillAccelerationTerm(double& out) override;

private:
    dmsBody* Carrier() const { return fixOnSecond_ ? m_.pair.second : m_.pair.first; }

    RelativePoint m_;
    bool fixOnSecond_ = false;
};

class dmsTransAcceleration : public AveragedKinematicSensor {
public:
    static constexpr int kMethodCode = 3811;
    dmsTransAcceleration();

    bool Update() override { return Verify(); }
    bool Verify() override;
    bool Fixation() override;
    bool InstantValue(double& out, bool& valid) override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override;

    // An acceleration-level equation (a motion on an acceleration): no time derivatives are needed.
    bool IsEquationSubject() const override { return m_.pair.fixed && m_.pair.Resolved(); }
    int BodyCount() const override { return 2; }
    dmsPassport* MeasuredBody(int index) const override { return m_.pair.Body(index); }
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    // Twelve doubles: d s/d(a, ε) of the first body, then of the second.
    bool FillJacobian(double* rows) override;
    // The instantaneous value with the bodies' accelerations left out.
    bool FillAccelerationTerm(double& out) override;

private:
    RelativePoint m_;
};

class dmsDisplacement : public KinematicSensor {
public:
    static constexpr int kMethodCode = 3808;
    dmsDisplacement();

    bool Update() override { return Verify(); }
    bool Verify() override;
    void Compute() override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override { ComputeUpdateLevel(); }
};

// The absolute velocity (acceleration false) or acceleration of the point of the first slot, fixed at fixation
// to the body it lies on.
class PointMotionSensor : public AveragedKinematicSensor {
public:
    DependencySets CollectDependencies() override;

protected:
    PointMotionSensor(int methodCode, int parameterCount, bool acceleration);
    // Fixes the point to its body; (20,18) and false when it lies on none.
    bool FixPoint();
    // The point's velocity or acceleration in global axes, once fixed.
    Vector3 PointMotion() const;

    bool acceleration_;
    dmsBody* body_ = nullptr;

private:
    Vector3 p_;
};

// One method of a family of point motion sensors: its code, its parameter count and whether it measures the
// acceleration (else the velocity).
template <class Motion, int methodCode, int parameterCount, bool acceleration>
class MotionSensorOf : public Motion {
public:
    static constexpr int kMethodCode = methodCode;
    MotionSensorOf() : Motion(methodCode, parameterCount, acceleration) {}
};

// The projected absolute velocity or acceleration of a body-fixed point.
class dmsComponentMotion : public PointMotionSensor {
public:
    bool Update() override { return Verify(); }
    bool Verify() override;
    bool Fixation() override;
    bool InstantValue(double& out, bool& valid) override;
    void RecomputeUpdateLevel() override;

protected:
    dmsComponentMotion(int methodCode, int parameterCount, bool acceleration);
};

class dmsComponentVelocity : public MotionSensorOf<dmsComponentMotion, 3817, 2, false> {};

class dmsComponentAcceleration : public MotionSensorOf<dmsComponentMotion, 3818, 3, true> {};

// The magnitude of the absolute velocity or acceleration of a body-fixed point; 0 within 1e-8.
class dmsAbsMotion : public PointMotionSensor {
public:
    bool Fixation() override;
    bool InstantValue(double& out, bool& valid) override;

protected:
    dmsAbsMotion(int methodCode, int parameterCount, bool acceleration);
};

class dmsAbsVelocity : public MotionSensorOf<dmsAbsMotion, 3819, 1, false> {};

class dmsAbsAcceleration : public MotionSensorOf<dmsAbsMotion, 3820, 2, true> {};

// The relative angular velocity of the second body, (w_B - w_A)·e, the direction carried by the first.
class dmsRotVelocity : public KinematicSensor {
public:
    static constexpr int kMethodCode = 3812;
    dmsRotVelocity();

    bool Update() override { return Verify(); }
    bool Verify() override;
    bool Fixation() override;
    void Compute() override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override;

    // A motion may bind to the sensor as soon as its objects are resolved (at reading); its rows are
    // written from the fixed state on.
    bool IsEquationSubject() const override { return pair_.fixed && pair_.Resolved(); }
    int DerivativeCount() const override { return pair_.fixed ? 1 : 0; }
    bool FirstDerivative(double& out) override;
    int BodyCount() const override { return 2; }
    dmsPassport* MeasuredBody(int index) const override { return pair_.Body(index); }
    // The vector's start point with the identity axes, for either body.
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    // Twelve doubles: (0, -e) for the first body, (0, e) for the second.
    bool FillJacobian(double* rows) override;
    // (w_A x e)·w_B.
    bool FillAccelerationTerm(double& out) override;

private:
    bool Refresh() { return refresher_ && refresher_(); }

    BodyPair pair_;
    std::function<bool()> refresher_;
    Vector3 e_, eFirst_, origin_;
};

// The difference of the angular accelerations, (e_B - e_A)·e, the direction carried by the first body.
class dmsRotAcceleration : public AveragedKinematicSensor {
public:
    static constexpr int kMethodCode = 3813;
    dmsRotAcceleration();

    bool Update() override { return Verify(); }
    bool Verify() override;
    bool Fixation() override;
    bool InstantValue(double& out, bool& valid) override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override;
    // An acceleration-level equation on the two bodies' angular accelerations.
    bool IsEquationSubject() const override { return pair_.fixed && pair_.Resolved(); }
    int BodyCount() const override { return 2; }
    dmsPassport* MeasuredBody(int index) const override { return pair_.Body(index); }
    // Twelve doubles: (0, -e) for the first body, (0, e) for the second.
    bool FillJacobian(double* rows) override;
    // 0: the value is the row times the angular accelerations, with no velocity term.
    bool FillAccelerationTerm(double& out) override;

private:
    BodyPair pair_;
    bool fixedOnce_ = false;
    Vector3 eFirst_;
};

// Adds the classes' descriptors to the output-sensor family and their makers to the sensor table.
void RegisterKinematicSensors();
