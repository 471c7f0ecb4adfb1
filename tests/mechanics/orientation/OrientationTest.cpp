// Orientation objects read from model text and their angle sensors: every sequence read back from a
// rotation built of its own three turns, the singular band with its bounds, the rebuild rules, and the
// time derivatives, gradient rows and acceleration terms against hand values and central differences
// of the angles along turning bodies.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <string>

#include "base/MessageLog.h"
#include "geometry/construction/Node.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/orientation/OrientationAngles.h"
#include "mechanics/orientation/dmsOrientation.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/mechanics/orientation/OrientationCases.h"

namespace {

using Mekvora::Orientation::ElementaryRotation;
using Mekvora::Orientation::IsSingularKey;
using Mekvora::Orientation::RotationSequence;
using orientationcases::AxisRotation;
using orientationcases::kAxisFlags;
using orientationcases::kSequences;
using orientationcases::Number;
using orientationcases::Turns;

constexpr double kPi = std::numbers::pi;

template <int J, int K, int L>
void ReadBack(double a, double b, double c)
{
    const Matrix3 R = Turns({J, K, L}, a, b, c);
    using S = RotationSequence<J, K, L>;
    const std::string name = std::to_string(J) + std::to_string(K) + std::to_string(L);
    EXPECT_NEAR(S::template Angle<0>(R), a, 1e-12) << name;
    EXPECT_NEAR(S::template Angle<1>(R), b, 1e-12) << name;
    EXPECT_NEAR(S::template Angle<2>(R), c, 1e-12) << name;
    EXPECT_FALSE(IsSingularKey(S::Key(R))) << name;
}

template <int J, int K, int L>
void ReadBackTable()
{
    constexpr bool proper = J == L;
    // Middle angles inside the sequence's range: [0, π] for a proper one, [−π/2, π/2] for three axes.
    const double cases[][3] = {{0.2, 0.3, 0.4}, {-2.5, 1.2, 3.0}, {3.1, proper ? 2.9 : -1.4, -0.7}, {-0.01, 0.5, -3.1}};
    for (const auto& c : cases)
        ReadBack<J, K, L>(c[0], c[1], c[2]);
}

TEST(OrientationAngles, EverySequenceReadsBackItsOwnTurns)
{
    ReadBackTable<0, 1, 0>();
    ReadBackTable<0, 2, 0>();
    ReadBackTable<1, 0, 1>();
    ReadBackTable<1, 2, 1>();
    ReadBackTable<2, 0, 2>();
    ReadBackTable<2, 1, 2>();
    ReadBackTable<0, 1, 2>();
    ReadBackTable<0, 2, 1>();
    ReadBackTable<1, 0, 2>();
    ReadBackTable<1, 2, 0>();
    ReadBackTable<2, 0, 1>();
    ReadBackTable<2, 1, 0>();
}

TEST(OrientationAngles, ZYXOfTheThreeTurnsGivesThem)
{
    // Rz(0.2)·Ry(0.3)·Rx(0.4) written out by hand from the elementary matrices.
    const double c1 = std::cos(0.2), s1 = std::sin(0.2), c2 = std::cos(0.3), s2 = std::sin(0.3), c3 = std::cos(0.4),
                 s3 = std::sin(0.4);
    const Matrix3 R{{c1 * c2, c1 * s2 * s3 - s1 * c3, c1 * s2 * c3 + s1 * s3, s1 * c2, s1 * s2 * s3 + c1 * c3,
                     s1 * s2 * c3 - c1 * s3, -s2, c2 * s3, c2 * c3}};
    using S = RotationSequence<2, 1, 0>;
    EXPECT_NEAR(S::Angle<0>(R), 0.2, 1e-14);
    EXPECT_NEAR(S::Angle<1>(R), 0.3, 1e-14);
    EXPECT_NEAR(S::Angle<2>(R), 0.4, 1e-14);
}

TEST(OrientationAngles, TheSingularBandIncludesItsBounds)
{
    const struct {
        double key;
        bool singular;
    } cases[] = {{1.0, true},         {-1.0, true},         {1 - 5e-9, true},
                 {-(1 - 5e-9), true}, {1 + 5e-9, true},     {1 - 0.99999e-8, true},
                 {1 - 2e-8, false},   {-(1 - 2e-8), false}, {0.5, false},
                 {0.0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSingularKey(c.key), c.singular) << c.key;
}

class Orientation : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }
    void TearDown() override
    {
        if (fixed_)
            store->ReleaseModel();
        fixed_ = false;
        JointTest::TearDown();
    }

