// The plane constructions read from model text: their frames, their display settings and messages.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Rotation.h"
#include "geometry/construction/PlaneGeometry.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

namespace {

using namespace vectorplane_test;

// Plane definitions written in the model language are read into a fresh VectorPlaneModel, and the
// planes they produce are compared with frames, display settings and message codes worked out by
// hand. The usual path is Read, then PlaneNamed, then BringUpToDate, and only after that is the
// frame looked at. Cases the text cannot express create the object directly, hang it under the
// model's root, fill its slots with SetParam and call Rebuild. Message codes accumulate in the
// model between steps, so ClearCodes separates the setup from the step being judged. Axes are
// compared as matrix columns: 0 is X, 1 is Y and 2 is the normal.
void ExpectAxes(const Matrix3& axes, const Vector3& x, const Vector3& y, const Vector3& z)
{
    ExpectNear(axes.column(0), x);
    ExpectNear(axes.column(1), y);
    ExpectNear(axes.column(2), z);
}

TEST(Plane, NormalAndDistance)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read("vector z = vector(0, 0, 1); vector x = vector(1, 0, 0);"
                         "plane p = plane(z, 2 [m]); plane q = plane(x, 0);"),
              0);
    dmsPlane* p = model.PlaneNamed("p");
    ASSERT_TRUE(p->BringUpToDate());
    ExpectNear(p->frame.origin, {0, 0, 2});
    // The normal is the global Z, so the default X can stay the global X and the axes come out as
    // the identity; the distance 2 along (0,0,1) gives the origin.
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(p->frame, CoordinateFrame{{0, 0, 2}, Matrix3::identity()}, 1e-15));
    // The default X is parallel to the normal: Y = n x (0,1,0) = (0,0,1), X = Y x Z = (0,1,0).
    dmsPlane* q = model.PlaneNamed("q");
    ASSERT_TRUE(q->BringUpToDate());
    ExpectAxes(q->frame.axes, {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_TRUE(model.Codes().empty());
    // Without "l1" and "l2" the display rectangle is 1 m by 1 m, with a 2 x 2 grid and lines drawn.
    EXPECT_EQ(p->sizeX, 1.0);
    EXPECT_EQ(p->sizeY, 1.0);
    EXPECT_EQ(p->gridCountX, 2);
    // Reading alone has to set these fields, for the definition names no display key at all.
    EXPECT_EQ(p->surfaceStyle, 1);
}

TEST(Plane, ThreePointsAndAPointWithANormal)
{
    VectorPlaneModel model;
    model.AddPoint("O", {0, 0, 0});
    model.AddPoint("A", {1, 0, 0});
    model.AddPoint("B", {0, 1, 0});
    model.AddPoint("C", {2, 0, 0});
    model.AddPoint("Q", {3, 4, 5});
    // planePPP puts the origin in its first point, X towards the second and the normal along OA x
    // OB = (0,0,1). planePV takes its point as origin and the optional axisX as the direction of
    // X.
    ASSERT_EQ(model.Read("plane p = planePPP(O, A, B); vector n = vector(0, 1, 1); vector ax = vector(1, 0, 0);"
                         "plane pv = planePV(Q, n, axisX = ax);"),
              0);
    dmsPlane* p = model.PlaneNamed("p");
    ASSERT_TRUE(p->BringUpToDate());
    ExpectNear(p->frame.origin, {0, 0, 0});
    ExpectAxes(p->frame.axes, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    dmsPlane* pv = model.PlaneNamed("pv");
    ASSERT_TRUE(pv->BringUpToDate());
    ExpectNear(pv->frame.origin, {3, 4, 5});
    const double r = 1.0 / std::sqrt(2.0);
    // The normal (0,1,1) is normalised to (0,r,r). The given X is already perpendicular to it, so
    // it is kept, and Y = Z x X = (0,r,-r).
    ExpectAxes(pv->frame.axes, {1, 0, 0}, {0, r, -r}, {0, r, r});

    model.ClearCodes();
    // O, A and C lie on one line, so OA x OC is zero and there is no normal. The refusal is
    // recognised by message (12,3); of the return value it is only asked that it is not -2.
    ASSERT_NE(model.Read("plane bad = planePPP(O, A, C);"), -2);
    EXPECT_TRUE(model.Logged(12, 3));
}

// Three points a millimetre apart make a plane.
TEST(Plane, ThreePointsAMillimetreApart)
{
    VectorPlaneModel model;
    model.AddPoint("O", {1, 2, 3});
    model.AddPoint("A", {1, 2.001, 3});
    model.AddPoint("B", {1, 2, 3.001});
    // The edges are 0.001 long, so their cross product is (1e-6, 0, 0). A test for points on one
    // line that compared this raw length with a coarser limit would refuse a perfectly good plane.
    ASSERT_EQ(model.Read("plane p = planePPP(O, A, B);"), 0);
    dmsPlane* p = model.PlaneNamed("p");
    ASSERT_TRUE(p->BringUpToDate());
    EXPECT_FALSE(model.Logged(12, 3));
    ExpectNear(p->frame.origin, {1, 2, 3});
    ExpectNear(p->frame.axes.column(2), {1, 0, 0});
}

TEST(Plane, AnAxisXAlongTheNormalNamesBothObjects)
{
    VectorPlaneModel model;
    // "down" is antiparallel to the normal and twice as long, so nothing of it is left in the
    // plane to serve as X. The opposite sign and the length must not hide that.
    model.Read("vector z = vector(0, 0, 1); vector down = vector(0, 0, -2); plane p = plane(z, 1, axisX = down);");
    ASSERT_TRUE(model.Logged(12, 4));
    const LogMessage* found = nullptr;
    // There is no break, so the latest matching entry wins.
    for (const LogMessage& m : MessageLog::instance().entries())
        if (m.group == 12 && m.code == 4)
            found = &m;
    if (found) {
        // The order of the arguments matters to the message text: the plane being built comes
        // first, then the vector that cannot be its X axis.
        ASSERT_EQ(found->args.size(), 2u);
        EXPECT_EQ(found->args[0], "p");
        EXPECT_EQ(found->args[1], "down");
    }
}

// One row of the display table: the keys to append, the expected code, and the results, which are
// compared only when the code is {0, 0}. Refused rows carry zeros there as fillers.
struct DisplayCase {
    const char* keys;          // appended to "plane p = plane(z, 0"
    std::pair<int, int> code;  // {0, 0}: accepted
    int gridCountX;
    double sizeX;
};

TEST(Plane, DisplayParametersAreCheckedBeforeTheyAreUsed)
{
    // Fractional grid counts are rounded up: 2.2 gives 3, where rounding to nearest would give 2.
    // After that at least 2 is needed, so 1, 0 and -7 give (12,5). A wrong dimension has its own
    // code for counts (12,1) and for lengths (12,0), while sizes that are zero, negative or huge,
    // and a huge count, give (5,1). The key not named keeps its default, 2 or 1.0.
    const DisplayCase cases[] = {
        {", n1 = 2.2", {0, 0}, 3, 1.0},    {", n1 = 1.5", {0, 0}, 2, 1.0},   {", n1 = 1", {12, 5}, 0, 0},
        {", n1 = 0", {12, 5}, 0, 0},       {", n1 = -7", {12, 5}, 0, 0},     {", n1 = 2 [m]", {12, 1}, 0, 0},
        {", n1 = 1e12", {5, 1}, 0, 0},     {", l1 = 3 [m]", {0, 0}, 2, 3.0}, {", l1 = 250 [mm]", {0, 0}, 2, 0.25},
        {", l1 = 1 [deg]", {12, 0}, 0, 0}, {", l1 = 0", {5, 1}, 0, 0},       {", l1 = -1", {5, 1}, 0, 0},
        {", l1 = 1e20", {5, 1}, 0, 0},
    };
    for (const DisplayCase& c : cases) {
        VectorPlaneModel model;
        const std::string text = std::string("vector z = vector(0, 0, 1); plane p = plane(z, 0") + c.keys + ");";
        // The return value is left alone because the table mixes accepted and refused texts.
        model.Read(text);
        dmsPlane* p = model.PlaneNamed("p");
        if (c.code.first == 0) {
            ASSERT_NE(p, nullptr) << text;
            EXPECT_TRUE(model.Codes().empty()) << text;
            EXPECT_EQ(p->gridCountX, c.gridCountX) << text;
            EXPECT_DOUBLE_EQ(p->sizeX, c.sizeX) << text;
        } else {
            EXPECT_TRUE(model.Logged(c.code.first, c.code.second)) << text;
            // A refused definition may leave no plane behind. If there is one, Verify has to
            // refuse it again, so that the bad value cannot slip through on a later check.
            if (p) {
                EXPECT_FALSE(p->Verify()) << text;
            }
        }
    }
}

// The keys of one definition and the three style numbers the plane must hold after reading.
struct StyleCase {
    const char* keys;
    int surface, point, line;
};

TEST(Plane, StylesFromTheirFlags)
{
    const StyleCase cases[] = {
        {"", 1, 0, 0},
        {", surfaceStyle = tileStyle:", 2, 0, 0},
        {", surfaceStyle = lineStyle:", 1, 0, 0},
        {", surfaceStyle = pointStyle:, pointStyle = cross:", 0, 1, 0},
        {", pointStyle = thickdot:, lineStyle = dashdot:", 1, 2, 3},
        {", lineStyle = dashdotdot:", 1, 0, 4},
        {", lineStyle = solid1:", 1, 0, 0},
    };
    for (const StyleCase& c : cases) {
        VectorPlaneModel model;
        const std::string text = std::string("vector z = vector(0, 0, 1); plane p = plane(z, 0") + c.keys + ");";
        ASSERT_EQ(model.Read(text), 0) << text;
        dmsPlane* p = model.PlaneNamed("p");
        ASSERT_NE(p, nullptr) << text;
        EXPECT_EQ(p->surfaceStyle, c.surface) << text;
        EXPECT_EQ(p->pointStyle, c.point) << text;
        EXPECT_EQ(p->lineStyle, c.line) << text;
    }
}

TEST(Plane, MovedTurnedAndReferenced)
{
    VectorPlaneModel model;
    model.AddPoint("C", {0, 0, 2});
    // The size l1 = 3 and the count n2 = 4 play no part in the motions; they differ from the
    // defaults so that the reference further down can prove it copied them.
    ASSERT_EQ(model.Read("vector z = vector(0, 0, 1); vector y = vector(0, 1, 0);"
                         "vector k = vector(0, 0, 1, point = C);"
                         "plane p = plane(z, 2, l1 = 3, n2 = 4); plane m0 = move(p, y, 0); plane m = move(p, y, 5);"
                         "plane r = rotate(p, k, 90 [deg]);"
                         "vector x = vector(1, 0, 0); plane t = rotate(p, x, 90 [deg]);"),
              0);
    dmsPlane* p = model.PlaneNamed("p");
    ASSERT_TRUE(p->BringUpToDate());
    dmsPlane* m0 = model.PlaneNamed("m0");
    ASSERT_TRUE(m0->BringUpToDate());
    // The tolerance 0.0 allows no rounding difference: a move by zero must hand on the frame
    // unchanged.
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(m0->frame, p->frame, 0.0));
    dmsPlane* m = model.PlaneNamed("m");
    ASSERT_TRUE(m->BringUpToDate());
    // (0,0,2) + 5 * (0,1,0); only the origin moves.
    ExpectNear(m->frame.origin, {0, 5, 2});
    // About the plane's own normal through its origin: the origin stays, X turns to Y.
    dmsPlane* r = model.PlaneNamed("r");
    ASSERT_TRUE(r->BringUpToDate());
    ExpectNear(r->frame.origin, {0, 0, 2});
    ExpectAxes(r->frame.axes, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    // About the global X axis through the global origin: (0,0,2) goes to (0,-2,0), the normal to -Y.
    dmsPlane* t = model.PlaneNamed("t");
    ASSERT_TRUE(t->BringUpToDate());
    ExpectNear(t->frame.origin, {0, -2, 0});
    ExpectAxes(t->frame.axes, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});

    // A reference copies the display settings of its target and its frame.
    auto* ref = new dmsPlaneRef();
    model.root->AddChild(ref, false, false);
    ref->SetParam(0, p);
    // Rebuild binds slot 0 and also computes, for the frame is compared below without a call to
    // BringUpToDate.
    ASSERT_TRUE(ref->Rebuild());
    EXPECT_EQ(ref->sizeX, 3.0);
    EXPECT_EQ(ref->gridCountY, 4);
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(ref->frame, p->frame, 0.0));
    EXPECT_TRUE(model.Codes().empty());
}

