// The reference book's tree over a generated model of 10,000 objects (1,000 bodies, 9,000 points), offscreen:
// the first fill of the tree of all objects, the fill of the body type (a node of 1,000 bodies opened), and
// the refresh of one item on 6038 (object changed) in the full tree. Goals: 100 ms, 50 ms and 1 ms.
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_gui_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "shell/tree/ReferenceTree.h"

namespace {

struct GeneratedModel {
    std::unique_ptr<dmsObjectStore> store;
    dmsPassport* root = nullptr;
    dmsPassport* someBody = nullptr;
};

GeneratedModel& Model()
{
    static GeneratedModel model = [] {
        mekvora::bench::PrepareModelFamilies();
        GeneratedModel m;
        m.store = std::make_unique<dmsObjectStore>();
        m.store->MakeCurrent();
        auto* root = new assembly2();
        m.store->SetRoot(root);
        mekvora::guibench::ReadIntoRoot(root, mekvora::guibench::BodiesAndPointsText(1000, 9000));
        m.root = root;
        m.someBody = m.store->FindByName("b500");
        return m;
    }();
    return model;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "mekvora_gui_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void BM_TypeTreeFirstFill(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<vdtree::ReferenceTree>();
        state.ResumeTiming();
        tree->FillTypeTree(m.root, 1);
        benchmark::DoNotOptimize(tree->topLevelItem(0)->childCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = 10000;
}

void BM_TypeNodeOfThousandBodies(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    vdtree::ReferenceTree tree;
    for (auto _ : state) {
        tree.FillTypeTree(m.root, typecode::BODY);
        benchmark::DoNotOptimize(tree.topLevelItem(0)->childCount());
    }
}

void BM_OneItemRefresh(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    vdtree::ReferenceTree tree;
    tree.FillTypeTree(m.root, 1);
    for (auto _ : state)
        tree.OnBroadcast(6038, 0, reinterpret_cast<std::intptr_t>(m.someBody));
}

}  // namespace

BENCHMARK(BM_TypeTreeFirstFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeNodeOfThousandBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneItemRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
