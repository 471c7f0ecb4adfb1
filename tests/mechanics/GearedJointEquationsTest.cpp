// The geared joints' equation recipes (reduction, differential, wheel gear) on solver parts: at poses
// the joint allows, with every body moving and turning (the housing too), the Jacobian rows match central
// differences of the position errors, the velocity errors are their rates and the acceleration terms the
// velocity-product part of the velocity errors' rates; closed-form couplings, angles followed over many
// turns, a jump over π/4 refused with (18,47), a zero ratio refused, the wheel gear's axis checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/joints/GearedJointEquations.h"
#include "mechanics/joints/JointEquations.h"
#include "solver/equations/VDCBase.h"
#include "tests/mechanics/JointRig.h"

namespace {

constexpr double kPi = std::numbers::pi;

using joint_rig::RandomFrame;
using joint_rig::RandomVector;
using joint_rig::Rot;

// A geared joint as the joint classes hold one: the recipe, its ratio and its own tracked angles.
class GearObject : public VDCBase {
public:
    GearObject(const std::string& keyword, double ratio) : recipe_(*FindJointEquationRecipe(keyword))
    {
        parameters_.ratio = ratio;
        parameters_.angles = &angles;
        Init(recipe_.blocks, recipe_.equations);
    }
    bool ComputeJacobian() override { return recipe_.jacobian(*this, parameters_); }
    bool ComputePositionErrors() override { return recipe_.positionErrors(*this, parameters_); }
    bool ComputeVelocityErrors() override { return recipe_.velocityErrors(*this, parameters_); }
    bool ComputeAccelerationTerms() override { return recipe_.accelerationTerms(*this, parameters_); }
    void ObjectName(std::string& out) const override { out = "Model.gear"; }

