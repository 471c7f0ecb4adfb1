// Contact topologies of construction objects read from model text: the kind, placement and size each object
// gets, the objects that take no part in contact, and the distance sensor's contact calculator over them.
// Expected placements and distances are the scenes' coordinates and the closed forms of spheres, planes and
// segments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "contact/elements/DistanceServices.h"
#include "contact/elements/ObjectTopologies.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactFace.h"
#include "contact/topology/DiscreteElement.h"
#include "contact/topology/TopologyPair.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/solids/SolidPrimitives.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/sensors/DistanceCalculators.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

namespace cm = Mekvora::Contact::Model;
namespace kind = Mekvora::Contact::Topology::TopologyKind;
using Mekvora::Contact::Topology::ContactBody;
using Mekvora::Contact::Topology::TopologyPtr;

void ExpectNear(const Vector3& actual, const Vector3& expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class ObjectTopologies : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallMechanicsFamilies(); }
    void TearDown() override { Mekvora::Distance::SetDistanceContactServices({}); }

    static std::string Scene()
    {
        return "point O = point(0 [m], 0 [m], 0 [m]);\n"
               "point Q = point(1 [m], 2 [m], 3 [m]);\n"
               "point E1 = point(1 [m], 0 [m], 0 [m]);\n"
               "point E2 = point(3 [m], 0 [m], 0 [m]);\n"
               "point Far = point(0 [m], 0 [m], 7 [m]);\n"
               "point A = point(-1 [m], 0 [m], 3 [m]);\n"
               "point B = point(1 [m], 0 [m], 3 [m]);\n"
               "point Up = point(0 [m], 0 [m], 2 [m]);\n"
               "node N = node(Q, 0 [rad], 0 [rad], 0 [rad]);\n"
               "node NT = node(Q, 0 [rad], 0 [rad], 90 [deg]);\n"
               "vector ex = vector(1, 0, 0);\n"
               "vector ez = vector(0, 0, 1);\n"
               "plane yz = plane(ex, 0);\n"
               "plane pz = plane(ez, 0);\n"
               "list AB = list(A, B);\n"
               "line Seg = polyLine(AB);\n"
               "solid S = sphere(Q, 0.5 [m]);\n"
               "solid Unit = sphere(O, 1 [m]);\n"
               "solid Small = sphere(Up, 0.5 [m]);\n"
               "solid Bx = box(NT, 1 [m], 2 [m], 3 [m]);\n"
               "solid Cyl = cylinder(E1, E2, 0.25 [m]);\n"
               "solid Cap = sphereLine(E1, E2, 0.25 [m]);\n"
               "solid SE = superellipsoid(N, 1 [m], 2 [m], 3 [m], 1, 1);\n"
               "solid MovedSphere = move(S, ex, 2 [m]);\n"
               "solid MirroredSphere = mirror(S, yz);\n"
               "solid MovedBox = move(Bx, ex, 2 [m]);\n";
    }

    void SetUp() override { ASSERT_EQ(model.Read(Scene()), 0) << toUtf8(lastMessageText(true)); }

    dmsPassport* Object(const char* name)
    {
        dmsPassport* object = model.root->FindChild(name);
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    ReadModel model;
};

TEST_F(ObjectTopologies, EachObjectGetsItsKindPlacementAndSize)
{
    const struct {
        const char* name;
        std::uint64_t kind;
        Vector3 origin;
        Vector3 axisZ;  // the third column of the placement's rotation
        Vector3 size;   // checked for discrete elements only
    } cases[] = {
        {"S", kind::Sphere, {1, 2, 3}, {0, 0, 1}, {1, 1, 1}},
        {"Q", kind::Point, {1, 2, 3}, {0, 0, 1}, {}},
        // Cylinder and capsule about the midpoint of their end points, local z along the axis.
        {"Cyl", kind::SuperEllipsoid, {2, 0, 0}, {1, 0, 0}, {0.5, 0.5, 2}},
        {"Cap", kind::SphereLine, {2, 0, 0}, {1, 0, 0}, {0.5, 0.5, 2.5}},
        {"SE", kind::SuperEllipsoid, {1, 2, 3}, {0, 0, 1}, {2, 4, 6}},
        // Copies of a sphere stay analytic spheres at the carried centre.
        {"MovedSphere", kind::Sphere, {3, 2, 3}, {0, 0, 1}, {1, 1, 1}},
        {"MirroredSphere", kind::Sphere, {-1, 2, 3}, {0, 0, 1}, {1, 1, 1}},
        // Kernel bodies keep the object's own frame.
        {"pz", kind::Body, {0, 0, 0}, {0, 0, 1}, {}},
        {"Seg", kind::Body, {}, {}, {}},
        {"MovedBox", kind::Body, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const TopologyPtr topology = cm::BuildTopology(Object(c.name), true);
        ASSERT_TRUE(topology) << c.name;
        EXPECT_EQ(topology->Kind(), c.kind) << c.name;
        EXPECT_TRUE(topology->boundingNode) << c.name << ": the update step builds the bounding shape";
        if (c.kind == kind::Body) {
            const auto* geom = Object(c.name)->AsResolvedBaseGeom();
            const CoordinateFrame& own = geom->get_LSK_in_SKP();
            EXPECT_TRUE(CoordinateFrame::NearlyEqual(topology->Placement(), own, 1e-12)) << c.name;
            continue;
        }
        ExpectNear(topology->Placement().origin, c.origin, 1e-12, c.name);
        ExpectNear(topology->Placement().axes.column(2), c.axisZ, 1e-12, c.name);
        if (c.kind != kind::Point) {
            ExpectNear(topology->boundingSize, c.size, 1e-12, c.name);
            EXPECT_TRUE(topology->Geometry()) << c.name;
        }
    }
}

TEST_F(ObjectTopologies, TheBoxTakesTheFrameOfItsNode)
{
    const TopologyPtr topology = cm::MakeBoxTopology(Object("Bx"));
    ASSERT_TRUE(topology);
    EXPECT_EQ(topology->Kind(), kind::SuperEllipsoid);
    CoordinateFrame node;
    ASSERT_TRUE(NodeFrame(Object("NT")->AsResolvedBaseGeom(), node));
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(topology->Placement(), node, 1e-12));
    ExpectNear(topology->Placement().origin, {1, 2, 3}, 1e-12, "Bx");
    ExpectNear(topology->boundingSize, {1, 2, 3}, 1e-12, "Bx");
    // The turned node really turns the box: its x axis is no longer the global one.
    EXPECT_LT(std::fabs(topology->Placement().axes.column(0).x), 1e-9);
}

