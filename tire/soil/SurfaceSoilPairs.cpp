#include "tire/soil/SurfaceSoilPairs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/CalcSettings.h"
#include "geometry/construction/Node.h"
#include "mechanics/soil/DataInitializer.h"
#include "tire/soil/dmsSoil.h"

namespace Mekvora::Soil {

namespace {

constexpr double kTolerance = 1e-8;

Vector3 RowTimes(const Matrix3& m, int row, const Vector3& v)
{
    return {m.element(row, 0) * v.x, m.element(row, 1) * v.y, m.element(row, 2) * v.z};
}

double Row2(const Matrix3& m, const Vector3& v)
{
    const Vector3 r = RowTimes(m, 2, v);
    return r.x + r.y + r.z;
}

void Unlist(Geometry::SoilSurfacePoint& p)
{
    p.inContact = false;
    p.contactElement = nullptr;
    p.pressure = 0.0;
    p.shearStressMagnitude = 0.0;
    p.slip = {0.0, 0.0};
    p.shearStress = {};
}

double CommittedHeight(const Geometry::SoilSurfacePoint& p)
{
    return p.initialPosition.z - p.committedPlasticSinkage - p.committedSlipSinkage;
}

}  // namespace

template <int J>
SurfaceSoilPairCommon<J>::SurfaceSoilPairCommon(const Soil& soil, const Contact::BaseSurface& surface)
    : soil(soil), soilGeometry(soil.geometry.get()), surface(static_cast<const Surface&>(surface))
{
}

template <int J>
Vector3 SurfaceSoilPairCommon<J>::ElementPoint(const Contact::SurfaceElement* element, const Contact::Local& local)
{
    if constexpr (J == 0) {
        (void)element;
        return Contact::Circle::PointAt(local);
    } else if constexpr (J == 1) {
        return static_cast<const Contact::Triangle*>(element)->PointAt(local);
    } else {
        return static_cast<const Contact::Quadrilateral*>(element)->PointAt(local);
    }
}

template <int J>
Contact::SoilTransform SurfaceSoilPairCommon<J>::Transform() const
{
    const CoordinateFrame& s = *soilGeometry->frame;
    const CoordinateFrame& b = *surface.bodyFrame;
    const Matrix3 toSoil = s.axes.transposed();
    return {toSoil * (b.origin - s.origin), toSoil * b.axes};
}

template <int J>
bool SurfaceSoilPairCommon<J>::Near(const Vector3& soilCentre, double soilRadius)
{
    near = false;
    const CoordinateFrame& b = *surface.bodyFrame;
    Vector3 centre = b.origin;
    double radius = 0.0;
    if constexpr (J == 0) {
        radius = surface.circle.radius;
    } else {
        centre = b.toGlobal(surface.boundingCentre);
        radius = surface.boundingRadius;
    }
    if (length(soilCentre - centre) < soilRadius + radius - kTolerance) {
        near = true;
        return true;
    }
    contactPoints.clear();
    contactElements.clear();
    return false;
}

template <int J>
template <class Around>
bool SurfaceSoilPairCommon<J>::Record(const PointPtr& p, const Contact::SurfaceElement* element,
                                      const Contact::Local& local, Around&& around)
{
    if (!(p->gap < -kTolerance))
        return false;
    p->touched = true;
    p->inContact = true;
    contactPoints.push_back(p);
    p->contactLocal = local;
    p->contactElement = element;
    if (!p->anchored) {
        p->anchorLocal = local;
        p->anchorElement = element;
    }
    around(p, [this](const ElementPtr& e) {
        if (!e->listed) {
            e->listed = true;
            contactElements.push_back(e);
        }
    });
    return true;
}

template <int J>
template <class Element, class Around>
bool SurfaceSoilPairCommon<J>::TryPoint(const PointPtr& p, const Element& e, const Contact::SoilTransform& t,
                                        Contact::Local& local, Around&& around)
{
    if (!e.Locate({p->position.x, p->position.y}, t, local))
        return false;
    const Vector3 s = e.PointAt(local);
    p->gap = (Row2(t.Q, s) + t.t.z) - p->position.z;
    return Record(p, &e, local, around);
}

template <int J>
void SurfaceSoilPairCommon<J>::ResetContactPoints()
{
    for (const PointPtr& p : contactPoints) {
        Unlist(*p);
        p->position.z = CommittedHeight(*p);
    }
    for (const ElementPtr& e : contactElements)
        e->listed = false;
}

template <int J>
void SurfaceSoilPairCommon<J>::UpdatePointPressures()
{
    for (const PointPtr& p : contactPoints) {
        p->UpdatePressure();
        p->UpdatePosition();
    }
}

template <int J>
void SurfaceSoilPairCommon<J>::IntegrateNormalForces(const PairKinematics& k, Vector3& force, Vector3& moment)
{
    const double dn = soil.parameters.bn;
    force = {};
    moment = {};
    for (const ElementPtr& e : contactElements) {
        e->UpdateNormalForce();
        const Vector3 r = e->PointAt(1.0 / 3.0, 1.0 / 3.0) - k.c;
        const Vector3 u = k.v + cross(k.w, r);
        const Vector3& n = e->normal;
        e->totalNormalForce = e->normalForce - n * (dn * dot(u, n));
        e->normalMoment = cross(r, e->totalNormalForce);
        force += e->totalNormalForce;
        moment += e->normalMoment;
    }
}

template <int J>
void SurfaceSoilPairCommon<J>::UpdateAnchorPositions(const PairKinematics& k)
{
    for (const PointPtr& p : contactPoints)
        p->anchorTarget = k.Q * ElementPoint(p->anchorElement, p->anchorLocal) + k.c;
}

template <int J>
void SurfaceSoilPairCommon<J>::UpdateShearDisplacements(const PairKinematics& k)
{
    for (const PointPtr& p : contactPoints)
        p->UpdateSlip(k.M);
}

template <int J>
void SurfaceSoilPairCommon<J>::UpdateShearStresses(const PairKinematics& k)
{
    for (const PointPtr& p : contactPoints)
        p->UpdateShearStress(k.M);
}

template <int J>
void SurfaceSoilPairCommon<J>::IntegrateShearForces(const PairKinematics& k, Vector3& force, Vector3& moment)
{
    const double dt = soil.parameters.bt;
    force = {};
    moment = {};
    for (const ElementPtr& e : contactElements) {
        e->UpdateShearForce();
        const Vector3 r = e->PointAt(1.0 / 3.0, 1.0 / 3.0) - k.c;
        const Vector3 u = k.v + cross(k.w, r);
        const Vector3& n = e->normal;
        const Vector3 s = u * dot(n, n) - n * dot(u, n);
        const double size = length(s);
        if (size > kTolerance)
            e->shearForce -= s * dt;  // |s| dt times the unit tangential velocity
        e->shearMoment = cross(r, e->shearForce);
        force += e->shearForce;
        moment += e->shearMoment;
    }
}

template <int J>
void SurfaceSoilPairCommon<J>::UpdateSlipSinkage()
{
    for (const PointPtr& p : contactPoints)
        p->UpdateSlipSinkage();
}

template <int J>
void SurfaceSoilPairCommon<J>::CollectPeakSinkage(PeakSinkage& peak) const
{
    for (const PointPtr& p : contactPoints)
        if (p->totalSinkage > peak.total) {
            peak.total = p->totalSinkage;
            peak.parts = {p->elasticSinkage, p->plasticSinkage, p->slipSinkage};
        }
}

template <int J>
void SurfaceSoilPairCommon<J>::CommitPointStates()
{
    // The anchor follows the plastic shear of the step along the shear direction, so that the next slip measures
    // only what the soil has not yet given way to (the plastic part is counted once, in the committed shear).
    for (const PointPtr& p : contactPoints) {
        const double plasticStep = p->plasticShear - p->committedPlasticShear;
        p->Commit();
        if (p->anchored && plasticStep > 0.0)
            p->anchorPosition += p->shearDirection * plasticStep;
    }
}

template <int J>
void SurfaceSoilPairCommon<J>::AcceptAnchors(const PairKinematics& k)
{
    for (const PointPtr& p : contactPoints) {
        p->anchored = true;
        if (p->contactElement != p->anchorElement) {
            // The slip carried over is the one left from the anchor as the commit moved it on by the step's
            // plastic shear: the slip of the evaluation holds that plastic part already, and would count it again
            // at every change of element.
            const double elastic = dot(p->anchorTarget - p->anchorPosition, p->shearDirection);
            p->anchorElement = p->contactElement;
            p->anchorLocal = p->contactLocal;
            const Vector3 x = ElementPoint(p->anchorElement, p->anchorLocal);
            p->anchorPosition = k.Q * x + k.c - p->shearDirection * elastic;
        }
    }
}

template <int J>
void SurfaceSoilPairCommon<J>::ReleaseLeftPoints()
{
    for (const PointPtr& p : previousContactPoints)
        if (!p->inContact) {
            p->anchored = false;
            p->contactState = 0;
        }
}

template <int J>
void SurfaceSoilPairCommon<J>::UpdateContactStates()
{
    for (const PointPtr& p : contactPoints)
        p->UpdateContactState();
}

template <int J>
void SurfaceSoilPairCommon<J>::CommitSoilHeights()
{
    for (const PointPtr& p : contactPoints)
        p->position.z = CommittedHeight(*p);
    for (const ElementPtr& e : previousContactElements)
        if (!e->listed)
            e->UpdateNormal();
}

template <int J>
void SurfaceSoilPairCommon<J>::KeepCurrentAsPrevious()
{
    previousContactPoints = contactPoints;
    previousContactElements = contactElements;
}

template <int J>
void SurfaceSoilPairCommon<J>::ClearAnchors()
{
    for (const PointPtr& p : contactPoints) {
        p->anchored = false;
        p->contactState = 0;
    }
}

template <int J>
void SurfaceSoilPairCommon<J>::ClearLists()
{
    contactPoints.clear();
    previousContactPoints.clear();
    contactElements.clear();
    previousContactElements.clear();
}

template <int J>
void SurfaceSoilPairCommon<J>::VisitPointLoads(bool shear, const std::function<void(const PointLoad&)>& visit)
{
    for (const ElementPtr& e : contactElements) {
        if (shear)
            e->UpdateShearForce();
        else
            e->UpdateNormalForce();
    }
    // A point on the common edge of two body triangles is listed under each; it takes its load once.
    visited_.clear();
    for (const PointPtr& p : contactPoints) {
        if (!visited_.insert(p.get()).second)
            continue;
        PointLoad load;
        load.element = p->contactElement;
        load.local = p->contactLocal;
        load.normalDamping = soil.parameters.bn;
        load.tangentialDamping = soil.parameters.bt;
        int count = 0;
        const auto range = soilGeometry->elementsOfPoint.equal_range(p);
        for (auto it = range.first; it != range.second; ++it) {
            const Geometry::SoilSurfaceElement& e = *it->second;
            const int sharing =
                (e.pointA->inContact ? 1 : 0) + (e.pointB->inContact ? 1 : 0) + (e.pointC->inContact ? 1 : 0);
            load.force += (shear ? e.shearForce : e.normalForce) * (1.0 / std::max(sharing, 1));
            load.meanNormal += e.normal;
            ++count;
        }
        if (count > 0)
            load.meanNormal = load.meanNormal * (1.0 / count);
        visit(load);
    }
}

// ---- the searches ----

namespace {

template <int I>
using RectGeometry = std::conditional_t<I == 0, Geometry::PlaneSoil, Geometry::MicroProfileSoil>;

// The nearest grid indices of (x, y), each cut to [0, count] of its axis.
std::pair<std::size_t, std::size_t> NearestGrid(const Geometry::RectangularSoilGeometryData& g, double x, double y)
{
    auto index = [](double value, double start, std::uint64_t count, double span) {
        const double raw = span > 0 ? std::floor((value - start) * static_cast<double>(count) / span) : 0.0;
        return static_cast<std::size_t>(std::clamp(raw, 0.0, static_cast<double>(count)));
    };
    return {index(x, g.axisX.start, g.axisX.count, g.length), index(y, g.axisY.start, g.axisY.count, 2 * g.halfWidth)};
}

struct Window {
    std::size_t lowA, highA, lowB, highB;
};

// Where an element of the body's surface can press the soil: half-planes of the soil plane (soil coordinates) that
// hold every point the element's location test takes in, and the height below which no point of the element
// reaches. A triangle takes in barycentric coordinates down to -1e-8: a point at most 1e-8 of the altitude beyond
// each side. A quadrilateral takes in an area difference up to 1e-8 times its perimeter, and a point beyond a side
// of length s makes s times its distance from it there: at most 1e-8 perimeter / s beyond each side. The lowest
// vertex bounds the element from below, its points being weighted sums of the vertices. A projection the location
// test cannot invert (a face seen edge-on) is not bounded.
struct Footprint {
    bool bounded = false;
    double lowest = 0;
    // A located point (x, y) has nx x + ny y <= c for each side.
    std::size_t sides = 0;
    double nx[4]{}, ny[4]{}, c[4]{};
};

// reach: a bound of the soil points' distance from the soil frame's origin.
template <class Element>
Footprint FootprintOf(const Element& e, const Contact::SoilTransform& t, double reach)
{
    const std::vector<Vector3>& nodes = *e.nodes;
    Vector3 corners[4];
    std::size_t count = 0;
    // The location test projects the vertices by its own sums, which may round otherwise than these: by a few units
    // in the last place of the largest term (a wheel of radius 1e12 m has its nodes to 1e-4 m only).
    double magnitude = 0;
    auto add = [&](std::uint64_t k) {
        corners[count++] = t.Q * nodes[k] + t.t;
        magnitude = std::max(magnitude, length(nodes[k]));
    };
    if constexpr (std::is_same_v<Element, Contact::Triangle>) {
        for (const std::uint64_t k : {e.a, e.b, e.c})
            add(k);
    } else {
        for (const std::uint64_t k : {e.a, e.b, e.c, e.d})
            add(k);
    }
    const double rounding = 8 * std::numeric_limits<double>::epsilon() * (magnitude + length(t.t));
    Footprint f;
    f.lowest = corners[0].z;
    double highest = corners[0].z;
    for (std::size_t k = 1; k < count; ++k) {
        f.lowest = std::min(f.lowest, corners[k].z);
        highest = std::max(highest, corners[k].z);
    }
    // Twice the signed area of the projection, and the allowance beyond a side of length s: the test's own, and what
    // the rounding of its sums of products (as large as the corners' and the points' distances from the origin
    // make them) lets through besides.
    double area2 = 0, perimeter = 0, terms = 0, corner = 0, side = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Vector3& p = corners[k];
        const Vector3& q = corners[(k + 1) % count];
        area2 += p.x * q.y - q.x * p.y;
        terms += std::abs(p.x * q.y) + std::abs(q.x * p.y);
        const double s = std::hypot(q.x - p.x, q.y - p.y);
        perimeter += s;
        side = std::max(side, s);
        corner = std::max(corner, std::hypot(p.x, p.y));
    }
    const double far = reach + corner;
    const double productRounding = 32 * std::numeric_limits<double>::epsilon() * (terms + 2 * perimeter * far);
    auto allowance = [&](double s) {
        if constexpr (std::is_same_v<Element, Contact::Triangle>)
            return kTolerance * std::abs(area2) / s + 32 * std::numeric_limits<double>::epsilon() * far * side / s;
        else
            return (kTolerance * perimeter + productRounding) / s;
    };
    if constexpr (std::is_same_v<Element, Contact::Triangle>) {
        const Vector3 u = corners[0] - corners[2], v = corners[1] - corners[2];
        const double det = u.x * v.y - v.x * u.y;
        if (-zeroTolerance() <= det && det <= zeroTolerance())
            return f;
        f.lowest -= 2 * kTolerance * (highest - f.lowest);
    } else if (!(area2 != 0)) {
        return f;
    }
    const double orientation = area2 > 0 ? 1.0 : -1.0;
    for (std::size_t k = 0; k < count; ++k) {
        const Vector3& p = corners[k];
        const Vector3& q = corners[(k + 1) % count];
        const double dx = q.x - p.x, dy = q.y - p.y, s = std::hypot(dx, dy);
        if (!(s > 0))
            continue;
        // The outward unit normal of the side (the inside lies to the left of a counter-clockwise outline).
        const double nx = orientation * dy / s, ny = -orientation * dx / s;
        f.nx[f.sides] = nx;
        f.ny[f.sides] = ny;
        f.c[f.sides] = nx * p.x + ny * p.y + allowance(s) + rounding;
        ++f.sides;
    }
    f.lowest -= kTolerance + rounding;
    f.bounded = std::isfinite(f.lowest) && f.sides >= 3;
    for (std::size_t k = 0; k < f.sides; ++k)
        f.bounded = f.bounded && std::isfinite(f.nx[k]) && std::isfinite(f.ny[k]) && std::isfinite(f.c[k]);
    return f;
}

// The grid values along y of the points at x that can lie under the footprint, cut into [low, high]; false when
// none can.
bool RowSpan(const Road::Geometry::GridAxis& axis, const Footprint& f, double x, std::size_t& low, std::size_t& high)
{
    double from = -std::numeric_limits<double>::infinity(), to = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < f.sides; ++k) {
        const double rest = f.c[k] - f.nx[k] * x;
        if (f.ny[k] > 0)
            to = std::min(to, rest / f.ny[k]);
        else if (f.ny[k] < 0)
            from = std::max(from, rest / f.ny[k]);
        else if (rest < 0)
            return false;
    }
    if (!(from <= to))
        return false;
    if (!(axis.step > 0))
        return true;
    // One grid value either way covers the rounding of the division.
    const double first = std::ceil((from - axis.start) / axis.step) - 1.0;
    const double last = std::floor((to - axis.start) / axis.step) + 1.0;
    if (last < static_cast<double>(low) || first > static_cast<double>(high))
        return false;
    if (first > static_cast<double>(low))
        low = static_cast<std::size_t>(first);
    if (last < static_cast<double>(high))
        high = static_cast<std::size_t>(last);
    return low <= high;
}

