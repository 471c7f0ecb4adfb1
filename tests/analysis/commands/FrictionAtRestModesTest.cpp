// Normal modes and the vibration response of a block on an incline held by dry friction, after the statics
// that holds it or refuses to: the analyses linearise the system the statics left. The 1 kg block slides along
// the incline on a translational joint, a spring of k = 1000 N/m to the ground and a friction contact of
// stiffness kf = 1e4 N/m (sliding friction μ m g cos φ, μ = 0.5, k_r = 1) share the load m g sin φ. The
// statics rests them at x = m g sin φ / (k + kf) with the friction taking kf x: it holds while kf / (k + kf)
// tan φ ≤ μ, that is up to φ = atan(0.55) = 28.81°. Held, the block swings on both springs, ω² = (k + kf) / m;
// past the limit the statics fails, says so and leaves the block where it was, and there the friction's
// deformation does not follow a move of the block (it is integrated over a run's steps), so ω² = k / m and the
// load m g sin φ drives the response |x| = m g sin φ / (k − m ω²).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "model/commands/RunServices.h"
#include "project/ActiveProjectFile.h"
#include "solver/atoms/Part.h"
#include "tests/analysis/commands/CommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr double kGravity = 9.80665;

std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A frame that records nothing.
struct QuietServices : RunServices {
    bool ConfirmRunMethod(dmsCommand&) override { return true; }
    bool BeginCommandRecord(dmsCommand*) override { return true; }
    bool EndCommandRecord() override { return true; }
    bool RecordFrame() override { return true; }
};

std::string& ProjectFile()
{
    static std::string file;
    return file;
}

// The block on the incline of `deg` degrees, its friction contact F and spring K, the normal modes "modes" and the
// response "vib" of its travel x at 1 and 3 Hz.
std::string Block(double deg, double k, double kf, double mu)
{
    const double phi = deg * std::numbers::pi / 180, m = 1;
    return "body base = body();\n"
           "body slider = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "body base < (anchor, ex);\n"
           "point centre = point(0.5 [m], 0 [m], 0 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ex);\n"
           "vector slope = vector(" +
           Num(std::sin(phi)) + ", 0, " + Num(-std::cos(phi)) +
           ");\n"
           "gravity earth = parallel(slope);\n"
           "sensor Fs = " +
           Num(mu * m * kGravity * std::cos(phi)) +
           " [N];\n"
           "force F = transFrict(slider, centre, base, ex, Fs, " +
           Num(kf) +
           " [N/m], 0 [N s/m], k_r = 1);\n"
           "force K = springTrans(base, anchor, ex, slider, centre, " +
           Num(k) +
           " [N/m], s01 = 0.5 [m]);\n"
           "sensor x = bodyDisplacement(base, anchor, ex, slider, centre);\n"
           "set ground = base;\n"
           "command modes = normalModes();\n"
           "command vib = vibrationResponse(list(x), list(1 [Hz], 3 [Hz]));\n";
}

class FrictionAtRest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        fs::create_directories(tmp.path() / "project");
        ProjectFile() = (tmp.path() / "project" / "model.mlr").string();
        SetActiveProjectFileSource(+[] { return ProjectFile(); });
    }
    void TearDown() override
    {
        if (store && store->runDriver)
            store->ReleaseModel();
        SetActiveProjectFileSource(nullptr);
        CommandTest::TearDown();
    }
    // Whether a message from the first one on holds the text.
    static bool Logs(const std::string& text, std::uint64_t first)
    {
        const std::vector<std::string> logged = Logged();
        for (std::size_t i = first; i < logged.size(); ++i)
            if (logged[i].find(text) != std::string::npos)
                return true;
        return false;
    }

    mekvora::test::TempDir tmp;
};

}  // namespace

TEST_F(FrictionAtRest, AnalysesAfterTheStaticsLineariseTheHeldOrTheUnheldBlock)
{
    const double k = 1000, kf = 1e4, mu = 0.5, m = 1;
    // 28.8° holds within 0.04 % of the limit: the force derivatives move the block by more than that.
    for (const double deg : {20.0, 28.0, 28.8, 28.85, 35.0}) {
        SCOPED_TRACE(deg);
        const double phi = deg * std::numbers::pi / 180, load = m * kGravity * std::sin(phi);
        const bool holds = kf / (k + kf) * std::tan(phi) <= mu;
        SetUp();
        ASSERT_EQ(Read(Block(deg, k, kf, mu)), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        const auto* slider = dynamic_cast<const Part*>(store->FindByName("slider"));
        ASSERT_TRUE(modes && modes->Verify() && vib && vib->Verify() && statics && slider) << Last();
        QuietServices services;
        SetRunServices(&services);
        const std::uint64_t before = messageCount();
        const bool rested = statics->Execute();
        SetRunServices(nullptr);
        ASSERT_EQ(rested, holds) << Last();
        if (holds) {
            EXPECT_NEAR(slider->globalFrame().origin.x, load / (k + kf), 1e-9);
        } else {
            EXPECT_TRUE(Logs("E: Невозможно рассчитать силовой элемент < F >", before)) << Last();
            EXPECT_TRUE(Logs("E: Не удалось обеспечить равновесное состояние механизма", before)) << Last();
            EXPECT_NEAR(slider->globalFrame().origin.x, 0, 1e-12);
        }
        const double w = std::sqrt((holds ? k + kf : k) / m);
        // Twice, so that the first analysis leaves the state the second sees as it found it.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(modes->Execute()) << pass << ": " << Last();
            ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
            EXPECT_NEAR(modes->undampedFrequencies[0], w / (2 * std::numbers::pi), 1e-6 * w) << pass;
        }
        ASSERT_TRUE(vib->Execute()) << Last();
        ASSERT_EQ(vib->response.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const double wi = 2 * std::numbers::pi * vib->frequencies[i];
            // Held, the block is at rest and nothing drives it.
            const double expected = holds ? 0.0 : load / std::abs(k - m * wi * wi);
            ASSERT_EQ(vib->response[i].size(), 1u);
            EXPECT_NEAR(vib->response[i][0], expected, 1e-6 * expected + 1e-12) << vib->frequencies[i];
        }
        TearDown();
    }
}
