// The five kinds of GMGSolverBase, each with its own storage and factorisation of G.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <Eigen/Dense>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include "solver/linalg/BlockSparseMatrix.h"
#include "solver/linalg/GMGSolverBase.h"

class AtomRigid;

// Kind 0: scalar sparse matrix (both triangles) factorised by LU without pivoting, pivots checked
// against the diagonal of G; stored as a block-sparse matrix of 1 x 1 blocks.
class GMGSolver_SM : public GMGSolverBase {
public:
    void Analyse() override;
    bool Factorise(double tolerance, int retries) override;
    bool SolveFactorised(const DoubleArray& rhs, DoubleArray& out) override;

private:
    BlockSparseMatrix source_, factor_;
    // Per packed entry its block (row, column) and, off the diagonal, its mirror.
    std::vector<std::pair<int, int>> slots_;
    // Per packed entry its value slot in the factorisation's ordered triangle.
    std::vector<int> orderedSlots_;
};

// Kind 1: sparse rows with a profile Cholesky factor from the symbolic pattern.
class GMGSolver_SDM : public GMGSolverBase {
public:
    void Analyse() override;
    bool Factorise(double tolerance, int retries) override;
    bool SolveFactorised(const DoubleArray& rhs, DoubleArray& out) override;

private:
    std::vector<int> first_, start_;
    std::vector<double> source_, factor_;
};

// Kind 2: block-sparse matrix, one block row per taking-part object, block LU.
class GMGSolver_BM : public GMGSolverBase {
public:
    void Analyse() override;
    bool Factorise(double tolerance, int retries) override;
    bool SolveFactorised(const DoubleArray& rhs, DoubleArray& out) override;

private:
    BlockSparseMatrix source_, factor_;
    std::vector<int> blockRow_;  // per selected equation: its object's block row
    std::vector<int> rowInBlock_;
    std::vector<int> width_;
};

// Kind 3: profile (envelope) storage of the lower triangle from the object couplings, Cholesky.
class GMGSolver_LM : public GMGSolverBase {
public:
    void Analyse() override;
    bool Factorise(double tolerance, int retries) override;
    bool SolveFactorised(const DoubleArray& rhs, DoubleArray& out) override;

private:
    std::vector<int> first_, start_;
    std::vector<double> source_, factor_;
};

