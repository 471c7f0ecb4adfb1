// Kernel faces as contact surfaces: the general face evaluated by the kernel, and the planar face in closed
// form. Local quantities are in the axes of the body that owns the face.
#pragma once

#include <memory>

#include "contact/geometry/ContactGeometry.h"
#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Math.h"

namespace Mekvora::Contact::Topology {
class ContactFace;
}

namespace Mekvora::Contact::Geometry {

using FacePtr = std::shared_ptr<Topology::ContactFace>;

class RGKSurface : public ParameterizedSurface {
public:
    // Sets the face's containment mode to 0 (the kernel decides); the factory may raise it afterwards.
    RGKSurface(std::int32_t kind, const FacePtr& face, const RGK::Geometry::Surface& surface,
               const RGK::Math::UVBox& box, bool orientation);

    // A general face (kind 5); each range periodic when its kernel interval is, else bounded by the box.
    static std::unique_ptr<RGKSurface> FromFace(const FacePtr& face, const RGK::Geometry::Surface& surface,
                                                const RGK::Math::UVBox& box, bool orientation);

    // The kernel box of the surface over the face's parameter box; zero when the kernel fails.
    Vector3 Extents() const override;
    Vector3 LocalPointAt(double u, double v) const override;
    // The kernel normal, reversed on a reversed face, of unit length.
    Vector3 LocalNormalAt(double u, double v) const override;
    void LocalTangentsAt(double u, double v, Vector3& tu, Vector3& tv) const override;
    // Both principal curvatures not above 1e-8, compared with the orientation; false when the kernel fails.
    bool IsConvexAt(double u, double v) const override;
    // The kernel's nearest point from the target and the current surface point; parameters written only on
    // success.
    void LocalNearestParameters(const Vector3& target, const Vector3& current, double& u, double& v) const override;

    const RGK::Geometry::Surface& KernelSurface() const { return surface; }
    const RGK::Math::UVBox& Box() const { return box; }
    bool Orientation() const { return orientation; }

protected:
    RGK::Common::Context context;
    RGK::Geometry::Surface surface;
    RGK::Math::UVBox box;
    bool orientation;
};

// A planar face. Its own parameters are lengths along the kernel tangents measured from the centre of the
// face's parameter box.
class RGKPlane : public RGKSurface {
public:
    // Nothing when a kernel evaluation fails.
    static std::unique_ptr<RGKPlane> FromFace(const FacePtr& face, const RGK::Geometry::Surface& surface,
                                              const RGK::Math::UVBox& box, bool orientation);

    Vector3 LocalPointAt(double u, double v) const override { return centre + tangentU * u + tangentV * v; }
    Vector3 LocalNormalAt(double u, double v) const override;
    void LocalTangentsAt(double, double, Vector3& tu, Vector3& tv) const override
    {
        tu = tangentU;
        tv = tangentV;
    }
    // Strictly inside the plane's own half-size box.
    bool ParametersInRange(double u, double v) const override;

    Vector3 GlobalCenter() const { return ToGlobalPoint(*placement, centre); }
    Vector3 GlobalNormal() const { return NormalAt(0, 0); }

    Vector3 normal;  // as the kernel gives it at the box's first corner
    Vector3 tangentU;
    Vector3 tangentV;
    Vector3 centre;
    Matrix3 axes;  // columns tangentU, tangentV, normal
    // Bounded by half the side lengths of the parameter box's image; the plane's own clamping ranges.
    ParameterRange planeURange;
    ParameterRange planeVRange;

    using RGKSurface::RGKSurface;
};

}  // namespace Mekvora::Contact::Geometry
