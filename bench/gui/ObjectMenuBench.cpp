// The object menus over a generated model of 10,000 objects (1,000 bodies, 9,000 points), offscreen: building
// the popup menu of one object (goal under 5 ms) and filling the first level of an object tree of all 10,000
// objects (goal under 100 ms). Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_objmenu_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectMenuBuilder.h"
#include "shell/objmenu/ObjectPopupMenu.h"

namespace {

struct GeneratedModel {
    std::unique_ptr<dmsObjectStore> store;
    dmsPassport* root = nullptr;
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
        return m;
    }();
    return model;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "mekvora_objmenu_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// The description alone (state, tables, availability, flag submenus) for a point and a body.
void BM_ObjectMenuDescription(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    dmsPassport* object = m.store->FindByName(state.range(0) == 0 ? "p4500" : "b500");
    objmenu::MenuBuildInput input;
    input.menuObject = object;
    input.clickedObject = object;
    for (auto _ : state) {
        input.state = objmenu::CurrentAvailabilityState();
        const objmenu::Menu menu = objmenu::BuildObjectMenu(input);
        benchmark::DoNotOptimize(menu.size());
    }
}

// The description and its QMenu, as the popup makes them before it is shown.
void BM_ObjectPopupMenu(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    dmsPassport* object = m.store->FindByName("b500");
    objmenu::SetMenuObjects(object, object);
    objmenu::MenuBuildInput input;
    input.menuObject = object;
    input.clickedObject = object;
    for (auto _ : state) {
        input.state = objmenu::CurrentAvailabilityState();
        const objmenu::Menu description = objmenu::BuildObjectMenu(input);
        QMenu menu;
        objmenu::FillQMenu(menu, description);
        benchmark::DoNotOptimize(menu.actions().size());
    }
    objmenu::ClearMenuObjects();
}

void BM_ObjectTreeFirstLevel(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        state.ResumeTiming();
        QTreeWidgetItem* root = objmenu::FillObjectTree(tree.get(), m.root, 1);
        benchmark::DoNotOptimize(root->childCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = 10000;
}

}  // namespace

BENCHMARK(BM_ObjectMenuDescription)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectPopupMenu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectTreeFirstLevel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
