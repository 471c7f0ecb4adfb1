// A car on four tires on a plane road, the checks made by hand on a new vehicle model.
//
// Statics: a rigid car of 1500 kg, its centre of gravity a = 1.1 m behind the front axle and b = 1.5 m ahead of the
// rear one (wheel base L = 2.6 m), h = 0.55 m above the road, track 1.6 m, free to bounce along the road's normal
// and to pitch about a point of the road under its centre of gravity. Each front tire carries m g b / (2 L) and
// each rear one m g a / (2 L); on a slope of 5 % descending towards the front the normal loads are
// m g (b cos t + h sin t) / (2 L) and m g (a cos t - h sin t) / (2 L), t = atan 0.05, the along-road weight
// being held at the road by the pitch point. The deflections follow the tires' load laws: the M1 tire
// 0.2/0.3/0.2/0.15 with 4000 N at 20 mm is pressed by 0.02 (F / 4000)^(2/3), the example's PAC89 file (no
// deflection curve) by F / 250000.
//
// Ride: a body of 1300 kg on four wheels of 40 kg, each wheel on a slide along the body's vertical under a spring
// (25 kN/m front, 22 kN/m rear), roll held. Its normal modes about the static state are those of the linear
// system of the body's bounce z and pitch p and the four wheels' strokes s_i, worked out below from the
// kinetic and potential energies: the wheels ride with the body's pitch (their centres r_z below the centre of
// gravity swing by r_z p along the road), the tires are as stiff as the slope of their load laws at the corner
// loads (M1: 1.5 F / delta, PAC89: 250 kN/m), and the corner loads' lever below the pitch axis gives the
// potential its term S_i r_z p^2 / 2 (S_i the spring's load). The modes with the wheels of an axle moving
// against each other leave the body at rest and have exactly the wheel hop frequency sqrt((k_s + k_t) / m_u).
#include <gtest/gtest.h>
#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "solver/atoms/Part.h"
#include "model/core/dmsObjectStore.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TireRunFixture.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kA = 1.1, kB = 1.5, kL = kA + kB, kTrack = 1.6, kH = 0.55;
const char* const kCorners[] = {"fl", "fr", "rl", "rr"};

struct Quiet : RunServices {
    bool ConfirmResultsLoss() override { return true; }
};

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The two tires: the template P and the deflection under a load.
struct TireKind {
    const char* name;
    std::string parameters;
    double (*deflection)(double load);
    double (*stiffness)(double load);
};

double M1Deflection(double f) { return 0.02 * std::pow(f / 4000, 2.0 / 3.0); }
double M1Stiffness(double f) { return 1.5 * f / M1Deflection(f); }
double PacDeflection(double f) { return f / 250000; }
double PacStiffness(double) { return 250000; }

std::vector<TireKind> Tires()
{
    const std::string file =
        (mekvora::test::sourceDataDir().parent_path().parent_path() / "examples" / "wheel-pac89.tir").string();
    return {{"M1", "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n", M1Deflection, M1Stiffness},
            {"PAC89", "template P = pacejkaTireParameters(\"" + file + "\");\n", PacDeflection, PacStiffness}};
}

// A point given in the road's frame (x forward along the road, z along its normal, the origin under the centre
// of gravity) in model coordinates, the road turned about Y by `slope`.
struct RoadFrame {
    double slope = 0;
    std::string At(double x, double y, double z) const
    {
        const double c = std::cos(slope), s = std::sin(slope);
        return "point(" + Number(x * c + z * s) + " [m], " + Number(y) + " [m], " + Number(-x * s + z * c) + " [m])";
    }
    std::string Node(const std::string& point) const
    {
        return "node(" + point + ", 0 [rad], " + Number(slope) + " [rad], 0 [rad])";
    }
};

double CornerX(int i) { return i < 2 ? kA : -kB; }
double CornerY(int i) { return i % 2 == 0 ? kTrack / 2 : -kTrack / 2; }

std::string Prelude(const RoadFrame& road, double behind = 10, const std::string& plane = "30 [m], 8 [m]")
{
    return "set units = SI;\n"
           "body base = body();\n"
           "point roadStart = " +
           road.At(-behind, 0, 0) +
           ";\n"
           "node N = " +
           road.Node("roadStart") +
           ";\n"
           "point pivot = " +
           road.At(0, 0, 0) +
           ";\n"
           "node J = " +
           road.Node("pivot") +
           ";\n"
           "body base < (roadStart, N, pivot, J);\n"
           "road R = plane(N, " +
           plane +
           ");\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "vector axle = vector(0, 1, 0);\n"
           "template G = tireGeom(0.2 [m], 0.3 [m], 0.2 [m], 0.15 [m]);\n";
}

// The rigid car with a tire at each corner, its wheel centres where the tires carry the corner loads `loads`.
std::string RigidCar(const TireKind& tire, const RoadFrame& road, double mass, const std::array<double, 4>& loads)
{
    std::string text = Prelude(road) + tire.parameters + "body car = body();\n" + "point cg = " + road.At(0, 0, kH) +
                       ";\n" + "node cgNode = " + road.Node("cg") + ";\n" +
                       "tensor carInertia = mainTensor(500 [kg m2], 2000 [kg m2], 2200 [kg m2]);\n" +
                       "MIP carMass = massNode(cgNode, " + Number(mass) + " [kg], carInertia);\n";
    std::string members = "cg, cgNode, carMass";
    for (int i = 0; i < 4; ++i) {
        const std::string c = kCorners[i];
        text += "point w" + c + " = " + road.At(CornerX(i), CornerY(i), 0.3 - tire.deflection(loads[i])) + ";\n";
        members += ", w" + c;
    }
    text += "body car < (" + members + ");\n";
    text += "joint stand = user(base, car, J, noX:, noY:, yesZ:, noFiX:, yesFiY:, noFiZ:);\n";
    for (const char* c : kCorners)
        text += std::string("force T") + c + " = tire(R, w" + c + ", axle, list(car), P);\n";
    return text + "set ground = base;\n";
}

