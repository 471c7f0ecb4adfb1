// SparseMatrix: the general sparse matrix of the solver core with its own LU factorisation. Rows are
// linked lists of entries (ascending column) in one pool; Factorize eliminates in place with threshold
// pivoting and column interchanges, dropping entries below the tolerance first, and stops at the rank
// of the matrix; Solve gives the components without a pivot the value 0.
#pragma once

#include <cstdint>
#include <vector>

#include "base/DoubleArray.h"

class SparseMatrix {
public:
    struct Entry {
        double value = 0;
        std::int32_t column = 0;
        std::int32_t next = -1;  // the next entry of the row; -1 at the end
    };

    SparseMatrix() = default;
    SparseMatrix(int rows, int rowCapacity, int entryCapacity);

    // Forgets rows, entries and the factorisation; the storage stays.
    void Clear();
    // Appends the source's rows and entries after this matrix's own (on a cleared matrix: a copy with
    // the same entry numbers).
    void Assign(const SparseMatrix& source);
    void AddRows(int n);
    // A zero entry at the end of the pool, linked into the row in column order; returns its number.
    int AddEntry(int row, int column);
    Entry& GetEntry(int number) { return pool_[static_cast<std::size_t>(number)]; }
    const Entry& GetEntry(int number) const { return pool_[static_cast<std::size_t>(number)]; }
    double RowDot(int row, const DoubleArray& x) const;

    // In place: afterwards the rows hold the multipliers left of their pivots and the reduced rows, and
    // the column numbers are pivot positions.
    void Factorize();
    int Rank() const { return rank_; }
    int PivotRow(int position) const { return rowPermutation_[static_cast<std::size_t>(position)]; }
    // x := the solution, columnCount long; components without a pivot are 0.
    void Solve(const DoubleArray& b, DoubleArray& x) const;

    int Rows() const { return rows_; }
    int EntryCount() const { return entryCount_; }
    int EntryCapacity() const { return static_cast<int>(pool_.size()); }
    int ColumnCount() const { return columnCount_; }
    bool Factorised() const { return factorised_; }
    int RowHead(int row) const { return rowHeads_[static_cast<std::size_t>(row)]; }
    double tolerance = 1e-12;

    // The pool's next capacity when it is full.
    static int GrownCapacity(int capacity);

private:
    int NewEntry(int column, double value);
    void LinkSorted(int row, int entry);
    void InterchangeColumns(int a, int b, int fromColumn, std::vector<int>& active);
    void UpdateRowMaximum(int row, int from, std::vector<double>& maximum, std::vector<int>& maximumEntry) const;

    int rows_ = 0;
    int entryCount_ = 0;
    std::vector<Entry> pool_;
    std::vector<int> rowHeads_;
    int columnCount_ = 0;
    std::vector<int> rowPermutation_;
    std::vector<int> columnPermutation_;
    bool factorised_ = false;
    int rank_ = 0;
};
