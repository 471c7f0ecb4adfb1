// Mechanisms driven by ideal motions on joint coordinates, and a slider held by a spring, a damper and a
// constant force, in dynamic runs read from model text, against closed forms: the slider-crank's slider
// travel, velocity and acceleration and its driving torque from the balance of power, a reduction gear's
// speed and torque ratio, the torque that turns a pendulum through a smooth law (J α plus the weight's
// moment), the damped approach of the slider to its static deflection F / k, an elliptic trammel whose
// two sliders, held apart by a rod between two spheres, never turn, and a block in a slot on a sliding cart.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/SliderText.h"

namespace {

constexpr double kGravity = 9.80665;

class MechanismDrives : public sensorrun::SensorRunTest {};

// Crank OB (r = 0.2 m) turns about y at the ground's origin through θ(t) = 2t + 0.3 sin 5t; rod BC
// (l = 0.6 m) carries slider C along x (rotational, rotational, spherical, cylindrical: no redundant
// constraint). Crank and rod weigh 1e-4 kg each (central inertia 1e-6 kg m²), the slider 2 kg; gravity
// acts along -x. B = (r cos θ, 0, -r sin θ) and C = (x, 0, 0) with x = r cos θ + √(l² - r² sin² θ).
const char* const kSliderCrank = "body base = body();\n"
                                 "point A = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector axis = vector(0, 1, 0);\n"
                                 "vector ex = vector(1, 0, 0);\n"
                                 "body base < (A, axis, ex);\n"
                                 "point B = point(0.2 [m], 0 [m], 0 [m]);\n"
                                 "point C = point(0.8 [m], 0 [m], 0 [m]);\n"
                                 "tensor small = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
                                 "body crank = body();\n"
                                 "point crankCentre = point(0.1 [m], 0 [m], 0 [m]);\n"
                                 "node crankCm = node(crankCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP crankMass = massNode(crankCm, 1e-4 [kg], small);\n"
                                 "body crank < (crankCentre, crankCm, crankMass);\n"
                                 "body rod = body();\n"
                                 "point rodCentre = point(0.5 [m], 0 [m], 0 [m]);\n"
                                 "node rodCm = node(rodCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP rodMass = massNode(rodCm, 1e-4 [kg], small);\n"
                                 "body rod < (rodCentre, rodCm, rodMass);\n"
                                 "body slider = body();\n"
                                 "node sliderCm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor block = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                 "MIP sliderMass = massNode(sliderCm, 2 [kg], block);\n"
                                 "body slider < (C, sliderCm, sliderMass);\n"
                                 "joint crankPin = rotational(base, crank, A, axis);\n"
                                 "joint rodPin = rotational(crank, rod, B, axis);\n"
                                 "joint ball = spherical(rod, slider, C);\n"
                                 "joint guide = cylindrical(base, slider, C, ex);\n"
                                 "function turn(t[s]) = 2 [rad/s] * #t + 0.3 [rad] * sin(5 [rad/s] * #t);\n"
                                 "motion drive = ideal2(turn, crankPin.gamma, time);\n"
                                 "sensor angle = crankPin.gamma;\n"
                                 "sensor travel = guide.s;\n"
                                 "sensor speed = transVelocity(base, ex, slider, C);\n"
                                 "sensor accel = transAcceleration(base, ex, slider, C);\n"
                                 "sensor torque = projectionM(drive, crank, A, axis);\n"
                                 "sensor pinTorque = projectionM(crankPin, crank, A, axis);\n"
                                 "vector down = vector(-1, 0, 0);\n"
                                 "gravity earth = parallel(down);\n"
                                 "set ground = base;\n"
                                 "command run = constRK4(2 [s], 0.001 [s]);\n";

// One body of the slider-crank in the plane: its mass centre (x, z) and its turn about y at time t.
struct PlanarPose {
    double x, z, turn;
};

// The slider-crank's three bodies at time t, in closed form.
std::vector<PlanarPose> SliderCrankPoses(double t)
{
    const double r = 0.2, l = 0.6;
    const double q = 2 * t + 0.3 * std::sin(5 * t);
    const double bx = r * std::cos(q), bz = -r * std::sin(q);
    const double x = bx + std::sqrt(l * l - r * r * std::sin(q) * std::sin(q));
    const double beta = std::asin(-r * std::sin(q) / l);
    return {{bx / 2, bz / 2, q}, {(bx + x) / 2, bz / 2, beta}, {x, 0, 0}};
}

// The slider's x, velocity and acceleration and the torque that drives the crank: the drive's power
// τ θ' equals the rate of the kinetic energy Σ (m a·v + J α ω) plus that of the potential Σ m g vx. Rates
// by central differences of the closed-form poses (step 1e-4 s: errors far below the tolerances).
struct SliderCrankState {
    double x, v, a, torque;
};

SliderCrankState SliderCrankAt(double t)
{
    const double h = 1e-4;
    const double masses[3] = {1e-4, 1e-4, 2}, inertias[3] = {1e-6, 1e-6, 1e-2};
    const auto before = SliderCrankPoses(t - h), now = SliderCrankPoses(t), after = SliderCrankPoses(t + h);
    const auto rate = [h](double p0, double p2) { return (p2 - p0) / (2 * h); };
    const auto second = [h](double p0, double p1, double p2) { return (p2 - 2 * p1 + p0) / (h * h); };
    double power = 0;
    for (int i = 0; i < 3; ++i) {
        const double vx = rate(before[i].x, after[i].x), vz = rate(before[i].z, after[i].z);
        const double ax = second(before[i].x, now[i].x, after[i].x), az = second(before[i].z, now[i].z, after[i].z);
        const double w = rate(before[i].turn, after[i].turn);
        const double alpha = second(before[i].turn, now[i].turn, after[i].turn);
        power += masses[i] * (ax * vx + az * vz + kGravity * vx) + inertias[i] * alpha * w;
    }
    const double crankRate = 2 + 1.5 * std::cos(5 * t);
    return {now[2].x, rate(before[2].x, after[2].x), second(before[2].x, now[2].x, after[2].x), power / crankRate};
}

TEST_F(MechanismDrives, SliderCrankFollowsItsCrankAndTakesTheTorqueOfThePowerBalance)
{
    ASSERT_TRUE(Run(kSliderCrank, {"angle", "travel", "speed", "accel", "torque", "pinTorque"}))
        << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 2001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        for (char valid : frames.valid[i])
            ASSERT_TRUE(valid);
        const SliderCrankState expected = SliderCrankAt(t);
        const std::vector<double>& got = frames.values[i];
        EXPECT_NEAR(got[0], 2 * t + 0.3 * std::sin(5 * t), 1e-9);
        EXPECT_NEAR(got[1], expected.x - 0.8, 1e-8);
        EXPECT_NEAR(got[2], expected.v, 1e-6);
        EXPECT_NEAR(got[3], expected.a, 1e-4);
        EXPECT_NEAR(got[4], expected.torque, 1e-4);
        // The hinge itself carries no moment about its own axis: the drive does all the work.
        EXPECT_NEAR(got[5], 0, 1e-9);
    }
}

