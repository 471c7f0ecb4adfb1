// The point-line force elements read from model text: the transverse force and its spread over the
// line points against hand calculation, damping and friction, the balance at random poses, the
// checks of verification and fixation, the working-range watch and the element's offset sensors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/PointLineForces.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

// The attached point on B1 0.1 m above a straight line along x through four points 1 m apart: two on B2, two
// on B3.
const std::string kModel = R"(
body B1 = body();
body B2 = body();
body B3 = body();
point P = point(1.2 [m], 0.1 [m], 0 [m]);
point L0 = point(0 [m], 0 [m], 0 [m]);
point L1 = point(1 [m], 0 [m], 0 [m]);
point L2 = point(2 [m], 0 [m], 0 [m]);
point L3 = point(3 [m], 0 [m], 0 [m]);
body B1 < (P);
body B2 < (L0, L1);
body B3 < (L2, L3);
list LP = list(L0, L1, L2, L3);
vector VY = vector(0, 1, 0);
vector VZ = vector(0, 0, 1);
function fk(d[m]) = 1000 [N/m] * #d;
function f2k(d[m]) = 2000 [N/m] * #d;
)";

struct Motion {
    Vector3 origin{}, rotation{}, velocity{}, angularVelocity{};
};

struct PointLine {
    ReadModel model;
    dmsForcePointLine* element = nullptr;
    std::vector<dmsBody*> bodies;

    int Read(const std::string& statements)
    {
        const int rc = model.Read(kModel + statements);
        if (rc == 0) {
            element = dynamic_cast<dmsForcePointLine*>(model.root->FindChild("S"));
            for (const char* name : {"B1", "B2", "B3"})
                bodies.push_back(dynamic_cast<dmsBody*>(model.root->FindChild(name)));
        }
        return rc;
    }

    // Places the three bodies, then moves every block as its body moves, and evaluates.
    bool Evaluate(const std::vector<Motion>& motions = {})
    {
        std::vector<Motion> m = motions;
        m.resize(bodies.size());
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->Motion().globalFrame = CoordinateFrame{};
            bodies[i]->Motion().globalFrame.origin = m[i].origin;
            rotationVectorToMatrix(m[i].rotation, bodies[i]->Motion().globalFrame.axes);
            bodies[i]->Motion().velocity = m[i].velocity;
            bodies[i]->Motion().angularVelocity = m[i].angularVelocity;
        }
        element->UpdateAttachmentPoints();
        for (int k = 0; k < element->BodyCount(); ++k) {
            VDCBodyBlock& block = element->Block(k);
            for (std::size_t i = 0; i < bodies.size(); ++i)
                if (block.part == static_cast<Part*>(bodies[i]))
                    block.SetVelocities(m[i].velocity, m[i].angularVelocity);
        }
        return element->ComputeForces();
    }

    const Wrench& On(int block) const { return element->Block(block).appliedWrench(); }
    Vector3 LineForce() const
    {
        Vector3 sum{};
        for (int k = 1; k < element->BodyCount(); ++k)
            sum += On(k).force;
        return sum;
    }
};

void ExpectNear(const Vector3& actual, const Vector3& expected, double tol, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

}  // namespace

