#include "solver/atoms/Part.h"

#include "base/DoublePair.h"
#include "base/SymMatrix3.h"
#include "solver/atoms/Atom.h"
#include "solver/equations/VDCBase.h"

PartMotion& Part::MakeMotion()
{
    motion_ = std::make_unique<PartMotion>();
    return *motion_;
}

namespace {

using Pair = Mekvora::DoublePair;

// A frame as three rows of the composition: row i holds (axes(i, 0), axes(i, 1)) and (axes(i, 2), origin_i),
// so that F ∘ G takes row i as F(i, 0)·G_0 + F(i, 1)·G_1 + F(i, 2)·G_2 with G's rows and, in the origin's
// place, F(i, ·)·G.origin, to which F.origin_i is added last: every number summed in the order of
// CoordinateFrame::ComposeInto, so that the results are its own.
struct FrameRows {
    Pair head[3];
    Pair tail[3];

    static FrameRows Of(const CoordinateFrame& f)
    {
        const double* a = f.axes.m;
        return {{Mekvora::LoadPair(a), Mekvora::LoadPair(a + 3), Mekvora::LoadPair(a + 6)},
                {Pair{a[2], f.origin.x}, Pair{a[5], f.origin.y}, Pair{a[8], f.origin.z}}};
    }
};

// F ∘ G; lever := F.axes · G.origin, the product the composed origin is F.origin plus (and what
// Matrix3 · Vector3 makes of it).
inline FrameRows Compose(const FrameRows& f, const FrameRows& g, Vector3& lever)
{
    FrameRows out;
    double l[3];
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        const Pair a0 = Mekvora::SplatPair(f.head[i][0]), a1 = Mekvora::SplatPair(f.head[i][1]),
                   a2 = Mekvora::SplatPair(f.tail[i][0]);
        out.head[i] = a0 * g.head[0] + a1 * g.head[1] + a2 * g.head[2];
        const Pair t = a0 * g.tail[0] + a1 * g.tail[1] + a2 * g.tail[2];
        l[i] = t[1];
        out.tail[i] = Pair{t[0], t[1] + f.tail[i][1]};
    }
    lever = {l[0], l[1], l[2]};
    return out;
}

inline FrameRows Compose(const FrameRows& f, const FrameRows& g)
{
    Vector3 unused;
    return Compose(f, g, unused);
}

inline void Store(const FrameRows& r, CoordinateFrame& out)
{
    double* m = out.axes.m;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        Mekvora::StorePair(m + 3 * i, r.head[i]);
        m[3 * i + 2] = r.tail[i][0];
    }
    out.origin = {r.tail[0][1], r.tail[1][1], r.tail[2][1]};
}

}  // namespace

void Part::UpdateGlobalFrame(const CoordinateFrame& atomFrame)
{
    PartMotion& m = Motion();
    // The part's frame and then each block's from it, the part's kept in registers between them.
    const FrameRows global = Compose(FrameRows::Of(atomFrame), FrameRows::Of(m.frameInAtom));
    Store(global, m.globalFrame);
    for (VDCBodyBlock* block : blocks)
        Store(Compose(global, FrameRows::Of(block->frameInPart)), block->Motion().globalFrame);
}

void Part::UpdateGlobalFrameAndVelocities(const Atom& owner, const CoordinateFrame& atomFrame,
                                          const Vector3& atomVelocity, const Vector3& atomAngularVelocity)
{
    PartMotion& m = Motion();
    // UpdateGlobalFrame and UpdateVelocities in one pass: the levers of the velocities (the atom's axes times the
    // part's origin, the part's axes times each block's) are the products the frames' origins are made of.
    Vector3 r;
    const FrameRows global = Compose(FrameRows::Of(atomFrame), FrameRows::Of(m.frameInAtom), r);
    Store(global, m.globalFrame);
    if (atom != &owner) [[unlikely]]
        r = atom ? atom->orientation * m.frameInAtom.origin : m.frameInAtom.origin;
    m.lever = r;
    const Vector3 v = atomVelocity + cross(atomAngularVelocity, r);
    const Vector3 omega = atomAngularVelocity;
    m.velocity = v;
    m.angularVelocity = omega;
    for (VDCBodyBlock* block : blocks) {
        Vector3 lever;
        VDCBlockMotion& motion = block->Motion();
        Store(Compose(global, FrameRows::Of(block->frameInPart), lever), motion.globalFrame);
        motion.lever = lever;
        if (block->part != this) [[unlikely]] {
            block->SetVelocities(v, omega);
            continue;
        }
        motion.globalVelocity = v + cross(omega, lever);
        motion.angularVelocity = omega;
    }
}

