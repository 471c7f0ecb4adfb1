// The list classes of the model language: their descriptors, entered into the dictionary at start-up,
// and the maker of an empty list of a method code.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends the descriptors of every object-list kind, in the order the vocabulary keeps them.
void RegisterListClasses(dmsClassInfoList& list);

// A new empty list of the method code; null for a method no list kind has, which the reader then
// refuses.
dmsPassport* CreateListObject(int method);

// Registers the list descriptors and the makers of lists, aliases, groups and pairs (before BuildDictionary).
void RegisterListFamily();
