// The static equilibrium and force-and-acceleration commands on models read from model text, run as
// the program runs them (the system commands of the model), against closed forms: a mass hanging on a
// spring along a translational joint, a pendulum under gravity, a pendulum with a pivot spring, and
// the accelerations and joint reaction of a pendulum held at an angle.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "analysis/commands/dmsComStatics.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/commands/RunServices.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "solver/atoms/Part.h"
#include "solver/core/EquilibriumSolver.h"
#include "solver/core/RunDriver.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/equations/VDCBase.h"
#include "tests/analysis/commands/SensorDrivenForces.h"
#include "tests/support/RunFixture.h"
#include "tests/support/PendulumText.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = std::numbers::pi;

// A 1 kg slider on a translational joint along z, hung from the ground by a 1000 N/m spring that is
// unstretched at z = 0.
const char* const kHangingMass = "body base = body();\n"
                                 "body slider = body();\n"
                                 "point anchor = point(0 [m], 0 [m], 1 [m]);\n"
                                 "point centre = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector ez = vector(0, 0, 1);\n"
                                 "body base < (anchor, ez);\n"
                                 "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                 "MIP m = massNode(cm, 1 [kg], inertia);\n"
                                 "body slider < (centre, cm, m);\n"
                                 "joint slide = translational(base, slider, centre, ez);\n"
                                 "force s = spring(base, anchor, slider, centre, 1000 [N/m], s0 = 1 [m]);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "set ground = base;\n";

// A 1 kg link turning about y at the origin, central inertia 1e-3, its centre 1 m from the pivot at
// the angle θ from the downward vertical; optionally a rotary spring of k at the pivot, unstretched in
// the starting pose.
std::string Pendulum(double angle, double spring)
{
    std::string text = testmodels::Pendulum().Swung(angle).Text();
    if (spring > 0) {
        char line[200];
        std::snprintf(line, sizeof line, "force tw = springRotary(base, pivot, axis, arm, pivot, %.17g [N m/rad]);\n",
                      spring);
        text += line;
    }
    return text;
}

// Counts the result frames and the command entries.
struct FrameCounter : RunServices {
    int frames = 0, entries = 0;
    bool agreeToLoseResults = true;
    // A history that refuses the entry (a time machine's scale refused) or cannot write its frame.
    bool refuseEntry = false, loseFrames = false;
    bool BeginCommandRecord(dmsCommand*) override { return !refuseEntry && (++entries, true); }
    bool EndCommandRecord() override { return !loseFrames; }
    bool RecordFrame() override { return ++frames, true; }
    bool ConfirmResultsLoss() override { return agreeToLoseResults; }
};

class StaticsRun : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        currentModelTime = 0;
        SetRunServices(&services);
    }

    // Reads and fixes the model; the system command of that name.
    dmsCommand* Load(const std::string& text, const char* command)
    {
        EXPECT_EQ(Read(text), 0) << Last();
        EXPECT_TRUE(store->FixModel()) << Last();
        return dynamic_cast<dmsCommand*>(store->FindByName(command));
    }

    const Part* PartOf(const char* name) const { return dynamic_cast<const Part*>(store->FindByName(name)); }

    // Where a point given in the model's design pose is now, carried by the part's motion since then.
    static Vector3 Carried(const Part& part, const CoordinateFrame& design, const Vector3& point)
    {
        const CoordinateFrame motion = CoordinateFrame::Compose(part.globalFrame(), CoordinateFrame::Inverse(design));
        return motion.toGlobal(point);
    }

    bool WasLogged(const char* text) const
    {
        for (const std::string& line : Logged())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The statics of the hanging mass `text` (its slider on a spring of 1000 N/m): the slider rests where
    // k z = −m g, straight below its anchor.
    void RestsWhereTheSpringCarriesItsWeight(const std::string& text)
    {
        dmsCommand* command = Load(text, "comStaticEquilibrium");
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->Execute()) << Last();
        const Part* slider = PartOf("slider");
        ASSERT_NE(slider, nullptr);
        EXPECT_NEAR(slider->globalFrame().origin.z, -kG / 1000, 1e-7);
        EXPECT_NEAR(slider->globalFrame().origin.x, 0, 1e-9);
    }

    FrameCounter services;
};

