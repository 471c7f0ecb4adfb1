// The four translational springs read from model text: their wrenches on both bodies against the
// closed forms of their laws, the checks of their parameters, and their force derivatives against the
// analytic stiffness of a spring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/TranslationalSprings.h"
#include "model/values/ModelValues.h"
#include "solver/linalg/BlockSparseMatrix.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Two bodies and the geometry the springs are built on; a test appends its element.
const std::string kGeometry = R"(
body B1 = body();
body B2 = body();
point P0 = point(0 [m], 0 [m], 0 [m]);
point P1 = point(0 [m], 0 [m], 0 [m]);
point P2 = point(0.5 [m], 0.2 [m], 0 [m]);
point P3 = point(0.3 [m], 0.4 [m], 0 [m]);
vector V = vector(1, 0, 0);
function cubic(s[m]) = 1000 [N/m] * #s + 2000 [N/m3] * #s * #s * #s;
function square(x[m]) = 1 [N/m2] * #x * #x;
scalar ten = 10 [N];
)";

struct Spring {
    ReadModel model;
    dmsTranslationalSpring* element = nullptr;
    dmsBody* b1 = nullptr;
    dmsBody* b2 = nullptr;

    // Reads the geometry and the element "S"; the read's error code.
    int Read(const std::string& statement)
    {
        const int rc = model.Read(kGeometry + statement);
        if (rc == 0) {
            element = dynamic_cast<dmsTranslationalSpring*>(model.root->FindChild("S"));
            b1 = dynamic_cast<dmsBody*>(model.root->FindChild("B1"));
            b2 = dynamic_cast<dmsBody*>(model.root->FindChild("B2"));
        }
        return rc;
    }

    // Places and moves the bodies as the solver would, then evaluates the element.
    bool Evaluate(const Vector3& shift2 = {}, const Vector3& v1 = {}, const Vector3& v2 = {}, const Vector3& w1 = {},
                  const Vector3& w2 = {})
    {
        b1->Motion().globalFrame = CoordinateFrame{};
        b2->Motion().globalFrame = CoordinateFrame{};
        b2->Motion().globalFrame.origin = shift2;
        b1->Motion().velocity = v1;
        b1->Motion().angularVelocity = w1;
        b2->Motion().velocity = v2;
        b2->Motion().angularVelocity = w2;
        element->UpdateAttachmentPoints();
        element->Block(0).SetVelocities(v1, w1);
        element->Block(1).SetVelocities(v2, w2);
        return element->ComputeForces();
    }

    const Wrench& On(int body) const { return element->Block(body).appliedWrench(); }
};

void ExpectVector(const Vector3& actual, const Vector3& expected, double tol, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

}  // namespace

TEST(TranslationalSprings, DirectedSpringWithInitialForce)
{
    // l0 = 0.5 - 100 / 1000 = 0.4 m: at the design position body 2 is pulled back by F01.
    Spring s;
    ASSERT_EQ(s.Read("force S = springTrans(B1, P1, V, B2, P2, 1000 [N/m], F01 = 100 [N]);"), 0);
    ASSERT_TRUE(s.Evaluate());
    ExpectVector(s.On(1).force, {-100, 0, 0}, 1e-9, "body 2 force");
    ExpectVector(s.On(1).moment, {0, 0, 0}, 1e-12, "body 2 moment");
    ExpectVector(s.On(0).force, {100, 0, 0}, 1e-9, "body 1 force");
    ExpectVector(s.On(0).moment, {0, 0, -20}, 1e-9, "body 1 moment");
    EXPECT_TRUE(s.element->IsBalanced());

    // Body 2 moved by (-0.3, 0.1, 0): d·e = 0.2, compression F = 1000 (0.2 - 0.4) = -200 N.
    ASSERT_TRUE(s.Evaluate({-0.3, 0.1, 0}));
    ExpectVector(s.On(1).force, {200, 0, 0}, 1e-9, "compressed, body 2");
    ExpectVector(s.On(0).moment, cross(Vector3{0.2, 0.3, 0}, Vector3{-200, 0, 0}), 1e-9, "compressed, moment");
    EXPECT_TRUE(s.element->IsBalanced());
}

