// The packed project that keeps the run about to start, while a run series writes each of its runs as
// a project of its own ("write_complex_command"): the series command installs the source for the time
// it runs, and the project manager asks it when it prepares a calculation. Without a source, or
// outside a step, there is no such file.
#pragma once

#include <optional>
#include <string>

using StepProjectFileSource = std::optional<std::string> (*)();

void SetStepProjectFileSource(StepProjectFileSource source);
StepProjectFileSource CurrentStepProjectFileSource();
std::optional<std::string> CurrentStepProjectFile();
