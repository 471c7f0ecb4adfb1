// Point-line force elements in dynamic runs read from model text: a slider held across a straight line
// by a linear transverse force oscillates at √(k/m), and with transverse damping decays at its damping ratio; a
// slider held the same way by the second kind's first force; a slider pushed along the line rubs with the friction
// coefficient times the transverse force; and a slider pulled along the line by gravity is switched off by the
// working-range watch when it passes the line's last point.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "mechanics/forces/PointLineForces.h"
#include "tests/support/RunFixture.h"

namespace {

// A 2 kg slider on a translational joint along `slide`, its attached point 0.05 m off a straight line along x
// through four ground points 1 m apart; k = 200 N/m. The caller appends the joint's direction, the
// gravity and the command.
const std::string kSlider = "body base = body();\n"
                            "body slider = body();\n"
                            "point L0 = point(0 [m], 0 [m], 0 [m]);\n"
                            "point L1 = point(1 [m], 0 [m], 0 [m]);\n"
                            "point L2 = point(2 [m], 0 [m], 0 [m]);\n"
                            "point L3 = point(3 [m], 0 [m], 0 [m]);\n"
                            "body base < (L0, L1, L2, L3);\n"
                            "list LP = list(L0, L1, L2, L3);\n"
                            "point centre = point(1.2 [m], 0.05 [m], 0 [m]);\n"
                            "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                            "MIP m = massNode(cm, 2 [kg], inertia);\n"
                            "body slider < (centre, cm, m);\n"
                            "function fk(d[m]) = 200 [N/m] * #d;\n"
                            "force S = forcePointLine1(centre, LP, fk, list());\n"
                            "set ground = base;\n";

class PointLineRun : public RunFixture {
protected:
    bool Run(const std::string& text)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        recorder.body = dynamic_cast<const Part*>(store->FindByName("slider"));
        element = dynamic_cast<dmsForcePointLine*>(store->FindByName("S"));
        if (!recorder.body || !Dynamics() || !element)
            return false;
        return RunRecorded(recorder);
    }

    BodyFrames recorder;
    dmsForcePointLine* element = nullptr;
};

}  // namespace

// m y'' = -k y from y0 = 0.05 m at rest: y = y0 cos(√(k/m) t), ω = 10 rad/s.
TEST_F(PointLineRun, SliderAcrossTheLineOscillatesAtItsNaturalFrequency)
{
    ASSERT_TRUE(Run(kSlider + "vector ey = vector(0, 1, 0);\n"
                              "joint slide = translational(base, slider, centre, ey);\n"
                              "command run = constRK4(1 [s], 0.0001 [s]);\n"))
        << Last();
    const auto& t = recorder.times;
    const auto& p = recorder.positions;
    ASSERT_GT(t.size(), 100u);
    EXPECT_NEAR(t.back(), 1.0, 1e-9);
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_NEAR(p[i].y - p[0].y, 0.05 * (std::cos(10 * t[i]) - 1), 1e-6) << t[i];
        EXPECT_NEAR(p[i].x - p[0].x, 0, 1e-9) << t[i];
    }
}

// Pulled along x by gravity from x = 1.2 m: x = 1.2 + g t²/2 reaches the last line point x = 3 m at
// t* = √(2 (x_end - 1.2) / g) with x_end the watch's threshold; the watch switches the element off there and says so.
TEST_F(PointLineRun, WatchSwitchesTheElementOffPastTheLineEnd)
{
    recorder.probe = [this] { return element->dmsForceElement::IsActive() ? 1.0 : 0.0; };
    ASSERT_TRUE(Run(kSlider + "vector ex = vector(1, 0, 0);\n"
                              "joint slide = translational(base, slider, centre, ex);\n"
                              "gravity earth = parallel(ex);\n"
                              "command run = constRK4(0.8 [s], 0.001 [s]);\n"))
        << Last();
    // The watch's upper threshold is 1 + 100 geom_zero of the line's length.
    const double end = 3 * (1 + 100 * geomZeroTolerance());
    const double switchTime = std::sqrt(2 * (end - 1.2) / 9.80665);
    ASSERT_EQ(recorder.probes.size(), recorder.times.size());
    std::size_t first = recorder.times.size();
    for (std::size_t i = 0; i < recorder.times.size() && first == recorder.times.size(); ++i)
        if (recorder.probes[i] == 0.0)
            first = i;
    ASSERT_LT(first, recorder.times.size()) << "the element was never switched off";
    EXPECT_GE(recorder.times[first], switchTime - 1e-6);
    EXPECT_LE(recorder.times[first], switchTime + 0.001 + 1e-6);
    // The message gives the model time of the switch.
    double told = -1;
    const std::string key = "выключен в момент времени < ";
    for (const std::string& line : Logged())
        if (const auto at = line.find(key); at != std::string::npos)
            told = std::stod(line.substr(at + key.size()));
    EXPECT_NEAR(told, switchTime, 2e-6);
    // Released, the element is on again.
    EXPECT_TRUE(element->dmsForceElement::IsActive());
}

