// Building the dictionary: the static tables are attached, the class descriptors of every family
// are gathered in the fixed slot order and copied into the array the dictionary owns.
#include <array>
#include <mutex>

#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsVocabulary.h"

namespace {

constexpr int kSlotCount = static_cast<int>(dmsClassFamily::Count);

struct FamilyRegistry {
    std::mutex mutex;
    std::array<std::vector<dmsClassRegistrar>, kSlotCount> slots;
};

void AddAliasClass(dmsClassInfoList& list);
void AddMiscClasses(dmsClassInfoList& list);
void AddVarFreqClass(dmsClassInfoList& list);
void AddFlexBodyClass(dmsClassInfoList& list);
void AddFlexLoadClasses(dmsClassInfoList& list);

// The registry starts with the build's own descriptors at their places in the gathering order.
FamilyRegistry& Registry()
{
    static FamilyRegistry registry;
    static const bool seeded = [] {
        auto add = [](dmsClassFamily slot, dmsClassRegistrar registrar) {
            registry.slots[static_cast<int>(slot)].push_back(registrar);
        };
        add(dmsClassFamily::Alias, &AddAliasClass);
        add(dmsClassFamily::FlexBody, &AddFlexBodyClass);
        add(dmsClassFamily::Assembly, &RegisterAssemblyClasses);
        add(dmsClassFamily::Misc, &AddMiscClasses);
        add(dmsClassFamily::VarFreq, &AddVarFreqClass);
        add(dmsClassFamily::FlexLoad, &AddFlexLoadClasses);
        return true;
    }();
    (void)seeded;
    return registry;
}

int32_t Key(const char* name) { return dmsVocabulary::KeyCode(name); }
int32_t Type(const char* name) { return dmsVocabulary::TypeCode(name); }
int32_t Method(const char* name) { return dmsVocabulary::MethodCode(name); }
int32_t Bitmap(const char* name) { return dmsVocabulary::BitmapId(name); }

struct Param {
    int32_t kind;
    const char* description;
    int32_t refType = 0;  // for a parameter that names another object
};

struct KeyParam {
    int32_t key;
    const char* description;
};

std::unique_ptr<dmsClassInfo> MakeClass(const char* keyword, int32_t type, int32_t method,
                                        std::initializer_list<Param> positional, std::initializer_list<KeyParam> keyed,
                                        const char* units, int32_t captionId)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = type;
    c->methodCode = method;
    c->declaredParamCount = static_cast<uint16_t>(positional.size());
    int i = 0;
    for (const Param& p : positional) {
        c->paramKinds[i] = p.kind;
        if (p.refType)
            c->paramKinds[i + c->declaredParamCount] = p.refType;
        c->paramDescriptions[i] = p.description;
        ++i;
    }
    for (const KeyParam& k : keyed) {
        c->paramKeys[i] = k.key;
        c->paramDescriptions[i] = k.description;
        ++i;
    }
    c->paramUnits = units;
    c->captionId = captionId;
    return c;
}

void AddAliasClass(dmsClassInfoList& list)
{
    auto c = MakeClass("", Type("DMS_ALIAS"), Method("VOIDdms"), {{Type("ERROR_OBJECT"), "Исходный объект"}}, {}, "",
                       Bitmap("BM_M0_Alias"));
    c->inClassMenu = true;
    list.push_back(std::move(c));
}

