// The joint classes read from model text: every kind binds its bodies to the attachment frames its
// parameters give (closed forms of the frames), holds its equations at the design position, and refuses
// what it cannot build with a message naming it; the frames of two vectors by order code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/Rotation.h"
#include "model/core/IFixable.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

const double kS = 1 / std::sqrt(2.0);

struct BlockFrame {
    Vector3 origin;
    // Which axis of the block's frame is known and its direction.
    int axis;
    Vector3 direction;
};

struct KindCase {
    const char* definition;
    int equations;
    std::vector<const char*> bodies;
    std::vector<BlockFrame> frames;
};

std::vector<KindCase> Kinds()
{
    const Vector3 p{1, 2, 3}, q{4, 6, 3}, o{};
    return {
        {"rotational(A, B, P, ey)", 5, {"A", "B"}, {{p, 0, {0, 1, 0}}, {p, 0, {0, 1, 0}}}},
        {"translational(A, B, P, ez)", 5, {"A", "B"}, {{p, 0, {0, 0, 1}}, {p, 0, {0, 0, 1}}}},
        {"cylindrical(A, B, P, w)", 4, {"A", "B"}, {{p, 0, {kS, kS, 0}}, {p, 0, {kS, kS, 0}}}},
        // the global axes at the centre
        {"spherical(A, B, P)", 3, {"A", "B"}, {{p, 0, {1, 0, 0}}, {p, 2, {0, 0, 1}}}},
        // the shafts' z axes
        {"ideal(A, B, P, ez, ex)", 4, {"A", "B"}, {{p, 2, {0, 0, 1}}, {p, 2, {1, 0, 0}}}},
        {"transIdeal(A, B, P, ez, w)", 3, {"A", "B"}, {{p, 2, {0, 0, 1}}, {p, 2, {kS, kS, 0}}}},
        // z along each shaft, x toward the cross vector: x_A = ex, y_B = ey x ex = -ez
        {"cardan(A, B, P, ez, ey, ex)", 4, {"A", "B"}, {{p, 0, {1, 0, 0}}, {p, 1, {0, 0, -1}}}},
        {"transCardan(A, B, P, ez, ey, w)", 3, {"A", "B"}, {{p, 0, {kS, kS, 0}}, {p, 1, {0, 0, -1}}}},
        {"rotTransfer(A, B, P, ez, Q, ex)", 1, {"A", "B"}, {{p, 2, {0, 0, 1}}, {q, 2, {1, 0, 0}}}},
        {"screw(A, B, P, ez, step)", 5, {"A", "B"}, {{p, 0, {0, 0, 1}}, {p, 0, {0, 0, 1}}}},
        // housing and shaft on the shaft axis, rack and housing on the rack's line
        {"rack(H, A, B, O, ex, P, ey, R)",
         11,
         {"H", "A", "B", "H"},
         {{o, 0, {1, 0, 0}}, {o, 0, {1, 0, 0}}, {p, 0, {0, 1, 0}}, {p, 0, {0, 1, 0}}}},
        {"sphericalSpherical(A, P, B, Q)", 1, {"A", "B"}, {{p, 0, {1, 0, 0}}, {q, 0, {1, 0, 0}}}},
    };
}

class JointClasses : public JointTest {};

TEST_F(JointClasses, EveryKindBindsItsFramesAndHoldsAtTheDesignPosition)
{
    for (const KindCase& k : Kinds()) {
        SetUp();
        auto [joint, message] = Joint(k.definition);
        ASSERT_NE(joint, nullptr) << k.definition << " " << message.first << "," << message.second;
        EXPECT_EQ(message, std::make_pair(0, 0)) << k.definition;
        EXPECT_TRUE(joint->IsActive());
        ASSERT_EQ(joint->EquationCount(), k.equations) << k.definition;
        ASSERT_EQ(joint->BodyCount(), static_cast<int>(k.frames.size())) << k.definition;
        for (int i = 0; i < joint->BodyCount(); ++i) {
            const VDCBodyBlock& block = joint->Block(i);
            const BlockFrame& expected = k.frames[static_cast<std::size_t>(i)];
            EXPECT_EQ(block.part, static_cast<Part*>(Body(k.bodies[static_cast<std::size_t>(i)]))) << k.definition;
            ExpectNear(block.globalFrame().origin, expected.origin, 1e-12);
            ExpectNear(block.globalFrame().axes.column(expected.axis), expected.direction, 1e-12);
            // the bodies stand at the global origin: the frame on the body is the global one
            ExpectNear(block.frameInPart.origin, expected.origin, 1e-12);
        }
        ASSERT_TRUE(joint->ComputePositionErrors()) << k.definition;
        for (double e : joint->positionError)
            EXPECT_NEAR(e, 0, 1e-12) << k.definition;
        EXPECT_TRUE(joint->ComputeJacobian()) << k.definition;
        TearDown();
    }
}