TEST_F(StaticsRun, HangingMassRestsWhereTheSpringCarriesItsWeight)
{
    ASSERT_NO_FATAL_FAILURE(RestsWhereTheSpringCarriesItsWeight(kHangingMass));
    EXPECT_EQ(services.frames, 1);
    EXPECT_EQ(services.entries, 1);
    EXPECT_TRUE(WasLogged("Время расчета")) << Last();
    // The equilibrium model is gone with the calculation.
    EXPECT_EQ(store->runDriver->equilibriumSolver, nullptr);
    EXPECT_TRUE(store->runDriver->atoms.empty());
    store->ReleaseModel();
}

// The equilibrium's frame is its result: a history that refuses its entry or cannot write the frame fails the
// command, though the model stands at the equilibrium found.
class UnrecordedStatics : public StaticsRun {
protected:
    void CommandFails(bool refuseEntry)
    {
        services.refuseEntry = refuseEntry;
        services.loseFrames = !refuseEntry;
        dmsCommand* command = Load(kHangingMass, "comStaticEquilibrium");
        ASSERT_NE(command, nullptr);
        EXPECT_FALSE(command->Execute());
        EXPECT_EQ(services.frames, refuseEntry ? 0 : 1);
        const Part* slider = PartOf("slider");
        ASSERT_NE(slider, nullptr);
        EXPECT_NEAR(slider->globalFrame().origin.z, -kG / 1000, 1e-7);
        store->ReleaseModel();
    }
};

TEST_F(UnrecordedStatics, AnEntryRefusedFailsTheCommand) { CommandFails(true); }

TEST_F(UnrecordedStatics, AFrameLostFailsTheCommand) { CommandFails(false); }

// The hanging mass on a spring of no free length whose ends meet at the design pose: its stiffness holds where
// the points meet, and the slider rests where k z = −m g as with the spring of the test above.
TEST_F(StaticsRun, HangingMassOnASpringOfNoFreeLengthFromMeetingPointsRestsWhereTheSpringCarriesItsWeight)
{
    std::string text = kHangingMass;
    text.replace(text.find("point anchor = point(0 [m], 0 [m], 1 [m]);"), 43,
                 "point anchor = point(0 [m], 0 [m], 0 [m]);");
    text.replace(text.find("s0 = 1 [m]"), 10, "s0 = 0 [m]");
    ASSERT_NO_FATAL_FAILURE(RestsWhereTheSpringCarriesItsWeight(text));
    store->ReleaseModel();
}

