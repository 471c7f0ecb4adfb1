// The function family of the model language: the descriptors through which the vocabulary learns
// each kind's keyword and parameters, the creator that makes an empty function of a kind, and the
// approximation and extrapolation flags shared by the table-based kinds.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends the descriptors of the function kinds in the order the creation menu offers them.
void RegisterFunctionClasses(dmsClassInfoList& list);
// Registers the family's descriptors and its maker for the function type (once; repeats are ignored).
void RegisterFunctionFamily();

// A new, empty function of the kind, owned by the caller; null when the code names no kind.
dmsPassport* CreateFunctionObject(int methodCode);

// The spline kind of an "approximation" flag, or -1 for another value.
int SplineKindOfFlag(int flag);
// The extrapolation kind of an "extrapolation" flag, or -1 for another value.
int ExtrapolationKindOfFlag(int flag);
