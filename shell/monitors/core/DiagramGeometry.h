// The geometry of a table diagram that needs no drawing: margins and the plot area with one axis strip per
// curve (or one common axis when the strips would take more than half the width), which strip lies under a
// point, and the clipping of a curve to its axis box in data values.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace monitors {

// Margins and text sizes as fractions of the canvas width (times layoutUnit when used).
struct DiagramMargins {
    float layoutUnit = 1.0f;
    float leftMargin = 0.01f;
    float topMargin = 0.05f;
    float rightMargin = 0.05f;
    float bottomMargin = 0.05f;
    float titleTextHeight = 0.05f;
    float markerTextHeight = 0.03f;
    float labelTextHeight = 0.04f;
    float digitWidth = 0.019f;
    float tickGap = 0.01f;
    float extendFraction = 0.5f;
};

struct PlotArea {
    float left = 0, bottom = 0, right = 0, top = 0;
};

// One strip: tick gap, title, tick gap and the digits of a label.
double AxisStripWidth(const DiagramMargins& m, int digits);

// Lays out a diagram of `columns` columns (curves = columns - 1) on a canvas of world height h. Returns
// whether the curves keep separate axes; fills the plot area, layoutUnit and the axis line positions
// (axisStripRight[i] for curve i; the common axis stands at entry 0).
bool LayoutDiagram(DiagramMargins& m, double h, int columns, int digits, bool separateAllowed, PlotArea& plot,
                   std::vector<double>& axisStripRight);

// The value-axis strip under a world point (index), -1 the argument strip, -2 none.
int AxisStripAt(double wx, double wy, bool separate, const std::vector<double>& axisStripRight, const DiagramMargins& m,
                const PlotArea& plot);

struct ClipBox {
    double xlo, xhi, ylo, yhi;
    bool Inside(double x, double y) const { return x >= xlo && x <= xhi && y >= ylo && y <= yhi; }
};

// Clips a stream of points to a box the way the curves are drawn: stretches inside the box become
// polylines that start and end on the box where the curve enters and leaves it; a segment with both ends
// outside is drawn between its two crossings when it cuts the box. A point that is not finite breaks the
// curve (a gap).
class CurveClipper {
public:
    using PointSink = std::function<void(double x, double y)>;
    using Flush = std::function<void()>;
    CurveClipper(const ClipBox& box, PointSink point, Flush flush)
        : box_(box), point_(std::move(point)), flush_(std::move(flush)),
          boxFinite_(std::isfinite(box.xlo) && std::isfinite(box.xhi) && std::isfinite(box.ylo) &&
                     std::isfinite(box.yhi))
    {
    }

    void Add(double x, double y);
    // Add for a caller that takes the points of an open stretch itself: true, with nothing sent to the
    // sink, when the point and the one before lie inside the box (the caller adds the point to its
    // polyline); otherwise the point goes through Add.
    bool AddInside(double x, double y)
    {
        if (ContinuesInside(x, y)) {
            Continue(x, y);
            return true;
        }
        Add(x, y);
        return false;
    }
    // Whether the point and the one before lie inside the box (AddInside would take it without the sink).
    bool ContinuesInside(double x, double y) const
    {
        // In a finite box Inside already fails for a point that is not finite.
        return havePrevious_ && previousInside_ && box_.Inside(x, y) &&
               (boxFinite_ || (std::isfinite(x) && std::isfinite(y)));
    }
    // Takes a point for which ContinuesInside holds, as AddInside does.
    void Continue(double x, double y)
    {
        px_ = x;
        py_ = y;
    }
    // Draws the open polyline.
    void Finish();

private:
    void MoveOnto(double ix, double iy, double& ox, double& oy) const;
    bool CrossBothOutside(double x0, double y0, double x1, double y1, double& ax, double& ay, double& bx,
                          double& by) const;

    ClipBox box_;
    PointSink point_;
    Flush flush_;
    bool boxFinite_ = true;
    bool havePrevious_ = false;
    bool previousInside_ = false;
    bool open_ = false;
    double px_ = 0, py_ = 0;
};

// Clips one segment with the same rules; false when nothing of it lies in the box.
bool ClipSegment(const ClipBox& box, double& x0, double& y0, double& x1, double& y1);

}  // namespace monitors