// The spring of the hanging mass carries its weight at the rest, and so does the joint across the
// slide axis when the slide is tilted: the frame recorded by the equilibrium command and the sensors
// read after it show those forces, not the zeros of a released solver model. With the slide along z
// the spring's pull on the slider is +m g along z; with gravity tilted by 30° off the slide axis the
// spring carries m g cos 30° and the joint the rest, m g sin 30°, square to the axis; with gravity square
// to the axis the joint carries all of m g.
TEST_F(StaticsRun, TheForcesAtTheRestAreThoseOfTheRecordedFrameAndOfTheSensorsAfterwards)
{
    struct Case {
        double tilt;
    };
    for (const Case c : {Case{0.0}, Case{kPi / 6}, Case{kPi / 2}}) {
        SCOPED_TRACE(c.tilt);
        SetUp();
        SensorFrames frames;
        SetRunServices(&frames);
        char gravity[160];
        std::snprintf(gravity, sizeof gravity, "vector slant = vector(%.17g, 0, %.17g);\n", std::sin(c.tilt),
                      -std::cos(c.tilt));
        std::string text = kHangingMass;
        text.replace(text.find("gravity earth = parallel(down);"), 31, "gravity earth = parallel(slant);");
        text = gravity + text +
               "vector ex = vector(1, 0, 0);\n"
               "sensor pull = projectionF(s, slider, ez);\n"
               "sensor side = projectionF(slide, slider, ex);\n";
        dmsCommand* command = Load(text, "comStaticEquilibrium");
        ASSERT_NE(command, nullptr);
        auto* pull = dynamic_cast<dmsSensor*>(store->FindByName("pull"));
        auto* side = dynamic_cast<dmsSensor*>(store->FindByName("side"));
        ASSERT_NE(pull, nullptr);
        ASSERT_NE(side, nullptr);
        frames.readings.sensors = {pull, side};
        ASSERT_TRUE(command->Execute()) << Last();
        const double along = kG * std::cos(c.tilt), across = -kG * std::sin(c.tilt);
        ASSERT_EQ(frames.readings.values.size(), 1u);
        EXPECT_TRUE(frames.readings.valid[0][0]);
        EXPECT_TRUE(frames.readings.valid[0][1]);
        EXPECT_NEAR(frames.readings.values[0][0], along, 1e-6);
        EXPECT_NEAR(frames.readings.values[0][1], across, 1e-6);
        double value = 0;
        EXPECT_TRUE(pull->Value(value));
        EXPECT_NEAR(value, along, 1e-6);
        value = 0;
        EXPECT_TRUE(side->Value(value));
        EXPECT_NEAR(value, across, 1e-6);
        store->ReleaseModel();
        SetRunServices(&services);
        TearDown();
    }
}

// A direct motion on the slide's position reaches its goal within one integration step; an equilibrium takes no
// step, so the motion cannot be computed. The equilibrium is refused as not found and records nothing, rather
// than resting the slider on its spring with the motion left out.
TEST_F(StaticsRun, ADirectMotionOnAPositionRefusesTheEquilibrium)
{
    dmsCommand* command =
        Load(std::string(kHangingMass) + "sensor u = -0.05 [m];\nmotion drive = direct(slide.s, u);\n",
             "comStaticEquilibrium");
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->Execute()) << Last();
    EXPECT_TRUE(WasLogged("E: Невозможно рассчитать программное движение < drive >")) << Last();
    EXPECT_TRUE(WasLogged("E: Не удалось обеспечить равновесное состояние механизма")) << Last();
    EXPECT_EQ(services.frames, 0);
    store->ReleaseModel();
}

TEST_F(StaticsRun, PendulumUnderGravityComesToRestHangingDown)
{
    // From 1 rad; from near the horizontal, where the Newton step (tan θ) is several radians, more than the
    // projection onto the hinge can follow in one go; and from above it, where Newton's step climbs to the
    // top against the weight.
    for (const double angle :
         {1.0, 80 * M_PI / 180, M_PI / 2, 2.0, 150 * M_PI / 180, 170 * M_PI / 180, 179 * M_PI / 180}) {
        SCOPED_TRACE(angle);
        SetUp();
        services.frames = 0;
        dmsCommand* command = Load(Pendulum(angle, 0), "comStaticEquilibrium");
        ASSERT_NE(command, nullptr);
        const Part* arm = PartOf("arm");
        const CoordinateFrame design = arm->globalFrame();
        // The solver stops after 65 Newton steps: success means it got there within them.
        ASSERT_TRUE(command->Execute()) << Last();
        const Vector3 centre = Carried(*arm, design, {-std::sin(angle), 0, -std::cos(angle)});
        EXPECT_NEAR(centre.x, 0, 1e-6);
        EXPECT_NEAR(centre.z, -1, 1e-9);
        EXPECT_EQ(services.frames, 1);
        store->ReleaseModel();
        TearDown();
        // At the horizontal the tangent is taken by differences: its message is not left to the next tests.
        truncateMessages(0);
    }
}

