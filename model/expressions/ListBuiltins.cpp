#include "model/expressions/ListBuiltins.h"

#include <cmath>
#include <limits>

#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

constexpr std::int32_t kSum = 235, kProd = 236, kMaxList = 237, kMinList = 238, kMaxAbsList = 239, kMinAbsList = 240,
                       kInnerProd = 241;

[[noreturn]] void Throw() { throw MekvoraException(); }

// The object list named by argument k of the call, or null.
dmsObjList* ListArgument(const vdExpression& e, const vdTreeExpr* node, int k)
{
    if (!node || k >= node->ChildCount() || !node->Child(k))
        return nullptr;
    dmsPassport* object = e.NodeObject(node->Child(k));
    return dynamic_cast<dmsObjList*>(object ? object->GetTarget() : nullptr);
}

// The non-empty list of argument k with the common unit of its elements; (26,6) for no list or an
// empty one, (26,86) logged by the evaluator for elements of different units.
dmsObjList* CheckedList(vdExpression& e, const vdTreeExpr* node, int k, Unit& unit)
{
    dmsObjList* list = ListArgument(e, node, k);
    if (!list || list->ElementCount() < 1) {
        logErrorArgs2(26, 6, e.OwnerName(), BuiltinFunctionName(node->op));
        Throw();
    }
    if (!vdExpression::EvaluateListArgument(list, node, unit))
        Throw();
    return list;
}

void FoldUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    Unit unit;
    dmsObjList* list = CheckedList(e, node, 0, unit);
    out = TreeUnits{};
    out.unit = unit;
    if (node->op == kProd) {
        // A product of n values of unit u has the unit u to the power n; beyond one element it is no
        // longer u's quantity, so it is written and converted by its exponents.
        const int n = list->ElementCount();
        for (auto& exponent : out.unit.exponents)
            exponent *= n;
        out.unit.factor = std::pow(unit.factor, n);
        if (n != 1) {
            out.unit.quantityCode = 0;
            out.unit.index = -1;
        }
    }
}

void InnerProdUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    Unit first, second;
    dmsObjList* a = CheckedList(e, node, 0, first);
    dmsObjList* b = CheckedList(e, node, 1, second);
    if (a->ElementCount() != b->ElementCount()) {
        logErrorArgs2(16, 98, FullDottedName(a), FullDottedName(b));
        Throw();
    }
    out = TreeUnits{};
    out.unit = first;
    out.unit *= second;
}

void FoldEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double*)
{
    double result = 0.0;
    switch (node->op) {
    case kSum: result = 0.0; break;
    case kProd: result = 1.0; break;
    case kMaxList: result = std::numeric_limits<double>::lowest(); break;
    case kMaxAbsList: result = 0.0; break;  // no absolute value is below 0: a list of zeros gives 0
    default: result = std::numeric_limits<double>::max(); break;
    }
    out.valid = false;
    out.value = 0.0;
    dmsObjList* list = ListArgument(e, node, 0);
    if (!list)
        return;
    for (int n = 1; n <= list->ElementCount(); ++n) {
        dmsBaseVariable* v = AsVariable(list->TargetElement(n));
        double x = 0.0;
        if (!v || !v->CurrentValue(x))
            return;
        switch (node->op) {
        case kSum: result += x; break;
        case kProd: result *= x; break;
        case kMaxList: result = std::max(result, x); break;
        case kMinList: result = std::min(result, x); break;
        case kMaxAbsList: result = std::max(result, std::fabs(x)); break;
        default: result = std::min(result, std::fabs(x)); break;
        }
    }
    out.valid = true;
    out.value = result;
}

void InnerProdEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double*)
{
    dmsObjList* a = ListArgument(e, node, 0);
    dmsObjList* b = ListArgument(e, node, 1);
    if (!a || !b)
        Throw();
    double result = 0.0;
    for (int n = 1; n <= a->ElementCount(); ++n) {
        dmsBaseVariable* x = AsVariable(a->TargetElement(n));
        dmsBaseVariable* y = AsVariable(b->TargetElement(n));
        double u = 0.0, v = 0.0;
        if (!x || !y || !x->CurrentValue(u) || !y->CurrentValue(v))
            Throw();
        result += u * v;
    }
    out.valid = true;
    out.value = result;
}

}  // namespace

BuiltinUnitCallback ListUnitCallback(std::int32_t id)
{
    if (id == kInnerProd)
        return &InnerProdUnits;
    return id >= kSum && id <= kMinAbsList ? &FoldUnits : nullptr;
}

BuiltinEvalCallback ListEvalCallback(std::int32_t id)
{
    if (id == kInnerProd)
        return &InnerProdEvaluate;
    return id >= kSum && id <= kMinAbsList ? &FoldEvaluate : nullptr;
}
