// Kernel storage files as sub-assemblies: elements read with their colour and density, mass
// properties against the closed forms of a cube, placement through a node, write and read back,
// refused files, and the names given to generated objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/TextCodec.h"
#include "geometry/cad/RGKXMLElements.h"
#include "geometry/cad/RGKXMLFile.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Sections.h"
#include "model/core/dmsNameTable.h"
#include "model/loading/ModelLoading.h"
#include "platform/geomkernel/Utils.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vectorplane_test;
using mekvora::test::TempDir;

// Extends the shared model fixture with what the storage file tests need: a kernel context, a
// writer for a known input file, and openers that build a file structure inside the model. The
// openers only build and register the structure; nothing is read until the test calls Verify().
struct RGKModel : VectorPlaneModel {
    const RGK::Common::Context& Kernel()
    {
        // The context comes from the application's own solid kernel, so the files written here and
        // the elements read back belong to the same kernel session.
        const RGK::Common::Context* context = SolidKernelContext();
        EXPECT_NE(context, nullptr);
        return *context;
    }

    // A storage file of a 1 m cube at the origin corner (colour 255, density 2 kg/m³) and a point
    // at (1, 2, 3), written by the kernel layer itself.
    void WriteCubeAndPoint(const std::filesystem::path& file, double cubeDensity = 2.0)
    {
        // The ASSERT_* macros return from the enclosing function, so they need a void helper, and
        // a failure here ends the helper, not the test that called it.
        const RGK::Common::Context& c = Kernel();
        RGK::Topols::Body cube, point;
        // Edge lengths of 1 m make the volume 1 m³, so the density is also the mass: the default
        // 2.0 gives the 2 kg that ExpectCube looks for.
        ASSERT_EQ(ru::make_box(c, RGK::Math::LCS3D(), RGK::Math::Vector3D(1, 1, 1), cube), RGK::Common::Success);
        ASSERT_EQ(ru::make_point_body(c, RGK::Math::Vector3D(1, 2, 3), point), RGK::Common::Success);
        RGK::Attributes::Definition colorDef, densityDef;
        // An attribute is added to a body through a definition, so both definitions are registered
        // with the session before the body gets its values. Reading finds colour and density under
        // these same names.
        ASSERT_EQ(c.GetSession().AddAttributeDefinition("Sys.Color", RGK::Attributes::Type::Int, colorDef), 0);
        ASSERT_EQ(c.GetSession().AddAttributeDefinition("Sys.Density", RGK::Attributes::Type::Double, densityDef), 0);
        RGK::Attributes::Attribute color, density;
        // Only the cube gets attributes. The point stays bare, so one file covers both an element
        // with a colour and one without.
        ASSERT_EQ(cube.AddAttribute(c, colorDef, color), 0);
        ASSERT_EQ(color.SetInt(255), 0);
        ASSERT_EQ(cube.AddAttribute(c, densityDef, density), 0);
        ASSERT_EQ(density.SetDouble(cubeDensity), 0);
        RGK::Utils::Storage::WriteData data;
        // The order of the parts becomes the order of the children after reading: the cube is
        // child 0 and the point child 1.
        data.AddPart(cube);
        data.AddPart(point);
        RGK::Utils::Storage::WriteReport report;
        ASSERT_EQ(RGK::Utils::Storage::WriteFile(c, data, file.string(), report), RGK::Common::Success);
    }

    dmsRGK_XML_File* Open(const std::filesystem::path& file, const std::string& name, dmsPassport* node = nullptr)
    {
        // Passes the path's bytes on unchanged, which serves plain ASCII names because they are
        // the same in UTF-8 and Windows-1251. A path with Cyrillic letters has to be converted
        // first and given to OpenText.
        return OpenText(file.string(), name, node);
    }
    // The file named by a text of the model (Windows-1251), as the model reader leaves it.
    dmsRGK_XML_File* OpenText(const std::string& fileText, const std::string& name, dmsPassport* node = nullptr)
    {
        auto* structure = new dmsRGK_XML_File();
        root->AddChild(structure, false, false);
        // The name goes into the root's table and must be new there, so a test that opens several
        // files in one model gives each structure its own name. Element names live in the
        // structure's own table, which is why two open files can both hold a "solid1".
        EXPECT_EQ(dmsNameTable::Register(root->EnsureNameTable(), name, structure, true), 0);
        store->objectList.Append(structure);
        // Parameter 0 is the file name and parameter 1 the node that places the elements. With a
        // null node they keep the coordinates stored in the file.
        structure->SetParam(0, FileName(fileText));
        structure->SetParam(1, node);
        return structure;
    }
    // A file name owned by the model as the reader leaves it: unnamed, adopted and listed.
    dmsStringDef* FileName(const std::filesystem::path& file) { return FileName(file.string()); }
    dmsStringDef* FileName(const std::string& fileText)
    {
        auto* text = new dmsStringDef(fileText);
        text->ClearName(false);
        root->AddChild(text, true, true);
        store->objectList.Append(text);
        return text;
    }

