// The drawings of force elements, joint kinds and distance sensors read from model text, with a graphics
// workbench current: placement, scene groups, highlight of the bodies, colour changes while highlighted,
// hiding, deletion; and the closed-form pieces (gear wheel radii, wheel and path vertex counts, glyph turns).
#include <gtest/gtest.h>

#include <osg/BoundingBox>
#include <osg/LineWidth>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/ru/KernelSessionFactory.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/DistanceDrawing.h"
#include "graphics/ForceDrawing.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/JointKindDrawing.h"
#include "graphics/MekvoraScene.h"
#include "graphics/SceneResources.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/sensors/DistanceSensor.h"
#include "tests/mechanics/joints/JointFixture.h"

using namespace Mekvora::Graphics;

namespace {

// Stands in for a body's drawing and keeps the colour of its last highlight (0 when not highlighted).
struct BodyRecorder : BodyDrawObject {
    // The inherited constructor gets the same body the recorder replaces the drawing of, so code
    // that reaches a body through its BodyDrawObject works on the recorder unchanged.
    explicit BodyRecorder(dmsBody* body) : BodyDrawObject(body) {}
    // Like a body's drawing, a second highlight leaves the first one's colour.
    void highlight(std::uint32_t c) override
    {
        // The extra bit above the three colour bytes keeps a highlight apart from the resting
        // value 0 even if the colour itself is 0: red 255 is stored as 0x010000FF, and black would
        // be stored as 0x01000000.
        if (!lit)
            lit = c | 0x01000000u;
    }
    // Clearing to 0 also re-arms highlight(), which ignores a new colour as long as the old one is
    // held.
    void unhighlight() override { lit = 0; }
    std::uint32_t lit = 0;
};

// Fixture that joins the joint tests' model text with a live workbench. A test calls Load with its
// own text, fetches a drawing by name with Drawing<T>, drives it through the workbench or its own
// methods, and then reads the scene groups and the recorders. Tests with several cases call SetUp
// and TearDown themselves for each case, so both have to work repeatedly on one fixture object.
class ConnectionDrawing : public JointTest {
protected:
    // The base builds its part first; the workbench is then made current before any text is read,
    // so it is in place when Load has the objects drawn.
    void SetUp() override
    {
        JointTest::SetUp();
        SetCurrentWorkbench(&workbench);
    }
    void TearDown() override
    {
        // The model goes first, while the workbench is still current, because deleting its objects
        // takes their drawings out of that workbench's scene and registry. Resetting an already
        // empty store does nothing, so a test may close the model itself beforehand.
        store.reset();
        SetCurrentWorkbench(nullptr);
    }

    // Reads the scene and more text, then gives every drawn object its drawing; the bodies A and B get
    // recorders.
    void Load(const std::string& text)
    {
        // A failed ASSERT in this helper returns from Load only, not from the calling test. The
        // tests therefore assert that the drawing they look up is not null before they use it.
        ASSERT_EQ(JointTest::Read(Scene() + text), 0);
        DrawStoreObjects();
        // The recorders go in after the general drawing pass, so each of these bodies is rebuilt
        // to swap its drawing. Only these three names get one; H is the housing that the rack
        // joint uses. Any other body a test declares keeps whatever drawing it has.
        for (const char* name : {"A", "B", "H"}) {
            dmsBody* body = Body(name);
            ASSERT_NE(body, nullptr);
            // The body pointer is captured by value because the loop variable ends with each pass,
            // while the factory is handed over to the body.
            body->SetDrawFactory([body](dmsPassport&) { return DrawObjectPtr(new BodyRecorder(body)); });
            body->RebuildDrawing(*body);
        }
    }
    // A fresh store with a kernel session of its own, which shapes made by the kernel are drawn in.
    void UseKernelSession()
    {
        // The factory has to be installed before SetUp runs, since the session belongs to the
        // store made after it. The call also throws away everything read so far, so a test makes
        // it before Load.
        ru::install_kernel_session_factory();
        TearDown();
        SetUp();
    }
    // The cast is unchecked, so the name must be one of the bodies that Load gave a recorder. The
    // result carries the mark bit: a red body compares equal to kLit | 255, a dark one to 0.
    std::uint32_t Lit(const char* body) { return static_cast<BodyRecorder*>(Body(body)->DrawObject())->lit; }
    // Gives null when the name is unknown, when the object has no drawing, or when its drawing is
    // of another kind, since a dynamic_cast of a null pointer is null again. One null check in the
    // test thus covers both the existence and the type of the drawing.
    template <class T>
    T* Drawing(const char* name)
    {
        auto* image = dynamic_cast<dmsImage*>(Find(name));
        return image ? dynamic_cast<T*>(image->DrawObject()) : nullptr;
    }
    osg::Group* Group(MekvoraScene::Layer layer, unsigned k) { return workbench.scene().group(layer, k); }
    // Children of the groups the drawings of this file use.
    unsigned NodesInScene()
    {
        // The tests compare this sum with 0 after hiding or deleting a single drawing, so it must
        // stay limited to groups in which the scene's points and bodies put nothing. A drawing
        // that hangs its nodes in a further group needs that group added, or a node left behind
        // there goes unnoticed.
        return Group(MekvoraScene::Model, 16)->getNumChildren() + Group(MekvoraScene::Model, 17)->getNumChildren() +
               Group(MekvoraScene::Pictograms, 0)->getNumChildren() +
               Group(MekvoraScene::Pictograms, 1)->getNumChildren() +
               Group(MekvoraScene::Labels, 10)->getNumChildren() + Group(MekvoraScene::Labels, 11)->getNumChildren();
    }

    // One workbench serves all the SetUp and TearDown passes of a test, so its scene groups and
    // registry carry over from case to case. As a member it also outlives the store that TearDown
    // resets.
    GraphicsWorkbench workbench;
};

// Reads the array as float Vec3 without checking its type or the index; the geometry must hold
// such an array with more than i elements.
osg::Vec3 vertex(osg::Geometry* g, unsigned i) { return (*static_cast<osg::Vec3Array*>(g->getVertexArray()))[i]; }

// Float vectors convert to double on the way in. The default tolerance leaves room for that
// rounding: 0.3 stored as a float is off by about 1e-8, far below 1e-6.
void expectNear(const osg::Vec3d& a, const osg::Vec3d& b, double tol = 1e-6)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

constexpr std::uint32_t kLit = 0x01000000u;  // the recorder's mark of a highlight

}  // namespace

// ---- closed forms ----

