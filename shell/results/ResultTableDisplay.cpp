/*
 * Routes result tables to one replaceable callback held for the whole program.
 * ShowTableInNewMonitor wraps a copy of its table in a list, and ShowAmplitudeResponse builds a
 * table from a vibration command's results; both end in ShowTablesInNewMonitor. That function
 * passes the list to the callback, or warns and returns false while none is set.
 */
#include "shell/results/ResultTableDisplay.h"

#include "analysis/commands/dmsComVibration.h"
#include "base/TextCodec.h"
#include "model/tables/Table.h"
#include "shell/results/FrequencyResponse.h"
#include "shell/results/ResponseDialogs.h"
#include "shell/vdShell_0E.h"

namespace vdresp {
namespace {

// The local static is constructed on first use, so a caller running during static initialisation
// still finds it ready. The reference lets the setter and the callers share one object.
TableDisplay& display()
{
    static TableDisplay installed;
    return installed;
}

}  // namespace

// An empty function takes the display away again, and tables are then refused with the warning.
void SetResultTableDisplay(TableDisplay shown) { display() = std::move(shown); }

bool ShowTableInNewMonitor(const TableD& table, const std::string& title)
{
    std::vector<std::unique_ptr<TableD>> tables;
    tables.push_back(std::make_unique<TableD>(table));
    return ShowTablesInNewMonitor(std::move(tables), title);
}

bool ShowTablesInNewMonitor(std::vector<std::unique_ptr<TableD>> tables, const std::string& title)
{
    // Calling an empty std::function throws std::bad_function_call, so this test must come before
    // the call below.
    if (!display()) {
        // No monitor window takes tables yet: the warning of a command not available in this version.
        vdShell_0E* shell = vdShell_0E::Instance();
        vdShell_0E::MessageBoxWithCaption(shell ? shell->LoadResourceString(170) : std::string(),
                                          kBoxOk | kBoxIconWarning, 44);
        return false;
    }
    return display()(std::move(tables), title);
}

bool ShowAmplitudeResponse(dmsComVibration& command)
{
    if (!command.HasResults())
        return false;
    VibrationVisData data;
    data.names = command.table.curveNames;
    data.magnitudes = command.table.amplitudes;
    data.phases = command.table.phases;
    data.magnitudeUnits = command.table.amplitudeUnits;
    data.phaseUnits = command.table.phaseUnits;
    data.frequencies = command.table.abscissa;
    const auto format = AskAmplitudeResponseFormat(data);
    if (!format)
        return false;
    // No sensor chosen: nothing to show, which is no failure.
    if (ChosenCount(format->mask, data.names.size()) == 0)
        return true;
    std::unique_ptr<TableD> table = BuildAmplitudeTable(data, *format);
    if (!table)
        return false;
    std::string name;
    command.GetFullName(name, '.', nullptr);
    std::vector<std::unique_ptr<TableD>> tables;
    tables.push_back(std::move(table));
    ShowTablesInNewMonitor(std::move(tables), name + fromUtf8("- Амплитудно-частотная характеристика"));
    return true;
}

}  // namespace vdresp
