#include "contact/domains/NodeRecycler.h"

namespace Mekvora::Contact::Domain {

namespace {

void Release(void* block, std::size_t alignment)
{
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        ::operator delete(block);
    } else {
        ::operator delete(block, std::align_val_t(alignment));
    }
}

}  // namespace

NodePool::~NodePool()
{
    for (auto& list : lists) {
        for (void* block : list.blocks) {
            Release(block, list.alignment);
        }
    }
}

void* NodePool::Take(std::size_t bytes, std::size_t alignment)
{
    for (auto& list : lists) {
        if (list.bytes == bytes && list.alignment == alignment && !list.blocks.empty()) {
            void* block = list.blocks.back();
            list.blocks.pop_back();
            return block;
        }
    }
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        return ::operator new(bytes);
    }
    return ::operator new(bytes, std::align_val_t(alignment));
}

void NodePool::Give(void* block, std::size_t bytes, std::size_t alignment)
{
    for (auto& list : lists) {
        if (list.bytes == bytes && list.alignment == alignment) {
            list.blocks.push_back(block);
            return;
        }
    }
    lists.push_back(FreeList{bytes, alignment, {block}});
}

}  // namespace Mekvora::Contact::Domain
