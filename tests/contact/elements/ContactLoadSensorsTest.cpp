// What the link-force sensors read of a contact element: a ball resting on a level plane under gravity is held up by
// its weight, m g straight up on the ball and straight down on the ground, whichever element joins them and in
// whichever order it names them; projected on a node's axes, turned or not, and reduced to a point off the contact,
// its moment the lever of the contact point times that force.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Unit.h"
#include "contact/elements/MultibodyElement.h"
#include "contact/elements/SweptPlaneElements.h"
#include "model/variables/dmsSensor.h"
#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;

constexpr double kG = 9.80665;

class ContactLoadSensors : public KernelContactRun {
protected:
    static void SetUpTestSuite()
    {
        KernelContactRun::SetUpTestSuite();
        RegisterSweptPlaneElements();
        RegisterMultibodyElement();
    }

    // Reads the text into a fresh store and runs its command "run" (its conditions solved first with
    // `conditions`), reading the named sensors at every frame.
    bool RunScene(const std::string& text, const std::vector<std::string>& names, bool conditions = false)
    {
        TearDown();
        SetUp();
        frames = SensorFrames{};
        currentModelTime = 0;
        const int errors = Read(text);
        EXPECT_EQ(errors, 0) << Last();
        if (errors != 0)
            return false;
        for (const std::string& name : names) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            EXPECT_NE(sensor, nullptr) << name;
            if (!sensor)
                return false;
            frames.readings.sensors.push_back(sensor);
        }
        return (conditions ? RunRecordedWithConditions(frames) : RunRecorded(frames)) && frames.frames > 0;
    }

    SensorFrames frames;
};

