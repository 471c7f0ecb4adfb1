// The force calculators of a contact element: one class per (normal law, friction law). A calculator owns the
// element's manifold, installs the filters that keep bodies which must not touch out of the pair tables, maps
// topologies to bodies and bodies to the element's per-body blocks, and turns the evaluated geometry pairs into
// forces and moments on those blocks at every evaluation.
//
// The calculator sees bodies only as solver state (placement, velocities, rigid atom) and blocks as plain
// vectors; the contact element of the model fills both and answers the few questions of ContactElementAccess.
#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/Vector3.h"
#include "contact/domains/ContactManifold.h"
#include "contact/domains/WrittenRecords.h"
#include "contact/force/InteractionLaws.h"
#include "contact/pairs/ContactPair.h"

namespace Mekvora::Contact {

// One body as the calculator reads it: the current global state and the solver atom it belongs to (bodies merged
// into one rigid atom share it).
struct CalculatorBody {
    Model::BodyMotion motion;
    const void* atom = nullptr;
};

// One per-body block of the element: the global attachment point, and the force and moment the element applies
// to the body (moment about the attachment point).
// The point and the sums lie on cache lines of their own: the element writes the points in the blocks' order, on
// each thread its share of the bodies, while the sums are gathered on the threads whose share of the pairs holds
// the block's pairs; sharing lines, each loop took from the other the lines it had just written.
struct alignas(64) CalculatorBlock {
    Vector3 point;
    alignas(64) Vector3 force;
    Vector3 moment;
};

using TopologyBodyMap = std::unordered_map<Domain::TopologyPtr, const CalculatorBody*>;
using DomainBodyMap = std::unordered_map<std::shared_ptr<Domain::ContactDomain>, const CalculatorBody*>;

// What a calculator needs from its contact element.
class ContactElementAccess {
public:
    virtual ~ContactElementAccess() = default;

    // False (the element has logged why) when a body or attachment is missing.
    virtual bool CheckAttachments() = 0;
    // Builds the element's topologies and records the body of each (and of its body topology).
    virtual bool BuildTopologies(TopologyBodyMap& topologyBodies) = 0;
    // Makes the element's domains on the manifold's lists and tables and records the body of each domain.
    virtual bool SetupDomains(ContactManifold& manifold, DomainBodyMap& domainBodies) = 0;

    virtual const std::vector<Domain::TopologyPtr>& Topologies() const = 0;
    virtual const std::vector<std::shared_ptr<Domain::ContactDomain>>& Domains() const = 0;
    virtual std::uint64_t KindMask() const = 0;
    virtual const std::unordered_set<const CalculatorBody*>& NoContactBodies() const = 0;
    // The element's bodies, in the order of its blocks.
    virtual const std::vector<const CalculatorBody*>& ElementBodies() const = 0;
    virtual std::vector<CalculatorBlock>& Blocks() = 0;
    virtual bool IsActive() const = 0;
    // True unless the element lists domain objects.
    virtual bool InfiniteDomain() const = 0;
};

// One contact point's forces linearised for the force derivatives of the implicit methods: the force on the
// second block is f (n + tau), f the normal force and f tau the friction. Depth and depth rate are read along n at
// the point; the tangential slip enters the friction force through the secant coefficient (|friction| / slip
// speed), at rest (the law's dead band) the slope of its coefficient there.
// Between two spheres the normal turns with the centres: n = (cB − cA)/L, so a sideways move of the centres turns
// the normal force by f/L (I − n nᵀ) and the depth rate −n·Δv by −((I − n nᵀ) Δv)/L.
struct ContactLinearisation {
    const CalculatorBlock* blockA = nullptr;
    const CalculatorBlock* blockB = nullptr;
    Vector3 point;
    Vector3 normal;
    double stiffness = 0;          // df / d(depth), the pair's share included
    double damping = 0;            // df / d(depth rate), the pair's share included
    Vector3 frictionRatio;         // tau: the friction force over f
    double tangentialDamping = 0;  // the friction's secant coefficient against the tangential slip
    // Two spheres: their centres and f/L, and d(depth rate)/d(cB − cA) = −((I − n nᵀ) Δv)/L; turns is false
    // for any other pair (its normal is taken as fixed).
    bool turns = false;
    Vector3 centreA;
    Vector3 centreB;
    double turning = 0;
    Vector3 rateTurning;
    // Where the contact point moves (two spheres, a sphere on a plane; shifts is false for any other pair, whose
    // point is taken as fixed): δc = shift[0] δr0 + shift[1] δr1, r0 a point moving with A's body (its centre, or the
    // plane's point at c), r1 one moving with B's; the force on B turns the moments' levers by −[F]× (δc − δ(block)).
    bool shifts = false;
    Matrix3 shift[2];
    Vector3 shiftPoint[2];
    Vector3 force;
};

class IForceCalculator {
public:
    virtual ~IForceCalculator();

