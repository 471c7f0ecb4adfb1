#include "model/lists/dmsAlias.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsDictionary.h"

dmsAlias::dmsAlias() : dmsPassport(typecode::DMS_ALIAS, methodcode::REFERENCE, 1, std::nullopt, nullptr) {}

int dmsAlias::GetTargetType() const
{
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
    const int a = q->GetTarget()->TypeCode();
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
    rememberedType_ = a;
    if (GetTarget() != q)
        SetTarget(q->GetTarget());
    return true;
}

bool dmsAlias::Verify()
{
    if (!Resolve())
        return false;
    dmsPassport* target = GetTarget();
    updateLevel_ = target && target != this ? target->UpdateLevel() : 0;
    return true;
}

namespace {

dmsPassport* MakeAlias(int type, int) { return type == typecode::DMS_ALIAS ? new dmsAlias() : nullptr; }

}  // namespace

void RegisterAliasFamily() { RegisterObjectCreator(typecode::DMS_ALIAS, &MakeAlias); }
