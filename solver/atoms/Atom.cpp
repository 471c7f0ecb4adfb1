#include "solver/atoms/Atom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/Rotation.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

bool IsReadablePosition(double x) { return std::isfinite(x) && x >= -1e100 && x <= 1e100; }

inline Vector3 TransposeTimes(const Matrix3& r, const Vector3& v)
{
    return {r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
            r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z};
}

}  // namespace

void Atom::AddPart(Part* part)
{
    // The run's threads only write to the motion of its parts and blocks: it is made here, while the
    // run is set up.
    part->Motion();
    for (VDCBodyBlock* block : part->blocks)
        block->Motion();
    if (parts.size() == parts.capacity())
        parts.reserve(parts.empty() ? 1 : 2 * parts.capacity());
    parts.push_back(part);
}

void Atom::PlaceFrame(const CoordinateFrame& frame)
{
    position = frame.origin;
    orientation = frame.axes;
    const Quaternion previous = quaternion;
    matrixToQuaternion(orientation, quaternion);
    if (previous.w * quaternion.w + previous.x * quaternion.x + previous.y * quaternion.y + previous.z * quaternion.z <
        0)
        quaternion = {-quaternion.w, -quaternion.x, -quaternion.y, -quaternion.z};
}

template <std::size_t N>
void Atom::RigidAccelerationErrors(const double (&absTols)[N], double relTol, const double* derivative, double* out,
                                   double (&errors)[N]) const
{
    const int k = stateIndex + 3 + OrientationParameterCount();
    const double acc[6] = {acceleration.x,        acceleration.y,        acceleration.z,
                           angularAcceleration.x, angularAcceleration.y, angularAcceleration.z};
    std::fill_n(errors, N, 0.0);
    for (int j = 0; j < 6; ++j) {
        const double d = acc[j] - derivative[k + j];
        out[velocityIndex + j] = d;
        const double size = std::fabs(d);
        const double relative = std::fabs(acc[j]) * relTol;
        for (std::size_t i = 0; i < N; ++i)
            errors[i] = std::max(errors[i], size / (relative + absTols[i]));
    }
}

double Atom::RigidAccelerationResidual(double absTol, double relTol, const double* derivative, double* out) const
{
    const double tolerances[1] = {absTol};
    double errors[1];
    RigidAccelerationErrors(tolerances, relTol, derivative, out, errors);
    return errors[0];
}

void Atom::RigidAccelerationResiduals(double absTolA, double absTolB, double relTol, const double* derivative,
                                      double* out, double& errorA, double& errorB) const
{
    const double tolerances[2] = {absTolA, absTolB};
    double errors[2];
    RigidAccelerationErrors(tolerances, relTol, derivative, out, errors);
    errorA = errors[0];
    errorB = errors[1];
}

void Atom::SaveReference()
{
    // Only compared with (ChangeSinceReference): its inverse is never wanted.
    referenceInertia.CopyMass(inertia);
    referencePose = Frame();
}

double Atom::ChangeSinceReference()
{
    double change = SpatialInertia::RelativeChange(inertia, referenceInertia);
#pragma GCC unroll 9
    for (int k = 0; k < 9; ++k)
        change = std::max(change, std::fabs(orientation.m[k] - referencePose.axes.m[k]));
    referenceChange = change;
    return change;
}

void Atom::SaveStepPose() { stepPose = Frame(); }

double Atom::MotionSinceStepPose()
{
    Matrix3 p;
    Matrix3::Multiply(orientation, stepPose.axes.transposed(), p);
    double motion = std::sqrt(std::fabs(3 - (p.m[0] + p.m[4] + p.m[8])));
    motion = std::max(motion, std::fabs(position.x - stepPose.origin.x));
    motion = std::max(motion, std::fabs(position.y - stepPose.origin.y));
    motion = std::max(motion, std::fabs(position.z - stepPose.origin.z));
    stepMotion = motion;
    return motion;
}

bool Atom::SetState(const double* state)
{
    const double* s = state + stateIndex;
    position = {s[0], s[1], s[2]};
    const int q = OrientationParameterCount();
    // Element by element: the four values read in registers, not through a call to a copy.
    if (q)
        quaternionBuffer = {s[3], s[4], s[5], s[6]};
    const double* v = s + 3 + q;
    velocity = {v[0], v[1], v[2]};
    angularVelocity = {v[3], v[4], v[5]};
    if (!IsReadablePosition(position.x) || !IsReadablePosition(position.y) || !IsReadablePosition(position.z))
        return false;
    if (q == 0)
        return true;
    const auto& b = quaternionBuffer;
    const double len = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]);
    // A zero or broken quaternion has no orientation to normalise to; the caller ends the evaluation.
    if (!std::isfinite(len) || len == 0)
        return false;
    quaternion = {b[0] / len, b[1] / len, b[2] / len, b[3] / len};
    quaternionToMatrix(quaternion, orientation);
    return true;
}

