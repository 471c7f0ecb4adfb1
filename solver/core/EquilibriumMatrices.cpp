// The equilibrium solver's matrices: the block-sparse constraint Jacobian and its null space, the
// force elements' stiffness assembled from their own derivatives, and the geometric stiffness at
// fixed multipliers.
#include <string>

#include "base/DoubleArray.h"
#include "base/MessageLog.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/EquilibriumSolver.h"
#include "solver/equations/VDCBase.h"

namespace {

using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Returns null for a block with no part, one on the ground atom or one whose atom is unnumbered;
// such a block gets no Jacobian column.
const Atom* MovingAtom(const VDCBodyBlock& block)
{
    const Atom* atom = block.part ? block.part->atom : nullptr;
    return atom && !atom->ground && atom->atomIndex >= 0 ? atom : nullptr;
}

// The map only views the local array, so the return type matters: it makes Eigen copy the values
// before the array is destroyed.
Eigen::MatrixXd Dense(const BlockSparseMatrix& matrix)
{
    DoubleArray values;
    matrix.ToDense(values);
    return Eigen::Map<const RowMajor>(values.data(), matrix.TotalRows(), matrix.TotalColumns());
}

}  // namespace

// Fixes which blocks exist; FillJacobianBlocks writes their numbers. All block rows and columns
// are added before the first AddBlock refers to them by index.
void EquilibriumSolver::BuildJacobianStructure()
{
    jacobianRows_.clear();
    jacobian.Clear();
    for (VDCBase* o : kernel_.ConstraintObjects()) {
        o->ReduceJacobianToAtoms();
        o->SelectPositionEquations();
        // An object without selected equations enters neither list, which keeps index j in
        // jacobianRows_ equal to block row j of the matrix.
        if (o->selectedEquationCount > 0) {
            jacobian.AddBlockRow(o->selectedEquationCount);
            jacobianRows_.push_back({o, {}});
        }
    }
    for (const Atom* atom : atoms_)
        jacobian.AddBlockColumn(atom->VelocitySize());
    for (std::size_t j = 0; j < jacobianRows_.size(); ++j) {
        JacobianRow& row = jacobianRows_[j];
        // The entries run parallel to AtomBlocks(), so a block without a moving atom still needs
        // its place; 0 holds it, and the fill skips it.
        for (std::int32_t k : row.object->AtomBlocks()) {
            const Atom* atom = MovingAtom(row.object->Block(k));
            row.entries.push_back(atom ? jacobian.AddBlock(static_cast<int>(j), atom->atomIndex) : 0);
        }
    }
    jacobian.FinishStructure();
    jacobianBuilt_ = true;
    // The atom rows changed behind the mechanism solver: its next projection relinearises.
    kernel_.constraintMatricesValid = false;
}

bool EquilibriumSolver::BuildForceJacobianStructure()
{
    // Cleared first, so that a refusal by an element leaves the structure marked as not built and
    // the next assembly starts over.
    forceStructureBuilt_ = false;
    stiffness.Clear();
    damping.Clear();
    for (const Atom* atom : atoms_)
        for (BlockSparseMatrix* matrix : {&stiffness, &damping}) {
            matrix->AddBlockRow(atom->VelocitySize());
            matrix->AddBlockColumn(atom->VelocitySize());
        }
    for (Atom* atom : atoms_)
        if (atom->kind == Atom::Flexible) {
            auto& flex = static_cast<AtomFlex&>(*atom);
            // The atom keeps the index of its own diagonal block, where AssembleForceStiffness
            // later puts the modal terms. The block is reserved even for an atom without modes.
            flex.stiffnessBlockIndex = static_cast<std::uint32_t>(stiffness.AddBlock(atom->atomIndex, atom->atomIndex));
            flex.dampingBlockIndex = static_cast<std::uint32_t>(damping.AddBlock(atom->atomIndex, atom->atomIndex));
        }
    for (VDCBase* o : forceElements_)
        if (!o->PrepareForceJacobian(stiffness, damping, false))
            return false;
    stiffness.FinishStructure();
    damping.FinishStructure();
    forceStructureBuilt_ = true;
    return true;
}

