// Where a force element (or a motion, or a joint) attaches to its bodies: an attachment point of one
// of six kinds, resolved to a global frame at bind, fixation and release, and the bindings that turn
// the attached bodies and their points into the per-body blocks of an equation object.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/Vector3.h"
#include "model/core/DependencySets.h"

class dmsPassport;
class VDCBase;

// A frame whose axis a1 is d1 and whose axis a2 lies in the plane of d1 and d2 (rotationFromTwoVectors
// with the order code that the two axis indexes name).
Matrix3 MatrixFromTwoAxes(int firstAxis, const Vector3& firstDirection, int secondAxis, const Vector3& secondDirection);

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
    static AttachmentPoint OfAxis(dmsPassport* vector, int axis, dmsPassport* point);
    static AttachmentPoint OfTwoAxes(dmsPassport* secondVector, int secondAxis, dmsPassport* firstVector, int firstAxis,
                                     dmsPassport* point);

    // The global frame of the point for a body of the model. The referenced objects are brought up to
    // date first (a failure keeps their last geometry); an empty point gives the identity frame.
    CoordinateFrame Resolve(const dmsPassport* body) const;

    Kind kind = Empty;
    CoordinateFrame frame;
    dmsPassport* point = nullptr;
    dmsPassport* node = nullptr;
    dmsPassport* firstVector = nullptr;
    dmsPassport* secondVector = nullptr;
    std::int32_t firstAxis = 0;
    std::int32_t secondAxis = 0;
};

// The bodies of one equation object and their attachment points (entry i belongs to body i).
class VDCBodyBinding {
public:
    explicit VDCBodyBinding(VDCBase& vdc) : vdc_(vdc) {}

    void Bind(const std::vector<dmsPassport*>& bodies, const std::vector<AttachmentPoint>& points);
    void BindBodies(const std::vector<dmsPassport*>& bodies);
    void BindNodes(const std::vector<dmsPassport*>& bodies, const std::vector<dmsPassport*>& nodes);
    void BindPointObjects(const std::vector<dmsPassport*>& bodies, const std::vector<dmsPassport*>& points);
    void BindPoints(const std::vector<dmsPassport*>& bodies, const std::vector<CoordinateFrame>& frames);

    // For the first n blocks (n the smallest of the object's body count, the bodies and the points
    // bound): every wrench zero, the body's solver part, the resolved global frame and the same frame
    // in the body's current frame. Blocks from n on are left as they are.
    void FillBodyBlocks();

    const std::vector<dmsPassport*>& Bodies() const { return bodies_; }
    const std::vector<AttachmentPoint>& Points() const { return points_; }

private:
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
