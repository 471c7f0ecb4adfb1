// The monitor object: its curves, the points it gathers from the sensors during a run and the diagram filled
// from the results history.
#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDialog>
#include <QDialogButtonBox>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QApplication>

#include <cctype>
#include <filesystem>
#include <optional>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/saFile.h"
#include "model/variables/dmsSensor.h"
#include "project/ResultsHistory.h"
#include "shell/monitors/core/CurveSet.h"
#include "shell/journal/TableEditor.h"
#include "shell/monitors/window/CurveTransfer.h"
#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/monitors/window/MonitorSettings.h"
#include "shell/monitors/window/PictureExport.h"
#include "shell/monitors/window/PlotterHooks.h"
#include "plotter/Window.h"
#include "shell/journal/JournalFrames.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/tree/ObjectImages.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/ShellRunServices.h"
#include "shell/StoreHistoryModel.h"
#include "shell/vdManager_5s.h"
#include "shell/monitors/window/MonitorInternal.h"

namespace vdmon {
using namespace monitors;
using namespace monitor_internal;

// ---- the monitor object ----

monitor::monitor(QWidget* picture, const std::string& title_, const std::string& argument,
                 const std::vector<std::string>& names)
    : title(title_), argumentName(argument), sensorNames(names), pictureWindow(picture)
{
    ++gLive;
    ++gUntitled;
    static int titled274 = 0;
    static int titled275 = 0;
    vdShell_0E* shell = vdShell_0E::Instance();
    const std::string text274 = shell ? shell->LoadResourceString(274) : std::string();
    const std::string text275 = shell ? shell->LoadResourceString(275) : std::string();
    if (title.empty())
        title = resourceText(18, "Монитор") + " " + std::to_string(gUntitled);
    else if (!text274.empty() && title == text274)
        title += " " + std::to_string(++titled274);
    else if (!text275.empty() && title == text275)
        title += " " + std::to_string(++titled275);
}

monitor::~monitor()
{
    if (plotter)
        vdPlotter::Window::destroy(plotter);
    diagram.reset();
    if (--gLive == 0)
        gUntitled = 0;
}

int monitor::LiveCount() { return gLive; }

dmsPassport* monitor::FindSensor(int column) const
{
    for (std::size_t i = 0; i < curveColumns.size() && i < curveSensors.size(); ++i)
        if (curveColumns[i] == column)
            return curveSensors[i];
    return nullptr;
}

bool monitor::RemoveCurve(int column)
{
    if (curveSensors.empty() || curveCount == 0)
        return false;
    int chosen = -1;
    for (std::size_t i = 0; i < curveColumns.size(); ++i)
        if (curveColumns[i] == column)
            chosen = static_cast<int>(i);
    if (chosen < 0)
        return false;
    const auto c = static_cast<std::size_t>(chosen);
    if (dmsPassport* sensor = curveSensors[c]) {
        const std::string name = FullDottedName(sensor);
        if (auto it = std::find(sensorNames.begin(), sensorNames.end(), name); it != sensorNames.end())
            sensorNames.erase(it);
    }
    curveSensors[c] = nullptr;
    curveColumns[c] = -1;
    for (std::size_t i = c + 1; i < curveColumns.size(); ++i)
        if (curveColumns[i] != -1)
            --curveColumns[i];
    return true;
}

void monitor::SwapCurves(int a, int b)
{
    int holdsA = -1;
    int holdsB = -1;
    for (std::size_t i = 0; i < curveColumns.size(); ++i) {
        if (curveColumns[i] == a)
            holdsA = static_cast<int>(i);
        if (curveColumns[i] == b)
            holdsB = static_cast<int>(i);
    }
    if (holdsA < 0) {
        if (holdsB >= 0 && a >= 0 && a < curveCount)
            curveColumns[static_cast<std::size_t>(holdsB)] = a;
        return;
    }
    if (holdsB >= 0) {
        dmsPassport* sa = curveSensors[static_cast<std::size_t>(holdsA)];
        dmsPassport* sb = curveSensors[static_cast<std::size_t>(holdsB)];
        if (sa && sb) {
            auto ia = std::find(sensorNames.begin(), sensorNames.end(), FullDottedName(sa));
            auto ib = std::find(sensorNames.begin(), sensorNames.end(), FullDottedName(sb));
            if (ia != sensorNames.end() && ib != sensorNames.end())
                std::iter_swap(ia, ib);
        }
        curveColumns[static_cast<std::size_t>(holdsA)] = b;
        curveColumns[static_cast<std::size_t>(holdsB)] = a;
        return;
    }
    if (b >= 0 && b < curveCount)
        curveColumns[static_cast<std::size_t>(holdsA)] = b;
}

void monitor::SaveCurveState()
{
    if (!graphsEnabled || !diagram || rebuildFailed)
        return;
    // Curves removed by the user stay removed at the next build.
    for (std::size_t i = 0; i < curveColumns.size() && i < curveSensors.size(); ++i) {
        if (curveColumns[i] != -1 || !curveSensors[i])
            continue;
        const std::string name = FullDottedName(curveSensors[i]);
        if (auto it = std::find(sensorNames.begin(), sensorNames.end(), name); it != sensorNames.end())
            sensorNames.erase(it);
    }
    TableDiagram& d = *diagram;
    savedLegends.clear();
    for (int c = 1; c < d.GetDiagramColumnCount(); ++c)
        savedLegends.push_back(d.ColumnName(c));
    // The imported curves (not fed from results) are kept as copies.
    savedTables.clear();
    int curve = 0;
    for (const auto& table : d.Tables()) {
        if (!d.IsCurveLive(curve)) {
            savedTables.push_back(std::make_unique<TableD>());
            *savedTables.back() = *table;
        }
        curve += std::max(table->ValueColumnCount() - 1, 0);
    }
    // The table editors open on the diagram's tables close; the result-fed curves start empty.
    auto closeViews = [](Table& table) {
        const std::vector<TableEditor*> views = table.Views();
        for (TableEditor* editor : views)
            editor->Close();
        table.Views().clear();
    };
    closeViews(d);
    for (const auto& table : d.Tables())
        closeViews(*table);
    d.ClearLiveRows();
    FeedPlotter();
}

bool monitor::RebuildGraphs(bool refresh)
{
    if (!graphsEnabled)
        return true;
    if (diagram && !refresh) {
        rebuildFailed = false;
        return true;
    }
    if (rebuildFailed)
        return false;
    dmsPassport* argument = argumentName.empty() ? nullptr : findObject(argumentName);
    if (!argumentName.empty() && !dynamic_cast<dmsSensor*>(argument)) {
        rebuildFailed = true;
        logErrorArg(3, 41, argumentName);
        showMessageBox(kBoxIconInformation, nullptr);
        return false;
    }
    std::vector<std::string> kept;
    std::vector<std::string> gone;
    std::vector<dmsPassport*> sensors{argument};
    for (const std::string& name : sensorNames) {
        dmsPassport* object = findObject(name);
        // A missing name, or one that is no sensor, leaves the list silently.
        if (!dynamic_cast<dmsSensor*>(object)) {
            gone.push_back(name);
            continue;
        }
        kept.push_back(name);
        sensors.push_back(object);
    }
    sensorNames = kept;
    // A refresh keeps the diagram with its imported curves, styles and scales: the columns of sensors that are
    // gone leave it (their legends emptied), and a diagram of imported curves only stays.
    const bool keepDiagram = diagram && refresh;
    if (kept.empty() && !(keepDiagram && !savedTables.empty())) {
        rebuildFailed = true;
        return false;
    }
    if (keepDiagram) {
        TableDiagram& d = *diagram;
        std::vector<std::string> legends = savedLegends;
        if (static_cast<int>(legends.size()) != d.GetDiagramColumnCount() - 1) {
            legends.clear();
            for (int c = 1; c < d.GetDiagramColumnCount(); ++c)
                legends.push_back(d.ColumnName(c));
        }
        for (const std::string& name : gone)
            for (std::string& legend : legends)
                if (legend == toUtf8(name))
                    legend.clear();
        for (int n = static_cast<int>(legends.size()) - 1; n >= 0; --n)
            if (legends[static_cast<std::size_t>(n)].empty() && d.GetDiagramColumnCount() > 1)
                d.RemoveCurve(n);
        savedLegends.clear();
        if (d.separateAxes && d.GetDiagramColumnCount() < 2) {
            rebuildFailed = true;
            return false;
        }
    }
    const bool sameColumns = keepDiagram;
    curveCount = static_cast<int>(sensors.size());
    curveSensors = sensors;
    curveColumns.resize(sensors.size());
    for (std::size_t j = 0; j < curveColumns.size(); ++j)
        curveColumns[j] = static_cast<int>(j);
    if (sameColumns && refresh) {
        // The argument axis keeps a unit text the user chose while it still measures the argument.
        const Unit unit = argument ? sensorUnit(argument) : timeUnit();
        std::string text;
        formatUnit(unit, text);
        std::string& shown = diagram->ArgumentAxis().unitText;
        if (shown != text)
            shown = ChooseArgumentUnitText(shown, text, unit);
    }
    if (!sameColumns) {
        // The diagram writes its texts as UTF-8; the model's names and the resource texts are code-page text.
        std::vector<std::string> names{toUtf8(argument ? argumentName : resourceText(36, "Время"))};
        std::vector<Unit> units{argument ? sensorUnit(argument) : timeUnit()};
        std::vector<EaselPen> pens;
        const CurveColoursRecord& colours = CurveColours();
        // The request's pens where it gave them, else the default colours at the default width.
        auto pen = [&](std::size_t j, std::uint32_t colour) {
            return j < requestedPens.size() ? requestedPens[j]
                                            : EaselPen{static_cast<std::int32_t>(colour), kPenSolid, defaultPenWidth};
        };
        pens.push_back(pen(0, colours.colours[0]));
        for (std::size_t j = 1; j < sensors.size(); ++j) {
            names.push_back(toUtf8(kept[j - 1]));
            units.push_back(sensorUnit(sensors[j]));
            pens.push_back(pen(j, colours.colours[(j - 1) % 7]));
        }
        diagram =
            std::make_unique<TableDiagram>(pictureWindow, curveCount, pens, names, units, thinning, nullptr, thinning);
        diagram->SetBackgroundColor(static_cast<int>(gBackground.value_or(0xffffff)));
    }
    ResultsHistory* history = manager ? manager->History() : nullptr;
    if (history && !refresh) {
        // Each column's unit factor, divided into the values as AppendPoint divides them.
        std::vector<double> factors;
        for (int j = 0; j < curveCount; ++j) {
            const Unit* unit = diagram->GetDiagramColumnUnit(j);
            factors.push_back(unit && unit->factor != 0 ? unit->factor : 1.0);
        }
        progressSteps.clear();
        // The modeless progress dialog: its bar (100) runs from 0 to 100; Cancel closes it and ends the fill
        // (the diagram keeps its rows). The other windows are disabled meanwhile.
        QDialog progress(vd::window::frameWidget());
        progress.setObjectName("GRAPHPROGRESS");
        progress.setWindowTitle(qt(resourceText(18, "Монитор")));
        auto* layout = new QVBoxLayout(&progress);
        auto* bar = new QProgressBar(&progress);
        bar->setObjectName("100");
        bar->setRange(0, 100);
        layout->addWidget(bar);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &progress);
        layout->addWidget(buttons);
        bool cancelled = false;
        QObject::connect(buttons, &QDialogButtonBox::rejected, &progress, [&] {
            cancelled = true;
            progress.hide();
        });
        vdShell_0E* shell = vdShell_0E::Instance();
        const auto enableWindows = shell ? shell->WindowHooks().enableWindows : nullptr;
        progress.show();
        if (enableWindows)
            enableWindows(false);
        FillDiagramFromResults(
            *history, kept, factors, *diagram,
            [&](int p) {
                progressSteps.push_back(p);
                bar->setValue(p);
                QCoreApplication::processEvents();
            },
            [&] { return cancelled || (cancelFill && cancelFill()); }, argument ? argumentName : std::string());
        if (enableWindows)
            enableWindows(true);
    }
    rebuildFailed = false;
    FeedPlotter();
    Redraw();
    // In the results view the frame marker stands at the history's current frame.
    if (history && manager && manager->resultsView && diagram && !plotter && diagram->MaxRowCount() > 0) {
        diagram->DrawValueCursor(static_cast<std::int64_t>(history->currentFrame));
        if (pictureWindow)
            pictureWindow->update();
    }
    return true;
}

