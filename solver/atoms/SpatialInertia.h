// SpatialInertia: the 6x6 mass matrix of a rigid body (or of rigidly joined bodies) about a reference
// point, acting on (linear acceleration of the point, angular acceleration) and giving (force, moment
// about the point), with the blocks of its inverse cached. A diagonal form serves a body in its central
// principal axes, a general form any frame.
#pragma once

#include <cstdint>

#include "base/MassInertia.h"
#include "base/SymMatrix3.h"
#include "base/Vector3.h"

class BlockSparseMatrix;

class SpatialInertia {
public:
    enum Kind : std::uint32_t { Diagonal = 0, General = 1 };

    SpatialInertia() = default;

    // Mass, moments, centre and inertia := 0 and the inverse cleared; the kind is kept.
    void Clear();
    void ClearInverse();
    void SetKind(std::uint32_t kind) { kind_ = kind; }
    void SetDiagonal(double mass, double jx, double jy, double jz);
    // Inertia about the record's origin, not about the centre.
    void SetGeneral(double mass, const Vector3& centre, const SymMatrix3& inertiaAboutOrigin);
    // General form from a body's mass, centre and inertia about the centre (same axes).
    void FromMassInertia(const MassInertia& mi);
    void Copy(const SpatialInertia& other);
    // Copy without clearing the inverse: for a record only compared with (RelativeChange), whose inverse is
    // never computed and stays as it was made.
    void CopyMass(const SpatialInertia& other);
    // Adds a record given about the same origin and in the same axes.
    void Add(const SpatialInertia& other);
    void ComputeInverse();

    SymMatrix3 InertiaAboutCentre() const;
    Vector3 Centre() const;
    // The same body seen from a parent frame in which `frame` (origin o, axes A) is given.
    SpatialInertia ExpressInFrame(const CoordinateFrame& frame) const;
    SpatialInertia RotateAxes(const Matrix3& axes) const;

    // (F, M) = matrix · (a, α).
    void Multiply(const Vector3& a, const Vector3& alpha, Vector3& force, Vector3& moment) const;
    // (a, α) = cached inverse · (F, M); callers compute the inverse after every change. The diagonal form
    // (every rigid atom's) is solved inline: the solver calls it for every row at each relinearisation.
    void Solve(const Vector3& force, const Vector3& moment, Vector3& a, Vector3& alpha) const
    {
        if (kind_ == Diagonal) {
            a = force * inverseMass_;
            alpha = {moment.x * inverseMoments_.x, moment.y * inverseMoments_.y, moment.z * inverseMoments_.z};
            return;
        }
        SolveGeneral(force, moment, a, alpha);
    }
    // The inertial wrench for the angular velocity ω in the record's axes (added to the applied
    // wrenches before solving).
    void GyroscopicWrench(const Vector3& omega, Vector3& force, Vector3& moment) const;
    // 1 when the mass is below the limit, 2 when a diagonal term of the inertia about the centre is,
    // 0 otherwise.
    int CheckMinimum(double limit) const;
    static double RelativeChange(const SpatialInertia& a, const SpatialInertia& b);
    // Writes the 6x6 matrix row-major into 36 values (the diagonal block of a block-sparse matrix).
    void WriteBlock(double* values) const;
    // The same into the values of a block of a block-sparse matrix.
    void WriteBlock(int block, BlockSparseMatrix& matrix) const;

    std::uint32_t kind() const { return kind_; }
    // The cached inverse of the diagonal form, as Solve applies it.
    double inverseMass() const { return inverseMass_; }
    const Vector3& inverseMoments() const { return inverseMoments_; }
    bool inverseValid() const { return inverseValid_ != 0; }
    double mass() const { return mass_; }
    const Vector3& moments() const { return moments_; }
    const SymMatrix3& inertiaAboutOrigin() const { return inertia_; }

private:
    void SolveGeneral(const Vector3& force, const Vector3& moment, Vector3& a, Vector3& alpha) const;

    std::uint32_t kind_ = Diagonal;
    std::uint8_t inverseValid_ = 0;
    double mass_ = 0;
    Vector3 moments_;
    double inverseMass_ = 0;
    Vector3 inverseMoments_;
    Vector3 centre_;
    SymMatrix3 inertia_;
    SymMatrix3 translationalInverse_;
    SymMatrix3 inverseCentralInertia_;
    Matrix3 couplingInverse_;
};
