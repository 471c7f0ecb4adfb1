// The sensors a joint (or a condition) owns for its own coordinates: the continuous rotation angle about
// one axis ("gamma"), the slide of a point of the second body along an axis fixed in the first ("s",
// "x", "y", "z") and one component of the relative rotation vector ("fiX", "fiY", "fiZ"). Each gives its
// value, analytic first and second time derivatives, and is not valid while its owner is switched off.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Vector3.h"
#include "model/variables/dmsSensor.h"
#include "solver/equations/InternalVariable.h"

class dmsBody;
class dmsJoint;

class JointSensor : public dmsSensor {
public:
    static constexpr int kMethodCode = 11;

    int DerivativeCount() const override { return 2; }
    int BodyCount() const override { return 2; }
    dmsPassport* MeasuredBody(int index) const override;
    DependencySets CollectDependencies() override;
    // A deleted body: the sensor lets go of it and measures nothing until its owner attaches it again.
    void ForgetBody(const dmsBody* body);

protected:
    // Internal, owned by the owner under the name, listed, depending on the owner alone.
    JointSensor(dmsPassport* owner, const std::string& name, int lengthExponent, int angleExponent);
    // The owner's equation object is on (an owner that is no joint counts as on).
    bool OwnerActive() const;
    // The relative angular velocity and acceleration of the second body, in the first body's axes.
    void RelativeRates(Vector3& w, Vector3& e) const;
    // Takes the two bodies; the sensor depends on them as well as on its owner, so that a body deleted
    // later can let it go.
    void BindBodies(dmsBody* body1, dmsBody* body2);

    dmsBody* body1_ = nullptr;
    dmsBody* body2_ = nullptr;

private:
    // The owner as a joint, cast once per owner: the angle sensor asks at every step, and the cast
    // through the passport hierarchy costs more than the angle.
    mutable const dmsPassport* castOwner_ = nullptr;
    mutable const dmsJoint* ownerJoint_ = nullptr;
};

// In a run the angle follows the accepted steps: each accepted state becomes the continuous angle the
// next steps start from, so the angle passes ±π without a jump; trial states never move it.
// Its buffer is the angle the next evaluations count from.
class dmsAngleAxis : public JointSensor, public Mekvora::InternalVariable::InternalVariableBuffer {
public:
    dmsAngleAxis(dmsPassport* owner, const std::string& name);

    // Orientations in global axes (columns are axes); value 0, valid.
    void AttachToJoint(dmsBody* body1, const Matrix3& orientation1, dmsBody* body2, const Matrix3& orientation2,
                       int axis);
    bool Fixation() override;
    void ReleaseFixation() override;
    void Compute() override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    // A motion or a condition may prescribe the angle: its row is the joint axis on the two bodies'
    // angular velocities.
    bool IsEquationSubject() const override { return body1_ && body2_; }
    bool FillJacobian(double* rows) override;
    bool FillAccelerationTerm(double& out) override;

    // The run's step notification: after a step's output (afterStep false) the angle becomes the
    // continuous angle the next steps start from.
    void OnStep(bool afterStep);
    void StepNotification(bool beforeOutput) override;
    void Synchronize();
    // A stored frame put back: the frame's own angle becomes the one the angle is counted from, so a
    // frame shown out of its run is measured from its own turn and not from the last one computed.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    void GetState(std::vector<double>& state) const override { state = {previousAngle_}; }
    void SetState(const std::vector<double>& state) override { SetValues(state); }
    std::vector<double> GetValues() const { return {previousAngle_}; }
    void SetValues(const std::vector<double>& values);
    double PreviousAngle() const { return previousAngle_; }

private:
    Matrix3 orientation1_ = Matrix3::identity(), orientation2_ = Matrix3::identity();
    Matrix3 local1_ = Matrix3::identity(), local2_ = Matrix3::identity();
    int axis_ = 0;
    double previousAngle_ = 0.0;
};

class dmsBodyNodeDisplacement : public JointSensor {
public:
    dmsBodyNodeDisplacement(dmsPassport* owner, const std::string& name);

    // frame1: the first body's point and the measuring axes; the origin of frame2 is the second body's
    // point (its axes are not used). Value 0, valid.
    void AttachToJoint(dmsBody* body1, const CoordinateFrame& frame1, dmsBody* body2, const CoordinateFrame& frame2,
                       int component);
    bool Fixation() override;
    void Compute() override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    // A motion or a condition may prescribe the slide: the row of a distance along an axis carried by
    // the first body.
    bool IsEquationSubject() const override { return body1_ && body2_; }
    bool FillJacobian(double* rows) override;
    bool FillAccelerationTerm(double& out) override;

private:
    // The points and the axis in the bodies' own axes, from the held global frames.
    void TakeBodyFrames();

    CoordinateFrame frame1_;
    Vector3 point2_;
    int component_ = 0;
    Vector3 localPoint1_, localPoint2_, localAxis_;
};

class dmsSensorREP : public JointSensor {
public:
    dmsSensorREP(dmsPassport* owner, const std::string& name);

    void AttachToJoint(dmsBody* body1, const Matrix3& orientation1, dmsBody* body2, const Matrix3& orientation2,
                       int component);
    // The components of one joint hold the same orientations: after attaching them all, each takes the
    // first one's record where the two are equal (a record is copied before either changes it).
    void ShareFramesWith(const dmsSensorREP& other);
    bool Fixation() override;
    void Compute() override;
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    // As an equation the component is held as a turn about its axis carried by the first body (exact
    // while the other components stay zero, as a condition or motion on a spherical joint keeps them).
    bool IsEquationSubject() const override { return body1_ && body2_; }
    bool FillJacobian(double* rows) override;
    bool FillAccelerationTerm(double& out) override;

private:
    // The relative rotation vector and rates in the reference axes of the first body.
    bool Relative(Vector3& r, Vector3& w, Vector3& e) const;
    // The held global orientations in the bodies' own axes.
    void TakeBodyFrames();

    // The orientations held in global axes and the same in the bodies' own axes.
    struct Frames {
        Matrix3 orientation1 = Matrix3::identity(), orientation2 = Matrix3::identity();
        Matrix3 local1 = Matrix3::identity(), local2 = Matrix3::identity();
    };
    // Identity frames until the sensor is attached.
    const Frames& HeldFrames() const;

    std::shared_ptr<Frames> frames_;
    int component_ = 0;
};

// While one is held, the joint sensors made are listed one after the other right after the joint (not
// at the end of the list): the sensors a joint left to their need take the place they would have had.
class JointSensorPlacement {
public:
    explicit JointSensorPlacement(dmsPassport* joint);
    ~JointSensorPlacement();
    JointSensorPlacement(const JointSensorPlacement&) = delete;
    JointSensorPlacement& operator=(const JointSensorPlacement&) = delete;

    // The object the next sensor made is listed after; null while none is held.
    static dmsPassport* Anchor();
    static void Advance(dmsPassport* made);

private:
    dmsPassport* previous_;
};

// The owner's child sensor of that name and class, made when it has none yet; null when the name is
// taken by another kind of object.
template <class T>
T* EnsureJointSensor(dmsPassport* owner, const std::string& name)
{
    if (dmsPassport* found = owner->FindChild(name))
        return dynamic_cast<T*>(found);
    return new T(owner, name);
}
