#include "contact/force/ForceCalculator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <type_traits>

#include "base/Buckets.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "contact/geometry/ContactGeometry.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ElementPairs.h"

namespace Mekvora::Contact {

IForceCalculator::~IForceCalculator() = default;

bool IForceCalculator::EvaluateManifold()
{
    try {
        return manifold->Evaluate();
    } catch (const std::exception& e) {
        logUtf8Message(e.what());
        return false;
    }
}

namespace {

// Whether the eight law results from k on (of count) are all without forces, read as one word: untouched (0)
// and apart (2) are the results with no bit but the second set.
template <typename Result>
bool EightWithoutForces(const Result* results, std::size_t k, std::size_t count)
{
    static_assert(sizeof(Result) == 1 && static_cast<int>(Result::Untouched) == 0 &&
                  static_cast<int>(Result::Apart) == 2);
    if (k + 8 > count)
        return false;
    std::uint64_t eight = 0;
    std::memcpy(&eight, results + k, sizeof eight);
    return (eight & 0xFDFDFDFDFDFDFDFDull) == 0;
}

// Appends the indices of the summed results among the first `count`, in their order. Called where every result is
// summed, untouched or apart: of those only summed has its lowest bit set, so eight results are read as one word and
// its summed bytes found from their bits.
template <typename Result>
void AppendSummed(const Result* results, std::size_t count, std::vector<std::uint32_t>& out)
{
    static_assert(sizeof(Result) == 1 && (static_cast<int>(Result::Summed) & 1) == 1 &&
                  (static_cast<int>(Result::Untouched) & 1) == 0 && (static_cast<int>(Result::Apart) & 1) == 0);
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, results + k, sizeof eight);
        for (std::uint64_t summed = eight & 0x0101010101010101ull; summed != 0; summed &= summed - 1)
            out.push_back(static_cast<std::uint32_t>(k + static_cast<std::size_t>(__builtin_ctzll(summed)) / 8));
    }
    for (; k < count; ++k)
        if (results[k] == Result::Summed)
            out.push_back(static_cast<std::uint32_t>(k));
}

Model::PointInputs InputsOf(const CalculatorBody& a, const CalculatorBody& b, const Model::ContactPointData& contact,
                            Model::ContactPointOutput& output)
{
    return Model::PointInputs{a.motion, b.motion, contact, output};
}

template <typename FrictionLaw, typename Data>
FrictionLaw MakeFriction(const Data& data, Model::ContactPointOutput& output, const Model::ContactPointData& contact,
                         const CalculatorBody& a, const CalculatorBody& b)
{
    if constexpr (std::is_same_v<FrictionLaw, Model::NoFriction>) {
        return FrictionLaw(data, output);
    } else if constexpr (std::is_same_v<FrictionLaw, Model::Coulomb>) {
        return FrictionLaw(data, output, contact.normal);
    } else {
        return FrictionLaw(data, output, contact.normal, a.motion.placement, b.motion.placement);
    }
}

// The list of geometry pairs a listed topology pair was evaluated through.
const std::vector<TopologyPair::ContactPairPtr>* ContactPairsOf(const Domain::PairPtr& pair)
{
    const auto* top = TopologyPair::AsTopLevel(pair.get());
    return top != nullptr ? &top->contactPairs : nullptr;
}

// Calls f on every contact pair that the top-level pairs of the manifold's evaluated table track.
template <class F>
void ForEachTrackedPair(const ContactManifold& manifold, F&& f)
{
    for (const Domain::PairPtr& listed : manifold.evaluatedPairs.pairs) {
        const auto* top = TopologyPair::AsTopLevel(listed.get());
        if (top == nullptr)
            continue;
        for (const TopologyPair::ContactPairPtr& pair : top->registeredPairs)
            f(*pair);
    }
}

}  // namespace

template <int I, int J>
ForceCalculator<I, J>::PairForceData::PairForceData(const CalculatorBody& a, const CalculatorBody& b,
                                                    const NormalData& normalData, const FrictionData& frictionData,
                                                    bool noTension)
    : normalLaw(normalData, InputsOf(a, b, contact, output), noTension),
      frictionLaw(MakeFriction<FrictionLaw>(frictionData, output, contact, a, b))
{
}

template <int I, int J>
ForceCalculator<I, J>::ForceCalculator(ContactElementAccess& element, const NormalData& normal,
                                       const FrictionData& friction, bool noTension)
    : element(&element), normalParameters(normal), frictionParameters(friction), noTension(noTension)
{
}

template <int I, int J>
std::unique_ptr<IForceCalculator> ForceCalculator<I, J>::Create(ContactElementAccess& element, const std::any& normal,
                                                                const std::any& friction, bool noTension)
{
    const NormalData& n = std::any_cast<const NormalData&>(normal);
    const FrictionData& f = std::any_cast<const FrictionData&>(friction);
    return std::make_unique<ForceCalculator<I, J>>(element, n, f, noTension);
}

template <int I, int J>
Vector3 ForceCalculator<I, J>::PairForce(const TopologyPair::ContactPairPtr& pair) const
{
    const auto found = pairForces.find(pair.get());
    if (found == pairForces.end())
        return {};
    const Model::ContactPointOutput& out = found->second.data->output;
    return out.normalForce + out.frictionForce;
}

template <int I, int J>
double ForceCalculator<I, J>::PairNormalForce(const TopologyPair::ContactPairPtr& pair) const
{
    const auto found = pairForces.find(pair.get());
    if (found == pairForces.end())
        return 0.0;
    return dot(found->second.data->output.normalForce, pair->normal);
}

template <int I, int J>
bool ForceCalculator<I, J>::Prepare()
{
    if (!element->CheckAttachments())
        return false;
    if (!element->BuildTopologies(topologyBodies))
        return false;
    manifold = ContactManifold::Create(element->KindMask());
    if (!element->SetupDomains(*manifold, domainBodies))
        return false;
    manifold->topologies = element->Topologies();
    manifold->domains = element->Domains();
    manifold->SortTopologies();
    SetFilterFunctions();
    manifold->UpdateEntries();
    BuildBodyMaps();
    return true;
}

template <int I, int J>
void ForceCalculator<I, J>::SetFilterFunctions()
{
    ForceCalculator* self = this;
    if (!element->NoContactBodies().empty()) {
        manifold->SetPreFilter([self](const Domain::TopologyPtr& t1, const Domain::TopologyPtr& t2) {
            const auto& listed = self->element->NoContactBodies();
            const CalculatorBody* b1 = self->topologyBodies.at(t1);
            if (listed.count(b1) == 0)
                return false;
            const CalculatorBody* b2 = self->topologyBodies.at(t2);
            return listed.count(b2) != 0;
        });
    }
    manifold->SetPostFilter([self](const Domain::TopologyPtr& t1, const Domain::TopologyPtr& t2) {
        const CalculatorBody* b1 = self->topologyBodies.at(t1);
        const CalculatorBody* b2 = self->topologyBodies.at(t2);
        return b1->atom == b2->atom;
    });
    manifold->SetBodyFilter([self](const std::shared_ptr<Domain::ContactDomain>& domain,
                                   const std::shared_ptr<Topology::ContactBody>& body) {
        const CalculatorBody* bd = self->domainBodies.at(domain);
        const CalculatorBody* bc = self->topologyBodies.at(std::static_pointer_cast<Topology::ContactTopology>(body));
        return bc->atom == bd->atom;
    });
}

