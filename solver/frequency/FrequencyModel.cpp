#include "solver/frequency/FrequencyModel.h"

#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "solver/atoms/AtomFlex.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/equations/VDCBase.h"
#include "solver/equations/VDCFlags.h"
#include "solver/frequency/GeometricStiffness.h"

namespace {

constexpr double kThreshold = 1e-8;

// Eigenvalues within this fraction of the largest one are zero to rounding: a stiff model's rigid-body modes
// come out of the eigen solvers as some 1e-17 of its stiffest mode, which the absolute threshold alone takes
// for a mode of a few 1e-5 Hz (or, with damping, a mode of that frequency with a damping ratio of either
// sign). Frequencies down to some 1/4,000,000 of the highest one stay.
constexpr double kRoundingBand = 256 * 2.220446049250313e-16;

// The band below which an eigenvalue (or a matrix entry) of a problem whose largest one is `largest` is zero.
double ZeroBand(double largest) { return std::max(kThreshold, kRoundingBand * std::fabs(largest)); }

Eigen::MatrixXd DenseOf(const BlockSparseMatrix& m)
{
    DoubleArray values;
    m.ToDense(values);
    const int rows = m.TotalRows(), cols = m.TotalColumns();
    Eigen::MatrixXd out(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out(i, j) = values[static_cast<std::int64_t>(i) * cols + j];
    return out;
}

// S·x for a block-sparse S (never reordered), block by block, without making S dense (n x n, of all the bodies).
Eigen::MatrixXd SparseTimes(const BlockSparseMatrix& s, const Eigen::MatrixXd& x)
{
    Eigen::MatrixXd out = Eigen::MatrixXd::Zero(s.TotalRows(), x.cols());
    if (!s.ValuesReady())
        return out;
    const int rows = s.BlockRowCount(), columns = s.BlockColumnCount();
    for (int r = 0; r < rows; ++r) {
        const int r0 = s.RowOffset(r), rowSize = (r + 1 < rows ? s.RowOffset(r + 1) : s.TotalRows()) - r0;
        s.ForEachBlockInRow(r, [&](int c, int block) {
            const int c0 = s.ColumnOffset(c);
            const int columnSize = (c + 1 < columns ? s.ColumnOffset(c + 1) : s.TotalColumns()) - c0;
            const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> values(
                s.BlockValues(block), rowSize, columnSize);
            out.middleRows(r0, rowSize).noalias() += values * x.middleRows(c0, columnSize);
        });
    }
    return out;
}

// A dynamic stiffness whose reciprocal condition, against the largest of its stiffness, inertia and
// damping terms, is below this (times the dimension) is singular to rounding: its response is not defined.
constexpr double kSingularDynamicStiffness = 64 * 2.220446049250313e-16;

template <class Matrix>
double L1Norm(const Matrix& m)
{
    return m.size() == 0 ? 0.0 : m.cwiseAbs().colwise().sum().maxCoeff();
}

// The failure of a harmonic response at ω (rad/s): the frequency is named in Hz.
bool SingularResponse(double omega)
{
    char hz[32];
    std::snprintf(hz, sizeof hz, "%g", omega / (2 * std::numbers::pi));
    logUtf8Message("E: На частоте возбуждения @1 [Hz] матрица динамической жесткости механизма вырождена "
                   "(резонанс без демпфирования): вынужденный отклик не определен");
    addMessageArg(hz);
    return false;
}

// The reduced coordinates that neither a stiffness nor a damping holds (rigid-body modes left free) make a
// double zero eigenvalue of the state matrix with a single eigenvector, which rounding splits into ±√δ: such a
// mode would come out as an oscillation of some 1e-8 Hz with a damping ratio of either sign. The coordinates are
// found as the undamped problem's mass-orthonormal modes whose stiffness and damping rows and columns are within
// the frequency threshold (1/s² and 1/s) or the rounding band of the largest such entry; `rest` gets the other modes,
// in which the rest of the problem stands uncoupled. False when there are none such (the problem is taken as it is).
bool SplitOffFreeModes(const Eigen::MatrixXd& K, const Eigen::MatrixXd& C, const Eigen::MatrixXd& M,
                       Eigen::MatrixXd& rest)
{
    const Eigen::Index l = K.rows();
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(0.5 * (K + K.transpose()), M);
    if (solver.info() != Eigen::Success)
        return false;
    const Eigen::MatrixXd& phi = solver.eigenvectors();
    const Eigen::MatrixXd k = phi.transpose() * K * phi, c = phi.transpose() * C * phi;
    const double kBand = ZeroBand(l > 0 ? k.cwiseAbs().maxCoeff() : 0.0),
                 cBand = ZeroBand(l > 0 ? c.cwiseAbs().maxCoeff() : 0.0);
    std::vector<Eigen::Index> kept;
    for (Eigen::Index i = 0; i < l; ++i) {
        const bool free = k.row(i).cwiseAbs().maxCoeff() <= kBand && k.col(i).cwiseAbs().maxCoeff() <= kBand &&
                          c.row(i).cwiseAbs().maxCoeff() <= cBand && c.col(i).cwiseAbs().maxCoeff() <= cBand;
        if (!free)
            kept.push_back(i);
    }
    if (static_cast<Eigen::Index>(kept.size()) == l)
        return false;
    rest.resize(l, static_cast<Eigen::Index>(kept.size()));
    for (std::size_t j = 0; j < kept.size(); ++j)
        rest.col(static_cast<Eigen::Index>(j)) = phi.col(kept[j]);
    return true;
}

// An eigenvector of the state matrix is defined up to a complex factor, and the solver leaves its phase to chance: a
// mode without damping in it could come out purely imaginary, and the mode-shape view, which shows the real part at
// phase 0, would show it standing still. The shape is turned so that its component of largest magnitude (the first
// of equal ones) is real and positive: a mode that moves all its coordinates in phase is then real, as without
// damping, and the phases of the others are told from that one. Magnitudes stay as they are.
void TurnToRealLargest(Eigen::VectorXcd& shape)
{
    Eigen::Index largest = 0;
    double size = 0;
    for (Eigen::Index k = 0; k < shape.size(); ++k)
        if (const double s = std::abs(shape[k]); s > size) {
            size = s;
            largest = k;
        }
    if (!(size > 0) || !std::isfinite(size))
        return;
    shape *= std::conj(shape[largest]) / size;
    shape[largest] = size;
}

// The eigenvectors that the complex solver gives for a repeated eigenvalue (equal frequencies, as of a body on equal
// springs in turned directions) need not span its eigenspace: they come out of its triangular form by back
// substitution, and two of them can be the same shape, so that one mode is shown twice and another not at all.
// For every group of eigenvalues within the rounding of the largest one, the eigenspace of their mean is taken
// from the singular vectors of the smallest singular values of A − λ·I, where there are as many of those as the
// group has members, and its displacement parts replace the group's: real ones where the space has a real basis
// (a mode without damping in it), else an orthonormal basis of them. A group whose eigenspace is smaller (a
// defective eigenvalue) keeps what the solver gave.
void SeparateRepeatedModes(const Eigen::MatrixXd& a, const Eigen::VectorXcd& lambdas, Eigen::MatrixXcd& displacements)
{
    const Eigen::Index size = lambdas.size(), m = displacements.rows();
    if (size < 2)
        return;
    const double largest = lambdas.cwiseAbs().maxCoeff();
    const double band = 1e-8 * largest;
    if (!(largest > 0) || !std::isfinite(largest))
        return;
    std::vector<std::uint8_t> done(static_cast<std::size_t>(size), 0);
    for (Eigen::Index i = 0; i < size; ++i) {
        if (done[static_cast<std::size_t>(i)])
            continue;
        std::vector<Eigen::Index> group{i};
        for (Eigen::Index j = i + 1; j < size; ++j)
            if (!done[static_cast<std::size_t>(j)] && std::abs(lambdas[j] - lambdas[i]) <= band)
                group.push_back(j);
        for (Eigen::Index j : group)
            done[static_cast<std::size_t>(j)] = 1;
        const auto k = static_cast<Eigen::Index>(group.size());
        if (k < 2)
            continue;
        std::complex<double> mean = 0;
        for (Eigen::Index j : group)
            mean += lambdas[j];
        mean /= static_cast<double>(k);
        const Eigen::MatrixXcd shifted =
            a.cast<std::complex<double>>() - mean * Eigen::MatrixXcd::Identity(a.rows(), a.cols());
        const Eigen::BDCSVD<Eigen::MatrixXcd> svd(shifted, Eigen::ComputeFullV);
        const Eigen::VectorXd& sigma = svd.singularValues();
        if (!(sigma[size - k] <= 1e-6 * std::max(sigma[0], largest)))
            continue;
        const Eigen::MatrixXcd x = svd.matrixV().rightCols(k).topRows(m);
        Eigen::MatrixXd parts(m, 2 * k);
        parts << x.real(), x.imag();
        const Eigen::BDCSVD<Eigen::MatrixXd> real(parts, Eigen::ComputeThinU);
        Eigen::MatrixXcd chosen;
        if (real.singularValues().size() > k && real.singularValues()[k] <= 1e-6 * real.singularValues()[0])
            chosen = real.matrixU().leftCols(k).cast<std::complex<double>>();
        else
            chosen = Eigen::HouseholderQR<Eigen::MatrixXcd>(x).householderQ() * Eigen::MatrixXcd::Identity(m, k);
        for (Eigen::Index j = 0; j < k; ++j)
            displacements.col(group[static_cast<std::size_t>(j)]) = chosen.col(j);
    }
}

// A constraint that holds velocities or accelerations and no position (a motion that prescribes a velocity or an
// acceleration): the kernel of the state the model is linearised about keeps it, with its reactions, so that the
// linear model takes it as a constraint as well: a harmonic δq with J·δq̇ = 0 (or J·δq̈ = 0) at ω > 0 has J·δq = 0.
// Left out of the null space while its reactions enter the geometric stiffness, the coordinate it drives would move
// against the derivatives of forces that its reactions took away (two sliders, the first driven at a given speed,
// swung at neither the second's frequency nor the free chain's).
bool HoldsRatesOnly(const VDCBase& o)
{
    return VDCFlags::Test(o.flags, vdcobject::kActive) && !VDCFlags::Test(o.flags, vdcobject::kPositionLevel) &&
           !VDCFlags::Test(o.flags, vdcobject::kPenaltyForm) &&
           (VDCFlags::Test(o.flags, vdcobject::kVelocityLevel) ||
            VDCFlags::Test(o.flags, vdcobject::kAccelerationLevel));
}

// The active equations of such a constraint at velocity or acceleration level, as the rows it adds to the
// constraint Jacobian.
void SelectRateEquations(VDCBase& o)
{
    o.selectionMask.assign(static_cast<std::size_t>(o.EquationCount()), 0);
    o.selectedEquationCount = 0;
    for (int e = 0; e < o.EquationCount(); ++e) {
        const VDCFlags& f = o.equationFlags[static_cast<std::size_t>(e)];
        if (VDCFlags::Test(f, vdcequation::kActive) &&
            (VDCFlags::Test(f, vdcequation::kVelocityLevel) || VDCFlags::Test(f, vdcequation::kAccelerationLevel))) {
            o.selectionMask[static_cast<std::size_t>(e)] = 1;
            ++o.selectedEquationCount;
        }
    }
}

}  // namespace

FrequencyModel::FrequencyModel(const CalcSettings& settings) : minimumAtomMass(settings.minAtomMass)
{
    InitEquationSelectionMasks();
}

FrequencyModel::~FrequencyModel() = default;

void FrequencyModel::SetEquationObjects(const std::vector<VDCBase*>& objects)
{
    equationObjects_ = objects;
    constraints_.clear();
    forces_.clear();
    for (VDCBase* o : objects) {
        if (!VDCFlags::Test(o->flags, vdcobject::kActive))
            continue;
        if (VDCFlags::Test(o->flags, vdcobject::kPositionLevel) || HoldsRatesOnly(*o))
            constraints_.push_back(o);
        if (VDCFlags::Test(o->flags, vdcobject::kPenaltyForm))
            forces_.push_back(o);
    }
}

bool FrequencyModel::PrepareAtoms()
{
    std::int32_t sum = 0;
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        Atom& atom = *atoms[k];
        if (!atom.PrepareRun(minimumAtomMass))
            return false;
        atom.atomIndex = static_cast<std::int32_t>(k);
        atom.velocityIndex = sum;
        sum += 6 + atom.ModeCount();
    }
    n = sum;
    if (groundAtom)
        groundAtom->PlaceGround();
    SolverStateMarks& marks = CurrentStateMarks();
    if (marks.newPositionState)
        marks.newPositionState();
    if (marks.newVelocityState)
        marks.newVelocityState();
    return true;
}

