/*
 * Keeps the mass properties of a flexible body whose coordinates are three translations, three
 * rotations and n mode amplitudes, and solves its equations of motion. FlexInertia stores the
 * blocks of the symmetric mass matrix: S couples translation with rotation, J is the rotational
 * inertia, and P and Q couple the modes with translation and rotation; the modal block is the
 * identity. InitFromData fills them, UpdateFromModes corrects S, J and Q for the current
 * deflection, and momentum, energy and velocity terms are read from them. FlexMassFactor assembles
 * and factorises the full matrix in Build, which must succeed before SolveAccelerations.
 */
#include "solver/atoms/FlexInertia.h"

#include "solver/linalg/BlockSparseMatrix.h"

namespace {

// The cross product as a matrix: skew(c) * v equals c × v.
Matrix3 skew(const Vector3& c) { return Matrix3{{0, -c.z, c.y, c.z, 0, -c.x, -c.y, c.x, 0}}; }

Matrix3 scaled(const Matrix3& a, double k)
{
    Matrix3 out = a;
    for (double& x : out.m)
        x *= k;
    return out;
}

Matrix3 sum(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out = a;
    for (int i = 0; i < 9; ++i)
        out.m[i] += b.m[i];
    return out;
}

}  // namespace

// Null data is accepted and leaves P and Q untouched, with Mass() returning zero. With data the
// couplings are only sized and zeroed; InitFromData gives them values and needs the data.
FlexInertia::FlexInertia(const AtomFlexData* data) : data_(data)
{
    if (data_ != nullptr) {
        P.assign(data_->n, Vector3{});
        Q.assign(data_->n, Vector3{});
    }
}

void FlexInertia::InitFromData()
{
    const AtomFlexData& d = *data_;
    S = scaled(d.D0, -1.0);
    for (int k = 0; k < 6; ++k)
        J[k] = d.J0[k];
    P.assign(d.n, Vector3{});
    Q.assign(d.n, Vector3{});
    for (unsigned i = 0; i < d.n; ++i) {
        P[i] = d.P0[i];
        Q[i] = d.A[i] + d.B[i];
    }
}

// Starts again from the undeformed values on each call, so corrections do not accumulate. Mode 0
// leaves everything as it is, 1 applies the terms linear in q, 2 adds the quadratic ones to J, and
// other values stop after the reset. P is not touched, so InitFromData must have filled it.
bool FlexInertia::UpdateFromModes(const double* q)
{
    const AtomFlexData& d = *data_;
    if (d.updateMode == 0)
        return true;
    S = scaled(d.D0, -1.0);
    for (int k = 0; k < 6; ++k)
        J[k] = d.J0[k];
    Q.assign(d.n, Vector3{});
    for (unsigned i = 0; i < d.n; ++i)
        Q[i] = d.A[i] + d.B[i];
    if (d.updateMode != 1 && d.updateMode != 2)
        return true;
    const unsigned n = d.n;
    if (d.updateMode == 2) {
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = 0; j < n; ++j) {
                // Ordered pairs are visited, so two different modes contribute twice, through W[j
                // + i * n] and W[i + j * n].
                const Matrix3& w = d.W[j + i * n];
                const double qq = q[i] * q[j];
                J[0] -= qq * w.element(0, 0);
                J[3] -= qq * w.element(0, 1);
                J[4] -= qq * w.element(0, 2);
                J[1] -= qq * w.element(1, 1);
                J[5] -= qq * w.element(1, 2);
                J[2] -= qq * w.element(2, 2);
            }
    }
    for (unsigned i = 0; i < n; ++i) {
        S = sum(S, scaled(d.C[i], -q[i]));
        const Matrix3& k = d.K[i];
        J[0] -= 2.0 * q[i] * k.element(0, 0);
        J[1] -= 2.0 * q[i] * k.element(1, 1);
        J[2] -= 2.0 * q[i] * k.element(2, 2);
        // J takes away q(K + Kᵀ), which keeps it symmetric even if K is not; on the diagonal this
        // becomes 2qK. With q = 0.1 and off-diagonal elements 3 and 5, J[3] falls by 0.8.
        J[3] -= q[i] * (k.element(0, 1) + k.element(1, 0));
        J[4] -= q[i] * (k.element(0, 2) + k.element(2, 0));
        J[5] -= q[i] * (k.element(1, 2) + k.element(2, 1));
        for (unsigned j = 0; j < n; ++j)
            Q[j] += q[i] * d.V[j + i * n];
    }
    return true;
}

// J is stored as xx, yy, zz, xy, xz, yz; code that writes to it must keep that order.
Matrix3 FlexInertia::JMatrix() const { return Matrix3{{J[0], J[3], J[4], J[3], J[1], J[5], J[4], J[5], J[2]}}; }

