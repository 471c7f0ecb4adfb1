// The figures of the assembly forms and the library views, offscreen: a form of 1,000 bound fields loaded, every
// field changed and applied (goal 500 ms besides the project update); a form table of 100,000 rows filled and one
// screenful scrolled (goal 16 ms); a library folder of 10,000 models listed and laid out in the large grid (goal
// 300 ms).
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_form_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "PrePostUI/dlgs/FileListView.h"
#include "PrePostUI/dlgs/forms/FormListener.h"
#include "PrePostUI/dlgs/forms/FormTable.h"
#include "PrePostUI/dlgs/forms/FormWidgets.h"
#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/library/ModelLibrary.h"
#include "project/ui/FormLoader.h"

namespace {

// Drives forms, form tables and the library view with generated data. The form and the model are
// tied by name: the field e5 is bound to the scalar s5, and the edited texts go back through the
// form's listener. The table benchmarks need no model, as they put values straight into the table
// model that a listener made for a placeholder view. The model and the library folder are built
// once per process, ahead of the timed loops.
constexpr int kFields = 1000;
constexpr int kRows = 100000;
constexpr int kModels = 10000;

QApplication& App()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "mekvora_form_bench";
    static char* argv[] = {name, nullptr};
    // Left to the end of the process: destroyed among the exit handlers it would outlive Qt's own statics.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct Model {
    std::unique_ptr<dmsObjectStore> store;
    assembly2* root = nullptr;
};

Model& TheModel()
{
    static Model model = [] {
        mekvora::bench::PrepareModelFamilies();
        Model m;
        m.store = std::make_unique<dmsObjectStore>();
        m.store->MakeCurrent();
        m.root = new assembly2();
        m.store->SetRoot(m.root);
        // The root is set up and listed before the scalars are read into it.
        m.root->EnsureModelNameTable();
        m.store->objectList.Append(m.root);
        std::string text;
        for (int i = 0; i < kFields; ++i)
            text += "scalar s" + std::to_string(i) + " = " + std::to_string(i) + " [m];\n";
        mekvora::guibench::ReadIntoRoot(m.root, text);
        return m;
    }();
    return model;
}

QByteArray formText()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ui version=\"4.0\"><class>F</class>"
                     "<widget class=\"QDialog\" name=\"F\"><layout class=\"QGridLayout\" name=\"g\">";
    // Ten fields to a row: field 537 stands in row 53, column 7, and is bound to s537. %3 occurs
    // twice and one arg() fills both. As stdset is 0, `object` is set as a dynamic property, which
    // QLineEdit does not declare itself.
    for (int i = 0; i < kFields; ++i)
        xml += QStringLiteral("<item row=\"%1\" column=\"%2\"><widget class=\"QLineEdit\" name=\"e%3\"><property "
                              "name=\"object\" stdset=\"0\"><string>s%3</string></property></widget></item>")
                   .arg(i / 10)
                   .arg(i % 10)
                   .arg(i)
                   .toUtf8();
    // Row 200 lies below the last field row, 99.
    xml += "<item row=\"200\" column=\"0\"><widget class=\"QDialogButtonBox\" name=\"b\"><property "
           "name=\"standardButtons\"><set>QDialogButtonBox::Apply|QDialogButtonBox::Ok</set></property></widget>"
           "</item></layout></widget><resources/><connections/></ui>";
    return xml;
}

void BM_FormThousandFieldsLoadChangeApply(benchmark::State& state)
{
    App();
    Model& model = TheModel();
    const QByteArray xml = formText();
    // With no updater set, the project update stays out of the figure.
    vd::window::setFormProjectUpdater(nullptr);
    int round = 0;
    // Loading, binding, editing, writing back and deleting the dialog are all timed, so the figure
    // covers the whole life of a form.
    for (auto _ : state) {
        QBuffer buffer;
        // The data must be set before open(), because an open QBuffer does not accept new data.
        buffer.setData(xml);
        buffer.open(QIODevice::ReadOnly);
        vd::window::FormWidgetLoader loader;
        auto* dialog = qobject_cast<QDialog*>(loader.load(&buffer));
        auto* listener = new vd::window::FormListener(dialog, model.root);
        ++round;
        // Putting the round number in front changes each text and leaves its unit in place: in
        // round 3, "5 [m]" becomes "35 [m]".
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            edit->setText(QString::number(round) + edit->text());
        benchmark::DoNotOptimize(listener->writeBack());
        listener->done(0);
        delete dialog;
    }
}
BENCHMARK(BM_FormThousandFieldsLoadChangeApply)->Unit(benchmark::kMillisecond);

