// The road and soil families of the model language: the class descriptors of types ROAD and SOIL
// and their creators. The road and soil classes live with the tires, which fill the creators' tables
// of constructors at start-up; until a class is there its descriptor is known and nothing is made.
#pragma once

#include <cstdint>

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// Appends "plane", "microprofile", "surface", "openCRG", "complex" of type ROAD.
void RegisterRoadClasses(dmsClassInfoList& list);
// Appends "plane", "microprofile", "surface", "complex" of type SOIL.
void RegisterSoilClasses(dmsClassInfoList& list);
// Puts both lists at their places in the dictionary's gathering order; takes effect at the next build.
void RegisterRoadVocabulary();

using RoadConstructor = dmsPassport* (*)();
// Fills the constructor of the class of (type, method), type ROAD or SOIL; false when the family has
// no such class. A null constructor empties the slot again.
bool SetRoadConstructor(int32_t type, int32_t method, RoadConstructor make);

// The road of a method code; null for a code of no road class (REFERENCE included) and for a class
// not built in.
dmsPassport* CreateRoad(int32_t method);
// The soil of a method code; null likewise.
dmsPassport* CreateSoil(int32_t method);
