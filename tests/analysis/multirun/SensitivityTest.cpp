// Screening by elementary effects on the hanging mass (z = -m g / k): the relative step, the base
// points of the sampler, the effects against difference quotients of the closed form, the number of
// runs, the result table and the check of the command's parameters.
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComSensitivity.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

TEST(MorrisStep, RelativeStepFollowsTheDoubleValueOfTheCellWidth)
{
    struct Case {
        std::uint64_t n;
        double delta;
    };
    const Case cases[] = {{1, 0.375},
                          {2, 0.4375},
                          {3, 0.5 - 0.125 / 3},
                          {4, 0.46875},
                          {6, 0.5 - 0.125 / 6},
                          {5, 0.5},
                          {10, 0.5},
                          {11, 0.5},
                          {13, 0.5},
                          {20, 0.5}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MorrisRelativeStep(c.n), c.delta) << c.n;
    }
}

// Accepting every point: N base points per grid, each level of every dimension used once (a Latin
// hypercube); then the grid is refined to 2N levels.
TEST(MorrisSampler, AcceptedPointsFormALatinHypercube)
{
    constexpr std::uint64_t kN = 5;
    BasePointSampler sampler(3, kN, {{0, 1}, {0, 1}, {0, 1}}, 5 * kN, 10011999);
    std::vector<std::set<std::uint64_t>> used(3);
    std::vector<std::uint64_t> p;
    for (std::uint64_t i = 0; i < kN; ++i) {
        ASSERT_TRUE(sampler.Next(p));
        ASSERT_EQ(p.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_LT(p[k], kN);
            EXPECT_TRUE(used[k].insert(p[k]).second) << "level " << p[k] << " twice in dimension " << k;
        }
        sampler.Accept();
    }
    EXPECT_EQ(sampler.Multiplier(), 1u);
    ASSERT_TRUE(sampler.Next(p));
    EXPECT_EQ(sampler.Multiplier(), 2u);
    EXPECT_LT(p[0], 2 * kN);
}

// Never accepting: every distinct rank vector of the grid is tried once (2, then 4, then 6 levels of
// one dimension), then the sampler gives up. The same seed gives the same points.
TEST(MorrisSampler, UnacceptedPointsExhaustThreeGridsThenStop)
{
    BasePointSampler sampler(1, 2, {{0, 1}}, 10, 10011999);
    BasePointSampler twin(1, 2, {{0, 1}}, 10, 10011999);
    std::vector<std::uint64_t> p, q;
    std::set<std::uint64_t> seen[4];
    int draws = 0;
    while (sampler.Next(p)) {
        ASSERT_TRUE(twin.Next(q));
        EXPECT_EQ(p, q);
        EXPECT_TRUE(seen[sampler.Multiplier()].insert(p[0]).second);
        ASSERT_LT(++draws, 100);
    }
    EXPECT_EQ(draws, 2 + 4 + 6);
    EXPECT_EQ(seen[1].size(), 2u);
    EXPECT_EQ(seen[2].size(), 4u);
    EXPECT_EQ(seen[3].size(), 6u);
    EXPECT_FALSE(sampler.Next(p));
}

class Sensitivity : public SeriesTest {
protected:
    // "S1" varying the scalars between the bounds with the base-point scalar "points".
    dmsComSensitivity* Command(std::initializer_list<dmsPassport*> varied, std::initializer_list<dmsPassport*> lower,
                               std::initializer_list<dmsPassport*> upper, std::initializer_list<dmsPassport*> outputs,
                               double points)
    {
        std::ostringstream text;
        text << "scalar points = " << points << ";\n";
        EXPECT_EQ(Read(text.str()), 0) << Last();
        auto* command = Add(new dmsComSensitivity(), "S1");
        command->SetParam(0, ObjectList(varied));
        command->SetParam(1, ObjectList(lower));
        command->SetParam(2, ObjectList(upper));
        command->SetParam(3, ObjectList(outputs));
        command->SetParam(4, Find("points"));
        command->SetParam(5, Find("comStaticEquilibrium"));
        return command;
    }
    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair<int, int>{0, 0}
                               : std::pair<int, int>{entries.back().group, entries.back().code};
    }
};

