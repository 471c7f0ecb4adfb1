// A sphere against a face: the face parameters from the projection of the sphere's centre, and the
// sphere's own parameters from the direction between the centre and that face point. The radius enters
// only through the sphere's point at the parameters written here.
#pragma once

#include <cmath>

#include "contact/numerics/GeometryAccess.h"
#include "contact/numerics/SegmentClosestPoints.h"

namespace Mekvora::Contact::Numerics {

// The face routine is called as faceRoutine(centre, u, v) -> bool with the face parameters in/out; it is
// the projection of Part of the face's kind (a closed form or a search on the pair's set). When it fails
// the sphere parameters stay as they were. d = unit(C - S), or the face normal where C and S coincide; the
// sphere parameters are those of the normal -d: the sphere point nearest the face point.
// A centre with a coordinate not finite has no nearest face point: false, as the searches of the general faces
// answer, rather than a closed-form projection that carries the NaN into the distance.
inline bool IsFinitePoint(const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

template <class Face, class Sphere, class FaceRoutine>
bool SurfaceSphereParameters(const Face& face, const Sphere& sphere, double& u, double& v, double& sphereU,
                             double& sphereV, FaceRoutine&& faceRoutine)
{
    const Vector3 centre = PlacementOrigin(sphere);
    if (!IsFinitePoint(centre) || !faceRoutine(centre, u, v))
        return false;
    const Vector3 s = face.PointAt(u, v);
    const Vector3 d = PointsCoincide(s, centre) ? face.NormalAt(u, v) : (centre - s) * (1.0 / length(centre - s));
    sphere.ParametersForNormal(-d, sphereU, sphereV);
    return true;
}

// As SurfaceSphereParameters, with d turned to the face normal's side: once the centre has passed behind
// the face, the sphere point deepest beyond it, so that the signed distance comes out negative.
template <class Face, class Sphere, class FaceRoutine>
bool SurfaceSphereSignedParameters(const Face& face, const Sphere& sphere, double& u, double& v, double& sphereU,
                                   double& sphereV, FaceRoutine&& faceRoutine)
{
    const Vector3 centre = PlacementOrigin(sphere);
    if (!IsFinitePoint(centre) || !faceRoutine(centre, u, v))
        return false;
    const Vector3 s = face.PointAt(u, v);
    const Vector3 n = face.NormalAt(u, v);
    Vector3 d = PointsCoincide(s, centre) ? n : (centre - s) * (1.0 / length(centre - s));
    if (dot(d, n) < 0.0)
        d = -d;
    sphere.ParametersForNormal(-d, sphereU, sphereV);
    return true;
}

}  // namespace Mekvora::Contact::Numerics
