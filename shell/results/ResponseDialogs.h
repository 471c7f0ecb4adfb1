// The choice dialogs of the frequency-response viewers: the sensors and the scale formats of the amplitude
// and the phase characteristics, and the one sensor of the amplitude-phase characteristic. Each answers
// only when closed by "Принять"; any other close gives no value.
#pragma once

#include <optional>

#include "shell/results/FrequencyResponse.h"

class QWidget;

namespace vdresp {

// Ids in the order: characteristic scale, argument scale, argument units.
std::optional<ResponseFormat> AskAmplitudeResponseFormat(const VibrationVisData& data, QWidget* parent = nullptr);
// Ids in the order: argument scale, argument units.
std::optional<ResponseFormat> AskPhaseResponseFormat(const VibrationVisData& data, QWidget* parent = nullptr);
// The index of the chosen sensor; no value without sensors.
std::optional<int> AskAmplitudePhaseSensor(const VibrationVisData& data, QWidget* parent = nullptr);

}  // namespace vdresp
