// The draw object of an object list: nothing of its own in the scene; highlighting it highlights the
// drawings of what the list's elements stand for, so that picking a list shows all of them.
#pragma once

#include "model/core/DrawServices.h"

class dmsObjList;

namespace Mekvora::Graphics {

struct List_tag {};

template <class Tag>
class DrawObject;

template <>
class DrawObject<List_tag> : public DrawObjectBase {
public:
    explicit DrawObject(dmsObjList& list) : list_(&list) {}

    // Each element target that is drawn and holds a draw object, in list order.
    void highlight(std::uint32_t colour) override;
    // The same, except while a store deletes an assembly: the targets may be gone already.
    void unhighlight() override;

private:
    dmsObjList* list_;
};

// The list's drawing: a fresh list draw object in the holder, the old one released (unregistered and
// deleted).
void CreateListDrawObject(dmsObjList& list, DrawObjectPtr& holder);

}  // namespace Mekvora::Graphics
