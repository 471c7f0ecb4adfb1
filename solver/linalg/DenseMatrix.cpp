/*
 * Does the arithmetic of small dense matrices, with a second, block-wise path for 6x6 ones. The
 * block setters store numbers and record a kind; Multiply and CongruenceTransform then take each
 * block through ReadBlock, which goes by the kind rather than by all the stored numbers. Resize
 * switches the structured flag on for a 6x6 shape, and AssignScaled and AddOuterProduct switch it
 * off, which sends later products down the dense path. Numbers and kinds must therefore be kept in
 * agreement by whoever writes a matrix. Apart from ShiftedProduct, the methods do not check
 * shapes.
 */
#include "solver/linalg/DenseMatrix.h"

#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Matrix3Rows.h"
#include "solver/linalg/BlockSparseMatrix.h"

namespace {

using K = BlockKind;

// New kind of a block after a term of kind `term` is added to it (rows: term, columns: before).
constexpr K kSumKind[7][7] = {
    // Zero      Identity      NegIdentity   Diagonal      Skew          Symmetric     General
    {K::Zero, K::Identity, K::NegIdentity, K::Diagonal, K::Skew, K::Symmetric, K::General},
    {K::Identity, K::Diagonal, K::Zero, K::Diagonal, K::General, K::Symmetric, K::General},
    {K::NegIdentity, K::Zero, K::Diagonal, K::Diagonal, K::General, K::Symmetric, K::General},
    {K::Diagonal, K::Diagonal, K::Diagonal, K::Diagonal, K::General, K::Symmetric, K::General},
    {K::Skew, K::General, K::General, K::General, K::Skew, K::General, K::General},
    {K::Symmetric, K::Symmetric, K::Symmetric, K::Symmetric, K::General, K::Symmetric, K::General},
    {K::General, K::General, K::General, K::General, K::General, K::General, K::General},
};

bool IsUnit(K k) { return k == K::Identity || k == K::NegIdentity; }

// Kind of the product term a · b (neither Zero).
K TermKind(K a, K b)
{
    // Equal signs cancel: (−I)·(−I) is Identity, I·(−I) is NegIdentity.
    if (IsUnit(a) && IsUnit(b))
        return a == b ? K::Identity : K::NegIdentity;
    if (IsUnit(a))
        return b;
    if (IsUnit(b))
        return a;
    if (a == K::Diagonal && b == K::Diagonal)
        return K::Diagonal;
    // Other products keep no form: two symmetric blocks, or a diagonal and a symmetric one, need
    // not give a symmetric result.
    return K::General;
}

// A skew block [a]× from its entries above the diagonal, as a Skew block is read.
Matrix3 ReadSkew6(const double* v, int block)
{
    // Start of the block in a 6x6 matrix: block 2 begins at value 18, block 1 at value 3. With
    // rows of six, b[8] is row 1, column 2 of the block.
    const double* b = v + 18 * (block / 2) + 3 * (block % 2);
    const double a01 = b[1], a02 = b[2], a12 = b[8];
    return Matrix3{{0, a01, a02, -a01, 0, a12, -a02, -a12, 0}};
}

}  // namespace

void DenseMatrix::Resize(std::int32_t rows, std::int32_t cols)
{
    rows_ = rows;
    cols_ = cols;
    // assign overwrites the old values too, so a matrix resized to its own shape is also cleared,
    // in agreement with the Zero kinds set below.
    values_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0);
    hasKinds_ = rows == 6 && cols == 6;
    structured_ = hasKinds_;
    kinds_.fill(K::Zero);
}

void DenseMatrix::Zero()
{
    for (double& v : values_)
        v = 0;
}

void DenseMatrix::Add(const DenseMatrix& other)
{
    for (std::size_t k = 0; k < values_.size(); ++k)
        values_[k] += other.values_[k];
}

void DenseMatrix::AssignScaled(const DenseMatrix& other, double factor)
{
    for (std::size_t k = 0; k < values_.size(); ++k)
        values_[k] = factor * other.values_[k];
    // The kinds no longer describe the new numbers; with the flag off, Multiply and
    // CongruenceTransform ignore them.
    structured_ = false;
}

// a and b hold six values each, and the matrix must be 6x6, as the loop bounds are fixed.
void DenseMatrix::AddOuterProduct(const double* a, const double* b, double factor)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            (*this)(i, j) += factor * a[i] * b[j];
    structured_ = false;
}

void DenseMatrix::AddSymmetricOuterProduct(const double* a, double factor) { AddOuterProduct(a, a, factor); }

