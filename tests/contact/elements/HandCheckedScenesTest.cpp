// Contact scenes an engineer checks by hand, read from model text and run: a ball meeting a plane with the
// Hunt-Crossley form of the extended Hertz law, a ball resting with a Hertz exponent other than 1.5, a box creeping
// down a slope in the stick zone of Coulomb friction, a tall box released on its edge either side of the angle at
// which it balances, a ball striking a plane obliquely with friction, two unequal balls meeting head-on with the
// Hertz law, a ball rolling in a bowl given as a function surface, and a box set on a floor box much longer than it
// is wide. The expected values are closed forms (or, for the restitution of the Hunt-Crossley law and the period in
// the bowl, integrals of them evaluated by an independent script), with tolerances for the compliance and the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "contact/elements/MultibodyElement.h"
#include "model/variables/dmsSensor.h"
#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"
#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;

// A square face of half-width w, its middle at x0 along the section y = 0 of a floor box's top z = c ((1 - (x/a)^4 -
// (y/b)^4)^(1/4) - 1) (a box of the contact shapes, exponent 0.5) and tipped by `tilt` about y (its +x side down):
// the height of its middle at which its parts, each bearing in proportion to its depth below the top straight
// under it, bear one contact's force at `depth` (the parts' mean of their depths weighted by what they bear). With
// an `offset`, the face is tipped further, until that force stands `offset` along x from its middle (each part
// weighted by its depth times what it bears), as friction at the face makes it. By bisection on the midpoint rule
// over 400 x 400 squares of the face.
double BearingHeight(double a, double b, double c, double w, double x0, double tilt, double depth, double offset = 0)
{
    const int n = 400;
    std::vector<double> us(n), tops(n * n);
    for (int i = 0; i < n; ++i) {
        us[i] = -w + 2 * w * (i + 0.5) / n;
        for (int j = 0; j < n; ++j) {
            const double x = x0 + us[i] * std::cos(tilt), y = -w + 2 * w * (j + 0.5) / n;
            tops[i * n + j] = c * (std::pow(1 - std::pow(x / a, 4) - std::pow(y / b, 4), 0.25) - 1);
        }
    }
    // The depth borne and the force's place along x, for the face's middle at z and tipped by the slope g.
    const auto borne = [&](double z, double g, double& along) {
        double weight = 0, squares = 0, moment = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double d = std::min(0.0, z - us[i] * g - tops[i * n + j]);
                weight += d;
                squares += d * d;
                moment += d * d * us[i];
            }
        along = squares > 0 ? moment / squares : 0.0;
        return weight < 0 ? -squares / weight : 0.0;
    };
    const auto height = [&](double g, double& along) {
        double low = -depth - c, high = w;
        for (int k = 0; k < 60; ++k) {
            const double z = 0.5 * (low + high);
            (borne(z, g, along) > depth ? low : high) = z;
        }
        return 0.5 * (low + high);
    };
    double along = 0;
    if (offset == 0)
        return height(std::sin(tilt), along);
    double flat = std::sin(tilt), steep = flat + 0.01;
    for (int k = 0; k < 40; ++k) {
        const double g = 0.5 * (flat + steep);
        height(g, along);
        (along < offset ? flat : steep) = g;
    }
    return height(0.5 * (flat + steep), along);
}

// One point of each body, given globally at the first frame, followed through the run with its velocity, and the
// element K's sensors "gap", "delta" and "Fn" where they have values.
struct SceneFrames : PointFrames, SensorReadings {
    bool RecordFrame() override
    {
        if (!PointFrames::RecordFrame())
            return false;
        ReadSensors();
        return true;
    }
};

// A ball B of 1 kg and radius 0.05 whose lowest point is `gap` above the level plane.
std::string BallOverThePlane(double gap)
{
    return "body B = body();\npoint C = point(0 [m], 0 [m], " + Number(0.05 + gap) +
           " [m]);\nsolid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (C, S);\n";
}

class HandCheckedScenes : public FramesSceneRun<SceneFrames> {
protected:
    static void SetUpTestSuite()
    {
        KernelContactRun::SetUpTestSuite();
        RegisterMultibodyElement();
    }

    // Reads the text into a fresh store and runs its command "run", following the named bodies' given points and,
    // with `sensors`, the sensors of the element K.
    bool RunScene(const std::string& text, const std::vector<std::pair<const char*, Vector3>>& points, bool conditions,
                  bool sensors)
    {
        return FramesSceneRun::RunScene(text, points, conditions, [&](SceneFrames& f) {
            if (!sensors)
                return true;
            dmsPassport* element = store->FindByName("K");
            for (const char* name : {"gap", "delta", "Fn"}) {
                f.sensors.push_back(element ? dynamic_cast<dmsSensor*>(element->FindChild(name)) : nullptr);
                if (!f.sensors.back())
                    return false;
            }
            return true;
        });
    }
};

