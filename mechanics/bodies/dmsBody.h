// Bodies: the model objects the solver moves. dmsBody joins the drawable model object to the
// solver's Part; dmsBodyClassic is the ordinary rigid body, which keeps the construction objects
// fixed on it and sums its mass from the solids and mass objects among them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/MassInertia.h"
#include "model/values/dmsImage.h"
#include "solver/atoms/Part.h"

class dmsNameTable;
class IFixable;
class dmsRigidJointProgramm;

class dmsBody : public dmsImage, public Part {
public:
    // An element (joint, force, motion, load) acting on the body and the body's place among its bodies.
    struct AttachedElement {
        dmsPassport* element = nullptr;
        std::int32_t index = 0;
    };

    // The eleven automatic body colours, taken in turn within one assembly.
    static constexpr std::uint32_t kBodyColorPalette[11] = {0xA8A8A8, 0xFF9933, 0x42A3F2, 0x8583DA, 0xD9B45B, 0xCF84DD,
                                                            0x4DC2CC, 0x97AE8C, 0xE68E97, 0xBBB080, 0x78C2B9};
    // Bytes of the state record: two frames and four vectors of doubles.
    static constexpr std::size_t kStateBytes = 288;

    dmsBody(int methodCode, int paramCount);
    ~dmsBody() override;

    bool Fixation() override;
    void ReleaseFixation() override;
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads the record back; throws std::runtime_error (and leaves the body as it was) when fewer than
    // kStateBytes bytes are left.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    // The colour parameter; else the automatic colour of the body's assembly.
    std::uint32_t Color() override;

    // The point the body is drawn and picked around.
    virtual Vector3 GeometricCentre() = 0;
    virtual bool HasOwnMass() const = 0;
    virtual bool HasVariableMass() { return false; }
    // Mass, centre and inertia about the centre in the body frame.
    virtual ::MassInertia BodyMassInertia() const { return {}; }
    virtual bool UpdateMassInertia() { return true; }
    // The body's mass properties in the global axes (inertia about the centre of mass).
    virtual ::MassInertia GlobalMassInertia() { return {}; }

    void FullName(std::string& out) const override;
    void AddAttachedElement(dmsPassport* element, std::int16_t index);
    const std::vector<AttachedElement>& AttachedElements() const { return attached_; }
    // Global frame := the given origin and axes.
    void SetCurrentFrame(const CoordinateFrame& frame) { Motion().globalFrame = frame; }
    // The placement frame of the enclosing assembly (the root's when none): where a body starts.
    CoordinateFrame AssemblyPlacement() const;

protected:
    void ZeroMotion();

private:
    // Takes the body out of the joints that name it (the dependency graph finds them), so that none keeps
    // a pointer to it: rigid joints drop it from their lists, a weld made by a binding goes as a whole
    // (unless the whole model is being cleared), and constraint joints are left unbound until their next
    // check; the joints' own sensors and the conditions and motions that depend on the body let go of it
    // too.
    void LeaveJoints();

    std::vector<AttachedElement> attached_;
    std::int64_t autoColor_ = -1;
};

class dmsBodyClassic : public dmsBody {
public:
    using dmsBody::dmsBody;
    ~dmsBodyClassic() override;

    bool Fixation() override;
    void ReleaseFixation() override;
    // The body's record, then the bodies bound to this one ride with it: they have no record of their own in a
    // results frame (this body stands for them in the body list), so they take the place the weld holds them at.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    void OnVisibilityChanged() override;
    void OnColorChanged() override;

    bool HasOwnMass() const override { return true; }
    bool HasVariableMass() override;
    ::MassInertia BodyMassInertia() const override { return Total(); }
    bool UpdateMassInertia() override;
    ::MassInertia GlobalMassInertia() override;
    void MassInertia(::MassInertia& out) const override;

    // Fixing and unfixing construction objects; on false everything stays as it was.
    bool AddFixable(IFixable* object);
    bool RemoveFixable(IFixable* object, bool quiet);
    const std::vector<IFixable*>& Fixables() const { return masses_ ? masses_->fixables : NoFixables(); }
    bool HoldsFixable(const IFixable* object) const;

