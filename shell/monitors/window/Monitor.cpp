#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QRubberBand>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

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

namespace vdmon {
using namespace monitors;
namespace {

int gLive = 0;
int gUntitled = 0;
QPointer<MonitorWindow> gCurrent;
// The background every monitor takes once one was given to all of them.
std::optional<std::uint32_t> gBackground;
constexpr int kScrollBarSize = 16;

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

std::string resourceText(int id, const char* fallbackUtf8)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    std::string text = shell ? shell->LoadResourceString(id) : std::string();
    return text.empty() ? fromUtf8(fallbackUtf8) : text;
}

dmsPassport* findObject(const std::string& name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    assembly* root = store ? store->Root() : nullptr;
    return root ? static_cast<dmsPassport*>(root)->FindChild(name) : nullptr;
}

Unit timeUnit()
{
    Unit u;
    parseUnit(u, "s");
    return u;
}

Unit sensorUnit(dmsPassport* object)
{
    auto* sensor = dynamic_cast<dmsSensor*>(object);
    return sensor ? sensor->VariableUnit() : Unit{};
}

bool modelFixed()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

}  // namespace

// ---- the monitor object ----

monitor::monitor(QWidget* picture, const std::string& title_, const std::string& argument,
                 const std::vector<std::string>& names)
    : title(title_), argumentName(argument), sensorNames(names), pictureWindow(picture),
      manager(vdManager_5s::Current())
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
    std::vector<double> row(static_cast<std::size_t>(columns), 0.0);
    const Unit* argumentUnit = diagram->GetDiagramColumnUnit(0);
    const double argumentFactor = argumentUnit && argumentUnit->factor != 0 ? argumentUnit->factor : 1.0;
    double argument = currentModelTime;
    if (curveSensors[0]) {
        auto* sensor = dynamic_cast<dmsSensor*>(curveSensors[0]);
        if (!sensor || !sensor->Value(argument))
            argument = 0;
    }
    row[0] = argument / argumentFactor;
    for (int j = 1; j < curveCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        auto* sensor = dynamic_cast<dmsSensor*>(curveSensors[k]);
        if (!sensor || curveColumns[k] < 0 || curveColumns[k] >= columns)
            continue;
        double value = 0;
        if (!sensor->Value(value))
            value = 0;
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
        if (argumentConstant)
            x = *argumentConstant;
        else if (argument && (!argumentRecorded || !argument->Value(x)))
            x = 0;
        row[0] = x / divisor(0);
        for (std::size_t j = 0; j < sensors.size(); ++j) {
            double value = 0;
            if (constants[j])
                value = *constants[j];
            else if (!recorded[j] || !recorded[j]->Value(value))
                value = 0;
            row[j + 1] = value / divisor(j + 1);
        }
        rows.insert(rows.end(), row.begin(), row.end());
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

// ---- the window ----

class MonitorPicture : public QWidget {
public:
    explicit MonitorPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName("MonitorPicture");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }
    monitor* owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (owner && owner->diagram && !owner->diagram->BackingImage().isNull())
            painter.drawImage(0, 0, owner->diagram->BackingImage());
        else
            painter.fillRect(rect(), Qt::white);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (owner && owner->diagram) {
            owner->diagram->rescalePending = true;
            owner->Redraw();
        }
    }
    void mousePressEvent(QMouseEvent* event) override { window()->PictureMouse(*event); }
    void mouseMoveEvent(QMouseEvent* event) override { window()->PictureMouse(*event); }
    void mouseReleaseEvent(QMouseEvent* event) override { window()->PictureMouse(*event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { window()->PictureMouse(*event); }
    // The monitor window handles the wheel.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    MonitorWindow* window() const { return static_cast<MonitorWindow*>(parentWidget()); }
};

namespace {
// Stand-ins for the tool cursors of the resource library.
Qt::CursorShape CursorShape(int resource)
{
    switch (resource) {
    case 212: return Qt::CrossCursor;         // zoom in
    case 215: return Qt::PointingHandCursor;  // zoom out
    case 300: return Qt::SizeVerCursor;       // over a value axis strip
    case 302: return Qt::SizeHorCursor;       // over the argument strip
    case 211: return Qt::SizeAllCursor;       // panning
    case 303: return Qt::SplitVCursor;        // dragging a value axis
    case 304: return Qt::SplitHCursor;        // dragging the argument axis
    default: return Qt::ArrowCursor;
    }
}
}  // namespace

void MonitorWindow::dragStep(const QPoint& at)
{
    TableDiagram& d = *monitor_->diagram;
    int pos, max, min, page, step;
    bool moved = false;
    auto horizontal = [&](int threshold) {
        d.ArgumentScrollState(pos, max, min, page, step);
        if (at.x() < lastPoint_.x() - threshold && pos < max - page + 1) {
            d.ScrollArgumentRight();
            moved = true;
        } else if (at.x() > lastPoint_.x() + threshold && pos > 0) {
            d.ScrollArgumentLeft();
            moved = true;
        }
    };
    // The pointer's y counts down the picture, the values' up.
    auto vertical = [&](int threshold) {
        d.ValueScrollState(pos, max, min, page, step);
        if (at.y() < lastPoint_.y() - threshold && pos < max - page + 1) {
            d.ScrollCurrentValuesDown();
            moved = true;
        } else if (at.y() > lastPoint_.y() + threshold && pos > 0) {
            d.ScrollCurrentValuesUp();
            moved = true;
        }
    };
    if (dragState_ >= 0) {
        // One axis: the current curve's only.
        const bool all = !d.Options().currentCurveOnly;
        if (all)
            d.ToggleCurrentCurveOnly(false);
        vertical(d.ClassifyY(lastPoint_.y()) != 0 ? 0 : 10);
        if (all)
            d.ToggleCurrentCurveOnly(false);
    } else if (dragState_ == -1) {
        horizontal(d.ClassifyX(lastPoint_.x()) != 0 ? 0 : 10);
    } else if (dragState_ == kPanning) {
        const int threshold = d.IsInPlotArea(lastPoint_.x(), lastPoint_.y()) ? 10 : 0;
        horizontal(threshold);
        const bool only = d.Options().currentCurveOnly;
        if (only)
            d.ToggleCurrentCurveOnly(false);
        vertical(threshold);
        if (only)
            d.ToggleCurrentCurveOnly(false);
    }
    if (moved) {
        lastPoint_ = at;
        updateScrollBars();
        picture_->update();
    }
}

void MonitorWindow::wheelEvent(QWheelEvent* event)
{
    if (!monitor_->diagram)
        return;
    TableDiagram& d = *monitor_->diagram;
    d.SetBoxStart(lastPoint_.x(), lastPoint_.y());
    d.SetBoxEnd(lastPoint_.x(), lastPoint_.y());
    if (event->angleDelta().y() <= 0)
        d.ZoomInStep();
    else
        d.ZoomOutStep();
    updateScrollBars();
    picture_->update();
    event->accept();
}

int MonitorWindow::PictureCursor() const
{
    const TableDiagram* d = monitor_->diagram.get();
    if (!d)
        return 0;
    if (dragState_ >= 0)
        return 303;
    if (dragState_ == kPanning)
        return 211;
    if (dragState_ == -1)
        return 304;
    if (d->mouseMode == 3)
        return 212;
    if (d->mouseMode == 4)
        return 215;
    if (d->IsInPlotArea(lastPoint_.x(), lastPoint_.y()))
        return d->mouseMode == 1 ? 212 : (d->mouseMode == 2 ? 215 : 0);
    const int hit = d->AxisStripAt(lastPoint_.x(), lastPoint_.y());
    return hit >= 0 ? 300 : (hit == -1 ? 302 : 0);
}

void MonitorWindow::PictureMouse(const QMouseEvent& event)
{
    // A curve transfer: carried while the pointer moves, dropped by a left-button release onto the monitor under
    // the pointer.
    if (CurveTransferCode() != 0) {
        if (event.type() == QEvent::MouseMove) {
            CurveTransferCursor(event.modifiers(), event.buttons());
            return;
        }
        if (event.type() == QEvent::MouseButtonRelease && event.button() == Qt::LeftButton) {
            // A drag ends over another window than the one that took the press; a menu transfer ends with a
            // click on the target.
            QWidget* under =
                CurveTransferCode() < 0 ? QApplication::widgetAt(event.globalPosition().toPoint()) : nullptr;
            DropCurveTransfer(under ? under : picture_);
            return;
        }
    }
    if (!monitor_->diagram)
        return;
    if (event.type() == QEvent::MouseButtonPress && event.button() == Qt::LeftButton &&
        (event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        gCurrent = this;
        StartCurveTransfer(this, event.modifiers() & Qt::ControlModifier ? -2334 : -2336, event.modifiers(),
                           event.buttons());
        return;
    }
    TableDiagram& d = *monitor_->diagram;
    const QPoint at = event.position().toPoint();
    auto endRectangle = [this] {
        if (rubberBand_)
            rubberBand_->hide();
    };
    switch (event.type()) {
    case QEvent::MouseButtonPress: {
        if (event.button() != Qt::LeftButton)
            return;
        gCurrent = this;
        dragState_ = kIdle;
        const int hit = d.AxisStripAt(at.x(), at.y());
        if (hit >= 0) {
            d.SelectCurve(hit, nullptr, true);
            updateScrollBars();
        }
        if (markerMode == 1 || markerMode == 2) {
            pressPosition_ = at;
            d.SetBoxStart(at.x(), at.y());
            d.mouseMode = markerMode + 2;
        }
        return;
    }
    case QEvent::MouseMove: {
        if (dragState_ != kIdle) {
            dragStep(at);
            return;
        }
        lastPoint_ = at;
        picture_->setCursor(CursorShape(PictureCursor()));
        if (d.mouseMode != 3 && d.mouseMode != 4)
            return;
        // The rubber band between the press and the pointer, inside the plot area.
        const QRect plot = d.PlotAreaDevice();
        auto clamp = [&plot](QPoint p) {
            return QPoint(std::clamp(p.x(), plot.left(), plot.right()), std::clamp(p.y(), plot.top(), plot.bottom()));
        };
        const QRect band = QRect(clamp(pressPosition_), clamp(at)).normalized();
        if (!rubberBand_)
            rubberBand_ = new QRubberBand(QRubberBand::Rectangle, picture_);
        if (band.width() > 1 && band.height() > 1) {
            rubberBand_->setGeometry(band);
            rubberBand_->show();
        } else {
            rubberBand_->hide();
        }
        return;
    }
    case QEvent::MouseButtonRelease: {
        if (event.button() == Qt::MiddleButton) {
            // A middle-button release starts the drag of the axis (or of the plot) under the pointer, the
            // next one ends it.
            if (dragState_ != kIdle) {
                dragState_ = kIdle;
                updateScrollBars();
                return;
            }
            lastPoint_ = at;
            const int hit = d.AxisStripAt(at.x(), at.y());
            dragState_ = hit >= -1 ? hit : kIdle;
            if (hit >= 0) {
                d.SelectCurve(hit, nullptr, true);
                picture_->update();
            }
            if (d.IsInPlotArea(at.x(), at.y()))
                dragState_ = kPanning;
            return;
        }
        dragState_ = kIdle;
        if (event.button() != Qt::LeftButton || (d.mouseMode != 3 && d.mouseMode != 4))
            return;
        const bool zoomIn = d.mouseMode == 3;
        // On each axis the press lay inside the plot, or the pointer went to another side of it.
        const bool xOk = d.ClassifyX(pressPosition_.x()) == 0 || d.ClassifyX(at.x()) != d.ClassifyX(pressPosition_.x());
        const bool yOk = d.ClassifyY(pressPosition_.y()) == 0 || d.ClassifyY(at.y()) != d.ClassifyY(pressPosition_.y());
        const bool draggedX = std::abs(at.x() - pressPosition_.x()) > 2;
        const bool draggedY = std::abs(at.y() - pressPosition_.y()) > 2;
        const int picture = zoomIn ? zoomInPicture : zoomOutPicture;
        const int variant = picture - (zoomIn ? 8 : 11);  // 0 both axes, 1 the argument, 2 the values
        const bool dragged = variant == 0 ? draggedX && draggedY : (variant == 1 ? draggedX : draggedY);
        const bool click = !draggedX && !draggedY && d.IsInPlotArea(at.x(), at.y());
        endRectangle();
        if (!xOk || !yOk || (!dragged && !click)) {
            // No zoom: the tool stays armed.
            d.mouseMode = zoomIn ? 1 : 2;
            return;
        }
        d.SetBoxEnd(at.x(), at.y());
        if (dragged) {
            if (variant == 1)
                zoomIn ? d.ZoomInBoxX() : d.ZoomOutBoxX();
            else if (variant == 2)
                zoomIn ? d.ZoomInBoxY() : d.ZoomOutBoxY();
            else
                zoomIn ? d.ZoomInBox() : d.ZoomOutBox();
        } else if (variant == 1) {
            zoomIn ? d.ZoomArgumentIn() : d.ZoomArgumentOut();
        } else if (variant == 2) {
            DiagramOptions& o = d.Options();
            o.currentCurveOnly = !o.currentCurveOnly;
            zoomIn ? d.ZoomValuesIn(!o.currentCurveOnly) : d.ZoomValuesOut(!o.currentCurveOnly);
            o.currentCurveOnly = !o.currentCurveOnly;
        } else {
            zoomIn ? d.ZoomInStep() : d.ZoomOutStep();
        }
        // A zoom tool serves one zoom.
        d.mouseMode = 0;
        markerMode = 0;
        updateToolBar();
        updateScrollBars();
        picture_->update();
        return;
    }
    case QEvent::MouseButtonDblClick: {
        if (event.button() != Qt::LeftButton)
            return;
        const int hit = d.AxisStripAt(at.x(), at.y());
        if (hit >= 0)
            d.FitCurrentCurve();
        else if (hit == -1)
            d.FitArgument();
        else
            return;
        updateScrollBars();
        picture_->update();
        return;
    }
    default: return;
    }
}

MonitorWindow::MonitorWindow(const std::string& title, const std::string& argumentName,
                             const std::vector<std::string>& names, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("Monitor");
    picture_ = new MonitorPicture(this);
    monitor_ = std::make_unique<monitor>(picture_, title, argumentName, names);
    picture_->owner = monitor_.get();
    setWindowTitle(qt(monitor_->title));
    setFocusPolicy(Qt::StrongFocus);
    makeBar();
    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    hScroll_->setObjectName("MonitorHScroll");
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    vScroll_->setObjectName("MonitorVScroll");
    QObject::connect(hScroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (settingScroll_ || !monitor_->diagram)
            return;
        monitor_->diagram->ScrollArgumentTo(value);
        monitor_->Redraw();
        updateScrollBars();
    });
    // The vertical bar runs top down; the diagram's value positions count from the bottom.
    QObject::connect(vScroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (settingScroll_ || !monitor_->diagram)
            return;
        monitor_->diagram->ScrollValueTo(vScroll_->maximum() + vScroll_->minimum() - value);
        monitor_->Redraw();
        updateScrollBars();
    });
    monitor_->afterRedraw = [this] {
        placeScrollBars();
        updateToolBar();
    };
    gCurrent = this;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
    AddRunFollower();
}

