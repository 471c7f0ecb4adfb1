// Finishing and cancelling in the desktop: the edited object written back or its saved parameters put back,
// the objects made meanwhile dropped, the window closed when the stack is empty.
#include "shell/desktop/Desktop.h"
#include "shell/desktop/DesktopSupport.h"

#include <QtWidgets>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/lists/dmsEnumList.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ProjectFilePath.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/TypeBar.h"
#include "shell/MessageArgs.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameMessages.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/WindowedStart.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/objmenu/PointDialog.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ObjectNames.h"
#include "shell/desktop/UnitSelector.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/vdManager_5s.h"

namespace vddesk {

// ---------------------------------------------------------------- finishing and cancelling

void Desktop::RestoreSaved(EditEntry& entry)
{
    if (!entry.hasSaved)
        return;
    dmsPassport* o = entry.object;
    bool changedAny = o->SlotCount() != static_cast<int>(entry.saved.size());
    for (int i = 0; i < static_cast<int>(entry.saved.size()) && i < o->SlotCount() && !changedAny; ++i)
        changedAny = o->GetParamRaw(i) != entry.saved[i];
    if (changedAny)
        WriteSlots(o, entry.saved);
    if (changedAny) {
        UpdateEditedObject(o);
        ReportObjectChange(o);
    }
    Send(6051, 0, AsParam(o));
}

void Desktop::DropUnused(EditEntry& entry)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    auto inUse = [this, &entry](dmsPassport* x) {
        if (x->HasUsers() || Contains(x) || x == entry.object)
            return true;
        for (const auto& e : stack_)
            if (std::find(e->params.begin(), e->params.end(), x) != e->params.end())
                return true;
        return false;
    };
    for (auto it = entry.made.rbegin(); it != entry.made.rend(); ++it)
        if (store->dependencyGraph.IsLive(*it) && (*it)->IsUnnamed() && !inUse(*it)) {
            Send(6050, 0, AsParam(*it));  // the windows let go of it first
            store->DeleteObject(*it);
        }
    entry.made.clear();
    // Values the object held when it was opened and nobody uses any more (literals replaced in the editor).
    for (dmsPassport* x : entry.saved)
        if (x && x != entry.object && store->dependencyGraph.IsLive(x) && x->IsUnnamed() && !inUse(x) &&
            (x->TypeCode() == typecode::VALUE || x->TypeCode() == typecode::EXPRESSION ||
             x->TypeCode() == typecode::SCALAR)) {
            Send(6050, 0, AsParam(x));
            store->DeleteObject(x);
        }
}

// Writes the top entry into its object as it finishes: the value field's text, the parameters, the name, the slots
// and its part as a formal parameter of its model. fillDefaults: the object got its first name. False (the messages
// shown) when one is refused.
bool Desktop::CommitEntry(EditEntry& t, bool& fillDefaults)
{
    dmsPassport* o = t.object;
    if ((t.SlotCount() || t.bindingMode) && !ApplyParameterText(t.current)) {
        flushMessages();
        return false;
    }
    if (CommitParameters(t) != -1) {
        logError(4, 3);
        flushMessages();
        return false;
    }
    if (t.isNew && !o->GetOwner())
        if (dmsObjectStore* store = dmsObjectStore::Current())
            PlaceInRootChildren(*store, o);
    const bool hadName = !o->IsUnnamed() && !t.isNew;
    if (!ApplyObjectName())
        return false;
    WriteSlots(o, t.params);
    fillDefaults = !hadName && !o->IsUnnamed() && o->TypeCode() != typecode::LIST && o->TypeCode() != typecode::BODY;
    // The object becomes a formal parameter of its model, or stops being one.
    if (IsItemEditable(t) && t.assemblyParameter != o->IsAssemblyParameter()) {
        if (t.assemblyParameter) {
            if (o->IsUnnamed()) {
                logError(35, 1);
                flushMessages();
                return false;
            }
            if (!o->DeclareParameter(true)) {
                flushMessages();
                return false;
            }
        } else {
            o->Unbind();
        }
        t.modified = true;
    }
    return true;
}

// A cancelled entry puts back what its object held: the flags and lists changed in place, its saved parameters and
// its definition; a new object leaves the cell of the entry below, and the values made for it go.
void Desktop::PutBack(EditEntry& entry, EditEntry* p)
{
    dmsPassport* o = entry.object;
    for (auto it = entry.flagValues.rbegin(); it != entry.flagValues.rend(); ++it)
        if (auto* flag = dynamic_cast<dmsFLAG*>(it->first))
            flag->SetFlag(it->second);
    bool listsBack = false;
    for (auto it = entry.listValues.rbegin(); it != entry.listValues.rend(); ++it)
        if (auto* list = IsLive(it->first) ? dynamic_cast<dmsList*>(it->first) : nullptr) {
            SetElements(list, it->second);
            listsBack = true;
        }
    if (listsBack) {
        UpdateEditedObject(o);
        ReportObjectChange(o);
    }
    if (!entry.isNew)
        RestoreSaved(entry);
    if (!entry.definition.empty() && DefinitionText(o) != entry.definition) {
        Redefine(o, entry.definition);
        UpdateEditedObject(o);
        ReportObjectChange(o);
    }
    if (p && p->current < p->SlotCount() && p->params[p->current] == o && entry.isNew)
        p->params[p->current] = nullptr;
    // A new object that nobody else uses is deleted by the caller: the values made for it go now.
    if (entry.isNew &&
        std::none_of(o->Users().begin(), o->Users().end(), [](dmsPassport* u) { return !u->IsInternal(); }))
        for (int i = 0; i < o->SlotCount(); ++i)
            if (o->GetParamRaw(i))
                o->SetParam(i, nullptr);
    DropUnused(entry);
    if (referenceLimit_ == o || (referenceLimit_ && referenceLimit_ == o->GetOwner()))
        referenceLimit_ = nullptr;
    unitSelector_->SetEnabled(false);
    if (p)
        ShowTop();
}