// A ball (1 kg) meets the plane at v0 without gravity under the extended Hertz law with the damping exponent of the
// depth equal to the elastic one (nDP = nU = 1.5, nDV = 1): F = k δ^1.5 (1 + λ δ'), the Hunt-Crossley law, with
// k = 1e7 and λ = c / k = FD / FU. Its energy integral m v dv / (1 + λ v) = −k δ^1.5 dδ ties the speeds at touch and
// at parting without k: v0/λ − ln(1 + λ v0)/λ² = −e v0/λ − ln(1 − λ e v0)/λ², so e depends on λ v0 alone (roots
// by bisection in an independent script). The template that derives the damping for e = 0.5 at 1 m/s (for the
// ball's mass) leaves λ = 1.432751 and so returns 0.318100 at 2 m/s. The force never pulls (λ e v0 < 1).
TEST_F(HandCheckedScenes, AHuntCrossleyImpactReturnsTheRestitutionOfItsEnergyIntegral)
{
    const struct {
        const char* law;
        double speed;
        double restitution;
    } cases[] = {
        {"extendedHertz1(0.001 [m], 316.22776601683796 [N], 1 [m/s], 0.001 [m], 63.245553203367592 [N], nDP = 1.5)",
         0.5, 0.9374755799},
        {"extendedHertz1(0.001 [m], 316.22776601683796 [N], 1 [m/s], 0.001 [m], 158.11388300841898 [N], nDP = 1.5)",
         1.0, 0.7484349316},
        {"extendedHertz1(0.001 [m], 316.22776601683796 [N], 1 [m/s], 0.001 [m], 158.11388300841898 [N], nDP = 1.5)",
         2.0, 0.5936242600},
        {"extendedHertz2(0.001 [m], 316.22776601683796 [N], 1 [kg], 0.5, nDP = 1.5)", 1.0, 0.5},
        {"extendedHertz2(0.001 [m], 316.22776601683796 [N], 1 [kg], 0.5, nDP = 1.5)", 2.0, 0.3180997750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.law) + " at " + Number(c.speed));
        const std::string text = kLevel + BallOverThePlane(1e-4) + "template N = " + c.law +
                                 ";\ntemplate T = contactParameters(N);\nforce K = contactGG(S, P, T);\n"
                                 "vector down = vector(0, 0, -1);\ncondition v0 = transVelocity(G, down, B, C, " +
                                 Number(c.speed) + " [m/s]);\ncommand run = constRK4(" +
                                 Number(1e-4 / c.speed + 0.012) + " [s], 0.000001 [s], stepOut = 10);\n";
        ASSERT_TRUE(RunScene(text, {{"B", {0, 0, 0.0501}}}, true, true)) << Last();
        // Parted: the ball rises above the plane, and the template's own tolerance (1e-4) bounds the derived case.
        EXPECT_GT(frames.places.back()[0].z, 0.05);
        EXPECT_NEAR(frames.velocities.back()[0].z / c.speed, c.restitution, 1e-4);
    }
}

// A ball (1 kg) at rest on the plane under the extended Hertz law k δ^nU rests where k δ^nU = m g: with nU 1.2 and
// k = 100 N / (1 mm)^1.2, δ = (m g / k)^(1/1.2) = 1.444111e-4 m. Its centre stands δ lower, "delta" reads δ and "Fn"
// the weight.
TEST_F(HandCheckedScenes, AHertzBallOfAnotherExponentRestsWhereItsElasticForceCarriesItsWeight)
{
    const double depth = std::pow(kG / (100 / std::pow(1e-3, 1.2)), 1 / 1.2);
    EXPECT_NEAR(depth, 1.444111e-4, 1e-9);
    const std::string text = kLevel + BallOverThePlane(1e-7) +
                             "template N = extendedHertz2(0.001 [m], 100 [N], 1 [kg], 0.5, nU = 1.2);\n"
                             "template T = contactParameters(N);\nforce K = contactGG(S, P, T);\n" +
                             kDown + "command run = constRK4(1 [s], 0.00002 [s], stepOut = 100);\n";
    ASSERT_TRUE(RunScene(text, {{"B", {0, 0, 0.0500001}}}, false, true)) << Last();
    EXPECT_NEAR(0.05 - frames.places.back()[0].z, depth, 1e-3 * depth);
    ASSERT_TRUE(frames.valid.back()[1]);
    EXPECT_NEAR(frames.values.back()[1], depth, 1e-3 * depth);
    EXPECT_NEAR(frames.values.back()[0], -depth, 1e-3 * depth);
    EXPECT_NEAR(frames.values.back()[2], kG, 1e-3 * kG);
}

