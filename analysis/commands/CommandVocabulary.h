// The command family of the model language: the class descriptors of type COMMAND and its creator.
// The dynamics commands are made; a command class without a maker here is known by its keyword and
// refused by the reader.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends the descriptors of the dynamics commands "constRK4", "autoRKF5", "explicitEULER",
// "implicitEULER", "constGear", "constPARK", "autoPARK", in that order.
void RegisterCommandClasses(dmsClassInfoList& list);
// Puts the list at its place in the dictionary's gathering order; takes effect at the next build.
void RegisterCommandVocabulary();
// The command of a method code; null for a code the creator does not make (the system commands
// among them: the program makes those with the root model).
dmsPassport* CreateCommand(int methodCode);
