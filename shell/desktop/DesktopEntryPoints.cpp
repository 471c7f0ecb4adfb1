// The desktop's entry points: opening or creating the object of a parameter, a new object or flag, and
// taking an object that was picked or changed elsewhere.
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

// ---------------------------------------------------------------- entry points

std::unique_ptr<EditEntry> MakeEntry(dmsPassport* o, bool isNew)
{
    auto entry = std::make_unique<EditEntry>();
    entry->object = o;
    entry->isNew = isNew;
    int n = ParamCount(o);
    n = std::max(n, o->TypeCode() == typecode::LIST ? o->SlotCount() : 0);
    entry->params.resize(n);
    entry->changed.assign(n, 0);
    for (int i = 0; i < n; ++i)
        entry->params[i] = i < o->SlotCount() ? o->GetParamRaw(i) : nullptr;
    if (!isNew || o->IsListed()) {
        entry->nameText = o->IsUnnamed() ? std::string() : o->GetName();
    } else if (dmsObjectStore* store = dmsObjectStore::Current()) {
        dmsPassport* root = Root();
        entry->nameText = store->MakeUniqueName(root ? root->GetNameTable() : nullptr, o->TypeCode());
    }
    if (TakesArgumentList(o)) {
        entry->argumentText = isNew && !o->IsListed() ? "(  )" : ArgumentText(o);
        if (!isNew)
            entry->definition = DefinitionText(o);
    }
    entry->assemblyParameter = o->IsAssemblyParameter();
    // A bound parameter opens in binding mode.
    entry->bindingTarget = o->Partner();
    entry->bindingMode = entry->bindingTarget != nullptr;
    return entry;
}

bool Desktop::EditParameterObject()
{
    EditEntry* t = Top();
    if (!t || t->current < 0 || t->current >= t->SlotCount())
        return false;
    if (t->changed[t->current] && !ApplyParameterText(t->current)) {
        flushMessages();
        return false;
    }
    dmsPassport* v = t->params[t->current];
    if (!v || v->IsVerified() || v->TypeCode() == typecode::VALUE || v->TypeCode() == typecode::EXPRESSION) {
        button(414)->setEnabled(false);
        return false;
    }
    // An object whose class has an edit dialog of its own is edited there; what the dialog refers to must
    // come before it. The object then goes into the cell again and is tried.
    const ValueEditDialog dialog = GetValueEditDialog();
    if (dialog && v->TypeCode() != typecode::LIST && Dict() &&
        Dict()->EditsOnCreation(v->TypeCode(), v->MethodCode())) {
        const int index = t->current;
        const bool limit = !referenceLimit_;
        if (limit)
            referenceLimit_ = v;
        unitSelector_->SetEnabled(false);
        ShowChosenUnit();
        openingObject_ = v;
        bool handled = false;
        dialog(v, handled);
        openingObject_ = nullptr;
        if (!isEnabled())
            setEnabled(true);
        if (referenceLimit_ == v)
            referenceLimit_ = nullptr;
        if (handled && Top() == t) {
            // Put back in its own place (a list element is not inserted again) and tried.
            SelectParameter(index);
            if (index < t->SlotCount() && t->params[index] == v)
                t->changed[index] = 1;
            if (!SetCellValue(index, v, true))
                flushMessages();
            SelectParameter(index);
            return true;
        }
        if (handled)
            return true;
    }
    PushEditItem(MakeEntry(v, false), true);
    SelectParameter(0);
    return true;
}

bool Desktop::CreateForParameter()
{
    EditEntry* t = Top();
    if (!t || t->current < 0 || t->current >= t->SlotCount())
        return false;
    const int type = SlotType(t->object, t->current);
    // No object is made for "any type" or for the end mark of the user's types.
    if (type == typecode::ANY || type == typecode::dmsObjUserUsual_end)
        return false;
    // An object whose parameters may not be changed here takes no new object.
    if (!t->bindingMode && (t->object->IsInternal() || !IsItemEditable(*t))) {
        logError(4, 1);
        flushMessages();
        return true;
    }
    if (type == typecode::FLAG)
        return OfferFlagValues(*t);
    // The user chooses the class of the new object from the type's class menu (a type of one class is made at
    // once); the object made goes into the selected parameter.
    objmenu::ShowObjectClassMenu(type, 0);
    return true;
}