TEST(Plane, CommonPointOfThreeConstructedPlanes)
{
    // Three planes built from points and normals meet where the three plane equations hold.
    VectorPlaneModel model;
    model.AddPoint("A", {1, 2, 3});
    model.AddPoint("B", {-1, 0, 4});
    model.AddPoint("C", {0, 5, -2});
    // The normals are neither unit length nor perpendicular to one another, so this also exercises
    // the normalising in planePV and a general solution instead of an axis-aligned one.
    ASSERT_EQ(model.Read("vector n1 = vector(1, 0.2, 0); vector n2 = vector(0, 1, 0.3); vector n3 = vector(0.4, 0, 1);"
                         "plane p1 = planePV(A, n1); plane p2 = planePV(B, n2); plane p3 = planePV(C, n3);"),
              0);
    dmsPlane* planes[3] = {model.PlaneNamed("p1"), model.PlaneNamed("p2"), model.PlaneNamed("p3")};
    // CommonPointOfPlanes receives bare frames and cannot update the planes behind them, so all
    // three must be current first.
    for (dmsPlane* p : planes)
        ASSERT_TRUE(p->BringUpToDate());
    Vector3 x;
    ASSERT_TRUE(CommonPointOfPlanes(planes[0]->frame, planes[1]->frame, planes[2]->frame, 1e-10, x));
    // Column 2 is the unit normal, so this product is the signed distance of x from the plane. It
    // must vanish for all three, which checks the point without needing its coordinates.
    for (dmsPlane* p : planes)
        EXPECT_NEAR(dot(p->frame.axes.column(2), x - p->frame.origin), 0.0, 1e-12);
}

}  // namespace

