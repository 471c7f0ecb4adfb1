#include "mechanics/sensors/LoadFactorSensor.h"

#include <algorithm>

#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "mechanics/bodies/Gravity.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/SensorClassInfo.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"

// Slots: 0 body, 1 vector, 2 point; key 3 fixingVector.
dmsLoadFactor::dmsLoadFactor() : KinematicSensor(kMethodCode, 4, 0, 0)
{
    integrated = false;
    enabled = false;
}

bool dmsLoadFactor::Verify()
{
    body_ = BodyParam(0);
    vector_ = VectorParam(1);
    point_ = PointParam(2);
    if (!body_ || !vector_ || !point_)
        return false;
    useBodyCopy_ = LockFlag(3);
    RecomputeUpdateLevel();
    SetRefreshEachStep(false);
    integrated = false;
    enabled = false;
    int steps = 0;
    if (!AveragingSteps(this, steps))
        return false;
    steps_ = steps;
    if (steps_ > 0) {
        SetRefreshEachStep(true);
        integrated = true;
        enabled = true;
        window_.Resize(steps_, 1);
    }
    return true;
}

bool dmsLoadFactor::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    // A check that failed (an object of the sensor deleted) left nothing to measure.
    if (!body_ || !vector_ || !point_)
        return false;
    const Motion m = MotionOf(body_);
    Vector3 p;
    PointPosition(point_, p);
    pointInBody_ = m.R.transposed() * (p - m.o);
    if (useBodyCopy_) {
        vector_->BringUpToDate();
        directionInBody_ = m.R.transposed() * vector_->direction;
        refresher_ = [this] {
            direction_ = body_->globalFrame().axes * directionInBody_;
            return true;
        };
    } else {
        refresher_ = [this] {
            if (!vector_->BringUpToDate())
                return false;
            direction_ = vector_->direction;
            return true;
        };
    }
    gravity_ = nullptr;
    if (dmsObjectStore* store = dmsObjectStore::Current())
        gravity_ = dynamic_cast<GravityBase*>(store->objectList.FindRootGravity().first);
    values.assign(1, 0.0);
    window_.Reset();
    return true;
}

void dmsLoadFactor::ReleaseFixation()
{
    window_.Reset();
    std::fill(values.begin(), values.end(), 0.0);
    dmsSensor::ReleaseFixation();
}

bool dmsLoadFactor::Instantaneous(double& out)
{
    if (!refresher_ || !refresher_())
        return false;
    const Motion m = MotionOf(body_);
    const Vector3 r = m.R * pointInBody_;
    Vector3 a = m.Acceleration(r);
    // Gravity is asked at the point's global position: a field that varies in space must see where
    // the point is, not its coordinates in the body.
    if (gravity_) {
        Vector3 g;
        gravity_->Acceleration(m.o + r, g);
        a = a - g;
    }
    out = dot(a, direction_) * kPerStandardGravity;
    return true;
}

void dmsLoadFactor::Compute()
{
    double mean = 0.0;
    if (integrated && window_.AverageRate(&mean)) {
        SetComputed(mean, true);
        return;
    }
    double value = 0.0;
    const bool valid = Instantaneous(value);
    SetComputed(valid ? value : 0.0, valid);
}

void dmsLoadFactor::RecomputeUpdateLevel() { SetChannel(std::max<std::uint64_t>(4, ComputeUpdateLevel())); }

DependencySets dmsLoadFactor::CollectDependencies()
{
    DependencySets sets;
    if (useBodyCopy_)
        DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(body_));
    else
        sets.AddGeomDependenciesOf(vector_);
    return sets;
}

bool dmsLoadFactor::ComputeDerivative(double* derivatives)
{
    double value = 0.0;
    if (!Instantaneous(value))
        return false;
    derivatives[stateOffset] = value;
    return true;
}

void dmsLoadFactor::StepNotification(bool beforeOutput)
{
    if (!beforeOutput)
        return;
    window_.Push(currentModelTime, values.data());
    Invalidate();
}

// ---- descriptor and maker ----

namespace {

void AddLoadFactorClass(dmsClassInfoList& list)
{
    list.push_back(
        sensorclass::Make("loadFactor", dmsLoadFactor::kMethodCode,
                          {{dmsType::REFtoOBJECT, "Звено", dmsType::BODY},
                           {dmsType::BASE_VECTOR, "Вектор для проецирования перегрузки"},
                           {dmsType::BASE_POINT, "Исходная точка для звена"}},
                          {{dmsKey::keyLOCK_VECTOR,
                            "Использовать для расчета исходный вектор или копию исходного, прикрепленного к звену"}}));
}

}  // namespace

void InstallLoadFactorSensorKind()
{
    RegisterClassFamily(dmsClassFamily::OutputSensor, &AddLoadFactorClass);
    RegisterSensorKind(dmsLoadFactor::kMethodCode, [](int) -> dmsPassport* { return new dmsLoadFactor(); });
}
