// The Hooke-Jeeves command on the hanging slider: minimising |z + 0.01 m| over k in [500, 2000] N/m
// ends at k = m g / 0.01 = 980.665 N/m within the search's final step; a maximisation records the
// sensor's values and their negatives; a direction switched back minimises again; the iteration limit
// ends the search; refused parameters; the result table.
#include <cmath>
#include <string>

#include "analysis/multirun/dmsComOptimizeHookeJeeves.h"
#include "base/TextCodec.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "tests/analysis/multirun/VectorCommandFixture.h"

namespace {

constexpr double kRate = 1.0 * kGravity / 0.01;

// k from 1500 N/m with a scale of 1000 N/m (the search steps in thousands of N/m).
const char* const kSearch = "scalar k0 = 1500 [N/m];\nscalar sc = 1000;\nscalar klo = 500 [N/m];\n"
                            "scalar khi = 2000 [N/m];\n"
                            "variable dk = designVariable(k, k0, sc, lowerBound = klo, upperBound = khi);\n"
                            "list dvs = list(dk);\n"
                            "sensor dev = abs(z + 0.01 [m]);\nsensor closeness = 0 [m] - abs(z + 0.01 [m]);\n"
                            "scalar rel = 1e-6;\nscalar iters = 200;\n";

class HookeJeeves : public VectorCommandTest {
protected:
    dmsComOptimizeHookeJeeves* MakeSearch(const std::string& sensor, const std::string& extremum,
                                          std::vector<std::pair<int, std::string>> extra = {})
    {
        std::vector<std::pair<int, std::string>> params{{0, "dvs"}, {1, sensor},  {2, extremum},
                                                        {3, "rel"}, {4, "iters"}, {5, "comStaticEquilibrium"}};
        params.insert(params.end(), extra.begin(), extra.end());
        return Make<dmsComOptimizeHookeJeeves>("Hj", params);
    }
};

TEST_F(HookeJeeves, MinimisingTheMissedDeflectionEndsAtTheRequiredRate)
{
    ASSERT_TRUE(Load(std::string(kSearch) + "flag lo = minimum:;\n"));
    dmsComOptimizeHookeJeeves* hj = MakeSearch("dev", "lo");
    ASSERT_TRUE(hj->Verify()) << Last();
    EXPECT_EQ(hj->maximise, 0);
    EXPECT_TRUE(hj->Execute()) << Last();
    ASSERT_TRUE(hj->success) << hj->resultText;
    EXPECT_TRUE(LoggedCode(37, 162));
    ASSERT_FALSE(hj->points.empty());
    // The search ends when its scaled step is within the tolerance: the optimum lies within two final
    // steps (scaled 2e-6, so 2e-3 N/m) of the best point.
    EXPECT_NEAR(hj->points.back()[0], kRate, 2 * 1e-6 * 1000);
    // The first row is the start with the initial scaled step 0.1.
    EXPECT_DOUBLE_EQ(hj->points.front()[0], 1500.0);
    EXPECT_DOUBLE_EQ(hj->stepMeasures.front(), 0.1);
    EXPECT_NEAR(hj->values.front(), std::fabs(-kGravity / 1500.0 + 0.01), 1e-9);
    EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);
    EXPECT_EQ(ScalarText("k"), "1000 [N/m]");

    const std::string table = Table("Hj");
    EXPECT_NE(table.find("// Оптимизация методом Хука-Дживса\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\r\n5\r\nНомерИтерации []\r\n"), std::string::npos) << table;
    EXPECT_NE(table.find("ЦелеваяФункция []\r\nКритерий оптимальности []\r\n// НомерИтерации k dev ЦелеваяФункция "
                         "КритерийОптимальности\r\n1\t1500.000000\t"),
              std::string::npos)
        << table;
    // No tab after the last value of a row.
    EXPECT_EQ(CountOf(table, "\t\r\n"), 0) << table;
    EXPECT_NE(table.find("\t0.100000\r\n"), std::string::npos) << table;
}

