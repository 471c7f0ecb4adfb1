/*
 * Makes three values with units and one point whose class depends on the form and on the presence
 * of a node, without linking them.
 */
#include "geometry/construction/PointCoordinates.h"

#include "base/Unit.h"
#include "model/values/ModelValues.h"

PointFromCoordinates MakePointFromCoordinates(const double coordinates[3], CoordinateForm form, bool onNode)
{
    // The form's numeric value picks the row, which must agree with Units() of the class created
    // below.
    static const char* const units[3][3] = {{"m", "m", "m"}, {"rad", "m", "m"}, {"rad", "rad", "m"}};
    const int f = static_cast<int>(form);
    PointFromCoordinates out;
    for (int i = 0; i < 3; ++i) {
        out.values[i] = new dmsValue();
        out.values[i]->SetWithUnit(coordinates[i], parseUnitExpression(units[f][i]).unit, true, false);
    }
    switch (form) {
    case CoordinateForm::Cartesian:
        // The cast gives both branches of the conditional one common pointer type.
        out.point = onNode ? static_cast<BaseFixablePoint*>(new dmsPointN()) : new dmsPointDef();
        break;
    case CoordinateForm::Cylindrical:
        out.point = onNode ? static_cast<BaseFixablePoint*>(new dmsPointNCYL()) : new dmsPointCYL();
        break;
    case CoordinateForm::Spherical:
        out.point = onNode ? static_cast<BaseFixablePoint*>(new dmsPointNSPH()) : new dmsPointSPH();
        break;
    }
    return out;
}
