#include "geometry/construction/DefaultParameterObject.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "geometry/construction/DefaultParameterKeys.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/functions/dmsFunction.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsColor.h"
#include "model/values/dmsImage.h"
#include "model/values/dmsSensorConst.h"
#include "model/vocabulary/dmsDictionary.h"

const DefaultKeyRow* FindDefaultKeyRow(std::int32_t key)
{
    const auto rows = DefaultKeyRows();
    const auto it = std::lower_bound(rows.begin(), rows.end(), key,
                                     [](const DefaultKeyRow& row, std::int32_t k) { return row.key < k; });
    return it != rows.end() && it->key == key ? &*it : nullptr;
}

namespace {

Unit MakeUnit(std::array<std::int32_t, 6> exponents, std::int32_t quantityCode)
{
    Unit u;
    u.exponents = exponents;
    u.quantityCode = quantityCode;
    return u;
}

const Unit kDimensionless = MakeUnit({0, 0, 0, 0, 0, 0}, 0);
const Unit kMetre = MakeUnit({0, 1, 0, 0, 0, 0}, kQuantityLength);
const Unit kRadian = MakeUnit({0, 0, 0, 1, 0, 0}, kQuantityAngle);
const Unit kInertia = MakeUnit({1, 2, 0, 0, 0, 0}, kComposedUnit);

// Everything one request makes: the needing object, its owner and the store the new objects go to.
struct Making {
    dmsObjectStore* store;
    dmsPassport* object;  // the object that needs the parameter
    dmsPassport* owner;   // U: the object's owner, else the root model

    // Makes the object internal and unnamed, a child of U, and places it just before the needing object.
    void Fit(dmsPassport* made) const
    {
        made->ClearName(true);
        if (owner)
            owner->AddChild(made, false, true);
        store->objectList.InsertBefore(object, made);
    }