    // Looks in the structure's own name table, not the root's. The result is null both when the
    // name is unknown and when the object has another type, so a non-null result confirms name and
    // type together.
    template <class T>
    T* Element(dmsRGK_XML_File* structure, const std::string& name)
    {
        return dynamic_cast<T*>(dmsNameTable::Find(structure->GetNameTable(), name));
    }
};

// The closed forms of a homogeneous unit cube of mass m: centre (½, ½, ½), I = m/6 about each axis.
void ExpectCube(const MassInertia& mip, const Vector3& centre)
{
    // The mass is fixed at 2 kg, hence I = 2/6 = 1/3. The moments are taken about the centre of
    // mass: they stay 1/3 wherever the cube stands, and only the expected centre changes from test
    // to test.
    EXPECT_NEAR(mip.mass, 2.0, 1e-9);
    EXPECT_NEAR(mip.cx, centre.x, 1e-9);
    EXPECT_NEAR(mip.cy, centre.y, 1e-9);
    EXPECT_NEAR(mip.cz, centre.z, 1e-9);
    EXPECT_NEAR(mip.Ixx, 1.0 / 3, 1e-9);
    EXPECT_NEAR(mip.Iyy, 1.0 / 3, 1e-9);
    EXPECT_NEAR(mip.Izz, 1.0 / 3, 1e-9);
    EXPECT_NEAR(mip.Ixy, 0.0, 1e-9);
}

// Covers the plain path: one Verify() reads the file and makes one child per part, named by kind
// and number. Colour and density become optional values, and a second Verify() must leave the same
// objects in place.
TEST(RGKXMLFile, ReadsElementsWithColourDensityAndMass)
{
    TempDir dir;
    RGKModel model;
    model.WriteCubeAndPoint(dir / "parts.RGK_XML");
    dmsRGK_XML_File* structure = model.Open(dir / "parts.RGK_XML", "parts");
    ASSERT_TRUE(structure->Verify()) << model.Messages();
    EXPECT_TRUE(structure->IsRead());
    ASSERT_EQ(structure->GetChildren().size(), 2u);

    auto* solid = model.Element<dmsRGK_XML_Solid>(structure, "solid1");
    auto* point = model.Element<dmsRGK_XML_Point>(structure, "point1");
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(point, nullptr);
    // Children follow the order of the parts in the file, and the cube was written first.
    EXPECT_EQ(structure->GetChildren()[0], solid);
    EXPECT_EQ(solid->ColorParameter(), std::optional<std::uint32_t>(255));
    EXPECT_EQ(solid->m_density, std::optional<double>(2.0));
    EXPECT_FALSE(point->ColorParameter().has_value());
    ExpectCube(solid->MassInertiaIn(CoordinateFrame{}), {0.5, 0.5, 0.5});
    // The point adds no mass, so the sum over the structure equals the cube alone.
    ExpectCube(structure->SumSolidMassInertia(CoordinateFrame{}), {0.5, 0.5, 0.5});
    ExpectNear(point->position, {1, 2, 3});

    // The same name again reads nothing anew.
    EXPECT_TRUE(structure->Verify());
    // Comparing the pointer shows that the solid was kept: a second reading would have made a new
    // object under the same name.
    EXPECT_EQ(model.Element<dmsRGK_XML_Solid>(structure, "solid1"), solid);
}

