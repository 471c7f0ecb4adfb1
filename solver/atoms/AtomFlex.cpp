#include "solver/atoms/AtomFlex.h"

#include <algorithm>
#include <cmath>

#include "base/Rotation.h"
#include "base/SymMatrix3.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/BlockSparseMatrix.h"
#include "solver/linalg/DenseMatrix.h"

namespace {

// rᵀ·v term for term as r.transposed() * v, without making the transpose (on every evaluation's path).
inline Vector3 TransposeTimes(const Matrix3& r, const Vector3& v)
{
    return {r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
            r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

// The first moment of mass of a skew-symmetric record m·[c]×, as the vector m·c.
Vector3 FirstMomentOf(const Matrix3& skew) { return {-skew.element(1, 2), -skew.element(2, 0), -skew.element(0, 1)}; }

void SizeTo(DoubleArray& a, unsigned n)
{
    a = DoubleArray(static_cast<std::int64_t>(n));
    a.fill(0.0);
}

void Store(const Vector3& v, double* out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

AtomFlex::AtomFlex()
{
    kind = Flexible;
    inertia.SetKind(SpatialInertia::General);
    referenceInertia.SetKind(SpatialInertia::General);
}

int AtomFlex::ModeCount() const { return frozen || !modalData ? 0 : static_cast<int>(modalData->n); }

const double* AtomFlex::Shape(int mode, int node) const
{
    return nodeModeShapes + 6 * (static_cast<std::size_t>(mode) * parts.size() + static_cast<std::size_t>(node));
}

// ---- placement ----

void AtomFlex::SetInitialFrame(const CoordinateFrame& frame)
{
    PlaceFrame(frame);
    ResetMotion();
    if (modalData) {
        modalBody.SetData(modalData);
        modalBody.InitFromData();
        SymMatrix3 j{modalBody.J[0], modalBody.J[1], modalBody.J[2], modalBody.J[3], modalBody.J[4], modalBody.J[5]};
        const double m = modalData->mass;
        inertia.SetGeneral(m, m > 0 ? FirstMomentOf(modalData->D0) * (1.0 / m) : Vector3{}, j);
        inertia.ComputeInverse();
        coupledSolver.Resize(static_cast<unsigned>(ModeCount()));
        coupledSolver.Build();
    }
    SetFrameAndModes(frame, q.data());
    SetVelocitiesAndModes({}, {}, qDot.data());
    loads.clear();
}

void AtomFlex::ResetMotion()
{
    inertialWrench = {};
    appliedWrench = {};
    gravityWrench = {};
    reactionWrench = {};
    totalWrench = {};
    freeAcceleration = {};
    constraintAcceleration = {};
    velocity = {};
    angularVelocity = {};
    acceleration = {};
    angularAcceleration = {};
    constraintAccumulator = {};
    const unsigned n = modalData ? modalData->n : 0;
    for (DoubleArray* a :
         {&q, &qDot, &qDDot, &modalInertialForces, &stiffnessForces, &dampingForces, &appliedModalForces,
          &modalReactions, &modalGravityForces, &totalModalForce, &freeModalAccelerations,
          &constraintModalAccelerations, &constraintModalAccumulator, &referenceQ, &stepQ})
        SizeTo(*a, n);
}

bool AtomFlex::PrepareRun(double minimumMass)
{
    if (!modalData || minimumMass > modalData->mass)
        return false;
    if (frozen)
        qDot.fill(0.0);
    SetFrameAndModes(Frame(), q.data());
    SetVelocitiesAndModes(velocity, angularVelocity, qDot.data());
    return true;
}

void AtomFlex::SaveReference()
{
    Atom::SaveReference();
    referenceQ = q;
}

void AtomFlex::SaveStepPose()
{
    Atom::SaveStepPose();
    stepQ = q;
}

double AtomFlex::ChangeSinceReference()
{
    double change = Atom::ChangeSinceReference();
    const int n = ModeCount();
    for (int j = 0; n > 0 && j < static_cast<int>(parts.size()); ++j) {
        Vector3 rho;
        for (int i = 0; i < n; ++i) {
            const double* phi = Shape(i, j);
            rho += (q[i] - referenceQ[i]) * Vector3{phi[3], phi[4], phi[5]};
        }
        change = std::max({change, std::fabs(rho.x), std::fabs(rho.y), std::fabs(rho.z)});
    }
    referenceChange = change;
    return change;
}

// ---- node kinematics ----

CoordinateFrame AtomFlex::NodeDeformation(int node) const
{
    Vector3 u, theta;
    for (int i = 0; i < ModeCount(); ++i) {
        const double* phi = Shape(i, node);
        u += q[i] * Vector3{phi[0], phi[1], phi[2]};
        theta += q[i] * Vector3{phi[3], phi[4], phi[5]};
    }
    CoordinateFrame frame;
    frame.origin = u;
    rotationVectorToMatrix(theta, frame.axes);
    return frame;
}

void AtomFlex::NodeModalVelocity(int node, double out[6]) const
{
    std::fill(out, out + 6, 0.0);
    for (int i = 0; i < ModeCount(); ++i) {
        const double* phi = Shape(i, node);
        for (int k = 0; k < 6; ++k)
            out[k] += qDot[i] * phi[k];
    }
}

void AtomFlex::SetFrameAndModes(const CoordinateFrame& frame, const double* modes)
{
    PlaceFrame(frame);
    const int n = ModeCount();
    if (modes && modes != q.data())
        for (int i = 0; i < n; ++i)
            q[i] = modes[i];
    const CoordinateFrame atomFrame = Frame();
    for (std::size_t j = 0; j < parts.size(); ++j) {
        CoordinateFrame d = NodeDeformation(static_cast<int>(j));
        d.origin += parts[j]->frameInAtom().origin;
        parts[j]->SetDeformedFrame(atomFrame, d);
    }
    OutputNodePositions();
}

void AtomFlex::SetVelocitiesAndModes(const Vector3& v, const Vector3& omega, const double* rates)
{
    velocity = v;
    angularVelocity = omega;
    if (rates && rates != qDot.data())
        for (std::int64_t i = 0; i < qDot.count(); ++i)
            qDot[i] = rates[i];
    double modal[6];
    for (std::size_t j = 0; j < parts.size(); ++j) {
        NodeModalVelocity(static_cast<int>(j), modal);
        parts[j]->SetDeformedVelocities(velocity, angularVelocity, modal);
    }
    OutputNodeVelocities();
}

void AtomFlex::SetAccelerationsAndModes(const Vector3& a, const Vector3& alpha, const double* acc)
{
    acceleration = a;
    angularAcceleration = alpha;
    const int n = ModeCount();
    if (acc != qDDot.data()) {
        qDDot.fill(0.0);
        for (int i = 0; acc && i < n; ++i)
            qDDot[i] = acc[i];
    } else if (n == 0) {
        qDDot.fill(0.0);
    }
    double rates[6], accelerations[6];
    for (std::size_t j = 0; j < parts.size(); ++j) {
        NodeModalVelocity(static_cast<int>(j), rates);
        std::fill(accelerations, accelerations + 6, 0.0);
        for (int i = 0; i < n; ++i) {
            const double* phi = Shape(i, static_cast<int>(j));
            for (int k = 0; k < 6; ++k)
                accelerations[k] += qDDot[i] * phi[k];
        }
        parts[j]->SetDeformedAccelerations(acceleration, angularAcceleration, rates, accelerations);
    }
    OutputNodeAccelerations();
}

// ---- state ----

bool AtomFlex::SetState(const double* state)
{
    if (!Atom::SetState(state))
        return false;
    const int n = ModeCount();
    const CoordinateFrame atomFrame = Frame();
    double zero[6] = {0, 0, 0, 0, 0, 0};
    if (n == 0) {
        for (Part* part : parts) {
            part->SetDeformedFrame(atomFrame, part->frameInAtom());
            part->SetDeformedVelocities(velocity, angularVelocity, zero);
        }
    } else {
        const double* s = state + ModalStateOffset();
        for (int i = 0; i < n; ++i) {
            q[i] = s[i];
            qDot[i] = s[n + i];
        }
        double modal[6];
        for (std::size_t j = 0; j < parts.size(); ++j) {
            CoordinateFrame d = NodeDeformation(static_cast<int>(j));
            d.origin += parts[j]->frameInAtom().origin;
            parts[j]->SetDeformedFrame(atomFrame, d);
            NodeModalVelocity(static_cast<int>(j), modal);
            parts[j]->SetDeformedVelocities(velocity, angularVelocity, modal);
        }
    }
    OutputNodePositions();
    OutputNodeVelocities();
    return true;
}

void AtomFlex::GetState(double* state) const
{
    Atom::GetState(state);
    const int n = ModeCount();
    double* s = state + ModalStateOffset();
    for (int i = 0; i < n; ++i) {
        s[i] = q[i];
        s[n + i] = qDot[i];
    }
}

void AtomFlex::GetStateDerivative(double* derivative) const
{
    Atom::GetStateDerivative(derivative);
    const int n = ModeCount();
    double* d = derivative + ModalStateOffset();
    for (int i = 0; i < n; ++i) {
        d[i] = qDot[i];
        d[n + i] = qDDot[i];
    }
}

// ---- mass ----

bool AtomFlex::UpdateMassProperties()
{
    if (frozen || !modalData || !modalData->inertiaDependsOnDeformation)
        return true;
    modalBody.UpdateFromModes(q.data());
    const double m = modalBody.Mass();
    const SymMatrix3 j{modalBody.J[0], modalBody.J[1], modalBody.J[2], modalBody.J[3], modalBody.J[4], modalBody.J[5]};
    inertia.SetGeneral(m, modalBody.CentreOfMass(), j);
    inertia.ComputeInverse();
    return coupledSolver.Build();
}

void AtomFlex::UpdateMassCentre()
{
    if (!modalData)
        return;
    mass = modalData->mass;
    massCentre = mass > 0 ? modalBody.CentreOfMass() : Vector3{};
}

Vector3 AtomFlex::CurrentMassCentre() const
{
    if (!modalData || modalData->mass <= 0)
        return {};
    Vector3 s = FirstMomentOf(modalData->D0);
    if (!frozen && modalData->C.size() >= modalData->n)
        for (int i = 0; i < ModeCount(); ++i)
            s += q[i] * FirstMomentOf(modalData->C[static_cast<std::size_t>(i)]);
    return s * (1.0 / modalData->mass);
}

void AtomFlex::SolveAccelerationsAndModes(const Wrench& wrench, const double* modalForces, VectorPair& out,
                                          double* modalAccelerations) const
{
    double w[6], a[6];
    Store(wrench.force, w);
    Store(wrench.moment, w + 3);
    const bool rigidOnly = ModeCount() == 0;
    coupledSolver.SolveAccelerations(rigidOnly, w, modalForces, a, modalAccelerations);
    out.linear = {a[0], a[1], a[2]};
    out.angular = {a[3], a[4], a[5]};
}

void AtomFlex::ClearConstraintAccelerations()
{
    Atom::ClearConstraintAccelerations();
    constraintModalAccumulator.fill(0.0);
}

// ---- forces ----

template <typename Select>
void AtomFlex::AddNodeModalForces(DoubleArray& out, Select select) const
{
    const int n = ModeCount();
    const Matrix3 Rt = orientation.transposed();
    for (std::size_t j = 0; j < parts.size(); ++j) {
        const Part& node = *parts[j];
        Vector3 force, moment;
        for (const VDCBodyBlock* block : node.blocks) {
            const Wrench& w = select(*block);
            force += Rt * w.force;
            moment += Rt * (w.moment + cross(block->globalFrame().origin - node.globalFrame().origin, w.force));
        }
        for (int i = 0; i < n; ++i) {
            const double* phi = Shape(i, static_cast<int>(j));
            out[i] += phi[0] * force.x + phi[1] * force.y + phi[2] * force.z + phi[3] * moment.x + phi[4] * moment.y +
                      phi[5] * moment.z;
        }
    }
}

void AtomFlex::GatherForces()
{
    Atom::GatherForces();
    appliedModalForces.fill(0.0);
    stiffnessForces.fill(0.0);
    dampingForces.fill(0.0);
    const int n = ModeCount();
    if (n > 0)
        AddNodeModalForces(appliedModalForces,
                           [](const VDCBodyBlock& b) -> const Wrench& { return b.appliedWrench(); });
    // A frozen body moves as a rigid one: its loads give no modal forces, but their wrenches still act.
    for (AtomFlexLoad* load : loads) {
        load->Evaluate();
        appliedWrench.force += load->force;
        appliedWrench.moment += load->moment;
        for (int i = 0; i < n && i < load->modalForces.count(); ++i)
            appliedModalForces[i] += load->modalForces[i];
    }
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i) {
        stiffnessForces[i] = modalData->modalStiffness[i] * q[i];
        dampingForces[i] = modalData->modalDampingCoefficients[i] * qDot[i];
    }
}

void AtomFlex::GatherReactionForces()
{
    Atom::GatherReactionForces();
    modalReactions.fill(0.0);
    if (ModeCount() > 0)
        AddNodeModalForces(modalReactions,
                           [](const VDCBodyBlock& b) -> const Wrench& { return b.Wrenches().reaction; });
}

void AtomFlex::ComputeInertialForces()
{
    const Vector3 wb = TransposeTimes(orientation, angularVelocity);
    const bool rigidOnly = ModeCount() == 0;
    double quadratic[6];
    modalBody.QuadraticVelocityWrench(rigidOnly, wb, qDot.data(), quadratic);
    // The quadratic velocity terms stand on the acceleration side: the inertial wrench is their negative.
    inertialWrench.force = -Vector3{quadratic[0], quadratic[1], quadratic[2]};
    inertialWrench.moment = -Vector3{quadratic[3], quadratic[4], quadratic[5]};
    if (rigidOnly)
        return;
    modalBody.QuadraticVelocityModal(wb, qDot.data(), modalInertialForces.data());
    for (std::int64_t i = 0; i < modalInertialForces.count(); ++i)
        modalInertialForces[i] = -modalInertialForces[i];
}

void AtomFlex::ComputeGravityForces()
{
    Atom::ComputeGravityForces();
    modalGravityForces.fill(0.0);
    const int n = ModeCount();
    if (n == 0 || modalData->C.size() < modalData->n)
        return;
    const Vector3 g = TransposeTimes(orientation, gravityAcceleration);
    for (int i = 0; i < n; ++i)
        modalGravityForces[i] = dot(FirstMomentOf(modalData->C[static_cast<std::size_t>(i)]), g);
}

void AtomFlex::SumForces()
{
    totalWrench.force = inertialWrench.force + appliedWrench.force + gravityWrench.force;
    totalWrench.moment = inertialWrench.moment + appliedWrench.moment + gravityWrench.moment;
    totalModalForce.fill(0.0);
    for (int i = 0; i < ModeCount(); ++i)
        totalModalForce[i] = modalInertialForces[i] - stiffnessForces[i] - dampingForces[i] + appliedModalForces[i] +
                             modalGravityForces[i];
}

void AtomFlex::SumForcesAndSolve()
{
    SumForces();
    freeModalAccelerations.fill(0.0);
    SolveAccelerationsAndModes(totalWrench, totalModalForce.data(), freeAcceleration, freeModalAccelerations.data());
}

bool AtomFlex::CommitAccelerations(double limit)
{
    const Vector3 a = orientation * (freeAcceleration.linear + constraintAcceleration.linear);
    const Vector3 alpha = orientation * (freeAcceleration.angular + constraintAcceleration.angular);
    const int n = ModeCount();
    for (int i = 0; i < n; ++i)
        qDDot[i] = freeModalAccelerations[i] + constraintModalAccelerations[i];
    SetAccelerationsAndModes(a, alpha, qDDot.data());
    bool within = true;
    for (const Vector3* v : {&a, &alpha})
        for (std::uint8_t k = 0; k < 3; ++k)
            within = within && std::fabs(v->element(k)) <= limit;
    for (int i = 0; i < n; ++i)
        within = within && std::fabs(qDDot[i]) <= limit;
    return within;
}

double AtomFlex::AccelerationResidual(double absTol, double relTol, const double* derivative, double* out) const
{
    double error = RigidAccelerationResidual(absTol, relTol, derivative, out);
    const int k = stateIndex + 3 + OrientationParameterCount();
    const int n = ModeCount();
    for (int i = 0; i < n; ++i) {
        const double d = qDDot[i] - derivative[k + 6 + n + i];
        out[velocityIndex + 6 + i] = d;
        error = std::max(error, std::fabs(d) / (std::fabs(qDDot[i]) * relTol + absTol));
    }
    return error;
}

void AtomFlex::MultiplyByMass(const double* in, double* out) const
{
    const int n = ModeCount();
    const double* x = in + velocityIndex;
    Eigen::VectorXd local(6 + n);
    const Vector3 v = TransposeTimes(orientation, {x[0], x[1], x[2]});
    const Vector3 w = TransposeTimes(orientation, {x[3], x[4], x[5]});
    local << v.x, v.y, v.z, w.x, w.y, w.z, Eigen::Map<const Eigen::VectorXd>(x + 6, n);
    const Eigen::VectorXd product = modalBody.MassMatrix(static_cast<unsigned>(n)) * local;
    double* y = out + velocityIndex;
    Store(orientation * Vector3{product[0], product[1], product[2]}, y);
    Store(orientation * Vector3{product[3], product[4], product[5]}, y + 3);
    for (int i = 0; i < n; ++i)
        y[6 + i] = product[6 + i];
}

void AtomFlex::WriteMassBlock(int block, BlockSparseMatrix& matrix) const
{
    FlexInertia global;
    modalBody.Rotated(orientation, global);
    global.WriteMassBlock(block, static_cast<unsigned>(ModeCount()), matrix);
}

void AtomFlex::SubtractModalStiffness(int block, BlockSparseMatrix& matrix) const
{
    const int n = ModeCount();
    double* values = matrix.BlockValues(block);
    for (int i = 0; i < n; ++i)
        values[(6 + i) * (6 + n) + 6 + i] -= modalData->modalStiffness[i];
}

void AtomFlex::SubtractModalDamping(int block, BlockSparseMatrix& matrix) const
{
    const int n = ModeCount();
    double* values = matrix.BlockValues(block);
    for (int i = 0; i < n; ++i)
        values[(6 + i) * (6 + n) + 6 + i] -= modalData->modalDampingCoefficients[i];
}

// ---- matrices of the equation objects ----

void AtomFlex::WrenchTransferMatrix(const VDCBodyBlock& block, DenseMatrix& m) const
{
    const int n = ModeCount();
    const Vector3 r = orientation * block.Rows().atomFrame.origin;
    if (n == 0) {
        ShiftMatrix(r, true, m);
        return;
    }
    m.Resize(6 + n, 6);
    for (int k = 0; k < 6; ++k)
        m(k, k) = 1.0;
    // rows 3..5: r̃
    m(3, 1) = -r.z, m(3, 2) = r.y;
    m(4, 0) = r.z, m(4, 2) = -r.x;
    m(5, 0) = -r.y, m(5, 1) = r.x;
    const int node = block.part ? block.part->indexInAtom : 0;
    for (int i = 0; i < n; ++i) {
        const double* phi = Shape(i, node);
        const Vector3 t = orientation * Vector3{phi[0], phi[1], phi[2]};
        const Vector3 s = orientation * Vector3{phi[3], phi[4], phi[5]};
        const double row[6] = {t.x, t.y, t.z, s.x, s.y, s.z};
        for (int c = 0; c < 6; ++c)
            m(6 + i, c) = row[c];
    }
}

void AtomFlex::FillModalJacobianColumns(int node, DenseMatrix& m) const
{
    for (int i = 0; i < ModeCount(); ++i) {
        const double* phi = Shape(i, node);
        const Vector3 t = orientation * Vector3{phi[0], phi[1], phi[2]};
        const Vector3 s = orientation * Vector3{phi[3], phi[4], phi[5]};
        const double column[6] = {t.x, t.y, t.z, s.x, s.y, s.z};
        for (int r = 0; r < 6; ++r)
            m(r, 6 + i) = column[r];
    }
}

namespace {

// [E, −r̃] over [0, E] in the first six columns of a 6 × (6 + n) matrix.
void FillRigidVelocityColumns(const Vector3& r, DenseMatrix& m)
{
    for (int k = 0; k < 6; ++k)
        m(k, k) = 1.0;
    m(0, 4) = r.z, m(0, 5) = -r.y;
    m(1, 3) = -r.z, m(1, 5) = r.x;
    m(2, 3) = r.y, m(2, 4) = -r.x;
}

}  // namespace

void AtomFlex::PointVelocityJacobian(const VDCBodyBlock& block, DenseMatrix& m) const
{
    const int n = ModeCount();
    const Vector3 r = orientation * block.Rows().atomFrame.origin;
    if (n == 0) {
        ShiftMatrix(r, false, m);
        return;
    }
    m.Resize(6, 6 + n);
    FillRigidVelocityColumns(r, m);
    FillModalJacobianColumns(block.part ? block.part->indexInAtom : 0, m);
}

void AtomFlex::PartVelocityJacobian(const Part& part, DenseMatrix& m) const
{
    const int n = ModeCount();
    const Vector3 r = orientation * part.currentFrameInAtom().origin;
    if (n == 0) {
        ShiftMatrix(r, false, m);
        return;
    }
    m.Resize(6, 6 + n);
    FillRigidVelocityColumns(r, m);
    FillModalJacobianColumns(part.indexInAtom, m);
}

// ---- energies and outputs ----

double AtomFlex::KineticEnergy() const
{
    const Vector3 vb = TransposeTimes(orientation, velocity);
    const Vector3 wb = TransposeTimes(orientation, angularVelocity);
    return modalBody.KineticEnergy(vb, wb, static_cast<unsigned>(ModeCount()), qDot.data());
}

double AtomFlex::ModalStiffnessSum() const
{
    double sum = 0;
    for (int i = 0; i < ModeCount(); ++i)
        sum += modalData->modalStiffness[i] * q[i] * q[i];
    return sum;
}

double AtomFlex::ModalDampingSum() const
{
    double sum = 0;
    for (int i = 0; i < ModeCount(); ++i)
        sum += modalData->modalDampingCoefficients[i] * qDot[i] * qDot[i];
    return sum;
}

namespace {

// Σ c_i times the translation of mode i at node j, from the body's full mode-shape table.
Vector3 ModalTranslation(const AtomFlexData& d, int n, const DoubleArray& c, unsigned node)
{
    Vector3 u;
    for (int i = 0; i < n; ++i)
        u += c[i] * d.ModeTranslation(static_cast<std::size_t>(d.modePositions[static_cast<std::size_t>(i)]), node);
    return u;
}

}  // namespace

Vector3 AtomFlex::OutputNodeOffset(unsigned node) const
{
    return orientation * (modalData->nodeCoordinates[node] + ModalTranslation(*modalData, ModeCount(), q, node));
}

template <typename Value>
void AtomFlex::FillOutputNodes(const std::vector<unsigned>& nodes, std::vector<double>& out, Value value) const
{
    if (!outputMesh || !modalData)
        return;
    out.resize(3 * static_cast<std::size_t>(modalData->nodeCount));
    for (unsigned j : nodes)
        if (j < static_cast<unsigned>(modalData->nodeCount))
            Store(value(j), &out[3 * static_cast<std::size_t>(j)]);
}

void AtomFlex::OutputNodePositions()
{
    if (!outputMesh)
        return;
    FillOutputNodes(outputMesh->positionNodes, outputMesh->positions,
                    [this](unsigned j) { return position + OutputNodeOffset(j); });
}

void AtomFlex::OutputNodeVelocities()
{
    if (!outputMesh)
        return;
    FillOutputNodes(outputMesh->velocityNodes, outputMesh->velocities, [this](unsigned j) {
        const Vector3 uDot = orientation * ModalTranslation(*modalData, ModeCount(), qDot, j);
        return velocity + cross(angularVelocity, OutputNodeOffset(j)) + uDot;
    });
}

void AtomFlex::OutputNodeAccelerations()
{
    if (!outputMesh)
        return;
    FillOutputNodes(outputMesh->accelerationNodes, outputMesh->accelerations, [this](unsigned j) {
        const Vector3& w = angularVelocity;
        const Vector3 r = OutputNodeOffset(j);
        const Vector3 uDot = orientation * ModalTranslation(*modalData, ModeCount(), qDot, j);
        const Vector3 uDDot = orientation * ModalTranslation(*modalData, ModeCount(), qDDot, j);
        return acceleration + cross(angularAcceleration, r) + cross(w, cross(w, r)) + 2.0 * cross(w, uDot) + uDDot;
    });
}
