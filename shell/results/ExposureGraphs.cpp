/*
 * Shows the vibration spectrum of one axis of an exposure sensor, computed from its recorded
 * history. OpenExposureGraphDialog reads the stored frames into a two-column table of time and
 * value; ExposureGraphDialog then asks for the interval, limit curves, duration and form of the
 * spectrum. On OK these go to ShowExposureGraph, which has BuildExposureGraph do the calculation
 * and opens the result in a monitor with logarithmic scales. The last duration and form, the last
 * window and the running number live in function-local statics, so they carry over from one dialog
 * to the next within a session.
 */
#include "shell/results/ExposureGraphs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include "analysis/frequency/VibrationExposure.h"
#include "analysis/frequency/VibrationExposureSensors.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/language/dmsLexer.h"
#include "model/tables/Table.h"
#include "project/ResultsHistory.h"
#include "shell/monitors/TableDiagram.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/ScaleEditDialogs.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vdresp {
namespace {

// Three steps of this ratio double a value: 1, 1.26, 1.59, 2. It is the base of both logarithmic
// scales in ShowExposureGraph.
constexpr double kThirdOctave = 1.2599210498948732;  // 2^(1/3)

// The one definition of the time unit for the interval fields, their reading and the history
// table; the text written by IntervalFieldText and the value read back in accepted depend on using
// the same unit.
Unit TimeUnit()
{
    Unit unit;
    unit.exponents[2] = 1;
    unit.quantityCode = 3;
    return unit;
}

// Returned by reference so that callers can both read and store it. The start value 6 is the
// seventh entry, which is 8 hours in the built-in duration list.
int& rememberedDuration()
{
    static int index = 6;
    return index;
}

// Holds the object id of a radio button, 400 to 402, and not the option itself; accepted subtracts
// 400 to get 0 to 2.
int& rememberedOption()
{
    static int id = 400;
    return id;
}

std::string message(int id, const char* fallback, std::string_view argument = {})
{
    std::string text;
    // The resource text is used only if there is a shell and the string exists. In all other cases
    // text stays empty and the fallback below takes over.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        if (!shell->LoadResourceString(id).empty())
            shell->LoadMessage(id, text, argument);
    if (text.empty()) {
        // The fallback is converted to the code page before the argument goes in, so the argument
        // must be code-page text already. Only the first @1 is replaced, and an argument without a
        // placeholder is dropped.
        text = fromUtf8(fallback);
        if (const auto at = text.find("@1"); at != std::string::npos)
            text.replace(at, 2, argument);
    }
    return text;
}

// Copies names, units and cells into the table type that monitors accept. Column labels are not
// carried over.
std::unique_ptr<TableD> tableOf(const SpectrumTable& spectrum)
{
    auto table = std::make_unique<TableD>(spectrum.ColumnCount(), spectrum.RowCount(), false);
    std::vector<std::string> names;
    std::vector<Unit> units;
    for (int c = 0; c < spectrum.ColumnCount(); ++c) {
        names.push_back(spectrum.ColumnName(c));
        units.push_back(spectrum.ColumnUnit(c));
    }
    table->SetColumnNames(&names);
    table->SetColumnUnitsD(&units);
    for (std::int64_t r = 0; r < spectrum.RowCount(); ++r) {
        std::vector<double> row;
        for (int c = 0; c < spectrum.ColumnCount(); ++c)
            row.push_back(spectrum.Cell(c, r));
        table->AddRow(row);
    }
    return table;
}

}  // namespace

std::pair<double, double> ProposedInterval(const SpectrumTable& history)
{
    // Proposes the first stretch of non-zero values as the interval. An empty history or one
    // without a value column gives 0 to 0.
    const std::int64_t rows = history.RowCount();
    if (rows == 0 || history.ColumnCount() < 2)
        return {0.0, 0.0};
    std::int64_t first = 0;
    // Skips the quiet beginning. With times 0 to 5 and values 0, 0, 3, 4, 0, 0 the first non-zero
    // row is 2.
    while (first < rows && IsWithinZeroTolerance(history.Cell(1, first)))
        ++first;
    if (first == rows)
        return {history.Cell(0, 0), history.Cell(0, rows - 1)};
    // Runs to the first row that is zero again, row 4 in that example, so the proposal is 2 to 4.
    // Later stretches are not looked at: a single zero sample ends the search.
    std::int64_t last = first + 1;
    while (last < rows && !IsWithinZeroTolerance(history.Cell(1, last)))
        ++last;
    // If the values stay non-zero to the end, last equals the row count, one past the final row;
    // the minimum brings it back.
    return {history.Cell(0, first), history.Cell(0, std::min(last, rows - 1))};
}

