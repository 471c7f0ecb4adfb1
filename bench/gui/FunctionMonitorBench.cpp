// The function monitor's repaint, offscreen: seven curves of 100,000 samples each drawn into the picture.
// Goal: 200 ms.
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_function_monitor_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/dmsFunction.h"
#include "model/values/ModelValues.h"
#include "shell/monitors/Easel.h"
#include "shell/monitors/window/FunctionMonitor.h"

namespace {

QApplication& App()
{
    // QApplication holds argc by reference and uses argv for as long as it lives, so these are
    // static and declared ahead of it.
    static int argc = 1;
    static char name[] = "mekvora_function_monitor_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

std::unique_ptr<dmsObjectStore>& Store()
{
    static std::unique_ptr<dmsObjectStore> store = [] {
        mekvora::bench::PrepareModelFamilies();
        auto s = std::make_unique<dmsObjectStore>();
        s->MakeCurrent();
        auto* root = new assembly2();
        s->SetRoot(root);
        std::string text;
        // The factor is k + 1, so f0 is x squared and f6 is seven times that. At x = 2 the top
        // curve reaches 28, the upper limit of the y range set in the benchmark.
        for (int k = 0; k < 7; ++k)
            text += "function f" + std::to_string(k) + "(x[m]) = #x * #x * " + std::to_string(k + 1) + ";\n";
        mekvora::guibench::ReadIntoRoot(root, text);
        return s;
    }();
    return store;
}

void BM_RepaintSevenCurvesOf100000Samples(benchmark::State& state)
{
    // Called before Store() so that the application, being the older static, is destroyed after
    // the store.
    App();
    dmsObjectStore& store = *Store();
    vdmon::FunctionMonitor monitor;
    monitor.resize(1366, 700);
    for (int k = 0; k < 7; ++k) {
        // Null both when the name is missing and when the object found is not a function.
        auto* f = dynamic_cast<dmsFunction*>(store.FindByName("f" + std::to_string(k)));
        if (!f) {
            state.SkipWithError("the model has no functions");
            return;
        }
        auto curve = std::make_unique<vdmon::FunctionCurve>();
        curve->function = f;
        curve->variedArgument = 1;
        // Every argument slot gets its own zero value, so none is left null when the curve is
        // drawn.
        for (auto& value : curve->argumentValues)
            value = std::make_unique<dmsValue>(0.0);
        curve->colourIndex = k;
        monitor.Curves().push_back(std::move(curve));
    }
    monitor.xMinSI = 0;
    monitor.xMaxSI = 2;
    monitor.yMinSI = 0;
    monitor.yMaxSI = 28;
    // The accessor returns a reference to a shared setting, so the count stays in force after this
    // benchmark.
    vdmon::FunctionMonitorSampleCount() = 100000;
    monitor.Rescale(0);
    for (auto _ : state) {
        monitor.Paint();
        benchmark::DoNotOptimize(monitor.Canvas().BackingImage().constBits());
    }
    // A curve of N steps has N + 1 points, so the counter shows 7 * 100,001 = 700,007.
    state.counters["samples"] = 7.0 * (vdmon::FunctionMonitorSampleCount() + 1);
}
BENCHMARK(BM_RepaintSevenCurvesOf100000Samples)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
