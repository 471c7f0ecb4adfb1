// "pyramid": the cone from an apex through the base line's contour, cut by the base plane through
// a point and, when a second point is given, by a parallel second plane (a frustum). The planes are
// normal to the given normal, or to the line from the base point to the apex. The body, made of
// planar faces through the sampled contour, lies in the base line's frame.
#pragma once

#include <vector>

#include "geometry/solids/Solid.h"
#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Math.h"

class dmsLine;
class dmsVector;

class dmsPyramid : public dmsSolid {
public:
    dmsPyramid();

protected:
    bool BindSolidParameters() override;
    bool BuildBody() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    // The steps of BuildBody.
    struct SideLine;
    bool ReadInputs(Vector3& apexGlobal, Vector3& baseGlobal, bool& truncated, Vector3& secondGlobal,
                    dmsVector*& normalVector);
    bool SampleBaseContour(const RGK::Common::Context& context, std::vector<RGK::Math::Vector3D>& contour) const;
    static bool MakeSideLines(const RGK::Common::Context& context, const RGK::Math::Vector3D& apexPoint,
                              const std::vector<RGK::Math::Vector3D>& contour, const RGK::Geometry::Plane& basePlane,
                              const RGK::Geometry::Plane* topPlane, std::vector<SideLine>& sides);
    static bool AddSideFaces(const RGK::Common::Context& context, const std::vector<SideLine>& sides,
                             const RGK::Math::Vector3D& apexPoint, bool truncated, bool outward,
                             std::vector<RGK::Topols::Body>& faces);
    static bool AddCap(const RGK::Common::Context& context, const std::vector<RGK::Math::Vector3D>& vertices,
                       const RGK::Geometry::Plane& plane, bool orientation, std::vector<RGK::Topols::Body>& faces);

    dmsLine* baseLine = nullptr;
    BaseGeom* apex = nullptr;
    BaseGeom* basePoint = nullptr;
};
