// The orientation object ("orientation"): how node 2 is turned relative to node 1, as the three angles
// of a chosen sequence of rotations about node axes. It computes nothing itself: its three angle
// sensors "fiI", "fiJ" and "fiK" give the angles, their time derivatives and their rows for the
// equations of motions and sensor conditions.
#pragma once

#include <array>
#include <memory>

#include "base/Vector3.h"
#include "model/core/Semantic.h"
#include "model/core/dmsPassport.h"
#include "model/variables/dmsSensor.h"

class dmsNode;
class dmsBody;
class dmsOrientation;
struct DependencySets;

// What every angle sensor shares; the sequence and the angle index are the template arguments of
// dmsAngleThreeRotation.
class AngleThreeRotationBase : public dmsSensor {
public:
    explicit AngleThreeRotationBase(dmsOrientation* owner);

    // Takes the nodes from the owner and their bodies, and computes the value once outside the cache.
    bool Update() override { return Verify(); }
    bool Verify() override;
    // Keeps node 1's axes in the axes of its body.
    bool Fixation() override;
    void Compute() override;
    DependencySets CollectDependencies() override;
    void RecomputeUpdateLevel() override;

    // Both nodes on bodies, looked at as they stand: derivatives of both orders and an equation row.
    bool IsKinematic() const;
    int DerivativeCount() const override { return IsKinematic() ? 2 : 0; }
    bool IsEquationSubject() const override { return IsKinematic(); }
    bool FirstDerivative(double& out) override;
    bool SecondDerivative(double& out) override;
    int BodyCount() const override { return 2; }
    // 0: the body of node 1; any other index: the body of node 2.
    dmsPassport* MeasuredBody(int index) const override;
    // A zero origin with node 1's axes for slot 0, node 2's for any other slot.
    bool MeasuredFrame(int index, SensorFrame& frame) const override;
    // Body 1: (0, g), body 2: (0, −g), g the angle's gradient in global axes; false when singular.
    bool FillJacobian(double* rows) override;
    // The angle's second derivative with both bodies' angular accelerations at zero.
    bool FillAccelerationTerm(double& out) override;

    dmsOrientation* Owner() const { return owner_; }
    const Matrix3& FirstNodeInBody() const { return firstNodeInBody_; }
    virtual int AngleIndex() const = 0;
    virtual int Axis(int rotation) const = 0;

protected:
    // The sequence's formulas.
    virtual double KeyOf(const Matrix3& R) const = 0;
    virtual double AngleOf(const Matrix3& R) const = 0;
    virtual Vector3 RateRowOf(const Matrix3& R) const = 0;
    virtual void RatesOf(const Matrix3& R, const Vector3& W, const Vector3& Wdot, double& first,
                         double* second) const = 0;

private:
    // Takes the nodes from the owner's slots, and their bodies.
    void TakeNodes();
    // Node 1 (index 0) or node 2 as the last check took it, while the owner's slot still holds it; null
    // otherwise. A node deleted since that check has left the owner's slot empty, and the pointer kept
    // from the check must not be followed.
    dmsNode* Node(int index) const;
    // Both nodes as Node gives them; false when one is missing.
    bool Held(dmsNode*& first, dmsNode*& second) const;
    // Both nodes held and both on bodies, with the bodies.
    bool Kinematic(dmsNode*& first, dmsNode*& second, dmsBody*& b1, dmsBody*& b2) const;
    // Brings node 1, and only then node 2, up to date; reads A1 and R = A1ᵀ·A2 either way.
    static bool Frames(dmsNode* first, dmsNode* second, Matrix3& A1, Matrix3& R);
    // Ω and Ω̇ of node 2 relative to node 1 in node 1's axes; the accelerations are left out when asked.
    static void RelativeRates(const dmsBody* b1, const dmsBody* b2, const Matrix3& A1, bool withAccelerations,
                              Vector3& W, Vector3& Wdot);
    bool Derivative(double& out, bool second, bool withAccelerations);

    dmsOrientation* owner_;
    // What the owner's slots 0 and 1 gave at the last check.
    dmsPassport* firstSlot_ = nullptr;
    dmsPassport* secondSlot_ = nullptr;
    dmsNode* firstNode_ = nullptr;
    dmsNode* secondNode_ = nullptr;
    dmsBody* firstBody_ = nullptr;
    dmsBody* secondBody_ = nullptr;
    Matrix3 firstNodeInBody_ = Matrix3::identity();
};

template <int I, int J, int K, int L>
class dmsAngleThreeRotation;

class dmsOrientation : public dmsPassport, public Mekvora::Semantic<dmsOrientation> {
public:
    static constexpr int kMethodCode = 4106;
    // The axis flags: axisX:, axisY:, axisZ:.
    static constexpr int kFlagAxisX = 855;

    dmsOrientation();

    // An orientation stands wherever a list of sensors is accepted.
    int GetTargetType() const override;
    // Rebuild: deletes the sensors and makes three new ones for the current axis flags.
    bool Update() override;
    bool Verify() override;

    // Whether parameters 0 and 1 still hold two nodes (a node deleted since the check has left its
    // parameter empty).
    bool RereadNodes() { return ReadParameters(nullptr); }
    // The sensor of angle index (0, 1, 2) as the last rebuild or check left it; null when there is none.
    AngleThreeRotationBase* Sensor(int index) const { return angleSensors_[static_cast<std::size_t>(index)]; }

private:
    // Checks that parameters 0 and 1 hold nodes and reads the axes of parameters 2 to 4 (when asked); false
    // when one is missing.
    bool ReadParameters(std::array<int, 3>* axes);
    void DeleteSensors();
    void ForgetDeletedSensors();

    std::array<AngleThreeRotationBase*, 3> angleSensors_{};
};

// Makes the angle sensor for angle i of the sequence j-k-l; null for a sequence that does not exist.
std::unique_ptr<AngleThreeRotationBase> MakeAngleThreeRotation(dmsOrientation* owner, int i, int j, int k, int l);

// Adds the orientation object to the maker of sensor arrays.
void InstallOrientationObject();
