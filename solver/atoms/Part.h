// Part: the solver-side face of one body. It knows its atom, its frame relative to the atom frame, its
// global frame and motion, and the per-body blocks of the equation objects that act on it; the atom
// moves its parts and the parts move the attachment points of those blocks. Model bodies derive from
// it and supply their mass properties and name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/MassInertia.h"
#include "base/Vector3.h"

class Atom;
struct VDCBodyBlock;

// Where a body is and how it moves: what a run writes. A part makes it on first write (Part::Motion);
// until then it reads as the body at rest in the global frame, which is also where a part starts.
struct PartMotion {
    CoordinateFrame frameInAtom;
    // Including elastic deformation; equal to frameInAtom on rigid atoms.
    CoordinateFrame currentFrameInAtom;
    CoordinateFrame globalFrame;
    Vector3 velocity;
    Vector3 angularVelocity;
    Vector3 acceleration;
    Vector3 angularAcceleration;
    // The atom's axes times the part's origin in the atom, as UpdateGlobalFrameAndVelocities last formed it (the
    // lever of the part's velocity about the atom's origin).
    Vector3 lever;
};

class Part {
public:
    enum Kind : std::uint32_t { LeadingBody = 0, FurtherBody = 1, FlexNode = 2 };

    Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    virtual ~Part() = default;

    // The body's mass, centre of mass and inertia about the centre in its own frame; callers clear the
    // record first, and a body that does nothing here adds no mass.
    virtual void MassInertia(::MassInertia& /*out*/) const {}
    // The body's full dotted name.
    virtual void FullName(std::string& /*out*/) const {}

    // Global frame := atom frame ∘ frame in atom; then the global attachment frames of the blocks.
    void UpdateGlobalFrame(const CoordinateFrame& atomFrame);
    // From the atom's global velocity and angular velocity; then the velocities of the blocks.
    void UpdateVelocities(const Vector3& atomVelocity, const Vector3& atomAngularVelocity);
    // UpdateGlobalFrame(atomFrame) and then UpdateVelocities, the same values in one pass; atomFrame is owner's
    // frame (Atom::Frame), owner the atom whose parts these are.
    void UpdateGlobalFrameAndVelocities(const Atom& owner, const CoordinateFrame& atomFrame,
                                        const Vector3& atomVelocity, const Vector3& atomAngularVelocity);
    // UpdateVelocities while the atom and the part stand where the last UpdateGlobalFrameAndVelocities placed them:
    // the same values from the levers it kept, which UpdateVelocities would form again.
    void UpdateVelocitiesAtPlacedFrames(const Atom& owner, const Vector3& atomVelocity,
                                        const Vector3& atomAngularVelocity);
    double KineticEnergy() const;

    // ---- node forms, for the interface nodes of a flexible atom ----
    // currentFrameInAtom := deformed; global frame := atom frame ∘ deformed; the blocks follow the
    // node's global frame, and their atom frames the deformed one.
    void SetDeformedFrame(const CoordinateFrame& atomFrame, const CoordinateFrame& deformed);
    // v + ω × r + R u̇ and ω + R θ̇ (r = R · the node's current origin in the atom); then the blocks.
    void SetDeformedVelocities(const Vector3& v, const Vector3& omega, const double rates[6]);
    // a + α × r + ω × (ω × r) + 2 ω × (R u̇) + R ü and α + ω × (R θ̇) + R θ̈.
    void SetDeformedAccelerations(const Vector3& a, const Vector3& alpha, const double rates[6],
                                  const double accelerations[6]);

    // The motion, made on first call. A run makes it for each of its parts while it is set up (the atoms
    // take their parts), so that the solver's threads only write to it.
    PartMotion& Motion()
    {
        if (motion_) [[likely]]
            return *motion_;
        return MakeMotion();
    }
    bool HasMotion() const { return motion_ != nullptr; }
    // The motion's parts; a part that has none made answers the rest state (identity frames, no motion).
    const CoordinateFrame& frameInAtom() const { return State().frameInAtom; }
    const CoordinateFrame& currentFrameInAtom() const { return State().currentFrameInAtom; }
    const CoordinateFrame& globalFrame() const { return State().globalFrame; }
    const Vector3& velocity() const { return State().velocity; }
    const Vector3& angularVelocity() const { return State().angularVelocity; }
    const Vector3& acceleration() const { return State().acceleration; }
    const Vector3& angularAcceleration() const { return State().angularAcceleration; }

    std::uint32_t partKind = LeadingBody;
    std::uint8_t massVaries = 0;
    std::uint8_t carriesAttachedMasses = 0;
    Atom* atom = nullptr;
    std::int32_t indexInAtom = -1;
    std::vector<VDCBodyBlock*> blocks;

private:
    // The part's and its blocks' velocities for the atom's motion, r the part's lever about the atom's origin and
    // blockLever(block, motion) each block's about the part's origin.
    template <typename BlockLever>
    void SetVelocitiesAbout(const Vector3& r, const Vector3& atomVelocity, const Vector3& atomAngularVelocity,
                            const BlockLever& blockLever);
    // Motion's first call, out of line: the solver's passes only ever take the made motion.
    PartMotion& MakeMotion();
    const PartMotion& State() const { return motion_ ? *motion_ : kRest; }
    // A part at rest, constant-initialised: the accessors above read it without a call.
    static constexpr CoordinateFrame kRestFrame{{}, Matrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}}};
    static constexpr PartMotion kRest{kRestFrame, kRestFrame, kRestFrame, {}, {}, {}, {}, {}};

    std::unique_ptr<PartMotion> motion_;
};

// The parts' full names, separated by ", " (a message's list of the bodies of an atom).
std::string PartNames(const std::vector<Part*>& parts);
