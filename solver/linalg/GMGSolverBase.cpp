#include "solver/linalg/GMGSolverBase.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/DoublePair.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

inline double Dot6(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
}

// Dot6 of a row a and b, where `free` says that a's translation (its first three entries) is exact zeros: then
// only the products of the rotation, added as Dot6 adds them. The zero products Dot6 adds first change none of
// the sums after them, but for the sign of a zero one (which changes no value of a factorisation; see below).
inline double RowDot6(bool free, const double* a, const double* b)
{
    return free ? a[3] * b[3] + a[4] * b[4] + a[5] * b[5] : Dot6(a, b);
}

// Two products of six side by side.
using Lanes = Mekvora::DoublePair;

// A row of six common to both lanes: each entry in both.
struct Common6 {
    Lanes lane[6];
};

inline Common6 Broadcast6(const double* b)
{
    return {{Lanes{b[0], b[0]}, Lanes{b[1], b[1]}, Lanes{b[2], b[2]}, Lanes{b[3], b[3]}, Lanes{b[4], b[4]},
             Lanes{b[5], b[5]}}};
}

// Rows of six from two blocks side by side: lane 0 of every entry from the first, lane 1 from the second.
struct Paired6 {
    Lanes lane[6];
};

inline Paired6 Interleave6(const double* a, const double* b)
{
    return {{Lanes{a[0], b[0]}, Lanes{a[1], b[1]}, Lanes{a[2], b[2]}, Lanes{a[3], b[3]}, Lanes{a[4], b[4]},
             Lanes{a[5], b[5]}}};
}

// Two products of six, one in each lane, the terms added left to right as Dot6 adds them.
inline Lanes Dot6Lanes(const Paired6& a, const Paired6& b)
{
    return a.lane[0] * b.lane[0] + a.lane[1] * b.lane[1] + a.lane[2] * b.lane[2] + a.lane[3] * b.lane[3] +
           a.lane[4] * b.lane[4] + a.lane[5] * b.lane[5];
}

// Dot6Lanes of the six lanes at a and b, where `free` says that both rows of a have no translation (as RowDot6).
inline Lanes RowDot6Lanes(bool free, const Lanes* a, const Lanes* b)
{
    return free ? a[3] * b[3] + a[4] * b[4] + a[5] * b[5]
                : a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
}

inline Lanes RowDot6Lanes(bool free, const Paired6& a, const Paired6& b) { return RowDot6Lanes(free, a.lane, b.lane); }

// Two products of six with one row b common to both lanes: lane l is a_l·b with the terms added left to
// right, as Dot6 adds them, so each lane is bit for bit the Dot6 of its rows.
inline Lanes Dot6TwoCommon(const double* a0, const double* a1, const Common6& b)
{
    auto term = [a0, a1, &b](int i) { return Lanes{a0[i], a1[i]} * b.lane[i]; };
    return term(0) + term(1) + term(2) + term(3) + term(4) + term(5);
}

const Atom* AtomOf(const VDCBodyBlock& block) { return block.part ? block.part->atom : nullptr; }

// The atom through which a block couples its object to others: none for the ground, whose zero
// inverse mass makes every coupling through it exactly zero (many joints on the ground would
// otherwise all be coupled to each other and fill the factor).
const Atom* CouplingAtom(const VDCBodyBlock& block)
{
    const Atom* a = AtomOf(block);
    return a && !a->ground ? a : nullptr;
}

// The weight rows of a block: its inverse-mass rows for G, its atom rows for J·W·Jᵀ (unit weight).
template <bool Unit>
inline const double* WeightRows(const VDCBodyBlock& block)
{
    return Unit ? block.Rows().atomRows.data() : block.Rows().inverseMassRows.data();
}

template <bool Unit>
inline const std::vector<DoubleArray>& WeightModalRows(const VDCBodyBlock& block)
{
    return Unit ? block.Rows().atomModalRows : block.Rows().inverseMassModalRows;
}

// sum + the modal share of R(k)·W(c), added term by term (w: the weight block's modal rows).
[[gnu::noinline]] double AddModalProduct(double sum, const VDCBodyBlock& r, int k, const std::vector<DoubleArray>& w,
                                         int c)
{
    const auto uk = static_cast<std::size_t>(k), uc = static_cast<std::size_t>(c);
    if (uk < r.Rows().atomModalRows.size() && uc < w.size()) {
        const DoubleArray& a = r.Rows().atomModalRows[uk];
        const DoubleArray& b = w[uc];
        for (std::int64_t m = 0; m < a.count() && m < b.count(); ++m)
            sum += a[m] * b[m];
    }
    return sum;
}

// R(k)·W(c) of one block, with the modal share (the rigid part inline: the solver forms every entry of
// its matrix this way at each relinearisation).
template <bool Unit>
inline double BlockProduct(const VDCBodyBlock& r, int k, const VDCBodyBlock& w, int c)
{
    const double sum = Dot6(r.Rows().atomRows.data() + static_cast<std::size_t>(6 * k),
                            WeightRows<Unit>(w) + static_cast<std::size_t>(6 * c));
    if (r.modeCount > 0 && w.modeCount > 0) [[unlikely]]
        return AddModalProduct(sum, r, k, WeightModalRows<Unit>(w), c);
    return sum;
}

