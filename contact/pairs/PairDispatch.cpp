/*
 * Turns two geometry kind codes into a contact pair object. One static list gives ordered keys
 * their class names, a second gives class names their factory functions, and
 * BuildGeometryPairCreators joins the two by name into one hash table on first use. Create,
 * TabledClassName and IsAvailable all go through Lookup, which puts the smaller code first and
 * throws for an unknown key. Create then calls the stored factory with the geometries still in the
 * caller's order. The table is not changed once built, so references into it stay valid until
 * static objects are destroyed at exit.
 */
#include "contact/pairs/PairDispatch.h"

#include <algorithm>
#include <unordered_map>

#include "contact/pairs/BoxPairs.h"
#include "contact/pairs/CurveCurvePairs.h"
#include "contact/pairs/CurvePointPairs.h"
#include "contact/pairs/GroovePairs.h"
#include "contact/pairs/PointPairs.h"
#include "contact/pairs/SpherePairs.h"
#include "contact/pairs/SurfaceCurvePairs.h"
#include "contact/pairs/SurfaceSpherePairs.h"
#include "contact/pairs/SurfaceSurfacePairs.h"
#include "contact/pairs/SweptFacePairs.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

// One key and the name of its class. Several keys may share a class: {1, 12}, {1, 13} and {1, 14}
// all name ConvexSurfacePoint, and the mixed key {10, 11} names the <0> cylinder class.
struct TableRow {
    // Has to be no larger than max. Lookup sorts its two codes before it searches, so a row
    // written as {15, 1} would never be found.
    std::int32_t min;
    std::int32_t max;
    // Joined by text to BuiltClass::className, so the spelling has to agree to the character,
    // including the space in "RGKExtrusionRGKExtrusion<0, 1>". A name without a match still gets a
    // table entry, but Create refuses it.
    const char* className;
};

