// The point and geometry elements on a deformable soil, against a linear stand-in soil (pressure
// p = k·h): the normal reaction of a patch and of a sheet from the closed forms, the checks of
// verification, the system sensors and their averaging count.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/Rotation.h"
#include "model/core/CalcStamps.h"
#include "contact/elements/SoilElements.h"
#include "mechanics/soil/SoilInteraction.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

using Mekvora::Soil::PressResponse;

// A flat soil whose pressure grows linearly with the sinkage; all of it elastic.
class LinearSoil : public dmsPassport, public Mekvora::Soil::SoilSource, public Mekvora::Soil::SoilModel {
public:
    LinearSoil(double k, const CoordinateFrame& base)
        : dmsPassport(typecode::SOIL, methodcode::SOIL_PLANE, 0, std::string("G"), nullptr), k_(k), base_(base)
    {
    }
    const SoilModel* ContactSoil() const override { return this; }
    CoordinateFrame BaseFrame() const override { return base_; }
    double SurfaceHeight(double, double) const override { return 0.0; }
    PressResponse Press(double h) const override { return {k_ * h, h, 0.0}; }

private:
    double k_;
    CoordinateFrame base_;
};

constexpr double kStiffness = 2e5;  // Pa/m

const std::string kModel = R"(
point P = point(0 [m], 0.1 [m], -0.02 [m]);
body B = body();
body B < (P);
scalar R = 0.1 [m];
scalar RN = 0.1 [N];
scalar R0 = 0 [m];
scalar A0 = 0;
scalar A27 = 2.7;
point Q = point(0 [m], 0 [m], -0.01 [m]);
vector z = vector(0, 0, 1);
plane S = planePV(Q, z, l1 = 2 [m], l2 = 1 [m]);
vector mz = vector(0, 0, -1);
plane SD = planePV(Q, mz, l1 = 2 [m], l2 = 1 [m]);
point BC = point(0.3 [m], 0 [m], 0.49 [m]);
node BN = node(BC, 0, 0, 0);
solid BX = box(BN, 1 [m], 1 [m], 1 [m]);
point L0 = point(0 [m], 0 [m], 0 [m]);
point L1 = point(1 [m], 0 [m], 0 [m]);
line W = circlePPN(L0, L1, 1, z);
)";

struct Scene {
    ReadModel model;
    LinearSoil* soil = nullptr;

    explicit Scene(const CoordinateFrame& base = {})
    {
        EXPECT_EQ(model.Read(kModel), 0);
        soil = new LinearSoil(kStiffness, base);
        model.root->AddChild(soil, true, true);
    }
    dmsPassport* Find(const char* name) { return model.root->FindChild(name); }

    // An element with its positional parameters (and the averaging key, when given) in place.
    template <class Element>
    Element* Make(std::vector<dmsPassport*> positional, dmsPassport* averaging = nullptr)
    {
        auto* element = new Element();
        element->SetName("E");
        model.root->AddChild(element, true, true);
        for (std::size_t i = 0; i < positional.size(); ++i)
            element->SetParam(static_cast<int>(i), positional[i]);
        if (averaging)
            element->SetParam(static_cast<int>(positional.size()), averaging);
        return element;
    }
    dmsContactPSoil* Point(const char* radius, dmsPassport* averaging = nullptr)
    {
        return Make<dmsContactPSoil>({soil, Find("P"), Find(radius)}, averaging);
    }
};

double SensorReading(dmsSoilContactElement& element, int index)
{
    // The sensors' cache entry is the calculation state of a run; here it is opened by hand.
    CurrentCalcStamps()->available |= 1u << 5;
    dmsSensor* sensor = element.SystemSensors().Sensors().at(static_cast<std::size_t>(index));
    sensor->Invalidate();
    double value = 0;
    EXPECT_TRUE(sensor->CurrentValue(value));
    return value;
}

}  // namespace