class TireCarTest : public TireRunFixture {
protected:
    double Sensor(const std::string& name) const
    {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        EXPECT_NE(sensor, nullptr) << name;
        double v = NAN;
        return sensor && sensor->Value(v) ? v : NAN;
    }
    bool Statics()
    {
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        return statics && statics->Execute();
    }
};

// The corner loads of the car standing level and on a slope of 5 %, the tires' deflections under them and their
// contact points.
TEST_F(TireCarTest, TheCornersCarryTheStaticLoadsAndTheTiresDeflectByTheirLaws)
{
    const double mass = 1500;
    for (const TireKind& tire : Tires()) {
        for (const double grade : {0.0, 0.05}) {
            SCOPED_TRACE(std::string(tire.name) + (grade > 0 ? " on the slope" : " level"));
            const double t = std::atan(grade);
            const double front = mass * kG * (kB * std::cos(t) + kH * std::sin(t)) / (2 * kL),
                         rear = mass * kG * (kA * std::cos(t) - kH * std::sin(t)) / (2 * kL);
            const std::array<double, 4> loads{front, front, rear, rear};
            TearDown();
            SetUp();
            Quiet services;
            SetRunServices(&services);
            ASSERT_EQ(Read(RigidCar(tire, RoadFrame{t}, mass, loads)), 0) << Last();
            ASSERT_TRUE(store->FixModel()) << Last();
            ASSERT_TRUE(Statics()) << Last();
            double sum = 0;
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(kCorners[i]);
                const std::string name = std::string("T") + kCorners[i];
                const double rz = Sensor(name + ".Rz");
                sum += rz;
                EXPECT_NEAR(rz, loads[i], 1e-5 * loads[i]);
                EXPECT_NEAR(Sensor(name + ".hzR"), tire.deflection(loads[i]), 0.002 * tire.deflection(loads[i]));
                EXPECT_NEAR(Sensor(name + ".gamma"), 0, 1e-6);
                // The contact point lies on the road under the wheel's centre (which the car's settling moves by
                // well under a millimetre along the road).
                auto* element = dynamic_cast<dmsTireRoadCommon*>(store->FindByName(name));
                ASSERT_TRUE(element && element->Model());
                const Vector3 p = element->Model()->Data().contactFrame.origin;
                const double c = std::cos(t), s = std::sin(t);
                EXPECT_NEAR(p.x * s + p.z * c, 0, 1e-9);  // along the road's normal
                EXPECT_NEAR(p.x * c - p.z * s, CornerX(i), 1e-3);
                EXPECT_NEAR(p.y, CornerY(i), 1e-6);
            }
            EXPECT_NEAR(sum, mass * kG * std::cos(t), 1e-6 * mass * kG);
            store->ReleaseModel();
            SetRunServices(nullptr);
        }
    }
}

// The ride model: the body on four wheels, each on a slide under its spring; the springs' free lengths make
// them carry the body where it stands, the wheel centres stand where the tires carry the corners.
constexpr double kBody = 1300, kWheel = 40, kPitchInertia = 2000, kWheelPitchInertia = 2;
constexpr double kSpringFront = 25000, kSpringRear = 22000, kSpringLength = 0.3;

double SprungLoad(int i) { return kBody * kG * (i < 2 ? kB : kA) / (2 * kL); }
double SpringRate(int i) { return i < 2 ? kSpringFront : kSpringRear; }

std::string RideCar(const TireKind& tire)
{
    const RoadFrame road;
    std::string text =
        Prelude(road) + tire.parameters + "body car = body();\n" + "point cg = " + road.At(0, 0, kH) + ";\n" +
        "node cgNode = " + road.Node("cg") + ";\n" + "point pitchPoint = " + road.At(0, 0, kH) +
        ";\nnode K = " + road.Node("pitchPoint") + ";\nbody base < (pitchPoint, K);\n" +
        "tensor carInertia = mainTensor(500 [kg m2], " + Number(kPitchInertia) + " [kg m2], 2200 [kg m2]);\n" +
        "MIP carMass = massNode(cgNode, " + Number(kBody) + " [kg], carInertia);\n" + "vector up = vector(0, 0, 1);\n" +
        "tensor wheelInertia = mainTensor(1 [kg m2], " + Number(kWheelPitchInertia) + " [kg m2], 1 [kg m2]);\n";
    std::string members = "cg, cgNode, carMass";
    for (int i = 0; i < 4; ++i) {
        const std::string c = kCorners[i];
        const double load = SprungLoad(i) + kWheel * kG, centre = 0.3 - tire.deflection(load);
        text += "point w" + c + " = " + road.At(CornerX(i), CornerY(i), centre) + ";\n" + "point top" + c + " = " +
                road.At(CornerX(i), CornerY(i), centre + kSpringLength) + ";\n" + "node n" + c + " = node(w" + c +
                ", 0 [rad], 0 [rad], 0 [rad]);\n" + "MIP m" + c + " = massNode(n" + c + ", " + Number(kWheel) +
                " [kg], wheelInertia);\n" + "body wheel" + c + " = body();\n" + "body wheel" + c + " < (w" + c + ", n" +
                c + ", m" + c + ");\n" + "joint slide" + c + " = translational(car, wheel" + c + ", w" + c +
                ", up);\n" + "force k" + c + " = spring(wheel" + c + ", w" + c + ", car, top" + c + ", " +
                Number(SpringRate(i)) + " [N/m], s0 = " + Number(kSpringLength + SprungLoad(i) / SpringRate(i)) +
                " [m]);\n" + "force T" + c + " = tire(R, w" + c + ", axle, list(wheel" + c + "), P);\n";
        members += ", top" + c;
    }
    text += "body car < (" + members + ");\n";
    text += "joint stand = user(base, car, K, noX:, noY:, yesZ:, noFiX:, yesFiY:, noFiZ:);\n";
    return text + "set ground = base;\ncommand modes = normalModes();\n";
}