TEST_F(StaticsRun, PendulumWithAPivotSpringRestsWhereTheMomentsBalance)
{
    // Started horizontal, where the spring is unstretched: k (π/2 − θ) = m g L sin θ.
    const double k = 10;
    auto f = [&](double t) { return k * (kPi / 2 - t) - kG * std::sin(t); };
    double lo = 0, hi = kPi / 2;  // f(lo) > 0 > f(hi)
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > 0 ? lo : hi) = mid;
    }
    const double theta = 0.5 * (lo + hi);

    dmsCommand* command = Load(Pendulum(kPi / 2, k), "comStaticEquilibrium");
    ASSERT_NE(command, nullptr);
    const Part* arm = PartOf("arm");
    const CoordinateFrame design = arm->globalFrame();
    ASSERT_TRUE(command->Execute()) << Last();
    const Vector3 centre = Carried(*arm, design, {-1, 0, 0});
    const double reached = std::atan2(-centre.x, -centre.z);
    // The run stops once the largest generalised force is within its goal of 1e-4: the angle is then
    // within 1e-4 over the stiffness k + m g L cos θ of the root (the solver's own test tightens the goal
    // to reach it to 1e-9).
    EXPECT_NEAR(reached, theta, 1e-4 / (k + kG * std::cos(theta)));
    store->ReleaseModel();
}

// Held aside by a spring of 20 N/m and free length 0.5 m from the ground point (−1, 0, 0), level with
// the pivot: the moments about the hinge balance where
//   τ(θ) = r_z F_x − r_x F_z = 0,  r = (−sin θ, 0, −cos θ),  F = −k (|r − a| − s0) (r − a)/|r − a| − m g ẑ.
TEST_F(StaticsRun, PendulumHeldAsideByASpringRestsWhereTheMomentsBalance)
{
    const double k = 20, s0 = 0.5;
    auto torque = [&](double t) {
        const double rx = -std::sin(t), rz = -std::cos(t);
        const double dx = rx + 1, dz = rz, l = std::hypot(dx, dz);
        const double fx = -k * (l - s0) * dx / l, fz = -k * (l - s0) * dz / l - kG;
        return rz * fx - rx * fz;
    };
    double lo = 0, hi = 1.2;  // τ(lo) > 0 > τ(hi)
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (torque(mid) > 0 ? lo : hi) = mid;
    }
    const double theta = 0.5 * (lo + hi);
    const double h = 1e-6, slope = std::fabs(torque(theta + h) - torque(theta - h)) / (2 * h);

    dmsCommand* command = Load(Pendulum(0, 0) + "point side = point(-1 [m], 0 [m], 0 [m]);\n"
                                                "body base < (side);\n"
                                                "force s = spring(base, side, arm, centre, 20 [N/m], s0 = 0.5 [m]);\n",
                               "comStaticEquilibrium");
    ASSERT_NE(command, nullptr);
    const Part* arm = PartOf("arm");
    const CoordinateFrame design = arm->globalFrame();
    ASSERT_TRUE(command->Execute()) << Last();
    const Vector3 centre = Carried(*arm, design, {0, 0, -1});
    EXPECT_NEAR(std::atan2(-centre.x, -centre.z), theta, 1e-4 / slope);
    EXPECT_NEAR(std::hypot(centre.x, centre.z), 1, 1e-9);
    EXPECT_FALSE(WasLogged("касательная берется разностями"));
    store->ReleaseModel();
}

