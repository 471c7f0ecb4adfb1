// What the desktop's parts share: the slots of an edited object (their types, value texts and writing back),
// the installed menus and dialogs, and the edit entries.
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
#include "model/tables/TableText.h"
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

Desktop* g_desktop = nullptr;

const dmsDictionary* Dict() { return dmsDictionary::Instance(); }

dmsPassport* Root()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
}

int DeclaredCount(const dmsPassport* o)
{
    const dmsDictionary* d = Dict();
    if (!o || !d)
        return 0;
    if (o->TypeCode() == typecode::LIST)
        return o->SlotCount();
    return std::max(0, d->GetDeclaredParamCount(o->TypeCode(), o->MethodCode()));
}

int ParamCount(const dmsPassport* o)
{
    const dmsDictionary* d = Dict();
    if (!o || !d)
        return 0;
    if (o->TypeCode() == typecode::LIST)
        return o->SlotCount();
    return std::max<int>(0, d->GetParamCount(o->TypeCode(), o->MethodCode()));
}

// The type a slot expects: the declared kind (a reference gives the referenced type), or a key's type.
int SlotType(const dmsPassport* o, int i)
{
    const dmsDictionary* d = Dict();
    if (!o || !d)
        return typecode::ANY;
    if (o->TypeCode() == typecode::LIST) {
        auto* list = dynamic_cast<dmsList*>(const_cast<dmsPassport*>(o));
        const int type = list ? list->ExpectedElementType() : typecode::ANY;
        return type > 0 ? type : typecode::ANY;
    }
    if (i < DeclaredCount(o)) {
        int kind = d->GetParamKind(o->TypeCode(), o->MethodCode(), i);
        if (kind == 4 || kind == typecode::LIST)
            kind = d->GetParamRefType(o->TypeCode(), o->MethodCode(), i);
        return kind > 0 ? kind : typecode::ANY;
    }
    const int key = d->GetParamKey(o->TypeCode(), o->MethodCode(), i);
    const int type = key > 0 ? d->GetKeyType(key) : -1;
    return type > 0 ? type : typecode::ANY;
}

bool Accepts(int required, dmsPassport* value)
{
    const dmsDictionary* d = Dict();
    if (!value || required == typecode::ANY || required == typecode::FLAG)
        return true;
    return !d || d->IsCompatible(required, value->TypeCode(), value);
}

// Whether slot i of o takes a list: a declared list parameter or a key whose value is a list.
bool IsListSlot(const dmsPassport* o, int i)
{
    const dmsDictionary* d = Dict();
    if (!o || !d || o->TypeCode() == typecode::LIST || i < 0)
        return false;
    if (i < DeclaredCount(o))
        return d->GetParamKind(o->TypeCode(), o->MethodCode(), i) == typecode::LIST;
    const int key = d->GetParamKey(o->TypeCode(), o->MethodCode(), i);
    return key > 0 && d->GetKeyType(key) == typecode::LIST;
}

bool IsLive(const dmsPassport* o)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return o && store && store->dependencyGraph.IsLive(o);
}

bool IsIdentifier(const std::string& text) { return !text.empty() && vdtree::IsValidObjectName(text); }

// Classes whose objects are defined by a text with an argument list: "name(arguments) = body".
bool TakesArgumentList(const dmsPassport* o)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    return o && d && d->IsTextDefined(o->TypeCode(), o->MethodCode());
}

std::string Trimmed(std::string text)
{
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos)
        return {};
    return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

std::string DefinitionText(const dmsPassport* o)
{
    std::string text = o->GetValueText();
    return text.empty() ? o->GetRefText() : text;
}

// The text after the first "=" of the definition.
std::string DefinitionBody(const dmsPassport* o)
{
    const std::string text = DefinitionText(o);
    const std::size_t equals = text.find('=');
    return equals == std::string::npos ? std::string() : Trimmed(text.substr(equals + 1));
}

// "(" and the head's arguments up to the first "=".
std::string ArgumentText(const dmsPassport* o)
{
    const std::string text = DefinitionText(o);
    const std::size_t open = text.find('(');
    if (open == std::string::npos)
        return "(  )";
    const std::size_t equals = text.find('=', open);
    return Trimmed(text.substr(open, equals == std::string::npos ? std::string::npos : equals - open));
}

// Reads a definition of o in the root model, o keeping its place in the model; false with the reader's message
// in the log.
bool Redefine(dmsPassport* o, const std::string& definition)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->Root())
        return false;
    saSFile source(definition);
    dmsSymbolTF reader(&source);
    store->objectList.SetInsertionAnchor(o);
    dmsPassport* parsed = nullptr;
    try {
        parsed = reader.ParseDefinition(o->TypeCode(), static_cast<dmsPassport*>(store->Root()), o);
    } catch (const dmsErrorTF& error) {
        store->objectList.SetInsertionAnchor(nullptr);
        ReportParseError(store, error, true);
        return false;
    }
    store->objectList.SetInsertionAnchor(nullptr);
    return parsed == o;
}

