// Contact domains decide which couples of a contact element's topologies become candidate topology pairs. This
// header holds what every domain shares: the topology kind mask, the dispatched topology lists and the two pair
// tables that cross between a manifold and its domains, the domain data and the abstract domain with its factory.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "contact/domains/PartedShares.h"
#include "contact/topology/ContactTopology.h"
#include "contact/topology/TopologyPair.h"

namespace Mekvora::Contact::Geometry {
class GeneralizedSurface;
}
namespace Mekvora::Contact::Topology {
class ContactBody;
}

namespace Mekvora::Contact::Domain {

using Topology::TopologyPtr;
using TopologyList = std::vector<TopologyPtr>;
using PairPtr = std::shared_ptr<TopologyPair::BaseTopologyPair>;
using PairList = std::vector<PairPtr>;
using SurfacePtr = std::shared_ptr<Geometry::GeneralizedSurface>;

// Bits of the topology kind mask N: which dispatched kinds an element has among its topologies.
namespace KindBit {
inline constexpr std::uint64_t Bodies = 1;
inline constexpr std::uint64_t Spheres = 2;
inline constexpr std::uint64_t SphereLines = 4;
inline constexpr std::uint64_t SuperEllipsoids = 8;
inline constexpr std::uint64_t Points = 16;
inline constexpr std::uint64_t DiscreteElements = Spheres | SphereLines | SuperEllipsoids;
}  // namespace KindBit

// The masks that have domain and manifold classes: 1 to 15 and 17 to 30 (points alone pair with nothing, and no
// class joins all five kinds).
constexpr bool HasDomainClass(std::uint64_t mask) { return mask >= 1 && mask <= 30 && mask != 16; }

// The element's topologies sorted by kind, each list in the order of the element's topology list.
struct DispatchedTopologiesData {
    TopologyList bodies;           // kind 0
    TopologyList spheres;          // kind 1
    TopologyList sphereLines;      // kind 2
    TopologyList superEllipsoids;  // kind 3
    TopologyList points;           // kind 7

