// Symbolic differentiation of expression trees, the cached derivative trees of an expression and the
// smoothness order of a tree.
#include <algorithm>
#include <vector>

#include "model/expressions/FunctionCalls.h"
#include "model/values/ModelValues.h"

namespace {

using Tree = std::unique_ptr<vdTreeExpr>;

constexpr int kZero = 91, kOne = 92, kHalf = 93, kLn10 = 94;

Tree Zero() { return vdTreeExpr::Leaf(kZero, 0); }
Tree One() { return vdTreeExpr::Leaf(kOne, 0); }
bool IsZero(const Tree& t) { return t && t->op == kZero; }
bool IsOne(const Tree& t) { return t && t->op == kOne; }
Tree Copy(const vdTreeExpr* node) { return vdExpression::CloneTree(node); }
Tree Op(int op, Tree a, Tree b = nullptr, Tree c = nullptr)
{
    return vdTreeExpr::Node(op, std::move(a), std::move(b), std::move(c));
}
Tree Call(int id, Tree a, Tree b = nullptr) { return Op(id, std::move(a), std::move(b)); }

// factor * du, with du one left out; du must not be zero.
Tree Times(Tree factor, Tree du)
{
    if (IsOne(du))
        return factor;
    return Op(45, std::move(factor), std::move(du));
}

bool IsDerivativeNode(const vdTreeExpr* node)
{
    return node && (node->op == kBuiltinDerivative || node->op == kBuiltinDerivativeBy);
}

// A leaf that stands for x in s (x itself when it is a leaf, which costs no more than the reference).
Tree Shared(vdDerivativeTrees& s, const vdTreeExpr* x)
{
    if (!x || x->ChildCount() == 0)
        return Copy(x);
    auto [at, added] = s.sharedIndex.emplace(x, static_cast<std::int32_t>(s.shared.size()));
    if (added)
        s.shared.push_back(x);
    return vdTreeExpr::Leaf(kSharedTreeNode, at->second);
}

}  // namespace

static Tree Differentiate(const vdExpression& e, const vdTreeExpr* n, int a, vdDerivativeTrees* s);

