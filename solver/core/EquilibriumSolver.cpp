#include "solver/core/EquilibriumSolver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "solver/equations/VDCFlags.h"

namespace {

bool positionLevel(const VDCBase& o, std::size_t e)
{
    const std::uint32_t mask = vdcequation::kActive | vdcequation::kPositionLevel;
    return e < o.equationFlags.size() && (o.equationFlags[e].word & mask) == mask;
}

}  // namespace

EquilibriumSolver::EquilibriumSolver(CKernel& kernel, std::vector<Atom*> atoms)
    : kernel_(kernel), atoms_(std::move(atoms))
{
    for (Atom* atom : atoms_) {
        atom->velocityIndex = n_;
        n_ += atom->VelocitySize();
    }
}

void EquilibriumSolver::ZeroMotion()
{
    for (Atom* atom : atoms_) {
        const std::vector<double> zeros(static_cast<std::size_t>(atom->ModeCount()), 0.0);
        if (atom->ModeCount() > 0) {
            atom->SetVelocitiesAndModes({}, {}, zeros.data());
            atom->SetAccelerationsAndModes({}, {}, zeros.data());
        } else {
            atom->SetVelocities({}, {});
            atom->SetAccelerations({}, {});
        }
    }
}

bool EquilibriumSolver::SolveKinematics(std::int32_t& positionCount, std::int32_t& velocityCount)
{
    if (!kernel_.SolvePositions(positionCount)) {
        logError(2, 6);
        return false;
    }
    if (!kernel_.SolveVelocities(velocityCount)) {
        logError(2, 7);
        return false;
    }
    if (!kernel_.SolveAccelerations())
        return false;
    // An atom over the acceleration limit is a failure, not a consistent state.
    for (Atom* atom : atoms_)
        if (!atom->CommitAccelerations(kernel_.accelerationLimit))
            return false;
    return true;
}

void EquilibriumSolver::GatherForces(Eigen::VectorXd& Q) const
{
    Q = Eigen::VectorXd::Zero(n_);
    for (const Atom* atom : atoms_) {
        const int i = atom->velocityIndex;
        const Vector3 f = atom->orientation * (atom->totalWrench.force + atom->reactionWrench.force);
        const Vector3 m = atom->orientation * (atom->totalWrench.moment + atom->reactionWrench.moment);
        Q.segment<3>(i) << f.x, f.y, f.z;
        Q.segment<3>(i + 3) << m.x, m.y, m.z;
    }
}

void EquilibriumSolver::SavePoses(std::vector<Pose>& out) const
{
    out.resize(atoms_.size());
    for (std::size_t k = 0; k < atoms_.size(); ++k) {
        const Atom& a = *atoms_[k];
        out[k].p[0] = a.position.x, out[k].p[1] = a.position.y, out[k].p[2] = a.position.z;
        std::copy_n(a.orientation.m, 9, out[k].R);
    }
}

void EquilibriumSolver::RestorePoses(const std::vector<Pose>& poses)
{
    for (std::size_t k = 0; k < atoms_.size(); ++k) {
        CoordinateFrame f;
        f.origin = {poses[k].p[0], poses[k].p[1], poses[k].p[2]};
        std::copy_n(poses[k].R, 9, f.axes.m);
        atoms_[k]->SetFrame(f);
    }
}

void EquilibriumSolver::ApplyDisplacement(const Eigen::VectorXd& d)
{
    for (Atom* atom : atoms_) {
        const int i = atom->velocityIndex;
        CoordinateFrame f = atom->Frame();
        f.origin = f.origin - Vector3{d[i], d[i + 1], d[i + 2]};
        Matrix3 rot;
        rotationVectorToMatrix(Vector3{d[i + 3], d[i + 4], d[i + 5]}, rot);
        f.axes = atom->orientation * rot.transposed();
        atom->SetFrame(f);
    }
}

bool EquilibriumSolver::PositionErrors(Eigen::VectorXd& out) const
{
    std::vector<double> values;
    for (VDCBase* o : kernel_.ConstraintObjects()) {
        if (!o->ComputePositionErrors())
            return false;
        for (std::size_t e = 0; e < o->positionError.size(); ++e)
            if (positionLevel(*o, e))
                values.push_back(o->positionError[e]);
    }
    out = Eigen::Map<Eigen::VectorXd>(values.data(), static_cast<Eigen::Index>(values.size()));
    return true;
}

bool EquilibriumSolver::ComputeNullSpace()
{
    // The constraint Jacobian with respect to the displacement of ApplyDisplacement, by central
    // differences of the position errors.
    std::vector<Pose> base;
    SavePoses(base);
    Eigen::VectorXd e0;
    if (!PositionErrors(e0))
        return false;
    const Eigen::Index m = e0.size();
    Eigen::MatrixXd JT(n_, m);
    const double eps = differenceStep;
    for (int c = 0; c < n_; ++c) {
        Eigen::VectorXd d = Eigen::VectorXd::Zero(n_);
        Eigen::VectorXd plus, minus;
        d[c] = eps;
        ApplyDisplacement(d);
        const bool okPlus = PositionErrors(plus);
        RestorePoses(base);
        d[c] = -eps;
        ApplyDisplacement(d);
        const bool okMinus = PositionErrors(minus);
        RestorePoses(base);
        if (!okPlus || !okMinus)
            return false;
        JT.row(c) = ((plus - minus) / (2 * eps)).transpose();
    }
    PositionErrors(e0);
    rank = 0;
    Eigen::MatrixXd Q = Eigen::MatrixXd::Identity(n_, n_);
    if (n_ > 0 && m > 0) {
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(JT);
        // Differenced entries carry errors far above the machine epsilon: a relative threshold of
        // 1e-7 separates them from independent rows.
        qr.setThreshold(1e-7);
        rank = static_cast<std::int32_t>(qr.rank());
        Q = qr.householderQ() * Eigen::MatrixXd::Identity(n_, n_);
    }
    dof = n_ - rank;
    if (dof < 1) {
        logError(2, 141);
        return false;
    }
    nullSpace = rank == 0 ? Eigen::MatrixXd::Identity(n_, n_) : Eigen::MatrixXd(Q.rightCols(dof));
    return true;
}