TEST(PointLineForces, TransverseForceAndItsSpreadOverTheLine)
{
    // 1000 N/m at 0.1 m: 100 N on the attached point towards the line; the line takes the opposite.
    // Each share acts at the middle of its part of the zone and is moved to its line point: the
    // moment (Q - L) x F about it.
    struct Case {
        const char* zone;
        double share1, share2;    // of |R| carried by L1 and L2
        double moment1, moment2;  // z moments about L1 and L2
    } cases[] = {
        // No zone before fixation: all at the cell of s, through C = (1.2, 0, 0).
        {"", 1.0, 0.0, 20.0, 0.0},
        // [0.95, 1.45] inside L1's cell: at (1.2, 0, 0).
        {", forceZone = 0.5 [m]", 1.0, 0.0, 20.0, 0.0},
        // [0.7, 1.7]: 80 N at (1.1, 0, 0) to L1, 20 N at (1.6, 0, 0) to L2.
        {", forceZone = 1 [m]", 0.8, 0.2, 8.0, -8.0},
    };
    for (const Case& c : cases) {
        PointLine e;
        ASSERT_EQ(e.Read(std::string("force S = forcePointLine1(P, LP, fk, list()") + c.zone + ");"), 0) << c.zone;
        ASSERT_EQ(e.element->BodyCount(), 5);
        ASSERT_TRUE(e.Evaluate()) << c.zone;
        EXPECT_NEAR(e.element->ClosestParameter(), 1.2, 1e-9);
        ExpectNear(e.On(0).force, {0, -100, 0}, 1e-9, c.zone);
        ExpectNear(e.On(0).moment, {}, 1e-9, c.zone);
        ExpectNear(e.On(2).force, {0, 100 * c.share1, 0}, 1e-9, c.zone);
        ExpectNear(e.On(3).force, {0, 100 * c.share2, 0}, 1e-9, c.zone);
        ExpectNear(e.On(2).moment, {0, 0, c.moment1}, 1e-9, c.zone);
        ExpectNear(e.On(3).moment, {0, 0, c.moment2}, 1e-9, c.zone);
        ExpectNear(e.LineForce(), {0, 100, 0}, 1e-9, c.zone);
        EXPECT_TRUE(e.element->IsBalanced()) << c.zone;
    }
    // A segment that doubles between two evaluations is reported with the indices of its points; the
    // evaluation goes on.
    {
        PointLine e;
        ASSERT_EQ(e.Read("force S = forcePointLine1(P, LP, fk, list());"), 0);
        ASSERT_TRUE(e.Evaluate());
        FlushedMessages messages;
        Motion shifted;
        shifted.origin = {1, 0, 0};
        ASSERT_TRUE(e.Evaluate({Motion{}, Motion{}, shifted}));
        EXPECT_TRUE(messages.Contains("расстояние между точками < 1 > и < 2 > превысило"));
        EXPECT_FALSE(messages.Contains("расстояние между точками < 0 >"));
    }
    // Fixation sets the absent zone to a tenth of the shortest segment.
    PointLine e;
    ASSERT_EQ(e.Read("force S = forcePointLine1(P, LP, fk, list());"), 0);
    ASSERT_TRUE(e.element->Fixation());
    EXPECT_NEAR(e.element->ZoneWidth(), 0.1, 1e-12);
    e.element->ReleaseFixation();
}

TEST(PointLineForces, DampingAndLongitudinalFriction)
{
    // The slider moves at (vx, 0.2, 0) m/s over the line at rest: the transverse component 0.2 m/s is damped
    // by 50 N s/m, the sliding meets friction against the tangent x.
    struct Case {
        const char* keys;
        double vx;
        Vector3 onPoint;
    } cases[] = {
        {"normDamp = 50 [N s/m]", 0.3, {0, -110, 0}},
        {"K_fr = 0.5", 0.3, {-50, -100, 0}},
        {"K_fr = 0.5", -0.3, {50, -100, 0}},
        // Below 5 mm/s the friction grows with the speed: 0.002 / 0.005 of K N.
        {"K_fr = 0.5", 0.002, {-20, -100, 0}},
        {"K_fr = 0.5", 0.0, {0, -100, 0}},
        // 0.2 s/m F v = 6 N at 0.3 m/s, against the sliding.
        {"F_fr1 = ffr", 0.3, {-6, -100, 0}},
        {"F_fr1 = ffr, normDamp = fd", 0.3, {-6, -100 - 2 - 8 * 0.04, 0}},
    };
    const std::string functions = "function ffr(f[N], v[m/s]) = 0.2 [s/m] * #f * #v;\n"
                                  "function fd(v[m/s]) = 10 [N s/m] * #v + 8 [N s2/m2] * #v * #v;\n";
    for (const Case& c : cases) {
        PointLine e;
        ASSERT_EQ(e.Read(functions + "force S = forcePointLine1(P, LP, fk, list(), " + c.keys + ");"), 0) << c.keys;
        Motion moving;
        moving.velocity = {c.vx, 0.2, 0};
        ASSERT_TRUE(e.Evaluate({moving})) << c.keys;
        ExpectNear(e.On(0).force, c.onPoint, 1e-9, c.keys);
        EXPECT_NEAR(e.element->LongitudinalVelocity(), c.vx, 1e-12);
        EXPECT_TRUE(e.element->IsBalanced()) << c.keys;
    }
}

