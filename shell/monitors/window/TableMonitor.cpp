// The monitor of result tables that the analysis commands' viewers open: no sensors behind its curves, only
// the tables it was given.
#include <algorithm>
#include <optional>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/tables/Table.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/platform/FrameWindow.h"

namespace vdmon {
namespace {

// The diagram writes its texts as UTF-8; the tables' names are code-page text. A column without a label
// shows its unit; a diagram settings record keeps its titles.
void PrepareTexts(TableD& table)
{
    const std::optional<DiagramSettings> record =
        table.Diagram() ? std::optional<DiagramSettings>(*table.Diagram()) : std::nullopt;
    std::vector<std::string> names;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        names.push_back(toUtf8(table.Table::ColumnName(c)));
        if (table.ColumnLabel(c).empty()) {
            std::string text;
            if (const Unit* unit = table.ColumnUnit(c))
                formatUnit(*unit, text);
            table.SetColumnLabel(c, text);
        }
    }
    table.SetColumnNames(&names);
    if (record)
        table.SetDiagramSettings(*record);
}

// Shows the monitor in the MDI area: wider than tall, as the monitors of sensors open.
MonitorWindow* Show(MonitorWindow* window, QMdiArea* area)
{
    monitor& m = *window->Monitor();
    AddMonitorSubWindow(window, area);
    m.diagram->rescalePending = true;
    window->LayOut();
    return window;
}

}  // namespace

MonitorWindow* OpenTablesMonitor(std::vector<std::unique_ptr<TableD>> tables, const std::string& title)
{
    tables.erase(std::remove_if(
                     tables.begin(), tables.end(),
                     [](const std::unique_ptr<TableD>& t) { return !t || t->RowCount() == 0 || t->ColumnCount() < 2; }),
                 tables.end());
    if (tables.empty())
        return nullptr;
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    if (!area) {
        vdShell_0E* shell = vdShell_0E::Instance();
        const std::string text = shell ? shell->LoadResourceString(16) : std::string();
        vdShell_0E::MessageBoxWithCaption(text.empty() ? fromUtf8("Не удалось открыть окно монитора") : text,
                                          kBoxOk | kBoxIconError, 44);
        return nullptr;
    }
    auto* window = new MonitorWindow(title, {}, {});
    monitor& m = *window->Monitor();
    // Nothing rebuilds, empties or appends to these curves: they are the tables', not the results'.
    m.graphsEnabled = false;
    for (auto& table : tables)
        PrepareTexts(*table);
    const TableD& first = *tables.front();
    const int n = first.ColumnCount();
    std::vector<std::string> names;
    std::vector<Unit> units;
    std::vector<monitors::EaselPen> pens;
    const monitors::CurveColoursRecord& colours = monitors::CurveColours();
    // A table with a diagram settings record (a spectrum drawn as bars) keeps it only as a table of the
    // diagram's own: then every table stands on its own argument.
    if (std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t->Diagram() != nullptr; })) {
        const Unit* unit = first.ColumnUnit(0);
        names.push_back(first.Table::ColumnName(0));
        units.push_back(unit ? *unit : Unit{});
        pens.push_back({static_cast<std::int32_t>(colours.colours[0]), monitors::kPenSolid, 0});
        m.diagram =
            std::make_unique<monitors::TableDiagram>(window->Picture(), 1, pens, names, units, false, nullptr, false);
        m.diagram->SetBackgroundColor(static_cast<int>(MonitorsBackground()));
        for (auto& table : tables)
            monitors::UpdateDiagramFromTable(*m.diagram, *table, false, false);
        return Show(window, area);
    }
    for (int c = 0; c < n; ++c) {
        names.push_back(first.Table::ColumnName(c));
        const Unit* unit = first.ColumnUnit(c);
        units.push_back(unit ? *unit : Unit{});
        pens.push_back(
            {static_cast<std::int32_t>(colours.colours[c == 0 ? 0 : (c - 1) % colours.count]), monitors::kPenSolid, 0});
    }
    // The rows go in after the diagram is made, so that it is drawn first at the window's size.
    m.diagram =
        std::make_unique<monitors::TableDiagram>(window->Picture(), n, pens, names, units, false, nullptr, false);
    static_cast<TableD&>(*m.diagram) = first;
    std::vector<std::string> labels;
    for (int c = 0; c < n; ++c)
        labels.push_back(first.ColumnLabel(c));
    m.diagram->Init(n, pens, names, units, &labels, false);
    m.diagram->SetBackgroundColor(static_cast<int>(MonitorsBackground()));
    for (std::size_t i = 1; i < tables.size(); ++i)
        monitors::UpdateDiagramFromTable(*m.diagram, *tables[i], false, false);
    return Show(window, area);
}

}  // namespace vdmon
