// A kernel box (a box solid moved, so that the kernel's faces, edges and vertices carry its contact) on a level
// plane of the ground through "contactGG" (Kelvin-Voigt k 1e5, 1 kg, restitution 0.5). Lying flat it touches over
// its bottom face: it must rest without tipping or drifting, its corners sharing one contact's force, so that the
// force sum k δ equals m g at the depth δ = m g / k. Under gravity tilted by θ (a slope falling along +x) it
// slides at g (sin θ − μ cos θ) with Coulomb μ below tan θ, flat on its face and without turning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"

namespace {

using kernel_contact_run::Number;
using kernel_contact_run::TurnAngle;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;
constexpr double kStiffness = 1e5;

// The box's centre, its velocity and the turn of its body at every frame.
struct BoxFrames : RunServices {
    const Part* body = nullptr;
    Vector3 centreInBody;
    std::vector<double> times;
    std::vector<Vector3> centres, velocities;
    std::vector<double> turns;
    bool RecordFrame() override
    {
        if (!body || !body->atom)
            return false;
        const CoordinateFrame& frame = body->globalFrame();
        const Vector3 r = frame.axes * centreInBody;
        times.push_back(currentModelTime);
        centres.push_back(frame.origin + r);
        velocities.push_back(body->velocity() + cross(body->angularVelocity(), r));
        turns.push_back(TurnAngle(frame.axes));
        return true;
    }
};

// Where the box stands in its body: its centre of mass (half its height above the plane) and its turn about z.
struct Placement {
    const char* name;
    Vector3 centre;
    double turnDegrees;
};

const Placement kPlacements[] = {
    {"at the body's origin", {0, 0, 0.05}, 0},
    {"away from the origin, turned 30 deg", {0.3, -0.7, 0.05}, 30},
};

// The level plane of the ground (20 x 20 m through the origin) and the 0.4 x 0.4 x 0.1 m box of 1 kg, its centre at
// `centre`, its node turned by `angles` (the node's three angles with their units), with the contact law "Law".
// The box is made 1 m below its place and moved up, so that the kernel body carries its contact.
std::string BoxOnPlane(const Vector3& centre, const std::string& angles)
{
    return "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
           "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n"
           "point O = point(" +
           Number(centre.x) + " [m], " + Number(centre.y) + " [m], " + Number(centre.z - 1) +
           " [m]);\nnode N = node(O, " + angles +
           ");\nsolid Bx = box(N, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\n"
           "solid S = move(Bx, up, 1 [m]);\nbody B < (S);\n"
           "template Law = kelvinVoigt2(" +
           Number(kStiffness) + " [N/m], 1 [kg], 0.5);\n";
}

class KernelBoxRest : public KernelContactRun {
protected:
    // A 0.4 x 0.4 x 0.1 m box of 1 kg lying on the plane, gravity tilted by theta about y, Coulomb mu (0: none).
    bool Run(const Placement& p, double theta, double mu, double endTime)
    {
        std::string text = BoxOnPlane(p.centre, "0 [rad], 0 [rad], " + Number(p.turnDegrees) + " [deg]");
        if (mu > 0) {
            text += "template F = coulomb(" + Number(mu) + ", 0.001 [m/s], 0.002 [m/s], k_r = 1);\n" +
                    "template T = contactParameters(Law, frictionParameters = F);\n";
        } else {
            text += "template T = contactParameters(Law);\n";
        }
        text += "force K = contactGG(S, P, T);\nvector slope = vector(" + Number(std::sin(theta)) + ", 0, " +
                Number(-std::cos(theta)) + ");\ngravity earth = parallel(slope);\n" + "command run = constRK4(" +
                Number(endTime) + " [s], 0.0001 [s], stepOut = 100);\n";
        return RunText(p.centre, text);
    }