TEST(PointLineForces, TwoForcesAlongBodyCarriedDirections)
{
    // Offsets 0.1 m along VY and 0.05 m along VZ: 1000 N/m and 2000 N/m give 100 N against each.
    PointLine e;
    ASSERT_EQ(e.Read("point PZ = point(1.2 [m], 0.1 [m], 0.05 [m]);\nbody B1 < (PZ);\n"
                     "force S = forcePointLine2(PZ, LP, VY, fk, VZ, f2k, list(), forceZone = 0.5 [m]);"),
              0);
    auto* two = dynamic_cast<dmsForcePointLine2*>(e.element);
    ASSERT_NE(two, nullptr);
    ASSERT_TRUE(e.Evaluate());
    EXPECT_NEAR(two->delta1, 0.1, 1e-12);
    EXPECT_NEAR(two->delta2, 0.05, 1e-12);
    ExpectNear(two->e1, {0, -1, 0}, 1e-12, "e1");
    ExpectNear(two->e2, {0, 0, -1}, 1e-12, "e2");
    ExpectNear(e.On(0).force, {0, -100, -100}, 1e-9, "on the attached point");
    ExpectNear(e.LineForce(), {0, 100, 100}, 1e-9, "on the line");
    EXPECT_TRUE(e.element->IsBalanced());

    // Turning the attached point's body by 90 degrees about x turns both carried vectors: VY becomes z and VZ
    // becomes -y. The attached point goes to (1.2, -0.05, 0.1): offset 0.1 along the turned VY (e1 = -z) and
    // 0.05 along the turned VZ (e2 = y).
    Motion turned;
    turned.rotation = {M_PI / 2, 0, 0};
    ASSERT_TRUE(e.Evaluate({turned}));
    EXPECT_NEAR(two->delta1, 0.1, 1e-9);
    EXPECT_NEAR(two->delta2, 0.05, 1e-9);
    ExpectNear(e.On(0).force, {0, 100, -100}, 1e-6, "turned");
    EXPECT_TRUE(e.element->IsBalanced());

    // Sliding at 0.3 m/s along x: the friction function of both force sizes and the speed,
    // 0.1 s/m (100 N + 100 N) 0.3 m/s = 6 N, against the sliding.
    PointLine sliding;
    ASSERT_EQ(sliding.Read("point PZ = point(1.2 [m], 0.1 [m], 0.05 [m]);\nbody B1 < (PZ);\n"
                           "function g2(a[N], b[N], v[m/s]) = 0.1 [s/m] * (#a + #b) * #v;\n"
                           "force S = forcePointLine2(PZ, LP, VY, fk, VZ, f2k, list(), F_fr2 = g2);"),
              0);
    Motion slide;
    slide.velocity = {0.3, 0, 0};
    ASSERT_TRUE(sliding.Evaluate({slide}));
    ExpectNear(sliding.On(0).force, {-6, -100, -100}, 1e-9, "friction of both forces");
    EXPECT_TRUE(sliding.element->IsBalanced());

    // Vectors 30 degrees apart verify; the first evaluation refuses them.
    PointLine narrow;
    ASSERT_EQ(narrow.Read("vector V30 = vector(0, 0.8660254037844387, 0.5);\n"
                          "function g2(a[N], b[N], v[m/s]) = 0.1 [s/m] * (#a + #b) * #v;\n"
                          "force S = forcePointLine2(P, LP, VY, fk, V30, f2k, list(), F_fr2 = g2);"),
              0);
    FlushedMessages messages;
    EXPECT_FALSE(narrow.Evaluate());
    EXPECT_TRUE(messages.Contains("угол между векторами превысил ограничение"));
}