void Atom::GetState(double* state) const
{
    double* s = state + stateIndex;
    s[0] = position.x;
    s[1] = position.y;
    s[2] = position.z;
    const int q = OrientationParameterCount();
    if (q) {
        s[3] = quaternion.w;
        s[4] = quaternion.x;
        s[5] = quaternion.y;
        s[6] = quaternion.z;
    }
    double* v = s + 3 + q;
    v[0] = velocity.x;
    v[1] = velocity.y;
    v[2] = velocity.z;
    v[3] = angularVelocity.x;
    v[4] = angularVelocity.y;
    v[5] = angularVelocity.z;
}

void Atom::GetStateDerivative(double* derivative) const
{
    double* d = derivative + stateIndex;
    d[0] = velocity.x;
    d[1] = velocity.y;
    d[2] = velocity.z;
    const int q = OrientationParameterCount();
    if (q) {
        const Quaternion& r = quaternion;
        const Vector3& w = angularVelocity;
        d[3] = -(r.x * w.x + r.y * w.y + r.z * w.z) / 2;
        d[4] = (r.w * w.x + r.z * w.y - r.y * w.z) / 2;
        d[5] = (r.w * w.y - r.z * w.x + r.x * w.z) / 2;
        d[6] = (r.w * w.z + r.y * w.x - r.x * w.y) / 2;
    }
    double* v = d + 3 + q;
    v[0] = acceleration.x;
    v[1] = acceleration.y;
    v[2] = acceleration.z;
    v[3] = angularAcceleration.x;
    v[4] = angularAcceleration.y;
    v[5] = angularAcceleration.z;
}

void Atom::ClearConstraintAccelerations() { constraintAccumulator = {}; }

namespace {

// Whether all six values of a wrench are zeros (of either sign).
inline bool ZeroWrench(const Wrench& w)
{
    std::uint64_t bits[6];
    std::memcpy(bits, &w.force.x, 3 * sizeof(double));
    std::memcpy(bits + 3, &w.moment.x, 3 * sizeof(double));
    constexpr std::uint64_t kMagnitude = 0x7fffffffffffffffULL;
    return ((bits[0] | bits[1] | bits[2] | bits[3] | bits[4] | bits[5]) & kMagnitude) == 0;
}

// Sums the blocks' wrenches (global, about their points) into a wrench about the atom origin in atom
// axes. SkipZeros: a block whose wrench is zero is left out (most blocks of a model carry no applied
// force). That changes no sum: both sums start at +0 and so are never −0 (x + y is −0 only for two −0),
// and a zero added to a sum that is not −0 leaves it as it is; the moment's lever is finite, the
// block's origin being placed from its atom's readable frame.
template <bool SkipZeros, typename Select>
void GatherWrench(const Atom& atom, Wrench& out, Select select)
{
    Vector3 force, moment;
    for (const Part* part : atom.parts)
        for (const VDCBodyBlock* block : part->blocks) {
            const Wrench& w = select(*block);
            if constexpr (SkipZeros)
                if (ZeroWrench(w))
                    continue;
            force += w.force;
            moment += w.moment + cross(block->globalFrame().origin - atom.position, w.force);
        }
    out.force = TransposeTimes(atom.orientation, force);
    out.moment = TransposeTimes(atom.orientation, moment);
}

}  // namespace

void Atom::GatherForces()
{
    GatherWrench<true>(*this, appliedWrench, [](const VDCBodyBlock& b) -> const Wrench& { return b.appliedWrench(); });
}

void Atom::GatherReactionForces()
{
    GatherWrench<false>(*this, reactionWrench,
                        [](const VDCBodyBlock& b) -> const Wrench& { return b.Wrenches().reaction; });
}

void Atom::ComputeGravityForces()
{
    gravityForce = gravityAcceleration * mass;
    gravityWrench.force = TransposeTimes(orientation, gravityForce);
    gravityWrench.moment = cross(massCentre, gravityWrench.force);
}