TEST_F(JointClasses, ParametersOfTheEquationsComeInSI)
{
    auto [screw, m1] = Joint("screw(A, B, P, ez, step)");
    ASSERT_NE(screw, nullptr);
    EXPECT_DOUBLE_EQ(dynamic_cast<dmsScrewJoint*>(screw)->Step(), 0.02);
    SetUp();
    auto [rod, m2] = Joint("sphericalSpherical(A, P, B, Q)");
    ASSERT_NE(rod, nullptr);
    // |(4, 6, 3) - (1, 2, 3)| = 5
    EXPECT_DOUBLE_EQ(dynamic_cast<dmsSphereSphereJoint*>(rod)->RodLength(), 5.0);
    SetUp();
    auto [rack, m3] = Joint("rack(H, A, B, O, ex, P, ey, R)");
    ASSERT_NE(rack, nullptr);
    EXPECT_DOUBLE_EQ(dynamic_cast<dmsRackJoint*>(rack)->EquationParameters().radius, 0.05);
    // the housing once, appended to what the list held
    std::vector<dmsBody*> bodies{Body("G")};
    rack->AttachedBodies(bodies);
    EXPECT_EQ(bodies, (std::vector<dmsBody*>{Body("G"), Body("H"), Body("A"), Body("B")}));
}

