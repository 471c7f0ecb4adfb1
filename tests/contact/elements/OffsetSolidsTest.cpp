// Solids placed away from their body's origin, some of them turned, on a level plane of the ground through
// "contactGG" (Kelvin-Voigt k 1e5, 1 kg, restitution 0.5) under gravity tilted by θ = 20° about y, which makes
// the plane a slope falling along +x. Without friction a solid slides at g sin θ along +x, with no sideways
// speed and no spin; with Coulomb μ 0.5 > tan θ it holds, creeping at the speed where the regularised law's
// coefficient reaches tan θ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"

namespace {

using kernel_contact_run::TurnAngle;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTheta = 20.0 * kPi / 180.0;

// The centre of mass, its velocity, the spin and the turn of the body at every frame.
struct SolidFrames : RunServices {
    const Part* body = nullptr;
    Vector3 centreInBody;  // the solid's centre of mass in the body's frame
    std::vector<double> times;
    std::vector<Vector3> centres, velocities, spins;
    std::vector<double> turns;  // the angle of the body's rotation from its start
    bool RecordFrame() override
    {
        const Atom* atom = body ? body->atom : nullptr;
        if (!atom)
            return false;
        const CoordinateFrame& frame = body->globalFrame();
        const Vector3 r = frame.axes * centreInBody;
        times.push_back(currentModelTime);
        centres.push_back(frame.origin + r);
        velocities.push_back(body->velocity() + cross(body->angularVelocity(), r));
        spins.push_back(body->angularVelocity());
        turns.push_back(TurnAngle(frame.axes));
        return true;
    }
};

class OffsetSolids : public KernelContactRun {
protected:
    // The scene around the solid statements (which define solid S of 1 kg in body B); mu 0 for no friction.
    bool Run(const std::string& solid, double mu, double endTime, double theta = kTheta)
    {
        // Each case in a store of its own.
        TearDown();
        SetUp();
        char number[160];
        std::string text = "body G = body();\n"
                           "body B = body();\n"
                           "vector up = vector(0, 0, 1);\n"
                           "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\n"
                           "body G < (P);\n"
                           "set ground = G;\n" +
                           solid +
                           "body B < (S);\n"
                           "template Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n";
        if (mu > 0) {
            std::snprintf(number, sizeof number, "%.17g", mu);
            text += std::string("template F = coulomb(") + number + ", 0.001 [m/s], 0.002 [m/s], k_r = 1);\n" +
                    "template T = contactParameters(Law, frictionParameters = F);\n";
        } else {
            text += "template T = contactParameters(Law);\n";
        }
        std::snprintf(number, sizeof number, "vector slope = vector(%.17g, 0, %.17g);\n", std::sin(theta),
                      -std::cos(theta));
        text += std::string("force K = contactGG(S, P, T);\n") + number + "gravity earth = parallel(slope);\n";
        std::snprintf(number, sizeof number, "%.17g", endTime);
        text += std::string("command run = constRK4(") + number + " [s], 0.0001 [s], stepOut = 100);\n";
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
        if (!frames.body)
            return false;
        return RunRecorded(frames);
    }

