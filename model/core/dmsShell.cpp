#include "model/core/dmsShell.h"

#include "model/core/TypeCodes.h"

dmsShell::dmsShell(dmsPassport* container, dmsPassport* referent, std::string text)
    : dmsPassport(typecode::dmsSHELL, methodcode::VOIDdms, 2, std::nullopt, nullptr), displayText_(std::move(text))
{
    AreUsersVerified(this);
    if (referent)
        SetParam(0, referent);
    if (container) {
        SetParam(1, container);
        container->AddChild(this, false, false);
        lastContainer_ = GetParamRaw(1);
    }
    if (referent && !Partner() && RawTarget() != referent)
        SetTarget(referent);
}

bool dmsShell::Verify()
{
    dmsPassport* referent = GetParamRaw(0);
    dmsPassport* container = GetParam(1);
    // Without a referent or a container there is nothing to re-resolve.
    if (!referent || !container)
        return false;
    dmsPassport* found = container->FindChild(referent->GetName());
    if (!found)
        return false;
    if (container != lastContainer_) {
        SetParam(0, found);
        lastContainer_ = container;
    }
    if (!Partner() && RawTarget() != found)
        SetTarget(found);
    return true;
}

dmsPassport* dmsShell::CastTo(int typeCode)
{
    dmsPassport* referent = GetParam(0);
    if (!referent)
        return nullptr;
    if (referent->TypeCode() == typeCode)
        return referent;
    return referent->CastTo(typeCode);
}

bool dmsShell::CanBeFixed() const
{
    if (body)
        return false;
    auto* target = const_cast<dmsShell*>(this)->GetTarget();
    auto* fixable = target ? target->GetFixable() : nullptr;
    return fixable && fixable != this && fixable->CanBeFixed();
}

void dmsShell::ForEachFixable(const std::function<void(IFixable*)>& function)
{
    function(this);
    auto* target = GetResolvedTarget();
    if (auto* fixable = target ? target->GetResolvedFixable() : nullptr; fixable && fixable != this)
        fixable->ForEachFixable(function);
}

dmsPassport* dmsShell::CollectByType(int typeCode, std::vector<dmsPassport*>& out)
{
    if (typeCode == typecode::dmsSHELL)
        out.push_back(this);
    auto* target = GetResolvedTarget();
    if (auto* fixable = target ? target->GetResolvedFixable() : nullptr; fixable && fixable != this)
        return fixable->CollectByType(typeCode, out);
    return nullptr;
}

void dmsShell::OnFixationChanged()
{
    auto* target = GetResolvedTarget();
    auto* fixable = target ? target->GetResolvedFixable() : nullptr;
    if (!fixable || fixable == this)
        return;
    fixable->body = body;
    fixable->parent = this;
    fixable->OnFixationChanged();
}