TEST(GearWheels, RadiiOfExternalAndInternalMeshAndTheCasesWithoutWheels)
{
    const double z = 1e-10;
    // d is the distance between the shafts, k is -1 for opposed axes and 1 for axes pointing the
    // same way, and e is the ratio, with r2 = e r1. In an external mesh the radii add up to d (0.1
    // + 0.2 = 0.3); in an internal one they differ by d (0.6 - 0.3 = 0.3), whichever of the two is
    // larger.
    const struct {
        double d, k, e;
        bool wheels;
        double r1, r2;
    } cases[] = {
        {0.3, -1, 2, true, 0.1, 0.2},   // opposed axes: r1 = d / (e + 1)
        {0.3, 1, 2, true, 0.3, 0.6},    // same way, e > 1: r1 = d / (e - 1)
        {0.3, 1, 0.5, true, 0.6, 0.3},  // same way, e < 1: r1 = d / (1 - e)
        {0.3, 1, 1, false, 0, 0},       // ratio 1 on parallel axes
        {0.3, -1, -1, false, 0, 0},     // ratio -1 on opposed axes: no division by zero
        {0.0, -1, 2, false, 0, 0},      // one point
        {0.3, -1, NAN, false, 0, 0},    // no ratio
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " " << c.k << " " << c.e);
        // A radius cannot be negative, so an output that was never written shows up as -1 in the
        // comparison. Cases without wheels check the return value alone and demand nothing of the
        // two outputs.
        double r1 = -1, r2 = -1;
        EXPECT_EQ(GearWheelRadii(c.d, c.k, c.e, z, r1, r2), c.wheels);
        if (c.wheels) {
            EXPECT_NEAR(r1, c.r1, 1e-12);
            EXPECT_NEAR(r2, c.r2, 1e-12);
        }
    }
}

TEST(GearWheels, WheelIsAClosedCircleWithOneRadius)
{
    // The circle takes 32 steps of 11.25 degrees, so vertex 8 stands at 90 degrees and vertex 16
    // at 180. Vertex 32 repeats vertex 0 to close the circle, and vertex 33 at the centre adds the
    // radius, which makes 34 in all. The wheel lies across local x, the direction of its shaft.
    osg::ref_ptr<osg::Geometry> wheel = MakeWheelGeometry(2);
    ASSERT_EQ(wheel->getVertexArray()->getNumElements(), 34u);
    expectNear(vertex(wheel.get(), 0), {0, 2, 0});
    expectNear(vertex(wheel.get(), 8), {0, 0, 2});  // a quarter turn in the y-z plane
    expectNear(vertex(wheel.get(), 16), {0, -2, 0});
    expectNear(vertex(wheel.get(), 32), {0, 2, 0});
    expectNear(vertex(wheel.get(), 33), {0, 0, 0});
    // The separate radius line starts at the same rim point as the wheel, so the two coincide when
    // they are drawn under the same transform.
    osg::ref_ptr<osg::Geometry> radius = MakeRadiusLine(2);
    ASSERT_EQ(radius->getVertexArray()->getNumElements(), 2u);
    expectNear(vertex(radius.get(), 0), {0, 2, 0});
}

TEST(PointLineDrawing, PathVertexCountIsFixedBySamplesPerKnotInterval)
{
    // Two points are joined by a straight line and need just their two ends. From three points on
    // the count is 20 (n - 1) + 1: 3 points give 41 vertices and 6 give 101. Putting 2 into the
    // formula would give 21, so that case is checked on its own.
    EXPECT_EQ(PointLineDrawObject::PathVertexCount(2), 2u);
    EXPECT_EQ(PointLineDrawObject::PathVertexCount(3), 41u);
    EXPECT_EQ(PointLineDrawObject::PathVertexCount(6), 101u);
}

TEST(AngleJointDrawing, GlyphTurnsPutTheGlyphsIntoTheirPlanes)
{
    // Row vectors times the matrix: the first glyph's x along -z, y along +x, z along -y; the second's x
    // along +z, y along +y, z along -x.
    const osg::Matrixd a = AngleJointDrawObject::FirstGlyphTurn();
    // A unit row vector times the matrix picks out one row, so three products check the whole
    // rotation part. Both turns keep the axes right-handed: for the first, the image of x crossed
    // with the image of y is (-z) x (+x) = -y, the image of z. A wrong sign in a single row would
    // mirror the glyph.
    expectNear(osg::Vec3d(1, 0, 0) * a, {0, 0, -1});
    expectNear(osg::Vec3d(0, 1, 0) * a, {1, 0, 0});
    expectNear(osg::Vec3d(0, 0, 1) * a, {0, -1, 0});
    const osg::Matrixd b = AngleJointDrawObject::SecondGlyphTurn();
    expectNear(osg::Vec3d(1, 0, 0) * b, {0, 0, 1});
    expectNear(osg::Vec3d(0, 1, 0) * b, {0, 1, 0});
    expectNear(osg::Vec3d(0, 0, 1) * b, {-1, 0, 0});
}

// ---- two-body force elements ----

TEST_F(ConnectionDrawing, SpringLinkPictogramAndLabelSitOnItsPoints)
{
    // P (1, 2, 3) to Q (4, 6, 3) is 5 m along (3, 4, 0); O to E (1, 2, 2) is 3 m; P to P has no length, and the
    // link, its three markers, the pictogram and the label all sit on P.
    const struct {
        const char *first, *second;
        osg::Vec3 a, b;
        float length;
    } cases[] = {
        {"P", "Q", {1, 2, 3}, {4, 6, 3}, 5},
        {"O", "E", {0, 0, 0}, {1, 2, 2}, 3},
        {"P", "P", {1, 2, 3}, {1, 2, 3}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + c.second);
        // Each case declares S and E anew, so each gets a fresh store. The first pass sets up over
        // the fixture that the test framework has already prepared.
        SetUp();
        Load(std::string("point E = point(1 [m], 2 [m], 2 [m]);\nforce S = spring(A, ") + c.first + ", B, " + c.second +
             ", 50 [N/m], s0 = 0.5 [m]);\n");
        auto* d = Drawing<TwoBodyForceDrawObject>("S");
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->attached);
        // containsNode looks at the direct children of a group, so the link's root itself has to
        // hang in the layer, not under some node in between.
        EXPECT_TRUE(Group(MekvoraScene::Model, 17)->containsNode(d->link.root.get()));
        EXPECT_TRUE(Group(MekvoraScene::Pictograms, 1)->containsNode(d->pictogram.transform.get()));
        EXPECT_TRUE(Group(MekvoraScene::Labels, 11)->containsNode(d->label.get()));
        // Exact comparison works here because the coordinates are small whole numbers, which a
        // float holds without rounding. The transforms below hold computed positions and are
        // compared with a tolerance.
        EXPECT_EQ(vertex(d->link.line.get(), 0), c.a);
        EXPECT_EQ(vertex(d->link.line.get(), 1), c.b);
        EXPECT_NEAR((vertex(d->link.line.get(), 1) - vertex(d->link.line.get(), 0)).length(), c.length, 1e-6);
        // For P to Q this is (2.5, 4, 3), for O to E (0.5, 1, 1), and for P to P it is P itself.
        const osg::Vec3d mid = (osg::Vec3d(c.a) + osg::Vec3d(c.b)) * 0.5;
        expectNear(d->link.first_end->getMatrix().getTrans(), c.a);
        expectNear(d->link.second_end->getMatrix().getTrans(), c.b);
        expectNear(d->link.middle->getMatrix().getTrans(), mid);
        expectNear(d->pictogram.transform->getMatrix().getTrans(), mid);
        // The label of a force link stands at its first point; the label of a distance drawing
        // stands in the middle.
        EXPECT_EQ(d->label->getPosition(), c.a);
        // Meant above all for the case of zero length, where dividing by the length would put NaN
        // into the transforms. A NaN radius fails valid(), which asks for a radius of at least 0,
        // and an infinite one fails isfinite.
        const osg::BoundingSphere bound = d->link.root->getBound();
        EXPECT_TRUE(bound.valid());
        EXPECT_TRUE(std::isfinite(bound.radius()));
        EXPECT_EQ(ForcePictogram(*d->element()), ":/Workbench/pictograms/forces/spring_simple.png");
        TearDown();
    }
    // The last pass ended in TearDown, so the fixture is set up once more and the framework's own
    // TearDown finds it in its usual state.
    SetUp();
}