// Every key of the dispatch: (smaller kind, larger kind, pair class).
constexpr TableRow dispatchRows[] = {
    {1, 1, "PointPoint"},
    {1, 2, "RGKLinePoint"},
    {1, 3, "ParameterizedCurvePoint"},
    {1, 4, "RGKPlanePoint"},
    {1, 5, "ParameterizedSurfacePoint"},
    {1, 6, "RGKExtrusionPoint<0>"},
    {1, 7, "RGKExtrusionPoint<1>"},
    {1, 8, "RGKRevolutionPoint<0>"},
    {1, 9, "RGKRevolutionPoint<1>"},
    {1, 10, "RGKCylinderPoint<0>"},
    {1, 11, "RGKCylinderPoint<1>"},
    {1, 12, "ConvexSurfacePoint"},
    {1, 13, "ConvexSurfacePoint"},
    {1, 14, "ConvexSurfacePoint"},
    {1, 15, "SpherePoint"},
    {1, 16, "SphereLinePoint"},
    {1, 18, "RoundGroovePoint"},
    {1, 19, "AABBPoint"},
    {2, 2, "RGKLineRGKLine"},
    {2, 3, "ParameterizedCurveParameterizedCurve"},
    {2, 4, "RGKPlaneRGKLine"},
    {2, 5, "ParameterizedSurfaceRGKLine"},
    {2, 6, "RGKExtrusionParameterizedCurve<0>"},
    {2, 7, "RGKExtrusionParameterizedCurve<1>"},
    {2, 8, "RGKRevolutionParameterizedCurve<0>"},
    {2, 9, "RGKRevolutionParameterizedCurve<1>"},
    {2, 10, "RGKCylinderParameterizedCurve<0>"},
    {2, 11, "RGKCylinderParameterizedCurve<1>"},
    {2, 12, "ParameterizedSurfaceRGKLine"},
    {2, 13, "ParameterizedSurfaceRGKLine"},
    {2, 14, "ParameterizedSurfaceRGKLine"},
    {2, 15, "SphereRGKLine"},
    {2, 16, "SphereLineRGKLine"},
    {2, 17, "FlatGrooveRGKLine"},
    {3, 3, "ParameterizedCurveParameterizedCurve"},
    {3, 4, "RGKPlaneParameterizedCurve"},
    {3, 5, "ParameterizedSurfaceParameterizedCurve"},
    {3, 6, "RGKExtrusionParameterizedCurve<0>"},
    {3, 7, "RGKExtrusionParameterizedCurve<1>"},
    {3, 8, "RGKRevolutionParameterizedCurve<0>"},
    {3, 9, "RGKRevolutionParameterizedCurve<1>"},
    {3, 10, "RGKCylinderParameterizedCurve<0>"},
    {3, 11, "RGKCylinderParameterizedCurve<1>"},
    {3, 12, "ConvexSurfaceParameterizedCurve"},
    {3, 13, "ConvexSurfaceParameterizedCurve"},
    {3, 14, "ConvexSurfaceParameterizedCurve"},
    {3, 15, "SphereParameterizedCurve"},
    {3, 16, "SphereLineParameterizedCurve"},
    {4, 4, "RGKPlaneRGKPlane"},
    {4, 5, "RGKPlaneParameterizedSurface"},
    {4, 6, "RGKPlaneParameterizedSurface"},
    {4, 7, "RGKPlaneParameterizedSurface"},
    {4, 8, "RGKRevolutionParameterizedSurface<0>"},
    {4, 9, "RGKRevolutionParameterizedSurface<1>"},
    {4, 10, "RGKCylinderParameterizedSurface<0>"},
    {4, 11, "RGKCylinderParameterizedSurface<1>"},
    {4, 12, "RGKPlaneConvexSurface"},
    {4, 13, "RGKPlaneConvexSurface"},
    {4, 14, "RGKPlaneConvexSurface"},
    {4, 15, "RGKPlaneSphere"},
    {4, 16, "RGKPlaneSphereLine"},
    {5, 5, "ParameterizedSurfaceParameterizedSurface"},
    {5, 6, "ParameterizedSurfaceRGKExtrusion<0>"},
    {5, 7, "ParameterizedSurfaceRGKExtrusion<1>"},
    {5, 8, "RGKRevolutionParameterizedSurface<0>"},
    {5, 9, "RGKRevolutionParameterizedSurface<1>"},
    {5, 10, "RGKCylinderParameterizedSurface<0>"},
    {5, 11, "RGKCylinderParameterizedSurface<1>"},
    {5, 12, "ParameterizedSurfaceParameterizedSurface"},
    {5, 13, "ParameterizedSurfaceConvexSurface"},
    {5, 14, "ParameterizedSurfaceConvexSurface"},
    {5, 15, "ParameterizedSurfaceSphere"},
    {5, 16, "ParameterizedSurfaceSphereLine"},
    {6, 6, "RGKExtrusionRGKExtrusion<0, 0>"},
    {6, 7, "RGKExtrusionRGKExtrusion<0, 1>"},
    {6, 8, "RGKRevolutionParameterizedSurface<0>"},
    {6, 9, "RGKRevolutionParameterizedSurface<1>"},
    {6, 10, "RGKCylinderParameterizedSurface<0>"},
    {6, 11, "RGKCylinderParameterizedSurface<1>"},
    {6, 12, "ConvexSurfaceRGKExtrusion<0>"},
    {6, 13, "ConvexSurfaceRGKExtrusion<0>"},
    {6, 14, "ConvexSurfaceRGKExtrusion<0>"},
    {6, 15, "RGKExtrusionSphere<0>"},
    {6, 16, "ParameterizedSurfaceSphereLine"},
    {7, 7, "RGKExtrusionRGKExtrusion<1, 1>"},
    {7, 8, "RGKRevolutionParameterizedSurface<0>"},
    {7, 9, "RGKRevolutionParameterizedSurface<1>"},
    {7, 10, "RGKCylinderParameterizedSurface<0>"},
    {7, 11, "RGKCylinderParameterizedSurface<1>"},
    {7, 12, "ConvexSurfaceRGKExtrusion<1>"},
    {7, 13, "ConvexSurfaceRGKExtrusion<1>"},
    {7, 14, "ConvexSurfaceRGKExtrusion<1>"},
    {7, 15, "RGKExtrusionSphere<1>"},
    {7, 16, "ParameterizedSurfaceSphereLine"},
    {8, 8, "ParameterizedSurfaceParameterizedSurface"},
    {8, 9, "ParameterizedSurfaceParameterizedSurface"},
    {8, 10, "RGKCylinderParameterizedSurface<0>"},
    {8, 11, "RGKCylinderParameterizedSurface<1>"},
    {8, 12, "RGKRevolutionParameterizedSurface<0>"},
    {8, 13, "RGKRevolutionParameterizedSurface<0>"},
    {8, 14, "RGKRevolutionParameterizedSurface<0>"},
    {8, 15, "RGKRevolutionSphere<0>"},
    {8, 16, "RGKRevolutionSphereLine<0>"},
    {9, 9, "ParameterizedSurfaceParameterizedSurface"},
    {9, 10, "RGKCylinderParameterizedSurface<0>"},
    {9, 11, "RGKCylinderParameterizedSurface<1>"},
    {9, 12, "RGKRevolutionParameterizedSurface<1>"},
    {9, 13, "RGKRevolutionParameterizedSurface<1>"},
    {9, 14, "RGKRevolutionParameterizedSurface<1>"},
    {9, 15, "RGKRevolutionSphere<1>"},
    {9, 16, "RGKRevolutionSphereLine<1>"},
    {10, 10, "RGKCylinderParameterizedSurface<0>"},
    {10, 11, "RGKCylinderParameterizedSurface<0>"},
    {10, 12, "RGKCylinderParameterizedSurface<0>"},
    {10, 13, "RGKCylinderParameterizedSurface<0>"},
    {10, 14, "RGKCylinderParameterizedSurface<0>"},
    {10, 15, "RGKCylinderSphere<0>"},
    {10, 16, "RGKCylinderSphereLine<0>"},
    {11, 11, "RGKCylinderParameterizedSurface<1>"},
    {11, 12, "RGKCylinderParameterizedSurface<1>"},
    {11, 13, "RGKCylinderParameterizedSurface<1>"},
    {11, 14, "RGKCylinderParameterizedSurface<1>"},
    {11, 15, "RGKCylinderSphere<1>"},
    {11, 16, "RGKCylinderSphereLine<1>"},
    {12, 12, "ConvexSurfaceConvexSurface"},
    {12, 13, "ConvexSurfaceConvexSurface"},
    {12, 14, "ConvexSurfaceConvexSurface"},
    {12, 15, "ConvexSurfaceSphere"},
    {12, 16, "ParameterizedSurfaceSphereLine"},
    {13, 13, "ConvexSurfaceConvexSurface"},
    {13, 14, "ConvexSurfaceConvexSurface"},
    {13, 15, "ConvexSurfaceSphere"},
    {13, 16, "ParameterizedSurfaceSphereLine"},
    {14, 14, "ConvexSurfaceConvexSurface"},
    {14, 15, "ConvexSurfaceSphere"},
    {14, 16, "ParameterizedSurfaceSphereLine"},
    {15, 15, "SphereSphere"},
    {15, 16, "SphereLineSphere"},
    {15, 19, "AABBSphere"},
    {16, 16, "SphereLineSphereLine"},
    {19, 19, "AABBAABB"},
};

