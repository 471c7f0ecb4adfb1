// The contact force element base on stand-ins: the contact frame of a normal, the contact points a frame carries
// (their byte layout and the refusal of a short frame), the refusal of law pairs and topology mixes without a
// calculation, the switching of the calculator's tracking, and the choice of the points an accepted step keeps.
// Expected frames are the closed forms of the tangent rule; byte counts are 8 + 153 per point.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/MessageLog.h"
#include "contact/domains/ContactDomain.h"
#include "contact/elements/ContactForce.h"
#include "contact/elements/ContactSensors.h"
#include "contact/elements/ContactTemplates.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/DiscreteElement.h"
#include "contact/topology/TopologyPair.h"
#include "model/core/TypeCodes.h"

namespace ct = Mekvora::Contact;

namespace {

// A template of any two kinds with law records of the kinds' types (or a wrong one).
class StandInTemplate : public ct::Model::ContactTemplate {
public:
    int NormalKind() const override { return normalKind; }
    int FrictionKind() const override { return frictionKind; }
    std::any NormalData() const override { return normal; }
    std::any FrictionData() const override { return friction; }
    bool NoSticking() const override { return true; }

    int normalKind = ct::Model::kKelvinVoigt;
    int frictionKind = ct::Model::kNoFriction;
    std::any normal = ct::Model::KelvinVoigt::Data{1000.0, 10.0, std::numeric_limits<double>::infinity()};
    std::any friction = ct::Model::NoFriction::Data{};
};

// An element without bodies whose topologies are none and whose kind mask is set by the test.
class StandInElement : public dmsContactForce {
public:
    StandInElement() : dmsContactForce(0, 2160, 0) {}
    bool CheckAttachments() override { return true; }
    bool BuildTopologies(TopologyBodyMap& /*topologyBodies*/) override
    {
        topologies.clear();
        kindMask = mask;
        return true;
    }
    std::uint32_t mask = ct::Domain::KindBit::Spheres;
};

// Counts what the element asks of its calculator.
class CountingCalculator : public ct::IForceCalculator {
public:
    Vector3 PairForce(const ct::TopologyPair::ContactPairPtr& pair) const override
    {
        return {0, 0, pair->distance * 100};
    }
    double PairNormalForce(const ct::TopologyPair::ContactPairPtr& /*pair*/) const override { return 0; }
    bool Prepare() override { return true; }
    bool Calculate() override { return true; }
    void AdvanceStep() override { ++advanced; }
    void ResetTracking() override { ++resets; }
    int advanced = 0;
    int resets = 0;
};

ContactPointRecord Point(double seed)
{
    ContactPointRecord p;
    p.pointA = {seed, seed + 1, seed + 2};
    p.pointB = {-seed, seed * 0.5, 3.25};
    for (int i = 0; i < 9; ++i)
        p.frame.m[i] = seed + 0.125 * i;
    p.force = {1e-300, -7.5, seed * 1e10};
    p.ordinalA = static_cast<std::int32_t>(seed) - 100000;
    p.ordinalB = 42;
    p.inContact = static_cast<int>(seed) % 2 == 1;
    return p;
}

void ExpectSame(const ContactPointRecord& a, const ContactPointRecord& b)
{
    EXPECT_EQ(a.pointA, b.pointA);
    EXPECT_EQ(a.pointB, b.pointB);
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.force, b.force);
    EXPECT_EQ(a.ordinalA, b.ordinalA);
    EXPECT_EQ(a.ordinalB, b.ordinalB);
    EXPECT_EQ(a.inContact, b.inContact);
}

}  // namespace

