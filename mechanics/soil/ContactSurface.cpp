#include "mechanics/soil/ContactSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/SymMatrix3.h"
#include "solver/atoms/AtomFlexData.h"

namespace Mekvora::Soil::Contact {

namespace {

constexpr double kInside = 1e-8;

// The soil-plane projection (x, y) of a body point.
std::array<double, 2> Project(const Vector3& p, const SoilTransform& t)
{
    const Matrix3& Q = t.Q;
    return {Q.element(0, 0) * p.x + Q.element(0, 1) * p.y + Q.element(0, 2) * p.z + t.t.x,
            Q.element(1, 0) * p.x + Q.element(1, 1) * p.y + Q.element(1, 2) * p.z + t.t.y};
}

double TriangleArea2(const std::array<double, 2>& p, const std::array<double, 2>& q, const std::array<double, 2>& r)
{
    return std::abs((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1])) * 0.5;
}

// The size of the products TriangleArea2 takes the difference of: its rounding is a few units in their last place.
double TriangleTerms(const std::array<double, 2>& p, const std::array<double, 2>& q, const std::array<double, 2>& r)
{
    return (std::abs((q[0] - p[0]) * (r[1] - p[1])) + std::abs((r[0] - p[0]) * (q[1] - p[1]))) * 0.5;
}

// The inverse, or the identity where the matrix cannot be inverted.
Matrix2 InverseOrIdentity(const Matrix2& m)
{
    Matrix2 inverse{1, 0, 0, 1};
    m.invert(inverse);
    return inverse;
}

}  // namespace

Triangle::Triangle(const std::vector<Vector3>& nodes, std::uint64_t a, std::uint64_t b, std::uint64_t c)
    : nodes(&nodes), a(a), b(b), c(c)
{
    UpdateCentre();
    radius = std::max({length(nodes[a] - centre), length(nodes[b] - centre), length(nodes[c] - centre)});
}

void Triangle::UpdateCentre() { centre = PointAt({1.0 / 3.0, 1.0 / 3.0}); }

Vector3 Triangle::PointAt(const Local& local) const
{
    const std::vector<Vector3>& n = *nodes;
    return n[a] * local[0] + n[b] * local[1] + n[c] * (1.0 - local[0] - local[1]);
}

bool Triangle::Locate(const Local& point2, const SoilTransform& transform, Local& local) const
{
    const std::vector<Vector3>& n = *nodes;
    const auto A = Project(n[a], transform);
    const auto B = Project(n[b], transform);
    const auto C = Project(n[c], transform);
    const Matrix2 m{A[0] - C[0], B[0] - C[0], A[1] - C[1], B[1] - C[1]};
    const Matrix2 inv = InverseOrIdentity(m);
    const double dx = point2[0] - C[0];
    const double dy = point2[1] - C[1];
    local = {inv.a00 * dx + inv.a01 * dy, inv.a10 * dx + inv.a11 * dy};
    return local[0] >= -kInside && local[1] >= -kInside && local[0] + local[1] - kInside <= 1.0;
}

Quadrilateral::Quadrilateral(const std::vector<Vector3>& nodes, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                             std::uint64_t d)
    : nodes(&nodes), a(a), b(b), c(c), d(d)
{
    centre = (nodes[a] + nodes[b] + nodes[c] + nodes[d]) * 0.25;
    radius = std::max(
        {length(nodes[a] - centre), length(nodes[b] - centre), length(nodes[c] - centre), length(nodes[d] - centre)});
}

Vector3 Quadrilateral::PointAt(const Local& local) const
{
    const std::vector<Vector3>& n = *nodes;
    const double xi = local[0];
    const double eta = local[1];
    return n[a] * ((1 - xi) * (1 - eta)) + n[b] * (xi * (1 - eta)) + n[c] * (xi * eta) + n[d] * ((1 - xi) * eta);
}