// A kernel box (0.4 x 0.4 x 0.1 m, 1 kg) on a slope of θ below its friction angle, Coulomb μ with breakaway
// 1 mm/s: it does not stop but creeps at the speed where the stick zone's cubic reaches tan θ,
// 2 μs (3B² − 2B³ − 1/2) = tan θ with B = (v + vStick) / (2 vStick): 5.368759e-4 m/s for 20° and μ 0.5, 4.158003e-4
// for 10° and μ 0.3. Gravity is turned for the slope, or the plane and the box are turned in a level gravity.
TEST_F(HandCheckedScenes, ABoxBelowItsFrictionAngleCreepsAtTheSpeedOfTheStickZone)
{
    const struct {
        double degrees, mu, creep;
        bool turnedGround;
    } cases[] = {{20, 0.5, 5.368759258e-4, false}, {10, 0.3, 4.158002890e-4, false}, {20, 0.5, 5.368759258e-4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Number(c.degrees) + (c.turnedGround ? " turned ground" : " turned gravity"));
        const double theta = c.degrees * kPi / 180, s = std::sin(theta), co = std::cos(theta);
        // The box is let go 0.1 µm over the slope, its centre on the normal through the origin. (Set at its static
        // depth it would fall through: a pair found pressed in at its first evaluation stays out of contact.)
        const double h = 0.05 + 1e-7;
        const Vector3 centre = c.turnedGround ? Vector3{-s * h, 0, co * h} : Vector3{0, 0, h};
        const double turn = c.turnedGround ? -theta : 0.0;
        std::string text =
            "body G = body();\nvector nP = vector(" + Number(c.turnedGround ? -s : 0.0) + ", 0, " +
            Number(c.turnedGround ? co : 1.0) +
            ");\nplane P = plane(nP, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n"
            "body B = body();\npoint O = point(" +
            Number(centre.x) + " [m], 0 [m], " + Number(centre.z - 1) + " [m]);\nnode NB = node(O, 0 [rad], " +
            Number(turn) +
            " [rad], 0 [rad]);\nsolid Bx = box(NB, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\n"
            "vector upz = vector(0, 0, 1);\nsolid S = move(Bx, upz, 1 [m]);\nbody B < (S);\n"
            "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate F = coulomb(" +
            Number(c.mu) +
            ", 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
            "template T = contactParameters(N, frictionParameters = F);\nforce K = contactGG(S, P, T);\n";
        text += c.turnedGround ? kDown
                               : "vector slope = vector(" + Number(s) + ", 0, " + Number(-co) +
                                     ");\ngravity earth = parallel(slope);\n";
        text += "command run = constRK4(0.5 [s], 0.0001 [s], stepOut = 10);\n";
        ASSERT_TRUE(RunScene(text, {{"B", centre}}, false, false)) << Last();
        // Down the slope: +x under the turned gravity, along (−cos θ, 0, −sin θ) on the turned plane.
        const Vector3 down = c.turnedGround ? Vector3{-co, 0, -s} : Vector3{1, 0, 0};
        for (double t : {0.25, 0.5}) {
            const std::size_t k = frames.FrameAt(t);
            EXPECT_NEAR(dot(frames.velocities[k][0], down), c.creep, 1e-3 * c.creep) << t;
        }
    }
}

// A tall kernel box (0.1 x 0.1 x 0.4 m, 1 kg) stood on one bottom edge on a level plane, turned by α about that
// edge and let go, Coulomb μ 1 holding the edge: its centre of mass is over the edge at tan α = 0.05 / 0.2, α =
// 14.036°. Let go at 13.5° it falls back and rocks on its base, its centre never below 0.2 less the compression
// and never above where it was let go; at 14.5° it falls over and comes to rest on its side, its centre 0.05 less
// m g / k over the plane.
TEST_F(HandCheckedScenes, ATallBoxOnItsEdgeFallsBackOrOverEitherSideOfItsBalance)
{
    EXPECT_NEAR(std::atan(0.25) * 180 / kPi, 14.0362, 1e-4);
    for (const auto& [degrees, stands] : {std::pair{13.5, true}, std::pair{14.5, false}}) {
        SCOPED_TRACE(degrees);
        const double alpha = degrees * kPi / 180;
        // The lowest edge 0.1 µm over the plane.
        const double height = 0.05 * std::sin(alpha) + 0.2 * std::cos(alpha) + 1e-7;
        const std::string text = kLevel + "body B = body();\npoint O = point(0 [m], 0 [m], " + Number(height - 1) +
                                 " [m]);\nnode NB = node(O, 0 [rad], " + Number(alpha) +
                                 " [rad], 0 [rad]);\nsolid Bx = box(NB, 0.1 [m], 0.1 [m], 0.4 [m], mass = 1 [kg]);\n"
                                 "solid S = move(Bx, up, 1 [m]);\nbody B < (S);\n"
                                 "template N = kelvinVoigt2(1000000 [N/m], 1 [kg], 0.5);\n"
                                 "template F = coulomb(1, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                                 "template T = contactParameters(N, frictionParameters = F);\n"
                                 "force K = contactGG(S, P, T);\n" +
                                 kDown + "command run = constRK4(2 [s], 0.0001 [s], stepOut = 10);\n";
        ASSERT_TRUE(RunScene(text, {{"B", {0, 0, height}}}, false, false)) << Last();
        double lowest = height, highest = 0;
        for (const auto& place : frames.places) {
            lowest = std::min(lowest, place[0].z);
            highest = std::max(highest, place[0].z);
        }
        EXPECT_LE(highest, height + 1e-6);
        if (stands) {
            EXPECT_GT(lowest, 0.2 - 1e-4);
        } else {
            EXPECT_NEAR(frames.places.back()[0].z, 0.05 - kG / 1e6, 1e-6);
            EXPECT_LT(length(frames.velocities.back()[0]), 1e-4);
        }
    }
}

