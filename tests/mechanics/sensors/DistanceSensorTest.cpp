// The distance sensor read from model text and measured by the geometry kernel (spheres and points
// against their closed forms), its checks, its state record, and the contact-topology calculator over
// a stand-in of the contact machinery.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/construction/BaseGeom.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/sensors/DistanceCalculators.h"
#include "mechanics/sensors/DistanceSensor.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

using namespace Mekvora::Distance;

class DistanceSensor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallMechanicsFamilies(); }
    void TearDown() override { SetDistanceContactServices({}); }

    // Centres C1 (0, 0, 0) and C2 (3, 4, 0), 5 m apart; spheres of 1 m and 0.5 m about them; a point P
    // at (0, 0, 7).
    static std::string Scene()
    {
        return "point C1 = point(0 [m], 0 [m], 0 [m]);\n"
               "point C2 = point(3 [m], 4 [m], 0 [m]);\n"
               "point P = point(0 [m], 0 [m], 7 [m]);\n"
               "solid S1 = sphere(C1, 1 [m]);\n"
               "solid S2 = sphere(C2, 0.5 [m]);\n"
               "scalar len = 1 [m];\n";
    }

    // The (group, code) of the last message logged while the text was read; (0, 0) when none was.
    std::pair<int, int> Refusal(const std::string& extra)
    {
        const std::uint64_t before = messageCount();
        model.Read(Scene() + extra);
        if (messageCount() == before)
            return {0, 0};
        const LogMessage& last = MessageLog::instance().entries().back();
        return {last.group, last.code};
    }

    dmsDistance* Sensor(const char* name) { return dynamic_cast<dmsDistance*>(model.root->FindChild(name)); }

    static double Read(dmsSensor* sensor, bool* valid = nullptr)
    {
        sensor->Invalidate();
        double v = NAN;
        const bool ok = sensor->Value(v);
        if (valid)
            *valid = ok;
        return v;
    }

    ReadModel model;
};

TEST_F(DistanceSensor, TheKernelMeasuresSpheresAndPoints)
{
    ASSERT_EQ(Refusal("sensor ss = distance(S1, S2);\n"
                      "sensor ps = distance(P, S1);\n"
                      "sensor pp = distance(P, C2);\n"),
              std::make_pair(0, 0))
        << toUtf8(lastMessageText(true));
    const struct {
        const char* name;
        double distance;
        Vector3 first, second;
    } cases[] = {
        // Centre distance minus the radii, the closest points on the line of centres.
        {"ss", 5.0 - 1.0 - 0.5, {0.6, 0.8, 0}, {3 - 0.3, 4 - 0.4, 0}},
        {"ps", 7.0 - 1.0, {0, 0, 7}, {0, 0, 1}},
        {"pp", std::sqrt(9.0 + 16.0 + 49.0), {0, 0, 7}, {3, 4, 0}},
    };
    for (const auto& c : cases) {
        dmsDistance* sensor = Sensor(c.name);
        ASSERT_NE(sensor, nullptr) << c.name;
        EXPECT_TRUE(sensor->UsesKernel());
        bool valid = false;
        EXPECT_NEAR(Read(sensor, &valid), c.distance, 1e-9) << c.name;
        EXPECT_TRUE(valid) << c.name;
        // The points are as far apart as the distance says; on a sphere a point is fixed only to
        // about √(2 R ε) by a distance found to ε, hence the wider bound on where it lies.
        const Vector3 a = sensor->FirstPoint(), b = sensor->SecondPoint();
        EXPECT_NEAR(length(a - b), c.distance, 1e-9) << c.name;
        EXPECT_NEAR(length(a - c.first), 0.0, 1e-4) << c.name;
        EXPECT_NEAR(length(b - c.second), 0.0, 1e-4) << c.name;
        EXPECT_EQ(sensor->UpdateLevel(), 0) << c.name;
    }
    // The closest points go into the state record after the sensor's 17 bytes and come back.
    dmsDistance* sensor = Sensor("ss");
    std::vector<std::uint8_t> record;
    sensor->SaveState(record);
    ASSERT_EQ(record.size(), dmsDistance::kDistanceStateSize);
    dmsDistance* other = Sensor("pp");
    std::size_t offset = 0;
    other->RestoreState(record, offset);
    EXPECT_EQ(offset, record.size());
    EXPECT_EQ(other->FirstPoint().x, sensor->FirstPoint().x);
    EXPECT_EQ(other->SecondPoint().y, sensor->SecondPoint().y);
    // A short record is not read.
    record.pop_back();
    offset = 0;
    Sensor("ps")->RestoreState(record, offset);
    EXPECT_EQ(offset, 0u);
}

TEST_F(DistanceSensor, RefusedObjects)
{
    const struct {
        const char* definition;
        std::pair<int, int> expected;
    } cases[] = {
        {"sensor d = distance(len, S1);", {20, 117}},
        {"sensor d = distance(S1, S1);", {20, 119}},
        // A node is a construction object, but the kernel has no entity for it.
        {"node N = node(C1, 0 [rad], 0 [rad], 0 [rad]);\nsensor d = distance(N, S1);", {20, 117}},
        {"sensor t = time * 1 [m/s];\npoint M = point(t, 0 [m], 0 [m]);\nsensor d = distance(M, S1);", {20, 118}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.definition), c.expected) << c.definition;
}