// ---- assembly ----

bool FrequencyModel::BuildMatrixStructure()
{
    for (BlockSparseMatrix* m : {&positionDerivatives_, &velocityDerivatives_, &mass_})
        m->Clear();
    for (const Atom* atom : atoms) {
        const int size = 6 + atom->ModeCount();
        for (BlockSparseMatrix* m : {&positionDerivatives_, &velocityDerivatives_, &mass_}) {
            m->AddBlockRow(size);
            m->AddBlockColumn(size);
        }
    }
    for (std::size_t j = 0; j < atoms.size(); ++j) {
        const int i = static_cast<int>(j);
        atoms[j]->blockIndex = static_cast<std::uint32_t>(mass_.AddBlock(i, i));
        if (auto* flex = dynamic_cast<AtomFlex*>(atoms[j])) {
            flex->stiffnessBlockIndex = static_cast<std::uint32_t>(positionDerivatives_.AddBlock(i, i));
            flex->dampingBlockIndex = static_cast<std::uint32_t>(velocityDerivatives_.AddBlock(i, i));
        }
    }
    // An element without derivatives of its own takes them by differences of its forces.
    for (VDCBase* o : forces_) {
        if (o->SupportsImplicit()) {
            if (!o->PrepareForceJacobian(positionDerivatives_, velocityDerivatives_, false))
                return false;
        } else if (!o->PrepareDifferencedForceJacobian(positionDerivatives_, velocityDerivatives_)) {
            std::string name;
            o->ObjectName(name);
            logErrorArg(6, 25, name);
            return false;
        }
    }
    for (BlockSparseMatrix* m : {&positionDerivatives_, &velocityDerivatives_, &mass_})
        m->FinishStructure();
    return true;
}