    SolidFrames frames;
};

struct SolidCase {
    const char* name;
    std::string statements;  // solid S of 1 kg, its lowest point on the plane
    Vector3 centre;          // its centre of mass in body B's frame (which stands at the origin)
};

// Boxes and super-ellipsoids, each away from its body's origin; some of them turned.
std::vector<SolidCase> Solids()
{
    return {
        {"box at (0, 1, 0.05)",
         "point O = point(0 [m], 1 [m], 0.05 [m]);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
         "solid S = box(N, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\n",
         {0, 1, 0.05}},
        {"box at (0.3, -0.7, 0.05) turned 30 deg about z",
         "point O = point(0.3 [m], -0.7 [m], 0.05 [m]);\nnode N = node(O, 0 [rad], 0 [rad], 30 [deg]);\n"
         "solid S = box(N, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\n",
         {0.3, -0.7, 0.05}},
        {"box at (-0.5, 0.8, 0.05) turned 90 deg about x",
         "point O = point(-0.5 [m], 0.8 [m], 0.05 [m]);\nnode N = node(O, 90 [deg], 0 [rad], 0 [rad]);\n"
         "solid S = box(N, 0.4 [m], 0.1 [m], 0.4 [m], mass = 1 [kg]);\n",
         {-0.5, 0.8, 0.05}},
        {"super-ellipsoid at (0, 1, 0.05)",
         "point O = point(0 [m], 1 [m], 0.05 [m]);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
         "solid S = superellipsoid(N, 0.2 [m], 0.2 [m], 0.05 [m], 0.5, 0.5, mass = 1 [kg]);\n",
         {0, 1, 0.05}},
        {"super-ellipsoid at (0.4, 0.6, 0.05) turned 90 deg about y",
         "point O = point(0.4 [m], 0.6 [m], 0.05 [m]);\nnode N = node(O, 0 [rad], 90 [deg], 0 [rad]);\n"
         "solid S = superellipsoid(N, 0.05 [m], 0.2 [m], 0.2 [m], 0.5, 0.5, mass = 1 [kg]);\n",
         {0.4, 0.6, 0.05}},
    };
}

// Without friction: 0.3 s of sliding at a = g sin θ, v = a t along +x, nothing across the slope, no spin.
TEST_F(OffsetSolids, SlideDownTheSlopeWithoutTurning)
{
    const double a = kG * std::sin(kTheta);
    const double end = 0.3;
    for (const SolidCase& c : Solids()) {
        SCOPED_TRACE(c.name);
        frames = SolidFrames{};
        frames.centreInBody = c.centre;
        ASSERT_TRUE(Run(c.statements, 0.0, end)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), end, 1e-9);
        double along = 0, across = 0, spin = 0, turn = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            along = std::max(along, std::abs(frames.velocities[i].x - a * frames.times[i]));
            across = std::max(across, std::abs(frames.velocities[i].y));
            spin = std::max(spin, length(frames.spins[i]));
            turn = std::max(turn, frames.turns[i]);
        }
        // The slope's speed at every frame (the normal force settles within the first milliseconds).
        EXPECT_LT(along, 1e-3 * a * end);
        EXPECT_NEAR(frames.velocities.back().x, a * end, 1e-3 * a * end);
        EXPECT_LT(across, 1e-6);
        EXPECT_LT(spin, 1e-4);
        EXPECT_LT(turn, 1e-5);
        // Resting on the plane: the centre's height is its half-height less the weight's share m g cos θ / k.
        EXPECT_NEAR(frames.centres.back().z, c.centre.z - kG * std::cos(kTheta) / 1e5, 2e-5);
    }
}

// On a level plane, with and without friction, a solid lying on its flat face stays at rest: no spin at any
// frame. The face centre is the deepest point of a box or super-ellipsoid with exponents below 1, and it must sit
// on the solid's axis exactly: off it by rounding, the weight's lever moves with the cube root of the tilt, and
// the integration keeps a spin of some 1e-6 rad/s that the solid does not have. A solid turned a right angle (in
// degrees, so 3e-13 rad short of it) about a horizontal axis lies on the face the turn brings down: that tilt must
// not move the face's centre either.
TEST_F(OffsetSolids, RestOnALevelPlaneWithoutSpin)
{
    for (const SolidCase& c : Solids()) {
        for (const double mu : {0.0, 0.5}) {
            SCOPED_TRACE(std::string(c.name) + (mu > 0 ? ", Coulomb 0.5" : ", no friction"));
            frames = SolidFrames{};
            frames.centreInBody = c.centre;
            ASSERT_TRUE(Run(c.statements, mu, 0.5, 0.0)) << Last();
            ASSERT_FALSE(frames.times.empty());
            double spin = 0;
            for (const Vector3& w : frames.spins)
                spin = std::max(spin, length(w));
            EXPECT_LT(spin, 1e-7);
            EXPECT_LT(std::hypot(frames.velocities.back().x, frames.velocities.back().y), 1e-9);
        }
    }
}

