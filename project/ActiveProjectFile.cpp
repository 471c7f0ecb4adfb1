#include "project/ActiveProjectFile.h"

namespace {

ActiveProjectFileSource g_source = nullptr;

}  // namespace

void SetActiveProjectFileSource(ActiveProjectFileSource source) { g_source = source; }

std::string ActiveProjectFileText() { return g_source ? g_source() : std::string(); }