// The undamped frequencies (Hz) of the linear ride model in the coordinates q = (z, p, s_fl, s_fr, s_rl, s_rr):
// K q = w^2 M q, solved by GSL.
std::vector<double> RideFrequencies(const TireKind& tire)
{
    constexpr int n = 6;
    gsl_matrix* m = gsl_matrix_calloc(n, n);
    gsl_matrix* k = gsl_matrix_calloc(n, n);
    auto add = [](gsl_matrix* a, int r, int c, double v) { gsl_matrix_set(a, r, c, gsl_matrix_get(a, r, c) + v); };
    add(m, 0, 0, kBody);
    add(m, 1, 1, kPitchInertia);
    for (int i = 0; i < 4; ++i) {
        const double load = SprungLoad(i) + kWheel * kG;
        const double rz = 0.3 - tire.deflection(load) - kH, kt = tire.stiffness(load);
        // The wheel centre's vertical velocity z' - x p' + s', its velocity along the road rz p'.
        std::array<double, n> vz{1, -CornerX(i), 0, 0, 0, 0};
        vz[2 + i] = 1;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                add(m, r, c, kWheel * vz[r] * vz[c]);
                add(k, r, c, kt * vz[r] * vz[c]);
            }
        add(m, 1, 1, kWheel * rz * rz + kWheelPitchInertia);
        add(k, 2 + i, 2 + i, SpringRate(i));
        add(k, 1, 1, SprungLoad(i) * rz);
    }
    gsl_vector* eval = gsl_vector_alloc(n);
    gsl_eigen_gensymm_workspace* w = gsl_eigen_gensymm_alloc(n);
    gsl_eigen_gensymm(k, m, eval, w);
    std::vector<double> f;
    for (int i = 0; i < n; ++i)
        f.push_back(std::sqrt(gsl_vector_get(eval, i)) / (2 * std::numbers::pi));
    std::sort(f.begin(), f.end());
    gsl_eigen_gensymm_free(w);
    gsl_vector_free(eval);
    gsl_matrix_free(k);
    gsl_matrix_free(m);
    return f;
}