bool EquilibriumSolver::ReducedForce(Eigen::VectorXd& out)
{
    std::int32_t p = 0, v = 0;
    ZeroMotion();
    if (!SolveKinematics(p, v))
        return false;
    Eigen::VectorXd Q;
    GatherForces(Q);
    out = nullSpace.transpose() * Q;
    return true;
}

bool EquilibriumSolver::Solve(std::int32_t& positionCount, std::int32_t& velocityCount)
{
    newtonSteps = 0;
    initialForce = 0;
    largestForce = 0;
    ZeroMotion();
    if (!ComputeNullSpace())
        return false;
    if (!SolveKinematics(positionCount, velocityCount))
        return false;
    Eigen::VectorXd Q;
    GatherForces(Q);
    largestForce = n_ > 0 ? Q.cwiseAbs().maxCoeff() : 0.0;
    initialForce = largestForce;
    const double goal = forceGoal + 1e-8;
    if (!(largestForce > goal))
        return true;
    for (std::int32_t s = 0;; ++s) {
        if (!ComputeNullSpace())
            return false;
        if (s > stepLimit)
            return false;
        Eigen::VectorXd f0;
        if (!ReducedForce(f0))
            return false;
        Eigen::MatrixXd K;
        if (!(fixedMultiplierStiffness ? FixedMultiplierStiffness(K) : ProjectedStiffness(K)))
            return false;
        if (!(K.cwiseAbs().maxCoeff() > 1e-12))
            return false;
        // Directions without stiffness (a spin about the line of the pivot and the centre of mass)
        // carry only differencing noise: a relative threshold leaves them out of the step.
        Eigen::FullPivHouseholderQR<Eigen::MatrixXd> qr(K);
        qr.setThreshold(1e-8);
        const Eigen::VectorXd step = qr.solve(f0);
        ApplyDisplacement(nullSpace * step);
        ZeroMotion();
        if (!SolveKinematics(positionCount, velocityCount))
            return false;
        GatherForces(Q);
        largestForce = Q.cwiseAbs().maxCoeff();
        newtonSteps = s + 1;
        if (!(largestForce > goal))
            return true;
    }
}

bool EquilibriumSolver::ProjectedStiffness(Eigen::MatrixXd& K)
{
    std::vector<Pose> base;
    SavePoses(base);
    K.resize(dof, dof);
    const double eps = differenceStep;
    for (int j = 0; j < dof; ++j) {
        Eigen::VectorXd plus, minus;
        ApplyDisplacement(-eps * nullSpace.col(j));  // the coordinates move by +eps
        const bool okPlus = ReducedForce(plus);
        RestorePoses(base);
        ApplyDisplacement(eps * nullSpace.col(j));
        const bool okMinus = ReducedForce(minus);
        RestorePoses(base);
        if (!okPlus || !okMinus)
            return false;
        K.col(j) = (plus - minus) / (2 * eps);
    }
    // The state of the base poses again, for the step that follows.
    Eigen::VectorXd f0;
    return ReducedForce(f0);
}

bool EquilibriumSolver::FixedMultiplierForce(Eigen::VectorXd& Q)
{
    for (VDCBase* o : kernel_.ForceObjects())
        if (!o->ComputeForces()) {
            std::string name;
            o->ObjectName(name);
            logErrorArg(19, 51, name);
            return false;
        }
    const GravityField* gravity = kernel_.Gravity();
    for (Atom* atom : atoms_) {
        atom->GatherForces();
        atom->ComputeInertialForces();
        if (gravity) {
            atom->UpdateMassCentre();
            atom->gravityAcceleration = gravity->AccelerationAt(atom->position + atom->orientation * atom->massCentre);
            atom->ComputeGravityForces();
        }
        atom->SumForces();
    }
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

bool EquilibriumSolver::FixedMultiplierStiffness(Eigen::MatrixXd& K)
{
    // Taken at the consistent state of the last acceleration solve: its multipliers stay fixed.
    std::vector<Pose> base;
    SavePoses(base);
    Eigen::MatrixXd full(n_, n_);
    const double eps = differenceStep;
    bool ok = true;
    for (int c = 0; c < n_ && ok; ++c) {
        Eigen::VectorXd d = Eigen::VectorXd::Zero(n_), plus, minus;
        d[c] = -eps;  // the coordinate moves by +eps
        ApplyDisplacement(d);
        ok = FixedMultiplierForce(plus);
        RestorePoses(base);
        d[c] = eps;
        ApplyDisplacement(d);
        ok = FixedMultiplierForce(minus) && ok;
        RestorePoses(base);
        if (ok)
            full.col(c) = (plus - minus) / (2 * eps);
    }
    // The forces, Jacobian rows and reactions of the base poses again.
    Eigen::VectorXd Q;
    if (!FixedMultiplierForce(Q) || !ok)
        return false;
    K = nullSpace.transpose() * full * nullSpace;
    return true;
}
