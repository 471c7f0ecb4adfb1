#include "flexbody/FlexBodyParts.h"

#include "base/TextCodec.h"
#include "flexbody/FlexBodyNodes.h"
#include "flexbody/dmsFlexBody.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"

namespace {

// The unit of kg^m·m^l·s^t with factor 1 and the quantity code given (0 for a composed unit).
Unit UnitOf(int mass, int length, int time, int quantity = kComposedUnit)
{
    Unit unit;
    unit.exponents[kMass] = mass;
    unit.exponents[kLength] = length;
    unit.exponents[kTime] = time;
    unit.quantityCode = quantity;
    return unit;
}

// Makes the sensor of entry i of the table for the measured object: internal, its child, named in its
// table, in the model's object list, depending on the object.
template <class Sensor, class Object>
Sensor* MakeObjectSensor(Object* measured, int i, const SensorOutputDescriptor& entry)
{
    auto* sensor = new Sensor(measured, i);
    sensor->SetVariableUnit(entry.unit);
    sensor->SetChannel(static_cast<std::uint64_t>(entry.channel));
    sensor->MarkInternal();
    measured->AddChild(sensor, true, true);
    dmsNameTable::Register(measured->EnsureNameTable(), entry.name, sensor, false);
    if (auto* store = dmsObjectStore::Current()) {
        store->objectList.Append(sensor);
        store->dependencyGraph.SetDependencies(sensor, {measured});
    }
    sensor->SetCaption(fromUtf8(entry.description));
    return sensor;
}

}  // namespace

const std::array<SensorOutputDescriptor, 3>& FlexBodySensorTable()
{
    static const std::array<SensorOutputDescriptor, 3> table{{
        {UnitOf(1, 2, -2, kQuantityEnergy), 3, "Ek", "Полная кинетическая энергия"},
        {UnitOf(1, 2, -2, kQuantityEnergy), 2, "Eu", "Потенциальная энергия деформации"},
        {UnitOf(1, 2, -3, kQuantityPower), 3, "Wd", "Мощность диссипации энергии"},
    }};
    return table;
}

const std::array<SensorOutputDescriptor, 3>& ModeShapeSensorTable()
{
    static const std::array<SensorOutputDescriptor, 3> table{{
        {UnitOf(0, 0, 0, kQuantityDimensionless), 2, "w", "Модальное перемещение"},
        {UnitOf(0, 0, -1), 3, "dw", "Модальная скорость"},
        {UnitOf(0, 0, -2), 4, "ddw", "Модальное ускорение"},
    }};
    return table;
}

// ---- sensors ----

dmsFlexBodySensor::dmsFlexBodySensor(dmsFlexBody* body, int index)
    : dmsSensor(methodcode::PROGRAMM), body_(body), index_(index)
{
}

void dmsFlexBodySensor::Compute()
{
    const bool valid = body_ && body_->UpdateSensorValue(index_);
    SetComputed(valid ? body_->SensorValue(index_) : 0.0, valid);
    MarkCurrent();
}

dmsModeShapeSensor::dmsModeShapeSensor(dmsModeShape* shape, int index)
    : dmsSensor(methodcode::PROGRAMM), shape_(shape), index_(index)
{
}

void dmsModeShapeSensor::Compute()
{
    const dmsFlexBody* body = shape_ ? shape_->FlexBody() : nullptr;
    const std::int64_t j = shape_ ? shape_->ModeIndex() : -1;
    // A body frozen in the run, or one whose model changed after the shape was made, has no such mode:
    // the sensor is not valid rather than read past the atom's arrays.
    const DoubleArray* arrays[3] = {nullptr, nullptr, nullptr};
    if (body) {
        arrays[0] = &body->q;
        arrays[1] = &body->qDot;
        arrays[2] = &body->qDDot;
    }
    const DoubleArray* values = index_ >= 0 && index_ < 3 ? arrays[index_] : nullptr;
    const bool valid = values && j >= 0 && j < body->ModeCount() && j < values->count();
    SetComputed(valid ? (*values)[j] : 0.0, valid);
    MarkCurrent();
}

