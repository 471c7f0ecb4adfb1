/*
 * Turns the pressure and shear stress at three soil points into forces on their triangle, and
 * locates positions within it. Values are read through the point pointers at each call. After
 * points move, UpdateNormal must run before the force updates, which use the stored area and
 * normal.
 */
#include "tire/soil/SoilSurface.h"

#include <algorithm>

#include "base/SymMatrix3.h"

namespace Mekvora::Soil::Geometry {

namespace {

constexpr double kInside = 1e-8;

// The order sets the side: counterclockwise seen from above gives positive z.
Vector3 normalOf(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return cross((b - a).Normalized(), (c - a).Normalized()).Normalized();
}

}  // namespace

SoilSurfaceElement::SoilSurfaceElement(PointPtr a, PointPtr b, PointPtr c)
    : pointA(std::move(a)), pointB(std::move(b)), pointC(std::move(c))
{
    const Vector3& pa = pointA->position;
    const Vector3& pb = pointB->position;
    const Vector3& pc = pointC->position;
    // Covers x and y only; UpdateNormal leaves it as built here.
    box = {std::min({pa.x, pb.x, pc.x}), std::min({pa.y, pb.y, pc.y}), std::max({pa.x, pb.x, pc.x}),
           std::max({pa.y, pb.y, pc.y})};
    area = 0.5 * length(cross(pc - pa, pb - pa));
    normal = normalOf(pa, pb, pc);
}

Vector3 SoilSurfaceElement::PointAt(double xi, double eta) const
{
    return xi * pointA->position + eta * pointB->position + (1.0 - xi - eta) * pointC->position;
}

bool SoilSurfaceElement::Locate(double x, double y, std::array<double, 2>& local) const
{
    const Vector3& a = pointA->position;
    const Vector3& b = pointB->position;
    const Vector3& c = pointC->position;
    // Solves for the weights of A and B in plan, C taking the rest. With A (2, 0), B (0, 2) and C
    // (0, 0), position (1, 0.5) gives 0.5 and 0.25, leaving 0.25.
    const Matrix2 m{a.x - c.x, b.x - c.x, a.y - c.y, b.y - c.y};
    Matrix2 inverse{1, 0, 0, 1};
    if (!m.invert(inverse))
        inverse = Matrix2{1, 0, 0, 1};
    const double dx = x - c.x, dy = y - c.y;
    local[0] = inverse.a00 * dx + inverse.a01 * dy;
    local[1] = inverse.a10 * dx + inverse.a11 * dy;
    return local[0] >= -kInside && local[1] >= -kInside && local[0] + local[1] - kInside <= 1.0;
}

// The area goes with the normal: a triangle tilted by a rut keeps its projection on the soil plane as the part of
// the pressure it carries along the soil's Z, as it did before it tilted.
void SoilSurfaceElement::UpdateNormal()
{
    const Vector3 &pa = pointA->position, &pb = pointB->position, &pc = pointC->position;
    area = 0.5 * length(cross(pc - pa, pb - pa));
    normal = normalOf(pa, pb, pc);
}

void SoilSurfaceElement::UpdateNormalForce()
{
    // Corner pressures of 300, 600 and 900 Pa over 0.01 m² give 6 N.
    normalForce = (pointA->pressure + pointB->pressure + pointC->pressure) / 3.0 * area * normal;
}

void SoilSurfaceElement::UpdateShearForce()
{
    shearForce = (pointA->shearStress + pointB->shearStress + pointC->shearStress) * (area / 3.0);
}

}  // namespace Mekvora::Soil::Geometry
