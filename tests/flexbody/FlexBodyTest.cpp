// The flexible body as a model object: its internal objects and their frames, its checks, its built-in
// sensors, its state record and mass properties; the outer rigid-body forces and the rigid links that
// weld node bodies. Expected values are hand sums over the point masses of the fixture's file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "flexbody/FlexBodyNodes.h"
#include "flexbody/FlexBodyParts.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsForceLoad.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/OuterRigidForces.h"
#include "mechanics/joints/dmsRigidLink.h"
#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/values/ModelValues.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/flexbody/ThreePointMasses.h"
#include "tests/flexbody/FlexReaderFixture.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fb = Mekvora::FlexBody;

constexpr double kTwoPiSquared = 39.47841760435743;

// Three point masses, two modes (1 Hz and 3 Hz, both selected); interface nodes 1203 and −7.
AtomFlexData ThreeNodes()
{
    AtomFlexData d = ThreePointMasses({1203, -7, 5});
    d.sourceMass = 3.5;
    d.centerOfMass = Vector3{2.5, 1.0, 0.25} * (1.0 / 3.5);
    d.interfaceNodeCount = 2;
    d.interfaceNodeIndices = {0, 1};
    d.faceCount = 1;
    d.faceNodeListLength = 3;
    d.faceNodes = {2, 0, 1};
    d.faceOffsets = {0};
    d.faceSizes = {3};
    return d;
}

std::pair<int, int> FirstCode(std::uint64_t mark)
{
    const auto& entries = MessageLog::instance().entries();
    for (std::size_t i = mark; i < entries.size(); ++i)
        if (entries[i].group != 0)
            return {entries[i].group, entries[i].code};
    return {0, 0};
}

class FlexBodyTest : public FlexReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        Write(ThreeNodes(), "beam.mfb");
    }

    void Write(AtomFlexData d, const std::string& name)
    {
        for (int id : {3, 5, 6, 7, 8, 9, 10, 11})
            d.blocks[fb::mfbBlockNames.at(id)].present = true;
        ASSERT_TRUE(fb::WriteMFBFile(d, dir / name, 1));
    }

    std::string Quoted(const std::string& name) const { return "\"" + (dir / name).string() + "\""; }

    // The template, a base node at (1, 2, 3) turned by `turn` about z, and the body B with the keys.
    dmsFlexBody* Body(const std::string& keys = "", const char* turn = "0 [deg]")
    {
        const std::string text = "template T = FEModel(" + Quoted("beam.mfb") +
                                 ");\n"
                                 "point P0 = point(1 [m], 2 [m], 3 [m]);\n"
                                 "node N0 = node(P0, 0 [rad], 0 [rad], " +
                                 turn + ");\nflexBody B = flexBody(T, N0" + keys + ");\n";
        EXPECT_EQ(Read(text), 0) << error.code;
        return dynamic_cast<dmsFlexBody*>(Find("B"));
    }
};

}  // namespace

