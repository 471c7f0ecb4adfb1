// The desktop's entry of values and names: a cell's new value tried on the model, the value field's text,
// the binding text, the object's name and the list element commands.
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
#include "shell/objmenu/DialogItems.h"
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

// ---------------------------------------------------------------- values and names

bool Desktop::SetCellValue(int index, dmsPassport* value, bool apply)
{
    EditEntry* t = Top();
    if (!t || index < 0 || index >= t->SlotCount())
        return true;
    // An object for a list parameter joins the list the parameter holds; another list replaces it.
    if (value && value->TypeCode() != typecode::LIST && HeldList(*t, index))
        return AppendToHeldList(index, value, apply);
    dmsPassport* old = t->params[index];
    const char oldChanged = t->changed[index];
    t->params[index] = value;
    t->changed[index] = 1;
    if (apply && !TryEntry(*t)) {
        t->params[index] = old;
        t->changed[index] = oldChanged;
        RefreshCell(index);
        return false;
    }
    RefreshCell(index);
    return true;
}

bool Desktop::AppendToHeldList(int index, dmsPassport* value, bool apply)
{
    EditEntry* t = Top();
    dmsList* list = HeldList(*t, index);
    const int type = list->ExpectedElementType();
    if (!Accepts(type > 0 ? type : typecode::ANY, value)) {
        logError(4, 12);
        return false;
    }
    const auto recorded = std::find_if(t->listValues.begin(), t->listValues.end(),
                                       [list](const auto& kept) { return kept.first == list; });
    const bool record = recorded == t->listValues.end();
    const std::vector<dmsPassport*> before = ElementsOf(list);
    if (record)
        t->listValues.emplace_back(list, before);
    list->SetElement(list->Size(), value);
    const bool wasModified = t->modified;
    t->modified = true;
    if (apply && !TryEntry(*t)) {
        SetElements(list, before);
        if (record)
            t->listValues.pop_back();
        t->modified = wasModified;
        UpdateEditedObject(t->object);
        RefreshCell(index);
        return false;
    }
    RefreshCell(index);
    return true;
}

// The immediate trial of an entry's values: written into the object and the object updated together with
// its users. A refusal puts the object's own parameters back.
bool Desktop::TryEntry(EditEntry& entry)
{
    dmsPassport* o = entry.object;
    const int declared = DeclaredCount(o);
    for (int i = 0; i < declared && i < entry.SlotCount(); ++i)
        if (!entry.params[i])
            return true;  // not complete yet
    std::vector<dmsPassport*> kept(o->SlotCount());
    for (int i = 0; i < o->SlotCount(); ++i)
        kept[i] = o->GetParamRaw(i);
    WriteSlots(o, entry.params);
    const auto mark = messageCount();
    bool ok = UpdateEditedObject(o);
    if (ok && !entry.isNew)
        ok = ReportObjectChange(o);
    if (ok) {
        // The change took: what the status bar said of an earlier refusal is over (a refusal further down the
        // stack has just been shown and stays).
        if (!entry.isNew || TryStack(entry))
            ResetProgressWindow();
        Send(6051, 0, AsParam(o));
        return true;
    }
    WriteSlots(o, kept);
    UpdateEditedObject(o);
    if (!entry.isNew)
        ReportObjectChange(o);
    if (entry.isNew && messageCount() == mark)
        return true;
    return false;
}