// A ball (1 kg, radius 0.05) strikes the plane without gravity at 1 m/s down and 2 m/s along x, without spin,
// Kelvin-Voigt 1e5 N/m with restitution 0.5 for 1 kg (clipped: it leaves at 0.550283 of the approach) and Coulomb
// μ 0.2: it slides through the whole impact (the slip falls by μ (1 + e) (1 + m r² / I) = 1.085 of its 2 m/s), so
// the friction's impulse is μ times the normal one and the ball leaves along x at 2 − μ (1 + e), whichever object
// the element names first.
TEST_F(HandCheckedScenes, ABallStrikingAPlaneObliquelyLosesMuTimesItsNormalImpulse)
{
    for (const char* element : {"force K = contactGG(S, P, T);\n", "force K = contactGG(P, S, T);\n"}) {
        SCOPED_TRACE(element);
        const std::string text = kLevel + BallOverThePlane(1e-4) +
                                 "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                                 "template F = coulomb(0.2, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                                 "template T = contactParameters(N, frictionParameters = F);\n" +
                                 element +
                                 "vector dir = vector(2, 0, -1);\n"
                                 "condition v0 = transVelocity(G, dir, B, C, 2.2360679774997898 [m/s]);\n"
                                 "command run = constRK4(0.03 [s], 0.00001 [s], stepOut = 10);\n";
        ASSERT_TRUE(RunScene(text, {{"B", {0, 0, 0.0501}}}, true, false)) << Last();
        const Vector3 v = frames.velocities.back()[0];
        EXPECT_NEAR(v.z, 0.550283, 1e-3 * 0.550283);
        EXPECT_NEAR(v.x, 2 - 0.2 * (1 + v.z), 1e-6);
        EXPECT_NEAR(v.y, 0.0, 1e-12);
    }
}

// A ball of 1 kg at 1 m/s meets a ball of 3 kg at rest head-on, without gravity, under the undamped Hertz law
// k δ^1.5 (k 1e7): with the reduced mass μ = 0.75 kg the closest approach is δmax = (5 μ v² / (4 k))^(2/5) =
// 1.544502e-3 m at a force of k δmax^1.5 = 606.9917 N, the contact lasts 2.94324 δmax / v = 4.54584e-3 s, and the
// balls part with the elastic exchange, −0.5 and 0.5 m/s. At every frame "gap" is the centres' distance less the
// radii and, in contact, "Fn" is k (−gap)^1.5.
TEST_F(HandCheckedScenes, TwoUnequalHertzBallsMeetHeadOnAsTheClosedFormSays)
{
    const std::string text =
        "body G = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nbody G < (O);\nset ground = G;\n"
        "body A = body();\npoint CA = point(-0.1 [m], 0 [m], 0 [m]);\n"
        "solid SA = sphere(CA, 0.05 [m], mass = 1 [kg]);\nbody A < (SA);\n"
        "body B = body();\npoint CB = point(0.0001 [m], 0 [m], 0 [m]);\n"
        "solid SB = sphere(CB, 0.05 [m], mass = 3 [kg]);\nbody B < (SB);\n"
        "template law = extendedHertz1(0.001 [m], 316.22776601683796 [N], 1 [m/s], 0.001 [m], 0 [N]);\n"
        "template T = contactParameters(law);\nforce K = contactGG(SA, SB, T);\nvector ex = vector(1, 0, 0);\n"
        "condition v0 = transVelocity(G, ex, A, CA, 1 [m/s]);\n"
        "command run = constRK4(0.012 [s], 0.000001 [s], stepOut = 1);\n";
    ASSERT_TRUE(RunScene(text, {{"A", {-0.1, 0, 0}}, {"B", {0.0001, 0, 0}}}, true, true)) << Last();
    const double deepest = std::pow(5 * 0.75 / (4 * 1e7), 0.4);
    EXPECT_NEAR(deepest, 1.544502e-3, 1e-9);
    double largestDepth = 0, largestForce = 0, enter = -1, leave = -1;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double gap = frames.places[i][1].x - frames.places[i][0].x - 0.1;
        if (frames.valid[i][0]) {
            EXPECT_NEAR(frames.values[i][0], gap, 1e-12) << frames.times[i];
        }
        if (gap < 0) {
            if (enter < 0)
                enter = frames.times[i];
            leave = frames.times[i];
            EXPECT_NEAR(frames.values[i][2], 1e7 * std::pow(-gap, 1.5), 1e-8) << frames.times[i];
            largestDepth = std::max(largestDepth, frames.values[i][1]);
            largestForce = std::max(largestForce, frames.values[i][2]);
        }
    }
    EXPECT_NEAR(largestDepth, deepest, 1e-4 * deepest);
    EXPECT_NEAR(largestForce, 606.9917, 1e-3 * 606.9917);
    // The frames are a microsecond apart.
    EXPECT_NEAR(leave - enter, 2.94324 * deepest, 2e-6);
    EXPECT_NEAR(frames.velocities.back()[0].x, -0.5, 1e-6);
    EXPECT_NEAR(frames.velocities.back()[1].x, 0.5, 1e-6);
}