TEST_F(ObjectTopologies, ObjectsWithoutContactShapeGiveNothing)
{
    for (const char* name : {"N", "ex", "AB"})
        EXPECT_FALSE(cm::BuildTopology(Object(name), true)) << name;
    EXPECT_FALSE(cm::BuildTopology(nullptr, true));
    // A box is no sphere, whatever copy is made of it.
    EXPECT_FALSE(cm::MakeDerivedSphereTopology(Object("MovedBox")));
}

TEST_F(ObjectTopologies, ACylinderWithCoincidentEndsHasNoAxisAndNoTopology)
{
    // Built by hand: the reader refuses such a cylinder, a later edit of its points does not.
    dmsCylinder cylinder;
    ASSERT_TRUE(cylinder.SetParam(0, Object("E1")));
    ASSERT_TRUE(cylinder.SetParam(1, Object("E1")));
    dmsSphereLine capsule;
    ASSERT_TRUE(capsule.SetParam(0, Object("E2")));
    ASSERT_TRUE(capsule.SetParam(1, Object("E2")));
    EXPECT_FALSE(cm::MakeCylinderTopology(&cylinder));
    EXPECT_FALSE(cm::MakeSphereLineTopology(&capsule));
}

TEST_F(ObjectTopologies, SpecialShapesOfThePlaneAndGrooveElements)
{
    const TopologyPtr sphere = cm::MakeSphereAtPoint(Object("E2"), 0.2);
    ASSERT_TRUE(sphere);
    ExpectNear(sphere->Placement().origin, {3, 0, 0}, 1e-12, "sphere at point");
    ExpectNear(sphere->boundingSize, {0.4, 0.4, 0.4}, 1e-12, "sphere at point");

    // The strip of a segment swept along z: one face, 100 units of z wide about the segment.
    const TopologyPtr strip = cm::MakePlaneStripTopology(Object("Seg"), {0, 0, 1});
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->Kind(), kind::Body);
    const auto* body = dynamic_cast<ContactBody*>(strip.get());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->faces.size(), 1u);
    strip->Update();
    EXPECT_NEAR(strip->boundingSize.z, 100.0, 1e-6);
    EXPECT_NEAR(strip->boundingSize.x, 2.0, 1e-6);
    // No direction, no strip.
    EXPECT_FALSE(cm::MakePlaneStripTopology(Object("Seg"), {0, 0, 0}));

    // The axis line: one edge in a program body at the point.
    const TopologyPtr axis = cm::MakeAxisLineTopology(Object("Q"), Object("ez"));
    ASSERT_TRUE(axis);
    const auto* axisBody = dynamic_cast<ContactBody*>(axis.get());
    ASSERT_NE(axisBody, nullptr);
    EXPECT_EQ(axisBody->flavour, ContactBody::ProgramBody);
    ASSERT_EQ(axisBody->edges.size(), 1u);
    ExpectNear(axis->Placement().origin, {1, 2, 3}, 1e-12, "axis line");
    EXPECT_FALSE(cm::MakeAxisLineTopology(Object("Q"), Object("Q")));
}

