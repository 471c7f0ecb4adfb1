// What changes the shown ranges of a diagram without rebuilding it: live append, scale steps, unit and
// scale-kind changes, division counts, fitting, box and step zoom, scrolling, remembered scales, and the
// pointer hit tests.
#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "shell/monitors/TableDiagram.h"

namespace monitors {
namespace {
bool Outside(double v, const DiagramAxis& a) { return std::isfinite(v) && (v < a.low || v > a.high); }
bool Moved(Range a, Range b)
{
    return !IsWithinZeroTolerance(a.low - b.low) || !IsWithinZeroTolerance(a.high - b.high);
}
}  // namespace

void TableDiagram::Redraw(QPaintDevice* device)
{
    rescalePending = false;
    const bool autoScale = options->autoScale;
    options->autoScale = false;
    Paint(device);
    options->autoScale = autoScale;
}

std::vector<DiagramAxis*> TableDiagram::TargetAxes()
{
    std::vector<DiagramAxis*> out;
    if (!separateAxes) {
        if (commonAxis)
            out.push_back(commonAxis.get());
    } else if (options->currentCurveOnly) {
        if (!valueAxes.empty())
            out.push_back(
                valueAxes[static_cast<std::size_t>(std::clamp<int>(options->currentCurve, 0, CurveCount() - 1))].get());
    } else {
        for (auto& a : valueAxes)
            out.push_back(a.get());
    }
    return out;
}

// ---- Live append ----------------------------------------------------------------------------------------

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

// ---- Scale steps ----------------------------------------------------------------------------------------

void TableDiagram::ShiftRange(DiagramAxis& a, double d, int step, bool /*argument*/)
{
    Range r = a.GetRange();
    if (a.IsLog()) {
        const double f = std::pow(a.log.base, d * a.log.step);
        r = {r.low * f, r.high * f};
    } else {
        const double s = (r.high - r.low) * step / std::max<int>(a.divisions, 1) * d;
        r = {r.low + s, r.high + s};
    }
    a.SetRange(a.Ticks(r, false));
    a.fixedRange = true;
}

void TableDiagram::ScrollValuesDown(bool all, QPaintDevice* device)
{
    appending = false;
    const bool saved = options->currentCurveOnly;
    options->currentCurveOnly = !all;
    for (DiagramAxis* a : TargetAxes())
        ShiftRange(*a, -1, vScrollStep, false);
    options->currentCurveOnly = saved;
    Redraw(device);
}

void TableDiagram::ScrollValuesUp(bool all, QPaintDevice* device)
{
    appending = false;
    const bool saved = options->currentCurveOnly;
    options->currentCurveOnly = !all;
    for (DiagramAxis* a : TargetAxes())
        ShiftRange(*a, 1, vScrollStep, false);
    options->currentCurveOnly = saved;
    Redraw(device);
}

void TableDiagram::ScrollCurrentValuesDown(QPaintDevice* device)
{
    ScrollValuesDown(!options->currentCurveOnly, device);
}

void TableDiagram::ScrollCurrentValuesUp(QPaintDevice* device) { ScrollValuesUp(!options->currentCurveOnly, device); }

void TableDiagram::ScrollArgumentLeft(QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    appending = false;
    ShiftRange(*argumentAxis, -1, hScrollStep, true);
    Redraw(device);
}

void TableDiagram::ScrollArgumentRight(QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    appending = false;
    ShiftRange(*argumentAxis, 1, hScrollStep, true);
    Redraw(device);
}

void TableDiagram::ZoomStepRange(DiagramAxis& axis, Range in, bool zoomOut, Range& out)
{
    if (!axis.IsLog()) {
        LinearZoomStep(in, axis.divisions, zoomOut, out);
        return;
    }
    const int count = axis.log.ZoomStep(in, axis.divisions, zoomOut, out);
    if (count != axis.divisions)
        axis.ResetLabels(count);
}

void TableDiagram::ZoomArgumentIn(QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    appending = false;
    Range r;
    ZoomStepRange(*argumentAxis, argumentAxis->GetRange(), false, r);
    argumentAxis->SetRange(argumentAxis->Ticks(r, false));
    argumentAxis->fixedRange = true;
    options->xDivisions = argumentAxis->divisions;
    Redraw(device);
}

void TableDiagram::ZoomArgumentOut(QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    appending = false;
    Range r;
    ZoomStepRange(*argumentAxis, argumentAxis->GetRange(), true, r);
    argumentAxis->SetRange(argumentAxis->Ticks(r, false));
    argumentAxis->fixedRange = true;
    options->xDivisions = argumentAxis->divisions;
    Redraw(device);
}

void TableDiagram::ZoomValuesIn(bool all, QPaintDevice* device)
{
    appending = false;
    const bool saved = options->currentCurveOnly;
    options->currentCurveOnly = !all;
    for (DiagramAxis* a : TargetAxes()) {
        a->alignment = 0;
        Range r;
        ZoomStepRange(*a, a->GetRange(), false, r);
        a->SetRange(a->Ticks(r, false));
        a->fixedRange = true;
        a->rangeValid = true;
        options->yDivisions = a->divisions;
    }
    options->currentCurveOnly = saved;
    Redraw(device);
}

void TableDiagram::ZoomValuesOut(bool all, QPaintDevice* device)
{
    appending = false;
    const bool saved = options->currentCurveOnly;
    options->currentCurveOnly = !all;
    for (DiagramAxis* a : TargetAxes()) {
        a->alignment = 0;
        Range r;
        ZoomStepRange(*a, a->GetRange(), true, r);
        a->SetRange(a->Ticks(r, false));
        a->fixedRange = true;
        a->rangeValid = true;
        options->yDivisions = a->divisions;
    }
    options->currentCurveOnly = saved;
    Redraw(device);
}

void TableDiagram::AutoScaleValues(bool all, QPaintDevice* device)
{
    appending = false;
    if (MaxRowCount() > 0) {
        if (!separateAxes && commonAxis) {
            commonAxis->alignment = 0;
            FitCommonAxis(CommonRange());
            commonAxis->fixedRange = true;
        } else {
            const int current = std::clamp<int>(options->currentCurve, 0, std::max(CurveCount() - 1, 0));
            for (int i = 0; i < CurveCount(); ++i) {
                if (!all && i != current)
                    continue;
                valueAxes[static_cast<std::size_t>(i)]->alignment = 0;
                Range r;
                ColumnRange(i + 1, r.low, r.high);
                FitValueAxis(i, r);
                valueAxes[static_cast<std::size_t>(i)]->fixedRange = true;
            }
        }
    }
    Redraw(device);
}

void TableDiagram::AutoScaleArgument(QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    appending = false;
    if (MaxRowCount() > 0) {
        argumentAxis->alignment = -1;
        Range r;
        ColumnRange(0, r.low, r.high);
        FitArgumentAxis(r);
        argumentAxis->fixedRange = true;
    }
    Redraw(device);
}

// ---- Units and scale kinds ------------------------------------------------------------------------------

namespace {
// The factor from the old unit to the new one; false when the new unit is of another dimension.
bool UnitRatio(const std::string& oldText, const std::string& newText, double& ratio, Unit& parsed)
{
    Unit oldUnit;
    const bool oldParsed = parseUnit(oldUnit, oldText);
    const bool newParsed = parseUnit(parsed, newText);
    if (oldParsed && newParsed && !oldText.empty() && !oldUnit.sameDimension(parsed)) {
        logError(5, 12);
        return false;
    }
    const double to = convertToSI(newText, 1.0);
    ratio = to != 0 && std::isfinite(to) ? convertToSI(oldText, 1.0) / to : 1.0;
    if (!std::isfinite(ratio))
        ratio = 1.0;
    return true;
}
}  // namespace

bool TableDiagram::SetArgumentUnit(double low, double high, const std::string& unit)
{
    if (!argumentAxis)
        return false;
    DiagramAxis& a = *argumentAxis;
    if (unit != a.unitText) {
        double r = 1;
        Unit parsed;
        if (!UnitRatio(a.unitText, unit, r, parsed))
            return false;
        if (!IsWithinZeroTolerance(r)) {
            if (tables.empty())
                for (std::int64_t row = 0; row < RowCount(); ++row)
                    Cell(0, row) *= r;
            else
                for (auto& t : tables)
                    for (std::int64_t row = 0; row < t->RowCount(); ++row)
                        t->Cell(0, row) *= r;
        }
        a.unitText = unit;
        TableD* first = FirstTable();
        first->SetColumnUnitD(0, parsed);
        first->SetColumnLabel(0, unit);
        if (IsWithinZeroTolerance(low - a.low) && IsWithinZeroTolerance(high - a.high)) {
            low *= r;
            high *= r;
        }
    }
    a.fixedRange = true;
    rescalePending = false;
    appending = false;
    FitArgumentAxis({low, high});
    return true;
}

bool TableDiagram::SetValueUnit(double low, double high, int curve, const std::string& unit)
{
    if (valueAxes.empty())
        return false;
    if (curve < 0)
        curve = options->currentCurve;
    curve = std::clamp(curve, 0, CurveCount() - 1);
    if (separateAxes) {
        DiagramAxis& a = *valueAxes[static_cast<std::size_t>(curve)];
        if (unit != a.unitText) {
            double r = 1;
            Unit parsed;
            if (!UnitRatio(a.unitText, unit, r, parsed))
                return false;
            if (!IsWithinZeroTolerance(r)) {
                const std::int64_t rows = ColumnRowCount(curve + 1);
                for (std::int64_t row = 0; row < rows; ++row)
                    *ValuePtr(curve + 1, row) *= r;
            }
            a.unitText = unit;
            SetDiagramColumnUnit(curve + 1, parsed);
            SetDiagramColumnLabel(curve + 1, unit);
        }
    }
    rescalePending = false;
    appending = false;
    DiagramAxis& target = CurveAxis(curve);
    target.alignment = 0;
    target.fixedRange = true;
    if (separateAxes)
        FitValueAxis(curve, {low, high});
    else
        FitCommonAxis({low, high});
    return true;
}

bool TableDiagram::IsCurveLive(int i) const
{
    return i >= 0 && i < static_cast<int>(valueAxes.size()) && valueAxes[static_cast<std::size_t>(i)]->live;
}
void TableDiagram::SetCurveLive(int i)
{
    if (i >= 0 && i < static_cast<int>(valueAxes.size()))
        valueAxes[static_cast<std::size_t>(i)]->live = true;
}
void TableDiagram::ClearCurveLive(int i)
{
    if (i >= 0 && i < static_cast<int>(valueAxes.size()))
        valueAxes[static_cast<std::size_t>(i)]->live = false;
}

void TableDiagram::SetArgumentLinear()
{
    if (!argumentAxis)
        return;
    argumentAxis->kind = 0;
    rescalePending = true;
}

void TableDiagram::SetValueLinear(int i)
{
    if (DiagramAxis* a = ValueAxis(i)) {
        a->kind = 0;
        rescalePending = true;
    }
}

namespace {
void MakeLog(DiagramAxis& a, const LogScale& scale, bool fit)
{
    if (a.IsLog() && a.log.Equals(scale))
        return;
    a.kind = 1;
    a.log = scale;
    const Range r{scale.anchor, scale.anchor * std::pow(scale.base, a.divisions - 1)};
    a.SetRange(r);
    if (fit) {
        Range out;
        std::int32_t step = a.log.step;
        if (FitLogTicks(scale.base, scale.anchor, r, a.divisions, a.alignment, out, nullptr, nullptr, &step))
            a.log.step = step;
    }
}
}  // namespace

void TableDiagram::SetArgumentLog(const LogScale& scale, bool fit)
{
    if (!argumentAxis)
        return;
    MakeLog(*argumentAxis, scale, fit);
    rescalePending = true;
}

void TableDiagram::SetValueLog(int i, const LogScale& scale, bool fit)
{
    if (DiagramAxis* a = ValueAxis(i)) {
        MakeLog(*a, scale, fit);
        rescalePending = true;
    }
}

// ---- Divisions and fitting ------------------------------------------------------------------------------

void TableDiagram::FitArgumentAxis(Range r)
{
    if (argumentAxis)
        argumentAxis->SetRange(argumentAxis->Ticks(r, true));
}

void TableDiagram::FitValueAxis(int curve, Range r, bool doIt)
{
    DiagramAxis* a = ValueAxis(curve);
    if (!a || !doIt)
        return;
    a->SetRange(a->Ticks(r, true));
    a->rangeValid = true;
}

void TableDiagram::FitCommonAxis(Range r, bool doIt)
{
    if (!commonAxis || !doIt)
        return;
    commonAxis->SetRange(commonAxis->Ticks(r, true));
    commonAxis->rangeValid = true;
}

void TableDiagram::SetArgumentDivisions(int n)
{
    if (!argumentAxis || n < 1 || n == options->xDivisions)
        return;
    options->xDivisions = static_cast<std::int16_t>(n);
    argumentAxis->ResetLabels(n);
    if (options->autoScale) {
        argumentAxis->fixedRange = false;
        return;
    }
    Range r;
    ColumnRange(0, r.low, r.high);
    argumentAxis->SetRange(argumentAxis->Ticks(r, false));
    argumentAxis->rangeValid = true;
}

void TableDiagram::SetValueDivisions(int n, bool force)
{
    if (n < 1 || (n == options->yDivisions && !force))
        return;
    options->yDivisions = static_cast<std::int16_t>(n);
    if (!separateAxes && commonAxis) {
        commonAxis->ResetLabels(n);
        if (options->autoScale)
            commonAxis->fixedRange = false;
        else
            commonAxis->SetRange(commonAxis->Ticks(CommonRange(), false));
        return;
    }
    for (int i = 0; i < CurveCount(); ++i) {
        DiagramAxis& a = *valueAxes[static_cast<std::size_t>(i)];
        a.ResetLabels(n);
        if (options->autoScale) {
            a.fixedRange = false;
            continue;
        }
        Range r;
        ColumnRange(i + 1, r.low, r.high);
        a.SetRange(a.Ticks(r, false));
    }
}

namespace {
// The count of 6..11 divisions whose ticks waste the least room around the data; 0 when none covers.
template <typename Ticks>
int LeastWaste(double dmin, double dmax, Ticks ticks)
{
    int best = 0;
    double bestWaste = 0;
    for (int k = 6; k <= 11; ++k) {
        const Range r = ticks(k);
        if (r.low > dmin || r.high < dmax)
            continue;
        const double waste = (dmin - r.low) + (r.high - dmax);
        if (best == 0 || waste < bestWaste) {
            best = k;
            bestWaste = waste;
        }
    }
    return best;
}
}  // namespace

void TableDiagram::ChooseDivisions()
{
    appending = false;
    rescalePending = true;
    if (MaxRowCount() == 0 || !argumentAxis)
        return;
    Range data;
    ColumnRange(0, data.low, data.high);
    const bool autoScale = options->autoScale;
    options->autoScale = false;  // the trial counts compute ranges; the painter recomputes them afterwards
    int best = LeastWaste(data.low, data.high, [&](int k) {
        SetArgumentDivisions(k);
        DiagramAxis trial = *argumentAxis;
        return trial.Ticks(data, false);
    });
    // None covers: keep the count the axis had (the ten of the defaults).
    SetArgumentDivisions(best ? best : 10);
    if (CurveCount() > 0) {
        DiagramAxis* lowRef = nullptr;
        DiagramAxis* highRef = nullptr;
        Range v;
        if (!separateAxes && commonAxis) {
            v = CommonRange();
            lowRef = highRef = commonAxis.get();
        } else if (options->currentCurveOnly) {
            const int cur = std::clamp<int>(options->currentCurve, 0, CurveCount() - 1);
            lowRef = highRef = valueAxes[static_cast<std::size_t>(cur)].get();
            lowRef->alignment = 0;
            ColumnRange(cur + 1, v.low, v.high);
        } else {
            for (int i = 0; i < CurveCount(); ++i) {
                valueAxes[static_cast<std::size_t>(i)]->alignment = 0;
                Range r;
                ColumnRange(i + 1, r.low, r.high);
                if (!lowRef || r.low < v.low) {
                    v.low = r.low;
                    lowRef = valueAxes[static_cast<std::size_t>(i)].get();
                }
                if (!highRef || r.high > v.high) {
                    v.high = r.high;
                    highRef = valueAxes[static_cast<std::size_t>(i)].get();
                }
            }
        }
        best = LeastWaste(v.low, v.high, [&](int k) {
            SetValueDivisions(k, false);
            DiagramAxis lo = *lowRef, hi = *highRef;
            return Range{lo.Ticks(v, false).low, hi.Ticks(v, false).high};
        });
        SetValueDivisions(best ? best : 10, false);
    }
    options->autoScale = autoScale;
    if (options->sameUnitSameScale && separateAxes && CurveCount() > 0) {
        const int cur = std::clamp<int>(options->currentCurve, 0, CurveCount() - 1);
        DiagramAxis& a = *valueAxes[static_cast<std::size_t>(cur)];
        Range r;
        ColumnRange(cur + 1, r.low, r.high);
        for (int i = 0; i < CurveCount(); ++i) {
            if (i == cur || valueAxes[static_cast<std::size_t>(i)]->unitText != a.unitText)
                continue;
            Range o;
            ColumnRange(i + 1, o.low, o.high);
            r.low = std::min(r.low, o.low);
            r.high = std::max(r.high, o.high);
        }
        a.SetRange(a.Ticks(r, false));
        a.rangeValid = true;
    }
}

void TableDiagram::MatchSameUnitScales(QPaintDevice* device, bool redraw)
{
    if (valueAxes.empty())
        return;
    const int cur = std::clamp<int>(options->currentCurve, 0, CurveCount() - 1);
    Range r = valueAxes[static_cast<std::size_t>(cur)]->GetRange();
    Unit mine;
    parseUnit(mine, valueAxes[static_cast<std::size_t>(cur)]->unitText);
    for (int i = 0; i < CurveCount(); ++i) {
        if (i == cur)
            continue;
        DiagramAxis& a = *valueAxes[static_cast<std::size_t>(i)];
        Unit other;
        if (!parseUnit(other, a.unitText))
            other = Unit{};
        if (!other.sameDimension(mine) || !Moved(a.GetRange(), r))
            continue;
        a.SetRange(a.Ticks(r, false));
        a.rangeValid = true;
        r = a.GetRange();
    }
    if (redraw)
        Redraw(device);
}

// ---- Pointer --------------------------------------------------------------------------------------------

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

void TableDiagram::SetBoxStart(int x, int y)
{
    double wx, wy;
    PixelToWorld(x, y, wx, wy);
    boxX1 = std::clamp<double>(wx, plot.left, plot.right);
    boxY1 = std::clamp<double>(wy, plot.bottom, plot.top);
}

void TableDiagram::SetBoxEnd(int x, int y)
{
    double wx, wy;
    PixelToWorld(x, y, wx, wy);
    boxX2 = std::clamp<double>(wx, plot.left, plot.right);
    boxY2 = std::clamp<double>(wy, plot.bottom, plot.top);
}

void TableDiagram::SelectCurve(int curve, QPaintDevice* device, bool draw)
{
    if (!separateAxes || CurveCount() < 2)
        return;
    const bool autoScale = options->autoScale;
    options->autoScale = false;
    options->currentCurve = static_cast<std::int16_t>(std::clamp(curve, 0, CurveCount() - 1));
    if (draw) {
        appending = false;
        Paint(device);
    }
    options->autoScale = autoScale;
}

void TableDiagram::ToggleCurrentCurveOnly(bool redraw)
{
    options->currentCurveOnly = !options->currentCurveOnly;
    if (redraw)
        Paint(nullptr);
}

void TableDiagram::FitCurrentCurve(QPaintDevice* device)
{
    const bool saved = options->currentCurveOnly;
    options->currentCurveOnly = true;
    rescalePending = false;
    AutoScaleValues(false, device);
    options->currentCurveOnly = saved;
}

void TableDiagram::FitArgument(QPaintDevice* device)
{
    rescalePending = false;
    AutoScaleArgument(device);
}

void TableDiagram::ZoomInStep(QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    appending = false;
    Range r;
    ZoomStepRange(*argumentAxis, argumentAxis->GetRange(), false, r);
    argumentAxis->SetRange(argumentAxis->Ticks(r, false));
    argumentAxis->fixedRange = true;
    Redraw(device);
    options->xDivisions = argumentAxis->divisions;
    ZoomValuesIn(!options->currentCurveOnly, device);
}

void TableDiagram::ZoomOutStep(QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    appending = false;
    Range r;
    ZoomStepRange(*argumentAxis, argumentAxis->GetRange(), true, r);
    argumentAxis->SetRange(argumentAxis->Ticks(r, false));
    argumentAxis->fixedRange = true;
    Redraw(device);
    options->xDivisions = argumentAxis->divisions;
    ZoomValuesOut(!options->currentCurveOnly, device);
}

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

void TableDiagram::ArgumentScrollState(int& pos, int& max, int& min, int& page, int& step) const
{
    pos = hScrollPos;
    max = hScrollMax;
    min = hScrollMin;
    page = argumentAxis ? argumentAxis->divisions : 0;
    step = hScrollStep;
}

void TableDiagram::ValueScrollState(int& pos, int& max, int& min, int& page, int& step) const
{
    pos = vScrollPos;
    max = vScrollMax;
    min = vScrollMin;
    page = valueAxes.empty() ? 0 : valueAxes.front()->divisions;
    step = vScrollStep;
}

void TableDiagram::ScrollArgumentTo(int position, QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    DiagramAxis& a = *argumentAxis;
    const int top = std::max<int>(hScrollMin, hScrollMax - a.divisions + 1);
    position = std::clamp<int>(position, hScrollMin, top);
    const int d = position - hScrollPos;
    hScrollPos = static_cast<std::int16_t>(position);
    if (d == 0)
        return;
    appending = false;
    ShiftRange(a, d, hScrollStep, true);
    Redraw(device);
}

void TableDiagram::ScrollValueTo(int position, QPaintDevice* device)
{
    if (valueAxes.empty())
        return;
    const int top = std::max<int>(vScrollMin, vScrollMax - valueAxes.front()->divisions + 1);
    position = std::clamp<int>(position, vScrollMin, top);
    const int d = vScrollPos - position;
    vScrollPos = static_cast<std::int16_t>(position);
    if (d == 0)
        return;
    appending = false;
    for (DiagramAxis* a : TargetAxes())
        ShiftRange(*a, d, vScrollStep, false);
    Redraw(device);
}

void TableDiagram::RememberScales(QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    if (!homeScales)
        homeScales = std::make_unique<DiagramScaleSnapshot>();
    homeScales->argument = std::make_unique<DiagramAxis>(*argumentAxis);
    homeScales->values.clear();
    for (auto& a : valueAxes)
        homeScales->values.push_back(std::make_unique<DiagramAxis>(*a));
    homeScales->common = !separateAxes && commonAxis ? std::make_unique<DiagramAxis>(*commonAxis) : nullptr;
    homeScales->separateAxes = separateAxes;
    ToggleRememberedScales(device);
}

void TableDiagram::ToggleRememberedScales(QPaintDevice* device)
{
    if (zoomSaved) {
        argumentAxis = std::move(savedArgumentAxis);
        valueAxes = std::move(savedValueAxes);
        savedValueAxes.clear();
        if (savedCommonAxis)
            commonAxis = std::move(savedCommonAxis);
        separateAxes = savedSeparateAxes;
        zoomSaved = false;
    } else if (homeScales) {
        if (homeScales->values.size() != valueAxes.size() || !homeScales->argument) {
            homeScales.reset();  // remembered for another set of curves
            return;
        }
        savedArgumentAxis = std::move(argumentAxis);
        savedValueAxes = std::move(valueAxes);
        valueAxes.clear();
        savedCommonAxis = commonAxis ? std::make_unique<DiagramAxis>(*commonAxis) : nullptr;
        savedSeparateAxes = separateAxes;
        argumentAxis = std::make_unique<DiagramAxis>(*homeScales->argument);
        Unit u;
        if (parseUnit(u, argumentAxis->unitText))
            SetDiagramColumnUnit(0, u);
        for (std::size_t i = 0; i < homeScales->values.size(); ++i) {
            valueAxes.push_back(std::make_unique<DiagramAxis>(*homeScales->values[i]));
            if (parseUnit(u, valueAxes.back()->unitText))
                SetDiagramColumnUnit(static_cast<int>(i) + 1, u);
        }
        if (!homeScales->separateAxes && homeScales->common) {
            commonAxis = std::make_unique<DiagramAxis>(*homeScales->common);
            separateAxes = false;
        }
        zoomSaved = true;
    } else {
        return;
    }
    Redraw(device);
}

}  // namespace monitors
