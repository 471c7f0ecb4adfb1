// The diagram of a results table: the columns of a table (or of attached tables, one curve each) drawn as
// curves against the argument, column 0, with one value axis per curve in its own strip left of the plot
// (or one common axis when the strips would take more than half the width), linear or logarithmic scales,
// tick labels, live append during a run, scale steps, zoom, scroll and pointer hit tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/monitors/Easel.h"
#include "shell/monitors/core/AxisTicks.h"
#include "shell/monitors/core/CurveSet.h"
#include "shell/monitors/core/DiagramGeometry.h"

namespace monitors {

struct DiagramAxis {
    DiagramAxis(int divisions, int alignment);

    std::int32_t kind = 0;  // 0 linear, 1 logarithmic
    float low = 0, high = 1;
    std::int16_t divisions = 10;
    std::string title;
    std::int16_t alignment = 0;
    bool fixedRange = false;
    bool rangeValid = false;
    std::string exponentText;
    std::string unitText;
    std::vector<std::string> tickLabels;
    bool live = true;
    LogScale log;

    bool IsLog() const { return kind == 1; }
    Range GetRange() const { return {low, high}; }
    void SetRange(Range r)
    {
        low = static_cast<float>(r.low);
        high = static_cast<float>(r.high);
    }
    // n + 1 blank labels and n divisions.
    void ResetLabels(int n);
    // Ticks of a range with this axis's kind, divisions, alignment and scale (the step follows a fit).
    Range Ticks(Range in, bool fit);
    // The scroll position and maximum of a logarithmic axis over data (dl, dh); always ends.
    void LogScrollExtent(double dl, double dh, int& position, int& maximum) const;
    void LogValueScrollExtent(double dl, double dh, int& position, int& maximum) const;
};

struct DiagramOptions {
    bool useFaceName = true;
    bool measureFont = false;
    bool autoScale = false;
    std::int16_t xDivisions = 10;
    std::int16_t yDivisions = 10;
    std::string fontFace = "None";  // the face of `font`
    int fontHeight = 0;             // pixels of `font`
    float fontSize = 0;
    bool currentCurveOnly = false;
    bool sameUnitSameScale = false;
    bool boldZeroLines = false;
    std::int16_t gridPerDivision = 1;
    std::int16_t currentCurve = 0;
};

struct DiagramScaleSnapshot {
    std::unique_ptr<DiagramAxis> argument;
    std::vector<std::unique_ptr<DiagramAxis>> values;
    std::unique_ptr<DiagramAxis> common;
    bool separateAxes = true;
};

// The seven default curve colours of diagrams, monitors and function monitors, their count and the option
// byte new monitors hand their diagram (record column and thinning).
struct CurveColoursRecord {
    std::uint32_t colours[7] = {0x000000, 0x0000FF, 0x669933, 0xFF0000, 0x9933CC, 0xFFCC00, 0x004CCC};
    int count = 7;
    std::uint8_t options = 1;
};
const CurveColoursRecord& CurveColours();
// The same record for the dialogs that edit its option byte.
CurveColoursRecord& EditableCurveColours();

// The colour the frame holds for a named window class (-1 when none); installed by the frame. Without it the
// grid takes the palette grey and the monitor background white.
void SetClassColourLookup(std::function<std::int32_t(const char* name)> lookup);
// The colour held for the class, -1 when none is (or no lookup is installed).
std::int32_t FindClassColour(const char* name);
// Shared by all diagrams: the grid colour ("Net", else palette grey) and the monitor background ("Monitor").
std::int32_t GridColour();
std::int32_t SetGridColour(std::int32_t colour);
std::int32_t MonitorBackgroundColour();
// Whether a value cursor has been drawn (the painter redraws it after the curves).
bool& ValueCursorShown();
// The warning a diagram shows when nothing can be copied (installed by the interface; tests count it).
void SetDiagramWarningHook(std::function<void(int message, int caption)> hook);

class TableDiagram : public TableD, public Easel {
public:
    // From a table (copied); labels come from the table's column labels.
    TableDiagram(QWidget* window, int n, const std::vector<EaselPen>& pens, const std::vector<std::string>& names,
                 const std::vector<Unit>& units, const TableD& table, bool run, DiagramOptions* options);
    // From dimensions: an own table of n columns, with the record column and thinning as asked.
    TableDiagram(QWidget* window, int n, const std::vector<EaselPen>& pens, const std::vector<std::string>& names,
                 const std::vector<Unit>& units, bool recordColumn, DiagramOptions* options, bool thinning);
    ~TableDiagram() override;

