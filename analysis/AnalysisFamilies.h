// Start-up wiring of the analysis families: the command descriptors join the dictionary, the command
// creator makes the objects of type COMMAND, and the run drivers get their model side.
#pragma once

// Before BuildDictionary, after InstallMechanicsFamilies.
void InstallAnalysisFamilies();
