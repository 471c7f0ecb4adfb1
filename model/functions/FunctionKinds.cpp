/*
 * Describes the kinds of function the model language offers and turns their codes into objects.
 * RegisterFunctionFamily hands two function pointers to the registries: one fills a descriptor
 * list, the other makes an empty object. The two halves meet at the method code. A descriptor
 * built by Kind carries it, and the switch in CreateFunctionObject maps the same code to a class,
 * so a kind added to the list also needs a case there. The last two functions are independent of
 * this and translate model flags into the small numbers used for spline and extrapolation kinds.
 */
#include "model/functions/FunctionKinds.h"

#include <memory>

#include "model/core/TypeCodes.h"
#include "model/functions/dmsAnalyticFunctions.h"
#include "model/functions/dmsCompositeFunctions.h"
#include "model/functions/dmsIntegralFunction.h"
#include "model/functions/dmsFunctionArrays.h"
#include "model/functions/dmsLocalSmoothF.h"
#include "model/functions/dmsPieceLine.h"
#include "model/functions/dmsRandomFunctions.h"
#include "model/functions/dmsTable2Function.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/ClassInfoBuilder.h"

namespace {

constexpr int kAny = 1;
constexpr int kFunction = typecode::FUNCTION;
constexpr int kScalar = typecode::SCALAR;
constexpr int kString = typecode::STRING;
constexpr int kList = typecode::OBJ_LIST;
constexpr int kFlag = typecode::FLAG;
constexpr int kPair = 1053;
constexpr int kFrequencyScale = 1034;

// A positional parameter: its type code, its description and, for a list, the type of its elements.
using Param = classinfo::Positional;
using KeyParam = classinfo::Key;

// Parameter descriptions used by more than one kind are kept here, so that the same parameter
// reads alike wherever it appears. An edit to one of them changes the text of the kinds that share
// it.
const char* const kApproximation = "Метод аппроксимации для определения значения функции вне заданной сетки точек";
const char* const kExtrapolation =
    "Тип экстраполяции для определения значений функции вне диапазона значений, заданного сеткой";
const char* const kPoints = "Список точек функции";
const char* const kIntegrand = "Интегрируемая функция. Функция должна иметь один аргумент.";
const char* const kLowerLimit =
    "Нижний предел интеграла. Размерность скаляра должна совпадать с размерностью интегрируемой функции.";
const char* const kRelErr = "Допустимая погрешность численного интегрирования";
const char* const kSource = "Заданная исходная функция";
const char* const kDetail = "Количество точек на волне для максимальной частоты";

// Builds one descriptor of the function type. The builder gets the number of positional parameters
// up front, then the positional ones in list order, then the key ones. The order within the braces
// therefore matters: code that addresses a parameter by number, as random1 does below, counts
// along it. The caption is a number handed on to Finish. Descriptors made here are marked for the
// class menu, and the caller may still change the result before giving it to a list.
std::unique_ptr<dmsClassInfo> Kind(const char* keyword, int method, std::initializer_list<Param> positional,
                                   std::initializer_list<KeyParam> keyed, int caption)
{
    classinfo::Builder builder(keyword, kFunction, method, positional.size());
    for (const Param& p : positional)
        builder.Add(p);
    for (const KeyParam& k : keyed)
        builder.Add(k);
    auto c = builder.Finish("", caption);
    c->inClassMenu = true;
    return c;
}

// The maker registered for the function type. Another type code gives null, and so does a method
// code that CreateFunctionObject does not know, so a caller has to test the result.
dmsPassport* MakeFunction(int type, int method) { return type == kFunction ? CreateFunctionObject(method) : nullptr; }

}  // namespace

