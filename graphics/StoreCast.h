// A cast for the passes that offer every object of a store to each drawing kind in turn.
#pragma once

#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace Mekvora::Graphics {

// dynamic_cast<T*>(object), remembering per dynamic type whether it can be a T: an object whose type is known
// not to be one is passed over without a cast. (Whether the cast succeeds depends on the dynamic type alone; the
// casts that fail in a deep hierarchy were most of such a pass over thousands of objects.)
template <class T, class From>
T* StoreCast(From* object)
{
    if (!object)
        return nullptr;
    thread_local std::unordered_map<std::type_index, bool> known;
    const std::type_index type(typeid(*object));
    const auto found = known.find(type);
    if (found != known.end() && !found->second)
        return nullptr;
    T* cast = dynamic_cast<T*>(object);
    if (found == known.end())
        known.emplace(type, cast != nullptr);
    return cast;
}

}  // namespace Mekvora::Graphics
