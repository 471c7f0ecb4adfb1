// The friction elements: the stick-slip law driven step by step against its discrete closed form,
// the stiffening near the deformation limit, the checks, the start of an element switched on during
// a run, the sense of the rotary friction's angle and rate, and the state record.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "mechanics/forces/Friction.h"
#include "model/core/RealTimePacing.h"
#include "tests/mechanics/forces/TwoBodyElement.h"

using namespace twobody;

namespace {

const std::string kSensors = R"(
sensor Fs = 10 [N];
sensor Fbig = 100 [N];
sensor Fneg = -1 [N];
sensor Fzero = 0 [N];
sensor Ms = 2 [N m];
)";

// Restores the model time after a test.
struct ModelTime {
    ModelTime() { currentModelTime = 0; }
    ~ModelTime() { currentModelTime = 0; }
};

dmsCalcFriction& Law(Element& s) { return *dynamic_cast<dmsCalcFriction*>(s.element); }

// Body 2 displaced by -x along the axis and moving at -v: relative displacement x, rate v.
Pose Along(double x, double v)
{
    Pose p;
    p.shift = {-x, 0, 0};
    p.v2 = {-v, 0, 0};
    return p;
}

}  // namespace

TEST(Friction, DrivenContactSticksUpToTheStaticLimitThenSlides)
{
    // k = 1000 N/m, F_s = 10 N, k_r = 1.3, driven at 0.01 m/s with steps of 0.01 s. The trapezoid
    // from the reset (previous velocity 0) gives x = 0.01 t - 0.00005 m; the friction -k x rises at
    // 10 N/s until the step after which x passes 0.013 m (t = 1.31 s), then holds -10 N.
    ModelTime time;
    Element s;
    ASSERT_EQ(s.Read(kSensors + "force S = transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 0 [N s/m]);"), 0);
    s.Place({});
    ASSERT_TRUE(s.element->Fixation());
    const double h = 0.01;
    for (int i = 1; i <= 150; ++i) {
        const double t = i * h;
        currentModelTime = t;
        ASSERT_TRUE(s.Evaluate(Along(0.01 * t, 0.01))) << t;
        double expected = -1000 * (0.01 * t - 0.00005);
        if (i == 131)
            expected = -13;
        else if (i > 131)
            expected = -10;
        EXPECT_NEAR(s.On(0).force.x, expected, 1e-9) << t;
        EXPECT_NEAR(s.On(1).force.x, -expected, 1e-9) << t;
        // A trial that is thrown away changes nothing.
        const double before = Law(s).deformation;
        Law(s).StepNotification(true);
        EXPECT_EQ(Law(s).deformation, before);
        Law(s).StepNotification(false);
        EXPECT_EQ(Law(s).slipping, i >= 131) << t;
    }
    // Sliding on, every step sets the deformation back to F_s / k.
    EXPECT_NEAR(Law(s).deformation, 0.01, 1e-15);
    // The motion reverses: the deformation falls within 0.01 m and the contact sticks again.
    currentModelTime = 1.51;
    ASSERT_TRUE(s.Evaluate(Along(1.5, -0.01)));
    Law(s).StepNotification(false);
    EXPECT_FALSE(Law(s).slipping);
    currentModelTime = 1.52;
    ASSERT_TRUE(s.Evaluate(Along(1.5, -0.01)));
    EXPECT_NEAR(s.On(0).force.x, -1000 * (0.01 - 0.0001), 1e-9);
}

TEST(Friction, DeformationLimitStiffensTheContact)
{
    // d0 = 1 mm: at 0.9 mm the force is ten times the linear one, beyond it the slope is -100 k.
    struct Case {
        double x;
        double force;
    };
    const Case cases[] = {
        {0.0009, -10 * 1000 * 0.0009},
        {0.0005, -1000 * 0.0005 * 0.001 / 0.0005},
        {0.00095, -100 * 1000 * (0.00095 - 0.00081)},
        {-0.00099, -100 * 1000 * (-0.00099 + 0.00081)},
    };
    ModelTime time;
    for (const Case& c : cases) {
        Element s;
        ASSERT_EQ(s.Read(kSensors + "force S = transFrict(B1, P1, B2, V, Fbig, 1000 [N/m], 0 [N s/m], d0 = 1 [mm]);"),
                  0);
        s.Place(Along(c.x, 0));
        ASSERT_TRUE(Law(s).Reset());
        ASSERT_TRUE(s.element->ComputeForces());
        EXPECT_NEAR(s.On(0).force.x, c.force, 1e-9) << c.x;
    }
}

