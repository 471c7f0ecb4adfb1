// The static equilibrium command on linkages against rests worked out apart from the program: a chain of links
// hung between two pins (a closed loop whose hinge rows repeat one another) against the discrete catenary, a toggle
// held near its dead point by a spring, the run that starts from such a rest, a mechanism that a motion given by
// velocities keeps moving, which has no rest, and a body held by a spring so long that rounding hides its force.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_roots.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"
#include "solver/atoms/Part.h"
#include "tests/support/RunFixture.h"

namespace {

constexpr double kG = 9.80665;

// A number as model text, read back to the same double.
std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

class StaticsLinkages : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        currentModelTime = 0;
        frames = SensorFrames{};
        SetRunServices(&frames);
        truncateMessages(0);
    }

    // Reads and fixes the model; the sensors named are read at every frame.
    bool Load(const std::string& text, const std::vector<const char*>& sensors = {})
    {
        if (Read(text) != 0 || !store->FixModel())
            return false;
        for (const char* name : sensors) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!sensor)
                return false;
            frames.readings.sensors.push_back(sensor);
        }
        return true;
    }

    bool Statics()
    {
        auto* command = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        return command && command->Execute();
    }

    // The value the sensor had in the frame recorded by the equilibrium command.
    double Recorded(std::size_t sensor) const
    {
        return frames.readings.values.empty() ? NAN : frames.readings.values.front().at(sensor);
    }

    const Part* PartOf(const std::string& name) const
    {
        return dynamic_cast<const Part*>(store->FindByName(name.c_str()));
    }

    // Where a body's point given in the design pose has been carried since then.
    Vector3 Carried(const std::string& body, const CoordinateFrame& design, const Vector3& point) const
    {
        const CoordinateFrame motion =
            CoordinateFrame::Compose(PartOf(body)->globalFrame(), CoordinateFrame::Inverse(design));
        return motion.toGlobal(point);
    }

    static bool WasLogged(const std::string& text)
    {
        for (const std::string& line : Logged())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    SensorFrames frames;
};