// One varied k in [500, 1500] N/m with two base points: they sit at 750 and 1250, the step of
// 0.4375 of the range goes up from the first and down from the second, and μ*, σ are those of the two
// quotients (y(x ± Δr) − y(x))/(±Δ) of y = -m g / k.
TEST_F(Sensitivity, EffectsAreTheDifferenceQuotientsOfTheClosedForm)
{
    ASSERT_TRUE(Load("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\n"));
    dmsComSensitivity* s = Command({Find("k")}, {Find("kLo")}, {Find("kHi")}, {Find("z")}, 2);
    ASSERT_TRUE(s->Verify()) << Last();
    EXPECT_FALSE(s->HasResults());
    ASSERT_TRUE(s->Execute()) << Last();
    EXPECT_TRUE(s->HasResults());
    EXPECT_EQ(s->delta, 0.4375);
    EXPECT_EQ(services.asked, 4);  // N·(d + 1)

    auto y = [](double k) { return -kG / k; };
    const double d = 0.4375;
    const double up = (y(750 + 437.5) - y(750)) / d;
    const double down = (y(1250 - 437.5) - y(1250)) * -1 / d;
    const double mu = (up + down) / 2;
    const double muStar = (std::fabs(up) + std::fabs(down)) / 2;
    const double sigma = std::sqrt(((up - mu) * (up - mu) + (down - mu) * (down - mu)) / 2);
    ASSERT_EQ(s->effects.size(), 2u);
    std::vector<double> effects{s->effects[0][0].at(0), s->effects[1][0].at(0)};
    std::sort(effects.begin(), effects.end());
    std::vector<double> expected{up, down};
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(effects[i], expected[i], 1e-9 * std::fabs(expected[i])) << i;
    }
    ASSERT_EQ(s->muStar.size(), 1u);
    EXPECT_NEAR(s->muStar[0][0], muStar, 1e-9 * muStar);
    EXPECT_NEAR(s->sigma[0][0], sigma, 1e-9 * sigma);
    EXPECT_NEAR(s->mu[0][0], mu, 1e-9 * std::fabs(mu));

    // The same points on every execution; the scalar and its text are back.
    const auto first = s->effects;
    ASSERT_TRUE(s->Execute());
    EXPECT_EQ(s->effects, first);
    EXPECT_DOUBLE_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("k")->GetParam(0))->Text(), "1000 [N/m]");

    // The table: three columns for one output, the range comment, one row.
    const std::string table = Written("S1.tbl");
    EXPECT_NE(table.find("// Анализ чувствительности (метод Морриса)\r\n// Проект: " + ProjectFile() +
                         "\r\n// Команда: S1\r\n3\r\nНомер_входного_параметра []\r\n"
                         "// 1 - k, диапазон изменения (500.000000,1500.000000) [kg/s2]\r\n"
                         "mu_z [m]\r\nsg_z [m]\r\n// Номер_входного_параметра mu_z sg_z \r\n1\t"),
              std::string::npos)
        << table;
}

// Two varied scalars and two outputs with three base points: N·(d + 1) = 9 runs, five columns.
TEST_F(Sensitivity, EveryRunSucceedingMakesNTimesDPlusOneRuns)
{
    ASSERT_TRUE(Load("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\nscalar mLo = 1 [kg];\n"
                     "scalar mHi = 2 [kg];\nsensor z2 = bodyDisplacement(base, origin, ez, slider, centre);\n"));
    dmsComSensitivity* s = Command({Find("mass"), Find("k")}, {Find("mLo"), Find("kLo")}, {Find("mHi"), Find("kHi")},
                                   {Find("z"), Find("z2")}, 3);
    ASSERT_TRUE(s->Verify()) << Last();
    ASSERT_TRUE(s->Execute()) << Last();
    EXPECT_EQ(services.asked, 9);
    ASSERT_EQ(s->muStar.size(), 2u);
    ASSERT_EQ(s->muStar[0].size(), 2u);
    // z grows in magnitude with m and shrinks with k; both outputs are the same sensor.
    EXPECT_GT(s->muStar[0][0], 0);
    EXPECT_DOUBLE_EQ(s->muStar[0][1], s->muStar[1][1]);
    const std::string table = Written("S1.tbl");
    EXPECT_NE(table.find("\r\n5\r\nНомер_входного_параметра []\r\n"), std::string::npos) << table;
    EXPECT_EQ(CountOf(table, "\t\r\n"), 2) << table;
}

// A stop asked after the first run ends the loop without results and without a file.
TEST_F(Sensitivity, AStopBeforeTheEffectsAreCompleteGivesNoResults)
{
    ASSERT_TRUE(Load("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\n"));
    dmsComSensitivity* s = Command({Find("k")}, {Find("kLo")}, {Find("kHi")}, {Find("z")}, 2);
    ASSERT_TRUE(s->Verify()) << Last();
    services.remaining = 1;
    EXPECT_FALSE(s->Execute());
    EXPECT_FALSE(s->HasResults());
    EXPECT_EQ(Written("S1.tbl"), "");
    EXPECT_TRUE(LoggedCode(2, 113));
    EXPECT_DOUBLE_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
}

