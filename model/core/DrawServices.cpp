#include "model/core/DrawServices.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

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

namespace {

// The creators in use, in the order first stored; a place once taken keeps its creator.
constexpr std::size_t kCreatorPlaces = 127;
std::array<std::atomic<DrawableHolder::ImageDrawCreator>, kCreatorPlaces> g_creators{};
std::atomic<std::size_t> g_creatorCount{0};
std::mutex g_creatorMutex;

// The place of the creator plus one; 0 when the table is full.
std::uint8_t CreatorPlace(DrawableHolder::ImageDrawCreator creator)
{
    const auto find = [creator](std::size_t count) -> std::uint8_t {
        for (std::size_t i = 0; i < count; ++i)
            if (g_creators[i].load(std::memory_order_acquire) == creator)
                return static_cast<std::uint8_t>(i + 1);
        return 0;
    };
    if (const std::uint8_t place = find(g_creatorCount.load(std::memory_order_acquire)))
        return place;
    const std::lock_guard lock(g_creatorMutex);
    const std::size_t count = g_creatorCount.load(std::memory_order_relaxed);
    if (const std::uint8_t place = find(count))
        return place;
    if (count == kCreatorPlaces)
        return 0;
    g_creators[count].store(creator, std::memory_order_release);
    g_creatorCount.store(count + 1, std::memory_order_release);
    return static_cast<std::uint8_t>(count + 1);
}

}  // namespace

void DrawableHolder::SetDrawFactory(Mekvora::Graphics::DrawObjectFactory factory)
{
    creator_ &= kCreatorPlace;
    if (drawing_ || factory)
        Drawing().factory = std::move(factory);
}

void DrawableHolder::UseCreatorAsFactory()
{
    if (drawing_)
        drawing_->factory = nullptr;
    creator_ |= kCreatorIsFactory;
}

DrawableHolder::ImageDrawCreator DrawableHolder::StoredCreator() const
{
    if (const std::uint8_t place = creator_ & kCreatorPlace)
        return g_creators[place - 1].load(std::memory_order_acquire);
    return drawing_ ? drawing_->creator : nullptr;
}

void DrawableHolder::StoreCreator(ImageDrawCreator creator)
{
    const std::uint8_t place = creator ? CreatorPlace(creator) : 0;
    creator_ = static_cast<std::uint8_t>((creator_ & kCreatorIsFactory) | place);
    if (drawing_ || (creator && !place))
        Drawing().creator = place ? nullptr : creator;
}

Mekvora::Graphics::DrawObjectBase* DrawableHolder::ResetDrawObject(dmsPassport& self)
{
    const bool byCreator = (creator_ & kCreatorIsFactory) != 0;
    if (drawing_)
        drawing_->object.reset();
    if (drawing_ && drawing_->factory) {
        drawing_->object = drawing_->factory(self);
    } else if (byCreator) {
        // Made apart first: a creator that makes nothing (no scene to draw in) leaves no drawing state.
        Mekvora::Graphics::DrawObjectPtr made;
        MakeDrawingFromCreator(made);
        if (made)
            Drawing().object = std::move(made);
    }
    return drawing_ ? drawing_->object.get() : nullptr;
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
