#include "cosim/ui/LibraryEditEntry.h"

#include <algorithm>
#include <memory>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "mechanics/sensors/GeneratedModelSensors.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/ModelObjectList.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

SimDllSetupDialog& Dialog()
{
    static SimDllSetupDialog dialog;
    return dialog;
}

LastMessageBox& MessageBox()
{
    static LastMessageBox box;
    return box;
}

void ShowLastMessage()
{
    if (MessageBox())
        MessageBox()();
    else
        flushMessages();
}

dmsPassport* Param(dmsPassport& object, int index)
{
    return index < object.SlotCount() ? object.GetParam(index) : nullptr;
}

std::string StringOf(dmsPassport* p)
{
    auto* s = p ? dynamic_cast<dmsString*>(p->GetResolvedTarget()) : nullptr;
    return s ? s->Text() : std::string();
}

// The slot of the integration method's flag: found through its key, else the sixth.
int FlagSlot(const dmsPassport& object)
{
    if (const dmsDictionary* dictionary = dmsDictionary::Instance()) {
        const int index = dictionary->FindParamByKey(object.TypeCode(), object.MethodCode(), dmsKey::keyIntegrMethod);
        if (index >= 0)
            return index;
    }
    return 5;
}

int MethodFlag(int method) { return method == 1 ? dmsFlag::flagIntegr_EULER : dmsFlag::flagIntegr_constRK4; }

// A nameless child of the owner placed before the object in the model object list.
void PlaceBefore(dmsObjectStore* store, dmsPassport& object, dmsPassport* owner, dmsPassport* made)
{
    made->ClearName(false);
    if (owner)
        owner->AddChild(made, true, true);
    if (store) {
        if (store->objectList.Contains(&object))
            store->objectList.InsertBefore(&object, made);
        else
            store->objectList.Append(made);
    }
}

// Deletes the unnamed objects made or replaced while editing, but the step in use.
void DropDiscarded(dmsObjectStore* store, SimDllHost& host, dmsPassport* keep)
{
    std::vector<dmsPassport*> kept;
    for (dmsPassport* o : host.discarded) {
        if (o && o != keep && o->IsUnnamed() && store && store->DeleteObject(o))
            continue;
        if (o && !o->IsUnnamed())
            kept.push_back(o);
    }
    host.discarded = kept;
}

}  // namespace

void SetSimDllSetupDialog(SimDllSetupDialog dialog) { Dialog() = std::move(dialog); }
void SetLastMessageBox(LastMessageBox box) { MessageBox() = std::move(box); }

