// "tireSoil" read with a wheel and a ring from model text, on a stand-in soil whose pressure grows linearly with
// the sinkage (p = k h) and that keeps no points. The static reaction of the segment surface is checked against
// the area of the circular segments it cuts from the soil: each strip between segments i and i + 1 is a cylinder
// of the mean radius r, and sunk by d it carries k Δy (r² acos((r - d)/r) - (r - d) sqrt(2 r d - d²)).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/RunFixture.h"
#include "tire/soil/TireSoil.h"
#include "tire/tire/TireGeometry.h"
#include "tire/tire/dmsTireGeometry.h"

namespace {

// At the deepest line of the wheel, 0.3 - 0.28 = 0.02 m down, this gives a pressure of 4000 Pa.
constexpr double kStiffness = 2e5;  // Pa/m

// One object plays three parts: the passport that can be put into slot 0 and the store, the source
// that hands out a contact soil, and the contact soil itself. The reaction then depends on nothing
// but the geometry and the linear law.
class LinearSoil : public dmsPassport, public Mekvora::Soil::SoilSource, public Mekvora::Soil::SoilModel {
public:
    LinearSoil() : dmsPassport(typecode::SOIL, methodcode::SOIL_PLANE, 0, std::string("S"), nullptr) {}
    // The returned pointer is this same object, so it stays valid only as long as the passport
    // lives.
    const SoilModel* ContactSoil() const override { return this; }
    CoordinateFrame BaseFrame() const override { return {}; }
    double SurfaceHeight(double, double) const override { return 0.0; }
    // The law has no memory and no threshold: equal sinkage gives equal pressure whatever came
    // before, which lets the static test use a closed formula.
    Mekvora::Soil::PressResponse Press(double h) const override { return {kStiffness * h, h, 0.0}; }
};

// A wheel of free radius 0.3 m whose centre stands 0.28 m above the soil, a ring at the same centre.
const std::string kWheel = "body base = body();\n"
                           "point O = point(0 [m], 0 [m], 0 [m]);\n"
                           "body base < (O);\n"
                           "vector ey = vector(0, 1, 0);\n"
                           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
                           "body wheel = body();\n"
                           "point centre = point(0 [m], 0 [m], 0.28 [m]);\n"
                           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                           "MIP mass = massNode(cm, 100 [kg], disc);\n"
                           "body wheel < (centre, cm, mass);\n"
                           "body ring = body();\n"
                           "point ringCentre = point(0 [m], 0 [m], 0.28 [m]);\n"
                           "node ringCm = node(ringCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
                           "MIP ringMass = massNode(ringCm, 1 [kg], disc);\n"
                           "body ring < (ringCentre, ringCm, ringMass);\n"
                           "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
                           "template NotGeometry = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n"
                           "scalar zero = 0;\n"
                           "scalar tiny = 2e-8;\n"
                           "scalar inMetres = 1 [m];\n"
                           "scalar two = 2;\n"
                           "function f(x[m], y[m]) = 0.1 * #x;\n"
                           "surface Skin = functionXY(cm, f);\n"
                           "template Precise = tireGeometryPrecise(cm, Skin);\n"
                           "set ground = base;\n";

class TireSoilTest : public RunFixture {
protected:
    // This static function hides the base's one of the same name, so the base setup runs only
    // through the explicit call at the end, after the kernel factory and the tire types are
    // registered.
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        RegisterTireTemplates();
        RegisterTireSoilElement();
        RunFixture::SetUpTestSuite();
    }