    void Init(int n, const std::vector<EaselPen>& pens, const std::vector<std::string>& names,
              const std::vector<Unit>& units, const std::vector<std::string>* labels, bool draw);
    void ClearDiagram();

    // Columns and tables.
    int GetDiagramColumnCount() const;
    int CurveCount() const { return std::max(GetDiagramColumnCount() - 1, 0); }
    double* ValuePtr(int c, std::int64_t row);
    double* ArgumentPtr(int c, std::int64_t row);
    double DisplayFactor(int c) const;
    std::string ColumnName(int c) const;
    std::string DiagramColumnLabel(int c) const;
    const Unit* GetDiagramColumnUnit(int c) const;
    std::int64_t ColumnRowCount(int c) const;
    std::int64_t MaxRowCount(bool liveOnly = false) const;
    std::int64_t RowOfRecord(std::int64_t record);
    void SetDiagramColumnLabel(int c, const std::string& text);
    void SetDiagramColumnUnit(int c, const Unit& unit);
    void SetDiagramColumnUnits(const std::vector<Unit>& units);
    void SetDiagramColumnLabels(const std::vector<std::string>& labels);
    void RemoveCurve(int i);
    void SwapCurves(int a, int b);
    void ClearLiveRows();
    // Drops the rows from record a to record b of the own table, or of every table of a live curve.
    void DeleteRecordRange(std::int64_t a, std::int64_t b);
    const DiagramSettings* ColumnDiagramSettings(int c) const;
    bool HasDiagramSettings() const;
    bool ColumnHasDiagramSettings(int c) const;
    TableD& ExtractColumnTable(TableD& out, int c, bool recordColumn);
    void ColumnRange(int column, double& min, double& max);
    Range CommonRange();
    std::vector<std::unique_ptr<TableD>>& Tables() { return tables; }

    // Painting.
    void Paint(QPaintDevice* device);
    void Layout();
    void SelectNextCurve(QPaintDevice* device);
    void DrawValueCursor(std::int64_t row, QPaintDevice* device = nullptr);
    // Removes the cross of one curve and redraws the curve under it (inside a drawing pass).
    void EraseValueCursor(int curve);

    // Live data and scale steps.
    void AppendPoint(const double* values, QPaintDevice* device);
    void ScrollValuesDown(bool all, QPaintDevice* device = nullptr);
    void ScrollValuesUp(bool all, QPaintDevice* device = nullptr);
    // All curves while only the current one is not asked for, else the current curve's (or common) axis.
    void ScrollCurrentValuesDown(QPaintDevice* device = nullptr);
    void ScrollCurrentValuesUp(QPaintDevice* device = nullptr);
    void ScrollArgumentLeft(QPaintDevice* device = nullptr);
    void ScrollArgumentRight(QPaintDevice* device = nullptr);
    void ZoomArgumentIn(QPaintDevice* device = nullptr);
    void ZoomArgumentOut(QPaintDevice* device = nullptr);
    void ZoomValuesIn(bool all, QPaintDevice* device = nullptr);
    void ZoomValuesOut(bool all, QPaintDevice* device = nullptr);
    void AutoScaleValues(bool all, QPaintDevice* device = nullptr);
    void AutoScaleArgument(QPaintDevice* device = nullptr);
    // Unit changes (no paint); false with (5, 12) logged when the unit is of another dimension.
    bool SetArgumentUnit(double low, double high, const std::string& unit);
    bool SetValueUnit(double low, double high, int curve, const std::string& unit);
    bool IsCurveLive(int i) const;
    void SetCurveLive(int i);
    void ClearCurveLive(int i);
    void SetArgumentLinear();
    void SetValueLinear(int i);
    void SetArgumentLog(const LogScale& scale, bool fit);
    void SetValueLog(int i, const LogScale& scale, bool fit);

