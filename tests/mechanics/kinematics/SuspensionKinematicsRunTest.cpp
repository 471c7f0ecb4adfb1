// A vehicle engineer's kinematic checks, read from model text and run as a user runs them: a double-wishbone
// corner whose wheel centre a motion drives over ±80 mm (its camber, toe and the contact point's lateral shift
// against an independent loop-closure solution), a swing axle (its camber from the arm's geometry), two Cardan
// joints in the Z arrangement (the output at the input's rate) and the trapezoid steering linkage (the outer
// wheel's angle from the trapezoid's closed form).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "project/ActiveProjectFile.h"
#include "tests/mechanics/motions/ArmRunFixture.h"
#include "tests/mechanics/kinematics/DoubleWishbone.h"
#include "tests/mechanics/motions/PlanarArm.h"
#include "tests/mechanics/motions/ShaftsText.h"
#include "tests/support/TempDir.h"

namespace {

using kinematics::CornerText;
using kinematics::WriteBushing;
using robotarm::Number;
using robotarm::Point;

class Kinematics : public robotarm::ArmRunTest {
protected:
    // A run driven along amplitude · sin(π t / 2) on its third sensor, whose rate is the fourth, read at each
    // quarter second: the wheel centre's height (the first sensor, 0.3 m plus the pose's travel) and the second
    // sensor (the pose's `second`) within `near`, the driven sensor and its rate the law's within `law`.
    template <class Pose, std::size_t N>
    void ExpectDrivenPoses(const Pose (&poses)[N], double Pose::*second, double amplitude, double near,
                           double law) const
    {
        constexpr double w = std::numbers::pi / 2;
        for (std::size_t k = 0; k < N; ++k) {
            const std::size_t i = 250 * k;
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            EXPECT_NEAR(At(i, 0), 0.3 + poses[k].travel, 1e-9);
            EXPECT_NEAR(At(i, 1), poses[k].*second, near);
            EXPECT_NEAR(At(i, 2), amplitude * std::sin(w * t), law);
            EXPECT_NEAR(At(i, 3), amplitude * w * std::cos(w * t), law);
        }
    }
};

std::string DoubleWishboneText()
{
    return CornerText(20, "function lift(t[s]) = 0.3 [m] + 0.08 [m] * sin(1.5707963267948966 [rad/s] * #t);\n"
                          "motion travel = ideal2(lift, z, time);\n"
                          "command run = constRK4(3.75 [s], 0.001 [s]);\n");
}

// The corner's pose at each quarter second, from an independent Newton solution of its loop closure (the arms'
// two angles and the upright's rotation and translation held by the two ball joints, the tie rod's length and the
// wheel centre's height): travel, camber, toe and the contact point's lateral shift, and their rates (their
// slopes over the travel by central differences, times the travel's rate 0.04 π cos(π t / 2) m/s), the camber's
// and toe's accelerations and the orientation's third angle.
struct CornerPose {
    int quarter;  // t = quarter / 4 s
    double travel, camber, toe, shift;
    double camberRate, toeRate, shiftRate;       // per second, the slopes over the travel times its rate
    double camberAcceleration, toeAcceleration;  // per second squared: f'' d'² + f' d''
    double spin;                                 // the third angle, the upright's turn about its own y
};

constexpr CornerPose kCornerPoses[] = {
    {0, 0, 0, 0, 0, 0.05844823539484683, -0.012823349254224009, 0.022405156897529473, 0.0375312859108,
     -0.00309063642621, 0},
    {1, 0.030614674589207184, 0.015376465517777143, -0.0032390485395889395, 0.004621695266223802, 0.062727523210246244,
     -0.012812008746982202, 0.014394818530142767, -0.00640621024896, 0.00358424343417, 0.000487462391781},
    {2, 0.056568542494923796, 0.030283211567628712, -0.0062393848912779479, 0.0072590321361574173, 0.054152968912265273,
     -0.010801493181657426, 0.007059326238837438, -0.0630420719672, 0.0128872277303, 0.00103170673504},
    {3, 0.073910362600902946, 0.041281171107363325, -0.0084315110432624241, 0.0083833724103123952, 0.031716817794830786,
     -0.0063303177086649837, 0.002418696651624753, -0.113348302349, 0.0225052627112, 0.00148642186937},
    {4, 0.080000000000000002, 0.045353585042391099, -0.0092454777358268753, 0.0086587659550451113, 0, 0, 0,
     -0.133838925339, 0.0267949262068, 0.00166732366062},
    {6, 0.05656854249492381, 0.030283211567626877, -0.0062393848912753085, 0.0072590321361571952, -0.054152968912265266,
     0.010801493181657424, -0.0070593262388374371, -0.0630420716275, 0.0128872278536, 0.00103170673504},
    {8, 0, 0, 0, 0, -0.058448235397685844, 0.012823349256130875, -0.022405156897529473, 0.0375312859108,
     -0.00309063642621, 0},
    {9, -0.030614674589207174, -0.013140448586342895, 0.0030536177255506892, -0.0063198595879361275,
     -0.045704183399464894, 0.011390405007048514, -0.027285887719392016, 0.0608672551359, -0.00828236906893,
     -0.000372491835197},
    {10, -0.056568542494923796, -0.022578202623147473, 0.0055895218750378478, -0.013069361660778989,
     -0.029628650175474194, 0.0086843542917155545, -0.025368536531684804, 0.0650773147843, -0.0133713912108,
     -0.000628964256376},
    {11, -0.073910362600902918, -0.028004042948391591, 0.00729268214409082, -0.018323666786839166, -0.01404538170794885,
     0.004754528353099312, -0.015421606035938626, 0.0588888760279, -0.0178075870417, -0.000780927279464},
    {12, -0.080000000000000002, -0.029737271678015195, 0.0078966728652534093, -0.020315024844585916, 0, 0, 0,
     0.0547026173097, -0.0196444226488, -0.00083187273059},
    {14, -0.056568542494923817, -0.022578202623149982, 0.0055895218750394498, -0.013069361660779433,
     0.029628650195821119, -0.008684354240925278, 0.025368536541549976, 0.0650773150171, -0.013371390018,
     -0.000628964256376},
    {15, -0.030614674589207233, -0.013140448586342737, 0.0030536177255510452, -0.0063198595879361275,
     0.045704183425948737, -0.011390405045440031, 0.027285887725836747, 0.0608672555919, -0.00828237149833,
     -0.000372491835198},
};

TEST_F(Kinematics, DoubleWishboneCamberToeAndScrubOverWheelTravel)
{
    std::string text = DoubleWishboneText();
    text.insert(text.find("set ground"), "sensor toeRate = derivative(turn.fiI);\n"
                                         "sensor camberRate = derivative(turn.fiJ);\n"
                                         "sensor shiftRate = transVelocity(base, ey, upright, CP);\n"
                                         "sensor toeAcceleration = derivative(toeRate);\n"
                                         "sensor camberAcceleration = derivative(camberRate);\n");
    ASSERT_TRUE(RunWithConditions(text, {"z", "turn.fiI", "turn.fiJ", "lateral", "toeRate", "camberRate", "shiftRate",
                                         "toeAcceleration", "camberAcceleration", "turn.fiK"}))
        << Messages();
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
        EXPECT_NEAR(At(i, 4), pose.toeRate, 1e-8);
        EXPECT_NEAR(At(i, 5), pose.camberRate, 1e-8);
        EXPECT_NEAR(At(i, 6), pose.shiftRate, 1e-8);
        EXPECT_NEAR(At(i, 7), pose.toeAcceleration, 1e-7);
        EXPECT_NEAR(At(i, 8), pose.camberAcceleration, 1e-7);
        EXPECT_NEAR(At(i, 9), pose.spin, 1e-8);
    }
}

