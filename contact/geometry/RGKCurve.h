// Kernel edges as contact curves: any curve evaluated by the kernel, and the straight edge as a segment in closed
// form about its midpoint. Local quantities are in the axes of the body that owns the edge.
#pragma once

#include <memory>

#include "contact/geometry/ContactGeometry.h"
#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Math.h"

namespace Mekvora::Contact::Geometry {

class RGKCurve : public ParameterizedCurve {
public:
    // The range follows the kernel interval, but is periodic whenever the interval ends within 1e-8 of 2 pi.
    RGKCurve(std::int32_t kind, const TopologyPtr& edge, const RGK::Geometry::Curve& curve,
             const RGK::Math::Interval& interval);

    static std::unique_ptr<RGKCurve> FromEdge(const TopologyPtr& edge, const RGK::Geometry::Curve& curve,
                                              const RGK::Math::Interval& interval);

    // The kernel's parameter of the point within `distance_tolerance`.
    bool ParameterOfPoint(const Vector3& local, double& t) const override;
    // The least distance to ten samples of the range: never below the true distance.
    double DistanceTo(const Vector3& local) const override;
    Vector3 LocalPointAt(double t) const override;
    Vector3 LocalTangentAt(double t) const override;
    void LocalNearestParameter(const Vector3& local, double& t) const override;

    const RGK::Geometry::Curve& KernelCurve() const { return curve; }
    const RGK::Math::Interval& KernelInterval() const { return interval; }

protected:
    RGK::Common::Context context;
    RGK::Geometry::Curve curve;
    RGK::Math::Interval interval;
};

// A straight edge: t is the signed distance from the midpoint along the first axis of the line frame.
class RGKLine : public RGKCurve {
public:
    using RGKCurve::RGKCurve;

    // The segment between the curve points at the interval's ends (0 and 100 on an unbounded interval); nothing
    // when the kernel fails.
    static std::unique_ptr<RGKLine> FromEdge(const TopologyPtr& edge, const RGK::Geometry::Curve& curve,
                                             const RGK::Math::Interval& interval);
    // Range [-L/2, L/2], bounded; an orthonormal line frame whose first axis runs from A to B.
    void SetEndPoints(const Vector3& a, const Vector3& b);

    // On the line within `distance_tolerance` across it; found also a little beyond the ends.
    bool ParameterOfPoint(const Vector3& local, double& t) const override;
    // Exact distance to the segment.
    double DistanceTo(const Vector3& local) const override;
    Vector3 LocalPointAt(double t) const override { return origin + Direction() * t; }
    Vector3 LocalTangentAt(double) const override { return Direction(); }
    void LocalNearestParameter(const Vector3& local, double& t) const override;

    Vector3 Direction() const { return axes.column(0); }
    Vector3 GlobalMidpoint() const { return ToGlobalPoint(*placement, origin); }

    Vector3 direction{1, 0, 0};  // in the line frame
    Vector3 origin;              // the midpoint
    Matrix3 axes = Matrix3::identity();
};

// An orthonormal frame whose first column is the unit vector d.
Matrix3 FrameFromAxis(const Vector3& d);

}  // namespace Mekvora::Contact::Geometry
