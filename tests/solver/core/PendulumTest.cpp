// A pendulum built directly from a rigid atom and a ball joint of elementary equations, run by the
// integrator through the mechanism solver: its period against the closed form of the compound
// pendulum, its energy over ten seconds per method, a failed mass update, and no allocation per step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr double g = 9.80665;
constexpr double L = 1.0;

struct Bob : Part {
    double mass = 1;
    std::string name;  // the name messages give the bob
    void FullName(std::string& out) const override { out = name; }
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.Ixx = out.Iyy = out.Izz = 1e-3;
    }
};

struct GroundBody : Part {};

// An atom whose mass update can be made to fail.
struct TestAtom : AtomRigid {
    bool failMass = false;
    bool UpdateMassProperties() override { return !failMass && AtomRigid::UpdateMassProperties(); }
};

using rigs::BallJoint;

using rigs::UniformGravity;

// 1 kg, central inertia 1e-3, centre 1 m below the joint at the origin, swung by theta about y; the atom a
// TestAtom, or (PendulumWith<AtomRigid>) an atom of the plain class, whose fixed mass the kernel need not update.
template <typename AtomType>
struct PendulumWith {
    CalcSettings settings;
    GroundBody groundBody;
    Bob bob;
    AtomRigid groundAtom;
    AtomType atom;
    BallJoint joint;
    UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;
    Integrator integrator{0, {}, 1e-9, 1e-6};
    std::vector<double> times, xs, energies;

    explicit PendulumWith(double theta, bool penalty = false)
    {
        if (penalty)
            joint.UsePenalty(1e7, 1e-4);
        groundAtom.ground = 1;
        for (auto [a, part] : {std::pair<AtomRigid*, Part*>{&groundAtom, &groundBody}, {&atom, &bob}}) {
            part->atom = a;
            a->AddPart(part);
        }
        Matrix3 r;
        axisRotationMatrix(1, theta, r);
        bob.Motion().globalFrame = {{-L * std::sin(theta), 0, -L * std::cos(theta)}, r};
        Attach(0, groundBody, {0, 0, 0});
        Attach(1, bob, {0, 0, L});
        kernel = std::make_unique<CKernel>(settings);
        kernel->SetAtoms({&atom}, &groundAtom);
        kernel->SetParts({&bob});
        kernel->SetGravity(&gravity);
        kernel->SetEquations({&joint});
        InstallCallbacks();
    }

    void Attach(int k, Part& part, const Vector3& point)
    {
        joint.Block(k).part = &part;
        joint.Block(k).frameInPart.origin = point;
        part.blocks.push_back(&joint.Block(k));
    }

    double Energy() const
    {
        return 0.5 * bob.mass * dot(atom.velocity, atom.velocity) +
               0.5 * 1e-3 * dot(atom.angularVelocity, atom.angularVelocity) + bob.mass * g * (atom.position.z + L);
    }

    void InstallCallbacks()
    {
        auto& c = integrator.callbacks;
        rigs::InstallKernelCallbacks(integrator, kernel);
        rigs::InstallOneAtomCallbacks(integrator, kernel, atom);
        rigs::InstallPrecisionCheck(integrator, kernel, settings);
        c.notifyStep = [this](bool committed) {
            if (!committed)
                return;
            times.push_back(integrator.t);
            xs.push_back(atom.position.x);
            energies.push_back(Energy());
        };
    }

    bool Run(std::int32_t method, double h, double duration, double tolerance = 1e-6)
    {
        if (!kernel->Init())
            return false;
        const auto steps = static_cast<std::size_t>(duration / h) + 16;
        times.reserve(steps);
        xs.reserve(steps);
        energies.reserve(steps);
        integrator.Configure(method, h, 1e-6, 0.1, tolerance, tolerance, 0);
        integrator.runDuration = duration;
        return integrator.Integrate();
    }

    // Time between two successive downward zero crossings of x, linearly interpolated.
    double Period() const
    {
        std::vector<double> crossings;
        for (std::size_t i = 1; i < xs.size(); ++i)
            if (xs[i - 1] < 0 && xs[i] >= 0)
                crossings.push_back(times[i - 1] + (times[i] - times[i - 1]) * (-xs[i - 1]) / (xs[i] - xs[i - 1]));
        return crossings.size() >= 2 ? crossings[1] - crossings[0] : -1;
    }
};