bool FrequencyModel::Assemble()
{
    for (VDCBase* o : constraints_) {
        o->ReduceJacobianToAtoms();
        if (HoldsRatesOnly(*o))
            SelectRateEquations(*o);
        else
            o->SelectPositionEquations();
    }
    if (!BuildMatrixStructure())
        return false;
    positionDerivatives_.ZeroValues();
    velocityDerivatives_.ZeroValues();
    for (VDCBase* o : forces_) {
        if (!o->ComputeForceJacobianIgnoringSensors())
            return false;
        o->TransformForceJacobianToAtoms();
        o->AddForceJacobianToSystem(positionDerivatives_, velocityDerivatives_);
    }
    for (const Atom* atom : atoms)
        atom->WriteMassBlock(static_cast<int>(atom->blockIndex), mass_);
    for (const Atom* atom : atoms)
        if (const auto* flex = dynamic_cast<const AtomFlex*>(atom)) {
            flex->SubtractModalStiffness(static_cast<int>(flex->stiffnessBlockIndex), positionDerivatives_);
            flex->SubtractModalDamping(static_cast<int>(flex->dampingBlockIndex), velocityDerivatives_);
        }
    return true;
}

void FrequencyModel::DenseConstraintJacobian()
{
    // One row per selected position equation of every constraint object, in object and equation
    // order; one column per coordinate. Blocks on the ground (or on no atom) write nothing.
    std::int32_t m = 0;
    for (const VDCBase* o : constraints_)
        m += o->selectedEquationCount;
    jacobianT_ = Eigen::MatrixXd::Zero(n, m);
    std::int32_t row = 0;
    for (VDCBase* o : constraints_) {
        if (o->selectedEquationCount == 0)
            continue;
        for (std::int32_t b : o->AtomBlocks()) {
            VDCBodyBlock& block = o->Block(b);
            const Atom* atom = block.part ? block.part->atom : nullptr;
            if (!atom || atom == groundAtom || atom->ground)
                continue;
            const Matrix3& R = atom->orientation;
            const int v = atom->velocityIndex;
            std::int32_t r = row;
            for (int e = 0; e < o->EquationCount(); ++e) {
                if (!o->selectionMask[static_cast<std::size_t>(e)])
                    continue;
                const double* a = &block.Rows().atomRows[static_cast<std::size_t>(6 * e)];
                const Vector3 t = R * Vector3{a[0], a[1], a[2]};
                const Vector3 w = R * Vector3{a[3], a[4], a[5]};
                for (int k = 0; k < 3; ++k) {
                    jacobianT_(v + k, r) += t.element(static_cast<std::uint8_t>(k));
                    jacobianT_(v + 3 + k, r) += w.element(static_cast<std::uint8_t>(k));
                }
                if (atom->ModeCount() > 0 && static_cast<std::size_t>(e) < block.Rows().atomModalRows.size()) {
                    const DoubleArray& modal = block.Rows().atomModalRows[static_cast<std::size_t>(e)];
                    for (int q = 0; q < atom->ModeCount() && q < modal.count(); ++q)
                        jacobianT_(v + 6 + q, r) += modal[q];
                }
                ++r;
            }
        }
        row += o->selectedEquationCount;
    }
}

