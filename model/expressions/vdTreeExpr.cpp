#include "model/expressions/vdTreeExpr.h"

#include <algorithm>

#include "model/core/SmallBlockPool.h"

// Room for no child of its own: a leaf is one block of the pool, of its smallest size.
static_assert(sizeof(vdTreeExpr) == SmallBlockPool::kBlockSize);
static_assert(alignof(vdTreeExpr) <= SmallBlockPool::kBlockAlignment);

void* vdTreeExpr::operator new(std::size_t size)
{
    // The class is final: every node made by new is of its size.
    (void)size;
    return SmallBlockPool::Take();
}

namespace {

// The size of the block of a node with the given number of child slots behind it.
std::size_t BlockBytes(int slots) { return sizeof(vdTreeExpr) + static_cast<std::size_t>(slots) * sizeof(vdTreeExpr*); }

}  // namespace

void vdTreeExpr::operator delete(vdTreeExpr* node, std::destroying_delete_t)
{
    const std::size_t bytes = BlockBytes(node->blockSlots_);
    node->~vdTreeExpr();
    SmallBlockPool::Give(node, bytes);
}

std::unique_ptr<vdTreeExpr> vdTreeExpr::Leaf(std::int32_t op, std::int32_t index)
{
    auto node = std::make_unique<vdTreeExpr>();
    node->op = op;
    node->index = index;
    return node;
}

std::unique_ptr<vdTreeExpr> vdTreeExpr::Node(std::int32_t op, std::unique_ptr<vdTreeExpr> a,
                                             std::unique_ptr<vdTreeExpr> b, std::unique_ptr<vdTreeExpr> c)
{
    std::unique_ptr<vdTreeExpr>* given[] = {&a, &b, &c};
    const auto count = static_cast<std::int32_t>(
        std::count_if(std::begin(given), std::end(given), [](const auto* p) { return *p != nullptr; }));
    std::unique_ptr<vdTreeExpr> node;
    if (count > 1) {
        // One block for the node and its array, made at its final size, so adding cannot fail half way.
        static_assert(sizeof(vdTreeExpr) % alignof(vdTreeExpr*) == 0);
        auto* made = ::new (SmallBlockPool::Take(BlockBytes(count))) vdTreeExpr();
        made->blockSlots_ = static_cast<std::uint8_t>(count);
        made->manyInBlock_ = true;
        made->children_.many = reinterpret_cast<vdTreeExpr**>(made + 1);
        node.reset(made);
    } else {
        node = std::make_unique<vdTreeExpr>();
    }
    node->op = op;
    if (count > 1) {
        node->count_ = count;
        int k = 0;
        for (auto* p : given)
            if (*p)
                node->children_.many[k++] = p->release();
    } else if (count == 1) {
        for (auto* p : given)
            if (*p)
                node->children_.one = p->release();
        node->count_ = 1;
    }
    return node;
}

bool vdTreeExpr::Add(std::unique_ptr<vdTreeExpr> node)
{
    if (count_ >= kMaxChildren)
        return false;
    if (count_ == 0) {
        children_.one = node.release();
    } else {
        auto* grown = new vdTreeExpr*[static_cast<std::size_t>(count_) + 1];
        vdTreeExpr** old = Slots();
        std::copy(old, old + count_, grown);
        grown[count_] = node.release();
        if (count_ > 1 && !manyInBlock_)
            delete[] old;
        children_.many = grown;
        manyInBlock_ = false;
    }
    ++count_;
    return true;
}

void vdTreeExpr::TakeChildren(std::vector<vdTreeExpr*>& out)
{
    if (count_ == 0)
        return;
    vdTreeExpr** slots = Slots();
    for (int k = 0; k < count_; ++k)
        if (slots[k])
            out.push_back(slots[k]);
    if (count_ > 1 && !manyInBlock_)
        delete[] slots;
    count_ = 0;
    manyInBlock_ = false;
    children_.one = nullptr;
}

vdTreeExpr::~vdTreeExpr()
{
    if (count_ == 0)
        return;
    // The nodes waiting to be freed stay in a few places on the stack, all that the tree of a usual
    // statement needs; past them (a long sum) they wait in a list on the heap.
    constexpr int kNearby = 16;
    vdTreeExpr* nearby[kNearby];
    int nearbyCount = 0;
    std::vector<vdTreeExpr*> more;
    auto takeChildren = [&](vdTreeExpr* node) {
        if (nearbyCount + node->count_ > kNearby) {
            node->TakeChildren(more);
            return;
        }
        vdTreeExpr** slots = node->Slots();
        for (int k = 0; k < node->count_; ++k)
            if (slots[k])
                nearby[nearbyCount++] = slots[k];
        if (node->count_ > 1 && !node->manyInBlock_)
            delete[] slots;
        node->count_ = 0;
        node->manyInBlock_ = false;
        node->children_.one = nullptr;
    };
    takeChildren(this);
    for (;;) {
        vdTreeExpr* node = nullptr;
        if (!more.empty()) {
            node = more.back();
            more.pop_back();
        } else if (nearbyCount > 0) {
            node = nearby[--nearbyCount];
        } else {
            break;
        }
        takeChildren(node);
        delete node;
    }
}

bool vdTreeExpr::MarkUsedArguments(std::vector<bool>& marks, std::uint8_t& unmarked) const
{
    // Depth first, each node before its children, without a recursion per level: a long sum is as
    // deep as it has terms.
    std::vector<const vdTreeExpr*> pending{this};
    while (!pending.empty()) {
        const vdTreeExpr* node = pending.back();
        pending.pop_back();
        if (node->op == 4 && node->index >= 0 && static_cast<std::size_t>(node->index) < marks.size() &&
            !marks[static_cast<std::size_t>(node->index)]) {
            marks[static_cast<std::size_t>(node->index)] = true;
            if (unmarked > 0)
                --unmarked;
        }
        if (unmarked == 0)
            return true;
        for (int c = node->ChildCount() - 1; c >= 0; --c)
            if (const vdTreeExpr* child = node->Child(c))
                pending.push_back(child);
    }
    return false;
}

std::string vdTreeExpr::Describe() const
{
    if (count_ == 0) {
        if (op == 2)
            return "#" + std::to_string(index);
        if (op == 4)
            return "$" + std::to_string(index);
        return "(" + std::to_string(op) + ")";
    }
    std::string out = "(" + std::to_string(op);
    for (int i = 0; i < count_; ++i) {
        const vdTreeExpr* child = Child(i);
        out += child ? " " + child->Describe() : std::string(" _");
    }
    return out + ")";
}
