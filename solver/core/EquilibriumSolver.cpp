#include "solver/core/EquilibriumSolver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/ComputationPump.h"
#include "base/DoubleArray.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "solver/equations/VDCFlags.h"

namespace {

bool HasEquations(const VDCBase& o)
{
    return VDCFlags::Test(o.flags, vdcobject::kActive) &&
           (o.flags.word & (vdcobject::kPositionLevel | vdcobject::kVelocityLevel)) != 0;
}

// The modal coordinates of a flexible atom that has modes, else null.
AtomFlex* ModalAtom(Atom* atom)
{
    return atom->kind == Atom::Flexible && atom->ModeCount() > 0 ? static_cast<AtomFlex*>(atom) : nullptr;
}

const AtomFlex* ModalAtom(const Atom* atom)
{
    return atom->kind == Atom::Flexible && atom->ModeCount() > 0 ? static_cast<const AtomFlex*>(atom) : nullptr;
}

// The model's values cached for a state (the sensors that forces take as arguments) are computed again
// once the solver has moved the atoms or stopped them. Moved atoms keep their velocities (zero): the
// velocity level is new as well, and known.
void MarkNewVelocities()
{
    if (const SolverStateMarks& marks = CurrentStateMarks(); marks.newVelocityState)
        marks.newVelocityState();
}

void MarkNewPositions()
{
    if (const SolverStateMarks& marks = CurrentStateMarks(); marks.newPositionState)
        marks.newPositionState();
    MarkNewVelocities();
}

std::atomic<bool> timeAtRest{false};

// Holds the model's time still for the length of a solve.
class TimeAtRestScope {
public:
    TimeAtRestScope() : was_(timeAtRest.exchange(true)) {}
    ~TimeAtRestScope() { timeAtRest = was_; }
    TimeAtRestScope(const TimeAtRestScope&) = delete;
    TimeAtRestScope& operator=(const TimeAtRestScope&) = delete;

private:
    bool was_;
};

}  // namespace

bool ModelTimeAtRest() { return timeAtRest.load(std::memory_order_relaxed); }

namespace {

std::atomic<bool> restBeingChecked{false};
std::atomic<std::uint64_t> restChecks{0}, keptRestCheck{0};

}  // namespace

bool ModelRestBeingChecked() { return restBeingChecked.load(std::memory_order_relaxed); }

std::uint64_t ModelRestCheck() { return restChecks.load(std::memory_order_relaxed); }

bool ModelRestKept(std::uint64_t check) { return check != 0 && keptRestCheck.load(std::memory_order_relaxed) == check; }

RestCheckScope::RestCheckScope() : was_(restBeingChecked.exchange(true)), check_(++restChecks) {}

RestCheckScope::~RestCheckScope() { restBeingChecked = was_; }

void RestCheckScope::Kept() { keptRestCheck = check_; }

EquilibriumSolver::EquilibriumSolver(CKernel& kernel, std::vector<Atom*> atoms)
    : kernel_(kernel), atoms_(std::move(atoms))
{
    // The residual reads the reactions summed on each atom, whichever run made the kernel.
    kernel_.gatherAtomReactions = true;
    // A rest is balanced by the reactions the constraints need to hold the mechanism still, nothing more: the
    // stabilisation of a dynamic run pulls a constraint error back towards zero and would leave, where the
    // positions are not projected ("corrPos" off), a force that no pose within the constraints' freedom balances.
    kernel_.beta0 = kernel_.beta1 = 0;
    for (Atom* atom : atoms_) {
        atom->velocityIndex = n_;
        n_ += atom->VelocitySize();
    }
    for (const auto* list : {&kernel_.ConstraintObjects(), &kernel_.ForceObjects()})
        for (VDCBase* o : *list)
            if (HasEquations(*o) && std::find(equations_.begin(), equations_.end(), o) == equations_.end())
                equations_.push_back(o);
    for (VDCBase* o : kernel_.ForceObjects())
        if (VDCFlags::Test(o->flags, vdcobject::kActive | vdcobject::kPenaltyForm))
            (o->SupportsImplicit() ? forceElements_ : differencedElements_).push_back(o);
    kernel_.solverKind = solverKind;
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
    MarkNewVelocities();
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
    // The acceleration limit ("maxAcc") guards a dynamic run against a blow-up; the accelerations of a mechanism
    // let go from where it is not at rest are no such thing (a light body on a stiff spring, the steps on the way
    // to the rest) and are kept whatever their size. Accelerations that are not numbers are a failure.
    for (Atom* atom : atoms_)
        if (!atom->CommitAccelerations(std::numeric_limits<double>::infinity()))
            return false;
    return true;
}

