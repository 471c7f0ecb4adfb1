// The line family (type 1007): its model-language descriptors and its maker.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

// Appends the descriptors of the line classes: "polyLine", "tablePolyLine", "circle", "circlePPP",
// "circlePPV", "circlePPN", "circleCCV", "circleEyelet", "functionX2", "functionPolar2",
// "functionParam", "spiral", "compoundLine", "apprLine", "lineCut", "mirror", "rotate" and "move".
void RegisterLineClasses(dmsClassInfoList& list);
// The descriptors with the dictionary and the maker with the object factory; a repeat is harmless.
void RegisterLineFamily();
