// A rigid block held to the ground by a bushing at a node away from its centre of mass: its six natural
// frequencies and damping ratios are those of a rigid body on six springs and dampers at one point. The
// expected values come from the linear model worked here with Eigen, not from the program: the node's small
// displacement δp = u − r̃ θ (u and θ the centre's displacement and turn, r the node's place from the centre),
// so K = Tᵀ K_t T + diag(0, K_r) and C = Tᵀ C_t T + diag(0, C_r) with T = [I, −r̃], and M = diag(m, m, m, J).
// And the block turned far by moments, at rest where its rotation vector's curves balance them.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kSlopes[6] = {1e3, 2e3, 4e3, 10, 20, 40};   // N/m, N m/rad
constexpr double kDamping[6] = {4, 6, 8, 0.02, 0.03, 0.05};  // N s/m, N m s/rad
constexpr double kMass = 2.0;                                // kg
constexpr double kInertia[3] = {0.02, 0.03, 0.05};           // kg m², principal along the global axes

// The bushing file of six linear curves and of the damping above (or none).
std::string BushingFile(const mekvora::test::TempDir& folder, bool damped)
{
    const char* names[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};
    const char* units[6] = {"N s/m", "N s/m", "N s/m", "N m s/rad", "N m s/rad", "N m s/rad"};
    std::string curves, attributes;
    for (int i = 0; i < 6; ++i) {
        const std::string file = (folder / (std::string(names[i]) + ".tbl")).string();
        // Linear over ±3 (m or rad), beyond every turn and shift of the tests.
        mekvora::test::writeFile(file, "2\nx[]\ty[]\n-3 " + std::to_string(-3 * kSlopes[i]) + "\n0 0\n3 " +
                                           std::to_string(3 * kSlopes[i]) + "\n");
        curves += "  <" + std::string(names[i]) + "_Curve>" + file + "</" + names[i] + "_Curve>\n";
        attributes += " " + std::string(names[i]) + "_damping=\"" + std::to_string(damped ? kDamping[i] : 0.0) + " [" +
                      units[i] + "]\"";
    }
    const std::string sbl = (folder / (damped ? "damped.sbl" : "plain.sbl")).string();
    mekvora::test::writeFile(sbl, "<SilentBlock" + attributes + ">\n" + curves + "</SilentBlock>\n");
    return sbl;
}

Eigen::Matrix3d Skew(const Eigen::Vector3d& r)
{
    Eigen::Matrix3d s;
    s << 0, -r.z(), r.y(), r.z(), 0, -r.x(), -r.y(), r.x(), 0;
    return s;
}

// The block's generalised stiffness and damping about its centre, the bushing's node at r from it, its axes
// turned by `turn` about z: the curves act along and about the node's axes, K_t = A diag(k) Aᵀ globally.
void RigidBodyOnBushing(const Eigen::Vector3d& r, double turn, bool damped, Eigen::MatrixXd& m, Eigen::MatrixXd& k,
                        Eigen::MatrixXd& c)
{
    const Eigen::Matrix3d a = Eigen::AngleAxisd(turn, Eigen::Vector3d::UnitZ()).toRotationMatrix();
    Eigen::MatrixXd t = Eigen::MatrixXd::Zero(3, 6);
    t.leftCols(3) = Eigen::Matrix3d::Identity();
    t.rightCols(3) = -Skew(r);
    const Eigen::Matrix3d kt = a * Eigen::Vector3d(kSlopes[0], kSlopes[1], kSlopes[2]).asDiagonal() * a.transpose();
    const Eigen::Matrix3d ct = a * Eigen::Vector3d(kDamping[0], kDamping[1], kDamping[2]).asDiagonal() * a.transpose();
    k = t.transpose() * kt * t;
    c = t.transpose() * ct * t;
    k.bottomRightCorner(3, 3) += a * Eigen::Vector3d(kSlopes[3], kSlopes[4], kSlopes[5]).asDiagonal() * a.transpose();
    c.bottomRightCorner(3, 3) +=
        a * Eigen::Vector3d(kDamping[3], kDamping[4], kDamping[5]).asDiagonal() * a.transpose();
    m = Eigen::MatrixXd::Zero(6, 6);
    for (int i = 0; i < 3; ++i) {
        m(i, i) = kMass;
        m(3 + i, 3 + i) = kInertia[i];
    }
    if (!damped)
        c.setZero();
}

