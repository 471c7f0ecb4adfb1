// The joint family of the model language: the class descriptors of type JOINT and their creator. The
// joint classes fill the creator's table of constructors at start-up; until a class is there its
// descriptor is known (the text reader and writer use it) and nothing is made for it.
#pragma once

#include <cstdint>

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends the nineteen joint descriptors, "translational" first and "rigid2" last.
void RegisterJointClasses(dmsClassInfoList& list);
// Puts the list at the joints' place in the dictionary's gathering order; takes effect at the next
// build.
void RegisterJointVocabulary();

using JointConstructor = dmsPassport* (*)();
// Fills the constructor of a joint class; false when the family has no such method. A null
// constructor empties the slot again.
bool SetJointConstructor(int32_t method, JointConstructor make);

// The joint of a method code; null for a code of no joint class (the program-made rigid joint, the
// free joint, the belts, the rigid link) and for a class not built in.
dmsPassport* CreateJointObject(int32_t method);
