#include "mechanics/orientation/dmsOrientation.h"

#include <algorithm>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/construction/Node.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/orientation/OrientationAngles.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"

using Mekvora::Orientation::IsSingularKey;
using Mekvora::Orientation::RotationSequence;

namespace {

dmsNode* NodeOf(dmsPassport* slot)
{
    dmsPassport* object = slot ? slot->GetResolvedTarget() : nullptr;
    return object ? dynamic_cast<dmsNode*>(object) : nullptr;
}

// The body a node is fixed on as it stands now; null when it is free.
dmsBody* BodyOfNode(const dmsNode* node) { return node ? dynamic_cast<dmsBody*>(node->body) : nullptr; }

std::optional<int> FlagOf(dmsPassport* slot)
{
    if (!slot)
        return std::nullopt;
    if (auto* flag = dynamic_cast<dmsFlagHolder*>(slot))
        return flag->FlagValue();
    if (auto* flag = dynamic_cast<dmsFlagHolder*>(slot->GetResolvedTarget()))
        return flag->FlagValue();
    return std::nullopt;
}

void WriteAxes(const Matrix3& axes, SensorFrame& frame)
{
    frame.position = {0, 0, 0};
    std::copy(std::begin(axes.m), std::end(axes.m), frame.axes.begin());
}

}  // namespace

// ---- the angle sensors ----

template <int I, int J, int K, int L>
class dmsAngleThreeRotation final : public AngleThreeRotationBase {
public:
    using Sequence = RotationSequence<J, K, L>;
    explicit dmsAngleThreeRotation(dmsOrientation* owner) : AngleThreeRotationBase(owner) {}

    int AngleIndex() const override { return I; }
    int Axis(int rotation) const override { return rotation == 0 ? J : rotation == 1 ? K : L; }

protected:
    double KeyOf(const Matrix3& R) const override { return Sequence::Key(R); }
    double AngleOf(const Matrix3& R) const override { return Sequence::template Angle<I>(R); }
    Vector3 RateRowOf(const Matrix3& R) const override { return Sequence::template RateRow<I>(R); }
    void RatesOf(const Matrix3& R, const Vector3& W, const Vector3& Wdot, double& first, double* second) const override
    {
        Sequence::template Rates<I>(R, W, Wdot, first, second);
    }
};

AngleThreeRotationBase::AngleThreeRotationBase(dmsOrientation* owner) : dmsSensor(methodcode::PROGRAMM), owner_(owner)
{
    Unit unit;
    unit.exponents[kAngle] = 1;
    unit.quantityCode = kQuantityAngle;
    SetVariableUnit(unit);
    SetChannel(2);
    SetRefreshEachStep(true);
    SetComputed(0.0, false);
    MarkInternal();
}

dmsNode* AngleThreeRotationBase::Node(int index) const
{
    dmsNode* kept = index == 0 ? firstNode_ : secondNode_;
    return kept && owner_ && owner_->GetParam(index) == (index == 0 ? firstSlot_ : secondSlot_) ? kept : nullptr;
}

bool AngleThreeRotationBase::Held(dmsNode*& first, dmsNode*& second) const
{
    first = Node(0);
    second = Node(1);
    return first && second;
}

bool AngleThreeRotationBase::Frames(dmsNode* first, dmsNode* second, Matrix3& A1, Matrix3& R)
{
    bool ok = first->BringUpToDate();
    if (ok)
        ok = second->BringUpToDate();
    A1 = first->m_LSK_in_SKP.axes;
    R = A1.transposed() * second->m_LSK_in_SKP.axes;
    return ok;
}

void AngleThreeRotationBase::TakeNodes()
{
    // Taken from the owner's slots, whose objects are kept to tell later whether the slots still hold
    // them: a node deleted since leaves its slot empty.
    firstSlot_ = owner_ ? owner_->GetParam(0) : nullptr;
    secondSlot_ = owner_ ? owner_->GetParam(1) : nullptr;
    firstNode_ = NodeOf(firstSlot_);
    secondNode_ = NodeOf(secondSlot_);
    firstBody_ = BodyOfNode(firstNode_);
    secondBody_ = BodyOfNode(secondNode_);
}

bool AngleThreeRotationBase::Verify()
{
    TakeNodes();
    RecomputeUpdateLevel();
    if (!firstNode_ || !secondNode_) {
        SetValid(false);
        return false;
    }
    Compute();
    return true;
}

void AngleThreeRotationBase::Compute()
{
    dmsNode *first, *second;
    if (!Held(first, second)) {
        SetValid(false);
        return;
    }
    Matrix3 A1, R;
    const bool ok = Frames(first, second, A1, R);
    if (IsSingularKey(KeyOf(R))) {
        SetValid(false);
        MarkCurrent();
        return;
    }
    SetComputed(AngleOf(R), ok);
    MarkCurrent();
}

bool AngleThreeRotationBase::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    // The nodes are taken again: one deleted since the check must not be reached.
    if (!owner_ || !owner_->RereadNodes())
        return false;
    TakeNodes();
    if (firstBody_ && firstNode_)
        firstNodeInBody_ = firstBody_->globalFrame().axes.transposed() * firstNode_->m_LSK_in_SKP.axes;
    return true;
}

