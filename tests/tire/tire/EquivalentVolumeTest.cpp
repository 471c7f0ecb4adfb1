// The equivalent volume and the tire-road pairs: rays of the sector grid against plane roads (the displaced
// volume against the circular caps of the segments), overlapping roads, the one-point contact's radius range,
// the pair factory, and the element mechanics (friction loads, damping, stick and slide, anchors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

#include "tire/road/MicroProfileRoad.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/SurfaceRoad.h"
#include "tire/road/Road.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireRoadPair.h"

namespace {

using namespace Mekvora::Tire;
using namespace Mekvora::Tire::Geometry;

class TestRoad : public Mekvora::Road::Road {
public:
    explicit TestRoad(int kind) : kind_(kind) {}
    int GeometryKind() const override { return kind_; }

private:
    int kind_;
};

// B 0.2, R 0.3, Rd 0.2, rho 0.15, 11 segments (or as many as given), 500 sectors.
MekvoraTireGeometry StandardTire(std::size_t segments = MekvoraTireGeometry().segmentCount)
{
    MekvoraTireGeometry g;
    g.width = 0.2;
    g.freeRadius = 0.3;
    g.seatRadius = 0.2;
    g.profileRadius = 0.15;
    g.segmentCount = segments;
    g.build_segments();
    return g;
}

// A plane road 10 x 4 m at the height of its frame, its x axis along the model's.
struct PlaneScene {
    explicit PlaneScene(double height = 0)
    {
        frame.origin = {-5, 0, height};
        road.geometry = std::make_shared<Mekvora::Road::Geometry::PlaneRoad>(&frame, 10.0, 4.0);
    }
    CoordinateFrame frame;
    TestRoad road{0};
};

double CapArea(double r, double d) { return r * r * std::acos(d / r) - d * std::sqrt(r * r - d * d); }

}  // namespace

TEST(EquivalentVolume, RaysOfTheSectorGridDisplaceTheCapsOfTheSegments)
{
    const MekvoraTireGeometry g = StandardTire();
    CoordinateFrame wheel;
    wheel.origin = {0, 0, 0.29};  // 10 mm into the road
    EquivalentVolume volume(&wheel, &g);
    PlaneScene scene;
    const auto pair = MakeTireRoadPair(scene.road, volume);
    pair->pairIndex = 0;
    ASSERT_EQ(volume.sections.size(), 500u);
    ASSERT_EQ(volume.sections[0].elements.size(), 11u);
    EXPECT_NEAR(volume.sections[125].direction.z, 1.0, 1e-15);
    volume.reset();
    pair->Evaluate();
    EXPECT_TRUE(pair->nearRoad);
    ASSERT_TRUE(volume.update_contact());
    // The segments that reach below 0.29 m: the middle one and two on each side.
    const VolumeSection& bottom = volume.sections[375];
    EXPECT_TRUE(bottom.active);
    EXPECT_EQ(bottom.contactCount, 5u);
    EXPECT_FALSE(bottom.elements[2].inContact);
    EXPECT_TRUE(bottom.elements[3].inContact);
    EXPECT_NEAR(bottom.elements[5].depth, 0.29, 1e-12);
    EXPECT_EQ(bottom.elements[5].roadIndex, 0);
    // The volume of the sectors approaches the segments' circular caps cut at 0.29 m.
    double caps = 0;
    for (const double r : g.segmentRadius)
        if (r > 0.29)
            caps += g.segmentWidth * CapArea(r, 0.29);
    EXPECT_NEAR(volume.totalVolume, caps, 5e-3 * caps);

    // Lifted clear of the road's bounding sphere: nothing is queried or touched.
    wheel.origin = {0, 0, 20};
    volume.reset();
    pair->Evaluate();
    EXPECT_FALSE(pair->nearRoad);
    EXPECT_FALSE(volume.update_contact());
    // Above the road but within its sphere: the rays miss within the free radius.
    wheel.origin = {0, 0, 0.31};
    volume.reset();
    pair->Evaluate();
    EXPECT_TRUE(pair->nearRoad);
    EXPECT_FALSE(volume.update_contact());
}

TEST(EquivalentVolume, OverlappingRoadsGiveEachElementTheNearerAndCountItOnce)
{
    const MekvoraTireGeometry g = StandardTire();
    CoordinateFrame wheel;
    wheel.origin = {0, 0, 0.29};
    EquivalentVolume volume(&wheel, &g);
    PlaneScene low(0.0), high(0.004), same(0.004);
    const auto first = MakeTireRoadPair(low.road, volume);
    const auto second = MakeTireRoadPair(high.road, volume);
    const auto third = MakeTireRoadPair(same.road, volume);
    first->pairIndex = 0;
    second->pairIndex = 1;
    third->pairIndex = 2;
    EXPECT_EQ(volume.elementOrigins.size(), 3u);
    EXPECT_EQ(volume.sections[0].elements[0].pairDepths.size(), 3u);
    volume.reset();
    for (const auto& p : {first, second, third})
        p->Evaluate();
    const VolumeSection& bottom = volume.sections[375];
    EXPECT_EQ(bottom.elements[5].roadIndex, 1);  // the higher road is nearer; the tie keeps the earlier pair
    EXPECT_NEAR(bottom.elements[5].depth, 0.286, 1e-12);
    EXPECT_NEAR(bottom.elements[5].pairDepths[0], 0.29, 1e-12);
    // Five elements reach the low road, more the high one: each counts once.
    int inContact = 0;
    for (const VolumeElement& e : bottom.elements)
        inContact += e.inContact ? 1 : 0;
    EXPECT_EQ(bottom.contactCount, static_cast<std::uint64_t>(inContact));
    ASSERT_TRUE(volume.update_contact());
    std::vector<Mekvora::Road::Road*> roads{&low.road, &high.road, &same.road};
    high.road.frictionCoefficient = 0.7;
    EXPECT_EQ(volume.dominant_body(roads), 1u);
    EXPECT_EQ(bottom.elements[5].mu, 0.7);
    // Split evenly between two roads the lower index wins; without roads, 0.
    EquivalentVolume empty(&wheel, &g);
    EXPECT_EQ(empty.dominant_body({}), 0u);
}

TEST(EquivalentVolume, TheOnePointContactAcceptsDistancesUpToTheFreeRadiusAndTakesTheNearerAtTheSeat)
{
    const MekvoraTireGeometry g = StandardTire();
    Vector3 centre;
    OnePointContact point(&centre, &g);
    PlaneScene scene;
    const auto pair = MakeTireRoadPair(scene.road, point);
    // A plane nearer than the seat radius 0.2 is a tire pressed through its whole section: met at the seat radius,
    // so that the wheel keeps the road; a centre under the plane meets none.
    const struct {
        double height;
        bool hit;
        double distance;
    } cases[] = {{0.29, true, 0.29}, {0.3, true, 0.3}, {0.31, false, 0}, {0.25, true, 0.25},
                 {0.15, true, 0.2},  {0.0, true, 0.2}, {-0.05, false, 0}};
    for (const auto& c : cases) {
        centre = {1, 0.5, c.height};
        pair->Evaluate();
        EXPECT_EQ(point.hit, c.hit) << c.height;
        if (c.hit) {
            EXPECT_NEAR(point.distance, c.distance, 1e-12);
        }
    }
}