// n links of 1 m and 1 kg, their centres halfway along, pinned to the ground at (0, 0, 0) and (span, 0, 0) by hinges
// about y and to one another likewise (one more hinge than links: the loop's rows repeat in the plane); laid out as a
// V, each half straight. "L1" … "Ln" are the links, "P0" … "Pn" the pins, "pull" and "lift" the force of the first
// pin on the first link along x and z.
std::string HungChain(int n, double span, std::vector<Vector3>& pins)
{
    const double fall = std::acos(span / n);
    pins.assign(1, Vector3{});
    for (int i = 1; i <= n; ++i)
        pins.push_back(pins.back() + Vector3{std::cos(fall), 0, i <= n / 2 ? -std::sin(fall) : std::sin(fall)});
    std::string text = "body base = body();\nvector ay = vector(0, 1, 0);\nvector ex = vector(1, 0, 0);\n"
                       "vector ez = vector(0, 0, 1);\n"
                       "tensor rod = mainTensor(0.0833 [kg m2], 0.0833 [kg m2], 1e-4 [kg m2]);\n";
    for (int i = 0; i <= n; ++i)
        text += "point P" + std::to_string(i) + " = point(" + Number(pins[i].x) + " [m], 0 [m], " + Number(pins[i].z) +
                " [m]);\n";
    text += "body base < (P0, P" + std::to_string(n) + ", ay, ex, ez);\n";
    for (int i = 1; i <= n; ++i) {
        const std::string k = std::to_string(i);
        const Vector3 c = 0.5 * (pins[i - 1] + pins[i]);
        text += "point C" + k + " = point(" + Number(c.x) + " [m], 0 [m], " + Number(c.z) + " [m]);\nnode N" + k +
                " = node(C" + k + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP M" + k + " = massNode(N" + k +
                ", 1 [kg], rod);\nbody L" + k + " = body();\nbody L" + k + " < (" + (i < n ? "P" + k + ", " : "") +
                "C" + k + ", N" + k + ", M" + k + ");\n";
    }
    for (int i = 1; i <= n; ++i)
        text += "joint J" + std::to_string(i) + " = rotational(" + (i == 1 ? "base" : "L" + std::to_string(i - 1)) +
                ", L" + std::to_string(i) + ", P" + std::to_string(i - 1) + ", ay);\n";
    text += "joint J" + std::to_string(n + 1) + " = rotational(L" + std::to_string(n) + ", base, P" +
            std::to_string(n) + ", ay);\n";
    text += "sensor pull = projectionF(J1, L1, ex, fixingVector = unlockVector:);\n"
            "sensor lift = projectionF(J1, L1, ez, fixingVector = unlockVector:);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    return text;
}

// The discrete catenary of n links of 1 m and mass m between pins at one height. Each link is a rod held at its
// ends: the horizontal tension H is the same in every pin, the vertical force drops by m g from pin to pin, from
// n m g / 2 at the first (by symmetry), and the moments about the link's centre give the link the slope of the
// mean of its end forces: tan φᵢ = m g (n/2 − i + 1/2) / H, φᵢ its fall from the horizontal. H is where the links
// span the pins, Σ cos φᵢ = span, found by GSL's Brent solver.
struct Catenary {
    int n;
    double span;
    double Fall(int i, double H) const { return std::atan(kG * (n / 2.0 - i + 0.5) / H); }
    double Spanned(double H) const
    {
        double sum = 0;
        for (int i = 1; i <= n; ++i)
            sum += std::cos(Fall(i, H));
        return sum;
    }
    double Tension() const
    {
        gsl_function f;
        f.function = [](double H, void* self) {
            const auto& c = *static_cast<const Catenary*>(self);
            return c.Spanned(H) - c.span;
        };
        f.params = const_cast<Catenary*>(this);
        gsl_root_fsolver* solver = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
        gsl_root_fsolver_set(solver, &f, 1e-3, 1e6);
        double H = NAN;
        for (int k = 0; k < 200; ++k) {
            gsl_root_fsolver_iterate(solver);
            H = gsl_root_fsolver_root(solver);
            if (gsl_root_test_interval(gsl_root_fsolver_x_lower(solver), gsl_root_fsolver_x_upper(solver), 0, 1e-14) ==
                GSL_SUCCESS)
                break;
        }
        gsl_root_fsolver_free(solver);
        return H;
    }
};

// A chain of 4 links over a span of 3 m and of 20 links over 15 m, let go as a V, hangs as the discrete catenary:
// every pin where the links' falls put it, and the first pin holds the chain back by H and carries half its weight.
// By hand for 4 links: tan φ₁ = 1.5 m g / H, tan φ₂ = 0.5 m g / H, cos φ₁ + cos φ₂ = 1.5 give H = 10.7528617804 N and
// the lowest pins 1.2222066352 m below the supports.
TEST_F(StaticsLinkages, AChainHungBetweenTwoPinsTakesTheShapeOfTheDiscreteCatenary)
{
    const Catenary four{4, 3};
    EXPECT_NEAR(four.Tension(), 10.7528617804, 1e-9);
    for (const Catenary& chain : {four, Catenary{20, 15}}) {
        SCOPED_TRACE(chain.n);
        TearDown();
        SetUp();
        std::vector<Vector3> pins;
        ASSERT_TRUE(Load(HungChain(chain.n, chain.span, pins), {"pull", "lift"})) << Last();
        std::vector<CoordinateFrame> design;
        for (int i = 1; i <= chain.n; ++i)
            design.push_back(PartOf("L" + std::to_string(i))->globalFrame());
        ASSERT_TRUE(Statics()) << Last();
        EXPECT_EQ(frames.frames, 1);
        const double H = chain.Tension();
        Vector3 pin;
        for (int i = 1; i <= chain.n; ++i) {
            const double fall = chain.Fall(i, H);
            pin = pin + Vector3{std::cos(fall), 0, -std::sin(fall)};
            // The pin at the link's far end. The residual moments are within the force goal of 1e-4 over the
            // chain's stiffness of some H per metre.
            const Vector3 at = Carried("L" + std::to_string(i), design[static_cast<std::size_t>(i - 1)], pins[i]);
            EXPECT_NEAR(at.x, pin.x, 1e-5) << i;
            EXPECT_NEAR(at.z, pin.z, 1e-5) << i;
            EXPECT_NEAR(at.y, 0, 1e-12) << i;
            if (chain.n == 4 && i == 2) {
                EXPECT_NEAR(at.z, -1.2222066352, 1e-5);
            }
        }
        EXPECT_NEAR(Recorded(0), -H, 1e-4);
        EXPECT_NEAR(Recorded(1), chain.n * kG / 2, 1e-4);
    }
}

// The chain of 4 links at its rest is let go in a run: it stays there, every link's velocity within what the
// residual of the force goal (1e-4 N on 1 kg) gives in half a second.
TEST_F(StaticsLinkages, TheRunFromTheRestOfTheHungChainStaysThere)
{
    std::vector<Vector3> pins;
    ASSERT_TRUE(Load(HungChain(4, 3, pins) + "command run = constRK4(0.5 [s], 0.001 [s]);\n")) << Last();
    ASSERT_TRUE(Statics()) << Last();
    for (const char* link : {"L1", "L2"}) {
        SCOPED_TRACE(link);
        BodyFrames run;
        run.body = PartOf(link);
        SetRunServices(&run);
        auto* dynamics = Dynamics("run");
        ASSERT_NE(dynamics, nullptr);
        ASSERT_TRUE(dynamics->Execute()) << Last();
        ASSERT_GT(run.positions.size(), 400u);
        for (std::size_t i = 0; i < run.positions.size(); ++i) {
            ASSERT_LT(length(run.velocities[i]), 1e-4) << run.times[i];
            ASSERT_LT(length(run.angularVelocities[i]), 1e-4) << run.times[i];
        }
    }
}

// A toggle: links OK and KS of 1 m in the x-z plane, O pinned to the ground, S on a slider along x, the knee K pushed
// down by 5 N, the slider held back by a spring of 1e4 N/m from (3, 0, 0) free where the links stand 0.1 rad above
// the line OS. Near the dead point (the links in line) a small push balances a large spring force: by virtual work,
// with θ the links' angle, F cos θ = 2 k (2 cos θ − 2 cos θ₀) sin θ, whose root below θ₀ (by bisection) is the rest;
// the slider has moved by 2 (cos θ − cos θ₀).
TEST_F(StaticsLinkages, AToggleNearItsDeadPointRestsWhereThePushAndTheSpringDoEqualWork)
{
    const double t0 = 0.1, k = 1e4, F = 5;
    const std::string text =
        "body base = body();\nvector ay = vector(0, 1, 0);\nvector ex = vector(1, 0, 0);\n"
        "vector down = vector(0, 0, -1);\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
        "point anchor = point(3 [m], 0 [m], 0 [m]);\nbody base < (O, anchor, ay, ex, down);\n"
        "tensor small = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\npoint K = point(" +
        Number(std::cos(t0)) + " [m], 0 [m], " + Number(std::sin(t0)) + " [m]);\npoint S = point(" +
        Number(2 * std::cos(t0)) + " [m], 0 [m], 0 [m]);\npoint c1 = point(" + Number(std::cos(t0) / 2) +
        " [m], 0 [m], " + Number(std::sin(t0) / 2) + " [m]);\npoint c2 = point(" + Number(1.5 * std::cos(t0)) +
        " [m], 0 [m], " + Number(std::sin(t0) / 2) +
        " [m]);\nnode n1 = node(c1, 0 [rad], 0 [rad], 0 [rad]);\nnode n2 = node(c2, 0 [rad], 0 [rad], 0 [rad]);\n"
        "node n3 = node(S, 0 [rad], 0 [rad], 0 [rad]);\nMIP m1 = massNode(n1, 0.01 [kg], small);\n"
        "MIP m2 = massNode(n2, 0.01 [kg], small);\nMIP m3 = massNode(n3, 0.01 [kg], small);\n"
        "body l1 = body();\nbody l1 < (K, c1, n1, m1);\nbody l2 = body();\nbody l2 < (c2, n2, m2);\n"
        "body sl = body();\nbody sl < (S, n3, m3);\njoint jO = rotational(base, l1, O, ay);\n"
        "joint jK = rotational(l1, l2, K, ay);\njoint jS = rotational(l2, sl, S, ay);\n"
        "joint slide = translational(base, sl, S, ex);\nforce s = spring(base, anchor, sl, S, 1e4 [N/m], s0 = " +
        Number(3 - 2 * std::cos(t0)) +
        " [m]);\nscalar F = 5 [N];\nforce push = force(l1, K, down, F, list(), fixing = unlock:);\n"
        "sensor x = slide.s;\nset ground = base;\n";
    ASSERT_TRUE(Load(text, {"x"})) << Last();
    const CoordinateFrame design = PartOf("l1")->globalFrame();
    ASSERT_TRUE(Statics()) << Last();
    auto work = [&](double t) { return F * std::cos(t) - 2 * k * (2 * std::cos(t) - 2 * std::cos(t0)) * std::sin(t); };
    // The work changes sign once between the peak of (cos θ − cos θ₀) sin θ, near 0.0577, and θ₀.
    double lo = 0.06, hi = t0;
    ASSERT_LT(work(lo), 0);
    ASSERT_GT(work(hi), 0);
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (work(mid) > 0 ? hi : lo) = mid;
    }
    const double theta = 0.5 * (lo + hi);
    // The residual of 1e-4 over the stiffness about the rest (some 100 N m/rad) and the slider's lever 2 sin θ.
    EXPECT_NEAR(Recorded(0), 2 * (std::cos(theta) - std::cos(t0)), 1e-7);
    const Vector3 knee = Carried("l1", design, {std::cos(t0), 0, std::sin(t0)});
    EXPECT_NEAR(std::atan2(knee.z, knee.x), theta, 1e-6);
}