    TrackedGearAngles angles;

private:
    const JointEquationRecipe& recipe_;
    JointEquationParameters parameters_;
};

// The joint's blocks on bodies, as JointRig.h places them.
struct Rig : joint_rig::Rig<GearObject> {
    Rig(const std::string& keyword, double ratio, const std::vector<int>& blockOf,
        const std::vector<CoordinateFrame>& blockFrames, unsigned seed)
        : joint_rig::Rig<GearObject>(blockOf, blockFrames, seed, keyword, ratio)
    {
    }
};

// ---- the joints at poses they allow ----

// One geared joint: its design frames per block (from a seed) and the motion to a pose it allows.
struct Kind {
    std::string name;
    std::string keyword;
    double ratio;
    std::vector<int> blockBody;
    std::function<std::vector<CoordinateFrame>(std::mt19937&)> design;
    // Moves the bodies of a fixed rig to an allowed pose (turns under π/4 from the design).
    std::function<void(Rig&, const std::vector<CoordinateFrame>&)> pose;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

// Reduction: housing 0, input 1, output 2; the input turned by g_in about its axis, the output by
// g_in / K about its own.
Kind Reduction(const std::string& name, double k, double turnIn)
{
    return {name,
            "reduction",
            k,
            {0, 1, 2, 0},
            [](std::mt19937& g) {
                const CoordinateFrame in = RandomFrame(g), out = RandomFrame(g);
                return std::vector<CoordinateFrame>{in, in, out, out};
            },
            [k, turnIn](Rig& r, const std::vector<CoordinateFrame>& f) {
                r.Turn(1, f[0].origin, f[0].axes.column(0), turnIn);
                r.Turn(2, f[2].origin, f[2].axes.column(0), turnIn / k);
            }};
}

// Differential: housing 0, input 1, outputs 2 and 3 on one axis.
Kind Differential(const std::string& name, double k, double turnIn, double turnFirst)
{
    return {name,
            "differential",
            k,
            {0, 1, 2, 3, 0},
            [](std::mt19937& g) {
                const CoordinateFrame in = RandomFrame(g), out = RandomFrame(g);
                return std::vector<CoordinateFrame>{in, in, out, out, out};
            },
            [k, turnIn, turnFirst](Rig& r, const std::vector<CoordinateFrame>& f) {
                r.Turn(1, f[0].origin, f[0].axes.column(0), turnIn);
                r.Turn(2, f[2].origin, f[2].axes.column(0), turnFirst);
                r.Turn(3, f[2].origin, f[2].axes.column(0), 2 * turnIn / k - turnFirst);
            }};
}

// Wheel gear: shaft B's frame placed from A's by an offset and a turn in A's axes. The allowed pose
// orbits the non-selected shaft about the selected one's axis by psi (the carrier follows), spins the
// selected shaft by spinSelected and the other by what the ratio asks.
Kind WheelGear(const std::string& name, double ratio, const Vector3& offset, const Vector3& turn, int selected,
               double psi, double spinSelected)
{
    return {name,
            "wheelGear",
            ratio,
            {0, 1},
            [offset, turn](std::mt19937& g) {
                const CoordinateFrame a = RandomFrame(g);
                const CoordinateFrame b{a.origin + a.axes * offset, a.axes * Rot(turn)};
                return std::vector<CoordinateFrame>{a, b};
            },
            [ratio, selected, psi, spinSelected](Rig& r, const std::vector<CoordinateFrame>& f) {
                const int other = 1 - selected;
                const Vector3 p = f[static_cast<std::size_t>(selected)].origin;
                const Vector3 q = f[static_cast<std::size_t>(selected)].axes.column(0);
                // Against the carrier the selected shaft turns by spinSelected - psi, the other by its
                // own spin: θ1 / r = θ2.
                const double selectedAngle = spinSelected - psi;
                const double otherSpin = selected == 0 ? selectedAngle / ratio : selectedAngle * ratio;
                r.Turn(other, f[static_cast<std::size_t>(other)].origin,
                       f[static_cast<std::size_t>(other)].axes.column(0), otherSpin);
                r.Turn(other, p, q, psi);
                r.Turn(selected, p, q, spinSelected);
            }};
}

std::vector<Kind> Kinds()
{
    return {
        Reduction("reductionK3", 3, 0.6),
        Reduction("reductionKMinus2", -2, 0.5),
        Differential("differentialK2", 2, 0.4, 0.1),
        Differential("differentialKMinus0p5", -0.5, 0.2, -0.3),
        // Parallel shafts 1 m apart, axes normal to the line of centres.
        WheelGear("wheelGearParallel", 2, {0, 1, 0}, {}, 0, 0.3, 0.7),
        // Crossed shafts off the normal plane: the carrier's turn about the line of centres takes the axis'
        // lean along it (c = q · d̂ ≠ 0).
        WheelGear("wheelGearCrossed", -1.5, {0.4, 0.9, 0.2}, {0.2, 0.3, 0.8}, 0, -0.25, 0.35),
        // The first axis near the line of centres: the second shaft's axis fixes the carrier.
        WheelGear("wheelGearSecondSelected", 0.8, {1, 0.3, 0.1}, {0.1, 0.2, kPi / 2}, 1, 0.3, -0.2),
    };
}

constexpr unsigned kSeeds[] = {3, 17, 2024};

// The bearings' tilt rows measure their angles through an arc cosine, whose precision near zero limits
// central differences of them to about 1e-7.
constexpr double kRowTolerance = 1e-6;

struct Posed {
    std::unique_ptr<Rig> rig;
    std::vector<CoordinateFrame> design;
};

// The rig fixed at its design pose (the wheel gear's carrier taken there), then moved to the allowed
// pose and carried off by one rigid motion.
Posed MakePosed(const Kind& kind, unsigned seed)
{
    std::mt19937 g(seed + 1000);
    Posed p;
    p.design = kind.design(g);
    p.rig = std::make_unique<Rig>(kind.keyword, kind.ratio, kind.blockBody, p.design, seed);
    if (kind.keyword == "wheelGear") {
        EXPECT_TRUE(FixWheelGearCarrier(p.rig->object, p.rig->object.angles));
    }
    kind.pose(*p.rig, p.design);
    p.rig->MoveAll(RandomVector(g, 2.0), RandomVector(g, 1.0));
    p.rig->Apply();
    return p;
}

class GearedJointEquations : public ::testing::TestWithParam<Kind> {};

TEST(WheelGearAxes, TheShaftMoreNearlyNormalToTheLineOfCentresFixesTheCarrier)
{
    for (const Kind& kind : Kinds()) {
        if (kind.keyword != "wheelGear")
            continue;
        const int expected = kind.name == "wheelGearSecondSelected" ? 1 : 0;
        EXPECT_EQ(MakePosed(kind, 3).rig->object.angles.selectedShaft, expected) << kind.name;
    }
}

TEST_P(GearedJointEquations, PositionErrorsVanishOnTheAllowedPose)
{
    for (unsigned seed : kSeeds) {
        Posed p = MakePosed(GetParam(), seed);
        for (double e : p.rig->Errors(false))
            EXPECT_NEAR(e, 0.0, 1e-12) << "seed " << seed;
    }
}

TEST_P(GearedJointEquations, GlobalRowsMatchDisplacementsAndRotationsOfTheBodies)
{
    for (unsigned seed : kSeeds) {
        Posed p = MakePosed(GetParam(), seed);
        joint_rig::ExpectGlobalRowsMatchDifferences(*p.rig, kRowTolerance, "seed " + std::to_string(seed));
    }
}

TEST_P(GearedJointEquations, AtomRowsMatchMovesOfTheAtomOrigins)
{
    Posed p = MakePosed(GetParam(), 5);
    joint_rig::ExpectAtomRowsMatchDifferences(*p.rig, kRowTolerance, "seed 5");
}

TEST_P(GearedJointEquations, VelocityErrorsAreTheRatesOfThePositionErrors)
{
    for (unsigned seed : kSeeds) {
        Posed p = MakePosed(GetParam(), seed);
        joint_rig::ExpectVelocityErrorsAreRates(*p.rig, "seed " + std::to_string(seed));
    }
}

TEST_P(GearedJointEquations, AccelerationTermsAreTheVelocityProductPartOfTheRatesOfTheVelocityErrors)
{
    for (unsigned seed : kSeeds) {
        Posed p = MakePosed(GetParam(), seed);
        joint_rig::ExpectAccelerationTermsCompleteTheRates(*p.rig, "seed " + std::to_string(seed));
    }
}

TEST_P(GearedJointEquations, ZeroRatioIsRefusedByEveryOperation)
{
    Kind kind = GetParam();
    Posed p = MakePosed(kind, 7);
    Rig zero(kind.keyword, 0.0, kind.blockBody, p.design, 7);
    EXPECT_FALSE(zero.object.ComputeJacobian());
    EXPECT_FALSE(zero.object.ComputePositionErrors());
    EXPECT_FALSE(zero.object.ComputeVelocityErrors());
    EXPECT_FALSE(zero.object.ComputeAccelerationTerms());
}

INSTANTIATE_TEST_SUITE_P(Kinds, GearedJointEquations, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return info.param.name; });

// ---- closed-form couplings ----

TEST(GearedJointCouplings, TableRowsMethodsAndSizes)
{
    struct Row {
        const char* keyword;
        std::int32_t method;
        int blocks, equations;
    };
    const Row rows[] = {{"reduction", 2415, 4, 11}, {"differential", 2416, 5, 16}, {"wheelGear", 2420, 2, 1}};
    for (const Row& row : rows) {
        const JointEquationRecipe* r = FindJointEquationRecipe(row.keyword);
        ASSERT_NE(r, nullptr) << row.keyword;
        EXPECT_EQ(r->method, row.method);
        EXPECT_EQ(r->blocks, row.blocks);
        EXPECT_EQ(r->equations, row.equations);
        EXPECT_EQ(FindJointEquationRecipe(row.method), r);
    }
}

TEST(GearedJointCouplings, ResidualsOfTurnedShafts)
{
    // turns: input, first output, second output (housing fixed); residual g_in / K - mean or g_out.
    struct Case {
        const char* keyword;
        double k;
        double turns[3];
        double residual;
    };
    const Case cases[] = {
        {"reduction", 3, {0.3, 0, 0}, 0.1},        {"reduction", 3, {0.3, 0.1, 0}, 0},
        {"reduction", -2, {0.2, -0.1, 0}, 0},      {"reduction", -2, {0, 0.5, 0}, -0.5},
        {"differential", 2, {0.4, 0.1, 0.3}, 0},   {"differential", 2, {0.4, 0, 0}, 0.2},
        {"differential", 2, {0, 0.6, -0.2}, -0.2},
    };
    for (const Case& c : cases) {
        const bool reduction = std::string(c.keyword) == "reduction";
        std::mt19937 g(31);
        const CoordinateFrame in = RandomFrame(g), out = RandomFrame(g);
        const std::vector<int> blockOf = reduction ? std::vector<int>{0, 1, 2, 0} : std::vector<int>{0, 1, 2, 3, 0};
        const std::vector<CoordinateFrame> frames = reduction ? std::vector<CoordinateFrame>{in, in, out, out}
                                                              : std::vector<CoordinateFrame>{in, in, out, out, out};
        Rig r(c.keyword, c.k, blockOf, frames, 31);
        r.Turn(1, in.origin, in.axes.column(0), c.turns[0]);
        r.Turn(2, out.origin, out.axes.column(0), c.turns[1]);
        if (!reduction)
            r.Turn(3, out.origin, out.axes.column(0), c.turns[2]);
        r.Apply();
        const std::vector<double> e = r.Errors(false);
        EXPECT_NEAR(e[0], c.residual, 1e-12) << c.keyword << " " << c.k;
        for (std::size_t i = 1; i < e.size(); ++i)
            EXPECT_NEAR(e[i], 0.0, 1e-12);
    }
}

TEST(GearedJointCouplings, WheelGearOfParallelShaftsTurnsByTheRatio)
{
    // Parallel shafts 1 m apart, ratio 2: turning the first shaft by 0.2 rad leaves 0.1 until the second
    // has turned by 0.1 rad.
    std::mt19937 g(41);
    const CoordinateFrame a = RandomFrame(g);
    const CoordinateFrame b{a.origin + a.axes.column(1), a.axes};
    Rig r("wheelGear", 2, {0, 1}, {a, b}, 41);
    ASSERT_TRUE(FixWheelGearCarrier(r.object, r.object.angles));
    r.Turn(0, a.origin, a.axes.column(0), 0.2);
    r.Apply();
    EXPECT_NEAR(r.Errors(false)[0], 0.1, 1e-12);
    EXPECT_NEAR(r.object.angles.current[0], 0.2, 1e-12);
    r.Turn(1, b.origin, b.axes.column(0), 0.1);
    r.Apply();
    EXPECT_NEAR(r.Errors(false)[0], 0.0, 1e-12);
}

// ---- angles followed from step to step ----

// Turns the input (block 1's body) by `in` and the output (block 2's body) by `out` per step in `steps`
// accepted steps.
void TurnInSteps(Rig& r, const CoordinateFrame& in, const CoordinateFrame& out, double stepIn, double stepOut,
                 int steps)
{
    for (int i = 0; i < steps; ++i) {
        r.Turn(1, in.origin, in.axes.column(0), stepIn);
        r.Turn(2, out.origin, out.axes.column(0), stepOut);
        r.Apply();
        ASSERT_TRUE(r.object.ComputePositionErrors()) << "step " << i;
        r.object.angles.Commit();
    }
}

TEST(GearedJointAngles, ReductionFollowsThreeTurnsAgainstOne)
{
    std::mt19937 g(51);
    const CoordinateFrame in = RandomFrame(g), out = RandomFrame(g);
    Rig r("reduction", 3, {0, 1, 2, 0}, {in, in, out, out}, 51);
    std::vector<CoordinateFrame> design;
    for (const auto& b : r.bodies)
        design.push_back(b->pose);
    // 36 steps of 1/12 turn of the input and 1/36 turn of the output, the whole gear moving too.
    for (int i = 1; i <= 36; ++i) {
        for (std::size_t k = 0; k < design.size(); ++k)
            r.bodies[k]->pose = design[k];
        r.Turn(1, in.origin, in.axes.column(0), i * kPi / 6);
        r.Turn(2, out.origin, out.axes.column(0), i * kPi / 18);
        r.MoveAll(Vector3{0.01, -0.02, 0.015} * i, {0.1 * i, 0, 0});
        r.Apply();
        ASSERT_TRUE(r.object.ComputePositionErrors()) << "step " << i;
        r.object.angles.Commit();
    }
    EXPECT_NEAR(r.object.angles.current[0], 6 * kPi, 1e-9);
    EXPECT_NEAR(r.object.angles.current[1], 2 * kPi, 1e-9);
    EXPECT_NEAR(r.object.positionError[0], 0.0, 1e-9);
}

TEST(GearedJointAngles, WheelGearFollowsSeveralTurns)
{
    std::mt19937 g(52);
    const CoordinateFrame a = RandomFrame(g);
    const CoordinateFrame b{a.origin + a.axes * Vector3{0, 0.5, 0}, a.axes};
    Rig r("wheelGear", -2, {0, 1}, {a, b}, 52);
    ASSERT_TRUE(FixWheelGearCarrier(r.object, r.object.angles));
    // Parallel shafts: each step the second spins by 3π/40 about its axis and orbits the first by π/12,
    // the first spins by -π/15; against the carrier the first turns by -3π/20, the second by 3π/40.
    const Vector3 axis = a.axes.column(0);
    Vector3 pointB = b.origin;
    for (int i = 0; i < 30; ++i) {
        r.Turn(1, pointB, axis, 3 * kPi / 40);
        r.Turn(1, a.origin, axis, kPi / 12);
        pointB = a.origin + Rot(axis * (kPi / 12)) * (pointB - a.origin);
        r.Turn(0, a.origin, axis, -kPi / 15);
        r.Apply();
        ASSERT_TRUE(r.object.ComputePositionErrors()) << "step " << i;
        r.object.angles.Commit();
    }
    EXPECT_NEAR(r.object.angles.current[0], -4.5 * kPi, 1e-9);
    EXPECT_NEAR(r.object.angles.current[1], 2.25 * kPi, 1e-9);
    EXPECT_NEAR(r.object.positionError[0], 0.0, 1e-9);
}

TEST(GearedJointAngles, ATurnBeyondAQuarterPiIsRefusedWith18_47)
{
    for (double jump : {0.9, -0.9}) {
        std::mt19937 g(53);
        const CoordinateFrame in = RandomFrame(g), out = RandomFrame(g);
        Rig r("differential", 2, {0, 1, 2, 3, 0}, {in, in, out, out, out}, 53);
        TurnInSteps(r, in, out, 0.5, 0.5, 3);
        const TrackedGearAngles before = r.object.angles;
        const auto mark = MessageLog::instance().entries().size();
        r.Turn(2, out.origin, out.axes.column(0), jump);
        r.Apply();
        EXPECT_FALSE(r.object.ComputePositionErrors()) << jump;
        const auto& entries = MessageLog::instance().entries();
        ASSERT_EQ(entries.size(), mark + 1);
        EXPECT_EQ(entries.back().group, 18);
        EXPECT_EQ(entries.back().code, 47);
        ASSERT_EQ(entries.back().args.size(), 1u);
        EXPECT_EQ(entries.back().args[0], "Model.gear");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.object.angles.previous[i], before.previous[i]);
            EXPECT_EQ(r.object.angles.current[i], before.current[i]);
        }
    }
}

