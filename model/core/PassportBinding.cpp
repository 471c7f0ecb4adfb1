// Binding of formal parameters of sub-models to actual objects, the dimension test, and the
// re-verification of dependent objects after a binding changed.
#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "base/MessageLog.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/core/dmsShell.h"

bool dmsPassport::IsAssemblyParameter() const
{
    auto* model = GetAssembly(true);
    return model && model->IsFormalParameter(this);
}

bool dmsPassport::DeclareParameter(bool check)
{
    auto* model = GetAssembly(true);
    if (!model)
        return false;
    if (check) {
        if (auto* fixable = GetResolvedFixable(); fixable && fixable->body) {
            logError(35, 3);
            return false;
        }
        if (isInternal_) {
            logErrorArg(35, 13, FullDottedName(this));
            return false;
        }
        if (typeCode_ == typecode::DMS_ALIAS) {
            if (auto* r = GetParam(0)) {
                if (r->IsAssemblyParameter()) {
                    logErrorArgs2(35, 15, FullDottedName(this), FullDottedName(GetTarget()));
                    return false;
                }
                if (r->isInternal_) {
                    logErrorArg(35, 13, FullDottedName(r));
                    return false;
                }
            }
        } else {
            auto* store = dmsObjectStore::Current();
            auto* root = store ? store->Root() : nullptr;
            if (!model->IsFormalParameter(this) && root && root->HasContent() && typeCode_ == typecode::BODY &&
                Partner()) {
                logErrorArg(35, 16, FullDottedName(this));
                return false;
            }
            dmsObjectSet all;
            CollectUsers(this, all, 1, 1, false);
            // Walk in a stable order so the message names the first offender in model order.
            std::vector<dmsPassport*> ordered(all.begin(), all.end());
            std::sort(ordered.begin(), ordered.end(),
                      [](dmsPassport* a, dmsPassport* b) { return a->listOrdinal_ < b->listOrdinal_; });
            for (auto* u : ordered) {
                dmsPassport* standsFor = u->Partner() ? u : u->GetTarget();
                if (standsFor == this && u->IsAssemblyParameter()) {
                    logErrorArgs2(35, 15, FullDottedName(u), FullDottedName(this));
                    return false;
                }
            }
        }
    }
    model->AddParameter(this);
    return true;
}

void dmsPassport::SetBinding(dmsPassport* partner)
{
    dmsPassport* old = Partner();
    SetPartnerField(partner);
    if (old && old != partner)
        DropReferenceTo(old);
    if (!partner) {
        SetTargetField(nullptr);
    } else {
        partner->AddUser(this);
        if (partner->typeCode_ == typecode::dmsSHELL) {
            dmsPassport* referent = partner->GetParamRaw(0);
            SetTargetField(referent ? referent->GetResolvedTarget()->CastTo(typeCode_) : nullptr);
        } else {
            SetTargetField(partner->GetResolvedTarget());
        }
    }
    // The formal parameters of inner sub-models bound to this object (a corner's stiffness bound to its
    // axle's) took its target when they were bound: they stand for what it stands for now, at every depth.
    std::vector<dmsPassport*> work{this};
    std::unordered_set<const dmsPassport*> seen{this};
    while (!work.empty()) {
        dmsPassport* bound = work.back();
        work.pop_back();
        const std::vector<dmsPassport*> users(bound->users_.begin(), bound->users_.end());
        for (dmsPassport* u : users) {
            if (!u || u->Partner() != bound || !seen.insert(u).second || !u->IsAssemblyParameter())
                continue;
            u->SetTargetField(bound->GetResolvedTarget());
            work.push_back(u);
        }
    }
}

bool dmsPassport::TryBind(dmsPassport* partner, bool verify)
{
    dmsPassport* previous = Partner();
    SetBinding(partner);
    if (verify && !VerifyDependents(this)) {
        SetBinding(previous);
        VerifyDependents(this);
        return false;
    }
    return true;
}