// A ball (1 kg, radius 0.05) let go touching the side of a bowl z = (x² + y²) / 2 (a function surface of 41 x 41
// points over 0.4 m, curvature radius R = 1 at the bottom), its contact point 0.03 off the axis. Its centre runs on
// the curve parallel to the parabola at the ball's radius; the half period of the swing is the integral of ds / v
// along it, with the kinetic energy m v² / 2 sliding without friction (0.978032 s) and 7/10 m v² rolling (Coulomb
// 0.5: 1.157223 s), near π √((R − r) / g) and π √(7 (R − r) / (5 g)) (quadratures in an independent script).
TEST_F(HandCheckedScenes, ABallSwingsInABowlWithThePeriodOfItsPath)
{
    const double foot = 0.03, radius = 0.05;
    const double slope = std::hypot(foot, 1.0);
    const Vector3 centre{foot - radius * foot / slope, 0, foot * foot / 2 + radius / slope + 1e-7};
    for (const auto& [rolling, half] : {std::pair{false, 0.978032}, std::pair{true, 1.157223}}) {
        SCOPED_TRACE(rolling);
        const std::string text =
            std::string("body G = body();\npoint S0 = point(0 [m], 0 [m], 0 [m]);\nnode SC = node(S0, 0, 0, 0);\n"
                        "function bowl(x[m], y[m]) = (#x * #x + #y * #y) / 2;\n"
                        "surface P = functionXY(SC, bowl, l1 = 0.4 [m], l2 = 0.4 [m], n1 = 41, n2 = 41);\n"
                        "body G < (P);\nset ground = G;\nbody B = body();\npoint C = point(") +
            Number(centre.x) + " [m], 0 [m], " + Number(centre.z) +
            " [m]);\nsolid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (C, S);\n"
            "template N = kelvinVoigt2(1000000 [N/m], 1 [kg], 0.5);\n" +
            (rolling ? "template F = coulomb(0.5, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                       "template T = contactParameters(N, frictionParameters = F);\n"
                     : "template T = contactParameters(N);\n") +
            "force K = contactGG(S, P, T);\n" + kDown + "command run = constRK4(5 [s], 0.0001 [s], stepOut = 1);\n";
        ASSERT_TRUE(RunScene(text, {{"B", centre}}, false, false)) << Last();
        std::vector<double> passes;
        for (std::size_t i = 1; i < frames.times.size(); ++i) {
            const double a = frames.places[i - 1][0].x, b = frames.places[i][0].x;
            if ((a > 0) != (b > 0))
                passes.push_back(frames.times[i - 1] + (frames.times[i] - frames.times[i - 1]) * a / (a - b));
        }
        ASSERT_GE(passes.size(), 4u);
        for (std::size_t i = 1; i < passes.size(); ++i)
            EXPECT_NEAR(passes[i] - passes[i - 1], half, 1e-4 * half) << i;
        double reach = 0;
        for (const auto& place : frames.places)
            reach = std::max(reach, std::abs(place[0].x));
        EXPECT_NEAR(reach, centre.x, 1e-5);
    }
}