// The stored densities reach the mass properties: the box 1 × 2 × 3 m at the origin corner at 7800 kg/m³
// (m = ρV = 46800 kg, centre (0.5, 1, 1.5), Ixx = m (2² + 3²)/12, Iyy = m (1² + 3²)/12, Izz = m (1² + 2²)/12)
// and the cylinder of radius 0.1 m and height 0.5 m standing on (2, 0, 0) at 2700 kg/m³ (m = ρ π r² h,
// centre (2, 0, 0.25), Izz = m r²/2, Ixx = Iyy = m (3r² + h²)/12); the structure sums both about the
// common centre (parallel axes).
TEST(RGKXMLFile, StoredDensitiesGiveTheClosedFormsOfABoxAndACylinder)
{
    TempDir dir;
    RGKModel model;
    {
        // The inner scope keeps the kernel bodies and the names box, cylinder and c to the writing
        // step. The names are used again below for the elements read back and the common centre.
        const RGK::Common::Context& c = model.Kernel();
        RGK::Topols::Body box, cylinder;
        ASSERT_EQ(ru::make_box(c, RGK::Math::LCS3D(), RGK::Math::Vector3D(1, 2, 3), box), RGK::Common::Success);
        ASSERT_EQ(ru::make_cylinder(c, RGK::Math::LCS3D(RGK::Math::Vector3D(2, 0, 0)), 0.1, 0.5, cylinder),
                  RGK::Common::Success);
        RGK::Attributes::Definition densityDef;
        ASSERT_EQ(c.GetSession().AddAttributeDefinition("Sys.Density", RGK::Attributes::Type::Double, densityDef), 0);
        RGK::Attributes::Attribute boxDensity, cylinderDensity;
        ASSERT_EQ(box.AddAttribute(c, densityDef, boxDensity), 0);
        ASSERT_EQ(boxDensity.SetDouble(7800), 0);
        ASSERT_EQ(cylinder.AddAttribute(c, densityDef, cylinderDensity), 0);
        ASSERT_EQ(cylinderDensity.SetDouble(2700), 0);
        RGK::Utils::Storage::WriteData data;
        data.AddPart(box);
        data.AddPart(cylinder);
        RGK::Utils::Storage::WriteReport report;
        ASSERT_EQ(RGK::Utils::Storage::WriteFile(c, data, (dir / "two.RGK_XML").string(), report),
                  RGK::Common::Success);
    }
    dmsRGK_XML_File* structure = model.Open(dir / "two.RGK_XML", "two");
    ASSERT_TRUE(structure->Verify()) << model.Messages();
    // Numbers run per kind of element in file order, so the box, added first, is solid1 and the
    // cylinder solid2.
    auto* box = model.Element<dmsRGK_XML_Solid>(structure, "solid1");
    auto* cylinder = model.Element<dmsRGK_XML_Solid>(structure, "solid2");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(box->m_density, std::optional<double>(7800));
    EXPECT_EQ(cylinder->m_density, std::optional<double>(2700));

    struct Expected {
        double mass;
        Vector3 centre;
        double ixx, iyy, izz;
    };
    auto expectMass = [](const MassInertia& m, const Expected& e, const char* what) {
        SCOPED_TRACE(what);
        // Mass and moments are compared relative to the mass, because an absolute 1e-9 would be
        // too tight for values in the tens of thousands: for the box of 46800 kg the tolerance is
        // about 4.7e-5. The centres are around 1 m, so they keep the absolute 1e-9.
        const double tol = 1e-9 * e.mass;
        EXPECT_NEAR(m.mass, e.mass, tol);
        EXPECT_NEAR(m.cx, e.centre.x, 1e-9);
        EXPECT_NEAR(m.cy, e.centre.y, 1e-9);
        EXPECT_NEAR(m.cz, e.centre.z, 1e-9);
        EXPECT_NEAR(m.Ixx, e.ixx, tol);
        EXPECT_NEAR(m.Iyy, e.iyy, tol);
        EXPECT_NEAR(m.Izz, e.izz, tol);
        EXPECT_NEAR(m.Ixy, 0, tol);
        EXPECT_NEAR(m.Ixz, 0, tol);
        EXPECT_NEAR(m.Iyz, 0, tol);
    };
    // The box has a volume of 1·2·3 = 6 m³, so mb = 46800 kg. For the cylinder r² = 0.01 and h =
    // 0.5, so mc is about 42.41 kg.
    const double mb = 7800 * 6, mc = 2700 * M_PI * 0.01 * 0.5;
    // The factors are sums of squared edges: 2² + 3² = 13, 1² + 3² = 10 and 1² + 2² = 5. That
    // gives moments of 50700, 39000 and 19500 kg·m².
    const Expected boxExpected{mb, {0.5, 1, 1.5}, mb * 13 / 12, mb * 10 / 12, mb * 5 / 12};
    // Here 3r² = 0.03, h² = 0.25 and r²/2 = 0.005. The centre lies at z = 0.25 because the
    // cylinder stands on its base point and is 0.5 m high.
    const Expected cylinderExpected{mc, {2, 0, 0.25}, mc * (0.03 + 0.25) / 12, mc * (0.03 + 0.25) / 12, mc * 0.005};
    expectMass(box->MassInertiaIn(CoordinateFrame{}), boxExpected, "box");
    expectMass(cylinder->MassInertiaIn(CoordinateFrame{}), cylinderExpected, "cylinder");

    const double m = mb + mc;
    // The mass-weighted mean of the two centres. The y term has no cylinder part because its axis
    // stands at y = 0. The light cylinder moves x only from 0.5 to about 0.5014.
    const Vector3 c{(mb * 0.5 + mc * 2) / m, mb * 1 / m, (mb * 1.5 + mc * 0.25) / m};
    // The squared distance of p from the line through the common centre along the given axis (0 =
    // x, 1 = y, 2 = z). It is the d² of the parallel axis rule I + m·d², so it leaves out the
    // coordinate along that axis.
    auto shift = [&](const Vector3& p, int axis) {
        const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
        return axis == 0 ? dy * dy + dz * dz : axis == 1 ? dx * dx + dz * dz : dx * dx + dy * dy;
    };
    const Expected sum{m, c,
                       boxExpected.ixx + mb * shift(boxExpected.centre, 0) + cylinderExpected.ixx +
                           mc * shift(cylinderExpected.centre, 0),
                       boxExpected.iyy + mb * shift(boxExpected.centre, 1) + cylinderExpected.iyy +
                           mc * shift(cylinderExpected.centre, 1),
                       boxExpected.izz + mb * shift(boxExpected.centre, 2) + cylinderExpected.izz +
                           mc * shift(cylinderExpected.centre, 2)};
    // Only the three moments are compared for the sum. The products of inertia, zero for each body
    // alone, are not zero here, since the two centres differ in x, y and z.
    const MassInertia total = structure->SumSolidMassInertia(CoordinateFrame{});
    SCOPED_TRACE("sum");
    EXPECT_NEAR(total.mass, sum.mass, 1e-9 * m);
    EXPECT_NEAR(total.cx, sum.centre.x, 1e-9);
    EXPECT_NEAR(total.cy, sum.centre.y, 1e-9);
    EXPECT_NEAR(total.cz, sum.centre.z, 1e-9);
    EXPECT_NEAR(total.Ixx, sum.ixx, 1e-9 * m);
    EXPECT_NEAR(total.Iyy, sum.iyy, 1e-9 * m);
    EXPECT_NEAR(total.Izz, sum.izz, 1e-9 * m);
}

