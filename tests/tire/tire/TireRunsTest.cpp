// Tires in the runs a user starts on a vehicle: the static equilibrium, the implicit integrators and a wheel rolling
// at speed. The tire 0.2/0.3/0.2/0.15 carries its nominal load 4000 N at its nominal deflection 0.02 m; the
// Pacejka tire of the property file 5000 N at 0.02 m (250 kN/m). A wheel that carries exactly that load stands,
// rolls and rests with its centre 0.28 m above the plane road z = 0. The rolling resistance of the Mekvora model
// is the moment f N R0 with f = c1 0.012 (1 + c2 0.0024 V²), V = wy R; a free wheel of translating mass M and
// inertia I, rolling on the effective radius Re with its force arm R, decelerates at f N R0 / (M R + I / Re).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "model/commands/RunServices.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/TireRunFixture.h"
#include "tests/support/TempDir.h"
#include "tests/tire/tire/StandardTire.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireGeometry.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/dmsPacejkaTireParameters.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kLoad = 4000.0;

std::string Number(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

const char* const kGround = "body base = body();\n"
                            "point O = point(0 [m], 0 [m], 0 [m]);\n"
                            "vector ex = vector(1, 0, 0);\n"
                            "vector ey = vector(0, 1, 0);\n"
                            "vector ez = vector(0, 0, 1);\n"
                            "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
                            "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "body base < (O, ex, ey, N);\n"
                            "vector down = vector(0, 0, -1);\n"
                            "gravity earth = parallel(down);\n"
                            "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n";

std::string MekvoraTire(const char* model)
{
    return std::string("tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad], tireModel = ") + model + ":)";
}

const char* const kKeldysh =
    "keldyshTireParameters(G, 4000 [N], 0.02 [m], 0 [Pa], 1, 1e5 [N/m], 2e4 [N m/rad], 0.5, 0.1 [m], "
    "3 [1/m rad], 4 [1/m^2], 5 [1/m rad])";

// A wheel of the given weight on a vertical slider, its centre at the height; the tire W of the parameters.
std::string SliderWheel(const std::string& parameters, double weight, double height, const std::string& tail = "")
{
    return std::string(kGround) +
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "body wheel = body();\n"
           "point centre = point(0 [m], 0 [m], " +
           Number(height) +
           " [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mass = massNode(cm, " +
           Number(weight / kG) +
           " [kg], disc);\n"
           "body wheel < (centre, cm, mass);\n"
           "joint slide = translational(base, wheel, centre, ez);\n"
           "road R = plane(N, 10 [m], 4 [m]);\n"
           "template P = " +
           parameters +
           ";\n"
           "force W = tire(R, centre, ey, list(wheel), P);\n"
           "set ground = base;\n" +
           tail;
}

// The rolling wheel: a carrier of 10 kg on a slider along x, a hub of 10 kg on a slider along z on the carrier and
// the wheel turning about y in the hub; hub and wheel weigh kLoad. At the start the carrier moves at the speed and
// the wheel rolls without slip at its contact.
constexpr double kCarrierMass = 10, kHubMass = 10, kWheelInertia = 2;

std::string RollingWheel(const std::string& parameters, double speed, const std::string& command)
{
    return std::string(kGround) +
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "tensor small = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
           "point carrierCentre = point(0 [m], 0 [m], 0.28 [m]);\n"
           "point hubCentre = point(0 [m], 0 [m], 0.28 [m]);\n"
           "point centre = point(0 [m], 0 [m], 0.28 [m]);\n"
           "body carrier = body();\n"
           "node carrierCm = node(carrierCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP carrierMass = massNode(carrierCm, 10 [kg], small);\n"
           "body carrier < (carrierCentre, carrierCm, carrierMass);\n"
           "body hub = body();\n"
           "node hubCm = node(hubCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP hubMass = massNode(hubCm, 10 [kg], small);\n"
           "body hub < (hubCentre, hubCm, hubMass);\n"
           "body wheel = body();\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mass = massNode(cm, " +
           Number(kLoad / kG - kHubMass) +
           " [kg], disc);\n"
           "body wheel < (centre, cm, mass);\n"
           "joint tow = translational(base, carrier, carrierCentre, ex);\n"
           "joint lift = translational(carrier, hub, hubCentre, ez);\n"
           "joint spin = rotational(hub, wheel, centre, ey);\n"
           "road R = plane(N, 1000 [m], 4 [m]);\n"
           "template P = " +
           parameters +
           ";\n"
           "force W = tire(R, centre, ey, list(wheel), P);\n"
           "condition drive = transVelocity(base, ex, carrier, carrierCentre, " +
           Number(speed) +
           " [m/s], velComponents = oneComponent:);\n"
           "condition roll = wheelNoSlip(W);\n"
           "set ground = base;\n" +
           command;
}

// A vehicle: a chassis of 1551.5 kg (its centre of mass halfway between the axles, 2.4 m apart, track 1.6 m) on
// four wheels of 20 kg turning in it, each with the tire W<n> on the plane road; the wheels' centres start at the
// height (5 mm above the 0.28 m where each carries a quarter of the 16000 N unless said). Rolling, the chassis moves
// at the speed without pitching and each wheel rolls without slip at its contact.
constexpr double kWheelMass = 20;
const double kChassisMass = 4 * kLoad / kG - 4 * kWheelMass;

std::string Vehicle(double speed, const std::string& command, double height = 0.285,
                    const std::string& parameters = MekvoraTire("M1"))
{
    std::string text = std::string(kGround) +
                       "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
                       "tensor box = mainTensor(300 [kg m2], 1000 [kg m2], 1200 [kg m2]);\n"
                       "template P = " +
                       parameters +
                       ";\n"
                       "road R = plane(N, 1000 [m], 20 [m]);\n"
                       "body chassis = body();\n"
                       "point cc = point(1.2 [m], 0 [m], 0.4 [m]);\n"
                       "node ccm = node(cc, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "MIP cmass = massNode(ccm, " +
                       Number(kChassisMass) + " [kg], box);\n";
    std::string attached = "cc, ccm, cmass";
    const struct {
        const char* name;
        double x, y;
    } wheels[] = {{"1", 2.4, 0.8}, {"2", 2.4, -0.8}, {"3", 0, 0.8}, {"4", 0, -0.8}};
    for (const auto& w : wheels) {
        const std::string n = w.name, at = Number(w.x) + " [m], " + Number(w.y) + " [m], " + Number(height) + " [m]";
        text += "point h" + n + " = point(" + at + ");\npoint c" + n + " = point(" + at + ");\nbody wheel" + n +
                " = body();\nnode m" + n + " = node(c" + n + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP mm" + n +
                " = massNode(m" + n + ", " + Number(kWheelMass) + " [kg], disc);\nbody wheel" + n + " < (c" + n +
                ", m" + n + ", mm" + n + ");\njoint j" + n + " = rotational(chassis, wheel" + n + ", h" + n +
                ", ey);\nforce W" + n + " = tire(R, c" + n + ", ey, list(wheel" + n + "), P);\n";
        attached += ", h" + n;
    }
    text += "body chassis < (" + attached + ");\n";
    if (speed > 0) {
        text +=
            "condition drive = transVelocity(base, ex, chassis, cc, " + Number(speed) +
            " [m/s], velComponents = oneComponent:);\ncondition level = rotVelocity(base, ey, chassis, 0 [rad/s]);\n";
        for (const auto& w : wheels)
            text += std::string("condition roll") + w.name + " = wheelNoSlip(W" + w.name + ");\n";
    }
    return text + "set ground = base;\n" + command;
}

struct Quiet : RunServices {
    bool ConfirmResultsLoss() override { return true; }
};

class TireRunsTest : public TireRunFixture {
protected:
    void Fresh()
    {
        TearDown();
        SetUp();
        currentModelTime = 0;
    }

    // The property file of the Pacejka wheel in a folder of the test's own, by its path.
    std::string PacFile()
    {
        const std::filesystem::path path = folder / "wheel.tir";
        mekvora::test::writeFile(path,
                                 mekvora::test::readFile(mekvora::test::sourceDataDir().parent_path().parent_path() /
                                                         "examples" / "wheel-pac89.tir"));
        return path.string();
    }

    // The same tire in the PAC94 format, its coefficients those of that format's formulas: Fz in kN, Fy peaking at
    // D = A2 Fz, Fx at D = B2 Fz, no shifts.
    std::string Pac94File()
    {
        std::string text = mekvora::test::readFile(PacFile());
        text.replace(text.find("'PAC89'"), 7, "'PAC94'");
        text.erase(text.find("[LATERAL_COEFFICIENTS]"));
        text += "[LATERAL_COEFFICIENTS]\nA0 = 1.4\nA2 = 1100\nA3 = 1100\nA4 = 10\nA7 = -2\n"
                "[LONGITUDINAL_COEFFICIENTS]\nB0 = 1.5\nB2 = 1100\nB4 = 300\nB8 = -2\n"
                "[ALIGNING_COEFFICIENTS]\nC0 = 2.34\nC2 = 3\nC4 = -1\n";
        const std::filesystem::path path = folder / "wheel94.tir";
        mekvora::test::writeFile(path, text);
        return path.string();
    }

    // The height of the centre of the body, given at centre in the model read, after its static equilibrium; NaN
    // when it fails.
    double RestingHeight(const std::string& text, const Vector3& centre, const char* body = "wheel")
    {
        Fresh();
        EXPECT_EQ(Read(text), 0) << Last();
        Quiet services;
        SetRunServices(&services);
        if (!store->FixModel()) {
            ADD_FAILURE() << Last();
            return NAN;
        }
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        EXPECT_NE(statics, nullptr);
        const bool solved = statics && statics->Execute();
        EXPECT_TRUE(solved) << Last();
        const auto* wheel = dynamic_cast<const Part*>(store->FindByName(body));
        // The body's frame moves with it from where it stood in the model (the global frame).
        const double z = wheel && solved ? wheel->globalFrame().toGlobal(centre).z : NAN;
        store->ReleaseModel();
        SetRunServices(nullptr);
        return z;
    }

    // The frames of the body in a run of the command "run" of the model read (after its initial conditions when
    // solve is set), with the sum of the sensors named (or, with ownOutputs, of the normal forces the tires named
    // have just computed) as the probe.
    BodyFrames Run(const std::string& text, bool solve = false, const std::vector<std::string>& probes = {},
                   const char* body = "wheel", bool ownOutputs = false)
    {
        Fresh();
        BodyFrames frames;
        EXPECT_EQ(Read(text), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName(body));
        std::vector<dmsSensor*> sensors;
        std::vector<const dmsTireRoadCommon*> tires;
        for (const std::string& name : probes) {
            if (ownOutputs) {
                tires.push_back(dynamic_cast<const dmsTireRoadCommon*>(store->FindByName(name.c_str())));
                EXPECT_NE(tires.back(), nullptr) << name;
            } else {
                sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name.c_str())));
                EXPECT_NE(sensors.back(), nullptr) << name;
            }
        }
        if (!probes.empty())
            frames.probe = [sensors, tires] {
                double sum = 0;
                for (dmsSensor* sensor : sensors) {
                    double v = NAN;
                    sum += sensor && sensor->Value(v) ? v : NAN;
                }
                for (const dmsTireRoadCommon* tire : tires)
                    sum += tire ? tire->outputs[Mekvora::Tire::SensorValues::ForceZ] : NAN;
                return sum;
            };
        dmsComDynamics* run = Dynamics("run");
        EXPECT_NE(run, nullptr);
        if (!run)
            return frames;
        SetRunServices(&frames);
        EXPECT_TRUE(store->FixModel()) << Last();
        if (solve) {
            EXPECT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
        }
        EXPECT_TRUE(run->Execute()) << Last();
        store->ReleaseModel();
        SetRunServices(nullptr);
        return frames;
    }

    // The frames of the body in a run of the command "run" of the model read, after its initial conditions, with
    // the sensors named read at every frame, in that order, into the readings.
    BodyFrames RunReading(const std::string& text, const std::vector<std::string>& names, SensorReadings& readings,
                          const char* body = "hub")
    {
        Fresh();
        BodyFrames frames;
        EXPECT_EQ(Read(text), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName(body));
        readings = {};
        for (const std::string& name : names) {
            readings.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name.c_str())));
            EXPECT_NE(readings.sensors.back(), nullptr) << name;
            if (!readings.sensors.back())
                return frames;
        }
        frames.probe = [&readings] {
            readings.ReadSensors();
            return 0.0;
        };
        dmsComDynamics* run = Dynamics("run");
        EXPECT_NE(run, nullptr);
        if (!run)
            return frames;
        SetRunServices(&frames);
        EXPECT_TRUE(store->FixModel()) << Last();
        EXPECT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
        EXPECT_TRUE(run->Execute()) << Last();
        store->ReleaseModel();
        SetRunServices(nullptr);
        frames.probe = nullptr;
        return frames;
    }

    mekvora::test::TempDir folder;
};