std::optional<std::pair<std::int64_t, std::int64_t>> IntervalRows(const SpectrumTable& history, double start,
                                                                  double end)
{
    // Translates a time interval into inclusive row numbers. Times must ascend, since the first
    // and last rows are taken as the limits of the recording. The ends are treated differently:
    // the start goes to the nearest row, the end to the first row at or after it. For times 0, 1,
    // 2, 3 the interval 1.4 to 1.6 gives rows 1 and 2.
    const std::int64_t rows = history.RowCount();
    if (rows == 0)
        return std::nullopt;
    const double first = history.Cell(0, 0), last = history.Cell(0, rows - 1);
    std::int64_t a = 0;
    // A start beyond the recording is the only interval refused here apart from an empty history.
    // The tolerance lets a start that equals the last time up to rounding through.
    if (start > last && !IsWithinZeroTolerance(start - last))
        return std::nullopt;
    // A start at or before the first time simply keeps row 0, so a too early start is accepted and
    // means the beginning.
    if (!(start <= first || IsWithinZeroTolerance(start - first))) {
        // The nearest row; of two equally near, the earlier.
        double best = std::abs(history.Cell(0, 0) - start);
        for (std::int64_t r = 1; r < rows; ++r)
            if (const double d = std::abs(history.Cell(0, r) - start); d < best) {
                best = d;
                a = r;
            }
    }
    // The last row stands unless the end lies clearly before it. The search may stop at the first
    // match because times ascend, and it always finds one, since the last row itself is later than
    // the end.
    std::int64_t b = rows - 1;
    if (end < last && !IsWithinZeroTolerance(end - last))
        for (std::int64_t r = 0; r < rows; ++r)
            if (const double t = history.Cell(0, r); t > end || IsWithinZeroTolerance(t - end)) {
                b = r;
                break;
            }
    return std::make_pair(a, b);
}

std::string IntervalFieldText(double seconds)
{
    const Unit unit = TimeUnit();
    char buffer[64];
    // The seconds are converted to the current unit system before printing, and the matching unit
    // text is appended, so that the field shows a number and unit that belong together.
    FormatExponent(15, 7, unit.valueInCurrentSystem(seconds), buffer, sizeof buffer);
    std::string text = buffer;
    std::string unitText;
    formatUnit(unit, unitText);
    return text + unitText;
}

std::vector<std::string> DurationItems(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t from = 0;
    // An item counts only when a semicolon closes it: "a;b;" gives a and b, while "a;b" gives only
    // a. Two semicolons in a row produce an empty item.
    for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', from)) {
        items.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return items;
}

// The zero case is handled apart because std::clamp requires its lower bound not to exceed the
// upper one, and 0 and -1 would break that. With 9 items, 12 becomes 8 and -1 becomes 0.
int ClampDurationIndex(int index, int count) { return count <= 0 ? 0 : std::clamp(index, 0, count - 1); }