// The rule of n's operation. Null means the operation has no derivative; a zero is a node of its own. With
// s, the subtrees a rule repeats are shared leaves of s rather than copies.
static Tree Rule(const vdExpression& e, const vdTreeExpr* n, int a, vdDerivativeTrees* s)
{
    const vdTreeExpr* u = n->Child(0);
    const vdTreeExpr* v = n->Child(1);
    auto D = [&](const vdTreeExpr* x) { return Differentiate(e, x, a, s); };
    auto Share = [s](const vdTreeExpr* x) { return s ? Shared(*s, x) : Copy(x); };
    switch (n->op) {
    case 2:
    case kZero:
    case kOne:
    case kHalf:
    case kLn10:
    case 5:
    case 211:  // sign
    case 228:  // sSign
    // Piecewise constant: comparisons, logic and the integer parts have a zero derivative wherever
    // they have one.
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 71:
    case 72:
    case 73:
    case 213:  // int
    case 232:  // round
    case 233:  // floor
    case 234:  // ceil
        return Zero();
    case 4: return n->index == a ? One() : Zero();
    case 42: {
        Tree du = D(u);
        if (!du || IsZero(du))
            return du;
        return Op(42, std::move(du));
    }
    case 43:
    case 44: {
        // A long sum is a left-leaning chain as deep as it has terms: its links are taken in a loop, from the
        // first term up, rather than by a recursion per term.
        std::vector<const vdTreeExpr*> links;
        for (const vdTreeExpr* link = n; link && (link->op == 43 || link->op == 44); link = link->Child(0))
            links.push_back(link);
        const vdTreeExpr* first = links.back()->Child(0);
        Tree sum = D(first);
        for (auto link = links.rbegin(); link != links.rend(); ++link) {
            const vdTreeExpr* right = (*link)->Child(1);
            Tree dv = D(right);
            if (!sum || !dv)
                return nullptr;
            if (IsZero(dv))
                continue;
            if (IsZero(sum))
                sum = (*link)->op == 43 ? std::move(dv) : Op(42, std::move(dv));
            else
                sum = Op((*link)->op, std::move(sum), std::move(dv));
        }
        return sum;
    }
    case 45:
    case 46: {
        Tree du = D(u), dv = D(v);
        if (!du || !dv)
            return nullptr;
        Tree first = IsZero(du) ? nullptr : Times(Share(v), std::move(du));
        Tree second = IsZero(dv) ? nullptr : Times(Share(u), std::move(dv));
        if (n->op == 45) {
            if (first && second)
                return Op(43, std::move(first), std::move(second));
            if (first)
                return first;
            if (second)
                return second;
            return Zero();
        }
        Tree numerator;
        if (first && second)
            numerator = Op(44, std::move(first), std::move(second));
        else if (first)
            numerator = std::move(first);
        else if (second)
            numerator = Op(42, std::move(second));
        else
            return Zero();
        return Op(46, std::move(numerator), Op(45, Share(v), Share(v)));
    }
    case 74: {
        // Each branch differentiated; the condition chooses as in the expression.
        const vdTreeExpr* w = n->Child(2);
        Tree dv = D(v), dw = D(w);
        if (!dv || !dw)
            return nullptr;
        if (IsZero(dv) && IsZero(dw))
            return Zero();
        return Op(74, Share(u), std::move(dv), std::move(dw));
    }
    case kCallFunctionObject:
    case kBuiltinDerivative:
    case kBuiltinDerivativeBy: {
        const vdTreeExpr* c = n;
        while (IsDerivativeNode(c))
            c = c->Child(0);
        if (!c)
            return nullptr;
        int count = c->ChildCount();
        if (c->op == kCallFunctionObject) {
            const dmsFunction* f = AsFunction(e.NodeObject(c));
            count = f ? std::min(f->ArgumentCount(), c->ChildCount()) : 0;
        }
        Tree sum;
        for (int p = 0; p < count; ++p) {
            Tree g = D(c->Child(p));
            if (!g)
                return nullptr;
            if (IsZero(g))
                continue;
            Tree d = vdTreeExpr::Leaf(kBuiltinDerivative, p);
            // The derivative built-ins look into their call node: it is copied, never shared.
            d->Add(Copy(n));
            Tree term = Times(std::move(d), std::move(g));
            sum = sum ? Op(43, std::move(term), std::move(sum)) : std::move(term);
        }
        return sum ? std::move(sum) : Zero();
    }
    case 212: {  // pow
        Tree du = D(u), dv = D(v);
        if (!du || !dv)
            return nullptr;
        Tree first = IsZero(dv) ? nullptr : Op(45, Share(n), Times(Call(209, Share(u)), std::move(dv)));
        // The power the rule leaves counts the times the rule was applied (see the evaluation of pow).
        Tree second;
        if (!IsZero(du)) {
            Tree power = Call(212, Share(u), Op(44, Share(v), One()));
            power->index = n->index + 1;
            second = Op(45, std::move(power), IsOne(du) ? Share(v) : Op(45, Share(v), std::move(du)));
        }
        if (first && second)
            return Op(43, std::move(first), std::move(second));
        if (first)
            return first;
        if (second)
            return second;
        return Zero();
    }
    case 242:    // rem: u - v trunc(u / v)
    case 243: {  // mod: u - v floor(u / v)
        Tree du = D(u), dv = D(v);
        if (!du || !dv)
            return nullptr;
        if (IsZero(dv))
            return du;
        Tree whole = Call(n->op == 242 ? 213 : 233, Op(46, Share(u), Share(v)));
        Tree part = Op(45, std::move(dv), std::move(whole));
        return IsZero(du) ? Op(42, std::move(part)) : Op(44, std::move(du), std::move(part));
    }
    default: break;
    }
    // The functions of one argument by the chain rule.
    if (n->ChildCount() < 1)
        return nullptr;
    Tree du = D(u);
    if (!du)
        return nullptr;
    if (IsZero(du))
        return du;
    Tree factor;
    switch (n->op) {
    case 201: factor = Call(202, Share(u)); break;
    case 202: factor = Op(42, Call(201, Share(u))); break;
    case 203: factor = Op(46, One(), Op(45, Call(202, Share(u)), Call(202, Share(u)))); break;
    case 204: factor = Op(46, One(), Call(210, Op(44, One(), Op(45, Share(u), Share(u))))); break;
    case 205: factor = Op(42, Op(46, One(), Call(210, Op(44, One(), Op(45, Share(u), Share(u)))))); break;
    case 206: factor = Op(46, One(), Op(43, One(), Op(45, Share(u), Share(u)))); break;
    case 207: factor = Share(n); break;
    case 208: factor = Op(46, One(), Op(45, Share(u), vdTreeExpr::Leaf(kLn10, 0))); break;
    case 209: factor = Op(46, One(), Share(u)); break;
    case 210: factor = Op(46, vdTreeExpr::Leaf(kHalf, 0), Share(n)); break;
    case 215: factor = Call(211, Share(u)); break;  // abs: the sign, away from zero
    case 214:                                       // frac
    case 216:                                       // normAngle: both move by whole steps only
    case 231:                                       // valueSI: the value itself, only its unit dropped
        return du;
    default: return nullptr;
    }
    return Times(std::move(factor), std::move(du));
}