    static std::string Declaration(const std::string& name, const std::array<int, 3>& s,
                                   const std::string& nodes = "N1, N2")
    {
        return "sensor_array " + name + " = orientation(" + nodes + ", " + kAxisFlags[s[0]] + ", " + kAxisFlags[s[1]] +
               ", " + kAxisFlags[s[2]] + ");\n";
    }

    // The messages logged so far, for a failure's report.
    static std::string Log()
    {
        std::string out;
        for (const LogMessage& m : MessageLog::instance().entries())
            out += "(" + std::to_string(m.group) + "," + std::to_string(m.code) + ") " + m.text + "\n";
        return out;
    }

    dmsOrientation* Object(const std::string& name) { return dynamic_cast<dmsOrientation*>(Find(name)); }

    static double Measure(dmsSensor* sensor, bool* valid = nullptr)
    {
        sensor->Invalidate();
        sensor->Refresh();
        double v = 0;
        const bool ok = sensor->Value(v);
        if (valid)
            *valid = ok;
        return v;
    }

    // The last (group, code) logged since before, (0, 0) when none was.
    std::pair<int, int> LastSince(std::uint64_t before) const
    {
        if (messageCount() == before)
            return {0, 0};
        const LogMessage& last = MessageLog::instance().entries().back();
        return {last.group, last.code};
    }

    // Nodes N1 on A and N2 on B (N1 turned in A by a fixed rotation vector) and an orientation object
    // per sequence, "O0" … "O11"; the model is fixed.
    void FixTwelve()
    {
        std::string text = Scene() + "node N1 = node(O, 0.3 [rad], -0.2 [rad], 0.5 [rad]);\n"
                                     "node N2 = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                                     "body A < (N1);\nbody B < (N2);\nset ground = G;\n";
        for (std::size_t s = 0; s < kSequences.size(); ++s)
            text += Declaration("O" + std::to_string(s), kSequences[s]);
        ASSERT_EQ(Read(text), 0);
        n1 = dynamic_cast<dmsNode*>(Find("N1"));
        A = Body("A");
        B = Body("B");
        ASSERT_NE(n1, nullptr);
        ASSERT_TRUE(store->FixModel()) << Log();
        fixed_ = true;
    }

    // Puts the bodies at their frames and rates; the nodes follow at the next read.
    static void Place(dmsBody* body, const Matrix3& axes, const Vector3& w, const Vector3& alpha)
    {
        body->Motion().globalFrame.axes = axes;
        body->Motion().angularVelocity = w;
        body->Motion().angularAcceleration = alpha;
    }
    static void Moved()
    {
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->MarkLevelChanged(2);
    }

    dmsNode* n1 = nullptr;
    dmsBody* A = nullptr;
    dmsBody* B = nullptr;
    bool fixed_ = false;
};