template <int I, int J>
void ForceCalculator<I, J>::BuildBodyMaps()
{
    topologyOffsets.clear();
    for (const auto& [topology, body] : topologyBodies) {
        const CoordinateFrame& placement = topology->BodyPlacement();
        const CoordinateFrame& frame = body->motion.placement;
        const Matrix3 toBody = frame.axes.transposed();
        CoordinateFrame offset;
        offset.origin = toBody * (placement.origin - frame.origin);
        offset.axes = toBody * placement.axes;
        topologyOffsets.emplace(topology, offset);
    }
    placedTopologies.clear();
    if (manifold) {
        for (const Domain::TopologyPtr& topology : manifold->topologies) {
            const CoordinateFrame& offset = topologyOffsets.at(topology);
            const bool atBodyFrame = offset.origin == Vector3{} && offset.axes == Matrix3::identity();
            placedTopologies.push_back(
                PlacedTopology{topology.get(), topologyBodies.at(topology), offset, atBodyFrame});
        }
    }
    // Topologies that share a placement write it in list order, the last one's frame standing.
    std::vector<const CoordinateFrame*> frames;
    for (const PlacedTopology& placed : placedTopologies)
        frames.push_back(&placed.topology->Placement());
    std::sort(frames.begin(), frames.end());
    ownPlacements = std::adjacent_find(frames.begin(), frames.end()) == frames.end();
    bodyBlocks.clear();
    blockList.clear();
    gatheredBlocks.clear();
    gatherStart.clear();
    blockOrder.clear();
    blockOrderThreads = 0;
    const auto& bodies = element->ElementBodies();
    auto& blocks = element->Blocks();
    for (std::size_t k = 0; k < bodies.size() && k < blocks.size(); ++k) {
        if (bodyBlocks.emplace(bodies[k], &blocks[k]).second)
            blockList.push_back(&blocks[k]);
    }
    blocksInOrder = blockList.size() == blocks.size();
    for (std::size_t b = 0; blocksInOrder && b < blockList.size(); ++b)
        blocksInOrder = blockList[b] == &blocks[b];
}

namespace {

void PlaceFromBody(Topology::ContactTopology& topology, const CalculatorBody& body, const CoordinateFrame& offset)
{
    const CoordinateFrame& frame = body.motion.placement;
    CoordinateFrame placement;
    placement.origin = frame.axes * offset.origin + frame.origin;
    placement.axes = frame.axes * offset.axes;
    topology.SetPlacement(placement);
}

}  // namespace

template <int I, int J>
bool ForceCalculator<I, J>::PlaceTopologies(std::size_t begin, std::size_t end)
{
    const auto& topologies = manifold->topologies;
    bool all = true;
    for (std::size_t k = begin; k < end; ++k) {
        const PlacedTopology& placed = placedTopologies[k];
        if (placed.topology != topologies[k].get()) {
            all = false;
            continue;
        }
        if (placed.atBodyFrame)
            placed.topology->SetPlacement(placed.body->motion.placement);
        else
            PlaceFromBody(*placed.topology, *placed.body, placed.offset);
    }
    return all;
}

template <int I, int J>
std::size_t ForceCalculator<I, J>::PlacedTopologies() const
{
    return ownPlacements && manifold && placedTopologies.size() == manifold->topologies.size() ? placedTopologies.size()
                                                                                               : 0;
}

template <int I, int J>
const CalculatorBody* ForceCalculator<I, J>::PlacementBody(std::size_t k) const
{
    return k < placedTopologies.size() ? placedTopologies[k].body : nullptr;
}

template <int I, int J>
void ForceCalculator<I, J>::UpdateTopologyPlacements()
{
    const auto& topologies = manifold->topologies;
    // The prepared list holds the manifold's topologies in its order (each item checks its own); a topology that
    // stands elsewhere leaves its placement to the maps below.
    std::atomic<bool> moved{placedTopologies.size() != topologies.size()};
    const auto update = [&](std::size_t begin, std::size_t end) {
        if (!PlaceTopologies(begin, end))
            moved.store(true, std::memory_order_relaxed);
    };
    if (!moved.load(std::memory_order_relaxed)) {
        // Each topology's placement on one thread where none shares another's.
        if (ownPlacements)
            ForEachChunk(placedTopologies.size(), BodyLoopThreads(placedTopologies.size()), nullptr, update);
        else
            update(0, placedTopologies.size());
        if (!moved.load(std::memory_order_relaxed))
            return;
    }
    // The manifold's list changed since the maps were built.
    for (const Domain::TopologyPtr& topology : topologies)
        PlaceFromBody(*topology, *topologyBodies.at(topology), topologyOffsets.at(topology));
}

template <int I, int J>
const CalculatorBody& ForceCalculator<I, J>::BodyOf(const GeometryPair::GeometryPtr& geometry) const
{
    return *topologyBodies.at(geometry->Topology()->Body());
}

template <int I, int J>
bool ForceCalculator<I, J>::Calculate()
{
    forcesSummed = false;
    followed = false;
    const bool placed = topologiesPlaced;
    topologiesPlaced = false;
    // The blocks' forces start from zero: here where the evaluation ends early, else where ComputePairForces adds
    // the pairs' forces (the gathering on the team writes every block's sums whole).
    if (!element->IsActive()) {
        ZeroBlockForces();
        return true;
    }
    if (!manifold) {
        ZeroBlockForces();
        return false;
    }
    if (!placed)
        UpdateTopologyPlacements();
    if (element->InfiniteDomain())
        manifold->ClearPairLists();
    else
        manifold->ResetPairs();
    const bool following = FollowInEvaluation();
    const bool evaluated = EvaluateManifold();
    const bool followed = following && manifold->followed;
    manifold->following = {};
    keeping = false;
    if (!evaluated) {
        // The laws already run behind the pairs of some shares leave nothing behind: the records stand as they
        // stood before the evaluation, as where the laws run only after every pair has been evaluated.
        if (followed)
            RestoreKeptRecords();
        ZeroBlockForces();
        return false;
    }
    SyncPairForces(followed);
    return ComputePairForces();
}

template <int I, int J>
bool ForceCalculator<I, J>::FollowInEvaluation()
{
    // As SyncPairForces runs the laws in its loop over the standing entries: the same number of entries listed as
    // last time, laws that may run on any thread; and a table that the evaluation shares out on several threads.
    const std::size_t count = evaluationOrder.size();
    if (I == Model::kUserDefined || count == 0 || ContactLoopThreadCount(count) <= 1)
        return false;
    firstMoved.store(count, std::memory_order_relaxed);
    leadingLaws = true;
    StartLaws();
    if (keptStamps.size() < count) {
        keptRecords.Resize(count);
        keptStamps.resize(count, 0);
    }
    ++keepStamp;
    keeping = true;
    manifold->following = ContactManifold::PairsFollowing{&FollowEntriesOf, this, count};
    return true;
}

template <int I, int J>
void ForceCalculator<I, J>::RestoreKeptRecords()
{
    const std::size_t count = std::min(keptStamps.size(), evaluationOrder.size());
    for (std::size_t k = 0; k < count; ++k) {
        if (keptStamps[k] != keepStamp)
            continue;
        const KeptRecord& kept = keptRecords[k];
        OrderedRecord& entry = evaluationOrder[k];
        PairForceData& record = *entry.record;
        record.contact = kept.contact;
        record.output = kept.output;
        if constexpr (J == Model::kBrush) {
            record.frictionLaw.limit = kept.law.limit;
            record.frictionLaw.unsaturated = kept.law.unsaturated;
        }
        entry.zeroed = kept.zeroed;
    }
}