// The model with the wheel's tire on a ring of 5 kg of its own besides the wheel (rim), as the M3 model has it;
// the ring turns with the wheel at the start.
std::string WithRing(std::string text)
{
    const std::string tire = "force W = tire(R, centre, ey, list(wheel), P);\n";
    const std::size_t at = text.find(tire);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
        return text;
    text.replace(at, tire.size(),
                 "body ring = body();\nnode ringCm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                 "MIP ringMass = massNode(ringCm, 5 [kg], disc);\nbody ring < (ringCm, ringMass);\n"
                 "force W = tire(R, centre, ey, list(wheel, ring), P);\n");
    return text;
}

// A wheel towed along x at 10 m/s (or the speed) by a carrier of 100 t, so heavy that the tire's drag leaves its
// speed as it is: a hub of 10 kg on a slider along z on the carrier, the wheel (hub and wheel weigh kLoad)
// turning in the hub about its axis turned by the steer angle about z and tilted up by the camber, or locked to
// the hub; on its ring as well when asked. Rolling, the wheel starts without slip at its contact. The road's
// friction coefficient is 0.8; the tire's outputs are not averaged.
std::string TowedWheel(const std::string& parameters, double steer, bool locked, bool ring, double height,
                       const std::string& command, double camber = 0, double speed = 10)
{
    std::string t =
        std::string(kGround) +
        "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
        "tensor small = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
        "point centre = point(0 [m], 0 [m], " +
        Number(height) + " [m]);\nvector steer = vector(" + Number(-std::sin(steer) * std::cos(camber)) + ", " +
        Number(std::cos(steer) * std::cos(camber)) + ", " + Number(std::sin(camber)) +
        ");\n"
        "body carrier = body();\n"
        "node carrierCm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP carrierMass = massNode(carrierCm, 100000 [kg], small);\n"
        "body carrier < (carrierCm, carrierMass);\n"
        "body hub = body();\n"
        "node hubCm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP hubMass = massNode(hubCm, 10 [kg], small);\n"
        "body hub < (hubCm, hubMass);\n"
        "body wheel = body();\n"
        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP mass = massNode(cm, " +
        Number(kLoad / kG - kHubMass) +
        " [kg], disc);\n"
        "body wheel < (centre, cm, mass);\n"
        "joint tow = translational(base, carrier, centre, ex);\n"
        "joint lift = translational(carrier, hub, centre, ez);\n" +
        (locked ? "joint spin = rigid(list(hub, wheel));\n" : "joint spin = rotational(hub, wheel, centre, steer);\n") +
        "road R = plane(N, 1000 [m], 4 [m], mu_s = 0.8);\n"
        "template P = " +
        parameters + ";\n";
    const std::string bodies = ring ? "list(wheel, ring)" : "list(wheel)";
    if (ring)
        t += "body ring = body();\nnode ringCm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
             "MIP ringMass = massNode(ringCm, 5 [kg], disc);\nbody ring < (ringCm, ringMass);\n"
             "condition ringDrive = transVelocity(base, ex, ring, centre, 10 [m/s], velComponents = oneComponent:);\n"
             "condition ringTurn = rotVelocity(wheel, steer, ring, 0 [rad/s]);\n";
    t += "force W = tire(R, centre, steer, " + bodies +
         ", P, valueAveragingSys = 0);\n"
         "condition drive = transVelocity(base, ex, carrier, centre, " +
         Number(speed) + " [m/s], velComponents = oneComponent:);\n";
    if (!locked)
        t += "condition roll = wheelNoSlip(W);\n";
    return t + "set ground = base;\n" + command;
}

// A wheel of the given weight (with its hub of 10 kg) free to turn in the hub about its axis tilted by the camber
// about x; the hub on a vertical slider, the wheel's centre at the height; the tire W of the parameters.
std::string CamberedWheel(const std::string& parameters, double weight, double camber, double height)
{
    return std::string(kGround) +
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "tensor small = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
           "point centre = point(0 [m], 0 [m], " +
           Number(height) + " [m]);\nvector axis = vector(0, " + Number(std::cos(camber)) + ", " +
           Number(std::sin(camber)) +
           ");\n"
           "body hub = body();\n"
           "node hubCm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP hubMass = massNode(hubCm, 10 [kg], small);\n"
           "body hub < (hubCm, hubMass);\n"
           "body wheel = body();\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mass = massNode(cm, " +
           Number(weight / kG - 10) +
           " [kg], disc);\n"
           "body wheel < (centre, cm, mass);\n"
           "joint lift = translational(base, hub, centre, ez);\n"
           "joint spin = rotational(hub, wheel, centre, axis);\n"
           "road R = plane(N, 10 [m], 4 [m]);\n"
           "template P = " +
           parameters +
           ";\n"
           "force W = tire(R, centre, axis, list(wheel), P);\n"
           "set ground = base;\n";
}

// The integration commands of the runs on every method: the explicit reference and the four implicit ones.
std::vector<std::string> EveryMethod(double interval)
{
    const std::string t = Number(interval) + " [s]";
    return {
        "constRK4(" + t + ", 0.0002 [s])", "constGear(" + t + ", 0.0005 [s], 2)", "constPARK(" + t + ", 0.0005 [s], 2)",
        "autoPARK(" + t + ", 0.0005 [s], 2, 1e-7 [s], 0.001 [s], 1e-6, 1e-6)", "implicitEULER(" + t + ", 0.0001 [s])"};
}

}  // namespace

// Each tire at rest under the weight it is made for: the static equilibrium finds the height where its load curve
// carries the weight, 0.28 m, within 0.1 % of the deflection (20 µm) for the one-point contacts and within 1 % for
// the equivalent volume of the multi-point models (whose load is the volume's, not the curve's, Rz within 1 % in
// a run). Started 10 mm above it, just touching the road at the free radius (where the tire's stiffness all but
// vanishes: the first Newton step ran 5 m through the road and statics gave up), and 10 mm above the road.
TEST_F(TireRunsTest, TheStaticEquilibriumRestsTheWheelAtItsLoadCurvesDeflection)
{
    const struct {
        const char* what;
        std::string parameters;
        double weight, tolerance;
    } cases[] = {
        {"M1", MekvoraTire("M1"), kLoad, 2e-5},
        {"Keldysh", kKeldysh, kLoad, 2e-5},
        {"M2", MekvoraTire("M2"), kLoad, 2e-4},
        {"PAC89", "pacejkaTireParameters(\"" + PacFile() + "\")", 5000, 2e-5},
    };
    for (const auto& c : cases)
        for (const double start : {0.29, 0.3, 0.31}) {
            SCOPED_TRACE(std::string(c.what) + " from " + std::to_string(start));
            EXPECT_NEAR(RestingHeight(SliderWheel(c.parameters, c.weight, start), {0, 0, start}), 0.28, c.tolerance);
        }
}

