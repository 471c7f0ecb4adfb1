// Grooves: channels that follow a kernel guide curve and carry a point or a line along them. A flat groove has
// two walls offset to both sides of the guide across a depth axis; a round groove is a pipe whose wall radius
// follows a profile along the guide. The wall curves are fitted through samples once, when the groove is made.
#pragma once

#include <functional>
#include <memory>

#include "contact/geometry/ContactGeometry.h"
#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Math.h"

namespace Mekvora::Contact::Topology {
class ContactFace;
}

namespace Mekvora::Contact::Geometry {

// The profile of a contact element: the wall offset or radius at an arc length along the guide; false when it
// cannot answer.
using GrooveProfile = std::function<bool(double arcLength, double& value)>;

// What both grooves share: the guide, the profile bound and the end data.
class Groove : public GeneralizedSurface {
public:
    Vector3 Extents() const override { return {}; }

    // Local guide point and tangent (kernel; the position and tangent exceptions on failure).
    Vector3 GuidePointAt(double t) const;
    Vector3 GlobalGuidePointAt(double t) const { return ToGlobalPoint(*placement, GuidePointAt(t)); }
    Vector3 GuideTangentAt(double t) const;

    RGK::Geometry::Curve guideCurve;
    RGK::Math::Interval guideInterval;
    double offset = 0;  // every profile value exceeds it; the pairs set their contact points back by it
    double startValue = 0;
    double endValue = 0;
    bool closedAtStart = false;
    bool closedAtEnd = false;

protected:
    Groove(std::int32_t kind, const TopologyPtr& owner);
    // A point of a wall curve at the guide parameter t, mapped onto the wall's interval.
    Vector3 WallCurvePoint(const RGK::Geometry::Curve& wall, const RGK::Math::Interval& interval, double t) const;
    Vector3 WallCurveTangent(const RGK::Geometry::Curve& wall, const RGK::Math::Interval& interval, double t) const;

    RGK::Common::Context context;
};

class FlatGroove : public Groove {
public:
    explicit FlatGroove(const TopologyPtr& owner) : Groove(GeometryKind::FlatGroove, owner) {}

    // Wall points in global coordinates.
    Vector3 LeftPointAt(double t) const;
    Vector3 RightPointAt(double t) const;
    // Wall normals pointing from the wall towards the guide, global, not normalised.
    Vector3 LeftNormalAt(double t) const;
    Vector3 RightNormalAt(double t) const;
    // Whether a global point lies on the right wall's side of the guide (within 1e-8).
    bool IsOnRightSide(double t, const Vector3& global) const;
    // The depth direction in global coordinates, not normalised.
    Vector3 GlobalAxis() const { return ToGlobalDirection(*placement, axis); }

    RGK::Geometry::Curve leftCurve;
    RGK::Math::Interval leftInterval;
    RGK::Geometry::Curve rightCurve;
    RGK::Math::Interval rightInterval;
    Vector3 axis;  // the depth direction, local
    // The pin is the cylinder of an element about its own point, the middle of its axis segment: it touches the
    // walls there, whatever the segment's tilt. Otherwise a line touches them at its point nearest the guide.
    bool pinAtAxisMiddle = false;
};

class RoundGroove : public Groove {
public:
    explicit RoundGroove(const TopologyPtr& owner) : Groove(GeometryKind::RoundGroove, owner) {}

    // The local wall point at angle 0.
    Vector3 WallPointAt(double t) const;
    // (u x T) x W' with u the unit vector from the guide to the wall: the wall normal at angle 0, local.
    Vector3 WallNormalAxis(double t) const;
    // The wall point at angle 0 turned about the unit guide tangent, global.
    Vector3 SurfacePointAt(double t, double angle) const;
    Vector3 NormalAt(double t, double angle) const;
    // The signed angle about the guide tangent from the angle-0 wall direction to a global point; 0 on the guide.
    double AngleOf(double t, const Vector3& global) const;

    RGK::Geometry::Curve wallCurve;
    RGK::Math::Interval wallInterval;
};

// The factories sample the guide at 51 points, ask the profile at each arc length and fit the wall curves
// through the samples (closed when the first and last samples meet). Nothing when a kernel call or the profile
// fails or a profile value is not above offset + 1e-8. The face's containment mode becomes 2.
std::unique_ptr<FlatGroove> MakeFlatGroove(const std::shared_ptr<Topology::ContactFace>& face,
                                           const RGK::Geometry::Curve& guide, const RGK::Math::Interval& interval,
                                           const GrooveProfile& profile, const Vector3& axis, double offset,
                                           bool closedAtStart, bool closedAtEnd);
std::unique_ptr<RoundGroove> MakeRoundGroove(const std::shared_ptr<Topology::ContactFace>& face,
                                             const RGK::Geometry::Curve& guide, const RGK::Math::Interval& interval,
                                             const GrooveProfile& profile, double offset, bool closedAtStart,
                                             bool closedAtEnd);

}  // namespace Mekvora::Contact::Geometry