// Gives the constructors of unrelated pair classes one common function signature, so they can be
// stored as GeometryPairCreator; a constructor has no address of its own to store. Pair has to
// convert to ContactPair and take the two geometries in this order. ConvexSurfaceConvexSurface is
// the one listed class that goes through a separate function, MakeConvexSurfacePair, instead.
template <class Pair>
std::unique_ptr<ContactPair> Make(const GeometryPtr& first, const GeometryPtr& second)
{
    // An exception from the constructor, such as std::invalid_argument for a geometry of an
    // unexpected kind, passes on to the caller of Create; make_unique frees the memory.
    return std::make_unique<Pair>(first, second);
}

// Ties a class name to its factory. A new family needs an entry here as well as rows in
// dispatchRows; an entry whose name no row uses has no effect on the table.
struct BuiltClass {
    const char* className;
    GeometryPairCreator creator;
};

// The pair classes built so far; the families join here as they land.
const BuiltClass builtClasses[] = {
    {"PointPoint", &Make<PointPoint>},
    {"SpherePoint", &Make<SpherePoint>},
    {"ParameterizedSurfacePoint", &Make<ParameterizedSurfacePoint>},
    {"ConvexSurfacePoint", &Make<ConvexSurfacePoint>},
    {"RGKPlanePoint", &Make<RGKPlanePoint>},
    {"RGKLinePoint", &Make<RGKLinePoint>},
    {"ParameterizedCurvePoint", &Make<ParameterizedCurvePoint>},
    {"SphereLinePoint", &Make<SphereLinePoint>},
    {"ParameterizedCurveParameterizedCurve", &Make<ParameterizedCurveParameterizedCurve>},
    {"RGKLineRGKLine", &Make<RGKLineRGKLine>},
    {"RGKPlaneSphere", &Make<RGKPlaneSphere>},
    {"ParameterizedSurfaceSphere", &Make<ParameterizedSurfaceSphere>},
    {"ConvexSurfaceSphere", &Make<ConvexSurfaceSphere>},
    {"ParameterizedSurfaceSphereLine", &Make<ParameterizedSurfaceSphereLine>},
    {"RGKPlaneSphereLine", &Make<RGKPlaneSphereLine>},
    {"SphereRGKLine", &Make<SphereRGKLine>},
    {"ParameterizedSurfaceParameterizedCurve", &Make<ParameterizedSurfaceParameterizedCurve>},
    {"ConvexSurfaceParameterizedCurve", &Make<ConvexSurfaceParameterizedCurve>},
    {"RGKPlaneParameterizedCurve", &Make<RGKPlaneParameterizedCurve>},
    {"RGKPlaneRGKLine", &Make<RGKPlaneRGKLine>},
    {"SphereParameterizedCurve", &Make<SphereParameterizedCurve>},
    {"ParameterizedSurfaceRGKLine", &Make<ParameterizedSurfaceRGKLine>},
    {"SphereLineParameterizedCurve", &Make<SphereLineParameterizedCurve>},
    {"SphereLineRGKLine", &Make<SphereLineRGKLine>},
    {"SphereSphere", &Make<SphereSphere>},
    {"RGKExtrusionPoint<0>", &Make<RGKExtrusionPoint<0>>},
    {"RGKExtrusionPoint<1>", &Make<RGKExtrusionPoint<1>>},
    {"RGKRevolutionPoint<0>", &Make<RGKRevolutionPoint<0>>},
    {"RGKRevolutionPoint<1>", &Make<RGKRevolutionPoint<1>>},
    {"RGKCylinderPoint<0>", &Make<RGKCylinderPoint<0>>},
    {"RGKCylinderPoint<1>", &Make<RGKCylinderPoint<1>>},
    {"RGKExtrusionParameterizedCurve<0>", &Make<RGKExtrusionParameterizedCurve<0>>},
    {"RGKExtrusionParameterizedCurve<1>", &Make<RGKExtrusionParameterizedCurve<1>>},
    {"RGKRevolutionParameterizedCurve<0>", &Make<RGKRevolutionParameterizedCurve<0>>},
    {"RGKRevolutionParameterizedCurve<1>", &Make<RGKRevolutionParameterizedCurve<1>>},
    {"RGKCylinderParameterizedCurve<0>", &Make<RGKCylinderParameterizedCurve<0>>},
    {"RGKCylinderParameterizedCurve<1>", &Make<RGKCylinderParameterizedCurve<1>>},
    {"RGKCylinderParameterizedSurface<0>", &Make<RGKCylinderParameterizedSurface<0>>},
    {"RGKRevolutionParameterizedSurface<0>", &Make<RGKRevolutionParameterizedSurface<0>>},
    {"ParameterizedSurfaceRGKExtrusion<0>", &Make<ParameterizedSurfaceRGKExtrusion<0>>},
    {"ConvexSurfaceRGKExtrusion<0>", &Make<ConvexSurfaceRGKExtrusion<0>>},
    {"RGKCylinderParameterizedSurface<1>", &Make<RGKCylinderParameterizedSurface<1>>},
    {"RGKRevolutionParameterizedSurface<1>", &Make<RGKRevolutionParameterizedSurface<1>>},
    {"ParameterizedSurfaceRGKExtrusion<1>", &Make<ParameterizedSurfaceRGKExtrusion<1>>},
    {"ConvexSurfaceRGKExtrusion<1>", &Make<ConvexSurfaceRGKExtrusion<1>>},
    {"RGKExtrusionRGKExtrusion<0, 0>", &Make<RGKExtrusionRGKExtrusion<0, 0>>},
    {"RGKExtrusionRGKExtrusion<0, 1>", &Make<RGKExtrusionRGKExtrusion<0, 1>>},
    {"RGKExtrusionRGKExtrusion<1, 1>", &Make<RGKExtrusionRGKExtrusion<1, 1>>},
    {"RGKExtrusionSphere<0>", &Make<RGKExtrusionSphere<0>>},
    {"RGKExtrusionSphere<1>", &Make<RGKExtrusionSphere<1>>},
    {"RGKRevolutionSphere<0>", &Make<RGKRevolutionSphere<0>>},
    {"RGKRevolutionSphere<1>", &Make<RGKRevolutionSphere<1>>},
    {"RGKCylinderSphere<0>", &Make<RGKCylinderSphere<0>>},
    {"RGKCylinderSphere<1>", &Make<RGKCylinderSphere<1>>},
    {"RGKRevolutionSphereLine<0>", &Make<RGKRevolutionSphereLine<0>>},
    {"RGKRevolutionSphereLine<1>", &Make<RGKRevolutionSphereLine<1>>},
    {"RGKCylinderSphereLine<0>", &Make<RGKCylinderSphereLine<0>>},
    {"RGKCylinderSphereLine<1>", &Make<RGKCylinderSphereLine<1>>},
    {"FlatGrooveRGKLine", &Make<FlatGrooveRGKLine>},
    {"RoundGroovePoint", &Make<RoundGroovePoint>},
    {"AABBPoint", &Make<AABBPoint>},
    {"AABBSphere", &Make<AABBSphere>},
    {"AABBAABB", &Make<AABBAABB>},
    {"ParameterizedSurfaceParameterizedSurface", &Make<ParameterizedSurfaceParameterizedSurface>},
    {"ParameterizedSurfaceConvexSurface", &Make<ParameterizedSurfaceConvexSurface>},
    {"ConvexSurfaceConvexSurface", &MakeConvexSurfacePair},
    {"RGKPlaneParameterizedSurface", &Make<RGKPlaneParameterizedSurface>},
    {"RGKPlaneConvexSurface", &Make<RGKPlaneConvexSurface>},
    {"RGKPlaneRGKPlane", &Make<RGKPlaneRGKPlane>},
    {"SphereLineSphere", &Make<SphereLineSphere>},
    {"SphereLineSphereLine", &Make<SphereLineSphereLine>},
};