// A 5 N side force on the bob of the 1 kg pendulum, started hanging down. Unlocked, the force keeps its
// global direction x: the pendulum rests where tan θ = F / m g. Locked (the default), the direction turns
// with the link and stays square to it: sin θ = F / m g. The force's magnitude is a scalar or a sensor;
// only a locked scalar gives derivatives of its own, the others are taken into the Newton matrix by
// differences, and every case converges on that matrix without falling back on the projected tangent.
TEST_F(StaticsRun, PendulumPushedAsideByAForceRestsWhereTheMomentsBalance)
{
    const double F = 5;
    struct Case {
        const char* magnitude;
        const char* fixing;
        double theta;
    };
    const double unlocked = std::atan(F / kG), locked = std::asin(F / kG);
    for (const Case c : {Case{"scalar push = 5 [N];\n", "", locked}, Case{"sensor push = 5 [N];\n", "", locked},
                         Case{"scalar push = 5 [N];\n", ", fixing = unlock:", unlocked},
                         Case{"sensor push = 5 [N];\n", ", fixing = unlock:", unlocked}}) {
        SCOPED_TRACE(std::string(c.magnitude) + c.fixing);
        SetUp();
        const std::string text = Pendulum(0, 0) + "vector axisX = vector(1, 0, 0);\n" + c.magnitude +
                                 "force sidePush = force(arm, centre, axisX, push, list()" + c.fixing + ");\n";
        dmsCommand* command = Load(text, "comStaticEquilibrium");
        ASSERT_NE(command, nullptr);
        const Part* arm = PartOf("arm");
        const CoordinateFrame design = arm->globalFrame();
        ASSERT_TRUE(command->Execute()) << Last();
        const Vector3 centre = Carried(*arm, design, {0, 0, -1});
        // The residual moment is within the force goal 1e-4; the stiffness about the rest is at least
        // m g L cos θ.
        EXPECT_NEAR(std::atan2(centre.x, -centre.z), c.theta, 1e-4 / (kG * std::cos(c.theta)));
        EXPECT_NEAR(std::hypot(centre.x, centre.z), 1, 1e-9);
        EXPECT_FALSE(WasLogged("не допускает расчет неявным методом"));
        EXPECT_FALSE(WasLogged("касательная берется разностями"));
        store->ReleaseModel();
        TearDown();
    }
}

TEST_F(StaticsRun, ForceAndAccelerationOfAPendulumAtAnAngle)
{
    struct Case {
        double theta;
    };
    for (const Case c : {Case{0.3}, Case{1.0}, Case{2.5}}) {
        SCOPED_TRACE(c.theta);
        SetUp();
        dmsCommand* command = Load(Pendulum(c.theta, 0), "comForceAndAccelerate");
        ASSERT_NE(command, nullptr);
        const Part* arm = PartOf("arm");
        const CoordinateFrame design = arm->globalFrame();
        ASSERT_TRUE(command->Execute()) << Last();
        const Vector3 centre = Carried(*arm, design, {-std::sin(c.theta), 0, -std::cos(c.theta)});
        EXPECT_NEAR(std::atan2(-centre.x, -centre.z), c.theta, 1e-12);
        // I_O α = −m g L sin θ about y; the centre accelerates by α ŷ × r from rest, and the joint
        // carries F = m a − m g. The multiplier solve adds 1e-10 of its largest diagonal entry
        // ("d1_AddDiagRel"); against a link inertia of 1e-3 that moves the results by about 1e-7
        // relative, hence the tolerance of 1e-6 relative.
        const double io = 1e-3 + 1.0;
        const double alpha = -kG * std::sin(c.theta) / io;
        const double tol = 1e-6 * kG;
        EXPECT_NEAR(arm->angularAcceleration().y, alpha, tol);
        EXPECT_NEAR(arm->angularAcceleration().x, 0, tol);
        EXPECT_NEAR(arm->angularAcceleration().z, 0, tol);
        const Vector3 a{-alpha * std::cos(c.theta), 0, alpha * std::sin(c.theta)};
        auto* hinge = dynamic_cast<VDCBase*>(store->FindByName("hinge"));
        ASSERT_NE(hinge, nullptr);
        const VDCBodyBlock* onArm = nullptr;
        for (const VDCBodyBlock& block : hinge->Blocks())
            if (block.part == arm)
                onArm = &block;
        ASSERT_NE(onArm, nullptr);
        EXPECT_NEAR(onArm->Wrenches().reaction.force.x, a.x, tol);
        EXPECT_NEAR(onArm->Wrenches().reaction.force.y, 0, tol);
        EXPECT_NEAR(onArm->Wrenches().reaction.force.z, a.z + kG, tol);
        // A hinge carries no moment about its axis.
        EXPECT_NEAR(onArm->Wrenches().reaction.moment.y, 0, tol);
        store->ReleaseModel();
        TearDown();
    }
}