namespace {

using namespace vectorplane_test;

TEST(Plane, MissingOrWrongKindParametersFailTheCheck)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read("vector z = vector(0, 0, 1); plane p = plane(z, 0);"), 0);
    auto* ppp = new dmsPlanePPP();  // made bare: no parameter given
    model.root->AddChild(ppp, false, false);
    model.ClearCodes();
    // Computed before any check: nothing is bound, and nothing is dereferenced.
    EXPECT_FALSE(ppp->BringUpToDate());
    EXPECT_TRUE(model.Logged(5, 1));
    model.ClearCodes();
    EXPECT_FALSE(ppp->Rebuild());
    // Three empty slots still produce exactly one message.
    EXPECT_EQ(model.Codes(), (std::vector<std::pair<int, int>>{{5, 1}}));
    // Vectors where points belong.
    for (int i = 0; i < 3; ++i)
        ppp->SetParam(i, model.Find("z"));
    model.ClearCodes();
    EXPECT_FALSE(ppp->Rebuild());
    EXPECT_EQ(model.Codes(), (std::vector<std::pair<int, int>>{{5, 1}}));
    // A plane moved from itself.
    auto* move = new dmsPlaneMove();
    model.root->AddChild(move, false, false);
    move->SetParam(0, move);
    // The vector is valid, so the refusal can come only from the plane standing in its own slot 0.
    move->SetParam(1, model.Find("z"));
    model.ClearCodes();
    EXPECT_FALSE(move->Rebuild());
    EXPECT_TRUE(model.Logged(5, 1));
}