TEST_F(FlexBodyTest, MakesItsPartsOnceAndNamesThem)
{
    dmsFlexBody* body = Body(", flexibility = flex:");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->PartsBuilt());
    EXPECT_FALSE(body->IsRigid());
    EXPECT_EQ(body->ModeCount(), 2);
    EXPECT_EQ(body->FindChild("CS0"), body->CS0());
    auto* first = dynamic_cast<dmsBodyNode*>(body->FindChild("ID_1203"));
    auto* second = dynamic_cast<dmsBodyNode*>(body->FindChild("ID_-7"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(body->FindChild("ID_5"), nullptr) << "node 5 is no interface node";
    EXPECT_EQ(first->FindChild("CS"), first->NodeCS());
    EXPECT_EQ(second->NodeIndex(), 1);
    EXPECT_FALSE(first->HasOwnMass());
    EXPECT_EQ(first->BodyMassInertia().mass, 0.0);
    EXPECT_EQ(first->atom, static_cast<Atom*>(body));
    const char* sensors[] = {"Ek", "Eu", "Wd"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(body->FindChild(sensors[i]), static_cast<dmsPassport*>(body->BuiltInSensor(i))) << sensors[i];
    auto* modes = dynamic_cast<dmsObjList*>(body->FindChild("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_EQ(body->ModeShapeObjects().size(), 2u);
    EXPECT_EQ(modes->ElementCount(), 2);
    EXPECT_EQ(modes->TargetElement(2), static_cast<dmsPassport*>(body->ModeShapeObjects()[1]));
    EXPECT_NE(body->ModeShapeObjects()[1]->FindChild("ddw"), nullptr);

    // A second check makes nothing new.
    const auto children = body->GetChildren().size();
    ASSERT_TRUE(body->Update());
    EXPECT_EQ(body->GetChildren().size(), children);
    EXPECT_EQ(body->FindChild("ID_1203"), first);
    // A node body updated again keeps its one "CS" frame.
    dmsNodeFlex* cs = first->NodeCS();
    const auto frames = first->GetChildren().size();
    ASSERT_TRUE(first->Update());
    EXPECT_EQ(first->NodeCS(), cs);
    EXPECT_EQ(first->GetChildren().size(), frames);
}

TEST_F(FlexBodyTest, FramesFollowTheBaseNode)
{
    dmsFlexBody* body = Body("", "90 [deg]");
    ASSERT_NE(body, nullptr);
    // Turned 90° about z: a body point (x, y, z) lies at (1 − y, 2 + x, 3 + z).
    auto place = [](const Vector3& p) { return Vector3{1 - p.y, 2 + p.x, 3 + p.z}; };
    auto* first = dynamic_cast<dmsBodyNode*>(body->FindChild("ID_1203"));
    auto* second = dynamic_cast<dmsBodyNode*>(body->FindChild("ID_-7"));
    ASSERT_TRUE(first && second);
    ExpectNear(first->globalFrame().origin, place({0, 0, 0}));
    ExpectNear(second->globalFrame().origin, place({1, 0, 0}));
    ExpectNear(second->globalFrame().axes.column(0), {0, 1, 0});
    second->NodeCS()->BringUpToDate();
    ExpectNear(second->NodeCS()->get_LSK_in_SKP().origin, place({1, 0, 0}));
    ExpectNear(second->GeometricCentre(), place({1, 0, 0}));
    body->CS0()->BringUpToDate();
    ExpectNear(body->CS0()->get_LSK_in_SKP().origin, place(Vector3{2.5, 1.0, 0.25} * (1.0 / 3.5)));
    ExpectNear(body->CS0()->get_LSK_in_SKP().axes.column(1), {-1, 0, 0});
    // Released, a node body's frame comes back from the base node and its node, not from an assembly.
    second->Motion().globalFrame = CoordinateFrame{};
    second->ReleaseFixation();
    ExpectNear(second->globalFrame().origin, place({1, 0, 0}));
}

TEST_F(FlexBodyTest, TemplateChecks)
{
    // A template of another class (the reader already refuses it in the text) names the body.
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    dmsTemplate other(typecode::BASE_TEMPLATE, methodcode::KELVIN_VOIGT1, 0, std::string("K"), nullptr);
    body->SetParam(0, &other);
    auto mark = Mark();
    EXPECT_FALSE(body->Verify());
    EXPECT_EQ(FirstCode(mark), std::make_pair(17, 1));
    body->SetParam(0, Find("T"));
    ASSERT_TRUE(body->Verify());

    // Once the body was checked, its template may not take another file.
    Write(ThreeNodes(), "other.mfb");
    ASSERT_EQ(Read("template T2 = FEModel(" + Quoted("other.mfb") + ");\n"), 0);
    dmsFEMModel* t = body->Template();
    ASSERT_NE(t, nullptr);
    t->SetParam(0, Find("T2")->GetParamRaw(0));
    mark = Mark();
    EXPECT_FALSE(t->Verify());
    EXPECT_TRUE(Logged(mark, 17, 19));
    EXPECT_TRUE(body->Verify()) << "the template kept its file";
}

TEST_F(FlexBodyTest, RigidBodyHasNoModes)
{
    dmsFlexBody* body = Body(", flexibility = rigid:");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsRigid());
    EXPECT_EQ(body->ModeCount(), 0);
    for (int i : {dmsFlexBody::DeformationEnergySensor, dmsFlexBody::DissipationPowerSensor}) {
        EXPECT_TRUE(body->UpdateSensorValue(i));
        EXPECT_EQ(body->SensorValue(i), 0.0);
    }
    EXPECT_THROW(body->UpdateSensorValue(3), std::out_of_range);
}

// The strain energy of modal springs k_i = (2π f_i)² is ½ Σ k_i q_i²; the sum without the half is twice
// the energy a spring of that stiffness stores.
TEST_F(FlexBodyTest, StrainEnergyCarriesTheHalf)
{
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->ModeCount(), 2);
    body->q[0] = 0.1;
    body->q[1] = -0.02;
    body->qDot[1] = 0.5;
    const double expected = 0.5 * (kTwoPiSquared * 1 * 0.01 + kTwoPiSquared * 9 * 0.0004);
    auto* eu = body->BuiltInSensor(dmsFlexBody::DeformationEnergySensor);
    double value = 0;
    eu->Compute();
    ASSERT_TRUE(eu->Value(value));
    EXPECT_NEAR(value, expected, 1e-12);
    // The mode-shape sensor reads its mode's coordinate.
    dmsModeShape* second = body->ModeShapeObjects()[1];
    second->Sensor(0)->Compute();
    ASSERT_TRUE(second->Sensor(0)->Value(value));
    EXPECT_EQ(value, -0.02);
}

TEST_F(FlexBodyTest, StateRecordRoundTrips)
{
    dmsFlexBody* body = Body("", "30 [deg]");
    ASSERT_NE(body, nullptr);
    body->q[0] = 0.25;
    body->q[1] = -1.5;
    std::vector<std::uint8_t> first;
    body->SaveState(first);
    ASSERT_EQ(first.size(), 24u + 72u + 8u + 16u);
    double x = 0;
    std::memcpy(&x, first.data(), 8);
    EXPECT_EQ(x, 1.0);
    std::uint64_t n = 0;
    std::memcpy(&n, first.data() + 96, 8);
    EXPECT_EQ(n, 2u);

    body->q[0] = 9;
    std::size_t offset = 0;
    body->RestoreState(first, offset);
    EXPECT_EQ(offset, first.size());
    EXPECT_EQ(body->q[0], 0.25);
    std::vector<std::uint8_t> second;
    body->SaveState(second);
    EXPECT_EQ(first, second);

    // A short record or one of another mode count leaves the body as it was.
    std::vector<std::uint8_t> shortRecord(first.begin(), first.end() - 4);
    offset = 0;
    EXPECT_THROW(body->RestoreState(shortRecord, offset), std::runtime_error);
    std::vector<std::uint8_t> otherCount = first;
    otherCount[96] = 3;
    otherCount.resize(otherCount.size() + 8);
    offset = 0;
    EXPECT_THROW(body->RestoreState(otherCount, offset), std::runtime_error);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(body->q[0], 0.25);
}

TEST_F(FlexBodyTest, MassPropertiesAboutTheCentre)
{
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    const ::MassInertia mi = body->MassInertia();
    // Hand sums over the point masses, about their centre of mass.
    const std::vector<Vector3> x = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0.5}};
    const std::vector<double> m = {1, 2, 0.5};
    const Vector3 c = Vector3{2.5, 1.0, 0.25} * (1.0 / 3.5);
    double I[6] = {0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const Vector3 r = x[i] - c;
        I[0] += m[i] * (r.y * r.y + r.z * r.z);
        I[1] += m[i] * (r.x * r.x + r.z * r.z);
        I[2] += m[i] * (r.x * r.x + r.y * r.y);
        I[3] -= m[i] * r.x * r.y;
        I[4] -= m[i] * r.x * r.z;
        I[5] -= m[i] * r.y * r.z;
    }
    EXPECT_DOUBLE_EQ(mi.mass, 3.5);
    EXPECT_NEAR(mi.cx, c.x, 1e-15);
    const double got[6] = {mi.Ixx, mi.Iyy, mi.Izz, mi.Ixy, mi.Ixz, mi.Iyz};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], I[i], 1e-12) << i;
}