// The wheel let down from 10 mm above its resting height: the implicit integrators follow the explicit run of
// RK4 at a step of 0.1 ms. Over 0.4 s (almost two periods of the bounce on the tire) the centre keeps within 20 µm
// (0.2 % of the drop) of it at every frame.
TEST_F(TireRunsTest, ImplicitRunsOfAWheelOnItsTireFollowTheExplicitOne)
{
    const struct {
        const char* what;
        std::string parameters;
        double weight;
    } tires[] = {{"M1", MekvoraTire("M1"), kLoad},
                 {"Keldysh", kKeldysh, kLoad},
                 {"PAC89", "pacejkaTireParameters(\"" + PacFile() + "\")", 5000}};
    for (const auto& t : tires) {
        SCOPED_TRACE(t.what);
        const BodyFrames reference =
            Run(SliderWheel(t.parameters, t.weight, 0.29, "command run = constRK4(0.4 [s], 0.0001 [s]);\n"));
        ASSERT_GT(reference.times.size(), 100u);
        for (const char* method : {"constGear", "constPARK"}) {
            SCOPED_TRACE(method);
            const BodyFrames frames = Run(SliderWheel(
                t.parameters, t.weight, 0.29, std::string("command run = ") + method + "(0.4 [s], 0.0005 [s], 2);\n"));
            ASSERT_GT(frames.times.size(), 100u);
            EXPECT_NEAR(frames.times.back(), 0.4, 1e-6);
            // The reference between its frames (0.1 ms apart) by the line through them.
            double worst = 0;
            std::size_t j = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                const double t = frames.times[i];
                while (j + 2 < reference.times.size() && reference.times[j + 1] < t)
                    ++j;
                const double t0 = reference.times[j], t1 = reference.times[j + 1];
                const double z0 = reference.positions[j].z, z1 = reference.positions[j + 1].z;
                const double z = z0 + (z1 - z0) * (t - t0) / (t1 - t0);
                worst = std::max(worst, std::abs(frames.positions[i].z - z));
            }
            EXPECT_LT(worst, 2e-5);
        }
    }
}

// Rolling freely at 10 and 20 m/s the wheel rides at the deflection that carries its load at rest, 0.02 m within
// 0.1 % (the damping sees no approach at the contact of a wheel rolling on a plane) with Rz at its load within
// 0.1 %, and the Mekvora wheel slows at the rate of its rolling resistance at that load (within 0.3 %); under RK4
// and under the implicit Gear method alike.
TEST_F(TireRunsTest, AWheelRollingAtSpeedCarriesItsLoadAtItsRestingDeflection)
{
    const struct {
        const char* what;
        std::string parameters;
        bool resists;
    } tires[] = {{"M1", MekvoraTire("M1"), true}, {"Keldysh", kKeldysh, false}};
    const char* const commands[] = {"constRK4(0.5 [s], 0.0002 [s])", "constGear(0.5 [s], 0.0005 [s], 2)"};
    for (const auto& t : tires)
        for (const double speed : {10.0, 20.0})
            for (const char* command : commands) {
                SCOPED_TRACE(std::string(t.what) + " at " + Number(speed) + " m/s, " + command);
                const BodyFrames frames = Run(
                    RollingWheel(t.parameters, speed, std::string("command run = ") + command + ";\n"), true, {"W.Rz"});
                ASSERT_GT(frames.times.size(), 100u);
                ASSERT_NEAR(frames.times.back(), 0.5, 1e-6);
                // Settled after the first 0.1 s: the height and the load at every frame.
                std::size_t first = 0;
                while (frames.times[first] < 0.1)
                    ++first;
                for (std::size_t i = first; i < frames.times.size(); ++i) {
                    EXPECT_NEAR(frames.positions[i].z - frames.positions.front().z, 0.0, 2e-5) << frames.times[i];
                    EXPECT_NEAR(frames.probes[i], kLoad, 0.001 * kLoad) << frames.times[i];
                }
                const double v1 = frames.velocities[first].x, v2 = frames.velocities.back().x;
                const double measured = (v1 - v2) / (frames.times.back() - frames.times[first]);
                if (!t.resists) {
                    EXPECT_NEAR(measured, 0.0, 1e-4);
                    continue;
                }
                // R = 0.28, Re = 3 R0 R / (2 R + R0) (no lateral shift upright), V = (v / Re) R at the middle speed.
                const double r = 0.28, r0 = 0.3, re = 3 * r0 * r / (2 * r + r0);
                const double spinSpeed = 0.5 * (v1 + v2) / re * r;
                const double f = 0.012 * (1 + 0.0024 * spinSpeed * spinSpeed);
                const double mass = kLoad / kG + kCarrierMass;
                const double expected = f * kLoad * r0 / (mass * r + kWheelInertia / re);
                EXPECT_NEAR(measured, expected, 0.003 * expected);
            }
}

// The vehicle stands on its four tires where each carries its quarter at the load curve's deflection: its wheels'
// centres at 0.28 m within 20 µm. Rolling at 10 m/s from there under the implicit Gear and Park methods its tires
// carry its weight (the sum of their normal forces within 0.1 % at every frame after the first 0.1 s) and it slows
// at the rate of the four rolling resistances, 4 f W R0 / (M R + 4 I / Re), within 0.3 %.
TEST_F(TireRunsTest, AVehicleOnFourTiresStandsAndRollsUnderTheImplicitMethods)
{
    const Vector3 centres[] = {{2.4, 0.8, 0.285}, {2.4, -0.8, 0.285}, {0, 0.8, 0.285}, {0, -0.8, 0.285}};
    for (int n = 1; n <= 4; ++n)
        EXPECT_NEAR(RestingHeight(Vehicle(0, ""), centres[n - 1], ("wheel" + std::to_string(n)).c_str()), 0.28, 2e-5)
            << n;
    for (const char* method : {"constGear(0.5 [s], 0.001 [s], 2)", "constPARK(0.5 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(method);
        const BodyFrames frames = Run(Vehicle(10, std::string("command run = ") + method + ";\n", 0.28), true,
                                      {"W1", "W2", "W3", "W4"}, "chassis", true);
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 0.5, 1e-6);
        std::size_t first = 0;
        while (frames.times[first] < 0.1)
            ++first;
        for (std::size_t i = first; i < frames.times.size(); ++i)
            EXPECT_NEAR(frames.probes[i], 4 * kLoad, 0.001 * 4 * kLoad) << frames.times[i];
        const double v1 = frames.velocities[first].x, v2 = frames.velocities.back().x;
        const double measured = (v1 - v2) / (frames.times.back() - frames.times[first]);
        const double r = 0.28, r0 = 0.3, re = 3 * r0 * r / (2 * r + r0);
        const double spinSpeed = 0.5 * (v1 + v2) / re * r;
        const double f = 0.012 * (1 + 0.0024 * spinSpeed * spinSpeed);
        const double expected = 4 * f * kLoad * r0 / (4 * kLoad / kG * r + 4 * kWheelInertia / re);
        EXPECT_NEAR(measured, expected, 0.003 * expected);
    }
}

// The vehicle let down onto its four tires from 10 mm above its rest, from where they just touch the road (the
// free radius 0.3 m, where their stiffness all but vanishes) and from 10 mm above the road: each carries its
// quarter, the nominal 4000 N, at the nominal deflection 0.02 m, its wheel's centre at 0.28 m within 20 µm. From
// the touching height the first step ran through the road, where the tires hold nothing, and was kept because the
// unchanged weight came out lower in its last digits: statics gave up.
TEST_F(TireRunsTest, AVehicleLetDownOntoItsTiresRestsOnThemFromWhereverItStarts)
{
    for (const double start : {0.29, 0.3, 0.31}) {
        SCOPED_TRACE(start);
        const std::string vehicle = Vehicle(0, "", start);
        const struct {
            const char* wheel;
            double x, y;
        } wheels[] = {{"wheel1", 2.4, 0.8}, {"wheel2", 2.4, -0.8}, {"wheel3", 0, 0.8}, {"wheel4", 0, -0.8}};
        for (const auto& w : wheels)
            EXPECT_NEAR(RestingHeight(vehicle, {w.x, w.y, start}, w.wheel), 0.28, 2e-5) << w.wheel;
    }
}

// The four tires of the vehicle take their parameters from one property file (one template, PAC89 and PAC94
// alike): each carries its quarter, 4000 N, at 4000 / 250000 = 0.016 m, its centre at 0.284 m. Every tire that
// names the template has it read its file again; before, the first three tires kept the parameter set that the
// next reading had deleted, and fixing the model read freed memory (it crashed).
TEST_F(TireRunsTest, AVehicleOnFourTiresOfOnePropertyFileStandsOnEachAtItsStiffness)
{
    const std::string pac89 = PacFile();
    std::string text = mekvora::test::readFile(pac89);
    text.replace(text.find("'PAC89'"), 7, "'PAC94'");
    const std::filesystem::path pac94 = folder / "wheel94.tir";
    mekvora::test::writeFile(pac94, text);
    const Vector3 centres[] = {{2.4, 0.8, 0.285}, {2.4, -0.8, 0.285}, {0, 0.8, 0.285}, {0, -0.8, 0.285}};
    for (const std::string& file : {pac89, pac94.string()}) {
        SCOPED_TRACE(file);
        const std::string vehicle = Vehicle(0, "", 0.285, "pacejkaTireParameters(\"" + file + "\")");
        for (int n = 1; n <= 4; ++n)
            EXPECT_NEAR(RestingHeight(vehicle, centres[n - 1], ("wheel" + std::to_string(n)).c_str()), 0.284, 2e-5)
                << n;
    }
}

// The Keldysh wheel towed at 10 m/s with its plane turned 2 degrees off the heading: its side force builds up
// through the tire's relaxation, an integrated state of its own. The implicit methods integrate that state with
// their own formula: Ry follows the explicit RK4 run within 1 % of its final value at every frame.
TEST_F(TireRunsTest, TheSideForceOfATowedKeldyshWheelRelaxesUnderTheImplicitMethodsAsUnderRK4)
{
    auto towed = [](const std::string& command) {
        std::string text = RollingWheel(kKeldysh, 10, "command run = " + command + ";\n");
        const double angle = 2 * M_PI / 180;
        const std::string axis =
            "vector steer = vector(" + Number(-std::sin(angle)) + ", " + Number(std::cos(angle)) + ", 0);\n";
        for (const std::string& line : {std::string("joint spin = rotational(hub, wheel, centre, ey);\n"),
                                        std::string("force W = tire(R, centre, ey, list(wheel), P);\n")}) {
            const std::size_t at = text.find(line);
            EXPECT_NE(at, std::string::npos) << line;
            if (at == std::string::npos)
                continue;
            std::string turned = line;
            turned.replace(turned.find("ey"), 2, "steer");
            text.replace(at, line.size(), turned);
        }
        const std::size_t spin = text.find("joint spin");
        return text.insert(spin, axis);
    };
    const BodyFrames reference = Run(towed("constRK4(0.5 [s], 0.0002 [s])"), true, {"W.Ry"});
    ASSERT_GT(reference.times.size(), 100u);
    ASSERT_NEAR(reference.times.back(), 0.5, 1e-6);
    const double scale = std::abs(reference.probes.back());
    ASSERT_GT(scale, 100.0);
    for (const char* command : {"constGear(0.5 [s], 0.0005 [s], 2)", "constPARK(0.5 [s], 0.0005 [s], 2)",
                                "implicitEULER(0.5 [s], 0.0001 [s])"}) {
        SCOPED_TRACE(command);
        const BodyFrames frames = Run(towed(command), true, {"W.Ry"});
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 0.5, 1e-6);
        double worst = 0;
        std::size_t j = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            while (j + 2 < reference.times.size() && reference.times[j + 1] < t)
                ++j;
            const double t0 = reference.times[j], t1 = reference.times[j + 1];
            const double r =
                reference.probes[j] + (reference.probes[j + 1] - reference.probes[j]) * (t - t0) / (t1 - t0);
            const double gap = std::abs(frames.probes[i] - r);
            worst = gap <= worst ? worst : gap;  // a NaN stays
        }
        EXPECT_LT(worst, 0.01 * scale) << frames.probes.back() << " against " << reference.probes.back();
    }
}

