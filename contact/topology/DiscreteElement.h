// Topologies that are one exact geometry each: the discrete elements of a contact element (sphere, sphere-line,
// super-ellipsoid) and point topologies. Each is its own body.
#pragma once

#include <memory>

#include "contact/geometry/ContactGeometry.h"
#include "contact/geometry/Point.h"
#include "contact/topology/ContactTopology.h"

namespace Mekvora::Contact::Topology {

class DiscreteElement : public ContactTopology {
public:
    explicit DiscreteElement(std::uint64_t kind) : ContactTopology(kind) {}

    // A bounding sphere around the element's box enlarged by 1.05.
    void Update() override;
    GeometryPtr Geometry() const override { return geometry; }
    const GeometryPtr::element_type* GeometryAddress() const override { return geometry.get(); }
    TopologyPtr Body() override { return shared_from_this(); }
    std::vector<TopologyPtr> SubTopologies() override { return {shared_from_this()}; }
    // The global point carried into body axes, then the geometry's inside test.
    virtual bool ContainsPoint(const Vector3& global);

    std::shared_ptr<Geometry::GeneralizedSurface> geometry;
};

class Sphere : public DiscreteElement {
public:
    Sphere() : DiscreteElement(TopologyKind::Sphere) {}
    // The broad phase tests the exact sphere.
    void Update() override;
};

class SphereLine : public DiscreteElement {
public:
    SphereLine() : DiscreteElement(TopologyKind::SphereLine) {}
};

class SuperEllipsoid : public DiscreteElement {
public:
    SuperEllipsoid() : DiscreteElement(TopologyKind::SuperEllipsoid) {}
};

class Point : public ContactTopology {
public:
    Point() : ContactTopology(TopologyKind::Point) {}

    // The broad phase tests the exact point.
    void Update() override;
    GeometryPtr Geometry() const override { return geometry; }
    const GeometryPtr::element_type* GeometryAddress() const override { return geometry.get(); }
    TopologyPtr Body() override { return shared_from_this(); }
    std::vector<TopologyPtr> SubTopologies() override { return {shared_from_this()}; }

    std::shared_ptr<Geometry::Point> geometry;
};

}  // namespace Mekvora::Contact::Topology
