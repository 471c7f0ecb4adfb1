#include "contact/topology/ContactFace.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/CalcSettings.h"
#include "contact/geometry/FaceGeometry.h"
#include "contact/geometry/KernelAccess.h"
#include "contact/topology/ContactBody.h"

namespace Mekvora::Contact::Topology {

std::shared_ptr<ContactFace> ContactFace::Create(const std::shared_ptr<ContactRGKBody>& body,
                                                 const RGK::Topols::Face& face)
{
    auto f = std::make_shared<ContactFace>(body);
    std::vector<RGK::Topols::Loop> loops;
    if (face.GetLoops(loops) != RGK::Common::Success) {
        return nullptr;
    }
    // Vertices in the order of the kernel body's vertex list, so that every run sees the same order.
    std::map<std::size_t, std::shared_ptr<ContactVertex>> vertices;
    for (const auto& loop : loops) {
        const int type = loop.GetLoopType();
        if (type != 3 && type != 4) {
            continue;
        }
        std::vector<RGK::Topols::Edge> kernelEdges;
        if (loop.FindEdges(kernelEdges) != RGK::Common::Success) {
            return nullptr;
        }
        for (const auto& kernelEdge : kernelEdges) {
            // Degenerate edges (a sphere's poles) have no curve and no extent: nothing can touch them.
            if (kernelEdge.GetCurve().IsEmpty()) {
                continue;
            }
            std::shared_ptr<ContactEdge> edge;
            const auto found = body->edgeMap.left.find(kernelEdge);
            if (found != body->edgeMap.left.end()) {
                edge = found->second;
            } else {
                edge = ContactEdge::Create(body, kernelEdge);
                if (!edge) {
                    return nullptr;
                }
                body->edgeMap.insert({kernelEdge, edge});
            }
            f->edges.push_back(edge);
            vertices.emplace(body->VertexIndex(kernelEdge.GetVertex1()), edge->startVertex);
            vertices.emplace(body->VertexIndex(kernelEdge.GetVertex2()), edge->endVertex);
        }
    }
    for (auto& [index, vertex] : vertices) {
        f->vertices.push_back(vertex);
    }
    std::shared_ptr<Geometry::ParameterizedSurface> surface = Geometry::MakeFaceGeometry(f, face);
    if (!surface) {
        return nullptr;
    }
    f->geometry = std::move(surface);
    RGK::Math::BoundingBox box;
    if (face.FindBoundingBox(body->context, box) != RGK::Common::Success) {
        return nullptr;
    }
    f->boundingSize = {box.GetSizeX(), box.GetSizeY(), box.GetSizeZ()};
    f->boundingCenter = Geometry::ToVector3(box.GetCenter());
    if (f->containmentMode == KernelDecides) {
        RGK::Topols::FaceClassifier::Prepare(body->context, face, f->ContainmentTolerance(), f->classifier);
    }
    return f;
}

TopologyPtr ContactFace::Body()
{
    if (TopologyPtr body = owner.lock()) {
        return body;
    }
    return shared_from_this();
}

bool ContactFace::ContainsParameters(double u, double v) const
{
    switch (containmentMode) {
    case Everywhere: return true;
    case RangeDecides: {
        const auto* surface = geometry ? geometry->AsParameterizedSurface() : nullptr;
        return surface && surface->ParametersInRange(u, v);
    }
    case KernelDecides: {
        const auto* surface = geometry ? geometry->AsParameterizedSurface() : nullptr;
        const auto body = std::dynamic_pointer_cast<ContactRGKBody>(owner.lock());
        if (!surface || !body) {
            return false;
        }
        const Vector3 p = surface->LocalPointAt(u, v);
        const double tolerance = ContainmentTolerance();
        int result = 0;
        if (classifier.IsPrepared() && classifier.GetTolerance() == tolerance) {
            return classifier.CheckPoint(Geometry::ToKernel(p), result) == RGK::Common::Success && result == 1;
        }
        const auto self =
            std::const_pointer_cast<ContactFace>(std::static_pointer_cast<const ContactFace>(shared_from_this()));
        const RGK::Topols::Face& kernelFace = body->faceMap.right.at(self);
        kernelFace.CheckPoint(body->context, Geometry::ToKernel(p), tolerance, result);
        return result == 1;
    }
    default: return false;
    }
}

double ContactFace::ContainmentTolerance() const
{
    const double scale = std::max({std::abs(boundingSize.x), std::abs(boundingSize.y), std::abs(boundingSize.z)});
    return scale * calcSettings().distance_tolerance;
}

std::vector<std::shared_ptr<ContactEdge>> ContactFace::BoundaryEdgesAt(const Vector3& global)
{
    const Vector3 q = TransformPoint(global, BodyPlacement());
    std::vector<std::shared_ptr<ContactEdge>> on;
    for (const auto& edge : edges) {
        double t = 0;
        if (edge->geometry && edge->geometry->ParameterOfPoint(q, t)) {
            on.push_back(edge);
        }
    }
    if (!on.empty()) {
        return on;
    }
    std::shared_ptr<ContactEdge> best;
    double bestDistance = 0;
    for (const auto& edge : edges) {
        const double d = edge->geometry ? edge->geometry->DistanceTo(q) : INFINITY;
        if (!best || d < bestDistance - 1e-8) {
            best = edge;
            bestDistance = d;
        }
    }
    return {best};
}

}  // namespace Mekvora::Contact::Topology
