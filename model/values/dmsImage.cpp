/*
 * Decides whether a drawable object is shown and in which colour, and passes changes on to its
 * children and its drawing. A decision is computed from the key parameters, compared with the
 * cached one and acted on only when the two differ. Visibility runs down the ownership tree
 * through the cached flags, so an owner's flag has to be stored before its children are asked. A
 * full check updates the caches without touching the object's own drawing, while the refresh
 * methods update that too.
 */
#include "model/values/dmsImage.h"

#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsColor.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

int ParamIndexOfKey(const dmsPassport& object, int key)
{
    return dmsDictionary::Instance()->FindParamByKey(object.TypeCode(), object.MethodCode(), key);
}

// The object in the key's slot when it counts as given: a default the program made (internal and
// unnamed) does not.
dmsPassport* GivenKeyParameter(const dmsPassport& object, int key)
{
    const int index = ParamIndexOfKey(object, key);
    // The index is -1 when the class has no such key; the upper bound keeps the read within the
    // slots this object really holds.
    if (index < 0 || index >= object.SlotCount())
        return nullptr;
    dmsPassport* value = object.GetParam(index);
    if (!value || (value->IsInternal() && value->IsUnnamed()))
        return nullptr;
    return value;
}

}  // namespace

// The drawing goes first, while the dmsImage part and its bases still exist.
dmsImage::~dmsImage() { DropDrawObject(); }

void dmsImage::SetDrawObjectCreator(DrawObjectCreator creator)
{
    StoreCreator(creator);
    if (!creator) {
        SetDrawFactory({});
        return;
    }
    // The creator itself makes the drawing: an object never drawn holds no factory of its own.
    UseCreatorAsFactory();
}

void dmsImage::MakeDrawingFromCreator(Mekvora::Graphics::DrawObjectPtr& holder)
{
    if (DrawObjectCreator creator = StoredCreator())
        creator(*this, holder);
}

void dmsImage::CreateDrawing(Mekvora::Graphics::DrawObjectPtr& holder)
{
    if (DrawObjectCreator creator = StoredCreator())
        creator(*this, holder);
}

bool dmsImage::Verify()
{
    if (const bool visible = IsVisible(); visible != cachedVisible) {
        // Stored before the call below, because the children's IsVisible reads this flag of their
        // owner.
        cachedVisible = visible;
        OnVisibilityChanged();
    }
    if (const std::uint32_t color = Color(); color != cachedColor) {
        cachedColor = color;
        OnColorChanged();
    }
    return true;
}

bool dmsImage::IsVisible()
{
    // Asking the direct owner is enough: its cached flag already takes in its own drawable owner.
    // An owner that is no image hides nothing.
    if (dmsPassport* owner = GetOwner())
        if (dmsImage* image = owner->AsImage(); image && !image->cachedVisible)
            return false;
    return OwnVisibility();
}

bool dmsImage::OwnVisibility()
{
    if (const auto given = VisibilityParameter())
        return *given;
    return !IsUnnamed();
}

std::uint32_t dmsImage::Color()
{
    if (const auto given = ColorParameter())
        return *given;
    return ProjectDefaultColor(TypeCode());
}

std::optional<std::uint32_t> dmsImage::ColorParameter()
{
    // The cast gives null both for a parameter that is not given and for one that is no colour, so
    // either falls back to the default.
    auto* color = dynamic_cast<dmsColor*>(GivenKeyParameter(*this, dmsKey::keyCOLOR));
    if (!color)
        return std::nullopt;
    return color->Colour();
}

std::optional<bool> dmsImage::VisibilityParameter()
{
    auto* flag = dynamic_cast<dmsFlagHolder*>(GivenKeyParameter(*this, dmsKey::keyVISIBLE));
    if (!flag)
        return std::nullopt;
    switch (flag->FlagValue()) {
    case dmsFlag::flagSHOW: return true;
    case dmsFlag::flagHIDE: return false;
    default: return std::nullopt;
    }
}

int dmsImage::ColorParameterIndex() const { return ParamIndexOfKey(*this, dmsKey::keyCOLOR); }

void dmsImage::SetVisible(bool visible)
{
    const int index = ParamIndexOfKey(*this, dmsKey::keyVISIBLE);
    if (index < 0 || index >= SlotCount())
        return;
    // Read straight from the slot and not through GivenKeyParameter, so that a default flag made
    // by the program is found and reused.
    dmsPassport* current = GetParam(index);
    auto* flag = dynamic_cast<dmsFLAG*>(current);
    if (current && !flag)
        return;  // a reference to another flag object: that object's value is not ours to change
    if (!flag) {
        // The store owns every model object: without one the flag would have no owner.
        dmsObjectStore* store = dmsObjectStore::Current();
        if (!store)
            return;
        flag = new dmsFLAG(dmsFlag::flagSHOW);
        flag->ClearName(false);
        if (IsInternal())
            flag->MarkInternal();
        // Listed just before its user, so that the model text declares it first.
        store->objectList.InsertBefore(this, flag);
        SetParam(index, flag);
        // The flag becomes a child of this object's owner, a sibling of the object that uses it.
        if (dmsPassport* owner = GetOwner())
            owner->AddChild(flag, false, true);
    } else if (!IsInternal() && flag->IsInternal() && flag->IsUnnamed()) {
        // An edited visibility of a declared object becomes part of its model text.
        flag->ClearInternal();
    }
    flag->SetFlag(visible ? dmsFlag::flagSHOW : dmsFlag::flagHIDE);
}

void dmsImage::OnVisibilityChanged()
{
    for (dmsPassport* child : GetChildren()) {
        dmsImage* image = child ? child->AsImage() : nullptr;
        if (!image)
            continue;
        const bool visible = image->IsVisible();
        // An unchanged child ends the descent, since its own children depend on it only through
        // its cached flag. A child with hide: set stays hidden when its owner is shown again, and
        // its subtree is left alone.
        if (visible == image->cachedVisible)
            continue;
        image->cachedVisible = visible;
        image->OnVisibilityChanged();
        if (auto* drawing = image->DrawObject())
            drawing->attach();
    }
}

bool dmsImage::RefreshVisibility()
{
    // After SetVisible this still sees the old cached flag, which is how the edit is noticed.
    const bool visible = IsVisible();
    if (visible == cachedVisible)
        return false;
    cachedVisible = visible;
    OnVisibilityChanged();
    if (auto* drawing = DrawObject())
        drawing->attach();
    return true;
}

bool dmsImage::RefreshColor()
{
    const std::uint32_t color = Color();
    if (color == cachedColor)
        return false;
    cachedColor = color;
    // No descent to the children here: a colour is not taken from the owner.
    OnColorChanged();
    if (auto* drawing = DrawObject())
        drawing->update_color();
    return true;
}
