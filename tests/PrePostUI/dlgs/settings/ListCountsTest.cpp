// The two counts of the list dialogs that need no window: how many elements a range generates, and which column
// count the matrix view takes.
#include <gtest/gtest.h>

#include "PrePostUI/dlgs/settings/MatrixColumns.h"
#include "model/lists/RangeCount.h"

namespace {

using vd::window::matrixCellOf;
using vd::window::matrixColumnCount;

TEST(RangeCount, TheEndOnTheGridCountsDespiteRounding)
{
    struct Case {
        double start, end, step;
        std::size_t count;
    };
    // floor((end - start) / step) + 1 with exact arithmetic.
    for (const Case c : {Case{0, 1, 0.1, 11}, Case{0, 1, 0.3, 4}, Case{0, 0.3, 0.1, 4}, Case{0, 0.7, 0.1, 8},
                         Case{1, 1, 0.5, 1}, Case{0, 0.29, 0.1, 3}, Case{0, 5, 1, 6}, Case{-0.3, 0, 0.1, 4}})
        EXPECT_EQ(rangeElementCount((c.end - c.start) / c.step), c.count) << c.start << " " << c.end << " " << c.step;
    // 1 .. 1000 at 3 points per decade: 3 decades, 9 steps, 10 points.
    EXPECT_EQ(rangeElementCount(3.0 / (1.0 / 3.0)), 10u);
    // A value clearly below the grid point stays below it.
    EXPECT_EQ(rangeElementCount(2.99999), 3u);
}

TEST(MatrixColumns, TheViewShowsOnlyDivisorsOfTheItemCount)
{
    struct Case {
        int items, asked, last, shown;
    };
    for (const Case c : {Case{6, 4, 1, 6}, Case{6, 4, 6, 3}, Case{6, 8, 3, 6}, Case{6, 2, 1, 2}, Case{6, 5, 6, 3},
                         Case{7, 3, 1, 7}, Case{7, 3, 7, 1}, Case{12, 5, 4, 6}, Case{0, 4, 1, 4}})
        EXPECT_EQ(matrixColumnCount(c.items, c.asked, c.last), c.shown) << c.items << " " << c.asked << " " << c.last;
}

TEST(MatrixColumns, ItemsAreReadByRowsOrByColumns)
{
    // Six items in 3 rows of 2: by rows a b / c d / e f, by columns a d / b e / c f.
    const char* byRows[3][2] = {{"a", "b"}, {"c", "d"}, {"e", "f"}};
    const char* byColumns[3][2] = {{"a", "d"}, {"b", "e"}, {"c", "f"}};
    const char* items = "abcdef";
    for (int k = 0; k < 6; ++k) {
        const auto r = matrixCellOf(k, 3, 2, true);
        EXPECT_EQ(byRows[r.row][r.column][0], items[k]);
        const auto c = matrixCellOf(k, 3, 2, false);
        EXPECT_EQ(byColumns[c.row][c.column][0], items[k]);
    }
}

}  // namespace
