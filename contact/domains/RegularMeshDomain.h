// The domain of a box cut into a regular grid of cells a little longer than the largest discrete element: small
// topologies are paired only with topologies in the same or a neighbouring cell, bodies with each other always
// and with small topologies in the cells near their surface, marked from the body's faceted mesh.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "contact/domains/ContactDomain.h"
#include "contact/domains/RegularGrid.h"
#include "contact/domains/TopologyPairCache.h"
#include "platform/geomkernel/Mesh.h"

namespace Mekvora::Contact::Domain {

// A body the faceter could not mesh: without its mesh it has no cells near its surface, so the domain cannot be
// prepared. The element turns it into its message.
class BodyMeshError : public std::runtime_error {
public:
    BodyMeshError(TopologyPtr body, int result);
    TopologyPtr body;
    int result;
};

class RegularMeshDomainBase : public ContactDomain {
public:
    RegularMeshDomainBase(std::uint64_t mask, const TopologyList& topologies,
                          const DispatchedTopologiesData& dispatched, CalcTopologyPairsData& candidatePairs,
                          CalcTopologyPairsData& evaluatedPairs, const SurfacePtr& surface);
    ~RegularMeshDomainBase() override;

    // Builds the grid from the box and the largest element, meshes every body and sets the cache capacities.
    // Throws BodyMeshError for a body the faceter rejects.
    void Setup() override;
    // Marks the cells of every body.
    void StartRun() override;
    // Files the topologies under their cells, then runs the pair steps of the mask in their fixed order.
    void Search() override;
    // Every search but that of the bodies among themselves lists by owner.
    bool ListsByOwner() const override { return true; }

    // The largest size of a discrete element of the mask's kinds: a sphere's or sphere-line's largest dimension,
    // a super-ellipsoid's box diagonal (its largest diameter in any direction); 0 without discrete elements.
    double LargestElementSize() const;
    // The cell of a world point in the domain's current frame; inside when it lies in the grid.
    bool CellOf(const Vector3& world, CellIndex& cell) const;
    void RegisterBodies();
    void RegisterTopologies(const TopologyList& list, CellTable& table);
    void MarkBodyCells(const TopologyPtr& body);

    struct TopologyAddressHash {
        std::size_t operator()(const TopologyPtr& t) const { return std::hash<const void*>()(t.get()); }
    };

    SurfacePtr geometry;
    CellTable bodyCells;
    CellTable sphereCells;
    CellTable sphereLineCells;
    CellTable superEllipsoidCells;
    CellTable pointCells;
    RegularGrid grid;
    std::unordered_map<TopologyPtr, RGK::Mesh::SurfaceMesh, TopologyAddressHash> bodyMeshes;
    std::unordered_map<TopologyPtr, CellSet, TopologyAddressHash> bodyCellSets;
    PairCaches pairCaches;

    // Per position of the sphere list, refreshed at every search for the filed spheres: the world centre and
    // radius of the sphere's exact geometry (radius NaN for a topology whose geometry is not a sphere, which is
    // then never apart).
    struct Ball {
        Vector3 centre;
        double radius = 0;

        // Whether the two balls lie apart (see CalcTopologyPairsData::sphereSphereApart); false for a radius or
        // centre that is not a number.
        static bool Apart(const Ball& p, const Ball& q)
        {
            const double reach = (p.radius + q.radius) * (1 + 1e-6);
            const Vector3 d = q.centre - p.centre;
            return dot(d, d) > reach * reach;
        }
    };
    std::vector<Ball> sphereBalls;
    // Per position of the list being filed: whether its reference point lies in the grid, and its cell there.
    struct PlacedCell {
        CellIndex cell;
        bool inside = false;
        std::uint64_t creation = 0;  // the topology's creation index, read on the thread that placed it
    };
    std::vector<PlacedCell> placedCells;