MonitorWindow::~MonitorWindow()
{
    RemoveRunFollower();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    picture_->owner = nullptr;
    monitor_->afterRedraw = nullptr;
}

QWidget* MonitorWindow::Picture() const { return picture_; }

void MonitorWindow::resizeEvent(QResizeEvent*) { LayOut(); }

namespace {
PlotterWindowMaker& PlotterMaker()
{
    static PlotterWindowMaker maker;
    return maker;
}
}  // namespace

void SetPlotterWindowMaker(PlotterWindowMaker maker) { PlotterMaker() = std::move(maker); }

bool MonitorWindow::MakePlotter()
{
    InstallPlotterHooks();
    vdPlotter::Window* window = PlotterMaker() ? PlotterMaker()(this) : vdPlotter::Window::create(this);
    if (!window)
        return false;
    if (monitor_->plotter)
        vdPlotter::Window::destroy(monitor_->plotter);
    monitor_->plotter = window;
    bar_->hide();
    picture_->hide();
    hScroll_->hide();
    vScroll_->hide();
    window->setVisible(true);
    LayOut();
    monitor_->FeedPlotter();
    return true;
}

void MonitorWindow::LayOut()
{
    const int w = width();
    const int h = height();
    if (monitor_->plotter) {
        if (QWidget* view = monitor_->plotter->view())
            view->setGeometry(0, 0, w, h);
        return;
    }
    int y = 0;
    if (!barHidden_) {
        const int barHeight = bar_->sizeHint().height();
        bar_->setGeometry(0, 0, w, barHeight);
        bar_->show();
        y = barHeight + 2;
    } else {
        bar_->hide();
    }
    int pw = w;
    int ph = h - y;
    if (!scrollBarsHidden_) {
        pw -= kScrollBarSize;
        ph -= kScrollBarSize;
    }
    hScroll_->setVisible(!scrollBarsHidden_);
    vScroll_->setVisible(!scrollBarsHidden_);
    picture_->setGeometry(0, y, std::max(pw, 1), std::max(ph, 1));
    monitor_->Redraw();
}

