/*
 * Turns extruded, revolved and cylindrical kernel faces into contact surfaces that work in a frame
 * fitted to the sweep. Each factory derives the frame from kernel points and tangents, moves a
 * copy of the face into it and reads the ranges there; points and directions are later turned back
 * to body axes with the frame. The template argument K names the swept parameter: v for 1 and u
 * for 0, with the profile or axial parameter in the other place. Extrusions and revolutions still
 * ask the kernel for their profile, while a finished cylinder evaluates points, tangents and
 * normals from stored vectors alone.
 */
#include "contact/geometry/SweptFaces.h"

#include <cmath>
#include <numbers>

#include "contact/geometry/GeometryExceptions.h"
#include "contact/geometry/KernelAccess.h"
#include "platform/geomkernel/Generators.h"

namespace Mekvora::Contact::Geometry {

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;
using RGK::Common::Success;
using KVec = RGK::Math::Vector3D;

Vector3 Unit(const Vector3& v) { return v * (1.0 / length(v)); }

bool OpenInRange(const ParameterRange& r, double x) { return SurfaceParameterInRange(r, x); }

// The surface point and tangents at (u, v) of one surface, or false.
bool Evaluate(const RGK::Common::Context& c, const RGK::Geometry::Surface& s, double u, double v, KVec& p)
{
    return s.EvaluatePoint(c, u, v, p) == Success;
}

// A frame from a circle through three points: origin the centre, z its axis, x towards the first point.
bool CircleFrame(const RGK::Common::Context& c, const KVec& a, const KVec& b, const KVec& d, FaceFrame& frame)
{
    // The three points must be distinct and not in line, or no circle exists and the call fails.
    // In the resulting frame the first point lies on the positive x axis, which is what lets
    // angles be counted from zero there.
    RGK::Geometry::Circle circle;
    if (RGK::Geometry::Circle::CreateByThreePoints(c, a, b, d, circle) != Success) {
        return false;
    }
    const RGK::Math::LCS3D lcs = circle.GetLCS();
    frame.origin = ToVector3(lcs.GetOrigin());
    const Vector3 z = Unit(ToVector3(lcs.GetZAxis()));
    const Vector3 x = Unit(ToVector3(a) - frame.origin);
    frame.axes.setColumn(0, x);
    // The order z, x makes the frame right-handed; swapping it would mirror every rotation about
    // z.
    frame.axes.setColumn(1, cross(z, x));
    frame.axes.setColumn(2, z);
    return true;
}

std::int32_t SweptKind(int base, int k) { return base + k; }

// Angle range of a swept face from its points at both ends of the angular interval, frame coordinates.
ParameterRange AngleRangeOf(const KVec& c, const KVec& d)
{
    // Only d is measured, since c is expected on the positive x axis, at angle zero. Equal points
    // mean a full turn. For c = (2, 0) and d = (0, -2), atan2 gives -pi/2, which is raised to 3
    // pi/2, and the range is bounded.
    double extent = TwoPi;
    if (c != d) {
        extent = std::atan2(d.y(), d.x());
        if (extent < 0) {
            extent += TwoPi;
        }
    }
    return {std::abs(extent - TwoPi) <= 1e-8 ? ParameterRange::Periodic : ParameterRange::Bounded, 0.0, extent};
}

}  // namespace

