// The geometry-pair dispatch: every key of the table in both orders, the keys outside it, and the classes
// built so far with the order of their geometries.
#include "contact/pairs/PairDispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "contact/pairs/SpherePairs.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;

// The table by the smaller kind: "larger[-last] class" items.
const std::map<int, std::string> expectedRows = {
    {1, "1 PointPoint;2 RGKLinePoint;3 ParameterizedCurvePoint;4 RGKPlanePoint;5 ParameterizedSurfacePoint;"
        "6 RGKExtrusionPoint<0>;7 RGKExtrusionPoint<1>;8 RGKRevolutionPoint<0>;9 RGKRevolutionPoint<1>;"
        "10 RGKCylinderPoint<0>;11 RGKCylinderPoint<1>;12-14 ConvexSurfacePoint;15 SpherePoint;16 SphereLinePoint;"
        "18 RoundGroovePoint;19 AABBPoint"},
    {2, "2 RGKLineRGKLine;3 ParameterizedCurveParameterizedCurve;4 RGKPlaneRGKLine;5 ParameterizedSurfaceRGKLine;"
        "6 RGKExtrusionParameterizedCurve<0>;7 RGKExtrusionParameterizedCurve<1>;"
        "8 RGKRevolutionParameterizedCurve<0>;9 RGKRevolutionParameterizedCurve<1>;"
        "10 RGKCylinderParameterizedCurve<0>;11 RGKCylinderParameterizedCurve<1>;12-14 ParameterizedSurfaceRGKLine;"
        "15 SphereRGKLine;16 SphereLineRGKLine;17 FlatGrooveRGKLine"},
    {3, "3 ParameterizedCurveParameterizedCurve;4 RGKPlaneParameterizedCurve;5 ParameterizedSurfaceParameterizedCurve;"
        "6 RGKExtrusionParameterizedCurve<0>;7 RGKExtrusionParameterizedCurve<1>;"
        "8 RGKRevolutionParameterizedCurve<0>;9 RGKRevolutionParameterizedCurve<1>;"
        "10 RGKCylinderParameterizedCurve<0>;11 RGKCylinderParameterizedCurve<1>;"
        "12-14 ConvexSurfaceParameterizedCurve;15 SphereParameterizedCurve;16 SphereLineParameterizedCurve"},
    {4, "4 RGKPlaneRGKPlane;5-7 RGKPlaneParameterizedSurface;8 RGKRevolutionParameterizedSurface<0>;"
        "9 RGKRevolutionParameterizedSurface<1>;10 RGKCylinderParameterizedSurface<0>;"
        "11 RGKCylinderParameterizedSurface<1>;12-14 RGKPlaneConvexSurface;15 RGKPlaneSphere;16 RGKPlaneSphereLine"},
    {5, "5 ParameterizedSurfaceParameterizedSurface;6 ParameterizedSurfaceRGKExtrusion<0>;"
        "7 ParameterizedSurfaceRGKExtrusion<1>;8 RGKRevolutionParameterizedSurface<0>;"
        "9 RGKRevolutionParameterizedSurface<1>;10 RGKCylinderParameterizedSurface<0>;"
        "11 RGKCylinderParameterizedSurface<1>;12 ParameterizedSurfaceParameterizedSurface;"
        "13-14 ParameterizedSurfaceConvexSurface;15 ParameterizedSurfaceSphere;16 ParameterizedSurfaceSphereLine"},
    {6, "6 RGKExtrusionRGKExtrusion<0, 0>;7 RGKExtrusionRGKExtrusion<0, 1>;8 RGKRevolutionParameterizedSurface<0>;"
        "9 RGKRevolutionParameterizedSurface<1>;10 RGKCylinderParameterizedSurface<0>;"
        "11 RGKCylinderParameterizedSurface<1>;12-14 ConvexSurfaceRGKExtrusion<0>;15 RGKExtrusionSphere<0>;"
        "16 ParameterizedSurfaceSphereLine"},
    {7,
     "7 RGKExtrusionRGKExtrusion<1, 1>;8 RGKRevolutionParameterizedSurface<0>;9 RGKRevolutionParameterizedSurface<1>;"
     "10 RGKCylinderParameterizedSurface<0>;11 RGKCylinderParameterizedSurface<1>;12-14 ConvexSurfaceRGKExtrusion<1>;"
     "15 RGKExtrusionSphere<1>;16 ParameterizedSurfaceSphereLine"},
    {8, "8-9 ParameterizedSurfaceParameterizedSurface;10 RGKCylinderParameterizedSurface<0>;"
        "11 RGKCylinderParameterizedSurface<1>;12-14 RGKRevolutionParameterizedSurface<0>;15 RGKRevolutionSphere<0>;"
        "16 RGKRevolutionSphereLine<0>"},
    {9, "9 ParameterizedSurfaceParameterizedSurface;10 RGKCylinderParameterizedSurface<0>;"
        "11 RGKCylinderParameterizedSurface<1>;12-14 RGKRevolutionParameterizedSurface<1>;15 RGKRevolutionSphere<1>;"
        "16 RGKRevolutionSphereLine<1>"},
    {10, "10-14 RGKCylinderParameterizedSurface<0>;15 RGKCylinderSphere<0>;16 RGKCylinderSphereLine<0>"},
    {11, "11-14 RGKCylinderParameterizedSurface<1>;15 RGKCylinderSphere<1>;16 RGKCylinderSphereLine<1>"},
    {12, "12-14 ConvexSurfaceConvexSurface;15 ConvexSurfaceSphere;16 ParameterizedSurfaceSphereLine"},
    {13, "13-14 ConvexSurfaceConvexSurface;15 ConvexSurfaceSphere;16 ParameterizedSurfaceSphereLine"},
    {14, "14 ConvexSurfaceConvexSurface;15 ConvexSurfaceSphere;16 ParameterizedSurfaceSphereLine"},
    {15, "15 SphereSphere;16 SphereLineSphere;19 AABBSphere"},
    {16, "16 SphereLineSphereLine"},
    {19, "19 AABBAABB"},
};