TEST(PointLineForces, CircularLineClosestPointAndBalance)
{
    // A quarter circle of radius 1 in 15 degree steps, split over B2 and B3; the attached point 1.1 m from the
    // centre at 40 degrees: 0.1 m off the circle, pushed back along the radius.
    std::string text;
    std::string list = "list LA = list(";
    for (int k = 0; k <= 6; ++k) {
        const double a = k * M_PI / 12;
        const std::string name = "A" + std::to_string(k);
        text += "point " + name + " = point(" + std::to_string(std::cos(a)) + " [m], " + std::to_string(std::sin(a)) +
                " [m], 0 [m]);\n";
        text += std::string("body ") + (k < 3 ? "B2" : "B3") + " < (" + name + ");\n";
        list += (k ? ", " : "") + name;
    }
    const double a = 40 * M_PI / 180;
    text += list + ");\npoint Q = point(" + std::to_string(1.1 * std::cos(a)) + " [m], " +
            std::to_string(1.1 * std::sin(a)) + " [m], 0 [m]);\nbody B1 < (Q);\n";
    PointLine e;
    ASSERT_EQ(e.Read(text + "force S = forcePointLine1(Q, LA, fk, list(), forceZone = 0.2 [m], K_fr = 0.3);"), 0);
    ASSERT_TRUE(e.Evaluate());
    const Vector3 radial{std::cos(a), std::sin(a), 0};
    const Vector3 f = e.On(0).force;
    EXPECT_NEAR(length(f), 100, 1.0);
    EXPECT_NEAR(dot(f, radial) / length(f), -1, 1e-5);
    EXPECT_NEAR(length(e.element->ClosestPoint()), 1, 1e-3);
    double shares = 0;
    for (double w : e.element->ZoneShares())
        shares += w;
    EXPECT_NEAR(shares, length(f), 1e-9);
    EXPECT_TRUE(e.element->IsBalanced());
    std::srand(5);
    auto r = [](double size) { return (std::rand() / double(RAND_MAX) - 0.5) * size; };
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<Motion> motions(3);
        for (Motion& m : motions)
            m = {{r(0.02), r(0.02), r(0.02)}, {r(0.02), r(0.02), r(0.02)}, {r(1), r(1), r(1)}, {r(1), r(1), r(1)}};
        ASSERT_TRUE(e.Evaluate(motions)) << trial;
        EXPECT_TRUE(e.element->IsBalanced()) << trial;
    }
}

TEST(PointLineForces, BalancedAtRandomPosesAndVelocities)
{
    const char* statements[] = {
        "force S = forcePointLine1(P, LP, fk, list(), forceZone = 0.6 [m], K_fr = 0.3, normDamp = 20 [N s/m]);",
        "force S = forcePointLine1(P, LP, fk, list(), forceZone = 1.5 [m], F_fr1 = ffr, normDamp = fd);",
        "force S = forcePointLine1(P, LP, fk, list(), forceZone = 0 [m]);",
        "force S = forcePointLine2(P, LP, VY, fk, VZ, f2k, list(), forceZone = 0.8 [m], K_fr = 0.2, "
        "normDamp = 30 [N s/m]);",
    };
    const std::string functions = "function ffr(f[N], v[m/s]) = 0.2 [s/m] * #f * #v;\n"
                                  "function fd(v[m/s]) = 10 [N s/m] * #v + 8 [N s2/m2] * #v * #v;\n";
    std::srand(7);
    auto r = [](double size) { return (std::rand() / double(RAND_MAX) - 0.5) * size; };
    for (const char* statement : statements) {
        PointLine e;
        ASSERT_EQ(e.Read(functions + statement), 0) << statement;
        for (int trial = 0; trial < 25; ++trial) {
            std::vector<Motion> motions(3);
            for (Motion& m : motions)
                m = {{r(0.04), r(0.04), r(0.04)}, {r(0.04), r(0.04), r(0.04)}, {r(1), r(1), r(1)}, {r(1), r(1), r(1)}};
            ASSERT_TRUE(e.Evaluate(motions)) << statement << " trial " << trial;
            EXPECT_TRUE(e.element->IsBalanced()) << statement << " trial " << trial;
            EXPECT_GT(length(e.On(0).force), 1.0) << statement;
            double shares = 0;
            for (double w : e.element->ZoneShares())
                shares += w;
            EXPECT_NEAR(shares, length(e.On(0).force), 1e-9) << statement;
        }
    }
}

