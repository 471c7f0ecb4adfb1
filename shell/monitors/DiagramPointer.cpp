// The pointer hit tests: the plot area, the axis strips, and the corners of a zoom box.
#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "shell/monitors/TableDiagram.h"

namespace monitors {

QRect TableDiagram::PlotAreaDevice() const
{
    double x0, y0, x1, y1;
    BaseWorldToPixel(plot.left, plot.top, x0, y0);
    BaseWorldToPixel(plot.right, plot.bottom, x1, y1);
    return QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized().toAlignedRect();
}

bool TableDiagram::IsInPlotArea(int x, int y) const
{
    double wx, wy;
    PixelToWorld(x, y, wx, wy);
    return plot.left <= wx && wx <= plot.right && plot.bottom <= wy && wy <= plot.top;
}

int TableDiagram::ClassifyX(int x) const
{
    double wx, wy;
    PixelToWorld(x, 0, wx, wy);
    return wx < plot.left ? -1 : (wx > plot.right ? 1 : 0);
}

int TableDiagram::ClassifyY(int y) const
{
    double wx, wy;
    PixelToWorld(0, y, wx, wy);
    return wy < plot.bottom ? -1 : (wy > plot.top ? 1 : 0);
}

int TableDiagram::AxisStripAt(int x, int y) const
{
    double wx, wy;
    PixelToWorld(x, y, wx, wy);
    return monitors::AxisStripAt(wx, wy, separateAxes, axisStripRight, margins, plot);
}

void TableDiagram::PlotCorner(int x, int y, double& wx, double& wy) const
{
    PixelToWorld(x, y, wx, wy);
    wx = std::clamp<double>(wx, plot.left, plot.right);
    wy = std::clamp<double>(wy, plot.bottom, plot.top);
}

void TableDiagram::SetBoxStart(int x, int y) { PlotCorner(x, y, boxX1, boxY1); }

void TableDiagram::SetBoxEnd(int x, int y) { PlotCorner(x, y, boxX2, boxY2); }

}  // namespace monitors