TEST(Plane, FollowsItsBodyDuringARunAndReturnsAfterIt)
{
    VectorPlaneModel model;
    auto* body = new MovingBody();  // not listed: the fixed model needs no ground for it
    model.root->AddChild(body, false, false);
    // This pose must be in place before FixModel, because the plane's place in the body is taken
    // from it: (0,0,3) - (1,0,0) = (-1,0,3).
    body->Motion().globalFrame.origin = {1, 0, 0};
    ASSERT_EQ(model.Read("vector z = vector(0, 0, 1); plane p = plane(z, 3);"), 0);
    dmsPlane* p = model.PlaneNamed("p");
    p->body = body;
    // The body was assigned straight to the field, so the plane is checked again before the model
    // is fixed.
    ASSERT_TRUE(p->Verify());
    ASSERT_TRUE(model.store->FixModel()) << model.Messages();
    // The body turns a quarter about x and moves to (0, 5, 0): the plane's origin (0,0,3), at (-1,0,3)
    // in the body, goes to (-1, 2, 0) and its normal to -Y.
    axisRotationMatrix(0, kPi / 2, body->Motion().globalFrame.axes);
    body->Motion().globalFrame.origin = {0, 5, 0};
    // Poses written by hand are not noticed; marking level 2 as changed is what makes the next
    // BringUpToDate recompute.
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(p->BringUpToDate());
    ExpectNear(p->frame.origin, {-1, 2, 0});
    ExpectNear(p->frame.axes.column(2), {0, -1, 0});
    ASSERT_TRUE(model.store->ReleaseModel());
    // Release itself puts the design frame back: no update is called in between.
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(p->frame, CoordinateFrame{{0, 0, 3}, Matrix3::identity()}, 1e-15));
    // Undoes the manual link, so that the plane holds no pointer to the body while the model is
    // taken down.
    p->body = nullptr;
}

