// The analysis command dialogs' figures, offscreen, on a model of about 10,000 objects (scalars, 1,000 sensors,
// 1,000 random inputs): opening and closing the Monte Carlo dialog on a study of all the random inputs and
// sensors (goal 300 ms), and accepting the complex optimisation dialog on a command of 1,000 design variables
// (goal 500 ms); opening and closing the condition change dialog with 1,000 conditions (goal 300 ms).
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_analysis_dialog_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <memory>
#include <string>

#include "PrePostUI/dlgs/commands/ConditionDialog.h"
#include "PrePostUI/dlgs/commands/MonteCarloDialog.h"
#include "PrePostUI/dlgs/commands/OptimizeComplexDialog.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchDialogs.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "tests/support/PendulumText.h"

namespace {

// The random inputs take scalars s0 to s999 and the design variables s1000 to s1999, so kInputs +
// kVariables must not exceed kScalars, or the text would name scalars it does not declare.
constexpr int kScalars = 4000;
constexpr int kSensors = 1000;
constexpr int kInputs = 1000;
constexpr int kVariables = 1000;

struct Model {
    std::unique_ptr<dmsObjectStore> store;
    dmsPassport* study = nullptr;
    dmsPassport* optimisation = nullptr;
    dmsPassport* change = nullptr;
};

// Built at the first call and kept in a function-local static, so the benchmarks share one store
// and meet whatever an earlier one left in it. They call this before their timing loops, which
// keeps the building out of the figures.
Model& TheModel()
{
    static Model model = [] {
        mekvora::bench::PrepareModelFamilies();
        Model m;
        assembly2* root = nullptr;
        m.store = mekvora::guibench::NewRootStore(root);
        // A pendulum on whose link the sensors measure.
        std::string text = testmodels::Pendulum().Extra("vector ex = vector(1, 0, 0);\n").Text();
        text += "scalar lo = 0;\nscalar hi = 100000;\nscalar sc = 1;\nscalar w = 1;\nscalar rel = 0.01;\n"
                "scalar iters = 10;\nscalar runs = 10;\nstring name = \"bench.mcr\";\nscalar lo1 = 0 [m];\n";
        for (int i = 0; i < kScalars; ++i)
            text += "scalar s" + std::to_string(i) + " = " + std::to_string(i + 1) + ";\n";
        for (int i = 0; i < kSensors; ++i)
            text += "sensor t" + std::to_string(i) + " = bodyDisplacement(base, pivot, ex, arm, centre);\n";
        std::string inputs, variables, sensors;
        for (int i = 0; i < kInputs; ++i) {
            text += "com_mcarlo r" + std::to_string(i) + " = uniform(s" + std::to_string(i) + ", lo, hi);\n";
            // The separator goes before each name but the first: 0 gives "r0" and 1 gives ", r1",
            // together "r0, r1", ready to stand inside list(...).
            inputs += (i ? ", r" : "r") + std::to_string(i);
        }
        for (int i = 0; i < kVariables; ++i) {
            const std::string n = std::to_string(kInputs + i);
            text += "variable d" + std::to_string(i) + " = designVariable(s" + n + ", s" + n + ", sc);\n";
            variables += (i ? ", d" : "d") + std::to_string(i);
        }
        for (int i = 0; i < kSensors; ++i)
            sensors += (i ? ", t" : "t") + std::to_string(i);
        // One condition per sensor makes the 1,000 that the condition change dialog meets in the
        // model; the command itself lists only one entry, used.
        for (int i = 0; i < kSensors; ++i)
            text +=
                "condition c" + std::to_string(i) + " = sensorValue(t" + std::to_string(i) + ", 0 [m], work = off:);\n";
        text += "com_condition used = condValue(c0, lo1);\n";
        text += "command dyn = constRK4(0.05 [s], 0.01 [s]);\n";
        text += "command change = condChange(list(used));\n";
        text += "command study = MonteCarlo(runs, list(" + inputs + "), list(" + sensors + "), name, dyn);\n";
        text += "command opt = optimizeComplex(NelderMead:, list(" + variables +
                "), list(t0), list(w), list(minimum:), rel, iters, dyn);\n";
        // A refusal is printed and not passed on, so the lookups below still run. The benchmarks
        // test their command's pointer for null, which is how a model that did not read reaches
        // the report.
        try {
            saSFile source(text);
            dmsTF reader;
            reader.ReadModel(source, root);
        } catch (const dmsErrorTF& error) {
            std::fprintf(stderr, "model text refused: %d %s\n", error.code, toUtf8(lastMessageText(true)).c_str());
        }
        m.store->objectList.Renumber();
        m.study = m.store->FindByName("study");
        m.optimisation = m.store->FindByName("opt");
        m.change = m.store->FindByName("change");
        return m;
    }();
    return model;
}

QApplication& App() { return mekvora::guibench::BenchApp("mekvora_analysis_dialog_bench"); }

void BM_MonteCarloOpenAndClose(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    if (mekvora::guibench::TimeOpenAndClose(
            state, m.study != nullptr, [&] { return openMonteCarloDialog(m.study); },
            [](auto* dialog) { dialog->rejectButton()->click(); }))
        state.counters["objects"] = static_cast<double>(m.store->objectList.Size());
}
BENCHMARK(BM_MonteCarloOpenAndClose)->Unit(benchmark::kMillisecond);

void BM_ConditionChangeOpenAndClose(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    if (mekvora::guibench::TimeOpenAndClose(
            state, m.change != nullptr, [&] { return openConditionChangeDialog(m.change); },
            [](auto* dialog) { dialog->rejectButton()->click(); }))
        state.counters["conditions"] = static_cast<double>(m.store->modelLists.conditions.size());
}
BENCHMARK(BM_ConditionChangeOpenAndClose)->Unit(benchmark::kMillisecond);

// Times the constructor by itself; closing and deleting the dialog happen while the clock is
// paused.
void BM_MonteCarloConstructOnly(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    if (!m.study) {
        // SkipWithError only marks the run and does not leave the function, so the return is what
        // keeps the null pointer from the constructor.
        state.SkipWithError("the model did not read");
        return;
    }
    for (auto _ : state) {
        auto* dialog = new dlgCommandMonteCarlo(m.study);
        state.PauseTiming();
        dialog->rejectButton()->click();
        // Deferred deletions wait for an event loop, and none is running between iterations.
        // Delivering them here keeps closed dialogs from piling up over the run.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MonteCarloConstructOnly)->Unit(benchmark::kMillisecond);

void BM_ComplexOptimisationAccept(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    if (!m.optimisation) {
        state.SkipWithError("the model did not read");
        return;
    }
    // Reported as a check on the timing: 12 iterations that all succeed give 12, and a count below
    // the iterations means that some clicks did not complete the accept.
    int accepted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* dialog = openOptimizeComplexDialog(m.optimisation);
        // Handles the events that opening left behind while the clock is stopped, so that they do
        // not fall into the timed click.
        QApplication::processEvents();
        state.ResumeTiming();
        dialog->acceptButton()->click();
        state.PauseTiming();
        // The result has to be read before the deferred deletions are delivered below, since the
        // dialog may be gone after them.
        accepted += dialog->result() == QDialog::Accepted;
        // A dialog that did not accept is closed by its reject button, so that the next iteration
        // does not open another beside it.
        if (dialog->result() != QDialog::Accepted)
            dialog->rejectButton()->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["accepted"] = accepted;
    state.counters["objects"] = static_cast<double>(m.store->objectList.Size());
}
BENCHMARK(BM_ComplexOptimisationAccept)->Unit(benchmark::kMillisecond);

}  // namespace

// The main defined here creates no QApplication, which is why each benchmark calls App() first: Qt
// needs the application object before the first widget is constructed.
BENCHMARK_MAIN();
