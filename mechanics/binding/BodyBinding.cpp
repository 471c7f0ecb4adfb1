/*
 * Ties the body blocks of a joint or force element to model bodies and works out where on each
 * body it attaches. An AttachmentPoint records how a frame is named, and Evaluate turns that
 * record into a global frame after bringing the geometry up to date. The Bind variants store
 * bodies and records and end in FillBodyBlocks, which expresses the frames in their parts.
 * Failures are reported by a false answer while usable partial results are still written, so
 * callers must check the answer.
 */
#include "mechanics/binding/BodyBinding.h"

#include <algorithm>

#include "base/Rotation.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

// The geometry of an object a point names; none for an object deleted from the store since the point was
// recorded (a joint whose point went keeps its record until it is checked again), which is not reached.
BaseGeom* GeomOf(dmsPassport* object)
{
    if (!object)
        return nullptr;
    // The liveness test must come before the object is used in any way; the graph is asked about
    // the pointer itself.
    if (const dmsObjectStore* store = dmsObjectStore::Current(); store && !store->dependencyGraph.IsLive(object))
        return nullptr;
    return object->AsResolvedBaseGeom();
}

// The position of a point (or of a node standing as one) after bringing it up to date. A failed update
// keeps the last position and answers false; so does an object that is no point (origin 0).
bool ReadPosition(dmsPassport* object, Vector3& out)
{
    out = {};
    BaseGeom* geom = GeomOf(object);
    if (!geom)
        return false;
    const bool current = geom->BringUpToDate();
    // The position is read before current is tested, so out is filled even after a failed update.
    return PointPositionOf(*geom, out) && current;
}

// A vector's unit direction after bringing it up to date; false (with what could be read) for no
// vector, a failed update or a zero direction.
bool ReadDirection(dmsPassport* object, Vector3& out)
{
    out = {};
    BaseGeom* geom = GeomOf(object);
    if (!geom)
        return false;
    const bool current = geom->BringUpToDate();
    const auto* vector = dynamic_cast<const dmsVector*>(geom);
    if (!vector)
        return false;
    out = vector->direction;
    const double l = length(out);
    if (!(l > 1e-12))
        return false;
    out = out * (1.0 / l);
    return current;
}

// A missing object, or one that is no node, leaves out as the caller set it.
bool ReadNode(dmsPassport* object, CoordinateFrame& out)
{
    auto* node = dynamic_cast<dmsNode*>(GeomOf(object));
    if (!node)
        return false;
    const bool current = node->BringUpToDate();
    out = node->get_LSK_in_SKP();
    return current;
}

bool IsAxisIndex(int axis) { return axis >= 0 && axis <= 2; }

}  // namespace

// Moves the target's motion to a frame fixed on it, by the rigid body formulas. r runs between the
// global origins, so the velocities must be in global axes too. With w = (0,0,2) and r = (1,0,0)
// the velocity gains (0,2,0) and the acceleration (-4,0,0). bound must not be the target itself,
// as its frame is overwritten before r is formed.
void FollowTarget(const PartMotion& target, const CoordinateFrame& relative, PartMotion& bound)
{
    bound.globalFrame = CoordinateFrame::Compose(target.globalFrame, relative);
    bound.frameInAtom = CoordinateFrame::Compose(target.frameInAtom, relative);
    const Vector3 r = bound.globalFrame.origin - target.globalFrame.origin;
    const Vector3& w = target.angularVelocity;
    bound.velocity = target.velocity + cross(w, r);
    bound.angularVelocity = w;
    bound.acceleration = target.acceleration + cross(target.angularAcceleration, r) + cross(w, cross(w, r));
    bound.angularAcceleration = target.angularAcceleration;
}

Matrix3 MatrixFromTwoAxes(int firstAxis, const Vector3& firstDirection, int secondAxis, const Vector3& secondDirection)
{
    // The code passed on names the ordered pair of axes: 0 for x,y, 1 for x,z, 2 for y,z, 3 for
    // y,x, 4 for z,x and 5 for z,y. An impossible pair still gets a code, for example 0 for x,x,
    // so callers that need a sound pair use FrameFromTwoVectors.
    int order = 0;
    switch (firstAxis) {
    case 0: order = secondAxis == 2 ? 1 : 0; break;
    case 1: order = secondAxis == 2 ? 2 : 3; break;
    case 2: order = secondAxis == 1 ? 5 : 4; break;
    default: order = 0; break;
    }
    Matrix3 out = Matrix3::identity();
    rotationFromTwoVectors(order, firstDirection, secondDirection, out);
    return out;
}

// Leaves out untouched when it answers false. The negated length test also refuses a NaN vector.
bool FrameFromTwoVectors(int principalAxis, const Vector3& principal, int otherAxis, const Vector3& toward,
                         Matrix3& out)
{
    if (!IsAxisIndex(principalAxis) || !IsAxisIndex(otherAxis) || principalAxis == otherAxis)
        return false;
    const double l = length(principal);
    if (!(l > 1e-12))
        return false;
    out = MatrixFromTwoAxes(principalAxis, principal * (1.0 / l), otherAxis, toward);
    return true;
}