    // Binds this body of a sub-model to the body given for it from outside: the two are then welded by one
    // program-made rigid joint (an internal child of this body), which the run treats like any rigid
    // joint. No partner unbinds and removes the weld. Refused with (35,13) for an internal body unless
    // forced, (35,6) for an unnamed partner, (35,11) for one of the same model, (35,7) for one that is no
    // body; binding a body to itself, also through bodies bound in turn, warns (35,18) and changes nothing.
    bool BindTo(dmsPassport* partner, bool verify, bool force) override;
    // The weld made by the binding; null while the body is not bound.
    dmsRigidJointProgramm* BindingJoint() const { return weld_; }
    // Removes the weld made by the binding (its target is going); the binding itself is left to the
    // target's deletion, which drops its users' links to it.
    void DropBindingJoint();
    // After the binding changed: the objects its model's text fixed through this body, on `before` (what it
    // stood for), go onto what it stands for now, as the text reads now.
    // `partnerGoing`: the body it stood for goes with a copy being deleted, and the objects fixed through
    // this one outside that copy follow all the same.
    void FollowWithFixings(dmsPassport* before, bool partnerGoing = false);
    // Its partner is going: given that body by name, it is unbound as above with its inner copies and
    // true; given another body of its model standing for it, nothing and true (that one takes it along);
    // false when the binding does not tell what it was given.
    bool LeaveGoingPartner();
    // The body its binding named; null when unbound.
    const dmsPassport* GivenAs() const { return givenAs_; }

    // The body's own geometry's mass (special bodies fill it); zero for an ordinary body.
    const ::MassInertia& OwnMass() const { return masses_ ? masses_->own : NoMass(); }
    void SetOwnMass(const ::MassInertia& mass) { Masses().own = mass; }

private:
    // Every object of the type found among the fixed objects, in fixing order.
    std::vector<dmsPassport*> CollectFixed(int typeCode) const;
    void RebuildMassObjects();
    bool AnyVariableMassObject(bool fixed) const;
    void RefreshFixedDrawing(bool colour);
    // Every body bound to this one from another model (its weld joins it to this one).
    template <class F>
    void ForEachBoundBody(F&& f);

    // The own geometry's mass, the sum of the fixed solids, the total mass, the mass objects of the
    // fixation and the elements fixed on the body, made on first need: an ordinary body of a model
    // that is only read carries none of them (a million bodies would hold 128 bytes each).
    struct HeldMasses {
        ::MassInertia own;
        ::MassInertia solids;
        ::MassInertia total;
        std::vector<dmsPassport*> massObjects;
        std::vector<IFixable*> fixables;
    };
    HeldMasses& Masses();
    const ::MassInertia& Solids() const { return masses_ ? masses_->solids : NoMass(); }
    const ::MassInertia& Total() const { return masses_ ? masses_->total : NoMass(); }
    static const ::MassInertia& NoMass();
    static const std::vector<IFixable*>& NoFixables();

    std::unique_ptr<HeldMasses> masses_;
    bool hasVariableMass_ = false;
    bool massObjectsValid_ = false;
    bool carryingBound_ = false;             // fixing or releasing the bodies bound to this one
    dmsRigidJointProgramm* weld_ = nullptr;  // owned as a child
    // The body its binding named (a corner's base given its axle's base), while the binding stands for
    // what that one stands for; null when unbound. Compared only, never followed: it tells which of two
    // bodies standing for the same one was given.
    const dmsPassport* givenAs_ = nullptr;
};

class dmsPointSystem;

class DeferredChildren;

// The ordinary body of the model language ("body"): no own geometry. It keeps its geometric centre as
// an internal point child named "bodyGC" (in the frame of its model), placed where the "bodyGC" key
// parameter's point lies, at the model's origin without it. Most bodies' centres are never looked at:
// a body checked while it is the last listed keeps the place, and the point is made the first time the
// body's children or names are asked for (or the point itself) or the store's list is walked, placed
// where the last check put it and listed just after the body.
class dmsBodyAbstract : public dmsBodyClassic {
public:
    dmsBodyAbstract();
    ~dmsBodyAbstract() override;
    // Re-runs the check.
    bool Update() override { return Verify(); }
    // The image check; then the "bodyGC" point is placed (made once, on need).
    bool Verify() override;
    // The "bodyGC" point brought up to date, or the key's point, or the body frame's origin.
    Vector3 GeometricCentre() override;
    // The internal "bodyGC" point; null before the first check.
    dmsPointSystem* CentrePoint() const;
    // The children and the name table, the "bodyGC" point among them once the body was checked.
    const dmsObjectVector& GetChildren() const override;
    dmsNameTable* GetNameTable() const override;

private:
    // The centre not made yet: its place as the last check left it.
    struct DueCentre {
        Vector3 localCoordinates;
        bool due = false;
        bool rebuild = false;  // the check placed it (else it failed on the key's point)
    };
    // Makes the point when it is due (never while the body or its model is being deleted).
    void MakeDueCentre() const;
    // The store's list is walked: the point is made.
    static void MakeDueCentreOf(dmsPassport* body);
    // Makes, lists, names and places the point; false when it could not be built where it stands.
    bool MakeCentre(const DueCentre& due) const;

    mutable DueCentre dueCentre_;
    // The store's record of the point waiting; null once it is made (or when it was made at once).
    mutable DeferredChildren* deferredIn_ = nullptr;
    mutable std::uint32_t deferredEntry_ = 0;
};

// Installs the Bodies() hooks so that construction objects are fixed on classic bodies and follow them.
void InstallBodyHooks();