template <int I, int J>
void ForceCalculator<I, J>::FollowEntries(std::size_t begin, std::size_t end)
{
    // Local copies: the marks written below could otherwise be taken to change what the references name. The
    // first moved entry is looked at every 64 entries.
    const auto& table = manifold->evaluatedPairs;
    const std::uint8_t* const passedMarks = table.passedOver.data();
    const std::size_t marks = table.passedOver.size();
    OrderedRecord* const records = evaluationOrder.data();
    const Domain::PairPtr* const listed = table.pairs.data();
    const bool withLaws = leadingLaws;
    // True where the entry stands as it stood (its mark noted), else the first moved entry is lowered to it.
    const auto known = [&](std::size_t entry) {
        const bool passed = entry < marks && passedMarks[entry] != 0;
        OrderedRecord& record = records[entry];
        if (record.owner.get() == listed[entry].get()) {
            // Written only where it changes: most entries keep their mark from evaluation to evaluation, and
            // their lines then stay as they are in every cache that holds them.
            if (passed || record.fixedOwner) {
                if (record.passedOver != passed)
                    record.passedOver = passed;
                return true;
            }
            const auto* geometryPairs = ContactPairsOf(listed[entry]);
            if (geometryPairs != nullptr && geometryPairs->size() == 1 && geometryPairs->front().get() == record.pair) {
                if (record.passedOver)
                    record.passedOver = false;
                return true;
            }
        }
        std::size_t seen = firstMoved.load(std::memory_order_relaxed);
        while (entry < seen && !firstMoved.compare_exchange_weak(seen, entry, std::memory_order_relaxed)) {}
        return false;
    };
    for (std::size_t from = begin; from < end;) {
        if (from >= firstMoved.load(std::memory_order_relaxed))
            return;
        const std::size_t to = std::min(end, from + 64);
        for (std::size_t entry = from; entry < to; ++entry) {
            if (!known(entry))
                return;
        }
        if (withLaws)
            EvaluateEntries(from, to);
        from = to;
    }
}

template <int I, int J>
void ForceCalculator<I, J>::ZeroBlockForces()
{
    for (CalculatorBlock* block : blockList) {
        block->force = Vector3{};
        block->moment = Vector3{};
    }
}

template <int I, int J>
void ForceCalculator<I, J>::SyncPairForces(bool followed)
{
    const std::uint64_t stamp = ++evaluationStamp;
    // The listed pairs mostly come in the order of the last evaluation: the record at the same position is tried
    // before the table.
    const std::size_t previousCount = evaluationOrder.size();
    const auto& listedPairs = manifold->evaluatedPairs.pairs;
    const auto& passedOver = manifold->evaluatedPairs.passedOver;
    // The leading entries that stand where they stood last time and kept their geometry pair (the loop below would
    // only note whether the manifold passed over them) are found on several threads: up to the first other entry,
    // the k-th listed pair is the k-th record. So are those whose one geometry pair is still their record's (the
    // loop would find that record in place and note that the manifold evaluated them). An entry past it may have
    // noted its mark, which the loop writes over or cuts.
    // Where as many pairs are listed as last time, each block of entries found standing as it stood has its laws
    // evaluated at once, while its pairs and records are in the thread's cache (on any thread: not for a normal
    // law given by the model's own functions). They stand when every entry does; else ComputePairForces evaluates
    // every entry again once the records follow the pairs.
    // Where the manifold's evaluation ran that loop behind its pairs (FollowInEvaluation) it is done already.
    lawsEvaluated = false;
    if (!followed) {
        firstMoved.store(std::min(listedPairs.size(), previousCount), std::memory_order_relaxed);
        leadingLaws = I != Model::kUserDefined && previousCount > 0 && listedPairs.size() == previousCount;
        if (leadingLaws)
            StartLaws();
        const auto leading = [this](std::size_t begin, std::size_t end) { FollowEntries(begin, end); };
        // Each thread takes first the entries whose pairs and marks it evaluated (the first moved entry is found in
        // any order of the chunks: the count only falls, to entries that moved).
        const std::size_t leadingCount = firstMoved.load(std::memory_order_relaxed);
        const PartedShares* const evaluationShares =
            leadingCount == previousCount ? EvaluationShares(leadingCount) : nullptr;
        if (evaluationShares != nullptr && listedPairs.size() == leadingCount)
            ForEachPartedChunk(*evaluationShares, leading);
        else
            ForEachChunk(leadingCount, leading);
    }
    const bool withLaws = leadingLaws;
    std::size_t position = firstMoved.load(std::memory_order_relaxed);
    // From the first entry that moved on, the records the table lacks (of each entry's first geometry pair) are
    // made on several threads, each entry's on one; the loop below takes them in its order. A record that could not be
    // made is made again in its turn, which raises what it raised. Not for brush friction, whose first record sets the
    // law's parameters, nor for a normal law given by the model's own functions.
    const std::size_t start = position;
    const std::size_t moved = listedPairs.size() > start ? listedPairs.size() - start : 0;
    // Room for a record per moved entry at once, rather than growing the table step by step as they come.
    pairForces.reserve(pairForces.size() + moved);
    evaluationOrder.reserve(position + moved);
    premadeRecords.clear();
    if constexpr (J != Model::kBrush && I != Model::kUserDefined) {
        if (moved >= kRecordsMadeAhead) {
            premadeRecords.resize(moved);
            ForEachChunk(moved, [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    const auto* geometryPairs = ContactPairsOf(listedPairs[start + i]);
                    if (geometryPairs == nullptr || geometryPairs->empty())
                        continue;
                    const GeometryPair::ContactPair& pair = *geometryPairs->front();
                    if (pairForces.find(&pair) != pairForces.end())
                        continue;
                    try {
                        PremadeRecord& made = premadeRecords[i];
                        made.record = NewRecord(pair);
                        made.pair = geometryPairs->front();
                        made.owner = listedPairs[start + i];
                    } catch (...) {
                        // Made again (and raised) in its turn.
                    }
                }
            });
        }
    }
    for (std::size_t entry = position; entry < listedPairs.size(); ++entry) {
        const Domain::PairPtr& listed = listedPairs[entry];
        const bool passed = entry < passedOver.size() && passedOver[entry] != 0;
        const bool sameOwner = position < previousCount && evaluationOrder[position].owner == listed;
        // A pair of one geometry pair for life, or one the manifold passed over, kept its geometry pair: when it
        // stands where it stood last time, so does its record, and neither object is reached.
        if (sameOwner && (passed || evaluationOrder[position].fixedOwner)) {
            evaluationOrder[position].passedOver = passed;
            ++position;
            continue;
        }
        const auto* geometryPairs = ContactPairsOf(listed);
        if (geometryPairs == nullptr)
            continue;
        const bool fixed = sameOwner ? evaluationOrder[position].fixedOwner : listed->singleGeometry;
        PremadeRecord* const premade = premadeRecords.empty() ? nullptr : &premadeRecords[entry - start];
        for (const TopologyPair::ContactPairPtr& pair : *geometryPairs) {
            PairForceData* record = nullptr;
            if (position < previousCount && evaluationOrder[position].pair == pair.get()) {
                record = evaluationOrder[position].record;
            } else {
                // One search of the table for a pair found and for one added (the first step adds every pair).
                const auto [slot, added] = pairForces.try_emplace(pair.get());
                if (added) {
                    std::unique_ptr<PairForceData> made;
                    const bool first = premade != nullptr && pair == geometryPairs->front();
                    if (first)
                        made = std::move(premade->record);
                    try {
                        if (!made)
                            made = NewRecord(*pair);
                    } catch (...) {
                        pairForces.erase(slot);
                        throw;
                    }
                    slot->second.data = std::move(made);
                    if (first && premade->pair == pair)
                        slot->second.pair = std::move(premade->pair);
                    else
                        slot->second.pair = pair;
                }
                record = slot->second.data.get();
            }
            // The entry's reference made ahead goes to its first record.
            const bool ownerMade = premade != nullptr && premade->owner == listed;
            if (position < previousCount) {
                OrderedRecord& known = evaluationOrder[position];
                known.zeroed = known.record == record && known.zeroed;
                known.pair = pair.get();
                known.record = record;
                if (known.owner != listed)
                    known.owner = ownerMade ? std::move(premade->owner) : listed;
                known.fixedOwner = fixed;
                known.passedOver = false;
            } else if (ownerMade) {
                evaluationOrder.push_back(
                    OrderedRecord{pair.get(), record, std::move(premade->owner), fixed, false, false});
            } else {
                evaluationOrder.push_back(OrderedRecord{pair.get(), record, listed, fixed, false, false});
            }
            ++position;
        }
    }
    evaluationOrder.resize(position);
    premadeRecords.clear();
    lawsEvaluated = withLaws && start == previousCount && position == previousCount;
    // Every record is listed at most once per evaluation: with as many records as entries, every record is listed
    // and none is dropped (the stamps, which only tell the records to drop, are left). Each record takes its stamp
    // on one thread.
    if (pairForces.size() != position) {
        ForEachChunk(evaluationOrder.size(), [this, stamp](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k)
                evaluationOrder[k].record->seenStamp = stamp;
        });
        boost::unordered::erase_if(pairForces,
                                   [stamp](const auto& entry) { return entry.second.data->seenStamp != stamp; });
    }
}