// The product of the mass matrix and the velocities, block by block. When frozen, the mode
// velocities are ignored and outModal is not written. The bare qdot[i] comes from the identity
// modal block.
void FlexInertia::Momentum(bool frozen, const double* vw, const double* qdot, double* out6, double* outModal) const
{
    const Vector3 v{vw[0], vw[1], vw[2]};
    const Vector3 w{vw[3], vw[4], vw[5]};
    Vector3 lin = Mass() * v + S * w;
    Vector3 ang = S.transposed() * v + JMatrix() * w;
    if (!frozen) {
        for (unsigned i = 0; i < ModeCount(); ++i) {
            lin += qdot[i] * P[i];
            ang += qdot[i] * Q[i];
            outModal[i] = dot(P[i], v) + dot(Q[i], w) + qdot[i];
        }
    }
    out6[0] = lin.x, out6[1] = lin.y, out6[2] = lin.z;
    out6[3] = ang.x, out6[4] = ang.y, out6[5] = ang.z;
}

double FlexInertia::Mass() const { return data_ != nullptr ? data_->mass : 0.0; }

Vector3 FlexInertia::CentreOfMass() const
{
    const double m = Mass();
    // S is −m times the skew matrix of the centre, so these three elements are m times x, y and z.
    // With m = 2 and the centre at x = 3, element (1, 2) is 6, and 6 / 2 gives 3 back. The mass
    // must not be zero.
    return Vector3{S.element(1, 2), S.element(2, 0), S.element(0, 1)} * (1.0 / m);
}

void FlexInertia::Rotated(const Matrix3& R, FlexInertia& out) const
{
    const double m = Mass();
    out.data_ = data_;
    // Rebuilt from the turned centre rather than as R·S·Rᵀ, so the result is exactly
    // skew-symmetric.
    out.S = scaled(skew(R * CentreOfMass()), -m);
    const Matrix3 j = R * JMatrix() * R.transposed();
    out.J[0] = j.element(0, 0), out.J[1] = j.element(1, 1), out.J[2] = j.element(2, 2);
    out.J[3] = j.element(0, 1), out.J[4] = j.element(0, 2), out.J[5] = j.element(1, 2);
    // The translational couplings turn with the axes as the rotational ones do: the mass matrix in the
    // rotated axes then keeps the kinetic energy of the same motion.
    out.P.resize(P.size());
    out.Q.resize(Q.size());
    for (std::size_t i = 0; i < P.size(); ++i)
        out.P[i] = R * P[i];
    for (std::size_t i = 0; i < Q.size(); ++i)
        out.Q[i] = R * Q[i];
}

