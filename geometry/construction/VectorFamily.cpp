/*
 * Ties the vector classes to the model language. A local table holds one row per construction, and
 * each row becomes a descriptor with the same three optional keys added. When an object is needed,
 * a switch on the method code picks the class to create. Registration hands over both functions
 * and also installs the readers through which point and node constructions get at vector results,
 * and vectors at point positions.
 */
#include "geometry/construction/VectorFamily.h"

#include <memory>

#include "geometry/construction/NodeInputs.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/ClassInfoBuilder.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

struct VectorClassRow {
    const char* keyword;
    // Has to be a code MakeVector has a case for, otherwise the keyword is known but no object can
    // be made for it.
    int32_t method;
    // Only a view: the braces in the rows table back it and live as long as that local array, so a
    // row or a copy of it must not be kept beyond RegisterVectorClasses.
    std::initializer_list<classinfo::Positional> params;
    // One entry per positional parameter, each closed by a semicolon. ";;[rad];" leaves the two
    // vectors of "rotate" without a unit and gives its angle [rad].
    const char* units;  // empty: the descriptor has no units text
    int32_t caption;
};

constexpr int32_t kPlane = dmsType::BASE_PLANE;
constexpr int32_t kNode = dmsType::BASE_NODE;
constexpr int32_t kVector = dmsType::BASE_VECTOR;
constexpr int32_t kPoint = dmsType::BASE_POINT;
constexpr int32_t kValue = dmsType::SENSOR;

std::unique_ptr<dmsClassInfo> MakeVectorClass(const VectorClassRow& row)
{
    // The count covers the positional parameters alone, 4 for "vectorN"; the keys added below are
    // not part of it.
    classinfo::Builder builder(row.keyword, kVector, row.method, row.params.size());
    for (const classinfo::Positional& p : row.params)
        builder.Add(p);
    // Added to every class, since the start point rule in dmsVector looks for this key whichever
    // construction is used.
    builder.Add(classinfo::Key{dmsKey::keyPOINT, "Точка привязки вектора"});
    builder.Add(classinfo::Key{dmsKey::keyCOLOR, "Цвет"});
    builder.Add(classinfo::Key{dmsKey::keyVISIBLE, "Видимость"});
    auto c = builder.Finish(row.units, row.caption);
    c->inClassMenu = true;
    c->isTextDefined = true;
    return c;
}

// What the point and node families read of a vector (already brought up to date).
bool ReadVectorForPoints(BaseGeom& object, Vector3& direction, Vector3& startPoint)
{
    // The cast is the kind check: an object that is no vector gives false and leaves both outputs
    // untouched.
    auto* vector = dynamic_cast<dmsVector*>(&object);
    if (!vector)
        return false;
    direction = vector->direction;
    startPoint = vector->startPoint;
    return true;
}

// Hands over the direction alone. It updates nothing itself, so the caller has to bring the object
// up to date first or it reads an old direction.
bool ReadVectorDirection(BaseGeom& object, Vector3& direction)
{
    auto* vector = dynamic_cast<dmsVector*>(&object);
    if (!vector)
        return false;
    direction = vector->direction;
    return true;
}

// The type code can be ignored because this maker is registered for BASE_VECTOR only. The new
// object belongs to the caller; an unknown method code gives null.
dmsPassport* MakeVector(int /*typeCode*/, int methodCode)
{
    switch (methodCode) {
    case dmsMethod::DEFINE: return new dmsVectorDef();
    case dmsMethod::VECTOR_X: return new dmsVectorX();
    case dmsMethod::VECTOR_Y: return new dmsVectorY();
    case dmsMethod::VECTOR_Z: return new dmsVectorZ();
    case dmsMethod::VECTOR_PP: return new dmsVectorPP();
    case dmsMethod::VECTOR_VXV: return new dmsVectorVXV();
    case dmsMethod::VECTOR_ROTV: return new dmsVectorRotV();
    case dmsMethod::VECTOR_TO_PLANE: return new dmsVectorToPlane();
    case dmsMethod::VECTOR_PLS: return new dmsVectorMirror();
    case dmsMethod::REVERSE: return new dmsVectorReverse();
    case dmsMethod::VECTOR_NODE: return new dmsVectorN();
    case dmsMethod::COPY: return new dmsVectorCopy();
    case dmsMethod::VECTOR_FROM_PLANES: return new dmsVectorFromPlanes();
    // The reference has a case here but no row in the table below, so it gets no descriptor from
    // RegisterVectorClasses.
    case dmsMethod::REFERENCE: return new dmsVectorRef();
    default: return nullptr;
    }
}

}  // namespace

