#include "solver/linalg/BlockSparseMatrix.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>

#include "solver/linalg/BlockSparseKernels.h"

namespace {

// x[r] -= Σ_c a(r, c)·y[c] for the rows of xi (the sums by rising c), the block stored by rows (a[r·nc + c], as
// RowVector::Subtract takes it) or by columns (a[c·n + r]): the same products and differences for every row, two
// rows at a time.
template <bool ByColumns, int N>
[[gnu::always_inline]] inline void SubtractBlock(blocksparse::RowVector<N>& xi, const double* a, const double* y,
                                                 int nc)
{
#if defined(__SSE2__)
    if constexpr (N > 1) {
        constexpr int pairs = N / 2;
        constexpr int columnStep = ByColumns ? N : 1;
        __m128d v[pairs];
#pragma GCC unroll 6
        for (int p = 0; p < pairs; ++p)
            v[p] = _mm_loadu_pd(xi.v + 2 * p);
        double last = xi.v[N - 1];
        for (int c = 0; c < nc; ++c, a += columnStep) {
            const double yc = y[c];
            const __m128d both = _mm_set1_pd(yc);
#pragma GCC unroll 6
            for (int p = 0; p < pairs; ++p) {
                __m128d column;
                if constexpr (ByColumns)
                    column = _mm_loadu_pd(a + 2 * p);
                else
                    column = _mm_loadh_pd(_mm_load_sd(a + 2 * p * nc), a + (2 * p + 1) * nc);
                v[p] = _mm_sub_pd(v[p], _mm_mul_pd(column, both));
            }
            if constexpr (N % 2 == 1)
                last -= a[ByColumns ? N - 1 : (N - 1) * nc] * yc;
        }
#pragma GCC unroll 6
        for (int p = 0; p < pairs; ++p)
            _mm_storeu_pd(xi.v + 2 * p, v[p]);
        if constexpr (N % 2 == 1)
            xi.v[N - 1] = last;
        return;
    }
#endif
    if constexpr (!ByColumns) {
        xi.Subtract(a, y, nc);
    } else if constexpr (N > 0) {
        for (int c = 0; c < nc; ++c, a += N)
            for (int r = 0; r < N; ++r)
                xi.v[r] -= a[r] * y[c];
    } else {
        for (int r = 0; r < xi.n; ++r)
            for (int c = 0; c < nc; ++c)
                xi.x[r] -= a[c * xi.n + r] * y[c];
    }
}

// The forward substitution from block row `start` on and the backward substitution of a factor's row lists, the
// blocks off the diagonal read from offDiagonal by rows or (ByColumns) by columns. The forward substitution leaves
// out the blocks in the columns before skipBelow (0 or start), which would take products with zeros.
template <bool ByColumns, class Entry>
void Substitute(double* x, int start, int skipBelow, int rows, const int* sizes, const int* offsets,
                const Entry* entries, const int* first, const int* diagonals, const double* values,
                const double* offDiagonal)
{
    using blocksparse::RowVector;
    using blocksparse::WithBlockSize;
    for (int i = start; i < rows; ++i) {
        const int ni = sizes[i];
        const int diagonal = diagonals[i];
        WithBlockSize(ni, [&](auto N) {
            RowVector<decltype(N)::value> xi(x + offsets[i], ni);
            int b = first[i];
            while (b < diagonal && entries[b].column < skipBelow)
                ++b;
            for (; b < diagonal; ++b)
                SubtractBlock<ByColumns>(xi, offDiagonal + entries[b].values, x + entries[b].x, entries[b].size);
            xi.ForwardUnitLower(values + entries[diagonal].values);
            xi.End();
        });
    }
    for (int i = rows - 1; i >= 0; --i) {
        const int ni = sizes[i];
        const int diagonal = diagonals[i];
        const int end = first[i + 1];
        WithBlockSize(ni, [&](auto N) {
            RowVector<decltype(N)::value> xi(x + offsets[i], ni);
            for (int b = diagonal + 1; b < end; ++b)
                SubtractBlock<ByColumns>(xi, offDiagonal + entries[b].values, x + entries[b].x, entries[b].size);
            xi.BackwardUpper(values + entries[diagonal].values);
            xi.End();
        });
    }
}

// The block rows' values between the original order (at originals[order[i]]) and the stored one (at stored[i]),
// each row's few values copied in place, where std::copy_n calls memcpy for each.
template <bool ToStored>
void CopyBlockRows(int rows, const int* sizes, const int* stored, const int* order, const int* originals,
                   const double* from, double* to)
{
    for (int i = 0; i < rows; ++i) {
        const int o = originals[order[i]];
        const double* a = from + (ToStored ? o : stored[i]);
        double* b = to + (ToStored ? stored[i] : o);
        blocksparse::WithBlockSize(sizes[i], [&](auto N) {
            constexpr int n = decltype(N)::value;
            if constexpr (n > 0) {
#pragma GCC unroll 12
                for (int k = 0; k < n; ++k)
                    b[k] = a[k];
            } else {
                std::copy_n(a, sizes[i], b);
            }
        });
    }
}

// to[c·n + r] = from[r·nc + c]: an n×nc block stored by rows copied by columns.
void CopyByColumns(const double* from, int n, int nc, double* to)
{
    blocksparse::WithBlockSize(n, [&](auto N) {
        constexpr int rows = decltype(N)::value;
        if constexpr (rows > 0) {
            for (int c = 0; c < nc; ++c, to += rows)
#pragma GCC unroll 12
                for (int r = 0; r < rows; ++r)
                    to[r] = from[r * nc + c];
        } else {
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < nc; ++c)
                    to[c * n + r] = from[r * nc + c];
        }
    });
}

}  // namespace

