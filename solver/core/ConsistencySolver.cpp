#include "solver/core/ConsistencySolver.h"

#include <algorithm>
#include <cmath>

#include "base/ComputationPump.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

ConsistencySolver::ConsistencySolver(const CalcSettings& s)
    : minAtomMass(s.minAtomMass), maxVelocity(s.maxVel), positionTolerance(s.ERR_VDC_PosPrecision),
      velocityTolerance(s.ERR_VDC_VelPrecision), correctPositions(s.corrPos), correctVelocities(s.corrVel),
      relinearisationThreshold(s.limitDeviation_GM), relinearisationPeriod(s.NLT_iterNoG),
      positionIterationLimit(s.NLT_maxIter), positionGoal(s.NLT_goalPrecision), velocityIterationLimit(s.maxIterVel),
      velocityGoal(s.goalPrecisionVel), diagonalAddition(s.d1_AddDiagRel), attemptLimit(s.maxIterAddDiag)
{
    InitEquationSelectionMasks();
}

ConsistencySolver::~ConsistencySolver() = default;

void ConsistencySolver::SetAtoms(std::vector<Atom*> atoms, AtomRigid* groundAtom)
{
    atoms_ = std::move(atoms);
    ground_ = groundAtom;
}

void ConsistencySolver::SetEquations(const std::vector<VDCBase*>& objects)
{
    objects_ = objects;
    selected_.clear();
    for (VDCBase* o : objects)
        if (VDCFlags::Test(o->flags, vdcobject::kActive | vdcobject::kConstraintForm))
            selected_.push_back(o);
    if (!objects.empty())
        ready = false;
}

void ConsistencySolver::Advance()
{
    if (stateChanged)
        stateChanged();
}

bool ConsistencySolver::Init()
{
    positionSolver_.reset();
    velocitySolver_.reset();
    int stateIndex = 0, velocityIndex = 0;
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        Atom& atom = *atoms_[i];
        if (!atom.PrepareRun(minAtomMass))
            return false;
        atom.atomIndex = static_cast<std::int32_t>(i);
        atom.stateIndex = stateIndex;
        atom.velocityIndex = velocityIndex;
        stateIndex += atom.StateSize();
        velocityIndex += atom.VelocitySize();
    }
    if (ground_)
        ground_->PlaceGround();
    for (Atom* atom : atoms_)
        if (!atom->UpdateMassProperties())
            return false;
    for (VDCBase* o : objects_) {
        o->ResetAtomBinding();
        o->BindAtoms();
    }
    Advance();
    Relinearise();
    ready = true;
    return true;
}

void ConsistencySolver::Relinearise()
{
    for (VDCBase* o : selected_)
        o->ComputeAtomJacobian();
    linearised = true;
    largestChange = 0;
    for (Atom* atom : atoms_)
        atom->SaveReference();
    if (positionSolver_)
        positionSolver_->ClearFactorised();
    if (velocitySolver_)
        velocitySolver_->ClearFactorised();
}

bool ConsistencySolver::ChangedSinceLinearisation()
{
    largestChange = 0;
    for (Atom* atom : atoms_)
        largestChange = std::max(largestChange, atom->ChangeSinceReference());
    if (largestChange > relinearisationThreshold)
        return true;
    // The rows that follow the bodies' relative places are new where the bodies of a constraint moved apart.
    for (const VDCBase* o : selected_)
        if (o->BlocksMovedApart(relinearisationThreshold))
            return true;
    return false;
}

GMGSolverBase& ConsistencySolver::SolverFor(std::unique_ptr<GMGSolverBase>& solver, bool positions)
{
    if (!solver) {
        solver = CreateGMGSolver(kind);
        const auto& masks = SelectionMasks();
        const auto& level = positions ? masks.position : masks.velocity;
        solver->objectMask = level.objectMask.word;
        solver->objectValue = level.objectValue.word;
        solver->equationMask = level.equationMask.word;
        solver->equationValue = level.equationValue.word;
        solver->Prepare(selected_);
    }
    return *solver;
}

bool ConsistencySolver::MaxPositionError(double& out) const
{
    out = 0;
    for (VDCBase* o : selected_) {
        if (!o->ComputePositionErrors())
            return false;
        for (int e = 0; e < o->EquationCount(); ++e)
            out = std::max(out, std::fabs(o->positionError[static_cast<std::size_t>(e)]));
    }
    return true;
}

bool ConsistencySolver::MaxVelocityError(double& out) const
{
    out = 0;
    for (VDCBase* o : selected_) {
        if (!o->ComputeVelocityErrors())
            return false;
        for (int e = 0; e < o->EquationCount(); ++e)
            out = std::max(out, std::fabs(o->velocityError[static_cast<std::size_t>(e)]));
    }
    return true;
}

