// A kernel session with one turned and moved placement for the pair tests on kernel bodies: the bodies are
// built in body coordinates, placed at the placement, and the kernel's exact distances are measured in body
// coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "tests/contact/KernelShapes.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "platform/geomkernel/Utils.h"

namespace PairTests {

using namespace Mekvora::Contact;

inline void ExpectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class KernelPairs : public ::testing::Test {
protected:
    KernelPairs()
    {
        session = ru::create_session(storage.get());
        currentKernelSession = session;
        // Turned by 0.7 about (1, 2, 2) / 3 and moved.
        const double c = std::cos(0.7), s = std::sin(0.7), t = 1 - c;
        const double x = 1.0 / 3, y = 2.0 / 3, z = 2.0 / 3;
        placement.axes = Matrix3{{t * x * x + c, t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
                                  t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
        placement.origin = {0.4, -0.3, 1.1};
    }
    ~KernelPairs() override { ru::close_session(session); }

    const RGK::Common::Context& context() const { return session->mainContext; }
    Vector3 Global(const Vector3& local) const { return placement.toGlobal(local); }
    Vector3 Local(const Vector3& global) const { return placement.axes.transposed() * (global - placement.origin); }

    std::shared_ptr<Topology::ContactRGKBody> Place(const RGK::Topols::Body& body) const
    {
        auto topology = Topology::MakeRGKBodyTopology(body, placement);
        EXPECT_TRUE(topology);
        return topology;
    }

    std::shared_ptr<Topology::ContactRGKBody> Box(const Vector3& corner, const Vector3& sizes) const
    {
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_box(context(), RGK::Math::LCS3D({corner.x, corner.y, corner.z}), {sizes.x, sizes.y, sizes.z},
                               body),
                  0);
        return Place(body);
    }

    RGK::Topols::Body ExtrudedSplineSheet() const { return ContactTests::ExtrudedSplineSheet(context()); }

    // The cylinder r over z in [-h/2, h/2].
    std::shared_ptr<Topology::ContactRGKBody> Cylinder(double r, double h) const
    {
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({0, 0, -h / 2}), r, h, body), 0);
        return Place(body);
    }

    // A wire of one straight edge from a to b (body coordinates); its kernel edge in `edge`.
    std::shared_ptr<Topology::ContactRGKBody> Wire(const Vector3& a, const Vector3& b, RGK::Topols::Edge& edge) const
    {
        RGK::Geometry::Line line;
        EXPECT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {a.x, a.y, a.z}, {b.x, b.y, b.z}, line), 0);
        RGK::Topols::Body wire;
        EXPECT_EQ(ru::make_wire_body_from_curves(context(), {line}, {RGK::Math::Interval(0, length(b - a))}, wire), 0);
        edge = wire.GetEdges().front();
        return Place(wire);
    }

    // The kernel's distance between two entities of bodies placed here.
    double KernelDistance(const RGK::Utils::DistanceCalculator::Entity& a,
                          const RGK::Utils::DistanceCalculator::Entity& b) const
    {
        using Calculator = RGK::Utils::DistanceCalculator;
        Calculator::Report report;
        EXPECT_EQ(Calculator::FindGlobal(context(), {a, b, 1e-9}, report), 0);
        return report.GetDistance();
    }

    double KernelDistance(const RGK::Topols::Topol& topol, const Vector3& global) const
    {
        using Calculator = RGK::Utils::DistanceCalculator;
        const Vector3 local = Local(global);
        return KernelDistance(Calculator::Entity(topol),
                              Calculator::Entity(RGK::Math::Vector3D(local.x, local.y, local.z)));
    }

    // The nearly sharp box at the placement: the super-ellipsoid of semi-axes (1, 0.5, 0.3) and exponents 0.1.
    std::shared_ptr<Geometry::SuperEllipsoid> NearlySharpBox() const
    {
        auto frame = std::make_shared<CoordinateFrame>(placement);
        auto shape = std::make_shared<Geometry::SuperEllipsoid>(Geometry::GeometryKind::SuperEllipsoid, frame);
        shape->semiAxes = {1, 0.5, 0.3};
        shape->exponentU = shape->exponentV = 0.1;
        shape->RebuildSolver();
        return shape;
    }

    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
    CoordinateFrame placement;
};

}  // namespace PairTests
