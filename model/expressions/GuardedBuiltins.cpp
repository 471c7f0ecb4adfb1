/*
 * Lets an expression survive the failure of one of its parts, and tests whether an object's
 * parameter holds a given flag. The units callbacks check the arguments and log what they refuse;
 * the evaluate callbacks compute the value. Both guarded functions run their first argument
 * through Attempt, which turns exceptions and invalid results into false and cuts the message log
 * back. The flag test resolves object, flag and parameter in QueryOf for the units check and again
 * for each evaluation, so nothing is kept between the two.
 */
#include "model/expressions/GuardedBuiltins.h"

#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/values/TreeResults.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr std::int32_t kAvailable = 226, kRegular = 227, kObjectState = 229;
// The last key is included in the search in QueryOf.
constexpr int kLastKey = 2730;

const char* NameOf(std::int32_t id) { return id == kAvailable ? "isAvailable" : "regular"; }

// Every object the expression names must be a value, a sensor or a scalar: (26,91) for the first one
// that is not.
void CheckArguments(const vdExpression& e, const vdTreeExpr* node)
{
    // The list belongs to the whole expression, so an object named outside this call is checked
    // too. An expression without a list passes.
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

// The argument's own units are not deduced, since the result is 1 or 0 whatever the argument
// measures.
void AvailableUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    CheckArguments(e, node);
    out = TreeUnits{};
}

void RegularUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    CheckArguments(e, node);
    if (node->ChildCount() < 2)
        throw MekvoraException();
    TreeUnits second;
    e.DeduceUnits(node->Child(0), out);
    e.DeduceUnits(node->Child(1), second);
    // Only the exponents are compared, so two lengths with different factors go together. The
    // result keeps the unit of the first argument.
    if (out.unit.exponents != second.unit.exponents) {
        logErrorArg(26, 92, "regular");
        throw MekvoraException();
    }
    out.kind = kTreeScalar;
}

// Evaluates the child into out; false, with the messages of the attempt dropped, when it failed.
bool Attempt(vdExpression& e, const vdTreeExpr* child, dmsTreeResult& out, const double* arguments)
{
    // The mark must be taken before the evaluation, because everything logged after it is dropped,
    // on success as well as on failure.
    const std::uint64_t mark = messageCount();
    bool ok = false;
    try {
        e.EvaluateNode(child, out, arguments);
        // Failure can show in two ways, as an exception or as an invalid result, and both end as
        // false.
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
    // The attempt has its own result, so nothing a failed evaluation leaves behind reaches out. A
    // call without arguments gives 0.
    const bool ok = node->ChildCount() > 0 && Attempt(e, node->Child(0), attempt, arguments);
    out = dmsTreeResult{};
    out.value = ok ? 1.0 : 0.0;
}

void RegularEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    if (node->ChildCount() < 2)
        throw MekvoraException();
    // On success the attempt has already filled out; on failure the same result is handed to the
    // fallback.
    if (Attempt(e, node->Child(0), out, arguments))
        return;
    // The fallback is evaluated unguarded: its messages stay and its failures pass on.
    e.EvaluateNode(node->Child(1), out, arguments);
}

// objectState(object, flag): the object named by the first object reference (the first object of the
// expression when none is), and the flag object named by the second argument.
struct StateQuery {
    dmsPassport* object = nullptr;
    int flag = 0;
    int parameter = -1;  // the object's parameter of the one key that takes the flag
    int fits = 0;        // how many keys fit
};

StateQuery QueryOf(const vdExpression& e, const vdTreeExpr* node)
{
    StateQuery q;
    for (int k = 0; k < node->ChildCount() && !q.object; ++k)
        if (node->Child(k) && node->Child(k)->op == 2)
            q.object = e.NodeObject(node->Child(k));
    if (!q.object)
        if (const dmsList* list = e.ArgumentList(); list && list->SlotCount() > 0)
            q.object = list->GetParam(0);
    dmsPassport* flag =
        node->ChildCount() > 1 && node->Child(1) && node->Child(1)->op == 2 ? e.NodeObject(node->Child(1)) : nullptr;
    const auto* holder = dynamic_cast<const dmsFlagHolder*>(flag);
    // Returning here leaves fits at 0, which both callers refuse before they use the object, so a
    // null object is never followed.
    if (!q.object || !flag || flag->TypeCode() != typecode::FLAG || !holder)
        return q;
    q.object = q.object->GetTarget();
    q.flag = holder->FlagValue();
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return q;
    // A key fits when it allows the flag value and the object's type and method have a parameter
    // for it. The scan goes on after the first hit to expose ambiguity: if keys 12 and 40 both
    // fit, fits is 2 and parameter belongs to key 12.
    for (int key = 0; key <= kLastKey; ++key) {
        if (!dictionary->IsFlagValueAllowed(key, q.flag))
            continue;
        const int parameter = dictionary->FindParamByKey(q.object->TypeCode(), q.object->MethodCode(), key);
        if (parameter == -1)
            continue;
        if (++q.fits == 1)
            q.parameter = parameter;
    }
    return q;
}

void ObjectStateUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    // With no fitting key there is nothing to test, and with several it is unclear which parameter
    // is meant, so exactly one is required.
    if (QueryOf(e, node).fits != 1) {
        logErrorArg(26, 91, "objectState");
        throw MekvoraException();
    }
    out = TreeUnits{};
}

void ObjectStateEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double*)
{
    const StateQuery q = QueryOf(e, node);
    // Evaluation needs at least one fit; parameter is that of the lowest fitting key.
    if (q.fits < 1)
        throw MekvoraException();
    out = dmsTreeResult{};
    out.value = q.object->FlagEquals(q.parameter, q.flag) ? 1.0 : 0.0;
}

}  // namespace

BuiltinUnitCallback GuardedUnitCallback(std::int32_t id)
{
    if (id == kObjectState)
        return &ObjectStateUnits;
    // Id 228 lies between the handled ids but is not one of them, so it gets null; a range test
    // would wrongly include it.
    return id == kAvailable ? &AvailableUnits : (id == kRegular ? &RegularUnits : nullptr);
}

BuiltinEvalCallback GuardedEvalCallback(std::int32_t id)
{
    if (id == kObjectState)
        return &ObjectStateEvaluate;
    return id == kAvailable ? &AvailableEvaluate : (id == kRegular ? &RegularEvaluate : nullptr);
}
