/*
 * Turns the literal list in parameter 0 into numbered elements that are kept, re-pointed, added or
 * dropped by position at each check. Verify frees the elements from the body, runs Build and fixes
 * the result again. Build has CollectItems flatten and type-check the items before it touches an
 * element, then places them as aliases or, in direct mode, as they are. BindTo and Unbind tie the
 * list and its "size" to a partner; while one is set, Build stops before making elements.
 * Throughout, type 1 stands for an open type that a later step may narrow.
 */
#include "model/lists/dmsEnumList.h"
#include "model/core/EditingServices.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/lists/ListTypeRules.h"
#include "model/lists/dmsAlias.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// With a current store the object leaves the store's list before it is deleted, so the list keeps
// no pointer to it; without a store it is simply deleted.
void DeleteListed(dmsPassport* object)
{
    if (auto* store = dmsObjectStore::Current()) {
        store->objectList.Remove(object);
        store->DeleteObject(object);
    } else {
        delete object;
    }
}

// The type the first literal item gives a list: a value counts as a scalar, an expression as what it
// depends on; 1 (any) and object lists leave the type open.
int FirstItemType(dmsList* lt)
{
    if (!lt || lt->SlotCount() == 0 || !lt->GetParamRaw(0))
        return 1;
    dmsPassport* first = lt->GetParamRaw(0)->GetTarget();
    if (!first)
        return 1;
    const int type = first->TypeCode();
    if (type == typecode::VALUE)
        return typecode::SCALAR;
    // An expression with update level 0 counts as SCALAR, one with any other level as SENSOR.
    if (type == typecode::EXPRESSION)
        return first->UpdateLevel() != 0 ? typecode::SENSOR : typecode::SCALAR;
    return type;
}

// Whether an unnamed object may be the first item of a named list: values, strings, flags, pairs,
// expressions and objects of a class the model text can name itself.
bool MayLeadUnnamed(dmsPassport* first, std::string& keyword)
{
    const int type = first->TypeCode();
    if (type == typecode::VALUE || type == typecode::STRING || type == typecode::FLAG || type == typecode::PAIR ||
        first->MethodCode() == methodcode::SCALAR_EXPRSN)
        return true;
    // The keyword goes back to the caller, which puts it into message (16,5). A class without a
    // keyword is refused, and so is a reserved one: "copy" fails here although the dictionary
    // knows it.
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    keyword = dictionary ? dictionary->GetClassKeyword(type, first->MethodCode()) : std::string();
    static const char* const kReserved[] = {"move", "mirror", "copy", "SumList", "sumList"};
    if (keyword.empty())
        return false;
    return std::none_of(std::begin(kReserved), std::end(kReserved), [&](const char* r) { return keyword == r; });
}

bool Agree(int c, int g) { return c == g || AreListTypesCompatible(c, g); }

}  // namespace

dmsEnumList::dmsEnumList(int elementType) : dmsSelectionList(methodcode::DEFINE, 2)
{
    dmsObjList::SetElementType(elementType);
}

dmsEnumList::~dmsEnumList() { DetachFromBody(); }

bool dmsEnumList::SetElementType(int type)
{
    // Once there are elements, only the type the list already has is accepted; an empty list takes
    // any.
    if (!StoredElements().empty() && type != ElementType())
        return false;
    dmsObjList::SetElementType(type);
    return true;
}

int dmsEnumList::GetTargetType() const
{
    // The sources are tried from the firmest to the weakest. With no fixed type and a VALUE as
    // first item the answer is SCALAR; when the first item is itself an object list, the first
    // stored element decides instead.
    if (ElementType() != 1)
        return ElementType();
    const int first = FirstItemType(dynamic_cast<dmsList*>(GetParamRaw(0)));
    if (first != 1 && first != typecode::OBJ_LIST)
        return first;
    const auto& elements = StoredElements();
    if (elements.empty() || !elements.front())
        return 1;
    return ListElementTypeOf(elements.front()->GetTarget());
}

bool dmsEnumList::ElementInUse(const dmsPassport* element) const
{
    if (!element)
        return false;
    // The list itself and the objects it owns do not count as users, otherwise its own members
    // could block it from shrinking.
    for (dmsPassport* user : element->Users())
        if (user && user != this && user->GetOwner() != this)
            return true;
    return false;
}

