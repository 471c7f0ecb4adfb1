#include "solver/linalg/BlockSparseMatrix.h"

#include <algorithm>
#include <cmath>
#include <iterator>

BlockSparseMatrix::BlockSparseMatrix()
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
}

void BlockSparseMatrix::AddBlockColumn(int size) { columnSize_.push_back(size); }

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
    if (blocks_.size() == blocks_.capacity())
        blocks_.reserve(blocks_.size() + 8);
    const int index = static_cast<int>(blocks_.size());
    blocks_.push_back({valueCount_, column, current, row});
    valueCount_ += RowSize(row) * ColumnSize(column);
    if (previous)
        blocks_[previous].next = index;
    else
        rowHead_[static_cast<std::size_t>(row)] = index;
    return index;
}

void BlockSparseMatrix::AddStructure(const BlockSparseMatrix& other)
{
    for (std::size_t b = 1; b < other.blocks_.size(); ++b)
        AddBlock(other.Original(other.blocks_[b].row), other.Original(other.blocks_[b].column));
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
    values_ = other.valuesReady_ ? other.values_ : std::vector<double>{};
    rowOffset_ = other.rowOffset_;
    columnOffset_ = other.columnOffset_;
    diagonal_ = other.factorStructure_ ? other.diagonal_ : std::vector<int>{};
    work_.assign(other.factorStructure_ ? other.work_.size() : 0, 0.0);
    pivots_.clear();
    order_ = other.order_;
    position_ = other.position_;
    originalOffset_ = other.originalOffset_;
}

void BlockSparseMatrix::ZeroValues() { std::fill(values_.begin(), values_.begin() + valueCount_, 0.0); }

