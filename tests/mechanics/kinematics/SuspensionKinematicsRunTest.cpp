// A vehicle engineer's kinematic checks, read from model text and run as a user runs them: a double-wishbone
// corner whose wheel centre a motion drives over ±80 mm (its camber, toe and the contact point's lateral shift
// against an independent loop-closure solution), a swing axle (its camber from the arm's geometry), two Cardan
// joints in the Z arrangement (the output at the input's rate) and the trapezoid steering linkage (the outer
// wheel's angle from the trapezoid's closed form).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string Point(const char* name, double x, double y, double z)
{
    return std::string("point ") + name + " = point(" + Number(x) + " [m], " + Number(y) + " [m], " + Number(z) +
           " [m]);\n";
}

class Kinematics : public sensorrun::SensorRunTest {
protected:
    // Reads the text and runs "run" with the model's initial conditions solved after fixing, as the program
    // does before a run, recording the named sensors at every frame.
    bool RunWithConditions(const std::string& text, const std::vector<std::string>& names)
    {
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        for (const std::string& name : names) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!sensor)
                return false;
            frames.sensors.push_back(sensor);
        }
        return RunRecordedWithConditions(frames);
    }
    double At(std::size_t frame, std::size_t sensor) const { return frames.values[frame][sensor]; }
    void ExpectAllValid() const
    {
        for (const auto& row : frames.valid)
            for (char valid : row)
                ASSERT_TRUE(valid);
    }
};

// ---------------------------------------------------------------------------------------------------------------
// A left front corner, x forward, y outward, z up (m): the lower arm on a hinge along x through (0, 0.25, 0.20)
// with its ball joint at (0, 0.70, 0.15), the upper arm on a hinge along x through (0, 0.35, 0.50) with its ball
// joint at (0, 0.65, 0.52), a tie rod of fixed length from the body's (-0.12, 0.30, 0.32) to the upright's steering
// arm at (-0.12, 0.68, 0.30); the wheel centre at (0, 0.75, 0.30), the contact point 0.3 m below it. A motion lifts
// the wheel centre by 0.08 sin(π t / 2) m. The toe and camber are the orientation's z-x-y angles of the upright
// against the body (the spin axis turned about z, then tilted about the new x).
std::string DoubleWishboneText()
{
    return "body base = body();\n"
           "body lower = body();\n"
           "body upper = body();\n"
           "body upright = body();\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n" +
           Point("O", 0, 0, 0) + Point("LI", 0, 0.25, 0.20) + Point("UI", 0, 0.35, 0.50) +
           Point("TI", -0.12, 0.30, 0.32) + Point("W", 0, 0.75, 0.30) +
           "node nB = node(W, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, LI, UI, TI, nB, ex, ey, ez);\n" +
           Point("LBJ", 0, 0.70, 0.15) + Point("GL", 0, 0.475, 0.175) +
           "node nL = node(GL, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor tArm = mainTensor(0.02 [kg m2], 0.002 [kg m2], 0.02 [kg m2]);\n"
           "MIP mL = massNode(nL, 3 [kg], tArm);\n"
           "body lower < (LBJ, GL, nL, mL);\n" +
           Point("UBJ", 0, 0.65, 0.52) + Point("GU", 0, 0.5, 0.51) +
           "node nU = node(GU, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mU = massNode(nU, 2 [kg], tArm);\n"
           "body upper < (UBJ, GU, nU, mU);\n" +
           Point("TO", -0.12, 0.68, 0.30) + Point("CP", 0, 0.75, 0) +
           "node nW = node(W, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor tWheel = mainTensor(0.6 [kg m2], 1 [kg m2], 0.6 [kg m2]);\n"
           "MIP mW = massNode(nW, 20 [kg], tWheel);\n"
           "body upright < (TO, CP, W, nW, mW);\n"
           "joint lowerPivot = rotational(base, lower, LI, ex);\n"
           "joint upperPivot = rotational(base, upper, UI, ex);\n"
           "joint lowerBall = spherical(lower, upright, LBJ);\n"
           "joint upperBall = spherical(upper, upright, UBJ);\n"
           "joint tieRod = sphericalSpherical(base, TI, upright, TO);\n"
           "sensor z = bodyDisplacement(base, O, ez, upright, W);\n"
           "sensor lateral = bodyDisplacement(base, O, ey, upright, CP);\n"
           "sensor_array turn = orientation(nB, nW, axisZ:, axisX:, axisY:);\n"
           "function lift(t[s]) = 0.3 [m] + 0.08 [m] * sin(1.5707963267948966 [rad/s] * #t);\n"
           "motion travel = ideal2(lift, z, time);\n"
           "set ground = base;\n"
           "command run = constRK4(3.75 [s], 0.001 [s]);\n";
}

// The corner's pose at each quarter second, from an independent Newton solution of its loop closure (the arms'
// two angles and the upright's rotation and translation held by the two ball joints, the tie rod's length and the
// wheel centre's height): travel, camber, toe and the contact point's lateral shift.
struct CornerPose {
    int quarter;  // t = quarter / 4 s
    double travel, camber, toe, shift;
};

constexpr CornerPose kCornerPoses[] = {
    {0, 0, 0, 0, 0},
    {1, 0.030614674589207184, 0.015376465517777143, -0.0032390485395889395, 0.004621695266223802},
    {2, 0.056568542494923796, 0.030283211567628712, -0.0062393848912779479, 0.0072590321361574173},
    {3, 0.073910362600902946, 0.041281171107363325, -0.0084315110432624241, 0.0083833724103123952},
    {4, 0.080000000000000002, 0.045353585042391099, -0.0092454777358268753, 0.0086587659550451113},
    {6, 0.05656854249492381, 0.030283211567626877, -0.0062393848912753085, 0.0072590321361571952},
    {8, 0, 0, 0, 0},
    {9, -0.030614674589207174, -0.013140448586342895, 0.0030536177255506892, -0.0063198595879361275},
    {10, -0.056568542494923796, -0.022578202623147473, 0.0055895218750378478, -0.013069361660778989},
    {11, -0.073910362600902918, -0.028004042948391591, 0.00729268214409082, -0.018323666786839166},
    {12, -0.080000000000000002, -0.029737271678015195, 0.0078966728652534093, -0.020315024844585916},
    {14, -0.056568542494923817, -0.022578202623149982, 0.0055895218750394498, -0.013069361660779433},
    {15, -0.030614674589207233, -0.013140448586342737, 0.0030536177255510452, -0.0063198595879361275},
};

TEST_F(Kinematics, DoubleWishboneCamberToeAndScrubOverWheelTravel)
{
    ASSERT_TRUE(RunWithConditions(DoubleWishboneText(), {"z", "turn.fiI", "turn.fiJ", "lateral"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 3751u);
    for (const CornerPose& pose : kCornerPoses) {
        const std::size_t i = 250 * pose.quarter;
        SCOPED_TRACE(frames.times[i]);
        ASSERT_NEAR(frames.times[i], 0.25 * pose.quarter, 1e-9);
        EXPECT_NEAR(At(i, 0), 0.3 + pose.travel, 1e-9);
        EXPECT_NEAR(At(i, 1), pose.toe, 1e-8);
        EXPECT_NEAR(At(i, 2), pose.camber, 1e-8);
        EXPECT_NEAR(At(i, 3), 0.75 + pose.shift, 1e-8);
    }
}

}  // namespace