// A box (0.4 x 0.4 x 0.1 m, 1 kg) set 0.1 mm over the middle of a floor box of 20 x 4 x 1 m, both boxes of the
// contact shapes (not kernel bodies), through "contactGG" and "contactMB": it rests with its centre m g / k below
// half its height. The pair of the two boxes measured an overlap of a metre, and the box fell through the floor.
TEST_F(HandCheckedScenes, ABoxRestsOnAFloorBoxLongerThanItIsWide)
{
    for (const char* element :
         {"force K = contactGG(Bx, P, T);\n", "list bodies = list(G, B);\nforce K = contactMB(bodies, T);\n"}) {
        SCOPED_TRACE(element);
        const std::string text =
            std::string("body G = body();\npoint GO = point(0 [m], 0 [m], -0.5 [m]);\n"
                        "node GN = node(GO, 0 [rad], 0 [rad], 0 [rad]);\n"
                        "solid P = box(GN, 20 [m], 4 [m], 1 [m], density = 1);\nbody G < (P);\nset ground = G;\n"
                        "body B = body();\npoint O = point(0 [m], 0 [m], 0.0501 [m]);\n"
                        "node NB = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                        "solid Bx = box(NB, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\nbody B < (Bx);\n"
                        "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate T = contactParameters(N);\n") +
            element + kDown + "command run = constRK4(0.3 [s], 0.0001 [s], stepOut = 10);\n";
        ASSERT_TRUE(RunScene(text, {{"B", {0, 0, 0.0501}}}, false, false)) << Last();
        EXPECT_NEAR(frames.places.back()[0].z, 0.05 - kG / 1e5, 1e-7);
    }
}

// A kernel cube (0.2 m, 1 kg, a box solid moved so that the kernel's faces carry its contact) let go 0.1 mm over the
// middle of a floor box of 1 x 1 x 0.2 m of the contact shapes (Kelvin-Voigt 1e5 N/m): it settles with its centre
// half its height over where its bottom face bears m g by its depths below the floor's top, and never rises above
// where it was let go. The floor, sinking into the lower strip
// of the cube's side faces, was measured from its far side, 0.6 m behind their planes, and threw the cube 1.7 m up.
TEST_F(HandCheckedScenes, AKernelCubeRestsOnAFloorBox)
{
    const std::string text =
        "body G = body();\npoint GO = point(0 [m], 0 [m], -0.1 [m]);\n"
        "node GN = node(GO, 0 [rad], 0 [rad], 0 [rad]);\n"
        "solid P = box(GN, 1 [m], 1 [m], 0.2 [m], density = 1);\nbody G < (P);\nset ground = G;\n"
        "body B = body();\npoint O = point(0 [m], 0 [m], -0.8999 [m]);\n"
        "node NB = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
        "solid Bx = box(NB, 0.2 [m], 0.2 [m], 0.2 [m], mass = 1 [kg]);\n"
        "vector up = vector(0, 0, 1);\nsolid S = move(Bx, up, 1 [m]);\nbody B < (S);\n"
        "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate T = contactParameters(N);\n"
        "force K = contactGG(S, P, T);\n" +
        kDown + "command run = constRK4(0.5 [s], 0.0001 [s], stepOut = 10);\n";
    ASSERT_TRUE(RunScene(text, {{"B", {0, 0, 0.1001}}}, false, false)) << Last();
    double highest = 0;
    for (const auto& place : frames.places)
        highest = std::max(highest, place[0].z);
    EXPECT_LE(highest, 0.1001 + 1e-9);
    // The floor's top falls 80 um under the cube's corners: its bottom face bears m g 112 um into the top's middle.
    const double bears = BearingHeight(0.5, 0.5, 0.1, 0.1, 0, 0, kG / 1e5);
    EXPECT_NEAR(bears, -1.116922e-4, 1e-9);
    EXPECT_NEAR(frames.places.back()[0].z, 0.1 + bears, 1e-7);
}

// A kernel box (0.4 x 0.4 x 0.1 m, 1 kg, moved so that the kernel's faces carry its contact) on a floor of the
// contact shapes ("box": 20 x 4 x 1 m, its top at z = 0; "cylinder": radius 0.5 along x, its top at z = 0) or on a
// kernel plane, Kelvin-Voigt 1e5 N/m with restitution 0.5 for 1 kg and, with mu, Coulomb friction with breakaway
// 1 mm/s. The box's centre stands at x0 along the floor and lift + 0.05 over it, moving along it at v0; the floor
// and the box are turned by `degrees` about y, gravity down.
struct KernelBoxScene {
    const char* floor;
    double x0, mu, v0, degrees, lift;
};

std::string KernelBoxOnFloor(const KernelBoxScene& c, double span)
{
    const double theta = c.degrees * kPi / 180, s = std::sin(theta), co = std::cos(theta);
    // The global point at a along the floor, b across it and z over it, lowered by `drop` in global z.
    auto at = [&](double a, double b, double z, double drop = 0) {
        return Number(a * co - z * s) + " [m], " + Number(b) + " [m], " + Number(a * s + z * co - drop) + " [m]";
    };
    std::string t = "body G = body();\n";
    const std::string floor = c.floor;
    if (floor == "box")
        t += "point GO = point(" + at(0, 0, -0.5) + ");\nnode GN = node(GO, 0 [rad], " + Number(-theta) +
             " [rad], 0 [rad]);\nsolid P = box(GN, 20 [m], 4 [m], 1 [m], density = 1);\n";
    else if (floor == "cylinder")
        t += "point E1 = point(" + at(-2, 0, -0.5) + ");\npoint E2 = point(" + at(2, 0, -0.5) +
             ");\nsolid P = cylinder(E1, E2, 0.5 [m], density = 1);\n";
    else
        t += "vector nP = vector(" + Number(-s) + ", 0, " + Number(co) +
             ");\nplane P = plane(nP, 0, l1 = 20 [m], l2 = 20 [m]);\n";
    t += "body G < (P);\nset ground = G;\nbody B = body();\npoint O = point(" + at(c.x0, 0, 0.05 + c.lift) +
         ");\npoint OL = point(" + at(c.x0, 0, 0.05 + c.lift, 1) + ");\nnode NB = node(OL, 0 [rad], " + Number(-theta) +
         " [rad], 0 [rad]);\nsolid Bx = box(NB, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\n"
         "vector upz = vector(0, 0, 1);\nsolid S = move(Bx, upz, 1 [m]);\nbody B < (O, S);\n"
         "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n";
    if (c.mu > 0)
        t += "template F = coulomb(" + Number(c.mu) +
             ", 0.001 [m/s], 0.002 [m/s], k_r = 1);\ntemplate T = contactParameters(N, frictionParameters = F);\n";
    else
        t += "template T = contactParameters(N);\n";
    t += "force K = contactGG(S, P, T);\n" + kDown;
    if (c.v0 != 0)
        t += "vector along = vector(" + Number(co) + ", 0, " + Number(s) +
             ");\ncondition v0 = transVelocity(G, along, B, O, " + Number(c.v0) + " [m/s]);\n";
    t += "command run = constRK4(" + Number(span) + " [s], 0.0001 [s], stepOut = 10);\n";
    return t;
}

// The kernel box let go 0.1 mm over the middle of the floor box rests with its centre half its height over where its
// bottom face bears m g by its depths below the floor's top, with Coulomb friction or without. The floor's nearest
// point to the box's bottom edges, near the pole of its angles, was solved onto its far end 9.8 m away: without
// friction that depth threw the box up, with friction the run stopped at its first step on the acceleration limit.
TEST_F(HandCheckedScenes, AKernelBoxRestsOnTheMiddleOfAFloorBox)
{
    // The floor's top falls 12.5 um under the box's corners: its bottom face bears m g 100.46 um into the top's middle.
    const double bears = BearingHeight(10, 2, 0.5, 0.2, 0, 0, kG / 1e5);
    EXPECT_NEAR(bears, -1.004571e-4, 1e-10);
    for (const double mu : {0.0, 0.5}) {
        SCOPED_TRACE(mu);
        ASSERT_TRUE(RunScene(KernelBoxOnFloor({"box", 0, mu, 0, 0, 1e-4}, 0.3), {{"B", {0, 0, 0.0501}}}, false, false))
            << Last();
        ASSERT_NEAR(frames.times.back(), 0.3, 1e-9);
        double highest = 0;
        for (const auto& place : frames.places)
            highest = std::max(highest, place[0].z);
        EXPECT_LE(highest, 0.0501 + 1e-9);
        EXPECT_NEAR(frames.places.back()[0].z, 0.05 + bears, 1e-7);
        EXPECT_NEAR(frames.places.back()[0].x, 0.0, 1e-9);
    }
}

// The kernel box let go 0.1 mm over the floor box 3 m from its middle, where the floor's top (a rounded box,
// z = c ((1 − (x / a)^4)^(1/4) − 1) with a = 10, c = 0.5) has dropped 1.0156 mm: it never rises above where it was
// let go and stays on the floor, its centre within 0.1 mm of that drop less m g / k below half its height (the
// tolerance holds the box's tilt on the top's slope of 1.36e-3). It was thrown 3.8 m up.
TEST_F(HandCheckedScenes, AKernelBoxOffTheMiddleOfAFloorBoxStaysOnIt)
{
    const double drop = 0.5 * (std::pow(1 - std::pow(0.3, 4), 0.25) - 1);
    EXPECT_NEAR(drop, -1.01559e-3, 1e-8);
    ASSERT_TRUE(RunScene(KernelBoxOnFloor({"box", 3, 0, 0, 0, 1e-4}, 0.3), {{"B", {3, 0, 0.0501}}}, false, false))
        << Last();
    ASSERT_NEAR(frames.times.back(), 0.3, 1e-9);
    double highest = 0;
    for (const auto& place : frames.places)
        highest = std::max(highest, place[0].z);
    EXPECT_LE(highest, 0.0501 + 1e-9);
    EXPECT_NEAR(frames.places.back()[0].z, 0.05 + drop - kG / 1e5, 1e-4);
}

// The kernel box set 20 µm into a kernel plane (less than its static depth m g / k) is found pressed in and stays
// out of contact until it has been apart: it falls freely through the plane, z = z0 − g t² / 2, never rising. Its
// top corners and edges crossed the plane last, from above, while the box lay below it: taken into contact, they
// marked the bottom face fresh, 0.1 m deep, and the box was thrown 3 m up.
TEST_F(HandCheckedScenes, AKernelBoxSetIntoAPlaneFallsThroughWithoutAThrow)
{
    // Also into the middle of the floor box, 20 um and 3 cm deep: the corner patch of a face on a box takes over only
    // from pairs in contact (placed 3 cm in, it threw the box up at 7 m/s).
    const struct {
        const char* floor;
        double into;
    } cases[] = {{"plane", 2e-5}, {"box", 2e-5}, {"box", 0.03}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.floor);
        SCOPED_TRACE(c.into);
        const double start = 0.05 - c.into;
        ASSERT_TRUE(
            RunScene(KernelBoxOnFloor({c.floor, 0, 0, 0, 0, -c.into}, 0.3), {{"B", {0, 0, start}}}, false, false))
            << Last();
        ASSERT_NEAR(frames.times.back(), 0.3, 1e-9);
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            ASSERT_NEAR(frames.places[i][0].z, start - kG * t * t / 2, 1e-9) << t;
        }
    }
}

