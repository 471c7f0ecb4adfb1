// The force beam on a section made by the geometry kernel: its stiffness against the closed forms of
// a clamped Timoshenko beam, the loads of small end displacements, the unloaded start pose and the
// checks of its section.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mechanics/forces/ForceBeam.h"
#include "tests/mechanics/forces/ElementFixture.h"

using namespace textelement;

namespace {

// A body pose moved from the start pose by a translation or turned by a rotation vector.
BodyPose Shifted(const Vector3& by)
{
    BodyPose pose;
    pose.origin = by;
    return pose;
}

BodyPose Turned(const Vector3& by)
{
    BodyPose pose;
    pose.rotation = by;
    return pose;
}

// A beam 1 m long along x whose 0.01 m square section lies in the plane x = 0.
const std::string kBeam = R"(
body B1 = body();
body B2 = body();
point P1 = point(0 [m], 0 [m], 0 [m]);
point P2 = point(1 [m], 0 [m], 0 [m]);
point Q1 = point(0 [m], -0.005 [m], -0.005 [m]);
point Q2 = point(0 [m], 0.005 [m], -0.005 [m]);
point Q3 = point(0 [m], 0.005 [m], 0.005 [m]);
point Q4 = point(0 [m], -0.005 [m], 0.005 [m]);
list SQ = list(Q1, Q2, Q3, Q4, Q1);
line L = polyLine(SQ);
)";

// E = 2.1e11 Pa, ν = 0.3, A = 1e-4 m², I = 1e-8 / 12 m⁴, L = 1 m, shear ratios 1.1.
constexpr double kE = 2.1e11, kI = 1e-8 / 12, kA = 1e-4;
const double kGs = kE / 2.6;
const double kPhi = 12 * kE * kI * 1.1 / (kGs * kA);

}  // namespace

TEST(ForceBeam, SquareSectionStiffness)
{
    Element e;
    ASSERT_EQ(e.Read(kBeam + "force S = beam(B1, P1, B2, P2, L, 2.1e11 [N/m2], 0.3);"), 0);
    auto* beam = dynamic_cast<dmsForceBeam*>(e.element);
    ASSERT_TRUE(beam);
    EXPECT_NEAR(beam->area, kA, 1e-12);
    EXPECT_NEAR(beam->Iu, kI, 1e-16);
    EXPECT_NEAR(beam->It, kI, 1e-16);
    EXPECT_NEAR(beam->axialStiffness, 2.1e7, 1e-2);
    EXPECT_NEAR(beam->ky, 12 * kE * kI / (1 + kPhi), 1e-6);
    EXPECT_NEAR(beam->ky, 2099.40, 5e-3);
    EXPECT_NEAR(beam->torsionalStiffness, kGs * 2 * kI, 1e-6);
    EXPECT_NEAR(beam->torsionalStiffness, 134.615, 1e-3);
    ExpectVector(beam->sectionAxes.column(0), {1, 0, 0}, 1e-9, "beam axis");
    EXPECT_NEAR(dot(cross(beam->sectionAxes.column(0), beam->sectionAxes.column(1)), beam->sectionAxes.column(2)), 1,
                1e-9);
}

