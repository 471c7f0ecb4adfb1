// A kernel session and the small helpers of the topology-pair tests: kernel boxes at the identity placement,
// sphere and point topologies, and a geometry pair and a pair stand-in whose results the tests set.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/CalcSettings.h"
#include "contact/geometry/Point.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/DiscreteElement.h"
#include "contact/topology/TopologyPair.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"

namespace TopologyPairTests {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::TopologyPair;

class KernelTrees : public ::testing::Test {
protected:
    KernelTrees()
    {
        session = ru::create_session(storage.get());
        currentKernelSession = session;
    }
    ~KernelTrees() override { ru::close_session(session); }

    const RGK::Common::Context& context() const { return session->mainContext; }

    std::shared_ptr<Topology::ContactRGKBody> Box(const Vector3& corner, const Vector3& sizes,
                                                  const CoordinateFrame& placement = {}) const
    {
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_box(context(), RGK::Math::LCS3D({corner.x, corner.y, corner.z}), {sizes.x, sizes.y, sizes.z},
                               body),
                  0);
        auto topology = Topology::MakeRGKBodyTopology(body, placement);
        EXPECT_TRUE(topology);
        if (topology) {
            topology->Update();  // bounding boxes of the body and its faces
        }
        return topology;
    }

    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
};

inline std::shared_ptr<Topology::Sphere> SphereAt(const Vector3& centre, double radius)
{
    auto sphere = std::make_shared<Topology::Sphere>();
    sphere->geometry = Geometry::MakeSphere(sphere, radius);
    CoordinateFrame frame;
    frame.origin = centre;
    sphere->SetPlacement(frame);
    sphere->Update();
    return sphere;
}

inline std::shared_ptr<Topology::Point> PointAt(const Vector3& at)
{
    auto point = std::make_shared<Topology::Point>();
    point->geometry = Geometry::MakePoint(point, {});
    CoordinateFrame frame;
    frame.origin = at;
    point->SetPlacement(frame);
    point->Update();
    return point;
}

inline void MoveTo(Topology::ContactTopology& topology, const Vector3& at)
{
    CoordinateFrame frame = topology.Placement();
    frame.origin = at;
    topology.SetPlacement(frame);
}

// Places the topology (axes, origin), then evaluates the tree once as a time step would: the active pair
// found, then the tracked evaluation, which must succeed.
template <class Root>
void PlaceAndEvaluate(Root& root, Topology::ContactTopology& topology, const Matrix3& axes, const Vector3& origin)
{
    CoordinateFrame frame;
    frame.axes = axes;
    frame.origin = origin;
    topology.SetPlacement(frame);
    FindActivePair(root);
    ASSERT_TRUE(root.EvaluateTracked());
}

// Lowers the topology (axes `axes`) in ten steps from 2e-4 above `origin` to it, so that its pairs enter contact.
template <class Root>
void LowerTo(Root& root, Topology::ContactTopology& topology, const Matrix3& axes, const Vector3& origin)
{
    for (int k = 0; k <= 10; ++k)
        PlaceAndEvaluate(root, topology, axes, origin + Vector3{0, 0, 2e-4 * (10 - k) / 10.0});
}

// The root's geometry pairs in contact.
template <class Root>
std::vector<const GeometryPair::ContactPair*> InContact(const Root& root)
{
    std::vector<const GeometryPair::ContactPair*> out;
    for (const auto& p : root.contactPairs)
        if (p && p->inContact)
            out.push_back(p.get());
    return out;
}

// A geometry pair whose distance the test sets.
class StubContactPair : public GeometryPair::ContactPair {
public:
    GeometryPair::GeometryPtr FirstGeometry() const override { return {}; }
    GeometryPair::GeometryPtr SecondGeometry() const override { return {}; }
};

// A pair that counts its evaluations and answers what the test sets.
class StubPair : public BaseTopologyPair {
public:
    StubPair() : BaseTopologyPair({}) {}
    void Update() override {}
    TopologyPtr FirstTopology() const override { return {}; }
    TopologyPtr SecondTopology() const override { return {}; }
    ContactPairPtr GeometryPair() const override { return geometryPair; }
    bool Evaluate() override { return ++evaluations, result; }
    bool EvaluateTracked() override { return ++trackedEvaluations, result; }

    ContactPairPtr geometryPair = std::make_shared<StubContactPair>();
    bool result = true;
    int evaluations = 0;
    int trackedEvaluations = 0;
};

// The analytic floor box of 2 x 2 x 0.2 m, its top at z = 0, a super-ellipsoid of the given exponent (the setting
// is restored once the box is made: a box copies it).
inline std::shared_ptr<Topology::SuperEllipsoid> AnalyticFloorBox(double exponent)
{
    const double saved = calcSettings().superellipsoid_parameter;
    calcSettings().superellipsoid_parameter = exponent;
    auto element = std::make_shared<Topology::SuperEllipsoid>();
    const Vector3 sizes{2, 2, 0.2};
    element->geometry = Geometry::MakeBox(element, sizes);
    element->boundingSize = sizes;
    CoordinateFrame frame;
    frame.origin = {0, 0, -0.1};
    element->SetPlacement(frame);
    element->Update();
    calcSettings().superellipsoid_parameter = saved;
    return element;
}

}  // namespace TopologyPairTests