// Undamped frequency |λ|/2π and damping ratio −Re λ/|λ| of each mode of M ẍ + C ẋ + K x = 0 (one of each
// conjugate pair), by ascending frequency.
std::vector<std::pair<double, double>> ExpectedModes(const Eigen::MatrixXd& m, const Eigen::MatrixXd& k,
                                                     const Eigen::MatrixXd& c)
{
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(12, 12);
    const Eigen::MatrixXd minv = m.inverse();
    a.topRightCorner(6, 6) = Eigen::MatrixXd::Identity(6, 6);
    a.bottomLeftCorner(6, 6) = -minv * k;
    a.bottomRightCorner(6, 6) = -minv * c;
    Eigen::EigenSolver<Eigen::MatrixXd> solver(a);
    std::vector<std::pair<double, double>> out;
    for (Eigen::Index i = 0; i < 12; ++i) {
        const std::complex<double> l = solver.eigenvalues()(i);
        if (l.imag() > 0)
            out.emplace_back(std::abs(l) / (2 * std::numbers::pi), -l.real() / std::abs(l));
    }
    std::sort(out.begin(), out.end());
    return out;
}

class BushingModes : public sensorrun::SensorRunTest {
protected:
    // The block with its centre at `centre` on the bushing at the origin (its node turned by `turn` about z), and
    // its normal modes, by ascending
    // undamped frequency: (frequency, relative damping).
    std::vector<std::pair<double, double>> Modes(const std::string& centre, const std::string& turn,
                                                 const std::string& sbl, bool blockFirst = false)
    {
        const std::string text = "body base = body();\n"
                                 "body block = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N = node(O, 0 [rad], 0 [rad], " +
                                 turn +
                                 ");\n"
                                 "body base < (O, N);\n"
                                 "point C = point(" +
                                 centre +
                                 ");\n"
                                 "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(" +
                                 std::to_string(kInertia[0]) + " [kg m2], " + std::to_string(kInertia[1]) +
                                 " [kg m2], " + std::to_string(kInertia[2]) +
                                 " [kg m2]);\n"
                                 "MIP m = massNode(cm, " +
                                 std::to_string(kMass) +
                                 " [kg], inertia);\n"
                                 "body block < (C, cm, m);\n"
                                 "force B = silentBlock(" +
                                 std::string(blockFirst ? "block, N, base" : "base, N, block") + ", \"" + sbl +
                                 "\");\n"
                                 "set ground = base;\n"
                                 "command modes = normalModes(freqDamping = yesDamping:);\n";
        std::vector<std::pair<double, double>> found;
        EXPECT_EQ(Read(text), 0) << Messages();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        if (modes == nullptr || !store->FixModel()) {
            ADD_FAILURE() << Messages();
            return found;
        }
        EXPECT_TRUE(modes->Execute()) << Messages();
        for (std::size_t i = 0; i < modes->undampedFrequencies.size() && i < modes->relativeDamping.size(); ++i)
            found.emplace_back(modes->undampedFrequencies[i], modes->relativeDamping[i]);
        std::sort(found.begin(), found.end());
        store->ReleaseModel();
        return found;
    }

    mekvora::test::TempDir folder;
};

}  // namespace