// ---- outer rigid-body forces ----

TEST_F(FlexBodyTest, OuterForceChecks)
{
    ASSERT_NE(Body(), nullptr);
    ASSERT_EQ(Read("body A = body();\nbody C = body();\nbody D = body();\npoint Q = point(0, 0, 0);\n"
                   "node M1 = node(Q, 0 [rad], 0 [rad], 0 [rad]);\nnode M2 = node(Q, 0 [rad], 0 [rad], 0 [rad]);\n"),
              0);
    const struct {
        const char* text;
        std::pair<int, int> code;
    } cases[] = {
        {"force F1 = forceOutRigid(A, M1);\n", {0, 0}},
        {"force F2 = forceOutRigid(B.ID_1203, M1);\n", {19, 193}},
        {"force F3 = forcesOutRigid(list(A, C), list(M1, M2));\n", {0, 0}},
        {"force F4 = forcesOutRigid(list(A, C, D), list(M1, M2));\n", {19, 184}},
        {"force F5 = forcesOutRigid(list(), list());\n", {19, 183}},
        {"force F6 = forcesOutRigid(list(A, B.ID_1203), list(M1, M2));\n", {19, 193}},
    };
    for (const auto& c : cases) {
        const auto mark = Mark();
        Read(c.text);
        EXPECT_EQ(FirstCode(mark), c.code) << c.text;
    }
    auto* many = dynamic_cast<dmsForcesOutRigid*>(Find("F3"));
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->MethodCode(), 1728);
    EXPECT_EQ(many->AttachedBodyName(1), "C");
}

