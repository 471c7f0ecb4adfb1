// The cantilever held at its root by a bushing to the ground rather than welded: a beam on an elastic root, whose
// rigid motions and clamped-root modes couple. Node j (at x_j) moves by U + Θ × x_j + w_j q along z and turns by
// Θ + (0, −ψ_j q, 0), so M = Σ m (Tᵀ T + ρ² Rᵀ R) with T = [I, −x̃_j, (0, 0, w_j)] and R = [0, I, (0, −ψ_j, 0)]; the
// root node (x = 0, no modal motion) carries the bushing's six stiffnesses and dampings on U and Θ alone, and the
// modes their Ω². The damped modes are the eigenvalues of the first-order form of that system. A stiff root
// brings the first frequency within 1e-3 of the welded beam's (its turn, EI / (k_r L) = 2e-4 of it).
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <utility>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

struct Root {
    double k[6];  // N/m along x, y, z; N m/rad about x, y, z
    double c[6];  // N s/m, N m s/rad
};

std::string RootBushing(const mekvora::test::TempDir& dir, const Root& root)
{
    const char* names[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};
    const char* units[6] = {"N s/m", "N s/m", "N s/m", "N m s/rad", "N m s/rad", "N m s/rad"};
    std::string curves, attributes;
    for (int i = 0; i < 6; ++i) {
        const std::string file = (dir / (std::string(names[i]) + ".tbl")).string();
        mekvora::test::writeFile(file, "2\nx[]\ty[]\n-1 " + std::to_string(-root.k[i]) + "\n0 0\n1 " +
                                           std::to_string(root.k[i]) + "\n");
        curves += "  <" + std::string(names[i]) + "_Curve>" + file + "</" + names[i] + "_Curve>\n";
        attributes += " " + std::string(names[i]) + "_damping=\"" + std::to_string(root.c[i]) + " [" + units[i] + "]\"";
    }
    const std::string sbl = (dir / "root.sbl").string();
    mekvora::test::writeFile(sbl, "<SilentBlock" + attributes + ">\n" + curves + "</SilentBlock>\n");
    return sbl;
}

// Undamped frequency (Hz) and damping ratio of each mode of the beam on its elastic root, ascending.
std::vector<std::pair<double, double>> ElasticRootModes(const FeBeam& beam, const Root& root)
{
    const int n = 6 + kModes;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n), k = Eigen::MatrixXd::Zero(n, n), c = Eigen::MatrixXd::Zero(n, n);
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements, mj = beam.masses[static_cast<std::size_t>(j)];
        Eigen::MatrixXd t = Eigen::MatrixXd::Zero(3, n), r = Eigen::MatrixXd::Zero(3, n);
        t.leftCols(3).setIdentity();
        // Θ × (x, 0, 0) = (0, x Θz, −x Θy).
        t(1, 5) = x;
        t(2, 4) = -x;
        r.block(0, 3, 3, 3).setIdentity();
        for (int a = 0; a < kModes; ++a) {
            t(2, 6 + a) = beam.w(j, a);
            r(1, 6 + a) = -beam.psi(j, a);
        }
        m += mj * (t.transpose() * t + kRho * kRho * r.transpose() * r);
    }
    for (int i = 0; i < 6; ++i) {
        k(i, i) = root.k[i];
        c(i, i) = root.c[i];
    }
    for (int a = 0; a < kModes; ++a)
        k(6 + a, 6 + a) = beam.omega(a) * beam.omega(a);
    return DampedModes(m, k, c);
}

}  // namespace

TEST_F(CantileverModesTest, OnAnElasticRootTheBeamsRigidMotionsAndModesCouple)
{
    const FeBeam& beam = Clamped();
    const Root roots[] = {
        {{1e4, 2e4, 3e4, 50, 100, 150}, {0, 0, 0, 0, 0, 0}},
        {{1e4, 2e4, 3e4, 50, 100, 150}, {2, 3, 4, 0.001, 0.05, 0.08}},
        {{1e7, 1e7, 1e7, 1e6, 1e6, 1e6}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Root& root : roots) {
        SCOPED_TRACE(root.k[0]);
        SCOPED_TRACE(root.c[0]);
        NextCase();
        const auto expected = ElasticRootModes(beam, root);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(6 + kModes));
        if (root.k[0] > 1e6) {
            // Nearly clamped: the first mode is the welded beam's.
            EXPECT_NEAR(expected[0].first / (beam.omega(0) / kTwoPi), 1.0, 1e-3);
        }
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                             "node N = node(P0, 0 [rad], 0 [rad], 0 [rad]);\nbody G < (N);\n"
                             "force S = silentBlock(G, N, B.ID_1, \"" +
                                 RootBushing(dir, root) +
                                 "\");\n"
                                 "command modes = normalModes(freqDamping = yesDamping:);\n"))
            << Last();
        auto* modes = RunModes();
        ASSERT_NE(modes, nullptr) << Last() << ::testing::PrintToString(Logged());
        ASSERT_EQ(modes->undampedFrequencies.size(), expected.size());
        std::vector<std::pair<double, double>> found;
        for (std::size_t i = 0; i < modes->undampedFrequencies.size(); ++i)
            found.emplace_back(modes->undampedFrequencies[i], modes->relativeDamping[i]);
        std::sort(found.begin(), found.end());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(found[i].first / expected[i].first, 1.0, 1e-6) << i;
            EXPECT_NEAR(found[i].second, expected[i].second, 1e-6) << i;
        }
    }
}
