// The bushing at a node away from both bodies' frames and turned against the global axes, its curves preloaded
// and of a different slope on every axis, with both bodies moved and turned together: its wrench is that of its
// curves at the displacement and turn seen in its own frame, its damping that of the relative velocities in that
// frame, and the first body takes the opposite of the second's wrench moved to its own point; the six-component
// element on the same node damps the same way. Expected values are worked by hand in the comments.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "base/Rotation.h"
#include "mechanics/forces/Bushing.h"
#include "tests/mechanics/forces/ElementFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Two tables: "preloaded" F = 50 + 1e5 r, and the linear ones of slope 1 … 3 (times 1e5 N/m or 100 N m/rad).
void WriteBushing(const mekvora::test::TempDir& dir)
{
    auto table = [&](const char* name, double at0, double slope, double range) {
        char text[200];
        std::snprintf(text, sizeof text, "2\nx[]\ty[]\n%.17g %.17g\n0 %.17g\n%.17g %.17g\n", -range,
                      at0 - slope * range, at0, range, at0 + slope * range);
        mekvora::test::writeFile(dir / name, text);
    };
    table("fx.tbl", 50, 1e5, 0.1);
    table("fy.tbl", 0, 2e5, 0.1);
    table("fz.tbl", 0, 3e5, 0.1);
    table("mx.tbl", 0, 100, 1);
    table("my.tbl", 0, 200, 1);
    table("mz.tbl", 0, 300, 1);
    const std::string d = dir.path().string() + "/";
    mekvora::test::writeFile(
        dir / "frame.sbl",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SilentBlock Fx_damping=\"10 [N s/m]\" Fy_damping=\"20 [N s/m]\" Fz_damping=\"30 [N s/m]\"\n"
        "             Mx_damping=\"1 [N m s/rad]\" My_damping=\"2 [N m s/rad]\" Mz_damping=\"3 [N m s/rad]\">\n"
        "  <Fx_Curve>" +
            d + "fx.tbl</Fx_Curve>\n  <Fy_Curve>" + d + "fy.tbl</Fy_Curve>\n  <Fz_Curve>" + d +
            "fz.tbl</Fz_Curve>\n  <Mx_Curve>" + d + "mx.tbl</Mx_Curve>\n  <My_Curve>" + d +
            "my.tbl</My_Curve>\n  <Mz_Curve>" + d + "mz.tbl</Mz_Curve>\n</SilentBlock>\n");
}

// The node at (1, 2, 0.5) with x_N = y, y_N = z, z_N = x; both bodies' frames at the origin.
std::string Text(const mekvora::test::TempDir& dir)
{
    return "body B1 = body();\nbody B2 = body();\n"
           "point PN = point(1 [m], 2 [m], 0.5 [m]);\n"
           "vector u = vector(0, 1, 0);\nvector v = vector(0, 0, 1);\n"
           "node N = nodeXY(PN, u, v);\n"
           "force S = silentBlock(B1, N, B2, \"" +
           (dir / "frame.sbl").string() + "\");\n";
}

// Q: both bodies turned by 90 degrees about z, so that the node's axes are Q x_N = (-1, 0, 0), Q y_N = (0, 0, 1),
// Q z_N = (0, 1, 0), and moved by T.
const Vector3 kQ{0, 0, std::numbers::pi / 2}, kT{0.3, -0.2, 0.7};
const Vector3 kPN{1, 2, 0.5};

Vector3 Turned(const Vector3& rotation, const Vector3& p)
{
    Matrix3 m;
    rotationVectorToMatrix(rotation, m);
    return m * p;
}

}  // namespace