TEST(EquivalentVolume, ThePairFactoryKnowsItsSevenCombinations)
{
    const MekvoraTireGeometry g = StandardTire();
    CoordinateFrame wheel;
    EquivalentVolume volume(&wheel, &g);
    Vector3 centre;
    OnePointContact point(&centre, &g);
    for (const int kind : {0, 1, 2, 3, 4, 5}) {
        TestRoad road(kind);
        EXPECT_NE(MakeTireRoadPair(road, volume), nullptr) << kind;
    }
    TestRoad plane(0), profile(1);
    EXPECT_NE(dynamic_cast<OnePointContactPlaneRoad*>(MakeTireRoadPair(plane, point).get()), nullptr);
    try {
        MakeTireRoadPair(profile, point);
        FAIL() << "a one-point contact on a micro-profile road";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
    // A road of the wrong geometry class is never near.
    TestRoad mislabelled(3);
    mislabelled.geometry = PlaneScene().road.geometry;
    const auto pair = MakeTireRoadPair(mislabelled, volume);
    pair->Evaluate();
    EXPECT_FALSE(pair->nearRoad);
}

TEST(EquivalentVolume, FrictionLoadsShareTheSectionForceByCountAndPenetration)
{
    VolumeSection s;
    s.elements.resize(3);
    const double penetrations[] = {0.001, 0.001, 0.002};
    for (int j = 0; j < 3; ++j) {
        s.elements[j].inContact = true;
        s.elements[j].penetration = penetrations[j];
        s.elements[j].roadIndex = 0;
    }
    s.contactCount = 3;
    s.depthSum = 0.004;
    s.normalForce = 400;
    s.normal = {0, 0, -1};
    const CoordinateFrame wheel;
    const Vector3 still;
    const std::vector<const Vector3*> velocities{&still};
    const std::vector<const CoordinateFrame*> frames{&wheel};
    const Vector3 n{0, 0, 1};
    // No approach: (0.5/3 + 0.5 p/4 mm) 400 N.
    s.compute_normal_forces(wheel, frames, velocities, velocities, still, still, n, 1, 1);
    EXPECT_NEAR(s.elements[0].normalForce, 116.66666666666667, 1e-9);
    EXPECT_NEAR(s.elements[1].normalForce, 116.66666666666667, 1e-9);
    EXPECT_NEAR(s.elements[2].normalForce, 166.66666666666666, 1e-9);
    // Separating at 0.05 m/s or faster: H = 1 - F; approaching as fast: H = 1 + F.
    const double f = 0.064 * (1 + 39 * 0.0024 * 0.1 * 0.1);
    const Vector3 up{0, 0, 0.1}, down{0, 0, -0.1};
    s.compute_normal_forces(wheel, frames, velocities, velocities, up, still, n, 1, 1);
    EXPECT_NEAR(s.elements[2].normalForce, 166.66666666666666 * (1 - f), 1e-9);
    s.compute_normal_forces(wheel, frames, velocities, velocities, down, still, n, 1, 1);
    EXPECT_NEAR(s.elements[2].normalForce, 166.66666666666666 * (1 + f), 1e-9);
    s.compute_normal_moments();
    EXPECT_NEAR(s.elements[2].normalMoment.x, 0.0, 1e-12);
}

TEST(EquivalentVolume, ElementsStickThenSlideAndTheirAnchorsRideOnTheRoad)
{
    VolumeElement e;
    e.inContact = true;
    e.roadIndex = 0;
    e.stiffness = {1e4, 1e4};
    e.frictionLoad = 100;
    e.mu = 1;
    e.staticFactor = 1.2;
    e.position = {1, 0, 0};
    CoordinateFrame road;
    const std::vector<const CoordinateFrame*> frames{&road};
    const CoordinateFrame contact;
    const Vector3 n{0, 0, 1};
    // A new contact: no deflection, no force; after the step it sticks where it is.
    e.update_deflection(frames, contact);
    e.compute_tangential_force(n, contact, n);
    EXPECT_EQ(e.tangentialForce, (Vector3{}));
    e.update_state(contact);
    e.commit_anchor(frames);
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(e.anchorLocal, (Vector3{1, 0, 0}));
    // The road moves 5 mm forward: the anchor follows, 50 N within the static limit of 120 N.
    road.origin = {0.005, 0, 0};
    e.update_deflection(frames, contact);
    e.compute_tangential_force(n, contact, n);
    EXPECT_NEAR(e.tangentialForce.x, 50, 1e-9);
    EXPECT_NEAR(e.frictionLimit, 120, 1e-12);
    // 30 mm: 300 N is cut to the limit; after the step the element slides with its anchor on the limit.
    road.origin = {0.03, 0, 0};
    e.update_deflection(frames, contact);
    e.compute_tangential_force(n, contact, n);
    EXPECT_NEAR(e.tangentialForce.x, 120, 1e-9);
    e.update_state(contact);
    EXPECT_EQ(e.state, 2);
    EXPECT_NEAR(e.anchor.x, 1 + 100.0 / 1e4, 1e-12);  // N mu / k
    e.commit_anchor(frames);
    e.update_deflection(frames, contact);
    e.compute_tangential_force(n, contact, n);
    EXPECT_NEAR(e.frictionLimit, 100, 1e-12);
    EXPECT_NEAR(e.tangentialForce.x, 100, 1e-9);
    // A sector normal tilted 60 degrees from the road normal halves the limit.
    e.compute_tangential_force(n, contact, Vector3{std::sin(M_PI / 3), 0, std::cos(M_PI / 3)});
    EXPECT_NEAR(e.frictionLimit, 50, 1e-12);
}

TEST(EquivalentVolume, TheFirstAndLastSectorsAreNeighbours)
{
    MekvoraTireGeometry g = StandardTire();
    g.sectorCount = 3;
    g.sectorAngle = 2 * M_PI / 3;
    CoordinateFrame wheel;
    EquivalentVolume volume(&wheel, &g);
    TestRoad road(0);
    const auto pair = MakeTireRoadPair(road, volume);
    // As a pair leaves the sections its rays met: active and touched.
    for (std::uint64_t c = 0; c < volume.sections.size(); ++c) {
        volume.sections[c].active = true;
        volume.touch(c);
    }
    VolumeElement& a = volume.sections[0].elements[5];
    VolumeElement& last = volume.sections[2].elements[5];
    a.inContact = last.inContact = true;
    a.depth = 0.28;
    last.depth = 0.29;
    ASSERT_TRUE(volume.update_contact());
    const double dtheta = 2 * M_PI / 3, r = 0.3, t = 0.28, w = g.segmentWidth;
    const double fromLast = std::cos(dtheta / 2) * 2 * 0.29 * t / (0.29 + t);
    EXPECT_NEAR(a.elementVolume, (r * r * dtheta - std::sin(dtheta / 2) * t * (fromLast + r)) * 0.5 * w, 1e-15);
    EXPECT_NEAR(a.stripArea, (r - t) * w, 1e-15);
    EXPECT_NEAR(a.radial, -(r + t) / 2, 1e-15);
}

// Two roads touch the sections each in its own order: update_contact lists the active ones in ascending order
// whatever the order of the touches, evaluation after evaluation.
TEST(EquivalentVolume, SectionsTouchedOutOfOrderAreListedInAscendingOrder)
{
    const MekvoraTireGeometry g = StandardTire();
    CoordinateFrame wheel;
    EquivalentVolume volume(&wheel, &g);
    TestRoad road(0);
    const auto pair = MakeTireRoadPair(road, volume);
    auto meet = [&](const std::vector<std::uint64_t>& order) {
        for (const std::uint64_t c : order) {
            VolumeSection& s = volume.sections[c];
            VolumeElement& e = s.elements[4];
            e.inContact = true;
            e.roadIndex = 0;
            e.depth = e.pairDepths[0] = g.segmentRadius[4] - 0.004;
            s.contactCount = 1;
            s.active = true;
            volume.touch(c, 4, 5);
        }
    };
    const std::vector<std::vector<std::uint64_t>> rounds = {{12, 14, 3, 13}, {3, 4, 5}, {9, 2}, {7}};
    for (const auto& order : rounds) {
        volume.reset();
        meet(order);
        ASSERT_TRUE(volume.update_contact());
        std::vector<std::uint64_t> ascending = order;
        std::sort(ascending.begin(), ascending.end());
        EXPECT_EQ(volume.activeSections, ascending);
    }
}

// The passes over a section's elements in contact walk the span from its first to its last element in contact:
// elements at both ends of the span and on either side of a gap in it take their volumes, loads and forces and
// are cleared by the reset, and an element a later ray meets outside the span counts as well.
TEST(EquivalentVolume, ElementsAtTheEndsOfASectionsContactAndAcrossAGapTakePart)
{
    const MekvoraTireGeometry g = StandardTire();
    CoordinateFrame wheel;
    EquivalentVolume volume(&wheel, &g);
    TestRoad road(0);
    const auto pair = MakeTireRoadPair(road, volume);
    pair->pairIndex = 0;
    const std::uint64_t c = 10;
    VolumeSection& s = volume.sections[c];
    // As the ray pass leaves a section: the elements it met 4 mm deep, the section active and touched.
    auto meet = [&](std::initializer_list<std::size_t> segments) {
        for (const std::size_t j : segments) {
            VolumeElement& e = s.elements[j];
            e.inContact = true;
            e.roadIndex = 0;
            e.depth = e.pairDepths[0] = g.segmentRadius[j] - 0.004;
            ++s.contactCount;
        }
        s.active = true;
        volume.touch(c);
    };
    // An element whose neighbouring sectors are out of contact: both reaches are its radius.
    const double dtheta = g.sectorAngle, w = g.segmentWidth;
    auto alone = [&](std::size_t j) {
        const double r = g.segmentRadius[j], t = r - 0.004;
        return (r * r * dtheta - std::sin(dtheta / 2) * t * (r + r)) * 0.5 * w;
    };
    meet({1, 9});
    ASSERT_TRUE(volume.update_contact());
    EXPECT_NEAR(s.volume, alone(1) + alone(9), 1e-15);
    EXPECT_NEAR(s.depthSum, 0.008, 1e-15);
    // A ray meets element 0 before the reset: it counts with the others.
    meet({0});
    ASSERT_TRUE(volume.update_contact());
    EXPECT_NEAR(s.volume, alone(0) + alone(1) + alone(9), 1e-15);
    ASSERT_EQ(volume.activeSections, (std::vector<std::uint64_t>{c}));
    // At rest each element carries its share of the section's force: (1/2 of 1/3 + 1/2 of 1/3) of 600 N, its
    // penetration a third of the sum, undamped.
    s.tiltedNormal = {0, 0, 1};
    s.normal = {0, 0, 1};
    s.normalForce = 600;
    const Vector3 still;
    const CoordinateFrame ground;
    const std::vector<const CoordinateFrame*> frames{&ground};
    const std::vector<const Vector3*> velocities{&still};
    std::vector<Wrench> wrenches(1);
    volume.compute_normal_wrenches(frames, velocities, velocities, still, still, {0, 0, 1}, 1, 1, wrenches);
    for (const std::size_t j : {0, 1, 9}) {
        EXPECT_NEAR(s.elements[j].frictionLoad, 200, 1e-9) << j;
        EXPECT_NEAR(s.elements[j].normalForce, 200, 1e-9) << j;
    }
    EXPECT_NEAR(wrenches[0].force.z, 600, 1e-9);
    // The reset leaves no element of the grid in contact, on a road or deeper than 0 on the pair.
    volume.reset();
    for (const VolumeSection& section : volume.sections)
        for (const VolumeElement& e : section.elements) {
            ASSERT_FALSE(e.inContact) << e.sectorIndex << " " << e.segmentIndex;
            ASSERT_EQ(e.roadIndex, -1);
            ASSERT_EQ(e.pairDepths[0], 0.0);
        }
    // Met again at both ends of the section, outside the span it had.
    meet({0, 10});
    ASSERT_TRUE(volume.update_contact());
    EXPECT_NEAR(s.volume, alone(0) + alone(10), 1e-15);
    EXPECT_EQ(s.contactCount, 2u);
}

// The tilt's sine and cosine, by series up to 0.2 rad and by the library beyond, stay within a rounding or two
// of the library's at every tilt, the series' limit and both signs included.
TEST(EquivalentVolume, TiltedNormalsMatchTheExactSineAndCosine)
{
    CoordinateFrame wheel;
    for (const double psi : {1e-9, 0.003, 0.05, 0.1, 0.15, 0.199999, 0.2, std::nextafter(0.2, 1.0), 0.35, 1.2}) {
        Table2D tilt;
        tilt.countX = tilt.countY = 2;
        tilt.xValues = {0, 1};
        tilt.yValues = {0, 1};
        tilt.zValues = {{psi, psi}, {psi, psi}};
        for (const double side : {1.0, -1.0}) {
            VolumeSection s;
            s.direction = {0, 0, -1};
            s.lateralCentroid = 0.01 * side;
            s.area = 0.5;
            s.update_frame(tilt, wheel);
            ASSERT_EQ(s.tiltAngle, side * psi);
            EXPECT_NEAR(s.tiltedNormal.y, -std::sin(side * psi), 2.5e-16) << psi;
            EXPECT_NEAR(s.tiltedNormal.z, std::cos(side * psi), 2.5e-16) << psi;
        }
    }
}

TEST(EquivalentVolume, SectorFramesFollowTheWheelAndTiltWithTheCentroid)
{
    const MekvoraTireGeometry g = StandardTire();
    VolumeSection s;
    s.direction = {0, 0, -1};  // pointing down in the wheel frame
    CoordinateFrame wheel;
    wheel.origin = {1, 2, 3};
    Table2D tilt;  // camber 0.1 rad wherever asked
    tilt.countX = tilt.countY = 2;
    tilt.xValues = {0, 1};
    tilt.yValues = {0, 1};
    tilt.zValues = {{0.1, 0.1}, {0.1, 0.1}};
    s.update_frame(tilt, wheel);
    EXPECT_EQ(s.tiltAngle, 0.0);  // centroid in the middle
    EXPECT_EQ(s.normal, (Vector3{0, 0, 1}));
    EXPECT_EQ(s.frame.axes.column(0), (Vector3{1, 0, 0}));  // rolling: the wheel axis across the inward direction
    s.lateralCentroid = -0.01;
    s.area = 0.5;
    s.update_frame(tilt, wheel);
    EXPECT_NEAR(s.tiltAngle, -0.1, 1e-15);
    EXPECT_NEAR(s.normal.y, std::sin(0.1), 1e-15);
    EXPECT_NEAR(s.normal.z, std::cos(0.1), 1e-15);
    // Upright, an element at depth t sits t below the centre at its own lateral coordinate.
    s.lateralCentroid = 0;
    s.update_frame(tilt, wheel);
    s.elements.resize(11);
    s.elements[5].inContact = true;
    s.elements[5].depth = 0.29;
    s.elements[5].radius = 0.3;
    s.update_element_positions(g);
    EXPECT_NEAR(s.elements[5].position.x, 1, 1e-15);
    EXPECT_NEAR(s.elements[5].position.y, 2 + g.segmentLateral[5], 1e-15);
    EXPECT_NEAR(s.elements[5].position.z, 3 - 0.29, 1e-15);
}

namespace {

// A rough height field: short waves of several lengths and directions, up to 13 mm.
double Rough(double x, double y)
{
    return 0.006 * std::sin(41 * x + 3 * y) + 0.004 * std::cos(17 * x - 29 * y) + 0.003 * std::sin(97 * x + 61 * y);
}

Matrix3 YawCamber(double yaw, double camber)
{
    const double cz = std::cos(yaw), sz = std::sin(yaw), cx = std::cos(camber), sx = std::sin(camber);
    // Rz(yaw) Rx(camber), row by row.
    return Matrix3{{cz, -sz * cx, sz * sx, sz, cz * cx, -cz * sx, 0, sx, cx}};
}

// A wheel of the given geometry over a micro-profile road of the given heights, 2 m × 1 m from x = −1 in cells of
// 0.1 m, and the pair between them (built tells whether the road's grid was made).
struct GridRoadWheel {
    template <typename Heights>
    GridRoadWheel(Heights heights, const MekvoraTireGeometry& g)
        : grid(std::make_shared<Mekvora::Road::Geometry::MicroProfileRoad<2>>(heights, &roadFrame, 2.0, 1.0, 0.1)),
          volume(&wheel, &g)
    {
        built = grid->BuildGrid();
        object.geometry = grid;
        pair = MakeTireRoadPair(object, volume);
        pair->pairIndex = 0;
    }
    CoordinateFrame roadFrame{{-1, 0, 0}};
    std::shared_ptr<Mekvora::Road::Geometry::MicroProfileRoad<2>> grid;
    bool built = false;
    TestRoad object{3};
    CoordinateFrame wheel;
    EquivalentVolume volume;
    std::shared_ptr<TireRoadPair> pair;
};

// Checks every element of the scene's last evaluation against its own full ray over the grid road, cast from the
// seat to the element's radius: in contact exactly when the ray hits, at exactly the ray's depth. `pose` names the
// wheel's pose in the messages; `onHit(element, origin, direction, depth)` sees every hit.
template <typename OnHit>
void ExpectElementsTakeTheirOwnRays(GridRoadWheel& scene, const MekvoraTireGeometry& g, const ::testing::Message& pose,
                                    OnHit onHit)
{
    for (const VolumeSection& s : scene.volume.sections)
        for (std::size_t j = 0; j < s.elements.size(); ++j) {
            const VolumeElement& e = s.elements[j];
            const Vector3& origin = scene.volume.elementOrigins[0][j];
            const Vector3 direction = scene.pair->RayDirection(scene.volume, e.sectorIndex);
            double t = 0;
            const bool hit = scene.grid->IntersectRay(origin, direction, g.seatRadius, e.radius, t);
            ASSERT_EQ(e.inContact, hit) << pose << ", sector " << e.sectorIndex << ", segment " << j;
            if (!hit)
                continue;
            EXPECT_EQ(e.depth, t) << pose << ", sector " << e.sectorIndex << ", segment " << j;
            onHit(e, origin, direction, t);
        }
}

}  // namespace

// The rays left out (above the road under the tire or under their sector) are exactly those that miss:
// every element of the grid is checked against its own full ray, cast from the seat to its radius, on
// rough plane, micro-profile and surface roads, with the wheel yawed, cambered, deep, shallow and over the road's edge.
TEST(EquivalentVolume, TheRaysLeftOutAreThoseThatMissTheRoad)
{
    namespace rg = Mekvora::Road::Geometry;
    const MekvoraTireGeometry g = StandardTire();
    CoordinateFrame roadFrame;
    roadFrame.origin = {-1, 0, 0};
    auto rough = [](double x, double y) { return std::optional(Rough(x, y)); };
    auto along = std::make_shared<rg::MicroProfileRoad<0>>(rough, &roadFrame, 2.0, 1.0, 0.1);
    auto across = std::make_shared<rg::MicroProfileRoad<1>>(rough, &roadFrame, 2.0, 1.0, 0.1);
    auto grid = std::make_shared<rg::MicroProfileRoad<2>>(rough, &roadFrame, 2.0, 1.0, 0.1);
    ASSERT_TRUE(along->BuildProfile(false));
    ASSERT_TRUE(across->BuildProfile(true));
    ASSERT_TRUE(grid->BuildGrid());
    auto plane = std::make_shared<rg::PlaneRoad>(&roadFrame, 2.0, 1.0);
    plane->height = 0.004;
    // The same heights as triangles of a faceted surface, 1 cm apart.
    auto surface = std::make_shared<rg::SurfaceRoad>(&roadFrame, CoordinateFrame{}, RGK::Topols::Body());
    const int nx = 200, ny = 100;
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j) {
            const double x = 2.0 * i / nx, y = static_cast<double>(j) / ny - 0.5;
            surface->points.push_back({x, y, Rough(x, y)});
        }
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const std::uint64_t a = i * (ny + 1) + j, b = a + ny + 1;
            surface->elements.emplace_back(&surface->points, a, b, b + 1);
            surface->elements.emplace_back(&surface->points, a, b + 1, a + 1);
        }
    surface->boundingCenter = {1, 0, 0};
    surface->boundingRadius = 1.2;
    ASSERT_TRUE(surface->IndexTriangles());
    struct Case {
        int kind;
        std::shared_ptr<rg::RoadGeometry> geometry;
    };
    const Case roads[] = {{0, plane}, {1, along}, {2, across}, {3, grid}, {4, surface}};
    struct Pose {
        Vector3 centre;
        double yaw, camber;
    };
    const Pose poses[] = {
        {{0, 0, 0.29}, 0, 0},          {{0.13, 0.05, 0.275}, 0.3, 0.1}, {{-0.4, -0.2, 0.285}, -0.7, -0.2},
        {{0.2, 0.45, 0.28}, 1.2, 0.4}, {{0.9, 0, 0.27}, 0.1, 0.05},     {{0.31, -0.1, 0.26}, 2.5, -0.35}};
    for (const Case& road : roads) {
        TestRoad object(road.kind);
        object.geometry = road.geometry;
        CoordinateFrame wheel;
        EquivalentVolume volume(&wheel, &g);
        const auto pair = MakeTireRoadPair(object, volume);
        pair->pairIndex = 0;
        for (const Pose& pose : poses) {
            SCOPED_TRACE("road kind " + std::to_string(road.kind) + ", wheel at x " + std::to_string(pose.centre.x));
            wheel.origin = pose.centre;
            wheel.axes = YawCamber(pose.yaw, pose.camber);
            volume.reset();
            pair->Evaluate();
            ASSERT_TRUE(pair->nearRoad);
            std::uint64_t hits = 0;
            for (const VolumeSection& s : volume.sections) {
                std::uint64_t sectorHits = 0;
                for (std::size_t j = 0; j < s.elements.size(); ++j) {
                    const VolumeElement& e = s.elements[j];
                    double t = 0;
                    bool hit = false;
                    const Vector3& origin = volume.elementOrigins[0][j];
                    const Vector3& direction = pair->RayDirection(volume, e.sectorIndex);
                    if (road.kind == 0)
                        hit = plane->IntersectRay(origin, direction, g.seatRadius, e.radius, t);
                    else if (road.kind == 1)
                        hit = along->IntersectRay(origin, direction, g.seatRadius, e.radius, t);
                    else if (road.kind == 2)
                        hit = across->IntersectRay(origin, direction, g.seatRadius, e.radius, t);
                    else if (road.kind == 3)
                        hit = grid->IntersectRay(origin, direction, g.seatRadius, e.radius, t);
                    else
                        hit = surface->IntersectRay(origin, direction, g.seatRadius, e.radius, t);
                    ASSERT_EQ(e.inContact, hit) << "sector " << e.sectorIndex << ", segment " << j;
                    EXPECT_EQ(e.roadIndex, hit ? 0 : -1);
                    EXPECT_NEAR(e.pairDepths[0], hit ? t : 0.0, 1e-12);
                    if (hit) {
                        EXPECT_NEAR(e.depth, t, 1e-12);
                    }
                    sectorHits += hit ? 1 : 0;
                }
                EXPECT_EQ(s.contactCount, sectorHits);
                hits += sectorHits;
            }
            EXPECT_GT(hits, 10u);
        }
    }
}

