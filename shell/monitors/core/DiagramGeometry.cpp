/*
 * Lays out a diagram's plot area and axis strips, maps a position back to a strip, and cuts curves
 * at a clip box. CurveClipper receives points one by one through Add, compares each with the
 * previous one and passes the visible pieces to its point_ callback, with flush_ ending each
 * piece. Finish must follow the last point, or a piece that ends inside the box is never flushed.
 */
#include "shell/monitors/core/DiagramGeometry.h"

#include <algorithm>
#include <cmath>

#include "shell/monitors/core/AxisTicks.h"

namespace monitors {

double AxisStripWidth(const DiagramMargins& m, int digits)
{
    return double(m.tickGap) + m.titleTextHeight + m.tickGap + digits * double(m.digitWidth);
}

bool LayoutDiagram(DiagramMargins& m, double h, int columns, int digits, bool separateAllowed, PlotArea& plot,
                   std::vector<double>& axisStripRight)
{
    // Diagrams lower than 1 shrink all margins in proportion. The factor is also stored in m for
    // the caller.
    m.layoutUnit = static_cast<float>(std::min(h, 1.0));
    const double u = m.layoutUnit;
    const double s = AxisStripWidth(m, digits);
    const int curves = std::max(columns - 1, 0);
    double g = (curves * s + m.leftMargin) * u;
    bool separate = true;
    // Strips side by side may take at most half of the unit width; beyond that, all curves share
    // one strip. With 3 columns there are 2 curves, so g covers two strips and the left margin.
    if (g > 0.5 || !separateAllowed) {
        separate = false;
        g = (m.leftMargin + s) * u;
    }
    plot.left = static_cast<float>(g);
    plot.bottom = static_cast<float>(
        (double(m.bottomMargin) + m.titleTextHeight + m.tickGap + m.labelTextHeight + m.tickGap) * u);
    plot.right = static_cast<float>(1 - u * m.rightMargin);
    plot.top = static_cast<float>(h - u * m.topMargin);
    axisStripRight.assign(static_cast<std::size_t>(std::max(curves, 1)), 0.0);
    for (int i = 1; i <= curves; ++i)
        axisStripRight[static_cast<std::size_t>(i - 1)] = (s * i + m.leftMargin) * u;
    if (curves == 0)
        axisStripRight[0] = (s + m.leftMargin) * u;
    return separate;
}

int AxisStripAt(double wx, double wy, bool separate, const std::vector<double>& strips, const DiagramMargins& m,
                const PlotArea& plot)
{
    // With a shared strip only the first entry counts, although LayoutDiagram fills one for each
    // curve.
    const std::size_t count = separate ? strips.size() : std::min<std::size_t>(strips.size(), 1);
    for (std::size_t i = 0; i < count; ++i) {
        const double from = i == 0 ? m.leftMargin : strips[i - 1] - m.leftMargin;
        const double to = strips[i] - m.leftMargin;
        if (wx >= from && wx <= to && wy >= plot.bottom && wy <= plot.top)
            return static_cast<int>(i);
    }
    // Below the plot, -1 marks the argument axis area above the bottom margin; -2 means no axis
    // was hit.
    if (plot.left <= wx && wx <= plot.right && wy <= plot.bottom)
        return wy >= m.bottomMargin ? -1 : -2;
    return -2;
}

// Needs (ix, iy) inside the box. The y step works on the point already moved in x: in a box of 0
// to 10, from (5, 5) to (15, 25), the point moves to (10, 15) and then to (7.5, 10).
void CurveClipper::MoveOnto(double ix, double iy, double& ox, double& oy) const
{
    // The outside point (ox, oy) slides along the segment toward the inside one: x bounds first, then y.
    if (ox < box_.xlo) {
        oy = InterpolateAt(oy, iy, ox, ix, box_.xlo);
        ox = box_.xlo;
    } else if (ox > box_.xhi) {
        oy = InterpolateAt(oy, iy, ox, ix, box_.xhi);
        ox = box_.xhi;
    }
    if (oy < box_.ylo) {
        ox = InterpolateAt(ox, ix, oy, iy, box_.ylo);
        oy = box_.ylo;
    } else if (oy > box_.yhi) {
        ox = InterpolateAt(ox, ix, oy, iy, box_.yhi);
        oy = box_.yhi;
    }
}

bool CurveClipper::CrossBothOutside(double x0, double y0, double x1, double y1, double& ax, double& ay, double& bx,
                                    double& by) const
{
    ax = x0;
    ay = y0;
    bx = x1;
    by = y1;
    return ClipSegment(box_, ax, ay, bx, by);
}

// t0 and t1 bound the visible part of the segment. From (-5, 5) to (15, 5) in a box of 0 to 10
// they become 0.25 and 0.75, giving (0, 5) and (10, 5). When nothing is visible the ends stay
// unchanged.
bool ClipSegment(const ClipBox& box, double& x0, double& y0, double& x1, double& y1)
{
    // Parametric clipping of the segment against the four edges.
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box.xlo, box.xhi - x0, y0 - box.ylo, box.yhi - y0};
    for (int k = 0; k < 4; ++k) {
        // A segment parallel to this edge pair has no crossing to compute; it is either wholly
        // outside this edge or not limited by it.
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        // Negative p means the segment enters across this edge, positive that it leaves.
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Ends inside the box stay exactly as given (sx + 1 x dx need not give x1 back).
    const double sx = x0, sy = y0;
    if (t0 > 0) {
        x0 = sx + t0 * dx;
        y0 = sy + t0 * dy;
    }
    if (t1 < 1) {
        x1 = sx + t1 * dx;
        y1 = sy + t1 * dy;
    }
    // Crossings land exactly on the edges they cross.
    x0 = std::clamp(x0, box.xlo, box.xhi);
    x1 = std::clamp(x1, box.xlo, box.xhi);
    y0 = std::clamp(y0, box.ylo, box.yhi);
    y1 = std::clamp(y1, box.ylo, box.yhi);
    return true;
}

void CurveClipper::Add(double x, double y)
{
    // A value that is not finite breaks the curve. Finish alone keeps the previous point, so it is
    // forgotten here, or the next point would be joined across the gap.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        Finish();
        havePrevious_ = false;
        return;
    }
    const bool inside = box_.Inside(x, y);
    if (!havePrevious_) {
        if (inside) {
            point_(x, y);
            open_ = true;
        }
    } else if (inside) {
        if (!previousInside_) {
            double ex = px_, ey = py_;
            MoveOnto(x, y, ex, ey);
            point_(ex, ey);
            open_ = true;
        }
        point_(x, y);
    } else if (previousInside_) {
        double ex = x, ey = y;
        MoveOnto(px_, py_, ex, ey);
        point_(ex, ey);
        Finish();
    } else {
        // Two points beyond the same edge cannot cross the box, which spares the full clipping for
        // most distant segments.
        const bool sameSide = (px_ < box_.xlo && x < box_.xlo) || (px_ > box_.xhi && x > box_.xhi) ||
                              (py_ < box_.ylo && y < box_.ylo) || (py_ > box_.yhi && y > box_.yhi);
        double ax, ay, bx, by;
        if (!sameSide && CrossBothOutside(px_, py_, x, y, ax, ay, bx, by)) {
            point_(ax, ay);
            point_(bx, by);
            open_ = true;
            Finish();
        }
    }
    // Outside points are remembered too, because the next segment may enter the box from there.
    havePrevious_ = true;
    previousInside_ = inside;
    px_ = x;
    py_ = y;
}

// Flushes only an open piece, so repeated calls do not produce empty ones.
void CurveClipper::Finish()
{
    if (open_)
        flush_();
    open_ = false;
}

}  // namespace monitors
