// The one maker of sensor objects (type 1015): the classes of the sensor table by method code, then
// the forms every model had before them (expression sensors and the classes of the dictionary without
// a class of their own); references are left to the factory.
#pragma once

class dmsPassport;

dmsPassport* MakeSensorObject(int typeCode, int methodCode);

// Registers the maker for the sensor type and the sensor classes of the mechanics families.
void InstallSensorMaker();
