#include "geometry/construction/Node.h"

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/NodeGeometry.h"
#include "geometry/construction/NodeInputs.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"

using namespace nodeinputs;

namespace {

// The flag code of a flag object; false for anything else.
bool FlagCode(dmsPassport* object, int& out)
{
    auto* flag = dynamic_cast<dmsFlagHolder*>(object);
    if (!flag)
        return false;
    out = flag->FlagValue();
    return true;
}

dmsNode* AsNode(dmsPassport* object)
{
    if (!object || object->TypeCode() != typecode::BASE_NODE)
        return nullptr;
    return dynamic_cast<dmsNode*>(object->AsResolvedBaseGeom());
}

// Brings a node up to date; its frame is then current.
bool NodeIsCurrent(dmsNode* node) { return node && node->BringUpToDate(); }

}  // namespace

// ---- dmsNode ----

dmsNode::dmsNode(int methodCode, int paramCount) : dmsPoint(typecode::BASE_NODE, methodCode, paramCount)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Node));
}

dmsNode::~dmsNode() { DropDrawObject(); }

bool dmsNode::Fixation()
{
    CoordinateFrame bodyFrame;
    if (!FixedBodyFrame(bodyFrame))
        return true;
    m_design_LSK_in_SKP = m_LSK_in_SKP;
    m_LSK_in_parent = FrameRelativeToBody(bodyFrame, m_LSK_in_SKP);
    return true;
}

void dmsNode::ReleaseFixation()
{
    if (body)
        m_LSK_in_SKP = m_design_LSK_in_SKP;
    BringUpToDate();
}

const CoordinateFrame& dmsNode::UpdateGlobalFrame()
{
    CoordinateFrame bodyFrame;
    if (FixedBodyFrame(bodyFrame))
        m_LSK_in_SKP = FrameOnBody(bodyFrame, m_LSK_in_parent);
    return m_LSK_in_SKP;
}

const CoordinateFrame& dmsNode::SetFrameRelative(const CoordinateFrame& f)
{
    CoordinateFrame assemblyFrame;
    const bool inAssembly = AssemblyFrame(*this, assemblyFrame);
    m_LSK_in_SKP = FrameInAssembly(inAssembly ? &assemblyFrame : nullptr, f);
    return m_LSK_in_SKP;
}

bool dmsNode::Rebuild()
{
    binding_.clear();
    return dmsPoint::Rebuild();
}

bool dmsNode::Verify()
{
    binding_.clear();
    return dmsPoint::Verify();
}

bool dmsNode::BindingIsCurrent() const
{
    for (const BoundSlot& slot : binding_)
        if (GetParam(slot.index) != slot.object)
            return false;
    return true;
}

bool dmsNode::Recompute()
{
    if (HasFixationParent()) {
        UpdateGlobalFrame();
        return true;
    }
    // A slot changed since the check (a reform, an edit not yet checked) is bound afresh rather than
    // read through a link that may no longer be valid.
    if (!BindingIsCurrent()) {
        binding_.clear();
        if (!BindParameters())
            return false;
    }
    return Compute();
}

bool dmsNode::BindPoint(int i, BaseGeom*& out)
{
    dmsPassport* object = GetParam(i);
    out = IsPointLike(object) ? object->AsResolvedBaseGeom() : nullptr;
    if (!out)
        return MissingParameter();
    KeepBinding(i, object);
    return true;
}

bool dmsNode::BindVector(int i, BaseGeom*& out)
{
    dmsPassport* object = GetParam(i);
    out = IsVectorLike(object) ? object->AsResolvedBaseGeom() : nullptr;
    if (!out)
        return MissingParameter();
    KeepBinding(i, object);
    return true;
}

bool dmsNode::BindNode(int i, dmsNode*& out)
{
    dmsPassport* object = GetParam(i);
    out = AsNode(object);
    if (!out)
        return MissingParameter();
    KeepBinding(i, object);
    return true;
}

bool dmsNode::BindAngle(int i, dmsPassport*& out)
{
    dmsPassport* object = GetParam(i);
    out = object && AsVariable(object) ? object : nullptr;
    if (!out)
        return MissingParameter();
    KeepBinding(i, object);
    return true;
}

bool dmsNode::CheckAngleUnits(dmsPassport* const* angles, int count) const
{
    for (int i = 0; i < count; ++i)
        if (!CheckValueDimension(angles[i], *this, "rad"))
            return false;
    return true;
}

bool dmsNode::ReadRotationVector(dmsPassport* const* angles, Vector3& out) const
{
    for (std::uint8_t i = 0; i < 3; ++i)
        if (!ReadValue(angles[i], out.element(i)))
            return false;
    return true;
}

