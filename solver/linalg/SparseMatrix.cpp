/*
 * Keeps a sparse matrix as one linked list of entries per row, sorted by column, and solves linear
 * systems by factorising it in place. Entries live in a shared pool and refer to each other by
 * index, with -1 as the end of a list, so links stay valid when the pool grows. Rows and entries
 * are added first, then Factorize overwrites the lists with the multipliers and the upper
 * triangle, and Solve reads those together with the two permutations. Rows never move: a row
 * interchange only changes rowPermutation_, while a column interchange renumbers the entries
 * themselves. A caller that needs the matrix afterwards has to factorise a copy.
 */
#include "solver/linalg/SparseMatrix.h"

#include <algorithm>
#include <cmath>

SparseMatrix::SparseMatrix(int rows, int rowCapacity, int entryCapacity)
    : rows_(rows), pool_(static_cast<std::size_t>(entryCapacity)),
      rowHeads_(static_cast<std::size_t>(std::max(rows, rowCapacity)), -1)
{
}

// Doubles small pools and adds a tenth to large ones: 0 gives 1, 14999 gives 29998, 15000 gives
// 16500.
int SparseMatrix::GrownCapacity(int capacity)
{
    if (capacity == 0)
        return 1;
    return capacity < 15000 ? 2 * capacity : capacity + capacity / 10;
}

// Keeps the storage of the pool and of the row heads, so refilling a matrix of similar size needs
// no new memory.
void SparseMatrix::Clear()
{
    rows_ = 0;
    entryCount_ = 0;
    columnCount_ = 0;
    rowPermutation_.clear();
    columnPermutation_.clear();
    factorised_ = false;
    rank_ = 0;
    // AddRows does not reset heads that already exist, so stale ones would attach old entries to
    // the new rows.
    std::fill(rowHeads_.begin(), rowHeads_.end(), -1);
}

void SparseMatrix::AddRows(int n)
{
    rows_ += n;
    if (static_cast<int>(rowHeads_.size()) < rows_)
        rowHeads_.resize(static_cast<std::size_t>(rows_), -1);
}

// Appends the rows of the source below the existing ones instead of replacing them, hence a Clear
// beforehand for a plain copy. Column numbers are kept, so both sets of rows share the same
// unknowns.
void SparseMatrix::Assign(const SparseMatrix& source)
{
    const int rowBase = rows_, entryBase = entryCount_;
    AddRows(source.rows_);
    if (static_cast<int>(pool_.size()) < entryCount_ + source.entryCount_)
        pool_.resize(static_cast<std::size_t>(entryCount_ + source.entryCount_));
    for (int i = 0; i < source.entryCount_; ++i) {
        Entry e = source.pool_[static_cast<std::size_t>(i)];
        // Links are pool indices and shift with the block: with 5 entries already present, a link
        // to 3 becomes 8. The end mark -1 must stay as it is.
        if (e.next >= 0)
            e.next += entryBase;
        pool_[static_cast<std::size_t>(entryBase + i)] = e;
    }
    entryCount_ += source.entryCount_;
    for (int r = 0; r < source.rows_; ++r) {
        const int head = source.rowHeads_[static_cast<std::size_t>(r)];
        rowHeads_[static_cast<std::size_t>(rowBase + r)] = head >= 0 ? head + entryBase : -1;
    }
}

int SparseMatrix::NewEntry(int column, double value)
{
    if (entryCount_ == static_cast<int>(pool_.size()))
        pool_.resize(static_cast<std::size_t>(GrownCapacity(entryCount_)));
    pool_[static_cast<std::size_t>(entryCount_)] = {value, column, -1};
    return entryCount_++;
}

// Inserts behind entries of the same column, so equal columns keep their order of insertion. When
// no entry has a column less than or equal to the new one, including in an empty row, the entry
// becomes the head.
void SparseMatrix::LinkSorted(int row, int entry)
{
    const int column = pool_[static_cast<std::size_t>(entry)].column;
    int previous = -1;
    int current = rowHeads_[static_cast<std::size_t>(row)];
    while (current >= 0 && pool_[static_cast<std::size_t>(current)].column <= column) {
        previous = current;
        current = pool_[static_cast<std::size_t>(current)].next;
    }
    pool_[static_cast<std::size_t>(entry)].next = current;
    if (previous >= 0)
        pool_[static_cast<std::size_t>(previous)].next = entry;
    else
        rowHeads_[static_cast<std::size_t>(row)] = entry;
}