std::optional<ExposureGraph> BuildExposureGraph(bool person, int axis, const SpectrumTable& history,
                                                const std::pair<double, double>* interval,
                                                const std::array<bool, 3>& limitFlags, int durationIndex, int option)
{
    // Cuts the interval out of the history and computes the spectrum and, for a person, the chosen
    // limit curves. An empty optional means no graph: an unusable interval, no transform length or
    // an empty spectrum.
    axis = std::clamp(axis, 0, 2);
    SpectrumTable part(2);
    for (int c = 0; c < 2 && c < history.ColumnCount(); ++c) {
        part.SetColumnName(c, history.ColumnName(c));
        part.SetColumnLabel(c, history.ColumnLabel(c));
        part.SetColumnUnit(c, history.ColumnUnit(c));
    }
    // Without an interval the whole history is taken. An empty history makes b equal to -1, so the
    // copying loop does not run.
    std::int64_t a = 0, b = history.RowCount() - 1;
    if (interval) {
        const auto rows = IntervalRows(history, interval->first, interval->second);
        if (!rows) {
            logError(20, 43);
            return std::nullopt;
        }
        // Both rows are inclusive, which is why the loop below runs while r is at most b.
        std::tie(a, b) = *rows;
    }
    for (std::int64_t r = a; r <= b; ++r)
        part.AddRow({history.Cell(0, r), history.Cell(1, r)});
    // The calculation functions take one table per axis. Only the requested axis gets a table and
    // the other two stay null: for axis 1 the arguments are null, part, null. The pointer refers
    // to the local part, which outlives all the calls below.
    const SpectrumTable* placed[3] = {nullptr, nullptr, nullptr};
    placed[axis] = &part;
    const int n = ChooseFftLength(8, person ? 90.0 : 20.0, placed[0], placed[1], placed[2]);
    if (n == 0)
        return std::nullopt;
    VibrationExposureData calculator = VibrationNorms();
    ExposureGraph graph;
    if (person) {
        const int duration = ClampDurationIndex(durationIndex, kExposureDurations);
        // The order must match the flags, which accepted reads from check boxes 200, 201 and 202:
        // comfort, reduced proficiency, exposure limit.
        static constexpr int kKinds[3] = {kComfortBoundary, kProficiencyBoundary, kExposureLimit};
        for (int box = 0; box < 3; ++box)
            if (limitFlags[static_cast<std::size_t>(box)]) {
                // The curves are stored in box order without gaps, so with the first and third box
                // ticked, limits[1] is the exposure limit.
                SpectrumTable limit(2);
                MakeLimitCurve(calculator, limit, kKinds[box], placed[0], placed[1], placed[2], duration);
                graph.limits.push_back(std::move(limit));
            }
    }
    MakeRmsSpectrumTable(calculator, graph.spectrum, n, person ? 21 : 15, static_cast<std::int16_t>(option), placed[0],
                         placed[1], placed[2]);
    if (graph.spectrum.RowCount() == 0)
        return std::nullopt;
    return graph;
}

namespace {
// Hands out the static pointer by reference, so that ShowExposureGraph can set it. It refers to
// the window without owning it.
QWidget*& lastMonitor()
{
    static QWidget* window = nullptr;
    return window;
}
}  // namespace

QWidget* LastExposureMonitor() { return lastMonitor(); }