TEST_F(ConnectionDrawing, SelectingASpringLightsItRedItsFirstBodyRedAndItsSecondGreen)
{
    Load("force S = spring(A, P, B, Q, 50 [N/m], s0 = 0.5 [m]);\n");
    auto* d = Drawing<TwoBodyForceDrawObject>("S");
    ASSERT_NE(d, nullptr);
    auto* spring = dynamic_cast<dmsForceElement*>(Find("S"));
    // Colours are packed with red in the lowest byte: 255 is red, 0x0000FF00 green and 0x00FF0000
    // blue. Writing cachedColor alone changes nothing on screen; update_color() carries it into
    // the drawing.
    spring->cachedColor = 0x00FF0000u;  // blue
    d->update_color();
    // Selection goes through the workbench, which remembers the selected drawing and calls its
    // highlight. The drawing in turn lights the two bodies, and the recorders show which colour
    // reached which body.
    workbench.set_highlighted(d);
    ASSERT_TRUE(d->highlighted);
    EXPECT_EQ(d->label->getColor(), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(Lit("A"), kLit | 255u);
    EXPECT_EQ(Lit("B"), kLit | 0x00FF00u);

    // A colour change while selected: still red; the new colour shows once deselected.
    spring->cachedColor = 0x0000FF00u;
    d->update_color();
    EXPECT_TRUE(d->highlighted);
    EXPECT_EQ(d->label->getColor(), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(Lit("A"), kLit | 255u);
    workbench.set_highlighted(nullptr);
    EXPECT_EQ(d->label->getColor(), osg::Vec4(0, 1, 0, 1));
    EXPECT_EQ(Lit("A"), 0u);
    EXPECT_EQ(Lit("B"), 0u);

    // Hiding while selected takes the highlight back first, bodies included.
    workbench.set_highlighted(d);
    // attach() works in both directions: it looks at cachedVisible and either hangs the nodes into
    // their groups or takes them out. The bodies must go dark in the same step, because a hidden
    // drawing would otherwise leave them lit with nothing selected on screen to explain it.
    spring->cachedVisible = false;
    d->attach();
    EXPECT_FALSE(d->attached);
    EXPECT_FALSE(d->highlighted);
    EXPECT_EQ(Lit("A"), 0u);
    EXPECT_EQ(d->link.root->getNumParents(), 0u);
    // Highlighting a detached drawing changes nothing.
    d->highlight(255);
    EXPECT_FALSE(d->highlighted);
}

TEST_F(ConnectionDrawing, AModelClosedWhileASpringIsSelectedLetsItsDrawingGo)
{
    // Closing the model deletes the element with its drawing still selected: the drawing lets its bodies go without
    // calling into its own kind, which is destroyed by then. (The frame's reference-book test is the one that aborted
    // on that call; here the workbench may take the selection back first.)
    Load("force S = spring(A, P, B, Q, 50 [N/m], s0 = 0.5 [m]);\n");
    auto* d = Drawing<TwoBodyForceDrawObject>("S");
    ASSERT_NE(d, nullptr);
    workbench.set_highlighted(d);
    ASSERT_EQ(Lit("A"), kLit | 255u);
    // d dangles from this line on, and the recorders are gone with their bodies, so no state is
    // left to compare. Getting to the end without a crash is the check, and SUCCEED() merely
    // states that.
    store.reset();
    SUCCEED();
}

TEST_F(ConnectionDrawing, ASwitchedOffElementShowsAGreyPictogram)
{
    Load("force S = spring(A, P, B, Q, 50 [N/m], s0 = 0.5 [m], work = off:);\n");
    auto* d = Drawing<TwoBodyForceDrawObject>("S");
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(d->element()->IsActive());
    d->update();
    // The grey look is a shared state set of the workbench hung on the pictogram's transform, so
    // pointer equality is enough to recognise it. Without a state set of its own the pictogram
    // takes the state of the nodes above it, which is its normal look. update() follows each
    // change of the active state because it makes this choice.
    EXPECT_EQ(d->pictogram.transform->getStateSet(), workbench.resources().state_slots[16].get());
    d->element()->SetActive(true);
    d->update();
    EXPECT_EQ(d->pictogram.transform->getStateSet(), nullptr);
}

// ---- joint kinds ----

TEST_F(ConnectionDrawing, AxisJointArrowIsSeventyPixelsInTheFirstFrameAndDoublesWhenLit)
{
    // mark tells whether the arrow carries an arc for turning. Rotational and cylindrical joints
    // turn about their axis and have one; a translational joint only slides and has none.
    const struct {
        const char* text;
        bool mark;
    } cases[] = {
        {"joint J = rotational(A, B, P, ey);\n", true},
        {"joint J = translational(A, B, P, ey);\n", false},
        {"joint J = cylindrical(A, B, P, ey);\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        Load(c.text);
        auto* d = Drawing<AxisJointDrawObject>("J");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->arrow.arrow.arc != nullptr, c.mark);
        EXPECT_TRUE(Group(MekvoraScene::Model, 16)->containsNode(d->axis_transform.get()));
        EXPECT_EQ(d->axis_transform->size, 70);
        EXPECT_EQ(d->axis_transform->size_index, 1u);
        // OSG multiplies row vectors from the left, so the first row of the matrix is the
        // direction that local x is taken to, and the translation is the joint's point P.
        const osg::Matrixd m = d->axis_transform->getMatrix();
        expectNear(m.getTrans(), {1, 2, 3});
        expectNear(osg::Vec3d(m(0, 0), m(0, 1), m(0, 2)), {0, 1, 0});  // local x along ey
        EXPECT_EQ(d->label->getPosition(), osg::Vec3(1, 2, 3));
        workbench.set_highlighted(d);
        // Highlighting doubles the size from 70 to 140 and deselecting brings it back to 70.
        // Checking both ways catches a size that grows with every selection.
        EXPECT_EQ(d->axis_transform->size, 140);
        EXPECT_EQ(Lit("A"), kLit | 255u);
        EXPECT_EQ(Lit("B"), kLit | 0x00FF00u);
        workbench.set_highlighted(nullptr);
        EXPECT_EQ(d->axis_transform->size, 70);
        TearDown();
    }
    SetUp();
}

TEST_F(ConnectionDrawing, AngleJointGlyphsShareOneGeometryAndThickenWhenLit)
{
    Load("joint J = cardan(A, B, P, ez, ey, ex);\n");
    auto* d = Drawing<AngleJointDrawObject>("J");
    ASSERT_NE(d, nullptr) << "cardan drawing";
    // Both transforms hold the same glyph node. Its line width therefore changes in one place for
    // both glyphs, while the size belongs to each transform and has to be doubled twice.
    EXPECT_EQ(d->first_transform->getChild(0), d->glyph.get());
    EXPECT_EQ(d->second_transform->getChild(0), d->glyph.get());
    // Yields 0 when no line width is set, a value that no expectation below accepts, so a missing
    // attribute fails the test instead of crashing it.
    auto width = [&] {
        auto* w = dynamic_cast<osg::LineWidth*>(
            d->glyph->getOrCreateStateSet()->getAttribute(osg::StateAttribute::LINEWIDTH));
        return w ? w->getWidth() : 0.f;
    };
    EXPECT_EQ(width(), 3.f);
    EXPECT_EQ(d->first_transform->size, 100);
    workbench.set_highlighted(d);
    EXPECT_EQ(width(), 4.f);
    EXPECT_EQ(d->first_transform->size, 200);
    EXPECT_EQ(d->second_transform->size, 200);
    workbench.set_highlighted(nullptr);
    EXPECT_EQ(width(), 3.f);
    EXPECT_EQ(d->second_transform->size, 100);
}

TEST_F(ConnectionDrawing, UserJointMarksFreeTurnsAndDashesLockedSlides)
{
    // A revolute user joint: only the turn about z is free.
    Load("node N = node(P, 0, 0, 0);\njoint J = user(A, B, N, noX:, noY:, noZ:, noFiX:, noFiY:, yesFiZ:);\n");
    // There is one arrow per axis, and all three hang under a single axis transform. An arrow
    // shows two things independently: an arc when the turn about its axis is free, and a dashed
    // shaft when the slide along it is locked. In this joint the z arrow alone gets an arc, and
    // all three shafts are dashed.
    auto* d = Drawing<UserJointDrawObject>("J");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->arrows.size(), 3u);
    ASSERT_EQ(d->axis_transforms.size(), 1u);
    const bool marks[3] = {false, false, true};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const AxisArrowGraphic& a = d->arrows[static_cast<std::size_t>(k)]->arrow;
        EXPECT_EQ(a.arc != nullptr, marks[k]);
        auto* set = a.shaft->getStateSet();
        ASSERT_NE(set, nullptr);
        EXPECT_NE(set->getAttribute(osg::StateAttribute::LINESTIPPLE), nullptr);  // every slide locked
    }
    // The y and z arrows hang under fixed turns taking x onto y and z.
    ASSERT_EQ(d->axis_transforms[0]->getNumChildren(), 3u);
    // Children 0 to 2 follow the order x, y, z, so child 2 holds the z arrow. Every arrow is
    // modelled along local x, and this turn brings it onto z.
    auto* turn = dynamic_cast<osg::MatrixTransform*>(d->axis_transforms[0]->getChild(2));
    ASSERT_NE(turn, nullptr);
    expectNear(osg::Vec3d(1, 0, 0) * turn->getMatrix(), {0, 0, 1});
    workbench.set_highlighted(d);
    EXPECT_EQ(d->axis_transforms[0]->size, 140);
}