// The entry starts at 0.0 and the returned index still names it after the pool has grown.
int SparseMatrix::AddEntry(int row, int column)
{
    const int entry = NewEntry(column, 0.0);
    LinkSorted(row, entry);
    return entry;
}

// Gives the product with the original matrix only before Factorize, which replaces the values. x
// needs an element for each column present in the row; an empty row gives 0.
double SparseMatrix::RowDot(int row, const DoubleArray& x) const
{
    double sum = 0;
    for (int e = rowHeads_[static_cast<std::size_t>(row)]; e >= 0; e = pool_[static_cast<std::size_t>(e)].next)
        sum += pool_[static_cast<std::size_t>(e)].value * x[pool_[static_cast<std::size_t>(e)].column];
    return sum;
}

void SparseMatrix::UpdateRowMaximum(int row, int from, std::vector<double>& maximum,
                                    std::vector<int>& maximumEntry) const
{
    double best = 0;
    int bestEntry = -1;
    for (int e = from; e >= 0; e = pool_[static_cast<std::size_t>(e)].next) {
        const double v = std::fabs(pool_[static_cast<std::size_t>(e)].value);
        // The first entry is taken even if its value is 0, so only an empty range yields the index
        // -1. Ties keep the lower column.
        if (bestEntry < 0 || v > best) {
            best = v;
            bestEntry = e;
        }
    }
    maximum[static_cast<std::size_t>(row)] = best;
    maximumEntry[static_cast<std::size_t>(row)] = bestEntry;
}

// Swaps columns a and b in all rows, including those already used as pivots, because their upper
// parts must follow the same numbering. Both columns are at or beyond fromColumn, so the
// multipliers before it keep their places. Pool indices do not change, so the recorded
// maximumEntry values stay valid.
void SparseMatrix::InterchangeColumns(int a, int b, int fromColumn, std::vector<int>& active)
{
    std::swap(columnPermutation_[static_cast<std::size_t>(a)], columnPermutation_[static_cast<std::size_t>(b)]);
    std::vector<int> row;
    for (int r = 0; r < rows_; ++r) {
        bool touched = false;
        row.clear();
        for (int e = rowHeads_[static_cast<std::size_t>(r)]; e >= 0; e = pool_[static_cast<std::size_t>(e)].next) {
            Entry& entry = pool_[static_cast<std::size_t>(e)];
            if (entry.column == a || entry.column == b) {
                entry.column = entry.column == a ? b : a;
                touched = true;
            }
            row.push_back(e);
        }
        if (touched) {
            std::stable_sort(row.begin(), row.end(), [this](int x, int y) {
                return pool_[static_cast<std::size_t>(x)].column < pool_[static_cast<std::size_t>(y)].column;
            });
            for (std::size_t k = 0; k < row.size(); ++k)
                pool_[static_cast<std::size_t>(row[k])].next = k + 1 < row.size() ? row[k + 1] : -1;
            rowHeads_[static_cast<std::size_t>(r)] = row.empty() ? -1 : row.front();
        }
        // The re-sorting may have put another entry first in the remaining part of the row, so its
        // start is looked up again.
        int e = rowHeads_[static_cast<std::size_t>(r)];
        while (e >= 0 && pool_[static_cast<std::size_t>(e)].column < fromColumn)
            e = pool_[static_cast<std::size_t>(e)].next;
        active[static_cast<std::size_t>(r)] = e;
    }
}