// What one key leads to. The name is kept even where the factory is empty, because Create puts it
// in the GeometryPairNotAvailable message and TabledClassName returns it.
struct TableEntry {
    // Held as std::string rather than const char*, so that the == in BuildGeometryPairCreators
    // compares text instead of addresses, and so that TabledClassName has a string to return by
    // reference.
    std::string className;
    GeometryPairCreator creator;  // empty while the class is not built
};

using CreatorTable = std::unordered_map<GeometryPairKey, TableEntry, GeometryPairKeyHash>;

// Joins rows and factories with a nested scan over both lists. That costs rows times classes in
// string comparisons, paid once because Table() keeps the result.
CreatorTable BuildGeometryPairCreators()
{
    CreatorTable table;
    for (const TableRow& row : dispatchRows) {
        TableEntry entry{row.className, {}};
        // The scan does not stop at a match, so of two entries with the same name the later one
        // wins. Without a match, creator stays an empty std::function, which is what Create and
        // IsAvailable test for.
        for (const BuiltClass& built : builtClasses)
            if (entry.className == built.className)
                entry.creator = built.creator;
        // emplace leaves an existing key alone, so of two rows with the same key the first one
        // counts.
        table.emplace(GeometryPairKey{row.min, row.max}, std::move(entry));
    }
    return table;
}

