/*
 * Binds and computes the planes of a model and supplies their sheet bodies to the kernel.
 * BindParameters reads the display parameters, lets the class bind its own links through
 * BindPlaneParameters and then takes a snapshot of them; Recompute refuses to run on a snapshot
 * that is no longer current and otherwise calls the class's Compute, which fills frame. The
 * classes built from a normal or from points get their axes through AxisXDirection and SetAxes,
 * while moved, rotated and referring planes start from the frame of another plane. A sheet is made
 * from the two sizes alone and meets frame only when it is carried into another system.
 */
#include "geometry/construction/Plane.h"

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/PlaneGeometry.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorGeometry.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Builders.h"
#include "model/core/KernelSession.h"
#include "model/core/dmsPassport.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr int kPlaneType = dmsType::BASE_PLANE;

// Null without a kernel session, so each use has to test the result. The session hands the context
// out untyped, and the cast relies on it being an RGK context.
const RGK::Common::Context* KernelContext() { return static_cast<const RGK::Common::Context*>(CurrentKernelContext()); }

}  // namespace

// The type code is asked of the object itself, the cast is made on what it resolves to. Null comes
// back for a null object, another type, or resolved geometry that is not a dmsPlane.
dmsPlane* AsPlane(dmsPassport* object)
{
    if (!object || object->TypeCode() != kPlaneType)
        return nullptr;
    return dynamic_cast<dmsPlane*>(object->AsResolvedBaseGeom());
}

// ---- dmsPlane ----

dmsPlane::dmsPlane(int methodCode, int paramCount) : BaseGeom(kPlaneType, methodCode, paramCount)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Plane));
}

dmsPlane::~dmsPlane() = default;

bool dmsPlane::Fixation()
{
    FixOwnFrame(frame, designFrame, bodyLocalFrame);
    return true;
}

void dmsPlane::ReleaseFixation()
{
    ReleaseOwnFrame(frame, designFrame);
    BringUpToDate();
}

bool dmsPlane::Recompute()
{
    // Has to come first: for a plane that follows a body the frame comes from bodyLocalFrame, and
    // Compute would overwrite it with the constructed one.
    if (FollowBodyWithOwnFrame(frame, bodyLocalFrame))
        return true;
    // Classes that bind nothing take no snapshot; the others compute only through current links.
    if (binding.taken && !binding.IsCurrent(*this))
        return false;
    return Compute();
}

bool dmsPlane::BindParameters()
{
    if (!ReadDisplaySizes(KeyParameter(dmsKey::keySTEP1), KeyParameter(dmsKey::keySTEP2)))
        return false;
    if (!ReadGridCounts(KeyParameter(dmsKey::keyN1), KeyParameter(dmsKey::keyN2)))
        return false;
    ReadDisplayStyles(KeyParameter(dmsKey::keySURSTYLE), KeyParameter(dmsKey::keyPNTSTYLE),
                      KeyParameter(dmsKey::keyLINESTYLE));
    // Cleared before the class binds and taken again only after success, so a failed bind cannot
    // leave a snapshot that vouches for half-set links.
    binding.Clear();
    if (!BindPlaneParameters())
        return false;
    binding.Take(*this);
    return true;
}

void dmsPlane::UpdateDrawObjectKind() { ResetDrawObject(*this); }

// Guards a Compute that is reached after a failed bind or before any bind, when links may still be
// null.
bool dmsPlane::AllBound(std::initializer_list<const void*> inputs)
{
    for (const void* input : inputs)
        if (!input)
            return false;
    return true;
}

bool dmsPlane::ReadDisplaySizes(dmsPassport* l1, dmsPassport* l2)
{
    // The sizes are handled one after the other, so a failure on the second leaves the first
    // already changed; BindParameters then stops before any link is bound.
    double* sizes[2] = {&sizeX, &sizeY};
    dmsPassport* objects[2] = {l1, l2};
    for (int i = 0; i < 2; ++i) {
        // An unset parameter writes the default again, so a size left from an earlier bind does
        // not linger.
        if (IsUnsetParameter(objects[i])) {
            *sizes[i] = 1.0;
            continue;
        }
        // An object that is no variable and a value of the wrong dimension both end in (12,0).
        if (!AsVariable(objects[i]) || !ValueHasDimensionOf(objects[i], "m")) {
            logErrorArg(12, 0, MessageName(this));
            return false;
        }
        double value = 0.0;
        if (!ReadRawValue(objects[i], value))
            return false;
        // The size becomes a drawing and a kernel sheet: it must be a length they can hold.
        if (!IsDisplaySize(value)) {
            logErrorArg(5, 1, MessageName(this));
            return false;
        }
        *sizes[i] = value;
    }
    return true;
}