// ---- every kind through the protocol ----

TEST_F(ConnectionDrawing, EveryKindRegistersHighlightsHidesShowsAndLeavesNoNodeWhenDeleted)
{
    // One text for each way a connection is drawn, run through one fixed sequence: select,
    // recolour, hide, show, select again, delete. A new kind is covered by adding its text,
    // provided the object is named J for a joint or S otherwise.
    const char* texts[] = {
        "force S = spring(A, P, B, Q, 50 [N/m], s0 = 0.5 [m]);\n",
        "joint J = rotational(A, B, P, ey);\n",
        "joint J = cylindrical(A, B, P, ey);\n",
        "joint J = cardan(A, B, P, ez, ey, ex);\n",
        "joint J = ideal(A, B, P, ez, ex);\n",
        "node N = node(P, 0, 0, 0);\njoint J = user(A, B, N, noX:, noY:, noZ:, noFiX:, noFiY:, yesFiZ:);\n",
        "joint J = rack(H, A, B, O, ey, P, ez, R);\n",
        "sensor S = distance(P, Q);\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        SetUp();
        Load(text);
        // The search covers the whole text and not just its start, because the user joint's text
        // begins with the node it needs.
        dmsPassport* object = Find(std::string(text).find("joint J") != std::string::npos ? "J" : "S");
        ASSERT_NE(object, nullptr);
        auto* image = dynamic_cast<dmsImage*>(object);
        // The shared base is enough for every step below, so the sequence needs no knowledge of
        // the kind.
        auto* d = dynamic_cast<DrawObjectCommon*>(image->DrawObject());
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->attached);
        EXPECT_GT(NodesInScene(), 0u);
        workbench.set_highlighted(d);
        EXPECT_TRUE(d->highlighted);
        // A colour change must not end the selection. The sequence goes on to hide the drawing
        // while it is still highlighted.
        image->cachedColor = 0x00123456u;
        d->update_color();
        EXPECT_TRUE(d->highlighted);
        image->cachedVisible = false;
        d->attach();
        EXPECT_FALSE(d->highlighted);
        // Exactly 0, so no label, pictogram or second shaft may stay behind when the drawing is
        // taken out of its groups.
        EXPECT_EQ(NodesInScene(), 0u);
        image->cachedVisible = true;
        d->attach();
        EXPECT_TRUE(d->attached);
        EXPECT_GT(NodesInScene(), 0u);
        // Selected again so that the deletion meets a highlighted drawing. After DropDrawObject d
        // dangles; the checks that follow ask the workbench and the recorders instead: the
        // selection must be empty and both bodies dark.
        workbench.set_highlighted(d);
        image->DropDrawObject();
        EXPECT_EQ(NodesInScene(), 0u);
        EXPECT_EQ(workbench.highlighted(), nullptr);
        EXPECT_EQ(Lit("A"), 0u);
        EXPECT_EQ(Lit("B"), 0u);
        TearDown();
    }
    SetUp();
}

// ---- distance ----

