// The classes of scalars (type SCALAR): their descriptors in the dictionary's build and the maker the
// object factory asks for a scalar of a method code.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends the seven scalar descriptors: the definition, the reference, the expression, the integral "_S",
// the sum of a run of list elements ("sumList", and "SumList" kept out of the creation menu) and the fixed
// copy of a sensor's value ("fixValue").
void RegisterSumListClasses(dmsClassInfoList& list);

// A new scalar of the class of the method code; null for a method that has no scalar class.
dmsPassport* CreateScalarObject(int methodCode);

// Adds the scalar descriptors to the dictionary's build and the maker to the object factory.
void RegisterScalarClasses();