    // Normal plus friction force of the pair's record on its second body; zero without a record.
    virtual Vector3 PairForce(const TopologyPair::ContactPairPtr& pair) const = 0;
    // The record's normal force along the pair's unit normal; 0 without a record.
    virtual double PairNormalForce(const TopologyPair::ContactPairPtr& pair) const = 0;
    // Makes the manifold, the filters and the body maps; false when the element refused a step.
    virtual bool Prepare() = 0;
    // One force evaluation into the element's blocks; false when the manifold or a law failed.
    virtual bool Calculate() = 0;
    // After an accepted step: the geometry pairs' step counters, and the brush states.
    virtual void AdvanceStep() = 0;
    // When the element is switched off: every tracked pair searches again, brush states restart.
    virtual void ResetTracking() = 0;
    // The pairs in contact at the last evaluation, linearised: out is sized to them and each written; none by
    // default.
    virtual void Linearise(WrittenRecords<ContactLinearisation>& out) const { out.Resize(0); }
    // The threads' shares of the last Linearise's loop over its output where it took the pair evaluation's (each
    // thread the points of the pairs it evaluated), else null: a loop over the points on as many threads that takes
    // them reads each point where it was written.
    virtual const PartedShares* LinearisedShares() const { return nullptr; }
    // The block pairs of the pairs the manifold listed at the last evaluation that touch or are nearer than `gap`
    // (out is cleared first): the couples the next steps' force derivatives may reach.
    virtual void NearBlockPairs(double /*gap*/,
                                std::vector<std::pair<const CalculatorBlock*, const CalculatorBlock*>>& out) const
    {
        out.clear();
    }

    // ContactManifold::Evaluate behind a guard: a standard exception's text is logged and the answer is false.
    bool EvaluateManifold();

    // A loop of the element's over its blocks that reads only their summed forces, run in the job that gathers
    // those, right behind them (a job of its own on the team cost a hand-off and the blocks' lines fetched again):
    // each(context, begin, end) for the blocks [begin, end) once their sums are written, `group` blocks at a
    // time on one thread. Set by the element around Calculate, which notes in `followed` whether it ran the loop
    // over every block (else the element runs it itself).
    struct BlocksFollowing {
        void (*each)(void* context, std::size_t begin, std::size_t end) = nullptr;
        void* context = nullptr;
        std::size_t group = 1;
    };
    BlocksFollowing following;
    bool followed = false;

    // The manifold's topologies that PlaceTopologies places, 0 where it places none (they share placements, or the
    // manifold's list is not the one the maps were made for), and the body whose motion the k-th of them takes.
    virtual std::size_t PlacedTopologies() const { return 0; }
    virtual const CalculatorBody* PlacementBody(std::size_t /*k*/) const { return nullptr; }
    // Places the manifold's topologies [begin, end) from their bodies' motions as Calculate would, on the calling
    // thread; false where one of them is not the topology the maps were made for.
    virtual bool PlaceTopologies(std::size_t /*begin*/, std::size_t /*end*/) { return false; }
    // Set by the element before Calculate when PlaceTopologies placed every topology from the bodies' motions of
    // this evaluation (in the element's loop that refreshes the bodies, each topology behind its body): Calculate
    // leaves the placements as they are. Calculate clears it.
    bool topologiesPlaced = false;