TEST(SoilElements, PointPatchPressesWithTheSoilPressureOverItsArea)
{
    // The force point sits at (0, 0.1, -0.02) on body B; the patch radius is 0.1 m. In the soil's
    // base frame the sinkage is h = -z_local and the reaction k·h·π r² acts along the base Z axis.
    struct Case {
        const char* what;
        double tiltAboutX;  // of the soil's base frame, rad
        double originZ;     // of the soil's base frame
    } cases[] = {
        {"level soil", 0.0, 0.0},
        {"soil surface below the point", 0.0, -0.05},
        {"soil tilted by 30 degrees", std::numbers::pi / 6, 0.0},
    };
    const Vector3 point{0.0, 0.1, -0.02};
    const double r = 0.1;
    for (const Case& c : cases) {
        CoordinateFrame base;
        base.origin = {0.0, 0.0, c.originZ};
        rotationVectorToMatrix({c.tiltAboutX, 0.0, 0.0}, base.axes);
        Scene scene(base);
        dmsContactPSoil* e = scene.Point("R");
        ASSERT_TRUE(e->Update()) << c.what;
        ASSERT_TRUE(e->Fixation()) << c.what;
        ASSERT_TRUE(e->ComputeForces()) << c.what;

        // z of the point in the base frame: the third row of Rᵀ(x - o) = (0, -sin t, cos t)·(x - o).
        const double zLocal = -std::sin(c.tiltAboutX) * point.y + std::cos(c.tiltAboutX) * (point.z - c.originZ);
        const double h = std::max(0.0, -zLocal);
        const double rz = kStiffness * h * std::numbers::pi * r * r;
        const Vector3 expected{0.0, -std::sin(c.tiltAboutX) * rz, std::cos(c.tiltAboutX) * rz};
        const Wrench& w = e->Block(0).appliedWrench();
        EXPECT_NEAR(w.force.x, expected.x, 1e-9) << c.what;
        EXPECT_NEAR(w.force.y, expected.y, 1e-9) << c.what;
        EXPECT_NEAR(w.force.z, expected.z, 1e-9) << c.what;
        EXPECT_NEAR(length(w.moment), 0.0, 1e-12) << c.what;
        EXPECT_NEAR(SensorReading(*e, 2), rz, 1e-9) << c.what;
        EXPECT_NEAR(SensorReading(*e, 0), 0.0, 1e-12) << c.what;
        EXPECT_NEAR(SensorReading(*e, 6), h, 1e-12) << c.what;
        EXPECT_NEAR(SensorReading(*e, 7), h, 1e-12) << c.what;
        EXPECT_NEAR(SensorReading(*e, 8), 0.0, 1e-12) << c.what;

        // Switched off, the element applies nothing and its sensors read zero.
        e->SetActive(false);
        ASSERT_TRUE(e->ComputeForces());
        EXPECT_EQ(length(e->Block(0).appliedWrench().force), 0.0) << c.what;
        EXPECT_EQ(SensorReading(*e, 2), 0.0) << c.what;
        e->ReleaseFixation();
    }
}

TEST(SoilElements, GeometryPressesWithTheFacesThatLookIntoTheGround)
{
    // 0.01 m of sinkage: a level 2 m x 1 m sheet takes k·h·A whichever way its normal looks; a 1 m
    // box only on its bottom face (its sides stand upright, its top is above the ground). The
    // reaction passes through the geometry's centre.
    struct Case {
        const char* geometry;
        double area;
    } cases[] = {{"S", 2.0}, {"SD", 2.0}, {"BX", 1.0}};
    for (const Case& c : cases) {
        Scene scene;
        auto* e = scene.Make<dmsContactSSoil>({scene.soil, scene.Find(c.geometry)});
        ASSERT_TRUE(e->Update()) << c.geometry;
        ASSERT_TRUE(e->Fixation()) << c.geometry;
        ASSERT_TRUE(e->ComputeForces()) << c.geometry;
        const double rz = kStiffness * 0.01 * c.area;
        EXPECT_NEAR(e->Reaction().z, rz, 1e-6) << c.geometry;
        EXPECT_NEAR(e->Reaction().x, 0.0, 1e-9) << c.geometry;
        EXPECT_NEAR(e->Reaction().y, 0.0, 1e-9) << c.geometry;
        EXPECT_NEAR(length(e->ReactionMoment()), 0.0, 1e-6) << c.geometry;
        EXPECT_NEAR(SensorReading(*e, 2), rz, 1e-6) << c.geometry;
        EXPECT_NEAR(SensorReading(*e, 6), 0.01, 1e-9) << c.geometry;
        e->ReleaseFixation();
    }
}