TEST(BushingFrame, OffsetInItsOwnFrameWithBothBodiesMoved)
{
    mekvora::test::TempDir dir;
    WriteBushing(dir);
    textelement::Element e;
    ASSERT_EQ(e.Read(Text(dir)), 0);
    // Design position: the preload alone, 50 N along Q x_N on body 2 with both bodies moved.
    ASSERT_TRUE(e.Evaluate({{kT, kQ}, {kT, kQ}}));
    textelement::ExpectVector(e.On(1).force, {-50, 0, 0}, 1e-9, "preload");
    textelement::ExpectVector(e.On(0).force, {50, 0, 0}, 1e-9, "preload");
    textelement::ExpectVector(e.On(0).moment, {}, 1e-9, "preload");
    // Body 1 shifted by δ = (1, -2, 0.5) mm in the node's axes, Q R_N δ = (-1, 0.5, -2) mm: the curves give
    // (150, -400, 150) N on body 2 in the node's axes, (-150, 150, -400) N globally; body 1 takes the opposite
    // and the moment d × F2 = (-1, 0.5, -2) mm × (-150, 150, -400) N = (0.1, -0.1, -0.075) N m.
    const Vector3 d{-1e-3, 0.5e-3, -2e-3};
    ASSERT_TRUE(e.Evaluate({{kT + d, kQ}, {kT, kQ}}));
    textelement::ExpectVector(e.On(1).force, {-150, 150, -400}, 1e-6, "offset");
    textelement::ExpectVector(e.On(1).moment, {}, 1e-9, "offset");
    textelement::ExpectVector(e.On(0).force, {150, -150, 400}, 1e-6, "offset");
    textelement::ExpectVector(e.On(0).moment, {0.1, -0.1, -0.075}, 1e-9, "offset");
}

TEST(BushingFrame, TurnInItsOwnFrameWithBothBodiesTurned)
{
    mekvora::test::TempDir dir;
    WriteBushing(dir);
    textelement::Element e;
    ASSERT_EQ(e.Read(Text(dir)), 0);
    // Body 1 turned further by β = (0.01, -0.02, 0.03) rad in the node's axes (R_N β = (0.03, 0.01, -0.02)
    // globally before Q) about the node's point: the curves give (1, -4, 9) N m on body 2 in the node's axes,
    // 1 (-1, 0, 0) - 4 (0, 0, 1) + 9 (0, 1, 0) = (-1, 9, -4) N m globally, the preload's 50 N along -x, and
    // body 1 the opposite (its point is body 2's).
    Matrix3 q, beta, both;
    rotationVectorToMatrix(kQ, q);
    rotationVectorToMatrix({0.03, 0.01, -0.02}, beta);
    Matrix3::Multiply(q, beta, both);
    Vector3 turn;
    matrixToRotationVector(both, turn);
    const Vector3 origin = Turned(kQ, kPN) + kT - both * kPN;
    ASSERT_TRUE(e.Evaluate({{origin, turn}, {kT, kQ}}));
    textelement::ExpectVector(e.On(1).moment, {-1, 9, -4}, 1e-6, "turn");
    textelement::ExpectVector(e.On(1).force, {-50, 0, 0}, 1e-6, "turn");
    textelement::ExpectVector(e.On(0).moment, {1, -9, 4}, 1e-6, "turn");
    textelement::ExpectVector(e.On(0).force, {50, 0, 0}, 1e-6, "turn");
}

TEST(BushingFrame, DampingOfTheRelativeVelocitiesInItsOwnFrame)
{
    mekvora::test::TempDir dir;
    WriteBushing(dir);
    textelement::Element e;
    ASSERT_EQ(e.Read(Text(dir)), 0);
    // Both bodies moving together, the node's point at (1, 2, 3) m/s and both turning at 5 rad/s about z: only
    // the preload.
    const Vector3 v{1, 2, 3}, w{0, 0, 5};
    ASSERT_TRUE(e.Evaluate({{kT, kQ, v, w}, {kT, kQ, v, w}}));
    textelement::ExpectVector(e.On(1).force, {-50, 0, 0}, 1e-9, "together");
    textelement::ExpectVector(e.On(1).moment, {}, 1e-9, "together");
    // Body 2's point faster by (0.1, 0.2, -0.1) m/s and the body by (1, -1, 2) rad/s in the node's axes, Q R_N of
    // them (-0.1, -0.1, 0.2) and (-1, 2, -1) globally; its origin then moves faster by (-0.1, -0.1, 0.2) less
    // (-1, 2, -1) × Q PN = (-1, 2, -1) × (-2, 1, 0.5) = (2, 2.5, 3), by (-2.1, -2.6, -2.8) m/s. The damping gives -(10
    // · 0.1, 20 · 0.2, 30 · -0.1) = (-1, -4, 3) N and
    // -(1 · 1, 2 · -1, 3 · 2) = (-1, 2, -6) N m in the node's axes, (1, 3, -4) N and (1, -6, 2) N m globally.
    ASSERT_TRUE(e.Evaluate({{kT, kQ, v, w}, {kT, kQ, v + Vector3{-2.1, -2.6, -2.8}, w + Vector3{-1, 2, -1}}}));
    textelement::ExpectVector(e.On(1).force, {-49, 3, -4}, 1e-9, "damped");
    textelement::ExpectVector(e.On(1).moment, {1, -6, 2}, 1e-9, "damped");
    textelement::ExpectVector(e.On(0).force, {49, -3, 4}, 1e-9, "damped");
    textelement::ExpectVector(e.On(0).moment, {-1, 6, -2}, 1e-9, "damped");
}

