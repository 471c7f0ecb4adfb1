/*
 * Holds the common part of the point classes and the functions through which constructions read
 * points, vectors, planes, nodes and values. BindSlots checks a point's parameters and remembers
 * the accepted objects; Recompute then runs ComputePosition only while the parameters are still
 * those objects. Between Fixation and ReleaseFixation the position follows the body's frame
 * instead of the inputs. The readers of geometry bring an object up to date before they take
 * anything from it, and return false when that fails.
 */
#include "geometry/construction/Point.h"

#include <cmath>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "model/core/CoreServices.h"
#include "model/core/PosTraceCheck.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "platform/geomkernel/Geometry.h"
#include "solver/atoms/Part.h"

namespace {

// Null until SetPointVectorReader is called; up to then ReadVectorGeometry returns false for every
// vector.
PointVectorReader g_vectorReader = nullptr;

std::optional<BaseGeom::DistanceEntity> PointEntity(const Vector3& p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return std::nullopt;
    const RGK::Math::Vector3D at(p.x, p.y, p.z);
    RGK::Geometry::Point point;
    if (RGK::Geometry::Point::Create(RGK::Common::Context(), at, point) != RGK::Common::Success)
        return std::nullopt;
    return BaseGeom::DistanceEntity(point.GetCoords());
}

// False for null and for a body that is not a Part, with out left alone. The callers differ then:
// UpdateGlobalPosition keeps the last position, Fixation stores the global one as body-local.
bool BodyFrameOf(dmsPassport* body, CoordinateFrame& out)
{
    const Part* part = dynamic_cast<const Part*>(body);
    if (!part)
        return false;
    out = part->globalFrame();
    return true;
}

// The case numbers must follow the order of the enum Slot, since BindSlots casts a kind to int to
// get here. Value and BodyList are handled there and never reach this table.
int32_t RequiredType(int slot)
{
    switch (slot) {
    case 0: return typecode::BASE_POINT;
    case 1: return typecode::BASE_VECTOR;
    case 2: return typecode::BASE_PLANE;
    case 3: return typecode::BASE_NODE;
    case 4: return typecode::BASE_LINE;
    default: return 0;
    }
}

// An object of type actual may stand where required is asked for: the type itself or one the
// vocabulary accepts in its place (a node where a point is asked for).
bool FitsType(int32_t actual, int32_t required)
{
    if (actual == required)
        return true;
    // Without a dictionary only the exact type fits.
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return dictionary && dictionary->IsSubtype(actual, required);
}

// The unit of a value object; a value without one counts as a pure number.
Unit UnitOfValue(dmsPassport* value)
{
    if (const dmsBaseVariable* variable = AsVariable(value))
        return variable->VariableUnit();
    ModelUnit unit;
    if (value && value->GetUnit(unit))
        return unit;
    return Unit{};
}

// True when the value has the dimension of the expected unit text ("" a pure number). Otherwise
// (5,103) naming the value, the point, the expected unit and the value's unit.
bool CheckValueUnit(const dmsPassport& point, dmsPassport* value, const char* expectedText)
{
    Unit expected;
    if (*expectedText) {
        const ParsedUnit parsed = parseUnitExpression(expectedText);
        // An expected text that cannot be parsed sets no demand, so the value is accepted.
        if (!parsed.ok)
            return true;
        expected = parsed.unit;
    }
    // A plain number given for this parameter alone takes the expected unit (MatchUnit); anything
    // else must have its dimension.
    dmsBaseVariable* variable = AsVariable(value);
    if (variable ? variable->MatchUnit(expected) : UnitOfValue(value).sameDimension(expected))
        return true;
    const Unit actual = UnitOfValue(value);
    logError(5, 103);
    addMessageArg(FullDottedName(value));
    addMessageArg(FullDottedName(&point));
    addMessageArg(UnitText(expected));
    addMessageArg(UnitText(actual));
    return false;
}

}  // namespace

// ---- reading the inputs ----

bool IsOptionalUnset(const dmsPassport* object) { return !object || (object->IsInternal() && object->IsUnnamed()); }

// Reads the position as it stands, without recomputing; ReadPointPosition brings the point up to
// date first.
bool PointPositionOf(BaseGeom& point, Vector3& out)
{
    if (auto* p = dynamic_cast<BasePoint*>(&point)) {
        p->GetPosition(out);
        return true;
    }
    // A node stands as a point at its origin.
    const NodeServices& nodes = Nodes();
    CoordinateFrame frame;
    // The node services are function pointers that may be unset, so they are tested before the
    // first call through them.
    if (!nodes.IsNode || !nodes.GlobalFrame || !nodes.IsNode(&point) || !nodes.GlobalFrame(&point, frame))
        return false;
    out = frame.origin;
    return true;
}

