// The vector family of the model language: its class descriptors and its object maker.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

// Appends the descriptors of the vector classes, in the order of the language table.
void RegisterVectorClasses(dmsClassInfoList& list);
// Registers the descriptors and the maker of type 1010 (before the dictionary is built).
void RegisterVectorFamily();