// A wire of three edges, a disc of radius 1 and a cube, none with attributes: a line of three curves
// in edge order, a surface and a solid without colour or density (so without mass); written again they
// come back without those attributes. Another name and back reads the file anew, numbering from 1.
TEST(RGKXMLFile, WiresSheetsAndBodiesWithoutAttributes)
{
    TempDir dir;
    RGKModel model;
    const RGK::Common::Context& c = model.Kernel();
    const std::vector<RGK::Math::Vector3D> corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ru::RgkCurves edges;
    ru::RgkIntervals spans;
    // Four corners give three edges, so the wire stays open. The corners lie 1 m apart, so the
    // interval 0 to 1 covers a whole segment, which the end point checks below confirm.
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        RGK::Geometry::Line segment;
        ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(c, corners[i], corners[i + 1], segment), 0);
        edges.push_back(segment);
        spans.push_back(RGK::Math::Interval(0, 1));
    }
    RGK::Topols::Body wire, disc, cube;
    ASSERT_EQ(ru::make_wire_body_from_curves(c, edges, spans, wire), 0);
    RGK::Geometry::Plane z0;
    ASSERT_EQ(RGK::Geometry::Plane::CreateByNormalAndPoint(c, {0, 0, 1}, {0, 0, 0}, z0), 0);
    RGK::Geometry::Circle ring;
    ASSERT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(c, {0, 0, 0}, {0, 0, 1}, 1.0, ring), 0);
    // The circle supplies its own full parameter range, so the section is bounded by one closed
    // curve and becomes a sheet body, read back as a surface.
    RGK::Math::Interval around;
    ring.GetInterval(around);
    ASSERT_EQ(ru::make_section_on_surface(c, z0, {ring}, {around}, disc), 0);
    ASSERT_EQ(ru::make_box(c, RGK::Math::LCS3D(), RGK::Math::Vector3D(1, 1, 1), cube), 0);
    RGK::Utils::Storage::WriteData data;
    data.AddPart(wire);
    data.AddPart(disc);
    data.AddPart(cube);
    RGK::Utils::Storage::WriteReport report;
    ASSERT_EQ(RGK::Utils::Storage::WriteFile(c, data, (dir / "plain.RGK_XML").string(), report), 0);

    dmsRGK_XML_File* structure = model.Open(dir / "plain.RGK_XML", "plain");
    ASSERT_TRUE(structure->Verify()) << model.Messages();
    ASSERT_EQ(structure->GetChildren().size(), 3u);
    auto* line = model.Element<dmsRGK_XML_Line>(structure, "line1");
    auto* surface = model.Element<dmsRGK_XML_Surface>(structure, "surface1");
    auto* solid = model.Element<dmsRGK_XML_Solid>(structure, "solid1");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(structure->GetChildren()[0], line);
    EXPECT_EQ(structure->GetChildren()[1], surface);
    ASSERT_EQ(line->m_curves_in_LSK.size(), 3u);
    ASSERT_EQ(line->m_intervals.size(), 3u);
    // Evaluating each curve at both ends of its interval checks order and direction together:
    // curve i must run from corner i to corner i + 1, as it was written.
    for (std::size_t i = 0; i < 3; ++i) {
        RGK::Math::Vector3D from, to;
        ASSERT_EQ(line->m_curves_in_LSK[i].EvaluatePoint(c, line->m_intervals[i].GetStart(), from), 0);
        ASSERT_EQ(line->m_curves_in_LSK[i].EvaluatePoint(c, line->m_intervals[i].GetEnd(), to), 0);
        EXPECT_NEAR(from.DistanceTo(corners[i]), 0.0, 1e-9) << i;
        EXPECT_NEAR(to.DistanceTo(corners[i + 1]), 0.0, 1e-9) << i;
    }
    EXPECT_FALSE(solid->ColorParameter().has_value());
    EXPECT_FALSE(solid->m_density.has_value());
    // Without a density the mass is exactly zero, not merely small, so the comparison has no
    // tolerance.
    EXPECT_EQ(solid->MassInertiaIn(CoordinateFrame{}).mass, 0.0);

    ASSERT_TRUE(structure->Save((dir / "copy.RGK_XML").string())) << model.Messages();
    dmsRGK_XML_File* copy = model.Open(dir / "copy.RGK_XML", "copy");
    ASSERT_TRUE(copy->Verify()) << model.Messages();
    auto* copiedSolid = model.Element<dmsRGK_XML_Solid>(copy, "solid1");
    auto* copiedLine = model.Element<dmsRGK_XML_Line>(copy, "line1");
    ASSERT_NE(copiedSolid, nullptr);
    ASSERT_NE(copiedLine, nullptr);
    // The absence itself has to survive the round trip. Density is written from the mass, and this
    // solid has none, so the copy must come back with no density at all.
    EXPECT_FALSE(copiedSolid->m_density.has_value());
    EXPECT_FALSE(copiedSolid->ColorParameter().has_value());
    EXPECT_FALSE(copiedLine->ColorParameter().has_value());
    EXPECT_EQ(copiedLine->m_curves_in_LSK.size(), 3u);

    // The Verify() between the two name changes matters: it makes the structure read the copy, so
    // that going back to the first name is a real change. Without it the name would match the one
    // last read and nothing would be read anew.
    structure->SetParam(0, model.FileName(dir / "copy.RGK_XML"));
    ASSERT_TRUE(structure->Verify()) << model.Messages();
    structure->SetParam(0, model.FileName(dir / "plain.RGK_XML"));
    ASSERT_TRUE(structure->Verify()) << model.Messages();
    // Still three children and no solid2: the elements of the earlier reading are gone, and their
    // names are free again before the new ones are numbered.
    EXPECT_EQ(structure->GetChildren().size(), 3u);
    EXPECT_NE(model.Element<dmsRGK_XML_Solid>(structure, "solid1"), nullptr);
    EXPECT_EQ(model.Element<dmsRGK_XML_Solid>(structure, "solid2"), nullptr);
}