TEST(TranslationalSprings, DirectedSpringDampsTheRateOfItsProjection)
{
    // Free length 0.5 m: no elastic force at the design position. A turn of body 1 about z at 1 rad/s
    // turns e: d(d·e)/dt = d·(ω×e) = 0.2 m/s; a common velocity of both bodies adds nothing.
    Spring s;
    ASSERT_EQ(s.Read("force S = springTrans(B1, P1, V, B2, P2, 1000 [N/m], s01 = 0.5 [m], damp = 0.01 [s]);"), 0);
    ASSERT_TRUE(s.Evaluate({}, {3, 4, 5}, {3, 4, 5}, {0, 0, 1}));
    ExpectVector(s.On(1).force, {-2, 0, 0}, 1e-9, "body 2");
    ExpectVector(s.On(0).force, {2, 0, 0}, 1e-9, "body 1");
    ExpectVector(s.On(0).moment, {0, 0, -0.4}, 1e-9, "body 1 moment");

    // Body 2 moving along e at 0.5 m/s relative to body 1: F = 1000 * 0.01 * 0.5 = 5 N.
    ASSERT_TRUE(s.Evaluate({}, {1, 0, 0}, {1.5, 0, 0}));
    ExpectVector(s.On(1).force, {-5, 0, 0}, 1e-9, "relative velocity");
}

TEST(TranslationalSprings, PointSpringTensionCompressionAndPreload)
{
    // P1 to P3: length 0.5 m along n = (0.6, 0.8, 0).
    struct Case {
        const char* keys;
        Vector3 shift;
        double force;  // along n, positive in tension
    };
    const Case cases[] = {
        {"s0 = 0.4 [m]", {}, 100},
        {"s0 = 0.6 [m]", {}, -100},
        {"F0 = 50 [N]", {}, 50},
        {"F0 = 50 [N]", {0.3, 0.4, 0}, 1000 * (1.0 - 0.45)},
        {"F0 = 50 [N]", {-0.15, -0.2, 0}, 1000 * (0.25 - 0.45)},
    };
    const Vector3 n{0.6, 0.8, 0};
    for (const Case& c : cases) {
        Spring s;
        ASSERT_EQ(s.Read(std::string("force S = spring(B1, P1, B2, P3, 1000 [N/m], ") + c.keys + ");"), 0) << c.keys;
        ASSERT_TRUE(s.Evaluate(c.shift));
        ExpectVector(s.On(1).force, -c.force * n, 1e-9, c.keys);
        ExpectVector(s.On(0).force, c.force * n, 1e-9, c.keys);
        ExpectVector(s.On(0).moment, {}, 1e-12, c.keys);
        EXPECT_TRUE(s.element->IsBalanced());
    }
}

TEST(TranslationalSprings, PointSpringDampsTheRelativeVelocityOnly)
{
    Spring s;
    ASSERT_EQ(s.Read("force S = spring(B1, P1, B2, P3, 1000 [N/m], s0 = 0.5 [m], damp = 0.02 [s]);"), 0);
    const Vector3 n{0.6, 0.8, 0};
    // Moving apart at 2 m/s: F = 1000 * 0.02 * 2 = 40 N.
    ASSERT_TRUE(s.Evaluate({}, {1, 0, 0}, Vector3{1, 0, 0} + 2.0 * n));
    ExpectVector(s.On(1).force, -40.0 * n, 1e-9, "apart");
    ExpectVector(s.On(0).force, 40.0 * n, 1e-9, "apart");
    // Both carried along together, or the spring turning as a whole: no damping force.
    ASSERT_TRUE(s.Evaluate({}, {7, -3, 2}, {7, -3, 2}));
    ExpectVector(s.On(1).force, {}, 1e-12, "common velocity");
    ASSERT_TRUE(s.Evaluate({}, {}, Vector3{-0.8, 0.6, 0}));
    ExpectVector(s.On(1).force, {}, 1e-12, "across the line");
}

