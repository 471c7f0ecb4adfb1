// Zooming into or out of the box the pointer drew.
#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "shell/monitors/TableDiagram.h"

namespace monitors {

namespace {
// The division of a logarithmic axis a box edge falls in: the first boundary strictly between edge and
// edge + one division (fallback when none).
int BoundaryAfter(double edge, double lowEnd, double wd, int n, int fallback)
{
    for (int i = 1; i <= n; ++i) {
        const double b = lowEnd + i * wd;
        if (b > edge && b < edge + wd)
            return i;
    }
    return fallback;
}
int DivisionHolding(double edge, double lowEnd, double wd, int n, int fallback)
{
    for (int i = 1; i <= n; ++i)
        if (edge > lowEnd + (i - 1) * wd && edge < lowEnd + i * wd)
            return i;
    return fallback;
}
}  // namespace

bool TableDiagram::BoxZoomAxis(DiagramAxis& a, double blo, double bhi, double plo, double phi, bool in, bool argument)
{
    Range r = a.GetRange();
    Range out = r;
    const double span = phi - plo;
    if (a.IsLog()) {
        const int n = std::max<int>(a.divisions, 1);
        const int c = std::max(a.log.step, 1);
        const double wd = span / n;
        if (in) {
            const int ilo = BoundaryAfter(blo, plo, wd, n, 0);
            const int ihi = BoundaryAfter(bhi, plo, wd, n, n);
            const std::vector<double> grid = LogPowerSeries(a.low, a.log.base, c * (n + 1));
            const std::size_t i0 = static_cast<std::size_t>(c * ilo),
                              i1 = static_cast<std::size_t>(c * std::max(ihi - 1, 0));
            if (i0 >= grid.size() || i1 >= grid.size())
                return false;
            out = {grid[i0], grid[i1]};
            const int m = std::min(20, static_cast<int>(std::log(out.high / out.low) / std::log(a.log.base) + 1));
            if (m < 3 || !std::isfinite(out.low) || !(out.high > out.low)) {
                out = r;
            } else if (m != a.divisions) {
                a.ResetLabels(m);
                if (argument)
                    options->xDivisions = static_cast<std::int16_t>(m);
                else
                    options->yDivisions = static_cast<std::int16_t>(m);
            }
        } else {
            const int jhi = DivisionHolding(bhi, plo, wd, n, n);
            out = {a.low, a.low * std::pow(a.log.base, 2.0 * c * (jhi - 1))};
            if (!(out.low > 0) || IsWithinZeroTolerance(out.low) || out.high > 1e20)
                return false;
        }
    } else {
        const double w = double(a.high) - a.low;
        if (in) {
            out.low = (blo - plo) * w / span + a.low;
            out.high = (bhi - plo) * w / span + a.low;
        } else {
            const double bw = bhi - blo;
            out.low = a.low - (blo - plo) * w / bw;
            out.high = a.low - (blo - phi) * w / bw;
        }
    }
    a.SetRange(a.Ticks(out, false));
    a.fixedRange = true;
    if (!argument)
        a.rangeValid = true;
    return true;
}

void TableDiagram::ZoomInBox(QPaintDevice* device, bool x, bool y)
{
    if (!argumentAxis)
        return;
    if (x && y)
        zoomSaved = false;
    appending = false;
    const double bxlo = std::min(boxX1, boxX2), bxhi = std::max(boxX1, boxX2);
    const double bylo = std::min(boxY1, boxY2), byhi = std::max(boxY1, boxY2);
    if (x) {
        if (IsWithinZeroTolerance(double(plot.right) - plot.left))
            return;
        BoxZoomAxis(*argumentAxis, bxlo, bxhi, plot.left, plot.right, true, true);
    }
    if (y) {
        if (IsWithinZeroTolerance(double(plot.top) - plot.bottom))
            return;
        const std::vector<DiagramAxis*> targets = TargetAxes();
        for (DiagramAxis* a : targets) {
            const int before = a->divisions;
            BoxZoomAxis(*a, bylo, byhi, plot.bottom, plot.top, true, false);
            if (targets.size() == 1 && options->currentCurveOnly && separateAxes && a->divisions != before)
                for (auto& other : valueAxes)
                    if (other.get() != a) {
                        other->ResetLabels(a->divisions);
                        other->SetRange(other->Ticks(other->GetRange(), false));
                    }
        }
    }
    Redraw(device);
}

void TableDiagram::ZoomOutBox(QPaintDevice* device, bool x, bool y)
{
    if (!argumentAxis)
        return;
    appending = false;
    const double bxlo = std::min(boxX1, boxX2), bxhi = std::max(boxX1, boxX2);
    const double bylo = std::min(boxY1, boxY2), byhi = std::max(boxY1, boxY2);
    if (x) {
        if (IsWithinZeroTolerance(bxhi - bxlo))
            return;
        if (!BoxZoomAxis(*argumentAxis, bxlo, bxhi, plot.left, plot.right, false, true))
            return;
    }
    if (y) {
        if (IsWithinZeroTolerance(byhi - bylo))
            return;
        for (DiagramAxis* a : TargetAxes())
            if (!BoxZoomAxis(*a, bylo, byhi, plot.bottom, plot.top, false, false))
                return;
    }
    Redraw(device);
}

}  // namespace monitors