using Pendulum = PendulumWith<TestAtom>;

struct PeriodCase {
    double amplitude;
    double period;
    double tolerance;
};

class PendulumPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

// The compound pendulum: T = 4·sqrt(I/(m·g·L))·K(sin(θ0/2)), I = 1e-3 + 1 kg·m².
TEST_P(PendulumPeriodTest, MatchesTheClosedFormOfTheCompoundPendulum)
{
    Pendulum p(GetParam().amplitude);
    ASSERT_TRUE(p.Run(Integrator::ConstRK4, 1e-3, 4.5));
    EXPECT_NEAR(p.Period(), GetParam().period, GetParam().tolerance);
    // The joint holds.
    EXPECT_NEAR(length(p.bob.globalFrame().toGlobal({0, 0, L})), 0, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Amplitudes, PendulumPeriodTest,
                         ::testing::Values(PeriodCase{0.05, 2.007726, 2e-4}, PeriodCase{1.0, 2.140572, 5e-4}));

struct EnergyCase {
    std::int32_t method;
    double step;
    double tolerance;
    double low;  // bounds of ΔE/E over ten seconds at 1 rad
    double high;
};

class PendulumEnergyTest : public ::testing::TestWithParam<EnergyCase> {};

TEST_P(PendulumEnergyTest, DriftOverTenSecondsStaysWithinTheMethodsBounds)
{
    const EnergyCase& k = GetParam();
    Pendulum p(1.0);
    ASSERT_TRUE(p.Run(k.method, k.step, 10.0, k.tolerance));
    EXPECT_NEAR(p.times.back(), 10.0, 1e-9);
    const double e0 = g * L * (1 - std::cos(1.0));
    EXPECT_NEAR(p.energies.front(), e0, 1e-9);
    const double drift = (p.energies.back() - e0) / e0;
    EXPECT_GT(drift, k.low);
    EXPECT_LT(drift, k.high);
}

INSTANTIATE_TEST_SUITE_P(Methods, PendulumEnergyTest,
                         ::testing::Values(EnergyCase{Integrator::ConstRK4, 1e-3, 0, -1e-6, 1e-6},
                                           EnergyCase{Integrator::ConstRK4, 1e-2, 0, -1e-5, 1e-5},
                                           EnergyCase{Integrator::AutoRKF5, 1e-3, 1e-6, -1e-4, 1e-4},
                                           EnergyCase{Integrator::ExplicitEuler, 1e-3, 0, 0, 0.3},
                                           EnergyCase{Integrator::ImplicitEuler, 1e-3, 0, -0.3, 0},
                                           EnergyCase{Integrator::Gear, 1e-3, 0, -1e-2, 0},
                                           EnergyCase{Integrator::Park, 1e-3, 0, -1e-2, 0}));

class MultistepPendulumTest : public ::testing::TestWithParam<std::int32_t> {};

// At 1 rad the period of the compound pendulum is 2.140572 s (closed form above); the backward
// difference methods, with the joint in the penalty form they take, only lose energy.
TEST_P(MultistepPendulumTest, PeriodWithinOnePartInAThousandAndEnergyNeverRises)
{
    Pendulum p(1.0, true);
    ASSERT_TRUE(p.Run(GetParam(), 1e-3, 10.0));
    EXPECT_NEAR(p.times.back(), 10.0, 1e-9);
    EXPECT_NEAR(p.Period(), 2.140572, 2.140572e-3);
    const double e0 = g * L * (1 - std::cos(1.0));
    for (double e : p.energies)
        ASSERT_LE(e, e0 * (1 + 1e-9));
    EXPECT_LT(std::fabs(p.energies.back() - e0) / e0, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Methods, MultistepPendulumTest, ::testing::Values(Integrator::Gear, Integrator::Park));

// Gear is of order 2: halving the step cuts the error of the period by about four.
TEST(MultistepPendulumOrder, GearPeriodErrorFallsWithTheSquareOfTheStep)
{
    std::vector<double> errors;
    for (double h : {4e-3, 2e-3, 1e-3}) {
        Pendulum p(1.0, true);
        ASSERT_TRUE(p.Run(Integrator::Gear, h, 4.5));
        errors.push_back(std::fabs(p.Period() - 2.140572));
    }
    EXPECT_NEAR(errors[0] / errors[1], 4.0, 1.0);
    EXPECT_NEAR(errors[1] / errors[2], 4.0, 1.0);
}

// A bob 1e12 m out, where a coordinate's rounding step (1e12 · 2.2e-16 = 2.2e-4 m) is coarser than the
// position precision of 1e-5 m, is refused before any solve, naming it with the coordinate; 1e3 m is not.
TEST(CKernelTest, ABodyTooFarOutIsRefusedWithItsCoordinate)
{
    Pendulum far(0);
    far.bob.name = "swing.bob";
    far.bob.Motion().globalFrame.origin = {0, 0, -1e12};
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(far.kernel->Init());
    ASSERT_EQ(messageCount(), before + 1);
    EXPECT_NE(lastMessageText(true).find("-1e+12"), std::string::npos) << lastMessageText(true);
    EXPECT_NE(lastMessageText(true).find("< swing.bob >"), std::string::npos) << lastMessageText(true);

    Pendulum near(0);
    near.bob.Motion().globalFrame.origin = {0, 0, -1e3};
    EXPECT_TRUE(near.kernel->Init());
}

// In a model written in centimetres the coordinate and the reach (1e-5 m / 2.2e-16 = 4.5e10 m) are given in
// centimetres; in inches in a US model.
TEST(CKernelTest, ABodyTooFarOutIsNamedInTheModelsUnits)
{
    const bool built = !unitSystemList().empty();
    buildUnitSystems();
    struct Case {
        const char* system;
        const char* text;
    };
    const Case cases[] = {
        {"SI", "координата -1e+12 [m] больше 4.5e+10 [m],"},
        {"CGS", "координата -1e+14 [cm] больше 4.5e+12 [cm],"},
        {"US", "координата -3.937007874e+13 [in] больше 1.77e+12 [in],"},
    };
    for (const Case& c : cases) {
        selectUnitSystem(c.system);
        Pendulum far(0);
        far.bob.Motion().globalFrame.origin = {0, 0, -1e12};
        EXPECT_FALSE(far.kernel->Init());
        const std::string text = toUtf8(lastMessageText(true));
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    if (built)
        selectUnitSystem("SI");
    else
        clearUnitSystems();
}

TEST(CKernelTest, AFailedMassUpdateFailsTheState)
{
    Pendulum p(0.3);
    ASSERT_TRUE(p.kernel->Init());
    std::int32_t positions = 0;
    std::int32_t velocities = 0;
    ASSERT_TRUE(p.kernel->SolveState(positions, velocities));
    p.atom.failMass = true;
    EXPECT_FALSE(p.kernel->SolveState(positions, velocities));
    EXPECT_FALSE(p.kernel->stateConsistent);
}

// At rest at 0.6 rad the joint carries m·g·cosθ along the rod and m·g·sinθ·I_c/I_pivot across it,
// the same for every multiplier solver kind.
TEST(CKernelTest, EveryKindGivesTheJointForceOfTheClosedForm)
{
    const double theta = 0.6;
    const double expected = g * std::hypot(std::cos(theta), std::sin(theta) * 1e-3 / 1.001);
    for (int kind : {0, 1, 2, 3, 4}) {
        Pendulum p(theta);
        p.kernel->solverKind = kind;
        ASSERT_TRUE(p.kernel->Init());
        std::int32_t positions = 0;
        std::int32_t velocities = 0;
        ASSERT_TRUE(p.kernel->SolveState(positions, velocities)) << kind;
        const auto& m = p.joint.multipliers;
        // G's diagonal is a thousand times its smallest eigenvalue: a diagonal addition of 1e-10
        // ("d1_AddDiagRel") would move the tension by ~1e-7.
        EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), expected, 1e-9) << kind;
        // The centre's acceleration is tangential: α·L with α = m·g·L·sinθ/I_pivot.
        EXPECT_NEAR(length(p.atom.acceleration), g * std::sin(theta) / 1.001, 1e-9) << kind;
    }
}

// A full state skips the acceleration solve's own look at the poses (the velocity solve has just made it);
// an acceleration solve of its own after the atom moved must still take the joint's rows at the new pose:
// turned on about the pivot from 0.3 to 0.6 rad and at rest, the joint carries the force of 0.6 rad,
// m·(a − g) with a = g·sinθ/1.001 along the swing.
TEST(CKernelTest, AnAccelerationSolveAfterTheAtomMovedTakesTheNewPose)
{
    Pendulum p(0.3);
    ASSERT_TRUE(p.kernel->Init());
    std::int32_t positions = 0;
    std::int32_t velocities = 0;
    ASSERT_TRUE(p.kernel->SolveState(positions, velocities));
    Matrix3 turn;
    axisRotationMatrix(1, 0.3, turn);
    Matrix3 axes;
    Matrix3::Multiply(turn, p.atom.orientation, axes);
    p.atom.SetFrame({turn * p.atom.position, axes});
    p.atom.SetVelocities({}, {});
    ASSERT_TRUE(p.kernel->SolveAccelerations());
    const double s = std::sin(0.6), c = std::cos(0.6);
    const auto& m = p.joint.multipliers;
    EXPECT_NEAR(std::fabs(m[0]), g * s * c / 1.001, 1e-9);
    EXPECT_NEAR(m[1], 0, 1e-9);
    EXPECT_NEAR(std::fabs(m[2]), g * (1 - s * s / 1.001), 1e-9);
}

// A state whose position solve moved no atom skips the velocity solve's own look at the poses (the position solve
// has just made it); after a position correction, or for a velocity solve of its own after the atom moved, the
// velocity solve must take the joint's rows at the pose it finds. The velocity equations are linear in the rows of
// the pose: one correction with them leaves the joint's velocity error (the blocks' velocities at that pose) at
// rounding, where rows of another pose turn the correction and leave an error that takes further corrections.
TEST(CKernelTest, AVelocitySolveTakesTheRowsOfThePoseItFinds)
{
    struct Case {
        const char* what;
        Vector3 shift;  // of the atom off the joint before SolveState
        double turn;    // about the pivot after SolveState, before SolveVelocities alone (0: none)
    };
    for (const Case& c : {Case{"corrected off the joint", {0.02, 0, 0.01}, 0},
                          Case{"moved after a consistent state", {0, 0, 0}, 0.3}}) {
        SCOPED_TRACE(c.what);
        PendulumWith<AtomRigid> p(0.3);
        ASSERT_TRUE(p.kernel->Init());
        // The position corrections keep the rows of the pose they start from.
        p.kernel->relinearisationPeriod = 1000;
        p.atom.SetFrame({p.atom.position + c.shift, p.atom.orientation});
        p.atom.SetVelocities({0.5, 0, 0.2}, {0, 1.0, 0});
        std::int32_t positions = 0;
        std::int32_t velocities = 0;
        ASSERT_TRUE(p.kernel->SolveState(positions, velocities));
        EXPECT_EQ(positions > 0, c.shift.x != 0);
        if (c.turn != 0) {
            Matrix3 turn;
            axisRotationMatrix(1, c.turn, turn);
            Matrix3 axes;
            Matrix3::Multiply(turn, p.atom.orientation, axes);
            p.atom.SetFrame({turn * p.atom.position, axes});
            p.atom.SetVelocities({0.5, 0, 0.2}, {0, 1.0, 0});
            ASSERT_TRUE(p.kernel->SolveVelocities(velocities));
        }
        EXPECT_EQ(velocities, 1);
        ASSERT_TRUE(p.joint.ComputeVelocityErrors());
        for (int e = 0; e < 3; ++e)
            EXPECT_NEAR(p.joint.velocityError[static_cast<std::size_t>(e)], 0, 1e-12) << "equation " << e;
    }
}

// A field whose answer changes at every call, as one whose strength follows time does, keeping the points it
// was asked at.
struct CountingField : GravityField {
    bool uniform = false;
    mutable std::vector<Vector3> points;
    Vector3 AccelerationAt(const Vector3& point) const override
    {
        points.push_back(point);
        return {0, 0, -static_cast<double>(points.size())};
    }
    bool Uniform() const override { return uniform; }
};

// A uniform field is asked once per acceleration solve and every atom takes that answer, the next solve's
// answer at the next solve; a field that varies is asked at each atom's centre of mass, for that atom alone.
TEST(CKernelTest, AUniformFieldIsAskedOncePerSolveAndAVaryingOneAtEveryAtom)
{
    for (const bool uniform : {true, false}) {
        SCOPED_TRACE(uniform ? "uniform" : "varying");
        CalcSettings settings;
        Part groundBody;
        Bob first, second;
        AtomRigid groundAtom, a, b;
        groundAtom.ground = 1;
        for (auto [atom, part] :
             {std::pair<AtomRigid*, Part*>{&groundAtom, &groundBody}, {&a, &first}, {&b, &second}}) {
            part->atom = atom;
            atom->AddPart(part);
        }
        first.Motion().globalFrame = {{1, 0, 0}, Matrix3::identity()};
        second.Motion().globalFrame = {{0, 2, 0}, Matrix3::identity()};
        CountingField field;
        field.uniform = uniform;
        CKernel kernel(settings);
        kernel.SetAtoms({&a, &b}, &groundAtom);
        kernel.SetParts({&first, &second});
        kernel.SetGravity(&field);
        kernel.SetEquations({});
        ASSERT_TRUE(kernel.Init());
        for (int solve = 1; solve <= 2; ++solve) {
            ASSERT_TRUE(kernel.SolveAccelerations());
            const double s = solve;
            if (uniform) {
                ASSERT_EQ(field.points.size(), static_cast<std::size_t>(solve));
                EXPECT_EQ(a.gravityAcceleration.z, -s);
                EXPECT_EQ(b.gravityAcceleration.z, -s);
                EXPECT_EQ(b.freeAcceleration.linear.z, -s);
            } else {
                ASSERT_EQ(field.points.size(), static_cast<std::size_t>(2 * solve));
                EXPECT_EQ(field.points[2 * solve - 2].x, 1.0);
                EXPECT_EQ(field.points[2 * solve - 1].y, 2.0);
                EXPECT_EQ(a.gravityAcceleration.z, 1 - 2 * s);
                EXPECT_EQ(b.gravityAcceleration.z, -2 * s);
                EXPECT_EQ(b.freeAcceleration.linear.z, -2 * s);
            }
        }
    }
}

TEST(CKernelTest, BaumgarteCoefficientsFromTheDefaults)
{
    CKernel kernel{CalcSettings{}};
    // T = max(0.1, 16·0.01) = 0.16, ω = 2π/T, ξ = 0.4.
    EXPECT_NEAR(kernel.beta1, -31.4159265358979, 1e-12);
    EXPECT_NEAR(kernel.beta0, -1542.12568767021, 1e-9);
}

TEST(CKernelTest, LevelsWithTheSameSelectionShareOneSolver)
{
    Pendulum p(0.3);
    ASSERT_TRUE(p.kernel->Init());
    std::int32_t positions = 0;
    std::int32_t velocities = 0;
    ASSERT_TRUE(p.kernel->SolveState(positions, velocities));
    ASSERT_NE(p.kernel->PositionSolver(), nullptr);
    EXPECT_EQ(p.kernel->VelocitySolver(), p.kernel->PositionSolver());
    EXPECT_EQ(p.kernel->AccelerationSolver(), p.kernel->PositionSolver());
}

// Every multiplier solver kind, with an explicit, an adaptive and an implicit method.
TEST(CKernelTest, StepsAllocateNothingOnceRunning)
{
    for (int kind : {0, 1, 2, 3, 4})
        for (std::int32_t method : {Integrator::ConstRK4, Integrator::AutoRKF5, Integrator::ImplicitEuler}) {
            Pendulum p(0.5);
            p.kernel->solverKind = kind;
            long atStep10 = -1;
            long atStep50 = -1;
            std::size_t committed = 0;
            p.times.reserve(400);
            p.xs.reserve(400);
            p.energies.reserve(400);
            p.integrator.callbacks.notifyStep = [&](bool done) {
                if (!done)
                    return;
                ++committed;
                if (committed == 10)
                    atStep10 = mekvora::test::allocationCount();
                if (committed == 50)
                    atStep50 = mekvora::test::allocationCount();
            };
            ASSERT_TRUE(p.Run(method, 1e-3, 2.0)) << method;
            ASSERT_GE(committed, 50u) << method;
            EXPECT_EQ(atStep50 - atStep10, 0) << method << " kind " << kind;
        }
}

}  // namespace
