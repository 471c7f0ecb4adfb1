// GMGSolverBase: the selectable solvers of the constraint system G·λ = r, G = J·M⁻¹·Jᵀ over the selected
// equations of the equation objects (the GMG matrix of the messages). The base selects the equations,
// finds the objects that act on a common moving atom (couplings through the ground are zero),
// assembles G into one packed array and drives the factorise-and-solve protocol; each kind keeps only
// its own storage and factorisation:
// 0 scalar sparse LU, 1 sparse Cholesky, 2 block-sparse LU, 3 profile Cholesky, 4 Eigen's sparse LDLᵀ.
//
// Packed layout: the N diagonal entries in equation order; then, object after object, its own entries
// above the diagonal row by row; then, pair after pair, the e_i × e_j coupling block row-major. Every
// off-diagonal entry lies above the diagonal (row < column).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/DoubleArray.h"

class VDCBase;
struct VDCBlockSolverRows;

class GMGSolverBase {
public:
    struct Pair {
        int first = 0;       // object i
        int second = 0;      // object j > i
        int blockPairs = 0;  // blocks of i and j that share a moving atom
        int start = 0;       // into the two block lists
    };

    GMGSolverBase() = default;
    GMGSolverBase(const GMGSolverBase&) = delete;
    GMGSolverBase& operator=(const GMGSolverBase&) = delete;
    virtual ~GMGSolverBase() = default;

    // Selection, then the kind's structure; clears the factorised mark. The objects must be bound to
    // their atoms (VDCBase::BindAtoms): couplings are found through their atom blocks.
    void Prepare(const std::vector<VDCBase*>& objects);
    void SelectEquations(const std::vector<VDCBase*>& objects);
    // Assembles G into the packed array.
    void Assemble(const std::vector<VDCBase*>& objects);
    // J·W·Jᵀ over the same rows and in the same layout, W the unit weight of every moving atom's
    // translations, rotations and modes: packed entry k at target[slots[k]] (slots null: target[k]). Each
    // entry is formed as G's is, from the atom rows in place of the inverse-mass rows.
    void AssembleUnitWeight(const std::vector<VDCBase*>& objects, double* target, const int* slots = nullptr) const;
    // G and J·W·Jᵀ in one pass, each entry as the two above form it: packed entry k of G at g[slots[k]], of
    // J·W·Jᵀ at unit[slots[k]].
    void AssembleWithUnitWeight(const std::vector<VDCBase*>& objects, double* g, double* unit, const int* slots) const;
    // Assembles and factorises when not factorised, then solves; out gets N values. Where the kind takes
    // the entries straight into its own storage (AssemblyTarget), the packed array is left as it was,
    // unless that factorisation fails: then G is assembled into the packed array and factorised again.
    bool Solve(const std::vector<VDCBase*>& objects, double tolerance, int retries, const DoubleArray& rhs,
               DoubleArray& out);

    virtual void Analyse() = 0;
    virtual bool Factorise(double tolerance, int retries) = 0;
    virtual bool SolveFactorised(const DoubleArray& rhs, DoubleArray& out) = 0;
    // Per selected equation (in the order of the selection) 1 where the last factorisation dropped it as
    // dependent on the others: it takes no multiplier from the solves. Null where the factorisation dropped
    // none, or where the kind does not tell which it dropped.
    virtual const std::uint8_t* DroppedEquations() const { return nullptr; }

    // Calls f(row, column, value) for every packed entry in packed order.
    template <typename F>
    void ForEachEntry(F f) const;

    std::uint32_t objectMask = 0;
    std::uint32_t objectValue = 0;
    std::uint32_t equationMask = 0;
    std::uint32_t equationValue = 0;