    // The couples one neighbour-cell step found by walking the cells, kept so that the next search can go through
    // them again without the walk while neither table was sorted again (the walk reads nothing but the sorted
    // entries, so it would find the same couples in the same order).
    struct NeighbourCouples {
        // Entries of the first and second tables' sorted arrays, and the list positions they file (which the
        // sorted arrays keep while the couples stand).
        struct Couple {
            std::uint32_t here = 0;
            std::uint32_t there = 0;
            std::uint32_t herePosition = 0;
            std::uint32_t therePosition = 0;
        };
        std::vector<Couple> couples;
        // Per couple, the pair the search listed for it (null when a filter left the couple out).
        std::vector<const TopologyPair::BaseTopologyPair*> listed;
        // The tables' sortings when the couples were found; valid is false until a walk has recorded them.
        std::uint64_t firstSortings = 0;
        std::uint64_t secondSortings = 0;
        // The step's cache insertions at the end of the last search, and whether that search listed every couple
        // and ended with all their pairs still in the cache (none was dropped to keep its capacity).
        std::uint64_t insertions = 0;
        bool everyPairCached = false;
        bool valid = false;
    };
    std::array<NeighbourCouples, std::size(kPairSearchSteps)> neighbourCouples;
    // What a body-neighbour step found at the last search, per kind (relisted only where one step lists the
    // kind): its bodies, per body the first of its
    // entries, the entries of the other table in the bodies' boxes (in the sorted array, in order) and the pair
    // each listed. While neither the other table was sorted again nor the step's cache changed, a search that
    // finds the same entries would find each pair in the cache in the same order (leaving the cache's order as it
    // is) and list it where the last search did: the pairs are then only checked there. Valid once a search
    // listed every entry and every pair was in the cache.
    struct BodyNeighbours {
        std::vector<const Topology::ContactTopology*> bodies;
        std::vector<std::uint32_t> starts;
        std::vector<std::uint32_t> entries;
        std::vector<const TopologyPair::BaseTopologyPair*> listed;
        std::uint64_t sortings = 0;
        std::uint64_t insertions = 0;
        std::uint64_t evictions = 0;
        bool valid = false;
    };
    std::array<BodyNeighbours, PairListIndex::Count> bodyNeighbours;
    // A body's box in cells at a body-neighbour step: its lowest and highest cells (clamped to the grid), and
    // whether its extents were measured (a box whose extents are not numbers reaches no cell).
    struct BodyBox {
        const Topology::ContactTopology* body = nullptr;
        std::array<std::int32_t, 3> lowest{};
        std::array<std::int32_t, 3> highest{};
        bool measured = false;
        friend bool operator==(const BodyBox&, const BodyBox&) = default;
    };
    // What the walks of a body-neighbour step found at the last search that walked, per kind: the boxes, per body
    // the first of its entries, and the entries in the bodies' boxes (in the sorted array, in order). A walk reads
    // nothing but the other table's sorted entries, the box and the body's cells: while the table was not sorted
    // again, no body's cells were marked again and every box is as it was, it would find the same entries.
    struct BodyBoxWalk {
        std::vector<BodyBox> boxes;
        std::vector<std::uint32_t> starts;
        std::vector<std::uint32_t> entries;
        std::uint64_t sortings = 0;
        std::uint64_t markings = 0;
        bool valid = false;
    };
    std::array<BodyBoxWalk, PairListIndex::Count> bodyBoxWalks;
    // Markings of bodies' cells since the domain was made, and body-neighbour steps that kept the last walks.
    std::uint64_t cellMarkings = 0;
    std::uint64_t bodyWalksKept = 0;
    // Body-neighbour steps whose pairs were found where the last search had put them.
    std::uint64_t bodyNeighbourRelistings = 0;
    // Walks done, walks spared, and of those the ones that found every pair where the last search had put it.
    std::uint64_t neighbourWalks = 0;
    std::uint64_t neighbourReplays = 0;
    std::uint64_t neighbourRelistings = 0;
    // Below this many couples a step makes its missing pairs in turn.
    static constexpr std::size_t kCouplesMadeAhead = 64;

private:
    // A couple's pair made ahead on the team, with the two references to it its record's lists take, made there
    // too: the calling thread then lists the pair without touching its reference count, which lies in the cache
    // of the thread that made it.
    struct MadePair {
        PairPtr pair;
        PairPtr forPairs;
        PairPtr forKind;
    };
    // The ball of the filed sphere at the list position.
    void MeasureSphere(std::size_t position);
    // Whether the spheres at the two list positions lie apart (see CalcTopologyPairsData::sphereSphereApart).
    bool SpheresApart(std::uint32_t a, std::uint32_t b) const { return Ball::Apart(sphereBalls[a], sphereBalls[b]); }
    void SearchBodyPairs(std::size_t kind);
    void SearchBodyNeighbours(const CellTable& others, std::size_t kind);
    // Appends the sorted entries of `sorted` that lie in the box and in the body's cells, in their order.
    void WalkBodyBox(const TopologyPtr& body, const BodyBox& box, const std::vector<FiledTopology>& sorted,
                     std::vector<std::uint32_t>& entries);
    // The walk's couples reordered by owner (PairOwner), each owner's in the walk's order.
    void ListByOwner(const std::vector<FiledTopology>& here, const std::vector<FiledTopology>& there,
                     std::vector<NeighbourCouples::Couple>& couples);
    // Pairs every topology of the first table with those of the second in its own and the 26 neighbouring cells:
    // cells in space order, the neighbours (di, dj, dk) each from -1 to 1, then the first table's topologies of
    // the cell, then the second's of the neighbour. Within one table (same), each couple once, from the earlier
    // made topology. The couples are then listed by owner (ListByOwner).
    void SearchNeighbourCells(const CellTable& first, const CellTable& second, bool same, std::size_t kind,
                              NeighbourCouples& found);
    // One couple of a neighbour-cell step: the pre-filter, the apart mark, then the pair; the pair listed (null
    // when a filter left the couple out).
    // `made`, when given and not empty, is the couple's pair made ahead, taken when the cache lacks the couple.
    const TopologyPair::BaseTopologyPair* RegisterNeighbours(const CellTable& first, const CellTable& second,
                                                             const FiledTopology& a, const FiledTopology& b,
                                                             std::size_t kind, MadePair* made = nullptr);
    // The recorded couples from `from` on through RegisterNeighbours in their order, into their listed entries;
    // the pairs the cache lacks made first on several threads where that leaves every result as it is.
    void RegisterCouples(const CellTable& first, const CellTable& second, std::size_t kind, NeighbourCouples& found,
                         std::size_t from);
    // Lists the recorded couples again where the last search put their pairs, without the cache: true when every
    // one was found there. Otherwise the couples before the first one that was not are made the cache's most
    // recent in order, as finding them would have, and the rest go through RegisterNeighbours.
    bool RelistNeighbours(const CellTable& first, const CellTable& second, std::size_t kind, NeighbourCouples& found);
    // Finds or makes the pair of the couple and lists it in the record of its kind; the pair listed (null when
    // the post-filter left the couple out).
    const TopologyPair::BaseTopologyPair* RegisterPair(const TopologyPtr& a, const TopologyPtr& b, std::size_t kind);
    const TopologyPair::BaseTopologyPair* RegisterPair(const TopologyPtr& a, const TopologyPtr& b, std::size_t kind,
                                                       const TopologyPairKey& key, bool apart = false,
                                                       MadePair* made = nullptr);
    CellTable& TableOf(int bitPosition);
    const CellSet& CellSetOf(const TopologyPtr& body) const;

