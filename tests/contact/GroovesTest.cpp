// Flat and round grooves along kernel guide curves: wall points and normals, sides, angles, closing, and the
// factories' refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "contact/geometry/Grooves.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactFace.h"
#include "geometry/ru/KernelSession.h"

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Topology;
namespace G = Mekvora::Contact::Geometry;

namespace {

constexpr double pi = std::numbers::pi;

void expectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class Grooves : public ::testing::Test {
protected:
    Grooves()
    {
        session = ru::create_session(storage.get());
        currentKernelSession = session;
        body = std::make_shared<ContactMekvoraBody>();
        face = std::make_shared<ContactFace>(body);
        body->faces.push_back(face);
        // The body stands 90 degrees about z, at (0, 0, 5).
        CoordinateFrame f;
        f.origin = {0, 0, 5};
        f.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
        body->SetPlacement(f);
    }
    ~Grooves() override { ru::close_session(session); }
    const RGK::Common::Context& context() const { return session->mainContext; }

    // The guide: the x axis from 0 to 10 (local).
    RGK::Geometry::Line straight()
    {
        RGK::Geometry::Line l;
        EXPECT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {0, 0, 0}, {10, 0, 0}, l), 0);
        return l;
    }
    static G::GrooveProfile constant(double v)
    {
        return [v](double, double& value) {
            value = v;
            return true;
        };
    }

    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
    std::shared_ptr<ContactMekvoraBody> body;
    std::shared_ptr<ContactFace> face;
};

}  // namespace

TEST_F(Grooves, FlatGrooveWallsNormalsAndSides)
{
    const RGK::Math::Interval interval(0, 10);
    // The wall offset widens linearly along the guide: 0.5 at the start, 1.5 at the end.
    const G::GrooveProfile widening = [](double s, double& value) {
        value = 0.5 + 0.1 * s;
        return true;
    };
    auto g = G::MakeFlatGroove(face, straight(), interval, widening, {0, 0, 1}, 0.1, true, false);
    ASSERT_TRUE(g);
    EXPECT_EQ(face->containmentMode, ContactFace::Everywhere);
    EXPECT_EQ(g->Kind(), G::GeometryKind::FlatGroove);
    EXPECT_NEAR(g->startValue, 0.5, 1e-9);
    EXPECT_NEAR(g->endValue, 1.5, 1e-9);
    EXPECT_TRUE(g->closedAtStart);
    EXPECT_FALSE(g->closedAtEnd);
    expectNear(g->Extents(), {}, 0);
    EXPECT_FALSE(g->ContainsPoint({}));
    EXPECT_EQ(g->Topology(), face);
    const auto& R = body->Placement();
    for (double t : {0.0, 2.5, 7.0, 10.0}) {
        // Left wall at +y (axis x tangent = z x x), right wall at -y, in body axes.
        expectNear(g->LeftPointAt(t), R.toGlobal({t, 0.5 + 0.1 * t, 0}), 1e-4);
        expectNear(g->RightPointAt(t), R.toGlobal({t, -(0.5 + 0.1 * t), 0}), 1e-4);
        // Normals point from each wall to the guide.
        const Vector3 ln = g->LeftNormalAt(t), rn = g->RightNormalAt(t);
        EXPECT_LT(dot(ln, R.axes * Vector3{0, 1, 0}), 0);
        EXPECT_GT(dot(rn, R.axes * Vector3{0, 1, 0}), 0);
        EXPECT_TRUE(g->IsOnRightSide(t, R.toGlobal({t, -0.2, 0})));
        EXPECT_FALSE(g->IsOnRightSide(t, R.toGlobal({t, 0.2, 0})));
    }
    expectNear(g->GlobalGuidePointAt(3.0), R.toGlobal({3, 0, 0}), 1e-12);
}

TEST_F(Grooves, RoundGrooveSurfaceNormalsAndAngles)
{
    const RGK::Math::Interval interval(0, 10);
    auto g = G::MakeRoundGroove(face, straight(), interval, constant(0.5), 0.1, false, false);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Kind(), G::GeometryKind::RoundGroove);
    const auto& R = body->Placement();
    for (double t : {1.0, 5.0, 9.0}) {
        const Vector3 P = R.toGlobal({t, 0, 0});
        EXPECT_NEAR(length(g->WallPointAt(t) - Vector3{t, 0, 0}), 0.5, 1e-4);
        for (double angle : {0.0, 0.7, -2.0, 3.0}) {
            const Vector3 s = g->SurfacePointAt(t, angle);
            EXPECT_NEAR(length(s - P), 0.5, 1e-4);
            EXPECT_NEAR(g->AngleOf(t, s), angle, 1e-6);
            // The wall normal is radial: parallel to the line from the guide to the wall point.
            const Vector3 n = g->NormalAt(t, angle);
            EXPECT_NEAR(length(cross(n, s - P)) / (length(n) * length(s - P)), 0.0, 1e-3);
        }
        EXPECT_EQ(g->AngleOf(t, P), 0.0);
    }
}

TEST_F(Grooves, ClosedGuideGivesClosedWalls)
{
    RGK::Geometry::Circle circle;
    ASSERT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(context(), {0, 0, 0}, {0, 0, 1}, 3.0, circle), 0);
    auto g =
        G::MakeFlatGroove(face, circle, RGK::Math::Interval(0, 2 * pi), constant(0.5), {0, 0, 1}, 0.0, false, false);
    ASSERT_TRUE(g);
    RGK::Math::Vector3D a, b;
    ASSERT_EQ(g->leftCurve.EvaluatePoint(context(), g->leftInterval.GetStart(), a), 0);
    ASSERT_EQ(g->leftCurve.EvaluatePoint(context(), g->leftInterval.GetEnd(), b), 0);
    EXPECT_LT(a.DistanceTo(b), 1e-9);
    // Inside of the circle is the left wall (z x tangent points inwards).
    EXPECT_NEAR(a.Length(), 2.5, 1e-6);
    auto round = G::MakeRoundGroove(face, circle, RGK::Math::Interval(0, 2 * pi), constant(0.5), 0.0, false, false);
    ASSERT_TRUE(round);
}

TEST_F(Grooves, FactoriesRefuseBadProfiles)
{
    const RGK::Math::Interval interval(0, 10);
    // A value equal to the offset at any sample.
    const G::GrooveProfile touching = [](double s, double& value) {
        value = s > 5 ? 0.1 : 0.5;
        return true;
    };
    EXPECT_FALSE(G::MakeFlatGroove(face, straight(), interval, touching, {0, 0, 1}, 0.1, false, false));
    EXPECT_FALSE(G::MakeRoundGroove(face, straight(), interval, touching, 0.1, false, false));
    const G::GrooveProfile failing = [](double s, double& value) {
        value = 1;
        return s < 3;
    };
    EXPECT_FALSE(G::MakeFlatGroove(face, straight(), interval, failing, {0, 0, 1}, 0.1, false, false));
    EXPECT_FALSE(G::MakeRoundGroove(face, straight(), interval, G::GrooveProfile(), 0.1, false, false));
    EXPECT_FALSE(
        G::MakeRoundGroove(face, RGK::Geometry::Curve(), interval, constant(0.5), 0.1, false, false));  // no guide
}