TEST(GearedJointAngles, AnUncommittedEvaluationLeavesTheCommittedAngles)
{
    std::mt19937 g(54);
    const CoordinateFrame in = RandomFrame(g), out = RandomFrame(g);
    Rig r("reduction", 3, {0, 1, 2, 0}, {in, in, out, out}, 54);
    r.Turn(1, in.origin, in.axes.column(0), 0.6);
    r.Apply();
    ASSERT_TRUE(r.object.ComputePositionErrors());
    EXPECT_NEAR(r.object.angles.current[0], 0.6, 1e-12);
    EXPECT_EQ(r.object.angles.previous[0], 0.0);
    // A rejected trial: the shaft goes back; the next evaluation starts again from the committed 0.
    r.Turn(1, in.origin, in.axes.column(0), -0.6);
    r.Apply();
    ASSERT_TRUE(r.object.ComputePositionErrors());
    EXPECT_NEAR(r.object.angles.current[0], 0.0, 1e-12);
    // Two trials of 0.6 each without a commit would be a jump of 1.2 from the committed angle.
    r.Turn(1, in.origin, in.axes.column(0), 0.6);
    r.Apply();
    ASSERT_TRUE(r.object.ComputePositionErrors());
    r.Turn(1, in.origin, in.axes.column(0), 0.6);
    r.Apply();
    EXPECT_FALSE(r.object.ComputePositionErrors());
}

