/*
 * Makes one object answer for another: the alias takes its target from parameter 0 and passes
 * questions of type, update level, image and fixation on to it. Verify lifts the body off the
 * current target, lets Resolve choose and check the new one, then puts the body on whatever target
 * stands afterwards. The remembered type links one check to the next, since a change of target is
 * judged against it.
 */
#include "model/lists/dmsAlias.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsDictionary.h"

dmsAlias::dmsAlias() : dmsPassport(typecode::DMS_ALIAS, methodcode::REFERENCE, 1, std::nullopt, nullptr) {}

dmsAlias::~dmsAlias() { DetachFromBody(); }

int dmsAlias::GetTargetType() const
{
    // A target equal to the alias itself would make this call recurse without end, so that case
    // and null fall back to the base answer.
    const dmsPassport* target = const_cast<dmsAlias*>(this)->GetTarget();
    return target && target != this ? target->GetTargetType() : dmsPassport::GetTargetType();
}

bool dmsAlias::Resolve()
{
    dmsPassport* stored = GetParamRaw(0);
    if (!stored)
        return true;
    if (!IsInternal() && stored->IsUnnamed()) {
        logErrorArg(5, 85, FullDottedName(this));
        return false;
    }
    dmsPassport* q = GetParam(0);
    if (!q)
        return true;
    // An element of a list bound to another list stands for the element of the same name there.
    if (dmsPassport* owner = GetOwner(); owner && owner->TypeCode() == typecode::OBJ_LIST && owner->Partner()) {
        dmsPassport* other = owner->Partner()->GetTarget();
        if (dmsPassport* same = other && other != owner ? other->FindChild(GetName()) : nullptr)
            q = same->GetTarget();
    }
    const int a = q->GetTarget()->TypeCode();
    // The starting value 1 lets the first target pass unchecked. Later a user that is neither
    // alias nor list, or an object list of the table method, holds the alias to its type: going
    // from SCALAR to SENSOR then needs the dictionary's consent, and is refused when there is no
    // dictionary.
    if (rememberedType_ != 1 && HasUsers()) {
        dmsObjectSet users;
        CollectUsers(this, users, typecode::ANY, methodcode::ANY, false);
        bool guarded = false;
        for (const dmsPassport* user : users) {
            const int t = user->TypeCode();
            if ((t == typecode::OBJ_LIST && user->MethodCode() == methodcode::TABLE) ||
                (t != typecode::DMS_ALIAS && t != typecode::LIST && t != typecode::OBJ_LIST))
                guarded = true;
        }
        dmsDictionary* dictionary = dmsDictionary::Instance();
        if (guarded && rememberedType_ != a && (!dictionary || !dictionary->IsCompatible(rememberedType_, a, q))) {
            logErrorArg(16, 94, FullDottedName(this));
            return false;
        }
    }
    // Reached only after the check above, so a refusal leaves both the remembered type and the
    // target as they were.
    rememberedType_ = a;
    if (GetTarget() != q)
        SetTarget(q->GetTarget());
    return true;
}

bool dmsAlias::Verify()
{
    if (body)
        FixTarget(nullptr, nullptr);
    const bool resolved = Resolve();
    // Runs even when Resolve refused, because the body was taken off before it; the previous
    // target then gets it back.
    if (body)
        FixTarget(body, this);
    if (!resolved)
        return false;
    dmsPassport* target = GetTarget();
    updateLevel_ = target && target != this ? target->UpdateLevel() : 0;
    return true;
}

IFixable* dmsAlias::TargetPart() const
{
    dmsPassport* target = const_cast<dmsAlias*>(this)->GetTarget();
    return target && target != this ? target->GetFixable() : nullptr;
}

void dmsAlias::FixTarget(dmsPassport* toBody, IFixable* toParent)
{
    if (IFixable* part = TargetPart()) {
        part->body = toBody;
        part->parent = toParent;
        part->OnFixationChanged();
    }
}

dmsImage* dmsAlias::Image()
{
    dmsPassport* target = GetTarget();
    return target && target != this ? target->AsImage() : nullptr;
}

bool dmsAlias::CanBeFixed() const
{
    if (body)
        return false;
    IFixable* part = TargetPart();
    return part && part->CanBeFixed();
}

void dmsAlias::ForEachFixable(const std::function<void(IFixable*)>& function)
{
    function(this);
    if (IFixable* part = TargetPart())
        function(part);
}

dmsPassport* dmsAlias::CollectByType(int typeCode, std::vector<dmsPassport*>& out)
{
    if (TypeCode() == typeCode)
        out.push_back(this);
    if (IFixable* part = TargetPart())
        part->CollectByType(typeCode, out);
    return nullptr;
}

void dmsAlias::OnFixationChanged() { FixTarget(body, this); }

namespace {

dmsPassport* MakeAlias(int type, int) { return type == typecode::DMS_ALIAS ? new dmsAlias() : nullptr; }

}  // namespace

void RegisterAliasFamily() { RegisterObjectCreator(typecode::DMS_ALIAS, &MakeAlias); }