TEST(ContactFrame, TangentRuleGivesTheClosedFormFrames)
{
    const double h = 1 / std::sqrt(2.0);
    struct Case {
        Vector3 normal;
        double rows[9];
    };
    const Case cases[] = {
        {{0, 0, 1}, {h, h, 0, -h, h, 0, 0, 0, 1}},
        {{1, 0, 0}, {0, 0, 1, h, h, 0, -h, h, 0}},
        {{0, 1, 0}, {-h, h, 0, 0, 0, 1, h, h, 0}},
    };
    for (const Case& c : cases) {
        const Matrix3 frame = ContactFrameOfNormal(c.normal);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(frame.m[i], c.rows[i], 1e-15) << i;
        }
    }
    // Any unit normal: orthonormal right-handed columns, the third one the normal.
    const Vector3 n = Vector3{0.3, -0.5, 0.2} * (1 / std::sqrt(0.38));
    const Matrix3 f = ContactFrameOfNormal(n);
    const Vector3 x = f.column(0), y = f.column(1), z = f.column(2);
    EXPECT_NEAR(dot(x, y), 0, 1e-15);
    EXPECT_NEAR(dot(y, z), 0, 1e-15);
    EXPECT_NEAR(length(x), 1, 1e-15);
    EXPECT_NEAR(length(y), 1, 1e-15);
    EXPECT_NEAR(length(cross(x, y) - z), 0, 1e-15);
    EXPECT_NEAR(length(z - n), 0, 1e-15);
}

TEST(ContactElementState, FramesCarryTheContactPointsAndRefuseShortOnes)
{
    StandInElement saved;
    saved.contactPoints = {Point(1), Point(2)};
    std::vector<std::uint8_t> empty;
    StandInElement().SaveState(empty);
    std::vector<std::uint8_t> frame;
    saved.SaveState(frame);
    // The element's part of a frame without points is the 8-byte count alone; each point adds 153 bytes.
    const std::size_t base = empty.size() - 8;
    ASSERT_EQ(frame.size(), base + 8 + 2 * 153);
    // The count, little-endian, right after the force element's record; then the first point's x.
    EXPECT_EQ(frame[base], 2);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(frame[base + static_cast<std::size_t>(i)], 0);
    }
    const double one = 1.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &one, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frame[base + 8 + static_cast<std::size_t>(i)], static_cast<std::uint8_t>(bits >> (8 * i)));
    }

    // Restoring into elements holding more and fewer points gives exactly the saved ones.
    for (std::size_t held : {0u, 1u, 5u}) {
        StandInElement restored;
        for (std::size_t k = 0; k < held; ++k)
            restored.contactPoints.push_back(Point(10.0 + static_cast<double>(k)));
        std::size_t offset = 0;
        restored.RestoreState(frame, offset);
        EXPECT_EQ(offset, frame.size());
        ASSERT_EQ(restored.contactPoints.size(), 2u);
        ExpectSame(restored.contactPoints[0], saved.contactPoints[0]);
        ExpectSame(restored.contactPoints[1], saved.contactPoints[1]);
    }
    // A frame of no points empties the list.
    StandInElement emptied;
    emptied.contactPoints = {Point(3)};
    std::size_t offset = 0;
    emptied.RestoreState(empty, offset);
    EXPECT_TRUE(emptied.contactPoints.empty());

    // A truncated frame, or one announcing more points than its bytes hold, is refused and changes nothing.
    std::vector<std::uint8_t> truncated(frame.begin(), frame.end() - 1);
    std::vector<std::uint8_t> huge = frame;
    huge[base + 7] = 0x10;  // 2^60 + 2 points
    for (const auto* bad : {&truncated, &huge}) {
        StandInElement kept;
        kept.contactPoints = {Point(7)};
        std::size_t at = 0;
        EXPECT_THROW(kept.RestoreState(*bad, at), std::runtime_error);
        EXPECT_EQ(at, 0u);
        ASSERT_EQ(kept.contactPoints.size(), 1u);
        ExpectSame(kept.contactPoints[0], Point(7));
    }
}