RGK::Geometry::Surface SurfaceInFrame(const RGK::Common::Context& c, const RGK::Topols::Face& face,
                                      const FaceFrame& frame)
{
    // The face is made into a sheet body of its own because the transformer moves bodies, not
    // surfaces. An empty surface reports failure at any step, and the factories test for it with
    // IsEmpty.
    RGK::Generators::SheetBodyCreator::Report sheet;
    if (RGK::Generators::SheetBodyCreator::Create(c, RGK::Generators::SheetBodyCreator::FaceData(0, face, false, false),
                                                  sheet) != Success) {
        return {};
    }
    // The twelve values are the three frame axes one after another, then the origin. Read this way
    // the map leads from frame coordinates to body coordinates, so it is the inverse that brings
    // the face into the frame.
    double values[12];
    for (int col = 0; col < 3; ++col) {
        const Vector3 axis = frame.axes.column(col);
        values[3 * col] = axis.x;
        values[3 * col + 1] = axis.y;
        values[3 * col + 2] = axis.z;
    }
    values[9] = frame.origin.x;
    values[10] = frame.origin.y;
    values[11] = frame.origin.z;
    RGK::Math::AffineMap3D map, inverse;
    map.SetMap(values, 12, c.GetLinearPrecision());
    if (map.InvMap(inverse) != Success) {
        return {};
    }
    RGK::Generators::BodyTransformer::Report moved;
    // The face count is read only after the transform has succeeded, and guards the access to face
    // 0 below.
    if (RGK::Generators::BodyTransformer::Transform(
            c, RGK::Generators::BodyTransformer::Data(0, sheet.GetBody(), inverse), moved) != Success ||
        moved.GetBody().GetFaceCount() == 0) {
        return {};
    }
    return moved.GetBody().GetFace(0).GetSurface();
}

// ---- extrusions ----

template <int K>
std::unique_ptr<RGKExtrusion<K>> RGKExtrusion<K>::FromFace(const FacePtr& face, const RGK::Topols::Face& kernelFace,
                                                           const RGK::Math::UVBox& box, bool orientation)
{
    // The frame is built at the centre of the parameter box, the face is moved into it, and the
    // profile is then cut out of the moved surface as the curve on which the sweep parameter is
    // constant.
    const RGK::Common::Context c = KernelContext();
    const RGK::Geometry::Surface S = kernelFace.GetSurface();
    const RGK::Math::Interval &U = box.GetU(), &V = box.GetV();
    const double uc = U.GetCenter(), vc = V.GetCenter();
    KVec origin, tu, tv, n, corner;
    if (S.EvaluatePoint(c, uc, vc, origin) || S.EvaluateTangentU(c, uc, vc, tu) || S.EvaluateTangentV(c, uc, vc, tv) ||
        S.EvaluateNormal(c, uc, vc, n) || S.EvaluatePoint(c, U.GetStart(), V.GetStart(), corner)) {
        return nullptr;
    }
    // An orthonormal frame whose sweep axis (y for K = 1, x for K = 0) runs along the sweep tangent and whose z
    // axis is the normal side of the two tangents: the numerics read frame coordinates with Mᵀ.
    const Vector3 sweep = Unit(ToVector3(K == 1 ? tv : tu));
    const Vector3 across = ToVector3(K == 1 ? tu : tv);
    // The two parameter directions need not be at right angles, so the part along the sweep is
    // removed first. With sweep (0, 1, 0) and across (3, 4, 0) the dot product is 4, which leaves
    // (3, 0, 0) and the unit vector (1, 0, 0).
    const Vector3 other = Unit(across - sweep * dot(across, sweep));
    FaceFrame frame;
    frame.origin = ToVector3(origin);
    const Vector3 x = K == 1 ? other : sweep;
    const Vector3 y = K == 1 ? sweep : other;
    frame.axes.setColumn(0, x);
    frame.axes.setColumn(1, y);
    frame.axes.setColumn(2, cross(x, y));

    auto e = std::make_unique<RGKExtrusion<K>>(SweptKind(GeometryKind::RGKExtrusion0, K), face, S, box, orientation);
    e->frame = frame;
    e->sweepDirection = sweep;
    const RGK::Geometry::Surface moved = SurfaceInFrame(c, kernelFace, frame);
    if (moved.IsEmpty()) {
        return nullptr;
    }
    KVec end;
    // The sweep is measured as the distance between two corners that differ only in the sweep
    // parameter. A face 5 long gets the range [-2.5, 2.5], centred because the frame's origin lies
    // at the middle of the box.
    const double L = (K == 1 ? S.EvaluatePoint(c, U.GetStart(), V.GetEnd(), end)
                             : S.EvaluatePoint(c, U.GetEnd(), V.GetStart(), end)) == Success
                         ? corner.DistanceTo(end)
                         : 0.0;
    const ParameterRange sweepRange{ParameterRange::Bounded, -L / 2, L / 2};
    auto profileRange = [](const RGK::Math::Interval& i) {
        return ParameterRange{i.IsPeriodic() ? ParameterRange::Periodic : ParameterRange::Bounded, i.GetStart(),
                              i.GetEnd()};
    };
    // The profile keeps the kernel's parameter, while the sweep parameter becomes a length from
    // the centre. The pair (u, v) of this surface is therefore not the pair the kernel uses for
    // the same point.
    if (K == 1) {
        moved.MakeCurveVIsoparam(c, vc, e->profile);
        e->ownU = profileRange(U);
        e->ownV = sweepRange;
    } else {
        moved.MakeCurveUIsoparam(c, uc, e->profile);
        e->ownU = sweepRange;
        e->ownV = profileRange(V);
    }
    return e;
}

