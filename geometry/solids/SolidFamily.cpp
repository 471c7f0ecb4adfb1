/*
 * Ties the solid keywords of the model language to class descriptors and to the C++ objects that
 * carry them out. RegisterSolidClasses fills a local table, MakeSolidClass turns each row into a
 * descriptor, and MakeSolid picks the object by the same method code that the row holds. The two
 * sides meet only through that code, so a new solid needs both a table row and a case in the
 * switch. RegisterSolidFamily hands both functions to the registries and installs the body pool
 * hooks.
 */
#include "geometry/solids/SolidFamily.h"

#include <memory>

#include "geometry/solids/SolidBodyPool.h"
#include "geometry/solids/SolidExtrude.h"
#include "geometry/solids/SolidLink.h"
#include "geometry/solids/SolidOperations.h"
#include "geometry/solids/SolidPrimitives.h"
#include "geometry/solids/SolidPyramid.h"
#include "geometry/solids/SolidSphereDirectional.h"
#include "geometry/solids/SolidSpin.h"
#include "geometry/solids/SolidSweep.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/ClassInfoBuilder.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// The position of an entry in params is the slot number the class reads back, so a row may be
// reordered only together with those indices: the link row has its vector sixth, and dmsSolidLink
// reads it with GetParam(5). The two lists merely view arrays that live as long as the table, so a
// row must not be copied out and kept after RegisterSolidClasses returns.
struct SolidClassRow {
    const char* keyword;
    int32_t method;
    std::initializer_list<classinfo::Positional> params;
    std::initializer_list<classinfo::Key> ownKeys;
    bool massKeys;  // ends with mass and density before colour and visibility
    // Where units are given, each positional parameter has an entry closed by a semicolon, blank
    // for a slot without a unit. The cylinder's ";;[m];" reads as blank, blank, metres, which fits
    // point, point, radius.
    const char* units;
    int32_t caption;
};

constexpr int32_t kNode = dmsType::BASE_NODE;
constexpr int32_t kPoint = dmsType::BASE_POINT;
constexpr int32_t kLine = dmsType::BASE_LINE;
constexpr int32_t kVector = dmsType::BASE_VECTOR;
constexpr int32_t kPlane = dmsType::BASE_PLANE;
// Plain numbers use the SENSOR type code: radii, lengths, angles and exponents all come in through
// it.
constexpr int32_t kValue = dmsType::SENSOR;
constexpr int32_t kSolid = dmsType::SOLID;

// Parameters go in as positional ones, the row's own keys, mass and density if wanted, then colour
// and visibility. The link row gives 6 + 1 + 2 + 2 = 11 and the mirror row 2 + 0 + 0 + 2 = 4, the
// same numbers their constructors pass to the base class, so a parameter added here calls for a
// change there too.
std::unique_ptr<dmsClassInfo> MakeSolidClass(const SolidClassRow& row)
{
    // The count given here covers the positional parameters alone; the keys added below are not
    // part of it.
    classinfo::Builder builder(row.keyword, kSolid, row.method, row.params.size());
    for (const classinfo::Positional& p : row.params)
        builder.Add(p);
    for (const classinfo::Key& k : row.ownKeys)
        builder.Add(k);
    // The mirror, rotate and move rows leave these two out because dmsSolidTransformed::BuildBody
    // takes both values from the source solid.
    if (row.massKeys) {
        builder.Add(classinfo::Key{dmsKey::keyMASS, "Масса"});
        builder.Add(classinfo::Key{dmsKey::keyDENSITY, "Плотность"});
    }
    builder.Add(classinfo::Key{dmsKey::keyCOLOR, "Цвет"});
    builder.Add(classinfo::Key{dmsKey::keyVISIBLE, "Видимость"});
    auto c = builder.Finish(row.units, row.caption);
    c->inClassMenu = true;
    c->isTextDefined = true;
    return c;
}

