// The double-wishbone corner the kinematics tests share, as model text, and the rubber bushing's file they write.
#pragma once

#include <filesystem>
#include <string>

#include "tests/mechanics/motions/PlanarArm.h"
#include "tests/support/TempDir.h"

namespace kinematics {

using robotarm::Number;
using robotarm::Point;

// A rubber bushing's file: its six curves (`curves`, one element a line) and no damping.
inline void WriteBushing(const std::filesystem::path& file, const std::string& curves)
{
    mekvora::test::writeFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SilentBlock Fx_damping=\"0 [N s/m]\" "
                                   "Fy_damping=\"0 [N s/m]\" Fz_damping=\"0 [N s/m]\" Mx_damping=\"0 [N m s / rad]\" "
                                   "My_damping=\"0 [N m s / rad]\" Mz_damping=\"0 [N m s / rad]\">\n" +
                                       curves + "</SilentBlock>\n");
}

// A left front corner, x forward, y outward, z up (m): the lower arm on a hinge along x through (0, 0.25, 0.20)
// with its ball joint at (0, 0.70, 0.15), the upper arm on a hinge along x through (0, 0.35, 0.50) with its ball
// joint at (0, 0.65, 0.52), a tie rod of fixed length from the body's (-0.12, 0.30, 0.32) to the upright's steering
// arm at (-0.12, 0.68, 0.30); the wheel centre at (0, 0.75, 0.30), the contact point 0.3 m below it. A motion lifts
// the wheel centre by 0.08 sin(π t / 2) m. The toe and camber are the orientation's z-x-y angles of the upright
// against the body (the spin axis turned about z, then tilted about the new x). `tail` follows the joints and the
// sensors; the upright weighs `mass` kg.
inline std::string CornerText(double mass, const std::string& tail)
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
           "MIP mW = massNode(nW, " +
           Number(mass) +
           " [kg], tWheel);\n"
           "body upright < (TO, CP, W, nW, mW);\n"
           "joint lowerPivot = rotational(base, lower, LI, ex);\n"
           "joint upperPivot = rotational(base, upper, UI, ex);\n"
           "joint lowerBall = spherical(lower, upright, LBJ);\n"
           "joint upperBall = spherical(upper, upright, UBJ);\n"
           "joint tieRod = sphericalSpherical(base, TI, upright, TO);\n"
           "sensor z = bodyDisplacement(base, O, ez, upright, W);\n"
           "sensor lateral = bodyDisplacement(base, O, ey, upright, CP);\n"
           "sensor_array turn = orientation(nB, nW, axisZ:, axisX:, axisY:);\n" +
           tail + "set ground = base;\n";
}

}  // namespace kinematics