template <int I, int J>
typename ForceCalculator<I, J>::PairForceData* ForceCalculator<I, J>::MakeRecord(const GeometryPair::ContactPair& pair,
                                                                                 std::unique_ptr<PairForceData> made)
{
    if (!made)
        made = NewRecord(pair);
    PairForceData* record = made.get();
    pairForces[&pair].data = std::move(made);
    return record;
}

template <int I, int J>
std::unique_ptr<typename ForceCalculator<I, J>::PairForceData>
ForceCalculator<I, J>::NewRecord(const GeometryPair::ContactPair& pair)
{
    const CalculatorBody& a = BodyOf(pair.CurrentFirstGeometry());
    const CalculatorBody& b = BodyOf(pair.CurrentSecondGeometry());
    auto made = std::make_unique<PairForceData>(a, b, normalParameters, frictionParameters, noTension);
    if constexpr (J == Model::kBrush && I != Model::kUserDefined) {
        // Brush stiffness 0 takes the normal law's stiffness and damping, once and for all pairs.
        if (frictionParameters.bristleStiffness == 0.0) {
            frictionParameters.bristleStiffness = normalParameters.stiffness;
            frictionParameters.bristleDamping = normalParameters.damping;
        }
    }
    const auto blockA = bodyBlocks.find(&a);
    const auto blockB = bodyBlocks.find(&b);
    made->blockA = blockA != bodyBlocks.end() ? blockA->second : nullptr;
    made->blockB = blockB != bodyBlocks.end() ? blockB->second : nullptr;
    made->orderChanges = pair.orderChanges;
    return made;
}

template <int I, int J>
typename ForceCalculator<I, J>::LawResult ForceCalculator<I, J>::EvaluateLaws(OrderedRecord& entry) const
{
    // Passed over, the pair is still out of contact, and its forces were set to zero already.
    if (entry.passedOver && entry.zeroed)
        return LawResult::Untouched;
    const GeometryPair::ContactPair& pair = *entry.pair;
    // A pair that exchanged its geometries since its record was made measures from the other body now: its record
    // is made again first (on the calling thread, for the table of records changes).
    if (entry.record->orderChanges != pair.orderChanges)
        return LawResult::NewRecord;
    PairForceData& record = *entry.record;
    entry.zeroed = !pair.inContact;
    if (!pair.inContact) {
        record.output.frictionForce = Vector3{};
        record.output.normalForce = Vector3{};
        return LawResult::Apart;
    }
    record.contact.p1 = pair.firstPoint;
    record.contact.p2 = pair.secondPoint;
    record.contact.normal = pair.normal;
    // A pair still flagged in contact at a small gap is not pushed apart: the depth is max(0, -d), which
    // the laws read as |d| of a distance clipped at zero.
    record.contact.distance = std::min(pair.distance, 0.0);
    const bool evaluated = record.normalLaw.Evaluate();
    // Nor is it pulled together or pushed apart by the viscous part of a law that does not vanish at zero depth
    // (Kelvin-Voigt, or nDP = 0): across that gap a ball leaving a sticking Kelvin-Voigt plane was held back by
    // c δ' for the band's width and came off slower than the damped oscillator lets it go. No normal force, no
    // friction. A law with no value at zero depth (a model's function of δ that is undefined there) does not fail
    // the evaluation for such a pair either: its force is not asked for (the law has written the point's
    // kinematics, which the friction law reads, before it looked for its value).
    if (pair.distance > 0.0)
        record.output.normalForce = Vector3{};
    else if (!evaluated)
        return LawResult::Failed;
    if (!record.frictionLaw.Evaluate())
        return LawResult::Failed;
    if (pair.forceShare != 1.0) {
        record.output.normalForce *= pair.forceShare;
        record.output.frictionForce *= pair.forceShare;
    }
    return LawResult::Touching;
}

template <int I, int J>
void ForceCalculator<I, J>::StartLaws()
{
    const std::size_t count = evaluationOrder.size();
    lawResults.resize(count);
    pairSums.resize(count);
    lawFlags.unusual.store(false, std::memory_order_relaxed);
    lawFlags.regather.store(gatheredBlocks.size() != count || gatherStart.size() != blockList.size() + 1,
                            std::memory_order_relaxed);
}

template <int I, int J>
void ForceCalculator<I, J>::EvaluateEntries(std::size_t begin, std::size_t end)
{
    const bool compare = gatheredBlocks.size() == evaluationOrder.size();
    // Local copies: the results written below could otherwise be taken to change what the members name.
    OrderedRecord* const records = evaluationOrder.data();
    LawResult* const results = lawResults.data();
    const bool keep = keeping;
    bool newlySummed = false;
    const auto lawsOf = [&](std::size_t k) {
        OrderedRecord& entry = records[k];
        if (keep) {
            const PairForceData& held = *entry.record;
            KeptRecord kept{held.contact, held.output, {}, entry.zeroed};
            if constexpr (J == Model::kBrush) {
                kept.law.limit = held.frictionLaw.limit;
                kept.law.unsaturated = held.frictionLaw.unsaturated;
            }
            keptRecords.Put(k, kept);
            keptStamps[k] = keepStamp;
        }
        LawResult result = EvaluateLaws(entry);
        const PairForceData& record = *entry.record;
        if (result == LawResult::Touching && record.blockA && record.blockB) {
            PairSum& sum = pairSums[k];
            sum.force = record.output.normalForce + record.output.frictionForce;
            const Vector3& c = record.output.point;
            sum.momentA = cross(c - record.blockA->point, sum.force);
            sum.momentB = cross(c - record.blockB->point, sum.force);
            result = LawResult::Summed;
            // Only the summed entries are gathered: the record of an entry out of contact is not reached.
            if (compare && (gatheredBlocks[k].first != record.blockA || gatheredBlocks[k].second != record.blockB))
                lawFlags.regather.store(true, std::memory_order_relaxed);
        }
        // An entry summed now that was not summed before may be missing from its blocks' kept items.
        if (result == LawResult::Summed && results[k] != LawResult::Summed)
            newlySummed = true;
        results[k] = result;
        if (result != LawResult::Untouched && result != LawResult::Apart && result != LawResult::Summed)
            lawFlags.unusual.store(true, std::memory_order_relaxed);
    };
    // The entries whose laws run are found a batch at a time, then evaluated in their order with the records and
    // pairs of the entries a few places on fetched ahead: those lie apart from each other in memory.
    constexpr std::size_t kBatch = 64;
    constexpr std::size_t kAhead = 4;
    std::uint32_t due[kBatch];
    for (std::size_t k = begin; k < end;) {
        std::size_t dueCount = 0;
        for (; k < end; ++k) {
            // Most pairs are passed over out of contact: their zero forces stand, without a call.
            if (records[k].passedOver && records[k].zeroed) {
                results[k] = LawResult::Untouched;
                continue;
            }
            due[dueCount++] = static_cast<std::uint32_t>(k);
            if (dueCount == kBatch) {
                ++k;
                break;
            }
        }
        for (std::size_t i = 0; i < dueCount; ++i) {
            if (i + kAhead < dueCount) {
                const OrderedRecord& next = records[due[i + kAhead]];
                const char* const record = reinterpret_cast<const char*>(next.record);
                for (std::size_t line = 0; line < 4; ++line)
                    __builtin_prefetch(record + 64 * line);
                __builtin_prefetch(&next.pair->firstPoint);
                __builtin_prefetch(&next.pair->forceShare);
            }
            lawsOf(due[i]);
        }
    }
    if (newlySummed)
        keptStale.store(true, std::memory_order_relaxed);
}