TEST_F(ConnectionDrawing, DistanceLinkJoinsTheClosestPointsWithTheLabelAtItsMiddle)
{
    Load("sensor S = distance(P, Q);\n");
    auto* d = Drawing<DistanceDrawObject>("S");
    ASSERT_NE(d, nullptr);
    // hidden goes with the node masks: a full mask lets every traversal visit the link, while mask
    // 0 keeps it from being drawn.
    EXPECT_FALSE(d->hidden);
    EXPECT_TRUE(Group(MekvoraScene::Model, 17)->containsNode(d->link.root.get()));
    EXPECT_TRUE(Group(MekvoraScene::Labels, 11)->containsNode(d->label.get()));
    // P (1, 2, 3) and Q (4, 6, 3): 5 m apart.
    EXPECT_EQ(vertex(d->link.line.get(), 0), osg::Vec3(1, 2, 3));
    EXPECT_EQ(vertex(d->link.line.get(), 1), osg::Vec3(4, 6, 3));
    // The middle of P and Q: (1 + 4) / 2 = 2.5, (2 + 6) / 2 = 4, and z stays 3.
    EXPECT_EQ(d->label->getPosition(), osg::Vec3(2.5f, 4, 3));
    EXPECT_EQ(d->link.root->getNodeMask(), ~0u);
}

TEST(ForcePictograms, EveryDrawnForceKindHasItsImage)
{
    // Outside the fixture the test makes its own workbench. It need not be current, since
    // LoadPictogram is given the resources directly.
    GraphicsWorkbench workbench;
    for (const char* name : {"damper_complex",
                             "damper_rotate",
                             "damper_simple",
                             "damper_trans",
                             "generalize",
                             "force_sensor",
                             "moment_sensor",
                             "friction_rotate",
                             "friction_trans",
                             "trans_real",
                             "rotate_real",
                             "spring_simple_force",
                             "spring_rotate",
                             "spring_rotate_moment",
                             "spring_simple",
                             "spring_trans",
                             "spring_trans_force",
                             "force_vector",
                             "moment_vector",
                             "stabilizer",
                             "beam_resistant",
                             "silentblock",
                             "point_line_1",
                             "point_line_2",
                             "aero1",
                             "aero2",
                             "aero3",
                             "aero4",
                             "aero5",
                             "aero6",
                             "aero7",
                             "aero8"}) {
        SCOPED_TRACE(name);
        // Loading each image by name finds a file that is missing or misnamed, which in use would
        // show only when an element of that kind is drawn.
        osg::ref_ptr<osg::Image> image =
            LoadPictogram(workbench.resources(), std::string(":/Workbench/pictograms/forces/") + name + ".png");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->s(), 40);
        EXPECT_EQ(image->t(), 40);
    }
}

TEST_F(ConnectionDrawing, CoincidentClosestPointsHideTheDistanceDrawing)
{
    // P2 has the coordinates of P, so the distance is 0. A spring between coincident points is
    // still drawn on its point, but a distance drawing masks out both its link and its label.
    Load("point P2 = point(1 [m], 2 [m], 3 [m]);\nsensor S = distance(P, P2);\n");
    auto* d = Drawing<DistanceDrawObject>("S");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->hidden);
    EXPECT_EQ(d->link.root->getNodeMask(), 0u);
    EXPECT_EQ(d->label->getNodeMask(), 0u);
}

TEST_F(ConnectionDrawing, GearPairOnOpposedAxesGetsWheelsOfTheRatio)
{
    // Axes along +z and -z, 0.3 apart, ratio 2: external mesh, r1 = 0.3 / 3, r2 = 2 r1.
    Load("point Y3 = point(0 [m], 0.3 [m], 0 [m]);\nscalar two = 2;\n"
         "joint J = wheelGear(A, O, ez, B, Y3, mz, two);\n");
    // The text places the shafts at O and Y3, which is 0.3 along y, with axis directions ez and
    // mz. The sum of the radii must fill that gap: 0.1 + 0.2 = 0.3.
    auto* d = Drawing<GearJointDrawObject>("J");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->second_wheel, nullptr);
    EXPECT_NEAR(d->wheel_radii[0], 0.1, 1e-9);
    EXPECT_NEAR(d->wheel_radii[1], 0.2, 1e-9);
    // The wheel is built about its own origin and moved into place by its transform, so the length
    // of a rim vertex is the radius itself.
    EXPECT_NEAR(vertex(d->second_wheel.get(), 0).length(), 0.2, 1e-6);
    EXPECT_TRUE(Group(MekvoraScene::Model, 16)->containsNode(d->second_wheel_transform.get()));
    expectNear(d->second_wheel_transform->getMatrix().getTrans(), {0, 0.3, 0});
    // The same arrow at both shafts.
    EXPECT_EQ(d->axis_transforms[0]->getChild(0), d->axis_transforms[1]->getChild(0));
    workbench.set_highlighted(d);
    // As with the cardan glyph, 0 stands for a missing attribute. The wheel's lines go from 3 to 5
    // when lit and return to 3.
    auto width = [](osg::Geometry* g) {
        auto* w = dynamic_cast<osg::LineWidth*>(g->getOrCreateStateSet()->getAttribute(osg::StateAttribute::LINEWIDTH));
        return w ? w->getWidth() : 0.f;
    };
    EXPECT_EQ(width(d->second_wheel.get()), 5.f);
    EXPECT_EQ(d->axis_transforms[1]->size, 140);
    EXPECT_EQ(Lit("A"), kLit | 255u);
    EXPECT_EQ(Lit("B"), kLit | 0x00FF00u);
    workbench.set_highlighted(nullptr);
    EXPECT_EQ(width(d->second_wheel.get()), 3.f);
}

TEST_F(ConnectionDrawing, RackShowsItsPitchCircleAndLightsOnlyTheHousing)
{
    Load("joint J = rack(H, A, B, O, ey, P, ez, R);\n");
    auto* d = Drawing<GearJointDrawObject>("J");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->pitch_circle, nullptr);
    // The circle is built about its own origin, so the distance of its first vertex is the pitch
    // radius, 0.05, which the joint takes from R in the scene text.
    EXPECT_NEAR(vertex(d->pitch_circle.get(), 0).length(), 0.05, 1e-7);
    EXPECT_TRUE(Group(MekvoraScene::Model, 16)->containsNode(d->circle_transform.get()));
    expectNear(d->axis_transforms[1]->getMatrix().getTrans(), {1, 2, 3});  // the rack axis through P
    workbench.set_highlighted(d);
    // The rack names three bodies, yet one alone lights up, and in the first body's red. A and B
    // are checked for 0 because other joints light exactly those two.
    EXPECT_EQ(Lit("H"), kLit | 255u);
    EXPECT_EQ(Lit("A"), 0u);
    EXPECT_EQ(Lit("B"), 0u);
}

// ---- one-body forces, stabilizer, point-line force ----

