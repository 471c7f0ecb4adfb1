// Structure files fixed on a body as a whole: the body sums the mass of every element in them (the
// parallel-axis closed form of the elements), the elements follow the body's frame while the model
// is fixed and return when it is released, and a released structure leaves the body its own mass.
#include <gtest/gtest.h>

#include <string>

#include "base/TextCodec.h"
#include "geometry/cad/RGKXMLFile.h"
#include "geometry/cad/mct/MCTObjects.h"
#include "geometry/ru/Builders.h"
#include "geometry/solids/Solid.h"
#include "platform/geomkernel/Utils.h"
#include "model/core/CalcStamps.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsNameTable.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/geometry/KernelJointFixture.h"
#include "tests/support/TempDir.h"

namespace {

using mekvora::test::TempDir;

class StructureOnBody : public KernelJointTest {
protected:
    // The scene, a node N at P (1, 2, 3), the sample frame file placed on N as S, fixed on body A.
    void ReadFixedFrame(const TempDir& dir)
    {
        mekvora::test::writeFile(dir / "frame.mct",
                                 mekvora::test::readFile(mekvora::test::dataDir() / "mct" / "frame.mct"));
        const std::string text = Scene() + "node N = nodePoint(P);\nstructure S = geometry(\"" +
                                 (dir / "frame.mct").string() + "\", N);\nbody A < (S);\nset ground = G;\n";
        ASSERT_EQ(Read(text), 0) << error.code;
    }

    // What the caller of a removal does with the object that left the document.
    void DeleteWithMembers(dmsPassport* object)
    {
        const std::vector<dmsPassport*> children(object->GetChildren().begin(), object->GetChildren().end());
        for (dmsPassport* child : children)
            DeleteWithMembers(child);
        store->DeleteObject(object);
    }

    template <class T = dmsPassport>
    static T* Member(const dmsPassport* owner, const std::string& name)
    {
        return dynamic_cast<T*>(dmsNameTable::Find(owner->GetNameTable(), fromUtf8(name)));
    }
};

// The sample's masses: Bolt 2.5 kg centred at (1.5, 0.5, 1.5) with 0.1 about each axis, Mass 2.5 kg at
// (0, 0, 1) with 1 about each axis, both moved by the node at (1, 2, 3). Each lies ±(0.75, 0.25, 0.25)
// from their common centre, so each term adds 2 · 2.5 · d² (products: −2 · 2.5 · dᵢ dⱼ).
const double kMass = 5.0;
const Vector3 kCentre{1.75, 2.25, 4.25};
const double kIxx = 1.1 + 5.0 * (0.0625 + 0.0625);
const double kIyy = 1.1 + 5.0 * (0.5625 + 0.0625);
const double kIzz = kIyy;
const double kIxy = -5.0 * 0.75 * 0.25;
const double kIxz = -5.0 * 0.75 * 0.25;
const double kIyz = -5.0 * 0.25 * 0.25;

void ExpectMass(const MassInertia& m, double mass, const Vector3& centre, const std::array<double, 6>& inertia,
                double tolerance = 1e-12)
{
    EXPECT_NEAR(m.mass, mass, tolerance);
    if (mass == 0.0)
        return;
    EXPECT_NEAR(m.cx, centre.x, tolerance);
    EXPECT_NEAR(m.cy, centre.y, tolerance);
    EXPECT_NEAR(m.cz, centre.z, tolerance);
    const std::array<double, 6> got{m.Ixx, m.Iyy, m.Izz, m.Ixy, m.Ixz, m.Iyz};
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], inertia[i], tolerance) << i;
    }
}

