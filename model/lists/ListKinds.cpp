/*
 * Describes the object-list kinds of the model language and makes their empty objects.
 * RegisterListFamily hands over two functions: RegisterListClasses, which builds one descriptor
 * per kind through Kind, and MakeList, which turns a type and method code into an object through
 * CreateListObject. The method code ties the two sides together, so a descriptor and a case of the
 * switch must exist for the same code. Parameter positions given here are also the slot numbers
 * that the list classes read.
 */
#include "model/lists/ListKinds.h"

#include <memory>

#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/lists/NumericLists.h"
#include "model/lists/SelectionLists.h"
#include "model/lists/dmsAlias.h"
#include "model/lists/dmsEnumList.h"
#include "model/lists/dmsGroup.h"
#include "model/values/dmsPair.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/ClassInfoBuilder.h"

namespace {

// A positional parameter: its type code, its description and, for a list, the type of its elements.
using Param = classinfo::Positional;
using KeyParam = classinfo::Key;

// Positional parameters are added before keyed ones, so keyed slots follow them: listMxV has two
// positional parameters, which puts its packing key in slot 2, where the matrix lists look for it.
std::unique_ptr<dmsClassInfo> Kind(const char* keyword, int method, std::initializer_list<Param> positional,
                                   std::initializer_list<KeyParam> keyed, const char* units, int caption)
{
    classinfo::Builder builder(keyword, typecode::OBJ_LIST, method, positional.size());
    for (const Param& p : positional)
        builder.Add(p);
    for (const KeyParam& k : keyed)
        builder.Add(k);
    auto c = builder.Finish(units, caption);
    // Set for every list kind here, so a caller adjusts only what is special to its own kind.
    c->inClassMenu = true;
    return c;
}

// The object-type flags a generated list or a selection may name: the vocabulary's object-type
// range without gravity, programs and commands.
dmsCodeSet ObjectTypeFlags()
{
    dmsCodeSet flags;
    // Runs over the numeric values of the flags, both ends included, so the set depends on the
    // order of the enumerators: a flag added between these two joins the set unless it is excluded
    // below.
    for (int f = dmsFlag::flagASSEMBLY; f <= dmsFlag::flagSENSOR_ARRAY; ++f)
        if (f != dmsFlag::flagGRAVITY && f != dmsFlag::flagPROGRAMM && f != dmsFlag::flagCOMMAND)
            flags.insert(f);
    return flags;
}

// The type is tested first because method codes are looked up for lists alone; another type gives
// null whatever its method.
dmsPassport* MakeList(int type, int method) { return type == typecode::OBJ_LIST ? CreateListObject(method) : nullptr; }

const char* const kType = "Флаг, указывающий тип объектов создаваемого списка";
const char* const kPacking = "тип упаковки матрицы - по строкам или столбцам";

}  // namespace

void RegisterListClasses(dmsClassInfoList& list)
{
    using namespace dmsKey;
    constexpr int kScalar = typecode::SCALAR;
    constexpr int kList = typecode::OBJ_LIST;
    constexpr int kSensor = typecode::SENSOR;

    auto objList =
        Kind("list", methodcode::DEFINE, {{typecode::LIST, "Список объектов"}}, {{keyObjectType, kType}}, "", 9753);
    // Descriptors are adjusted while the local pointer still owns them; after the move into the
    // list the pointer is empty and must not be used.
    objList->paramKinds[0] = typecode::LIST;
    objList->reservedFlag = true;
    list.push_back(std::move(objList));

    auto typeList = Kind(
        "listT", methodcode::TABLE,
        {{typecode::FLAG, kType},
         {typecode::STRING, "Строка, описывающая метод создания объектов"},
         {kScalar, "Размер создаваемого списка объектов"}},
        {{keyStringLogCondition, ""}, {keyStartList, "Список начальных элементов для рекуррентного задания списка"}},
        ";;[];", 9755);
    // Index 0 is the flag parameter, the first in the braces above; the set limits which object
    // types it may name.
    typeList->paramFlagValues[0] = ObjectTypeFlags();
    list.push_back(std::move(typeList));

    auto assemblyList = Kind("listTypeA", methodcode::LIST_OBJ,
                             {{4, "Агрегат, из которого производится выборка элементов"}, {typecode::FLAG, ""}},
                             {{keySubAssembly, "Флаг включения объектов из подагрегатов"}}, "", 9781);
    assemblyList->paramKinds[2] = typecode::ASSEMBLY;  // parameter 0 refers to an assembly
    // The flag is the second parameter of this kind, hence index 1 and not 0 as in listT.
    assemblyList->paramFlagValues[1] = ObjectTypeFlags();
    list.push_back(std::move(assemblyList));

    auto range =
        Kind("range", methodcode::LIST_RANGE,
             {{kScalar, "Начало списка"}, {kScalar, "Конец списка"}, {kScalar, "Шаг генерации списка"}}, {}, "", 11853);
    range->reservedFlag = true;
    list.push_back(std::move(range));
    auto rangeLg =
        Kind("rangeLg", methodcode::LIST_RANGE_LG,
             {{kScalar, "Начало списка"}, {kScalar, "Конец списка"}, {kScalar, "Количество точек за декаду"}}, {},
             ";;[];", 11857);
    rangeLg->reservedFlag = true;
    list.push_back(std::move(rangeLg));

    // The third value in the braces of a source list is the element type it is described with,
    // here sensors for both factors.
    list.push_back(Kind("adamarProd", methodcode::LIST_ADAMAR_PROD,
                        {{kList, "Список1", kSensor}, {kList, "Список2", kSensor}}, {}, "", 11947));
    list.push_back(Kind("listValueSI", methodcode::LIST_VALUE_SI, {{kList, "Список", kSensor}}, {}, "", 11950));
    list.push_back(Kind("listSLAE", methodcode::LIST_SLAE,
                        {{kList, "левая часть", kSensor}, {kList, "правая часть", kSensor}},
                        {{keyMatrPacking, kPacking}}, "", 11963));
    list.push_back(Kind("listMxV", methodcode::LIST_MxV, {{kList, "матрица М", kSensor}, {kList, "вектор V", kSensor}},
                        {{keyMatrPacking, kPacking}}, "", 11966));
}

dmsPassport* CreateListObject(int method)
{
    // Each case returns a bare pointer from new, so the caller takes over the object. A new kind
    // needs its case here as well as its descriptor above; without the case its method code ends
    // in null.
    switch (method) {
    case methodcode::DEFINE: return new dmsEnumList();
    case methodcode::LIST_RANGE: return new dmsListRange();
    case methodcode::LIST_RANGE_LG: return new dmsListRangeLg();
    case methodcode::LIST_ADAMAR_PROD: return new dmsAdamarProd();
    case methodcode::LIST_VALUE_SI: return new dmsListValueSI();
    case methodcode::LIST_SLAE: return new dmsListSLAE();
    case methodcode::LIST_MxV: return new dmsListMxV();
    case methodcode::LIST_OBJ: return new dmsAssemblyObjectList();
    case methodcode::TABLE: return new dmsTypeList();
    default: return nullptr;
    }
}

void RegisterListFamily()
{
    // The two list functions are passed by address and not called here; aliases, groups and pairs
    // register themselves through their own functions.
    RegisterClassFamily(dmsClassFamily::List, &RegisterListClasses);
    RegisterObjectCreator(typecode::OBJ_LIST, &MakeList);
    RegisterAliasFamily();
    RegisterGroupFamily();
    RegisterPairFamily();
}
