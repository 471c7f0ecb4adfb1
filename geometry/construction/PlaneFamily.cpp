/*
 * Describes five plane constructions to the model language and makes plane objects from a method
 * code. Each table row becomes a class descriptor: its positional parameters first, then the
 * display keys from one shared list. RegisterPlaneFamily hands the descriptor function and the
 * maker over as callbacks, and sets the function through which planes read a point's position. The
 * method code ties the two halves together, so a row's code must be one that MakePlane knows.
 */
#include "geometry/construction/PlaneFamily.h"

#include <memory>

#include "geometry/construction/Plane.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/ClassInfoBuilder.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

struct PlaneClassRow {
    const char* keyword;
    int32_t method;
    std::initializer_list<classinfo::Positional> params;
    bool axisX;         // the key list starts with "axisX"
    // One field per positional parameter, each closed by a semicolon: in ";;[m];" the plane and
    // the vector have no unit and the third parameter, the distance, is in metres.
    const char* units;  // empty: the descriptor has no units text
    int32_t caption;
};

// The key parameters of every plane descriptor; "move" and "rotate" start at the second row.
constexpr classinfo::Key kPlaneKeys[] = {
    {dmsKey::keyAXIS_X, "Направление оси X ориентации плоскости"},
    {dmsKey::keySTEP1, "Размер зоны графического отображения плоскости по ее оси X"},
    {dmsKey::keySTEP2, "Размер зоны графического отображения плоскости по ее оси Y"},
    {dmsKey::keyN1, "Число узлов сетки графического отображения плоскости по ее оси X"},
    {dmsKey::keyN2, "Число узлов сетки графического отображения плоскости по ее оси Y"},
    {dmsKey::keySURSTYLE, "Стиль изображения поверхности"},
    {dmsKey::keyPNTSTYLE, "Стиль изображения узловых точек"},
    {dmsKey::keyLINESTYLE, "Стиль изображения линий сетки"},
    {dmsKey::keyCOLOR, "Цвет"},
    {dmsKey::keyVISIBLE, "Видимость"},
};

constexpr int32_t kPlane = dmsType::BASE_PLANE;
constexpr int32_t kVector = dmsType::BASE_VECTOR;
constexpr int32_t kPoint = dmsType::BASE_POINT;
constexpr int32_t kValue = dmsType::SENSOR;

std::unique_ptr<dmsClassInfo> MakePlaneClass(const PlaneClassRow& row)
{
    classinfo::Builder builder(row.keyword, kPlane, row.method, row.params.size());
    for (const classinfo::Positional& p : row.params)
        builder.Add(p);
    // The keys keep the order of kPlaneKeys. A row with axisX false loses just the first of the
    // ten, so "move" and "rotate" get nine.
    for (const classinfo::Key& k : kPlaneKeys)
        if (k.key != dmsKey::keyAXIS_X || row.axisX)
            builder.Add(k);
    auto c = builder.Finish(row.units, row.caption);
    c->inClassMenu = true;
    c->isTextDefined = true;
    return c;
}

// Makes a new object at each call and keeps no pointer to it. REFERENCE is made here although no
// descriptor row exists for it; an unknown method gives null.
dmsPassport* MakePlane(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case dmsMethod::DEFINE: return new dmsPlaneDef();
    case dmsMethod::PLANE_PV: return new dmsPlanePV();
    case dmsMethod::PLANE_PPP: return new dmsPlanePPP();
    case dmsMethod::PLANE_PVR: return new dmsPlaneMove();
    case dmsMethod::ROTATE: return new dmsPlaneRotate();
    case dmsMethod::REFERENCE: return new dmsPlaneRef();
    default: return nullptr;
    }
}

}  // namespace

void RegisterPlaneClasses(dmsClassInfoList& list)
{
    // The params lists only refer to arrays that live as long as rows, so a row must not be kept
    // after this function returns.
    const PlaneClassRow rows[] = {
        {"plane",
         dmsMethod::DEFINE,
         {{kVector, "Вектор нормали плоскости"}, {kValue, "Расстояние до плоскости от начала СК текущего агрегата"}},
         true,
         ";[m];",
         9081},
        {"planePV",
         dmsMethod::PLANE_PV,
         {{kPoint, "Точка, через которую проходит плоскость"}, {kVector, "Вектор нормали плоскости"}},
         true,
         "",
         9088},
        {"planePPP",
         dmsMethod::PLANE_PPP,
         {{kPoint, "Первая точка плоскости"}, {kPoint, "Вторая точка плоскости"}, {kPoint, "Третья точка плоскости"}},
         true,
         "",
         9084},
        {"move",
         dmsMethod::PLANE_PVR,
         {{kPlane, "Исходная плоскость"}, {kVector, "Вектор направления смещения"}, {kValue, "Дистанция смещения"}},
         false,
         ";;[m];",
         9842},
        {"rotate",
         dmsMethod::ROTATE,
         {{kPlane, "Исходная плоскость"}, {kVector, "Ось поворота"}, {kValue, "Угол поворота"}},
         false,
         ";;[rad];",
         12002},
    };
    for (const PlaneClassRow& row : rows)
        list.push_back(MakePlaneClass(row));
}

void RegisterPlaneFamily()
{
    RegisterClassFamily(dmsClassFamily::Plane, &RegisterPlaneClasses);
    RegisterObjectCreator(dmsType::BASE_PLANE, &MakePlane);
    // Planes read points (nodes among them) through the point family.
    SetPointPositionReader(&PointPositionOf);
}
