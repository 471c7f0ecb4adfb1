// The type rules every object list applies to its elements: which element types may follow each other
// in one list, and the type an object contributes as an element.
#pragma once

class dmsPassport;

// Whether an element of type y may join a list whose elements are of type x. Not symmetric: a value
// may join scalars and sensors, a sensor may not join values.
bool AreListTypesCompatible(int x, int y);

// The type object o contributes as a list element: an expression counts as a sensor when it depends
// on the state of the mechanism and as a scalar otherwise; an alias or an element reference counts as
// what it stands for.
int ListElementTypeOf(dmsPassport* o);

// The type code at the end of a chain of aliases and element references; 1 when the chain ends with
// no object.
int TypeThroughAliases(dmsPassport* o);