void ConsistencySolver::Distribute(const GMGSolverBase& solver, const DoubleArray& x)
{
    for (Atom* atom : atoms_)
        atom->ClearConstraintAccelerations();
    for (std::size_t o = 0; o < selected_.size(); ++o) {
        VDCBase& object = *selected_[o];
        std::fill(object.multipliers.begin(), object.multipliers.end(), 0.0);
        const int first = solver.FirstEquation(static_cast<int>(o));
        for (int p = 0; p < solver.SelectedCount(static_cast<int>(o)); ++p) {
            const int e = solver.EquationIndex(first + p);
            const double lambda = x[first + p];
            object.multipliers[static_cast<std::size_t>(e)] = lambda;
            // The atom moves by M⁻¹ Jᵀ λ: the inverse-mass rows of its merged block.
            for (std::int32_t b : object.AtomBlocks()) {
                const VDCBodyBlock& block = object.Block(b);
                Atom* atom = block.part ? block.part->atom : nullptr;
                if (!atom || atom->ground)
                    continue;
                const double* w = &block.Rows().inverseMassRows[static_cast<std::size_t>(6 * e)];
                atom->constraintAccumulator.linear += Vector3{w[0], w[1], w[2]} * lambda;
                atom->constraintAccumulator.angular += Vector3{w[3], w[4], w[5]} * lambda;
            }
        }
    }
}

bool ConsistencySolver::SolvePositions(int& iterations)
{
    iterations = 0;
    positionSolved = false;
    double x = 0;
    if (!MaxPositionError(x))
        return false;
    if (correctPositions && !selected_.empty()) {
        GMGSolverBase& solver = SolverFor(positionSolver_, true);
        if (!linearised || ChangedSinceLinearisation())
            Relinearise();
        int sinceRelinearisation = 0;
        while (iterations < positionIterationLimit && x > positionGoal) {
            ComputationPump::Point();
            if (sinceRelinearisation == relinearisationPeriod) {
                Relinearise();
                sinceRelinearisation = 0;
            }
            if (rhs_.count() != solver.EquationCount())
                rhs_ = DoubleArray(solver.EquationCount());
            for (std::size_t o = 0; o < selected_.size(); ++o) {
                const int first = solver.FirstEquation(static_cast<int>(o));
                for (int p = 0; p < solver.SelectedCount(static_cast<int>(o)); ++p)
                    rhs_[first + p] =
                        selected_[o]->positionError[static_cast<std::size_t>(solver.EquationIndex(first + p))];
            }
            if (!solver.Solve(selected_, diagonalAddition, attemptLimit, rhs_, solution_))
                return false;
            Distribute(solver, solution_);
            for (Atom* atom : atoms_) {
                const Vector3& a = atom->constraintAccumulator.linear;
                Matrix3 m;
                rotationVectorToMatrix(atom->constraintAccumulator.angular, m);
                Matrix3 r;
                Matrix3::Multiply(atom->orientation, m.transposed(), r);
                atom->SetFrame({atom->position - atom->orientation * a, r});
            }
            Advance();
            if (!MaxPositionError(x))
                return false;
            ++iterations;
            ++sinceRelinearisation;
        }
        if (x > positionTolerance)
            return false;
    }
    positionSolved = true;
    return true;
}

bool ConsistencySolver::SolveVelocities(int& iterations)
{
    iterations = 0;
    velocitySolved = false;
    double x = 0;
    if (!MaxVelocityError(x))
        return false;
    if (correctVelocities && !selected_.empty()) {
        GMGSolverBase& solver = SolverFor(velocitySolver_, false);
        if (!linearised || ChangedSinceLinearisation())
            Relinearise();
        while (iterations < velocityIterationLimit && x > velocityGoal) {
            ComputationPump::Point();
            if (rhs_.count() != solver.EquationCount())
                rhs_ = DoubleArray(solver.EquationCount());
            for (std::size_t o = 0; o < selected_.size(); ++o) {
                const int first = solver.FirstEquation(static_cast<int>(o));
                for (int p = 0; p < solver.SelectedCount(static_cast<int>(o)); ++p)
                    rhs_[first + p] =
                        selected_[o]->velocityError[static_cast<std::size_t>(solver.EquationIndex(first + p))];
            }
            if (!solver.Solve(selected_, diagonalAddition, attemptLimit, rhs_, solution_))
                return false;
            Distribute(solver, solution_);
            for (Atom* atom : atoms_)
                atom->SetVelocities(atom->velocity - atom->orientation * atom->constraintAccumulator.linear,
                                    atom->angularVelocity - atom->orientation * atom->constraintAccumulator.angular);
            Advance();
            if (!MaxVelocityError(x))
                return false;
            ++iterations;
        }
        if (x > velocityTolerance)
            return false;
    }
    velocitySolved = true;
    return true;
}