namespace {
// A free wheel: a carrier of 10 kg slides along the axis named (ex or ey) on the ground, a hub of 10 kg along z
// on the carrier and the wheel turns about y in the hub (with spin, else it is welded to the hub: a braked
// wheel); hub and wheel weigh kLoad less the carrier. With "exy" the carrier slides along x and a body of 1 kg
// between it and the hub along y, so that the wheel may also slide sideways. Gravity has the components (gx, gy)
// along the ground's x and y, so the road slopes to them. The road runs from x = -500 to 500 m. Given a speed,
// the carrier moves at it along x and the wheel rolls without slip at its contact.
std::string FreeWheel(const std::string& parameters, double gx, double gy, bool spin, const char* along, double height,
                      double speed, const std::string& command)
{
    std::string t =
        std::string("body base = body();\n"
                    "point O = point(0 [m], 0 [m], 0 [m]);\n"
                    "vector ex = vector(1, 0, 0);\n"
                    "vector ey = vector(0, 1, 0);\n"
                    "vector ez = vector(0, 0, 1);\n"
                    "point roadStart = point(-500 [m], 0 [m], 0 [m]);\n"
                    "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
                    "body base < (O, ex, ey, N);\n"
                    "vector down = vector(") +
        Number(gx) + ", " + Number(gy) + ", " + Number(-std::sqrt(1 - gx * gx - gy * gy)) +
        ");\n"
        "gravity earth = parallel(down);\n"
        "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
        "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
        "tensor small = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
        "point carrierCentre = point(0 [m], 0 [m], " +
        Number(height) + " [m]);\npoint hubCentre = point(0 [m], 0 [m], " + Number(height) +
        " [m]);\npoint centre = point(0 [m], 0 [m], " + Number(height) +
        " [m]);\n"
        "body carrier = body();\n"
        "node carrierCm = node(carrierCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP carrierMass = massNode(carrierCm, 10 [kg], small);\n"
        "body carrier < (carrierCentre, carrierCm, carrierMass);\n"
        "body hub = body();\n"
        "node hubCm = node(hubCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP hubMass = massNode(hubCm, 10 [kg], small);\n"
        "body hub < (hubCentre, hubCm, hubMass);\n"
        "body wheel = body();\n"
        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP mass = massNode(cm, " +
        Number(kLoad / kG - kHubMass - kCarrierMass) +
        " [kg], disc);\n"
        "body wheel < (centre, cm, mass);\n" +
        (std::string(along) == "exy"
             ? "body side = body();\nnode sideCm = node(hubCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
               "MIP sideMass = massNode(sideCm, 1 [kg], small);\nbody side < (sideCm, sideMass);\n"
               "joint tow = translational(base, carrier, carrierCentre, ex);\n"
               "joint sway = translational(carrier, side, hubCentre, ey);\n"
               "joint lift = translational(side, hub, hubCentre, ez);\n"
             : "joint tow = translational(base, carrier, carrierCentre, " + std::string(along) +
                   ");\njoint lift = translational(carrier, hub, hubCentre, ez);\n") +
        (spin ? "joint spin = rotational(hub, wheel, centre, ey);\n" : "joint spin = rigid(list(hub, wheel));\n") +
        "road R = plane(N, 1000 [m], 40 [m]);\n"
        "template P = " +
        parameters +
        ";\n"
        "force W = tire(R, centre, ey, list(wheel), P);\n" +
        (speed != 0 ? "condition drive = transVelocity(base, " +
                          std::string(std::string(along) == "exy" ? "ex" : along) + ", carrier, carrierCentre, " +
                          Number(speed) + " [m/s], velComponents = oneComponent:);\ncondition roll = wheelNoSlip(W);\n"
                    : "") +
        "set ground = base;\n" + command;
    return t;
}
}  // namespace

// A Keldysh wheel rolling free at 10 m/s, forwards or backwards, on a road that slopes sideways by 2 % (the wheel
// may slide across it): its side force holds it against the slope's pull W_y = 0.02 W on hub, side body and
// wheel, and it drifts down at the steady slip angle where F_y = c_y y with y = beta alpha / alpha_K balances
// W_y: alpha = W_y alpha_K / (c_y beta), a drift of 10 alpha m/s (within 3 % after 1 s). The lateral force had
// the sign of the slip, so that the wheel ran off sideways rolling forwards (38 m in 1 s); and reversing turned
// the deflection's rate round, so that the wheel ran off rolling backwards.
TEST_F(TireRunsTest, AKeldyshWheelRollingAcrossASlopeHoldsAgainstItForwardsAndBackwards)
{
    const double weight = kLoad - kCarrierMass * kG + 1 * kG, pull = 0.02 * weight;
    const double alpha = pull * 4 / (1e5 * 5);
    for (const double speed : {10.0, -10.0}) {
        SCOPED_TRACE(speed);
        const BodyFrames frames =
            Run(FreeWheel(kKeldysh, 0, 0.02, true, "exy", 0.28, speed, "command run = constRK4(1 [s], 0.0002 [s]);\n"),
                true, {"W.Ry"}, "hub");
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-6);
        EXPECT_NEAR(frames.velocities.back().y, 10 * alpha, 0.03 * 10 * alpha);
        EXPECT_NEAR(frames.probes.back(), -pull, 0.03 * pull);
        EXPECT_NEAR(frames.positions.back().z, 0.28, 0.001);
    }
}
// The Pacejka wheel of the property file standing free to turn on a road that slopes sideways by 20 %, started at
// its resting height there (Fz = 3902 cos(atan 0.2) = 3826 N): below the smallest rolling speed, 0.01 m/s, its slip
// angle is atan(v / 0.01), so it slides down at the speed whose slip angle makes the file's lateral force carry the
// slope's pull 4000 sin(atan 0.2) = 784.5 N on carrier, hub and wheel: alpha = 1.97682 degrees by the PAC89 formula
// at 3.826 kN (bisection outside the program), v = 0.01 tan(alpha) = 0.345157 mm/s, within 1 %, under RK4 and Gear.
// The slip angle atan2(v, 0) was +-90 degrees at any sideways speed: the Gear run failed at its first step and
// RK4 chattered at twice the speed. Its slip angle sensor reads the formula's slip angle, where it read 90 degrees
// (atan2 of the creep over the rolling speed of 0).
TEST_F(TireRunsTest, APacejkaWheelStandingAcrossASlopeSlidesAtTheSpeedItsSideForceHolds)
{
    const double slope = std::atan(0.2), height = 0.3 - (kLoad - kCarrierMass * kG) * std::cos(slope) / 250000;
    const double expected = 0.01 * std::tan(1.97682 * M_PI / 180);
    for (const char* command : {"constRK4(1 [s], 0.0002 [s])", "constGear(1 [s], 0.0005 [s], 2)"}) {
        SCOPED_TRACE(command);
        const BodyFrames frames = Run(FreeWheel("pacejkaTireParameters(\"" + PacFile() + "\")", 0, std::sin(slope),
                                                true, "ey", height, 0, std::string("command run = ") + command + ";\n"),
                                      false, {"W.Ry"}, "hub");
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-6);
        EXPECT_NEAR(frames.velocities.back().y, expected, 0.01 * expected);
        EXPECT_NEAR(frames.probes.back(), -kLoad * std::sin(slope), 0.001 * kLoad * std::sin(slope));
        const BodyFrames slip = Run(FreeWheel("pacejkaTireParameters(\"" + PacFile() + "\")", 0, std::sin(slope), true,
                                              "ey", height, 0, std::string("command run = ") + command + ";\n"),
                                    false, {"W.delta"}, "hub");
        ASSERT_FALSE(slip.probes.empty());
        EXPECT_NEAR(std::abs(slip.probes.back()), 1.97682 * M_PI / 180, 0.01 * 1.97682 * M_PI / 180);
    }
}
// A Keldysh wheel standing free to turn on a road that slopes sideways by 20 %: sliding straight sideways it slips
// by 90 degrees, so its patch deflects and the side force holds it. With no damping across the patch it swings on
// its lateral stiffness about the place where c_y y carries the slope's pull, within 12 mm of its start over 1 s
// (under RK4 and Gear), where a slip angle of 0 for a wheel without rolling speed let it slide 0.96 m off.
TEST_F(TireRunsTest, AKeldyshWheelStandingAcrossASlopeHoldsOnItsPatch)
{
    const double slope = std::atan(0.2);
    for (const char* command : {"constRK4(1 [s], 0.0002 [s])", "constGear(1 [s], 0.0005 [s], 2)"}) {
        SCOPED_TRACE(command);
        const BodyFrames frames = Run(FreeWheel(kKeldysh, 0, std::sin(slope), true, "ey", 0.28, 0,
                                                std::string("command run = ") + command + ";\n"),
                                      false, {}, "hub");
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-6);
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            ASSERT_LT(std::abs(frames.positions[i].y), 0.012) << frames.times[i];
    }
}