// f(std::integral_constant<int, n>{}) for an equation count n of 1 to 6, so that f's loops over the equations
// take their count when compiling; nothing for other counts.
template <typename F>
[[gnu::always_inline]] inline void WithEquationCount(int n, F&& f)
{
    switch (n) {
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    case 4: f(std::integral_constant<int, 4>{}); break;
    case 5: f(std::integral_constant<int, 5>{}); break;
    case 6: f(std::integral_constant<int, 6>{}); break;
    default: break;
    }
}

// The selected equations of an object as the kernels below take them: the index of the p-th, which is p itself
// where the selection is the object's first equations in order (nearly always), so that the offsets of its rows
// are known when compiling.
struct ListedEquations {
    const int* eq;
    std::size_t operator()(int p) const { return static_cast<std::size_t>(eq[p]); }
};
struct FirstEquations {
    std::size_t operator()(int p) const { return static_cast<std::size_t>(p); }
};

// f(FirstEquations) where inOrder, else f(ListedEquations{eq}).
template <typename F>
[[gnu::always_inline]] inline void WithEquations(bool inOrder, const int* eq, F&& f)
{
    if (inOrder)
        f(FirstEquations{});
    else
        f(ListedEquations{eq});
}

// The entries of an object with one moving block and N equations (eq: their indexes): the N diagonal entries
// at slot, then those above the diagonal row by row at within, each the Dot6 of its row and weight row. N is
// fixed, so that the loops over the equations unroll into straight code. Both: the entries of J·W·Jᵀ as well
// (the rows their own weight rows) through putUnit, each the same Dot6 as alone. The rows of the equations from
// Free on have no translation (RowDot6; Free = N: every row has its six terms).
template <int N, bool Both, int Free, typename Equations, typename Put, typename PutUnit>
inline void OneBlockEntries(const double* r, const double* w, Equations eq, std::int64_t& slot, std::int64_t& within,
                            Put& put, PutUnit& putUnit)
{
    const double* rowOf[N];
    const double* weightOf[N];
#pragma GCC unroll 6
    for (int p = 0; p < N; ++p) {
        const std::size_t e = 6 * eq(p);
        rowOf[p] = r + e;
        weightOf[p] = w + e;
        if constexpr (Both)
            putUnit(slot, RowDot6(p >= Free, rowOf[p], rowOf[p]));
        put(slot++, RowDot6(p >= Free, rowOf[p], weightOf[p]));
    }
#pragma GCC unroll 6
    for (int p = 0; p < N; ++p)
#pragma GCC unroll 6
        for (int q = p + 1; q < N; ++q) {
            if constexpr (Both)
                putUnit(within, RowDot6(q >= Free, rowOf[q], rowOf[p]));
            put(within++, RowDot6(q >= Free, rowOf[q], weightOf[p]));
        }
}

// The same for two moving blocks: every entry the sum of its two products of six, taken side by side, the first
// block's in one lane and the second's in the other. The rows are put in lanes once for all the entries; the
// weight rows one equation at a time, for the entries of its row (column q of row p: the diagonal entry for
// p = q, else entry (p, q) above it), so that only one equation's weight rows are held in lanes at a time. Both:
// the rows in lanes serve as J·W·Jᵀ's weight rows too. Free as for OneBlockEntries, on both blocks.
template <int N, bool Both, int Free, typename Equations, typename Put, typename PutUnit>
[[gnu::always_inline]] inline void TwoBlockEntries(const double* const* rows, const double* const* weights,
                                                   Equations eq, std::int64_t& slot, std::int64_t& within, Put& put,
                                                   PutUnit& putUnit)
{
    // The rows in lanes once, in memory; then row after row of the triangle its weight rows in lanes, held while
    // they meet the rows of its entries (the weight rows of every equation held at once would not stay in
    // registers).
    Paired6 rowPairs[N];
#pragma GCC unroll 6
    for (int p = 0; p < N; ++p) {
        const std::size_t e = 6 * eq(p);
        rowPairs[p] = Interleave6(rows[0] + e, rows[1] + e);
    }
#pragma GCC unroll 6
    for (int p = 0; p < N; ++p) {
        const std::size_t e = 6 * eq(p);
        const Paired6 weightPair = Interleave6(weights[0] + e, weights[1] + e);
#pragma GCC unroll 6
        for (int q = p; q < N; ++q) {
            const Lanes d = RowDot6Lanes(q >= Free, rowPairs[q], weightPair);
            // Row p's entries above the diagonal start after those of the rows before it.
            const std::int64_t at = p == q ? slot + p : within + (p * (2 * N - p - 1)) / 2 + (q - p - 1);
            if constexpr (Both) {
                const Lanes u = RowDot6Lanes(q >= Free, rowPairs[q], rowPairs[p]);
                putUnit(at, 0.0 + u[0] + u[1]);
            }
            put(at, 0.0 + d[0] + d[1]);
        }
    }
    slot += N;
    within += N * (N - 1) / 2;
}

