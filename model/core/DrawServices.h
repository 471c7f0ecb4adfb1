// How model objects reach their drawing: a draw object made by a factory the graphics layer installs,
// and the workbench registry of the active project. Without a graphics layer no draw object is made
// and the registry is empty, so tests and batch runs need no scene.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class dmsPassport;
class dmsImage;

namespace Mekvora::Graphics {

class DrawObjectBase {
public:
    virtual ~DrawObjectBase() = default;
    virtual void update() {}
    virtual void attach() {}
    virtual void update_color() {}
    virtual void update_node_mask() {}
    virtual void show_label(bool) {}
    // Shows the object picked or selected in the colour (a COLORREF), and back as it was.
    virtual void highlight(std::uint32_t /*colour*/) {}
    virtual void unhighlight() {}

    // What the drawing was made for, where a change of it needs a new drawing (a marker style, a knot
    // count); the model object compares it at its check.
    std::any draw_style;
};

// The workbench of the active project as the model sees it: the registry of draw objects.
class Workbench {
public:
    virtual ~Workbench() = default;
    virtual void register_draw_object(DrawObjectBase* object);
    virtual void unregister_draw_object(DrawObjectBase* object);
    virtual void set_highlighted(DrawObjectBase* object) { highlighted_ = object; }
    DrawObjectBase* highlighted() const { return highlighted_; }
    virtual void update_draw_objects();
    virtual void redraw() {}
    const std::vector<DrawObjectBase*>& registered() const
    {
        settle();
        return registered_;
    }

private:
    // An unregistered drawing leaves a hole, closed with the others at the list's next use: a store's thousands
    // of drawings going one by one (or each refreshed out and back in) would each search and shift the list.
    void settle() const;

    mutable std::vector<DrawObjectBase*> registered_;
    // Where each drawing registered once stands in the list; a drawing registered twice is looked for.
    mutable std::unordered_map<const DrawObjectBase*, std::size_t> places_;
    mutable std::size_t holes_ = 0;
    bool repeated_ = false;
    DrawObjectBase* highlighted_ = nullptr;
};

Workbench* CurrentWorkbench();
void SetCurrentWorkbench(Workbench* workbench);
// Updates a drawing in place: out of the current workbench's registry, updated, back in with its colour,
// scene attachment and mask, and highlighted again if it was. Nothing for no drawing.
void RefreshDrawing(DrawObjectBase* drawing);
// The same, with a step run while the drawing is out of the registry that may replace it; the step answers the
// drawing that goes back in (none: nothing goes back). A replacing drawing takes over the highlight.
void RefreshDrawing(DrawObjectBase* drawing, const std::function<DrawObjectBase*()>& replace);

// While a drawing batch is open, the graphics layer may leave the slow part of new drawings (faceting kernel
// bodies) to worker threads and finish them, in the order they were made, when the outermost batch closes.
// A model's reading opens one. Without a graphics layer (tests, batch runs) a batch does nothing.
struct DrawingBatchHooks {
    void (*open)() = nullptr;
    void (*close)() = nullptr;
};
void SetDrawingBatchHooks(DrawingBatchHooks hooks);

class DrawingBatch {
public:
    DrawingBatch();
    ~DrawingBatch();
    DrawingBatch(const DrawingBatch&) = delete;
    DrawingBatch& operator=(const DrawingBatch&) = delete;
};

// While a scene-leave batch is open (a whole store's objects going at once), the drawings that go leave their scene
// groups together when the outermost batch closes: one pass over each group instead of one search and shift of
// the group for every drawing. Nothing may be drawn or picked while it is open. The graphics install the hooks.
struct SceneLeaveHooks {
    void (*open)() = nullptr;
    void (*close)() = nullptr;
};
void SetSceneLeaveHooks(SceneLeaveHooks hooks);

class SceneLeaveBatch {
public:
    SceneLeaveBatch();
    ~SceneLeaveBatch();
    SceneLeaveBatch(const SceneLeaveBatch&) = delete;
    SceneLeaveBatch& operator=(const SceneLeaveBatch&) = delete;
};

// Detaches the draw object from the scene, unregisters it from the current workbench and deletes it.
struct DrawObjectDeleter {
    void operator()(DrawObjectBase* object) const;
};
using DrawObjectPtr = std::unique_ptr<DrawObjectBase, DrawObjectDeleter>;

// Makes the draw object of a model object, or none.
using DrawObjectFactory = std::function<DrawObjectPtr(dmsPassport&)>;

}  // namespace Mekvora::Graphics

// The part of a drawable model object that owns its draw object.
class DrawableHolder {
public:
    // The drawing maker a drawable class installs on its objects (see dmsImage::SetDrawObjectCreator).
    using ImageDrawCreator = void (*)(dmsImage& object, Mekvora::Graphics::DrawObjectPtr& holder);

    virtual ~DrawableHolder() = default;
    Mekvora::Graphics::DrawObjectBase* DrawObject() const { return drawing_ ? drawing_->object.get() : nullptr; }
    void SetDrawFactory(Mekvora::Graphics::DrawObjectFactory factory);
    // Makes a fresh draw object through the factory, or through the stored creator when it stands in
    // for the factory (UseCreatorAsFactory), replacing the old one; answers it or null.
    Mekvora::Graphics::DrawObjectBase* ResetDrawObject(dmsPassport& self);
    // Makes a fresh draw object and registers and updates it in the fixed order
    // (register, colour, attach, node mask).
    void RebuildDrawing(dmsPassport& self);
    void DropDrawObject()
    {
        if (drawing_)
            drawing_->object.reset();
    }
    // Drops the draw object and the means to make another (an object whose store goes).
    void ForgetDrawing() { drawing_.reset(); }
    // Called after the drawn state changed; drawable classes recompute their children's visibility.
    virtual void OnVisibilityChanged() {}

protected:
    ImageDrawCreator StoredCreator() const;
    void StoreCreator(ImageDrawCreator creator);
    // The stored creator makes the object's drawing in place of a factory (until a factory is set);
    // MakeDrawingFromCreator calls it.
    void UseCreatorAsFactory();
    virtual void MakeDrawingFromCreator(Mekvora::Graphics::DrawObjectPtr& /*holder*/) {}

private:
    // Held apart and made on first need: most drawable objects (the numbers of a model above all) are
    // never drawn and never get a factory or a creator.
    struct DrawingState {
        Mekvora::Graphics::DrawObjectFactory factory;
        Mekvora::Graphics::DrawObjectPtr object;
        ImageDrawCreator creator = nullptr;
    };
    DrawingState& Drawing();

    std::unique_ptr<DrawingState> drawing_;

public:
    // Placed last so that a derived class's small fields fill the rest of the word.
    bool cachedVisible = true;  // the visibility the object is drawn with
    bool filtered = false;      // drawn or hidden because of a model filter

private:
    // The creator as its place in the table of the creators in use, plus one (0: none there, the
    // drawing state holds it if any), and whether it stands in for the factory: a class installs the
    // same creator on each of its objects, and an object that is never drawn then holds no drawing state.
    static constexpr std::uint8_t kCreatorIsFactory = 0x80;
    static constexpr std::uint8_t kCreatorPlace = 0x7F;
    std::uint8_t creator_ = 0;
};
