/*
 * Turns a guide curve and a profile into fitted wall curves, then answers point, normal, side and
 * angle queries on them. Each factory samples the guide, moves the samples sideways by the profile
 * value, fits the walls, stores the end data and only then touches the face. Queries take the
 * guide's parameter and compute in body coordinates; global results pass through the placement
 * last, and global input is brought into body coordinates first. Kernel failures yield nothing
 * while building but throw during queries.
 */
#include "contact/geometry/Grooves.h"

#include <cmath>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "contact/geometry/GeometryExceptions.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/geometry/RGKCurve.h"
#include "contact/topology/ContactFace.h"

namespace Mekvora::Contact::Geometry {

namespace {

using RGK::Common::Success;

// Rodrigues' rotation of v about the unit axis k by the angle.
Vector3 Rotate(const Vector3& v, const Vector3& k, double angle)
{
    // k must have unit length, otherwise the result is scaled as well as turned. A quarter turn of
    // (1, 0, 0) about (0, 0, 1) has c = 0 and s = 1, which leaves only the cross product (0, 1,
    // 0).
    const double c = std::cos(angle), s = std::sin(angle);
    return v * c + cross(k, v) * s + k * (dot(k, v) * (1 - c));
}

// The vector must not be zero: its length is divided by.
Vector3 Unit(const Vector3& v) { return v * (1.0 / length(v)); }

// The interval read back belongs to the fitted curve, not to the guide, which is why wall queries
// convert their parameter first.
bool Fit(const RGK::Common::Context& c, const std::vector<RGK::Math::Vector3D>& samples, bool closed,
         RGK::Geometry::Curve& curve, RGK::Math::Interval& interval)
{
    RGK::Geometry::NURBSCurve nurbs;
    std::vector<double> knots;
    if (RGK::Geometry::NURBSCurve::CreateCurveGlobalInt(c, samples, {}, knots, nurbs, 3, closed, 0.01, false, 1) !=
        Success) {
        return false;
    }
    curve = nurbs;
    return curve.GetInterval(interval) == Success;
}

// One sample of the guide: its point, tangent and the profile value at its arc length.
struct GuideSample {
    RGK::Math::Vector3D point;
    Vector3 tangent;
    double value = 0;
};

// Stops at the first failure and may leave a partly filled list, which the factories discard.
bool SampleGuide(const RGK::Common::Context& c, const RGK::Geometry::Curve& guide, const RGK::Math::Interval& interval,
                 const GrooveProfile& profile, double offset, std::vector<GuideSample>& samples)
{
    // Both ends are included, so 50 steps give 51 samples: a guide interval from 2 to 7 is sampled
    // at 2, 2.1 and so on up to 7.
    for (int i = 0; i <= 50; ++i) {
        const double t = interval.GetStart() + i * interval.GetLength() / 50;
        double s = 0;
        // The first sample skips the length call, whose interval would be empty, and keeps arc
        // length 0.
        if (i > 0 && guide.FindLength(c, RGK::Math::Interval(interval.GetStart(), t), s) != Success) {
            return false;
        }
        GuideSample sample;
        RGK::Math::Vector3D tangent;
        if (guide.EvaluatePoint(c, t, sample.point) != Success || guide.EvaluateTangent(c, t, tangent) != Success) {
            return false;
        }
        sample.tangent = ToVector3(tangent);
        // An empty profile is caught before the call, which would throw. The negated comparison
        // also refuses a NaN value; with offset 2, a value of 2 fails and 2.1 passes.
        if (!profile || !profile(s, sample.value) || !(sample.value > offset + 1e-8)) {
            return false;
        }
        samples.push_back(sample);
    }
    return true;
}

// Drops the last sample of every list when the first list closes on itself.
bool CloseLists(std::vector<std::vector<RGK::Math::Vector3D>*> lists)
{
    // The first list decides for all of them, so paired walls keep equal sample counts. When it
    // closes, 51 points become 50 and the repeated one is not fitted twice. The lists must not be
    // empty.
    const auto& first = *lists.front();
    const bool closed = first.front().DistanceTo(first.back()) <= geomZeroTolerance();
    if (closed) {
        for (auto* list : lists) {
            list->pop_back();
        }
    }
    return closed;
}

// Guide copy, profile bound, flags and end values; false when the profile fails at either end.
bool FinishGroove(const RGK::Common::Context& c, Groove& g, const RGK::Geometry::Curve& guide,
                  const RGK::Math::Interval& interval, const GrooveProfile& profile, double offset, bool atStart,
                  bool atEnd)
{
    g.guideCurve = guide;
    g.guideInterval = interval;
    g.offset = offset;
    g.closedAtStart = atStart;
    g.closedAtEnd = atEnd;
    double total = 0;
    // The order matters: the length call fills total before the profile is asked at the far end.
    // The profile is known to be callable here because sampling has already used it.
    return guide.FindLength(c, interval, total) == Success && profile(0.0, g.startValue) && profile(total, g.endValue);
}

}  // namespace

Groove::Groove(std::int32_t kind, const TopologyPtr& owner) : GeneralizedSurface(kind, owner), context(KernelContext())
{
}

Vector3 Groove::GuidePointAt(double t) const
{
    RGK::Math::Vector3D p;
    if (guideCurve.EvaluatePoint(context, t, p) != Success) {
        throw RGKPositionEvaluationException();
    }
    return ToVector3(p);
}

// The length is the guide's parameter speed, so callers that need a direction normalise it
// themselves.
Vector3 Groove::GuideTangentAt(double t) const
{
    RGK::Math::Vector3D d;
    if (guideCurve.EvaluateTangent(context, t, d) != Success) {
        throw RGKTangentEvaluationException();
    }
    return ToVector3(d);
}

Vector3 Groove::WallCurvePoint(const RGK::Geometry::Curve& wall, const RGK::Math::Interval& interval, double t) const
{
    RGK::Math::Vector3D p;
    const double s = RGK::Math::Interval::ConvertParamFromInterval1ToInterval2(t, guideInterval, interval);
    if (wall.EvaluatePoint(context, s, p) != Success) {
        throw RGKPositionEvaluationException();
    }
    return ToVector3(p);
}

Vector3 Groove::WallCurveTangent(const RGK::Geometry::Curve& wall, const RGK::Math::Interval& interval, double t) const
{
    RGK::Math::Vector3D d;
    const double s = RGK::Math::Interval::ConvertParamFromInterval1ToInterval2(t, guideInterval, interval);
    if (wall.EvaluateTangent(context, s, d) != Success) {
        // Reported as a normal failure because the grooves use wall tangents to build wall
        // normals.
        throw RGKNormalEvaluationException();
    }
    return ToVector3(d);
}

Vector3 FlatGroove::LeftPointAt(double t) const
{
    return ToGlobalPoint(*placement, WallCurvePoint(leftCurve, leftInterval, t));
}

Vector3 FlatGroove::RightPointAt(double t) const
{
    return ToGlobalPoint(*placement, WallCurvePoint(rightCurve, rightInterval, t));
}

Vector3 FlatGroove::LeftNormalAt(double t) const
{
    // The factors are swapped between the two walls so that both normals face inwards. With axis z
    // and a wall tangent along x, the left wall lies at +y and gets x cross z = -y; the right wall
    // lies at -y and gets z cross x = +y.
    return ToGlobalDirection(*placement, cross(WallCurveTangent(leftCurve, leftInterval, t), axis));
}

Vector3 FlatGroove::RightNormalAt(double t) const
{
    return ToGlobalDirection(*placement, cross(axis, WallCurveTangent(rightCurve, rightInterval, t)));
}

bool FlatGroove::IsOnRightSide(double t, const Vector3& global) const
{
    const Vector3 q = ToLocalPoint(*placement, global);
    // Axis cross tangent points to the left wall, so a positive projection means left. A point on
    // the guide gives 0 and counts as right.
    return dot(cross(axis, GuideTangentAt(t)), q - GuidePointAt(t)) <= 1e-8;
}

Vector3 RoundGroove::WallPointAt(double t) const { return WallCurvePoint(wallCurve, wallInterval, t); }

Vector3 RoundGroove::WallNormalAxis(double t) const
{
    const Vector3 P = GuidePointAt(t), T = GuideTangentAt(t);
    const Vector3 W = WallPointAt(t);
    const Vector3 Wd = WallCurveTangent(wallCurve, wallInterval, t);
    const Vector3 u = Unit(W - P);
    // For a straight pipe with T and W' along x and u along y, u cross T is -z, and crossing that
    // with x gives -y, back towards the guide. Where the radius varies, W' tilts and the normal
    // stays perpendicular to it.
    return cross(cross(u, T), Wd);
}

Vector3 RoundGroove::SurfacePointAt(double t, double angle) const
{
    const Vector3 P = GuidePointAt(t);
    const Vector3 T = Unit(GuideTangentAt(t));
    // Only the offset from the guide is turned, not the wall point itself, so the axis of rotation
    // runs through the guide point and the radius is kept.
    return ToGlobalPoint(*placement, P + Rotate(WallPointAt(t) - P, T, angle));
}

Vector3 RoundGroove::NormalAt(double t, double angle) const
{
    const Vector3 T = Unit(GuideTangentAt(t));
    // The same axis and angle as for the surface point, so point and normal stay matched.
    return ToGlobalDirection(*placement, Rotate(WallNormalAxis(t), T, angle));
}

double RoundGroove::AngleOf(double t, const Vector3& global) const
{
    const Vector3 q = ToLocalPoint(*placement, global);
    const Vector3 P = GuidePointAt(t);
    const Vector3 d = q - P;
    // On the guide there is no direction to measure, and normalising d would divide by zero.
    if (std::abs(d.x) <= 1e-8 && std::abs(d.y) <= 1e-8 && std::abs(d.z) <= 1e-8) {
        return 0.0;
    }
    return signedAngle(Unit(WallPointAt(t) - P), Unit(d), GuideTangentAt(t));
}

std::unique_ptr<FlatGroove> MakeFlatGroove(const std::shared_ptr<Topology::ContactFace>& face,
                                           const RGK::Geometry::Curve& guide, const RGK::Math::Interval& interval,
                                           const GrooveProfile& profile, const Vector3& axis, double offset,
                                           bool closedAtStart, bool closedAtEnd)
{
    const RGK::Common::Context c = KernelContext();
    std::vector<GuideSample> samples;
    if (!SampleGuide(c, guide, interval, profile, offset, samples)) {
        return nullptr;
    }
    std::vector<RGK::Math::Vector3D> left, right;
    for (const GuideSample& s : samples) {
        // Across the unit tangent: the kernel's tangent carries the guide's parameter speed, which must not
        // scale the wall offset.
        const Vector3 side = cross(axis, Unit(s.tangent)) * s.value;
        // With axis z, a unit tangent along x and a value of 3, side is (0, 3, 0): left lies 3
        // above the guide in y and right 3 below. The offset equals the profile value only when
        // the axis is a unit vector perpendicular to the tangent.
        left.push_back(s.point + ToKernel(side));
        right.push_back(s.point - ToKernel(side));
    }
    const bool closed = CloseLists({&left, &right});
    auto g = std::make_unique<FlatGroove>(face);
    g->axis = axis;
    if (!Fit(c, left, closed, g->leftCurve, g->leftInterval) ||
        !Fit(c, right, closed, g->rightCurve, g->rightInterval) ||
        !FinishGroove(c, *g, guide, interval, profile, offset, closedAtStart, closedAtEnd)) {
        return nullptr;
    }
    // Done last, so a failed build leaves the face's containment mode as it was.
    if (face) {
        face->containmentMode = Topology::ContactFace::Everywhere;
    }
    return g;
}

std::unique_ptr<RoundGroove> MakeRoundGroove(const std::shared_ptr<Topology::ContactFace>& face,
                                             const RGK::Geometry::Curve& guide, const RGK::Math::Interval& interval,
                                             const GrooveProfile& profile, double offset, bool closedAtStart,
                                             bool closedAtEnd)
{
    const RGK::Common::Context c = KernelContext();
    std::vector<GuideSample> samples;
    if (!SampleGuide(c, guide, interval, profile, offset, samples)) {
        return nullptr;
    }
    std::vector<RGK::Math::Vector3D> wall;
    for (const GuideSample& s : samples) {
        // Column 1 is a unit vector perpendicular to the tangent, provided the tangent passed in
        // is itself a unit vector. It fixes where angle 0 lies: a tangent along x puts the wall
        // point at +y, at the profile value's distance.
        const Vector3 w = FrameFromAxis(Unit(s.tangent)).column(1);
        wall.push_back(s.point + ToKernel(w * s.value));
    }
    const bool closed = CloseLists({&wall});
    auto g = std::make_unique<RoundGroove>(face);
    // A failed fit or profile drops the half-filled groove before the face is changed.
    if (!Fit(c, wall, closed, g->wallCurve, g->wallInterval) ||
        !FinishGroove(c, *g, guide, interval, profile, offset, closedAtStart, closedAtEnd)) {
        return nullptr;
    }
    if (face) {
        face->containmentMode = Topology::ContactFace::Everywhere;
    }
    return g;
}

}  // namespace Mekvora::Contact::Geometry