void BlockSparseMatrix::CopyValues(const BlockSparseMatrix& source)
{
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
    for (std::size_t b = 1; b < other.blocks_.size(); ++b) {
        const Block& ob = other.blocks_[b];
        const int mine = FindBlock(other.Original(ob.row), other.Original(ob.column));
        if (!mine)
            continue;
        const int n = other.RowSize(ob.row) * other.ColumnSize(ob.column);
        double* to = BlockValues(mine);
        const double* from = other.BlockValues(static_cast<int>(b));
        for (int k = 0; k < n; ++k)
            to[k] += x * from[k];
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
    const std::vector<int> sizes = rowSize_;
    order_ = order;
    position_.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i)
        position_[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = i;
    originalOffset_ = offsets;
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
}

bool BlockSparseMatrix::Factorise(double tolerance)
{
    const int rows = BlockRowCount();
    pivots_.clear();
    for (int i = 0; i < rows; ++i) {
        const int n = RowSize(i);
        const double* d = BlockValues(diagonal_[static_cast<std::size_t>(i)]);
        for (int r = 0; r < n; ++r) {
            const double v = std::fabs(d[r * n + r]);
            if (!(v >= 1e-16))
                return false;
            pivots_.push_back(v);
        }
    }
    for (int j = 0; j < rows; ++j) {
        const int nj = RowSize(j);
        const int diagonal = diagonal_[static_cast<std::size_t>(j)];
        // Blocks left of the diagonal: L_jk = A_jk U_kk⁻¹, then the rest of row j loses L_jk U_k·.
        for (int b = rowHead_[static_cast<std::size_t>(j)]; b && b != diagonal; b = blocks_[b].next) {
            const int k = blocks_[b].column;
            const int nk = RowSize(k);
            const int dk = diagonal_[static_cast<std::size_t>(k)];
            double* a = BlockValues(b);
            const double* u = BlockValues(dk);
            for (int r = 0; r < nj; ++r) {
                double* row = a + r * nk;
                for (int c = 0; c < nk; ++c) {
                    row[c] /= u[c * nk + c];
                    for (int c2 = c + 1; c2 < nk; ++c2)
                        row[c2] -= row[c] * u[c * nk + c2];
                }
            }
            // Row j's blocks and row k's upper blocks both run by rising column: row j is walked along with
            // them instead of searched for each (a full pattern made that search the bulk of the work).
            int cursor = b;
            for (int ub = blocks_[dk].next; ub; ub = blocks_[ub].next) {
                const int m = blocks_[ub].column;
                const int nm = ColumnSize(m);
                while (cursor && blocks_[cursor].column < m)
                    cursor = blocks_[cursor].next;
                double* target = BlockValues(cursor && blocks_[cursor].column == m ? cursor : 0);
                const double* ukm = BlockValues(ub);
                const double* l = BlockValues(b);
                for (int r = 0; r < nj; ++r)
                    for (int p = 0; p < nk; ++p) {
                        const double f = l[r * nk + p];
                        if (f == 0)
                            continue;
                        for (int c = 0; c < nm; ++c)
                            target[r * nm + c] -= f * ukm[p * nm + c];
                    }
            }
        }
        // The diagonal block by Doolittle, row by row.
        double* d = BlockValues(diagonal);
        const int firstPivot = rowOffset_[static_cast<std::size_t>(j)];
        for (int r = 0; r < nj; ++r) {
            for (int p = 0; p < r; ++p) {
                double s = d[r * nj + p];
                for (int q = 0; q < p; ++q)
                    s -= d[r * nj + q] * d[q * nj + p];
                d[r * nj + p] = s / d[p * nj + p];
            }
            for (int c = r; c < nj; ++c) {
                double s = d[r * nj + c];
                for (int q = 0; q < r; ++q)
                    s -= d[r * nj + q] * d[q * nj + c];
                d[r * nj + c] = s;
            }
            const double pivot = std::fabs(d[r * nj + r]);
            // A zero or broken pivot would spread infinities through the solution.
            if (!(pivot > 0) || !std::isfinite(pivot) ||
                tolerance * pivots_[static_cast<std::size_t>(firstPivot + r)] > pivot)
                return false;
        }
        // Blocks right of the diagonal: U_jm = L_jj⁻¹ A_jm.
        for (int b = blocks_[diagonal].next; b; b = blocks_[b].next) {
            const int nm = ColumnSize(blocks_[b].column);
            double* a = BlockValues(b);
            for (int r = 1; r < nj; ++r)
                for (int p = 0; p < r; ++p) {
                    const double f = d[r * nj + p];
                    for (int c = 0; c < nm; ++c)
                        a[r * nm + c] -= f * a[p * nm + c];
                }
        }
    }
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

void BlockSparseMatrix::Solve(const DoubleArray& rhs, DoubleArray& out)
{
    const int rows = BlockRowCount();
    const int total = TotalRows();
    work_.resize(static_cast<std::size_t>(total));
    if (order_.empty()) {
        for (int k = 0; k < total; ++k)
            work_[static_cast<std::size_t>(k)] = rhs[k];
    } else {
        for (int i = 0; i < rows; ++i) {
            const int from = RowOffset(Original(i));
            const int to = rowOffset_[static_cast<std::size_t>(i)];
            for (int r = 0; r < RowSize(i); ++r)
                work_[static_cast<std::size_t>(to + r)] = rhs[from + r];
        }
    }
    double* x = work_.data();
    for (int i = 0; i < rows; ++i) {
        const int ni = RowSize(i);
        double* xi = x + rowOffset_[static_cast<std::size_t>(i)];
        const int diagonal = diagonal_[static_cast<std::size_t>(i)];
        for (int b = rowHead_[static_cast<std::size_t>(i)]; b && b != diagonal; b = blocks_[b].next) {
            const int k = blocks_[b].column;
            const int nk = ColumnSize(k);
            const double* l = BlockValues(b);
            const double* xk = x + rowOffset_[static_cast<std::size_t>(k)];
            for (int r = 0; r < ni; ++r)
                for (int c = 0; c < nk; ++c)
                    xi[r] -= l[r * nk + c] * xk[c];
        }
        const double* d = BlockValues(diagonal);
        for (int r = 1; r < ni; ++r)
            for (int p = 0; p < r; ++p)
                xi[r] -= d[r * ni + p] * xi[p];
    }
    for (int i = rows - 1; i >= 0; --i) {
        const int ni = RowSize(i);
        double* xi = x + rowOffset_[static_cast<std::size_t>(i)];
        const int diagonal = diagonal_[static_cast<std::size_t>(i)];
        for (int b = blocks_[diagonal].next; b; b = blocks_[b].next) {
            const int m = blocks_[b].column;
            const int nm = ColumnSize(m);
            const double* u = BlockValues(b);
            const double* xm = x + rowOffset_[static_cast<std::size_t>(m)];
            for (int r = 0; r < ni; ++r)
                for (int c = 0; c < nm; ++c)
                    xi[r] -= u[r * nm + c] * xm[c];
        }
        const double* d = BlockValues(diagonal);
        for (int r = ni - 1; r >= 0; --r) {
            for (int p = r + 1; p < ni; ++p)
                xi[r] -= d[r * ni + p] * xi[p];
            xi[r] /= d[r * ni + r];
        }
    }
    out.resizeUninit(total);
    if (order_.empty()) {
        for (int k = 0; k < total; ++k)
            out[k] = x[k];
        return;
    }
    for (int i = 0; i < rows; ++i) {
        const int to = RowOffset(Original(i));
        const int from = rowOffset_[static_cast<std::size_t>(i)];
        for (int r = 0; r < RowSize(i); ++r)
            out[to + r] = x[from + r];
    }
}