TEST_F(Orientation, TheObjectMakesThreeRadianSensorsNamedByAngle)
{
    ASSERT_EQ(Read(Scene() +
                   "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "node N2 = node(P, 0 [rad], 0 [rad], 0.7 [rad]);\n" +
                   Declaration("Ori", {2, 1, 0})),
              0)
        << Log();
    dmsOrientation* q = Object("Ori");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetTargetType(), typecode::SENSOR);
    const char* names[3] = {"fiI", "fiJ", "fiK"};
    const double expected[3] = {0.7, 0.0, 0.0};  // a turn about node 1's z axis is the first z-y-x angle
    for (int i = 0; i < 3; ++i) {
        auto* s = dynamic_cast<AngleThreeRotationBase*>(q->FindChild(names[i]));
        ASSERT_NE(s, nullptr) << names[i];
        EXPECT_EQ(s, q->Sensor(i));
        EXPECT_EQ(s->AngleIndex(), i);
        EXPECT_EQ(s->VariableUnit().exponents[kAngle], 1);
        EXPECT_TRUE(s->IsInternal());
        bool valid = false;
        EXPECT_NEAR(Measure(s, &valid), expected[i], 1e-12) << names[i];
        EXPECT_TRUE(valid);
        // Free nodes: an angle, but no derivatives and no equation.
        EXPECT_EQ(s->DerivativeCount(), 0);
        EXPECT_FALSE(s->IsEquationSubject());
        double d = 5;
        EXPECT_FALSE(s->FirstDerivative(d));
        EXPECT_EQ(d, 5);
    }
}