TEST(SoilElements, VerificationRefusesWhatItCannotUse)
{
    struct Case {
        const char* what;
        int element;  // 0 point, 1 geometry
        const char* parameter;
        const char* message;
    } cases[] = {
        {"radius in N", 0, "RN", "должен иметь размерность < m >, а имеет размерность < N >"},
        {"radius 0", 0, "R0", "должен быть больше нуля"},
        {"geometry a line", 1, "W", "в качестве контактной геометрии можно использовать плоскость"},
    };
    for (const Case& c : cases) {
        Scene scene;
        FlushedMessages messages;
        dmsSoilContactElement* e = nullptr;
        if (c.element == 0)
            e = scene.Point(c.parameter);
        else
            e = scene.Make<dmsContactSSoil>({scene.soil, scene.Find(c.parameter)});
        EXPECT_FALSE(e->Update()) << c.what;
        EXPECT_TRUE(messages.Contains(c.message)) << c.what;
    }
}

TEST(SoilElements, SystemSensorsAreMadeOnceWithTheirTexts)
{
    Scene scene;
    dmsContactPSoil* e = scene.Point("R");
    EXPECT_EQ(e->FindChild("Rx"), nullptr);
    EXPECT_THROW((void)e->SensorValue(9), std::out_of_range);
    ASSERT_TRUE(e->Update());
    const std::vector<dmsSensor*> first = e->SystemSensors().Sensors();
    ASSERT_EQ(first.size(), 9u);
    const char* names[] = {"Rx", "Ry", "Rz", "Mx", "My", "Mz", "h", "he", "hp"};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(e->FindChild(names[i]), first[i]) << names[i];
        EXPECT_TRUE(first[i]->IsInternal()) << names[i];
        EXPECT_EQ(dynamic_cast<dmsSoilContactSensorAveraged*>(first[i]) != nullptr, i < 6) << names[i];
    }
    EXPECT_EQ(toUtf8(first[4]->Caption()), "Момент сопротивления");
    EXPECT_EQ(toUtf8(first[8]->Caption()), "Пластическая деформация вдавливания грунта");
    ASSERT_TRUE(e->Update());
    EXPECT_EQ(e->SystemSensors().Sensors(), first);
}

TEST(SoilElements, AveragingCountFromItsKey)
{
    struct Case {
        const char* key;  // null: not given
        unsigned steps;
    } cases[] = {{nullptr, 3}, {"A0", 0}, {"A27", 2}};
    for (const Case& c : cases) {
        Scene scene;
        dmsContactPSoil* e = scene.Point("R", c.key ? scene.Find(c.key) : nullptr);
        ASSERT_TRUE(e->Update());
        EXPECT_EQ(e->SystemSensors().AveragingSteps(), c.steps) << (c.key ? c.key : "absent");
        ASSERT_TRUE(e->Fixation());
        auto* rx = dynamic_cast<dmsSoilContactSensorAveraged*>(e->SystemSensors().Sensors()[0]);
        ASSERT_NE(rx, nullptr);
        EXPECT_EQ(rx->AveragingOn(), c.steps > 0);
        e->ReleaseFixation();
    }
}