// The coupling block of a pair that meets on one atom without modes, NJ (up to six) equations of the second
// object: each of its rows taken apart into both lanes once for the block, then the entries of two rows of the
// first object at a time, column by column, from the two weight rows side by side (an odd last row takes both
// lanes and keeps one). weightsI: the first object's weight rows, eqI its ni equations; rowsJ, eqJ the second's.
// Both: J·W·Jᵀ's entries as well, from the first object's rows rowsI in place of its weight rows. The second
// object's rows of the equations from FreeJ on have no translation (as RowDot6; FreeJ = NJ: none).
template <int NJ, bool Both, int FreeJ, typename EquationsI, typename EquationsJ, typename Put, typename PutUnit>
[[gnu::always_inline]] inline void PairBlockEntries(const double* weightsI, const double* rowsI, EquationsI eqI, int ni,
                                                    const double* rowsJ, EquationsJ eqJ, std::int64_t slot, Put& put,
                                                    PutUnit& putUnit)
{
    Common6 common[NJ];
#pragma GCC unroll 6
    for (int q = 0; q < NJ; ++q)
        common[q] = Broadcast6(rowsJ + 6 * eqJ(q));
    auto lanes = [&eqI](const double* from, int p, bool two) {
        const double* w0 = from + 6 * eqI(p);
        const double* w1 = two ? from + 6 * eqI(p + 1) : w0;
        return Paired6{{Lanes{w0[0], w1[0]}, Lanes{w0[1], w1[1]}, Lanes{w0[2], w1[2]}, Lanes{w0[3], w1[3]},
                        Lanes{w0[4], w1[4]}, Lanes{w0[5], w1[5]}}};
    };
    for (int p = 0; p < ni; p += 2) {
        const bool two = p + 1 < ni;
        const Paired6 wp = lanes(weightsI, p, two);
        const Lanes* w = wp.lane;
        Paired6 up;
        if constexpr (Both)
            up = lanes(rowsI, p, two);
        const std::int64_t first = slot + static_cast<std::int64_t>(p) * NJ;
#pragma GCC unroll 6
        for (int q = 0; q < NJ; ++q) {
            const Lanes* r = common[q].lane;
            const bool free = q >= FreeJ;
            if constexpr (Both) {
                const Lanes* u = up.lane;
                const Lanes du = Lanes{0.0, 0.0} + RowDot6Lanes(free, u, r);
                putUnit(first + q, du[0]);
                if (two)
                    putUnit(first + NJ + q, du[1]);
            }
            const Lanes d = Lanes{0.0, 0.0} + RowDot6Lanes(free, w, r);
            put(first + q, d[0]);
            if (two)
                put(first + NJ + q, d[1]);
        }
    }
}

// A put that takes nothing (the second matrix of an assembly of one).
struct NoPut {
    void operator()(std::int64_t, double) const {}
};

}  // namespace