    TopologyBodyMap topologyBodies;
    DomainBodyMap domainBodies;
    std::unique_ptr<ContactManifold> manifold;
};

// Normal kind i and friction kind j to the law classes.
template <int I>
struct NormalLawOf;
template <>
struct NormalLawOf<Model::kKelvinVoigt> {
    using type = Model::KelvinVoigt;
};
template <>
struct NormalLawOf<Model::kExtendedHertz> {
    using type = Model::ExtendedHertz;
};
template <>
struct NormalLawOf<Model::kRubberLike> {
    using type = Model::RubberLike;
};
template <>
struct NormalLawOf<Model::kUserDefined> {
    using type = Model::UserDefined;
};
template <int J>
struct FrictionLawOf;
template <>
struct FrictionLawOf<Model::kNoFriction> {
    using type = Model::NoFriction;
};
template <>
struct FrictionLawOf<Model::kBrush> {
    using type = Model::Brush;
};
template <>
struct FrictionLawOf<Model::kCoulomb> {
    using type = Model::Coulomb;
};

template <int I, int J>
class ForceCalculator final : public IForceCalculator {
public:
    using NormalLaw = typename NormalLawOf<I>::type;
    using FrictionLaw = typename FrictionLawOf<J>::type;
    using NormalData = typename NormalLaw::Data;
    using FrictionData = typename FrictionLaw::Data;

    // The force record of one geometry pair: its contact data as the laws read it, what they write, and the two
    // evaluators bound to both. It never moves (the evaluators refer into it).
    struct PairForceData {
        PairForceData(const CalculatorBody& a, const CalculatorBody& b, const NormalData& normalData,
                      const FrictionData& frictionData, bool noTension);
        PairForceData(const PairForceData&) = delete;
        PairForceData& operator=(const PairForceData&) = delete;

        Model::ContactPointData contact;
        Model::ContactPointOutput output;
        NormalLaw normalLaw;
        FrictionLaw frictionLaw;
        // The evaluation that last listed the pair.
        std::uint64_t seenStamp = 0;
        // The element blocks of the pair's two bodies; null when a body has none (looked up again, and refused,
        // when the pair touches).
        CalculatorBlock* blockA = nullptr;
        CalculatorBlock* blockB = nullptr;
        // The pair's count of geometry exchanges when the record was made for its bodies in that order.
        std::uint32_t orderChanges = 0;
    };

    ForceCalculator(ContactElementAccess& element, const NormalData& normal, const FrictionData& friction,
                    bool noTension);

    // std::bad_any_cast when a value is empty or holds another record type.
    static std::unique_ptr<IForceCalculator> Create(ContactElementAccess& element, const std::any& normal,
                                                    const std::any& friction, bool noTension);

    Vector3 PairForce(const TopologyPair::ContactPairPtr& pair) const override;
    double PairNormalForce(const TopologyPair::ContactPairPtr& pair) const override;
    bool Prepare() override;
    bool Calculate() override;
    void AdvanceStep() override;
    void ResetTracking() override;
    void Linearise(WrittenRecords<ContactLinearisation>& out) const override;
    const PartedShares* LinearisedShares() const override { return linearisedByParts ? &linearisedParts : nullptr; }
    void NearBlockPairs(double gap,
                        std::vector<std::pair<const CalculatorBlock*, const CalculatorBlock*>>& out) const override;
    std::size_t PlacedTopologies() const override;
    const CalculatorBody* PlacementBody(std::size_t k) const override;
    bool PlaceTopologies(std::size_t begin, std::size_t end) override;

    void BuildBodyMaps();
    void ZeroBlockForces();
    void UpdateTopologyPlacements();
    // `followed`: the manifold's evaluation ran the loop over the standing entries (FollowEntries) behind its pairs.
    void SyncPairForces(bool followed = false);
    bool ComputePairForces();

    struct PairEntry {
        TopologyPair::ContactPairPtr pair;
        std::unique_ptr<PairForceData> data;
    };