bool EquilibriumSolver::MaxPositionError(double& out) const
{
    out = 0;
    for (VDCBase* o : equations_) {
        if (!o->ComputePositionErrors())
            return false;
        for (double e : o->positionError)
            out = std::max(out, std::fabs(e));
    }
    return true;
}

bool EquilibriumSolver::MaxVelocityError(double& out) const
{
    out = 0;
    for (VDCBase* o : equations_) {
        if (!o->ComputeVelocityErrors())
            return false;
        for (double e : o->velocityError)
            out = std::max(out, std::fabs(e));
    }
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
        if (const AtomFlex* flex = ModalAtom(atom))
            for (int k = 0; k < flex->ModeCount(); ++k) {
                const double total = k < flex->totalModalForce.count() ? flex->totalModalForce[k] : 0.0;
                const double reaction = k < flex->modalReactions.count() ? flex->modalReactions[k] : 0.0;
                Q[i + 6 + k] = total + reaction;
            }
    }
}

void EquilibriumSolver::SavePoses(std::vector<Pose>& out) const
{
    out.resize(atoms_.size());
    for (std::size_t k = 0; k < atoms_.size(); ++k) {
        const Atom& a = *atoms_[k];
        out[k].p[0] = a.position.x, out[k].p[1] = a.position.y, out[k].p[2] = a.position.z;
        std::copy_n(a.orientation.m, 9, out[k].R);
        out[k].modes.clear();
        if (const AtomFlex* flex = ModalAtom(&a))
            out[k].modes.assign(flex->q.data(), flex->q.data() + flex->ModeCount());
    }
}

void EquilibriumSolver::RestorePoses(const std::vector<Pose>& poses)
{
    for (std::size_t k = 0; k < atoms_.size(); ++k) {
        CoordinateFrame f;
        f.origin = {poses[k].p[0], poses[k].p[1], poses[k].p[2]};
        std::copy_n(poses[k].R, 9, f.axes.m);
        if (atoms_[k]->kind == Atom::Flexible)
            atoms_[k]->SetFrameAndModes(f, poses[k].modes.empty() ? nullptr : poses[k].modes.data());
        else
            atoms_[k]->SetFrame(f);
    }
    MarkNewPositions();
}