// One base point for one k in [500, 1500] N/m: the base run at the centre 1000 N/m and the step of 0.375 of
// the range up to 1375 N/m complete the only counter. A stop asked for after that step run (the second
// question) still leaves the complete results, μ* = |y(1375) − y(1000)| / 0.375 with y = -m g / k and σ = 0,
// and their file.
TEST_F(Sensitivity, AStopAfterTheRunThatCompletesTheEffectsKeepsThem)
{
    ASSERT_TRUE(Load("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\n"));
    dmsComSensitivity* s = Command({Find("k")}, {Find("kLo")}, {Find("kHi")}, {Find("z")}, 1);
    ASSERT_TRUE(s->Verify()) << Last();
    services.remaining = 1;
    EXPECT_TRUE(s->Execute()) << Last();
    EXPECT_EQ(services.asked, 2);
    EXPECT_TRUE(s->HasResults());
    const double effect = (-kG / 1375 + kG / 1000) / 0.375;
    ASSERT_EQ(s->muStar.size(), 1u);
    ASSERT_EQ(s->muStar[0].size(), 1u);
    EXPECT_NEAR(s->muStar[0][0], std::fabs(effect), 1e-9 * std::fabs(effect));
    EXPECT_NEAR(s->sigma[0][0], 0, 1e-12);
    EXPECT_EQ(CountOf(Written("S1.tbl"), "\t\r\n"), 1);
    EXPECT_DOUBLE_EQ(ScalarNamed("k")->CurrentScalarValue(), 1000.0);
}

TEST_F(Sensitivity, CheckRefusesBadParameters)
{
    enum Fault {
        NoVaried,
        ShortLower,
        ShortUpper,
        Dependent,
        OtherUnit,
        Reversed,
        NoOutputs,
        ScalarOutput,
        PointsWithUnit,
        HalfPoint,
        TooManyPoints,
        Nested
    };
    struct Case {
        Fault fault;
        int code;
    };
    const Case cases[] = {{NoVaried, 138},      {ShortLower, 139}, {ShortUpper, 140},   {Dependent, 40},
                          {OtherUnit, 71},      {Reversed, 122},   {NoOutputs, 24},     {ScalarOutput, 78},
                          {PointsWithUnit, 28}, {HalfPoint, 115},  {TooManyPoints, 12}, {Nested, 21}};
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(Load("scalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\nscalar twice = k * 2;\n"
                         "scalar metre = 1 [m];\n"));
        dmsPassport* k = Find("k");
        dmsPassport* lo = Find("kLo");
        dmsPassport* hi = Find("kHi");
        dmsPassport* z = Find("z");
        dmsComSensitivity* s = nullptr;
        switch (c.fault) {
        case NoVaried: s = Command({}, {}, {}, {z}, 2); break;
        case ShortLower: s = Command({k}, {}, {hi}, {z}, 2); break;
        case ShortUpper: s = Command({k}, {lo}, {}, {z}, 2); break;
        case Dependent: s = Command({Find("twice")}, {lo}, {hi}, {z}, 2); break;
        case OtherUnit: s = Command({k}, {Find("metre")}, {hi}, {z}, 2); break;
        case Reversed: s = Command({k}, {hi}, {lo}, {z}, 2); break;
        case NoOutputs: s = Command({k}, {lo}, {hi}, {}, 2); break;
        case ScalarOutput: s = Command({k}, {lo}, {hi}, {z, Find("metre")}, 2); break;
        case PointsWithUnit:
            s = Command({k}, {lo}, {hi}, {z}, 2);
            s->SetParam(4, Find("metre"));
            break;
        case HalfPoint: s = Command({k}, {lo}, {hi}, {z}, 0.5); break;
        case TooManyPoints: s = Command({k}, {lo}, {hi}, {z}, 1e12); break;
        case Nested: {
            dmsComSensitivity* inner = Command({k}, {lo}, {hi}, {z}, 2);
            s = Add(new dmsComSensitivity(), "S2");
            for (int i = 0; i < 5; ++i)
                s->SetParam(i, inner->GetParam(i));
            s->SetParam(5, inner);
            break;
        }
        }
        EXPECT_FALSE(s->Verify()) << c.code;
        EXPECT_EQ(LastCode(), std::make_pair(37, c.code)) << c.code << " " << Last();
    }
}

}  // namespace