bool EditLibraryObject(dmsSimProgrammDLL& object)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* root = store ? store->Root() : nullptr;
    dmsPassport* owner = object.GetOwner() ? object.GetOwner() : root;
    SimDllHost& host = object.Host();
    const int flagSlot = FlagSlot(object);

    // 1-2: the parameters, the local host, the marks.
    dmsPassport* library = Param(object, 0);
    dmsPassport* step = Param(object, 4);
    if (step && !dynamic_cast<dmsBaseVariable*>(step->GetTarget()))
        step = nullptr;
    SimDllHost local(object.MethodCode());
    SetModalFlag(true);
    object.editing = true;
    if (store) {
        store->objectList.Renumber();
        host.ordinal = object.ListOrdinal();
    }
    host.readOnly = !object.IsModifiable();
    host.owner = owner;
    // The set-up's pictures: confirm and cancel from the frame's resources, the library button the model's picture.
    host.okIcon = ":/icons/206.png";
    host.cancelIcon = ":/icons/207.png";
    host.libraryIcon = ":/icons/dms_Objects/assembly.png";
    auto leaveOnFailure = [&]() {
        object.editing = false;
        ShowLastMessage();
        SetModalFlag(false);
        return false;
    };

    bool outputsInUse = false;
    if (library) {
        // 3: an object with a library.
        for (dmsPassport* child : object.GetChildren())
            if (dynamic_cast<dmsSensor*>(child) && store)
                for (dmsPassport* user : store->dependencyGraph.DependentsOf(child))
                    if (user != &object && user != child)
                        outputsInUse = true;
        if (!object.LoadLibrary()) {
            logErrorArgs2(3, 0, StringOf(library), defaultFileFolder());
            return leaveOnFailure();
        }
        if (!host.ParseInputs(StringOf(Param(object, 1))) ||
            !host.ParseOutputs(StringOf(Param(object, 2)), !outputsInUse) ||
            !host.ParseParameters(StringOf(Param(object, 3)))) {
            if (store)
                store->objectList.SetInsertionAnchor(nullptr);
            return leaveOnFailure();
        }
        if (!object.IsUnnamed())
            host.name = object.GetName();
        if (step) {
            host.stepText = step->IsUnnamed() ? step->GetRefText() : FullDottedName(step);
            host.stepObject = step;
        }
    } else if (!host.readOnly) {
        // 4: a new object gets its step of 0.1 ms at once.
        auto* value = new dmsValue(1e-4);
        PlaceBefore(store, object, owner, value);
        Unit seconds;
        seconds.exponents[kTime] = 1;
        value->SetUnit(seconds);
        value->SetText("0.0001");
        value->Update();
        host.stepText = "0.0001 [s]";
        object.SetParam(4, value);
        host.stepObject = value;
        step = value;
    }

    // 5: the dialog on the object's host; the local host keeps the state to go back to.
    local.AssignFrom(host);
    host.outputsInUse = outputsInUse;
    host.accepted = false;
    if (Dialog())
        Dialog()(object, owner, host, object.MethodCode());
    object.editing = false;
    SetModalFlag(false);
    if (store)
        store->objectList.SetInsertionAnchor(nullptr);

    // 6: cancelled or read-only.
    if (!host.accepted || host.readOnly) {
        DropDiscarded(store, host, Param(object, 4));
        host.AssignFrom(local);
        return false;
    }

    // 8: the four texts.
    std::string libraryText, inputs, outputs, parameters;
    host.LibraryPath(libraryText);
    if (!host.FormatInputs(inputs) || !host.FormatOutputs(outputs) || !host.FormatParameters(parameters)) {
        ShowLastMessage();
        return false;
    }
    bool changed = false;
    const std::string texts[4] = {libraryText, inputs, outputs, parameters};
    if (library) {
        for (int i = 0; i < 4; ++i) {
            auto* s = dynamic_cast<dmsStringDef*>(Param(object, i) ? Param(object, i)->GetResolvedTarget() : nullptr);
            if (s && s->Text() != texts[i]) {
                s->SetText(texts[i]);
                changed = true;
            } else if (!s && StringOf(Param(object, i)) != texts[i]) {
                auto* made = new dmsStringDef(texts[i]);
                PlaceBefore(store, object, owner, made);
                object.SetParam(i, made);
                changed = true;
            }
        }
        auto* flag = dynamic_cast<dmsFLAG*>(Param(object, flagSlot) ? Param(object, flagSlot)->GetTarget() : nullptr);
        if (flag) {
            if (flag->FlagValue() != MethodFlag(host.method)) {
                flag->SetFlag(MethodFlag(host.method));
                changed = true;
            }
        } else if (host.method == 1) {
            auto* made = new dmsFLAG(MethodFlag(1));
            PlaceBefore(store, object, owner, made);
            object.SetParam(flagSlot, made);
            changed = true;
        }
        if (host.stepObject && host.stepObject != Param(object, 4)) {
            if (store && !store->objectList.Contains(host.stepObject))
                PlaceBefore(store, object, owner, host.stepObject);
            object.SetParam(4, host.stepObject);
            changed = true;
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            auto* made = new dmsStringDef(texts[i]);
            PlaceBefore(store, object, owner, made);
            object.SetParam(i, made);
        }
        if (host.stepObject)
            object.SetParam(4, host.stepObject);
        auto* flag = new dmsFLAG(MethodFlag(host.method));
        PlaceBefore(store, object, owner, flag);
        object.SetParam(flagSlot, flag);
        changed = true;
    }

    // A new object joins the model (its owner's name table then takes its name).
    if (store && !store->objectList.Contains(&object)) {
        store->objectList.Append(&object);
        if (root && object.GetOwner() == nullptr)
            root->AddChild(&object, true, true);
        changed = true;
    }
    // 9: the name, through the owner's name table.
    if (!host.name.empty() && host.name != object.GetName()) {
        if (!object.Rename(host.name)) {
            ShowLastMessage();
            return false;
        }
        changed = true;
    }
    DropDiscarded(store, host, Param(object, 4));
    if (changed)
        object.Update();
    return true;
}

void InstallLibraryEditEntry() { SetSimProgrammEditor(&EditLibraryObject); }