TEST(Plane, TheSheetSpansTheDisplayRectangle)
{
    VectorPlaneModel model;
    // A bare 2 counts as metres and 500 [mm] becomes 0.5, so the sheet should be 2 by 0.5.
    ASSERT_EQ(model.Read("vector z = vector(0, 0, 1); plane p = plane(z, 3, l1 = 2, l2 = 500 [mm]);"), 0);
    dmsPlane* p = model.PlaneNamed("p");
    ASSERT_TRUE(p->BringUpToDate());
    const auto sheet = p->get_rgk_sheet_body();
    ASSERT_TRUE(sheet.has_value());
    const auto* context = static_cast<const RGK::Common::Context*>(CurrentKernelContext());
    ASSERT_NE(context, nullptr);
    RGK::Math::BoundingBox box;
    ASSERT_EQ(sheet->FindBoundingBox(*context, box), RGK::Common::Success);
    EXPECT_NEAR(box.GetSizeX(), 2.0, 1e-9);
    // The rectangle is centred on the plane's origin: 0.5 / 2 = 0.25 to either side. The plane's
    // axes are the global ones here, so the box can be read directly.
    EXPECT_NEAR(box.GetMin().y(), -0.25, 1e-9);
    EXPECT_NEAR(box.GetMax().y(), 0.25, 1e-9);
    EXPECT_TRUE(p->copy_rgk_body_in_LSK().has_value());
    EXPECT_TRUE(p->copy_rgk_body_in_SK(CoordinateFrame{}).has_value());
}

}  // namespace

namespace {

using namespace vectorplane_test;

TEST(Plane, NotANumberSizesAndCountsAreRefusedWithAMessage)
{
    // The root of -1 [m^2] has the dimension of a length and the root of -1 that of a count, so
    // the dimension check passes and only the value can give them away. NaN compares false with
    // any limit, so a check such as "size <= 0" would let it in.
    for (const char* keys : {", l1 = sqrt(-1 [m^2])", ", n2 = sqrt(-1)"}) {
        VectorPlaneModel model;
        const std::string text = std::string("vector z = vector(0, 0, 1); plane p = plane(z, 0") + keys + ");";
        model.Read(text);
        EXPECT_FALSE(model.Codes().empty()) << text;
        if (dmsPlane* p = model.PlaneNamed("p")) {
            EXPECT_FALSE(p->Verify()) << text;
        }
    }
}

}  // namespace