DependencySets AngleThreeRotationBase::CollectDependencies()
{
    DependencySets sets;
    sets.AddGeomDependenciesOf(Node(0));
    sets.AddGeomDependenciesOf(Node(1));
    return sets;
}

void AngleThreeRotationBase::RecomputeUpdateLevel()
{
    int level = 2;
    for (const dmsNode* node : {Node(0), Node(1)})
        if (node)
            level = std::max(level, node->UpdateLevel());
    SetChannel(static_cast<std::uint64_t>(level));
}

bool AngleThreeRotationBase::Kinematic(dmsNode*& first, dmsNode*& second, dmsBody*& b1, dmsBody*& b2) const
{
    if (!Held(first, second))
        return false;
    b1 = BodyOfNode(first);
    b2 = BodyOfNode(second);
    return b1 && b2;
}

bool AngleThreeRotationBase::IsKinematic() const
{
    dmsNode *first, *second;
    dmsBody *b1, *b2;
    return Kinematic(first, second, b1, b2);
}

dmsPassport* AngleThreeRotationBase::MeasuredBody(int index) const { return BodyOfNode(Node(index == 0 ? 0 : 1)); }

bool AngleThreeRotationBase::MeasuredFrame(int index, SensorFrame& frame) const
{
    const dmsNode* node = Node(index == 0 ? 0 : 1);
    if (!node)
        return false;
    WriteAxes(node->m_LSK_in_SKP.axes, frame);
    return true;
}

void AngleThreeRotationBase::RelativeRates(const dmsBody* b1, const dmsBody* b2, const Matrix3& A1,
                                           bool withAccelerations, Vector3& W, Vector3& Wdot)
{
    const Vector3 w1 = b1->angularVelocity(), w2 = b2->angularVelocity();
    const Matrix3 At = A1.transposed();
    W = At * (w2 - w1);
    // The rate of Ω taken in node 1's axes, which turn with body 1.
    Vector3 rate = -cross(w1, w2 - w1);
    if (withAccelerations)
        rate = rate + (b2->angularAcceleration() - b1->angularAcceleration());
    Wdot = At * rate;
}

bool AngleThreeRotationBase::Derivative(double& out, bool second, bool withAccelerations)
{
    dmsNode *n1, *n2;
    dmsBody *b1, *b2;
    if (!Kinematic(n1, n2, b1, b2))
        return false;
    Matrix3 A1, R;
    const bool ok = Frames(n1, n2, A1, R);
    if (IsSingularKey(KeyOf(R)))
        return false;
    Vector3 W, Wdot;
    RelativeRates(b1, b2, A1, withAccelerations, W, Wdot);
    double first = 0, secondValue = 0;
    RatesOf(R, W, Wdot, first, second ? &secondValue : nullptr);
    out = second ? secondValue : first;
    return ok;
}

bool AngleThreeRotationBase::FirstDerivative(double& out) { return Derivative(out, false, true); }

bool AngleThreeRotationBase::SecondDerivative(double& out) { return Derivative(out, true, true); }

bool AngleThreeRotationBase::FillJacobian(double* rows)
{
    dmsNode *n1, *n2;
    dmsBody *b1, *b2;
    if (!rows || !Kinematic(n1, n2, b1, b2))
        return false;
    Matrix3 A1, R;
    const bool ok = Frames(n1, n2, A1, R);
    if (IsSingularKey(KeyOf(R)))
        return false;
    // dθ/dt = r·A1ᵀ(ω2 − ω1) = g·(ω1 − ω2) with g = −A1·r.
    const Vector3 g = -(A1 * RateRowOf(R));
    const double values[12] = {0, 0, 0, g.x, g.y, g.z, 0, 0, 0, -g.x, -g.y, -g.z};
    std::copy(std::begin(values), std::end(values), rows);
    return ok;
}

bool AngleThreeRotationBase::FillAccelerationTerm(double& out) { return Derivative(out, true, false); }

// ---- the orientation object ----

dmsOrientation::dmsOrientation() : dmsPassport(dmsType::SENSOR_ARRAY, kMethodCode, 5, std::nullopt, nullptr) {}

int dmsOrientation::GetTargetType() const { return typecode::SENSOR; }

bool dmsOrientation::ReadParameters(std::array<int, 3>* axes)
{
    if (!NodeOf(GetParam(0)) || !NodeOf(GetParam(1)))
        return false;
    if (axes)
        for (int i = 0; i < 3; ++i) {
            const std::optional<int> flag = FlagOf(GetParam(2 + i));
            if (!flag)
                return false;
            (*axes)[static_cast<std::size_t>(i)] = *flag;
        }
    return true;
}

void dmsOrientation::ForgetDeletedSensors()
{
    // A sensor deleted on its own has left the children: its pointer is dropped, never followed.
    const auto& children = GetChildren();
    for (AngleThreeRotationBase*& sensor : angleSensors_)
        if (sensor && std::find(children.begin(), children.end(), sensor) == children.end())
            sensor = nullptr;
}