// Ten segments: the two middle ones reach equally far from equally high origins when the wheel stands level,
// and set just low enough, they alone reach a flat grid road. The sector cull takes the lowest ray ends from
// the rays no other outreaches from as low, one of two equal rays kept: the middle rays still touch, each
// element as its own full ray says.
TEST(EquivalentVolume, TheTwoEqualMiddleRaysOfALevelWheelStillTouch)
{
    const MekvoraTireGeometry g = StandardTire(10);
    ASSERT_EQ(g.segmentRadius.size(), 10u);
    ASSERT_EQ(g.segmentRadius[4], g.segmentRadius[5]);
    ASSERT_GT(g.segmentRadius[4], g.segmentRadius[3]);
    ASSERT_GE(g.segmentRadius[4], g.segmentRadius[6]);
    GridRoadWheel scene([](double, double) { return std::optional(0.0); }, g);
    ASSERT_TRUE(scene.built);
    const auto& grid = scene.grid;
    EquivalentVolume& volume = scene.volume;
    const auto& pair = scene.pair;
    scene.wheel.origin = {0.003, 0.0, (g.segmentRadius[3] + 3 * g.segmentRadius[4]) / 4};
    volume.reset();
    pair->Evaluate();
    ASSERT_TRUE(pair->nearRoad);
    std::uint64_t hits = 0;
    for (const VolumeSection& s : volume.sections)
        for (std::size_t j = 0; j < s.elements.size(); ++j) {
            const VolumeElement& e = s.elements[j];
            double t = 0;
            const bool hit = grid->IntersectRay(volume.elementOrigins[0][j], pair->RayDirection(volume, e.sectorIndex),
                                                g.seatRadius, e.radius, t);
            ASSERT_EQ(e.inContact, hit) << "sector " << e.sectorIndex << ", segment " << j;
            if (hit) {
                EXPECT_TRUE(j == 4 || j == 5) << j;
                EXPECT_NEAR(e.depth, t, 1e-12);
                ++hits;
            }
        }
    EXPECT_GE(hits, 4u);
}

