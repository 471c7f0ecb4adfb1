// The settings dialogs' figures, offscreen: the list dialog on a list of 100,000 dimensionless scalars (open, switch
// to the matrix view, accept; goal under 2 s), and the identification dialog with 1,000 rows in each of its input,
// value and bound tables (validate and accept; goal under 1 s).
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_settings_dialog_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <chrono>
#include <memory>
#include <string>

#include "PrePostUI/dlgs/settings/IdentificationDialog.h"
#include "PrePostUI/dlgs/settings/ListDialog.h"
#include "PrePostUI/dlgs/tables/IdentificationModels.h"
#include "analysis/multirun/dmsComIdentification.h"
#include "base/MessageLog.h"
#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/vdShell_0E.h"

namespace {

// The matrix view below is set to 100 columns, so this many items fill 1,000 rows.
constexpr int kItems = 100000;
constexpr int kRows = 1000;

// The application is built on the first call and shared by both benchmarks, since Qt allows one
// per process. QApplication keeps references to argc and argv, so these are static as well and
// live as long as it does.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "mekvora_settings_dialog_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// The unique pointer owns the store; root is a bare pointer that this struct never deletes.
struct Store {
    std::unique_ptr<dmsObjectStore> store;
    assembly2* root = nullptr;
};

// The store is made current, and the root is set, given its name table and listed, before any text
// is read into it. Messages from the reading are flushed here so that they don't fall into the
// timed loop. Returning the struct moves only the pointer, so the current store keeps its address.
Store MakeStore(const std::string& text)
{
    mekvora::bench::PrepareModelFamilies();
    Store s;
    s.store = std::make_unique<dmsObjectStore>();
    s.store->MakeCurrent();
    s.root = new assembly2();
    s.store->SetRoot(s.root);
    s.root->EnsureModelNameTable();
    s.store->objectList.Append(s.root);
    mekvora::guibench::ReadIntoRoot(s.root, text);
    flushMessages();
    return s;
}

void BM_ListDialogMatrixOfHundredThousand(benchmark::State& state)
{
    App();
    // Any question is answered with 1 at once instead of waiting for a user. The hook is global,
    // so it is cleared again after the loop.
    setQuestionHook([](const UserQuestion&) { return 1; });
    std::string text;
    std::string items;
    for (int i = 0; i < kItems; ++i) {
        text += "scalar s" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
        // The first name goes in without a separator, giving "s0, s1, s2".
        items += (i ? ", s" : "s") + std::to_string(i);
    }
    text += "list L = list(" + items + ");\n";
    Store s = MakeStore(text);
    dmsPassport* list = s.store->FindByName("L");
    if (!list) {
        state.SkipWithError("the model did not read");
        return;
    }
    bool accepted = true;
    for (auto _ : state) {
        auto* dialog = new vd::window::ListDialog(list, nullptr);
        dialog->show();
        dialog->changeFormByMethod(vd::window::ListDialog::Matrix);
        dialog->columnsBox()->setValue(100);
        dialog->accept();
        // The result has to be read before the deferred deletions are delivered, as the dialog may
        // be gone afterwards. No event loop runs here, so those deletions must be sent by hand,
        // and they count in the timing.
        accepted = accepted && dialog->result() == QDialog::Accepted;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        flushMessages();
    }
    if (!accepted)
        state.SkipWithError("the list was not accepted");
    state.counters["items"] = kItems;
    setQuestionHook({});
}
BENCHMARK(BM_ListDialogMatrixOfHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IdentificationValidateAndAccept(benchmark::State& state)
{
    App();
    std::string text = "scalar one = 1;\nscalar x0 = 1 [m];\nscalar tmax = 10 [s];\nscalar tol = 0.01;\nscalar w = 1 "
                       "[s];\ncommand dyn = constRK4(1 [s], 0.01 [s]);\n";
    for (int i = 0; i < kRows; ++i)
        text += "scalar p" + std::to_string(i) + " = 1 [m];\nscalar q" + std::to_string(i) + " = 1 [s];\n";
    Store s = MakeStore(text);
    bool accepted = true;
    int n = 0;
    for (auto _ : state) {
        // Creating and filling the dialog is left out of the timing; only validation and
        // acceptance are measured.
        state.PauseTiming();
        auto* command = new dmsComIdentification();
        auto* dialog = new vd::window::IdentificationDialog(command, nullptr);
        // The number rises with each iteration, giving ident0, ident1 and so on, because all
        // iterations share one store and a repeated name could clash.
        dialog->commandField()->setText(QStringLiteral("ident%1").arg(n++));
        dialog->methodBox()->setCurrentIndex(1);
        dialog->toleranceField()->setText(QStringLiteral("tol"));
        // findText returns -1 for a missing entry, which would leave the box with no selection.
        dialog->runCommandBox()->setCurrentIndex(dialog->runCommandBox()->findText(QStringLiteral("dyn")));
        using T = vd::window::IdentificationDialog::Table;
        std::vector<vd::window::IdentificationRow> inputs, values, bounds;
        vd::window::IdentificationModel* input = dialog->model(T::Input);
        vd::window::IdentificationModel* value = dialog->model(T::Value);
        vd::window::IdentificationModel* bound = dialog->model(T::Bound);
        // Units agree within each row: p and x0 are lengths, q and w are times. Row 5 is p5, x0,
        // one for the input and q5, time, w for the value; each bound row is time, an empty cell
        // and tmax.
        for (int i = 0; i < kRows; ++i) {
            const QString p = QStringLiteral("p%1").arg(i);
            inputs.push_back(input->makeRow({p, QStringLiteral("x0"), QStringLiteral("one")}));
            values.push_back(
                value->makeRow({QStringLiteral("q%1").arg(i), QStringLiteral("time"), QStringLiteral("w")}));
            bounds.push_back(bound->makeRow({QStringLiteral("time"), QString(), QStringLiteral("tmax")}));
        }
        input->setRows(std::move(inputs));
        value->setRows(std::move(values));
        bound->setRows(std::move(bounds));
        state.ResumeTiming();
        // The output model is validated too, although no rows are put into it here. DoNotOptimize
        // keeps the results from being discarded as unused.
        for (auto* model : {input, value, bound, dialog->model(T::Output)})
            benchmark::DoNotOptimize(model->validate());
        dialog->accept();
        // Reading the result, printing a message and deleting the dialog stay outside the timing.
        // The timer is resumed at the end because the next iteration begins by pausing it.
        state.PauseTiming();
        accepted = accepted && dialog->result() == QDialog::Accepted;
        if (!accepted)
            std::fprintf(stderr, "%s\n", lastMessageText(true).c_str());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        flushMessages();
        state.ResumeTiming();
    }
    if (!accepted)
        state.SkipWithError("the command was not accepted");
    // Three tables were filled with kRows rows each, so the counter shows 3000.
    state.counters["rows"] = 3 * kRows;
}
BENCHMARK(BM_IdentificationValidateAndAccept)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