// The graph has a node per moving atom, one for the ground (and every block on no atom), and one more for
// each object on three atoms or more, joined to each of its atoms (it closes a loop through any two of
// them); an object on two nodes is an edge between them, one on a single atom and nothing else a loop on
// it. A depth-first pass numbers the nodes in the order it reaches them; an edge to a node reached later
// is a bridge when nothing below that node reaches back above it by any other edge (parallel objects
// between the same two atoms are not bridges). Iterative, linear in the objects.
void GMGSolverBase::FindBridges(const std::vector<VDCBase*>& objects)
{
    bridges_.assign(objects.size(), 0);
    std::unordered_map<const Atom*, int> nodeOf;
    int nodes = 1;  // node 0: the ground
    struct Edge {
        int a, b, object;  // object −1: a star edge of an object on three atoms or more
    };
    std::vector<Edge> edges;
    std::vector<const Atom*> atoms;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        if (counts_[o] == 0)
            continue;
        VDCBase& object = *objects[o];
        atoms.clear();
        bool ground = object.Blocks().size() < 2;
        for (const VDCBodyBlock& block : object.Blocks()) {
            const Atom* a = CouplingAtom(block);
            if (!a)
                ground = true;
            else if (std::find(atoms.begin(), atoms.end(), a) == atoms.end())
                atoms.push_back(a);
        }
        std::vector<int> ends;
        if (ground)
            ends.push_back(0);
        for (const Atom* a : atoms) {
            const auto [it, added] = nodeOf.try_emplace(a, nodes);
            if (added)
                ++nodes;
            ends.push_back(it->second);
        }
        if (ends.size() == 2) {
            bool modes = false;
            for (const VDCBodyBlock& block : object.Blocks())
                modes |= block.modeCount > 0 || object.hasFlexibleAttachment != 0;
            edges.push_back({ends[0], ends[1], modes ? -1 : static_cast<int>(o)});
        } else if (ends.size() > 2) {
            const int star = nodes++;
            for (const int e : ends)
                edges.push_back({star, e, -1});
        }
    }
    std::vector<std::vector<int>> incident(static_cast<std::size_t>(nodes));
    for (std::size_t e = 0; e < edges.size(); ++e) {
        incident[static_cast<std::size_t>(edges[e].a)].push_back(static_cast<int>(e));
        incident[static_cast<std::size_t>(edges[e].b)].push_back(static_cast<int>(e));
    }
    std::vector<int> order(static_cast<std::size_t>(nodes), -1), low(static_cast<std::size_t>(nodes), 0);
    struct Frame {
        int node, viaEdge;
        std::size_t next;
    };
    std::vector<Frame> stack;
    int counter = 0;
    for (int root = 0; root < nodes; ++root) {
        if (order[static_cast<std::size_t>(root)] >= 0)
            continue;
        order[static_cast<std::size_t>(root)] = low[static_cast<std::size_t>(root)] = counter++;
        stack.push_back({root, -1, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const auto u = static_cast<std::size_t>(top.node);
            if (top.next < incident[u].size()) {
                const int e = incident[u][top.next++];
                if (e == top.viaEdge)
                    continue;
                const Edge& edge = edges[static_cast<std::size_t>(e)];
                const int w = edge.a == top.node ? edge.b : edge.a;
                const auto v = static_cast<std::size_t>(w);
                if (order[v] < 0) {
                    order[v] = low[v] = counter++;
                    stack.push_back({w, e, 0});
                } else {
                    low[u] = std::min(low[u], order[v]);
                }
                continue;
            }
            const Frame done = top;
            stack.pop_back();
            if (stack.empty())
                break;
            const auto parent = static_cast<std::size_t>(stack.back().node);
            const auto child = static_cast<std::size_t>(done.node);
            low[parent] = std::min(low[parent], low[child]);
            if (low[child] > order[parent]) {
                const int object = edges[static_cast<std::size_t>(done.viaEdge)].object;
                if (object >= 0)
                    bridges_[static_cast<std::size_t>(object)] = 1;
            }
        }
    }
}

void GMGSolverBase::Prepare(const std::vector<VDCBase*>& objects)
{
    SelectEquations(objects);
    Analyse();
    structureReady_ = true;
    factorised_ = false;
}

void GMGSolverBase::SelectEquations(const std::vector<VDCBase*>& objects)
{
    static std::atomic<std::uint64_t> selections{0};
    selectionSerial_ = ++selections;
    objectCount_ = static_cast<int>(objects.size());
    counts_.assign(objects.size(), 0);
    firsts_.assign(objects.size(), 0);
    equations_.clear();
    regularise_.clear();
    n_ = 0;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const VDCBase& object = *objects[o];
        firsts_[o] = n_;
        if ((object.flags.word & objectMask) != objectValue)
            continue;
        for (int e = 0; e < object.EquationCount(); ++e) {
            const std::uint32_t word = object.equationFlags[static_cast<std::size_t>(e)].word;
            if ((word & equationMask) != equationValue)
                continue;
            equations_.push_back(e);
            regularise_.push_back((word & 64u) ? 1 : 0);
            ++counts_[o];
            ++n_;
        }
    }
    // The selection lists an object's equations rising and distinct: the last being count − 1 says that
    // they are its first count equations.
    inOrder_.assign(objects.size(), 0);
    for (std::size_t o = 0; o < objects.size(); ++o)
        inOrder_[o] =
            counts_[o] > 0 && equations_[static_cast<std::size_t>(firsts_[o] + counts_[o] - 1)] == counts_[o] - 1;
    movingBlocks_.clear();
    movingStart_.assign(objects.size() + 1, 0);
    for (std::size_t o = 0; o < objects.size(); ++o) {
        for (std::int32_t b : objects[o]->AtomBlocks())
            if (CouplingAtom(objects[o]->Block(b)))
                movingBlocks_.push_back(b);
        movingStart_[o + 1] = static_cast<int>(movingBlocks_.size());
    }
    pairs_.clear();
    pairBlocksFirst_.clear();
    pairBlocksSecond_.clear();
    // Candidates j > i come from the objects listed on the atoms of i's blocks, so the search costs as
    // many comparisons as there are couplings rather than the square of the object count. The block
    // pairs of a candidate are then listed in the order of the two block lists.
    std::unordered_map<const Atom*, std::vector<int>> objectsOnAtom;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (counts_[i] == 0)
            continue;
        for (std::int32_t m : objects[i]->AtomBlocks())
            if (const Atom* a = CouplingAtom(objects[i]->Block(m))) {
                std::vector<int>& list = objectsOnAtom[a];
                if (list.empty() || list.back() != static_cast<int>(i))
                    list.push_back(static_cast<int>(i));
            }
    }
    std::vector<int> candidates;
    std::int64_t packed = n_;
    ownStarts_.assign(objects.size(), 0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::int64_t ei = counts_[i];
        ownStarts_[i] = packed;
        packed += ei * (ei - 1) / 2;
    }
    pairsSlot_ = packed;
    FindBridges(objects);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::int64_t ei = counts_[i];
        if (ei == 0)
            continue;
        candidates.clear();
        for (std::int32_t m : objects[i]->AtomBlocks())
            if (const Atom* a = CouplingAtom(objects[i]->Block(m))) {
                const std::vector<int>& list = objectsOnAtom[a];
                for (auto it = std::upper_bound(list.begin(), list.end(), static_cast<int>(i)); it != list.end(); ++it)
                    candidates.push_back(*it);
            }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (const int cj : candidates) {
            const auto j = static_cast<std::size_t>(cj);
            const int start = static_cast<int>(pairBlocksFirst_.size());
            for (std::int32_t m : objects[i]->AtomBlocks())
                for (std::int32_t n : objects[j]->AtomBlocks()) {
                    const Atom* a = CouplingAtom(objects[i]->Block(m));
                    if (a && a == CouplingAtom(objects[j]->Block(n))) {
                        pairBlocksFirst_.push_back(m);
                        pairBlocksSecond_.push_back(n);
                    }
                }
            const int found = static_cast<int>(pairBlocksFirst_.size()) - start;
            if (found > 0) {
                pairs_.push_back({static_cast<int>(i), static_cast<int>(j), found, start});
                packed += ei * counts_[j];
            }
        }
    }
    packed_ = DoubleArray(packed);
    packed_.fill(0.0);
    MakePlan(objects);
}