// The extent in y of the points within the footprint's sides whose x lies in [x0, x1] (either bound may be
// infinite); false when there are none. The sides bound y from above and from below by lines in x, so the extent is
// reached at the strip's bounds or where two sides' lines cross.
bool ColumnSpan(const Footprint& f, double x0, double x1, double& lowY, double& highY)
{
    double samples[2 + 6 + 4];
    std::size_t n = 0;
    samples[n++] = x0;
    samples[n++] = x1;
    for (std::size_t i = 0; i < f.sides; ++i) {
        if (f.ny[i] == 0 && f.nx[i] != 0)
            samples[n++] = f.c[i] / f.nx[i];
        for (std::size_t j = i + 1; j < f.sides; ++j) {
            const double det = f.nx[i] * f.ny[j] - f.nx[j] * f.ny[i];
            if (det != 0)
                samples[n++] = (f.c[i] * f.ny[j] - f.c[j] * f.ny[i]) / det;
        }
    }
    lowY = std::numeric_limits<double>::infinity();
    highY = -lowY;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = samples[k];
        if (!std::isfinite(x) || x < x0 || x > x1)
            continue;
        double from = -std::numeric_limits<double>::infinity(), to = std::numeric_limits<double>::infinity();
        bool feasible = true;
        for (std::size_t i = 0; i < f.sides && feasible; ++i) {
            // A crossing lies on both lines: a little room keeps it inside both sides despite the rounding.
            const double rest =
                f.c[i] - f.nx[i] * x +
                16 * std::numeric_limits<double>::epsilon() * (std::abs(f.c[i]) + std::abs(f.nx[i] * x));
            if (f.ny[i] > 0)
                to = std::min(to, rest / f.ny[i]);
            else if (f.ny[i] < 0)
                from = std::max(from, rest / f.ny[i]);
            else if (rest < 0)
                feasible = false;
        }
        if (!feasible || !(from <= to))
            continue;
        lowY = std::min(lowY, from);
        highY = std::max(highY, to);
    }
    return lowY <= highY;
}