TEST(TranslationalSprings, SpringOfZeroFreeLengthOnMeetingPointsDampsTheirRelativeVelocity)
{
    Spring s;
    ASSERT_EQ(s.Read("force S = spring(B1, P0, B2, P1, 1000 [N/m], s0 = 0 [m], damp = 0.1 [s]);"), 0);
    // Moving apart at 0.3 m/s: c τ (u2 - u1) = 30 N against the motion of body 2.
    ASSERT_TRUE(s.Evaluate({}, {}, {0.3, 0, 0}));
    ExpectVector(s.On(1).force, {-30, 0, 0}, 1e-9, "apart");
    ExpectVector(s.On(0).force, {30, 0, 0}, 1e-9, "apart");
    ASSERT_TRUE(s.Evaluate());
    ExpectVector(s.On(1).force, {}, 1e-12, "at rest");
}

TEST(TranslationalSprings, PointsCloserThanAllowedStopTheEvaluation)
{
    struct Case {
        const char* statement;
        Vector3 shift;  // of body 2, from P1 = (0, 0, 0) to P3 = (0.3, 0.4, 0)
        bool ok;
    };
    const Case cases[] = {
        // Without s0 the minimum length is 0.05 * 0.5 = 0.025 m.
        {"force S = spring(B1, P1, B2, P3, 1000 [N/m]);", {-0.3 * 0.96, -0.4 * 0.96, 0}, false},
        {"force S = spring(B1, P1, B2, P3, 1000 [N/m]);", {-0.3 * 0.94, -0.4 * 0.94, 0}, true},
        // With s0 there is no minimum, but meeting points leave no direction.
        {"force S = spring(B1, P1, B2, P3, 1000 [N/m], s0 = 0.4 [m]);", {-0.3 * 0.96, -0.4 * 0.96, 0}, true},
        {"force S = spring(B1, P1, B2, P3, 1000 [N/m], s0 = 0.4 [m]);", {-0.3, -0.4, 0}, false},
        // A characteristic of distance that is not zero at zero distance.
        {"force S = springForce(B1, P1, B2, P3, ten, typeS = distance:);", {-0.3, -0.4, 0}, false},
        // A displacement characteristic with points that met in the design position.
        {"force S = springForce(B1, P1, B2, P0, cubic);", {}, true},
    };
    for (const Case& c : cases) {
        Spring s;
        ASSERT_EQ(s.Read(c.statement), 0) << c.statement;
        FlushedMessages messages;
        EXPECT_EQ(s.Evaluate(c.shift), c.ok) << c.statement;
        EXPECT_EQ(messages.Contains("стало меньше допустимого"), !c.ok) << c.statement;
        if (c.ok && s.element->MethodCode() == methodcode::FORCE_SPRING_SIMPLE_FORCE)
            ExpectVector(s.On(1).force, {}, 1e-12, c.statement);
    }
}

TEST(TranslationalSprings, CharacteristicSpringsFollowTheirFunction)
{
    // f(s) = 1000 s + 2000 s³ N; at s = 0.1 m: f = 102 N, f' = 1060 N/m.
    const double f = 102;
    const double slope = 1060;
    {
        Spring s;
        ASSERT_EQ(s.Read("force S = springForce(B1, P1, B2, P3, cubic, damp = 0.01 [s]);"), 0);
        const Vector3 n{0.6, 0.8, 0};
        // L = 0.6 m (s = 0.1), separating at 2 m/s.
        ASSERT_TRUE(s.Evaluate(0.1 * n, {}, 2.0 * n));
        ExpectVector(s.On(1).force, -(f + 0.01 * slope * 2) * n, 1e-6, "springForce");
        ExpectVector(s.On(0).force, (f + 0.01 * slope * 2) * n, 1e-6, "springForce");
        EXPECT_TRUE(s.element->IsBalanced());
    }
    {
        Spring s;
        ASSERT_EQ(s.Read("force S = springTransForce(B1, P1, V, B2, P2, cubic);"), 0);
        // d = (0.6, 0.5, 0): d·e - s_i = 0.1.
        ASSERT_TRUE(s.Evaluate({0.1, 0.3, 0}));
        ExpectVector(s.On(1).force, {-f, 0, 0}, 1e-9, "springTransForce");
        ExpectVector(s.On(0).force, {f, 0, 0}, 1e-9, "springTransForce");
        ExpectVector(s.On(0).moment, {0, 0, -0.5 * f}, 1e-9, "springTransForce moment");
    }
    {
        // Distance mode: the characteristic sees the projection itself, 0.6 m.
        Spring s;
        ASSERT_EQ(s.Read("force S = springTransForce(B1, P1, V, B2, P2, cubic, typeS1 = distance1:);"), 0);
        ASSERT_TRUE(s.Evaluate({0.1, 0.3, 0}));
        ExpectVector(s.On(1).force, {-(600 + 2000 * 0.216), 0, 0}, 1e-9, "distance mode");
    }
}

