/*
 * Computes points that depend on other objects, in two stages. BindParameters checks the slots and
 * sets the links, then ComputePosition brings the linked objects up to date through the Read
 * functions, passes plain numbers to a geometry helper and stores the result. The indices given to
 * Bound and BoundGeom follow the order of the kinds in BindSlots, so both must change together.
 * Apart from the copy, position is written only as the last step, so a failed computation keeps
 * the former one.
 */
#include "geometry/construction/PointDerived.h"

#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/PointGeometry.h"
#include "geometry/lines/CirclePoints.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Conversions.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "platform/geomkernel/Common.h"
#include "solver/atoms/Part.h"

namespace {

using Slot = BaseFixablePoint::Slot;

// Without a current store the model counts as not fixed, so a copy then still reads its source.
bool ModelIsFixed()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

void LogNamed(int group, int code, const dmsPassport* point) { logErrorArg(group, code, FullDottedName(point)); }

// A circle construction's refusal as its message; true when it gave a point.
bool ReportCirclePoint(CirclePoint answer, const dmsPassport* point)
{
    // An answer without a case here would return false with no message, so a new refusal needs its
    // own line.
    switch (answer) {
    case CirclePoint::Ok: return true;
    case CirclePoint::SameCentres: LogNamed(9, 1, point); break;
    case CirclePoint::NegativeRadius: LogNamed(9, 2, point); break;
    case CirclePoint::NoPoint: LogNamed(9, 3, point); break;
    case CirclePoint::PointAtCentre: LogNamed(9, 4, point); break;
    }
    return false;
}

CircleTolerances CurrentCircleTolerances() { return {zeroTolerance(), geomZeroTolerance()}; }

// An optional key parameter of a construction: not given, or an object of the required type.
bool BindOptional(const BaseFixablePoint& point, int index, int32_t type, BaseGeom*& out)
{
    // out is null both when nothing was given and on refusal; only the return value tells the two
    // apart.
    out = nullptr;
    dmsPassport* object = index < point.SlotCount() ? point.GetParam(index) : nullptr;
    // An empty slot or an index past the slots leaves here, so object is not null below.
    if (IsOptionalUnset(object))
        return true;
    // The type code must be equal; unlike in IsBody, no subtype is looked up.
    if (object->TypeCode() == type)
        out = object->AsResolvedBaseGeom();
    if (!out) {
        LogNamed(5, 1, &point);
        return false;
    }
    return true;
}

// The bodies of a list as their solver parts; an element that is none is left out.
std::vector<dmsPassport*> ListElements(dmsPassport* list)
{
    std::vector<dmsPassport*> out;
    auto* objects = list ? dynamic_cast<dmsObjList*>(list->GetTarget()) : nullptr;
    if (!objects)
        return out;
    const int count = objects->ElementCount();
    // Places in the list count from 1 up to and including the element count.
    for (int n = 1; n <= count; ++n) {
        dmsPassport* element = objects->TargetElement(n);
        // A missing element goes in as null. IsBody then rejects it during binding, and the cast
        // to Part fails on it during the computation.
        out.push_back(element ? element->GetTarget() : nullptr);
    }
    return out;
}

bool IsBody(const dmsPassport* object)
{
    if (!object)
        return false;
    if (object->TypeCode() == typecode::BODY)
        return true;
    // Subtypes are recognised only through the dictionary; without one, just the exact body type
    // passes.
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    return dictionary && dictionary->IsSubtype(object->TypeCode(), typecode::BODY);
}

}  // namespace

// ---- move ----

bool dmsPointMove::BindParameters()
{
    return BindSlots({Slot::Point, Slot::Vector, Slot::Value}, {nullptr, nullptr, "m"});
}

bool dmsPointMove::ComputePosition()
{
    Vector3 p, direction, start;
    double s = 0.0;
    if (!ReadPointPosition(BoundGeom(0), p) || !ReadVectorGeometry(BoundGeom(1), direction, start) ||
        !ReadPointValue(Bound(2), s))
        return false;
    // The direction has unit length, so s is the distance itself: p (1, 0, 0), direction (0, 0, 1)
    // and s 0.5 give (1, 0, 0.5). The vector's start point plays no part.
    position = p + s * direction;
    return true;
}