TEST_F(ConnectionDrawing, ForceVectorSitsOnItsPointWithoutALine)
{
    Load("scalar ten = 10 [N];\nforce F = force(A, P, ex, ten, list());\n");
    auto* d = Drawing<StarForceDrawObject>("F");
    ASSERT_NE(d, nullptr);
    // count is the number of spokes. Vertices 0 to count - 1 are their outer ends, and the vertex
    // at index count is the hub, the mean of those ends. With one spoke the hub falls on the point
    // itself, so the segment has no length and no line is seen.
    ASSERT_EQ(d->polyline.count, 1u);
    EXPECT_EQ(vertex(d->polyline.lines.get(), 0), osg::Vec3(1, 2, 3));
    EXPECT_EQ(vertex(d->polyline.lines.get(), 1), osg::Vec3(1, 2, 3));
    expectNear(d->pictogram.transform->getMatrix().getTrans(), {1, 2, 3});
    EXPECT_EQ(d->label->getPosition(), osg::Vec3(1, 2, 3));
    // No body lights up.
    workbench.set_highlighted(d);
    // The drawing counts as highlighted although it passes nothing on to the body it acts on.
    EXPECT_TRUE(d->highlighted);
    EXPECT_EQ(Lit("A"), 0u);
}

TEST_F(ConnectionDrawing, PointLinePathHasTwentySamplesPerKnotInterval)
{
    Load("body B1 = body();\nbody B2 = body();\nbody B3 = body();\n"
         "point F0 = point(1.2 [m], 0.1 [m], 0 [m]);\npoint L0 = point(0 [m], 0 [m], 0 [m]);\n"
         "point L1 = point(1 [m], 0 [m], 0 [m]);\npoint L2 = point(2 [m], 0 [m], 0 [m]);\n"
         "point L3 = point(3 [m], 0 [m], 0 [m]);\nbody B1 < (F0);\nbody B2 < (L0, L1);\nbody B3 < (L2, L3);\n"
         "list LP = list(L0, L1, L2, L3);\nfunction fk(d[m]) = 1000 [N/m] * #d;\n"
         "force S = forcePointLine1(F0, LP, fk, list());\n");
    auto* d = Drawing<PointLineDrawObject>("S");
    ASSERT_NE(d, nullptr);
    // The drawing's style holds the number of path points as an int, and any_cast throws if
    // another type is stored. The later tests show this number deciding whether a check keeps the
    // drawing or makes a new one.
    EXPECT_EQ(std::any_cast<int>(d->draw_style), 4);
    ASSERT_EQ(d->path_geometry->getVertexArray()->getNumElements(), 61u);  // 20 (4 - 1) + 1
    // A straight path through points 1 m apart: the knots at vertices 0, 20, 40, 60.
    expectNear(vertex(d->path_geometry.get(), 0), {0, 0, 0});
    expectNear(vertex(d->path_geometry.get(), 20), {1, 0, 0});
    expectNear(vertex(d->path_geometry.get(), 40), {2, 0, 0});
    expectNear(vertex(d->path_geometry.get(), 60), {3, 0, 0});
    expectNear(d->point_marker_transform->getMatrix().getTrans(), {1.2, 0.1, 0});
    EXPECT_TRUE(Group(MekvoraScene::Model, 17)->containsNode(d->path_geometry.get()));
    EXPECT_TRUE(Group(MekvoraScene::Model, 17)->containsNode(d->point_marker_transform.get()));
    workbench.set_highlighted(d);
    // The marker at the loaded point changes its look by swapping between two shared state sets of
    // the workbench, one for the lit and one for the normal state, so pointers are compared and
    // not colours.
    EXPECT_EQ(d->point_marker_transform->getStateSet(), workbench.resources().state_slots[3].get());
    workbench.set_highlighted(nullptr);
    EXPECT_EQ(d->point_marker_transform->getStateSet(), workbench.resources().state_slots[1].get());
}

TEST_F(ConnectionDrawing, StabilizerSpokesMeetAtTheMeanOfItsAttachmentPoints)
{
    Load("body B1 = body();\nbody B2 = body();\nbody B3 = body();\nbody B4 = body();\n"
         "point S1 = point(0.3 [m], 0.5 [m], 0 [m]);\npoint S2 = point(0 [m], 0.5 [m], 0 [m]);\n"
         "point S3 = point(0 [m], -0.5 [m], 0 [m]);\n"
         "force T = stabilizer(B1, S1, B2, S2, B3, S3, B4, 0.02 [m], 2.1e11 [N/m2], 0.3);\n");
    auto* d = Drawing<StarForceDrawObject>("T");
    ASSERT_NE(d, nullptr);
    // The text gives four bodies but only three points; the fourth attachment comes from the
    // element itself. The expected positions are therefore read from its blocks and not written
    // out.
    ASSERT_EQ(d->polyline.count, 4u);
    ASSERT_EQ(d->element()->Blocks().size(), 4u);
    // The spokes end on the four attachment points the element's blocks hold; the hub is their mean.
    osg::Vec3d sum;
    for (int i = 0; i < 4; ++i) {
        const Vector3& p = d->element()->Block(i).globalPoint();
        expectNear(vertex(d->polyline.lines.get(), static_cast<unsigned>(i)), {p.x, p.y, p.z});
        sum += osg::Vec3d(p.x, p.y, p.z);
    }
    // Index 4 is the hub, right after the four outer ends 0 to 3. The pictogram sits on it as
    // well, while the label stays at the first point S1.
    expectNear(vertex(d->polyline.lines.get(), 4), sum / 4);
    expectNear(d->pictogram.transform->getMatrix().getTrans(), sum / 4);
    expectNear(d->label->getPosition(), {0.3, 0.5, 0});
}

namespace {

// A beam 1 m long along x whose 0.01 m square section lies in the plane x = 0.
const char* kBeam =
    "body B1 = body();\nbody B2 = body();\n"
    "point P1 = point(0 [m], 0 [m], 0 [m]);\npoint P2 = point(1 [m], 0 [m], 0 [m]);\n"
    "point Q1 = point(0 [m], -0.005 [m], -0.005 [m]);\npoint Q2 = point(0 [m], 0.005 [m], -0.005 [m]);\n"
    "point Q3 = point(0 [m], 0.005 [m], 0.005 [m]);\npoint Q4 = point(0 [m], -0.005 [m], 0.005 [m]);\n"
    "list SQ = list(Q1, Q2, Q3, Q4, Q1);\nline L = polyLine(SQ);\n";

}  // namespace

