// The built-in functions of the expression language: the name a user writes, the id that a call
// node of the parse tree carries, the number of its description text, how many arguments the
// parser reads for a call, and the callbacks through which the evaluator deduces the unit of a call
// and evaluates it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct vdExpression;
struct vdTreeExpr;
struct TreeUnits;
struct dmsTreeResult;

// Leaves the unit of the call in out, or logs a message and throws MekvoraException.
using BuiltinUnitCallback = void (*)(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out);
// Leaves the value in out, marks out invalid, or logs a message and throws MekvoraException;
// arguments are the five argument values of the expression itself.
using BuiltinEvalCallback = void (*)(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out,
                                     const double* arguments);

struct BuiltinFunctionEntry {
    std::int32_t id = 0;
    const char* name = "";
    std::uint16_t textId = 0;
    // -1: as many as the called function object has (id 3 only).
    int argumentCount = 1;
    BuiltinUnitCallback unitCallback = nullptr;  // none: the evaluator's own rule
    BuiltinEvalCallback evalCallback = nullptr;
};

// Sorted by ascending id, unique ids; filled once and never changed.
const std::vector<BuiltinFunctionEntry>& BuiltinFunctionTable();

// The id of the built-in function of that name (compared byte for byte); 1 when there is none.
// The entry of id 3 has no name and is never found.
std::int32_t FindBuiltinFunctionId(std::string_view name);

// The entry of an id, or null.
const BuiltinFunctionEntry* FindBuiltinFunction(std::int32_t id);

// The name of the built-in of that id; empty when there is none.
const char* BuiltinFunctionName(std::int32_t id);

inline constexpr std::int32_t kBuiltinFirstId = 201;
inline constexpr std::int32_t kBuiltinLastId = 243;
inline constexpr std::int32_t kBuiltinObjectState = 229;
inline constexpr std::int32_t kBuiltinCurrentPlatform = 230;
