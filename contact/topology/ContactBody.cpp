/*
 * Builds the contact topology of a kernel body and keeps the bounding nodes and containment tests
 * of bodies. MakeRGKBodyTopology measures the body and its faces, creates the sub-topologies and
 * links edges, vertices and faces through weak pointers. Update then turns the stored sizes and
 * centres into bounding nodes, so those must be set first. Kernel bodies get boxes, or a point for
 * an acorn, while bodies described by an analytic surface get a sphere or a sphere-line chosen by
 * their proportions. Containment is asked of the kernel or of that surface.
 */
#include "contact/topology/ContactBody.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "contact/topology/ContactVertex.h"

namespace Mekvora::Contact::Topology {

std::vector<TopologyPtr> ContactBody::SubTopologies()
{
    std::vector<TopologyPtr> all;
    all.reserve(faces.size() + edges.size() + vertices.size());
    all.insert(all.end(), faces.begin(), faces.end());
    all.insert(all.end(), edges.begin(), edges.end());
    all.insert(all.end(), vertices.begin(), vertices.end());
    return all;
}

namespace {
// Gives each side a 5% margin but no less than a set fraction of the largest side, so a flat face
// still gets a box with thickness. With a factor of 0.1, sizes (10, 4, 0) become (10.5, 4.2, 1).
// The topology must already be owned by a shared_ptr, since shared_from_this is called on it.
void UpdateBoxNode(ContactTopology& t)
{
    const Vector3& s = t.boundingSize;
    const double least =
        calcSettings().bounding_box_min_size_factor * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    const Vector3 sizes{std::max(s.x * 1.05, least), std::max(s.y * 1.05, least), std::max(s.z * 1.05, least)};
    t.boundingNode =
        BoundingShape::Create(BoundingShape::BoxShape, sizes, {0, 1, 2}, t.boundingCenter, t.shared_from_this());
}

template <class T>
void AppendOnce(std::vector<std::weak_ptr<ContactTopology>>& list, const std::shared_ptr<T>& item)
{
    // An expired entry locks to null and so never matches a live item; it stays in the list.
    for (const auto& w : list) {
        if (w.lock() == item) {
            return;
        }
    }
    list.push_back(item);
}
}  // namespace

void ContactRGKBody::Update()
{
    if (kernelBody.GetBodyType() == RGK::Topols::Body::Acorn) {
        // An acorn has no extent to box, so its node is a point of zero size that takes the first
        // vertex's geometry.
        boundingNode =
            BoundingShape::Create(BoundingShape::PointShape, Vector3{}, {0, 1, 2}, boundingCenter, shared_from_this());
        if (!vertices.empty()) {
            boundingNode->geometry = vertices.front()->geometry;
        }
        return;
    }
    UpdateBoxNode(*this);
    for (const auto& face : faces) {
        UpdateBoxNode(*face);
    }
}

bool ContactRGKBody::ContainsPoint(const Vector3& global)
{
    // Sheets, wires and acorns enclose no volume, so no point counts as inside them.
    if (kernelBody.GetBodyType() != RGK::Topols::Body::Solid) {
        return false;
    }
    // Starting from 0 means that a check which leaves the result unset reads as not contained.
    int result = 0;
    kernelBody.CheckPoint(context, Geometry::ToKernel(TransformPoint(global, BodyPlacement())),
                          calcSettings().distance_tolerance, result);
    return result == 1;
}

namespace {
std::shared_ptr<Geometry::GeneralizedSurface> FirstFaceSurface(const ContactBody& body)
{
    return body.faces.empty() ? nullptr : body.faces.front()->geometry;
}
}  // namespace

// Takes the size from the first face's surface, so boundingSize is overwritten on each call.
void ContactMekvoraBody::Update()
{
    const auto surface = FirstFaceSurface(*this);
    const Vector3 e = surface ? surface->Extents() : Vector3{};
    boundingSize = e;
    std::array<int, 3> order{0, 1, 2};
    // Sorts the axis indices by ascending extent; equal extents keep their axis order. Extents (2,
    // 9, 2.5) give the order 0, 2, 1, hence largest 9 and middle 2.5.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return e.element(static_cast<std::uint8_t>(a)) < e.element(static_cast<std::uint8_t>(b));
    });
    const double largest = e.element(static_cast<std::uint8_t>(order[2]));
    const double middle = e.element(static_cast<std::uint8_t>(order[1]));
    // Only the two longest extents decide: 9 / 2.5 = 3.6 gives a sphere-line, 5 / 2.5 = 2 a
    // sphere. The small tolerance sends a ratio of 3 to the sphere-line even when rounding leaves
    // it slightly below.
    if (largest / middle < 3 - 1e-8) {
        boundingNode = BoundingShape::Create(BoundingShape::SphereShape, e, order, boundingCenter, shared_from_this());
    } else {
        boundingNode =
            BoundingShape::Create(BoundingShape::SphereLineShape, e * 1.05, order, boundingCenter, shared_from_this());
    }
}

bool ContactMekvoraBody::ContainsPoint(const Vector3& global)
{
    // A body without faces has no surface to ask and contains nothing.
    const auto surface = FirstFaceSurface(*this);
    return surface && surface->ContainsPoint(TransformPoint(global, BodyPlacement()));
}

std::size_t ContactRGKBody::VertexIndex(const RGK::Topols::Vertex& vertex) const
{
    // An unknown vertex yields the number of indexed vertices, one past the last valid index, so
    // callers must compare before using it.
    const auto found = vertexIndex.find(vertex);
    return found == vertexIndex.end() ? vertexIndex.size() : found->second;
}