// Input shaft (0.01 kg m²) turned through 3t² about y, output shaft (0.2 kg m²) coupled by a reduction
// K = 4 and helped by 2 N m along its axis: ω_out = ω_in / 4 = 1.5 t, and the input needs
// J_in α_in + (J_out α_out - 2 N m) / K = 0.06 - 0.425 = -0.365 N m; the gear turns the output with
// J_out α_out - 2 = -1.7 N m.
TEST_F(MechanismDrives, ReductionGearDividesTheSpeedAndMultipliesTheTorque)
{
    const std::string text = "body base = body();\n"
                             "body shaftIn = body();\n"
                             "body shaftOut = body();\n"
                             "point P1 = point(0 [m], 0 [m], 0 [m]);\n"
                             "point P2 = point(1 [m], 0 [m], 0 [m]);\n"
                             "vector axis = vector(0, 1, 0);\n"
                             "body base < (P1, P2, axis);\n"
                             "node n1 = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node n2 = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor j1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                             "tensor j2 = mainTensor(0.2 [kg m2], 0.2 [kg m2], 0.2 [kg m2]);\n"
                             "MIP m1 = massNode(n1, 1 [kg], j1);\n"
                             "MIP m2 = massNode(n2, 1 [kg], j2);\n"
                             "body shaftIn < (n1, m1);\n"
                             "body shaftOut < (n2, m2);\n"
                             "joint hin = rotational(base, shaftIn, P1, axis);\n"
                             "joint hout = rotational(base, shaftOut, P2, axis);\n"
                             "joint gear = reduction(base, shaftIn, shaftOut, P1, axis, P2, axis, 4);\n"
                             "function turn(t[s]) = 3 [rad/s2] * #t * #t;\n"
                             "motion drive = ideal2(turn, hin.gamma, time);\n"
                             "scalar load = 2 [N m];\n"
                             "force L = moment(shaftOut, P2, axis, load, list());\n"
                             "sensor wIn = rotVelocity(base, axis, shaftIn);\n"
                             "sensor wOut = rotVelocity(base, axis, shaftOut);\n"
                             "sensor turnOut = hout.gamma;\n"
                             "sensor torque = projectionM(drive, shaftIn, P1, axis);\n"
                             "sensor gearTorque = projectionM(gear, shaftOut, P2, axis);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.01 [s]);\n";
    ASSERT_TRUE(Run(text, {"wIn", "wOut", "turnOut", "torque", "gearTorque"}))
        << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 101u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const std::vector<double> expected{6 * t, 1.5 * t, 0.75 * t * t, -0.365, -1.7};
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], 1e-8) << k;
        }
    }
}