// The six-component element on the same node, its point C 0.2 m along the node's x (at (1, 2.2, 0.5)), diagonal
// stiffness 1e4, 2e4, 3e4 N/m, 100, 200, 300 N m/rad and damp = 0.01 s, both bodies turned by Q, moved by T and
// moving: turning together at 5 rad/s about z they are not damped; body 2's point faster by (0.1, 0.2, -0.1) m/s
// and the body by (1, -1, 2) rad/s in the node's axes gives -K 0.01 of them, (-10, -40, 30) N and (-1, 2, -6)
// N m in the node's axes, (10, 30, -40) N and (1, -6, 2) N m globally on body 2; body 1 takes the opposite force
// and the moment -((1, -6, 2) + Q (0, 0.2, 0) × (10, 30, -40)) = -((1, -6, 2) + (0, -8, -6)) = (-1, 14, 4) N m.
TEST(BushingFrame, SixComponentElementDampsTheRelativeVelocitiesInTheNodesFrame)
{
    textelement::Element e;
    ASSERT_EQ(e.Read("body B1 = body();\nbody B2 = body();\n"
                     "point PN = point(1 [m], 2 [m], 0.5 [m]);\n"
                     "point C = point(1 [m], 2.2 [m], 0.5 [m]);\n"
                     "vector u = vector(0, 1, 0);\nvector v = vector(0, 0, 1);\n"
                     "node N = nodeXY(PN, u, v);\n"
                     "stifness6x6 K = diagonal(1e4 [N/m], 2e4 [N/m], 3e4 [N/m], 100 [N m], 200 [N m], 300 [N m]);\n"
                     "force S = general(B1, N, B2, C, K, damp = 0.01 [s]);\n"),
              0);
    const Vector3 v{1, 2, 3}, w{0, 0, 5};
    ASSERT_TRUE(e.Evaluate({{kT, kQ, v, w}, {kT, kQ, v, w}}));
    for (int i = 0; i < 2; ++i) {
        textelement::ExpectVector(e.On(i).force, {}, 1e-9, "together");
        textelement::ExpectVector(e.On(i).moment, {}, 1e-9, "together");
    }
    // Body 2's origin: (-0.1, -0.1, 0.2) less (-1, 2, -1) × Q C = (-1, 2, -1) × (-2.2, 1, 0.5) = (2, 2.7, 3.4).
    ASSERT_TRUE(e.Evaluate({{kT, kQ, v, w}, {kT, kQ, v + Vector3{-2.1, -2.8, -3.2}, w + Vector3{-1, 2, -1}}}));
    textelement::ExpectVector(e.On(1).force, {10, 30, -40}, 1e-9, "damped");
    textelement::ExpectVector(e.On(1).moment, {1, -6, 2}, 1e-9, "damped");
    textelement::ExpectVector(e.On(0).force, {-10, -30, 40}, 1e-9, "damped");
    textelement::ExpectVector(e.On(0).moment, {-1, 14, 4}, 1e-9, "damped");
}