void MonitorWindow::placeScrollBars()
{
    if (scrollBarsHidden_ || !monitor_->diagram)
        return;
    // Along the plot area: under it at the bottom of the window, and right of it at the window's right edge.
    const QRect plot = monitor_->diagram->PlotAreaDevice();
    const int y = picture_->y();
    hScroll_->setGeometry(plot.left(), height() - kScrollBarSize, std::max(plot.width(), 1), kScrollBarSize);
    vScroll_->setGeometry(width() - kScrollBarSize, y + plot.top(), kScrollBarSize, std::max(plot.height(), 1));
    updateScrollBars();
}

void MonitorWindow::updateScrollBars()
{
    if (!monitor_->diagram)
        return;
    TableDiagram& d = *monitor_->diagram;
    settingScroll_ = true;
    int pos, max, min, page, step;
    d.ArgumentScrollState(pos, max, min, page, step);
    hScroll_->setRange(min, std::max(min, max - std::max(page, 1) + 1));
    hScroll_->setPageStep(std::max(page, 1));
    hScroll_->setSingleStep(std::max(step, 1));
    hScroll_->setValue(pos);
    d.ValueScrollState(pos, max, min, page, step);
    vScroll_->setRange(min, std::max(min, max - std::max(page, 1) + 1));
    vScroll_->setPageStep(std::max(page, 1));
    vScroll_->setSingleStep(std::max(step, 1));
    vScroll_->setValue(vScroll_->maximum() + vScroll_->minimum() - pos);
    settingScroll_ = false;
}

QImage MonitorWindow::PictureImage() const
{
    if (monitor_->diagram && !monitor_->diagram->BackingImage().isNull())
        return monitor_->diagram->BackingImage().copy();
    return picture_->grab().toImage();
}

namespace {

struct BarButton {
    int command;  // 0: a separator
    const char* tip;
    bool checkable;
};

// The tool bar's buttons in their order (200 is there but hidden).
const BarButton kBarButtons[] = {
    {200, "", true},
    {0, nullptr, false},
    {210, "Диапазоны и единицы", false},
    {0, nullptr, false},
    {201, "Цвета", false},
    {202, "Перья", false},
    {203, "Шрифты", false},
    {204, "Шкалы", false},
    {0, nullptr, false},
    {205, "Исходный масштаб", false},
    {206, "Увеличить", false},
    {207, "Уменьшить", false},
    {0, nullptr, false},
    {208, "Лупа: увеличение", true},
    {209, "Лупа: уменьшение", true},
    {0, nullptr, false},
    {214, "Перерисовать с новыми шкалами", false},
    {0, nullptr, false},
    {211, "Признак отображения", true},
    {212, "Общая шкала кривых", true},
    {213, "Кривая в отдельный монитор", false},
    {0, nullptr, false},
    {215, "Копия кривых результатов", false},
    {0, nullptr, false},
};

// Tool tips come from the string table where it has them.
int TipText(int command)
{
    switch (command) {
    case 201: return 339;
    case 202: return 340;
    case 203: return 341;
    case 204: return 342;
    case 205: return 343;
    case 206: return 344;
    case 207: return 345;
    case 208: return 348;
    case 209: return 351;
    case 210: return 338;
    case 211: return 346;
    case 212: return 347;
    case 213: return 354;
    case 214: return 365;
    case 215: return 482;
    default: return 0;
    }
}

// The bar's pictures, drawn: a glyph or a few strokes in the palette's text colour on a clear square.
QIcon BarIcon(int command)
{
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.6));
    const auto glyph = [&p](const QString& text, int pixels) {
        QFont font = p.font();
        font.setPixelSize(pixels);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, text);
    };
    const auto loupe = [&p](const QString& sign) {
        p.drawEllipse(QRectF(2.5, 2.5, 13, 13));
        p.drawLine(QPointF(14, 14), QPointF(21.5, 21.5));
        QFont font = p.font();
        font.setPixelSize(12);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(2.5, 2.5, 13, 13), Qt::AlignCenter, sign);
    };
    switch (command) {
    case 210: glyph(QStringLiteral("[ ]"), 14); break;
    case 201: {
        const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRect(3 + (i % 2) * 9, 3 + (i / 2) * 9, 9, 9), colours[i]);
        p.drawRect(QRect(3, 3, 18, 18));
        break;
    }
    case 202:
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(ink, 1 + 1.5 * i));
            p.drawLine(QPointF(3, 6 + 6 * i), QPointF(21, 6 + 6 * i));
        }
        break;
    case 203: glyph(QStringLiteral("A"), 18); break;
    case 204:
        p.drawLine(QPointF(2, 19), QPointF(22, 19));
        for (int x = 3; x <= 21; x += 3)
            p.drawLine(QPointF(x, 19), QPointF(x, x % 6 == 3 ? 11 : 15));
        break;
    case 205: glyph(QStringLiteral("1:1"), 11); break;
    case 206: glyph(QStringLiteral("+"), 22); break;
    case 207: glyph(QString(QChar(0x2212)), 22); break;
    case 208: loupe(QStringLiteral("+")); break;
    case 209: loupe(QString(QChar(0x2212))); break;
    case 214:
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
        p.drawLine(QPointF(17, 3), QPointF(17.5, 8.5));
        p.drawLine(QPointF(17.5, 8.5), QPointF(12, 8));
        break;
    case 211:
        p.drawEllipse(QRectF(2, 7, 20, 10));
        p.setBrush(ink);
        p.drawEllipse(QRectF(9, 9, 6, 6));
        break;
    case 212:
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(3, 6 + 6 * i), QPointF(21, 6 + 6 * i));
        p.drawLine(QPointF(3, 3), QPointF(3, 21));
        break;
    case 213:
        p.drawRect(QRectF(2.5, 2.5, 12, 10));
        p.drawRect(QRectF(9.5, 11.5, 12, 10));
        break;
    case 215:
        p.drawRect(QRectF(3.5, 2.5, 11, 14));
        p.fillRect(QRectF(8.5, 7.5, 11, 14), QApplication::palette().color(QPalette::Base));
        p.drawRect(QRectF(8.5, 7.5, 11, 14));
        break;
    default: glyph(QString::number(command), 9); break;
    }
    return QIcon(picture);
}

QAction* BarAction(QToolBar* bar, int command)
{
    for (QAction* action : bar->actions())
        if (action->data().toInt() == command)
            return action;
    return nullptr;
}

}  // namespace

