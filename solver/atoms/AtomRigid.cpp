/*
 * Treats a group of rigidly joined bodies as one body with a single frame, a single inertia and a
 * single motion. PrepareRun comes first: it chooses the atom frame, fixes the frames of the parts
 * within it and finds the starting velocity. After that the state and frame setters pass pose and
 * velocities on to the parts, UpdateMassProperties refreshes the inertia, and the wrenches are
 * summed, solved and committed as accelerations. Pose, velocities and accelerations are kept in
 * global axes but the inertia and wrenches in atom axes, so methods that cross between them
 * multiply by orientation or its transpose.
 */
#include "solver/atoms/AtomRigid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <typeinfo>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "base/SymMatrix3.h"
#include "base/Rotation.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/DenseMatrix.h"

namespace {

// rᵀ·v term for term as r.transposed() * v, without making the transpose (on every evaluation's path).
inline Vector3 TransposeTimes(const Matrix3& r, const Vector3& v)
{
    // Elements are stored row by row, so m[0], m[3] and m[6] form the first column. For a rotation
    // the transpose is the inverse, which takes a global vector into local axes.
    return {r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
            r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

// The result is in the part's own frame. Callers must express it in a common frame before adding
// it to that of another part.
SpatialInertia PartInertia(const Part& part)
{
    MassInertia mi;
    part.MassInertia(mi);
    SpatialInertia s;
    s.FromMassInertia(mi);
    return s;
}

// Atom-frame attachment frames of the part's blocks from their part-frame ones.
void PlaceBlocksInAtom(Part& part)
{
    // frameInAtom must already be set, and this must run again whenever it changes. With unturned
    // axes, a part at x = 2 in the atom and a block at x = 1 in the part put the block at x = 3.
    const CoordinateFrame& f = part.frameInAtom();
    for (VDCBodyBlock* block : part.blocks) {
        block->Rows().atomFrame.origin = f.axes * block->frameInPart.origin + f.origin;
        Matrix3::Multiply(f.axes, block->frameInPart.axes, block->Rows().atomFrame.axes);
    }
}

// When the bodies' own central moments are all above the limit, moments of the atom below it were lost
// to rounding: the mass, placed as far from the origin as it is, swamps them when the inertia is shifted
// to the atom's centre. That is said with the mass and the distance, not as an inertia below the limit.
// True when said.
bool ReportMomentsLostToMass(const std::vector<Part*>& parts, double limit)
{
    double mass = 0;
    for (const Part* part : parts) {
        ::MassInertia mi;
        part->MassInertia(mi);
        Vector3 moments;
        Matrix3 axes;
        SymMatrix3{mi.Ixx, mi.Iyy, mi.Izz, mi.Ixy, mi.Ixz, mi.Iyz}.principalAxes(moments, axes);
        // One body with a moment under the limit is enough to give up here: the shortfall then
        // comes from the model itself, and the caller falls back to the ordinary message.
        if (!(std::min({moments.x, moments.y, moments.z}) >= limit))
            return false;
        mass += mi.mass;
    }
    // The centre by mass fractions: the products of a mass this large with a place would overflow.
    Vector3 centre;
    for (const Part* part : parts) {
        ::MassInertia mi;
        part->MassInertia(mi);
        const CoordinateFrame& f = part->globalFrame();
        // Masses 1 and 3 at x = 0 and x = 4 give 0.25 * 0 + 0.75 * 4 = 3. A zero total mass gives
        // zero weights instead of a division by zero.
        centre += (mass > 0 ? mi.mass / mass : 0.0) * (f.axes * Vector3{mi.cx, mi.cy, mi.cz} + f.origin);
    }
    const double distance = length(centre);
    logUtf8Message("E: Моменты инерции атома, образуемого звеньями < @1 >, теряются в погрешности расчёта: масса "
                   "@2 слишком велика для центра масс на расстоянии @3 от начала координат");
    addMessageArg(PartNames(parts));
    // In the model's units, as the user wrote them.
    addMessageArg(quantityValueText(mass, kQuantityMass));
    addMessageArg(quantityValueText(distance, kQuantityLength));
    return true;
}

// The mass and the central moments against the least mass, as SpatialInertia::CheckMinimum. The central
// moments are the moments about the origin less the mass times the centre's square, so moments that sit at
// the limit by the model (a point mass given the least inertia) can come out a few roundings below it once
// the body has turned. A shortfall within that rounding is not one, as long as the rounding is small
// against the limit; when it is not, the moments are lost to it and stay refused.
int CheckMinimumWithinRounding(const SpatialInertia& s, double limit)
{
    const int check = s.CheckMinimum(limit);
    // Only code 2, the moments, can be forgiven. A mass below the limit (1) and a pass (0) go back
    // unchanged.
    if (check != 2)
        return check;
    const SymMatrix3 j = s.InertiaAboutCentre();
    const Vector3 c = s.Centre();
    // The size of the numbers that were subtracted, not of their small difference, sets the
    // rounding error. A mass of 100 at distance 10 gives a scale of about 1e4 and a rounding of
    // about 3.6e-11; with a limit of 1e-6 that is under the allowed 1e-9, so moments down to 1e-6
    // less 3.6e-11 pass.
    const double scale = s.mass() * dot(c, c) + std::fabs(j.xx) + std::fabs(j.yy) + std::fabs(j.zz);
    const double rounding = 16 * std::numeric_limits<double>::epsilon() * scale;
    // Written as a negated comparison so that a NaN rounding also keeps the refusal.
    if (!(rounding <= 1e-3 * limit))
        return check;
    const double floor = limit - rounding;
    return j.xx >= floor && j.yy >= floor && j.zz >= floor ? 0 : check;
}

}  // namespace

// Builds the 6x6 matrix that carries a wrench or a velocity over the lever r. With transfer, a
// force at r adds the moment r × F; without it, a rotation adds ω × r = −r × ω to the linear
// velocity, hence the minus sign. The two forms are transposes of each other, so power comes out
// the same at both points.
void ShiftMatrix(const Vector3& r, bool transfer, DenseMatrix& m)
{
    // The matrix is reused between calls and reset only when its shape or block kinds don't fit.
    // All four blocks are therefore set below, the zero one included, or values from an earlier
    // call would remain.
    if (m.rows() != 6 || m.cols() != 6 || !m.hasKinds())
        m.ResetTo6x6();
    m.SetBlockIdentity(0, true);
    m.SetBlockIdentity(3, true);
    if (transfer) {
        m.SetBlockZero(1, true);
        m.SetBlockSkew(2, r, true);
    } else {
        m.SetBlockSkew(1, -r, true);
        m.SetBlockZero(2, true);
    }
}

AtomRigid::AtomRigid() { kind = Rigid; }

// Returns true when the mass is refused, so callers can chain it with ||. Code 1 selects message
// 94 and other nonzero codes 95.
bool AtomRigid::ReportBelowMinimum(int check) const
{
    if (check == 0)
        return false;
    logErrorArg(2, check == 1 ? 94 : 95, PartNames(parts));
    return true;
}

// Sums the bodies in global axes about the global origin, then moves to the common centre and
// turns to the principal axes, where the inertia is diagonal. It changes no pose or inertia before
// the check passes.
bool AtomRigid::ComposeConstantMass(double minimumMass)
{
    SpatialInertia s;
    for (const Part* part : parts)
        s.Add(PartInertia(*part).ExpressInFrame(part->globalFrame()));
    const int check = CheckMinimumWithinRounding(s, minimumMass);
    // The short circuit lets just one message out: the general one is tried only if the message
    // about lost moments did not apply.
    if ((check == 2 && ReportMomentsLostToMass(parts, minimumMass)) || ReportBelowMinimum(check))
        return false;
    position = s.Centre();
    Vector3 values;
    Matrix3 axes;
    s.InertiaAboutCentre().principalAxes(values, axes);
    orientation = axes;
    inertia.SetKind(SpatialInertia::Diagonal);
    inertia.SetDiagonal(s.mass(), values.x, values.y, values.z);
    inertia.ComputeInverse();
    bodiesInertia.Copy(inertia);
    bodiesInertia.ComputeInverse();
    // Frame() reads position and orientation, so this has to follow their assignment above. The
    // part frames are then relative to the new centre and axes.
    const CoordinateFrame atomInverse = CoordinateFrame::Inverse(Frame());
    for (Part* part : parts) {
        part->Motion().frameInAtom = CoordinateFrame::Compose(atomInverse, part->globalFrame());
        part->Motion().currentFrameInAtom = part->frameInAtom();
        PlaceBlocksInAtom(*part);
    }
    return true;
}

// Needs at least one part and up-to-date frameInAtom values. It leaves the inverse uncomputed, so
// a caller that wants to solve with bodiesInertia must compute it.
void AtomRigid::RebuildBodiesInertia()
{
    bodiesInertia.Clear();
    bodiesInertia.Copy(PartInertia(*parts.front()));
    for (std::size_t k = 1; k < parts.size(); ++k)
        bodiesInertia.Add(PartInertia(*parts[k]).ExpressInFrame(parts[k]->frameInAtom()));
}

// The atom frame is the leading body's own frame, so a changing mass moves the centre within the
// atom but not the frame. Only bodiesInertia is filled here; UpdateMassProperties later builds
// inertia from it.
bool AtomRigid::ComposeVariableMass(double minimumMass)
{
    Part& lead = *parts.front();
    position = lead.globalFrame().origin;
    orientation = lead.globalFrame().axes;
    lead.Motion().frameInAtom = {};
    lead.Motion().currentFrameInAtom = {};
    PlaceBlocksInAtom(lead);
    const CoordinateFrame atomInverse = CoordinateFrame::Inverse(Frame());
    for (std::size_t k = 1; k < parts.size(); ++k) {
        Part& part = *parts[k];
        part.Motion().frameInAtom = CoordinateFrame::Compose(atomInverse, part.globalFrame());
        part.Motion().currentFrameInAtom = part.frameInAtom();
        PlaceBlocksInAtom(part);
    }
    RebuildBodiesInertia();
    const int check = CheckMinimumWithinRounding(bodiesInertia, minimumMass);
    return !((check == 2 && ReportMomentsLostToMass(parts, minimumMass)) || ReportBelowMinimum(check));
}

bool AtomRigid::PrepareRun(double minimumMass)
{
    // A new preparation composes a new inertia, so the one held by the reference no longer counts.
    referenceHoldsInertia_ = false;
    // An exact type test: an object of a derived class gets false, since its override might change
    // the inertia even when constantMass is set.
    ownMassUpdate_ = typeid(*this) == typeid(AtomRigid);
    if (parts.empty())
        return false;
    if (!(constantMass ? ComposeConstantMass(minimumMass) : ComposeVariableMass(minimumMass)))
        return false;
    SetFrame(Frame());
    // The common momentum of the bodies, about the atom origin in atom axes.
    Vector3 linear, angular;
    for (const Part* part : parts) {
        const SpatialInertia s = PartInertia(*part);
        const Matrix3& g = part->globalFrame().axes;
        Vector3 hLin, hAng;
        // Each body's momentum is formed in its own axes, turned to atom axes, and its angular
        // part moved to the atom origin by r × l. Solving the sum with the joint inertia keeps
        // total momentum when the bodies start with different velocities: masses 1 and 3 moving at
        // 2 and 0 along a line through their centres start together at 0.5.
        s.Multiply(TransposeTimes(g, part->velocity()), TransposeTimes(g, part->angularVelocity()), hLin, hAng);
        const Matrix3& a = part->frameInAtom().axes;
        const Vector3 l = a * hLin;
        linear += l;
        angular += a * hAng + cross(part->frameInAtom().origin, l);
    }
    bodiesInertia.ComputeInverse();
    Vector3 v, w;
    bodiesInertia.Solve(linear, angular, v, w);
    velocity = orientation * v;
    angularVelocity = orientation * w;
    // The original velocities have been used up in the sums by now; overwriting them earlier would
    // spoil the momentum.
    for (Part* part : parts)
        part->UpdateVelocities(velocity, angularVelocity);
    return true;
}

bool AtomRigid::SetState(const double* state)
{
    // If the base class refuses the state, the parts keep their previous frames and velocities.
    if (!Atom::SetState(state))
        return false;
    const CoordinateFrame frame = Frame();
    for (Part* part : parts)
        part->UpdateGlobalFrameAndVelocities(*this, frame, velocity, angularVelocity);
    return true;
}

void AtomRigid::SetFrame(const CoordinateFrame& frame)
{
    PlaceFrame(frame);
    for (Part* part : parts)
        part->UpdateGlobalFrame(frame);
}

void AtomRigid::SetFrameKeepingVelocities(const CoordinateFrame& frame)
{
    PlaceFrame(frame);
    for (Part* part : parts)
        part->UpdateGlobalFrameAndVelocities(*this, frame, velocity, angularVelocity);
}

void AtomRigid::SetVelocities(const Vector3& v, const Vector3& omega)
{
    velocity = v;
    angularVelocity = omega;
    for (Part* part : parts)
        part->UpdateVelocities(velocity, angularVelocity);
}

void AtomRigid::SetVelocitiesAtPlacedFrames(const Vector3& v, const Vector3& omega)
{
    velocity = v;
    angularVelocity = omega;
    for (Part* part : parts)
        part->UpdateVelocitiesAtPlacedFrames(*this, velocity, angularVelocity);
}

// Parts must already have their angular velocities, because the centripetal term reads them. With
// r = (1, 0, 0) and ω = (0, 0, 2), ω × (ω × r) = (−4, 0, 0), directed back to the atom origin.
void AtomRigid::SetAccelerations(const Vector3& a, const Vector3& alpha)
{
    acceleration = a;
    angularAcceleration = alpha;
    for (Part* part : parts) {
        const Vector3 r = orientation * part->frameInAtom().origin;
        const Vector3& w = part->angularVelocity();
        part->Motion().acceleration = a + cross(alpha, r) + cross(w, cross(w, r));
        part->Motion().angularAcceleration = alpha;
    }
}

// For a variable mass this must run before inertia is used for solving or multiplying. The sum
// starts from a copy of bodiesInertia, so attached masses do not pile up from call to call, and
// the inverse is taken last, once the sum is complete.
bool AtomRigid::UpdateMassProperties()
{
    if (constantMass)
        return true;
    if (bodiesMassVaries && !parts.empty())
        RebuildBodiesInertia();
    attachedInertia.Clear();
    if (hasAttachedMasses)
        for (const Part* part : parts) {
            if (!part->carriesAttachedMasses)
                continue;
            for (const VDCBodyBlock* block : part->blocks)
                if (const VDCBlockMass* mass = block->Mass(); block->carriesMass && mass)
                    attachedInertia.Add(mass->inertia);
        }
    inertia.Copy(bodiesInertia);
    inertia.Add(attachedInertia);
    inertia.ComputeInverse();
    return true;
}

void AtomRigid::SaveReference()
{
    // The first save after a preparation goes through the base class and takes the inertia; later
    // ones store the pose alone.
    if (constantMass && referenceHoldsInertia_) {
        referencePose = Frame();
        return;
    }
    Atom::SaveReference();
    referenceHoldsInertia_ = constantMass && ownMassUpdate_;
}

double AtomRigid::ChangeSinceReference()
{
    if (!constantMass || !referenceHoldsInertia_)
        return Atom::ChangeSinceReference();
    // Atom::ChangeSinceReference with the inertia's relative change, zero for the same record, left out.
    double change = 0;
#pragma GCC unroll 9
    // The largest change of one element of the rotation matrix, so translation does not count.
    // Turning 0.01 rad about z from an identity reference changes the sines by about 0.01 and the
    // cosines by 0.00005, giving about 0.01.
    for (int k = 0; k < 9; ++k)
        change = std::max(change, std::fabs(orientation.m[k] - referencePose.axes.m[k]));
    referenceChange = change;
    return change;
}

void AtomRigid::SolveAccelerations(const Wrench& wrench, VectorPair& out) const
{
    inertia.Solve(wrench.force, wrench.moment, out.linear, out.angular);
}

void AtomRigid::ComputeInertialForces()
{
    // The gyroscopic wrench depends on the angular velocity in atom axes, so this must run after
    // velocities and orientation are updated and before SumForces.
    inertia.GyroscopicWrench(TransposeTimes(orientation, angularVelocity), inertialWrench.force, inertialWrench.moment);
}

void AtomRigid::UpdateMassCentre()
{
    massCentre = bodiesInertia.Centre();
    mass = bodiesInertia.mass();
}

void AtomRigid::SumForces()
{
    totalWrench.force = inertialWrench.force + appliedWrench.force + gravityWrench.force;
    totalWrench.moment = inertialWrench.moment + appliedWrench.moment + gravityWrench.moment;
}

void AtomRigid::SumForcesAndSolve()
{
    SumForces();
    SolveAccelerations(totalWrench, freeAcceleration);
}

bool AtomRigid::CommitAccelerations(double limit)
{
    const Vector3 a = orientation * (freeAcceleration.linear + constraintAcceleration.linear);
    const Vector3 alpha = orientation * (freeAcceleration.angular + constraintAcceleration.angular);
    // The parts receive the accelerations before the limit test, so a false result does not mean
    // they kept the old ones.
    SetAccelerations(a, alpha);
    const double all[6] = {a.x, a.y, a.z, alpha.x, alpha.y, alpha.z};
#pragma GCC unroll 6
    for (double value : all)
        if (!(std::fabs(value) <= limit))
            return false;
    return true;
}

double AtomRigid::AccelerationResidual(double absTol, double relTol, const double* derivative, double* out) const
{
    return RigidAccelerationResidual(absTol, relTol, derivative, out);
}

void AtomRigid::AccelerationResiduals(double absTolA, double absTolB, double relTol, const double* derivative,
                                      double* out, double& errorA, double& errorB) const
{
    RigidAccelerationResiduals(absTolA, absTolB, relTol, derivative, out, errorA, errorB);
}

// Applies R·M·Rᵀ without forming it: the input turns to atom axes, is multiplied there, and turns
// back. It overwrites the six entries at velocityIndex and leaves the rest of out alone.
void AtomRigid::MultiplyByMass(const double* in, double* out) const
{
    const double* x = in + velocityIndex;
    Vector3 f, m;
    inertia.Multiply(TransposeTimes(orientation, {x[0], x[1], x[2]}), TransposeTimes(orientation, {x[3], x[4], x[5]}),
                     f, m);
    f = orientation * f;
    m = orientation * m;
    double* y = out + velocityIndex;
    y[0] = f.x;
    y[1] = f.y;
    y[2] = f.z;
    y[3] = m.x;
    y[4] = m.y;
    y[5] = m.z;
}

void AtomRigid::WriteMassBlock(int block, BlockSparseMatrix& matrix) const
{
    inertia.RotateAxes(orientation).WriteBlock(block, matrix);
}

void AtomRigid::WrenchTransferMatrix(const VDCBodyBlock& block, DenseMatrix& m) const
{
    ShiftMatrix(orientation * block.Rows().atomFrame.origin, true, m);
}

void AtomRigid::PointVelocityJacobian(const VDCBodyBlock& block, DenseMatrix& m) const
{
    ShiftMatrix(orientation * block.Rows().atomFrame.origin, false, m);
}

void AtomRigid::PartVelocityJacobian(const Part& part, DenseMatrix& m) const
{
    ShiftMatrix(orientation * part.frameInAtom().origin, false, m);
}

// Clears the mass and takes the leading body's frame as the atom frame, so no minimum mass is
// checked. Velocities are zeroed before SetAccelerations, which would otherwise give the parts a
// centripetal acceleration.
void AtomRigid::PlaceGround()
{
    constantMass = 1;
    hasAttachedMasses = 0;
    bodiesInertia.Clear();
    attachedInertia.Clear();
    if (parts.empty())
        return;
    Part& lead = *parts.front();
    const CoordinateFrame frame = lead.globalFrame();
    position = frame.origin;
    orientation = frame.axes;
    lead.Motion().frameInAtom = {};
    lead.Motion().currentFrameInAtom = {};
    PlaceBlocksInAtom(lead);
    const CoordinateFrame atomInverse = CoordinateFrame::Inverse(frame);
    for (std::size_t k = 1; k < parts.size(); ++k) {
        Part& part = *parts[k];
        part.Motion().frameInAtom = CoordinateFrame::Compose(atomInverse, part.globalFrame());
        part.Motion().currentFrameInAtom = part.frameInAtom();
        PlaceBlocksInAtom(part);
    }
    SetFrame(frame);
    velocity = {};
    angularVelocity = {};
    for (Part* part : parts)
        part->UpdateVelocities(velocity, angularVelocity);
    SetAccelerations({}, {});
}
