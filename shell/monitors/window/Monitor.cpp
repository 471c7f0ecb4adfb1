#include "shell/monitors/window/Monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsSensor.h"
#include "project/ResultsHistory.h"
#include "shell/monitors/core/CurveSet.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/ShellRunServices.h"
#include "shell/vdManager_5s.h"

namespace vdmon {
using namespace monitors;
namespace {

int gLive = 0;
int gUntitled = 0;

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
    if (title.empty())
        title = resourceText(18, "Монитор") + " " + std::to_string(gUntitled);
}

monitor::~monitor()
{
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
    diagram->ClearRows();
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
    if (!argumentName.empty() && !findObject(argumentName)) {
        rebuildFailed = true;
        logErrorArg(3, 41, argumentName);
        showMessageBox(kBoxIconInformation, nullptr);
        return false;
    }
    std::vector<std::string> kept;
    std::vector<dmsPassport*> sensors{nullptr};
    for (const std::string& name : sensorNames) {
        dmsPassport* object = findObject(name);
        // A missing name, or one that is no sensor, leaves the list silently.
        if (!dynamic_cast<dmsSensor*>(object))
            continue;
        kept.push_back(name);
        sensors.push_back(object);
    }
    sensorNames = kept;
    if (kept.empty()) {
        rebuildFailed = true;
        return false;
    }
    const bool sameColumns = diagram && diagram->GetDiagramColumnCount() == static_cast<int>(sensors.size());
    curveCount = static_cast<int>(sensors.size());
    curveSensors = sensors;
    curveColumns.resize(sensors.size());
    for (std::size_t j = 0; j < curveColumns.size(); ++j)
        curveColumns[j] = static_cast<int>(j);
    if (!sameColumns) {
        std::vector<std::string> names{resourceText(36, "Время")};
        std::vector<Unit> units{timeUnit()};
        std::vector<EaselPen> pens;
        const CurveColoursRecord& colours = CurveColours();
        pens.push_back({static_cast<std::int32_t>(colours.colours[0]), kPenSolid, 0});
        for (std::size_t j = 1; j < sensors.size(); ++j) {
            names.push_back(kept[j - 1]);
            units.push_back(sensorUnit(sensors[j]));
            pens.push_back({static_cast<std::int32_t>(colours.colours[(j - 1) % 7]), kPenSolid, 0});
        }
        diagram = std::make_unique<TableDiagram>(pictureWindow, curveCount, pens, names, units, false, nullptr, false);
        diagram->SetBackgroundColor(0xffffff);
    }
    ResultsHistory* history = manager ? manager->History() : nullptr;
    if (history && !refresh) {
        std::vector<double> factors;
        for (int j = 0; j < curveCount; ++j) {
            const Unit* unit = diagram->GetDiagramColumnUnit(j);
            factors.push_back(unit && unit->factor != 0 ? 1.0 / unit->factor : 1.0);
        }
        progressSteps.clear();
        FillDiagramFromResults(
            *history, kept, factors, *diagram, [this](int p) { progressSteps.push_back(p); }, cancelFill);
    }
    rebuildFailed = false;
    Redraw();
    return true;
}

void monitor::AppendPoint()
{
    if (rebuildFailed || curveSensors.empty() || curveCount == 0)
        return;
    if (!diagram && !RebuildGraphs(false))
        return;
    std::vector<double> row(static_cast<std::size_t>(curveCount), 0.0);
    const Unit* argumentUnit = diagram->GetDiagramColumnUnit(0);
    const double argumentFactor = argumentUnit && argumentUnit->factor != 0 ? argumentUnit->factor : 1.0;
    row[0] = currentModelTime / argumentFactor;
    for (int j = 1; j < curveCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        auto* sensor = dynamic_cast<dmsSensor*>(curveSensors[k]);
        if (!sensor || curveColumns[k] < 0)
            continue;
        double value = 0;
        if (!sensor->Value(value))
            value = 0;
        const Unit* unit = diagram->GetDiagramColumnUnit(curveColumns[k]);
        const double factor = unit && unit->factor != 0 ? unit->factor : 1.0;
        row[static_cast<std::size_t>(curveColumns[k])] = value / factor;
    }
    diagram->AppendPoint(row.data(), nullptr);
}

void monitor::Redraw()
{
    if (diagram && pictureWindow && pictureWindow->width() > 0 && pictureWindow->height() > 0)
        diagram->Paint(nullptr);
}

void FillDiagramFromResults(ResultsHistory& history, const std::vector<std::string>& columnNames,
                            const std::vector<double>& rowFactors, TableDiagram& diagram,
                            const std::function<void(int)>& progress, const std::function<bool()>& cancel)
{
    const std::uint64_t frames = history.FrameCount();
    const std::uint64_t step = frames / 100;
    const std::uint64_t kept = history.currentFrame;
    std::vector<std::vector<double>> rows;
    rows.reserve(frames);
    std::vector<double> row(columnNames.size() + 1, 0.0);
    auto factor = [&](std::size_t j) { return j < rowFactors.size() ? rowFactors[j] : 1.0; };
    std::vector<dmsSensor*> sensors;
    for (const std::string& name : columnNames)
        sensors.push_back(dynamic_cast<dmsSensor*>(findObject(name)));
    bool cancelled = false;
    std::int32_t view = 0;
    int position = 0;
    history.SeekFrame(0);
    for (std::uint64_t k = 0; k < frames; ++k) {
        if (!history.ShowFrame(view))
            break;
        row[0] = currentModelTime * factor(0);
        for (std::size_t j = 0; j < sensors.size(); ++j) {
            double value = 0;
            if (!sensors[j] || !history.HasName(columnNames[j]) || !sensors[j]->Value(value))
                value = 0;
            row[j + 1] = value * factor(j + 1);
        }
        rows.push_back(row);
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
    history.currentFrame = kept;
    history.SeekFrame(kept);
    if (kept < frames)
        history.ShowFrame(view);
    if (cancelled)
        return;
    diagram.ClearRows();
    for (const auto& r : rows)
        diagram.AddRow(r.data());
    diagram.rescalePending = true;
}

// ---- the window ----

class MonitorPicture : public QWidget {
public:
    explicit MonitorPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName("MonitorPicture");
        setAttribute(Qt::WA_OpaquePaintEvent);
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
};

MonitorWindow::MonitorWindow(const std::string& title, const std::string& argumentName,
                             const std::vector<std::string>& names, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("Monitor");
    picture_ = new MonitorPicture(this);
    monitor_ = std::make_unique<monitor>(picture_, title, argumentName, names);
    picture_->owner = monitor_.get();
    setWindowTitle(qt(monitor_->title));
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
}

QWidget* MonitorWindow::Picture() const { return picture_; }

void MonitorWindow::resizeEvent(QResizeEvent* event)
{
    picture_->setGeometry(0, 0, event->size().width(), event->size().height());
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
        if (message == 6028 && !wParam)
            outerWindow()->show();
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
    case 6034:
        if (modelFixed())
            m.AppendPoint();
        break;
    case 6046:
        if (wParam) {
            m.SaveCurveState();
            m.diagram.reset();
            m.RebuildGraphs(false);
        } else if (m.diagram) {
            m.diagram->DeleteRecordRange(lParam & 0xffff, (lParam >> 16) & 0xffff);
            m.Redraw();
        }
        break;
    default: break;
    }
}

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

MonitorWindow* OpenObjectsMonitor(const std::vector<std::string>& names, const std::string& title)
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area) {
        vdShell_0E::MessageBoxWithCaption(resourceText(16, "Не удалось открыть окно монитора"), kBoxOk | kBoxIconError,
                                          44);
        return nullptr;
    }
    auto* window = new MonitorWindow(title, {}, names);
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
    sub->setWindowTitle(window->windowTitle());
    sub->resize(std::max(w, 200), std::max(h, 120));
    sub->show();
    if (!window->Monitor()->RebuildGraphs(false)) {
        sub->close();
        return nullptr;
    }
    return window;
}

MonitorWindow* RunMonitorDialog()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return nullptr;
    store->CollectModelLists();
    QDialog dialog(vd::window::frameWidget());
    dialog.setObjectName("MonitorDialog");
    dialog.setWindowTitle(qt(resourceText(18, "Монитор")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("sensors");
    for (dmsPassport* object : store->modelLists.sensors) {
        const std::string name = FullDottedName(object);
        // Only sensors that their name finds again can be shown (a monitor keeps names, not objects).
        if (name.empty() || findObject(name) != object)
            continue;
        auto* item = new QListWidgetItem(qt(name), list);
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (vdwin::runModal(dialog) != QDialog::Accepted)
        return nullptr;
    std::vector<std::string> chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            chosen.push_back(list->item(i)->data(Qt::UserRole).toByteArray().toStdString());
    if (chosen.empty())
        return nullptr;
    return OpenObjectsMonitor(chosen, {});
}

void InstallMonitorCommands()
{
    InstallFrameCommandHandler(1311, [](vdFrameWindow&) { RunMonitorDialog(); });
}

}  // namespace vdmon
