/*
 * Builds a link-shaped body from a closed contour around two centres, extruded along the
 * orientation vector. Binding fetches the parameters and checks their units; BuildBody reads the
 * values, refuses geometry that has no outer tangents, projects the centres into the plane normal
 * to the vector, lays out the contour as matching curve and interval lists and passes them to the
 * kernel. The new body replaces the old one only if its mass can be computed, so a failed build
 * keeps the former body.
 */
#include "geometry/solids/SolidLink.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "model/core/CoreServices.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"

namespace {

using RGK::Math::Vector3D;

Vector3D K(const Vector3& v) { return {v.x, v.y, v.z}; }

// Divides by the length unchecked, so a zero vector must be ruled out first; BuildBody tests the
// direction and the centre distance before its calls.
Vector3 UnitOf(const Vector3& v) { return v * (1.0 / length(v)); }

}  // namespace

dmsSolidLink::dmsSolidLink() : dmsSolid(dmsMethod::SOLID_LINK, 11)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidLink));
}

bool dmsSolidLink::BindSolidParameters()
{
    centres[0] = SlotPoint(*this, 0);
    centres[1] = SlotPoint(*this, 1);
    radii[0] = SlotValue(*this, 2);
    radii[1] = SlotValue(*this, 3);
    thickness = SlotValue(*this, 4);
    orientation = AsVector(GetParam(5));
    if (!centres[0] || !centres[1] || !radii[0] || !radii[1] || !thickness || !orientation)
        return MissingParameter();
    // Only units are checked at binding; whether the values are positive is tested when BuildBody
    // reads them.
    for (dmsPassport* value : {radii[0], radii[1], thickness})
        if (!CheckValueDimension(value, *this, "m"))
            return false;
    return true;
}