// The running type c is both input and result: it starts as the expected type and is narrowed by
// the first item that has one, while t is the declared type and stays fixed. On failure items may
// be partly filled, so the caller must drop it.
bool dmsEnumList::CollectItems(dmsList* lt, int t, int& c, std::vector<dmsPassport*>& items)
{
    const bool formal = IsAssemblyParameter();
    for (int idx = 0; idx < lt->SlotCount(); ++idx) {
        dmsPassport* raw = lt->GetParamRaw(idx);
        // Empty slots are skipped without leaving a gap: the slots a, null, b give a as element 1
        // and b as element 2.
        if (!raw)
            continue;
        dmsPassport* x = raw->GetTarget();
        if (!x)
            continue;
        // A list that is a formal parameter may hold only items that resolve to parameters; one
        // other item fails the whole list.
        if (formal && !x->IsParameter()) {
            logErrorArg(35, 19, FullDottedName(this));
            return false;
        }
        if (auto* nested = dynamic_cast<dmsObjList*>(x)) {
            const int h = nested->GetTargetType();
            if (c != 1 && c != typecode::OBJ_LIST && h != typecode::OBJ_LIST && h != 1 && !Agree(c, h)) {
                logError(16, 96);
                return false;
            }
            for (int n = 1; n <= nested->ElementCount(); ++n) {
                dmsPassport* y = nested->TargetElement(n);
                if (!y)
                    continue;
                if (c == 1 || c == typecode::OBJ_LIST)
                    c = ListElementTypeOf(y);
                if (t != 1 && c != 1 && !Agree(c, t)) {
                    logError(16, 96);
                    return false;
                }
                items.push_back(y);
            }
            // An empty nested list of a known type still fixes the type of the whole.
            if ((c == 1 || c == typecode::OBJ_LIST) && h != 1 && h != typecode::OBJ_LIST)
                c = h;
            continue;
        }
        if (c == 1 || c == typecode::OBJ_LIST)
            c = ListElementTypeOf(raw);
        const int g = ListElementTypeOf(raw);
        if (!Agree(c, g) || (t != 1 && !Agree(c, t))) {
            logError(16, 96);
            return false;
        }
        items.push_back(lt->GetParam(idx));
    }
    return true;
}