// ---- AttachmentPoint ----

AttachmentPoint AttachmentPoint::OfAssembly()
{
    AttachmentPoint p;
    p.kind = Assembly;
    return p;
}

AttachmentPoint AttachmentPoint::OfFrame(const CoordinateFrame& frame)
{
    AttachmentPoint p;
    p.kind = Frame;
    // Copies of the record share this one constant frame. SameRecord compares the pointers, so two
    // records made separately from equal frames count as different.
    p.frame = std::make_shared<const CoordinateFrame>(frame);
    return p;
}

AttachmentPoint AttachmentPoint::OfPoint(dmsPassport* point)
{
    AttachmentPoint p;
    p.kind = PointObject;
    p.point = point;
    return p;
}

AttachmentPoint AttachmentPoint::OfNode(dmsPassport* node)
{
    AttachmentPoint p;
    p.kind = Node;
    p.node = node;
    return p;
}

AttachmentPoint AttachmentPoint::OfAxis(dmsPassport* vector, int axis, dmsPassport* point)
{
    AttachmentPoint p;
    p.kind = PointAxis;
    p.firstVector = vector;
    p.firstAxis = axis;
    p.point = point;
    return p;
}

AttachmentPoint AttachmentPoint::OfTwoAxes(dmsPassport* firstVector, int firstAxis, dmsPassport* secondVector,
                                           int secondAxis, dmsPassport* point)
{
    AttachmentPoint p;
    p.kind = PointTwoAxes;
    p.firstVector = firstVector;
    p.firstAxis = firstAxis;
    p.secondVector = secondVector;
    p.secondAxis = secondAxis;
    p.point = point;
    return p;
}

// Drops the verdict of Evaluate, so a failed record gives whatever frame could be read; use
// Evaluate where soundness matters.
CoordinateFrame AttachmentPoint::Resolve(const dmsPassport* body) const
{
    CoordinateFrame out;
    Evaluate(body, out);
    return out;
}

bool AttachmentPoint::Evaluate(const dmsPassport* body, CoordinateFrame& out) const
{
    // Reset first, so parts that cannot be read keep their defaults instead of values from an
    // earlier call.
    out = CoordinateFrame{};
    switch (kind) {
    case Empty: return false;
    case Assembly:
        if (const assembly* a = body ? body->GetAssembly(true) : nullptr) {
            out = a->placement;
            return true;
        }
        return false;
    case Frame:
        if (frame)
            out = *frame;
        return true;
    case PointObject: return ReadPosition(point, out.origin);
    case Node: return ReadNode(node, out);
    case PointAxis: {
        Vector3 d;
        // Both reads run before the verdict, so a failed point does not keep the direction from
        // being used.
        const bool placed = ReadPosition(point, out.origin);
        const bool directed = ReadDirection(firstVector, d);
        out.axes = Matrix3::FromAxis(firstAxis, d);
        return placed && directed && IsAxisIndex(firstAxis);
    }
    case PointTwoAxes: {
        Vector3 toward, principal;
        const bool placed = ReadPosition(point, out.origin);
        const bool leaning = ReadDirection(firstVector, toward);
        const bool directed = ReadDirection(secondVector, principal);
        // A frame is still made for the force elements, which take what they are given.
        const bool framed = FrameFromTwoVectors(secondAxis, principal, firstAxis, toward, out.axes);
        if (!framed)
            out.axes = MatrixFromTwoAxes(secondAxis, principal, firstAxis, toward);
        return placed && leaning && directed && framed;
    }
    }
    return false;
}

// ---- VDCBodyBinding ----

bool VDCBodyBinding::Bind(const std::vector<dmsPassport*>& bodies, const std::vector<AttachmentPoint>& points)
{
    bodies_ = bodies;
    points_ = points;
    return FillBodyBlocks();
}

bool VDCBodyBinding::Bind(const std::vector<dmsPassport*>& bodies, const std::vector<AttachmentPoint>& points,
                          const std::vector<Part*>& parts)
{
    bodies_ = bodies;
    points_ = points;
    // A parts list of the wrong length is ignored, and the bodies themselves are then cast to
    // parts.
    return FillBodyBlocks(parts.size() == bodies.size() ? &parts : nullptr);
}

bool VDCBodyBinding::BindBodies(const std::vector<dmsPassport*>& bodies)
{
    // Gives every body a record of its own enclosing assembly, so the frames may differ from body
    // to body.
    return Bind(bodies, std::vector<AttachmentPoint>(bodies.size(), AttachmentPoint::OfAssembly()));
}

bool VDCBodyBinding::BindNodes(const std::vector<dmsPassport*>& bodies, const std::vector<dmsPassport*>& nodes)
{
    std::vector<AttachmentPoint> points;
    for (dmsPassport* node : nodes)
        points.push_back(AttachmentPoint::OfNode(node));
    // A node count that differs from the body count is not refused here but makes the fill answer
    // false.
    return Bind(bodies, points);
}