TEST_F(DistanceSensor, TheTextIsWrittenBackAsRead)
{
    ASSERT_EQ(model.Read(Scene() + "sensor ss = distance(S1, S2);\n"), 0);
    bool ok = false;
    const std::string text1 = model.Write(&ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(text1.find("distance(S1, S2)"), std::string::npos) << text1;
    ReadModel second;
    ASSERT_EQ(second.Read(text1), 0) << text1;
    EXPECT_EQ(second.Write(&ok), text1);
}

// ---- the contact-topology calculator over a stand-in ----

struct StandInTopology : DistanceTopology {
    CoordinateFrame placement;
    int placed = 0;
    CoordinateFrame BodyPlacement() const override { return placement; }
    void SetPlacement(const CoordinateFrame& p) override
    {
        placement = p;
        ++placed;
    }
};

struct StandInPair : DistanceTopologyPair {
    std::vector<GeometryPairDistance> pairs;
    bool fail = false;
    // The contact geometry's kernel failures carry their texts in UTF-8.
    std::string failure = "stand-in evaluation failed";
    int steps = 0;
    void Evaluate() override
    {
        if (fail)
            throw std::runtime_error(failure);
    }
    std::vector<GeometryPairDistance> GeometryPairs() const override { return pairs; }
    void AdvanceStep() override { ++steps; }
};

TEST_F(DistanceSensor, TheContactCalculatorTakesTheNearestPairInListOrder)
{
    ASSERT_EQ(model.Read(Scene()), 0);
    auto* c1 = model.root->FindChild("C1")->AsResolvedBaseGeom();
    auto* s1 = model.root->FindChild("S1")->AsResolvedBaseGeom();
    ASSERT_TRUE(c1 && s1);
    std::vector<StandInTopology*> topologies;
    StandInPair* pair = nullptr;
    DistanceContactServices services;
    services.buildTopology = [&](BaseGeom* object) -> std::unique_ptr<DistanceTopology> {
        if (object == c1 || object == s1) {
            auto topology = std::make_unique<StandInTopology>();
            topology->placement.origin = Vector3{1, 2, 3};
            topologies.push_back(topology.get());
            return topology;
        }
        return nullptr;
    };
    services.createPair = [&](DistanceTopology&, DistanceTopology&) -> std::unique_ptr<DistanceTopologyPair> {
        auto made = std::make_unique<StandInPair>();
        pair = made.get();
        return made;
    };
    SetDistanceContactServices(services);

    MekvoraDistance calculator;
    ASSERT_TRUE(calculator.Bind("d", c1, s1));
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(topologies.size(), 2u);

    // No geometry pairs: zeros, valid.
    DistanceResult r = calculator.Evaluate();
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.distance, 0.0);
    // A later pair nearer by less than 1e-8 keeps the first one's points; one nearer by more wins.
    pair->pairs = {{{1, 0, 0}, {2, 0, 0}, 1.0}, {{5, 0, 0}, {6, 0, 0}, 1.0 - 5e-9}};
    r = calculator.Evaluate();
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.first.x, 1.0);
    EXPECT_EQ(r.distance, 1.0);
    pair->pairs.push_back({{7, 0, 0}, {7.5, 0, 0}, 0.5});
    r = calculator.Evaluate();
    EXPECT_EQ(r.first.x, 7.0);
    EXPECT_EQ(r.second.x, 7.5);
    EXPECT_EQ(r.distance, 0.5);
    // Objects on no body keep the placement of the bind.
    for (StandInTopology* topology : topologies) {
        EXPECT_EQ(topology->placed, 0);
        EXPECT_EQ(topology->placement.origin.z, 3.0);
    }
    // A failing evaluation logs its own text and is not valid.
    pair->fail = true;
    const std::uint64_t before = messageCount();
    r = calculator.Evaluate();
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.distance, 0.0);
    ASSERT_GT(messageCount(), before);
    EXPECT_NE(toUtf8(lastMessageText(true)).find("stand-in evaluation failed"), std::string::npos);
    // A kernel failure's text reaches the log in its own words, not as UTF-8 bytes taken for Windows-1251.
    pair->failure = "E: Ошибка расчета нормали на поверхности в ядре RGK";
    EXPECT_FALSE(calculator.Evaluate().valid);
    EXPECT_EQ(toUtf8(lastMessageText(true)), pair->failure);
    pair->failure = "stand-in evaluation failed";
    calculator.AdvanceStep();
    EXPECT_EQ(pair->steps, 1);

    // An object of a kind without topology cannot be bound.
    auto* p = model.root->FindChild("P")->AsResolvedBaseGeom();
    MessageLog::instance().truncateMessages(0);
    MekvoraDistance refused;
    EXPECT_FALSE(refused.Bind("d", p, s1));
    ASSERT_GT(messageCount(), 0u);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 117);

    // With the services installed the sensor holds the contact calculator unless the setting asks for
    // the kernel.
    services.buildTopology = [](BaseGeom*) -> std::unique_ptr<DistanceTopology> {
        return std::make_unique<StandInTopology>();
    };
    services.createPair = [](DistanceTopology&, DistanceTopology&) -> std::unique_ptr<DistanceTopologyPair> {
        return std::make_unique<StandInPair>();
    };
    SetDistanceContactServices(services);
    ASSERT_EQ(model.Read(Scene() + "sensor d = distance(C1, S1);\n"), 0) << toUtf8(lastMessageText(true));
    auto* sensor = Sensor("d");
    ASSERT_NE(sensor, nullptr);
    EXPECT_FALSE(sensor->UsesKernel());
}

}  // namespace
