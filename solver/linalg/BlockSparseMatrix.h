// BlockSparseMatrix: the solver's matrix of dense blocks. Rows and columns are split into block rows and
// block columns (one per atom or per equation object); only existing blocks are stored, each row-major
// in one shared value array. Besides arithmetic between matrices of the same or a contained structure it
// factorises in place by block LU without pivoting (a symbolic step adds the fill-in blocks first) and
// solves by forward and backward substitution. Block indexes count from 1; 0 means no block.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <utility>
#include <vector>

#include "base/DoubleArray.h"

class BlockSparseMatrix {
public:
    // Arrays on the heap, each of its own.
    BlockSparseMatrix();
    // Every array taken from `storage`, which outlives the matrix: a matrix made and dropped as a whole with others
    // (a piece of a larger one) takes one arena for all, given back at once instead of array by array. A copy made
    // by the copy constructor is on the heap; assignment keeps each matrix's own storage.
    explicit BlockSparseMatrix(std::pmr::memory_resource* storage);

    BlockSparseMatrix(const BlockSparseMatrix& other);
    BlockSparseMatrix& operator=(const BlockSparseMatrix& other) = default;
    // A matrix made by moving takes the other's storage along.
    BlockSparseMatrix(BlockSparseMatrix&& other) = default;
    BlockSparseMatrix& operator=(BlockSparseMatrix&& other) = default;

    // The storage of the default constructor: the global operator new and delete, as a plain vector takes them.
    static std::pmr::memory_resource* HeapStorage();

    // ---- structure ----
    void AddBlockRow(int size);
    void AddBlockColumn(int size);
    // The block (row, column), made when missing; returns its index.
    int AddBlock(int row, int column);
    // The blocks (row, column) of the list, as AddBlock on each in turn makes them (indexes and values in the list's
    // order, a block listed twice or present already made once), from one gathering of the list by row.
    void AddBlocks(const std::vector<std::pair<int, int>>& list);
    // Adds every block of other that this matrix lacks, in other's block order.
    void AddStructure(const BlockSparseMatrix& other);
    // Whether other, never reordered like this one and of the same row and column sizes, starts with this matrix's
    // blocks in their order (then adding other's structure here makes other's).
    bool PatternStarts(const BlockSparseMatrix& other) const;
    // Sizes the values and computes the row and column offsets.
    void FinishStructure();
    // Computes the offsets only: for a matrix read for its pattern and offsets, never given values.
    void FinishPattern();
    void Clear();
    void CopyFrom(const BlockSparseMatrix& other);
    // The block (row, column), or 0.
    int FindBlock(int row, int column) const;
    // visit(column, block) for each block of block row `row`, by rising column; only for a matrix never reordered.
    template <class Visit>
    void ForEachBlockInRow(int row, Visit&& visit) const
    {
        for (int b = rowHead_[static_cast<std::size_t>(row)]; b; b = blocks_[static_cast<std::size_t>(b)].next)
            visit(blocks_[static_cast<std::size_t>(b)].column, b);
    }

    // ---- values ----
    double* BlockValues(int block) { return &values_[static_cast<std::size_t>(blocks_[block].offset)]; }
    const double* BlockValues(int block) const { return &values_[static_cast<std::size_t>(blocks_[block].offset)]; }
    void ZeroValues();
    // The source's values at the same offsets; the values after them (fill-in blocks) set to 0.
    void CopyValues(const BlockSparseMatrix& source);
    void SubtractValues(const BlockSparseMatrix& other);
    void AddScaled(const BlockSparseMatrix& other, double x);
    int TotalRows() const;
    int TotalColumns() const;
    void ToDense(DoubleArray& out) const;

    // ---- factorisation ----
    // Adds the fill-in blocks. Reordered, the block rows (and columns, the structure taken as symmetric) are
    // first put in a minimum-degree elimination order, which keeps the fill-in of a pattern of scattered couples
    // small; the matrix is still read and written by the original indexes (blocks, offsets, Solve's vectors).
    // With lateFrom ≥ 0 the block rows from lateFrom on are eliminated only after all those before it (the
    // constraint rows of a saddle-point system after the bodies', whose own diagonal is nearly empty).
    void SymbolicFactorise(bool reorder = false, int lateFrom = -1);
    // False (the values partly factorised) when a block row lacks its diagonal block, a diagonal element is below
    // 1e-16, or a pivot is zero, not finite or smaller than tolerance times its original diagonal element.
    bool Factorise(double tolerance);
    // Copies the source's values and factorises; on failure retries up to `retries` times with the
    // flagged diagonal elements (one byte per scalar row) enlarged by 1 + a, a = t, 10t, 100t, ...
    bool FactoriseRegularised(const BlockSparseMatrix& source, double tolerance, int retries,
                              const std::vector<std::uint8_t>& flags);
    // out = A⁻¹ rhs by the factor (rhs and out may be the same array); all NaN when a block row lacks its
    // diagonal block.
    void Solve(const DoubleArray& rhs, DoubleArray& out);
    // For a factor solved with many times: Solve leaves out the factor's blocks that are all zero (a
    // saddle-point system's blocks of couplings its values leave empty), read once after each factorisation.
    void SetSolveSkipsZeroBlocks(bool skip)
    {
        skipZeroBlocks_ = skip;
        solveListsReady_ = false;
    }