// Expands the compact rows into one entry per key with the smaller kind first. In row 1 the item
// "12-14 ConvexSurfacePoint" becomes the three keys (1, 12), (1, 13) and (1, 14), all with the
// same class name. A kind that no item names, such as 17 in row 1, gets no entry, and the tests
// read that absence as "must throw".
std::map<std::pair<int, int>, std::string> ExpectedTable()
{
    std::map<std::pair<int, int>, std::string> table;
    for (const auto& [smaller, row] : expectedRows) {
        std::stringstream items(row);
        std::string item;
        // Items are split at semicolons because commas also occur inside template arguments, as in
        // "RGKExtrusionRGKExtrusion<0, 1>".
        while (std::getline(items, item, ';')) {
            // Only the first space separates the kinds from the class name. Later spaces belong to
            // the name, so "7 RGKExtrusionRGKExtrusion<0, 1>" keeps its "<0, 1>" whole.
            const auto space = item.find(' ');
            const std::string range = item.substr(0, space);
            const auto dash = range.find('-');
            // Without a dash the position is npos, so substr returns the whole text and a single
            // number parses by the same line as a range.
            const int lo = std::stoi(range.substr(0, dash));
            // A single kind is treated as a range of one: "15" gives lo = hi = 15, while "5-7"
            // gives lo = 5 and hi = 7. Both ends are included.
            const int hi = dash == std::string::npos ? lo : std::stoi(range.substr(dash + 1));
            // A key listed twice would silently keep the later name. The size check on the
            // finished table catches that, since the total then falls short.
            for (int larger = lo; larger <= hi; ++larger)
                table[{smaller, larger}] = item.substr(space + 1);
        }
    }
    return table;
}

// Compares the dispatch with the expanded rows over a square of kinds that reaches past both ends
// of the table. Of the 23 * 23 = 529 ordered pairs, 265 must give a name (141 keys in two orders,
// less the 17 equal-kind keys that have only one) and the other 264 must throw.
TEST(PairDispatch, EveryKeyInBothOrders)
{
    const auto table = ExpectedTable();
    // The 141 keys are the 16 * 17 / 2 = 136 pairs of kinds 1 to 16 plus (1, 18), (1, 19), (2,
    // 17), (15, 19) and (19, 19). This is an ASSERT so that a slip in the expected rows stops the
    // test here instead of showing up as many false mismatches below.
    ASSERT_EQ(table.size(), 141u);
    EXPECT_EQ(TableSize(), 141u);
    // Runs from -1 to 21 so that negative, zero and too large kinds are tried as well as the gaps
    // inside the table.
    for (int a = -1; a <= 21; ++a) {
        for (int b = -1; b <= 21; ++b) {
            // Only the lookup in the expected table sorts the pair. TabledClassName receives a and
            // b as they come, so it has to accept either order by itself.
            const auto it = table.find({std::min(a, b), std::max(a, b)});
            if (it == table.end()) {
                // A key outside the table must raise std::out_of_range; an empty name or a default
                // class would fail here.
                EXPECT_THROW(TabledClassName(a, b), std::out_of_range) << a << "," << b;
            } else {
                EXPECT_EQ(TabledClassName(a, b), it->second) << a << "," << b;
            }
        }
    }
}

