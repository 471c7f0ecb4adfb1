// The drawing record of joints read from model text: arrows, link and label from the attachment points
// and vectors the text gives, the pictogram of each kind, and the bodies a rigid list highlights.
#include <string>
#include <vector>

#include "mechanics/joints/JointDrawing.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

using JointDrawingTest = JointTest;

// Absolute tolerance, applied to each vector component on its own; the coordinates compared go no
// higher than 6, so it leaves room for rounding and nothing more.
constexpr double kTol = 1e-12;

TEST_F(JointDrawingTest, ArrowsLinkAndLabelFollowTheAttachments)
{
    struct Arrow {
        Vector3 origin, axis;
        // Two heads mark an axis the joint turns about, one head an axis it slides along; the rack
        // has one arrow of each.
        int heads;
    };
    const struct {
        const char* text;
        JointDrawTag tag;
        const char* pictogram;
        // In the order the drawing must give them, since the check pairs them by index.
        std::vector<Arrow> arrows;
        // The link's ends. With a single attachment point both are that point, and the link is
        // still expected to be present.
        Vector3 from, to;
        bool stippled;
    } cases[] = {
        {"rotational(A, B, P, ey)",
         JointDrawTag::Rotational,
         "rotational.png",
         {{{1, 2, 3}, {0, 1, 0}, 2}},
         {1, 2, 3},
         {1, 2, 3},
         false},
        {"translational(A, B, Q, ez)",
         JointDrawTag::Translational,
         "translational.png",
         {{{4, 6, 3}, {0, 0, 1}, 1}},
         {4, 6, 3},
         {4, 6, 3},
         false},
        {"spherical(A, B, P)", JointDrawTag::Spherical, "spherical.png", {}, {1, 2, 3}, {1, 2, 3}, false},
        // Shaft axis through O along ey, rack axis through P along ez; the link joins the two on the housing.
        {"rack(H, A, B, O, ey, P, ez, R)",
         JointDrawTag::Rack,
         "rack.png",
         {{{0, 0, 0}, {0, 1, 0}, 2}, {{1, 2, 3}, {0, 0, 1}, 1}},
         {0, 0, 0},
         {1, 2, 3},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // GoogleTest runs SetUp once per test, not per case, and every case declares the same
        // scene names and J again.
        SetUp();  // a fresh store for each joint
        auto [joint, message] = Joint(c.text);
        ASSERT_NE(joint, nullptr);
        JointDrawing d;
        ASSERT_TRUE(DescribeJointDrawing(*joint, d));
        EXPECT_EQ(d.tag, c.tag);
        EXPECT_EQ(d.pictogram, std::string(":/Workbench/pictograms/joints/") + c.pictogram);
        EXPECT_TRUE(d.on);
        EXPECT_EQ(d.label, "J");
        // Must stop the test on a mismatch: the loop below indexes d.arrows by the expected count.
        ASSERT_EQ(d.arrows.size(), c.arrows.size());
        for (std::size_t i = 0; i < c.arrows.size(); ++i) {
            ExpectNear(d.arrows[i].frame.origin, c.arrows[i].origin, kTol);
            // The arrow points along the frame's first axis; the directions of the other two are
            // not checked.
            ExpectNear(d.arrows[i].frame.axes.column(0), c.arrows[i].axis, kTol);
            EXPECT_EQ(d.arrows[i].heads, c.arrows[i].heads);
        }
        EXPECT_TRUE(d.hasLink);
        EXPECT_EQ(d.stippledLink, c.stippled);
        ExpectNear(d.linkFrom, c.from, kTol);
        ExpectNear(d.linkTo, c.to, kTol);
        // Midway along the link: for the rack, from (0, 0, 0) to (1, 2, 3), that is (0.5, 1, 1.5).
        ExpectNear(d.labelAt, 0.5 * (c.from + c.to), kTol);
        EXPECT_TRUE(d.highlightedBodies.empty());
    }
}

TEST_F(JointDrawingTest, TheOffStateReachesThePictogram)
{
    auto [joint, message] = Joint("rotational(A, B, P, ey, work = off:)");
    ASSERT_NE(joint, nullptr);
    JointDrawing d;
    // A joint switched off is still described; only the flag tells it apart.
    ASSERT_TRUE(DescribeJointDrawing(*joint, d));
    EXPECT_FALSE(d.on);
}

TEST_F(JointDrawingTest, RigidListsHighlightTheirBodiesAndHaveNoGeometry)
{
    const struct {
        const char* text;
        JointDrawTag tag;
        // The two-colour kind expects the single body and the first of its list, so H and G are
        // absent.
        std::vector<const char*> bodies;
    } cases[] = {
        {"rigid(list(A, B, H))", JointDrawTag::SameColorRigid, {"A", "B", "H"}},
        {"rigid2(A, list(B, H, G))", JointDrawTag::TwoColorRigid, {"A", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        // Read directly because Joint() yields only a dmsJointConstraint, while this test asks no
        // more than a dmsJoint.
        ASSERT_EQ(Read(Scene() + "joint J = " + c.text + ";\n"), 0);
        auto* joint = dynamic_cast<dmsJoint*>(Find("J"));
        ASSERT_NE(joint, nullptr);
        JointDrawing d;
        ASSERT_TRUE(DescribeJointDrawing(*joint, d));
        EXPECT_EQ(d.tag, c.tag);
        EXPECT_FALSE(d.hasLink);
        EXPECT_TRUE(d.arrows.empty());
        EXPECT_TRUE(d.pictogram.empty());
        // Looked up after the reading, as the bodies belong to this case's store; the comparison
        // is by pointer and order.
        std::vector<dmsBody*> expected;
        for (const char* name : c.bodies)
            expected.push_back(Body(name));
        EXPECT_EQ(d.highlightedBodies, expected);
    }
}

}  // namespace
