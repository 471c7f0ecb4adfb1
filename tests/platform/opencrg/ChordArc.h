// The reference line of a file whose segment headings follow a circular arc: segments of length du, each
// turned du / radius from the one before, the first at tangent0 + du / (2 radius) (each chord has the heading
// of the arc's tangent at its middle). The nodes lie on the circle through the start whose tangent there is
// tangent0 and whose radius is du / (2 sin(du / (2 radius))); between nodes the line is the chord, and the
// lateral direction turns linearly from node to node: at inner nodes the circle's tangent, at the two ends the
// end segment's heading, along which the line goes on beyond its ends.
#pragma once

#include <algorithm>
#include <cmath>

namespace mekvora::test {

struct ChordArc {
    double x0 = 0, y0 = 0, tangent0 = 0, radius = 1, du = 1;
    int segments = 1;

    // The heading the file gives for segment i (1 .. segments), from node i - 1 to node i.
    double heading(int i) const { return tangent0 + (i - 0.5) * du / radius; }
    double frame(int k) const
    {
        return k <= 0 ? heading(1) : k >= segments ? heading(segments) : tangent0 + k * du / radius;
    }
    void node(int k, double& x, double& y) const
    {
        const double r = du / (2 * std::sin(du / (2 * radius)));
        const double a = tangent0 + k * du / radius;
        x = x0 + r * (std::sin(a) - std::sin(tangent0));
        y = y0 - r * (std::cos(a) - std::cos(tangent0));
    }
    // The point at (u, v), u from 0 at the start.
    void point(double u, double v, double& x, double& y) const
    {
        const double length = du * segments;
        double px = 0, py = 0, direction = 0;
        if (u < 0 || u > length) {
            const int end = u < 0 ? 0 : segments;
            node(end, px, py);
            direction = frame(end);
            const double beyond = u < 0 ? u : u - length;
            px += beyond * std::cos(direction);
            py += beyond * std::sin(direction);
        } else {
            const int k = std::clamp(static_cast<int>(std::floor(u / du)), 0, segments - 1);
            const double t = u / du - k;
            double ax = 0, ay = 0, bx = 0, by = 0;
            node(k, ax, ay);
            node(k + 1, bx, by);
            px = ax + t * (bx - ax);
            py = ay + t * (by - ay);
            direction = frame(k) + t * (frame(k + 1) - frame(k));
        }
        x = px - v * std::sin(direction);
        y = py + v * std::cos(direction);
    }
};

}  // namespace mekvora::test