TEST_F(HookeJeeves, MaximisationRecordsTheSensorAndItsNegative)
{
    ASSERT_TRUE(Load(std::string(kSearch) + "flag hi = maximum:;\n"));
    dmsComOptimizeHookeJeeves* hj = MakeSearch("closeness", "hi");
    ASSERT_TRUE(hj->Verify()) << Last();
    EXPECT_EQ(hj->maximise, 1);
    calcSettings().setOptimalValues = true;
    EXPECT_TRUE(hj->Execute()) << Last();
    ASSERT_TRUE(hj->success) << hj->resultText;
    ASSERT_EQ(hj->values.size(), hj->sensorValues.size());
    for (std::size_t i = 0; i < hj->values.size(); ++i) {
        EXPECT_DOUBLE_EQ(hj->values[i], -hj->sensorValues[i]) << i;
    }
    // The sensor's own value at the start, -|z + 0.01|, and the function the search minimised.
    EXPECT_NEAR(hj->sensorValues.front(), -std::fabs(-kGravity / 1500.0 + 0.01), 1e-9);
    EXPECT_GT(hj->values.front(), 0.0);
    // setOptimalValues keeps the best point.
    EXPECT_TRUE(hj->ResultApplied());
    EXPECT_DOUBLE_EQ(ScalarValue("k"), hj->points.back()[0]);
    EXPECT_NEAR(ScalarValue("k"), kRate, 2 * 1e-6 * 1000);
}

TEST_F(HookeJeeves, AStopRequestEndsTheSearchAndRestoresTheScalarEvenWithSetOptimalValues)
{
    ASSERT_TRUE(Load(std::string(kSearch) + "flag lo = minimum:;\n"));
    dmsComOptimizeHookeJeeves* hj = MakeSearch("dev", "lo");
    ASSERT_TRUE(hj->Verify()) << Last();
    calcSettings().setOptimalValues = true;
    services.remaining = 3;
    EXPECT_TRUE(hj->Execute());
    EXPECT_FALSE(hj->success);
    EXPECT_TRUE(LoggedCode(37, 169));
    EXPECT_FALSE(hj->ResultApplied());
    EXPECT_FALSE(hj->HasCurrentResult());
    EXPECT_DOUBLE_EQ(ScalarValue("k"), 1000.0);
    EXPECT_EQ(ScalarText("k"), "1000 [N/m]");
}

TEST_F(HookeJeeves, ALargeToleranceEndsAfterTheStart)
{
    ASSERT_TRUE(Load(std::string(kSearch) + "flag lo = minimum:;\nscalar coarse = 0.1;\n"));
    dmsComOptimizeHookeJeeves* hj = MakeSearch("dev", "lo", {{3, "coarse"}});
    ASSERT_TRUE(hj->Verify()) << Last();
    EXPECT_TRUE(hj->Execute()) << Last();
    EXPECT_TRUE(LoggedCode(37, 162));
    EXPECT_EQ(hj->points.size(), 1u);
}

