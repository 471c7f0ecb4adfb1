// The draw object of a group: nothing of its own in the scene; highlighting it highlights the draw
// objects of the group's members, so that picking a group shows all of them.
#pragma once

#include "model/core/DrawServices.h"

class dmsGroup;
class dmsImage;

namespace Mekvora::Graphics {

struct Group_tag {};

template <class Tag>
class DrawObject;

template <>
class DrawObject<Group_tag> : public DrawObjectBase {
public:
    explicit DrawObject(dmsGroup& group) : group_(&group) {}

    // Each member that is drawn and holds a draw object, in list order (a nested group passes it on).
    void highlight(std::uint32_t colour) override;
    // The same, except while a store deletes an assembly: its members may be gone already.
    void unhighlight() override;

private:
    dmsGroup* group_;
};

// The group's drawing: a fresh group draw object in the holder, the old one released (detached and
// unregistered). Objects other than groups are left as they were.
void CreateGroupDrawObject(dmsImage& group, DrawObjectPtr& holder);

}  // namespace Mekvora::Graphics