namespace {

// The global operator new and delete, as std::allocator calls them (the polymorphic default calls the aligned forms).
class PlainHeap final : public std::pmr::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t) override { return ::operator new(bytes); }
    void do_deallocate(void* p, std::size_t, std::size_t) override { ::operator delete(p); }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace

std::pmr::memory_resource* BlockSparseMatrix::HeapStorage()
{
    static PlainHeap heap;
    return &heap;
}

BlockSparseMatrix::BlockSparseMatrix() : BlockSparseMatrix(HeapStorage()) {}

BlockSparseMatrix::BlockSparseMatrix(const BlockSparseMatrix& other) : BlockSparseMatrix() { *this = other; }

BlockSparseMatrix::BlockSparseMatrix(std::pmr::memory_resource* storage)
    : rowSize_(storage), rowHead_(storage), columnSize_(storage), blocks_(storage), values_(storage),
      rowOffset_(storage), columnOffset_(storage), diagonal_(storage), work_(storage), pivots_(storage),
      order_(storage), position_(storage), originalOffset_(storage), entries_(storage), rowFirst_(storage),
      rowDiagonal_(storage), solveEntries_(storage), solveValues_(storage), solveFirst_(storage),
      solveDiagonal_(storage)
{
    rowSize_.reserve(1);
    columnSize_.reserve(1);
    blocks_.reserve(2);
    blocks_.emplace_back();  // record 0 never holds a block
}

void BlockSparseMatrix::AddBlockRow(int size)
{
    rowSize_.push_back(size);
    rowHead_.push_back(0);
    rowListsReady_ = false;
}

void BlockSparseMatrix::AddBlockColumn(int size)
{
    columnSize_.push_back(size);
    rowListsReady_ = false;
}

int BlockSparseMatrix::FindBlock(int row, int column) const { return FindStoredBlock(Stored(row), Stored(column)); }

int BlockSparseMatrix::AddBlock(int row, int column) { return AddStoredBlock(Stored(row), Stored(column)); }

int BlockSparseMatrix::FindStoredBlock(int row, int column) const
{
    for (int b = rowHead_[static_cast<std::size_t>(row)]; b; b = blocks_[b].next) {
        if (blocks_[b].column == column)
            return b;
        if (blocks_[b].column > column)
            break;
    }
    return 0;
}

int BlockSparseMatrix::AddStoredBlock(int row, int column)
{
    int previous = 0;
    int current = rowHead_[static_cast<std::size_t>(row)];
    while (current && blocks_[current].column < column) {
        previous = current;
        current = blocks_[current].next;
    }
    if (current && blocks_[current].column == column)
        return current;
    const int index = static_cast<int>(blocks_.size());
    blocks_.push_back({valueCount_, column, current, row});
    valueCount_ += RowSize(row) * ColumnSize(column);
    if (previous)
        blocks_[previous].next = index;
    else
        rowHead_[static_cast<std::size_t>(row)] = index;
    rowListsReady_ = false;
    return index;
}