// A 1 kg slider on a slide along x, held by a spring of 1000 N/m and pushed by 5 N, its velocity along the slide given
// by a motion. Given as 0.1 m/s, the motion keeps it moving: no pose is a rest, though the motion's reaction balances
// the push at once (the command reported it at rest, moving, and recorded the frame). It fails saying which body the
// motion moves, records nothing and leaves the slider as it was. Given as 0.1 m/s² times the time, zero at the time of
// the rest, the motion holds the slider still where it stands: that is a rest.
TEST_F(StaticsLinkages, AMotionGivenByAVelocityThatIsNotZeroLeavesTheMechanismNoRest)
{
    const std::string slider =
        "body base = body();\nbody slider = body();\npoint centre = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ex = vector(1, 0, 0);\nbody base < (ex);\nnode cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
        "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\nset ground = base;\n"
        "joint slide = translational(base, slider, centre, ex);\n"
        "force s = springTrans(base, centre, ex, slider, centre, 1000 [N/m]);\nscalar push = 5 [N];\n"
        "force p = force(slider, centre, ex, push, list(), fixing = unlock:);\n"
        "sensor x = slide.s;\nsensor v = transVelocity(base, ex, slider, centre);\n";
    ASSERT_TRUE(Load(slider + "function f(t[s]) = 0.1 [m/s];\nmotion drive = ideal2(f, v, time);\n", {"x", "v"}))
        << Last();
    EXPECT_FALSE(Statics());
    EXPECT_TRUE(WasLogged("E: Механизм не может находиться в покое: движения, заданные скоростями, сообщают звеньям "
                          "< slider > скорость, отличную от нуля"))
        << Last();
    EXPECT_TRUE(WasLogged("E: Не удалось обеспечить равновесное состояние механизма"));
    EXPECT_EQ(frames.frames, 0);
    const Atom* atom = PartOf("slider")->atom;
    EXPECT_EQ(PartOf("slider")->globalFrame().origin.x, 0);
    if (atom) {
        EXPECT_EQ(length(atom->velocity), 0);
    }
    store->ReleaseModel();

    TearDown();
    SetUp();
    ASSERT_TRUE(Load(slider + "function f(t[s]) = 0.1 [m/s2] * #t;\nmotion drive = ideal2(f, v, time);\n", {"x", "v"}))
        << Last();
    ASSERT_TRUE(Statics()) << Last();
    EXPECT_EQ(frames.frames, 1);
    EXPECT_NEAR(Recorded(0), 0, 1e-12);
    EXPECT_NEAR(Recorded(1), 0, 1e-12);
}

