// The nonlinear vibration command over 50 and 200 frequencies of a damped oscillator, with the project manager
// recording every run in its results history: each frequency costs one dynamics run of three periods (300 frames)
// and the reading of that run's frames back, so the whole should grow with the number of frequencies.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "analysis/commands/dmsComNonlinearVibration.h"
#include "base/VisualSettings.h"
#include "bench/BenchModels.h"
#include "model/commands/RunServices.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"

namespace {

// A 1 kg slider on 1000 N/m and 2 N·s/m pushed by 1 N · F(t, 0), and a free 1 kg probe pushed alike, whose
// acceleration is the input; the frequencies run evenly from 1 to 5 Hz.
std::string Oscillator(int frequencies)
{
    std::string list;
    for (int i = 0; i < frequencies; ++i) {
        char text[48];
        std::snprintf(text, sizeof text, "%s%.17g [Hz]", i ? ", " : "", 1 + 4.0 * i / (frequencies - 1));
        list += text;
    }
    return "set units = SI;\n"
           "body base = body();\nbody slider = body();\nbody probe = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\nvector ex = vector(1, 0, 0);\nbody base < (anchor, ex);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "point centre = point(0.5 [m], 0 [m], 0 [m]);\nnode cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ex);\n"
           "point pp = point(0 [m], 1 [m], 0 [m]);\nnode np = node(pp, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mp = massNode(np, 1 [kg], inertia);\nbody probe < (pp, np, mp);\n"
           "joint glide = translational(base, probe, pp, ex);\n"
           "force K = springTrans(base, anchor, ex, slider, centre, 1000 [N/m], s01 = 0.5 [m]);\n"
           "force D = damperTrans(base, anchor, ex, slider, centre, 2 [N s/m]);\n"
           "sensor x = bodyDisplacement(base, anchor, ex, slider, centre);\n"
           "sensor ap = transAcceleration(base, ex, probe, pp);\n"
           "function F = abstract(\"\", list(\"s\", \"rad\"));\n"
           "function drive(t[s]) = 1 [N] * F(#t, 0 [rad]);\n"
           "set ground = base;\n"
           "command dyn = constRK4(1 [s], 0.01 [s]);\n"
           "command nl = vibrationResponseNL(F, ap, list(x), list(" +
           list +
           "), 3, dyn, startTime = 1);\n"
           "force H = force(slider, centre, ex, drive, list(time));\n"
           "force HP = force(probe, pp, ex, drive, list(time));\n";
}

void BM_NonlinearVibrationFrequencies(benchmark::State& state)
{
    const int frequencies = static_cast<int>(state.range(0));
    mekvora::bench::PrepareModelFamilies();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mekvora_nlvib_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    VisualSettings::instance().write_cache = true;
    ShellRunServices services{[](const dmsCommand&) { return 0; }};
    SetRunServices(&services);
    bool analysed = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = mekvora::bench::ReadModelText(Oscillator(frequencies));
        auto manager = std::make_unique<vdManager_5s>();
        manager->SetStore(store.get());
        manager->SetProjectFileName((folder / "oscillator.mlr").string());
        manager->MakeCurrent();
        manager->batchMode = true;
        auto* command = dynamic_cast<dmsComNonlinearVibration*>(store->FindByName("nl"));
        analysed = command && command->Verify();
        state.ResumeTiming();
        analysed = analysed && command->Execute();
        state.PauseTiming();
        if (store->IsFixed())
            manager->EndCalculation();
        manager.reset();
        store.reset();
        state.ResumeTiming();
    }
    SetRunServices(nullptr);
    std::filesystem::remove_all(folder);
    if (!analysed)
        state.SkipWithError("the command did not analyse every frequency");
    state.counters["frequencies"] = frequencies;
}

}  // namespace

BENCHMARK(BM_NonlinearVibrationFrequencies)->Arg(50)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1);