TEST_F(StaticsRun, ABalancedPendulumNeedsNoStepAndRecordsOneFrame)
{
    dmsCommand* command = Load(Pendulum(0.0, 0), "comStaticEquilibrium");
    ASSERT_NE(command, nullptr);
    const Part* arm = PartOf("arm");
    const CoordinateFrame design = arm->globalFrame();
    ASSERT_TRUE(command->Execute()) << Last();
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(arm->globalFrame(), design, 1e-12));
    EXPECT_EQ(services.frames, 1);
    store->ReleaseModel();
}

TEST_F(StaticsRun, AModelWithoutAMovingBodyIsInEquilibriumAsItStands)
{
    dmsCommand* command = Load("body base = body();\nset ground = base;\n"
                               "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n",
                               "comStaticEquilibrium");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Execute()) << Last();
    EXPECT_FALSE(WasLogged("связей больше числа степеней свободы"));
    EXPECT_EQ(services.frames, 1);
    store->ReleaseModel();
}

TEST_F(StaticsRun, AFailedEquilibriumPutsTheStateBackAndRecordsNothing)
{
    // A second hinge across the first leaves the link no freedom at all.
    dmsCommand* command = Load(Pendulum(1.0, 0) + "vector across = vector(1, 0, 0);\n"
                                                  "joint cross = rotational(base, arm, pivot, across);\n",
                               "comStaticEquilibrium");
    ASSERT_NE(command, nullptr);
    const Part* arm = PartOf("arm");
    const CoordinateFrame design = arm->globalFrame();
    EXPECT_FALSE(command->Execute());
    EXPECT_TRUE(WasLogged("связей больше числа степеней свободы"));
    EXPECT_TRUE(WasLogged("Не удалось обеспечить равновесное состояние механизма"));
    // The time is reported whatever the result; a frame only on success.
    EXPECT_TRUE(WasLogged("Время расчета"));
    EXPECT_EQ(services.frames, 0);
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(arm->globalFrame(), design, 1e-12));
    store->ReleaseModel();
}

// The driver's snapshot over the equilibrium model: a restore without a change in between gives the
// positions and velocities back as new ones to the calculation state, so velocity-level values are
// readable again and accelerations must be solved anew.
TEST_F(StaticsRun, ARestoredSnapshotIsANewStateOfPositionsAndVelocities)
{
    ASSERT_NE(Load(kHangingMass, "comStaticEquilibrium"), nullptr);
    RunDriver& driver = *store->runDriver;
    ASSERT_TRUE(driver.PrepareEquilibriumModel({})) << Last();
    ASSERT_NE(driver.stateLayout, nullptr);
    CalcStamps* stamps = CurrentCalcStamps();
    ASSERT_NE(stamps, nullptr);
    driver.stateLayout->Capture();
    const Part* slider = PartOf("slider");
    const CoordinateFrame before = slider->globalFrame();
    const auto counters = stamps->counters;
    driver.stateLayout->Restore();
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(slider->globalFrame(), before, 0.0));
    EXPECT_EQ(stamps->counters[2], counters[2] + 1);
    EXPECT_EQ(stamps->counters[3], counters[3] + 1);
    EXPECT_EQ(stamps->counters[6], counters[6] + 2);
    EXPECT_TRUE(stamps->IsAvailable(3));
    EXPECT_FALSE(stamps->IsAvailable(4));
    driver.ReleaseEquilibriumModel();
    EXPECT_EQ(driver.stateLayout, nullptr);
    store->ReleaseModel();
}

TEST_F(StaticsRun, ProgressFollowsTheLargestForce)
{
    const struct {
        double initial, current;
        int percent;
    } cases[] = {{0, 0, 0}, {5e-9, 1, 0}, {2, 1, 50}, {2, 0.5, 75}, {2, 2, 0}, {2, 3, 100}, {-4, -1, 75}};
    for (const auto& c : cases)
        EXPECT_EQ(EquilibriumProgress(c.initial, c.current), c.percent) << c.initial << " " << c.current;
    // Without an equilibrium solver there is no progress to report.
    dmsCommand* command = Load(kHangingMass, "comStaticEquilibrium");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->Progress(), 0);
    store->ReleaseModel();
}

