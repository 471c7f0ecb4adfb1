// Kernel topology (bodies, faces, loops, edges, vertices) and the attributes bodies carry.
// Handles share their shape; BodyManager::Copy makes an independent copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/geomkernel/Common.h"
#include "platform/geomkernel/Geometry.h"
#include "platform/geomkernel/Math.h"

namespace RGK {
namespace Mesh {
class FacetData;
}

namespace Attributes {

enum class Type : int { Double = 3, Int = 5 };

class Definition {
public:
    Definition() = default;
    Definition(std::string name, Type type) : m_name(std::move(name)), m_type(type), m_set(true) {}
    const std::string& GetName() const { return m_name; }
    Type GetType() const { return m_type; }
    bool IsEmpty() const { return !m_set; }

private:
    std::string m_name;
    Type m_type = Type::Int;
    bool m_set = false;
};

// A typed value attached to a topol; copies of the handle see the same value.
class Attribute {
public:
    Attribute() = default;
    explicit Attribute(const Definition& definition);
    const Definition& GetDefinition() const;
    Common::Result GetInt(int& value) const;
    Common::Result GetDouble(double& value) const;
    Common::Result SetInt(int value);
    Common::Result SetDouble(double value);
    bool IsEmpty() const { return !m_record; }
    // A new independent attribute with the same definition and value.
    Attribute Clone() const;

private:
    struct Record;
    std::shared_ptr<Record> m_record;
};

}  // namespace Attributes

namespace Topols {

struct TopolImpl;
class Body;
class Face;
class Edge;
class Vertex;
class Loop;

class Topol {
public:
    Topol();
    bool IsEmpty() const;
    std::size_t GetHash() const;
    bool operator==(const Topol& other) const;
    bool operator!=(const Topol& other) const { return !(*this == other); }
    // Encloses the topol; may exceed it by the linear precision.
    Common::Result FindBoundingBox(const Common::Context& c, Math::BoundingBox& box) const;
    // A box that holds the body, found quickly: it may be larger than the tight one of FindBoundingBox
    // (by the shape's tolerances and the spread of its surfaces' control points).
    Common::Result FindEnclosingBox(const Common::Context& c, Math::BoundingBox& box) const;
    const std::vector<Attributes::Attribute>& GetAttributes() const;
    Common::Result AddAttribute(const Common::Context& c, const Attributes::Definition& definition,
                                Attributes::Attribute& attribute);

    const std::shared_ptr<TopolImpl>& impl() const { return m_impl; }
    explicit Topol(std::shared_ptr<TopolImpl> impl) : m_impl(std::move(impl)) {}

protected:
    std::shared_ptr<TopolImpl> m_impl;
};

class Vertex : public Topol {
public:
    Vertex() = default;
    explicit Vertex(const Topol& t) : Topol(t) {}
    Geometry::Point GetPoint() const;
};

// Edge types of CheckType: 0 a wire edge (no face), 1 between two faces, 2 on one face only (the
// border of a sheet), 3 a seam (the same face on both sides).
class Edge : public Topol {
public:
    Edge() = default;
    explicit Edge(const Topol& t) : Topol(t) {}
    // The curve and interval run from vertex 1 to vertex 2 (the curve is reversed where needed).
    Geometry::Curve GetCurve() const;
    Math::Interval GetInterval() const;
    Vertex GetVertex1() const;
    Vertex GetVertex2() const;
    bool IsEdgeOpen() const;
    Common::Result FindLength(const Common::Context& c, double& length) const;
    Common::Result FindFaces(std::vector<Face>& faces) const;
    Common::Result CheckType(const Common::Context& c, double angularPrecision, int& type) const;
    // result 1: the point lies on the edge within the tolerance, 0: it does not.
    Common::Result CheckPoint(const Common::Context& c, const Math::Vector3D& point, double tolerance,
                              int& result) const;
};

// Loop types: 3 the outer loop of a face, 4 an inner loop (a hole).
class Loop : public Topol {
public:
    Loop() = default;
    explicit Loop(const Topol& t) : Topol(t) {}
    int GetLoopType() const;
    Common::Result FindEdges(std::vector<Edge>& edges) const;
};

class Face : public Topol {
public:
    Face() = default;
    explicit Face(const Topol& t) : Topol(t) {}
    Geometry::Surface GetSurface() const;
    // True when the face's normal is the surface's normal, false when opposite.
    bool GetOrientation() const;
    Common::Result GetLoops(std::vector<Loop>& loops) const;
    Common::Result FindOuterEdges(std::vector<Edge>& edges) const;
    Common::Result FindUVBox(Math::UVBox& box) const;
    // result 1: on the face (inside its boundary, within the tolerance of its surface), 0: not.
    Common::Result CheckPoint(const Common::Context& c, const Math::Vector3D& point, double tolerance,
                              int& result) const;
    Common::Result FindArea(const Common::Context& c, double& area) const;
};

// Body types: 1 acorn (vertices only), 2 wire, 3 sheet, 4 solid; 0 for an empty body.
class Body : public Topol {
public:
    enum BodyType : int { Empty = 0, Acorn = 1, Wire = 2, Sheet = 3, Solid = 4 };
    Body() = default;
    explicit Body(const Topol& t) : Topol(t) {}

    int GetBodyType() const;
    unsigned GetFaceCount() const;
    unsigned GetEdgeCount() const;
    unsigned GetVertexCount() const;
    Face GetFace(unsigned i) const;
    Edge GetEdge(unsigned i) const;
    Vertex GetVertex(unsigned i) const;
    std::vector<Face> GetFaces() const;
    std::vector<Edge> GetEdges() const;
    std::vector<Vertex> GetVertices() const;
    // Solids: result 1 inside or on the boundary within the tolerance, 0 outside.
    Common::Result CheckPoint(const Common::Context& c, const Math::Vector3D& point, double tolerance,
                              int& result) const;
};

class Part {
public:
    // Exact integration over the body: volume for solids, area for sheets, length for wires,
    // times the density. The facet data is accepted for callers and not needed.
    static Common::Result EvaluateMassInertialProperties(const Common::Context& c, const Body& body, double density,
                                                         const Mesh::FacetData& facets,
                                                         Math::MassInertialProperties& properties);
};

}  // namespace Topols
}  // namespace RGK