// Eigen's simplicial LDLᵀ that, once the pattern is analysed, refactorises without allocating: the
// ordered upper triangle is kept, and only its values are copied in from the matrix before each
// numerical factorisation. Where L's rows, in the order of the analysis, leave few zeros between their
// first entry and the diagonal (chains and loops of joints, each joint's rows together), the
// factorisation that drops dependent rows and its solve run on that envelope instead: the factorisation
// does the same operations in the same order, without the indices; the back substitution goes by rows of
// L instead of by its columns (the same terms, each sum in another order).
class ReusableLDLT : public Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::AMDOrdering<int>> {
public:
    // After analyzePattern(a) of a compressed matrix holding both triangles.
    void PrepareReuse(const Eigen::SparseMatrix<double>& a);
    // a must have the pattern given to PrepareReuse.
    void FactorizeReusing(const Eigen::SparseMatrix<double>& a);
    // The same for a positive semidefinite a whose rows may depend on each other (redundant constraints,
    // or constraints that lose rank at a position): a pivot that is not above `dependence` times its
    // diagonal entry marks a row that depends on the rows eliminated before it. Its column of L is
    // dropped and its entry of D made infinite, so the solve gives that row no multiplier: the system
    // is solved on its independent rows. False when a pivot is not a number. A row marked in `dropped`
    // (one flag per row in the order of elimination, as DroppedRows gives them) is dropped whatever its
    // pivot.
    bool FactorizeDroppingDependent(const Eigen::SparseMatrix<double>& a, double dependence,
                                    const std::uint8_t* dropped = nullptr);
    // Rows (one flag per row in the order of elimination; null: none) that the factorisations keep at any
    // positive pivot, however small beside its diagonal: rows known to repeat no other. The array must stay
    // while factorisations read it.
    void KeepRows(const std::uint8_t* kept) { kept_ = kept; }
    // The same on the values already in the ordered triangle (OrderedValues).
    bool FactorizeOrderedDroppingDependent(double dependence, const std::uint8_t* dropped = nullptr);
    // Whether the last factorisation dropped row k (in the order of elimination) at a positive pivot: one
    // that a factorisation keeping it at any positive pivot keeps.
    bool DroppedAtPositivePivot(int k) const;
    // Per row in the order of elimination: 1 where the last factorisation dropped it.
    void DroppedRows(std::vector<std::uint8_t>& out) const;
    // The same per row of the matrix, in its own order (the order of elimination permuted back).
    void DroppedMatrixRows(std::vector<std::uint8_t>& out) const;
    // The values that FactorizeOrderedDroppingDependent reads (the ordered upper triangle's, or the
    // envelope's, which that factorisation overwrites with L: they are to be put in again before each
    // factorisation), and per value of a (as given to PrepareReuse) the one of them it is copied to (−1
    // for the upper triangle of a, which is not read).
    double* OrderedValues() { return envelope_ ? envelopeL_.data() : ordered_.valuePtr(); }
    // A second array of OrderedValues' size (another matrix of the same pattern may be put there while the
    // first is factorised), and the spare's values made OrderedValues: on the envelope the two arrays are
    // exchanged, else the spare's values are copied (the ordered triangle is read, not overwritten, by the
    // factorisations off the envelope).
    double* SpareValues() { return spare_.data(); }
    void TakeSpareValues()
    {
        if (envelope_)
            envelopeL_.swap(spare_);
        else
            std::copy(spare_.begin(), spare_.end(), ordered_.valuePtr());
    }
    std::vector<int> OrderedSlots(const Eigen::SparseMatrix<double>& a) const;
    // x = A⁻¹·b by the last factorisation, without temporaries (x and b of the matrix's size; b is read
    // whole before x is written). After FactorizeDroppingDependent only this solve holds: with the envelope
    // storage, L is not in Eigen's factor.
    void SolveInto(const double* b, double* x) const;
    // Rows dropped by the last FactorizeDroppingDependent.
    int DependentRows() const { return dependentRows_; }
    // The smallest ratio of a pivot to its diagonal entry over the rows the last FactorizeDroppingDependent
    // kept (its values still in OrderedValues; the diagonal entries of a in its pattern).
    double SmallestPivotShare() const;
    // The largest ratio of a pivot to its diagonal entry over the rows the last FactorizeDroppingDependent
    // dropped, marked or not (0 where it dropped none; ∞ where a ratio is not a number).
    double LargestDroppedPivotShare() const;
    // Whether FactorizeDroppingDependent and SolveInto work on the envelope of L's rows (see below).
    bool Envelope() const { return envelope_; }
    // Whether, off the envelope, FactorizeDroppingDependent goes by rows of L.
    bool ByRows() const { return byRows_; }
    // The most rows the factorisation by rows takes together (0 off it).
    int LargestRowBlock() const
    {
        int largest = 0;
        for (std::size_t b = 0; b + 1 < rowBlockStarts_.size(); ++b)
            largest = std::max(largest, rowBlockStarts_[b + 1] - rowBlockStarts_[b]);
        return largest;
    }
    // The most terms the factorisation by rows may have (read by PrepareReuse); with more, or with more
    // entries to search for them than eight times as many, it stays with the up-looking factorisation.
    void LimitRowTerms(std::size_t terms) { largestRowTerms_ = terms; }
    // The entries of L below the diagonal, known from analyzePattern.
    std::int64_t FactorNonZeros() const { return m_nonZerosPerCol.size() ? m_nonZerosPerCol.sum() : 0; }

private:
    // The last FactorizeDroppingDependent's pivots D (∞ for a dropped row), and where in `values` each row's
    // diagonal entry of a stands (slot −1: not in its pattern), in whichever storage it factorised.
    struct LastPivots {
        const double* d;
        const double* values;
        const int* slots;
    };
    LastPivots Pivots() const;
    void CopyValues(const Eigen::SparseMatrix<double>& a);
    // Chooses the envelope storage when, in the order of the analysis, L's rows have few zeros between
    // their first entry and the diagonal (a chain, or the loop of a closed mechanism: each joint's rows
    // together after those of the joint before it), and sizes it.
    void PrepareEnvelope();
    bool FactorizeEnvelopeDroppingDependent(double dependence, const std::uint8_t* dropped);
    // Prepares the factorisation by rows off the envelope, where its terms are not too many.
    void PrepareRows();
    // The blocks of rows of the factorisation by rows and their terms (from rowTerms_, which is released).
    void PrepareRowBlocks();
    bool FactorizeRowsDroppingDependent(double dependence, const std::uint8_t* dropped);
    void SolveEnvelope(const double* b, double* x) const;
    // x = A⁻¹·b after the factorisation by rows (its forward substitution by rows, the back one by columns).
    void SolveRows(const double* b, double* x) const;
    // y = L⁻ᵀ·D⁻¹·L⁻¹·y by Eigen's columns.
    void SolveColumns(double* y) const;