// ---- mirror ----

bool dmsPointMirror::BindParameters() { return BindSlots({Slot::Point, Slot::Plane}, {}); }

bool dmsPointMirror::ComputePosition()
{
    Vector3 p;
    CoordinateFrame plane;
    if (!ReadPointPosition(BoundGeom(0), p) || !ReadPlaneFrame(BoundGeom(1), plane))
        return false;
    // Column 2 of the axes is the plane's normal. With the plane z = 0, (1, 2, 3) becomes (1, 2,
    // -3).
    position = MirrorPointInPlane(p, plane.axes.column(2), plane.origin);
    return true;
}

// ---- rotate ----

bool dmsPointRotate::BindParameters()
{
    return BindSlots({Slot::Point, Slot::Vector, Slot::Value}, {nullptr, nullptr, "rad"});
}

bool dmsPointRotate::ComputePosition()
{
    Vector3 p, axis, start;
    double angle = 0.0;
    if (!ReadPointPosition(BoundGeom(0), p) || !ReadVectorGeometry(BoundGeom(1), axis, start) ||
        !ReadPointValue(Bound(2), angle))
        return false;
    // Here the start point matters, since it places the axis. Turning (1, 0, 0) by pi about the z
    // axis through the origin gives (-1, 0, 0).
    position = RotatePointAboutLine(p, start, axis, angle);
    return true;
}

// ---- pointToPlane ----

bool dmsPointToPlane::BindParameters()
{
    // Cleared first because a failure of the required slots skips BindOptional, which would leave
    // the link of an earlier check in place.
    direction = nullptr;
    return BindSlots({Slot::Point, Slot::Plane}, {}) && BindOptional(*this, 2, typecode::BASE_VECTOR, direction);
}

bool dmsPointToPlane::ComputePosition()
{
    // The direction slot changed since the check: the link is no longer the slot's object.
    dmsPassport* given = SlotCount() > 2 ? GetParam(2) : nullptr;
    // The first half catches a direction added or removed, the second one replaced by another
    // object. When the second half runs with a direction, the first has already shown that the
    // slot is filled, so given can be dereferenced.
    if ((direction != nullptr) != !IsOptionalUnset(given) || (direction && given->AsResolvedBaseGeom() != direction))
        return false;
    Vector3 p;
    CoordinateFrame plane;
    if (!ReadPointPosition(BoundGeom(0), p) || !ReadPlaneFrame(BoundGeom(1), plane))
        return false;
    Vector3 along, start;
    if (direction && !ReadVectorGeometry(direction, along, start))
        return false;
    Vector3 out;
    // A null direction selects the orthogonal projection. On the plane z = 0, (1, 2, 3) goes to
    // (1, 2, 0); along a unit vector parallel to (1, 0, 1) it goes to (-2, 2, 0).
    if (!ProjectPointOnPlane(p, plane.axes.column(2), plane.origin, direction ? &along : nullptr, geomZeroTolerance(),
                             out)) {
        LogNamed(9, 0, this);
        return false;
    }
    position = out;
    return true;
}

void dmsPointToPlane::CollectParameterDependencies(DependencySets& sets)
{
    // The direction is kept outside the bound slots, so collecting those alone would miss it.
    CollectBoundDependencies(sets, 2);
    if (direction)
        sets.AddGeomDependenciesOf(direction);
}

// ---- pointOnRay ----

bool dmsPointOnRay::BindParameters()
{
    return BindSlots({Slot::Point, Slot::Point, Slot::Value}, {nullptr, nullptr, ""});
}

bool dmsPointOnRay::ComputePosition()
{
    Vector3 a, b;
    double s = 0.0;
    if (!ReadPointPosition(BoundGeom(0), a) || !ReadPointPosition(BoundGeom(1), b) || !ReadPointValue(Bound(2), s))
        return false;
    // s is a fraction of the segment, not a length: from (0, 0, 0) to (4, 0, 0), s 0.25 gives (1,
    // 0, 0).
    position = PointOnSegment(a, b, s, zeroTolerance());
    return true;
}