    // A "tireSoil" T on the stand-in soil; keys by slot (5 ring, 6 kHj, 7 kPcr, 8 averaging).
    dmsMekvoraTireSoil* Tire(std::vector<std::pair<int, const char*>> keys = {}, const char* geometry = "G")
    {
        // A failed read is reported but does not stop the helper, because the fatal ASSERT macros
        // cannot be used in a function that returns a value.
        EXPECT_EQ(Read(kWheel), 0) << Last();
        soil = new LinearSoil();
        root->AddChild(soil, true, true);
        // The soil and the tire are built by hand rather than read from the text, so each is put
        // both under the root and into the object list, the list that the sensor and weld checks
        // walk.
        store->objectList.Append(soil);
        auto* tire = new dmsMekvoraTireSoil();
        tire->SetName("T");
        root->AddChild(tire, true, true);
        store->objectList.Append(tire);
        // Slots 0 to 4 are positional: soil, wheel body, centre, axis and geometry. Slots not
        // named in the keys stay unset, and the element then works with its defaults.
        tire->SetParam(0, soil);
        tire->SetParam(1, store->FindByName("wheel"));
        tire->SetParam(2, store->FindByName("centre"));
        tire->SetParam(3, store->FindByName("ey"));
        tire->SetParam(4, store->FindByName(geometry));
        for (const auto& [slot, name] : keys)
            tire->SetParam(slot, store->FindByName(name));
        return tire;
    }
    // Counts by dynamic type over the whole store. The model text declares no joint, so whatever
    // is found was added by the element.
    int Welds() const
    {
        int n = 0;
        for (dmsPassport* object : store->objectList.ToVector())
            if (dynamic_cast<dmsRigidJointProgramm*>(object))
                ++n;
        return n;
    }

    LinearSoil* soil = nullptr;
};

}  // namespace

TEST_F(TireSoilTest, TheTenOutputSensorsExistOnceInOrder)
{
    dmsMekvoraTireSoil* tire = Tire();
    ASSERT_TRUE(tire->Update()) << Last();
    // The second Update must reuse the sensors of the first; if it made them again, the list below
    // would hold twenty.
    ASSERT_TRUE(tire->Update()) << Last();
    const char* names[] = {"Rx", "Ry", "Rz", "Mx", "My", "Mz", "h", "he", "hp", "hj"};
    std::vector<dmsPassport*> listed;
    for (dmsPassport* object : store->objectList.ToVector())
        if (auto* s = dynamic_cast<dmsArrayOutputSensor*>(object); s && s->Source() == tire)
            listed.push_back(object);
    // Both sizes are fatal checks because the loop indexes the two lists up to 9.
    ASSERT_EQ(listed.size(), 10u);
    ASSERT_EQ(tire->OutputSensors().size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(tire->FindChild(names[i]), listed[i]) << names[i];
        EXPECT_EQ(listed[i], tire->OutputSensors()[i]);
        // Only the six force and moment outputs are averaged; the four sinkages from index 6 on
        // are plain sensors.
        EXPECT_EQ(dynamic_cast<dmsObjectSensorAveraged*>(listed[i]) != nullptr, i < 6) << names[i];
    }
    EXPECT_THROW((void)tire->OutputValue(10), std::out_of_range);
    // No optional key was set, so these are the defaults.
    EXPECT_EQ(tire->slipSinkageFactor, 1.0);
    EXPECT_EQ(tire->bearingRatio, 0.5);
    EXPECT_EQ(tire->averagingSteps, 3u);
}

TEST_F(TireSoilTest, FactorsMustBeDimensionlessAndPositive)
{
    struct Case {
        int slot;
        const char* scalar;
        bool passes;
        const char* message;
    } cases[] = {
        {6, "zero", false, "должен быть больше нуля"},
        {6, "tiny", true, ""},
        {6, "inMetres", false, "имеет некорректную размерность"},
        {7, "two", true, ""},
        {7, "zero", false, "должен быть больше нуля"},
    };
    dmsMekvoraTireSoil* tire = Tire();
    for (const Case& c : cases) {
        // One element serves all the cases, so both factors are cleared first. Otherwise the
        // rejected "inMetres" left in slot 6 would make the following case, a valid 2 in slot 7,
        // fail as well.
        tire->SetParam(6, nullptr);
        tire->SetParam(7, nullptr);
        tire->SetParam(c.slot, store->FindByName(c.scalar));
        EXPECT_EQ(tire->Update(), c.passes) << c.scalar << " " << Last();
        if (!c.passes) {
            EXPECT_NE(Last().find(c.message), std::string::npos) << c.scalar << ": " << Last();
        }
        if (c.passes && c.slot == 6) {
            // Exact equality shows that even 2e-8 is accepted and stored unchanged, neither
            // rounded to zero nor replaced by the default 1.
            EXPECT_EQ(tire->slipSinkageFactor, 2e-8);
        }
        if (c.passes && c.slot == 7) {
            EXPECT_EQ(tire->bearingRatio, 2.0);
        }
    }
}

