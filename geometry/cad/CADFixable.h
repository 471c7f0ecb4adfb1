// The fixable part of a composite CAD object (a structure file, an MCT structure): fixed on a body,
// it hands that body down to its members, so that they follow the body and the body sums their mass
// exactly as it would for the members fixed one by one.
#pragma once

#include <functional>
#include <vector>

#include "model/core/IFixable.h"
#include "model/core/dmsPassport.h"

namespace CAD_Common {

// T is the composite model object that derives from this part.
template <class T>
class IFixableImpl : public IFixable {
public:
    dmsPassport* Owner() override { return Self(); }
    const dmsPassport* Owner() const override { return Self(); }
    dmsImage* Image() override { return Self()->AsImage(); }
    const dmsImage* Image() const override { return const_cast<T*>(Self())->AsImage(); }

    // Not while fixed already; otherwise only when every member with a fixable part can be fixed.
    bool CanBeFixed() const override
    {
        if (body)
            return false;
        for (dmsPassport* child : Self()->GetChildren())
            if (IFixable* part = child ? child->GetFixable() : nullptr; part && !part->CanBeFixed())
                return false;
        return true;
    }
    void ForEachFixable(const std::function<void(IFixable*)>& function) override
    {
        function(this);
        for (dmsPassport* child : Self()->GetChildren())
            if (IFixable* part = child ? child->GetFixable() : nullptr)
                part->ForEachFixable(function);
    }
    dmsPassport* CollectByType(int typeCode, std::vector<dmsPassport*>& out) override
    {
        if (Self()->TypeCode() == typeCode)
            out.push_back(Self());
        for (dmsPassport* child : Self()->GetChildren())
            if (IFixable* part = child ? child->GetFixable() : nullptr)
                part->CollectByType(typeCode, out);
        return nullptr;
    }
    // Every member takes the same body with this part as its fixing parent; a released composite
    // releases them all (no parent either, so that none counts as fixed through it).
    void OnFixationChanged() override
    {
        for (dmsPassport* child : Self()->GetChildren())
            HandDown(child);
    }
    // Gives one member (a new one, or one made again) the composite's fixation.
    void HandDown(dmsPassport* child)
    {
        IFixable* part = child ? child->GetFixable() : nullptr;
        if (!part)
            return;
        part->body = body;
        part->parent = body ? this : nullptr;
        part->OnFixationChanged();
    }

private:
    T* Self() { return static_cast<T*>(this); }
    const T* Self() const { return static_cast<const T*>(this); }
};

}  // namespace CAD_Common