TEST(TranslationalSprings, CentralDerivative)
{
    ReadModel model;
    ASSERT_EQ(model.Read(kGeometry), 0);
    ValueSource square(model.root, Unit{}, Unit{}, {Unit{}});
    square.Assign(model.root->FindChild("square"));
    for (const bool fine : {true, false}) {
        double d = -1;
        ASSERT_TRUE(CentralDerivative(square, 1.0, fine, d));
        EXPECT_NEAR(d, 2.0, 1e-12) << fine;
    }
}

TEST(TranslationalSprings, ChecksOfTheParameters)
{
    struct Case {
        const char* element;
        const char* message;  // empty: read without a message
    };
    const Case cases[] = {
        {"spring(B1, P1, B2, P3, 5 [m])", "коэффициент жесткости имеет некорректную размерность"},
        {"spring(B1, P1, B2, P3, -5 [N/m])", "коэффициент жесткости должен быть неотрицательным"},
        {"spring(B1, P1, B2, P3, 0 [N/m], F0 = 50 [N])", "не равен нулю при коэффициенте жесткости, равном нулю"},
        {"spring(B1, P1, B2, P3, 0 [N/m], F0 = 0 [N])", ""},
        {"spring(B1, P1, B2, P3, 10 [N/m], F0 = 5 [m])", "не имеет размерности силы"},
        {"spring(B1, P1, B2, P3, 10 [N/m], s0 = 1 [N])", "не имеет размерности длины"},
        {"spring(B1, P1, B2, P3, 10 [N/m], damp = -0.5 [s])", "демпфирования должен быть неотрицательным"},
        {"spring(B1, P1, B2, P3, 10 [N/m], damp = 2 [m])", "демпфирования имеет некорректную размерность"},
        {"spring(B1, P1, B2, P3, 10 [N/m], damp = 5e-9 [s])", ""},
        {"spring(B1, P1, B2, P3, 10 [N/m], s0 = 0.3 [m], F0 = 100 [N])", "недопустимо указывать одновременно"},
        {"springTrans(B1, P1, V, B2, P2, 10 [N/m], s01 = 0.3 [m], F01 = 100 [N])",
         "недопустимо указывать одновременно"},
        {"springTrans(B1, P1, V, B2, P2, 10 [N], damp = 1 [s])",
         "коэффициент жесткости имеет некорректную размерность"},
    };
    for (const Case& c : cases) {
        Spring s;
        FlushedMessages messages;
        const int rc = s.Read(std::string("force S = ") + c.element + ";");
        if (*c.message == '\0') {
            EXPECT_EQ(rc, 0) << c.element;
        } else {
            EXPECT_NE(rc, 0) << c.element;
            EXPECT_TRUE(messages.Contains(c.message)) << c.element;
        }
    }
    // A damping time within 1e-8 of zero leaves the damping off.
    Spring s;
    ASSERT_EQ(s.Read("force S = spring(B1, P1, B2, P3, 10 [N/m], damp = 5e-9 [s]);"), 0);
    EXPECT_FALSE(s.element->DampingOn());
}