void MonitorWindow::makeBar()
{
    bar_ = new QToolBar(this);
    bar_->setObjectName("MonitorBar");
    bar_->setIconSize(QSize(24, 24));
    bar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const BarButton& b : kBarButtons) {
        if (b.command == 0) {
            bar_->addSeparator();
            continue;
        }
        const QString tip = qt(resourceText(TipText(b.command), b.tip));
        QAction* action = bar_->addAction(BarIcon(b.command), tip);
        action->setData(b.command);
        action->setToolTip(tip);
        action->setCheckable(b.checkable);
        action->setVisible(b.command != 200);
        QObject::connect(action, &QAction::triggered, this, [this, id = b.command] { barCommand(id); });
    }
    // The zoom tools' buttons drop down their variants.
    for (const bool in : {true, false}) {
        QAction* action = BarAction(bar_, in ? 208 : 209);
        auto* button = action ? qobject_cast<QToolButton*>(bar_->widgetForAction(action)) : nullptr;
        if (!button)
            continue;
        button->setMenu(MakeZoomMenu(*this, in, button));
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

QMenu* MakeZoomMenu(MonitorWindow& window, bool zoomIn, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(zoomIn ? "menu1060" : "menu1050");
    static const char* const kTexts[3] = {"По обеим осям", "По оси аргумента", "По осям значений"};
    for (int k = 0; k < 3; ++k) {
        const int id = (zoomIn ? 2501 : 2401) + k;
        QAction* item = menu->addAction(BarIcon(zoomIn ? 208 : 209), QString::fromUtf8(kTexts[k]));
        item->setData(id);
        QPointer<MonitorWindow> target(&window);
        QObject::connect(item, &QAction::triggered, menu, [target, id] {
            if (target)
                target->OnCommand(id);
        });
    }
    return menu;
}

int ShowZoomMenu(MonitorWindow& window, bool zoomIn, int x, int y)
{
    QMenu menu(&window);
    QMenu* items = MakeZoomMenu(window, zoomIn, &menu);
    // The chosen item is carried out once, here.
    for (QAction* item : items->actions())
        item->blockSignals(true);
    const int chosen = objmenu::TrackPopup(*items, window.mapToGlobal(QPoint(x, y)));
    if (chosen > 0)
        window.OnCommand(chosen);
    return chosen;
}

void MonitorWindow::barCommand(int id)
{
    monitor& m = *monitor_;
    gCurrent = this;
    switch (id) {
    case 201:
    case 202:
    case 203:
    case 204:
        // The settings on their page: colours, pens, font, scales.
        if (RunMonitorPropertySheet(*this, id - 200))
            updateScrollBars();
        return;
    case 210:
        if (!m.rebuildFailed && RunMonitorRangeDialog(*this))
            updateScrollBars();
        return;
    case 213:
        // The selected curve on its own: a monitor of its sensor (against this monitor's argument sensor, else
        // time), or, for a curve of several tables or without a sensor, a monitor of its table.
        if (m.diagram && m.diagram->CurveCount() > 0) {
            TableDiagram& d = *m.diagram;
            const int c = std::clamp<int>(d.Options().currentCurve, 0, d.CurveCount() - 1);
            dmsPassport* sensor = m.FindSensor(c + 1);
            if (!d.Tables().empty() || !sensor) {
                auto table = std::make_unique<TableD>();
                d.ExtractColumnTable(*table, c + 1, false);
                std::vector<std::unique_ptr<TableD>> tables;
                tables.push_back(std::move(table));
                OpenTablesMonitor(std::move(tables), fromUtf8(d.ColumnName(c + 1)));
            } else {
                OpenObjectsMonitor({FullDottedName(sensor)}, {}, m.argumentName);
            }
        }
        return;
    case 215:
        // The result-fed curves are kept as copies, each copy's name one "*" longer than the last.
        if (m.diagram) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool kept = KeepCurveCopies(*m.diagram, copies_);
            QApplication::restoreOverrideCursor();
            if (kept) {
                ++copies_;
                updateToolBar();
                m.Redraw();
                updateScrollBars();
            }
        }
        return;
    case 205: zoomLevel = 1; break;
    case 206: ++zoomLevel; break;
    case 207: zoomLevel = std::max(zoomLevel - 1, 0); break;
    case 208: markerMode = markerMode == 1 ? 0 : 1; break;
    case 209: markerMode = markerMode == 2 ? 0 : 2; break;
    case 211: displayFlag1 = !displayFlag1; break;
    case 212:
        commonScale = !commonScale;
        if (m.diagram) {
            m.diagram->Options().sameUnitSameScale = commonScale;
            if (commonScale)
                m.diagram->MatchSameUnitScales(nullptr, false);
        }
        break;
    case 214:
        if (m.diagram)
            m.diagram->rescalePending = true;
        break;
    default: break;
    }
    if (m.diagram && (id == 208 || id == 209))
        m.diagram->mouseMode = markerMode;
    updateToolBar();
    if (id >= 205 && id <= 207) {
        m.Redraw();
    } else if (id == 212 || id == 214) {
        m.Redraw();
        updateScrollBars();
    }
}

void MonitorWindow::updateToolBar()
{
    auto set = [this](int command, bool enabled, bool checked) {
        if (QAction* action = BarAction(bar_, command)) {
            action->setEnabled(enabled);
            action->setChecked(checked);
        }
    };
    // The two display flags belong to curves on separate axes, more than one of them.
    const TableDiagram* d = monitor_->diagram.get();
    const bool separate = d && d->separateAxes && d->GetDiagramColumnCount() > 2;
    set(211, separate, separate && displayFlag1);
    set(212, separate, separate && commonScale);
    set(208, true, markerMode == 1);
    set(209, true, markerMode == 2);
}

namespace {

MonitorCommandHandler& commandHandler()
{
    static MonitorCommandHandler handler;
    return handler;
}

std::vector<std::pair<int, std::string>>& handlerItems()
{
    static std::vector<std::pair<int, std::string>> items;
    return items;
}

}  // namespace

void SetMonitorCommandHandler(MonitorCommandHandler handler, std::vector<std::pair<int, std::string>> menuItems)
{
    commandHandler() = std::move(handler);
    handlerItems() = std::move(menuItems);
}

bool MonitorWindow::OnCommand(int id)
{
    monitor& m = *monitor_;
    switch (id) {
    case 2301:
        gCurrent = this;
        if (RunMonitorRangeDialog(*this))
            updateScrollBars();
        return true;
    case 2302:
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->Broadcast(6041, 0, 0);
        return true;
    case 2303: return true;
    case 2304:
        // From the menu: the sheet opens on the pen page.
        if (RunMonitorPropertySheet(*this, 0))
            updateScrollBars();
        return true;
    case 1315: SaveMonitorPicture(*this); return true;
    case 2321:
        // The diagram's own table in a table editor titled as the window (nothing for a table of no columns).
        if (m.diagram)
            vdjournal::OpenTableEditor(static_cast<Table&>(*m.diagram), fromUtf8(windowTitle().toStdString()));
        return true;
    case 2327:
        if (m.diagram)
            RunTableArrayDialog(*this);
        return true;
    case 2326: SaveAllMonitorPictures(); return true;
    case 2334:
    case 2335:
    case 2336:
    case 2337:
        if (CountMonitorsWithData() >= 2)
            StartCurveTransfer(this, id, QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
        return true;
    case 2319: CloseMonitor(); return true;
    case 2320: CloseProjectMonitors(); return true;
    case 2324: CopyPictureToClipboard(*this, true); return true;
    case 2328:
        scrollBarsHidden_ = !scrollBarsHidden_;
        LayOut();
        return true;
    case 2329:
        barHidden_ = !barHidden_;
        LayOut();
        return true;
    case 2333: {
        // A table file chosen in the file dialog; another extension is refused (message 22) and the dialog
        // comes again.
        vdShell_0E* shell = vdShell_0E::Instance();
        if (!shell || !m.diagram)
            return true;
        std::string title, filterName, wrong;
        shell->LoadMessage(25, title);
        shell->LoadMessage(26, filterName);
        for (;;) {
            const std::string chosen = shell->ChooseFile({}, filterName + "|*.tbl", 1, title);
            if (chosen.empty())
                return true;
            std::string extension = std::filesystem::path(toUtf8(chosen)).extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension == ".tbl") {
                ImportTableIntoMonitor(*this, chosen);
                return true;
            }
            QApplication::beep();
            vdShell_0E::MessageBoxWithCaption(shell->LoadMessage(22, wrong), kBoxOk | kBoxIconWarning, 25);
        }
    }
    case 2325: {
        // The picture's size in pixels; the window grows by the scroll bars and the bar around it.
        objmenu::WindowSizeRequest request{picture_->width(), picture_->height(), picture_->width(),
                                           picture_->height()};
        objmenu::CustomWindowSizeDialog dialog(request, this);
        if (vdwin::runModal(dialog) != QDialog::Accepted || request.width < 1 || request.height < 1)
            return true;
        int w = request.width;
        int h = request.height;
        if (!scrollBarsHidden_) {
            w += kScrollBarSize;
            h += kScrollBarSize;
        }
        if (!barHidden_)
            h += bar_->sizeHint().height() + 2;
        QWidget* outer = outerWindow();
        outer->resize(outer->width() - width() + w, outer->height() - height() + h);
        return true;
    }
    case 2338:
        if (m.diagram) {
            m.diagram->RememberScales();
            m.Redraw();
            updateScrollBars();
        }
        return true;
    case 2339:
        if (m.diagram && (m.diagram->homeScales || m.diagram->zoomSaved)) {
            m.diagram->ToggleRememberedScales();
            m.Redraw();
            updateScrollBars();
        }
        return true;
    default: break;
    }
    // The zoom tools of the drop-down menus: 2501-2503 zoom in, 2401-2403 zoom out.
    if ((id >= 2501 && id <= 2503) || (id >= 2401 && id <= 2403)) {
        if (id >= 2501)
            zoomInPicture = 8 + (id - 2501);
        else
            zoomOutPicture = 11 + (id - 2401);
        // While a rectangle is dragged only the variant changes.
        if (m.diagram && (m.diagram->mouseMode == 3 || m.diagram->mouseMode == 4))
            return true;
        markerMode = id >= 2501 ? 1 : 2;
        if (m.diagram)
            m.diagram->mouseMode = markerMode;
        updateToolBar();
        return true;
    }
    if (commandHandler())
        return commandHandler()(*this, id);
    return false;
}

