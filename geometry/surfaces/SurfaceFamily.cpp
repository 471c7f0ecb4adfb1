#include "geometry/surfaces/SurfaceFamily.h"

#include <memory>

#include "geometry/surfaces/SurfaceConstructions.h"
#include "geometry/surfaces/SurfaceFromLines.h"
#include "geometry/surfaces/TableSurface.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/ClassInfoBuilder.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

struct SurfaceClassRow {
    const char* keyword;
    int32_t method;
    std::initializer_list<classinfo::Positional> params;
    std::initializer_list<classinfo::Key> keys;
    const char* units;
    int32_t caption;
};

constexpr int32_t kSurface = dmsType::SURFACE;

constexpr const char* kNodeText = "Узел, в системе координат которого создается поверхность.";
constexpr const char* kApproximationText =
    "Метод аппроксимации для определения поверхности. По-умолчанию ApproximationMethod = SurfaceInterpolationC0";
constexpr const char* kToleranceText = "Точность аппроксимации поверхности – максимальное расстояние от заданных точек "
                                       "до построенной поверхности. По умолчанию Tolerance = 1e-6 [m].";
constexpr const char* kSurfaceStyleText = "Стиль изображения поверхности";
constexpr const char* kPointStyleText = "Стиль изображения узловых точек";
constexpr const char* kLineStyleText = "Стиль изображения линий сетки";

std::unique_ptr<dmsClassInfo> MakeSurfaceClass(const SurfaceClassRow& row)
{
    classinfo::Builder builder(row.keyword, kSurface, row.method, row.params.size());
    for (const classinfo::Positional& p : row.params)
        builder.Add(p);
    for (const classinfo::Key& k : row.keys)
        builder.Add(k);
    builder.Add(classinfo::Key{dmsKey::keyCOLOR, "Цвет"});
    builder.Add(classinfo::Key{dmsKey::keyVISIBLE, "Видимость"});
    auto c = builder.Finish(row.units, row.caption);
    c->inClassMenu = true;
    c->isTextDefined = true;
    return c;
}

dmsPassport* MakeSurface(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case dmsMethod::MIRROR: return new dmsSurfaceMirror();
    case dmsMethod::ROTATE: return new dmsSurfaceRotate();
    case dmsMethod::MOVE: return new dmsSurfaceMove();
    case dmsMethod::TABLE: return new dmsTableSurface();
    case dmsMethod::ROTATION_SURFACE: return new dmsRotationSurface();
    case dmsMethod::EXTRUDE_SURFACE: return new dmsExtrudeSurface();
    case dmsMethod::SURFACE_SWEEP: return new dmsSurfaceSweep();
    case dmsMethod::FUNCTION_DEKART: return new dmsSurfaceFunctionXY();
    default: return nullptr;
    }
}

}  // namespace