// A 1 kg slider on a slide along x, pushed by 5 N and held by a spring of 1000 N/m from a ground point far out along x,
// free in the design pose. At 1e6 m the slider rests at F / k = 5 mm. At 1e12 m the spring still holds it there, but
// its length rounds to 1.2e-4 m, so its force moves in steps of 0.12 N, above the force goal: the command fails, saying
// that its Newton steps ran out, not that nothing elastic holds the slider (it said that). Given 1 m/s² along the slide
// by a motion, the slider near the ground point keeps that load at every pose, whatever the spring does: that is said
// to be held by nothing.
TEST_F(StaticsLinkages, ASpringToAPointFarOutIsNotTakenForNothingHoldingTheBody)
{
    for (const char* far : {"1e6", "1e12", "1"}) {
        SCOPED_TRACE(far);
        TearDown();
        SetUp();
        const std::string text =
            "body base = body();\nbody slider = body();\npoint centre = point(0 [m], 0 [m], 0 [m]);\n"
            "point anchor = point(" +
            std::string(far) +
            " [m], 0 [m], 0 [m]);\nvector ex = vector(1, 0, 0);\nbody base < (anchor, ex);\n"
            "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
            "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\nset ground = base;\n"
            "joint slide = translational(base, slider, centre, ex);\n"
            "force s = spring(base, anchor, slider, centre, 1000 [N/m], s0 = " +
            far +
            " [m]);\nscalar push = 5 [N];\nforce p = force(slider, centre, ex, push, list(), fixing = unlock:);\n"
            "sensor x = slide.s;\n" +
            (std::string(far) == "1" ? "sensor a = transAcceleration(base, ex, slider, centre);\n"
                                       "function f(t[s]) = 1 [m/s2];\nmotion drive = ideal2(f, a, time);\n"
                                     : "");
        ASSERT_TRUE(Load(text, {"x"})) << Last();
        if (std::string(far) == "1e6") {
            ASSERT_TRUE(Statics()) << Last();
            EXPECT_NEAR(Recorded(0), 5e-3, 1e-7);
            continue;
        }
        EXPECT_FALSE(Statics());
        const bool driven = std::string(far) == "1";
        EXPECT_EQ(WasLogged("E: Механизм не приходит в равновесие: нагрузки на звенья < slider > не уравновешены ни "
                            "связями, ни упругими элементами"),
                  driven)
            << Last();
        EXPECT_EQ(WasLogged("E: Положение равновесия механизма не найдено за 65 шагов метода Ньютона: наибольшая "
                            "неуравновешенная нагрузка приходится на звенья < slider >"),
                  !driven);
        EXPECT_EQ(frames.frames, 0);
    }
}