template <int I, int J>
bool ForceCalculator<I, J>::ComputePairForces()
{
    // The laws of the pairs run on several threads, each record on one (every record is listed once per
    // evaluation, and a law reads only its own record and the bodies' motions); a normal law given by the model's
    // own functions runs on the calling thread. The forces are then added into the blocks on the calling thread in
    // the order of the pairs, as one thread evaluating them in turn would add them; the first law that failed
    // ends the evaluation there.
    // A touching pair's force and its moments about the two block points are worked out with its laws, so that
    // the calling thread only adds them; it steps over the pairs out of contact eight results at a time. Where
    // SyncPairForces found every entry as it stood, it evaluated the laws already, in its own loop.
    const std::size_t count = evaluationOrder.size();
    if (!lawsEvaluated || lawResults.size() != count) {
        StartLaws();
        // Each thread takes first the pairs it evaluated: a part of every list of the table (those its share of
        // the bodies owns), so that the floor's pairs, all in contact and gathered at the end, are spread over the
        // threads.
        const auto evaluate = [this](std::size_t begin, std::size_t end) { EvaluateEntries(begin, end); };
        if constexpr (I == Model::kUserDefined)
            evaluate(0, count);
        else if (const PartedShares* const shares = EvaluationShares(count))
            ForEachPartedChunk(*shares, evaluate);
        else
            ForEachChunk(count, evaluate);
    }
    lawsEvaluated = false;
    const std::atomic<bool>& unusual = lawFlags.unusual;
    const std::atomic<bool>& regather = lawFlags.regather;
    if (!unusual.load(std::memory_order_relaxed) && blockList.size() > 1) {
        // Every result is summed or without forces: each block gathers its pairs' sums on one thread, in the
        // order of the pairs.
        if (regather.load(std::memory_order_relaxed))
            BuildGatherLists();
        const std::size_t blocks = blockList.size();
        const int threads = BodyLoopThreads(blocks);
        // One thread lists the summed items first and adds those alone; on a team each block's thread takes the
        // kept items of its own gather list (keptItems), or walks the whole list where those may lack one, where
        // listing them would be a pass on one thread. All add the same sums in the same order.
        const bool listed = threads <= 1;
        if (listed)
            ListSummedItems();
        // On a team: each block's whole list walked where an entry may be summed that its kept items lack.
        bool walkWhole = false;
        if (!listed) {
            walkWhole = keptStale.exchange(false, std::memory_order_relaxed) ||
                        keptItems.size() != gatherEntries.size() || keptCounts.size() != blocks;
            if (walkWhole) {
                keptItems.resize(gatherEntries.size());
                keptCounts.resize(blocks);
            }
        }
        // Each block's sums from zero, as the serial sums below start, then written whole.
        const auto addInto = [this](Vector3& force, Vector3& moment, std::uint32_t item) [[gnu::always_inline]] {
            const PairSum& sum = pairSums[item >> 1];
            if ((item & 1u) == 0) {
                force -= sum.force;
                moment -= sum.momentA;
            } else {
                force += sum.force;
                moment += sum.momentB;
            }
        };
        const LawResult* const results = lawResults.data();
        const std::size_t entries = std::min(lawResults.size(), gatherSides.size() / 2);
        std::uint32_t* const kept = keptItems.data();
        const auto gatherListed = [&](std::size_t b) [[gnu::always_inline]] {
            Vector3 force;
            Vector3 moment;
            for (std::uint32_t at = summedStart[b]; at < summedStart[b + 1]; ++at)
                addInto(force, moment, summedItems[at]);
            CalculatorBlock& block = *blockList[b];
            block.force = force;
            block.moment = moment;
        };
        const auto gatherWhole = [&](std::size_t b) [[gnu::always_inline]] {
            Vector3 force;
            Vector3 moment;
            const std::uint32_t from = gatherStart[b];
            std::uint32_t next = from;
            for (std::uint32_t at = from; at < gatherStart[b + 1]; ++at) {
                const std::uint32_t item = gatherEntries[at];
                if ((item >> 1) < entries && results[item >> 1] == LawResult::Summed) {
                    addInto(force, moment, item);
                    kept[next++] = item;
                }
            }
            keptCounts[b] = next - from;
            CalculatorBlock& block = *blockList[b];
            block.force = force;
            block.moment = moment;
        };
        const auto gatherKept = [&](std::size_t b) [[gnu::always_inline]] {
            Vector3 force;
            Vector3 moment;
            const std::uint32_t from = gatherStart[b];
            const std::uint32_t to = from + keptCounts[b];
            for (std::uint32_t at = from; at < to; ++at) {
                const std::uint32_t item = kept[at];
                if ((item >> 1) < entries && results[item >> 1] == LawResult::Summed)
                    addInto(force, moment, item);
            }
            CalculatorBlock& block = *blockList[b];
            block.force = force;
            block.moment = moment;
        };
        // The blocks [begin, end) (of `order` where given), each gathered in the way chosen above.
        const auto gatherRange = [&](const std::uint32_t* order, std::size_t begin, std::size_t end) {
            if (listed) {
                for (std::size_t i = begin; i < end; ++i)
                    gatherListed(order ? order[i] : i);
            } else if (walkWhole) {
                for (std::size_t i = begin; i < end; ++i)
                    gatherWhole(order ? order[i] : i);
            } else {
                for (std::size_t i = begin; i < end; ++i)
                    gatherKept(order ? order[i] : i);
            }
        };
        // Where the pairs' shares follow their owners, each block on the thread whose even share of the blocks
        // holds it, as the bodies' loops share them (each thread gathers the pairs its own share mostly owns); else
        // on the thread of the middle entry of its list.
        const PartedShares* const laws = EvaluationShares(evaluationOrder.size());
        if ((laws == nullptr || !laws->byOwner) && GatherShares(threads)) {
            const std::uint32_t* const order = blockOrder.data();
            ForEachChunk(blocks, threads, blockShares.data(),
                         [&](std::size_t begin, std::size_t end) { gatherRange(order, begin, end); });
        } else if (following.each != nullptr && blocksInOrder && blocks == element->Blocks().size()) {
            // The element's loop over the blocks behind each group's sums, on the same thread.
            const std::size_t group = std::max<std::size_t>(following.group, 1);
            ForEachChunk((blocks + group - 1) / group, threads, nullptr,
                         [&](std::size_t begin, std::size_t end) {
                             const std::size_t first = begin * group;
                             const std::size_t last = std::min(blocks, end * group);
                             gatherRange(nullptr, first, last);
                             following.each(following.context, first, last);
                         },
                         std::max<std::size_t>(1, 8 / group));
            followed = true;
        } else {
            ForEachChunk(blocks, threads, nullptr,
                         [&](std::size_t begin, std::size_t end) { gatherRange(nullptr, begin, end); });
        }
        forcesSummed = true;
        return true;
    }
    ZeroBlockForces();
    for (std::size_t k = 0; k < count; ++k) {
        if (EightWithoutForces(lawResults.data(), k, count)) {
            k += 7;
            continue;
        }
        LawResult result = lawResults[k];
        if (result == LawResult::Summed) {
            const PairForceData& record = *evaluationOrder[k].record;
            const PairSum& sum = pairSums[k];
            record.blockA->force -= sum.force;
            record.blockA->moment -= sum.momentA;
            record.blockB->force += sum.force;
            record.blockB->moment += sum.momentB;
            continue;
        }
        if (result == LawResult::Untouched || result == LawResult::Apart)
            continue;
        OrderedRecord& entry = evaluationOrder[k];
        if (result == LawResult::NewRecord) {
            // The record's bodies, blocks and law state follow the pair (the old record's stamp is carried over).
            const std::uint64_t seen = entry.record->seenStamp;
            entry.record = MakeRecord(*entry.pair);
            entry.record->seenStamp = seen;
            result = EvaluateLaws(entry);
        }
        if (result == LawResult::Failed)
            return false;
        if (result != LawResult::Touching)
            continue;
        const GeometryPair::ContactPair& pair = *entry.pair;
        PairForceData& record = *entry.record;
        CalculatorBlock& blockA = record.blockA ? *record.blockA : *bodyBlocks.at(&BodyOf(pair.CurrentFirstGeometry()));
        CalculatorBlock& blockB =
            record.blockB ? *record.blockB : *bodyBlocks.at(&BodyOf(pair.CurrentSecondGeometry()));
        const Vector3 force = record.output.normalForce + record.output.frictionForce;
        const Vector3& c = record.output.point;
        blockA.force -= force;
        blockA.moment -= cross(c - blockA.point, force);
        blockB.force += force;
        blockB.moment += cross(c - blockB.point, force);
    }
    return true;
}

