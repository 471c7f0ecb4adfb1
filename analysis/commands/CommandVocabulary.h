// The command family of the model language: the class descriptors of the commands and of the
// auxiliary classes that only appear as their parameters (random values, condition elements,
// design and identification variables and values), and the command creator.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends the 34 descriptors of the family in their fixed order: the commands up to "execReforms",
// then the auxiliary classes, then "boundaryProblem".
void RegisterCommandClasses(dmsClassInfoList& list);
// Puts the list at its place in the dictionary's gathering order (it takes effect at the next build)
// and installs the makers of commands and random values in the object factory.
void RegisterCommandVocabulary();
// The command of a method code; null for a code the creator does not make (the system commands
// among them: the program makes those with the root model).
dmsPassport* CreateCommand(int methodCode);