// A new object is tried where it is going: in the parameter of the entry below (a list parameter takes it as
// its last element), and so on down while those objects are new too; an object of the model reports its
// change to its users. Everything is put back afterwards. A refusal on the way shows its messages at once; the
// value stays.
bool Desktop::TryStack(const EditEntry& entry)
{
    const auto at = std::find_if(stack_.begin(), stack_.end(), [&entry](const auto& e) { return e.get() == &entry; });
    if (at == stack_.end() || at == stack_.begin() || !entry.isNew)
        return true;
    struct Kept {
        dmsPassport* object;
        std::vector<dmsPassport*> held;
    };
    std::vector<Kept> kept;
    auto keep = [&kept](dmsPassport* o) {
        std::vector<dmsPassport*> held;
        for (int i = 0; i < o->SlotCount(); ++i)
            held.push_back(o->GetParamRaw(i));
        kept.push_back({o, std::move(held)});
    };
    const EditEntry* above = &entry;
    bool failed = false;
    for (auto k = std::distance(stack_.begin(), at) - 1; k >= 0; --k) {
        const EditEntry& e = *stack_[k];
        dmsPassport* o = e.object;
        dmsPassport* child = above->object;
        std::vector<dmsPassport*> values = e.params;
        if (std::find(values.begin(), values.end(), child) == values.end()) {
            if (o->TypeCode() == typecode::LIST) {
                const int size = static_cast<int>(values.size());
                const int place = above->listInsertAt >= 0 ? std::min(above->listInsertAt, size)
                                                           : std::min(std::max(0, e.current + 1), size);
                values.insert(values.begin() + place, child);
            } else if (dmsList* list = HeldList(e, e.current)) {
                keep(list);
                std::vector<dmsPassport*> elements = ElementsOf(list);
                elements.push_back(child);
                WriteSlots(list, elements);
            } else if (e.current >= 0 && e.current < e.SlotCount()) {
                values[e.current] = child;
            }
        }
        const int declared = DeclaredCount(o);
        bool complete = true;
        for (int i = 0; i < declared && i < static_cast<int>(values.size()); ++i)
            complete = complete && values[i];
        if (!complete)
            break;  // the object is not complete yet
        keep(o);
        WriteSlots(o, values);
        if (!UpdateEditedObject(o)) {
            failed = true;
            break;
        }
        if (!e.isNew) {
            failed = !ReportObjectChange(o);
            break;
        }
        above = &e;
    }
    if (failed)
        flushMessages();
    // Back as it was; what the putting back says is not news.
    const auto mark = messageCount();
    for (auto k = kept.rbegin(); k != kept.rend(); ++k)
        WriteSlots(k->object, k->held);
    for (const Kept& k : kept) {
        if (k.object->TypeCode() == typecode::LIST)
            continue;
        UpdateEditedObject(k.object);
        if (k.object->IsListed())
            ReportObjectChange(k.object);
    }
    truncateMessages(mark);
    return !failed;
}

// An object whose class takes an argument list: the name field's head and the typed body are read as one
// definition of the object.
bool Desktop::ApplyDefinitionText(EditEntry& t, int index, const std::string& text)
{
    dmsPassport* o = t.object;
    const std::string head = Trimmed(objmenu::CodePageText(name_->text()));
    if (text == DefinitionBody(o) && head == t.Caption() + t.argumentText)
        return true;
    // Read under the object's own name; a new name in the head is given when the entry is finished.
    std::string definition = head + " = " + text;
    if (const std::size_t open = head.find('('); open != std::string::npos && !o->IsUnnamed())
        definition = o->GetName() + head.substr(open) + " = " + text;
    if (!Redefine(o, definition))
        return false;
    t.params[index] = o->GetParamRaw(index);
    t.changed[index] = 1;
    t.modified = true;
    t.argumentText = ArgumentText(o);
    RefreshCell(index);
    return true;
}

// An emptied element of a list is deleted once the user agrees; else the cell shows its value again.
bool Desktop::DropEmptiedElement(EditEntry& t, int index)
{
    dmsPassport* v = t.params[index];
    logErrorArg(4, 89, std::to_string(index + 1));
    if (vdShell_0E::Instance() && showMessageBox(kBoxYesNo | kBoxIconQuestion, nullptr) == kAnswerYes) {
        truncateMessages(messageCount() - 1);
        return ListEdit(204);
    }
    truncateMessages(messageCount() - 1);
    value_->setText(objmenu::FieldString(ValueText(t, index, v)));
    return false;
}

// The object a value text names, or the one the model reads from it of the type (the objects the reading made go to
// made); false when the text names nothing or does not read.
bool Desktop::ReadParameterValue(const EditEntry& t, int y, int limit, const std::string& text, dmsPassport*& result,
                                 std::vector<dmsPassport*>& made)
{
    const bool valueLike = Vocabulary().IsValueLikeType(y);
    if (IsIdentifier(text) ||
        (!valueLike && text.find('.') != std::string::npos && text.find_first_of(" [(\"") == std::string::npos)) {
        result = FindDotted(text);
        if (!result && !valueLike) {
            logError(4, 7);
            return false;
        }
    }
    if (!result) {
        int line = 0, column = 0;
        dmsObjectVector journal;
        dmsObjectVector* before = dmsPassport::SetCreationJournal(&journal);
        dmsPassport* context = t.object->GetAssembly(true);
        result = ParseInModel(y, limit, text, line, column, context ? context : Root(), -1);
        dmsPassport::SetCreationJournal(before);
        made.assign(journal.begin(), journal.end());
        if (!result) {
            // The reader has freed what the refused text made.
            value_->setFocus();
            value_->setSelection(std::max(0, column - 2), 1);
            return false;
        }
    }
    return true;
}

// A flag the object holds by value takes the typed flag's value, tried on the model at once.
bool Desktop::SetHeldFlag(EditEntry& t, int index, dmsFLAG* held, int value)
{
    const int before = held->FlagValue();
    if (value == before)
        return true;
    held->SetFlag(value);
    t.changed[index] = 1;
    if (!TryEntry(t)) {
        held->SetFlag(before);
        return false;
    }
    t.flagValues.emplace_back(held, before);
    t.modified = true;
    RefreshCell(index);
    return true;
}

