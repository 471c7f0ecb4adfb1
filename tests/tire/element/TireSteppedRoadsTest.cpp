// The M1 and M2 tires standing over steps and cleats of a micro-profile road, against the circle's overlap with the
// road. The tire 0.2/0.3/0.2/0.15 is 11 segments of width 0.2/11, segment i of radius
// r_i = sqrt((rho - y_i)(rho + y_i)) + R - rho; its displaced volume is the sum of w times the area of each segment's
// circle (centred on the wheel centre, in the wheel's plane) below the road. The deflection output is the flat
// road's deflection of the same volume, sum of w (r^2 acos(d/r) - d sqrt(r^2 - d^2)) with d = R - delta, and the
// force on the wheel leans from the vertical as the sum of the sections' pushes: the polar area (r^2 - t^2) / 2 of
// each ray direction (t its distance to the road) along the ray back to the centre. The overlap areas come from
// GSL's adaptive quadrature with the profile's corners as break points.
#include <gtest/gtest.h>
#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/core/dmsObjectStore.h"
#include "tests/support/TireRunFixture.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

using Out = Mekvora::Tire::SensorValues;

constexpr double kWidth = 0.2, kRadius = 0.3, kProfile = 0.15, kRamp = 0.02;
constexpr int kSegments = 11;

// The road under the wheel in its plane, x from the wheel centre's foot: level at 0, up by `rise` on a ramp of
// 0.02 m from x1 (the micro-profile's sampling step, so that the sampled road is the profile itself); a cleat
// comes down again on a ramp after a top of `top` m, a step (top < 0) stays up.
struct Profile {
    double x1, rise, top;
    double operator()(double x) const
    {
        auto ramp = [](double u) { return std::clamp(u, 0.0, 1.0); };
        double z = rise * ramp((x - x1) / kRamp);
        if (top >= 0)
            z -= rise * ramp((x - x1 - kRamp - top) / kRamp);
        return z;
    }
    std::vector<double> corners() const
    {
        if (top < 0)
            return {x1, x1 + kRamp};
        return {x1, x1 + kRamp, x1 + kRamp + top, x1 + 2 * kRamp + top};
    }
};

double SegmentRadius(int i)
{
    const double w = kWidth / kSegments, y = (w - kWidth) / 2 + i * w;
    return std::sqrt((kProfile - y) * (y + kProfile)) + kRadius - kProfile;
}

struct Circle {
    const Profile* road;
    double height, radius;
};

// The length of the circle's vertical chord at x that lies below the road.
double ChordBelow(double x, void* p)
{
    const Circle& c = *static_cast<const Circle*>(p);
    const double q = c.radius * c.radius - x * x;
    if (q <= 0)
        return 0;
    const double half = std::sqrt(q);
    return std::clamp((*c.road)(x) - (c.height - half), 0.0, 2 * half);
}

double AreaBelow(const Profile& road, double height, double radius)
{
    Circle c{&road, height, radius};
    std::vector<double> points = {-radius};
    for (double x : road.corners())
        if (x > -radius && x < radius)
            points.push_back(x);
    points.push_back(radius);
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
    gsl_function f{ChordBelow, &c};
    double area = 0, error = 0;
    gsl_integration_qagp(&f, points.data(), points.size(), 1e-15, 1e-12, 1000, w, &area, &error);
    gsl_integration_workspace_free(w);
    return area;
}

double FlatVolume(double deflection)
{
    const double d = kRadius - deflection;
    double v = 0;
    for (int i = 0; i < kSegments; ++i)
        if (const double r = SegmentRadius(i); r > d)
            v += r * r * std::acos(d / r) - d * std::sqrt(r * r - d * d);
    return v * kWidth / kSegments;
}