    int BlockRowCount() const { return static_cast<int>(rowSize_.size()); }
    int BlockColumnCount() const { return static_cast<int>(columnSize_.size()); }
    int BlockCount() const { return static_cast<int>(blocks_.size()) - 1; }
    // The number of values of a block (rows times columns).
    int BlockSize(int block) const
    {
        const Block& b = blocks_[static_cast<std::size_t>(block)];
        return RowSize(b.row) * ColumnSize(b.column);
    }
    int ValueCount() const { return valueCount_; }
    int RowOffset(int row) const
    {
        return order_.empty() ? rowOffset_[static_cast<std::size_t>(row)]
                              : originalOffset_[static_cast<std::size_t>(row)];
    }
    int ColumnOffset(int column) const
    {
        return order_.empty() ? columnOffset_[static_cast<std::size_t>(column)]
                              : originalOffset_[static_cast<std::size_t>(column)];
    }
    bool ValuesReady() const { return valuesReady_; }
    const std::pmr::vector<double>& Pivots() const { return pivots_; }

private:
    struct Block {
        int offset = 0;
        int column = 0;
        int next = 0;
        int row = 0;
    };
    int RowSize(int r) const { return rowSize_[static_cast<std::size_t>(r)]; }
    int ColumnSize(int c) const { return columnSize_[static_cast<std::size_t>(c)]; }
    void ComputeOffsets();
    int AddStoredBlock(int row, int column);
    int FindStoredBlock(int row, int column) const;
    // The stored (elimination-order) index of an original block row or column, and back.
    int Stored(int index) const { return order_.empty() ? index : position_[static_cast<std::size_t>(index)]; }
    int Original(int index) const { return order_.empty() ? index : order_[static_cast<std::size_t>(index)]; }
    // Puts the block rows and columns in minimum-degree order (the structure's blocks made again).
    void Reorder(int lateFrom);
    // A ± x·B over every block of other.
    void AddScaledBlocks(const BlockSparseMatrix& other, double x);
    // The factor's block rows as flat lists (below), from the blocks and the diagonal found by SymbolicFactorise.
    void BuildRowLists();

    // One block of a block row in the flat lists: its value offset, the scalar offset and size of its column.
    struct RowEntry {
        int values = 0;
        int x = 0;
        int size = 0;
        int column = 0;
    };

    std::pmr::vector<int> rowSize_;
    std::pmr::vector<int> rowHead_;
    std::pmr::vector<int> columnSize_;
    std::pmr::vector<Block> blocks_;
    std::pmr::vector<double> values_;
    int valueCount_ = 0;
    std::pmr::vector<int> rowOffset_;
    std::pmr::vector<int> columnOffset_;
    std::pmr::vector<int> diagonal_;
    std::pmr::vector<double> work_;
    std::pmr::vector<double> pivots_;
    bool valuesReady_ = false;
    bool factorStructure_ = false;
    // Reordered: order_[stored] = original block index, position_ its inverse, originalOffset_ the scalar offset
    // of each original block row; all empty otherwise.
    std::pmr::vector<int> order_;
    std::pmr::vector<int> position_;
    std::pmr::vector<int> originalOffset_;
    // Each block row's blocks by rising column, row i at rowFirst_[i] .. rowFirst_[i + 1] with its diagonal block
    // at rowDiagonal_[i]: the walks of Factorise and Solve without the linked lists. Made by SymbolicFactorise,
    // again when blocks were added since. missingDiagonal_: some block row has no diagonal block (not factorisable).
    std::pmr::vector<RowEntry> entries_;
    std::pmr::vector<int> rowFirst_;
    std::pmr::vector<int> rowDiagonal_;
    bool rowListsReady_ = false;
    bool missingDiagonal_ = false;
    // With skipZeroBlocks_: the row lists less the factor's all-zero blocks off the diagonal, made by the first
    // Solve after a factorisation, with the kept blocks off the diagonal copied by columns (their entries' value
    // offsets point into solveValues_).
    void BuildSolveLists();
    std::pmr::vector<RowEntry> solveEntries_;
    std::pmr::vector<double> solveValues_;
    // Every block has its mirror (j, i) (BuildRowLists), and the values are those of a factorisation that held
    // with that pattern: the blocks left of the diagonal are finite (Factorise).
    bool symmetricPattern_ = false;
    bool lowerFinite_ = false;
    std::pmr::vector<int> solveFirst_;
    std::pmr::vector<int> solveDiagonal_;
    bool skipZeroBlocks_ = false;
    bool solveListsReady_ = false;
};
