#include "model/values/PairDrawObject.h"

#include "model/core/dmsObjectStore.h"
#include "model/values/dmsImage.h"
#include "model/values/dmsPair.h"

namespace Mekvora::Graphics {

namespace {

template <class F>
void ForEachMemberDrawing(const dmsPair& pair, F&& f)
{
    for (dmsPassport* member : {pair.First(), pair.Second()}) {
        dmsImage* image = member ? member->AsImage() : nullptr;
        if (DrawObjectBase* drawing = image ? image->DrawObject() : nullptr)
            f(*drawing);
    }
}

}  // namespace

void DrawObject<Pair_tag>::highlight(std::uint32_t colour)
{
    ForEachMemberDrawing(*pair_, [colour](DrawObjectBase& drawing) { drawing.highlight(colour); });
}

void DrawObject<Pair_tag>::unhighlight()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (dmsObjectStore::IsDeletingAssembly() || (store && store->clearing))
        return;
    ForEachMemberDrawing(*pair_, [](DrawObjectBase& drawing) { drawing.unhighlight(); });
}

}  // namespace Mekvora::Graphics