void GMGSolverBase::MakePlan(const std::vector<VDCBase*>& objects)
{
    plannedFor_.assign(objects.begin(), objects.end());
    plannedObjects_.assign(objects.size(), PlannedObject{});
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const VDCBase& object = *objects[o];
        const int from = movingStart_[o], to = movingStart_[o + 1];
        if (to - from > kPlannedBlocks)
            continue;
        PlannedObject& plan = plannedObjects_[o];
        bool plain = true;
        for (int at = from; at < to && plain; ++at) {
            const VDCBodyBlock& block = object.Block(movingBlocks_[static_cast<std::size_t>(at)]);
            plain = block.modeCount <= 0 && block.HasRows();
            if (plain)
                plan.rows[at - from] = &block.Rows();
        }
        plan.blocks = plain ? to - from : -1;
    }
    plannedPairs_.assign(pairs_.size(), PlannedPair{});
    for (std::size_t k = 0; k < pairs_.size(); ++k) {
        const Pair& pair = pairs_[k];
        if (pair.blockPairs != 1 || counts_[static_cast<std::size_t>(pair.second)] > 6)
            continue;
        const auto at = static_cast<std::size_t>(pair.start);
        const VDCBodyBlock& bi = objects[static_cast<std::size_t>(pair.first)]->Block(pairBlocksFirst_[at]);
        const VDCBodyBlock& bj = objects[static_cast<std::size_t>(pair.second)]->Block(pairBlocksSecond_[at]);
        if ((bj.modeCount <= 0 || bi.modeCount <= 0) && bi.HasRows() && bj.HasRows())
            plannedPairs_[k] = {&bi.Rows(), &bj.Rows()};
    }
}

[[gnu::always_inline]] inline bool GMGSolverBase::PlannedFor(const std::vector<VDCBase*>& objects) const
{
    const std::size_t n = objects.size();
    if (n != plannedFor_.size())
        return false;
    const VDCBase* const* a = objects.data();
    const VDCBase* const* b = plannedFor_.data();
    for (std::size_t o = 0; o < n; ++o)
        if (a[o] != b[o])
            return false;
    return true;
}

