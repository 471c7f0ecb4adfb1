// The points and vectors that the geometry built-ins of expressions read.
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "model/expressions/GeometryBuiltins.h"

void InstallExpressionGeometry()
{
    ObjectGeometryServices& services = ObjectGeometry();
    services.IsPoint = [](const dmsPassport* object) { return dynamic_cast<const dmsPoint*>(object) != nullptr; };
    services.IsVector = [](const dmsPassport* object) { return dynamic_cast<const dmsVector*>(object) != nullptr; };
    services.BringUpToDate = [](dmsPassport* object) {
        auto* geometry = dynamic_cast<BaseGeom*>(object);
        return geometry && geometry->BringUpToDate();
    };
    services.PointPosition = [](dmsPassport* object, Vector3& out) {
        auto* point = dynamic_cast<dmsPoint*>(object);
        return point && PointPositionOf(*point, out);
    };
    services.VectorComponents = [](dmsPassport* object, Vector3& out) {
        auto* vector = dynamic_cast<dmsVector*>(object);
        if (vector)
            out = vector->direction;
        return vector != nullptr;
    };
}
