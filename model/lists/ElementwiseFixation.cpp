// The element checks other objects make on object lists and the element-wise fixation of a list onto
// a list of bodies: element i of the fixed list sits on body i, through the fixed list as its parent.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/IFixable.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

bool WholeModelGoing()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return IsMassDeletion() || (store && store->clearing);
}

// The fixable part of what element i (0-based) of the list stands for.
IFixable* TargetPart(const dmsObjList* list, int i)
{
    dmsPassport* target = list->TargetElement(i + 1);
    return target ? target->GetFixable() : nullptr;
}

// The element as the list stores it (its alias, or the item itself).
dmsPassport* StoredAt(const dmsObjList* list, int i)
{
    if (list->StoresElements()) {
        const auto& stored = list->StoredElements();
        return i < static_cast<int>(stored.size()) ? stored[static_cast<std::size_t>(i)] : nullptr;
    }
    return list->TargetElement(i + 1);
}

// Takes a member of an element-wise fixation off the body it sits on. A part whose body went already
// (a destroyed body clears its fixables) is only freed of its parent.
void TakeOff(IFixable* part)
{
    if (!part)
        return;
    part->parent = nullptr;
    if (!part->body)
        return;
    if (auto remove = Bodies().RemoveFixable) {
        remove(part->body, part);
        return;
    }
    part->body = nullptr;
    part->OnFixationChanged();
}

}  // namespace

dmsObjList::~dmsObjList()
{
    if (!WholeModelGoing())
        ReleaseElementwise();
}

bool dmsObjList::CheckElementTypes(int t, bool report, const dmsPassport* u) const
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    for (int n = 1; n <= ElementCount(); ++n) {
        // An item kept as written (a holder or a reference) is judged by what it stands for.
        dmsPassport* target = TargetElement(n);
        if (target)
            target = target->GetTarget();
        const bool fits = target && dictionary && dictionary->IsCompatible(t, target->TypeCode(), target);
        if (fits)
            continue;
        if (report) {
            logError(16, 13);
            addMessageArg(FullDottedName(u));
            addMessageArg(dictionary ? dictionary->GetTypeKeyword(t) : std::string());
        }
        return false;
    }
    return true;
}

bool dmsObjList::FixElementwise(dmsObjList* l)
{
    if (!l || l == this || l->ElementCount() != ElementCount() || elementwise_ == Elementwise::Fixed)
        return false;
    const int n = ElementCount();
    const BodyServices& bodies = Bodies();
    if (!bodies.AddFixable)
        return false;
    if (elementwise_ == Elementwise::None)
        for (int i = 0; i < n; ++i) {
            dmsPassport* body = TargetElement(i + 1);
            if (!body || !bodies.IsClassicBody || !bodies.IsClassicBody(body))
                return false;
        }
    IFixable* listPart = l->GetFixable();
    if (l->elementwise_ != Elementwise::None || (listPart && listPart->body))
        return false;
    for (int i = 0; i < n; ++i) {
        dmsPassport* stored = StoredAt(l, i);
        IFixable* part = stored ? stored->GetFixable() : nullptr;
        if (!part || !part->CanBeFixed() || !TargetPart(l, i))
            return false;
    }
    for (int i = 0; i < n; ++i) {
        IFixable* part = TargetPart(l, i);
        if (!bodies.AddFixable(TargetElement(i + 1), part)) {
            // Every element goes free again; those never fixed are left as they are.
            for (int j = 0; j < n; ++j) {
                IFixable* other = TargetPart(l, j);
                if (other && other->body == TargetElement(j + 1))
                    TakeOff(other);
            }
            return false;
        }
        part->parent = listPart;
    }
    if (elementwise_ == Elementwise::None) {
        elementwise_ = Elementwise::Bodies;
        fixedLists_.clear();
    }
    fixedLists_.push_back(l);
    l->elementwise_ = Elementwise::Fixed;
    l->bodies_ = this;
    l->fixedAlias_ = nullptr;
    return true;
}

void dmsObjList::ReleaseElementwise()
{
    if (elementwise_ == Elementwise::Bodies) {
        for (dmsObjList* l : std::vector<dmsObjList*>(fixedLists_)) {
            for (int i = 0; i < l->ElementCount(); ++i)
                TakeOff(TargetPart(l, i));
            l->LeaveBodies();
        }
    } else if (elementwise_ == Elementwise::Fixed) {
        for (int i = 0; i < ElementCount(); ++i)
            TakeOff(TargetPart(this, i));
    }
    LeaveBodies();
}

void dmsObjList::LeaveBodies()
{
    if (dmsObjList* b = bodies_; b && b->elementwise_ == Elementwise::Bodies) {
        std::erase(b->fixedLists_, this);
        if (b->fixedLists_.empty())
            b->elementwise_ = Elementwise::None;
    }
    elementwise_ = Elementwise::None;
    bodies_ = nullptr;
    fixedAlias_ = nullptr;
}

std::vector<dmsPassport*> dmsObjList::ElementTargets() const
{
    std::vector<dmsPassport*> targets;
    targets.reserve(static_cast<std::size_t>(ElementCount()));
    for (int n = 1; n <= ElementCount(); ++n)
        targets.push_back(TargetElement(n));
    return targets;
}

bool dmsObjList::RefixElementwise(const std::vector<dmsPassport*>& targets)
{
    if (elementwise_ == Elementwise::None || targets == ElementTargets())
        return true;
    if (elementwise_ == Elementwise::Bodies) {
        // The lists leave the old bodies (each part knows the body it sits on) and take the new ones.
        std::vector<std::pair<dmsObjList*, dmsPassport*>> lists;
        for (dmsObjList* l : fixedLists_)
            lists.emplace_back(l, l->fixedAlias_);
        ReleaseElementwise();
        bool all = true;
        for (auto [l, alias] : lists) {
            if (!FixElementwise(l)) {
                all = false;
                continue;
            }
            l->fixedAlias_ = alias;
        }
        return all;
    }
    // This list was rebuilt: its old elements leave their bodies, the new ones are fixed in their place.
    dmsObjList* b = bodies_;
    dmsPassport* alias = fixedAlias_;
    const IFixable* listPart = GetFixable();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        IFixable* part = targets[i] ? targets[i]->GetFixable() : nullptr;
        if (part && b && part->parent == listPart && part->body == b->TargetElement(static_cast<int>(i) + 1))
            TakeOff(part);
    }
    LeaveBodies();
    if (!b || !b->FixElementwise(this))
        return false;
    fixedAlias_ = alias;
    return true;
}