QMenu* MonitorWindow::MakeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName("MonitorMenu");
    auto add = [&](int id, const char* text) {
        QAction* action = menu->addAction(qt(fromUtf8(text)));
        action->setData(id);
        QObject::connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        return action;
    };
    add(2301, "Диапазоны и единицы...");
    add(2302, "Обновить");
    add(2304, "Свойства...");
    menu->addSeparator();
    add(2324, "Копировать рисунок");
    add(2325, "Размер рисунка...");
    add(1315, "Сохранить рисунок...");
    add(2321, "Таблица...");
    add(2327, "Добавленные таблицы...")->setEnabled(monitor_->diagram && !monitor_->diagram->Tables().empty());
    add(2326, "Сохранить рисунки всех мониторов...");
    add(2333, "Добавить таблицу из файла...");
    menu->addSeparator();
    if (!handlerItems().empty()) {
        for (const auto& [id, text] : handlerItems()) {
            QAction* action = menu->addAction(qt(text));
            action->setData(id);
            QObject::connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
        }
        menu->addSeparator();
    }
    QAction* scrolls = add(2328, "Полосы прокрутки");
    scrolls->setCheckable(true);
    scrolls->setChecked(!scrollBarsHidden_);
    QAction* bar = add(2329, "Панель инструментов");
    bar->setCheckable(true);
    bar->setChecked(!barHidden_);
    menu->addSeparator();
    add(2338, "Запомнить шкалы");
    QAction* swap = add(2339, "Запомненные шкалы");
    swap->setCheckable(true);
    swap->setEnabled(monitor_->diagram && (monitor_->diagram->homeScales || monitor_->diagram->zoomSaved));
    swap->setChecked(monitor_->diagram && monitor_->diagram->zoomSaved);
    menu->addSeparator();
    // The transfers need a second monitor with rows.
    const bool transfers = CountMonitorsWithData() >= 2 && monitor_->diagram;
    const char* transferTexts[4] = {"Копировать текущую кривую", "Копировать все кривые", "Перенести текущую кривую",
                                    "Перенести все кривые"};
    for (int k = 0; k < 4; ++k)
        add(2334 + k, transferTexts[k])->setEnabled(transfers);
    menu->addSeparator();
    add(2319, "Закрыть");
    add(2320, "Закрыть все мониторы");
    // A minimised monitor offers only closing.
    const QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget());
    if ((outer ? outer : this)->isMinimized())
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() != 2319 && action->data().toInt() != 2320)
                action->setEnabled(false);
    return menu;
}

void MonitorWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = MakeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void MonitorWindow::keyReleaseEvent(QKeyEvent* event)
{
    monitor& m = *monitor_;
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (control && (event->key() == Qt::Key_Insert || event->key() == Qt::Key_C)) {
        OnCommand(2324);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        CancelCurveTransfer();
        return;
    }
    if (!m.diagram) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    TableDiagram& d = *m.diagram;
    switch (event->key()) {
    case Qt::Key_Tab:
        if (d.separateAxes && d.GetDiagramColumnCount() > 2) {
            d.SelectNextCurve(nullptr);
            m.Redraw();
        }
        return;
    case Qt::Key_Delete:
        if (d.separateAxes && d.GetDiagramColumnCount() > 2) {
            const int current = d.Options().currentCurve;
            m.RemoveCurve(current + 1);
            d.RemoveCurve(current);
            m.Redraw();
            updateScrollBars();
        }
        return;
    default: QWidget::keyReleaseEvent(event);
    }
}

QWidget* MonitorWindow::outerWindow()
{
    // Inside the MDI area the sub-window shows and hides, frame and all.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void MonitorWindow::CloseMonitor()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->close();
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
        close();
    }
}

void MonitorWindow::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    monitor& m = *monitor_;
    // Another project's broadcasts are not this monitor's.
    if (m.manager && vdManager_5s::Current() != m.manager)
        return;
    switch (message) {
    case 6024:
    case 6028:
    case 6030:
        if (message == 6028 && !wParam) {
            outerWindow()->show();
            ShowMonitorMenu(true);
        }
        if (!m.RebuildGraphs(m.diagram != nullptr))
            CloseMonitor();
        break;
    case 6026:
    case 6029:
        if (!m.graphsEnabled)
            break;
        m.SaveCurveState();
        if (message == 6029) {
            if (m.closeOnBroadcast)
                CloseMonitor();
            else if (!wParam)
                outerWindow()->hide();
        }
        break;
    case 6025: CloseMonitor(); break;
    case 6033: {
        auto* object = reinterpret_cast<dmsPassport*>(lParam);
        if (!object || !m.diagram)
            break;
        for (std::size_t i = 0; i < m.curveSensors.size(); ++i) {
            if (m.curveSensors[i] != object)
                continue;
            const int column = m.curveColumns[i];
            if (!modelFixed()) {
                // The monitor stays as it is; only the pointer goes, a later build resolves the names again.
                m.curveSensors[i] = nullptr;
                break;
            }
            if (i == 0 || m.diagram->GetDiagramColumnCount() <= 2) {
                CloseMonitor();
                return;
            }
            m.RemoveCurve(column);
            if (column > 0) {
                m.diagram->RemoveCurve(column - 1);
                m.Redraw();
            }
            break;
        }
        break;
    }
    case 6035:
    case 6036:
        // While recorded results are viewed, the frame marker moves to the frame wParam; outside that view 6036
        // adds a point as 6034 does.
        if (!modelFixed() || !m.diagram)
            break;
        if (m.manager && m.manager->resultsView) {
            m.diagram->DrawValueCursor(static_cast<std::int64_t>(wParam));
            if (picture_)
                picture_->update();
            break;
        }
        if (message == 6035)
            break;
        m.AppendPoint();
        break;
    case 6034:
        // Frames replayed in the results view are no new points.
        if (!modelFixed() || (m.manager && m.manager->resultsView))
            break;
        // The first frame of a history that was empty (its results were deleted since the last run): the rows
        // of the earlier runs are no longer the history's, and the run's points start the table afresh.
        if (message == 6034 && m.diagram && m.diagram->RowCount() > 0 && m.manager)
            if (ResultsHistory* history = m.manager->History();
                history && history->enabled && history->FrameCount() == 1)
                m.SaveCurveState();
        m.AppendPoint();
        break;
    case 6041: m.ObjectChanged(reinterpret_cast<dmsPassport*>(lParam)); break;
    case 6045:
        // A picture of the diagram into another device (page composer, printer): wParam the device, lParam
        // the output target record.
        if (m.diagram && wParam && lParam) {
            m.diagram->SetOutputTarget(*reinterpret_cast<const EaselOutputTarget*>(lParam), 96.0);
            m.diagram->Paint(reinterpret_cast<QPaintDevice*>(wParam));
            m.diagram->ClearOutputTarget();
        }
        break;
    case 6046:
        // Rows of a monitor of tables are no stored frames.
        if (!m.graphsEnabled)
            break;
        if (wParam) {
            m.SaveCurveState();
            m.diagram.reset();
            m.RebuildGraphs(false);
        } else if (m.diagram) {
            // The first and the last deleted frame, 32 bits each, as the journal packs them.
            const auto [first, last] = vdjournal::UnpackDeletedRange(lParam);
            m.diagram->DeleteRecordRange(first, last);
            m.Redraw();
        }
        break;
    default: break;
    }
}