TEST(ForceBeam, LoadsOfSmallEndDisplacements)
{
    Element e;
    ASSERT_EQ(e.Read(kBeam + "force S = beam(B1, P1, B2, P2, L, 2.1e11 [N/m2], 0.3);"), 0);
    ASSERT_TRUE(e.Evaluate());
    for (int i = 0; i < 2; ++i) {
        ExpectVector(e.On(i).force, {}, 1e-9, "start pose");
        ExpectVector(e.On(i).moment, {}, 1e-9, "start pose");
    }
    // 1 mm along y: Q_y = -k_y Δy, T_z = 6 E I Δy / ((1 + φ) L²).
    ASSERT_TRUE(e.Evaluate({BodyPose{}, Shifted({0, 0.001, 0})}));
    ExpectVector(e.On(1).force, {0, -2.0994, 0}, 1e-4, "shear");
    ExpectVector(e.On(1).moment, {0, 0, 1.0497}, 1e-4, "bending");
    EXPECT_NEAR(e.On(1).moment.z, 6 * kE * kI * 0.001 / (1 + kPhi), 1e-9);
    EXPECT_TRUE(e.element->IsBalanced());
    // 0.1 mm along the axis: N = -E A Δx / L.
    ASSERT_TRUE(e.Evaluate({BodyPose{}, Shifted({1e-4, 0, 0})}));
    ExpectVector(e.On(1).force, {-2100, 0, 0}, 1e-6, "stretch");
    ExpectVector(e.On(0).force, {2100, 0, 0}, 1e-6, "stretch");
    // A twist of 0.01 rad: T_x = -G J θ / L.
    ASSERT_TRUE(e.Evaluate({BodyPose{}, Turned({0.01, 0, 0})}));
    ExpectVector(e.On(1).moment, {-0.01 * kGs * 2 * kI, 0, 0}, 1e-9, "twist");
    EXPECT_TRUE(e.element->IsBalanced());

    FlushedMessages messages;
    EXPECT_FALSE(e.Evaluate({BodyPose{}, Turned({0, 2.4, 0})}));
    EXPECT_TRUE(messages.Contains("угол закрутки превысил 135 градусов"));
}

TEST(ForceBeam, BalancedAtRandomPosesWithDamping)
{
    Element e;
    ASSERT_EQ(e.Read(kBeam + "force S = beam(B1, P1, B2, P2, L, 2.1e11 [N/m2], 0.3, SrY = 1.2, damp = 0.001 [s]);"), 0);
    EXPECT_EQ(dynamic_cast<dmsForceBeam*>(e.element)->shearRatioY, 1.2);
    std::srand(11);
    auto r = [] { return (std::rand() / double(RAND_MAX) - 0.5) * 0.02; };
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<BodyPose> poses;
        for (int i = 0; i < 2; ++i)
            poses.push_back({{r(), r(), r()}, {r(), r(), r()}, {r(), r(), r()}, {r(), r(), r()}});
        ASSERT_TRUE(e.Evaluate(poses)) << trial;
        EXPECT_TRUE(e.element->IsBalanced()) << trial;
    }
}

TEST(ForceBeam, SectionAndParametersAreChecked)
{
    struct Case {
        const char* statement;
        const char* message;
    };
    const Case cases[] = {
        // The section's plane does not hold the outline: its normal is not the beam's axis.
        {"point P3 = point(0 [m], 1 [m], 0 [m]);\nforce S = beam(B1, P1, B2, P3, L, 2.1e11 [N/m2], 0.3);",
         "не удалось сформировать геометрию поперечного сечения"},
        {"force S = beam(B1, P1, B2, P1, L, 2.1e11 [N/m2], 0.3);",
         "не удалось сформировать геометрию поперечного сечения"},
        {"force S = beam(B1, P1, B2, P2, L, -2.1e11 [N/m2], 0.3);", "должен быть больше нуля"},
        {"force S = beam(B1, P1, B2, P2, L, 2.1e11 [N], 0.3);", "имеет некорректную размерность"},
    };
    for (const Case& c : cases) {
        Element e;
        FlushedMessages messages;
        EXPECT_NE(e.Read(kBeam + c.statement), 0) << c.statement;
        EXPECT_TRUE(messages.Contains(c.message)) << c.statement;
    }
}