template <int I, int J>
void ForceCalculator<I, J>::BuildGatherLists()
{
    const std::size_t count = evaluationOrder.size();
    std::unordered_map<const CalculatorBlock*, std::uint32_t> index;
    index.reserve(blockList.size());
    for (std::size_t b = 0; b < blockList.size(); ++b)
        index.emplace(blockList[b], static_cast<std::uint32_t>(b));
    gatheredBlocks.resize(count);
    std::vector<std::uint32_t>& sides = gatherSides;
    sides.assign(2 * count, std::uint32_t(-1));
    // Each entry writes its own places, on the team: the records lie in the caches of the threads that made and
    // evaluated them. A block missing from the index is looked up again in turn below, which raises.
    std::atomic<bool> missing{false};
    ForEachChunk(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const PairForceData& record = *evaluationOrder[k].record;
            gatheredBlocks[k] = {record.blockA, record.blockB};
            if (!record.blockA || !record.blockB)
                continue;
            const auto a = index.find(record.blockA);
            const auto b = index.find(record.blockB);
            if (a == index.end() || b == index.end()) {
                missing.store(true, std::memory_order_relaxed);
                continue;
            }
            sides[2 * k] = a->second;
            sides[2 * k + 1] = b->second;
        }
    });
    if (missing.load(std::memory_order_relaxed)) {
        for (std::size_t k = 0; k < count; ++k) {
            const PairForceData& record = *evaluationOrder[k].record;
            if (!record.blockA || !record.blockB)
                continue;
            sides[2 * k] = index.at(record.blockA);
            sides[2 * k + 1] = index.at(record.blockB);
        }
    }
    // In the order of the entries, and for one entry its first block before its second: a pair between two
    // places of one block adds in the order one thread would.
    std::vector<std::uint32_t> next;
    ListByBucket(
        sides.size(), blockList.size(),
        [&sides](std::size_t item) {
            return sides[item] == std::uint32_t(-1) ? std::int64_t{-1} : std::int64_t{sides[item]};
        },
        gatherStart, gatherEntries, next);
    blockOrderThreads = 0;
    keptStale.store(true, std::memory_order_relaxed);
}

template <int I, int J>
void ForceCalculator<I, J>::ListSummedItems()
{
    const std::size_t count = lawResults.size();
    const std::size_t blocks = blockList.size();
    const std::uint32_t* const sides = gatherSides.data();
    const std::size_t entries = std::min(count, gatherSides.size() / 2);
    // The summed entries in their order (every result is summed, untouched or apart).
    summedEntries.clear();
    AppendSummed(lawResults.data(), entries, summedEntries);
    // Each block's items in the order of its gather list: by entry, and for one entry its first block first.
    summedStart.assign(blocks + 1, 0);
    for (const std::uint32_t entry : summedEntries) {
        for (std::size_t item = 2 * std::size_t{entry}; item <= 2 * std::size_t{entry} + 1; ++item) {
            if (sides[item] != std::uint32_t(-1))
                ++summedStart[sides[item] + 1];
        }
    }
    for (std::size_t b = 0; b < blocks; ++b)
        summedStart[b + 1] += summedStart[b];
    summedItems.resize(summedStart[blocks]);
    summedCursor.assign(summedStart.begin(), summedStart.end() - 1);
    for (const std::uint32_t entry : summedEntries) {
        for (std::size_t item = 2 * std::size_t{entry}; item <= 2 * std::size_t{entry} + 1; ++item) {
            if (sides[item] != std::uint32_t(-1))
                summedItems[summedCursor[sides[item]]++] = static_cast<std::uint32_t>(item);
        }
    }
}

template <int I, int J>
bool ForceCalculator<I, J>::GatherShares(int threads)
{
    const std::size_t blocks = blockList.size();
    const std::size_t count = evaluationOrder.size();
    if (threads <= 1 || count == 0 || gatherStart.size() != blocks + 1 || gatheredBlocks.size() != count)
        return false;
    if (blockOrderThreads == threads && blockOrder.size() == blocks)
        return true;
    const auto members = static_cast<std::size_t>(threads);
    // The thread of each block: the one whose share of the entries in the laws' loop holds the middle one of the
    // block's list (a block without entries by its place among the blocks).
    const PartedShares* laws = EvaluationShares(count);
    if (laws != nullptr && laws->Threads() != threads)
        laws = nullptr;
    std::vector<std::uint32_t> memberOf(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint32_t from = gatherStart[b];
        const std::uint32_t to = gatherStart[b + 1];
        std::size_t m = b * members / blocks;
        if (from < to && laws != nullptr) {
            m = laws->MemberOf(gatherEntries[from + (to - from) / 2] >> 1);
        } else if (from < to) {
            const std::size_t k = gatherEntries[from + (to - from) / 2] >> 1;
            m = std::min(members - 1, k * members / count);
            while (m + 1 < members && count * (m + 1) / members <= k)
                ++m;
            while (m > 0 && count * m / members > k)
                --m;
        }
        memberOf[b] = static_cast<std::uint32_t>(m);
    }
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> next;
    ListByBucket(
        blocks, members, [&memberOf](std::size_t b) { return std::int64_t{memberOf[b]}; }, starts, blockOrder, next);
    blockShares.assign(starts.begin(), starts.end());
    blockOrderThreads = threads;
    return true;
}

template <int I, int J>
void ForceCalculator<I, J>::AdvanceStep()
{
    // A calculator whose preparation failed before the manifold existed has nothing to step.
    forcesSummed = false;
    if (!manifold)
        return;
    // A geometry pair counts its steps only for the periodic global search; while that is off (the default) its
    // AdvanceStep changes nothing, and the walk over every tracked pair is left out.
    if (calcSettings().is_check_global_minimum_distance)
        ForEachTrackedPair(*manifold, [](auto& pair) { pair.AdvanceStep(); });
    if constexpr (J == Model::kBrush) {
        for (auto& [key, entry] : pairForces) {
            entry.data->frictionLaw.Step(entry.pair->inContact);
        }
    }
}

template <int I, int J>
void ForceCalculator<I, J>::ResetTracking()
{
    forcesSummed = false;
    if (!manifold)
        return;
    ForEachTrackedPair(*manifold, [](auto& pair) { pair.startPointFound = false; });
    if constexpr (J == Model::kBrush) {
        for (auto& [key, entry] : pairForces) {
            entry.data->frictionLaw.Reset();
        }
    }
}