std::string ChooseArgumentUnitText(const std::string& oldText, const std::string& newText, const Unit& newUnit)
{
    Unit old;
    if (parseUnit(old, oldText) && old.exponents == newUnit.exponents && old.quantityCode == newUnit.quantityCode)
        return oldText;
    return newText;
}

bool ImportTableIntoMonitor(MonitorWindow& window, const std::string& path)
{
    monitor& m = *window.Monitor();
    if (!m.diagram)
        return false;
    vdShell_0E* shell = vdShell_0E::Instance();
    if (shell)
        shell->BeginWaitCursor();
    struct CursorBack {
        vdShell_0E* shell;
        ~CursorBack()
        {
            if (shell)
                shell->EndWaitCursor();
        }
    } cursorBack{shell};
    TableD table;
    saMapFile source(path);
    const std::uint64_t before = messageCount();
    if (!table.Read(source)) {
        // The reader has reported a wrong text itself; a file it could not open is told here (the message
        // names the file).
        if (messageCount() > before)
            showMessageBox(kBoxIconError, nullptr);
        return false;
    }
    const Unit* mine = m.diagram->GetDiagramColumnUnit(0);
    const Unit* theirs = table.ColumnUnit(0);
    const Unit none{};
    const Unit& a = mine ? *mine : none;
    const Unit& b = theirs ? *theirs : none;
    if (a.exponents != b.exponents || a.quantityCode != b.quantityCode) {
        logError(3, 57);
        showMessageBox(kBoxIconError, nullptr);
        return false;
    }
    TableDiagram& d = *m.diagram;
    UpdateDiagramFromTable(d, table, false, true);
    // The curves not fed from results carry one "*" more for each import.
    const int curves = d.separateAxes ? std::max(d.GetDiagramColumnCount() - 1, 0) : 1;
    auto& tables = d.Tables();
    for (int i = 0; i < curves && static_cast<std::size_t>(i) < tables.size(); ++i) {
        TableD& t = *tables[static_cast<std::size_t>(i)];
        if (!d.IsCurveLive(i) && t.ColumnCount() > 1)
            t.SetColumnName(1, t.ColumnName(1) + "*");
    }
    window.LayOut();
    return true;
}

MonitorWindow* CurrentMonitor() { return gCurrent.data(); }

void SetCurrentMonitor(MonitorWindow* window) { gCurrent = window; }

void CloseProjectMonitors()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        return;
    std::vector<MonitorWindow*> closing;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* window = dynamic_cast<MonitorWindow*>(sub->widget()))
            if (!window->Monitor()->manager || window->Monitor()->manager == vdManager_5s::Current())
                closing.push_back(window);
    for (MonitorWindow* window : closing) {
        window->setEnabled(false);
        window->CloseMonitor();
    }
}

void SetMonitorsBackground(std::uint32_t colour)
{
    gBackground = colour & 0xffffff;
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        return;
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (auto* window = dynamic_cast<MonitorWindow*>(sub->widget())) {
            if (monitor* m = window->Monitor(); m->diagram) {
                m->diagram->SetBackgroundColor(static_cast<int>(*gBackground));
                m->Redraw();
            }
        } else if (auto* functions = dynamic_cast<FunctionMonitor*>(sub->widget())) {
            // The function monitors take the same background.
            functions->Canvas().SetBackgroundColor(static_cast<int>(*gBackground));
            functions->Paint();
        }
    }
}

std::uint32_t MonitorsBackground() { return gBackground.value_or(0xffffff); }

std::vector<MonitorWindow*> OpenMonitors()
{
    std::vector<MonitorWindow*> out;
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        return out;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* window = dynamic_cast<MonitorWindow*>(sub->widget()))
            if (window->Monitor()->manager == vdManager_5s::Current())
                out.push_back(window);
    return out;
}

QAction* AddWindowPositionItem(QMdiSubWindow* sub, QAction* before)
{
    QMenu* system = sub ? sub->systemMenu() : nullptr;
    if (!system)
        return nullptr;
    // The window's place in the MDI client ("CUSTOMWINSIZE" in its position form: the screen's left, its
    // negated top, then x and y).
    auto* place = new QAction(qt(fromUtf8("Положение окна")), system);
    place->setData(888);
    QObject::connect(place, &QAction::triggered, sub, [sub] {
        const QRect screen = sub->screen() ? sub->screen()->geometry() : QRect();
        objmenu::WindowSizeRequest request{screen.left(), -screen.top(), sub->x(), sub->y()};
        objmenu::CustomWindowSizeDialog dialog(request, sub);
        if (vdwin::runModal(dialog) == QDialog::Accepted)
            sub->move(request.width, request.height);
    });
    system->insertAction(before, place);
    return place;
}

QMdiSubWindow* AddMonitorSubWindow(MonitorWindow* window, QMdiArea* area)
{
    // Wider than tall: half the client's height and 2.5 times that wide; else half its width.
    const QSize client = area->viewport()->size();
    int w = 0;
    int h = 0;
    if (client.width() > client.height()) {
        h = client.height() / 2;
        w = h * 25 / 10;
    } else {
        w = client.width() / 2;
        h = w * 25 / 10;
    }
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // 888 at the top of the system menu, then a separator.
    if (QMenu* system = sub->systemMenu()) {
        QAction* first = system->actions().isEmpty() ? nullptr : system->actions().first();
        AddWindowPositionItem(sub, first);
        system->insertSeparator(first);
    }
    sub->setWindowTitle(window->windowTitle());
    sub->resize(std::max(w, 200), std::max(h, 120));
    sub->show();
    return sub;
}

namespace {
bool gMonitorMenu = false;
}  // namespace

void ShowMonitorMenu(bool on)
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    vdShell_0E* shell = vdShell_0E::Instance();
    // The frame may have built its own menu meanwhile (a mode change): the monitors' menu is built again on
    // every activation.
    if (!frame || !shell || (!on && !gMonitorMenu))
        return;
    gMonitorMenu = on;
    frame->BuildMenu(on ? 1010 : shell->MenuId());
}

bool MonitorMenuShown() { return gMonitorMenu; }

MonitorRequest& SharedMonitorRequest()
{
    static MonitorRequest request;
    return request;
}

void MonitorRequest::Reset() { *this = MonitorRequest(); }

namespace {

// The first default curve colour stands out against the monitor background: its complement, unless a channel
// of the background is near the middle.
void AdaptFirstCurveColour()
{
    const std::uint32_t background = MonitorsBackground();
    const int channels[3] = {static_cast<int>(background & 0xff), static_cast<int>((background >> 8) & 0xff),
                             static_cast<int>((background >> 16) & 0xff)};
    for (int c : channels)
        if (c >= 117 && c <= 137)
            return;
    EditableCurveColours().colours[0] = Rgb(255 - channels[0], 255 - channels[1], 255 - channels[2]);
}

QMdiArea* monitorArea()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area)
        vdShell_0E::MessageBoxWithCaption(resourceText(16, "Не удалось открыть окно монитора"), kBoxOk | kBoxIconError,
                                          44);
    return area;
}