// J·W·Jᵀ (Unit) takes the same sums as G, the atom rows in place of the inverse-mass rows. As G's, an entry
// whose terms are all zero may come out as −0 on one path and +0 on another; a zero's sign changes no other
// value of a factorisation (x ± 0 = x for x ≠ 0; the divisions are by kept pivots, which are positive, or by
// a dropped row's infinite D), nor whether it keeps a pivot.
//
// Both (Unit false): J·W·Jᵀ's entries as well, through putUnit, each by the sums it takes alone, so that the
// rows of every object and pair are looked up once for the two matrices.
template <bool Unit, bool Both, typename Put, typename PutUnit>
void GMGSolverBase::AssembleWith(const std::vector<VDCBase*>& objects, Put put, PutUnit putUnit) const
{
    static_assert(!(Unit && Both));
    // The two puts side by side, so that the lambdas below hold one reference for both (none more for an
    // empty second one).
    struct {
        Put value;
        [[no_unique_address]] PutUnit unit;
    } puts{put, putUnit};
    // An object whose five equations are selected in order and whose last two rows have no translation (a
    // bearing's point and rotation rows): its kernels leave out the zero terms of those rows.
    auto bearing = [&](std::size_t o) {
        return counts_[o] == 5 && inOrder_[o] != 0 &&
               objects[o]->TranslationFreeRows() == VDCBase::kBearingRotationRows;
    };
    // G(c, k) within object o over its blocks on moving atoms (a block on the ground adds zero).
    auto own = [&](auto unit, std::size_t o, int c, int k) {
        const VDCBase& object = *objects[o];
        double sum = 0;
        for (int at = movingStart_[o]; at < movingStart_[o + 1]; ++at) {
            const VDCBodyBlock& block = object.Block(movingBlocks_[static_cast<std::size_t>(at)]);
            sum += BlockProduct<decltype(unit)::value>(block, k, block, c);
        }
        return sum;
    };
    // The same sums through the row arrays of the object's moving blocks, looked up once per object,
    // when it has at most four of them and none with modes (nearly every object).
    constexpr int kPlainBlocks = 4;
    const double* rows[kPlainBlocks];
    const double* weights[kPlainBlocks];
    // The plan, where it is of these objects, gives the same arrays without the look-ups.
    const bool usePlan = PlannedFor(objects);
    auto plain = [&](std::size_t o) {
        if (usePlan) {
            const PlannedObject& plan = plannedObjects_[o];
            if (plan.blocks >= 0) {
                for (int b = 0; b < plan.blocks; ++b) {
                    rows[b] = plan.rows[b]->atomRows.data();
                    weights[b] = Unit ? rows[b] : plan.rows[b]->inverseMassRows.data();
                }
                return plan.blocks;
            }
        }
        const int from = movingStart_[o], to = movingStart_[o + 1];
        if (to - from > kPlainBlocks)
            return -1;
        const VDCBase& object = *objects[o];
        for (int at = from; at < to; ++at) {
            const VDCBodyBlock& block = object.Block(movingBlocks_[static_cast<std::size_t>(at)]);
            if (block.modeCount > 0)
                return -1;
            rows[at - from] = block.Rows().atomRows.data();
            weights[at - from] = WeightRows<Unit>(block);
        }
        return to - from;
    };
    auto plainOwn = [&](auto unit, int blocks, int c, int k) {
        const double* const* w = decltype(unit)::value ? rows : weights;
        double sum = 0;
        for (int b = 0; b < blocks; ++b)
            sum += Dot6(rows[b] + 6 * static_cast<std::size_t>(k), w[b] + 6 * static_cast<std::size_t>(c));
        return sum;
    };
    // Entry k of both matrices where they are to be: value(unit) gives it for the weight of `unit`.
    auto emit = [&](std::int64_t k, auto value) {
        if constexpr (Both)
            puts.unit(k, value(std::true_type{}));
        puts.value(k, value(std::bool_constant<Unit>{}));
    };
    // The coupling block of a pair, row-major from `slot` (the pair's place after every object's own entries).
    // The block of a pair that meets on one block pair with up to six equations of the second object (a
    // joint's), their count fixed for the block's loops: the first object's weight rows and rows, the second's
    // rows.
    auto smallPairEntries = [&](const Pair& pair, std::int64_t slot, const double* weightsI, const double* rowsI,
                                const double* rowsJ) __attribute__((always_inline))
    {
        const int fi = firsts_[static_cast<std::size_t>(pair.first)];
        const int fj = firsts_[static_cast<std::size_t>(pair.second)];
        const int ni = counts_[static_cast<std::size_t>(pair.first)];
        const int nj = counts_[static_cast<std::size_t>(pair.second)];
        const int* eqI = equations_.data() + fi;
        const int* eqJ = equations_.data() + fj;
        const auto block = [&](auto equationsI, auto equationsJ) __attribute__((always_inline))
        {
            WithEquationCount(
                nj, [&](auto n) __attribute__((always_inline)) {
                    constexpr int N = decltype(n)::value;
                    PairBlockEntries<N, Both, N>(weightsI, rowsI, equationsI, ni, rowsJ, equationsJ, slot, puts.value,
                                                 puts.unit);
                });
        };
        if (inOrder_[static_cast<std::size_t>(pair.first)] && inOrder_[static_cast<std::size_t>(pair.second)]) {
            if (bearing(static_cast<std::size_t>(pair.second)))
                PairBlockEntries<5, Both, VDCBase::kBearingRotationRow>(weightsI, rowsI, FirstEquations{}, ni, rowsJ,
                                                                        FirstEquations{}, slot, puts.value, puts.unit);
            else
                block(FirstEquations{}, FirstEquations{});
        } else
            block(ListedEquations{eqI}, ListedEquations{eqJ});
    };
    auto pairEntries = [&](const Pair& pair, const PlannedPair* planned, std::int64_t slot)
        __attribute__((always_inline))
    {
        if (planned && planned->first) {
            // The plan's holders give the same three arrays as the look-ups below.
            const double* rowsI = planned->first->atomRows.data();
            smallPairEntries(pair, slot, Unit ? rowsI : planned->first->inverseMassRows.data(), rowsI,
                             planned->second->atomRows.data());
            return;
        }
        const VDCBase& oi = *objects[static_cast<std::size_t>(pair.first)];
        const VDCBase& oj = *objects[static_cast<std::size_t>(pair.second)];
        const int fi = firsts_[static_cast<std::size_t>(pair.first)];
        const int fj = firsts_[static_cast<std::size_t>(pair.second)];
        const int ni = counts_[static_cast<std::size_t>(pair.first)];
        const int nj = counts_[static_cast<std::size_t>(pair.second)];
        if (pair.blockPairs == 1) {
            // Most pairs meet on one atom without modes: its two row arrays are looked up once for the
            // whole block of entries (the same sums as below).
            const auto at = static_cast<std::size_t>(pair.start);
            const VDCBodyBlock& bj = oj.Block(pairBlocksSecond_[at]);
            const VDCBodyBlock& bi = oi.Block(pairBlocksFirst_[at]);
            if (bj.modeCount <= 0 || bi.modeCount <= 0) {
                const double* rowsJ = bj.Rows().atomRows.data();
                const double* weightsI = WeightRows<Unit>(bi);
                const double* rowsI = bi.Rows().atomRows.data();
                const int* eqJ = equations_.data() + fj;
                auto rowJ = [rowsJ](int e) { return rowsJ + 6 * static_cast<std::size_t>(e); };
                if (nj <= 6) {
                    smallPairEntries(pair, slot, weightsI, rowsI, rowsJ);
                    return;
                }
                // Two entries of a row at a time (the same sums, side by side).
                auto wide = [&](const double* from, std::int64_t at, auto& to) {
                    for (int p = 0; p < ni; ++p) {
                        const double* w =
                            from + 6 * static_cast<std::size_t>(equations_[static_cast<std::size_t>(fi + p)]);
                        const Common6 common = Broadcast6(w);
                        int q = 0;
                        for (; q + 1 < nj; q += 2) {
                            const Lanes d = Lanes{0.0, 0.0} + Dot6TwoCommon(rowJ(eqJ[q]), rowJ(eqJ[q + 1]), common);
                            to(at++, d[0]);
                            to(at++, d[1]);
                        }
                        if (q < nj) {
                            double sum = 0;
                            sum += Dot6(rowJ(eqJ[q]), w);
                            to(at++, sum);
                        }
                    }
                };
                if constexpr (Both)
                    wide(rowsI, slot, puts.unit);
                wide(weightsI, slot, puts.value);
                return;
            }
        }
        for (int p = 0; p < ni; ++p)
            for (int q = 0; q < nj; ++q) {
                const int c = equations_[static_cast<std::size_t>(fi + p)];
                const int k = equations_[static_cast<std::size_t>(fj + q)];
                emit(slot++, [&](auto unit) {
                    double sum = 0;
                    for (int b = 0; b < pair.blockPairs; ++b) {
                        const auto at = static_cast<std::size_t>(pair.start + b);
                        sum += BlockProduct<decltype(unit)::value>(oj.Block(pairBlocksSecond_[at]), k,
                                                                   oi.Block(pairBlocksFirst_[at]), c);
                    }
                    return sum;
                });
            }
    };
    // The diagonal entries of every object come first, then the entries within each object above its
    // diagonal, object by object, then the coupling blocks pair after pair: all three are written in one
    // pass over the objects, each object's pairs (those it is the first of) with the object, while its
    // rows are at hand and the rows of the next objects it couples to are brought in for their turn.
    std::int64_t slot = 0;
    std::int64_t within = n_;
    std::int64_t pairSlot = pairsSlot_;
    std::size_t nextPair = 0;
    for (std::size_t o = 0; o < objects.size(); ++o) {
        const int count = counts_[o];
        if (count == 0)
            continue;
        for (; nextPair < pairs_.size() && pairs_[nextPair].first == static_cast<int>(o); ++nextPair) {
            const Pair& pair = pairs_[nextPair];
            pairEntries(pair, usePlan ? &plannedPairs_[nextPair] : nullptr, pairSlot);
            pairSlot += static_cast<std::int64_t>(count) * counts_[static_cast<std::size_t>(pair.second)];
        }
        const int blocks = plain(o);
        const int* eq = equations_.data() + firsts_[o];
        if (blocks == 1) {
            // One moving block (an object on the ground): its two row arrays.
            // Up to six equations (a joint's), each's two rows found once (the same sums).
            const double* r = rows[0];
            const double* w = weights[0];
            if (count <= 6) {
                if (bearing(o)) {
                    OneBlockEntries<5, Both, VDCBase::kBearingRotationRow>(r, w, FirstEquations{}, slot, within,
                                                                           puts.value, puts.unit);
                    continue;
                }
                WithEquations(
                    inOrder_[o] != 0, eq, [&](auto equations) __attribute__((always_inline)) {
                        WithEquationCount(
                            count, [&](auto n) __attribute__((always_inline)) {
                                constexpr int N = decltype(n)::value;
                                OneBlockEntries<N, Both, N>(r, w, equations, slot, within, puts.value, puts.unit);
                            });
                    });
                continue;
            }
            for (int p = 0; p < count; ++p) {
                const auto e = static_cast<std::size_t>(6 * eq[p]);
                emit(slot++, [&](auto unit) { return Dot6(r + e, (decltype(unit)::value ? r : w) + e); });
            }
            for (int p = 0; p < count; ++p) {
                const auto c = static_cast<std::size_t>(6 * eq[p]);
                for (int q = p + 1; q < count; ++q) {
                    const double* rq = r + static_cast<std::size_t>(6 * eq[q]);
                    emit(within++, [&](auto unit) { return Dot6(rq, (decltype(unit)::value ? r : w) + c); });
                }
            }
            continue;
        }
        if (blocks == 2 && count <= 6) {
            // Two moving blocks (a joint between two moving bodies), up to six equations: every entry the sum
            // of plainOwn, its two products of six side by side, the first block's in one lane and the
            // second's in the other. Each equation's row and weight row of both blocks are put in lanes once
            // (two entries side by side instead would take rows apart for every entry). More equations take
            // plainOwn below.
            if (bearing(o)) {
                TwoBlockEntries<5, Both, VDCBase::kBearingRotationRow>(rows, weights, FirstEquations{}, slot, within,
                                                                       puts.value, puts.unit);
                continue;
            }
            WithEquations(
                inOrder_[o] != 0, eq, [&](auto equations) __attribute__((always_inline)) {
                    WithEquationCount(
                        count, [&](auto n) __attribute__((always_inline)) {
                            constexpr int N = decltype(n)::value;
                            TwoBlockEntries<N, Both, N>(rows, weights, equations, slot, within, puts.value, puts.unit);
                        });
                });
            continue;
        }
        for (int p = 0; p < count; ++p) {
            const int e = eq[p];
            emit(slot++, [&](auto unit) { return blocks >= 0 ? plainOwn(unit, blocks, e, e) : own(unit, o, e, e); });
        }
        for (int p = 0; p < count; ++p)
            for (int q = p + 1; q < count; ++q) {
                const int c = eq[p];
                const int k = eq[q];
                emit(within++,
                     [&](auto unit) { return blocks >= 0 ? plainOwn(unit, blocks, c, k) : own(unit, o, c, k); });
            }
    }
}