// Rows 0 to 2 are translation, 3 to 5 rotation, and the modes follow from 6. n must not exceed the
// lengths of P and Q, which are indexed directly.
Eigen::MatrixXd FlexInertia::MassMatrix(unsigned int n) const
{
    const int size = 6 + static_cast<int>(n);
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(size, size);
    const double m = Mass();
    const Matrix3 j = JMatrix();
    for (int r = 0; r < 3; ++r) {
        M(r, r) = m;
        for (int c = 0; c < 3; ++c) {
            M(r, 3 + c) = S.element(r, c);
            M(3 + c, r) = S.element(r, c);
            M(3 + r, 3 + c) = j.element(r, c);
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        const int k = 6 + static_cast<int>(i);
        for (int r = 0; r < 3; ++r) {
            M(r, k) = M(k, r) = P[i].element(static_cast<std::uint8_t>(r));
            M(3 + r, k) = M(k, 3 + r) = Q[i].element(static_cast<std::uint8_t>(r));
        }
        M(k, k) = 1.0;
    }
    return M;
}

void FlexInertia::WriteMassBlock(int block, unsigned int n, BlockSparseMatrix& matrix) const
{
    const Eigen::MatrixXd M = MassMatrix(n);
    double* values = matrix.BlockValues(block);
    for (int r = 0; r < M.rows(); ++r)
        for (int c = 0; c < M.cols(); ++c)
            values[r * M.cols() + c] = M(r, c);
}

void FlexInertia::ProjectModal(const Vector3& v, double* out) const
{
    for (unsigned i = 0; i < ModeCount(); ++i)
        out[i] = dot(P[i], v);
}

// Gives the velocity-dependent terms as they stand on the inertia side of the equations, next to
// mass times acceleration. For a frozen body just the centripetal force and the gyroscopic moment
// remain.
void FlexInertia::QuadraticVelocityWrench(bool frozen, const Vector3& w, const double* qdot, double* out6) const
{
    Vector3 force = cross(w, S * w);
    Vector3 moment = cross(w, JMatrix() * w);
    if (!frozen && ModeCount() > 0) {
        const AtomFlexData& d = *data_;
        Vector3 sp, sb;
        Matrix3 sk;
        for (unsigned i = 0; i < d.n; ++i) {
            sp += qdot[i] * P[i];
            if (i < d.B.size())
                sb += qdot[i] * d.B[i];
            sk = sum(sk, scaled(d.K[i], qdot[i]));
        }
        force += 2.0 * cross(w, sp);
        // The Coriolis forces 2 m ω × u̇ of the nodes, at x, have the moment Σ m x × (2 ω × u̇) =
        // −2 Σ q̇_i (Σ m x̃ φ̃_i) ω: that is the whole of it. The nodes' own rotary inertia m ρ², turning at
        // θ̇ = Σ q̇_i θ_i beside the frame, adds ω × Σ q̇_i (Σ m ρ² θ_i).
        if (!d.withoutKTerms)
            moment -= 2.0 * (sk * w);
        moment += cross(w, sb);
    }
    out6[0] = force.x, out6[1] = force.y, out6[2] = force.z;
    out6[3] = moment.x, out6[4] = moment.y, out6[5] = moment.z;
}

void FlexInertia::QuadraticVelocityModal(const Vector3& w, const double* qdot, double* out) const
{
    const AtomFlexData& d = *data_;
    const unsigned n = d.n;
    for (unsigned i = 0; i < n; ++i) {
        double s = 0.0;
        for (unsigned j = 0; j < n; ++j)
            s += 2.0 * qdot[j] * dot(d.V[i + j * n], w);
        // In UpdateFromModes J loses 2·q_i·K_i, so that term changes the energy ½ω·Jω by −ω·K_i·ω
        // per unit of q_i; on the inertia side of the equation the sign turns to plus.
        if (!d.withoutKTerms)
            s += dot(w, d.K[i] * w);
        out[i] = s;
    }
}

// Half the quadratic form of the mass matrix. With m = 2, v = (3, 0, 0), no rotation and one mode
// with rate 2 and P = (1, 0, 0), it is 9 + 2 + 6 = 17.
double FlexInertia::KineticEnergy(const Vector3& v, const Vector3& w, unsigned int n, const double* qdot) const
{
    double T = 0.5 * Mass() * dot(v, v) + 0.5 * dot(w, JMatrix() * w) + dot(v, S * w);
    for (unsigned i = 0; i < n && i < P.size(); ++i)
        T += 0.5 * qdot[i] * qdot[i] + qdot[i] * (dot(v, P[i]) + dot(w, Q[i]));
    return T;
}

// Any earlier factorisation no longer counts, so Build has to run before the next solve.
void FlexMassFactor::Resize(unsigned int n)
{
    matrix_ = Eigen::MatrixXd::Zero(6 + n, 6 + n);
    initialised_ = false;
}

bool FlexMassFactor::Build()
{
    const unsigned n = static_cast<unsigned>(matrix_.rows() >= 6 ? matrix_.rows() - 6 : 0);
    const Eigen::MatrixXd M = inertia_.MassMatrix(n);
    matrix_ = M.triangularView<Eigen::Upper>();
    // Copies the upper triangle down, so the stored matrix is exactly symmetric.
    matrix_.triangularView<Eigen::StrictlyLower>() = matrix_.transpose().triangularView<Eigen::StrictlyLower>();
    ldlt_.compute(matrix_);
    // Eigen's isPositive also accepts a semidefinite matrix, so true rules out negative pivots but
    // not a singular matrix.
    initialised_ = ldlt_.info() == Eigen::Success && ldlt_.isPositive();
    return initialised_;
}

// Uses the factors left by the last Build. Frozen modes or null modalForces leave zeros in the
// modal part of the right-hand side, and modalAcc is written only when the modes are free and it
// is not null.
void FlexMassFactor::SolveAccelerations(bool frozen, const double* wrench6, const double* modalForces, double* acc6,
                                        double* modalAcc) const
{
    const Eigen::Index size = matrix_.rows();
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(size);
    for (int k = 0; k < 6; ++k)
        rhs[k] = wrench6[k];
    if (!frozen && modalForces != nullptr)
        for (Eigen::Index k = 6; k < size; ++k)
            rhs[k] = modalForces[k - 6];
    const Eigen::VectorXd a = ldlt_.solve(rhs);
    for (int k = 0; k < 6; ++k)
        acc6[k] = a[k];
    if (!frozen && modalAcc != nullptr)
        for (Eigen::Index k = 6; k < size; ++k)
            modalAcc[k - 6] = a[k];
}