// The type code is ignored: this maker is registered for dmsType::SOLID alone, and the method code
// settles the class. The object comes from a plain new, so the caller takes it over and must be
// ready for null.
dmsPassport* MakeSolid(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case dmsMethod::SOLID_SPHERE: return new dmsSphere();
    case dmsMethod::SOLID_CYLINDER: return new dmsCylinder();
    case dmsMethod::SOLID_SPHERE_LINE: return new dmsSphereLine();
    case dmsMethod::SOLID_SPHERE_DIRECTIONAL: return new dmsSphereDirectional();
    case dmsMethod::SOLID_BOX: return new dmsBox();
    case dmsMethod::SOLID_SUPERELLIPSOID: return new dmsSuperEllipsoid();
    case dmsMethod::SOLID_EXTRUDE: return new dmsExtrude();
    case dmsMethod::SOLID_PYRAMID: return new dmsPyramid();
    case dmsMethod::SOLID_INTERSECTION: return new dmsIntersection();
    case dmsMethod::SOLID_SUBTRACTION: return new dmsSubtraction();
    case dmsMethod::SOLID_UNION: return new dmsUnion();
    case dmsMethod::SOLID_SWEEP: return new dmsSolidSweep();
    case dmsMethod::SOLID_LINK: return new dmsSolidLink();
    // ROTATION is the body swept by a section turning about an axis, keyword "spin"; ROTATE is the
    // turned copy of an existing solid, keyword "rotate". Mixing up the two codes would still
    // compile.
    case dmsMethod::ROTATION: return new dmsSolidSpin();
    case dmsMethod::MIRROR: return new dmsMirror();
    case dmsMethod::ROTATE: return new dmsSolidRotate();
    case dmsMethod::MOVE: return new dmsSolidMove();
    default: return nullptr;  // TRIANGLE_SOLID and unknown methods make no object
    }
}

}  // namespace

