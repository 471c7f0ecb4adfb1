/*
 * Fills lists with aliases of model objects or with objects read from a text, and decides on a
 * check which of the present elements can stay. Control runs from Verify through CheckFrame into
 * the kind's Build; CheckFrame then carries fixations and the drawing over to the new elements. A
 * build collects elements in a local vector whose size gives the next "[i]" name, places them
 * through MakeAlias, AdoptElement or PlaceElement, and hands the vector to Finish. dmsTypeList
 * compares its inputs with those of its last build to choose between keeping its elements,
 * CriterionPass, StartListUpdate and a full rebuild. The name table, the object store and the
 * stored elements must agree, so stored elements lose their names before they are deleted or
 * renumbered.
 */
#include "model/lists/SelectionLists.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/InternalChildren.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/lists/ListDrawObject.h"
#include "model/lists/dmsAlias.h"
#include "model/values/dmsBoolObj.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"

// The result 1 doubles as "no usable type": both builds refuse it with message (16,73), so the
// fallbacks here need no message of their own.
int ElementTypeFromFlag(const dmsPassport* list, int k)
{
    dmsPassport* p = list ? list->GetParam(k) : nullptr;
    const auto* flag = dynamic_cast<const dmsFlagHolder*>(p);
    if (!p || p->TypeCode() != typecode::FLAG || !flag)
        return 1;
    const int value = flag->FlagValue();
    // These two flag values are settled before the dictionary is asked, so they work without a
    // dictionary instance.
    if (value == dmsFlag::flagFORCE_ELEMENT)
        return typecode::FORCE;
    if (value == dmsFlag::flagUNDEF_TYPE)
        return 1;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return 1;
    std::string keyword = dictionary->GetFlagKeyword(value);
    // The type is looked up without the colon and whatever follows it: "force:" would be searched
    // as "force". A keyword without a colon is taken whole, since find then returns npos.
    keyword = keyword.substr(0, keyword.find(':'));
    const int type = keyword.empty() ? 0 : dictionary->FindTypeCode(keyword);
    return type > 0 ? type : 1;
}

// AddStartList asks this only when the start list has elements; an empty start list is accepted
// for an element type outside this set too.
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

// (16,74): element k of the list's n could not be made.
void LogElementNotMade(std::int64_t k, const dmsPassport* list, std::int64_t n)
{
    logError(16, 74);
    addMessageIntArg(static_cast<std::int32_t>(k));
    addMessageArg(FullDottedName(list));
    addMessageIntArg(static_cast<std::int32_t>(n));
}

// Without a current store there is no object list to leave, and the object is deleted directly.
// With one, it is taken off the object list before the store deletes it.
void DeleteFromStore(dmsPassport* object)
{
    if (auto* store = dmsObjectStore::Current()) {
        store->objectList.Remove(object);
        store->DeleteObject(object);
    } else {
        delete object;
    }
}

// Deletes an object the list made, then what the list made for it alone and nothing uses any more
// (the expression a scalar element wraps, its operand list, their values), at any depth. The objects
// in spare are left to their own deletion.
void DeleteMade(dmsPassport* object, const dmsPassport* list, const std::vector<dmsPassport*>& spare)
{
    // The parameters are collected before the object is deleted, because its slots cannot be read
    // afterwards. Self-references and repeated parameters are left out, so no pointer is handed on
    // twice from here.
    std::vector<dmsPassport*> made;
    for (int i = 0; i < object->SlotCount(); ++i) {
        dmsPassport* p = object->GetParamRaw(i);
        if (p && p != object && p->GetOwner() == list && std::find(spare.begin(), spare.end(), p) == spare.end() &&
            std::find(made.begin(), made.end(), p) == made.end())
            made.push_back(p);
    }
    DeleteFromStore(object);
    for (dmsPassport* p : made) {
        // Only a child still in place is looked at: an earlier deletion may have taken it.
        const auto& children = list->GetChildren();
        // HasUsers is asked only after the pointer was found among the children; the order
        // matters, as a pointer taken by an earlier deletion must not be dereferenced. A parameter
        // still used by something else stays.
        if (std::find(children.begin(), children.end(), p) == children.end() || p->HasUsers())
            continue;
        DeleteMade(p, list, spare);
    }
}