namespace {

// The normal law's force as a number; NaN where the law has none (beyond its limit depth).
template <class Law, class Data>
double LawForce(const Data& data, double depth, double rate)
{
    if constexpr (std::is_same_v<decltype(Law::Force(data, depth, rate)), double>) {
        return Law::Force(data, depth, rate);
    } else {
        const auto f = Law::Force(data, depth, rate);
        return f ? *f : std::numeric_limits<double>::quiet_NaN();
    }
}

// The derivative of g at x by central differences of step e, one-sided where g has no value on one side; 0
// where it has none.
template <class G>
double Derivative(const G& g, double x, double e)
{
    const double up = g(x + e), down = g(x - e);
    if (std::isfinite(up) && std::isfinite(down))
        return (up - down) / (2 * e);
    const double here = g(x);
    if (std::isfinite(up) && std::isfinite(here))
        return (up - here) / e;
    if (std::isfinite(down) && std::isfinite(here))
        return (here - down) / e;
    return 0;
}

// a I + b n nᵀ.
Matrix3 AlongNormal(double a, double b, const Vector3& n)
{
    Matrix3 m;
    for (std::uint8_t i = 0; i < 3; ++i)
        for (std::uint8_t j = 0; j < 3; ++j)
            m.m[3 * i + j] = (i == j ? a : 0.0) + b * n.element(i) * n.element(j);
    return m;
}

// The turning of the normal and the motion of the contact point where the pair's geometries give them in closed
// form: two spheres (the normal runs from centre to centre, the point is the middle of the surface points on that
// line) and a sphere on a plane (the normal stays, the point lies half the distance from the sphere's surface).
void LinearisePointMotion(const GeometryPair::ContactPair& pair, const Model::ContactPointData& contact,
                          const Model::ContactPointOutput& output, ContactLinearisation& l)
{
    // By address: the pairs are linearised on several threads, and a geometry many of them share (a floor) would
    // have its reference count written by all of them.
    const auto* const first = pair.CurrentGeometryOf(0);
    const auto* const second = pair.CurrentGeometryOf(1);
    if (!first || !second)
        return;
    const Vector3& n = contact.normal;
    const bool sphereA = first->Kind() == Geometry::GeometryKind::Sphere;
    const bool sphereB = second->Kind() == Geometry::GeometryKind::Sphere;
    l.force = output.normalForce + output.frictionForce;
    if (sphereA && sphereB) {
        const Vector3& centreA = first->Placement().origin;
        const Vector3& centreB = second->Placement().origin;
        const double apart = length(centreB - centreA);
        if (!(apart > 0))
            return;
        l.turns = true;
        l.centreA = centreA;
        l.centreB = centreB;
        l.turning = dot(n, output.normalForce) / apart;
        l.rateTurning = Model::TangentialPart(output.relativeVelocity, n) * (-1 / apart);
        // c = (cA + cB)/2 + (rA − rB)/2 n, the normal turning by (I − n nᵀ)(δcB − δcA)/L.
        const double radiusA = std::abs(dot(contact.p1 - centreA, n));
        const double radiusB = std::abs(dot(contact.p2 - centreB, n));
        const double turn = 0.5 * (radiusA - radiusB) / apart;
        l.shifts = true;
        l.shift[0] = AlongNormal(0.5 - turn, turn, n);
        l.shift[1] = AlongNormal(0.5 + turn, -turn, n);
        l.shiftPoint[0] = centreA;
        l.shiftPoint[1] = centreB;
        return;
    }
    const bool planeA = first->Kind() == Geometry::GeometryKind::RGKPlane;
    const bool planeB = second->Kind() == Geometry::GeometryKind::RGKPlane;
    if ((sphereA && planeB) || (planeA && sphereB)) {
        // The sphere's surface point moves with its centre; the point half the distance from it along n.
        const int sphere = sphereA ? 0 : 1;
        l.shifts = true;
        l.shift[sphere] = AlongNormal(1.0, -0.5, n);
        l.shift[1 - sphere] = AlongNormal(0.0, 0.5, n);
        l.shiftPoint[sphere] = (sphereA ? first : second)->Placement().origin;
        l.shiftPoint[1 - sphere] = output.point;
    }
}

// NearBlockPairs' count of near entries per run of entries, then the runs' first places (storage kept per calling
// thread).
std::vector<std::uint32_t>& NearRunScratch()
{
    thread_local std::vector<std::uint32_t> counts;
    return counts;
}

}  // namespace

template <int I, int J>
void ForceCalculator<I, J>::NearBlockPairs(
    double gap, std::vector<std::pair<const CalculatorBlock*, const CalculatorBlock*>>& out) const
{
    out.clear();
    // Each entry's record and pair lie apart in memory, mostly in the cache of the thread that evaluated them: the
    // entries are looked at on the team, each thread writing the block pairs of its entries into their places and
    // counting them per run of entries, and then gathered in the entries' order on the team, each run's into its
    // place in `out`.
    const std::size_t count = evaluationOrder.size();
    using BlockPair = std::pair<const CalculatorBlock*, const CalculatorBlock*>;
    const auto near = [&](const OrderedRecord& entry) {
        return entry.record->blockA && entry.record->blockB && (entry.pair->inContact || entry.pair->distance < gap);
    };
    if (ForEachChunkThreads(count) <= 1) {
        for (const OrderedRecord& entry : evaluationOrder)
            if (near(entry))
                out.emplace_back(entry.record->blockA, entry.record->blockB);
        return;
    }
    nearBlocks.resize(count);
    BlockPair* const places = nearBlocks.data();
    const OrderedRecord* const records = evaluationOrder.data();
    // The entries in runs of kNearRun: each run's near entries counted where they are looked at, then each run's
    // copied on the team into its place in `out`, after those of the runs before it.
    constexpr std::size_t kNearRun = 512;
    const std::size_t runs = (count + kNearRun - 1) / kNearRun;
    std::vector<std::uint32_t>& nearInRun = NearRunScratch();
    nearInRun.assign(runs + 1, 0);
    std::uint32_t* const inRun = nearInRun.data();
    const auto look = [&](std::size_t begin, std::size_t end) {
        std::uint32_t found = 0;
        for (std::size_t k = begin; k < end; ++k) {
            const bool isNear = near(records[k]);
            places[k] =
                isNear ? BlockPair{records[k].record->blockA, records[k].record->blockB} : BlockPair{nullptr, nullptr};
            found += isNear ? 1 : 0;
            // A run's count once the chunk leaves it (a run may take several chunks, on several threads).
            if (k + 1 == end || (k + 1) % kNearRun == 0) {
                if (found > 0)
                    std::atomic_ref<std::uint32_t>(inRun[k / kNearRun]).fetch_add(found, std::memory_order_relaxed);
                found = 0;
            }
        }
    };
    if (const PartedShares* const shares = EvaluationShares(count))
        ForEachPartedChunk(*shares, look);
    else
        ForEachChunk(count, look);
    // The runs' first places, the last one the count.
    std::uint32_t listed = 0;
    for (std::size_t r = 0; r <= runs; ++r) {
        const std::uint32_t inThisRun = inRun[r];
        inRun[r] = listed;
        listed += inThisRun;
    }
    out.resize(listed);
    BlockPair* const gathered = out.data();
    ForEachChunk(
        runs,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t r = begin; r < end; ++r) {
                std::size_t at = inRun[r];
                const std::size_t last = std::min(count, (r + 1) * kNearRun);
                for (std::size_t k = r * kNearRun; k < last; ++k)
                    if (places[k].first != nullptr)
                        gathered[at++] = places[k];
            }
        },
        1);
}