// The object under a dotted name, searched from the root model.
dmsPassport* FindDotted(const std::string& name)
{
    dmsPassport* at = Root();
    std::size_t from = 0;
    while (at) {
        const std::size_t dot = name.find('.', from);
        const std::string part = name.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (part.empty())
            return nullptr;
        at = at->GetTarget()->FindChild(part);
        if (dot == std::string::npos)
            return at;
        from = dot + 1;
    }
    return nullptr;
}

bool BelongsToCurrentModel(const dmsPassport* o)
{
    const dmsPassport* root = Root();
    if (!o || !root)
        return false;
    if (o == root)
        return true;
    // The root's own objects: those of a model placed in it belong to that model.
    for (const dmsPassport* at = o->GetOwner(); at; at = at->GetOwner()) {
        if (at == root)
            return true;
        if (at->TypeCode() == typecode::ASSEMBLY)
            return false;
    }
    return !o->GetOwner() && !o->IsListed();  // a new object not placed yet
}

int Ordinal(const dmsPassport* o)
{
    if (!o || !o->IsListed())
        return -1;
    return o->ListOrdinal();
}

void Renumber()
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
}

void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(message, wParam, lParam);
}

std::intptr_t AsParam(const void* object) { return reinterpret_cast<std::intptr_t>(object); }

void ShowLastMessage()
{
    if (vdShell_0E::Instance())
        showMessageBox(0, nullptr);
}

DefaultObjectMenu& defaultObjectMenu()
{
    static DefaultObjectMenu menu;
    return menu;
}

ObjectMenu& objectMenu()
{
    static ObjectMenu menu;
    return menu;
}

TextDialog& textDialog()
{
    static TextDialog dialog;
    return dialog;
}

SavedPlace& savedPlace()
{
    static SavedPlace place;
    return place;
}

// Writes the values into the object's slots; a list is rebuilt when its length changed.
void WriteSlots(dmsPassport* o, const std::vector<dmsPassport*>& values)
{
    auto* list = o->TypeCode() == typecode::LIST ? dynamic_cast<dmsList*>(o) : nullptr;
    if (list && list->Size() != static_cast<int>(values.size())) {
        list->ClearParameters();
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            list->SetElement(i, values[i]);
        return;
    }
    for (int i = 0; i < static_cast<int>(values.size()) && i < o->SlotCount(); ++i)
        if (o->GetParamRaw(i) != values[i])
            o->SetParam(i, values[i]);
}

// Every key parameter that is missing, or held by an internal unnamed object, gets the object's default
// for its key; the object and the entry's slot both take it. The defaults are placed before the object, which
// is listed by then.
void FillKeyDefaults(vddesk::EditEntry& entry)
{
    dmsPassport* o = entry.object;
    const dmsDictionary* d = Dict();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!o || !d || !store || !o->IsListed())
        return;
    for (int i = DeclaredCount(o); i < entry.SlotCount() && i < o->SlotCount(); ++i) {
        dmsPassport* held = entry.params[i];
        if (held && !(held->IsInternal() && held->IsUnnamed()))
            continue;
        const int key = d->GetParamKey(o->TypeCode(), o->MethodCode(), i);
        if (!key)
            continue;
        dmsPassport* value = o->GetKeyValue(key, false);
        if (!value || value == held)
            continue;
        o->SetParam(i, value);
        entry.params[i] = value;
        entry.changed[i] = 1;
        entry.made.push_back(value);
    }
}

bool UpdateEditedObject(dmsPassport* o)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!o || !store)
        return false;
    if (store->IsFixed() && o->IsListed())
        return true;
    if (!o->UpdateDependencies())
        return false;
    // A sensor must not depend on itself through the objects it reads.
    std::string cycle;
    if (o->TypeCode() == typecode::SENSOR && store->dependencyGraph.FindCycle(o, cycle)) {
        logErrorArgs2(5, 108, FullDottedName(o), cycle);
        return false;
    }
    return o->Update();
}

bool ReportObjectChange(dmsPassport* o)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || store->IsFixed() || !o->IsListed())
        return true;
    return store->VerifyChangedObject(o, true);
}

void SetModified()
{
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
}

// The value a cell shows in a display unit other than the parameter's own: the number in that unit.
std::string ValueInUnit(dmsPassport* value, const std::string& unitText)
{
    auto* variable = value ? dynamic_cast<dmsBaseVariable*>(value->GetTarget()) : nullptr;
    Unit unit;
    double si = 0;
    if (!variable || !parseUnit(unit, unitText) || !variable->Value(si) || unit.factor == 0)
        return {};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g %s", si / unit.factor, unitText.c_str());
    return buffer;
}

std::string DisplayUnitText(const Unit& unit, const std::string& listed)
{
    // The list shows a unit as the unit system writes its quantity, whatever its factor: "[mm]" is listed as
    // "[m]". A text is taken only when it reads back as the unit itself.
    auto same = [&unit](const std::string& text) {
        Unit read;
        return parseUnit(read, text) && read.sameDimension(unit) &&
               std::abs(read.factor - unit.factor) <= 1e-12 * std::abs(unit.factor);
    };
    const std::size_t first = listed.find_first_not_of(' ');
    const std::string text = first == std::string::npos ? std::string() : listed.substr(first);
    if (text.find('[') != std::string::npos && same(text))
        return text;
    bool found = false;
    const std::string exact = ExactUnitText(unit, found);
    return found && !exact.empty() ? "[" + exact + "]" : std::string();
}