    ContactElementAccess* element;
    NormalData normalParameters;
    FrictionData frictionParameters;
    bool noTension;
    std::unordered_map<Domain::TopologyPtr, CoordinateFrame> topologyOffsets;
    // The manifold's topologies in its order, each with its body and its offset in the body's axes: the placements
    // of a step are refreshed from these without a table lookup.
    struct PlacedTopology {
        Topology::ContactTopology* topology = nullptr;
        const CalculatorBody* body = nullptr;
        CoordinateFrame offset;
        // The offset is the body frame itself (no shift, identity axes): the topology takes the body's placement
        // as it is, without the products that would give the same numbers.
        bool atBodyFrame = false;
    };
    std::vector<PlacedTopology> placedTopologies;
    // No two of the placed topologies share a placement: they may be placed on several threads.
    bool ownPlacements = false;
    std::unordered_map<const CalculatorBody*, CalculatorBlock*> bodyBlocks;
    // The same blocks in the order of the element's bodies: each evaluation clears them through this list.
    std::vector<CalculatorBlock*> blockList;
    // blockList is the element's blocks themselves, in their order (no two bodies share one).
    bool blocksInOrder = false;
    // Open addressing: a record added takes no allocation of its own (the first step of a pile adds some twelve
    // thousand on the calling thread). Nothing that reaches a result walks the table in its order.
    boost::unordered_flat_map<const GeometryPair::ContactPair*, PairEntry> pairForces;
    // The geometry pairs of the last evaluation in their order, each with its record (held by pairForces, which
    // keeps the pair alive).
    struct OrderedRecord {
        const GeometryPair::ContactPair* pair = nullptr;
        PairForceData* record = nullptr;
        // The listed topology pair the geometry pair came from, held so that its address stays its own.
        Domain::PairPtr owner;
        // The owner is a top-level pair of one geometry pair, which it holds for life.
        bool fixedOwner = false;
        // The manifold passed over the owner in this evaluation: its one geometry pair kept its state.
        bool passedOver = false;
        // The record's forces are zero: the last force computation found the pair out of contact.
        bool zeroed = false;
    };
    std::vector<OrderedRecord> evaluationOrder;

private:
    // What the laws of one listed geometry pair gave.
    // (The two results without forces to add are 0 and 2: the sums step over eight such bytes at once.)
    enum class LawResult : std::uint8_t {
        Untouched = 0,  // passed over and out of contact: its zero forces stand
        NewRecord = 1,  // the pair exchanged its geometries: its record is to be made again first
        Apart = 2,      // out of contact: zero forces
        Touching = 3,   // in contact: forces to add
        Failed = 4,     // a law has no force for the pair's state
        Summed = 5,     // in contact, with both blocks: its force and moments are in pairSums
    };
    // The laws of the entry's pair into its record. Reads the bodies and writes only the entry and its record.
    LawResult EvaluateLaws(OrderedRecord& entry) const;
    // Per entry of evaluationOrder, its result at the last force computation.
    std::vector<LawResult> lawResults;
    // Per entry whose result is Summed: the force on its second block and the moments about the two block points.
    struct PairSum {
        Vector3 force;
        Vector3 momentA;
        Vector3 momentB;
    };
    std::vector<PairSum> pairSums;
    // What the laws' loop raises: an entry whose result asks for the calling thread (a new record, a failed law, a
    // pair without both blocks), and one that names other blocks than the gather lists took.
    struct LawFlags {
        std::atomic<bool> unusual{false};
        std::atomic<bool> regather{false};
    };
    LawFlags lawFlags;
    // Sizes lawResults and pairSums to the entries of evaluationOrder and starts the flags.
    void StartLaws();
    // The laws of the entries [begin, end) of evaluationOrder into lawResults and pairSums (sized by StartLaws).
    void EvaluateEntries(std::size_t begin, std::size_t end);
    // SyncPairForces found every listed entry standing as it stood and evaluated the laws of each in the same loop,
    // right after finding it: ComputePairForces only gathers them.
    bool lawsEvaluated = false;
    // The loop over the leading entries that stand as they stood (SyncPairForces): each of [begin, end) noted, and
    // where leadingLaws is set the laws of each block of entries found standing evaluated. Entries from firstMoved
    // on are left; an entry found moved lowers it. On several threads at once, each entry on one.
    void FollowEntries(std::size_t begin, std::size_t end);
    static void FollowEntriesOf(void* calculator, std::size_t begin, std::size_t end)
    {
        static_cast<ForceCalculator*>(calculator)->FollowEntries(begin, end);
    }
    std::atomic<std::size_t> firstMoved{0};
    bool leadingLaws = false;
    // Sets the manifold to run FollowEntries behind its pairs in its evaluation's job, where the table may be shared
    // out on several threads and the entries of the last evaluation can stand: false where it is not set.
    bool FollowInEvaluation();
    // What the laws run in the evaluation's job wrote over in an entry's record, kept until the evaluation is
    // known to have succeeded: a failed one leaves every record as it stood (the laws of a thread's share may have
    // run before another thread's pair failed). Per entry of evaluationOrder; keptStamps tells the slots kept in
    // the current evaluation (keepStamp) from older ones. A slot is written whole by the thread whose law keeps it
    // and read only where its stamp is the current one: the slots are not cleared when they grow (some 200 bytes
    // an entry, megabytes for a pile's pairs, which the calling thread cleared alone while the helpers waited),
    // only their stamps are.
    struct KeptBrush {
        double limit = 0;
        Vector3 unsaturated;
    };
    struct KeptNone {};
    struct KeptRecord {
        Model::ContactPointData contact;
        Model::ContactPointOutput output;
        [[no_unique_address]] std::conditional_t<J == Model::kBrush, KeptBrush, KeptNone> law;
        bool zeroed = false;
    };
    WrittenRecords<KeptRecord> keptRecords;
    std::vector<std::uint64_t> keptStamps;
    std::uint64_t keepStamp = 0;
    // Whether EvaluateEntries keeps what it writes over (inside the evaluation's job).
    bool keeping = false;
    // Puts back every record and entry flag kept in the current evaluation.
    void RestoreKeptRecords();
    // The last force computation ended with every result summed or without forces (lawResults name the entries in
    // contact with both blocks); cleared by anything that may change the pairs before the next.
    bool forcesSummed = false;
    // Per entry of evaluationOrder, its blocks where NearBlockPairs lists it, else two nulls (its scratch).
    mutable std::vector<std::pair<const CalculatorBlock*, const CalculatorBlock*>> nearBlocks;
    // The linearised entries' positions in evaluationOrder (Linearise's scratch).
    mutable std::vector<std::uint32_t> linearisedEntries;
    // The threads' first places in linearisedEntries, by their shares of the laws' loop (Linearise's scratch).
    mutable std::vector<std::size_t> linearisedShares;
    // The same where the laws' loop took the shares of the pair evaluation (Linearise's scratch).
    mutable PartedShares linearisedParts;
    // Whether the last Linearise took linearisedParts.
    mutable bool linearisedByParts = false;
    // The shares of the pair evaluation where a loop over the `count` entries of evaluationOrder can take them: the
    // entries are the evaluated table's pairs (one geometry pair each) and the evaluation shared them out on as
    // many threads as the loop takes. Null otherwise (the loops then take even shares).
    const PartedShares* EvaluationShares(std::size_t count) const;
    // One entry's linearisation into l, which comes default-made.
    void LineariseEntry(const OrderedRecord& entry, ContactLinearisation& l) const;
    // Per block of blockList, the entries of evaluationOrder that name it, in their order (each as 2 k for its
    // first block, 2 k + 1 for its second): each block gathers its pairs' sums on one thread, in the order one
    // thread adding them in turn would add them. Kept while the entries name the same blocks (gatheredBlocks).
    std::vector<std::uint32_t> gatherStart;
    std::vector<std::uint32_t> gatherEntries;
    std::vector<std::pair<const CalculatorBlock*, const CalculatorBlock*>> gatheredBlocks;
    // Per entry, the places in blockList of its two blocks (2 k, 2 k + 1; UINT32_MAX without both blocks).
    std::vector<std::uint32_t> gatherSides;
    void BuildGatherLists();
    // Of each block's gather list, the entries whose result is summed, in the list's order (summedStart holds the
    // blocks' first places in summedItems): the gathering adds these alone. Made after every force computation
    // whose results are all summed or without forces and whose gathering runs on one thread (a team's threads take
    // their blocks' kept items below), from the results and gatherSides.
    std::vector<std::uint32_t> summedStart;
    std::vector<std::uint32_t> summedItems;
    // ListSummedItems' scratch: the summed entries, and each block's next place.
    std::vector<std::uint32_t> summedEntries;
    std::vector<std::uint32_t> summedCursor;
    void ListSummedItems();
    // Of each block's gather list, the items whose entry was summed when the team last walked the whole list, in
    // the list's order, at the block's own places (from gatherStart[b] on, keptCounts[b] of them): on a team each
    // block then steps over these alone (in a settled pile a tenth of its list) and adds those still summed. Walked
    // whole and kept again once an entry's result has turned summed since (the laws' loop tells it, an entry at a
    // time, against the result it writes over) or the gather lists were made again: every summed entry is then
    // among the kept ones, and the sums are added in the same order.
    std::vector<std::uint32_t> keptItems;
    std::vector<std::uint32_t> keptCounts;
    std::atomic<bool> keptStale{true};
    // The blocks in the order of the threads that gather them: each block goes to the thread whose share of the
    // entries in the laws' loop (the evaluation's, else an even share) holds the middle entry of its gather list, so
    // that a thread gathering a block reads the sums it worked out itself. Made for a team of blockOrderThreads, with
    // the gather lists; blockShares holds the threads' bounds in blockOrder.
    std::vector<std::uint32_t> blockOrder;
    std::vector<std::size_t> blockShares;
    int blockOrderThreads = 0;
    // False while there are no gather lists or no team.
    bool GatherShares(int threads);

