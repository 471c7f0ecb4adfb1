// The analytic force derivatives of the force elements against central differences of their wrenches:
// for a table of elements and states, every block's wrench derivative against the pose (translation of
// the point, global turn of the frame) and the velocities of every attachment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "tests/mechanics/forces/TwoBodyElement.h"
#include "tests/support/TempDir.h"

using namespace twobody;

namespace {

// NT is built from other axes than N, so its frame is turned against that of N. KS lists the upper
// triangle row by row, 6 + 5 + 4 + 3 + 2 + 1 = 21 values. Its terms off the diagonal couple
// displacements with moments and turns with forces, which the diagonal K cannot exercise.
const std::string kStiffness = R"(
node N = nodeXY(P1, V, VY);
node NT = nodeXY(P1, VY, VZ);
stifness6x6 K = diagonal(1e4 [N/m], 2e4 [N/m], 3e4 [N/m], 100 [N m], 200 [N m], 300 [N m]);
stifness6x6 KS = symmetric(1e4 [N/m], 2e3 [N/m], -1e3 [N/m], 0 [N], 50 [N], 0 [N], 2e4 [N/m], 500 [N/m], -30 [N], 0 [N], 0 [N], 3e4 [N/m], 0 [N], 0 [N], 20 [N], 100 [N m], 10 [N m], -5 [N m], 200 [N m], 8 [N m], 300 [N m]);
)";

// The laws are nonlinear so that their slope depends on the state: cubic has the slope 1000 + 6000
// s², that is 1060 N/m at s = 0.1 m. VS has the length 1.5 and lies along no global axis, so
// neither a missing normalisation nor a mixed-up component stays hidden.
const std::string kCharacteristics = R"(
function cubic(s[m]) = 1000 [N/m] * #s + 2000 [N/m3] * #s * #s * #s;
function cubicTwist(f[rad]) = 10 [N m/rad] * #f + 40 [N m/rad3] * #f * #f * #f;
function quad(v[m/s]) = 100 [N s/m] * #v + 20 [N s2/m2] * #v * #v;
function twisty(w[rad/s]) = 3 [N m s/rad] * #w + 0.5 [N m s2/rad2] * #w * #w;
scalar c3 = 3 [N m s/rad];
vector VS = vector(1, 1, 0.5);
)";

// Returns the statements for a bushing whose curves are read from a file in the test data; the
// path goes into the model text in quotes.
std::string Bushing(const char* file)
{
    const std::string path = (mekvora::test::dataDir() / "bushing" / file).string();
    return "node N = nodeXY(P1, V, VY);\nnode NT = nodeXY(P1, VY, VZ);\nforce S = silentBlock(B1, NT, B2, \"" + path +
           "\");";
}

struct DerivativeCase {
    const char* name;
    // Must define a force named S. The bodies, points and vectors it uses without defining them,
    // such as B1, P1 and V, come from the fixture's own model.
    std::string statements;
    Pose pose;
};

// googletest finds this overload by its name and prints the case with it, instead of dumping the
// bytes of the struct.
void PrintTo(const DerivativeCase& c, std::ostream* os) { *os << c.name; }

Pose Moved()
{
    Pose p;
    p.shift = {0.004, -0.003, 0.002};
    // The axis (1, 2, -1) has the length √6, hence the factor that makes it a unit vector. No
    // component of the axis, the shift or the four velocities is zero, so every direction
    // contributes to the derivatives.
    p.turn = Turn(Vector3{1, 2, -1} * (1 / std::sqrt(6.0)), 0.3);
    p.v1 = {0.2, -0.1, 0.3};
    p.v2 = {-0.5, 0.4, 0.1};
    p.w1 = {0.5, -1.0, 2.0};
    p.w2 = {-3.0, 1.0, 4.0};
    return p;
}

// Small enough for the bushing's curves, which end at 0.01 and 0.05.
Pose Nudged()
{
    // The velocities of Moved stay; only the shift and the turn are replaced, with at most 0.006
    // along an axis and a turn of 0.02.
    Pose p = Moved();
    p.shift = {0.004, -0.003, 0.006};
    p.turn = Turn(Vector3{1, 2, -1} * (1 / std::sqrt(6.0)), 0.02);
    return p;
}

class AnalyticForceDerivatives : public ::testing::TestWithParam<DerivativeCase> {};