// The kernel box let go 0.1 mm over a kernel plane or the middle of the floor box, tilted by α = 20°, Coulomb μ below
// tan α (or none): once down it slides with a = g (sin α − μ cos α), 1.511025 m/s² for μ 0.2 and 3.354072 without
// friction, its centre m g cos α / k below half its height over the plane, and over the floor box half its height
// over where its face bears m g cos α by its depths below the top (which drops less than 1e-8 along the 15 cm the
// box slides). The scene's box was placed 6 cm into the tilted floor (its solid lowered by 1 m along
// the floor's normal before being raised 1 m in z) and fell through it. On the floor box it was thrown 1.2 m off
// the floor by 0.3 s.
TEST_F(HandCheckedScenes, AKernelBoxSlidesDownATiltedPlaneAtTheAccelerationOfCoulombFriction)
{
    const double alpha = 20 * kPi / 180, s = std::sin(alpha), co = std::cos(alpha);
    for (const char* floor : {"plane", "box"})
        for (const double mu : {0.2, 0.0}) {
            SCOPED_TRACE(floor);
            SCOPED_TRACE(mu);
            const double a = kG * (s - mu * co);
            const Vector3 centre{-0.0501 * s, 0, 0.0501 * co};
            ASSERT_TRUE(RunScene(KernelBoxOnFloor({floor, 0, mu, 0, 20, 1e-4}, 0.3), {{"B", centre}}, false, false))
                << Last();
            ASSERT_NEAR(frames.times.back(), 0.3, 1e-9);
            const std::size_t k1 = frames.FrameAt(0.1), k2 = frames.FrameAt(0.3);
            const Vector3 along{co, 0, s}, normal{-s, 0, co};
            const double dv = dot(frames.velocities[k2][0] - frames.velocities[k1][0], along);
            EXPECT_NEAR(-dv / (frames.times[k2] - frames.times[k1]), a, 1e-4 * a);
            // On the floor box, its face bears m g cos α by its depths below the top, which falls 12.5 um under its
            // corners, tipped so that the force stands μ times the face's depth below the centre ahead of it, where
            // its moment balances the friction's.
            const double bears =
                std::string(floor) == "box"
                    ? BearingHeight(10, 2, 0.5, 0.2, dot(frames.places[k2][0], along), 0, kG * co / 1e5, mu * 0.05)
                    : -kG * co / 1e5;
            EXPECT_NEAR(dot(frames.places[k2][0], normal), 0.05 + bears, 1e-7);
        }
}