// A Pacejka wheel started rolling at 10 m/s without slip at its contact: at the start its longitudinal slip is 0
// and so, the file's formula having no shift, is its longitudinal force. The contact point that the start took
// for the wheel's rolling point lay at the loaded radius, while the slip is taken on the effective rolling radius
// 3 R0 R / (2 R + R0): the wheel started spinning 3.7 % too fast, driven by 2.5 kN.
TEST_F(TireRunsTest, APacejkaWheelStartedWithoutSlipStartsWithoutSlip)
{
    for (const std::string& file : {PacFile(), Pac94File()}) {
        SCOPED_TRACE(file);
        const std::string text = RollingWheel("pacejkaTireParameters(\"" + file + "\")", 10,
                                              "command run = constRK4(0.01 [s], 0.0002 [s]);\n");
        for (const char* output : {"W.Sx", "W.Rx"}) {
            SCOPED_TRACE(output);
            const BodyFrames frames = Run(text, true, {output});
            ASSERT_FALSE(frames.probes.empty());
            EXPECT_NEAR(frames.probes.front(), 0.0, std::string(output) == "W.Sx" ? 1e-9 : 1e-6);
        }
    }
}

// Each tire at rest under a load other than the one it is made for, the six models alike: the wheel's centre lies
// below its free radius 0.3 m by the deflection its own law gives the load: 0.02 (W / 4000)^(2/3) m for the
// Mekvora and Keldysh tires (the law of a deflection of 0.02 m at the nominal 4000 N), W / 250000 m for the
// Pacejka tires of the property files; within 0.1 % of the deflection for the one-point contacts, 1 % for the
// equivalent volume of the multi-point models. The M3 tire rests on its ring, the wheel (its rim) hanging in it:
// the law is the rim's, the ring's spring taking its share of the deflection.
TEST_F(TireRunsTest, EachTireRestsAtTheDeflectionItsLawGivesALoadOtherThanItsNominalOne)
{
    const struct {
        const char* what;
        std::string parameters;
        bool ring, pac;
        double tolerance;
    } cases[] = {
        {"M1", MekvoraTire("M1"), false, false, 1e-3},
        {"M2", MekvoraTire("M2"), false, false, 1e-2},
        {"M3", MekvoraTire("M3"), true, false, 1e-2},
        {"Keldysh", kKeldysh, false, false, 1e-3},
        {"PAC89", "pacejkaTireParameters(\"" + PacFile() + "\")", false, true, 1e-3},
        {"PAC94", "pacejkaTireParameters(\"" + Pac94File() + "\")", false, true, 1e-3},
    };
    for (const auto& c : cases)
        for (const double weight : {2000.0, 5000.0}) {
            SCOPED_TRACE(std::string(c.what) + " at " + Number(weight) + " N");
            const double deflection = c.pac ? weight / 250000 : 0.02 * std::cbrt(std::pow(weight / kLoad, 2));
            std::string text = SliderWheel(c.parameters, c.ring ? weight - 5 * kG : weight, 0.29);
            if (c.ring)
                text = WithRing(text);
            EXPECT_NEAR(RestingHeight(text, {0, 0, 0.29}), 0.3 - deflection, c.tolerance * deflection);
        }
}

// The Keldysh wheel towed at 10 m/s with its plane turned 2 degrees off its heading, its patch undeformed: along
// the distance s rolled the deflection y and the twist phi follow y' = alpha - phi, phi' = alpha_K y - beta phi
// (alpha_K = 4 1/m², beta = 5 1/m rad), whose roots are -1 and -4 1/m: y = alpha (5/4 - 4/3 e^-s + 1/12 e^-4s),
// phi = alpha (1 - 4/3 e^-s + 1/3 e^-4s). The side force c_y y (c_y = 1e5 N/m) and the aligning moment c_h phi
// (c_h = 2e4 N m/rad) follow them within 0.5 % of their steady values 5/4 c_y alpha and c_h alpha at every frame,
// under RK4 and the four implicit methods.
TEST_F(TireRunsTest, ATowedKeldyshWheelBuildsUpItsSideForceAsItsPatchEquationsGiveUnderEveryMethod)
{
    const double alpha = 2 * M_PI / 180, speed = 10;
    const double side = 1.25 * 1e5 * alpha, aligning = 2e4 * alpha;
    for (const std::string& command : EveryMethod(0.5)) {
        SCOPED_TRACE(command);
        SensorReadings readings;
        const BodyFrames frames =
            RunReading(TowedWheel(kKeldysh, alpha, false, false, 0.28, "command run = " + command + ";\n"),
                       {"W.Ry", "W.Mz"}, readings);
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 0.5, 1e-6);
        ASSERT_EQ(readings.values.size(), frames.times.size());
        double worstSide = 0, worstAligning = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double s = speed * frames.times[i];
            const double y = 1.25 - 4.0 / 3 * std::exp(-s) + std::exp(-4 * s) / 12;
            const double phi = 1 - 4.0 / 3 * std::exp(-s) + std::exp(-4 * s) / 3;
            // A NaN stays.
            const double gapSide = std::abs(readings.values[i][0] - 1e5 * alpha * y);
            const double gapAligning = std::abs(std::abs(readings.values[i][1]) - 2e4 * alpha * phi);
            worstSide = gapSide <= worstSide ? worstSide : gapSide;
            worstAligning = gapAligning <= worstAligning ? worstAligning : gapAligning;
        }
        EXPECT_LT(worstSide, 0.005 * side);
        EXPECT_LT(worstAligning, 0.005 * aligning);
    }
}

// Wheels towed at 10 m/s, under RK4 and the four implicit methods: each carries the steady force its formula
// gives at its slip, within 0.2 % over the last 0.1 s of 0.3 s. Turned 2 degrees off its heading, the Pacejka
// wheel (4 kN on it, at 0.284 m) carries the side force of its file's formula at 4 kN and 2 degrees: 828.752 N for
// the PAC89 file, 1511.887 N for the PAC94 one. Locked to its hub, it is braked by its formula at -100 % slip:
// -2903.508 N and -3200.522 N. (The formulas evaluated outside the program.) A locked Mekvora wheel slides on the
// road: its brake is the friction coefficient, 0.8, times its load, for the M3 tire on its ring as well (within
// 1 % there, its ring still bouncing on the tread).
TEST_F(TireRunsTest, TowedWheelsCarryTheSteadyForcesOfTheirFormulasUnderEveryMethod)
{
    const std::string pac89 = "pacejkaTireParameters(\"" + PacFile() + "\")",
                      pac94 = "pacejkaTireParameters(\"" + Pac94File() + "\")";
    const double steer = 2 * M_PI / 180;
    const struct {
        const char* what;
        std::string parameters;
        double steer;
        bool locked, ring;
        double height;
        const char* output;
        double expected;  // N; NaN: 0.8 times the load Rz
        double tolerance = 0.002;
    } cases[] = {
        {"PAC89 turned", pac89, steer, false, false, 0.284, "W.Ry", 828.752},
        {"PAC94 turned", pac94, steer, false, false, 0.284, "W.Ry", 1511.887},
        {"PAC89 locked", pac89, 0, true, false, 0.284, "W.Rx", -2903.508},
        {"PAC94 locked", pac94, 0, true, false, 0.284, "W.Rx", -3200.522},
        {"M1 locked", MekvoraTire("M1"), 0, true, false, 0.28, "W.Rx", NAN},
        {"M2 locked", MekvoraTire("M2"), 0, true, false, 0.28, "W.Rx", NAN},
        {"M3 locked", MekvoraTire("M3"), 0, true, true, 0.28, "W.Rx", NAN, 0.01},
    };
    for (const auto& c : cases)
        for (const std::string& command : EveryMethod(0.3)) {
            SCOPED_TRACE(std::string(c.what) + ", " + command);
            SensorReadings readings;
            const BodyFrames frames = RunReading(
                TowedWheel(c.parameters, c.steer, c.locked, c.ring, c.height, "command run = " + command + ";\n"),
                {c.output, "W.Rz"}, readings);
            ASSERT_GT(frames.times.size(), 100u);
            ASSERT_NEAR(frames.times.back(), 0.3, 1e-6);
            ASSERT_EQ(readings.values.size(), frames.times.size());
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                if (frames.times[i] < 0.2)
                    continue;
                const double force = readings.values[i][0], load = readings.values[i][1];
                const double expected = std::isnan(c.expected) ? -0.8 * load : c.expected;
                ASSERT_NEAR(force, expected, c.tolerance * std::abs(expected)) << frames.times[i];
                if (!std::isnan(c.expected)) {
                    ASSERT_NEAR(load, kLoad, 0.001 * kLoad) << frames.times[i];
                }
            }
        }
}

// The Keldysh tire at rest with its patch undeformed, as a wheel starts: cambered by 3 degrees either way and free
// to turn, the wheel carries 3000 N with the camber's side force sigma gamma F_n = 0.5 (pi / 60) 3000 = 78.54 N
// held by its slider; a car standing free on four of them rests with each wheel's centre at 0.28 m within 20 µm.
// The patch started deflected and twisted by 1e-6: a side force of 0.1 N and an aligning moment of 0.02 N m that
// nothing at rest balances (about the cambered wheel's axis, across the free car): statics found no rest.
TEST_F(TireRunsTest, KeldyshTiresAtRestCarryNoForceFromTheirPatchState)
{
    for (const double camber : {3.0, -3.0}) {
        SCOPED_TRACE(camber);
        const double gamma = camber * M_PI / 180;
        Fresh();
        ASSERT_EQ(Read(CamberedWheel(kKeldysh, 3000, gamma, 0.285)), 0) << Last();
        Quiet services;
        SetRunServices(&services);
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        ASSERT_NE(statics, nullptr);
        EXPECT_TRUE(statics->Execute()) << Last();
        double values[2] = {NAN, NAN};
        const char* const names[] = {"W.Ry", "W.Rz"};
        for (int k = 0; k < 2; ++k)
            if (auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(names[k])))
                sensor->Value(values[k]);
        store->ReleaseModel();
        SetRunServices(nullptr);
        EXPECT_NEAR(values[0], 0.5 * gamma * 3000, 1e-6 * 3000);
        EXPECT_NEAR(values[1], 3000, 1e-6 * 3000);
    }
    const Vector3 centres[] = {{2.4, 0.8, 0.285}, {2.4, -0.8, 0.285}, {0, 0.8, 0.285}, {0, -0.8, 0.285}};
    for (int n = 1; n <= 4; ++n)
        EXPECT_NEAR(
            RestingHeight(Vehicle(0, "", 0.285, kKeldysh), centres[n - 1], ("wheel" + std::to_string(n)).c_str()), 0.28,
            2e-5)
            << n;
}