TEST_F(FlexBodyTest, OuterWrenchesActAsLastWritten)
{
    ASSERT_EQ(Read("body A = body();\nbody C = body();\npoint Q = point(1, 2, 3);\n"
                   "node M1 = node(Q, 0 [rad], 0 [rad], 90 [deg]);\n"
                   "force F1 = forceOutRigid(A, M1);\nforce F2 = forcesOutRigid(list(A, C), list(M1, M1));\n"),
              0);
    auto* one = dynamic_cast<dmsForceOutRigid*>(Find("F1"));
    auto* many = dynamic_cast<dmsForcesOutRigid*>(Find("F2"));
    ASSERT_TRUE(one && many);
    ASSERT_TRUE(one->ComputeForces());
    ExpectNear(one->Block(0).appliedWrench().force, {}, 0);
    // M turns 90° about z: (1, 0, 0) becomes (0, 1, 0).
    const Matrix3 turn{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    one->SetWrench({{1, 0, 0}, {0, 0, 2}}, turn);
    ASSERT_TRUE(one->ComputeForces());
    ExpectNear(one->Block(0).appliedWrench().force, {0, 1, 0});
    ExpectNear(one->Block(0).appliedWrench().moment, {0, 0, 2});
    one->SetActive(false);
    ASSERT_TRUE(one->ComputeForces());
    ExpectNear(one->Block(0).appliedWrench().force, {}, 0);

    // Accessors: the node's axes against M, its point in a frame.
    const Matrix3 a = one->FirstBodyOrientation(Matrix3::identity());
    ExpectNear(a.column(0), {0, 1, 0});
    ExpectNear(one->FirstBodyPoint(CoordinateFrame{{1, 0, 0}, Matrix3::identity()}), {0, 2, 3});
    EXPECT_EQ(one->FirstBodyName(), "A");

    // One wrench for two bodies: the second block keeps what it holds.
    many->Block(1).Motion().appliedWrench.force = {7, 7, 7};
    many->SetWrenches({{{0, 0, 5}, {}}}, Matrix3::identity());
    ASSERT_TRUE(many->ComputeForces());
    ExpectNear(many->Block(0).appliedWrench().force, {0, 0, 5});
    ExpectNear(many->Block(1).appliedWrench().force, {7, 7, 7});
}

TEST(OuterForceMatrices, MultiplyTransposedAndTransformWrench)
{
    const Matrix3 a{{1, 2, 3, 4, 5, 6, 7, 8, 10}};
    const Matrix3 b{{0, 1, 0, 2, 0, 1, 1, 1, 1}};
    const Matrix3 p = MultiplyTransposed(a, b);
    // (i, j) = row i of a · row j of b.
    EXPECT_EQ(p.element(0, 0), 2.0);
    EXPECT_EQ(p.element(0, 1), 5.0);
    EXPECT_EQ(p.element(2, 2), 25.0);
    EXPECT_EQ(p.element(1, 2), 15.0);
    const Wrench w = TransformWrench(a, {{1, 0, 0}, {0, 0, 1}});
    ExpectNear(w.force, {1, 4, 7}, 0);
    ExpectNear(w.moment, {3, 6, 10}, 0);
}

// ---- rigid links ----

TEST_F(FlexBodyTest, RigidLinksAnchorAtTheFirstOrdinaryBody)
{
    dmsFlexBody* body = Body("", "90 [deg]");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(Read("body A = body();\nbody C = body();\n"), 0);
    dmsPassport* n1 = Find("B")->FindChild("ID_1203");
    dmsPassport* n2 = Find("B")->FindChild("ID_-7");
    dmsPassport* a = Find("A");
    dmsPassport* c = Find("C");
    ASSERT_TRUE(n1 && n2 && a && c);

    auto links = MakeRigidLinks({n1, a, c}, root);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->Anchor(), a);
    EXPECT_EQ(links[0]->Second(), n1);
    EXPECT_EQ(links[1]->Anchor(), a);
    EXPECT_EQ(links[1]->Second(), c);

    links = MakeRigidLinks({n1, n2}, root);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->Anchor(), n1);
    EXPECT_TRUE(links[0]->IsActive());
    EXPECT_EQ(MakeRigidLinks({a, c}, root).size(), 0u);

    // Right after the update both attachment points are the second body's origin: no residual.
    dmsRigidLink& link = *links[0];
    ASSERT_TRUE(link.ComputePositionErrors());
    for (int e = 0; e < 6; ++e)
        EXPECT_NEAR(link.positionError[static_cast<std::size_t>(e)], 0.0, 1e-14) << e;
}

