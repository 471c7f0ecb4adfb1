// The maker of default key-parameter objects: when a key parameter that the model text left out is
// needed, an object of the key's value type with the program's default value is made, unnamed and
// internal, a child of the needing object's owner and placed just before it in the model object list.
#pragma once

class dmsObjectStore;
class dmsPassport;

// The object to use for key parameter `key` of `object`: the object its slot holds (unless forced), else
// a new default of the key's value type; null for value types without a default (logical objects,
// bodies, functions, templates), for a value type the maker does not know, and for classes not built.
// The new object is returned, not put into the slot.
dmsPassport* CreateDefaultParameterObject(dmsObjectStore* store, dmsPassport* object, int key, bool force);

// Installs the maker as the object core's answer to dmsPassport::GetKeyValue.
void InstallDefaultParameterMaker();