bool FrequencyModel::ComputeNullSpace()
{
    rank = 0;
    independentColumns_.clear();
    const Eigen::Index m = jacobianT_.cols();
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr;
    if (n > 0 && m > 0) {
        qr.compute(jacobianT_);
        rank = static_cast<std::int32_t>(qr.rank());
        independentColumns_.assign(qr.colsPermutation().indices().data(), qr.colsPermutation().indices().data() + rank);
    }
    reducedDimension = n - rank;
    if (reducedDimension < 1) {
        logError(37, 106);
        return false;
    }
    if (reducedDimension == n) {
        nullSpace = Eigen::MatrixXd::Identity(n, n);
    } else {
        // Only the last ℓ columns of Q are the basis: the reflectors are applied to those columns of the identity,
        // without making Q (n x n, of all the bodies).
        nullSpace = Eigen::MatrixXd::Identity(n, n).rightCols(reducedDimension);
        nullSpace.applyOnTheLeft(qr.householderQ());
    }
    reducedStiffness.resize(reducedDimension, reducedDimension);
    reducedDamping.resize(reducedDimension, reducedDimension);
    reducedMass.resize(reducedDimension, reducedDimension);
    return true;
}

bool FrequencyModel::ReduceMatrices(bool damping)
{
    const Eigen::MatrixXd& T = nullSpace;
    reducedStiffness = T.transpose() * (-DenseOf(positionDerivatives_)) * T;
    reducedDamping = damping ? Eigen::MatrixXd(T.transpose() * (-DenseOf(velocityDerivatives_)) * T)
                             : Eigen::MatrixXd::Zero(reducedDimension, reducedDimension);
    reducedMass = T.transpose() * DenseOf(mass_) * T;
    // A turning body's inertia couples its tilts through their rates (a spinning rotor whirls forwards
    // faster than backwards); the undamped problem has no velocity terms and keeps only their stiffness.
    const std::vector<InertialTerm> inertial = InertialTerms(atoms, [this](const Atom& a) { return MassBlock(a); });
    for (const InertialTerm& term : inertial) {
        const Eigen::MatrixXd rows = T.middleRows(term.index, 6), turns = T.middleRows(term.index + 3, 3);
        if (damping)
            reducedDamping += rows.transpose() * term.damping * turns;
        const Eigen::MatrixXd k = rows.transpose() * term.stiffness * turns;
        reducedStiffness += 0.5 * (k + k.transpose());
    }
    return AddMotionTerms(damping, inertial) && AddLeverStiffness(damping) && AddGeometricStiffness();
}

bool FrequencyModel::AddLeverStiffness(bool damping)
{
    // The force derivatives are taken at the points the forces act on: a force F at the lever r from its atom's
    // origin, held as it is, has the moment r × F, and a turn δθ of the atom turns the lever and the moment by
    // (δθ × r) × F = [F×][r×]·δθ. Without it a body hung off its centre by a stretched spring would have no
    // stiffness against tilting but the spring's sideways one. With the inertia turning with the accelerations it
    // makes one derivative, that of the moment about the origin as the atom turns: the damped problem takes both
    // whole (a body pushed off its centre has −[r×][F×] in all, and half of either would leave a circulatory
    // stiffness that drives a mode), the undamped one their symmetric parts. An element whose forces cannot be computed
    // here (as the derivatives, which pass over what they cannot evaluate) adds none.
    auto cross = [](const Vector3& a) {
        Eigen::Matrix3d m;
        m << 0, -a.z, a.y, a.z, 0, -a.x, -a.y, a.x, 0;
        return m;
    };
    Eigen::MatrixXd lever = Eigen::MatrixXd::Zero(n, n);
    bool any = false;
    for (VDCBase* o : forces_) {
        if (!o->ComputeForces())
            continue;
        for (const VDCBodyBlock& block : o->Blocks()) {
            const Atom* atom = block.part ? block.part->atom : nullptr;
            if (!atom || atom == groundAtom || atom->ground)
                continue;
            const Vector3& f = block.appliedWrench().force;
            if (f.x == 0 && f.y == 0 && f.z == 0)
                continue;
            const Vector3 r = block.globalFrame().origin - atom->position;
            const int v = atom->velocityIndex;
            lever.block<3, 3>(v + 3, v + 3) -= cross(f) * cross(r);
            any = true;
        }
    }
    if (!any)
        return true;
    const Eigen::MatrixXd taken = damping ? lever : Eigen::MatrixXd(0.5 * (lever + lever.transpose()));
    reducedStiffness += nullSpace.transpose() * taken * nullSpace;
    return true;
}

Eigen::MatrixXd FrequencyModel::MassBlock(const Atom& atom) const
{
    const int size = 6 + atom.ModeCount();
    const double* values = mass_.BlockValues(static_cast<int>(atom.blockIndex));
    Eigen::MatrixXd out(size, size);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            out(r, c) = values[r * size + c];
    return out;
}

