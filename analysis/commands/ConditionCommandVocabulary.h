// The descriptors and the maker of the command sequence, the condition change and the position trace.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends "posTrace", "condChange" and "sequence".
void RegisterConditionCommandClasses(dmsClassInfoList& list);
void RegisterConditionCommandVocabulary();
// The command of one of those method codes; null for any other.
dmsPassport* CreateConditionCommand(int methodCode);