// A 1 kg slider 10 km out along a slide, pushed by 5 N and held by a spring of 1e9 N/m: it rests F / k = 5 nm from
// where it stands. Its coordinate rounds to 1.8e-12 m there, so the spring's force at the nearest places moves in steps
// of 1.8e-3 N, above the force goal: the rest is found as closely as the coordinate can say it, and said to be so.
// Before, the iteration ran out of Newton steps. At the origin the same slider rests at 5 nm to the goal. Beside it, a
// second slider pushed by 5 N along a slide with nothing to hold it has no rest: the steps that leave its load
// unbalanced are as short as those of the held one, and must not be taken for the rest found to rounding (they were).
TEST_F(StaticsLinkages, AStiffSpringOnABodyFarOutHoldsItAtTheRestToTheRoundingOfItsCoordinate)
{
    for (const bool free : {false, true})
        for (const double out : {0.0, 1e4}) {
            SCOPED_TRACE(out);
            SCOPED_TRACE(free);
            TearDown();
            SetUp();
            const std::string text =
                "body base = body();\nbody slider = body();\npoint centre = point(" + Number(out) +
                " [m], 0 [m], 0 [m]);\npoint anchor = point(" + Number(out) +
                " [m], 0 [m], 1 [m]);\nvector ex = vector(1, 0, 0);\nbody base < (anchor, ex);\n"
                "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\nset ground = base;\n"
                "joint slide = translational(base, slider, centre, ex);\n"
                "force s = springTrans(base, anchor, ex, slider, centre, 1e9 [N/m]);\nscalar push = 5 [N];\n"
                "force p = force(slider, centre, ex, push, list(), fixing = unlock:);\n";
            const std::string beside =
                "body loose = body();\npoint side = point(0 [m], 1 [m], 0 [m]);\n"
                "node sn = node(side, 0 [rad], 0 [rad], 0 [rad]);\nMIP sm = massNode(sn, 1 [kg], inertia);\n"
                "body loose < (side, sn, sm);\njoint glide = translational(base, loose, side, ex);\n"
                "force q = force(loose, side, ex, push, list(), fixing = unlock:);\n";
            ASSERT_TRUE(Load(text + (free ? beside : ""))) << Last();
            if (free) {
                EXPECT_FALSE(Statics());
                EXPECT_TRUE(
                    WasLogged("E: Механизм не приходит в равновесие: нагрузки на звенья < loose > не уравновешены "
                              "ни связями, ни упругими элементами"))
                    << Last();
                EXPECT_EQ(frames.frames, 0);
                continue;
            }
            const double start = PartOf("slider")->globalFrame().origin.x;
            ASSERT_TRUE(Statics()) << Last();
            EXPECT_EQ(frames.frames, 1);
            const double moved = PartOf("slider")->globalFrame().origin.x - start;
            const double rounding = std::nextafter(out, INFINITY) - out;
            // The goal of 1e-4 N over 1e9 N/m at the origin; a few units of the coordinate's last place far out.
            EXPECT_NEAR(moved, 5e-9, out > 0 ? 4 * rounding : 1e-13);
            EXPECT_EQ(WasLogged("I: Положение равновесия найдено с точностью, которую допускает округление координат "
                                "звеньев"),
                      out > 0);
        }
}

}  // namespace
