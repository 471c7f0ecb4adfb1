// Aerodynamic elements and media as a user writes them: coefficient tables over the angle of attack, values
// given in other units, a flow that changes with time, a flow field of position and time, and models written
// back and read again.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/MessageLog.h"
#include "tests/mechanics/aero/AeroFixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Element 2 on the axis +X in a flow from the angle θ (w = −20·(cos θ, sin θ, 0)): α = θ, and fCx a
// piecewise-linear table over α through (0, 0.3), (0.5, 0.5), (1, 0.9): cx at a row, between rows and
// beyond the last row (the table's last segment carried on).
TEST_F(AeroTest, ATableOverTheAngleOfAttackGivesTheAxialCoefficient)
{
    struct Case {
        double theta, cx;
    } cases[] = {{0.5, 0.5}, {0.25, 0.4}, {0.75, 0.7}, {1.2, 0.9 + 0.8 * 0.2}, {0.0, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theta);
        SetUp();
        const std::string flow = std::to_string(-std::cos(c.theta)) + ", " + std::to_string(-std::sin(c.theta)) + ", 0";
        ASSERT_EQ(Read(Air(20, flow) + Ball() +
                       "vector axis = vector(1, 0, 0);\n"
                       "function fcx = pieceLine(list((0 [rad], 0.3), (0.5 [rad], 0.5), (1 [rad], 0.9)));\n"
                       "scalar z = 0;\nscalar md = 0 [1/rad];\n"
                       "force aero = aerodynamics2(air, ball, P, axis, 0.5 [m2], 2 [m], fcx, z, z, md, md, none);\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics2>();
        ASSERT_TRUE(aero && aero->Verify()) << Last();
        const Wrench w = Load(*aero);
        EXPECT_NEAR(aero->Alpha(), c.theta, 1e-6);
        const double qS = 0.5 * 1.225 * 400 * 0.5;
        ExpectNear(w.force, Vector3{-c.cx * qS, 0, 0}, 1e-4);
        TearDown();
    }
    SetUp();
}

// Element 3 on an unturned node in a flow from behind, w = 20·(cos φ, sin φ, 0): α = π − φ for φ ≥ 0 (π itself for
// φ = 0, the end of the range (−π, π] that a flow from straight behind takes) and −(π + φ) for φ < 0; fCy a
// piecewise-linear table over α through (−π, −0.5), (0, 0), (π, 0.5), so cy = α / (2π) up to the table's ends, and
// the normal force cy·qS along the node's y axis changes sign across the flow from straight behind.
TEST_F(AeroTest, ATableOverTheAngleOfAttackToItsEndsAtAFlowFromBehind)
{
    for (const double phi : {0.1, 0.0, -0.1}) {
        SCOPED_TRACE(phi);
        SetUp();
        const std::string flow = std::to_string(std::cos(phi)) + ", " + std::to_string(std::sin(phi)) + ", 0";
        ASSERT_EQ(
            Read(Air(20, flow) + Ball() +
                 "function fcy = pieceLine(list((-3.14159265358979 [rad], -0.5), (0 [rad], 0), "
                 "(3.14159265358979 [rad], 0.5)));\n"
                 "scalar z = 0;\nscalar md = 0 [1/rad];\n"
                 "force aero = aerodynamics3(air, ball, N, 0.5 [m2], 2 [m], noAeroSymmetrical:, z, fcy, z, z, md, "
                 "md, none);\n"),
            0)
            << Last();
        auto* aero = Element<dmsAerodynamics3>();
        ASSERT_TRUE(aero && aero->Verify()) << Last();
        const Wrench w = Load(*aero);
        const double alpha = phi >= 0 ? kPi - phi : -(kPi + phi);
        EXPECT_NEAR(aero->Alpha(), alpha, 1e-5);
        EXPECT_NEAR(aero->Beta(), 0, 1e-12);
        const double qS = 0.5 * 1.225 * 400 * 0.5;
        ExpectNear(w.force, Vector3{0, alpha / (2 * kPi) * qS, 0}, 1e-4);
        ExpectNear(w.moment, Vector3{}, 1e-9);
        TearDown();
    }
    SetUp();
}

// The same load with every value in other units: 0.5 m² as 5000 cm², 1.225 kg/m³ as 0.001225 g/cm³, 340 m/s
// as 34000 cm/s, the flow of 20 m/s as 72 km/h, L 2 m as 200 cm. Element 2 with cx 0.3, cy 0.8 on the
// axis (0.8, 0.6, 0) and roll damping: the hand values of the SI model.
TEST_F(AeroTest, ValuesInOtherUnitsGiveTheSILoad)
{
    ASSERT_EQ(Read("vector flow = vector(1, 0, 0);\n"
                   "function wind(t[s]) = 72 [km/h] + 0 [m/s2] * #t;\n"
                   "medium air = mediumV(0.001225 [g/cm3], 34000 [cm/s], flow, wind);\n" +
                   Ball() +
                   "vector axis = vector(0.8, 0.6, 0);\n"
                   "scalar cx = 0.3;\nscalar cy = 0.8;\nscalar xa = 0.25;\n"
                   "scalar mdx = -0.1 [1/rad];\nscalar mdzy = -0.2 [1/rad];\n"
                   "force aero = aerodynamics2(air, ball, P, axis, 5000 [cm2], 200 [cm], cx, cy, xa, mdx, mdzy, "
                   "none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics2>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    const double qS = 122.5, K = qS * 4 / 20;
    const Vector3 ex{0.8, 0.6, 0}, n{0.6, -0.8, 0};
    const Vector3 omega{0.5, 0, 2};
    const Wrench w = Load(*aero, {}, omega);
    EXPECT_NEAR(aero->AirSpeed(), 20, 1e-9);
    EXPECT_NEAR(aero->Mach(), 20.0 / 340.0, 1e-12);
    const Vector3 Omega = omega;
    const double ox = dot(Omega, ex);
    const Vector3 damping = ex * (-0.1 * K * ox) + (Omega - ex * ox) * (-0.2 * K);
    ExpectNear(w.force, ex * (-0.3 * qS) + n * (0.8 * qS), 1e-9);
    ExpectNear(w.moment, Vector3{0, 0, -0.5 * 0.8 * qS} + damping, 1e-9);
}

// A flow that grows with time, s(t) = 5 m/s² · t, on element 2 of cx 1 along the flow: at t = 2 s the speed
// is 10 m/s and the drag ½·1.225·10²·0.5 = 30.625 N; at t = 0 there is no flow and no load.
TEST_F(AeroTest, AFlowThatGrowsWithTimeLoadsByTheTimeOfTheEvaluation)
{
    ASSERT_EQ(Read("vector flow = vector(-1, 0, 0);\n"
                   "function wind(t[s]) = 5 [m/s2] * #t;\n"
                   "medium air = mediumV(1.225 [kg/m3], 340 [m/s], flow, wind);\n" +
                   Ball() +
                   "vector axis = vector(1, 0, 0);\nscalar cx = 1;\nscalar z = 0;\nscalar md = 0 [1/rad];\n"
                   "force aero = aerodynamics2(air, ball, P, axis, 0.5 [m2], 1 [m], cx, z, z, md, md, none);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics2>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    currentModelTime = 2;
    Wrench w = Load(*aero);
    EXPECT_NEAR(aero->AirSpeed(), 10, 1e-12);
    ExpectNear(w.force, Vector3{-30.625, 0, 0}, 1e-9);
    currentModelTime = 0;
    w = Load(*aero);
    ExpectNear(w.force, Vector3{}, 1e-12);
}

// A flow field of position and time in a base node at (1, 2, 0) turned by π/2 about z: local x = global y − 2,
// local y = 1 − global x. Vx = 3·x_local + t, Vy = 0, Vz = z; at t = 1 and the global point (0, 3, 4) the local
// point is (1, 1, 4), the local velocity (4, 0, 4) and the global one R·(4, 0, 4) = (0, 4, 4). The density
// 1 + 0.1·y_local kg/m³ there is 1.1.
TEST_F(AeroTest, AFlowFieldOfPositionAndTimeInATurnedBaseNode)
{
    ASSERT_EQ(Read("point O = point(1 [m], 2 [m], 0 [m]);\n"
                   "node B = node(O, 0 [rad], 0 [rad], 1.5707963267948966 [rad]);\n"
                   "function rho(x[m], y[m]) = 1 [kg/m3] + 0.1 [kg/m4] * #y + 0 [kg/m4] * #x;\n"
                   "function a(x[m]) = 300 [m/s] + 0 [1/s] * #x;\n"
                   "function vx(x[m], y[m], z[m], t[s]) = 3 [1/s] * #x + 1 [m/s2] * #t + 0 [1/s] * (#y + #z);\n"
                   "function zero(x[m]) = 0 [1/s] * #x;\n"
                   "function vz(x[m], y[m], z[m]) = 1 [1/s] * #z + 0 [1/s] * (#x + #y);\n"
                   "medium field = mediumXYZ(B, rho, a, vx, zero, vz);\n"),
              0)
        << Last();
    auto* field = dynamic_cast<dmsMediumXYZ*>(store->FindByName("field"));
    ASSERT_TRUE(field && field->Verify()) << Last();
    currentModelTime = 1;
    Vector3 v;
    ASSERT_TRUE(field->Velocity({0, 3, 4}, v));
    ExpectNear(v, Vector3{0, 4, 4}, 1e-9);
    double rho = 0;
    ASSERT_TRUE(field->Density({0, 3, 4}, rho));
    EXPECT_NEAR(rho, 1.1, 1e-12);
}

// A coefficient that also depends on a listed sensor: fCx(α, M, h) = 0.2 + 0.1 1/m · h with the sensor h
// at 2 m gives 0.4 (element 1, flow along its axis, qS = 122.5 N); a function of one more argument than the
// list gives is refused with (26,122).
TEST_F(AeroTest, ACoefficientReadsTheListedSensorsAfterTheAngleAndTheMachNumber)
{
    ASSERT_EQ(Read(Air(20) + Ball() +
                   "vector axis = vector(1, 0, 0);\n"
                   "sensor h = var(2 [m]);\nlist heights = list(h);\n"
                   "function fcx(a[rad], m[], z[m]) = 0.2 + 0.1 [1/m] * #z + 0 [1/rad] * #a + 0 * #m;\n"
                   "function more(a[rad], m[], z[m], q[m]) = 0.2 + 0 [1/m] * (#z + #q) + 0 [1/rad] * #a + 0 * #m;\n"
                   "scalar z = 0;\nscalar xa = 0 [m];\n"
                   "force aero = aerodynamics1(air, ball, P, axis, 0.5 [m2], fcx, z, xa, heights);\n"
                   "force bad = aerodynamics1(air, ball, P, axis, 0.5 [m2], more, z, xa, heights);\n"),
              38);
    EXPECT_EQ(LastCode(), (std::pair{26, 122})) << Last();
    auto* aero = Element<dmsAerodynamics1>();
    ASSERT_TRUE(aero && aero->Verify()) << Last();
    const Wrench w = Load(*aero);
    ExpectNear(w.force, Vector3{0.4 * 122.5, 0, 0}, 1e-9);
}

// A flow field whose density and speed of sound are plain scalars in place of functions.
TEST_F(AeroTest, AFlowFieldTakesScalarsInPlaceOfFunctions)
{
    ASSERT_EQ(Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode B = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "scalar rho = 1.1 [kg/m3];\nscalar a = 320 [m/s];\nscalar u = 7 [m/s];\nscalar zero = 0 [m/s];\n"
                   "medium field = mediumXYZ(B, rho, a, u, zero, zero);\n"),
              0)
        << Last();
    auto* field = dynamic_cast<dmsMediumXYZ*>(store->FindByName("field"));
    ASSERT_TRUE(field && field->Verify()) << Last();
    double rho = 0, a = 0;
    ASSERT_TRUE(field->Density({5, 6, 7}, rho) && field->SoundSpeed({5, 6, 7}, a));
    EXPECT_NEAR(rho, 1.1, 1e-12);
    EXPECT_NEAR(a, 320, 1e-12);
    Vector3 v;
    ASSERT_TRUE(field->Velocity({5, 6, 7}, v));
    ExpectNear(v, Vector3{7, 0, 0}, 1e-12);
}

// Coefficients written over the angle in degrees: a table with its rows in degrees and a function of an
// argument in degrees see α = 0.25 rad as 14.3239°. Table (0°, 0.3), (30°, 0.6): cx = 0.3 + 0.01·14.3239;
// function 0.2 + 0.02 1/° · a: cx = 0.2 + 0.02·14.3239.
TEST_F(AeroTest, CoefficientsOverTheAngleInDegrees)
{
    const double theta = 0.25, degrees = theta * 180 / 3.141592653589793;
    const std::string flow = std::to_string(-std::cos(theta)) + ", " + std::to_string(-std::sin(theta)) + ", 0";
    struct Case {
        const char* function;
        double cx;
    } cases[] = {{"function fcx = pieceLine(list((0 [deg], 0.3), (30 [deg], 0.6)));\n", 0.3 + 0.01 * degrees},
                 {"function fcx(a[deg]) = 0.2 + 0.02 [1/deg] * #a;\n", 0.2 + 0.02 * degrees}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        SetUp();
        ASSERT_EQ(Read(Air(20, flow) + Ball() + "vector axis = vector(1, 0, 0);\n" + c.function +
                       "scalar z = 0;\nscalar md = 0 [1/rad];\n"
                       "force aero = aerodynamics2(air, ball, P, axis, 0.5 [m2], 2 [m], fcx, z, z, md, md, none);\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics2>();
        ASSERT_TRUE(aero && aero->Verify()) << Last();
        const Wrench w = Load(*aero);
        ExpectNear(w.force, Vector3{-c.cx * 122.5, 0, 0}, 1e-3);
        TearDown();
    }
    SetUp();
}

// Element 4 on a node at rest in a flow that gives α = −0.3 and β = −0.2 (the body's velocity relative to
// the air −w = 20·(cos β cos α, −cos β sin α, sin β)), turning at ω = (1, 2, 3) rad/s. fCx = 0.1 + 0.1·a and
// fMx = 0.01·a see αS = acos(−cos β cos α); fCy = 0.2 + 0.5·a, fMz = 0.03·a see α, fCz = 0.1 + 0.4·b,
// fMy = 0.02·b see β; the damping derivatives are −0.1, −0.2, −0.3 1/rad. With the symmetry the functions
// see |α| and |β| and the forces and static moments of α and β change sign; the damping derivatives, even
// in their angles, keep theirs and damp the turn. qS = 122.5 N, K = qS·L²/V = 24.5, L = 2 m.
TEST_F(AeroTest, ElementFourSymmetryFoldsBothAnglesInTheNodeAxes)
{
    const double a = -0.3, b = -0.2, V = 20;
    const Vector3 u{V * std::cos(b) * std::cos(a), -V * std::cos(b) * std::sin(a), V * std::sin(b)};
    const Vector3 w = -u;
    const double aS = std::acos(w.x / V);
    const double qS = 122.5, K = 24.5, L = 2;
    const Vector3 omega{1, 2, 3};
    for (const bool symmetric : {true, false}) {
        SCOPED_TRACE(symmetric);
        SetUp();
        char text[2000];
        std::snprintf(text, sizeof text,
                      "vector flow = vector(%.17g, %.17g, %.17g);\n"
                      "function wind(t[s]) = 20 [m/s] + 0 [m/s2] * #t;\n"
                      "medium air = mediumV(1.225 [kg/m3], 340 [m/s], flow, wind);\n",
                      w.x / V, w.y / V, w.z / V);
        ASSERT_EQ(Read(text + Ball() +
                       "function fcx(a[rad]) = 0.1 + 0.1 [1/rad] * #a;\n"
                       "function fcy(a[rad]) = 0.2 + 0.5 [1/rad] * #a;\n"
                       "function fcz(b[rad]) = 0.1 + 0.4 [1/rad] * #b;\n"
                       "function fmx(a[rad]) = 0.01 [1/rad] * #a;\n"
                       "function fmy(b[rad]) = 0.02 [1/rad] * #b;\n"
                       "function fmz(a[rad]) = 0.03 [1/rad] * #a;\n"
                       "scalar mdx = -0.1 [1/rad];\nscalar mdy = -0.2 [1/rad];\nscalar mdz = -0.3 [1/rad];\n"
                       "force aero = aerodynamics4(air, ball, N, 0.5 [m2], 2 [m], " +
                       std::string(symmetric ? "aeroSymmetrical:" : "noAeroSymmetrical:") +
                       ", fcx, fcy, fcz, fmx, fmy, fmz, mdx, mdy, mdz, none);\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics4>();
        ASSERT_TRUE(aero && aero->Verify()) << Last();
        const Wrench load = Load(*aero, {}, omega);
        EXPECT_NEAR(aero->Output(0), aS, 1e-9);
        EXPECT_NEAR(aero->Output(1), a, 1e-9);
        EXPECT_NEAR(aero->Output(2), b, 1e-9);
        const double sa = symmetric ? -1 : 1, sb = symmetric ? -1 : 1;
        const double A = symmetric ? std::abs(a) : a, B = symmetric ? std::abs(b) : b;
        const double cx = 0.1 + 0.1 * aS, mx = 0.01 * aS;
        const double cy = sa * (0.2 + 0.5 * A), mz = sa * 0.03 * A, mdz = -0.3;
        const double cz = sb * (0.1 + 0.4 * B), my = sb * 0.02 * B, mdy = -0.2;
        ExpectNear(load.force, Vector3{-cx * qS, cy * qS, -cz * qS}, 1e-9);
        ExpectNear(
            load.moment,
            Vector3{-0.1 * K * omega.x + mx * qS * L, mdy * K * omega.y + my * qS * L, mdz * K * omega.z + mz * qS * L},
            1e-9);
        TearDown();
    }
    SetUp();
}

// A flow field of negative density warns with its own name (36,23) and gives no value, also when it is asked
// before any run (as the medium-state array does in the editor).
TEST_F(AeroTest, ANegativeFieldDensityIsNamedBeforeARunToo)
{
    ASSERT_EQ(Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode B = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "scalar rho = -0.5 [kg/m3];\nscalar a = 320 [m/s];\nscalar u = 7 [m/s];\n"
                   "medium field = mediumXYZ(B, rho, a, u, u, u);\n"),
              0)
        << Last();
    auto* field = dynamic_cast<dmsMediumXYZ*>(store->FindByName("field"));
    ASSERT_TRUE(field && field->Verify()) << Last();
    double rho = 0;
    EXPECT_FALSE(field->Density({}, rho));
    ASSERT_EQ(LastCode(), (std::pair{36, 23}));
    const auto& args = MessageLog::instance().entries().back().args;
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.front(), "field");
}

// A jet array asked again at the same point and time after one of its jets was changed (an edit checks the jet
// and the array again) gives the changed jet's state, not the one it mixed before: in the core of a jet of
// T0 300 K and then 600 K the density is ρa·μ·Ta/(T0·μa); an array whose list was changed to the other jet
// gives that jet's state.
TEST_F(AeroTest, AJetArrayGivesTheStateOfItsJetsAsTheyAreNow)
{
    ASSERT_EQ(Read("body floor = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                   "point far = point(0 [m], 5 [m], 0 [m]);\n"
                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, far, out);\nscalar T0 = 300 [K];\n"
                   "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], T0, 29, 1005 [J /kg K]);\n"
                   "medium other = mediumJet(far, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                   "1005 [J /kg K]);\n"
                   "list jets = list(jet);\nlist others = list(other);\nmedium mix = mediumJetArray(jets);\n"),
              0)
        << Last();
    auto* jet = dynamic_cast<dmsMediumJet*>(store->FindByName("jet"));
    auto* mix = dynamic_cast<dmsMediumJetArray*>(store->FindByName("mix"));
    auto* T0 = dynamic_cast<dmsScalar*>(store->FindByName("T0"));
    ASSERT_TRUE(jet && mix && T0);
    const Vector3 core{0.5, 0, 0};
    const auto density = [](double T) { return 1.225 * 29 * 293.15 / (T * 29.97); };
    double rho = 0;
    ASSERT_TRUE(mix->Density(core, rho));
    EXPECT_NEAR(rho, density(300), 1e-12);
    T0->SetValue(600);
    ASSERT_TRUE(jet->Verify() && mix->Verify()) << Last();
    ASSERT_TRUE(mix->Density(core, rho));
    EXPECT_NEAR(rho, density(600), 1e-12);
    // The array now lists the other jet, whose axis lies 5 m away: the core point is in still air.
    ASSERT_TRUE(mix->SetParam(0, store->FindByName("others")));
    ASSERT_TRUE(mix->Verify()) << Last();
    Vector3 v;
    ASSERT_TRUE(mix->Velocity(core, v));
    EXPECT_EQ(length(v), 0.0);
    ASSERT_TRUE(mix->Density(core, rho));
    EXPECT_NEAR(rho, 1.225, 1e-12);
}

// A jet array takes its ambient values from the first jet its list names: in still air, far from both nozzles,
// the density is that jet's "rhoEnv", whichever jet was made first (an order of addresses made it change from
// one session to the next).
TEST_F(AeroTest, AJetArrayTakesItsAmbientAirFromTheFirstJetItsListNames)
{
    ASSERT_EQ(Read("body floor = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                   "point far = point(0 [m], 5 [m], 0 [m]);\n"
                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, far, out);\n"
                   "medium thin = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                   "1005 [J /kg K], rhoEnv = 1.1 [kg/m3]);\n"
                   "medium dense = mediumJet(far, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                   "1005 [J /kg K], rhoEnv = 1.3 [kg/m3]);\n"
                   "list thinFirst = list(thin, dense, thin);\nlist denseFirst = list(dense, thin);\n"
                   "medium mixThin = mediumJetArray(thinFirst);\nmedium mixDense = mediumJetArray(denseFirst);\n"),
              0)
        << Last();
    struct Case {
        const char* array;
        double density;
    };
    for (const Case& c : {Case{"mixThin", 1.1}, Case{"mixDense", 1.3}}) {
        SCOPED_TRACE(c.array);
        auto* mix = dynamic_cast<dmsMediumJetArray*>(store->FindByName(c.array));
        ASSERT_TRUE(mix);
        ASSERT_EQ(mix->jets.size(), 2u);
        double rho = 0;
        ASSERT_TRUE(mix->Density({0, -50, 40}, rho));
        EXPECT_NEAR(rho, c.density, 1e-12);
    }
}

// The jet reforms in a run reach a jet array too: a ball held in the core of a jet mixed by an array (element 9,
// S 1e-4 m², Cx 1, no gravity) is pushed at ½·ρ_core·u0²·S / m; "mediumOff" at 1 s leaves still air in the
// array, so the ball keeps its speed, and "mediumOn" at 2 s gives the push back.
TEST_F(AeroTest, JetReformsSwitchAJetInAnArray)
{
    ASSERT_EQ(Read("body floor \"ground\" = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, out);\nset ground = floor;\n"
                   "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                   "1005 [J /kg K]);\n"
                   "list jets = list( jet );\nmedium mix = mediumJetArray(jets);\n"
                   "body ball = body();\npoint C = point(0.5 [m], 0 [m], 0 [m]);\n"
                   "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                   "MIP bob = massNode(cm, 1 [kg], inertia);\nbody ball < (C, cm, bob);\n"
                   "scalar cx = 1;\nlist none = list( time );\n"
                   "force aero = aerodynamics9(mix, ball, C, 0.0001 [m2], cx, none);\n"
                   "reform off = mediumOff(jets);\nreform on = mediumOn(jets);\n"
                   "event e1 = reformsBySensor(list(off), time, 1 [s]);\n"
                   "event e2 = reformsBySensor(list(on), time, 2 [s]);\n"
                   "command run = constRK4(3 [s], 0.001 [s]);\n"),
              0)
        << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
    ASSERT_NE(frames.body, nullptr);
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    const double rho = 1.225 * 29 * 293.15 / (300 * 29.97);
    const double a0 = 0.5 * rho * 100 * 100 * 1e-4;
    EXPECT_NEAR(frames.VelocityAt(0.01).x / 0.01, a0, 0.01 * a0);
    const double v1 = frames.VelocityAt(1.1).x, v2 = frames.VelocityAt(1.9).x;
    EXPECT_GT(v1, 0.5 * a0);
    EXPECT_NEAR(v2, v1, 1e-9);
    EXPECT_GT(frames.VelocityAt(2.9).x, v2 + 0.5 * a0);
}

// A reform switches a jet during a run; the next run starts again in the state the jet's key "work" gives. A ball
// (element 9, S 1e-4 m², Cx 1, 1 kg) in the jet's core is pushed at ½·ρ_core·u0²·S from the start of each run
// when the key is on (the reform switches it off at 0.5 s), and not at all at the start when the key is off:
// the reform switches it on at 0.5 s.
TEST_F(AeroTest, EveryRunStartsWithTheJetAsItsKeySays)
{
    const double rho = 1.225 * 29 * 293.15 / (300 * 29.97);
    const double a0 = 0.5 * rho * 100 * 100 * 1e-4;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(std::string("body floor \"ground\" = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, out);\nset ground = floor;\n"
                                   "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                                   "1005 [J /kg K], work = ") +
                       (on ? "on:" : "off:") +
                       ");\nlist jets = list( jet );\n"
                       "body ball = body();\npoint C = point(0.5 [m], 0 [m], 0 [m]);\n"
                       "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                       "MIP bob = massNode(cm, 1 [kg], inertia);\nbody ball < (C, cm, bob);\n"
                       "scalar cx = 1;\nlist none = list( time );\n"
                       "force aero = aerodynamics9(jet, ball, C, 0.0001 [m2], cx, none);\n"
                       "reform turn = " +
                       (on ? "mediumOff" : "mediumOn") +
                       "(jets);\nevent e1 = reformsBySensor(list(turn), time, 0.5 [s]);\n"
                       "command run = constRK4(1 [s], 0.001 [s]);\n"),
                  0)
            << Last();
        auto* jet = dynamic_cast<dmsMediumJet*>(store->FindByName("jet"));
        ASSERT_NE(jet, nullptr);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            EXPECT_EQ(jet->Working(), on);
            BodyFrames frames;
            frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
            ASSERT_TRUE(RunRecorded(frames)) << Last();
            EXPECT_NEAR(frames.VelocityAt(0.01).x / 0.01, on ? a0 : 0.0, 0.01 * a0);
            EXPECT_EQ(jet->Working(), on);
        }
    }
}

