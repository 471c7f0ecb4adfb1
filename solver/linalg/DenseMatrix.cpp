#include "solver/linalg/DenseMatrix.h"

#include <cstddef>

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
    if (IsUnit(a) && IsUnit(b))
        return a == b ? K::Identity : K::NegIdentity;
    if (IsUnit(a))
        return b;
    if (IsUnit(b))
        return a;
    if (a == K::Diagonal && b == K::Diagonal)
        return K::Diagonal;
    return K::General;
}

// The 3x3 block `block` (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) of a 6x6 row-major array, and
// the block written.
Matrix3 ReadBlock6(const double* v, int block)
{
    const double* b = v + 18 * (block / 2) + 3 * (block % 2);
    return Matrix3{{b[0], b[1], b[2], b[6], b[7], b[8], b[12], b[13], b[14]}};
}

void WriteBlock6(double* v, int block, const Matrix3& m)
{
    double* b = v + 18 * (block / 2) + 3 * (block % 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            b[6 * i + j] = m.m[3 * i + j];
}

// A skew block [a]× from its entries above the diagonal, as a Skew block is read.
Matrix3 ReadSkew6(const double* v, int block)
{
    const double* b = v + 18 * (block / 2) + 3 * (block % 2);
    const double a01 = b[1], a02 = b[2], a12 = b[8];
    return Matrix3{{0, a01, a02, -a01, 0, a12, -a02, -a12, 0}};
}

}  // namespace

void DenseMatrix::Resize(std::int32_t rows, std::int32_t cols)
{
    rows_ = rows;
    cols_ = cols;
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
    structured_ = false;
}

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
    const int top = column < 3 ? 0 : 1;
    kinds_[static_cast<std::size_t>(top)] = K::General;
    kinds_[static_cast<std::size_t>(top + 2)] = K::General;
}

void DenseMatrix::AssignTransposed(const DenseMatrix& source)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            (*this)(i, j) = source(j, i);
    structured_ = source.structured_;
    kinds_ = {source.kinds_[0], source.kinds_[2], source.kinds_[1], source.kinds_[3]};
}

void DenseMatrix::AddToBlock(double* blockValues) const
{
    const double* __restrict from = values_.data();
    double* __restrict to = blockValues;
    const std::size_t n = values_.size();
    for (std::size_t k = 0; k < n; ++k)
        to[k] += from[k];
}

void DenseMatrix::AddToBlock(int block, BlockSparseMatrix& matrix) const { AddToBlock(matrix.BlockValues(block)); }

void DenseMatrix::SetBlockZero(int block, bool clear)
{
    if (clear)
        WriteBlock(block, Matrix3{});
    kinds_[static_cast<std::size_t>(block)] = K::Zero;
}

void DenseMatrix::SetBlockIdentity(int block, bool clear)
{
    SetBlockDiagonal(block, {1, 1, 1}, clear);
    kinds_[static_cast<std::size_t>(block)] = K::Identity;
}

void DenseMatrix::SetBlockNegIdentity(int block, bool clear)
{
    SetBlockDiagonal(block, {-1, -1, -1}, clear);
    kinds_[static_cast<std::size_t>(block)] = K::NegIdentity;
}

void DenseMatrix::SetBlockDiagonal(int block, const Vector3& d, bool clear)
{
    if (clear)
        WriteBlock(block, Matrix3{});
    At(block, 0, 0) = d.x;
    At(block, 1, 1) = d.y;
    At(block, 2, 2) = d.z;
    kinds_[static_cast<std::size_t>(block)] = K::Diagonal;
}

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

void DenseMatrix::WriteBlock(int block, const Matrix3& m)
{
    double* b = &At(block, 0, 0);
    const int stride = cols_;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            b[i * stride + j] = m.m[3 * i + j];
}