// The result table reads back with the program's table reader, its column "Критерий оптимальности" included:
// one row for the start k = 1500 N/m, where |z + 0.01 m| = 0.01 - g / 1500 and the scaled step is 0.1.
TEST_F(HookeJeeves, TheResultTableReadsBackAsATable)
{
    ASSERT_TRUE(Load(std::string(kSearch) + "flag lo = minimum:;\nscalar coarse = 0.1;\n"));
    dmsComOptimizeHookeJeeves* hj = MakeSearch("dev", "lo", {{3, "coarse"}});
    ASSERT_TRUE(hj->Verify()) << Last();
    EXPECT_TRUE(hj->Execute()) << Last();
    saMapFile source((tmp.path() / "project" / "Hj.tbl").string());
    TableD table;
    ASSERT_TRUE(table.Read(source)) << table.ReadError().code << " line " << table.ReadError().line << "\n"
                                    << Table("Hj");
    ASSERT_EQ(table.ValueColumnCount(), 5);
    const char* names[] = {"НомерИтерации", "k", "dev", "ЦелеваяФункция", "Критерий оптимальности"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(toUtf8(table.ColumnName(i)), names[i]) << i;
    ASSERT_EQ(table.RowCount(), 1);
    const double deviation = 0.01 - kGravity / 1500.0;
    const double row[] = {1, 1500, deviation, deviation, 0.1};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(table.Value(i, 0), row[i], 5e-7) << i;
}

TEST_F(HookeJeeves, ADirectionSwitchedBackToMinimumMinimisesAgain)
{
    ASSERT_TRUE(Load(std::string(kSearch) + "flag lo = minimum:;\nflag hi = maximum:;\n"));
    dmsComOptimizeHookeJeeves* hj = MakeSearch("dev", "hi");
    ASSERT_TRUE(hj->Verify()) << Last();
    EXPECT_EQ(hj->maximise, 1);
    ASSERT_TRUE(hj->SetParam(2, store->FindByName("lo")));
    ASSERT_TRUE(hj->Verify()) << Last();
    EXPECT_EQ(hj->maximise, 0);
    EXPECT_TRUE(hj->Execute()) << Last();
    ASSERT_TRUE(hj->success) << hj->resultText;
    // Minimising |z + 0.01 m| again: the search ends at the required rate, its values are the sensor's.
    EXPECT_NEAR(hj->points.back()[0], kRate, 2 * 1e-6 * 1000);
    ASSERT_EQ(hj->values.size(), hj->sensorValues.size());
    for (std::size_t i = 0; i < hj->values.size(); ++i) {
        EXPECT_DOUBLE_EQ(hj->values[i], hj->sensorValues[i]) << i;
    }
}

TEST_F(HookeJeeves, TheIterationLimitEndsTheSearchWithItsReport)
{
    ASSERT_TRUE(Load(std::string(kSearch) + "flag lo = minimum:;\nscalar few = 3;\n"));
    dmsComOptimizeHookeJeeves* hj = MakeSearch("dev", "lo", {{4, "few"}});
    ASSERT_TRUE(hj->Verify()) << Last();
    EXPECT_TRUE(hj->Execute()) << Last();
    // Stopped by its iteration limit before the steps fell to the tolerance: no optimum was found, so the search
    // reports the accuracy it did not reach rather than success.
    EXPECT_TRUE(LoggedCode(37, 163));
    // The start and at most three iterations; three steps from 1500 N/m cannot reach the optimum.
    ASSERT_FALSE(hj->points.empty());
    EXPECT_LE(hj->points.size(), 4u);
    EXPECT_GT(std::fabs(hj->points.back()[0] - kRate), 1.0);
}

TEST_F(HookeJeeves, CheckRefusesBadParameters)
{
    struct Case {
        const char* text;
        int slot;
        const char* name;
        int group, code;
    };
    const Case cases[] = {
        {"scalar bad = 0;\n", 3, "bad", 37, 115},       {"scalar bad = k0 / 1 [N/m];\n", 3, "bad", 37, 40},
        {"scalar bad = 3.5;\n", 4, "bad", 37, 110},     {"scalar bad = 0.5;\n", 4, "bad", 37, 38},
        {"scalar bad = 1e-3 [m];\n", 3, "bad", 5, 103}, {"scalar bad = 10 [s];\n", 4, "bad", 5, 103},
    };
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kSearch) + "flag lo = minimum:;\n" + c.text));
        dmsComOptimizeHookeJeeves* hj = MakeSearch("dev", "lo", {{c.slot, c.name}});
        EXPECT_FALSE(hj->Verify()) << c.code;
        EXPECT_TRUE(LoggedCode(c.group, c.code)) << c.code << " " << Last();
    }
}

}  // namespace