// Kinds that need nothing beyond Kind are appended directly. Three are first held in a local
// (expression, pieceLine, random1) because further fields are set on them. Those settings must
// come before the push_back, since the move leaves the local pointer null.
void RegisterFunctionClasses(dmsClassInfoList& list)
{
    using namespace dmsKey;
    // A function given by its own expression: one positional parameter and no key ones. Unlike the
    // other kinds here it is marked as defined by text, and it shares editsOnCreation with
    // pieceLine.
    auto expression = Kind("", methodcode::DEFINE, {{kAny, "Expression"}}, {}, 10169);
    expression->editsOnCreation = true;
    expression->isTextDefined = true;
    list.push_back(std::move(expression));

    list.push_back(Kind("jump", methodcode::FUNCTION_JUMP,
                        {{kScalar, "Значение аргумента, при котором начинается переход значения функции"},
                         {kScalar, "Длина отрезка, на котором происходит переход значения функции"},
                         {kScalar, "Значение функции до перехода ее значения"},
                         {kScalar, "Значение функции после перехода ее значения"}},
                        {}, 9349));
    list.push_back(Kind("swing", methodcode::FUNCTION_SWING,
                        {{kScalar, "Значение аргумента, при котором начинается колебание функции"},
                         {kScalar, "Длина отрезка, на котором происходит колебание значения функции"},
                         {kScalar, "Значение функции до начала колебания и после его окончания"},
                         {kScalar, "Амплитуда первого пика колебания значения функции"}},
                        {{keyMARK, "Амплитуда второго пика колебания функции относительно амплитуды первого пика"}},
                        9344));
    list.push_back(
        Kind("sinusoid", methodcode::FUNCTION_SIN,
             {{kScalar, "Амплитуда колебаний"}, {kScalar, "Период колебаний"}, {kScalar, "Фазовый сдвиг колебаний"}},
             {}, 9354));
    // The third value in a list parameter is the type of its elements, here kPair, so the points
    // come as a list of pairs and not as two separate lists.
    auto pieceLine = Kind("pieceLine", methodcode::FUNCTION_PIECE, {{kList, kPoints, kPair}},
                          {{keyINTERPOL, kApproximation}, {keyExtrapolation, kExtrapolation}}, 9358);
    pieceLine->editsOnCreation = true;
    list.push_back(std::move(pieceLine));
    // Takes the same list of pairs as pieceLine but has no key parameters, so the model text
    // cannot choose an approximation or extrapolation for this kind.
    list.push_back(Kind("pieceLineF", methodcode::FUNCTION_PIECE_2, {{kList, kPoints, kPair}}, {}, 9360));
    // The file is the one positional parameter. Which column is the argument and which the value
    // are key parameters, so the model text may leave them out.
    list.push_back(Kind("tablePieceLine", methodcode::TABLE, {{kString, "Файл заданных точек функции"}},
                        {{keyINTERPOL, kApproximation},
                         {keyNARG, "Номер столбца в таблице, который является аргументом функции"},
                         {keyNFUN, "Номер столбца в таблице, который является значением функции"},
                         {keyExtrapolation, kExtrapolation}},
                        10167));
    list.push_back(Kind("table2File", methodcode::FUNCTION_TABLE_2,
                        {{kString, "Файл таблицы функции. Формат файла <tb2>"}},
                        {{keyINTERPOL, kApproximation}, {keyExtrapolation, kExtrapolation}}, 9342));
    // The parameters give the integrand and the lower limit; there is none for an upper limit.
    // Compare _Sxi below, which puts the number of the integration argument between these two, so
    // the lower limit is parameter 1 here and parameter 2 there, counting from 0.
    list.push_back(Kind("_Sx", methodcode::INTEGRAL, {{kFunction, kIntegrand}, {kScalar, kLowerLimit}},
                        {{keyREL_ERR_S, kRelErr}}, 9577));
    // The neighbourhood sizes form a list of scalars and not a single scalar, so one parameter can
    // carry several sizes.
    list.push_back(Kind("localSmooth", methodcode::FUNCTION_SMOOTH,
                        {{kFunction, kSource}, {kList, "Значения размеров окрестности сглаживания функции", kScalar}},
                        {}, 9607));
    list.push_back(Kind("_Sxi", methodcode::INTEGRAL_N,
                        {{kFunction, kIntegrand},
                         {kScalar, "Номер аргумента, по кторому осуществляется интегрирование"},
                         {kScalar, kLowerLimit}},
                        {{keyREL_ERR_S, kRelErr}}, 9610));
    list.push_back(Kind("table3File", methodcode::FUNCTION_TABLE_3,
                        {{kString, "Имя файла"}, {kString, "Имя тега функции"}}, {}, 9872));
    list.push_back(Kind("periodic", methodcode::PERIODIC,
                        {{kFunction, kSource},
                         {kScalar, "Начальное значение интервала для аргумента исходной функции"},
                         {kScalar, "Период функции"}},
                        {}, 11267));
    // The two interval keys are positions on the X axis of the source function, not of the
    // inverse: they bound the stretch on which the inverse is computed numerically.
    list.push_back(Kind("inverse", methodcode::INVERSE, {{kFunction, kSource}},
                        {{keyMiscalc, "Допустимая погрешность вычисления значений обратной функции"},
                         {keyMonotonX0, "Начало интервала на оси Х исходной функции, на котором производится "
                                        "численный расчет значений обратной функции"},
                         {keyMonotonX1, "Конец интервала на оси Х исходной функции, на котором производится "
                                        "численный расчет значений обратной функции"}},
                        9653));
    // Six positional parameters, of which numbers 0 and 2 (counting from 0) are flags. They get
    // their lists of permitted flags below, which is why the descriptor is kept in a local first.
    auto random1 = Kind("random1", methodcode::RANDOM,
                        {{kFlag, "Тип аргумента для функции распределения"},
                         {kFrequencyScale, "Шкала спектра"},
                         {kFlag, "Тип функции распределения"},
                         {kFunction, "Функция распределения"},
                         {kScalar, "Начальное значение аргумента случайной функции"},
                         {kScalar, "Интервал, на котором генерируется случайная функция"}},
                        {{keyDetailRandom, kDetail}, {keyRandomType, "Тип распределения."}}, 11231);
    // The flags the model text may give for the argument type and for what the distribution gives.
    random1->paramFlagValues[0] = {dmsFlag::flagFreq, dmsFlag::flagAngFreq};
    // The index is the position in the braces above: 0 is the argument type, 1 the spectrum scale,
    // 2 the distribution type. A parameter inserted ahead of these shifts the numbers, and the
    // indices have to be changed with it.
    random1->paramFlagValues[2] = {dmsFlag::flagAmpl, dmsFlag::flagDensity, dmsFlag::flagDispersion, dmsFlag::flagRMS};
    list.push_back(std::move(random1));
    // Differs from hyp2 in how the curve is fixed: here by a scale factor and the asymptote, there
    // by one known point (value first, then argument) and the asymptote. The key parameters of the
    // two are the same.
    list.push_back(Kind("hyp1", methodcode::HYPER_FUNCTION1,
                        {{kScalar, "Масштабный коэффициент функции"}, {kScalar, "Положение вертикальной асимптоты"}},
                        {{keyHyperX1, "Начальная точка кривой"},
                         {keyHyperNegative, "Параметр определяет вид функции при отрицательных значениях аргумента"}},
                        11396));
    list.push_back(Kind("hyp2", methodcode::HYPER_FUNCTION2,
                        {{kScalar, "Значение функции в заданной точке"},
                         {kScalar, "Значение аргумента в заданной точке"},
                         {kScalar, "Положение вертикальной асимптоты"}},
                        {{keyHyperX1, "Начальная точка кривой"},
                         {keyHyperNegative, "Параметр определяет вид функции при отрицательных значениях аргумента"}},
                        11405));
    // Both parameters describe units: a string for the function's value and a list of strings for
    // its arguments. No parameter supplies values or a formula.
    list.push_back(Kind(
        "abstract", methodcode::FUNCTION_ABSTRACT,
        {{kString, "Единицы измерения функции"}, {kList, "Единицы измерения аргументов функции", kString}}, {}, 9362));
    list.push_back(Kind(
        "whiteNoise", methodcode::FUNCTION_WHITE_NOISE,
        {{kScalar, "Среднее квадратическое значение функции. Размерность совпадает с итоговой размерностью функции"},
         {kScalar, "Начальное значение аргумента функции"},
         {kScalar, "Конечное значение аргумента функции"},
         {kScalar, "Значение частоты, соответствующее нижней границе спектра. Размерность – обратная размерности "
                   "аргумента"},
         {kScalar, "Значение частоты, соответствующее верхней границе спектра"}},
        {{keySpectrType, "Параметр тип шкалы спектра: линейная или логарифмическая"},
         {keySpectrPoints, "Число полос спектра"},
         {keyDetailRandom, kDetail},
         {keyRandomType, "Тип распределения"}},
        11760));
}