void SparseMatrix::Factorize()
{
    // Counted before small entries are removed, so the solution also has an element for a column
    // that loses all its entries.
    columnCount_ = 0;
    for (int r = 0; r < rows_; ++r)
        for (int e = rowHeads_[static_cast<std::size_t>(r)]; e >= 0; e = pool_[static_cast<std::size_t>(e)].next)
            columnCount_ = std::max(columnCount_, pool_[static_cast<std::size_t>(e)].column + 1);
    rowPermutation_.resize(static_cast<std::size_t>(rows_));
    columnPermutation_.resize(static_cast<std::size_t>(columnCount_));
    for (int k = 0; k < rows_; ++k)
        rowPermutation_[static_cast<std::size_t>(k)] = k;
    for (int k = 0; k < columnCount_; ++k)
        columnPermutation_[static_cast<std::size_t>(k)] = k;
    // Entries below the tolerance are taken out of their rows.
    for (int r = 0; r < rows_; ++r) {
        int previous = -1;
        for (int e = rowHeads_[static_cast<std::size_t>(r)]; e >= 0;) {
            const int next = pool_[static_cast<std::size_t>(e)].next;
            if (std::fabs(pool_[static_cast<std::size_t>(e)].value) < tolerance) {
                if (previous >= 0)
                    pool_[static_cast<std::size_t>(previous)].next = next;
                else
                    rowHeads_[static_cast<std::size_t>(r)] = next;
            } else {
                previous = e;
            }
            e = next;
        }
    }
    // For each row, active is the first entry not yet eliminated; entries before it are
    // multipliers. The maxima cover only the part from active onwards.
    std::vector<int> active(static_cast<std::size_t>(rows_));
    std::vector<double> maximum(static_cast<std::size_t>(rows_), 0.0);
    std::vector<int> maximumEntry(static_cast<std::size_t>(rows_), -1);
    for (int r = 0; r < rows_; ++r) {
        active[static_cast<std::size_t>(r)] = rowHeads_[static_cast<std::size_t>(r)];
        UpdateRowMaximum(r, active[static_cast<std::size_t>(r)], maximum, maximumEntry);
    }
    rank_ = 0;
    // Set before the elimination because the early returns below also leave a usable
    // factorisation, of lower rank.
    factorised_ = true;
    auto rowAt = [this](int position) { return rowPermutation_[static_cast<std::size_t>(position)]; };
    // The last row has nothing below it to eliminate and gets its pivot after the loop.
    for (int j = 0; j + 1 < rows_; ++j) {
        int pf = j;
        for (int p = j + 1; p < rows_; ++p)
            if (maximum[static_cast<std::size_t>(rowAt(p))] > maximum[static_cast<std::size_t>(rowAt(pf))])
                pf = p;
        const double f = maximum[static_cast<std::size_t>(rowAt(pf))];
        // Nothing significant is left in the remaining rows, so rank_ stays at j and the rows at
        // positions j and up have no pivot.
        if (f < tolerance)
            return;
        int pg = -1;
        double g = 0;
        for (int p = j; p < rows_; ++p) {
            const int e = active[static_cast<std::size_t>(rowAt(p))];
            if (e >= 0 && pool_[static_cast<std::size_t>(e)].column == j) {
                const double v = std::fabs(pool_[static_cast<std::size_t>(e)].value);
                if (pg < 0 || v > g) {
                    g = v;
                    pg = p;
                }
            }
        }
        // A pivot in column j avoids a column interchange, so it is preferred if large enough.
        // With f = 10, g = 6 passes; g = 2 passes if its row's maximum is 3 but not if it is 8,
        // each time provided g exceeds 1e4 * tolerance. Otherwise the largest remaining entry
        // becomes the pivot.
        const bool accepted = pg >= 0 && g > 1e4 * tolerance &&
                              (g > 0.5 * f || (g > 0.1 * f && g > 0.5 * maximum[static_cast<std::size_t>(rowAt(pg))]));
        int p = pg;
        if (!accepted) {
            p = pf;
            const int c = pool_[static_cast<std::size_t>(maximumEntry[static_cast<std::size_t>(rowAt(pf))])].column;
            if (c != j)
                InterchangeColumns(j, c, j, active);
        }
        std::swap(rowPermutation_[static_cast<std::size_t>(j)], rowPermutation_[static_cast<std::size_t>(p)]);
        const int pivotRow = rowAt(j);
        // Either choice leaves the pivot in column j, the lowest remaining column, so it is the
        // first active entry of its row.
        const int pivotEntry = active[static_cast<std::size_t>(pivotRow)];
        const double inversePivot = 1.0 / pool_[static_cast<std::size_t>(pivotEntry)].value;
        for (int q = j + 1; q < rows_; ++q) {
            const int row = rowAt(q);
            const int lead = active[static_cast<std::size_t>(row)];
            if (lead < 0 || pool_[static_cast<std::size_t>(lead)].column != j)
                continue;
            const double m = inversePivot * pool_[static_cast<std::size_t>(lead)].value;
            // The multiplier takes the place of the eliminated entry, where the forward
            // substitution in Solve finds it.
            pool_[static_cast<std::size_t>(lead)].value = m;
            int cursor = lead;
            // Merges the two sorted rows in one pass, the cursor never going back. With pivot row
            // columns 0, 2, 5 and row columns 0, 5, column 2 gets a new entry and column 5 is
            // updated. Values are copied out of the pool first because NewEntry may resize it.
            for (int u = pool_[static_cast<std::size_t>(pivotEntry)].next; u >= 0;
                 u = pool_[static_cast<std::size_t>(u)].next) {
                const int c = pool_[static_cast<std::size_t>(u)].column;
                const double v = pool_[static_cast<std::size_t>(u)].value;
                int next = pool_[static_cast<std::size_t>(cursor)].next;
                while (next >= 0 && pool_[static_cast<std::size_t>(next)].column < c) {
                    cursor = next;
                    next = pool_[static_cast<std::size_t>(next)].next;
                }
                if (next >= 0 && pool_[static_cast<std::size_t>(next)].column == c) {
                    pool_[static_cast<std::size_t>(next)].value -= m * v;
                    cursor = next;
                } else {
                    const int fill = NewEntry(c, -m * v);
                    pool_[static_cast<std::size_t>(fill)].next = next;
                    pool_[static_cast<std::size_t>(cursor)].next = fill;
                    cursor = fill;
                }
            }
            active[static_cast<std::size_t>(row)] = pool_[static_cast<std::size_t>(lead)].next;
            UpdateRowMaximum(row, active[static_cast<std::size_t>(row)], maximum, maximumEntry);
        }
        ++rank_;
    }
    if (rows_ == 0)
        return;
    const int last = rowAt(rows_ - 1);
    const int first = active[static_cast<std::size_t>(last)];
    if (first < 0)
        return;
    UpdateRowMaximum(last, first, maximum, maximumEntry);
    if (maximum[static_cast<std::size_t>(last)] < tolerance)
        return;
    const int c = pool_[static_cast<std::size_t>(maximumEntry[static_cast<std::size_t>(last)])].column;
    // Here rank_ is rows_ - 1, the position of the last row, so its largest entry has to move to
    // that column.
    if (c != rank_)
        InterchangeColumns(rank_, c, rank_, active);
    ++rank_;
}

