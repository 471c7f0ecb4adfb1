// The vocabulary of the sensor families: the class descriptors of every sensor (type SENSOR), sensor
// array (SENSOR_ARRAY) and scalar array (SCALAR_ARRAY) in menu order, and the makers of their objects
// by method code. The descriptors are the contract between model text and class code: each class
// reads its parameters by the positions given here.
#pragma once

#include "model/vocabulary/dmsDictionary.h"

class dmsPassport;

// The 46 sensor descriptors, in menu order.
void RegisterOutputSensorClasses(dmsClassInfoList& list);
// The 15 sensor-array descriptors, in menu order.
void RegisterSensorDllClasses(dmsClassInfoList& list);
// The one scalar-array descriptor ("scalarDLL").
void RegisterScalarDllClasses(dmsClassInfoList& list);

// The object of a sensor class, or null for a method code no sensor class has.
dmsPassport* CreateSensorObject(int methodCode);
// A refusing stand-in for a sensor class of the vocabulary that this version does not build (its
// check logs that and fails); null for the reference, the expression and codes of no sensor class.
dmsPassport* CreateUnbuiltSensor(int methodCode);
// The object of a sensor-array class that this version builds, or null.
dmsPassport* CreateSensorArrayObject(int methodCode);
// The user-library scalar array for method USER_DLL, null for any other code.
dmsPassport* CreateScalarArrayObject(int methodCode);

// Adds the three descriptor lists to the dictionary's gathering and the makers of the two array types.
void InstallSensorRegistry();
