#include "solver/frequency/GeometricStiffness.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"

namespace {

// The modal coordinates and rates of a flexible atom (none for a rigid one).
struct AtomMotion {
    CoordinateFrame frame;
    Vector3 velocity, angularVelocity;
    std::vector<double> modes, rates;
};

AtomFlex* Flexible(Atom* atom)
{
    return atom->kind == Atom::Flexible && atom->ModeCount() > 0 ? static_cast<AtomFlex*>(atom) : nullptr;
}

void Save(const std::vector<Atom*>& atoms, std::vector<AtomMotion>& out)
{
    out.clear();
    for (Atom* atom : atoms) {
        AtomMotion m{atom->Frame(), atom->velocity, atom->angularVelocity, {}, {}};
        if (const AtomFlex* flex = Flexible(atom)) {
            const int n = flex->ModeCount();
            m.modes.assign(flex->q.data(), flex->q.data() + n);
            m.rates.assign(flex->qDot.data(), flex->qDot.data() + n);
        }
        out.push_back(std::move(m));
    }
}

// Places every atom at its saved frame moved by d (position += t, orientation := Rot(w)·orientation, w
// in global axes, as the angular coordinates) and its modal coordinates moved by the modal entries of d,
// with the saved velocities. A null-space direction moves the modes with the frames: left at rest, the
// modes of a flexible body would part from a body welded to it, and the differenced reactions would take
// the elastic forces that put them back for a stiffness of the geometry.
void Place(const std::vector<Atom*>& atoms, const std::vector<AtomMotion>& base, const Eigen::VectorXd* d)
{
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const int i = atoms[k]->velocityIndex;
        CoordinateFrame f = base[k].frame;
        if (d) {
            f.origin = f.origin + Vector3{(*d)[i], (*d)[i + 1], (*d)[i + 2]};
            Matrix3 rot;
            rotationVectorToMatrix(Vector3{(*d)[i + 3], (*d)[i + 4], (*d)[i + 5]}, rot);
            f.axes = rot * f.axes;
        }
        if (AtomFlex* flex = Flexible(atoms[k])) {
            std::vector<double> modes = base[k].modes;
            if (d)
                for (std::size_t m = 0; m < modes.size(); ++m)
                    modes[m] += (*d)[i + 6 + static_cast<Eigen::Index>(m)];
            flex->SetFrameAndModes(f, modes.data());
            flex->SetVelocitiesAndModes(base[k].velocity, base[k].angularVelocity, base[k].rates.data());
        } else {
            atoms[k]->SetFrame(f);
            atoms[k]->SetVelocities(base[k].velocity, base[k].angularVelocity);
        }
    }
}

void Restore(const std::vector<Atom*>& atoms, const std::vector<AtomMotion>& saved)
{
    Place(atoms, saved, nullptr);
    SolverStateMarks& marks = CurrentStateMarks();
    if (marks.newPositionState)
        marks.newPositionState();
    if (marks.newVelocityState)
        marks.newVelocityState();
}

void Displace(const std::vector<Atom*>& atoms, const std::vector<AtomMotion>& base, const Eigen::VectorXd& d)
{
    Place(atoms, base, &d);
}

// Gravity and reactions in global axes about the atom origins, once the mechanism is on its
// constraints.
bool GravityAndReactions(CKernel& kernel, const std::vector<Atom*>& atoms, Eigen::Index n, Eigen::VectorXd& out)
{
    std::int32_t p = 0, v = 0;
    kernel.gatherAtomReactions = true;
    if (!kernel.SolvePositions(p) || !kernel.SolveVelocities(v) || !kernel.SolveAccelerations())
        return false;
    out = Eigen::VectorXd::Zero(n);
    for (const Atom* atom : atoms) {
        const int i = atom->velocityIndex;
        const Vector3 f = atom->orientation * (atom->gravityWrench.force + atom->reactionWrench.force);
        const Vector3 m = atom->orientation * (atom->gravityWrench.moment + atom->reactionWrench.moment);
        out.segment<3>(i) << f.x, f.y, f.z;
        out.segment<3>(i + 3) << m.x, m.y, m.z;
        // The reactions on the modal coordinates belong to the same multipliers: without them the reactions
        // that the elastic forces of a displaced pose call up would not be square to the null space.
        if (const auto* flex = atom->kind == Atom::Flexible ? static_cast<const AtomFlex*>(atom) : nullptr)
            for (int k = 0; k < flex->ModeCount(); ++k) {
                const double gravity = k < flex->modalGravityForces.count() ? flex->modalGravityForces[k] : 0.0;
                const double reaction = k < flex->modalReactions.count() ? flex->modalReactions[k] : 0.0;
                out[i + 6 + k] = gravity + reaction;
            }
    }
    return true;
}

}  // namespace