TEST(RGKXMLFile, ANodeTurnedAndMovedPlacesTheElements)
{
    TempDir dir;
    RGKModel model;
    model.WriteCubeAndPoint(dir / "parts.RGK_XML");
    auto* node = model.Add<TestNode>("N");
    // 90° about z: the x axis goes to y, the y axis to −x; then up by 5.
    node->nodeFrame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    node->nodeFrame.origin = {0, 0, 5};
    dmsRGK_XML_File* structure = model.Open(dir / "parts.RGK_XML", "parts", node);
    ASSERT_TRUE(structure->Verify()) << model.Messages();

    // The point (1, 2, 3) turns to (−2, 1, 3) and rises by 5 to (−2, 1, 8).
    ExpectNear(model.Element<dmsRGK_XML_Point>(structure, "point1")->position, {-2, 1, 8});
    // The cube's centre (½, ½, ½) turns to (−½, ½, ½) and rises by 5.
    ExpectCube(structure->SumSolidMassInertia(CoordinateFrame{}), {-0.5, 0.5, 5.5});

    // A move of the node within 1e-8 is no move; a larger one re-places the elements.
    node->nodeFrame.origin = {0, 0, 5 + 5e-9};
    ASSERT_TRUE(structure->Verify());
    EXPECT_NEAR(model.Element<dmsRGK_XML_Point>(structure, "point1")->position.z, 8.0, 1e-12);
    // A step of about 1 m is far above the threshold, so the point follows: 3 + 6 = 9. The file
    // itself has not changed; only the placement has.
    node->nodeFrame.origin = {0, 0, 6};
    ASSERT_TRUE(structure->Verify());
    ExpectNear(model.Element<dmsRGK_XML_Point>(structure, "point1")->position, {-2, 1, 9});
}