TEST(Friction, SlidingFrictionFromTheSensor)
{
    ModelTime time;
    {
        Element s;
        ASSERT_EQ(s.Read(kSensors + "force S = transFrict(B1, P1, B2, V, Fneg, 1000 [N/m], 0 [N s/m]);"), 0);
        FlushedMessages messages;
        EXPECT_FALSE(s.Evaluate(Along(0.001, 0)));
        EXPECT_TRUE(messages.Contains("значение не должно быть отрицательным"));
    }
    {
        // Zero sliding friction: nothing beyond the slack in either state.
        Element s;
        ASSERT_EQ(s.Read(kSensors + "force S = transFrict(B1, P1, B2, V, Fzero, 1000 [N/m], 0 [N s/m]);"), 0);
        s.Place(Along(0.001, 0));
        ASSERT_TRUE(Law(s).Reset());
        for (const bool slipping : {false, true}) {
            Law(s).slipping = slipping;
            ASSERT_TRUE(s.element->ComputeForces());
            EXPECT_LE(std::abs(s.On(0).force.x), 1e-8);
        }
    }
    {
        // Damping c = 2 N s/m while sticking: -k x - c v.
        Element s;
        ASSERT_EQ(s.Read(kSensors + "force S = transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 2 [N s/m]);"), 0);
        s.Place(Along(0.002, 0));
        ASSERT_TRUE(Law(s).Reset());
        ASSERT_TRUE(s.Evaluate(Along(0.002, 0.5)));
        EXPECT_NEAR(s.On(0).force.x, -2 - 1, 1e-9);
        EXPECT_TRUE(s.element->IsBalanced());
    }
}

TEST(Friction, ElementSwitchedOnDuringARunStartsFromThatMoment)
{
    // Off at first; switched on at t = 2 s with the frames 3 mm apart: the deformation starts at
    // 3 mm and only the 0.1 s that follow are integrated: x = 0.003 + 0.1 (0.01 + 0) / 2.
    ModelTime time;
    Element s;
    ASSERT_EQ(s.Read(kSensors + "force S = transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 0 [N s/m], work = off:);"), 0);
    EXPECT_FALSE(s.element->IsActive());
    EXPECT_FALSE(Law(s).enabled);
    currentModelTime = 2;
    s.Place(Along(0.003, 0.01));
    ASSERT_TRUE(s.element->SetActive(true));
    EXPECT_TRUE(Law(s).enabled);
    EXPECT_NEAR(Law(s).deformation, 0.003, 1e-15);
    EXPECT_EQ(Law(s).previousTime, 2.0);
    currentModelTime = 2.1;
    ASSERT_TRUE(s.Evaluate(Along(0.004, 0.01)));
    EXPECT_NEAR(s.On(0).force.x, -1000 * 0.0035, 1e-9);
}

TEST(Friction, RotaryFrictionMeasuresAngleAndRateInOneSense)
{
    // Body 1 turned by 0.01 rad about the axis and turning on at 0.1 rad/s: both count positive,
    // and the moment on body 1 is -k x along the axis.
    ModelTime time;
    Element s;
    ASSERT_EQ(s.Read(kSensors + "force S = rotFrict(B1, P1, B2, VZ, Ms, 100 [N m/rad], 0 [N m s/rad]);"), 0);
    ASSERT_TRUE(s.element->ComputeForces());
    s.b1->Motion().globalFrame = CoordinateFrame{};
    s.b1->Motion().globalFrame.axes = Turn({0, 0, 1}, 0.01);
    s.b2->Motion().globalFrame = CoordinateFrame{};
    s.element->UpdateAttachmentPoints();
    s.element->Block(0).SetVelocities({}, {0, 0, 0.1});
    s.element->Block(1).SetVelocities({}, {});
    double x = 0;
    double v = 0;
    ASSERT_TRUE(Law(s).RelativeDisplacement(x));
    ASSERT_TRUE(Law(s).RelativeVelocity(v));
    EXPECT_NEAR(x, 0.01, 1e-12);
    EXPECT_NEAR(v, 0.1, 1e-12);
    ASSERT_TRUE(Law(s).Reset());
    currentModelTime = 0.02;
    ASSERT_TRUE(s.element->ComputeForces());
    // x = 0.01 + 0.02 (0.1 + 0) / 2 = 0.011 rad.
    ExpectVector(s.On(0).moment, {0, 0, -1.1}, 1e-9, "body 1");
    ExpectVector(s.On(1).moment, {0, 0, 1.1}, 1e-9, "body 2");
}