TEST_F(StructureOnBody, TheBodyTakesTheMassOfEveryElementInTheStructure)
{
    TempDir dir;
    ReadFixedFrame(dir);
    auto* body = dynamic_cast<dmsBodyClassic*>(Body("A"));
    auto* file = dynamic_cast<dmsMCT_File*>(Find("S"));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->body, body);
    EXPECT_FALSE(file->CanBeFixed());

    // Every element below, however deep, is fixed through the structure that holds it.
    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    ASSERT_NE(frame, nullptr);
    auto* bolt = Member<dmsMCT_Solid>(frame, "Bolt");
    auto* inner = Member<dmsMCT_Point>(Member(frame, "U1"), "P");
    ASSERT_NE(bolt, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(frame->parent, static_cast<IFixable*>(file));
    EXPECT_EQ(bolt->body, body);
    EXPECT_EQ(bolt->parent, static_cast<IFixable*>(frame));
    EXPECT_EQ(inner->body, body);

    ::MassInertia m;
    body->MassInertia(m);
    ExpectMass(m, kMass, kCentre, {kIxx, kIyy, kIzz, kIxy, kIxz, kIyz});

    // The model text fixes the structure as a whole; its members are not named on the body.
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    EXPECT_NE(text.find("body A < (S);"), std::string::npos) << text;
    EXPECT_EQ(text.find("Bolt"), std::string::npos) << text;

    // A solid turned into a mass element in its place stays on the body: the sum does not change.
    dmsPassport* converted = bolt->ConvertToMIP();
    ASSERT_NE(converted, nullptr);
    store->DeleteObject(bolt);
    IFixable* part = converted->GetFixable();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->body, body);
    EXPECT_EQ(part->parent, static_cast<IFixable*>(frame));
    EXPECT_EQ(file->body, body);
    body->MassInertia(m);
    ExpectMass(m, kMass, kCentre, {kIxx, kIyy, kIzz, kIxy, kIxz, kIyz});

    // A structure removed from the document is deleted with its members as the menu does; the file
    // stays on the body, which keeps no mass of what went.
    frame->RemoveFromDocument();
    DeleteWithMembers(frame);
    EXPECT_EQ(file->body, body);
    body->MassInertia(m);
    EXPECT_EQ(m.mass, 0.0);

    // Another file read in its place is fixed as the first was: a 3 kg point mass at (1, 0, 0) of it.
    mekvora::test::writeFile(dir / "mass.mct", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>\n"
                                               "<elementMIP name=\"M\" MIP=\"MIP, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0\"/>\n"
                                               "</MCT>\n");
    auto* fileName = dynamic_cast<dmsStringDef*>(file->GetParamRaw(0));
    ASSERT_NE(fileName, nullptr);
    fileName->SetText((dir / "mass.mct").string());
    ASSERT_TRUE(file->Verify());
    auto* point = Member<dmsMCT_ElementMIP>(file, "M");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->body, body);
    EXPECT_EQ(point->parent, static_cast<IFixable*>(file));
    body->MassInertia(m);
    ExpectMass(m, 3.0, {2, 2, 3}, {0, 0, 0, 0, 0, 0});

    // Released, the structure and all its elements are free and the body has no mass left.
    Bodies().RemoveFixable(body, file);
    EXPECT_EQ(file->body, nullptr);
    EXPECT_EQ(point->body, nullptr);
    EXPECT_EQ(point->parent, nullptr);
    EXPECT_TRUE(file->CanBeFixed());
    body->MassInertia(m);
    EXPECT_EQ(m.mass, 0.0);
}

