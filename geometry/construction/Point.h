// The point bases (type 1011): dmsPoint, BasePoint with the global position, BaseFixablePoint with the
// marker style and the following of a body during a calculation, the class template PointCommon that
// runs a class's computation, and the reference to a point. The point classes themselves live in
// PointCoordinates.h and PointDerived.h.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include "base/Vector3.h"
#include "geometry/construction/BaseGeom.h"
#include "model/core/Semantic.h"

class dmsPoint : public BaseGeom {
public:
    using BaseGeom::BaseGeom;
};

class BasePoint : public dmsPoint {
public:
    using dmsPoint::dmsPoint;

    // Copies the global position into the caller's vector.
    virtual void GetPosition(Vector3& out) { out = PositionRef(); }
    virtual Vector3& PositionRef() { return position; }

    // position := R local + o with the placement frame of the enclosing assembly (the root as fallback);
    // the local point itself without an assembly.
    void LocalToGlobal(const Vector3& local);

    std::optional<DistanceEntity> copy_rgk_body_in_LSK() const override;
    std::optional<DistanceEntity> copy_rgk_body_in_SK(const CoordinateFrame& frame) const override;

    Vector3 position;  // global, metres
};

class BaseFixablePoint : public BasePoint {
public:
    // Type 1011 with the method and the number of parameter slots; every field cleared.
    BaseFixablePoint(int methodCode, int paramCount);

    // The index of the style key of the class (-1 when it has none).
    int StyleIndex() const;
    // flagCROSS gives 1, flagTHICKDOT 2; anything else, no object or a default the program made 0.
    void SetMarkerStyle(dmsPassport* style);
    // position := R bodyLocal + o with the current frame of the body the point is fixed on.
    void UpdateGlobalPosition();

    bool Fixation() override;
    void ReleaseFixation() override;

    // What a defining parameter must be.
    enum class Slot { Point, Vector, Plane, Node, Line, Value, BodyList };

    int markerStyle = 0;  // 0 dot, 1 cross, 2 thick dot
    Vector3 designPosition;
    Vector3 bodyLocal;

protected:
    bool FamilyStep() override;
    void UpdateDrawObjectKind() override;
    void BeforeCreateDrawObject() override { drawnMarkerStyle = markerStyle; }

    // The class's own computation of the position (not run while the point follows a body).
    virtual bool ComputePosition() = 0;
    // Follows the body while fixed on one in a fixed model; else the class's computation, provided
    // the bound objects are still those of the slots (a slot changed since the last check gives false
    // rather than a read through a stale link).
    bool Recompute() override;
    bool BindingIsCurrent() const;

    // ---- binding helpers shared by the classes ----
    // Binds the slots in order into `bound`: each must hold an object of its kind, else (5,1) naming
    // the point and false. A value slot with a unit text is checked against it ((5,103)); "" asks
    // for a pure number, null for no check.
    bool BindSlots(std::initializer_list<Slot> kinds, std::initializer_list<const char*> units);
    // The bound object of slot i (null past the bound ones).
    dmsPassport* Bound(std::size_t i) const { return i < bound.size() ? bound[i] : nullptr; }
    BaseGeom* BoundGeom(std::size_t i) const;
    // The bound objects as the sets their kinds report: construction objects by their sets, values by
    // theirs.
    void CollectBoundDependencies(DependencySets& sets, std::size_t count) const;
    void CollectParameterDependencies(DependencySets& sets) override { CollectBoundDependencies(sets, bound.size()); }

    std::vector<dmsPassport*> bound;
    std::vector<Slot> boundKinds;

private:
    int drawnMarkerStyle = 0;
};

// The base of every point construction class T, carrying T's mixins; T supplies BindParameters and
// ComputePosition.
template <class T>
class PointCommon : public BaseFixablePoint, public Mekvora::Semantic<T> {
public:
    using BaseFixablePoint::BaseFixablePoint;
};

// A reference to a point (method 7): parameter 0 is the point referred to; it takes that point's
// position and marker style.
class dmsPointRef : public BaseFixablePoint {
public:
    dmsPointRef();

protected:
    bool BindParameters() override;
    bool FamilyStep() override;
    bool ComputePosition() override;
    // A reference keeps no dependency on what it refers to.
    void CollectParameterDependencies(DependencySets& /*sets*/) override {}
};

// ---- reading the objects points are built on ----

// An optional parameter counts as not given when its slot is empty or it holds an internal object
// without a name (a default the program made).
bool IsOptionalUnset(const dmsPassport* object);
// Brings a point up to date and reads its position; false when it is no point or cannot be brought up
// to date.
bool ReadPointPosition(BaseGeom* point, Vector3& out);
// Brings a vector up to date and reads its unit direction and its start point through the reader the
// vector family installs; false without one.
bool ReadVectorGeometry(BaseGeom* vector, Vector3& direction, Vector3& startPoint);
// Brings a plane up to date and reads its frame (origin, axes; the normal is the third axis).
bool ReadPlaneFrame(BaseGeom* plane, CoordinateFrame& out);
// Brings a node up to date and reads its global frame through the Nodes() hooks.
bool ReadNodeFrame(dmsPassport* node, CoordinateFrame& out);
// The current value of a value object; false when it has none or it is no number.
bool ReadPointValue(dmsPassport* value, double& out);

// How points read vectors: the vector family installs its reader at start-up (tests install their
// own). Without one no vector can be read and the constructions on vectors fail.
using PointVectorReader = bool (*)(BaseGeom& vector, Vector3& direction, Vector3& startPoint);
// Answers the reader installed before.
PointVectorReader SetPointVectorReader(PointVectorReader reader);

// The global position of a point of this family, or the origin of a node (which stands as a point), for
// the other families' readers; false for anything else. Does not bring it up to date.
bool PointPositionOf(BaseGeom& point, Vector3& out);
