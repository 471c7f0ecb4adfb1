/*
 * Passes highlighting of a list on to the drawings its elements stand for; both calls share one
 * walk over the elements and differ in what they do to each drawing.
 */
#include "model/lists/ListDrawObject.h"

#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsImage.h"

namespace Mekvora::Graphics {

namespace {

template <class F>
void ForEachElementDrawing(const dmsObjList& list, F&& f)
{
    // Elements are numbered from 1, so the last one is ElementCount() itself; an empty list makes
    // no pass.
    for (int n = 1; n <= list.ElementCount(); ++n) {
        dmsPassport* target = list.TargetElement(n);
        dmsImage* image = target ? target->AsImage() : nullptr;
        if (DrawObjectBase* drawing = image ? image->DrawObject() : nullptr)
            f(*drawing);
    }
}

}  // namespace

void DrawObject<List_tag>::highlight(std::uint32_t colour)
{
    ForEachElementDrawing(*list_, [colour](DrawObjectBase& drawing) { drawing.highlight(colour); });
}

void DrawObject<List_tag>::unhighlight()
{
    // Asked before the walk starts, because the walk itself already calls into every target.
    if (dmsObjectStore::IsDeletingAssembly())
        return;
    ForEachElementDrawing(*list_, [](DrawObjectBase& drawing) { drawing.unhighlight(); });
}

void CreateListDrawObject(dmsObjList& list, DrawObjectPtr& holder) { holder.reset(new DrawObject<List_tag>(list)); }

}  // namespace Mekvora::Graphics