TEST_F(StructureOnBody, TheElementsFollowTheBodyWhileTheModelIsFixed)
{
    TempDir dir;
    ReadFixedFrame(dir);
    auto* body = dynamic_cast<dmsBodyClassic*>(Body("A"));
    auto* file = dynamic_cast<dmsMCT_File*>(Find("S"));
    ASSERT_NE(file, nullptr);
    auto* frame = Member<dmsMCT_Structure>(file, "Рама");
    auto* bolt = Member<dmsMCT_Solid>(frame, "Bolt");
    auto* inner = Member<dmsMCT_Point>(Member(frame, "U1"), "P");
    auto* mass = Member<dmsMCT_ElementMIP>(frame, "Mass");
    auto* line = Member<dmsMCT_Line>(Member(Member(frame, "U1"), "Inner"), "L");
    ASSERT_NE(mass, nullptr);
    ASSERT_NE(line, nullptr);
    // L stands at the copy's place (3, 0, 0) in the frame at (0, 0, 1), all moved by the node.
    ExpectNear(line->m_LSK_in_SKP.origin, {4, 2, 4}, 1e-12);
    ExpectNear(bolt->m_LSK_in_SKP.origin, {2, 2, 4}, 1e-12);
    ExpectNear(inner->position, {5, 4, 7}, 1e-12);
    ASSERT_TRUE(store->FixModel());

    // The body turns by π/2 about z (x → y, y → −x) and moves by o: a point p goes to R·p + o.
    const Vector3 o{10.0, -5.0, 0.5};
    body->Motion().globalFrame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    body->Motion().globalFrame.origin = o;
    CurrentCalcStamps()->MarkLevelChanged(2);
    for (BaseGeom* element : {static_cast<BaseGeom*>(bolt), static_cast<BaseGeom*>(inner), static_cast<BaseGeom*>(mass),
                              static_cast<BaseGeom*>(line)}) {
        ASSERT_TRUE(element->BringUpToDate()) << element->GetName();
    }
    ExpectNear(bolt->m_LSK_in_SKP.origin, Vector3{-2, 2, 4} + o, 1e-12);
    EXPECT_NEAR(bolt->m_LSK_in_SKP.axes.m[1], -1.0, 1e-12);
    EXPECT_NEAR(bolt->m_LSK_in_SKP.axes.m[3], 1.0, 1e-12);
    ExpectNear(inner->position, Vector3{-4, 5, 7} + o, 1e-12);
    ExpectNear(line->m_LSK_in_SKP.origin, Vector3{-2, 4, 4} + o, 1e-12);

    // In the global axes the centre turns and moves with the body, Ixx and Iyy trade places.
    const ::MassInertia global = body->GlobalMassInertia();
    ExpectMass(global, kMass, Vector3{-kCentre.y, kCentre.x, kCentre.z} + o, {kIyy, kIxx, kIzz, -kIxy, -kIyz, kIxz});

    store->ReleaseModel();
    ExpectNear(bolt->m_LSK_in_SKP.origin, {2, 2, 4}, 1e-12);
    ExpectNear(line->m_LSK_in_SKP.origin, {4, 2, 4}, 1e-12);
    ExpectNear(inner->position, {5, 4, 7}, 1e-12);
}

TEST_F(StructureOnBody, AStorageFileOnABodyAddsTheMassOfItsSolids)
{
    TempDir dir;
    // A 1 m cube of density 2 kg/m³ at the origin corner, written by the kernel layer itself.
    const RGK::Common::Context* c = SolidKernelContext();
    ASSERT_NE(c, nullptr);
    RGK::Topols::Body cube;
    ASSERT_EQ(ru::make_box(*c, RGK::Math::LCS3D(), RGK::Math::Vector3D(1, 1, 1), cube), RGK::Common::Success);
    RGK::Attributes::Definition densityDef;
    ASSERT_EQ(c->GetSession().AddAttributeDefinition("Sys.Density", RGK::Attributes::Type::Double, densityDef), 0);
    RGK::Attributes::Attribute density;
    ASSERT_EQ(cube.AddAttribute(*c, densityDef, density), 0);
    ASSERT_EQ(density.SetDouble(2.0), 0);
    RGK::Utils::Storage::WriteData data;
    data.AddPart(cube);
    RGK::Utils::Storage::WriteReport report;
    const std::string file = (dir / "cube.RGK_XML").string();
    ASSERT_EQ(RGK::Utils::Storage::WriteFile(*c, data, file, report), RGK::Common::Success);

    ASSERT_EQ(Read(Scene() + "node N = nodePoint(P);\nstructure K = geometryRGK(\"" + file +
                   "\", N);\nbody A < (K);\nset ground = G;\n"),
              0)
        << error.code;
    auto* body = dynamic_cast<dmsBodyClassic*>(Body("A"));
    ASSERT_NE(body, nullptr);
    // The cube's closed form: 2 kg, centre (½, ½, ½) moved by the node to (1.5, 2.5, 3.5), m/6 about
    // each axis through it.
    ::MassInertia m;
    body->MassInertia(m);
    ExpectMass(m, 2.0, {1.5, 2.5, 3.5}, {1.0 / 3, 1.0 / 3, 1.0 / 3, 0, 0, 0}, 1e-9);
}

}  // namespace
