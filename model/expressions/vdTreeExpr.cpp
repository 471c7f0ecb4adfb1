#include "model/expressions/vdTreeExpr.h"

#include <algorithm>

// Room for no child of its own: a leaf costs the smallest block the allocator gives.
static_assert(sizeof(vdTreeExpr) <= 24);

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
    auto node = std::make_unique<vdTreeExpr>();
    node->op = op;
    std::unique_ptr<vdTreeExpr>* given[] = {&a, &b, &c};
    const auto count = static_cast<std::int32_t>(
        std::count_if(std::begin(given), std::end(given), [](const auto* p) { return *p != nullptr; }));
    if (count > 1) {
        // The array is made at its final size, so adding cannot fail half way.
        node->children_.many = new vdTreeExpr*[static_cast<std::size_t>(count)];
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
        if (count_ > 1)
            delete[] old;
        children_.many = grown;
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
    if (count_ > 1)
        delete[] slots;
    count_ = 0;
    children_.one = nullptr;
}

vdTreeExpr::~vdTreeExpr()
{
    if (count_ == 0)
        return;
    std::vector<vdTreeExpr*> pending;
    TakeChildren(pending);
    while (!pending.empty()) {
        vdTreeExpr* node = pending.back();
        pending.pop_back();
        node->TakeChildren(pending);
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
    for (int i = 0; i < count_; ++i)
        out += " " + Child(i)->Describe();
    return out + ")";
}