    Eigen::SparseMatrix<double> ordered_;
    std::vector<Eigen::Index> source_;
    // Work arrays of the numerical factorisation, sized by PrepareReuse.
    std::vector<double> row_;
    // Per row the pivot of the last factorisation where it dropped the row (other rows hold older values).
    std::vector<double> droppedPivots_;
    mutable std::vector<double> work_;
    std::vector<int> pattern_, tags_;
    // Per row k of L the columns of its entries, in the order the factorisation eliminates them.
    std::vector<int> rowStarts_, rowColumns_;
    // Off the envelope the factorisation goes by rows of L (FactorizeRowsDroppingDependent): entry (k, r) is the
    // solved value y(r) of row k, A(r, k) (from termSources_: its place in the ordered triangle, −1 for none)
    // less the products L(r, c)·y(c) over the columns c of row r that row k has too, in the order row k
    // eliminates them; rowTerms_ holds the place of each L(r, c) in rowValues_ and c, from termStarts_[q] on
    // for the entry q of rowColumns_. rowValues_ holds L by rows, each in increasing order of its columns
    // (rowSortedColumns_; entry q of rowColumns_ at rowSortedPlaces_[q]), the order in which the forward
    // substitution by columns takes them off each row, and so the forward substitution goes by these rows
    // (each row in its place among rowStarts_; within a block of rows, see below, the rows side by side).
    // Each entry goes to its place in Eigen's columns as well (columnSlots_), which the back substitution
    // reads. rowFactor_: the last factorisation is there; columnsStale_: L's row indices and column counts
    // are to be written again (Eigen's own factorisation writes them, and stops at a zero pivot).
    struct RowTerm {
        int value, column;
    };
    bool byRows_ = false, rowFactor_ = false, columnsStale_ = true;
    std::size_t largestRowTerms_ = std::size_t{1} << 20;
    std::vector<int> columnSlots_, termStarts_, termSources_, rowSortedPlaces_, rowSortedColumns_;
    std::vector<RowTerm> rowTerms_;
    std::vector<double> rowValues_;
    // The factorisation by rows takes rows k .. k + G − 1 together (at most kRowBlock, from rowBlockStarts_[b])
    // where row k + g has the columns of row k in its order, then k .. k + g − 1, and every entry's terms are
    // those of the same column in the rows before it: each term's L(r, c) read once for them all, each row's
    // sums still in its own order. The block's columns (those of row k, then k .. k + G − 2) take their terms
    // from rowBlockTerms_, from rowBlockTermStarts_[j] on for the block column j counted over all blocks (the
    // block's first at rowBlockColumns_[b]); rowBlockT_ holds the rows' solved values side by side
    // (t[place·G + g], place: c's among the block's columns), and a term's `column` is place·G.
    static constexpr int kRowBlock = 6;
    std::vector<int> rowBlockStarts_, rowBlockColumns_, rowBlockTermStarts_;
    std::vector<RowTerm> rowBlockTerms_;
    // rowBlockT_ as above; rowInverseD_: 1/D of the last factorisation by rows, for its solves.
    std::vector<double> rowBlockT_, rowInverseD_;
    int dependentRows_ = 0;
    const std::uint8_t* kept_ = nullptr;
    // Per row in the order of elimination the place of its diagonal value in the ordered triangle and in
    // the envelope.
    std::vector<int> orderedDiagonals_, envelopeDiagonals_;
    // The envelope: row k of the ordered lower triangle, columns first_[k] .. k, is stored contiguously from
    // envelopeStart_[k] in envelopeL_, first A's (its values put there through envelopeSlots_, per value of
    // the ordered triangle), then L's in their place (below the diagonal; the places A does not take,
    // envelopeZeros_, are cleared before each factorisation); D and 1/D apart (∞ and 0 for a dropped row). The same
    // factorisation as the up-looking one, in the same order with the same pivot test, its inner products
    // over contiguous values, in blocks of rows that start in the same column (the rows of a joint, at
    // most kEnvelopeBlock together, from blockStarts_[b]; blockT_ holds their t side by side) eliminated
    // together; the solve goes forward and back by the same blocks, over the same contiguous rows.
    // envelopeFactor_: the last factorisation is there.
    static constexpr int kEnvelopeBlock = 6;
    bool envelope_ = false, envelopeFactor_ = false;
    std::vector<int> first_, envelopeStart_, envelopeSlots_, blockStarts_;
    // Runs of kShortestChainRun or more blocks of one size G whose rows start G columns before them (a chain of like
    // joints, each joint's rows after the rows of the joint before it): chainRun_[b] the blocks of the run that block
    // b starts, chainRunEnd_[b] those of the run that block b ends, else 0; chainRuns_: whether there is one. The
    // solves carry each block's solved values to the next block of its run in registers; without a run they go block
    // after block (a shorter run gains nothing on that).
    static constexpr int kShortestChainRun = 3;
    std::vector<int> chainRun_, chainRunEnd_;
    bool chainRuns_ = false;
    std::vector<int> envelopeZeros_;
    std::vector<double> envelopeL_, envelopeD_, envelopeInverseD_, blockT_, spare_;
    mutable std::vector<double> forward_;
};

