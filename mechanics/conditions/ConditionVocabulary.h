// The condition family of the model language: the class descriptors of type CONDITION and their
// creator. The condition classes fill the creator's table of constructors at start-up; until a
// class is there its descriptor is known and nothing is made.
#pragma once

#include <cstdint>

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends "sensorValue", "transVelocity", "rotVelocity", "wheelNoSlip", "jointFixation",
// "bodiesFixation", "reformBeforeConditions", "reformAfterConditions".
void RegisterConditionClasses(dmsClassInfoList& list);
// Puts the list at its place in the dictionary's gathering order; takes effect at the next build.
void RegisterConditionVocabulary();

using ConditionConstructor = dmsPassport* (*)();
// Fills the constructor of a condition class; false when the family has no such method. A null
// constructor empties the slot again.
bool SetConditionConstructor(int32_t method, ConditionConstructor make);

// The condition of a method code; null for a code of no condition class and for a class not built in.
dmsPassport* CreateConditionObject(int32_t method);