// The profile supplies the two coordinates across the sweep; the one along it is overwritten with
// the sweep parameter, not added to it.
template <int K>
Vector3 RGKExtrusion<K>::FramePoint(double u, double v) const
{
    RGK::Math::Vector3D p;
    if (profile.EvaluatePoint(context, K == 1 ? u : v, p) != Success) {
        throw RGKPositionEvaluationException();
    }
    Vector3 q = ToVector3(p);
    if (K == 1) {
        q.y = v;
    } else {
        q.x = u;
    }
    return q;
}

template <int K>
Vector3 RGKExtrusion<K>::ProfileTangent(double p) const
{
    RGK::Math::Vector3D d;
    if (profile.EvaluateTangent(context, p, d) != Success) {
        throw RGKTangentEvaluationException();
    }
    // The profile lives in frame coordinates, so its tangent is turned to body axes. A direction
    // needs no origin, and its length is left as the kernel gives it.
    return frame.axes * ToVector3(d);
}

template <int K>
void RGKExtrusion<K>::LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const
{
    // The order of tu and tv follows the parameters, so their cross product points to the same
    // side of the face for both values of K. The sweep direction is already a unit vector in body
    // axes.
    if (K == 1) {
        tu = ProfileTangent(u);
        tv = sweepDirection;
    } else {
        tu = sweepDirection;
        tv = ProfileTangent(v);
    }
}

template <int K>
Vector3 RGKExtrusion<K>::LocalNormalAt(double u, double v) const
{
    Vector3 tu, tv;
    LocalTangentsAt(u, v, tu, tv);
    const Vector3 n = Unit(cross(tu, tv));
    return orientation ? n : -n;
}

template <int K>
bool RGKExtrusion<K>::ParametersInRange(double u, double v) const
{
    return OpenInRange(ownU, u) && OpenInRange(ownV, v);
}

template <int K>
bool RGKExtrusion<K>::IsConvexAt(double u, double v) const
{
    Vector3 tu, tv;
    LocalTangentsAt(u, v, tu, tv);
    const Vector3 n = cross(tu, tv);
    RGK::Math::Vector3D k;
    if (profile.EvaluateCurvature(context, K == 1 ? u : v, k) != Success) {
        return false;
    }
    // The curvature vector points towards the centre of the bend. With n = (0, 0, 1) on top of a
    // round profile it is along (0, 0, -1), the dot product is -1, and the point is convex on an
    // unreversed face. A straight profile has no such direction and counts as not above, which
    // also avoids dividing by zero.
    const Vector3 curvature = frame.axes * ToVector3(k);
    const double l = length(curvature);
    const bool notAbove = l == 0.0 || dot(n, curvature * (1.0 / l)) - 1e-8 <= 0;
    return notAbove == orientation;
}

template <int K>
void RGKExtrusion<K>::RebuildSolver()
{
    // One unknown is enough because the tangent of an extrusion changes only along the profile.
    // The factory does not call this method, so it has to run after the ranges are set; until a
    // solver exists both solving methods return false.
    BroydenRootFinder::Create(solver, std::span(&ProfileRange(), 1));
}