// Whether a point in the rectangle [x0, x1] x [y0, y1] can lie under the footprint: not when all four corners lie
// beyond one side.
bool RectangleMeets(const Footprint& f, double x0, double y0, double x1, double y1)
{
    for (std::size_t k = 0; k < f.sides; ++k) {
        const double xs = f.nx[k] > 0 ? x0 : x1, ys = f.ny[k] > 0 ? y0 : y1;  // the corner furthest inside
        if (f.nx[k] * xs + f.ny[k] * ys > f.c[k])
            return false;
    }
    return true;
}

// The greatest height a point of a grid soil can have: its points only sink from their built heights.
double TopHeight(const Geometry::PlaneSoil&) { return 0.0; }
double TopHeight(const Geometry::MicroProfileSoil& g) { return g.maxHeight + kTolerance; }

Window GridWindow(const Geometry::RectangularSoilGeometryData& g, std::size_t cx, std::size_t cy, double radius)
{
    auto span = [radius](double step) {
        return step > 0 ? static_cast<std::size_t>(std::ceil(radius / step)) : std::size_t{0};
    };
    const std::size_t dx = span(g.axisX.step);
    const std::size_t dy = span(g.axisY.step);
    return {cx > dx ? cx - dx : 0, std::min<std::size_t>(g.axisX.count, cx + dx), cy > dy ? cy - dy : 0,
            std::min<std::size_t>(g.axisY.count, cy + dy)};
}

}  // namespace

