// The function monitor: functions of the model drawn as curves over one of their arguments while the others
// stay at fixed values. The window holds the picture (a 10 by 10 grid, tick labels, axis units, the curves
// and their legends) and, docked at its right edge, the viewer pane in which functions, arguments, ranges,
// fixed values, units, the sample count and the line width are chosen and curves added, removed and scrolled.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "base/Unit.h"
#include "shell/vdShell_0E.h"

class QByteArray;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPaintDevice;
class QPushButton;
class QRadioButton;
class QSpinBox;
class dmsFunction;
class dmsValue;

namespace monitors {
class Easel;
}

namespace vdmon {

class FunctionMonitor;

// One curve: the function, the argument that runs along the axis (1-based), the fixed values of the other
// arguments (SI, each with its argument's unit; the varied one unused) and its colour (0 to 6).
struct FunctionCurve {
    dmsFunction* function = nullptr;
    int variedArgument = 1;
    std::array<std::unique_ptr<dmsValue>, 5> argumentValues;
    int colourIndex = 0;
    FunctionCurve();
    ~FunctionCurve();
};

// Entries 0 to 6: the curve colours; entry 7: how many function monitors were made since the start.
std::array<std::uint32_t, 8>& FunctionMonitorColours();
// The number of intervals a curve is sampled in, shared by all function monitors (1 to 100 000).
int& FunctionMonitorSampleCount();
inline constexpr int kMaxFunctionSamples = 100000;

// The viewer pane ("FUNCTIONVIEW"); controls are named "cNNN" after their ids.
class FuncViewer : public QWidget {
public:
    explicit FuncViewer(FunctionMonitor* monitor);

    FunctionMonitor* Monitor() const { return monitor_; }
    dmsFunction* CurrentFunction() const { return function_; }
    int VariedArgument() const { return variedArgument_; }

    // Field 222 (argument unit) or 223 (value unit).
    bool UnitFieldUsable(int field) const;
    std::string GetUnitText(int field) const;
    // "1 " and the field's text read as a scalar of the root model; false (the message shown) when it does
    // not parse or does not fit the first curve.
    bool ParseUnitField(int field, Unit& unit);
    double ArgumentUnitScale();
    double ValueUnitScale();
    bool ParseValueField(int field, double& value);

    bool FillFunctionList();
    void SelectFunction();
    void SelectArgument(int k);
    void LayoutArgumentRows(int k, bool readOnly);
    void ShowArgumentFields(int startField, int endField);
    bool ComputeValueRange();
    void AddCurve();
    void DeleteCurve();
    int ClearAll();
    void ShowSelectedCurve();
    void CheckLineWidth();
    int LineWidthPosition() const { return lineWidthPosition_; }
    void PlaceAtRight(int right, int height);
    // The colour key (107) and the curve list (221) take the monitor's background when it changed.
    void FollowBackground();
    // The id's control.
    QWidget* Control(int id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Field(int id) const;
    void ReportUnitError(int group, int code, const std::string& argument, int field);

    FunctionMonitor* monitor_;
    std::array<QRadioButton*, 5> argumentButtons_{};
    int argumentCount_ = 0;
    int variedArgument_ = 1;
    int rangeStartId_ = -1;
    int rangeEndId_ = -1;
    int lineWidthPosition_ = 1;
    dmsFunction* function_ = nullptr;
    double rangeLow_ = 0;
    double rangeHigh_ = 0;
    std::array<double, 5> fixedValues_{};
    bool validating_ = false;
    QComboBox* functions_ = nullptr;
    QListWidget* curves_ = nullptr;
    QSpinBox* lineWidth_ = nullptr;
    QLabel* lineWidthText_ = nullptr;
    QListWidget* colourKey_ = nullptr;
    std::uint32_t keyBackground_ = 0xffffffffu;

    friend class FunctionMonitor;
};

// The window belongs to the project current when it was made (`manager`): it hears only that project's
// broadcasts and goes and comes with it.
class FunctionMonitor : public QWidget, public BroadcastListener, public vdWindow {
public:
    explicit FunctionMonitor(QWidget* parent = nullptr);
    ~FunctionMonitor() override;
    // The window takes the broadcasts itself.
    const MessageTableEntry* MessageMap() const override { return nullptr; }

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    // Whether a hidden or minimised window is still given the message: those below 6037 and 6062.
    static bool WantsMessageWhileHidden(unsigned message);

    // Draws the picture into the device, or into the picture window when none is given.
    void Paint(QPaintDevice* device = nullptr);
    // Recomputes the display ranges, applies a scroll (204, 210, 215, 217) or zoom (206, 208, 213, 219) or reads
    // the sample count (334), fits both ranges to ticks and repaints. Returns 1.
    int Rescale(int command);
    bool ReloadPane();

    FuncViewer* Pane() const { return pane_; }
    QWidget* Picture() const { return picture_; }
    monitors::Easel& Canvas() const { return *canvas_; }
    const std::vector<std::unique_ptr<FunctionCurve>>& Curves() const { return curves_; }
    std::vector<std::unique_ptr<FunctionCurve>>& Curves() { return curves_; }
    const std::string& Title() const { return title_; }
    QImage PictureImage();
    // The picture as a vector drawing (SVG), and that drawing put on the clipboard (Ctrl+Insert).
    QByteArray VectorPicture();
    void CopyPicture();
    // The window's system commands: 777 runs the colour dialog "MONITORCOLOR"; 1 when handled, else 0.
    int SystemCommand(int command);

    // The plot rectangle of the last drawing, in pixels of the picture with y growing upwards from its bottom.
    struct PlotRect {
        int left = 0, bottom = 0, right = 0, top = 0;
    };
    PlotRect LastPlot() const { return plot_; }

    std::array<std::string, 11> xLabels, yLabels;
    std::string xMultiplier, yMultiplier;
    double xStep = 0.1, yStep = 0.1;
    double xMin = 0, xMax = 0;
    double yMin = 1e10, yMax = -1e10;
    double yMinSI = 0, yMaxSI = 0, xMaxSI = 0, xMinSI = 0;
    int colourIndex = -1;
    Unit argumentUnit, valueUnit;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    FuncViewer* pane_ = nullptr;
    QWidget* picture_ = nullptr;
    std::unique_ptr<monitors::Easel> canvas_;
    std::vector<std::unique_ptr<FunctionCurve>> curves_;
    std::string title_;
    PlotRect plot_;
    bool drawingTarget_ = false;
};

// Frame command 1314: a new function monitor in the frame's MDI area; null (with the reason shown) without an
// open model or when the window cannot be made.
FunctionMonitor* OpenFunctionMonitor();
// The menu registered for the "FunctionMonitor" window class (shown while a function monitor is active).
int FunctionMonitorMenu();
// Installs 1314.
void InstallFunctionMonitorCommands();
// The value of a curve's fixed argument k in the current unit system, "%10.3e" and its unit.
std::string FormatCurveArgument(const FunctionCurve& curve, int k);

}  // namespace vdmon
