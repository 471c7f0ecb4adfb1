/*
 * Gives expressions the coordinates of nodes, points and vectors, and the distance between two
 * positions. For each supported id, one lookup returns a units callback, which refuses arguments
 * of the wrong kind with a logged message and otherwise answers with a length, and the other
 * returns an evaluate callback. Evaluation resolves the named objects, brings them up to date and
 * only then reads global values through the installed service tables. Coordinates then pass
 * through an inverse frame, and the function id selects the axis. Failures here leave as
 * exceptions.
 */
#include "model/expressions/GeometryBuiltins.h"

#include <cmath>

#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/values/TreeResults.h"

ObjectGeometryServices& ObjectGeometry()
{
    // One table for the whole program, created on the first call with null pointers. Services
    // installed through the returned reference are seen by every later call.
    static ObjectGeometryServices services;
    return services;
}

namespace {

// The ids of one family are consecutive in the order x, y, z, so subtracting the first id gives
// the axis: 223 - 222 = 1, which is y.
constexpr std::int32_t kWorldX = 219, kWorldZ = 221, kLocalX = 222, kLocalZ = 224, kDistancePP = 225;

[[noreturn]] void Throw() { throw MekvoraException(); }

enum class Kind { None, Node, Vector, Point };

// An object counts only when its type code and the matching service agree. A service that is not
// installed therefore yields None, and the callbacks refuse the object.
Kind KindOf(dmsPassport* object)
{
    if (!object)
        return Kind::None;
    const NodeServices& nodes = Nodes();
    const ObjectGeometryServices& geometry = ObjectGeometry();
    if (object->TypeCode() == typecode::BASE_NODE && nodes.IsNode && nodes.IsNode(object))
        return Kind::Node;
    if (object->TypeCode() == typecode::BASE_VECTOR && geometry.IsVector && geometry.IsVector(object))
        return Kind::Vector;
    if (object->TypeCode() == typecode::BASE_POINT && geometry.IsPoint && geometry.IsPoint(object))
        return Kind::Point;
    return Kind::None;
}

// The object named by argument k of the call, through its aliases and references; null for an argument
// that names no object.
dmsPassport* ObjectArgument(const vdExpression& e, const vdTreeExpr* node, int k)
{
    // An index past the last child gives null as well, and KindOf turns null into None, so the
    // callbacks need no argument count check of their own.
    if (!node || k >= node->ChildCount() || !node->Child(k) || node->Child(k)->op != 2)
        return nullptr;
    dmsPassport* object = e.NodeObject(node->Child(k));
    return object ? object->GetTarget() : nullptr;
}

TreeUnits Length()
{
    TreeUnits out;
    out.unit.factor = 1.0;
    out.unit.exponents[kLength] = 1;
    out.unit.quantityCode = kQuantityLength;
    return out;
}

// A missing service counts as a failed update, which the evaluate callbacks turn into an
// exception.
bool BringUpToDate(dmsPassport* object, Kind kind)
{
    if (kind == Kind::Node) {
        const NodeServices& nodes = Nodes();
        return nodes.BringUpToDate && nodes.BringUpToDate(object);
    }
    const ObjectGeometryServices& geometry = ObjectGeometry();
    return geometry.BringUpToDate && geometry.BringUpToDate(object);
}

// The global position of a node (its origin) or a point.
Vector3 Position(dmsPassport* object, Kind kind)
{
    if (kind == Kind::Node) {
        CoordinateFrame frame;
        if (!Nodes().GlobalFrame || !Nodes().GlobalFrame(object, frame))
            Throw();
        return frame.origin;
    }
    Vector3 p;
    if (!ObjectGeometry().PointPosition || !ObjectGeometry().PointPosition(object, p))
        Throw();
    return p;
}

Vector3 Components(dmsPassport* object)
{
    Vector3 v;
    if (!ObjectGeometry().VectorComponents || !ObjectGeometry().VectorComponents(object, v))
        Throw();
    return v;
}

// The coordinates of object in frame f (the inverse of a global frame): positions with rotation and
// origin, vector components with the rotation alone, 0 for anything else.
Vector3 InFrame(const CoordinateFrame& f, dmsPassport* object, Kind kind)
{
    switch (kind) {
    case Kind::Node:
    case Kind::Point: return f.toGlobal(Position(object, kind));
    // A vector has no position, so the frame's origin must not shift it. With unrotated axes and
    // an origin offset of -5 in x, a point at x = 7 gives 2 while a vector component of 7 stays 7.
    case Kind::Vector: return f.axes * Components(object);
    default: return Vector3{};
    }
}

double Component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

void WorldUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    if (KindOf(ObjectArgument(e, node, 0)) == Kind::None) {
        logError(26, 82);
        Throw();
    }
    out = Length();
}

void WorldEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double*)
{
    dmsPassport* object = ObjectArgument(e, node, 0);
    const Kind kind = KindOf(object);
    // The update has to come before InFrame, which reads the position or components as they stand.
    if (kind == Kind::None || !BringUpToDate(object, kind))
        Throw();
    // In the system of the model that holds the expression: the identity for the root model.
    CoordinateFrame g;
    const dmsPassport* owner = e.Owner();
    const assembly* model = owner ? owner->GetAssembly(true) : nullptr;
    // The placement is stored already inverted, so it goes to InFrame as it is; LocalEvaluate has
    // to invert its frame first.
    if (model)
        g = model->inversePlacement;
    out = dmsTreeResult{};
    out.value = Component(InFrame(g, object, kind), node->op - kWorldX);
}

void LocalUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    // The first argument supplies the frame and must be a node; the second is what gets measured
    // and may also be a point or a vector.
    if (KindOf(ObjectArgument(e, node, 0)) != Kind::Node || KindOf(ObjectArgument(e, node, 1)) == Kind::None) {
        logError(26, 82);
        Throw();
    }
    out = Length();
}

void LocalEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double*)
{
    dmsPassport* frameNode = ObjectArgument(e, node, 0);
    dmsPassport* object = ObjectArgument(e, node, 1);
    const Kind kind = KindOf(object);
    // The kinds are tested first, so a null object never reaches an update. Both objects are
    // updated before the frame is read.
    if (KindOf(frameNode) != Kind::Node || kind == Kind::None || !BringUpToDate(frameNode, Kind::Node) ||
        !BringUpToDate(object, kind))
        Throw();
    CoordinateFrame frame;
    if (!Nodes().GlobalFrame || !Nodes().GlobalFrame(frameNode, frame))
        Throw();
    out = dmsTreeResult{};
    // The node's frame leads from local to global coordinates, so its inverse is needed to express
    // a global position in it.
    out.value = Component(InFrame(CoordinateFrame::Inverse(frame), object, kind), node->op - kLocalX);
}

bool IsNodeOrPoint(Kind kind) { return kind == Kind::Node || kind == Kind::Point; }

void DistanceUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    // Vectors are refused because they have no position to measure from.
    if (!IsNodeOrPoint(KindOf(ObjectArgument(e, node, 0))) || !IsNodeOrPoint(KindOf(ObjectArgument(e, node, 1)))) {
        logError(26, 83);
        Throw();
    }
    out = Length();
}

void DistanceEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double*)
{
    dmsPassport* a = ObjectArgument(e, node, 0);
    dmsPassport* b = ObjectArgument(e, node, 1);
    const Kind ka = KindOf(a);
    const Kind kb = KindOf(b);
    if (!IsNodeOrPoint(ka) || !IsNodeOrPoint(kb) || !BringUpToDate(a, ka) || !BringUpToDate(b, kb))
        Throw();
    // Both positions are global, so no frame is needed: a difference of (3, 4, 0) gives 5.
    const Vector3 d = Position(a, ka) - Position(b, kb);
    double distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Positions that coincide up to rounding give exactly 0, so an expression can compare the
    // result with zero.
    if (std::fabs(distance) <= 1e-8)
        distance = 0.0;
    out = dmsTreeResult{};
    out.value = distance;
}

}  // namespace

// Must cover the same ids as GeometryEvalCallback, so that a function whose units can be checked
// can also be evaluated.
BuiltinUnitCallback GeometryUnitCallback(std::int32_t id)
{
    if (id >= kWorldX && id <= kWorldZ)
        return &WorldUnits;
    if (id >= kLocalX && id <= kLocalZ)
        return &LocalUnits;
    return id == kDistancePP ? &DistanceUnits : nullptr;
}

BuiltinEvalCallback GeometryEvalCallback(std::int32_t id)
{
    if (id >= kWorldX && id <= kWorldZ)
        return &WorldEvaluate;
    if (id >= kLocalX && id <= kLocalZ)
        return &LocalEvaluate;
    return id == kDistancePP ? &DistanceEvaluate : nullptr;
}