void AddMiscClasses(dmsClassInfoList& list)
{
    auto logical = MakeClass("logical", Type("BOOL_OBJ"), Method("VOIDdms"),
                             {{Type("STRING"), "Ограничение в виде условия"}}, {}, "", Bitmap("BM_M0_boolObj"));
    logical->editsOnCreation = true;
    list.push_back(std::move(logical));

    list.push_back(MakeClass("constraint", Type("RESTRICTION"), Method("VOIDdms"), {{Type("SENSOR"), "имя датчика"}},
                             {{Key("keyLOWER_BOUND"), "нижняя граница значений входного параметр"},
                              {Key("keyUPPER_BOUND"), "верхняя граница значений входного параметра"}},
                             "", Bitmap("BM_Sensor")));

    auto table = MakeClass(
        "tablePieceLineA", Type("FUN_ARRAY"), Method("DEFINE"),
        {{Type("STRING"), "Файл заданных точек массива функций"}},
        {{Key("keyINTERPOL"), "Метод аппроксимации для определения значения функции вне заданной сетки точек"},
         {Key("keyNARG"), "Номер столбца в таблице, который является аргументом функции"},
         {Key("keyExtrapolation"),
          "Тип экстраполяции для определения значений функции вне диапазона значений, заданного "
          "сеткой"}},
        "", Bitmap("BM_M0_functFamily"));
    table->inClassMenu = true;
    list.push_back(std::move(table));
}

void AddVarFreqClass(dmsClassInfoList& list) { list.push_back(MakeVarFreqClassInfo()); }

void AddFlexBodyClass(dmsClassInfoList& list) { list.push_back(MakeFlexBodyClassInfo()); }

void AddFlexLoadClasses(dmsClassInfoList& list)
{
    const Param flexBody{Type("REFtoOBJECT"), "Имя деформируемого звена", Type("FLEX_BODY")};
    auto load1 = MakeClass("loadFB1", Type("LOAD"), Method("TYPE1"),
                           {flexBody, {Type("BASE_NODE"), "Базовая система координат модели силового воздействия"}}, {},
                           "", Bitmap("BM_M0_LoadFB1"));
    load1->inClassMenu = true;
    list.push_back(std::move(load1));

    auto load2 = MakeClass("loadFB2", Type("LOAD"), Method("TYPE2"),
                           {flexBody, {Type("STRING"), "Строка, задающая путь к файлу с нагрузкой на упругое тело"}},
                           {{Key("keyScaleLoad"),
                             "Датчик на значение которого умножается нагрузка на упругое тело, загруженная из файла"}},
                           "", Bitmap("BM_M0_LoadFB2"));
    load2->inClassMenu = true;
    list.push_back(std::move(load2));
}

}  // namespace

void RegisterClassFamily(dmsClassFamily slot, dmsClassRegistrar registrar)
{
    const int index = static_cast<int>(slot);
    if (!registrar || index < 0 || index >= kSlotCount)
        return;
    FamilyRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto& list = registry.slots[index];
    for (dmsClassRegistrar r : list)
        if (r == registrar)
            return;
    list.push_back(registrar);
}

void RegisterAssemblyClasses(dmsClassInfoList& list)
{
    const Param fileName{Type("STRING"), "Имя файла"};
    const KeyParam visible{Key("keyVISIBLE"), "Видимость"};
    const KeyParam filter{Key("keyFILTER"),
                          "Параметр определяет состояние фильтра (включен/выключен) объектов агрегата"};
    const KeyParam location{Key("keyAssLocation"), "Имя установочного узла из файла проекта-прототипа"};

    list.push_back(MakeClass("assembly", Type("ASSEMBLY"), Method("DEFINE"),
                             {fileName, {Type("BASE_NODE"), "Узел установки агрегата"}}, {filter, location, visible},
                             "", Bitmap("BM_M0_assembly")));

    auto assembly2 = MakeClass("assembly2", Type("ASSEMBLY"), Method("VOIDdms"), {fileName},
                               {{Key("keyBaseNode"), "Узел установки агрегата"}, filter, location, visible}, "",
                               Bitmap("BM_M0_assembly2"));
    assembly2->inClassMenu = true;
    list.push_back(std::move(assembly2));

    const Param origin{Type("BASE_NODE"), "Узел начала системы координат создаваемой структуры"};
    const KeyParam structureVisible{Key("keyVISIBLE"), "Параметр определяет видимость структуры (ее объектов)"};
    auto geometry = MakeClass("geometry", Type("STRUCTURE"), Method("DEFINE"), {fileName, origin}, {structureVisible},
                              "", Bitmap("BM_M0_GEOM_STRUCT_MCT"));
    geometry->inClassMenu = true;
    list.push_back(std::move(geometry));

    auto geometryRgk = MakeClass("geometryRGK", Type("STRUCTURE"), Method("RGK_XML"), {fileName, origin},
                                 {structureVisible}, "", Bitmap("BM_M0_GEOM_STRUCT_RGK_XML"));
    geometryRgk->inClassMenu = true;
    list.push_back(std::move(geometryRgk));
}

