/*
 * Reads the state of a medium at a point and hands it out as four sensor values with their units.
 * Verify resolves both parameter slots, takes the first values at once and stores them in the
 * output sensors. Later requests come through ComputeOutput and take the same path, reading the
 * point's position again on each call. The two pointers are either both set or both null after
 * Verify, and an array that was refused gives no values.
 */
#include "mechanics/sensors/arrays/MediumArrays.h"

#include "base/MessageLog.h"
#include "geometry/construction/Point.h"
#include "model/core/CoreServices.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Pascal and kelvin: the quantities of pressure and temperature.
Unit PressureUnit()
{
    // The exponents run mass, length, time, so this is kg·m⁻¹·s⁻², just as density below is (1,
    // -3, 0).
    Unit unit = UnitFromExponents(1, -1, -2);
    unit.quantityCode = kQuantityPressure;
    return unit;
}

Unit TemperatureUnit()
{
    // Temperature is not among the three exponents that UnitFromExponents takes here, so it is set
    // directly.
    Unit unit;
    unit.exponents[kTemperature] = 1;
    unit.quantityCode = kQuantityTemperature;
    return unit;
}

std::vector<OutputDescriptor> MediumTable()
{
    return {
        {UnitFromExponents(1, -3, 0), 2, "ro", "Плотность среды"},
        {UnitFromExponents(0, 1, -1), 2, "a", "Скорость звука в среде"},
        {PressureUnit(), 2, "p", "Давление среды"},
        {TemperatureUnit(), 2, "T", "Температура среды"},
    };
}

dmsPassport* MakeMediumArray(int /*type*/, int method)
{
    return method == dmsMediumParams::kMethodCode ? new dmsMediumParams() : nullptr;
}

}  // namespace

dmsMediumParams::dmsMediumParams() : dmsSensorArray(kMethodCode, 2, MediumTable()) {}

bool dmsMediumParams::Verify()
{
    dmsPassport* point = GetParam(0);
    dmsPassport* medium = GetParam(1);
    point_ = point ? point->AsResolvedBaseGeom() : nullptr;
    medium_ = medium ? dynamic_cast<Mekvora::Medium::MediumBase*>(medium->GetResolvedTarget()) : nullptr;
    Vector3 position;
    // The position read here is only a test that the geometry can serve as a point; Evaluate reads
    // it again for each value.
    if (!point_ || !ReadPointPosition(point_, position) || !medium_) {
        point_ = nullptr;
        medium_ = nullptr;
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    const std::vector<dmsArrayOutputSensor*>& outputs = OutputSensors();
    // A quantity the medium lacks does not fail the check: its sensor gets 0 marked invalid, and
    // Verify still returns true.
    for (int i = 0; i < 4; ++i) {
        const bool valid = Evaluate(i);
        if (static_cast<std::size_t>(i) < outputs.size() && outputs[static_cast<std::size_t>(i)])
            outputs[static_cast<std::size_t>(i)]->Store(valid ? OutputValue(i) : 0.0, valid);
    }
    return true;
}

bool dmsMediumParams::Evaluate(int index)
{
    Vector3 position;
    if (!point_ || !medium_ || !ReadPointPosition(point_, position))
        return false;
    double value = 0.0;
    bool available = false;
    switch (index) {
    case 0: available = medium_->Density(position, value); break;
    case 1: available = medium_->SoundSpeed(position, value); break;
    // The Has test comes first, so a medium without pressure is not asked for one; temperature
    // works the same way.
    case 2: available = medium_->HasPressure() && medium_->Pressure(position, value); break;
    case 3: available = medium_->HasTemperature() && medium_->Temperature(position, value); break;
    default: return false;
    }
    // When no value is available the output keeps its former number, so callers must heed the
    // returned flag.
    if (available)
        SetOutput(index, value);
    return available;
}

bool dmsMediumParams::ComputeOutput(int index) { return Evaluate(index); }

void InstallMediumArrays() { RegisterObjectCreator(dmsType::SENSOR_ARRAY, &MakeMediumArray); }