// ---- massCenter ----

bool dmsPointMassCenter::BindParameters()
{
    if (!BindSlots({Slot::BodyList}, {}))
        return false;
    for (const dmsPassport* element : ListElements(Bound(0)))
        if (!IsBody(element)) {
            // The message takes the point's name first and then the keyword of the expected type,
            // with a plain word in place of the keyword when there is no dictionary.
            const dmsDictionary* dictionary = dmsDictionary::Instance();
            logError(16, 13);
            addMessageArg(FullDottedName(this));
            addMessageArg(dictionary ? dictionary->GetTypeKeyword(typecode::BODY) : std::string("body"));
            return false;
        }
    SetUpdateLevel(2);
    return true;
}

bool dmsPointMassCenter::ComputePosition()
{
    std::vector<MassShare> shares;
    for (dmsPassport* element : ListElements(Bound(0))) {
        // Binding tested type codes, while the mass needs the solver part itself, so an element
        // that passed there can still stop the computation here.
        const Part* part = dynamic_cast<const Part*>(element);
        if (!part)
            return false;  // no mass to read
        MassInertia mass;
        part->MassInertia(mass);
        // Each mass centre is given in its part's own frame and must be made global before
        // averaging. Masses 1 and 3 at x = 0 and x = 4 then give x = 3.
        shares.push_back({mass.mass, part->globalFrame().toGlobal({mass.cx, mass.cy, mass.cz})});
    }
    position = MassWeightedCentre(shares);
    return true;
}

void dmsPointMassCenter::CollectParameterDependencies(DependencySets& sets)
{
    // Reads the slot directly and enters the bodies one by one rather than the list as a single
    // object.
    for (dmsPassport* element : ListElements(SlotCount() > 0 ? GetParam(0) : nullptr))
        DependencySets::AddBodyDependency(sets.bodies, dynamic_cast<Part*>(element));
}

// ---- copy ----

bool dmsPointCopy::BindParameters()
{
    if (!BindSlots({Slot::Point}, {}))
        return false;
    // While the model is edited, the check already takes over the source's position and fails if
    // it can't be read. In a fixed model the source is left alone.
    if (!ModelIsFixed() && !ReadPointPosition(BoundGeom(0), position))
        return false;
    // A copy fixed on a body must move with it during a calculation, hence the higher level.
    SetUpdateLevel(body ? 2 : 0);
    return true;
}

bool dmsPointCopy::ComputePosition()
{
    // Reports success without touching position, so the copy stays where the last edit put it.
    if (ModelIsFixed())
        return true;
    return ReadPointPosition(BoundGeom(0), position);
}

// ---- intersect ----

bool dmsPointIntersectLines::BindParameters()
{
    return BindSlots({Slot::Point, Slot::Vector, Slot::Point, Slot::Vector}, {});
}

bool dmsPointIntersectLines::ComputePosition()
{
    Vector3 p1, p2, a, b, start;
    // Both vector reads share start because it is discarded: each line runs through its own point
    // slot, not through the vector's start point.
    if (!ReadPointPosition(BoundGeom(0), p1) || !ReadVectorGeometry(BoundGeom(1), a, start) ||
        !ReadPointPosition(BoundGeom(2), p2) || !ReadVectorGeometry(BoundGeom(3), b, start))
        return false;
    Vector3 out;
    // Lines through (0, 0, 0) along x and through (2, -1, 0) along y give (2, 0, 0). Each refusal
    // has its own message.
    switch (CrossingOfLines(p1, a, p2, b, geomZeroTolerance(), out)) {
    case LineCrossing::SamePoints: LogNamed(9, 8, this); return false;
    case LineCrossing::Parallel: LogNamed(9, 9, this); return false;
    case LineCrossing::Ok: break;
    }
    position = out;
    return true;
}

// ---- pointFromPlanes ----

bool dmsPointFromPlanes::BindParameters() { return BindSlots({Slot::Plane, Slot::Plane, Slot::Plane}, {}); }

