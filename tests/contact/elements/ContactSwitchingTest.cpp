// A contact element switched off and on again by events during a run. A 1 kg block rests with its centre P on a
// level plane through two "contactPLplane" elements on the same point: S, frictionless, always on, and B, with
// brush friction, switched. A spring along x (100 N/m, at rest at x = 0.01 m) pulls the block from x = 0, where
// B's friction holds it. B goes off at 1 s: without friction the block swings freely about the spring's rest
// point, x = xs + (x1 − xs) cos ω(t − 1), ω = 10 rad/s, and B gives no force. B comes on again at the half period,
// where the block is at rest at 2 xs − x1: with its tangential state started afresh, B's friction holds it there
// (the spring's 1 N is below μ N). A bristle kept from before the switch would pull it back towards x = 0.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "contact/elements/SweptPlaneElements.h"
#include "contact/elements/ContactTemplates.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/dmsNameTable.h"
#include "model/variables/dmsSensor.h"
#include "tests/support/RunFixture.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;
constexpr double kOmega = 10.0;  // sqrt(100 N/m / 1 kg)
constexpr double kRest = 0.01;   // the spring's rest point [m]
constexpr double kOff = 1.0;
constexpr double kOn = kOff + kPi / kOmega;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The block, the plane, the two elements and the events that switch B; the run lasts `end`.
std::string Scene(double end)
{
    return "body G = body();\nbody K = body();\n"
           // The strip of the line along y swept along -x: the plane z = 0 facing +z.
           "point A = point(0 [m], -2 [m], 0 [m]);\npoint B = point(0 [m], 2 [m], 0 [m]);\n"
           "list AB = list(A, B);\nline L = polyLine(AB);\nvector back = vector(-1, 0, 0);\n"
           "point anchor = point(-1 [m], 0 [m], 1e-4 [m]);\nvector ex = vector(1, 0, 0);\n"
           "point P = point(0 [m], 0 [m], 1e-4 [m]);\n"
           "node NP = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor J = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
           "MIP M = massNode(NP, 1 [kg], J);\n"
           "body G < (A, B, L, back, anchor, ex);\nbody K < (P, NP, M);\nset ground = G;\n"
           "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
           "template N = kelvinVoigt1(100000 [N/m], 400 [N s/m]);\n"
           "template Fr = brush(0.8, k_r = 1.3);\n"
           "template TS = contactParameters(N);\n"
           "template TB = contactParameters(N, frictionParameters = Fr);\n"
           "force S = contactPLplane(P, L, back, TS);\n"
           "force Br = contactPLplane(P, L, back, TB);\n"
           // Stretched by 1 + x along ex from the anchor: at rest at x = 0.01.
           "force spring = springTrans(G, anchor, ex, K, P, 100 [N/m], s01 = " +
           Number(1.0 + kRest) +
           " [m]);\n"
           "reform off = forcesOff(list(Br));\nreform on = forcesOn(list(Br));\n"
           "event e1 = reformsBySensor(list(off), time, " +
           Number(kOff) +
           " [s]);\n"
           "event e2 = reformsBySensor(list(on), time, " +
           Number(kOn) + " [s]);\n" + "command run = constRK4(" + Number(end) + " [s], 0.0001 [s]);\n";
}

struct Recorder : RunServices {
    const Part* block = nullptr;
    dmsSensor* normalForce = nullptr;
    std::vector<double> times, xs, vxs, forces;
    bool RecordFrame() override
    {
        if (!block || !block->atom)
            return false;
        times.push_back(currentModelTime);
        xs.push_back(block->atom->position.x);
        vxs.push_back(block->atom->velocity.x);
        // The value as read: 0 while the sensor has none.
        double f = -1.0;
        if (normalForce)
            normalForce->Value(f);
        forces.push_back(f);
        return true;
    }
    // The index of the last frame at or before t.
    std::size_t At(double t) const
    {
        std::size_t k = 0;
        while (k + 1 < times.size() && times[k + 1] <= t + 1e-9)
            ++k;
        return k;
    }
};

class ContactSwitching : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        CommandTest::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterSweptPlaneElements();
    }

    Recorder recorder;
};

TEST_F(ContactSwitching, AnElementOffGivesNoForceAndOnAgainStartsItsFrictionAfresh)
{
    currentModelTime = 0;
    ASSERT_EQ(Read(Scene(kOn + 1.0)), 0) << Last();
    recorder.block = dynamic_cast<const Part*>(store->FindByName("K"));
    dmsPassport* braked = store->FindByName("Br");
    ASSERT_TRUE(recorder.block && braked);
    recorder.normalForce = dynamic_cast<dmsSensor*>(dmsNameTable::Find(braked->GetNameTable(), "Fn"));
    ASSERT_NE(recorder.normalForce, nullptr);
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_NE(run, nullptr);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    const Recorder& r = recorder;
    ASSERT_GT(r.times.size(), 100u);
    EXPECT_NEAR(r.times.back(), kOn + 1.0, 1e-9);

    // Held by the friction before the switch: the spring's 1 N against the bristle's stiffness of 1e5 N/m, and
    // B carries half the weight.
    const std::size_t off = r.At(kOff);
    const double x1 = r.xs[off];
    EXPECT_LT(std::fabs(x1), 1e-4);
    EXPECT_LT(std::fabs(r.vxs[off]), 1e-4);
    EXPECT_NEAR(r.forces[r.At(0.9)], 0.5 * kG, 1e-3 * kG);

    // Off: no force from B, and the block swings as on the spring alone.
    int swung = 0;
    for (std::size_t k = off + 1; k < r.times.size() && r.times[k] < kOn - 1e-9; ++k, ++swung) {
        const double phase = kOmega * (r.times[k] - kOff);
        EXPECT_EQ(r.forces[k], 0.0) << r.times[k];
        EXPECT_NEAR(r.xs[k], kRest + (x1 - kRest) * std::cos(phase), 1e-6) << r.times[k];
        EXPECT_NEAR(r.vxs[k], -(x1 - kRest) * kOmega * std::sin(phase), 1e-5) << r.times[k];
    }
    EXPECT_GT(swung, 10);

    // On again at the turning point: B carries half the weight again and its friction holds the block where it
    // stopped, up to the bristle's give to the spring, 1 N / 1e5 N/m = 1e-5 m. A bristle anchored where the block
    // stood before the switch would pull it back at the sticking limit until the anchor had slid up to it, some
    // k_r μ N / 1e5 N/m ≈ 1e-4 m.
    const std::size_t on = r.At(kOn);
    const double x2 = 2 * kRest - x1;
    EXPECT_NEAR(r.xs[on], x2, 1e-6);
    EXPECT_NEAR(r.forces.back(), 0.5 * kG, 1e-3 * kG);
    double drift = 0;
    for (std::size_t k = on; k < r.times.size(); ++k)
        drift = std::max(drift, std::fabs(r.xs[k] - x2));
    EXPECT_LT(drift, 2e-5);
    EXPECT_GT(drift, 0.5e-5);
}

}  // namespace
