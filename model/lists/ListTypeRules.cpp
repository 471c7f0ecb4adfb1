/*
 * Answers type questions for list elements by comparing type codes and by following aliases and
 * references to what they stand for.
 */
#include "model/lists/ListTypeRules.h"

#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"

bool AreListTypesCompatible(int x, int y)
{
    if (x == y)
        return true;
    if (x == typecode::VALUE)
        return y == typecode::SCALAR;
    // Scalars and sensors each take values but not one another, so a scalar can not follow a
    // sensor.
    if (x == typecode::SCALAR || x == typecode::SENSOR)
        return y == typecode::VALUE;
    return false;
}

namespace {

int ExpressionElementType(const dmsPassport* e) { return e->UpdateLevel() != 0 ? typecode::SENSOR : typecode::SCALAR; }

}  // namespace

int ListElementTypeOf(dmsPassport* o)
{
    if (!o)
        return 1;
    const int type = o->TypeCode();
    if (type == typecode::EXPRESSION)
        return ExpressionElementType(o);
    if (type == typecode::DMS_ALIAS || type == typecode::REF_TO_ELEM) {
        dmsPassport* target = o->GetTarget();
        // An alias with no target, or one that gives itself as target, counts under its own type
        // code.
        if (!target || target == o)
            return type;
        return target->TypeCode() == typecode::EXPRESSION ? ExpressionElementType(target) : target->TypeCode();
    }
    return type;
}

int TypeThroughAliases(dmsPassport* o)
{
    // A chain longer than the model could hold is a cycle: it ends with no object.
    for (int depth = 0; o && depth < 1024; ++depth) {
        if (o->TypeCode() == typecode::DMS_ALIAS) {
            o = o->GetParam(0);
            continue;
        }
        if (auto* ref = dynamic_cast<dmsElementRef*>(o)) {
            o = ref->Element() ? ref->Element()->GetTarget() : nullptr;
            continue;
        }
        // An expression keeps its own code here; ListElementTypeOf would turn it into a sensor or
        // a scalar.
        return o->TypeCode();
    }
    return 1;
}
