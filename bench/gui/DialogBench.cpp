// The command dialogs' figures, offscreen: opening and closing the normal-modes dialog on the last command of a
// model of 10,000 objects (goal 50 ms), and checking 10,000 cell texts of a parameter table (goal 100 ms).
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_dialog_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "PrePostUI/dlgs/commands/NormalModesDialog.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"

namespace {

constexpr int kScalars = 5000;
constexpr int kSensors = 4999;

struct Model {
    std::unique_ptr<dmsObjectStore> store;
    dmsPassport* command = nullptr;
};

Model& TheModel()
{
    static Model model = [] {
        mekvora::bench::PrepareModelFamilies();
        Model m;
        m.store = std::make_unique<dmsObjectStore>();
        m.store->MakeCurrent();
        auto* root = new assembly2();
        m.store->SetRoot(root);
        root->EnsureModelNameTable();
        m.store->objectList.Append(root);
        std::string text;
        for (int i = 0; i < kScalars; ++i)
            text += "scalar s" + std::to_string(i) + " = " + std::to_string(i) + " [m];\n";
        for (int i = 0; i < kSensors; ++i)
            text += "sensor t" + std::to_string(i) + " = time * " + std::to_string(i + 1) + " [m/s];\n";
        text += "command last = normalModes(freqDamping = yesDamping:);\n";
        mekvora::guibench::ReadIntoRoot(root, text);
        m.command = m.store->FindByName("last");
        return m;
    }();
    return model;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "mekvora_dialog_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void BM_NormalModesOpenAndClose(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    if (!m.command) {
        state.SkipWithError("the model did not read");
        return;
    }
    for (auto _ : state) {
        auto* dialog = openNormalModesDialog(m.command);
        QApplication::processEvents();
        dialog->reject();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["objects"] = static_cast<double>(m.store->objectList.Size());
}
BENCHMARK(BM_NormalModesOpenAndClose)->Unit(benchmark::kMillisecond);

// A bound table's cells: a sensor name and a value in its unit per row, 5,000 rows, each checked as typed.
void BM_CheckTenThousandCells(benchmark::State& state)
{
    Model& m = TheModel();
    vd::window::PickLimit limit(m.command ? m.command->ListOrdinal() : -1);
    std::vector<std::string> names, values;
    for (int i = 0; i < 5000; ++i) {
        names.push_back("t" + std::to_string(i % kSensors));
        values.push_back(i % 2 ? "s" + std::to_string(i) : std::to_string(i) + " [mm]");
    }
    for (auto _ : state) {
        int valid = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const vd::window::ReferenceCheck reference = vd::window::checkSensorCell(names[i], limit);
            valid += vd::window::checkValueCell(values[i], reference.unit, reference.status, limit) == 1;
        }
        benchmark::DoNotOptimize(valid);
    }
    state.counters["cells"] = 10000;
}
BENCHMARK(BM_CheckTenThousandCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
