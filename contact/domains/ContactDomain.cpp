/*
 * Creates contact domains through a table keyed by kind and mask, and maintains the pair tables
 * their searches fill. A refill runs from BeginRefill through Put, PutSame, or SameAhead and Ahead
 * tests followed by MoveOn, to EndRefill; the counters in written give each list's next entry, so
 * an entry that already holds the right pair stays untouched. EndRefill moves the surplus into
 * cutEntries, from which Append and AppendMarked take pairs back, at the position cutPassed gives,
 * until DropCutEntries. The sphere-sphere mark vectors run parallel to the sphereSphere list and
 * are written and trimmed along with it.
 */
#include "contact/domains/ContactDomain.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "base/EvaluationTeam.h"
#include "contact/domains/DomainCreators.h"

namespace Mekvora::Contact::Domain {

namespace {

// The fewest appends a thread of the team takes at a time.
constexpr std::size_t kAppendsPerChunk = 512;

// Each step can be reversed (the multiplier is odd, and a shift-xor loses no bits), so two
// different inputs never give the same 64-bit result.
std::uint64_t Mix(std::uint64_t x)
{
    constexpr std::uint64_t m = 0xE9846AF9B1A615DULL;
    x ^= x >> 32;
    x *= m;
    x ^= x >> 32;
    x *= m;
    x ^= x >> 28;
    return x;
}

struct Key {
    std::int32_t kind = 0;
    std::uint64_t mask = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const { return static_cast<std::size_t>(DomainKeyHash(key.kind, key.mask)); }
};

using Table = std::unordered_map<Key, DomainCreator, KeyHash>;

// Kind 0 for every mask with a class, then kind 1, then kind 2.
void BuildContactDomainFactories(Table& table)
{
    const std::pair<std::int32_t, DomainCreator (*)(std::uint64_t)> kinds[] = {
        {DomainKind::Infinite, &InfiniteDomainCreator},
        {DomainKind::Simple, &SimpleDomainCreator},
        {DomainKind::RegularMesh, &RegularMeshDomainCreator},
    };
    for (const auto& [kind, creatorOf] : kinds) {
        // Mask 16 is skipped by HasDomainClass, which leaves 29 masks for each of the three kinds,
        // 87 keys in all.
        for (std::uint64_t mask = 1; mask <= 30; ++mask) {
            if (HasDomainClass(mask)) {
                table.emplace(Key{kind, mask}, creatorOf(mask));
            }
        }
    }
}

const Table& Factories()
{
    // Built on the first call; the language guarantees that threads arriving together wait for
    // that one initialisation. The table is const afterwards, so lookups need no lock.
    static const Table table = [] {
        Table t;
        BuildContactDomainFactories(t);
        return t;
    }();
    return table;
}

}  // namespace

std::uint64_t DomainKeyHash(std::int32_t kind, std::uint64_t mask)
{
    const auto widened = static_cast<std::uint64_t>(static_cast<std::int64_t>(kind));
    // The kind is mixed before the mask is added: with a plain sum, kind 0 with mask 2 and kind 1
    // with mask 1 would hash alike.
    return Mix(Mix(widened + 0x9E3779B9ULL) + 0x9E3779B9ULL + mask);
}

std::size_t DomainFactoryCount() { return Factories().size(); }

const TopologyList& DispatchedTopologiesData::List(int bitPosition) const
{
    // The argument is a bit position, not a mask bit: points are position 4, although their bit
    // has the value 16.
    switch (bitPosition) {
    case 0: return bodies;
    case 1: return spheres;
    case 2: return sphereLines;
    case 3: return superEllipsoids;
    case 4: return points;
    default: throw std::out_of_range("dispatched topology list " + std::to_string(bitPosition));
    }
}

TopologyList& DispatchedTopologiesData::List(int bitPosition)
{
    // Casting const away is allowed here because this overload is reached only through a non-const
    // object.
    return const_cast<TopologyList&>(std::as_const(*this).List(bitPosition));
}

bool PairListPresent(std::uint64_t mask, std::size_t index)
{
    using namespace KindBit;
    // Needs every bit asked for, not just one of them. Mask 5 (bodies and sphere-lines) therefore
    // has the lists Pairs, BodyBody, BodyDiscreteElement and SphereLineSphereLine, and no others.
    const auto has = [mask](std::uint64_t bits) { return (mask & bits) == bits; };
    switch (index) {
    case PairListIndex::Pairs: return true;
    case PairListIndex::BodyBody: return has(Bodies);
    // This list is shared by three couples of kinds, so one discrete kind beside the bodies is
    // enough.
    case PairListIndex::BodyDiscreteElement: return has(Bodies) && (mask & DiscreteElements) != 0;
    case PairListIndex::BodyPoint: return has(Bodies | Points);
    case PairListIndex::SphereSphere: return has(Spheres);
    case PairListIndex::SphereLineSphereLine: return has(SphereLines);
    case PairListIndex::SuperEllipsoidSuperEllipsoid: return has(SuperEllipsoids);
    case PairListIndex::SphereSphereLine: return has(Spheres | SphereLines);
    case PairListIndex::SphereSuperEllipsoid: return has(Spheres | SuperEllipsoids);
    case PairListIndex::SphereLineSuperEllipsoid: return has(SphereLines | SuperEllipsoids);
    case PairListIndex::SpherePoint: return has(Spheres | Points);
    case PairListIndex::SphereLinePoint: return has(SphereLines | Points);
    case PairListIndex::SuperEllipsoidPoint: return has(SuperEllipsoids | Points);
    default: return false;
    }
}

PairList& CalcTopologyPairsData::List(std::size_t index)
{
    return const_cast<PairList&>(std::as_const(*this).List(index));
}

const PairList& CalcTopologyPairsData::List(std::size_t index) const
{
    // The order must follow PairListIndex exactly, since the index selects the member directly. An
    // entry forgotten at the end would compile and leave a null member pointer.
    static constexpr PairList CalcTopologyPairsData::*lists[PairListIndex::Count] = {
        &CalcTopologyPairsData::pairs,
        &CalcTopologyPairsData::bodyBody,
        &CalcTopologyPairsData::bodyDiscreteElement,
        &CalcTopologyPairsData::bodyPoint,
        &CalcTopologyPairsData::sphereSphere,
        &CalcTopologyPairsData::sphereLineSphereLine,
        &CalcTopologyPairsData::superEllipsoidSuperEllipsoid,
        &CalcTopologyPairsData::sphereSphereLine,
        &CalcTopologyPairsData::sphereSuperEllipsoid,
        &CalcTopologyPairsData::sphereLineSuperEllipsoid,
        &CalcTopologyPairsData::spherePoint,
        &CalcTopologyPairsData::sphereLinePoint,
        &CalcTopologyPairsData::superEllipsoidPoint,
    };
    if (index >= PairListIndex::Count) {
        throw std::out_of_range("pair list " + std::to_string(index));
    }
    return this->*lists[index];
}

void CalcTopologyPairsData::Append(std::size_t index, const PairPtr& pair)
{
    PairList& list = List(index);
    PairList& cut = cutEntries[index];
    std::size_t& passed = cutPassed[index];
    // Matching is by place, not by search: the n-th append after a refill is compared only with
    // the n-th cut entry. With A, B, C cut and A, X, C appended, A and C are moved back and X is
    // copied.
    if (passed < cut.size() && cut[passed].get() == pair.get()) {
        list.push_back(std::move(cut[passed]));
    } else {
        list.push_back(pair);
    }
    // Advances on a mismatch too, so that later appends stay aligned with their own places. It may
    // run past the end of the cut entries, after which every append copies.
    ++passed;
}

void CalcTopologyPairsData::AppendMarked(std::size_t index, const PairList& listed, const std::uint8_t* marks,
                                         std::size_t count)
{
    // Here both targets are the same list, so the two appends of each pair must alternate, which
    // the separate filling below would not reproduce.
    if (index == PairListIndex::Pairs) {
        for (std::size_t k = 0; k < count; ++k) {
            if (marks[k] != 0) {
                Append(PairListIndex::Pairs, listed[k]);
                Append(index, listed[k]);
            }
        }
        return;
    }
    // The two lists take their appends apart from each other, each in the order of the marks: the i-th marked
    // candidate goes to the i-th new entry of each list, from the i-th cut entry past those already passed where
    // that one held it. The entries are written on the team, each on one thread (copying a pair touches only its
    // own counts).
    appendOrder.clear();
    // Turns the marks into a dense list so that each append knows its place beforehand: marks 0,
    // 1, 0, 1 give the order 1, 3, and candidate 3 becomes the second new entry.
    for (std::size_t k = 0; k < count; ++k) {
        if (marks[k] != 0) {
            appendOrder.push_back(static_cast<std::uint32_t>(k));
        }
    }
    const std::size_t appended = appendOrder.size();
    if (appended == 0) {
        return;
    }
    struct Target {
        PairPtr* entries;
        PairPtr* cut;
        std::size_t cutCount;
        std::size_t passed;
    };
    std::array<Target, 2> targets{};
    std::size_t targetCount = 0;
    const std::size_t indices[2] = {PairListIndex::Pairs, index};
    const std::uint32_t* const order = appendOrder.data();
    const PairPtr* const candidates = listed.data();
    for (const std::size_t target : indices) {
        PairList& list = List(target);
        PairList& cut = cutEntries[target];
        // A list the refill cut whole (EndRefill handed its storage to the cut entries) that takes back every cut
        // entry in its order gets its storage back, without a single entry moved.
        if (list.empty() && cutPassed[target] == 0 && cut.size() == appended) {
            std::size_t same = 0;
            while (same < appended && cut[same].get() == candidates[order[same]].get()) {
                ++same;
            }
            // A single differing pair rules the swap out, and the list is then filled entry by
            // entry like any other.
            if (same == appended) {
                list.swap(cut);
                continue;
            }
        }
        // The list grows to its final size before the team starts, so threads only assign to
        // existing, distinct entries and no reallocation happens under them. The data pointer is
        // taken after the resize because the resize may move the storage.
        const std::size_t base = list.size();
        list.resize(base + appended);
        targets[targetCount++] = Target{list.data() + base, cut.data(), cut.size(), cutPassed[target]};
    }
    // Each i stands for one new entry and one cut entry per target, so chunks that do not overlap
    // never touch the same entry. The targets are captured by reference, so the job must be over
    // before this function returns.
    const auto write = [&targets, targetCount, order, candidates](std::size_t begin, std::size_t end) {
        for (std::size_t t = 0; t < targetCount; ++t) {
            const Target& target = targets[t];
            for (std::size_t i = begin; i < end; ++i) {
                const PairPtr& pair = candidates[order[i]];
                // With 2 appends already passed, new entry 3 is compared with cut entry 5.
                const std::size_t at = target.passed + i;
                if (at < target.cutCount && target.cut[at].get() == pair.get()) {
                    target.entries[i] = std::move(target.cut[at]);
                } else {
                    target.entries[i] = pair;
                }
            }
        }
    };
    // Zero when both lists got their storage back by the swap.
    if (targetCount > 0) {
        // A few hundred moves take a microsecond or two on one thread, less than the team takes to join a job.
        ForEachChunk(appended, write, kAppendsPerChunk);
    }
    for (const std::size_t target : indices) {
        // Counts for swapped lists as well. Their cut entries are now empty, so further appends
        // simply copy.
        cutPassed[target] += appended;
    }
}

// Entries and positions must be reset together: a position left over would make the next appends
// compare with the wrong cut entries.
void CalcTopologyPairsData::DropCutEntries()
{
    for (std::size_t index = 0; index < PairListIndex::Count; ++index) {
        cutEntries[index].clear();
        cutPassed[index] = 0;
    }
}

void CalcTopologyPairsData::ClearSearchedPairs()
{
    DropCutEntries();
    // Relies on the sphere-point and sphere-sphere searches running first, so that their pairs
    // lead the common list. With 3 and 5 of them, the first 8 entries stay.
    const std::size_t kept = sphereSphere.size() + spherePoint.size();
    if (pairs.size() > kept) {
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(kept), pairs.end());
    }
    for (PairList* list : {&bodyBody, &bodyDiscreteElement, &bodyPoint, &sphereLineSphereLine,
                           &superEllipsoidSuperEllipsoid, &sphereSphereLine, &sphereSuperEllipsoid,
                           &sphereLineSuperEllipsoid, &sphereLinePoint, &superEllipsoidPoint}) {
        list->clear();
    }
}