void monitor::AppendPoint()
{
    if (rebuildFailed || curveSensors.empty() || curveCount == 0)
        return;
    if (!diagram && !RebuildGraphs(false))
        return;
    // One value for every column of the diagram: curves copied or imported into it take columns past the
    // sensors' own, and the diagram reads a value for each of its tables.
    const int columns = std::max(curveCount, diagram->GetDiagramColumnCount());
    // A plotter leaves out what it is given as not a number (a column without a curve).
    std::vector<double> row(static_cast<std::size_t>(columns), plotter ? std::nan("") : 0.0);
    const Unit* argumentUnit = diagram->GetDiagramColumnUnit(0);
    const double argumentFactor = argumentUnit && argumentUnit->factor != 0 ? argumentUnit->factor : 1.0;
    double argument = currentModelTime;
    // An argument sensor without a value gives no point (one at argument 0 would be false); the reason is
    // passed on.
    if (curveSensors[0]) {
        auto* sensor = dynamic_cast<dmsSensor*>(curveSensors[0]);
        if (!sensor || !sensor->Value(argument)) {
            notifyLastMessage();
            return;
        }
    }
    row[0] = argument / argumentFactor;
    for (int j = 1; j < curveCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        auto* sensor = dynamic_cast<dmsSensor*>(curveSensors[k]);
        if (!sensor || curveColumns[k] < 0 || curveColumns[k] >= columns)
            continue;
        // A sensor without a value leaves a gap in its curve (a point at 0 would be false); the reason is
        // passed on.
        double value = 0;
        if (!sensor->Value(value)) {
            value = std::numeric_limits<double>::quiet_NaN();
            notifyLastMessage();
        }
        const Unit* unit = diagram->GetDiagramColumnUnit(curveColumns[k]);
        const double factor = unit && unit->factor != 0 ? unit->factor : 1.0;
        row[static_cast<std::size_t>(curveColumns[k])] = value / factor;
    }
    diagram->AppendPoint(row.data(), nullptr);
    if (plotter) {
        std::vector<std::pair<int, double>> values;
        for (int j = 1; j < curveCount; ++j)
            values.emplace_back(j - 1, row[static_cast<std::size_t>(j)]);
        plotter->addPoints(row[0], values);
    }
}

