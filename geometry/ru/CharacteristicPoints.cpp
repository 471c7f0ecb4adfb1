#include "geometry/ru/CharacteristicPoints.h"

#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "geometry/ru/Conversions.h"

namespace ru {

using RGK::Common::Result;
using RGK::Common::Success;
using RGK::Math::Vector3D;
namespace Geo = RGK::Geometry;

namespace {
const Geo::Curve::OutputPointsOptions kSampling(0.1, 0.1, 1000.0, false);
constexpr double kCurvatureTolerance = 1e-8;

void addEndVertices(const RGK::Topols::Edge& edge, std::vector<Vector3>& out)
{
    out.push_back(from_rgk(edge.GetVertex1().GetPoint().GetCoords()));
    out.push_back(from_rgk(edge.GetVertex2().GetPoint().GetCoords()));
}

bool lessXYZ(const Vector3& a, const Vector3& b)
{
    if (a.x < b.x)
        return true;
    if (b.x < a.x)
        return false;
    if (a.y < b.y)
        return true;
    if (b.y < a.y)
        return false;
    return a.z < b.z;
}
}  // namespace

Result check_is_edge_planar(const RGK::Common::Context& context, const RGK::Topols::Edge& edge, bool& planar)
{
    const Geo::Curve curve = edge.GetCurve();
    RGK::Common::ArrayList<Vector3D> samples;
    RGK::Common::ArrayList<double> params;
    if (Result r = curve.OutputPoints(context, edge.GetInterval(), kSampling, samples, params); r != Success)
        return r;
    Geo::Plane plane;
    if (Geo::Plane::CreateIfPointsOnPlane(context, samples, plane) == Success) {
        planar = true;
        return Success;
    }
    if (!edge.IsEdgeOpen()) {
        planar = false;
        return Success;
    }
    Geo::Line line;
    if (samples.empty() || Geo::Line::CreateByTwoPoints(context, samples.front(), samples.back(), line) != Success)
        return Success;
    planar = true;
    for (const auto& s : samples) {
        double t = 0.0;
        if (line.Parameterise(context, s, t, 0.0, false) != Success) {
            planar = false;
            break;
        }
    }
    return Success;
}

Result get_characteristic_points(const RGK::Common::Context& context, const RGK::Topols::Body& body,
                                 std::vector<Vector3>& points)
{
    std::vector<Vector3> out;
    if (body.GetEdgeCount() == 0)
        for (const auto& v : body.GetVertices())
            out.push_back(from_rgk(v.GetPoint().GetCoords()));
    const double geomZero = geomZeroTolerance();
    for (const auto& edge : body.GetEdges()) {
        bool planar = true;
        if (Result r = check_is_edge_planar(context, edge, planar); r != Success)
            return r;
        if (!planar) {
            addEndVertices(edge, out);
            continue;
        }
        const Geo::Curve curve = edge.GetCurve();
        Geo::Curve analytic;
        if (curve.GetAnalyticCurve(analytic) == Success) {
            const int type = analytic.GetType();
            bool valid = false;
            Vector3D centre;
            if (type == Geo::TypeCircle) {
                Geo::Circle circle;
                static_cast<Geo::Curve&>(circle) = analytic;
                valid = circle.IsValid();
                centre = circle.GetLCS().GetOrigin();
            } else if (type == Geo::TypeEllipse) {
                Geo::Ellipse ellipse;
                static_cast<Geo::Curve&>(ellipse) = analytic;
                valid = ellipse.IsValid();
                centre = ellipse.GetLCS().GetOrigin();
            }
            if (valid) {
                out.push_back(from_rgk(centre));
                if (edge.IsEdgeOpen())
                    addEndVertices(edge, out);
            } else {
                addEndVertices(edge, out);
            }
            continue;
        }
        // No analytic form: a circle if every sample has the same curvature and centre of curvature.
        RGK::Common::ArrayList<Vector3D> samples;
        RGK::Common::ArrayList<double> params;
        if (Result r = curve.OutputPoints(context, edge.GetInterval(), kSampling, samples, params); r != Success)
            return r;
        const std::size_t n = std::min(samples.size(), params.size());
        std::vector<Vector3D> centres;
        std::vector<double> curvatures;
        bool straightPiece = false;
        for (std::size_t i = 0; i < n; ++i) {
            Vector3D k;
            if (Result r = curve.EvaluateCurvature(context, params[i], k); r != Success)
                return r;
            const double kk = k.Length();
            if (std::fabs(kk) <= geomZero) {
                straightPiece = true;
                break;
            }
            centres.push_back(samples[i] + k / (kk * kk));
            curvatures.push_back(kk);
        }
        // With no samples there is no centre to offer: the end vertices stand for the edge.
        if (straightPiece || centres.empty()) {
            addEndVertices(edge, out);
            continue;
        }
        Vector3D meanCentre;
        double meanCurvature = 0.0;
        for (std::size_t i = 0; i < centres.size(); ++i) {
            meanCentre += centres[i];
            meanCurvature += curvatures[i];
        }
        meanCentre = meanCentre / static_cast<double>(centres.size());
        meanCurvature /= static_cast<double>(centres.size());
        bool circular = true;
        for (std::size_t i = 0; i < centres.size() && circular; ++i)
            circular = centres[i].IsEqual(meanCentre, context.GetLinearPrecision()) &&
                       std::fabs(curvatures[i] - meanCurvature) <= kCurvatureTolerance;
        if (circular) {
            out.push_back(from_rgk(meanCentre));
            if (edge.IsEdgeOpen())
                addEndVertices(edge, out);
        } else {
            addEndVertices(edge, out);
        }
    }
    std::stable_sort(out.begin(), out.end(), lessXYZ);
    const double zero = zeroTolerance();
    std::vector<Vector3> unique;
    for (const auto& p : out) {
        if (!unique.empty()) {
            const Vector3& last = unique.back();
            if (std::fabs(p.x - last.x) <= zero && std::fabs(p.y - last.y) <= zero && std::fabs(p.z - last.z) <= zero)
                continue;
        }
        unique.push_back(p);
    }
    points = std::move(unique);
    return Success;
}

}  // namespace ru
