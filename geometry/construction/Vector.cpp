#include "geometry/construction/Vector.h"

#include <algorithm>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorGeometry.h"
#include "geometry/construction/VectorInputs.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr int kVectorType = dmsType::BASE_VECTOR;

// The plane's unit normal and origin.
void PlaneNormalAndOrigin(BaseGeom& plane, Vector3& normal, Vector3& origin)
{
    const CoordinateFrame& frame = plane.get_LSK_in_SKP();
    normal = frame.axes.column(2);
    const double l = length(normal);
    if (l > 0.0)
        normal *= 1.0 / l;
    origin = frame.origin;
}

}  // namespace

dmsVector* AsVector(dmsPassport* object)
{
    if (!object || object->TypeCode() != kVectorType)
        return nullptr;
    return dynamic_cast<dmsVector*>(object->AsResolvedBaseGeom());
}

// ---- dmsVector ----

dmsVector::dmsVector(int methodCode, int paramCount) : BaseGeom(kVectorType, methodCode, paramCount)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Vector));
}

dmsVector::~dmsVector() = default;

bool dmsVector::Fixation()
{
    if (!body)
        return true;
    // The design values are kept in every case, so that the release never puts back stale ones.
    designDirection = direction;
    designStartPoint = startPoint;
    CoordinateFrame b;
    if (FixedBodyFrame(b)) {
        const Matrix3 rt = b.axes.transposed();
        bodyLocalDirection = rt * direction;
        bodyLocalStartPoint = rt * (startPoint - b.origin);
    }
    return true;
}

void dmsVector::ReleaseFixation()
{
    if (body) {
        direction = designDirection;
        startPoint = designStartPoint;
    }
    BringUpToDate();
}

void dmsVector::ApplyBodyPose()
{
    CoordinateFrame b;
    if (!FixedBodyFrame(b))
        return;
    direction = b.axes * bodyLocalDirection;
    startPoint = b.axes * bodyLocalStartPoint + b.origin;
}

bool dmsVector::BindParameters()
{
    binding.Clear();
    if (!BindVectorParameters())
        return false;
    binding.Take(*this);
    return true;
}

bool dmsVector::Recompute()
{
    if (HasFixationParent()) {
        ApplyBodyPose();
        return true;
    }
    // Classes that bind nothing take no snapshot; the others compute only through current links.
    if (binding.taken && !binding.IsCurrent(*this))
        return false;
    return Compute();
}

int dmsVector::PointKeyIndex() const
{
    const dmsDictionary* dictionary = dmsDictionary::Prepare(false);
    return dictionary ? dictionary->FindParamByKey(kVectorType, MethodCode(), dmsKey::keyPOINT) : -1;
}

BaseGeom* dmsVector::GivenStartPoint() const
{
    const int index = PointKeyIndex();
    if (index < 0 || index >= GetParamCount())
        return nullptr;
    dmsPassport* object = GetParam(index);
    if (IsUnsetParameter(object))
        return nullptr;
    return SlotPoint(*this, index);
}

bool dmsVector::StartPointFromKey(const Vector3* fallback)
{
    const int index = PointKeyIndex();
    if (index >= 0 && index < GetParamCount() && !IsUnsetParameter(GetParam(index))) {
        BaseGeom* point = GivenStartPoint();
        return point ? PointPosition(point, startPoint) : MissingParameter();
    }
    if (fallback)
        startPoint = *fallback;
    return true;
}

bool dmsVector::UpdateStartPoint()
{
    const int index = PointKeyIndex();
    if (index >= 0 && index < GetParamCount() && !IsUnsetParameter(GetParam(index)))
        return StartPointFromKey(nullptr);
    dmsPassport* first = GetParamCount() > 0 ? GetParam(0) : nullptr;
    if (!first)
        return true;
    if (dmsVector* source = AsVector(first)) {
        if (!source->BringUpToDate())
            return false;
        startPoint = source->startPoint;
        return true;
    }
    if (first->TypeCode() == dmsType::BASE_NODE) {
        CoordinateFrame frame;
        if (!NodeFrame(first->AsResolvedBaseGeom(), frame))
            return false;
        startPoint = frame.origin;
    }
    return true;
}

