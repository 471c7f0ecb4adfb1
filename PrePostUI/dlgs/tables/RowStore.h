// The row algorithms that every parameter table shares, over a vector of its own row record: removing a sorted set
// of rows in one pass, moving a set of rows one place up or down, and where the current row goes afterwards. No
// Qt: the table models of both families call these and announce the change in their own way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vd::rows {

// The rows sorted ascending, without duplicates and rows outside 0 .. count - 1, with count appended as the end
// mark of the last block to keep.
inline std::vector<int> withEndMark(std::vector<int> rows, int count)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int r) { return r < 0 || r >= count; }), rows.end());
    rows.push_back(count);
    return rows;
}

// Removes the rows of a set that is sorted ascending and ends with the row count: the kept rows move down into
// the freed places in one pass and keep their order. A set without its end mark would drop the rows after the
// last removed one, so a missing mark is added here.
template <class Row>
void removeMarkedRows(std::vector<Row>& store, std::vector<int> marked)
{
    const int count = static_cast<int>(store.size());
    if (marked.empty() || marked.back() != count)
        marked = withEndMark(std::move(marked), count);
    std::size_t write = 0;
    int read = 0;
    for (int mark : marked) {
        for (; read < mark; ++read, ++write)
            if (write != static_cast<std::size_t>(read))
                store[write] = std::move(store[static_cast<std::size_t>(read)]);
        read = mark + 1;
    }
    store.resize(write);
}

// Moves each row of the ascending set one place up (the row above takes its place); nothing when the set is empty
// or holds row 0 or a row outside the store. True when the rows moved.
template <class Row>
bool moveRowsUp(std::vector<Row>& store, std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() || rows.front() <= 0 || rows.back() >= static_cast<int>(store.size()))
        return false;
    for (int r : rows)
        std::swap(store[static_cast<std::size_t>(r) - 1], store[static_cast<std::size_t>(r)]);
    return true;
}

// The mirror of moveRowsUp: nothing when the set holds the last row.
template <class Row>
bool moveRowsDown(std::vector<Row>& store, std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end(), [](int a, int b) { return a > b; });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty() || rows.back() < 0 || rows.front() >= static_cast<int>(store.size()) - 1)
        return false;
    for (int r : rows)
        std::swap(store[static_cast<std::size_t>(r)], store[static_cast<std::size_t>(r) + 1]);
    return true;
}

// Where the current row stands after a removal: the smallest removed row, or the new last row when that lies
// beyond; -1 when no rows remain.
inline int rowAfterRemoval(int smallestRemoved, int remaining)
{
    if (remaining <= 0)
        return -1;
    return std::min(smallestRemoved, remaining - 1);
}

}  // namespace vd::rows