std::unique_ptr<dmsClassInfo> MakeFlexBodyClassInfo()
{
    auto c = MakeClass("flexBody", Type("FLEX_BODY"), Method("DEFINE"),
                       {{Type("BASE_TEMPLATE"), "Шаблон, созданный методом «Шаблон модели упругого тела»"},
                        {Type("BASE_NODE"), "Узел, определяющий расположение деформируемого тела в механизме"}},
                       {{Key("keyStateFEM"), "Флаг, задающий состояние тела – упругое или твердое"},
                        {Key("keyCOLOR"), "Цвет"},
                        {Key("keyVISIBLE"), "Видимость"}},
                       "", Bitmap("BM_M0_flexBody"));
    c->inClassMenu = true;
    return c;
}

std::unique_ptr<dmsClassInfo> MakeVarFreqClassInfo()
{
    const int32_t scalar = Type("SCALAR");
    auto c = MakeClass("varFreq", Type("FUN_ARRAY"), Method("TYPE1"),
                       {{scalar, "Амплитуда колебаний"},
                        {scalar, "Начальная частота колебаний"},
                        {scalar, "Конечная частота колебаний"},
                        {scalar, "Время начала изменения частоты"},
                        {scalar, "Количество периодов колебаний на переходных участках постоянной частоты"},
                        {scalar, "Количество переходных участков постоянной частоты"}},
                       {{Key("keyFreqChange"), "Тип изменения значения частоты между участками"},
                        {Key("keyFuncHarmonic"), "Вид гармонической функции"}},
                       ";[Hz];[Hz];[s];[];[];", Bitmap("BM_M0_functionVarFreq"));
    c->inClassMenu = true;
    return c;
}

dmsDictionary* dmsDictionary::Prepare(bool rebuild)
{
    BuildDictionary(rebuild);
    return Instance();
}

void BuildDictionary(bool rebuild)
{
    dmsDictionary* d = dmsDictionary::Instance();
    if (d->TypeCount() > 0 && !rebuild)
        return;
    d->Clear();

    const std::vector<dmsTypeInfo>& types = dmsVocabulary::TypeTable();
    d->SetTypes(types.data(), static_cast<int>(types.size()));

    FamilyRegistry& registry = Registry();
    // The list functions run outside the lock, so one of them may register a further family.
    std::vector<dmsClassRegistrar> registrars;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (const auto& slot : registry.slots)
            registrars.insert(registrars.end(), slot.begin(), slot.end());
    }
    dmsClassInfoList gathered;
    for (dmsClassRegistrar registrar : registrars)
        registrar(gathered);
    std::vector<dmsClassInfo> classes;
    classes.reserve(gathered.size());
    for (auto& c : gathered) {
        if (c)
            classes.push_back(std::move(*c));
        c.reset();
    }
    gathered.clear();
    d->SetClasses(std::move(classes));

    const std::vector<dmsOperatorInfo>& operators = dmsVocabulary::OperatorTable();
    d->SetOperators(operators.data(), static_cast<int>(operators.size()));
    const std::vector<dmsKeyInfo>& keys = dmsVocabulary::KeyTable();
    d->SetKeys(keys.data(), static_cast<int>(keys.size()));
    const std::vector<dmsFlagInfo>& flags = dmsVocabulary::FlagTable();
    d->SetFlags(flags.data(), static_cast<int>(flags.size()));
}
