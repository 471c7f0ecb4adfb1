// "contactPLgroove" and "contactPLpipe" read from model text: the gap function with the contact radius added, the
// edge flags, the groove and point topologies with their masks, and the refusals of a centre line of several
// curves and of a gap function of two arguments. Expected gaps are the scene's function plus RC.
#include <gtest/gtest.h>

#include <string>

#include "contact/topology/ContactBody.h"
#include "tests/contact/elements/ElementSceneFixture.h"

namespace {

namespace kind = Mekvora::Contact::Topology::TopologyKind;
using Mekvora::Contact::Topology::ContactBody;

// A centre line from (-1, 0, 0) to (1, 0, 0) on B1, a point at its middle on B2, the gap 0.05 + 0.01 s.
std::string Scene(const std::string& element)
{
    return "body B1 = body();\n"
           "body B2 = body();\n"
           "point A = point(-1 [m], 0 [m], 0 [m]);\n"
           "point B = point(1 [m], 0 [m], 0 [m]);\n"
           "point E = point(1 [m], 1 [m], 0 [m]);\n"
           "point P = point(0 [m], 0 [m], 0 [m]);\n"
           "list AB = list(A, B);\n"
           "list ABE = list(A, B, E);\n"
           "line L = polyLine(AB);\n"
           "line Bent = polyLine(ABE);\n"
           "vector ez = vector(0, 0, 1);\n"
           "function gap(s[m]) = 0.05 [m] + 0.01 * #s;\n"
           "function gap2(s[m], t[m]) = 0.05 [m];\n"
           "template T = contactParams(1000 [N/m], 10 [N s/m], 0.3);\n"
           "body B1 < (A, B, E, L, Bent);\n"
           "body B2 < (P);\n" +
           element;
}

class GroovePipeElements : public ContactElementScene {};

TEST_F(GroovePipeElements, ThePipeHoldsThePointWithItsGapAndEdges)
{
    const struct {
        const char* keys;
        double radius;
        bool beginClosed, endClosed;
    } cases[] = {
        {"", 0.0, false, false},
        {", RC = 0.01 [m], BeginEdge = ClosedEdge:", 0.01, true, false},
        {", EndEdge = ClosedEdge:, BeginEdge = OpenEdge:", 0.0, false, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Read(Scene(std::string("force F = contactPLpipe(P, L, gap, T") + c.keys + ");\n")),
                  std::make_pair(0, 0))
            << c.keys << toUtf8(lastMessageText(true));
        auto* pipe = Element<dmsContactPLpipe>("F");
        ASSERT_NE(pipe, nullptr);
        EXPECT_EQ(pipe->radius, c.radius) << c.keys;
        EXPECT_EQ(pipe->beginClosed, c.beginClosed) << c.keys;
        EXPECT_EQ(pipe->endClosed, c.endClosed) << c.keys;
        double value = 0;
        ASSERT_TRUE(pipe->gapFunction(value, 0.5));
        EXPECT_NEAR(value, 0.05 + 0.01 * 0.5 + c.radius, 1e-15) << c.keys;

        dmsContactForce::TopologyBodyMap map;
        ASSERT_TRUE(pipe->BuildTopologies(map)) << c.keys;
        EXPECT_EQ(pipe->KindMask(), 17u);
        ASSERT_EQ(pipe->topologies.size(), 2u);
        const auto* groove = dynamic_cast<ContactBody*>(pipe->topologies[0].get());
        ASSERT_NE(groove, nullptr);
        EXPECT_EQ(groove->flavour, ContactBody::ProgramBody);
        EXPECT_EQ(pipe->topologies[1]->Kind(), kind::Point);
        EXPECT_EQ(map.at(pipe->topologies[0]), pipe->CalculatorBodyOf(model.root->FindChild("B1")));
        EXPECT_EQ(map.at(pipe->topologies[1]), pipe->CalculatorBodyOf(model.root->FindChild("B2")));
    }
}

TEST_F(GroovePipeElements, TheGrooveHoldsTheAxisOfTheCylinder)
{
    ASSERT_EQ(Read(Scene("force F = contactPLgroove(P, ez, L, gap, T, RC = 0.02 [m]);\n")), std::make_pair(0, 0))
        << toUtf8(lastMessageText(true));
    auto* groove = Element<dmsContactPLgroove>("F");
    ASSERT_NE(groove, nullptr);
    dmsContactForce::TopologyBodyMap map;
    ASSERT_TRUE(groove->BuildTopologies(map));
    EXPECT_EQ(groove->KindMask(), 1u);
    ASSERT_EQ(groove->topologies.size(), 2u);
    for (const auto& topology : groove->topologies) {
        const auto* body = dynamic_cast<ContactBody*>(topology.get());
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->flavour, ContactBody::ProgramBody);
    }
    EXPECT_EQ(dynamic_cast<ContactBody*>(groove->topologies[0].get())->faces.size(), 1u);
    EXPECT_EQ(dynamic_cast<ContactBody*>(groove->topologies[1].get())->edges.size(), 1u);
}

TEST_F(GroovePipeElements, VerifyRefusesWithTheMessagesOfItsChecks)
{
    const struct {
        const char* element;
        std::pair<int, int> message;
    } cases[] = {
        {"force F = contactPLpipe(P, Bent, gap, T);\n", {19, 197}},
        {"force F = contactPLgroove(P, ez, Bent, gap, T);\n", {19, 197}},
        {"force F = contactPLpipe(P, L, gap2, T);\n", {26, 122}},
        {"force F = contactPLpipe(P, L, gap, T, RC = -2e-8 [m]);\n", {26, 133}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(Scene(c.element)), c.message) << c.element;
    }
}

}  // namespace