// ---- the wheel gear's axes ----

TEST(WheelGearAxes, CoincidentPointsAndAxesAlongTheLineOfCentresAreRefused)
{
    struct Case {
        Vector3 pa, xa, pb, xb;
        WheelGearAxes expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, WheelGearAxes::Usable},
        {{1, 2, 3}, {0, 0, 1}, {1, 2, 3}, {0, 1, 0}, WheelGearAxes::CoincidentPoints},
        // Both axes along the line of centres.
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {-3, 0.1, 0}, WheelGearAxes::AlongLineOfCentres},
        // Only one of them steeper than 45 degrees: usable.
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, WheelGearAxes::Usable},
        // Both at 60 degrees from the line: still refused; at exactly 45 degrees accepted.
        {{0, 0, 0}, {1, 0.5, 0}, {1, 0, 0}, {1, 0, 0.5}, WheelGearAxes::AlongLineOfCentres},
        {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1}, WheelGearAxes::Usable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckWheelGearAxes(c.pa, c.xa, c.pb, c.xb), c.expected)
            << c.pa.x << " " << c.xa.x << " " << c.pb.x << " " << c.xb.x;
}

TEST(WheelGearAxes, FixationOfCoincidentPointsIsRefusedAndATieSelectsTheFirstShaft)
{
    std::mt19937 g(61);
    const CoordinateFrame a = RandomFrame(g);
    Rig same("wheelGear", 2, {0, 1}, {a, {a.origin, a.axes * Rot({0, 0, 0.5})}}, 61);
    same.object.angles.selectedShaft = 1;
    EXPECT_FALSE(FixWheelGearCarrier(same.object, same.object.angles));
    EXPECT_EQ(same.object.angles.selectedShaft, 1);
    EXPECT_FALSE(same.object.ComputePositionErrors());
    // Frames given exactly: |d · x_A| = |d · x_B| = 0.6 with d = (2, 0, 0).
    struct Case {
        Vector3 xa, xb;
        int selected;
    };
    const Case cases[] = {
        {{0.6, 0.8, 0}, {-0.6, 0, 0.8}, 0}, {{0.6, 0.8, 0}, {0.5, 0, 0.8}, 1}, {{0.6, 0.8, 0}, {0.7, 0.1, 0.7}, 0}};
    for (const Case& c : cases) {
        VDCBase o;
        o.Init(2, 1);
        o.Block(0).Motion().globalFrame = {{1, 1, 1}, Matrix3::FromAxis(0, c.xa * (1 / length(c.xa)))};
        o.Block(1).Motion().globalFrame = {{3, 1, 1}, Matrix3::FromAxis(0, c.xb * (1 / length(c.xb)))};
        TrackedGearAngles s;
        ASSERT_TRUE(FixWheelGearCarrier(o, s));
        EXPECT_EQ(s.selectedShaft, c.selected) << c.xb.x;
    }
}

}  // namespace
