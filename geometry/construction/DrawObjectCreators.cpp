#include "geometry/construction/DrawObjectCreators.h"

#include <array>
#include <utility>

namespace {

constexpr std::size_t kKindCount = static_cast<std::size_t>(DrawObjectKind::Count);

std::array<DrawObjectMaker, kKindCount>& Makers()
{
    static std::array<DrawObjectMaker, kKindCount> makers;
    return makers;
}

bool ValidKind(DrawObjectKind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    return index < kKindCount;
}

template <DrawObjectKind Kind>
void CreateOfKind(dmsImage& object, Mekvora::Graphics::DrawObjectPtr& holder)
{
    holder.reset();
    if (const auto& maker = GetDrawObjectMaker(Kind))
        holder = maker(object);
}

template <std::size_t... I>
constexpr std::array<dmsImage::DrawObjectCreator, kKindCount> CreatorTable(std::index_sequence<I...>)
{
    return {&CreateOfKind<static_cast<DrawObjectKind>(I)>...};
}

constexpr auto kCreators = CreatorTable(std::make_index_sequence<kKindCount>{});

}  // namespace

void SetDrawObjectMaker(DrawObjectKind kind, DrawObjectMaker maker)
{
    if (ValidKind(kind))
        Makers()[static_cast<std::size_t>(kind)] = std::move(maker);
}

const DrawObjectMaker& GetDrawObjectMaker(DrawObjectKind kind)
{
    static const DrawObjectMaker none;
    return ValidKind(kind) ? Makers()[static_cast<std::size_t>(kind)] : none;
}

dmsImage::DrawObjectCreator DrawObjectCreatorOf(DrawObjectKind kind)
{
    return ValidKind(kind) ? kCreators[static_cast<std::size_t>(kind)] : &EmptyDrawObjectCreator;
}

void EmptyDrawObjectCreator(dmsImage& /*object*/, Mekvora::Graphics::DrawObjectPtr& /*holder*/) {}
