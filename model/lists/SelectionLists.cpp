#include "model/lists/SelectionLists.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/lists/dmsAlias.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"

int ElementTypeFromFlag(const dmsPassport* list, int k)
{
    dmsPassport* p = list ? list->GetParam(k) : nullptr;
    const auto* flag = dynamic_cast<const dmsFlagHolder*>(p);
    if (!p || p->TypeCode() != typecode::FLAG || !flag)
        return 1;
    const int value = flag->FlagValue();
    if (value == dmsFlag::flagFORCE_ELEMENT)
        return typecode::FORCE;
    if (value == dmsFlag::flagUNDEF_TYPE)
        return 1;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return 1;
    std::string keyword = dictionary->GetFlagKeyword(value);
    keyword = keyword.substr(0, keyword.find(':'));
    const int type = keyword.empty() ? 0 : dictionary->FindTypeCode(keyword);
    return type > 0 ? type : 1;
}

bool IsStartListType(int type)
{
    switch (type) {
    case typecode::VALUE:
    case typecode::EXPRESSION:
    case typecode::SCALAR:
    case typecode::SENSOR:
    case typecode::BASE_POINT:
    case typecode::BASE_VECTOR:
    case typecode::BASE_NODE: return true;
    default: return false;
    }
}

namespace {

void DeleteFromStore(dmsPassport* object)
{
    if (auto* store = dmsObjectStore::Current()) {
        store->objectList.Remove(object);
        store->DeleteObject(object);
    } else {
        delete object;
    }
}

// Restores the reader's owner override and the object list's insertion anchor on every way out.
class ReadingScope {
public:
    explicit ReadingScope(dmsPassport* owner) : owner_(CurrentExpansionOwner())
    {
        if (auto* store = dmsObjectStore::Current()) {
            anchor_ = store->objectList.InsertionAnchor();
            store->objectList.SetInsertionAnchor(nullptr);
        }
        SetCurrentExpansionOwner(owner);
    }
    ~ReadingScope()
    {
        SetCurrentExpansionOwner(owner_);
        if (auto* store = dmsObjectStore::Current())
            store->objectList.SetInsertionAnchor(anchor_);
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    dmsPassport* owner_;
    dmsPassport* anchor_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// shared placing

dmsPassport* dmsSelectionList::MakeAlias(dmsPassport* target, std::size_t i, dmsPassport* after)
{
    auto* alias = new dmsAlias();
    alias->MarkInternal();
    AddChild(alias, false, true);
    dmsNameTable::Register(EnsureNameTable(), ListElementName(i + 1), alias, false);
    if (auto* store = dmsObjectStore::Current()) {
        if (after && store->objectList.Contains(after))
            store->objectList.InsertAfter(after, alias);
        else
            store->objectList.Append(alias);
    }
    alias->SetParam(0, target);
    if (!alias->UpdateDependencies() || !alias->Update()) {
        dmsNameTable::Remove(GetNameTable(), ListElementName(i + 1));
        DeleteFromStore(alias);
        return nullptr;
    }
    return alias;
}

void dmsSelectionList::AdoptElement(dmsPassport* element, std::size_t i)
{
    element->MarkInternal();
    if (element->GetOwner() != this)
        AddChild(element, false, true);
    dmsNameTable::Register(EnsureNameTable(), ListElementName(i + 1), element, false);
}

bool dmsSelectionList::ElementsInUse() const
{
    for (dmsPassport* element : StoredElements()) {
        if (!element)
            continue;
        for (dmsPassport* user : element->Users())
            if (user && user->GetOwner() != this && user != this)
                return true;
    }
    return false;
}

void dmsSelectionList::DeleteElements()
{
    const std::vector<dmsPassport*> elements = StoredElements();
    StoreElements({});
    for (std::size_t i = 0; i < elements.size(); ++i) {
        dmsNameTable::Remove(GetNameTable(), ListElementName(i + 1));
        dmsPassport* e = elements[i];
        // Only what the list made is deleted; an outside object stays where the model keeps it.
        if (e && e->GetOwner() == this)
            DeleteFromStore(e);
    }
}

void dmsSelectionList::Finish(std::vector<dmsPassport*> elements)
{
    StoreElements(std::move(elements));
    UpdateSize();
}

// ---------------------------------------------------------------------------------------------
// "listTypeA"

dmsAssemblyObjectList::dmsAssemblyObjectList() : dmsSelectionList(methodcode::LIST_OBJ, 3) {}

bool dmsAssemblyObjectList::Verify()
{
    const int a = ElementTypeFromFlag(this, 1);
    dmsPassport* sub = GetParam(2);
    const auto* subFlag = dynamic_cast<const dmsFlagHolder*>(sub);
    const bool deep = !sub || !subFlag || subFlag->FlagValue() == dmsFlag::flagSubAssYes;
    if (Partner())
        return true;
    if (a == 1 || a == typecode::OBJ_LIST) {
        logErrorArg(16, 73, FullDottedName(this));
        return false;
    }
    dmsPassport* model = GetParam(0);
    if (model)
        model = model->GetTarget();
    std::vector<dmsPassport*> found;
    if (auto* store = dmsObjectStore::Current(); store && model)
        store->objectList.CollectByType(a, model, deep, found);
    EnsureNameTable();
    if (!StoredElements().empty()) {
        if (ElementsInUse()) {
            logErrorArg(5, 58, FullDottedName(this));
            return false;
        }
        DeleteElements();
    }
    std::vector<dmsPassport*> elements;
    dmsPassport* after = this;
    for (dmsPassport* o : found) {
        if (!o || o->IsUnnamed() || o->IsInternal() || o->IsVerified() || o->HasOwner(this))
            continue;
        dmsPassport* alias = MakeAlias(o, elements.size(), after);
        if (!alias) {
            Finish(std::move(elements));
            return false;
        }
        elements.push_back(alias);
        after = alias;
    }
    Finish(std::move(elements));
    return true;
}

// ---------------------------------------------------------------------------------------------
// "listT"

dmsTypeList::dmsTypeList() : dmsSelectionList(methodcode::TABLE, 5) {}

dmsTypeList::~dmsTypeList() = default;

int dmsTypeList::GetTargetType() const
{
    const auto& elements = StoredElements();
    if (elements.empty() || !elements.front())
        return ElementTypeFromFlag(this, 0) != 1 ? ElementTypeFromFlag(this, 0) : elementType_;
    return elements.front()->GetTargetType();
}

namespace {

std::string TextOf(dmsPassport* p)
{
    if (!p || (p->IsInternal() && p->IsUnnamed() && p->TypeCode() != typecode::STRING))
        return {};
    auto* s = dynamic_cast<dmsString*>(p);
    return s ? s->Text() : std::string();
}

}  // namespace

dmsPassport* dmsTypeList::ParseElementText(int t, const std::string& text, std::int32_t k)
{
    if (t == 1)
        return nullptr;
    assembly* model = GetAssembly(true);
    int line = 0;
    int column = 0;
    ReadingScope scope(this);
    return ParseText(t, 0, text, line, column, model, k);
}

bool dmsTypeList::AddStartList(int t, std::vector<dmsPassport*>& elements, std::size_t limit)
{
    auto* start = dynamic_cast<dmsObjList*>(GetParam(4) ? GetParam(4)->GetTarget() : nullptr);
    if (!start || start->ElementCount() == 0)
        return true;
    if (!IsStartListType(t)) {
        logErrorArg(16, 1, FullDottedName(this));
        return false;
    }
    dmsPassport* after = elements.empty() ? this : elements.back();
    for (int n = 1; n <= start->ElementCount() && elements.size() < limit; ++n) {
        dmsPassport* alias = MakeAlias(start->TargetElement(n), elements.size(), after);
        if (!alias) {
            logErrorArg(16, 2, FullDottedName(this));
            return false;
        }
        elements.push_back(alias);
        after = alias;
    }
    startList_ = start;
    startCount_ = start->ElementCount();
    return true;
}

bool dmsTypeList::Criterion(const std::string& text, std::int32_t k, bool& holds)
{
    int line = 0;
    int column = 0;
    dmsPassport* condition = nullptr;
    {
        ReadingScope scope(this);
        // A condition answers 1 where it holds, 0 elsewhere.
        condition = ParseText(typecode::SCALAR, 0, text + "-> 1 , 0", line, column, GetAssembly(true), k);
    }
    double value = 0.0;
    dmsBaseVariable* v = AsVariable(condition);
    const bool valid = v && v->CurrentValue(value);
    // The condition is read for this number alone: it never stays in the model.
    if (condition && condition->GetOwner() == this)
        DeleteFromStore(condition);
    if (!valid) {
        logErrorArgInt2(0, 21, text, 0, 0);
        return false;
    }
    holds = value == 1.0;
    return true;
}

bool dmsTypeList::PlaceElement(dmsPassport* x, int t, const std::string& text, std::vector<dmsPassport*>& elements)
{
    const bool made = x->GetOwner() == this;
    if (x->TypeCode() == typecode::OBJ_LIST) {
        auto* nested = dynamic_cast<dmsObjList*>(x->GetTarget());
        if (!nested)
            return false;
        dmsPassport* after = elements.empty() ? this : elements.back();
        for (int n = 1; n <= nested->ElementCount(); ++n) {
            dmsPassport* alias = MakeAlias(nested->TargetElement(n), elements.size(), after);
            if (!alias)
                return false;
            elements.push_back(alias);
            after = alias;
        }
        // A nested list read for this number only served to name its elements.
        if (made && x->MethodCode() != methodcode::TABLE && !x->HasUsers()) {
            // Its elements now stand behind the aliases: the list itself stays as a hidden child.
            x->MarkInternal();
        }
        return true;
    }
    if (!made || x->TypeCode() == typecode::FLAG || x->TypeCode() == typecode::REF_TO_ELEM) {
        // An outside object (or one the text only refers to) is an element through an alias.
        dmsPassport* alias = MakeAlias(x, elements.size(), elements.empty() ? this : elements.back());
        if (!alias)
            return false;
        elements.push_back(alias);
        return true;
    }
    if (x->TypeCode() == typecode::VALUE && (t == typecode::SENSOR || t == typecode::SCALAR || t == typecode::dmsMIC)) {
        dmsPassport* scalar = CreateModelObject(t, methodcode::SCALAR_EXPRSN);
        if (!scalar) {
            logErrorArgInt2(0, 21, text, 0, 0);
            DeleteFromStore(x);
            return false;
        }
        x->MarkInternal();
        x->ClearName(true);
        scalar->SetParam(0, x);
        scalar->SetLocked(true);
        AdoptElement(scalar, elements.size());
        if (auto* store = dmsObjectStore::Current())
            store->objectList.InsertAfter(x, scalar);
        if (!scalar->UpdateDependencies() || !scalar->Update()) {
            dmsNameTable::Remove(GetNameTable(), ListElementName(elements.size() + 1));
            DeleteFromStore(scalar);
            DeleteFromStore(x);
            return false;
        }
        elements.push_back(scalar);
        return true;
    }
    AdoptElement(x, elements.size());
    x->SetLocked(true);
    elements.push_back(x);
    return true;
}

bool dmsTypeList::Build()
{
    if (building_)
        return true;
    building_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{building_};

    dmsBaseVariable* size = AsVariable(GetParam(2));
    if (!size || size->UpdateLevel() != 0)
        return false;
    const int t = ElementTypeFromFlag(this, 0);
    const std::string s = TextOf(GetParam(1));
    const std::string c = TextOf(GetParam(3));
    auto* start = dynamic_cast<dmsObjList*>(GetParam(4) ? GetParam(4)->GetTarget() : nullptr);
    const bool hasStart = start && start->ElementCount() > 0;
    if (hasStart && !c.empty()) {
        logErrorArg(16, 0, FullDottedName(this));
        return false;
    }
    const Unit unit = size->VariableUnit();
    if (std::any_of(unit.exponents.begin(), unit.exponents.end(), [](auto e) { return e != 0; })) {
        logErrorArg(16, 72, FullDottedName(this));
        return false;
    }
    double value = 0.0;
    if (!size->CurrentValue(value) || !std::isfinite(value)) {
        logErrorArg(16, 75, FullDottedName(this));
        return false;
    }
    if (value < 0.0) {
        logErrorArg(16, 76, FullDottedName(this));
        return false;
    }
    if (value >= static_cast<double>(kMaxElements) + 1.0) {
        logErrorArg(16, 75, FullDottedName(this));
        return false;
    }
    const auto n = static_cast<std::int64_t>(value);

    const bool startUnchanged =
        (!hasStart && !startList_) || (start == startList_ && start && start->ElementCount() == startCount_);
    if (t == elementType_ && n == count_ && s == methodText_ && c == criterionText_ && startUnchanged)
        return true;
    if (Partner())
        return true;
    if (t == 1) {
        logErrorArg(16, 73, FullDottedName(this));
        return false;
    }
    if (ElementsInUse()) {
        logErrorArg(5, 58, FullDottedName(this));
        return false;
    }
    EnsureNameTable();
    DeleteElements();
    startList_ = nullptr;
    startCount_ = 0;

    std::vector<dmsPassport*> elements;
    if (!AddStartList(t, elements, static_cast<std::size_t>(n))) {
        Finish(std::move(elements));
        return false;
    }
    for (std::int64_t k = static_cast<std::int64_t>(elements.size()) + 1; k <= n; ++k) {
        if (!c.empty()) {
            bool holds = false;
            if (!Criterion(c, static_cast<std::int32_t>(k), holds)) {
                Finish(std::move(elements));
                return false;
            }
            if (!holds)
                continue;
        }
        dmsPassport* x = ParseElementText(t, s, static_cast<std::int32_t>(k));
        if (!x || !PlaceElement(x, t, s, elements)) {
            logError(16, 74);
            addMessageIntArg(static_cast<std::int32_t>(k));
            addMessageArg(FullDottedName(this));
            addMessageIntArg(static_cast<std::int32_t>(n));
            Finish(std::move(elements));
            return false;
        }
        if (elements.size() > kMaxElements) {
            logErrorArg(16, 75, FullDottedName(this));
            Finish(std::move(elements));
            return false;
        }
    }
    elementType_ = t;
    count_ = n;
    methodText_ = s;
    criterionText_ = c;
    Finish(std::move(elements));
    return true;
}

bool dmsTypeList::Verify() { return Build(); }
