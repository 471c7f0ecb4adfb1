#include "shell/tree/TreeLabels.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/tree/ObjectNames.h"
#include "shell/vdShell_0E.h"

namespace vdtree {
namespace {

LabelEditResult Reopen()
{
    flushMessages();
    LabelEditResult result;
    result.reopen = true;
    return result;
}

LabelEditResult Applied(std::string label, dmsPassport* item)
{
    LabelEditResult result;
    result.applied = true;
    result.label = std::move(label);
    result.item = item;
    return result;
}

// The object under a dotted name, searched from the root model.
dmsPassport* FindDotted(dmsPassport* root, const std::string& name)
{
    dmsPassport* at = root;
    std::size_t from = 0;
    while (at) {
        const std::size_t dot = name.find('.', from);
        const std::string_view part = std::string_view(name).substr(from, dot == std::string::npos ? dot : dot - from);
        if (part.empty())
            return nullptr;
        at = at->GetTarget()->FindChild(part);
        if (dot == std::string::npos)
            return at;
        from = dot + 1;
    }
    return nullptr;
}

int SlotHolding(const dmsPassport* owner, const dmsPassport* object)
{
    for (int i = 0; i < owner->SlotCount(); ++i)
        if (owner->GetParamRaw(i) == object)
            return i;
    return -1;
}

LabelEditResult Rebind(dmsPassport* o, dmsPassport* root, dmsObjectStore& store, const std::string& text)
{
    const std::string name = text.substr(text.find('=') + 1);
    dmsPassport* x = FindDotted(root, name);
    if (!x) {
        logErrorArg(4, 52, name);
        return Reopen();
    }
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (dictionary && !dictionary->IsCompatible(o->TypeCode(), x->TypeCode(), x)) {
        logError(35, 7);
        return Reopen();
    }
    store.objectList.Renumber();
    if (x->ListOrdinal() >= o->ListOrdinal()) {
        logError(35, 8);
        return Reopen();
    }
    if (!o->BindTo(x, true, false))
        return Reopen();
    return Applied(o->GetName() + "=" + FullDottedName(x), o);
}

LabelEditResult ReplaceLiteral(dmsPassport* o, dmsPassport* p, dmsObjectStore& store, const std::string& text)
{
    store.objectList.Renumber();
    store.objectList.SetInsertionAnchor(o);
    // The value may only name what is defined before the literal it replaces.
    int line = 0, column = 0;
    dmsPassport* x = ParseInModel(typecode::SCALAR, o->ListOrdinal(), text, line, column, nullptr, -1);
    store.objectList.SetInsertionAnchor(nullptr);
    if (!x)
        return Reopen();
    const int slot = p ? SlotHolding(p, o) : -1;
    if (slot < 0)
        return {};
    p->SetParam(slot, x);
    if (!p->Update()) {
        p->SetParam(slot, o);
        p->Update();
        return Reopen();
    }
    if (x->IsUnnamed() && x->IsListed() && o->IsListed())
        store.objectList.InsertBefore(o, x);
    return Applied(x->GetRefText(), p);
}

// A function written as text carries its name at the head of the text: "old(x) = ..." becomes "name(x) = ...".
void RewriteHead(dmsPassport* object, const std::string& name)
{
    if (auto* function = dynamic_cast<dmsFuncExpression*>(object)) {
        std::string& source = function->expression.text;
        if (const std::size_t open = source.find('('); open != std::string::npos)
            source = name + source.substr(open);
    }
}

LabelEditResult Rename(dmsPassport* o, const std::string& text)
{
    if (!o->IsModifiable())
        return {};
    if (!IsValidObjectName(text)) {
        logErrorArg(4, 52, text);
        return Reopen();
    }
    // The rename keeps the old name when the table refuses the new one and reports why.
    if (!o->Rename(text))
        return Reopen();
    RewriteHead(o, text);
    return Applied(text, o);
}

// The expression text that defines a text-defined object, as it reads now.
std::string DefinitionText(dmsPassport* object)
{
    std::string text = object->GetValueText();
    if (text.empty())
        text = object->GetRefText();
    return text;
}

// A definition typed over the text item of an object defined by an expression text: the text is read as
// one definition of that object; a reader error is reported and the object stays as it was.
LabelEditResult Redefine(dmsPassport* p, dmsObjectStore& store, std::string text)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    assembly* root = store.Root();
    if (!p || !dictionary || !dictionary->IsTextDefined(p->TypeCode(), p->MethodCode()) || p->IsInternal() ||
        p->GetAssembly(true) != root)
        return {};
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (const std::size_t quote = text.rfind('"'); quote != std::string::npos)
        text.erase(quote);
    saSFile source(text);
    dmsSymbolTF reader(&source);
    store.objectList.SetInsertionAnchor(p);
    dmsPassport* parsed = nullptr;
    try {
        parsed = reader.ParseDefinition(typecode::FUNCTION, static_cast<dmsPassport*>(root), p);
    } catch (const dmsErrorTF& error) {
        store.objectList.SetInsertionAnchor(nullptr);
        ReportParseError(&store, error, false);
        return Reopen();
    }
    store.objectList.SetInsertionAnchor(nullptr);
    if (parsed != p)
        return {};
    std::string label = DefinitionText(p);
    // The head of the text names the object: a new head renames it.
    if (const std::size_t open = label.find('('); open != std::string::npos) {
        std::string head = label.substr(0, open);
        while (!head.empty() && head.back() == ' ')
            head.pop_back();
        if (!head.empty() && head != p->GetName()) {
            if (!IsValidObjectName(head)) {
                logErrorArg(4, 52, head);
                return Reopen();
            }
            if (!p->Rename(head)) {
                // The name stays, and so must the head of the text: a text under another object's name would
                // be written out as a second definition of that name.
                RewriteHead(p, p->GetName());
                return Reopen();
            }
        }
    }
    return Applied(label, p);
}

}  // namespace

bool IsRootLevelParameter(const dmsPassport* object)
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    if (!object || !store || !object->IsAssemblyParameter() || !object->GetOwner())
        return false;
    return object->GetOwner()->GetOwner() == static_cast<const dmsPassport*>(store->Root());
}

LabelEditResult EndTreeLabelEdit(dmsPassport* o, dmsPassport* parent, const std::string& text, bool force)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->Root() || IsModelFixedOrRunning())
        return {};
    if (!force) {
        const vdShell_0E* shell = vdShell_0E::Instance();
        if (shell && !shell->CanEditModel()) {
            logError(3, 64);
            flushMessages();
            LabelEditResult result;
            result.busy = true;
            return result;
        }
    }
    // An item without an object is the definition text of its parent's object.
    if (!o)
        return Redefine(parent, *store, text);
    auto* root = static_cast<dmsPassport*>(store->Root());
    const bool hasEquals = text.find('=') != std::string::npos;
    if (hasEquals && !IsRootLevelParameter(o))
        return Reopen();
    // Outside a parameter binding, only the root model's own members are edited here.
    if (!hasEquals && (o->IsInternal() || o == root || o->GetAssembly(true) != static_cast<assembly*>(root)))
        return {};
    if (hasEquals)
        return Rebind(o, root, *store, text);
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (o->IsUnnamed() && dictionary && dictionary->IsCompatible(typecode::SCALAR, o->TypeCode(), o))
        return ReplaceLiteral(o, parent, *store, text);
    return Rename(o, text);
}

}  // namespace vdtree