bool FrequencyModel::AddMotionTerms(bool damping, const std::vector<InertialTerm>& inertial)
{
    // In motion the null space turns with the mechanism, δx = T(t)·δq, and its rates enter the linear model:
    // δv = T·δq̇ + (Ṫ + E·T)·δq, so that M·δv̇ takes 2·M·Ṫ·δq̇ and M·(T̈ + E·Ṫ + Ė·T)·δq, and the velocity
    // derivatives D = ∂Q/∂v the stiffness −D·(Ṫ + E·T) (E: δω = δθ̇ − ω × δθ of every atom). Without them the
    // tension that swinging calls up in a pendulum's rod would stiffen its swing (a pendulum passing its lowest
    // point at 2 rad/s would swing at 0.59 Hz, not √(g/L)/2π); across the swing it does stiffen it, and stays.
    // A mechanism without constraints still takes E and Ė: the turning of a spinning body enters the stiffness of
    // its dampers (−D·E) and its accelerations that of its inertia turning with it (M·Ė and the turn of M·a); its
    // basis, the identity, keeps still.
    if (!kernel)
        return true;
    Eigen::MatrixXd rate, curvature;
    Eigen::VectorXd accelerations;
    auto jacobian = [this]() -> Eigen::MatrixXd {
        for (VDCBase* o : constraints_)
            o->ReduceJacobianToAtoms();
        DenseConstraintJacobian();
        return jacobianT_;
    };
    double step = 0;
    // A failed solve is a failed linearisation: the model without its motion terms would be that of a mechanism
    // at rest, and reporting its modes would report a wrong result as found.
    if (!NullSpaceRates(*kernel, atoms, nullSpace, independentColumns_, jacobian, rate, curvature, accelerations, step))
        return false;
    if (step == 0)
        return true;
    const Eigen::MatrixXd& T = nullSpace;
    // The mass matrix and E, Ė are block diagonal, one block per atom: their products are taken atom by atom.
    auto byMass = [&](const Eigen::MatrixXd& x) {
        Eigen::MatrixXd out = Eigen::MatrixXd::Zero(n, x.cols());
        for (const Atom* atom : atoms) {
            const int size = 6 + atom->ModeCount();
            out.middleRows(atom->velocityIndex, size) = MassBlock(*atom) * x.middleRows(atom->velocityIndex, size);
        }
        return out;
    };
    auto byTurning = [&](const Eigen::MatrixXd& x) {
        Eigen::MatrixXd out = Eigen::MatrixXd::Zero(n, x.cols());
        for (const Atom* atom : atoms) {
            const int v = atom->velocityIndex;
            const Eigen::Vector3d w(atom->angularVelocity.x, atom->angularVelocity.y, atom->angularVelocity.z);
            out.middleRows(v + 3, 3) = -Cross(w) * x.middleRows(v + 3, 3);
        }
        return out;
    };
    // The inertia of an atom that accelerates, turned with it: its mass block in global axes turns with its frame,
    // M(δθ) = R·M·Rᵀ with R = I + [δθ×] on its linear and angular entries, so that M·a at the present accelerations
    // changes by [δθ×]·(M·a) − M·(δθ × a) (the modal entries of M·a and of a not turned), and with M·Ė (Ė: the
    // rates of the turns δω = δθ̇ − ω × δθ take −α × δθ) the stiffness takes −[(M·a)×] on the linear and the angular
    // rows and M·[a_lin×] through the linear columns, against the atom's turns. Not symmetric: a rotor whose spin
    // a moment about a fixed axis slows has its backward whirl driven and its forward one damped.
    auto byAccelerationTurning = [&](const Eigen::MatrixXd& x) {
        Eigen::MatrixXd out = Eigen::MatrixXd::Zero(n, x.cols());
        for (const Atom* atom : atoms) {
            const int v = atom->velocityIndex, size = 6 + atom->ModeCount();
            const Eigen::MatrixXd mass = MassBlock(*atom);
            const Eigen::VectorXd ma = mass * accelerations.segment(v, size);
            const Eigen::MatrixXd turns = x.middleRows(v + 3, 3);
            out.middleRows(v, 3) = -Cross(ma.segment<3>(0)) * turns;
            out.middleRows(v + 3, 3) = -Cross(ma.segment<3>(3)) * turns;
            out.middleRows(v, size) += mass.leftCols(3) * (Cross(accelerations.segment<3>(v)) * turns);
        }
        return out;
    };
    // D·x with D = ∂Q/∂v, of the force elements and of the turning atoms' inertia.
    auto byRates = [&](const Eigen::MatrixXd& x) {
        Eigen::MatrixXd out = SparseTimes(velocityDerivatives_, x);
        for (const InertialTerm& term : inertial)
            out.middleRows(term.index, 6) += term.byRate * x.middleRows(term.index + 3, 3);
        return out;
    };
    // The velocity derivatives at the points the forces act on, carried round by the turning atoms (see
    // ReducedCarriedVelocityDerivatives): the part of ∂Q/∂θ that −D·E leaves over.
    const Eigen::MatrixXd carried = ReducedCarriedVelocityDerivatives();
    if (!damping) {
        const Eigen::MatrixXd stiffness =
            T.transpose() * (byMass(curvature + byTurning(rate)) + byAccelerationTurning(T) - byRates(rate)) -
            T.transpose() * SparseTimes(velocityDerivatives_, byTurning(T)) - carried;
        reducedStiffness += 0.5 * (stiffness + stiffness.transpose());
    } else {
        // The dampers' part −D·(Ṫ + E·T) is circulatory, not symmetric: a damper about a fixed axis resists the part
        // of a tilted spin along it, and its symmetric part alone would make a spinning rotor's damped precession
        // grow. The damped problem takes it whole.
        Eigen::MatrixXd turning = Eigen::MatrixXd::Zero(n, rate.cols());
        for (const InertialTerm& term : inertial)
            turning.middleRows(term.index, 6) += term.byRate * rate.middleRows(term.index + 3, 3);
        const Eigen::MatrixXd inertia = T.transpose() * (byMass(curvature + byTurning(rate)) - turning);
        const Eigen::MatrixXd accelerated = T.transpose() * byAccelerationTurning(T);
        const Eigen::MatrixXd dampers = T.transpose() * SparseTimes(velocityDerivatives_, rate + byTurning(T));
        reducedStiffness += 0.5 * (inertia + inertia.transpose()) + accelerated - dampers - carried;
    }
    if (damping) {
        // The damping 2·Tᵀ·M·Ṫ is gyroscopic (skew) but for the rate of the reduced mass, its symmetric part. The
        // central differences leave that part some ε/h of the mass even where the reduced mass keeps still (a
        // parallelogram swinging through its lowest point), and a mechanism without dampers would show a mode
        // growing by their rounding: symmetric entries within it are dropped.
        const Eigen::MatrixXd c = 2 * T.transpose() * byMass(rate);
        Eigen::MatrixXd symmetric = 0.5 * (c + c.transpose());
        const double band = kRoundingBand * reducedMass.cwiseAbs().maxCoeff() / step;
        symmetric = (symmetric.array().abs() <= band).select(0.0, symmetric);
        reducedDamping += 0.5 * (c - c.transpose()) + symmetric;
    }
    return true;
}

