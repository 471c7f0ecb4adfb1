// DenseMatrix: the small dense row-major matrix of the solver core. A 6x6 matrix of rigid-body
// mechanics is kept structured: its four 3x3 blocks (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right) each carry a BlockKind, so that products and rotations can skip zero blocks and
// use short forms for the rest. Any other shape is a plain dense matrix.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/SymMatrix3.h"
#include "base/Vector3.h"

class BlockSparseMatrix;

enum class BlockKind : std::int32_t { Zero = 0, Identity, NegIdentity, Diagonal, Skew, Symmetric, General };

class DenseMatrix {
public:
    DenseMatrix() = default;
    DenseMatrix(std::int32_t rows, std::int32_t cols) { Resize(rows, cols); }

    // 6x6: structured, four Zero blocks, 36 zeros; any other shape: unstructured zeros.
    void Resize(std::int32_t rows, std::int32_t cols);
    void ResetTo6x6() { Resize(6, 6); }
    // Values only; the kinds and the flag stay as they were.
    void Zero();
    void Add(const DenseMatrix& other);
    void AssignScaled(const DenseMatrix& other, double factor);
    void AddOuterProduct(const double* a, const double* b, double factor);
    void AddSymmetricOuterProduct(const double* a, double factor);
    void SetColumn(int column, const double* v);
    void AssignTransposed(const DenseMatrix& source);
    // Adds the rows x cols values, in order, to the values of a block of the same size.
    void AddToBlock(double* blockValues) const;
    void AddToBlock(int block, BlockSparseMatrix& matrix) const;

    void SetBlockZero(int block, bool clear);
    void SetBlockIdentity(int block, bool clear);
    void SetBlockNegIdentity(int block, bool clear);
    void SetBlockDiagonal(int block, const Vector3& d, bool clear);
    void SetBlockSkew(int block, const Vector3& v, bool clear);
    void SetBlockSymmetric(int block, const SymMatrix3& s);
    void SetBlock(int block, const Matrix3& m);

    // c = a · b. Block-wise when both are structured and forceDense is false (c then a structured
    // 6x6); otherwise the plain product into c, which must already have the right shape.
    static void Multiply(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c, bool forceDense);
    static void MultiplyDense(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c);
    // out = w · d · j for the shifts of rigid-body mechanics, w = [I 0; [a]× I] (a wrench moved to another
    // point) and j = [I [b]×; 0 I] (a point's velocity from its body's), by blocks, d read by its values;
    // false, with out untouched, when w and j are not of these forms or any is not 6x6.
    static bool ShiftedProduct(const DenseMatrix& w, const DenseMatrix& d, const DenseMatrix& j, DenseMatrix& out);
    // Output = T M Tᵀ with T = diag(R, R), block-wise from the kinds unless forced dense or M is
    // unstructured; output is a 6x6 matrix.
    static void CongruenceTransform(const Matrix3& r, const DenseMatrix& m, DenseMatrix& output, bool forceDense);
    static void CongruenceTransformDense(const Matrix3& r, const DenseMatrix& m, DenseMatrix& output);

    std::int32_t rows() const { return rows_; }
    std::int32_t cols() const { return cols_; }
    bool structured() const { return structured_; }
    bool hasKinds() const { return hasKinds_; }
    BlockKind kind(int block) const { return kinds_[static_cast<std::size_t>(block)]; }
    double& operator()(int r, int c) { return values_[static_cast<std::size_t>(r * cols_ + c)]; }
    double operator()(int r, int c) const { return values_[static_cast<std::size_t>(r * cols_ + c)]; }
    double* data() { return values_.data(); }
    const double* data() const { return values_.data(); }

private:
    double& At(int block, int i, int j)
    {
        return values_[static_cast<std::size_t>((3 * (block / 2) + i) * cols_ + 3 * (block % 2) + j)];
    }
    double At(int block, int i, int j) const
    {
        return values_[static_cast<std::size_t>((3 * (block / 2) + i) * cols_ + 3 * (block % 2) + j)];
    }
    // The block as its kind reads it.
    Matrix3 ReadBlock(int block) const;
    void WriteBlock(int block, const Matrix3& m);
    void ZeroBlock(int block);
    static void MulAddBlock(DenseMatrix& c, int ci, const DenseMatrix& a, int aj, const DenseMatrix& b, int bk);

    std::int32_t rows_ = 0;
    std::int32_t cols_ = 0;
    std::vector<double> values_;
    bool structured_ = false;
    bool hasKinds_ = false;
    std::array<BlockKind, 4> kinds_{};
};