// The ride model's normal modes about its static state: two body modes near the bounce/pitch pair of the series
// spring and tire rates, four wheel modes; those of an axle's wheels moving against each other at the wheel hop
// frequency. The body modes within 0.1 %, the wheel modes within 0.5 % (the M1 tire's load tables are sampled).
TEST_F(TireCarTest, TheRideModesAreThoseOfTheBouncePitchAndWheelHopSystem)
{
    for (const TireKind& tire : Tires()) {
        SCOPED_TRACE(tire.name);
        TearDown();
        SetUp();
        Quiet services;
        SetRunServices(&services);
        ASSERT_EQ(Read(RideCar(tire)), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(Statics()) << Last();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(Sensor(std::string("T") + kCorners[i] + ".Rz"), SprungLoad(i) + kWheel * kG,
                        1e-5 * SprungLoad(i));
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(modes->Execute()) << Last();
        std::vector<double> found = modes->undampedFrequencies;
        std::sort(found.begin(), found.end());
        const std::vector<double> expected = RideFrequencies(tire);
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            for (std::size_t i = 0; i < found.size(); ++i)
                EXPECT_NEAR(found[i], expected[i], (i < 2 ? 0.001 : 0.005) * expected[i]) << "mode " << i;
        // The wheel hop of each axle, its wheels against each other, is among them.
        for (int axle : {0, 2}) {
            const double load = SprungLoad(axle) + kWheel * kG;
            const double hop = std::sqrt((SpringRate(axle) + tire.stiffness(load)) / kWheel) / (2 * std::numbers::pi);
            const double nearest = *std::min_element(
                found.begin(), found.end(), [&](double x, double y) { return std::abs(x - hop) < std::abs(y - hop); });
            EXPECT_NEAR(nearest, hop, 0.005 * hop) << "axle " << axle;
        }
        store->ReleaseModel();
        SetRunServices(nullptr);
    }
}

// The steady turn: the car of 1500 kg (its body and four wheels of 20 kg turning in it) free on the road in x, y
// and yaw, its height, roll and pitch held, so that each tire carries the static corner load it is pressed to
// (m g b / (2 L) front, m g a / (2 L) rear: 250 kN/m of the PAC89 file). The front wheels are steered by 1°, the
// rear tires are those of the same file with a3 half as large again (a stiffer rear). Started straight at the
// speed with the wheels rolling, the car coasts into a turn of the radius R = v / r its speed and yaw rate give.
constexpr double kTurnMass = 1500, kTurnWheel = 20, kSteer = std::numbers::pi / 180;
constexpr double kA3 = 2613.92367840654;
// The body's own centre of mass, so far ahead of the car's that the wheels' masses leave the car's on the axle
// distances a and b.
constexpr double kTurnBodyX = 4 * kTurnWheel * (kB - kA) / 2 / (kTurnMass - 4 * kTurnWheel);

double CornerLoad(int i) { return kTurnMass * kG * (i < 2 ? kB : kA) / (2 * kL); }

// The PAC89 lateral force of the published formulas with no camber (Fz in kN, the angle in degrees, no shifts:
// a8 to a13 are zero in the file), on the file's coefficients a0 to a7 with a3 given.
double Pac89Lateral(double a3, double fz, double alpha)
{
    const double a0 = 1.49975356208205, a1 = -4.84987524731462, a2 = 812.449795340733, a4 = 48.857910109076,
                 a6 = -0.00879541881020228, a7 = 0.376999015041155;
    const double z = fz / 1000, x = alpha * 180 / std::numbers::pi;
    const double c = a0, d = a1 * z * z + a2 * z, bcd = a3 * std::sin(2 * std::atan(z / a4)), b = bcd / (c * d),
                 e = a6 * z + a7;
    return d * std::sin(c * std::atan(b * x - e * (b * x - std::atan(b * x))));
}

// The PAC89 aligning moment of the published formulas with no camber and no shifts, on the file's c0 to c9.
double Pac89Aligning(double fz, double alpha)
{
    const double c[] = {2.34, 0.990427, 2.96848, -0.277098, -0.944859, 0, 0.0027699, -0.0001151, 0.10, -1.3329};
    const double z = fz / 1000, x = alpha * 180 / std::numbers::pi;
    const double d = c[1] * z * z + c[2] * z, bcd = (c[3] * z * z + c[4] * z) * std::exp(-c[5] * z),
                 b = bcd / (c[0] * d), e = c[7] * z * z + c[8] * z + c[9];
    return d * std::sin(c[0] * std::atan(b * x - e * (b * x - std::atan(b * x))));
}

// The PAC89 longitudinal force of the published formulas (the slip in per cent, no shifts: b9 and b10 are zero).
double Pac89Longitudinal(double fz, double kappa)
{
    const double b[] = {1.50018802672136,     -15.7761466722458, 1022.11238546683,
                        -2.55317715303733,    208.777316195246,  0.0073134908964823,
                        -0.00376410345674027, 0.156330736057758, -1.15310023217878};
    const double z = fz / 1000;
    const double c = b[0], d = b[1] * z * z + b[2] * z, bcd = (b[3] * z * z + b[4] * z) * std::exp(-b[5] * z),
                 bb = bcd / (c * d), e = b[6] * z * z + b[7] * z + b[8];
    return d * std::sin(c * std::atan(bb * kappa - e * (bb * kappa - std::atan(bb * kappa))));
}

// The cornering stiffness (N/rad) of the formula at a load: B C D per degree.
double Pac89Cornering(double a3, double fz)
{
    return a3 * std::sin(2 * std::atan(fz / 1000 / 48.857910109076)) * 180 / std::numbers::pi;
}

// The steady state of the bicycle model with these tires at the speed: the yaw rate r and the lateral speed w
// of the centre of gravity from the balance of the side forces, m v r = 2 Fyf cos d + 2 Fyr, and of their
// moments with the tires' aligning moments, a 2 Fyf cos d - b 2 Fyr + 2 Mzf + 2 Mzr = 0, with the slip angles af = d -
// atan((w + a r) / v), ar = -atan((w - b r) / v).
std::array<double, 2> BicycleSteadyState(double v)
{
    const double front = CornerLoad(0), rear = CornerLoad(2);
    auto residual = [&](double r, double w) {
        const double af = kSteer - std::atan((w + kA * r) / v), ar = -std::atan((w - kB * r) / v);
        const double fyf = Pac89Lateral(kA3, front, af), fyr = Pac89Lateral(1.5 * kA3, rear, ar);
        return std::array<double, 2>{kTurnMass * v * r - 2 * fyf * std::cos(kSteer) - 2 * fyr,
                                     kA * 2 * fyf * std::cos(kSteer) - kB * 2 * fyr + 2 * Pac89Aligning(front, af) +
                                         2 * Pac89Aligning(rear, ar)};
    };
    double r = v * kSteer / kL, w = 0;
    for (int it = 0; it < 50; ++it) {
        const auto f = residual(r, w);
        const double h = 1e-7;
        const auto fr = residual(r + h, w), fw = residual(r, w + h);
        const double j00 = (fr[0] - f[0]) / h, j10 = (fr[1] - f[1]) / h, j01 = (fw[0] - f[0]) / h,
                     j11 = (fw[1] - f[1]) / h, det = j00 * j11 - j01 * j10;
        r -= (f[0] * j11 - f[1] * j01) / det;
        w -= (j00 * f[1] - j10 * f[0]) / det;
    }
    return {r, w};
}

std::string TurningCar(const std::string& front, const std::string& rear, double speed)
{
    const RoadFrame road;
    const double body = kTurnMass - 4 * kTurnWheel;
    std::string text = Prelude(road, 100, "300 [m], 300 [m]") + "template PF = pacejkaTireParameters(\"" + front +
                       "\");\n" + "template PR = pacejkaTireParameters(\"" + rear + "\");\n" + "body car = body();\n" +
                       "point cg = " + road.At(0, 0, kH) + ";\n" + "point bodyCentre = " + road.At(kTurnBodyX, 0, kH) +
                       ";\nnode cgNode = " + road.Node("bodyCentre") + ";\n" +
                       "tensor carInertia = mainTensor(500 [kg m2], 2000 [kg m2], 2200 [kg m2]);\n" +
                       "MIP carMass = massNode(cgNode, " + Number(body) + " [kg], carInertia);\n" +
                       "tensor disc = mainTensor(0.5 [kg m2], 1 [kg m2], 0.5 [kg m2]);\n" + "vector steered = vector(" +
                       Number(-std::sin(kSteer)) + ", " + Number(std::cos(kSteer)) + ", 0);\n" +
                       "vector ex = vector(1, 0, 0);\n";
    std::string members = "cg, bodyCentre, cgNode, carMass";
    for (int i = 0; i < 4; ++i) {
        const std::string c = kCorners[i], axis = i < 2 ? "steered" : "axle", tire = i < 2 ? "PF" : "PR";
        // The wheel's inertia turned with its axle: a steered wheel spinning about an axis 1° off its own axis of
        // symmetry would be out of balance and shake the car at its spin frequency.
        const double steer = i < 2 ? kSteer : 0;
        const std::string at = road.At(CornerX(i), CornerY(i), 0.3 - CornerLoad(i) / 250000);
        text += "point h" + c + " = " + at + ";\npoint w" + c + " = " + at + ";\nnode n" + c + " = node(w" + c +
                ", 0 [rad], 0 [rad], " + Number(steer) + " [rad]);\nMIP m" + c + " = massNode(n" + c + ", " +
                Number(kTurnWheel) + " [kg], disc);\nbody wheel" + c + " = body();\nbody wheel" + c + " < (w" + c +
                ", n" + c + ", m" + c + ");\njoint spin" + c + " = rotational(car, wheel" + c + ", h" + c + ", " +
                axis + ");\nforce T" + c + " = tire(R, w" + c + ", " + axis + ", list(wheel" + c + "), " + tire +
                ");\ncondition roll" + c + " = wheelNoSlip(T" + c + ");\n";
        members += ", h" + c;
    }
    text += "body car < (" + members + ");\n";
    text += "joint stand = user(base, car, J, yesX:, yesY:, noZ:, noFiX:, noFiY:, yesFiZ:);\n";
    text += "condition drive = transVelocity(base, ex, car, cg, " + Number(speed) +
            " [m/s], velComponents = oneComponent:);\n";
    return text + "set ground = base;\ncommand run = constRK4(4 [s], 0.0005 [s]);\n";
}

class TireCarRunTest : public TireRunFixture {
protected:
    mekvora::test::TempDir dir;
};

// What the turn shows at its end, the last 0.5 s averaged.
struct Turn {
    double speed = 0, yawRate = 0, lateral = 0;  // of the centre of gravity, in the car's axes
    std::array<double, 4> alpha{}, fy{}, fx{}, fz{}, mz{};
};

// At 10 and 16 m/s, over the last 0.5 s of 4 s: each tire's slip angle is that of its wheel's velocity, its side
// force and aligning moment the formulas' at that angle and its load; the side forces sum to m v r; the yaw rate
// is the bicycle model's steady state with these force laws (0.5 %: the car still slows as it coasts) and the
// understeer gradient from the two speeds its own.
TEST_F(TireCarRunTest, ASteadyTurnBalancesTheSideForcesAtTheSlipAnglesOfTheTires)
{
    const std::string front = (dir / "front.tir").string(), rear = (dir / "rear.tir").string();
    std::string text = mekvora::test::readFile(mekvora::test::sourceDataDir().parent_path().parent_path() / "examples" /
                                               "wheel-pac89.tir");
    mekvora::test::writeFile(front, text);
    const std::string a3 = "a3 = 2613.92367840654";
    ASSERT_NE(text.find(a3), std::string::npos);
    text.replace(text.find(a3), a3.size(), "a3 = " + Number(1.5 * kA3));
    mekvora::test::writeFile(rear, text);
    std::vector<Turn> turns;
    for (const double speed : {10.0, 16.0}) {
        SCOPED_TRACE(speed);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(TurningCar(front, rear, speed)), 0) << Last();
        std::array<dmsSensor*, 20> sensors{};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 5; ++k) {
                const char* out[] = {"delta", "Ry", "Rx", "Rz", "Mz"};
                sensors[5 * i + k] =
                    dynamic_cast<dmsSensor*>(store->FindByName(std::string("T") + kCorners[i] + "." + out[k]));
                ASSERT_NE(sensors[5 * i + k], nullptr);
            }
        const auto* car = dynamic_cast<const Part*>(store->FindByName("car"));
        ASSERT_NE(car, nullptr);
        Turn turn;
        int count = 0;
        BodyFrames frames;
        frames.body = car;
        frames.probe = [&] {
            if (currentModelTime < 3.5 - 1e-9)
                return 0.0;
            const Vector3 x = car->globalFrame().axes.column(0), y = car->globalFrame().axes.column(1);
            const Vector3 v = car->atom->velocity;
            turn.speed += v.x * x.x + v.y * x.y + v.z * x.z;
            turn.lateral += v.x * y.x + v.y * y.y + v.z * y.z;
            turn.yawRate += car->atom->angularVelocity.z;
            // The body's centre of mass lies kTurnBodyX ahead of the car's.
            turn.lateral -= kTurnBodyX * car->atom->angularVelocity.z;
            for (int i = 0; i < 4; ++i) {
                double value[5];
                for (int k = 0; k < 5; ++k) {
                    value[k] = NAN;
                    sensors[5 * i + k]->Value(value[k]);
                }
                turn.alpha[i] += value[0];
                turn.fy[i] += value[1];
                turn.fx[i] += value[2];
                turn.fz[i] += value[3];
                turn.mz[i] += value[4];
            }
            ++count;
            return 0.0;
        };
        ASSERT_TRUE(RunRecordedWithConditions(frames)) << Last();

        ASSERT_NEAR(frames.times.back(), 4.0, 1e-6);
        ASSERT_GT(count, 10);
        for (double* q : {&turn.speed, &turn.lateral, &turn.yawRate})
            *q /= count;
        for (int i = 0; i < 4; ++i) {
            turn.alpha[i] /= count;
            turn.fy[i] /= count;
            turn.fx[i] /= count;
            turn.fz[i] /= count;
            turn.mz[i] /= count;
        }
        SCOPED_TRACE(turn.speed);
        const double v = turn.speed, w = turn.lateral, r = turn.yawRate;
        double sideForce = 0;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(kCorners[i]);
            const bool front = i < 2;
            const double steer = front ? kSteer : 0;
            EXPECT_NEAR(turn.fz[i], CornerLoad(i), 1e-4 * CornerLoad(i));
            // The slip angle of the wheel's own velocity (v - y r, w + x r) in its plane, turned by the steer.
            const double along = v - CornerY(i) * r, across = w + CornerX(i) * r;
            const double slip = std::atan((across * std::cos(steer) - along * std::sin(steer)) /
                                          (along * std::cos(steer) + across * std::sin(steer)));
            EXPECT_NEAR(turn.alpha[i], slip, 0.005 * std::abs(slip));
            // The force and the aligning moment of the formulas at that slip angle (theirs of the other sign).
            const double a3 = front ? kA3 : 1.5 * kA3;
            EXPECT_NEAR(turn.fy[i], Pac89Lateral(a3, turn.fz[i], -turn.alpha[i]), 1e-3 * std::abs(turn.fy[i]));
            EXPECT_NEAR(turn.mz[i], Pac89Aligning(turn.fz[i], -turn.alpha[i]), 1e-3 * std::abs(turn.mz[i]));
            sideForce += turn.fy[i] * std::cos(steer) + turn.fx[i] * std::sin(steer);
        }
        // The side forces keep the car on its circle: m v^2 / R = m v r.
        EXPECT_NEAR(sideForce, kTurnMass * v * r, 0.005 * kTurnMass * v * r);
        const auto steady = BicycleSteadyState(v);
        EXPECT_NEAR(r, steady[0], 0.005 * steady[0]);
        EXPECT_NEAR(w, steady[1], 0.05 * std::abs(steady[1]));
        turns.push_back(turn);
    }
    // The understeer gradient from the two speeds: the steer is L / R + K v^2 / R at both, R = v / r.
    ASSERT_EQ(turns.size(), 2u);
    auto gradient = [](double v1, double r1, double v2, double r2) {
        return (kL * r1 / v1 - kL * r2 / v2) / (v2 * r2 - v1 * r1);
    };
    const double measured = gradient(turns[0].speed, turns[0].yawRate, turns[1].speed, turns[1].yawRate);
    const double steady = gradient(turns[0].speed, BicycleSteadyState(turns[0].speed)[0], turns[1].speed,
                                   BicycleSteadyState(turns[1].speed)[0]);
    EXPECT_NEAR(measured, steady, 0.02 * steady);
    // The linear bicycle model's K = m_f / C_f - m_r / C_r of the axles' cornering stiffnesses (0.00562 rad per
    // m/s^2) leaves out the aligning moments and the curvature of the force law: within 10 %.
    const double linear = kTurnMass * kB / kL / (2 * Pac89Cornering(kA3, CornerLoad(0))) -
                          kTurnMass * kA / kL / (2 * Pac89Cornering(1.5 * kA3, CornerLoad(2)));
    EXPECT_NEAR(measured, linear, 0.1 * linear);
}