TEST(PointLineForces, VerificationRefusesBadParameters)
{
    struct Case {
        const char* statement;
        const char* message;
    } cases[] = {
        {"list L1only = list(L0);\nforce S = forcePointLine1(P, L1only, fk, list());", "должно быть не меньше двух"},
        {"force S = forcePointLine1(P, list(), fk, list());", "должно быть не меньше двух"},
        {"force S = forcePointLine1(P, LP, fk, list(L0));", "некорректного типа"},
        {"function fo(d[m]) = 1000 [N/m] * #d + 5 [N];\nforce S = forcePointLine1(P, LP, fo, list());",
         "должна проходить через ноль"},
        {"force S = forcePointLine1(P, LP, fk, list(), forceZone = 2 [s]);", "должен иметь размерность длины"},
        {"force S = forcePointLine1(P, LP, fk, list(), K_fr = 0.1 [m]);", "должен быть безразмерной"},
        {"force S = forcePointLine1(P, LP, fk, list(), K_fr = -0.5);", "должен быть неотрицательным"},
        {"function ffr(f[N], v[m/s]) = 0.2 [s/m] * #f * #v;\n"
         "force S = forcePointLine1(P, LP, fk, list(), K_fr = 0.5, F_fr1 = ffr);",
         "нельзя одновременно задать"},
        {"function fb(f[N], v[m/s]) = 0.2 [s/m] * #f * #v + 1 [N];\n"
         "force S = forcePointLine1(P, LP, fk, list(), F_fr1 = fb);",
         "должна проходить через ноль"},
        {"force S = forcePointLine1(P, LP, fk, list(), normDamp = -5 [N s/m]);", "должен быть неотрицательным числом"},
        {"force S = forcePointLine2(P, LP, VY, fk, VZ, fk, list(), K_fr = 0.2, F_fr2 = fk);", "@"},
    };
    for (const Case& c : cases) {
        PointLine e;
        FlushedMessages messages;
        EXPECT_NE(e.Read(c.statement), 0) << c.statement;
        if (std::string(c.message) != "@") {
            EXPECT_TRUE(messages.Contains(c.message)) << c.statement;
        }
    }
    // The slack of the friction coefficient: exactly -1e-8 passes.
    PointLine e;
    EXPECT_EQ(e.Read("force S = forcePointLine1(P, LP, fk, list(), K_fr = -1e-8);"), 0);
}