TEST_F(Orientation, ATurnAboutZGivesTheFirstZYXAngleOverTheWholeCircle)
{
    for (double theta : {-3.0, -1.0, 0.5, 2.0, kPi}) {
        TearDown();
        SetUp();
        ASSERT_EQ(Read(Scene() +
                       "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "node N2 = node(P, 0 [rad], 0 [rad], " +
                       Number(theta) + " [rad]);\n" + Declaration("Ori", {2, 1, 0})),
                  0);
        dmsOrientation* q = Object("Ori");
        ASSERT_NE(q, nullptr);
        EXPECT_NEAR(Measure(q->Sensor(0)), theta, 1e-6) << theta;
        EXPECT_NEAR(Measure(q->Sensor(1)), 0.0, 1e-12) << theta;
        EXPECT_NEAR(Measure(q->Sensor(2)), 0.0, 1e-12) << theta;
    }
}

TEST_F(Orientation, IdenticalFramesGiveZeroForThreeAxesAndNoValueForAProperSequence)
{
    ASSERT_EQ(Read(Scene() +
                   "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "node N2 = node(P, 0 [rad], 0 [rad], 0 [rad]);\n" +
                   Declaration("XYZ", {0, 1, 2}) + Declaration("XYX", {0, 1, 0})),
              0);
    for (int i = 0; i < 3; ++i) {
        bool valid = false;
        EXPECT_NEAR(Measure(Object("XYZ")->Sensor(i), &valid), 0.0, 1e-15);
        EXPECT_TRUE(valid) << i;
        EXPECT_EQ(Measure(Object("XYX")->Sensor(i), &valid), 0.0);  // the value it started with
        EXPECT_FALSE(valid) << i;
    }
}

// Node 2 turned about node 1's y axis by π/2 (singular for x-y-z) and by π/2 − 1e-3.
TEST_F(Orientation, XYZIsSingularAtAQuarterTurnAboutY)
{
    const struct {
        double angle;
        bool valid;
    } cases[] = {{kPi / 2, false}, {kPi / 2 - 1e-3, true}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        char text[200];
        std::snprintf(text, sizeof text, "node N2 = node(P, 0 [rad], %.17g [rad], 0 [rad]);\n", c.angle);
        ASSERT_EQ(
            Read(Scene() + "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n" + text + Declaration("Ori", {0, 1, 2})),
            0);
        for (int i = 0; i < 3; ++i) {
            bool valid = false;
            const double v = Measure(Object("Ori")->Sensor(i), &valid);
            EXPECT_EQ(valid, c.valid) << c.angle << " " << i;
            if (c.valid && i == 1) {
                EXPECT_NEAR(v, kPi / 2 - 1e-3, 1e-9);
            }
        }
    }
}

TEST_F(Orientation, EqualConsecutiveAxesAreRefusedAndLeaveNoSensors)
{
    const std::array<int, 3> bad[] = {{0, 0, 1}, {0, 1, 1}};
    for (const auto& s : bad) {
        TearDown();
        SetUp();
        const std::uint64_t before = messageCount();
        Read(Scene() +
             "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
             "node N2 = node(P, 0 [rad], 0 [rad], 0 [rad]);\n" +
             Declaration("Ori", s));
        bool found = false;
        const auto& entries = MessageLog::instance().entries();
        const std::size_t fresh = std::min<std::size_t>(entries.size(), messageCount() - before);
        for (std::size_t i = entries.size() - fresh; i < entries.size(); ++i)
            found = found || (entries[i].group == 20 && entries[i].code == 56);
        EXPECT_TRUE(found);
        if (dmsOrientation* q = Object("Ori")) {
            EXPECT_EQ(q->Sensor(0), nullptr);
            EXPECT_EQ(q->FindChild("fiJ"), nullptr);
            // A check of the object without its sensors fails with a message, never touches them.
            const std::uint64_t mark = messageCount();
            EXPECT_FALSE(q->Verify());
            EXPECT_EQ(LastSince(mark), (std::pair<int, int>{5, 1}));
        }
    }
}

// An object without its parameters: rebuild and check fail with a message and touch no sensor.
TEST_F(Orientation, AMissingParameterIsReportedNotFollowed)
{
    auto* bare = new dmsOrientation();
    root->AddChild(bare, true, true);
    std::uint64_t before = messageCount();
    EXPECT_FALSE(bare->Update());
    EXPECT_EQ(LastSince(before), (std::pair<int, int>{5, 1}));
    EXPECT_EQ(bare->Sensor(0), nullptr);
    before = messageCount();
    EXPECT_FALSE(bare->Verify());
    EXPECT_EQ(LastSince(before), (std::pair<int, int>{5, 1}));
}

// A sensor deleted on its own: the check reports the object incomplete, a rebuild makes all three again.
TEST_F(Orientation, ASensorDeletedOnItsOwnIsNotFollowed)
{
    ASSERT_EQ(Read(Scene() +
                   "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "node N2 = node(P, 0 [rad], 0.4 [rad], 0 [rad]);\n" +
                   Declaration("Ori", {0, 1, 2})),
              0);
    dmsOrientation* q = Object("Ori");
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(store->DeleteObject(q->Sensor(1)));
    EXPECT_EQ(q->FindChild("fiJ"), nullptr);
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(q->Verify());
    EXPECT_EQ(LastSince(before), (std::pair<int, int>{5, 1}));
    ASSERT_TRUE(q->Update());
    ASSERT_NE(q->Sensor(1), nullptr);
    EXPECT_EQ(q->FindChild("fiJ"), q->Sensor(1));
    EXPECT_NEAR(Measure(q->Sensor(1)), 0.4, 1e-12);
}

// A node deleted from the store under an orientation, before anything checks the object again: the store
// empties the object's slot, and the sensors, which kept the node from their last check, measure nothing
// (no body, no rates, no row, no frame, no value) and a derivative of one, checked again, is refused with
// (20,1). They followed the node that went and read the freed node.
TEST_F(Orientation, ANodeDeletedUnderTheSensorsIsNotFollowed)
{
    for (const char* deleted : {"N1", "N2"}) {
        SCOPED_TRACE(deleted);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(Scene() +
                       "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "node N2 = node(P, 0 [rad], 0.4 [rad], 0 [rad]);\n"
                       "body A < (N1);\nbody B < (N2);\n" +
                       Declaration("Ori", {2, 1, 0}) + "sensor d = derivative(Ori.fiI);\n"),
                  0)
            << Log();
        dmsOrientation* q = Object("Ori");
        ASSERT_NE(q, nullptr);
        ASSERT_NE(q->Sensor(0), nullptr);
        EXPECT_EQ(q->Sensor(0)->DerivativeCount(), 2);
        auto* d = dynamic_cast<dmsSensor*>(Find("d"));
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(store->DeleteObject(Find(deleted)));
        const int gone = deleted[1] == '1' ? 0 : 1;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            AngleThreeRotationBase* sensor = q->Sensor(i);
            ASSERT_NE(sensor, nullptr);
            EXPECT_EQ(sensor->DerivativeCount(), 0);
            EXPECT_FALSE(sensor->IsEquationSubject());
            EXPECT_EQ(sensor->MeasuredBody(gone), nullptr);
            SensorFrame frame;
            EXPECT_FALSE(sensor->MeasuredFrame(gone, frame));
            double rate = 0;
            EXPECT_FALSE(sensor->FirstDerivative(rate));
            double rows[12] = {};
            EXPECT_FALSE(sensor->FillJacobian(rows));
            bool valid = true;
            Measure(sensor, &valid);
            EXPECT_FALSE(valid);
        }
        const std::uint64_t before = messageCount();
        EXPECT_FALSE(d->Verify());
        EXPECT_EQ(LastSince(before), (std::pair<int, int>{20, 1}));
    }
}

