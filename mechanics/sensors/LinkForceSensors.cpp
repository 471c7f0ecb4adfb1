#include "mechanics/sensors/LinkForceSensors.h"

#include <cmath>

#include "base/MessageLog.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/ResolvedParam.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/equations/VDCBase.h"

// ---- the shared part ----

dmsSensorForceBase::dmsSensorForceBase(int methodCode, int parameterCount, bool moment)
    : dmsSensor(methodCode, parameterCount)
{
    Unit unit;
    unit.exponents[kMass] = 1;
    unit.exponents[kLength] = moment ? 2 : 1;
    unit.exponents[kTime] = -2;
    // A force in newtons (the force quantity); a moment in N m has no quantity of its own.
    if (!moment)
        unit.quantityCode = kQuantityForce;
    SetVariableUnit(unit);
    SetChannel(5);
    SetUpAveraging(0);
    compute_ = [](double&) { return false; };
}

bool dmsSensorForceBase::Verify()
{
    dmsPassport* linkParam = GetParam(0);
    dmsPassport* linkObject = linkParam ? linkParam->GetResolvedTarget() : nullptr;
    link_ = dynamic_cast<VDCBase*>(linkObject);
    dmsPassport* bodyParam = GetParam(1);
    body_ = bodyParam ? dynamic_cast<dmsBody*>(bodyParam->GetResolvedTarget()) : nullptr;
    if (!link_) {
        logErrorArg(20, 115, FullDottedName(this));
        return false;
    }
    SetUpAveraging(0);
    int steps = 0;
    if (!AveragingSteps(this, steps))
        return false;
    SetUpAveraging(steps);
    return true;
}

bool dmsSensorForceBase::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    blocks_.clear();
    if (link_ && body_) {
        // An element may act on the body through several blocks (a force between several points of the
        // body and another one, the two supports of a stabilizer on one chassis): each is measured.
        const Part* part = static_cast<const Part*>(body_);
        for (int k = 0; k < link_->BodyCount(); ++k)
            if (link_->Block(k).part == part)
                blocks_.push_back(k);
    }
    if (blocks_.empty()) {
        dmsPassport* linkParam = GetParam(0);
        logErrorArgs2(20, 4, FullDottedName(this), linkParam ? FullDottedName(linkParam->GetResolvedTarget()) : "");
        return false;
    }
    TakeFrame();
    ResetAveraging();
    return true;
}

void dmsSensorForceBase::ReleaseFixation()
{
    ResetAveraging();
    blocks_.clear();
    dmsSensor::ReleaseFixation();
}

bool dmsSensorForceBase::LinkWrench(Vector3& force, Vector3& moment, Vector3& at) const
{
    if (!link_ || blocks_.empty() || blocks_.front() >= link_->BodyCount())
        return false;
    force = Vector3{};
    moment = Vector3{};
    at = link_->Block(blocks_.front()).globalFrame().origin;
    for (const int k : blocks_) {
        if (k >= link_->BodyCount())
            return false;
        const ::Wrench w = link_->TotalWrench(k);
        const Vector3 a = link_->Block(k).globalFrame().origin;
        // Each block's moment is about its own point: the sum is taken about the first block's point.
        force = force + w.force;
        moment = moment + w.moment + cross(a - at, w.force);
    }
    return true;
}

void dmsSensorForceBase::BodyFrame(Vector3& o, Matrix3& R) const
{
    o = body_ ? body_->globalFrame().origin : Vector3{};
    R = body_ ? body_->globalFrame().axes : Matrix3::identity();
}

void dmsSensorForceBase::Compute()
{
    double average = 0.0;
    if (Average(average)) {
        SetComputed(average, true);
        return;
    }
    double value = 0.0;
    const bool ok = compute_(value);
    SetComputed(value, ok);
}

bool dmsSensorForceBase::ComputeDerivative(double* derivatives)
{
    double value = 0.0;
    if (!compute_(value))
        return false;
    derivatives[stateOffset] = value;
    return true;
}

BasePoint* dmsSensorForceBase::PointParam(int index) const { return ResolvedParam<BasePoint>(*this, index); }

dmsVector* dmsSensorForceBase::VectorParam(int index) const { return ResolvedParam<dmsVector>(*this, index); }

bool dmsSensorForceBase::Attached(int keyIndex, int lockFlag) const
{
    dmsPassport* p = GetParam(keyIndex);
    const auto* holder = p ? dynamic_cast<const dmsFlagHolder*>(p->GetResolvedTarget()) : nullptr;
    return !holder || holder->FlagValue() == lockFlag;
}

bool dmsSensorForceBase::PointNow(BasePoint* point, Vector3& out)
{
    if (!point || !point->BringUpToDate())
        return false;
    point->GetPosition(out);
    return true;
}

bool dmsSensorForceBase::DirectionNow(dmsVector* vector, Vector3& out)
{
    if (!vector || !vector->BringUpToDate())
        return false;
    out = vector->direction;
    return true;
}

