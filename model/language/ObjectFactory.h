// The object factory of the model language: makes the object of a (type code, method code) pair,
// unnamed and unplaced. Null when the pair names no class.
#pragma once

class dmsPassport;

dmsPassport* CreateModelObject(int typeCode, int methodCode);

// A family's maker for the classes of one type code: answers the new object, or null for a method
// it does not make.
using ObjectCreator = dmsPassport* (*)(int typeCode, int methodCode);

// Adds a maker for a type code; a repeat of the same maker is ignored. Once a type has makers they
// alone make its objects: a method none of them makes has no object, so a family's keywords are
// never read into generic stand-ins. A reference the makers leave is
// made as for any other type.
void RegisterObjectCreator(int typeCode, ObjectCreator creator);
