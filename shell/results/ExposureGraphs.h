// The vibration-exposure graphs of a person's or a vehicle's exposure sensor: one axis's recorded acceleration
// read from the results history, the interval and options asked in a dialog, and the one-third-octave RMS
// spectrum of the interval (for a person with its limit curves) shown on geometric scales in a new monitor.
// The interval and table steps are free of Qt.
#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/frequency/SpectrumTable.h"

class dmsPassport;
class dmsVibrationActionSen;

namespace vdresp {

// The interval the dialog proposes: from the first row whose value is not zero (the first row when all are)
// to the first later row whose value is zero again (the last row when none is).
std::pair<double, double> ProposedInterval(const SpectrumTable& history);
// The rows of [start, end]: the row nearest the start (the earlier of two equally near; row 0 at or before the
// first time), and the first row reaching the end (the last at or beyond the last time). None when the start
// lies after the last time.
std::optional<std::pair<std::int64_t, std::int64_t>> IntervalRows(const SpectrumTable& history, double start,
                                                                  double end);
// A time field: the value in the current unit system, 15 wide with 7 digits in exponent form, and the unit.
std::string IntervalFieldText(double seconds);
// The ';'-terminated items of a list text; the remembered index kept within them.
std::vector<std::string> DurationItems(const std::string& text);
int ClampDurationIndex(int index, int count);

struct ExposureGraph {
    std::vector<SpectrumTable> limits;  // person only: for boxes 200, 201, 202 (kinds 2, 1, 0) as checked
    SpectrumTable spectrum;
};
// The tables of a graph; none, with the messages logged, when the interval, the FFT length or the spectrum
// fails. interval null: the whole history.
std::optional<ExposureGraph> BuildExposureGraph(bool person, int axis, const SpectrumTable& history,
                                                const std::pair<double, double>* interval,
                                                const std::array<bool, 3>& limitFlags, int durationIndex, int option);

// The operation of the two classes over the history of the axis: the graph in a new monitor (column 1 named
// after the object), geometric scales of ratio 2^(1/3), the spectrum the current curve; false when
// BuildExposureGraph fails, true otherwise (also when no window was made). The vehicle ignores the flags and
// the duration.
bool ShowExposureGraph(dmsVibrationActionSen& object, int axis, const SpectrumTable& history,
                       const std::pair<double, double>* interval, const std::array<bool, 3>& limitFlags,
                       int durationIndex, int option);
// The window the last graph opened (null when none was made).
QWidget* LastExposureMonitor();

// The dialog of the person's ("ORDER_FOR_VIBR1") or the vehicle's ("ORDER_FOR_VIBR2") graph over the history
// of one axis; OK runs the graph and closes.
class ExposureGraphDialog : public QDialog {
public:
    ExposureGraphDialog(dmsVibrationActionSen& object, bool person, int axis, const SpectrumTable& history,
                        QWidget* parent);
    // The choice that OK last handed on (the process-wide remembered duration and option).
    static int RememberedDuration();
    static int RememberedOption();
    static void ResetRemembered();

private:
    void accepted();

    dmsVibrationActionSen& object_;
    bool person_;
    int axis_;
    const SpectrumTable& history_;
};

// The openers of commands 10039-10041 (axis 0, 1, 2): nothing outside the results view, without the child
// sensor or its recording, or without rows; otherwise the modal dialog over the recorded history.
void OpenExposureGraphDialog(dmsPassport* object, int axis);

}  // namespace vdresp