bool dmsPlane::ReadGridCounts(dmsPassport* n1, dmsPassport* n2)
{
    int* counts[2] = {&gridCountX, &gridCountY};
    dmsPassport* objects[2] = {n1, n2};
    for (int i = 0; i < 2; ++i) {
        if (IsUnsetParameter(objects[i])) {
            *counts[i] = 2;
            continue;
        }
        if (!AsVariable(objects[i]) || !ValueHasDimensionOf(objects[i], "")) {
            logErrorArg(12, 1, MessageName(this));
            return false;
        }
        double value = 0.0;
        if (!ReadRawValue(objects[i], value))
            return false;
        // GridCountOf stores the count as well as judging the value, so the Ok case has nothing
        // left to do. Too few lines get their own message (12,5), too many the general (5,1).
        switch (GridCountOf(value, *counts[i])) {
        case GridCountResult::Ok: break;
        case GridCountResult::BelowTwo: logErrorArg(12, 5, MessageName(this)); return false;
        case GridCountResult::TooLarge: logErrorArg(5, 1, MessageName(this)); return false;
        }
    }
    return true;
}

// Returns nothing, so a style parameter cannot stop the binding as a size or a count can. The
// flags become small codes, for example flagDASHDOTDOT gives lineStyle 4.
void dmsPlane::ReadDisplayStyles(dmsPassport* surface, dmsPassport* point, dmsPassport* line)
{
    surfaceStyle = FlagStyle(surface, 1, {{dmsFlag::flagLINESTYLE, 1}, {dmsFlag::flagTILESTYLE, 2}}, 0);
    pointStyle = FlagStyle(point, 0, {{dmsFlag::flagCROSS, 1}, {dmsFlag::flagTHICKDOT, 2}}, 0);
    lineStyle = FlagStyle(
        line, 0,
        {{dmsFlag::flagDASH, 1}, {dmsFlag::flagDOTDOT, 2}, {dmsFlag::flagDASHDOT, 3}, {dmsFlag::flagDASHDOTDOT, 4}}, 0);
}

bool dmsPlane::AxisXDirection(dmsPassport* axisX, const Vector3& unitNormal, Vector3& out)
{
    if (IsUnsetParameter(axisX)) {
        // The default is the assembly's X axis as it stands. Unlike a given vector it is not
        // projected into the plane, so out need not be perpendicular to the normal here.
        out = AssemblyFrame(*this).axes.column(0);
        return true;
    }
    dmsVector* vector = AsVector(axisX);
    if (!vector) {
        logErrorArg(5, 1, MessageName(this));
        return false;
    }
    if (!vector->BringUpToDate())
        return false;
    // A vector along the normal has no part in the plane and so cannot fix the X axis; it is
    // refused with (12,4), naming both the plane and the vector.
    if (!InPlaneDirection(unitNormal, vector->direction, geomZeroTolerance(), out)) {
        logErrorArgs2(12, 4, MessageName(this), MessageName(vector));
        return false;
    }
    return true;
}

// Sets the axes only; the calling Compute has to set frame.origin itself.
void dmsPlane::SetAxes(const Vector3& unitNormal, const Vector3& xDirection)
{
    frame.axes = PlaneAxes(unitNormal, xDirection);
}

void dmsPlane::AddAxisXDependencies(DependencySets& sets)
{
    dmsPassport* axisX = KeyParameter(dmsKey::keyAXIS_X);
    // A default X axis comes from the assembly and not from a parameter, so it adds nothing to the
    // sets.
    if (!IsUnsetParameter(axisX))
        sets.AddGeomDependenciesOf(axisX);
}

// The sheet is made in the plane's own coordinates, without using frame. The result is empty when
// there is no kernel session, a size is unusable or the kernel call fails.
std::optional<RGK::Topols::Body> dmsPlane::get_rgk_sheet_body() const
{
    const RGK::Common::Context* context = KernelContext();
    // The sizes are tested again at the point of use, so the kernel gets none that IsDisplaySize
    // refuses, however the members were set.
    if (!context || !IsDisplaySize(sizeX) || !IsDisplaySize(sizeY))
        return std::nullopt;
    RGK::Topols::Body sheet;
    if (ru::make_plane_sheet_body(*context, sizeX, sizeY, sheet) != RGK::Common::Success)
        return std::nullopt;
    return sheet;
}