TEST_F(JointClasses, ChecksRefuseWhatCannotBeBuilt)
{
    const struct {
        const char* definition;
        std::pair<int, int> message;
    } cases[] = {
        {"rotational(A, A, P, ez)", {18, 67}},
        {"translational(B, B, P, ez)", {18, 67}},
        {"cylindrical(A, A, P, ez)", {18, 67}},
        {"spherical(A, A, P)", {18, 67}},
        {"ideal(A, A, P, ez, ex)", {18, 67}},
        {"cardan(A, A, P, ez, ey, ex)", {18, 67}},
        {"rotTransfer(A, A, P, ez, Q, ex)", {18, 67}},
        {"screw(A, A, P, ez, step)", {18, 67}},
        {"sphericalSpherical(A, P, A, Q)", {18, 67}},
        {"rack(H, A, H, O, ex, P, ey, R)", {18, 67}},
        // a step or a radius must be a length, and not zero
        {"screw(A, B, P, ez, heavy)", {5, 0}},
        {"screw(A, B, P, ez, zero)", {18, 24}},
        {"rack(H, A, B, O, ex, P, ey, heavy)", {5, 0}},
        {"rack(H, A, B, O, ex, P, ey, zero)", {18, 24}},
        {"rack(H, A, B, O, ex, P, ey, minus)", {18, 7}},
        // antiparallel transfer axes have no smallest turn between them
        {"ideal(A, B, P, ez, mz)", {18, 7}},
        {"transIdeal(A, B, P, ez, mz)", {18, 7}},
        {"rotTransfer(A, B, P, ez, Q, mz)", {18, 7}},
        // a rod of no length
        {"sphericalSpherical(A, P, B, P)", {18, 7}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto [joint, message] = Joint(c.definition);
        EXPECT_EQ(joint, nullptr) << c.definition;
        EXPECT_EQ(message, c.message) << c.definition;
        if (message == std::make_pair(18, 67) || message.first == 18) {
            const LogMessage& last = MessageLog::instance().entries().back();
            ASSERT_EQ(last.args.size(), 1u) << c.definition;
            EXPECT_EQ(last.args[0], "J") << c.definition;
        }
        TearDown();
    }
}

TEST_F(JointClasses, MissingOrWrongObjectsAreReportedNotFollowed)
{
    ASSERT_EQ(Read(Scene()), 0);
    dmsPassport* a = Find("A");
    dmsPassport* b = Find("B");
    dmsPassport* p = Find("P");
    dmsPassport* ez = Find("ez");
    const struct {
        const char* what;
        std::vector<dmsPassport*> slots;
    } cases[] = {
        {"no slots", {}},
        {"no second body", {a, nullptr, p, ez}},
        {"no point", {a, b, nullptr, ez}},
        {"no vector", {a, b, p, nullptr}},
        {"a point for a body", {p, b, p, ez}},
        {"a vector for the point", {a, b, ez, ez}},
        {"a point for the vector", {a, b, p, p}},
    };
    for (const auto& c : cases) {
        auto* joint = new dmsRotationalJoint();
        root->AddChild(joint, true, true);
        for (std::size_t i = 0; i < c.slots.size(); ++i)
            joint->SetParam(static_cast<int>(i), c.slots[i]);
        const std::uint64_t before = messageCount();
        EXPECT_FALSE(joint->Verify()) << c.what;
        ASSERT_EQ(messageCount(), before + 1) << c.what;
        const LogMessage& last = MessageLog::instance().entries().back();
        EXPECT_EQ(std::make_pair(last.group, last.code), std::make_pair(18, 7)) << c.what;
        EXPECT_EQ(joint->Block(0).part, nullptr) << c.what;
    }
}

TEST_F(JointClasses, CorrectedJointBindsAgain)
{
    ASSERT_NE(Read(Scene() + "joint J = rotational(A, A, P, ez);\n"), 0);
    SetUp();
    ASSERT_EQ(Read(Scene() + "joint J = rotational(A, B, P, ez);\n"), 0);
    auto* joint = dynamic_cast<dmsJointConstraint*>(Find("J"));
    ASSERT_NE(joint, nullptr);
    joint->SetParam(1, Find("A"));
    EXPECT_FALSE(joint->Verify());
    joint->SetParam(1, Find("B"));
    EXPECT_TRUE(joint->Verify());
    EXPECT_EQ(joint->Block(1).part, static_cast<Part*>(Body("B")));
}

double Determinant(const Matrix3& m) { return dot(m.column(0), cross(m.column(1), m.column(2))); }

// The one attachment record of joints, motions and force elements: each kind's frame by its closed form,
// and false for what gives no frame. Kind 5 is {first vector, its axis, second vector, its axis, point}:
// the second vector gives its axis exactly, the first leans its own axis toward it.
TEST_F(JointClasses, AttachmentPointsGiveTheirFramesOrRefuse)
{
    ASSERT_EQ(Read(Scene() + "node N = nodeXY(P, ez, w);\n"), 0);
    dmsBody* a = Body("A");
    dmsPassport* p = Find("P");
    dmsPassport* ex = Find("ex");
    dmsPassport* ez = Find("ez");
    dmsPassport* w = Find("w");
    const CoordinateFrame given{{5, 6, 7}, Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}}};
    const Matrix3 none{};
    const struct {
        const char* what;
        AttachmentPoint point;
        bool sound;
        Vector3 origin;
        Matrix3 axes;  // checked when sound
    } cases[] = {
        {"assembly", AttachmentPoint::OfAssembly(), true, {}, Matrix3::identity()},
        {"frame", AttachmentPoint::OfFrame(given), true, given.origin, given.axes},
        {"point", AttachmentPoint::OfPoint(p), true, {1, 2, 3}, Matrix3::identity()},
        // nodeXY: x along ez, y toward w, z = x × y
        {"node", AttachmentPoint::OfNode(Find("N")), true, {1, 2, 3}, Matrix3{{0, kS, -kS, 0, kS, kS, 1, 0, 0}}},
        // Matrix3::FromAxis(0, ez): e = (1, 1, -0)/√2 gives the columns (ez, e, ez × e)
        {"axis", AttachmentPoint::OfAxis(ez, 0, p), true, {1, 2, 3}, Matrix3{{0, kS, -kS, 0, kS, kS, 1, 0, 0}}},
        // z along ez; y toward w: n = ez × w = (-s, s, 0), columns (-n, n × ez, ez)
        {"two axes",
         AttachmentPoint::OfTwoAxes(w, 1, ez, 2, p),
         true,
         {1, 2, 3},
         Matrix3{{kS, kS, 0, -kS, kS, 0, 0, 0, 1}}},
        {"two axes, x toward ex", AttachmentPoint::OfTwoAxes(ex, 0, ez, 2, p), true, {1, 2, 3}, Matrix3::identity()},
        {"empty", AttachmentPoint{}, false, {}, none},
        {"no point", AttachmentPoint::OfPoint(nullptr), false, {}, none},
        {"a vector for the point", AttachmentPoint::OfPoint(ez), false, {}, none},
        {"a point for the node", AttachmentPoint::OfNode(p), false, {}, none},
        {"no vector", AttachmentPoint::OfAxis(nullptr, 0, p), false, {}, none},
        {"a point for the vector", AttachmentPoint::OfAxis(p, 0, p), false, {}, none},
        {"axis 3", AttachmentPoint::OfAxis(ez, 3, p), false, {}, none},
        {"no point on the axis", AttachmentPoint::OfAxis(ez, 0, nullptr), false, {}, none},
        {"one axis twice", AttachmentPoint::OfTwoAxes(ex, 2, ez, 2, p), false, {}, none},
        {"no first vector", AttachmentPoint::OfTwoAxes(nullptr, 0, ez, 2, p), false, {}, none},
        {"no second vector", AttachmentPoint::OfTwoAxes(ex, 0, nullptr, 2, p), false, {}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoordinateFrame frame;
        ASSERT_EQ(c.point.Evaluate(a, frame), c.sound);
        if (!c.sound) {
            continue;
        }
        ExpectNear(frame.origin, c.origin, 1e-12);
        for (int k = 0; k < 9; ++k) {
            EXPECT_NEAR(frame.axes.m[k], c.axes.m[k], 1e-12) << k;
        }
        // Resolve gives the same frame without the answer.
        ExpectNear(c.point.Resolve(a).origin, frame.origin, 0);
    }
    CoordinateFrame frame;
    EXPECT_FALSE(AttachmentPoint::OfAssembly().Evaluate(nullptr, frame));
}