TEST_F(StaticsRun, StartingLineRefusedByTheUserChangesNothing)
{
    dmsCommand* command = Load(kHangingMass, "comStartingLine");
    ASSERT_NE(command, nullptr);
    const RunDriver* before = store->runDriver.get();
    const std::uint64_t messages = messageCount();
    services.agreeToLoseResults = false;
    EXPECT_FALSE(command->Execute());
    EXPECT_EQ(store->runDriver.get(), before);
    EXPECT_EQ(messageCount(), messages);

    services.agreeToLoseResults = true;
    EXPECT_TRUE(command->Execute()) << Last();
    EXPECT_NE(store->runDriver, nullptr);
    EXPECT_TRUE(WasLogged("Пересоздание структуры механизма")) << Last();
    store->ReleaseModel();
}

// A slider-crank lying in the xy plane: a 0.1 m crank about z at the origin, a 0.3 m rod and a slider on x, pulled
// towards x = 0.8 m by a 1000 N/m spring of free length 0.5 m, the crank turned by −3 N m. Let go from 60°, it rests
// where the virtual work vanishes, T + k ((0.8 − x) − 0.5) dx/dθ = 0 with x = r cos θ + √(l² − r² sin² θ): at
// θ = 1.128402629452521 rad, x = 0.328874600293731 m. The loop is closed in three dimensions by four joints, so that
// some of its rows depend on the others.
const char* const kSliderCrank = "body base = body();\n"
                                 "body crank = body();\n"
                                 "body rod = body();\n"
                                 "body slider = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "point A = point(0.05000000000000002 [m], 0.08660254037844387 [m], 0 [m]);\n"
                                 "point B = point(0.3372281323269014 [m], 0 [m], 0 [m]);\n"
                                 "point anchor = point(0.8 [m], 0 [m], 0 [m]);\n"
                                 "vector az = vector(0, 0, 1);\n"
                                 "vector ax = vector(1, 0, 0);\n"
                                 "body base < (O, anchor, az, ax);\n"
                                 "tensor small = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                 "point cc = point(0.02500000000000001 [m], 0.04330127018922193 [m], 0 [m]);\n"
                                 "node ncc = node(cc, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP mc = massNode(ncc, 1 [kg], small);\n"
                                 "body crank < (cc, ncc, mc);\n"
                                 "point rc = point(0.19361406616345073 [m], 0.04330127018922193 [m], 0 [m]);\n"
                                 "node nrc = node(rc, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP mr = massNode(nrc, 1 [kg], small);\n"
                                 "body rod < (rc, nrc, mr);\n"
                                 "node nsc = node(B, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP ms = massNode(nsc, 1 [kg], small);\n"
                                 "body slider < (nsc, ms);\n"
                                 "joint jO = rotational(base, crank, O, az);\n"
                                 "joint jA = rotational(crank, rod, A, az);\n"
                                 "joint jB = rotational(rod, slider, B, az);\n"
                                 "joint jS = translational(base, slider, B, ax);\n"
                                 "force sp = spring(base, anchor, slider, B, 1000 [N/m], s0 = 0.5 [m]);\n"
                                 "scalar drive = -3 [N m];\n"
                                 "force T = moment(crank, O, az, drive, list());\n"
                                 "set ground = base;\n";