TEST(ForceBeam, TiltedRectangularSectionResistsAlongItsOwnPrincipalAxes)
{
    // A beam 1 m long along a = (1, 1, 0)/√2; its 0.02 m by 0.01 m section lies in the plane normal to a,
    // the wide side along w1 = (-1, 1, 0)/√2, the narrow one along w2 = z. About w2 the section has
    // I = 0.01 · 0.02³ / 12 (the larger, Iu), about w1 I = 0.02 · 0.01³ / 12 (the smaller, It).
    const double s = std::sqrt(0.5);
    auto pt = [](const char* name, double x, double y, double z) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "point %s = point(%.17g [m], %.17g [m], %.17g [m]);\n", name, x, y, z);
        return std::string(buf);
    };
    // Corners at ±0.01 w1 ± 0.005 w2.
    const double wx = -0.01 * s, wy = 0.01 * s;
    const std::string text = "body B1 = body();\nbody B2 = body();\n" + pt("P1", 0, 0, 0) + pt("P2", s, s, 0) +
                             pt("Q1", -wx, -wy, -0.005) + pt("Q2", wx, wy, -0.005) + pt("Q3", wx, wy, 0.005) +
                             pt("Q4", -wx, -wy, 0.005) +
                             "list SQ = list(Q1, Q2, Q3, Q4, Q1);\nline L = polyLine(SQ);\n"
                             "force S = beam(B1, P1, B2, P2, L, 2.1e11 [N/m2], 0.3);";
    Element e;
    ASSERT_EQ(e.Read(text), 0);
    auto* beam = dynamic_cast<dmsForceBeam*>(e.element);
    ASSERT_TRUE(beam);
    // The run fixes the rest offset in the first end's frame.
    ASSERT_TRUE(e.Evaluate());
    ASSERT_TRUE(beam->Fixation());
    const double big = 0.01 * 0.02 * 0.02 * 0.02 / 12, small = 0.02 * 0.01 * 0.01 * 0.01 / 12, area = 2e-4;
    EXPECT_NEAR(beam->area, area, 1e-12);
    EXPECT_NEAR(beam->Iu, big, 1e-15);
    EXPECT_NEAR(beam->It, small, 1e-15);
    const Vector3 a{s, s, 0}, w1{-s, s, 0}, w2{0, 0, 1};
    ExpectVector(beam->sectionAxes.column(0), a, 1e-9, "beam axis");
    EXPECT_NEAR(std::abs(dot(beam->sectionAxes.column(1), w2)), 1, 1e-9);
    const double phiT = 12 * kE * small * 1.1 / (kGs * area), phiU = 12 * kE * big * 1.1 / (kGs * area);
    const double kT = 12 * kE * small / (1 + phiT), kU = 12 * kE * big / (1 + phiU);
    // 1 mm across the narrow side (along w2) is resisted with the smaller moment, across the wide side
    // with the larger; 0.1 mm along a with E A / L.
    struct Case {
        Vector3 shift;
        Vector3 force;
    };
    const Case cases[] = {
        {0.001 * w2, -kT * 0.001 * w2},
        {0.001 * w1, -kU * 0.001 * w1},
        {1e-4 * a, -kE * area * 1e-4 * a},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(e.Evaluate({BodyPose{}, Shifted(c.shift)}));
        ExpectVector(e.On(1).force, c.force, 1e-6 * length(c.force), "tilted beam");
        ExpectVector(e.On(0).force, -1.0 * c.force, 1e-6 * length(c.force), "tilted beam");
        EXPECT_TRUE(e.element->IsBalanced());
    }
    // A twist of 0.01 rad about a: T = -G J θ / L with J = 4 Iu It / (Iu + It).
    ASSERT_TRUE(e.Evaluate({BodyPose{}, Turned(0.01 * a)}));
    ExpectVector(e.On(1).moment, -0.01 * kGs * 4 * big * small / (big + small) * a, 1e-9, "twist");
}

TEST(ForceBeam, StartsUnloadedWhereverTheBodiesWereTurnedBeforeTheRun)
{
    // Body 2 turned by 0.2 rad about z and shifted after the beam was checked, before the run starts: the run
    // starts with the beam unloaded (before, its rest offset was read from the ends before the blocks were
    // filled from the moved body, and it started with 2e5 N along its axis).
    Element e;
    ASSERT_EQ(e.Read(kBeam + "force S = beam(B1, P1, B2, P2, L, 2.1e11 [N/m2], 0.3);"), 0);
    auto* beam = dynamic_cast<dmsForceBeam*>(e.element);
    const BodyPose start{{0.01, 0.02, 0}, {0, 0, 0.2}};
    ASSERT_TRUE(e.Evaluate({BodyPose{}, start}));
    ASSERT_TRUE(beam->Fixation());
    ASSERT_TRUE(e.Evaluate({BodyPose{}, start}));
    for (int i = 0; i < 2; ++i) {
        ExpectVector(e.On(i).force, {}, 1e-6, "start pose");
        ExpectVector(e.On(i).moment, {}, 1e-6, "start pose");
    }
}
