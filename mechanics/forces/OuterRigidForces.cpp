#include "mechanics/forces/OuterRigidForces.h"

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"

namespace {

constexpr int kSlots = 5;

bool IsOrdinaryBody(const dmsPassport* object) { return dynamic_cast<const dmsBodyClassic*>(object) != nullptr; }

dmsObjList* ListOf(dmsPassport* parameter)
{
    dmsPassport* target = parameter ? parameter->GetTarget() : nullptr;
    return dynamic_cast<dmsObjList*>(target ? target : parameter);
}

std::vector<dmsPassport*> ElementsOf(const dmsObjList* list)
{
    std::vector<dmsPassport*> out;
    const int n = list ? list->ElementCount() : 0;
    for (int i = 1; i <= n; ++i)
        out.push_back(list->TargetElement(i));
    return out;
}

}  // namespace

Matrix3 MultiplyTransposed(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += a.element(i, k) * b.element(j, k);
            out.element(i, j) = sum;
        }
    return out;
}

Wrench TransformWrench(const Matrix3& a, const Wrench& w) { return {a * w.force, a * w.moment}; }

std::string AttachedBodyNameOf(const dmsForceElement& element, int k)
{
    const auto& bodies = const_cast<dmsForceElement&>(element).BodyBinding().Bodies();
    if (k < 0 || static_cast<std::size_t>(k) >= bodies.size())
        return {};
    return FullDottedName(bodies[static_cast<std::size_t>(k)]);
}

Matrix3 AttachedBodyOrientationOf(const dmsForceElement& element, int k, const Matrix3& m)
{
    if (k < 0 || k >= element.BodyCount())
        return Matrix3::identity();
    return MultiplyTransposed(element.Block(k).globalFrame().axes, m);
}

Vector3 AttachedBodyPointOf(const dmsForceElement& element, int k, const CoordinateFrame& f)
{
    if (k < 0 || k >= element.BodyCount())
        return {};
    return f.axes.transposed() * (element.Block(k).globalFrame().origin - f.origin);
}

// ---- forceOutRigid ----

dmsForceOutRigid::dmsForceOutRigid() : dmsForceElement(1, methodcode::FORCE_OUT_RIGID, kSlots) {}

bool dmsForceOutRigid::Verify()
{
    if (!dmsImage::Verify())
        return false;
    body_ = GetParam(0);
    node_ = GetParam(1);
    if (!IsOrdinaryBody(body_)) {
        logErrorArg(19, 193, FullDottedName(this));
        return false;
    }
    BodyBinding().BindNodes({body_}, {node_});
    InitActiveState();
    return true;
}

void dmsForceOutRigid::SetWrench(const Wrench& w, const Matrix3& m) { wrench_ = TransformWrench(m, w); }

bool dmsForceOutRigid::EvaluateActiveForces()
{
    if (BodyCount() > 0)
        Block(0).Motion().appliedWrench = wrench_;
    return true;
}

// ---- forcesOutRigid ----

dmsForcesOutRigid::dmsForcesOutRigid() : dmsForceElement(0, methodcode::FORCES_OUT_RIGID, kSlots) {}

bool dmsForcesOutRigid::Verify()
{
    if (!dmsImage::Verify())
        return false;
    const dmsObjList* bodyList = ListOf(GetParam(0));
    const dmsObjList* nodeList = ListOf(GetParam(1));
    const std::vector<dmsPassport*> bodies = ElementsOf(bodyList);
    const std::vector<dmsPassport*> nodes = ElementsOf(nodeList);
    if (bodies.empty()) {
        logErrorArg(19, 183, FullDottedName(this));
        return false;
    }
    if (bodies.size() != nodes.size()) {
        logErrorArg(19, 184, FullDottedName(this));
        return false;
    }
    if (!bodyList->CheckElementTypes(typecode::BODY, true, this) ||
        !(nodeList && nodeList->CheckElementTypes(typecode::BASE_NODE, true, this)))
        return false;
    for (dmsPassport* body : bodies)
        if (!IsOrdinaryBody(body)) {
            logErrorArg(19, 193, FullDottedName(this));
            return false;
        }
    bodies_ = bodies;
    Init(static_cast<int>(bodies_.size()), 0);
    nodes_ = nodes;
    BodyBinding().BindNodes(bodies_, nodes_);
    InitActiveState();
    return true;
}

void dmsForcesOutRigid::SetWrenches(const std::vector<Wrench>& wrenches, const Matrix3& m)
{
    wrenches_.assign(wrenches.size(), Wrench{});
    for (std::size_t i = 0; i < wrenches.size(); ++i)
        wrenches_[i] = TransformWrench(m, wrenches[i]);
}

bool dmsForcesOutRigid::EvaluateActiveForces()
{
    const std::size_t n = std::min(wrenches_.size(), static_cast<std::size_t>(BodyCount()));
    for (std::size_t i = 0; i < n; ++i)
        Block(static_cast<int>(i)).Motion().appliedWrench = wrenches_[i];
    return true;
}

void RegisterOuterRigidForces()
{
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_OUT_RIGID,
                               []() -> dmsPassport* { return new dmsForceOutRigid(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCES_OUT_RIGID,
                               []() -> dmsPassport* { return new dmsForcesOutRigid(); });
}
