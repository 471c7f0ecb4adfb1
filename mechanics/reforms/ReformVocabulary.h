// The reform and event families of the model language: their class descriptors (types REFORM and
// EVENT) and their creators. The classes fill the creators' tables of constructors at start-up;
// until a class is there its descriptor is known and nothing is made.
#pragma once

#include <cstdint>

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends the 35 reform descriptors, "motionsOn" to "unFixingBodies".
void RegisterReformClasses(dmsClassInfoList& list);
// Appends the five event descriptors, "reformsBySensor" to "regularEvent".
void RegisterSwitchReformClasses(dmsClassInfoList& list);
// Puts both lists at their places in the dictionary's gathering order and installs the creators.
void RegisterReformVocabulary();

using FamilyConstructor = dmsPassport* (*)();
// Fill the constructor of a class; false when the family has no such method.
bool SetReformConstructor(int32_t method, FamilyConstructor make);
bool SetEventConstructor(int32_t method, FamilyConstructor make);

// The reform of a method code (a reference for method 7); null for any other code or a class not
// built in.
dmsPassport* CreateReformObject(int32_t method);
// The event of a method code; null for any other code.
dmsPassport* CreateEventObject(int32_t method);