// The shared pendulum (1 kg 1 m below the hinge, 1e-3 kg m² about its centre: J = 1.001 kg m²) turned
// through γ = 0.5 sin 2t: the drive's torque is J γ'' + m g L sin γ, and the hinge's force holds the
// bob on its circle against gravity.
TEST_F(MechanismDrives, TheTorqueThatTurnsAPendulumIsItsInertiaAndItsWeightsMoment)
{
    const std::string text = testmodels::Pendulum()
                                 .Extra("function sway(t[s]) = 0.5 [rad] * sin(2 [rad/s] * #t);\n"
                                        "motion drive = ideal2(sway, hinge.gamma, time);\n"
                                        "sensor torque = projectionM(drive, arm, pivot, axis);\n"
                                        "sensor carried = magnitudeF(hinge, arm);\n")
                                 .Tail("command run = constRK4(2 [s], 0.001 [s]);\n")
                                 .Text();
    ASSERT_TRUE(Run(text, {"torque", "carried"})) << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 2001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double g = 0.5 * std::sin(2 * t), w = std::cos(2 * t), alpha = -2 * std::sin(2 * t);
        // The bob at (-sin γ, 0, -cos γ): its acceleration has the tangential part α and the normal w².
        const double ax = -std::cos(g) * alpha + std::sin(g) * w * w;
        const double az = std::sin(g) * alpha + std::cos(g) * w * w;
        ASSERT_TRUE(frames.valid[i][0]);
        ASSERT_TRUE(frames.valid[i][1]);
        EXPECT_NEAR(frames.values[i][0], 1.001 * alpha + kGravity * std::sin(g), 1e-6);
        EXPECT_NEAR(frames.values[i][1], std::hypot(ax, az + kGravity), 1e-6);
    }
}