TEST_F(TireSoilTest, ATemplateOfAnotherKindLeavesTheInitializer)
{
    dmsMekvoraTireSoil* tire = Tire();
    ASSERT_TRUE(tire->Update()) << Last();
    Mekvora::Soil::DataInitializer* before = tire->Initializer();
    // Without this check the final comparison would also hold for two null pointers.
    ASSERT_NE(before, nullptr);
    tire->SetParam(4, store->FindByName("NotGeometry"));
    EXPECT_FALSE(tire->Update());
    EXPECT_NE(Last().find("задан шаблон некорректного типа"), std::string::npos) << Last();
    // The rejected template must leave the very same object in place, not an equal one built anew.
    EXPECT_EQ(tire->Initializer(), before);
}

TEST_F(TireSoilTest, ARingIsWeldedOnceToTheRim)
{
    dmsMekvoraTireSoil* tire = Tire({{5, "ring"}});
    // Repeated updates would pile up welds, bodies or attachments if any were added without
    // removing or reusing the earlier ones.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tire->Update()) << Last();
    ASSERT_EQ(tire->elementBodies.size(), 2u);
    ASSERT_EQ(tire->attachments.size(), 2u);
    // The rim and the ring must be attached at exactly the same frame, hence equality without a
    // tolerance.
    EXPECT_EQ(tire->attachments[0].origin, tire->attachments[1].origin);
    EXPECT_EQ(tire->attachments[0].axes, tire->attachments[1].axes);
    EXPECT_EQ(Welds(), 1);
    const std::vector<dmsPassport*> objects = store->objectList.ToVector();
    for (std::size_t i = 0; i + 1 < objects.size(); ++i)
        if (auto* weld = dynamic_cast<dmsRigidJointProgramm*>(objects[i])) {
            // The weld must stand directly before the tire in the store's order; the loop bound
            // keeps i + 1 inside the list.
            EXPECT_EQ(objects[i + 1], tire);
            EXPECT_TRUE(weld->IsInternal());
            EXPECT_TRUE(weld->IsUnnamed());
        }
    // Without the ring the next Verify leaves no weld.
    tire->SetParam(5, nullptr);
    ASSERT_TRUE(tire->Update()) << Last();
    EXPECT_EQ(Welds(), 0);
}

