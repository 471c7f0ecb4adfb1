// The frequency-analysis commands of the model language: "normalModes" and "vibrationResponse".
#pragma once

#include "model/vocabulary/dmsDictionary.h"

// Appends the descriptors of "normalModes" and "vibrationResponse".
void RegisterFrequencyCommandClasses(dmsClassInfoList& list);
// Registers the descriptors and the maker of the two commands.
void InstallFrequencyCommands();