void monitor::ObjectChanged(dmsPassport* object)
{
    if (!object)
        return;
    for (std::size_t i = 0; i < curveSensors.size(); ++i) {
        if (curveSensors[i] != object)
            continue;
        SaveCurveState();
        RebuildGraphs(true);
    }
}

void monitor::FeedPlotter()
{
    if (!plotter || !diagram)
        return;
    TableDiagram& d = *diagram;
    // Curve names and unit texts from the columns; the argument is time (text 36) without an argument sensor.
    const bool timed = argumentName.empty();
    const std::string argument = timed ? std::string("time") : argumentName;
    const std::string label = timed ? resourceText(36, "Время") : std::string();
    auto unitText = [&](int c) {
        std::string text;
        if (const Unit* u = d.GetDiagramColumnUnit(c))
            formatUnit(*u, text);
        return text;
    };
    std::vector<std::string> names;
    std::vector<std::string> units;
    for (int c = 1; c < d.GetDiagramColumnCount(); ++c) {
        names.push_back(d.ColumnName(c));
        units.push_back(unitText(c));
    }
    plotter->recreateAxes(argument, label, unitText(0), names, units);
    plotter->setTitle(title);
    const std::int64_t rows = d.RowCount();
    if (rows == 0)
        return;
    std::vector<double> keys;
    keys.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r)
        keys.push_back(*d.ArgumentPtr(1, r));
    std::vector<std::pair<int, std::vector<double>>> values;
    for (int c = 1; c < d.GetDiagramColumnCount(); ++c) {
        std::vector<double> column;
        column.reserve(static_cast<std::size_t>(rows));
        for (std::int64_t r = 0; r < rows && r < d.ColumnRowCount(c); ++r)
            column.push_back(*d.ValuePtr(c, r));
        values.emplace_back(c - 1, std::move(column));
    }
    plotter->addSeveralPoints(keys, values);
}