bool Quadrilateral::Locate(const Local& point2, const SoilTransform& transform, Local& local) const
{
    const std::vector<Vector3>& n = *nodes;
    const std::array<std::array<double, 2>, 4> p{Project(n[a], transform), Project(n[b], transform),
                                                 Project(n[c], transform), Project(n[d], transform)};
    const std::array<double, 2> X{point2[0], point2[1]};
    double shoelace = 0.0, shoelaceTerms = 0.0;
    for (int k = 0; k < 4; ++k) {
        const auto& u = p[static_cast<std::size_t>(k)];
        const auto& v = p[static_cast<std::size_t>((k + 1) % 4)];
        shoelace += u[0] * v[1] - v[0] * u[1];
        shoelaceTerms += std::abs(u[0] * v[1]) + std::abs(v[0] * u[1]);
    }
    const double S = std::abs(shoelace) * 0.5;
    const double T = TriangleArea2(p[0], p[1], X) + TriangleArea2(p[1], p[2], X) + TriangleArea2(p[2], p[3], X) +
                     TriangleArea2(p[3], p[0], X);
    // The two areas are differences of products; far from the origin, or for a face long against its width, their
    // rounding outgrows the allowance below (a face 1.26e10 m long and 0.018 m wide lying at a slant turned away
    // about half the points under it), so the allowance also holds a few units in the last place of those products.
    const double terms = 0.5 * shoelaceTerms + TriangleTerms(p[0], p[1], X) + TriangleTerms(p[1], p[2], X) +
                         TriangleTerms(p[2], p[3], X) + TriangleTerms(p[3], p[0], X);
    const double rounding = 16 * std::numeric_limits<double>::epsilon() * terms;
    // A point outside by d adds about d times an edge's length to T: the test allows kInside beyond the border
    // whatever the quadrilateral's size. (A bound of 1e-4 m^2 took in points several millimetres outside the small
    // faces of a tire's tread, on one side more than on the other as the clamped iteration placed them.)
    double perimeter = 0.0;
    for (int k = 0; k < 4; ++k) {
        const auto& u = p[static_cast<std::size_t>(k)];
        const auto& v = p[static_cast<std::size_t>((k + 1) % 4)];
        perimeter += std::hypot(v[0] - u[0], v[1] - u[1]);
    }
    if (std::abs(S - T) > kInside * perimeter + rounding)
        return false;

    auto residual = [&](const Local& l, std::array<double, 2>& r) {
        const double xi = l[0];
        const double eta = l[1];
        for (int k = 0; k < 2; ++k) {
            const double value = p[0][k] * (1 - xi) * (1 - eta) + p[1][k] * xi * (1 - eta) + p[2][k] * xi * eta +
                                 p[3][k] * (1 - xi) * eta;
            r[static_cast<std::size_t>(k)] = X[static_cast<std::size_t>(k)] - value;
        }
        return std::hypot(r[0], r[1]);
    };
    std::array<double, 2> r{};
    if (residual(local, r) <= 1e-5)
        return true;
    for (int iteration = 0; iteration < 20; ++iteration) {
        const double xi = local[0];
        const double eta = local[1];
        Matrix2 J;
        J.a00 = (p[2][0] - p[3][0]) * eta + (p[1][0] - p[0][0]) * (1 - eta);
        J.a01 = (p[2][0] - p[1][0]) * xi + (p[3][0] - p[0][0]) * (1 - xi);
        J.a10 = (p[2][1] - p[3][1]) * eta + (p[1][1] - p[0][1]) * (1 - eta);
        J.a11 = (p[2][1] - p[1][1]) * xi + (p[3][1] - p[0][1]) * (1 - xi);
        const Matrix2 inv = InverseOrIdentity(J);
        local[0] = std::clamp(xi + inv.a00 * r[0] + inv.a01 * r[1], 0.0, 1.0);
        local[1] = std::clamp(eta + inv.a10 * r[0] + inv.a11 * r[1], 0.0, 1.0);
        if (residual(local, r) <= 1e-5)
            break;
    }
    return true;
}

Vector3 Circle::PointAt(const Local& local)
{
    return {local[0] * std::cos(local[1]), local[0] * std::sin(local[1]), 0.0};
}

