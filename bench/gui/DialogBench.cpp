// The command dialogs' figures, offscreen: opening and closing the normal-modes dialog on the last command of a
// model of 10,000 objects (goal 50 ms), and checking 10,000 cell texts of a parameter table (goal 100 ms).
// The parameter tables with 100,000 rows of checked cells, each family: filling (goal 1 s), one screenful of a
// 30-row view scrolled (goal 16 ms, data asked only for the visible rows), validating, removing every second row
// and moving a 50,000-row selection one up (goals 200 ms).
// Run: QT_QPA_PLATFORM=offscreen build/bin/mekvora_dialog_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>

#include <set>
#include <vector>

#include "PrePostUI/dlgs/commands/RowFunctions.h"

#include <memory>
#include <string>

#include "PrePostUI/dlgs/commands/NormalModesDialog.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/tables/BoundModels.h"
#include "PrePostUI/dlgs/tables/ListModels.h"

#include <QScrollBar>
#include <QTableView>
#include "bench/BenchModels.h"
#include "bench/gui/GuiBenchDialogs.h"
#include "bench/gui/GuiBenchModels.h"
#include "model/core/assembly.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/dmsObjectStore.h"

namespace {

// Measures the command dialog and the tables behind such dialogs against one generated model,
// which is built on first use and shared by the benchmarks that need it. Most table benchmarks
// load ready-made rows whose statuses are already filled in, so only the operation itself is
// timed; the checked fill types each cell through setData instead. The benchmark that writes
// bounds leaves them in the `holder` command, and the one that reads them back makes its own if
// that command is still empty.
constexpr int kScalars = 5000;
// Sensors are named t0 to t4998, so longer tables wrap their row number with % kSensors. With
// 5,000 scalars and two commands the model text defines 10,001 objects.
constexpr int kSensors = 4999;

// Both raw pointers are found by name in `store` and are not owned here.
struct Model {
    std::unique_ptr<dmsObjectStore> store;
    dmsPassport* command = nullptr;
    dmsPassport* holder = nullptr;  // a command whose slot 0 takes a list of 100,000 bounds
};

// The first caller pays for building the model. The calls stand ahead of the timed loops, so that
// cost stays out of the figures.
Model& TheModel()
{
    static Model model = [] {
        mekvora::bench::PrepareModelFamilies();
        Model m;
        assembly2* root = nullptr;
        m.store = mekvora::guibench::NewRootStore(root);
        std::string text;
        for (int i = 0; i < kScalars; ++i)
            text += "scalar s" + std::to_string(i) + " = " + std::to_string(i) + " [m];\n";
        // Time multiplied by m/s gives a length, so the sensors agree with the scalars in [m] and
        // the typed values in [mm]. The factor starts at 1, which keeps t0 from being zero
        // throughout.
        for (int i = 0; i < kSensors; ++i)
            text += "sensor t" + std::to_string(i) + " = time * " + std::to_string(i + 1) + " [m/s];\n";
        // The commands end the text, so the scalars and sensors are all defined ahead of the two
        // commands whose ordinals serve as pick limits.
        text += "command holder = normalModes();\n";
        text += "command last = normalModes(freqDamping = yesDamping:);\n";
        mekvora::guibench::ReadIntoRoot(root, text);
        m.command = m.store->FindByName("last");
        m.holder = m.store->FindByName("holder");
        return m;
    }();
    return model;
}

QApplication& App() { return mekvora::guibench::BenchApp("mekvora_dialog_bench"); }

void BM_NormalModesOpenAndClose(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    if (mekvora::guibench::TimeOpenAndClose(
            state, m.command != nullptr, [&] { return openNormalModesDialog(m.command); },
            [](auto* dialog) { dialog->reject(); }))
        state.counters["objects"] = static_cast<double>(m.store->objectList.Size());
}
BENCHMARK(BM_NormalModesOpenAndClose)->Unit(benchmark::kMillisecond);

// A bound table's cells: a sensor name and a value in its unit per row, 5,000 rows, each checked as typed.
void BM_CheckTenThousandCells(benchmark::State& state)
{
    Model& m = TheModel();
    // The limit is the command's place in the object list, or -1 when the command was not found.
    vd::window::PickLimit limit(m.command ? m.command->ListOrdinal() : -1);
    std::vector<std::string> names, values;
    for (int i = 0; i < 5000; ++i) {
        names.push_back("t" + std::to_string(i % kSensors));
        // Even rows hold a number with a unit, odd rows the name of a scalar: row 2 gives "2
        // [mm]", row 3 gives "s3". The highest name, s4999, is the last scalar of the model.
        values.push_back(i % 2 ? "s" + std::to_string(i) : std::to_string(i) + " [mm]");
    }
    for (auto _ : state) {
        int valid = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The sensor goes first because the unit and status found for it are inputs to the
            // check of the value beside it. Only values with status 1 are counted.
            const vd::window::ReferenceCheck reference = vd::window::checkSensorCell(names[i], limit);
            valid += vd::window::checkValueCell(values[i], reference.unit, reference.status, limit) == 1;
        }
        benchmark::DoNotOptimize(valid);
    }
    // 5,000 rows with two checked cells each.
    state.counters["cells"] = 10000;
}
BENCHMARK(BM_CheckTenThousandCells)->Unit(benchmark::kMillisecond);