TEST_F(Orientation, ARebuildRemakesTheSensorsUnlessOneIsInUse)
{
    ASSERT_EQ(Read(Scene() +
                   "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "node N2 = node(P, 0 [rad], 0.4 [rad], 0 [rad]);\n"
                   "body A < (N1);\nbody B < (N2);\n" +
                   Declaration("Ori", {0, 1, 2})),
              0);
    dmsOrientation* q = Object("Ori");
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->Update());
    AngleThreeRotationBase* middle = q->Sensor(1);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(q->FindChild("fiJ"), middle);
    EXPECT_NEAR(Measure(middle), 0.4, 1e-12);  // shown at once, before any cache stamp

    ASSERT_EQ(Read("sensor s = derivative(Ori.fiJ);\n"), 0) << Log();
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(q->Update());
    EXPECT_EQ(LastSince(before), (std::pair<int, int>{20, 55}));
    EXPECT_EQ(q->Sensor(1), middle);
    EXPECT_EQ(q->FindChild("fiJ"), middle);
}

// Hand values: body 1 at rest with identity axes, body 2 with ω2 = (0.1, −0.2, 0.3) and
// α2 = (0.05, 0, −0.1), node 2 at the given angles of z-y-x or of x-y-x.
TEST_F(Orientation, DerivativesMatchTheHandValues)
{
    ASSERT_EQ(Read(Scene() +
                   "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "node N2 = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "body A < (N1);\nbody B < (N2);\nset ground = G;\n" +
                   Declaration("ZYX", {2, 1, 0}) + Declaration("XYX", {0, 1, 0})),
              0);
    ASSERT_TRUE(store->FixModel()) << Log();
    fixed_ = true;
    A = Body("A");
    B = Body("B");
    ASSERT_TRUE(A && B);
    const struct {
        const char* name;
        std::array<int, 3> s;
        double angles[3];
        double first[3];
        double second[3];
    } cases[] = {
        {"ZYX", {2, 1, 0}, {0.4, 0.2, -0.3}, {0.302883, -0.223154, 0.014512}, {-0.107670, -0.023779, -0.022631}},
        {"XYX", {0, 1, 0}, {0.4, 1.0, -0.3}, {0.327430, -0.067387, -0.420932}, {0.038736, 0.077035, 0.065024}},
    };
    for (const auto& c : cases) {
        Place(A, Matrix3::identity(), {}, {});
        Place(B, Turns(c.s, c.angles[0], c.angles[1], c.angles[2]), {0.1, -0.2, 0.3}, {0.05, 0, -0.1});
        Moved();
        dmsOrientation* q = Object(c.name);
        for (int i = 0; i < 3; ++i) {
            AngleThreeRotationBase* s = q->Sensor(i);
            EXPECT_EQ(s->DerivativeCount(), 2);
            EXPECT_NEAR(Measure(s), c.angles[i], 1e-12) << c.name << i;
            double d1 = 0, d2 = 0;
            ASSERT_TRUE(s->FirstDerivative(d1));
            ASSERT_TRUE(s->SecondDerivative(d2));
            EXPECT_NEAR(d1, c.first[i], 1e-6) << c.name << i;
            EXPECT_NEAR(d2, c.second[i], 1e-6) << c.name << i;
        }
    }
}

