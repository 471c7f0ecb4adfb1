#include "model/expressions/GuardedBuiltins.h"

#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/values/TreeResults.h"

namespace {

constexpr std::int32_t kAvailable = 226, kRegular = 227;

const char* NameOf(std::int32_t id) { return id == kAvailable ? "isAvailable" : "regular"; }

// Every object the expression names must be a value, a sensor or a scalar: (26,91) for the first one
// that is not.
void CheckArguments(const vdExpression& e, const vdTreeExpr* node)
{
    const dmsList* list = e.ArgumentList();
    if (!list)
        return;
    for (int i = 0; i < list->SlotCount(); ++i) {
        dmsPassport* object = list->GetParam(i);
        const int t = object ? object->GetTarget()->TypeCode() : 0;
        if (t != typecode::VALUE && t != typecode::SENSOR && t != typecode::SCALAR) {
            logErrorArg(26, 91, NameOf(node->op));
            throw MekvoraException();
        }
    }
}

void AvailableUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    CheckArguments(e, node);
    out = TreeUnits{};
}

void RegularUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    CheckArguments(e, node);
    if (node->childCount < 2)
        throw MekvoraException();
    TreeUnits second;
    e.DeduceUnits(node->child[0].get(), out);
    e.DeduceUnits(node->child[1].get(), second);
    if (out.unit.exponents != second.unit.exponents) {
        logErrorArg(26, 92, "regular");
        throw MekvoraException();
    }
    out.kind = kTreeScalar;
}

// Evaluates the child into out; false, with the messages of the attempt dropped, when it failed.
bool Attempt(vdExpression& e, const vdTreeExpr* child, dmsTreeResult& out, const double* arguments)
{
    const std::uint64_t mark = messageCount();
    bool ok = false;
    try {
        e.EvaluateNode(child, out, arguments);
        ok = out.valid;
    } catch (...) {
        ok = false;
    }
    truncateMessages(mark);
    return ok;
}

void AvailableEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    dmsTreeResult attempt;
    const bool ok = node->childCount > 0 && Attempt(e, node->child[0].get(), attempt, arguments);
    out = dmsTreeResult{};
    out.value = ok ? 1.0 : 0.0;
}

void RegularEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    if (node->childCount < 2)
        throw MekvoraException();
    if (Attempt(e, node->child[0].get(), out, arguments))
        return;
    // The fallback is evaluated unguarded: its messages stay and its failures pass on.
    e.EvaluateNode(node->child[1].get(), out, arguments);
}

}  // namespace

BuiltinUnitCallback GuardedUnitCallback(std::int32_t id)
{
    return id == kAvailable ? &AvailableUnits : (id == kRegular ? &RegularUnits : nullptr);
}

BuiltinEvalCallback GuardedEvalCallback(std::int32_t id)
{
    return id == kAvailable ? &AvailableEvaluate : (id == kRegular ? &RegularEvaluate : nullptr);
}