TEST(FrameFromTwoVectors, EveryPairOfAxesGivesAProperFrame)
{
    const Vector3 principal{0, 0, 2}, toward{1, 1, 0.5};
    // the component of toward perpendicular to the principal, made unit
    const Vector3 lean{kS, kS, 0};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            Matrix3 m;
            if (a == b) {
                EXPECT_FALSE(FrameFromTwoVectors(a, principal, b, toward, m));
                continue;
            }
            ASSERT_TRUE(FrameFromTwoVectors(a, principal, b, toward, m)) << a << b;
            ExpectNear(m.column(a), {0, 0, 1}, 1e-12);
            ExpectNear(m.column(b), lean, 1e-12);
            EXPECT_NEAR(Determinant(m), 1.0, 1e-12) << a << b;
        }
    Matrix3 m;
    EXPECT_FALSE(FrameFromTwoVectors(2, {}, 0, toward, m));
    EXPECT_FALSE(FrameFromTwoVectors(3, principal, 0, toward, m));
}

}  // namespace

namespace {

Matrix3 Turn(const Vector3& r)
{
    Matrix3 m;
    rotationVectorToMatrix(r, m);
    return m;
}

CoordinateFrame Moved(const CoordinateFrame& motion, const CoordinateFrame& f)
{
    return CoordinateFrame::Compose(motion, f);
}

// The bodies stand away from the global frame when the joint is bound: each block keeps the frame on its
// body, so a rigid motion of both bodies keeps the equations, and only the free turn about the axis keeps
// them when B moves alone.
TEST_F(JointClasses, BindingFollowsTheBodies)
{
    ASSERT_EQ(Read(Scene()), 0);
    dmsBody* a = Body("A");
    dmsBody* b = Body("B");
    const CoordinateFrame placeA{{0.3, -0.2, 0.5}, Turn({0.2, 0.4, -0.3})};
    const CoordinateFrame placeB{{-1, 0.7, 0.1}, Turn({-0.5, 0.1, 0.9})};
    a->Motion().globalFrame = placeA;
    b->Motion().globalFrame = placeB;
    ASSERT_EQ(Read("joint J = rotational(A, B, P, ey);\n"), 0);
    auto* joint = dynamic_cast<dmsJointConstraint*>(Find("J"));
    ASSERT_NE(joint, nullptr);
    // the frame on A, taken back to the global system, is the joint frame at P with x along y
    const CoordinateFrame onA = CoordinateFrame::Compose(placeA, joint->Block(0).frameInPart);
    ExpectNear(onA.origin, {1, 2, 3}, 1e-12);
    ExpectNear(onA.axes.column(0), {0, 1, 0}, 1e-12);

    const auto errors = [&]() {
        joint->UpdateAttachmentPoints();
        EXPECT_TRUE(joint->ComputePositionErrors());
        double largest = 0;
        for (double e : joint->positionError)
            largest = std::max(largest, std::abs(e));
        return largest;
    };
    const CoordinateFrame motion{{2, -1, 0.5}, Turn({1.1, -0.4, 0.7})};
    a->Motion().globalFrame = Moved(motion, placeA);
    b->Motion().globalFrame = Moved(motion, placeB);
    EXPECT_LT(errors(), 1e-12);

    // B alone turned by 0.6 rad about the joint axis through the moved P
    const Vector3 p = motion.toGlobal({1, 2, 3});
    const Vector3 axis = motion.axes * Vector3{0, 1, 0};
    const CoordinateFrame aboutP =
        CoordinateFrame::Compose(CoordinateFrame{p, Turn(axis * 0.6)}, CoordinateFrame{-p, Matrix3::identity()});
    b->Motion().globalFrame = Moved(aboutP, Moved(motion, placeB));
    EXPECT_LT(errors(), 1e-12);
    // about another axis: the joint is broken
    b->Motion().globalFrame = Moved(CoordinateFrame{{}, Turn({0.05, 0, 0})}, Moved(motion, placeB));
    EXPECT_GT(errors(), 1e-3);
}

}  // namespace