TEST_F(ConnectionDrawing, BeamShowsTheEdgesOfItsExtrudedSectionBesideItsLink)
{
    // This comes before Load because it replaces the store; text read earlier would be lost.
    UseKernelSession();
    Load(std::string(kBeam) + "force S = beam(B1, P1, B2, P2, L, 2.1e11 [N/m2], 0.3);\n");
    auto* d = Drawing<BeamDrawObject>("S");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(Group(MekvoraScene::Model, 17)->containsNode(d->beam_geometry.get()));
    EXPECT_TRUE(Group(MekvoraScene::Model, 17)->containsNode(d->link.root.get()));
    // The square section extruded along the beam: a box of 1 x 0.01 x 0.01 m with its twelve straight edges.
    auto* v = static_cast<osg::Vec3Array*>(d->beam_geometry->getVertexArray());
    ASSERT_NE(v, nullptr);
    // A single primitive set holds all edges as separate segments. Twelve edges with two indices
    // each make at least 24; an edge split into shorter pieces gives more and is accepted too.
    ASSERT_EQ(d->beam_geometry->getNumPrimitiveSets(), 1u);
    EXPECT_GE(d->beam_geometry->getPrimitiveSet(0)->getNumIndices(), 24u);
    osg::BoundingBox box;
    for (const osg::Vec3& p : *v)
        box.expandBy(p);
    expectNear(box._min, {0, -0.005, -0.005});
    expectNear(box._max, {1, 0.005, 0.005});
    // Every vertex lies on one of the box's edges: two of its coordinates at their bounds.
    for (const osg::Vec3& p : *v) {
        // Each true comparison counts 1. A corner scores 3, a point along an edge 2, such as (0.5,
        // 0.005, -0.005), and a point inside a face only 1, which fails. Taking absolute values of
        // y and z works because the section is centred on the x axis; x is compared with its own
        // ends 0 and 1.
        const int onBounds = (std::abs(std::abs(p.y()) - 0.005f) < 1e-6f) +
                             (std::abs(std::abs(p.z()) - 0.005f) < 1e-6f) +
                             (std::abs(p.x()) < 1e-6f || std::abs(p.x() - 1) < 1e-6f);
        EXPECT_GE(onBounds, 2) << p.x() << " " << p.y() << " " << p.z();
    }
    expectNear(vertex(d->link.line.get(), 0), {0, 0, 0});
    expectNear(vertex(d->link.line.get(), 1), {1, 0, 0});
    expectNear(d->pictogram.transform->getMatrix().getTrans(), {0.5, 0, 0});
    // Highlighting colours the edges with the link and leaves the bodies alone.
    workbench.set_highlighted(d);
    // A colour change gives the geometry a new colour array: each is read after its change.
    const auto* colours = static_cast<osg::Vec4Array*>(d->beam_geometry->getColorArray());
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ((*colours)[0], osg::Vec4(1, 0, 0, 1));
    workbench.set_highlighted(nullptr);
    colours = static_cast<osg::Vec4Array*>(d->beam_geometry->getColorArray());
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ((*colours)[0], ColorRefToVec4(d->color, 1));
}

TEST_F(ConnectionDrawing, BeamShapeStaysWhereItWasMadeWhileTheLinkFollowsTheBodies)
{
    UseKernelSession();
    Load(std::string(kBeam) + "force S = beam(B1, P1, B2, P2, L, 2.1e11 [N/m2], 0.3);\n");
    auto* d = Drawing<BeamDrawObject>("S");
    ASSERT_NE(d, nullptr);
    // A copy and not a reference, so that it keeps the box as it was before update().
    const osg::BoundingBox before = d->beam_geometry->getBoundingBox();
    // The second attachment moves as its body would in a run.
    auto* e = d->element();
    // The frame is moved directly in the block, without a run and without checking the element
    // again. The expected end of the link is then read from the same block, so the test asks just
    // that the link follows the element. The extruded shape is made once, and its box must not
    // change.
    e->Block(1).Motion().globalFrame.origin = Vector3{1, 0.2, 0};
    d->update();
    expectNear(vertex(d->link.line.get(), 1),
               {e->Block(1).globalPoint().x, e->Block(1).globalPoint().y, e->Block(1).globalPoint().z});
    const osg::BoundingBox after = d->beam_geometry->getBoundingBox();
    expectNear(after._min, before._min);
    expectNear(after._max, before._max);
}

TEST_F(ConnectionDrawing, PointLinePathWithAnotherPointCountIsMadeAgainAtTheCheck)
{
    // L4 already lies on B3 but is left out of LP, so the path starts with four points and can
    // gain a fifth without any more text being read.
    Load("body B1 = body();\nbody B2 = body();\nbody B3 = body();\n"
         "point F0 = point(1.2 [m], 0.1 [m], 0 [m]);\npoint L0 = point(0 [m], 0 [m], 0 [m]);\n"
         "point L1 = point(1 [m], 0 [m], 0 [m]);\npoint L2 = point(2 [m], 0 [m], 0 [m]);\n"
         "point L3 = point(3 [m], 0 [m], 0 [m]);\npoint L4 = point(4 [m], 0 [m], 0 [m]);\n"
         "body B1 < (F0);\nbody B2 < (L0, L1);\nbody B3 < (L2, L3, L4);\n"
         "list LP = list(L0, L1, L2, L3);\nfunction fk(d[m]) = 1000 [N/m] * #d;\n"
         "force S = forcePointLine1(F0, LP, fk, list());\n");
    auto* e = dynamic_cast<dmsForceElement*>(Find("S"));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(Drawing<PointLineDrawObject>("S"), nullptr);
    // The path gains its fifth point: the check makes a drawing of 20 (5 - 1) + 1 vertices.
    dmsPassport* elements = dynamic_cast<dmsPassport*>(Find("LP"))->GetParamRaw(0);
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(elements->SlotCount(), 4);
    // Adds one slot at the end; with four slots filled, the new one has index 4.
    elements->GrowParameters(1);
    ASSERT_TRUE(elements->SetParam(4, Find("L4")));
    // The list takes its new element at its own check, then the element is checked.
    ASSERT_TRUE(Find("LP")->Update());
    ASSERT_TRUE(e->Verify());
    // Looked up anew, because a changed point count makes the check replace the drawing, and a
    // pointer taken before Verify() would be stale.
    auto* d = Drawing<PointLineDrawObject>("S");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::any_cast<int>(d->draw_style), 5);
    ASSERT_EQ(d->path_geometry->getVertexArray()->getNumElements(), 81u);
    EXPECT_TRUE(d->attached);
    EXPECT_TRUE(Group(MekvoraScene::Model, 17)->containsNode(d->path_geometry.get()));
    expectNear(vertex(d->path_geometry.get(), 80), {4, 0, 0});
}