    // A plain zero value in unit u, fitted into the model and converted.
    dmsValue* Zero(const Unit& u) const
    {
        auto* value = new dmsValue();
        value->InitZero(nullptr, u);
        Fit(value);
        value->Rebuild();
        return value;
    }
};

// A construction object (point, vector, node) rebuilds once its parameters are set: its Update is the
// construction base's Rebuild.
void Rebuild(dmsPassport* object) { object->Update(); }

dmsPassport* MakePointDef(const Making& m)
{
    dmsPassport* point = CreateModelObject(typecode::BASE_POINT, methodcode::DEFINE);
    if (!point)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        point->SetParam(i, m.Zero(kMetre));
    m.Fit(point);
    Rebuild(point);
    return point;
}

dmsPassport* MakeNode(const Making& m)
{
    dmsPassport* node = CreateModelObject(typecode::BASE_NODE, methodcode::NODE_EULER);
    dmsPassport* point = node ? CreateModelObject(typecode::BASE_POINT, methodcode::DEFINE) : nullptr;
    if (!point) {
        if (node)
            m.store->DeleteObject(node);
        return nullptr;
    }
    std::array<dmsValue*, 6> values{};
    for (int i = 0; i < 6; ++i) {
        values[i] = new dmsValue();
        values[i]->InitZero(nullptr, i < 3 ? kMetre : kRadian);
        m.Fit(values[i]);
    }
    for (int i = 0; i < 3; ++i) {
        values[i]->Rebuild();
        point->SetParam(i, values[i]);
    }
    Rebuild(point);
    point->ClearName(true);
    node->SetParam(0, point);
    for (int i = 0; i < 3; ++i) {
        values[3 + i]->Rebuild();
        node->SetParam(1 + i, values[3 + i]);
    }
    Rebuild(node);
    m.Fit(point);
    m.Fit(node);
    return node;
}

dmsPassport* MakeVector(const Making& m, int key)
{
    dmsPassport* vector = CreateModelObject(typecode::BASE_VECTOR, methodcode::DEFINE);
    if (!vector)
        return nullptr;
    for (int i = 0; i < 3; ++i) {
        dmsValue* component = m.Zero(kMetre);
        if (i == 0)
            component->SetValue(1.0);
        component->Rebuild();
        vector->SetParam(i, component);
    }
    m.Fit(vector);
    Rebuild(vector);
    if (key != dmsKey::keyPROJECTDIRECT)
        return vector;
    dmsPassport::AreUsersVerified(vector);
    dmsPassport* reference = CreateModelObject(typecode::BASE_VECTOR, methodcode::REFERENCE);
    if (!reference)
        return vector;
    m.Fit(reference);
    reference->SetParam(0, vector);
    Rebuild(reference);
    return reference;
}

dmsPassport* MakeScalar(const Making& m, int key)
{
    const DefaultKeyRow* row = FindDefaultKeyRow(key);
    if (row && row->format == DefaultKeyFormat::Function) {
        auto* function = new dmsFunction(methodcode::DEFINE, 0);
        m.Fit(function);
        return function;
    }
    auto* value = new dmsValue();
    if (!row) {
        value->SetWithUnit(0.0, kDimensionless, false, false);
    } else {
        value->SetWithUnit(row->value, MakeUnit(row->exponents, row->quantityCode),
                           row->format == DefaultKeyFormat::Real, row->format == DefaultKeyFormat::Unbounded);
        const bool forThisClass = row->verifiedType == 0 || (m.object->TypeCode() == row->verifiedType &&
                                                             m.object->MethodCode() == row->verifiedMethod);
        if (row->verified && forThisClass)
            dmsPassport::AreUsersVerified(value);
    }
    m.Fit(value);
    value->Rebuild();
    return value;
}

dmsPassport* MakeFlag(const Making& m, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    dmsPassport* object = m.object;
    int flag = dmsFlag::flagERROR;
    if (key == dmsKey::keyObjectType && dynamic_cast<dmsObjList*>(object) && object->GetTargetType() != typecode::ANY) {
        flag = dictionary->FindFlagCode(dictionary->GetTypeKeyword(object->GetTargetType()) + ":");
    } else if (key == dmsKey::keyVISIBLE) {
        flag = object->IsInternal() && object->IsUnnamed() ? dmsFlag::flagHIDE : dmsFlag::flagSHOW;
    } else {
        flag = dictionary->GetFlagDefault(object->TypeCode(), object->MethodCode(), key);
    }
    auto* made = new dmsFLAG(flag);
    m.Fit(made);
    return made;
}

dmsPassport* MakeObjectList(const Making& m, int key)
{
    dmsPassport* made = CreateModelObject(typecode::OBJ_LIST, methodcode::DEFINE);
    auto* list = dynamic_cast<dmsObjList*>(made);
    if (!list) {
        if (made)
            m.store->DeleteObject(made);
        return nullptr;
    }
    const int elementType = dmsDictionary::Instance()->GetKeyElementType(key);
    auto* items = new dmsList(methodcode::DEFINE, elementType);
    m.Fit(items);
    list->SetElementType(elementType);
    m.Fit(list);
    list->SetParam(0, items);
    return list;
}

dmsPassport* MakeTensor(const Making& m)
{
    // The tensor class belongs to the mass-inertia family; until it is built there is no default.
    dmsPassport* tensor = CreateModelObject(typecode::TENSOR, methodcode::TENSOR_MAIN);
    if (!tensor)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        tensor->SetParam(i, m.Zero(kInertia));
    m.Fit(tensor);
    return tensor;
}

// The colour a default colour object takes for the key: black edges; else a drawable object's current
// colour; else the project's default colour for the object's type.
std::uint32_t DefaultColour(dmsPassport* object, int key)
{
    if (key == dmsKey::keyEdgesColor)
        return 0;
    if (dmsImage* image = object->AsImage())
        return image->Color();
    return ProjectDefaultColor(object->TypeCode());
}

// A default colour made for the object earlier that nobody took into a slot: one of the internal unnamed
// objects placed just before the object, a child of U, without users. Null when there is none.
dmsColorRGB* UnusedDefaultColour(const Making& m)
{
    if (!m.object->IsListed())
        return nullptr;
    const auto& objects = m.store->objectList.Objects();
    auto it = std::find(objects.begin(), objects.end(), m.object);
    while (it != objects.begin()) {
        dmsPassport* before = *--it;
        if (!before->IsInternal() || !before->IsUnnamed())
            break;
        auto* colour = dynamic_cast<dmsColorRGB*>(before);
        if (colour && !colour->HasUsers() && colour->GetOwner() == m.owner)
            return colour;
    }
    return nullptr;
}

dmsPassport* MakeColour(const Making& m, int key)
{
    const std::array<double, 3> rgb = UnpackRGB(DefaultColour(m.object, key));
    // Asked again (a redraw asks at every frame), the colour made before is brought to the current colour
    // instead of a new one joining the model each time.
    if (dmsColorRGB* earlier = UnusedDefaultColour(m)) {
        bool refreshed = true;
        for (int i = 0; i < 3; ++i) {
            auto* component = dynamic_cast<dmsValue*>(earlier->GetParamRaw(i));
            refreshed = refreshed && component;
            if (component)
                component->SetWithUnit(rgb[i], kDimensionless, false, false);
        }
        if (refreshed)
            return earlier;
    }
    auto* colour = new dmsColorRGB();
    for (int i = 0; i < 3; ++i) {
        auto* component = new dmsValue();
        component->SetWithUnit(rgb[i], kDimensionless, false, false);
        m.Fit(component);
        colour->SetParam(i, component);
    }
    m.Fit(colour);
    return colour;
}

}  // namespace

