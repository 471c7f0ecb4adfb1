// The plane family of the model language: its class descriptors and its object maker.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

// Appends the descriptors of the plane classes, in the order of the language table.
void RegisterPlaneClasses(dmsClassInfoList& list);
// Registers the descriptors and the maker of type 1008 (before the dictionary is built).
void RegisterPlaneFamily();
