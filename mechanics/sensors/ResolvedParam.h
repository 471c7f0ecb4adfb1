// The object a parameter slot of a sensor stands for, as one class.
#pragma once

// The resolved target of the owner's parameter in the slot when it is a T; null when the slot is empty or holds
// something else.
template <class T, class Owner>
T* ResolvedParam(const Owner& owner, int index)
{
    auto* p = owner.GetParam(index);
    return p ? dynamic_cast<T*>(p->GetResolvedTarget()) : nullptr;
}
