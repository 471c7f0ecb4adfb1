// The choice dialogs of the result viewers: the curves and the run of the nonlinear-vibration command, the
// function and argument sensors of the parametric sweep, and the recorded data of the boundary-problem and
// optimisation commands. Each gives a value only when confirmed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QString;
class QWidget;

namespace vdresp {

struct NonlinearVibrationRuns {
    std::string functionName;
    std::string functionUnitText;
    std::vector<double> frequencies;
    std::vector<std::string> sensorNames;
};

// The run index and the mask (entry 0 the function, k the sensor k - 1). No value, and no dialog, without
// runs.
std::optional<std::pair<int, std::vector<bool>>> AskSensorGraphsAtFrequency(const NonlinearVibrationRuns& runs,
                                                                            QWidget* parent = nullptr);

struct FunctionAndArgument {
    std::int64_t argument = -1;
    std::vector<bool> mask;
    bool ok = false;
};
FunctionAndArgument AskFunctionAndArgumentSensors(const QString& title, const std::vector<std::string>& functions,
                                                  const std::vector<std::string>& arguments, QWidget* parent = nullptr);

// The mask of the chosen names; no value when cancelled or nothing was ticked.
std::optional<std::vector<bool>> AskResultData(const QString& title, const std::vector<std::string>& names,
                                               QWidget* parent = nullptr);

}  // namespace vdresp
