#include "geometry/mass/MIPExpression.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

dmsMIPExpression::dmsMIPExpression() : dmsMIP(kMethodCode, 1) {}

bool dmsMIPExpression::BindParameters()
{
    MassInertia record;
    if (ArgumentList()) {
        const Answer answer = CalcToResult(record);
        if (!answer.completed || !answer.valid) {
            logErrorArg(26, 63, text);
            return false;
        }
    } else {
        dmsPassport* p = GetParam(0);
        auto* source = p ? dynamic_cast<dmsMIP*>(p->GetResolvedTarget()) : nullptr;
        if (!source || source == this) {
            logErrorArg(31, 8, FullDottedName(this));
            return false;
        }
        if (!source->BringUpToDate())
            return false;
        record = source->MassInertiaIn(CoordinateFrame{});
    }
    // The record is global: the own axes are the global ones, the centre is the record's.
    globalFrame_ = CoordinateFrame{};
    mass_ = record.mass;
    centre_ = Vector3{record.cx, record.cy, record.cz};
    inertia_ = SymMatrix3{record.Ixx, record.Iyy, record.Izz, record.Ixy, record.Ixz, record.Iyz};
    return true;
}

bool ReadMassInertiaOperand(dmsPassport* object, MassInertia& out)
{
    auto* mip = object ? dynamic_cast<dmsMIP*>(object->GetResolvedTarget()) : nullptr;
    if (!mip || !mip->BringUpToDate())
        return false;
    out = mip->MassInertiaIn(CoordinateFrame{});
    return true;
}
