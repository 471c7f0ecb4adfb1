// A dynamics run coupled with a generated-model library through its sensor: the library (dx = −x + K·u,
// y = x) reads a slider's displacement at every evaluation and its output pushes the slider back, against
// GSL's integration of the coupled equations; a parameter source chosen in the set-up reaches the run.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "cosim/libraries/GeneratedLibraries.h"
#include "cosim/ui/LibraryEditEntry.h"
#include "mechanics/sensors/GeneratedModelSensors.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace {

// s'' = F0 − c·y, y' = −y + K·s: the slider of 1 kg pushed by F0 and held back by c times the library's output.
struct Loop {
    double F0, c, K;
};

int LoopRates(double, const double q[], double dq[], void* parameters)
{
    const Loop& l = *static_cast<const Loop*>(parameters);
    dq[0] = q[1];
    dq[1] = l.F0 - l.c * q[2];
    dq[2] = -q[2] + l.K * q[0];
    return GSL_SUCCESS;
}

// s(t) from rest with the library's state at 0.
double Displacement(Loop l, double t)
{
    gsl_odeiv2_system system{LoopRates, nullptr, 3, &l};
    gsl_odeiv2_driver* driver = gsl_odeiv2_driver_alloc_y_new(&system, gsl_odeiv2_step_rk8pd, 1e-4, 1e-12, 1e-12);
    double q[3] = {0, 0, 0};
    double at = 0;
    EXPECT_EQ(gsl_odeiv2_driver_apply(driver, &at, t, q), GSL_SUCCESS);
    gsl_odeiv2_driver_free(driver);
    return q[0];
}

class LibraryRun : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        currentModelTime = 0;
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        InstallGeneratedLibraryWrappers();
        project = folder.path() / "project";
        std::filesystem::create_directories(project);
        std::filesystem::copy_file(std::string(COSIM_TEST_LIBRARIES) + "/sml_model.so", project / "sml_model.so",
                                   std::filesystem::copy_options::overwrite_existing);
        root->sourcePath = (project / "model.mlr").string();
        root->isLoaded = true;
    }
    void TearDown() override
    {
        RunFixture::TearDown();
        SetSimInstanceFactory(nullptr);
        currentModelTime = 0;
    }

    // The slider model with the library's parameter K taken from `source`, integrated with step h.
    static std::string SliderModel(const std::string& source, double h)
    {
        return "body base \"ground\" = body();\nset ground = base;\n"
               "point anchor = point(0 [m], 0 [m], 0 [m]);\nvector ex = vector(1, 0, 0);\n"
               "body base < (anchor, ex);\nbody slider = body();\n"
               "point centre = point(0 [m], 0 [m], 0 [m]);\nnode cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
               "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
               "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\n"
               "joint slide = translational(base, slider, centre, ex);\nscalar gain = 2;\nscalar strong = 5;\n"
               "sensor_array g = simulink(\"sml_model.so\", \"slide.s [m]\", \"y [m]\", \"K=" +
               source +
               " [ ];\", 0.01 [s]);\n"
               "function push(y[m]) = 1 [N] - 10 [N/m] * #y;\n"
               "force F = force(slider, centre, ex, push, list(g.y));\n"
               "command run = constRK4(2 [s], " +
               std::to_string(h) + " [s]);\n";
    }
    // The largest distance of the slider from the coupled equations at 0.5, 1, 1.5 and 2 s.
    static double WorstDeparture(const BodyFrames& frames, const Loop& loop)
    {
        double worst = 0;
        for (const double t : {0.5, 1.0, 1.5, 2.0}) {
            std::size_t at = 0;
            while (at + 1 < frames.times.size() && frames.times[at] < t - 1e-9)
                ++at;
            EXPECT_NEAR(frames.times[at], t, 1e-9);
            worst = std::max(worst, std::abs(frames.positions[at].x - Displacement(loop, t)));
        }
        return worst;
    }

    mekvora::test::TempDir folder;
    std::filesystem::path project;
};

}  // namespace

// A slider pushed by 1 N along its joint, the library fed its displacement s and the force 1 N − 10 N/m · y
// pushing it back, K = 2: the run follows the coupled equations. The library moves forward from one evaluation
// to the next with the input of the later one, so the run's displacement approaches them to the first order in
// the integration step.
TEST_F(LibraryRun, ALibraryInTheLoopOfARunFollowsTheCoupledEquations)
{
    const Loop loop{1, 10, 2};
    double previous = 0;
    for (const double h : {0.001, 0.0005}) {
        SCOPED_TRACE(h);
        SetUp();
        ASSERT_EQ(Read(SliderModel("gain", h)), 0) << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("slider"));
        ASSERT_NE(frames.body, nullptr);
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        const double worst = WorstDeparture(frames, loop);
        EXPECT_LT(worst, 0.5 * h);
        if (previous > 0) {
            EXPECT_NEAR(previous / worst, 2.0, 0.2);
        }
        previous = worst;
        TearDown();
    }
    SetUp();
}

// The set-up of the library object, taken with the parameter K moved from the scalar gain (2) to the scalar strong
// (5), is what the next run uses: the slider follows the coupled equations with K = 5 to the first order in the
// integration step (halving the step halves the departure), and is far from those with the K of the text the object
// was read with.
TEST_F(LibraryRun, AParameterSourceChosenInTheSetUpReachesTheRun)
{
    double previous = 0;
    for (const double h : {0.001, 0.0005}) {
        SCOPED_TRACE(h);
        SetUp();
        ASSERT_EQ(Read(SliderModel("gain", h)), 0) << Last();
        auto* object = dynamic_cast<dmsSimProgrammDLL*>(store->FindByName("g"));
        ASSERT_NE(object, nullptr);
        InstallLibraryEditEntry();
        SetLastMessageBox([] {});
        int dialogRuns = 0;
        SetSimDllSetupDialog([&](dmsSimProgrammDLL&, dmsPassport*, SimDllHost& host, int) {
            ++dialogRuns;
            // The dialog writes the parameters back in the three-cell form: name, source, unit.
            host.parameters.clear();
            for (const char* t : {"K", "strong", "[ ]"}) {
                host.parameters.push_back(CreateListItem(0));
                host.parameters.back()->text = t;
            }
            host.accepted = true;
        });
        const bool edited = object->Edit();
        SetSimDllSetupDialog(nullptr);
        SetLastMessageBox(nullptr);
        SetSimProgrammEditor(nullptr);
        ASSERT_TRUE(edited) << Last();
        EXPECT_EQ(dialogRuns, 1);

        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("slider"));
        ASSERT_NE(frames.body, nullptr);
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        const double worst = WorstDeparture(frames, Loop{1, 10, 5});
        EXPECT_LT(worst, 5 * h);
        EXPECT_GT(WorstDeparture(frames, Loop{1, 10, 2}), 100 * h);
        if (previous > 0) {
            EXPECT_NEAR(previous / worst, 2.0, 0.2);
        }
        previous = worst;
        TearDown();
    }
    SetUp();
}
