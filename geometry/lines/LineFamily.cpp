/*
 * Connects the line keywords of the model language with the classes that implement them.
 * RegisterLineClasses builds one descriptor per keyword, giving its method code, units and
 * parameter rows, and MakeLine turns a method code into a new object. The method code is the link
 * between the two, so a descriptor and its case must use the same one. The order of the positional
 * rows is also a contract: the line classes read their parameters by slot number.
 * RegisterLineFamily hands both functions to the registries.
 */
#include "geometry/lines/LineFamily.h"

#include <initializer_list>
#include <memory>

#include "geometry/construction/ClassDescriptors.h"
#include "geometry/lines/LineApproximation.h"
#include "geometry/lines/LineArcs.h"
#include "geometry/lines/LineCircles.h"
#include "geometry/lines/LineCompound.h"
#include "geometry/lines/LineCut.h"
#include "geometry/lines/LineFunctions.h"
#include "geometry/lines/LineReference.h"
#include "geometry/lines/LinePolyline.h"
#include "geometry/lines/LineSpiral.h"
#include "geometry/lines/LineTable.h"
#include "geometry/lines/LineTransforms.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Every line descriptor ends with the style, the colour and the visibility.
std::unique_ptr<dmsClassInfo> LineClass(const char* keyword, int32_t method, int32_t caption, const char* units,
                                        std::initializer_list<geomclass::ParamRow> params)
{
    // The common type and the line-style key are fixed here, so the calls below give only what
    // differs between line classes. The caller's rows must not repeat the style, colour or
    // visibility.
    return geomclass::StyledClass(dmsType::BASE_LINE, dmsKey::keyLINESTYLE, keyword, method, caption, units, params);
}

// The type code is ignored because this maker is registered for BASE_LINE alone. The object is
// returned as a raw pointer from new, so the caller takes it over.
dmsPassport* MakeLine(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case dmsMethod::POLY_LINE: return new dmsPolyline();
    case dmsMethod::CIRCLE: return new dmsCircle();
    case dmsMethod::CIRCLE_3_POINT: return new dmsCircle3Point();
    // MULTILINE is the code behind the keyword "compoundLine"; the names differ, so search by
    // method code.
    case dmsMethod::MULTILINE: return new dmsCompoundLine();
    case dmsMethod::CIRCLE_PPV: return new dmsCirclePPV();
    // CIRCLE_PPR belongs to the keyword "circlePPN".
    case dmsMethod::CIRCLE_PPR: return new dmsCirclePPR();
    case dmsMethod::CIRCLE_CCV: return new dmsCircleCCV();
    case dmsMethod::EYELET: return new dmsEyelet();
    case dmsMethod::FUNXY_LINE: return new dmsLineFunctionX();
    case dmsMethod::FUNPOLAR_LINE: return new dmsLineFunctionPolar();
    case dmsMethod::PARAM_LINE: return new dmsLineFunctionParam();
    // FUNCTION_SMOOTH belongs to "apprLine", which takes a line as its input and not a function.
    case dmsMethod::FUNCTION_SMOOTH: return new dmsLineApproximation();
    case dmsMethod::LINE_CUT: return new dmsLineCut();
    case dmsMethod::TABLE: return new dmsTablePolyline();
    case dmsMethod::SPIRAL: return new dmsSpiral();
    case dmsMethod::MIRROR: return new dmsLineMirror();
    case dmsMethod::ROTATE: return new dmsLineRotate();
    case dmsMethod::MOVE: return new dmsLineMove();
    // REFERENCE can be made here although RegisterLineClasses appends no descriptor for it.
    case dmsMethod::REFERENCE: return new dmsLineRef();
    // An unknown method yields null instead of an object. A new line class needs a case above as
    // well as a descriptor below.
    default: return nullptr;
    }
}

}  // namespace