bool VDCBodyBinding::BindPointObjects(const std::vector<dmsPassport*>& bodies, const std::vector<dmsPassport*>& objects)
{
    std::vector<AttachmentPoint> points;
    for (dmsPassport* object : objects)
        points.push_back(AttachmentPoint::OfPoint(object));
    return Bind(bodies, points);
}

bool VDCBodyBinding::BindPoints(const std::vector<dmsPassport*>& bodies, const std::vector<CoordinateFrame>& frames)
{
    std::vector<AttachmentPoint> points;
    for (const CoordinateFrame& frame : frames)
        points.push_back(AttachmentPoint::OfFrame(frame));
    return Bind(bodies, points);
}

namespace {

// Whether the two records name the same objects the same way, so that they give the same frame for any
// body (a record of the enclosing assembly depends on the body).
bool SameRecord(const AttachmentPoint& a, const AttachmentPoint& b)
{
    return a.kind == b.kind && a.kind != AttachmentPoint::Assembly && a.firstAxis == b.firstAxis &&
           a.secondAxis == b.secondAxis && a.frame == b.frame && a.point == b.point && a.node == b.node &&
           a.firstVector == b.firstVector && a.secondVector == b.secondVector;
}

}  // namespace

// Fills as many blocks as there are bodies and points, and is sound only if the three counts
// agree, every record evaluates and every block gets a part. Two blocks with two bodies but one
// point fill block 0 and answer false.
bool VDCBodyBinding::FillBodyBlocks(const std::vector<Part*>* parts)
{
    const auto count = static_cast<std::size_t>(std::max(vdc_.BodyCount(), 0));
    const std::size_t n = std::min({count, bodies_.size(), points_.size()});
    bool sound = n == count && bodies_.size() == count && points_.size() == count;
    CoordinateFrame previous;
    bool previousEvaluated = false;
    for (std::size_t i = 0; i < n; ++i) {
        VDCBodyBlock& block = vdc_.Block(static_cast<int>(i));
        // Loads left from an earlier binding are cleared, so they cannot act on the newly bound
        // body.
        if (block.HasMotion())
            block.Motion().appliedWrench = {};
        block.ClearHeldWrenches();
        dmsPassport* body = bodies_[i];
        block.part = parts ? (*parts)[i] : dynamic_cast<Part*>(body);
        // Most joints hold one record for both bodies (the joint's point): a record evaluated soundly just
        // before is not read again.
        CoordinateFrame g = previous;
        // When the record is shared, g already holds the previous frame and Evaluate is not
        // called. A record that failed is tried again for the next body.
        const bool evaluated =
            (i > 0 && previousEvaluated && SameRecord(points_[i], points_[i - 1])) || points_[i].Evaluate(body, g);
        previous = g;
        previousEvaluated = evaluated;
        sound = sound && evaluated && block.part;
        const CoordinateFrame b = block.part ? block.part->globalFrame() : CoordinateFrame{};
        const Matrix3 bt = b.axes.transposed();
        // Takes the global frame into the part's axes. For a part at (1,0,0) whose x axis points
        // along global y, an attachment at (1,2,0) gets the local origin (2,0,0).
        block.frameInPart.origin = bt * (g.origin - b.origin);
        block.frameInPart.axes = bt * g.axes;
        // A block on a body at rest reads its global frame from the frame in its part, which is then g.
        if (block.HasMotion() || (block.part && block.part->HasMotion()))
            block.Motion().globalFrame = g;
    }
    return sound;
}

// Releases the whole binding, not just the one body, so Bind must run again before further use.
// The body must still be alive for the cast. False means that nothing was held and nothing
// changed.
bool VDCBodyBinding::ForgetBody(const dmsPassport* body)
{
    if (!body)
        return false;
    const auto* part = dynamic_cast<const Part*>(body);
    bool holds = std::find(bodies_.begin(), bodies_.end(), body) != bodies_.end();
    // The blocks are searched as well, because a parts list may have given them parts that differ
    // from the recorded bodies.
    for (int i = 0; i < vdc_.BodyCount(); ++i)
        holds = holds || (part && vdc_.Block(i).part == part);
    if (!holds)
        return false;
    bodies_.clear();
    points_.clear();
    for (int i = 0; i < vdc_.BodyCount(); ++i)
        vdc_.Block(i).part = nullptr;
    return true;
}

// ---- VDCPointBinding ----

void VDCPointBinding::CollectDependencies()
{
    // Collected in a fresh set and assigned at the end, so dependencies of entries since removed
    // do not linger.
    DependencySets geometry;
    for (const Entry& entry : entries_) {
        // An entry of kind 1 depends on the geometry of its object; any other kind depends on its
        // body, taken as a part.
        if (entry.kind == 1)
            geometry.AddGeomDependenciesOf(entry.object);
        else
            DependencySets::AddBodyDependency(geometry.bodies, dynamic_cast<Part*>(entry.body));
    }
    for (dmsPassport* object : objects_)
        geometry.AddDependenciesOf(object);
    dependencies_ = geometry;
}