// Braking: the rigid car of the statics, its wheels of 20 kg (inertia 1 kg m2 about the axle) turning in it, free
// to move along the road, to bounce and to pitch about the point of the road under its centre of gravity, pulled
// back there at the road by 4500 N from 20 m/s. Once its pitch has settled it slows at a steady a, and the
// pitch moments about that point (the loads N at the axles, the wheels' weights, the inertia of the body at h and of
// the wheels at their centres' height, the wheels' spin slowing at a / Re, the rolling resistance) give the axle
// loads: the longitudinal load transfer m a h / L of the body and its wheels with the small terms of the spin and
// the rolling resistance, within 0.15 % of the rear axle's load over the last 0.5 s of 4 s (the PAC89 tires'
// pitch still rings by a few newtons). The free wheels' slip (their rolling resistance slows them) against their
// motion and, on PAC89, the longitudinal force against its formula.
constexpr double kBrakeBody = 1420, kBrakeWheel = 20, kBrakeSpin = 1, kBrakeForce = 4500;

std::string BrakingCar(const TireKind& tire)
{
    const RoadFrame road;
    std::string text =
        Prelude(road, 10, "200 [m], 8 [m]") + tire.parameters + "body car = body();\n" +
        "point cg = " + road.At(0, 0, kH) + ";\n" + "node cgNode = " + road.Node("cg") + ";\n" +
        "point foot = " + road.At(0, 0, 0) + ";\n" +
        "tensor carInertia = mainTensor(500 [kg m2], 2000 [kg m2], 2200 [kg m2]);\n" +
        "MIP carMass = massNode(cgNode, " + Number(kBrakeBody) + " [kg], carInertia);\n" +
        "tensor disc = mainTensor(0.5 [kg m2], " + Number(kBrakeSpin) + " [kg m2], 0.5 [kg m2]);\n" +
        "vector ex = vector(1, 0, 0);\nvector back = vector(-1, 0, 0);\nscalar pull = " + Number(kBrakeForce) +
        " [N];\n";
    std::string members = "cg, cgNode, carMass, foot";
    const double total = kBrakeBody + 4 * kBrakeWheel;
    for (int i = 0; i < 4; ++i) {
        const std::string c = kCorners[i];
        const double load = total * kG * (i < 2 ? kB : kA) / (2 * kL);
        const std::string at = road.At(CornerX(i), CornerY(i), 0.3 - tire.deflection(load));
        text += "point h" + c + " = " + at + ";\npoint w" + c + " = " + at + ";\nnode n" + c + " = node(w" + c +
                ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + c + " = massNode(n" + c + ", " + Number(kBrakeWheel) +
                " [kg], disc);\nbody wheel" + c + " = body();\nbody wheel" + c + " < (w" + c + ", n" + c + ", m" + c +
                ");\njoint spin" + c + " = rotational(car, wheel" + c + ", h" + c + ", axle);\nforce T" + c +
                " = tire(R, w" + c + ", axle, list(wheel" + c + "), P);\ncondition roll" + c + " = wheelNoSlip(T" + c +
                ");\n";
        members += ", h" + c;
    }
    text += "body car < (" + members + ");\n";
    text += "joint stand = user(base, car, J, yesX:, noY:, yesZ:, noFiX:, yesFiY:, noFiZ:);\n";
    text += "force brake = force(car, foot, back, pull, list());\n";
    text += "condition drive = transVelocity(base, ex, car, cg, 30 [m/s], velComponents = oneComponent:);\n"
            "condition level = rotVelocity(base, axle, car, 0 [rad/s]);\n";
    return text + "set ground = base;\ncommand run = constRK4(4 [s], 0.0002 [s]);\n";
}

