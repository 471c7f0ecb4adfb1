// Start-up wiring of the analysis families: the command descriptors join the dictionary, the command
// creator makes the objects of type COMMAND, the run drivers get their model side, and every model
// gets its system commands.
#pragma once

// Before BuildDictionary, after InstallMechanicsFamilies.
void InstallAnalysisFamilies();
