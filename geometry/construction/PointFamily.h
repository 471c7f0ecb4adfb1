// The point family (type 1011): its descriptors and its makers, registered with the dictionary and the
// object factory at start-up.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

// Appends the descriptors of the point classes, in dictionary order.
void RegisterPointClasses(dmsClassInfoList& list);

// Registers the descriptors for the point slot and the makers for type 1011.
void RegisterPointFamily();