TEST_F(StaticsRun, ASliderCrankRestsWhereTheVirtualWorkOfTheDriveAndTheSpringVanishes)
{
    dmsCommand* command = Load(kSliderCrank, "comStaticEquilibrium");
    ASSERT_NE(command, nullptr);
    const Part* slider = PartOf("slider");
    const Part* crank = PartOf("crank");
    ASSERT_TRUE(slider && crank);
    const CoordinateFrame design = crank->globalFrame();
    const CoordinateFrame sliderDesign = slider->globalFrame();
    ASSERT_TRUE(command->Execute()) << Last();
    // To the solver's force goal (1e-4) over a stiffness of about k (dx/dθ)² = 10 N m/rad.
    const Vector3 b = Carried(*slider, sliderDesign, {0.33722813232690138, 0, 0});
    EXPECT_NEAR(b.x, 0.328874600293731, 1e-6);
    EXPECT_NEAR(b.y, 0, 1e-9);
    // The crank's tip, at 60° in the design pose.
    const Vector3 tip = Carried(*crank, design, {0.1 * std::cos(kPi / 3), 0.1 * std::sin(kPi / 3), 0});
    EXPECT_NEAR(std::atan2(tip.y, tip.x), 1.128402629452521, 1e-5);
    EXPECT_NEAR(std::hypot(tip.x, tip.y), 0.1, 1e-9);
    EXPECT_NEAR(tip.z, 0, 1e-9);
    store->ReleaseModel();
}

// Elements whose characteristic is a sensor, a table of a sensor, a function or an expression of sensors
// carry the load at the rest as their stiffness says: the 1 kg slider on 100 N/m with 300 N/m added rests at
// 0.5 m − m·g / k; the link on 10 N·m/rad with 300 added, turned by a moment of 1 N·m, at θ = 1 N·m / k; the
// two sliders coupled by sensors both at their design heights less m·g / (200 + a + b). Each to the solver's
// force goal (1e-4) over the stiffness.
TEST_F(StaticsRun, ElementsGivenThroughSensorsCarryTheLoadAtTheRest)
{
    const std::string gravity = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
    for (const sensorforces::Case& c : sensorforces::SliderCases(300, 4)) {
        SCOPED_TRACE(c.name);
        SetUp();
        dmsCommand* command = Load(sensorforces::Slider(1, 100, c.lines + gravity, ""), "comStaticEquilibrium");
        ASSERT_NE(command, nullptr);
        const Part* slider = PartOf("slider");
        const CoordinateFrame design = slider->globalFrame();
        ASSERT_TRUE(command->Execute()) << Last();
        const double k = 100 + c.k;
        EXPECT_NEAR(Carried(*slider, design, {0, 0, 0.5}).z, 0.5 - kG / k, 1e-4 / k);
        store->ReleaseModel();
        TearDown();
    }
    for (const sensorforces::Case& c : sensorforces::RotorCases(300, 4)) {
        SCOPED_TRACE(c.name);
        SetUp();
        dmsCommand* command =
            Load(sensorforces::Rotor(10, c.lines + "force T = moment(arm, pivot, axis, 1 [N m], list());\n", ""),
                 "comStaticEquilibrium");
        ASSERT_NE(command, nullptr);
        const Part* arm = PartOf("arm");
        const CoordinateFrame design = arm->globalFrame();
        ASSERT_TRUE(command->Execute()) << Last();
        // A turn θ about y carries the centre (0, 0, −1) to (−sin θ, 0, −cos θ).
        const Vector3 centre = Carried(*arm, design, {0, 0, -1});
        const double k = 10 + c.k;
        EXPECT_NEAR(std::atan2(-centre.x, -centre.z), 1 / k, 1e-4 / k);
        store->ReleaseModel();
        TearDown();
    }
    for (const sensorforces::PairCase& c : sensorforces::PairCases()) {
        SCOPED_TRACE(c.name);
        SetUp();
        dmsCommand* command = Load(sensorforces::Pair(c.lines + gravity, ""), "comStaticEquilibrium");
        ASSERT_NE(command, nullptr);
        const Part* s1 = PartOf("s1");
        const Part* s2 = PartOf("s2");
        const CoordinateFrame design1 = s1->globalFrame(), design2 = s2->globalFrame();
        ASSERT_TRUE(command->Execute()) << Last();
        const double k = 200 + c.a + c.b;
        EXPECT_NEAR(Carried(*s1, design1, {0, 0, 0.5}).z, 0.5 - kG / k, 1e-4 / k);
        EXPECT_NEAR(Carried(*s2, design2, {0, 0, 1}).z, 1 - kG / k, 1e-4 / k);
        store->ReleaseModel();
        TearDown();
    }
}

}  // namespace
