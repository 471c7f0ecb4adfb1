#include "model/expressions/FunctionCalls.h"

#include <array>
#include <cmath>

#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"

namespace {

bool IsDerivative(const vdTreeExpr* node)
{
    return node && (node->op == kBuiltinDerivative || node->op == kBuiltinDerivativeBy);
}

const vdTreeExpr* FirstChild(const vdTreeExpr* node) { return node->Child(0); }

int ChainLength(const vdTreeExpr* node)
{
    int n = 0;
    for (; IsDerivative(node); node = FirstChild(node))
        ++n;
    return n;
}

// The first node below a chain of derivatives that is none: the call a written _D(_D(f(x))) differentiates.
const vdTreeExpr* BelowChain(const vdTreeExpr* node)
{
    while (IsDerivative(node))
        node = FirstChild(node);
    return node;
}

dmsFunction* CalledFunction(const vdExpression& e, const vdTreeExpr* node)
{
    if (!node || node->op != kCallFunctionObject)
        return nullptr;
    return AsFunction(e.NodeObject(node));
}

[[noreturn]] void Throw() { throw MekvoraException(); }

// The argument number written as the second child of _Di, truncated toward zero and counted from 0;
// false when it has no value.
bool ArgumentNumber(vdExpression& e, const vdTreeExpr* node, const double* arguments, int& k)
{
    dmsTreeResult number;
    EvaluateArgument(e, node->Child(1), number, arguments);
    if (!number.valid || !std::isfinite(number.value) || std::fabs(number.value) > 2147483647.0)
        return false;
    k = static_cast<int>(std::trunc(number.value)) - 1;
    return true;
}

// Evaluates the argument subtrees of a call, last first, into x; false when one has no value.
bool CallArguments(vdExpression& e, const vdTreeExpr* call, const dmsFunction& f, const double* arguments,
                   std::array<double, 5>& x)
{
    x.fill(0.0);
    const int m = std::min(f.ArgumentCount(), std::min(call->ChildCount(), kMaxFunctionArguments));
    for (int i = m - 1; i >= 0; --i) {
        dmsTreeResult r;
        EvaluateArgument(e, call->Child(i), r, arguments);
        if (!r.valid)
            return false;
        x[i] = r.value;
    }
    return true;
}

void CallUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    dmsFunction* f = CalledFunction(e, node);
    dmsPassport* object = e.NodeObject(node);
    auto report = [&]() {
        logErrorArgs2(26, 5, e.OwnerName(), FullDottedName(object));
        Throw();
    };
    if (!f) {
        logError(0, 22);
        addMessageIntArg(0);
        addMessageIntArg(0);
        addMessageIntArg(0);
        Throw();
    }
    const int m = f->ArgumentCount();
    if (node->ChildCount() < m)
        report();
    for (int i = m - 1; i >= 0; --i) {
        TreeUnits argument;
        DeduceArgument(e, node->Child(i), argument);
        if (argument.kind != kTreeScalar || !argument.unit.sameDimension(f->ArgumentUnit(i)))
            report();
    }
    out = TreeUnits{};
    out.unit = f->ValueUnit();
}

void CallEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    dmsFunction* f = CalledFunction(e, node);
    std::array<double, 5> x{};
    if (!f || !CallArguments(e, node, *f, arguments, x)) {
        out.valid = false;
        return;
    }
    double value = 0.0;
    out.valid = f->CalcWithArgs(&value, kMaxFunctionArguments, x.data());
    out.value = out.valid ? value : 0.0;
}

// The chain may not ask for more derivatives than the innermost call has, nor more than three.
void CheckChainOrder(vdExpression& e, const vdTreeExpr* node)
{
    // The whole chain is measured against the call below it: each derivative node of the chain would
    // lower the order of the call a second time.
    const int n = ChainLength(node);
    if (n > kMaxDerivativeChain || n > e.SmoothnessOrder(BelowChain(node))) {
        logErrorArgInt(26, 37, "", n);
        Throw();
    }
}

void DerivativeUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    CheckChainOrder(e, node);
    // A written chain differentiates the call below it again: its unit is the inner derivative's,
    // divided once more by the argument unit.
    const vdTreeExpr* inner = FirstChild(node);
    const vdTreeExpr* call = BelowChain(node);
    dmsFunction* f = CalledFunction(e, call);
    if (!f) {
        dmsPassport* object = call && (call->op == 2 || call->op == 3) ? e.NodeObject(call) : nullptr;
        logErrorArg(26, 35, object ? FullDottedName(object) : std::string());
        Throw();
    }
    const Unit u = f->ArgumentCount() > 0 ? f->ArgumentUnit(0) : f->ValueUnit();
    if (f->ArgumentCount() > 1) {
        logErrorArg(26, 35, "");
        Throw();
    }
    DeduceArgument(e, inner, out);
    out.unit /= u;
}

void DerivativeByUnits(vdExpression& e, const vdTreeExpr* node, TreeUnits& out)
{
    CheckChainOrder(e, node);
    const vdTreeExpr* number = node->Child(1);
    if (!number || number->op != 2 || number->ChildCount() != 0) {
        logError(26, 52);
        Throw();
    }
    DeduceArgument(e, number, out);
    if (out.kind != kTreeScalar || !out.unit.isDimensionless()) {
        logErrorArgs2(26, 6, e.OwnerName(), "_Di");
        Throw();
    }
    int k = 0;
    if (!ArgumentNumber(e, node, nullptr, k))
        Throw();
    const vdTreeExpr* inner = FirstChild(node);
    if (dmsFunction* f = CalledFunction(e, BelowChain(node))) {
        if (k < 0 || k >= f->ArgumentCount()) {
            logError(26, 51);
            Throw();
        }
        DeduceArgument(e, inner, out);
        out.unit /= f->ArgumentUnit(k);
        return;
    }
    logErrorArg(26, 35, e.OwnerName());
    Throw();
}

void DerivativeEvaluate(vdExpression& e, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    std::array<int, kMaxDerivativeChain> k{};
    int n = 0;
    const vdTreeExpr* q = node;
    for (; IsDerivative(q); q = FirstChild(q), ++n) {
        // A chain past the third order has no derivative to give; it is refused, never shortened.
        if (n >= kMaxDerivativeChain) {
            out.valid = false;
            return;
        }
        if (q->op == kBuiltinDerivative) {
            k[n] = q->index;
        } else if (!ArgumentNumber(e, q, arguments, k[n])) {
            out.valid = false;
            return;
        }
    }
    dmsFunction* f = CalledFunction(e, q);
    std::array<double, 5> x{};
    if (!f || n == 0 || !CallArguments(e, q, *f, arguments, x)) {
        out.valid = false;
        return;
    }
    for (int i = 0; i < n; ++i)
        if (k[i] < 0 || k[i] >= kMaxFunctionArguments) {
            out.valid = false;
            return;
        }
    const auto k1 = static_cast<unsigned>(k[0]), k2 = static_cast<unsigned>(k[1]), k3 = static_cast<unsigned>(k[2]);
    double value = 0.0;
    bool ok = false;
    if (n == 1)
        ok = f->CalcD1(&value, k1, x[0], x[1], x[2], x[3], x[4]);
    else if (n == 2 && k1 == k2)
        ok = f->CalcD2(&value, k1, x[0], x[1], x[2], x[3], x[4]);
    else if (n == 2)
        ok = f->CalcD2Mixed(&value, k1, k2, x[0], x[1], x[2], x[3], x[4]);
    else
        ok = f->CalcD3(&value, k1, k2, k3, x[0], x[1], x[2], x[3], x[4]);
    // A derivative the function cannot give is no value, never a zero.
    out.valid = ok;
    out.value = ok ? value : 0.0;
}

}  // namespace

BuiltinUnitCallback CallUnitCallback(std::int32_t id)
{
    switch (id) {
    case kCallFunctionObject: return &CallUnits;
    case kBuiltinDerivative: return &DerivativeUnits;
    case kBuiltinDerivativeBy: return &DerivativeByUnits;
    default: return nullptr;
    }
}

BuiltinEvalCallback CallEvalCallback(std::int32_t id)
{
    switch (id) {
    case kCallFunctionObject: return &CallEvaluate;
    case kBuiltinDerivative:
    case kBuiltinDerivativeBy: return &DerivativeEvaluate;
    default: return nullptr;
    }
}