    // The list of mask bit position 0 to 4 (bodies, spheres, sphere-lines, super-ellipsoids, points).
    const TopologyList& List(int bitPosition) const;
    TopologyList& List(int bitPosition);
};

// Positions of the thirteen lists of a pair table.
namespace PairListIndex {
inline constexpr std::size_t Pairs = 0;
inline constexpr std::size_t BodyBody = 1;
inline constexpr std::size_t BodyDiscreteElement = 2;
inline constexpr std::size_t BodyPoint = 3;
inline constexpr std::size_t SphereSphere = 4;
inline constexpr std::size_t SphereLineSphereLine = 5;
inline constexpr std::size_t SuperEllipsoidSuperEllipsoid = 6;
inline constexpr std::size_t SphereSphereLine = 7;
inline constexpr std::size_t SphereSuperEllipsoid = 8;
inline constexpr std::size_t SphereLineSuperEllipsoid = 9;
inline constexpr std::size_t SpherePoint = 10;
inline constexpr std::size_t SphereLinePoint = 11;
inline constexpr std::size_t SuperEllipsoidPoint = 12;
inline constexpr std::size_t Count = 13;
}  // namespace PairListIndex

// Whether the per-kind list of the index can hold pairs for the mask (its kinds are present); list 0 always.
bool PairListPresent(std::uint64_t mask, std::size_t index);

// The owner of a pair of topologies made a-th and b-th (their creation indices): the later made of the two. The
// bodies' topologies are made in the order of the element's bodies, which the bodies' loops share out evenly in
// that order, and a ground made first owns none of its pairs: a thread's share of the bodies then owns the pairs
// of one run of owners. The searches list each list's pairs by owner (each owner's in the order the search finds
// them), and each thread of the pair loops takes the run of its share's owners (ContactManifold), so that the
// pairs' data and their bodies' stay in one processor's cache from loop to loop.
inline std::uint64_t PairOwner(std::uint64_t a, std::uint64_t b) { return a < b ? b : a; }

// One pair search of a domain: the per-kind list it fills, and the first and second kinds by mask bit
// position (0 bodies, 1 spheres, 2 sphere-lines, 3 super-ellipsoids, 4 points; second < 0: pairs within
// the first).
struct PairSearchStep {
    std::size_t list;
    int first;
    int second;
};

// The pair searches in the fixed order every domain runs them.
inline constexpr PairSearchStep kPairSearchSteps[] = {
    {PairListIndex::SpherePoint, 1, 4},
    {PairListIndex::SphereSphere, 1, -1},
    {PairListIndex::BodyBody, 0, -1},
    {PairListIndex::BodyDiscreteElement, 0, 1},
    {PairListIndex::BodyDiscreteElement, 0, 2},
    {PairListIndex::BodyDiscreteElement, 0, 3},
    {PairListIndex::BodyPoint, 0, 4},
    {PairListIndex::SphereLineSphereLine, 2, -1},
    {PairListIndex::SuperEllipsoidSuperEllipsoid, 3, -1},
    {PairListIndex::SphereSphereLine, 1, 2},
    {PairListIndex::SphereSuperEllipsoid, 1, 3},
    {PairListIndex::SphereLineSuperEllipsoid, 2, 3},
    {PairListIndex::SphereLinePoint, 2, 4},
    {PairListIndex::SuperEllipsoidPoint, 3, 4},
};

// Whether the mask holds the kind of the bit position; a negative position always counts as present.
inline bool KindPresent(std::uint64_t mask, int bitPosition)
{
    return bitPosition < 0 || (mask & (std::uint64_t{1} << bitPosition)) != 0;
}

// A pair table: every pair stands in `pairs` and in the one per-kind list of its couple of kinds.
struct CalcTopologyPairsData {
    PairList pairs;
    PairList bodyBody;
    PairList bodyDiscreteElement;
    PairList bodyPoint;
    PairList sphereSphere;
    PairList sphereLineSphereLine;
    PairList superEllipsoidSuperEllipsoid;
    PairList sphereSphereLine;
    PairList sphereSuperEllipsoid;
    PairList sphereLineSuperEllipsoid;
    PairList spherePoint;
    PairList sphereLinePoint;
    PairList superEllipsoidPoint;

    PairList& List(std::size_t index);
    const PairList& List(std::size_t index) const;

    // Keeps the sphere-sphere and sphere-point lists and as many leading entries of `pairs` as they hold
    // together; empties everything else. Storage is kept.
    void ClearSearchedPairs();

    // A refill writes a search's pairs over the table's entries in order instead of emptying the table first:
    // an entry that already holds the pair is left as it is, so a search that finds the last search's pairs again
    // changes no reference count and touches none of the pairs. EndRefill cuts every list to what was written;
    // the table then holds just what emptying it and appending would have left.
    void BeginRefill();
    void EndRefill();
    // Lists the pair in `pairs` and in the per-kind list of the index: in a refill over the next entries,
    // otherwise at their ends.
    void Put(std::size_t index, const PairPtr& pair);
    // The same; a sphere-sphere pair also records whether the search found its two spheres apart.
    void Put(std::size_t index, const PairPtr& pair, bool apart);
    // The same with the pair's entries for `pairs` and for the per-kind list handed over (two references to one
    // pair, taken where it was made): listing them changes no reference count.
    void Put(std::size_t index, PairPtr&& forPairs, PairPtr&& forKind, bool apart);
    // Put in a refill whose next entries (in `pairs` and in the per-kind list) already hold the pair: true, and
    // the table as Put would leave it. False, with nothing changed, when the table is not refilling or an entry
    // holds another pair (or a sphere-sphere entry has no marks).
    bool PutSame(std::size_t index, const TopologyPair::BaseTopologyPair* pair, bool apart);
    // The test and the marks of PutSame for the entries `ahead` places past the next ones, without moving on to
    // them: several threads may test distinct entries at once. After a run of such tests that held, from ahead 0
    // up, MoveOn(index, count) moves past them, and the table is as the run's PutSame calls would have left it.
    bool SameAhead(std::size_t index, std::size_t ahead, const TopologyPair::BaseTopologyPair* pair, bool apart);
    void MoveOn(std::size_t index, std::size_t count);

