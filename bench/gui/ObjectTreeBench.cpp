// The older widgets' object tree filled from the root of a model of 100,000 objects (goal 1 s), offscreen.
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_object_tree_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "PrePostUI/dlgs/legacy/NativeBridge.h"
#include "PrePostUI/dlgs/legacy/ObjectTree.h"
#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"

namespace {

constexpr int kObjects = 100000;

dmsObjectStore& TheModel()
{
    // Built once, on the first call, and kept for the process, so reading the model text is never
    // part of the timed loop.
    static std::unique_ptr<dmsObjectStore> store = [] {
        mekvora::bench::PrepareModelFamilies();
        auto s = std::make_unique<dmsObjectStore>();
        s->MakeCurrent();
        auto* root = new assembly2();
        s->SetRoot(root);
        root->EnsureModelNameTable();
        s->objectList.Append(root);
        std::string text;
        // Each pass adds one declaration with its own name, such as "scalar s7 = 7 [m];".
        for (int i = 0; i < kObjects; ++i)
            text += "scalar s" + std::to_string(i) + " = " + std::to_string(i) + " [m];\n";
        mekvora::guibench::ReadIntoRoot(root, text);
        return s;
    }();
    return *store;
}

void FillTree(benchmark::State& state)
{
    TheModel().MakeCurrent();
    vd::window::InstallNativeCallbacks();
    for (auto _ : state) {
        // A new tree for each iteration, so every fill starts from empty.
        vd::window::QMekvoraTree tree;
        tree.Fill(1, -1, nullptr, 1);
        state.counters["items"] = tree.topLevelItem(0)->childCount();
        // The items are deleted with the clock stopped; left to the destructor at the end of the
        // pass, their removal would count as fill time.
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(FillTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Made before any benchmark runs, because widgets need it, and before Initialize, so Qt takes
    // its own options out of argv first.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
