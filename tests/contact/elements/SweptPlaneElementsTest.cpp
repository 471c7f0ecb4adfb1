// "contactPLplane" and "contactLLplane" read from model text: the kind mask the contact radius selects, the strip
// and the second topology, the normal markers along the swept line, and the refusals of the frame checks.
// Expected markers are T × D of the scene's straight segment; masks are the sums of the kind bits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "contact/topology/ContactTopology.h"
#include "tests/contact/elements/ElementSceneFixture.h"

namespace {

namespace kind = Mekvora::Contact::Topology::TopologyKind;

// A segment from (-1, 0, 0) to (1, 0, 0) on B1 swept along y, a point 0.5 above it on B2.
std::string Scene(const std::string& element)
{
    return "body B1 = body();\n"
           "body B2 = body();\n"
           "point A = point(-1 [m], 0 [m], 0 [m]);\n"
           "point B = point(1 [m], 0 [m], 0 [m]);\n"
           "point P = point(0 [m], 0 [m], 0.5 [m]);\n"
           "point C = point(0 [m], -1 [m], 0.5 [m]);\n"
           "point D = point(0 [m], 1 [m], 0.5 [m]);\n"
           "list AB = list(A, B);\n"
           "list CD = list(C, D);\n"
           "line L = polyLine(AB);\n"
           "line M = polyLine(CD);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "template T = contactParams(1000 [N/m], 10 [N s/m], 0.3);\n"
           "scalar deg = 1 [deg];\n"
           "body B1 < (A, B, L);\n"
           "body B2 < (P, C, D, M);\n" +
           element;
}

class SweptPlaneElements : public ContactElementScene {};

TEST_F(SweptPlaneElements, TheContactRadiusChoosesPointOrSphere)
{
    const struct {
        const char* radius;
        std::uint32_t mask;
        std::uint64_t secondKind;
    } cases[] = {
        {"", 17, kind::Point},
        {", RC = 0 [m]", 17, kind::Point},
        {", RC = 0.01 [m]", 3, kind::Sphere},
        {", RC = 5e-9 [m]", 17, kind::Point},
        {", RC = -1e-9 [m]", 17, kind::Point},
    };
    for (const auto& c : cases) {
        const std::string element = std::string("force F = contactPLplane(P, L, ey, T") + c.radius + ");\n";
        ASSERT_EQ(Read(Scene(element)), std::make_pair(0, 0)) << c.radius << toUtf8(lastMessageText(true));
        auto* plane = Element<dmsContactPLplane>("F");
        ASSERT_NE(plane, nullptr);
        ASSERT_TRUE(plane->CheckAttachments());
        dmsContactForce::TopologyBodyMap map;
        ASSERT_TRUE(plane->BuildTopologies(map)) << c.radius;
        EXPECT_EQ(plane->KindMask(), c.mask) << c.radius;
        ASSERT_EQ(plane->topologies.size(), 2u);
        EXPECT_EQ(plane->topologies[0]->Kind(), kind::Body);
        EXPECT_EQ(plane->topologies[1]->Kind(), c.secondKind) << c.radius;
        // The strip on the line's body, the point's topology on the point's body.
        EXPECT_EQ(map.at(plane->topologies[0]), plane->CalculatorBodyOf(model.root->FindChild("B1")));
        EXPECT_EQ(map.at(plane->topologies[1]), plane->CalculatorBodyOf(model.root->FindChild("B2")));
        // The strip holds the line and the sweep direction: 2 along x, 100 along y, flat in z.
        const Vector3 size = plane->topologies[0]->boundingSize;
        EXPECT_NEAR(size.x, 2.0, 1e-6);
        EXPECT_NEAR(size.y, 100.0, 1e-6);
        EXPECT_NEAR(size.z, 0.0, 1e-6);
    }
}

TEST_F(SweptPlaneElements, MarkersAlongTheSweptLine)
{
    ASSERT_EQ(Read(Scene("force F = contactPLplane(P, L, ey, T);\n")), std::make_pair(0, 0));
    auto* plane = Element<dmsContactPLplane>("F");
    ASSERT_NE(plane, nullptr);
    // One finite segment: six markers at start + k·length/6, each normal (1, 0, 0) × (0, 1, 0) = (0, 0, 1).
    ASSERT_EQ(plane->globalSamples.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        const auto& sample = plane->globalSamples[k];
        EXPECT_NEAR(sample.point.x, -1.0 + 2.0 * static_cast<double>(k) / 6.0, 1e-12) << k;
        EXPECT_NEAR(sample.point.y, 0.0, 1e-12);
        EXPECT_NEAR(sample.normal.x, 0.0, 1e-12);
        EXPECT_NEAR(sample.normal.z, 1.0, 1e-12);
        EXPECT_EQ(sample.body, model.root->FindChild("B1"));
    }
    // A direction along the line's tangent: the markers stay, with zero normals.
    ASSERT_EQ(Read(Scene("force G = contactPLplane(P, L, ex, T);\n")), std::make_pair(0, 0));
    auto* along = Element<dmsContactPLplane>("G");
    ASSERT_NE(along, nullptr);
    ASSERT_EQ(along->globalSamples.size(), 6u);
    for (const auto& sample : along->globalSamples) {
        EXPECT_NEAR(length(sample.normal), 0.0, 1e-12);
    }
}

TEST_F(SweptPlaneElements, TheSecondLineMeetsTheStripAsAWire)
{
    ASSERT_EQ(Read(Scene("force F = contactLLplane(L, M, ez, T);\n")), std::make_pair(0, 0));
    auto* lines = Element<dmsContactLLplane>("F");
    ASSERT_NE(lines, nullptr);
    dmsContactForce::TopologyBodyMap map;
    ASSERT_TRUE(lines->BuildTopologies(map));
    EXPECT_EQ(lines->KindMask(), 1u);
    ASSERT_EQ(lines->topologies.size(), 2u);
    EXPECT_EQ(lines->topologies[1]->Kind(), kind::Body);
    // The strip of L swept along z is the x-z band through L: 2 along x, 100 along z, flat in y.
    EXPECT_NEAR(lines->topologies[0]->boundingSize.x, 2.0, 1e-6);
    EXPECT_NEAR(lines->topologies[0]->boundingSize.y, 0.0, 1e-6);
    EXPECT_NEAR(lines->topologies[0]->boundingSize.z, 100.0, 1e-6);

    // Swept along its own tangent a line makes no strip: (19,196) naming the element and the line.
    ASSERT_EQ(Read(Scene("force G = contactLLplane(L, M, ex, T);\n")), std::make_pair(0, 0));
    auto* along = Element<dmsContactLLplane>("G");
    ASSERT_NE(along, nullptr);
    dmsContactForce::TopologyBodyMap none;
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(along->BuildTopologies(none)); }), std::make_pair(19, 196));
}

TEST_F(SweptPlaneElements, FrameChecksRefuseWithTheirMessages)
{
    const struct {
        const char* element;
        std::pair<int, int> message;
    } cases[] = {
        {"force F = contactPLplane(P, L, ey, T, RC = -2e-8 [m]);\n", {26, 133}},
        {"force F = contactPLplane(P, L, ey, T, RC = deg);\n", {26, 132}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(Scene(c.element)), c.message) << c.element;
    }
    // Both objects on one body: the attachments are refused when a run is prepared.
    const std::string oneBody = "point Q = point(0 [m], 0 [m], 1 [m]);\nbody B1 < (Q);\n"
                                "force F = contactPLplane(Q, L, ey, T);\n";
    ASSERT_EQ(Read(Scene(oneBody)), std::make_pair(0, 0));
    auto* plane = Element<dmsContactPLplane>("F");
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(Logged([&] { EXPECT_FALSE(plane->CheckAttachments()); }), std::make_pair(19, 198));
}

}  // namespace