template <int I, int J>
bool SurfaceRectangularSoil<I, J>::FindContacts()
{
    auto* geometry = static_cast<RectGeometry<I>*>(this->soilGeometry);
    this->examinedPoints = 0;
    if (!geometry || !this->surface.bodyFrame || !this->Near(geometry->BoundingCenter(), geometry->BoundingRadius()))
        return false;
    this->contactPoints.clear();
    this->contactElements.clear();
    const Contact::SoilTransform t = this->Transform();
    const std::size_t rowLength = geometry->axisY.count + 1;
    const auto& points = geometry->points;
    auto pointAt = [&](std::size_t a, std::size_t b) -> const Geometry::PointPtr& { return points[a * rowLength + b]; };
    // The triangles around grid point (a, b) lie in the up to four cells that share it; cell (i, j) holds triangles
    // 2 (i ny + j) and the next, and those with the point as a vertex are its own.
    std::size_t a = 0, b = 0;
    const auto around = [&](const Geometry::PointPtr& p, auto&& visit) {
        const std::size_t nx = geometry->axisX.count, ny = geometry->axisY.count;
        const auto& elements = geometry->elements;
        for (std::size_t i = a > 0 ? a - 1 : 0; i <= a && i < nx; ++i)
            for (std::size_t j = b > 0 ? b - 1 : 0; j <= b && j < ny; ++j)
                for (std::size_t k = 2 * (i * ny + j); k < 2 * (i * ny + j) + 2 && k < elements.size(); ++k) {
                    const Geometry::ElementPtr& e = elements[k];
                    if (e->pointA == p || e->pointB == p || e->pointC == p)
                        visit(e);
                }
    };
    bool found = false;
    if constexpr (J == 0) {
        const Vector3 c = t.t;
        const double radius = this->surface.circle.radius;
        const auto [cx, cy] = NearestGrid(*geometry, c.x, c.y);
        if (cx * rowLength + cy >= points.size() || radius < c.z - pointAt(cx, cy)->position.z - kTolerance)
            return false;
        const Window w = GridWindow(*geometry, cx, cy, radius);
        for (a = w.lowA; a <= w.highA; ++a)
            for (b = w.lowB; b <= w.highB; ++b) {
                ++this->examinedPoints;
                const Geometry::PointPtr& p = pointAt(a, b);
                Contact::Local local{};
                if (!this->surface.circle.Locate({p->position.x, p->position.y}, c, local))
                    continue;
                p->gap = c.z - p->position.z;
                found = this->Record(p, &this->surface.circle, local, around) || found;
            }
    } else {
        const double top = TopHeight(*geometry);
        const double reach = std::abs(geometry->length) + std::abs(geometry->halfWidth) + 1.0;
        for (const auto& e : this->surface.surfaceElements) {
            const Vector3 g = t.Q * e.centre + t.t;
            const auto [cx, cy] = NearestGrid(*geometry, g.x, g.y);
            if (cx * rowLength + cy >= points.size() || e.radius < g.z - pointAt(cx, cy)->position.z - kTolerance)
                continue;
            // The points under the element's footprint only: a large element's sphere spans the whole grid.
            const Window w = GridWindow(*geometry, cx, cy, e.radius);
            const Footprint f = FootprintOf(e, t, reach);
            if (f.bounded && f.lowest > top)
                continue;
            Contact::Local local{0.0, 0.0};
            for (a = w.lowA; a <= w.highA; ++a) {
                std::size_t lowB = w.lowB, highB = w.highB;
                if (f.bounded && !RowSpan(geometry->axisY, f, pointAt(a, 0)->position.x, lowB, highB))
                    continue;
                for (b = lowB; b <= highB; ++b) {
                    ++this->examinedPoints;
                    found = this->TryPoint(pointAt(a, b), e, t, local, around) || found;
                }
            }
        }
    }
    return found;
}

