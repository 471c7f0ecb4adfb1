// Two equal balls of 1 kg and radius 0.05 m, no gravity, the first moving at 1 m/s along x onto the second at rest,
// their surfaces 0.1 mm apart, joined by "contactGG" (the two spheres) or by "contactMB" (the two bodies). The
// contact is a Kelvin-Voigt spring of 1e5 N/m on the pair's reduced mass of 0.5 kg. Momentum is conserved; the
// relative speed comes back multiplied by the restitution: e = 1 (no damping) exchanges the velocities, and
// e = 0.5 with the default clipping (no pull while separating) leaves when the force reaches zero, which for the
// damped oscillator x'' + 2σ x' + ω² x = 0 is at ωd t = π − atan(2 σ ωd / (ωd² − σ²)), with a relative speed of
// e^(−σ t) (sin ωd t · σ / ωd − cos ωd t) = 0.550283 of the approach.
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComDynamics.h"
#include "contact/elements/MultibodyElement.h"
#include "model/commands/RunServices.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/core/RunDriver.h"
#include "tests/contact/elements/KernelContactRun.h"

namespace {

// The x velocities of the two balls at the last frame.
struct LastVelocities : RunServices {
    const Part* a = nullptr;
    const Part* b = nullptr;
    double va = 0, vb = 0;
    bool RecordFrame() override
    {
        if (!a->atom || !b->atom)
            return false;
        va = a->atom->velocity.x;
        vb = b->atom->velocity.x;
        return true;
    }
};

class HeadOnImpact : public KernelContactRun {
protected:
    static void SetUpTestSuite()
    {
        KernelContactRun::SetUpTestSuite();
        RegisterMultibodyElement();
    }

    bool Run(const std::string& element, const char* restitution)
    {
        const std::string text =
            std::string("body G = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nbody G < (O);\n") +
            "body A = body();\npoint CA = point(-0.1 [m], 0 [m], 0 [m]);\n"
            "solid SA = sphere(CA, 0.05 [m], mass = 1 [kg]);\nbody A < (SA);\n"
            "body B = body();\npoint CB = point(0.0001 [m], 0 [m], 0 [m]);\n"
            "solid SB = sphere(CB, 0.05 [m], mass = 1 [kg]);\nbody B < (SB);\n"
            "template law = kelvinVoigt2(100000 [N/m], 0.5 [kg], " +
            restitution + ");\ntemplate contact = contactParameters(law);\n" + element +
            "vector ex = vector(1, 0, 0);\n"
            "condition v0 = transVelocity(G, ex, A, CA, 1 [m/s]);\nset ground = G;\n"
            "command run = constRK4(0.02 [s], 0.00001 [s]);\n";
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        last.a = dynamic_cast<const Part*>(store->FindByName("A"));
        last.b = dynamic_cast<const Part*>(store->FindByName("B"));
        if (!last.a || !last.b)
            return false;
        return RunRecordedWithConditions(last);
    }

    LastVelocities last;
};

TEST_F(HeadOnImpact, MomentumIsKeptAndTheRelativeSpeedReturnsByTheRestitution)
{
    const struct {
        const char* name;
        const char* element;
        const char* restitution;
        double returned;  // relative speed after the impact over the approach speed
    } cases[] = {
        {"two spheres, elastic", "force impact = contactGG(SA, SB, contact);\n", "1", 1.0},
        {"two spheres, e = 0.5", "force impact = contactGG(SA, SB, contact);\n", "0.5", 0.550283},
        {"two bodies, elastic", "list bodies = list(A, B);\nforce impact = contactMB(bodies, contact);\n", "1", 1.0},
        {"two bodies, e = 0.5", "list bodies = list(A, B);\nforce impact = contactMB(bodies, contact);\n", "0.5",
         0.550283},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        last = LastVelocities{};
        ASSERT_TRUE(Run(c.element, c.restitution)) << Last();
        EXPECT_NEAR(last.va + last.vb, 1.0, 1e-9);
        // The run ends 13 ms after a contact of some 7 ms: the balls have parted. The step (1e-5 s) leaves the
        // contact within a step of the closed form's instant.
        EXPECT_NEAR(last.vb - last.va, c.returned, 1e-3 * c.returned);
        EXPECT_NEAR(last.va, (1.0 - c.returned) / 2, 1e-3);
    }
}

// Two spheres overlapping by 2 cm on bodies welded into one by a rigid joint: their contact is left out, by both
// elements. The run goes on, the pair moves on at its starting speed and the two-object element measures no
// contact (its "Fn" has no value; the multibody element has no sensors).
TEST_F(HeadOnImpact, SpheresOnWeldedBodiesAreNoContact)
{
    const struct {
        const char* element;
        bool sensors;
    } cases[] = {{"force impact = contactGG(SA, SB, contact);\n", true},
                 {"list bodies = list(A, B);\nforce impact = contactMB(bodies, contact);\n", false}};
    for (const auto& [element, sensors] : cases) {
        SCOPED_TRACE(element);
        TearDown();
        SetUp();
        last = LastVelocities{};
        const std::string text =
            std::string("body G = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nbody G < (O);\n") +
            "body A = body();\npoint CA = point(-0.04 [m], 0 [m], 0 [m]);\n"
            "solid SA = sphere(CA, 0.05 [m], mass = 1 [kg]);\nbody A < (SA);\n"
            "body B = body();\npoint CB = point(0.04 [m], 0 [m], 0 [m]);\n"
            "solid SB = sphere(CB, 0.05 [m], mass = 1 [kg]);\nbody B < (SB);\njoint W = rigid(list(A, B));\n"
            "template law = kelvinVoigt2(100000 [N/m], 0.5 [kg], 0.5);\ntemplate contact = contactParameters(law);\n" +
            element +
            "vector ex = vector(1, 0, 0);\ncondition v0 = transVelocity(G, ex, A, CA, 1 [m/s]);\nset ground = G;\n"
            "command run = constRK4(0.02 [s], 0.00001 [s]);\n";
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        last.a = dynamic_cast<const Part*>(store->FindByName("A"));
        last.b = dynamic_cast<const Part*>(store->FindByName("B"));
        ASSERT_TRUE(last.a && last.b);
        ASSERT_TRUE(RunRecordedWithConditions(last)) << Last();
        EXPECT_NEAR(last.va, 1.0, 1e-12);
        EXPECT_NEAR(last.vb, 1.0, 1e-12);
        if (!sensors)
            continue;
        dmsPassport* impact = store->FindByName("impact");
        auto* normal = impact ? dynamic_cast<dmsSensor*>(impact->FindChild("Fn")) : nullptr;
        ASSERT_NE(normal, nullptr);
        normal->Invalidate();
        double value = 0;
        EXPECT_FALSE(normal->Value(value));
    }
}

}  // namespace