// A wheel rolling over a grid road in steps of a few millimetres, as an integrator moves it, with its yaw and
// camber changing: the planes of the road's cells that one evaluation found serve the next, and every
// element still meets the road exactly where its own full ray does.
TEST(EquivalentVolume, ARollingWheelMeetsTheGridRoadWhereItsOwnRaysDo)
{
    const MekvoraTireGeometry g = StandardTire();
    GridRoadWheel scene([](double x, double y) { return std::optional(Rough(x, y)); }, g);
    ASSERT_TRUE(scene.built);
    const auto& grid = scene.grid;
    CoordinateFrame& wheel = scene.wheel;
    EquivalentVolume& volume = scene.volume;
    const auto& pair = scene.pair;
    std::uint64_t evaluations = 0;
    for (int k = 0; k < 120; ++k) {
        // 3.7 mm forward a step, drifting sideways and bouncing, the last steps backwards.
        const double s = k < 100 ? 0.0037 * k : 0.0037 * (200 - k);
        wheel.origin = {-0.3 + s, 0.02 * std::sin(0.11 * k), 0.27 + 0.01 * std::sin(0.37 * k)};
        wheel.axes = YawCamber(0.15 * std::sin(0.05 * k), 0.1 * std::cos(0.07 * k));
        volume.reset();
        pair->Evaluate();
        ASSERT_TRUE(pair->nearRoad);
        std::uint64_t hits = 0;
        for (const VolumeSection& s : volume.sections)
            for (std::size_t j = 0; j < s.elements.size(); ++j) {
                const VolumeElement& e = s.elements[j];
                double t = 0;
                const bool hit = grid->IntersectRay(
                    volume.elementOrigins[0][j], pair->RayDirection(volume, e.sectorIndex), g.seatRadius, e.radius, t);
                ASSERT_EQ(e.inContact, hit) << "step " << k << ", sector " << e.sectorIndex << ", segment " << j;
                if (hit) {
                    EXPECT_NEAR(e.depth, t, 1e-12) << "step " << k;
                }
                hits += hit ? 1 : 0;
            }
        EXPECT_GT(hits, 10u) << "step " << k;
        ++evaluations;
    }
    EXPECT_EQ(evaluations, 120u);
}

