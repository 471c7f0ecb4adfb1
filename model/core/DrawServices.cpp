#include "model/core/DrawServices.h"

#include <algorithm>

#include "model/core/StoreDisposal.h"

namespace Mekvora::Graphics {

namespace {
Workbench* g_workbench = nullptr;
}

// The disposal worker deletes objects whose drawings are gone already: it reaches no workbench.
Workbench* CurrentWorkbench() { return OnStoreDisposalThread() ? nullptr : g_workbench; }
void SetCurrentWorkbench(Workbench* workbench) { g_workbench = workbench; }

namespace {
DrawingBatchHooks g_batch_hooks;
}

void SetDrawingBatchHooks(DrawingBatchHooks hooks) { g_batch_hooks = hooks; }

DrawingBatch::DrawingBatch()
{
    if (g_batch_hooks.open)
        g_batch_hooks.open();
}

DrawingBatch::~DrawingBatch()
{
    if (g_batch_hooks.close)
        g_batch_hooks.close();
}

namespace {
SceneLeaveHooks g_leave_hooks;
}

void SetSceneLeaveHooks(SceneLeaveHooks hooks) { g_leave_hooks = hooks; }

SceneLeaveBatch::SceneLeaveBatch()
{
    if (g_leave_hooks.open)
        g_leave_hooks.open();
}

SceneLeaveBatch::~SceneLeaveBatch()
{
    if (g_leave_hooks.close)
        g_leave_hooks.close();
}

void RefreshDrawing(DrawObjectBase* drawing)
{
    RefreshDrawing(drawing, [drawing] { return drawing; });
}

void RefreshDrawing(DrawObjectBase* drawing, const std::function<DrawObjectBase*()>& replace)
{
    if (!drawing)
        return;
    Workbench* workbench = CurrentWorkbench();
    const bool highlighted = workbench && workbench->highlighted() == drawing;
    if (workbench)
        workbench->unregister_draw_object(drawing);
    drawing = replace();
    if (!drawing)
        return;
    drawing->update();
    if (workbench)
        workbench->register_draw_object(drawing);
    drawing->update_color();
    drawing->attach();
    drawing->update_node_mask();
    if (workbench && highlighted)
        workbench->set_highlighted(drawing);
}

void Workbench::register_draw_object(DrawObjectBase* object)
{
    if (!object)
        return;
    if (!places_.try_emplace(object, registered_.size()).second)
        repeated_ = true;
    registered_.push_back(object);
}

void Workbench::unregister_draw_object(DrawObjectBase* object)
{
    if (highlighted_ == object)
        highlighted_ = nullptr;
    if (!object)
        return;
    if (repeated_) {
        // Every occurrence goes.
        std::erase_if(registered_, [object](DrawObjectBase* o) { return o == object || o == nullptr; });
        holes_ = 0;
        places_.clear();
        repeated_ = false;
        for (std::size_t i = 0; i < registered_.size(); ++i)
            if (!places_.try_emplace(registered_[i], i).second)
                repeated_ = true;
        return;
    }
    const auto place = places_.find(object);
    if (place == places_.end())
        return;
    registered_[place->second] = nullptr;
    places_.erase(place);
    ++holes_;
}

void Workbench::settle() const
{
    if (holes_ == 0)
        return;
    std::erase(registered_, nullptr);
    holes_ = 0;
    for (std::size_t i = 0; i < registered_.size(); ++i)
        places_[registered_[i]] = i;
}

void Workbench::update_draw_objects()
{
    settle();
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

DrawableHolder::DrawingState& DrawableHolder::Drawing()
{
    if (!drawing_)
        drawing_ = std::make_unique<DrawingState>();
    return *drawing_;
}

void DrawableHolder::SetDrawFactory(Mekvora::Graphics::DrawObjectFactory factory)
{
    if (drawing_ || factory)
        Drawing().factory = std::move(factory);
}

void DrawableHolder::StoreCreator(ImageDrawCreator creator)
{
    if (drawing_ || creator)
        Drawing().creator = creator;
}

Mekvora::Graphics::DrawObjectBase* DrawableHolder::ResetDrawObject(dmsPassport& self)
{
    if (!drawing_)
        return nullptr;
    drawing_->object.reset();
    if (drawing_->factory)
        drawing_->object = drawing_->factory(self);
    return drawing_->object.get();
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