TEST(TranslationalSprings, WorkOffStartsOffAndWritesTheShortRecord)
{
    Spring s;
    ASSERT_EQ(s.Read("force S = spring(B1, P1, B2, P3, 1000 [N/m], s0 = 0.2 [m], work = off:);"), 0);
    EXPECT_FALSE(s.element->IsActive());
    ASSERT_TRUE(s.Evaluate({1, 1, 1}));
    ExpectVector(s.On(1).force, {}, 0, "off");
    std::vector<std::uint8_t> bytes;
    s.element->SaveState(bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    s.element->SetActive(true);  // as an event would
    s.element->ReleaseFixation();
    EXPECT_FALSE(s.element->IsActive());
}

namespace {

// The numerical force derivatives of the element at its current state.
void Differentiate(dmsTranslationalSpring& element)
{
    BlockSparseMatrix P;
    BlockSparseMatrix V;
    ASSERT_TRUE(element.SupportsImplicit());
    ASSERT_TRUE(element.PrepareForceJacobian(P, V));
    ASSERT_TRUE(element.ComputeForceJacobian());
}

void ExpectMatrix3(const DenseMatrix& m, int row, int col, const Matrix3& expected, double tol, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m(row + i, col + j), expected.element(i, j), tol) << what << " " << i << j;
}

Matrix3 Outer(const Vector3& a, const Vector3& b)
{
    Matrix3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.element(i, j) = a.element(static_cast<std::uint8_t>(i)) * b.element(static_cast<std::uint8_t>(j));
    return m;
}

Matrix3 Scaled(const Matrix3& a, double k)
{
    Matrix3 m = a;
    for (double& x : m.m)
        x *= k;
    return m;
}

Matrix3 Sum(const Matrix3& a, const Matrix3& b)
{
    Matrix3 m = a;
    for (int k = 0; k < 9; ++k)
        m.m[k] += b.m[k];
    return m;
}

}  // namespace

TEST(TranslationalSprings, NumericalDerivativesMatchTheSpringStiffness)
{
    // Point spring stretched to L = 1 m (F = 1000 (1 - 0.4) = 600 N): the force on body 2 against its
    // point moves with K = -(c n nᵀ + F/L (I - n nᵀ)), against its velocity with -c τ n nᵀ; the
    // derivatives against body 1 are the opposite.
    Spring s;
    ASSERT_EQ(s.Read("force S = spring(B1, P1, B2, P3, 1000 [N/m], s0 = 0.4 [m], damp = 0.01 [s]);"), 0);
    const Vector3 n{0.6, 0.8, 0};
    ASSERT_TRUE(s.Evaluate(0.5 * n));
    Differentiate(*s.element);
    const Matrix3 nn = Outer(n, n);
    const Matrix3 transverse = Sum(Matrix3::identity(), Scaled(nn, -1));
    const Matrix3 k22 = Scaled(Sum(Scaled(nn, 1000), Scaled(transverse, 600)), -1);
    const VDCBodyBlock& b2 = s.element->Block(1);
    const VDCBodyBlock& b1 = s.element->Block(0);
    // One-sided steps of 1e-5 m: errors of order F'' h.
    ExpectMatrix3(b2.Derivatives().positionDerivatives[1], 0, 0, k22, 0.05, "dF2/dp2");
    ExpectMatrix3(b2.Derivatives().positionDerivatives[0], 0, 0, Scaled(k22, -1), 0.05, "dF2/dp1");
    ExpectMatrix3(b1.Derivatives().positionDerivatives[1], 0, 0, Scaled(k22, -1), 0.05, "dF1/dp2");
    ExpectMatrix3(b2.Derivatives().velocityDerivatives[1], 0, 0, Scaled(nn, -10), 1e-9, "dF2/du2");
    ExpectMatrix3(b1.Derivatives().velocityDerivatives[1], 0, 0, Scaled(nn, 10), 1e-9, "dF1/du2");
    // The line of a point spring does not turn with its bodies.
    ExpectMatrix3(b2.Derivatives().positionDerivatives[1], 0, 3, Matrix3{}, 0, "no rotation columns");
    EXPECT_EQ(b1.rotationDependence, 0);
    EXPECT_EQ(b2.rotationDependence, 0);
    // The unperturbed wrenches are back.
    ExpectVector(b2.appliedWrench().force, -600.0 * n, 1e-9, "restored");
}