void DenseMatrix::SetColumn(int column, const double* v)
{
    for (int i = 0; i < 6; ++i)
        (*this)(i, column) = v[i];
    // A column runs through two blocks, one above the other: column 4 touches blocks 1 and 3. Both
    // lose their special form, while the matrix stays structured.
    const int top = column < 3 ? 0 : 1;
    kinds_[static_cast<std::size_t>(top)] = K::General;
    kinds_[static_cast<std::size_t>(top + 2)] = K::General;
}

// The source must be another matrix: done in place, entries would be overwritten before their
// mirror is read.
void DenseMatrix::AssignTransposed(const DenseMatrix& source)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            (*this)(i, j) = source(j, i);
    structured_ = source.structured_;
    // Transposing swaps the off-diagonal blocks 1 and 2. Each kind is its own transpose's kind (a
    // skew block stays skew), so the kinds only change places.
    kinds_ = {source.kinds_[0], source.kinds_[2], source.kinds_[1], source.kinds_[3]};
}

void DenseMatrix::AddToBlock(double* blockValues) const
{
    // The restrict pointers promise that blockValues does not overlap this matrix's own values.
    const double* __restrict from = values_.data();
    double* __restrict to = blockValues;
    const std::size_t n = values_.size();
    std::size_t k = 0;
#if defined(__SSE2__)
    // Two values at a time, each the same sum; a 6x6 block in one unrolled run.
    if (n == 36) {
#pragma GCC unroll 18
        for (; k < 36; k += 2)
            _mm_storeu_pd(to + k, _mm_add_pd(_mm_loadu_pd(to + k), _mm_loadu_pd(from + k)));
        return;
    }
#endif
    for (; k < n; ++k)
        to[k] += from[k];
}

void DenseMatrix::AddToBlock(int block, BlockSparseMatrix& matrix) const { AddToBlock(matrix.BlockValues(block)); }

// With clear false the old numbers stay stored: ReadBlock still gives zeros, but element access,
// AddToBlock and MultiplyDense see what was there. Pass false only where the block already holds
// zeros.
void DenseMatrix::SetBlockZero(int block, bool clear)
{
    if (clear)
        ZeroBlock(block);
    kinds_[static_cast<std::size_t>(block)] = K::Zero;
}

void DenseMatrix::SetBlockIdentity(int block, bool clear)
{
    SetBlockDiagonal(block, {1, 1, 1}, clear);
    // Must follow SetBlockDiagonal, which has just recorded the block as Diagonal.
    kinds_[static_cast<std::size_t>(block)] = K::Identity;
}

void DenseMatrix::SetBlockNegIdentity(int block, bool clear)
{
    SetBlockDiagonal(block, {-1, -1, -1}, clear);
    kinds_[static_cast<std::size_t>(block)] = K::NegIdentity;
}

void DenseMatrix::SetBlockDiagonal(int block, const Vector3& d, bool clear)
{
    // Without clearing, the off-diagonal entries must be zero already, since only the three
    // diagonal ones are written.
    if (clear)
        ZeroBlock(block);
    At(block, 0, 0) = d.x;
    At(block, 1, 1) = d.y;
    At(block, 2, 2) = d.z;
    kinds_[static_cast<std::size_t>(block)] = K::Diagonal;
}

// Stores the matrix whose product with u is the cross product v × u. All six off-diagonal entries
// are written in any case, so clear concerns the diagonal alone.
void DenseMatrix::SetBlockSkew(int block, const Vector3& v, bool clear)
{
    At(block, 0, 1) = -v.z;
    At(block, 0, 2) = v.y;
    At(block, 1, 0) = v.z;
    At(block, 1, 2) = -v.x;
    At(block, 2, 0) = -v.y;
    At(block, 2, 1) = v.x;
    if (clear)
        At(block, 0, 0) = At(block, 1, 1) = At(block, 2, 2) = 0;
    kinds_[static_cast<std::size_t>(block)] = K::Skew;
}

void DenseMatrix::SetBlockSymmetric(int block, const SymMatrix3& s)
{
    WriteBlock(block, s.toMatrix());
    kinds_[static_cast<std::size_t>(block)] = K::Symmetric;
}

void DenseMatrix::SetBlock(int block, const Matrix3& m)
{
    WriteBlock(block, m);
    kinds_[static_cast<std::size_t>(block)] = K::General;
}