dmsPassport* CreateDefaultParameterObject(dmsObjectStore* store, dmsPassport* object, int key, bool force)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!object || !dictionary)
        return nullptr;
    const int slot = dictionary->FindParamByKey(object->TypeCode(), object->MethodCode(), key);
    // A held object is the answer, for the colour key as for every other: a colour made anew at every
    // request would pile internal objects up in the model.
    if (!force && slot >= 0)
        if (dmsPassport* held = object->GetParamRaw(slot))
            return held;
    // Without a store nothing could own what would be made.
    if (!store)
        return nullptr;
    dmsPassport* owner = object->GetOwner();
    if (!owner)
        owner = store->Root();
    const Making m{store, object, owner};
    switch (dictionary->GetKeyType(key)) {
    case typecode::LIST: {
        auto* list = new dmsList(methodcode::DEFINE);
        m.Fit(list);
        return list;
    }
    case typecode::BOOL_OBJ:
    case typecode::BODY:
    case typecode::FUNCTION:
    case typecode::BASE_TEMPLATE: return nullptr;
    case typecode::BASE_NODE: return MakeNode(m);
    case typecode::BASE_VECTOR: return MakeVector(m, key);
    case typecode::BASE_POINT: return MakePointDef(m);
    case typecode::SENSOR: {
        auto* sensor = new dmsSensorConst();
        sensor->SetValue(key == dmsKey::keyScaleLoad ? 1.0 : 0.0);
        m.Fit(sensor);
        return sensor;
    }
    case typecode::SCALAR: return MakeScalar(m, key);
    case typecode::STRING: {
        dmsPassport* text = CreateModelObject(typecode::STRING, methodcode::DEFINE);
        if (text)
            m.Fit(text);
        return text;
    }
    case typecode::TENSOR: return MakeTensor(m);
    case typecode::dmsCOLOR: return MakeColour(m, key);
    case typecode::FLAG: return MakeFlag(m, key);
    case typecode::OBJ_LIST: return MakeObjectList(m, key);
    default:
        // A value type without a default gives no object; the caller copes with a missing parameter as
        // for the types above, instead of meeting an exception that nobody catches.
        return nullptr;
    }
}

void InstallDefaultParameterMaker() { SetDefaultParameterMaker(&CreateDefaultParameterObject); }