// The corner driven instead by a motion on the signed angle between the upright's spin axis and the lower arm's
// lateral axis (both ey at the design pose, the sign about the body's x): the angle follows -0.1 sin(π t / 2) rad.
// Independently (the loop closure above, the wheel travel found by bisection where the angle atan2(|r × m|, r · m),
// signed by (r × m) · ex, takes that value): the wheel centre's height and the camber at each quarter second.
struct AngleDrivenPose {
    double travel, camber;
};

constexpr AngleDrivenPose kAngleDrivenPoses[] = {
    {0, 0},
    {0.022861367109867442, 0.011263532680695128},
    {0.043004005461852929, 0.022268803161491945},
    {0.056884411566808485, 0.030475852432572625},
    {0.061843916561654638, 0.033537285408912834},
    {0.056884411566808485, 0.030475852432572625},
    {0.043004005461852929, 0.022268803161491945},
    {0.022861367109867442, 0.011263532680695128},
    {0, 0},
    {-0.021956473839972596, -0.0096453553084455898},
    {-0.03989840307006523, -0.016695634967921844},
    {-0.051554501060104577, -0.020876879105893496},
    {-0.055585501683406605, -0.022249284177527348},
    {-0.051554501060104577, -0.020876879105893496},
    {-0.03989840307006523, -0.016695634967921844},
    {-0.021956473839972596, -0.0096453553084455898},
    {0, 0},
};