void dmsOrientation::DeleteSensors()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    for (AngleThreeRotationBase*& sensor : angleSensors_) {
        if (sensor) {
            if (store)
                store->DeleteObject(sensor);
            else
                delete sensor;
        }
        sensor = nullptr;
    }
}

bool dmsOrientation::Update()
{
    ForgetDeletedSensors();
    for (const AngleThreeRotationBase* sensor : angleSensors_)
        if (sensor && sensor->HasUsers()) {
            logErrorArg(20, 55, FullDottedName(this));
            return false;
        }
    DeleteSensors();
    std::array<int, 3> flags{};
    if (!ReadParameters(&flags)) {
        logErrorArg(5, 1, FullDottedName(this));
        return false;
    }
    std::array<int, 3> axes{};
    for (int i = 0; i < 3; ++i) {
        axes[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(i)] - kFlagAxisX;
        if (axes[static_cast<std::size_t>(i)] < 0 || axes[static_cast<std::size_t>(i)] > 2) {
            logErrorArg(20, 56, FullDottedName(this));
            return false;
        }
    }
    if (axes[0] == axes[1] || axes[1] == axes[2]) {
        logErrorArg(20, 56, FullDottedName(this));
        return false;
    }
    static const char* const kNames[3] = {"fiI", "fiJ", "fiK"};
    dmsObjectStore* store = dmsObjectStore::Current();
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<AngleThreeRotationBase> made = MakeAngleThreeRotation(this, i, axes[0], axes[1], axes[2]);
        AngleThreeRotationBase* raw = made.release();
        AddChild(raw, true, true);
        dmsNameTable::Register(EnsureNameTable(), kNames[i], raw, true);
        if (store) {
            store->objectList.Append(raw);
            store->dependencyGraph.SetDependencies(raw, {this});
        }
        angleSensors_[static_cast<std::size_t>(i)] = raw;
        raw->Verify();
    }
    return true;
}

bool dmsOrientation::Verify()
{
    if (!ReadParameters(nullptr)) {
        logErrorArg(5, 1, FullDottedName(this));
        return false;
    }
    // Without its sensors (after a failed rebuild) the object measures nothing.
    ForgetDeletedSensors();
    if (std::any_of(angleSensors_.begin(), angleSensors_.end(), [](auto* s) { return s == nullptr; })) {
        logErrorArg(5, 1, FullDottedName(this));
        return false;
    }
    bool ok = true;
    for (AngleThreeRotationBase* sensor : angleSensors_)
        ok = sensor->Verify() && ok;
    return ok;
}

namespace {

template <int J, int K, int L>
std::unique_ptr<AngleThreeRotationBase> MakeOfSequence(dmsOrientation* owner, int i)
{
    switch (i) {
    case 0: return std::make_unique<dmsAngleThreeRotation<0, J, K, L>>(owner);
    case 1: return std::make_unique<dmsAngleThreeRotation<1, J, K, L>>(owner);
    case 2: return std::make_unique<dmsAngleThreeRotation<2, J, K, L>>(owner);
    default: return nullptr;
    }
}

dmsPassport* MakeOrientation(int /*type*/, int method)
{
    return method == dmsOrientation::kMethodCode ? new dmsOrientation() : nullptr;
}

}  // namespace

std::unique_ptr<AngleThreeRotationBase> MakeAngleThreeRotation(dmsOrientation* owner, int i, int j, int k, int l)
{
    switch (j * 9 + k * 3 + l) {
    case 0 * 9 + 1 * 3 + 0: return MakeOfSequence<0, 1, 0>(owner, i);
    case 0 * 9 + 1 * 3 + 2: return MakeOfSequence<0, 1, 2>(owner, i);
    case 0 * 9 + 2 * 3 + 0: return MakeOfSequence<0, 2, 0>(owner, i);
    case 0 * 9 + 2 * 3 + 1: return MakeOfSequence<0, 2, 1>(owner, i);
    case 1 * 9 + 0 * 3 + 1: return MakeOfSequence<1, 0, 1>(owner, i);
    case 1 * 9 + 0 * 3 + 2: return MakeOfSequence<1, 0, 2>(owner, i);
    case 1 * 9 + 2 * 3 + 0: return MakeOfSequence<1, 2, 0>(owner, i);
    case 1 * 9 + 2 * 3 + 1: return MakeOfSequence<1, 2, 1>(owner, i);
    case 2 * 9 + 0 * 3 + 1: return MakeOfSequence<2, 0, 1>(owner, i);
    case 2 * 9 + 0 * 3 + 2: return MakeOfSequence<2, 0, 2>(owner, i);
    case 2 * 9 + 1 * 3 + 0: return MakeOfSequence<2, 1, 0>(owner, i);
    case 2 * 9 + 1 * 3 + 2: return MakeOfSequence<2, 1, 2>(owner, i);
    default: return nullptr;
    }
}

void InstallOrientationObject() { RegisterObjectCreator(dmsType::SENSOR_ARRAY, &MakeOrientation); }