namespace {

struct FlagUse {
    dmsPassport* user = nullptr;
    int index = -1;
};

// The parameter a flag object is given for: the first object that is not a flag among those using it, directly or
// through other users (in the order they are met), and the first of its parameters that is the flag. None when
// nothing but flags uses it, when that object does not hold it as a parameter, or when the flag stands for a flag
// object that is not a plain value.
FlagUse FirstFlagUse(dmsPassport* flag)
{
    if (flag->SlotCount() > 0 && flag->GetParamRaw(0))
        if (dmsPassport* value = flag->GetParam(0); value && value->MethodCode() != methodcode::FLAG_DEF)
            return {};
    std::vector<dmsPassport*> met;
    std::vector<dmsPassport*> work{flag};
    for (std::size_t k = 0; k < work.size(); ++k)
        for (dmsPassport* u : work[k]->Users())
            if (u && u != flag && std::find(work.begin(), work.end(), u) == work.end()) {
                work.push_back(u);
                met.push_back(u);
            }
    const auto user =
        std::find_if(met.begin(), met.end(), [](dmsPassport* u) { return u->TypeCode() != typecode::FLAG; });
    if (user == met.end())
        return {};
    const dmsPassport* value = flag->GetResolvedTarget();
    for (int i = 0; i < (*user)->SlotCount(); ++i)
        if (dmsPassport* p = (*user)->GetParam(i); p && ((*user)->GetParamRaw(i) == flag || p == flag || p == value))
            return {*user, i};
    return {};
}

}  // namespace

// A flag parameter takes a value: the values the parameter allows are offered, and the one chosen goes into it
// as a new flag. The unit controls have no part in it and the value field is emptied (left empty, the parameter
// keeps its value).
bool Desktop::OfferFlagValues(EditEntry& t)
{
    dmsPassport* o = t.object;
    const int index = t.current;
    unit_->hide();
    unitButton_->hide();
    button(414)->setEnabled(false);
    value_->clear();
    value_->setFocus();
    if (o->TypeCode() != typecode::FLAG) {
        objmenu::ShowFlagValueMenu(o->TypeCode(), o->MethodCode(), index);
    } else if (const FlagUse use = FirstFlagUse(o); use.user) {
        // A flag object takes the values of the parameter it is given for (a point's visibility): that of the
        // first object using it, directly or through other flags.
        objmenu::ShowFlagValueMenu(use.user->TypeCode(), use.user->MethodCode(), use.index);
    }
    if (Top())
        value_->setFocus();
    return true;
}

void Desktop::NewObjectOfType(int type, int method)
{
    EditEntry* t = Top();
    if (t && t->object->IsListed() && !referenceLimit_)
        referenceLimit_ = t->object;
    dmsPassport* o = CreateModelObject(type, method);
    if (!o) {
        const dmsDictionary* d = Dict();
        logErrorArg(4, 51, d ? d->GetTypeKeyword(type) : std::string());
        ShowLastMessage();
        if (!Top())
            CloseWhenEmpty();
        return;
    }
    if (t)
        o->ClearName(false);
    // A new list of objects made while the selected parameter holds one takes that list's element type.
    if (type == typecode::OBJ_LIST && method == methodcode::DEFINE && t && t->current >= 0 &&
        t->current < t->SlotCount())
        if (auto* held = dynamic_cast<dmsObjList*>(t->params[t->current]))
            if (auto* list = dynamic_cast<dmsEnumList*>(o); list && held->GetTargetType() > 1)
                list->SetElementType(held->GetTargetType());
    // A new object for a list parameter becomes the last element of the list: the list is opened first.
    int position = -1;
    if (dmsList* list = t ? HeldList(*t, t->current) : nullptr) {
        PushEditItem(MakeEntry(list, false), true);
        position = list->Size();
        SelectParameter(std::max(0, position - 1));
    }
    auto entry = MakeEntry(o, true);
    entry->listInsertAt = position;
    PushEditItem(std::move(entry), true);
    SelectParameter(0);
}