TEST(RGKXMLFile, SavedAndReadAgainKeepsGeometryColourAndDensity)
{
    TempDir dir;
    RGKModel model;
    model.WriteCubeAndPoint(dir / "parts.RGK_XML");
    dmsRGK_XML_File* first = model.Open(dir / "parts.RGK_XML", "first");
    ASSERT_TRUE(first->Verify()) << model.Messages();
    // The point has no colour in the source file, so finding this one in the copy shows that Save
    // writes the present state of the elements and does not just repeat what was read.
    model.Element<dmsRGK_XML_Point>(first, "point1")->SetColor(0x00FF00);

    ASSERT_TRUE(first->Save((dir / "copy.RGK_XML").string())) << model.Messages();
    dmsRGK_XML_File* second = model.Open(dir / "copy.RGK_XML", "second");
    ASSERT_TRUE(second->Verify()) << model.Messages();
    ASSERT_EQ(second->GetChildren().size(), 2u);
    auto* solid = model.Element<dmsRGK_XML_Solid>(second, "solid1");
    auto* point = model.Element<dmsRGK_XML_Point>(second, "point1");
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(solid->ColorParameter(), std::optional<std::uint32_t>(255));
    // Density written as mass ÷ kernel volume: 2 kg in 1 m³.
    ASSERT_TRUE(solid->m_density.has_value());
    EXPECT_NEAR(*solid->m_density, 2.0, 1e-9);
    EXPECT_EQ(point->ColorParameter(), std::optional<std::uint32_t>(0x00FF00));
    ExpectNear(point->position, {1, 2, 3});
    ExpectCube(second->SumSolidMassInertia(CoordinateFrame{}), {0.5, 0.5, 0.5});
}

TEST(RGKXMLFile, FilesThatCannotBeReadLeaveNothingAndAreNeverOverwritten)
{
    TempDir dir;
    RGKModel model;
    // Well-formed XML of another kind: it can be opened and parsed, so the refusal has to come
    // from its content. The missing file covers the other case, where there is nothing to open,
    // and each has its own message code.
    const std::string foreign = "<?xml version=\"1.0\"?>\n<OtherProgram><part/></OtherProgram>\n";
    mekvora::test::writeFile(dir / "other.RGK_XML", foreign);

    struct Case {
        const char* file;
        std::pair<int, int> code;
    };
    for (const Case& c : {Case{"other.RGK_XML", {47, 0}}, Case{"missing.RGK_XML", {40, 6}}}) {
        // Codes are cleared on each pass, so a message logged for the previous file cannot satisfy
        // the check for this one.
        model.ClearCodes();
        // The first letter of the file name keeps the registered names apart: s_o and s_m.
        dmsRGK_XML_File* structure = model.Open(dir / c.file, std::string("s_") + c.file[0]);
        EXPECT_FALSE(structure->Verify()) << c.file;
        EXPECT_TRUE(model.Logged(c.code.first, c.code.second)) << c.file << "\n" << model.Messages();
        EXPECT_TRUE(structure->GetChildren().empty()) << c.file;
        EXPECT_FALSE(structure->IsRead()) << c.file;
        // A structure that has read nothing must refuse to save, even to its own path. Otherwise a
        // failed reading followed by a save would replace someone's file with an empty one, which
        // the two checks after the loop rule out.
        EXPECT_FALSE(structure->Save((dir / c.file).string())) << c.file;
    }
    EXPECT_EQ(mekvora::test::readFile(dir / "other.RGK_XML"), foreign);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.RGK_XML"));
}

// A storage file cut short at any of several points, or with the count of its curve table spoilt, is
// refused with the kernel's message (47,0) and leaves nothing read; it is never a crash.
TEST(RGKXMLFile, AFileCutShortOrWithASpoiltCountIsRefused)
{
    TempDir dir;
    RGKModel model;
    model.WriteCubeAndPoint(dir / "whole.RGK_XML");
    const std::string whole = mekvora::test::readFile(dir / "whole.RGK_XML");
    // With more than 100 bytes even the 5 % cut leaves some text, and the five cuts all differ in
    // length.
    ASSERT_GT(whole.size(), 100u);
    // Runs on through both loops, so file and structure names stay unique in the one model: cut0
    // to cut4 with c1 to c5, then count5 to count7 with c6 to c8. The structure takes the number
    // after the increment.
    int n = 0;
    for (const double part : {0.05, 0.25, 0.5, 0.75, 0.95}) {
        SCOPED_TRACE(part);
        const std::string name = "cut" + std::to_string(n++) + ".RGK_XML";
        mekvora::test::writeFile(dir / name, whole.substr(0, static_cast<std::size_t>(part * whole.size())));
        model.ClearCodes();
        dmsRGK_XML_File* structure = model.Open(dir / name, "c" + std::to_string(n));
        EXPECT_FALSE(structure->Verify());
        EXPECT_TRUE(model.Logged(47, 0)) << model.Messages();
        EXPECT_TRUE(structure->GetChildren().empty());
        EXPECT_FALSE(structure->IsRead());
    }
    // The count of the curve table made negative, larger than the file could hold, or no number.
    const std::size_t table = whole.find("Curves ");
    ASSERT_NE(table, std::string::npos);
    // The digits start right after the keyword and its space. The assertion below makes sure there
    // is at least one, so the replacement changes a real count and not other text.
    const std::size_t digits = table + std::strlen("Curves ");
    const std::size_t end = whole.find_first_not_of("0123456789", digits);
    ASSERT_GT(end, digits);
    for (const char* count : {"-3", "99999999", "x"}) {
        SCOPED_TRACE(count);
        // Each count is put into a fresh copy of the whole text, so the positions found above stay
        // valid although the replacements differ in length.
        std::string spoilt = whole;
        spoilt.replace(digits, end - digits, count);
        const std::string name = "count" + std::to_string(n++) + ".RGK_XML";
        mekvora::test::writeFile(dir / name, spoilt);
        model.ClearCodes();
        dmsRGK_XML_File* structure = model.Open(dir / name, "c" + std::to_string(n));
        EXPECT_FALSE(structure->Verify());
        EXPECT_TRUE(model.Logged(47, 0)) << model.Messages();
        EXPECT_TRUE(structure->GetChildren().empty());
    }
}