// Returns null as soon as a kernel query or the creation of a face or edge fails, so a partly
// linked body is never handed out. Bounding nodes are not made here; that is left to Update.
std::shared_ptr<ContactRGKBody> MakeRGKBodyTopology(const RGK::Topols::Body& kernelBody,
                                                    const CoordinateFrame& placement)
{
    auto body = std::make_shared<ContactRGKBody>(kernelBody);
    body->context = Geometry::KernelContext();
    body->SetPlacement(placement);
    RGK::Math::BoundingBox box;
    if (kernelBody.FindBoundingBox(body->context, box) != RGK::Common::Success) {
        return nullptr;
    }
    body->boundingSize = {box.GetSizeX(), box.GetSizeY(), box.GetSizeZ()};
    body->boundingCenter = Geometry::ToVector3(box.GetCenter());
    const std::vector<RGK::Topols::Vertex> kernelVertices = kernelBody.GetVertices();
    for (std::size_t i = 0; i < kernelVertices.size(); ++i) {
        // The index is the vertex's position in the kernel's own list, which VertexIndex later
        // reports.
        body->vertexIndex.emplace(kernelVertices[i], i);
    }

    const int type = kernelBody.GetBodyType();
    if (type == RGK::Topols::Body::Solid || type == RGK::Topols::Body::Sheet) {
        // Faces come before edges because the edge loop looks up both maps with at(), which throws
        // on a missing key: faceMap is filled here, and the edges must have been registered while
        // the faces were created.
        for (unsigned i = 0; i < kernelBody.GetFaceCount(); ++i) {
            const RGK::Topols::Face kernelFace = kernelBody.GetFace(i);
            RGK::Math::BoundingBox faceBox;
            if (kernelFace.FindBoundingBox(body->context, faceBox) != RGK::Common::Success) {
                return nullptr;
            }
            auto face = ContactFace::Create(body, kernelFace);
            if (!face) {
                return nullptr;
            }
            face->boundingSize = {faceBox.GetSizeX(), faceBox.GetSizeY(), faceBox.GetSizeZ()};
            face->boundingCenter = Geometry::ToVector3(faceBox.GetCenter());
            body->faceMap.insert({kernelFace, face});
            body->faces.push_back(face);
        }
        for (unsigned i = 0; i < kernelBody.GetEdgeCount(); ++i) {
            const RGK::Topols::Edge kernelEdge = kernelBody.GetEdge(i);
            if (kernelEdge.GetCurve().IsEmpty()) {
                continue;  // a degenerate edge, left out by the faces
            }
            const std::shared_ptr<ContactEdge> edge = body->edgeMap.left.at(kernelEdge);
            std::vector<RGK::Topols::Face> kernelFaces;
            if (kernelEdge.FindFaces(kernelFaces) != RGK::Common::Success || kernelFaces.empty()) {
                return nullptr;
            }
            const std::shared_ptr<ContactFace> first = body->faceMap.left.at(kernelFaces[0]);
            // The first kernel face is always adjacent; a second joins it only for an edge type
            // other than 2 and when it is a different face, so a face meeting itself along an edge
            // is listed once.
            edge->adjacentFaces = {first};
            int edgeType = 0;
            if (kernelEdge.CheckType(body->context, body->context.GetAngularPrecision(), edgeType) !=
                RGK::Common::Success) {
                return nullptr;
            }
            if (edgeType != 2 && kernelFaces.size() > 1) {
                const std::shared_ptr<ContactFace> second = body->faceMap.left.at(kernelFaces[1]);
                if (second != first) {
                    edge->adjacentFaces.push_back(second);
                }
            }
            std::vector<std::weak_ptr<ContactTopology>> faceList(edge->adjacentFaces.begin(),
                                                                 edge->adjacentFaces.end());
            edge->endVertex->faces = faceList;
            // A closed edge starts and ends at the same vertex, which needs the list only once.
            if (edge->startVertex != edge->endVertex) {
                edge->startVertex->faces = faceList;
            }
            // For a closed edge both calls reach the same vertex, and AppendOnce keeps the edge
            // from being listed twice.
            AppendOnce(edge->startVertex->edges, edge);
            AppendOnce(edge->endVertex->edges, edge);
        }
    } else if (type == RGK::Topols::Body::Wire) {
        for (unsigned i = 0; i < kernelBody.GetEdgeCount(); ++i) {
            const RGK::Topols::Edge kernelEdge = kernelBody.GetEdge(i);
            // A wire has no faces to bring its edges in, so they are created and registered here,
            // and their adjacentFaces are not filled.
            auto edge = ContactEdge::Create(body, kernelEdge);
            if (!edge) {
                return nullptr;
            }
            body->edgeMap.insert({kernelEdge, edge});
            body->edges.push_back(edge);
            AppendOnce(edge->startVertex->edges, edge);
            AppendOnce(edge->endVertex->edges, edge);
        }
    } else if (type == RGK::Topols::Body::Acorn) {
        // An acorn has neither faces nor edges, so its vertices are made directly; Update reads
        // the first of them for the point node.
        for (const auto& kernelVertex : kernelVertices) {
            auto vertex = ContactVertex::FromKernelVertex(body, kernelVertex);
            body->vertexMap.insert({kernelVertex, vertex});
            body->vertices.push_back(vertex);
        }
    }
    return body;
}

}  // namespace Mekvora::Contact::Topology