// The finished object goes into the entry below: as a new element of its list, as the value of its selected cell, or,
// when the cell already holds it, as a change tried on the model.
void Desktop::PassToEntryBelow(EditEntry& entry, EditEntry& below, bool changed)
{
    dmsPassport* o = entry.object;
    // A changed binding target changes the formal parameter bound to it.
    if (changed && below.object->IsAssemblyParameter() && below.object->Partner() == o)
        below.modified = true;
    ShowTop();
    guard_ = true;
    cells_->setCurrentRow(below.current);
    guard_ = false;
    if (below.object->TypeCode() == typecode::LIST && entry.listInsertAt >= 0 &&
        std::find(below.params.begin(), below.params.end(), o) == below.params.end()) {
        InsertListElement(o, std::min(entry.listInsertAt, below.SlotCount()));
    } else if (below.current < below.SlotCount() && below.params[below.current] != o) {
        SetParameterValue(o);
    } else if (below.current < below.SlotCount()) {
        below.changed[below.current] = 1;
        TryEntry(below);
        RefreshCell(below.current);
    }
    SelectParameter(below.current);
}

bool Desktop::FinishEdit(bool cancel, dmsPassport** finished)
{
    *finished = nullptr;
    EditEntry* t = Top();
    if (!t)
        return true;
    dmsPassport* o = t->object;
    bool fillDefaults = false;
    button(421)->setEnabled(false);
    if (!cancel && !CommitEntry(*t, fillDefaults))
        return false;
    const bool changed = t->IsChanged() || t->isNew;
    std::unique_ptr<EditEntry> entry = std::move(stack_.back());
    stack_.pop_back();
    EditEntry* p = Top();
    Send(6050, 0, 0);
    std::erase_if(touched_, [&entry](dmsPassport* x) {
        return std::find(entry->params.begin(), entry->params.end(), x) != entry->params.end();
    });
    *finished = o;
    if (cancel) {
        PutBack(*entry, p);
        return true;
    }
    // Finishing: place and update the object; a refusal opens it again for correction.
    auto reopen = [this, &entry] {
        flushMessages();
        stack_.push_back(std::move(entry));
        ShowTop();
        SelectParameter(Top()->current);
        return false;
    };
    if (entry->isNew)
        PlaceObject(o, changed, true);
    // An object that receives its first name takes its default objects for the key parameters it lacks.
    if (fillDefaults)
        FillKeyDefaults(*entry);
    if (changed) {
        if (!UpdateEditedObject(o) || !ReportObjectChange(o))
            return reopen();
        SetModified();
    }
    DropUnused(*entry);
    if (p)
        PassToEntryBelow(*entry, *p, changed);
    if (referenceLimit_ == o || (referenceLimit_ && referenceLimit_ == o->GetOwner()))
        referenceLimit_ = nullptr;
    // The entry below shows its values in their own units.
    unitSelector_->SetEnabled(false);
    ShowChosenUnit();
    return true;
}

void Desktop::CloseWhenEmpty()
{
    if (Top())
        return;
    name_->clear();
    value_->clear();
    newObject_ = true;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->EnableClose(true);
    Close();
    if (!IsModalActive())
        Send(6039, 1, -1);
}

bool Desktop::FinishCommand()
{
    SavePosition();
    if (!Top()) {
        CloseWhenEmpty();
        return true;
    }
    const bool wasNew = Top()->isNew;
    dmsPassport* finished = nullptr;
    if (!FinishEdit(false, &finished))
        return false;
    // A new model goes on to its form-parameter dialog, where its formal parameters are chosen.
    const bool newModel = finished && finished->TypeCode() == typecode::ASSEMBLY && (Top() ? Top()->isNew : wasNew);
    if (!Top()) {
        // The desktop closes, then the object is announced to every window.
        CloseWhenEmpty();
        if (finished)
            Send(6038, 0, AsParam(finished));
        // A new body goes on to the body worker, where the objects it carries are fixed on it.
        if (wasNew && finished && dynamic_cast<dmsBodyAbstract*>(finished))
            OpenBodyWorkerDialog(finished);
    }
    if (newModel)
        objmenu::OpenFormParameterDialogWindow(finished);
    return true;
}

bool Desktop::CancelCommand()
{
    SavePosition();
    if (!Top()) {
        CloseWhenEmpty();
        return true;
    }
    EditEntry* t = Top();
    const bool wasNew = t->isNew;
    dmsPassport* o = t->object;
    dmsPassport* finished = nullptr;
    FinishEdit(true, &finished);
    if (wasNew && o) {
        dmsObjectStore* store = dmsObjectStore::Current();
        const bool usedElsewhere =
            std::any_of(o->Users().begin(), o->Users().end(), [](dmsPassport* u) { return !u->IsInternal(); });
        Send(6033, 0, AsParam(o));
        if (usedElsewhere) {
            o->ClearName(false);
        } else if (store) {
            store->DeleteObject(o);
            Send(6032, 0, 0);
        }
    } else if (o) {
        Send(6051, 0, AsParam(o));
    }
    if (Top()) {
        ShowTop();
        SelectParameter(Top()->current);
    } else {
        CloseWhenEmpty();
    }
    return true;
}

}  // namespace vddesk