void BlockSparseMatrix::AddBlocks(const std::vector<std::pair<int, int>>& list)
{
    if (list.empty())
        return;
    // The list by stored row (counted, then placed), the places within a row rising.
    const std::size_t rows = rowSize_.size();
    std::vector<int> start(rows + 1, 0);
    for (const auto& [row, column] : list)
        ++start[static_cast<std::size_t>(Stored(row)) + 1];
    for (std::size_t r = 0; r < rows; ++r)
        start[r + 1] += start[r];
    struct Candidate {
        int column = 0;
        int place = 0;
    };
    std::vector<Candidate> byRow(list.size());
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < list.size(); ++k) {
            const auto r = static_cast<std::size_t>(Stored(list[k].first));
            byRow[static_cast<std::size_t>(fill[r]++)] = {Stored(list[k].second), static_cast<int>(k)};
        }
    }
    // Each row's candidates by column, then place: the first of a column not in the row yet makes its block.
    std::vector<int> made(list.size(), 0);
    bool any = false;
    for (std::size_t r = 0; r < rows; ++r) {
        const auto first = byRow.begin() + start[r], last = byRow.begin() + start[r + 1];
        if (first == last)
            continue;
        std::sort(first, last, [](const Candidate& a, const Candidate& b) {
            return a.column < b.column || (a.column == b.column && a.place < b.place);
        });
        int b = rowHead_[r];
        for (auto c = first; c != last; ++c) {
            if (c != first && c->column == (c - 1)->column)
                continue;
            while (b && blocks_[static_cast<std::size_t>(b)].column < c->column)
                b = blocks_[static_cast<std::size_t>(b)].next;
            if (b && blocks_[static_cast<std::size_t>(b)].column == c->column)
                continue;
            made[static_cast<std::size_t>(c->place)] = -1;
            any = true;
        }
    }
    if (!any)
        return;
    // Indexes and values in the list's order.
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (!made[k])
            continue;
        const int row = Stored(list[k].first), column = Stored(list[k].second);
        made[k] = static_cast<int>(blocks_.size());
        blocks_.push_back({valueCount_, column, 0, row});
        valueCount_ += RowSize(row) * ColumnSize(column);
    }
    // Linked into their rows, which both run by rising column.
    for (std::size_t r = 0; r < rows; ++r) {
        int previous = 0;
        int current = rowHead_[r];
        for (int i = start[r]; i < start[r + 1]; ++i) {
            const Candidate& c = byRow[static_cast<std::size_t>(i)];
            const int index = made[static_cast<std::size_t>(c.place)];
            if (!index)
                continue;
            while (current && blocks_[static_cast<std::size_t>(current)].column < c.column) {
                previous = current;
                current = blocks_[static_cast<std::size_t>(current)].next;
            }
            blocks_[static_cast<std::size_t>(index)].next = current;
            if (previous)
                blocks_[static_cast<std::size_t>(previous)].next = index;
            else
                rowHead_[r] = index;
            previous = index;
        }
    }
    rowListsReady_ = false;
}

bool BlockSparseMatrix::PatternStarts(const BlockSparseMatrix& other) const
{
    if (!order_.empty() || !other.order_.empty() || blocks_.size() > other.blocks_.size() ||
        rowSize_ != other.rowSize_ || columnSize_ != other.columnSize_)
        return false;
    for (std::size_t b = 1; b < blocks_.size(); ++b)
        if (blocks_[b].row != other.blocks_[b].row || blocks_[b].column != other.blocks_[b].column)
            return false;
    return true;
}

void BlockSparseMatrix::AddStructure(const BlockSparseMatrix& other)
{
    // Other holds this structure first: one by one its blocks would be found, then made as other made them (same
    // indexes, offsets and rows); or it is this structure's start, and nothing is added.
    if (PatternStarts(other)) {
        if (other.blocks_.size() > blocks_.size()) {
            blocks_ = other.blocks_;
            rowHead_ = other.rowHead_;
            valueCount_ = other.valueCount_;
            rowListsReady_ = false;
        }
        return;
    }
    if (other.PatternStarts(*this))
        return;
    std::vector<std::pair<int, int>> list;
    list.reserve(other.blocks_.size() - 1);
    for (std::size_t b = 1; b < other.blocks_.size(); ++b)
        list.emplace_back(other.Original(other.blocks_[b].row), other.Original(other.blocks_[b].column));
    AddBlocks(list);
}