template <typename BlockLever>
void Part::SetVelocitiesAbout(const Vector3& r, const Vector3& atomVelocity, const Vector3& atomAngularVelocity,
                              const BlockLever& blockLever)
{
    PartMotion& m = Motion();
    const Vector3 v = atomVelocity + cross(atomAngularVelocity, r);
    const Vector3 omega = atomAngularVelocity;
    m.velocity = v;
    m.angularVelocity = omega;
    // The blocks' velocities as VDCBodyBlock::SetVelocities makes them.
    for (VDCBodyBlock* block : blocks) {
        if (block->part != this) [[unlikely]] {
            block->SetVelocities(v, omega);
            continue;
        }
        VDCBlockMotion& motion = block->Motion();
        motion.globalVelocity = v + cross(omega, blockLever(*block, motion));
        motion.angularVelocity = omega;
    }
}

void Part::UpdateVelocitiesAtPlacedFrames(const Atom& owner, const Vector3& atomVelocity,
                                          const Vector3& atomAngularVelocity)
{
    const PartMotion& m = Motion();
    // A part of another atom (or of none) takes its lever from that atom's axes as they are now, as
    // UpdateVelocities does.
    Vector3 r = m.lever;
    if (atom != &owner) [[unlikely]]
        r = atom ? atom->orientation * m.frameInAtom.origin : m.frameInAtom.origin;
    SetVelocitiesAbout(r, atomVelocity, atomAngularVelocity,
                       [](const VDCBodyBlock&, const VDCBlockMotion& motion) { return motion.lever; });
}

void Part::UpdateVelocities(const Vector3& atomVelocity, const Vector3& atomAngularVelocity)
{
    const PartMotion& m = Motion();
    const Vector3 r = atom ? atom->orientation * m.frameInAtom.origin : m.frameInAtom.origin;
    // The part's axes read once (held in a local, as the blocks' motions are written between them).
    const Matrix3 axes = m.globalFrame.axes;
    SetVelocitiesAbout(r, atomVelocity, atomAngularVelocity, [&axes](const VDCBodyBlock& block, const VDCBlockMotion&) {
        return axes * block.frameInPart.origin;
    });
}

double Part::KineticEnergy() const
{
    ::MassInertia mi;
    MassInertia(mi);
    const CoordinateFrame& frame = globalFrame();
    const Vector3& velocity = this->velocity();
    const Vector3& angularVelocity = this->angularVelocity();
    const Matrix3& a = frame.axes;
    const Vector3 c = frame.toGlobal({mi.cx, mi.cy, mi.cz});
    SymMatrix3 j;
    RotateSymmetricTensor(SymMatrix3{mi.Ixx, mi.Iyy, mi.Izz, mi.Ixy, mi.Ixz, mi.Iyz}, a, j);
    const Vector3 vc = velocity + cross(angularVelocity, c - frame.origin);
    const Vector3 jw = j.toMatrix() * angularVelocity;
    return 0.5 * dot(angularVelocity, jw) + 0.5 * mi.mass * dot(vc, vc);
}

void Part::SetDeformedFrame(const CoordinateFrame& atomFrame, const CoordinateFrame& deformed)
{
    PartMotion& m = Motion();
    m.currentFrameInAtom = deformed;
    m.globalFrame = CoordinateFrame::Compose(atomFrame, deformed);
    for (VDCBodyBlock* block : blocks) {
        block->Motion().globalFrame = CoordinateFrame::Compose(m.globalFrame, block->frameInPart);
        block->Rows().atomFrame = CoordinateFrame::Compose(deformed, block->frameInPart);
    }
}

void Part::SetDeformedVelocities(const Vector3& v, const Vector3& omega, const double rates[6])
{
    PartMotion& m = Motion();
    const Matrix3& R = atom->orientation;
    const Vector3 r = R * m.currentFrameInAtom.origin;
    m.velocity = v + cross(omega, r) + R * Vector3{rates[0], rates[1], rates[2]};
    m.angularVelocity = omega + R * Vector3{rates[3], rates[4], rates[5]};
    for (VDCBodyBlock* block : blocks)
        block->SetVelocities(m.velocity, m.angularVelocity);
}

void Part::SetDeformedAccelerations(const Vector3& a, const Vector3& alpha, const double rates[6],
                                    const double accelerations[6])
{
    PartMotion& m = Motion();
    const Matrix3& R = atom->orientation;
    const Vector3& w = atom->angularVelocity;
    const Vector3 r = R * m.currentFrameInAtom.origin;
    const Vector3 uDot = R * Vector3{rates[0], rates[1], rates[2]};
    const Vector3 thetaDot = R * Vector3{rates[3], rates[4], rates[5]};
    m.acceleration = a + cross(alpha, r) + cross(w, cross(w, r)) + 2.0 * cross(w, uDot) +
                     R * Vector3{accelerations[0], accelerations[1], accelerations[2]};
    m.angularAcceleration =
        alpha + cross(w, thetaDot) + R * Vector3{accelerations[3], accelerations[4], accelerations[5]};
}

std::string PartNames(const std::vector<Part*>& parts)
{
    std::string names;
    for (const Part* part : parts) {
        std::string name;
        part->FullName(name);
        if (!names.empty())
            names += ", ";
        names += name;
    }
    return names;
}