// The structure is read successfully first, so the failure can only come from the target path. The
// message has the same code as for a file that cannot be opened for reading.
TEST(RGKXMLFile, ASaveIntoAMissingFolderFailsAndNamesTheFile)
{
    TempDir dir;
    RGKModel model;
    model.WriteCubeAndPoint(dir / "parts.RGK_XML");
    dmsRGK_XML_File* structure = model.Open(dir / "parts.RGK_XML", "parts");
    ASSERT_TRUE(structure->Verify()) << model.Messages();
    model.ClearCodes();
    EXPECT_FALSE(structure->Save((dir / "no" / "such" / "out.RGK_XML").string()));
    EXPECT_TRUE(model.Logged(40, 6)) << model.Messages();
}

TEST(RGKXMLFile, OpenedAsAProjectTheFileIsTheRootWithTheGlobalSystemFirst)
{
    TempDir dir;
    RGKModel model;
    model.WriteCubeAndPoint(dir / "parts.RGK_XML");
    {
        // A second store takes over as the current one for this block. The scope ends it before
        // the saved file is opened, so the second project starts empty and takes nothing from the
        // first.
        dmsObjectStore project;
        project.MakeCurrent();
        project.PublishCalcStamps();
        ASSERT_TRUE(LoadRootModel(project, (dir / "parts.RGK_XML").string(), 0, nullptr)) << model.Messages();
        auto* structure = dynamic_cast<dmsRGK_XML_File*>(project.Root());
        ASSERT_NE(structure, nullptr);
        std::vector<std::string> names;
        for (dmsPassport* child : structure->GetChildren()) {
            std::string name;
            // Names are taken relative to the structure, so they carry no file prefix and compare
            // directly with the list below.
            child->GetFullName(name, '.', structure);
            names.push_back(name);
        }
        // The nine objects of the global system come first and the file's own elements follow in
        // part order. The order is compared exactly, so a new object in the global system has to
        // be added here too.
        const std::vector<std::string> expected{"PI",      "projectXYZ", "projectX", "projectY", "projectZ", "[*]",
                                                "planeXY", "planeXZ",    "planeYZ",  "solid1",   "point1"};
        EXPECT_EQ(names, expected);
        auto* planeXY = dynamic_cast<dmsImage*>(dmsNameTable::Find(structure->GetNameTable(), "planeXY"));
        auto* projectX = dynamic_cast<dmsImage*>(dmsNameTable::Find(structure->GetNameTable(), "projectX"));
        ASSERT_NE(planeXY, nullptr);
        ASSERT_NE(projectX, nullptr);
        EXPECT_EQ(planeXY->VisibilityParameter(), std::optional<bool>(false));
        EXPECT_EQ(projectX->ColorParameter(), std::optional<std::uint32_t>(202));
        // The axes and planes of the global system add no mass: the sum is still that of the cube
        // alone.
        ExpectCube(structure->SumSolidMassInertia(CoordinateFrame{}), {0.5, 0.5, 0.5});

        // Saving the project writes a storage file again, which opens as the same project.
        ASSERT_TRUE(IsStructureFileRoot(structure));
        ASSERT_TRUE(SaveStructureProject(project, (dir / "saved.RGK_XML").string())) << model.Messages();
    }
    {
        dmsObjectStore project;
        project.MakeCurrent();
        project.PublishCalcStamps();
        ASSERT_TRUE(LoadRootModel(project, (dir / "saved.RGK_XML").string(), 0, nullptr)) << model.Messages();
        auto* structure = dynamic_cast<dmsRGK_XML_File*>(project.Root());
        ASSERT_NE(structure, nullptr);
        ExpectCube(structure->SumSolidMassInertia(CoordinateFrame{}), {0.5, 0.5, 0.5});
    }
    // Both project stores are gone by now, so the fixture's store is made current again before the
    // rest of the test objects are torn down.
    model.store->MakeCurrent();
}