// A jet deleted from the store under an array that a force uses: the array holds its jets by address. It lets the
// jet go at once, and the store notes it among the users to check again, so that the check before the model is
// fixed leaves it holding no jet that is gone, whether the check passes or not. With the far jet gone the ball in the
// other jet's core is pushed at ½·ρ_core·u0²·S / m, as by that jet alone.
TEST_F(AeroTest, AJetDeletedUnderAnArrayIsNotMixedAgain)
{
    for (const char* goes : {"other", "jet"}) {
        SCOPED_TRACE(goes);
        TearDown();
        SetUp();
        ASSERT_EQ(Read("body floor \"ground\" = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                       "point far = point(0 [m], 5 [m], 0 [m]);\n"
                       "vector out = vector(1, 0, 0);\nbody floor < (nozzle, far, out);\nset ground = floor;\n"
                       "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                       "1005 [J /kg K]);\n"
                       "medium other = mediumJet(far, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, "
                       "1005 [J /kg K]);\n"
                       "list jets = list( jet, other );\nmedium mix = mediumJetArray(jets);\n"
                       "body ball = body();\npoint C = point(0.5 [m], 0 [m], 0 [m]);\n"
                       "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                       "MIP bob = massNode(cm, 1 [kg], inertia);\nbody ball < (C, cm, bob);\n"
                       "scalar cx = 1;\nlist none = list( time );\n"
                       "force aero = aerodynamics9(mix, ball, C, 0.0001 [m2], cx, none);\n"
                       "command run = constRK4(0.1 [s], 0.001 [s]);\n"),
                  0)
            << Last();
        auto* mix = dynamic_cast<dmsMediumJetArray*>(store->FindByName("mix"));
        auto* stays = dynamic_cast<dmsMediumJet*>(store->FindByName(std::string(goes) == "jet" ? "other" : "jet"));
        ASSERT_TRUE(mix && stays);
        ASSERT_EQ(mix->jets.size(), 2u);
        ASSERT_TRUE(store->DeleteObject(store->FindByName(goes)));
        // At once the array mixes the jet that stays only: in its core, or in still air when the core's jet went.
        ASSERT_EQ(mix->jets.size(), 1u);
        EXPECT_EQ(mix->jets[0], static_cast<Mekvora::Medium::JetStream*>(stays));
        double rho = 0;
        ASSERT_TRUE(mix->Density({0.5, 0, 0}, rho));
        EXPECT_NEAR(rho, std::string(goes) == "jet" ? 1.225 : 1.225 * 29 * 293.15 / (300 * 29.97), 1e-12);
        ASSERT_TRUE(store->HasLostInput(mix));
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
        const bool ran = RunRecorded(frames);
        for (const Mekvora::Medium::JetStream* held : mix->jets)
            EXPECT_EQ(held, static_cast<Mekvora::Medium::JetStream*>(stays));
        if (std::string(goes) == "other") {
            ASSERT_TRUE(ran) << Last();
            ASSERT_EQ(mix->jets.size(), 1u);
            const double rho = 1.225 * 29 * 293.15 / (300 * 29.97);
            const double a0 = 0.5 * rho * 100 * 100 * 1e-4;
            EXPECT_NEAR(frames.VelocityAt(0.01).x / 0.01, a0, 0.01 * a0);
        }
    }
}

}  // namespace
