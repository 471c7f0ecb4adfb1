// Registration of the point family with the dictionary and the object factory.
#include "geometry/construction/PointFamily.h"

#include "geometry/construction/PointCoordinates.h"
#include "geometry/construction/PointDerived.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"

namespace {

dmsPassport* MakePoint(int type, int method)
{
    if (type != typecode::BASE_POINT)
        return nullptr;
    switch (method) {
    case methodcode::DEFINE: return new dmsPointDef();
    case methodcode::POINT_PVR: return new dmsPointMove();
    case methodcode::POINT_CYL: return new dmsPointCYL();
    case methodcode::POINT_SPH: return new dmsPointSPH();
    case methodcode::POINT_PLS: return new dmsPointMirror();
    case methodcode::POINT_N: return new dmsPointN();
    case methodcode::POINT_NCYL: return new dmsPointNCYL();
    case methodcode::POINT_NSPH: return new dmsPointNSPH();
    case methodcode::POINT_TO_PLANE: return new dmsPointToPlane();
    case methodcode::MASS_CENTER_GROUP: return new dmsPointMassCenter();
    case methodcode::POINT_ON_RAY: return new dmsPointOnRay();
    case methodcode::INTERSECTION_CC: return new dmsPointIntersectionCC();
    case methodcode::TANGENT_C: return new dmsPointTangentC();
    case methodcode::TANGENT_CC: return new dmsPointTangentCC();
    case methodcode::COPY: return new dmsPointCopy();
    case methodcode::CROSS_TWO_LINES: return new dmsPointIntersectLines();
    case methodcode::POINT_FROM_PLANES: return new dmsPointFromPlanes();
    case methodcode::POINT_FROM_LINES: return new dmsPointFromLines();
    case methodcode::ROTATE: return new dmsPointRotate();
    case methodcode::REFERENCE: return new dmsPointRef();
    default: return nullptr;
    }
}

// Points read a vector as its unit direction and its start point.
bool ReadVector(BaseGeom& object, Vector3& direction, Vector3& startPoint)
{
    auto* vector = dynamic_cast<dmsVector*>(&object);
    if (!vector)
        return false;
    direction = vector->direction;
    startPoint = vector->startPoint;
    return true;
}

}  // namespace

void RegisterPointFamily()
{
    RegisterClassFamily(dmsClassFamily::Point, &RegisterPointClasses);
    RegisterObjectCreator(typecode::BASE_POINT, &MakePoint);
    // The readers through which the points and the vectors and planes reach each other.
    SetPointVectorReader(&ReadVector);
    SetPointPositionReader(&PointPositionOf);
}