// A folder named in Cyrillic letters: the model holds its path in Windows-1251, the file system in UTF-8.
// The file is read there, saved into another such folder, and opened from there as a project.
TEST(RGKXMLFile, FoldersWithCyrillicNamesAreReadAndSavedInto)
{
    TempDir dir;
    const std::filesystem::path folder = dir / "Папка", copies = dir / "Копии";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(copies);
    RGKModel model;
    model.WriteCubeAndPoint(folder / "детали.RGK_XML");
    // OpenText is used here because the name has to reach the model in its own encoding, while the
    // path used to write the file is in that of the file system.
    dmsRGK_XML_File* structure = model.OpenText(fromUtf8((folder / "детали.RGK_XML").string()), "parts");
    ASSERT_TRUE(structure->Verify()) << model.Messages();
    ExpectCube(structure->SumSolidMassInertia(CoordinateFrame{}), {0.5, 0.5, 0.5});

    ASSERT_TRUE(structure->Save(fromUtf8((copies / "детали.RGK_XML").string()))) << model.Messages();
    // Looks for the file under its file system name, which shows that Save converted the name.
    // Written with unconverted bytes, the file would not be found under this path.
    ASSERT_TRUE(std::filesystem::is_regular_file(copies / "детали.RGK_XML"));
    {
        dmsObjectStore project;
        project.MakeCurrent();
        project.PublishCalcStamps();
        ASSERT_TRUE(LoadRootModel(project, fromUtf8((copies / "детали.RGK_XML").string()), 0, nullptr))
            << model.Messages();
        auto* root = dynamic_cast<dmsRGK_XML_File*>(project.Root());
        ASSERT_NE(root, nullptr);
        ExpectCube(root->SumSolidMassInertia(CoordinateFrame{}), {0.5, 0.5, 0.5});
    }
    model.store->MakeCurrent();
}

// A stored density below zero (or one that is no number) would give the solid a negative or undefined mass: the
// solid is read without it (no mass, as a body stored without a density) and a warning names it.
TEST(RGKXMLFile, ADensityBelowZeroOrNoNumberIsLeftOutWithAWarning)
{
    // The second value lies close to zero, so the rule is tested as a plain sign check without a
    // tolerance for small negative numbers.
    for (const double density : {-2.0, -1e-3}) {
        TempDir dir;
        RGKModel model;
        std::string logged;
        // The observer is set before the file is read, so it catches the warning. Log texts are
        // converted to UTF-8 to match the literal searched for below, which is UTF-8 in this
        // source.
        MessageLog::instance().setEntryObserver([&logged](const LogMessage& m) { logged += toUtf8(m.text) + "\n"; });
        model.WriteCubeAndPoint(dir / "parts.RGK_XML", density);
        dmsRGK_XML_File* structure = model.Open(dir / "parts.RGK_XML", "parts");
        // A refused density does not fail the reading: Verify() still succeeds and the solid is
        // there, only without a mass.
        ASSERT_TRUE(structure->Verify()) << density << model.Messages();
        auto* solid = model.Element<dmsRGK_XML_Solid>(structure, "solid1");
        ASSERT_NE(solid, nullptr);
        EXPECT_FALSE(solid->m_density.has_value()) << density;
        const MassInertia mip = solid->MassInertiaIn(CoordinateFrame{});
        EXPECT_EQ(mip.mass, 0.0) << density;
        EXPECT_EQ(mip.Ixx, 0.0) << density;
        EXPECT_NE(logged.find("W: Плотность тела < parts.solid1 >"), std::string::npos) << density << logged;
    }
}

TEST(RGKXMLFile, RegisteredNamesAreValidAndFree)
{
    RGKModel model;
    dmsNameTable table;
    struct Case {
        std::string wanted, expected;
    };
    // Windows-1251 text: "Рама" stays as it is; other characters become one "_" per run.
    const std::string frame = fromUtf8("Рама");
    // The cases share one table, so their order matters. The second and third "Bolt" get _$1 and
    // _$2, and a leading digit gets "_" in front. "x y" is cleaned to "x_y", which "x.y" has
    // already taken, so it becomes "x_y_$1": a name is tested for being free after cleaning.
    const Case cases[] = {
        {"Bolt", "Bolt"},    {"Bolt", "Bolt_$1"}, {"Bolt", "Bolt_$2"}, {"1st", "_1st"},
        {"a b--c", "a_b_c"}, {frame, frame},      {"x.y", "x_y"},      {"x y", "x_y_$1"},
    };
    // Holds the objects for the whole test. Each registered name needs its own living object,
    // since the lookup compares pointers and later cases must find the earlier names still taken.
    std::vector<std::unique_ptr<TestPoint>> objects;
    for (const Case& c : cases) {
        objects.push_back(std::make_unique<TestPoint>());
        ASSERT_TRUE(RegisterObjectName(&table, objects.back().get(), c.wanted)) << c.wanted;
        EXPECT_EQ(dmsNameTable::Find(&table, c.expected), objects.back().get()) << c.wanted << " -> " << c.expected;
    }
    // The table is emptied while the objects it refers to are still alive; the vector, declared
    // after the table, is destroyed first.
    dmsNameTable::Clear(&table);
}

}  // namespace