template <int K>
bool RGKExtrusion<K>::SolveParametersForNormal(const Vector3& d, double& u, double& v) const
{
    if (!solver) {
        return false;
    }
    // A reference to whichever parameter runs along the profile: it is the starting value and
    // receives the result. The sweep parameter stays as the caller gave it.
    double& p = K == 1 ? u : v;
    // The root is where the profile tangent is perpendicular to d. That holds for a normal along d
    // as well as against it, so a closed profile has several roots and the starting value
    // influences which one is found.
    const auto r =
        solver->Solve<1>([this, &d](const double* x, double* f) { f[0] = dot(ProfileTangent(x[0]), d); }, {p});
    // Written even without convergence, unlike in SolveFootParameters, so the caller must look at
    // the returned flag before using it.
    p = r.parameters[0];
    return r.converged;
}

template <int K>
bool RGKExtrusion<K>::SolveFootParameters(const Vector3& target, double& u, double& v) const
{
    if (!solver) {
        return false;
    }
    const double sweep = K == 1 ? v : u;
    double& p = K == 1 ? u : v;
    // The foot is where the line from the surface point to the target is perpendicular to the
    // profile tangent. The sweep parameter is held at the caller's value and is not solved for.
    const auto r = solver->Solve<1>(
        [this, &target, sweep](const double* x, double* f) {
            const Vector3 X = K == 1 ? LocalPointAt(x[0], sweep) : LocalPointAt(sweep, x[0]);
            f[0] = dot(target - X, ProfileTangent(x[0]));
        },
        {p});
    if (r.converged) {
        p = r.parameters[0];
    }
    return r.converged;
}

template <int K>
void RGKExtrusion<K>::LocalNearestParameters(const Vector3& target, const Vector3&, double& u, double& v) const
{
    // The result flag is dropped: without convergence u and v simply keep their earlier values.
    // The current surface point is not needed, since the search starts from the parameters.
    SolveFootParameters(target, u, v);
}

// ---- revolutions ----

template <int K>
std::unique_ptr<RGKRevolution<K>> RGKRevolution<K>::FromFace(const FacePtr& face, const RGK::Topols::Face& kernelFace,
                                                             const RGK::Math::UVBox& box, bool orientation)
{
    const RGK::Common::Context c = KernelContext();
    const RGK::Geometry::Surface S = kernelFace.GetSurface();
    const RGK::Math::Interval &U = box.GetU(), &V = box.GetV();
    const RGK::Math::Interval& angle = K == 1 ? V : U;
    const RGK::Math::Interval& prof = K == 1 ? U : V;
    KVec probe;
    if (K == 0 && !Evaluate(c, S, U.GetStart(), V.GetCenter(), probe)) {
        return nullptr;
    }
    RGK::Geometry::Curve meridian;
    // This curve holds the profile parameter at its centre and runs along the angle, so it is a
    // circle about the axis of revolution.
    if ((K == 1 ? S.MakeCurveUIsoparam(c, U.GetCenter(), meridian)
                : S.MakeCurveVIsoparam(c, V.GetCenter(), meridian)) != Success) {
        return nullptr;
    }
    KVec a, b, d;
    // The third point lies at three quarters of the interval and not at its end, because on a full
    // turn the end falls on the start and the circle would be undetermined. Over [0, 2 pi] the
    // points are at 0, pi and 3 pi/2.
    if (meridian.EvaluatePoint(c, angle.GetStart(), a) || meridian.EvaluatePoint(c, angle.GetCenter(), b) ||
        meridian.EvaluatePoint(c, angle.GetStart() + 0.75 * angle.GetLength(), d)) {
        return nullptr;
    }
    FaceFrame frame;
    if (!CircleFrame(c, a, b, d, frame)) {
        return nullptr;
    }
    auto r = std::make_unique<RGKRevolution<K>>(SweptKind(GeometryKind::RGKRevolution0, K), face, S, box, orientation);
    r->frame = frame;
    r->profileSurface = SurfaceInFrame(c, kernelFace, frame);
    if (r->profileSurface.IsEmpty()) {
        return nullptr;
    }
    const double pc = prof.GetCenter();
    KVec g, p0, p1;
    const RGK::Geometry::Surface& Sm = r->profileSurface;
    if (K == 1) {
        Sm.EvaluateTangentV(c, pc, V.GetStart(), g);
        Sm.EvaluatePoint(c, pc, V.GetStart(), p0);
        Sm.EvaluatePoint(c, pc, V.GetEnd(), p1);
    } else {
        Sm.EvaluateTangentU(c, U.GetStart(), pc, g);
        Sm.EvaluatePoint(c, U.GetStart(), pc, p0);
        Sm.EvaluatePoint(c, U.GetEnd(), pc, p1);
    }
    r->angularTangent = ToVector3(g);
    // Both points are read from the moved surface at the same profile parameter, so they lie on
    // one circle about z and their angle can be taken from x and y alone.
    const ParameterRange angleRange = AngleRangeOf(p0, p1);
    const ParameterRange profileRange = RangeOfInterval(prof);
    // The own angle starts at zero, whereas the profile parameter keeps the kernel's values.
    r->ownU = K == 1 ? profileRange : angleRange;
    r->ownV = K == 1 ? angleRange : profileRange;
    return r;
}

