// The units of the axes (the data converted with them) and their linear or logarithmic kind.
#include <algorithm>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "shell/monitors/TableDiagram.h"

namespace monitors {

namespace {
// The factor from the old unit to the new one; false when the new unit is of another dimension.
bool UnitRatio(const std::string& oldText, const std::string& newText, double& ratio, Unit& parsed)
{
    // The two units are compared only when both texts parse and the old text is not empty. A text
    // that does not parse, or an axis without a unit so far, is therefore not refused here.
    Unit oldUnit;
    const bool oldParsed = parseUnit(oldUnit, oldText);
    const bool newParsed = parseUnit(parsed, newText);
    if (oldParsed && newParsed && !oldText.empty() && !oldUnit.sameDimension(parsed)) {
        logError(5, 12);
        addMessageArg(fromUtf8(oldText));
        addMessageArg(fromUtf8(newText));
        return false;
    }
    // The factor is one old unit in SI over one new unit in SI: from km to m it is 1000 / 1, so a
    // stored 2 becomes 2000. A zero or non-finite result on either side falls back to 1, which
    // leaves the data as they are.
    const double to = convertToSI(newText, 1.0);
    ratio = to != 0 && std::isfinite(to) ? convertToSI(oldText, 1.0) / to : 1.0;
    if (!std::isfinite(ratio))
        ratio = 1.0;
    return true;
}

// Moves an axis to a new unit, its data scaled by the factor; false when the new unit is of another dimension.
template <typename ScaleData>
bool ConvertAxisUnit(DiagramAxis& a, const std::string& unit, double& ratio, Unit& parsed, ScaleData scaleData)
{
    if (!UnitRatio(a.unitText, unit, ratio, parsed))
        return false;
    // A factor near zero would flatten all data to zero for good, so scaling is skipped then; the
    // axis still takes the new text.
    if (!IsWithinZeroTolerance(ratio))
        scaleData(ratio);
    a.unitText = unit;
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
        // Without tables the diagram's own column 0 holds the arguments; otherwise column 0 of
        // every table is scaled, so that curves from different tables stay on one scale.
        const bool converted = ConvertAxisUnit(a, unit, r, parsed, [&](double f) {
            if (tables.empty())
                for (std::int64_t row = 0; row < RowCount(); ++row)
                    Cell(0, row) *= f;
            else
                for (auto& t : tables)
                    for (std::int64_t row = 0; row < t->RowCount(); ++row)
                        t->Cell(0, row) *= f;
        });
        if (!converted)
            return false;
        TableD* first = FirstTable();
        first->SetColumnUnitD(0, parsed);
        first->SetColumnLabel(0, unit);
        // Limits equal to the axis's present ones are taken to be still in the old unit and are
        // converted with the data: 0 to 5 with a factor of 1000 becomes 0 to 5000. Other limits
        // are used as given.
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
    // A negative curve means the current one. An index past the end is clamped: 7 with three
    // curves gives 2.
    if (curve < 0)
        curve = options->currentCurve;
    curve = std::clamp(curve, 0, CurveCount() - 1);
    // The unit is applied just with separate axes. On a common axis the text is ignored and the
    // call sets the range alone.
    if (separateAxes) {
        DiagramAxis& a = *valueAxes[static_cast<std::size_t>(curve)];
        if (unit != a.unitText) {
            double r = 1;
            Unit parsed;
            const bool converted = ConvertAxisUnit(a, unit, r, parsed, [&](double f) {
                // Column 0 holds the argument, so the values of curve n are in column n + 1.
                const std::int64_t rows = ColumnRowCount(curve + 1);
                for (std::int64_t row = 0; row < rows; ++row)
                    *ValuePtr(curve + 1, row) *= f;
            });
            if (!converted)
                return false;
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
    // Setting the same scale again leaves the range and the ticks of the axis untouched.
    if (a.IsLog() && a.log.Equals(scale))
        return;
    a.kind = 1;
    a.log = scale;
    // The range covers one power of the base less than there are divisions: anchor 1, base 10 and
    // 4 divisions give 1 to 1000.
    const Range r{scale.anchor, scale.anchor * std::pow(scale.base, a.divisions - 1)};
    a.SetRange(r);
    if (fit) {
        // Of the fit just the tick step is kept; the fitted range in out is dropped, so the axis
        // stays on r. When the fit fails, the step that came with the scale remains.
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

}  // namespace monitors
