/*
 * Exercises Table and TableD in memory, from growth and thinning to sorting, copying, units and
 * column edits. AddRow takes a pointer to one number per value column; the argument column, if
 * there is one, sits behind the value columns and is numbered by the table. Cell gives the stored
 * number, while Value multiplies it by the factor of the column's unit.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "base/Unit.h"
#include "model/tables/Table.h"

namespace {

// A table of one value column and an argument column holding the given arguments.
Table WithArguments(const std::vector<double>& values, const std::vector<double>& arguments)
{
    Table table(1, 0, true);
    for (double v : values)
        table.AddRow(&v);
    // With one value column the argument column has index 1. The rows have to exist before their
    // argument cells can be overwritten.
    for (std::size_t r = 0; r < arguments.size(); ++r)
        table.Cell(1, static_cast<std::int64_t>(r)) = arguments[r];
    return table;
}

Unit Parsed(const char* text)
{
    // A parse failure is only recorded, since the ASSERT macros cannot be used in a function that
    // returns a value.
    const ParsedUnit parsed = parseUnitExpression(text);
    EXPECT_TRUE(parsed.ok) << text;
    return parsed.unit;
}

TEST(Table, ShapedWithNoRowsHasRoomForTwentyAndDoublesOnGrowth)
{
    Table table(3, 0, false);
    EXPECT_EQ(table.ColumnCount(), 3);
    // Capacity counts cells, not rows: 3 columns by 20 rows are 60 cells, and the 21st row doubles
    // that to 120.
    EXPECT_EQ(table.Capacity(), 3 * 20);
    const double row[3] = {1, 2, 3};
    for (int i = 0; i < 21; ++i)
        table.AddRow(row);
    EXPECT_EQ(table.Capacity(), 3 * 40);
    EXPECT_EQ(table.RowCount(), 21);
    EXPECT_EQ(table.Cell(2, 20), 3.0);
}

TEST(Table, ThinningKeepsEvenlySpacedRowsOfTheWholeStream)
{
    Table table(true, 2, 0, true);
    ASSERT_EQ(table.ColumnCount(), 3);
    // Counters run from 0 to 8192. Once the mask is 1, only counters with a zero lowest bit
    // remain, so 0, 2, ..., 8192 give 4097 rows, and each argument still tells the row's place in
    // the whole stream.
    for (int k = 0; k < 8193; ++k) {
        const double row[2] = {double(k), -double(k)};
        table.AddRow(row);
    }
    ASSERT_EQ(table.RowCount(), 4097);
    EXPECT_EQ(table.RecordingMask(), 1u);
    for (std::int64_t r = 0; r < table.RowCount(); ++r) {
        ASSERT_EQ(table.RowArgument(r), 2 * r) << r;
        ASSERT_EQ(table.Cell(0, r), double(2 * r));
        ASSERT_EQ(table.Cell(1, r), -double(2 * r));
    }
    // 8193 & 1 is 1, so this row is counted but not stored. The next loop therefore goes on at
    // 8194.
    const double odd[2] = {8193, 0};
    table.AddRow(odd);
    EXPECT_EQ(table.RowCount(), 4097);

    // On to the second thinning at counter 16384: every fourth offered row remains.
    for (int k = 8194; k <= 16384; ++k) {
        const double row[2] = {double(k), 0};
        table.AddRow(row);
    }
    EXPECT_EQ(table.RecordingMask(), 3u);
    // Mask 3 keeps the multiples of 4 from 0 to 16384, which is 4097 rows again.
    ASSERT_EQ(table.RowCount(), 4097);
    for (std::int64_t r = 0; r < table.RowCount(); ++r)
        ASSERT_EQ(table.RowArgument(r), 4 * r) << r;
    EXPECT_EQ(table.Capacity(), table.MaximumCapacity());
    EXPECT_EQ(table.MaximumCapacity(), 3 * 8192);
}

TEST(Table, ThinningHalvesALargeInitialCapacity)
{
    Table table(true, 1, 10000, false);
    // 10000 rows exceed the limit of 8192, so the request is halved once to 5000. No row has been
    // dropped yet, hence the mask stays 0.
    EXPECT_EQ(table.Capacity(), 5000);
    EXPECT_EQ(table.RecordingMask(), 0u);
    EXPECT_EQ(table.MaximumCapacity(), 8192);
}

TEST(Table, TheRowCounterIsSixtyFourBit)
{
    // decltype does not run its operand, so no table is built here; a narrower type would stop the
    // build.
    static_assert(std::is_same_v<decltype(Table().RowCounter()), std::int64_t>);
    static_assert(std::is_same_v<decltype(Table().RecordingMask()), std::uint64_t>);
}

TEST(Table, DeletingRowsClosesTheGapInTheArguments)
{
    Table table = WithArguments({10, 11, 12, 13, 14}, {0, 1, 2, 3, 4});
    // Rows 1 and 2 go. The remaining arguments 0, 3, 4 are renumbered to 0, 1, 2, so they match
    // the row indices again.
    table.DeleteRows(1, 2);
    ASSERT_EQ(table.RowCount(), 3);
    const double values[] = {10, 13, 14};
    for (std::int64_t r = 0; r < 3; ++r) {
        EXPECT_EQ(table.RowArgument(r), r);
        EXPECT_EQ(table.Cell(0, r), values[r]);
    }
    // Row 2 exists, but a range that runs past the end is refused whole rather than cut to fit.
    table.DeleteRows(2, 5);  // beyond the rows: nothing
    EXPECT_EQ(table.RowCount(), 3);
}

TEST(Table, ColumnQueriesOutsideTheValueColumns)
{
    Table table(4, 0, true);
    EXPECT_EQ(table.ColumnName(3), "3.");
    EXPECT_EQ(table.ColumnName(0), "0.");
    EXPECT_EQ(table.ColumnName(-1), "");
    EXPECT_EQ(table.ColumnName(4), "");  // the argument column
    EXPECT_EQ(table.ColumnLabel(0), "");
    EXPECT_EQ(table.ColumnUnit(0), nullptr);
    // One explicit name ends the numbered defaults for the whole table, so column 3 changes from
    // "3." to an empty name.
    table.SetColumnName(2, "v");
    EXPECT_EQ(table.ColumnName(2), "v");
    EXPECT_EQ(table.ColumnName(3), "");
}

TEST(Table, MonotonicColumns)
{
    // Both directions count and equal neighbours are allowed, but the column must change
    // somewhere: 1, 1, 1 fails. In the last case even the dip to 1e-12 and back is a change of
    // direction.
    const struct {
        std::vector<double> column;
        bool monotonic;
    } cases[] = {
        {{1, 1, 1}, false}, {{0, 1, 1, 2}, true}, {{0, 2, 1}, false},
        {{5, 0}, true},     {{3, 2, 2, 1}, true}, {{1, 1e-12, 1}, false},
    };
    for (const auto& c : cases) {
        Table table(1, 0, false);
        for (double v : c.column)
            table.AddRow(&v);
        EXPECT_EQ(table.IsColumnMonotonic(0, nullptr), c.monotonic) << c.column.size();
    }
    // Between bounds only the rows from above the lower to before the first above the upper count.
    Table table(1, 0, false);
    for (double v : {0.0, 1.0, 2.0, 3.0, 10.0, 4.0})
        table.AddRow(&v);
    EXPECT_FALSE(table.IsColumnMonotonic(0, nullptr));
    // Only 1, 2, 3 are looked at: 0 lies below the lower bound and 10 ends the range, so the fall
    // from 10 to 4 behind it is not seen.
    const std::pair<double, double> bounds{0.5, 5.0};
    EXPECT_TRUE(table.IsColumnMonotonic(0, &bounds));
}

TEST(Table, SortingMovesWholeRows)
{
    const double keys[] = {3, 4, 0, 4, 1, 4, 2, 3};
    Table table(2, 0, false);
    for (int i = 0; i < 8; ++i) {
        // The key 4 in row 3 gives 403, and 403 / 100 is 4 again. The order among equal keys is
        // not checked.
        const double row[2] = {keys[i], keys[i] * 100 + i};
        table.AddRow(row);
    }
    table.SortRowsByColumn(0);
    const double sorted[] = {0, 1, 2, 3, 3, 4, 4, 4};
    for (std::int64_t r = 0; r < 8; ++r) {
        EXPECT_EQ(table.Cell(0, r), sorted[r]);
        // Each row's other cell came along: it still encodes its key.
        EXPECT_EQ(static_cast<int>(table.Cell(1, r)) / 100, static_cast<int>(sorted[r]));
    }
}

TEST(Table, ACopyNumbersItsRowsAfresh)
{
    Table table = WithArguments({5, 6, 7}, {0, 4, 8});
    table.SetColumnName(0, "v");
    table.SetColumnUnit(0, Parsed("mm"));
    // The arguments 0, 4, 8 are not carried over; cells, names and units are.
    Table copy(table);
    ASSERT_EQ(copy.RowCount(), 3);
    for (std::int64_t r = 0; r < 3; ++r) {
        EXPECT_EQ(copy.RowArgument(r), r);
        EXPECT_EQ(copy.Cell(0, r), table.Cell(0, r));
    }
    EXPECT_EQ(copy.ColumnName(0), "v");
    ASSERT_NE(copy.ColumnUnit(0), nullptr);
    EXPECT_DOUBLE_EQ(copy.ColumnUnit(0)->factor, 0.001);

    // The target starts with another shape, three columns and five rows without arguments, to show
    // that assignment replaces all of it.
    Table assigned(3, 5, false);
    assigned = table;
    EXPECT_EQ(assigned.ValueColumnCount(), 1);
    EXPECT_TRUE(assigned.HasArgumentColumn());
    EXPECT_EQ(assigned.RowArgument(2), 2);
    EXPECT_EQ(assigned.Format().width, 13);
}

TEST(Table, ValueScalesByTheUnitAndIsSafeWithoutUnits)
{
    Table plain(2, 0, false);
    const double row[2] = {3, 4};
    plain.AddRow(row);
    EXPECT_EQ(plain.Value(0, 0), 3.0);
    EXPECT_EQ(plain.Value(1, 0), 4.0);
    // A unit on column 1 must not disturb column 0, which has none and keeps a factor of 1.
    plain.SetColumnUnit(1, Parsed("mm"));
    EXPECT_EQ(plain.Value(0, 0), 3.0);  // a fresh unit counts in SI
    EXPECT_DOUBLE_EQ(plain.Value(1, 0), 0.004);

    TableD noFactors(1, 0, false);
    noFactors.AddRow(row);
    EXPECT_EQ(noFactors.Value(0, 0), 3.0);
    // The D variant sets the factor along with the unit: 3 km become 3000.
    noFactors.SetColumnUnitD(0, Parsed("km"));
    EXPECT_DOUBLE_EQ(noFactors.Value(0, 0), 3000.0);

    // Building a TableD from a Table derives the factors from the units already set, so 4 mm read
    // as 0.004.
    TableD fromTable(plain);
    ASSERT_TRUE(fromTable.HasFactors());
    EXPECT_DOUBLE_EQ(fromTable.Value(1, 0), 0.004);
}

TEST(TableD, AppendingALongerColumnPadsTheOldOnes)
{
    TableD table(2, 0, true);
    for (int r = 0; r < 3; ++r) {
        const double row[2] = {double(r), double(10 + r)};
        table.AddRow(row);
    }
    TableD other(1, 0, false);
    for (int r = 0; r < 5; ++r) {
        const double v = 100 + r;
        other.AddRow(&v);
    }
    other.SetColumnName(0, "w");
    other.SetColumnUnitD(0, Parsed("mm"));
    // The last argument multiplies the copied cells, so 100 to 104 become 200 to 208. The two
    // older columns are filled with zeros up to five rows, and their column length of 3 is what
    // tells this padding from data.
    table.AppendColumn(other, 0, 2.0);

    ASSERT_EQ(table.RowCount(), 5);
    ASSERT_EQ(table.ValueColumnCount(), 3);
    EXPECT_EQ(table.ColumnLength(0), 3);
    EXPECT_EQ(table.ColumnLength(1), 3);
    EXPECT_EQ(table.ColumnLength(2), 5);
    for (std::int64_t r = 3; r < 5; ++r) {
        EXPECT_EQ(table.Cell(0, r), 0.0);
        EXPECT_EQ(table.Cell(1, r), 0.0);
    }
    for (std::int64_t r = 0; r < 5; ++r) {
        EXPECT_EQ(table.Cell(2, r), 2.0 * (100 + r));
        EXPECT_EQ(table.RowArgument(r), r);
    }
    EXPECT_EQ(table.ColumnName(2), "w");
    // Taking in a named column leaves the older ones with their numbered defaults, unlike a call
    // of SetColumnName.
    EXPECT_EQ(table.ColumnName(0), "0.");
    EXPECT_DOUBLE_EQ(table.Factor(2), 0.001);
    // 101 is doubled to 202 on appending, and the factor 0.001 of mm makes it 0.202.
    EXPECT_DOUBLE_EQ(table.Value(2, 1), 0.202);
    EXPECT_FALSE(table.Thinning());
}

TEST(TableD, SwappingColumnsSwapsTheirLengthsAndCells)
{
    TableD table(2, 0, false);
    for (int r = 0; r < 5; ++r) {
        const double row[2] = {r < 3 ? double(r) : 0.0, double(10 + r)};
        table.AddRow(row);
    }
    // The zeros in rows 3 and 4 are declared as padding here; the length has to move with the
    // cells when the columns are swapped.
    table.SetColumnLength(0, 3);
    table.SetColumnName(0, "a");
    table.SetColumnName(1, "b");
    table.SetColumnUnitD(1, Parsed("s"));
    table.SwapColumns(0, 1);
    EXPECT_EQ(table.ColumnLength(0), 5);
    EXPECT_EQ(table.ColumnLength(1), 3);
    EXPECT_EQ(table.ColumnName(0), "b");
    for (std::int64_t r = 0; r < 5; ++r)
        EXPECT_EQ(table.Cell(0, r), 10.0 + r);
    EXPECT_EQ(table.ColumnUnit(0)->exponents[kTime], 1);
}

TEST(TableD, DeletingAColumnAndTheArgumentColumn)
{
    TableD table(3, 0, true);
    for (int r = 0; r < 4; ++r) {
        const double row[3] = {double(r), 10.0 + r, 20.0 + r};
        table.AddRow(row);
    }
    table.SetColumnName(0, "a");
    table.SetColumnName(1, "b");
    table.SetColumnName(2, "c");
    // The flag says whether the argument column goes too. With false, two value columns and the
    // arguments are left.
    table.DeleteColumn(1, false);
    ASSERT_EQ(table.ColumnCount(), 3);
    EXPECT_EQ(table.ColumnName(1), "c");
    EXPECT_EQ(table.Cell(1, 3), 23.0);
    EXPECT_EQ(table.RowArgument(3), 3);
    table.DeleteColumn(0, true);
    ASSERT_EQ(table.ColumnCount(), 1);
    EXPECT_FALSE(table.HasArgumentColumn());
    // Deleting columns shrinks the storage to what is used: 1 column by 4 rows.
    EXPECT_EQ(table.Capacity(), 4);
    EXPECT_EQ(table.Cell(0, 2), 22.0);
}

}  // namespace

TEST(TableD, ThinningTableFromDimensionsHasNoFactorsUntilAUnitIsSet)
{
    TableD table(true, 1, 0, true);
    EXPECT_TRUE(table.Thinning());
    EXPECT_TRUE(table.HasArgumentColumn());
    // The bound is inclusive: 8193 rows are needed, as the row with counter 8192 is the one that
    // sets off thinning.
    for (int i = 0; i <= 8192; ++i) {
        const double v = i;
        table.AddRow(&v);
    }
    EXPECT_LE(table.RowCount(), kThinnedTableRows);
    EXPECT_EQ(table.RowArgument(1), 2);  // every second record kept
    EXPECT_FALSE(table.HasFactors());
    EXPECT_EQ(table.Value(0, 1), 2.0);
    table.SetColumnUnitD(0, Parsed("mm"));
    EXPECT_TRUE(table.HasFactors());
    EXPECT_DOUBLE_EQ(table.Value(0, 1), 0.002);
}