TEST(PointLineForces, FixationChecksTheBodiesAndTheLine)
{
    struct Case {
        const char* statements;
        const char* message;
    } cases[] = {
        {"point Q = point(1.5 [m], 0.1 [m], 0 [m]);\nlist LQ = list(L0, L1, L2, L3);\n"
         "force S = forcePointLine1(Q, LQ, fk, list());",
         "не прикреплена к звену"},
        {"point Q = point(1.5 [m], 0.1 [m], 0 [m]);\nbody B2 < (Q);\nforce S = forcePointLine1(Q, LP, fk, list());",
         "нельзя прикреплять к одному и тому же звену"},
        // 2.5 m from the line: farther than the shortest segment.
        {"point Q = point(1.5 [m], 2.5 [m], 0 [m]);\nbody B1 < (Q);\nforce S = forcePointLine1(Q, LP, fk, list());",
         "за пределами рабочей зоны"},
        // Segments of 0.5 m and 2.5 m.
        {"point M1 = point(0.5 [m], 0 [m], 0 [m]);\nbody B2 < (M1);\nlist LM = list(L0, M1, L3);\n"
         "force S = forcePointLine1(P, LM, fk, list());",
         "отношение длины максимального расстояния"},
        // A 45 degree bend.
        {"point K2 = point(2 [m], 1 [m], 0 [m]);\nbody B3 < (K2);\nlist LK = list(L0, L1, K2);\n"
         "force S = forcePointLine1(P, LK, fk, list());",
         "угол между соседними отрезками"},
    };
    for (const Case& c : cases) {
        PointLine e;
        ASSERT_EQ(e.Read(c.statements), 0) << c.statements;
        FlushedMessages messages;
        EXPECT_FALSE(e.element->Fixation()) << c.statements;
        EXPECT_TRUE(messages.Contains(c.message)) << c.statements;
    }
    // An element that is off may start out of range.
    PointLine off;
    ASSERT_EQ(off.Read("point Q = point(1.5 [m], 2.5 [m], 0 [m]);\nbody B1 < (Q);\n"
                       "force S = forcePointLine1(Q, LP, fk, list(), work = off:);"),
              0);
    EXPECT_TRUE(off.element->Fixation());
    off.element->ReleaseFixation();
}

TEST(PointLineForces, WorkingRangeWatchSwitchesTheElementOff)
{
    PointLine e;
    ASSERT_EQ(e.Read("force S = forcePointLine1(P, LP, fk, list());"), 0);
    Transformer& watch = *e.element;
    const double gz = geomZeroTolerance();
    EXPECT_EQ(watch.ChannelCount(), 2);
    EXPECT_DOUBLE_EQ(watch.ChannelValue(0), -100 * gz);
    EXPECT_DOUBLE_EQ(watch.ChannelValue(1), 1 + 100 * gz);
    ASSERT_TRUE(e.Evaluate());
    EXPECT_TRUE(watch.IsActive());
    double value = 0;
    ASSERT_TRUE(watch.Value(0, value));
    EXPECT_NEAR(value, 1.2 / 3, 1e-12);
    // The attached point's body carried 2 m along x: past the last point, on the line's extension.
    Motion away;
    away.origin = {2.0, 0, 0};
    ASSERT_TRUE(e.Evaluate({away}));
    ASSERT_TRUE(watch.Value(1, value));
    EXPECT_NEAR(value, 3.2 / 3, 1e-9);
    EXPECT_GT(value, watch.ChannelValue(1));

    FlushedMessages messages;
    std::uint8_t crossed[2] = {0, 1};
    EXPECT_TRUE(watch.Fire(1, 1, crossed));
    EXPECT_FALSE(e.element->dmsForceElement::IsActive());
    EXPECT_FALSE(watch.IsActive());
    EXPECT_TRUE(messages.Contains("выключен в момент времени"));
    ASSERT_TRUE(e.Evaluate({away}));
    ExpectNear(e.On(0).force, {}, 0.0, "off");

    // Switching on out of range is refused and leaves the element off.
    Motion far;
    far.origin = {0, 3, 0};
    ASSERT_TRUE(e.Evaluate({far}));
    e.element->SetActive(true);
    EXPECT_FALSE(e.element->dmsForceElement::IsActive());
    EXPECT_TRUE(messages.Contains("за пределами рабочей зоны"));

    // A stored frame in which the element was on brings it back on wherever the attached point is now, with no
    // message of a switch.
    {
        PointLine stored;
        ASSERT_EQ(stored.Read("force S = forcePointLine1(P, LP, fk, list());"), 0);
        ASSERT_TRUE(stored.Evaluate());
        std::vector<std::uint8_t> record;
        stored.element->SaveState(record);
        stored.element->SetActive(false);
        ASSERT_TRUE(stored.Evaluate({far}));
        FlushedMessages restoring;
        std::size_t offset = 0;
        stored.element->RestoreState(record, offset);
        EXPECT_EQ(offset, record.size());
        EXPECT_TRUE(stored.element->dmsForceElement::IsActive());
        EXPECT_FALSE(restoring.Contains("за пределами рабочей зоны"));
    }

    // A closed line is never watched.
    PointLine closed;
    ASSERT_EQ(closed.Read("point C1 = point(1 [m], 1 [m], 0 [m]);\npoint C2 = point(0 [m], 1 [m], 0 [m]);\n"
                          "body B2 < (C1, C2);\nlist LC = list(L0, L1, C1, C2, L0);\n"
                          "force S = forcePointLine1(P, LC, fk, list());"),
              0);
    EXPECT_TRUE(closed.element->LineIsClosed());
    EXPECT_FALSE(static_cast<Transformer&>(*closed.element).IsActive());
    // Verified again with an open list, the line is open and watched again.
    ASSERT_TRUE(closed.element->SetParam(1, closed.model.root->FindChild("LP")));
    ASSERT_TRUE(closed.element->Verify());
    EXPECT_FALSE(closed.element->LineIsClosed());
    EXPECT_TRUE(static_cast<Transformer&>(*closed.element).IsActive());
}