// ---- vertex colours ----

TEST_F(FlexBodyTest, VertexColoursByScale)
{
    dmsFlexBody* body = Body(", color = index(4)");
    ASSERT_NE(body, nullptr);
    FlexVertexColors& colours = body->VertexColours();
    // Checked, the body wears its own colour on all three vertices.
    ASSERT_EQ(colours.Colours().size(), 3u);
    EXPECT_EQ(colours.Colours()[2], body->Color());

    const struct {
        std::vector<double> values;
        double top, bottom;
        int scheme;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // All equal: the bottom colours everywhere.
        {{1, 1, 1}, 1, 1, FlexVertexColors::GreyScale, {0x373737, 0x373737, 0x373737}},
        {{1, 1, 1}, 1, 1, FlexVertexColors::Rainbow, {0xFF0000, 0xFF0000, 0xFF0000}},
        // Top white, bottom 0x373737, above the top and below the bottom the bottom colour.
        {{10, 0, 11}, 10, 0, FlexVertexColors::GreyScale, {0xFFFFFF, 0x373737, 0x373737}},
        {{5, -1, 10}, 10, 0, FlexVertexColors::GreyScale, {0x9B9B9B, 0x373737, 0xFFFFFF}},
        // Rainbow: red at the top, then yellow, green, cyan, blue at steps 255, 510, 765, 1020.
        {{1020, 765, 510}, 1020, 0, FlexVertexColors::Rainbow, {0x0000FF, 0x00FFFF, 0x00FF00}},
        {{255, 0, -3}, 1020, 0, FlexVertexColors::Rainbow, {0xFFFF00, 0xFF0000, 0xFF0000}},
    };
    for (const auto& c : cases) {
        colours.Fill(0);
        colours.ColourByRange(c.values, c.top, c.bottom, c.scheme);
        EXPECT_EQ(colours.Colours(), c.expected) << c.scheme << " " << c.values[0];
    }
    // Fewer values than vertices: the rest keep their colours; another scheme changes nothing.
    colours.Fill(0xABCDEF);
    colours.ColourByRange({0, 1}, 1, 0, FlexVertexColors::GreyScale);
    EXPECT_EQ(colours.Colours()[2], 0xABCDEFu);
    colours.ColourByRange({0, 1, 2}, 2, 0, 7);
    EXPECT_EQ(colours.Colours()[2], 0xABCDEFu);
    colours.ColourByMaximum({2, 0, 1}, FlexVertexColors::GreyScale);
    EXPECT_EQ(colours.Colours()[0], 0xFFFFFFu);
    EXPECT_EQ(colours.Colours()[1], 0x373737u);
    colours.ColourByRange({}, 0, 0, FlexVertexColors::OwnColour);
    EXPECT_EQ(colours.Colours()[1], body->Color());
}

