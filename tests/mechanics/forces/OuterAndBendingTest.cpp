// The two-vector moment against the closed form of its bending law, and the outer force, which
// carries wrenches written from outside to its bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "mechanics/forces/OuterAndBending.h"
#include "model/core/CalcStamps.h"
#include "tests/mechanics/forces/TwoBodyElement.h"

using namespace twobody;

namespace {

const std::string kBending = R"(
scalar mmax = 10 [N m];
scalar fmax = 0.1 [rad];
)";

}  // namespace

TEST(TwoVectorMoment, BendingLawRisesToItsMaximumAndFallsToZeroAtHalfATurn)
{
    // Mmax = 10 N m at φmax = 0.1 rad. Body 2 turned about z by γ: a2 = (cos γ, sin γ, 0), the moment
    // on body 1 is m z (towards a2), on body 2 -m z.
    struct Case {
        double gamma;
        double m;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {0.05, 5.0}, {0.1, 10.0}, {pi / 2, (pi - pi / 2) * 10 / (pi - 0.1)},  // 5.1644
        {pi, 0.0},   {0.0, 0.0},  {-0.05, -5.0},  // turned the other way: the moment about -z
    };
    Element s;
    ASSERT_EQ(s.Read(kBending + "force S = moment2V(B1, V, P1, B2, V, P2, mmax, fmax);"), 0);
    auto* element = dynamic_cast<dmsMoment2V*>(s.element);
    ASSERT_NE(element, nullptr);
    EXPECT_NEAR(element->Angle(), 0.0, 1e-12);
    for (const Case& c : cases) {
        Pose p;
        p.turn = Turn({0, 0, 1}, c.gamma);
        ASSERT_TRUE(s.Evaluate(p)) << c.gamma;
        ExpectVector(s.On(0).moment, {0, 0, c.m}, 1e-9, "body 1 at " + std::to_string(c.gamma));
        ExpectVector(s.On(1).moment, {0, 0, -c.m}, 1e-9, "body 2 at " + std::to_string(c.gamma));
        EXPECT_FALSE(std::isnan(s.On(0).moment.x)) << c.gamma;
        EXPECT_NEAR(element->Angle(), std::abs(c.gamma), 1e-9);
    }
    EXPECT_NEAR(5.1644, (pi / 2) * 10 / (pi - 0.1), 1e-4);
}

TEST(TwoVectorMoment, DampingActsAlsoOnParallelAxes)
{
    // c k1 (ω1 - ω2) = 0.01 · 100 · (0, 1, 2) subtracted from body 1's moment.
    Element s;
    ASSERT_EQ(s.Read(kBending + "force S = moment2V(B1, V, P1, B2, V, P2, mmax, fmax, damp = 0.01 [s]);"), 0);
    Pose p;
    p.w1 = {0, 1, 2};
    ASSERT_TRUE(s.Evaluate(p));
    ExpectVector(s.On(0).moment, {0, -1, -2}, 1e-12, "body 1");
    ExpectVector(s.On(1).moment, {0, 1, 2}, 1e-12, "body 2");
}

TEST(TwoVectorMoment, ChecksOfTheParameters)
{
    struct Case {
        const char* element;
        const char* message;
    };
    const Case cases[] = {
        {"moment2V(B1, V, P1, B2, VY, P2, 10 [N], fmax)", "имеет некорректную размерность"},
        {"moment2V(B1, V, P1, B2, VY, P2, mmax, 0.1 [m])", "имеет некорректную размерность"},
        {"moment2V(B1, V, P1, B2, VY, P2, -1 [N m], fmax)", "должен быть больше нуля"},
        {"moment2V(B1, V, P1, B2, VY, P2, mmax, 0 [rad])", "должен быть больше нуля"},
        {"moment2V(B1, V, P1, B2, VY, P2, mmax, 3.2 [rad])", "должен быть больше нуля"},
        {"moment2V(B1, V, P1, B2, VY, P2, mmax, fmax, damp = 1 [m])", "демпфирования имеет некорректную размерность"},
        {"moment2V(B1, V, P1, B2, VY, P2, mmax, fmax, damp = -1 [s])", "демпфирования должен быть неотрицательным"},
        {"moment2V(B1, V, P1, B2, VY, P2, mmax, fmax)", ""},
    };
    for (const Case& c : cases) {
        Element s;
        FlushedMessages messages;
        const int rc = s.Read(kBending + "force S = " + c.element + ";");
        if (*c.message == '\0') {
            ASSERT_EQ(rc, 0) << c.element;
            // The design angle between the axes before any run.
            EXPECT_NEAR(dynamic_cast<dmsMoment2V*>(s.element)->Angle(), std::numbers::pi / 2, 1e-12);
        } else {
            EXPECT_NE(rc, 0) << c.element;
            EXPECT_TRUE(messages.Contains(c.message)) << c.element;
        }
    }
}