// A form with one table of one column, so the benchmarks fill column 0. The listener is given
// nothing but the placeholder view; the column description therefore travels as a property of that
// view and is set beforehand.
struct FormTable {
    FormTable()
    {
        auto* grid = new QGridLayout(&form);
        auto* placeholder = new QTableView(&form);
        placeholder->setProperty("columns_description", "title=Длина,object=xs,unit=[\"m\",\"mm\"]");
        grid->addWidget(placeholder, 0, 0);
        listener = new vd::window::TableWidgetListener(placeholder);
    }
    // Parent of the layout and the placeholder, which are deleted with it.
    QWidget form;
    vd::window::TableWidgetListener* listener = nullptr;
};

std::vector<QVariant> tableValues()
{
    std::vector<QVariant> values;
    values.reserve(kRows);
    // The values are texts, "0", "0.5", "1" and on to "49999.5", not numbers.
    for (int i = 0; i < kRows; ++i)
        values.emplace_back(QString::number(i * 0.5));
    return values;
}

void BM_FormTableFill(benchmark::State& state)
{
    App();
    const std::vector<QVariant> values = tableValues();
    FormTable table;
    table.form.resize(600, 800);
    // Shown before timing starts, so the fill reaches a visible view. The events processed in the
    // loop bring the resulting repaint into the figure.
    table.form.show();
    QApplication::processEvents();
    for (auto _ : state) {
        table.listener->model->setColumnValues(0, values);
        QApplication::processEvents();
        benchmark::DoNotOptimize(table.listener->model->rowCount());
    }
}
BENCHMARK(BM_FormTableFill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FormTableScreenful(benchmark::State& state)
{
    App();
    FormTable table;
    // Filled before the bar is read, so that its range already covers all rows.
    table.listener->model->setColumnValues(0, tableValues());
    table.form.resize(600, 800);
    table.form.show();
    QApplication::processEvents();
    QScrollBar* bar = table.listener->view->verticalScrollBar();
    const int page = bar->pageStep();
    for (auto _ : state) {
        // Goes back to the top when the next page would reach the end, so the number of iterations
        // is not bound by the table's length.
        bar->setValue(bar->value() + page >= bar->maximum() ? 0 : bar->value() + page);
        table.listener->view->viewport()->repaint();
    }
}
BENCHMARK(BM_FormTableScreenful)->Unit(benchmark::kMillisecond);

void BM_LibraryLargeGridTenThousandModels(benchmark::State& state)
{
    App();
    static QTemporaryDir dir;
    // The benchmark library may call this function several times while it settles the number of
    // iterations; the statics keep the folder from being written and loaded again.
    static const bool loaded = [] {
        const std::filesystem::path root(dir.path().toStdString());
        std::filesystem::create_directories(root / "!_modules");
        std::ofstream(root / "a.mlr") << "set class = \"axle\";\n";
        std::ofstream index(root / "!_modules" / "m.yaml");
        index << "INCLUDED:\n  CLASSES: []\n  MODELS:\n    - Большая:\n";
        // All 10,000 entries point to the same small file, so the size of the index is what grows,
        // not the number of files.
        for (int i = 0; i < kModels; ++i)
            index << "        - модель" << i << ": a.mlr\n";
        // Closing flushes the stream; otherwise Load could read an index that is cut short.
        index.close();
        return ModelLibrary::Load(root.string());
    }();
    if (!loaded) {
        state.SkipWithError("the library did not load");
        return;
    }
    vd::window::FileListView list;
    // The view is never shown, so its size is given here for the grid to be laid out in.
    list.resize(1200, 800);
    list.setLargePixmaps(true);
    for (auto _ : state) {
        list.open(QStringLiteral("::Большая"));
        benchmark::DoNotOptimize(list.rowCount());
    }
    state.counters["entries"] = double(list.entries().size());
    state.counters["columns"] = double(list.columnCount());
}
BENCHMARK(BM_LibraryLargeGridTenThousandModels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
