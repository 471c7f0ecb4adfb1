// Small builders for the domain tests: discrete elements and points at given poses, a kernel session with kernel
// boxes, a manifold with one domain made from the factory, and filters that count their calls.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "contact/domains/ContactManifold.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/Point.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/DiscreteElement.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"

namespace DomainTests {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Domain;

inline CoordinateFrame FrameAt(const Vector3& origin, const Matrix3& axes = Matrix3::identity())
{
    CoordinateFrame frame;
    frame.origin = origin;
    frame.axes = axes;
    return frame;
}

// Rotation by angle about a unit axis (Rodrigues), row-major.
inline Matrix3 Rotation(const Vector3& axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = axis.x, y = axis.y, z = axis.z;
    Matrix3 r;
    const double m[9] = {c + x * x * (1 - c),     x * y * (1 - c) - z * s, x * z * (1 - c) + y * s,
                         y * x * (1 - c) + z * s, c + y * y * (1 - c),     y * z * (1 - c) - x * s,
                         z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)};
    for (int i = 0; i < 9; ++i) {
        r.m[i] = m[i];
    }
    return r;
}

inline std::shared_ptr<Topology::Sphere> SphereAt(const Vector3& centre, double radius)
{
    auto sphere = std::make_shared<Topology::Sphere>();
    sphere->geometry = Geometry::MakeSphere(sphere, radius);
    sphere->boundingSize = {2 * radius, 2 * radius, 2 * radius};
    sphere->SetPlacement(FrameAt(centre));
    sphere->Update();
    return sphere;
}

// A capsule of the radius whose segment (of the length) runs along the frame's z axis.
inline std::shared_ptr<Topology::SphereLine> CapsuleAt(const CoordinateFrame& frame, double radius, double length)
{
    auto capsule = std::make_shared<Topology::SphereLine>();
    capsule->geometry = Geometry::MakeSphereLine(capsule, radius, length);
    capsule->boundingSize = {2 * radius, 2 * radius, length + 2 * radius};
    capsule->SetPlacement(frame);
    capsule->Update();
    return capsule;
}

// A box element of the sizes, turned by the frame.
inline std::shared_ptr<Topology::SuperEllipsoid> BoxElementAt(const CoordinateFrame& frame, const Vector3& sizes)
{
    auto box = std::make_shared<Topology::SuperEllipsoid>();
    box->geometry = Geometry::MakeBox(box, sizes);
    box->boundingSize = sizes;
    box->SetPlacement(frame);
    box->Update();
    return box;
}

inline std::shared_ptr<Topology::Point> PointAt(const Vector3& at)
{
    auto point = std::make_shared<Topology::Point>();
    point->geometry = Geometry::MakePoint(point, {});
    point->SetPlacement(FrameAt(at));
    point->Update();
    return point;
}

inline void MoveTo(Topology::ContactTopology& topology, const Vector3& at)
{
    CoordinateFrame frame = topology.Placement();
    frame.origin = at;
    topology.SetPlacement(frame);
}

// An axis-aligned domain box of the sizes centred at the origin of its frame.
inline std::shared_ptr<Geometry::AABB> DomainBox(const Vector3& sizes, const CoordinateFrame& frame = {})
{
    auto box = std::make_shared<Geometry::AABB>(Vector3{}, std::make_shared<CoordinateFrame>(frame));
    box->SetExtents(sizes);
    return box;
}

inline std::uint64_t MaskOf(const std::vector<TopologyPtr>& topologies)
{
    std::uint64_t mask = 0;
    for (const auto& t : topologies) {
        const auto kind = t->Kind();
        mask |= kind == Topology::TopologyKind::Point ? KindBit::Points : (std::uint64_t{1} << kind);
    }
    return mask;
}

// A manifold of the topologies' mask with one domain of the kind, sorted, with filters that keep everything
// (the post-filter and body filter always installed, as the force calculator does) and set up.
inline std::unique_ptr<ContactManifold> ManifoldWith(const std::vector<TopologyPtr>& topologies, std::int32_t kind,
                                                     const SurfacePtr& surface = {}, bool setup = true)
{
    const std::uint64_t mask = MaskOf(topologies);
    auto manifold = ContactManifold::Create(mask);
    manifold->topologies = topologies;
    std::shared_ptr<ContactDomain> domain =
        ContactDomain::Create(kind, mask, manifold->topologies, manifold->dispatched, manifold->candidatePairs,
                              manifold->evaluatedPairs, surface);
    manifold->domains.push_back(domain);
    manifold->SortTopologies();
    manifold->SetPostFilter([](const TopologyPtr&, const TopologyPtr&) { return false; });
    manifold->SetBodyFilter(
        [](const std::shared_ptr<ContactDomain>&, const std::shared_ptr<Topology::ContactBody>&) { return false; });
    if (setup) {
        manifold->UpdateEntries();
    }
    return manifold;
}

// The two topologies of a listed pair.
inline std::pair<TopologyPtr, TopologyPtr> TopologiesOf(const PairPtr& pair)
{
    return {pair->FirstTopology(), pair->SecondTopology()};
}

// A kernel session for the tests that build kernel bodies.
class KernelDomains : public ::testing::Test {
protected:
    KernelDomains()
    {
        session = ru::create_session(storage.get());
        currentKernelSession = session;
    }
    ~KernelDomains() override { ru::close_session(session); }

    const RGK::Common::Context& context() const { return session->mainContext; }

    // A kernel box of the sizes whose lower corner lies at the corner, placed at the frame.
    std::shared_ptr<Topology::ContactRGKBody> KernelBox(const Vector3& corner, const Vector3& sizes,
                                                        const CoordinateFrame& placement = {}) const
    {
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_box(context(), RGK::Math::LCS3D({corner.x, corner.y, corner.z}), {sizes.x, sizes.y, sizes.z},
                               body),
                  0);
        auto topology = Topology::MakeRGKBodyTopology(body, placement);
        EXPECT_TRUE(topology);
        if (topology) {
            topology->Update();
        }
        return topology;
    }

    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
};

}  // namespace DomainTests