template <int I, int J>
bool SurfaceSurfaceSoil<I, J>::FindContacts()
{
    auto* geometry = static_cast<Geometry::SurfaceSoil*>(this->soilGeometry);
    this->examinedPoints = 0;
    this->examinedCells = 0;
    if (!geometry || !this->surface.bodyFrame || !this->Near(geometry->BoundingCenter(), geometry->BoundingRadius()))
        return false;
    this->contactPoints.clear();
    this->contactElements.clear();
    const Contact::SoilTransform t = this->Transform();
    const Geometry::PointCellIndex& index = geometry->pointIndex;
    const double reach = std::max(std::abs(index.axisX.start), std::abs(index.axisX.end)) +
                         std::max(std::abs(index.axisY.start), std::abs(index.axisY.end)) + 1.0;
    const auto byMap = [this](const Geometry::PointPtr& p, auto&& visit) {
        const auto range = this->soilGeometry->elementsOfPoint.equal_range(p);
        for (auto it = range.first; it != range.second; ++it)
            visit(it->second);
    };
    bool found = false;
    // The cells under the disk about g of radius r, and under the footprint when one is given: a cell wholly below
    // the footprint's lowest point is passed over (its points are bucketed by their place, and only sink).
    auto search = [&](const Vector3& g, double r, const Footprint* footprint, auto&& visit) {
        const Geometry::CellRect cells = index.DiskCells(g.x, g.y, r);
        const bool bounded = footprint && footprint->bounded;
        // A cell holds the points of its rectangle, a border cell also those beyond the grid on its side.
        auto edge = [](const Road::Geometry::GridAxis& axis, std::size_t i) {
            const double width = (axis.end - axis.start) / static_cast<double>(std::max<std::uint64_t>(axis.count, 1));
            const double slack = 1e-6 * std::abs(width);
            const double low =
                i == 0 ? -std::numeric_limits<double>::infinity() : axis.start + static_cast<double>(i) * width - slack;
            const double high = i + 1 >= axis.count ? std::numeric_limits<double>::infinity()
                                                    : axis.start + static_cast<double>(i + 1) * width + slack;
            return std::pair{low, high};
        };
        for (std::size_t a = cells.lowA; a <= cells.highA; ++a) {
            std::size_t lowB = cells.lowB, highB = cells.highB;
            if (bounded) {
                // The cells of this column that the face's band crosses.
                const auto [x0, x1] = edge(index.axisX, a);
                double lowY = 0, highY = 0;
                if (!ColumnSpan(*footprint, x0, x1, lowY, highY))
                    continue;
                lowB = std::max(lowB, Road::Geometry::CellOfCoordinate(index.axisY, lowY));
                highB = std::min(highB, Road::Geometry::CellOfCoordinate(index.axisY, highY));
            }
            for (std::size_t b = lowB; b <= highB; ++b) {
                ++this->examinedCells;
                const std::uint64_t key = index.Key(a, b);
                const auto top = index.cellTopHeight.find(key);
                const double height = top == index.cellTopHeight.end() ? 0.0 : top->second;
                if (r < g.z - height - kTolerance)
                    continue;
                if (bounded) {
                    if (footprint->lowest > height + kTolerance)
                        continue;
                    const auto [x0, x1] = edge(index.axisX, a);
                    const auto [y0, y1] = edge(index.axisY, b);
                    if (!RectangleMeets(*footprint, x0, y0, x1, y1))
                        continue;
                }
                const auto range = index.cellPoints.equal_range(key);
                for (auto it = range.first; it != range.second; ++it)
                    if (it->second < geometry->points.size()) {
                        ++this->examinedPoints;
                        visit(geometry->points[it->second]);
                    }
            }
        }
    };
    if constexpr (J == 0) {
        const Vector3 c = t.t;
        search(c, this->surface.circle.radius, nullptr, [&](const Geometry::PointPtr& p) {
            Contact::Local local{};
            if (!this->surface.circle.Locate({p->position.x, p->position.y}, c, local))
                return;
            p->gap = c.z - p->position.z;
            found = this->Record(p, &this->surface.circle, local, byMap) || found;
        });
    } else {
        for (const auto& e : this->surface.surfaceElements) {
            Contact::Local local{0.0, 0.0};
            const Footprint f = FootprintOf(e, t, reach);
            search(t.Q * e.centre + t.t, e.radius, &f,
                   [&](const Geometry::PointPtr& p) { found = this->TryPoint(p, e, t, local, byMap) || found; });
        }
    }
    return found;
}