// A tread of 70 segments, more rays than a sector's mask of 64 bits holds, pressed into a rough grid road as it
// rolls: every element meets the road exactly where its own full ray does, the segments past the 64th included,
// and each section's volume is the sum of its elements' own, so that its span holds all its elements in contact.
TEST(EquivalentVolume, ATreadOfMoreThanSixtyFourSegmentsMeetsTheRoadWithEverySegment)
{
    const MekvoraTireGeometry g = StandardTire(70);
    ASSERT_EQ(g.segmentRadius.size(), 70u);
    GridRoadWheel scene([](double x, double y) { return std::optional(Rough(x, y)); }, g);
    ASSERT_TRUE(scene.built);
    EquivalentVolume& volume = scene.volume;
    for (int k = 0; k < 12; ++k) {
        const ::testing::Message pose = ::testing::Message() << "step " << k;
        scene.wheel.origin = {-0.2 + 0.011 * k, 0.01 * std::sin(0.5 * k), 0.255 + 0.004 * std::sin(0.9 * k)};
        scene.wheel.axes = YawCamber(0.1 * std::sin(0.3 * k), 0.05 * std::cos(0.4 * k));
        volume.reset();
        scene.pair->Evaluate();
        ASSERT_TRUE(scene.pair->nearRoad) << pose;
        std::uint64_t beyondMask = 0;
        ExpectElementsTakeTheirOwnRays(scene, g, pose,
                                       [&](const VolumeElement& e, const Vector3&, const Vector3&, double) {
                                           beyondMask += e.segmentIndex >= 64 ? 1 : 0;
                                       });
        EXPECT_GT(beyondMask, 10u) << pose;
        ASSERT_TRUE(volume.update_contact()) << pose;
        for (std::uint64_t c = 0; c < volume.sections.size(); ++c) {
            const VolumeSection& s = volume.sections[c];
            double expected = 0;
            std::uint64_t count = 0;
            for (std::size_t j = 0; j < s.elements.size(); ++j) {
                VolumeElement e = s.elements[j];
                if (!e.inContact)
                    continue;
                e.update_volume(g.sectorAngle, g.segmentWidth, volume.sections, c, j, g.segmentLateral[j]);
                expected += e.elementVolume;
                ++count;
            }
            EXPECT_EQ(s.contactCount, count) << pose << ", sector " << c;
            if (s.active) {
                EXPECT_NEAR(s.volume, expected, 1e-12 * expected) << pose << ", sector " << c;
            }
        }
    }
}

// A wheel pressed deep into a grid road of steep bumps, leaning and yawed, so that many of its rays leave the
// road cell their upper end lies over before their lower end: every element's depth is exactly the one its own
// full ray finds, those of the rays that meet the road before they leave their cell and after included.
TEST(EquivalentVolume, RaysLeavingTheirCellTakeTheRoadsOwnDepth)
{
    namespace rg = Mekvora::Road::Geometry;
    const MekvoraTireGeometry g = StandardTire();
    GridRoadWheel scene(
        [](double x, double y) { return std::optional(0.01 * std::sin(90.0 * x) * std::cos(60.0 * y)); }, g);
    ASSERT_TRUE(scene.built);
    const auto& grid = scene.grid;
    CoordinateFrame& wheel = scene.wheel;
    EquivalentVolume& volume = scene.volume;
    const auto& pair = scene.pair;
    const auto cell = [&](const Vector3& p) {
        return std::pair(rg::CellOfCoordinate(grid->axisX, p.x), rg::CellOfCoordinate(grid->axisY, p.y));
    };
    std::uint64_t leaving = 0;
    for (int k = 0; k < 40; ++k) {
        wheel.origin = {-0.2 + 0.0131 * k, 0.03 * std::sin(0.7 * k), 0.262 + 0.004 * std::sin(0.9 * k)};
        wheel.axes = YawCamber(0.6 * std::sin(0.3 * k), 0.25 * std::cos(0.2 * k));
        volume.reset();
        pair->Evaluate();
        ASSERT_TRUE(pair->nearRoad);
        ASSERT_NO_FATAL_FAILURE(ExpectElementsTakeTheirOwnRays(
            scene, g, ::testing::Message() << "step " << k,
            [&](const VolumeElement& e, const Vector3& origin, const Vector3& direction, double t) {
                leaving += cell(origin + t * direction) != cell(origin + e.radius * direction) ? 1 : 0;
            }));
    }
    EXPECT_GT(leaving, 1000u);
}

// A level, unyawed wheel whose rays of one segment lie on a border between two columns of road cells (their
// direction has no y, so that they stay on it) while the wheel rolls and bounces over a rough grid road: those
// rays are taken by the road's walk over both columns, the others over one cell, one after the other along the
// sectors. Every element's depth is exactly the one its own full ray finds.
TEST(EquivalentVolume, RaysOnACellBorderTakeTheRoadsOwnDepth)
{
    namespace rg = Mekvora::Road::Geometry;
    const MekvoraTireGeometry g = StandardTire();
    for (const std::size_t border : {std::size_t{0}, g.segmentCount / 2, g.segmentCount - 1}) {
        GridRoadWheel scene([](double x, double y) { return std::optional(Rough(x, y)); }, g);
        ASSERT_TRUE(scene.built);
        // The column border y = 0.04 (0.02 m cells from y = -0.5) under the segment's lateral position.
        const double y = 0.04 - g.segmentLateral[border];
        std::uint64_t onBorder = 0;
        for (int k = 0; k < 30; ++k) {
            scene.wheel.origin = {-0.2 + 0.0037 * k, y, 0.27 + 0.005 * std::sin(0.5 * k)};
            scene.wheel.axes = YawCamber(0.0, 0.0);
            scene.volume.reset();
            scene.pair->Evaluate();
            ASSERT_TRUE(scene.pair->nearRoad);
            ASSERT_NO_FATAL_FAILURE(
                ExpectElementsTakeTheirOwnRays(scene, g, ::testing::Message() << "border " << border << ", step " << k,
                                               [&](const VolumeElement&, const Vector3& origin, const Vector3&,
                                                   double) { onBorder += std::abs(origin.y - 0.04) < 1e-9 ? 1 : 0; }));
        }
        EXPECT_GT(onBorder, 100u) << "border " << border;
    }
}

