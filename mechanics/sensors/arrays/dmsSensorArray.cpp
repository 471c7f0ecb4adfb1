#include "mechanics/sensors/arrays/dmsSensorArray.h"

#include <memory>
#include <stdexcept>

#include "base/TextCodec.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsCodes.h"

dmsArrayOutputSensor::dmsArrayOutputSensor(dmsSensorArray* owner, int outputIndex)
    : dmsSensor(methodcode::PROGRAMM), owner_(owner), outputIndex_(outputIndex)
{
}

void dmsArrayOutputSensor::Compute()
{
    const bool valid = owner_ && owner_->ComputeOutput(outputIndex_);
    SetComputed(valid ? owner_->OutputValue(outputIndex_) : 0.0, valid);
    MarkCurrent();
}

void dmsArrayOutputSensor::Store(double value, bool valid)
{
    SetComputed(value, valid);
    MarkCurrent();
}

dmsObjectSensorAveraged::dmsObjectSensorAveraged(dmsSensorArray* owner, int outputIndex)
    : dmsArrayOutputSensor(owner, outputIndex)
{
    SetUpAveraging(0);
}

void dmsObjectSensorAveraged::Compute()
{
    double average = 0.0;
    if (Average(average)) {
        Store(average, true);
        return;
    }
    dmsArrayOutputSensor::Compute();
}

bool dmsObjectSensorAveraged::ComputeDerivative(double* derivatives)
{
    dmsSensorArray* array = Array();
    if (!array || !array->ComputeOutput(OutputIndex()))
        return false;
    derivatives[stateOffset] = array->OutputValue(OutputIndex());
    return true;
}

dmsSensorArray::dmsSensorArray(int methodCode, int paramCount, const std::vector<OutputDescriptor>& table)
    : dmsPassport(dmsType::SENSOR_ARRAY, methodCode, paramCount, std::nullopt, nullptr), descriptors_(table),
      sensors_(table.size(), nullptr), values_(table.size(), 0.0)
{
    for (std::size_t i = 0; i < values_.size(); ++i)
        byIndex_[static_cast<int>(i)] = &values_[i];
}

dmsSensorArray::~dmsSensorArray() = default;

int dmsSensorArray::GetTargetType() const { return typecode::SENSOR; }

bool dmsSensorArray::Update()
{
    if (!outputsCreated_) {
        CreateSensors();
        outputsCreated_ = true;
    }
    return Verify();
}

void dmsSensorArray::CreateSensors()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    for (std::size_t i = 0; i < descriptors_.size(); ++i) {
        const OutputDescriptor& d = descriptors_[i];
        std::unique_ptr<dmsArrayOutputSensor> sensor;
        if (d.averaged)
            sensor = std::make_unique<dmsObjectSensorAveraged>(this, static_cast<int>(i));
        else
            sensor = std::make_unique<dmsArrayOutputSensor>(this, static_cast<int>(i));
        sensor->SetVariableUnit(d.unit);
        sensor->SetChannel(static_cast<std::uint64_t>(d.updateLevel));
        sensor->MarkInternal();
        dmsArrayOutputSensor* raw = sensor.release();
        AddChild(raw, true, true);
        dmsNameTable::Register(EnsureNameTable(), d.shortName, raw, true);
        if (store) {
            store->objectList.Append(raw);
            store->dependencyGraph.SetDependencies(raw, {this});
        }
        raw->SetCaption(fromUtf8(d.description));
        sensors_[i] = raw;
    }
}

double dmsSensorArray::OutputValue(int index) const
{
    const auto it = byIndex_.find(index);
    if (it == byIndex_.end())
        throw std::out_of_range("sensor array output index");
    return *it->second;
}

void dmsSensorArray::RefreshOutputs()
{
    for (std::size_t i = 0; i < sensors_.size(); ++i)
        if (sensors_[i])
            sensors_[i]->Store(values_[i], true);
}

Unit UnitFromExponents(int mass, int length, int time, int angle)
{
    Unit unit;
    unit.exponents[kMass] = mass;
    unit.exponents[kLength] = length;
    unit.exponents[kTime] = time;
    unit.exponents[kAngle] = angle;
    return unit;
}