// Restores the reader's owner override and the object list's insertion anchor on every way out.
class ReadingScope {
public:
    // While the scope lives, objects read from a text get the given owner. PlaceElement relies on
    // this: it tells a newly read object from a referenced one by its owner.
    explicit ReadingScope(dmsPassport* owner) : owner_(CurrentExpansionOwner())
    {
        if (auto* store = dmsObjectStore::Current()) {
            anchor_ = store->objectList.InsertionAnchor();
            // The anchor is cleared for the reading, so an anchor set by an enclosing operation
            // does not decide where the new objects go.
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
// shared check frame and drawing

dmsSelectionList::dmsSelectionList(int method, int slots) : dmsGeneratedList(method, slots)
{
    SetDrawFactory([](dmsPassport& self) {
        Mekvora::Graphics::DrawObjectPtr drawing;
        if (auto* list = dynamic_cast<dmsObjList*>(&self))
            Mekvora::Graphics::CreateListDrawObject(*list, drawing);
        return drawing;
    });
}

// The drawing is dropped while the base parts of the list still exist; they are destroyed only
// after this body has run.
dmsSelectionList::~dmsSelectionList() { DropDrawObject(); }

bool dmsSelectionList::CheckFrame(const std::function<bool()>& build)
{
    // Taken before the build, which may delete or replace the stored elements. The old pointers
    // serve to match old places with new ones and may refer to deleted objects by the time
    // RefixElementwise gets them.
    const std::vector<dmsPassport*> before = ElementTargets();
    const bool built = build();
    // A failed build keeps the elements it placed: the bodies follow them all the same.
    if (!RefixElementwise(before)) {
        // The new elements could not take the places of the old ones on the bodies.
        logErrorArg(5, 58, FullDottedName(this));
        return false;
    }
    if (!built)
        return false;
    Mekvora::Graphics::RefreshDrawing(DrawObject());
    return true;
}

bool dmsSelectionList::Update()
{
    // The old drawing goes first, so a failed check leaves the list without one. CheckFrame alone,
    // as used by Verify, keeps the drawing and refreshes it.
    DropDrawObject();
    if (!Verify())
        return false;
    if (Partner())
        return true;
    RebuildDrawing(*this);
    return true;
}

// ---------------------------------------------------------------------------------------------
// shared placing

dmsPassport* dmsSelectionList::MakeAlias(dmsPassport* target, std::size_t i, dmsPassport* after)
{
    // The position i is zero-based and the name one-based: i = 0 gives "[1]". Callers pass the
    // number of elements placed so far, which keeps names and positions in step.
    auto* alias = new dmsAlias();
    alias->MarkInternal();
    AddChild(alias, false, true);
    dmsNameTable::Register(EnsureNameTable(), ListElementName(i + 1), alias, false);
    if (auto* store = dmsObjectStore::Current()) {
        // Placing the alias behind its predecessor keeps the object list in element order. An
        // `after` that the object list does not contain is treated like null.
        if (after && store->objectList.Contains(after))
            store->objectList.InsertAfter(after, alias);
        else
            store->objectList.Append(alias);
    }
    alias->SetParam(0, target);
    if (!alias->UpdateDependencies() || !alias->Update()) {
        // The name is taken back before the alias is deleted, or the table would keep a pointer to
        // a deleted object.
        dmsNameTable::Remove(GetNameTable(), ListElementName(i + 1));
        DeleteFromStore(alias);
        return nullptr;
    }
    return alias;
}

void dmsSelectionList::AdoptElement(dmsPassport* element, std::size_t i)
{
    element->MarkInternal();
    // An object read from the text already has the list as owner and must not be added a second
    // time; a scalar created to wrap a value may not have it yet.
    if (element->GetOwner() != this)
        AddChild(element, false, true);
    dmsNameTable::Register(EnsureNameTable(), ListElementName(i + 1), element, false);
}

bool dmsSelectionList::ElementsInUse() const
{
    // Users that the list owns do not count: an element's text may name earlier elements, and
    // those objects go together with the list's contents.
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
    // A copy is needed, because the next statement empties the stored vector. The copy also serves
    // as the spare list for DeleteMade: when one element takes another as a parameter, the other
    // is left to its own turn in the loop and not deleted twice.
    const std::vector<dmsPassport*> elements = StoredElements();
    StoreElements({});
    for (std::size_t i = 0; i < elements.size(); ++i) {
        dmsNameTable::Remove(GetNameTable(), ListElementName(i + 1));
        dmsPassport* e = elements[i];
        // Only what the list made is deleted; an outside object stays where the model keeps it.
        if (e && e->GetOwner() == this)
            DeleteMade(e, this, elements);
    }
}

// Makes new elements visible to the text of the next number, which may name them. With three
// elements stored and five in the vector, from = 3 appends the last two.
void dmsSelectionList::ShowMade(const std::vector<dmsPassport*>& elements, std::size_t from)
{
    for (std::size_t i = from; i < elements.size(); ++i)
        AppendStoredElement(elements[i]);
}

void dmsSelectionList::Finish(std::vector<dmsPassport*> elements)
{
    // The elements are stored before the size is refreshed, so that "size" reflects the new
    // vector. Failing builds come through here as well: what they placed remains known to the
    // list, and a later DeleteElements can find it.
    StoreElements(std::move(elements));
    UpdateSize();
}

// ---------------------------------------------------------------------------------------------
// "listTypeA"

dmsAssemblyObjectList::dmsAssemblyObjectList() : dmsSelectionList(methodcode::LIST_OBJ, 3) {}

bool dmsAssemblyObjectList::Verify()
{
    return CheckFrame([this] { return Build(); });
}

// Collects the objects first and then makes one alias for each accepted object. The old elements
// are not compared with the found ones; they are replaced as a whole.
bool dmsAssemblyObjectList::Build()
{
    const int a = ElementTypeFromFlag(this, 1);
    dmsPassport* sub = GetParam(2);
    const auto* subFlag = dynamic_cast<const dmsFlagHolder*>(sub);
    // Subassemblies are searched unless a flag says otherwise: a missing third parameter, or one
    // that is no flag, counts as yes.
    const bool deep = !sub || !subFlag || subFlag->FlagValue() == dmsFlag::flagSubAssYes;
    if (Partner())
        return true;
    // An element type is required, and a list of object lists is refused.
    if (a == 1 || a == typecode::OBJ_LIST) {
        logErrorArg(16, 73, FullDottedName(this));
        return false;
    }
    dmsPassport* model = GetParam(0);
    if (model)
        model = model->GetTarget();
    std::vector<dmsPassport*> found;
    // Without an assembly or a store nothing is collected, and the check succeeds with an empty
    // list.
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
    // The first alias follows the list itself and each later one its predecessor, so the object
    // list reads: list, [1], [2], [3].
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

// The first element decides when there is one. Otherwise the flag's type is given, and when the
// flag names none, the type of the last completed build, which starts out as 1.
int dmsTypeList::GetTargetType() const
{
    const auto& elements = StoredElements();
    if (elements.empty() || !elements.front())
        return ElementTypeFromFlag(this, 0) != 1 ? ElementTypeFromFlag(this, 0) : elementType_;
    return elements.front()->GetTargetType();
}

namespace {

// An unnamed internal parameter that is not a string counts as absent. Absent and empty text look
// the same to the caller, so an empty criterion means that there is no criterion.
std::string TextOf(dmsPassport* p)
{
    if (!p || (p->IsInternal() && p->IsUnnamed() && p->TypeCode() != typecode::STRING))
        return {};
    auto* s = dynamic_cast<dmsString*>(p);
    return s ? s->Text() : std::string();
}

}  // namespace

// The objects read here belong to the list from the start, through the ReadingScope. The caller
// has to pass the result to PlaceElement, which names it or puts an alias before it.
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

// On failure the aliases made so far stay in elements, and the caller decides about them:
// StartListUpdate deletes them, Build stores them. startList_ and startCount_ are set only on
// success.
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
    // The limit is the size N: a start list of 5 with N = 3 supplies its first three elements.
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
    // The full length is kept, not the number of elements taken, because Build compares it with
    // the start list's present length to notice a change.
    startCount_ = start->ElementCount();
    return true;
}

// Reports through holds and changes it only on success. The criterion object for k is kept between
// checks, so its place in criteria_ is k - 1 whether or not k yields an element.
bool dmsTypeList::Criterion(const std::string& text, std::int32_t k, bool& holds)
{
    const auto index = static_cast<std::size_t>(k - 1);
    if (criteria_.size() <= index)
        criteria_.resize(index + 1, nullptr);
    dmsBoolObj*& object = criteria_[index];
    if (!object) {
        object = new dmsBoolObj();
        AdoptInternalChild(*this, object, false);
    }
    // The criterion object is checked as itself here, not through this list.
    object->SetDelegate(nullptr);
    object->SetElementContext(k, GetAssembly(true));
    bool valid = object->SetParam(0, GetParam(3));
    {
        // What reading the condition makes belongs to its criterion object.
        ReadingScope scope(object);
        valid = valid && object->UpdateDependencies() && object->Update();
    }
    // The condition is read afresh: an object it names may have changed since its last reading.
    object->SensorReference().Invalidate();
    if (dmsSensor* condition = object->SensorReference().SensorTarget())
        condition->Invalidate();
    bool value = false;
    // Each step runs only if those before it succeeded, so no value is asked of an object whose
    // condition could not be read or checked.
    valid = valid && object->Value(value);
    // An object the condition names that changes checks the criterion again, and so this list.
    object->SetDelegate(this);
    // The delegate is set again before this test, so a criterion that fails now can still start a
    // new check of the list once its objects change.
    if (!valid) {
        logErrorArgInt2(0, 21, text, 0, 0);
        return false;
    }
    holds = value;
    return true;
}

// Build needs this when its inputs look unchanged: the criterion text is the same, but an object
// it names may have a new value, which only the reentered check reveals.
bool dmsTypeList::CriterionReentered() const
{
    return std::any_of(criteria_.begin(), criteria_.end(), [](const dmsBoolObj* c) { return c && c->InDelegate(); });
}

// Works from the back, so the numbers 1 to n keep their objects and indices; n = 0 deletes them
// all. The delegate is cut before the deletion, so the object can no longer hand a check on to
// this list.
void dmsTypeList::DropCriteria(std::size_t n)
{
    while (criteria_.size() > n) {
        dmsBoolObj* object = criteria_.back();
        criteria_.pop_back();
        if (object) {
            object->SetDelegate(nullptr);
            DeleteFromStore(object);
        }
    }
}

namespace {

// Used by an object outside list (the list's own children do not count).
bool UsedOutside(const dmsPassport* element, const dmsPassport* list)
{
    if (!element)
        return false;
    for (dmsPassport* user : element->Users())
        if (user && user != list && user->GetOwner() != list)
            return true;
    return false;
}

}  // namespace

// Runs in three stages: evaluate the criterion for all numbers, test whether the moves are
// allowed, then change the elements. Failing in the first two leaves the stored elements and their
// names as they were. madeCounts_ ties the flat element vector to the numbers, as a number may own
// none, one or several elements.
bool dmsTypeList::CriterionPass(int t, const std::string& s, const std::string& c, std::int64_t n)
{
    const auto count = static_cast<std::size_t>(n);
    const std::vector<dmsPassport*> old = StoredElements();
    madeCounts_.resize(count, 0);
    std::vector<char> holds(count, 0);
    for (std::size_t k = 1; k <= count; ++k) {
        bool h = false;
        if (!Criterion(c, static_cast<std::int32_t>(k), h))
            return false;
        holds[k - 1] = h ? 1 : 0;
    }
    // Elements that go or move may not be held by other objects: checked before anything changes.
    {
        // A trial run: p walks the old vector and position the new one. With N = 3 and numbers 1
        // and 3 taken so far, the old vector holds two elements. If number 2 is now taken too,
        // position is 2 when number 3 is reached while its element sits at index 1: it would move
        // from "[2]" to "[3]", which is refused if an outside object uses it.
        std::size_t p = 0, position = 0;
        for (std::size_t k = 0; k < count && p <= old.size(); ++k) {
            const std::size_t made = std::min(madeCounts_[k], old.size() - p);
            for (std::size_t q = p; q < p + made; ++q)
                if ((!holds[k] || q != position + (q - p)) && UsedOutside(old[q], this)) {
                    logErrorArg(5, 58, FullDottedName(this));
                    return false;
                }
            // A number newly taken counts as one place here, since its text has not been read yet.
            if (holds[k])
                position += made ? made : 1;
            p += made;
        }
    }
    // All old names go before new ones are given, since a kept element may move to a name that
    // another one still holds. A name is removed only if it still leads to this element.
    for (std::size_t i = 0; i < old.size(); ++i)
        if (GetNameTable() && dmsNameTable::Find(GetNameTable(), ListElementName(i + 1)) == old[i])
            dmsNameTable::Remove(GetNameTable(), ListElementName(i + 1));

    std::vector<dmsPassport*> elements;
    std::vector<std::size_t> counts(count, 0);
    std::size_t p = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // The elements from p to p + made belong to number k + 1. If 1, 2 and 3 were taken and 2
        // now drops out, the second element is deleted, the third becomes "[2]" as the same
        // object, and counts ends as 1, 0, 1.
        const std::size_t made = std::min(madeCounts_[k], old.size() - p);
        if (made > 0 && !holds[k]) {
            for (std::size_t q = p; q < p + made; ++q)
                if (old[q] && old[q]->GetOwner() == this)
                    DeleteMade(old[q], this, old);
        } else if (made > 0) {
            for (std::size_t q = p; q < p + made; ++q) {
                dmsNameTable::Register(EnsureNameTable(), ListElementName(elements.size() + 1), old[q], false);
                elements.push_back(old[q]);
            }
            counts[k] = made;
        } else if (holds[k]) {
            const std::size_t before = elements.size();
            dmsPassport* x = ParseElementText(t, s, static_cast<std::int32_t>(k + 1));
            if (!x || !PlaceElement(x, t, s, elements)) {
                LogElementNotMade(k + 1, this, n);
                // The elements not reached stay; the next check generates the list anew.
                for (std::size_t q = p; q < old.size(); ++q) {
                    dmsNameTable::Register(EnsureNameTable(), ListElementName(elements.size() + 1), old[q], false);
                    elements.push_back(old[q]);
                }
                // No size can equal -1, so the next Build finds its inputs changed and does not
                // take this half-finished vector for a valid one.
                count_ = -1;
                Finish(std::move(elements));
                return false;
            }
            counts[k] = elements.size() - before;
        }
        p += made;
    }
    madeCounts_ = std::move(counts);
    Finish(std::move(elements));
    KeepOutsideObjects();
    return true;
}

// Build comes here when type, size and text are unchanged and there is no criterion. The new
// aliases are made before any old element is deleted, so a start list that cannot be taken over
// leaves the old elements in place.
bool dmsTypeList::StartListUpdate(int t, const std::string& s, std::int64_t n)
{
    const std::vector<dmsPassport*> old = StoredElements();
    // Element references and literal lists find the elements anew; any other user holds an object
    // that may be replaced.
    for (const dmsPassport* element : old) {
        if (!element)
            continue;
        for (dmsPassport* user : element->Users())
            if (user && user != this && user->GetOwner() != this && user->TypeCode() != typecode::REF_TO_ELEM &&
                user->TypeCode() != typecode::LIST) {
                logErrorArg(5, 58, FullDottedName(this));
                return false;
            }
    }
    EnsureNameTable();
    for (std::size_t i = 0; i < old.size(); ++i)
        if (dmsNameTable::Find(GetNameTable(), ListElementName(i + 1)) == old[i])
            dmsNameTable::Remove(GetNameTable(), ListElementName(i + 1));
    auto rename = [this](const std::vector<dmsPassport*>& elements, std::size_t from) {
        for (std::size_t i = from; i < elements.size(); ++i)
            dmsNameTable::Register(EnsureNameTable(), ListElementName(i + 1), elements[i], false);
    };
    // An object the list made that nothing holds any more goes with its place.
    auto dropReplaced = [this, &old](const std::vector<dmsPassport*>& replaced) {
        // Goes backwards, because the text of a later element may name earlier ones: the naming
        // object is deleted before the named one. An element still used from outside is not
        // deleted and stays a child of the list, without its place or name.
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
            if (*it && (*it)->GetOwner() == this && !UsedOutside(*it, this))
                DeleteMade(*it, this, old);
    };

    dmsPassport* const oldStart = startList_;
    const int oldCount = startCount_;
    startList_ = nullptr;
    startCount_ = 0;
    std::vector<dmsPassport*> elements;
    if (!AddStartList(t, elements, static_cast<std::size_t>(n))) {
        // Undoes the attempt: the new aliases are deleted, the remembered start list comes back,
        // and the old elements get back the names removed above.
        for (auto it = elements.rbegin(); it != elements.rend(); ++it)
            DeleteFromStore(*it);
        startList_ = oldStart;
        startCount_ = oldCount;
        rename(old, 0);
        logErrorArg(16, 2, FullDottedName(this));
        return false;
    }
    const std::size_t m = elements.size();
    madeCounts_.assign(static_cast<std::size_t>(n), 1);
    // With N = 5, a former start list of 1 and a new one of 3, the first three old elements give
    // way to aliases and "[4]" and "[5]" keep their objects.
    if (static_cast<int>(m) > oldCount) {
        // The longer start list took the places of the first generated elements; the rest stay.
        const std::size_t kept = std::min(m, old.size());
        dropReplaced(std::vector<dmsPassport*>(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(kept)));
        elements.insert(elements.end(), old.begin() + static_cast<std::ptrdiff_t>(kept), old.end());
        // Renaming starts at m, because MakeAlias has already registered the names of the first m
        // elements.
        rename(elements, m);
        Finish(std::move(elements));
        // A kept element whose text names the elements before it takes their new values, in order.
        const std::vector<dmsPassport*> now = StoredElements();
        for (std::size_t i = m; i < now.size(); ++i)
            if (now[i] && now[i]->GetOwner() == this && !now[i]->Update())
                return false;
        KeepOutsideObjects();
        return true;
    }
    // The elements after the start list are generated again from its end on; the text of each one may
    // name those before it.
    dropReplaced(old);
    // Stored before the loop, so that the text of the first generated element can already name the
    // start elements.
    StoreElements(elements);
    for (std::int64_t k = static_cast<std::int64_t>(m) + 1; k <= n; ++k) {
        const std::size_t before = elements.size();
        dmsPassport* x = ParseElementText(t, s, static_cast<std::int32_t>(k));
        if (!x || !PlaceElement(x, t, s, elements)) {
            LogElementNotMade(k, this, n);
            startCount_ = oldCount;
            // Forces a full rebuild at the next check, as -1 matches no size.
            count_ = -1;
            Finish(std::move(elements));
            return false;
        }
        ShowMade(elements, before);
    }
    Finish(std::move(elements));
    KeepOutsideObjects();
    return true;
}

// Chooses by what was read: the elements of a list are taken one by one, a referenced object goes
// behind an alias, a bare value may be wrapped in a scalar, and anything else becomes the element
// itself. On failure elements may already have grown, so callers store the vector all the same.
bool dmsTypeList::PlaceElement(dmsPassport* x, int t, const std::string& text, std::vector<dmsPassport*>& elements)
{
    const bool made = x->GetOwner() == this;
    if (x->TypeCode() == typecode::OBJ_LIST) {
        auto* nested = dynamic_cast<dmsObjList*>(x->GetTarget());
        if (!nested)
            return false;
        dmsPassport* after = elements.empty() ? this : elements.back();
        // One number can yield several elements or none: a nested list of three read when two
        // elements exist becomes "[3]", "[4]" and "[5]", and an empty one adds nothing and still
        // succeeds.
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
    // A text such as a plain number is read as a value, which is not of the wanted type. A scalar
    // expression is put over it and becomes the element.
    if (x->TypeCode() == typecode::VALUE && (t == typecode::SENSOR || t == typecode::SCALAR || t == typecode::dmsMIC)) {
        dmsPassport* scalar = CreateModelObject(t, methodcode::SCALAR_EXPRSN);
        if (!scalar) {
            logErrorArgInt2(0, 21, text, 0, 0);
            DeleteFromStore(x);
            return false;
        }
        // The value stays a hidden, unnamed child, as the element name goes to the scalar. Since
        // the scalar takes it as parameter 0, DeleteMade later removes it together with the scalar
        // unless something else uses it.
        x->MarkInternal();
        x->ClearName(true);
        scalar->SetParam(0, x);
        scalar->SetLocked(true);
        AdoptElement(scalar, elements.size());
        // The scalar follows the value it is computed from in the object list.
        if (auto* store = dmsObjectStore::Current())
            store->objectList.InsertAfter(x, scalar);
        if (!scalar->UpdateDependencies() || !scalar->Update()) {
            dmsNameTable::Remove(GetNameTable(), ListElementName(elements.size() + 1));
            // The scalar refers to the value, so it is deleted first.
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
    // A check that comes back to this list while it is building, for instance from an object being
    // read, returns at once and does not start a second build on half-made elements.
    if (building_)
        return true;
    building_ = true;
    // Resets the flag on every return path; a flag left set would turn later builds into empty
    // successes.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{building_};

    // Without a usable size the build ends before any element is touched.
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
    // The size must be a pure number: one nonzero exponent in its unit is enough to refuse it.
    if (std::any_of(unit.exponents.begin(), unit.exponents.end(), [](auto e) { return e != 0; })) {
        logErrorArg(16, 72, FullDottedName(this));
        return false;
    }
    double value = 0.0;
    // Infinite and NaN values are refused before the conversion to an integer below, whose result
    // would be undefined for them.
    if (!size->CurrentValue(value) || !std::isfinite(value)) {
        logErrorArg(16, 75, FullDottedName(this));
        return false;
    }
    if (value < 0.0) {
        logErrorArg(16, 76, FullDottedName(this));
        return false;
    }
    // The limit applies to the truncated number, so a value up to just under kMaxElements + 1
    // passes. The conversion drops the fraction: 4.9 gives 4 elements and 0.5 gives none, while
    // -0.5 was already refused above.
    if (value >= static_cast<double>(kMaxElements) + 1.0) {
        logErrorArg(16, 75, FullDottedName(this));
        return false;
    }
    const auto n = static_cast<std::int64_t>(value);

    // Unchanged means no start elements now and none remembered, or the same list object with the
    // same length. A start list that has become empty counts as changed if it supplied elements
    // before.
    const bool startUnchanged =
        (!hasStart && !startList_) || (start == startList_ && start && start->ElementCount() == startCount_);
    // With equal inputs the elements keep their objects, which matters to whatever refers to them.
    // Only a criterion whose own objects changed asks for a new pass.
    if (t == elementType_ && n == count_ && s == methodText_ && c == criterionText_ && startUnchanged) {
        if (c.empty() || !CriterionReentered() || Partner())
            return true;
        return CriterionPass(t, s, c, n);
    }
    if (Partner())
        return true;
    if (t == 1) {
        logErrorArg(16, 73, FullDottedName(this));
        return false;
    }
    // The test above has failed although these inputs are equal, so the start list is what
    // changed.
    if (t == elementType_ && n == count_ && s == methodText_ && c == criterionText_ && c.empty())
        return StartListUpdate(t, s, n);
    // From here on the elements are made anew, which is refused while an outside object uses one
    // of them.
    if (ElementsInUse()) {
        logErrorArg(5, 58, FullDottedName(this));
        return false;
    }
    EnsureNameTable();
    DeleteElements();
    startList_ = nullptr;
    startCount_ = 0;

    std::vector<dmsPassport*> elements;
    madeCounts_.assign(static_cast<std::size_t>(n), 0);
    // Criterion objects for numbers up to n are kept and used again; without a criterion they all
    // go.
    DropCriteria(c.empty() ? 0 : static_cast<std::size_t>(n));
    if (!AddStartList(t, elements, static_cast<std::size_t>(n))) {
        Finish(std::move(elements));
        return false;
    }
    // A start element stands for one number, so the numbers it covers are not read from the text.
    for (std::size_t k = 0; k < elements.size() && k < madeCounts_.size(); ++k)
        madeCounts_[k] = 1;
    // The text of an element may name the elements before it (a recurrent definition over the start list).
    StoreElements(elements);
    // With N = 5 and two start elements, the text is read for 3, 4 and 5. A number the criterion
    // leaves out is skipped without a gap in the names: if 3 drops out, number 4 becomes "[3]".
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
        const std::size_t before = elements.size();
        dmsPassport* x = ParseElementText(t, s, static_cast<std::int32_t>(k));
        if (!x || !PlaceElement(x, t, s, elements)) {
            LogElementNotMade(k, this, n);
            Finish(std::move(elements));
            return false;
        }
        madeCounts_[static_cast<std::size_t>(k - 1)] = elements.size() - before;
        ShowMade(elements, before);
        // The check of N is not enough here, because nested lists can yield more than one element
        // per number.
        if (elements.size() > kMaxElements) {
            logErrorArg(16, 75, FullDottedName(this));
            Finish(std::move(elements));
            return false;
        }
    }
    // The inputs of this build, against which the next check compares its own.
    elementType_ = t;
    count_ = n;
    methodText_ = s;
    criterionText_ = c;
    Finish(std::move(elements));
    KeepOutsideObjects();
    return true;
}

// The written parameters take slots 0 to 4, so slot 5 exists only after KeepOutsideObjects has
// grown the list. The owner test accepts only a list that this one made.
dmsList* dmsTypeList::OutsideObjects() const
{
    auto* list = dynamic_cast<dmsList*>(SlotCount() > kOutsideObjectsSlot ? GetParamRaw(kOutsideObjectsSlot) : nullptr);
    return list && list->GetOwner() == this ? list : nullptr;
}

void dmsTypeList::KeepOutsideObjects()
{
    dmsList* hidden = OutsideObjects();
    if (!hidden) {
        auto* made = new dmsList();
        AdoptInternalChild(*this, made, false);
        // With the five slots of the constructor this adds exactly one, the slot numbered 5.
        if (SlotCount() <= kOutsideObjectsSlot)
            GrowParameters(kOutsideObjectsSlot + 1 - SlotCount());
        SetParam(kOutsideObjectsSlot, made);
        hidden = made;
    }
    std::vector<dmsPassport*> outside;
    // Looks at all children and not only at the elements, so parameters of hidden values, wrapped
    // expressions and criterion objects are found as well.
    for (dmsPassport* child : GetChildren()) {
        if (!child || child == hidden)
            continue;
        for (int i = 0; i < child->SlotCount(); ++i) {
            dmsPassport* p = child->GetParamRaw(i);
            // What the list owns, at any depth, and the list itself are no outside objects.
            if (!p || p == this || p->HasOwner(this) || std::find(outside.begin(), outside.end(), p) != outside.end())
                continue;
            outside.push_back(p);
        }
    }
    // The comparison includes the order. If nothing changed, the hidden list is left alone and its
    // parameters are not cleared and set again.
    bool same = hidden->SlotCount() == static_cast<int>(outside.size());
    for (std::size_t i = 0; same && i < outside.size(); ++i)
        same = hidden->GetParamRaw(static_cast<int>(i)) == outside[i];
    if (same)
        return;
    hidden->ClearParameters();
    for (std::size_t i = 0; i < outside.size(); ++i)
        hidden->SetElement(static_cast<int>(i), outside[i]);
    hidden->ComputeUpdateLevel();
}

bool dmsTypeList::Verify()
{
    return CheckFrame([this] { return Build(); });
}