void GMGSolverBase::Assemble(const std::vector<VDCBase*>& objects)
{
    double* packed = packed_.data();
    AssembleWith<false, false>(
        objects, [packed](std::int64_t k, double v) { packed[k] = v; }, NoPut{});
    assembledDirectly_ = false;
}

void GMGSolverBase::AssembleUnitWeight(const std::vector<VDCBase*>& objects, double* target, const int* slots) const
{
    if (slots)
        AssembleWith<true, false>(
            objects, [target, slots](std::int64_t k, double v) { target[slots[k]] = v; }, NoPut{});
    else
        AssembleWith<true, false>(
            objects, [target](std::int64_t k, double v) { target[k] = v; }, NoPut{});
}

void GMGSolverBase::AssembleWithUnitWeight(const std::vector<VDCBase*>& objects, double* g, double* unit,
                                           const int* slots) const
{
    AssembleWith<false, true>(
        objects, [g, slots](std::int64_t k, double v) { g[slots[k]] = v; },
        [unit, slots](std::int64_t k, double v) { unit[slots[k]] = v; });
}

void GMGSolverBase::AssembleWithUnitWeightIntoPacked(const std::vector<VDCBase*>& objects, double* unit,
                                                     const int* unitSlots)
{
    double* packed = packed_.data();
    AssembleWith<false, true>(
        objects, [packed](std::int64_t k, double v) { packed[k] = v; },
        [unit, unitSlots](std::int64_t k, double v) { unit[unitSlots[k]] = v; });
    assembledDirectly_ = false;
    formedInPacked_ = true;
}

bool GMGSolverBase::Solve(const std::vector<VDCBase*>& objects, double tolerance, int retries, const DoubleArray& rhs,
                          DoubleArray& out)
{
    if (!structureReady_)
        return false;
    if (!factorised_) {
        const int* slots = nullptr;
        double* target = AssemblyTarget(objects, slots);
        bool ok = false;
        if (target) {
            // Slots left null: the kind has formed the entries there itself.
            if (slots) [[likely]]
                AssembleWith<false, false>(
                    objects, [target, slots](std::int64_t k, double v) { target[slots[k]] = v; }, NoPut{});
            assembledDirectly_ = true;
            ok = Factorise(tolerance, retries);
        }
        // A factorisation of the entries taken straight in that fails is done again from the packed array,
        // as the kind does it without that.
        if (!target || !ok) {
            if (!std::exchange(formedInPacked_, false))
                Assemble(objects);
            ok = Factorise(tolerance, retries);
        }
        if (!ok)
            return false;
        factorised_ = true;
    }
    return SolveFactorised(rhs, out);
}