bool Desktop::ApplyParameterText(int index)
{
    EditEntry* t = Top();
    if (t && t->bindingMode)
        return ApplyBindingText();
    if (!t || t->SlotCount() == 0 || index < 0 || index >= t->SlotCount())
        return true;
    dmsPassport* o = t->object;
    const int y = SlotType(o, index);
    if (y == typecode::FLAG && o->TypeCode() != typecode::FLAG && value_->text().isEmpty())
        return true;
    std::string text = objmenu::CodePageText(value_->text().trimmed());
    dmsPassport* v = t->params[index];
    const bool declared = index < DeclaredCount(o);
    if (TakesArgumentList(o))
        return ApplyDefinitionText(*t, index, text);
    if (text.empty() && o->TypeCode() == typecode::LIST)
        return DropEmptiedElement(*t, index);
    if (text.empty()) {
        if (y == typecode::STRING || y == typecode::LIST)
            return true;
        if (declared) {
            logError(4, 3);
            return false;
        }
        SetCellValue(index, nullptr, false);
        return true;
    }
    if (text == kSystemMark) {
        if (declared) {
            logError(4, 7);
            return false;
        }
        return true;
    }
    if (text == kUnnamedMark) {
        if (!v || !v->IsUnnamed() || v->TypeCode() == typecode::VALUE) {
            logError(4, 7);
            return false;
        }
        return true;
    }
    if (text == ValueText(*t, index, v))
        return true;
    // A value shown in another unit is read back in that unit.
    if (!displayUnit_.empty() && text.find('[') == std::string::npos)
        text += " " + displayUnit_;
    const int limit = OrderLimit();
    dmsPassport* result = nullptr;
    std::vector<dmsPassport*> made;
    if (!ReadParameterValue(*t, y, limit, text, result, made))
        return false;
    auto dropMade = [&made] {
        dmsObjectStore* store = dmsObjectStore::Current();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (store && store->dependencyGraph.IsLive(*it) && !(*it)->HasUsers() && (*it)->IsUnnamed())
                store->DeleteObject(*it);
    };
    // The same quoted text as the unnamed string the slot holds keeps that string.
    if (y == typecode::STRING && text.find('"') != std::string::npos && v && v->IsUnnamed() &&
        v->TypeCode() == typecode::STRING && result != v && result->TypeCode() == typecode::STRING &&
        result->GetValueText() == v->GetValueText()) {
        dropMade();
        return true;
    }
    // A flag text for a flag the object holds by value changes that flag's value.
    auto* held = dynamic_cast<dmsFLAG*>(v);
    auto* typed = dynamic_cast<dmsFLAG*>(result);
    if (y == typecode::FLAG && text.find(':') != std::string::npos && held && typed && typed != held &&
        held->MethodCode() != methodcode::REFERENCE) {
        const int value = typed->FlagValue();
        dropMade();
        return SetHeldFlag(*t, index, held, value);
    }
    if (!Accepts(y, result)) {
        logError(4, 12);
        dropMade();
        return false;
    }
    Renumber();
    if (result != v && result->IsListed() && limit > 0 && Ordinal(result) > limit - (o->IsListed() ? 1 : 0) &&
        std::find(made.begin(), made.end(), result) == made.end()) {
        logError(4, 8);
        return false;
    }
    if (result == v)
        return true;
    t->made.insert(t->made.end(), made.begin(), made.end());
    if (!SetCellValue(index, result, true)) {
        dropMade();
        return false;
    }
    return true;
}

bool Desktop::ApplyBindingText()
{
    EditEntry* t = Top();
    if (!t || !t->bindingMode)
        return true;
    const std::string text = objmenu::CodePageText(value_->text().trimmed());
    if (text.empty())
        return true;
    if (text.find(';') != std::string::npos) {
        logErrorArg(4, 6, text);
        flushMessages();
        return false;
    }
    if (t->bindingTarget && text == FullDottedName(t->bindingTarget))
        return true;
    Renumber();
    dmsPassport* target = FindDotted(text);
    if (!target) {
        logError(4, 7);
        flushMessages();
        return false;
    }
    // Only a named object defined before the edited one.
    const int limit = OrderLimit();
    if (target->IsUnnamed() || (target->IsListed() && limit > 0 && Ordinal(target) > limit)) {
        logError(4, 8);
        flushMessages();
        return false;
    }
    t->bindingTarget = target;
    return true;
}