TEST_F(TireCarRunTest, BrakingTransfersTheLoadOfTheDecelerationFromTheRearAxleToTheFront)
{
    for (const TireKind& tire : Tires()) {
        SCOPED_TRACE(tire.name);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(BrakingCar(tire)), 0) << Last();
        std::array<dmsSensor*, 4> rz{};
        for (int i = 0; i < 4; ++i) {
            rz[i] = dynamic_cast<dmsSensor*>(store->FindByName(std::string("T") + kCorners[i] + ".Rz"));
            ASSERT_NE(rz[i], nullptr);
        }
        auto* slip = dynamic_cast<dmsSensor*>(store->FindByName("Tfl.Sx"));
        auto* rx = dynamic_cast<dmsSensor*>(store->FindByName("Tfl.Rx"));
        const auto* wheel = dynamic_cast<const Part*>(store->FindByName("wheelfl"));
        ASSERT_TRUE(slip && rx && wheel);
        std::array<double, 4> loads{};
        double sx = 0, fx = 0, kinematic = 0;  // the front left tire's slip, force and the slip of its wheel's motion
        double lift = 0;                       // of the pull, which turns with the car as it pitches
        int count = 0;
        BodyFrames frames;
        const auto* car = dynamic_cast<const Part*>(store->FindByName("car"));
        ASSERT_NE(car, nullptr);
        frames.body = car;
        frames.probe = [&] {
            if (currentModelTime < 3.5 - 1e-9)
                return 0.0;
            for (int i = 0; i < 4; ++i) {
                double value = NAN;
                rz[i]->Value(value);
                loads[i] += value;
            }
            lift -= kBrakeForce * car->globalFrame().axes.column(0).z;
            double value = NAN;
            slip->Value(value);
            sx += value;
            rx->Value(value);
            fx += value;
            {
                const double r = wheel->atom->position.z, re = 3 * 0.3 * r / (2 * r + 0.3);
                const double u = wheel->atom->velocity.x, w = wheel->atom->angularVelocity.y;
                kinematic += (u - re * w) / (re * w);
            }
            ++count;
            return 0.0;
        };
        ASSERT_TRUE(RunRecordedWithConditions(frames)) << Last();
        ASSERT_NEAR(frames.times.back(), 4.0, 1e-6);
        ASSERT_GT(count, 10);
        for (double& load : loads)
            load /= count;
        lift /= count;
        sx /= count;
        fx /= count;
        kinematic /= count;
        // The front left tire's slip is that of its wheel's motion, (u - Re w) / (Re w) with Re = 3 R0 R / (2 R + R0)
        // at its centre's height R; the PAC89 tire's longitudinal force is the formulas' at that slip (in per cent,
        // of the other sign) and its load.
        EXPECT_GT(sx, 0.0);
        EXPECT_NEAR(sx, kinematic, 0.002 * kinematic);
        if (tire.name == std::string("PAC89"))
            EXPECT_NEAR(fx, Pac89Longitudinal(loads[0], -100 * sx), 0.01 * std::abs(fx));
        const double a = (frames.VelocityAt(3.5).x - frames.velocities.back().x) / (frames.times.back() - 3.5);
        const double speed = 0.5 * (frames.VelocityAt(3.5).x + frames.velocities.back().x);
        const double total = kBrakeBody + 4 * kBrakeWheel;
        // The deceleration: the pull and the tires' rolling resistance, a little more than 4500 N / 1500 kg.
        EXPECT_GT(a, kBrakeForce / total);
        EXPECT_LT(a, 1.05 * kBrakeForce / total);
        // The pitch moments about the road point under the centre of gravity, per side: -a_f N_f + b N_r + the
        // wheels' weights (a_f - b) m_w g + the inertia h m_b a / 2 + 2 r_w m_w a + 2 I a / Re + the rolling
        // resistance moments the road puts on the wheels = 0, with N_f + N_r = (m_b + 4 m_w) g / 2. The rolling
        // resistance: M1 f N R0, f = 0.012 (1 + 0.0024 V^2), V the spin times the loaded radius; PAC89 the file's
        // 0.01 N times the loaded radius.
        const double front0 = total * kG * kB / (2 * kL), rear0 = total * kG * kA / (2 * kL);
        const double rw = 0.3 - 0.5 * (tire.deflection(front0) + tire.deflection(rear0)),
                     re = 3 * 0.3 * rw / (2 * rw + 0.3);
        const double spinSpeed = speed / re * rw;
        const double rolling = tire.name == std::string("M1")
                                   ? 0.012 * (1 + 0.0024 * spinSpeed * spinSpeed) * 0.3 * total * kG / 2
                                   : 0.01 * rw * total * kG / 2;
        const double moment = (kA - kB) * kBrakeWheel * kG + kH * kBrakeBody * a / 2 + 2 * rw * kBrakeWheel * a +
                              2 * kBrakeSpin * a / re - rolling;
        // The pull lifts the car a little at the road point (0.001 rad of pitch: 5 N), nothing about it.
        EXPECT_NEAR(loads[0] + loads[1] + loads[2] + loads[3], total * kG - lift, 2e-4 * total * kG);
        const double half = (total * kG - lift) / 2;
        const double front = (moment + kB * half) / kL, rear = half - front;
        SCOPED_TRACE(a);
        EXPECT_NEAR(loads[0] + loads[1], 2 * front, 1.5e-3 * 2 * rear);
        EXPECT_NEAR(loads[2] + loads[3], 2 * rear, 1.5e-3 * 2 * rear);
    }
}

