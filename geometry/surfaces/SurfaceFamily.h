// The surface family of the model language: its eight class descriptors and its object maker.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

// Appends the descriptors of the surface classes, in the order of the language table.
void RegisterSweepClasses(dmsClassInfoList& list);
// Registers the descriptors and the maker of type 1006 (before the dictionary is built).
void RegisterSurfaceFamily();
