// dmsImage: the base of every model object that can be shown in the 3-D view. It owns the object's
// draw object (DrawableHolder) and decides whether the object is shown and in which colour, from the
// "visible" and "color" key parameters of its class, from its owner and from the project's default
// colour of its type; the last decisions are kept in the cached fields the drawing reads.
#pragma once

#include <cstdint>
#include <optional>

#include "model/core/DependencySets.h"
#include "model/core/DrawServices.h"
#include "model/core/dmsPassport.h"

class dmsImage : public dmsPassport, public DrawableHolder {
public:
    // A draw-object creator: replaces what the holder holds by a fresh drawing of the object (the
    // old drawing detached, unregistered and deleted). Each drawable class installs its own.
    using DrawObjectCreator = DrawableHolder::ImageDrawCreator;

    using dmsPassport::dmsPassport;
    ~dmsImage() override;

    // Re-decides visibility and colour and runs the change operation of each that changed; true.
    bool Verify() override;
    bool IsKindOf(int family) const override { return family == 1 || family == 2; }
    dmsImage* AsImage() override { return this; }
    dmsImage* AsResolvedImage() override { return this; }

    // Whether the show/hide and colour editors may change the object (true for every value and
    // construction class; imported structure objects and plane references say otherwise).
    virtual bool CanChangeVisibility() const { return true; }
    virtual bool CanChangeColor() const { return true; }
    // Hidden under a hidden drawable owner; else the object's own visibility.
    virtual bool IsVisible();
    // The colour parameter when given; else the project's default colour of the type code.
    virtual std::uint32_t Color();
    // The COLORREF of the "color" parameter; none when the class has no such key, the slot is empty
    // or holds an internal unnamed object (a default the program made).
    virtual std::optional<std::uint32_t> ColorParameter();
    // The "visible" flag: show: -> true, hide: -> false; none under the same exclusions as the colour
    // or for another flag value.
    virtual std::optional<bool> VisibilityParameter();
    // Writes the visibility flag (making it when the slot is empty); the caller refreshes the cache
    // and the drawing.
    virtual void SetVisible(bool visible);
    // Stores a given colour; the classes that keep a colour of their own override it.
    virtual void SetColor(std::uint32_t /*color*/) {}
    // Index of the "color" parameter of the object's class, -1 without one.
    virtual int ColorParameterIndex() const;
    // A hidden owner hides its children: re-decides every drawable child and descends where the
    // child's visibility changed.
    void OnVisibilityChanged() override;
    virtual void OnColorChanged() {}
    // The sets of objects the object's value or placement depends on; none in the base.
    virtual DependencySets CollectDependencies() { return {}; }

    // The visibility without the owner: the flag when given, else shown exactly when named.
    bool OwnVisibility();
    // Re-decides the visibility; when it changed: cache, OnVisibilityChanged, attach. True on a change.
    bool RefreshVisibility();
    // Re-decides the colour; when it changed: cache, OnColorChanged, update_color. True on a change.
    bool RefreshColor();

    // Installs the class's creator; the object's own drawing (ResetDrawObject) is made through it too.
    void SetDrawObjectCreator(DrawObjectCreator creator);
    DrawObjectCreator GetDrawObjectCreator() const { return StoredCreator(); }
    // Makes a drawing of the object into a holder of the caller's (a private drawing of a source
    // object); without a creator the holder is left as it was.
    void CreateDrawing(Mekvora::Graphics::DrawObjectPtr& holder);
    void MakeDrawingFromCreator(Mekvora::Graphics::DrawObjectPtr& holder) override;

    // Both fit in the word the holder's flags begin, so every drawable object carries them for free.
    std::uint8_t pickThrough = 0;   // picking the object selects the body its fixable part is fixed on
    std::uint32_t cachedColor = 0;  // last result of Color, a COLORREF 0x00BBGGRR
};
