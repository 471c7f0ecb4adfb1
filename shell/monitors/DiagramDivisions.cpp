// The division counts of the axes, fitting ranges to the data, and same-unit curves sharing a scale.
#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "shell/monitors/TableDiagram.h"

namespace monitors {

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

}  // namespace monitors