void dmsVector::SetStartPointInAssembly(const Vector3& p) { startPoint = AssemblyFrame(*this).toGlobal(p); }

void dmsVector::SetDirectionInAssembly(const Vector3& d) { direction = AssemblyFrame(*this).axes * d; }

bool dmsVector::Fail(int code) const
{
    logErrorArg(10, code, MessageName(this));
    return false;
}

bool dmsVector::MissingParameter() const { return Fail(2); }

bool dmsVector::AllBound(std::initializer_list<const void*> inputs)
{
    for (const void* input : inputs)
        if (!input)
            return false;
    return true;
}

void dmsVector::AddStartPointDependencies(DependencySets& sets)
{
    if (BaseGeom* point = GivenStartPoint())
        sets.AddGeomDependenciesOf(point);
}

namespace {

bool Report(const dmsVector& vector, VectorResult result)
{
    switch (result) {
    case VectorResult::Ok: return true;
    case VectorResult::ZeroLength: logErrorArg(10, 0, MessageName(&vector)); return false;
    case VectorResult::NoDirection: logErrorArg(10, 1, MessageName(&vector)); return false;
    }
    return false;
}

// Binds the three coordinate values of slots first .. first+2, each of the dimension of a length.
bool BindCoordinates(const dmsVector& vector, int first, dmsPassport* (&coordinates)[3], bool& missing)
{
    for (int i = 0; i < 3; ++i) {
        coordinates[i] = SlotValue(vector, first + i);
        if (!coordinates[i]) {
            missing = true;
            return false;
        }
    }
    for (dmsPassport* c : coordinates)
        if (!CheckValueDimension(c, vector, "m"))
            return false;
    return true;
}

bool ReadCoordinates(dmsPassport* const (&coordinates)[3], Vector3& out)
{
    return ReadValue(coordinates[0], out.x) && ReadValue(coordinates[1], out.y) && ReadValue(coordinates[2], out.z);
}

}  // namespace

// ---- "vector" ----

dmsVectorDef::dmsVectorDef() : VectorCommon(dmsMethod::DEFINE, 6) {}

bool dmsVectorDef::BindVectorParameters()
{
    bool missing = false;
    if (BindCoordinates(*this, 0, coordinates, missing))
        return true;
    return missing ? MissingParameter() : false;
}

bool dmsVectorDef::Compute()
{
    if (!AllBound({coordinates[0], coordinates[1], coordinates[2]}))
        return MissingParameter();
    Vector3 c;
    if (!ReadCoordinates(coordinates, c))
        return false;
    Vector3 unit;
    if (!Report(*this, UnitDirection(c, geomZeroTolerance(), unit)))
        return false;
    // Without a "point" the vector starts at the enclosing assembly's origin.
    const Vector3 origin = AssemblyFrame(*this).toGlobal(Vector3{});
    if (!StartPointFromKey(&origin))
        return false;
    SetDirectionInAssembly(unit);
    return true;
}

void dmsVectorDef::CollectParameterDependencies(DependencySets& sets)
{
    for (dmsPassport* c : coordinates)
        sets.AddDependenciesOf(c);
    AddStartPointDependencies(sets);
}

// ---- "vectorX", "vectorY", "vectorZ" ----

dmsVectorAxis::dmsVectorAxis(int methodCode) : VectorCommon(methodCode, 4)
{
    axis = methodCode == dmsMethod::VECTOR_Y ? 1 : methodCode == dmsMethod::VECTOR_Z ? 2 : 0;
}
dmsVectorX::dmsVectorX() : dmsVectorAxis(dmsMethod::VECTOR_X) {}
dmsVectorY::dmsVectorY() : dmsVectorAxis(dmsMethod::VECTOR_Y) {}
dmsVectorZ::dmsVectorZ() : dmsVectorAxis(dmsMethod::VECTOR_Z) {}

bool dmsVectorAxis::BindVectorParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    return node ? true : MissingParameter();
}