    const std::uint64_t mask;
    // Per couple of the step being listed, its pair made ahead (empty where the cache had it); storage kept.
    std::vector<MadePair> madePairs;
    // ListByOwner's scratch (storage kept).
    std::vector<std::uint32_t> ownerStarts;
    std::vector<std::uint32_t> ownerOrder;
    std::vector<std::uint32_t> ownerFill;
    std::vector<NeighbourCouples::Couple> listedCouples;
    // Per entry of the table a body's box is searched in, whether the box holds it; storage kept.
    std::vector<char> inBodyBox;
    // The body-neighbour step being searched, as BodyNeighbours holds it; storage kept.
    BodyNeighbours foundInBodyBoxes;
    // The bodies' boxes of the body-neighbour step being searched; storage kept.
    std::vector<BodyBox> boxesNow;
};

template <std::uint64_t N>
class RegularMeshDomain final : public RegularMeshDomainBase {
public:
    static_assert(HasDomainClass(N), "no domain for this kind mask");

    RegularMeshDomain(const TopologyList& topologies, const DispatchedTopologiesData& dispatched,
                      CalcTopologyPairsData& candidatePairs, CalcTopologyPairsData& evaluatedPairs,
                      const SurfacePtr& surface)
        : RegularMeshDomainBase(N, topologies, dispatched, candidatePairs, evaluatedPairs, surface)
    {
    }
};

}  // namespace Mekvora::Contact::Domain