TEST(TwoVectorMoment, BalancedAtRandomPoses)
{
    Element s;
    ASSERT_EQ(s.Read(kBending + "force S = moment2V(B1, V, P1, B2, VY, P2, mmax, fmax, damp = 0.01 [s]);"), 0);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> any(-1, 1);
    for (int k = 0; k < 20; ++k) {
        Pose p;
        p.shift = {any(random), any(random), any(random)};
        p.turn = Turn(Vector3{0.36, 0.48, 0.8}, 3 * any(random));
        p.w1 = {any(random), any(random), any(random)};
        p.w2 = {any(random), any(random), any(random)};
        ASSERT_TRUE(s.Evaluate(p));
        EXPECT_TRUE(s.element->IsBalanced()) << k;
    }
}

namespace {

const std::string kOuter = R"(
body B3 = body();
node N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);
node N1 = node(P2, 0 [rad], 0 [rad], 0 [rad]);
node N2 = node(P3, 0 [rad], 0 [rad], 0 [rad]);
list bodies = list(B1, B2);
list three = list(B1, B2, B3);
list nodes = list(N1, N2);
)";

}  // namespace

TEST(OuterForce, ListsMustBeFilledAndOfOneLength)
{
    {
        Element s;
        FlushedMessages messages;
        EXPECT_NE(s.Read(kOuter + "force S = forceOuterRB(N0, three, nodes);"), 0);
        EXPECT_TRUE(messages.Contains("размеры списка звеньев и узлов/точек должны совпадать"));
    }
    {
        Element s;
        FlushedMessages messages;
        EXPECT_NE(s.Read(kOuter + "list empty = list(objType = body:);\nforce S = forceOuterRB(N0, empty, empty);"), 0);
        EXPECT_TRUE(messages.Contains("не может быть пустым"));
    }
}

TEST(OuterForce, CarriesTheWrittenWrenchesAndHonoursOff)
{
    Element s;
    ASSERT_EQ(s.Read(kOuter + "force S = forceOuterRB(N0, bodies, nodes);"), 0);
    auto* outer = dynamic_cast<dmsForceOuterRB*>(s.element);
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->BodyCount(), 2);
    ExpectVector(outer->Block(1).globalFrame().origin, {0.3, 0.4, 0}, 1e-15, "node 2");
    ASSERT_TRUE(outer->Fixation());
    ASSERT_EQ(outer->Wrenches().size(), 2u);
    ASSERT_TRUE(outer->ComputeForces());
    ExpectVector(s.On(0).force, {}, 0, "nobody wrote the list");
    outer->Wrenches()[1].force = {1, 2, 3};
    outer->Wrenches()[1].moment = {4, 5, 6};
    ASSERT_TRUE(outer->ComputeForces());
    ExpectVector(s.On(1).force, {1, 2, 3}, 0, "written force");
    ExpectVector(s.On(1).moment, {4, 5, 6}, 0, "written moment");
    outer->SetActive(false);
    ASSERT_TRUE(outer->ComputeForces());
    ExpectVector(s.On(1).force, {}, 0, "off");
    outer->ReleaseFixation();
    EXPECT_TRUE(outer->Wrenches().empty());
}

TEST(TwoVectorMoment, AngleSensorReadsTheDesignAngleThenTheLastEvaluated)
{
    Element s;
    ASSERT_EQ(s.Read(kBending + "force S = moment2V(B1, V, P1, B2, VY, P2, mmax, fmax);\nsensor g = S.gamma;"), 0);
    auto* element = dynamic_cast<dmsMoment2V*>(s.element);
    ASSERT_NE(element, nullptr);
    dmsMoment2VSensor* gamma = element->AngleSensor();
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(element->FindChild("gamma"), gamma);
    EXPECT_TRUE(gamma->IsInternal());
    EXPECT_EQ(gamma->UpdateLevel(), 5);
    EXPECT_NEAR(element->ChannelValue(0), std::numbers::pi / 2, 1e-12);
    // Read as the run reads it, once its level is available.
    CalcStamps* stamps = CurrentCalcStamps();
    ASSERT_NE(stamps, nullptr);
    const std::uint32_t available = stamps->available;
    stamps->available |= 1u << 5;
    double value = 0;
    stamps->MarkLevelChanged(5);
    ASSERT_TRUE(gamma->Value(value));
    EXPECT_NEAR(value, std::numbers::pi / 2, 1e-12);
    // Body 2 turned back about z by π/2 - 0.3: the axes are 0.3 rad apart.
    Pose p;
    p.turn = Turn({0, 0, 1}, -(std::numbers::pi / 2 - 0.3));
    ASSERT_TRUE(s.Evaluate(p));
    stamps->MarkLevelChanged(5);
    ASSERT_TRUE(gamma->Value(value));
    EXPECT_NEAR(value, 0.3, 1e-12);
    stamps->available = available;
}