TEST_F(ObjectTopologies, TheStripFacesTheSideItsMarkersShow)
{
    // Seg runs along x at z = 3; swept along z its strip is the x-z band at y = 0, facing T × D = x × z = -y.
    const TopologyPtr strip = cm::MakePlaneStripTopology(Object("Seg"), {0, 0, 1});
    ASSERT_TRUE(strip);
    strip->Update();
    const struct {
        double y;  // the sphere's centre, radius 0.1, at (0, y, 3)
        double signedGap;
    } cases[] = {{-1.0, 0.9}, {1.0, -1.1}};
    for (const auto& c : cases) {
        const TopologyPtr sphere = cm::MakeSphereTopology({0, c.y, 3}, 0.1);
        ASSERT_TRUE(sphere);
        sphere->Update();
        const auto pair = Mekvora::Contact::TopologyPair::Create(strip, sphere);
        ASSERT_TRUE(pair->EvaluateTracked());
        const auto* top = dynamic_cast<Mekvora::Contact::TopologyPair::TopLevelTopologyPair*>(pair.get());
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->contactPairs.size(), 1u);
        EXPECT_NEAR(top->contactPairs.front()->distance, c.signedGap, 1e-9) << c.y;
    }
}

TEST_F(ObjectTopologies, GroovesFollowASingleCurveLineWithTheirProfile)
{
    const auto constant = [](double value) {
        return [value](double, double& out) {
            out = value;
            return true;
        };
    };
    const TopologyPtr pipe = cm::MakeRoundGrooveTopology(Object("Seg"), constant(0.1), 0.0, false, true);
    ASSERT_TRUE(pipe);
    const auto* pipeBody = dynamic_cast<ContactBody*>(pipe.get());
    ASSERT_NE(pipeBody, nullptr);
    EXPECT_EQ(pipeBody->flavour, ContactBody::ProgramBody);
    ASSERT_EQ(pipeBody->faces.size(), 1u);
    EXPECT_TRUE(pipeBody->faces.front()->Geometry());
    const auto* line = Object("Seg")->AsResolvedBaseGeom();
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(pipe->Placement(), line->get_LSK_in_SKP(), 0.0));

    const TopologyPtr groove =
        cm::MakeFlatGrooveTopology(Object("Seg"), Object("ez"), constant(0.1), 0.05, true, false);
    ASSERT_TRUE(groove);
    EXPECT_EQ(dynamic_cast<ContactBody*>(groove.get())->faces.size(), 1u);

    // A profile that does not exceed the offset, or cannot answer, makes no groove.
    EXPECT_FALSE(cm::MakeRoundGrooveTopology(Object("Seg"), constant(0.05), 0.05, false, false));
    EXPECT_FALSE(cm::MakeRoundGrooveTopology(
        Object("Seg"), [](double, double&) { return false; }, 0.0, false, false));
    // A point is no guide line.
    EXPECT_FALSE(cm::MakeRoundGrooveTopology(Object("Q"), constant(0.1), 0.0, false, false));
}

TEST_F(ObjectTopologies, TheDistanceSensorMeasuresOverContactTopologies)
{
    cm::InstallContactDistanceServices();
    ASSERT_TRUE(Mekvora::Distance::HasDistanceContactServices());
    const struct {
        const char* first;
        const char* second;
        double distance;
        Vector3 firstPoint, secondPoint;
    } cases[] = {
        // A point 7 above the centre of a unit sphere: the point itself and the sphere's pole.
        {"Far", "Unit", 6.0, {0, 0, 7}, {0, 0, 1}},
        {"Unit", "Far", 6.0, {0, 0, 1}, {0, 0, 7}},
        // Two spheres on one vertical: centre distance less both radii.
        {"Unit", "Small", 2.0 - 1.0 - 0.5, {0, 0, 1}, {0, 0, 1.5}},
        // A sphere 2 above a plane sheet: its lowest point and the foot on the plane.
        {"Small", "pz", 1.5, {0, 0, 1.5}, {0, 0, 0}},
        // A segment 3 above a unit sphere's centre, across it.
        {"Seg", "Unit", 2.0, {0, 0, 3}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        Mekvora::Distance::MekvoraDistance calculator;
        ASSERT_TRUE(calculator.Bind("d", Object(c.first)->AsResolvedBaseGeom(), Object(c.second)->AsResolvedBaseGeom()))
            << c.first << "-" << c.second;
        const Mekvora::Distance::DistanceResult r = calculator.Evaluate();
        const std::string what = std::string(c.first) + "-" + c.second;
        EXPECT_TRUE(r.valid) << what;
        EXPECT_NEAR(r.distance, c.distance, 1e-6) << what;
        ExpectNear(r.first, c.firstPoint, 1e-5, what + " first");
        ExpectNear(r.second, c.secondPoint, 1e-5, what + " second");
    }
    // A node has no topology: (20,117).
    Mekvora::Distance::MekvoraDistance refused;
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(refused.Bind("d", Object("N")->AsResolvedBaseGeom(), Object("Unit")->AsResolvedBaseGeom()));
    ASSERT_GT(messageCount(), before);
    EXPECT_EQ(MessageLog::instance().entries().back().group, 20);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 117);
}

}  // namespace
