// The monitor's settings: the four-page property sheet (colours, pens, font, scales) that edits a monitor's
// diagram, the scale page's rules, the pen page's widths and the simple palette colour chooser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "shell/monitors/core/CurveSet.h"

class TableEditor;

namespace vdmon {

class MonitorWindow;

// A logarithmic axis scale as the scale page edits it: base value, ratio and a count.
struct AxisScale {
    double base = 1.0;
    double ratio = 10.0;
    std::int32_t count = 1;
};

// The record of the scale page, worked on in place.
struct ScaleChoice {
    bool autoScale = false;
    std::int16_t xMarks = 10;
    std::int16_t yMarks = 10;
    bool xLog = false;
    bool yLog = false;
    AxisScale xScale;
    AxisScale yScale;
};

// The ratio typed or chosen on the scale page: a text with "/" is the third-octave ratio (the cube root of 2), a
// text that is no plain number is 2, anything else is read as a value with units (false: not readable, the
// message logged).
bool ReadScaleRatio(const std::string& text, double& ratio);
// Checks an axis's edited ratio and base ((3, 59) for a ratio not above 1, (3, 58) for a base not above 0,
// logged) and stores each into the scale only when it differs from the stored one by more than 1 % of it.
bool ApplyAxisScale(double base, double ratio, AxisScale& scale);
// A mark count moved by the up-down by delta, wrapping within 1..20.
int StepMarks(int count, int delta);

// The pen page's widths: 0.25 to 1.50 mm by quarters, position 0 to 5. Another width becomes 0.25.
int PenWidthPosition(double& width);
// The up-down's next position (wrapping within 0..5).
int StepPenWidthPosition(int position, int delta);

// The shared pens of the sheet and the new-monitor dialog: entry i < n - 1 is curve i + 1, entry n - 1 the
// argument.
struct PenArrays {
    std::vector<monitors::EaselPen> pens;
    std::vector<std::string> names;
    bool needDefaults = true;
};
PenArrays& SharedPens();
void AllocatePenArrays(int n);
void FreePenArrays();
// "SelectMonitorPen": the pen page alone over the shared pen arrays (made with AllocatePenArrays), with OK c506
// and Cancel c507. OK gives the shared arrays the edited pens; true then.
bool RunSelectMonitorPen(QWidget* parent = nullptr);
// The pen preview: the monitor background over the whole window or device and a line of the pen at half height
// from a quarter to three quarters of the width.
void DrawPenSample(QWidget* window, QPaintDevice* device, const monitors::EaselPen& pen);

// "dmsChooseColorSimple": 100 palette buttons (c101 to c200), the preview c300, OK c506 and Cancel c507.
class ChooseColourSimpleDialog : public QDialog {
public:
    explicit ChooseColourSimpleDialog(int index, QWidget* parent = nullptr);
    int Index() const { return index_; }
    void Choose(int index);

private:
    int index_ = 0;
};
// The chosen palette index, -1 after Cancel.
int RunChooseColourSimple(int index, QWidget* parent = nullptr);

// The property sheet of the monitor's diagram ("MonitorSettings", caption text 144): pages "MONITORCOLOR1",
// "SELECTMONITORPEN1", "DMSCHOOSEFONT1" and "CHOOSE_SCALE". page 1 to 4 opens on that page, anything else on
// the pen page. True when it ended with OK (the diagram then takes the edits and the monitor is redrawn).
bool RunMonitorPropertySheet(MonitorWindow& window, int page);
// "MONITORCOLOR", the colour page alone (the function monitor's command 777): preview c100 (a function monitor's
// grid), background c101, grid c102, c103 the current monitor's "highlight the current curve" option (changed at
// once), OK c1 and Cancel c2. OK gives every monitor and function monitor the background and keeps the grid
// colour; true then.
bool RunMonitorColourDialog(QWidget* parent = nullptr);

}  // namespace vdmon

namespace vdmon {

// "MONRANGEANDUNIT": the monitor's argument and curves as rows (name, axis title, unit, MIN, MAX; list c100),
// the title field "title", tool buttons c121 (remove the selected curve), c122 (up), c123 (down) and OK c150.
// The argument row is neither removed nor moved, the last curve is not removed. OK takes the ranges, units,
// titles and the monitor's title only when every row passes: MIN and MAX numbers ((4, 40)), MIN not above MAX
// ((4, 41)), a unit of the column's dimension ((5, 12)); otherwise the message is shown and the dialog stays.
bool RunMonitorRangeDialog(MonitorWindow& window);

}  // namespace vdmon

namespace vdmon {

// "TABLEARRAY": the diagram's further tables in list c100 (the name of column 1, with " ... " and the name of
// the last data column when it has more); OK (c1) or a double click opens a table editor on the chosen table
// titled with its line. Null when nothing was opened.
TableEditor* RunTableArrayDialog(MonitorWindow& window);

}  // namespace vdmon
