// BaseGeom: the base of every construction object (points, nodes, vectors, planes, lines, solids,
// surfaces). It keeps the update level and the cache stamp by which the object decides, during a
// calculation, whether its geometry must be recomputed; it runs the one sequence of checking,
// computing and drawing that every construction class shares; and it is the object's fixable part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Vector3.h"
#include "model/core/DependencySets.h"
#include "model/core/IFixable.h"
#include "model/values/dmsImage.h"
#include "platform/geomkernel/Utils.h"

class BaseGeom : public dmsImage, public IFixable {
public:
    using DistanceEntity = RGK::Utils::DistanceCalculator::Entity;

    // No name, no owner, no draw object; visible and colour 0 until the first check.
    BaseGeom(int typeCode, int methodCode, int paramCount);
    // Detaches the object from its body, then the drawing goes, then the passport part.
    ~BaseGeom() override;

    // ---- the shared sequence ----
    // The model-text reader and the editors call Update after filling the parameters: Rebuild.
    bool Update() override { return Rebuild(); }
    // The drawing is dropped, the object checked and computed, and a fresh drawing made (none for an
    // object bound to a partner: its partner is drawn).
    virtual bool Rebuild();
    // Checked and computed; an existing drawing is refreshed in place.
    bool Verify() override;
    // Makes the geometry current. In a fixed model only when the counter of the object's level moved
    // since the last recompute (or the level is not valid), never at level 0; in design state at
    // every call. A failure logs (5,100) with the object's full name and keeps the old geometry.
    bool BringUpToDate();
    // The unconditional form (reforms during a run).
    bool Recalculate();

    // ---- update level ----
    int ComputeUpdateLevel();
    int SetUpdateLevel(int level);
    // The level the object takes from its parameters while it is free: the largest of theirs. A class
    // that sets a level of its own (a copy, which follows nothing) answers that level.
    virtual int LevelFromParameters() const;
    // After the object's level changed (it was fixed on a body or let go): everything built on it,
    // through any number of construction objects, lists and sensors, takes its level anew, in passes
    // repeated while a level moves.
    void PropagateUpdateLevelToUsers();
    int UpdateLevel() const override { return updateLevel; }
    std::uint64_t CacheStamp() const { return cacheStamp; }
    // True while the model is fixed and the object sits on a body: it follows the body and its own
    // construction is not computed.
    bool HasFixationParent() const;
    // The current frame of the body the object is fixed on (the bodies' hook, else the body's solver
    // part, else a node's global frame); false when the object is free or the body gives none.
    bool FixedBodyFrame(CoordinateFrame& frame) const;

    // ---- constructions that keep their geometry in a frame of their own (planes, lines, solids, surfaces) ----
    // On a body: the design frame is kept (in every case, so that a release never puts back a stale one)
    // and so is the frame's place on the body.
    void FixOwnFrame(const CoordinateFrame& frame, CoordinateFrame& design, CoordinateFrame& onBody) const;
    // On a body: the design frame returns.
    void ReleaseOwnFrame(CoordinateFrame& frame, const CoordinateFrame& design) const;
    // While the model is fixed and the object sits on a body, its frame follows the body: true, and the
    // construction itself is not computed.
    bool FollowBodyWithOwnFrame(CoordinateFrame& frame, const CoordinateFrame& onBody) const;

    // ---- dmsPassport and dmsImage ----
    bool Fixation() override { return true; }
    void ReleaseFixation() override {}
    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }
    BaseGeom* AsBaseGeom() override { return this; }
    BaseGeom* AsResolvedBaseGeom() override { return this; }
    // Hidden under a hidden drawable owner or on a hidden body; else its own visibility.
    bool IsVisible() override;
    // Its colour parameter; else the colour of its body; else the project's default for its type.
    std::uint32_t Color() override;
    // Fixed on a body: exactly that body; else the sets of everything it is built from.
    DependencySets CollectDependencies() override;

    // ---- geometry ----
    // The object's frame in the global system; the identity in the base.
    virtual const CoordinateFrame& get_LSK_in_SKP() const;
    // The object as a distance-calculation entity in its own frame, and in a frame the caller gives.
    virtual std::optional<DistanceEntity> copy_rgk_body_in_LSK() const { return std::nullopt; }
    virtual std::optional<DistanceEntity> copy_rgk_body_in_SK(const CoordinateFrame& /*frame*/) const
    {
        return std::nullopt;
    }

    // ---- IFixable ----
    dmsPassport* Owner() override { return this; }
    const dmsPassport* Owner() const override { return this; }
    dmsImage* Image() override { return this; }
    const dmsImage* Image() const override { return this; }
    BaseGeom* Geom() override { return this; }
    const BaseGeom* Geom() const override { return this; }
    bool CanBeFixed() const override { return body == nullptr; }
    void ForEachFixable(const std::function<void(IFixable*)>& function) override { function(this); }
    dmsPassport* CollectByType(int typeCode, std::vector<dmsPassport*>& out) override;
    // Node mask, visibility, colour and update level follow the new fixation.
    void OnFixationChanged() override;

protected:
    // The first step of every check: visibility and colour re-decided, then the update level.
    bool VerifyBase();
    // The checking steps shared by Verify and Rebuild: VerifyBase, BindParameters, BringUpToDate and
    // the family step.
    bool CheckAndCompute();

    // Binds the parameter objects to the class's fields and checks what depends on them alone; logs
    // its reason and answers false on a fault.
    virtual bool BindParameters() { return true; }
    // The family's step after the geometry is current (points: marker style; lines: their own).
    virtual bool FamilyStep() { return true; }
    // The class's computation, or, while HasFixationParent, the step that follows the body.
    virtual bool Recompute() = 0;
    // Where the draw object has several kinds: re-creates it when its kind no longer fits.
    virtual void UpdateDrawObjectKind() {}
    // Lines that own child points rebuild them just before the drawing is made.
    virtual void BeforeCreateDrawObject() {}
    // A drawing asked for while the point drawings are put off that must wait too (a body still being built):
    // such drawings are made when the deferral closes, in the order asked, before the points.
    virtual bool DrawingWaitsForBatch() const { return false; }
    // The sets of the objects the construction is built from; by default every parameter in order,
    // construction objects and value objects each by their own sets.
    virtual void CollectParameterDependencies(DependencySets& sets);

    // ---- what the families report and look up alike ----
    // The object of the slot with the given key in the object's class, or null when the class has no such key.
    dmsPassport* KeyParameter(int key) const;
    // A required slot that is empty or holds another kind: (5,1) naming the object; false. (Vectors report
    // their own code.)
    bool MissingParameter() const;
    // (47,0) with "Error: " + the kernel's text + " in " + call; false.
    static bool KernelFailure(int result, const std::string& call);

    int updateLevel = 0;
    std::int64_t stampIndex = 0;
    std::uint64_t cacheStamp = 0;

private:
    void RefreshDrawObject();
    void CreateDrawObject();

    // Set while the object is being destroyed: leaving its body then passes no level on to its users.
    bool beingDestroyed = false;
};