// The derivative of n by argument a; with s, that of each node with children made once and kept in s.
static Tree Differentiate(const vdExpression& e, const vdTreeExpr* n, int a, vdDerivativeTrees* s)
{
    if (!n)
        return Zero();
    if (!s)
        return Rule(e, n, a, nullptr);
    if (n->op == kSharedTreeNode)
        return n->index >= 0 && static_cast<std::size_t>(n->index) < s->shared.size()
                   ? Differentiate(e, s->shared[static_cast<std::size_t>(n->index)], a, s)
                   : nullptr;
    if (n->ChildCount() == 0 || a < 0 || a >= static_cast<int>(s->derivativeOf.size()))
        return Rule(e, n, a, s);
    auto& made = s->derivativeOf[static_cast<std::size_t>(a)];
    const vdTreeExpr* derivative = nullptr;
    if (const auto found = made.find(n); found != made.end()) {
        derivative = found->second;
    } else {
        Tree tree = Rule(e, n, a, s);
        derivative = tree.get();
        if (tree)
            s->parts.push_back(std::move(tree));
        made.emplace(n, derivative);
    }
    if (!derivative)
        return nullptr;
    // A leaf (a zero, a one) is copied, so that the rules above still see it for what it is.
    return Shared(*s, derivative);
}

int vdExpression::SmoothnessOrder(const vdTreeExpr* n) const
{
    if (!n)
        return 3;
    int s = 3;
    // The arithmetic operations are as smooth as their least smooth operand; a chain of them (a long sum) is
    // walked down its left side in a loop.
    while (n && n->op >= 43 && n->op <= 46) {
        for (int c = 1; c < n->ChildCount(); ++c)
            s = std::min(s, SmoothnessOrder(n->Child(c)));
        if (s == 0)
            return 0;
        n = n->Child(0);
    }
    if (!n)
        return s;
    for (int c = 0; c < n->ChildCount(); ++c) {
        s = std::min(s, SmoothnessOrder(n->Child(c)));
        if (s == 0)
            return 0;
    }
    switch (n->op) {
    case kCallFunctionObject: {
        dmsFunction* f = AsFunction(NodeObject(n));
        return std::min(s, f ? f->Smoothness() : 0);
    }
    case kBuiltinDerivative:
    case kBuiltinDerivativeBy: return std::max(0, s - 1);
    case 74:
    case 211:
    case 213:
    case 214:
    case 215:
    case 216:
    case 227:
    case 228:
    case 232:
    case 233:
    case 234:
    case 242:
    case 243: return 0;
    default: return s;
    }
}

std::unique_ptr<vdTreeExpr> vdExpression::Differentiate(const vdTreeExpr* node, int argument) const
{
    return ::Differentiate(*this, node, argument, nullptr);
}

bool vdExpression::EvaluateStored(const vdTreeExpr* node, int order, int i, int j, int k, const double* x,
                                  double& value)
{
    if (order < 1 || order > 3 || i < 0 || i > 4 || (order > 1 && (j < 0 || j > i)) || (order > 2 && (k < 0 || k > j)))
        return false;
    // A missing tree is an operation without a rule: that derivative has no value.
    if (!derivatives) {
        derivatives = std::make_unique<vdDerivativeTrees>();
        derivatives->source = CloneTree(node);
    }
    vdDerivativeTrees* s = derivatives.get();
    auto& trees = s->trees;
    auto& first = trees[i];
    if (!first)
        first = ::Differentiate(*this, s->source.get(), i, s);
    const vdTreeExpr* tree = first.get();
    if (tree && order >= 2) {
        auto& second = trees[5 + i * (i + 1) / 2 + j];
        if (!second)
            second = ::Differentiate(*this, first.get(), j, s);
        tree = second.get();
        if (tree && order == 3) {
            auto& third = trees[20 + i * (i + 1) * (i + 2) / 6 + j * (j + 1) / 2 + k];
            if (!third)
                third = ::Differentiate(*this, second.get(), k, s);
            tree = third.get();
        }
    }
    if (!tree)
        return false;
    // The evaluation gets a number of its own, under which its shared subtrees keep their values; the one it
    // may run within (a derivative that calls this function) gets its own back afterwards.
    struct Evaluation {
        vdDerivativeTrees& s;
        std::uint64_t outer;
        ~Evaluation() { s.evaluation = outer; }
    } evaluation{*s, s->evaluation};
    s->evaluation = ++s->evaluations;
    dmsTreeResult out;
    EvaluateNode(tree, out, x);
    value = out.value;
    return out.valid;
}
