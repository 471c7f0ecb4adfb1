// What code below the project managers asks of the active one: the path text of its project's file
// (for the result files of analysis commands) and its results history (for commands that read the
// recorded sensor values of their runs). The managers install the sources while one of them is current;
// without one the text is empty and there is no history.
#pragma once

#include <string>

class ResultsHistory;

using ActiveProjectFileSource = std::string (*)();
using ActiveResultsHistorySource = ResultsHistory* (*)();

void SetActiveProjectFileSource(ActiveProjectFileSource source);
std::string ActiveProjectFileText();

void SetActiveResultsHistorySource(ActiveResultsHistorySource source);
ResultsHistory* ActiveResultsHistory();