constexpr int kRows = 100000;

std::vector<vd::window::BoundRow> BoundRows()
{
    std::vector<vd::window::BoundRow> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        rows[static_cast<std::size_t>(i)].nameText = QStringLiteral("t%1").arg(i % kSensors);
        rows[static_cast<std::size_t>(i)].valueText1 = QStringLiteral("%1 [mm]").arg(i);
        // Rows 0, 7, 14 and so on, 14,286 of them, get name status 4 and the others 1, so the
        // table holds a mix. The statuses are set by hand; no check runs here.
        rows[static_cast<std::size_t>(i)].nameStatus = i % 7 ? 1 : 4;
        rows[static_cast<std::size_t>(i)].valueStatus1 = 1;
    }
    return rows;
}

std::vector<vd::window::SensorRow> SensorRows()
{
    std::vector<vd::window::SensorRow> rows(kRows);
    // There are more rows than sensors, so names repeat: t0 to t19 occur 21 times, the rest 20
    // times.
    for (int i = 0; i < kRows; ++i)
        rows[static_cast<std::size_t>(i)].name = QStringLiteral("t%1").arg(i % kSensors);
    return rows;
}

// Counts the data calls a view makes.
template <class Model>
class Counted : public Model {
public:
    using Model::Model;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // A view asks for several roles per cell. Counting the display role alone gives about one
        // call for each cell drawn.
        if (role == Qt::DisplayRole)
            ++calls;
        return Model::data(index, role);
    }
    // Mutable because data() is const.
    mutable long calls = 0;
};

