/*
 * Turns attachment descriptions into the frames that the body blocks of an equation object work
 * with. The factories on AttachmentPoint record a kind and its inputs, and Resolve later computes
 * a global frame from them. The Bind variants convert their input to attachment points and meet in
 * Bind, which stores bodies and points and lets FillBodyBlocks write each block's global frame and
 * its frame relative to the part. Objects are held by plain pointers, so they must stay alive
 * while the binding may resolve them. A separate method gathers the geometry and body dependencies
 * of a point binding.
 */
#include "mechanics/forces/BodyBinding.h"

#include <algorithm>

#include "base/Rotation.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "model/core/assembly.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

BaseGeom* GeomOf(dmsPassport* object) { return object ? object->AsResolvedBaseGeom() : nullptr; }

// The position of a point (or of a node standing as one) after bringing it up to date; a failed
// update keeps the last position.
Vector3 PositionOf(dmsPassport* object)
{
    Vector3 position;
    if (BaseGeom* geom = GeomOf(object)) {
        geom->BringUpToDate();
        PointPositionOf(*geom, position);
    }
    return position;
}

Vector3 DirectionOf(dmsPassport* object)
{
    BaseGeom* geom = GeomOf(object);
    if (!geom)
        return {};
    geom->BringUpToDate();
    if (const auto* vector = dynamic_cast<const dmsVector*>(geom))
        return vector->direction;
    return {};
}

}  // namespace

Matrix3 MatrixFromTwoAxes(int firstAxis, const Vector3& firstDirection, int secondAxis, const Vector3& secondDirection)
{
    // The pair of axis numbers picks the order code: 0,1 gives 0; 0,2 gives 1; 1,2 gives 2; 1,0
    // gives 3; 2,0 gives 4; 2,1 gives 5. Any other second axis falls to the default of its first
    // axis, so 0,0 also gives 0.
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
    p.frame = frame;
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

// The second vector and axis precede the first pair here; the types match, so a swapped call still
// compiles and builds other axes.
AttachmentPoint AttachmentPoint::OfTwoAxes(dmsPassport* secondVector, int secondAxis, dmsPassport* firstVector,
                                           int firstAxis, dmsPassport* point)
{
    AttachmentPoint p;
    p.kind = PointTwoAxes;
    p.secondVector = secondVector;
    p.secondAxis = secondAxis;
    p.firstVector = firstVector;
    p.firstAxis = firstAxis;
    p.point = point;
    return p;
}

// Empty, a body without an assembly and an object that is no node all return the default frame; a
// point object sets the origin and leaves the default axes.
CoordinateFrame AttachmentPoint::Resolve(const dmsPassport* body) const
{
    CoordinateFrame out;
    switch (kind) {
    case Empty: break;
    case Assembly:
        if (const assembly* a = body ? body->GetAssembly(true) : nullptr)
            out = a->placement;
        break;
    case Frame: out = frame; break;
    case PointObject: out.origin = PositionOf(point); break;
    case Node:
        if (auto* n = dynamic_cast<dmsNode*>(GeomOf(node))) {
            // The node must be current before its frame is read, or the block would take the pose
            // of an earlier update.
            n->BringUpToDate();
            out = n->get_LSK_in_SKP();
        }
        break;
    case PointAxis:
        out.origin = PositionOf(point);
        out.axes = Matrix3::FromAxis(firstAxis, DirectionOf(firstVector));
        break;
    case PointTwoAxes: {
        out.origin = PositionOf(point);
        const Vector3 first = DirectionOf(firstVector);
        const Vector3 second = DirectionOf(secondVector);
        out.axes = MatrixFromTwoAxes(firstAxis, first, secondAxis, second);
        break;
    }
    }
    return out;
}

// ---- VDCBodyBinding ----

void VDCBodyBinding::Bind(const std::vector<dmsPassport*>& bodies, const std::vector<AttachmentPoint>& points)
{
    bodies_ = bodies;
    points_ = points;
    FillBodyBlocks();
}

void VDCBodyBinding::BindBodies(const std::vector<dmsPassport*>& bodies)
{
    Bind(bodies, std::vector<AttachmentPoint>(bodies.size(), AttachmentPoint::OfAssembly()));
}

void VDCBodyBinding::BindNodes(const std::vector<dmsPassport*>& bodies, const std::vector<dmsPassport*>& nodes)
{
    std::vector<AttachmentPoint> points;
    for (dmsPassport* node : nodes)
        points.push_back(AttachmentPoint::OfNode(node));
    Bind(bodies, points);
}

void VDCBodyBinding::BindPointObjects(const std::vector<dmsPassport*>& bodies, const std::vector<dmsPassport*>& objects)
{
    std::vector<AttachmentPoint> points;
    for (dmsPassport* object : objects)
        points.push_back(AttachmentPoint::OfPoint(object));
    Bind(bodies, points);
}

void VDCBodyBinding::BindPoints(const std::vector<dmsPassport*>& bodies, const std::vector<CoordinateFrame>& frames)
{
    std::vector<AttachmentPoint> points;
    for (const CoordinateFrame& frame : frames)
        points.push_back(AttachmentPoint::OfFrame(frame));
    Bind(bodies, points);
}

void VDCBodyBinding::FillBodyBlocks()
{
    // The negative guard comes before the cast, since -1 would become a huge size. The shortest
    // count wins: 2 blocks, 3 bodies and 1 point fill one block, and the rest stay as they were.
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(vdc_.BodyCount(), 0)), bodies_.size(), points_.size()});
    for (std::size_t i = 0; i < n; ++i) {
        VDCBodyBlock& block = vdc_.Block(static_cast<int>(i));
        block.appliedWrench = {};
        block.secondAppliedWrench = block.appliedWrench;
        block.reactionWrench = block.secondAppliedWrench;
        dmsPassport* body = bodies_[i];
        block.part = dynamic_cast<Part*>(body);
        const CoordinateFrame g = points_[i].Resolve(body);
        block.globalFrame = g;
        const CoordinateFrame b = block.part ? block.part->globalFrame : CoordinateFrame{};
        // For a rotation the transpose is the inverse. With unit axes, a part at (1,0,0) and an
        // attachment at (3,0,0) give a frame origin of (2,0,0) in the part.
        const Matrix3 bt = b.axes.transposed();
        block.frameInPart.origin = bt * (g.origin - b.origin);
        block.frameInPart.axes = bt * g.axes;
    }
}

// ---- VDCPointBinding ----

void VDCPointBinding::CollectDependencies()
{
    // The sets are built afresh and replace the old ones at the end, so entries removed since the
    // last call leave nothing behind.
    DependencySets geometry;
    for (const Entry& entry : entries_) {
        if (entry.kind == 1)
            geometry.AddGeomDependenciesOf(entry.object);
        else
            DependencySets::AddBodyDependency(geometry.bodies, dynamic_cast<Part*>(entry.body));
    }
    for (dmsPassport* object : objects_)
        geometry.AddDependenciesOf(object);
    dependencies_ = geometry;
}