// What finishing writes: the binding of a bound parameter, else the declared values (the index of the first
// declared slot without an object, 1 for a refused binding, -1 when all is well).
int Desktop::CommitParameters(EditEntry& entry)
{
    dmsPassport* o = entry.object;
    if (entry.bindingMode) {
        if (entry.bindingTarget == o->Partner())
            return -1;
        if (!dmsPassport::BindAsParameter(o, entry.bindingTarget, nullptr, true))
            return 1;
        entry.modified = true;
        return -1;
    }
    if (IsRootAssemblyParameter(entry)) {
        if (!o->Partner())
            return -1;
        if (!dmsPassport::ClearBinding(o, true))
            return -1;
        entry.modified = true;
    }
    if (o->TypeCode() == typecode::LIST || o->TypeCode() == typecode::STRING)
        return -1;
    const int declared = DeclaredCount(o);
    for (int i = 0; i < declared && i < entry.SlotCount(); ++i)
        if (!entry.params[i])
            return i;
    return -1;
}

bool Desktop::ApplyObjectName()
{
    EditEntry* t = Top();
    if (!t)
        return false;
    dmsPassport* o = t->object;
    if (name_->isReadOnly() || (!name_->isModified() && !t->IsChanged() && !t->isNew))
        return true;
    std::string name = objmenu::CodePageText(name_->text().trimmed());
    if (TakesArgumentList(o))
        name = Trimmed(name.substr(0, name.find('(')));
    if (!name.empty() && !vdtree::IsValidObjectName(name)) {
        logErrorArg(4, 52, name);
        flushMessages();
        return false;
    }
    if (name.empty() && !t->mayStayUnnamed) {
        logError(4, 4);
        flushMessages();
        return false;
    }
    if (name.empty()) {
        if (!o->IsUnnamed())
            o->ClearName(false);
        return true;
    }
    if (!o->IsUnnamed() && o->GetName() == name)
        return true;
    const bool hadName = !o->IsUnnamed();
    if (!o->Rename(name)) {
        // The table reports why (a used or reserved name); the old name stays.
        flushMessages();
        return false;
    }
    if (!hadName && !o->GetName().empty())
        t->nameText = name;
    // A function keeps its source text: its head takes the new name.
    if (auto* function = dynamic_cast<dmsFuncExpression*>(o)) {
        std::string& source = function->expression.text;
        if (const std::size_t open = source.find('('); open != std::string::npos)
            source = name + source.substr(open);
    }
    return true;
}

bool Desktop::ListEdit(int command)
{
    EditEntry* t = Top();
    if (!t || t->object->TypeCode() != typecode::LIST || t->SlotCount() == 0)
        return false;
    const int i = t->current;
    if (i < 0 || i >= t->SlotCount())
        return false;
    const auto oldParams = t->params;
    const auto oldChanged = t->changed;
    int select = i;
    if (command == 204) {
        t->params.erase(t->params.begin() + i);
        t->changed.erase(t->changed.begin() + i);
        t->modified = true;
        select = std::max(0, i - 1);
    } else {
        const int j = command == 215 ? i - 1 : i + 1;
        if (j < 0 || j >= t->SlotCount())
            return false;  // the first element does not go left, nor the last right
        std::swap(t->params[i], t->params[j]);
        t->changed[i] = t->changed[j] = 1;
        select = j;
    }
    if (!TryEntry(*t)) {
        t->params = oldParams;
        t->changed = oldChanged;
        flushMessages();
        return false;
    }
    FillCells();
    if (t->SlotCount())
        SelectParameter(std::min(select, t->SlotCount() - 1));
    else
        SelectParameter(-1);
    return true;
}

bool Desktop::InsertListElement(dmsPassport* object, int at)
{
    EditEntry* t = Top();
    const int i = std::max(0, t->current);
    if (at < 0 || at > t->SlotCount())
        at = before_->isChecked() ? i : std::min(i + 1, t->SlotCount());
    t->params.insert(t->params.begin() + at, object);
    t->changed.insert(t->changed.begin() + at, 1);
    if (!TryEntry(*t)) {
        t->params.erase(t->params.begin() + at);
        t->changed.erase(t->changed.begin() + at);
        return false;
    }
    FillCells();
    SelectParameter(at);
    return true;
}

bool Desktop::SetParameterValue(dmsPassport* object)
{
    EditEntry* t = Top();
    if (!t)
        return true;
    // A new element of a list goes before, instead of or after the selected one (radio buttons).
    if (t->object->TypeCode() == typecode::LIST && object && !instead_->isChecked())
        return InsertListElement(object);
    const int i = t->current;
    if (i < 0 || i >= t->SlotCount())
        return true;
    const bool ok = SetCellValue(i, object, true);
    value_->setText(objmenu::FieldString(ValueText(*t, i, t->params[i])));
    button(414)->setEnabled(object && object->TypeCode() != typecode::VALUE &&
                            object->TypeCode() != typecode::EXPRESSION);
    return ok;
}

}  // namespace vddesk