// A kernel solid: a ring (torus of tube radius 0.05 about a circle of 0.3, spun from a circle and moved) standing
// in the plane of the slope, its centre at (0, 1, 0.35) of its body. Without friction it slides like the others
// while its tube's lowest point, found by the searches on the kernel's revolution face, carries it. That point
// is good to the search tolerance, which lets it stray across the tube by some tenths of a millimetre: the lever
// that gives, and so the spin and the sideways speed, stays small.
TEST_F(OffsetSolids, KernelRingSlidesDownTheSlope)
{
    const double a = kG * std::sin(kTheta);
    const double end = 0.3;
    frames = SolidFrames{};
    frames.centreInBody = {0, 1, 0.35};
    ASSERT_TRUE(Run("point C = point(0.3 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                    "vector ey = vector(0, 1, 0);\nline Tube = circle(C, ez, 0.05 [m]);\n"
                    "solid Ring = spin(Tube, ey, mass = 1 [kg]);\nvector shift = vector(0, 1, 0.35);\n"
                    "solid S = move(Ring, shift, 1.0594810050208545 [m]);\n",
                    0.0, end))
        << Last();
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), end, 1e-9);
    double along = 0, across = 0, spin = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        along = std::max(along, std::abs(frames.velocities[i].x - a * frames.times[i]));
        across = std::max(across, std::abs(frames.velocities[i].y));
        spin = std::max(spin, length(frames.spins[i]));
    }
    EXPECT_LT(along, 1e-3 * a * end);
    EXPECT_LT(across, 1e-4);
    EXPECT_LT(spin, 2e-3);
    EXPECT_NEAR(frames.centres.back().z, 0.35 - kG * std::cos(kTheta) / 1e5, 2e-5);
}

// Coulomb μ 0.5 on the 20° slope: tan θ = 0.364 < μ, so the solid holds. The regularised law's coefficient below
// the breakaway speed vs is 2 μ (3 b² - 2 b³ - 1/2) with b = (v + vs) / (2 vs): the solid creeps at the speed
// where that reaches tan θ (0.54 mm/s), rocking slowly on its rounded underside about that mean, and keeps its
// pose.
TEST_F(OffsetSolids, HoldOnTheSlopeWithFriction)
{
    const double mu = 0.5, vs = 0.001;
    // 3 b² - 2 b³ = 1/2 + tan θ / (2 μ), rising on [1/2, 1]: bisection.
    const double target = 0.5 + std::tan(kTheta) / (2 * mu);
    double lo = 0.5, hi = 1.0;
    for (int i = 0; i < 100; ++i) {
        const double b = 0.5 * (lo + hi);
        (3 * b * b - 2 * b * b * b < target ? lo : hi) = b;
    }
    const double creep = vs * (2 * lo - 1);
    EXPECT_NEAR(creep, 5.4e-4, 1e-5);
    const double end = 2.0;
    for (const SolidCase& c : Solids()) {
        SCOPED_TRACE(c.name);
        frames = SolidFrames{};
        frames.centreInBody = c.centre;
        ASSERT_TRUE(Run(c.statements, mu, end)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), end, 1e-9);
        // The mean speed over the last 1.8 s (two periods of the rocking), from the centre's travel.
        std::size_t from = 0;
        while (from < frames.times.size() && frames.times[from] < 0.2 - 1e-9)
            ++from;
        ASSERT_LT(from, frames.times.size());
        const Vector3 travel = frames.centres.back() - frames.centres[from];
        const double span = frames.times.back() - frames.times[from];
        EXPECT_NEAR(travel.x / span, creep, 0.1 * creep);
        double turn = 0, across = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            turn = std::max(turn, frames.turns[i]);
            across = std::max(across, std::abs(frames.centres[i].y - c.centre.y));
        }
        EXPECT_LT(across, 1e-4);
        EXPECT_LT(turn, 0.01);
    }
}

}  // namespace