TEST(TranslationalSprings, NumericalDerivativesOfTheDirectedSpringFollowItsAxis)
{
    // d = (0.5, 0.2, 0), e = x, l0 = 0.3: F = 200 N. The force on body 2, -F e, changes with its point
    // by -c e eᵀ, and with a turn δθ of body 1's frame by -(c d·(δθ × e) e + F δθ × e).
    Spring s;
    ASSERT_EQ(s.Read("force S = springTrans(B1, P1, V, B2, P2, 1000 [N/m], s01 = 0.3 [m]);"), 0);
    ASSERT_TRUE(s.Evaluate());
    Differentiate(*s.element);
    const Vector3 e{1, 0, 0};
    const Vector3 d{0.5, 0.2, 0};
    const double c = 1000;
    const double f = 200;
    Matrix3 turn;
    for (int a = 0; a < 3; ++a) {
        Vector3 axis;
        axis.element(static_cast<std::uint8_t>(a)) = 1;
        const Vector3 de = cross(axis, e);
        const Vector3 column = -(c * dot(d, de)) * e - f * de;
        turn.setColumn(a, column);
    }
    const VDCBodyBlock& b2 = s.element->Block(1);
    ExpectMatrix3(b2.Derivatives().positionDerivatives[1], 0, 0, Scaled(Outer(e, e), -c), 1e-6, "dF2/dp2");
    ExpectMatrix3(b2.Derivatives().positionDerivatives[0], 0, 3, turn, 0.05, "dF2/dθ1");
    EXPECT_EQ(s.element->Block(0).rotationDependence, 1);
    EXPECT_EQ(b2.rotationDependence, 0);
}
TEST(TranslationalSprings, FixtureModelIsCheckedAndListed)
{
    ReadModel m;
    const auto file = std::filesystem::path(MEKVORA_SOURCE_DIR) / "tests" / "data" / "writer" / "forces.mlr";
    ASSERT_EQ(m.Read(mekvora::test::readFile(file)), 0);
    auto find = [&](const char* name) { return dynamic_cast<dmsTranslationalSpring*>(m.root->FindChild(name)); };
    const double design = std::sqrt(0.29);  // |P2 - P1|

    auto* s1 = dynamic_cast<dmsSpringTrans*>(find("S1"));
    ASSERT_NE(s1, nullptr);
    EXPECT_NEAR(s1->freeLength, 0.4, 1e-12);
    EXPECT_TRUE(s1->DampingOn());
    EXPECT_NEAR(s1->DampingTime(), 0.01, 1e-15);
    auto* s2 = dynamic_cast<dmsSpringTrans*>(find("S2"));
    ASSERT_NE(s2, nullptr);
    EXPECT_NEAR(s2->freeLength, 0.3, 1e-15);
    EXPECT_FALSE(s2->IsActive());
    auto* s3 = dynamic_cast<dmsSpringTransForce*>(find("S3"));
    ASSERT_NE(s3, nullptr);
    EXPECT_EQ(s3->initialDistance, 0.0);
    auto* s4 = dynamic_cast<dmsSpringSimple*>(find("S4"));
    ASSERT_NE(s4, nullptr);
    EXPECT_NEAR(s4->freeLength, 0.4, 1e-15);
    EXPECT_EQ(s4->minimumLength, 0.0);
    auto* s5 = dynamic_cast<dmsSpringSimple*>(find("S5"));
    ASSERT_NE(s5, nullptr);
    EXPECT_NEAR(s5->stiffness, 2000, 1e-9);
    EXPECT_NEAR(s5->freeLength, design - 50.0 / 2000, 1e-12);
    EXPECT_NEAR(s5->minimumLength, 0.05 * design, 1e-12);
    auto* s6 = dynamic_cast<dmsSpringForce*>(find("S6"));
    ASSERT_NE(s6, nullptr);
    EXPECT_TRUE(s6->displacementMode);
    EXPECT_NEAR(s6->initialDistance, design, 1e-12);
    auto* s7 = dynamic_cast<dmsSpringForce*>(find("S7"));
    ASSERT_NE(s7, nullptr);
    EXPECT_FALSE(s7->displacementMode);
    EXPECT_TRUE(s7->IsActive());

    // What a run collects: every element in the store's force list, each an equation object.
    m.store->modelLists.Collect();
    // The file holds other elements after the springs, some of them built on the springs' classes:
    // the springs are counted by their keywords' method codes.
    const auto isSpring = [](int code) {
        return code == methodcode::FORCE_SPRING_TRANS || code == methodcode::FORCE_SPRING_TRANS_FORCE ||
               code == methodcode::FORCE_SPRING_SIMPLE || code == methodcode::FORCE_SPRING_SIMPLE_FORCE;
    };
    int springs = 0;
    for (dmsPassport* element : m.store->modelLists.forces) {
        auto* vdc = dynamic_cast<VDCBase*>(element);
        ASSERT_NE(vdc, nullptr);
        EXPECT_EQ(vdc->EquationCount(), 0);
        if (isSpring(element->MethodCode())) {
            EXPECT_NE(dynamic_cast<dmsTranslationalSpring*>(element), nullptr) << element->GetName();
            ++springs;
            EXPECT_EQ(vdc->BodyCount(), 2);
        }
    }
    EXPECT_EQ(springs, 7);
}