bool ReducedGeometricStiffness(CKernel& kernel, const std::vector<Atom*>& atoms, const Eigen::MatrixXd& T, double step,
                               Eigen::MatrixXd& out)
{
    const Eigen::Index n = T.rows(), l = T.cols();
    out = Eigen::MatrixXd::Zero(l, l);
    std::vector<AtomMotion> base;
    Save(atoms, base);
    bool ok = true;
    for (Eigen::Index j = 0; j < l && ok; ++j) {
        Eigen::VectorXd plus, minus;
        Displace(atoms, base, step * T.col(j));
        ok = GravityAndReactions(kernel, atoms, n, plus);
        Displace(atoms, base, -step * T.col(j));
        ok = ok && GravityAndReactions(kernel, atoms, n, minus);
        if (ok)
            out.col(j) = -T.transpose() * (plus - minus) / (2 * step);
    }
    Restore(atoms, base);
    // Away from an equilibrium the differenced tangent is not quite symmetric; the symmetric part is
    // the stiffness of the conservative problem the eigen solver expects.
    out = 0.5 * (out + out.transpose()).eval();
    return ok;
}

Eigen::Matrix3d Cross(const Eigen::Vector3d& a)
{
    Eigen::Matrix3d m;
    m << 0, -a.z(), a.y(), a.z(), 0, -a.x(), -a.y(), a.x(), 0;
    return m;
}

std::vector<InertialTerm> InertialTerms(const std::vector<Atom*>& atoms,
                                        const std::function<Eigen::MatrixXd(const Atom&)>& massBlock)
{
    std::vector<InertialTerm> out;
    for (const Atom* atom : atoms) {
        // An atom at rest has no such terms (they are quadratic in ω); flexible atoms keep their own inertia.
        if (atom->ground || atom->kind != Atom::Rigid ||
            (atom->angularVelocity.x == 0 && atom->angularVelocity.y == 0 && atom->angularVelocity.z == 0))
            continue;
        // The atom's mass block in global axes, [m·I −m·[c]; m·[c] J] about its origin, c its centre: the inertial
        // wrench is Q_f = −(ω·(ω·p) − p·|ω|²) and Q_m = (J·ω) × ω with p = m·c, H = J·ω. Turning the atom by δθ
        // turns p by δθ × p and J into J + [δθ]·J − J·[δθ]; the derivatives below are those of these forms.
        const Eigen::Matrix<double, 6, 6> m0 = massBlock(*atom).topLeftCorner<6, 6>();
        const Eigen::Matrix3d J = m0.block<3, 3>(3, 3), pc = m0.block<3, 3>(3, 0);
        const Eigen::Vector3d p(pc(2, 1), pc(0, 2), pc(1, 0));
        const Eigen::Vector3d w(atom->angularVelocity.x, atom->angularVelocity.y, atom->angularVelocity.z);
        const Eigen::Vector3d h = J * w;
        const Eigen::Matrix3d W = Cross(w);
        InertialTerm term;
        term.index = atom->velocityIndex;
        Eigen::Matrix<double, 6, 3> byTurn;
        term.byRate.topRows<3>() =
            -(w.dot(p) * Eigen::Matrix3d::Identity() + w * p.transpose() - 2 * p * w.transpose());
        term.byRate.bottomRows<3>() = Cross(h) - W * J;
        byTurn.topRows<3>() = -(w * p.cross(w).transpose() + w.squaredNorm() * Cross(p));
        byTurn.bottomRows<3>() = W * Cross(h) - W * J * W;
        // δω = δθ̇ − ω × δθ: the rates of the turns take −[ω×]·δθ on top of δθ̇.
        term.damping = -m0.rightCols<3>() * W - term.byRate;
        term.stiffness = term.byRate * W - byTurn;
        out.push_back(term);
    }
    return out;
}