bool dmsSolidLink::BuildBody()
{
    if (!centres[0] || !orientation)
        return MissingParameter();
    // The cut mode: an end cut off straight across the link through its centre.
    int cutMode = dmsFlag::flagCutNone;
    // An unset key means no cut. Otherwise the flag is sought in the object the parameter resolves
    // to, then in the parameter itself; if neither holds one, both ends stay round.
    dmsPassport* cut = KeyParameter(dmsKey::keyLINKCut);
    if (!IsUnsetParameter(cut)) {
        const auto* flag = dynamic_cast<const dmsFlagHolder*>(cut->GetResolvedTarget());
        if (!flag)
            flag = dynamic_cast<const dmsFlagHolder*>(cut);
        if (flag)
            cutMode = flag->FlagValue();
    }
    Vector3 p1, p2;
    double r1 = 0, r2 = 0, t = 0;
    if (!PointPosition(centres[0], p1) || !PointPosition(centres[1], p2) || !orientation->BringUpToDate() ||
        !ReadValue(radii[0], r1) || !ReadValue(radii[1], r2) || !ReadValue(thickness, t))
        return false;
    // The negated comparison refuses NaN along with zero and negative values.
    if (!(r1 > 0) || !(r2 > 0) || !(t > 0)) {
        logErrorArg(15, 5, MessageName(this));
        return false;
    }
    const Vector3 mid = 0.5 * (p1 + p2);
    const double distance = length(p2 - p1);
    // At a distance of |r1 − r2| or less one circle lies inside the other and the two outer
    // tangents do not exist. The test also keeps UnitOf(p2 - p1) below from a zero vector.
    if (!(distance - std::fabs(r1 - r2) > 1e-8)) {
        logErrorArg(15, 35, MessageName(this));
        return false;
    }
    if (!(length(orientation->direction) > 0)) {
        logErrorArg(15, 36, MessageName(this));
        return false;
    }
    const Vector3 n = UnitOf(orientation->direction);
    // The cross product of two unit vectors has the sine of their angle as its length. Near zero,
    // the line of centres runs along n and both centres would project to one point.
    if (length(cross(UnitOf(p2 - p1), n)) <= geomZeroTolerance()) {
        logErrorArg(15, 36, MessageName(this));
        return false;
    }
    // The centres in the plane through the midpoint normal to n, in the local frame (global axes).
    Vector3 c1 = p1 - mid, c2 = p2 - mid;
    c1 = c1 - dot(c1, n) * n;
    c2 = c2 - dot(c2, n) * n;
    const double D = length(c2 - c1);
    // Projection can shorten the distance, so the test is repeated. Centres (0,0,0) and (3,0,4)
    // with n along z are 5 apart but give D = 3; radii 4 and 1 pass the first test with 5 > 3 and
    // fail here with 3 − 3 = 0. It also keeps the argument of asin inside (−1, 1).
    if (!(D - std::fabs(r1 - r2) > 1e-8)) {
        logErrorArg(15, 35, MessageName(this));
        return false;
    }
    const Vector3 d = (c2 - c1) * (1.0 / D);
    // d, e and n form a right-handed set shared by both circles, so their angles run from d
    // towards e.
    const Vector3 e = cross(n, d);
    // Outer tangents touch both circles where the unit normal m has m·d = (r1 − r2)/D.
    const double alpha = std::asin((r1 - r2) / D);
    // With r1 = 3, r2 = 1 and D = 4 the sine of alpha is 0.5, so alpha is 30° and theta 60°. The
    // first circle then keeps the arc from 60° to 300° and the second the one from −60° to 60°.
    // Equal radii give theta = 90° and two half circles.
    const double theta = M_PI / 2 - alpha;  // the angle of the upper normal from d, towards e
    const Vector3 mUp = std::sin(alpha) * d + std::cos(alpha) * e;
    const Vector3 mDown = std::sin(alpha) * d - std::cos(alpha) * e;

    const RGK::Common::Context* context = SolidKernelContext();
    if (!context)
        return KernelFailure(RGK::Common::NoSession, "RGK::Geometry::Circle::Create");
    ru::RgkCurves curves;
    ru::RgkIntervals intervals;
    RGK::Geometry::Circle first, second;
    RGK::Common::Result r =
        RGK::Geometry::Circle::Create(*context, RGK::Math::LCS3D(K(c1), K(d), K(e), K(n)), r1, first);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "RGK::Geometry::Circle::Create(context, first_lcs, r1, first_circle)");
    r = RGK::Geometry::Circle::Create(*context, RGK::Math::LCS3D(K(c2), K(d), K(e), K(n)), r2, second);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "RGK::Geometry::Circle::Create(context, second_lcs, r2, second_circle)");
    // Curves and intervals are parallel lists, so both grow together, and neither does if the
    // kernel refuses the line. The interval starts at 0 in a and ends at the segment length in b.
    auto addLine = [&](const Vector3& a, const Vector3& b) {
        RGK::Geometry::Line line;
        const RGK::Common::Result lr = RGK::Geometry::Line::CreateByTwoPoints(*context, K(a), K(b), line);
        if (lr == RGK::Common::Success) {
            curves.push_back(line);
            intervals.emplace_back(0.0, length(b - a));
        }
        return lr;
    };
    // Counter-clockwise about n: the far arc of the first circle, the lower tangent, the far arc of
    // the second circle, the upper tangent. A cut end is the straight edge across its centre instead
    // of its arc, and the tangents end on that edge.
    const char* lineCall = "RGK::Geometry::Line::CreateByTwoPoints(context, first_point, second_point, line)";
    const bool cutFirst = cutMode == dmsFlag::flagCutFirstPoint;
    const bool cutSecond = cutMode == dmsFlag::flagCutSecondPoint;
    const Vector3 firstUp = cutFirst ? c1 + r1 * e : c1 + r1 * mUp;
    const Vector3 firstDown = cutFirst ? c1 - r1 * e : c1 + r1 * mDown;
    const Vector3 secondUp = cutSecond ? c2 + r2 * e : c2 + r2 * mUp;
    const Vector3 secondDown = cutSecond ? c2 - r2 * e : c2 + r2 * mDown;
    // The edge runs from the upper to the lower point, as the arc it replaces does; reversed, it
    // would break the chain of the contour.
    if (cutFirst) {
        if ((r = addLine(firstUp, firstDown)) != RGK::Common::Success)
            return KernelFailure(r, lineCall);
    } else {
        curves.push_back(first);
        intervals.emplace_back(theta, 2 * M_PI - theta);
    }
    if ((r = addLine(firstDown, secondDown)) != RGK::Common::Success)
        return KernelFailure(r, lineCall);
    if (cutSecond) {
        if ((r = addLine(secondDown, secondUp)) != RGK::Common::Success)
            return KernelFailure(r, lineCall);
    } else {
        curves.push_back(second);
        intervals.emplace_back(-theta, theta);
    }
    if ((r = addLine(secondUp, firstUp)) != RGK::Common::Success)
        return KernelFailure(r, lineCall);

    // The contour lies in the plane through the local origin, while this plane sits half a
    // thickness below it. Extruding by t along n from here centres the body: t = 10 spans −5 to 5.
    RGK::Geometry::Plane plane;
    r = RGK::Geometry::Plane::CreateByNormalAndPoint(*context, K(n), K(-(t / 2) * n), plane);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "RGK::Geometry::Plane::CreateByNormalAndPoint(context, normal, point, plane)");
    RGK::Topols::Body made;
    ru::ExtrudeWireframeData wireframe;
    r = ru::make_extrude_with_projection_plane_and_wireframe_data(*context, curves, intervals, plane, K(n), t, made,
                                                                  wireframe);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_extrude_with_projection_plane_and_wireframe_data(context, curves, "
                                "intervals, plane, normal, thickness, m_rgk_body_in_LSK, m_wireframe_data)");
    // MassFromBody takes no argument and works on the member, so the new body is put in place
    // first and the old one restored if it fails. The wireframe and the frame are set only after
    // that.
    const RGK::Topols::Body previous = m_rgk_body_in_LSK;
    m_rgk_body_in_LSK = made;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previous;
        return false;
    }
    m_wireframe_data = wireframe;
    // The contour was computed relative to mid without any rotation, so the stored frame needs
    // just that origin.
    m_LSK_in_SKP = CoordinateFrame{};
    m_LSK_in_SKP.origin = mid;
    return true;
}

void dmsSolidLink::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(centres[0]);
    sets.AddGeomDependenciesOf(centres[1]);
    sets.AddDependenciesOf(radii[0]);
    sets.AddDependenciesOf(radii[1]);
    sets.AddDependenciesOf(thickness);
    sets.AddGeomDependenciesOf(orientation);
}
