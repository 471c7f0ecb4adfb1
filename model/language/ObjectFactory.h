// The object factory of the model language: makes the object of a (type code, method code) pair,
// unnamed and unplaced. Null when the pair names no class.
#pragma once

class dmsPassport;

dmsPassport* CreateModelObject(int typeCode, int methodCode);