void RegisterLineClasses(dmsClassInfoList& list)
{
    using geomclass::Key;
    using geomclass::ListOf;
    using geomclass::Pos;
    // Short names for the type codes used in the rows. kValue and kScalar are different codes
    // (SENSOR and SCALAR), so they cannot be swapped freely between rows.
    constexpr int32_t kPoint = dmsType::BASE_POINT;
    constexpr int32_t kVector = dmsType::BASE_VECTOR;
    constexpr int32_t kValue = dmsType::SENSOR;
    constexpr int32_t kScalar = dmsType::SCALAR;
    constexpr int32_t kNode = dmsType::BASE_NODE;
    constexpr int32_t kString = dmsType::STRING;
    constexpr int32_t kFunction = dmsType::FUNCTION;
    constexpr int32_t kLine = dmsType::BASE_LINE;
    constexpr int32_t kPlane = dmsType::BASE_PLANE;
    // The points form a single list parameter, so their number is free while the descriptor keeps
    // a fixed number of rows.
    list.push_back(
        LineClass("polyLine", dmsMethod::POLY_LINE, 11008, "",
                  {ListOf(kPoint, "Список точек полилинии"), Key(dmsKey::keyLINEINTERPOL, "Метод аппроксимации")}));
    // The units text has one field per position, divided by semicolons. In ";;[m];" two empty
    // fields come first, so the metre falls on the third parameter, the radius.
    list.push_back(LineClass("circle", dmsMethod::CIRCLE, 9372, ";;[m];",
                             {Pos(kPoint, "Центр окружности"), Pos(kVector, "Нормаль к плоскости окружности"),
                              Pos(kValue, "Радиус окружности")}));
    // The middle point of the arc comes last, after both end points, and not in the order along
    // the arc.
    list.push_back(LineClass("circlePPP", dmsMethod::CIRCLE_3_POINT, 9515, "",
                             {Pos(kPoint, "Первая точка дуги"), Pos(kPoint, "Последняя точка дуги"),
                              Pos(kPoint, "Средняя точка дуги"), Key(dmsKey::keyCIRCLE_ARC, "Дуга или окружность")}));
    // The third parameter is a direction, the tangent at the start point. It takes the place of
    // the third point in "circlePPP".
    list.push_back(LineClass("circlePPV", dmsMethod::CIRCLE_PPV, 93845, "",
                             {Pos(kPoint, "Начало дуги окружности"), Pos(kPoint, "Конец дуги окружности"),
                              Pos(kVector, "Вектор, по которому направлена касательная в точке начала дуги окружности"),
                              Key(dmsKey::keyCIRCLE_ARC, "Дуга или окружность")}));
    // The radius is third and the vector fourth, so "[m]" again follows two semicolons. The vector
    // gives both the normal of the plane and the orientation of the arc.
    list.push_back(LineClass("circlePPN", dmsMethod::CIRCLE_PPR, 93840, ";;[m];;",
                             {Pos(kPoint, "Начало дуги окружности"), Pos(kPoint, "Конец дуги окружности"),
                              Pos(kValue, "Радиус дуги окружности"),
                              Pos(kVector, "Вектор, определяющий нормаль плоскости и ориентацию дуги"),
                              Key(dmsKey::keyArcSize, "Большая или малая дуга"),
                              Key(dmsKey::keyCIRCLE_ARC, "Дуга или окружность")}));
    // Here the radius is second, hence one semicolon before "[m]". Moving a row means moving its
    // unit field too.
    list.push_back(LineClass("circleCCV", dmsMethod::CIRCLE_CCV, 93854, ";[m];;;",
                             {Pos(kPoint, "Центр дуги"), Pos(kScalar, "Радиус дуги"),
                              Pos(kVector, "Первая касательная"), Pos(kVector, "Вторая касательная")}));
    // Centre and radius stand as in "circleCCV", but the tangents are given by points they pass
    // through and not by vectors.
    list.push_back(LineClass("circleEyelet", dmsMethod::EYELET, 93849, ";[m];;;",
                             {Pos(kPoint, "Центр дуги"), Pos(kScalar, "Радиус дуги"),
                              Pos(kPoint, "Точка, через которую проходит первая касательная"),
                              Pos(kPoint, "Точка, через которую проходит вторая касательная"),
                              Key(dmsKey::keyEyeletArcSide, "С какой стороны от центра строится дуга")}));
    // Shared by the three function lines. The default of 7 and the minimum of 2 it quotes are set
    // in ReadPointCount and FunctionLinePointCount, so the text has to follow any change there.
    const char* nodes = "Число узлов сетки графического отображения линии. Заданное значение округляется в сторону "
                        "увеличения до ближайшего целого положительного числа. Это число не должно быть меньше двух. "
                        "По умолчанию lineN=7.";
    // dmsLineFunctionX reads the node, function, start and end from slots 0 to 3 in this order and
    // finds the node count by its key. The metres fall on the two range ends, the third and fourth
    // fields.
    list.push_back(LineClass("functionX2", dmsMethod::FUNXY_LINE, 10646, ";;[m];[m];",
                             {Pos(kNode, "Узел, в плоскости XY которого создается линия."),
                              Pos(kFunction, "Функция зависимости координаты Y от координаты X для линии."),
                              Pos(kScalar, "Начальное значение координаты X."),
                              Pos(kScalar, "Конечное значение координаты X."), Key(dmsKey::keyLINEN, nodes)}));
    // The same row order as "functionX2", but the range is an angle and the units text is empty.
    // dmsLineFunctionPolar checks for radians itself.
    list.push_back(
        LineClass("functionPolar2", dmsMethod::FUNPOLAR_LINE, 10651, "",
                  {Pos(kNode, "Узел, в плоскости XY которого создается линия."),
                   Pos(kFunction, "Функция зависимости радиуса R от угла Fi в полярных координатах для линии."),
                   Pos(kScalar, "Начальное значение угла Fi."), Pos(kScalar, "Конечное значение угла Fi."),
                   Key(dmsKey::keyLINEN, nodes)}));
    // Three functions in the order X, Y, Z take slots 1 to 3, which moves the range to slots 4 and
    // 5.
    list.push_back(LineClass("functionParam", dmsMethod::PARAM_LINE, 10639, "",
                             {Pos(kNode, "Узел, в координатах которого определена линия."),
                              Pos(kFunction, "Функция зависимости координаты X от параметра S."),
                              Pos(kFunction, "Функция зависимости координаты Y от параметра S."),
                              Pos(kFunction, "Функция зависимости координаты Z от параметра S."),
                              Pos(kScalar, "Начальное значение параметра S."),
                              Pos(kScalar, "Конечное значение параметра S."), Key(dmsKey::keyLINEN, nodes)}));
    // The node is the frame for the coordinates in the file. The remaining settings are looked up
    // by key, not by position.
    list.push_back(LineClass("tablePolyLine", dmsMethod::TABLE, 9512, "",
                             {Pos(kNode, "Узел, определяющий систему координат, в которой определены координаты точек"),
                              Pos(kString, "Путь к файлу с координатами точек (формат файла - *.tbl)"),
                              Key(dmsKey::keyLINEINTERPOL, "Метод аппроксимации"),
                              Key(dmsKey::keySplineTolerance, "Точность аппроксимации"),
                              Key(dmsKey::keyBuildPoints, "Создавать ли точки, по которым строится линия")}));
    list.push_back(LineClass("compoundLine", dmsMethod::MULTILINE, 9519, "",
                             {ListOf(kLine, "Список линий, входящих в составную линию.")}));
    // Centre and radius alternate, first base and then second base, so the two radii are the
    // second and fourth parameters.
    list.push_back(
        LineClass("spiral", dmsMethod::SPIRAL, 9098, "",
                  {Pos(kPoint, "Центр первого основания спирали."), Pos(kValue, "Радиус первого основания спирали."),
                   Pos(kPoint, "Центр второго основания спирали."), Pos(kValue, "Радиус второго основания спирали."),
                   Key(dmsKey::keyCOILS, "Число витков спирали. По умолчанию CoilCount = 7.")}));
    // The step is positional, while the method and the tolerance are keys.
    list.push_back(LineClass("apprLine", dmsMethod::FUNCTION_SMOOTH, 9717, "",
                             {Pos(kLine, "Исходная линия."), Pos(kScalar, "Шаг аппроксимации."),
                              Key(dmsKey::keyLINEINTERPOL, "Метод аппроксимации"),
                              Key(dmsKey::keySplineTolerance, "Точность аппроксимации")}));
    // The order is fixed by dmsLineCut::BindParameters: slot 0 is cut, slot 1 cuts it, slot 2
    // marks the part that stays and slot 3 the part removed. Swapping the last two would keep the
    // wrong side.
    list.push_back(LineClass("lineCut", dmsMethod::LINE_CUT, 11975, "",
                             {Pos(kLine, "Исходная линия."), Pos(kLine, "Линия пересекающая исходную."),
                              Pos(kPoint, "Точка, принадлежащая оставшейся части линии"),
                              Pos(kPoint, "Точка, принадлежащая отсекаемой части линии")}));
    list.push_back(LineClass(
        "mirror", dmsMethod::MIRROR, 9601, "",
        {Pos(kLine, "Исходная линия."), Pos(kPlane, "Плоскость, относительно которой создается зеркальная линия.")}));
    // The axis is a vector and the angle is the third parameter, so "[rad]" follows two
    // semicolons.
    list.push_back(
        LineClass("rotate", dmsMethod::ROTATE, 11990, ";;[rad];",
                  {Pos(kLine, "Исходная линия"), Pos(kVector, "Ось поворота"), Pos(kValue, "Угол поворота")}));
    // The vector gives the direction of the shift and the distance is a separate value, which is
    // the one carrying "[m]".
    list.push_back(LineClass("move", dmsMethod::MOVE, 12006, ";;[m];",
                             {Pos(kLine, "Исходная линия"), Pos(kVector, "Вектор направления смещения"),
                              Pos(kValue, "Дистанция смещения")}));
}

void RegisterLineFamily()
{
    // The function itself is handed over, not a finished list, so the descriptors are built when
    // it is called.
    RegisterClassFamily(dmsClassFamily::Line, &RegisterLineClasses);
    RegisterObjectCreator(dmsType::BASE_LINE, &MakeLine);
}
