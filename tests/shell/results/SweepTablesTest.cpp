// The final-results and trajectory tables of the parametric sweep on records filled by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/multirun/dmsComParametricSweep.h"
#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/results/SweepTables.h"

namespace {

using namespace vdresp;

// Parameters a (1, 2, 3 m) and b (10 .. 40), a varying slowest; y = 100 a + b at every point.
dmsComParametricSweep& Sweep3x4(dmsComParametricSweep& sweep)
{
    sweep.variedNames = {"a", "b"};
    sweep.variedUnits = {"[m]", "[]"};
    sweep.valueLists = {{1, 2, 3}, {10, 20, 30, 40}};
    sweep.outputNames = {"y"};
    sweep.outputUnits = {"[]"};
    for (double a : sweep.valueLists[0])
        for (double b : sweep.valueLists[1]) {
            sweep.grid.push_back({a, b});
            sweep.finalOutputs.push_back({100 * a + b});
        }
    return sweep;
}

TEST(SweepTables, OneCurvePerCombinationOfTheOtherParameters)
{
    if (unitSystemList().empty())
        buildUnitSystems();
    dmsComParametricSweep sweep;
    Sweep3x4(sweep);
    auto table = BuildSweepFinalTable(sweep, 0, {true});
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->ColumnCount(), 5);
    ASSERT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->ColumnName(0), "a");
    EXPECT_EQ(table->ColumnLabel(0), "[m]");
    EXPECT_EQ(table->ColumnName(1), "y(b = 10.000000 [])");
    EXPECT_EQ(table->ColumnName(4), "y(b = 40.000000 [])");
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(table->Cell(0, r), r + 1.0);
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(table->Cell(c, r), 100.0 * (r + 1) + 10.0 * c);
    }
    // The second parameter as argument: 3 curves of 4 rows.
    table = BuildSweepFinalTable(sweep, 1, {true});
    ASSERT_EQ(table->ColumnCount(), 4);
    EXPECT_EQ(table->ColumnName(2), "y(a = 2.000000 [m])");
    EXPECT_EQ(table->Cell(2, 3), 240.0);
}

TEST(SweepTables, EdgesOfTheGrid)
{
    dmsComParametricSweep one;
    one.variedNames = {"a"};
    one.variedUnits = {"[]"};
    one.valueLists = {{1, 2, 3, 4, 5}};
    one.outputNames = {"y", "z"};
    one.outputUnits = {"[]", "[]"};
    for (double a : one.valueLists[0]) {
        one.grid.push_back({a});
        one.finalOutputs.push_back({a, -a});
    }
    auto table = BuildSweepFinalTable(one, 0, {true, true});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->ColumnCount(), 3);
    EXPECT_EQ(table->RowCount(), 5);
    EXPECT_EQ(table->ColumnName(1), "y");
    EXPECT_EQ(table->Cell(2, 4), -5.0);

    // A sweep that stopped after 5 of 12 points: the missing columns are gaps.
    dmsComParametricSweep stopped;
    Sweep3x4(stopped);
    stopped.finalOutputs.resize(5);
    table = BuildSweepFinalTable(stopped, 0, {true});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Cell(1, 1), 210.0);
    EXPECT_TRUE(std::isnan(table->Cell(2, 1)));
    EXPECT_TRUE(std::isnan(table->Cell(1, 2)));
    // Grid values are matched exactly: the row of a = 1 takes the three points that match, in sweep order.
    dmsComParametricSweep off;
    Sweep3x4(off);
    off.grid[0][0] = 1.0 + 1e-15;
    table = BuildSweepFinalTable(off, 0, {true});
    EXPECT_EQ(table->Cell(1, 0), 120.0);
    EXPECT_EQ(table->Cell(3, 0), 140.0);
    EXPECT_TRUE(std::isnan(table->Cell(4, 0)));
    // No values of the parameter, or no sensor: nothing.
    dmsComParametricSweep empty;
    Sweep3x4(empty);
    empty.valueLists[0].clear();
    EXPECT_EQ(BuildSweepFinalTable(empty, 0, {true}), nullptr);
    EXPECT_EQ(BuildSweepFinalTable(one, 0, {false, false}), nullptr);
}

TEST(SweepTables, TrajectoriesAgainstTime)
{
    dmsComParametricSweep sweep;
    Sweep3x4(sweep);
    sweep.frameTimes = {{0, 0.5, 1.0}, {0, 0.5}};
    sweep.trajectories = {{{1, 2, 3}}, {{4, 5}}};
    auto tables = BuildSweepTrajectoryTables(sweep, 0, {true});
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->ColumnName(0), "time");
    EXPECT_EQ(tables[0]->ColumnUnit(0)->exponents[2], 1);
    EXPECT_EQ(tables[0]->ColumnName(1), "y(a=1.000000[m],b=10.000000[])");
    EXPECT_EQ(tables[0]->RowCount(), 3);
    EXPECT_EQ(tables[1]->Cell(1, 1), 5.0);
    // Without recorded trajectories: no table.
    sweep.trajectories.clear();
    EXPECT_TRUE(BuildSweepTrajectoryTables(sweep, 0, {true}).empty());
}

}  // namespace