void BlockSparseMatrix::ComputeOffsets()
{
    rowOffset_.assign(rowSize_.size(), 0);
    for (std::size_t r = 1; r < rowSize_.size(); ++r)
        rowOffset_[r] = rowOffset_[r - 1] + rowSize_[r - 1];
    columnOffset_.assign(columnSize_.size(), 0);
    for (std::size_t c = 1; c < columnSize_.size(); ++c)
        columnOffset_[c] = columnOffset_[c - 1] + columnSize_[c - 1];
}

void BlockSparseMatrix::FinishStructure()
{
    values_.resize(static_cast<std::size_t>(valueCount_));
    ComputeOffsets();
    valuesReady_ = true;
}

void BlockSparseMatrix::FinishPattern() { ComputeOffsets(); }

void BlockSparseMatrix::Clear()
{
    rowSize_.clear();
    rowHead_.clear();
    columnSize_.clear();
    blocks_.resize(1);
    values_.clear();
    valueCount_ = 0;
    rowOffset_.clear();
    columnOffset_.clear();
    diagonal_.clear();
    work_.clear();
    pivots_.clear();
    valuesReady_ = false;
    factorStructure_ = false;
    order_.clear();
    position_.clear();
    originalOffset_.clear();
    entries_.clear();
    rowFirst_.clear();
    rowDiagonal_.clear();
    rowListsReady_ = false;
    missingDiagonal_ = false;
    symmetricPattern_ = false;
    lowerFinite_ = false;
    solveListsReady_ = false;
}

void BlockSparseMatrix::CopyFrom(const BlockSparseMatrix& other)
{
    rowSize_ = other.rowSize_;
    rowHead_ = other.rowHead_;
    columnSize_ = other.columnSize_;
    blocks_ = other.blocks_;
    valueCount_ = other.valueCount_;
    valuesReady_ = other.valuesReady_;
    factorStructure_ = other.factorStructure_;
    if (other.valuesReady_)
        values_ = other.values_;
    else
        values_.clear();
    rowOffset_ = other.rowOffset_;
    columnOffset_ = other.columnOffset_;
    if (other.factorStructure_)
        diagonal_ = other.diagonal_;
    else
        diagonal_.clear();
    work_.assign(other.factorStructure_ ? other.work_.size() : 0, 0.0);
    pivots_.clear();
    order_ = other.order_;
    position_ = other.position_;
    originalOffset_ = other.originalOffset_;
    entries_ = other.entries_;
    rowFirst_ = other.rowFirst_;
    rowDiagonal_ = other.rowDiagonal_;
    rowListsReady_ = other.rowListsReady_;
    missingDiagonal_ = other.missingDiagonal_;
    symmetricPattern_ = other.symmetricPattern_;
    lowerFinite_ = false;
    solveListsReady_ = false;
}

void BlockSparseMatrix::ZeroValues()
{
    std::fill(values_.begin(), values_.begin() + valueCount_, 0.0);
    lowerFinite_ = false;
}

void BlockSparseMatrix::CopyValues(const BlockSparseMatrix& source)
{
    lowerFinite_ = false;
    if (order_ != source.order_) {
        // The blocks stand elsewhere: copied one by one.
        ZeroValues();
        AddScaledBlocks(source, 1.0);
        return;
    }
    const auto n = static_cast<std::size_t>(source.valueCount_);
    std::copy(source.values_.begin(), source.values_.begin() + static_cast<std::ptrdiff_t>(n), values_.begin());
    std::fill(values_.begin() + static_cast<std::ptrdiff_t>(n), values_.begin() + valueCount_, 0.0);
}

void BlockSparseMatrix::AddScaledBlocks(const BlockSparseMatrix& other, double x)
{
    lowerFinite_ = false;
    for (std::size_t b = 1; b < other.blocks_.size(); ++b) {
        const Block& ob = other.blocks_[b];
        const int mine = FindBlock(other.Original(ob.row), other.Original(ob.column));
        if (!mine)
            continue;
        const int n = other.RowSize(ob.row) * other.ColumnSize(ob.column);
        blocksparse::AddScaledValues(BlockValues(mine), other.BlockValues(static_cast<int>(b)), n, x);
    }
}

void BlockSparseMatrix::SubtractValues(const BlockSparseMatrix& other) { AddScaledBlocks(other, -1.0); }

void BlockSparseMatrix::AddScaled(const BlockSparseMatrix& other, double x) { AddScaledBlocks(other, x); }

int BlockSparseMatrix::TotalRows() const
{
    int n = 0;
    for (int s : rowSize_)
        n += s;
    return n;
}