// A grid road with a fin across it whose sides rise more steeply than the wheel's rays fall: a ray may pass
// through the fin and meet the plane of a cell beyond it inside that cell, or the other way round, while the
// wheel rolls over the fin forwards and backwards. Every element's depth is exactly the one its own full ray
// finds, the nearest hit, and the rays of no sector take a cell hidden behind the fin.
TEST(EquivalentVolume, RaysOverAFinSteeperThanTheRaysTakeTheNearestHit)
{
    const MekvoraTireGeometry g = StandardTire();
    // Samples 2 cm apart: the fin's top is the row of samples at x = 1.04 m of the road (0.04 m in the world),
    // its sides rise 6 cm over one cell.
    GridRoadWheel scene(
        [](double x, double y) {
            return std::optional(std::abs(x - 1.04) < 0.005 ? 0.06 : 0.002 * std::sin(7.0 * x) * std::cos(5.0 * y));
        },
        g);
    ASSERT_TRUE(scene.built);
    std::uint64_t hits = 0, beyond = 0;
    for (const double yaw : {0.0, M_PI}) {
        for (int k = 0; k < 60; ++k) {
            scene.wheel.origin = {-0.16 + 0.0063 * k, 0.01 * std::sin(0.4 * k), 0.27 + 0.004 * std::sin(0.7 * k)};
            scene.wheel.axes = YawCamber(yaw + 0.05 * std::sin(0.3 * k), 0.04 * std::cos(0.5 * k));
            scene.volume.reset();
            scene.pair->Evaluate();
            ASSERT_TRUE(scene.pair->nearRoad);
            ASSERT_NO_FATAL_FAILURE(ExpectElementsTakeTheirOwnRays(
                scene, g, ::testing::Message() << "yaw " << yaw << ", step " << k,
                [&](const VolumeElement&, const Vector3& origin, const Vector3& direction, double t) {
                    ++hits;
                    // Hits on the far side of the fin from the wheel's centre.
                    const double fin = 1.04, hitX = origin.x + t * direction.x;
                    beyond += (hitX - fin) * (origin.x - fin) < 0 ? 1 : 0;
                }));
        }
    }
    EXPECT_GT(hits, 10000u);
    EXPECT_GT(beyond, 1000u);
}

// A wheel turning on a carrier that moves over the ground, seen from the ground's normal: the frames,
// velocities and spins of the normal wrench passes' tests.
class EquivalentVolumeOnCarrier : public ::testing::Test {
protected:
    EquivalentVolumeOnCarrier()
    {
        wheel.origin = {0.4, -0.2, 0.28};
        wheel.axes = YawCamber(0.3, 0.08);
        carrier.origin = {0.1, 0.3, -0.05};
        carrier.axes = YawCamber(-0.2, 0.0);
    }
    static Vector3 normalized(const Vector3& v) { return v * (1.0 / length(v)); }
    CoordinateFrame wheel, ground, carrier;
    const Vector3 still, carrierVelocity{0.7, -0.2, 0.05}, carrierSpin{0.1, -0.3, 0.8};
    const Vector3 wheelVelocity{4.9, 0.3, -0.12}, wheelSpin{0.2, 16.5, -0.4};
    const Vector3 n = normalized(Vector3{0.02, -0.05, 1.0});
    const std::vector<const CoordinateFrame*> frames{&ground, &carrier, &wheel};

    // A section of sector `sector` of the grid, tilted by psi, without elements.
    VolumeSection SectionAt(const MekvoraTireGeometry& g, int sector, double psi) const
    {
        const double theta = sector * g.sectorAngle;
        const Vector3 direction{std::cos(theta), 0, std::sin(theta)};
        const Vector3 inward = wheel.axes * (-1.0 * direction), axis = wheel.axes.column(1);
        const Vector3 rolling = normalized(cross(axis, inward));
        VolumeSection s;
        s.frame.origin = wheel.origin;
        s.frame.axes = Matrix3{{rolling.x, axis.x, inward.x, rolling.y, axis.y, inward.y, rolling.z, axis.z, inward.z}};
        s.tiltedNormal = {0.0, -std::sin(psi), std::cos(psi)};
        s.normal = -std::sin(psi) * axis + std::cos(psi) * inward;
        return s;
    }

    // The one pass over section s onto `roads` wrenches that already hold a load, against the plain passes
    // (positions, forces, moments) element by element and the wrenches summed from them, within 1e-12 of
    // `scale` (the section's normal force); elements from `lateralCount` on have no lateral coordinate to
    // compare. Gives the wrenches and the load they started from.
    std::vector<Wrench> ExpectThePlainPassesWrenches(const MekvoraTireGeometry& g, VolumeSection& s,
                                                     const std::vector<const CoordinateFrame*>& bodies,
                                                     const std::vector<const Vector3*>& velocities,
                                                     const std::vector<const Vector3*>& spins, std::size_t roads,
                                                     double scale, const Wrench& held) const
    {
        VolumeSection plain = s;
        plain.update_element_positions(g);
        plain.compute_normal_forces(wheel, bodies, velocities, spins, wheelVelocity, wheelSpin, n, 1.2, 0.8);
        plain.compute_normal_moments();
        std::vector<Wrench> expected(roads, held), wrenches(roads, held);
        for (const VolumeElement& e : plain.elements)
            if (e.inContact) {
                expected[e.roadIndex].force += e.normalForce * plain.normal;
                expected[e.roadIndex].moment += e.normalMoment;
            }
        s.compute_normal_wrenches(g, wheel, bodies, velocities, spins, wheelVelocity, wheelSpin, n, 1.2, 0.8, wrenches);
        const auto near = [](const Vector3& a, const Vector3& b, double within) {
            EXPECT_NEAR(a.x, b.x, 1e-12 * within);
            EXPECT_NEAR(a.y, b.y, 1e-12 * within);
            EXPECT_NEAR(a.z, b.z, 1e-12 * within);
        };
        const std::size_t lateralCount = g.segmentLateral.size();
        for (std::size_t j = 0; j < s.elements.size(); ++j) {
            SCOPED_TRACE("element " + std::to_string(j));
            const VolumeElement &e = s.elements[j], &p = plain.elements[j];
            if (!p.inContact)
                continue;
            near(e.position, p.position, 1);
            near(e.arm, p.arm, 1);
            if (j < lateralCount)
                near(e.localPosition, p.localPosition, 1);
            EXPECT_NEAR(e.frictionLoad, p.frictionLoad, 1e-12 * scale);
            EXPECT_NEAR(e.normalForce, p.normalForce, 1e-12 * scale);
            EXPECT_GT(e.normalForce, 0.0);
            near(e.normalMoment, p.normalMoment, scale);
        }
        for (std::size_t k = 0; k < roads; ++k) {
            near(wrenches[k].force, expected[k].force, scale);
            near(wrenches[k].moment, expected[k].moment, scale);
        }
        return wrenches;
    }
};

