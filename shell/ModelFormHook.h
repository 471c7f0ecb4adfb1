// Whether the root model of the current project offers a parameter form (command 1127); the windows that
// build the forms install the test. Without one no form is offered.
#pragma once

#include <functional>

void SetModelFormAvailability(std::function<bool()> available);
bool ModelFormAvailable();

// Likewise for the calculation form of the root model (command 1183).
void SetCalcFormAvailability(std::function<bool()> available);
bool CalcFormAvailable();