TEST(TranslationalSprings, KinkedCharacteristicIsDifferentiatedByCentralDifferences)
{
    // A broken line with its kink at s = 0: slopes 1000 N/m below, 3000 N/m above. At s = 0.5 mm the
    // central difference with the coarse step 1e-3 spans the kink, (4.5 + 0.5) / 0.002 = 2500 N/m; the
    // fine step 1e-4 stays above it, 3000 N/m.
    const std::string kink =
        "function kink = pieceLine(list((-1 [m], -1000 [N]), (0 [m], 0 [N]), (1 [m], 3000 [N])));\n";
    {
        // Directed: d·e - s_i = 0.0005 m, separating along e at 1 m/s, τ = 0.01 s.
        Spring s;
        ASSERT_EQ(s.Read(kink + "force S = springTransForce(B1, P1, V, B2, P2, kink, damp = 0.01 [s]);"), 0);
        ASSERT_EQ(s.element->MethodCode(), methodcode::FORCE_SPRING_TRANS_FORCE);
        ASSERT_TRUE(s.Evaluate({0.0005, 0, 0}, {}, {1, 0, 0}));
        ExpectVector(s.On(1).force, {-(1.5 + 0.01 * 2500), 0, 0}, 1e-6, "coarse step");
    }
    {
        Spring s;
        ASSERT_EQ(s.Read(kink + "force S = springForce(B1, P1, B2, P3, kink, damp = 0.01 [s]);"), 0);
        const Vector3 n{0.6, 0.8, 0};
        ASSERT_TRUE(s.Evaluate(0.0005 * n, {}, n));
        ExpectVector(s.On(1).force, -(1.5 + 0.01 * 3000) * n, 1e-6, "fine step");
    }
}

namespace {

class ThreeBodyElement : public dmsForceElement {
public:
    ThreeBodyElement() : dmsForceElement(3, methodcode::FORCE_SPRING_SIMPLE, 0) {}
};

}  // namespace

