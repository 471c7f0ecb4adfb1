// Inertia of a flexible atom: a reference frame plus n mass-normalised modal coordinates. The mass
// matrix, in the order (3 translations, 3 rotations, n modes), is
//     | m·I  S   P |
//     | Sᵀ   J   Q |
//     | Pᵀ   Qᵀ  I |
// with S = -m·[c]×, J the rotational inertia (xx, yy, zz, xy, xz, yz) and P_i, Q_i the couplings of
// mode i with translation and rotation. A frozen body is treated with n = 0.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "base/Vector3.h"
#include "solver/atoms/AtomFlexData.h"

class BlockSparseMatrix;

class FlexInertia {
public:
    FlexInertia() = default;
    explicit FlexInertia(const AtomFlexData* data);

    void SetData(const AtomFlexData* data) { data_ = data; }
    const AtomFlexData* Data() const { return data_; }
    unsigned int ModeCount() const { return data_ != nullptr ? data_->n : 0u; }

    void InitFromData();
    // Recomputes S, J and Q for the modal coordinates q (n values); P does not change.
    bool UpdateFromModes(const double* q);

    // out6: linear then angular momentum; outModal (n, unless frozen): modal momenta.
    void Momentum(bool frozen, const double* vw, const double* qdot, double* out6, double* outModal) const;
    double Mass() const;
    Vector3 CentreOfMass() const;
    // The record in axes rotated by R (R·local = global).
    void Rotated(const Matrix3& R, FlexInertia& out) const;
    // Writes the (6 + n)² mass matrix row-major into the block.
    void WriteMassBlock(int block, unsigned int n, BlockSparseMatrix& matrix) const;
    // out_i = P_i·v.
    void ProjectModal(const Vector3& v, double* out) const;
    // Six quadratic velocity terms of the reference-frame equations (force, moment).
    void QuadraticVelocityWrench(bool frozen, const Vector3& w, const double* qdot, double* out6) const;
    // n quadratic velocity terms of the modal equations.
    void QuadraticVelocityModal(const Vector3& w, const double* qdot, double* out) const;
    double KineticEnergy(const Vector3& v, const Vector3& w, unsigned int n, const double* qdot) const;

    // The dense mass matrix for the first n modes.
    Eigen::MatrixXd MassMatrix(unsigned int n) const;

    Matrix3 S = Matrix3::identity();
    double J[6] = {0, 0, 0, 0, 0, 0};
    std::vector<Vector3> P;
    std::vector<Vector3> Q;

private:
    Matrix3 JMatrix() const;
    const AtomFlexData* data_ = nullptr;
};

class FlexMassFactor {
public:
    explicit FlexMassFactor(const FlexInertia& inertia) : inertia_(inertia) {}
    void Resize(unsigned int n);
    // Fills the dense mass matrix and factorises it (LDLᵀ); false when the factorisation fails.
    bool Build();
    bool Initialised() const { return initialised_; }
    // Solves M·a = (force, moment, modal forces). A frozen atom passes no modal forces and gets none back.
    void SolveAccelerations(bool frozen, const double* wrench6, const double* modalForces, double* acc6,
                            double* modalAcc) const;
    const Eigen::MatrixXd& Matrix() const { return matrix_; }

private:
    const FlexInertia& inertia_;
    Eigen::MatrixXd matrix_;
    Eigen::LDLT<Eigen::MatrixXd> ldlt_;
    bool initialised_ = false;
};