bool ReadPointPosition(BaseGeom* point, Vector3& out)
{
    return point && point->BringUpToDate() && PointPositionOf(*point, out);
}

// Returns the reader it replaces, so that a caller can put it back later.
PointVectorReader SetPointVectorReader(PointVectorReader reader)
{
    const PointVectorReader previous = g_vectorReader;
    g_vectorReader = reader;
    return previous;
}

bool ReadVectorGeometry(BaseGeom* vector, Vector3& direction, Vector3& startPoint)
{
    return vector && g_vectorReader && vector->BringUpToDate() && g_vectorReader(*vector, direction, startPoint);
}

bool ReadPlaneFrame(BaseGeom* plane, CoordinateFrame& out)
{
    if (!plane || !plane->BringUpToDate())
        return false;
    out = plane->get_LSK_in_SKP();
    return true;
}

bool ReadNodeFrame(dmsPassport* node, CoordinateFrame& out)
{
    const NodeServices& nodes = Nodes();
    if (!node || !nodes.IsNode || !nodes.BringUpToDate || !nodes.GlobalFrame || !nodes.IsNode(node))
        return false;
    return nodes.BringUpToDate(node) && nodes.GlobalFrame(node, out);
}

bool ReadPointValue(dmsPassport* value, double& out)
{
    dmsBaseVariable* variable = AsVariable(value);
    // Infinity passes, NaN does not. On a NaN out has already been written, so it must not be used
    // after false.
    return variable && variable->CurrentValue(out) && !std::isnan(out);
}

// ---- BasePoint ----

void BasePoint::LocalToGlobal(const Vector3& local)
{
    const assembly* model = GetAssembly(true);
    // With no enclosing assembly the local coordinates are taken as global ones.
    position = model ? model->placement.toGlobal(local) : local;
}

std::optional<BaseGeom::DistanceEntity> BasePoint::copy_rgk_body_in_LSK() const { return PointEntity(position); }

std::optional<BaseGeom::DistanceEntity> BasePoint::copy_rgk_body_in_SK(const CoordinateFrame& frame) const
{
    // The transpose undoes the rotation because the axes are orthonormal. With unit axes and the
    // frame's origin at (1,0,0), the position (3,0,0) becomes (2,0,0).
    return PointEntity(frame.axes.transposed() * (position - frame.origin));
}

// ---- BaseFixablePoint ----

BaseFixablePoint::BaseFixablePoint(int methodCode, int paramCount)
    : BasePoint(typecode::BASE_POINT, methodCode, paramCount)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Point));
}

int BaseFixablePoint::StyleIndex() const
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return dictionary ? dictionary->FindParamByKey(TypeCode(), MethodCode(), dmsKey::keyPNTSTYLE) : -1;
}

void BaseFixablePoint::SetMarkerStyle(dmsPassport* style)
{
    // The reset comes first, so an unset parameter, an object that holds no flag or any other flag
    // value ends as the plain point.
    markerStyle = 0;
    if (IsOptionalUnset(style))
        return;
    const auto* flag = dynamic_cast<const dmsFlagHolder*>(style->GetTarget());
    if (!flag)
        flag = dynamic_cast<const dmsFlagHolder*>(style);
    if (!flag)
        return;
    if (flag->FlagValue() == dmsFlag::flagCROSS)
        markerStyle = 1;
    else if (flag->FlagValue() == dmsFlag::flagTHICKDOT)
        markerStyle = 2;
}

bool BaseFixablePoint::FamilyStep()
{
    const int index = StyleIndex();
    SetMarkerStyle(index >= 0 && index < SlotCount() ? GetParam(index) : nullptr);
    return true;
}

void BaseFixablePoint::UpdateDrawObjectKind()
{
    // The marker is part of the drawn object, so a changed style drops that object. The style is
    // recorded even when nothing is drawn yet.
    if (DrawObject() && drawnMarkerStyle != markerStyle)
        ResetDrawObject(*this);
    drawnMarkerStyle = markerStyle;
}

void BaseFixablePoint::UpdateGlobalPosition()
{
    CoordinateFrame frame;
    if (BodyFrameOf(body, frame))
        position = frame.toGlobal(bodyLocal);
}

bool BaseFixablePoint::Recompute()
{
    // While the point is fixed its inputs are not looked at, so a changed or missing parameter
    // cannot fail the recompute.
    if (HasFixationParent()) {
        UpdateGlobalPosition();
        return true;
    }
    return BindingIsCurrent() && ComputePosition();
}

