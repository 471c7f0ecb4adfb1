// The path text of the active project's file as the active project manager holds it, for code below
// the managers (the result files of analysis commands). The managers install the source while one of
// them is current; without one the text is empty.
#pragma once

#include <string>

using ActiveProjectFileSource = std::string (*)();

void SetActiveProjectFileSource(ActiveProjectFileSource source);
std::string ActiveProjectFileText();
