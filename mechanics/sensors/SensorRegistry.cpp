#include "mechanics/sensors/SensorRegistry.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <memory>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "base/MessageLog.h"
#include "mechanics/sensors/LibraryVariables.h"
#include "mechanics/sensors/LinkForceSensors.h"
#include "mechanics/sensors/OutsideSensor.h"
#include "mechanics/sensors/SampledFilters.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/variables/dmsSensor.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"

namespace {

namespace T = dmsType;
namespace M = dmsMethod;
namespace K = dmsKey;

struct Param {
    int32_t kind;
    const char* description;
    int32_t refType = 0;  // the referenced type of a reference, the element type of a list
};

struct KeyParam {
    int32_t key;
    const char* description;
};

// What step 5 of building a descriptor sets besides the caption.
enum Marks : unsigned { kMenu = 1, kEdit = 2, kAux = 4 };

std::unique_ptr<dmsClassInfo> MakeClass(const char* keyword, int32_t type, int32_t method,
                                        std::initializer_list<Param> positional, std::initializer_list<KeyParam> keyed,
                                        const char* units, int32_t captionId, unsigned marks)
{
    auto c = std::make_unique<dmsClassInfo>();
    c->keyword = keyword;
    c->typeCode = type;
    c->methodCode = method;
    c->declaredParamCount = static_cast<uint16_t>(positional.size());
    int i = 0;
    for (const Param& p : positional) {
        c->paramKinds[i] = p.kind;
        if (p.kind == T::REFtoOBJECT || p.kind == T::OBJ_LIST)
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
    c->inClassMenu = (marks & kMenu) != 0;
    c->editsOnCreation = (marks & kEdit) != 0;
    c->auxMark = (marks & kAux) != 0;
    return c;
}

constexpr const char* kSource = "Исходный датчик";
constexpr const char* kSensorList = "Список датчиков";
constexpr const char* kAveraging = "Количество шагов интегрирования, по которым усредняется значение датчика";
constexpr const char* kFixingVector =
    "Использовать для расчета исходный вектор или копию исходного, прикрепленного к звену";
constexpr const char* kUpdated = "Обновляемый датчик";
constexpr const char* kMiscalc = "Допустимая погрешность вычисления корня уравнения";
constexpr const char* kLowerBound = "Нижняя граница интервала значений переменной";
constexpr const char* kUpperBound = "Верхняя граница интервала значений переменной";
constexpr const char* kAxis = "Направление оси измерения угла поворота";
constexpr const char* kSamplingStep = "Временной интервал между измерениями";
constexpr const char* kFirstNode = "Первый узел";
constexpr const char* kSecondNode = "Второй узел";
constexpr const char* kMipNode = "Базовый узел для определения массово-инерционных характеристик";
constexpr const char* kVibrationNode = "Узел, который является базой для определения характеристик вибронагруженности";
constexpr const char* kFlexNodeId = "Идентификатор узла сетки упругого тела";
constexpr const char* kFlexFrame =
    "Система координат, в которой определяются характеристики движения узла сетки упругого тела";

const Param kSensorParam{T::SENSOR, kSource};
const Param kFirstBody{T::REFtoOBJECT, "Первое звено", T::BODY};
const Param kSecondBody{T::REFtoOBJECT, "Второе звено", T::BODY};
const Param kLink{T::REFtoOBJECT, "Механическая связь", T::CONSTRAINT};
const Param kLinkBody{T::REFtoOBJECT, "Звено", T::BODY};
const Param kSensors{T::OBJ_LIST, kSensorList, T::SENSOR};
const KeyParam kFixing{K::keyLOCK_VECTOR, kFixingVector};
const KeyParam kAverage{K::keyAverage, kAveraging};

}  // namespace

void RegisterOutputSensorClasses(dmsClassInfoList& list)
{
    const int32_t S = T::SENSOR;
    auto add = [&list](std::unique_ptr<dmsClassInfo> c) { list.push_back(std::move(c)); };

    add(MakeClass("", S, M::REFERENCE, {kSensorParam}, {}, "", 9340, kEdit));
    add(MakeClass("", S, M::SCALAR_EXPRSN, {{T::ERROR_OBJECT, "Expression"}}, {}, "", 9340, kMenu | kEdit | kAux));
    add(MakeClass("bodyDisplacement", S, M::BODY_DISPLACEMENT,
                  {kFirstBody,
                   {T::BASE_POINT, "Исходная точка для первого звена"},
                   {T::BASE_VECTOR, "Исходный вектор для проецирования отрезка, соединяющего точки звеньев"},
                   kSecondBody,
                   {T::BASE_POINT, "Исходная точка для первого звена"}},
                  {kFixing}, "", 10398, kMenu | kAux));
    add(MakeClass("transVelocity", S, M::TRANS_VELOCITY,
                  {kFirstBody,
                   {T::BASE_VECTOR, "Исходный вектор для проецирования скорости"},
                   kSecondBody,
                   {T::BASE_POINT, "Исходная точка для второго звена"}},
                  {kFixing, {K::keyBodyFixVector, "К какому звену прикреплять вектор"}}, "", 10171, kMenu | kAux));
    add(MakeClass("transAcceleration", S, M::TRANS_ACCELERATION,
                  {kFirstBody,
                   {T::BASE_VECTOR, "Исходный вектор для проецирования ускорения"},
                   kSecondBody,
                   {T::BASE_POINT, "Исходная точка для второго звена"}},
                  {kFixing, kAverage}, "", 10176, kMenu | kAux));
    add(MakeClass("rotVelocity", S, M::ROT_VELOCITY,
                  {kFirstBody, {T::BASE_VECTOR, "Исходный вектор для проецирования угловой скорости"}, kSecondBody},
                  {kFixing}, "", 11034, kMenu | kAux));
    add(MakeClass("rotAcceleration", S, M::ROT_ACCELERATION,
                  {kFirstBody, {T::BASE_VECTOR, "Исходный вектор для проецирования ускорения"}, kSecondBody},
                  {kFixing, kAverage}, "", 11038, kMenu | kAux));
    add(MakeClass(
        "processor", S, M::SENSOR_PROCESSOR,
        {{T::FUNCTION, "Функция преобразования значений датчиков из заданного списка в значение создаваемого датчика"},
         {T::OBJ_LIST, "Список датчиков для расчета значения создаваемого датчика.", T::SENSOR}},
        {}, "", 9369, 0));
    add(MakeClass("magnitudeF", S, M::SENSOR_FORCE_MOD, {kLink, kLinkBody}, {kAverage}, "", 9814, kMenu | kAux));
    add(MakeClass(
        "magnitudeM", S, M::SENSOR_MOMENT_MOD,
        {kLink, kLinkBody, {T::BASE_POINT, "Исходная точка для приведения вектора момента"}},
        {{K::keyLOCK_POINT, "Использовать для расчета исходную точку или копию исходной, прикрепленную к звену"},
         kAverage},
        "", 9817, kMenu | kAux));
    add(MakeClass(
        "projectionF", S, M::SENSOR_FORCE_PR,
        {kLink, kLinkBody, {T::BASE_VECTOR, "Исходный вектор для проецирования вектора силы"}},
        {{K::keyLOCK_VECTOR, "Использовать для расчета исходный вектор или копию исходного, прикрепленную к звену"},
         kAverage},
        "", 9821, kMenu | kAux));
    add(MakeClass(
        "projectionM", S, M::SENSOR_MOMENT_PR,
        {kLink,
         kLinkBody,
         {T::BASE_POINT, "Исходная точка для приведения вектора момента"},
         {T::BASE_VECTOR, "Исходный вектор для проецирования вектора момента"}},
        {{K::keyLOCK, "Использовать для расчета исходные вектор и точку или копию исходных, прикрепленные к звену"},
         kAverage},
        "", 9825, kMenu | kAux));
    add(MakeClass("displacement", S, M::DISPLACEMENT,
                  {{T::BASE_POINT, "Первая точка"},
                   {T::BASE_POINT, "Вторая точка"},
                   {T::BASE_VECTOR, "Вектор для проецирования отрезка, соединяющего точки"}},
                  {}, "", 10128, kMenu | kAux));
    add(MakeClass("distance", S, M::DISTANCE,
                  {{T::ERROR_OBJECT, "Первый геометрический объект для определения расстояния"},
                   {T::ERROR_OBJECT, "Второй геометрический объект для определения расстояния"}},
                  {}, "", 11862, kMenu));
    add(MakeClass("componentVelocity", S, M::VELOCITYtoVECTOR,
                  {{T::BASE_POINT, "Точка, проекцию скорости которой выдает датчик."},
                   {T::BASE_VECTOR, "Вектор для проецирования скорости"}},
                  {}, "", 11121, kMenu | kAux));
    add(MakeClass("componentAcceleration", S, M::ACCELERATIONtoVECTOR,
                  {{T::BASE_POINT, "Точка, проекцию ускорения которой выдает датчик."},
                   {T::BASE_VECTOR, "Вектор для проецирования ускорения"}},
                  {kAverage}, "", 11124, kMenu | kAux));
    add(MakeClass("velocity", S, M::ABS_VELOCITY, {{T::BASE_POINT, "Точка, скорость которой выдает датчик"}}, {}, "",
                  11129, kMenu | kAux));
    add(MakeClass("acceleration", S, M::ABS_ACCELERATION, {{T::BASE_POINT, "Точка, ускорение которой выдает датчик"}},
                  {kAverage}, "", 11127, kMenu | kAux));
    add(MakeClass("angleVV", S, M::SENSOR_ANGLE_VV,
                  {{T::BASE_VECTOR, "Первый вектор"}, {T::BASE_VECTOR, "Второй вектор"}},
                  {{K::keyAXIS_DIRECTION, kAxis}}, "", 11042, kMenu | kAux));
    add(MakeClass("angleVP", S, M::SENSOR_ANGLE_VP, {{T::BASE_VECTOR, "Вектор"}, {T::BASE_PLANE, "Плоскость"}},
                  {{K::keyAXIS_DIRECTION, kAxis}}, "", 11046, kMenu | kAux));
    add(MakeClass("converter", S, M::DIFFERENTIAL,
                  {kSensorParam,
                   {T::SCALAR, "Коэффициент в уравнении преобразования при второй производной функции Y(t)"},
                   {T::SCALAR, "Коэффициент в уравнении преобразования при первой производной функции Y(t)"},
                   {T::SCALAR, "Коэффициент в уравнении преобразования при второй производной функции X(t)"},
                   {T::SCALAR, "Коэффициент в уравнении преобразования при первой производной функции X(t)"}},
                  {}, ";[s];[s];[s];[s];", 9205, kMenu));
    add(MakeClass("derivative", S, M::DERIVATIVE,
                  {{T::SENSOR, "Датчик, для которого определяется производная по времени"}}, {}, "", 11119,
                  kMenu | kAux));
    add(MakeClass("numDerivative", S, M::NUM_DIFFERENTIAL,
                  {{T::SENSOR, "Датчик, для которого определяется численная производная по времени"}},
                  {{K::keyStepsNumber, "Число шагов для расчета производной датчика"}}, "", 10595, kMenu));
    add(MakeClass("integral", S, M::INTEGRAL, {{T::SENSOR, "Датчик, для которого определяется интеграл по времени"}},
                  {}, "", 9188, kMenu));
    add(MakeClass("min", S, M::MIN_VALUE,
                  {{T::SENSOR, "Исходный датчик, для которого определяется минимальное значение"}}, {}, "", 9537,
                  kMenu));
    add(MakeClass("max", S, M::MAX_VALUE,
                  {{T::SENSOR, "Исходный датчик, для которого определяется максимальное значение"}}, {}, "", 9535,
                  kMenu));
    add(MakeClass("maxAbs", S, M::MAX_ABS_VALUE,
                  {{T::SENSOR, "Исходный датчик, для которого определяется максимум абсолютного значения"}}, {}, "",
                  9539, kMenu));
    add(MakeClass("sensorDelay", S, M::DELAY_SENSOR, {kSensorParam, {T::SCALAR, "Значение задержки"}}, {}, "", 11149,
                  kMenu));
    add(MakeClass("sensorMean", S, M::SENSOR_MEAN, {kSensorParam, {T::SCALAR, "Промежуток времени усреднения"}}, {},
                  ";[s];", 11152, kMenu));
    add(MakeClass("prevValue", S, M::SENSOR_PREV_VALUE, {kSensorParam}, {}, "", 9623, kMenu));
    add(MakeClass("var", S, M::VARIABLE, {{T::SCALAR, "Начальное значение датчика"}}, {}, "", 9655, kMenu));
    add(MakeClass("diff", S, M::DIFF_EQUATION,
                  {{T::SENSOR, "Переменный датчик с заданным начальным значением"},
                   {T::SENSOR, "Производная переменного датчика по времени"}},
                  {}, "", 9657, kMenu));
    add(MakeClass("currentValue", S, M::VALUE_DEF,
                  {{T::SENSOR, kUpdated}, {T::SENSOR, "Выражение для обновленного значения переменного датчика"}}, {},
                  "", 9720, kMenu));
    add(MakeClass("rootValue", S, M::VAR_EQUATION_ROOT,
                  {{T::SENSOR, kUpdated}, {T::SENSOR, "Датчик, определяющий невязку уравнения"}},
                  {{K::keyMiscalc, kMiscalc}, {K::keyDomainX0, kLowerBound}, {K::keyDomainX1, kUpperBound}}, "", 9834,
                  kMenu));
    // The solver-method key carries the upper bound's description, as stored models have it.
    add(MakeClass("equationRoot", S, M::EQUATION_ROOT,
                  {{T::FUNCTION, "Функция уравнения"},
                   {T::OBJ_LIST, "Список датчиков для измерения переменных функции", T::SENSOR}},
                  {{K::keyUnknownN, "Номер переменной, относительно которой ищется решение"},
                   {K::keyMiscalc, kMiscalc},
                   {K::keyDomainX0, kLowerBound},
                   {K::keyDomainX1, kUpperBound},
                   {K::keyEqSolverMethod, kUpperBound}},
                  "", 9660, kMenu));
    add(MakeClass("outside", S, M::OBJECT_OUT, {{T::SCALAR, "Начальное значение датчика"}}, {}, "", 11502, kMenu));
    add(MakeClass("currentMin", S, M::CURRENT_MIN, {kSensors}, {}, "", 9723, kMenu));
    add(MakeClass("currentMax", S, M::CURRENT_MAX, {kSensors}, {}, "", 9725, kMenu));
    for (const char* keyword : {"sumList", "SumList"})
        add(MakeClass(keyword, S, M::SUM_LIST_ELEM,
                      {kSensors,
                       {T::SCALAR, "Индекс первого элемента интервала суммирования"},
                       {T::SCALAR, "Индекс последнего элемента интервала суммирования"}},
                      {}, ";[];[];", 10597, keyword[0] == 's' ? unsigned{kMenu} : 0u));
    add(MakeClass("loadFactor", S, M::LOAD_FACTOR,
                  {{T::REFtoOBJECT, "Звено", T::BODY},
                   {T::BASE_VECTOR, "Вектор для проецирования перегрузки"},
                   {T::BASE_POINT, "Исходная точка для звена"}},
                  {kFixing}, "", 9784, kMenu));
    add(MakeClass("backlash", S, M::BACKLASH_SEN, {kSensorParam, {T::SCALAR, "Предельное значение зазора"}},
                  {{K::keyBacklash_k, "Коэффициент начального отклонения"}}, "", 11525, kMenu));
    add(MakeClass("kEnergy", S, M::ENERGY_K_ALL, {}, {}, "", 9541, kMenu));
    add(MakeClass(
        "alphaBetaFilter", S, M::SENSOR_ALPHA_BETA_FILTER,
        {kSensorParam, {T::SCALAR, "Коэффициент альфа"}, {T::SCALAR, "Коэффициент бета"}, {T::SCALAR, kSamplingStep}},
        {{K::keyWORK, "Состояние датчика"}}, ";;;[s];", 11841, kMenu));
    add(MakeClass("approximation", S, M::SENSOR_APPROXIMATION,
                  {kSensorParam,
                   {T::SCALAR, "Степень аппроксимирующего полинома"},
                   {T::SCALAR, "Количество опорных точек, по которым строится аппроксимирующий полином"},
                   {T::SCALAR, kSamplingStep}},
                  {}, ";[];[];[s];", 11836, kMenu));
    add(MakeClass("fir_pm", S, M::SENSOR_FIR_OPT_PM,
                  {kSensorParam,
                   {T::OBJ_LIST, "Список полос", T::PAIR},
                   {T::OBJ_LIST, "Список значений АЧХ фильтра для соответствующих полос", T::SCALAR},
                   {T::OBJ_LIST, "Список весов соответствующих полос", T::SCALAR},
                   {T::SCALAR, "Число коэффициентов"},
                   {T::SCALAR, "Шаг дискретизации"}},
                  {{K::keyMaxIter, "Максимальное число итераций"}, {K::keyGridDensity, "Плотность сетки частот"}},
                  ";;;;[];[s];", 12058, kMenu));
}

void RegisterSensorDllClasses(dmsClassInfoList& list)
{
    const int32_t A = T::SENSOR_ARRAY;
    auto add = [&list](std::unique_ptr<dmsClassInfo> c) { list.push_back(std::move(c)); };
    const Param libraryName{T::STRING, "Имя DLL-модуля"};

    add(MakeClass("sensorDLL", A, M::USER_DLL,
                  {libraryName,
                   {T::STRING, "Имя функции из DLL-модуля"},
                   {T::STRING, "Строка описания имен входных параметров"},
                   {T::STRING, "Строка описания имен выходных датчиков и единиц измерения их значений"}},
                  {}, "", 9572, kMenu));
    add(MakeClass("MIP", A, M::BODY_MIP, {{T::BASE_NODE, kMipNode}, {T::OBJ_LIST, "Список звеньев", T::BODY}}, {}, "",
                  9644, kMenu));
    add(MakeClass("assemblyMIP", A, M::ASSEMBLY_BODY_MIP, {{T::BASE_NODE, kMipNode}}, {}, "", 9763, kMenu));
    add(MakeClass("aero", A, M::AERO_DATA,
                  {{T::REFtoOBJECT,
                    "Звено, для которого определяются кинематические параметры взаимодействия со средой", T::BODY},
                   {T::BASE_NODE, "Узел, который определяет связанную систему координат звена"},
                   {T::REFtoOBJECT, "Среда, обтекающая звено", T::MEDIUM}},
                  {}, "", 9647, kMenu));
    add(MakeClass(
        "mediumParams", A, M::MEDIUM_PARAMS,
        {{T::BASE_POINT, "Точка, в которой определяются параметры среды"}, {T::REFtoOBJECT, "Среда", T::MEDIUM}}, {},
        "", 9837, kMenu));
    add(MakeClass("vibration", A, M::VIBR_ACTION_MAN,
                  {{T::REFtoOBJECT, "Звено-человек", T::BODY}, {T::BASE_NODE, kVibrationNode}}, {}, "", 11238, kMenu));
    add(MakeClass("vibration2", A, M::VIBR_ACTION_CAR,
                  {{T::REFtoOBJECT, "Звено- автомобиль", T::BODY}, {T::BASE_NODE, kVibrationNode}}, {}, "", 11271,
                  kMenu));
    add(MakeClass("positionNN", A, M::RELATIVE_POSITION, {{T::BASE_NODE, kFirstNode}, {T::BASE_NODE, kSecondNode}}, {},
                  "", 9675, kMenu | kAux));
    auto orientation = MakeClass("orientation", A, M::ANGLE_ORIENT,
                                 {{T::BASE_NODE, kFirstNode},
                                  {T::BASE_NODE, kSecondNode},
                                  {T::FLAG, "Ось, вокруг которой осуществляется первый поворот"},
                                  {T::FLAG, "Ось, вокруг которой осуществляется второй поворот"},
                                  {T::FLAG, "Ось, вокруг которой осуществляется третий поворот"}},
                                 {}, "", 9745, kMenu | kAux);
    for (int i = 2; i < 5; ++i)
        orientation->paramFlagValues[i] = {855, 856, 857};
    add(std::move(orientation));
    for (auto [keyword, method, caption] :
         {std::tuple{"simulink", M::SIMULINK_DLL, 10594}, std::tuple{"simintech", M::SIMINTECH_DLL, 10661}})
        add(MakeClass(keyword, A, method,
                      {libraryName,
                       {T::STRING, "Строка описания имен входных датчиков и их единиц измерения"},
                       {T::STRING, "Строка описания имен выходных датчиков и их единиц измерения"},
                       {T::STRING, "Строка описания настраиваемых параметров модели"},
                       {T::SCALAR, "Шаг интегрирования модели"}},
                      {{K::keyIntegrMethod, "Метод интегрирования модели"}}, ";;;;[s];", caption, kMenu | kEdit));
    add(MakeClass(
        "forces", A, M::STRENGTH_BODY,
        {{T::REFtoOBJECT, "Механическая связь", T::CONSTRAINT},
         {T::REFtoOBJECT, "Звено", T::BODY},
         {T::BASE_NODE, "Исходный узел для определения силовых факторов"}},
        {{K::keyLOCK_NODE, "Использовать для расчета исходный узел или копию исходного, прикрепленную к звену"},
         kAverage},
        "", 9830, kMenu | kAux));
    add(MakeClass("transientParams", A, M::TRANSIENT_PARAMS,
                  {{T::SENSOR, "Исходный датчик, реакция системы на внешнее воздействие"},
                   {T::SCALAR, "Интервал определения установившегося значения"}},
                  {{K::keyTrnParsRelTol, "Относительная точность определения установившегося значения"},
                   {K::keyTrnParsAbsN,
                    "Абсолютная составляющая отклонения границы доверительного интервала от установившегося значения"},
                   {K::keyTrnParsRelN, "Относительная составляющая отклонения границы доверительного интервала от "
                                       "установившегося значения"}},
                  ";[s];", 11811, kMenu));
    for (auto [keyword, method, caption] :
         {std::tuple{"sensorFLEX", M::FLEXBODY_VAR, 11830}, std::tuple{"sensorStressFLEX", M::FLEXBODY_STRESS, 11850}})
        add(MakeClass(keyword, A, method, {{T::FLEX_BODY, "Упругое тело"}, {T::SCALAR, kFlexNodeId}},
                      {{K::keyBaseNode, kFlexFrame}}, ";[];", caption, kMenu));
}

void RegisterScalarDllClasses(dmsClassInfoList& list)
{
    list.push_back(MakeClass("scalarDLL", T::SCALAR_ARRAY, M::USER_DLL,
                             {{T::STRING, "Имя DLL-модуля"},
                              {T::STRING, "Имя функции из DLL-модуля, которая используется для расчета"},
                              {T::STRING, "Строка описания имен входных параметров – скаляров "},
                              {T::STRING, "Строка описания имен выходных скаляров и единиц измерения их значений"}},
                             {}, "", 9884, kMenu));
}

namespace {

// A sensor of a class the vocabulary knows but this version does not build yet: it is read and
// written back like any other, and its check refuses with a message, so no run ever uses it.
class UnbuiltSensor : public dmsSensor {
public:
    UnbuiltSensor(int methodCode, int parameterCount) : dmsSensor(methodCode, parameterCount) {}
    bool Update() override { return Verify(); }
    bool Verify() override
    {
        logUtf8Message("E: Датчик < @1 > этого вида эта версия программы пока не строит");
        addMessageArg(FullDottedName(this));
        return false;
    }
};

bool IsSensorClass(int methodCode)
{
    static const std::unordered_set<int> methods = [] {
        dmsClassInfoList list;
        RegisterOutputSensorClasses(list);
        std::unordered_set<int> codes;
        for (const auto& c : list)
            codes.insert(c->methodCode);
        return codes;
    }();
    return methods.count(methodCode) != 0;
}

}  // namespace

dmsPassport* CreateSensorObject(int methodCode)
{
    if (SensorKindMaker maker = FindSensorKind(methodCode))
        return maker(methodCode);
    return CreateUnbuiltSensor(methodCode);
}

dmsPassport* CreateUnbuiltSensor(int methodCode)
{
    if (methodCode == M::REFERENCE || methodCode == M::SCALAR_EXPRSN || !IsSensorClass(methodCode))
        return nullptr;
    dmsDictionary* dictionary = dmsDictionary::Instance();
    const int count = dictionary ? dictionary->GetParamCount(T::SENSOR, methodCode) : 0;
    return new UnbuiltSensor(methodCode, count);
}

dmsPassport* CreateSensorArrayObject(int methodCode)
{
    return methodCode == M::USER_DLL ? new dmsVarUserDLL<T::SENSOR_ARRAY>() : nullptr;
}

dmsPassport* CreateScalarArrayObject(int methodCode)
{
    return methodCode == M::USER_DLL ? new dmsVarUserDLL<T::SCALAR_ARRAY>() : nullptr;
}

namespace {

// The sensor classes are described here; a family that still describes one of them itself would make
// the dictionary count its key parameters twice. Of each (sensor type, method, keyword) the first
// descriptor gathered stays.
void DropRepeatedSensorClasses(dmsClassInfoList& list)
{
    std::set<std::pair<int32_t, std::string>> seen;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&seen](const std::unique_ptr<dmsClassInfo>& c) {
                                  return c && c->typeCode == T::SENSOR &&
                                         !seen.emplace(c->methodCode, c->keyword).second;
                              }),
               list.end());
}

}  // namespace

void InstallSensorRegistry()
{
    // The slot after the sensors' own: every family's sensor descriptors are gathered by then.
    RegisterClassFamily(dmsClassFamily::ScalarDll, &DropRepeatedSensorClasses);
    InstallOutsideSensor();
    InstallLinkForceSensors();
    InstallSampledFilters();
    RegisterClassFamily(dmsClassFamily::OutputSensor, &RegisterOutputSensorClasses);
    RegisterClassFamily(dmsClassFamily::SensorDll, &RegisterSensorDllClasses);
    RegisterClassFamily(dmsClassFamily::ScalarDll, &RegisterScalarDllClasses);
    RegisterObjectCreator(T::SENSOR_ARRAY, [](int, int method) { return CreateSensorArrayObject(method); });
    RegisterObjectCreator(T::SCALAR_ARRAY, [](int, int method) { return CreateScalarArrayObject(method); });
}