template <int I, int J>
void ForceCalculator<I, J>::LineariseEntry(const OrderedRecord& entry, ContactLinearisation& l) const
{
    const GeometryPair::ContactPair& pair = *entry.pair;
    const PairForceData& record = *entry.record;
    const Vector3& n = record.contact.normal;
    const double depth = std::abs(record.contact.distance);
    const double rate = -dot(n, record.output.relativeVelocity);
    const double share = pair.forceShare;
    l.blockA = record.blockA;
    l.blockB = record.blockB;
    l.point = record.output.point;
    l.normal = n;
    const double f = LawForce<NormalLaw>(normalParameters, depth, rate);
    // A law held at zero (no pulling) has no derivative there; nor has a pair held in contact across a gap, which
    // carries no force at any rate or gap within the band.
    if (pair.distance <= 0.0 && std::isfinite(f) && !(noTension && f <= 0)) {
        l.stiffness = share * Derivative([&](double d) { return LawForce<NormalLaw>(normalParameters, d, rate); },
                                         depth, std::max(1e-12, 1e-6 * depth));
        l.damping = share * Derivative([&](double r) { return LawForce<NormalLaw>(normalParameters, depth, r); }, rate,
                                       std::max(1e-9, 1e-6 * std::abs(rate)));
    }
    if constexpr (J == Model::kCoulomb) {
        const double normalForce = length(record.output.normalForce);
        if (normalForce > 0) {
            l.frictionRatio = record.output.frictionForce * (1 / normalForce);
            const Vector3 slip = record.output.relativeVelocity - n * dot(n, record.output.relativeVelocity);
            const double speed = length(slip);
            // At rest the secant is the coefficient's slope there: 1.5 μs / vStick of the regularised law.
            // Along the slip the secant stands for the slope as well (0 beyond vSlide): a correction that runs
            // from sliding into sticking, where the slope is that steep, would otherwise meet no damping.
            l.tangentialDamping = speed > 1e-8 ? length(record.output.frictionForce) / speed
                                  : frictionParameters.vStick > 0
                                      ? 1.5 * frictionParameters.muStatic * normalForce / frictionParameters.vStick
                                      : 0.0;
        }
    }
    if constexpr (J == Model::kBrush) {
        // A bristle held by its limit gives μ N (k_r μ N sticking) along its stretch: a share of the normal force,
        // as Coulomb friction. Within the limit it is its spring and its damper against the slip: the damper is
        // the slip's secant (the spring's part waits for the step). Without it the Newton matrix of an implicit
        // method had nothing against the slip when a sliding ball's brush took hold, and the iteration ran out.
        const double normalForce = length(record.output.normalForce);
        const Model::Brush& law = record.frictionLaw;
        if (normalForce > 0 && law.state != Model::Brush::kNoAnchor) {
            if (law.Saturated())
                l.frictionRatio = record.output.frictionForce * (1 / normalForce);
            else
                l.tangentialDamping = share * frictionParameters.bristleDamping;
        }
    }
    LinearisePointMotion(pair, record.contact, record.output, l);
}

template <int I, int J>
void ForceCalculator<I, J>::Linearise(WrittenRecords<ContactLinearisation>& out) const
{
    const std::size_t count = evaluationOrder.size();
    linearisedByParts = false;
    if (!forcesSummed || lawResults.size() != count || I == Model::kUserDefined) {
        const auto touching = [](const OrderedRecord& entry) {
            return entry.pair->inContact && entry.record->blockA && entry.record->blockB;
        };
        out.Resize(static_cast<std::size_t>(std::count_if(evaluationOrder.begin(), evaluationOrder.end(), touching)));
        std::size_t at = 0;
        for (const OrderedRecord& entry : evaluationOrder) {
            if (!touching(entry))
                continue;
            ContactLinearisation l;
            LineariseEntry(entry, l);
            out.Put(at++, l);
        }
        out.Made(at);
        return;
    }
    // The last force computation summed exactly the entries in contact with both blocks (every other result was
    // one without forces): those are listed in their order from the results, then linearised on several threads,
    // each into its own place.
    linearisedEntries.clear();
    AppendSummed(lawResults.data(), count, linearisedEntries);
    // Every place is written whole, by the thread that linearises its entry. Each thread takes the entries of its
    // share of the laws' loop (the pair evaluation's shares where it took them, else even shares of all the entries),
    // whose records it wrote there.
    const std::size_t listed = linearisedEntries.size();
    out.Resize(listed);
    const int threads = ForEachChunkThreads(listed);
    const bool alongLaws = threads > 1 && threads == ForEachChunkThreads(count);
    const PartedShares* const laws = alongLaws ? EvaluationShares(count) : nullptr;
    const auto linearise = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            ContactLinearisation l;
            LineariseEntry(evaluationOrder[linearisedEntries[i]], l);
            out.Put(i, l);
        }
    };
    if (laws != nullptr && laws->Threads() == threads) {
        // The laws' loop took the evaluation's shares: each part of them as the places of its entries.
        const auto place = [this](std::size_t k) {
            return static_cast<std::size_t>(std::lower_bound(linearisedEntries.begin(), linearisedEntries.end(), k) -
                                            linearisedEntries.begin());
        };
        linearisedParts.Clear();
        for (std::size_t m = 0; m < static_cast<std::size_t>(threads); ++m) {
            linearisedParts.bounds.push_back(linearisedParts.NextPosition());
            for (const PartedShares::Part& part : laws->parts) {
                if (part.position >= laws->bounds[m] && part.position < laws->bounds[m + 1])
                    linearisedParts.Append(place(part.first), place(part.last));
            }
        }
        linearisedParts.bounds.push_back(listed);
        ForEachPartedChunk(linearisedParts, linearise);
        out.Made(listed);
        linearisedByParts = true;
        return;
    }
    if (alongLaws) {
        const auto members = static_cast<std::size_t>(threads);
        linearisedShares.resize(members + 1);
        for (std::size_t m = 0; m < members; ++m)
            linearisedShares[m] = static_cast<std::size_t>(
                std::lower_bound(linearisedEntries.begin(), linearisedEntries.end(), count * m / members) -
                linearisedEntries.begin());
        linearisedShares[members] = listed;
    }
    ForEachChunk(listed, threads, alongLaws ? linearisedShares.data() : nullptr, linearise);
    out.Made(listed);
}

template <int I, int J>
const PartedShares* ForceCalculator<I, J>::EvaluationShares(std::size_t count) const
{
    if (!manifold || count == 0)
        return nullptr;
    const Domain::CalcTopologyPairsData& table = manifold->evaluatedPairs;
    const PartedShares& shares = table.evaluationShares;
    if (shares.Threads() < 2 || shares.Items() != count || table.pairs.size() != count ||
        shares.Threads() != ForEachChunkThreads(count))
        return nullptr;
    return &shares;
}

namespace {

struct KeyHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const
    {
        // Boost's hash_combine of the two values into seed 0.
        std::size_t seed = 0;
        seed ^= std::hash<std::uint64_t>{}(key.first) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
        seed ^= std::hash<std::uint64_t>{}(key.second) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
        return seed;
    }
};

using CreatorTable = std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, ForceCalculatorCreator, KeyHash>;

template <int I, int J>
void AddCreator(CreatorTable& table)
{
    table.emplace(std::make_pair(std::uint64_t{I}, std::uint64_t{J}), &ForceCalculator<I, J>::Create);
}

CreatorTable BuildForceCalculatorFactories()
{
    CreatorTable table;
    AddCreator<0, 0>(table);
    AddCreator<1, 0>(table);
    AddCreator<2, 0>(table);
    AddCreator<0, 1>(table);
    AddCreator<1, 1>(table);
    AddCreator<2, 1>(table);
    AddCreator<0, 2>(table);
    AddCreator<1, 2>(table);
    AddCreator<2, 2>(table);
    // A normal law given by the model's own functions runs on the calling thread like the others.
    AddCreator<3, 0>(table);
    AddCreator<3, 1>(table);
    AddCreator<3, 2>(table);
    return table;
}

}  // namespace

const ForceCalculatorCreator& FindForceCalculatorCreator(std::uint64_t normalKind, std::uint64_t frictionKind)
{
    static const CreatorTable table = BuildForceCalculatorFactories();
    return table.at(std::make_pair(normalKind, frictionKind));
}

std::unique_ptr<IForceCalculator> CreateForceCalculator(ContactElementAccess& element, std::uint64_t normalKind,
                                                        std::uint64_t frictionKind, const std::any& normal,
                                                        const std::any& friction, bool noTension)
{
    return FindForceCalculatorCreator(normalKind, frictionKind)(element, normal, friction, noTension);
}

template class ForceCalculator<0, 0>;
template class ForceCalculator<0, 1>;
template class ForceCalculator<0, 2>;
template class ForceCalculator<1, 0>;
template class ForceCalculator<1, 1>;
template class ForceCalculator<1, 2>;
template class ForceCalculator<2, 0>;
template class ForceCalculator<2, 1>;
template class ForceCalculator<2, 2>;
template class ForceCalculator<3, 0>;
template class ForceCalculator<3, 1>;
template class ForceCalculator<3, 2>;

}  // namespace Mekvora::Contact