// The Keldysh wheel towed at 10 m/s with its plane turned 2 degrees off its heading, let fall from 6 cm above its
// free radius: it lands, bounces off and lands again. Each time it leaves the road its patch springs back to rest,
// so on the road again it builds up its side force afresh as its patch equations give, from the distance rolled
// since it landed (between the last frame off the road and the first on it): c_y alpha (5/4 - 4/3 e^-s +
// 1/12 e^-4s), within 0.5 % of the steady value, under RK4 and the four implicit methods. The implicit methods
// stopped where the wheel left the road ("Превышено допустимое число итераций"): the tire set its patch state
// to 0 at every evaluation off the road and the corrector pulled it back to the step's start.
TEST_F(TireRunsTest, AKeldyshWheelBouncingOffTheRoadStartsItsPatchAfreshUnderEveryMethod)
{
    const double alpha = 2 * M_PI / 180, speed = 10, side = 1e5 * alpha;
    auto built = [](double s) { return 1.25 - 4.0 / 3 * std::exp(-s) + std::exp(-4 * s) / 12; };
    for (const std::string& command : EveryMethod(0.6)) {
        SCOPED_TRACE(command);
        SensorReadings readings;
        const BodyFrames frames =
            RunReading(TowedWheel(kKeldysh, alpha, true, false, 0.36, "command run = " + command + ";\n"),
                       {"W.Ry", "W.Rz"}, readings);
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 0.6, 1e-6);
        ASSERT_EQ(readings.values.size(), frames.times.size());
        int landings = 0;
        double lastOff = 0, firstOn = 0;
        for (std::size_t i = 1; i < frames.times.size(); ++i) {
            const double ry = readings.values[i][0], rz = readings.values[i][1];
            if (!(rz > 0)) {
                ASSERT_EQ(ry, 0.0) << frames.times[i];
                continue;
            }
            if (!(readings.values[i - 1][1] > 0)) {
                ++landings;
                lastOff = frames.times[i - 1];
                firstOn = frames.times[i];
            }
            const double t = frames.times[i];
            ASSERT_GE(ry, side * built(speed * (t - firstOn)) - 0.005 * 1.25 * side) << t;
            ASSERT_LE(ry, side * built(speed * (t - lastOff)) + 0.005 * 1.25 * side) << t;
        }
        EXPECT_GE(landings, 2);
    }
}

// A wheel towed at 10 m/s with its plane turned 0.5 degrees off its heading, under RK4 at steps of 0.2, 1 and
// 2 ms: its side force, steady after 0.2 s (the mean over the last 0.1 s of 0.3 s), does not depend on the step.
// The M2 tire carries the force of its sticking elements, each of the stiffness k w r_j per radian of the
// sector turned, deflected sideways by the wheel's side slip V sin(alpha) over the time since it touched down,
// (theta_j - theta) / omega, where cos(theta_j) = h / r_j, h the centre's height: F = sum over the segments of
// k w r_j (V sin(alpha) / omega) 2 theta_j^2 (within 2 %, the sectors passing by ripple it). The M1 tire's
// carcass yields to the forces of the last step; it yields under the contact, whatever part of the rim is
// down there, so that its steady force is the same at every step (within 0.1 %). Its elements entering the
// contact anywhere in a step were anchored where they stood at its end, a loss of the side slip over half a
// step on average (M2 at 1 ms 6 % short), and the carcass of the M1 tire turned with the rim through a step
// (the twist about the rolling direction that the side force's arm makes came out as a steer): 3 % short at 1 ms.
TEST_F(TireRunsTest, TheSteadySideForceOfATurnedWheelDoesNotDependOnTheStep)
{
    const double alpha = 0.5 * M_PI / 180;
    // The segments of the tire's geometry (0.2 m wide, of free radius 0.3 m on the profile of radius 0.15 m,
    // in 11 segments) and its elements' lateral stiffness per area, k_y c_y, from its cornering stiffness.
    Mekvora::Tire::MekvoraTireGeometry geometry;
    Mekvora::Tire::MekvoraTireParameters record;
    mekvora::test::BuildStandardTireGeometry(geometry);
    mekvora::test::SetStandardTireParameters(record, geometry);
    ASSERT_TRUE(record.prepare(1, mekvora::test::StandardTireLaw, true));
    auto closedForm = [&](double height, double omega) {
        double sum = 0;
        for (double r : geometry.segmentRadius)
            if (r > height) {
                const double theta = std::acos(height / r);
                sum += record.lateralElementStiffness * geometry.segmentWidth * r * 2 * theta * theta;
            }
        return sum * 10 * std::sin(alpha) / omega;
    };
    double m1 = NAN;
    for (const char* model : {"M1", "M2"})
        for (const double step : {0.0002, 0.001, 0.002}) {
            SCOPED_TRACE(std::string(model) + " at " + Number(step));
            SensorReadings readings;
            const BodyFrames frames =
                RunReading(TowedWheel(MekvoraTire(model), alpha, false, false, 0.28,
                                      "command run = constRK4(0.3 [s], " + Number(step) + " [s]);\n"),
                           {"W.Ry"}, readings, "wheel");
            ASSERT_GT(frames.times.size(), 100u);
            ASSERT_NEAR(frames.times.back(), 0.3, 1e-6);
            ASSERT_EQ(readings.values.size(), frames.times.size());
            double force = 0, expected = 0;
            int count = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i)
                if (frames.times[i] > 0.2 - 1e-9) {
                    force += readings.values[i][0];
                    expected += closedForm(frames.positions[i].z, length(frames.angularVelocities[i]));
                    ++count;
                }
            force /= count;
            expected /= count;
            if (std::string(model) == "M2") {
                EXPECT_NEAR(force, expected, 0.02 * expected);
            } else {
                if (std::isnan(m1))
                    m1 = force;
                EXPECT_NEAR(force, m1, 0.001 * m1);
            }
        }
}

// The Keldysh wheel towed at 10 m/s, forwards and backwards, cambered by 3 degrees either way (its axis tilted up
// by the camber) and otherwise straight: rolling straight, its patch settles where both rates vanish, phi = 0 and
// y = gamma_K gamma / alpha_K = 0.75 gamma m (no slip angle, no turn of its heading), so that it carries
// F_y = -c_y gamma_K gamma / alpha_K + sigma gamma F_n (within 0.5 %) and no aligning moment, the same rolling
// backwards, under RK4 and Gear (F_n = 4000 N within 0.1 %). The twist took the spin's part along the road normal,
// w sin(gamma), for a turn of the wheel: -7.75 kN at 3 degrees forwards (twice the load), +0.6 kN backwards.
TEST_F(TireRunsTest, ACamberedKeldyshWheelRollingStraightCarriesItsCamberForceForwardsAndBackwards)
{
    for (const double camber : {3.0, -3.0})
        for (const double speed : {10.0, -10.0})
            for (const char* command : {"constRK4(1 [s], 0.0002 [s])", "constGear(1 [s], 0.0005 [s], 2)"}) {
                SCOPED_TRACE(Number(camber) + " degrees at " + Number(speed) + " m/s, " + command);
                const double gamma = camber * M_PI / 180;
                SensorReadings readings;
                // The road reaches 500 m behind the start, for the wheel that rolls backwards.
                std::string model = TowedWheel(kKeldysh, 0, false, false, 0.28,
                                               std::string("command run = ") + command + ";\n", gamma, speed);
                const std::string start = "point roadStart = point(-5 [m]";
                ASSERT_NE(model.find(start), std::string::npos);
                model.replace(model.find(start), start.size(), "point roadStart = point(-500 [m]");
                const BodyFrames frames = RunReading(model, {"W.Ry", "W.Rz", "W.Mz"}, readings);
                ASSERT_GT(frames.times.size(), 100u);
                ASSERT_NEAR(frames.times.back(), 1.0, 1e-6);
                ASSERT_EQ(readings.values.size(), frames.times.size());
                const std::vector<double>& last = readings.values.back();
                const double fn = last[1];
                const double expected = -1e5 * 3 * gamma / 4 + 0.5 * gamma * fn;
                EXPECT_NEAR(fn, kLoad, 0.001 * kLoad);
                EXPECT_NEAR(last[0], expected, 0.005 * std::abs(expected));
                EXPECT_NEAR(last[2], 0.0, 0.005 * 2e4 * std::abs(gamma));
            }
}

// The towed wheel on a flat-track rig: its carrier stands still and the road runs under it at the speed, on a belt
// of 100 t sliding along x (its node, the road's base, moved from the ground onto the belt). Rolling, the wheel
// starts without slip at its contact on the moving road.
std::string BeltWheel(const std::string& parameters, double steer, bool locked, double height,
                      const std::string& command, double speed = 10)
{
    std::string t = TowedWheel(parameters, steer, locked, false, height, command, 0, 0);
    const std::string ground = "body base < (O, ex, ey, N);\n";
    const std::size_t at = t.find(ground);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
        return t;
    t.replace(at, ground.size(),
              "body base < (O, ex, ey);\n"
              "tensor beltInertia = mainTensor(1000 [kg m2], 1000 [kg m2], 1000 [kg m2]);\n"
              "body belt = body();\n"
              "node beltCm = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
              "MIP beltMass = massNode(beltCm, 100000 [kg], beltInertia);\n"
              "body belt < (N, beltCm, beltMass);\n"
              "joint track = translational(base, belt, O, ex);\n"
              "condition beltRun = transVelocity(base, ex, belt, O, " +
                  Number(-speed) + " [m/s], velComponents = oneComponent:);\n");
    return t;
}

