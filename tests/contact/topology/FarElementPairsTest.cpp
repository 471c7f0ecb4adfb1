// Couples of super-ellipsoid elements whose boxes lie far apart: the tracked evaluation passes over their geometry
// pair, and over a motion that brings a couple from far apart into contact (straight into penetration and in slow
// steps), holds it there and parts it again, the couple enters and leaves contact at the same steps as a geometry
// pair evaluated at every step, and reads the closed-form distance whenever it is evaluated.
//
// The reference distance: the first element is a cube of half size a, and the second has its centre on the cube's
// z axis, its own z axis vertical and its lowest point c below its centre. The separation of two convex bodies
// along a unit direction d is sigma(d) = (c_B - c_A) . d - h_A(d) - h_B(-d), and their signed distance is the
// largest sigma. The cube's support is h_A(d) = a (sum |d_i|^q)^(1/q) >= a (q = 4/3 < 2) and the second's
// h_B(-d) >= c |d_z|, so sigma(d) <= (z - c) d_z - a <= z - c - a, which d = (0, 0, 1) attains: the distance is
// the gap z - c - a between the top of the cube and the bottom of the second element.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/PairDispatch.h"
#include "contact/topology/DiscreteElement.h"
#include "contact/topology/ElementPairs.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::TopologyPair;
using ElementCouple = DiscreteElementDiscreteElement<3, 3>;

constexpr double kHalf = 0.1;  // the cube's half size

template <class Make>
std::shared_ptr<Topology::SuperEllipsoid> Element(const CoordinateFrame& frame, const Vector3& sizes, Make make)
{
    auto element = std::make_shared<Topology::SuperEllipsoid>();
    element->geometry = make(element);
    element->boundingSize = sizes;
    element->SetPlacement(frame);
    element->Update();
    return element;
}

CoordinateFrame TurnedAboutZ(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    CoordinateFrame frame;
    frame.axes = Matrix3{{c, -s, 0, s, c, 0, 0, 0, 1}};
    return frame;
}

struct Couple {
    std::string name;
    std::shared_ptr<Topology::SuperEllipsoid> second;
    double lowest;  // the second element's lowest point below its centre
};

std::vector<Couple> Couples()
{
    const Vector3 cube{2 * kHalf, 2 * kHalf, 2 * kHalf};
    return {
        {"a cube turned 45 degrees about z",
         Element(TurnedAboutZ(M_PI / 4), cube, [&](const auto& t) { return Geometry::MakeBox(t, cube); }), kHalf},
        {"an upright cylinder",
         Element(TurnedAboutZ(0.3), {0.1, 0.1, 0.3},
                 [](const auto& t) { return Geometry::MakeCylinder(t, 0.05, 0.3); }),
         0.15},
    };
}

void PlaceAtGap(Topology::ContactTopology& second, double lowest, double gap)
{
    CoordinateFrame frame = second.Placement();
    frame.origin = {0, 0, kHalf + lowest + gap};
    second.SetPlacement(frame);
}

TEST(FarElementPairs, SuperEllipsoidCouplesAreOfTheClassThatPassesOver)
{
    const Vector3 cube{2 * kHalf, 2 * kHalf, 2 * kHalf};
    auto first = Element({}, cube, [&](const auto& t) { return Geometry::MakeBox(t, cube); });
    for (const Couple& couple : Couples()) {
        EXPECT_TRUE(std::dynamic_pointer_cast<ElementCouple>(Create(first, couple.second))) << couple.name;
    }
}