bool Circle::Locate(const Local& point2, const Vector3& centre, Local& local) const
{
    const double dx = point2[0] - centre.x;
    const double dy = point2[1] - centre.y;
    const double r = std::sqrt(dx * dx + dy * dy);
    local[0] = r;
    if (radius < r - kInside)
        return false;
    double phi = 0.0;
    if (dx > kInside) {
        phi = std::atan(dy / dx);
        if (dy < -kInside)
            phi += 2 * std::numbers::pi;
    } else if (dx < -kInside) {
        phi = std::atan(dy / dx) + std::numbers::pi;
    } else if (dy > kInside) {
        phi = std::numbers::pi / 2;
    } else if (dy < -kInside) {
        phi = 3 * std::numbers::pi / 2;
    }
    local[1] = phi;
    return true;
}

FlexSurface::FlexSurface(const AtomFlexData& flexData, const double* modalCoordinates, std::size_t modeCount)
    : flexData(flexData), modalCoordinates(modalCoordinates), modeCount(modeCount)
{
}

void FlexSurface::Deform()
{
    const std::size_t nodes = std::min(nodeList.size(), flexData.nodeCoordinates.size());
    for (std::size_t i = 0; i < nodes; ++i) {
        Vector3 position = flexData.nodeCoordinates[i];
        for (std::size_t k = 0; k < modeCount && modalCoordinates && k < flexData.modePositions.size(); ++k) {
            const auto mode = static_cast<std::size_t>(flexData.modePositions[k]);
            position += flexData.ModeTranslation(mode, i) * modalCoordinates[k];
        }
        nodeList[i] = position;
    }
    for (Triangle& triangle : surfaceElements)
        triangle.UpdateCentre();
}

Vector3 FlexSurface::NodeDeformationVelocity(std::size_t node) const
{
    Vector3 rate;
    if (!modalRates || node >= flexData.nodeCoordinates.size())
        return rate;
    for (std::size_t k = 0; k < modeCount && k < flexData.modePositions.size(); ++k)
        rate += flexData.ModeTranslation(static_cast<std::size_t>(flexData.modePositions[k]), node) * modalRates[k];
    return rate;
}

void FlexSurface::ResetShape()
{
    const std::size_t nodes = std::min(nodeList.size(), flexData.nodeCoordinates.size());
    for (std::size_t i = 0; i < nodes; ++i)
        nodeList[i] = flexData.nodeCoordinates[i];
    for (Triangle& triangle : surfaceElements)
        triangle.UpdateCentre();
}

std::shared_ptr<ContactSurface<2>> BuildSegmentTireSurface(const std::vector<double>& segmentRadius,
                                                           const std::vector<double>& segmentLateral,
                                                           std::size_t sectorCount, double freeRadius,
                                                           const CoordinateFrame* bodyFrame)
{
    auto surface = std::make_shared<ContactSurface<2>>();
    surface->bodyFrame = bodyFrame;
    surface->boundingCentre = {};
    surface->boundingRadius = freeRadius;
    const std::size_t n = std::min(segmentRadius.size(), segmentLateral.size());
    const std::size_t m = sectorCount;
    surface->nodeList.reserve(n * m);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j) {
            const double angle = static_cast<double>(j) * 2 * std::numbers::pi / static_cast<double>(m);
            surface->nodeList.push_back(
                {segmentRadius[i] * std::cos(angle), segmentLateral[i], segmentRadius[i] * std::sin(angle)});
        }
    if (n < 2 || m == 0)
        return surface;
    surface->surfaceElements.reserve((n - 1) * m);
    surface->nodeIndices.reserve(4 * (n - 1) * m);
    auto add = [&](std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
        surface->surfaceElements.emplace_back(surface->nodeList, a, b, c, d);
        surface->nodeIndices.insert(surface->nodeIndices.end(), {a, b, c, d});
    };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = 0; j + 1 < m; ++j)
            add(i * m + j, (i + 1) * m + j, (i + 1) * m + j + 1, i * m + j + 1);
        add(i * m + m - 1, (i + 1) * m + m - 1, (i + 1) * m, i * m);
    }
    return surface;
}

}  // namespace Mekvora::Soil::Contact
