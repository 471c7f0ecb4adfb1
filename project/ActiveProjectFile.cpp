#include "project/ActiveProjectFile.h"

namespace {

ActiveProjectFileSource g_file = nullptr;
ActiveResultsHistorySource g_history = nullptr;

}  // namespace

void SetActiveProjectFileSource(ActiveProjectFileSource source) { g_file = source; }

std::string ActiveProjectFileText() { return g_file ? g_file() : std::string(); }

void SetActiveResultsHistorySource(ActiveResultsHistorySource source) { g_history = source; }

ResultsHistory* ActiveResultsHistory() { return g_history ? g_history() : nullptr; }
