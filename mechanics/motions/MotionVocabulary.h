// The motion family of the model language: the class descriptors of type MOTION and their creator.
// The motion classes fill the creator's table of constructors at start-up; until a class is there
// its descriptor is known and nothing is made.
#pragma once

#include <cstdint>

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends "ideal2", "differential2", "differential3", "direct".
void RegisterMotionClasses(dmsClassInfoList& list);
// Puts the list at its place in the dictionary's gathering order (after the joints, before the
// conditions); takes effect at the next build.
void RegisterMotionVocabulary();

using MotionConstructor = dmsPassport* (*)();
// Fills the constructor of a motion class; false when the family has no such method. A null
// constructor empties the slot again.
bool SetMotionConstructor(int32_t method, MotionConstructor make);

// The motion of a method code; null for a code of no motion class and for a class not built in.
dmsPassport* CreateMotion(int32_t method);
