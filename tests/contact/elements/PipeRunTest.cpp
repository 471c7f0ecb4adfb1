// Bodies running down a straight pipe ("contactPLpipe") inclined 30° under gravity, read from model text and run:
// a point slides, a ball (RC its radius) rolls. With Coulomb friction μ = 0.3 along u = (cos θ, 0, −sin θ), the
// closed forms are: sliding a = g (sin θ − μ cos θ); rolling without slip a = g sin θ / (1 + I / (m r²)) =
// 5/7 g sin θ for a solid ball, below the friction limit (μ > 2/7 tan θ).
#include <cmath>
#include <string>
#include <vector>

#include "tests/contact/elements/InclineRunFixture.h"

namespace {

using namespace incline_run;

using PipeRun = InclineRun;

TEST_F(PipeRun, BodiesSlideOrRollDownAnInclinedPipeAtTheClosedFormAcceleration)
{
    const double s = std::sin(kTheta), c = std::cos(kTheta);
    const Vector3 u{c, 0, -s};
    const struct {
        const char* name;
        const char* body;     // what the body K holds at its centre P
        const char* element;  // the element F, against the line L of G
        double acceleration;
    } cases[] = {
        {"point in a pipe", "solid S = sphere(P, 0.02 [m], mass = 1 [kg]);\nbody K < (P, S);\n",
         "force F = contactPLpipe(P, L, gap, T);\n", kG * (s - 0.3 * c)},
        {"ball in a pipe", "solid S = sphere(P, 0.02 [m], mass = 1 [kg]);\nbody K < (P, S);\n",
         "force F = contactPLpipe(P, L, gap, T, RC = 0.02 [m]);\n", 5.0 / 7.0 * kG * s},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The guide from the origin 10 m down the slope; P starts on it 0.5 m along, 0.05 m from the wall.
        const std::string text = "body G = body();\nbody K = body();\n"
                                 "point A = point(0 [m], 0 [m], 0 [m]);\n"
                                 "point B = point(" +
                                 Number(10 * u.x) + " [m], 0 [m], " + Number(10 * u.z) +
                                 " [m]);\n"
                                 "point P = point(" +
                                 Number(0.5 * u.x) + " [m], 0 [m], " + Number(0.5 * u.z) +
                                 " [m]);\n"
                                 "list AB = list(A, B);\nline L = polyLine(AB);\nvector ey = vector(0, 1, 0);\n"
                                 "body G < (A, B, L, ey);\n" +
                                 k.body +
                                 "set ground = G;\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                 "function gap(s[m]) = 0.05 [m];\n"
                                 "template N = kelvinVoigt1(100000 [N/m], 400 [N s/m]);\n"
                                 "template Fr = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                                 "template T = contactParameters(N, frictionParameters = Fr);\n" +
                                 k.element + "command run = constRK4(2 [s], 0.0001 [s]);\n";
        SetUp();
        recorder = BodyFrames{};
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        recorder.body = dynamic_cast<const Part*>(store->FindByName("K"));
        ASSERT_TRUE(recorder.body && Dynamics());
        ASSERT_TRUE(RunRecorded(recorder)) << Last();
        ASSERT_FALSE(recorder.times.empty());
        EXPECT_NEAR(recorder.times.back(), 2.0, 1e-9);
        const double a = dot(recorder.VelocityAt(2.0) - recorder.VelocityAt(1.0), u);
        EXPECT_NEAR(a, k.acceleration, 0.01 * k.acceleration);
        // It ran along the guide on the wall below it: no velocity across the slope.
        const Vector3 v = recorder.velocities.back();
        EXPECT_LT(std::fabs(v.y), 1e-6);
        EXPECT_LT(std::fabs(dot(v, Vector3{s, 0, c})), 1e-3);
        TearDown();
    }
}

}  // namespace
