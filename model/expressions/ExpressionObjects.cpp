// The model objects that carry an expression: the expression variable and the function of up to five
// declared arguments.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"

std::string dmsExpression::GetRefText() const
{
    if (expression.ArgumentList())
        return expression.text;
    if (const dmsPassport* target = GetParam(0))
        return target->GetRefText();
    return {};
}

bool dmsExpression::Verify()
{
    dmsPassport* q = GetParam(0);
    if (!q)
        return true;
    if (expression.ArgumentList()) {
        const vdExpression::Answer answer = expression.CalcWithUnits(unit_, value_);
        updateLevel_ = expression.UpdateLevel();
        if (!answer.completed || !answer.valid)
            return false;
        // Finite operands can overflow (1e200 * 1e200): the value is refused as an entered number beyond the
        // range of doubles is.
        if (std::fabs(value_) > DBL_MAX) {
            char limit[400];
            std::snprintf(limit, sizeof limit, "%f", DBL_MAX);
            logErrorArg(26, 46, limit);
            return false;
        }
        return true;
    }
    if (!q->Update() || !q->Verify())
        return false;
    if (q->UpdateLevel() != 0) {
        logErrorArg(26, 98, FullDottedName(this));
        return false;
    }
    dmsBaseVariable* variable = AsVariable(q);
    if (!variable)
        return false;
    unit_ = variable->VariableUnit();
    return variable->CurrentValue(value_);
}

bool dmsFuncExpression::Verify()
{
    std::unique_ptr<vdTreeExpr> tree = std::move(expression.root);
    expression.Clear();
    expression.root = std::move(tree);
    if (argumentUnits_.size() > kMaxFunctionArguments) {
        logErrorArg(26, 11, expression.OwnerName());
        return false;
    }
    smoothness_ = expression.SmoothnessOrder(expression.root.get());
    auto report = [&](int code) {
        const std::string name = expression.OwnerName();
        if (!name.empty())
            logErrorArg(26, code, name);
        return false;
    };
    TreeUnits units;
    try {
        expression.DeduceUnits(expression.root.get(), units);
    } catch (const MekvoraException&) {
        return report(60);
    }
    if (units.kind != kTreeScalar)
        return report(63);
    valueUnit_ = units.unit;
    dmsPassport* list = GetParam(0);
    if (list && (!list->Update() || expression.UpdateLevel() != 0))
        return report(60);
    return true;
}

bool dmsFuncExpression::Calc(double* out, double x0, double x1, double x2, double x3, double x4)
{
    const double x[5] = {x0, x1, x2, x3, x4};
    dmsTreeResult result;
    try {
        expression.EvaluateNode(expression.root.get(), result, x);
    } catch (const MekvoraException&) {
        result.valid = false;
    }
    expression.result = result;
    if (result.valid) {
        *out = result.value;
        return true;
    }
    logErrorArgs2(26, 19, FullDottedName(this), PointText(x0, x1, x2, x3, x4));
    return false;
}

void dmsFuncExpression::ReportDerivative(int code, std::initializer_list<unsigned> indices, double x0, double x1,
                                         double x2, double x3, double x4)
{
    logError(26, code);
    addMessageArg(FullDottedName(this));
    addMessageArg(PointText(x0, x1, x2, x3, x4));
    for (unsigned index : indices)
        addMessageIntArg(static_cast<std::int32_t>(index));
}

namespace {

// A derivative of the root at the point; evaluator failures are no value.
bool Stored(vdExpression& e, int order, unsigned i, unsigned j, unsigned k, const double* x, double& value)
{
    try {
        return e.EvaluateStored(e.root.get(), order, static_cast<int>(i), static_cast<int>(j), static_cast<int>(k), x,
                                value);
    } catch (const MekvoraException&) {
        return false;
    }
}

}  // namespace

bool dmsFuncExpression::CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    const double x[5] = {x0, x1, x2, x3, x4};
    double value = 0.0;
    if (i < argumentUnits_.size() && Stored(expression, 1, i, 0, 0, x, value)) {
        *out = value;
        return true;
    }
    ReportDerivative(20, {i}, x0, x1, x2, x3, x4);
    return false;
}

bool dmsFuncExpression::CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    return CalcD2Mixed(out, i, i, x0, x1, x2, x3, x4);
}

bool dmsFuncExpression::CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                                    double x4)
{
    if (i < j)
        std::swap(i, j);
    const double x[5] = {x0, x1, x2, x3, x4};
    double value = 0.0;
    if (i < argumentUnits_.size() && Stored(expression, 2, i, j, 0, x, value)) {
        *out = value;
        return true;
    }
    ReportDerivative(23, {i, j}, x0, x1, x2, x3, x4);
    return false;
}

bool dmsFuncExpression::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2,
                               double x3, double x4)
{
    unsigned s[3] = {i, j, k};
    std::sort(s, s + 3, [](unsigned a, unsigned b) { return a > b; });
    const double x[5] = {x0, x1, x2, x3, x4};
    double value = 0.0;
    if (s[0] < argumentUnits_.size() && Stored(expression, 3, s[0], s[1], s[2], x, value)) {
        *out = value;
        return true;
    }
    ReportDerivative(22, {s[0], s[1], s[2]}, x0, x1, x2, x3, x4);
    return false;
}

bool dmsFuncExpression::UsesAllArguments()
{
    const std::size_t n = argumentUnits_.size();
    usedArguments_.assign(n, false);
    auto unmarked = static_cast<std::uint8_t>(n);
    if (!expression.root)
        return unmarked == 0;
    return expression.root->MarkUsedArguments(usedArguments_, unmarked);
}