// Writes every element of each moving atom's block, zeros included, since nothing clears the
// matrix beforehand. Needs the structure from BuildJacobianStructure.
void EquilibriumSolver::FillJacobianBlocks()
{
    for (const JacobianRow& row : jacobianRows_) {
        VDCBase& o = *row.object;
        o.ComputeAtomJacobian();
        const std::vector<std::int32_t>& blocks = o.AtomBlocks();
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            // This test also guards the dereference of part and atom below.
            if (!row.entries[b])
                continue;
            const VDCBodyBlock& block = o.Block(blocks[b]);
            const Atom& atom = *block.part->atom;
            const int columns = atom.VelocitySize();
            double* values = jacobian.BlockValues(row.entries[b]);
            // r counts the selected equations, e all of them. With a mask of 1, 0, 1 the equation
            // e = 2 goes to row r = 1, which starts one column count into the block.
            int r = 0;
            for (int e = 0; e < o.EquationCount(); ++e) {
                const auto ue = static_cast<std::size_t>(e);
                if (!o.selectionMask[ue])
                    continue;
                const double* atomRow = &block.Rows().atomRows[6 * ue];
                // The atom rows are turned by the orientation into global axes, the ones in which
                // GatherForces states the forces and ApplyDisplacement takes its entries.
                const Vector3 t = atom.orientation * Vector3{atomRow[0], atomRow[1], atomRow[2]};
                const Vector3 w = atom.orientation * Vector3{atomRow[3], atomRow[4], atomRow[5]};
                double* out = values + static_cast<std::ptrdiff_t>(r) * columns;
                out[0] = t.x, out[1] = t.y, out[2] = t.z;
                out[3] = w.x, out[4] = w.y, out[5] = w.z;
                // Columns from 6 on belong to the modes: an atom of velocity size 8 takes modal
                // entries 0 and 1 into columns 6 and 7. A missing or short modal row counts as
                // zero.
                for (int k = 6; k < columns; ++k) {
                    const bool has =
                        ue < block.Rows().atomModalRows.size() && k - 6 < block.Rows().atomModalRows[ue].count();
                    out[k] = has ? block.Rows().atomModalRows[ue][k - 6] : 0.0;
                }
                ++r;
            }
        }
    }
    kernel_.constraintMatricesValid = false;
}

void EquilibriumSolver::ExpandJacobian() { jacobianT = Dense(jacobian).transpose(); }

// Pivoted QR of the transposed Jacobian: the first rank columns of Q span the constraint
// directions, the remaining ones are an orthonormal basis of the displacements that keep the
// constraints to first order. Redundant equations only fail to raise the rank: 12 coordinates
// under 6 equations, one of them dependent, give rank 5 and dof 7.
bool EquilibriumSolver::ComputeNullSpace()
{
    if (!jacobianBuilt_)
        BuildJacobianStructure();
    FillJacobianBlocks();
    ExpandJacobian();
    const Eigen::Index m = jacobianT.cols();
    rank = 0;
    Eigen::MatrixXd Q;
    if (n_ > 0 && m > 0) {
        // Eigen's own threshold: min(n, m)·ε times the largest pivot.
        const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(jacobianT);
        rank = static_cast<std::int32_t>(qr.rank());
        Q = qr.householderQ() * Eigen::MatrixXd::Identity(n_, n_);
    }
    dof = n_ - rank;
    if (dof < 1) {
        logError(2, 141);
        return false;
    }
    // Without constraints Q was never filled; rank 0 then makes dof equal n_, and the identity is
    // taken instead.
    nullSpace = dof == n_ ? Eigen::MatrixXd::Identity(n_, n_) : Eigen::MatrixXd(Q.rightCols(dof));
    return true;
}

// Both matrices hold derivatives of the forces, not of their negatives, so a restoring spring
// enters with a minus sign. On failure they are left partly summed.
bool EquilibriumSolver::AssembleForceStiffness(bool modalStiffness)
{
    if (!forceStructureBuilt_ && !BuildForceJacobianStructure())
        return false;
    stiffness.ZeroValues();
    damping.ZeroValues();
    for (VDCBase* o : forceElements_) {
        if (!o->ComputeForceJacobianIgnoringSensors()) {
            std::string name;
            o->ObjectName(name);
            logErrorArg(19, 51, name);
            return false;
        }
        o->TransformForceJacobianToAtoms();
        o->AddForceJacobianToSystem(stiffness, damping);
    }
    if (modalStiffness)
        for (const Atom* atom : atoms_)
            if (atom->kind == Atom::Flexible && atom->ModeCount() > 0) {
                const auto& flex = static_cast<const AtomFlex&>(*atom);
                flex.SubtractModalStiffness(static_cast<int>(flex.stiffnessBlockIndex), stiffness);
                flex.SubtractModalDamping(static_cast<int>(flex.dampingBlockIndex), damping);
            }
    return true;
}