namespace {

// The membership statement fixes construction objects on a body; an object already on a body is refused.
TEST_F(JointClasses, BodiesTakeTheirObjectsFromTheText)
{
    ASSERT_EQ(Read(Scene() + "body A < (P, ez);\n"), 0);
    EXPECT_EQ(Find("P")->GetFixable()->body, Find("A"));
    EXPECT_EQ(Find("ez")->GetFixable()->body, Find("A"));
    EXPECT_EQ(Find("Q")->GetFixable()->body, nullptr);
    EXPECT_EQ(Read("body B < (P);\n"), 43);
    EXPECT_EQ(Find("P")->GetFixable()->body, Find("A"));
}

}  // namespace

namespace {

// An attachment record whose object was deleted from the store after it was made (a joint keeps its
// record until it is checked again): a record that names the object gives no frame and does not reach it
// (it read the freed point, node or vector).
TEST_F(JointClasses, AnAttachmentPointWhoseObjectWasDeletedRefuses)
{
    const char* const deleted[] = {"P", "N", "ez"};
    for (const char* name : deleted) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(Scene() + "node N = nodeXY(P, ez, w);\n"), 0);
        dmsBody* a = Body("A");
        const AttachmentPoint points[] = {AttachmentPoint::OfPoint(Find("P")), AttachmentPoint::OfNode(Find("N")),
                                          AttachmentPoint::OfAxis(Find("ez"), 0, Find("P"))};
        const bool named[][3] = {{true, false, true}, {false, true, false}, {false, false, true}};
        const int k = name[0] == 'P' ? 0 : (name[0] == 'N' ? 1 : 2);
        ASSERT_TRUE(store->DeleteObject(Find(name)));
        for (int i = 0; i < 3; ++i) {
            CoordinateFrame frame;
            if (named[k][i]) {
                EXPECT_FALSE(points[i].Evaluate(a, frame)) << i;
            }
        }
    }
}

}  // namespace