// ---- node: rotation vector in the assembly's axes ----

dmsNodeEuler::dmsNodeEuler() : NodeCommon(dmsMethod::NODE_EULER, 6) {}

bool dmsNodeEuler::BindParameters()
{
    if (!BindPoint(0, centre))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!BindAngle(i + 1, angles[i]))
            return false;
    return CheckAngleUnits(angles, 3);
}

bool dmsNodeEuler::Compute()
{
    Vector3 c, r;
    if (!PointPosition(centre, c) || !ReadRotationVector(angles, r))
        return false;
    CoordinateFrame assemblyFrame;
    const bool inAssembly = AssemblyFrame(*this, assemblyFrame);
    m_LSK_in_SKP = EulerNodeFrame(inAssembly ? &assemblyFrame : nullptr, c, r);
    return true;
}

void dmsNodeEuler::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(centre);
    for (dmsPassport* angle : angles)
        sets.AddDependenciesOf(angle);
}

// ---- nodePNFi: rotation vector in a base node's axes ----

dmsNodeEulerN::dmsNodeEulerN() : NodeCommon(dmsMethod::NODE_P_N_EULER, 7) {}

bool dmsNodeEulerN::BindParameters()
{
    if (!BindPoint(0, centre) || !BindNode(1, base))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!BindAngle(i + 2, angles[i]))
            return false;
    return CheckAngleUnits(angles, 3);
}

bool dmsNodeEulerN::Compute()
{
    Vector3 c, r;
    if (!PointPosition(centre, c) || !NodeIsCurrent(base) || !ReadRotationVector(angles, r))
        return false;
    m_LSK_in_SKP = EulerInNodeFrame(base->m_LSK_in_SKP.axes, c, r);
    return true;
}

void dmsNodeEulerN::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(centre);
    sets.AddGeomDependenciesOf(base);
    for (dmsPassport* angle : angles)
        sets.AddDependenciesOf(angle);
}

// ---- nodePoint ----

dmsNodeP::dmsNodeP() : NodeCommon(dmsMethod::NODE_P, 3) {}

bool dmsNodeP::BindParameters() { return BindPoint(0, centre); }

bool dmsNodeP::Compute()
{
    Vector3 c;
    if (!PointPosition(centre, c))
        return false;
    SetFrameRelative(CoordinateFrame{});
    m_LSK_in_SKP.origin = c;
    return true;
}

void dmsNodeP::CollectParameterDependencies(DependencySets& sets) { sets.AddGeomDependenciesOf(centre); }

// ---- nodePN ----

dmsNodePN::dmsNodePN() : NodeCommon(dmsMethod::DEFINE, 4) {}

bool dmsNodePN::BindParameters() { return BindPoint(0, centre) && BindNode(1, orientation); }

bool dmsNodePN::Compute()
{
    Vector3 c;
    if (!PointPosition(centre, c) || !NodeIsCurrent(orientation))
        return false;
    m_LSK_in_SKP.origin = c;
    m_LSK_in_SKP.axes = orientation->m_LSK_in_SKP.axes;
    return true;
}

void dmsNodePN::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(centre);
    sets.AddGeomDependenciesOf(orientation);
}

// ---- nodePV ----

dmsNodePV::dmsNodePV() : NodeCommon(dmsMethod::NODE_PV, 7) {}

bool dmsNodePV::BindParameters()
{
    int code = 0;
    if (!BindPoint(0, centre))
        return false;
    mainAxis = GetParam(1);
    if (!FlagCode(mainAxis, code))
        return MissingParameter();
    KeepBinding(1, mainAxis);
    if (!BindVector(2, direction))
        return false;
    addAxis = IsUnset(GetParam(3)) ? nullptr : GetParam(3);
    if (addAxis && !FlagCode(addAxis, code))
        return MissingParameter();
    KeepBinding(3, GetParam(3));
    addDirection = nullptr;
    if (IsUnset(GetParam(4))) {
        KeepBinding(4, GetParam(4));
        return true;
    }
    return BindVector(4, addDirection);
}