// A 2 kg slider on x held by a spring of 200 N/m (free where it starts), a damper of 4 N s/m and pushed
// by a constant 10 N: ω = 10 rad/s, ζ = 0.1, and from rest x = F/k (1 - e^(-ζωt) (cos ω_d t +
// ζ/√(1-ζ²) sin ω_d t)) approaches the static deflection F/k = 5 cm; the spring and the damper pull back
// with -k x and -c x'.
TEST_F(MechanismDrives, DampedSliderSettlesAtTheStaticDeflectionOfAConstantForce)
{
    const std::string text =
        testmodels::SliderAlongX("2 [kg]", "force K = springTrans(base, anchor, ex, slider, centre, 200 "
                                           "[N/m]);\n"
                                           "force D = damperTrans(base, anchor, ex, slider, centre, 4 [N "
                                           "s/m]);\n"
                                           "scalar push = 10 [N];\n"
                                           "force P = force(slider, centre, ex, push, list());\n"
                                           "sensor x = slide.s;\n"
                                           "sensor v = transVelocity(base, ex, slider, centre);\n"
                                           "sensor spring = projectionF(K, slider, ex);\n"
                                           "sensor damper = projectionF(D, slider, ex);\n"
                                           "set ground = base;\n"
                                           "command run = constRK4(4 [s], 0.001 [s]);\n");
    ASSERT_TRUE(Run(text, {"x", "v", "spring", "damper"})) << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 4001u);
    const double k = 200, c = 4, m = 2, f = 10;
    const double w = std::sqrt(k / m), zeta = c / (2 * m * w), wd = w * std::sqrt(1 - zeta * zeta);
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double e = std::exp(-zeta * w * t);
        const double x = f / k * (1 - e * (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
        const double v = f / k * e * w / std::sqrt(1 - zeta * zeta) * std::sin(wd * t);
        EXPECT_NEAR(frames.values[i][0], x, 1e-8);
        EXPECT_NEAR(frames.values[i][1], v, 1e-7);
        EXPECT_NEAR(frames.values[i][2], -k * x, 1e-6);
        EXPECT_NEAR(frames.values[i][3], -c * v, 1e-6);
    }
    // After 4 s (e^(-ζωt) = e^-4) the slider sits within 2 % of F/k.
    EXPECT_NEAR(frames.values.back()[0], f / k, 0.02 * f / k);
}

// An arm turned about z at the origin by γ = ω t (ω = 1 rad/s) carries a 2 kg slider 0.5 m out along it, held
// by a spring of 400 N/m (free where it starts); gravity acts along -x, along the arm at t = 0. At rest, with
// every velocity zero (the drive's rate too: no centripetal load), the spring carries the slider's weight,
// s = -m g / k, and the arm stays at γ(0) = 0. The slider's centripetal load m ω² r = 1 N would move it by
// 2.5 mm.
TEST_F(MechanismDrives, AnArmDrivenAtARateRestsInStaticsWithItsSpringCarryingTheWeightAlone)
{
    const std::string text = "body base = body();\n"
                             "point A = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector axis = vector(0, 0, 1);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "body base < (A, axis, ex);\n"
                             "tensor small = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "body arm = body();\n"
                             "point armCentre = point(0.25 [m], 0 [m], 0 [m]);\n"
                             "node armCm = node(armCentre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP armMass = massNode(armCm, 1 [kg], small);\n"
                             "body arm < (armCentre, armCm, armMass);\n"
                             "body slider = body();\n"
                             "point centre = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "node sliderCm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP sliderMass = massNode(sliderCm, 2 [kg], small);\n"
                             "body slider < (centre, sliderCm, sliderMass);\n"
                             "joint hinge = rotational(base, arm, A, axis);\n"
                             "joint slide = translational(arm, slider, centre, ex);\n"
                             "force K = springTrans(arm, A, ex, slider, centre, 400 [N/m]);\n"
                             "function turn(t[s]) = 1 [rad/s] * #t;\n"
                             "motion drive = ideal2(turn, hinge.gamma, time);\n"
                             "sensor angle = hinge.gamma;\n"
                             "sensor s = slide.s;\n"
                             "vector down = vector(-1, 0, 0);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n";
    const auto v = Statics(text, {"angle", "s"});
    ASSERT_EQ(v.size(), 2u) << LastCode().first << "," << LastCode().second;
    EXPECT_NEAR(v[0], 0, 1e-9);
    EXPECT_NEAR(v[1], -2 * kGravity / 400, 1e-7);
}