Eigen::MatrixXd FrequencyModel::ReducedCarriedVelocityDerivatives() const
{
    // A force that reads the velocity of a point P of an atom, v_P = v + ω × r, takes its derivatives against v_P
    // with the point's pose and velocity apart; the atoms' coordinates carry v and ω, and a turn δθ of the atom at
    // the same v and ω moves the point's velocity by ω × (δθ × r) = −[ω×]·[r×]·δθ. Its velocity derivatives in the
    // atom's coordinates take v_P's through their linear columns (∂v_P/∂v = I), so that this turn adds
    // D_v·(−[ω×]·[r×]) to the derivatives against the atom's rotation. With −D·E (δω = δθ̇ − ω × δθ) it makes the
    // whole: a damper on a point of a spinning rotor's axis resists δẋ + δθ̇ × r, whatever the spin, and does not
    // drive the rotor's whirl. The same holds of the parts whose velocities the sensors of a force read. The blocks
    // are reduced one by one (Tᵀ·block·T), never making the n x n matrix of all the bodies.
    const Eigen::MatrixXd& T = nullSpace;
    Eigen::MatrixXd out = Eigen::MatrixXd::Zero(T.cols(), T.cols());
    auto atomOf = [this](const Part* part) -> const Atom* {
        const Atom* atom = part ? part->atom : nullptr;
        return atom && atom != groundAtom && !atom->ground ? atom : nullptr;
    };
    for (VDCBase* o : forces_) {
        if (o->UsesForceCouples())
            continue;
        const std::vector<VDCBodyBlock>& blocks = o->Blocks();
        for (const VDCBodyBlock& block : blocks) {
            const Atom* rowAtom = atomOf(block.part);
            if (!rowAtom)
                continue;
            const std::vector<DenseMatrix>& assembled = block.Derivatives().assembledVelocityBlocks;
            std::size_t next = 0;
            DenseMatrix pointJacobian;
            // The next assembled block, against the velocities of `atom` at the point `point`; `jacobian` writes the
            // point's velocity Jacobian in the atom's coordinates (its modal columns are the point's deflection per
            // modal coordinate).
            auto carry = [&](const Atom* atom, const Vector3& point, const auto& jacobian) {
                if (next >= assembled.size())
                    return;
                const DenseMatrix& d = assembled[next++];
                const Eigen::Vector3d w(atom->angularVelocity.x, atom->angularVelocity.y, atom->angularVelocity.z);
                if (w.isZero(0.0) || d.cols() < 3)
                    return;
                const Vector3 lever = point - atom->position;
                const Eigen::Matrix3d turn = -Cross(w) * Cross(Eigen::Vector3d(lever.x, lever.y, lever.z));
                const int rows = std::min(d.rows(), 6 + rowAtom->ModeCount());
                Eigen::MatrixXd linear(rows, 3);
                for (int r = 0; r < rows; ++r)
                    linear.row(r) = Eigen::RowVector3d(d(r, 0), d(r, 1), d(r, 2));
                out.noalias() += T.middleRows(rowAtom->velocityIndex, rows).transpose() * (linear * turn) *
                                 T.middleRows(atom->velocityIndex + 3, 3);
                // A deflection δq of a flexible atom moves the point by Φ·δq, and the turn carries it round at the
                // same ω: its velocity moves by ω × Φ·δq.
                const int modes = atom->ModeCount();
                if (modes == 0)
                    return;
                jacobian(pointJacobian);
                if (pointJacobian.rows() < 3 || pointJacobian.cols() < 6 + modes)
                    return;
                Eigen::MatrixXd deflection(3, modes);
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < modes; ++k)
                        deflection(r, k) = pointJacobian(r, 6 + k);
                out.noalias() += T.middleRows(rowAtom->velocityIndex, rows).transpose() *
                                 (linear * (Cross(w) * deflection)) * T.middleRows(atom->velocityIndex + 6, modes);
            };
            // The blocks' velocities first, then the parts', as the derivatives were put into the atoms' coordinates.
            if (o->dependsOnVelocities)
                for (const VDCBodyBlock& other : blocks)
                    if (const Atom* atom = atomOf(other.part))
                        carry(atom, other.globalFrame().origin,
                              [&](DenseMatrix& m) { atom->PointVelocityJacobian(other, m); });
            for (const Part* part : o->velocityParts)
                if (const Atom* atom = atomOf(part))
                    carry(atom, part->globalFrame().origin,
                          [&](DenseMatrix& m) { atom->PartVelocityJacobian(*part, m); });
        }
    }
    return out;
}

bool FrequencyModel::AddGeometricStiffness()
{
    if (!kernel)
        return true;
    Eigen::MatrixXd geometric;
    if (!ReducedGeometricStiffness(*kernel, atoms, nullSpace, differenceStep, geometric))
        return false;
    reducedStiffness += geometric;
    return true;
}

bool FrequencyModel::BuildStateMatrix()
{
    const Eigen::Index l = reducedDimension;
    // A singular reduced mass (a coordinate that carries no inertia) has no state matrix: it is
    // reported instead of being inverted.
    Eigen::FullPivLU<Eigen::MatrixXd> lu(reducedMass);
    lu.setThreshold(1e-12);
    if (!lu.isInvertible()) {
        logUtf8Message("E: Матрица масс механизма в независимых координатах вырождена, частотный анализ невозможен");
        return false;
    }
    stateMatrix = Eigen::MatrixXd::Zero(2 * l, 2 * l);
    stateMatrix.block(0, l, l, l).setIdentity();
    stateMatrix.block(l, 0, l, l) = -lu.solve(reducedStiffness);
    stateMatrix.block(l, l, l, l) = -lu.solve(reducedDamping);
    return true;
}

bool FrequencyModel::PrepareReducedModel(bool damping)
{
    if (!Assemble())
        return false;
    DenseConstraintJacobian();
    if (!ComputeNullSpace())
        return false;
    return ReduceMatrices(damping);
}

// ---- computations ----