// Ties the function type to its descriptors and its maker, and has the makers of function arrays
// registered too. No descriptor is built in this body; the family registration receives the
// address of the function that builds them.
void RegisterFunctionFamily()
{
    RegisterClassFamily(dmsClassFamily::Function, &RegisterFunctionClasses);
    RegisterObjectCreator(typecode::FUNCTION, &MakeFunction);
    RegisterFunctionArrayMakers();
}

// The object comes from a plain new with no parameters filled in, and ownership passes to the
// caller as a raw pointer. SCALAR_EXPRSN and REFERENCE have cases here although
// RegisterFunctionClasses appends no descriptor for them, so the switch covers more codes than the
// list.
dmsPassport* CreateFunctionObject(int methodCode)
{
    switch (methodCode) {
    case methodcode::DEFINE: return new dmsFuncExpression();
    // The general expression class is told its type through the constructor, here the function
    // type; the other cases pass no argument.
    case methodcode::SCALAR_EXPRSN: return new dmsExpression(typecode::FUNCTION);
    case methodcode::REFERENCE: return new dmsRefFunction();
    case methodcode::PERIODIC: return new dmsPeriodicFunction();
    case methodcode::INVERSE: return new dmsInverseFunction();
    case methodcode::TABLE: return new dmsTablePieceLineFunc();
    case methodcode::FUNCTION_PIECE: return new dmsPieceLineF();
    case methodcode::FUNCTION_PIECE_2: return new dmsPieceLineF2();
    case methodcode::FUNCTION_TABLE_2: return new dmsTable2Function();
    case methodcode::FUNCTION_TABLE_3: return new dmsTable3Function();
    case methodcode::RANDOM: return new dmsRandomFunction1();
    case methodcode::FUNCTION_WHITE_NOISE: return new dmsWhiteNoiseFunction();
    case methodcode::FUNCTION_JUMP: return new dmsJumpFunction();
    case methodcode::FUNCTION_SWING: return new dmsSwingFunction();
    case methodcode::FUNCTION_SIN: return new dmsSinFunction();
    case methodcode::FUNCTION_SMOOTH: return new dmsLocalSmoothF();
    case methodcode::INTEGRAL_N: return new dmsIntegralFunctionN();
    case methodcode::HYPER_FUNCTION1: return new dmsHyperFunction1();
    case methodcode::HYPER_FUNCTION2: return new dmsHyperFunction2();
    case methodcode::FUNCTION_ABSTRACT: return new dmsAbstractFunction();
    case methodcode::INTEGRAL: return new dmsIntegralFunction();
    default: return nullptr;
    }
}

// Line interpolation C0 gives 0, which is a valid kind, so callers must compare with -1 and not
// test for zero. The number does not follow the digit in the flag's name: flagLINEINTERPOL_C3
// gives 2.
int SplineKindOfFlag(int flag)
{
    switch (flag) {
    case dmsFlag::flagLINEINTERPOL_C0: return 0;
    case dmsFlag::flagLINEINTERPOL_C2: return 1;
    case dmsFlag::flagLINEINTERPOL_C3: return 2;
    case dmsFlag::flagLINEINTERPOL_AkimaC1: return 3;
    case dmsFlag::flagLINEINTERPOL_AkimaC2: return 4;
    default: return -1;
    }
}

int ExtrapolationKindOfFlag(int flag)
{
    switch (flag) {
    case dmsFlag::flagEXTRAPOLATE_No: return 1;
    case dmsFlag::flagEXTRAPOLATE_Const: return 3;
    case dmsFlag::flagEXTRAPOLATE_Line: return 2;
    case dmsFlag::flagEXTRAPOLATE_Period: return 0;
    default: return -1;
    }
}
