// The linear oscillator of the nonlinear vibration runs, read from model text, and the fixture that runs its
// command with the project manager recording the runs. A slider (m = 1 kg) on a translational joint along x,
// held by a spring of 1000 N/m and a damper of 2 N s/m, is pushed by 1 N · F(t, 0). A free probe of 1 kg on its
// own joint is pushed by the same force, so its acceleration is the force itself in m/s²: the input whose
// spectrum the command divides by.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analysis/commands/dmsComNonlinearVibration.h"
#include "base/VisualSettings.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"
#include "tests/analysis/commands/ManagedRunFixture.h"
#include "tests/analysis/commands/SliderModel.h"
#include "tests/support/TempDir.h"

inline const std::string kNonlinearOscillator =
    std::string("body base = body();\n"
                "body slider = body();\n"
                "body probe = body();\n") +
    kSliderOnBase +
    "point pp = point(0 [m], 1 [m], 0 [m]);\n"
    "node np = node(pp, 0 [rad], 0 [rad], 0 [rad]);\n"
    "MIP mp = massNode(np, 1 [kg], inertia);\n"
    "body probe < (pp, np, mp);\n"
    "joint glide = translational(base, probe, pp, ex);\n"
    "force K = springTrans(base, anchor, ex, slider, centre, 1000 [N/m], s01 = 0.5 [m]);\n"
    "scalar cd = 2 [N s/m];\n"
    "force D = damperTrans(base, anchor, ex, slider, centre, cd);\n"
    "sensor x = bodyDisplacement(base, anchor, ex, slider, centre);\n"
    "sensor ap = transAcceleration(base, ex, probe, pp);\n"
    "function F = abstract(\"\", list(\"s\", \"rad\"));\n"
    "function drive(t[s]) = 1 [N] * F(#t, 0 [rad]);\n"
    "set ground = base;\n"
    "scalar f1 = 2 [Hz];\nscalar f2 = 4 [Hz];\n"
    "command dyn = constRK4(1 [s], 0.001 [s]);\n"
    "command nl = vibrationResponseNL(F, ap, list(x), list(f2, f1), 60, dyn, startTime = 40);\n"
    // The forces evaluate the excitation at their checks: they come once the command made it computable.
    "force H = force(slider, centre, ex, drive, list(time));\n"
    "force HP = force(probe, pp, ex, drive, list(time));\n";

class NonlinearOscillatorRun : public ManagedRunTest {
protected:
    void SetUp() override { SetUpManaged("oscillator.mlr", services); }

    // Reads the oscillator and runs its command "nl", which then has results.
    void RunOscillator()
    {
        ASSERT_EQ(Read(kNonlinearOscillator), 0) << Last();
        ASSERT_NO_FATAL_FAILURE(RunCommand());
        ASSERT_TRUE(command->HasResults());
    }
    // Verifies and runs the command "nl" of the model read.
    void RunCommand()
    {
        command = dynamic_cast<dmsComNonlinearVibration*>(store->FindByName("nl"));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->Verify()) << Last();
        ASSERT_TRUE(command->Execute()) << Last();
    }

    ShellRunServices services{[](const dmsCommand&) { return 0; }};
    dmsComNonlinearVibration* command = nullptr;
};