TEST_F(ConnectionDrawing, PointLineDrawingStaysWhileTheKnotCountStaysAndKeepsItsHighlight)
{
    // LP names three of the four points on B2, so the path starts with 41 vertices and L3 is in
    // reserve for the second half of the test.
    Load("body B1 = body();\nbody B2 = body();\n"
         "point F0 = point(1.2 [m], 0.1 [m], 0 [m]);\npoint L0 = point(0 [m], 0 [m], 0 [m]);\n"
         "point L1 = point(1 [m], 0 [m], 0 [m]);\npoint L2 = point(2 [m], 0 [m], 0 [m]);\n"
         "point L3 = point(3 [m], 0 [m], 0 [m]);\n"
         "body B1 < (F0);\nbody B2 < (L0, L1, L2, L3);\n"
         "list LP = list(L0, L1, L2);\nfunction fk(d[m]) = 1000 [N/m] * #d;\n"
         "force S = forcePointLine1(F0, LP, fk, list());\n");
    auto* e = dynamic_cast<dmsForceElement*>(Find("S"));
    ASSERT_NE(e, nullptr);
    auto* first = Drawing<PointLineDrawObject>("S");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::any_cast<int>(first->draw_style), 3);
    workbench.set_highlighted(first);
    ASSERT_TRUE(first->highlighted);
    // Checked again with the same three knots: the same drawing, still highlighted, once in the registry.
    ASSERT_TRUE(e->Verify());
    // Pointer equality shows that the check kept the drawing. Making a new one for an unchanged
    // count would at the least force the highlight to be carried over.
    EXPECT_EQ(Drawing<PointLineDrawObject>("S"), first);
    EXPECT_EQ(workbench.highlighted(), first);
    EXPECT_TRUE(first->highlighted);
    // Exactly once: 0 would mean the check dropped the drawing from the registry, and 2 that it
    // registered it again.
    EXPECT_EQ(std::count(workbench.registered().begin(), workbench.registered().end(), first), 1);
    EXPECT_EQ(first->path_geometry->getVertexArray()->getNumElements(), 41u);
    // A fourth knot: a new drawing of 20 (4 - 1) + 1 vertices takes the highlight over.
    dmsPassport* elements = dynamic_cast<dmsPassport*>(Find("LP"))->GetParamRaw(0);
    ASSERT_NE(elements, nullptr);
    elements->GrowParameters(1);
    // Three slots were filled, so the new one has index 3. LP has to be updated before the element
    // is verified, since the element takes its path points from the list.
    ASSERT_TRUE(elements->SetParam(3, Find("L3")));
    ASSERT_TRUE(Find("LP")->Update());
    ASSERT_TRUE(e->Verify());
    auto* second = Drawing<PointLineDrawObject>("S");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::any_cast<int>(second->draw_style), 4);
    EXPECT_EQ(second->path_geometry->getVertexArray()->getNumElements(), 61u);
    // The workbench itself must point to the new drawing. If just the drawing's own flag were
    // carried over, the next deselection would go to the old one.
    EXPECT_EQ(workbench.highlighted(), second);
    EXPECT_TRUE(second->highlighted);
    EXPECT_EQ(std::count(workbench.registered().begin(), workbench.registered().end(), second), 1);
    expectNear(vertex(second->path_geometry.get(), 60), {3, 0, 0});
}

TEST_F(ConnectionDrawing, SelectingABodyHighlightsTheThreePointsFixedOnItAndDeselectingRestoresThem)
{
    // The makers are set for the whole process, not for this fixture, so the end of the test has
    // to take them out again. They must be in place before Load, which has the objects drawn.
    InstallDrawObjectMakers();
    Load("body K = body();\npoint P1 = point(1 [m], 0 [m], 0 [m]);\npoint P2 = point(0 [m], 1 [m], 0 [m]);\n"
         "point P3 = point(0 [m], 0 [m], 1 [m]);\npoint Free = point(1 [m], 1 [m], 1 [m]);\nbody K < (P1, P2, P3);\n");
    auto* body = dynamic_cast<dmsImage*>(Find("K"));
    ASSERT_NE(body, nullptr);
    // K is not among the bodies that get a recorder, so this is the drawing the installed maker
    // gave it, and its own highlight code runs.
    DrawObjectBase* composite = body->DrawObject();
    ASSERT_NE(dynamic_cast<BodyDrawObject*>(composite), nullptr);
    PointDrawObject* fixed[] = {Drawing<PointDrawObject>("P1"), Drawing<PointDrawObject>("P2"),
                                Drawing<PointDrawObject>("P3")};
    // The control case: this point lies on no body and must stay dark while K is selected.
    auto* free = Drawing<PointDrawObject>("Free");
    ASSERT_TRUE(fixed[0] && fixed[1] && fixed[2] && free);
    workbench.set_highlighted(composite);
    for (PointDrawObject* p : fixed) {
        EXPECT_TRUE(p->highlighted);
        EXPECT_EQ(p->label->getColor(), osg::Vec4(1, 0, 0, 1));
    }
    EXPECT_FALSE(free->highlighted);
    workbench.set_highlighted(nullptr);
    // Each point returns to its own colour, not to one shared value, and its dot gives up the
    // state set it had while lit.
    for (PointDrawObject* p : fixed) {
        EXPECT_FALSE(p->highlighted);
        EXPECT_EQ(p->label->getColor(), ColorRefToVec4(p->color, 1));
        EXPECT_EQ(p->dot->getStateSet(), nullptr);
    }
    // The model goes first, then every kind gets an empty maker, so tests that run later in the
    // same process start without makers.
    store.reset();
    for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
        SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
}

TEST_F(ConnectionDrawing, DeletingASelectedBodyDarkensThePointsFixedOnIt)
{
    InstallDrawObjectMakers();
    Load("body K = body();\npoint P1 = point(1 [m], 0 [m], 0 [m]);\npoint P2 = point(0 [m], 1 [m], 0 [m]);\n"
         "body K < (P1, P2);\n");
    auto* body = dynamic_cast<dmsImage*>(Find("K"));
    ASSERT_NE(body, nullptr);
    PointDrawObject* fixed[] = {Drawing<PointDrawObject>("P1"), Drawing<PointDrawObject>("P2")};
    ASSERT_TRUE(fixed[0] && fixed[1]);
    // The points are lit through the body and not selected themselves, so deleting the body has to
    // darken them; the workbench knows only the body's drawing.
    workbench.set_highlighted(body->DrawObject());
    for (PointDrawObject* p : fixed)
        ASSERT_TRUE(p->highlighted);
    // The points outlive the body and show their own colours again.
    ASSERT_TRUE(store->DeleteObject(body));
    EXPECT_EQ(Find("K"), nullptr);
    EXPECT_EQ(workbench.highlighted(), nullptr);
    for (const char* name : {"P1", "P2"}) {
        SCOPED_TRACE(name);
        // Fetched again by name, which also shows that the points and their drawings are still
        // there after the body has been deleted.
        auto* p = Drawing<PointDrawObject>(name);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->highlighted);
        EXPECT_EQ(p->label->getColor(), ColorRefToVec4(p->color, 1));
        EXPECT_EQ(p->dot->getStateSet(), nullptr);
    }
    store.reset();
    for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
        SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
}

TEST(JointPictograms, EveryDrawnJointKindHasItsImage)
{
    // A workbench of its own, as in the test of the force images; the joint images lie in a
    // separate folder and must have the same 40 by 40 size.
    GraphicsWorkbench workbench;
    for (const char* name : {"cardan", "cardan_trans", "cylindrical", "differential", "ideal", "ideal_trans", "rack",
                             "rack_wheel", "reduction", "rot_exchange", "rotational", "screw", "sphere_sphere",
                             "spherical", "translational", "user", "unknown_1"}) {
        SCOPED_TRACE(name);
        osg::ref_ptr<osg::Image> image =
            LoadPictogram(workbench.resources(), std::string(":/Workbench/pictograms/joints/") + name + ".png");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->s(), 40);
        EXPECT_EQ(image->t(), 40);
    }
}