    int EquationCount() const { return n_; }
    int ObjectCount() const { return objectCount_; }
    int SelectedCount(int object) const { return counts_[static_cast<std::size_t>(object)]; }
    int FirstEquation(int object) const { return firsts_[static_cast<std::size_t>(object)]; }
    int EquationIndex(int selected) const { return equations_[static_cast<std::size_t>(selected)]; }
    // Whether the object's selected equations are its first SelectedCount(object) equations in their order
    // (then the p-th selected equation is p); false for an object without selected equations.
    bool SelectedInOrder(int object) const { return inOrder_[static_cast<std::size_t>(object)] != 0; }
    const std::vector<std::uint8_t>& RegularisationFlags() const { return regularise_; }
    // Per object 1 where it is a bridge of the graph of the moving atoms (the ground one node) and the
    // objects with selected rows: taking it out splits the atoms it joins apart. No other object's rows act
    // on both sides of it, and every rigid motion of the side away from the ground keeps those rows, so a
    // bridge's rows can repeat only each other, never the others' rows. Only objects on at most two atoms
    // (one of them maybe the ground) without modes are flagged. Found once per structure.
    const std::vector<std::uint8_t>& BridgeObjects() const { return bridges_; }
    // The packed place of object o's first entry above the diagonal (its rows' products with each other).
    std::int64_t OwnEntriesStart(int object) const { return ownStarts_[static_cast<std::size_t>(object)]; }
    const std::vector<Pair>& Pairs() const { return pairs_; }
    // G as the last Assemble left it (a Solve whose kind takes the entries straight in leaves it alone).
    const DoubleArray& Packed() const { return packed_; }
    bool StructureReady() const { return structureReady_; }
    // A number of the selection, new with every SelectEquations of any solver: what a caller keeps of a selection
    // (a walk over its objects) is of this one while the numbers match.
    std::uint64_t SelectionSerial() const { return selectionSerial_; }
    bool IsFactorised() const { return factorised_; }
    // The rows changed: the next Solve assembles and factorises again.
    void ClearFactorised() { factorised_ = false; }

protected:
    // Where Solve may put the packed entries instead of the packed array: entry k at target[slots[k]]
    // (null: nowhere else). Factorise then finds them there, and AssembledDirectly() is true; it may
    // return false to have them assembled into the packed array and be called again. A kind that forms G's
    // entries of these objects itself answers its storage with slots left null (they are then taken as
    // from slots, a failed factorisation done again from the packed array), or null after
    // AssembleWithUnitWeightIntoPacked (the packed array then holds G as from Assemble).
    virtual double* AssemblyTarget(const std::vector<VDCBase*>& /*objects*/, const int*& slots)
    {
        slots = nullptr;
        return nullptr;
    }
    bool AssembledDirectly() const { return assembledDirectly_; }
    // G into the packed array, as Assemble forms it, and J·W·Jᵀ at unit[unitSlots[k]] in the same pass
    // (for AssemblyTarget only: the next Solve takes the packed array as assembled).
    void AssembleWithUnitWeightIntoPacked(const std::vector<VDCBase*>& objects, double* unit, const int* unitSlots);

private:
    // G's entries (Unit: those of J·W·Jᵀ) through put(k, value), k the packed place; Both: J·W·Jᵀ's too,
    // through putUnit.
    template <bool Unit, bool Both, typename Put, typename PutUnit>
    void AssembleWith(const std::vector<VDCBase*>& objects, Put put, PutUnit putUnit) const;

    void FindBridges(const std::vector<VDCBase*>& objects);
    // The assembly's plan, made with the selection: per object the holders of its moving blocks' rows, per pair
    // those of the one block pair it meets on, so that an assembly reads the rows through one holder each instead
    // of through the object, its block list and the block. The holders stay while the objects keep their blocks
    // (a change of blocks or of their atoms binds the objects anew, and every solver over them is made anew).
    void MakePlan(const std::vector<VDCBase*>& objects);
    // Whether the plan is of these objects (the same objects in the same places).
    bool PlannedFor(const std::vector<VDCBase*>& objects) const;

    int objectCount_ = 0;
    int n_ = 0;
    std::vector<int> counts_;
    std::vector<int> firsts_;
    std::vector<int> equations_;
    std::vector<std::uint8_t> inOrder_;
    std::vector<std::uint8_t> regularise_;
    std::vector<std::uint8_t> bridges_;
    std::vector<std::int64_t> ownStarts_;
    // In the order of their first objects, then of their second.
    std::vector<Pair> pairs_;
    // The packed place of the first pair's entries.
    std::int64_t pairsSlot_ = 0;
    std::vector<int> pairBlocksFirst_;
    std::vector<int> pairBlocksSecond_;
    // Per object its blocks on moving atoms (those that contribute to G), from movingStart_[o].
    std::vector<int> movingBlocks_;
    std::vector<int> movingStart_;
    // Per object its moving blocks' row holders (at most kPlannedBlocks, none with modes): `blocks` of them; −1
    // where the object's rows are looked up at every assembly (more blocks, modes, or rows not yet made).
    static constexpr int kPlannedBlocks = 4;
    struct PlannedObject {
        const VDCBlockSolverRows* rows[kPlannedBlocks] = {};
        int blocks = -1;
    };
    // Per pair the holders of its first and second object's block where the pair meets on one block pair that
    // the common kernels take (not both with modes, at most six equations of the second object); null else.
    struct PlannedPair {
        const VDCBlockSolverRows* first = nullptr;
        const VDCBlockSolverRows* second = nullptr;
    };
    std::vector<PlannedObject> plannedObjects_;
    std::vector<PlannedPair> plannedPairs_;
    std::vector<const VDCBase*> plannedFor_;
    DoubleArray packed_;
    std::uint64_t selectionSerial_ = 0;
    bool structureReady_ = false;
    bool factorised_ = false;
    bool formedInPacked_ = false;
    bool assembledDirectly_ = false;
};

// The solver of a kind index 0 to 4; null for any other index.
std::unique_ptr<GMGSolverBase> CreateGMGSolver(int kind);

template <typename F>
void GMGSolverBase::ForEachEntry(F f) const
{
    std::int64_t k = 0;
    for (int i = 0; i < n_; ++i)
        f(i, i, packed_[k++]);
    for (int o = 0; o < objectCount_; ++o) {
        const int e = counts_[static_cast<std::size_t>(o)], first = firsts_[static_cast<std::size_t>(o)];
        for (int c = 0; c < e; ++c)
            for (int q = c + 1; q < e; ++q)
                f(first + c, first + q, packed_[k++]);
    }
    for (const Pair& p : pairs_) {
        const int ei = counts_[static_cast<std::size_t>(p.first)], ej = counts_[static_cast<std::size_t>(p.second)];
        const int fi = firsts_[static_cast<std::size_t>(p.first)], fj = firsts_[static_cast<std::size_t>(p.second)];
        for (int c = 0; c < ei; ++c)
            for (int q = 0; q < ej; ++q)
                f(fi + c, fj + q, packed_[k++]);
    }
}
