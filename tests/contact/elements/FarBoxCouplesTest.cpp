// Two 1 kg boxes of 0.2 m over the middle of a ground box (1 m x 1 m x 0.2 m) through "contactMB" (Kelvin-Voigt
// k 1e6, c 2000, brush friction 0.5) under gravity: B1 starts 0.1 mm above the ground, B2 10 mm above B1. The
// ground's bounding sphere reaches B2, but their boxes lie 0.2 m apart, and B1's with B2 10 mm apart until B2
// has fallen half of that: the evaluation passes over those couples while they are far. The run is the one the
// closed forms give: B2 falls freely, z = z0 - g t^2 / 2 (which RK4 integrates exactly), until it lands on B1,
// and the two come to rest with the weight above each contact on it, 2 m g / k and m g / k, where they stay.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contact/domains/ContactManifold.h"
#include "contact/topology/ElementPairs.h"
#include "tests/contact/elements/BoxStackScene.h"

namespace {

using Mekvora::Contact::TopologyPair::DiscreteElementDiscreteElement;

constexpr double kG = 9.80665;
constexpr double kStiffness = 1e6;
constexpr double kDrop = 0.01;  // B2's starting gap above B1

// The boxes' centres at chosen times and, per couple of the run's bodies, the evaluations passed over and the
// contact flag at those times.
struct CoupleRecorder : RunServices {
    const dmsContactForce* element = nullptr;
    const Part* ground = nullptr;
    std::vector<const Part*> boxes;
    std::vector<double> times;  // ascending
    struct Frame {
        std::vector<Vector3> centres;
        // Indexed by the couple: ground-B1, ground-B2, B1-B2.
        std::uint64_t passedOver[3] = {0, 0, 0};
        bool inContact[3] = {false, false, false};
        int couples = 0;
    };
    std::vector<Frame> frames;
    std::size_t next = 0;

    int BodyIndex(const Mekvora::Contact::IForceCalculator& calculator,
                  const Mekvora::Contact::Topology::TopologyPtr& topology) const
    {
        const auto found = calculator.topologyBodies.find(topology);
        if (found == calculator.topologyBodies.end())
            return -1;
        const void* atom = found->second->atom;
        if (atom == ground->atom)
            return 0;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            if (atom == boxes[k]->atom)
                return static_cast<int>(k) + 1;
        }
        return -1;
    }

    bool RecordFrame() override
    {
        if (!ground || !ground->atom)
            return false;
        for (const Part* box : boxes) {
            if (!box || !box->atom)
                return false;
        }
        while (next < times.size() && currentModelTime >= times[next] - 1e-9) {
            Frame frame;
            for (const Part* box : boxes)
                frame.centres.push_back(box->atom->position);
            const auto* calculator = element ? element->Calculator() : nullptr;
            if (!calculator || !calculator->manifold)
                return false;
            for (const auto& listed : calculator->manifold->candidatePairs.superEllipsoidSuperEllipsoid) {
                const auto* couple = dynamic_cast<const DiscreteElementDiscreteElement<3, 3>*>(listed.get());
                if (!couple)
                    return false;
                const int a = BodyIndex(*calculator, couple->FirstTopology());
                const int b = BodyIndex(*calculator, couple->SecondTopology());
                const int index = a + b - 1;  // 0 + 1, 0 + 2, 1 + 2
                if (a < 0 || b < 0 || a == b)
                    return false;
                frame.passedOver[index] = couple->passedOver;
                frame.inContact[index] = couple->GeometryPair()->inContact;
                ++frame.couples;
            }
            frames.push_back(frame);
            ++next;
        }
        return true;
    }
};

class FarBoxCouples : public ContactElementRun {};

std::string SceneText(double endTime) { return BoxStackText({0.1 + 1e-4, 0.3 + 1e-4 + kDrop}, endTime); }

// Each contact is critically damped (c = 2 sqrt(k m)); the stack is at rest well before 0.5 s.
TEST_F(FarBoxCouples, FarCouplesArePassedOverAndTheBoxesFallAndRestAsTheClosedFormsSay)
{
    const double falling = 0.03, endTime = 1.0;
    currentModelTime = 0;
    ASSERT_EQ(Read(SceneText(endTime)), 0) << Last();
    CoupleRecorder recorder;
    recorder.element = dynamic_cast<const dmsContactForce*>(store->FindByName("F"));
    recorder.ground = dynamic_cast<const Part*>(store->FindByName("G"));
    for (const char* name : {"B1", "B2"})
        recorder.boxes.push_back(dynamic_cast<const Part*>(store->FindByName(name)));
    ASSERT_NE(recorder.element, nullptr);
    recorder.times = {falling, 0.5, endTime};
    ASSERT_NE(Dynamics(), nullptr);
    ASSERT_TRUE(RunRecorded(recorder)) << Last();
    ASSERT_EQ(recorder.frames.size(), 3u);
    for (const auto& frame : recorder.frames)
        ASSERT_EQ(frame.couples, 3);

    // Still falling freely at 0.03 s, more than 5 mm above B1 (which has sunk by less than 0.2 mm): the couples
    // of B2 are out of contact and have been passed over; the ground's couple with B1 is in contact and never was.
    const auto& fall = recorder.frames[0];
    EXPECT_NEAR(fall.centres[1].z, 0.3 + 1e-4 + kDrop - 0.5 * kG * falling * falling, 1e-9);
    EXPECT_TRUE(fall.inContact[0]);
    EXPECT_EQ(fall.passedOver[0], 0u);
    for (const int couple : {1, 2}) {
        EXPECT_FALSE(fall.inContact[couple]) << "couple " << couple;
        EXPECT_GT(fall.passedOver[couple], 0u) << "couple " << couple;
    }

    // At rest: B1 2 m g / k into the ground, B2 m g / k into B1, both contacts closed, and the ground's couple with
    // B2 passed over throughout.
    for (std::size_t f = 1; f < recorder.frames.size(); ++f) {
        const auto& frame = recorder.frames[f];
        const double compressions[] = {0.1 - frame.centres[0].z, frame.centres[0].z + 0.2 - frame.centres[1].z};
        for (std::size_t k = 0; k < 2; ++k) {
            const double expected = (2.0 - static_cast<double>(k)) * kG / kStiffness;
            EXPECT_NEAR(compressions[k], expected, 0.005 * expected) << "contact " << k << ", frame " << f;
            EXPECT_NEAR(frame.centres[k].x, 0.0, 1e-7) << "box " << k;
            EXPECT_NEAR(frame.centres[k].y, 0.0, 1e-7) << "box " << k;
        }
        EXPECT_TRUE(frame.inContact[0]);
        EXPECT_FALSE(frame.inContact[1]);
        EXPECT_TRUE(frame.inContact[2]);
        EXPECT_GT(frame.passedOver[1], recorder.frames[f - 1].passedOver[1]);
    }
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_LT(length(recorder.frames[2].centres[k] - recorder.frames[1].centres[k]), 1e-7) << "box " << k;
}

}  // namespace