// At the centre the six directions part: √(k_i/m) and √(k_r/J_i), each damped at c / (2 √(k m)). Away from
// it, along one axis and along all three, the translations and turns couple, undamped and damped (the
// damping then is not proportional to the stiffness, each mode has its own ratio); with the node turned by 30°
// about z its curves act along its own axes.
TEST_F(BushingModes, ABlockOnABushingVibratesAsARigidBodyOnSixSpringsAtItsNode)
{
    struct Case {
        const char* centre;
        Eigen::Vector3d at;
        const char* turn;
        double angle;
    } cases[] = {
        {"0 [m], 0 [m], 0 [m]", {0, 0, 0}, "0 [rad]", 0},
        {"0 [m], 0 [m], 0.1 [m]", {0, 0, 0.1}, "0 [rad]", 0},
        {"0.1 [m], -0.05 [m], 0.2 [m]", {0.1, -0.05, 0.2}, "0 [rad]", 0},
        {"0 [m], 0 [m], 0 [m]", {0, 0, 0}, "30 [deg]", std::numbers::pi / 6},
        {"0.1 [m], -0.05 [m], 0.2 [m]", {0.1, -0.05, 0.2}, "30 [deg]", std::numbers::pi / 6},
    };
    for (bool damped : {false, true}) {
        const std::string sbl = BushingFile(folder, damped);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.centre) + ", " + c.turn + (damped ? ", damped" : ""));
            Eigen::MatrixXd m, k, cm;
            RigidBodyOnBushing(-c.at, c.angle, damped, m, k, cm);
            const auto expected = ExpectedModes(m, k, cm);
            ASSERT_EQ(expected.size(), 6u);
            // The block may be the bushing's first body or its second: the pair's law is the same.
            for (bool blockFirst : {false, true}) {
                SCOPED_TRACE(blockFirst ? "the block first" : "the ground first");
                const auto found = Modes(c.centre, c.turn, sbl, blockFirst);
                ASSERT_EQ(found.size(), expected.size());
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    EXPECT_NEAR(found[i].first / expected[i].first, 1.0, 1e-6) << i;
                    EXPECT_NEAR(found[i].second, expected[i].second, 1e-6) << i;
                }
                Fresh();
            }
        }
    }
}

