#include "mechanics/forces/OuterAndBending.h"

#include <cmath>
#include <numbers>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsNameTable.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"

using namespace forceparams;

namespace {

constexpr int kOuterSlots = 6;
constexpr int kBendingSlots = 12;
// Axes closer than this (rad) to parallel have no bending plane.
constexpr double kParallel = 9.9e-7;

// The elements of an object list parameter; false when the slot holds no list.
bool ListElements(dmsPassport* parameter, std::vector<dmsPassport*>& out)
{
    out.clear();
    dmsPassport* target = parameter ? parameter->GetTarget() : nullptr;
    auto* list = dynamic_cast<dmsObjList*>(target ? target : parameter);
    if (!list)
        return false;
    const int n = list->ElementCount();
    for (int i = 1; i <= n; ++i) {
        dmsPassport* element = list->TargetElement(i);
        if (!element)
            return false;
        out.push_back(element);
    }
    return true;
}

}  // namespace

// ---- forceOuterRB ----

dmsForceOuterRB::dmsForceOuterRB() : dmsForceElement(0, methodcode::FORCE_OUTER_RB, kOuterSlots) {}

bool dmsForceOuterRB::Verify()
{
    if (!dmsImage::Verify())
        return false;
    std::vector<dmsPassport*> bodies;
    std::vector<dmsPassport*> nodes;
    if (!ListElements(GetParam(1), bodies) || !ListElements(GetParam(2), nodes))
        return false;
    for (dmsPassport* body : bodies)
        if (body->TypeCode() != typecode::BODY)
            return false;
    if (bodies.empty()) {
        logErrorArg(19, 183, FullDottedName(this));
        return false;
    }
    if (nodes.size() != bodies.size()) {
        logErrorArg(19, 184, FullDottedName(this));
        return false;
    }
    count_ = bodies.size();
    Init(static_cast<int>(count_), 0);
    BodyBinding().BindNodes(bodies, nodes);
    InitActiveState();
    return true;
}

bool dmsForceOuterRB::Fixation()
{
    wrenches_.resize(count_);
    return dmsForceElement::Fixation();
}

void dmsForceOuterRB::ReleaseFixation()
{
    wrenches_.clear();
    dmsForceElement::ReleaseFixation();
}

bool dmsForceOuterRB::EvaluateActiveForces()
{
    const std::size_t n = std::min({count_, wrenches_.size(), static_cast<std::size_t>(BodyCount())});
    for (std::size_t i = 0; i < n; ++i)
        Block(static_cast<int>(i)).Motion().appliedWrench = wrenches_[i];
    for (std::size_t i = n; i < static_cast<std::size_t>(BodyCount()); ++i)
        Block(static_cast<int>(i)).Motion().appliedWrench = {};
    return true;
}

// ---- moment2V ----

dmsMoment2VSensor::dmsMoment2VSensor(dmsMoment2V* element, int channel)
    : dmsSensor(methodcode::PROGRAMM), element_(element), channel_(channel)
{
}

void dmsMoment2VSensor::Compute()
{
    SetComputed(element_ ? element_->ChannelValue(channel_) : 0.0, element_ != nullptr);
    MarkCurrent();
}

void dmsMoment2V::MakeSensors()
{
    auto* sensor = new dmsMoment2VSensor(this, 0);
    sensor->SetVariableUnit(UnitOf("[rad]"));
    sensor->SetChannel(5);
    sensor->MarkInternal();
    AddChild(sensor, true, true);
    dmsNameTable::Register(EnsureNameTable(), "gamma", sensor, false);
    if (auto* store = dmsObjectStore::Current()) {
        store->objectList.Append(sensor);
        store->dependencyGraph.SetDependencies(sensor, {this});
    }
    sensor->SetCaption(fromUtf8("Угол между векторами"));
    sensor_ = sensor;
}

dmsMoment2V::dmsMoment2V() : dmsForceElement(2, methodcode::FORCE_MOMENT_2V, kBendingSlots) {}

bool dmsMoment2V::Verify()
{
    if (!dmsImage::Verify())
        return false;
    const Unit* units[2] = {&UnitOf("[N m]"), &UnitOf("[rad]")};
    double values[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        dmsPassport* scalar = GetParam(6 + k);
        bool dimensionOk = false;
        if (!ReadMeasured(scalar, *units[k], values[k], dimensionOk)) {
            if (dimensionOk)
                return false;
            logError(26, 132);
            addMessageArg(FullDottedName(scalar));
            addMessageArg(FullDottedName(this));
            addMessageArg(UnitText(*units[k]));
            return false;
        }
        if (values[k] < -kSlack) {
            logErrorArgs2(26, 133, FullDottedName(scalar), FullDottedName(this));
            return false;
        }
    }
    // The angle of the largest moment lies strictly inside (0, π), or one of the two slopes is infinite.
    if (values[1] <= kSlack || values[1] >= std::numbers::pi - kSlack) {
        logErrorArgs2(26, 133, FullDottedName(GetParam(7)), FullDottedName(this));
        return false;
    }
    maxMoment = values[0];
    maxAngle = values[1];
    k1 = maxMoment / maxAngle;
    k2 = maxMoment / (std::numbers::pi - maxAngle);
    if (!ReadDampingKey(*this, 8, UnitOf("[s]"), damping, dampingOn))
        return false;
    BodyBinding().Bind({GetParam(0), GetParam(3)}, {AttachmentPoint::OfAxis(GetParam(1), 0, GetParam(2)),
                                                    AttachmentPoint::OfAxis(GetParam(4), 0, GetParam(5))});
    InitActiveState();
    angle_ = angleBetween(DirectionOfSlot(*this, 1), DirectionOfSlot(*this, 4));
    if (sensor_)
        sensor_->Compute();
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsMoment2V::Update()
{
    DropDrawObject();
    if (!sensorsMade_) {
        MakeSensors();
        sensorsMade_ = true;
    }
    if (!Verify())
        return false;
    RebuildDrawing(*this);
    return true;
}

bool dmsMoment2V::DeclareForceDependencies()
{
    DeclareFullDependence(*this);
    for (int i = 0; i < BodyCount(); ++i)
        Block(i).translationDependence = 0;
    return true;
}

bool dmsMoment2V::EvaluateActiveForces()
{
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    const Vector3 a1 = b1.globalFrame().axes.column(0);
    const Vector3 a2 = b2.globalFrame().axes.column(0);
    const double gamma = angleBetween(a1, a2);
    angle_ = gamma;
    Vector3 moment;
    const Vector3 normal = cross(a1, a2);
    const double sine = length(normal);
    // Parallel or opposite axes have no bending plane; the elastic moment vanishes at both ends.
    if (std::abs(gamma) >= kParallel && sine > 1e-12 && std::numbers::pi - gamma >= kParallel) {
        const double m = gamma <= maxAngle ? gamma * k1 : (std::numbers::pi - gamma) * k2;
        moment = (m / sine) * normal;
    }
    if (dampingOn)
        moment -= (damping * k1) * (b1.angularVelocity() - b2.angularVelocity());
    Assign(b1, {}, moment);
    Assign(b2, {}, -moment);
    return true;
}

void RegisterOuterAndBending()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_OUTER_RB,
                               []() -> dmsPassport* { return new dmsForceOuterRB(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_MOMENT_2V,
                               []() -> dmsPassport* { return new dmsMoment2V(); });
}
