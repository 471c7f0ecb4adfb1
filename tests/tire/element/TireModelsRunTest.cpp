// The multi-point and Keldysh tire models in runs of models read from text: a wheel whose weight is 4000 N on a
// vertical slider over the plane road z = 0 (tire 0.2/0.3/0.2/0.15, 4000 N at a deflection of 0.02 m), let go
// at the nominal deflection. Whatever the model, the wheel settles where the tire carries its weight: Rz at the
// weight within 1 %. A tire cambered beyond what its model takes fails the force evaluation with a message
// naming the tire.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/MessageLog.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/TireRunFixture.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireParameters.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kLoad = 4000.0;

const char* const kKeldysh =
    "keldyshTireParameters(G, 4000 [N], 0.02 [m], 0 [Pa], 1, 1e5 [N/m], 2e4 [N m/rad], 0.5, 0.1 [m], "
    "3 [1/m rad], 4 [1/m^2], 5 [1/m rad])";

std::string Number(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.12g", v);
    return buffer;
}

std::string Mekvora(const char* model)
{
    return std::string("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = ") + model + ":)";
}

// The wheel (mass kLoad / g) on a vertical slider, its centre at height; a free ring of 1 kg at the same place;
// the tire element W with the wheel axis given as a vector.
std::string Scene(const std::string& parameters, const std::string& tire, double height = 0.28,
                  const std::string& axis = "vector(0, 1, 0)", const std::string& tail = "")
{
    return "body base = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "vector wheelAxis = " +
           axis +
           ";\n"
           "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
           "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, ex, ey, N);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "tensor hoop = mainTensor(0.05 [kg m2], 0.09 [kg m2], 0.05 [kg m2]);\n"
           "body wheel = body();\n"
           "point centre = point(0 [m], 0 [m], " +
           Number(height) +
           " [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mass = massNode(cm, " +
           Number(kLoad / kG) +
           " [kg], disc);\n"
           "body wheel < (centre, cm, mass);\n"
           "body ring = body();\n"
           "point ringCentre = point(0 [m], 0 [m], " +
           Number(height) +
           " [m]);\n"
           "node ringCm = node(ringCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP ringMass = massNode(ringCm, 1 [kg], hoop);\n"
           "body ring < (ringCentre, ringCm, ringMass);\n"
           "joint slide = translational(base, wheel, centre, ez);\n"
           "road R = plane(N, 10 [m], 4 [m]);\n"
           "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
           "template P = " +
           parameters + ";\nforce W = " + tire + ";\nset ground = base;\n" + tail;
}

class TireModelsRunTest : public TireRunFixture {
protected:
    dmsTireRoadCommon* Tire() const { return dynamic_cast<dmsTireRoadCommon*>(store->FindByName("W")); }
};

}  // namespace

// Let go at the nominal deflection, the wheel finds the height where the tire carries its weight and stays:
// over the last 0.3 s of a 1.6 s run every frame has Rz at the weight within 1 % (for the ring model, the weight
// of the rim and the ring; its rim swings on the lightly damped ring spring for a while before it settles).
TEST_F(TireModelsRunTest, AWheelOfFourThousandNewtonsSettlesWithRzAtItsWeight)
{
    const struct {
        const char* what;
        std::string text;
        double weight;
    } cases[] = {
        {"M2", Scene(Mekvora("M2"), "tire(R, centre, wheelAxis, list(wheel), P)"), kLoad},
        {"M3", Scene(Mekvora("M3"), "tire2(R, wheel, centre, wheelAxis, P, tireRing = ring)"), kLoad + kG},
        {"Keldysh", Scene(kKeldysh, "tire(R, centre, wheelAxis, list(wheel), P)"), kLoad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(c.text + "command run = constRK4(1.6 [s], 0.0005 [s]);\n"), 0) << Last();
        auto* rz = dynamic_cast<dmsSensor*>(store->FindByName("W.Rz"));
        ASSERT_NE(rz, nullptr);
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("wheel"));
        frames.probe = [&] {
            double v = NAN;
            return rz->Value(v) ? v : NAN;
        };
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        ASSERT_GE(frames.times.size(), 100u);
        EXPECT_NEAR(frames.times.back(), 1.6, 1e-6);
        int checked = 0;
        for (std::size_t i = 1; i < frames.probes.size(); ++i)
            if (frames.times[i] >= 1.3) {
                EXPECT_NEAR(frames.probes[i], c.weight, 0.01 * c.weight) << frames.times[i];
                ++checked;
            }
        EXPECT_GT(checked, 10);
    }
}

// A Keldysh tire cambered by 1.1 rad (beyond pi/3) and still on the road fails its force evaluation, and the
// message names the tire; at 1 rad it is evaluated.
TEST_F(TireModelsRunTest, ASteepCamberFailsTheEvaluationNamingTheTire)
{
    const auto axis = [](double gamma) {
        return "vector(0, " + Number(std::cos(gamma)) + ", " + Number(std::sin(gamma)) + ")";
    };
    ASSERT_EQ(Read(Scene(kKeldysh, "tire(R, centre, wheelAxis, list(wheel), P)", 0.201, axis(1.0))), 0) << [] {
        std::string all;
        for (const std::string& m : Logged())
            all += m + "\n";
        return all;
    }();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(Tire()->ComputeForces()) << Last();
    ASSERT_TRUE(Tire()->Model()->Data().inContact);
    ASSERT_TRUE(store->ReleaseModel());

    TearDown();
    SetUp();
    ASSERT_EQ(Read(Scene(kKeldysh, "tire(R, centre, wheelAxis, list(wheel), P)", 0.201, axis(1.1))), 0) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    MessageLog::instance().truncateMessages(0);
    EXPECT_FALSE(Tire()->ComputeForces());
    EXPECT_EQ(LastCode(), std::make_pair(33, 6)) << Last();
    EXPECT_NE(Last().find("< W >"), std::string::npos) << Last();
}
