// What the road and the soil objects share: their update and redraw as drawn images, and for the complex road and
// soil the parts read from their list parameter, the simple parts those stand for and the bodies that carry them.
#pragma once

#include <algorithm>
#include <vector>

#include "base/MessageLog.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/DrawServices.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsImage.h"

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