    // Reads `text` into a fresh store and runs it, recording the frames of the box's body "B" about its centre
    // `centreInBody`; false (with a failure) where the text does not read.
    bool RunText(const Vector3& centreInBody, const std::string& text)
    {
        TearDown();
        SetUp();
        frames = BoxFrames{};
        frames.centreInBody = centreInBody;
        currentModelTime = 0;
        const int errors = Read(text);
        EXPECT_EQ(errors, 0) << Last();
        if (errors != 0)
            return false;
        frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
        return frames.body && RunRecorded(frames);
    }

    BoxFrames frames;
};

// Flat on a level plane for 1 s, with and without friction: no tilt, no drift, the depth of m g / k.
TEST_F(KernelBoxRest, RestsFlatWithTheWeightSharedOverItsFace)
{
    for (const Placement& p : kPlacements) {
        for (const double mu : {0.0, 0.5}) {
            SCOPED_TRACE(std::string(p.name) + (mu > 0 ? ", Coulomb 0.5" : ", no friction"));
            ASSERT_TRUE(Run(p, 0.0, mu, 1.0)) << Last();
            ASSERT_FALSE(frames.times.empty());
            EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
            double turn = 0, drift = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                turn = std::max(turn, frames.turns[i]);
                drift = std::max(drift, std::hypot(frames.centres[i].x - p.centre.x, frames.centres[i].y - p.centre.y));
            }
            EXPECT_LT(turn, 1e-6);
            EXPECT_LT(drift, 1e-6);
            // Settled (the contact's damping ends the first drop within some 0.1 s): at rest, so the contact force
            // sum is m g, and with the corners sharing one contact's force k δ = m g.
            EXPECT_LT(length(frames.velocities.back()), 1e-6);
            EXPECT_NEAR(frames.centres.back().z, p.centre.z - kG / kStiffness, 1e-7);
        }
    }
}

// Pushed along +x by gravity's component on a 20° slope: with no friction it slides at g sin θ, with Coulomb 0.2
// (below tan 20° = 0.364) at g (sin θ − 0.2 cos θ), staying flat on its face.
TEST_F(KernelBoxRest, SlidesFlatByTheFrictionLaw)
{
    const double theta = 20.0 * kPi / 180.0;
    const double end = 0.5;
    for (const Placement& p : kPlacements) {
        for (const double mu : {0.0, 0.2}) {
            SCOPED_TRACE(std::string(p.name) + (mu > 0 ? ", Coulomb 0.2" : ", no friction"));
            ASSERT_TRUE(Run(p, theta, mu, end)) << Last();
            ASSERT_FALSE(frames.times.empty());
            const double a = kG * (std::sin(theta) - mu * std::cos(theta));
            double turn = 0, across = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                turn = std::max(turn, frames.turns[i]);
                across = std::max(across, std::abs(frames.velocities[i].y));
            }
            // The regularised law slips at up to 2 mm/s while it takes hold: a part in a thousand of the end speed.
            EXPECT_NEAR(frames.velocities.back().x, a * end, 2e-3 * a * end);
            EXPECT_LT(across, 1e-6);
            EXPECT_LT(turn, 1e-4);
            EXPECT_NEAR(frames.centres.back().z, p.centre.z - kG * std::cos(theta) / kStiffness, 2e-6);
        }
    }
}