void monitor::Redraw()
{
    if (plotter)
        return;
    if (diagram && pictureWindow && pictureWindow->width() > 0 && pictureWindow->height() > 0) {
        diagram->Paint(nullptr);
        if (afterRedraw)
            afterRedraw();
    }
}

namespace {

// Whether the history records the sensor of that name: under the name itself or, for a reference to another
// sensor, under the name of the sensor it stands for (the recorded list holds that one in its place).
bool RecordedIn(const ResultsHistory& history, const std::string& name, dmsPassport* object)
{
    if (history.HasName(name))
        return true;
    dmsPassport* target = object ? object->GetTarget() : nullptr;
    if (!target || target == object)
        return false;
    const std::string full = HistoryNameOf(target);
    return !full.empty() && history.HasName(full);
}

}  // namespace

void FillDiagramFromResults(ResultsHistory& history, const std::vector<std::string>& columnNames,
                            const std::vector<double>& rowDivisors, TableDiagram& diagram,
                            const std::function<void(int)>& progress, const std::function<bool()>& cancel,
                            const std::string& argumentName)
{
    const std::uint64_t frames = history.FrameCount();
    const std::uint64_t step = frames / 100;
    const std::uint64_t kept = history.currentFrame;
    // The rows one after another (the old rows stay until the fill is complete).
    std::vector<double> rows;
    std::vector<double> row(columnNames.size() + 1, 0.0);
    rows.reserve(static_cast<std::size_t>(frames) * row.size());
    auto divisor = [&](std::size_t j) { return j < rowDivisors.size() ? rowDivisors[j] : 1.0; };
    std::vector<dmsSensor*> sensors;
    for (const std::string& name : columnNames)
        sensors.push_back(dynamic_cast<dmsSensor*>(findObject(name)));
    auto* argument = argumentName.empty() ? nullptr : dynamic_cast<dmsSensor*>(findObject(argumentName));
    const bool argumentRecorded = argument && RecordedIn(history, argumentName, argument);
    // A variable the history does not record and that never changes during a run (update level 0) is a
    // constant column at its value now.
    auto constantOf = [&](dmsSensor* sensor, const std::string& name, std::optional<double>& constant) {
        double value = 0;
        if (sensor && !RecordedIn(history, name, sensor) && sensor->UpdateLevel() == 0)
            constant = sensor->Value(value) ? value : 0.0;
    };
    std::optional<double> argumentConstant;
    constantOf(argument, argumentName, argumentConstant);
    std::vector<std::optional<double>> constants(sensors.size());
    for (std::size_t j = 0; j < sensors.size(); ++j)
        constantOf(sensors[j], columnNames[j], constants[j]);
    // The sensors the history does not record read 0 (unless constant).
    std::vector<dmsSensor*> recorded(sensors.size(), nullptr);
    for (std::size_t j = 0; j < sensors.size(); ++j)
        if (RecordedIn(history, columnNames[j], sensors[j]))
            recorded[j] = sensors[j];
    bool cancelled = false;
    std::int32_t view = 0;
    int position = 0;
    // The frames are read in order: their files a block at a time.
    struct BlockReading {
        ResultsHistory& history;
        explicit BlockReading(ResultsHistory& h) : history(h) { history.BeginBlockReading(); }
        ~BlockReading() { history.EndBlockReading(); }
    };
    std::optional<BlockReading> blocks(std::in_place, history);
    history.SeekFrame(0);
    for (std::uint64_t k = 0; k < frames; ++k) {
        if (!history.ShowFrame(view))
            break;
        double x = currentModelTime;
        // A frame where the recorded argument sensor had no value gives no row, as it gave no point live.
        bool hasArgument = true;
        if (argumentConstant)
            x = *argumentConstant;
        else if (argument && !argumentRecorded)
            x = 0;
        else if (argument && !argument->Value(x))
            hasArgument = false;
        if (hasArgument) {
            row[0] = x / divisor(0);
            for (std::size_t j = 0; j < sensors.size(); ++j) {
                double value = 0;
                if (constants[j])
                    value = *constants[j];
                else if (!recorded[j])
                    value = 0;
                else if (!recorded[j]->Value(value))
                    value = std::numeric_limits<double>::quiet_NaN();  // a gap, as live
                row[j + 1] = value / divisor(j + 1);
            }
            rows.insert(rows.end(), row.begin(), row.end());
        }
        if (cancel && cancel()) {
            cancelled = true;
            break;
        }
        ++position;
        if (progress) {
            if (frames < 100)
                progress(static_cast<int>(static_cast<std::uint64_t>(position) * 100 / frames));
            else if (step && k % step == 0)
                progress(position);
        }
    }
    blocks.reset();
    history.currentFrame = kept;
    history.SeekFrame(kept);
    if (kept < frames)
        history.ShowFrame(view);
    if (cancelled)
        return;
    diagram.ClearRows();
    diagram.ReserveRows(static_cast<std::int64_t>(rows.size() / row.size()));
    for (std::size_t at = 0; at + row.size() <= rows.size(); at += row.size())
        diagram.AddRow(rows.data() + at);
    diagram.rescalePending = true;
}

}  // namespace vdmon