// Turned far about one axis of its node by a moment along that axis, the block rests where the curve's moment
// at the whole angle balances it: the bushing measures its turn by the rotation vector, exact for a turn about
// one axis, so a moment k θ0 about x, y or z turns the block by θ0 = 1 or 2 rad (a point 1 m off the axis then
// stands sin θ0 across and 1 − cos θ0 back).
TEST_F(BushingModes, TurnedFarAboutOneAxisTheBlockRestsAtTheCurvesWholeAngle)
{
    const std::string sbl = BushingFile(folder, false);
    struct Case {
        const char* axis;    // the moment's axis
        const char* offset;  // a point 1 m off it
        const char* across;  // the direction the point turns to
        int slope;           // the curve of the axis
        double angle;
    } cases[] = {
        {"1, 0, 0", "0 [m], 1 [m], 0 [m]", "0, 0, 1", 3, 1.0},
        {"0, 1, 0", "0 [m], 0 [m], 1 [m]", "1, 0, 0", 4, 1.0},
        {"0, 0, 1", "1 [m], 0 [m], 0 [m]", "0, 1, 0", 5, 1.0},
        {"0, 0, 1", "1 [m], 0 [m], 0 [m]", "0, 1, 0", 5, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " by " + std::to_string(c.angle));
        Fresh();
        const std::string text = "body base = body();\n"
                                 "body block = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "vector a = vector(" +
                                 std::string(c.axis) + ");\nvector s = vector(" + c.across +
                                 ");\n"
                                 "body base < (O, N, a, s);\n"
                                 "point C = point(0 [m], 0 [m], 0 [m]);\npoint Q = point(" +
                                 c.offset +
                                 ");\n"
                                 "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(0.02 [kg m2], 0.03 [kg m2], 0.05 [kg m2]);\n"
                                 "MIP m = massNode(cm, 2 [kg], inertia);\n"
                                 "body block < (C, Q, cm, m);\n"
                                 "force B = silentBlock(base, N, block, \"" +
                                 sbl + "\");\nscalar M = " + std::to_string(kSlopes[c.slope] * c.angle) +
                                 " [N m];\n"
                                 "force T = moment(block, C, a, M, list(), fixing = unlock:);\n"
                                 "sensor side = bodyDisplacement(base, Q, s, block, Q);\n"
                                 "set ground = base;\n";
        const std::vector<double> rest = Statics(text, {"side"});
        ASSERT_EQ(rest.size(), 1u) << Messages();
        EXPECT_NEAR(rest[0], std::sin(c.angle), 1e-6);
    }
}

// Turned about no axis of its node, the block's turn is measured in the block's own axes: with ρ the block's
// rotation vector, the curves see the base turned by −ρ and put −K_r ρ on the block in its axes, R(ρ) (−K_r ρ)
// globally, so at rest R(ρ) K_r ρ = M for the global moment M, which turns the block off the moment's axis where the
// three slopes differ. Solved here by Newton's method on ρ; the block's point Q = (1, 0.5, 0) m then stands at R(ρ) Q.
TEST_F(BushingModes, TurnedAboutNoAxisOfItsNodeTheBlockRestsWhereItsTurnInItsOwnAxesBalancesTheMoment)
{
    const std::string sbl = BushingFile(folder, false);
    const Eigen::Vector3d moment(12, -15, 30);  // N m
    const Eigen::Matrix3d k = Eigen::Vector3d(kSlopes[3], kSlopes[4], kSlopes[5]).asDiagonal();
    const auto turn = [](const Eigen::Vector3d& rho) -> Eigen::Matrix3d {
        const double angle = rho.norm();
        return angle == 0 ? Eigen::Matrix3d::Identity() : Eigen::AngleAxisd(angle, rho / angle).toRotationMatrix();
    };
    const auto residual = [&](const Eigen::Vector3d& rho) -> Eigen::Vector3d { return turn(rho) * k * rho - moment; };
    Eigen::Vector3d rho = k.inverse() * moment;
    for (int iteration = 0; iteration < 50; ++iteration) {
        Eigen::Matrix3d jacobian;
        for (int j = 0; j < 3; ++j) {
            Eigen::Vector3d step = Eigen::Vector3d::Zero();
            step(j) = 1e-7;
            jacobian.col(j) = (residual(rho + step) - residual(rho - step)) / 2e-7;
        }
        rho -= jacobian.lu().solve(residual(rho));
    }
    ASSERT_LT(residual(rho).norm(), 1e-10);
    ASSERT_GT(rho.norm(), 0.5);  // far from small turns
    const Eigen::Vector3d q(1, 0.5, 0);
    const Eigen::Vector3d moved = turn(rho) * q - q;
    const std::string text =
        "body base = body();\n"
        "body block = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\n"
        "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
        "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
        "body base < (O, N, ex, ey, ez);\n"
        "point C = point(0 [m], 0 [m], 0 [m]);\npoint Q = point(1 [m], 0.5 [m], 0 [m]);\n"
        "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor inertia = mainTensor(0.02 [kg m2], 0.03 [kg m2], 0.05 [kg m2]);\n"
        "MIP m = massNode(cm, 2 [kg], inertia);\n"
        "body block < (C, Q, cm, m);\n"
        "force B = silentBlock(base, N, block, \"" +
        sbl +
        "\");\n"
        "scalar Mx = 12 [N m];\nscalar My = -15 [N m];\nscalar Mz = 30 [N m];\n"
        "force Tx = moment(block, C, ex, Mx, list(), fixing = unlock:);\n"
        "force Ty = moment(block, C, ey, My, list(), fixing = unlock:);\n"
        "force Tz = moment(block, C, ez, Mz, list(), fixing = unlock:);\n"
        "sensor qx = bodyDisplacement(base, Q, ex, block, Q);\n"
        "sensor qy = bodyDisplacement(base, Q, ey, block, Q);\n"
        "sensor qz = bodyDisplacement(base, Q, ez, block, Q);\n"
        "set ground = base;\n";
    const std::vector<double> rest = Statics(text, {"qx", "qy", "qz"});
    ASSERT_EQ(rest.size(), 3u) << Messages();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rest[static_cast<std::size_t>(i)], moved(i), 1e-6) << i;
}