TEST_P(AnalyticForceDerivatives, MatchCentralDifferences)
{
    const DerivativeCase& c = GetParam();
    Element s;
    ASSERT_EQ(s.Read(c.statements), 0) << c.name;
    s.Place(c.pose);
    BlockSparseMatrix p;
    BlockSparseMatrix v;
    ASSERT_TRUE(s.element->PrepareForceJacobian(p, v));
    // Without this check, an element that got its derivatives by differences would have one
    // numerical result compared with another.
    ASSERT_TRUE(s.element->analyticDerivatives) << "the element gives its derivatives itself";
    // The matrices are computed once, here, at the undisturbed state. The loops below call only
    // ComputeForces, so what they compare against stays that of the placed pose.
    ASSERT_TRUE(s.element->ComputeForces());
    ASSERT_TRUE(s.element->ComputeForceJacobian());

    // The error of a central difference falls with eps², while rounding grows with 1 / eps: a
    // force of 100 N, rounded to about 1e-16 of itself, still leaves only some 1e-8 in the
    // quotient.
    const double eps = 1e-6;
    const int bodies = s.element->BodyCount();
    for (int j = 0; j < bodies; ++j) {
        VDCBodyBlock& moved = s.element->Block(j);
        // Columns 0 to 2 shift the point, 3 to 5 turn the frame, 6 to 8 change the velocity and 9
        // to 11 the angular velocity. The axis is column % 3, so column 7 is the velocity along y.
        for (int column = 0; column < 12; ++column) {
            // Room for two blocks, so an element with more bodies than that cannot be added to the
            // table without enlarging these arrays.
            Wrench plus[2];
            Wrench minus[2];
            for (double sign : {1.0, -1.0}) {
                // Saved and written back whole after the evaluation. Taking the step back by
                // subtraction or a reverse turn would leave rounding errors that add up over the
                // columns.
                const CoordinateFrame frame = moved.globalFrame();
                const Vector3 velocity = moved.globalVelocity();
                const Vector3 spin = moved.angularVelocity();
                const auto a = static_cast<std::uint8_t>(column % 3);
                if (column < 3) {
                    moved.Motion().globalFrame.origin.element(a) += sign * eps;
                } else if (column < 6) {
                    Matrix3 r;
                    axisRotationMatrix(a, sign * eps, r);
                    // The small turn stands on the left, which makes it a turn about a global
                    // axis; on the right it would be about the frame's own axis and belong to
                    // another derivative. The origin stays where it is.
                    moved.Motion().globalFrame.axes = r * frame.axes;
                } else if (column < 9) {
                    moved.Motion().globalVelocity.element(a) += sign * eps;
                } else {
                    moved.Motion().angularVelocity.element(a) += sign * eps;
                }
                ASSERT_TRUE(s.element->ComputeForces());
                // Moving one attachment changes the wrenches on the other body as well, so every
                // block is read, not just the moved one.
                for (int k = 0; k < bodies; ++k)
                    (sign > 0 ? plus : minus)[k] = s.On(k);
                moved.Motion().globalFrame = frame;
                moved.Motion().globalVelocity = velocity;
                moved.Motion().angularVelocity = spin;
            }
            for (int k = 0; k < bodies; ++k) {
                const VDCBodyBlock& block = s.element->Block(k);
                const bool pose = column < 6;
                // An empty list means the element declares no dependence on velocity, and there is
                // no matrix to index. The claim itself is then tested.
                if (!pose && block.Derivatives().velocityDerivatives.empty()) {
                    // No velocity dependence declared: the wrench must not change with the velocities.
                    for (std::uint8_t a = 0; a < 3; ++a) {
                        EXPECT_NEAR(plus[k].force.element(a), minus[k].force.element(a), 1e-9) << c.name;
                        EXPECT_NEAR(plus[k].moment.element(a), minus[k].moment.element(a), 1e-9) << c.name;
                    }
                    continue;
                }
                // Block k holds one matrix for each attachment j: the change of its own wrench
                // with the motion of that attachment. Rows 0 to 2 are the force, rows 3 to 5 the
                // moment.
                const DenseMatrix& m = pose ? block.Derivatives().positionDerivatives[static_cast<std::size_t>(j)]
                                            : block.Derivatives().velocityDerivatives[static_cast<std::size_t>(j)];
                double expected[6];
                double scale = 1;
                for (std::uint8_t r = 0; r < 3; ++r) {
                    expected[r] = (plus[k].force.element(r) - minus[k].force.element(r)) / (2 * eps);
                    expected[3 + r] = (plus[k].moment.element(r) - minus[k].moment.element(r)) / (2 * eps);
                }
                // The tolerance follows the largest entry of the column but never drops below
                // 1e-6: with a stiffness of 3e4 N/m it is 0.03, and a column of zeros is still
                // compared with a sensible limit.
                for (double e : expected)
                    scale = std::max(scale, std::fabs(e));
                // The pose and velocity matrices have six columns each, so column 8, the velocity
                // along z, is column 2 of the velocity matrix.
                for (int r = 0; r < 6; ++r)
                    EXPECT_NEAR(m(r, column % 6), expected[r], 1e-6 * scale)
                        << c.name << ": block " << k << " against attachment " << j << ", row " << r << ", column "
                        << column;
            }
        }
    }
}