// Spells out single keys without going through the row parser, so a parsing mistake that hid a
// wrong entry in the sweep would still show here.
TEST(PairDispatch, NamedCases)
{
    EXPECT_EQ(TabledClassName(5, 1), "ParameterizedSurfacePoint");
    EXPECT_EQ(TabledClassName(1, 5), "ParameterizedSurfacePoint");
    // Kinds 12, 13 and 14 share a class in most rows, but against 5 the kind 12 stands apart from
    // 13 and 14. These three lines hold that split.
    EXPECT_EQ(TabledClassName(12, 5), "ParameterizedSurfaceParameterizedSurface");
    EXPECT_EQ(TabledClassName(13, 5), "ParameterizedSurfaceConvexSurface");
    EXPECT_EQ(TabledClassName(14, 5), "ParameterizedSurfaceConvexSurface");
    // The template argument follows the revolution kind: 8 gives <0> and 9 gives <1>, also when
    // the plane kind 4 is passed first.
    EXPECT_EQ(TabledClassName(4, 9), "RGKRevolutionParameterizedSurface<1>");
    EXPECT_EQ(TabledClassName(4, 8), "RGKRevolutionParameterizedSurface<0>");
    EXPECT_EQ(TabledClassName(17, 2), "FlatGrooveRGKLine");
    EXPECT_EQ(TabledClassName(19, 1), "AABBPoint");
    EXPECT_EQ(TabledClassName(19, 15), "AABBSphere");
    // Five keys outside the table, in mixed order. Kind 17 pairs only with 2, and kind 19 only
    // with 1, 15 and itself. The first element names std::pair so that the braced ones after it
    // have a type to convert to.
    for (const auto& [a, b] : {std::pair{17, 1}, {2, 19}, {19, 16}, {17, 17}, {3, 17}}) {
        // A try block is used instead of EXPECT_THROW because the message text is checked too, and
        // callers may see that text.
        try {
            // The geometries are null on purpose. A tabled key with null geometries raises
            // std::invalid_argument, so getting std::out_of_range here shows that the key is
            // looked up before the geometries are judged.
            Create(a, b, nullptr, nullptr);
            // Reached only if Create returns without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << a << "," << b;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
        }
    }
}

// The expected values are 64 bits wide, so on a platform with a narrower std::size_t this test
// passes without checking anything.
TEST(PairDispatch, KeyHashIsTheSixtyFourBitCombine)
{
    // Worked out from the combine step mix(seed + 0x9e3779b9 + value) applied to 1 then 2, and 15 then 19.
    if constexpr (sizeof(std::size_t) == 8) {
        // Both keys are given smaller kind first, as the table stores them. Any change to the
        // combine step or to the order in which the two kinds enter it changes these values.
        EXPECT_EQ(GeometryPairKeyHash{}({1, 2}), 0x30b3fc98529bf99eULL);
        EXPECT_EQ(GeometryPairKeyHash{}({15, 19}), 0xa4cca54e5164728dULL);
    }
}

TEST(PairDispatch, BuiltClassesInTheirOwnOrder)
{
    // One frame serves both shapes. Nothing is evaluated here, so their coinciding positions do
    // not matter.
    auto frame = std::make_shared<CoordinateFrame>();
    GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, 1.0);
    auto line = std::make_shared<Geometry::SphereLine>(frame);
    line->radius = 0.5;
    // The copy to GeometryPtr is needed by the loop below: std::pair{sphere, capsule} must deduce
    // the same type for both members, or {capsule, sphere} could not convert to it.
    GeometryPtr capsule = line;

    auto ss = Create(sphere, sphere);
    EXPECT_NE(dynamic_cast<SphereSphere*>(ss.get()), nullptr);
    // Whichever geometry is passed first, the pair must come out with the sphere-line first and
    // the sphere second.
    for (const auto& [first, second] : {std::pair{sphere, capsule}, {capsule, sphere}}) {
        auto p = Create(first, second);
        EXPECT_NE(dynamic_cast<SphereLineSphere*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry()->Kind(), Geometry::GeometryKind::SphereLine);
        EXPECT_EQ(p->SecondGeometry()->Kind(), Geometry::GeometryKind::Sphere);
    }
    auto ll = Create(capsule, capsule);
    EXPECT_NE(dynamic_cast<SphereLineSphereLine*>(ll.get()), nullptr);
}

// Every tabled class is built now: each key creates its pair, and a creator handed no geometries refuses
// with std::invalid_argument instead of building a pair on nothing.
TEST(PairDispatch, EveryTabledClassIsBuilt)
{
    int keys = 0;
    // Starting b at a visits each unordered key once, so the counter can be compared directly with
    // the size of the table.
    for (std::int32_t a = 1; a <= 19; ++a) {
        for (std::int32_t b = a; b <= 19; ++b) {
            try {
                // Used only as a probe: the name is dropped, and the exception tells that the key
                // is not in the table.
                TabledClassName(a, b);
            } catch (const std::out_of_range&) {
                continue;
            }
            ++keys;
            EXPECT_TRUE(IsAvailable(a, b)) << a << " " << b;
            EXPECT_THROW(Create(a, b, nullptr, nullptr), std::invalid_argument) << a << " " << b;
        }
    }
    // Without this count the test would also pass if the probe threw for every key and the checks
    // above never ran.
    EXPECT_EQ(keys, 141);
}

}  // namespace