// On the rig the wheel meets the road as when it is towed over it: turned 2 degrees, the Pacejka wheel carries its
// file's side force at 4 kN and 2 degrees (828.752 N, as towed); locked, it is braked by its formula at -100 %
// (-2903.508 N) and the locked M1 wheel by 0.8 times its load; the Keldysh wheel's side force builds up along the
// distance the road has run as the towed one's does, c_y alpha (5/4 - 4/3 e^-s + 1/12 e^-4s).
TEST_F(TireRunsTest, OnAFlatTrackTheRoadRunningUnderTheWheelGivesTheForcesOfTheTowedWheel)
{
    const std::string pac89 = "pacejkaTireParameters(\"" + PacFile() + "\")";
    const double steer = 2 * M_PI / 180;
    const struct {
        const char* what;
        std::string parameters;
        double steer;
        bool locked;
        double height;
        const char* output;
        double expected;  // N; NaN: 0.8 times the load Rz
    } cases[] = {
        {"PAC89 turned", pac89, steer, false, 0.284, "W.Ry", 828.752},
        {"PAC89 locked", pac89, 0, true, 0.284, "W.Rx", -2903.508},
        {"M1 locked", MekvoraTire("M1"), 0, true, 0.28, "W.Rx", NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SensorReadings readings;
        const BodyFrames frames = RunReading(
            BeltWheel(c.parameters, c.steer, c.locked, c.height, "command run = constRK4(0.3 [s], 0.0005 [s]);\n"),
            {c.output, "W.Rz"}, readings);
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_EQ(readings.values.size(), frames.times.size());
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            if (frames.times[i] < 0.2)
                continue;
            const double force = readings.values[i][0], load = readings.values[i][1];
            const double expected = std::isnan(c.expected) ? -0.8 * load : c.expected;
            ASSERT_NEAR(force, expected, 0.002 * std::abs(expected)) << frames.times[i];
        }
    }
    const double alpha = steer;
    SensorReadings readings;
    const BodyFrames frames =
        RunReading(BeltWheel(kKeldysh, alpha, false, 0.28, "command run = constRK4(0.5 [s], 0.0005 [s]);\n"),
                   {"W.Ry", "W.Mz"}, readings);
    ASSERT_GT(frames.times.size(), 100u);
    ASSERT_EQ(readings.values.size(), frames.times.size());
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double s = 10 * frames.times[i];
        const double y = 1.25 - 4.0 / 3 * std::exp(-s) + std::exp(-4 * s) / 12;
        ASSERT_NEAR(readings.values[i][0], 1e5 * alpha * y, 0.005 * 1.25 * 1e5 * alpha) << frames.times[i];
    }
}

namespace {

// The published PAC89 longitudinal force (Fz in kN, the slip in per cent) and aligning moment (the angle in
// degrees) with no camber: written out here from the formulas, apart from the program's own channels.
double MagicFormula(double b, double c, double d, double e, double x)
{
    const double bx = b * x;
    return d * std::sin(c * std::atan(bx - e * (bx - std::atan(bx))));
}

double Pac89Fx(double fz, double slipPercent)
{
    const double b[] = {1.50018802672136,     -15.7761466722458, 1022.11238546683,
                        -2.55317715303733,    208.777316195246,  0.0073134908964823,
                        -0.00376410345674027, 0.156330736057758, -1.15310023217878};
    const double c = b[0], d = (b[1] * fz + b[2]) * fz, bcd = (b[3] * fz * fz + b[4] * fz) * std::exp(-b[5] * fz);
    return MagicFormula(bcd / (c * d), c, d, b[6] * fz * fz + b[7] * fz + b[8], slipPercent);
}

double Pac89Mz(double fz, double alphaDegrees)
{
    const double c[] = {2.34, 0.990427, 2.96848, -0.277098, -0.944859, 0, 0.0027699, -0.0001151, 0.10, -1.3329};
    const double d = c[1] * fz * fz + c[2] * fz, bcd = (c[3] * fz * fz + c[4] * fz) * std::exp(-c[5] * fz);
    return MagicFormula(bcd / (c[0] * d), c[0], d, c[7] * fz * fz + c[8] * fz + c[9], alphaDegrees);
}

// The PAC94 longitudinal force of the file of Pac94File: C = B0, D = B2 Fz, BCD = B4 Fz, E = B8, no shifts.
double Pac94Fx(double fz, double slipPercent)
{
    const double c = 1.5, d = 1100 * fz, bcd = 300 * fz;
    return MagicFormula(bcd / (c * d), c, d, -2, slipPercent);
}

// The PAC94 aligning moment of that file: C = C0, D = C2 Fz, BCD = C4 Fz, no curvature and no shifts.
double Pac94Mz(double fz, double alphaDegrees)
{
    const double c = 2.34, d = 3 * fz, bcd = -1 * fz;
    return MagicFormula(bcd / (c * d), c, d, 0, alphaDegrees);
}

// The towed wheel of TowedWheel driven by motions instead of started: the carrier moved along x at the speed, the
// wheel turned in its hub at the rate w; whatever force the tire makes, its slip stays what the rates give.
std::string DrivenWheel(const std::string& parameters, double steer, double height, double speed, double rate,
                        const std::string& command, bool ring = false)
{
    std::string text = TowedWheel(parameters, steer, false, ring, height, command, 0, speed);
    const std::string ringDrive = "ring, centre, 10 [m/s]";
    if (const std::size_t ringAt = text.find(ringDrive); ringAt != std::string::npos)
        text.replace(ringAt, ringDrive.size(), "ring, centre, " + Number(speed) + " [m/s]");
    const std::string roll = "condition roll = wheelNoSlip(W);\n";
    const std::size_t at = text.find(roll);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
        return text;
    text.replace(at, roll.size(),
                 "condition turning = rotVelocity(hub, steer, wheel, " + Number(rate) +
                     " [rad/s]);\n"
                     "sensor x = bodyDisplacement(base, O, ex, carrier, centre);\n"
                     "function path(t[s]) = " +
                     Number(speed) +
                     " [m/s] * #t;\nmotion go = ideal2(path, x, time);\n"
                     "function turn(t[s]) = " +
                     Number(rate) + " [rad/s] * #t;\nmotion spinning = ideal2(turn, spin.gamma, time);\n");
    return text;
}

}  // namespace

// A Pacejka wheel (4 kN on it) driven along x at 10 m/s and turned in its hub at a fixed rate, so that its slip
// kappa = (Re w - u) / u (per cent in the formulas; positive when the wheel is driven, Re = 3 R0 R / (2 R + R0) on
// its loaded radius R = 0.3 - 4000 / 250000 = 0.284 m, u the speed along the wheel's heading) holds: over the last 0.1
// s of 0.3 s the longitudinal force is that of the file's formula at kappa and 4 kN within 0.3 %, forwards when driven
// and backwards when braked; turned 2 degrees off its heading and rolling, its aligning moment is the formula's at the
// slip angle and turns the wheel towards its velocity. The slip sensor reads -kappa.
TEST_F(TireRunsTest, APacejkaWheelDrivenAtAFixedSlipCarriesItsFormulasForce)
{
    const std::string pac89 = "pacejkaTireParameters(\"" + PacFile() + "\")",
                      pac94 = "pacejkaTireParameters(\"" + Pac94File() + "\")";
    const double speed = 10, r0 = 0.3, r = 0.284, re = 3 * r0 * r / (2 * r + r0), fz = kLoad / 1000;
    const double steer = 2 * M_PI / 180;
    const struct {
        const char* what;
        std::string parameters;
        double steer, kappa;  // rad; per cent
        const char* output;
        double expected;
    } cases[] = {
        {"PAC89 driven 5 %", pac89, 0, 5, "W.Rx", Pac89Fx(fz, 5)},
        {"PAC89 braked 5 %", pac89, 0, -5, "W.Rx", Pac89Fx(fz, -5)},
        {"PAC89 driven 30 %", pac89, 0, 30, "W.Rx", Pac89Fx(fz, 30)},
        {"PAC94 driven 3 %", pac94, 0, 3, "W.Rx", Pac94Fx(fz, 3)},
        {"PAC94 braked 3 %", pac94, 0, -3, "W.Rx", Pac94Fx(fz, -3)},
        {"PAC89 turned", pac89, steer, 0, "W.Mz", -Pac89Mz(fz, -2)},
        {"PAC94 turned", pac94, steer, 0, "W.Mz", -Pac94Mz(fz, -2)},
    };
    // The formulas' own values at these slips, so that a sign slipped on both sides shows.
    ASSERT_GT(Pac89Fx(fz, 5), 1000);
    ASSERT_LT(Pac89Fx(fz, -5), -1000);
    ASSERT_LT(-Pac89Mz(fz, -2), -1);
    ASSERT_LT(-Pac94Mz(fz, -2), -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double rate = speed * std::cos(c.steer) * (1 + c.kappa / 100) / re;
        SensorReadings readings;
        const BodyFrames frames = RunReading(
            DrivenWheel(c.parameters, c.steer, r, speed, rate, "command run = constRK4(0.3 [s], 0.0002 [s]);\n"),
            {c.output, "W.Rz", "W.Sx"}, readings);
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 0.3, 1e-6);
        ASSERT_EQ(readings.values.size(), frames.times.size());
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            if (frames.times[i] < 0.2)
                continue;
            ASSERT_NEAR(frames.velocities[i].x, speed, 1e-6) << frames.times[i];
            ASSERT_NEAR(readings.values[i][1], kLoad, 0.001 * kLoad) << frames.times[i];
            ASSERT_NEAR(readings.values[i][2], -c.kappa / 100, 2e-4) << frames.times[i];
            ASSERT_NEAR(readings.values[i][0], c.expected, 0.003 * std::abs(c.expected)) << frames.times[i];
        }
    }
}