template <int K>
Vector3 RGKRevolution<K>::FramePoint(double u, double v) const
{
    const double a = K == 1 ? v : u, p = K == 1 ? u : v;
    const double a0 = AngleRange().lo;
    RGK::Math::Vector3D q;
    if ((K == 1 ? profileSurface.EvaluatePoint(context, p, a0, q) : profileSurface.EvaluatePoint(context, a0, p, q)) !=
        Success) {
        throw RGKPositionEvaluationException();
    }
    // Rotation about z leaves the height and the distance from the axis unchanged, so one profile
    // serves all angles. The result is still in frame coordinates.
    return RotateZ(ToVector3(q), a);
}

template <int K>
void RGKRevolution<K>::LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const
{
    const double a = K == 1 ? v : u, p = K == 1 ? u : v;
    const double a0 = AngleRange().lo;
    RGK::Math::Vector3D dp;
    if ((K == 1 ? profileSurface.EvaluateTangentU(context, p, a0, dp)
                : profileSurface.EvaluateTangentV(context, a0, p, dp)) != Success) {
        throw RGKTangentEvaluationException();
    }
    RGK::Math::Vector3D q;
    // The point itself is needed as well as the tangent, because the angular tangent depends on
    // the distance from the axis.
    if ((K == 1 ? profileSurface.EvaluatePoint(context, p, a0, q) : profileSurface.EvaluatePoint(context, a0, p, q)) !=
        Success) {
        throw RGKTangentEvaluationException();
    }
    const Vector3 profileTangent = frame.axes * RotateZ(ToVector3(dp), a);
    // The derivative of Rz(a) q along a, at this profile point: its length is the radius there, not that of the
    // stored start tangent (which holds only where the radius is the same, as on a cylinder).
    const Vector3 angular = frame.axes * RotateZ({-q.y(), q.x(), 0.0}, a);
    // For q = (3, 0, 5) and a quarter turn, (0, 3, 0) becomes (-3, 0, 0), whose length is the
    // radius 3. On the axis this tangent is zero, so a cross product of the two tangents could not
    // give a normal there.
    tu = K == 1 ? profileTangent : angular;
    tv = K == 1 ? angular : profileTangent;
}