// The kernel box let go 0.1 mm over the middle of a lying analytic cylinder (radius 0.5, 4 m long along x) rests on
// the cylinder's top line with its centre m g / k below half its height, without turning: the one contact lies under
// its centre of mass with a vertical normal. The cylinder crosses the box's side faces below their lower edges, and
// its far ends' rims, over those faces 2.2 m behind their planes, were taken for the contact of an end standing on
// them: forces of 73 kN that cancelled until the box turned, then spun it at 600 rad/s and threw it.
TEST_F(HandCheckedScenes, AKernelBoxRestsOnALyingCylinderWithoutTurning)
{
    ASSERT_TRUE(RunScene(KernelBoxOnFloor({"cylinder", 0, 0, 0, 0, 1e-4}, 0.3), {{"B", {0, 0, 0.0501}}}, false, false))
        << Last();
    ASSERT_NEAR(frames.times.back(), 0.3, 1e-9);
    double fastest = 0;
    for (const auto& spin : frames.spins)
        fastest = std::max(fastest, length(spin[0]));
    EXPECT_LT(fastest, 1e-7);
    EXPECT_NEAR(frames.places.back()[0].z, 0.05 - kG / 1e5, 1e-7);
}

// The kernel box let go 0.1 mm over the middle of the floor box, sliding along it at 0.5 m/s with Coulomb μ 0.3:
// once its landing has settled it slows at a = μ g (2.941995 m/s²) until it stops, then rests with its centre half
// its height over where its bottom face bears m g by its depths below the floor's top. As the box slid, the free search
// of its rear side face with the floor, which crosses that face just under its lower edge, stopped on a point of the
// floor's top 16 mm inside the box, straight behind the face: that distance was taken for a depth where the floor does
// not face the face, and threw the box at 3.5 m/s.
TEST_F(HandCheckedScenes, AKernelBoxSlidingOnAFloorBoxSlowsAtMuG)
{
    const double mu = 0.3;
    ASSERT_TRUE(RunScene(KernelBoxOnFloor({"box", 0, mu, 0.5, 0, 1e-4}, 0.3), {{"B", {0, 0, 0.0501}}}, true, false))
        << Last();
    ASSERT_NEAR(frames.times.back(), 0.3, 1e-9);
    const std::size_t k1 = frames.FrameAt(0.09), k2 = frames.FrameAt(0.15);
    const double dv = frames.velocities[k2][0].x - frames.velocities[k1][0].x;
    EXPECT_NEAR(-dv / (frames.times[k2] - frames.times[k1]), mu * kG, 1e-3 * mu * kG);
    double highest = 0;
    for (const auto& place : frames.places)
        highest = std::max(highest, place[0].z);
    EXPECT_LE(highest, 0.0501 + 1e-9);
    EXPECT_NEAR(frames.velocities.back()[0].x, 0.0, 1e-6);
    // Its bottom face bears m g by its depths below the top, which falls 12.5 um under its corners.
    EXPECT_NEAR(frames.places.back()[0].z,
                0.05 + BearingHeight(10, 2, 0.5, 0.2, frames.places.back()[0].x, 0, kG / 1e5), 1e-7);
}

// The kernel box let go 0.1 mm over the floor box half a metre from its middle rests on it: its centre half its
// height over where its bottom face bears m g by its depths below the floor's top there (a rounded box, z = c ((1 − (x
// / a)^4)^(1/4) − 1) with a = 10, c = 0.5: 7.8125e-7 down at 0.5 m), lying on the top's slope there (c x³ / a⁴
// = 6.25e-6) without turning (once its landing has died away, it turns only as the slope under it changes, 1e-9 rad/s)
// and sliding down that slope without friction at g times the slope. The pair of its bottom face with the floor found
// one point, and its edges and corners met the floor only through that pair: it stood on that point and two corners on
// one diagonal, tipped over it from landing (0.3 rad/s by 0.3 s) and was thrown off by 0.35 s.
TEST_F(HandCheckedScenes, AKernelBoxHalfAMetreOffTheMiddleOfAFloorBoxRestsOnIt)
{
    const double drop = 0.5 * (std::pow(1 - std::pow(0.05, 4), 0.25) - 1);
    EXPECT_NEAR(drop, -7.8125e-7, 1e-11);
    const double slope = 0.5 * std::pow(0.05, 3) / 10 / std::pow(1 - std::pow(0.05, 4), 0.75);
    ASSERT_TRUE(RunScene(KernelBoxOnFloor({"box", 0.5, 0, 0, 0, 1e-4}, 0.4), {{"B", {0.5, 0, 0.0501}}}, false, false))
        << Last();
    ASSERT_NEAR(frames.times.back(), 0.4, 1e-9);
    double fastest = 0, highest = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        if (frames.times[i] >= 0.1)
            fastest = std::max(fastest, length(frames.spins[i][0]));
        highest = std::max(highest, frames.places[i][0].z);
    }
    EXPECT_LT(fastest, 1e-7);
    EXPECT_LE(highest, 0.0501 + 1e-9);
    // Lying on the slope, its bottom face bears m g by its depths below the top, which falls 12.5 um under its
    // corners (the drop under its middle included).
    const double bears = BearingHeight(10, 2, 0.5, 0.2, frames.places.back()[0].x, std::atan(slope), kG / 1e5);
    EXPECT_NEAR(bears, drop - 1.0070653e-4, 1e-10);
    EXPECT_NEAR(frames.places.back()[0].z, 0.05 + bears, 1e-7);
    const std::size_t k1 = frames.FrameAt(0.2), k2 = frames.FrameAt(0.4);
    const double a = kG * slope / std::sqrt(1 + slope * slope);
    EXPECT_NEAR((frames.velocities[k2][0].x - frames.velocities[k1][0].x) / (frames.times[k2] - frames.times[k1]), a,
                0.01 * a);
}

}  // namespace