bool dmsEnumList::Build()
{
    // Without a literal list there is nothing to build from: the check succeeds and the stored
    // elements stay as they are.
    auto* lt = dynamic_cast<dmsList*>(GetParamRaw(0));
    if (!lt)
        return true;
    if (!IsUnnamed() && lt->SlotCount() > 0) {
        dmsPassport* first = lt->GetParam(0);
        std::string keyword;
        if (first && first->IsUnnamed() && !MayLeadUnnamed(first, keyword)) {
            logErrorArg(16, 5, keyword);
            return false;
        }
    }
    dmsPassport* typeFlag = GetParamRaw(1);
    // A flag that is both internal and unnamed counts as no declaration, so the element type stays
    // open at 1.
    const int t = !typeFlag || (typeFlag->IsInternal() && typeFlag->IsUnnamed()) ? 1 : ElementTypeFromFlag(this, 1);
    dmsObjList::SetElementType(t);
    if (Partner())
        return true;
    EnsureNameTable();
    int c = lt->ExpectedElementType();
    // An expected type of OBJ_LIST says nothing about the items after flattening, so it is treated
    // as open.
    if (c == typecode::OBJ_LIST)
        c = 1;
    if (c != 1 && t != 1 && !Agree(c, t)) {
        logError(16, 96);
        return false;
    }

    std::vector<dmsPassport*> items;
    if (!CollectItems(lt, t, c, items))
        return false;

    const std::vector<dmsPassport*> old = StoredElements();
    // With five old elements and three items n is 3, so old indices 3 and 4, named as elements 4
    // and 5, are the ones to go.
    const std::size_t n = items.size();
    // Elements past the new end go: refused, before anything changes, while another object uses one.
    for (std::size_t i = n; i < old.size(); ++i)
        if (ElementInUse(old[i])) {
            logErrorArg(5, 58, FullDottedName(this));
            return false;
        }

    std::vector<dmsPassport*> elements;
    elements.reserve(n);
    auto keepRest = [&] {
        // A failure keeps the elements not yet replaced behind the ones placed.
        std::vector<dmsPassport*> kept = elements;
        // If placing index 2 fails with five old elements, the two already placed are followed by
        // old indices 2 to 4, so the list does not shrink on failure.
        for (std::size_t i = kept.size(); i < old.size(); ++i)
            kept.push_back(old[i]);
        StoreElements(std::move(kept));
    };
    for (std::size_t i = 0; i < n; ++i) {
        dmsPassport* item = items[i];
        if (!wrap_) {
            // In direct mode only an unnamed item is entered under its list name; a named one
            // keeps just its own name.
            if (item->IsUnnamed())
                dmsNameTable::Register(EnsureNameTable(), ListElementName(i + 1), item, false);
            elements.push_back(item);
            continue;
        }
        // The alias at the same position is reused rather than remade, so objects that refer to
        // the element keep a valid pointer and follow it to the new item.
        auto* alias = i < old.size() ? dynamic_cast<dmsAlias*>(old[i]) : nullptr;
        if (alias && alias->GetOwner() == this) {
            dmsPassport* previous = alias->GetParamRaw(0);
            if (previous != item) {
                alias->SetParam(0, item);
                // The alias may refuse the new item, for instance when its users cannot take the
                // change of type. Its old parameter is then put back and updated before the list
                // is stored, and the previous item is deleted only once the new one has been
                // accepted.
                if (!alias->UpdateDependencies() || !alias->Update()) {
                    alias->SetParam(0, previous);
                    alias->Update();
                    keepRest();
                    return false;
                }
                // Only an object the list made for itself goes with its last use, never a model's own.
                if (previous && previous->GetOwner() == this && previous->IsInternal() && !previous->HasUsers() &&
                    previous->TypeCode() != typecode::DMS_ALIAS)
                    DeleteListed(previous);
            }
            elements.push_back(alias);
            continue;
        }
        if (i < old.size() && old[i] && old[i]->GetOwner() == this) {
            // What stood here was no alias (the list was in direct mode): it makes way.
            dmsNameTable::Remove(GetNameTable(), ListElementName(i + 1));
        }
        dmsPassport* made = MakeAlias(item, i, elements.empty() ? this : elements.back());
        if (!made) {
            keepRest();
            return false;
        }
        elements.push_back(made);
    }
    for (std::size_t i = n; i < old.size(); ++i) {
        if (!old[i])
            continue;
        // The name is removed only while it still leads to this element, since a named item in
        // direct mode was never entered under it.
        if (dmsNameTable::Find(GetNameTable(), ListElementName(i + 1)) == old[i])
            dmsNameTable::Remove(GetNameTable(), ListElementName(i + 1));
        // Only aliases owned by the list are deleted. Elements placed in direct mode are the items
        // themselves, so they leave the list but stay alive.
        if (wrap_ && old[i]->GetOwner() == this && old[i]->TypeCode() == typecode::DMS_ALIAS)
            DeleteListed(old[i]);
    }
    // Whether an element is new: looked up in a set of the old ones, a long list kept as it was stays linear.
    const std::unordered_set<const dmsPassport*> oldElements(old.begin(), old.end());
    // Must be worked out before Finish, which takes the vector by move. Going from two elements to
    // three makes it true; merely dropping the last one leaves it false.
    const bool made =
        std::any_of(elements.begin(), elements.end(), [&](dmsPassport* e) { return oldElements.count(e) == 0; });
    Finish(std::move(elements));
    // After new elements "size" moves behind them among the list's children.
    if (dmsPassport* size = made ? FindChild("size") : nullptr)
        AddChild(size, true, true);

    // From here on the literal list is empty and the type open, so a later first item would be the
    // only source of a type.
    if (lt->SlotCount() > 0 || t != 1)
        return true;
    if (typeFlag) {
        // The type flag of an empty list stays in the model and is written with it.
        typeFlag->ClearInternal();
        return true;
    }
    if (!IsInternal() && !IsUnnamed()) {
        logErrorArg(16, 3, FullDottedName(this));
        return false;
    }
    return true;
}

bool dmsEnumList::Verify()
{
    return CheckFrame([this] {
        // The elements are freed before Build because it may drop or re-point them. Fixation is
        // set again even after a failed build, so that the elements kept by the failure return to
        // the body.
        if (body)
            DetachElements();
        const bool built = Build();
        if (body)
            OnFixationChanged();
        // The list is as late as its latest element: target levels 0, 2 and 1 give 2, and an empty
        // list gives 0.
        int level = 0;
        for (int n = 1; n <= ElementCount(); ++n)
            if (const dmsPassport* target = TargetElement(n))
                level = std::max(level, target->UpdateLevel());
        updateLevel_ = level;
        return built;
    });
}

bool dmsEnumList::BindTo(dmsPassport* partner, bool verify, bool force)
{
    dmsPassport* size = FindChild("size");
    if (!partner)
        return Unbind(size, verify, force);
    dmsPassport* s = partner->GetTarget();
    auto* other = dynamic_cast<dmsObjList*>(s);
    // A list in use may not lose elements by binding: with three elements and a partner of two it
    // is refused, while without users the shorter partner is accepted.
    if (HasUsers() && other && other->ElementCount() < ElementCount()) {
        logErrorArg(5, 78, GetName());
        return false;
    }
    if (!dmsSelectionList::BindTo(partner, verify, force))
        return false;
    const int e = GetTargetType();
    const int f = s ? s->GetTargetType() : 1;
    // An object list on either side agrees with anything, as does an empty list whose own type is
    // still open; other pairs go through the compatibility rules.
    const bool agree = e == typecode::OBJ_LIST || f == typecode::OBJ_LIST || (ElementCount() == 0 && e == 1) ||
                       AreListTypesCompatible(e, f);
    if (!agree) {
        logErrorArg(16, 4, FullDottedName(this));
        // The binding just made is taken back: a refused binding leaves none.
        dmsSelectionList::BindTo(nullptr, false, true);
        return false;
    }
    dmsPassport* theirSize = s ? s->FindChild("size") : nullptr;
    if (size && theirSize && !size->BindTo(theirSize, verify, true)) {
        // A failure on "size" undoes both bindings, so the list and its "size" are never left
        // bound to different partners.
        size->BindTo(nullptr, false, true);
        dmsSelectionList::BindTo(nullptr, false, true);
        return false;
    }
    return true;
}