void EquilibriumSolver::ApplyDisplacement(const Eigen::VectorXd& d)
{
    std::vector<double> modes;
    for (Atom* atom : atoms_) {
        const int i = atom->velocityIndex;
        CoordinateFrame f = atom->Frame();
        f.origin = f.origin - Vector3{d[i], d[i + 1], d[i + 2]};
        // The rotation entries are global, like the Jacobian columns and the moments they pair with.
        Matrix3 rot;
        rotationVectorToMatrix(Vector3{d[i + 3], d[i + 4], d[i + 5]}, rot);
        f.axes = rot.transposed() * atom->orientation;
        if (atom->kind != Atom::Flexible) {
            atom->SetFrame(f);
            continue;
        }
        const AtomFlex* flex = ModalAtom(atom);
        if (!flex) {
            atom->SetFrameAndModes(f, nullptr);  // frozen: the modes stay as they are
            continue;
        }
        modes.resize(static_cast<std::size_t>(flex->ModeCount()));
        for (int k = 0; k < flex->ModeCount(); ++k)
            modes[static_cast<std::size_t>(k)] = flex->q[k] - d[i + 6 + k];
        atom->SetFrameAndModes(f, modes.data());
    }
    MarkNewPositions();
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
    fallbackSteps = 0;
    initialForce = 0;
    largestForce = 0;
    kernel_.solverKind = solverKind;
    const TimeAtRestScope timeAtRest;
    ZeroMotion();
    // A model without a moving body is in equilibrium as it stands: it has no coordinates, and no constraint
    // takes any away.
    if (n_ == 0)
        return SolveKinematics(positionCount, velocityCount);
    BuildJacobianStructure();
    if (fixedMultiplierStiffness && !BuildForceJacobianStructure())
        return false;
    if (!ComputeNullSpace())
        return false;
    if (!SolveKinematics(positionCount, velocityCount) || !AtRest())
        return false;
    Eigen::VectorXd Q;
    GatherForces(Q);
    largestForce = n_ > 0 ? Q.cwiseAbs().maxCoeff() : 0.0;
    initialForce = largestForce;
    // The goal is absolute for a mechanism under loads of a newton or more; below that it shrinks with the
    // loads, so that a light mechanism (grams, millimetres) is not taken for one at rest by forces that are
    // all below the goal.
    const double goal = (forceGoal + 1e-8) * std::min(1.0, LoadScale() / kUnitLoad);
    if (!(largestForce > goal))
        return true;
    // The rest sought is a stable one. Where the iteration finds none (the mechanism's only equilibrium is one the
    // forces push it away from: a slider between two pushing loads, a link balanced on its tip), Newton's own
    // iteration on the tangent, which heads for any equilibrium near, starts again from the same pose; when it
    // too gives up, the first attempt's reasons are the ones that stand.
    std::vector<Pose> start;
    SavePoses(start);
    const Eigen::VectorXd startForce = Q;
    const double startLargest = largestForce;
    plainNewton_ = false;
    steered_ = false;
    bool gaveUp = false;
    if (Iterate(goal, Q, positionCount, velocityCount, gaveUp))
        return AtRest();
    if (!gaveUp)
        return false;
    // Steps that found no stiffness against the load by differences may have met only rounding: a spring to a
    // point 1e12 m away holds its body, but its force changes in steps of its stiffness times the rounding of that
    // distance. The load is not said to be unopposed where the elements' own derivatives oppose it.
    if (unopposed_ && ElasticallyOpposed(Q))
        unopposed_ = false;
    if (!steered_) {
        ReportNoRest(Q, unopposed_);
        return false;
    }
    const Eigen::VectorXd unbalanced = Q;
    const bool unopposed = unopposed_;
    const std::int32_t stepsTaken = newtonSteps;
    const std::uint64_t messages = messageCount();
    RestorePoses(start);
    if (startRestored)
        startRestored();
    ZeroMotion();
    if (SolveKinematics(positionCount, velocityCount)) {
        Q = startForce;
        largestForce = startLargest;
        relaxation_ = 0;
        plainNewton_ = true;
        const bool found = Iterate(goal, Q, positionCount, velocityCount, gaveUp);
        plainNewton_ = false;
        if (found)
            return AtRest();
    }
    // The second attempt's messages go with it.
    truncateMessages(messages);
    newtonSteps = stepsTaken;
    ReportNoRest(unbalanced, unopposed);
    return false;
}