bool Desktop::NewFlag(int value)
{
    EditEntry* t = Top();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!t || !store || t->current < 0 || t->current >= t->SlotCount() || !IsItemEditable(*t))
        return false;
    const int index = t->current;
    // An unnamed flag of the model, placed before the object it is given to.
    auto* flag = new dmsFLAG(value);
    flag->ClearName(false);
    PlaceObject(flag, false, false);
    t->made.push_back(flag);
    if (!SetParameterValue(flag)) {
        flushMessages();
        t->made.pop_back();
        if (!flag->HasUsers())
            store->DeleteObject(flag);
        SelectParameter(index);
        return false;
    }
    const int declared = DeclaredCount(t->object);
    SelectParameter(index + 1 < declared ? index + 1 : index);
    return true;
}

bool Desktop::TakeObject(dmsPassport* object, std::intptr_t sender)
{
    if (!isEnabled() || sender == AsParam(this))
        return true;
    if (!object) {
        EnableNewObjectCommand(true);
        return true;
    }
    EditEntry* t = Top();
    if (!t) {
        PushEditItem(MakeEntry(object, false), true);
        SelectParameter(0);
        return true;
    }
    const int expected = ExpectedParameterType();
    if (!Accepts(expected, object))
        return true;
    dmsPassport* o = t->object;
    if (o->SlotCount() == 0 && o->TypeCode() != typecode::LIST && t->SlotCount() == 0)
        return true;
    if (object == o || object == o->GetTarget() || (object == openingObject_ && openingObject_))
        return true;
    if (!t->bindingMode && (o->IsInternal() || !IsItemEditable(*t))) {
        logError(4, 1);
        ShowLastMessage();
        return false;
    }
    Renumber();
    const int limit = OrderLimit();
    if (object->IsListed() && limit > 0 && Ordinal(object) >= limit && o->IsListed()) {
        logError(4, 8);
        flushMessages();
        return false;
    }
    if (t->bindingMode)
        return true;
    if (!SetParameterValue(object)) {
        flushMessages();
        return false;
    }
    // On to the next declared parameter, unless a list parameter may take more.
    if (o->TypeCode() != typecode::LIST && !IsListSlot(o, t->current) && t->current + 1 < DeclaredCount(o))
        SelectParameter(t->current + 1);
    else
        SelectParameter(t->current);
    return true;
}

void Desktop::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case 6024:
        value_->setReadOnly(false);
        show();
        return;
    case 6025:
    case 6026: hide(); return;
    case 6028:
        // Research mode: nothing may be edited; the open objects are cancelled.
        while (Top())
            CancelCommand();
        return;
    case 6037: {
        // The method in the high word; for a flag that is not a reference, its value in the low word.
        const int type = static_cast<int>(wParam);
        const int method = static_cast<int>((lParam >> 16) & 0xFFFF);
        if (type == typecode::FLAG && method != methodcode::REFERENCE) {
            NewFlag(static_cast<int>(lParam & 0xFFFF));
            return;
        }
        NewObjectOfType(type, method);
        return;
    }
    case 6038:
    case 6040: TakeObject(reinterpret_cast<dmsPassport*>(lParam), message == 6038 ? wParam : 0); return;
    case 6033:
        // An object is going: it must not stay in any cell.
        for (auto& e : stack_)
            for (auto& p : e->params)
                if (p == reinterpret_cast<dmsPassport*>(lParam))
                    p = nullptr;
        return;
    default: return;
    }
}

}  // namespace vddesk