template class SurfaceSoilPairCommon<0>;
template class SurfaceSoilPairCommon<1>;
template class SurfaceSoilPairCommon<2>;

// ---- the table and the services ----

namespace {

template <class Pair>
SoilPairCreator Creator()
{
    return [](const SoilModel& soil, const Contact::BaseSurface& surface) -> std::unique_ptr<SurfaceSoilPair> {
        const Soil* computational = soil.AsSoil();
        if (!computational || !computational->geometry)
            return nullptr;
        return std::make_unique<Pair>(*computational, surface);
    };
}

void Carriers(dmsPassport* object, std::vector<dmsPassport*>& bodies, std::vector<dmsPassport*>& nodes)
{
    bodies.clear();
    nodes.clear();
    auto* soil = dynamic_cast<dmsSoil*>(object);
    if (!soil)
        return;
    for (dmsSimpleSoil* simple : soil->simpleSoils) {
        dmsNode* node = simple ? simple->BaseNode() : nullptr;
        dmsPassport* body = node ? node->body : nullptr;
        if (!body) {
            bodies.clear();
            nodes.clear();
            return;
        }
        bodies.push_back(body);
        nodes.push_back(node);
    }
}

void BindPoints(const SoilModel& model, double slipSinkageFactor, double bearingRatio)
{
    const Soil* soil = model.AsSoil();
    if (!soil || !soil->geometry)
        return;
    soil->geometry->asBuilt = false;
    for (const Geometry::PointPtr& p : soil->geometry->points) {
        p->frictionCoefficient = soil->frictionCoefficient;
        p->staticFrictionFactor = soil->staticFrictionFactor;
        p->slipSinkageFactor = slipSinkageFactor;
        p->bearingRatio = bearingRatio;
        p->SetSoilTables(&soil->tables);
        p->SetSoilStrength(&soil->strength);
    }
}

}  // namespace

void RegisterSoilContactPairs()
{
    SetSoilPairCreator(0, 0, Creator<SurfaceRectangularSoil<0, 0>>());
    SetSoilPairCreator(0, 1, Creator<SurfaceRectangularSoil<0, 1>>());
    SetSoilPairCreator(0, 2, Creator<SurfaceRectangularSoil<0, 2>>());
    SetSoilPairCreator(1, 0, Creator<SurfaceRectangularSoil<1, 0>>());
    SetSoilPairCreator(1, 1, Creator<SurfaceRectangularSoil<1, 1>>());
    SetSoilPairCreator(1, 2, Creator<SurfaceRectangularSoil<1, 2>>());
    SetSoilPairCreator(2, 0, Creator<SurfaceSurfaceSoil<2, 0>>());
    SetSoilPairCreator(2, 1, Creator<SurfaceSurfaceSoil<2, 1>>());
    SetSoilPairCreator(2, 2, Creator<SurfaceSurfaceSoil<2, 2>>());
    InstallSoilContactServices({&Carriers, &BindPoints});
}

}  // namespace Mekvora::Soil