bool EquilibriumSolver::Iterate(double goal, Eigen::VectorXd& Q, std::int32_t& positionCount,
                                std::int32_t& velocityCount, bool& gaveUp)
{
    gaveUp = false;
    // The Newton steps since the last relaxed one: the length of each as solved and the forces before it.
    std::vector<double> stepLengths;
    std::vector<Eigen::VectorXd> forcesBefore;
    for (std::int32_t s = 0;; ++s) {
        ComputationPump::Point();
        const Eigen::VectorXd forceBefore = Q;
        if (!ComputeNullSpace())
            return false;
        if (s > stepLimit) {
            unopposed_ = relaxation_ > 0;
            gaveUp = true;
            return false;
        }
        bool projected = !fixedMultiplierStiffness;
        if (fixedMultiplierStiffness) {
            // The forces and multipliers of the consistent state the last projection left.
            reducedForce = nullSpace.transpose() * Q;
            if (!FixedMultiplierStiffness(reducedStiffness))
                return false;
            if (!(reducedStiffness.cwiseAbs().maxCoeff() > 1e-12)) {
                if (!ProjectedStep())
                    return false;
                projected = true;
            }
        } else if (!ReducedForce(reducedForce) || !ProjectedStiffness(reducedStiffness)) {
            return false;
        }
        // A projected tangent without stiffness against the force relaxes (see SolveStep).
        bool relaxed = false;
        if (!SolveStep(projected, relaxed)) {
            unopposed_ = true;
            gaveUp = true;
            return false;
        }
        // The moves of the step solved, before any halving shortens it.
        Eigen::VectorXd solved = nullSpace * step;
        // A Newton step that balances the force and lies within the rounding of the coordinates cannot bring the
        // mechanism nearer its rest: it is there as closely as the coordinates can say (a stiff spring on a body 10 km
        // out, whose force moves in steps of its stiffness times that rounding, above the force goal). A step that
        // leaves a share of the force unbalanced (a load that nothing stiff opposes) is no such step, however short.
        if (!relaxed && !StepClimbs() && StepBalances() && WithinRounding(nullSpace * step)) {
            logUtf8Message("I: Положение равновесия найдено с точностью, которую допускает округление координат "
                           "звеньев");
            return SolveKinematics(positionCount, velocityCount);
        }
        if (projected) {
            if (!TakeProjectedStep(relaxed, positionCount, velocityCount, Q))
                return false;
        } else if (StepClimbs()) {
            // The relaxed step on the same tangent.
            if (!SolveStep(true, relaxed)) {
                unopposed_ = true;
                gaveUp = true;
                return false;
            }
            solved = nullSpace * step;
            if (!TakeStep(positionCount, velocityCount, Q))
                return false;
        } else {
            // A matrix singular but for differencing noise (a force the element's derivatives leave
            // out, such as one given by a sensor) gives a step that does not lower the force: it is
            // taken back, quietly, and the projected tangent takes its place.
            std::vector<Pose> before;
            SavePoses(before);
            const double previous = largestForce;
            const std::uint64_t messages = messageCount();
            ApplyDisplacement(nullSpace * step);
            ZeroMotion();
            const bool consistent = SolveKinematics(positionCount, velocityCount);
            if (consistent)
                GatherForces(Q);
            if (!consistent || !(Q.cwiseAbs().maxCoeff() < previous)) {
                truncateMessages(messages);
                RestorePoses(before);
                if (!ProjectedStep())
                    return false;
                if (!SolveStep(true, relaxed)) {
                    unopposed_ = true;
                    gaveUp = true;
                    return false;
                }
                solved = nullSpace * step;
                if (!TakeStep(positionCount, velocityCount, Q))
                    return false;
            }
        }
        largestForce = Q.cwiseAbs().maxCoeff();
        newtonSteps = s + 1;
        if (relaxed) {
            stepLengths.clear();
            forcesBefore.clear();
        } else {
            stepLengths.push_back(solved.norm());
            forcesBefore.push_back(forceBefore);
        }
        if (poseAccepted)
            poseAccepted();
        if (!relaxed)
            relaxation_ = 0;
        if (largestForce > goal)
            continue;
        // The step that met the goal may have been shortened: one more on the tangent at the rest.
        Eigen::MatrixXd tangent;
        if (largestForce > 1e-3 * goal && RestTangent(tangent)) {
            // A load that fades with the distance and that nothing opposes (a body in a central field, nothing
            // holding it, or carried on by a jet that weakens downstream) falls below the goal only far out, because
            // the body moved on, not because it closed in on a rest: the iteration follows the fading load.
            if (!relaxed && Receding(tangent, Q, solved, stepLengths, forcesBefore)) {
                unopposed_ = true;
                gaveUp = true;
                return false;
            }
            Polish(tangent, positionCount, velocityCount, Q);
        }
        return SolveKinematics(positionCount, velocityCount);
    }
}