TEST_F(TireSoilTest, StaticReactionOfTheSegmentSurface)
{
    // Slot 8 sets the averaging to zero in place of the default 3, and the outputs are compared
    // with the wrench after a single force computation.
    dmsMekvoraTireSoil* tire = Tire({{8, "zero"}});
    ASSERT_TRUE(tire->Update()) << Last();
    ASSERT_TRUE(tire->Fixation()) << Last();
    ASSERT_TRUE(tire->ComputeForces());

    const auto* geometry = dynamic_cast<const Mekvora::Tire::MekvoraTireGeometry*>(tire->Geometry());
    ASSERT_NE(geometry, nullptr);
    const double zc = 0.28;
    double expected = 0.0;
    for (std::size_t i = 0; i + 1 < geometry->segmentRadius.size(); ++i) {
        // For r = 0.3 m and d = 0.02 m the segment area is about 0.0330 - 0.0302 = 0.0029 m², so
        // such a strip carries about 578 N per metre of width.
        const double r = 0.5 * (geometry->segmentRadius[i] + geometry->segmentRadius[i + 1]);
        const double d = r - zc;
        const double dy = geometry->segmentLateral[i + 1] - geometry->segmentLateral[i];
        // A strip whose mean radius does not reach the soil carries nothing; for it the arc cosine
        // and the root would have no real value.
        if (d > 0)
            expected += kStiffness * dy * (r * r * std::acos((r - d) / r) - (r - d) * std::sqrt(2 * r * d - d * d));
    }
    // The tolerances below are shares of this value, so it must be clearly above zero for them to
    // mean anything.
    ASSERT_GT(expected, 10.0);
    const Wrench& rim = tire->Block(0).appliedWrench();
    EXPECT_NEAR(rim.force.z, expected, 0.01 * expected);
    EXPECT_NEAR(rim.force.x, 0.0, 1e-6 * expected);
    // The contact axes: forward X, lateral the wheel axis, normal Z.
    EXPECT_NEAR(tire->OutputValue(2), rim.force.z, 1e-9 * expected);
    // Outputs are numbered as in the sensor test: 0 is Rx, 2 Rz, 4 My, 6 h and 9 hj. A wheel at
    // rest presses the soil symmetrically fore and aft, so the forward force and the moment about
    // the axis cancel.
    EXPECT_NEAR(tire->OutputValue(0), 0.0, 1e-6 * expected);
    EXPECT_NEAR(tire->OutputValue(4), 0.0, 1e-6 * expected);
    EXPECT_GT(tire->OutputValue(6), 0.0);
    EXPECT_EQ(tire->OutputValue(9), 0.0);
    // Each strip between neighbouring segments is closed round the wheel by one four-cornered cell
    // per sector, at four indices a cell.
    EXPECT_EQ(tire->ContactSurfaceIndices().size(), 4 * (geometry->segmentCount - 1) * geometry->sectorCount);

    // Released, the outputs and the wrenches are zero.
    tire->ReleaseFixation();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(tire->OutputValue(i), 0.0) << i;
    EXPECT_EQ(length(tire->Block(0).appliedWrench().force), 0.0);
}

TEST_F(TireSoilTest, APreciseGeometryGivesATriangleSurfaceAndItsModel)
{
    // The node and the surface share one frame, so the surface's nodes are the mesh points as they are.
    dmsMekvoraTireSoil* tire = Tire({}, "Precise");
    ASSERT_TRUE(tire->Update()) << Last();
    EXPECT_FALSE(tire->GeometryIsSimple());
    auto* initializer = dynamic_cast<Mekvora::Soil::TireInitializer<1>*>(tire->Initializer());
    ASSERT_NE(initializer, nullptr);
    const auto* geometry = dynamic_cast<const Mekvora::Tire::PreciseTireGeometry*>(tire->Geometry());
    ASSERT_NE(geometry, nullptr);
    // An empty mesh would satisfy the size comparisons below with zero on both sides.
    ASSERT_FALSE(geometry->mesh.triangles.empty());
    const auto& surface = initializer->Data().surface;
    ASSERT_NE(surface, nullptr);
    // The kind agrees with the template argument 1 of the initializer above and of the interaction
    // model checked after Fixation.
    EXPECT_EQ(surface->Kind(), 1);
    EXPECT_EQ(surface->surfaceElements.size(), geometry->mesh.triangles.size());
    EXPECT_EQ(tire->ContactSurfaceIndices().size(), 3 * geometry->mesh.triangles.size());
    // Equal counts mean that no vertex was merged or doubled, and the loop then requires the same
    // order too.
    ASSERT_EQ(tire->ContactSurfaceVertices().size(), geometry->mesh.points.size());
    for (std::size_t i = 0; i < geometry->mesh.points.size(); ++i)
        EXPECT_NEAR(length(tire->ContactSurfaceVertices()[i] - geometry->mesh.points[i]), 0.0, 1e-12) << i;
    // The initializer must refer to the element's own geometry object, not to a copy.
    EXPECT_EQ(initializer->Data().geometry, geometry);
    ASSERT_TRUE(tire->Fixation()) << Last();
    EXPECT_NE(dynamic_cast<Mekvora::Soil::TireInteractionModel<1>*>(tire->Model()), nullptr);
}