// ---- model text ----

// Written, read back and written again, the text is the same; the body's own parts are not written, and
// references to them read back.
TEST_F(FlexBodyTest, ModelTextRoundTrip)
{
    ASSERT_NE(Body(", flexibility = rigid:"), nullptr);
    ASSERT_EQ(Read("body A = body();\nbody C = body();\npoint Q = point(0, 0, 0);\n"
                   "node M1 = node(Q, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "joint W = rigid(list(A, B.ID_1203));\n"
                   "force F1 = forceOutRigid(A, M1);\nforce F2 = forcesOutRigid(list(A, C), list(M1, M1));\n"),
              0);
    std::string first;
    ASSERT_TRUE(modeltext::WriteModelText(first, *root, false));
    EXPECT_NE(first.find("FEModel("), std::string::npos) << first;
    EXPECT_NE(first.find("flexBody(T, N0"), std::string::npos) << first;
    EXPECT_NE(first.find("forcesOutRigid("), std::string::npos) << first;
    EXPECT_EQ(first.find("CS0"), std::string::npos) << first;
    EXPECT_EQ(first.find("modes"), std::string::npos) << first;

    ReaderTest::TearDown();
    ReaderTest::SetUp();
    ASSERT_EQ(Read(first), 0) << first;
    auto* body = dynamic_cast<dmsFlexBody*>(Find("B"));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsRigid());
    EXPECT_EQ(Find("F2")->MethodCode(), methodcode::FORCES_OUT_RIGID);
    std::string second;
    ASSERT_TRUE(modeltext::WriteModelText(second, *root, false));
    EXPECT_EQ(second, first);
}

// What soil contact and the freezing reform see of the body.
TEST_F(FlexBodyTest, SoilAndFreezingViews)
{
    dmsFlexBody* body = Body("", "90 [deg]");
    ASSERT_NE(body, nullptr);
    FlexibleBodyOnSoil& onSoil = *body;
    EXPECT_EQ(onSoil.SurfaceElements(), (std::vector<std::vector<unsigned>>{{2, 0, 1}}));
    EXPECT_EQ(onSoil.GeneralizedCoordinateCount(), 2);
    ExpectNear(onSoil.BodyFrame().origin, {1, 2, 3});
    ExpectNear(onSoil.MeshPlacement().axes.column(0), {0, 1, 0});
    FreezableFlexBody& freezable = *body;
    freezable.SetFrozen(true);
    EXPECT_EQ(body->ModeCount(), 0);
    freezable.SetFrozen(false);
    EXPECT_EQ(body->ModeCount(), 2);
}

// ---- the force load base ----

namespace {

struct TwoBodyLoad : dmsForceLoad {
    TwoBodyLoad() : dmsForceLoad(4201, 0) { Init(2, 0); }
};

}  // namespace

