// The medium family of the model language: the class descriptors of type MEDIUM and their creator.
// The medium classes live with the aerodynamic elements, which fill the creator's table of
// constructors at start-up; until a class is there its descriptor is known and nothing is made.
#pragma once

#include <cstdint>

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends "mediumV", "mediumXYZ", "mediumJet", "mediumJetArray".
void RegisterMediumClasses(dmsClassInfoList& list);
// Puts the list at its place in the dictionary's gathering order; takes effect at the next build.
void RegisterMediumVocabulary();

using MediumConstructor = dmsPassport* (*)();
// Fills the constructor of a medium class; false when the family has no such method. A null
// constructor empties the slot again.
bool SetMediumConstructor(int32_t method, MediumConstructor make);

// The medium of a method code; null for a code of no medium class (REFERENCE included) and for a
// class not built in.
dmsPassport* CreateMedium(int32_t method);