// The static equilibrium of the box lying on the level plane: its centre sinks by m g / k, the four corners of its
// bottom face sharing one contact's force equally, and the element's sensors measure a touching pair: "gap" -m g / k,
// "delta" m g / k and "Fn" the corner's m g / 4. The sensors measured the first of the solid's pairs, its top face
// 0.1 m above the plane, and read a gap of 0.1 m and no force.
TEST_F(KernelBoxRest, InStaticsItSinksByTheWeightAndItsSensorsReadATouchingCorner)
{
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        TearDown();
        SetUp();
        const std::string text =
            BoxOnPlane(p.centre, "0 [rad], 0 [rad], " + Number(p.turnDegrees) + " [deg]") +
            "template F = coulomb(0.5, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
            "template T = contactParameters(Law, frictionParameters = F);\nforce K = contactGG(S, P, T);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        const auto* body = dynamic_cast<const Part*>(store->FindByName("B"));
        dmsPassport* contact = store->FindByName("K");
        ASSERT_TRUE(body && contact);
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        ASSERT_NE(statics, nullptr);
        ASSERT_TRUE(statics->Execute()) << ::testing::PrintToString(Logged());
        const CoordinateFrame& frame = body->globalFrame();
        const Vector3 centre = frame.origin + frame.axes * p.centre;
        const double sink = kG / kStiffness;
        // The equilibrium's force goal is 1e-4 N per coordinate: 1e-9 m of depth.
        EXPECT_NEAR(centre.z, p.centre.z - sink, 1e-8);
        EXPECT_LT(TurnAngle(frame.axes), 1e-6);
        const struct {
            const char* name;
            double expected, tolerance;
        } sensors[] = {{"gap", -sink, 1e-8}, {"delta", sink, 1e-8}, {"Fn", kG / 4, 1e-3}};
        for (const auto& s : sensors) {
            auto* sensor = dynamic_cast<dmsSensor*>(contact->FindChild(s.name));
            ASSERT_NE(sensor, nullptr) << s.name;
            sensor->Invalidate();
            double value = std::nan("");
            EXPECT_TRUE(sensor->Value(value)) << s.name;
            // The force's sign follows the pair's normal: its size is the corner's share.
            EXPECT_NEAR(s.expected > 0 ? std::abs(value) : value, s.expected, s.tolerance) << s.name;
        }
        store->ReleaseModel();
    }
}

// The box (0.4 x 0.4 x 0.1 m, 1 kg) lying over the edge x = 10 of the plane's outline, its centre 0.1 m short of it,
// let go flat or tilted by 0.02 rad either way 0.1 mm over the plane. It stands on the part of its bottom over the
// plane, x from 9.7 to 10, whose corners share one contact's force by their depths (each k d times d over the depths'
// sum): at rest the moments about the centre of mass balance, d₂² 0.1 = d₁² 0.2 for the depths d₁ at x = 9.7 and d₂ at
// the outline, and the force sum k (2 d₁² + 2 d₂²) / (2 d₁ + 2 d₂) is m g. So d₁ = (1 + √2) / 3 m g / k, d₂ = √2 d₁,
// the box rests tilted by (d₂ - d₁) / 0.3 = (1 / 0.9) m g / k towards the edge, its centre (1 + √2) / 3 + 2 / 9 times
// m g / k deep, where it was along x; a box tilted towards the edge first meets the plane beyond it.
TEST_F(KernelBoxRest, OverThePlanesEdgeItRestsOnThePartOverThePlane)
{
    const double unit = kG / kStiffness;
    const double restTilt = unit / 0.9, restDepth = ((1 + std::sqrt(2.0)) / 3 + 2.0 / 9) * unit;
    for (const double tilt : {0.0, 0.02, -0.02}) {
        SCOPED_TRACE(tilt);
        const Vector3 c{9.9, 0, 0.05 + 1e-4 + 0.2 * std::abs(tilt)};
        const std::string text = BoxOnPlane(c, "0 [rad], " + Number(tilt) + " [rad], 0 [rad]") +
                                 "template T = contactParameters(Law);\nforce K = contactGG(S, P, T);\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                 "command run = constRK4(1 [s], 0.0001 [s], stepOut = 100);\n";
        ASSERT_TRUE(RunText(c, text)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
        EXPECT_LT(length(frames.velocities.back()), 1e-6);
        EXPECT_NEAR(frames.centres.back().z, 0.05 - restDepth, 1e-8);
        EXPECT_NEAR(frames.centres.back().x, c.x, 1e-6);
        // The body's turn from its start: from the tilt it was let go with to the tilt it rests at.
        EXPECT_NEAR(frames.turns.back(), std::abs(tilt - restTilt), 0.02 * restTilt);
    }
}

}  // namespace
