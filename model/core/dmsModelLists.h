// The store's per-type lists of the root model, its ground and gravity, the statistics reports and
// the attachment of loose geometry to the ground for the time of a calculation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class dmsPassport;
class dmsObjectStore;
class IFixable;
class RunModel;
struct RunDriver;
struct CoordinateFrame;

class dmsModelLists {
public:
    explicit dmsModelLists(dmsObjectStore* store) : store(store) {}

    void Collect();
    void Clear();
    dmsPassport* GetGround() const;
    bool FindGravity();
    void ReportCounts();
    // Logs the composition of the run driver's atoms; false (nothing logged) without a run driver.
    bool ReportAtoms();

    dmsObjectStore* store = nullptr;
    std::uint32_t userObjectCount = 0;
    dmsPassport* ground = nullptr;
    dmsPassport* gravity = nullptr;
    std::vector<dmsPassport*> bodies, flexBodies, joints, forces, forceLoads, sensors, conditions, motions, events,
        mics, mipControls, soils, loads, commands, cosimulations, rigidJoints, jointConstraints;
};

// Hooks through which the bodies subsystem takes part in the ground attachment and the fixation
// order; without them no object counts as a classic body and nothing can be fixed to the ground.
struct BodyServices {
    bool (*IsClassicBody)(const dmsPassport* object) = nullptr;
    bool (*IsRigidJoint)(const dmsPassport* object) = nullptr;
    bool (*IsJointConstraint)(const dmsPassport* object) = nullptr;
    bool (*AddFixable)(dmsPassport* body, IFixable* fixable) = nullptr;
    void (*RemoveFixable)(dmsPassport* body, IFixable* fixable) = nullptr;
    // The body's current frame in the global system (what fixed objects follow); false when the
    // object is not a body. Without it construction objects read the body's solver part.
    bool (*BodyFrame)(const dmsPassport* body, CoordinateFrame& frame) = nullptr;
    // The on/off byte of a motion or force element (joints keep their own); without it every such
    // object is on.
    bool (*IsSwitchedOn)(const dmsPassport* object) = nullptr;
    // A body of a copy bound to a body that is going ends that binding: given that body by name, it stands
    // for itself again with the objects its copy's text fixed through it and the inner copies given it;
    // given another body of its model that stood for the going one, it is left to that one. False when
    // nothing tells what it was given; without the hook nothing is done.
    bool (*LeaveGoingPartner)(dmsPassport* body) = nullptr;
    // The body a body parameter's binding named (a corner's base given its axle's base, which stands for another
    // body in turn); null when it names none. Without the hook none is known.
    const dmsPassport* (*GivenAs)(const dmsPassport* body) = nullptr;
};
BodyServices& Bodies();
// What a formal parameter's binding named, as its copy's statement writes it: for a body given another body that
// stands for the one it is bound to, that body while it is there and still stands for it; else its partner.
dmsPassport* NamedPartner(const dmsPassport* object);

// The maker of the model side of a run driver, installed by the mechanics layer at start-up;
// dmsObjectStore::FixModel gives every new run driver one. Without it a run refuses to prepare.
struct RunModelServices {
    std::unique_ptr<RunModel> (*MakeRunModel)(dmsObjectStore& store) = nullptr;
    // Solves the model's initial conditions when a calculation is prepared (installed by the analysis
    // layer); without it nothing is solved.
    bool (*SolveInitialConditions)(RunDriver& driver) = nullptr;
};
RunModelServices& RunModels();

class GroundAttachment {
public:
    struct Entry {
        IFixable* fixable = nullptr;
        dmsPassport* previousBody = nullptr;
        dmsPassport* groundBody = nullptr;
        bool wasVisible = false;
    };

    explicit GroundAttachment(dmsObjectStore* store) : store_(store) {}
    void SetEnabled(bool value);
    bool Enabled() const { return enabled_; }
    void Attach();
    void Release();
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    bool CanAttach(dmsPassport* object) const;
    bool IsEntryObject(const dmsPassport* object) const;

    dmsObjectStore* store_ = nullptr;
    bool enabled_ = false;
    std::vector<Entry> entries_;
};
