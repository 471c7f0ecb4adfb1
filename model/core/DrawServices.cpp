#include "model/core/DrawServices.h"

#include <algorithm>

namespace Mekvora::Graphics {

namespace {
Workbench* g_workbench = nullptr;
}

Workbench* CurrentWorkbench() { return g_workbench; }
void SetCurrentWorkbench(Workbench* workbench) { g_workbench = workbench; }

void Workbench::unregister_draw_object(DrawObjectBase* object)
{
    registered_.erase(std::remove(registered_.begin(), registered_.end(), object), registered_.end());
    if (highlighted_ == object)
        highlighted_ = nullptr;
}

void Workbench::update_draw_objects()
{
    for (auto* o : registered_)
        o->update();
}

void DrawObjectDeleter::operator()(DrawObjectBase* object) const
{
    if (!object)
        return;
    if (auto* workbench = CurrentWorkbench())
        workbench->unregister_draw_object(object);
    delete object;
}

}  // namespace Mekvora::Graphics

void DrawableHolder::SetDrawFactory(Mekvora::Graphics::DrawObjectFactory factory)
{
    if (factory_)
        *factory_ = std::move(factory);
    else if (factory)
        factory_ = std::make_unique<Mekvora::Graphics::DrawObjectFactory>(std::move(factory));
}

Mekvora::Graphics::DrawObjectBase* DrawableHolder::ResetDrawObject(dmsPassport& self)
{
    drawObject_.reset();
    if (factory_ && *factory_)
        drawObject_ = (*factory_)(self);
    return drawObject_.get();
}

void DrawableHolder::RebuildDrawing(dmsPassport& self)
{
    auto* object = ResetDrawObject(self);
    if (!object)
        return;
    if (auto* workbench = Mekvora::Graphics::CurrentWorkbench())
        workbench->register_draw_object(object);
    object->update_color();
    object->attach();
    object->update_node_mask();
}