// Each case runs as a test of its own, named by the function at the end. googletest takes only
// letters, digits and underscores there and wants every name once, which a new case has to
// respect.
INSTANTIATE_TEST_SUITE_P(
    Elements, AnalyticForceDerivatives,
    ::testing::Values(
        DerivativeCase{"GeneralAtRest", kStiffness + "force S = general(B1, N, B2, P2, K);", Pose{}},
        DerivativeCase{"GeneralMoved", kStiffness + "force S = general(B1, N, B2, P2, K);", Moved()},
        DerivativeCase{"GeneralPreloadedTurnedNode",
                       kStiffness + "force S = general(B1, NT, B2, P2, KS, Fx0 = 100 [N], My0 = 5 [N m]);", Moved()},
        DerivativeCase{"GeneralDamped", kStiffness + "force S = general(B1, NT, B2, P3, KS, damp = 0.01 [s]);",
                       Moved()},
        DerivativeCase{"SpringTrans", "force S = springTrans(B1, P1, V, B2, P2, 1000 [N/m], s01 = 0.3 [m]);", Moved()},
        DerivativeCase{"SpringTransDamped",
                       "vector VS = vector(1, 1, 0.5);\n"
                       "force S = springTrans(B1, P1, VS, B2, P2, 1000 [N/m], s01 = 0.5 [m], damp = 0.01 [s]);",
                       Moved()},
        DerivativeCase{"Spring", "force S = spring(B1, P1, B2, P3, 1000 [N/m], s0 = 0.4 [m]);", Moved()},
        DerivativeCase{"SpringDamped", "force S = spring(B1, P1, B2, P3, 1000 [N/m], s0 = 0.4 [m], damp = 0.01 [s]);",
                       Moved()},
        DerivativeCase{"DamperTrans",
                       "scalar c200 = 200 [N s/m];\nvector VS = vector(1, 1, 0.5);\n"
                       "force S = damperTrans(B1, P1, VS, B2, P2, c200);",
                       Moved()},
        DerivativeCase{"Damper", "scalar c200 = 200 [N s/m];\nforce S = damper(B1, P1, B2, P3, c200);", Moved()},
        DerivativeCase{"SpringRotary", "force S = springRotary(B1, P1, V, B2, P2, 10 [N m/rad]);", Moved()},
        DerivativeCase{"SpringRotaryDamped",
                       "vector VS = vector(1, 1, 0.5);\n"
                       "force S = springRotary(B1, P1, VS, B2, P2, 10 [N m/rad], damp = 0.1 [s]);",
                       Moved()},
        // Characteristics: the slope f'(s), and with damping the curvature f''(s) of τ f'(s) ṡ.
        DerivativeCase{"SpringTransForce", kCharacteristics + "force S = springTransForce(B1, P1, VS, B2, P2, cubic);",
                       Moved()},
        DerivativeCase{"SpringTransForceDamped",
                       kCharacteristics + "force S = springTransForce(B1, P1, VS, B2, P2, cubic, damp = 0.01 [s]);",
                       Moved()},
        DerivativeCase{"SpringForce", kCharacteristics + "force S = springForce(B1, P1, B2, P3, cubic);", Moved()},
        DerivativeCase{"SpringForceDamped",
                       kCharacteristics + "force S = springForce(B1, P1, B2, P3, cubic, damp = 0.01 [s]);", Moved()},
        DerivativeCase{"SpringRotaryMoment",
                       kCharacteristics + "force S = springRotaryMoment(B1, P1, VS, B2, P2, cubicTwist);", Moved()},
        DerivativeCase{
            "SpringRotaryMomentDamped",
            kCharacteristics +
                "force S = springRotaryMoment(B1, P1, VS, B2, P2, cubicTwist, fi01 = 0.2 [rad], damp = 0.1 [s]);",
            Moved()},
        DerivativeCase{"DamperTransCharacteristic",
                       kCharacteristics + "force S = damperTrans(B1, P1, VS, B2, P2, quad);", Moved()},
        DerivativeCase{"DamperCharacteristic", kCharacteristics + "force S = damper(B1, P1, B2, P3, quad);", Moved()},
        DerivativeCase{"DamperRotary", kCharacteristics + "force S = damperRotary(B1, P1, VS, B2, P2, c3);", Moved()},
        DerivativeCase{"DamperRotaryCharacteristic",
                       kCharacteristics + "force S = damperRotary(B1, P1, VS, B2, P2, twisty);", Moved()},
        // Locked loads of constant magnitude: the direction turns with the first body.
        DerivativeCase{"Force2",
                       kCharacteristics + "scalar f5 = 5 [N];\nforce S = force2(B1, P1, VS, B2, P2, f5, list());",
                       Moved()},
        DerivativeCase{"Moment2",
                       kCharacteristics + "scalar m5 = 5 [N m];\nforce S = moment2(B1, P1, VS, B2, P2, m5, list());",
                       Moved()},
        DerivativeCase{"ForceOnOneBody",
                       kCharacteristics + "scalar f5 = 5 [N];\nforce S = force(B1, P3, VS, f5, list());", Moved()},
        DerivativeCase{"MomentOnOneBody",
                       kCharacteristics + "scalar m5 = 5 [N m];\nforce S = moment(B1, P3, VS, m5, list());", Moved()},
        DerivativeCase{"BushingLinear", Bushing("linear.sbl"), Nudged()},
        DerivativeCase{"BushingCurved", Bushing("curved.sbl"), Nudged()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