// The window of a request. A monitor that gets no graphs goes at once unless keep is set (an opener that fills
// its rows itself).
MonitorWindow* openRequested(const MonitorRequest& request, bool keep)
{
    QMdiArea* area = monitorArea();
    if (!area)
        return nullptr;
    auto* window = new MonitorWindow(request.title, request.argumentName, request.names);
    monitor& m = *window->Monitor();
    m.requestedPens = request.pens;
    m.defaultPenWidth = request.defaultPenWidth;
    m.thinning = request.thinning;
    // The monitor activated while the model is fixed becomes the current one and the frame shows the menu of
    // the monitors; another window (or none) activated puts the frame's own menu back.
    static QPointer<QMdiArea> followed;
    if (followed != area) {
        followed = area;
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [](QMdiSubWindow* activated) {
            auto* monitorWindow = activated ? dynamic_cast<MonitorWindow*>(activated->widget()) : nullptr;
            if (monitorWindow && modelFixed()) {
                gCurrent = monitorWindow;
                ShowMonitorMenu(true);
            } else if (!monitorWindow) {
                ShowMonitorMenu(false);
            }
        });
    }
    QMdiSubWindow* sub = AddMonitorSubWindow(window, area);
    // No monitor window stays without its plotting window.
    if (request.plotter && !window->MakePlotter()) {
        sub->close();
        vdShell_0E::MessageBoxWithCaption(resourceText(16, "Не удалось открыть окно монитора"), kBoxOk | kBoxIconError,
                                          44);
        return nullptr;
    }
    if (!window->Monitor()->RebuildGraphs(false) && !keep) {
        sub->close();
        return nullptr;
    }
    if (request.plotter || keep)
        gCurrent = window;
    return window;
}

// A graph monitor opened on a table: column 0 as the abscissae, each value column (not the record column) as
// curve j − 1, the values as stored.
void FeedPlotterFromTable(vdPlotter::Window& plotter, const Table& table)
{
    const std::int64_t rows = table.RowCount();
    const int columns = table.ValueColumnCount();
    std::vector<double> keys;
    keys.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r)
        keys.push_back(table.Cell(0, r));
    std::vector<std::pair<int, std::vector<double>>> values;
    for (int j = 1; j < columns; ++j) {
        std::vector<double> column;
        column.reserve(static_cast<std::size_t>(rows));
        for (std::int64_t r = 0; r < rows; ++r)
            column.push_back(table.Cell(j, r));
        values.emplace_back(j - 1, std::move(column));
    }
    plotter.addSeveralPoints(keys, values);
}

// A monitor of a table's rows: its diagram made from the request (the names may be no sensors), the table's rows
// put in, the window laid out.
MonitorWindow* openWithTable(const MonitorRequest& request, const TableD& table)
{
    MonitorWindow* window = openRequested(request, true);
    if (!window)
        return nullptr;
    monitor& m = *window->Monitor();
    if (!m.diagram) {
        // No sensor behind the names: the curves are the table's only.
        m.graphsEnabled = false;
        const int n = std::max(table.ColumnCount(), 2);
        std::vector<std::string> names;
        std::vector<Unit> units;
        std::vector<EaselPen> pens;
        const CurveColoursRecord& colours = CurveColours();
        for (int c = 0; c < n; ++c) {
            // The curves take the request's value names, the argument its name.
            const std::string name = c == 0                                      ? request.argumentName
                                     : std::size_t(c - 1) < request.names.size() ? request.names[std::size_t(c - 1)]
                                     : c < table.ColumnCount()                   ? table.Table::ColumnName(c)
                                                                                 : std::string();
            names.push_back(toUtf8(name));
            const Unit* unit = c < table.ColumnCount() ? table.ColumnUnit(c) : nullptr;
            units.push_back(unit ? *unit : Unit{});
            pens.push_back(std::size_t(c) < request.pens.size()
                               ? request.pens[std::size_t(c)]
                               : EaselPen{static_cast<std::int32_t>(colours.colours[c == 0 ? 0 : (c - 1) % 7]),
                                          kPenSolid, request.defaultPenWidth});
        }
        m.diagram = std::make_unique<TableDiagram>(window->Picture(), n, pens, names, units, false, nullptr, false);
        m.diagram->SetBackgroundColor(static_cast<int>(MonitorsBackground()));
        // A graph monitor's axes from the names (the rows follow from the table).
        m.FeedPlotter();
    }
    if (m.diagram->GetDiagramColumnCount() > 0)
        m.diagram->SetColumnName(0, std::string());
    if (table.RowCount() > 0) {
        // Rows of their own where the diagram has none yet, else beside the results' rows.
        TableD rows(table);
        UpdateDiagramFromTable(*m.diagram, rows, m.diagram->MaxRowCount() == 0, true);
    }
    if (m.plotter && table.RowCount() > 0)
        FeedPlotterFromTable(*m.plotter, table);
    window->LayOut();
    return window;
}

}  // namespace

MonitorWindow* OpenObjectsMonitor(const std::vector<std::string>& names, const std::string& title,
                                  const std::string& argumentName)
{
    MonitorRequest request;
    request.names = names;
    request.title = title;
    request.argumentName = argumentName;
    return openRequested(request, false);
}

MonitorWindow* OpenGraphMonitor(const std::vector<std::string>& names, const std::string& argumentName,
                                const std::string& title)
{
    MonitorRequest request;
    request.names = names;
    request.title = title;
    request.argumentName = argumentName;
    request.plotter = true;
    return openRequested(request, false);
}

MonitorWindow* OpenTableMonitor(const TableD& table)
{
    AdaptFirstCurveColour();
    const std::string argument = table.ColumnCount() > 0 ? table.Table::ColumnName(0) : std::string();
    if (!findObject(argument)) {
        logErrorArg(3, 41, argument);
        showMessageBox(kBoxIconInformation, nullptr);
        return nullptr;
    }
    static MonitorRequest request;
    request.Reset();
    const std::string valueColumn = table.ColumnCount() > 1 ? table.Table::ColumnName(1) : std::string();
    request.title = valueColumn;
    request.names = {valueColumn.substr(0, valueColumn.find('('))};
    request.argumentName = argument;
    PenArrays& shared = SharedPens();
    if (shared.pens.size() >= 2) {
        request.pens = {shared.pens[1], shared.pens[0]};
        FreePenArrays();
    }
    return openWithTable(request, table);
}

MonitorWindow* OpenResultMonitor(const std::string& title, bool keepNumber)
{
    AdaptFirstCurveColour();
    MonitorRequest request;
    request.names = {std::string()};
    PenArrays& shared = SharedPens();
    if (shared.pens.size() >= 2) {
        request.pens = {shared.pens[1], shared.pens[0]};
        FreePenArrays();
    }
    // No sensor behind it: an empty diagram of one curve that the caller fills with its tables.
    const TableD empty(2, 0, false);
    MonitorWindow* window = openWithTable(request, empty);
    if (!window)
        return nullptr;
    monitor& m = *window->Monitor();
    if (!title.empty()) {
        // The number is the automatic title's last word (text 18 may have blanks of its own).
        const std::size_t blank = m.title.rfind(' ');
        m.title = keepNumber && blank != std::string::npos ? title + " " + m.title.substr(blank + 1) : title;
        window->setWindowTitle(qt(m.title));
        if (QWidget* outer = window->parentWidget())
            outer->setWindowTitle(qt(m.title));
    }
    gCurrent = window;
    return window;
}

MonitorWindow* OpenMonitorWithTable(const std::string& valueName, const std::string& argumentName, const TableD& table,
                                    bool plotter)
{
    AdaptFirstCurveColour();
    MonitorRequest& request = SharedMonitorRequest();
    request.Reset();
    request.names = {valueName};
    request.argumentName = argumentName;
    request.table = std::make_unique<TableD>(table);
    request.plotter = plotter;
    PenArrays& shared = SharedPens();
    if (shared.pens.size() >= 2) {
        request.pens = {shared.pens[1], shared.pens[0]};
        FreePenArrays();
    }
    MonitorWindow* window = openWithTable(request, *request.table);
    request.Reset();
    return window;
}