bool EquilibriumSolver::RestTangent(Eigen::MatrixXd& K)
{
    const std::uint64_t messages = messageCount();
    bool ok = ComputeNullSpace() && (fixedMultiplierStiffness ? FixedMultiplierStiffness(K) : ProjectedStiffness(K));
    // A tangent that is zero but for differencing noise stands for the projected one, as in the iteration.
    if (ok && fixedMultiplierStiffness && !(K.cwiseAbs().maxCoeff() > 1e-12))
        ok = ProjectedStiffness(K);
    // Whatever failed here, the rest reached stays: it is an equilibrium.
    truncateMessages(messages);
    return ok && K.rows() > 0 && K.allFinite();
}

void EquilibriumSolver::Polish(const Eigen::MatrixXd& K, std::int32_t& positionCount, std::int32_t& velocityCount,
                               Eigen::VectorXd& Q)
{
    // The least step, as in the iteration: directions that carry no stiffness are left as they are.
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> qr(K);
    qr.setThreshold(1e-8);
    const Eigen::VectorXd last = qr.solve(Eigen::VectorXd(nullSpace.transpose() * Q));
    if (!last.allFinite())
        return;
    std::vector<Pose> before;
    SavePoses(before);
    const std::uint64_t messages = messageCount();
    ApplyDisplacement(nullSpace * last);
    ZeroMotion();
    Eigen::VectorXd after;
    if (SolveKinematics(positionCount, velocityCount)) {
        GatherForces(after);
        if (after.cwiseAbs().maxCoeff() < largestForce) {
            Q = after;
            largestForce = Q.cwiseAbs().maxCoeff();
            if (poseAccepted)
                poseAccepted();
            return;
        }
    }
    truncateMessages(messages);
    RestorePoses(before);
    ZeroMotion();
}

bool EquilibriumSolver::Receding(const Eigen::MatrixXd& K, const Eigen::VectorXd& Q, const Eigen::VectorXd& last,
                                 const std::vector<double>& lengths,
                                 const std::vector<Eigen::VectorXd>& forcesBefore) const
{
    // Only directions whose stiffness is lost in the rounding of the tangent count as having none. The tangent is a
    // central difference of step differenceStep over places of a metre: its entries are rounded to about
    // ε · 1 m / step of the largest (a spin about the line of a pivot and the centre of mass shows 4e-12 of it). A
    // fading load beside a stiff spring has a stiffness far below the spring's yet well above that (2e-9 of it for
    // a push of 10 N / (1 + x)² some 400 m out beside 100 N/m), and its steps are followed all the same.
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> qr(K);
    const double rounding = static_cast<double>(K.rows()) * std::numeric_limits<double>::epsilon() / differenceStep;
    qr.setThreshold(std::min(1e-8, rounding));
    const Eigen::VectorXd remaining = nullSpace * qr.solve(Eigen::VectorXd(nullSpace.transpose() * Q));
    if (!remaining.allFinite() || WithinRounding(remaining))
        return false;
    // Steps that do not shrink: the load is followed outwards.
    if (remaining.cwiseAbs().maxCoeff() >= last.cwiseAbs().maxCoeff())
        return true;
    // Near a rest where the force grows as the distance d to it to the power p (1 for a spring, 3 for a cubic law, 4
    // at the edge of a jet), Newton's steps are d/p and the force falls with them: over m steps to (shrink)^p of what
    // it was, where shrink is the share of the step m steps back that is left. A load that fades along the way (a jet
    // weakening downstream) falls as far while the steps hardly shrink: no law of an order up to kFlattestRest
    // accounts for its fall, the rest those steps head for lies far ahead, and the goal was met only because the body
    // moved on. The steps are measured by their length, over the last few, so that a way to the rest that turns from
    // one coordinate to another does not make them seem to shrink less than they do.
    const std::size_t m = std::min(kClosingSteps, lengths.size());
    if (m == 0)
        return false;
    const std::size_t first = lengths.size() - m;
    const double shrink = remaining.norm() / lengths[first];
    // The fall is that of the forces on the coordinates the steps still move: a stiff spring that its first step
    // brought to rest takes its force off the mechanism at once, and says nothing of how a slower law beside it (a
    // cubic one, still some steps from its rest) closes in.
    const double moving = kMovingShare * remaining.cwiseAbs().maxCoeff();
    double now = 0, before = 0;
    for (Eigen::Index i = 0; i < remaining.size(); ++i)
        if (std::fabs(remaining[i]) >= moving && i < forcesBefore[first].size()) {
            now = std::max(now, std::fabs(Q[i]));
            before = std::max(before, std::fabs(forcesBefore[first][i]));
        }
    return now < before * std::pow(shrink, kFlattestRest);
}

