// Choosing the contact geometry of a kernel face or edge: the face's surface is classified by sampling its
// tangents and iso-parameter curves, the matching kernel-surface class is built (with fall-backs), its ranges are
// taken from the face's parameter box, and the face is tested for filling that box; an edge's curve is tested for
// being straight.
#pragma once

#include <cstdint>
#include <memory>

#include "contact/geometry/ContactGeometry.h"
#include "platform/geomkernel/Topols.h"

namespace Mekvora::Contact::Topology {
class ContactFace;
class ContactEdge;
}  // namespace Mekvora::Contact::Topology

namespace Mekvora::Contact::Geometry {

struct SurfaceClass {
    bool valid = false;
    std::int32_t kind = 0;  // a geometry kind code 4 to 11
};

// Samples a 10 x 10 grid of the parameter box: constant tangents, circles along a parameter, planar
// iso-curves; plane 4, cylinders 10/11, revolutions 8/9, extrusions 6/7, else general 5.
SurfaceClass ClassifySurface(const RGK::Common::Context& context, const RGK::Geometry::Surface& surface,
                             const RGK::Math::UVBox& box);

struct FillResult {
    bool valid = false;
    bool fills = false;
};

// Whether every sample of the four boundary iso-curves of the box lies on an outer edge (and there is no hole).
FillResult FaceFillsParameterBox(const RGK::Common::Context& context, const RGK::Topols::Face& face,
                                 const RGK::Geometry::Surface& surface, const RGK::Math::UVBox& box);

// The surface of a kernel face; nothing on any kernel failure. Sets the face's containment mode to 1 when the
// face fills its parameter box.
std::unique_ptr<ParameterizedSurface> MakeFaceGeometry(const std::shared_ptr<Topology::ContactFace>& face,
                                                       const RGK::Topols::Face& kernelFace);

struct StraightResult {
    bool valid = false;
    bool straight = false;
};

// Ten consecutive tangent pairs over the interval (over a length of 100 when it is infinite) all equal.
StraightResult IsStraightCurve(const RGK::Common::Context& context, const RGK::Geometry::Curve& curve,
                               const RGK::Math::Interval& interval);

// A line for a straight curve, else a general kernel curve; nothing when the curve cannot be sampled.
std::unique_ptr<ParameterizedCurve> MakeCurveGeometry(const std::shared_ptr<Topology::ContactEdge>& edge,
                                                      const RGK::Geometry::Curve& curve,
                                                      const RGK::Math::Interval& interval);

}  // namespace Mekvora::Contact::Geometry