void dmsSensorForceBase::ReadFrame(int pointIndex, int vectorIndex, int keyIndex, int lockFlag)
{
    frame_.usesPoint = pointIndex >= 0;
    frame_.usesDirection = vectorIndex >= 0;
    frame_.point = frame_.usesPoint ? PointParam(pointIndex) : nullptr;
    frame_.vector = frame_.usesDirection ? VectorParam(vectorIndex) : nullptr;
    frame_.attached = Attached(keyIndex, lockFlag);
}

void dmsSensorForceBase::TakeFrame()
{
    if (!frame_.attached)
        return;
    Vector3 o, q, e;
    Matrix3 R;
    BodyFrame(o, R);
    if (frame_.usesPoint) {
        PointNow(frame_.point, q);
        frame_.localPoint = R.transposed() * (q - o);
    }
    if (frame_.usesDirection) {
        DirectionNow(frame_.vector, e);
        frame_.localDirection = R.transposed() * e;
    }
}

bool dmsSensorForceBase::FollowFrame()
{
    if (frame_.attached) {
        Vector3 o;
        Matrix3 R;
        BodyFrame(o, R);
        if (frame_.usesPoint)
            frame_.pointNow = o + R * frame_.localPoint;
        if (frame_.usesDirection)
            frame_.directionNow = R * frame_.localDirection;
        return true;
    }
    const bool pointOk = !frame_.usesPoint || PointNow(frame_.point, frame_.pointNow);
    const bool vectorOk = !frame_.usesDirection || DirectionNow(frame_.vector, frame_.directionNow);
    return pointOk && vectorOk;
}

DependencySets dmsSensorForceBase::FrameDependencies() const
{
    DependencySets sets;
    if (!frame_.usesPoint && !frame_.usesDirection)
        return sets;
    if (frame_.attached) {
        DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(Body()));
        return sets;
    }
    if (frame_.usesPoint)
        sets.AddGeomDependenciesOf(frame_.point);
    if (frame_.usesDirection)
        sets.AddGeomDependenciesOf(frame_.vector);
    return sets;
}

// ---- the four classes ----

dmsSensorForceMod::dmsSensorForceMod() : dmsSensorForceBase(kMethodCode, 3, false)
{
    compute_ = [this](double& out) {
        Vector3 f, m, a;
        if (!LinkWrench(f, m, a))
            return false;
        out = length(f);
        return true;
    };
}

dmsSensorForceProjection::dmsSensorForceProjection() : dmsSensorForceBase(kMethodCode, 5, false)
{
    compute_ = [this](double& out) {
        Vector3 f, m, a;
        if (!LinkWrench(f, m, a) || !FollowFrame())
            return false;
        out = dot(f, frame_.directionNow);
        return true;
    };
}

bool dmsSensorForceProjection::Verify()
{
    if (!dmsSensorForceBase::Verify())
        return false;
    ReadFrame(-1, 2, 3, dmsFlag::flagLOCK_VECTOR);
    return true;
}

namespace {

// The moment about P of a force f acting at a with the moment m about a.
Vector3 MomentAbout(const Vector3& f, const Vector3& m, const Vector3& a, const Vector3& P)
{
    return m + cross(a - P, f);
}

}  // namespace

dmsSensorMomentMod::dmsSensorMomentMod() : dmsSensorForceBase(kMethodCode, 5, true)
{
    compute_ = [this](double& out) {
        Vector3 f, m, a;
        if (!LinkWrench(f, m, a) || !FollowFrame())
            return false;
        out = length(MomentAbout(f, m, a, frame_.pointNow));
        return true;
    };
}

bool dmsSensorMomentMod::Verify()
{
    if (!dmsSensorForceBase::Verify())
        return false;
    ReadFrame(2, -1, 3, dmsFlag::flagLOCK_POINT);
    return true;
}

dmsSensorMomentProjection::dmsSensorMomentProjection() : dmsSensorForceBase(kMethodCode, 6, true)
{
    compute_ = [this](double& out) {
        Vector3 f, m, a;
        if (!LinkWrench(f, m, a) || !FollowFrame())
            return false;
        out = dot(MomentAbout(f, m, a, frame_.pointNow), frame_.directionNow);
        return true;
    };
}

bool dmsSensorMomentProjection::Verify()
{
    if (!dmsSensorForceBase::Verify())
        return false;
    ReadFrame(2, 3, 4, dmsFlag::flagLOCK);
    return true;
}

void InstallLinkForceSensors()
{
    RegisterSensorKind(dmsSensorForceMod::kMethodCode, &MakeSensor<dmsSensorForceMod>);
    RegisterSensorKind(dmsSensorForceProjection::kMethodCode, &MakeSensor<dmsSensorForceProjection>);
    RegisterSensorKind(dmsSensorMomentMod::kMethodCode, &MakeSensor<dmsSensorMomentMod>);
    RegisterSensorKind(dmsSensorMomentProjection::kMethodCode, &MakeSensor<dmsSensorMomentProjection>);
}