const CreatorTable& Table()
{
    // A function-local static is built on the first call, and threads that arrive during the build
    // wait for it to finish. If the build throws, the next call starts it again.
    static const CreatorTable table = BuildGeometryPairCreators();
    return table;
}

// Finds the entry for two codes in either order. Lookup(15, 1) searches for {1, 15} and gives the
// SpherePoint entry; Lookup(17, 1) finds no row {1, 17} and throws.
const TableEntry& Lookup(std::int32_t a, std::int32_t b)
{
    const auto it = Table().find(GeometryPairKey{std::min(a, b), std::max(a, b)});
    // Throwing here, rather than leaving it to at(), gives the exact text the header promises
    // whatever wording the standard library uses.
    if (it == Table().end())
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return it->second;
}

// Scrambles 64 bits by alternating shifts and multiplications. Each step can be undone, so two
// different inputs never give the same output. Zero maps to zero, which the caller has to allow
// for.
std::uint64_t Mix(std::uint64_t x)
{
    // Has to be odd: multiplying by an even number modulo 2^64 would lose the top bit and let
    // different inputs collide.
    constexpr std::uint64_t m = 0x0e9846af9b1a615dULL;
    // Folds the high half into the low half. A multiplication carries only upwards, so without
    // these shifts the high input bits would never affect the low bits of the result.
    x ^= x >> 32;
    x *= m;
    x ^= x >> 32;
    x *= m;
    x ^= x >> 28;
    return x;
}

}  // namespace

