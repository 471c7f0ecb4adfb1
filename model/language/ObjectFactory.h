// The object factory of the model language: makes the object of a (type code, method code) pair,
// unnamed and unplaced. Null when the pair names no class.
#pragma once

#include <string>

class dmsPassport;

dmsPassport* CreateModelObject(int typeCode, int methodCode);

// The path the file of an "inline project" statement was read from: a relative name is found beside
// the file that holds the statement, so the name as written does not say where the file is. Empty for
// an object the reader did not make or whose file was not read.
std::string IncludedFileReadPath(const dmsPassport* inclusion);
// Keeps the path on an inclusion that the factory made (others are left as they are).
void SetIncludedFileReadPath(dmsPassport* inclusion, const std::string& path);

// A family's maker for the classes of one type code: answers the new object, or null for a method
// it does not make.
using ObjectCreator = dmsPassport* (*)(int typeCode, int methodCode);

// Adds a maker for a type code; a repeat of the same maker is ignored. Once a type has makers they
// alone make its objects: a method none of them makes has no object, so a family's keywords are
// never read into generic stand-ins. A reference the makers leave is
// made as for any other type.
void RegisterObjectCreator(int typeCode, ObjectCreator creator);