// Pushed along the line by 5 N while the transverse force presses it with N = k · 0.05 m = 10 N, the slider
// rubs with K_fr N = 3 N once its speed passes the smoothing band of 0.005 m/s: below it the friction is
// 3 N · v / 0.005, so m v' = 5 - 600 v takes it to 0.005 m/s at t* = -ln(0.4) / 300, x* = (t* - 0.002) / 120;
// then m x'' = 5 - 3.
TEST_F(PointLineRun, FrictionAlongTheLineIsTheCoefficientTimesTheTransverseForce)
{
    std::string text = kSlider + "vector ex = vector(1, 0, 0);\n"
                                 "joint slide = translational(base, slider, centre, ex);\n"
                                 "scalar P = 5 [N];\n"
                                 "force push = force(slider, centre, ex, P, list());\n"
                                 "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    const std::string plain = "forcePointLine1(centre, LP, fk, list())";
    text.replace(text.find(plain), plain.size(), "forcePointLine1(centre, LP, fk, list(), K_fr = 0.3)");
    ASSERT_TRUE(Run(text)) << Last();
    const auto& t = recorder.times;
    const auto& p = recorder.positions;
    ASSERT_GT(t.size(), 100u);
    const double ts = -std::log(0.4) / 300, xs = (ts - 0.002) / 120;
    for (std::size_t i = 0; i < t.size(); i += 10) {
        if (t[i] < 0.01)
            continue;
        const double dt = t[i] - ts;
        EXPECT_NEAR(p[i].x - p[0].x, xs + 0.005 * dt + dt * dt / 2, 1e-6) << t[i];
        EXPECT_NEAR(p[i].y - p[0].y, 0, 1e-9) << t[i];
    }
}

// The slider across the line of the first test with normDamp = 4 N s/m: ζ = c / (2 √(k m)) = 0.1, so
// y = y0 e^(-ζωt) (cos ωd t + ζ / √(1 - ζ²) sin ωd t), ωd = ω √(1 - ζ²).
TEST_F(PointLineRun, TransverseDampingDecaysTheOscillationAtItsDampingRatio)
{
    std::string text = kSlider + "vector ey = vector(0, 1, 0);\n"
                                 "joint slide = translational(base, slider, centre, ey);\n"
                                 "command run = constRK4(1 [s], 0.0001 [s]);\n";
    const std::string plain = "forcePointLine1(centre, LP, fk, list())";
    text.replace(text.find(plain), plain.size(), "forcePointLine1(centre, LP, fk, list(), normDamp = 4 [N s/m])");
    ASSERT_TRUE(Run(text)) << Last();
    const auto& t = recorder.times;
    const auto& p = recorder.positions;
    ASSERT_GT(t.size(), 100u);
    const double w = 10, z = 0.1, wd = w * std::sqrt(1 - z * z);
    for (std::size_t i = 0; i < t.size(); i += 10) {
        const double e = std::exp(-z * w * t[i]);
        const double y = 0.05 * e * (std::cos(wd * t[i]) + z / std::sqrt(1 - z * z) * std::sin(wd * t[i]));
        EXPECT_NEAR(p[i].y - p[0].y, y - 0.05, 1e-6) << t[i];
    }
}

// The second kind with its first force along VectorFr1 = y (the slider's offset from the line) of 200 N/m per
// metre and its second along z (no offset), both carried by the slider, which does not turn: the same
// oscillation y = y0 cos(√(k/m) t).
TEST_F(PointLineRun, SecondKindHoldsTheSliderAcrossTheLineAlongItsFirstAxis)
{
    std::string text = kSlider + "vector ey = vector(0, 1, 0);\n"
                                 "joint slide = translational(base, slider, centre, ey);\n"
                                 "command run = constRK4(1 [s], 0.0001 [s]);\n";
    const std::string plain = "force S = forcePointLine1(centre, LP, fk, list());\n";
    text.replace(text.find(plain), plain.size(),
                 "vector VY = vector(0, 1, 0);\nvector VZ = vector(0, 0, 1);\nfunction f2(d[m]) = 500 [N/m] * #d;\n"
                 "body slider < (VY, VZ);\nforce S = forcePointLine2(centre, LP, VY, fk, VZ, f2, list());\n");
    ASSERT_TRUE(Run(text)) << Last();
    const auto& t = recorder.times;
    const auto& p = recorder.positions;
    ASSERT_GT(t.size(), 100u);
    for (std::size_t i = 0; i < t.size(); i += 10) {
        EXPECT_NEAR(p[i].y - p[0].y, 0.05 * (std::cos(10 * t[i]) - 1), 1e-6) << t[i];
        EXPECT_NEAR(p[i].x - p[0].x, 0, 1e-9) << t[i];
    }
}
