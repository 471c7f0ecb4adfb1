/*
 * Turns parameter objects into positions, directions and numbers for the nodes, bringing geometry
 * up to date before reading it. A node is read directly, whereas other points and vectors go
 * through two function pointers shared by the whole program, which have to be installed before
 * such reads can succeed. Failures come back as false, and the unit check logs a message as well.
 */
#include "geometry/construction/NodeInputs.h"

#include <cmath>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/PosTraceCheck.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/variables/dmsBaseVariable.h"

namespace nodeinputs {

namespace {

GeometryReader g_pointReader = nullptr;
GeometryReader g_vectorReader = nullptr;

}  // namespace

void SetPointReader(GeometryReader reader) { g_pointReader = reader; }
void SetVectorReader(GeometryReader reader) { g_vectorReader = reader; }

bool IsUnset(const dmsPassport* object) { return !object || (object->IsInternal() && object->IsUnnamed()); }

// The object must resolve to geometry, but the type code is asked of the object itself and not of
// what it resolves to.
bool IsPointLike(dmsPassport* object)
{
    if (!object || !object->AsResolvedBaseGeom())
        return false;
    const int type = object->TypeCode();
    return type == typecode::BASE_NODE || type == typecode::BASE_POINT;
}

bool IsVectorLike(dmsPassport* object)
{
    return object && object->AsResolvedBaseGeom() && object->TypeCode() == typecode::BASE_VECTOR;
}

bool PointPosition(BaseGeom* point, Vector3& out)
{
    if (!point || !point->BringUpToDate())
        return false;
    // Nodes are tried first because they need no installed reader.
    if (auto* node = dynamic_cast<dmsNode*>(point)) {
        out = node->Position();
        return true;
    }
    return g_pointReader && g_pointReader(*point, out);
}

bool VectorDirection(BaseGeom* vector, Vector3& out)
{
    // The reader is tested before BringUpToDate, so without one nothing is recomputed.
    if (!vector || !g_vectorReader || !vector->BringUpToDate())
        return false;
    return g_vectorReader(*vector, out);
}

bool ReadValue(dmsPassport* value, double& out)
{
    dmsBaseVariable* variable = AsVariable(value);
    // A NaN has already been written to out when this returns false, so out may be used only on
    // success.
    return variable && variable->CurrentValue(out) && !std::isnan(out);
}

bool CheckValueDimension(dmsPassport* value, const dmsPassport& user, const char* unitText)
{
    const ParsedUnit expected = parseUnitExpression(unitText);
    if (!expected.ok)
        return true;
    // A plain number takes the expected unit here (its text gains it); anything else must have it.
    dmsBaseVariable* variable = AsVariable(value);
    if (variable && variable->MatchUnit(expected.unit))
        return true;
    ModelUnit actual;
    if (!value || !value->GetUnit(actual))
        actual = ModelUnit{};  // an object without a unit counts as a pure number
    // A variable that failed MatchUnit gets no second chance here, even with an equal dimension.
    // Another object without a unit is compared as a pure number, so it fails against "m".
    if (!variable && actual.sameDimension(expected.unit))
        return true;
    logError(5, 103);
    addMessageArg(MessageName(value));
    addMessageArg(MessageName(&user));
    addMessageArg(UnitText(expected.unit));
    addMessageArg(UnitText(actual));
    return false;
}

bool AssemblyFrame(const dmsPassport& object, CoordinateFrame& out)
{
    const assembly* model = object.GetAssembly(true);
    // Leaves out untouched when there is no assembly, so a caller's preset value survives.
    if (!model)
        return false;
    out = model->placement;
    return true;
}

std::string MessageName(const dmsPassport* object) { return object ? FullDottedName(object) : std::string(); }

}  // namespace nodeinputs