// Kind 4: Eigen's simplicial LDLᵀ with approximate minimum degree ordering. The pattern is built and
// analysed once per structure, and each packed entry knows its value slots, so a factorisation copies
// values and computes without searching or allocating. A system of at most kDenseLimit equations is
// factorised densely instead (the same LDLᵀ without pivoting, in equation order), which is cheaper
// than the sparse bookkeeping at that size; so is a larger one, up to kDenseFillLimit equations, whose
// factor has no zero below its diagonal (a few bodies that every joint couples): there the sparse
// factorisation does the dense one's arithmetic with its bookkeeping on top. The sparse factorisation
// runs on the envelope of L's rows where that has few zeros (ReusableLDLT). Both paths factorise G as it
// is and drop the rows whose pivot is not above the tolerance times their diagonal entry: those rows take
// no multiplier.
class GMGSolver_Eigen : public GMGSolverBase {
public:
    static constexpr int kDenseLimit = 12;
    static constexpr int kDenseFillLimit = 200;

    void Analyse() override;
    bool Factorise(double tolerance, int retries) override;
    bool SolveFactorised(const DoubleArray& rhs, DoubleArray& out) override;
    const std::uint8_t* DroppedEquations() const override;
    bool Dense() const { return dense_; }
    // The sparse factorisation runs on the envelope of L's rows.
    bool Envelope() const { return !dense_ && ldlt_.Envelope(); }
    // Rows found dependent by the last factorisation (they take no multiplier).
    int DependentRows() const { return dense_ ? denseDependentRows_ : ldlt_.DependentRows(); }
    // Judges the dependence of the rows by their geometry as well: each factorisation first factorises
    // J·W·Jᵀ over the same rows (objects: those G is assembled from), W the unit weight of every atom's
    // translations and rotations (and modes), and drops the rows whose pivot there is not above `share`
    // times their diagonal entry, besides those G itself finds dependent. The relative pivots of G carry
    // the bodies' inertia: a light bob far from its joint makes its rows a part in 1e9 of their diagonal
    // once its rotation rows are eliminated, although they stand at right angles to them, while rows that
    // meet at a small angle (loops near a singular position) stay small in both. Null objects: G alone.
    //
    // The judgement is left out where G's own factorisation shows that it would drop no row. In the same
    // order of elimination, with no row dropped, the pivot of row k is its squared distance from the span
    // of the rows before it, in the metric of M⁻¹ for G and the Euclidean one for J·Jᵀ, so that
    // d_JJ(k) ≥ d_G(k)/λmax, while G(k, k) ≥ λmin·|J_k|²: the relative pivots satisfy
    // d_JJ(k)/JJ(k, k) ≥ d_G(k)/G(k, k) · λmin/λmax, λ over the eigenvalues of M⁻¹ on the moving atoms
    // the rows act on. So G is factorised first; when it drops no row and its smallest relative pivot
    // times λmin/λmax is at least kJudgementMargin times the share (the margin well clear of the
    // roundoff of both factorisations), the judgement would drop none either and G's factor stands as it
    // would after it. The same holds from above for a dropped row: d_JJ(k) ≤ d_G(k)/λmin and
    // G(k, k) ≤ λmax·|J_k|², so d_JJ(k)/JJ(k, k) ≤ d_G(k)/G(k, k) · λmax/λmin. So G is factorised with the rows
    // the last judgement dropped marked (the rows of a mechanism that depend on the others mostly stay so);
    // where every row it keeps meets the bound from below and every row it drops, marked or by its own pivot,
    // has its relative pivot times λmax/λmin at most the share over the margin, the judgement would drop
    // exactly the rows G dropped, row by row in the order of elimination (each pivot taken over the same rows
    // kept before it), and G factorised with those rows marked is this factorisation. After an attempt that
    // fails, the next few factorisations are judged straight away (more after every further failure), since
    // the attempt costs a factorisation of G. The bound is taken only where G is J·M⁻¹·Jᵀ with M⁻¹
    // diagonal and fixed: rigid atoms of constant mass in their principal axes (1/m and 1/I_i). With any
    // other atom, or a block with modes, every factorisation is judged. The dense factorisation leaves the
    // judgement out only where it drops no row.
    void JudgeGeometricDependence(const std::vector<VDCBase*>* objects, double share);
    bool JudgesGeometricDependence() const { return geometricObjects_ != nullptr; }
    double GeometricShare() const { return geometricShare_; }
    // Whether the last factorisation left the judgement out, its bound met.
    bool SkippedGeometricJudgement() const { return judgementSkipped_; }
    // Judges every factorisation, whatever G's pivots show (to compare the two ways).
    void AlwaysJudgeGeometrically(bool always) { alwaysJudge_ = always; }
    // While held, the factorisations after a judgement drop the rows it dropped without judging again (J·W·Jᵀ
    // is neither assembled nor factorised). After JudgeGeometricDependence or RenewHeldJudgement the next
    // factorisation judges all the same, and its judgement is held from then on.
    void HoldGeometricJudgement(bool hold) { judgementHeld_ = hold; }
    void RenewHeldJudgement() { judgementMade_ = false; }
    // Whether the last factorisation took the rows of a held judgement.
    bool TookHeldJudgement() const { return judgementTaken_; }
    static constexpr double kJudgementMargin = 4;

protected:
    // Without the geometric judgement, G's entries go straight into the factorisation's ordered triangle
    // (sparse) or the lower triangle of the dense factor; with it, a sparse G that is judged without first
    // trying to leave the judgement out goes into the ordered triangle after the judgement.
    //
    // Where G is judged straight away, the judgement's J·W·Jᵀ and G are formed in one pass: sparse,
    // G beside the ordered triangle, in its place once J·W·Jᵀ is factorised there (the same judgement and the
    // same G in the ordered triangle as the way above); dense, G into the packed array and J·W·Jᵀ into the
    // working matrix (the same as Assemble and the judgement in Factorise).
    double* AssemblyTarget(const std::vector<VDCBase*>& objects, const int*& slots) override;

private:
    // The rows of the candidate bridges whose own rows, in the matrix about to be factorised (packed entry k
    // at values[slots[k]], slots null: values[k]), do not repeat each other at `share`: the object's own
    // block factorised alone, in the order of its rows, keeps every pivot above `share` times its diagonal
    // entry. Marked in kept_ in the order of elimination and handed to the factorisations; a bridge's row
    // can repeat only the rows of its own object, so these rows are kept at any positive pivot. The
    // candidates are the bridges a factorisation has dropped a row of (at a positive pivot): nearly every
    // factorisation drops none, and takes no judgement; after one that drops a row of a bridge that is not
    // a candidate yet, the bridge becomes one (DroppedBridgeRows) and the factorisation is made again.
    void MarkKeptRows(const double* values, const int* slots, double share);
    const std::uint8_t* Kept() const { return keepsRows_ ? kept_.data() : nullptr; }
    // Whether the last factorisation (sparse or dense) dropped a row of a bridge that was no candidate (sparse:
    // at a positive pivot; one at or below zero is lost to roundoff, and no factorisation keeps it); such
    // bridges become candidates.
    bool DroppedBridgeRows();
    // After a sparse factorisation of G from the packed array (the rows `marked` dropped): where it dropped a
    // bridge's row, the bridges' own rows judged on the packed array and G factorised again with those found
    // kept. False where that factorisation fails.
    bool RefactoriseKeepingBridgeRows(double tolerance, const std::uint8_t* marked);
    bool FactoriseOnce(double dependence);
    bool FactoriseDense(double dependence);
    double& Diagonal(int i);
    // The packed entries into the dense working matrix, or into the factorisation's ordered triangle.
    void CopyPackedToDense();
    void CopyPackedToOrdered();
    // The rows J·W·Jᵀ finds dependent into dropped_ (order of elimination); empty when none.
    void FindGeometricDependence();
    // The same with J·W·Jᵀ in place already.
    void FindAssembledGeometricDependence();
    // The judgement of a factorisation judged straight away: one fewer still to come so, and the rows found.
    void JudgeStraightAway();
    // λmin/λmax of M⁻¹ over the moving atoms of the objects that have rows in G; 0 where G is not known
    // to be J·M⁻¹·Jᵀ with a fixed diagonal M⁻¹ (see JudgeGeometricDependence).
    double InverseMassSpread() const;
    // The rigid atoms InverseMassSpread reads, each once, found on its first call after Analyse or
    // JudgeGeometricDependence; not bounded: a row acts on an atom of another kind or a block with modes.
    mutable std::vector<const AtomRigid*> spreadAtoms_;
    mutable bool spreadAtomsFound_ = false, spreadBounded_ = false;
    // G factorised from the packed array, the rows of the last judgement marked; true (dropped_ the rows it
    // dropped, empty for none) when its pivots show that the judgement would drop exactly those rows.
    bool FactoriseJudgedIndependent(double tolerance);
    const std::uint8_t* Dropped() const { return dropped_.empty() ? nullptr : dropped_.data(); }