    void SetFilterFunctions();
    const CalculatorBody& BodyOf(const GeometryPair::GeometryPtr& geometry) const;
    // A new record for the pair's bodies in the order of its points now, in place of any it had (`made`, when
    // given, is that record made ahead by NewRecord).
    PairForceData* MakeRecord(const GeometryPair::ContactPair& pair, std::unique_ptr<PairForceData> made = nullptr);
    // The record MakeRecord puts in the table, not yet in it.
    // Reads the tables only, except for brush friction's first record, which sets the law's parameters.
    std::unique_ptr<PairForceData> NewRecord(const GeometryPair::ContactPair& pair);
    // Per entry of the listed pairs from the first that moved on, the record made ahead for its first geometry
    // pair (empty where the table had one), with the references to that geometry pair and to the entry's pair that
    // the table and the evaluation order take, made on the same thread: the calling thread then lists them without
    // touching their reference counts, which lie in the caches of the threads that evaluated the pairs. Storage
    // kept.
    struct PremadeRecord {
        std::unique_ptr<PairForceData> record;
        TopologyPair::ContactPairPtr pair;
        Domain::PairPtr owner;
    };
    std::vector<PremadeRecord> premadeRecords;
    // Below this many moved entries the records are made in turn.
    static constexpr std::size_t kRecordsMadeAhead = 64;

