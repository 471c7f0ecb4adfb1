// The column count of the list dialog's matrix view: the view shows the items in full rows only, so the count it
// takes is always a divisor of the item count. No Qt here.
#pragma once

namespace vd::window {

// The count shown when `asked` columns are asked for `items` items after `last` columns: at most the item count;
// a count that does not divide the items steps up (when above the last count) or down until it does. Zero items
// leave the asked count.
inline int matrixColumnCount(int items, int asked, int last)
{
    if (items <= 0)
        return asked;
    if (asked < 1)
        asked = 1;
    if (items < asked)
        return items;
    const int step = asked > last ? 1 : -1;
    int count = asked;
    while (items % count != 0)
        count += step;
    return count;
}

// Where item k stands in a matrix of `columns` columns and `rows` rows, read by rows or by columns.
struct MatrixCell {
    int row = 0;
    int column = 0;
};
inline MatrixCell matrixCellOf(int k, int rows, int columns, bool byRows)
{
    if (byRows)
        return {k / columns, k % columns};
    return {k % rows, k / rows};
}

}  // namespace vd::window