TEST_F(Kinematics, AMotionOnTheAngleBetweenTheUprightAndTheLowerArmDrivesTheCorner)
{
    const std::string text = CornerText(20, "vector spinU = vector(0, 1, 0);\n"
                                            "body upright < (spinU);\n"
                                            "vector armY = vector(0, 1, 0);\n"
                                            "body lower < (armY);\n"
                                            "sensor bend = angleVV(spinU, armY, axisDirection = ex);\n"
                                            "function law(t[s]) = -0.1 [rad] * sin(1.5707963267948966 [rad/s] * #t);\n"
                                            "motion drive = ideal2(law, bend, time);\n"
                                            "sensor bendRate = derivative(bend);\n"
                                            "command run = constRK4(4 [s], 0.001 [s]);\n");
    ASSERT_TRUE(RunWithConditions(text, {"z", "turn.fiJ", "bend", "bendRate"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 4001u);
    ExpectDrivenPoses(kAngleDrivenPoses, &AngleDrivenPose::camber, -0.1, 1e-8, 1e-9);
}

// The corner driven by its wheel centre as above, with the signed angle between the upright's spin axis and the
// body's y about the body's x: at t = 0 and 2 s the two directions pass through each other while the upright also
// toes, and the angle's rate and second derivative there are those of the loop closure, 0.0598384033136 rad/s
// (reversed at 2 s) and 0.03732167862 rad/s² (the angle's slopes over the travel by central differences extrapolated by
// Richardson, times the travel's rates). The angle grows as |Ω⊥| t + (Ω̇⊥ · Ω⊥ / |Ω⊥|) t² / 2 through the crossing:
// its second derivative is the relative angular acceleration's component along the relative angular velocity across
// the reference direction (the size of that acceleration, 0.0376723 rad/s², was given before).
TEST_F(Kinematics, TheAnglesSecondDerivativeWhereTheDirectionsPassThroughEachOther)
{
    std::string text = DoubleWishboneText();
    text.insert(text.find("set ground"), "vector spinU = vector(0, 1, 0);\n"
                                         "body upright < (spinU);\n"
                                         "sensor bend = angleVV(spinU, ey, axisDirection = ex);\n"
                                         "sensor bendRate = derivative(bend);\n"
                                         "sensor bendAcceleration = derivative(bendRate);\n");
    ASSERT_TRUE(RunWithConditions(text, {"bend", "bendRate", "bendAcceleration"})) << Messages();
    ASSERT_EQ(frames.times.size(), 3751u);
    for (const auto& [frame, rate] : {std::pair{0u, 0.0598384033136}, std::pair{2000u, -0.0598384033136}}) {
        SCOPED_TRACE(frames.times[frame]);
        EXPECT_NEAR(At(frame, 0), 0, 1e-12);
        EXPECT_NEAR(At(frame, 1), rate, 1e-9);
        EXPECT_NEAR(At(frame, 2), 0.03732167862, 1e-8);
    }
}

// The same corner driven by a motion on its camber, the orientation's second angle, along 0.025 sin(π t / 2) rad.
// Independently (the loop closure above, the travel found by bisection where the camber takes that value): the
// wheel centre's height and the toe at each quarter second; the camber's rate is the law's.
struct CamberDrivenPose {
    double travel, toe;
};

constexpr CamberDrivenPose kCamberDrivenPoses[] = {
    {0, 0},
    {0.019577708337988026, -0.0020412868619622306},
    {0.034831632300398513, -0.0037076171918958363},
    {0.044445692521203367, -0.0048016686370265923},
    {0.047722431818320504, -0.0051834760462337922},
    {0.044445692521203367, -0.0048016686370265923},
    {0.034831632300398513, -0.0037076171918958363},
    {0.019577708337988026, -0.0020412868619622306},
    {0, 0},
    {-0.021767375965516395, 0.0021826138891242685},
    {-0.042558686266300799, 0.004221954606799719},
    {-0.058133027477821078, 0.0057424683673824193},
    {-0.064028295173975597, 0.0063197914975023882},
    {-0.058133027477821078, 0.0057424683673824193},
    {-0.042558686266300799, 0.004221954606799719},
    {-0.021767375965516395, 0.0021826138891242685},
    {0, 0},
};

TEST_F(Kinematics, AMotionOnTheCamberAngleDrivesTheCorner)
{
    const std::string text = CornerText(20, "function law(t[s]) = 0.025 [rad] * sin(1.5707963267948966 [rad/s] * #t);\n"
                                            "motion drive = ideal2(law, turn.fiJ, time);\n"
                                            "sensor camberRate = derivative(turn.fiJ);\n"
                                            "command run = constRK4(4 [s], 0.001 [s]);\n");
    ASSERT_TRUE(RunWithConditions(text, {"z", "turn.fiI", "turn.fiJ", "camberRate"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 4001u);
    ExpectDrivenPoses(kCamberDrivenPoses, &CamberDrivenPose::toe, 0.025, 1e-9, 1e-10);
}

// A swing axle: the wheel's carrier on one hinge along x at the body's (0, 0, 0.3), the wheel centre L = 0.6 m
// out at the hinge's height, lifted by a motion by 0.1 sin(π t / 2) m. The carrier turns about the hinge by
// φ = asin(z / L), so the camber, the z-x-y orientation's tilt about x, is φ, which is atan(z / y) with y the
// wheel centre's present lateral distance from the hinge, L cos φ; the carrier does not steer.
TEST_F(Kinematics, SwingAxleCamberIsTheArmsTurn)
{
    const std::string text = "body base = body();\n"
                             "body carrier = body();\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n" +
                             Point("O", 0, 0, 0) + Point("P", 0, 0, 0.3) + Point("W", 0, 0.6, 0.3) +
                             "node nB = node(W, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body base < (O, P, nB, ex, ey, ez);\n"
                             "node nW = node(W, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tWheel = mainTensor(0.6 [kg m2], 1 [kg m2], 0.6 [kg m2]);\n"
                             "MIP mW = massNode(nW, 20 [kg], tWheel);\n"
                             "body carrier < (W, nW, mW);\n"
                             "joint pivot = rotational(base, carrier, P, ex);\n"
                             "sensor z = bodyDisplacement(base, O, ez, carrier, W);\n"
                             "sensor y = bodyDisplacement(base, O, ey, carrier, W);\n"
                             "sensor_array turn = orientation(nB, nW, axisZ:, axisX:, axisY:);\n"
                             "function lift(t[s]) = 0.3 [m] + 0.1 [m] * sin(1.5707963267948966 [rad/s] * #t);\n"
                             "motion travel = ideal2(lift, z, time);\n"
                             "set ground = base;\n"
                             "command run = constRK4(4 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"z", "y", "turn.fiI", "turn.fiJ", "pivot.gamma"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 4001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 125) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double lift = 0.1 * std::sin(std::numbers::pi / 2 * t), camber = std::asin(lift / 0.6);
        EXPECT_NEAR(At(i, 0), 0.3 + lift, 1e-9);
        EXPECT_NEAR(At(i, 1), 0.6 * std::cos(camber), 1e-9);
        EXPECT_NEAR(At(i, 2), 0, 1e-9);
        EXPECT_NEAR(At(i, 3), camber, 1e-9);
        EXPECT_NEAR(At(i, 3), std::atan(lift / At(i, 1)), 1e-9);
        EXPECT_NEAR(At(i, 4), camber, 1e-9);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A driveshaft of two Cardan joints in the Z arrangement: the input shaft along z on a hinge at the origin, turned
// at 2 rad/s; the intermediate shaft 1 m long tilted by β = 30° in the x-z plane, held only by the two crosses; the
// output shaft on a hinge at the intermediate's far end, parallel to the input. The input's cross arm stands across
// the shafts' plane, and the intermediate's two yokes lie in phase in that plane (the intermediate turns at
// ω cos β / (1 - sin²β sin²θ)), or the input's arm lies in the plane and the intermediate's yokes across it
// (ω cos β / (1 - sin²β cos²θ)); either way the output turns again at ω.
struct CardanCase {
    const char* name;
    const char* firstArm;   // the input's cross arm
    const char* secondArm;  // the intermediate's cross arm at the second joint
    bool armInPlane;
};

class CardanShaft : public Kinematics, public ::testing::WithParamInterface<CardanCase> {};

TEST_P(CardanShaft, TwoJointsInTheZArrangementPassAConstantRate)
{
    const CardanCase& c = GetParam();
    const std::string text = "body base = body();\n"
                             "body s1 = body();\n"
                             "body s2 = body();\n"
                             "body s3 = body();\n"
                             "scalar be = 30 [deg];\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point P = point(sin(be) * 1 [m], 0 [m], cos(be) * 1 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector a2 = vector(sin(be) * 1 [m], 0 [m], cos(be) * 1 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector u = vector(-cos(be) * 1 [m], 0 [m], sin(be) * 1 [m]);\n"
                             "body base < (O, P, ez, ey, ex, a2);\n"
                             "tensor t1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.02 [kg m2]);\n"
                             "point C1 = point(0 [m], 0 [m], -0.5 [m]);\n"
                             "node n1 = node(C1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP m1 = massNode(n1, 1 [kg], t1);\n"
                             "body s1 < (C1, n1, m1);\n"
                             "point C2 = point(sin(be) * 0.5 [m], 0 [m], cos(be) * 0.5 [m]);\n"
                             "node n2 = node(C2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP m2 = massNode(n2, 1 [kg], t1);\n"
                             "body s2 < (C2, n2, m2, u);\n"
                             "point C3 = point(sin(be) * 1 [m], 0 [m], cos(be) * 1 [m] + 0.5 [m]);\n"
                             "node n3 = node(C3, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP m3 = massNode(n3, 1 [kg], t1);\n"
                             "body s3 < (C3, n3, m3);\n"
                             "joint j1 = rotational(base, s1, O, ez);\n"
                             "joint j3 = rotational(base, s3, P, ez);\n"
                             "joint cross1 = cardan(s1, s2, O, ez, a2, " +
                             std::string(c.firstArm) + ");\njoint cross2 = cardan(s2, s3, P, a2, ez, " + c.secondArm +
                             ");\n"
                             "function turn(t[s]) = 2 [rad/s] * #t;\n"
                             "motion drive = ideal2(turn, j1.gamma, time);\n"
                             "sensor w1 = rotVelocity(base, ez, s1);\n"
                             "sensor w2 = rotVelocity(base, a2, s2);\n"
                             "sensor w3 = rotVelocity(base, ez, s3);\n"
                             "sensor out = j3.gamma;\n"
                             "set ground = base;\n"
                             "command run = constRK4(3.2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"w1", "w2", "w3", "out"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 3201u);
    const double beta = std::numbers::pi / 6;
    double lowest = 10, highest = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += 20) {
        const double t = frames.times[i], theta = 2 * t;
        SCOPED_TRACE(t);
        const double s = std::sin(beta) * (c.armInPlane ? std::cos(theta) : std::sin(theta));
        EXPECT_NEAR(At(i, 0), 2, 1e-9);
        EXPECT_NEAR(At(i, 1), 2 * std::cos(beta) / (1 - s * s), 1e-8);
        EXPECT_NEAR(At(i, 2), 2, 1e-9);
        EXPECT_NEAR(At(i, 3), theta, 1e-9);
    }
    // The intermediate shaft's rate swings between ω cos β and ω / cos β, at the frames nearest θ = 0 and π/2.
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        lowest = std::min(lowest, At(i, 1));
        highest = std::max(highest, At(i, 1));
    }
    EXPECT_NEAR(lowest, 2 * std::cos(beta), 1e-6);
    EXPECT_NEAR(highest, 2 / std::cos(beta), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Arms, CardanShaft,
                         ::testing::Values(CardanCase{"InputArmAcrossThePlane", "ey", "u", false},
                                           CardanCase{"InputArmInThePlane", "ex", "ey", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A single Cardan joint at β = 30°, the input turned at ω = 2 rad/s by a motion, the output shaft (0.0175 kg m² about
// its axis) braked by 5 N m: the power passes through the cross, so the motion's torque on the input is
// T = (5 ω₂ + J₂ ω₂ ω̇₂) / ω, with ω₂ = ω cos β / (1 - sin²β sin²θ) and ω̇₂ = ω² cos β sin²β sin 2θ / (1 - sin²β
// sin²θ)².
TEST_F(Kinematics, ACardanJointPassesThePowerOfItsBrakedOutput)
{
    const std::string text = ShaftsText("joint cross = cardan(s1, s2, O, ez, a2, ey);\n",
                                        "force brake = moment(s2, C2, a2, -5 [N m], list());\n"
                                        "sensor T = projectionM(drive, s1, O, ez);\n"
                                        "set ground = base;\n"
                                        "command run = constRK4(3.2 [s], 0.001 [s]);\n");
    ASSERT_TRUE(RunWithConditions(text, {"T"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 3201u);
    const double beta = std::numbers::pi / 6, w = 2, j2 = 0.01 * 0.25 + 0.02 * 0.75;
    const double c = std::cos(beta), s2 = std::sin(beta) * std::sin(beta);
    for (std::size_t i = 0; i < frames.times.size(); i += 40) {
        const double theta = w * frames.times[i];
        SCOPED_TRACE(frames.times[i]);
        const double d = 1 - s2 * std::sin(theta) * std::sin(theta);
        const double w2 = w * c / d, dw2 = w * w * c * s2 * std::sin(2 * theta) / (d * d);
        EXPECT_NEAR(At(i, 0), (5 * w2 + j2 * w2 * dw2) / w, 1e-7);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A trapezoid steering linkage: kingpins along z at y = ±T/2 (track T = 1.5 m), steering arms r = 0.15 m pointing
// back and inward at γ from the car's axis, their ends joined by a one-piece tie rod; the arms' lines meet on the
// rear axle, tan γ = (T / 2) / B, wheelbase B = 2.6 m. A motion steers the left (inner) wheel by δi = 0.6 t rad;
// the right (outer) wheel follows at the angle that keeps the tie rod's length. This trapezoid stays well short of
// Ackermann's cot δo - cot δi = T / B = 0.577: the difference is 0.305 for small angles and 0.399 at δi = 0.6 rad
// (δo = 0.4932 rad), by the closed form and by an independent bisection on the tie rod's length.
struct Trapezoid {
    static constexpr double kTrack = 1.5, kBase = 2.6, kArm = 0.15;
    static double Gamma() { return std::atan(kTrack / 2 / kBase); }
    static double Rod() { return kTrack - 2 * kArm * std::sin(Gamma()); }
    // The outer wheel's angle for the inner one's, from the tie rod's length: with the left arm's end
    // A = (-r cos(γ + δi), T/2 - r sin(γ + δi)) and D = A - (0, -T/2), the right arm at φ = γ - δo from the
    // car's axis meets it where -Dx cos φ + Dy sin φ = (|D|² + r² - l²) / (2 r).
    static double Outer(double inner)
    {
        const double g = Gamma(), r = kArm, l = Rod();
        const double dx = -r * std::cos(g + inner), dy = kTrack - r * std::sin(g + inner);
        const double c = (dx * dx + dy * dy + r * r - l * l) / (2 * r);
        const double rho = std::hypot(dx, dy), alpha = std::atan2(dy, -dx);
        const double phi = alpha - std::acos(c / rho);  // the branch through φ = γ at the straight-ahead
        return g - phi;
    }
};

TEST_F(Kinematics, TrapezoidSteeringTurnsTheOuterWheelByTheTieRodsLength)
{
    const double g = Trapezoid::Gamma(), r = Trapezoid::kArm, half = Trapezoid::kTrack / 2;
    ASSERT_NEAR(Trapezoid::Outer(0), 0, 1e-12);
    const std::string text = "body base = body();\n"
                             "body left = body();\n"
                             "body right = body();\n"
                             "vector ez = vector(0, 0, 1);\n" +
                             Point("KL", 0, half, 0) + Point("KR", 0, -half, 0) + "body base < (KL, KR, ez);\n" +
                             Point("AL", -r * std::cos(g), half - r * std::sin(g), 0) +
                             "node nL = node(KL, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tWheel = mainTensor(0.6 [kg m2], 1 [kg m2], 0.6 [kg m2]);\n"
                             "MIP mL = massNode(nL, 20 [kg], tWheel);\n"
                             "body left < (AL, nL, mL);\n" +
                             Point("AR", -r * std::cos(g), -half + r * std::sin(g), 0) +
                             "node nR = node(KR, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP mR = massNode(nR, 20 [kg], tWheel);\n"
                             "body right < (AR, nR, mR);\n"
                             "joint leftPin = rotational(base, left, KL, ez);\n"
                             "joint rightPin = rotational(base, right, KR, ez);\n"
                             "joint tieRod = sphericalSpherical(left, AL, right, AR);\n"
                             "function steer(t[s]) = 0.6 [rad/s] * #t;\n"
                             "motion drive = ideal2(steer, leftPin.gamma, time);\n"
                             "sensor inner = leftPin.gamma;\n"
                             "sensor outer = rightPin.gamma;\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"inner", "outer"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 1001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i], inner = 0.6 * t;
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 0), inner, 1e-9);
        EXPECT_NEAR(At(i, 1), Trapezoid::Outer(inner), 1e-8);
    }
}

// The same knuckles steered by a rack: a rack guided along y on the body at the arms' ends' design x, its ends
// 0.3 m inboard of the arms' ends and joined to them by tie rods of that length, pushed along y by 0.05 t m. Each
// knuckle turns by the angle that keeps its tie rod's length: with the arm's end at φ from the car's axis,
// (a - r cos φ)² + (b - r sin φ)² = l² with a = r cos γ and b the arm's distance from the rack's end across the car,
// a cos φ + b sin φ = (a² + b² + r² - l²) / (2 r).
double RackSteer(double b)
{
    const double g = Trapezoid::Gamma(), r = Trapezoid::kArm, l = 0.3, a = r * std::cos(g);
    const double c = (a * a + b * b + r * r - l * l) / (2 * r), rho = std::hypot(a, b), alpha = std::atan2(b, a);
    // The branch through φ = γ at the straight-ahead, the arm's end on the far side of the rod from its kingpin.
    const double phi = alpha - std::acos(c / rho);
    return phi;
}

TEST_F(Kinematics, RackSteeringTurnsBothWheelsByTheirTieRodsLengths)
{
    const double g = Trapezoid::Gamma(), r = Trapezoid::kArm, half = Trapezoid::kTrack / 2;
    const double ax = -r * std::cos(g), ay = half - r * std::sin(g), rackEnd = ay - 0.3;
    ASSERT_NEAR(RackSteer(half - rackEnd), g, 1e-12);
    const std::string text = "body base = body();\n"
                             "body left = body();\n"
                             "body right = body();\n"
                             "body rack = body();\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n" +
                             Point("KL", 0, half, 0) + Point("KR", 0, -half, 0) + Point("RC", ax, 0, 0) +
                             "body base < (KL, KR, ez, ey, RC);\n" + Point("AL", ax, ay, 0) +
                             "node nL = node(KL, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tWheel = mainTensor(0.6 [kg m2], 1 [kg m2], 0.6 [kg m2]);\n"
                             "MIP mL = massNode(nL, 20 [kg], tWheel);\n"
                             "body left < (AL, nL, mL);\n" +
                             Point("AR", ax, -ay, 0) +
                             "node nR = node(KR, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP mR = massNode(nR, 20 [kg], tWheel);\n"
                             "body right < (AR, nR, mR);\n" +
                             Point("EL", ax, rackEnd, 0) + Point("ER", ax, -rackEnd, 0) +
                             "node nRack = node(RC, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tRack = mainTensor(0.05 [kg m2], 0.001 [kg m2], 0.05 [kg m2]);\n"
                             "MIP mRack = massNode(nRack, 3 [kg], tRack);\n"
                             "body rack < (EL, ER, nRack, mRack);\n"
                             "joint leftPin = rotational(base, left, KL, ez);\n"
                             "joint rightPin = rotational(base, right, KR, ez);\n"
                             "joint guide = translational(base, rack, RC, ey);\n"
                             "joint leftRod = sphericalSpherical(rack, EL, left, AL);\n"
                             "joint rightRod = sphericalSpherical(rack, ER, right, AR);\n"
                             "function push(t[s]) = 0.05 [m/s] * #t;\n"
                             "motion drive = ideal2(push, guide.s, time);\n"
                             "sensor travel = guide.s;\n"
                             "sensor leftAngle = leftPin.gamma;\n"
                             "sensor rightAngle = rightPin.gamma;\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(RunWithConditions(text, {"travel", "leftAngle", "rightAngle"})) << Messages();
    ExpectAllValid();
    ASSERT_EQ(frames.times.size(), 1001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i], s = 0.05 * t;
        SCOPED_TRACE(t);
        EXPECT_NEAR(At(i, 0), s, 1e-9);
        // The left arm's end at φ = γ + δ, across the car (y) from the rack's end by b = T/2 - (y_E + s); the right
        // one mirrored, φ = γ - δ with b = T/2 - (y_E - s).
        EXPECT_NEAR(At(i, 1), RackSteer(half - rackEnd - s) - g, 1e-8);
        EXPECT_NEAR(At(i, 2), g - RackSteer(half - rackEnd + s), 1e-8);
    }
    EXPECT_LT(At(1000, 1), -0.1);
}

// ---------------------------------------------------------------------------------------------------------------
// The same corner carrying a wheel load: a coil spring of k = 60 kN/m from the body's (0, 0.45, 0.65) to the lower
// arm's (0, 0.55, 0.18), 70 mm shorter there than free, and the ground's push on the wheel as a field of 9.80665 m/s²
// upwards on the upright's mass (and on the arms' 3 and 2 kg); in some cases rubber bushings at both inner pivots,
// each turning against the arm's turn about its hinge with kt N m/rad (their other curves stiff, held by the
// hinges). Independently (plain Newton on the loop closure above, the potential g Σ m z + k (s - s0)² / 2 +
// kt (θL² + θU²) / 2 over the wheel's travel d): the corner rests where the potential's slope vanishes, its ride
// rate there is the potential's curvature K (k MR² with MR = ds/dd is 23.8 to 24.5 kN/m of it, and the bushings add
// kt (θL'² + θU'²) = 14.87 kt at the rigid rest of 400 kg), and it hops at √(K / m) / 2π with m the corner's
// inertia reduced to d, Σ m |dc/dd|² + ωᵀ J ω over the three bodies. The ball joints and the tie rod carry the
// loads of the upright's six balance equations and of the arms' moments about their hinges at that pose (eight
// equations for the two ball joints' forces and the rod's pull along itself, solved by least squares and left
// with a residual below 1e-6 N).
struct LoadedCorner {
    const char* name;
    double mass, torsion;      // kg, N m/rad
    double travel, frequency;  // m, Hz
    double loads[9];  // N: on the upright, of the lower ball joint, the upper one and the tie rod, along x, y, z
    // The coil spring's rate given as such, or by its coils: "D1 [m], D2 [m], d [m], n" of a steel spring of
    // G = 79.3 GPa, k = d⁴ G / ((D1² + D2²) 2 n (D1 + D2)), the same 60 kN/m.
    const char* coils = nullptr;
    // A damper beside the spring, c N s/m along the same line: it damps the hop by ζ = c MR² / (2 √(K m)), MR = ds/dd
    // = -0.63558 at the rigid rest of 400 kg, and the hop then swings at f √(1 - ζ²).
    double damper = 0, zeta = 0, damped = 0;
};

// The 400 kg corner on rigid pivots, whose rest, hop and loads a coiled spring of the same rate keeps, as does a
// damper beside the spring (`damper` N s/m, damping the hop by `zeta` to `damped` Hz).
LoadedCorner Rigid400(const char* name, const char* coils = nullptr, double damper = 0, double zeta = 0,
                      double damped = 0)
{
    return {name,
            400,
            0,
            0.0530196664752302,
            1.25824090146,
            {-4.28804174512, -468.499136803, -4044.48448726, 4.2880210808, 466.341089827, 121.647153363,
             2.06645543004e-05, 2.15804697385, 0.177333924285},
            coils,
            damper,
            zeta,
            damped};
}

class CornerUnderLoad : public Kinematics, public ::testing::WithParamInterface<LoadedCorner> {};

std::string& ModesProject()
{
    static std::string file;
    return file;
}

TEST_P(CornerUnderLoad, RestsWhereItsPotentialIsLeastAndHopsAtItsReducedRate)
{
    const LoadedCorner& c = GetParam();
    mekvora::test::TempDir folder;
    ModesProject() = (folder / "model.mlr").string();
    mekvora::test::writeFile(ModesProject(), "");
    SetActiveProjectFileSource(+[] { return ModesProject(); });
    const std::string torsion = Number(c.torsion);
    mekvora::test::writeFile(folder / "torsion.tbl", "2\nx[]\ty[]\n-1 -" + torsion + "\n0 0\n1 " + torsion + "\n");
    mekvora::test::writeFile(folder / "stiff.tbl", "2\nx[]\ty[]\n-0.01 -1e5\n0 0\n0.01 1e5\n");
    std::string curves;
    for (const char* axis : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"})
        curves += std::string("<") + axis + "_Curve>" +
                  (folder / (std::string(axis) == "Mx" ? "torsion.tbl" : "stiff.tbl")).string() + "</" + axis +
                  "_Curve>\n";
    WriteBushing(folder / "pivot.sbl", curves);
    const std::string bushings = c.torsion > 0 ? "node nLI = node(LI, 0 [rad], 0 [rad], 0 [rad]);\n"
                                                 "node nUI = node(UI, 0 [rad], 0 [rad], 0 [rad]);\n"
                                                 "body base < (nLI, nUI);\n"
                                                 "force lowerBush = silentBlock(base, nLI, lower, \"" +
                                                     (folder / "pivot.sbl").string() +
                                                     "\");\n"
                                                     "force upperBush = silentBlock(base, nUI, upper, \"" +
                                                     (folder / "pivot.sbl").string() + "\");\n"
                                               : "";
    const std::string damping = c.damper > 0 ? "function fd(v[m/s]) = " + Number(c.damper) +
                                                   " [N s/m] * #v;\n"
                                                   "force shock = damper(base, SB, lower, SL, fd);\n"
                                                   "command modes = normalModes(freqDamping = yesDamping:);\n"
                                             : std::string("command modes = normalModes();\n");
    const std::string coil =
        c.coils ? std::string("force coil = springCoiled(base, SB, lower, SL, ") + c.coils + ", 79.3e9 [N/m2], "
                : std::string("force coil = spring(base, SB, lower, SL, 60000 [N/m], ");
    const std::string text = CornerText(c.mass, Point("SB", 0, 0.45, 0.65) + Point("SL", 0, 0.55, 0.18) +
                                                    "body base < (SB);\n"
                                                    "body lower < (SL);\n" +
                                                    coil + "s0 = 0.5505205510693585 [m]);\n" + bushings +
                                                    "vector up = vector(0, 0, 1);\n"
                                                    "gravity push = parallel(up);\n" +
                                                    damping);
    std::vector<std::string> loads;
    for (const char* joint : {"lowerBall", "upperBall", "tieRod"})
        for (const char* axis : {"ex", "ey", "ez"})
            loads.push_back(std::string("sensor ") + joint + "_" + axis + " = projectionF(" + joint + ", upright, " +
                            axis + ", fixingVector = unlockVector:);\n");
    std::string withLoads = text;
    for (const std::string& sensor : loads)
        withLoads.insert(withLoads.find("set ground"), sensor);
    ASSERT_EQ(Read(withLoads), 0) << Messages();
    auto* z = dynamic_cast<dmsSensor*>(store->FindByName("z"));
    auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_TRUE(z && statics && modes);
    frames.sensors.push_back(z);
    for (const char* joint : {"lowerBall", "upperBall", "tieRod"})
        for (const char* axis : {"ex", "ey", "ez"}) {
            auto* load = dynamic_cast<dmsSensor*>(store->FindByName(std::string(joint) + "_" + axis));
            ASSERT_TRUE(load);
            frames.sensors.push_back(load);
        }
    SetRunServices(&frames);
    ASSERT_TRUE(store->FixModel()) << Messages();
    const bool done = statics->Execute() && modes->Verify() && modes->Execute();
    store->ReleaseModel();
    SetRunServices(nullptr);
    SetActiveProjectFileSource(nullptr);
    ASSERT_TRUE(done) << Messages();
    ASSERT_EQ(frames.values.size(), 1u);
    EXPECT_NEAR(frames.values[0][0], 0.3 + c.travel, 1e-7);
    for (std::size_t k = 0; k < 9; ++k)
        EXPECT_NEAR(frames.values[0][1 + k], c.loads[k], 1e-3) << k;
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], c.frequency, 1e-6);
    if (c.damper > 0) {
        ASSERT_EQ(modes->relativeDamping.size(), 1u);
        ASSERT_EQ(modes->dampedFrequencies.size(), 1u);
        EXPECT_NEAR(modes->relativeDamping[0], c.zeta, 1e-6);
        EXPECT_NEAR(modes->dampedFrequencies[0], c.damped, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loads, CornerUnderLoad,
    ::testing::Values(LoadedCorner{"Rigid300kg",
                                   300,
                                   0,
                                   0.0135455823881963,
                                   1.43130594897,
                                   {-0.786162593781, -382.977302697, -2993.90322671, 0.786162143529, 382.63393556,
                                    51.914442215, 4.50410839321e-07, 0.343367136993, -0.00621548459107}},
                      Rigid400("Rigid400kg"),
                      LoadedCorner{"Rigid450kg",
                                   450,
                                   0,
                                   0.0721761298628536,
                                   1.19226709013,
                                   {-6.75715202312, -500.904096388, -4575.45439621, 6.75709087677, 497.254477151,
                                    161.98268758, 6.11466262217e-05, 3.64961923323, 0.479208662087}},
                      LoadedCorner{"Bushed400kg",
                                   400,
                                   500,
                                   0.0409816638268212,
                                   1.42788942811,
                                   {-3.26331046302, -515.864879724, -3814.12502907, 3.26330064469, 514.292972453,
                                    -108.61598635, 9.81858667791e-06, 1.57190726887, 0.0810154502653}},
                      Rigid400("Coiled400kg", "0.1 [m], 0.1 [m], 0.012 [m], 3.42576"),
                      Rigid400("ConicalCoiled400kg", "0.08 [m], 0.12 [m], 0.012 [m], 3.294"),
                      Rigid400("Damped400kg", nullptr, 3000, 0.189112503293, 1.23553648197)),
    [](const auto& info) { return std::string(info.param.name); });

// A swing arm carried by a rubber bushing alone: the carrier's node at the body's (0, 0, 0.3), its wheel centre
// 0.6 m out along y, a 100 kg wheel there pushed up by the ground as a field of 9.80665 m/s²; the bushing 1 MN/m
// along each axis, 20 kN m/rad about x and 100 kN m/rad about y and z. By hand the arm turns by about F L / kθ =
// 0.0294 rad and the node rises by F / k = 1 mm; independently (Newton on the carrier's six equations of balance
// under the bushing's law: the force k r and moment kθ θ of the node's offset r and turn θ seen in the carrier's
// frame, and the load's moment about the node): the wheel centre at y = 0.599740583143824 m, z = 0.318622459985377
// m, its camber 0.0294072299484369 rad.
TEST_F(Kinematics, ASwingArmOnABushingAloneTurnsByTheMomentOverItsTorsionRate)
{
    mekvora::test::TempDir folder;
    mekvora::test::writeFile(folder / "force.tbl", "2\nx[]\ty[]\n-0.01 -1e4\n0 0\n0.01 1e4\n");
    mekvora::test::writeFile(folder / "torsion.tbl", "2\nx[]\ty[]\n-1 -2e4\n0 0\n1 2e4\n");
    mekvora::test::writeFile(folder / "tilt.tbl", "2\nx[]\ty[]\n-1 -1e5\n0 0\n1 1e5\n");
    std::string curves;
    for (const auto& [axis, table] :
         {std::pair{"Fx", "force.tbl"}, std::pair{"Fy", "force.tbl"}, std::pair{"Fz", "force.tbl"},
          std::pair{"Mx", "torsion.tbl"}, std::pair{"My", "tilt.tbl"}, std::pair{"Mz", "tilt.tbl"}})
        curves += std::string("<") + axis + "_Curve>" + (folder / table).string() + "</" + axis + "_Curve>\n";
    WriteBushing(folder / "arm.sbl", curves);
    const std::string text = "body base = body();\n"
                             "body carrier = body();\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n" +
                             Point("O", 0, 0, 0) + Point("P", 0, 0, 0.3) + Point("W", 0, 0.6, 0.3) +
                             "node nB = node(W, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node nP = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body base < (O, P, nB, nP, ey, ez);\n"
                             "node nW = node(W, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tWheel = mainTensor(0.6 [kg m2], 1 [kg m2], 0.6 [kg m2]);\n"
                             "MIP mW = massNode(nW, 100 [kg], tWheel);\n"
                             "body carrier < (W, nW, mW);\n"
                             "force pivot = silentBlock(base, nP, carrier, \"" +
                             (folder / "arm.sbl").string() +
                             "\");\n"
                             "sensor y = bodyDisplacement(base, O, ey, carrier, W);\n"
                             "sensor z = bodyDisplacement(base, O, ez, carrier, W);\n"
                             "sensor_array turn = orientation(nB, nW, axisZ:, axisX:, axisY:);\n"
                             "vector up = vector(0, 0, 1);\n"
                             "gravity push = parallel(up);\n"
                             "set ground = base;\n";
    const std::vector<double> rest = Statics(text, {"y", "z", "turn.fiI", "turn.fiJ"});
    ASSERT_EQ(rest.size(), 4u) << Messages();
    EXPECT_NEAR(rest[0], 0.599740583143824, 1e-9);
    EXPECT_NEAR(rest[1], 0.318622459985377, 1e-9);
    EXPECT_NEAR(rest[2], 0, 1e-9);
    EXPECT_NEAR(rest[3], 0.0294072299484369, 1e-9);
}

// An anti-roll bar: a 0.8 m bar along y on the body's supports at y = ±0.4 m, its 0.25 m arms along x, of steel
// rod d = 20 mm (E = 206 GPa, ν = 0.3); the first arm's end on the body, the second arm on a lever hinged about the
// bar's axis and twisted by 100 N m. By hand the bar's rate is that of its torsion and of both arms bending, 1/k =
// H / (G J) + 2 L³ / (3 E I L²) = 1 / 1340.8178590597 N m/rad, with G = E / (2 (1 + ν)), J = π d⁴ / 32 and I = π d⁴ /
// 64; at rest the lever has turned by T / k = 0.0745813455 rad.
TEST_F(Kinematics, AnAntiRollBarTwistsByTheMomentOverTheRateOfItsBarAndArms)
{
    const std::string text = "body base = body();\n"
                             "body lever = body();\n"
                             "vector ey = vector(0, 1, 0);\n" +
                             Point("P1", 0.25, 0.4, 0) + Point("P2", 0, 0.4, 0) + Point("P3", 0, -0.4, 0) +
                             Point("Q", 0.25, -0.4, 0) + "body base < (P1, P2, P3, ey);\n" +
                             Point("G", 0.125, -0.4, 0) +
                             "node nG = node(G, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor tLever = mainTensor(0.001 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                             "MIP mG = massNode(nG, 1 [kg], tLever);\n"
                             "body lever < (Q, nG, mG);\n"
                             "joint pin = rotational(base, lever, P3, ey);\n"
                             "force bar = stabilizer(base, P1, base, P2, base, P3, lever, 0.02 [m], 2.06e11 [N/m2], "
                             "0.3);\n"
                             "force twist = moment(lever, P3, ey, 100 [N m], list());\n"
                             "sensor turn = pin.gamma;\n"
                             "set ground = base;\n";
    const std::vector<double> rest = Statics(text, {"turn"});
    ASSERT_EQ(rest.size(), 1u) << Messages();
    EXPECT_NEAR(rest[0], 100 / 1340.8178590597322, 1e-9);
}

}  // namespace
