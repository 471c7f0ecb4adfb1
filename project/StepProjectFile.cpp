/*
 * Keeps one process-wide function pointer that supplies the project file; while it is null, the
 * answer is nullopt.
 */
#include "project/StepProjectFile.h"

namespace {

StepProjectFileSource g_source = nullptr;

}  // namespace

void SetStepProjectFileSource(StepProjectFileSource source) { g_source = source; }

StepProjectFileSource CurrentStepProjectFileSource() { return g_source; }

std::optional<std::string> CurrentStepProjectFile() { return g_source ? g_source() : std::nullopt; }