    // Scales and divisions.
    void SetArgumentDivisions(int n);
    void SetValueDivisions(int n, bool force);
    void ChooseDivisions();
    void MatchSameUnitScales(QPaintDevice* device, bool redraw);
    void FitArgumentAxis(Range r);
    void FitValueAxis(int curve, Range r, bool doIt = true);
    void FitCommonAxis(Range r, bool doIt = true);
    float MillimetresToWorld(double mm) const;
    void ZoomStepRange(DiagramAxis& axis, Range in, bool zoomOut, Range& out);

    // Pointer, zoom and scroll.
    bool IsInPlotArea(int x, int y) const;
    // The plot area of the last paint in pixels of its device.
    QRect PlotAreaDevice() const;
    int ClassifyX(int x) const;
    int ClassifyY(int y) const;
    int AxisStripAt(int x, int y) const;
    void SetBoxStart(int x, int y);
    void SetBoxEnd(int x, int y);
    void SelectCurve(int curve, QPaintDevice* device, bool draw);
    void ToggleCurrentCurveOnly(bool redraw);
    void FitCurrentCurve(QPaintDevice* device = nullptr);
    void FitArgument(QPaintDevice* device = nullptr);
    void ZoomInStep(QPaintDevice* device = nullptr);
    void ZoomOutStep(QPaintDevice* device = nullptr);
    void ZoomInBox(QPaintDevice* device = nullptr, bool x = true, bool y = true);
    void ZoomInBoxX(QPaintDevice* device = nullptr) { ZoomInBox(device, true, false); }
    void ZoomInBoxY(QPaintDevice* device = nullptr) { ZoomInBox(device, false, true); }
    void ZoomOutBox(QPaintDevice* device = nullptr, bool x = true, bool y = true);
    void ZoomOutBoxX(QPaintDevice* device = nullptr) { ZoomOutBox(device, true, false); }
    void ZoomOutBoxY(QPaintDevice* device = nullptr) { ZoomOutBox(device, false, true); }
    void ArgumentScrollState(int& pos, int& max, int& min, int& page, int& step) const;
    void ValueScrollState(int& pos, int& max, int& min, int& page, int& step) const;
    void ScrollArgumentTo(int position, QPaintDevice* device = nullptr);
    void ScrollValueTo(int position, QPaintDevice* device = nullptr);
    void RememberScales(QPaintDevice* device = nullptr);
    void ToggleRememberedScales(QPaintDevice* device = nullptr);
    void UpdateScrollRanges();

    // The axis of curve i (its own, or the common axis without separate axes).
    DiagramAxis& CurveAxis(int i);
    DiagramAxis& ArgumentAxis() { return *argumentAxis; }
    DiagramAxis* ValueAxis(int i)
    {
        return i >= 0 && i < static_cast<int>(valueAxes.size()) ? valueAxes[i].get() : nullptr;
    }
    DiagramOptions& Options() { return *options; }
    const PlotArea& Plot() const { return plot; }
    std::vector<EaselPen>& Pens() { return pens; }
    // Number of full paints (for checks of the live append).
    int FullPaints() const { return fullPaints_; }