TEST(ContactElementFixation, LawPairsAndKindMixesWithoutACalculationAreRefusedWithAMessage)
{
    struct Case {
        const char* name;
        int normalKind;
        int frictionKind;
        bool wrongRecord;
        std::uint32_t mask;
        bool fixed;
    };
    const Case cases[] = {
        {"spheres", ct::Model::kKelvinVoigt, ct::Model::kNoFriction, false, 2, true},
        {"unknown friction", ct::Model::kKelvinVoigt, 7, false, 2, false},
        {"unknown normal law", 9, ct::Model::kNoFriction, false, 2, false},
        {"record of another law", ct::Model::kExtendedHertz, ct::Model::kNoFriction, true, 2, false},
        {"no topology", ct::Model::kKelvinVoigt, ct::Model::kNoFriction, false, 0, false},
        {"points only", ct::Model::kKelvinVoigt, ct::Model::kNoFriction, false, 16, false},
        {"all five kinds", ct::Model::kKelvinVoigt, ct::Model::kNoFriction, false, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInTemplate t;
        t.normalKind = c.normalKind;
        t.frictionKind = c.frictionKind;
        if (c.wrongRecord)
            t.normal = ct::Model::Brush::Data{};
        StandInElement element;
        element.contactTemplate = &t;
        element.mask = c.mask;
        const std::uint64_t before = messageCount();
        bool fixed = false;
        EXPECT_NO_THROW(fixed = element.Fixation());
        EXPECT_EQ(fixed, c.fixed);
        EXPECT_EQ(messageCount() == before, c.fixed);
        EXPECT_EQ(element.pointCollector != nullptr, c.fixed);
        if (!c.fixed) {
            EXPECT_NE(lastMessageText(true).find("E: "), std::string::npos);
        }
        element.ReleaseFixation();
        EXPECT_EQ(element.Calculator(), nullptr);
    }
}

TEST(ContactElementSwitching, OffResetsTheTrackingAndTheRunIsNotifiedOnlyWhileOn)
{
    StandInElement element;
    // Before fixation there is no calculator to touch.
    EXPECT_TRUE(element.SetActive(false));
    EXPECT_FALSE(element.enabled);
    auto counting = std::make_unique<CountingCalculator>();
    CountingCalculator* calculator = counting.get();
    element.calculator = std::move(counting);
    EXPECT_TRUE(element.SetActive(true));
    EXPECT_TRUE(element.enabled);
    EXPECT_EQ(calculator->resets, 0);
    EXPECT_TRUE(element.SetActive(false));
    EXPECT_FALSE(element.enabled);
    EXPECT_EQ(calculator->resets, 1);
    element.StepNotification(false);
    EXPECT_EQ(calculator->advanced, 1);
}

namespace {

// A geometry pair between two sphere geometries with a set state.
class FixedPair : public ct::GeometryPair::ContactPair {
public:
    FixedPair(ct::GeometryPair::GeometryPtr a, ct::GeometryPair::GeometryPtr b, double d, bool touching)
        : a_(std::move(a)), b_(std::move(b))
    {
        distance = d;
        inContact = touching;
        normal = {0, 0, 1};
        firstPoint = {0, 0, d};
    }
    ct::GeometryPair::GeometryPtr FirstGeometry() const override { return a_; }
    ct::GeometryPair::GeometryPtr SecondGeometry() const override { return b_; }

private:
    ct::GeometryPair::GeometryPtr a_, b_;
};

class ListedPair : public ct::TopologyPair::TopLevelTopologyPair {
public:
    using TopLevelTopologyPair::TopLevelTopologyPair;
    void Update() override {}
    ct::TopologyPair::ContactPairPtr GeometryPair() const override { return {}; }
    bool Evaluate() override { return true; }
    bool EvaluateTracked() override { return true; }
};

std::shared_ptr<ct::Topology::Sphere> MakeSphere()
{
    auto sphere = std::make_shared<ct::Topology::Sphere>();
    sphere->geometry = ct::Geometry::MakeSphere(sphere, 0.1);
    return sphere;
}

// Two spheres that a counting calculator knows as the one body of a stand-in element, with an empty manifold.
struct TwoSpheres {
    std::pair<std::shared_ptr<ct::Topology::Sphere>, std::shared_ptr<ct::Topology::Sphere>> spheres{MakeSphere(),
                                                                                                    MakeSphere()};
    StandInElement element;
    CountingCalculator calculator;

    TwoSpheres()
    {
        const auto* body = element.CalculatorBodyOf(static_cast<dmsPassport*>(&element));
        calculator.topologyBodies[spheres.first] = body;
        calculator.topologyBodies[spheres.second] = body;
        calculator.manifold = std::make_unique<ct::ContactManifold>();
    }
};

}  // namespace

TEST(ContactPointCollection, EachTopLevelPairKeepsItsContactsOrElseItsNearestSeparatedPair)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Pair {
        double distance;
        bool inContact;
    };
    struct Case {
        const char* name;
        std::vector<Pair> pairs;
        std::vector<double> kept;  // the distances of the recorded pairs, in order
    };
    const Case cases[] = {
        {"nothing measurable", {{0.0, false}, {inf, false}, {-0.2, false}}, {}},
        {"first of two within 1e-8", {{0.5, false}, {0.5 + 5e-9, false}}, {0.5}},
        {"nearer by more than 1e-8", {{0.5 + 2e-8, false}, {0.5, false}}, {0.5}},
        {"contacts beat a nearer gap", {{-1e-3, true}, {1e-4, false}, {-2e-3, true}}, {-1e-3, -2e-3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoSpheres scene;
        const auto& [a, b] = scene.spheres;
        StandInElement& element = scene.element;
        CountingCalculator& calculator = scene.calculator;
        auto listed = std::make_shared<ListedPair>(a, b, std::weak_ptr<ct::TopologyPair::BaseTopologyPair>{});
        for (const Pair& p : c.pairs)
            listed->contactPairs.push_back(
                std::make_shared<FixedPair>(a->geometry, b->geometry, p.distance, p.inContact));
        calculator.manifold->evaluatedPairs.bodyBody.push_back(listed);
        // Pairs of discrete elements among themselves never give points, even in contact.
        auto spheres = std::make_shared<ListedPair>(a, b, std::weak_ptr<ct::TopologyPair::BaseTopologyPair>{});
        spheres->contactPairs.push_back(std::make_shared<FixedPair>(a->geometry, b->geometry, -0.01, true));
        calculator.manifold->evaluatedPairs.sphereSphere.push_back(spheres);

        std::vector<ContactPointRecord> points(3);
        ContactPointCollector collector(calculator.manifold.get(), &calculator, &points, &element);
        collector.Collect();
        ASSERT_EQ(points.size(), c.kept.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            EXPECT_EQ(points[k].pointA.z, c.kept[k]);
            EXPECT_EQ(points[k].force.z, c.kept[k] * 100);
            EXPECT_EQ(points[k].inContact, c.kept[k] < 0);
        }
    }
}

// Lists long enough for the evaluation team give the points of one pass in its order: the body-point, body-body
// and body-discrete-element lists in turn, entry by entry. Entry i of each list holds two pairs in contact at
// -(i + 1) mm and -(i + 2) mm when i % 3 == 0, separated pairs at 3 and 2 mm when i % 3 == 1 (the nearer kept),
// and one pair at distance 0 otherwise (nothing). A geometry of a body the calculator does not know raises
// std::out_of_range with the points of the entries before it collected.
TEST(ContactPointCollection, LongListsOnTheTeamKeepTheOrderOfOnePass)
{
    const int saved = omp_get_max_threads();
    omp_set_num_threads(4);
    for (const bool unknown : {false, true}) {
        SCOPED_TRACE(unknown ? "an unknown body in entry 100 of the body-body list" : "every body known");
        TwoSpheres scene;
        const auto& [a, b] = scene.spheres;
        auto stranger = MakeSphere();
        StandInElement& element = scene.element;
        CountingCalculator& calculator = scene.calculator;
        ct::Domain::CalcTopologyPairsData& table = calculator.manifold->evaluatedPairs;
        constexpr int kEntries = 150;
        std::vector<double> expected;
        bool stopped = false;
        for (ct::Domain::PairList* list : {&table.bodyPoint, &table.bodyBody, &table.bodyDiscreteElement}) {
            for (int i = 0; i < kEntries; ++i) {
                auto listed = std::make_shared<ListedPair>(a, b, std::weak_ptr<ct::TopologyPair::BaseTopologyPair>{});
                const bool strange = unknown && list == &table.bodyBody && i == 100;
                const auto first = strange ? stranger->geometry : a->geometry;
                std::vector<std::pair<double, bool>> pairs;
                if (i % 3 == 0)
                    pairs = {{-(i + 1) * 1e-3, true}, {-(i + 2) * 1e-3, true}};
                else if (i % 3 == 1)
                    pairs = {{3e-3, false}, {2e-3, false}};
                else
                    pairs = {{0.0, false}};
                for (const auto& [distance, touching] : pairs)
                    listed->contactPairs.push_back(std::make_shared<FixedPair>(first, b->geometry, distance, touching));
                list->push_back(listed);
                stopped = stopped || strange;
                if (stopped)
                    continue;
                if (i % 3 == 0) {
                    expected.push_back(-(i + 1) * 1e-3);
                    expected.push_back(-(i + 2) * 1e-3);
                } else if (i % 3 == 1) {
                    expected.push_back(2e-3);
                }
            }
        }
        std::vector<ContactPointRecord> points(7);
        ContactPointCollector collector(calculator.manifold.get(), &calculator, &points, &element);
        if (unknown)
            EXPECT_THROW(collector.Collect(), std::out_of_range);
        else
            collector.Collect();
        ASSERT_EQ(points.size(), expected.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            ASSERT_EQ(points[k].pointA.z, expected[k]) << k;
            EXPECT_EQ(points[k].force.z, expected[k] * 100);
            EXPECT_EQ(points[k].inContact, expected[k] < 0);
        }
    }
    omp_set_num_threads(saved);
}

// The sensors read the first geometry pair of the first evaluated entry: "gap" its signed distance, "delta" the
// depth beyond 1e-8, "Fn" the calculator's normal force (0 without a record). No entry, or no pair in contact in
// it, gives no value and keeps the stored values.
TEST(ContactSensorValues, GapDeltaAndNormalForceOfTheFirstPairInContact)
{
    struct Case {
        const char* name;
        double distance;
        bool inContact;
        bool valid;
        double gap, delta;
    };
    const double unset = std::numeric_limits<double>::max();
    const Case cases[] = {
        {"tiny penetration", -5e-9, true, true, -5e-9, 0.0},
        {"penetration", -1e-3, true, true, -1e-3, 1e-3},
        {"separated", 2e-3, false, false, unset, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInElement element;
        Mekvora::SystemSensors sensors(element);
        // Without a calculator there is nothing to measure.
        EXPECT_FALSE(sensors.Measure());
        auto a = MakeSphere();
        auto b = MakeSphere();
        auto calculator = std::make_unique<CountingCalculator>();
        calculator->manifold = std::make_unique<ct::ContactManifold>();
        element.calculator = std::move(calculator);
        // Nor without an evaluated entry.
        EXPECT_FALSE(sensors.Measure());
        auto listed = std::make_shared<ListedPair>(a, b, std::weak_ptr<ct::TopologyPair::BaseTopologyPair>{});
        listed->contactPairs.push_back(std::make_shared<FixedPair>(a->geometry, b->geometry, c.distance, c.inContact));
        element.calculator->manifold->evaluatedPairs.pairs.push_back(listed);
        EXPECT_EQ(sensors.Measure(), c.valid);
        EXPECT_EQ(sensors.StoredValue(0), c.gap);
        EXPECT_EQ(sensors.StoredValue(1), c.delta);
        EXPECT_EQ(sensors.StoredValue(2), 0.0);
    }
}