// Over the edge: the braking car without its pull, rolling at 10 m/s towards the end of a road 15 m long whose
// start lies 10 m behind it. The road covers 0 <= x <= its length: once a wheel's centre is past x = 5 m its tire
// has no road under it and carries nothing, its outputs zero; the rear tires, still on the road, carry the car
// until they too run off. Before the edge every tire carries its share.
TEST_F(TireCarRunTest, ACarDrivenOverTheEndOfTheRoadLosesItsTiresForcesWheelByWheel)
{
    for (const TireKind& tire : Tires()) {
        SCOPED_TRACE(tire.name);
        TearDown();
        SetUp();
        std::string text = BrakingCar(tire);
        text.replace(text.find("200 [m], 8 [m]"), 14, "15 [m], 8 [m]");
        text.replace(text.find("30 [m/s]"), 8, "10 [m/s]");
        text.replace(text.find("constRK4(4 [s]"), 14, "constRK4(0.6 [s]");
        text.erase(text.find("force brake"), text.find('\n', text.find("force brake")) - text.find("force brake") + 1);
        ASSERT_EQ(Read(text), 0) << Last();
        std::array<dmsSensor*, 8> sensors{};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 2; ++k) {
                sensors[2 * i + k] =
                    dynamic_cast<dmsSensor*>(store->FindByName(std::string("T") + kCorners[i] + (k ? ".hzR" : ".Rz")));
                ASSERT_NE(sensors[2 * i + k], nullptr);
            }
        std::vector<std::array<double, 8>> values;
        std::vector<double> wheelX;  // of the front wheels' centres, from the car's motion
        BodyFrames frames;
        const auto* car = dynamic_cast<const Part*>(store->FindByName("car"));
        ASSERT_NE(car, nullptr);
        frames.body = car;
        frames.probe = [&] {
            std::array<double, 8> v{};
            for (int k = 0; k < 8; ++k) {
                v[k] = NAN;
                sensors[k]->Value(v[k]);
            }
            values.push_back(v);
            return 0.0;
        };
        ASSERT_TRUE(RunRecordedWithConditions(frames)) << Last();
        ASSERT_NEAR(frames.times.back(), 0.6, 1e-6);
        int onRoad = 0, offRoad = 0;
        for (std::size_t f = 0; f < frames.times.size(); ++f) {
            const double x = frames.positions[f].x;  // the body's centre of mass, over the road point x = 0
            SCOPED_TRACE(frames.times[f]);
            for (int k = 0; k < 8; ++k)
                ASSERT_TRUE(std::isfinite(values[f][k]));
            const bool frontOff = x + kA > 5 + 0.01, frontOn = x + kA < 5 - 0.01;
            if (frontOff) {
                ++offRoad;
                for (int k : {0, 1, 2, 3})  // Rz and hzR of both front tires
                    EXPECT_EQ(values[f][k], 0.0);
                EXPECT_GT(values[f][4], 1000.0);
                EXPECT_GT(values[f][6], 1000.0);
            } else if (frontOn && frames.times[f] > 0.1 && frames.times[f] < 0.3) {
                ++onRoad;
                for (int k : {0, 2, 4, 6})
                    EXPECT_GT(values[f][k], 2000.0);
            }
        }
        EXPECT_GT(onRoad, 10);
        EXPECT_GT(offRoad, 10);
        // Off the road the car falls: its centre of gravity more than 5 cm down by the end.
        EXPECT_LT(frames.positions.back().z, kH - 0.05);
    }
}

}  // namespace