bool dmsPointFromPlanes::ComputePosition()
{
    Vector3 normals[3], origins[3];
    for (std::size_t i = 0; i < 3; ++i) {
        CoordinateFrame plane;
        if (!ReadPlaneFrame(BoundGeom(i), plane))
            return false;
        // A normal and any one point of the plane define it, so the in-plane axes are not needed.
        // The planes x = 1, y = 2 and z = 3 meet at (1, 2, 3).
        normals[i] = plane.axes.column(2);
        origins[i] = plane.origin;
    }
    Vector3 out;
    // The tolerance is the kernel's linear precision, not the geometric zero tolerance used for
    // crossing lines.
    if (!CommonPointOfThreePlanes(normals, origins, RGK::Common::Context().GetLinearPrecision(), out)) {
        LogNamed(9, 10, this);
        return false;
    }
    position = out;
    return true;
}

// ---- the points on circles and curves ----

bool dmsPointIntersectionCC::BindParameters()
{
    // Centre and radius of the first circle, the same for the second, then the normal of their
    // common plane.
    return BindSlots({Slot::Point, Slot::Value, Slot::Point, Slot::Value, Slot::Vector}, {nullptr, "m", nullptr, "m"});
}

bool dmsPointIntersectionCC::ComputePosition()
{
    Vector3 c1, c2, normal, start;
    double r1 = 0.0, r2 = 0.0;
    if (!ReadPointPosition(BoundGeom(0), c1) || !ReadPointValue(Bound(1), r1) || !ReadPointPosition(BoundGeom(2), c2) ||
        !ReadPointValue(Bound(3), r2) || !ReadVectorGeometry(BoundGeom(4), normal, start))
        return false;
    // Two crossings can exist: radii 5 about (0, 0, 0) and (6, 0, 0) in the plane z = 0 meet at
    // (3, 4, 0) and (3, -4, 0). The helper hands back one.
    Vector3 out;
    if (!ReportCirclePoint(CommonPointOfCircles(c1, r1, c2, r2, normal, CurrentCircleTolerances(), out), this))
        return false;
    position = out;
    return true;
}

bool dmsPointTangentC::BindParameters()
{
    return BindSlots({Slot::Point, Slot::Value, Slot::Point, Slot::Vector}, {nullptr, "m"});
}

bool dmsPointTangentC::ComputePosition()
{
    Vector3 c, p, normal, start;
    double r = 0.0;
    if (!ReadPointPosition(BoundGeom(0), c) || !ReadPointValue(Bound(1), r) || !ReadPointPosition(BoundGeom(2), p) ||
        !ReadVectorGeometry(BoundGeom(3), normal, start))
        return false;
    // For radius 3 about the origin and p (5, 0, 0) in the plane z = 0, the tangents touch at
    // (1.8, 2.4, 0) and (1.8, -2.4, 0); one of them is returned.
    Vector3 out;
    if (!ReportCirclePoint(TangentPointFromPoint(c, r, p, normal, CurrentCircleTolerances(), out), this))
        return false;
    position = out;
    return true;
}

bool dmsPointTangentCC::BindParameters()
{
    return BindSlots({Slot::Point, Slot::Value, Slot::Point, Slot::Value, Slot::Vector}, {nullptr, "m", nullptr, "m"});
}

bool dmsPointTangentCC::ComputePosition()
{
    Vector3 c1, c2, normal, start;
    double r1 = 0.0, r2 = 0.0;
    if (!ReadPointPosition(BoundGeom(0), c1) || !ReadPointValue(Bound(1), r1) || !ReadPointPosition(BoundGeom(2), c2) ||
        !ReadPointValue(Bound(3), r2) || !ReadVectorGeometry(BoundGeom(4), normal, start))
        return false;
    // The external tangent unless the side key asks for the internal one.
    bool internal = false;
    // The side key is not bound with the other slots, so it is read from its slot at each
    // computation.
    dmsPassport* side = SlotCount() > 5 ? GetParam(5) : nullptr;
    if (!IsOptionalUnset(side)) {
        // The flag may be what the parameter refers to or the parameter itself, so both are tried.
        // Anything that is no flag leaves the external tangent, without a message.
        const auto* flag = dynamic_cast<const dmsFlagHolder*>(side->GetTarget());
        if (!flag)
            flag = dynamic_cast<const dmsFlagHolder*>(side);
        internal = flag && flag->FlagValue() == dmsFlag::flagTangInside;
    }
    Vector3 out;
    if (!ReportCirclePoint(TangentPointOfTwoCircles(c1, r1, c2, r2, normal, internal, CurrentCircleTolerances(), out),
                           this))
        return false;
    position = out;
    return true;
}