bool dmsVectorAxis::Compute()
{
    if (!AllBound({node}))
        return MissingParameter();
    CoordinateFrame frame;
    if (!NodeFrame(node, frame) || !UpdateStartPoint())
        return false;
    direction = frame.axes.column(axis);
    return true;
}

void dmsVectorAxis::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(node);
    AddStartPointDependencies(sets);
}

// ---- "vectorPP" ----

dmsVectorPP::dmsVectorPP() : VectorOfTwo(dmsMethod::VECTOR_PP, 5) {}

bool dmsVectorPP::BindVectorParameters()
{
    BaseGeom* const input = SlotPoint(*this, 0);
    return BindInputs(input, SlotPoint(*this, 1));
}

bool dmsVectorPP::Compute()
{
    if (!AllBound({first, second}))
        return MissingParameter();
    Vector3 p1, p2;
    if (!PointPosition(first, p1) || !PointPosition(second, p2))
        return false;
    if (!StartPointFromKey(&p1))
        return false;
    return Report(*this, UnitDirection(p2 - p1, geomZeroTolerance(), direction));
}

// ---- "vectorVXV" ----

dmsVectorVXV::dmsVectorVXV() : VectorOfTwo(dmsMethod::VECTOR_VXV, 5) {}

bool dmsVectorVXV::BindVectorParameters()
{
    dmsVector* const input = AsVector(GetParam(0));
    return BindInputs(input, AsVector(GetParam(1)));
}

bool dmsVectorVXV::Compute()
{
    if (!InputsCurrent() || !UpdateStartPoint())
        return false;
    return Report(*this,
                  CrossDirection(first->direction, second->direction, geomZeroTolerance(), IsModelFixed(), direction));
}

// ---- "rotate" ----

dmsVectorRotV::dmsVectorRotV() : VectorCommon(dmsMethod::VECTOR_ROTV, 6) {}

bool dmsVectorRotV::BindVectorParameters()
{
    source = AsVector(GetParam(0));
    axis = AsVector(GetParam(1));
    angle = SlotValue(*this, 2);
    if (!source || !axis || !angle)
        return MissingParameter();
    return CheckValueDimension(angle, *this, "rad");
}

bool dmsVectorRotV::Compute()
{
    if (!AllBound({source, axis, angle}))
        return MissingParameter();
    double theta = 0.0;
    if (!source->BringUpToDate() || !axis->BringUpToDate() || !ReadValue(angle, theta) || !UpdateStartPoint())
        return false;
    return Report(*this, RotatedDirection(source->direction, axis->direction, theta, geomZeroTolerance(), direction));
}

void dmsVectorRotV::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(source);
    sets.AddGeomDependenciesOf(axis);
    sets.AddDependenciesOf(angle);
    AddStartPointDependencies(sets);
}

// ---- "vectorToPlane" ----

dmsVectorToPlane::dmsVectorToPlane() : VectorOfTwo(dmsMethod::VECTOR_TO_PLANE, 5) {}

bool dmsVectorToPlane::BindVectorParameters()
{
    dmsVector* const input = AsVector(GetParam(0));
    return BindInputs(input, AsVector(GetParam(1)));
}

bool dmsVectorToPlane::Compute()
{
    if (!InputsCurrent() || !UpdateStartPoint())
        return false;
    return Report(*this, ProjectedDirection(first->direction, second->direction, geomZeroTolerance(), direction));
}

// ---- "mirror" ----

dmsVectorMirror::dmsVectorMirror() : VectorOfTwo(dmsMethod::VECTOR_PLS, 5) {}

bool dmsVectorMirror::BindVectorParameters()
{
    dmsVector* const input = AsVector(GetParam(0));
    return BindInputs(input, SlotGeom(*this, 1, dmsType::BASE_PLANE));
}

bool dmsVectorMirror::Compute()
{
    if (!InputsCurrent())
        return false;
    Vector3 m, o;
    PlaneNormalAndOrigin(*second, m, o);
    const Vector3 mirroredStart = MirroredPoint(first->startPoint, m, o);
    if (!StartPointFromKey(&mirroredStart))
        return false;
    return Report(*this, MirroredDirection(first->direction, m, geomZeroTolerance(), direction));
}