namespace {

// The basis T0 carried into the null space of G (Gᵀ given): projected off the range of the columns of Gᵀ that the
// present pose's factorisation found independent, and made orthonormal again (T·(TᵀT)^(−1/2)), which moves it no
// more than the null space moves. Near the present pose those columns stay independent and the others stay in their
// range, so that the range is that of the whole Gᵀ; their factorisation needs no pivoting, which for a mechanism of
// many bodies is the most of the cost (the pivoted one works column by column).
Eigen::MatrixXd CarriedBasis(const Eigen::MatrixXd& jacobianT, const std::vector<Eigen::Index>& independent,
                             const Eigen::MatrixXd& T0)
{
    Eigen::MatrixXd T = T0;
    const auto rank = static_cast<Eigen::Index>(independent.size());
    if (rank > 0 && jacobianT.cols() > 0) {
        Eigen::MatrixXd columns(jacobianT.rows(), rank);
        for (Eigen::Index k = 0; k < rank; ++k)
            columns.col(k) = jacobianT.col(independent[static_cast<std::size_t>(k)]);
        // T0 less its part in that range, the first `rank` columns of Q: the reflectors are applied to T0 (n x ℓ)
        // in turn, never making Q itself (n x n, of all the bodies).
        const Eigen::HouseholderQR<Eigen::MatrixXd> qr(columns);
        Eigen::MatrixXd inRange = qr.householderQ().adjoint() * T0;
        inRange.bottomRows(inRange.rows() - rank).setZero();
        T -= qr.householderQ() * inRange;
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> gram(T.transpose() * T);
    return T * gram.operatorInverseSqrt();
}

}  // namespace

bool NullSpaceRates(CKernel& kernel, const std::vector<Atom*>& atoms, const Eigen::MatrixXd& T,
                    const std::vector<Eigen::Index>& independent, const std::function<Eigen::MatrixXd()>& jacobianT,
                    Eigen::MatrixXd& rate, Eigen::MatrixXd& curvature, Eigen::VectorXd& accelerations, double& step)
{
    const Eigen::Index n = T.rows();
    Eigen::VectorXd velocities = Eigen::VectorXd::Zero(n);
    double speed = 0;
    for (const Atom* atom : atoms) {
        const int i = atom->velocityIndex;
        const Vector3 parts[2] = {atom->velocity, atom->angularVelocity};
        for (int k = 0; k < 2; ++k) {
            velocities.segment<3>(i + 3 * k) << parts[k].x, parts[k].y, parts[k].z;
            speed = std::max(speed, velocities.segment<3>(i + 3 * k).cwiseAbs().maxCoeff());
        }
        if (const AtomFlex* flex = Flexible(const_cast<Atom*>(atom)))
            for (int m = 0; m < flex->ModeCount(); ++m) {
                velocities[i + 6 + m] = flex->qDot[m];
                speed = std::max(speed, std::fabs(flex->qDot[m]));
            }
    }
    if (!std::isfinite(speed)) {
        step = 0;
        rate.resize(0, 0);
        curvature.resize(0, 0);
        accelerations.resize(0);
        return true;
    }
    std::vector<AtomMotion> base;
    Save(atoms, base);
    // The accelerations of the present state.
    std::int32_t p = 0, v = 0;
    if (!kernel.SolvePositions(p) || !kernel.SolveVelocities(v) || !kernel.SolveAccelerations()) {
        Restore(atoms, base);
        return false;
    }
    // The solve leaves its accelerations uncommitted (the atoms' own accelerations are those of the last state a run
    // committed, or none): they are the free ones plus those of the constraints, in the atoms' axes. Without
    // constraints the solve writes no constraint share, and none is taken.
    const bool constrained = !kernel.ConstraintObjects().empty();
    accelerations = Eigen::VectorXd::Zero(n);
    for (const Atom* atom : atoms) {
        const int i = atom->velocityIndex;
        VectorPair local = atom->freeAcceleration;
        if (constrained) {
            local.linear += atom->constraintAcceleration.linear;
            local.angular += atom->constraintAcceleration.angular;
        }
        const Vector3 a = atom->orientation * local.linear, alpha = atom->orientation * local.angular;
        accelerations.segment<3>(i) << a.x, a.y, a.z;
        accelerations.segment<3>(i + 3) << alpha.x, alpha.y, alpha.z;
        if (const AtomFlex* flex = Flexible(const_cast<Atom*>(atom)))
            for (int m = 0; m < flex->ModeCount(); ++m)
                accelerations[i + 6 + m] =
                    (m < flex->freeModalAccelerations.count() ? flex->freeModalAccelerations[m] : 0.0) +
                    (constrained && m < flex->constraintModalAccelerations.count()
                         ? flex->constraintModalAccelerations[m]
                         : 0.0);
    }
    Restore(atoms, base);
    // The accelerations enter at rest as in motion: the curvature takes T'·a and the inertia turns with them,
    // whatever the speed, and dropping them at rest would make the model jump between rest and the slowest motion.
    const double largestAcceleration = accelerations.size() ? accelerations.cwiseAbs().maxCoeff() : 0.0;
    const bool accelerating = largestAcceleration > 0 && std::isfinite(largestAcceleration);
    if (!(speed > 0) && !accelerating) {
        // Nothing moves or accelerates: the basis keeps still and there are no rates to add.
        step = 0;
        rate.resize(0, 0);
        curvature.resize(0, 0);
        accelerations.resize(0);
        return true;
    }
    // T̈ = T''·[v, v] + T'·a, each part by its own central difference: the first along the straight path x0 ± v·h
    // (a step moving the poses by some 1e-3, m or rad; its second difference keeps its rounding some ε/1e-6 of the
    // basis), which gives the rate T'·v as well, the second along x0 ± s·a (moving them by some 1e-4). Along the bent
    // path x0 + v·t + a·t²/2 the step would be set by the accelerations when the speed is small, and its second
    // difference would take T''·[a, a]·h²/4 besides: a pendulum let go at 0.3 rad would swing some 8e-5 slower than
    // it does. Along the straight path the rate takes no T''·[v, a] either (a pendulum swinging off its lowest point,
    // whose reduced mass keeps still, would show a damping ratio of some 2e-7).
    auto carriedAt = [&](const Eigen::VectorXd& d) {
        Displace(atoms, base, d);
        return CarriedBasis(jacobianT(), independent, T);
    };
    const double h = speed > 0 ? 1e-3 / speed : 1e-4 / largestAcceleration;
    if (speed > 0) {
        const Eigen::MatrixXd ahead = carriedAt(velocities * h), behind = carriedAt(velocities * -h);
        curvature = (ahead - 2 * T + behind) / (h * h);
        rate = (ahead - behind) / (2 * h);
    } else {
        // At rest the straight path keeps still: no rate, not the rounding of carrying the basis in place.
        curvature = Eigen::MatrixXd::Zero(T.rows(), T.cols());
        rate = Eigen::MatrixXd::Zero(T.rows(), T.cols());
    }
    if (accelerating) {
        const double s = 1e-4 / largestAcceleration;
        const Eigen::MatrixXd ahead = carriedAt(accelerations * s), behind = carriedAt(accelerations * -s);
        curvature += (ahead - behind) / (2 * s);
    }
    Restore(atoms, base);
    jacobianT();
    step = h;
    return true;
}