bool ShowExposureGraph(dmsVibrationActionSen& object, int axis, const SpectrumTable& history,
                       const std::pair<double, double>* interval, const std::array<bool, 3>& limitFlags,
                       int durationIndex, int option)
{
    // Cleared before anything can fail, so that after an unsuccessful attempt LastExposureMonitor
    // gives null and not the window of an earlier graph.
    lastMonitor() = nullptr;
    // The sensor's class decides between person and vehicle. For a vehicle the limit flags are
    // replaced by all false.
    const bool person = dynamic_cast<dmsVibrationActionMan*>(&object) != nullptr;
    std::optional<ExposureGraph> graph = BuildExposureGraph(
        person, axis, history, interval, person ? limitFlags : std::array<bool, 3>{}, durationIndex, option);
    // The messages of the steps (and their warnings) reach the log now.
    flushMessages();
    if (!graph)
        return false;
    // The title and the window's running number.
    static int opened = 0;
    // The number is raised only here, after a graph has been built, so failed attempts leave no
    // gaps in the titles. The inner message supplies the text for the placeholder of the outer
    // one.
    const std::string title = message(399, "Вибрационное воздействие: @1",
                                      message(person ? 410 : 411, person ? "оценка воздействия на человека"
                                                                         : "оценка вибрации транспортного средства")) +
                              " " + std::to_string(++opened);
    // The column name alone does not say whose spectrum it is, so the object's full name is put in
    // front for the monitor.
    graph->spectrum.SetColumnName(1, FullDottedName(&object) + "." + graph->spectrum.ColumnName(1));
    std::vector<std::unique_ptr<TableD>> tables;
    for (const SpectrumTable& limit : graph->limits)
        tables.push_back(tableOf(limit));
    // The spectrum is added after the limit curves. This order matters below, where the last curve
    // is made the current one.
    tables.push_back(tableOf(graph->spectrum));
    const Unit argumentUnit = graph->spectrum.ColumnUnit(0);
    const Unit valueUnit = graph->spectrum.ColumnUnit(1);
    vdmon::MonitorWindow* window = vdmon::OpenTablesMonitor(std::move(tables), title);
    lastMonitor() = window;
    // The tables are already in the window at this point, so a missing diagram only skips the
    // scale settings and still counts as success.
    if (!window || !window->Monitor() || !window->Monitor()->diagram)
        return true;
    monitors::TableDiagram& diagram = *window->Monitor()->diagram;
    // Switched off while the curves receive their scales one by one, and on again before
    // MatchSameUnitScales brings curves of the same unit together.
    diagram.Options().sameUnitSameScale = false;
    // Geometric scales from 1 Hz and 1 SI unit (vehicle) or 0.01 of each (person), in the display units.
    const double scaleStart = person ? 0.01 : 1.0;
    monitors::LogScale argument;
    // The anchor is given in display units, so the SI value is divided by the unit's factor: for a
    // person, 0.01 with a factor of 0.001 becomes 10. A factor of 0 is treated as 1 to avoid
    // dividing by zero.
    argument.anchor = scaleStart / (argumentUnit.factor != 0 ? argumentUnit.factor : 1.0);
    argument.base = kThirdOctave;
    diagram.SetArgumentLog(argument, true);
    monitors::LogScale values;
    values.anchor = scaleStart / (valueUnit.factor != 0 ? valueUnit.factor : 1.0);
    values.base = kThirdOctave;
    // Limit curves and spectrum get the identical scale, so that the spectrum can be read against
    // the limits.
    for (int curve = 0; curve < diagram.CurveCount(); ++curve)
        diagram.SetValueLog(curve, values, true);
    diagram.SetArgumentDivisions(person ? 20 : 15);
    diagram.SetValueDivisions(20, true);
    // The maximum keeps the index at 0 if the diagram has no curves.
    diagram.Options().currentCurve = static_cast<std::int16_t>(std::max(diagram.CurveCount() - 1, 0));
    diagram.Options().sameUnitSameScale = true;
    diagram.MatchSameUnitScales(nullptr, false);
    window->update();
    return true;
}

// ---- the dialog ----

namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// Gives a control the name c followed by its number, such as c210. The handler finds the controls
// again by these names, so a number changed in the constructor must be changed in accepted too.
template <class Widget>
Widget* named(Widget* widget, int id)
{
    widget->setObjectName(QStringLiteral("c%1").arg(id));
    return widget;
}

}  // namespace

int ExposureGraphDialog::RememberedDuration() { return rememberedDuration(); }
int ExposureGraphDialog::RememberedOption() { return rememberedOption(); }
// Restores the same values that the two statics start with; the pairs have to be kept equal by
// hand.
void ExposureGraphDialog::ResetRemembered()
{
    rememberedDuration() = 6;
    rememberedOption() = 400;
}

