// Where an equation object (a joint, a motion, a force element, a condition) attaches to its bodies: an
// attachment point of one of six kinds, resolved to a global frame at bind, fixation and release, and the
// binding that turns the attached bodies and their points into the per-body blocks of the object.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/Vector3.h"
#include "model/core/DependencySets.h"

class dmsPassport;
class Part;
class VDCBase;

// A frame whose axis a1 is d1 and whose axis a2 lies in the plane of d1 and d2 (rotationFromTwoVectors
// with the order code that the two axis indexes name). Unchecked: equal axes still pick a code, and d1 is
// used as given (callers pass unit directions).
Matrix3 MatrixFromTwoAxes(int firstAxis, const Vector3& firstDirection, int secondAxis, const Vector3& secondDirection);

// The orthonormal frame with axis `principalAxis` along `principal` and axis `otherAxis` in the plane of
// `principal` and `toward`, on toward's side (rotationFromTwoVectors with the order code of the pair; for
// a `toward` parallel to `principal` that operation picks a perpendicular of its own). False, out left as
// it was, for equal axes, an axis outside 0..2 or a zero principal.
bool FrameFromTwoVectors(int principalAxis, const Vector3& principal, int otherAxis, const Vector3& toward,
                         Matrix3& out);

struct PartMotion;

// The motion of a body welded to another, as the run gives it to the further bodies of one atom: its frame is
// the target's composed with `relative` (the bound body's frame in the target's), its frame in the atom likewise,
// its angular velocity and acceleration are the target's, and its origin moves as a point of the target does.
void FollowTarget(const PartMotion& target, const CoordinateFrame& relative, PartMotion& bound);

class AttachmentPoint {
public:
    enum Kind : std::int32_t {
        Empty = -1,       // only while being constructed
        Assembly = 0,     // the frame of the assembly that encloses the body
        Frame = 1,        // a stored frame
        PointObject = 2,  // a point's position, global axes
        Node = 3,         // a node's frame
        PointAxis = 4,    // a point's position, one axis along a vector
        PointTwoAxes = 5  // a point's position, two axes from two vectors
    };

    static AttachmentPoint OfAssembly();
    static AttachmentPoint OfFrame(const CoordinateFrame& frame);
    static AttachmentPoint OfPoint(dmsPassport* point);
    static AttachmentPoint OfNode(dmsPassport* node);
    // Origin at the point, axis `axis` along the vector (Matrix3::FromAxis).
    static AttachmentPoint OfAxis(dmsPassport* vector, int axis, dmsPassport* point);
    // Origin at the point; axis `secondAxis` along the second vector, axis `firstAxis` in the plane of the
    // two vectors on the first one's side (FrameFromTwoVectors: the second vector is the principal one).
    static AttachmentPoint OfTwoAxes(dmsPassport* firstVector, int firstAxis, dmsPassport* secondVector, int secondAxis,
                                     dmsPassport* point);

    // The global frame of the point for a body of the model. The referenced objects are brought up to
    // date first (a failure keeps their last geometry); an empty point gives the identity frame.
    CoordinateFrame Resolve(const dmsPassport* body) const;
    // The same frame, and whether it is sound: false when an object the point names is missing, is not
    // of its kind or cannot be brought up to date, a direction is zero, an axis index lies outside 0..2,
    // the two axes of kind 5 are one axis, the body of kind 0 has no assembly, or the point is empty.
    bool Evaluate(const dmsPassport* body, CoordinateFrame& out) const;

    Kind kind = Empty;
    std::int32_t firstAxis = 0;
    std::int32_t secondAxis = 0;
    // Kind 1: the stored frame, shared by the copies of the point (a joint's bodies, the binding's list),
    // so that a point of another kind holds none.
    std::shared_ptr<const CoordinateFrame> frame;
    dmsPassport* point = nullptr;
    dmsPassport* node = nullptr;
    // Kind 4: the vector and its axis. Kind 5: the first vector leans its axis, the second gives its own.
    dmsPassport* firstVector = nullptr;
    dmsPassport* secondVector = nullptr;
};

// The bodies of one equation object and their attachment points (entry i belongs to body i).
class VDCBodyBinding {
public:
    explicit VDCBodyBinding(VDCBase& vdc) : vdc_(vdc) {}

    // Each replaces both lists and fills the blocks (FillBodyBlocks, whose answer it gives).
    bool Bind(const std::vector<dmsPassport*>& bodies, const std::vector<AttachmentPoint>& points);
    // The same, the solver part of each body given by the caller, who knows it (one per body).
    bool Bind(const std::vector<dmsPassport*>& bodies, const std::vector<AttachmentPoint>& points,
              const std::vector<Part*>& parts);
    bool BindBodies(const std::vector<dmsPassport*>& bodies);
    bool BindNodes(const std::vector<dmsPassport*>& bodies, const std::vector<dmsPassport*>& nodes);
    bool BindPointObjects(const std::vector<dmsPassport*>& bodies, const std::vector<dmsPassport*>& points);
    bool BindPoints(const std::vector<dmsPassport*>& bodies, const std::vector<CoordinateFrame>& frames);

    // For the first n blocks (n the smallest of the object's body count, the bodies and the points
    // bound): every wrench zero, the body's solver part, the resolved global frame and the same frame
    // in the body's current frame. Blocks from n on are left as they are. True when the binding is
    // complete and sound: one body and one point per block, every body a solver part and every point
    // evaluated (AttachmentPoint::Evaluate). Force elements fill what they can; joints refuse otherwise.
    bool FillBodyBlocks() { return FillBodyBlocks(nullptr); }
    // A body being deleted: when the binding or a block of the object holds it, both lists are emptied
    // and every block loses its part, so that nothing keeps the body; true when it did so.
    bool ForgetBody(const dmsPassport* body);

    const std::vector<dmsPassport*>& Bodies() const { return bodies_; }
    const std::vector<AttachmentPoint>& Points() const { return points_; }

private:
    // With parts, the part of body i is parts[i]; without, it is looked for.
    bool FillBodyBlocks(const std::vector<Part*>* parts);

    VDCBase& vdc_;
    std::vector<dmsPassport*> bodies_;
    std::vector<AttachmentPoint> points_;
};

// Further objects whose dependencies a force element takes over (the geometry and sensors its forces
// read besides its own attachments).
class VDCPointBinding {
public:
    struct Entry {
        dmsPassport* object = nullptr;
        std::int32_t kind = 0;  // 1: the object's own geometry; else: its body
        dmsPassport* body = nullptr;
    };

    void SetEntries(std::vector<Entry> entries) { entries_ = std::move(entries); }
    void SetObjects(std::vector<dmsPassport*> objects) { objects_ = std::move(objects); }
    // The geometry of the kind-1 entries, the bodies of the others and the dependencies of the
    // variable objects, gathered afresh.
    void CollectDependencies();

    const std::vector<Entry>& Entries() const { return entries_; }
    const std::vector<dmsPassport*>& Objects() const { return objects_; }
    const DependencySets& Dependencies() const { return dependencies_; }

private:
    std::vector<Entry> entries_;
    std::vector<dmsPassport*> objects_;
    DependencySets dependencies_;
};