// The gradient rows of z-y-x with node 1 on the global axes and R = Rz(0.2)·Ry(0.3)·Rx(0.4), and the
// acceleration terms with one body turning.
TEST_F(Orientation, GradientRowsAndAccelerationTermsMatchTheHandValues)
{
    ASSERT_EQ(Read(Scene() +
                   "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "node N2 = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "body A < (N1);\nbody B < (N2);\nset ground = G;\n" +
                   Declaration("ZYX", {2, 1, 0})),
              0);
    ASSERT_TRUE(store->FixModel()) << Log();
    fixed_ = true;
    A = Body("A");
    B = Body("B");
    ASSERT_TRUE(A && B);
    const double g[3][3] = {{-0.30317, -0.061456, -1}, {0.198669, -0.980067, 0}, {-1.025886, -0.207957, 0}};
    const struct {
        Vector3 w1, w2;
        double terms[3];
    } motions[] = {{{0.5, -0.2, 0.3}, {}, {-0.185856, -0.197814, -0.178874}},
                   {{}, {0.1, 0.2, 0.3}, {0.045252, -0.047191, 0.071027}},
                   {{0.4, 0.4, 0.4}, {0.4, 0.4, 0.4}, {0, 0, 0}}};
    dmsOrientation* q = Object("ZYX");
    for (const auto& m : motions) {
        Place(A, Matrix3::identity(), m.w1, {});
        Place(B, Turns({2, 1, 0}, 0.2, 0.3, 0.4), m.w2, {});
        Moved();
        for (int i = 0; i < 3; ++i) {
            AngleThreeRotationBase* s = q->Sensor(i);
            EXPECT_EQ(s->MeasuredBody(0), A);
            EXPECT_EQ(s->MeasuredBody(1), B);
            double rows[12];
            std::fill(std::begin(rows), std::end(rows), 7.0);
            ASSERT_TRUE(s->FillJacobian(rows));
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(rows[k], 0.0);
                EXPECT_EQ(rows[6 + k], 0.0);
                EXPECT_NEAR(rows[3 + k], g[i][k], 1e-5) << i << k;
                EXPECT_NEAR(rows[9 + k], -g[i][k], 1e-5) << i << k;
            }
            double term = 0;
            ASSERT_TRUE(s->FillAccelerationTerm(term));
            EXPECT_NEAR(term, m.terms[i], 1e-6) << i;
        }
    }
}

// At a singular orientation the rows, the term and the derivatives are refused and nothing is written.
TEST_F(Orientation, SingularOrientationsWriteNothing)
{
    ASSERT_EQ(Read(Scene() +
                   "node N1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "node N2 = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "body A < (N1);\nbody B < (N2);\nset ground = G;\n" +
                   Declaration("XYZ", {0, 1, 2}) + Declaration("ZYZ", {2, 1, 2})),
              0);
    ASSERT_TRUE(store->FixModel()) << Log();
    fixed_ = true;
    A = Body("A");
    B = Body("B");
    ASSERT_TRUE(A && B);
    const struct {
        const char* name;
        Matrix3 R;
    } cases[] = {
        {"XYZ", ElementaryRotation(1, kPi / 2)}, {"ZYZ", Matrix3::identity()}, {"ZYZ", ElementaryRotation(0, kPi)}};
    for (const auto& c : cases) {
        Place(A, Matrix3::identity(), {0.1, 0.2, 0.3}, {});
        Place(B, c.R, {-0.3, 0.1, 0.2}, {});
        Moved();
        for (int i = 0; i < 3; ++i) {
            AngleThreeRotationBase* s = Object(c.name)->Sensor(i);
            double rows[12];
            std::fill(std::begin(rows), std::end(rows), 7.0);
            double d = 7, term = 7;
            EXPECT_FALSE(s->FillJacobian(rows));
            EXPECT_FALSE(s->FillAccelerationTerm(term));
            EXPECT_FALSE(s->FirstDerivative(d));
            EXPECT_FALSE(s->SecondDerivative(d));
            EXPECT_EQ(d, 7);
            EXPECT_EQ(term, 7);
            for (double r : rows)
                EXPECT_EQ(r, 7);
        }
    }
}