TEST(PointLineForces, OffsetSensorsOfTheElement)
{
    PointLine one;
    ASSERT_EQ(one.Read("force S = forcePointLine1(P, LP, fk, list());"), 0);
    dmsPointLineSensor* delta = one.element->ObjectSensor(0);
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(one.element->FindChild("delta"), delta);
    EXPECT_TRUE(delta->IsValid());
    EXPECT_NEAR(dynamic_cast<dmsForcePointLine1*>(one.element)->delta, 0.1, 1e-12);

    // The two offsets of the second kind are not valid before fixation.
    PointLine two;
    ASSERT_EQ(two.Read("force S = forcePointLine2(P, LP, VY, fk, VZ, f2k, list());"), 0);
    for (const char* name : {"delta1", "delta2"}) {
        auto* sensor = dynamic_cast<dmsPointLineSensor*>(two.element->FindChild(name));
        ASSERT_NE(sensor, nullptr) << name;
        EXPECT_FALSE(sensor->IsValid()) << name;
    }
}

TEST(PointLineForces, FixtureModelHoldsBothKinds)
{
    ReadModel m;
    const auto file = std::filesystem::path(MEKVORA_SOURCE_DIR) / "tests" / "data" / "writer" / "forces.mlr";
    ASSERT_EQ(m.Read(mekvora::test::readFile(file)), 0);
    auto* one = dynamic_cast<dmsForcePointLine1*>(m.root->FindChild("PL1"));
    ASSERT_NE(one, nullptr);
    EXPECT_NEAR(one->ZoneWidth(), 0.2, 1e-15);
    EXPECT_NEAR(one->delta, 0.1, 1e-12);
    EXPECT_TRUE(one->dmsForceElement::IsActive());
    auto* two = dynamic_cast<dmsForcePointLine2*>(m.root->FindChild("PL2"));
    ASSERT_NE(two, nullptr);
    EXPECT_FALSE(two->dmsForceElement::IsActive());
    EXPECT_EQ(two->BodyCount(), 4);
}

TEST(PointLineForces, TransverseFunctionTakesTheListedSensors)
{
    // f(d, s) = s d with the sensor s = 500 N/m: 50 N at 0.1 m.
    PointLine e;
    ASSERT_EQ(e.Read("sensor s = 500 [N/m];\nfunction fs(d[m], k[N/m]) = #k * #d;\n"
                     "force S = forcePointLine1(P, LP, fs, list(s));"),
              0);
    ASSERT_TRUE(e.Evaluate());
    ExpectNear(e.On(0).force, {0, -50, 0}, 1e-9, "sensor stiffness");
}
