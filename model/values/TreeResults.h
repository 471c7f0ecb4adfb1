// The records of the expression evaluator that the built-in callbacks receive and fill, and the
// steps through which a callback deduces and evaluates its arguments. The evaluator installs those
// steps; without it an argument has no value and no unit.
#pragma once

#include <cstdint>
#include <string>

#include "base/MassInertia.h"
#include "base/Unit.h"

struct vdExpression;
struct vdTreeExpr;

inline constexpr std::int32_t kTreeScalar = 0;
inline constexpr std::int32_t kTreeMassInertia = 1;

// The result of evaluating a node; a fresh one is valid, scalar and zero.
struct dmsTreeResult {
    bool valid = true;
    std::int32_t kind = kTreeScalar;
    double value = 0.0;
    MassInertia massInertia;

    // Written out so that a fresh result, which every node of every evaluation starts from, is stored field by
    // field (an implicit one is filled as a block, which costs more than a leaf's whole evaluation).
    dmsTreeResult() noexcept {}
};

// The unit of a node; a fresh one is scalar and dimensionless.
struct TreeUnits {
    std::int32_t kind = kTreeScalar;
    Unit unit;
};

// The evaluator's steps on a subtree of the same expression.
struct TreeEvaluatorSteps {
    // Deduces the kind and unit of a node; logs and throws MekvoraException on a mismatch.
    void (*deduceUnits)(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out) = nullptr;
    // Evaluates a node with the expression's five argument values (null: five zeros).
    void (*evaluateNode)(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out,
                         const double* arguments) = nullptr;
    // The name messages give the expression: the full dotted name of its first named owner, or "".
    std::string (*ownerName)(const vdExpression& expression) = nullptr;
};
void SetTreeEvaluatorSteps(const TreeEvaluatorSteps& steps);
const TreeEvaluatorSteps& GetTreeEvaluatorSteps();

// The steps as the callbacks take them. Without an installed evaluator, deducing throws
// MekvoraException (nothing logged), evaluating gives an invalid result and the owner name is "".
void DeduceArgument(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out);
void EvaluateArgument(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments);
std::string ExpressionOwnerName(const vdExpression& expression);
