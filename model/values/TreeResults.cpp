#include "model/values/TreeResults.h"

#include "base/MekvoraException.h"

namespace {

TreeEvaluatorSteps& Steps()
{
    static TreeEvaluatorSteps steps;
    return steps;
}

}  // namespace

void SetTreeEvaluatorSteps(const TreeEvaluatorSteps& steps) { Steps() = steps; }
const TreeEvaluatorSteps& GetTreeEvaluatorSteps() { return Steps(); }

void DeduceArgument(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    out = TreeUnits{};
    if (!Steps().deduceUnits)
        throw MekvoraException();
    Steps().deduceUnits(expression, node, out);
}

void EvaluateArgument(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    out = dmsTreeResult{};
    if (!Steps().evaluateNode) {
        out.valid = false;
        return;
    }
    Steps().evaluateNode(expression, node, out, arguments);
}

std::string ExpressionOwnerName(const vdExpression& expression)
{
    return Steps().ownerName ? Steps().ownerName(expression) : std::string();
}
