// The model-language descriptors of the point classes (type 1011), in the order the dictionary lists
// them: keyword, method, parameters with their descriptions and units, caption, and the three display
// keys (style, colour, visibility) that close every one.
#include <initializer_list>
#include <memory>

#include "geometry/construction/ClassDescriptors.h"
#include "geometry/construction/PointFamily.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

constexpr int32_t kPoint = dmsType::BASE_POINT;
constexpr int32_t kVector = dmsType::BASE_VECTOR;
constexpr int32_t kPlane = dmsType::BASE_PLANE;
constexpr int32_t kNode = dmsType::BASE_NODE;
constexpr int32_t kLine = dmsType::BASE_LINE;
constexpr int32_t kValue = dmsType::SENSOR;

std::unique_ptr<dmsClassInfo> PointClass(const char* keyword, int32_t method, int32_t caption, const char* units,
                                         std::initializer_list<geomclass::ParamRow> params)
{
    auto c = geomclass::StyledClass(kPoint, dmsKey::keyPNTSTYLE, keyword, method, caption, units, params);
    c->reservedFlag = true;
    return c;
}

}  // namespace

void RegisterPointClasses(dmsClassInfoList& list)
{
    using namespace dmsMethod;
    using geomclass::Key;
    using geomclass::ListOf;
    using geomclass::Pos;
    const char* circle1 = "Центр первой окружности";
    const char* radius1 = "Радиус первой окружности";
    const char* circle2 = "Центр второй окружности";
    const char* radius2 = "Радиус второй окружности";
    const char* normalCC = "Вектор, определяющий нормаль плоскости построения окружностей";
    const char* nodeOfPoint = "Узел, в СК которого задаётся точка";
    list.push_back(PointClass("point", DEFINE, 9000, "[m];[m];[m];",
                              {Pos(kValue, "Координата X точки в СК текущего агрегата"),
                               Pos(kValue, "Координата Y точки в СК текущего агрегата"),
                               Pos(kValue, "Координата Z точки в СК текущего агрегата")}));
    list.push_back(PointClass(
        "move", POINT_PVR, 9017, ";;[m];",
        {Pos(kPoint, "Базовая точка"), Pos(kVector, "Вектор направления сдвига"), Pos(kValue, "Дистанция сдвига")}));
    list.push_back(PointClass("pointCyl", POINT_CYL, 9026, "[rad];[m];[m];",
                              {Pos(kValue, "Угол точки в цилиндрической СК текущего агрегата"),
                               Pos(kValue, "Радиус точки в цилиндрической СК текущего агрегата"),
                               Pos(kValue, "Координата Z точки в цилиндрической СК текущего агрегата")}));
    list.push_back(PointClass("pointSph", POINT_SPH, 9031, "[rad];[rad];[m];",
                              {Pos(kValue, "Угол точки в сферической СК текущего агрегата"),
                               Pos(kValue, "Угол точки в сферической СК текущего агрегата"),
                               Pos(kValue, "Радиус точки в сферической СК текущего агрегата")}));
    list.push_back(PointClass(
        "mirror", POINT_PLS, 9022, "",
        {Pos(kPoint, "Базовая точка"), Pos(kPlane, "Плоскость, относительно которой создается зеркальная точка")}));
    list.push_back(PointClass("pointN", POINT_N, 9036, ";[m];[m];[m];",
                              {Pos(kNode, nodeOfPoint), Pos(kValue, "Координата X точки в СК заданного узла"),
                               Pos(kValue, "Координата Y точки в СК заданного узла"),
                               Pos(kValue, "Координата Z точки в СК заданного узла")}));
    list.push_back(PointClass("pointNCyl", POINT_NCYL, 9042, ";[rad];[m];[m];",
                              {Pos(kNode, nodeOfPoint), Pos(kValue, "Угол точки в цилиндрической СК заданного узла"),
                               Pos(kValue, "Радиус точки в цилиндрической СК заданного узла"),
                               Pos(kValue, "Координата Z точки в цилиндрической СК заданного узла")}));
    list.push_back(PointClass("pointNSph", POINT_NSPH, 9048, ";[rad];[rad];[m];",
                              {Pos(kNode, nodeOfPoint), Pos(kValue, "Угол точки в сферической СК заданного узла"),
                               Pos(kValue, "Угол точки в сферической СК заданного узла"),
                               Pos(kValue, "Радиус точки в сферической СК заданного узла")}));
    list.push_back(PointClass("pointToPlane", POINT_TO_PLANE, 9223, "",
                              {Pos(kPoint, "Проецируемая точка"), Pos(kPlane, "Плоскость проецирования"),
                               Key(dmsKey::keyPROJECTDIRECT, "Вектор направления сдвига")}));
    list.push_back(PointClass("massCenter", MASS_CENTER_GROUP, 9186, "",
                              {ListOf(dmsType::BODY, "Список звеньев, для которых надо определить центр масс")}));
    list.push_back(PointClass("pointOnRay", POINT_ON_RAY, 9663, ";;[];",
                              {Pos(kPoint, "Точка задающая начало линии"), Pos(kPoint, "Точка задающая конец линии"),
                               Pos(kValue, "Расстояние от начальной точки")}));
    list.push_back(PointClass("intersectionCC", INTERSECTION_CC, 10570, ";[m];;[m];;",
                              {Pos(kPoint, circle1), Pos(kValue, radius1), Pos(kPoint, circle2), Pos(kValue, radius2),
                               Pos(kVector, normalCC)}));
    list.push_back(
        PointClass("tangentC", TANGENT_C, 10576, ";[m];;;",
                   {Pos(kPoint, "Центр окружности"), Pos(kValue, "Радиус окружности"),
                    Pos(kPoint, "Точка, из которой строится касательная"),
                    Pos(kVector, "Вектор, определяющий нормаль плоскости построения окружности и касательной")}));
    list.push_back(PointClass("tangentCC", TANGENT_CC, 10581, ";[m];;[m];;",
                              {Pos(kPoint, circle1), Pos(kValue, radius1), Pos(kPoint, circle2), Pos(kValue, radius2),
                               Pos(kVector, normalCC), Key(dmsKey::keyTangentSide, "Сторона касательной")}));
    list.push_back(PointClass("copy", COPY, 11800, "", {Pos(kPoint, "Исходная точка")}));
    list.push_back(PointClass("intersect", CROSS_TWO_LINES, 10656, "",
                              {Pos(kPoint, "Точка, задающая положение первой прямой"),
                               Pos(kVector, "Вектор, задающий направление первой прямой"),
                               Pos(kPoint, "Точка, задающая положение второй прямой"),
                               Pos(kVector, "Вектор, задающий направление второй прямой")}));
    list.push_back(PointClass(
        "pointFromPlanes", POINT_FROM_PLANES, 11959, "",
        {Pos(kPlane, "Первая плоскость"), Pos(kPlane, "Вторая плоскость"), Pos(kPlane, "Третья плоскость")}));
    list.push_back(
        PointClass("pointFromLines", POINT_FROM_LINES, 11980, "",
                   {Pos(kLine, "Первая линия"), Pos(kLine, "Вторая линия"),
                    Key(dmsKey::keyIntersectAppr,
                        "Опциональная точка для выбора финального пересечения из множества(по расстоянию)")}));
    list.push_back(
        PointClass("rotate", ROTATE, 11986, ";;[rad];",
                   {Pos(kPoint, "Исходная точка"), Pos(kVector, "Ось поворота"), Pos(kValue, "Угол поворота")}));
}
