// The force-element family of the model language: the class descriptors of type FORCE and of the
// soil contact of elastic bodies (FORCE_LOAD), and the creators that make an element from its method
// code. The element classes live in several libraries (mechanics, contact, tire), which fill the
// creators' tables of constructors at start-up; until a class is there its descriptor is known and
// its creator makes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends the 50 descriptors of type FORCE in registration order (the first one registered for a
// keyword is the one the reader finds).
void RegisterForceClasses(dmsClassInfoList& list);
// Appends the one descriptor of type FORCE_LOAD, "contactFlexSoil".
void RegisterContactForceClasses(dmsClassInfoList& list);
// Puts both lists at their places in the dictionary's gathering order; takes effect at the next build.
void RegisterForceVocabulary();

// A constructor of one element class: a new object with its default state, unnamed and unplaced.
using ForceElementConstructor = dmsPassport* (*)();

// Fills the constructor of the class of (type, method); false when the family has no such class.
// A null constructor empties the slot again.
bool SetForceElementConstructor(int32_t type, int32_t method, ForceElementConstructor make);

// The element of a FORCE method code; null for a code of no class and for a class not built in.
dmsPassport* CreateForceElement(int32_t method);
// The element of a FORCE_LOAD method code; null likewise.
dmsPassport* CreateForceLoad(int32_t method);

// The class name of (type, method) in this family ("dmsSpringTrans"), empty for a pair it does not
// hold; the reader names it when the class cannot be made.
std::string ForceElementClassName(int32_t type, int32_t method);
