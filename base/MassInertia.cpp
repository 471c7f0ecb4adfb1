/*
 * Joins two rigid bodies at the mass-weighted mean of their centres and carries both inertias
 * there by the parallel axis theorem.
 */
#include "base/MassInertia.h"

MassInertia& MassInertia::operator+=(const MassInertia& o)
{
    const double m1 = mass, m2 = o.mass;
    const double total = m1 + m2;
    double x = cx, y = cy, z = cz;
    if (!(-1e-8 <= total && total <= 1e-8)) {
        const double k = 1 / total;
        x = (m1 * cx + m2 * o.cx) * k;
        y = (m1 * cy + m2 * o.cy) * k;
        z = (m1 * cz + m2 * o.cz) * k;
    }
    // Masses 1 at x = 0 and 3 at x = 4 join at x = 3, so Iyy and Izz each gain 1·9 + 3·1 = 12.
    const double d1x = x - cx, d1y = y - cy, d1z = z - cz;
    const double d2x = x - o.cx, d2y = y - o.cy, d2z = z - o.cz;
    Ixx = Ixx + o.Ixx + m1 * (d1y * d1y + d1z * d1z) + m2 * (d2y * d2y + d2z * d2z);
    Iyy = Iyy + o.Iyy + m1 * (d1x * d1x + d1z * d1z) + m2 * (d2x * d2x + d2z * d2z);
    Izz = Izz + o.Izz + m1 * (d1x * d1x + d1y * d1y) + m2 * (d2x * d2x + d2y * d2y);
    Ixy = Ixy + o.Ixy - m1 * d1x * d1y - m2 * d2x * d2y;
    Ixz = Ixz + o.Ixz - m1 * d1x * d1z - m2 * d2x * d2z;
    Iyz = Iyz + o.Iyz - m1 * d1y * d1z - m2 * d2y * d2z;
    mass = total;
    cx = x;
    cy = y;
    cz = z;
    return *this;
}