// A 1 kg ball of radius 0.05 let go 0.1 um above the level plane (Kelvin-Voigt k 1e5, restitution 0.5) rests after
// a second at m g / k. Its contact pushes it up by m g at the contact point under its centre C: "projectionF" along
// the vertical reads m g on the ball and -m g on the ground, "magnitudeF" m g; the "forces" array at a node in C
// reads (0, 0, m g) and no moment; at a node in C turned by 90° about x (its y axis up) (0, m g, 0); at a node 1 m
// along x from C, level with it, the moment (0, m g, 0) of the lever (-1, 0, -r); on the ground at its origin,
// under the contact, (0, 0, -m g). The element's "Fn" reads m g and "delta" m g / k. Forces are in N, moments in
// N m, the depth in m. The nodes belong to no body (a
// node on a body stops "contactMB", which takes every object of its bodies): the sensors carry copies of them.
TEST_F(ContactLoadSensors, ARestingBallIsHeldUpByItsWeight)
{
    const struct {
        const char* name;
        const char* element;
        bool elementSensors;
    } cases[] = {
        {"sphere on plane", "force K = contactGG(S, P, T);\n", true},
        {"plane under sphere", "force K = contactGG(P, S, T);\n", true},
        {"point with a radius on plane", "body B < (C);\nforce K = contactPS2(C, P, T, RC = 0.05 [m]);\n", true},
        {"point with a radius on a swept line",
         "body B < (C);\npoint A1 = point(-2 [m], 0 [m], 0 [m]);\npoint A2 = point(2 [m], 0 [m], 0 [m]);\n"
         "list AA = list(A1, A2);\nline L = polyLine(AA);\nvector ey = vector(0, 1, 0);\nbody G < (L, ey);\n"
         "force K = contactPLplane(C, L, ey, T, RC = 0.05 [m]);\n",
         true},
        {"every object of both bodies", "list both = list(G, B);\nforce K = contactMB(both, T);\n", false},
    };
    const double weight = kG;
    const struct {
        const char* sensor;
        double value;
        const char* unit;
    } expected[] = {
        {"upB", weight, "N"},    {"upG", -weight, "N"},        {"sizeB", weight, "N"},     {"aboutC", 0, "N m"},
        {"atC.Fx", 0, "N"},      {"atC.Fy", 0, "N"},           {"atC.Fz", weight, "N"},    {"atC.F", weight, "N"},
        {"atC.M", 0, "N m"},     {"turned.Fx", 0, "N"},        {"turned.Fy", weight, "N"}, {"turned.Fz", 0, "N"},
        {"offset.Mx", 0, "N m"}, {"offset.My", weight, "N m"}, {"offset.Mz", 0, "N m"},    {"offset.M", weight, "N m"},
        {"onG.Fx", 0, "N"},      {"onG.Fy", 0, "N"},           {"onG.Fz", -weight, "N"},   {"onG.M", 0, "N m"},
        {"K.Fn", weight, "N"},   {"K.delta", kG / 1e5, "m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const auto& e : expected)
            if (c.elementSensors || std::string(e.sensor).rfind("K.", 0) != 0)
                names.push_back(e.sensor);
        const std::string text =
            kLevel +
            "point O = point(0 [m], 0 [m], 0 [m]);\nnode NO = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "body B = body();\npoint C = point(0 [m], 0 [m], 0.0500001 [m]);\n"
            "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\n"
            "node NC = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
            "node NT = node(C, 1.5707963267948966 [rad], 0 [rad], 0 [rad]);\n"
            "point X = point(1 [m], 0 [m], 0.0500001 [m]);\nnode NX = node(X, 0 [rad], 0 [rad], 0 [rad]);\n"
            "body B < (S);\n"
            "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate T = contactParameters(N);\n" +
            c.element + kDown +
            "sensor upB = projectionF(K, B, up);\nsensor upG = projectionF(K, G, up);\n"
            "sensor sizeB = magnitudeF(K, B);\nsensor aboutC = magnitudeM(K, B, C);\n"
            "sensor_array atC = forces(K, B, NC);\nsensor_array turned = forces(K, B, NT);\n"
            "sensor_array offset = forces(K, B, NX);\nsensor_array onG = forces(K, G, NO);\n"
            "command run = constRK4(1 [s], 0.0001 [s], stepOut = 100);\n";
        ASSERT_TRUE(RunScene(text, names)) << Last();
        const std::vector<double>& last = frames.readings.values.back();
        std::size_t i = 0;
        for (const auto& e : expected) {
            if (!c.elementSensors && std::string(e.sensor).rfind("K.", 0) == 0)
                continue;
            EXPECT_TRUE(frames.readings.valid.back()[i]) << e.sensor;
            // The ball has come to rest to 1e-6 of its weight; the moments take the lever of 1 m or the radius.
            EXPECT_NEAR(last[i], e.value, 1e-5 * weight) << e.sensor;
            Unit unit;
            ASSERT_TRUE(parseUnit(unit, e.unit) && !unit.isDimensionless()) << e.unit;
            const Unit measured = frames.readings.sensors[i]->VariableUnit();
            EXPECT_EQ(measured.exponents, unit.exponents) << e.sensor;
            EXPECT_EQ(measured.factor, 1.0) << e.sensor;
            ++i;
        }
    }
}

// A box (0.4 x 0.4 x 0.1 m, 1 kg) launched at 1 m/s along x on the level plane, Coulomb μ 0.3 (static = sliding):
// while it slides, the contact brakes it by μ m g against its motion and drives the ground along it, and holds it
// up by m g; once it has stopped (at v0 / (μ g) = 0.34 s) and stopped rocking (the friction takes up the tilt its
// moment gave the box, for some 0.4 s) nothing pulls it along. Written with the box or the plane first.
TEST_F(ContactLoadSensors, ASlidingBoxIsBrakedByItsFriction)
{
    for (const char* element : {"force K = contactGG(S, P, T);\n", "force K = contactGG(P, S, T);\n"}) {
        SCOPED_TRACE(element);
        const std::string text =
            kLevel +
            "body B = body();\npoint O = point(0 [m], 0 [m], 0.0500001 [m]);\n"
            "node NB = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "solid S = box(NB, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\nbody B < (S);\n"
            "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
            "template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
            "template T = contactParameters(N, frictionParameters = F);\n" +
            element + "vector ex = vector(1, 0, 0);\ncondition v0 = transVelocity(G, ex, B, O, 1 [m/s]);\n" + kDown +
            "sensor brake = projectionF(K, B, ex, fixingVector = unlockVector:);\n"
            "sensor drive = projectionF(K, G, ex);\n"
            "sensor hold = projectionF(K, B, up, fixingVector = unlockVector:);\n"
            "sensor_array atO = forces(K, B, NB, fixingNode = unlockNode:);\n"
            "command run = constRK4(1.5 [s], 0.0001 [s], stepOut = 100);\n";
        ASSERT_TRUE(RunScene(text, {"brake", "drive", "hold", "atO.Fx", "atO.Fy", "K.Fn"}, true)) << Last();
        const double weight = kG;
        // Frames every 10 ms: at 0.1, 0.2 and 0.3 s it slides; at 1.2 and 1.5 s it rests. While it slides the box
        // rocks on the rounded edge of its face (a super-ellipsoid), its normal force swinging by up to 1 % of the
        // weight at some 30 Hz; the friction follows it at μ times it, along the plane. The box's directions are
        // read off the ground's vectors and node (those the sensors would carry with the box turn as it rocks).
        for (const std::size_t k : {10u, 20u, 30u}) {
            SCOPED_TRACE(k);
            const std::vector<double>& v = frames.readings.values[k];
            EXPECT_NEAR(v[2], weight, 0.02 * weight);
            EXPECT_NEAR(v[0] / v[2], -0.3, 1e-9);
            EXPECT_NEAR(v[1] / v[2], 0.3, 1e-9);
            EXPECT_NEAR(v[3] / v[2], -0.3, 1e-9);
            EXPECT_NEAR(v[4], 0, 1e-9);
            EXPECT_NEAR(v[5] / v[2], 1, 1e-9);
        }
        for (const std::size_t k : {120u, 150u}) {
            const std::vector<double>& v = frames.readings.values[k];
            EXPECT_NEAR(v[0], 0, 1e-6) << k;
            EXPECT_NEAR(v[2], weight, 1e-6) << k;
        }
    }
}

}  // namespace