TEST(Friction, Checks)
{
    struct Case {
        const char* element;
        const char* message;  // empty: read without a message
    };
    const Case cases[] = {
        {"transFrict(B1, P1, B2, V, Ms, 1000 [N/m], 0 [N s/m])", "предельная сила/момент трения имеет некорректную"},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N], 0 [N s/m])", "жесткость упругой деформации в точке контакта имеет"},
        {"transFrict(B1, P1, B2, V, Fs, 0 [N/m], 0 [N s/m])", "должна быть больше нуля"},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N/m], -1 [N s/m])", "демпфирования должен быть неотрицательным"},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 1 [N])", "демпфирования имеет некорректную размерность"},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 5e-9 [N s/m])", ""},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 0 [N s/m], k_r = 0.99999999)", ""},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 0 [N s/m], k_r = 0.9999999)", "должен быть больше или равен 1"},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 0 [N s/m], k_r = 1 [m])", "должен быть безразмерным"},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 0 [N s/m], d0 = 1 [s])", "должен иметь размерность"},
        {"transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 0 [N s/m], d0 = 0 [m])", "должен быть положительным"},
        {"rotFrict(B1, P1, B2, V, Fs, 100 [N m/rad], 0 [N m s/rad])", "предельная сила/момент трения имеет"},
        {"rotFrict(B1, P1, B2, V, Ms, 100 [N m/rad], 0 [N m s/rad], g0 = 5 [deg])", ""},
    };
    for (const Case& c : cases) {
        Element s;
        FlushedMessages messages;
        const int rc = s.Read(kSensors + "force S = " + c.element + ";");
        if (*c.message == '\0') {
            EXPECT_EQ(rc, 0) << c.element;
        } else {
            EXPECT_NE(rc, 0) << c.element;
            EXPECT_TRUE(messages.Contains(c.message)) << c.element;
        }
    }
    Element s;
    ASSERT_EQ(s.Read(kSensors + "force S = transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 5e-9 [N s/m]);"), 0);
    EXPECT_FALSE(Law(s).dampingOn);
}

TEST(Friction, StateRecordRoundTripsAndAShortOneChangesNothing)
{
    ModelTime time;
    Element s;
    ASSERT_EQ(s.Read(kSensors + "force S = transFrict(B1, P1, B2, V, Fs, 1000 [N/m], 0 [N s/m]);"), 0);
    s.Place({});
    Law(s).slipping = true;
    Law(s).deformation = 0.004;
    Law(s).previousVelocity = -0.2;
    Law(s).previousTime = 1.5;
    std::vector<std::uint8_t> record;
    s.element->SaveState(record);
    Law(s).slipping = false;
    Law(s).deformation = 0;
    Law(s).previousTime = 0;
    std::size_t offset = 0;
    s.element->RestoreState(record, offset);
    EXPECT_EQ(offset, record.size());
    EXPECT_TRUE(Law(s).slipping);
    EXPECT_EQ(Law(s).deformation, 0.004);
    EXPECT_EQ(Law(s).previousVelocity, -0.2);
    EXPECT_EQ(Law(s).previousTime, 1.5);

    std::vector<std::uint8_t> shortRecord(record.begin(), record.end() - 3);
    Law(s).deformation = 0.001;
    offset = 0;
    EXPECT_THROW(s.element->RestoreState(shortRecord, offset), std::runtime_error);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(Law(s).deformation, 0.001);
}

TEST(Friction, BalancedAtRandomPosesAndVelocities)
{
    ModelTime time;
    std::mt19937 random(9);
    std::uniform_real_distribution<double> any(-1, 1);
    for (const char* statement : {"force S = transFrict(B1, P2, B2, VY, Fbig, 1000 [N/m], 2 [N s/m], d0 = 1 [m]);",
                                  "force S = rotFrict(B1, P2, B2, VY, Ms, 100 [N m/rad], 1 [N m s/rad]);"}) {
        Element s;
        ASSERT_EQ(s.Read(kSensors + statement), 0) << statement;
        for (int k = 0; k < 20; ++k) {
            Pose p;
            p.shift = {0.01 * any(random), 0.01 * any(random), 0.01 * any(random)};
            p.turn = Turn(Vector3{0.36, 0.48, 0.8}, 0.1 * any(random));
            p.v1 = {any(random), any(random), any(random)};
            p.v2 = {any(random), any(random), any(random)};
            p.w1 = {any(random), any(random), any(random)};
            p.w2 = {any(random), any(random), any(random)};
            currentModelTime = 0.001 * k;
            ASSERT_TRUE(s.Evaluate(p)) << statement;
            EXPECT_TRUE(s.element->IsBalanced()) << statement << " pose " << k;
            Law(s).StepNotification(false);
        }
    }
}