// Needs a preceding Factorize. Unknowns without a pivot are set to 0, and rows without one are not
// looked at, so whether they hold is for the caller to check.
void SparseMatrix::Solve(const DoubleArray& b, DoubleArray& x) const
{
    const int n = rank_;
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        y[static_cast<std::size_t>(i)] = b[rowPermutation_[static_cast<std::size_t>(i)]];
    std::vector<int> pivot(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        int e = rowHeads_[static_cast<std::size_t>(rowPermutation_[static_cast<std::size_t>(i)])];
        // Entries left of column i are multipliers, and the y values they refer to are already
        // final for this pass. The walk stops at the pivot in column i.
        while (e >= 0 && pool_[static_cast<std::size_t>(e)].column < i) {
            y[static_cast<std::size_t>(i)] -= y[static_cast<std::size_t>(pool_[static_cast<std::size_t>(e)].column)] *
                                              pool_[static_cast<std::size_t>(e)].value;
            e = pool_[static_cast<std::size_t>(e)].next;
        }
        pivot[static_cast<std::size_t>(i)] = e;
    }
    for (int i = n - 1; i >= 0; --i) {
        const int p = pivot[static_cast<std::size_t>(i)];
        // Columns from n on belong to the unknowns fixed at 0; they contribute nothing and have no
        // element in y.
        for (int e = pool_[static_cast<std::size_t>(p)].next; e >= 0 && pool_[static_cast<std::size_t>(e)].column < n;
             e = pool_[static_cast<std::size_t>(e)].next)
            y[static_cast<std::size_t>(i)] -= y[static_cast<std::size_t>(pool_[static_cast<std::size_t>(e)].column)] *
                                              pool_[static_cast<std::size_t>(e)].value;
        y[static_cast<std::size_t>(i)] /= pool_[static_cast<std::size_t>(p)].value;
    }
    x = DoubleArray(columnCount_);
    x.fill(0.0);
    // Undoes the column interchanges: position i holds the unknown whose original column is
    // columnPermutation_[i].
    for (int i = 0; i < n; ++i)
        x[columnPermutation_[static_cast<std::size_t>(i)]] = y[static_cast<std::size_t>(i)];
}
