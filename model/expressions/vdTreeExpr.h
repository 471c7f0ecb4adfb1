// The node of an expression's parse tree. Most nodes of a model are leaves (operands, numbers,
// formal arguments), so a node holds no room for children of its own: an operation keeps its one child
// in place and two or more in an array of just their number. Nodes come from the pool of small blocks;
// an operation made with its children at once keeps their array in its block, right behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

// One node of an expression's parse tree. Leaves of operation 2 point into the expression's operand
// container by index; 4 is a formal argument by position; calls carry the function id.
struct vdTreeExpr final {
    static constexpr int kMaxChildren = 5;

    std::int32_t op = 0;
    std::int32_t index = 0;

    vdTreeExpr() = default;
    vdTreeExpr(const vdTreeExpr&) = delete;
    vdTreeExpr& operator=(const vdTreeExpr&) = delete;
    // Frees the nodes below without a recursion per level: a long sum is as deep as it has terms.
    ~vdTreeExpr();
    // A node is a block of the pool (with its children's array when made with them); deleting it gives
    // the block back.
    static void* operator new(std::size_t size);
    void operator delete(vdTreeExpr* node, std::destroying_delete_t);

    static std::unique_ptr<vdTreeExpr> Leaf(std::int32_t op, std::int32_t index);
    // An operation over the given children; null ones are left out.
    static std::unique_ptr<vdTreeExpr> Node(std::int32_t op, std::unique_ptr<vdTreeExpr> a,
                                            std::unique_ptr<vdTreeExpr> b = nullptr,
                                            std::unique_ptr<vdTreeExpr> c = nullptr);
    // Appends a child (a null one keeps its place); false when the node is full.
    bool Add(std::unique_ptr<vdTreeExpr> node);
    int ChildCount() const { return count_; }
    // Child k, or null past the last child.
    const vdTreeExpr* Child(int k) const { return k >= 0 && k < count_ ? Slots()[k] : nullptr; }
    vdTreeExpr* Child(int k) { return k >= 0 && k < count_ ? Slots()[k] : nullptr; }
    // A compact prefix form for diagnostics: leaves as "#index" (2), "$index" (4), operations as
    // "(op child ...)", an empty child slot as "_".
    std::string Describe() const;
    // Sets the mark of every argument (operation 4) the tree refers to, each node before its
    // children, counting down unmarked for each mark it turns on; true as soon as none is left
    // unmarked (nothing further is visited), false when the tree is done with marks still off.
    // References past the marks are ignored.
    bool MarkUsedArguments(std::vector<bool>& marks, std::uint8_t& unmarked) const;

private:
    // The child slots: the one child in place, or the array of two or more.
    vdTreeExpr* const* Slots() const { return count_ > 1 ? children_.many : &children_.one; }
    vdTreeExpr** Slots() { return count_ > 1 ? children_.many : &children_.one; }
    // Moves the children into out and leaves the node a leaf.
    void TakeChildren(std::vector<vdTreeExpr*>& out);

    std::int32_t count_ = 0;
    // The child slots made in the node's block behind it, and whether many points at them (else at an
    // array of its own).
    std::uint8_t blockSlots_ = 0;
    bool manyInBlock_ = false;
    // Owned; which member holds them follows count_ (0 or 1: one, more: many).
    union Children {
        vdTreeExpr* one;
        vdTreeExpr** many;
    } children_{nullptr};
};
