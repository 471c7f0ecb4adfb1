/*
 * Passes a group's highlighting on to the drawings of its members: both calls walk the member list
 * through one shared helper, and CreateGroupDrawObject puts the object that does this into a
 * holder.
 */
#include "model/lists/GroupDrawObject.h"

#include "model/core/dmsObjectStore.h"
#include "model/lists/dmsGroup.h"

namespace Mekvora::Graphics {

namespace {

template <class F>
void ForEachMemberDrawing(const dmsGroup& group, F&& f)
{
    // A null member, a member that is no image and an image without a draw object are passed over,
    // so f always gets a real drawing.
    for (dmsPassport* member : group.Members()) {
        dmsImage* image = member ? member->AsImage() : nullptr;
        if (DrawObjectBase* drawing = image ? image->DrawObject() : nullptr)
            f(*drawing);
    }
}

}  // namespace

void DrawObject<Group_tag>::highlight(std::uint32_t colour)
{
    ForEachMemberDrawing(*group_, [colour](DrawObjectBase& drawing) { drawing.highlight(colour); });
}

void DrawObject<Group_tag>::unhighlight()
{
    if (dmsObjectStore::IsDeletingAssembly())
        return;
    ForEachMemberDrawing(*group_, [](DrawObjectBase& drawing) { drawing.unhighlight(); });
}

void CreateGroupDrawObject(dmsImage& group, DrawObjectPtr& holder)
{
    auto* g = dynamic_cast<dmsGroup*>(&group);
    if (!g)
        return;
    holder.reset(new DrawObject<Group_tag>(*g));
}

}  // namespace Mekvora::Graphics