    // The entries past the next ones of a list, read once for a run of SameAhead tests: Same(ahead, pair, apart)
    // is SameAhead(index, ahead, pair, apart) as long as the table is not changed otherwise meanwhile.
    struct AheadEntries {
        const PairPtr* perKind = nullptr;
        const PairPtr* pairs = nullptr;
        std::uint8_t* apart = nullptr;
        std::uint32_t* inPairs = nullptr;
        // Entries that can hold the pair past the next ones (the fewer of the lists' and, for sphere-sphere, the
        // marks'); the index in `pairs` of the next one.
        std::size_t count = 0;
        std::size_t firstInPairs = 0;

        bool Same(std::size_t ahead, const TopologyPair::BaseTopologyPair* pair, bool apartNow) const
        {
            if (ahead >= count || pair == nullptr || perKind[ahead].get() != pair || pairs[ahead].get() != pair) {
                return false;
            }
            if (apart != nullptr) {
                apart[ahead] = apartNow ? 1 : 0;
                inPairs[ahead] = static_cast<std::uint32_t>(firstInPairs + ahead);
            }
            return true;
        }
    };
    // No entries when the table is not refilling.
    AheadEntries Ahead(std::size_t index);

    // One entry per `sphereSphere` pair listed through Put: 1 where the search found the two spheres apart (their
    // centres farther from each other than the sum of the radii by more than a millionth of it). The evaluation
    // passes over such a pair while it is out of contact and its last evaluation found it apart, for then
    // evaluating it would change nothing the contact flag or the forces depend on. A pair listed otherwise (or
    // beyond the entries) is always evaluated.
    std::vector<std::uint8_t> sphereSphereApart;

    // One entry per `sphereSphere` pair listed through Put: 1 while the entry has held the same pair since the
    // manifold's evaluation last found that pair out of contact at a positive, finite distance; 0 for an entry
    // whose pair was replaced or appended since, or whose last evaluation left it otherwise. Only the manifold's
    // evaluation changes these pair states, so the evaluation can pass over an entry marked here and apart
    // without reaching the pair object.
    std::vector<std::uint8_t> sphereSphereSettled;
    // One entry per `sphereSphere` pair listed through Put: the index of the same listing in `pairs`.
    std::vector<std::uint32_t> sphereSphereInPairs;

    // One entry per `pairs` entry, written by the manifold's evaluation: 1 where it passed over the pair without
    // evaluating it (the pair, out of contact, kept its state and its one geometry pair), else 0.
    std::vector<std::uint8_t> passedOver;

    // The threads' shares of `pairs` in the manifold's last evaluation on several threads, written where the
    // per-kind lists it evaluated stand end to end in `pairs` in the order it took them (empty otherwise): each thread
    // took first the part of every list owned by its even share of the element's topologies (PairOwner). The loops of
    // the force calculation over the pairs share them out alike.
    PartedShares evaluationShares;

    // Entries written in the current refill, per list (list 0 is `pairs`).
    std::array<std::size_t, PairListIndex::Count> written{};
    bool refilling = false;