namespace {

// The vehicle of the vehicle benchmark held still: a chassis of 1000 kg heaving on a carrier (its motion along x
// held at 0), at each corner (+-1.3, +-0.8) a hub of 20 kg on a sliding suspension (40 kN/m carrying 2700 N at the
// design length, 3000 N s/m) and a wheel of 15 kg turning in it on the M1 tire 0.2/0.3/0.2/0.15 (4000 N at 0.02 m),
// the wheel centres starting at 0.285 m; on the benchmark's micro-profile road of 2 cm waves or on a plane road.
std::string BenchVehicle(bool waves, const std::string& command)
{
    std::string text = "body base \"ground\" = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                       "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
                       "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
                       "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "body base < (O, ex, ey, N);\ntensor small = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                       "body carrier = body();\nnode nC = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "MIP mC = massNode(nC, 10 [kg], small);\nbody carrier < (nC, mC);\n"
                       "joint drive = translational(base, carrier, O, ex);\n"
                       "sensor x = bodyDisplacement(base, O, ex, carrier, O);\n"
                       "function path(t[s]) = 0 [m/s] * #t;\nmotion go = ideal2(path, x, time);\n"
                       "point cB = point(0 [m], 0 [m], 0.6 [m]);\nnode nB = node(cB, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor chassisI = mainTensor(400 [kg m2], 1500 [kg m2], 1600 [kg m2]);\n"
                       "MIP mB = massNode(nB, 1000 [kg], chassisI);\n";
    const double corners[4][2] = {{1.3, 0.8}, {1.3, -0.8}, {-1.3, 0.8}, {-1.3, -0.8}};
    std::string attached = "cB, nB, mB";
    for (int i = 0; i < 4; ++i) {
        const std::string k = std::to_string(i);
        text += "point t" + k + " = point(" + Number(corners[i][0]) + " [m], " + Number(corners[i][1]) +
                " [m], 0.6 [m]);\n";
        attached += ", t" + k;
    }
    text += "body chassis = body();\nbody chassis < (" + attached +
            ");\njoint heave = translational(carrier, chassis, cB, ez);\n"
            "function shock(v[m/s]) = 3000 [N s/m] * #v;\n"
            "tensor disc = mainTensor(0.6 [kg m2], 1.2 [kg m2], 0.6 [kg m2]);\n";
    text += waves ? "function waves(x[m], y[m]) = 0.02 [m] * sin(1.5707963268 * #x / 1 [m]) * cos(0.7 * #y / 1 [m]);\n"
                    "road R = microprofile(N, 60 [m], 2.4 [m], waves, Smax = 0.1 [m]);\n"
                  : "road R = plane(N, 60 [m], 2.4 [m]);\n";
    text += "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n"
            "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n";
    for (int i = 0; i < 4; ++i) {
        const std::string k = std::to_string(i), w = "w" + k;
        text += "body hub" + k + " = body();\nbody wheel" + k + " = body();\npoint " + w + " = point(" +
                Number(corners[i][0]) + " [m], " + Number(corners[i][1]) + " [m], 0.285 [m]);\nnode nH" + k +
                " = node(" + w + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP mH" + k + " = massNode(nH" + k +
                ", 20 [kg], small);\nnode nW" + k + " = node(" + w + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP mW" + k +
                " = massNode(nW" + k + ", 15 [kg], disc);\nbody hub" + k + " < (" + w + ", nH" + k + ", mH" + k +
                ");\nbody wheel" + k + " < (nW" + k + ", mW" + k + ");\njoint susp" + k +
                " = translational(chassis, hub" + k + ", " + w + ", ez);\njoint spin" + k + " = rotational(hub" + k +
                ", wheel" + k + ", " + w + ", ey);\nforce k" + k + " = spring(chassis, t" + k + ", hub" + k + ", " + w +
                ", 40000 [N/m], F0 = -2700 [N]);\nforce d" + k + " = damper(chassis, t" + k + ", hub" + k + ", " + w +
                ", shock);\nforce T" + k + " = tire(R, " + w + ", ey, list(wheel" + k + "), P);\n";
    }
    return text + command + "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
}

}  // namespace

// The benchmark's vehicle standing still: a corner carries a quarter of the chassis and its own hub and wheel,
// (1000 / 4 + 20 + 15) g = 2794.895 N. On the plane road the static equilibrium and a damped settling run of 3 s
// alike leave each tire's Rz at that load within 0.005 % and its wheel's centre where the tire's law deflects it,
// 0.3 - 0.02 (F / 4000)^(2/3) m, within 20 µm. On the benchmark's micro-profile road, h = 0.02 sin(pi x / 2)
// cos(0.7 y) in the road's own coordinates (x from its node at -5 m), the corners (+-1.3, +-0.8) stand at one
// height (x = 3.7 and 6.3 lie either side of the crest's mirror line x = 5), so each still carries its quarter
// upwards; the road under it is tilted by its slope (-h_x, -h_y, 1), and the wheel on its vertical slide is
// pressed along that normal by the quarter over the normal's vertical part, 0.029 % more, within 0.005 %.
TEST_F(TireRunsTest, TheBenchmarksVehicleStandsWithEachTireCarryingItsCorner)
{
    const double corner = (1000.0 / 4 + 20 + 15) * kG, height = 0.3 - 0.02 * std::cbrt(std::pow(corner / 4000, 2));
    const std::vector<std::string> loads = {"T0.Rz", "T1.Rz", "T2.Rz", "T3.Rz"};
    const double xs[] = {1.3, 1.3, -1.3, -1.3}, ys[] = {0.8, -0.8, 0.8, -0.8};
    // Statics on the plane road.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(
            RestingHeight(BenchVehicle(false, ""), {xs[i], ys[i], 0.285}, ("wheel" + std::to_string(i)).c_str()),
            height, 2e-5)
            << i;
    const double k = M_PI / 2;
    for (const bool waves : {false, true}) {
        SCOPED_TRACE(waves ? "micro-profile" : "plane");
        SensorReadings readings;
        const BodyFrames frames =
            RunReading(BenchVehicle(waves, "command run = constRK4(3 [s], 0.0005 [s]);\n"), loads, readings, "chassis");
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 3, 1e-6);
        const std::vector<double>& last = readings.values.back();
        for (int i = 0; i < 4; ++i) {
            const double x = xs[i] + 5, y = ys[i];
            const double hx = waves ? 0.02 * k * std::cos(k * x) * std::cos(0.7 * y) : 0,
                         hy = waves ? -0.02 * 0.7 * std::sin(k * x) * std::sin(0.7 * y) : 0;
            const double expected = corner * std::sqrt(1 + hx * hx + hy * hy);
            EXPECT_NEAR(last[static_cast<std::size_t>(i)], expected, 5e-5 * corner) << i;
        }
    }
}

// A Mekvora wheel driven along x at 0.5 m/s and spun in its hub far faster than it rolls (ten times the rate of
// rolling at its 0.28 m) or backwards at that rate slides on the road: its contact runs backwards over the road
// in the first case and forwards in the second, and the road's friction (0.8) pushes the wheel forwards by 0.8
// times its load in the first and holds it back by that much in the second, as the locked wheel is held back.
// Over the last 0.1 s of 0.3 s, within 0.2 % on the one-point contact and 2 % on the multi-point ones (their
// elements entering the patch stick for a step before they slide; the M3 tire's ring bounces on its tread, its
// force is that of the load at each frame).
TEST_F(TireRunsTest, ASpinningMekvoraWheelSlidesWithTheFrictionForceAlongItsContactsSlide)
{
    const double speed = 0.5, rolling = speed / 0.28;
    const struct {
        const char* what;
        std::string parameters;
        bool ring;
        double tolerance;
    } tires[] = {{"M1", MekvoraTire("M1"), false, 0.002},
                 {"M2", MekvoraTire("M2"), false, 0.02},
                 {"M3", MekvoraTire("M3"), true, 0.02}};
    for (const auto& t : tires)
        for (const double spin : {10.0, -1.0}) {
            SCOPED_TRACE(std::string(t.what) + " spun at " + Number(spin) + " times its rolling rate");
            SensorReadings readings;
            const BodyFrames frames = RunReading(DrivenWheel(t.parameters, 0, 0.28, speed, spin * rolling,
                                                             "command run = constRK4(0.3 [s], 0.0002 [s]);\n", t.ring),
                                                 {"W.Rx", "W.Rz"}, readings);
            ASSERT_GT(frames.times.size(), 100u);
            ASSERT_NEAR(frames.times.back(), 0.3, 1e-6);
            ASSERT_EQ(readings.values.size(), frames.times.size());
            double loadError = 0, forceError = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                if (frames.times[i] < 0.2)
                    continue;
                const double force = readings.values[i][0], load = readings.values[i][1];
                loadError = std::max(loadError, std::abs(load - kLoad));
                forceError = std::max(forceError, std::abs(force - (spin > 0 ? 0.8 : -0.8) * load));
            }
            if (!t.ring) {
                EXPECT_LT(loadError, 0.01 * kLoad);
            }
            EXPECT_LT(forceError, t.tolerance * 0.8 * kLoad);
        }
}

// A Pacejka wheel rolling freely at 10 m/s at the height where it carries its 4 kN (0.284 m): the file's rolling
// resistance is the moment f N R (f = 0.01 of ROLLING_RESISTANCE, R the loaded radius) against the spin, which the
// longitudinal force at the contact, R below the centre, balances as the wheel slows: the translating mass M and
// the wheel's inertia I slow at f N R / (M R + I / Re), Re = 3 R0 R / (2 R + R0); measured over 0.1 to 0.5 s, within
// 1 %, for the PAC89 and PAC94 files alike, with Rz at the load within 0.1 %.
TEST_F(TireRunsTest, AFreelyRollingPacejkaWheelSlowsAtTheRateOfItsRollingResistance)
{
    const double r = 0.284, r0 = 0.3, re = 3 * r0 * r / (2 * r + r0);
    const double mass = kLoad / kG + kCarrierMass;
    const double expected = 0.01 * kLoad * r / (mass * r + kWheelInertia / re);
    for (const std::string& file : {PacFile(), Pac94File()}) {
        SCOPED_TRACE(file);
        std::string text = RollingWheel("pacejkaTireParameters(\"" + file + "\")", 10,
                                        "command run = constRK4(0.5 [s], 0.0002 [s]);\n");
        for (std::size_t at = text.find("0.28 [m]"); at != std::string::npos; at = text.find("0.28 [m]", at))
            text.replace(at, 8, "0.284 [m]");
        const BodyFrames frames = Run(text, true, {"W.Rz"});
        ASSERT_GT(frames.times.size(), 100u);
        ASSERT_NEAR(frames.times.back(), 0.5, 1e-6);
        std::size_t first = 0;
        while (frames.times[first] < 0.1)
            ++first;
        for (std::size_t i = first; i < frames.times.size(); ++i)
            ASSERT_NEAR(frames.probes[i], kLoad, 0.001 * kLoad) << frames.times[i];
        const double measured =
            (frames.velocities[first].x - frames.velocities.back().x) / (frames.times.back() - frames.times[first]);
        EXPECT_NEAR(measured, expected, 0.01 * expected);
    }
}
