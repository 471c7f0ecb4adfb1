// The sensor classes by method code. Every sensor family adds its classes here at start-up; the one maker
// of sensor objects (installed for the sensor type) consults this table, so that no family's maker hides
// the classes of another.
#pragma once

class dmsPassport;

// Makes the sensor of one method code, unnamed and unplaced; null when it cannot.
using SensorKindMaker = dmsPassport* (*)(int methodCode);

// Adds the maker of a method code; a second maker for the same code is ignored (the first one stays).
void RegisterSensorKind(int methodCode, SensorKindMaker maker);

// The maker of a sensor class made with no arguments, whatever the code: RegisterSensorKind(code, &MakeSensor<T>).
template <class T>
dmsPassport* MakeSensor(int /*methodCode*/)
{
    return new T();
}

// The maker of a method code, or null.
SensorKindMaker FindSensorKind(int methodCode);
