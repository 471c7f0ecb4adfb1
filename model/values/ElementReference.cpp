/*
 * Picks one element out of a list by the value of an index variable. GetTarget looks the element
 * up afresh through Element on each call, while Verify goes through the same lookup step by step,
 * so that it can log which condition failed, and keeps the index and update level it found.
 */
#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

dmsObjList* ListOf(dmsPassport* p)
{
    dmsPassport* t = p ? p->GetTarget() : nullptr;
    return t && t->TypeCode() == typecode::OBJ_LIST ? dynamic_cast<dmsObjList*>(t) : nullptr;
}

// The element number the index value names: rounded half up; 0 when it is out of any range.
int ElementNumber(double value)
{
    // 2.5 gives 3 and 0.5 gives 1, but 0.4 gives 0. The range is tested before the cast, since
    // converting a double beyond int is undefined; NaN fails the test as well and becomes 0.
    const double n = std::floor(value + 0.5);
    return n >= 1.0 && n <= 2147483647.0 ? static_cast<int>(n) : 0;
}

}  // namespace

dmsPassport* dmsElementRef::Element() const
{
    dmsObjList* list = ListOf(GetParamRaw(0));
    dmsBaseVariable* index = AsVariable(GetParamRaw(1));
    double value = 0.0;
    if (!list || !index || !index->CurrentValue(value))
        return nullptr;
    const int n = ElementNumber(value);
    return n >= 1 && n <= list->ElementCount() ? list->TargetElement(n) : nullptr;
}

dmsPassport* dmsElementRef::GetTarget()
{
    // Read at the time the element is asked for, so that a list rebuilt since the check is followed.
    dmsPassport* element = Element();
    return element ? element->GetTarget() : this;
}

bool dmsElementRef::Verify()
{
    dmsPassport* listParam = GetParamRaw(0);
    dmsPassport* indexParam = GetParamRaw(1);
    // A reference with a slot still empty passes the check, although Element finds nothing for it.
    if (!listParam || !indexParam)
        return true;
    dmsObjList* list = ListOf(listParam);
    if (!list)
        return false;
    dmsBaseVariable* index = AsVariable(indexParam);
    if (!index) {
        logError(16, 67);
        return false;
    }
    if (index->UpdateLevel() != 0) {
        logError(16, 68);
        return false;
    }
    const Unit unit = index->VariableUnit();
    if (std::any_of(unit.exponents.begin(), unit.exponents.end(), [](auto e) { return e != 0; })) {
        logError(16, 67);
        return false;
    }
    double value = 0.0;
    if (!index->CurrentValue(value)) {
        logError(16, 69);
        return false;
    }
    const int n = ElementNumber(value);
    if (n < 1 || n > list->ElementCount()) {
        index_ = -1;
        updateLevel_ = 0;
        logError(16, 70);
        return false;
    }
    // Element numbers count from 1 and index_ from 0: number 3 is kept as 2.
    index_ = n - 1;
    dmsPassport* element = list->TargetElement(n);
    dmsPassport* target = element ? element->GetTarget() : nullptr;
    updateLevel_ = target && target != this ? target->UpdateLevel() : 0;
    return true;
}