bool EquilibriumSolver::StepBalances() const
{
    return (reducedForce - DescentTangent() * step).norm() <= 1e-3 * reducedForce.norm();
}

bool EquilibriumSolver::WithinRounding(const Eigen::VectorXd& d) const
{
    // A few units in the last place of the atom's coordinates (of a metre at least): its points move by less than the
    // rounding of their own places, and its rotation by less than that over an arm of a metre.
    constexpr double kUnits = 4;
    for (const Atom* atom : atoms_) {
        const int i = atom->velocityIndex;
        const Vector3& p = atom->position;
        const double place = std::max({1.0, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        const double tolerance = kUnits * (std::nextafter(place, INFINITY) - place);
        if (!(d.segment<6>(i).cwiseAbs().maxCoeff() <= tolerance))
            return false;
        if (const AtomFlex* flex = ModalAtom(atom))
            for (int k = 0; k < flex->ModeCount(); ++k) {
                const double q = std::fabs(flex->q[k]);
                if (!(std::fabs(d[i + 6 + k]) <= kUnits * (std::nextafter(q, INFINITY) - q)))
                    return false;
            }
    }
    return true;
}

bool EquilibriumSolver::AtRest() const
{
    // The velocity projection starts from zero velocities: the joints and the motions given by positions (their
    // time standing still) leave them zero, to rounding. A motion given by velocities whose law is not zero there
    // keeps the mechanism moving, and a pose balanced with the reactions of that motion is no rest.
    const Atom* moving = nullptr;
    double fastest = kernel_.velocityGoal;
    for (const Atom* atom : atoms_) {
        double speed = std::max(length(atom->velocity), length(atom->angularVelocity));
        if (const AtomFlex* flex = ModalAtom(atom))
            for (int k = 0; k < flex->qDot.count(); ++k)
                speed = std::max(speed, std::fabs(flex->qDot[k]));
        if (!(speed <= fastest))
            fastest = speed, moving = atom;
    }
    if (!moving)
        return true;
    logUtf8Message("E: Механизм не может находиться в покое: движения, заданные скоростями, сообщают звеньям < @1 > "
                   "скорость, отличную от нуля",
                   {PartNames(moving->parts)});
    return false;
}

double EquilibriumSolver::LoadScale() const
{
    double scale = 0;
    for (const Atom* atom : atoms_) {
        for (const Wrench* w : {&atom->appliedWrench, &atom->gravityWrench, &atom->reactionWrench})
            scale = std::max({scale, length(w->force), length(w->moment)});
        if (const AtomFlex* flex = ModalAtom(atom))
            for (const DoubleArray* f : {&flex->appliedModalForces, &flex->modalGravityForces, &flex->modalReactions})
                for (int k = 0; k < f->count(); ++k)
                    scale = std::max(scale, std::fabs((*f)[k]));
    }
    return scale;
}

void EquilibriumSolver::ReportNoRest(const Eigen::VectorXd& Q, bool unopposed) const
{
    // The bodies of the atom that carries the largest unbalanced load.
    const Atom* loaded = nullptr;
    double largest = -1;
    for (const Atom* atom : atoms_) {
        const double share = Q.segment(atom->velocityIndex, atom->VelocitySize()).cwiseAbs().maxCoeff();
        if (share > largest)
            largest = share, loaded = atom;
    }
    const std::string names = loaded ? PartNames(loaded->parts) : std::string();
    if (unopposed) {
        logUtf8Message("E: Механизм не приходит в равновесие: нагрузки на звенья < @1 > не уравновешены ни "
                       "связями, ни упругими элементами");
        addMessageArg(names);
        return;
    }
    logUtf8Message("E: Положение равновесия механизма не найдено за @1 шагов метода Ньютона: наибольшая "
                   "неуравновешенная нагрузка приходится на звенья < @2 >");
    addMessageIntArg(stepLimit + 1);
    addMessageArg(names);
}

bool EquilibriumSolver::TakeStep(std::int32_t& positionCount, std::int32_t& velocityCount, Eigen::VectorXd& Q)
{
    // A Newton step where the stiffness is small against the force is large (a pendulum let go near the
    // horizontal: tan of its angle, several radians), and the displacement along the null space is only the
    // tangent of the motion: so far off the constraints the projection finds no consistent pose.
    constexpr int kLargestHalving = 20;
    std::vector<Pose> before;
    SavePoses(before);
    const std::uint64_t messages = messageCount();
    for (int halving = 0;; ++halving) {
        ApplyDisplacement(nullSpace * step);
        ZeroMotion();
        if (SolveKinematics(positionCount, velocityCount)) {
            GatherForces(Q);
            return true;
        }
        if (halving == kLargestHalving)
            return false;
        // The failed projection's messages go with it.
        truncateMessages(messages);
        RestorePoses(before);
        step /= 2;
    }
}

bool EquilibriumSolver::TakeProjectedStep(bool relaxed, std::int32_t& positionCount, std::int32_t& velocityCount,
                                          Eigen::VectorXd& Q)
{
    // A Newton step on a stiffness that all but vanishes (a tire that only just touches its road, by
    // differences) runs far past where the force would be carried: metres through the road, where nothing
    // holds the body any more. Such a step is halved while it does not lower the force; a relaxed step (a
    // body let down onto what will hold it) keeps its force on the way and is taken as it is, and so is a
    // step that no halving improves.
    // A step that lowers the force by rounding alone does not count: a vehicle whose tires just touch the road
    // and that steps through it has the same weight unopposed, but for the last digits.
    const double previous = largestForce * (1 - kRoundingShare);
    const Eigen::VectorXd full = step;
    std::vector<Pose> before;
    SavePoses(before);
    const std::uint64_t messages = messageCount();
    if (!TakeStep(positionCount, velocityCount, Q))
        return false;
    if (relaxed || Q.cwiseAbs().maxCoeff() < previous)
        return true;
    constexpr int kHalvings = 30;
    for (int halving = 1; halving <= kHalvings; ++halving) {
        truncateMessages(messages);
        RestorePoses(before);
        step = full / std::ldexp(1.0, halving);
        if (TakeStep(positionCount, velocityCount, Q) && Q.cwiseAbs().maxCoeff() < previous)
            return true;
    }
    truncateMessages(messages);
    RestorePoses(before);
    step = full;
    return TakeStep(positionCount, velocityCount, Q);
}

bool EquilibriumSolver::SolveStep(bool mayRelax, bool& relaxed)
{
    relaxed = false;
    const Eigen::MatrixXd K = DescentTangent();
    // Directions without stiffness (a spin about the line of the pivot and the centre of mass, a body that
    // nothing loads) carry only differencing noise: a relative threshold leaves them out of the step, and the
    // least step of those that solve the rest moves nothing along them (the basis of the null space mixes the
    // bodies' coordinates, and a step that merely zeroes some of its coordinates would carry a free body along
    // with a loaded one).
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> qr(K);
    qr.setThreshold(1e-8);
    step = qr.solve(reducedForce);
    const bool unbalanced = (reducedForce - K * step).norm() > 1e-3 * reducedForce.norm();
    // A step that climbs against the forces is relaxed as a force that nothing opposes is.
    const bool uphill = StepClimbs();
    if (!unbalanced && !uphill) {
        LimitTurn();
        return true;
    }
    if (!mayRelax) {
        LimitTurn();
        return unbalanced ? K.cwiseAbs().maxCoeff() > 1e-12 : true;
    }
    // A force that nothing stiff opposes yet (a body above the floor it will rest on): the step is that
    // of a mechanism let go from rest, K − μ M in place of K. The first moves the mechanism by
    // kFirstRelaxedStep, each further one in a row by a quarter of its μ (twice the time, four times the
    // fall), up to kLargestRelaxedStep; once stiffness takes over the steps are Newton's again.
    constexpr double kFirstRelaxedStep = 1e-3, kLargestRelaxedStep = 0.1;  // m and rad
    Eigen::MatrixXd mass;
    ReducedMass(mass);
    const Eigen::LDLT<Eigen::MatrixXd> inverse(mass);
    if (inverse.info() != Eigen::Success)
        return false;
    const double fall = (nullSpace * inverse.solve(reducedForce)).cwiseAbs().maxCoeff();
    if (!(fall > 0) || !std::isfinite(fall))
        return false;
    relaxation_ = relaxation_ > 0 ? std::max(relaxation_ / 4, fall / kLargestRelaxedStep) : fall / kFirstRelaxedStep;
    step = (K - relaxation_ * mass).fullPivHouseholderQr().solve(reducedForce);
    relaxed = true;
    return step.allFinite();
}

Eigen::MatrixXd EquilibriumSolver::DescentTangent() const
{
    const Eigen::MatrixXd& K = reducedStiffness;
    const double scale = K.size() > 0 ? K.cwiseAbs().maxCoeff() : 0.0;
    if (plainNewton_ || !(scale > 0) || (K - K.transpose()).cwiseAbs().maxCoeff() > 1e-3 * scale)
        return K;
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(0.5 * (K + K.transpose()));
    if (eigen.info() != Eigen::Success || !(eigen.eigenvalues()[dof - 1] > 1e-3 * scale))
        return K;
    steered_ = true;
    const Eigen::VectorXd descent = -eigen.eigenvalues().cwiseAbs();
    return eigen.eigenvectors() * descent.asDiagonal() * eigen.eigenvectors().transpose();
}

void EquilibriumSolver::LimitTurn()
{
    const Eigen::VectorXd d = nullSpace * step;
    double turn = 0;
    for (const Atom* atom : atoms_)
        turn = std::max(turn, d.segment<3>(atom->velocityIndex + 3).norm());
    if (turn > kLargestTurn)
        step *= kLargestTurn / turn;
}

void EquilibriumSolver::ReducedMass(Eigen::MatrixXd& out) const
{
    BlockSparseMatrix mass;
    for (const Atom* atom : atoms_) {
        mass.AddBlockRow(atom->VelocitySize());
        mass.AddBlockColumn(atom->VelocitySize());
    }
    std::vector<int> blocks;
    for (const Atom* atom : atoms_)
        blocks.push_back(mass.AddBlock(atom->atomIndex, atom->atomIndex));
    mass.FinishStructure();
    mass.ZeroValues();
    for (std::size_t k = 0; k < atoms_.size(); ++k)
        atoms_[k]->WriteMassBlock(blocks[k], mass);
    DoubleArray values;
    mass.ToDense(values);
    using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::MatrixXd full = Eigen::Map<const RowMajor>(values.data(), mass.TotalRows(), mass.TotalColumns());
    out = nullSpace.transpose() * full * nullSpace;
}

bool EquilibriumSolver::ProjectedStep()
{
    if (fallbackSteps++ == 0)
        logUtf8Message("I: Матрица Ньютона расчета равновесия вырождена: касательная берется разностями");
    return ReducedForce(reducedForce) && ProjectedStiffness(reducedStiffness);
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