    DiagramMargins margins;
    std::vector<EaselPen> pens;
    std::int32_t cursorRow = 0;
    std::int32_t cursorHintRow = 0;
    bool rescalePending = true;
    bool paintedOnce = false;
    bool appending = false;
    std::string fontFace;
    double boxX1 = 0, boxY1 = 0, boxX2 = 0, boxY2 = 0;
    std::int32_t mouseMode = 0;
    std::int16_t hScrollMin = 0, hScrollMax = 0, vScrollMin = 0, vScrollMax = 0, hScrollPos = 0, vScrollPos = 0,
                 hScrollStep = 1, vScrollStep = 1;
    bool ownsOptions = false;
    DiagramOptions* options = nullptr;
    PlotArea plot;
    std::unique_ptr<DiagramAxis> argumentAxis;
    std::vector<std::unique_ptr<DiagramAxis>> valueAxes;
    std::unique_ptr<DiagramAxis> savedArgumentAxis;
    std::vector<std::unique_ptr<DiagramAxis>> savedValueAxes;
    std::unique_ptr<DiagramAxis> savedCommonAxis;
    bool savedSeparateAxes = true;
    std::unique_ptr<DiagramAxis> commonAxis;
    std::vector<double> axisStripRight;
    bool separateAxesAllowed = true;
    bool separateAxes = true;
    bool zoomSaved = false;
    std::unique_ptr<DiagramScaleSnapshot> homeScales;
    std::vector<std::unique_ptr<TableD>> tables;

private:
    struct Located {
        TableD* table;
        int column;
    };
    Located Locate(int c) const;
    TableD* FirstTable() const;
    // Runs a paint under the redraw rule: no pending rescale, autoScale off for the paint.
    void Redraw(QPaintDevice* device);
    void AutomaticRange(DiagramAxis& axis, int column, bool common, int divisions);
    void DrawGrid();
    // Axis titles: in the diagram face at world sizes, or in the font of the options.
    void TitleText(const std::string& text, std::uint32_t colour, double height, double width, double x, double y,
                   int escapement);
    void DrawArgumentAxis();
    void DrawValueAxis(int i);
    void DrawCommonValueAxis();
    void DrawCurve(int curve);
    double LabelWidth(const std::string& label);
    void LabelText(const std::string& label, std::uint32_t colour, double height, double width, double x, double y);
    double LabelHeight() const;
    QFont OptionsFont() const;
    std::vector<DiagramAxis*> TargetAxes();
    double TransformX(const DiagramAxis& x, double v) const;
    double TransformY(const DiagramAxis& y, double v) const;
    bool BothLinear(const DiagramAxis& x, const DiagramAxis& y) const { return !x.IsLog() && !y.IsLog(); }
    void DrawSegment(int curve);
    // Viewport and zoom of a curve's transform; false when an axis range is degenerate.
    bool SetCurveTransform(int curve);
    QPointF CurvePoint(int curve, double x, double y) const;
    // The pieces of the curve between two rows, clipped as the full paint clips them.
    void DrawRows(int curve, std::int64_t from, std::int64_t to);
    // The segments of the rows appended since the window last showed its picture, each live curve from its
    // first row not yet drawn; drawn in one pass at the screen's pace, not one pass a point.
    void DrawPending() override;
    std::vector<std::int64_t> pendingFrom_;
    // Whether either end of a range moved beyond the zero tolerance.
    static bool Moved(Range a, Range b);
    void ShiftRange(DiagramAxis& axis, double d, int step, bool argument);
    void ScrollValues(bool all, double d, QPaintDevice* device);
    void ScrollArgument(double d, QPaintDevice* device);
    // One zoom step of the argument axis's range; false when there is no argument axis.
    bool StepArgumentRange(bool zoomOut);
    void ZoomArgument(bool zoomOut, QPaintDevice* device);
    void ZoomValues(bool all, bool zoomOut, QPaintDevice* device);
    void ZoomStep(bool zoomOut, QPaintDevice* device);
    // The world point under a pixel, held inside the plot area.
    void PlotCorner(int x, int y, double& wx, double& wy) const;
    bool BoxZoomAxis(DiagramAxis& axis, double blo, double bhi, double plo, double phi, bool in, bool argument);
    void PixelToWorld(int x, int y, double& wx, double& wy) const { PixelToBaseWorld(x, y, wx, wy); }

    int fullPaints_ = 0;
    EaselPolyline curveLine_{nullptr, 0};  // one buffer for every curve of every paint
    std::unique_ptr<DiagramOptions> ownOptions_;
};

// Puts the value columns of a table into a diagram, keeping what the user set for the curves already there;
// sameArgument: as columns of the own table sharing its argument, else one attached table per curve.
void UpdateDiagramFromTable(TableDiagram& diagram, TableD& table, bool sameArgument, bool repaint);
// Rebuilds the diagram from its own columns with default pens and paints it.
void ResetColumns(TableDiagram& diagram);
// Freezes the live curves as extra curves marked with copyNumber + 1 asterisks; false when no live curve
// has data.
bool KeepCurveCopies(TableDiagram& diagram, int copyNumber);

}  // namespace monitors
