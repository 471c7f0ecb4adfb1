// The user joint's equations: the plan made from the six locks, the rows checked by central differences
// at poses the locks allow, and the residuals of broken poses in closed form.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mechanics/joints/UserJointEquations.h"
#include "solver/equations/VDCBase.h"
#include "tests/mechanics/JointRig.h"

namespace {

using joint_rig::RandomFrame;
using joint_rig::Rot;

using Locks = std::array<bool, 6>;

class UserObject : public VDCBase {
public:
    explicit UserObject(const Locks& locks) : plan(UserJointPlan::FromLocks(locks))
    {
        Init(2, static_cast<int>(plan.equationCount));
    }
    bool ComputeJacobian() override { return UserJointJacobian(*this, plan); }
    bool ComputePositionErrors() override { return UserJointPositionErrors(*this, plan); }
    bool ComputeVelocityErrors() override { return UserJointVelocityErrors(*this, plan); }
    bool ComputeAccelerationTerms() override { return UserJointAccelerationTerms(*this, plan); }

    UserJointPlan plan;
};

TEST(UserJointPlan, LocksGiveTheSlidesThenTheTurnsInAxisOrder)
{
    struct Case {
        Locks locks;
        std::vector<std::pair<bool, int>> equations;
        int freeAxis;
    };
    const Case cases[] = {
        {{false, false, false, false, false, false}, {}, 0},
        {{true, true, true, true, true, true},
         {{true, 0}, {true, 1}, {true, 2}, {false, 0}, {false, 1}, {false, 2}},
         0},
        {{false, false, false, true, true, false}, {{false, 0}, {false, 1}}, 2},
        {{false, false, false, true, false, true}, {{false, 0}, {false, 2}}, 1},
        {{true, false, false, false, true, true}, {{true, 0}, {false, 1}, {false, 2}}, 0},
        {{false, true, false, false, false, true}, {{true, 1}, {false, 2}}, 0},
        {{false, false, true, true, true, true}, {{true, 2}, {false, 0}, {false, 1}, {false, 2}}, 0},
    };
    for (const Case& c : cases) {
        const UserJointPlan plan = UserJointPlan::FromLocks(c.locks);
        ASSERT_EQ(plan.equationCount, static_cast<std::int64_t>(c.equations.size()));
        std::int64_t slides = 0;
        for (std::size_t e = 0; e < c.equations.size(); ++e) {
            EXPECT_EQ(plan.translational[e], c.equations[e].first) << e;
            EXPECT_EQ(plan.axis[e], c.equations[e].second) << e;
            slides += c.equations[e].first ? 1 : 0;
        }
        EXPECT_EQ(plan.translationalCount, slides);
        EXPECT_EQ(plan.rotationalCount, plan.equationCount - slides);
        EXPECT_EQ(plan.freeRotationAxis, c.freeAxis);
    }
}

// Locks and a pose they allow: B's frame is A's turned by `turn` and moved by `offset`, both in A's
// axes. With one turn locked the frames may be bent about the two other axes, by up to 2.1 rad here: the
// locked component of the relative rotation vector stays zero, and its rows, rates and velocity products are
// still its own.
struct Allowed {
    std::string name;
    Locks locks;
    Vector3 turn, offset;
};

const Allowed kAllowed[] = {
    {"allLocked", {true, true, true, true, true, true}, {}, {}},
    {"turnAboutZ", {true, true, true, true, true, false}, {0, 0, 0.7}, {}},
    {"turnAboutYSlideX", {false, true, true, true, false, true}, {0, 0.5, 0}, {0.3, 0, 0}},
    {"turnAboutXSlidesYZ", {true, false, false, false, true, true}, {-0.9, 0, 0}, {0, 0.2, -0.4}},
    {"onlyXLocked", {true, false, false, false, false, false}, {0.3, -0.8, 0.5}, {0, 0.5, 0.2}},
    {"onlyRotYLocked", {false, false, false, false, true, false}, {}, {0.3, 0.2, -0.1}},
    {"onlyRotYLockedBent", {false, false, false, false, true, false}, {0.8, 0, -0.6}, {0.3, 0.2, -0.1}},
    {"rotZLockedBentFar", {true, true, true, false, false, true}, {-1.7, 1.2, 0}, {}},
    {"rotXLockedBent", {true, false, true, true, false, false}, {0, 0.4, 2.1}, {0, 0.3, 0}},
    {"turnsLocked", {false, false, false, true, true, true}, {}, {0.4, -0.3, 0.25}},
};

TEST(UserJointEquations, RowsAndRatesOnPosesTheLocksAllow)
{
    for (const Allowed& a : kAllowed)
        for (unsigned seed : {3u, 17u}) {
            std::mt19937 g(seed + 100);
            const CoordinateFrame frameA = RandomFrame(g);
            const CoordinateFrame frameB{frameA.origin + frameA.axes * a.offset, frameA.axes * Rot(a.turn)};
            joint_rig::Rig<UserObject> r({0, 1}, {frameA, frameB}, seed, a.locks);
            const std::string label = a.name + " seed " + std::to_string(seed);
            for (double e : r.Errors(false))
                EXPECT_NEAR(e, 0.0, 1e-12) << label;
            joint_rig::ExpectGlobalRowsMatchDifferences(r, 1e-6, label);
            joint_rig::ExpectAtomRowsMatchDifferences(r, 1e-6, label);
            joint_rig::ExpectVelocityErrorsAreRates(r, label);
            joint_rig::ExpectAccelerationTermsCompleteTheRates(r, label);
        }
}

TEST(UserJointEquations, ResidualsOfBrokenPoses)
{
    std::mt19937 g(7);
    const CoordinateFrame frameA = RandomFrame(g);
    struct Case {
        Locks locks;
        Vector3 turn, offset;
        std::vector<double> residuals;
    };
    const Case cases[] = {
        // All locked: the offset in A's axes, then the relative rotation vector.
        {{true, true, true, true, true, true}, {0.1, -0.2, 0.3}, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 0.1, -0.2, 0.3}},
        // X and Y turns locked, free axis z: the angle about x between the z axes after a turn of 0.2 about x.
        {{false, false, false, true, true, false}, {0.2, 0, 0}, {5, 5, 5}, {0.2, 0}},
        {{false, false, false, true, true, false}, {0, -0.3, 0}, {}, {0, -0.3}},
        // One turn locked: the component of the rotation vector.
        {{false, false, true, false, false, true}, {0.2, 0.1, -0.4}, {1, 2, 0.5}, {0.5, -0.4}},
        // Nothing locked: no equations.
        {{false, false, false, false, false, false}, {1, 2, 3}, {4, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        const CoordinateFrame frameB{frameA.origin + frameA.axes * c.offset, frameA.axes * Rot(c.turn)};
        joint_rig::Rig<UserObject> r({0, 1}, {frameA, frameB}, 7, c.locks);
        const std::vector<double> e = r.Errors(false);
        ASSERT_EQ(e.size(), c.residuals.size());
        for (std::size_t i = 0; i < e.size(); ++i)
            EXPECT_NEAR(e[i], c.residuals[i], 1e-12) << i;
    }
}

TEST(UserJointEquations, AnObjectSizedForAnotherPlanIsRefused)
{
    UserObject o({true, true, true, false, false, false});
    const UserJointPlan other = UserJointPlan::FromLocks({true, false, false, false, false, false});
    EXPECT_FALSE(UserJointJacobian(o, other));
    EXPECT_FALSE(UserJointPositionErrors(o, other));
    EXPECT_FALSE(UserJointVelocityErrors(o, other));
    EXPECT_FALSE(UserJointAccelerationTerms(o, other));
}

}  // namespace