// Slider a along x and slider b along z, 1 kg each, joined by a rod of 1 m between spheres at their centres
// and let go from x = 0.6 m, z = 0.8 m; gravity along -z. Neither slider turns, so the rod's rows follow the
// sliders' places alone. With x = sin q and z = cos q: q'' = g sin q, and the energy
// (v_a² + v_b²) / 2 + g z stays g · 0.8.
TEST_F(MechanismDrives, AnEllipticTrammelKeepsItsEnergyThoughNoBodyTurns)
{
    const std::string text = "body base = body(); body a = body(); body b = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ex, ez);\n"
                             "point pa = point(0.6 [m], 0 [m], 0 [m]);\n"
                             "point pb = point(0 [m], 0 [m], 0.8 [m]);\n"
                             "node na = node(pa, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node nb = node(pb, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor j = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP ma = massNode(na, 1 [kg], j);\n"
                             "MIP mb = massNode(nb, 1 [kg], j);\n"
                             "body a < (pa, na, ma);\n"
                             "body b < (pb, nb, mb);\n"
                             "joint ga = translational(base, a, pa, ex);\n"
                             "joint gb = translational(base, b, pb, ez);\n"
                             "joint rod = sphericalSpherical(a, pa, b, pb);\n"
                             "sensor va = transVelocity(base, ex, a, pa);\n"
                             "sensor vb = transVelocity(base, ez, b, pb);\n"
                             "sensor sb = gb.s;\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.6 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(Run(text, {"va", "vb", "sb"})) << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 6001u);
    // q'' = g sin q from q0 = asin 0.6 at rest, by RK4 at a tenth of the run's step.
    double q = std::asin(0.6), w = 0;
    const double h = 1e-5;
    std::size_t next = 0;
    for (int n = 0; next < frames.times.size(); ++n) {
        if (n % 10 == 0) {
            const std::size_t i = next++;
            SCOPED_TRACE(frames.times[i]);
            const std::vector<double>& got = frames.values[i];
            const double z = 0.8 + got[2];
            EXPECT_NEAR(z, std::cos(q), 1e-6);
            EXPECT_NEAR((got[0] * got[0] + got[1] * got[1]) / 2 + kGravity * z, kGravity * 0.8, 1e-6);
        }
        const auto f = [](double angle) { return kGravity * std::sin(angle); };
        const double k1q = w, k1w = f(q);
        const double k2q = w + h / 2 * k1w, k2w = f(q + h / 2 * k1q);
        const double k3q = w + h / 2 * k2w, k3w = f(q + h / 2 * k2q);
        const double k4q = w + h * k3w, k4w = f(q + h * k3q);
        q += h / 6 * (k1q + 2 * k2q + 2 * k3q + k4q);
        w += h / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
    }
}

// A 1 kg cart on a rail along x carries a 1 kg block in a slot along z, the block's centre 1 m below the cart's;
// 10 N pushes the block along x, gravity acts along -z. Neither body turns. The two move along x at 5 m/s²,
// the block falls in its slot, s = -g t² / 2, and the slot holds the block back by 5 N: on the cart, about its
// centre, that force along x at the block's depth gives the moment 5 (-1 + s) about y.
TEST_F(MechanismDrives, ASlotOnASlidingCartCarriesTheMomentOfTheBlocksPlace)
{
    const std::string text = "body base = body(); body cart = body(); body blk = body();\n"
                             "point pc = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (pc, ex, ey, ez);\n"
                             "point pb = point(0 [m], 0 [m], -1 [m]);\n"
                             "node nc = node(pc, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node nb = node(pb, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor j = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP mc = massNode(nc, 1 [kg], j);\n"
                             "MIP mb = massNode(nb, 1 [kg], j);\n"
                             "body cart < (nc, mc);\n"
                             "body blk < (pb, nb, mb);\n"
                             "joint rail = translational(base, cart, pc, ex);\n"
                             "joint slot = translational(cart, blk, pb, ez);\n"
                             "scalar push = 10 [N];\n"
                             "force P = force(blk, pb, ex, push, list());\n"
                             "sensor fall = slot.s;\n"
                             "sensor moment = projectionM(slot, cart, pc, ey);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"fall", "moment"})) << LastCode().first << "," << LastCode().second;
    ASSERT_EQ(frames.times.size(), 1001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double s = -kGravity * t * t / 2;
        EXPECT_NEAR(frames.values[i][0], s, 1e-9);
        EXPECT_NEAR(frames.values[i][1], 5 * (-1 + s), 1e-6);
    }
}

}  // namespace