    bool dense_ = false;
    int denseDependentRows_ = 0;
    // MarkKeptRows: per row in the order of elimination, its place there per row of the selection, the
    // bridges' own blocks in work, whether any row is marked; lowerSlots_: per packed entry its value in matrix_.
    // rowObjects_: per row in the order of elimination its object where that is a bridge, else −1 (made on
    // first need after Analyse); candidates_: per object 1 for a candidate, candidateList_ them in order.
    std::vector<std::uint8_t> kept_, candidates_;
    std::vector<int> rowObjects_, candidateList_;
    std::vector<int> eliminationPlace_, lowerSlots_;
    std::vector<double> ownBlock_;
    bool keepsRows_ = false, hasBridges_ = false;
    Eigen::SparseMatrix<double> matrix_;
    ReusableLDLT ldlt_;
    // Per packed entry its value slot in matrix_ (the lower one for an off-diagonal entry) and, off the
    // diagonal, the slot of its mirror; per row the slot of its diagonal value.
    std::vector<std::pair<int, int>> slots_;
    // Per packed entry its value slot in the factorisation's ordered triangle.
    std::vector<int> orderedSlots_;
    std::vector<int> diagonalSlots_;
    // The dense path: the working matrix (lower triangle read), its factor (L below the diagonal, D on
    // it, infinite for a dependent row) and a row of work.
    using DenseRows = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    DenseRows denseMatrix_, denseFactor_;
    // Per packed entry its place in the working matrix's lower triangle (row-major), and the places of
    // that triangle no entry takes. Without the geometric judgement, G's entries go straight into the
    // factor's lower triangle (those places cleared), which is factorised in place.
    std::vector<int> denseSlots_, denseZeros_;
    Eigen::VectorXd denseWork_;
    // The geometric judgement of dependence: its objects and share, and per row in the order of
    // elimination the flags of the rows it drops.
    const std::vector<VDCBase*>* geometricObjects_ = nullptr;
    double geometricShare_ = 0;
    std::vector<std::uint8_t> dropped_;
    // DroppedEquations' flags, found from the factor on the first call after a factorisation.
    mutable std::vector<std::uint8_t> droppedEquations_;
    mutable bool droppedEquationsFound_ = false;
    bool judgementSkipped_ = false, alwaysJudge_ = false;
    // The judgement is held (HoldGeometricJudgement), a judgement has been made since the last
    // JudgeGeometricDependence, and the last factorisation took the held one.
    bool judgementHeld_ = false, judgementMade_ = false, judgementTaken_ = false;
    bool HoldsJudgement() const { return judgementHeld_ && judgementMade_ && geometricObjects_ != nullptr; }
    // The rows are judged for the G about to be factorised (see AssemblyTarget).
    bool judgedAhead_ = false;
    // After an attempt to leave the judgement out that failed, the factorisations judged straight away
    // (judgementWait_ still to come, judgementPause_ after the last failure).
    static constexpr int kLongestJudgementPause = 255;
    int judgementPause_ = 0, judgementWait_ = 0;
};