template <int K>
Vector3 RGKRevolution<K>::LocalNormalAt(double u, double v) const
{
    // The moved surface's parameters are the face's own, so its normal at the start meridian, turned by the
    // angle, is the unit normal of the two tangents: one kernel call instead of two.
    const double a = K == 1 ? v : u, p = K == 1 ? u : v;
    const double a0 = AngleRange().lo;
    RGK::Math::Vector3D n;
    // Takes the profile parameter as an argument so that the same query can be repeated a little
    // off the axis. Its result goes into n.
    auto normalAt = [&](double at) {
        return K == 1 ? profileSurface.EvaluateNormal(context, at, a0, n)
                      : profileSurface.EvaluateNormal(context, a0, at, n);
    };
    if (normalAt(p) != Success) {
        // Where the profile meets the axis the sweep has no normal of its own: it takes that of its meridian a
        // part in a million of the profile's length off the axis, the limit along the profile. At the centre of a
        // flat end that is along the axis, as all over the end; at a tip (of a cone) it is the normal of the line
        // the cone's side keeps along that meridian, so a cone lying on its side touches along it up to the tip.
        RGK::Math::Vector3D q;
        const ParameterRange& profile = ProfileRange();
        // The tolerance grows with the height: at z = 0 the point may lie 1e-9 off the axis, at z
        // = 9 it may lie 1e-8 off. A failure anywhere else on the profile is not covered up and
        // throws.
        const bool onAxis = (K == 1 ? profileSurface.EvaluatePoint(context, p, a0, q)
                                    : profileSurface.EvaluatePoint(context, a0, p, q)) == Success &&
                            std::hypot(q.x(), q.y()) <= 1e-9 * (1.0 + std::abs(q.z()));
        const double step = 1e-6 * (profile.hi - profile.lo);
        // The step goes away from the nearer end so that it stays inside the profile. Over [0, 2]
        // the step is 2e-6: p = 0 moves to 2e-6, and p = 2 moves back by the same amount.
        if (!onAxis || normalAt(p - profile.lo < profile.hi - p ? p + step : p - step) != Success)
            throw RGKTangentEvaluationException();
    }
    const Vector3 unit = Unit(frame.axes * RotateZ(ToVector3(n), a));
    return orientation ? unit : -unit;
}

template <int K>
bool RGKRevolution<K>::ParametersInRange(double u, double v) const
{
    return OpenInRange(ownU, u) && OpenInRange(ownV, v);
}

// ---- cylinders ----

template <int K>
std::unique_ptr<RGKCylinder<K>> RGKCylinder<K>::FromFace(const FacePtr& face, const RGK::Topols::Face& kernelFace,
                                                         const RGK::Math::UVBox& box, bool orientation)
{
    // The circle for the frame is taken at the middle of the axial interval, and the moved surface
    // is needed only while the cylinder is being built. It supplies the start point, the start
    // tangent, the ranges and the side of the normal.
    const RGK::Common::Context c = KernelContext();
    const RGK::Geometry::Surface S = kernelFace.GetSurface();
    const RGK::Math::Interval &U = box.GetU(), &V = box.GetV();
    const RGK::Math::Interval& angle = K == 1 ? V : U;
    const RGK::Math::Interval& axial = K == 1 ? U : V;
    const double pc = axial.GetCenter();
    // Puts the angle and the fixed axial parameter in the order the kernel expects for this K.
    auto at = [&](double a, KVec& p) { return K == 1 ? Evaluate(c, S, pc, a, p) : Evaluate(c, S, a, pc, p); };
    KVec a, b, d;
    if (!at(angle.GetStart(), a) || !at(angle.GetCenter(), b) || !at(angle.GetStart() + 0.75 * angle.GetLength(), d)) {
        return nullptr;
    }
    FaceFrame frame;
    if (!CircleFrame(c, a, b, d, frame)) {
        return nullptr;
    }
    auto cyl = std::make_unique<RGKCylinder<K>>(SweptKind(GeometryKind::RGKCylinder0, K), face, S, box, orientation);
    cyl->frame = frame;
    const RGK::Geometry::Surface Sm = SurfaceInFrame(c, kernelFace, frame);
    if (Sm.IsEmpty()) {
        return nullptr;
    }
    KVec g, radial, endA, za, zb;
    if (K == 1) {
        Sm.EvaluateTangentV(c, pc, V.GetStart(), g);
        Sm.EvaluatePoint(c, pc, V.GetStart(), radial);
        Sm.EvaluatePoint(c, pc, V.GetEnd(), endA);
        Sm.EvaluatePoint(c, U.GetStart(), V.GetStart(), za);
        Sm.EvaluatePoint(c, U.GetEnd(), V.GetStart(), zb);
    } else {
        Sm.EvaluateTangentU(c, U.GetStart(), pc, g);
        Sm.EvaluatePoint(c, U.GetStart(), pc, radial);
        Sm.EvaluatePoint(c, U.GetEnd(), pc, endA);
        Sm.EvaluatePoint(c, U.GetStart(), V.GetStart(), za);
        Sm.EvaluatePoint(c, U.GetStart(), V.GetEnd(), zb);
    }
    cyl->angularTangent = ToVector3(g);
    // Only x and y of this point matter later; LocalPointAt replaces its height by the axial
    // parameter.
    cyl->radialPoint = ToVector3(radial);
    // The normal built from the frame's tangents points away from the axis for one order of the parameters and
    // towards it for the other, whichever way the kernel's own normal points: an extruded circle's side came out
    // with its normal into the solid, and the side of a cylinder lying on a plane was met from the inside and
    // sank through it. It is turned to the side the kernel's normal takes, reversed on a reversed face.
    KVec kernelNormal;
    if (Sm.EvaluateNormal(c, K == 1 ? pc : angle.GetStart(), K == 1 ? angle.GetStart() : pc, kernelNormal) != Success) {
        return nullptr;
    }
    const Vector3 across{cyl->radialPoint.x, cyl->radialPoint.y, 0.0};
    const Vector3 axis{0.0, 0.0, 1.0};
    // The factors must stand in the same order as tu and tv in LocalTangentsAt, since the flag
    // computed below is applied to that cross product.
    const Vector3 built = K == 1 ? cross(axis, cyl->angularTangent) : cross(cyl->angularTangent, axis);
    const bool kernelOutward = dot(ToVector3(kernelNormal), across) > 0.0;
    // The right-hand side says whether the wanted normal points outward. If the built normal and
    // the kernel's both point outward and the face is reversed, the comparison is true == false,
    // so the flag is false and LocalNormalAt turns the normal inward.
    cyl->normalAlongTangents = (dot(built, across) > 0.0) == (kernelOutward == orientation);
    const ParameterRange angleRange = AngleRangeOf(radial, endA);
    // The axial parameter is the height along the frame's z axis, which may run against the
    // kernel's own parameter. Heights of 4 at the start and -1 at the end are swapped to give the
    // range [-1, 4].
    double lo = za.z(), hi = zb.z();
    if (hi < lo - 1e-8) {
        std::swap(lo, hi);
    }
    const ParameterRange axialRange{RangeKindOfIntervalType(axial.GetType()), lo, hi};
    cyl->ownU = K == 1 ? axialRange : angleRange;
    cyl->ownV = K == 1 ? angleRange : axialRange;
    return cyl;
}