TEST(FarElementPairs, PassedOverWhileFarAndInContactAtTheSameStepsAsEveryStepEvaluated)
{
    const double reach = ElementCouple::FarReach;
    // Gaps (metres): the first evaluations far apart, straight into penetration, held, out to a gap the contact
    // keeps (below the distance tolerance), straight out to far, then slowly in across the reach, a little into
    // contact, and slowly out again.
    const double tolerance = calcSettings().distance_tolerance;
    std::vector<double> gaps = {0.3, 0.3, 0.25, -1e-4, -1.2e-4, -1e-4, 0.5 * tolerance, 0.2, 0.2};
    for (double gap = 0.02; gap > 0.0; gap -= 0.0011) {
        gaps.push_back(gap);
    }
    gaps.insert(gaps.end(), {-0.5e-4, -1e-4});
    for (double gap = -1.3e-4; gap < 0.02; gap += 0.0013) {
        gaps.push_back(gap);
    }
    const Vector3 cube{2 * kHalf, 2 * kHalf, 2 * kHalf};
    for (const Couple& couple : Couples()) {
        auto first = Element({}, cube, [&](const auto& t) { return Geometry::MakeBox(t, cube); });
        PlaceAtGap(*couple.second, couple.lowest, gaps.front());
        const auto pair = std::dynamic_pointer_cast<ElementCouple>(Create(first, couple.second));
        ASSERT_TRUE(pair) << couple.name;
        // The narrow phase evaluated at every step, on the same two geometries.
        const auto everyStep = GeometryPair::Create(first->Geometry(), couple.second->Geometry());

        bool evaluatedBefore = false;
        bool expectedContact = false;
        int passes = 0, contacts = 0, expectedContacts = 0;
        for (std::size_t k = 0; k < gaps.size(); ++k) {
            const double gap = gaps[k];
            const std::string where = couple.name + ", step " + std::to_string(k) + ", gap " + std::to_string(gap);
            PlaceAtGap(*couple.second, couple.lowest, gap);
            const bool wasInContact = everyStep->inContact;
            const std::uint64_t passedBefore = pair->passedOver;
            ASSERT_TRUE(pair->EvaluateTracked()) << where;
            ASSERT_TRUE(everyStep->EvaluateTracked()) << where;

            const bool passed = pair->passedOver != passedBefore;
            // Passed over exactly when the boxes lie more than the reach apart (the gap along z; no gap here lies
            // within a micrometre of the reach), the couple was out of contact and was evaluated before.
            EXPECT_EQ(passed, gap > reach && !wasInContact && evaluatedBefore) << where;
            const GeometryPair::ContactPair& geometry = *pair->GeometryPair();
            EXPECT_EQ(geometry.inContact, everyStep->inContact) << where;
            // Entered where the gap turns negative, left where it exceeds the distance tolerance.
            expectedContact = gap < 0.0 || (expectedContact && gap <= tolerance);
            EXPECT_EQ(geometry.inContact, expectedContact) << where;
            EXPECT_NEAR(everyStep->distance, gap, 1e-9) << where;
            if (!passed) {
                // The first evaluation after a pass searches afresh, as the periodic re-search does, and meets the
                // narrow phase's accuracy after such a search.
                EXPECT_NEAR(geometry.distance, gap, gap > 0.0 ? 1e-8 : 1e-9) << where;
                evaluatedBefore = true;
            }
            passes += passed ? 1 : 0;
            contacts += geometry.inContact ? 1 : 0;
            expectedContacts += expectedContact ? 1 : 0;
        }
        EXPECT_GT(passes, 10) << couple.name;
        EXPECT_EQ(contacts, expectedContacts) << couple.name;
    }
}

}  // namespace

namespace {

// A cube evaluated 3 mm off the +x face of another, carried far away and round to the -x side while the evaluation
// passes over it, then brought 3 mm off the -x face: the evaluation there finds the new gap, not a pair of points
// continued from the old side. Both cubes are alike and their centres on the x axis, so by the closed form above
// (along x) the distance is the gap.
TEST(FarElementPairs, AnElementBroughtBackOnTheOtherSideReadsTheNewGap)
{
    const Vector3 cube{2 * kHalf, 2 * kHalf, 2 * kHalf};
    auto first = Element({}, cube, [&](const auto& t) { return Geometry::MakeBox(t, cube); });
    auto second = Element({}, cube, [&](const auto& t) { return Geometry::MakeBox(t, cube); });
    const auto pair = std::dynamic_pointer_cast<ElementCouple>(Create(first, second));
    ASSERT_TRUE(pair);
    const double gap = 0.003;
    const struct {
        Vector3 centre;
        bool passed;
    } steps[] = {
        {{2 * kHalf + gap, 0, 0}, false},
        {{2 * kHalf + gap, 0, 0}, false},
        {{1, 0, 0}, true},
        {{0, 1, 0}, true},
        {{-1, 0, 0}, true},
        {{-2 * kHalf - gap, 0, 0}, false},
        {{-2 * kHalf - gap, 0, 0}, false},
    };
    for (const auto& step : steps) {
        CoordinateFrame frame;
        frame.origin = step.centre;
        second->SetPlacement(frame);
        const std::uint64_t before = pair->passedOver;
        ASSERT_TRUE(pair->EvaluateTracked());
        EXPECT_EQ(pair->passedOver != before, step.passed) << step.centre.x << ", " << step.centre.y;
        EXPECT_FALSE(pair->GeometryPair()->inContact);
        if (!step.passed) {
            EXPECT_NEAR(pair->GeometryPair()->distance, gap, 1e-8) << step.centre.x;
        }
    }
}

}  // namespace