TEST(TranslationalSprings, AttachmentKindsResolveToTheirFrames)
{
    ReadModel m;
    ASSERT_EQ(m.Read(kGeometry + "vector ez = vector(0, 0, 1);\nnode N = nodeXY(P2, ez, V);\n"), 0);
    auto* b1 = dynamic_cast<dmsBody*>(m.root->FindChild("B1"));
    auto* b2 = dynamic_cast<dmsBody*>(m.root->FindChild("B2"));
    ASSERT_TRUE(b1 && b2);
    // A body of the root model: kind 0 is the root's placement, which also carries the geometry given
    // in the root's frame.
    m.root->placement.origin = {1, 2, 3};
    ThreeBodyElement element;
    element.BodyBinding().Bind(
        {b1, b2, b1},
        {AttachmentPoint::OfAssembly(), AttachmentPoint::OfNode(m.root->FindChild("N")),
         AttachmentPoint::OfTwoAxes(m.root->FindChild("V"), 1, m.root->FindChild("ez"), 2, m.root->FindChild("P3"))});
    ExpectVector(element.Block(0).globalFrame().origin, {1, 2, 3}, 0, "assembly");
    ExpectVector(element.Block(0).frameInPart.origin, {1, 2, 3}, 0, "assembly, in the body");
    // nodeXY: x along ez, y towards V.
    const CoordinateFrame& node = element.Block(1).globalFrame();
    ExpectVector(node.origin, {1.5, 2.2, 3}, 1e-15, "node origin");
    ExpectVector(node.axes.column(0), {0, 0, 1}, 1e-15, "node x");
    ExpectVector(node.axes.column(1), {1, 0, 0}, 1e-15, "node y");
    // Axis 2 along ez, axis 1 towards V: x = y × z = (0, -1, 0).
    const CoordinateFrame& two = element.Block(2).globalFrame();
    ExpectVector(two.origin, {1.3, 2.4, 3}, 1e-15, "two axes origin");
    ExpectVector(two.axes.column(0), {0, -1, 0}, 1e-15, "two axes x");
    ExpectVector(two.axes.column(1), {1, 0, 0}, 1e-15, "two axes y");
    ExpectVector(two.axes.column(2), {0, 0, 1}, 1e-15, "two axes z");
}

TEST(TranslationalSprings, MassOnASpringOscillatesAsTheClosedFormSays)
{
    // 1 kg on a spring of 100 N/m and free length 0.5 m, let go at 0.51 m: x = 0.5 + 0.01 cos 10t, so
    // 0.49 m at t = π/10. With damp = 0.02 s the damping is 2 N s/m (ζ = 0.1): one damped period
    // 2π / (10 √0.99) = 0.63148 s later the mass is back at 0.5 + 0.01 e^(-ζ ω t) = 0.505318 m.
    // The spring's forces drive a plain RK4 of the second body's motion along x.
    struct Case {
        const char* damp;
        double time;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"", 0.31416, 0.49, 1e-5},
        {", damp = 0.02 [s]", 0.63148, 0.505318, 2e-5},
    };
    for (const Case& c : cases) {
        Spring s;
        ASSERT_EQ(s.Read(std::string("point Q = point(0.51 [m], 0 [m], 0 [m]);\n") +
                         "force S = spring(B1, P1, B2, Q, 100 [N/m], s0 = 0.5 [m]" + c.damp + ");"),
                  0);
        auto acceleration = [&](double u, double v) {
            EXPECT_TRUE(s.Evaluate({u, 0, 0}, {}, {v, 0, 0}));
            return s.On(1).force.x / 1.0;
        };
        const int steps = 4000;
        const double h = c.time / steps;
        double u = 0;
        double v = 0;
        for (int i = 0; i < steps; ++i) {
            const double a1 = acceleration(u, v);
            const double a2 = acceleration(u + 0.5 * h * v, v + 0.5 * h * a1);
            const double a3 = acceleration(u + 0.5 * h * (v + 0.5 * h * a1), v + 0.5 * h * a2);
            const double a4 = acceleration(u + h * (v + 0.5 * h * a2), v + h * a3);
            u += h * (v + h * (a1 + a2 + a3) / 6);
            v += h * (a1 + 2 * a2 + 2 * a3 + a4) / 6;
        }
        EXPECT_NEAR(0.51 + u, c.expected, c.tolerance) << c.damp;
    }
}