std::optional<BaseGeom::DistanceEntity> dmsPlane::copy_rgk_body_in_LSK() const
{
    auto sheet = get_rgk_sheet_body();
    if (!sheet)
        return std::nullopt;
    return DistanceEntity(*sheet);
}

std::optional<BaseGeom::DistanceEntity> dmsPlane::copy_rgk_body_in_SK(const CoordinateFrame& target) const
{
    auto sheet = get_rgk_sheet_body();
    const RGK::Common::Context* context = KernelContext();
    if (!sheet || !context)
        return std::nullopt;
    RGK::Topols::Body moved;
    // Carries the sheet from frame into target. This const method does not bring the plane up to
    // date, so frame has to be current before the call.
    if (ru::transform_body(*context, *sheet, frame, target, moved) != RGK::Common::Success)
        return std::nullopt;
    return DistanceEntity(moved);
}

// ---- "plane" ----

dmsPlaneDef::dmsPlaneDef() : PlaneCommon(dmsMethod::DEFINE, 12) {}

bool dmsPlaneDef::BindPlaneParameters()
{
    normal = AsVector(GetParam(0));
    distance = SlotValue(*this, 1);
    if (!normal || !distance)
        return MissingParameter();
    // Runs only once both links are known, because the check needs the value object and may give a
    // plain number the unit m.
    return CheckValueDimension(distance, *this, "m");
}

bool dmsPlaneDef::Compute()
{
    if (!AllBound({normal, distance}))
        return MissingParameter();
    double d = 0.0;
    if (!normal->BringUpToDate() || !ReadValue(distance, d))
        return false;
    const Vector3 n = normal->direction;
    Vector3 unit, x;
    // A normal without a usable direction is reported in the same way as a missing parameter.
    if (UnitDirection(n, 0.0, unit) != VectorResult::Ok)
        return MissingParameter();
    if (!AxisXDirection(KeyParameter(dmsKey::keyAXIS_X), unit, x))
        return false;
    SetAxes(unit, x);
    // The distance counts from the assembly's origin, not the global one. In an unturned assembly
    // at (1, 0, 0), normal (0, 0, 1) and distance 2 give the origin (1, 0, 2).
    frame.origin = AssemblyFrame(*this).toGlobal(d * n);
    return true;
}

// Geometry and value links go in through different calls. The X axis is no bound member, so
// AddAxisXDependencies looks it up again by its key.
void dmsPlaneDef::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(normal);
    sets.AddDependenciesOf(distance);
    AddAxisXDependencies(sets);
}

// ---- "planePV" ----

dmsPlanePV::dmsPlanePV() : PlaneCommon(dmsMethod::PLANE_PV, 12) {}

bool dmsPlanePV::BindPlaneParameters()
{
    point = SlotPoint(*this, 0);
    normal = AsVector(GetParam(1));
    return point && normal ? true : MissingParameter();
}

bool dmsPlanePV::Compute()
{
    if (!AllBound({point, normal}))
        return MissingParameter();
    Vector3 p;
    if (!PointPosition(point, p) || !normal->BringUpToDate())
        return false;
    Vector3 unit, x;
    if (UnitDirection(normal->direction, 0.0, unit) != VectorResult::Ok)
        return MissingParameter();
    if (!AxisXDirection(KeyParameter(dmsKey::keyAXIS_X), unit, x))
        return false;
    SetAxes(unit, x);
    // The point's position is already global, so unlike in dmsPlaneDef no assembly frame is
    // applied.
    frame.origin = p;
    return true;
}

void dmsPlanePV::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(point);
    sets.AddGeomDependenciesOf(normal);
    AddAxisXDependencies(sets);
}

// ---- "planePPP" ----

dmsPlanePPP::dmsPlanePPP() : PlaneCommon(dmsMethod::PLANE_PPP, 13) {}

bool dmsPlanePPP::BindPlaneParameters()
{
    for (int i = 0; i < 3; ++i) {
        // A missing point ends the loop with its null stored, while later slots may keep links
        // from an earlier bind; the AllBound test in Compute still catches the null.
        points[i] = SlotPoint(*this, i);
        if (!points[i])
            return MissingParameter();
    }
    return true;
}

