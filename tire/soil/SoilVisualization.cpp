#include "tire/soil/SoilVisualization.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace Mekvora::Soil::Visualization {

using Road::Geometry::GridAxis;
using Road::Geometry::makeGridAxis;

namespace {

constexpr double kTolerance = 1e-8;

std::size_t CellOn(const GridAxis& axis, double v, double extent)
{
    if (axis.count == 0)
        return 0;
    const double c = std::floor((v - axis.start) * static_cast<double>(axis.count) / extent);
    if (!(c > 0.0))
        return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(c), axis.count - 1);
}

}  // namespace

// ---- HeightSnapshot ----

void HeightSnapshot::Publish(const std::vector<std::shared_ptr<SoilSurfacePoint>>& points, const CoordinateFrame& frame)
{
    const std::lock_guard lock(mutex_);
    heights_.resize(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        heights_[k] = points[k]->position.z;
    frame_ = frame;
    published_ = true;
}

bool HeightSnapshot::Read(std::vector<double>& heights, CoordinateFrame& frame) const
{
    const std::lock_guard lock(mutex_);
    if (!published_)
        return false;
    heights = heights_;
    frame = frame_;
    return true;
}

// ---- Visualization ----

void Visualization::IndexCorners(const std::vector<std::shared_ptr<SoilSurfacePoint>>& points)
{
    std::unordered_map<const SoilSurfacePoint*, std::uint32_t> index;
    index.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        index.emplace(points[k].get(), static_cast<std::uint32_t>(k));
    for (VisualVertex& v : vertices) {
        if (!v.element)
            continue;
        v.corners = {index[v.element->pointA.get()], index[v.element->pointB.get()], index[v.element->pointC.get()]};
    }
}

void Visualization::UpdateWorldPositions()
{
    CoordinateFrame placed = frame ? *frame : CoordinateFrame{};
    const bool published = snapshot && snapshot->Read(heights_, placed);
    for (VisualVertex& v : vertices) {
        if (!v.element)
            continue;
        if (!published) {
            v.position.z = v.element->HeightAt(v.coords[0], v.coords[1]);
            continue;
        }
        const auto& c = v.corners;
        if (c[0] >= heights_.size() || c[1] >= heights_.size() || c[2] >= heights_.size())
            continue;
        v.position.z = v.coords[0] * heights_[c[0]] + v.coords[1] * heights_[c[1]] +
                       (1.0 - v.coords[0] - v.coords[1]) * heights_[c[2]];
    }
    worldPositions.clear();
    worldPositions.reserve(vertices.size() + bottomPoints.size());
    for (const VisualVertex& v : vertices)
        worldPositions.push_back(placed.toGlobal(v.position));
    for (const Vector3& p : bottomPoints)
        worldPositions.push_back(placed.toGlobal(p));
}

void Visualization::PlaceVertices()
{
    const CoordinateFrame placed = frame ? *frame : CoordinateFrame{};
    worldPositions.clear();
    worldPositions.reserve(vertices.size());
    for (const VisualVertex& v : vertices)
        worldPositions.push_back(placed.toGlobal(v.position));
}

// ---- RectangularSoil ----

RectangularSoil::RectangularSoil(const CoordinateFrame* frame, double step, double soilLength, double width,
                                 const GridAxis& soilAxisX, const GridAxis& soilAxisY)
    : Visualization(frame, step), length(soilLength), halfWidth(width / 2.0), geometryAxisX(soilAxisX),
      geometryAxisY(soilAxisY)
{
}

double RectangularSoil::BuildBytes(double length, double width, double visualStep)
{
    const auto intervals = [visualStep](double size) { return std::max(1.0, std::ceil(size / visualStep)); };
    const double nx = intervals(length), ny = intervals(width);
    // Each vertex also has its place among the drawn positions and heights.
    const double vertices = (nx + 1) * (ny + 1) * (sizeof(VisualVertex) + sizeof(Vector3) + 2 * sizeof(double));
    const double triangles = 6 * nx * ny * sizeof(std::uint64_t);
    const double rim = 2 * (nx + ny + 2) * (sizeof(Vector3) + 4 * sizeof(std::uint64_t));
    return vertices + triangles + rim;
}

bool RectangularSoil::Build(const std::vector<std::shared_ptr<SoilSurfaceElement>>& elements,
                            const std::vector<std::shared_ptr<SoilSurfacePoint>>& points)
{
    axisX = makeGridAxis(0.0, length, visualStep);
    axisY = makeGridAxis(-halfWidth, halfWidth, visualStep);
    const std::uint64_t nx = axisX.count, ny = axisY.count;
    const auto xAt = [&](std::uint64_t i) { return axisX.start + static_cast<double>(i) * axisX.step; };
    const auto yAt = [&](std::uint64_t j) { return axisY.start + static_cast<double>(j) * axisY.step; };
    vertices.clear();
    vertices.reserve((nx + 1) * (ny + 1));
    for (std::uint64_t i = 0; i <= nx; ++i) {
        for (std::uint64_t j = 0; j <= ny; ++j) {
            VisualVertex v;
            v.position = {xAt(i), yAt(j), 0.0};
            const std::size_t cx = CellOn(geometryAxisX, v.position.x, length);
            const std::size_t cy = CellOn(geometryAxisY, v.position.y, 2.0 * halfWidth);
            const std::size_t first = 2 * (cx * geometryAxisY.count + cy);
            std::array<double, 2> local{};
            for (std::size_t k = first; k < first + 2 && k < elements.size(); ++k) {
                if (elements[k]->Locate(v.position.x, v.position.y, local)) {
                    v.element = elements[k];
                    v.coords = local;
                    break;
                }
            }
            vertices.push_back(std::move(v));
        }
    }
    IndexCorners(points);

    const auto V = [&](std::uint64_t i, std::uint64_t j) { return i * (ny + 1) + j; };
    triangleIndices.clear();
    triangleIndices.reserve(6 * nx * ny);
    for (std::uint64_t i = 0; i < nx; ++i) {
        for (std::uint64_t j = 0; j < ny; ++j) {
            if ((i % 2) == (j % 2))
                triangleIndices.insert(triangleIndices.end(),
                                       {V(i, j + 1), V(i, j), V(i + 1, j), V(i + 1, j), V(i + 1, j + 1), V(i, j + 1)});
            else
                triangleIndices.insert(triangleIndices.end(),
                                       {V(i, j + 1), V(i, j), V(i + 1, j + 1), V(i + 1, j), V(i + 1, j + 1), V(i, j)});
        }
    }

    const double w = std::min(2.0 * halfWidth, length);
    const double depth = w > 0.3 ? 0.2 * w : 0.3;
    const double hb = baseHeight - depth;
    bottomPoints.clear();
    bottomPoints.reserve(2 * (nx + ny));
    for (std::uint64_t i = 0; i <= nx; ++i)
        bottomPoints.push_back({xAt(i), axisY.start, hb});
    for (std::uint64_t j = 1; j < ny; ++j)
        bottomPoints.push_back({axisX.start, yAt(j), hb});
    for (std::uint64_t i = 0; i <= nx; ++i)
        bottomPoints.push_back({xAt(i), axisY.start + 2.0 * halfWidth, hb});
    for (std::uint64_t j = 1; j < ny; ++j)
        bottomPoints.push_back({axisX.start + length, yAt(j), hb});

    const std::uint64_t s = (nx + 1) * (ny + 1);
    const auto B1 = [&](std::uint64_t i) { return s + i; };
    const auto B2 = [&](std::uint64_t j) { return s + nx + j; };
    const auto B3 = [&](std::uint64_t i) { return s + nx + ny + i; };
    const auto B4 = [&](std::uint64_t j) { return s + 2 * nx + ny + j; };
    const auto C0 = [&](std::uint64_t j) { return j == 0 ? B1(0) : j == ny ? B3(0) : B2(j); };
    const auto CL = [&](std::uint64_t j) { return j == 0 ? B1(nx) : j == ny ? B3(nx) : B4(j); };
    quadIndices.clear();
    quadIndices.reserve(4 * (2 * nx + 2 * ny + 1));
    for (std::uint64_t k = 1; k <= nx; ++k)
        quadIndices.insert(quadIndices.end(), {V(k - 1, 0), V(k, 0), B1(k), B1(k - 1)});
    for (std::uint64_t j = 0; j < ny; ++j)
        quadIndices.insert(quadIndices.end(), {V(0, j + 1), V(0, j), C0(j), C0(j + 1)});
    for (std::uint64_t k = 0; k < nx; ++k)
        quadIndices.insert(quadIndices.end(), {V(k, ny), V(k + 1, ny), B3(k + 1), B3(k)});
    for (std::uint64_t j = 0; j < ny; ++j)
        quadIndices.insert(quadIndices.end(), {V(nx, j), V(nx, j + 1), CL(j + 1), CL(j)});
    quadIndices.insert(quadIndices.end(), {B1(0), B3(0), B3(nx), B1(nx)});

    UpdateWorldPositions();
    return true;
}

// ---- SurfaceSoil ----

SurfaceSoil::SurfaceSoil(const CoordinateFrame* frame, double step, const CoordinateFrame& bodyPlacement,
                         const RGK::Topols::Body& surfaceBody)
    : Visualization(frame, step), placement(bodyPlacement), body(surfaceBody)
{
}

bool SurfaceSoil::Build(const RGK::Common::Context& context)
{
    if (ru::facet_body(context, body, visualStep, mesh) != RGK::Common::Success)
        return false;
    // The body's placement in the soil frame.
    const Matrix3 toSoil = frame->axes.transposed();
    vertices.clear();
    vertices.reserve(mesh.points.size());
    for (const Vector3& p : mesh.points) {
        VisualVertex v;
        v.position = toSoil * (placement.toGlobal(p) - frame->origin);
        vertices.push_back(std::move(v));
    }
    triangleIndices.clear();
    triangleIndices.reserve(3 * mesh.triangles.size());
    for (const auto& t : mesh.triangles)
        triangleIndices.insert(triangleIndices.end(), {t[0], t[1], t[2]});
    PlaceVertices();
    return true;
}

bool SurfaceSoil::CheckNormals() const
{
    const Matrix3 toSoil = frame->axes.transposed() * placement.axes;
    for (const auto& corners : mesh.cornerNormals)
        for (const Vector3& n : corners)
            if (!((toSoil * n).z > kTolerance))
                return false;
    return true;
}

bool SurfaceSoil::BindToGeometry(const std::vector<std::shared_ptr<SoilSurfacePoint>>& points,
                                 const std::vector<std::shared_ptr<SoilSurfaceElement>>& elements)
{
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (const auto& p : points) {
        const double x = p->position.x, y = p->position.y;
        if (x < minX - kTolerance)
            minX = x;
        if (x > maxX + kTolerance)
            maxX = x;
        if (y < minY - kTolerance)
            minY = y;
        if (y > maxY + kTolerance)
            maxY = y;
    }
    if (points.empty())
        return true;
    const double e = 1.5 * visualStep;
    const GridAxis ax = makeGridAxis(minX - e, maxX + e, e);
    const GridAxis ay = makeGridAxis(minY - e, maxY + e, e);
    const double w = (maxX + e) - (minX - e), h = (maxY + e) - (minY - e);
    const auto key = [&](double x, double y) -> std::uint64_t {
        return CellOn(ay, y, h) + ay.count * CellOn(ax, x, w);
    };
    std::unordered_map<std::uint64_t, std::vector<const std::shared_ptr<SoilSurfaceElement>*>> cells;
    for (const auto& element : elements) {
        const std::size_t a0 = CellOn(ax, element->box[0], w), a1 = CellOn(ax, element->box[2], w);
        const std::size_t b0 = CellOn(ay, element->box[1], h), b1 = CellOn(ay, element->box[3], h);
        for (std::size_t a = a0; a <= a1; ++a)
            for (std::size_t b = b0; b <= b1; ++b)
                cells[b + ay.count * a].push_back(&element);
    }
    for (VisualVertex& v : vertices) {
        v.element.reset();
        const auto found = cells.find(key(v.position.x, v.position.y));
        if (found == cells.end())
            continue;
        std::array<double, 2> local{};
        for (const auto* element : found->second) {
            if ((*element)->Locate(v.position.x, v.position.y, local)) {
                v.element = *element;
                v.coords = local;
                break;
            }
        }
    }
    IndexCorners(points);
    return true;
}

}  // namespace Mekvora::Soil::Visualization