// Forces at the present pose without a new kinematic solve: the constraint directions are
// refreshed, the multipliers are not. The elements in forceElements_ are not recomputed either,
// because their share comes from AssembleForceStiffness and would otherwise count twice.
bool EquilibriumSolver::GeometricForce(Eigen::VectorXd& Q)
{
    const GravityField* gravity = kernel_.Gravity();
    if (!differencedElements_.empty()) {
        // What these elements read (construction objects, sensors) was cached at the poses before.
        if (CurrentStateMarks().newPositionState)
            CurrentStateMarks().newPositionState();
        // The velocities stay (zero): their level is known again.
        if (CurrentStateMarks().newVelocityState)
            CurrentStateMarks().newVelocityState();
        for (VDCBase* o : differencedElements_)
            if (!o->ComputeForces()) {
                std::string name;
                o->ObjectName(name);
                logErrorArg(19, 51, name);
                return false;
            }
    }
    for (Atom* atom : atoms_) {
        atom->GatherForces();
        atom->ComputeInertialForces();
        if (gravity)
            ComputeGravityForcesIn(*atom, *gravity);
        atom->SumForces();
    }
    // Each object's reactions need its Jacobian at this pose, and the atoms can sum them only once
    // all objects are done.
    for (VDCBase* o : kernel_.ConstraintObjects()) {
        if (!o->ComputeJacobian())
            return false;
        o->ComputeReactions();
    }
    for (Atom* atom : atoms_)
        atom->GatherReactionForces();
    GatherForces(Q);
    return true;
}

// Adds to the elements' analytic stiffness a central difference of GeometricForce, one column per
// coordinate, and projects the sum onto the null space, giving a dof by dof matrix. Needs a
// current null space.
bool EquilibriumSolver::FixedMultiplierStiffness(Eigen::MatrixXd& K)
{
    // The flexible atoms' modal stiffness comes with their own forces in the differenced part.
    if (!AssembleForceStiffness(false))
        return false;
    Eigen::MatrixXd full = Dense(stiffness);
    // Taken at the consistent state of the last acceleration solve: its multipliers stay fixed.
    std::vector<Pose> base;
    SavePoses(base);
    const double eps = differenceStep;
    bool ok = true;
    for (int c = 0; c < n_ && ok; ++c) {
        Eigen::VectorXd d = Eigen::VectorXd::Zero(n_), plus, minus;
        d[c] = -eps;  // the coordinate moves by +eps
        ApplyDisplacement(d);
        ok = GeometricForce(plus);
        RestorePoses(base);
        d[c] = eps;
        ApplyDisplacement(d);
        ok = GeometricForce(minus) && ok;
        RestorePoses(base);
        // For a force −k·x about x = 0, plus is −k·eps and minus is k·eps, so the column receives
        // −k.
        if (ok)
            full.col(c) += (plus - minus) / (2 * eps);
    }
    // The sums and reactions of the base poses again.
    Eigen::VectorXd Q;
    // Evaluated before ok is tested, so the sums are renewed at the base poses even after a failed
    // column.
    if (!GeometricForce(Q) || !ok)
        return false;
    K = nullSpace.transpose() * full * nullSpace;
    return true;
}

// Tries the load on the elements' analytic stiffness, first in the linear equations and then by an
// actual step. Poses are put back and messages dropped whatever the outcome, but the null space
// and the stiffness matrices are overwritten.
bool EquilibriumSolver::ElasticallyOpposed(const Eigen::VectorXd& Q)
{
    if (forceElements_.empty())
        return false;
    const std::uint64_t messages = messageCount();
    const bool assembled = ComputeNullSpace() && AssembleForceStiffness(false);
    truncateMessages(messages);
    if (!assembled)
        return false;
    const Eigen::MatrixXd K = nullSpace.transpose() * Dense(stiffness) * nullSpace;
    const Eigen::VectorXd f = nullSpace.transpose() * Q;
    if (!(K.cwiseAbs().maxCoeff() > 1e-12) || !K.allFinite())
        return false;
    // As in the Newton step: directions without stiffness are left out, and the load must lie in the others.
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> qr(K);
    qr.setThreshold(1e-8);
    const Eigen::VectorXd s = qr.solve(f);
    // A load with reduced norm 1000 may leave at most 1 unbalanced.
    if (!s.allFinite() || !((f - K * s).norm() <= 1e-3 * f.norm()))
        return false;
    // The step on that stiffness must carry the load: a motion that gives a body an acceleration keeps its load
    // whatever the springs do.
    std::vector<Pose> before;
    SavePoses(before);
    // ApplyDisplacement subtracts its argument. With K = −100 and f = 10, s is −0.1 and the body
    // moves by +0.1, where the spring takes up the 10.
    ApplyDisplacement(nullSpace * s);
    ZeroMotion();
    std::int32_t positions = 0, velocities = 0;
    Eigen::VectorXd after;
    const bool moved = SolveKinematics(positions, velocities);
    if (moved)
        GatherForces(after);
    RestorePoses(before);
    ZeroMotion();
    // Solved again so that accelerations and reactions belong to the restored poses.
    SolveKinematics(positions, velocities);
    truncateMessages(messages);
    // after is empty when the projection failed, hence moved is tested first. A largest load of
    // 1000 must fall below 500.
    return moved && after.cwiseAbs().maxCoeff() < 0.5 * Q.cwiseAbs().maxCoeff();
}