// Fill: every cell of 100,000 rows typed through setData, so that each is checked.
void BM_BoundTableFillChecked(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    for (auto _ : state) {
        vd::window::ModelBound model(nullptr);
        // Set before the first cell is typed, so that the checks run under the command's limit.
        model.setPickLimit(m.command->ListOrdinal());
        // The empty rows must exist first, since index() can address only rows the model has.
        model.setRows(std::vector<vd::window::BoundRow>(kRows));
        for (int i = 0; i < kRows; ++i) {
            model.setData(model.index(i, 0), QStringLiteral("t%1").arg(i % kSensors), Qt::EditRole);
            model.setData(model.index(i, 1), QStringLiteral("s%1").arg(i % kScalars), Qt::EditRole);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}
// One iteration already types 200,000 cells, two in each row.
BENCHMARK(BM_BoundTableFillChecked)->Unit(benchmark::kMillisecond)->Iterations(1);

// Scrolls a shown view one page at a time and repaints it at once. Callers name only the model
// class; Rows is deduced from the function that builds the rows. The template parameter hides the
// struct Model above.
template <class Model, class Rows>
void ScrollScreenfuls(benchmark::State& state, Rows (*rows)())
{
    App();
    QTableView view;
    // The view is the parent, yet the model is a local declared after it: it is destroyed first
    // and takes itself off the view's children, so it is not deleted twice.
    Counted<Model> model(&view);
    model.setRows(rows());
    vd::window::setupTableView(&view, &model);
    // Fixed sections are never measured by their contents, which would ask the model for data
    // beyond what is painted.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Room for 30 rows of default height and the header, with 4 pixels to spare.
    view.resize(600, 30 * view.verticalHeader()->defaultSectionSize() + view.horizontalHeader()->height() + 4);
    view.show();
    // Lets the view be laid out and shown first; before that the scroll bar's page step is not the
    // real one.
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    const int page = bar->pageStep();
    long screens = 0;
    // Drops the calls made while the view was being shown, so that only scrolling counts.
    model.calls = 0;
    for (auto _ : state) {
        // Returns to the top rather than stop at the end. With a page of 30 and a maximum of
        // 99,970 the bar goes 0, 30 and so on to 99,960, then 0.
        bar->setValue(bar->value() + page >= bar->maximum() ? 0 : bar->value() + page);
        // repaint() paints before it returns, while update() would leave the work to the event
        // loop, outside the measured step.
        view.viewport()->repaint();
        ++screens;
    }
    state.counters["data_per_screen"] = static_cast<double>(model.calls) / static_cast<double>(screens);
}

void BM_BoundTableScreenful(benchmark::State& state) { ScrollScreenfuls<vd::window::ModelBound>(state, &BoundRows); }
BENCHMARK(BM_BoundTableScreenful)->Unit(benchmark::kMillisecond);

void BM_SensorTableScreenful(benchmark::State& state) { ScrollScreenfuls<vd::window::SensorModel>(state, &SensorRows); }
BENCHMARK(BM_SensorTableScreenful)->Unit(benchmark::kMillisecond);

void BM_SensorTableValidate(benchmark::State& state)
{
    App();
    vd::window::SensorModel model(nullptr);
    model.tableName = QStringLiteral("выходных датчиков");
    model.setRows(SensorRows());
    for (auto _ : state)
        benchmark::DoNotOptimize(model.validate().ok);
}
BENCHMARK(BM_SensorTableValidate)->Unit(benchmark::kMillisecond);

// Bounds in the sensors' unit, as a dialog would accept them.
std::vector<vd::window::BoundRow> AcceptedBoundRows()
{
    std::vector<vd::window::BoundRow> rows = BoundRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first value is negative in every row, from -1 mm on, and the second is a scalar of 0
        // m or more, so the first stays below the second. Row 0 runs from -1 mm to s0, which is 0
        // m.
        rows[i].valueText1 = QStringLiteral("-%1 [mm]").arg(i + 1);
        rows[i].valueText2 = QStringLiteral("s%1").arg(i % kScalars);
        // Replaces the status 4 that BoundRows gives to every seventh row.
        rows[i].nameStatus = 1;
        rows[i].valueStatus2 = 1;
    }
    return rows;
}

// Writing 100,000 checked rows back as the command's list of bounds (once), then filling a table from that list.
void BM_BoundTableWriteToCommand(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    vd::window::ModelBound model(nullptr);
    model.setRows(AcceptedBoundRows());
    // A refused write is reported with the last logged message. The list written stays in `holder`
    // after the benchmark ends.
    for (auto _ : state)
        if (!vd::window::writeBoundModel(0, model, m.holder))
            state.SkipWithError(toUtf8(lastMessageText(true)).c_str());
}
BENCHMARK(BM_BoundTableWriteToCommand)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BoundTableFillFromCommand(benchmark::State& state)
{
    App();
    Model& m = TheModel();
    // Slot 0 must hold a list with at least one element. When this benchmark is run alone through
    // a filter nothing has been written yet, so the list is made here, untimed.
    if (!m.holder->GetParamRaw(0) || !m.holder->GetParamRaw(0)->GetParamRaw(0)) {
        vd::window::ModelBound rows(nullptr);
        rows.setRows(AcceptedBoundRows());
        vd::window::writeBoundModel(0, rows, m.holder);
    }
    for (auto _ : state) {
        vd::window::ModelBound model(nullptr);
        model.setPickLimit(m.holder->ListOrdinal());
        vd::window::fillBoundModel(m.holder->GetParamRaw(0), model);
        state.counters["rows"] = model.rowCount();
    }
}
BENCHMARK(BM_BoundTableFillFromCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BoundTableRemoveEverySecond(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        // Removal uses up the rows, so each round needs a full table again; building it and the
        // selection of 50,000 rows is kept off the clock.
        state.PauseTiming();
        vd::window::ModelBound model(nullptr);
        model.setRows(BoundRows());
        QModelIndexList selection;
        for (int i = 0; i < kRows; i += 2)
            selection << model.index(i, 0);
        QModelIndex current = model.index(0, 0);
        state.ResumeTiming();
        model.removeSelectedRows(current, selection);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BoundTableRemoveEverySecond)->Unit(benchmark::kMillisecond);

void BM_BoundTableMoveHalfUp(benchmark::State& state)
{
    App();
    vd::window::ModelBound model(nullptr);
    model.setRows(BoundRows());
    for (auto _ : state) {
        state.PauseTiming();
        QModelIndexList selection;
        // Starts at 1 because row 0 has nothing above it. Rows 1 to 50,000 go to 0 to 49,999, and
        // the old row 0 ends up at 50,000.
        for (int i = 1; i <= kRows / 2; ++i)
            selection << model.index(i, 0);
        QModelIndex current = model.index(1, 0);
        state.ResumeTiming();
        model.moveSelectedRowsUp(current, selection);
        state.PauseTiming();
        model.moveSelectedRowsDown(current, selection);  // back for the next round
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoundTableMoveHalfUp)->Unit(benchmark::kMillisecond);

void BM_SensorTableRemoveEverySecond(benchmark::State& state)
{
    App();
    for (auto _ : state) {
        state.PauseTiming();
        vd::window::SensorModel model(nullptr);
        model.setRows(SensorRows());
        std::set<int> rows;
        for (int i = 0; i < kRows; i += 2)
            rows.insert(i);
        // One past the last row loaded, since those are 0 to 99,999. The set thus has 50,001
        // entries, 50,000 of them loaded rows.
        rows.insert(kRows);
        state.ResumeTiming();
        model.removeRows(rows);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_SensorTableRemoveEverySecond)->Unit(benchmark::kMillisecond);

void BM_SensorTableMoveHalfUp(benchmark::State& state)
{
    App();
    vd::window::SensorModel model(nullptr);
    model.setRows(SensorRows());
    std::set<int> rows;
    for (int i = 1; i <= kRows / 2; ++i)
        rows.insert(i);
    // Once moved up, the rows stand at 0 to 49,999, so the way back has to name those places and
    // not the original ones. It restores the order, which lets one model serve all rounds.
    std::set<int> back;
    for (int i = 0; i < kRows / 2; ++i)
        back.insert(i);
    for (auto _ : state) {
        model.moveRowsUp(rows);
        state.PauseTiming();
        model.moveRowsDown(back);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SensorTableMoveHalfUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