bool dmsNodePV::Compute()
{
    AxisNodeInput in;
    if (!PointPosition(centre, in.v) || !FlagCode(mainAxis, in.mainFlag))
        return false;
    const Vector3 c = in.v;
    if (!VectorDirection(direction, in.v))
        return false;
    int code = 0;
    if (addAxis && FlagCode(addAxis, code))
        in.addFlag = code;
    if (addDirection) {
        // The additional vector is read only for two different axes; the same axis twice is
        // reported without it.
        const auto mainIndex = AxisIndexOfFlag(in.mainFlag);
        const auto addIndex = in.addFlag ? AxisIndexOfFlag(*in.addFlag) : std::optional<int>(0);
        Vector3 w;
        if (mainIndex && addIndex && *mainIndex != *addIndex && !VectorDirection(addDirection, w))
            return false;
        in.w = w;
    }
    CoordinateFrame assemblyFrame;
    if (AssemblyFrame(*this, assemblyFrame))
        in.assembly = &assemblyFrame;
    in.zero = zeroTolerance();
    const AxisNodeOutcome out = AxisNodeAxes(in);
    if (out.additionalAxisIgnored) {
        logErrorArg(11, 2, MessageName(this));
        flushMessages();
    }
    switch (out.result) {
    case NodeFrameResult::Ok: break;
    case NodeFrameResult::ParallelVectors: logErrorArg(11, 0, MessageName(this)); return false;
    case NodeFrameResult::SameAxes: logErrorArg(11, 3, MessageName(this)); return false;
    case NodeFrameResult::BadAxisFlag: return false;
    }
    m_LSK_in_SKP.axes = out.axes;
    m_LSK_in_SKP.origin = c;
    return true;
}

DependencySets dmsNodePV::CollectDependencies()
{
    // The additional vector counts also while the node sits on a body.
    DependencySets sets = dmsNode::CollectDependencies();
    if (addDirection)
        sets.AddGeomDependenciesOf(addDirection);
    return sets;
}

void dmsNodePV::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(centre);
    sets.AddGeomDependenciesOf(direction);
}

// ---- nodeXY ... nodeZY ----

dmsNodeTwoVectors::dmsNodeTwoVectors(int methodCode) : NodeCommon(methodCode, 5), order_(TwoVectorNodeOrder(methodCode))
{
}

bool dmsNodeTwoVectors::BindParameters()
{
    return BindPoint(0, centre) && BindVector(1, first) && BindVector(2, second);
}

bool dmsNodeTwoVectors::Compute()
{
    Vector3 c, u, w;
    if (!PointPosition(centre, c) || !VectorDirection(first, u) || !VectorDirection(second, w))
        return false;
    Matrix3 axes;
    if (TwoVectorNodeAxes(order_, u, w, geomZeroTolerance(), axes) != NodeFrameResult::Ok) {
        logErrorArg(11, 0, MessageName(this));
        return false;
    }
    m_LSK_in_SKP.origin = c;
    m_LSK_in_SKP.axes = axes;
    return true;
}

void dmsNodeTwoVectors::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(centre);
    sets.AddGeomDependenciesOf(first);
    sets.AddGeomDependenciesOf(second);
}

dmsNodeXY::dmsNodeXY() : dmsNodeTwoVectors(dmsMethod::NODE_XY) {}
dmsNodeXZ::dmsNodeXZ() : dmsNodeTwoVectors(dmsMethod::NODE_XZ) {}
dmsNodeYZ::dmsNodeYZ() : dmsNodeTwoVectors(dmsMethod::NODE_YZ) {}
dmsNodeYX::dmsNodeYX() : dmsNodeTwoVectors(dmsMethod::NODE_YX) {}
dmsNodeZX::dmsNodeZX() : dmsNodeTwoVectors(dmsMethod::NODE_ZX) {}
dmsNodeZY::dmsNodeZY() : dmsNodeTwoVectors(dmsMethod::NODE_ZY) {}

// ---- copy ----

dmsNodeCopy::dmsNodeCopy() : NodeCommon(dmsMethod::COPY, 3) {}

bool dmsNodeCopy::BindParameters()
{
    if (!BindNode(0, source))
        return false;
    if (!source->BringUpToDate())
        return false;
    m_LSK_in_SKP = source->m_LSK_in_SKP;
    SetUpdateLevel(body ? 2 : 0);
    return true;
}

// ---- reference ----

dmsNodeRef::dmsNodeRef() : dmsNode(dmsMethod::REFERENCE, 1) {}

bool dmsNodeRef::BindParameters() { return BindNode(0, referenced) && referenced->BringUpToDate(); }

bool dmsNodeRef::Compute()
{
    if (!NodeIsCurrent(referenced))
        return false;
    m_LSK_in_SKP = referenced->m_LSK_in_SKP;
    return true;
}

// ---- the node system of an assembly ----

dmsNodeSystem::dmsNodeSystem() : SystemCommon<dmsNode>(dmsMethod::CONST_METHOD, 0) {}

bool dmsNodeSystem::Compute()
{
    SetFrameRelative(ownFrame);
    return true;
}
