// Mekvora::Semantic<T>: the empty mix-in through which a model class carries the checks of its
// parameters; classes that have such checks get a specialisation.
#pragma once

namespace Mekvora {
template <class T>
struct Semantic {
};
}  // namespace Mekvora
