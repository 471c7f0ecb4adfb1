// Live append: a new row of values drawn as one more segment of each live curve, the axes stretched
// when it falls outside them.
#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "shell/monitors/TableDiagram.h"

namespace monitors {

namespace {
bool Outside(double v, const DiagramAxis& a) { return std::isfinite(v) && (v < a.low || v > a.high); }
}  // namespace

bool TableDiagram::SetCurveTransform(int curve)
{
    const DiagramAxis& X = *argumentAxis;
    const DiagramAxis& A = CurveAxis(curve);
    if (IsWithinZeroTolerance(double(X.high) - X.low) || IsWithinZeroTolerance(double(A.high) - A.low))
        return false;
    SetViewport(plot.left, plot.bottom, plot.right, plot.top);
    return !BothLinear(X, A) || Zoom(X.low, A.low, X.high, A.high);
}

QPointF TableDiagram::CurvePoint(int curve, double x, double y) const
{
    const DiagramAxis& X = *argumentAxis;
    const DiagramAxis& A = const_cast<TableDiagram*>(this)->CurveAxis(curve);
    if (BothLinear(X, A))
        return {x, y};
    return {TransformX(X, x), TransformY(A, y)};
}

void TableDiagram::DrawRows(int curve, std::int64_t from, std::int64_t to)
{
    const int c = curve + 1;
    const DiagramAxis& X = *argumentAxis;
    const DiagramAxis& A = CurveAxis(curve);
    auto logFix = [](const DiagramAxis& a, double& v) {
        if (a.IsLog() && std::isfinite(v) && (v <= 0 || IsWithinZeroTolerance(v)))
            v = a.low - 0.001 * a.low;
    };
    EaselPen pen = pens[static_cast<std::size_t>(c)];
    pen.width = MillimetresToWorld(pen.width);
    // One segment with both ends inside the box (a live append's usual case): the clipper would hand it on
    // as it is.
    if (to - from == 1 && from >= 0 && to < ColumnRowCount(c)) {
        double x0 = *ArgumentPtr(c, from), y0 = *ValuePtr(c, from);
        double x1 = *ArgumentPtr(c, to), y1 = *ValuePtr(c, to);
        logFix(X, x0);
        logFix(A, y0);
        logFix(X, x1);
        logFix(A, y1);
        const ClipBox box{X.low, X.high, A.low, A.high};
        const bool finite = std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
        if (finite && box.Inside(x0, y0) && box.Inside(x1, y1)) {
            const QPointF a = CurvePoint(curve, x0, y0);
            const QPointF b = CurvePoint(curve, x1, y1);
            MoveTo(a.x(), a.y());
            LineTo(pen, b.x(), b.y());
            return;
        }
    }
    // The same pieces the full paint draws: the clipper's polylines, one segment at a time.
    std::vector<std::pair<double, double>> points;
    CurveClipper clipper(
        {X.low, X.high, A.low, A.high}, [&](double x, double y) { points.emplace_back(x, y); },
        [&] {
            for (std::size_t k = 0; k + 1 < points.size(); ++k) {
                const QPointF a = CurvePoint(curve, points[k].first, points[k].second);
                const QPointF b = CurvePoint(curve, points[k + 1].first, points[k + 1].second);
                MoveTo(a.x(), a.y());
                LineTo(pen, b.x(), b.y());
            }
            points.clear();
        });
    for (std::int64_t r = std::max<std::int64_t>(from, 0); r <= to && r < ColumnRowCount(c); ++r) {
        double x = *ArgumentPtr(c, r), y = *ValuePtr(c, r);
        logFix(X, x);
        logFix(A, y);
        clipper.Add(x, y);
    }
    clipper.Finish();
}

void TableDiagram::DrawSegment(int curve)
{
    const std::int64_t rows = ColumnRowCount(curve + 1);
    if (rows < 2 || !SetCurveTransform(curve))
        return;
    DrawRows(curve, rows - 2, rows - 1);
}

void TableDiagram::AppendPoint(const double* values, QPaintDevice* device)
{
    if (!values)
        return;
    rescalePending = false;
    appending = true;
    if (tables.empty()) {
        AddRow(values);
    } else {
        std::size_t next = 1;
        int curve = 0;
        std::vector<double> row;
        for (auto& t : tables) {
            const int own = std::max(t->ValueColumnCount() - 1, 0);
            row.assign(1, values[0]);
            for (int k = 0; k < own; ++k)
                row.push_back(values[next + static_cast<std::size_t>(k)]);
            if (curve < CurveCount() && valueAxes[static_cast<std::size_t>(curve)]->live)
                t->AddRow(row);
            next += static_cast<std::size_t>(own);
            curve += own;
        }
    }
    const int curves = std::min(CurveCount(), static_cast<int>(valueAxes.size()));
    if (curves < 1 || !argumentAxis)
        return;
    bool anyLive = false;
    for (int i = 0; i < curves; ++i)
        anyLive = anyLive || (valueAxes[static_cast<std::size_t>(i)]->live && ColumnRowCount(i + 1) >= 2);
    if (!anyLive)
        return;
    if (MaxRowCount() == 2 && !paintedOnce) {
        rescalePending = true;
        Paint(device);
        rescalePending = false;
        paintedOnce = true;
        return;
    }
    bool changed = false;
    if (!zoomSaved) {
        DiagramAxis& X = *argumentAxis;
        if (Outside(values[0], X)) {
            Range data;
            ColumnRange(0, data.low, data.high);
            const Range before = X.GetRange();
            if (X.IsLog()) {
                FitArgumentAxis(data);
                changed = changed || Moved(before, X.GetRange());
            } else {
                const double w = data.high - data.low;
                if (values[0] > X.high)
                    data.high += margins.extendFraction * w;
                else
                    data.low -= margins.extendFraction * w;
                FitArgumentAxis(data);
                changed = true;
            }
        }
        for (int i = 0; i < curves; ++i) {
            DiagramAxis& A = CurveAxis(i);
            const double v = values[i + 1];
            if (!valueAxes[static_cast<std::size_t>(i)]->live || !Outside(v, A))
                continue;
            Range data;
            const bool common = !separateAxes && commonAxis;
            if (common)
                data = CommonRange();
            else
                ColumnRange(i + 1, data.low, data.high);
            const Range before = A.GetRange();
            if (A.IsLog()) {
                if (common)
                    FitCommonAxis(data);
                else
                    FitValueAxis(i, data);
                if (Moved(before, A.GetRange()))
                    changed = true;
                if (common)
                    break;
            } else {
                const double w = data.high - data.low;
                if (v > A.high) {
                    data.high += margins.extendFraction * w;
                    A.alignment = -1;
                } else {
                    data.low -= margins.extendFraction * w;
                    A.alignment = 1;
                }
                if (common)
                    FitCommonAxis(data);
                else
                    FitValueAxis(i, data);
                changed = true;
                if (common)
                    break;
            }
        }
    }
    if (changed) {
        Paint(device);
        return;
    }
    // Into the window's picture the segments wait for its next show; a device of its own is drawn at once.
    if (!device && Window()) {
        pendingFrom_.resize(static_cast<std::size_t>(curves), -1);
        for (int i = 0; i < curves; ++i) {
            const std::int64_t rows = ColumnRowCount(i + 1);
            std::int64_t& from = pendingFrom_[static_cast<std::size_t>(i)];
            if (valueAxes[static_cast<std::size_t>(i)]->live && rows >= 2)
                from = from < 0 ? rows - 2 : std::min(from, rows - 2);
        }
        ShowInWindow();
        return;
    }
    if (!BeginDraw(device))
        return;
    const double h = SetWorldIsotropic(0, 0, 1);
    if (h != 0) {
        SetWorld(0, 0, 1, h);
        SetViewport(plot.left, plot.bottom, plot.right, plot.top);
        for (int i = 0; i < curves; ++i)
            if (valueAxes[static_cast<std::size_t>(i)]->live)
                DrawSegment(i);
    }
    EndDraw();
}

void TableDiagram::DrawPending()
{
    if (drawingPending_ || std::none_of(pendingFrom_.begin(), pendingFrom_.end(), [](auto from) { return from >= 0; }))
        return;
    std::vector<std::int64_t> pending;
    pending.swap(pendingFrom_);
    const int curves = std::min({CurveCount(), static_cast<int>(valueAxes.size()), static_cast<int>(pending.size())});
    if (curves < 1 || !argumentAxis)
        return;
    drawingPending_ = true;
    if (BeginDraw(nullptr)) {
        const double h = SetWorldIsotropic(0, 0, 1);
        if (h != 0) {
            SetWorld(0, 0, 1, h);
            SetViewport(plot.left, plot.bottom, plot.right, plot.top);
            for (int i = 0; i < curves; ++i) {
                const std::int64_t rows = ColumnRowCount(i + 1);
                const std::int64_t from = std::min(pending[static_cast<std::size_t>(i)], rows - 2);
                if (from >= 0 && valueAxes[static_cast<std::size_t>(i)]->live && SetCurveTransform(i))
                    DrawRows(i, from, rows - 1);
            }
        }
        EndDraw();
    }
    drawingPending_ = false;
}

}  // namespace monitors