bool dmsPlanePPP::Compute()
{
    if (!AllBound({points[0], points[1], points[2]}))
        return MissingParameter();
    Vector3 p[3];
    for (int i = 0; i < 3; ++i)
        if (!PointPosition(points[i], p[i]))
            return false;
    Vector3 n, x;
    // Coinciding points or points on one line, such as (0, 0, 0), (1, 0, 0) and (2, 0, 0), span no
    // plane. The normal is used below without a UnitDirection step, so it has to come back with
    // unit length.
    if (!NormalOfThreePoints(p[0], p[1], p[2], geomZeroTolerance(), n)) {
        logErrorArg(12, 3, MessageName(this));
        return false;
    }
    if (!AxisXDirection(KeyParameter(dmsKey::keyAXIS_X), n, x))
        return false;
    SetAxes(n, x);
    // The first point becomes the origin, so the order in which the points are given matters to
    // the frame.
    frame.origin = p[0];
    return true;
}

void dmsPlanePPP::CollectParameterDependencies(DependencySets& sets)
{
    for (BaseGeom* p : points)
        sets.AddGeomDependenciesOf(p);
    AddAxisXDependencies(sets);
}

// ---- "move" and "rotate" ----

bool dmsPlaneTransformed::BindSourceVectorValue(const char* unitText)
{
    source = AsPlane(GetParam(0));
    vector = AsVector(GetParam(1));
    value = SlotValue(*this, 2);
    // A plane built on itself is refused, because Compute brings the source up to date and would
    // come back to this same plane.
    if (!source || !vector || !value || source == this)
        return MissingParameter();
    return CheckValueDimension(value, *this, unitText);
}

// The X axis follows from the source's frame, so unlike the classes above no axis parameter is
// added.
void dmsPlaneTransformed::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(source);
    sets.AddGeomDependenciesOf(vector);
    sets.AddDependenciesOf(value);
}

dmsPlaneMove::dmsPlaneMove() : dmsPlaneTransformed(dmsMethod::PLANE_PVR, 12) {}

bool dmsPlaneMove::BindPlaneParameters() { return BindSourceVectorValue("m"); }

bool dmsPlaneMove::Compute()
{
    if (!AllBound({source, vector, value}))
        return MissingParameter();
    double d = 0.0;
    if (!source->BringUpToDate() || !vector->BringUpToDate() || !ReadValue(value, d))
        return false;
    // Shifts the origin along the vector and keeps the axes: origin (0, 0, 1), direction (1, 0, 0)
    // and distance 3 give (3, 0, 1). The vector's start point plays no part.
    frame.origin = source->frame.origin + d * vector->direction;
    frame.axes = source->frame.axes;
    return true;
}

dmsPlaneRotate::dmsPlaneRotate() : dmsPlaneTransformed(dmsMethod::ROTATE, 12) {}

bool dmsPlaneRotate::BindPlaneParameters() { return BindSourceVectorValue("rad"); }

bool dmsPlaneRotate::Compute()
{
    if (!AllBound({source, vector, value}))
        return MissingParameter();
    double theta = 0.0;
    if (!source->BringUpToDate() || !vector->BringUpToDate() || !ReadValue(value, theta))
        return false;
    const RGK::Common::Context* context = KernelContext();
    // Without a kernel session a fixed 1e-10 stands in, so the rotation can still be computed.
    const double precision = context ? context->GetLinearPrecision() : 1e-10;
    CoordinateFrame turned;
    // The axis of rotation passes through the vector's start point, so here it matters where the
    // vector lies. The result goes to a separate frame, which leaves the plane's own frame
    // untouched on failure.
    if (!RotateFrameAboutLine(source->frame, vector->startPoint, vector->direction, theta, precision, turned)) {
        logErrorArg(47, 0, "Error: DegenerateGeometry in RGK::Math::AffineMap3D::Rotate");
        return false;
    }
    frame = turned;
    return true;
}

// ---- reference ----

dmsPlaneRef::dmsPlaneRef() : dmsPlane(dmsMethod::REFERENCE, 1) {}

bool dmsPlaneRef::BindPlaneParameters()
{
    target = AsPlane(GetParam(0));
    // A reference to itself would call BringUpToDate on itself without end, so it is refused
    // before the target is used.
    if (!target || target == this)
        return MissingParameter();
    if (!target->BringUpToDate())
        return false;
    // BindParameters has already filled these members from the reference's own parameters; the
    // target's values replace them, so the reference is displayed like its target.
    sizeX = target->sizeX;
    sizeY = target->sizeY;
    gridCountX = target->gridCountX;
    gridCountY = target->gridCountY;
    surfaceStyle = target->surfaceStyle;
    pointStyle = target->pointStyle;
    lineStyle = target->lineStyle;
    return true;
}

bool dmsPlaneRef::Compute()
{
    if (!target || !target->BringUpToDate())
        return false;
    // Only the frame is taken over on a recompute; sizes, grid counts and styles stay as they were
    // copied at binding.
    frame = target->frame;
    return true;
}
