/*
 * Changes what the model shows and resets integrals at run time. Showing, hiding and recolouring
 * overwrite the cached state of each listed image and notify it and its drawing; releasing the
 * fixation lets the images refresh that state themselves. Resetting integrals touches the computed
 * state instead, so it marks values as changed and asks for a rebuild. One further reform refuses
 * every check with a message.
 */
#include "mechanics/reforms/ReformViews.h"

#include "base/MessageLog.h"
#include "mechanics/reforms/ReformMediaFlex.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "mechanics/sensors/HistorySensors.h"
#include "model/core/DrawServices.h"
#include "model/core/TypeCodes.h"
#include "model/values/dmsColor.h"
#include "model/values/dmsImage.h"

namespace {

template <class T>
dmsPassport* Make()
{
    return new T();
}

// The constructor table takes functions without arguments, so the method code and the direction
// are fixed as template arguments.
template <int Method, bool Show>
dmsPassport* MakeVisible()
{
    return new dmsVisibleReform(Method, Show);
}

// The cached state changed: the object's children and its drawing follow.
void ShowAs(dmsImage& image, bool visible)
{
    image.cachedVisible = visible;
    image.OnVisibilityChanged();
    if (auto* drawing = image.DrawObject())
        drawing->attach();
}

// An image without a drawing still gets the new cached colour and the notification.
void PaintAs(dmsImage& image, std::uint32_t color)
{
    image.cachedColor = color;
    image.OnColorChanged();
    if (auto* drawing = image.DrawObject())
        drawing->update_color();
}

}  // namespace

// ---- show, hide ----

dmsVisibleReform::dmsVisibleReform(int method, bool show) : dmsListReform(method, dmsType::ERROR_OBJECT), show_(show) {}

bool dmsVisibleReform::Accept(dmsPassport* element)
{
    if (element && element->AsResolvedImage())
        return true;
    logErrorArg(22, 12, FullName());
    return false;
}

// Images already in the wanted state are skipped: hiding three images of which one is hidden
// notifies two. The closing broadcast is sent even when nothing changed.
bool dmsVisibleReform::Perform()
{
    for (dmsPassport* element : LiveElements())
        if (dmsImage* image = element->AsResolvedImage(); image && image->cachedVisible != show_)
            ShowAs(*image, show_);
    BroadcastApplied(ListObject());
    return true;
}

// No earlier state was saved by Perform, so nothing is put back here; each image is asked to
// refresh, including those that Perform skipped.
void dmsVisibleReform::ReleaseFixation()
{
    for (dmsPassport* element : LiveElements())
        if (dmsImage* image = element->AsResolvedImage())
            image->RefreshVisibility();
    BroadcastApplied(ListObject());
}

// ---- changeColor ----

dmsChangeColor::dmsChangeColor() : dmsListReform(dmsMethod::COLOR_CHANGE, dmsType::BODY) { GrowParameters(1); }

// The colour is looked up at every call and before any element is touched: without one the answer
// is false, with nothing painted and no broadcast.
bool dmsChangeColor::Perform()
{
    dmsPassport* object = GetParam(1);
    auto* colour = object ? dynamic_cast<dmsColor*>(object->GetTarget()) : nullptr;
    if (!colour)
        return false;
    const std::uint32_t c = colour->Colour();
    for (dmsPassport* element : LiveElements())
        if (dmsImage* image = element->AsResolvedImage(); image && image->cachedColor != c)
            PaintAs(*image, c);
    BroadcastApplied(ListObject());
    return true;
}

void dmsChangeColor::ReleaseFixation()
{
    for (dmsPassport* element : LiveElements())
        if (dmsImage* image = element->AsResolvedImage())
            image->RefreshColor();
    BroadcastApplied(ListObject());
}

// ---- integralsNull ----

dmsReformIntegralsNull::dmsReformIntegralsNull() : dmsListReform(dmsMethod::INTEGRALs_NULL, dmsType::SENSOR) {}

// The list check admits sensors in general; this narrows them to integrals.
bool dmsReformIntegralsNull::Accept(dmsPassport* element)
{
    if (dynamic_cast<dmsIntegral*>(element))
        return true;
    logErrorArg(22, 0, FullName());
    return false;
}

bool dmsReformIntegralsNull::Perform()
{
    // Stays false when the list is empty or its elements have all been deleted, which spares the
    // run a needless restart of the solver model.
    bool reset = false;
    for (dmsPassport* element : LiveElements())
        if (auto* integral = dynamic_cast<dmsIntegral*>(element)) {
            for (double& value : integral->values)
                value = 0.0;
            integral->Invalidate();
            reset = true;
        }
    if (reset) {
        // What was computed from the old integrals is out of date; and the integrated state jumps, so
        // that the past points of a multistep method no longer belong to it: the run starts its
        // solver model again from here.
        ValuesChanged();
        RequestRebuild();
    }
    return true;
}

// ---- not built ----

bool dmsReformNotBuilt::Verify()
{
    logUtf8Message("E: Реформу < @1 > эта версия программы пока не строит");
    addMessageArg(FullName());
    return false;
}

// Repeats the refusal, so the message is logged again and the answer is false even if the caller
// ignored Verify.
bool dmsReformNotBuilt::Perform() { return Verify(); }

// Also registers the medium and flexible-body reforms, so a caller of this function need not
// install those separately.
void InstallViewReforms()
{
    SetReformConstructor(dmsMethod::VISIBLE_SHOW, &MakeVisible<dmsMethod::VISIBLE_SHOW, true>);
    SetReformConstructor(dmsMethod::VISIBLE_HIDE, &MakeVisible<dmsMethod::VISIBLE_HIDE, false>);
    SetReformConstructor(dmsMethod::COLOR_CHANGE, &Make<dmsChangeColor>);
    SetReformConstructor(dmsMethod::INTEGRALs_NULL, &Make<dmsReformIntegralsNull>);
    InstallMediaFlexReforms();
}
