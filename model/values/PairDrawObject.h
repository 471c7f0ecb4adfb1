// The draw object of a pair: nothing of its own in the scene; highlighting it highlights the draw objects
// of the pair's two objects, so that selecting a pair of points shows both.
#pragma once

#include "model/core/DrawServices.h"

class dmsPair;

namespace Mekvora::Graphics {

struct Pair_tag {};

template <class Tag>
class DrawObject;

template <>
class DrawObject<Pair_tag> : public DrawObjectBase {
public:
    explicit DrawObject(const dmsPair& pair) : pair_(&pair) {}

    // The first object's drawing, then the second's, when each is drawable and has a drawing.
    void highlight(std::uint32_t colour) override;
    // The same, except while a store deletes an assembly or clears: the members may be gone already.
    void unhighlight() override;

private:
    const dmsPair* pair_;
};

}  // namespace Mekvora::Graphics
