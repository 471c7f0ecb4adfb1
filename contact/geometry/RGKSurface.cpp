/*
 * Answers point, normal, tangent, curvature and nearest-point queries on a face by calling the
 * kernel, and for a plane serves points, normals and tangents from vectors stored when it is
 * built. Failed point, normal and tangent evaluations throw, while extents, convexity and nearest
 * parameters fall back to a quiet result. Normals are stored as the kernel gives them, and the
 * orientation flag turns them only when they are handed out.
 */
#include "contact/geometry/RGKSurface.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "contact/geometry/GeometryExceptions.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/topology/ContactFace.h"

namespace Mekvora::Contact::Geometry {

namespace {
// A vector of zero length has no direction and comes back as NaN, so the argument must be nonzero.
Vector3 Unit(const Vector3& v) { return v * (1.0 / length(v)); }
}  // namespace

RGKSurface::RGKSurface(std::int32_t kind, const FacePtr& face, const RGK::Geometry::Surface& surface,
                       const RGK::Math::UVBox& box, bool orientation)
    : ParameterizedSurface(kind, face), context(KernelContext()), surface(surface), box(box), orientation(orientation)
{
    // A surface may be built without a face; the mode is then left alone.
    if (face) {
        face->containmentMode = Topology::ContactFace::KernelDecides;
    }
}

std::unique_ptr<RGKSurface> RGKSurface::FromFace(const FacePtr& face, const RGK::Geometry::Surface& surface,
                                                 const RGK::Math::UVBox& box, bool orientation)
{
    // The constructor does not set uRange and vRange, so they are filled here from the two kernel
    // intervals. A plane is built by its own factory and checks its parameters against planeURange
    // and planeVRange instead.
    auto s = std::make_unique<RGKSurface>(GeometryKind::RGKSurface, face, surface, box, orientation);
    auto rangeOf = [](const RGK::Math::Interval& i) {
        return ParameterRange{i.IsPeriodic() ? ParameterRange::Periodic : ParameterRange::Bounded, i.GetStart(),
                              i.GetEnd()};
    };
    s->uRange = rangeOf(box.GetU());
    s->vRange = rangeOf(box.GetV());
    return s;
}

Vector3 RGKSurface::Extents() const
{
    RGK::Math::BoundingBox b;
    if (surface.FindBoundingBox(context, box, b, nullptr, false) != RGK::Common::Success) {
        return {};
    }
    return {b.GetSizeX(), b.GetSizeY(), b.GetSizeZ()};
}

Vector3 RGKSurface::LocalPointAt(double u, double v) const
{
    RGK::Math::Vector3D p;
    if (surface.EvaluatePoint(context, u, v, p) != RGK::Common::Success) {
        throw RGKPositionEvaluationException();
    }
    return ToVector3(p);
}

Vector3 RGKSurface::LocalNormalAt(double u, double v) const
{
    RGK::Math::Vector3D n;
    if (surface.EvaluateNormal(context, u, v, n) != RGK::Common::Success) {
        throw RGKNormalEvaluationException();
    }
    const Vector3 unit = Unit(ToVector3(n));
    // A true orientation keeps the kernel's side; false turns the normal to the other side.
    return orientation ? unit : -unit;
}

void RGKSurface::LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const
{
    RGK::Math::Vector3D d;
    if (surface.EvaluateTangentU(context, u, v, d) != RGK::Common::Success) {
        throw RGKTangentEvaluationException();
    }
    // The variable d is used again for the second tangent, so tu must be taken before that call.
    // Neither tangent is scaled to unit length.
    tu = ToVector3(d);
    if (surface.EvaluateTangentV(context, u, v, d) != RGK::Common::Success) {
        throw RGKTangentEvaluationException();
    }
    tv = ToVector3(d);
}

bool RGKSurface::IsConvexAt(double u, double v) const
{
    RGK::Math::Vector3D n, d1, d2;
    double k1 = 0, k2 = 0;
    if (surface.EvaluateCurvature(context, u, v, n, d1, d2, k1, k2) != RGK::Common::Success) {
        return false;
    }
    // With curvatures 0.5 and 0 the bracket is false, so the point is convex on a reversed face
    // and not on an unreversed one. With -2 and -2 it is the other way round. The margin of 1e-8
    // lets a flat direction with rounding count as not above zero.
    return (k1 - 1e-8 <= 0 && k2 - 1e-8 <= 0) == orientation;
}

void RGKSurface::LocalNearestParameters(const Vector3& target, const Vector3& current, double& u, double& v) const
{
    RGK::Math::Vector2D uv;
    const RGK::Geometry::Surface::FindNearestPointData data(ToKernel(target), ToKernel(current),
                                                            calcSettings().distance_tolerance);
    // On failure u and v keep the caller's values, so an iteration can carry on from its last
    // parameters.
    if (surface.FindNearestPoint(context, data, uv) == RGK::Common::Success) {
        u = uv.x();
        v = uv.y();
    }
}

std::unique_ptr<RGKPlane> RGKPlane::FromFace(const FacePtr& face, const RGK::Geometry::Surface& surface,
                                             const RGK::Math::UVBox& box, bool orientation)
{
    const RGK::Common::Context c = KernelContext();
    const double u0 = box.GetU().GetStart(), u1 = box.GetU().GetEnd();
    const double v0 = box.GetV().GetStart(), v1 = box.GetV().GetEnd();
    RGK::Math::Vector3D n, tu, tv, centre, p00, p10, p01;
    // A nonzero status means failure, and the chain stops at the first one, so all seven vectors
    // are valid past this test.
    if (surface.EvaluateNormal(c, u0, v0, n) || surface.EvaluateTangentU(c, u0, v0, tu) ||
        surface.EvaluateTangentV(c, u0, v0, tv) ||
        surface.EvaluatePoint(c, box.GetU().GetCenter(), box.GetV().GetCenter(), centre) ||
        surface.EvaluatePoint(c, u0, v0, p00) || surface.EvaluatePoint(c, u1, v0, p10) ||
        surface.EvaluatePoint(c, u0, v1, p01)) {
        return nullptr;
    }
    auto plane = std::make_unique<RGKPlane>(GeometryKind::RGKPlane, face, surface, box, orientation);
    // Kept unturned even on a reversed face, and the third column of axes with it; LocalNormalAt
    // applies the orientation.
    plane->normal = ToVector3(n);
    // The plane's own parameters are lengths along its tangents (its box is half the side lengths), so the
    // tangents must be of unit length. A plane face of a spline surface has the derivatives of its parameter
    // map there, of any length: a flat spline sheet over [-1, 1]^2 with parameters over [0, 1] put its own
    // point twice as far from the centre as the face point, and its foot of a point off the face. Tangents
    // of unit length to rounding are kept as the kernel gives them.
    const auto unitTangent = [](const Vector3& t) {
        const double l = length(t);
        // The negated comparison also catches a zero or NaN length, for which the tangent is
        // passed through instead of being divided.
        return std::abs(l - 1.0) <= 1e-12 || !(l > 0.0) ? t : t * (1.0 / l);
    };
    plane->tangentU = unitTangent(ToVector3(tu));
    plane->tangentV = unitTangent(ToVector3(tv));
    plane->centre = ToVector3(centre);
    plane->axes.setColumn(0, plane->tangentU);
    plane->axes.setColumn(1, plane->tangentV);
    plane->axes.setColumn(2, plane->normal);
    // The ranges are centred because the plane's parameters start at the centre point. A box whose
    // image is 2 by 1 gives u in [-1, 1] and v in [-0.5, 0.5], and u = 1 lands on the edge.
    const double lu = p00.DistanceTo(p10), lv = p00.DistanceTo(p01);
    plane->planeURange = {ParameterRange::Bounded, -lu / 2, lu / 2};
    plane->planeVRange = {ParameterRange::Bounded, -lv / 2, lv / 2};
    return plane;
}

Vector3 RGKPlane::LocalNormalAt(double, double) const
{
    const Vector3 unit = Unit(normal);
    return orientation ? unit : -unit;
}

bool RGKPlane::ParametersInRange(double u, double v) const
{
    // These are lengths from the centre, so they must not be compared with the kernel box, whose
    // parameters may have another origin and scale.
    return SurfaceParameterInRange(planeURange, u) && SurfaceParameterInRange(planeVRange, v);
}

}  // namespace Mekvora::Contact::Geometry
