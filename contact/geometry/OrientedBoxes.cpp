#include "contact/geometry/OrientedBoxes.h"

#include <cmath>

namespace Mekvora::Contact::Geometry {

namespace {

// The slack of every comparison, relative to the coordinates and sizes of the two boxes (see SeparatingAxis).
constexpr double kRelativeSlack = 1e-12;

double Half(const Vector3& v, int i) { return v.element(static_cast<std::uint8_t>(i)); }

}  // namespace

int SeparatingAxis(const OrientedBox& a, const OrientedBox& b, double gap)
{
    // Everything in the first box's axes: r[i][j] = a_i . b_j, t the second centre seen from the first.
    double r[3][3];
    double absR[3][3];
    for (int i = 0; i < 3; ++i) {
        const Vector3 ai = a.axes.column(i);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = dot(ai, b.axes.column(j));
            absR[i][j] = std::abs(r[i][j]);
        }
    }
    const Vector3 d = b.centre - a.centre;
    const double t[3] = {dot(d, a.axes.column(0)), dot(d, a.axes.column(1)), dot(d, a.axes.column(2))};
    const double ha[3] = {Half(a.halfSizes, 0), Half(a.halfSizes, 1), Half(a.halfSizes, 2)};
    const double hb[3] = {Half(b.halfSizes, 0), Half(b.halfSizes, 1), Half(b.halfSizes, 2)};

    // Rounding moves a projection by a few units in the last place of the coordinates and sizes involved: the
    // slack, far above that and far below any gap that matters, keeps it from separating boxes that touch. A
    // comparison with a NaN is false: such an axis separates nothing.
    const double slack =
        kRelativeSlack * (length(a.centre) + length(b.centre) + ha[0] + ha[1] + ha[2] + hb[0] + hb[1] + hb[2]);
    const auto apart = [gap, slack](double along, double reachA, double reachB, double axisLength) {
        return std::abs(along) > reachA + reachB + gap * axisLength + slack;
    };

    for (int i = 0; i < 3; ++i) {
        const double rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (apart(t[i], ha[i], rb, 1.0)) {
            return i;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const double ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
        const double along = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (apart(along, ra, hb[j], 1.0)) {
            return 3 + j;
        }
    }
    // L = a_i x b_j. In the first box's axes a_i x v has components -v[i2] at i1 and v[i1] at i2 (i, i1, i2
    // cyclic), and the second box's axis b_k projects onto L as a_i . (b_j x b_k), which is +-r[i][the third].
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const double along = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            const double ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            const double rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            const double axisLength = std::sqrt(r[i1][j] * r[i1][j] + r[i2][j] * r[i2][j]);
            if (apart(along, ra, rb, axisLength)) {
                return 6 + 3 * i + j;
            }
        }
    }
    return -1;
}

}  // namespace Mekvora::Contact::Geometry
