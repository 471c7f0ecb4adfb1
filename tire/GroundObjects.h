// What the road and the soil objects share: their update and redraw as drawn images, the key of the values a profile
// reads, and for the complex road and soil the parts read from their list parameter, the simple parts those stand
// for and the bodies that carry them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/DrawServices.h"
#include "model/values/ModelValues.h"
#include "model/expressions/vdTreeExpr.h"
#include "model/values/dmsImage.h"
#include "model/variables/dmsBaseVariable.h"

namespace groundobjects {

// Drops the image's drawing, verifies it, and draws it afresh unless it is bound to a partner.
inline bool UpdateDrawn(dmsImage& image)
{
    image.DropDrawObject();
    if (!image.Verify())
        return false;
    if (image.Partner())
        return true;
    image.RebuildDrawing(image);
    return true;
}

// After a successful verification: a drawing the image has is made afresh, keeping its highlight.
inline void RedrawKeepingHighlight(dmsImage& image)
{
    if (!image.DrawObject())
        return;
    auto* workbench = Mekvora::Graphics::CurrentWorkbench();
    const bool highlighted = workbench && workbench->highlighted() == image.DrawObject();
    if (workbench)
        workbench->unregister_draw_object(image.DrawObject());
    image.RebuildDrawing(image);
    if (auto* drawing = image.DrawObject()) {
        drawing->update();
        if (highlighted)
            workbench->set_highlighted(drawing);
    }
}

// The bytes of a number, a code or a pointer, appended to a key.
template <class T>
void PutKey(std::string& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void PutUnitKey(std::string& key, const Unit& unit)
{
    PutKey(key, unit.factor);
    for (const std::int32_t exponent : unit.exponents)
        PutKey(key, exponent);
}

// The parse tree node by node, each with its operation, its index and its count of children (a missing child as
// an operation no node has). False for a tree that refers to the shared parts of derivative trees.
inline bool PutTreeKey(std::string& key, const vdTreeExpr* root)
{
    std::vector<const vdTreeExpr*> stack{root};
    while (!stack.empty()) {
        const vdTreeExpr* node = stack.back();
        stack.pop_back();
        if (!node) {
            PutKey(key, std::int32_t{-1});
            continue;
        }
        if (node->op == kSharedTreeNode)
            return false;
        PutKey(key, node->op);
        PutKey(key, node->index);
        PutKey(key, std::int32_t{node->ChildCount()});
        for (int k = node->ChildCount() - 1; k >= 0; --k)
            stack.push_back(node->Child(k));
    }
    return true;
}

// Appends what a value a profile reads gives it: for a number, an expression or a scalar defined by either (the
// values that stay through a run), the value it answers now and its unit; for a function of an expression, its
// text, its tree, its units and each of its operands in the same way. False for anything else (a sensor, a
// table, another kind of function, an object through a reference): the key cannot tell that it is unchanged.
inline bool PutProfileInputKey(std::string& key, dmsPassport* object, int depth = 0)
{
    if (!object || depth > 64)
        return false;
    const std::type_info& type = typeid(*object);
    if (type == typeid(dmsValue) || type == typeid(dmsExpression) || type == typeid(dmsScalar)) {
        if (type == typeid(dmsScalar)) {
            dmsPassport* definition = object->GetParam(0);
            if (!definition || definition == object ||
                (typeid(*definition) != typeid(dmsValue) && typeid(*definition) != typeid(dmsExpression)))
                return false;
            if (definition->UpdateLevel() > 0)
                return false;
        }
        auto* variable = dynamic_cast<dmsBaseVariable*>(object);
        if (!variable || object->UpdateLevel() > 0)
            return false;
        double value = 0.0;
        const bool valid = variable->CurrentValue(value);
        key += valid ? 'v' : 'n';
        PutKey(key, valid ? value : 0.0);
        PutUnitKey(key, variable->VariableUnit());
        return true;
    }
    if (type != typeid(dmsFuncExpression))
        return false;
    auto* function = static_cast<dmsFuncExpression*>(object);
    const vdExpression& expression = function->expression;
    if (!expression.root || expression.UpdateLevel() > 0)
        return false;
    key += 'f';
    PutKey(key, expression.text.size());
    key += expression.text;
    if (!PutTreeKey(key, expression.root.get()))
        return false;
    PutUnitKey(key, function->ValueUnit());
    PutKey(key, function->ArgumentCount());
    for (const Unit& unit : function->ArgumentUnits())
        PutUnitKey(key, unit);
    const dmsList* operands = expression.ArgumentList();
    const int count = operands ? operands->SlotCount() : 0;
    PutKey(key, count);
    for (int k = 0; k < count; ++k) {
        dmsPassport* operand = operands->GetParam(k);
        if (!operand) {
            key += '0';
            continue;
        }
        if (operand == object || !PutProfileInputKey(key, operand, depth + 1))
            return false;
    }
    return true;
}

// The list in `param` as `list` and its elements as `parts`. False, reported by the list's own element check when it
// holds other types, and as (group, code) with the owner named when it is empty or an element is not a Part.
template <class Part>
bool ReadListed(const dmsPassport* owner, dmsPassport* param, int elementType, int group, int code, dmsObjList*& list,
                std::vector<Part*>& parts)
{
    list = param ? dynamic_cast<dmsObjList*>(param->GetTarget()) : nullptr;
    if (!list || !list->CheckElementTypes(elementType, true, owner))
        return false;
    const int count = list->ElementCount();
    if (count == 0) {
        logErrorArg(group, code, FullDottedName(owner));
        return false;
    }
    parts.clear();
    for (int n = 1; n <= count; ++n) {
        dmsPassport* element = list->TargetElement(n);
        auto* part = element ? dynamic_cast<Part*>(element->GetTarget()) : nullptr;
        if (!part) {
            logErrorArg(group, code, FullDottedName(owner));
            return false;
        }
        parts.push_back(part);
    }
    return true;
}

// The simple parts of the parts, each once, in the order they first appear.
template <class Part, class Simple>
std::vector<Simple*> DistinctSimple(const std::vector<Part*>& parts, std::vector<Simple*> Part::*simpleParts)
{
    std::vector<Simple*> collected;
    for (const Part* part : parts)
        for (Simple* simple : part->*simpleParts)
            if (std::find(collected.begin(), collected.end(), simple) == collected.end())
                collected.push_back(simple);
    return collected;
}

// The bodies that carry the base nodes of the simple parts (a free node adds none).
template <class Simple>
std::vector<dmsPassport*> CarryingBodies(const std::vector<Simple*>& simpleParts)
{
    std::vector<dmsPassport*> bodies;
    for (Simple* simple : simpleParts)
        if (dmsNode* node = simple->BaseNode(); node && node->body)
            bodies.push_back(node->body);
    return bodies;
}

}  // namespace groundobjects