// Reads only the entries that the kind leaves open; for Zero and Diagonal the rest comes from the
// default Matrix3, relied on to be zeros.
Matrix3 DenseMatrix::ReadBlock(int block) const
{
    Matrix3 m;
    switch (kinds_[static_cast<std::size_t>(block)]) {
    case K::Zero: break;
    case K::Identity: m = Matrix3::identity(); break;
    case K::NegIdentity: m = Matrix3{{-1, 0, 0, 0, -1, 0, 0, 0, -1}}; break;
    case K::Diagonal:
        m.m[0] = At(block, 0, 0);
        m.m[4] = At(block, 1, 1);
        m.m[8] = At(block, 2, 2);
        break;
    case K::Skew: {
        // The entries below the diagonal are taken as the negated ones above, not read.
        const double a01 = At(block, 0, 1), a02 = At(block, 0, 2), a12 = At(block, 1, 2);
        m = Matrix3{{0, a01, a02, -a01, 0, a12, -a02, -a12, 0}};
        break;
    }
    case K::Symmetric:
    case K::General:
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m.element(i, j) = At(block, i, j);
        break;
    }
    return m;
}

namespace {

// b[i·stride + j] := value(3i + j) over a 3 x 3 block.
template <class F>
inline void SetBlockEntries(double* b, int stride, const F& value)
{
#pragma GCC unroll 3
    // With a stride of 6, block 3 starts at value 21 and its last entry is 21 + 2·6 + 2 = 35.
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j)
            b[i * stride + j] = value(3 * i + j);
}

}  // namespace

void DenseMatrix::WriteBlock(int block, const Matrix3& m)
{
    SetBlockEntries(&At(block, 0, 0), cols_, [&m](int k) { return m.m[k]; });
}

void DenseMatrix::ZeroBlock(int block)
{
    SetBlockEntries(&At(block, 0, 0), cols_, [](int) { return 0.0; });
}

void DenseMatrix::MulAddBlock(DenseMatrix& c, int ci, const DenseMatrix& a, int aj, const DenseMatrix& b, int bk)
{
    const K ka = a.kinds_[static_cast<std::size_t>(aj)], kb = b.kinds_[static_cast<std::size_t>(bk)];
    // A zero factor adds nothing, so the target keeps both its numbers and its kind.
    if (ka == K::Zero || kb == K::Zero)
        return;
    const Matrix3 product = a.ReadBlock(aj) * b.ReadBlock(bk);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c.At(ci, i, j) += product.element(i, j);
    auto& kc = c.kinds_[static_cast<std::size_t>(ci)];
    kc = kSumKind[static_cast<int>(TermKind(ka, kb))][static_cast<int>(kc)];
}

void DenseMatrix::Multiply(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c, bool forceDense)
{
    if (forceDense || !a.structured_ || !b.structured_) {
        MultiplyDense(a, b, c);
        return;
    }
    // MulAddBlock accumulates, so c starts from zero; this also means that c must not be a or b.
    // The structured flag of c is left as it was.
    for (int block = 0; block < 4; ++block)
        c.SetBlockZero(block, true);
    // Each triple is the block of c, of a and of b: c0 = a0·b0 + a1·b2, and so on.
    static constexpr int kOrder[8][3] = {{0, 0, 0}, {0, 1, 2}, {1, 0, 1}, {1, 1, 3},
                                         {2, 2, 0}, {2, 3, 2}, {3, 2, 1}, {3, 3, 3}};
    for (const auto& t : kOrder)
        MulAddBlock(c, t[0], a, t[1], b, t[2]);
}

bool DenseMatrix::ShiftedProduct(const DenseMatrix& w, const DenseMatrix& d, const DenseMatrix& j, DenseMatrix& out)
{
    auto is6x6 = [](const DenseMatrix& m) { return m.rows_ == 6 && m.cols_ == 6; };
    // The kinds of w and j are relied on below, so both must be structured; d need not be.
    if (!is6x6(w) || !is6x6(d) || !is6x6(j) || !is6x6(out) || !w.structured_ || !j.structured_)
        return false;
    if (w.kinds_[0] != K::Identity || w.kinds_[1] != K::Zero || w.kinds_[2] != K::Skew || w.kinds_[3] != K::Identity ||
        j.kinds_[0] != K::Identity || j.kinds_[1] != K::Skew || j.kinds_[2] != K::Zero || j.kinds_[3] != K::Identity)
        return false;
    // d by its values, as the plain product reads it: a derivative written entry by entry keeps the kinds
    // it was sized with. All four are 6x6: their blocks are read and written at fixed places. With the skews
    // a = [w's bottom-left]× and b = [j's top-right]×, w·d = [d11 d12; a·d11 + d21, a·d12 + d22] (x = w·d),
    // then out = x·j = [x11, x11·b + x12; x21, x21·b + x22]: each entry a sum of products left to right, then
    // the block added.
    const double* dv = d.values_.data();
    const Matrix3 a = ReadSkew6(w.values_.data(), 2);
    const Matrix3 b = ReadSkew6(j.values_.data(), 1);
    // Rows 0 to 2 of x are those of d; rows 3 to 5 (below) are a times d's first three rows, plus d's own,
    // across all six columns at once.
    double below[18];
    // The skews and the lower rows are complete before the first write, and each row's product
    // before that row is overwritten, so out may be one of the inputs.
    double* o = out.values_.data();
#if defined(__SSE2__)
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const __m128d a0 = _mm_set1_pd(a.m[3 * i]), a1 = _mm_set1_pd(a.m[3 * i + 1]), a2 = _mm_set1_pd(a.m[3 * i + 2]);
#pragma GCC unroll 3
        // Three pairs cover the six columns; the terms are added in the same order as in the
        // scalar branch.
        for (int c = 0; c < 6; c += 2) {
            __m128d t = _mm_add_pd(_mm_mul_pd(a0, _mm_loadu_pd(dv + c)), _mm_mul_pd(a1, _mm_loadu_pd(dv + 6 + c)));
            t = _mm_add_pd(t, _mm_mul_pd(a2, _mm_loadu_pd(dv + 12 + c)));
            _mm_storeu_pd(below + 6 * i + c, _mm_add_pd(t, _mm_loadu_pd(dv + 18 + 6 * i + c)));
        }
    }
