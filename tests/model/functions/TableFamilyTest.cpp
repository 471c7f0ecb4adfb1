#include <gtest/gtest.h>

#include <numbers>

#include "FunctionTestSupport.h"
#include "model/functions/TableFamily.h"
#include "model/functions/dmsTable2Function.h"
#include "model/language/saFile.h"
#include "model/tables/TableData.h"

namespace {

using TableFamilies = FunctionTest;
constexpr double kPi = std::numbers::pi;

// A member whose value is its second argument, over the given row arguments (in radians or plain).
std::unique_ptr<dmsTable2Function> Member(const std::string& rows, TableData*& data)
{
    auto table = std::make_unique<TableData>();
    saSFile source("2 c [] x [] 0 1 y []\n" + rows);
    EXPECT_TRUE(ReadTableData(*table, source));
    data = table.get();
    return std::make_unique<dmsTable2Function>(std::move(table));
}

TEST_F(TableFamilies, ClampsOrFoldsTheSecondArgument)
{
    TableFamily mach(2, 0);
    TableData* data = nullptr;
    auto function = Member("0.5 0.5 0.5\n3 3 3\n", data);
    ASSERT_TRUE(mach.Add(data, function, 0.0, root));
    double out = 0;
    ASSERT_TRUE(mach.Evaluate(&out, 0, 0.5, 4.0));
    EXPECT_DOUBLE_EQ(out, 3.0);  // clamped to the range 0.5 .. 3

    TableFamily roll(2, 1);
    auto half = Member("0 0 0\n" + ShortestText(kPi) + " 3.14159 3.14159\n", data);
    ASSERT_TRUE(roll.Add(data, half, 0.0, root));
    ASSERT_TRUE(roll.Evaluate(&out, 0, 0.5, -kPi / 6));
    EXPECT_NEAR(out, kPi / 6 * 3.14159 / kPi, 1e-9);  // folded to +30 degrees

    // A full turn: the value at pi is the mean of the values at pi and -pi.
    auto full = Member(ShortestText(-kPi) + " 1 1\n" + ShortestText(kPi) + " 3 3\n", data);
    ASSERT_TRUE(roll.Add(data, full, 1.0, root));
    ASSERT_TRUE(roll.Evaluate(&out, 1, 0.5, kPi));
    EXPECT_NEAR(out, 2.0, 1e-6);
    EXPECT_EQ(roll.Count(), 2);
    roll.Swap(0, 1);
    EXPECT_EQ(roll.Parameter(0), 1.0);

    // A grid that fails its check is not stored.
    auto flat = Member("0 0 0\n", data);
    TableFamily refused(1, 0);
    EXPECT_FALSE(refused.Add(data, flat, 0.0, root));
    EXPECT_EQ(refused.Count(), 0);
    EXPECT_NE(flat, nullptr);  // the caller keeps what was refused
}

}  // namespace