TEST(ForceLoad, StateRecordAndSwitch)
{
    TwoBodyLoad load;
    EXPECT_FALSE(load.IsActive());
    load.SetActive(true);
    load.Block(0).Motion().appliedWrench = {{1, 2, 3}, {4, 5, 6}};
    load.Block(1).Wrenches().reaction = {{-1, 0, 0}, {0, 0, 7}};
    load.Block(1).Rows().atomFrame.origin = {0.5, 0, 0};
    std::vector<std::uint8_t> on;
    load.SaveState(on);
    // int32 off, int32 count, 30 doubles per body, int32 flags.
    ASSERT_EQ(on.size(), 4u + 4u + 2u * 240u + 4u);

    load.SetActive(false);
    EXPECT_EQ(load.Block(0).appliedWrench().force.x, 0.0) << "off zeroes the blocks";
    std::vector<std::uint8_t> off;
    load.SaveState(off);
    EXPECT_EQ(off.size(), 4u);

    std::size_t offset = 0;
    load.RestoreState(on, offset);
    EXPECT_EQ(offset, on.size());
    EXPECT_TRUE(load.IsActive());
    EXPECT_EQ(load.Block(0).appliedWrench().moment.z, 6.0);
    EXPECT_EQ(load.Block(1).Wrenches().reaction.moment.z, 7.0);
    std::vector<std::uint8_t> again;
    load.SaveState(again);
    EXPECT_EQ(again, on);

    // Short, or written for another number of bodies: refused, nothing changed.
    std::vector<std::uint8_t> cut(on.begin(), on.end() - 8);
    offset = 0;
    EXPECT_THROW(load.RestoreState(cut, offset), std::runtime_error);
    std::vector<std::uint8_t> three = on;
    three[4] = 3;
    EXPECT_THROW(load.RestoreState(three, offset), std::runtime_error);
    EXPECT_EQ(offset, 0u);
    EXPECT_TRUE(load.IsActive());
}

// ---- result fields ----

