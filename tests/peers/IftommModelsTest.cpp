// The IFToMM benchmark models of bench/peers/iftomm at the start of a run, after the initial conditions:
// every body's mass, centre of mass, velocity and angular velocity as the problems define them (the
// geometry and the start of the published problems, worked out here from their parameters). A model
// whose start differs runs another problem, and its benchmark compares nothing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/peers/iftomm/IftommOurs.h"

namespace {

using namespace iftomm;
using V3 = std::array<double, 3>;

struct Expected {
    std::string body;
    double mass;
    V3 centre, velocity, spin;
};

std::string ModelText(const std::string& id)
{
    std::ifstream in(std::string(MEKVORA_SOURCE_DIR) + "/bench/peers/iftomm/" + id + ".mlr");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void CheckStart(const std::string& id, const std::vector<Expected>& expected)
{
    OursProblem p;
    p.text = ModelText(id);
    ASSERT_FALSE(p.text.empty()) << id;
    for (const Expected& e : expected)
        p.bodies.push_back(e.body);
    p.extract = [](const std::vector<BodyState>&, const std::vector<BodyState>&, Sample&) {};
    std::vector<BodyState> start;
    std::string error;
    ASSERT_TRUE(StartState(p, start, error)) << id << ": " << error;
    ASSERT_EQ(start.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const BodyState& s = start[i];
        EXPECT_NEAR(s.mass, e.mass, 1e-12 * e.mass) << id << " " << e.body;
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(s.p[k], e.centre[k], 1e-9) << id << " " << e.body << " centre " << k;
            // The velocity conditions hold to the solver's tolerance, a part in 1e9.
            EXPECT_NEAR(s.v[k], e.velocity[k], 1e-8) << id << " " << e.body << " velocity " << k;
            EXPECT_NEAR(s.w[k], e.spin[k], 1e-8) << id << " " << e.body << " spin " << k;
        }
    }
}

V3 Cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

TEST(IftommModels, PendulumStartsHorizontalAtRest)
{
    CheckStart("A01", {{"link", 1, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
}

TEST(IftommModels, FourBarsStartWithTheirCranksUpTurningBack)
{
    // Cranks i from (i,0) to (i,1) turning at -1 rad/s about z; the couplers at y = 1 translate at 1 m/s.
    for (int n : {2, 10, 40}) {
        std::vector<Expected> expected;
        for (int i = 0; i <= n; ++i)
            expected.push_back({"crank" + std::to_string(i), 1, {double(i), 0.5, 0}, {0.5, 0, 0}, {0, 0, -1}});
        for (int i = 1; i <= n; ++i)
            expected.push_back({"coupler" + std::to_string(i), 1, {i - 0.5, 1, 0}, {1, 0, 0}, {0, 0, 0}});
        CheckStart("A02-N" + std::to_string(n), expected);
    }
}

TEST(IftommModels, SqueezerStartsAtTheTestSetsConsistentPose)
{
    // The test set's bodies: each centre given in the body's frame, turned by its absolute angle from
    // its pivot (K2 hangs from F on K1, K4 from G on K5, K6 from H on K7).
    const double xa = -.06934, ya = -.00227, xb = -.03635, yb = .03273;
    const double da = 115e-4, ea = 1421e-5, rr = 7e-3, ra = 92e-5, sa = 1874e-5, sb = 1043e-5;
    const double e = 2e-2, ta = 2308e-5, tb = 916e-5, u = 4e-2, ua = 1228e-5, ub = 449e-5, zf = 2e-2, zt = 4e-2,
                 fa = 1421e-5;
    const double beta = -0.0617138900142764496358948458001, theta = 0, gamma = 0.455279819163070380255912382449,
                 phi = 0.222668390165885884674473185609, delta = 0.487364979543842550225598953530,
                 omega = -0.222668390165885884674473185609, eps = 1.23054744454982119249735015568;
    auto place = [](double px, double py, double angle, double x, double y) {
        return V3{px + x * std::cos(angle) - y * std::sin(angle), py + x * std::sin(angle) + y * std::cos(angle), 0};
    };
    const V3 f = place(0, 0, beta, rr, 0), g = place(xa, ya, delta, zt, 0), h = place(xa, ya, eps, 0, -u);
    const V3 rest{0, 0, 0};
    CheckStart("A03", {
                          {"OF", .04325, place(0, 0, beta, ra, 0), rest, rest},
                          {"FE", .00365, place(f[0], f[1], beta + theta, -da, 0), rest, rest},
                          {"BDE", .02373, place(xb, yb, gamma, sb, -sa), rest, rest},
                          {"GE", .00706, place(g[0], g[1], delta + phi, 0, -(e - ea)), rest, rest},
                          {"AG", .07050, place(xa, ya, delta, ta, tb), rest, rest},
                          {"HE", .00706, place(h[0], h[1], eps + omega, zf - fa, 0), rest, rest},
                          {"AH", .05498, place(xa, ya, eps, -ub, -ua), rest, rest},
                      });
}

TEST(IftommModels, BricardStartsOnTheCubeAtRest)
{
    const V3 rest{0, 0, 0};
    CheckStart("A04", {{"rod1", 1, {0.5, 0, 0}, rest, rest},
                       {"rod2", 1, {1, -0.5, 0}, rest, rest},
                       {"rod3", 1, {1, -1, 0.5}, rest, rest},
                       {"rod4", 1, {0.5, -1, 1}, rest, rest},
                       {"rod5", 1, {0, -0.5, 1}, rest, rest}});
}

TEST(IftommModels, GovernorStartsSpinningWithItsRodsThirtyDegreesDown)
{
    // Density 3000: shaft and rods 1 x 0.01 x 0.01 m (0.3 kg), the slider a 0.1 m cube (3 kg); each rod
    // carries 5 kg at its end, so rod and ball have their centre at (0.3·0.5 + 5·1) / 5.3 m from the hinge.
    // Everything turns with the shaft at 2π rad/s about z; nothing moves relative to it.
    const double pi = std::acos(-1.0), c = (0.3 * 0.5 + 5) / 5.3;
    const V3 spin{0, 0, 2 * pi};
    const V3 a{0.05 + c * std::cos(pi / 6), 0, 1 - c * std::sin(pi / 6)};
    const V3 b{-a[0], 0, a[2]};
    CheckStart("A05", {{"shaft", 0.3, {0, 0, 0.5}, {0, 0, 0}, spin},
                       {"slider", 3, {0, 0, 0.5}, {0, 0, 0}, spin},
                       {"rodA", 5.3, a, Cross(spin, a), spin},
                       {"rodB", 5.3, b, Cross(spin, b), spin}});
}

}  // namespace