void RegisterVectorClasses(dmsClassInfoList& list)
{
    // The place of a parameter within its braces is its slot number. VectorOfTwo takes its inputs
    // from slots 0 and 1, so swapping the two entries of "vectorToPlane" would exchange the source
    // vector and the plane normal.
    const VectorClassRow rows[] = {
        {"vector",
         dmsMethod::DEFINE,
         {{kValue, "Координата X точки в СК текущего агрегата"},
          {kValue, "Координата Y точки в СК текущего агрегата"},
          {kValue, "Координата Z точки в СК текущего агрегата"}},
         "[m];[m];[m];",
         9006},
        {"vectorX", dmsMethod::VECTOR_X, {{kNode, "Узел, по вектору X которого создаётся вектор, в СКП"}}, "", 9067},
        {"vectorY", dmsMethod::VECTOR_Y, {{kNode, "Узел, по вектору Y которого создаётся вектор, в СКП"}}, "", 9069},
        {"vectorZ", dmsMethod::VECTOR_Z, {{kNode, "Узел, по вектору Z которого создаётся вектор, в СКП"}}, "", 9071},
        {"vectorPP",
         dmsMethod::VECTOR_PP,
         {{kPoint, "Точка начала вектора в СКП"}, {kPoint, "Точка конца вектора в СКП"}},
         "",
         9054},
        {"vectorVXV",
         dmsMethod::VECTOR_VXV,
         {{kVector, "Первый вектор в векторном произведении"}, {kVector, "Второй вектор в векторном произведении"}},
         "",
         9060},
        {"rotate",
         dmsMethod::VECTOR_ROTV,
         {{kVector, "Исходный вектор"}, {kVector, "Ось поворота"}, {kValue, "Угол поворота"}},
         ";;[rad];",
         9063},
        {"vectorToPlane",
         dmsMethod::VECTOR_TO_PLANE,
         {{kVector, "Исходный вектор"},
          {kVector, "Вектор, задающий нормаль плоскости, на которую проецируется исходный вектор"}},
         "",
         9073},
        {"mirror",
         dmsMethod::VECTOR_PLS,
         {{kVector, "Исходный вектор"}, {kPlane, "Плоскость, относительно которой создается зеркальный вектор"}},
         "",
         9057},
        {"reverse", dmsMethod::REVERSE, {{kVector, "Исходный вектор"}}, "", 9454},
        {"vectorN",
         dmsMethod::VECTOR_NODE,
         {{kNode, "Узел, в системе координат которого задаётся вектор"},
          {kValue, "Координата X вектора в СК заданного узла"},
          {kValue, "Координата Y вектора в СК заданного узла"},
          {kValue, "Координата Z вектора в СК заданного узла"}},
         ";[m];[m];[m];",
         9169},
        {"copy", dmsMethod::COPY, {{kVector, "Исходный вектор"}}, "", 11800},
        {"vectorFromPlanes",
         dmsMethod::VECTOR_FROM_PLANES,
         {{kPlane, "Первая плоскость"}, {kPlane, "Вторая плоскость"}},
         "",
         11954},
    };
    for (const VectorClassRow& row : rows)
        list.push_back(MakeVectorClass(row));
}

// Stores function pointers only; descriptors and objects are made later, when these functions are
// called.
void RegisterVectorFamily()
{
    RegisterClassFamily(dmsClassFamily::Vector, &RegisterVectorClasses);
    RegisterObjectCreator(dmsType::BASE_VECTOR, &MakeVector);
    // Vectors and planes read points (nodes among them) through the point family; points and nodes
    // read vectors through this family.
    SetPointPositionReader(&PointPositionOf);
    // Points receive direction and start point, while nodes receive just the direction, hence two
    // separate readers.
    SetPointVectorReader(&ReadVectorForPoints);
    nodeinputs::SetVectorReader(&ReadVectorDirection);
}