    std::uint64_t evaluationStamp = 0;
};

// (normal kind, friction kind) → creator.
using ForceCalculatorCreator =
    std::function<std::unique_ptr<IForceCalculator>(ContactElementAccess&, const std::any&, const std::any&, bool)>;

// The creator of the kinds; std::out_of_range for a pair of kinds without a calculator.
const ForceCalculatorCreator& FindForceCalculatorCreator(std::uint64_t normalKind, std::uint64_t frictionKind);

// The calculator of the kinds made from the parameter records (std::bad_any_cast when a record has the wrong type).
std::unique_ptr<IForceCalculator> CreateForceCalculator(ContactElementAccess& element, std::uint64_t normalKind,
                                                        std::uint64_t frictionKind, const std::any& normal,
                                                        const std::any& friction, bool noTension);

}  // namespace Mekvora::Contact

namespace Mekvora::Contact {
extern template class ForceCalculator<0, 0>;
extern template class ForceCalculator<0, 1>;
extern template class ForceCalculator<0, 2>;
extern template class ForceCalculator<1, 0>;
extern template class ForceCalculator<1, 1>;
extern template class ForceCalculator<1, 2>;
extern template class ForceCalculator<2, 0>;
extern template class ForceCalculator<2, 1>;
extern template class ForceCalculator<2, 2>;
extern template class ForceCalculator<3, 0>;
extern template class ForceCalculator<3, 1>;
extern template class ForceCalculator<3, 2>;
}  // namespace Mekvora::Contact
