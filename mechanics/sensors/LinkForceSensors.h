// What one link (a joint, a motion, a force element: anything that couples bodies through VDCBase)
// exerts on one of its bodies: the magnitude of its force ("magnitudeF"), the force along a direction
// ("projectionF"), the magnitude of its moment about a point ("magnitudeM") and that moment along a
// direction ("projectionM"). The force and moment are the link's whole wrench on the body: its reaction
// plus its applied wrenches. Each value can be averaged over the last n accepted integration steps.
#pragma once

#include <functional>
#include <vector>

#include "base/Vector3.h"
#include "mechanics/sensors/AverageVariableSize.h"
#include "mechanics/sensors/InternalVariableObject.h"
#include "model/core/DependencySets.h"
#include "model/variables/dmsSensor.h"

class BasePoint;
class VDCBase;
class dmsBody;
class dmsVector;

class dmsSensorForceBase : public dmsSensor, public Mekvora::BaseVariable::AverageVariableSize {
public:
    bool Update() override { return Verify(); }
    // (20,115) when parameter 0 is no link; the averaging count of "valueAveraging".
    bool Verify() override;
    // The link's blocks of the body; (20,4) when the link does not act on the body.
    bool Fixation() override;
    void ReleaseFixation() override;
    void Compute() override;
    bool ComputeDerivative(double* derivatives) override;
    DependencySets CollectDependencies() override { return FrameDependencies(); }

    VDCBase* Link() const { return link_; }
    dmsBody* Body() const { return body_; }

protected:
    // The point and the direction a sensor measures with: carried by the body from where they were at
    // fixation (attached), or followed through their objects. A sensor uses the point, the direction or
    // both.
    struct MeasuringFrame {
        bool usesPoint = false, usesDirection = false;
        BasePoint* point = nullptr;
        dmsVector* vector = nullptr;
        bool attached = true;
        Vector3 localPoint, localDirection;  // in the body's axes
        Vector3 pointNow, directionNow;      // global
    };

    dmsSensorForceBase(int methodCode, int parameterCount, bool moment);

    // The link's force on the body summed over all its blocks of the body, the moment about the first
    // block's point, and that point (global).
    bool LinkWrench(Vector3& force, Vector3& moment, Vector3& at) const;
    // The body's frame now: a local point p lies at o + R p.
    void BodyFrame(Vector3& o, Matrix3& R) const;
    BasePoint* PointParam(int index) const;
    dmsVector* VectorParam(int index) const;
    // Absent, or the lock flag of the key.
    bool Attached(int keyIndex, int lockFlag) const;
    static bool PointNow(BasePoint* point, Vector3& out);
    static bool DirectionNow(dmsVector* vector, Vector3& out);
    // The frame's objects from the parameters (a negative index: not used) and its lock key.
    void ReadFrame(int pointIndex, int vectorIndex, int keyIndex, int lockFlag);
    // At fixation: an attached frame takes its place in the body's axes.
    void TakeFrame();
    // The frame now; false when an object it follows can not give its place.
    bool FollowFrame();
    // The body when the frame is attached, else the objects it follows.
    DependencySets FrameDependencies() const;

    MeasuringFrame frame_;

    std::function<bool(double&)> compute_;

private:
    VDCBase* link_ = nullptr;
    dmsBody* body_ = nullptr;
    std::vector<int> blocks_;
};

class dmsSensorForceMod : public dmsSensorForceBase {
public:
    static constexpr int kMethodCode = 3839;
    dmsSensorForceMod();
};

class dmsSensorForceProjection : public dmsSensorForceBase {
public:
    static constexpr int kMethodCode = 3841;
    dmsSensorForceProjection();
    bool Verify() override;
    const Vector3& CurrentDirection() const { return frame_.directionNow; }
};

class dmsSensorMomentMod : public dmsSensorForceBase {
public:
    static constexpr int kMethodCode = 3840;
    dmsSensorMomentMod();
    bool Verify() override;
    const Vector3& CurrentPoint() const { return frame_.pointNow; }
};

class dmsSensorMomentProjection : public dmsSensorForceBase {
public:
    static constexpr int kMethodCode = 3842;
    dmsSensorMomentProjection();
    bool Verify() override;
};

void InstallLinkForceSensors();