// The class a new object of the type gets when none is chosen: the class named like its type, else the
// type's default class.
int DefaultClass(int type)
{
    const dmsDictionary* d = Dict();
    if (!d)
        return -1;
    const int named = d->FindClassMethod(d->GetTypeKeyword(type), type);
    if (named > 0 && d->HasClass(type, named))
        return named;
    return d->GetTypeDefaultMethod(type);
}

bool IsCreatableType(int type)
{
    const dmsDictionary* d = Dict();
    if (!d)
        return false;
    dmsClassList classes;
    d->CollectClasses(type, classes, false);
    return std::any_of(classes.begin(), classes.end(),
                       [](const auto& c) { return c->inClassMenu && c->methodCode != methodcode::REFERENCE; });
}

// The caption of a parameter: the vocabulary's text, else the key's keyword for a key parameter, else its
// number.
std::string ParameterCaption(const dmsPassport* o, int i)
{
    const dmsDictionary* d = Dict();
    std::string caption = d ? d->GetParamCaption(o->TypeCode(), o->MethodCode(), i) : std::string();
    if (caption.empty() && d && i >= DeclaredCount(o)) {
        const int key = d->GetParamKey(o->TypeCode(), o->MethodCode(), i);
        if (key > 0)
            caption = d->GetKeyKeyword(key);
    }
    return caption.empty() ? "#" + std::to_string(i + 1) : caption;
}

bool CanCreateObjects() { return vdManager_5s::Current() && dmsObjectStore::Current() && !IsModelFixedOrRunning(); }

void EnableNewObjectCommand(bool enable)
{
    if (vdbars::TypeBar* bar = vdbars::InstalledTypeBar())
        if (QToolButton* create = bar->button(419))
            create->setEnabled(enable && CanCreateObjects());
}

int& BodyWorkerOpenCount()
{
    static int count = 0;
    return count;
}

// ---------------------------------------------------------------- entries and cells

bool EditEntry::IsChanged() const
{
    if (object && object->IsInternal() && object->TypeCode() != typecode::LIST)
        return false;
    return std::any_of(changed.begin(), changed.end(), [](char c) { return c != 0; }) || modified;
}

void EditEntry::SetAssemblyParameter(bool on)
{
    assemblyParameter = on;
    bindingMode = on && IsRootAssemblyParameter(*this);
    bindingTarget = bindingMode ? object->Partner() : nullptr;
}

std::string EditEntry::Caption() const
{
    if (!object)
        return {};
    std::string text;
    if (!object->IsUnnamed())
        text = FullDottedName(object);
    else if (object->GetTarget() != object)
        text = FullDottedName(object->GetTarget());
    if (text.empty() || text == kUnnamedMark)
        text = nameText;
    return text;
}

std::string ValueText(const EditEntry& entry, int slot, dmsPassport* v)
{
    // A class with an argument list shows the body of its definition.
    if (slot == 0 && TakesArgumentList(entry.object))
        return DefinitionBody(entry.object);
    if (!v)
        return slot >= DeclaredCount(entry.object) ? kSystemMark : "";
    if (v->TypeCode() == typecode::VALUE)
        return v->GetRefText();
    if (v->IsVerified() && v->TypeCode() != typecode::STRING) {
        if (!v->IsUnnamed())
            return FullDottedName(v);
        return v->GetTarget()->IsUnnamed() ? kSystemMark : FullDottedName(v->GetTarget());
    }
    if (v->IsInternal() && v->IsUnnamed() && v->TypeCode() != typecode::STRING)
        return v->GetTarget()->IsUnnamed() || v->GetTarget() == v ? kSystemMark : FullDottedName(v->GetTarget());
    if (!v->IsUnnamed() && v->TypeCode() != typecode::LIST)
        return FullDottedName(v);
    // Unnamed values written in place (numbers with units, expressions, strings) show their own text.
    std::string text = v->GetRefText();
    if (text.empty() || text == FullDottedName(v))
        text = v->GetValueText();
    return text.empty() ? kUnnamedMark : text;
}

// The list an entry's list parameter holds, or null.
dmsList* HeldList(const EditEntry& entry, int i)
{
    if (i < 0 || i >= entry.SlotCount() || !IsListSlot(entry.object, i))
        return nullptr;
    return dynamic_cast<dmsList*>(entry.params[i]);
}

std::vector<dmsPassport*> ElementsOf(const dmsList* list)
{
    std::vector<dmsPassport*> elements;
    for (int i = 0; i < list->Size(); ++i)
        elements.push_back(list->GetParamRaw(i));
    return elements;
}

void SetElements(dmsList* list, const std::vector<dmsPassport*>& elements)
{
    list->ClearParameters();
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
        list->SetElement(i, elements[i]);
}

}  // namespace vddesk