// ---- "reverse" ----

dmsVectorReverse::dmsVectorReverse() : VectorCommon(dmsMethod::REVERSE, 4) {}

bool dmsVectorReverse::BindVectorParameters()
{
    source = AsVector(GetParam(0));
    return source ? true : MissingParameter();
}

bool dmsVectorReverse::Compute()
{
    if (!AllBound({source}))
        return MissingParameter();
    if (!source->BringUpToDate() || !UpdateStartPoint())
        return false;
    direction = -source->direction;
    return true;
}

void dmsVectorReverse::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(source);
    AddStartPointDependencies(sets);
}

// ---- "vectorN" ----

dmsVectorN::dmsVectorN() : VectorCommon(dmsMethod::VECTOR_NODE, 7) {}

bool dmsVectorN::BindVectorParameters()
{
    node = SlotGeom(*this, 0, dmsType::BASE_NODE);
    bool missing = !node;
    if (!missing && BindCoordinates(*this, 1, coordinates, missing))
        return true;
    return missing ? MissingParameter() : false;
}

bool dmsVectorN::Compute()
{
    if (!AllBound({node, coordinates[0], coordinates[1], coordinates[2]}))
        return MissingParameter();
    CoordinateFrame frame;
    Vector3 c;
    if (!NodeFrame(node, frame) || !ReadCoordinates(coordinates, c) || !UpdateStartPoint())
        return false;
    Vector3 unit;
    if (!Report(*this, UnitDirection(c, geomZeroTolerance(), unit)))
        return false;
    direction = frame.axes * unit;
    return true;
}

void dmsVectorN::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(node);
    for (dmsPassport* c : coordinates)
        sets.AddDependenciesOf(c);
    AddStartPointDependencies(sets);
}

// ---- "copy" ----

dmsVectorCopy::dmsVectorCopy() : VectorCommon(dmsMethod::COPY, 4) {}

bool dmsVectorCopy::BindVectorParameters()
{
    source = AsVector(GetParam(0));
    if (!source)
        return MissingParameter();
    if (!source->BringUpToDate())
        return false;
    direction = source->direction;
    SetUpdateLevel(body ? 2 : LevelFromParameters());
    return true;
}

int dmsVectorCopy::LevelFromParameters() const
{
    const BaseGeom* point = GivenStartPoint();
    return point ? point->UpdateLevel() : 0;
}

bool dmsVectorCopy::Compute() { return UpdateStartPoint(); }

void dmsVectorCopy::CollectParameterDependencies(DependencySets& /*sets*/) {}

// ---- "vectorFromPlanes" ----

dmsVectorFromPlanes::dmsVectorFromPlanes() : VectorOfTwo(dmsMethod::VECTOR_FROM_PLANES, 5) {}

bool dmsVectorFromPlanes::BindVectorParameters()
{
    BaseGeom* const input = SlotGeom(*this, 0, dmsType::BASE_PLANE);
    return BindInputs(input, SlotGeom(*this, 1, dmsType::BASE_PLANE));
}

bool dmsVectorFromPlanes::Compute()
{
    if (!InputsCurrent() || !UpdateStartPoint())
        return false;
    const Vector3 n1 = first->get_LSK_in_SKP().axes.column(2);
    const Vector3 n2 = second->get_LSK_in_SKP().axes.column(2);
    return Report(*this, CrossDirection(n1, n2, geomZeroTolerance(), IsModelFixed(), direction));
}

// ---- reference ----

dmsVectorRef::dmsVectorRef() : dmsVector(dmsMethod::REFERENCE, 1) {}

bool dmsVectorRef::BindVectorParameters()
{
    target = AsVector(GetParam(0));
    return target && target != this ? true : MissingParameter();
}

bool dmsVectorRef::Compute()
{
    if (!target || !target->BringUpToDate())
        return false;
    direction = target->direction;
    startPoint = target->startPoint;
    return true;
}
