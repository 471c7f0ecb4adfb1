// Solids spun from a closed profile about the z axis (their ends discs of revolution, their sides a cylinder or a
// cone) standing on their base on a level plane of the ground through "contactGG" (Kelvin-Voigt k 1e5, 1 kg,
// restitution 0.5, Coulomb 0.5), released 0.1 mm above it. They stay standing and settle on the plane: the
// centre of mass comes to rest at its height less the static compression m g / k, and the solid keeps its pose.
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

// The height of the centre of mass and the turn of the body at every frame.
struct StandingFrames : RunServices {
    const Part* body = nullptr;
    Vector3 centreInBody;
    std::vector<double> times, heights, turns;
    bool RecordFrame() override
    {
        if (!body || !body->atom)
            return false;
        const CoordinateFrame& frame = body->globalFrame();
        times.push_back(currentModelTime);
        heights.push_back((frame.origin + frame.axes * centreInBody).z);
        turns.push_back(TurnAngle(frame.axes));
        return true;
    }
};

class SpunSolids : public KernelContactRun {
protected:
    // The profile's corners in the xz plane, from the axis at the base round to the axis at the top.
    bool Run(const std::vector<Vector3>& corners, double centreHeight, double endTime)
    {
        TearDown();
        SetUp();
        frames = StandingFrames{};
        frames.centreInBody = {0, 0, centreHeight};
        std::string text = "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                           "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n";
        std::string list = "list L = list(";
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const std::string name = "K" + std::to_string(i);
            text += "point " + name + " = point(" + kernel_contact_run::Number(corners[i].x) + " [m], 0 [m], " +
                    kernel_contact_run::Number(corners[i].z) + " [m]);\n";
            list += name + ", ";
        }
        text += list +
                "K0);\nline Profile = polyLine(L);\nvector ez = vector(0, 0, 1);\n"
                "solid S = spin(Profile, ez, mass = 1 [kg]);\nbody B < (S);\n"
                "template Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                "template F = coulomb(0.5, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                "template T = contactParameters(Law, frictionParameters = F);\n"
                "force K = contactGG(S, P, T);\nvector down = vector(0, 0, -1);\n"
                "gravity earth = parallel(down);\ncommand run = constRK4(" +
                kernel_contact_run::Number(endTime) + " [s], 0.0001 [s], stepOut = 100);\n";
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
        return frames.body && RunRecorded(frames);
    }

    StandingFrames frames;
};

// A cylinder and a cone of radius 0.2 and height 0.3, their base 0.1 mm above the plane, for 0.5 s. The cylinder
// rocked on its base ever more, rising by 0.4 mm; the cone, standing on one point at the centre of its base and on
// the seam where the profile closes, tipped by 0.1 rad and sank 5 cm.
TEST_F(SpunSolids, StandOnTheirBase)
{
    const double lift = 1e-4;
    const struct {
        const char* name;
        std::vector<Vector3> corners;
        double centreHeight;
    } cases[] = {
        {"cylinder", {{0, 0, lift}, {0.2, 0, lift}, {0.2, 0, 0.3 + lift}, {0, 0, 0.3 + lift}}, 0.15 + lift},
        // The centre of mass of a cone a quarter of its height over its base.
        {"cone", {{0, 0, lift}, {0.2, 0, lift}, {0, 0, 0.3 + lift}}, 0.075 + lift},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run(c.corners, c.centreHeight, 0.5)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
        const double rest = c.centreHeight - lift - kG / 1e5;
        double turn = 0, off = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            turn = std::max(turn, frames.turns[i]);
            if (frames.times[i] > 0.2)
                off = std::max(off, std::abs(frames.heights[i] - rest));
        }
        // Held by the whole base, the solid stays upright and rests m g / k deep.
        EXPECT_LT(turn, 1e-6);
        EXPECT_LT(off, 1e-6);
    }
}

}  // namespace