// The flat road's deflection that displaces the volume (bisection; the volume grows with the deflection).
double FlatDeflection(double volume)
{
    double lo = 0, hi = kRadius - 0.2;
    for (int k = 0; k < 100; ++k) {
        const double mid = 0.5 * (lo + hi);
        (FlatVolume(mid) < volume ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The angle from the vertical, positive forwards (+x), of the sum of the pushes of the rays of every segment.
double PushAngle(const Profile& road, double height)
{
    double fx = 0, fz = 0;
    const int steps = 20000;
    for (int i = 0; i < kSegments; ++i) {
        const double r = SegmentRadius(i);
        for (int k = 0; k < steps; ++k) {
            const double theta = -M_PI + (k + 0.5) * M_PI / steps, c = std::cos(theta), s = std::sin(theta);
            auto above = [&](double t) { return height + t * s - road(t * c); };
            if (above(r) >= 0)
                continue;
            double lo = 0, hi = r;  // the road is below the centre: the ray enters it once
            for (int it = 0; it < 60; ++it) {
                const double mid = 0.5 * (lo + hi);
                (above(mid) > 0 ? lo : hi) = mid;
            }
            const double t = 0.5 * (lo + hi), area = 0.5 * (r * r - t * t);
            fx -= c * area;
            fz -= s * area;
        }
    }
    return std::atan2(fx, fz);
}

// `abs(x - a) / 0.02` terms of the model language that make the ramps of the profile, the road's node 5 m behind
// the wheel.
std::string ProfileFunction(const Profile& p)
{
    auto term = [](double sign, double at) {
        char text[96];
        std::snprintf(text, sizeof text, " %c abs((#x - %.17g [m]) / 0.02 [m])", sign > 0 ? '+' : '-', at + 5);
        return std::string(text);
    };
    const std::vector<double> c = p.corners();
    std::string sum = term(1, c[0]) + term(-1, c[1]);
    if (p.top < 0)
        sum += " + 1";
    else
        sum += term(-1, c[2]) + term(1, c[3]);
    char rise[40];
    std::snprintf(rise, sizeof rise, "%.17g", p.rise);
    return "function step(x[m]) = " + std::string(rise) + " [m] * (" + sum + ") / 2;\n";
}

class TireSteppedRoadsTest : public TireRunFixture {};

TEST_F(TireSteppedRoadsTest, OverStepsAndCleatsTheVolumeIsTheCirclesOverlapWithTheRoad)
{
    const struct {
        Profile road;
        double height;
    } cases[] = {
        {{0.1, 0.01, -1}, 0.28},      // a step 1 cm high whose ramp starts 10 cm ahead
        {{0.05, 0.01, -1}, 0.28},     // 5 cm ahead
        {{0.0, 0.01, -1}, 0.28},      // at the wheel's foot
        {{-0.02, 0.01, -1}, 0.28},    // just behind
        {{-0.1, 0.01, -1}, 0.29},     // well behind, the wheel standing on its top
        {{0.06, 0.03, -1}, 0.285},    // a step of 3 cm ahead
        {{-0.04, 0.02, 0.04}, 0.29},  // a cleat 2 cm high with a top of 4 cm, centred under the wheel
        {{-0.1, 0.02, 0.1}, 0.3},     // a cleat that alone touches the tire, mostly behind the wheel's foot
    };
    for (const char* model : {"M1", "M2"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(model) + ", ramp at " + std::to_string(c.road.x1) + ", rise " +
                         std::to_string(c.road.rise) + ", top " + std::to_string(c.road.top));
            TearDown();
            SetUp();
            const std::string text = "body base = body();\n"
                                     "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                     "vector ey = vector(0, 1, 0);\n"
                                     "vector ez = vector(0, 0, 1);\n"
                                     "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
                                     "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
                                     "body base < (O, ey, ez, N);\n" +
                                     ProfileFunction(c.road) +
                                     "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
                                     "body wheel = body();\n"
                                     "point centre = point(0 [m], 0 [m], " +
                                     std::to_string(c.height) +
                                     " [m]);\n"
                                     "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                     "MIP mass = massNode(cm, 400 [kg], disc);\n"
                                     "body wheel < (centre, cm, mass);\n"
                                     "joint slide = translational(base, wheel, centre, ez);\n"
                                     "road R = microprofile(N, 10 [m], 4 [m], step);\n"
                                     "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
                                     "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = " +
                                     model +
                                     ":);\n"
                                     "force W = tire(R, centre, ey, list(wheel), P);\n"
                                     "set ground = base;\n";
            ASSERT_EQ(Read(text), 0) << Last();
            auto* tire = dynamic_cast<dmsTireRoadCommon*>(store->FindByName("W"));
            ASSERT_NE(tire, nullptr);
            ASSERT_TRUE(store->FixModel()) << Last();
            ASSERT_TRUE(tire->ComputeForces()) << Last();
            double volume = 0;
            for (int i = 0; i < kSegments; ++i)
                volume += AreaBelow(c.road, c.height, SegmentRadius(i));
            volume *= kWidth / kSegments;
            const double deflection = FlatDeflection(volume);
            EXPECT_NEAR(tire->outputs[Out::Deflection], deflection, 0.003 * deflection);
            const Vector3 force = tire->Model()->Data().bodyWrenches.back().force;
            EXPECT_NEAR(std::atan2(force.x, force.z), PushAngle(c.road, c.height), 2e-3);
            EXPECT_NEAR(force.y, 0.0, 1e-9 * force.z);
            store->ReleaseModel();
        }
}

}  // namespace