bool dmsPassport::BindTo(dmsPassport* partner, bool verify, bool force)
{
    if (!force && isInternal_) {
        logErrorArg(35, 13, FullDottedName(this));
        return false;
    }
    auto* drawable = dynamic_cast<DrawableHolder*>(this);
    if (!partner) {
        if (!TryBind(nullptr, verify))
            return false;
        if (drawable)
            drawable->RebuildDrawing(*this);
        return true;
    }
    if (partner->GetAssembly(true) == GetAssembly(true)) {
        logErrorArg(35, 11, FullDottedName(this));
        return false;
    }
    ModelUnit mine, theirs;
    const bool hasMine = GetUnit(mine);
    const bool hasTheirs = partner->GetUnit(theirs);
    if (hasMine != hasTheirs || (hasMine && !mine.sameDimension(theirs))) {
        logErrorArgs2(35, 4, FullDottedName(GetAssembly(true)), FullDottedName(partner));
        return false;
    }
    if (!TryBind(partner, verify))
        return false;
    if (drawable)
        drawable->DropDrawObject();
    return true;
}

void dmsPassport::BindDirect(dmsPassport* object)
{
    dmsPassport* oldTarget = RawTarget();
    dmsPassport* oldPartner = Partner();
    SetTargetField(object);
    SetPartnerField(object);
    if (oldTarget)
        DropReferenceTo(oldTarget);
    if (oldPartner && oldPartner != oldTarget)
        DropReferenceTo(oldPartner);
    if (object)
        object->AddUser(this);
}

void dmsPassport::SetTarget(dmsPassport* object)
{
    if (Partner() || RawTarget() == object || !object)
        return;
    SetTargetField(object->RawTarget() ? object->RawTarget() : object);
}

void dmsPassport::Unbind()
{
    if (Partner()) {
        dmsPassport* old = Partner();
        SetPartnerField(nullptr);
        DropReferenceTo(old);
    }
    if (auto* model = GetAssembly(true))
        model->RemoveParameter(this);
}

bool dmsPassport::GetUnit(ModelUnit& out) const
{
    const dmsPassport* t = const_cast<dmsPassport*>(this)->GetTarget();
    for (int guard = 0; t && t->typeCode_ == typecode::DMS_ALIAS && guard < 64; ++guard) {
        auto* next = const_cast<dmsPassport*>(t)->GetTarget();
        if (next == t)
            next = t->GetParam(0);
        t = next;
    }
    if (!t)
        return false;
    switch (t->typeCode_) {
    case typecode::REF_TO_ELEM:
    case typecode::VALUE:
    case typecode::EXPRESSION:
    case typecode::SENSOR:
    case typecode::SCALAR:
    case typecode::FUNCTION:
    case typecode::OMEGA_SPECTRUM: break;
    case typecode::CONDITION:
        if (t->methodCode_ != methodcode::COND_SENSOR &&
            (t->methodCode_ < methodcode::COND_BODY_V || t->methodCode_ > methodcode::COND_WHEEL_SLIP))
            return false;
        break;
    default: return false;
    }
    ModelUnit unit;
    if (!t->CarriedUnit(unit))
        return false;
    out = unit;
    return true;
}

bool dmsPassport::VerifyDependents(dmsPassport* object)
{
    if (!object || object->users_.empty())
        return true;
    auto* store = dmsObjectStore::Current();
    if (store)
        store->objectList.Renumber();
    std::map<int, dmsPassport*> collected;
    std::vector<const dmsUserList*> stack{&object->users_};
    auto add = [&](dmsPassport* q) {
        if (collected.count(q->listOrdinal_))
            return false;
        collected.emplace(q->listOrdinal_, q);
        if (!q->users_.empty())
            stack.push_back(&q->users_);
        return true;
    };
    while (!stack.empty()) {
        const dmsObjectVector users(stack.back()->begin(), stack.back()->end());
        stack.pop_back();
        for (auto* q : users) {
            if (!add(q))
                continue;
            for (auto* f : q->GetChildren()) {
                if (!f->hasName_)
                    continue;
                for (auto* g : f->users_) {
                    if (collected.count(g->listOrdinal_))
                        continue;
                    bool outside;
                    if (q->typeCode_ == typecode::ASSEMBLY)
                        outside = !static_cast<assembly*>(q)->Contains(g, false, true);
                    else
                        outside = !g->HasOwner(q);
                    if (outside)
                        add(g);
                }
            }
        }
    }
    for (auto& [ordinal, q] : collected)
        if (q->isListed_ && !q->Verify())
            return false;
    return true;
}

