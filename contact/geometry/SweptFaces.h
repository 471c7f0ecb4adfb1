// Kernel faces swept along a straight direction (extrusions) or about an axis (revolutions, cylinders),
// evaluated in a face frame of their own in which the sweep is a coordinate. K is the index of the sweep
// parameter: 0 when u sweeps and v follows the profile, 1 the other way round.
#pragma once

#include <memory>

#include "contact/geometry/RGKSurface.h"
#include "platform/geomkernel/Topols.h"

namespace Mekvora::Contact::Geometry {

// A face frame: origin and orthonormal axes (the columns of M) in the body's local coordinates.
struct FaceFrame {
    Vector3 origin;
    Matrix3 axes = Matrix3::identity();

    Vector3 ToLocal(const Vector3& q) const { return axes * q + origin; }
};

// The face's surface moved into the frame's coordinates; an empty surface when the kernel fails.
RGK::Geometry::Surface SurfaceInFrame(const RGK::Common::Context& c, const RGK::Topols::Face& face,
                                      const FaceFrame& frame);

// Rotation by a about the frame's z axis.
inline Vector3 RotateZ(const Vector3& p, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

template <int K>
class RGKExtrusion : public RGKSurface {
public:
    using RGKSurface::RGKSurface;

    // Nothing when the frame, the face copy or its move into the frame fails.
    static std::unique_ptr<RGKExtrusion> FromFace(const FacePtr& face, const RGK::Topols::Face& kernelFace,
                                                  const RGK::Math::UVBox& box, bool orientation);

    // K = 1: the profile point at u with its frame y replaced by v; K = 0: at v with its frame x replaced by u.
    Vector3 FramePoint(double u, double v) const;
    Vector3 LocalPointAt(double u, double v) const override { return frame.ToLocal(FramePoint(u, v)); }
    // The unit normal of the two tangents, reversed on a reversed face.
    Vector3 LocalNormalAt(double u, double v) const override;
    // The profile tangent turned into local axes, and the unit sweep direction.
    void LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const override;
    bool ParametersInRange(double u, double v) const override;
    // From the profile curvature; a straight profile is convex exactly when the face is not reversed.
    bool IsConvexAt(double u, double v) const override;
    // Root finders over the profile parameter alone, the sweep parameter kept.
    bool SolveParametersForNormal(const Vector3& d, double& u, double& v) const override;
    bool SolveFootParameters(const Vector3& target, double& u, double& v) const override;
    void LocalNearestParameters(const Vector3& target, const Vector3& current, double& u, double& v) const override;
    void RebuildSolver() override;

    const ParameterRange& ProfileRange() const { return K == 1 ? ownU : ownV; }

    RGK::Geometry::Curve profile;  // frame coordinates
    Vector3 sweepDirection;        // unit, local axes
    FaceFrame frame;
    ParameterRange ownU;
    ParameterRange ownV;

private:
    Vector3 ProfileTangent(double p) const;
};

template <int K>
class RGKRevolution : public RGKSurface {
public:
    using RGKSurface::RGKSurface;

    static std::unique_ptr<RGKRevolution> FromFace(const FacePtr& face, const RGK::Topols::Face& kernelFace,
                                                   const RGK::Math::UVBox& box, bool orientation);

    // The profile of the moved surface at the start of the angle range, turned about the frame's z axis.
    Vector3 FramePoint(double u, double v) const;
    Vector3 LocalPointAt(double u, double v) const override { return frame.ToLocal(FramePoint(u, v)); }
    Vector3 LocalNormalAt(double u, double v) const override;
    // The profile tangent and the derivative along the angle, both turned by the angle.
    void LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const override;
    bool ParametersInRange(double u, double v) const override;

    const ParameterRange& AngleRange() const { return K == 1 ? ownV : ownU; }
    const ParameterRange& ProfileRange() const { return K == 1 ? ownU : ownV; }

    RGK::Geometry::Surface profileSurface;  // frame coordinates
    Vector3 angularTangent;                 // frame coordinates, at the start meridian
    FaceFrame frame;
    ParameterRange ownU;
    ParameterRange ownV;
};

template <int K>
class RGKCylinder : public RGKSurface {
public:
    using RGKSurface::RGKSurface;

    static std::unique_ptr<RGKCylinder> FromFace(const FacePtr& face, const RGK::Topols::Face& kernelFace,
                                                 const RGK::Math::UVBox& box, bool orientation);

    // The axial parameter is the frame z coordinate; the angle turns the radial point about z. No kernel call.
    Vector3 LocalPointAt(double u, double v) const override;
    Vector3 LocalNormalAt(double u, double v) const override;
    void LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const override;
    bool ParametersInRange(double u, double v) const override;

    const ParameterRange& AngleRange() const { return K == 1 ? ownV : ownU; }
    const ParameterRange& AxialRange() const { return K == 1 ? ownU : ownV; }
    double Radius() const { return std::hypot(radialPoint.x, radialPoint.y); }

    Vector3 angularTangent;
    FaceFrame frame;
    ParameterRange ownU;
    ParameterRange ownV;
    Vector3 radialPoint;  // frame coordinates, at angle 0
    // Whether the face's normal is the cross product of the two tangents, not its reverse.
    bool normalAlongTangents = true;
};

}  // namespace Mekvora::Contact::Geometry
