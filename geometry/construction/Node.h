// Nodes of the model (type 1009): coordinate systems, an origin and three orthonormal axes in the
// global system. dmsNode holds the frame and follows the body it is fixed on; each construction class
// binds its inputs and computes the frame: from rotation-vector angles (node, nodePNFi), from a point
// alone (nodePoint), from a point and a node's orientation (nodePN), from a point and axis vectors
// (nodePV), from a point and two vectors naming two axes (nodeXY ... nodeZY), as a copy taken at its
// check (copy) or as a reference. dmsNodeSystem is the coordinate system every assembly owns.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/Vector3.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "model/core/CoreServices.h"
#include "model/core/DefaultObjects.h"

// A node is a point that also carries axes: where a point is asked for, a node stands as its origin.
class dmsNode : public dmsPoint {
public:
    dmsNode(int methodCode, int paramCount);
    ~dmsNode() override;

    // A check binds the parameters afresh.
    bool Rebuild() override;
    bool Verify() override;

    // On a body: the design frame is kept and the frame in the body taken; true in every case.
    bool Fixation() override;
    // On a body the design frame returns; then the node is brought up to date.
    void ReleaseFixation() override;

    const CoordinateFrame& get_LSK_in_SKP() const override { return m_LSK_in_SKP; }
    // The origin, where the node stands as a point.
    const Vector3& Position() const { return m_LSK_in_SKP.origin; }

    // The frame from the body's current frame and the frame in the body (while fixed on one).
    const CoordinateFrame& UpdateGlobalFrame();
    // The frame f given in the enclosing assembly's frame (the root as fallback), in the global system.
    const CoordinateFrame& SetFrameRelative(const CoordinateFrame& f);

    CoordinateFrame m_LSK_in_SKP;         // the node: origin and axes (columns) in the global system
    CoordinateFrame m_design_LSK_in_SKP;  // the frame as edited, kept while the model is fixed
    CoordinateFrame m_LSK_in_parent;      // the frame in the body it is fixed on, taken at fixation

protected:
    // Follows the body while fixed on one in a fixed model; else the class's computation, after binding
    // the parameters afresh when a bound slot holds another object than when it was bound.
    bool Recompute() override;
    // The class's computation; false keeps the previous frame.
    virtual bool Compute() = 0;

    // Binds slot i as a point (a point or a node), a vector, a node or a value; false (with the message
    // of MissingParameter) when the slot is empty or holds another kind.
    bool BindPoint(int i, BaseGeom*& out);
    bool BindVector(int i, BaseGeom*& out);
    bool BindNode(int i, dmsNode*& out);
    bool BindAngle(int i, dmsPassport*& out);
    // Each angle must have the dimension of "rad" (a plain number takes it); (5,103) for the first that
    // has not.
    bool CheckAngleUnits(dmsPassport* const* angles, int count) const;
    // Reads the three angles as a rotation vector; false without a message when one has no value.
    bool ReadRotationVector(dmsPassport* const* angles, Vector3& out) const;
    // Remembers what slot i held when it was bound (also an optional slot left unset).
    void KeepBinding(int i, dmsPassport* object) { binding_.push_back({i, object}); }

private:
    // Whether every bound slot still holds what it held when bound.
    bool BindingIsCurrent() const;

    struct BoundSlot {
        int index;
        dmsPassport* object;
    };
    std::vector<BoundSlot> binding_;
};

// The shared base of the node construction classes.
template <class T>
class NodeCommon : public dmsNode {
public:
    using dmsNode::dmsNode;
};

// "node": a rotation vector in the axes of the enclosing assembly, at a centre point.
class dmsNodeEuler : public NodeCommon<dmsNodeEuler> {
public:
    dmsNodeEuler();

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* centre = nullptr;
    dmsPassport* angles[3] = {nullptr, nullptr, nullptr};
};

// "nodePNFi": a rotation vector in the axes of a base node, at a centre point.
class dmsNodeEulerN : public NodeCommon<dmsNodeEulerN> {
public:
    dmsNodeEulerN();

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* centre = nullptr;
    dmsNode* base = nullptr;
    dmsPassport* angles[3] = {nullptr, nullptr, nullptr};
};

