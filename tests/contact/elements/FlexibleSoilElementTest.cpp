// The flexible body on a deformable soil, with a stand-in body (a square plate of four nodes and two
// modes) on a linear stand-in soil (p = k·h): the node forces, the resultant and its moment in the
// body's axes for a turned and shifted body, the generalized forces, an element switched off and a
// body out of contact.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/Rotation.h"
#include "contact/elements/FlexibleSoilElement.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "tests/contact/elements/LevelSoil.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

using level_soil::kStiffness;
using level_soil::LevelSoil;

// A 1 m square plate in the mesh's XY plane, one surface element whose outside looks down (-Z).
// Mode 0 heaves every node along the body's Z axis, mode 1 by x_node along it.
class PlateBody : public dmsPassport, public FlexibleBodyOnSoil {
public:
    PlateBody() : dmsPassport(typecode::FLEX_BODY, 0, 0, std::string("F"), nullptr)
    {
        modal.nodeCount = 4;
        modal.nodeCoordinates = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        modal.n = 2;
        modal.modePositions = {0, 1};
        modal.modeShapeStorage.assign(4 * 2, Vector6{});
        for (std::size_t node = 0; node < 4; ++node) {
            modal.modeShapeStorage[node][2] = 1.0;
            modal.modeShapeStorage[4 + node][2] = modal.nodeCoordinates[node].x;
        }
        modal.UseOwnedModeShapes();
    }
    const AtomFlexData* ModalData() const override { return &modal; }
    std::vector<std::vector<unsigned>> SurfaceElements() const override { return {{0, 3, 2, 1}}; }
    CoordinateFrame BodyFrame() const override { return body; }
    CoordinateFrame MeshPlacement() const override { return mesh; }
    int GeneralizedCoordinateCount() const override { return 2; }
    void AddLoad(AtomFlexLoad* load) override { loads.push_back(load); }

    AtomFlexData modal;
    CoordinateFrame body, mesh;
    std::vector<AtomFlexLoad*> loads;
};

// The objects are made once the model's store is current, so that the store knows them and deletes them
// with the model.
struct Scene {
    ReadModel model;
    LevelSoil* soil = nullptr;
    PlateBody* plate = nullptr;
    dmsContactFlexSoil* element = nullptr;

    Scene()
    {
        EXPECT_EQ(model.Read("scalar unused = 1;\n"), 0);
        soil = new LevelSoil();
        plate = new PlateBody();
        element = new dmsContactFlexSoil();
        model.root->AddChild(soil, true, true);
        model.root->AddChild(plate, true, true);
        element->SetName("E");
        model.root->AddChild(element, true, true);
        element->SetParam(0, soil);
        element->SetParam(1, plate);
    }
};

}  // namespace

TEST(FlexibleSoilElement, ResultantAndModalForcesInTheBodyAxes)
{
    // The plate's mesh lies level 0.01 m below the surface: each node carries f = k·h·A/4 upwards
    // (global). The body frame (R, x_ref) is placed apart from the mesh, so the resultant moment is
    // M = Σ (Rᵀ(x_i − x_ref)) × (Rᵀ F_i) and Q_m = Σ (Rᵀ F_i)·φ_m(i).
    const double h = 0.01;
    const double f = kStiffness * h * 1.0 / 4.0;
    struct Case {
        const char* what;
        Vector3 rotation;  // rotation vector of R
        Vector3 reference;
    } cases[] = {
        {"body frame at the mesh origin", {0, 0, 0}, {0, 0, 0}},
        {"body turned 90 degrees about Z", {0, 0, std::numbers::pi / 2}, {0, 0, 0}},
        {"body turned about X and shifted", {std::numbers::pi / 6, 0, 0}, {0.2, 0.3, 0.1}},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.plate->mesh.origin = {0, 0, -h};
        rotationVectorToMatrix(c.rotation, scene.plate->body.axes);
        scene.plate->body.origin = c.reference;
        dmsContactFlexSoil* e = scene.element;
        ASSERT_TRUE(e->Update()) << c.what;
        ASSERT_TRUE(e->Fixation()) << c.what;
        ASSERT_EQ(scene.plate->loads.size(), 1u);
        EXPECT_EQ(scene.plate->loads[0], static_cast<AtomFlexLoad*>(e));
        ASSERT_TRUE(e->ComputeForces()) << c.what;
        e->Evaluate();

        // Expected values by hand from the four node forces.
        const Matrix3 rt = scene.plate->body.axes.transposed();
        const Vector3 fLocal = rt * Vector3{0, 0, f};
        const double xs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        Vector3 force{}, moment{};
        double q0 = 0, q1 = 0;
        for (const auto& x : xs) {
            const Vector3 lever = rt * (Vector3{x[0], x[1], -h} - c.reference);
            force += fLocal;
            moment += cross(lever, fLocal);
            q0 += fLocal.z;
            q1 += fLocal.z * x[0];
        }
        const double tol = 1e-9 * kStiffness;
        EXPECT_NEAR(e->ResultantForce().x, force.x, tol) << c.what;
        EXPECT_NEAR(e->ResultantForce().y, force.y, tol) << c.what;
        EXPECT_NEAR(e->ResultantForce().z, force.z, tol) << c.what;
        EXPECT_NEAR(e->ResultantMoment().x, moment.x, tol) << c.what;
        EXPECT_NEAR(e->ResultantMoment().y, moment.y, tol) << c.what;
        EXPECT_NEAR(e->ResultantMoment().z, moment.z, tol) << c.what;
        ASSERT_EQ(e->GeneralizedForces().size(), 2u);
        EXPECT_NEAR(e->GeneralizedForces()[0], q0, tol) << c.what;
        EXPECT_NEAR(e->GeneralizedForces()[1], q1, tol) << c.what;
        EXPECT_NEAR(e->moment.x, moment.x, tol) << c.what;
        EXPECT_NEAR(e->modalForces[1], q1, tol) << c.what;

        // The element's block carries the element force; the sensors the reaction and the sinkage.
        EXPECT_NEAR(e->Block(0).appliedWrench().force.z, 4 * f, tol) << c.what;
        EXPECT_NEAR(e->SensorValue(2), 4 * f, tol) << c.what;
        EXPECT_NEAR(e->SensorValue(6), h, 1e-12) << c.what;
        e->ReleaseFixation();
        EXPECT_EQ(e->SensorValue(2), 0.0) << c.what;
        EXPECT_EQ(e->Block(0).appliedWrench().force.z, 0.0) << c.what;
    }
}