void RegisterSolidClasses(dmsClassInfoList& list)
{
    // The table is built anew on each call and its descriptors are appended to whatever the list
    // already holds, so a second call on the same list would add the whole set again. A third
    // value in a positional entry, here kSolid, accompanies the reference and list types, whose
    // own code does not say that a solid is meant.
    const SolidClassRow rows[] = {
        {"sphere",
         dmsMethod::SOLID_SPHERE,
         {{kPoint, "Центр сферы"}, {kValue, "Радиус сферы"}},
         {},
         true,
         ";[m];",
         11063},
        {"cylinder",
         dmsMethod::SOLID_CYLINDER,
         {{kPoint, "Центр первого основания цилиндра"},
          {kPoint, "Центр второго основания цилиндра"},
          {kValue, "Радиус цилиндра"}},
         {},
         true,
         ";;[m];",
         11059},
        {"box",
         dmsMethod::SOLID_BOX,
         {{kNode, "Узел расположенный в центре параллелепипеда"},
          {kValue, "Длина стороны по оси X центрального узла"},
          {kValue, "Длина стороны по оси Y центрального узла"},
          {kValue, "Длина стороны по оси Z центрального узла"}},
         {},
         true,
         ";[m];[m];[m];",
         11054},
        {"superellipsoid",
         dmsMethod::SOLID_SUPERELLIPSOID,
         {{kNode, "Узел расположенный в центре суперэллипсоида"},
          {kValue, "Длина полуоси суперэллипсоида по оси X центрального узла"},
          {kValue, "Длина полуоси суперэллипсоида по оси Y центрального узла"},
          {kValue, "Длина полуоси суперэллипсоида по оси Z центрального узла"},
          {kValue, "Показатель степени суперэллипсоида 1"},
          {kValue, "Показатель степени суперэллипсоида 2"}},
         {},
         true,
         ";[m];[m];[m];;;",
         11875},
        {"sphereLine",
         dmsMethod::SOLID_SPHERE_LINE,
         {{kPoint, "Центр первого основания"}, {kPoint, "Центр второго основания"}, {kValue, "Радиус сферы"}},
         {},
         true,
         ";;[m];",
         11866},
        {"sphereDirectional",
         dmsMethod::SOLID_SPHERE_DIRECTIONAL,
         {{kLine, "Направляющая"}, {kValue, "Радиус сферы"}},
         {},
         true,
         ";[m];",
         11882},
        {"pyramid",
         dmsMethod::SOLID_PYRAMID,
         {{kLine, "Линия, по которой формируется основание пирамиды"},
          {kPoint, "Вершина пирамиды"},
          {kPoint, "Точка плоскости основания пирамиды"}},
         {{dmsKey::keyPYRAMIDP3, "Точка плоскости второго основания пирамиды"},
          {dmsKey::keyPYRAMIDAXIS, "Нормаль плоскостей основания пирамиды"}},
         true,
         "",
         11103},
        {"extrude",
         dmsMethod::SOLID_EXTRUDE,
         {{kLine, "Линия, по которой формируется поперечное сечение тела выдавливания"},
          {kPoint, "Первая точка прямой выдавливания и точка плоскости первого торца"},
          {kPoint, "Вторая точка прямой выдавливания и точка плоскости второго торца"}},
         {},
         true,
         "",
         11099},
        {"spin",
         dmsMethod::ROTATION,
         {{kLine, "Кривая сечения"}, {kVector, "Ось вращения"}},
         {{dmsKey::keySPINFI, "Угол поворота сечения"}, {dmsKey::keySPINV0, "Вектор для отсчёта угла"}},
         true,
         "",
         11096},
        {"mirror",
         dmsMethod::MIRROR,
         {{dmsType::REFtoOBJECT, "Исходное тело", kSolid},
          {kPlane, "Плоскость, относительно которой создаётся зеркальное тело"}},
         {},
         false,
         "",
         9604},
        {"subtraction",
         dmsMethod::SOLID_SUBTRACTION,
         {{kSolid, "Первое тело"}, {kSolid, "Второе тело"}},
         {},
         true,
         "",
         11295},
        {"intersection",
         dmsMethod::SOLID_INTERSECTION,
         {{kSolid, "Первое тело"}, {kSolid, "Второе тело"}},
         {},
         true,
         "",
         11292},
        {"union", dmsMethod::SOLID_UNION, {{dmsType::OBJ_LIST, "Список тел", kSolid}}, {}, true, "", 11952},
        {"sweep",
         dmsMethod::SOLID_SWEEP,
         {{kLine, "Линия, по которой формируется образующий контур"},
          {kLine, "Траектория, вдоль которой перемещается образующий контур"}},
         {{dmsKey::keySWEEPAlign, "Тип ориентации контура"},
          {dmsKey::keySWEEPTwist, "Функция(закон) кручения контура вдоль траектории"},
          {dmsKey::keySWEEPScaleLaw, "Функция(закон) масштабирования контура вдоль траектории"},
          {dmsKey::keySWEEPScaleMode, "Режим(способ) масштабирования контура вдоль траектории"},
          {dmsKey::keySWEEPScalePoint, "Точка масштабирования контура вдоль траектории (используется только при "
                                       "режимах масштабирования: 'Размер' или 'Положение' только)"}},
         true,
         "",
         11972},
        {"rotate",
         dmsMethod::ROTATE,
         {{dmsType::REFtoOBJECT, "Исходное тело", kSolid}, {kVector, "Ось поворота"}, {kValue, "Угол поворота"}},
         {},
         false,
         ";;[rad];",
         11998},
        {"move",
         dmsMethod::MOVE,
         {{dmsType::REFtoOBJECT, "Исходное тело", kSolid},
          {kVector, "Вектор направления смещения"},
          {kValue, "Дистанция смещения"}},
         {},
         false,
         ";;[m];",
         12014},
        {"link",
         dmsMethod::SOLID_LINK,
         {{kPoint, "Первый центр сопряжения"},
          {kPoint, "Второй центр сопряжения"},
          {kValue, "Радиус сопряжения у первого центра"},
          {kValue, "Радиус сопряжения у второго центра"},
          {kValue, "Толщина (длина вдоль вектора ориентации) сопряжения"},
          {kVector, "вектор, определяющий ориентацию сопряжения в пространстве (направление выдавливания контура)"}},
         {{dmsKey::keyLINKCut, "Режим усечения сопряжения"}},
         true,
         ";;[m];[m];[m];;",
         12021},
    };
    for (const SolidClassRow& row : rows)
        list.push_back(MakeSolidClass(row));
}

// The maker is registered under the same type code that MakeSolidClass puts into the descriptors,
// so a solid described by the table is also created through MakeSolid.
void RegisterSolidFamily()
{
    RegisterClassFamily(dmsClassFamily::Solid, &RegisterSolidClasses);
    RegisterObjectCreator(dmsType::SOLID, &MakeSolid);
    InstallSolidBodyPoolHooks();
}