// ---- mode shape ----

dmsModeShape::dmsModeShape(dmsFlexBody* body, std::int64_t modeIndex)
    : dmsPassport(2, 6, 0, std::nullopt, nullptr), flexBody_(body), modeIndex_(modeIndex)
{
}

bool dmsModeShape::Update()
{
    if (sensors_[0])
        return true;
    const auto& table = ModeShapeSensorTable();
    for (int i = 0; i < 3; ++i)
        sensors_[static_cast<std::size_t>(i)] =
            MakeObjectSensor<dmsModeShapeSensor>(this, i, table[static_cast<std::size_t>(i)]);
    return true;
}

// ---- the body's objects ----

namespace {

void CreateFlexBodySensors(dmsFlexBody& body, dmsFlexBodySensor* (&out)[3])
{
    const auto& table = FlexBodySensorTable();
    for (int i = 0; i < 3; ++i)
        out[i] = MakeObjectSensor<dmsFlexBodySensor>(&body, i, table[static_cast<std::size_t>(i)]);
}

void CreateModeShapeList(dmsFlexBody& body, std::vector<dmsModeShape*>& shapes)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    auto* items = new dmsList(methodcode::DEFINE);
    items->MarkInternal();
    body.AddChild(items, true, true);
    if (store)
        store->objectList.Append(items);

    auto* modes = new dmsEnumList(1);
    modes->MarkInternal();
    body.AddChild(modes, true, true);
    if (store)
        store->objectList.Append(modes);
    modes->SetParam(0, items);

    const int count = body.modalData ? body.modalData->selectedModeCount : 0;
    shapes.assign(static_cast<std::size_t>(count > 0 ? count : 0), nullptr);
    for (int j = 0; j < count; ++j) {
        auto* shape = new dmsModeShape(&body, j);
        shape->ClearName(true);
        modes->AddChild(shape, true, true);
        items->SetElement(j, shape);
        if (store)
            store->objectList.InsertBefore(items, shape);
        shape->Update();
        shape->SetCaption(fromUtf8("Собственная форма колебаний"));
        shapes[static_cast<std::size_t>(j)] = shape;
    }
    modes->Update();
    items->Update();
    dmsNameTable::Register(body.EnsureNameTable(), "modes", modes, false);
    modes->SetCaption(fromUtf8("Собственные формы колебаний упругого тела"));
}

}  // namespace

void CreateFlexBodySystemObjects(dmsFlexBody& body)
{
    body.cs0_ = CreateFlexBodyCS0(body);
    CreateInterfaceNodes(body);
    CreateFlexBodySensors(body, body.sensors_);
    CreateModeShapeList(body, body.modeShapes_);
}

void PrepareFlexBodyRun(dmsFlexBody& body)
{
    const AtomFlexData* data = body.modalData;
    body.nodeModeShapes = data && !data->interfaceModeShapes.empty() ? data->interfaceModeShapes.front().v : nullptr;
    body.parts.assign(body.interfaceNodes_.size(), nullptr);
    for (std::size_t k = 0; k < body.interfaceNodes_.size(); ++k) {
        dmsBodyNode* node = body.interfaceNodes_[k];
        const CoordinateFrame local = node->LocalFrame();
        node->Motion().frameInAtom = local;
        node->Motion().currentFrameInAtom = local;
        node->atom = &body;
        node->indexInAtom = static_cast<std::int32_t>(k);
        node->partKind = Part::FlexNode;
        body.parts[k] = node;
    }
    body.SetInitialFrame(body.BaseFrame());
    body.mesh_.Clear();
    const std::size_t nodes = data ? static_cast<std::size_t>(data->nodeCount > 0 ? data->nodeCount : 0) : 0;
    body.mesh_.positions.assign(3 * nodes, 0.0);
    body.mesh_.velocities.assign(3 * nodes, 0.0);
    body.mesh_.accelerations.assign(3 * nodes, 0.0);
}