// Both bodies turn about fixed skew axes, φ(t) = φ0 + w t + a t²/2, node 1 sits turned in body 1. For all
// 36 sensors: the first and second derivatives against central differences of the angle along the
// motion, the gradient row against the first derivative and the acceleration term against the second
// derivative of a motion without angular accelerations.
TEST_F(Orientation, RatesMatchCentralDifferencesForEveryInstance)
{
    FixTwelve();
    const Vector3 n1Axis = Vector3{1, 2, 2} * (1.0 / 3.0), n2Axis = Vector3{-2, 1, 2} * (1.0 / 3.0);
    const Matrix3 start1 = Turns({2, 1, 0}, 0.3, -0.4, 0.2), start2 = Turns({0, 1, 2}, 1.1, 0.35, -0.8);
    struct Turn {
        double phi0, w, a;
    };
    const auto placeAt = [&](double t, const Turn& t1, const Turn& t2) {
        const double p1 = t1.phi0 + t1.w * t + 0.5 * t1.a * t * t, p2 = t2.phi0 + t2.w * t + 0.5 * t2.a * t * t;
        Place(A, AxisRotation(n1Axis, p1) * start1, n1Axis * (t1.w + t1.a * t), n1Axis * t1.a);
        Place(B, AxisRotation(n2Axis, p2) * start2, n2Axis * (t2.w + t2.a * t), n2Axis * t2.a);
        Moved();
    };
    const Turn t1{0.1, 0.7, -0.4}, t2{-0.2, -0.5, 0.9};
    const double h = 1e-4;
    int checked = 0;
    for (std::size_t q = 0; q < kSequences.size(); ++q) {
        dmsOrientation* o = Object("O" + std::to_string(q));
        for (int i = 0; i < 3; ++i) {
            AngleThreeRotationBase* s = o->Sensor(i);
            for (double t : {0.0, 0.6}) {
                double v[3];
                for (int k = 0; k < 3; ++k) {
                    placeAt(t + (k - 1) * h, t1, t2);
                    bool valid = false;
                    v[k] = Measure(s, &valid);
                    ASSERT_TRUE(valid);
                }
                // No angle jumps by 2π inside the stencil here.
                ASSERT_LT(std::fabs(v[2] - v[0]), 1.0);
                placeAt(t, t1, t2);
                double d1 = 0, d2 = 0;
                ASSERT_TRUE(s->FirstDerivative(d1));
                ASSERT_TRUE(s->SecondDerivative(d2));
                const double fd1 = (v[2] - v[0]) / (2 * h), fd2 = (v[2] - 2 * v[1] + v[0]) / (h * h);
                EXPECT_NEAR(d1, fd1, 1e-6 * std::max(1.0, std::fabs(fd1))) << q << " " << i << " t " << t;
                EXPECT_NEAR(d2, fd2, 2e-6 * std::max(1.0, std::fabs(fd2)) + 1e-5) << q << " " << i << " t " << t;
                // The row: the rate is g·(ω1 − ω2).
                double rows[12];
                ASSERT_TRUE(s->FillJacobian(rows));
                const Vector3 w1 = A->angularVelocity(), w2 = B->angularVelocity();
                const double rate = rows[3] * w1.x + rows[4] * w1.y + rows[5] * w1.z + rows[9] * w2.x +
                                    rows[10] * w2.y + rows[11] * w2.z;
                EXPECT_NEAR(rate, d1, 1e-12 * std::max(1.0, std::fabs(d1)));
                // The term with both bodies turning at constant rates (no angular acceleration) is
                // the whole second derivative of such a motion, differenced here.
                double term = 0;
                ASSERT_TRUE(s->FillAccelerationTerm(term));
                const Turn c1{t1.phi0, t1.w + t1.a * t, 0}, c2{t2.phi0, t2.w + t2.a * t, 0};
                const double p1 = t1.phi0 + t1.w * t + 0.5 * t1.a * t * t, p2 = t2.phi0 + t2.w * t + 0.5 * t2.a * t * t;
                // Same frames at τ = 0 as the accelerated motion at t, then constant rates.
                const Turn s1{p1, c1.w, 0}, s2{p2, c2.w, 0};
                double u[3];
                for (int k = 0; k < 3; ++k) {
                    placeAt((k - 1) * h, s1, s2);
                    u[k] = Measure(s);
                }
                EXPECT_NEAR(term, (u[2] - 2 * u[1] + u[0]) / (h * h), 2e-6 * std::max(1.0, std::fabs(term)) + 1e-5)
                    << q << " " << i << " t " << t;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 72);
}

// j-k-j and j-m-j share their derivatives; their middle angles are equal.
TEST_F(Orientation, ProperSequencesOfOneFirstAxisShareTheirRates)
{
    FixTwelve();
    Place(A, Turns({0, 1, 2}, 0.2, 0.1, -0.3), {0.2, -0.1, 0.4}, {0.1, 0.3, -0.2});
    Place(B, Turns({2, 1, 0}, -0.7, 0.9, 0.4), {-0.3, 0.5, 0.1}, {0.2, 0, 0.1});
    Moved();
    // O0 x-y-x / O1 x-z-x, O2 y-x-y / O3 y-z-y, O4 z-x-z / O5 z-y-z.
    for (int pair = 0; pair < 3; ++pair) {
        dmsOrientation* a = Object("O" + std::to_string(2 * pair));
        dmsOrientation* b = Object("O" + std::to_string(2 * pair + 1));
        EXPECT_NEAR(Measure(a->Sensor(1)), Measure(b->Sensor(1)), 1e-14);
        for (int i = 0; i < 3; ++i) {
            double da = 0, db = 0;
            ASSERT_TRUE(a->Sensor(i)->FirstDerivative(da));
            ASSERT_TRUE(b->Sensor(i)->FirstDerivative(db));
            EXPECT_NEAR(da, db, 1e-12) << pair << i;
            ASSERT_TRUE(a->Sensor(i)->SecondDerivative(da));
            ASSERT_TRUE(b->Sensor(i)->SecondDerivative(db));
            EXPECT_NEAR(da, db, 1e-12) << pair << i;
        }
    }
}

// Node 2 built from node 1 by three relative nodes, each turned about one axis of the one before (the turns of
// a sequence j-k-l done by hand in model text), with node 1 itself turned in space: every sequence reads its
// own three turns back, whatever node 1's orientation.
TEST_F(Orientation, ThreeRelativeTurnsOfEverySequenceReadBackInTheSequence)
{
    const char* axis[3][3] = {{"%s", "0 [rad]", "0 [rad]"}, {"0 [rad]", "%s", "0 [rad]"}, {"0 [rad]", "0 [rad]", "%s"}};
    for (const auto& s : kSequences) {
        const bool proper = s[0] == s[2];
        const double turns[3] = {-2.2, proper ? 2.0 : -1.1, 0.4};
        TearDown();
        SetUp();
        std::string text = Scene() + "node N1 = node(O, 0.3 [rad], -0.2 [rad], 0.5 [rad]);\n";
        const char* names[4] = {"N1", "Na", "Nb", "N2"};
        for (int n = 0; n < 3; ++n) {
            std::string args;
            for (int c = 0; c < 3; ++c) {
                char value[64];
                std::snprintf(value, sizeof value, axis[s[n]][c], (Number(turns[n]) + " [rad]").c_str());
                args += std::string(", ") + value;
            }
            text += std::string("node ") + names[n + 1] + " = nodePNFi(P, " + names[n] + args + ");\n";
        }
        ASSERT_EQ(Read(text + Declaration("Ori", s)), 0) << Log();
        dmsOrientation* q = Object("Ori");
        ASSERT_NE(q, nullptr);
        for (int i = 0; i < 3; ++i) {
            bool valid = false;
            EXPECT_NEAR(Measure(q->Sensor(i), &valid), turns[i], 1e-9) << s[0] << s[1] << s[2] << " angle " << i;
            EXPECT_TRUE(valid);
        }
    }
}

}  // namespace
