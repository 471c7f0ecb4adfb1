// Screening on a full grid over the hanging mass (z = -m g / k): the grid order, the size limit, the
// spreads along grid lines (failed points left out) and the result table.
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComSensitivityHC.h"
#include "base/TextCodec.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "tests/analysis/multirun/SeriesFixture.h"

namespace {

using namespace seriestest;

TEST(HypercubeGrid, OrderAndSizeLimit)
{
    const std::vector<std::vector<std::uint64_t>> expected{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(HypercubeGrid({3, 2}), expected);
    EXPECT_EQ(HypercubeGrid({2, 2, 2}).size(), 8u);

    struct Case {
        std::vector<std::uint64_t> counts;
        std::optional<std::uint64_t> size;
    };
    const Case cases[] = {{{3, 2}, 6},
                          {{1000, 1000}, 1000000},
                          {{1000, 1001}, std::nullopt},
                          {{1ULL << 32, 1ULL << 32, 2}, std::nullopt},  // the product overflows 64 bits
                          {{4, 0}, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(HypercubeGridSize(c.counts), c.size) << c.counts.size();
    }
}

// Counts 2 and 3; every run with the first scalar at its upper bound fails, so every line along the
// first scalar has one successful point, while the second scalar's spread comes from the line at the
// first scalar's lower bound.
TEST(HypercubeSpreads, FailedPointsLeaveLinesOut)
{
    std::vector<HypercubeRecord> records;
    for (const auto& index : HypercubeGrid({2, 3})) {
        HypercubeRecord r;
        r.index = index;
        r.ok = index[0] == 0;
        r.outputs = {static_cast<double>(index[1] * index[1]), -static_cast<double>(index[1])};
        records.push_back(r);
    }
    const auto spreads = HypercubeSpreads(records, 2);
    ASSERT_EQ(spreads.size(), 2u);
    EXPECT_FALSE(spreads[0].has_value());
    ASSERT_TRUE(spreads[1].has_value());
    EXPECT_EQ(*spreads[1], (std::vector<double>{4, 2}));
}

class Hypercube : public SeriesTest {
protected:
    dmsComSensitivityHC* Command(std::initializer_list<dmsPassport*> varied, std::initializer_list<dmsPassport*> lower,
                                 std::initializer_list<dmsPassport*> upper, std::initializer_list<dmsPassport*> counts,
                                 std::initializer_list<dmsPassport*> outputs)
    {
        auto* command = Add(new dmsComSensitivityHC(), "H1");
        command->SetParam(0, ObjectList(varied));
        command->SetParam(1, ObjectList(lower));
        command->SetParam(2, ObjectList(upper));
        command->SetParam(3, ObjectList(counts));
        command->SetParam(4, ObjectList(outputs));
        command->SetParam(5, Find("comStaticEquilibrium"));
        return command;
    }
    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair<int, int>{0, 0}
                               : std::pair<int, int>{entries.back().group, entries.back().code};
    }
    static constexpr const char* kBounds = "scalar mLo = 1 [kg];\nscalar mHi = 3 [kg];\nscalar kLo = 1000 [N/m];\n"
                                           "scalar kHi = 2000 [N/m];\nscalar three = 3;\nscalar two = 2.9;\n";
};

// Mass 1, 2, 3 kg and k 1000, 2000 N/m: six runs; the largest spread along m is at the softer spring,
// 2 g / 1000, and along k at the largest mass, 3 g (1/1000 − 1/2000).
TEST_F(Hypercube, SpreadsAreThoseOfTheClosedForm)
{
    ASSERT_TRUE(Load(kBounds));
    dmsComSensitivityHC* h = Command({Find("mass"), Find("k")}, {Find("mLo"), Find("kLo")}, {Find("mHi"), Find("kHi")},
                                     {Find("three"), Find("two")}, {Find("z")});
    ASSERT_TRUE(h->Verify()) << Last();
    EXPECT_FALSE(h->HasResults());
    ASSERT_TRUE(h->Execute()) << Last();
    EXPECT_TRUE(h->HasResults());
    EXPECT_EQ(services.asked, 6);
    const std::vector<std::vector<std::uint64_t>> order{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(h->grid, order);
    EXPECT_EQ(h->GridPointValues({1, 1}), (std::vector<double>{2, 2000}));
    ASSERT_EQ(h->results.size(), 2u);
    ASSERT_TRUE(h->results[0] && h->results[1]);
    EXPECT_NEAR((*h->results[0])[0], 2 * kG / 1000, 1e-9);
    EXPECT_NEAR((*h->results[1])[0], 3 * kG * (1.0 / 1000 - 1.0 / 2000), 1e-9);
    EXPECT_DOUBLE_EQ(ScalarNamed("mass")->CurrentScalarValue(), 1.0);
    EXPECT_EQ(dynamic_cast<const dmsValue*>(ScalarNamed("k")->GetParam(0))->Text(), "1000 [N/m]");

    const std::string table = Written("H1.tbl");
    EXPECT_NE(table.find("// Анализ чувствительности (гиперкуб)\r\n// Проект: " + ProjectFile() +
                         "\r\n// Команда: H1\r\n2\r\nНомер_входного_параметра []\r\n"
                         "// 1 - mass, диапазон изменения (1.000000,3.000000) [kg]\r\n"
                         "// 2 - k, диапазон изменения (1000.000000,2000.000000) [kg/s2]\r\n"
                         "max_diff_z [m]\r\n// Номер_входного_параметра max_diff_z \r\n"
                         "1\t0.019613\t\r\n2\t0.014710\t\r\n"),
              std::string::npos)
        << table;
}

// A stop after the first grid line still gives the spread along the first scalar.
TEST_F(Hypercube, AStopAfterTheFirstLineKeepsItsSpread)
{
    ASSERT_TRUE(Load(kBounds));
    dmsComSensitivityHC* h = Command({Find("mass"), Find("k")}, {Find("mLo"), Find("kLo")}, {Find("mHi"), Find("kHi")},
                                     {Find("three"), Find("two")}, {Find("z")});
    ASSERT_TRUE(h->Verify()) << Last();
    services.remaining = 3;  // asked after the fourth run
    ASSERT_TRUE(h->Execute()) << Last();
    ASSERT_TRUE(h->results[0].has_value());
    EXPECT_NEAR((*h->results[0])[0], 2 * kG / 1000, 1e-9);
    EXPECT_FALSE(h->results[1].has_value());
    const std::string table = Written("H1.tbl");
    EXPECT_NE(table.find("2\tОшибка расчета критерия\t\r\n"), std::string::npos) << table;
}

// The result table of a run where the second scalar got no result reads back with the program's table
// reader: the first row holds the spread along the mass, 2 g / 1000 (to the six written digits), the
// second the failure text, which reads as not-a-number.
TEST_F(Hypercube, AResultTableWithAFailedCellReadsBack)
{
    ASSERT_TRUE(Load(kBounds));
    dmsComSensitivityHC* h = Command({Find("mass"), Find("k")}, {Find("mLo"), Find("kLo")}, {Find("mHi"), Find("kHi")},
                                     {Find("three"), Find("two")}, {Find("z")});
    ASSERT_TRUE(h->Verify()) << Last();
    services.remaining = 3;
    ASSERT_TRUE(h->Execute()) << Last();
    saMapFile source((tmp.path() / "project" / "H1.tbl").string());
    TableD table;
    ASSERT_TRUE(table.Read(source)) << table.ReadError().code << " line " << table.ReadError().line << "\n"
                                    << Written("H1.tbl");
    ASSERT_EQ(table.ValueColumnCount(), 2);
    EXPECT_EQ(toUtf8(table.ColumnName(0)), "Номер_входного_параметра");
    EXPECT_EQ(table.ColumnName(1), "max_diff_z");
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.Cell(0, 0), 1);
    EXPECT_NEAR(table.Value(1, 0), 2 * kG / 1000, 5e-7);
    EXPECT_EQ(table.Cell(0, 1), 2);
    EXPECT_TRUE(std::isnan(table.Cell(1, 1)));
    EXPECT_NE(table.NotANumberAt(1), nullptr);
}

TEST_F(Hypercube, CheckRefusesBadParametersAndGridsPastTheLimit)
{
    enum Fault { ShortCounts, CountWithUnit, OnePoint, DependentCount, TooLarge };
    struct Case {
        Fault fault;
        int code;
    };
    const Case cases[] = {
        {ShortCounts, 29}, {CountWithUnit, 28}, {OnePoint, 115}, {DependentCount, 40}, {TooLarge, 12}};
    for (const Case& c : cases) {
        Fresh();
        ASSERT_TRUE(Load(std::string(kBounds) + "scalar metre = 1 [m];\nscalar one = 1.9;\nscalar many = 1001;\n"
                                                "scalar derived = three * 1;\n"));
        std::initializer_list<dmsPassport*> counts = {Find("three"), Find("two")};
        dmsComSensitivityHC* h = Command({Find("mass"), Find("k")}, {Find("mLo"), Find("kLo")},
                                         {Find("mHi"), Find("kHi")}, counts, {Find("z")});
        switch (c.fault) {
        case ShortCounts: h->SetParam(3, ObjectList({Find("three")})); break;
        case CountWithUnit: h->SetParam(3, ObjectList({Find("metre"), Find("two")})); break;
        case OnePoint: h->SetParam(3, ObjectList({Find("three"), Find("one")})); break;
        case DependentCount: h->SetParam(3, ObjectList({Find("derived"), Find("two")})); break;
        case TooLarge: h->SetParam(3, ObjectList({Find("many"), Find("many")})); break;
        }
        EXPECT_FALSE(h->Verify()) << c.code;
        EXPECT_EQ(LastCode(), std::make_pair(37, c.code)) << c.code << " " << Last();
        EXPECT_TRUE(h->grid.empty());
        if (c.fault == TooLarge) {
            EXPECT_EQ(Last(), "E: В команде < H1 > число точек сетки превышает допустимое значение 1000000");
        }
    }
}

}  // namespace