bool FrequencyModel::NaturalModesUndamped()
{
    if (!PrepareReducedModel(false))
        return false;
    const Eigen::Index l = reducedDimension;
    // The symmetric solver reads one triangle only. The force derivatives need not be symmetric (one-sided
    // differences of a spring across the axes, forces that turn with a body): the undamped problem takes the
    // stiffness's symmetric part, as it does of the other terms, so that its modes do not hang on the order of the
    // coordinates.
    const Eigen::MatrixXd stiffness = 0.5 * (reducedStiffness + reducedStiffness.transpose());
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(stiffness, reducedMass);
    if (solver.info() != Eigen::Success) {
        logUtf8Message("E: Матрица масс механизма в независимых координатах вырождена, частотный анализ невозможен");
        return false;
    }
    frequencies.assign(static_cast<std::size_t>(l), 0.0);
    decayRates.assign(static_cast<std::size_t>(l), 0.0);
    realShapes.assign(static_cast<std::size_t>(l * n), 0.0);
    imaginaryShapes.assign(static_cast<std::size_t>(l * n), 0.0);
    const double band = ZeroBand(l > 0 ? solver.eigenvalues().cwiseAbs().maxCoeff() : 0.0);
    for (Eigen::Index i = 0; i < l; ++i) {
        const double lambda = solver.eigenvalues()[i];
        const double root = std::sqrt(std::fabs(lambda));
        frequencies[static_cast<std::size_t>(i)] = lambda > band ? root : lambda < -band ? -root : 0.0;
        const Eigen::VectorXd shape = nullSpace * solver.eigenvectors().col(i);
        for (std::int32_t k = 0; k < n; ++k)
            realShapes[static_cast<std::size_t>(i * n + k)] = shape[k];
    }
    return true;
}

bool FrequencyModel::NaturalModesDamped()
{
    if (!PrepareReducedModel(true) || !BuildStateMatrix())
        return false;
    const Eigen::Index l = reducedDimension;
    frequencies.assign(static_cast<std::size_t>(2 * l), 0.0);
    decayRates.assign(static_cast<std::size_t>(2 * l), 0.0);
    realShapes.assign(static_cast<std::size_t>(2 * l * n), 0.0);
    imaginaryShapes.assign(static_cast<std::size_t>(2 * l * n), 0.0);
    // Without free rigid-body modes the state matrix is solved as it stands; with them, in the other modes
    // alone (mass-orthonormal: unit mass), the free ones keeping frequency 0 at the end of the lists.
    Eigen::MatrixXd basis;
    const bool split = SplitOffFreeModes(reducedStiffness, reducedDamping, reducedMass, basis);
    const Eigen::Index m = split ? basis.cols() : l;
    if (m == 0)
        return true;
    Eigen::MatrixXd state;
    if (split) {
        state = Eigen::MatrixXd::Zero(2 * m, 2 * m);
        state.block(0, m, m, m).setIdentity();
        state.block(m, 0, m, m) = -basis.transpose() * reducedStiffness * basis;
        state.block(m, m, m, m) = -basis.transpose() * reducedDamping * basis;
    }
    // The state matrix [0 I; −K −C] of a stiff model is far from balanced (its stiffness block some ω² of its
    // identity block), and its eigenvalues come out of the solver with errors of ε·ω² times their condition, √ω:
    // on 1e11 N/m and 0.1 kg the damped frequencies were off by 1e-5 and more. The velocities are solved for in
    // the unit of the displacements times ω_s = √(largest stiffness entry), which balances the two blocks and
    // leaves the eigenvalues and the displacement parts of the eigenvectors as they are.
    Eigen::MatrixXd balanced = split ? state : stateMatrix;
    const double largest = balanced.block(m, 0, m, m).cwiseAbs().maxCoeff();
    const double omegaScale = largest > 0 && std::isfinite(largest) ? std::sqrt(largest) : 1.0;
    balanced.block(0, m, m, m) *= omegaScale;
    balanced.block(m, 0, m, m) /= omegaScale;
    Eigen::ComplexEigenSolver<Eigen::MatrixXd> solver(balanced, true);
    if (solver.info() != Eigen::Success)
        return false;
    // The eigenvalues of a mechanism without damping lie on the imaginary axis, and come out of the solver
    // with real parts of the rounding of the largest of them, of either sign: such a part is no decay (a
    // negative one would read as a mode that grows).
    const double decayBand = kRoundingBand * solver.eigenvalues().cwiseAbs().maxCoeff();
    Eigen::MatrixXcd displacements = solver.eigenvectors().topRows(m);
    SeparateRepeatedModes(balanced, solver.eigenvalues(), displacements);
    for (Eigen::Index a = 0; a < 2 * m; ++a) {
        const std::complex<double> lambda = solver.eigenvalues()[a];
        frequencies[static_cast<std::size_t>(a)] = lambda.imag();
        decayRates[static_cast<std::size_t>(a)] = std::fabs(lambda.real()) <= decayBand ? 0.0 : -lambda.real();
        // Every shape is the displacement part of its eigenvector (rows 0 .. ℓ−1): the velocity part
        // would be the same shape scaled by λ. In the other modes' coordinates it is put back into the
        // reduced ones; it is scaled as the displacement part of a unit state eigenvector there.
        Eigen::VectorXcd x = displacements.col(a);
        if (split)
            x = basis.cast<std::complex<double>>() * x;
        const double length = x.norm() * std::sqrt(1 + std::norm(lambda));
        if (length > 0)
            x /= length;
        Eigen::VectorXcd shape = nullSpace.cast<std::complex<double>>() * x;
        TurnToRealLargest(shape);
        for (std::int32_t k = 0; k < n; ++k) {
            realShapes[static_cast<std::size_t>(a * n + k)] = shape[k].real();
            imaginaryShapes[static_cast<std::size_t>(a * n + k)] = shape[k].imag();
        }
    }
    return true;
}