ExposureGraphDialog::ExposureGraphDialog(dmsVibrationActionSen& object, bool person, int axis,
                                         const SpectrumTable& history, QWidget* parent)
    : QDialog(parent), object_(object), person_(person), axis_(axis), history_(history)
{
    setObjectName(person ? QStringLiteral("ORDER_FOR_VIBR1") : QStringLiteral("ORDER_FOR_VIBR2"));
    setWindowTitle(QStringLiteral("Графики вибрационного воздействия"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Начало интервала:"), this), 0, 0);
    auto* start = named(new QLineEdit(this), 100);
    layout->addWidget(start, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Конец интервала:"), this), 1, 0);
    auto* end = named(new QLineEdit(this), 101);
    layout->addWidget(end, 1, 1);
    // The fields start with the first active stretch of the recording, which the user may
    // overwrite.
    const auto [from, to] = ProposedInterval(history);
    start->setText(qt(IntervalFieldText(from)));
    end->setText(qt(IntervalFieldText(to)));

    static const char* const kLimits[3] = {"Граница комфорта", "Граница снижения производительности",
                                           "Предел воздействия"};
    std::vector<QCheckBox*> boxes;
    for (int k = 0; k < 3; ++k) {
        auto* box = named(new QCheckBox(QString::fromUtf8(kLimits[k]), this), 200 + k);
        // For a vehicle the boxes remain ticked but disabled. That has no effect on the graph,
        // since ShowExposureGraph ignores the flags of a vehicle.
        box->setChecked(true);
        box->setEnabled(person);
        layout->addWidget(box, 2 + k, 0, 1, 2);
        boxes.push_back(box);
    }
    layout->addWidget(new QLabel(QStringLiteral("Длительность воздействия:"), this), 5, 0);
    auto* durations = named(new QComboBox(this), 210);
    // The built-in list ends with a semicolon because DurationItems would otherwise lose the last
    // entry.
    for (const std::string& item : DurationItems(message(408, "1 мин;16 мин;25 мин;1 ч;2,5 ч;4 ч;8 ч;16 ч;24 ч;")))
        durations->addItem(qt(item));
    // The list may come from the resources and be shorter than the remembered index allows, hence
    // the clamp.
    durations->setCurrentIndex(ClampDurationIndex(rememberedDuration(), durations->count()));
    durations->setEnabled(person);
    layout->addWidget(durations, 5, 1);
    // The duration matters only for limit curves, so the list is disabled once no box is ticked.
    // All boxes start ticked, so the state set above is right without a first call. The vector of
    // pointers is captured by value because it is local to the constructor.
    for (QCheckBox* box : boxes)
        connect(box, &QCheckBox::toggled, this, [boxes, durations, person] {
            durations->setEnabled(person &&
                                  std::any_of(boxes.begin(), boxes.end(), [](QCheckBox* b) { return b->isChecked(); }));
        });
    static const char* const kOptions[3] = {"Среднеквадратичные значения", "Амплитуды", "Спектральная плотность"};
    for (int k = 0; k < 3; ++k) {
        auto* option = named(new QRadioButton(QString::fromUtf8(kOptions[k]), this), 400 + k);
        option->setChecked(400 + k == rememberedOption());
        layout->addWidget(option, 6 + k, 0, 1, 2);
    }
    // OK and Cancel carry the frame's pictures 206 and 207.
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setFixedSize(70, 22);
    ok->setIcon(QIcon(objmenu::FramePicture(206)));
    auto* cancel = named(new QPushButton(QStringLiteral("Отмена"), this), 2);
    cancel->setFixedSize(70, 22);
    cancel->setIcon(QIcon(objmenu::FramePicture(207)));
    layout->addWidget(ok, 9, 0);
    layout->addWidget(cancel, 9, 1);
    connect(ok, &QPushButton::clicked, this, &ExposureGraphDialog::accepted);
    // Cancel closes with -1, which differs from both of Qt's standard codes, Accepted and
    // Rejected.
    connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
}

void ExposureGraphDialog::accepted()
{
    std::pair<double, double> interval;
    // Both fields are read before anything is stored or drawn. The first unreadable one ends the
    // handler, so remembered choices remain as they were.
    for (int id : {100, 101}) {
        double& value = id == 100 ? interval.first : interval.second;
        if (!objmenu::ReadDlgItemValue(this, id, TimeUnit(), value)) {
            // The field's message, and the dialog stays.
            showMessageBox(0, nullptr);
            return;
        }
    }
    std::array<bool, 3> flags{};
    for (int k = 0; k < 3; ++k)
        flags[static_cast<std::size_t>(k)] = findChild<QCheckBox*>(QStringLiteral("c%1").arg(200 + k))->isChecked();
    // The choices are remembered before the graph is attempted, so they are kept even if no graph
    // results.
    rememberedDuration() = findChild<QComboBox*>(QStringLiteral("c210"))->currentIndex();
    for (int k = 0; k < 3; ++k)
        if (findChild<QRadioButton*>(QStringLiteral("c%1").arg(400 + k))->isChecked())
            rememberedOption() = 400 + k;
    // The radio button's id is turned into the option: 400, 401 and 402 become 0, 1 and 2. The
    // result is not examined; the dialog closes in either case, and reasons for a failure are
    // found in the log.
    ShowExposureGraph(object_, axis_, history_, &interval, flags, rememberedDuration(), rememberedOption() - 400);
    done(QDialog::Accepted);
}

void OpenExposureGraphDialog(dmsPassport* object, int axis)
{
    // Any missing precondition ends the call silently: the object must be an exposure sensor,
    // shell and manager must exist, and the project must be in mode 4.
    auto* sensor = dynamic_cast<dmsVibrationActionSen*>(object);
    vdShell_0E* shell = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!sensor || !shell || shell->ProjectMode() != 4 || !manager)
        return;
    ResultsHistory* history = manager->History();
    static const char* const kChildren[3] = {"Ax", "Ay", "Az"};
    // The history is looked up by the full name of the axis child, not of the sensor itself. If
    // that child was not recorded, no dialog appears.
    dmsPassport* child = object->FindChild(kChildren[std::clamp(axis, 0, 2)]);
    if (!history || !child)
        return;
    const std::string name = FullDottedName(child);
    if (!history->HasName(name))
        return;
    // The recorded (time, value) of every stored frame, filled under the progress dialog: its bar (100) runs
    // from 0 to 100 and Cancel ends the fill (the table then stays empty); the other windows wait meanwhile.
    QWidget canvas;
    const std::vector<monitors::EaselPen> pens(2, monitors::EaselPen{0, monitors::kPenSolid, 0});
    const std::vector<std::string> names{"time", toUtf8(name)};
    const std::vector<Unit> units{TimeUnit(), Unit{}};
    // The diagram serves only as a container for the rows, on a canvas that is not shown. The
    // canvas is declared first and so is destroyed after the diagram that was given its pointer.
    monitors::TableDiagram rows(&canvas, 2, pens, names, units, false, nullptr, false);
    {
        // The block bounds the life of the progress dialog: it is gone before the exposure dialog
        // opens.
        QDialog progress(vd::window::frameWidget());
        progress.setObjectName(QStringLiteral("GRAPHPROGRESS"));
        auto* layout = new QVBoxLayout(&progress);
        auto* bar = new QProgressBar(&progress);
        bar->setObjectName(QStringLiteral("100"));
        bar->setRange(0, 100);
        layout->addWidget(bar);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &progress);
        layout->addWidget(buttons);
        bool cancelled = false;
        QObject::connect(buttons, &QDialogButtonBox::rejected, &progress, [&] {
            cancelled = true;
            progress.hide();
        });
        // The hook may be unset, which is why both calls test it. The other windows are disabled
        // only after the progress dialog is visible and enabled again before it is destroyed.
        const auto enableWindows = shell->WindowHooks().enableWindows;
        progress.show();
        if (enableWindows)
            enableWindows(false);
        vdmon::FillDiagramFromResults(
            *history, {name}, {1.0, 1.0}, rows,
            [&](int p) {
                // Processing events here is what repaints the bar and delivers a click on Cancel;
                // without it the flag read by the next callback could not change during the fill.
                bar->setValue(p);
                QCoreApplication::processEvents();
            },
            [&] { return cancelled; });
        if (enableWindows)
            enableWindows(true);
    }
    // The rows move to the table type the calculation works with. The value column takes the short
    // axis name, because ShowExposureGraph adds the object's name itself.
    SpectrumTable table(2);
    table.SetColumnName(0, "time");
    table.SetColumnUnit(0, TimeUnit());
    table.SetColumnName(1, kChildren[std::clamp(axis, 0, 2)]);
    for (std::int64_t r = 0; r < rows.RowCount(); ++r)
        table.AddRow({rows.Cell(0, r), rows.Cell(1, r)});
    // A cancelled fill and a history without frames both end here, without a dialog.
    if (table.RowCount() == 0)
        return;
    // The table and the dialog are both local, with the table declared first, so the history
    // outlives the modal dialog that works on it.
    ExposureGraphDialog dialog(*sensor, dynamic_cast<dmsVibrationActionMan*>(sensor) != nullptr, axis, table,
                               vd::window::frameWidget());
    vdwin::runModal(dialog);
}

}  // namespace vdresp