bool dmsEnumList::Unbind(dmsPassport* size, bool verify, bool force)
{
    if (!size || !size->HasUsers()) {
        if (size && size->Partner())
            size->BindTo(nullptr, false, true);
        return dmsSelectionList::BindTo(nullptr, verify, force);
    }
    // The element references to this list park their indices while it is unbound.
    std::vector<dmsElementRef*> refs;
    // The references have to be gathered before the unbinding, while Partner() still leads to the
    // object whose users are searched. Only those whose parameter 0 is this list are kept.
    if (dmsPassport* partner = Partner()) {
        dmsObjectSet users;
        dmsPassport::CollectUsers(partner->GetTarget(), users, typecode::ANY, methodcode::ANY, false);
        for (dmsPassport* user : users)
            if (auto* ref = dynamic_cast<dmsElementRef*>(user); ref && ref->GetParamRaw(0) == this)
                refs.push_back(ref);
    }
    if (!size->BindTo(nullptr, false, true) || !dmsSelectionList::BindTo(nullptr, verify, force))
        return false;
    for (dmsElementRef* ref : refs)
        ref->ParkIndex();
    const dmsObjectStore* store = dmsObjectStore::Current();
    // The checks are skipped during mass deletion or clearing, when users may be about to go as
    // well.
    if (!verify || IsMassDeletion() || !store || store->clearing)
        return true;
    // This list and its users, then "size" and its users, are checked in model order.
    auto checkWithUsers = [store](dmsPassport* object) {
        if (!object->Verify())
            return false;
        dmsObjectSet users;
        dmsPassport::CollectUsers(object, users, typecode::ANY, methodcode::ANY, false);
        for (dmsPassport* o : store->objectList.Objects())
            if (users.count(o) && !o->Verify())
                return false;
        return true;
    };
    if (checkWithUsers(this) && checkWithUsers(size))
        return true;
    // Only the parked indices are restored; the list and its "size" stay unbound although the
    // answer is false.
    for (dmsElementRef* ref : refs)
        ref->RestoreParkedIndex();
    return false;
}

// ---- fixation ----

void dmsEnumList::SetElementsFixation(dmsPassport* toBody, IFixable* toParent)
{
    for (dmsPassport* element : StoredElements())
        if (IFixable* part = element ? element->GetFixable() : nullptr) {
            // Body and parent must be set before the notice, because a part passes its own values
            // on: an alias hands this body to its target and names itself as parent.
            part->body = toBody;
            part->parent = toParent;
            part->OnFixationChanged();
        }
}

void dmsEnumList::DetachElements() { SetElementsFixation(nullptr, nullptr); }

void dmsEnumList::OnFixationChanged() { SetElementsFixation(body, this); }

bool dmsEnumList::CanBeFixed() const
{
    if (body)
        return false;
    // One element without a fixable part blocks the whole list, unlike in the walks below, which
    // pass it over. A free list with no elements can be fixed.
    for (dmsPassport* element : StoredElements()) {
        IFixable* part = element ? element->GetFixable() : nullptr;
        if (!part || !part->CanBeFixed())
            return false;
    }
    return true;
}

void dmsEnumList::ForEachFixable(const std::function<void(IFixable*)>& function)
{
    function(this);
    for (dmsPassport* element : StoredElements())
        if (IFixable* part = element ? element->GetFixable() : nullptr)
            part->ForEachFixable(function);
}

dmsPassport* dmsEnumList::CollectByType(int typeCode, std::vector<dmsPassport*>& out)
{
    if (TypeCode() == typeCode)
        out.push_back(this);
    for (dmsPassport* element : StoredElements())
        if (IFixable* part = element ? element->GetFixable() : nullptr)
            part->CollectByType(typeCode, out);
    // The results are delivered only through out; the returned pointer is null even when something
    // was found.
    return nullptr;
}

bool dmsEnumList::Edit() { return OpenListDialog(this, ListDialogKind::Enumeration); }
