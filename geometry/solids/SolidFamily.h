// The solid family of the model language: its seventeen class descriptors and its object maker.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

// Appends the descriptors of the solid classes, in the order of the language table.
void RegisterSolidClasses(dmsClassInfoList& list);
// Registers the descriptors and the maker of type 1005 (before the dictionary is built).
void RegisterSolidFamily();
