/*
 * Turns model objects into contact topologies placed in the global system. Spheres, cylinders,
 * capsules, boxes and superellipsoids become discrete elements with a placement, a bounding size
 * and one analytic geometry; other shapes become bodies with kernel geometry, or a single groove
 * face or axis edge built here. Geometry is kept in local coordinates and the position goes into
 * the placement, so global directions are rotated into the object's frame before use. A null
 * result means no topology could be made; nothing is logged here, so the caller has to report it.
 * BuildTopology picks the builder by type and method code.
 */
#include "contact/elements/ObjectTopologies.h"

#include <cmath>

#include "contact/geometry/FaceGeometry.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/geometry/Point.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "contact/topology/DiscreteElement.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Plane.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Builders.h"
#include "geometry/solids/SolidPrimitives.h"
#include "geometry/surfaces/Surface.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Geometry.h"

namespace Mekvora::Contact::Model {

namespace {

using Topology::ContactMekvoraBody;
using Topology::MakeRGKBodyTopology;

// The construction object a parameter stands for (a reference resolved).
BaseGeom* Resolved(dmsPassport* object)
{
    // Null passes through both steps, so the builders below can take an unset parameter without
    // checking it themselves.
    dmsPassport* target = object ? object->GetTarget() : nullptr;
    return target ? target->AsResolvedBaseGeom() : nullptr;
}

// The global position of a point object (a node stands for its origin).
bool GlobalPosition(dmsPassport* object, Vector3& out) { return PointPosition(Resolved(object), out); }

// The current unit direction of a vector object in the global system.
bool GlobalDirection(dmsPassport* object, Vector3& out)
{
    auto* vector = dynamic_cast<dmsVector*>(Resolved(object));
    if (!vector || !vector->BringUpToDate())
        return false;
    out = vector->direction;
    return true;
}

// The value of a solid's parameter slot.
bool SlotNumber(const dmsPassport& owner, int slot, double& out) { return ReadValue(SlotValue(owner, slot), out); }

// A discrete element of the given class: placed, sized, with its geometry; empty without geometry.
template <class Element, class Made>
TopologyPtr Discrete(const CoordinateFrame& placement, const Vector3& size, Made make)
{
    // Placement and size are set before the geometry is made, since make receives the topology and
    // may read them. If it yields nothing, the half-built element is dropped.
    auto topology = std::make_shared<Element>();
    topology->SetPlacement(placement);
    topology->boundingSize = size;
    auto geometry = make(topology);
    if (!geometry)
        return nullptr;
    topology->geometry = std::move(geometry);
    return topology;
}

// The placement of an element whose axis runs from p1 to p2 along its local z, about their midpoint. False for
// coincident points, which give no axis.
bool AxisPlacement(const Vector3& p1, const Vector3& p2, CoordinateFrame& placement, double& length)
{
    const Vector3 axis = p2 - p1;
    length = ::length(axis);
    // Written as a negated comparison so that a NaN length fails as well; the second test catches
    // infinity. On failure length has already been written but placement is untouched.
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    // For points (0,0,0) and (0,0,10) the length is 10, the origin (0,0,5) and local z points from
    // the first to the second.
    placement.origin = (p1 + p2) * 0.5;
    placement.axes = Matrix3::FromAxis(2, axis * (1.0 / length));
    return true;
}

// The current end points of a solid held by its first two parameters.
bool EndPoints(const dmsSolid& solid, Vector3& p1, Vector3& p2)
{
    return PointPosition(SlotPoint(solid, 0), p1) && PointPosition(SlotPoint(solid, 1), p2);
}

// The kernel-body topology of a solid's own body with its placement.
TopologyPtr SolidBodyTopology(dmsSolid& solid)
{
    // The kernel body is in the solid's own coordinates, so it has to be paired with the solid's
    // frame. The solid is brought up to date before either is read.
    if (!solid.BringUpToDate() || solid.get_rgk_body_in_LSK().IsEmpty())
        return nullptr;
    return MakeRGKBodyTopology(solid.get_rgk_body_in_LSK(), solid.get_LSK_in_SKP());
}

// The groove topology: one face under a program body placed as the line; empty without geometry.
template <class Make>
TopologyPtr GrooveTopology(dmsLine& line, Make make)
{
    // Accepts a line of exactly one curve with one interval, because the groove is a single face
    // along a single guide. The curve is local to the line, which is why the body takes the line's
    // frame as its placement.
    if (!line.BringUpToDate() || line.m_curves_in_LSK.size() != 1 || line.m_intervals.size() != 1)
        return nullptr;
    auto body = std::make_shared<ContactMekvoraBody>();
    body->SetPlacement(line.get_LSK_in_SKP());
    auto face = std::make_shared<Topology::ContactFace>(body);
    body->faces.push_back(face);
    auto geometry = make(face, line.m_curves_in_LSK.front(), line.m_intervals.front());
    if (!geometry)
        return nullptr;
    face->geometry = std::move(geometry);
    // The body is returned, not the face: the face is reached through the body's list, and the
    // placement sits on the body.
    return body;
}

}  // namespace

TopologyPtr MakeSphereTopology(const Vector3& centre, double radius)
{
    CoordinateFrame placement;
    placement.origin = centre;
    // The bounding size holds full widths, not half widths: a radius of 5 gives 10 in each
    // direction.
    const double d = 2 * radius;
    return Discrete<Topology::Sphere>(placement, {d, d, d},
                                      [&](const TopologyPtr& t) { return Geometry::MakeSphere(t, radius); });
}

TopologyPtr MakeSphereAtPoint(dmsPassport* point, double radius)
{
    Vector3 centre;
    if (!GlobalPosition(point, centre))
        return nullptr;
    return MakeSphereTopology(centre, radius);
}

TopologyPtr MakePointTopology(dmsPassport* point)
{
    Vector3 position;
    if (!GlobalPosition(point, position))
        return nullptr;
    auto topology = std::make_shared<Topology::Point>();
    CoordinateFrame placement;
    placement.origin = position;
    topology->SetPlacement(placement);
    // The geometry lies at the local zero because the placement already carries the position;
    // passing the position here as well would count it twice.
    auto geometry = Geometry::MakePoint(topology, Vector3{});
    if (!geometry)
        return nullptr;
    topology->geometry = std::move(geometry);
    return topology;
}

TopologyPtr MakeBoxTopology(dmsPassport* object)
{
    auto* box = dynamic_cast<dmsBox*>(AsSolid(Resolved(object)));
    if (!box || !box->BringUpToDate())
        return nullptr;
    CoordinateFrame placement;
    if (!NodeFrame(SlotGeom(*box, 0, dmsType::BASE_NODE), placement))
        return nullptr;
    // These are full edge lengths, used unchanged both as bounding size and for the geometry,
    // unlike the superellipsoid, whose semi-axes are doubled for its size.
    const Vector3 sizes{box->geom_props.x, box->geom_props.y, box->geom_props.z};
    return Discrete<Topology::SuperEllipsoid>(placement, sizes,
                                              [&](const TopologyPtr& t) { return Geometry::MakeBox(t, sizes); });
}

TopologyPtr MakeCylinderTopology(dmsPassport* object)
{
    auto* cylinder = dynamic_cast<dmsCylinder*>(AsSolid(Resolved(object)));
    Vector3 p1, p2;
    double radius = 0, length = 0;
    CoordinateFrame placement;
    // The end points and radius are read directly from the parameters, not from the solid's kernel
    // body. AxisPlacement stands last because it needs both points and supplies the length used
    // below. Coincident end points give no cylinder.
    if (!cylinder || !EndPoints(*cylinder, p1, p2) || !SlotNumber(*cylinder, 2, radius) ||
        !AxisPlacement(p1, p2, placement, length))
        return nullptr;
    return Discrete<Topology::SuperEllipsoid>(placement, {2 * radius, 2 * radius, length}, [&](const TopologyPtr& t) {
        return Geometry::MakeCylinder(t, radius, length);
    });
}

TopologyPtr MakeSphereLineTopology(dmsPassport* object)
{
    auto* capsule = dynamic_cast<dmsSphereLine*>(AsSolid(Resolved(object)));
    Vector3 p1, p2;
    double radius = 0, length = 0;
    CoordinateFrame placement;
    if (!capsule || !EndPoints(*capsule, p1, p2) || !SlotNumber(*capsule, 2, radius) ||
        !AxisPlacement(p1, p2, placement, length))
        return nullptr;
    const double d = 2 * radius;
    // The length runs between the two end points, and each cap adds a radius beyond them: radius 2
    // and length 10 give a size of 4, 4, 14. Coincident end points give null here, not a sphere.
    return Discrete<Topology::SphereLine>(placement, {d, d, d + length}, [&](const TopologyPtr& t) {
        return Geometry::MakeSphereLine(t, radius, length);
    });
}

TopologyPtr MakeSuperEllipsoidTopology(dmsPassport* object)
{
    auto* solid = dynamic_cast<dmsSuperEllipsoid*>(AsSolid(Resolved(object)));
    if (!solid || !solid->BringUpToDate())
        return nullptr;
    CoordinateFrame placement;
    if (!NodeFrame(SlotGeom(*solid, 0, dmsType::BASE_NODE), placement))
        return nullptr;
    // The geometry takes semi-axes while the bounding size is their double: 1, 2, 3 gives a size
    // of 2, 4, 6.
    const Vector3 semiAxes{solid->semiAxes[0], solid->semiAxes[1], solid->semiAxes[2]};
    // The solid's first exponent shapes the sections along its z axis (the geometry's v), the second those
    // across it (the geometry's u).
    const double exponentAlong = solid->exponents[0];
    const double exponentAcross = solid->exponents[1];
    return Discrete<Topology::SuperEllipsoid>(placement, semiAxes * 2.0, [&](const TopologyPtr& t) {
        return Geometry::MakeSuperEllipsoid(t, semiAxes, exponentAcross, exponentAlong);
    });
}

// Recognises a sphere by its kernel shape, for solids whose method no longer tells, such as a
// moved or mirrored one. A body with more than one face, such as a hemisphere closed by a disc, is
// refused, and BuildTopology then falls back to the kernel body.
TopologyPtr MakeDerivedSphereTopology(dmsPassport* object)
{
    dmsSolid* solid = AsSolid(Resolved(object));
    if (!solid || !solid->BringUpToDate())
        return nullptr;
    const RGK::Topols::Body& body = solid->get_rgk_body_in_LSK();
    if (body.IsEmpty() || body.GetFaceCount() != 1)
        return nullptr;
    const RGK::Geometry::Surface surface = body.GetFace(0).GetSurface();
    if (surface.GetType() != RGK::Geometry::TypeSphere)
        return nullptr;
    RGK::Geometry::Sphere sphere;
    // The assignment goes through the base class so that the sphere object takes over the general
    // surface. It relies on the type test above; only then are the radius and local system
    // meaningful.
    static_cast<RGK::Geometry::Surface&>(sphere) = surface;
    const double radius = sphere.GetRadius();
    const Vector3 local = Geometry::ToVector3(sphere.GetLCS().GetOrigin());
    return MakeSphereTopology(solid->get_LSK_in_SKP().toGlobal(local), radius);
}

TopologyPtr MakePlaneStripTopology(dmsPassport* object, const Vector3& direction)
{
    dmsLine* line = AsLine(Resolved(object));
    if (!line || !line->BringUpToDate())
        return nullptr;
    const std::optional<RGK::Topols::Body> wire = line->get_rgk_wire_body();
    if (!wire)
        return nullptr;
    const CoordinateFrame& frame = line->get_LSK_in_SKP();
    // The transpose undoes the frame's rotation, giving the direction in the line's coordinates,
    // where the wire lies. The origin plays no part, since a direction has no position.
    const Vector3 d = frame.axes.transposed() * direction;
    const RGK::Common::Context context = Geometry::KernelContext();
    // The kernel's extrusion faces D × T (T the line's tangent); the strip must face T × D, the side its normal
    // markers show, or a point placed on that side counts as fully inside at its first evaluation and never
    // enters contact. So the wire is moved to +50 d and extruded back along -d: the same strip, facing T × D.
    CoordinateFrame shift;
    shift.origin = d * 50.0;
    RGK::Topols::Body moved;
    if (ru::transform_body_from_LSK_to_SKP_copy_inputs(context, *wire, shift, moved) != RGK::Common::Success)
        return nullptr;
    RGK::Topols::Body sheet;
    // The sheet runs from +50 d to -50 d, so the line lies in its middle. The shift and the height
    // of 100 belong together: changing one alone moves the strip off the line. The shift also
    // scales with d, so the direction should have unit length.
    if (ru::make_extrude_surface_from_wire(context, moved, Geometry::ToKernel(d * -1.0), 100.0, sheet) !=
        RGK::Common::Success)
        return nullptr;
    return MakeRGKBodyTopology(sheet, frame);
}

TopologyPtr MakeFlatGrooveTopology(dmsPassport* lineObject, dmsPassport* vector, const Geometry::GrooveProfile& profile,
                                   double radius, bool closedAtStart, bool closedAtEnd)
{
    dmsLine* line = AsLine(Resolved(lineObject));
    Vector3 v;
    // The line is refreshed here although GrooveTopology does it again, because its frame is
    // needed before that to rotate the vector.
    if (!line || !GlobalDirection(vector, v) || !line->BringUpToDate())
        return nullptr;
    const Vector3 d = line->get_LSK_in_SKP().axes.transposed() * v;
    return GrooveTopology(*line, [&](const std::shared_ptr<Topology::ContactFace>& face,
                                     const RGK::Geometry::Curve& guide, const RGK::Math::Interval& interval) {
        auto groove = Geometry::MakeFlatGroove(face, guide, interval, profile, d, radius, closedAtStart, closedAtEnd);
        // A groove that could not be made passes through as null, and GrooveTopology then returns
        // null for the whole body.
        if (groove)
            groove->pinAtAxisMiddle = true;
        return groove;
    });
}

TopologyPtr MakeRoundGrooveTopology(dmsPassport* lineObject, const Geometry::GrooveProfile& profile, double radius,
                                    bool closedAtStart, bool closedAtEnd)
{
    dmsLine* line = AsLine(Resolved(lineObject));
    if (!line)
        return nullptr;
    // No direction is needed, as the section is round, so the line's frame is not read here and
    // the refresh inside GrooveTopology is enough.
    return GrooveTopology(*line, [&](const std::shared_ptr<Topology::ContactFace>& face,
                                     const RGK::Geometry::Curve& guide, const RGK::Math::Interval& interval) {
        return Geometry::MakeRoundGroove(face, guide, interval, profile, radius, closedAtStart, closedAtEnd);
    });
}

TopologyPtr MakeAxisLineTopology(dmsPassport* point, dmsPassport* vector)
{
    Vector3 position, v;
    if (!GlobalPosition(point, position) || !GlobalDirection(vector, v))
        return nullptr;
    auto body = std::make_shared<ContactMekvoraBody>();
    auto edge = std::make_shared<Topology::ContactEdge>(body);
    const RGK::Common::Context context = Geometry::KernelContext();
    RGK::Geometry::Line kernelLine;
    // The segment is laid about the local origin, and the placement then moves it to the point.
    // That placement sets only an origin, so the global vector is used without rotation. A unit
    // vector gives a segment of length 100 with the point at its middle and an interval from 0 to
    // 100.
    const Vector3 from = v * -50.0;
    const Vector3 to = v * 50.0;
    if (RGK::Geometry::Line::CreateByTwoPoints(context, Geometry::ToKernel(from), Geometry::ToKernel(to), kernelLine) !=
        RGK::Common::Success)
        return nullptr;
    const RGK::Math::Interval interval(0.0, ::length(to - from));
    auto geometry = Geometry::MakeCurveGeometry(edge, kernelLine, interval);
    if (!geometry)
        return nullptr;
    // The geometry goes on the edge, and the edge must also be entered in the body's list, because
    // only the body is returned.
    edge->geometry = std::move(geometry);
    CoordinateFrame placement;
    placement.origin = position;
    body->SetPlacement(placement);
    body->edges.push_back(edge);
    return body;
}

// Objects that cannot be handled give null, either directly or by leaving made empty until the
// end. The object is resolved once here; the builders resolve it again, since they can also be
// called on their own.
TopologyPtr BuildTopology(dmsPassport* object, bool update)
{
    BaseGeom* geom = Resolved(object);
    if (!geom)
        return nullptr;
    TopologyPtr made;
    switch (geom->TypeCode()) {
    case dmsType::SOLID: {
        dmsSolid* solid = AsSolid(geom);
        if (!solid)
            return nullptr;
        switch (solid->MethodCode()) {
        case dmsMethod::MIRROR:
        case dmsMethod::ROTATE:
        case dmsMethod::MOVE:
            // The sphere test comes first so that a moved, rotated or mirrored sphere still
            // becomes a discrete element; anything else gets its kernel body.
            made = MakeDerivedSphereTopology(solid);
            if (!made)
                made = SolidBodyTopology(*solid);
            break;
        case dmsMethod::IMPORT_CAD: return nullptr;
        case dmsMethod::SOLID_SPHERE: {
            auto* sphere = dynamic_cast<dmsSphere*>(solid);
            Vector3 centre;
            // The centre is read from the point parameter in global coordinates, while the radius
            // comes from the solid's computed properties, so the solid must be brought up to date
            // first.
            if (sphere && sphere->BringUpToDate() && PointPosition(SlotPoint(*sphere, 0), centre))
                made = MakeSphereTopology(centre, sphere->geom_props.radius);
            break;
        }
        case dmsMethod::SOLID_CYLINDER: made = MakeCylinderTopology(solid); break;
        case dmsMethod::SOLID_SPHERE_LINE: made = MakeSphereLineTopology(solid); break;
        case dmsMethod::SOLID_BOX: made = MakeBoxTopology(solid); break;
        case dmsMethod::SOLID_SUPERELLIPSOID: made = MakeSuperEllipsoidTopology(solid); break;
        // Solids without an analytic builder end here and get the faces of their kernel body; an
        // empty body gives null.
        default: made = SolidBodyTopology(*solid); break;
        }
        break;
    }
    case dmsType::SURFACE: {
        auto* surface = dynamic_cast<dmsSurface*>(geom);
        if (surface && surface->BringUpToDate() && !surface->get_rgk_body_in_LSK().IsEmpty())
            made = MakeRGKBodyTopology(surface->get_rgk_body_in_LSK(), surface->get_LSK_in_SKP());
        break;
    }
    case dmsType::BASE_LINE: {
        dmsLine* line = AsLine(geom);
        if (!line || !line->BringUpToDate())
            return nullptr;
        if (const std::optional<RGK::Topols::Body> wire = line->get_rgk_wire_body())
            made = MakeRGKBodyTopology(*wire, line->get_LSK_in_SKP());
        break;
    }
    case dmsType::BASE_PLANE: {
        auto* plane = dynamic_cast<dmsPlane*>(geom);
        if (!plane || !plane->BringUpToDate())
            return nullptr;
        if (const std::optional<RGK::Topols::Body> sheet = plane->get_rgk_sheet_body())
            made = MakeRGKBodyTopology(*sheet, plane->get_LSK_in_SKP());
        break;
    }
    case dmsType::BASE_POINT: made = MakePointTopology(geom); break;
    default: return nullptr;
    }
    // The update comes last, once placement and geometry are complete. A caller that passes false
    // gets the topology without it.
    if (made && update)
        made->Update();
    return made;
}

}  // namespace Mekvora::Contact::Model