#else
    for (int i = 0; i < 3; ++i) {
        const double a0 = a.m[3 * i], a1 = a.m[3 * i + 1], a2 = a.m[3 * i + 2];
        for (int c = 0; c < 6; ++c)
            below[6 * i + c] = a0 * dv[c] + a1 * dv[6 + c] + a2 * dv[12 + c] + dv[18 + 6 * i + c];
    }
#endif
#pragma GCC unroll 6
    for (int r = 0; r < 6; ++r) {
        const double* xr = r < 3 ? dv + 6 * r : below + 6 * (r - 3);
        double* orow = o + 6 * r;
        double swung[3];
        // The first three entries of the row times b, to be added to its last three.
        ProductRow(xr[0], xr[1], xr[2], b.m, swung);
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            orow[c] = xr[c];
            orow[3 + c] = swung[c] + xr[3 + c];
        }
    }
    // The result has no special form to record, even where an input block had one.
    out.kinds_.fill(K::General);
    return true;
}

// c must be neither a nor b, as its entries are written while both are still being read. The
// columns of a must match the rows of b.
void DenseMatrix::MultiplyDense(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c)
{
    for (int i = 0; i < a.rows_; ++i)
        for (int j = 0; j < b.cols_; ++j) {
            double sum = 0;
            for (int k = 0; k < a.cols_; ++k)
                sum += a(i, k) * b(k, j);
            c.values_[static_cast<std::size_t>(i * b.cols_ + j)] = sum;
        }
}

void DenseMatrix::CongruenceTransform(const Matrix3& r, const DenseMatrix& m, DenseMatrix& output, bool forceDense)
{
    if (forceDense || !m.structured_) {
        CongruenceTransformDense(r, m, output);
        return;
    }
    const Matrix3 rt = r.transposed();
    // T is block diagonal, so the blocks do not mix: each becomes R·B·Rᵀ by itself, and is read
    // before it is written, so output may be m.
    for (int block = 0; block < 4; ++block) {
        if (m.kinds_[static_cast<std::size_t>(block)] == K::Zero) {
            output.SetBlockZero(block, true);
            continue;
        }
        Matrix3 rm;
        Matrix3::Multiply(r, m.ReadBlock(block), rm);
        Matrix3 out;
        Matrix3::Multiply(rm, rt, out);
        // Recorded as General whatever the kind was, though a rotated symmetric block, for one,
        // stays symmetric.
        output.SetBlock(block, out);
    }
}

void DenseMatrix::CongruenceTransformDense(const Matrix3& r, const DenseMatrix& m, DenseMatrix& output)
{
    for (int block = 0; block < 4; ++block) {
        Matrix3 mb;
        // Reads the stored numbers directly, as the kinds may not hold here.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mb.element(i, j) = m.At(block, i, j);
        Matrix3 rm;
        Matrix3::Multiply(r, mb, rm);
        for (int i = 0; i < 3; ++i) {
            // Row i of (R·B)·Rᵀ equals R times row i of R·B taken as a vector, so no transpose is
            // formed.
            const Vector3 row = r * Vector3{rm.element(i, 0), rm.element(i, 1), rm.element(i, 2)};
            output.At(block, i, 0) = row.x;
            output.At(block, i, 1) = row.y;
            output.At(block, i, 2) = row.z;
        }
    }
}
