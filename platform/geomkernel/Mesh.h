// Facet parameters and the half-edge surface mesh the faceter produces. A mesh "edge" is a
// half-edge: one corner of one triangle, carrying its point and the surface normal there.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/geomkernel/Math.h"

namespace RGK {
namespace Mesh {

// chord: largest distance of a facet from the surface; angle: largest turn of the normal across
// a facet (radians); maxSize: no facet edge longer (0 = no limit).
class FacetData {
public:
    FacetData() = default;
    FacetData(double chord, double angle, double maxSize) : m_chord(chord), m_angle(angle), m_maxSize(maxSize) {}
    double GetChordTolerance() const { return m_chord; }
    double GetAngleTolerance() const { return m_angle; }
    double GetMaxSize() const { return m_maxSize; }

private:
    double m_chord = 0.01;
    double m_angle = 0.5;
    double m_maxSize = 0.0;
};

constexpr std::uint32_t InvalidIndex = 0xffffffffu;

struct PointId {
    std::uint32_t value = InvalidIndex;
    bool operator==(const PointId& o) const { return value == o.value; }
    bool operator!=(const PointId& o) const { return value != o.value; }
};
struct EdgeId {
    std::uint32_t value = InvalidIndex;
    bool operator==(const EdgeId& o) const { return value == o.value; }
    bool operator!=(const EdgeId& o) const { return value != o.value; }
};
struct FaceId {
    std::uint32_t value = InvalidIndex;
    bool operator==(const FaceId& o) const { return value == o.value; }
    bool operator!=(const FaceId& o) const { return value != o.value; }
};

class Face {
public:
    bool IsRemoved() const { return removed; }
    EdgeId GetEdge() const { return edge; }
    EdgeId edge;
    // Index of the kernel face (in Body::GetFaces order) the facet belongs to.
    std::uint32_t sourceFace = 0;
    bool removed = false;
};

class SurfaceMesh {
public:
    struct EdgeRecord {
        PointId point;
        FaceId face;
        EdgeId next, prev, twin;
        Math::Vector3D normal;
        bool removed = false;
    };

    template <class Id>
    class Iterator {
    public:
        Iterator(const SurfaceMesh* mesh, std::uint32_t i, bool validOnly) : m_mesh(mesh), m_i(i), m_valid(validOnly)
        {
            skip();
        }
        Id operator*() const { return Id{m_i}; }
        Iterator& operator++()
        {
            ++m_i;
            skip();
            return *this;
        }
        bool operator==(const Iterator& o) const { return m_i == o.m_i; }
        bool operator!=(const Iterator& o) const { return m_i != o.m_i; }

    private:
        void skip();
        const SurfaceMesh* m_mesh;
        std::uint32_t m_i;
        bool m_valid;
    };
    using PointIterator = Iterator<PointId>;
    using EdgeIterator = Iterator<EdgeId>;
    using FaceIterator = Iterator<FaceId>;

    std::uint32_t GetPointCount() const { return static_cast<std::uint32_t>(m_points.size()); }
    std::uint32_t GetEdgeCount() const { return static_cast<std::uint32_t>(m_edges.size()); }
    std::uint32_t GetFaceCount() const { return static_cast<std::uint32_t>(m_faces.size()); }
    std::uint32_t GetValidEdgeCount() const;
    std::uint32_t GetValidFaceCount() const;

    PointIterator GetPointsBegin() const { return PointIterator(this, 0, false); }
    PointIterator GetPointsEnd() const { return PointIterator(this, GetPointCount(), false); }
    EdgeIterator GetValidEdgesBegin() const { return EdgeIterator(this, 0, true); }
    EdgeIterator GetValidEdgesEnd() const { return EdgeIterator(this, GetEdgeCount(), true); }
    FaceIterator GetValidFacesBegin() const { return FaceIterator(this, 0, true); }
    FaceIterator GetValidFacesEnd() const { return FaceIterator(this, GetFaceCount(), true); }

    const Face& Deref(FaceId f) const { return m_faces.at(f.value); }
    const EdgeRecord& Deref(EdgeId e) const { return m_edges.at(e.value); }
    bool IsRemoved(EdgeId e) const { return m_edges.at(e.value).removed; }
    bool IsRemoved(FaceId f) const { return m_faces.at(f.value).removed; }
    EdgeId GetFaceEdge(FaceId f) const { return m_faces.at(f.value).edge; }
    EdgeId GetEdgeNext(EdgeId e) const { return m_edges.at(e.value).next; }
    EdgeId GetEdgePrev(EdgeId e) const { return m_edges.at(e.value).prev; }
    // The opposite half-edge of the neighbouring triangle; invalid on an open border.
    EdgeId GetEdgeTwin(EdgeId e) const { return m_edges.at(e.value).twin; }
    PointId GetEdgePoint(EdgeId e) const { return m_edges.at(e.value).point; }
    FaceId GetEdgeFace(EdgeId e) const { return m_edges.at(e.value).face; }
    const Math::Vector3D& GetXYZ(PointId p) const { return m_points.at(p.value); }
    const Math::Vector3D& GetXYZ(EdgeId e) const { return m_points.at(m_edges.at(e.value).point.value); }
    const Math::Vector3D& GetNormal(EdgeId e) const { return m_edges.at(e.value).normal; }

    // Building (used by the faceter).
    void Clear();
    PointId AddPoint(const Math::Vector3D& p);
    // A triangle a, b, c (counter-clockwise seen from outside) with per-corner normals.
    FaceId AddTriangle(PointId a, PointId b, PointId c, const Math::Vector3D& na, const Math::Vector3D& nb,
                       const Math::Vector3D& nc, std::uint32_t sourceFace);
    // Pairs every half-edge with the opposite one of the neighbouring triangle.
    void LinkTwins();

private:
    std::vector<Math::Vector3D> m_points;
    std::vector<EdgeRecord> m_edges;
    std::vector<Face> m_faces;
};

template <class Id>
void SurfaceMesh::Iterator<Id>::skip()
{
    if (!m_valid)
        return;
    if constexpr (std::is_same_v<Id, FaceId>) {
        while (m_i < m_mesh->GetFaceCount() && m_mesh->m_faces[m_i].removed)
            ++m_i;
    } else if constexpr (std::is_same_v<Id, EdgeId>) {
        while (m_i < m_mesh->GetEdgeCount() && m_mesh->m_edges[m_i].removed)
            ++m_i;
    }
}

}  // namespace Mesh
}  // namespace RGK