// Equal keys have to give equal hashes for the table to find them; this holds because the result
// depends on min and max alone, the same fields that operator== compares.
std::size_t GeometryPairKeyHash::operator()(const GeometryPairKey& key) const
{
    std::uint64_t seed = 0;
    // The constant is added before mixing because Mix(0) is 0: without it, a code of 0 would leave
    // the seed at 0. A negative code is sign-extended, and the unsigned sum wraps modulo 2^64
    // without undefined behaviour.
    seed = Mix(seed + 0x9e3779b9ULL + static_cast<std::uint64_t>(static_cast<std::int64_t>(key.min)));
    // Starts from the first round's result, so the two codes are not interchangeable. For one
    // value of min, different values of max always end in different 64-bit seeds.
    seed = Mix(seed + 0x9e3779b9ULL + static_cast<std::uint64_t>(static_cast<std::int64_t>(key.max)));
    // Where size_t has 32 bits this keeps the low half only, so collisions become possible there
    // for one min, and operator== resolves them.
    return static_cast<std::size_t>(seed);
}

// In the initialiser className(className), the outer name is the member and the inner one the
// parameter. The message is also built from the parameter, as the member is not yet constructed
// while the base class is.
GeometryPairNotAvailable::GeometryPairNotAvailable(const std::string& className)
    : std::runtime_error("the geometry pair " + className + " is not available in this build"), className(className)
{
}

// The codes alone choose the class; the geometries are not compared with them here, and checking
// them is left to the pair's constructor.
std::unique_ptr<ContactPair> Create(std::int32_t firstKind, std::int32_t secondKind, const GeometryPtr& first,
                                    const GeometryPtr& second)
{
    const TableEntry& entry = Lookup(firstKind, secondKind);
    if (!entry.creator)
        throw GeometryPairNotAvailable(entry.className);
    // The codes were sorted for the search but the geometries are not swapped. Create(15, 1, s, p)
    // finds the key {1, 15} and calls the factory with (s, p); SpherePoint's base class then sorts
    // out which one is the point.
    return entry.creator(first, second);
}

// Reads the codes from the geometries themselves, so neither pointer may be null: both are
// dereferenced before the table is searched.
std::unique_ptr<ContactPair> Create(const GeometryPtr& first, const GeometryPtr& second)
{
    return Create(first->Kind(), second->Kind(), first, second);
}

// Works for a class without a factory too, as only the name is read. The reference points into the
// table, so it need not be copied to outlive the call.
const std::string& TabledClassName(std::int32_t firstKind, std::int32_t secondKind)
{
    return Lookup(firstKind, secondKind).className;
}

// Answers false only for a key that is in the table but has no factory. A key outside the table
// raises std::out_of_range here as well, so this cannot be used to probe arbitrary codes.
bool IsAvailable(std::int32_t firstKind, std::int32_t secondKind)
{
    return static_cast<bool>(Lookup(firstKind, secondKind).creator);
}

// Counts keys, not classes, and includes keys whose class has no factory. The first call builds
// the table.
std::size_t TableSize() { return Table().size(); }

}  // namespace Mekvora::Contact::GeometryPair
