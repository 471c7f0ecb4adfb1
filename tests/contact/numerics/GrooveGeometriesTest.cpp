// The groove pairs on the contact geometry's own grooves (a straight kernel guide, constant profiles) in a
// turned and lifted body: a pin between the flat groove's walls and past its closed start, a ball in the
// round groove and past its closed end.
#include "AnalyticShapes.h"

#include "contact/numerics/Grooves.h"

#include "contact/geometry/Grooves.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactFace.h"
#include "geometry/ru/KernelSession.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Numerics;
namespace G = Mekvora::Contact::Geometry;

// Gives each test its own kernel session, a body holding one face, and a straight guide from which
// the test builds its groove.
class GrooveGeometries : public ::testing::Test {
protected:
    GrooveGeometries()
    {
        // The session is created on the storage buffer, so that buffer has to outlive it. The
        // destructor's body closes the session before the members are released.
        session = ru::create_session(storage.get());
        currentKernelSession = session;
        body = std::make_shared<Topology::ContactMekvoraBody>();
        face = std::make_shared<Topology::ContactFace>(body);
        body->faces.push_back(face);
        // A quarter turn about z and a lift of 5: body point (x, y, z) goes to (-y, x, z + 5), so
        // (4, -0.5, 0) lands at (0.5, 4, 5). The tests map their points through this same member,
        // so it must stay equal to what the body is given.
        placement.origin = {0, 0, 5};
        placement.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
        body->SetPlacement(placement);
        RGK::Geometry::Line::CreateByTwoPoints(session->mainContext, {0, 0, 0}, {10, 0, 0}, guide);
    }
    ~GrooveGeometries() override { ru::close_session(session); }

    // The profile ignores its parameter and holds the value by copy, so it stays valid after this
    // call returns.
    static G::GrooveProfile Constant(double value)
    {
        return [value](double, double& v) {
            v = value;
            return true;
        };
    }
    // An upright pin axis through a point given in body coordinates.
    numerics_test::LineCurve Pin(const Vector3& local) const
    {
        numerics_test::LineCurve pin;
        pin.placement.origin = placement.toGlobal(local);
        // The direction is global, yet still upright to the groove because the body's turn is
        // about z.
        pin.direction = {0, 0, 1};
        pin.range = {1, -1, 1};
        return pin;
    }

    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = nullptr;
    std::shared_ptr<Topology::ContactMekvoraBody> body;
    std::shared_ptr<Topology::ContactFace> face;
    CoordinateFrame placement;
    RGK::Geometry::Line guide;
};

// Signed gap, negative once the element has passed the groove wall. Dividing by the length lets
// the normal have any nonzero length.
double Gap(const Vector3& groovePoint, const Vector3& elementPoint, const Vector3& normal)
{
    return dot(elementPoint - groovePoint, normal) / length(normal);
}

TEST_F(GrooveGeometries, PinInAFlatGroove)
{
    const auto groove =
        G::MakeFlatGroove(face, guide, RGK::Math::Interval(0, 10), Constant(1.0), {0, 0, 1}, 0.2, true, false);
    ASSERT_TRUE(groove);
    // Half-width 1 and pin radius 0.2 give gaps of 0.3, 0.1 and 0.3. The last pin stands 0.5
    // before the start, against the rounded end about the guide's first point.
    struct Case {
        Vector3 local;
        double gap;
    } cases[] = {{{4, -0.5, 0}, 1.0 - 0.2 - 0.5}, {{6, 0.7, 0}, 1.0 - 0.2 - 0.7}, {{-0.5, 0, 0}, 1.0 - 0.2 - 0.5}};
    for (const Case& c : cases) {
        const numerics_test::LineCurve pin = Pin(c.local);
        ContactMinimizers<2> set;
        SetUpGrooveAndLine(set, *groove, pin);
        double t = 0, s = 0;
        // The start values of t and s seed the search below.
        StartLineParameters(set, *groove, pin, t, s);
        Vector3 n, g, p;
        ASSERT_TRUE(LineContactPoints(set, *groove, pin, t, s, n, g, p));
        EXPECT_NEAR(Gap(g, p, n), c.gap, 1e-4) << c.local.x << " " << c.local.y;
    }
}

TEST_F(GrooveGeometries, BallInARoundGroove)
{
    const auto groove = G::MakeRoundGroove(face, guide, RGK::Math::Interval(0, 10), Constant(0.5), 0.1, false, true);
    ASSERT_TRUE(groove);
    // The first centre is hypot(0.2, 0.1) = 0.224 off the guide, leaving 0.176. The second lies
    // past the end at x = 10, so its offset is taken from the end point: hypot(0.3, 0.1) = 0.316,
    // leaving 0.084.
    struct Case {
        Vector3 local;
        double gap;
    } cases[] = {{{4, 0.2, 0.1}, 0.5 - 0.1 - std::hypot(0.2, 0.1)}, {{10.3, 0.1, 0}, 0.5 - 0.1 - std::hypot(0.3, 0.1)}};
    for (const Case& c : cases) {
        const Vector3 centre = placement.toGlobal(c.local);
        ContactMinimizers<1> set;
        SetUpGrooveAndPoint(set, *groove);
        double t = 0;
        StartPointParameter(set, *groove, centre, t);
        Vector3 n, g, b;
        ASSERT_TRUE(PointContactPoints(set, *groove, centre, t, n, g, b));
        EXPECT_NEAR(Gap(g, b, n), c.gap, 1e-4) << c.local.x;
    }
}

}  // namespace
