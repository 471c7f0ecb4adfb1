// The construction objects the program makes itself, never declared in model text: the node, axis
// vectors and coordinate planes that stand for an assembly's coordinate system, the centre point a
// special body keeps, and the points a line exposes as its children. Their geometry is fixed in the
// frame of the enclosing assembly and carried into the global system when they recompute; the first
// four keep their colour and visibility in themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "geometry/construction/Node.h"
#include "geometry/construction/Plane.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"

class dmsVectorSystemCS;

// The origin node of an assembly's coordinate system, linked to its three axis vectors.
class dmsNodeSystemCS : public SystemCommon<dmsNode> {
public:
    dmsNodeSystemCS();
    // Clears the owning-node link of each of its vectors still attached.
    ~dmsNodeSystemCS() override;

    // Links the three axis vectors and makes this node their owner.
    void SetAxisVectors(dmsVectorSystemCS* x, dmsVectorSystemCS* y, dmsVectorSystemCS* z);
    // Called by a vector that goes first: the matching link is cleared.
    void ForgetAxisVector(const dmsVectorSystemCS* vector);
    dmsVectorSystemCS* AxisVector(int axis) const { return axis >= 0 && axis < 3 ? axes_[axis] : nullptr; }

    CoordinateFrame localFrame;  // in the enclosing assembly; the identity

protected:
    bool Compute() override;

private:
    dmsVectorSystemCS* axes_[3] = {nullptr, nullptr, nullptr};
};

// An axis vector of an assembly's coordinate system.
class dmsVectorSystemCS : public SystemCommon<dmsVector> {
public:
    dmsVectorSystemCS();
    // Clears the matching axis link of its node first.
    ~dmsVectorSystemCS() override;

    Vector3 localDirection;  // in the enclosing assembly
    Vector3 localStart;      // in the enclosing assembly
    dmsNodeSystemCS* owningNode = nullptr;
    // Set for the axes of the root model: their arrows are drawn larger.
    std::uint8_t globalAxis = 0;

protected:
    bool Compute() override;
};

// A coordinate plane of an assembly (its normal is the local Z axis).
class dmsPlaneSystem : public SystemCommon<dmsPlane> {
public:
    dmsPlaneSystem();

    CoordinateFrame localFrame;  // in the enclosing assembly

protected:
    bool BindPlaneParameters() override { return true; }
    bool Compute() override;
};

// The centre point a special body keeps; the body writes its local coordinates.
class dmsPointSystem : public SystemCommon<BasePoint> {
public:
    dmsPointSystem();

    Vector3 localCoordinates;  // in the enclosing assembly

protected:
    bool Recompute() override;
};

// A point a line exposes as its child (a vertex of a polyline, the begin point of a cut line). Its
// owner writes its position when the owner recomputes.
class dmsPointGeomChild : public BasePoint {
public:
    // Slot 0 holds the owner, which adopts it as a child; it is internal, listed, entered under name
    // in the owner's name table and depends on the owner alone.
    dmsPointGeomChild(dmsPassport* owner, std::string name);

    std::optional<std::uint32_t> ColorParameter() override { return color_; }
    std::optional<bool> VisibilityParameter() override { return visible_; }
    void SetVisible(bool visible) override { visible_ = visible; }
    void SetColor(std::uint32_t color) override { color_ = color; }
    // What its owner depends on.
    DependencySets CollectDependencies() override;

    int pointStyle = 0;  // 0 dot, 1 cross, 2 thick dot

protected:
    // In a fixed model the owner is brought up to date (it writes the position); else nothing to do.
    bool Recompute() override;

private:
    std::optional<bool> visible_;
    std::optional<std::uint32_t> color_;
};