bool FrequencyModel::GeneralisedForces()
{
    for (VDCBase* o : forces_)
        if (!o->ComputeForces()) {
            std::string name;
            o->ObjectName(name);
            logErrorArg(19, 51, name);
            return false;
        }
    generalisedForces = Eigen::VectorXd::Zero(n);
    // The inertial and gravity wrenches are those of the present state: the differences of the geometric
    // stiffness left the ones of their last displaced pose behind.
    const GravityField* gravity = kernel ? kernel->Gravity() : nullptr;
    for (Atom* atom : atoms) {
        atom->GatherForces();
        if (kernel) {
            atom->ComputeInertialForces();
            if (gravity)
                ComputeGravityForcesIn(*atom, *gravity);
        }
        atom->SumForces();
        const int v = atom->velocityIndex;
        const Vector3 f = atom->orientation * atom->totalWrench.force;
        const Vector3 m = atom->orientation * atom->totalWrench.moment;
        generalisedForces.segment<3>(v) << f.x, f.y, f.z;
        generalisedForces.segment<3>(v + 3) << m.x, m.y, m.z;
        if (const auto* flex = dynamic_cast<const AtomFlex*>(atom))
            for (int k = 0; k < flex->ModeCount() && k < flex->totalModalForce.count(); ++k)
                generalisedForces[v + 6 + k] = flex->totalModalForce[k];
    }
    reducedForces = nullSpace.transpose() * generalisedForces;
    return true;
}

bool FrequencyModel::ForcedResponse(const std::vector<double>& omegas, bool damped)
{
    frequencies = omegas;
    if (!PrepareReducedModel(damped) || !GeneralisedForces())
        return false;
    const auto k = omegas.size();
    decayRates.assign(k, 0.0);
    realShapes.assign(k * static_cast<std::size_t>(n), 0.0);
    imaginaryShapes.assign(k * static_cast<std::size_t>(n), 0.0);
    // The size of the dynamic stiffness' terms, for telling a singular one (an excitation exactly at an
    // undamped natural frequency) from a small one.
    const double stiffnessNorm = L1Norm(reducedStiffness), massNorm = L1Norm(reducedMass),
                 dampingNorm = damped ? L1Norm(reducedDamping) : 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        const double w = omegas[i];
        const double scale = std::max({stiffnessNorm, w * w * massNorm, w * dampingNorm});
        const double limit = kSingularDynamicStiffness * static_cast<double>(reducedDimension) * scale;
        if (damped) {
            const Eigen::MatrixXcd Z = (reducedStiffness - w * w * reducedMass).cast<std::complex<double>>() +
                                       std::complex<double>(0, w) * reducedDamping.cast<std::complex<double>>();
            const Eigen::PartialPivLU<Eigen::MatrixXcd> lu(Z);
            const Eigen::VectorXcd x = lu.solve(reducedForces.cast<std::complex<double>>());
            if (!(lu.rcond() * L1Norm(Z) > limit) || !x.allFinite())
                return SingularResponse(w);
            const Eigen::VectorXcd response = nullSpace.cast<std::complex<double>>() * x;
            for (std::int32_t c = 0; c < n; ++c) {
                realShapes[i * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] = response[c].real();
                imaginaryShapes[i * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] = response[c].imag();
            }
        } else {
            const Eigen::MatrixXd Z = reducedStiffness - w * w * reducedMass;
            const Eigen::PartialPivLU<Eigen::MatrixXd> lu(Z);
            const Eigen::VectorXd x = lu.solve(reducedForces);
            if (!(lu.rcond() * L1Norm(Z) > limit) || !x.allFinite())
                return SingularResponse(w);
            const Eigen::VectorXd response = nullSpace * x;
            for (std::int32_t c = 0; c < n; ++c)
                realShapes[i * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] = response[c];
        }
    }
    return true;
}

bool FrequencyModel::ForcedResponseUndamped(const std::vector<double>& omegas) { return ForcedResponse(omegas, false); }

bool FrequencyModel::ForcedResponseDamped(const std::vector<double>& omegas) { return ForcedResponse(omegas, true); }

// ---- results ----

bool FrequencyModel::ExtractResults(std::vector<double>& omega, std::vector<double>& f, std::vector<double>& fn,
                                    std::vector<double>& zeta, std::vector<ModeShapeRecord>& real,
                                    std::vector<ModeShapeRecord>& imaginary)
{
    omega.clear();
    f.clear();
    fn.clear();
    zeta.clear();
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const double w = frequencies[i];
        if (!(w > kThreshold))
            continue;
        const double sigma = i < decayRates.size() ? decayRates[i] : 0.0;
        const double hz = w / (2 * std::numbers::pi);
        // A decay rate of −0 (an eigenvalue on the imaginary axis) is no damping: its ratio is 0, not −0.
        const double z = sigma / std::sqrt(sigma * sigma + w * w) + 0.0;
        omega.push_back(w);
        f.push_back(hz);
        zeta.push_back(z);
        fn.push_back(hz / std::sqrt(1 - z * z));
        kept.push_back(i);
    }
    if (f.empty()) {
        logError(37, 108);
        return false;
    }
    real.clear();
    imaginary.clear();
    for (std::size_t i : kept)
        for (const Atom* atom : atoms) {
            const std::size_t base = i * static_cast<std::size_t>(n) + static_cast<std::size_t>(atom->velocityIndex);
            const Matrix3 Rt = atom->orientation.transposed();
            for (auto [shapes, out] : {std::pair{&realShapes, &real}, std::pair{&imaginaryShapes, &imaginary}}) {
                ModeShapeRecord record;
                if (base + 6 + static_cast<std::size_t>(atom->ModeCount()) <= shapes->size()) {
                    const double* s = shapes->data() + base;
                    const Vector3 t = Rt * Vector3{s[0], s[1], s[2]};
                    const Vector3 w = Rt * Vector3{s[3], s[4], s[5]};
                    for (std::uint8_t k = 0; k < 3; ++k) {
                        record.translation[k] = t.element(k);
                        record.rotation[k] = w.element(k);
                    }
                    record.modes = DoubleArray(atom->ModeCount());
                    for (int q = 0; q < atom->ModeCount(); ++q)
                        record.modes[q] = s[6 + q];
                }
                out->push_back(std::move(record));
            }
        }
    return true;
}