TEST_F(FlexBodyTest, ResultFieldsOfStressOnlyData)
{
    namespace fb2 = Mekvora::FlexBody;
    AtomFlexData d = ThreeNodes();
    // Stress at nodes 1203 and 5: mode 0 uniaxial 100 at 1203, mode 1 a shear 10 at 1203.
    d.hasModalStress = true;
    d.stressNodeIds = {1203, 5};
    d.stressNodeCount = 2;
    d.modalStressStorage = {Vector6{{100, 0, 0, 0, 0, 0}}, Vector6{{0, 0, 0, 0, 0, 0}}, Vector6{{0, 0, 0, 10, 0, 0}},
                            Vector6{{1, 2, 3, 0, 0, 0}}};
    d.UseOwnedModalStress();
    d.blocks[fb::mfbBlockNames.at(14)].present = true;
    Write(d, "beam.mfb");
    dmsFlexBody* body = Body("", "90 [deg]");
    ASSERT_NE(body, nullptr);
    fb2::FlexResultFields& r = body->ResultFields();
    ASSERT_EQ(r.Fields().size(), 11u);
    const std::vector<fb2::FieldKind> kinds = {fb2::kDisplacementNorm, fb2::kDisplacementX, fb2::kDisplacementY,
                                               fb2::kDisplacementZ,    fb2::kStressMises,   fb2::kStressXX,
                                               fb2::kStressYY,         fb2::kStressZZ,      fb2::kStressXY,
                                               fb2::kStressXZ,         fb2::kStressYZ};
    EXPECT_EQ(r.availableFieldKinds, kinds);
    for (int k = 11; k <= 17; ++k)
        EXPECT_EQ(r.fieldKindPositions.at(static_cast<fb2::FieldKind>(k)), k - 7);
    EXPECT_EQ(r.FieldOf(fb2::kStrainMises), nullptr);
    // The display list: the same ids at the same positions, the range empty, the names current.
    const FlexBodyDisplaySettings& shown = body->DisplaySettings();
    EXPECT_EQ(shown.fieldIds, (std::vector<std::int32_t>{0, 1, 2, 3, 11, 12, 13, 14, 15, 16, 17}));
    for (std::int32_t id : shown.fieldIds)
        EXPECT_EQ(shown.fieldPositions.at(id), r.fieldKindPositions.at(static_cast<fb2::FieldKind>(id)));
    EXPECT_EQ(shown.maximum, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(shown.nodeNames, (std::vector<std::string>{"B.ID_1203", "B.ID_-7"}));
    // A chosen stress field is dropped once the data carries no stress.
    body->DisplaySettings().fieldId = 13;
    body->modalData = nullptr;
    body->Display().RebuildFieldColumns(body->DisplaySettings());
    EXPECT_EQ(shown.fieldIds, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(shown.fieldId, 0);
    ASSERT_TRUE(body->Verify());
    EXPECT_EQ(r.ResultFrameCount(), 4) << "atom, global, two interface nodes";

    // σ = (100, 0, 0, 10, 0, 0) at node 1203: von Mises √(σ² + 3τ²).
    body->q[0] = 1;
    body->q[1] = 1;
    fb2::Field* mises = r.FieldOf(fb2::kStressMises);
    mises->Compute();
    ASSERT_EQ(mises->values.size(), 3u);
    EXPECT_NEAR(mises->values[0], std::sqrt(10300.0), 1e-9);
    EXPECT_EQ(mises->values[1], 0.0) << "node −7 carries no stress";
    // Components turn with the result frame; Mises does not. The body is turned 90° about z: its x axis,
    // along which the stress of node 1203 acts, is global y.
    fb2::Field* xx = r.FieldOf(fb2::kStressXX);
    fb2::Field* yy = r.FieldOf(fb2::kStressYY);
    r.resultFrameIndex = 0;
    xx->Compute();
    EXPECT_NEAR(xx->values[0], 100.0, 1e-12);
    r.resultFrameIndex = 1;
    xx->Compute();
    yy->Compute();
    EXPECT_NEAR(xx->values[0], 0.0, 1e-10);
    EXPECT_NEAR(yy->values[0], 100.0, 1e-10);
    // The first interface node's axes are the body's.
    r.resultFrameIndex = 2;
    xx->Compute();
    EXPECT_NEAR(xx->values[0], 100.0, 1e-10);
    mises->Compute();
    EXPECT_NEAR(mises->values[0], std::sqrt(10300.0), 1e-9);

    // Displacements: in frame 0 the elastic part in body axes, in frame 1 turned into global axes.
    r.UpdateDeformation();
    const Vector3 u = Vector3{0, 0.2, 0.3} + Vector3{0, 0.5, -0.2};
    ExpectNear(r.Displacements()[1], u);
    r.resultFrameIndex = 1;
    r.UpdateDeformation();
    ExpectNear(r.Displacements()[1], {-u.y, u.x, u.z});
    r.deformationScale = 0;
    r.UpdateDeformation();
    ExpectNear(r.DrawnPositions()[1], {1, 3, 3});

    // Frozen: no modal coordinates, no stress.
    body->SetFrozen(true);
    mises->Compute();
    EXPECT_EQ(mises->values[0], 0.0);
}

TEST(ResultFieldFormulas, EquivalentStrainAndStress)
{
    namespace fb2 = Mekvora::FlexBody;
    // Uniaxial stress σ: Mises σ. Pure shear τ: √3 τ. Uniaxial strain ε with lateral −ν ε (ν = 0.5): ε.
    const double uniaxial[6] = {250, 0, 0, 0, 0, 0};
    const double shear[6] = {0, 0, 0, 0, 0, 40};
    const double strain[6] = {1e-3, -0.5e-3, -0.5e-3, 0, 0, 0};
    const double engineeringShear[6] = {0, 0, 0, 3e-3, 0, 0};
    EXPECT_NEAR(fb2::MisesStress(uniaxial), 250.0, 1e-12);
    EXPECT_NEAR(fb2::MisesStress(shear), std::sqrt(3.0) * 40, 1e-12);
    EXPECT_NEAR(fb2::EquivalentStrain(strain), 1e-3, 1e-15);
    // An engineering shear γ gives γ/√3.
    EXPECT_NEAR(fb2::EquivalentStrain(engineeringShear), 3e-3 / std::sqrt(3.0), 1e-15);
}