// The one pass that places a section's elements and sums their normal wrenches on their roads against the
// plain passes it stands for (positions, forces damped by the speed of the wheel's material over the road's
// at each contact point, moments about the wheel centre), the wrenches then summed element by element: on the
// ground alone and with the elements shared between the ground and a road that moves and turns, elements
// beyond the lateral coordinates included, onto wrenches that already hold a load.
TEST_F(EquivalentVolumeOnCarrier, OnePassNormalWrenchesMatchThePlainPasses)
{
    const MekvoraTireGeometry g = StandardTire();
    const std::size_t lateralCount = g.segmentLateral.size();
    const Vector3 axis = wheel.axes.column(1);
    struct Case {
        const char* name;
        Vector3 secondVelocity, secondSpin;
        int roads[13];
    };
    const Case cases[] = {
        {"ground alone", still, still, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"ground and a moving road", carrierVelocity, carrierSpin, {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<const Vector3*> velocities{&still, &c.secondVelocity, &wheelVelocity};
        const std::vector<const Vector3*> spins{&still, &c.secondSpin, &wheelSpin};
        // Sector 7 of the grid, tilted by 0.05 rad.
        VolumeSection s = SectionAt(g, 7, 0.05);
        const Vector3 inward = s.frame.axes.column(2);
        s.normalForce = 900;
        // Thirteen elements, the last two without a lateral coordinate; two out of contact.
        s.elements.resize(13);
        double depthSum = 0;
        for (std::size_t j = 0; j < s.elements.size(); ++j) {
            VolumeElement& e = s.elements[j];
            e.inContact = j != 0 && j != 5;
            e.roadIndex = c.roads[j];
            e.radius = j < lateralCount ? g.segmentRadius[j] : 0.27;
            e.depth = e.radius - 0.004 - 0.001 * std::sin(static_cast<double>(j));
            e.penetration = e.radius - e.depth;
            // Where the section's frame placed it before (in the plane of its lateral and inward axes).
            e.position = wheel.origin + (0.01 * static_cast<double>(j)) * axis + 0.27 * inward;
            if (e.inContact) {
                ++s.contactCount;
                depthSum += e.penetration;
            }
        }
        s.depthSum = depthSum;
        const Wrench held{{1, 2, 3}, {-4, 5, -6}};
        const std::vector<Wrench> wrenches =
            ExpectThePlainPassesWrenches(g, s, frames, velocities, spins, 2, 900, held);
        EXPECT_GT(length(wrenches[0].force - held.force), 10.0);
        if (c.secondVelocity.x != 0) {
            EXPECT_GT(length(wrenches[1].force - held.force), 10.0);
        } else {
            EXPECT_EQ(wrenches[1].force, held.force);
        }
    }
}

// The pass over a wheel's active sections, which keeps a road's wrench summed from one section to the next,
// gives every element and wrench to the last bit as the section-by-section calls: sections whose elements
// meet the ground alone, a moving road alone, both, or change from one to the other between sections.
TEST_F(EquivalentVolumeOnCarrier, TheVolumesNormalWrenchPassMatchesItsSectionsOneByOne)
{
    const MekvoraTireGeometry g = StandardTire();
    const std::vector<const Vector3*> velocities{&still, &carrierVelocity, &wheelVelocity};
    const std::vector<const Vector3*> spins{&still, &carrierSpin, &wheelSpin};
    EquivalentVolume volume(&wheel, &g);
    volume.sections.resize(g.sectorCount);
    // The road of each element of active sections 3 to 8 (-1 out of contact).
    const int roads[6][4] = {{0, 0, -1, 0}, {0, 1, 1, 0}, {1, -1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {-1, 1, 0, -1}};
    for (std::uint64_t c = 3; c < 9; ++c) {
        VolumeSection& s = volume.sections[c];
        const double theta = static_cast<double>(c) * g.sectorAngle, psi = 0.01 * static_cast<double>(c) - 0.04;
        const Vector3 direction{std::cos(theta), 0, std::sin(theta)};
        const Vector3 inward = wheel.axes * (-1.0 * direction), axis = wheel.axes.column(1);
        const Vector3 rolling = normalized(cross(axis, inward));
        s.frame.origin = wheel.origin;
        s.frame.axes = Matrix3{{rolling.x, axis.x, inward.x, rolling.y, axis.y, inward.y, rolling.z, axis.z, inward.z}};
        s.tiltedNormal = {0.0, -std::sin(psi), std::cos(psi)};
        s.normal = -std::sin(psi) * axis + std::cos(psi) * inward;
        s.normalForce = 300 + 40 * static_cast<double>(c);
        s.elements.resize(4);
        for (std::size_t j = 0; j < 4; ++j) {
            VolumeElement& e = s.elements[j];
            e.roadIndex = roads[c - 3][j];
            e.inContact = e.roadIndex >= 0;
            e.radius = g.segmentRadius[j];
            e.depth = e.radius - 0.003 - 0.001 * std::sin(static_cast<double>(c * 4 + j));
            e.penetration = e.radius - e.depth;
            if (e.inContact) {
                ++s.contactCount;
                s.depthSum += e.penetration;
            }
        }
        volume.activeSections.push_back(c);
    }
    EquivalentVolume apart = volume;
    const Wrench held{{1, 2, 3}, {-4, 5, -6}};
    std::vector<Wrench> together(2, held), oneByOne(2, held);
    volume.compute_normal_wrenches(frames, velocities, spins, wheelVelocity, wheelSpin, n, 1.2, 0.8, together);
    for (const std::uint64_t c : apart.activeSections)
        apart.sections[c].compute_normal_wrenches(g, wheel, frames, velocities, spins, wheelVelocity, wheelSpin, n, 1.2,
                                                  0.8, oneByOne);
    for (const std::uint64_t c : volume.activeSections) {
        const VolumeSection &s = volume.sections[c], &t = apart.sections[c];
        EXPECT_EQ(s.halfTilt, t.halfTilt) << c;
        for (std::size_t j = 0; j < s.elements.size(); ++j) {
            SCOPED_TRACE("section " + std::to_string(c) + " element " + std::to_string(j));
            const VolumeElement &e = s.elements[j], &f = t.elements[j];
            EXPECT_EQ(e.localPosition, f.localPosition);
            EXPECT_EQ(e.position, f.position);
            EXPECT_EQ(e.arm, f.arm);
            EXPECT_EQ(e.frictionLoad, f.frictionLoad);
            EXPECT_EQ(e.normalForce, f.normalForce);
            EXPECT_EQ(e.normalMoment, f.normalMoment);
        }
    }
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(together[k].force, oneByOne[k].force) << k;
        EXPECT_EQ(together[k].moment, oneByOne[k].moment) << k;
        EXPECT_GT(length(together[k].force - held.force), 10.0) << k;
    }
}

// Each section keeps the tilt table's cell of its own last look-up: on growing grids, where the kept cell is
// taken when the point lies inside it, every section's tilt is the table's own value at its centroid and area
// (looked up afresh), however the sections' points jump between cells from one evaluation to the next. The
// table is curved, so that a value read from a cell that does not hold the point would be off.
TEST(EquivalentVolume, EachSectionsKeptTiltCellGivesTheTablesOwnValue)
{
    MekvoraTireGeometry g = StandardTire();
    g.sectorCount = 6;
    g.sectorAngle = 2 * M_PI / 6;
    CoordinateFrame wheel;
    EquivalentVolume volume(&wheel, &g);
    TestRoad road(0);
    const auto pair = MakeTireRoadPair(road, volume);
    Table2D tilt;
    tilt.setAxisGrid(true, 0.0, 0.1, 5e-3, true);
    tilt.setAxisGrid(false, 0.0, 0.02, 1e-3, true);
    ASSERT_GT(tilt.countX, 4u);
    ASSERT_GT(tilt.countY, 4u);
    tilt.zValues.assign(tilt.countX, std::vector<double>(tilt.countY));
    for (std::size_t i = 0; i < tilt.countX; ++i)
        for (std::size_t k = 0; k < tilt.countY; ++k)
            tilt.zValues[i][k] = 0.3 * std::sin(40 * tilt.xValues[i]) * std::exp(-90 * tilt.yValues[k]);
    for (std::uint64_t c = 0; c < 6; ++c)
        volume.activeSections.push_back(c);
    // Three evaluations: the sections' points stay in their cells, then swap far apart, then move a little.
    const double centroids[3][6] = {{0.004, -0.011, 0.03, -0.052, 0.071, 0.093},
                                    {-0.093, 0.071, -0.052, 0.03, -0.011, 0.004},
                                    {-0.0925, 0.0712, -0.0518, 0.0301, -0.0109, 0.0041}};
    const double areas[3][6] = {{0.0012, 0.0031, 0.0058, 0.0094, 0.013, 0.017},
                                {0.017, 0.013, 0.0094, 0.0058, 0.0031, 0.0012},
                                {0.0171, 0.0129, 0.0095, 0.0057, 0.0032, 0.0011}};
    for (int pass = 0; pass < 3; ++pass) {
        for (std::uint64_t c = 0; c < 6; ++c) {
            volume.sections[c].lateralCentroid = centroids[pass][c];
            volume.sections[c].area = areas[pass][c];
        }
        volume.update_frames(tilt);
        for (std::uint64_t c = 0; c < 6; ++c) {
            const double lc = centroids[pass][c];
            const double expected = (lc > 0 ? 1.0 : -1.0) * tilt.value(std::abs(lc), areas[pass][c]);
            EXPECT_EQ(volume.sections[c].tiltAngle, expected) << "pass " << pass << ", section " << c;
            EXPECT_NE(volume.sections[c].tiltHint.i, ~std::uint64_t{0});
        }
    }
}

// The frames and forces of the active sections in one call against update_frames and then the distribution
// of the normal force, to the last bit: a turned and tilted wheel over a curved tilt table, along the road's
// normal (plane roads) and along each section's own, with whole frames and with the two columns alone.
TEST(EquivalentVolume, FramesAndForcesInOneCallMatchTheFramesThenTheDistribution)
{
    MekvoraTireGeometry g = StandardTire();
    g.sectorCount = 6;
    g.sectorAngle = 2 * M_PI / 6;
    const double a = 0.3, b = 0.1;
    const Matrix3 turn{{std::cos(a), 0, std::sin(a), 0, 1, 0, -std::sin(a), 0, std::cos(a)}};
    const Matrix3 tilt{{1, 0, 0, 0, std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b)}};
    CoordinateFrame wheel;
    wheel.origin = {0.4, -0.2, 0.29};
    wheel.axes = turn * tilt;
    EquivalentVolume volume(&wheel, &g);
    TestRoad road(0);
    const auto pair = MakeTireRoadPair(road, volume);
    Table2D tiltTable;
    tiltTable.setAxisGrid(true, 0.0, 0.1, 5e-3, true);
    tiltTable.setAxisGrid(false, 0.0, 0.02, 1e-3, true);
    tiltTable.zValues.assign(tiltTable.countX, std::vector<double>(tiltTable.countY));
    Table1D stiffness;
    stiffness.xValues = {0.0, 1e-4, 1e-3};
    stiffness.yValues = {0.0, 3e7, 5e7};
    stiffness.pointCount = 3;
    stiffness.gridKind = kGridIrregular;
    stiffness.strictlyIncreasing = true;
    const double centroids[6] = {0.004, -0.011, 0.03, -0.052, 0.071, 0.093};
    const double areas[6] = {0.0012, 0.0031, 0.0058, 0.0094, 0.013, 0.017};
    for (std::uint64_t c = 0; c < 6; ++c) {
        VolumeSection& s = volume.sections[c];
        s.lateralCentroid = centroids[c];
        s.area = areas[c];
        s.volume = 1e-5 * static_cast<double>(c + 1);
        volume.totalVolume += s.volume;
        if (c != 2)
            volume.activeSections.push_back(c);
    }
    const CalcData data;
    // Tilts of 0.03 to 0.11 rad, which the frames take from their series, and three times as large, of which
    // the series takes some and the sine and cosine the others.
    for (const double amplitude : {0.3, 1.0})
        for (const bool plane : {true, false}) {
            for (const bool detail : {true, false}) {
                for (std::size_t i = 0; i < tiltTable.countX; ++i)
                    for (std::size_t k = 0; k < tiltTable.countY; ++k)
                        tiltTable.zValues[i][k] =
                            amplitude * std::sin(40 * tiltTable.xValues[i]) * std::exp(-90 * tiltTable.yValues[k]);
                SCOPED_TRACE(std::string(plane ? "plane" : "own normals") +
                             (detail ? ", whole frames" : ", two columns") + ", amplitude " +
                             std::to_string(amplitude));
                volume.elementDetail = detail;
                EquivalentVolume apart = volume, together = volume;
                const Vector3 held{1, -2, 3};
                Vector3 apartSum = held, togetherSum = held, apartDirection, togetherDirection;
                apart.update_frames(tiltTable);
                if (plane)
                    apart.distribute_normal_force_plane(stiffness, data, apartSum, apartDirection);
                else
                    apart.distribute_normal_force(stiffness, data, apartSum, apartDirection);
                together.update_frames_and_forces(tiltTable, stiffness, data, plane, togetherSum, togetherDirection);
                EXPECT_EQ(togetherSum, apartSum);
                EXPECT_EQ(togetherDirection, apartDirection);
                EXPECT_GT(length(apartSum - held), 100.0);
                for (std::uint64_t c = 0; c < 6; ++c) {
                    const VolumeSection &s = together.sections[c], &t = apart.sections[c];
                    EXPECT_EQ(s.tiltAngle, t.tiltAngle) << c;
                    EXPECT_EQ(s.tiltedNormal, t.tiltedNormal) << c;
                    EXPECT_EQ(s.normal, t.normal) << c;
                    EXPECT_EQ(s.normalForce, t.normalForce) << c;
                    EXPECT_EQ(s.frame.origin, t.frame.origin) << c;
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(s.frame.axes.column(k), t.frame.axes.column(k)) << c << ", column " << k;
                }
                EXPECT_NE(apart.sections[4].tiltAngle, 0.0);
                EXPECT_EQ(apart.sections[2].normalForce, 0.0);
                std::size_t series = 0;
                for (const std::uint64_t c : volume.activeSections)
                    series += std::abs(apart.sections[c].tiltAngle) <= 0.2 ? 1 : 0;
                EXPECT_EQ(series == volume.activeSections.size(), amplitude < 1.0);
                EXPECT_GT(series, 0u);
            }
        }
}

// Two roads side by side under the tire, each under the outer rays of one side alone: a section's span after
// both pairs holds the elements either road's rays met, so that the section's volume is the sum of every
// element's own (VolumeElement::update_volume, element by element) and the reset clears them all, those of
// the first pair's road included.
TEST(EquivalentVolume, ASectionsSpanHoldsTheElementsOfEveryRoadItsRaysMet)
{
    const MekvoraTireGeometry g = StandardTire();
    CoordinateFrame wheel;
    wheel.origin = {0, 0, 0.29};
    EquivalentVolume volume(&wheel, &g);
    // The left road covers y <= -0.03, the right one y >= 0.03: the middle rays meet neither.
    CoordinateFrame leftFrame, rightFrame;
    leftFrame.origin = {-5, -1.03, 0};
    rightFrame.origin = {-5, 1.03, 0};
    TestRoad left(0), right(0);
    left.geometry = std::make_shared<Mekvora::Road::Geometry::PlaneRoad>(&leftFrame, 10.0, 2.0);
    right.geometry = std::make_shared<Mekvora::Road::Geometry::PlaneRoad>(&rightFrame, 10.0, 2.0);
    const auto first = MakeTireRoadPair(left, volume);
    const auto second = MakeTireRoadPair(right, volume);
    first->pairIndex = 0;
    second->pairIndex = 1;
    for (const bool both : {true, false}) {
        SCOPED_TRACE(both ? "both roads" : "the right road alone, after both");
        volume.reset();
        if (both)
            first->Evaluate();
        second->Evaluate();
        ASSERT_TRUE(volume.update_contact());
        std::uint64_t sectionsInContact = 0;
        for (std::uint64_t c = 0; c < volume.sections.size(); ++c) {
            const VolumeSection& s = volume.sections[c];
            double expected = 0;
            std::uint64_t leftHits = 0, rightHits = 0;
            for (std::size_t j = 0; j < s.elements.size(); ++j) {
                VolumeElement e = s.elements[j];
                if (!e.inContact)
                    continue;
                const double y = g.segmentLateral[j];
                EXPECT_TRUE(both ? std::abs(y) > 0.03 : y > 0.03) << "sector " << c << ", segment " << j;
                (y < 0 ? leftHits : rightHits) += 1;
                e.update_volume(g.sectorAngle, g.segmentWidth, volume.sections, c, j, y);
                expected += e.elementVolume;
            }
            if (leftHits + rightHits == 0)
                continue;
            ++sectionsInContact;
            EXPECT_EQ(s.contactCount, leftHits + rightHits) << c;
            EXPECT_EQ(leftHits, both ? rightHits : 0u) << c;
            if (s.active) {
                EXPECT_NEAR(s.volume, expected, 1e-12 * expected) << c;
            }
        }
        EXPECT_GT(sectionsInContact, 10u);
    }
}

// The normal wrench pass on a tire over one road: the road standing still, where the pass leaves out the tests
// for a second road and for elements without a lateral coordinate, and the road moving, each against the plain
// passes element by element, onto a wrench that already holds a load.
TEST_F(EquivalentVolumeOnCarrier, OnOneRoadTheNormalWrenchesMatchThePlainPasses)
{
    const MekvoraTireGeometry g = StandardTire();
    struct Case {
        const char* name;
        Vector3 roadVelocity, roadSpin;
    };
    const Case cases[] = {{"the road still", still, still}, {"the road moving", carrierVelocity, carrierSpin}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<const CoordinateFrame*> oneRoad{&carrier, &wheel};
        const std::vector<const Vector3*> velocities{&c.roadVelocity, &wheelVelocity};
        const std::vector<const Vector3*> spins{&c.roadSpin, &wheelSpin};
        VolumeSection s = SectionAt(g, 9, -0.04);
        s.normalForce = 700;
        s.elements.resize(g.segmentLateral.size());
        double depthSum = 0;
        for (std::size_t j = 0; j < s.elements.size(); ++j) {
            VolumeElement& e = s.elements[j];
            e.inContact = j != 0 && j != 6;
            e.roadIndex = 0;
            e.radius = g.segmentRadius[j];
            e.depth = e.radius - 0.005 - 0.001 * std::cos(static_cast<double>(j));
            e.penetration = e.radius - e.depth;
            if (e.inContact) {
                ++s.contactCount;
                depthSum += e.penetration;
            }
        }
        s.depthSum = depthSum;
        const Wrench held{{1, 2, 3}, {-4, 5, -6}};
        const std::vector<Wrench> wrenches =
            ExpectThePlainPassesWrenches(g, s, oneRoad, velocities, spins, 1, 700, held);
        EXPECT_GT(length(wrenches[0].force - held.force), 10.0);
    }
}