bool dmsPointFromLines::BindParameters()
{
    // Only validates the type of the choice point; the link is dropped and the computation reads
    // the slot again.
    BaseGeom* choice = nullptr;
    if (!BindSlots({Slot::Line, Slot::Line}, {}) || !BindOptional(*this, 2, typecode::BASE_POINT, choice))
        return false;
    // Only smooth lines: one curve, one interval.
    for (std::size_t i = 0; i < 2; ++i) {
        // A slot that yields no line is passed over here and stopped in ComputePosition.
        const dmsLine* line = AsLine(Bound(i));
        if (line && line->get_rgk_intervals().size() >= 2) {
            logErrorArg(9, 12, FullDottedName(this));
            addMessageArg(FullDottedName(line));
            return false;
        }
    }
    return true;
}

bool dmsPointFromLines::ComputePosition()
{
    dmsLine* lines[2] = {AsLine(Bound(0)), AsLine(Bound(1))};
    RgkCurves curves[2];
    for (std::size_t i = 0; i < 2; ++i) {
        // Must come before the curves and intervals are read, as they belong to the line's current
        // state.
        if (!lines[i] || !lines[i]->BringUpToDate())
            return false;
        // Both lists must hold something, because their front elements are taken below.
        if (!lines[i]->get_rgk_curves_in_SKP(curves[i]) || curves[i].empty() || lines[i]->get_rgk_intervals().empty())
            return false;
    }
    const RGK::Common::Context* context = LineKernelContext();
    if (!context)
        return false;
    // Only the first curve and first interval of each line take part, which relies on the check
    // for a single interval in BindParameters.
    const RGK::Geometry::Curve::IntersectData data(curves[0].front(), lines[0]->get_rgk_intervals().front(),
                                                   curves[1].front(), lines[1]->get_rgk_intervals().front(),
                                                   context->GetLinearPrecision());
    RGK::Geometry::Curve::IntersectReport report;
    const RGK::Common::Result result = RGK::Geometry::Curve::IntersectCurve(*context, data, report);
    // A kernel failure is reported with the kernel's own text, apart from the case of curves that
    // simply don't meet.
    if (result != RGK::Common::Success) {
        logErrorArg(47, 0,
                    "Error: " + RGK::Common::ResultToString(result) +
                        " in RGK::Geometry::Curve::IntersectCurve(context, intersect_data, intersect_report)");
        return false;
    }
    const unsigned count = report.GetIntersectionCount();
    if (count == 0) {
        LogNamed(9, 14, this);
        return false;
    }
    unsigned chosen = 0;
    // A single crossing is taken without looking at the choice point. With several, a missing or
    // unreadable choice is refused instead of picking one arbitrarily.
    if (count >= 2) {
        dmsPassport* near = SlotCount() > 2 ? GetParam(2) : nullptr;
        Vector3 nearPosition;
        BaseGeom* nearGeom = IsOptionalUnset(near) ? nullptr : near->AsResolvedBaseGeom();
        // Reads the choice point as it stands, without bringing it up to date.
        if (!nearGeom || !PointPositionOf(*nearGeom, nearPosition)) {
            LogNamed(9, 13, this);
            return false;
        }
        const RGK::Math::Vector3D target = ru::to_rgk(nearPosition);
        double best = report.GetIntersectionPoint(0).DistanceTo(target);
        for (unsigned i = 1; i < count; ++i) {
            const double distance = report.GetIntersectionPoint(i).DistanceTo(target);
            // The strict comparison keeps the earlier crossing on a tie: distances 2, 0.5 and 0.5
            // choose index 1.
            if (distance < best) {
                best = distance;
                chosen = i;
            }
        }
    }
    position = ru::from_rgk(report.GetIntersectionPoint(chosen));
    return true;
}