namespace {

constexpr int kSensorKind = 1049;

// "MonitorDialog": the values (tree 103, list 110) and the argument (tree 111, list 112) picked from the model
// tree, the title, the pens, the option byte and the plotting-window flag.
class MonitorDialog : public QDialog {
public:
    explicit MonitorDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName("MonitorDialog");
        setWindowTitle(qt(resourceText(18, "Монитор")));
        AdaptFirstCurveColour();
        vdtree::ObjectImages::instance().AddUser();
        auto* layout = new QVBoxLayout(this);
        title_ = new QLineEdit(this);
        title_->setObjectName("c102");
        layout->addWidget(title_);
        auto* modes = new QHBoxLayout;
        valuesMode_ = new QRadioButton(QString::fromUtf8("Значения"), this);
        valuesMode_->setObjectName("c104");
        argumentMode_ = new QRadioButton(QString::fromUtf8("Аргумент"), this);
        argumentMode_->setObjectName("c105");
        modes->addWidget(valuesMode_);
        modes->addWidget(argumentMode_);
        auto* picture = new QPushButton(this);
        picture->setObjectName("c106");
        picture->setFixedSize(75, 23);
        modes->addWidget(picture);
        layout->addLayout(modes);
        auto* panes = new QHBoxLayout;
        valueTree_ = makeTree("c103");
        argumentTree_ = makeTree("c111");
        values_ = makeList("c110");
        argument_ = makeList("c112");
        auto* buttons = new QVBoxLayout;
        auto* add = new QPushButton(">>", this);
        add->setObjectName("c108");
        auto* remove = new QPushButton("<<", this);
        remove->setObjectName("c109");
        auto* pens = new QPushButton(QString::fromUtf8("Перья..."), this);
        pens->setObjectName("c107");
        buttons->addStretch();
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addWidget(pens);
        buttons->addStretch();
        panes->addWidget(valueTree_);
        panes->addWidget(argumentTree_);
        panes->addLayout(buttons);
        panes->addWidget(values_);
        panes->addWidget(argument_);
        layout->addLayout(panes);
        options_ = new QCheckBox(QString::fromUtf8("Прореживать точки"), this);
        options_->setObjectName("c400");
        options_->setChecked(CurveColours().options != 0);
        layout->addWidget(options_);
        graph_ = new QCheckBox(QString::fromUtf8("В окне графиков"), this);
        graph_->setObjectName("c500");
        layout->addWidget(graph_);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        box->button(QDialogButtonBox::Ok)->setObjectName("c1");
        box->button(QDialogButtonBox::Cancel)->setObjectName("c2");
        layout->addWidget(box);
        QObject::connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
        QObject::connect(add, &QPushButton::clicked, this, [this] { Add(); });
        QObject::connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
        QObject::connect(pens, &QPushButton::clicked, this, [this] { Pens(); });
        QObject::connect(valuesMode_, &QRadioButton::toggled, this, [this](bool on) { SetArgumentMode(!on); });
        for (QTreeWidget* tree : {valueTree_, argumentTree_})
            QObject::connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
                if (argumentMode())
                    argument_->clear();
                objmenu::AddSelectedTreeObjectToList(argumentMode() ? argumentTree_ : valueTree_,
                                                     argumentMode() ? argument_ : values_, kSensorKind);
            });
        dmsObjectStore* store = dmsObjectStore::Current();
        dmsPassport* root = store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
        objmenu::FillObjectTree(valueTree_, root, kSensorKind);
        objmenu::FillObjectTree(argumentTree_, root, kSensorKind);
        tipTree(valueTree_);
        tipTree(argumentTree_);
        valuesMode_->setChecked(true);
        SetArgumentMode(false);
        resize(720, 440);
    }
    ~MonitorDialog() override { vdtree::ObjectImages::instance().ReleaseUser(); }

    bool argumentMode() const { return argumentMode_->isChecked(); }
    void SetArgumentMode(bool on)
    {
        valueTree_->setVisible(!on);
        values_->setVisible(!on);
        argumentTree_->setVisible(on);
        argument_->setVisible(on);
        (on ? argumentTree_ : valueTree_)->clearSelection();
    }
    // 108: the tree's selection into the active list; an object with sub-objects gives its sensors in value mode;
    // the argument is one object only.
    void Add()
    {
        if (argumentMode()) {
            argument_->clear();
            objmenu::AddTreeSelectionToList(argumentTree_, argument_, kSensorKind, false, false, false);
            // A branch is no argument.
            if (argument_->count() > 0 && !dynamic_cast<dmsSensor*>(objmenu::ListItemObject(argument_->item(0))))
                argument_->clear();
        } else {
            objmenu::AddTreeSelectionToList(valueTree_, values_, kSensorKind, false, true, false);
        }
    }
    // 109 and the Delete key.
    void Remove() { objmenu::RemoveSelectedListItems(argumentMode() ? argument_ : values_); }
    // 107: the shared pens, one per value and the argument's last.
    void Pens()
    {
        const int m = values_->count();
        if (m == 0)
            return;
        AllocatePenArrays(m + 1);
        PenArrays& shared = SharedPens();
        for (int i = 0; i < m; ++i)
            shared.names[std::size_t(i)] = toUtf8(FullDottedName(objmenu::ListItemObject(values_->item(i))));
        shared.names[std::size_t(m)] = argument_->count() > 0
                                           ? toUtf8(FullDottedName(objmenu::ListItemObject(argument_->item(0))))
                                           : toUtf8(resourceText(36, "Время"));
        RunSelectMonitorPen(this);
        setFocus();
    }
    void accept() override
    {
        MonitorRequest& request = SharedMonitorRequest();
        const int m = values_->count();
        if (m == 0) {
            done(0);
            return;
        }
        request.names.clear();
        for (int i = 0; i < m; ++i)
            request.names.push_back(FullDottedName(objmenu::ListItemObject(values_->item(i))));
        request.argumentName =
            argument_->count() > 0 ? FullDottedName(objmenu::ListItemObject(argument_->item(0))) : std::string();
        request.title = fromUtf8(title_->text().trimmed().toStdString());
        PenArrays& shared = SharedPens();
        request.pens.clear();
        if (shared.pens.size() == std::size_t(m) + 1) {
            request.pens.push_back(shared.pens[std::size_t(m)]);
            for (int i = 0; i < m; ++i)
                request.pens.push_back(shared.pens[std::size_t(i)]);
        }
        FreePenArrays();
        EditableCurveColours().options = options_->isChecked() ? 1 : 0;
        request.thinning = options_->isChecked();
        request.plotter = graph_->isChecked();
        QDialog::accept();
    }
    void reject() override
    {
        FreePenArrays();
        SharedMonitorRequest().Reset();
        QDialog::reject();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QListWidget* active = argumentMode() ? argument_ : values_;
        if (event->key() == Qt::Key_Delete && active->hasFocus()) {
            Remove();
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    QTreeWidget* makeTree(const char* name)
    {
        auto* tree = new QTreeWidget(this);
        tree->setObjectName(name);
        tree->setHeaderHidden(true);
        QObject::connect(tree, &QTreeWidget::itemExpanded, this, [tree](QTreeWidgetItem* item) {
            objmenu::OnTreeItemExpand(tree, item, kSensorKind);
            tipChildren(item);
        });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, this,
                         [tree](QTreeWidgetItem* item) { objmenu::OnTreeItemCollapse(tree, item); });
        return tree;
    }
    // The tip of a tree item is its object's name.
    static void tipChildren(QTreeWidgetItem* item)
    {
        for (int i = 0; item && i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (dmsPassport* object = objmenu::TreeItemObject(child))
                child->setToolTip(0, qt(object->GetName()));
        }
    }
    static void tipTree(QTreeWidget* tree)
    {
        if (tree->topLevelItemCount() == 0)
            return;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        root->setToolTip(0, root->text(0));
        tipChildren(root);
    }
    QListWidget* makeList(const char* name)
    {
        auto* list = new QListWidget(this);
        list->setObjectName(name);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return list;
    }

    QLineEdit* title_ = nullptr;
    QRadioButton* valuesMode_ = nullptr;
    QRadioButton* argumentMode_ = nullptr;
    QTreeWidget* valueTree_ = nullptr;
    QTreeWidget* argumentTree_ = nullptr;
    QListWidget* values_ = nullptr;
    QListWidget* argument_ = nullptr;
    QCheckBox* options_ = nullptr;
    QCheckBox* graph_ = nullptr;
};

}  // namespace

MonitorWindow* RunMonitorDialog()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return nullptr;
    MonitorRequest& request = SharedMonitorRequest();
    request.Reset();
    MonitorWindow* window = nullptr;
    {
        MonitorDialog dialog(vd::window::frameWidget());
        if (vdwin::runModal(dialog) != QDialog::Accepted)
            return nullptr;
    }
    window = openRequested(request, false);
    request.Reset();
    return window;
}

void InstallMonitorCommands()
{
    InstallFrameCommandHandler(1311, [](vdFrameWindow&) { RunMonitorDialog(); });
    InstallFrameCommandHandler(2320, [](vdFrameWindow&) { CloseProjectMonitors(); });
}

}  // namespace vdmon