int BlockSparseMatrix::TotalColumns() const
{
    int n = 0;
    for (int s : columnSize_)
        n += s;
    return n;
}

void BlockSparseMatrix::ToDense(DoubleArray& out) const
{
    const int rows = TotalRows(), cols = TotalColumns();
    std::vector<int> rowOffset(rowSize_.size(), 0), columnOffset(columnSize_.size(), 0);
    for (std::size_t r = 1; r < rowSize_.size(); ++r)
        rowOffset[r] = rowOffset[r - 1] + rowSize_[r - 1];
    for (std::size_t c = 1; c < columnSize_.size(); ++c)
        columnOffset[c] = columnOffset[c - 1] + columnSize_[c - 1];
    out = DoubleArray(static_cast<std::int64_t>(rows) * cols);
    out.fill(0.0);
    if (!valuesReady_)
        return;
    for (std::size_t b = 1; b < blocks_.size(); ++b) {
        const Block& bk = blocks_[b];
        const int nr = RowSize(bk.row), nc = ColumnSize(bk.column);
        const double* v = BlockValues(static_cast<int>(b));
        const int r0 = order_.empty() ? rowOffset[static_cast<std::size_t>(bk.row)] : RowOffset(Original(bk.row));
        const int c0 =
            order_.empty() ? columnOffset[static_cast<std::size_t>(bk.column)] : ColumnOffset(Original(bk.column));
        for (int i = 0; i < nr; ++i)
            for (int j = 0; j < nc; ++j)
                out[static_cast<std::int64_t>(r0 + i) * cols + c0 + j] = v[i * nc + j];
    }
}