void DenseMatrix::MulAddBlock(DenseMatrix& c, int ci, const DenseMatrix& a, int aj, const DenseMatrix& b, int bk)
{
    const K ka = a.kinds_[static_cast<std::size_t>(aj)], kb = b.kinds_[static_cast<std::size_t>(bk)];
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
    for (int block = 0; block < 4; ++block)
        c.SetBlockZero(block, true);
    static constexpr int kOrder[8][3] = {{0, 0, 0}, {0, 1, 2}, {1, 0, 1}, {1, 1, 3},
                                         {2, 2, 0}, {2, 3, 2}, {3, 2, 1}, {3, 3, 3}};
    for (const auto& t : kOrder)
        MulAddBlock(c, t[0], a, t[1], b, t[2]);
}

bool DenseMatrix::ShiftedProduct(const DenseMatrix& w, const DenseMatrix& d, const DenseMatrix& j, DenseMatrix& out)
{
    auto is6x6 = [](const DenseMatrix& m) { return m.rows_ == 6 && m.cols_ == 6; };
    if (!is6x6(w) || !is6x6(d) || !is6x6(j) || !is6x6(out) || !w.structured_ || !j.structured_)
        return false;
    const std::array<K, 4> transfer{K::Identity, K::Zero, K::Skew, K::Identity};
    const std::array<K, 4> velocity{K::Identity, K::Skew, K::Zero, K::Identity};
    if (w.kinds_ != transfer || j.kinds_ != velocity)
        return false;
    // d by its values, as the plain product reads it: a derivative written entry by entry keeps the kinds
    // it was sized with. All four are 6x6: their blocks are read and written at fixed places.
    const double* dv = d.values_.data();
    const Matrix3 a = ReadSkew6(w.values_.data(), 2);
    const Matrix3 b = ReadSkew6(j.values_.data(), 1);
    const Matrix3 d11 = ReadBlock6(dv, 0), d12 = ReadBlock6(dv, 1), d21 = ReadBlock6(dv, 2), d22 = ReadBlock6(dv, 3);
    // w·d = [d11 d12; a·d11 + d21, a·d12 + d22], then times j on the right.
    Matrix3 x21 = a * d11;
    Matrix3 x22 = a * d12;
    for (int n = 0; n < 9; ++n) {
        x21.m[n] += d21.m[n];
        x22.m[n] += d22.m[n];
    }
    Matrix3 y12 = d11 * b;
    Matrix3 y22 = x21 * b;
    for (int n = 0; n < 9; ++n) {
        y12.m[n] += d12.m[n];
        y22.m[n] += x22.m[n];
    }
    double* o = out.values_.data();
    WriteBlock6(o, 0, d11);
    WriteBlock6(o, 1, y12);
    WriteBlock6(o, 2, x21);
    WriteBlock6(o, 3, y22);
    out.kinds_.fill(K::General);
    return true;
}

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
    for (int block = 0; block < 4; ++block) {
        if (m.kinds_[static_cast<std::size_t>(block)] == K::Zero) {
            output.SetBlockZero(block, true);
            continue;
        }
        Matrix3 rm;
        Matrix3::Multiply(r, m.ReadBlock(block), rm);
        Matrix3 out;
        Matrix3::Multiply(rm, rt, out);
        output.SetBlock(block, out);
    }
}

void DenseMatrix::CongruenceTransformDense(const Matrix3& r, const DenseMatrix& m, DenseMatrix& output)
{
    for (int block = 0; block < 4; ++block) {
        Matrix3 mb;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                mb.element(i, j) = m.At(block, i, j);
        Matrix3 rm;
        Matrix3::Multiply(r, mb, rm);
        for (int i = 0; i < 3; ++i) {
            const Vector3 row = r * Vector3{rm.element(i, 0), rm.element(i, 1), rm.element(i, 2)};
            output.At(block, i, 0) = row.x;
            output.At(block, i, 1) = row.y;
            output.At(block, i, 2) = row.z;
        }
    }
}