    // Appends the pair to the list of the index after a refill, as push_back would: where the entry the refill cut
    // from that place held the same pair, that entry is moved back, and the pair's reference count is not touched.
    void Append(std::size_t index, const PairPtr& pair);
    // Append(Pairs, listed[k]) and Append(index, listed[k]) for every k below count whose mark is not 0, in turn.
    void AppendMarked(std::size_t index, const PairList& listed, const std::uint8_t* marks, std::size_t count);
    // Lets the cut entries go (at the next refill, ClearSearchedPairs, or once the appending is done).
    void DropCutEntries();
    // The entries EndRefill cut from the end of each list, in their order, and how many appends have passed them.
    std::array<PairList, PairListIndex::Count> cutEntries;
    std::array<std::size_t, PairListIndex::Count> cutPassed{};
    // Per candidate, whether the collection found it active: written where each pair is tested.
    std::vector<std::uint8_t> activeMarks;
    // AppendMarked's list of the marked candidates (storage kept between evaluations).
    std::vector<std::uint32_t> appendOrder;

private:
    // Put's work, the two entries copied or moved in as given.
    template <class P>
    void PutPair(std::size_t index, P&& forPairs, P&& forKind, bool apart);
};

// A refill of a table for the life of a scope, ended also when a search throws.
class TableRefill {
public:
    explicit TableRefill(CalcTopologyPairsData& table) : table(table) { table.BeginRefill(); }
    ~TableRefill() { table.EndRefill(); }
    TableRefill(const TableRefill&) = delete;
    TableRefill& operator=(const TableRefill&) = delete;

private:
    CalcTopologyPairsData& table;
};

class ContactDomain;

// True always means that the couple is left out.
using TopologyFilter = std::function<bool(const TopologyPtr&, const TopologyPtr&)>;
using BodyFilter =
    std::function<bool(const std::shared_ptr<ContactDomain>&, const std::shared_ptr<Topology::ContactBody>&)>;

// What a domain refers to in its manifold (fixed at creation) and its copies of the manifold's filters.
struct DomainData {
    DomainData(const TopologyList& topologies, const DispatchedTopologiesData& dispatched,
               CalcTopologyPairsData& candidatePairs, CalcTopologyPairsData& evaluatedPairs)
        : topologies(topologies), dispatched(dispatched), candidatePairs(candidatePairs), evaluatedPairs(evaluatedPairs)
    {
    }

    const TopologyList& topologies;
    const DispatchedTopologiesData& dispatched;
    CalcTopologyPairsData& candidatePairs;
    CalcTopologyPairsData& evaluatedPairs;
    TopologyFilter preFilter;
    TopologyFilter postFilter;
    BodyFilter bodyFilter;
};

// Domain kinds of the factory.
namespace DomainKind {
inline constexpr std::int32_t Infinite = 0;
inline constexpr std::int32_t Simple = 1;
inline constexpr std::int32_t RegularMesh = 2;
}  // namespace DomainKind

class ContactDomain : public std::enable_shared_from_this<ContactDomain>, public DomainData {
public:
    using DomainData::DomainData;
    virtual ~ContactDomain();
    ContactDomain(const ContactDomain&) = delete;
    ContactDomain& operator=(const ContactDomain&) = delete;

    // Once per preparation, after the topologies were dispatched and the filters installed.
    virtual void Setup() = 0;
    // At every preparation of a calculation run, after the manifold emptied its candidate table.
    virtual void StartRun() = 0;
    // At every evaluation of an element without the infinite domain, after both tables were emptied.
    virtual void Search() = 0;
    // Whether the searches list each list's pairs by owner (PairOwner; a list two searches fill holds a run of
    // each), so that each thread of the pair loops can take the pairs its share of the bodies owns.
    virtual bool ListsByOwner() const { return false; }

    // The domain of the kind and mask from the factory table; std::out_of_range ("invalid unordered_map<K, T>
    // key") for a key that is not there.
    static std::unique_ptr<ContactDomain> Create(std::int32_t kind, std::uint64_t mask, const TopologyList& topologies,
                                                 const DispatchedTopologiesData& dispatched,
                                                 CalcTopologyPairsData& candidatePairs,
                                                 CalcTopologyPairsData& evaluatedPairs, const SurfacePtr& surface);

    // Empties the whole table, keeping its storage.
    static void ClearPairTable(CalcTopologyPairsData& table);
};

// The factory table's key hash: mix(mix(kind + 0x9E3779B9) + 0x9E3779B9 + mask), the kind sign-extended.
std::uint64_t DomainKeyHash(std::int32_t kind, std::uint64_t mask);
// Number of keys in the factory table.
std::size_t DomainFactoryCount();

// The world position of a topology's bounding reference point (placement origin + axes · centre); false when the
// topology has no bounding volume.
inline bool ReferencePoint(const Topology::ContactTopology& topology, Vector3& world)
{
    const auto& node = topology.boundingNode;
    if (!node || !node->centre || !node->placement) {
        return false;
    }
    world = node->placement->axes * *node->centre + node->placement->origin;
    return true;
}

}  // namespace Mekvora::Contact::Domain