bool BaseFixablePoint::BindingIsCurrent() const
{
    for (std::size_t i = 0; i < bound.size(); ++i) {
        dmsPassport* object = static_cast<int>(i) < SlotCount() ? GetParam(static_cast<int>(i)) : nullptr;
        // BindSlots stored the target of a list parameter, not the parameter itself, so the target
        // is what must be compared.
        if (object && boundKinds[i] == Slot::BodyList)
            object = object->GetTarget();
        if (!object || object != bound[i])
            return false;
    }
    return true;
}

bool BaseFixablePoint::Fixation()
{
    if (!body)
        return true;
    // Kept before the point starts to follow the body; ReleaseFixation puts it back.
    designPosition = position;
    CoordinateFrame frame;
    // With unit axes, a body at (10,0,0) and a point at (12,1,0) give bodyLocal (2,1,0). When the
    // body has moved to (20,0,0), UpdateGlobalPosition yields (22,1,0).
    if (BodyFrameOf(body, frame))
        bodyLocal = frame.axes.transposed() * (position - frame.origin);
    else
        bodyLocal = position;
    return true;
}

void BaseFixablePoint::ReleaseFixation()
{
    // Goes before BringUpToDate, so that the position reached on the body does not remain if the
    // update leaves the position alone.
    if (body)
        position = designPosition;
    BringUpToDate();
}

// Kinds stand in parameter order and units run beside them, one entry per slot of any kind: a
// value in the second slot takes the second entry. A null or absent entry means no unit check,
// while "" demands a pure number. Any failure clears both lists, so no partial binding remains.
bool BaseFixablePoint::BindSlots(std::initializer_list<Slot> kinds, std::initializer_list<const char*> units)
{
    bound.assign(kinds.size(), nullptr);
    boundKinds.assign(kinds.begin(), kinds.end());
    auto unit = units.begin();
    std::size_t i = 0;
    for (Slot kind : kinds) {
        const char* unitText = unit != units.end() ? *unit : nullptr;
        if (unit != units.end())
            ++unit;
        dmsPassport* object = static_cast<int>(i) < SlotCount() ? GetParam(static_cast<int>(i)) : nullptr;
        bool fits = object != nullptr;
        if (fits) {
            switch (kind) {
            case Slot::Value: fits = AsVariable(object) != nullptr; break;
            case Slot::BodyList: fits = dynamic_cast<dmsObjList*>(object->GetTarget()) != nullptr; break;
            default:
                // The right type is not enough: the object must also resolve to geometry, because
                // BoundGeom hands that geometry to the computation.
                fits = FitsType(object->TypeCode(), RequiredType(static_cast<int>(kind))) &&
                       object->AsResolvedBaseGeom() != nullptr;
                break;
            }
        }
        if (!fits) {
            logErrorArg(5, 1, FullDottedName(this));
            bound.clear();
            boundKinds.clear();
            return false;
        }
        if (kind == Slot::Value && unitText && !CheckValueUnit(*this, object, unitText)) {
            bound.clear();
            boundKinds.clear();
            return false;
        }
        bound[i++] = kind == Slot::BodyList ? object->GetTarget() : object;
    }
    return true;
}

BaseGeom* BaseFixablePoint::BoundGeom(std::size_t i) const
{
    // Resolved at each call rather than stored, since bound holds the parameter object itself,
    // which may be a reference.
    dmsPassport* object = Bound(i);
    return object ? object->AsResolvedBaseGeom() : nullptr;
}

void BaseFixablePoint::CollectBoundDependencies(DependencySets& sets, std::size_t count) const
{
    for (std::size_t i = 0; i < count && i < bound.size(); ++i) {
        dmsPassport* object = bound[i];
        if (!object)
            continue;
        // Geometry and other objects, such as values and lists, enter the sets by different calls.
        // A count above the number of bound slots is cut to it.
        if (object->AsResolvedBaseGeom())
            sets.AddGeomDependenciesOf(object);
        else
            sets.AddDependenciesOf(object);
    }
}

// ---- dmsPointRef ----

dmsPointRef::dmsPointRef() : BaseFixablePoint(methodcode::REFERENCE, 1) {}

bool dmsPointRef::BindParameters() { return BindSlots({Slot::Point}, {}); }

bool dmsPointRef::FamilyStep()
{
    // Takes the target's style in place of a parameter of its own. A target that is no
    // BaseFixablePoint, such as a node, leaves the style unchanged.
    if (auto* point = dynamic_cast<BaseFixablePoint*>(BoundGeom(0)))
        markerStyle = point->markerStyle;
    return true;
}

// The target is brought up to date first. If that or the read fails, position keeps its former
// value.
bool dmsPointRef::ComputePosition() { return ReadPointPosition(BoundGeom(0), position); }
