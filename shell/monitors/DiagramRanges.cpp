// What changes the shown ranges of a diagram without rebuilding it: scale steps and zoom steps, fitting
// the current curve, scrolling, and remembered scales.
#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "shell/monitors/TableDiagram.h"

namespace monitors {

bool TableDiagram::Moved(Range a, Range b)
{
    return !IsWithinZeroTolerance(a.low - b.low) || !IsWithinZeroTolerance(a.high - b.high);
}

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

void TableDiagram::ScrollValues(bool all, double d, QPaintDevice* device)
{
    appending = false;
    const bool saved = options->currentCurveOnly;
    options->currentCurveOnly = !all;
    for (DiagramAxis* a : TargetAxes())
        ShiftRange(*a, d, vScrollStep, false);
    options->currentCurveOnly = saved;
    Redraw(device);
}

void TableDiagram::ScrollValuesDown(bool all, QPaintDevice* device) { ScrollValues(all, -1, device); }

void TableDiagram::ScrollValuesUp(bool all, QPaintDevice* device) { ScrollValues(all, 1, device); }

void TableDiagram::ScrollCurrentValuesDown(QPaintDevice* device)
{
    ScrollValuesDown(!options->currentCurveOnly, device);
}

void TableDiagram::ScrollCurrentValuesUp(QPaintDevice* device) { ScrollValuesUp(!options->currentCurveOnly, device); }

void TableDiagram::ScrollArgument(double d, QPaintDevice* device)
{
    if (!argumentAxis)
        return;
    appending = false;
    ShiftRange(*argumentAxis, d, hScrollStep, true);
    Redraw(device);
}

void TableDiagram::ScrollArgumentLeft(QPaintDevice* device) { ScrollArgument(-1, device); }

void TableDiagram::ScrollArgumentRight(QPaintDevice* device) { ScrollArgument(1, device); }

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

bool TableDiagram::StepArgumentRange(bool zoomOut)
{
    if (!argumentAxis)
        return false;
    appending = false;
    Range r;
    ZoomStepRange(*argumentAxis, argumentAxis->GetRange(), zoomOut, r);
    argumentAxis->SetRange(argumentAxis->Ticks(r, false));
    argumentAxis->fixedRange = true;
    return true;
}

void TableDiagram::ZoomArgument(bool zoomOut, QPaintDevice* device)
{
    if (!StepArgumentRange(zoomOut))
        return;
    options->xDivisions = argumentAxis->divisions;
    Redraw(device);
}

void TableDiagram::ZoomArgumentIn(QPaintDevice* device) { ZoomArgument(false, device); }

void TableDiagram::ZoomArgumentOut(QPaintDevice* device) { ZoomArgument(true, device); }

void TableDiagram::ZoomValues(bool all, bool zoomOut, QPaintDevice* device)
{
    appending = false;
    const bool saved = options->currentCurveOnly;
    options->currentCurveOnly = !all;
    for (DiagramAxis* a : TargetAxes()) {
        a->alignment = 0;
        Range r;
        ZoomStepRange(*a, a->GetRange(), zoomOut, r);
        a->SetRange(a->Ticks(r, false));
        a->fixedRange = true;
        a->rangeValid = true;
        options->yDivisions = a->divisions;
    }
    options->currentCurveOnly = saved;
    Redraw(device);
}

void TableDiagram::ZoomValuesIn(bool all, QPaintDevice* device) { ZoomValues(all, false, device); }

void TableDiagram::ZoomValuesOut(bool all, QPaintDevice* device) { ZoomValues(all, true, device); }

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

void TableDiagram::ZoomStep(bool zoomOut, QPaintDevice* device)
{
    if (!StepArgumentRange(zoomOut))
        return;
    Redraw(device);
    options->xDivisions = argumentAxis->divisions;
    ZoomValues(!options->currentCurveOnly, zoomOut, device);
}

void TableDiagram::ZoomInStep(QPaintDevice* device) { ZoomStep(false, device); }

void TableDiagram::ZoomOutStep(QPaintDevice* device) { ZoomStep(true, device); }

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