template <int K>
Vector3 RGKCylinder<K>::LocalPointAt(double u, double v) const
{
    const double a = K == 1 ? v : u, p = K == 1 ? u : v;
    // The height is dropped before the turn and set from the parameter afterwards, so the radius
    // comes from the stored point and the position along the axis only from p.
    Vector3 q = RotateZ({radialPoint.x, radialPoint.y, 0.0}, a);
    q.z = p;
    return frame.ToLocal(q);
}

template <int K>
void RGKCylinder<K>::LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const
{
    const double a = K == 1 ? v : u;
    const Vector3 axialTangent = frame.axes.column(2);
    const Vector3 angular = frame.axes * RotateZ(angularTangent, a);
    tu = K == 1 ? axialTangent : angular;
    tv = K == 1 ? angular : axialTangent;
}

template <int K>
Vector3 RGKCylinder<K>::LocalNormalAt(double u, double v) const
{
    Vector3 tu, tv;
    LocalTangentsAt(u, v, tu, tv);
    const Vector3 n = Unit(cross(tu, tv));
    // The flag already includes the face's orientation, so applying orientation here too would
    // reverse the normal a second time.
    return normalAlongTangents ? n : -n;
}

template <int K>
bool RGKCylinder<K>::ParametersInRange(double u, double v) const
{
    return OpenInRange(ownU, u) && OpenInRange(ownV, v);
}

// The member templates are defined in this source file, so other sources can link only to the
// instances listed here. K is 0 or 1 throughout, and the code treats any value but 1 as 0.
template class RGKExtrusion<0>;
template class RGKExtrusion<1>;
template class RGKRevolution<0>;
template class RGKRevolution<1>;
template class RGKCylinder<0>;
template class RGKCylinder<1>;

}  // namespace Mekvora::Contact::Geometry