ContactDomain::~ContactDomain() = default;

std::unique_ptr<ContactDomain> ContactDomain::Create(std::int32_t kind, std::uint64_t mask,
                                                     const TopologyList& topologies,
                                                     const DispatchedTopologiesData& dispatched,
                                                     CalcTopologyPairsData& candidatePairs,
                                                     CalcTopologyPairsData& evaluatedPairs, const SurfacePtr& surface)
{
    const auto& table = Factories();
    const auto found = table.find(Key{kind, mask});
    // Masks 0, 16 and above 30 end here, as does any kind other than 0, 1 and 2.
    if (found == table.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second(topologies, dispatched, candidatePairs, evaluatedPairs, surface);
}

void CalcTopologyPairsData::BeginRefill()
{
    DropCutEntries();
    // Only the counters go back to zero; the old entries stay in place to be compared with the new
    // search's pairs.
    written.fill(0);
    refilling = true;
}

void CalcTopologyPairsData::EndRefill()
{
    // Makes a repeated call harmless to the contents: entries appended since the refill ended lie
    // beyond the written counts and would otherwise be cut.
    if (!refilling) {
        return;
    }
    for (std::size_t index = 0; index < PairListIndex::Count; ++index) {
        PairList& list = List(index);
        PairList& cut = cutEntries[index];
        cut.clear();
        cutPassed[index] = 0;
        if (written[index] == 0 && !list.empty()) {
            // Cut whole: the list's storage becomes the cut entries' (emptied above), and no entry is touched.
            cut.swap(list);
        } else if (written[index] < list.size()) {
            // Moved out: no reference count changes until they are let go.
            const auto from = list.begin() + static_cast<std::ptrdiff_t>(written[index]);
            cut.assign(std::make_move_iterator(from), std::make_move_iterator(list.end()));
            list.erase(from, list.end());
        }
    }
    // The marks may still have the length of a longer earlier search. They are only ever shortened
    // here, since pairs listed by Append have no marks.
    if (sphereSphereApart.size() > sphereSphere.size()) {
        sphereSphereApart.resize(sphereSphere.size());
    }
    if (sphereSphereSettled.size() > sphereSphere.size()) {
        sphereSphereSettled.resize(sphereSphere.size());
    }
    if (sphereSphereInPairs.size() > sphereSphere.size()) {
        sphereSphereInPairs.resize(sphereSphere.size());
    }
    refilling = false;
}

namespace {

// True when the entry already held the pair.
template <class P>
bool PutInto(PairList& list, std::size_t& count, P&& pair)
{
    bool kept = false;
    if (count < list.size()) {
        // Compares addresses only: the pair's own block is not touched when it is already there.
        kept = list[count] == pair;
        if (!kept) {
            list[count] = std::forward<P>(pair);
        }
    } else {
        // Past the old entries the list grows, and from then on the count equals its size.
        list.push_back(std::forward<P>(pair));
    }
    ++count;
    return kept;
}

// Writes the entry's value, growing the marks with zeros up to it.
template <class T>
void SetMark(std::vector<T>& marks, std::size_t at, T value)
{
    // With 3 marks and a value for entry 5, entries 3 and 4 are filled with 0 and the value is
    // appended as the sixth. For the apart and settled marks, 0 is the value that has a pair
    // evaluated.
    if (marks.size() < at) {
        marks.resize(at, 0);
    }
    if (at < marks.size()) {
        marks[at] = value;
    } else {
        marks.push_back(value);
    }
}

}  // namespace

void CalcTopologyPairsData::Put(std::size_t index, const PairPtr& pair) { Put(index, pair, false); }

void CalcTopologyPairsData::Put(std::size_t index, const PairPtr& pair, bool apart)
{
    PutPair(index, pair, pair, apart);
}

void CalcTopologyPairsData::Put(std::size_t index, PairPtr&& forPairs, PairPtr&& forKind, bool apart)
{
    // Both arguments are moved from, so they must be two separate pointer objects; with one object
    // for both, the second list would receive null.
    PutPair<PairPtr>(index, std::move(forPairs), std::move(forKind), apart);
}

template <class P>
void CalcTopologyPairsData::PutPair(std::size_t index, P&& forPairs, P&& forKind, bool apart)
{
    PairList& perKind = List(index);
    // The entry the pair takes in its per-kind list.
    const std::size_t at = refilling ? written[index] : perKind.size();
    // Both positions are read before the pair is listed, because listing it advances them. With 12
    // pairs and 4 sphere-sphere pairs written, mark 4 records index 12.
    const bool sphereSphereEntry = index == PairListIndex::SphereSphere;
    if (sphereSphereEntry) {
        SetMark<std::uint8_t>(sphereSphereApart, at, apart ? 1 : 0);
        const std::size_t inPairs = refilling ? written[PairListIndex::Pairs] : pairs.size();
        SetMark<std::uint32_t>(sphereSphereInPairs, at, static_cast<std::uint32_t>(inPairs));
    }
    bool kept = false;
    if (!refilling) {
        pairs.push_back(std::forward<P>(forPairs));
        perKind.push_back(std::forward<P>(forKind));
    } else {
        PutInto(pairs, written[PairListIndex::Pairs], std::forward<P>(forPairs));
        kept = PutInto(perKind, written[index], std::forward<P>(forKind));
    }
    // The settled mark survives only if the per-kind entry already held this very pair and had a
    // mark. Otherwise it would describe the pair that stood there before.
    if (sphereSphereEntry && !(kept && at < sphereSphereSettled.size())) {
        SetMark<std::uint8_t>(sphereSphereSettled, at, 0);
    }
}

bool CalcTopologyPairsData::PutSame(std::size_t index, const TopologyPair::BaseTopologyPair* pair, bool apart)
{
    // On false the caller still has to list the pair through Put.
    if (!SameAhead(index, 0, pair, apart)) {
        return false;
    }
    MoveOn(index, 1);
    return true;
}

bool CalcTopologyPairsData::SameAhead(std::size_t index, std::size_t ahead, const TopologyPair::BaseTopologyPair* pair,
                                      bool apart)
{
    // A null pair is refused because it would compare equal to an empty entry.
    if (!refilling || pair == nullptr) {
        return false;
    }
    const PairList& perKind = List(index);
    const std::size_t at = written[index] + ahead;
    const std::size_t inPairs = written[PairListIndex::Pairs] + ahead;
    if (at >= perKind.size() || perKind[at].get() != pair || inPairs >= pairs.size() || pairs[inPairs].get() != pair) {
        return false;
    }
    if (index == PairListIndex::SphereSphere) {
        // Missing marks are not added here, since growing the vectors would move storage that
        // other threads are writing to. The settled mark need only exist: its value still holds,
        // as the entry keeps its pair.
        if (at >= sphereSphereApart.size() || at >= sphereSphereInPairs.size() || at >= sphereSphereSettled.size()) {
            return false;
        }
        sphereSphereApart[at] = apart ? 1 : 0;
        sphereSphereInPairs[at] = static_cast<std::uint32_t>(inPairs);
    }
    return true;
}

CalcTopologyPairsData::AheadEntries CalcTopologyPairsData::Ahead(std::size_t index)
{
    AheadEntries entries;
    if (!refilling) {
        return entries;
    }
    const PairList& perKind = List(index);
    const std::size_t at = written[index];
    const std::size_t inPairs = written[PairListIndex::Pairs];
    if (at >= perKind.size() || inPairs >= pairs.size()) {
        return entries;
    }
    // With 10 per-kind entries of which 4 are written, and 30 pairs of which 12 are written, 6
    // entries can match. If only 8 marks exist, the sphere-sphere count drops to 4.
    std::size_t count = std::min(perKind.size() - at, pairs.size() - inPairs);
    if (index == PairListIndex::SphereSphere) {
        const std::size_t marks =
            std::min({sphereSphereApart.size(), sphereSphereInPairs.size(), sphereSphereSettled.size()});
        count = at < marks ? std::min(count, marks - at) : 0;
        // Without usable marks the offset stays 0, so no pointer is formed beyond the end of the
        // vector; the count of 0 keeps Same from reading through it. For other lists these
        // pointers stay null, which tells Same to write no marks.
        entries.apart = sphereSphereApart.data() + (count > 0 ? at : 0);
        entries.inPairs = sphereSphereInPairs.data() + (count > 0 ? at : 0);
    }
    entries.perKind = perKind.data() + at;
    entries.pairs = pairs.data() + inPairs;
    entries.count = count;
    entries.firstInPairs = inPairs;
    return entries;
}

void CalcTopologyPairsData::MoveOn(std::size_t index, std::size_t count)
{
    // Nothing is checked here: a count larger than the run of tests that held would keep old
    // entries as if the search had found them again.
    written[index] += count;
    written[PairListIndex::Pairs] += count;
}

void ContactDomain::ClearPairTable(CalcTopologyPairsData& table)
{
    // These two lists must be emptied before ClearSearchedPairs, which keeps as many leading pairs
    // as they hold; only with both at zero does it empty the common list.
    table.spherePoint.clear();
    table.sphereSphere.clear();
    table.sphereSphereApart.clear();
    table.sphereSphereSettled.clear();
    table.sphereSphereInPairs.clear();
    table.passedOver.clear();
    table.ClearSearchedPairs();
}

}  // namespace Mekvora::Contact::Domain