bool dmsPassport::VerifyDependentsOfTypes(dmsPassport* object, const std::vector<int>& typeCodes)
{
    if (!object || object->users_.empty())
        return true;
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    auto wanted = [&](const dmsPassport* q) {
        return std::find(typeCodes.begin(), typeCodes.end(), q->typeCode_) != typeCodes.end();
    };
    std::map<int, dmsPassport*> collected;
    std::vector<dmsPassport*> seen;
    std::vector<const dmsPassport*> stack{object};
    while (!stack.empty()) {
        const dmsPassport* c = stack.back();
        stack.pop_back();
        for (auto* q : c->users_) {
            if (!wanted(q) || std::find(seen.begin(), seen.end(), q) != seen.end())
                continue;
            seen.push_back(q);
            collected.emplace(q->listOrdinal_, q);
            stack.push_back(q);
        }
    }
    for (auto& [ordinal, q] : collected)
        if (q->isListed_ && !q->Verify())
            return false;
    return true;
}

bool dmsPassport::DependsOnParameters() const
{
    std::vector<const dmsPassport*> visiting{this};
    // Recursion with a visited list so that a cycle of parameters cannot loop forever.
    std::function<bool(const dmsPassport*)> depends = [&](const dmsPassport* o) {
        for (int i = 0; i < o->parameters_.count; ++i) {
            const dmsPassport* p = o->parameters_.Slots()[i];
            if (!p)
                continue;
            if (p->Partner() || p->IsAssemblyParameter())
                return true;
            if (std::find(visiting.begin(), visiting.end(), p) != visiting.end())
                continue;
            visiting.push_back(p);
            if (depends(p))
                return true;
        }
        return false;
    };
    return depends(this);
}

bool dmsPassport::HasExternalBinding() const
{
    if (!Partner())
        return false;
    if (const_cast<dmsPassport*>(this)->GetTarget()->typeCode_ != typecode::BODY)
        return true;
    if (!IsAssemblyParameter())
        return false;
    for (auto* o = owner_; o; o = o->owner_) {
        if (o->typeCode_ == typecode::ASSEMBLY)
            return !static_cast<assembly*>(o)->Contains(Partner()->GetTarget(), false, true);
    }
    return false;
}

bool dmsPassport::BindAsParameter(dmsPassport* object, dmsPassport* partner, assembly* model, bool check)
{
    if (!object)
        return false;
    if (!model)
        model = object->GetAssembly(true);
    // The binding is written in the copy's own statement, which can name only what the text defines before
    // it: an object defined after the copy would leave a text that no longer reads. Checked bindings are
    // those the user gives.
    if (check && partner && model && model->GetOwner()) {
        if (auto* store = dmsObjectStore::Current())
            store->objectList.Renumber();
        const int copyAt = PlaceInText(model), partnerAt = PlaceInText(partner);
        if (copyAt >= 0 && partnerAt > copyAt) {
            logError(35, 8);
            flushMessages();
            return false;
        }
    }
    if (model)
        model->AddParameter(object);
    object->DeclareParameter(false);
    dmsPassport* previous = object->Partner();
    if (object->BindTo(partner, check, false) && (!model || model->CheckMountNode()))
        return true;
    flushMessages();
    if (object->BindTo(previous, false, true) && (!model || model->CheckMountNode()) && object->Verify())
        VerifyDependents(object);
    return false;
}

bool dmsPassport::ClearBinding(dmsPassport* object, bool check)
{
    if (!object)
        return false;
    dmsPassport* previous = object->Partner();
    if (object->BindTo(nullptr, check, false))
        return true;
    flushMessages();
    if (object->BindTo(previous, false, true) && object->Verify())
        VerifyDependents(object);
    return false;
}