void RegisterSweepClasses(dmsClassInfoList& list)
{
    const SurfaceClassRow rows[] = {
        {"functionXY",
         dmsMethod::FUNCTION_DEKART,
         {{dmsType::BASE_NODE, kNodeText},
          {dmsType::FUNCTION, "Функция зависимости координаты Z от координат X и Y для поверхности."}},
         {{dmsKey::keySTEP1,
           "Размер зоны графического отображения поверхности по оси X заданного узла. Центром зоны графического "
           "отображения поверхности является центр узла. По умолчанию L1 = 1 [m]."},
          {dmsKey::keySTEP2,
           "Размер зоны графического отображения поверхности по оси Y заданного узла. Центром зоны графического "
           "отображения поверхности является центр узла. По умолчанию L2 = 1 [m]."},
          {dmsKey::keyN1,
           "Число узлов сетки графического отображения поверхности по оси X заданного узла. Заданное значение "
           "округляется в сторону увеличения до ближайшего целого положительного числа. Это число не должно быть "
           "меньше двух. По умолчанию N1 = 2."},
          {dmsKey::keyN2,
           "Число узлов сетки графического отображения поверхности по оси Y заданного узла. Заданное значение "
           "округляется в сторону увеличения до ближайшего целого положительного числа. Это число не должно быть "
           "меньше двух. По умолчанию N2 = 2."},
          {dmsKey::keySurfaceApproximate, kApproximationText},
          {dmsKey::keySplineTolerance, kToleranceText},
          {dmsKey::keySURSTYLE, kSurfaceStyleText},
          {dmsKey::keyPNTSTYLE, kPointStyleText},
          {dmsKey::keyLINESTYLE, kLineStyleText}},
         "",
         10125},
        {"tableSurface",
         dmsMethod::TABLE,
         {{dmsType::BASE_NODE, kNodeText},
          {dmsType::STRING, "Путь к файлу, содержащему точки поверхности (формат файла - *.tbl)."}},
         {{dmsKey::keySURF_N, "Количество точек в ряду. По умолчанию n = 0."},
          {dmsKey::keySurfaceApproximate, kApproximationText},
          {dmsKey::keySplineTolerance, kToleranceText},
          {dmsKey::keySURSTYLE, kSurfaceStyleText},
          {dmsKey::keyPNTSTYLE, kPointStyleText},
          {dmsKey::keyLINESTYLE, kLineStyleText}},
         "",
         10201},
        {"revolve",
         dmsMethod::ROTATION_SURFACE,
         {{dmsType::BASE_LINE, nullptr}, {dmsType::BASE_VECTOR, "Ось вращения"}},
         {{dmsKey::keySPINFIs, "Угол поворота образующей"}, {dmsKey::keySPINV0s, "Вектор для отсчёта угла"}},
         "",
         11870},
        {"extrude",
         dmsMethod::EXTRUDE_SURFACE,
         {{dmsType::BASE_LINE, "Линия, по которой формируется поперечное сечение поверхности выдавливания"},
          {dmsType::BASE_VECTOR, "Направление выдавливания"},
          {dmsType::SCALAR, "Расстояние на которое происходит выдавливание"}},
         {},
         ";;[m];",
         11931},
        {"sweep",
         dmsMethod::SURFACE_SWEEP,
         {{dmsType::BASE_LINE, "Линия, по которой формируется образующий контур"},
          {dmsType::BASE_LINE, "Траектория, вдоль которой перемещается образующий контур"}},
         {{dmsKey::keySWEEPAlign, "Тип ориентации контура"},
          {dmsKey::keySWEEPTwist, "Функция(закон) кручения контура вдоль траектории"},
          {dmsKey::keySWEEPScaleLaw, "Функция(закон) масштабирования контура вдоль траектории"},
          {dmsKey::keySWEEPScaleMode, "Режим(способ) масштабирования контура вдоль траектории"},
          {dmsKey::keySWEEPScalePoint, "Точка масштабирования контура вдоль траектории (используется только при "
                                       "режимах масштабирования: 'Размер' или 'Положение')"}},
         "",
         11969},
        {"mirror",
         dmsMethod::MIRROR,
         {{dmsType::REFtoOBJECT, "Исходная поверхность", kSurface},
          {dmsType::BASE_PLANE, "Плоскость, относительно которой создаётся зеркальная поверхность"}},
         {},
         "",
         11983},
        {"rotate",
         dmsMethod::ROTATE,
         {{dmsType::REFtoOBJECT, "Исходная поверхность", kSurface},
          {dmsType::BASE_VECTOR, "Ось поворота"},
          {dmsType::SENSOR, "Угол поворота"}},
         {},
         ";;[rad];",
         11994},
        {"move",
         dmsMethod::MOVE,
         {{dmsType::REFtoOBJECT, "Исходная поверхность", kSurface},
          {dmsType::BASE_VECTOR, "Вектор направления смещения"},
          {dmsType::SENSOR, "Дистанция смещения"}},
         {},
         ";;[m];",
         12010},
    };
    for (const SurfaceClassRow& row : rows)
        list.push_back(MakeSurfaceClass(row));
}

void RegisterSurfaceFamily()
{
    RegisterClassFamily(dmsClassFamily::Sweep, &RegisterSweepClasses);
    RegisterObjectCreator(dmsType::SURFACE, &MakeSurface);
}