// "nodePoint": the enclosing assembly's axes at a point.
class dmsNodeP : public NodeCommon<dmsNodeP> {
public:
    dmsNodeP();

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* centre = nullptr;
};

// "nodePN": another node's axes at a point.
class dmsNodePN : public NodeCommon<dmsNodePN> {
public:
    dmsNodePN();

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* centre = nullptr;
    dmsNode* orientation = nullptr;
};

// "nodePV": a point, a main axis named by a flag along a vector, and optionally a second axis
// ("axisAdd") along a second vector ("vectorAdd").
class dmsNodePV : public NodeCommon<dmsNodePV> {
public:
    dmsNodePV();
    DependencySets CollectDependencies() override;

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    BaseGeom* centre = nullptr;
    dmsPassport* mainAxis = nullptr;
    BaseGeom* direction = nullptr;
    dmsPassport* addAxis = nullptr;    // null when not supplied
    BaseGeom* addDirection = nullptr;  // null when not supplied
};

// "nodeXY" ... "nodeZY" (and the projected aliases "nodePXY" ... "nodePZY"): a point and two vectors;
// the first named axis along the first vector, the second in the plane of both on the second's side.
class dmsNodeTwoVectors : public NodeCommon<dmsNodeTwoVectors> {
public:
    explicit dmsNodeTwoVectors(int methodCode);
    int Order() const { return order_; }

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets& sets) override;

private:
    int order_ = 0;
    BaseGeom* centre = nullptr;
    BaseGeom* first = nullptr;
    BaseGeom* second = nullptr;
};
class dmsNodeXY : public dmsNodeTwoVectors {
public:
    dmsNodeXY();
};
class dmsNodeXZ : public dmsNodeTwoVectors {
public:
    dmsNodeXZ();
};
class dmsNodeYZ : public dmsNodeTwoVectors {
public:
    dmsNodeYZ();
};
class dmsNodeYX : public dmsNodeTwoVectors {
public:
    dmsNodeYX();
};
class dmsNodeZX : public dmsNodeTwoVectors {
public:
    dmsNodeZX();
};
class dmsNodeZY : public dmsNodeTwoVectors {
public:
    dmsNodeZY();
};

// "copy": the copied node's frame as it was when the copy was last checked.
class dmsNodeCopy : public NodeCommon<dmsNodeCopy> {
public:
    dmsNodeCopy();
    // A free copy follows nothing during a calculation.
    int LevelFromParameters() const override { return 0; }

protected:
    bool BindParameters() override;
    bool Compute() override { return true; }
    // Only the body it is fixed on: the copied node is not followed.
    void CollectParameterDependencies(DependencySets&) override {}

private:
    dmsNode* source = nullptr;
};

// A node standing for another node (method REFERENCE): follows it at every recompute.
class dmsNodeRef : public dmsNode {
public:
    dmsNodeRef();

protected:
    bool BindParameters() override;
    bool Compute() override;
    void CollectParameterDependencies(DependencySets&) override {}

private:
    dmsNode* referenced = nullptr;
};

// The colour and visibility of an object the program makes: kept in the object itself, not as
// parameter objects. The colour starts as the project's default for the type.
template <class Base>
class SystemCommon : public Base {
public:
    template <class... Args>
    explicit SystemCommon(Args&&... args)
        : Base(std::forward<Args>(args)...), color_(ProjectDefaultColor(this->TypeCode()))
    {
    }
    std::optional<std::uint32_t> ColorParameter() override { return color_; }
    std::optional<bool> VisibilityParameter() override { return visible_; }
    void SetVisible(bool visible) override { visible_ = visible; }
    void SetColor(std::uint32_t color) override { color_ = color; }

protected:
    // The program's own objects are checked with their users as well: none may lead back to them.
    bool FamilyStep() override { return Base::FamilyStep() && CheckNoUserCycle(this); }

    std::optional<bool> visible_;
    std::optional<std::uint32_t> color_;
};

// The coordinate system of an assembly: the assembly's frame composed with its own (identity unless
// set). It has no parameters, its colour and visibility are its own.
class dmsNodeSystem : public SystemCommon<dmsNode> {
public:
    dmsNodeSystem();

    CoordinateFrame ownFrame;

protected:
    bool Compute() override;
};
