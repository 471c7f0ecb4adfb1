// The expression dialog over a generated model of 10,000 scalars, offscreen: opening it on the last object
// (its text, the renumbering of the model list and the pickers' notice). Goal: 100 ms.
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_value_dialog_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <memory>
#include <string>

#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ExpressionDialog.h"

namespace {

struct GeneratedModel {
    std::unique_ptr<dmsObjectStore> store;
    dmsPassport* last = nullptr;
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
        std::string text;
        for (int i = 0; i < 9999; ++i)
            text += "scalar s" + std::to_string(i) + " = " + std::to_string(i) + " [m];\n";
        text += "scalar last = s0 * 2 + s9998;\n";
        mekvora::guibench::ReadIntoRoot(root, text);
        m.last = m.store->FindByName("last");
        return m;
    }();
    return model;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "mekvora_value_dialog_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void BM_OpenExpressionDialogOnTheLastOf10000(benchmark::State& state)
{
    App();
    GeneratedModel& m = Model();
    if (!m.last) {
        state.SkipWithError("the model has no last scalar");
        return;
    }
    for (auto _ : state) {
        objmenu::ObjectEditRequest request;
        request.object = m.last;
        auto dialog = std::make_unique<objmenu::ExpressionDialog>(request, nullptr);
        benchmark::DoNotOptimize(dialog->editor()->toPlainText().size());
        state.PauseTiming();
        dialog.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenExpressionDialogOnTheLastOf10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
