// The derivative sensor read from model text: the first and second time derivatives of a locked
// two-body displacement against the closed form of a translating body, its levels and orders, and the
// sources it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/DerivativeSensor.h"
#include "model/core/CalcStamps.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class DerivativeSensor : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        // Runs after the base SetUp and is skipped when there are no current stamps.
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }

    // The tests write body motion directly, so the old reading is dropped before refreshing. A
    // failed reading can still return 0, so pass valid where that matters.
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

    // Takes an earlier messageCount(), not an index into the log. The growth since then says how
    // many entries at the tail are new: 10 before and 13 now means the last three. The minimum
    // keeps the start index from wrapping below zero when the log holds fewer entries than were
    // counted.
    bool Refused(std::uint64_t before)
    {
        const auto& entries = MessageLog::instance().entries();
        const std::size_t fresh = std::min<std::size_t>(entries.size(), messageCount() - before);
        for (std::size_t i = entries.size() - fresh; i < entries.size(); ++i)
            if (entries[i].group == 20 && entries[i].code == 1)
                return true;
        return false;
    }
};

// B moves along x by x(t) = 0.3 t + 0.8 t² while A stays: s = (Q - P)·ex grows at 0.3 + 1.6 t and
// accelerates at 1.6.
TEST_F(DerivativeSensor, FollowsTheSourceOneLevelHigher)
{
    ASSERT_EQ(Read(Scene() + "body A < (P);\nbody B < (Q);\n"
                             "sensor s = bodyDisplacement(A, P, ex, B, Q);\n"
                             "sensor v = derivative(s);\nsensor a = derivative(v);\n"
                             "sensor u = transVelocity(A, ex, B, Q);\nsensor du = derivative(u);\n"),
              0);
    auto* s = dynamic_cast<dmsSensor*>(Find("s"));
    auto* v = dynamic_cast<dmsDerivative*>(Find("v"));
    auto* a = dynamic_cast<dmsDerivative*>(Find("a"));
    auto* du = dynamic_cast<dmsDerivative*>(Find("du"));
    ASSERT_TRUE(s && v && a && du);
    // Each derivative sits one level above its source, so a, taken from v, is one above v.
    EXPECT_EQ(v->UpdateLevel(), 3);
    EXPECT_EQ(a->UpdateLevel(), 4);
    // This is how many further derivatives remain: v can be differentiated once more, while a and
    // du end their chains.
    EXPECT_EQ(v->DerivativeCount(), 1);
    EXPECT_EQ(a->DerivativeCount(), 0);
    EXPECT_EQ(du->DerivativeCount(), 0);
    EXPECT_EQ(v->VariableUnit().exponents[kLength], 1);
    EXPECT_EQ(v->VariableUnit().exponents[kTime], -1);
    EXPECT_EQ(a->VariableUnit().exponents[kTime], -2);

    dmsBody* A = Body("A");
    dmsBody* B = Body("B");
    // Both bodies start from the same frame at rest. A is never moved afterwards, so the readings
    // depend on B alone.
    for (dmsBody* body : {A, B}) {
        body->Motion().globalFrame = CoordinateFrame{};
        body->Motion().velocity = body->Motion().angularVelocity = body->Motion().acceleration =
            body->Motion().angularAcceleration = Vector3{};
    }
    // Fixed from the source outwards: s, then v, which reads it, then a, which reads v.
    ASSERT_TRUE(s->Fixation());
    ASSERT_TRUE(v->Fixation());
    ASSERT_TRUE(a->Fixation());
    EXPECT_TRUE(v->IsEquationSubject());
    EXPECT_EQ(v->MeasuredBody(0), s->MeasuredBody(0));
    for (double t : {0.0, 0.4, 1.3}) {
        // No solver runs here, so position, velocity and acceleration must be written
        // consistently. At t = 0.4 the origin is 0.12 + 0.128 = 0.248 and the velocity 0.94, which
        // v must read.
        B->Motion().globalFrame.origin = Vector3{0.3 * t + 0.8 * t * t, 0, 0};
        B->Motion().velocity = Vector3{0.3 + 1.6 * t, 0, 0};
        B->Motion().acceleration = Vector3{1.6, 0, 0};
        bool valid = false;
        EXPECT_NEAR(Measure(v, &valid), 0.3 + 1.6 * t, 1e-12) << t;
        EXPECT_TRUE(valid);
        EXPECT_NEAR(Measure(a, &valid), 1.6, 1e-12) << t;
        EXPECT_TRUE(valid);
        double more = 0;
        // Agrees with the count of 0 above: the end of the chain reports failure instead of a
        // number.
        EXPECT_FALSE(a->FirstDerivative(more));
    }
}

TEST_F(DerivativeSensor, RefusesSourcesWithoutDerivatives)
{
    // The first source differs from the accepted s just by its unlocked vector, so that option
    // alone causes the refusal.
    const char* sources[] = {
        "bodyDisplacement(A, P, ex, B, Q, fixingVector = unlockVector:)",
        "angleVV(ex, ey)",
        "transAcceleration(A, ex, B, Q)",
    };
    bool first = true;
    for (const char* source : sources) {
        // Each text defines the same names again, so it needs a fresh model. The first pass uses
        // the SetUp already done by gtest, whose closing TearDown pairs with the last one here.
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        // Counted after the fixture is rebuilt, so messages from that are not taken for the
        // refusal.
        const std::uint64_t before = messageCount();
        Read(Scene() + "body A < (P);\nbody B < (Q);\nsensor s = " + source + ";\nsensor d = derivative(s);\n");
        EXPECT_TRUE(Refused(before)) << source;
    }
}

}  // namespace
