// The node family's start-up registration: its class descriptors in the dictionary's node slot, its
// maker for type 1009 and the Nodes() services through which model code reaches nodes (is-node, global
// frame, bringing up to date, the node system of an assembly).
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class assembly;
class dmsPassport;

void RegisterNodeFamily();

// The eighteen node descriptors, in registration order.
void RegisterNodeClasses(dmsClassInfoList& list);
// The node object of a method code (the projected aliases make their plain class); null for a method
// that names no node class.
dmsPassport* CreateNode(int typeCode, int methodCode);
// The coordinate system of a model: placed in the object list before the object that follows the
// model, a child of the model, unnamed and hidden, then rebuilt.
dmsPassport* MakeNodeSystem(assembly* model);