void BlockSparseMatrix::Reorder(int lateFrom)
{
    const int n = BlockRowCount();
    // The symmetric block graph, then minimum degree: the block row of fewest neighbours (the lowest index among
    // equals) is eliminated next, and its neighbours become neighbours of each other.
    std::vector<std::vector<int>> adjacent(static_cast<std::size_t>(n));
    for (std::size_t b = 1; b < blocks_.size(); ++b) {
        const int r = blocks_[b].row;
        const int c = blocks_[b].column;
        if (r == c)
            continue;
        adjacent[static_cast<std::size_t>(r)].push_back(c);
        adjacent[static_cast<std::size_t>(c)].push_back(r);
    }
    for (std::vector<int>& a : adjacent) {
        std::sort(a.begin(), a.end());
        a.erase(std::unique(a.begin(), a.end()), a.end());
    }
    std::vector<char> eliminated(static_cast<std::size_t>(n), 0);
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    std::vector<int> merged;
    for (int step = 0; step < n; ++step) {
        int best = -1;
        std::size_t fewest = 0;
        // The late rows wait until every earlier one is gone (then the first steps took exactly those).
        const int first = lateFrom >= 0 && step >= lateFrom ? lateFrom : 0;
        const int end = lateFrom >= 0 && step < lateFrom ? lateFrom : n;
        for (int i = first; i < end; ++i)
            if (!eliminated[static_cast<std::size_t>(i)] &&
                (best < 0 || adjacent[static_cast<std::size_t>(i)].size() < fewest)) {
                best = i;
                fewest = adjacent[static_cast<std::size_t>(i)].size();
            }
        eliminated[static_cast<std::size_t>(best)] = 1;
        order.push_back(best);
        const std::vector<int> neighbours = std::move(adjacent[static_cast<std::size_t>(best)]);
        adjacent[static_cast<std::size_t>(best)].clear();
        for (const int v : neighbours) {
            std::vector<int>& a = adjacent[static_cast<std::size_t>(v)];
            merged.clear();
            std::set_union(a.begin(), a.end(), neighbours.begin(), neighbours.end(), std::back_inserter(merged));
            a.clear();
            for (const int w : merged)
                if (w != v && w != best)
                    a.push_back(w);
        }
    }
    // The structure again in that order, the rows' sizes and the original offsets kept.
    std::vector<int> offsets(static_cast<std::size_t>(n), 0);
    for (std::size_t r = 1; r < static_cast<std::size_t>(n); ++r)
        offsets[r] = offsets[r - 1] + rowSize_[r - 1];
    const std::vector<Block> kept(blocks_.begin() + 1, blocks_.end());
    const std::vector<int> sizes(rowSize_.begin(), rowSize_.end());
    order_.assign(order.begin(), order.end());
    position_.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        position_[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;
    originalOffset_.assign(offsets.begin(), offsets.end());
    for (int i = 0; i < n; ++i) {
        rowSize_[static_cast<std::size_t>(i)] = sizes[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        columnSize_[static_cast<std::size_t>(i)] = rowSize_[static_cast<std::size_t>(i)];
    }
    std::fill(rowHead_.begin(), rowHead_.end(), 0);
    blocks_.resize(1);
    valueCount_ = 0;
    for (const Block& b : kept)
        AddBlock(b.row, b.column);
}

void BlockSparseMatrix::SymbolicFactorise(bool reorder, int lateFrom)
{
    // Only a square structure of equal row and column sizes is reordered.
    if (reorder && order_.empty() && rowSize_ == columnSize_ && BlockRowCount() > 2)
        Reorder(lateFrom < BlockRowCount() ? lateFrom : -1);
    const int rows = BlockRowCount();
    diagonal_.assign(static_cast<std::size_t>(rows), 0);
    for (int i = 0; i < rows; ++i) {
        int b = rowHead_[static_cast<std::size_t>(i)];
        while (b && blocks_[b].column < i)
            b = blocks_[b].next;
        diagonal_[static_cast<std::size_t>(i)] = b;
    }
    for (int row = 1; row < rows; ++row) {
        const int diagonal = diagonal_[static_cast<std::size_t>(row)];
        for (int b = rowHead_[static_cast<std::size_t>(row)]; b && b != diagonal; b = blocks_[b].next) {
            const int k = blocks_[b].column;
            for (int u = blocks_[diagonal_[static_cast<std::size_t>(k)]].next; u; u = blocks_[u].next)
                AddStoredBlock(row, blocks_[u].column);
        }
    }
    values_.resize(static_cast<std::size_t>(valueCount_));
    ComputeOffsets();
    work_.assign(static_cast<std::size_t>(TotalRows()), 0.0);
    valuesReady_ = true;
    factorStructure_ = true;
    BuildRowLists();
}

void BlockSparseMatrix::BuildRowLists()
{
    ComputeOffsets();
    const int rows = BlockRowCount();
    entries_.clear();
    entries_.reserve(blocks_.size() - 1);
    rowFirst_.assign(static_cast<std::size_t>(rows) + 1, 0);
    rowDiagonal_.assign(static_cast<std::size_t>(rows), 0);
    missingDiagonal_ = false;
    for (int i = 0; i < rows; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        rowFirst_[ui] = static_cast<int>(entries_.size());
        const int diagonal = ui < diagonal_.size() ? diagonal_[ui] : 0;
        int at = -1;
        for (int b = rowHead_[ui]; b; b = blocks_[b].next) {
            const int column = blocks_[b].column;
            if (b == diagonal && column == i)
                at = static_cast<int>(entries_.size());
            // The column's part of Solve's vector stands where the block row of that index does.
            const int x = column < rows ? rowOffset_[static_cast<std::size_t>(column)] : 0;
            entries_.push_back({blocks_[b].offset, x, ColumnSize(column), column});
        }
        if (at < 0) {
            missingDiagonal_ = true;
            at = static_cast<int>(entries_.size());
        }
        rowDiagonal_[ui] = at;
    }
    rowFirst_[static_cast<std::size_t>(rows)] = static_cast<int>(entries_.size());
    lowerFinite_ = false;
    symmetricPattern_ = rowSize_ == columnSize_;
    for (int i = 0; i < rows && symmetricPattern_; ++i)
        for (int b = rowHead_[static_cast<std::size_t>(i)]; b && symmetricPattern_; b = blocks_[b].next)
            symmetricPattern_ = blocks_[b].column < rows && FindStoredBlock(blocks_[b].column, i) != 0;
    rowListsReady_ = true;
}

bool BlockSparseMatrix::Factorise(double tolerance)
{
    using blocksparse::WithBlockSize;
    if (!rowListsReady_)
        BuildRowLists();
    solveListsReady_ = false;
    lowerFinite_ = false;
    pivots_.clear();
    // Without its diagonal block a block row has no pivots to eliminate with.
    if (missingDiagonal_)
        return false;
    const int rows = BlockRowCount();
    const int* sizes = rowSize_.data();
    const RowEntry* entries = entries_.data();
    const int* first = rowFirst_.data();
    const int* diagonals = rowDiagonal_.data();
    double* values = values_.data();
    for (int i = 0; i < rows; ++i) {
        const int n = sizes[i];
        const double* d = values + entries[diagonals[i]].values;
        for (int r = 0; r < n; ++r) {
            const double v = std::fabs(d[r * n + r]);
            if (!(v >= 1e-16))
                return false;
            pivots_.push_back(v);
        }
    }
    for (int j = 0; j < rows; ++j) {
        const int nj = sizes[j];
        const int diagonal = diagonals[j];
        const int end = first[j + 1];
        // Blocks left of the diagonal: L_jk = A_jk U_kk⁻¹, then the rest of row j loses L_jk U_k·.
        for (int b = first[j]; b < diagonal; ++b) {
            const int k = entries[b].column;
            const int nk = sizes[k];
            const int dk = diagonals[k];
            double* l = values + entries[b].values;
            // A block that is zero (a coupling its values leave empty, or fill-in from such blocks only) stays
            // zero and takes nothing off the rest of its row.
            if (std::all_of(l, l + nj * nk, [](double v) { return v == 0; }))
                continue;
            const double* u = values + entries[dk].values;
            WithBlockSize(nk, [&](auto K) { blocksparse::RightUpperSolve<decltype(K)::value>(l, u, nj, nk); });
            // Row j's blocks and row k's upper blocks both run by rising column: row j is walked along with
            // them instead of searched for each (a full pattern made that search the bulk of the work).
            int cursor = b;
            const int kEnd = first[k + 1];
            for (int ub = dk + 1; ub < kEnd; ++ub) {
                const int m = entries[ub].column;
                const int nm = entries[ub].size;
                while (cursor < end && entries[cursor].column < m)
                    ++cursor;
                double* target = values + (cursor < end && entries[cursor].column == m ? entries[cursor].values : 0);
                const double* ukm = values + entries[ub].values;
                WithBlockSize(nm, [&](auto M) {
                    blocksparse::SubtractBlockProduct<decltype(M)::value>(target, l, ukm, nj, nk, nm);
                });
            }
        }
        // The diagonal block by Doolittle, row by row.
        double* d = values + entries[diagonal].values;
        const double* firstPivot = pivots_.data() + rowOffset_[static_cast<std::size_t>(j)];
        // A zero or broken pivot would spread infinities through the solution.
        const auto accept = [&](int r, double p) {
            const double pivot = std::fabs(p);
            return pivot > 0 && std::isfinite(pivot) && !(tolerance * firstPivot[r] > pivot);
        };
        bool accepted = true;
        WithBlockSize(nj, [&](auto N) { accepted = blocksparse::DoolittleBlock<decltype(N)::value>(d, nj, accept); });
        if (!accepted)
            return false;
        // Blocks right of the diagonal: U_jm = L_jj⁻¹ A_jm.
        for (int b = diagonal + 1; b < end; ++b) {
            const int nm = entries[b].size;
            double* a = values + entries[b].values;
            WithBlockSize(nm, [&](auto M) { blocksparse::LeftUnitLowerSolve<decltype(M)::value>(a, d, nj, nm); });
        }
    }
    // A value of L_jk that is not finite takes its row of the diagonal block D_jj with it through U_kj, and no
    // later step makes that row finite again: its pivot would have stopped the factorisation. So where every
    // block has its mirror and the fill-in is in place (SymbolicFactorise), the blocks left of the diagonal are
    // finite.
    lowerFinite_ = symmetricPattern_ && factorStructure_;
    return true;
}

bool BlockSparseMatrix::FactoriseRegularised(const BlockSparseMatrix& source, double tolerance, int retries,
                                             const std::vector<std::uint8_t>& flags)
{
    CopyValues(source);
    if (Factorise(tolerance))
        return true;
    double a = tolerance;
    for (int attempt = 0; attempt < retries; ++attempt, a *= 10) {
        CopyValues(source);
        for (int i = 0; i < BlockRowCount(); ++i) {
            const int n = RowSize(i);
            double* d = BlockValues(diagonal_[static_cast<std::size_t>(i)]);
            auto scalar = static_cast<std::size_t>(RowOffset(Original(i)));
            for (int r = 0; r < n; ++r, ++scalar)
                if (scalar < flags.size() && flags[scalar])
                    d[r * n + r] *= 1 + a;
        }
        if (Factorise(tolerance))
            return true;
    }
    return false;
}

void BlockSparseMatrix::BuildSolveLists()
{
    const int rows = BlockRowCount();
    solveEntries_.clear();
    solveEntries_.reserve(entries_.size());
    solveFirst_.assign(static_cast<std::size_t>(rows) + 1, 0);
    solveDiagonal_.assign(static_cast<std::size_t>(rows), 0);
    // Room for every value at once, so that the copy never allocates while the run steps (more blocks are kept
    // once zero blocks fill in).
    if (solveValues_.size() < values_.size())
        solveValues_.resize(values_.size());
    double* columns = solveValues_.data();
    int at = 0;
    const int* sizes = rowSize_.data();
    for (int i = 0; i < rows; ++i) {
        solveFirst_[static_cast<std::size_t>(i)] = static_cast<int>(solveEntries_.size());
        const int diagonal = rowDiagonal_[static_cast<std::size_t>(i)];
        for (int b = rowFirst_[static_cast<std::size_t>(i)]; b < rowFirst_[static_cast<std::size_t>(i) + 1]; ++b) {
            RowEntry e = entries_[static_cast<std::size_t>(b)];
            if (b == diagonal) {
                solveDiagonal_[static_cast<std::size_t>(i)] = static_cast<int>(solveEntries_.size());
            } else {
                const double* v = values_.data() + e.values;
                const int count = sizes[i] * e.size;
                if (std::all_of(v, v + count, [](double a) { return a == 0; }))
                    continue;
                CopyByColumns(v, sizes[i], e.size, columns + at);
                e.values = at;
                at += count;
            }
            solveEntries_.push_back(e);
        }
    }
    solveFirst_[static_cast<std::size_t>(rows)] = static_cast<int>(solveEntries_.size());
    solveListsReady_ = true;
}

void BlockSparseMatrix::Solve(const DoubleArray& rhs, DoubleArray& out)
{
    if (!rowListsReady_)
        BuildRowLists();
    const int rows = BlockRowCount();
    const int total = rows > 0 ? rowOffset_[static_cast<std::size_t>(rows) - 1] + rowSize_.back() : 0;
    if (missingDiagonal_) {
        // Factorise refuses such a matrix; there is nothing to solve with.
        out.assign(total, std::numeric_limits<double>::quiet_NaN());
        return;
    }
    const int* sizes = rowSize_.data();
    const int* offsets = rowOffset_.data();
    // In the original order the substitutions run in out itself; reordered, in work_ in the stored order.
    double* x = nullptr;
    if (order_.empty()) {
        out.resizeUninit(total);
        x = out.data();
        if (x != rhs.data())
            std::copy(rhs.data(), rhs.data() + total, x);
    } else {
        if (work_.size() != static_cast<std::size_t>(total))
            work_.resize(static_cast<std::size_t>(total));
        x = work_.data();
        CopyBlockRows<true>(rows, sizes, offsets, order_.data(), originalOffset_.data(), rhs.data(), x);
    }
    if (skipZeroBlocks_ && !solveListsReady_)
        BuildSolveLists();
    const bool compact = skipZeroBlocks_;
    const RowEntry* entries = compact ? solveEntries_.data() : entries_.data();
    const int* first = compact ? solveFirst_.data() : rowFirst_.data();
    const int* diagonals = compact ? solveDiagonal_.data() : rowDiagonal_.data();
    const double* values = values_.data();
    const double* columns = solveValues_.data();
    // The block rows before the first nonzero of the right-hand side (in the order of elimination) take
    // nothing but zeros from the rows before them: their forward substitution leaves them zero.
    int start = 0;
    while (start < rows &&
           std::all_of(x + offsets[start], x + offsets[start] + sizes[start], [](double v) { return v == 0; }))
        ++start;
    // Those rows' zeros times the factor's blocks in their columns are zeros that leave every value of the rows
    // after them as it is: x − (±0) is x for every x but −0, and x − t is −0 only when x is. With no −0 from the
    // right-hand side there and finite blocks left of the diagonal (an infinite value times 0 would be a NaN) those
    // blocks are left out.
    int skipBelow = 0;
    if (compact && lowerFinite_ && start > 0 && start < rows &&
        std::none_of(x + offsets[start], x + total, [](double v) { return v == 0 && std::signbit(v); }))
        skipBelow = start;
    if (compact)
        Substitute<true>(x, start, skipBelow, rows, sizes, offsets, entries, first, diagonals, values, columns);
    else
        Substitute<false>(x, start, 0, rows, sizes, offsets, entries, first, diagonals, values, values);
    if (order_.empty())
        return;
    out.resizeUninit(total);
    CopyBlockRows<false>(rows, sizes, offsets, order_.data(), originalOffset_.data(), x, out.data());
}
