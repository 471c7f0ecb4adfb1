// The body side of a soil contact: the surface elements (circles of a point contact, triangles, quadrilaterals)
// with their bounding spheres, the test that finds where a soil point lies under an element, the evaluation of
// the element at its local coordinates, and the contact surfaces made of them. Element coordinates are those
// of the contact body's frame; a location test is handed the body-to-soil transform and works in the soil's
// x-y plane.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Vector3.h"

struct AtomFlexData;

namespace Mekvora::Soil::Contact {

// A body point x lies at Q x + t in soil coordinates.
struct SoilTransform {
    Vector3 t;
    Matrix3 Q = Matrix3::identity();
};

using Local = std::array<double, 2>;

class SurfaceElement {
public:
    virtual ~SurfaceElement() = default;
};

// Centre and bounding-sphere radius about it (the farthest vertex), body coordinates.
template <class T>
class SurfaceElementCommon : public SurfaceElement {
public:
    Vector3 centre;
    double radius = 0.0;
};

// xi A + eta B + (1 - xi - eta) C.
class Triangle : public SurfaceElementCommon<Triangle> {
public:
    Triangle(const std::vector<Vector3>& nodes, std::uint64_t a, std::uint64_t b, std::uint64_t c);

    Vector3 PointAt(const Local& local) const;
    // Writes (xi, eta) of the soil point (x, y) in every case (by the identity in place of the inverse when the
    // projected triangle is degenerate); true when the point lies inside within 1e-8.
    bool Locate(const Local& point2, const SoilTransform& transform, Local& local) const;
    static std::array<double, 3> BarycentricWeights(const Local& local)
    {
        return {local[0], local[1], 1.0 - local[0] - local[1]};
    }
    // The centre from the current node positions; the radius stays.
    void UpdateCentre();

    const std::vector<Vector3>* nodes;
    std::uint64_t a, b, c;
};

// (1 - xi)(1 - eta) A + xi (1 - eta) B + xi eta C + (1 - xi) eta D, xi and eta in [0, 1].
class Quadrilateral : public SurfaceElementCommon<Quadrilateral> {
public:
    Quadrilateral(const std::vector<Vector3>& nodes, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                  std::uint64_t d);

    Vector3 PointAt(const Local& local) const;
    // An area test first (the point is outside when the four triangles about it exceed the quadrilateral's
    // projected area by more than 1e-4 m², local untouched), then Newton on the bilinear map from the caller's
    // local coordinates, clamped to the unit square, at most 20 iterations; inside whenever the area test passed.
    bool Locate(const Local& point2, const SoilTransform& transform, Local& local) const;

    const std::vector<Vector3>* nodes;
    std::uint64_t a, b, c, d;
};

// A horizontal disk about the contact point; local coordinates are polar (r, phi), phi in [0, 2 pi).
class Circle : public SurfaceElement {
public:
    explicit Circle(double radius = 0.0) : radius(radius) {}
    // The offset (r cos phi, r sin phi, 0).
    static Vector3 PointAt(const Local& local);
    // r is written in every case; false when the point lies beyond the radius by more than 1e-8.
    bool Locate(const Local& point2, const Vector3& centre, Local& local) const;

    double radius;
};

// The surfaces. Each is held through a shared handle: its elements refer to its own node list.
class BaseSurface {
public:
    virtual ~BaseSurface() = default;
    virtual int Kind() const = 0;
    // The attachment frame of the contact body (global; the surface's coordinates are its local ones).
    const CoordinateFrame* bodyFrame = nullptr;
};

class BaseDiscretizedSurface : public BaseSurface {
public:
    std::vector<Vector3> nodeList;
    std::vector<std::uint64_t> nodeIndices;
};

template <int K>
class ContactSurface;

template <>
class ContactSurface<0> : public BaseSurface {
public:
    int Kind() const override { return 0; }
    Circle circle;
};

template <>
class ContactSurface<1> : public BaseDiscretizedSurface {
public:
    int Kind() const override { return 1; }
    std::vector<Triangle> surfaceElements;
    Vector3 boundingCentre;
    double boundingRadius = 0.0;
    // A sheet takes a soil on either side; a closed body only with the faces that look into the ground.
    bool sheet = false;
};

template <>
class ContactSurface<2> : public BaseDiscretizedSurface {
public:
    int Kind() const override { return 2; }
    std::vector<Quadrilateral> surfaceElements;
    Vector3 boundingCentre;
    double boundingRadius = 0.0;
};

// The triangles of a flexible body's mesh; the nodes follow the body's modal coordinates.
class FlexSurface : public ContactSurface<1> {
public:
    // modalCoordinates: the body's current modal coordinates (modeCount of them), owned by its solver state.
    FlexSurface(const AtomFlexData& flexData, const double* modalCoordinates, std::size_t modeCount);
    // Node i := undeformed position + sum over the modes in use of q_k times the node's translation in mode m_k;
    // then every triangle's centre (radii and the bounding sphere stay).
    void Deform();
    void ResetShape();

    // The velocity of node i in the body's axes from the modal rates (zero without them): the sum over the modes
    // in use of rate k times the node's translation in mode m_k.
    Vector3 NodeDeformationVelocity(std::size_t node) const;

    const AtomFlexData& flexData;
    const double* modalCoordinates;
    std::size_t modeCount;
    // The rates of the modal coordinates (modeCount of them), owned by the body's solver state; null while none.
    const double* modalRates = nullptr;
};

// The tire surface of the segment geometry: node i m + j = (r_i cos(2 pi j / m), y_i, r_i sin(2 pi j / m)) for
// n segments and m sectors, and (n - 1) m quadrilaterals, each strip closed from sector m - 1 back to 0. The
// wheel axis is the frame's y axis; the bounding sphere is centred at the origin with the free radius.
std::shared_ptr<ContactSurface<2>> BuildSegmentTireSurface(const std::vector<double>& segmentRadius,
                                                           const std::vector<double>& segmentLateral,
                                                           std::size_t sectorCount, double freeRadius,
                                                           const CoordinateFrame* bodyFrame);

}  // namespace Mekvora::Soil::Contact
