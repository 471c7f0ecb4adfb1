// The descriptors and the maker of the commands that run a model many times.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends "parametricSweep".
void RegisterMultiRunCommandClasses(dmsClassInfoList& list);
void RegisterMultiRunCommandVocabulary();
// The command vocabulary above and the design variables and constraints the commands use.
void InstallMultiRunFamilies();
// The command of one of those method codes; null for any other.
dmsPassport* CreateMultiRunCommand(int methodCode);