TEST(FlexibleSoilElement, OffOrOutOfContactGivesNothing)
{
    struct Case {
        const char* what;
        bool on;
        double meshZ;
    } cases[] = {{"switched off", false, -0.01}, {"above the soil", true, 0.05}};
    for (const Case& c : cases) {
        Scene scene;
        scene.plate->mesh.origin = {0, 0, c.meshZ};
        dmsContactFlexSoil* e = scene.element;
        ASSERT_TRUE(e->Update()) << c.what;
        ASSERT_TRUE(e->Fixation()) << c.what;
        e->SetActive(c.on);
        ASSERT_TRUE(e->ComputeForces()) << c.what;
        e->Evaluate();
        EXPECT_EQ(length(e->ResultantForce()), 0.0) << c.what;
        EXPECT_EQ(length(e->ResultantMoment()), 0.0) << c.what;
        EXPECT_EQ(e->GeneralizedForces(), std::vector<double>(2, 0.0)) << c.what;
        EXPECT_EQ(length(e->Block(0).appliedWrench().force), 0.0) << c.what;
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(e->SensorValue(i), 0.0) << c.what << " sensor " << i;
        }
        e->ReleaseFixation();
    }
}

TEST(FlexibleSoilElement, SensorsKeepTheirIdentityAcrossUpdates)
{
    Scene scene;
    dmsContactFlexSoil* e = scene.element;
    EXPECT_EQ(e->FindChild("Rz"), nullptr);
    ASSERT_TRUE(e->Update());
    const std::vector<dmsSensor*> first = e->SystemSensors().Sensors();
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(e->FindChild("hp"), first[8]);
    ASSERT_TRUE(e->Update());
    EXPECT_EQ(e->SystemSensors().Sensors(), first);
}

TEST(FlexibleSoilElement, ABodyWithoutASurfaceIsRefused)
{
    Scene scene;
    scene.plate->modal.nodeCount = 0;
    EXPECT_FALSE(scene.element->Update());
}

TEST(FlexibleSoilElement, StateRecordKeepsTheSwitchAndRefusesAShortOne)
{
    Scene scene;
    dmsContactFlexSoil* e = scene.element;
    ASSERT_TRUE(e->Update());
    ASSERT_TRUE(e->IsActive());
    e->SetActive(false);
    std::vector<std::uint8_t> record;
    e->SaveState(record);
    e->SetActive(true);
    std::size_t offset = 0;
    e->RestoreState(record, offset);
    EXPECT_EQ(offset, record.size());
    EXPECT_FALSE(e->IsActive());

    // A record that ends before the element's part leaves it as it was.
    std::size_t end = record.size();
    EXPECT_THROW(e->RestoreState(record, end), std::runtime_error);
    EXPECT_EQ(end, record.size());
    EXPECT_FALSE(e->IsActive());
}
